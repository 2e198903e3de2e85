// The Bezier pen: gesture rows over the fixtures (the path made, its undo
// step, undo and redo, the marks all gone once the sequence ends, and a
// redraw like a fresh one), the continuation of open paths, the keys, a
// restart after another change, the marks' pixels and MirrorHandle.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/geom/view_mapping.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/bezier_pen_tool.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

constexpr std::int32_t kPenCommand = 1107;

// One row is one pen sequence. The two nullable fields are checked apart: without a golden file
// the document must read as it did before the script, and without an action name the undo list
// must be empty.
struct PenRow {
    const char* name;
    const char* fixture;
    const char* script;
    const char* expected;  // golden file; nil: the fixture's text
    const char* action;    // nil: no step recorded
    // Run after the fixture loaded (a selection, an option, a turned view).
    std::function<void(gesture::World&)> prepare = nullptr;
};

class BezierPenTest : public GestureTest {
protected:
    // The steps run in a fixed order: load, prepare, draw with the script, check the marks and the
    // text, then undo and redo. The document is left in its redone state, which callers go on to
    // examine.
    void RunPenRow(const PenRow& row) {
        SCOPED_TRACE(row.name);
        // Many rows share one test, so the world is rebuilt for each of them. Otherwise the undo
        // list and the pen's state would carry over, and the count of one entry would fail from
        // the second row on.
        TearDown();
        SetUp();
        LoadFixture(row.fixture);
        if (row.prepare) {
            row.prepare(W());
            // A preparation can change the selection or turn the view after the fixture was drawn.
            // The surface is brought up to date here, because it is later compared pixel by pixel
            // with a fresh picture.
            W().Repaint();
        }
        const std::string before = W().Text();
        // Undo and redo are compared in this untagged form, while the golden file is compared with
        // the full text.
        const std::string beforeUntagged = UntaggedText();
        // A failed ASSERT returns from this function only. The rest of the row is skipped and the
        // caller's loop goes on with the next one.
        ASSERT_TRUE(W().SelectTool(kPenCommand));
        ASSERT_TRUE(W().Run(row.script));
        auto* pen = dynamic_cast<BezierPenTool*>(TEditingView::TheTool());
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->clickState, 0) << "the sequence is still open";
        // Once the view redraws what the pen invalidated, no mark is left.
        W().Flush();
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the marks left pixels behind";
        const std::string after = W().Text();
        // With this variable set, the golden file is overwritten with the result and not compared,
        // so such a run proves nothing about the text of that row. Rows without a golden file are
        // still compared.
        if (row.expected && std::getenv("KESTRIN_WRITE_GOLDENS")) {
            std::ofstream(GestureDataPath(row.expected), std::ios::binary) << after;
        } else {
            EXPECT_EQ(after, row.expected ? GestureFile(row.expected) : before);
        }
        if (!row.action) {
            EXPECT_TRUE(W().undo.Empty()) << W().undo.UndoActionName();
            return;
        }
        ASSERT_FALSE(W().undo.Empty());
        // However many anchors the script sets, the whole sequence has to end up as a single step,
        // so that one undo takes the path away.
        EXPECT_EQ(W().undo.EntryCount(), 1);
        EXPECT_STREQ(W().undo.UndoActionName(), row.action);
        const std::string afterUntagged = UntaggedText();
        W().view.UndoRedo(false, false);
        EXPECT_EQ(UntaggedText(), beforeUntagged) << "undo";
        W().view.UndoRedo(true, false);
        EXPECT_EQ(UntaggedText(), afterUntagged) << "redo";
        W().Flush();
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the redraw differs from a fresh one";
    }
};

// Only the document's first path selected.
void PenSelectFirst(gesture::World& w) {
    // Everything is deselected first, so that the head of the list is the one selected object and
    // the pen has one path to continue.
    SelectChainDeep(w.head, false);
    w.head->Select(true);
}
// The first path selected and stroked with a Flexbone stroke definition.
StrkDefComp* gPenStroke = nullptr;
void PenSelectFirstStroked(gesture::World& w) {
    PenSelectFirst(w);
    // The path gets a plain pointer to a definition it does not own. gPenStroke must be set before
    // a row with this preparation runs, and the definition must live until the document is
    // emptied.
    w.head->attr.SetStroke(gPenStroke);
    w.head->SetTypeCode(w.head->TypeCode());
}

