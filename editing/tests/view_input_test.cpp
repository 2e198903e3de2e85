// The editing view's reset, destruction and redraw timer, its activation and
// its input entry points, over the test owner and recording tools.
#include <gtest/gtest.h>

#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"

namespace {

class ViewInputTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        box_ = std::make_unique<TBx>(MakeRecordingTool);
        gToolBox = box_.get();
        view_.SetOwner(&owner_);
    }
    void TearDown() override {
        gEditingView = nullptr;
        gToolBox = nullptr;
        box_.reset();
        seam::ResetDefaultOptions();
        EditingTest::TearDown();
    }
    RecordingTool* Current() const { return static_cast<RecordingTool*>(box_->CurrentTool()); }

    std::unique_ptr<TBx> box_;
    TestViewOwner owner_{400, 300};
    TEditingView view_;
};

TEST_F(ViewInputTest, ResetGivesTheStartValuesAndCopiesTheOptions) {
    seam::SetOptionValue("gridspace", 12.5);
    seam::SetOptionValue("SnapToNode", 1);
    seam::SetOptionValue("SnapToGrid", 1);
    seam::SetOptionValue("previewmode", 2);
    seam::SetOptionValue("gridon", 1);
    EdState state;
    view_.edState = &state;
    view_.xScale = 3.0;
    view_.angle = 90;
    view_.contentChanged = 0;
    view_.modifiers = 4;
    view_.ResetState(0);
    EXPECT_EQ(view_.pageMode, 0);
    EXPECT_EQ(view_.contentChanged, 1);
    EXPECT_EQ(view_.modifiers, 0);
    EXPECT_EQ(view_.lastPointerX, -1);
    EXPECT_EQ(view_.lastPointerY, -1);
    EXPECT_EQ(view_.xScale, 1.0);
    EXPECT_EQ(view_.yScale, 1.0);
    EXPECT_EQ(view_.rulerUnit, 72.0);
    EXPECT_EQ(view_.angle, kUnsetViewAngle);
    EXPECT_EQ(view_.centreX, 0.5f);
    EXPECT_EQ(view_.centreY, 0.5f);
    EXPECT_EQ(view_.gridSpacing, 12.5);
    EXPECT_EQ(view_.snapToNode, 1);
    EXPECT_EQ(view_.snapToGrid, 1);
    EXPECT_EQ(view_.previewMode, 2);
    EXPECT_TRUE(view_.GridOn());
    EXPECT_EQ(view_.edState, nullptr);
    EXPECT_EQ(view_.redrawTimer, nullptr);
    for (int pages : {4, -1}) {
        view_.ResetState(pages);
        ASSERT_NE(view_.redrawTimer, nullptr) << pages;
        EXPECT_EQ(view_.redrawTimer->Interval(), 1u);
        EXPECT_EQ(view_.redrawTimer->Data(), &view_);
    }
}

TEST_F(ViewInputTest, TheRedrawTimerInvalidatesThePendingAreaWithoutThePicture) {
    view_.ResetState(4);
    RTimer* timer = view_.redrawTimer.get();
    ASSERT_NE(timer, nullptr);
    // Nothing pending: nothing invalidated, and the timer lives on.
    EXPECT_TRUE(timer->FireIfDue(timer->DueTick() + 1));
    EXPECT_TRUE(owner_.invalidated.empty());
    view_.drawing.pending.Add(RECT{20, 30, 60, 50});
    view_.drawing.pending.Add(RECT{100, 10, 120, 40});
    EXPECT_TRUE(timer->FireIfDue(timer->DueTick() + 1));
    ASSERT_EQ(owner_.invalidated.size(), 1u);
    EXPECT_EQ(owner_.invalidated[0], (RRect16{-1, 9, 61, 131}));
    EXPECT_EQ(view_.redrawTimer.get(), timer);
}

TEST_F(ViewInputTest, DetachAndDestructionDeactivateTheToolOfTheCurrentView) {
    box_->SelectTool(0, false);
    ASSERT_NE(Current(), nullptr);
    TEditingView standIn;
    gDefaultEditingView = &standIn;
    {
        TEditingView other;
        gEditingView = &other;
        Current()->TakeCalls();
        view_.Detach();  // not current: nothing
        EXPECT_EQ(Current()->TakeCalls(), "");
        EXPECT_EQ(gEditingView, &other);
        other.ResetState(4);
    }
    EXPECT_EQ(Current()->TakeCalls(), "Deactivate");
    EXPECT_EQ(gEditingView, &standIn);
    gEditingView = &view_;
    view_.Detach();
    EXPECT_EQ(Current()->TakeCalls(), "Deactivate");
    EXPECT_EQ(gEditingView, &standIn);
    gDefaultEditingView = nullptr;
}

}  // namespace
