// The Illustrator reader: what the sink receives for small bodies (one
// table), the header, the operand stack, colours and the paint style (one
// table), binary EPS sections, and hostile files with their results.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "formats/illustrator/ai_operators.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/tests/import_support.h"
#include "render/tests/logging_sink.h"

namespace {

using Lines = std::vector<std::string>;

// Ends with %%BeginSetup, one of the two words that close the header, so whatever is appended to
// this string is read as body tokens. Its box is the one BodyCalls expects in the BeginDocument
// line.
const std::string kAIHead = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginSetup\n";
// The leading newline ends the last word or comment of a body, so that %%Trailer starts as a
// comment of its own. The string is 11 bytes long (1 + 9 + 1), and the section case with n - 11
// below relies on that length.
const std::string kAITail = "\n%%Trailer\n";

// A logging sink that also keeps the bounds and every path's paint style.
class AIRecordingSink : public LoggingSink {
public:
    TBoundsAttr bounds;
    std::vector<TPaintStyle> styles;

    void BeginDocument(const TBoundsAttr& b) override {
        bounds = b;
        LoggingSink::BeginDocument(b);
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        // One entry per MoveTo, painted or not, so styles[i] belongs to the i-th path the sink
        // received. The colour tests check the vector's size before indexing it for that reason.
        styles.push_back(s);
        LoggingSink::MoveTo(p, s);
    }
};

// Reads the bytes (any bytes, NULs included) into the sink; answers what it raised.
std::optional<std::int16_t> ReadAIBytes(const std::string& bytes, TDrawingSink& sink,
                                        TIllustratorReader::ProgressCallback progress = nullptr,
                                        void* data = nullptr) {
    // The stream constructor used for non-empty input takes a writable pointer, which a const
    // string does not give, so the bytes are copied. The copy is declared before the stream and
    // therefore outlives it. The explicit size carries the zero bytes of a binary EPS header,
    // where a C string would stop at the first one.
    std::string copy = bytes;
    std::unique_ptr<RMemoryStream> in =
        bytes.empty() ? std::make_unique<RMemoryStream>("")
                      : std::make_unique<RMemoryStream>(copy.data(), static_cast<std::int32_t>(copy.size()),
                                                        RStream::kModeRead);
    return RaisedBy([&] { ReadIllustrator(*in, sink, progress, data); });
}

// The calls between BeginDocument and EndDocument of head + body + tail.
Lines BodyCalls(const std::string& body) {
    AIRecordingSink sink;
    sink.logSupports = false;
    EXPECT_EQ(ReadAIBytes(kAIHead + body + kAITail, sink), kNothingRaised) << body;
    // With no calls, front() and back() would be undefined, and with a single call the range below
    // would run backwards. The placeholder matches no expected list, so the caller's comparison
    // fails and prints it.
    if (sink.calls.size() < 2) return {"(too few calls)"};
    EXPECT_EQ(sink.calls.front(), "BeginDocument 0 0 100 100");
    EXPECT_EQ(sink.calls.back(), "EndDocument");
    return Lines(sink.calls.begin() + 1, sink.calls.end() - 1);
}

TEST(AIReaderTest, WhatTheSinkReceives) {
    struct Case {
        const char* name;
        const char* body;
        Lines calls;
    };
    // Outside a compound path a filled outline is turned anticlockwise with its start kept. For 0
    // 0, 0 10, 10 10 the cross products sum to 0 - 100 + 0 = -100, which is clockwise, so the
    // other two points swap; the minimal file sums to +10000 and stays as written. Inside *u the
    // anticlockwise square comes out as 0 0, 0 10, 10 10, 10 0. Open stroked paths keep their
    // direction.
    const Case cases[] = {
        {"the minimal file", "0 0 m 100 0 l 100 100 l f",
         {"MoveTo 0 0 fill", "LineTo 100 0", "LineTo 100 100", "LineTo 0 0", "EndPath"}},
        {"a clockwise outline comes anticlockwise", "0 0 m 0 10 l 10 10 l f",
         {"MoveTo 0 0 fill", "LineTo 10 10", "LineTo 0 10", "LineTo 0 0", "EndPath"}},
        {"an unknown operator leaves its operands to the next", "0 0 m 10 20 zz l S",
         {"MoveTo 0 0 stroke", "LineTo 10 20", "EndPath"}},
        {"curves c, v and y", "0 0 m 1 2 3 4 5 6 c 7 8 9 9 v 1 1 5 5 y S",
         {"MoveTo 0 0 stroke", "CurveTo 1 2, 3 4, 5 6", "CurveTo 5 6, 7 8, 9 9", "CurveTo 1 1, 5 5, 5 5", "EndPath"}},
        {"h back on the start adds nothing", "0 0 m 10 0 l 0 10 l 0 0 l h B",
         {"MoveTo 0 0 fill stroke", "LineTo 10 0", "LineTo 0 10", "LineTo 0 0", "EndPath"}},
        {"s closes and strokes", "0 0 m 10 0 l 0 10 l s",
         {"MoveTo 0 0 stroke", "LineTo 10 0", "LineTo 0 10", "LineTo 0 0", "EndPath"}},
        {"m discards the path before it", "0 0 m 5 5 l 1 1 m 2 2 l S", {"MoveTo 1 1 stroke", "LineTo 2 2", "EndPath"}},
        {"* drops the path", "0 0 m 5 5 l (s) * 0 0 m 1 0 l S", {"MoveTo 0 0 stroke", "LineTo 1 0", "EndPath"}},
        {"newpath sends nothing", "0 0 m 5 5 l newpath", {}},
        {"a group", "u 0 0 m 1 1 l S U", {"BeginObject mode 0", "MoveTo 0 0 stroke", "LineTo 1 1", "EndPath", "EndObject"}},
        {"a clipping group with its clip path",
         "q 0 0 m 10 0 l 10 10 l h n 0 0 m 5 0 l 5 5 l f Q",
         {"BeginObject mode 2", "MoveTo 0 0", "LineTo 10 0", "LineTo 10 10", "LineTo 0 0", "EndPath", "MoveTo 0 0 fill",
          "LineTo 5 0", "LineTo 5 5", "LineTo 0 0", "EndPath", "EndObject"}},
        {"two subpaths of a compound path, reversed",
         "*u 0 0 m 10 0 l 10 10 l 0 10 l f 2 2 m 4 2 l 4 4 l f *U",
         {"BeginObject mode 1", "MoveTo 0 0 fill", "LineTo 0 10", "LineTo 10 10", "LineTo 10 0", "LineTo 0 0",
          "EndPath", "MoveTo 2 2 fill", "LineTo 4 4", "LineTo 4 2", "LineTo 2 2", "EndPath", "EndObject"}},
        {"the same subpaths outside, anticlockwise",
         "0 0 m 10 0 l 10 10 l 0 10 l f 2 2 m 4 2 l 4 4 l f",
         {"MoveTo 0 0 fill", "LineTo 10 0", "LineTo 10 10", "LineTo 0 10", "LineTo 0 0", "EndPath", "MoveTo 2 2 fill",
          "LineTo 4 2", "LineTo 4 4", "LineTo 2 2", "EndPath"}},
        {"an open path after a compound path runs forwards",
         "*u 0 0 m 10 0 l 10 10 l f *U 0 0 m 5 5 l 9 0 l S",
         {"BeginObject mode 1", "MoveTo 0 0 fill", "LineTo 10 10", "LineTo 10 0", "LineTo 0 0", "EndPath", "EndObject",
          "MoveTo 0 0 stroke", "LineTo 5 5", "LineTo 9 0", "EndPath"}},
        {"graphics-state operators send nothing", "3 J 1.9 j 0 i 2 M 1 w [1 2] 0 d 1 D 1 O 1 R gsave grestore", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // BodyCalls has already checked and removed the BeginDocument and EndDocument lines, so an
        // empty expected list means that the body sent nothing at all.
        EXPECT_EQ(BodyCalls(c.body), c.calls);
    }
}

// Runs a body on a reader that stays for inspection.
struct AIReaderRun {
    // The order of these members matters, because C++ initialises them as declared: the stream is
    // built on the text's buffer, and the reader on the stream and the sink. Moving text or sink
    // below their users would hand out references to objects not yet constructed.
    std::string text;
    RMemoryStream in;
    AIRecordingSink sink;
    TIllustratorReader reader;
    std::optional<std::int16_t> raised;

    explicit AIReaderRun(const std::string& body)
        : text(kAIHead + body + kAITail), in(text.c_str()), reader(in, sink) {
        // Runs in the constructor's body, when every member exists. The error is kept instead of
        // thrown on, so a test can still inspect the reader and the sink after a failed run.
        raised = RaisedBy([&] { reader.Run(); });
    }
};

TEST(AIReaderTest, TheGraphicsStateAndTheStack) {
    // The operators up to R take their operands and set state. The unknown zz takes none, so the
    // array, the string and the 8 before it are still on the stack when the run ends.
    AIReaderRun run("3 J 1.9 j 0 i 2 w 4 M [1 -2 3] 4 d 1 D 0 O 2 R [5 6 7] (left) 8 zz");
    ASSERT_EQ(run.raised, kNothingRaised);
    const TAIGraphicsState& s = run.reader.GraphicsState();
    EXPECT_EQ(s.cap, 0);  // 3 is no cap
    // The operand 1.9 loses its fraction and is not rounded to 2.
    EXPECT_EQ(s.join, 1);
    EXPECT_EQ(s.flatness, 0.0);
    EXPECT_EQ(s.lineWidth, 2.0);
    EXPECT_EQ(s.miterLimit, 4.0);
    ASSERT_EQ(s.dashArray.Count(), 3);
    // The dash entries are read as 16-bit integers and the list counts from 1, so the loop habit
    // of starting at 0 does not apply here.
    const auto dash = [&](std::int32_t i) { return *static_cast<const std::int16_t*>(s.dashArray.At(i)); };
    EXPECT_EQ(dash(1), 1);  // in the order written
    EXPECT_EQ(dash(2), -2);
    EXPECT_EQ(dash(3), 3);
    EXPECT_EQ(s.dashPhase, 4);
    EXPECT_TRUE(run.reader.DirectionFlag());
    EXPECT_EQ(s.fillOverprint, 0);
    // The operand of R was 2, so this is a flag and not the number written.
    EXPECT_EQ(s.strokeOverprint, 1);

    // Operands no handler took stay: the array (last element first), the
    // string and the number.
    ASSERT_EQ(run.reader.StackDepth(), 3);
    // The static_cast checks nothing at run time. It holds because the 8 was the last operand
    // pushed; a change to the body must keep a number on top here.
    EXPECT_EQ(static_cast<TAINumberToken*>(run.reader.Top())->Value(), 8);
    run.reader.Discard(1);
    EXPECT_EQ(run.reader.Top()->GetKind(), kAIKindString);
    run.reader.Discard(1);
    auto* array = static_cast<TAIArrayToken*>(run.reader.Top());
    ASSERT_EQ(array->GetKind(), kAIKindArray);
    ASSERT_EQ(array->Count(), 3);
    // The token array counts from 1 with the last element first: [5 6 7] gives 7 at 1 and 5 at 3.
    // The d operator has to undo that order, which is why the dash array above reads 1, -2, 3.
    EXPECT_EQ(static_cast<TAINumberToken*>(array->At(1))->Value(), 7);
    EXPECT_EQ(static_cast<TAINumberToken*>(array->At(3))->Value(), 5);

    // * keeps a number, deletes a string or a mark.
    AIReaderRun star("1 * (s) * [ *");
    ASSERT_EQ(star.raised, kNothingRaised);
    // Only the 1 is left: the first * leaves it in place, the second removes the string, and the
    // third removes the mark and stops there without touching the number beneath.
    ASSERT_EQ(star.reader.StackDepth(), 1);
    EXPECT_EQ(star.reader.Top()->GetKind(), kAIKindNumber);
    AIReaderRun discards("1 2 3 4 sp 5 6 jsp");
    EXPECT_EQ(discards.raised, kNothingRaised);
    // Six numbers were pushed, and sp and jsp between them must have removed all six.
    EXPECT_EQ(discards.reader.StackDepth(), 0);
}

TEST(AIReaderTest, TheHeader) {
    struct Case {
        const char* header;
        RFixedPoint translation;
        double originX, originY;
    };
    // The first header ends at %%BeginSetup and has no space after the colon of its bounding box,
    // which must not matter. The second ends at the tile box instead, and only then is the drawing
    // moved, by the negated lower left corner: 30 31 becomes -30 -31.
    const Case cases[] = {
        {"%%BoundingBox:30 31 582 761\n%%BeginSetup\n", RFixedPoint(), 0, 0},
        {"%%BoundingBox: 30 31 582 761\n%AI3_TileBox: 30 31 582 761\n", ImportPoint(-30, -31), -4014, 4716},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string text = std::string("%!PS-Adobe-3.0\n") + c.header + "0 0 m 1 1 l S\n%%Trailer\n";
        RMemoryStream in(text.c_str());
        AIRecordingSink sink;
        TIllustratorReader reader(in, sink);
        std::int32_t tokens = 0;
        // A lambda without captures converts to the plain function pointer the reader takes, so
        // the counter has to travel through the data pointer. It must be set before Run.
        reader.SetProgress([](void* data) { ++*static_cast<std::int32_t*>(data); }, &tokens);
        ASSERT_EQ(RaisedBy([&] { reader.Run(); }), kNothingRaised);
        EXPECT_EQ(sink.bounds.minH, DoubleToFixed(30));
        EXPECT_EQ(sink.bounds.maxV, DoubleToFixed(761));
        EXPECT_EQ(sink.bounds.transform.translation, c.translation);
        // The flag is expected to be set just when there is a translation, so a sink is not given
        // an identity transform marked as present.
        EXPECT_EQ(sink.bounds.transform.hasTransform, c.translation == RFixedPoint() ? 0 : 1);
        EXPECT_EQ(reader.TileOriginX(), c.originX);
        EXPECT_EQ(reader.TileOriginY(), c.originY);
        // The eight are 0, 0, m, 1, 1, l, S and %%Trailer. Header words are not counted, nor are
        // the four numbers of the tile box, which is why both cases give the same count.
        EXPECT_EQ(tokens, 8);  // one call a token of the body, the end comment included
        EXPECT_EQ(sink.calls.back(), "EndDocument");
    }
}

TEST(AIReaderTest, ColoursAndThePaintStyle) {
    struct Case {
        const char* body;  // before a path painted with `paint`
        const char* paint;
        double fill[4];
        double stroke[4];
        bool hasFill, hasStroke;
        // The expected width is 0 for a path without a stroke, even after 2 w, as the F case
        // shows.
        double width;
    };
    // Grey becomes black as 1 - g, so 0.25 g gives 0.75. A spot colour is scaled by 1 - tint: with
    // tint 0.5 the 0.2 becomes 0.1, and with tint 1 all four components are 0. A later G replaces
    // what X set. A component above 1 is cut to 1, as 1.5 in the k case. N paints nothing, yet the
    // style still carries the current fill colour.
    const Case cases[] = {
        {"0.25 g", "f", {0, 0, 0, 0.75}, {0, 0, 0, 0}, true, false, 0},
        {"", "f", {0, 0, 0, 0}, {0, 0, 0, 0}, true, false, 0},  // before any colour
        {"0.2 0.4 0.6 0.8 (Spot) 0 x", "f", {0.2, 0.4, 0.6, 0.8}, {0, 0, 0, 0}, true, false, 0},
        {"0.2 0.4 0.6 0.8 (Spot) 0.5 x", "f", {0.1, 0.2, 0.3, 0.4}, {0, 0, 0, 0}, true, false, 0},
        {"0.2 0.4 0.6 0.8 (Spot) 1 x", "f", {0, 0, 0, 0}, {0, 0, 0, 0}, true, false, 0},
        {"0.1 0.2 0.3 0.4 (Spot) 0.5 X 0.5 G", "S", {0, 0, 0, 0}, {0, 0, 0, 0.5}, false, true, 0},
        {"0.1 0.2 0.3 0.4 (Spot) 0.5 X", "S", {0, 0, 0, 0}, {0.05, 0.1, 0.15, 0.2}, false, true, 0},
        {"1.5 0 0.5 0 k 0 0 0 1 K 2 w", "B", {1, 0, 0.5, 0}, {0, 0, 0, 1}, true, true, 2},
        {"2 w", "S", {0, 0, 0, 0}, {0, 0, 0, 0}, false, true, 2},
        {"2 w", "F", {0, 0, 0, 0}, {0, 0, 0, 0}, true, false, 0},
        {"2 w 0.5 g", "N", {0, 0, 0, 0.5}, {0, 0, 0, 0}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " " + c.paint);
        AIReaderRun run(std::string(c.body) + " 0 0 m 1 0 l 1 1 l " + c.paint);
        ASSERT_EQ(run.raised, kNothingRaised);
        // A single MoveTo is expected per body; stopping here keeps the index below in range.
        ASSERT_EQ(run.sink.styles.size(), 1u);
        const TPaintStyle& style = run.sink.styles[0];
        EXPECT_TRUE(style.fillColor.IsCMYK());
        EXPECT_TRUE(style.strokeColor.IsCMYK());
        for (int i = 0; i < 4; ++i) {
            // Values such as 0.1 have no exact binary fraction, so the fixed-point components are
            // compared with a tolerance.
            EXPECT_NEAR(FixedToDouble(style.fillColor.Component(i)), c.fill[i], 1e-4) << i;
            EXPECT_NEAR(FixedToDouble(style.strokeColor.Component(i)), c.stroke[i], 1e-4) << i;
        }
        EXPECT_EQ(style.hasFill != 0, c.hasFill);
        EXPECT_EQ(style.hasStroke != 0, c.hasStroke);
        EXPECT_EQ(style.strokeWidth, DoubleToFixed(c.width));
        EXPECT_EQ(style.lineCap, 0);  // the state's cap and join replace the defaults
        EXPECT_EQ(style.lineJoin, 0);
        // No body in the table uses M, so this is the miter limit the graphics state starts with.
        EXPECT_EQ(style.miterLimit, DoubleToFixed(10));
        EXPECT_TRUE(style.pattern.name.IsEmpty());
    }

    // p makes the following fills pattern fills; P changes nothing.
    AIReaderRun pattern(
        "0 G (Tiles) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] p 0 0 m 1 0 l 1 1 l f "
        "(Other) 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] P 0 0 m 1 0 l 1 1 l f 0.5 g 0 0 m 1 0 l 1 1 l f");
    // The second fill still carries Tiles, because the name Other was given to P. The grey set by
    // 0.5 g then ends the pattern, and the third fill has an empty name.
    ASSERT_EQ(pattern.raised, kNothingRaised);
    ASSERT_EQ(pattern.sink.styles.size(), 3u);
    EXPECT_STREQ(pattern.sink.styles[0].pattern.name.CStr(), "Tiles");
    EXPECT_EQ(pattern.sink.styles[0].pattern.tileMin, RFixedPoint());
    EXPECT_EQ(pattern.sink.styles[0].pattern.tileMax, RFixedPoint(gFixedOne, gFixedOne));
    EXPECT_STREQ(pattern.sink.styles[1].pattern.name.CStr(), "Tiles");
    EXPECT_TRUE(pattern.sink.styles[2].pattern.name.IsEmpty());
    // The 0 G at the start gave black 1 - 0 = 1, and P has not altered that stroke colour.
    EXPECT_EQ(FixedToDouble(pattern.sink.styles[1].strokeColor.Component(3)), 1.0);
}

// A binary EPS header: magic, the PostScript section's offset and length.
std::string BinaryEps(std::uint32_t offset, std::uint32_t length, const std::string& rest) {
    // The header comes to 30 bytes: 4 of magic, six 32-bit values and the 2 appended last. The
    // cases below use 30 as the offset of whatever follows it directly.
    std::string head = "\xC5\xD0\xD3\xC6";
    for (std::uint32_t v : {offset, length, 0u, 0u, 0u, 0u}) {
        // Lowest byte first, whatever the machine's own order: 30 is written as 1E 00 00 00.
        for (int i = 0; i < 4; ++i) head += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    head += "\xFF\xFF";
    return head + rest;
}

TEST(AIReaderTest, BinaryEpsReadsItsPostScriptSection) {
    const std::string postscript = kAIHead + "0 0 m 100 0 l 100 100 l f" + kAITail;
    // Holds both header words with a different box and then an unclosed string, so reading even
    // part of it would change the bounds or raise.
    const std::string misleading = "%%BoundingBox: 1 2 3 4 %%BeginSetup (";  // would end with -39 if scanned
    const Lines minimal = {"BeginDocument 0 0 100 100", "MoveTo 0 0 fill", "LineTo 100 0", "LineTo 100 100",
                           "LineTo 0 0", "EndPath", "EndDocument"};
    // Measures the section including its tail. Taking 11 off cuts exactly kAITail, and adding 1
    // asks for one byte more than a file holds when the section is last.
    const std::uint32_t n = static_cast<std::uint32_t>(postscript.size());
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::int16_t> raised;
        Lines calls;
    };
    // An offset or length that does not describe a section within the file is no error: the reader
    // starts at byte 0 and skips the binary header while looking for the bounding box. A plausible
    // but short section is honoured, so the path arrives, the missing end comment raises, and no
    // EndDocument follows.
    const Case cases[] = {
        {"a preview before the PostScript",
         BinaryEps(30 + static_cast<std::uint32_t>(misleading.size()), n, misleading + postscript), kNothingRaised,
         minimal},
        {"the PostScript before a preview", BinaryEps(30, n, postscript + misleading), kNothingRaised, minimal},
        {"a section without its end comment stops at its end",
         BinaryEps(30, n - 11, postscript + "junk"), kErrEndOfData,
         {"BeginDocument 0 0 100 100", "MoveTo 0 0 fill", "LineTo 100 0", "LineTo 100 100", "LineTo 0 0", "EndPath"}},
        {"offset past the end: read from byte 0", BinaryEps(1000, n, postscript), kNothingRaised, minimal},
        {"length 0: read from byte 0", BinaryEps(30, 0, postscript), kNothingRaised, minimal},
        {"length beyond the file: read from byte 0", BinaryEps(30, n + 1, postscript), kNothingRaised, minimal},
        {"offset inside the header: read from byte 0", BinaryEps(4, n, postscript), kNothingRaised, minimal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted outside the inner block, so the sink and its log are gone before the second
        // count. What remains would be blocks the reader kept, also after it raised halfway.
        const std::uint64_t before = BlocksInUse();
        {
            LoggingSink sink;
            EXPECT_EQ(ReadAIBytes(c.bytes, sink), c.raised);
            EXPECT_EQ(sink.calls, c.calls);
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

TEST(AIReaderTest, HostileFiles) {
    struct Case {
        std::string name;
        std::string bytes;
        std::optional<std::int16_t> raised;
        std::int32_t paths;  // EndPath calls the sink received
    };
    // End of data is also the error for a missing operand, an operand of the wrong kind and a ]
    // without a mark, not just for a file that stops early. Paths completed before the error have
    // already reached the sink, hence the counts 1 and 2. The text after %%Trailer opens a string
    // that never closes, so reading on would raise.
    std::vector<Case> cases = {
        {"empty file", "", kErrEndOfData, 0},
        {"no bounding box", "%!PS-Adobe-3.0\n%%BeginSetup\n0 0 m\n%%Trailer\n", kErrEndOfData, 0},
        {"a header number written as a word", "%%BoundingBox: 0 0 x 100\n%%BeginSetup\n%%Trailer\n", kErrEndOfData, 0},
        {"truncated inside the header", "%%BoundingBox: 0 0 100", kErrEndOfData, 0},
        {"truncated inside a string", kAIHead + "0 0 m 1 1 l S (abc", kErrEndOfData, 1},
        {"truncated after two paths", kAIHead + "0 0 m 1 1 l S 0 0 m 2 2 l S", kErrEndOfData, 2},
        {"a sign without digits", kAIHead + "+ 1 2 m" + kAITail, kErrNoDigit, 0},
        {"a coordinate of 40000", kAIHead + "40000 0 m" + kAITail, kErrFixedOverflow, 0},
        {"] with no mark", kAIHead + "1 2 ]" + kAITail, kErrEndOfData, 0},
        {"P with a number as its name", kAIHead + "1 0 0 1 1 0 0 0 0 0 [1 0 0 1 0 0] P" + kAITail, kErrEndOfData, 0},
        {"x with a number as its name", kAIHead + "0 0 0 1 2 0.5 x" + kAITail, kErrEndOfData, 0},
        {"d with a string in its array", kAIHead + "[1 (a)] 0 d" + kAITail, kErrEndOfData, 0},
        {"a pattern name of 40 bytes", kAIHead + "(" + std::string(40, 'n') + ") 0 0 1 1 0 0 0 0 0 [] p" + kAITail,
         kErrTooLong, 0},
        {"no setup and no tile box (eps2eps)",
         "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n0 0 moveto 1 1 lineto stroke\n%%EOF\n",
         kErrEndOfData, 0},
        {"text after the end comment is never read", kAIHead + "0 0 m 1 1 l S" + kAITail + "(unclosed 40000 +",
         kNothingRaised, 1},
        {"unbalanced brackets reach the sink", kAIHead + "U *U Q u" + kAITail, kNothingRaised, 0},
    };
    std::string words, numbers;
    for (int i = 0; i < 100000; ++i) words += "zz ";
    for (int i = 0; i < 10000; ++i) numbers += "1 ";
    cases.push_back({"100,000 unknown words", kAIHead + words + kAITail, kNothingRaised, 0});
    cases.push_back({"a word of 10,000 bytes", kAIHead + std::string(10000, 'w') + kAITail, kNothingRaised, 0});
    // Nothing takes these operands, so all 10,000 stay on the stack until the reader is destroyed.
    // The run must end normally, and the block count below shows that they were released.
    cases.push_back({"10,000 numbers and no operator", kAIHead + numbers + kAITail, kNothingRaised, 0});
    // Every handler that takes operands, with none there.
    for (const char* op : {"m", "l", "L", "c", "C", "v", "V", "y", "Y", "i", "j", "J", "M", "w", "d", "D", "O", "R",
                           "g", "G", "k", "K", "x", "X", "p", "P"}) {
        // The operator stands alone between head and tail, so its first attempt to take an operand
        // finds an empty stack.
        cases.push_back({std::string("operands missing: ") + op, kAIHead + op + kAITail, kErrEndOfData, 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = BlocksInUse();
        {
            LoggingSink sink;
            EXPECT_EQ(ReadAIBytes(c.bytes, sink), c.raised);
            std::int32_t paths = 0;
            for (const std::string& line : sink.calls) paths += line == "EndPath";
            EXPECT_EQ(paths, c.paths);
            const bool ended = !sink.calls.empty() && sink.calls.back() == "EndDocument";
            // EndDocument must be the last call exactly when nothing was raised; a sink can
            // therefore take its absence as a sign of an incomplete drawing.
            EXPECT_EQ(ended, !c.raised.has_value());
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

}  // namespace
