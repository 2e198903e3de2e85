// The view operations the shell and the path operations reach: the least
// answers of the commands still to come, and the slots the editing layer
// installs for graphics and the path operations.
#include <memory>

#include <gtest/gtest.h>

#include "drawing/format/stroke_file.h"
#include "drawing/seams.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"
#include "strokes/seams.h"

namespace {

bool RefuseObjects() { return true; }

class ShellOperationsTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        box_ = std::make_unique<TBx>(MakeRecordingTool);
        gToolBox = box_.get();
        box_->SelectTool(0, false);
        view_.SetOwner(&owner_);
        view_.objects = CompList(&head_);
        tool_ = static_cast<RecordingTool*>(box_->CurrentTool());
        tool_->TakeCalls();
    }
    void TearDown() override {
        view_.objects = CompList();
        gToolBox = nullptr;
        box_.reset();
        EditingTest::TearDown();
    }

    std::unique_ptr<TBx> box_;
    RecordingTool* tool_ = nullptr;
    TestViewOwner owner_{400, 300};
    TEditingView view_;
    GraphComp* head_ = nullptr;
};

TEST_F(ShellOperationsTest, CommandsStillToComeAnswerTheLeast) {
    // A command outside the dispatcher's tables goes back to the shell.
    for (int command : {103, 1151, 1134}) EXPECT_EQ(view_.DoMenuCommand(command), 0) << command;
    // An arrange command suspends and resumes the tool around its work, even
    // with nothing selected.
    view_.DoArrangeCommand(6);
    EXPECT_EQ(tool_->TakeCalls(), "Deactivate|Activate");
    // The census zeroes every counter the caller passes (an empty document
    // counts nothing).
    std::int32_t counts[TEditingView::kSelectionCounts];
    for (std::int32_t& c : counts) c = 7;
    EXPECT_EQ(view_.CountSelection(counts), 0u);
    for (std::int32_t c : counts) EXPECT_EQ(c, 0);
    // The main view's plain fields start empty.
    EXPECT_EQ(view_.forcedCursorId, -1);
    EXPECT_EQ(view_.rulersShown, 0u);
    EXPECT_EQ(sizeof view_.title, 1024u);
    EXPECT_STREQ(view_.title, "");
}

TEST_F(ShellOperationsTest, ThePathOperationsAndGraphicsReachTheView) {
    HitComp first(0), second(0);
    seam::AddObject(&view_, &first);
    EXPECT_EQ(seam::DocumentObjects(&view_).First(), &first);
    EXPECT_EQ(seam::EditingViewFirstObject(&view_), &first);
    EXPECT_EQ(seam::EditingViewDrawing(&view_), &view_.drawing);

    // A current layer that refuses objects: the object is not lost, it goes
    // to the end of the top-level list.
    GraphComp* layerHead = nullptr;
    CompList layer(&layerHead);
    view_.currentLayer = &layer;
    RSeamOverride<seam::CurrentLayerRefusesObjectsFn> refuse(seam::CurrentLayerRefusesObjects, RefuseObjects);
    seam::AddObject(&view_, &second);
    EXPECT_EQ(layerHead, nullptr);
    EXPECT_EQ(first.next, &second);
    view_.currentLayer = nullptr;

    seam::SelectAll(&view_, true);
    EXPECT_TRUE(first.IsSelected());
    EXPECT_TRUE(second.IsSelected());
    seam::SelectAllInView(&view_, false);
    EXPECT_FALSE(first.IsSelected());
    EXPECT_EQ(tool_->TakeCalls(), "Deactivate|Activate|Deactivate|Activate");
    seam::SuspendTool(&view_);
    seam::ResumeTool(&view_);
    seam::ActivateTool(&view_);
    EXPECT_EQ(tool_->TakeCalls(), "Deactivate|Activate|Activate");

    view_.pageMode = 1;
    EXPECT_EQ(seam::ViewEditMode(&view_), 1);
    view_.pageMode = -1;  // as constructed
    EXPECT_EQ(seam::ViewEditMode(&view_), 0);

    gDefaultsPaths.SetPath(DefaultsPaths::kStrokeFolder, "/strokes/");
    EXPECT_STREQ(seam::StrokeFolderPath(), "/strokes/");
    gDefaultsPaths.Free();
    EXPECT_EQ(seam::StrokeFolderPath(), nullptr);

    // A bare mapping gets the defaults.
    ViewTransform bare;
    EXPECT_EQ(seam::EditingViewDrawing(&bare), nullptr);
    EXPECT_EQ(seam::DocumentObjects(&bare).head, nullptr);
    // The components are the test's own.
    head_ = nullptr;
    first.next = second.prev = nullptr;
}

}  // namespace
