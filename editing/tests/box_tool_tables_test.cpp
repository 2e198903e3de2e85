// The box tools' operations that need no gesture row: the angle constraint,
// the Zoom tool's cursors and steps, the arc modes, the Gradation tool's
// vectors, the path hand-over's joins with width profiles and refusals.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/box_tool.h"
#include "editing/tools/ellipse_tool.h"
#include "editing/tools/null_tool.h"
#include "editing/tools/zoom_tool.h"

namespace {

// The result is a bare pointer: most tests pass it on to Adopt or AddJoinedPath, and a test that
// keeps a path for itself must wrap it. A line of two points counts three nodes, so two such lines
// joined at a shared end count four.
PathComp* TableLine(std::vector<FloatPoint> points, bool closed = false) {
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                      closed);
    return p;
}

// A quarter of a circle of radius 10: start and end lie 10 from the centre, one along x and one
// along y. The mode given here is what arcKind reads back later.
ArcComp* TableArc(float cx, float cy, std::uint8_t mode) {
    FloatPoint start{cx + 10, cy}, end{cx, cy + 10};
    return new ArcComp(FloatPoint{cx, cy}, 10, nullptr, start, end, mode, nullptr, nullptr);
}

// ---- ConstrainToAngle ----

class ConstrainToAngleTest : public EditingTest {};

TEST_F(ConstrainToAngleTest, RoundsToTheNearestStepAndKeepsTheDistance) {
    struct Case {
        double option;  // "ToolConstrain"
        int steps;
        double degrees;  // the point's direction from the origin
        double expected;
    };
    // With 8 steps the directions lie 45 degrees apart, so the turn comes at 22.5: 22.4 goes to 0
    // and 22.6 to 45. With 12 they lie 30 apart and the turn is at 15. The option values 1 and 361
    // give the results of 8 steps. A step count in the argument wins over the option, as 4 does
    // over 12 (44.9 to 0, 45.1 to 90), but an argument of 0 or 1 leaves the option in force: 15.1
    // still goes to 30.
    const Case cases[] = {
        {8, 0, 22.4, 0},    {8, 0, 22.6, 45},   {8, 0, -22.6, -45}, {8, 0, 179, 180},
        {12, 0, 14.9, 0},   {12, 0, 15.1, 30},  {1, 0, 22.6, 45},   {361, 0, 22.4, 0},
        {12, 4, 44.9, 0},   {12, 4, 45.1, 90},  {8, 360, 0.6, 1},   {12, 1, 15.1, 30},
    };
    const FloatPoint origin{10, 20};
    for (const Case& c : cases) {
        // The option is set anew for each row, because the argument 0 makes the call read it.
        seam::SetOptionValue("ToolConstrain", c.option);
        const double a = c.degrees * std::numbers::pi / 180;
        // The point lies 50 from the origin in every row, so the distance can be checked apart
        // from the direction.
        const FloatPoint point{static_cast<float>(10 + 50 * std::cos(a)), static_cast<float>(20 + 50 * std::sin(a))};
        FloatPoint out;
        ConstrainToAngle(&out, origin, origin, point, c.steps);
        const double got = std::atan2(out.y - 20.0, out.x - 10.0) * 180 / std::numbers::pi;
        // 180 and -180 are the same direction, and atan2 may give either. The remainder turns a
        // difference of -360 into 0, which the row from 179 to 180 depends on.
        EXPECT_NEAR(std::remainder(got - c.expected, 360.0), 0.0, 1e-3) << c.option << " " << c.degrees;
        EXPECT_NEAR(std::hypot(out.x - 10.0, out.y - 20.0), 50.0, 1e-3);
    }
}

TEST_F(ConstrainToAngleTest, ACoincidentPointGivesTheOrigin) {
    // The start value differs from the expected one, so a call that left the output untouched
    // would fail here. Coincident points have no direction to round.
    FloatPoint out{1, 1};
    ConstrainToAngle(&out, FloatPoint{5, 6}, FloatPoint{5, 6}, FloatPoint{5, 6}, 8);
    EXPECT_EQ(out.x, 5.0f);
    EXPECT_EQ(out.y, 6.0f);
}

// ---- Zoom ----

class ZoomToolTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        LoadFixture("square.txt");
        ASSERT_TRUE(W().SelectTool(1103));
    }
};

