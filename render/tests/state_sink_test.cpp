// The shape emitters, the state-tracking sink's fill expansion and the output
// sink's counters and mapping, as call sequences of the logging sinks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "render/output_sink.h"
#include "render/shape_emitters.h"
#include "render/tests/logging_sink.h"

namespace {

RFixed StateUnits(double v) { return RFixed(static_cast<std::int32_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5))); }
RFixedPoint StateAt(double x, double y) { return RFixedPoint(StateUnits(x), StateUnits(y)); }

TEST(ShapeEmitterTest, RectanglesOvalsAndRoundedCorners) {
    const TTransform identity;
    const TPaintStyle style;
    LoggingSink rect;
    EmitSinkRect(rect, StateAt(0, 0), StateAt(10, 4), style, identity);
    EXPECT_EQ(rect.calls, (std::vector<std::string>{"MoveTo 0 0", "LineTo 0 4", "LineTo 10 4", "LineTo 10 0",
                                                    "LineTo 0 0", "EndPath"}));
    // Upside down: points 1, 2 and 4 at the middle height.
    LoggingSink flipped;
    EmitSinkRect(flipped, StateAt(0, 4), StateAt(10, 0), style, identity);
    EXPECT_EQ(flipped.calls, (std::vector<std::string>{"MoveTo 0 2", "LineTo 0 2", "LineTo 10 0", "LineTo 10 2",
                                                       "LineTo 0 4", "EndPath"}));

    LoggingSink oval;
    EmitSinkOval(oval, StateAt(0, 0), StateAt(2, 2), style, identity);
    ASSERT_EQ(oval.calls.size(), 6u);
    EXPECT_EQ(oval.calls[0], "MoveTo 0 1");
    EXPECT_EQ(oval.calls[1], "CurveTo 0 1.55229, 0.447708 2, 1 2");
    EXPECT_EQ(oval.calls[2], "CurveTo 1.55229 2, 2 1.55229, 2 1");
    EXPECT_EQ(oval.calls[4], "CurveTo 0.447708 0, 0 0.447708, 0 1");
    EXPECT_EQ(oval.calls[5], "EndPath");

    // A radius beyond half the width: the horizontal straight parts have no
    // length (both ends at the middle x).
    LoggingSink round;
    EmitSinkRoundRect(round, StateAt(0, 0), StateAt(10, 20), StateAt(8, 2), style, identity);
    EXPECT_EQ(round.calls[0], "MoveTo 0 2");
    EXPECT_EQ(round.calls[1], "LineTo 0 18");
    EXPECT_EQ(round.calls[3], "LineTo 5 20");
    EXPECT_EQ(round.calls[7], "LineTo 5 0");
    EXPECT_EQ(round.calls.back(), "EndPath");

    // Every point goes through the transform, controls included.
    TTransform moved;
    moved.SetTranslation(StateAt(100, 0));
    LoggingSink placed;
    EmitSinkOval(placed, StateAt(0, 0), StateAt(2, 2), style, moved);
    EXPECT_EQ(placed.calls[1], "CurveTo 100 1.55229, 100.448 2, 101 2");
}

