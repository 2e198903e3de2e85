// The Illustrator reader over arbitrary bytes, read as a file: every input
// reads or ends with one of the reader's errors, with no crash, no read
// outside the data and no block left behind, and the sink sees the calls in
// the drawing sink's grammar (one BeginDocument first, paths as MoveTo, its
// segments and EndPath, EndDocument only at the end).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "formats/illustrator/ai_reader.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_support.h"
#include "render/drawing_sink.h"

namespace {

// Checks the order of the calls it receives.
class GrammarSink : public TDrawingSink {
public:
    void BeginDocument(const TBoundsAttr&) override {
        fuzz::Check(!begun_, "a second BeginDocument");
        begun_ = true;
    }
    void BeginObject(const TObjectAttr&) override { Item("BeginObject"); }
    void MoveTo(const RFixedPoint&, const TPaintStyle&) override {
        Item("MoveTo");
        inPath_ = true;
    }
    void LineTo(const RFixedPoint&) override { Segment("LineTo"); }
    void QuadTo(const RFixedPoint&, const RFixedPoint&) override { Segment("QuadTo"); }
    void CurveTo(const RFixedPoint&, const RFixedPoint&, const RFixedPoint&) override { Segment("CurveTo"); }
    void EndPath() override {
        Segment("EndPath");
        inPath_ = false;
    }
    void EndObject() override { Item("EndObject"); }
    void EndDocument() override {
        Item("EndDocument");
        ended_ = true;
    }

    bool Ended() const { return ended_; }

private:
    void Item(const char* call) {
        fuzz::Check(begun_ && !ended_ && !inPath_, call);
    }
    void Segment(const char* call) { fuzz::Check(begun_ && !ended_ && inPath_, call); }

    bool begun_ = false;
    bool inPath_ = false;
    bool ended_ = false;
};

bool IsReaderError(std::int16_t error) {
    return error == kErrEndOfData || error == kErrIO || error == kErrGeneral || error == kErrNilPointer ||
           error == kErrTooLong || error == kErrNoDigit || error == kErrFixedOverflow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string path = FuzzFilePath("ai-reader-fuzz", ".ai");
    if (!PutFuzzFile(path, data, size)) return 0;
    fuzz::BlockCount blocks;
    {
        GrammarSink sink;
        std::int16_t error = 0;
        bool failed = false;
        RGuarded(
            [&] {
                RFileStream in(path.c_str(), RStream::kModeRead, kFileStreamBufferSize);
                ReadIllustrator(in, sink, nullptr, nullptr);
            },
            [&](RFailureFrame& frame) {
                failed = true;
                error = frame.error;
            });
        if (failed) fuzz::Check(IsReaderError(error), "an error the reader does not raise", error);
        fuzz::Check(failed != sink.Ended(), "EndDocument and a failure disagree");
    }
    blocks.CheckNoneLeft();
    return 0;
}