TEST_F(ZoomToolTest, CursorsByScaleAndAlt) {
    struct Case {
        double scale;
        bool alt;
        std::int16_t cursor;
    };
    // The limit cursor 1173 depends on the direction as well as on the scale. Zooming in meets its
    // limit between 30.9 and 31, zooming out between 0.16 and 0.15. At either end the other
    // direction still shows its normal cursor: 0.125 without Alt gives 1007, and 32 with Alt gives
    // 1008.
    const Case cases[] = {{1, false, 1007}, {30.9, false, 1007}, {31, false, 1173}, {32, false, 1173},
                          {1, true, 1008},  {0.16, true, 1008},  {0.15, true, 1173}, {0.125, true, 1173},
                          {0.125, false, 1007}, {32, true, 1008}};
    for (const Case& c : cases) EXPECT_EQ(ZoomTool::CursorFor(c.scale, c.alt), c.cursor) << c.scale << c.alt;
    // Through the tool's locate: the key state and the view's scale.
    W().view.SetScale(0.125, 0.125);
    {
        // Alt is held for this block alone. The locate after it must find the key up again, or the
        // smallest scale would show the limit cursor there too.
        HeldKey alt(VK_MENU);
        W().view.SetCursorAt(0, 30, 30);
        EXPECT_EQ(seam::RecordedCursorIds().back(), ZoomTool::kZoomLimitCursor);
    }
    W().view.SetCursorAt(0, 31, 30);
    EXPECT_EQ(seam::RecordedCursorIds().back(), ZoomTool::kZoomInCursor);
    // A new tool starts with the limit cursor, before a locate has chosen one by scale and key.
    EXPECT_EQ(ZoomTool("Zoom").cursor, ZoomTool::kZoomLimitCursor);
}