TEST(ShapeEmitterTest, ArcsSplitByQuadrantFromAnyStart) {
    const TTransform identity;
    const TPaintStyle style;
    const RFixed quarter = gFixedHalfPi;
    LoggingSink arc;
    EmitSinkArc(arc, StateAt(-1, -1), StateAt(1, 1), gFixedZero, RFixed(quarter.value * 3 / 2), false, style, identity);
    // A full quarter r → t, half of t → l, the chord back to (x2, cy).
    ASSERT_EQ(arc.calls.size(), 5u) << ::testing::PrintToString(arc.calls);
    EXPECT_EQ(arc.calls[0], "MoveTo 1 0");
    EXPECT_EQ(arc.calls[1], "CurveTo 1 0.552292, 0.552292 1, 0 1");
    EXPECT_EQ(arc.calls[3], "LineTo 1 0");
    EXPECT_EQ(arc.calls[4], "EndPath");
    // The half quarter ends near (-cos 45°, sin 45°).
    const std::string end = arc.calls[2].substr(arc.calls[2].rfind(", ") + 2);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(end.c_str(), "%lf %lf", &x, &y), 2);
    EXPECT_NEAR(x, -0.7071, 2e-3);
    EXPECT_NEAR(y, 0.7071, 2e-3);

    // π/2 from π/4: two parts of π/4, in quadrants 0 and 1, and a pie.
    LoggingSink two;
    EmitSinkArc(two, StateAt(-1, -1), StateAt(1, 1), gFixedQuarterPi, quarter, true, style, identity);
    ASSERT_EQ(two.calls.size(), 6u);
    EXPECT_EQ(two.calls[2].substr(two.calls[2].rfind(", ")), ", -0.707108 0.707108");
    EXPECT_EQ(two.calls[3], "LineTo 0 0");

    // A negative start is the same angle one turn on; no sweep, no shape.
    LoggingSink negative, positive;
    EmitSinkArc(negative, StateAt(-1, -1), StateAt(1, 1), RFixed(-quarter.value), quarter, false, style, identity);
    EmitSinkArc(positive, StateAt(-1, -1), StateAt(1, 1), RFixed(gFixedTwoPi.value - quarter.value), quarter, false,
                style, identity);
    EXPECT_EQ(negative.calls, positive.calls);
    EXPECT_EQ(negative.calls[0].substr(negative.calls[0].size() - 3), " -1");
    for (const std::int32_t sweep : {0, -1000}) {
        LoggingSink none;
        EmitSinkArc(none, StateAt(-1, -1), StateAt(1, 1), gFixedZero, RFixed(sweep), false, style, identity);
        EXPECT_TRUE(none.calls.empty()) << sweep;
    }
    // Many turns draw one turn.
    LoggingSink turns;
    EmitSinkArc(turns, StateAt(-1, -1), StateAt(1, 1), gFixedZero, RFixed(gFixedTwoPi.value * 5 + 10), false, style,
                identity);
    EXPECT_LE(turns.calls.size(), 8u);

    // The quarter-arc helpers: equal ends emit and write nothing.
    LoggingSink same;
    EXPECT_EQ(EmitSinkQuarterArc(same, StateAt(1, 1), StateAt(1, 1), true, identity), 1);
    EXPECT_TRUE(same.calls.empty());
    RFixedPoint s = StateAt(9, 9), c1 = s, c2 = s, e = s;
    SplitQuarterArc(StateAt(1, 1), StateAt(1, 1), gFixedZero, quarter, true, s, c1, c2, e);
    EXPECT_EQ(s, StateAt(9, 9));
}

// A linear gradient of the stops' colours (red, green, blue by default).
TGradientDefinition Stops(int n, std::uint32_t type = 1) {
    TGradientDefinition d;
    d.gradient.type = type;
    d.gradient.length = StateUnits(100);
    const std::int32_t presets[3] = {TColor::kRed, TColor::kGreen, TColor::kBlue};
    for (int i = 0; i < n; ++i) {
        TGradientStop stop;
        stop.color = TColor(presets[i % 3]);
        d.stops.push_back(stop);
    }
    return d;
}

std::vector<std::string> FilledMoves(const std::vector<std::string>& calls) {
    std::vector<std::string> moves;
    for (const std::string& line : calls)
        if (line.rfind("MoveTo", 0) == 0) moves.push_back(line);
    return moves;
}