// Rows that close the path need no Enter, since the press on the first anchor ends the sequence
// and RunPenRow checks that clickState is back to 0. The other rows end with Enter or a double
// click.
TEST_F(BezierPenTest, NewPathsAnchorByAnchor) {
    // Three rows share pen_line.txt, so small slips of the hand must give exactly the path of two
    // clean clicks. A move from (40, 40) to (42, 42) is about 2.8 pixels and still a click. In the
    // last row the button goes up 4 pixels away in x and y, but no move came before it.
    const PenRow rows[] = {
        {"two clicks: a straight line", "empty.txt", "down 40,40; up 40,40; down 120,40; up 120,40; double 120,40",
         "pen_line.txt", "Pen"},
        {"click-drags: curves", "empty.txt",
         "down 40,40; move 60,20; move 70,10; up 70,10; down 120,80; move 150,90; up 150,90; key enter", "pen_curve.txt",
         "Pen"},
        {"a third anchor: still one step", "empty.txt",
         "down 40,40; up 40,40; down 100,40; move 120,20; up 120,20; down 160,100; up 160,100; key enter",
         "pen_three.txt", "Pen"},
        {"Alt: a cusp", "empty.txt",
         "down 40,40; up 40,40; down 100,100; move 130,100 alt; move 140,110 alt; up 140,110; none; down 180,40; up "
         "180,40; key enter",
         "pen_cusp.txt", "Pen"},
        {"a reshape of the last anchor", "empty.txt",
         "down 40,40; up 40,40; down 100,40; move 120,40; up 120,40; down 100,40; move 130,70; up 130,70; down 160,100; "
         "up 160,100; key enter",
         "pen_reshape.txt", "Pen"},
        {"a close after a drag", "empty.txt",
         "down 40,40; up 40,40; down 120,40; move 140,60; up 140,60; down 80,120; up 80,120; down 40,40; move 20,60; up "
         "20,60",
         "pen_close_drag.txt", "Pen"},
        {"a close without a drag", "empty.txt",
         "down 40,40; up 40,40; down 120,40; up 120,40; down 80,120; up 80,120; down 40,40; up 40,40",
         "pen_close.txt", "Pen"},
        {"the degenerate close: nothing", "empty.txt",
         "down 40,40; up 40,40; down 120,40; up 120,40; down 40,40; up 40,40; key enter", nullptr, nullptr},
        {"one click ended by a double click: nothing", "empty.txt", "down 40,40; up 40,40; double 40,40", nullptr,
         nullptr},
        {"a press within 3 pixels is a click", "empty.txt",
         "down 40,40; move 42,42; up 42,42; down 120,40; move 122,41; up 122,41; key enter", "pen_line.txt", "Pen"},
        {"a release without a drag keeps no handle", "empty.txt",
         "down 40,40; up 44,44; down 120,40; up 125,35; key enter", "pen_line.txt", "Pen"},
    };
    for (const PenRow& row : rows) RunPenRow(row);
}

void PenTurn30(gesture::World& w) {
    // A full turn is 65536 units, so 30 degrees is 30 * 65536 / 360 = 5461 after the integer
    // division, a hair under 30 degrees.
    w.view.SetAngleKeepCentre(static_cast<std::uint16_t>(30 * 65536 / 360), false);
}

