// The node tools: one table of tool and target over open_paths.txt (paths on
// the screen: P1 (20, 20)-(60, 20); P2 (100, 20), (140, 20), (140, 60); P3
// (20, 80), (60, 80), (60, 120); the arc around (180, 120); P5 (100, 140)-
// (160, 140)), each row's alert or golden text, its undo step undone and
// redone, and refused clicks that leave the undo list alone.
#include <functional>

#include <gtest/gtest.h>

#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/seams.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/node_tool.h"

namespace {

// Drives the node tools with scripted clicks and checks three things after each: the document's
// text, the alerts shown and the undo list. Table rows go through one routine that reloads the
// fixture, sets the selection, takes the text as a baseline, clicks, then undoes and redoes. The
// other tests build scenes the table can't express: overlapping paths, a closed path, a layer that
// refuses objects, a width profile. Selection has to be set before the click, because it decides
// which path most of the tools accept.
struct NodeToolRow {
    const char* name;
    std::int32_t tool;  // 1134 add, 1125 split, 1135 delete, 1146 start, 1148 reverse
    // Press and release both happen here, so a row is a click without a drag.
    std::int32_t x, y;
    // Which fixture objects are selected, by position (bit 0 the first).
    std::uint32_t selected;
    const char* expected;  // golden file; nil: nothing changed
    const char* action;    // the undo step; nil: none
    // Matched as a substring of the last message box, so a row may give only part of the text.
    const char* alert;     // the alert shown; nil: none
};

class NodeToolsTest : public GestureTest {
protected:
    // Restarts the test environment by hand, so steps from one row can't count in the next. A
    // failed ASSERT returns from this method only, and the caller's loop still runs the remaining
    // rows.
    void RunNodeRow(const NodeToolRow& row) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        LoadFixture("open_paths.txt");
        int i = 0;
        // Bit i goes with the i-th object of the top-level chain: a mask of 0x1F selects the first
        // five, 0 selects none.
        for (GraphComp* c = W().head; c; c = c->next, ++i) c->Select((row.selected >> i) & 1u);
        W().Repaint();
        const std::string before = UntaggedText();
        ASSERT_TRUE(W().SelectTool(row.tool));
        // The alert checks are relative to this count, so message boxes recorded before the click
        // don't matter.
        const std::size_t alerts = MessageBoxTexts().size();
        // Read after the tool is chosen, so that only the click itself can make a difference.
        const std::int32_t head = W().undo.HeadSlot(), commits = W().undo.CommitCount();
        const std::string click = "down " + std::to_string(row.x) + "," + std::to_string(row.y) + "; up " +
                                  std::to_string(row.x) + "," + std::to_string(row.y);
        ASSERT_TRUE(W().Run(click));
        const std::vector<std::string> shown = MessageBoxTexts();
        if (row.alert) {
            ASSERT_EQ(shown.size(), alerts + 1);
            EXPECT_NE(shown.back().find(row.alert), std::string::npos) << shown.back();
        } else {
            EXPECT_EQ(shown.size(), alerts) << (shown.empty() ? "" : shown.back());
        }
        const std::string after = UntaggedText();
        // With this environment variable set, the golden is written instead of compared. The undo,
        // redo and redraw checks below still run, and rows without a golden are still compared
        // with the text before.
        if (row.expected && std::getenv("KESTRIN_WRITE_GOLDENS")) {
            std::ofstream(GestureDataPath(row.expected), std::ios::binary) << after;
        } else {
            EXPECT_EQ(after, row.expected ? GestureFile(row.expected) : before);
        }
        if (!row.action) {
            // A refused click leaves the position words as they were.
            EXPECT_EQ(W().undo.HeadSlot(), head);
            EXPECT_EQ(W().undo.CommitCount(), commits);
            return;
        }
        EXPECT_EQ(W().undo.EntryCount(), 1);
        EXPECT_STREQ(W().undo.UndoActionName(), row.action);
        // A first argument of false undoes and true redoes.
        W().view.UndoRedo(false, false);
        EXPECT_EQ(UntaggedText(), before) << "undo";
        W().view.UndoRedo(true, false);
        EXPECT_EQ(UntaggedText(), after) << "redo";
        W().Flush();
        // After click, undo and redo, the surface must match a picture drawn from scratch; this
        // catches areas that a partial repaint left stale.
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the redraw differs from a fresh one";
    }
};

