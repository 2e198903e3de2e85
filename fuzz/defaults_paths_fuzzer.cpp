// The defaults paths block of the preferences (DefaultsPaths::Read) over
// arbitrary bytes in a memory stream, in a program folder of the target's
// own. Every input reads, and afterwards each of the five paths is there,
// full and no longer than the folder it is made against and one path word;
// no block is left behind.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/seams.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string gFolder;

std::string FuzzProgramFolder() { return gFolder; }

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A Linux path from the root, or a Windows-form one from a drive's root.
bool IsFull(const char* path) {
    if (IsSeparator(path[0])) return true;
    const bool letter = (path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z');
    return letter && path[1] == ':' && IsSeparator(path[2]);
}

void ReadOnce(const std::uint8_t* data, std::size_t size, std::size_t longest) {
    std::vector<char> bytes(data, data + size);
    RMemoryStream stream(bytes.data(), static_cast<std::int32_t>(bytes.size()), RStream::kModeRead);
    DefaultsPaths paths;
    const std::int16_t error = RTryCatch([&] { paths.Read(stream); });
    fuzz::Check(error == 0, "a memory stream's block failed", error);
    for (int f = 0; f < DefaultsPaths::kFieldCount; ++f) {
        const char* path = paths.Path(static_cast<DefaultsPaths::Field>(f));
        fuzz::Check(path != nullptr, "a path is missing");
        fuzz::Check(IsFull(path), "a path is not full");
        fuzz::Check(std::strlen(path) <= longest, "a path is longer than its folder and a word");
    }
    const char* folder = paths.StrokeFolder();
    fuzz::Check(IsSeparator(folder[std::strlen(folder) - 1]), "the strokes folder has no final separator");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    static const std::size_t longest = [] {
        char pattern[] = "/tmp/kestrin-defaults-fuzz-XXXXXX";
        fuzz::Check(mkdtemp(pattern) != nullptr, "no program folder");
        gFolder = std::string(pattern) + "/";
        std::atexit(RemoveFolder);
        seam::ProgramFolder = FuzzProgramFolder;
        const std::size_t current = std::filesystem::current_path().string().size() + 1;
        const std::size_t bound = std::max(current, gFolder.size()) + DefaultsPaths::kPathWordSize;
        const char warm[] = "Stroke: /\nPattern: p\nUnknown: x\n.\n";
        ReadOnce(reinterpret_cast<const std::uint8_t*>(warm), sizeof warm - 1, bound);
        seam::ClearRecordedAlerts();
        return bound;
    }();
    fuzz::BlockCount blocks;
    ReadOnce(data, size, longest);
    seam::ClearRecordedAlerts();
    blocks.CheckNoneLeft();
    return 0;
}
