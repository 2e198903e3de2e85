// libFuzzer target of the two text readers at the head of the framework's
// files. The first byte of an input picks the reader its other bytes go to:
// even the preferences reader (the framework's lines, at most four recent
// files kept), odd the page-setup block reader. Every input must read or fail
// with -1 (damaged) or 17001 (a missing number, preferences only); a stream
// without a page-setup block keeps its position; no block is left behind.
#include <cstdint>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "framework/documents/page_setup.h"
#include "framework/handlers/recent_files.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    const bool pageSetup = (data[0] & 1) != 0;
    fuzz::BlockCount blocks;
    {
        std::vector<char> bytes(data + 1, data + size);
        RMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
        if (pageSetup) {
            RPageSetup setup;
            bool found = true;
            const std::int16_t error = RTryCatch([&] { found = ReadPageSetupBlock(stream, setup); });
            fuzz::Check(error == 0 || error == kErrGeneral, "page setup: unexpected error", error);
            if (error == 0 && !found) fuzz::Check(stream.Tell() == 0, "page setup: the position moved");
        } else {
            RFrameworkPrefs prefs;
            const std::int16_t error = RTryCatch([&] { ReadFrameworkPrefs(stream, prefs, kMaximumRecentFiles); });
            fuzz::Check(error == 0 || error == kErrGeneral || error == kErrNoDigit, "preferences: unexpected error",
                        error);
            fuzz::Check(prefs.files.size() <= static_cast<std::size_t>(kMaximumRecentFiles),
                        "preferences: more files than kept");
        }
    }
    blocks.CheckNoneLeft();
    return 0;
}