TEST(GradientExpansionTest, BandsRampsAndTheAreasBeforeAndAfter) {
    const TGradientDefinition three = Stops(3);
    EXPECT_EQ(GradientBandCount(three), 48);
    EXPECT_EQ(GradientBandCount(Stops(1)), 16);
    // Equally spaced stops: the middle one at 0.5 whatever its ramp position.
    const TColor middle = GradientRampColor(three, gFixedHalf);
    EXPECT_EQ(middle.Component(1), gFixedOne);
    EXPECT_EQ(middle.Component(0), gFixedZero);
    EXPECT_EQ(GradientRampColor(three, StateUnits(-1)).Component(0), gFixedOne);
    EXPECT_EQ(GradientRampColor(three, StateUnits(2)).Component(2), gFixedOne);
    EXPECT_EQ(GradientRampColor(three, StateUnits(0.25)).Component(0), gFixedHalf);

    // The gradient runs over x 0..100; the area spans -50..150.
    LoggingOutputSink sink;
    sink.colors = true;
    ExpandGradientFill(sink, three, StateAt(-50, 0), StateAt(150, 10));
    const std::vector<std::string> moves = FilledMoves(sink.calls);
    ASSERT_EQ(moves.size(), 50u);
    EXPECT_EQ(moves.front(), "MoveTo -50 0 fill 1,0,0");  // before 0: the first colour
    EXPECT_EQ(moves.back(), "MoveTo 100 0 fill 0,0,1");   // after 1: the last
    EXPECT_EQ(sink.calls[1], "LineTo -50 10");
    EXPECT_EQ(sink.calls[4], "LineTo -50 0");

    // Wholly before the start: only the area before 0.
    LoggingOutputSink before;
    ExpandGradientFill(before, three, StateAt(-50, 0), StateAt(-10, 10));
    EXPECT_EQ(FilledMoves(before.calls).size(), 1u);

    // Radial: the whole area in the last colour, then shrinking discs, the
    // last of radius 0 or less.
    LoggingOutputSink radial;
    const TGradientDefinition ring = Stops(1, 2);
    ExpandGradientFill(radial, ring, StateAt(-100, -100), StateAt(100, 100));
    const std::vector<std::string> discs = FilledMoves(radial.calls);
    ASSERT_EQ(discs.size(), 17u);
    EXPECT_EQ(discs[0], "MoveTo -100 -100 fill");
    EXPECT_EQ(discs[1], "MoveTo -93.75 0 fill");
    EXPECT_EQ(discs[16], "MoveTo 0 0 fill");

    // Types other than 1 and 2 draw nothing; no stops raise -1.
    LoggingOutputSink unset;
    ExpandGradientFill(unset, Stops(2, 0), StateAt(0, 0), StateAt(1, 1));
    EXPECT_TRUE(unset.calls.empty());
    EXPECT_EQ(RaisedBy([&] { ExpandGradientFill(unset, Stops(0), StateAt(0, 0), StateAt(1, 1)); }), kErrGeneral);
    EXPECT_EQ(RaisedBy([&] { ExpandGradientFill(unset, Stops(0, 2), StateAt(0, 0), StateAt(1, 1)); }), kErrGeneral);

    // A radius of less than a 16.16 unit per band still ends.
    TGradientDefinition tiny = Stops(4, 2);
    tiny.gradient.length = RFixed(3);
    LoggingOutputSink small;
    ExpandGradientFill(small, tiny, StateAt(0, 0), StateAt(1, 1));
    EXPECT_EQ(FilledMoves(small.calls).size(), 4u);
}

TPatternDefinition Tile(double w, double h) {
    TPatternDefinition d;
    d.pattern.name = "tile";
    d.pattern.tileMax = StateAt(w, h);
    d.art = std::make_unique<TRecordingSink>();
    d.art->MoveTo(StateAt(1, 1), TPaintStyle{});
    d.art->EndPath();
    return d;
}

TEST(PatternExpansionTest, TilesCoverTheAreaColumnsOutside) {
    LoggingSink log;
    TilePatternFill(log, Tile(10, 10), StateAt(5, 5), StateAt(25, 15));
    std::vector<std::string> brackets;
    for (const std::string& line : log.calls)
        if (line.rfind("BeginObject", 0) == 0) brackets.push_back(line);
    ASSERT_EQ(brackets.size(), 20u);
    EXPECT_EQ(brackets[0], "BeginObject mode 3 by -10 -10");
    EXPECT_EQ(brackets[1], "BeginObject mode 3 by -10 0");
    EXPECT_EQ(brackets[3], "BeginObject mode 3 by -10 20");
    EXPECT_EQ(brackets[4], "BeginObject mode 3 by 0 -10");
    EXPECT_EQ(brackets[5], "BeginObject mode 3");  // (0, 0): no transform
    EXPECT_EQ(brackets[19], "BeginObject mode 3 by 30 20");

    // A tile of no size, of negative size, or too many tiles, and a
    // definition without art raise -1 instead of running on.
    struct Bad {
        double w, h, maxX;
    };
    for (const Bad& bad : {Bad{0, 10, 25}, Bad{10, 0, 25}, Bad{-5, 10, 25}, Bad{0.001, 10, 30000}}) {
        LoggingSink none;
        EXPECT_EQ(RaisedBy([&] { TilePatternFill(none, Tile(bad.w, bad.h), StateAt(0, 0), StateAt(bad.maxX, 15)); }),
                  kErrGeneral)
            << bad.w << " " << bad.h;
        EXPECT_TRUE(none.calls.empty());
    }
    TPatternDefinition bare = Tile(10, 10);
    bare.art.reset();
    EXPECT_EQ(RaisedBy([&] { TilePatternFill(log, bare, StateAt(0, 0), StateAt(1, 1)); }), kErrGeneral);
}

