/*
 * Turns the bytes of a stream into calls on the drawing sink. The entry point first picks what to
 * read, the PostScript section of a binary EPS file or the stream itself, and gives it to a reader
 * whose run takes the bounds and the tile box from the header before it loops over the body. In
 * that loop operands go onto the token stack and operators go through Execute, whose handlers take
 * their operands back through the typed pops. The stack owns its tokens, so whoever pushes one
 * lets go of it after the push has succeeded.
 */
#include "formats/illustrator/ai_reader.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/stream.h"
#include "formats/illustrator/ai_operators.h"
#include "render/drawing_sink.h"

namespace {

void DeleteStackToken(void* token) { delete static_cast<TAIToken*>(token); }

// The head of a DOS binary EPS file: magic, then the offset and the length
// of the PostScript section (little-endian).
constexpr std::uint8_t kBinaryEpsMagic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
// A section offset below this would point into the header itself.
constexpr std::int32_t kBinaryEpsHeaderSize = 30;

std::uint32_t LittleEndian32(const std::uint8_t* p) {
    // Each byte is widened before its shift, since an int cannot hold a top byte of 0x80 or more
    // moved up by 24 bits. The bytes 1E 00 00 00 give 30.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct MemFreeDeleter {
    void operator()(char* block) const { MemFree(block); }
};
using SectionBytes = std::unique_ptr<char, MemFreeDeleter>;

// The PostScript section of a binary EPS file, when the stream holds one
// that lies inside it; otherwise nil with the stream back where it was.
SectionBytes PostScriptSection(RStream& stream, std::int32_t* length) {
    const std::int32_t start = stream.Tell();
    std::uint8_t head[12] = {};
    stream.Read(head, sizeof head);
    const bool binary = stream.LastCount() == static_cast<std::int32_t>(sizeof head) &&
                        head[0] == kBinaryEpsMagic[0] && head[1] == kBinaryEpsMagic[1] &&
                        head[2] == kBinaryEpsMagic[2] && head[3] == kBinaryEpsMagic[3];
    if (binary) {
        // Held in 64 bits so that offset + size cannot wrap: two fields near 4294967295 still add
        // up correctly and fail the range test.
        const std::int64_t offset = LittleEndian32(head + 4);
        const std::int64_t size = LittleEndian32(head + 8);
        stream.Seek(0, 2);
        // The section's offset counts from where the stream stood on entry, so the bytes available
        // are counted from there too.
        const std::int64_t available = static_cast<std::int64_t>(stream.Tell()) - start;
        // Offset 30 with size 1000 needs 1030 bytes after start; with 1029 the section is refused.
        // Passing also keeps the casts below in range, because the end position itself came from a
        // 32-bit Tell.
        if (offset >= kBinaryEpsHeaderSize && size > 0 && offset + size <= available) {
            stream.Seek(static_cast<std::int32_t>(start + offset), 0);
            SectionBytes bytes(static_cast<char*>(MemAllocate(static_cast<std::uint32_t>(size))));
            stream.Read(bytes.get(), static_cast<std::int32_t>(size));
            if (stream.LastCount() == size) {
                *length = static_cast<std::int32_t>(size);
                return bytes;
            }
        }
    }
    // A short head, another magic, a bad range and a short read all end here, so the caller can go
    // on as if nothing had been read.
    stream.Seek(start, 0);
    return nullptr;
}

// A double truncated toward zero, saturated at the 32-bit range.
std::int32_t TruncatedToInt32(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
    // values out of range.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

// ---- The reader ------------------------------------------------------------------------

TIllustratorReader::TIllustratorReader(RStream& stream, TDrawingSink& sink) : scanner_(stream), sink_(&sink) {}

TIllustratorReader::~TIllustratorReader() {
    currentGradient_.reset();
    layer_.reset();
    stack_.FreeAll(DeleteStackToken);
}

void TIllustratorReader::SetProgress(ProgressCallback callback, void* data) {
    progress_ = callback;
    progressData_ = data;
}

double TIllustratorReader::HeaderNumber() {
    // The body's scanner also reads these numbers, so "(atend)" in place of a number arrives as a
    // string token and fails with -39.
    std::unique_ptr<TAIToken> token = scanner_.NextToken();
    if (!token || token->GetKind() != kAIKindNumber) RaiseError(kErrEndOfData, 0);
    return static_cast<TAINumberToken&>(*token).Value();
}

void TIllustratorReader::ReadHeader() {
    scanner_.SkipToHeaderWord("%%BoundingBox:");
    TBoundsAttr bounds;
    bounds.minH = DoubleToFixed(HeaderNumber());
    bounds.minV = DoubleToFixed(HeaderNumber());
    bounds.maxH = DoubleToFixed(HeaderNumber());
    bounds.maxV = DoubleToFixed(HeaderNumber());
    // Whichever word comes first decides: once "%%BeginSetup" is met, a later tile box is not
    // looked for, the tile origin stays 0 and the bounds get no translation.
    if (scanner_.SkipToEitherHeaderWord("%AI3_TileBox:", "%%BeginSetup")) {
        const double a = HeaderNumber();
        const double b = HeaderNumber();
        const double c = HeaderNumber();
        const double d = HeaderNumber();
        // A tile box of 0 0 612 792 gives the origin (306 - 4320, 396 + 4320) = (-4014, 4716).
        tileOriginX_ = (a + c) / 2 - 4320;
        tileOriginY_ = (b + d) / 2 + 4320;
        bounds.transform.SetTranslation(RFixedPoint(DoubleToFixed(-a), DoubleToFixed(-b)));
    }
    sink_->BeginDocument(bounds);
}

void TIllustratorReader::Run() {
    ReadHeader();
    std::uint32_t code = kAIOp_None;
    while (code != kAIOperatorEnd) {
        std::unique_ptr<TAIToken> token = scanner_.NextToken();
        if (!token) RaiseError(kErrEndOfData, 0);
        if (progress_) progress_(progressData_);
        // Read before the push or the handler, so the loop test also sees the end code, which goes
        // through Execute like any other operator.
        code = token->GetCode();
        if (token->IsOperand()) {
            // Push may raise; until it returns, the unique_ptr still owns the token and frees it.
            Push(token.get());
            token.release();
        } else {
            Execute(code);
        }
    }
    sink_->EndDocument();
}

// Codes 2 to 163 have handlers (some of which do nothing); every other code
// does nothing.
void TIllustratorReader::Execute(std::uint32_t code) {
    switch (code) {
        case kAIOp_ArrayEnd:
            CloseArray();
            return;
        case kAIOp_sp:
            // Discard checks no kinds and stops at an empty stack, so missing operands do not fail
            // here as they would in a typed pop.
            Discard(3);
            return;
        case kAIOp_jsp:
            Discard(6);
            return;
        default:
            break;
    }
    // Each group answers false for a code that is not its own, which passes the code on to the
    // next group; the last answer is ignored.
    if (ExecutePathOperator(code)) return;
    if (ExecuteColorOperator(code)) return;
    if (ExecuteDefinitionOperator(code)) return;
    ExecuteTextOperator(code);
}

// ---- Operands ----------------------------------------------------------------------------

namespace {

// The top token as its class once its kind is checked; -39 otherwise, the
// token deleted either way.
template <class Token>
std::unique_ptr<Token> PopKind(RPtrList& stack, std::int32_t kind) {
    // Owned before the kind is looked at, so the raise below cannot leak it.
    std::unique_ptr<TAIToken> token(static_cast<TAIToken*>(stack.Pop()));
    if (!token || token->GetKind() != kind) RaiseError(kErrEndOfData, 0);
    // The kind check is what makes this downcast valid, so each caller must pair the class with
    // its own kind.
    return std::unique_ptr<Token>(static_cast<Token*>(token.release()));
}

}  // namespace

double TIllustratorReader::PopNumber() { return PopKind<TAINumberToken>(stack_, kAIKindNumber)->Value(); }

std::int32_t TIllustratorReader::PopInteger() { return TruncatedToInt32(PopNumber()); }

std::unique_ptr<TAIStringToken> TIllustratorReader::PopString() {
    return PopKind<TAIStringToken>(stack_, kAIKindString);
}

std::unique_ptr<TAINameToken> TIllustratorReader::PopName() { return PopKind<TAINameToken>(stack_, kAIKindName); }

std::unique_ptr<TAIArrayToken> TIllustratorReader::PopArray() {
    return PopKind<TAIArrayToken>(stack_, kAIKindArray);
}

RString255 TIllustratorReader::PopText() {
    std::unique_ptr<TAIStringToken> string = PopString();
    RString255 text;
    text.AssignBytes(string->Text(), string->Length());
    return text;
}

RFixedPoint TIllustratorReader::PopPoint() {
    // The last written operand is on top: "10 20" pops y = 20, then x = 10.
    const double y = PopNumber();
    const double x = PopNumber();
    return {DoubleToFixed(x), DoubleToFixed(y)};
}

void TIllustratorReader::Discard(std::int32_t n) {
    for (std::int32_t i = 0; i < n && !stack_.IsEmpty(); ++i) delete static_cast<TAIToken*>(stack_.Pop());
}

void TIllustratorReader::CloseArray() {
    auto array = std::make_unique<TAIArrayToken>();
    // Elements are appended from the top of the stack down, so "[3 5]" appends 5 and then 3. An
    // inner array was already closed into one token and counts as one element. The mark is
    // deleted, not stored.
    for (;;) {
        std::unique_ptr<TAIToken> token(static_cast<TAIToken*>(stack_.Pop()));
        if (!token) RaiseError(kErrEndOfData, 0);
        if (token->IsMark()) break;
        array->Append(token.get());
        token.release();
    }
    Push(array.get());
    array.release();
}

// ---- The entry point -----------------------------------------------------------------------

void ReadIllustrator(RStream& stream, TDrawingSink& sink, TIllustratorReader::ProgressCallback progress,
                     void* data) {
    std::int32_t length = 0;
    // Declared before the stream, and the stream before the reader, so that destruction runs the
    // other way and neither loses what it reads from.
    SectionBytes section = PostScriptSection(stream, &length);
    std::unique_ptr<RMemoryStream> sectionStream;
    if (section) sectionStream = std::make_unique<RMemoryStream>(section.get(), length, RStream::kModeRead);
    TIllustratorReader reader(sectionStream ? static_cast<RStream&>(*sectionStream) : stream, sink);
    if (progress) reader.SetProgress(progress, data);
    reader.Run();
}
