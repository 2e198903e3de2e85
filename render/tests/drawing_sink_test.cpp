// The drawing sink's defaults and the recording sink: bounds through the
// object transforms, completeness, replays as they were and in a bracket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/text/font_record.h"
#include "render/recording_sink.h"
#include "render/tests/logging_sink.h"

namespace {

// Gives 16.16 fixed point: the value times 65536, cut toward zero, so 2.75 becomes 180224 and
// 0.999 becomes 65470, just under one. The product must fit 32 bits, which rules out 32768 and up;
// the tests reach the extremes with raw values instead.
RFixed Units(double v) { return RFixed(static_cast<std::int32_t>(v * 65536.0)); }
RFixedPoint At(double x, double y) { return RFixedPoint(Units(x), Units(y)); }

TObjectAttr MovedBy(double x, double y, std::uint32_t mode = kObjectGroup) {
    TObjectAttr attributes;
    attributes.transform.SetTranslation(At(x, y));
    attributes.mode = mode;
    return attributes;
}

TEST(DrawingSinkTest, TheDefaultsAcceptEverythingAndMapWholeUnits) {
    TDrawingSink sink;
    const TPaintStyle style;
    // Every operation, reserved ones included, in a sequence no grammar allows.
    sink.EndObject();
    sink.EndPath();
    sink.LineTo(At(1, 2));
    sink.BeginDocument(TBoundsAttr{});
    sink.BeginObject(TObjectAttr{});
    sink.BeginText(TObjectAttr{}, TTextBlockAttr{});
    sink.MoveTo(At(0, 0), style);
    sink.QuadTo(At(1, 1), At(2, 2));
    sink.CurveTo(At(1, 1), At(2, 2), At(3, 3));
    sink.DrawHandle(1, 2);
    sink.DrawHandleLine(1, 2);
    sink.Reserved2(1, 2);
    sink.Reserved13(1, 2, 3);
    sink.BeginTextRun(TFontSpec{}, style);
    sink.AddCharacter(TTextCharAttr{});
    sink.EndCharacter();
    sink.EndTextRun();
    sink.Reserved18(1, 2);
    sink.Reserved19();
    sink.EndText();
    sink.Reserved27(1);
    sink.BeginGradient(TGradient{});
    sink.AddGradientStop(TGradientStop{});
    sink.EndGradient();
    sink.BeginPattern(TPatternRef{});
    sink.EndPattern();
    sink.BeginLayer(TLayerAttr{});
    sink.EndLayer();
    sink.EndDocument();
    for (const std::int32_t feature : {kSinkGradientFill, kSinkPatternFill, 2, 4, -1}) EXPECT_EQ(sink.Supports(feature), 0);
    sink.BeginHitTest(5, 5);
    EXPECT_FALSE(sink.EndHitTest());

    struct Case {
        std::int16_t x, y;
        RFixedPoint document;
    };
    // A device pixel maps to its number times 65536: -32768 gives exactly INT32_MIN and 32767
    // gives 2147418112, so the full 16-bit range fits without overflow.
    for (const Case& c : {Case{3, -2, At(3, -2)}, Case{-32768, 32767, RFixedPoint(RFixed(INT32_MIN), RFixed(32767 * 65536))}}) {
        RFixedPoint point;
        sink.DeviceToDocument(point, c.x, c.y);
        EXPECT_EQ(point, c.document) << c.x << " " << c.y;
    }
    struct Back {
        RFixedPoint document;
        std::int16_t x, y;
    };
    // The way back rounds down, not toward zero: -1.25 gives -2 and -0.5 gives -1, while 0.999
    // gives 0. INT32_MAX, a hair under 32768, still lands on 32767.
    for (const Back& c : {Back{At(2.75, -1.25), 2, -2}, Back{At(-0.5, 0.999), -1, 0},
                          Back{RFixedPoint(RFixed(INT32_MIN), RFixed(INT32_MAX)), -32768, 32767}}) {
        std::int16_t x = 0, y = 0;
        sink.DocumentToDevice(x, y, c.document);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

TEST(RecordingSinkTest, BoundsTakeEveryPointControlsIncluded) {
    TRecordingSink empty;
    // With no points taken the minimum lies above the maximum, a state that no real point can
    // leave behind, so empty bounds can be recognised by it.
    EXPECT_EQ(empty.BoundsMin(), At(32767, 32767));
    EXPECT_EQ(empty.BoundsMax(), At(-32767, -32767));
    EXPECT_TRUE(empty.IsComplete());

    TRecordingSink recording;
    recording.MoveTo(At(10, 10), TPaintStyle{});
    EXPECT_FALSE(recording.IsComplete());
    // The bounds come from the control points as they stand, not from the curve: x 0 and x 50
    // belong to the two controls, y 10 to the start point.
    recording.CurveTo(At(0, 50), At(50, 50), At(20, 20));
    EXPECT_FALSE(recording.IsComplete());
    recording.EndPath();
    EXPECT_TRUE(recording.IsComplete());
    EXPECT_EQ(recording.BoundsMin(), At(0, 10));
    EXPECT_EQ(recording.BoundsMax(), At(50, 50));
    // No path is open here, yet the points still count: the control lowers x to -5 and raises y to
    // 60, and the end point lowers y to 1.
    recording.QuadTo(At(-5, 60), At(1, 1));
    EXPECT_EQ(recording.BoundsMin(), At(-5, 1));
    EXPECT_EQ(recording.BoundsMax(), At(50, 60));
}

TEST(RecordingSinkTest, ObjectTransformsMoveTheBoundsNotTheCommands) {
    // Nested translations compose; after the bracket closes the outer one
    // holds again. The commands keep their points: the replayed brackets
    // carry the transforms. Calls outside paths and objects are not kept.
    TRecordingSink recording;
    recording.BeginLayer(TLayerAttr{});
    recording.BeginObject(MovedBy(100, 0, kObjectClipGroup));
    recording.MoveTo(At(5, 5), TPaintStyle{});
    recording.EndPath();
    // The two shifts add up to (100, 20), so (1, 1) and (2, 2) count as (101, 21) and (102, 22).
    recording.BeginObject(MovedBy(0, 20));
    recording.MoveTo(At(1, 1), TPaintStyle{});
    recording.LineTo(At(2, 2));
    recording.EndPath();
    recording.EndObject();
    EXPECT_FALSE(recording.IsComplete());
    recording.LineTo(At(-50, 0));  // back in the first bracket
    recording.EndObject();
    recording.EndLayer();
    EXPECT_TRUE(recording.IsComplete());
    // The minimum is the late point: (-50, 0) under the outer shift alone is (50, 0). Had the
    // inner shift stayed on, the minimum y would be 5. The maximum joins x 105 from (5, 5) with y
    // 22 from (2, 2).
    EXPECT_EQ(recording.BoundsMin(), At(50, 0));
    EXPECT_EQ(recording.BoundsMax(), At(105, 22));

    LoggingSink log;
    recording.Replay(log);
    const std::vector<std::string> once = {
        "BeginObject mode 2 by 100 0", "MoveTo 5 5", "EndPath", "BeginObject mode 0 by 0 20", "MoveTo 1 1",
        "LineTo 2 2", "EndPath", "EndObject", "LineTo -50 0", "EndObject",
    };
    EXPECT_EQ(log.calls, once);
}

TEST(RecordingSinkTest, ReplaysRepeatAndATransformedReplayIsOneBracket) {
    TRecordingSink recording;
    TPaintStyle style;
    style.hasFill = 1;
    recording.MoveTo(At(0, 0), style);
    recording.LineTo(At(4, 0));
    recording.QuadTo(At(4, 4), At(0, 4));
    recording.EndPath();
    const std::vector<std::string> path = {"MoveTo 0 0 fill", "LineTo 4 0", "QuadTo 4 4, 0 4", "EndPath"};

    LoggingSink twice;
    recording.Replay(twice);
    // A replay reads the recording without using it up, so the second run appends the same four
    // calls.
    recording.Replay(twice);
    std::vector<std::string> expected = path;
    expected.insert(expected.end(), path.begin(), path.end());
    EXPECT_EQ(twice.calls, expected);

    LoggingSink moved;
    TTransform transform;
    transform.SetTranslation(At(7, -3));
    // The shift goes into one bracket around the whole replay; the path's own points reach the
    // sink unchanged.
    recording.ReplayTransformed(moved, transform);
    expected = {"BeginObject mode 3 by 7 -3"};
    expected.insert(expected.end(), path.begin(), path.end());
    expected.push_back("EndObject");
    EXPECT_EQ(moved.calls, expected);
}

}  // namespace