TPaintStyle Named(const char* gradient, const char* pattern) {
    TPaintStyle style;
    style.gradient.name = gradient;
    style.pattern.name = pattern;
    return style;
}

void DefineGradient(TDrawingSink& sink, const char* name, int stops) {
    TGradient g;
    g.name = name;
    g.type = 1;
    sink.BeginGradient(g);
    for (int i = 0; i < stops; ++i) sink.AddGradientStop(TGradientStop{});
    sink.EndGradient();
}

void Square(TDrawingSink& sink, const TPaintStyle& style) {
    sink.MoveTo(StateAt(0, 0), style);
    sink.LineTo(StateAt(0, 10));
    sink.LineTo(StateAt(10, 10));
    sink.EndPath();
}

TEST(StateSinkTest, AnUnsupportedFillIsDrawnAsAClipGroup) {
    LoggingOutputSink sink;
    DefineGradient(sink, "g", 1);
    DefineGradient(sink, "g", 2);  // the last of a name wins
    TPaintStyle style = Named("g", "");
    style.gradient.length = StateUnits(10);
    Square(sink, style);
    ASSERT_GE(sink.calls.size(), 6u);
    EXPECT_EQ(sink.calls[0], "BeginObject mode 2");
    EXPECT_EQ(sink.calls[1], "MoveTo 0 0 gradient g");
    EXPECT_EQ(sink.calls[4], "EndPath");
    EXPECT_EQ(FilledMoves(sink.calls).size(), 1u + 32u);  // the clip and 2 × 16 bands
    EXPECT_EQ(sink.calls.back(), "EndObject");
    EXPECT_FALSE(sink.IsRecording());
    EXPECT_TRUE(sink.State().pendingFill.gradient.name.IsEmpty());

    // A sink that draws gradients itself gets the path as it is.
    LoggingOutputSink able;
    able.supported = {kSinkGradientFill};
    DefineGradient(able, "g", 2);
    Square(able, style);
    EXPECT_EQ(able.calls.front(), "MoveTo 0 0 gradient g");
    EXPECT_EQ(able.calls.size(), 4u);

    // An object bracket is recorded whole: the compound path is the clip.
    LoggingOutputSink compound;
    DefineGradient(compound, "g", 1);
    TObjectAttr object;
    object.mode = kObjectCompoundPath;
    object.paintStyle = style;
    compound.BeginObject(object);
    Square(compound, TPaintStyle{});
    Square(compound, TPaintStyle{});
    EXPECT_TRUE(compound.IsRecording());
    EXPECT_TRUE(compound.calls.empty());
    compound.EndObject();
    EXPECT_EQ(compound.calls[0], "BeginObject mode 2");
    EXPECT_EQ(compound.calls[1], "BeginObject mode 1");
    EXPECT_EQ(compound.calls[10], "EndObject");
}

TEST(StateSinkTest, PatternsAreRecordedAndTiledNeverExpandedInside) {
    LoggingOutputSink sink;
    TPatternRef pattern;
    pattern.name = "dots";
    pattern.tileMax = StateAt(10, 10);
    sink.BeginPattern(pattern);
    EXPECT_TRUE(sink.IsRecording());
    Square(sink, TPaintStyle{});
    EXPECT_TRUE(sink.IsRecording());  // the art stays recorded
    sink.EndPattern();
    EXPECT_FALSE(sink.IsRecording());
    EXPECT_TRUE(sink.calls.empty());
    ASSERT_EQ(sink.State().patterns->finished.size(), 1u);
    EXPECT_NE(sink.State().patterns->finished[0]->art, nullptr);

    Square(sink, Named("", "dots"));
    // Clip, then the tiles over (0, 0)-(10, 10): x and y -10 … 20.
    std::size_t tiles = 0;
    for (const std::string& line : sink.calls) tiles += line.rfind("BeginObject mode 3", 0) == 0;
    EXPECT_EQ(tiles, 16u);
    EXPECT_EQ(sink.calls.back(), "EndObject");
}

