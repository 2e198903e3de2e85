// The Illustrator reader over arbitrary bytes, read as a file into an import
// builder over a fresh document: every input reads or ends with one of the
// reader's or the builder's errors, with no crash, no read outside the data
// and no block left behind once the document, its definitions and the
// builder are freed. EndDocument reaches the builder exactly when the read
// succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/named_store.h"
#include "drawing/text/font_record.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/import/import_builder.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr DocumentId kDocument = 1;

// The builder, noting that the read ended.
class EndNotingBuilder final : public TImportBuilder {
public:
    using TImportBuilder::TImportBuilder;
    void EndDocument() override {
        fuzz::Check(!ended_, "a second EndDocument");
        TImportBuilder::EndDocument();
        ended_ = true;
    }
    bool Ended() const { return ended_; }

private:
    bool ended_ = false;
};

bool IsReaderError(std::int16_t error) {
    return error == kErrEndOfData || error == kErrIO || error == kErrGeneral || error == kErrNilPointer ||
           error == kErrTooLong || error == kErrNoDigit || error == kErrFixedOverflow;
}

// Reads the file into a fresh document; answers whether it raised.
bool ReadIntoDocument(const std::string& path, std::int16_t* error) {
    GraphComp* head = nullptr;
    CompList list(&head);
    TImportTarget target;
    target.topLevel = &list;
    target.document = kDocument;
    target.paperWidth = 612;
    target.paperHeight = 792;
    bool failed = false;
    bool ended = false;
    {
        EndNotingBuilder builder(target);
        RGuarded(
            [&] {
                RFileStream in(path.c_str(), RStream::kModeRead, kFileStreamBufferSize);
                ReadIllustrator(in, builder, nullptr, nullptr);
            },
            [&](RFailureFrame& frame) {
                failed = true;
                *error = frame.error;
            });
        ended = builder.Ended();
    }
    fuzz::Check(failed != ended, "EndDocument and a failure disagree");
    DeleteCompChain(&head);
    gGradientStore->FreeItems();
    gPatternStore->FreeItems();
    return failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = FuzzFilePath("ai-reader-fuzz", ".ai");
    static GradientStore gradients(nullptr);  // no library file
    gGradientStore = &gradients;
    static PatternStore patterns(nullptr);
    gPatternStore = &patterns;
    // Texts are laid out with the faces the machine has: pin one family and
    // build the font list and open its face once, outside the block count.
    static const bool fontsReady = [] {
        WinTestPinFontFamilies({"DejaVu Sans"});
        ResetFontList();
        GetFontList();
        static const char kWarmUp[] =
            "%%BoundingBox: 0 0 10 10\n%%BeginSetup\n0 To 1 0 0 1 0 0 0 Tp TP 0 Tr /_Helvetica 12 Tf (Hello) Tx "
            "TO\n%%Trailer\n";
        std::int16_t error = 0;
        fuzz::Check(PutFuzzFile(path, reinterpret_cast<const std::uint8_t*>(kWarmUp), sizeof kWarmUp - 1) &&
                        !ReadIntoDocument(path, &error),
                    "the warm-up text does not read", error);
        return true;
    }();
    (void)fontsReady;
    if (!PutFuzzFile(path, data, size)) return 0;
    fuzz::BlockCount blocks;
    std::int16_t error = 0;
    if (ReadIntoDocument(path, &error)) fuzz::Check(IsReaderError(error), "an error the reader does not raise", error);
    blocks.CheckNoneLeft();
    return 0;
}
