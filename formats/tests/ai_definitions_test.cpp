// The Illustrator reader's gradients, patterns and procedures, placed art
// and layers: what the sink receives (tables of small bodies), the reader's
// state afterwards, and the hostile bodies with their results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/tests/import_support.h"
#include "formats/tests/writer_support.h"
#include "render/tests/logging_sink.h"

namespace aidefs {

using Lines = std::vector<std::string>;

// Stops right after %%BeginSetup, so a test body is read from inside the setup section. The tile
// box case in GradientFills uses a head of its own.
const std::string kSetupHead = "%!PS-Adobe-3.0\n%%BoundingBox: 0 0 100 100\n%%BeginSetup\n";
const std::string kTrailer = "\n%%Trailer\n";

// Keeps what the definitions and paths carried.
class DefinitionSink : public LoggingSink {
public:
    std::vector<TGradient> gradients;
    std::vector<TGradientStop> stops;
    std::vector<TPatternRef> patterns;
    std::vector<TLayerAttr> layers;
    std::vector<TPaintStyle> styles;

    // Leaves the logSupports entries out of calls, so the expected lists below hold the drawing
    // calls alone.
    DefinitionSink() { logSupports = false; }
    // This override and the four after it keep a copy and then pass the call on, so the values and
    // the logged line are both there to compare.
    void BeginGradient(const TGradient& g) override {
        gradients.push_back(g);
        LoggingSink::BeginGradient(g);
    }
    void AddGradientStop(const TGradientStop& s) override {
        stops.push_back(s);
        LoggingSink::AddGradientStop(s);
    }
    void BeginPattern(const TPatternRef& p) override {
        patterns.push_back(p);
        LoggingSink::BeginPattern(p);
    }
    void BeginLayer(const TLayerAttr& l) override {
        layers.push_back(l);
        LoggingSink::BeginLayer(l);
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        // One entry for each MoveTo, so with single-piece paths styles[n] belongs to the path
        // numbered n.
        styles.push_back(s);
        LoggingSink::MoveTo(p, s);
    }
};

// A reader over head + body + trailer that stays for inspection.
struct DefinitionRun {
    // The order of the members matters: they are built from the top down, in takes its characters
    // from text, and reader is given in and sink.
    std::string text;
    RMemoryStream in;
    DefinitionSink sink;
    TIllustratorReader reader;
    std::optional<std::int16_t> raised;

    explicit DefinitionRun(const std::string& body, const std::string& head = kSetupHead)
        : text(head + body + kTrailer), in(text.c_str()), reader(in, sink) {
        // A failure is stored instead of leaving the constructor, so a test can still look at the
        // reader's stack and the calls made before the failure.
        raised = RaisedBy([&] { reader.Run(); });
    }
    // The calls between BeginDocument and EndDocument.
    Lines Body() const {
        // The first entry is dropped whatever it is, the last only when it is EndDocument, because
        // a run that fails may stop before that call.
        Lines calls = sink.calls;
        if (!calls.empty()) calls.erase(calls.begin());
        if (!calls.empty() && calls.back() == "EndDocument") calls.pop_back();
        return calls;
    }
};

double Fl(RFixed v) { return FixedToDouble(v); }

void ExpectInk(const TColor& color, double c, double m, double y, double k) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(color.IsCMYK());
    const double expected[4] = {c, m, y, k};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(Fl(color.Component(i)), expected[i], 1e-4) << i;
}

