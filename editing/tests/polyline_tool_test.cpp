// The Polyline, B-Spline and Smoothed Polyline tools: their click sequences
// as gesture rows, the arcs, closing, the Shift constraint, removals and
// keys, a Flexbone stroke's width and colours, a tool switch inside a
// sequence, and a seeded run of the B-spline's feedback.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/polyline_tool.h"
#include "render/port.h"

namespace {

// Drives the drawing tools through scripted mouse and key sequences and checks what they leave:
// the document against a stored file, the undo step's name and the pixels on the view. These tools
// work over many clicks, drawing feedback between them, and make their path only when the sequence
// ends by Enter, a double click, a closing click or a change of tool. Most tests therefore compare
// the picture after the end with one taken before the first press. A few reach into the tool
// itself to set or count its nodes.
constexpr std::int32_t kPolylineTool = 1109;
constexpr std::int32_t kSplineTool = 1110;
constexpr std::int32_t kSmoothTool = 1133;

class PolylineGestureTest : public GestureTest {
protected:
    // The base SetUp runs first, so these two settings are not overwritten by it. A release in
    // mid-sequence still has feedback on the view, so the picture is held to account at the end of
    // the sequence instead.
    void SetUp() override {
        GestureTest::SetUp();
        tracelessRelease = false;
        tracelessEnd = true;
    }
    // The order matters: the current attributes may still point to the stroke definition, so they
    // are reset before definition_ frees it. The base TearDown runs in between, while the
    // definition still exists.
    void TearDown() override {
        if (gEdState) gEdState->currentAttributes = GraphAttr();
        GestureTest::TearDown();
        definition_.reset();
    }
    // Owned here because the current attributes are handed only a raw pointer to it.
    std::unique_ptr<StrkDefComp> definition_;
};

// Each row names the tool, the starting document, the script, the expected file and the undo name;
// two nulls stand for a sequence that makes nothing. Distances decide several rows: a drag from
// 80,40 to 82,41 stays a corner while one to 100,70 bends into an arc, and a click at 42,41 counts
// as being on node 0 at 40,40. With only two nodes placed, that closing click yields no path.
TEST_F(PolylineGestureTest, PolylineRows) {
    const GestureRow rows[] = {
        {"click, click, double click", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80; double 80,80; "
         "up 80,80",
         "poly_open.txt", "Polyline"},
        {"press, drag, release: an arc", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; move 90,50; move 100,70; up 100,70; key enter",
         "poly_arc.txt", "Polyline"},
        {"a drag of 2 pixels: a corner", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; move 82,41; up 82,41; key enter", "poly_corner.txt",
         "Polyline"},
        {"closing on node 0", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80; move 42,41; "
         "down 42,41; up 42,41",
         "poly_close.txt", "Polyline"},
        {"the two-node close", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 41,42; down 41,42; up 41,42", nullptr,
         nullptr},
        {"shift: the first and a later leg", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 100,50 shift; down 100,50; up 100,50; move 130,95; down 130,95; up 130,95; "
         "none; key enter",
         "poly_shift.txt", "Polyline"},
        {"backspace removes a point", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80; key backspace; "
         "key enter",
         "poly_removed.txt", "Polyline"},
        {"delete removes an arc", kPolylineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 90,40; down 90,40; move 100,60; up 100,60; "
         "key del; key enter",
         "poly_removed_arc.txt", "Polyline"},
        {"removing the only point", kPolylineTool, "empty.txt", "down 40,40; up 40,40; move 60,60; key del", nullptr,
         nullptr},
        {"from an open end to another", kPolylineTool, "open_paths.txt",
         "down 60,20; up 60,20; move 80,60; down 80,60; up 80,60; move 100,20; down 100,20; up 100,20; double "
         "100,20; up 100,20",
         "poly_join.txt", "Polyline"},
        {"a click on the start path's end", kPolylineTool, "open_paths.txt",
         "down 60,20; up 60,20; move 40,50; down 40,50; up 40,50; move 20,20; down 20,20; up 20,20",
         "poly_close_path.txt", "Polyline"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

// Alt held at the press turns that point of a B-spline into a corner, and "none" lets go of it
// before the next point. In the corners row Alt is down again for Enter, so it also applies to the
// end of the sequence. The smoothed rows use two and three points, the shortest curves with and
// without an inner point.
TEST_F(PolylineGestureTest, SplineAndSmoothRows) {
    const GestureRow rows[] = {
        {"a B-spline", kSplineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80; move 120,90; "
         "down 120,90; up 120,90; double 120,90; up 120,90",
         "spline_open.txt", "B-Spline"},
        {"B-spline corners with alt", kSplineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 100,60; down 100,60 alt; up 100,60; none; "
         "move 80,80; down 80,80; up 80,80; move 60,100; down 60,100; up 60,100; alt; key enter",
         "spline_corners.txt", "B-Spline"},
        {"a closed B-spline", kSplineTool, "empty.txt",
         "down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80; move 41,41; "
         "down 41,41; up 41,41",
         "spline_closed.txt", "B-Spline"},
        {"two smoothed points", kSmoothTool, "empty.txt",
         "down 40,40; up 40,40; move 80,60; down 80,60; up 80,60; key enter", "smooth_two.txt",
         "Smoothed Polyline"},
        {"three smoothed points", kSmoothTool, "empty.txt",
         "down 40,40; up 40,40; move 80,60; down 80,60; up 80,60; move 120,40; down 120,40; up 120,40; key enter",
         "smooth_three.txt", "Smoothed Polyline"},
    };
    for (const GestureRow& row : rows) RunGestureRow(row);
}

// A scroll inside the sequence: the step's part erased, the view drawn again
// (the feedback taken off before, put back after), the step drawn.
TEST_F(PolylineGestureTest, AScrollInsideTheSequenceLeavesNoTrace) {
    for (std::int32_t tool : {kPolylineTool, kSplineTool}) {
        LoadFixture("square.txt");
        ASSERT_TRUE(W().SelectTool(tool));
        // The scroll comes with three points placed and a leg drawn to 150,60. The move after it
        // must erase that leg where the scroll has put it, not where it was first drawn.
        ASSERT_TRUE(W().Run("down 70,70; up 70,70; move 110,40; down 110,40; up 110,40; move 130,90; down 130,90; "
                            "up 130,90; move 150,60; scroll 8,10; move 140,50; key enter"));
        // Draws what is still waiting to be updated, so that the view can be compared with a
        // complete fresh drawing.
        W().Flush();
        // Wrapping the comparison in EXPECT_TRUE makes a failure print the tool number instead of
        // two whole pixel arrays.
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << tool;
    }
}

TEST_F(PolylineGestureTest, AFlexboneStrokeGivesItsWidthAndColours) {
    definition_ = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
    definition_->width = 7;
    definition_->attr.SetStrokeRGBBytes(0, 0, 255);
    definition_->attr.SetFillRGBBytes(0, 255, 0);
    gEdState->currentAttributes.SetStroke(definition_.get());
    // Width 2 and angle 100 differ from what the path must end up with. Had the tool copied the
    // current attributes unchanged, the path would show 2 and 100 instead of the definition's 7
    // and an angle of 0.
    gEdState->currentAttributes.strokeWidth = 2;
    gEdState->currentAttributes.strokeAngle = 100;
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPolylineTool));
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; key enter"));
    // The document was loaded empty, so the head of its list is the path just drawn.
    auto* path = dynamic_cast<PathComp*>(W().head);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->attr.strokeWidth, 7.0f);
    EXPECT_EQ(path->attr.strokeAngle, 0);
    EXPECT_EQ(path->attr.StrokeColorRef(), definition_->attr.StrokeColorRef());
    EXPECT_EQ(path->attr.FillColorRef(), definition_->attr.FillColorRef());
}

TEST_F(PolylineGestureTest, ASwitchOfToolsFinishesTheSequenceAtItsLastNode) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPolylineTool));
    const std::vector<COLORREF> picture = W().surface.Pixels();
    // The last move has no press: 90,90 is only where the pointer hovers and must not become a
    // node.
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 90,90"));
    ASSERT_TRUE(W().SelectTool(1113));
    // Compared without a Flush, against the view before the first press, so this checks that the
    // feedback was taken off.
    EXPECT_TRUE(W().surface.Pixels() == picture);
    auto* path = dynamic_cast<PathComp*>(W().head);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->NodeCount(), 3);  // two nodes and the end marker
    EXPECT_STREQ(W().undo.UndoActionName(), "Polyline");
}