TEST(StateSinkTest, EveryInconsistentCallRaisesMinusOne) {
    const std::vector<void (*)(TStateSink&)> cases = {
        [](TStateSink& s) { s.AddGradientStop(TGradientStop{}); },
        [](TStateSink& s) { s.EndGradient(); },
        [](TStateSink& s) {
            s.BeginGradient(TGradient{});
            s.BeginGradient(TGradient{});
        },
        [](TStateSink& s) { s.EndPattern(); },
        [](TStateSink& s) {
            s.BeginPattern(TPatternRef{});
            s.BeginPattern(TPatternRef{});
        },
        // A pattern opened while a fill is recorded.
        [](TStateSink& s) {
            DefineGradient(s, "g", 2);
            s.MoveTo(StateAt(0, 0), Named("g", ""));
            s.BeginPattern(TPatternRef{});
        },
        // A gradient named with no definition of any gradient.
        [](TStateSink& s) { Square(s, Named("g", "")); },
        // A name that no definition carries: no stops for a linear fill.
        [](TStateSink& s) {
            DefineGradient(s, "other", 2);
            TPaintStyle style = Named("g", "");
            style.gradient.type = 1;
            Square(s, style);
        },
        [](TStateSink& s) { Square(s, Named("", "p")); },
        // A second recording needed while one runs.
        [](TStateSink& s) {
            DefineGradient(s, "g", 2);
            TObjectAttr object;
            object.paintStyle = Named("g", "");
            s.BeginObject(object);
            // The pending fill keeps further styles from recording …
            Square(s, Named("g", ""));
            s.EndObject();
            // … and a pattern art with a gradient inside needs a second one.
            s.BeginPattern(TPatternRef{});
            s.MoveTo(StateAt(0, 0), Named("g", ""));
        },
    };
    int index = 0;
    for (auto run : cases) {
        LoggingOutputSink sink;
        EXPECT_EQ(RaisedBy([&] { run(sink); }), kErrGeneral) << "case " << index;
        ++index;
    }
}

TEST(StateSinkTest, BracketsStackStylesAndComposeTransforms) {
    LoggingOutputSink sink;
    TObjectAttr outer;
    outer.transform.SetTranslation(StateAt(10, 0));
    outer.paintStyle.hasStroke = 1;
    TObjectAttr inner;
    inner.transform.SetTranslation(StateAt(0, 5));
    sink.BeginObject(outer);
    sink.BeginObject(inner);
    EXPECT_EQ(sink.CurrentTransform().Map(StateAt(1, 1)), StateAt(11, 6));
    TPaintStyle path;
    path.hasFill = 1;
    sink.MoveTo(StateAt(0, 0), path);
    EXPECT_TRUE(sink.CurrentPaintStyle().hasFill);
    sink.EndPath();
    EXPECT_FALSE(sink.CurrentPaintStyle().hasFill);
    sink.EndObject();
    EXPECT_TRUE(sink.CurrentPaintStyle().hasStroke);
    EXPECT_EQ(sink.CurrentTransform().Map(StateAt(1, 1)), StateAt(11, 1));
    sink.EndObject();
    EXPECT_EQ(sink.CurrentTransform().Map(StateAt(1, 1)), StateAt(1, 1));
}

