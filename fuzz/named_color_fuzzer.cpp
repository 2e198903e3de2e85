// The spot colour file and the colour text form over arbitrary bytes: every
// input reads (up to a bad entry) without a crash or a leak, and what is
// written reads back to the same text. The file is also read through its path
// (the program's buffered file stream) and saved: the saved file loads and
// saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/color/named_color.h"
#include "drawing/color/paint_color.h"
#include "fuzz/fuzz_files.h"

namespace {

std::string Written(const NamedColorList& list) {
    RMemoryStream out;
    list.WriteAll(out);
    return out.Text();
}

void ReadList(NamedColorList& list, std::string& text) {
    RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    list.ReadAll(in);
}

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "named_color_fuzzer: %s\n", what);
    std::abort();
}

// Loaded from the file and saved over it (a bad entry's text kept); the saved
// file loads to the same list and saves to the same bytes.
void ThroughTheFile(const std::string& input) {
    const std::string path = FuzzFilePath("named-color-fuzz", ".dat");
    if (!PutFuzzFile(path, input.data(), input.size())) return;
    RGuarded(
        [&] {
            NamedColorList list;
            LoadSpotColorFile(list, path.c_str());
            Check(list.FileReadFailure() == 0, "a file that is there could not be read");
            SaveSpotColorFile(list, path.c_str());
            const std::string saved = FuzzFileText(path);
            NamedColorList again;
            LoadSpotColorFile(again, path.c_str());
            Check(Written(again) == Written(list), "the saved file does not load to the same list");
            SaveSpotColorFile(again, path.c_str());
            Check(FuzzFileText(path) == saved, "the saved file does not save to itself");
        },
        [](RFailureFrame& frame) { Check(false, frame.error == -108 ? "out of memory" : "a failure of the file"); });
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;  // an empty buffer takes the length of its text
    // The first file sets up what later ones share (the stand-in's handle
    // table): made once before blocks are counted.
    static const bool settled = [] {
        RTryCatch([] { ThroughTheFile("(Gold) 1 2 3 4\n\n"); });
        return true;
    }();
    (void)settled;
    const RMemStatistics before = MemGetStatistics();
    RGuarded(
        [&] {
            std::string input(reinterpret_cast<const char*>(data), size);
            NamedColorList list;
            ReadList(list, input);
            const std::string once = Written(list);
            if (!once.empty()) {
                NamedColorList again;
                std::string copy = once;
                ReadList(again, copy);
                Check(Written(again) == once, "the written file does not read back to itself");
            }

            // The same bytes as a run of colour texts, named ones going into the list.
            NamedColorList* const saved = gNamedColors;
            gNamedColors = &list;
            RGuarded(
                [&] {
                    RMemoryStream in(input.data(), static_cast<std::int32_t>(input.size()), RStream::kModeRead);
                    for (int i = 0; i < 256 && !in.AtEnd(); ++i) {
                        PaintColor color;
                        color.Read(in);
                        if (in.AtEnd()) break;
                        if (color.IsNone() && !in.HasError()) in.ReadChar();  // step past what was no colour
                    }
                },
                [&](RFailureFrame&) {});
            gNamedColors = saved;

            ThroughTheFile(input);
        },
        [](RFailureFrame&) {});
    const RMemStatistics after = MemGetStatistics();
    Check(after.smallBlocksInUse == before.smallBlocksInUse && after.largeBlocksInUse == before.largeBlocksInUse,
          "blocks leaked");
    return 0;
}