// The view hands the other button's click to the tool in a sequence (the
// tool box has its second-button tool, Node Selection), which removes its
// last point instead of switching tools.
TEST_F(PolylineGestureTest, TheOtherButtonsClickRemovesTheLastPoint) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPolylineTool));
    const std::vector<COLORREF> picture = W().surface.Pixels();
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 80,80; down 80,80; up 80,80"));
    // Kept to compare identity: a switch to the second-button tool would put a different object
    // here.
    Tool* tool = TEditingView::TheTool();
    ASSERT_TRUE(W().Run("second 80,80"));
    EXPECT_EQ(TEditingView::TheTool(), tool);
    ASSERT_TRUE(W().Run("key enter"));
    EXPECT_TRUE(W().surface.Pixels() == picture);
    // The same file as the Backspace row, since both ways of removing the third point must leave
    // the same path from 40,40 to 80,40.
    EXPECT_EQ(W().Text(), GestureFile("poly_removed.txt"));
}

TEST_F(PolylineGestureTest, ShiftAfterAnArcTurnsFromItsReversedEndTangent) {
    // Built by hand and given its nodes directly, so ConstrainPoint is tested without a view, a
    // script or a Shift key.
    PolylineTool tool("Polyline", PolylineTool::kPolylineKind);
    // The arc leaves (0, 0) along +x and ends at (10, 10): it arrives going +y.
    tool.nodes = {PathPoint{0, 0, PolylineTool::kArcStart}, PathPoint{10, 0, PolylineTool::kArcDirection},
                  PathPoint{10, 10, PolylineTool::kPlainNode}};
    // The pointer is 2 right and 30 up the y axis from the last node, nearly along the arrival
    // direction, so the leg snaps to straight +y.
    const FloatPoint out = tool.ConstrainPoint(FloatPoint{12, 40});
    EXPECT_NEAR(out.x, 10.0, 1e-3);
    // The turn keeps the leg's length: hypot(2, 30) is about 30.07, which puts the point at y
    // 40.07 rather than at the pointer's 40.
    EXPECT_NEAR(out.y, 10 + std::hypot(2.0, 30.0), 1e-3);
    // After a straight leg the turn is measured from that leg.
    tool.nodes = {PathPoint{0, 0, 0}, PathPoint{10, 0, 0}};
    // The pointer lies (10, 9) from the last node, about 42 degrees off the leg along +x, and is
    // turned to 45, where both offsets are equal.
    const FloatPoint bent = tool.ConstrainPoint(FloatPoint{20, 9});
    EXPECT_NEAR(bent.x - 10, bent.y, 1e-3);  // 45 degrees
}