TEST_F(BezierPenTest, ShiftTurnsTheHandleInStepsFromTheScreensHorizontal) {
    // The pointer ends 50 to the right of and 24 above the anchor, at about 25.6 degrees. Eight
    // steps lie 45 degrees apart and 45 is nearer than 0; twelve steps lie 30 degrees apart and 30
    // is nearest. The view is turned so that a constraint measured in document axes would give
    // another result.
    for (int steps : {8, 12}) {
        const PenRow row{steps == 8 ? "Shift, 8 steps, turned 30 degrees" : "Shift, 12 steps, turned 30 degrees",
                         "empty.txt",
                         "down 60,90; move 100,70 shift; move 110,66 shift; up 110,66; none; down 150,90; up 150,90; "
                         "key enter",
                         steps == 8 ? "pen_shift8.txt" : "pen_shift12.txt", "Pen",
                         [steps](gesture::World& w) {
                             seam::SetOptionValue("ToolConstrain", steps);
                             PenTurn30(w);
                         }};
        RunPenRow(row);
        // The first anchor's handle lies on one of the directions on the
        // screen (45 and 30 degrees from the pointer's 25.6).
        auto* path = dynamic_cast<PathComp*>(W().head);
        ASSERT_NE(path, nullptr);
        const DevicePoint a = DocumentToDevice(W().view, path->GetNodePoint(0));
        const DevicePoint h = DocumentToDevice(W().view, path->GetNodePoint(1));
        // Device y grows downward, so it is negated to make an upward handle count as a positive
        // angle.
        const double degrees = std::atan2(-(h.y - a.y), h.x - a.x) * 180 / 3.14159265358979;
        // The two expected angles are 15 degrees apart, so a tolerance of 1.5 cannot mistake one
        // number of steps for the other.
        EXPECT_NEAR(degrees, steps == 8 ? 45.0 : 30.0, 1.5) << steps;
    }
    seam::ResetDefaultOptions();
}