TEST_F(ZoomToolTest, ClicksAndDragsZoom) {
    struct Case {
        const char* script;
        double scaleBefore;
        double scaleAfter;
    };
    // From scale 1 a click goes up to 1.5 and an Alt click down to 0.7, while at 0.125 and at 32 a
    // click changes nothing. A drag enlarges by its rectangle: 60 by 30 pixels gives 4, and 6 by 6
    // would go beyond the range and stops at 32.
    const Case cases[] = {
        {"down 100,100; up 100,100", 1, 1.5},
        {"down 100,100; move 105,105; up 105,105", 1, 1.5},  // 5 pixels: a click
        {"down 100,100 alt; up 100,100", 1, 0.7},
        {"down 100,100 alt; up 100,100", 0.125, 0.125},  // the smallest step
        {"down 100,100; up 100,100", 32, 32},            // the largest
        {"down 60,60; move 90,80; move 120,90; up 120,90", 1, 4},
        {"down 100,100; move 106,106; up 106,106", 1, 32},  // 6 pixels: the rectangle, to the largest step
    };
    for (const Case& c : cases) {
        // Each gesture leaves its own scale behind, so the starting scale is set again for every
        // row.
        W().view.SetScale(c.scaleBefore, c.scaleBefore);
        W().Run("none");
        ASSERT_TRUE(W().Run(c.script));
        EXPECT_DOUBLE_EQ(W().view.xScale, c.scaleAfter) << c.script;
    }
    // Zooming changes the view and not the document, so none of the gestures above may leave an
    // undo entry.
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(ZoomToolTest, AClickKeepsThePointUnderThePointer) {
    // The same device pixel is mapped to the document before and after the click. A tolerance of 1
    // document unit is one and a half pixels at the new scale of 1.5.
    const FloatPoint before = DeviceToDocument(W().view, DevicePoint16{100, 50});
    W().Run("down 100,50; up 100,50");
    const FloatPoint after = DeviceToDocument(W().view, DevicePoint16{100, 50});
    EXPECT_NEAR(after.x, before.x, 1.0);
    EXPECT_NEAR(after.y, before.y, 1.0);
}

TEST_F(ZoomToolTest, ALockedLayerDoesNotBlockIt) {
    // The same refusal stops the shape tools from drawing. Zoom adds no object, so the click must
    // still step from 1 to 1.5.
    seam::CurrentLayerRefusesObjects = [] { return true; };
    W().Run("down 100,100; up 100,100");
    EXPECT_DOUBLE_EQ(W().view.xScale, 1.5);
}

// ---- Arc modes ----

class ArcModeTest : public GestureTest {};

TEST_F(ArcModeTest, SetArcModeRebuildsEverySelectedArcInOneStep) {
    // The arcs start in different modes, and one of them is reachable only through its group, so
    // the change has to descend into groups and cannot assume a common old mode.
    ArcComp* a = TableArc(40, 40, 0);
    ArcComp* b = TableArc(80, 40, 2);
    ArcComp* inGroup = TableArc(120, 40, 0);
    ArcComp* unselected = TableArc(160, 40, 0);
    PathComp* other = TableLine({{10, 100}, {50, 120}});
    auto* group = new GroupComp(inGroup, nullptr, nullptr, false);
    W().Adopt({a, b, group, unselected, other});
    // The other arcs stand selected after Adopt. This one is taken out to show that the selection
    // decides, and it must keep kind 0.
    unselected->Select(false);
    const std::string before = W().Text();
    auto* tool = static_cast<EllipseTool*>(W().box->RowTool(kEllipse));
    ASSERT_NE(tool, nullptr);
    tool->Activate(&W().view);
    tool->SetArcMode(1);
    EXPECT_EQ(tool->arcMode, 1);
    for (ArcComp* arc : {a, b, inGroup}) {
        EXPECT_EQ(arc->arcKind, 1);
        // A pie ends on its centre before closing.
        const PathPoint& centre = arc->Nodes()[arc->NodeCount() - 2];
        EXPECT_FLOAT_EQ(centre.x, arc->centre.x);
        EXPECT_FLOAT_EQ(centre.y, arc->centre.y);
    }
    EXPECT_EQ(unselected->arcKind, 0);
    // Three arcs are rebuilt, yet one entry covers them all, so a single undo takes the whole
    // change back.
    EXPECT_EQ(W().undo.EntryCount(), 1);
    EXPECT_STREQ(W().undo.UndoActionName(), "Arc Mode");
    // The end node was taken in the old mode: mode 2 back to mode 0 gives
    // the arc of before.
    tool->SetArcMode(2);
    // The first undo takes back mode 2 and the second mode 1. The text then has to match in full,
    // which includes the arc that had been in mode 2 from the start.
    W().view.UndoRedo(false, false);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(ArcModeTest, NoteArcModeAndActivation) {
    EllipseTool tool("Ellipse");
    EXPECT_EQ(tool.arcMode, 2);
    EXPECT_EQ(tool.reserved, 1202);
    tool.NoteArcMode(0);
    EXPECT_EQ(tool.arcMode, 0);
    // A mode outside the known ones is ignored and the earlier one stays.
    tool.NoteArcMode(127);
    EXPECT_EQ(tool.arcMode, 0);
    struct Case {
        std::vector<int> selectedModes;
        int expected;
    };
    // A mode shared by all selected arcs is taken over. For the mixed and the empty selection 0 is
    // both the value before and the value expected, so those rows show that no other mode slips
    // in.
    const Case cases[] = {{{1, 1}, 1}, {{1, 0}, 0}, {{}, 0}, {{2}, 2}};
    for (const Case& c : cases) {
        std::vector<GraphComp*> items;
        float x = 20;
        for (int m : c.selectedModes) {
            items.push_back(TableArc(x, 40, static_cast<std::uint8_t>(m)));
            x += 30;
        }
        // This arc would spoil the result if it counted: {1, 1} would become a mixed selection,
        // and the empty row would give 2.
        ArcComp* deselected = TableArc(200, 40, 2);
        items.push_back(deselected);
        W().Adopt(items);
        deselected->Select(false);
        // The mode of the row before must not carry over, since activation may leave the tool's
        // mode as it finds it.
        tool.arcMode = 0;
        tool.Activate(&W().view);
        EXPECT_EQ(tool.arcMode, c.expected);
    }
}

// ---- Gradation ----

class GradationTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        // Two stops: the first keeps its default colour and position, the second is blue at
        // position 1. Both arrays then move into the GradDef, so they must be filled before it is
        // built.
        auto colors = std::make_unique<PaintColor[]>(2);
        auto stops = std::make_unique<GradientStop[]>(2);
        colors[1] = PaintColor::FromRGB(0, 0, 255);
        stops[1].position = 1.0f;
        gradient_ = std::make_unique<GradDef>(0, 2, std::move(colors), std::move(stops));
    }
    void TearDown() override {
        // The objects were given the bare pointer of gradient_, so the base class clears its world
        // first and the gradient is freed last.
        GestureTest::TearDown();
        gradient_.reset();
    }
    std::unique_ptr<GradDef> gradient_;
    // The text object gets its glyph outlines from UndoBoxOutline, so the test needs no real font
    // to have a glyph that can carry a vector.
    RSeamOverride<seam::GetCharOutlineFn> outline_{seam::GetCharOutline, UndoBoxOutline};
};