TEST_F(PolylineGestureTest, TheClosingCursorShowsOverNodeZero) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPolylineTool));
    // The pointer only hovers 1 and 2 pixels from node 0; no press is needed for the cursor to
    // change.
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; move 80,40; down 80,40; up 80,40; move 41,42"));
    // Stops the test here if nothing was recorded, because back() on an empty vector is undefined.
    ASSERT_FALSE(seam::RecordedCursorIds().empty());
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1152);
    ASSERT_TRUE(W().Run("move 60,90"));
    EXPECT_EQ(seam::RecordedCursorIds().back(), 1150);
    // Ends the sequence, so the tool is not left in the middle of one when the fixture is torn
    // down.
    W().Run("key enter");
}

TEST_F(PolylineGestureTest, TheNodeArrayGrowsBy64) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kSplineTool));
    auto* tool = dynamic_cast<PolylineTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    W().Run("down 10,10; up 10,10");
    // With the first point pressed above, 69 more make 70, six past the first block of 64.
    for (int i = 1; i < 70; ++i) {
        // Lays the points out in rows of 20, with i % 3 keeping neighbours off one straight line:
        // i = 45 gives 60,70. None comes nearer than 10 pixels to the first point at 10,10, so no
        // click closes the curve early.
        const std::string p = std::to_string(10 + (i % 20) * 10) + "," + std::to_string(10 + (i / 20) * 30 + i % 3);
        W().Run("move " + p + "; down " + p + "; up " + p);
    }
    EXPECT_EQ(tool->Count(), 70);
    // 70 nodes need a second block of 64. Growth by doubling from another start could end
    // elsewhere, so the exact capacity is checked.
    EXPECT_EQ(tool->nodes.capacity(), 128u);
    W().Run("key enter");
    // Finishing empties the node array, and the tool object stays the same one, so the pointer
    // taken earlier still holds.
    EXPECT_TRUE(tool->nodes.empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "B-Spline");
}

