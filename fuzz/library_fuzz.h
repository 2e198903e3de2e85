// What the named-library targets share: a library reader over arbitrary bytes,
// through memory and through the library file. Every input reads (up to a bad
// entry) without a crash or a leak; what a store writes reads back to the same
// text, and a library saved from its file loads and saves again to the same
// bytes.
#pragma once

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

namespace fuzz_library {

// What a library fuzz target names: its store, the store's reader and writer,
// its own name for messages and the name of its scratch file.
template <class Store>
struct Library {
    RStream& (*read)(Store&, RStream&, DocumentId);
    RStream& (*write)(Store&, RStream&, DocumentId);
    const char* target;
    const char* fileName;
};

inline void Check(bool condition, const char* target, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

inline std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

template <class Store>
std::string Written(const Library<Store>& library, Store& store) {
    RMemoryStream out;
    library.write(store, out, 0);
    return out.Text();
}

template <class Store>
void ReadText(const Library<Store>& library, Store& store, std::string& text) {
    RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
    library.read(store, in, 0);
}

// Read through memory; a store that reads writes a text that reads back to itself.
template <class Store>
void ThroughMemory(const Library<Store>& library, const std::uint8_t* data, std::size_t size) {
    RTryCatch([&] {
        std::string input(reinterpret_cast<const char*>(data), size);
        Store store(nullptr);
        ReadText(library, store, input);
        // A store that kept nothing (its first entry was bad) writes the empty
        // library, which reads as the store's default.
        if (store.Count() == 0) return;
        std::string once = Written(library, store);
        Store again(nullptr);
        ReadText(library, again, once);
        Check(Written(library, again) == once, library.target,
              "the written library does not read back to itself");
    });
}

// Loaded from the file and saved over it (the bad entries' text kept); that
// file loads and saves again to the same bytes.
template <class Store>
void ThroughTheFile(const Library<Store>& library, const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzFilePath(library.fileName, ".txt");
    if (!PutFuzzFile(path, data, size)) return;
    const std::int16_t error = RTryCatch([&] {
        std::string saved;
        {
            Store store(path.c_str());
            store.Load();
            Check(store.FileReadFailure() == 0, library.target, "a file that is there could not be read");
            store.SaveOrRaise();
            saved = FuzzFileText(path);
        }  // the store saves itself once more here
        Check(FuzzFileText(path) == saved, library.target, "a second save changed the file");
        Store again(path.c_str());
        again.Load();
        again.SaveOrRaise();
        Check(FuzzFileText(path) == saved, library.target,
              "the saved library does not load and save to itself");
    });
    Check(error == 0 || error == -1, library.target, "an unexpected failure");
    std::remove(path.c_str());
}

// One input of a library target.
template <class Store>
int FuzzOneInput(const Library<Store>& library, const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;  // an empty buffer takes the length of its text
    // The first library and the first file set up what later ones share (the
    // port layer's palette, the stand-in's handle table): both are made once
    // before blocks are counted.
    static const bool settled = [&] {
        static const std::uint8_t empty[] = {'.', '\n'};
        RTryCatch([&] {
            ThroughMemory(library, empty, sizeof empty);
            ThroughTheFile(library, empty, sizeof empty);
        });
        return true;
    }();
    (void)settled;
    const std::uint64_t before = BlocksInUse();
    RGuarded(
        [&] {
            ThroughMemory(library, data, size);
            ThroughTheFile(library, data, size);
        },
        [](RFailureFrame&) {});
    Check(BlocksInUse() == before, library.target, "blocks leaked");
    return 0;
}

}  // namespace fuzz_library
