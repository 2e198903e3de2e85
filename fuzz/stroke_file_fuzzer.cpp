// The stroke file reader over arbitrary bytes (name line, either preview,
// the definition, a document section after it), through memory and through
// the file loader into the stroke store: every input loads a definition or
// nil, with no read outside the data and no block left behind; a definition
// read writes a text that reads back to itself.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/format/definitions.h"
#include "drawing/format/stroke_file.h"
#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"

namespace {

// Alerts are neither shown nor recorded: the record would grow with every input.
void QuietAlert(const char*, std::va_list) {}

std::string Written(StrkDefComp& definition) {
    RMemoryStream out;
    definition.Write(out);
    return out.Text();
}

void ThroughMemory(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's bytes: the sanitizer sees any read past it.
    std::unique_ptr<char[]> bytes(new char[size]);
    std::copy(data, data + size, bytes.get());
    RMemoryStream in(bytes.get(), static_cast<std::int32_t>(size), RStream::kModeRead);
    std::unique_ptr<StrkDefComp> definition = ReadStrokeFile(in);
    if (!definition) return;
    RTryCatch([&] {
        const std::string once = "%FBS:\n" + Written(*definition);
        RMemoryStream again(once.c_str());
        std::unique_ptr<StrkDefComp> back = ReadStrokeFile(again);
        fuzz::Check(back != nullptr, "a written definition does not read back");
        fuzz::Check(Written(*back) == once.substr(6), "a written definition reads back to another text");
    });
}

void ThroughTheLoader(const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzFilePath("stroke-file-fuzz", ".fbs");
    if (!PutFuzzFile(path, data, size)) return;
    RTryCatch([&] { StrokeLibrary::LoadStroke(*gStrokeStore, "fuzzed", path.c_str()); });
    std::remove(path.c_str());
}

// What the stores hold after one input, and the gradients read inline.
void FreeWhatWasRead() {
    gStrokeStore->Clear();
    if (gGradientStore) gGradientStore->FreeItems();
    FreeAnonymousGradients();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 17)) return 0;
    // The loader remembers the path of the first file it reads: a stroke
    // file is loaded once before blocks are counted.
    static const bool settled = [] {
        seam::AlertMsgSlot = QuietAlert;
        RTryCatch([] {
            StrkDefComp box(0, 0, 10, 10, nullptr, nullptr, nullptr);
            box.SetName("warm-up");
            const std::string text = "%FBS:\n" + Written(box);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            ThroughMemory(bytes, text.size());
            ThroughTheLoader(bytes, text.size());
        });
        FreeWhatWasRead();
        return true;
    }();
    (void)settled;
    fuzz::BlockCount blocks;
    RGuarded(
        [&] {
            ThroughMemory(data, size);
            ThroughTheLoader(data, size);
        },
        [](RFailureFrame&) {});
    FreeWhatWasRead();
    blocks.CheckNoneLeft();
    return 0;
}