// While closing, a corner of the ring keeps the curve on it: the closed
// spans reach the Alt-clicked point (a uniform ring would pass 13 pixels
// inside it), and moving off node 0 takes the closed form off again.
TEST_F(PolylineGestureTest, TheClosingSplineReachesItsCorners) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kSplineTool));
    const std::vector<COLORREF> picture = W().surface.Pixels();
    // Counts the pixels that are not white in the 5 x 5 square around a point. The page is empty,
    // so whatever it finds there is feedback.
    const auto inkNear = [&](int cx, int cy) {
        int ink = 0;
        for (int y = cy - 2; y <= cy + 2; ++y)
            for (int x = cx - 2; x <= cx + 2; ++x) ink += GetPixel(W().surface.dc(), x, y) != RGB(255, 255, 255);
        return ink;
    };
    // The point at 120,40 is pressed with Alt and becomes the corner under test. The final move
    // leaves the curve open, with its last leg following the pointer.
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; move 120,40; down 120,40 alt; up 120,40; none; move 120,120; "
                        "down 120,120; up 120,120; move 60,100"));
    // Open: the curve reaches the corner already.
    EXPECT_GT(inkNear(120, 40), 0);
    // One pixel from node 0, so the feedback changes to the closed form without a press.
    ASSERT_TRUE(W().Run("move 41,41"));
    EXPECT_GT(inkNear(120, 40), 0) << "the closed curve passes by the corner";
    // Leaves node 0, comes back and leaves again, so the closed form is put on and taken off more
    // than once before the final comparison.
    ASSERT_TRUE(W().Run("move 60,100; move 41,41; move 90,110"));
    W().Run("key enter");
    EXPECT_TRUE(W().surface.Pixels() == picture);
}

// Random moves, presses (some with Alt), removals and closings: whatever
// the B-spline's feedback drew, its erase took back, so the picture after
// the release is the one before the first press.
TEST_F(PolylineGestureTest, TheSplineFeedbackLeavesNoTrace) {
    // A fixed seed makes a failing round repeat on the next run. The distributions' results depend
    // on the standard library, so another one may play different steps.
    std::mt19937 random(2512);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // The square gives the feedback something to cross, so an erase that restored plain white
        // would show.
        LoadFixture("square.txt");
        ASSERT_TRUE(W().SelectTool(kSplineTool));
        W().undo.Clear();
        const std::vector<COLORREF> picture = W().surface.Pixels();
        std::uniform_int_distribution<int> coordinate(5, 230), action(0, 9);
        // x runs from 5 to 230; the remainder folds y into 0 to 174, so a draw of 200 becomes 25.
        auto point = [&] { return std::to_string(coordinate(random)) + "," + std::to_string(coordinate(random) % 175); };
        W().Run("down 30,30; up 30,30");
        for (int step = 0; step < 25; ++step) {
            const int a = action(random);
            const std::string p = point();
            // Of the ten equally likely actions, 0 to 3 only move, 4 to 6 click (6 with Alt), 7
            // removes a point, 8 clicks one pixel from the first press and 9 moves with Alt.
            // "none" releases Alt so that it does not leak into the next step. Once a sequence has
            // ended, the next press starts another, possibly elsewhere, and the click at 31,31 may
            // then be an ordinary point.
            if (a < 4)
                W().Run("move " + p);
            else if (a < 7)
                W().Run("move " + p + "; down " + p + (a == 6 ? " alt" : "") + "; up " + p + "; none");
            else if (a == 7)
                W().Run("key backspace");
            else if (a == 8)
                W().Run("move 31,31; down 31,31; up 31,31");
            else
                W().Run("move " + p + " alt; none");
        }
        // Ends whatever sequence the random steps left open, so that no feedback is rightly on the
        // view when the pixels are compared.
        W().Run("key enter");
        EXPECT_TRUE(W().surface.Pixels() == picture);
    }
}

}  // namespace
