// The pattern library reader (ReadPatternStore) over arbitrary bytes, through
// memory and through the library file: every input reads (up to a bad entry)
// without a crash or a leak; what a store writes reads back to the same text,
// and a library saved from its file loads and saves again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "drawing/model/named_store.h"
#include "fuzz/fuzz_files.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "pattern_library_fuzzer: %s\n", what);
    std::abort();
}

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

std::string Written(PatternStore& store) {
    RMemoryStream out;
    WritePatternStore(store, out, 0);
    return out.Text();
}

void ReadText(PatternStore& store, std::string& text) {
    RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    ReadPatternStore(store, in, 0);
}

// Read through memory; a store that reads writes a text that reads back to itself.
void ThroughMemory(const std::uint8_t* data, std::size_t size) {
    RTryCatch([&] {
        std::string input(reinterpret_cast<const char*>(data), size);
        PatternStore store(nullptr);
        ReadText(store, input);
        // A store that kept nothing (its first entry was bad) writes the empty
        // library.
        if (store.Count() == 0) return;
        std::string once = Written(store);
        PatternStore again(nullptr);
        ReadText(again, once);
        Check(Written(again) == once, "the written library does not read back to itself");
    });
}

// Loaded from the file and saved over it (the bad entries' text kept); that
// file loads and saves again to the same bytes.
void ThroughTheFile(const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzFilePath("pattern-library-fuzz", ".txt");
    if (!PutFuzzFile(path, data, size)) return;
    const std::int16_t error = RTryCatch([&] {
        std::string saved;
        {
            PatternStore store(path.c_str());
            store.Load();
            Check(store.FileReadFailure() == 0, "a file that is there could not be read");
            store.SaveOrRaise();
            saved = FuzzFileText(path);
        }  // the store saves itself once more here
        Check(FuzzFileText(path) == saved, "a second save changed the file");
        PatternStore again(path.c_str());
        again.Load();
        again.SaveOrRaise();
        Check(FuzzFileText(path) == saved, "the saved library does not load and save to itself");
    });
    Check(error == 0 || error == -1, "an unexpected failure");
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;  // an empty buffer takes the length of its text
    // The first library and the first file set up what later ones share (the
    // port layer's palette, the stand-in's handle table): both are made once
    // before blocks are counted.
    static const bool settled = [] {
        static const std::uint8_t empty[] = {'.', '\n'};
        RTryCatch([] {
            ThroughMemory(empty, sizeof empty);
            ThroughTheFile(empty, sizeof empty);
        });
        return true;
    }();
    (void)settled;
    const std::uint64_t before = BlocksInUse();
    RGuarded(
        [&] {
            ThroughMemory(data, size);
            ThroughTheFile(data, size);
        },
        [](RFailureFrame&) {});
    Check(BlocksInUse() == before, "blocks leaked");
    return 0;
}