TEST(OutputSinkTest, ElementCountsClipLevelsAndCompoundIndexes) {
    LoggingOutputSink sink;
    std::vector<std::int32_t> counts, indexes;
    sink.onMoveTo = [&] {
        counts.push_back(sink.ElementCount());
        indexes.push_back(sink.CompoundIndex());
    };
    sink.BeginDocument(TBoundsAttr{});
    TObjectAttr clip;
    clip.mode = kObjectClipGroup;
    sink.BeginObject(clip);
    Square(sink, TPaintStyle{});
    EXPECT_EQ(sink.ElementCount(), 1);
    Square(sink, TPaintStyle{});
    EXPECT_EQ(counts, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(sink.ClipLevel(), 1);

    // A clipping group inside: the level goes to 2 with the bracket, then to
    // 1 for the inner group; the outer value comes back after it.
    TObjectAttr plain;
    sink.BeginObject(plain);
    EXPECT_EQ(sink.ClipLevel(), 2);
    sink.BeginObject(clip);
    EXPECT_EQ(sink.ClipLevel(), 1);
    sink.EndObject();
    EXPECT_EQ(sink.ClipLevel(), 2);
    EXPECT_EQ(sink.ElementCount(), 1);
    sink.EndObject();
    EXPECT_EQ(sink.ClipLevel(), 1);
    EXPECT_EQ(sink.ElementCount(), 3);
    sink.EndObject();
    EXPECT_EQ(sink.ClipLevel(), 0);

    TObjectAttr compound;
    compound.mode = kObjectCompoundPath;
    indexes.clear();
    sink.BeginObject(compound);
    for (int i = 0; i < 3; ++i) Square(sink, TPaintStyle{});
    EXPECT_EQ(sink.CompoundLevel(), 1);
    sink.EndObject();
    EXPECT_EQ(indexes, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(sink.CompoundIndex(), 0);
    EXPECT_EQ(sink.CompoundLevel(), 0);
    EXPECT_EQ(sink.CurrentPoint(), StateAt(10, 10));
    EXPECT_EQ(sink.SubpathStart(), StateAt(0, 0));

    // An EndObject without its BeginObject changes nothing.
    const std::int32_t before = sink.ElementCount();
    sink.EndObject();
    EXPECT_EQ(sink.ElementCount(), before);
    EXPECT_EQ(sink.ObjectDepth(), 0u);
}

TEST(OutputSinkTest, TransformedBracketsKeepTheirKindForPlainGroupsOnly) {
    LoggingOutputSink sink;
    TObjectAttr moved;
    moved.mode = kObjectTransformed;
    TObjectAttr group, clip;
    clip.mode = kObjectClipGroup;
    sink.BeginObject(moved);
    sink.BeginObject(group);
    EXPECT_EQ(sink.CurrentObject().mode, kObjectTransformed);
    sink.BeginObject(clip);
    EXPECT_EQ(sink.CurrentObject().mode, kObjectClipGroup);
    EXPECT_EQ(sink.ClipLevel(), 1);
    sink.EndObject();
    sink.EndObject();
    EXPECT_EQ(sink.CurrentObject().mode, kObjectTransformed);
}

TEST(OutputSinkTest, MappingSaturatesScalesAndZooms) {
    TOutputSink sink;
    RFixedPoint device;
    sink.SetScale(StateUnits(2));
    sink.SetOffset(StateUnits(10), StateUnits(20));
    sink.MapToDevice(StateAt(3.5, -1), device);
    EXPECT_EQ(device, StateAt(17, 18));
    sink.MapToDevice(StateAt(20000, 0), device);
    EXPECT_EQ(device, RFixedPoint(gFixedMax, StateUnits(20)));
    sink.MapToDevice(StateAt(-20000, -20000), device);
    EXPECT_EQ(device, RFixedPoint(gFixedMin, gFixedMin));
    RFixedPoint back;
    sink.MapFromDevice(StateAt(17, 18), back);
    EXPECT_EQ(back, StateAt(3.5, -1));
    sink.DeviceToDocument(back, 17, 18);
    EXPECT_EQ(back, StateAt(3.5, -1));
    std::int16_t x = 0, y = 0;
    sink.DocumentToDevice(x, y, StateAt(3.9, -1.2));
    EXPECT_EQ(x, 17);
    EXPECT_EQ(y, 17);

    TOutputSink zoom;
    std::int16_t dx = 0, dy = 0;
    zoom.ZoomAboutPoint(StateUnits(2), 100, 50, dx, dy);
    EXPECT_EQ(dx, 100);
    EXPECT_EQ(dy, 50);
    EXPECT_EQ(zoom.Scale(), StateUnits(2));

    // An overflowing product raises and leaves the mapping as it was.
    sink.SetOffset(StateUnits(20000), gFixedZero);
    EXPECT_EQ(RaisedBy([&] { sink.ScaleMapping(StateUnits(2)); }), kErrFixedOverflow);
    EXPECT_EQ(sink.Scale(), StateUnits(2));

    sink.BeginHitTest(3, 4);
    EXPECT_TRUE(sink.IsHitTesting());
    EXPECT_FALSE(sink.EndHitTest());
    EXPECT_FALSE(sink.IsHitTesting());
}

}  // namespace