TEST(AIDefinitionsTest, GradientDefinitions) {
    // Two stops written in ramp order: grey 0.25 at 0, a custom colour at a
    // tint of 0.5 at 100; the comment after each stop does nothing.
    DefinitionRun run("(Ramp) 0 2 Bd [ 0.25 0 50 0 %_Bs\n0.2 0.4 0.6 0.8 (Spot) 0.5 3 40 100 %_Bs\nBD");
    ASSERT_EQ(run.raised, kNothingRaised);
    // The stops come out in the reverse of the written order: BD works down from the top of the
    // operand stack, where the stop at 100 lies.
    EXPECT_EQ(run.Body(), (Lines{"BeginGradient Ramp", "AddGradientStop 100", "AddGradientStop 0", "EndGradient"}));
    ASSERT_EQ(run.sink.gradients.size(), 1u);
    EXPECT_EQ(run.sink.gradients[0].type, 1u);  // linear
    ASSERT_EQ(run.sink.stops.size(), 2u);
    // The tint of 0.5 halves each ink: 0.2 0.4 0.6 0.8 becomes 0.1 0.2 0.3 0.4. The 40 before the
    // ramp position is the midpoint.
    ExpectInk(run.sink.stops[0].color, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(run.sink.stops[0].midpoint, DoubleToFixed(40));
    // Grey counts light and black counts ink, so grey 0.25 becomes 1 - 0.25 = 0.75 of black and no
    // other ink.
    ExpectInk(run.sink.stops[1].color, 0, 0, 0, 0.75);
    EXPECT_EQ(run.reader.StackDepth(), 0);

    // Type 1 is radial; a stop of an unknown style repeats the colour of the
    // stop sent before it; everything down to a second mark goes.
    DefinitionRun radial("[ (junk) (Round) 1 2 Bd [ 9 50 0 0.25 0 50 100 BD 7");
    ASSERT_EQ(radial.raised, kNothingRaised);
    ASSERT_EQ(radial.sink.gradients.size(), 1u);
    // The type sent is one more than the type in the file: 0 gave 1 above, and 1 gives 2 here.
    EXPECT_EQ(radial.sink.gradients[0].type, 2u);
    ASSERT_EQ(radial.sink.stops.size(), 2u);
    ExpectInk(radial.sink.stops[1].color, 0, 0, 0, 0.75);
    EXPECT_EQ(radial.reader.StackDepth(), 1);  // the 7 after BD
}

TEST(AIDefinitionsTest, GradientFills) {
    struct Case {
        const char* name;
        std::string head;
        const char* geometry;  // the operands of Bg
        double x, y, angle, length;
    };
    // The operands are flag, name, origin, angle in degrees, length and a six-number matrix. The
    // first two cases differ only in the flag, so flag 2 alone leaves the geometry at 0, 0, 0, 1.
    // In the third, the point (0, 0) lies 4014 right of the tile origin and 4716 below it;
    // doubled, that is 8028 and 9432, which gives -4014 + 8028 = 4014 and 4716 - 9432 = -4716. The
    // length doubles from 50 to 100.
    const Case cases[] = {
        {"flag 2 only names it", kSetupHead, "2 (Ramp) 100 200 90 50 1 0 0 1 0 0", 0, 0, 0, 1},
        {"the identity matrix", kSetupHead, "1 (Ramp) 100 200 90 50 1 0 0 1 0 0", 100, 200, M_PI / 2, 50},
        // Tile origin (-4014, 4716): the doubling works from it, y the other way.
        {"a matrix about the tile origin", "%%BoundingBox: 0 0 100 100\n%AI3_TileBox: 30 31 582 761\n",
         "1 (Ramp) 0 0 0 50 2 0 0 2 0 0", 4014, -4716, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Draws one path between Bb and BB and one after it, so styles[0] must carry the gradient
        // and styles[1] must not.
        DefinitionRun run(std::string("1 Bb ") + c.geometry + " Bg 0 0 m 1 1 l S 0 BB 0 0 m 2 2 l S", c.head);
        ASSERT_EQ(run.raised, kNothingRaised);
        ASSERT_EQ(run.sink.styles.size(), 2u);
        const TGradient& g = run.sink.styles[0].gradient;
        EXPECT_STREQ(g.name.CStr(), "Ramp");
        EXPECT_NEAR(Fl(g.originX), c.x, 1e-3);
        EXPECT_NEAR(Fl(g.originY), c.y, 1e-3);
        EXPECT_NEAR(Fl(g.angle), c.angle, 1e-4);
        EXPECT_NEAR(Fl(g.length), c.length, 1e-3);
        // Paths after BB carry no gradient.
        EXPECT_STREQ(run.sink.styles[1].gradient.name.CStr(), "");
        EXPECT_EQ(run.reader.CurrentGradient(), nullptr);
    }
}

TEST(AIDefinitionsTest, PatternsProceduresAndPlacedArt) {
    DefinitionRun pattern(
        "%AI3_BeginPattern: (Dots)\n(Dots) 0 0 10 20 [\n%AI3_Tile\n(0 0 m 10 0 l 10 10 l f) @\n(0 0 m 5 5 l S) & ] E\n"
        "%AI3_EndPattern\n");
    ASSERT_EQ(pattern.raised, kNothingRaised);
    // The filled path gets a closing LineTo back to 0 0, which the body never writes; the stroked
    // one stays open. Both procedures inside the array are run, the one with @ and the one with &.
    EXPECT_EQ(pattern.Body(), (Lines{"BeginPattern Dots", "MoveTo 0 0 fill", "LineTo 10 0", "LineTo 10 10",
                                     "LineTo 0 0", "EndPath", "MoveTo 0 0 stroke", "LineTo 5 5", "EndPath",
                                     "EndPattern"}));
    ASSERT_EQ(pattern.sink.patterns.size(), 1u);
    EXPECT_EQ(pattern.sink.patterns[0].tileMin, RFixedPoint());
    EXPECT_EQ(pattern.sink.patterns[0].tileMax, RFixedPoint(DoubleToFixed(10), DoubleToFixed(20)));
    EXPECT_EQ(pattern.reader.StackDepth(), 0);

    struct Case {
        const char* name;
        const char* body;
        Lines calls;
        std::int32_t depth;  // operands left
    };
    // The depth shows which operators take operands: (1 2 (three)) leaves three, and the operators
    // without effect leave 1 and 2. A, Ap and Ar take one each and Pb takes two. The open pattern
    // gets no EndPattern, yet the run still ends without a failure.
    const Case cases[] = {
        {"a procedure of operands only leaves them", "(1 2 (three)) @", {}, 3},
        {"the end comment inside a procedure does nothing", "(%%Trailer\n0 0 m 1 1 l S) @",
         {"MoveTo 0 0 stroke", "LineTo 1 1", "EndPath"}, 0},
        {"a procedure inside a procedure", "((0 0 m 1 1 l S) @) @", {"MoveTo 0 0 stroke", "LineTo 1 1", "EndPath"}, 0},
        {"placed art keeps what is inside it", "[ 1 0 0 1 0 0 ] 0 0 10 10 (art.eps) ` 0 0 m 1 1 l S ~",
         {"MoveTo 0 0 stroke", "LineTo 1 1", "EndPath"}, 0},
        {"the operators without effect leave their operands", "1 2 Mb Md MB PB Pc Pn cshow patternfill", {}, 2},
        {"A, Ap, Ar and Pb drop theirs", "(x) A 1 Ap 2 Ar 3 4 Pb", {}, 0},
        {"a pattern that never ends", "(Open) 0 0 1 1 [ %AI3_Tile\n0 0 m 1 1 l S", {"BeginPattern Open",
         "MoveTo 0 0 stroke", "LineTo 1 1", "EndPath"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionRun run(c.body);
        ASSERT_EQ(run.raised, kNothingRaised);
        EXPECT_EQ(run.Body(), c.calls);
        EXPECT_EQ(run.reader.StackDepth(), c.depth);
        // Body() drops EndDocument without a word when it finds it, so its presence needs this
        // check of its own.
        EXPECT_EQ(run.sink.calls.back(), "EndDocument");
    }
}

TEST(AIDefinitionsTest, Layers) {
    // Lb takes ten operands. The first is the visible flag, the third the edit flag, and the last
    // three are the colour as bytes. The two layers have opposite values in both flags, so visible
    // and locked are each seen as 0 and as 1.
    DefinitionRun run(
        "%AI5_BeginLayer\n1 1 0 1 0 0 0 79 128 255 Lb\n(Back) Ln\n0 0 m 1 1 l S\nLB\n%AI5_EndLayer--\n"
        "%AI5_BeginLayer\n0 1 1 1 0 0 0 0 0 0 Lb\n(Front) Ln\nLB\n%AI5_EndLayer--\n");
    ASSERT_EQ(run.raised, kNothingRaised);
    EXPECT_EQ(run.Body(), (Lines{"BeginLayer Back", "MoveTo 0 0 stroke", "LineTo 1 1", "EndPath", "EndLayer",
                                 "BeginLayer Front", "EndLayer"}));
    ASSERT_EQ(run.sink.layers.size(), 2u);
    const TLayerAttr& back = run.sink.layers[0];
    EXPECT_EQ(back.visible, 1);
    // The edit flag is turned round: 0 means locked and 1, as in the second layer, means not
    // locked.
    EXPECT_EQ(back.locked, 1);  // edit flag 0
    ASSERT_TRUE(back.color.IsRGB());
    std::uint16_t r = 0, g = 0, b = 0;
    back.color.GetRGB16(&r, &g, &b);
    // Widened by 257: 255 stays white.
    EXPECT_EQ(r, 79 * 257);
    EXPECT_EQ(g, 128 * 257);
    EXPECT_EQ(b, 255 * 257);
    EXPECT_EQ(run.sink.layers[1].visible, 0);
    EXPECT_EQ(run.sink.layers[1].locked, 0);
    // Closing the last layer leaves none current.
    EXPECT_EQ(run.reader.CurrentLayer(), nullptr);

    // Lb outside a layer fails before it pops anything.
    DefinitionRun early("1 1 0 1 0 0 0 79 128 255 Lb");
    EXPECT_EQ(early.raised, std::optional<std::int16_t>(kErrGeneral));
    // All ten operands are still on the stack.
    EXPECT_EQ(early.reader.StackDepth(), 10);
}

TEST(AIDefinitionsTest, HostileDefinitions) {
    // Builds strings inside strings, "(( ) @) @" for two levels. Each level ends by running the
    // one inside it, so running the outermost goes down through all 10,000. The reader has to end
    // this with an error and not by using up the call stack.
    std::string nested;
    for (int i = 0; i < 10000; ++i) nested += "(";
    nested += " ";
    for (int i = 0; i < 10000; ++i) nested += ") @";
    // The same shape at a depth that must still work, with a path in the innermost level. The two
    // cases show that the limit lies at 32 or above and below 10,000, not where exactly.
    std::string thirtyTwo;
    for (int i = 0; i < 32; ++i) thirtyTwo += "(";
    thirtyTwo += "0 0 m 1 1 l S";
    for (int i = 0; i < 32; ++i) thirtyTwo += ") @";
    const std::string name32(32, 'n');
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::int16_t> raised;
    };
    // The codes follow the kind of mistake: a missing or wrong operand gives kErrEndOfData, as
    // does nesting too deep; an operator outside its block, or a layer begun twice, gives
    // kErrGeneral; a name that does not fit gives kErrTooLong.
    const Case cases[] = {
        {"AI3_Tile with a number on top", "(P) 0 0 1 1 5 %AI3_Tile\n", kErrEndOfData},
        {"BD with no mark", "(G) 0 2 Bd 0.5 0 50 0 BD", kErrEndOfData},
        {"Bd with a number as its name", "5 0 2 Bd", kErrEndOfData},
        {"10,000 nested procedures", nested, kErrEndOfData},
        {"32 nested procedures read", thirtyTwo, kNothingRaised},
        {"a gradient name of 32 bytes", "(" + name32 + ") 0 2 Bd", kErrTooLong},
        {"a layer name of 32 bytes", "%AI5_BeginLayer\n(" + name32 + ") Ln", kErrTooLong},
        {"Bg without Bb", "1 (G) 0 0 0 1 1 0 0 1 0 0 Bg", kErrGeneral},
        {"Ln before AI5_BeginLayer", "(L) Ln", kErrGeneral},
        {"LB before AI5_BeginLayer", "LB", kErrGeneral},
        {"AI5_EndLayer-- before AI5_BeginLayer", "%AI5_EndLayer--\n", kErrGeneral},
        {"a second AI5_BeginLayer", "%AI5_BeginLayer\n%AI5_BeginLayer\n", kErrGeneral},
        {"a procedure string that holds the end comment", "(%%Trailer\n) @ 0 0 m 1 1 l S", kNothingRaised},
        {"@ with a number", "5 @", kErrEndOfData},
        {"E with no array", "E", kErrEndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the run is built and again after the inner block has destroyed it, so
        // anything a failed read leaves allocated makes the two differ. With both counts in one
        // scope, the run's own memory would count as left over.
        const std::uint64_t before = BlocksInUse();
        {
            DefinitionRun run(c.body);
            EXPECT_EQ(run.raised, c.raised);
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

// The writer's sample drawing (its golden file, which the writer's tests
// hold byte for byte) read back: the definitions, the layer and the paths
// come back as the writer was told them.
TEST(AIDefinitionsTest, TheWritersSampleDrawingReadsBack) {
    // Stands outside the lambda so that it outlives the stream and the read, and can be checked
    // afterwards.
    DefinitionSink sink;
    const auto raised = RaisedBy([&] {
        RFileStream in(writertest::DataPath("sample_drawing.ai").c_str(), RStream::kModeRead, kFileStreamBufferSize);
        ReadIllustrator(in, sink, nullptr, nullptr);
    });
    ASSERT_EQ(raised, kNothingRaised);
    ASSERT_EQ(sink.gradients.size(), 1u);
    // The brackets here and the backslash that ends "Dots\\" have a meaning inside a PostScript
    // string, so these names also show that such characters survive writing and reading.
    EXPECT_STREQ(sink.gradients[0].name.CStr(), "Fade (1)");
    EXPECT_EQ(sink.gradients[0].type, 1u);
    ASSERT_EQ(sink.stops.size(), 2u);
    // The reader sends the last written stop first, so position 0 coming first means that the file
    // lists its stops from 100 down to 0.
    EXPECT_EQ(sink.stops[0].rampPosition, DoubleToFixed(0));
    ExpectInk(sink.stops[0].color, 0, 1, 1, 0);  // the red stop
    EXPECT_EQ(sink.stops[1].rampPosition, DoubleToFixed(100));
    ExpectInk(sink.stops[1].color, 0, 0.5, 1, 0);
    ASSERT_EQ(sink.patterns.size(), 1u);
    EXPECT_STREQ(sink.patterns[0].name.CStr(), "Dots\\");
    EXPECT_EQ(sink.patterns[0].tileMax, RFixedPoint(DoubleToFixed(10), DoubleToFixed(10)));
    ASSERT_EQ(sink.layers.size(), 1u);
    EXPECT_STREQ(sink.layers[0].name.CStr(), "Layer 1");
    EXPECT_EQ(sink.layers[0].visible, 1);
    EXPECT_EQ(sink.layers[0].locked, 0);
    std::uint16_t r = 0, g = 0, b = 0;
    sink.layers[0].color.GetRGB16(&r, &g, &b);
    // The full byte 255 widened by 257, as in the Layers test.
    EXPECT_EQ(b, 65535);
    // The gradient-filled path carries the vector it was written with.
    const TPaintStyle* fade = nullptr;
    // Keeps the last match. The pointer stays good because nothing is added to styles after the
    // read.
    for (const TPaintStyle& style : sink.styles)
        if (std::string(style.gradient.name.CStr()) == "Fade (1)") fade = &style;
    // Must be an ASSERT: the lines after it read through the pointer.
    ASSERT_NE(fade, nullptr);
    EXPECT_NEAR(Fl(fade->gradient.originX), 10, 1e-3);
    EXPECT_NEAR(Fl(fade->gradient.originY), 60, 1e-3);
    // Angles reach the sink in radians, so this is a vector of 90 degrees.
    EXPECT_NEAR(Fl(fade->gradient.angle), M_PI / 2, 1e-4);
    EXPECT_NEAR(Fl(fade->gradient.length), 30, 1e-3);
    // The pattern-filled path names its pattern.
    bool dots = false;
    for (const TPaintStyle& style : sink.styles) dots = dots || std::string(style.pattern.name.CStr()) == "Dots\\";
    EXPECT_TRUE(dots);
}

}  // namespace aidefs
