// The metafile importer over arbitrary bytes into an import builder over a
// fresh document: the first byte picks the form (even: a metafile file,
// placeable or not; odd: the clipboard's metafile picture), the rest is the
// stream. Every input reads or ends with -39, -5, -1 or 32000, with no crash,
// no read outside the data, the desktop DC released and no block left behind
// once the document, its definitions and the builder are freed.
#include <cstddef>
#include <cstdint>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/named_store.h"
#include "formats/import/import_builder.h"
#include "formats/metafile/metafile_import.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr DocumentId kDocument = 1;

bool IsImportError(std::int16_t error) {
    return error == kErrEndOfData || error == kErrNilPointer || error == kErrGeneral || error == kErrFixedOverflow;
}

// Imports the bytes into a fresh document; answers whether it raised.
bool ImportIntoDocument(const std::uint8_t* data, std::size_t size, bool picture, std::int16_t* error) {
    GraphComp* head = nullptr;
    CompList list(&head);
    TImportTarget target;
    target.topLevel = &list;
    target.document = kDocument;
    target.paperWidth = 612;
    target.paperHeight = 792;
    bool failed = false;
    {
        TImportBuilder builder(target);
        // A length of 0 would make the stream read a NUL-terminated text: no
        // bytes are read as one NUL byte, which is as short a metafile.
        static char nul[1] = {0};
        char* bytes = size ? const_cast<char*>(reinterpret_cast<const char*>(data)) : nul;
        RGuarded(
            [&] {
                RMemoryStream in(bytes, size ? static_cast<std::int32_t>(size) : 1, RStream::kModeRead);
                ImportMetafile(in, builder, picture);
            },
            [&](RFailureFrame& frame) {
                failed = true;
                *error = frame.error;
            });
    }
    DeleteCompChain(&head);
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    static GradientStore gradients(nullptr);  // no library file
    gGradientStore = &gradients;
    static PatternStore patterns(nullptr);
    gPatternStore = &patterns;
    // The stand-in's metafile and DC tables are made on first use: one import
    // of a small metafile first, outside the block count.
    static const bool ready = [] {
        static const std::uint8_t kWarmUp[] = {1, 0, 9, 0, 0, 3,    17, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0,
                                               0, 5, 0, 0, 0, 0x14, 2,  1, 0, 1, 0, 3, 0, 0, 0, 0, 0};
        std::int16_t error = 0;
        fuzz::Check(!ImportIntoDocument(kWarmUp, sizeof kWarmUp, false, &error), "the warm-up does not read", error);
        return true;
    }();
    (void)ready;
    const long dcs = WinTestGetGdiCounts().LiveDCs();
    fuzz::BlockCount blocks;
    std::int16_t error = 0;
    if (ImportIntoDocument(data + 1, size - 1, (data[0] & 1) != 0, &error))
        fuzz::Check(IsImportError(error), "an error the importer does not raise", error);
    fuzz::Check(WinTestGetGdiCounts().LiveDCs() == dcs, "the desktop DC was not released");
    blocks.CheckNoneLeft();
    return 0;
}