TEST_F(BezierPenTest, ContinuingAnOpenPathKeepsOnePathAndOneUndoGivesTheOriginal) {
    // The definition is owned here and lent to the paths through gPenStroke. It has to outlive
    // each document that the stroked rows load.
    auto stroke = std::make_unique<StrkDefComp>(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
    gPenStroke = stroke.get();
    // The first path of open_paths.txt runs from (20, 20) to (60, 20) on the
    // screen.
    const PenRow rows[] = {
        {"continued at its end", "open_paths.txt", "down 60,20; up 60,20; down 100,60; up 100,60; key enter",
         "pen_continue_end.txt", "Pen", PenSelectFirst},
        {"continued at its start", "open_paths.txt", "down 20,20; up 20,20; down 10,70; up 10,70; key enter",
         "pen_continue_start.txt", "Pen", PenSelectFirst},
        {"continued at its end, Flexbone stroke", "open_paths.txt",
         "down 60,20; up 60,20; down 100,60; up 100,60; key enter", "pen_continue_end_stroked.txt", "Pen",
         PenSelectFirstStroked},
        {"continued at its start, Flexbone stroke", "open_paths.txt",
         "down 20,20; up 20,20; down 10,70; up 10,70; key enter", "pen_continue_start_stroked.txt", "Pen",
         PenSelectFirstStroked},
    };
    for (const PenRow& row : rows) {
        RunPenRow(row);
        // Five objects as before: the old path left the document.
        int paths = 0;
        // RunPenRow leaves the path in its redone state, so this counts the objects after the
        // continuation. A sixth object would mean that the old path had stayed beside the new one.
        for (GraphComp* c = W().head; c; c = c->next) ++paths;
        EXPECT_EQ(paths, 5) << row.name;
    }
    // An empty document is loaded while the definition still exists, so no path points to it when
    // the unique_ptr frees it at the end of the test.
    W().Load("");
    gPenStroke = nullptr;
}

TEST_F(BezierPenTest, EnterBackspaceAndDeleteEndTheSequence) {
    struct Case {
        const char* script;
        int nodesLeft;  // anchors of the path left; 0: no path
    };
    // Enter keeps each anchor set so far, while Backspace and Delete drop the last one. Three
    // anchors become two and the path stays; two would become one, which is no path, so the
    // document ends up empty.
    const Case cases[] = {
        {"down 40,40; up 40,40; down 120,40; up 120,40; key enter", 2},
        {"down 40,40; up 40,40; down 120,40; up 120,40; key backspace", 0},
        {"down 40,40; up 40,40; down 120,40; up 120,40; key del", 0},
        {"down 40,40; up 40,40; down 120,40; up 120,40; down 160,100; up 160,100; key backspace", 2},
        {"down 40,40; up 40,40; down 120,40; up 120,40; down 160,100; up 160,100; key del", 2},
        {"down 40,40; up 40,40; down 120,40; up 120,40; down 160,100; up 160,100; key enter", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TearDown();
        SetUp();
        LoadFixture("empty.txt");
        ASSERT_TRUE(W().SelectTool(kPenCommand));
        ASSERT_TRUE(W().Run(c.script));
        auto* pen = dynamic_cast<BezierPenTool*>(TEditingView::TheTool());
        ASSERT_NE(pen, nullptr);
        EXPECT_EQ(pen->clickState, 0);
        EXPECT_EQ(pen->Path(), nullptr);
        auto* path = dynamic_cast<PathComp*>(W().head);
        if (c.nodesLeft == 0) {
            EXPECT_EQ(W().head, nullptr);
            continue;
        }
        ASSERT_NE(path, nullptr);
        int anchors = 0;
        // The node count includes the handles as well. IsTaggableNode picks out the anchors, which
        // are what the table counts.
        for (std::int32_t i = 0; i < path->NodeCount(); ++i)
            if (path->IsTaggableNode(i)) ++anchors;
        EXPECT_EQ(anchors, c.nodesLeft);
        // A key the pen does not take is not handled by it.
        EXPECT_EQ(pen->KeyDown('a', 0, 0, 0), 0);
    }
}

TEST_F(BezierPenTest, AChangeRecordedBetweenTwoPressesRestartsThePen) {
    LoadFixture("empty.txt");
    ASSERT_TRUE(W().SelectTool(kPenCommand));
    // The script stops without Enter or a double click, so the pen still holds its path of two
    // anchors when the other change arrives.
    ASSERT_TRUE(W().Run("down 40,40; up 40,40; down 120,40; up 120,40"));
    auto* pen = dynamic_cast<BezierPenTool*>(TEditingView::TheTool());
    ASSERT_NE(pen, nullptr);
    PathComp* drawn = pen->Path();
    ASSERT_NE(drawn, nullptr);
    // Another change: the selection nudged.
    W().view.NudgeSelection(0, false);
    ASSERT_STREQ(W().undo.UndoActionName(), "Translate");
    // The pen finds a foreign step on top of its own and lets go of the old path. This press is
    // the first anchor of a new sequence, and one anchor makes no path yet.
    ASSERT_TRUE(W().Run("down 160,100; up 160,100"));
    EXPECT_EQ(pen->AnchorCount(), 1);
    EXPECT_EQ(pen->Path(), nullptr);
    EXPECT_EQ(W().head, drawn);  // the path stays as recorded
    EXPECT_EQ(drawn->next, nullptr);
    ASSERT_TRUE(W().Run("double 160,100"));
    // The two entries are the pen's own step and the nudge. The single anchor ended by the double
    // click added none, so two undos are enough to empty the document.
    EXPECT_EQ(W().undo.EntryCount(), 2);
    W().view.UndoRedo(false, false);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().head, nullptr);
}

TEST_F(BezierPenTest, WithoutAStepOfItsOwnThePenTakesBackOnlyWhatItChanged) {
    // A user's change is the newest entry; the pen's recordings make none
    // (an undo list without room), so no withdrawal may undo the user's.
    LoadFixture("open_paths.txt");
    SelectChainDeep(W().head, false);
    W().head->Select(true);
    W().view.NudgeSelection(0, false);
    ASSERT_EQ(W().undo.EntryCount(), 1);
    // A list with no room keeps no entries, so the pen cannot rely on a step of its own when it
    // has to take something back. The user's nudge stays in the world's own list, out of the pen's
    // way.
    UndoList starved(0);
    W().view.undoList = &starved;
    ASSERT_TRUE(W().SelectTool(kPenCommand));
    ASSERT_TRUE(W().Run("down 40,120; up 40,120; down 100,120; up 100,120; down 160,60; up 160,60; key enter"));
    int paths = 0;
    for (GraphComp* c = W().head; c; c = c->next) ++paths;
    EXPECT_EQ(paths, 6);  // the five, and the pen's path of three anchors
    // The new path goes to the end of the list, in front of the fixture's five, so it is found
    // through the last pointer and not through the head.
    auto* made = dynamic_cast<PathComp*>(W().view.objects.last);
    ASSERT_NE(made, nullptr);
    int anchors = 0;
    for (std::int32_t i = 0; i < made->NodeCount(); ++i)
        if (made->IsTaggableNode(i)) ++anchors;
    EXPECT_EQ(anchors, 3);
    // The degenerate close withdraws by hand and frees the path.
    ASSERT_TRUE(W().Run("down 40,120; up 40,120; down 100,120; up 100,120; down 40,120; up 40,120; key enter"));
    // The count is still six: the withdrawn path has gone, and neither the fixture's paths nor the
    // path made just before went with it.
    paths = 0;
    for (GraphComp* c = W().head; c; c = c->next) ++paths;
    EXPECT_EQ(paths, 6);
    // The starved list is a local, so the view is given the world's list again before the local
    // goes out of scope. The nudge must still be there as the one entry.
    W().view.undoList = &W().undo;
    EXPECT_EQ(W().undo.EntryCount(), 1);
    EXPECT_STREQ(W().undo.UndoActionName(), "Translate");
}

// ---- The marks and MirrorHandle ----

TEST_F(BezierPenTest, MarksDrawnTwiceVanish) {
    LoadFixture("empty.txt");
    const std::vector<COLORREF> blank = W().surface.Pixels();
    // The marks are drawn straight into the view's port, without a tool. This call is paired with
    // ReleaseViewPort at the end, as PushPen is with PopPen, and the two are undone in reverse
    // order.
    PushEditingViewPort(&W().view);
    xPen grey(PS_SOLID, 1, 0x7F7F7F, 0, 0);
    PushPen(&grey);
    DrawAnchorMark(DevicePoint{50, 50});
    std::vector<COLORREF> marked = W().surface.Pixels();
    // The pixels are one flat array stored row by row, so a point is found at y * width + x.
    auto at = [&](const std::vector<COLORREF>& px, int x, int y) { return px[static_cast<std::size_t>(y) * gesture::kWidth + x]; };
    // The mark is centred on (50, 50) and its corner is 3 pixels away in each direction, at (47,
    // 47).
    EXPECT_NE(at(marked, 47, 47), at(blank, 47, 47));  // the square's corner
    EXPECT_EQ(at(marked, 50, 50), at(blank, 50, 50));  // hollow inside
    DrawAnchorMark(DevicePoint{50, 50});
    // Drawing the same mark again restores the pixels underneath. The pen can therefore erase a
    // mark by repeating it, provided that the position and the pen are the same both times.
    EXPECT_TRUE(W().surface.Pixels() == blank);
    // The handle's end comes first and the anchor second. The line runs down from y 40 to y 70, so
    // (80, 60) lies on it, and the circle around (80, 40) passes through (78, 40).
    DrawHandle(DevicePoint{80, 40}, DevicePoint{80, 70});
    marked = W().surface.Pixels();
    EXPECT_NE(at(marked, 80, 60), at(blank, 80, 60));  // the line to the anchor
    EXPECT_NE(at(marked, 78, 40), at(blank, 78, 40));  // the circle
    DrawHandle(DevicePoint{80, 40}, DevicePoint{80, 70});
    EXPECT_TRUE(W().surface.Pixels() == blank);
    PopPen();
    ReleaseViewPort(nullptr);
}

TEST(BezierPenMirror, TheThreeModesAndANearlyCoincidentHandle) {
    struct Case {
        int mode;
        FloatPoint anchor, handle, out, expected;
    };
    // Mode 32 mirrors the point through the anchor: 2 * 10 - 13 = 7 and 2 * 10 - 14 = 6. Mode 16
    // takes only the direction: (3, 4) has length 5, so 10 units the opposite way are (-6, -8),
    // which gives (4, 2). In the nearly coincident row the length of 5 is laid along (1, 0), which
    // gives (15, 10).
    const Case cases[] = {
        {32, {10, 10}, {13, 14}, {0, 0}, {7, 6}},
        {16, {10, 10}, {13, 14}, {10, 20}, {4, 2}},         // length 10 kept, opposite to (3, 4)
        {16, {10, 10}, {10.0005f, 10}, {10, 15}, {15, 10}}, // squared distance under 1e-06: (1, 0)
        {0, {10, 10}, {13, 14}, {1, 2}, {1, 2}},            // independent
        {8, {10, 10}, {13, 14}, {1, 2}, {1, 2}},
    };
    for (const Case& c : cases) {
        // The last argument is read as well as written, since mode 16 takes the length to keep
        // from its old value. It is therefore filled from the table before each call.
        FloatPoint out = c.out;
        MirrorHandle(c.mode, c.anchor, c.handle, &out);
        EXPECT_NEAR(out.x, c.expected.x, 1e-4) << c.mode;
        EXPECT_NEAR(out.y, c.expected.y, 1e-4) << c.mode;
    }
}

}  // namespace