// Bits 0 to 4, one for each of the fixture's five objects.
constexpr std::uint32_t kAll = 0x1F;

TEST_F(NodeToolsTest, EachToolOnEachKindOfTarget) {
    const NodeToolRow rows[] = {
        {"add: a selected segment", 1134, 40, 20, kAll, "node_add.txt", "Add Node", nullptr},
        {"add: on a node", 1134, 140, 20, kAll, nullptr, nullptr, "Can only add a node on a selected path segment."},
        {"add: an unselected path", 1134, 40, 20, 0, nullptr, nullptr,
         "Can only add a node on a selected path segment."},
        {"add: the ellipse, converted first", 1134, 201, 141, kAll, "node_add_arc.txt", "Add Node", nullptr},
        {"split: an open path", 1125, 120, 20, kAll, "node_split.txt", "Cut Path", nullptr},
        {"split: nothing there", 1125, 90, 170, kAll, nullptr, nullptr, "Please click on a selected path segment."},
        {"delete: a node", 1135, 140, 20, kAll, "node_delete.txt", "Delete Node", nullptr},
        {"delete: a straight three-node path goes whole", 1135, 20, 20, kAll, "node_delete_whole.txt",
         "Delete Node", nullptr},
        {"delete: a segment", 1135, 40, 20, kAll, nullptr, nullptr, "Can only delete a node on a selected path."},
        {"start point: a node", 1146, 60, 80, kAll, "node_start.txt", "Start Node", nullptr},
        {"start point: a segment, silent", 1146, 40, 80, kAll, nullptr, nullptr, nullptr},
        {"reverse: an unselected path", 1148, 130, 140, 0, "node_reverse.txt", "Reverse Path", nullptr},
        {"reverse: nothing there, silent", 1148, 90, 170, 0, nullptr, nullptr, nullptr},
    };
    for (const NodeToolRow& row : rows) RunNodeRow(row);
}

// Operations 2 and 3 lack mask bit 0x0002 and have cursor 1 over a segment; operation 4 lacks
// 0x0008 and has the same cursor over a segment and a node. Operation 7 expects the same values as
// 0.
TEST_F(NodeToolsTest, TheOperationTableAndItsCursors) {
    struct Case {
        int operation;
        std::uint32_t mask;
        std::int16_t nothing, segment, node;
    };
    const Case cases[] = {{0, 0x802A, 1081, 1080, 1081}, {1, 0x802A, 1091, 1090, 1091}, {2, 0x8028, 1086, 1, 1085},
                          {3, 0x8028, 1140, 1, 1141},    {4, 0x8022, 1113, 1112, 1112}, {7, 0x802A, 1081, 1080, 1081}};
    for (const Case& c : cases) {
        NodeTool tool("Node", c.operation);
        EXPECT_EQ(tool.hitMask, c.mask) << c.operation;
        EXPECT_EQ(tool.cursorTable[0], c.nothing) << c.operation;
        EXPECT_EQ(tool.cursorTable[2], c.segment) << c.operation;
        EXPECT_EQ(tool.cursorTable[3], c.node) << c.operation;
        EXPECT_EQ(tool.createsObjects, 0);
    }
}

TEST_F(NodeToolsTest, ASelectedPathWinsOverAnUnselectedOneAboveIt) {
    // P5 copied on top of itself, unselected, and the original selected:
    // Reverse Path takes the selected one below.
    LoadFixture("open_paths.txt");
    GraphComp* p5 = W().view.objects.last;
    std::unique_ptr<GraphComp> copy = p5->Duplicate(0.0);
    // The list is handed a raw pointer, so the unique_ptr must let go, or the copy would be
    // deleted while still linked in the chain.
    GraphComp* above = copy.release();
    W().view.objects.Append(above);
    SelectChainDeep(W().head, false);
    p5->Select(true);
    ASSERT_TRUE(W().SelectTool(1148));
    auto* tool = dynamic_cast<NodeTool*>(TEditingView::TheTool());
    ASSERT_NE(tool, nullptr);
    PathHit hit;
    // The point is on P5, which runs from x 100 to 160 at y 140, and equally on its copy, so
    // distance can't decide between them; only selection does.
    EXPECT_EQ(tool->FindNodeToolPath(130, 140, &hit), p5);
    p5->Select(false);
    // With neither selected, the topmost path wins.
    EXPECT_EQ(tool->FindNodeToolPath(130, 140, &hit), above);
}

