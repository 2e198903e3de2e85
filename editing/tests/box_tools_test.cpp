// The box tools through their gestures: Rectangle, Ellipse, Line (with the
// path hand-over), Pattern Def Box, Gradation and Zoom, driven through the
// editing view's entry points over small fixtures.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/patt_def_comp.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/box_tool.h"
#include "editing/tools/ellipse_tool.h"
#include "editing/tools/line_tool.h"
#include "editing/tools/zoom_tool.h"

namespace {

// The numbers by which SelectTool and the gesture rows pick a tool.
constexpr std::int32_t kRectangle = 1111;
constexpr std::int32_t kEllipse = 1112;
constexpr std::int32_t kLine = 1113;
constexpr std::int32_t kPatternBox = 1136;
constexpr std::int32_t kZoom = 1103;

// 30 degrees in the view's units (65,536 a turn).
constexpr std::uint16_t kThirtyDegrees = 5461;

// A plain function, so that it can be assigned to the seam that asks whether the current layer
// refuses new objects.
bool RefusesObjects() { return true; }

class BoxGestureTest : public GestureTest {};

TEST_F(BoxGestureTest, RectangleGestures) {
    // A row gives its name, the tool, the starting fixture, the gesture, the file with the
    // expected objects and the undo name. Null for the last two means that the gesture must change
    // nothing, as with a drag of two pixels. The Shift rows go 30 pixels across and 10 up or down,
    // one into each quadrant, so that every pair of signs is covered.
    const GestureRow rows[] = {
        {"click", kRectangle, "square.txt", "down 40,40; up 40,40", nullptr, nullptr},
        {"two pixels", kRectangle, "square.txt", "down 40,40; move 42,42; up 42,42", nullptr, nullptr},
        {"drag", kRectangle, "square.txt", "down 40,40; move 60,50; move 80,70; up 80,70", "rect_drag.txt",
         "Rectangle"},
        {"shift up right", kRectangle, "square.txt", "down 100,100 shift; move 130,90; up 130,90", "rect_up_right.txt",
         "Rectangle"},
        {"shift down right", kRectangle, "square.txt", "down 100,100 shift; move 130,110; up 130,110",
         "rect_down_right.txt", "Rectangle"},
        {"shift up left", kRectangle, "square.txt", "down 100,100 shift; move 70,90; up 70,90", "rect_up_left.txt",
         "Rectangle"},
        {"shift down left", kRectangle, "square.txt", "down 100,100 shift; move 70,110; up 70,110",
         "rect_down_left.txt", "Rectangle"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(BoxGestureTest, RectangleInATurnedViewIsAxisParallelOnTheScreen) {
    // A twelfth of 65,536 is 5,461.33, so the whole number turns the view by a hair less than 30
    // degrees. The tolerances below easily absorb that.
    prepare = [](gesture::World& w) { w.view.SetAngleKeepCentre(kThirtyDegrees, false); };
    RunGestureRow({"turned", kRectangle, "empty.txt", "down 60,60; move 90,80; move 120,100; up 120,100",
                   "rect_turned.txt", "Rectangle"});
    auto* path = dynamic_cast<PathComp*>(W().head);
    ASSERT_NE(path, nullptr);
    // Four corners and the closing node. The loop below looks at the corners alone.
    ASSERT_EQ(path->NodeCount(), 5);
    // The corners on the screen: the press, across, the release, down.
    const DevicePoint expected[4] = {{60, 60}, {120, 60}, {120, 100}, {60, 100}};
    for (int i = 0; i < 4; ++i) {
        // The corners are stored in the turned document, so they are mapped back to the screen
        // first. One pixel is allowed for rounding.
        const DevicePoint d = DocumentToDevice(W().view, path->GetNodePoint(i));
        EXPECT_NEAR(d.x, expected[i].x, 1) << i;
        EXPECT_NEAR(d.y, expected[i].y, 1) << i;
    }
}

TEST_F(BoxGestureTest, ALockedLayerBlocksTheShapeTools) {
    prepare = [](gesture::World&) { seam::CurrentLayerRefusesObjects = RefusesObjects; };
    RunGestureRow({"locked", kRectangle, "square.txt", "down 40,40; move 80,70; up 80,70", nullptr, nullptr});
    // Moving the pointer without a press must already show the refusal, not just the gesture that
    // comes to nothing.
    W().view.SetCursorAt(0, 50, 50);
    ASSERT_FALSE(seam::RecordedCursorIds().empty());
    EXPECT_EQ(seam::RecordedCursorIds().back(), kBlockedCursor);
}

TEST_F(BoxGestureTest, EllipseGestures) {
    // The first two rows span the same box of 60 by 30 pixels, with and without Shift. The last
    // has no height and must make no arc.
    const GestureRow rows[] = {
        {"drag", kEllipse, "square.txt", "down 40,40; move 60,60; move 100,70; up 100,70", "ellipse_drag.txt", "Arc"},
        {"shift", kEllipse, "square.txt", "down 40,40 shift; move 100,70; up 100,70", "ellipse_shift.txt", "Arc"},
        {"flat box", kEllipse, "square.txt", "down 40,40; move 80,40; up 80,40", nullptr, nullptr},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(BoxGestureTest, EllipseInATurnedViewHasItsAxesAlongTheScreen) {
    prepare = [](gesture::World& w) { w.view.SetAngleKeepCentre(kThirtyDegrees, false); };
    RunGestureRow({"turned", kEllipse, "empty.txt", "down 60,60; move 120,100; up 120,100", "ellipse_turned.txt",
                   "Arc"});
    auto* arc = dynamic_cast<ArcComp*>(W().head);
    ASSERT_NE(arc, nullptr);
    // Every node on the screen lies on the ellipse of semi-axes 30 and 20
    // around (90, 80) (control points aside).
    int onCurve = 0;
    for (std::int32_t i = 0; i < arc->NodeCount(); ++i) {
        const std::uint8_t type = arc->Nodes()[i].Type();
        // Control points of a Bezier curve generally lie off the curve itself and would fail the
        // equation.
        if (type == pointtype::kControl1 || type == pointtype::kControl2) continue;
        const FloatPoint d = DocumentToDeviceF(W().view, arc->GetNodePoint(i));
        // Each distance is divided by its semi-axis, so a point on the ellipse gives a sum of 1:
        // (120, 80) has u = 1 and v = 0. The centre is the middle of the dragged box, 60 to 120 by
        // 60 to 100.
        const double u = (d.x - 90.0) / 30.0, v = (d.y - 80.0) / 20.0;
        EXPECT_NEAR(u * u + v * v, 1.0, 0.02) << i;
        ++onCurve;
    }
    // Without this count the test would pass even if the loop had skipped every node.
    EXPECT_GE(onCurve, 4);
}

TEST_F(BoxGestureTest, EllipseOnAStrokePageAddsAPath) {
    // With this page mode the tool adds a plain path in place of an arc object, although the undo
    // name remains "Arc".
    prepare = [](gesture::World& w) { w.view.pageMode = 1; };
    RunGestureRow({"stroke page", kEllipse, "empty.txt", "down 40,40; move 100,70; up 100,70", "ellipse_page.txt",
                   "Arc"});
    ASSERT_NE(W().head, nullptr);
    EXPECT_EQ(W().head->TypeCode(), comptype::kPath);
}

TEST_F(BoxGestureTest, LineGestures) {
    // The Shift row goes 40 across and 10 up, about 14 degrees, which 8 steps of 45 round to the
    // horizontal. The last three rows start on existing objects, where the new line may join them.
    const GestureRow rows[] = {
        {"two pixels", kLine, "open_paths.txt", "down 100,100; move 102,101; up 102,101", nullptr, nullptr},
        {"shift, 8 steps", kLine, "open_paths.txt", "down 100,100 shift; move 140,90; up 140,90", "line_shift8.txt",
         "Line"},
        {"end to end", kLine, "open_paths.txt", "down 60,20; move 80,20; move 100,20; up 100,20", "line_join.txt",
         "Line"},
        {"closing", kLine, "open_paths.txt", "down 60,120; move 40,100; move 20,80; up 20,80", "line_close.txt",
         "Line"},
        {"from an arc", kLine, "open_paths.txt", "down 210,120; move 210,140; move 210,160; up 210,160",
         "line_arc.txt", "Line"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

TEST_F(BoxGestureTest, LineOptions) {
    // 40 across and 20 up is about 26.6 degrees. Twelve steps round it to 30, where eight would
    // give 45, so the row tells the two settings apart.
    prepare = [](gesture::World&) { seam::SetOptionValue("ToolConstrain", 12); };
    RunGestureRow({"shift, 12 steps", kLine, "open_paths.txt", "down 100,100 shift; move 140,80; up 140,80",
                   "line_shift12.txt", "Line"});
    // This is the gesture of the "end to end" row again. With the option set, the line must stay
    // an object of its own.
    prepare = [](gesture::World&) { seam::SetOptionValue("NoMergePath", 1); };
    RunGestureRow({"no merging", kLine, "open_paths.txt", "down 60,20; move 80,20; move 100,20; up 100,20",
                   "line_alone.txt", "Line"});
}

TEST_F(BoxGestureTest, TheLineShowsTheOpenEndCursor) {
    LoadFixture("open_paths.txt");
    ASSERT_TRUE(W().SelectTool(kLine));
    // Selecting the tool may already have recorded cursors, and those must not count for the drag.
    seam::ClearRecordedCursorIds();
    // The button stays down over the open end, since the cursor is a hint given during the drag.
    // Moving away below must bring the normal cursor back.
    W().Run("down 60,20; move 80,20; move 100,20");
    const std::vector<std::int16_t> ids = seam::RecordedCursorIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), LineTool::kOpenEndCursor);
    W().Run("move 120,60");
    EXPECT_EQ(seam::RecordedCursorIds().back(), kBoxToolCursor);
    W().Run("up 120,60");
}

TEST_F(BoxGestureTest, PatternDefBoxNeedsSixPixelsAndIsThenTheOnlySelection) {
    // The height is 30 in both rows, so the width alone decides: 5 pixels are too few and 6 are
    // enough. One short side is therefore enough to refuse the box.
    RunGestureRow({"five pixels", kPatternBox, "square.txt", "down 40,40; move 45,70; up 45,70", nullptr, nullptr});
    // The box is not written in the object text.
    RunGestureRow({"six pixels", kPatternBox, "square.txt", "down 40,40; move 46,70; up 46,70", "square.txt",
                   "Pattern Definition Box"});
    LoadFixture("square.txt");
    // An object is selected beforehand, so the count of 1 at the end proves that making the box
    // deselects the others.
    W().head->Select(true);
    ASSERT_TRUE(W().SelectTool(kPatternBox));
    ASSERT_TRUE(W().Run("down 40,40; move 46,70; up 46,70"));
    int selected = 0;
    PattDefComp* box = nullptr;
    // The object text does not show the box, so the list itself is searched for it, and the
    // selected objects are counted on the way.
    for (GraphComp* c = W().head; c; c = c->next) {
        if (c->IsSelected()) ++selected;
        if (auto* b = dynamic_cast<PattDefComp*>(c)) box = b;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsSelected());
    EXPECT_EQ(selected, 1);
}

}  // namespace