TEST_F(GradationTest, OnlySelectedGradientPaintedObjectsTakeTheVector) {
    // One object for each way to qualify or fail: a gradient in the fill, a gradient in the
    // stroke, no gradient at all, and a gradient without being selected. The text adds the case
    // where the paint reaches the glyphs through the attributes.
    PathComp* filled = TableLine({{20, 20}, {60, 20}, {60, 60}}, true);
    filled->attr.SetFillGradient(gradient_.get());
    PathComp* stroked = TableLine({{80, 20}, {120, 60}});
    stroked->attr.SetStrokeGradient(gradient_.get());
    PathComp* plain = TableLine({{140, 20}, {180, 60}});
    PathComp* unselected = TableLine({{20, 100}, {60, 140}}, true);
    unselected->attr.SetFillGradient(gradient_.get());
    GraphAttr textAttributes;
    textAttributes.SetFillGradient(gradient_.get());
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    auto* text = new TextComp("ab", run, 1, &textAttributes, nullptr);
    W().Adopt({filled, stroked, plain, unselected, text});
    unselected->Select(false);
    text->Select(true);
    ASSERT_TRUE(W().SelectTool(1116));
    ASSERT_TRUE(W().Run("down 20,100; move 50,90; move 100,80; up 100,80"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Gradient Vector");
    // Device (20, 100) and (100, 80) in the document: y grows upwards.
    for (PathComp* p : {filled, stroked}) {
        ASSERT_NE(p->GradientVector(), nullptr);
        const FloatPoint* v = p->GradientVector();
        // In this view the document's y is 180 less the device y: the press at 100 gives 80 and
        // the release at 80 gives 100. The move through (50, 90) leaves no trace in the vector.
        EXPECT_FLOAT_EQ(v[0].x, 20);
        EXPECT_FLOAT_EQ(v[0].y, 80);
        EXPECT_FLOAT_EQ(v[1].x, 100);
        EXPECT_FLOAT_EQ(v[1].y, 100);
    }
    EXPECT_EQ(plain->GradientVector(), nullptr);
    EXPECT_EQ(unselected->GradientVector(), nullptr);
    // A text object keeps the vector on its glyph paths, so the glyph is asked and not the text
    // itself.
    ASSERT_NE(text->Glyph(0), nullptr);
    EXPECT_NE(text->Glyph(0)->GradientVector(), nullptr);
    // Undo takes the vectors of the paths away again.
    W().view.UndoRedo(false, false);
    EXPECT_EQ(filled->GradientVector(), nullptr);
    EXPECT_EQ(stroked->GradientVector(), nullptr);
}

TEST_F(GradationTest, WithoutASelectionNothingShowsOrChanges) {
    PathComp* filled = TableLine({{20, 20}, {60, 20}, {60, 60}}, true);
    filled->attr.SetFillGradient(gradient_.get());
    W().Adopt({filled});
    filled->Select(false);
    // The picture to compare with must show the deselected state, so the view is painted again
    // before the pixels are read.
    W().Repaint();
    ASSERT_TRUE(W().SelectTool(1116));
    const std::vector<COLORREF> picture = W().surface.Pixels();
    // The drag stops short of the release, because a band would be on the surface only while the
    // button is down.
    ASSERT_TRUE(W().Run("down 20,100; move 100,80"));
    EXPECT_TRUE(W().surface.Pixels() == picture);
    ASSERT_TRUE(W().Run("up 100,80"));
    EXPECT_EQ(filled->GradientVector(), nullptr);
    EXPECT_TRUE(W().undo.Empty());
}

// ---- The path hand-over ----

class HandOverTest : public GestureTest {
protected:
    // The Line tool pressed on the start path's last node, released on the
    // end path's hit (none for nil).
    Tool& PressedOn(PathComp* start, PathComp* end, bool endAtFirst = true) {
        Tool& tool = *W().box->RowTool(kLine);
        tool.BindToView(&W().view);
        // These fields are what a real gesture would have left behind: the object and node under
        // the press, and those under the last locate. AddJoinedPath takes its two join partners
        // from them.
        tool.pressObject = start;
        if (start) start->GetEndNode(2, tool.pressHit);
        tool.locatedObject = end;
        if (end) {
            if (endAtFirst)
                end->GetStartNode(2, tool.locatedHit);
            else
                end->GetEndNode(2, tool.locatedHit);
        }
        return tool;
    }
};

TEST_F(HandOverTest, AWidthProfileIsRecordedAndUndone) {
    PathComp* start = TableLine({{20, 20}, {60, 20}});
    // The widths run from the full factor at the start to half at the end. The join has to extend
    // this profile along with the nodes, and the undo has to bring the 0.5 back to the second
    // place.
    const WidthPair widths[2] = {{0, 1}, {1, 0.5f}};
    start->SetWidthProfile(2, widths);
    W().Adopt({start});
    Tool& tool = PressedOn(start, nullptr);
    // No gesture runs here, so the undo action is set by hand before the join records its entries.
    W().view.SetUndoAction(57);
    // A null result means that the start path took in the new one and no separate object was
    // added. The shared point (60, 20) is merged, so three nodes become four.
    EXPECT_EQ(tool.AddJoinedPath(TableLine({{60, 20}, {100, 40}}), 3), nullptr);
    EXPECT_EQ(start->NodeCount(), 4);
    EXPECT_EQ(start->WidthCount(), 3);
    const UndoEntry* newest = W().undo.Newest();
    ASSERT_NE(newest, nullptr);
    std::vector<int> kinds;
    // The walk runs from the newest entry to the oldest and asks HasOlder before following the
    // link. The join leaves two entries, and the one undo below must take back both nodes and
    // widths.
    for (const UndoEntry* r = newest; r; r = r->HasOlder() ? r->older : nullptr) kinds.push_back(r->Kind());
    EXPECT_EQ(kinds, (std::vector<int>{27, 20}));
    W().view.UndoRedo(false, false);
    EXPECT_EQ(start->NodeCount(), 3);
    ASSERT_EQ(start->WidthCount(), 2);
    EXPECT_FLOAT_EQ(start->WidthProfile()[1].factor, 0.5f);
}

TEST_F(HandOverTest, ARefusedJoinLeavesTheNewPathStandingAlone) {
    PathComp* start = TableLine({{20, 20}, {60, 20}});
    W().Adopt({start});
    const std::string before = W().Text();
    Tool& tool = PressedOn(start, nullptr);
    W().view.SetUndoAction(57);
    // A closed stroke cannot join an open end.
    PathComp* closed = TableLine({{60, 20}, {100, 40}, {80, 80}}, true);
    // When the join is refused, the call returns the new path itself. It then stands in the object
    // list right after the start path and is selected.
    EXPECT_EQ(tool.AddJoinedPath(closed, 3), closed);
    EXPECT_EQ(start->NodeCount(), 3);
    ASSERT_EQ(start->next, closed);
    EXPECT_TRUE(closed->IsSelected());
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
}

TEST_F(HandOverTest, AnEndPathThatCannotJoinStays) {
    PathComp* start = TableLine({{20, 20}, {60, 20}});
    // A compound path of two open segments: its copy cannot join.
    PathComp* compound = TableLine({{100, 20}, {140, 20}});
    std::unique_ptr<PathComp> second(TableLine({{100, 60}, {140, 60}}));
    // The second line stays with the test, whose unique_ptr frees it. The compound has its two
    // segments from here on.
    compound->Combine(second.get(), nullptr);
    ASSERT_EQ(compound->SegmentCount(), 2);
    W().Adopt({start, compound});
    Tool& tool = PressedOn(start, compound);
    W().view.SetUndoAction(57);
    // The new path touches both objects, but only the join at the start succeeds. The result is
    // still null, because the start path has taken the new one in, and the compound stays in the
    // list unchanged.
    EXPECT_EQ(tool.AddJoinedPath(TableLine({{60, 20}, {100, 20}}), 3), nullptr);
    EXPECT_EQ(start->NodeCount(), 4);
    EXPECT_EQ(start->next, compound);
    EXPECT_EQ(compound->SegmentCount(), 2);
}

TEST_F(HandOverTest, WithoutAStartTheEndPathTakesTheNewPath) {
    PathComp* end = TableLine({{100, 20}, {140, 20}});
    W().Adopt({end});
    Tool& tool = PressedOn(nullptr, end);
    W().view.SetUndoAction(57);
    // With no start object the roles change: the end path takes the new line in at its first node
    // and grows from three nodes to four.
    EXPECT_EQ(tool.AddJoinedPath(TableLine({{60, 20}, {100, 20}}), 3), nullptr);
    EXPECT_EQ(end->NodeCount(), 4);
    EXPECT_EQ(end->tagCount, 1);
    // Join mode 1 leaves the end object out: the path stands alone.
    PathComp* alone = TableLine({{20, 60}, {100, 20}});
    EXPECT_EQ(tool.AddJoinedPath(alone, 1), alone);
    EXPECT_EQ(end->NodeCount(), 4);
}

// ---- The Null tool ----

TEST_F(ConstrainToAngleTest, TheNullToolsBoxOperationsAlert) {
    // Each of the two calls raises one alert and does nothing else that is checked. No view or
    // document is needed, so the plain fixture of the angle tests serves.
    NullTool tool;
    tool.MakeObject();
    tool.DrawBand();
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"NullTool.", "NullTool."}));
}

}  // namespace
