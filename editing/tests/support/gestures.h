// The tools' gesture tests: a table of rows, each a tool, a fixture (an
// object text of editing/tests/data/gestures/), a gesture script (see
// gesture_world.h), the expected object text (a golden file beside the
// fixtures) and the name of the undo step the gesture made. RunGestureRow
// loads the fixture, runs the script through the editing view's entry points
// and checks the result, then that Undo gives back the fixture's text and
// Redo the expected one. While a drag is open the pixels must differ from
// the picture before the press, and after the release (before anything is
// redrawn) they must equal it again: the feedback left no trace.
//
// KESTRIN_WRITE_GOLDENS=1 in the environment writes the golden files from
// what the rows give, for a reviewer to read before they are kept.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "drawing/model/comp_list.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/gesture_world.h"

struct GestureRow {
    const char* name;
    std::int32_t tool;     // the tool's command (1111 Rectangle ...)
    const char* fixture;   // file of editing/tests/data/gestures/
    const char* script;
    const char* expected;  // golden file there; nil: the fixture's text (nothing changed)
    const char* action;    // the undo step's name; nil: no step was recorded
};

inline std::string GestureDataPath(const std::string& name) {
    return std::string(KESTRIN_TEST_DATA_DIR) + "/gestures/" + name;
}

inline std::string GestureFile(const std::string& name) {
    std::ifstream in(GestureDataPath(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class GestureTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        world_ = std::make_unique<gesture::World>();
    }
    void TearDown() override {
        world_.reset();
        EditingTest::TearDown();
    }

    gesture::World& W() { return *world_; }

    // Loads the fixture file and paints the view.
    void LoadFixture(const std::string& file) {
        const std::string text = GestureFile(file);
        ASSERT_FALSE(text.empty()) << file;
        ASSERT_TRUE(W().Load(text)) << file;
        W().Repaint();
    }

    // The whole row; the gesture's steps run one by one so the pixels can be
    // checked while the drag is open.
    void RunGestureRow(const GestureRow& row) {
        SCOPED_TRACE(row.name);
        world_.reset();
        world_ = std::make_unique<gesture::World>();
        prepare(*world_);
        LoadFixture(row.fixture);
        const std::string before = W().Text();
        afterLoad(*world_);
        ASSERT_TRUE(W().SelectTool(row.tool));
        std::vector<COLORREF> picture = W().surface.Pixels();
        std::stringstream steps(row.script);
        std::string step;
        bool sawDrag = false, dragShowed = false;
        while (std::getline(steps, step, ';')) {
            ASSERT_TRUE(W().Step(step)) << step;
            if (pressRedraws && step.find("down") != std::string::npos) picture = W().surface.Pixels();
            Tool* tool = TEditingView::TheTool();
            if (step.find("move") != std::string::npos && tool && tool->active) {
                sawDrag = true;
                if (W().surface.Pixels() != picture) dragShowed = true;
            }
            if (tracelessRelease && step.find("up") != std::string::npos) {
                EXPECT_TRUE(W().surface.Pixels() == picture) << "the feedback left pixels behind";
            }
        }
        if (sawDrag && showsFeedback) {
            EXPECT_TRUE(dragShowed) << "no feedback while dragging";
        }
        if (tracelessEnd) {
            EXPECT_TRUE(W().surface.Pixels() == picture) << "the feedback left pixels behind at the end";
        }
        if (!tracelessRelease) {
            W().Flush();
            EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the trail outlived the release's update";
        }
        const std::string after = W().Text();
        const std::string expected = row.expected ? GestureFile(row.expected) : before;
        if (row.expected && std::getenv("KESTRIN_WRITE_GOLDENS")) {
            std::ofstream(GestureDataPath(row.expected), std::ios::binary) << after;
        } else {
            EXPECT_EQ(after, expected);
        }
        if (!row.action) {
            EXPECT_TRUE(W().undo.Empty()) << W().undo.UndoActionName();
            return;
        }

        ASSERT_FALSE(W().undo.Empty());
        EXPECT_STREQ(W().undo.UndoActionName(), row.action);
        // Node tags are the editor's marks, not the drawing: undo and redo
        // leave them cleared.
        const std::string afterUntagged = UntaggedText();
        W().view.UndoRedo(false, false);
        EXPECT_EQ(UntaggedText(), before) << "undo";
        W().view.UndoRedo(true, false);
        EXPECT_EQ(UntaggedText(), afterUntagged) << "redo";
        W().Flush();
        EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture()) << "the redraw differs from a fresh one";
    }

    // The document's text with every node tag cleared first.
    std::string UntaggedText() {
        CompIter walk;
        for (GraphComp* c = walk.First(W().head, walk::kEnterGroups); c; c = walk.Next()) c->UntagAllNodes(0);
        walk.Release();
        return W().Text();
    }

    // Run on each row's fresh world before its fixture loads (a turned
    // view, options).
    void (*prepare)(gesture::World&) = [](gesture::World&) {};
    // Run after the fixture loaded, before the tool is chosen (the
    // selection, tags).
    void (*afterLoad)(gesture::World&) = [](gesture::World&) {};
    // Whether the press redraws the window (a selection tool's new
    // selection marks): the release is then compared with the picture after
    // the press.
    bool pressRedraws = false;
    // Whether a drag shows feedback (the Gradation tool without a target
    // shows none).
    bool showsFeedback = true;
    // Whether the release takes all feedback off at once; a tool whose trail
    // goes with the update the release asks for (the freehand pen) is
    // checked after that update instead.
    bool tracelessRelease = true;
    // Whether the pixels equal the first picture once the script has run
    // (a multi-click tool whose releases keep the rubber band).
    bool tracelessEnd = false;

private:
    std::unique_ptr<gesture::World> world_;
};
