// The settings header of the oldest documents (EdState::ReadLegacyHeader)
// over arbitrary bytes in a memory stream. Every input reads or fails with an
// error code, the stream's word limit comes back, the options stay as they
// were, and no block is left behind.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/core/editing_seams.h"
#include "editing/seams.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr std::int32_t kCallersWordLimit = 7;

void ReadOnce(const std::uint8_t* data, std::size_t size) {
    std::vector<char> bytes(data, data + size);
    RMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    stream.SetWordLimit(kCallersWordLimit);
    LegacyHeaderSettings settings;
    RTryCatch([&] { gEdState->ReadLegacyHeader(stream, &settings); });
    fuzz::Check(stream.WordLimit() == kCallersWordLimit, "the word limit was not restored");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    static EdState* state = [] {
        InstallEditingSeams();
        gEdState = new EdState;
        const char warm[] = "PreviewImage: Bad Duptrans: [1,2]\r\n";
        ReadOnce(reinterpret_cast<const std::uint8_t*>(warm), sizeof warm - 1);
        WinTestClearMessageBoxes();
        return gEdState;
    }();
    (void)state;
    fuzz::BlockCount blocks;
    ReadOnce(data, size);
    WinTestClearMessageBoxes();
    blocks.CheckNoneLeft();
    fuzz::Check(seam::OptionValue("gridspace") == 36.0 && seam::OptionValue("showpaper") == 1.0,
                "the options changed");
    return 0;
}