// Replaces the seam's function in the next test, so that the current layer refuses objects.
bool NodeToolsRefuse() { return true; }

TEST_F(NodeToolsTest, SplitsOfAClosedPathAndBesideALockedCurrentLayer) {
    // A closed square opens at the cut: still one path, one step.
    const FloatPoint square[4] = {{20, 160}, {60, 160}, {60, 120}, {20, 120}};
    auto* closed = new PathComp();
    closed->InitFromPoints(PathComp::kPolyline, 4, square, nullptr, nullptr, true);
    // P2 of the fixture inside an editable layer, the current layer another
    // one that takes no objects.
    const FloatPoint bent[3] = {{100, 160}, {140, 160}, {140, 120}};
    auto* open = new PathComp();
    open->InitFromPoints(PathComp::kPolyline, 3, bent, nullptr, nullptr, false);
    auto* editable = new Layer(open, nullptr, nullptr, true);
    auto* current = new Layer(nullptr, nullptr, nullptr, true);
    current->editable = 0;
    W().Adopt({closed, editable, current});
    SelectChainDeep(W().head, true);
    W().Repaint();
    // Wraps the layer's own child pointer, so anything added to the current layer would show up in
    // its firstChild.
    CompList currentList(&current->firstChild);
    W().view.currentLayer = &currentList;
    RSeamOverride<seam::CurrentLayerRefusesObjectsFn> refuse(seam::CurrentLayerRefusesObjects, NodeToolsRefuse);
    ASSERT_TRUE(W().SelectTool(1125));
    const std::string before = UntaggedText();
    ASSERT_TRUE(W().Run("down 40,20; up 40,20"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Cut Path");
    // The layer still follows the square directly, so no piece was inserted between them.
    EXPECT_EQ(closed->next, editable);  // the square opened, no second piece
    ASSERT_TRUE(W().Run("down 120,20; up 120,20"));
    ASSERT_NE(open->next, nullptr);  // the second piece beside the cut path, in its layer
    EXPECT_EQ(current->firstChild, nullptr);
    // Takes back the second cut only; the next undo closes the square again.
    W().view.UndoRedo(false, false);
    EXPECT_EQ(open->next, nullptr);
    W().view.UndoRedo(false, false);
    EXPECT_EQ(UntaggedText(), before);
    // The view points at a local list, so the pointer must be cleared before that list goes out of
    // scope.
    W().view.currentLayer = nullptr;
}

TEST_F(NodeToolsTest, ReversingAPathWithAWidthProfileKeepsTheProfileWithTheNodes) {
    LoadFixture("open_paths.txt");
    auto* p5 = dynamic_cast<PathComp*>(W().view.objects.last);
    ASSERT_NE(p5, nullptr);
    // Unequal factors, 1 and 3, make a turned profile distinguishable from an untouched one.
    const WidthPair pairs[2] = {{0.0f, 1.0f}, {1.0f, 3.0f}};
    p5->SetWidthProfile(2, pairs);
    SelectChainDeep(W().head, false);
    const std::string before = UntaggedText();
    ASSERT_TRUE(W().SelectTool(1148));
    ASSERT_TRUE(W().Run("down 130,140; up 130,140"));
    EXPECT_STREQ(W().undo.UndoActionName(), "Reverse Path");
    EXPECT_NE(UntaggedText(), before);
    ASSERT_NE(p5->WidthProfile(), nullptr);
    // Copied as a value before the undo; the profile pointer is fetched afresh afterwards rather
    // than kept across it.
    const float firstAfter = p5->WidthProfile()[0].factor;
    W().view.UndoRedo(false, false);
    EXPECT_EQ(UntaggedText(), before);
    ASSERT_NE(p5->WidthProfile(), nullptr);
    EXPECT_EQ(p5->WidthProfile()[0].factor, 1.0f);
    EXPECT_EQ(p5->WidthProfile()[1].factor, 3.0f);
    EXPECT_EQ(firstAfter, 3.0f);  // the profile turned with the nodes
}

}  // namespace

