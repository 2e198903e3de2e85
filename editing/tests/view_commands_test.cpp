// The view's editing commands: nudging (the screen's directions, Shift,
// tagged nodes, every layer), scrolling by key on the scroll square, and the
// arrange table.
#include <gtest/gtest.h>

#include "editing/seams.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/undo_support.h"

namespace {

// Runs the view's commands on a seeded document and reads the outcome from transforms, node
// positions, sibling links, the undo list's action name and the text form. Most tests seed the
// tree and then select, because seeding leaves the objects unselected; the scrolling test uses a
// view of its own with a fixed paper and owner size.
class ViewCommandsTest : public UndoDocTest {};

TEST_F(ViewCommandsTest, NudgeFollowsTheScreenHalvesWithShiftAndMovesEveryLayer) {
    Seed();
    Select({p1, rect});
    view_.NudgeSelection(3, false);
    EXPECT_EQ(p1->transform.Numbers().tx, 1.0f);
    EXPECT_EQ(rect->transform.Numbers().tx, 1.0f);  // the other layer moves too
    EXPECT_STREQ(list_->UndoActionName(), "Translate");
    view_.NudgeSelection(0, true);
    // Direction 0 is up and Shift halves the step of 1 point; document y grows upwards, so ty
    // gains 0.5.
    EXPECT_EQ(p1->transform.Numbers().ty, 0.5f);
    // A quarter turn of the view: right on the screen is up in the document.
    view_.angle = 16384;
    Select({arc});
    view_.NudgeSelection(3, false);
    EXPECT_NEAR(arc->transform.Numbers().tx, 0.0f, 1e-6);
    EXPECT_NEAR(arc->transform.Numbers().ty, 1.0f, 1e-6);
}

TEST_F(ViewCommandsTest, NudgeMovesOnlyTheTaggedNodesOfAPath) {
    Seed();
    Select({p3});
    p3->TagNode(2, 0);
    const PathPoint before0 = p3->Nodes()[0];
    const PathPoint before2 = p3->Nodes()[2];
    view_.NudgeSelection(2, false);
    // With a node tagged the step goes into that node's own coordinates; a change of the transform
    // as well would shift it twice.
    EXPECT_TRUE(p3->transform.IsIdentity());
    EXPECT_EQ(p3->Nodes()[0].x, before0.x);
    EXPECT_EQ(p3->Nodes()[2].x, before2.x - 1.0f);
}

TEST_F(ViewCommandsTest, ADamagedNudgeDistanceGivesNoNonFiniteTransform) {
    Seed();
    Select({p1});
    for (double d : {0.0, -3.0, std::nan("")}) {
        seam::SetOptionValue("KeyBdTranslate", d);
        view_.NudgeSelection(0, false);
        EXPECT_TRUE(std::isfinite(p1->transform.Numbers().ty)) << d;
    }
    // The three steps add up: 0 leaves ty alone, -3 takes it to -3, and the NaN changes nothing.
    EXPECT_EQ(p1->transform.Numbers().ty, -3.0f);
    seam::ResetDefaultOptions();
}

// A view over a page of a given paper.
class PaperView : public TEditingView {
public:
    double width = 612, height = 792;
    bool CurrentPaperSize(double* w, double* h) const override {
        *w = width;
        *h = height;
        return true;
    }
};

TEST_F(ViewCommandsTest, ScrollStepsAQuarterAndStopsWhereTheCentreReachesTheSquare) {
    TestViewOwner owner(400, 300);
    PaperView view;
    view.SetOwner(&owner);
    view.xScale = view.yScale = 1.0;
    view.angle = 0;
    view.ScrollToOrigin(0, 792, false);
    view.ScrollByKey(3, false);
    EXPECT_EQ(view.originX, 100.0f);
    view.ScrollByKey(3, true);
    EXPECT_EQ(view.originX, 125.0f);  // a sixteenth of 400
    for (int i = 0; i < 40; ++i) view.ScrollByKey(3, false);
    // At scale 1 the centre lies 200 right of originX. Forty more steps of 100 would take originX
    // from 125 to 4125, but scrolling stops with the centre at 1836, three paper widths.
    EXPECT_EQ(view.originX + 200.0f, 1836.0f);
    // A view larger than the square: the later test decides.
    view.width = view.height = 1;
    for (int i = 0; i < 3; ++i) view.ScrollByKey(1, false);
    // Half the owner's height of 300 is 150 and y falls down the screen, so an origin of 148 puts
    // the centre at -2.
    EXPECT_EQ(view.originY, std::floor(-2.0 + 150.0 + 0.5));
    EXPECT_TRUE(std::isfinite(view.originX));
    view.SetOwner(nullptr);
}

TEST_F(ViewCommandsTest, UpOneOfAnObjectOverlappingNoLaterSiblingMovesItToTheEnd) {
    Seed();
    Select({clone});
    view_.DoArrangeCommand(1);
    GraphComp* last = l1->firstChild;
    while (last->next) last = last->next;
    // The clone spans x 100 to 120 and the arc, its one later sibling, ends at 60, so they do not
    // overlap.
    EXPECT_EQ(last, clone);
    EXPECT_STREQ(list_->UndoActionName(), "Up One");
    // Other values only suspend and resume the tool.
    const std::string before = Text();
    view_.DoArrangeCommand(7);
    EXPECT_EQ(Text(), before);
}

}  // namespace

namespace {

TEST_F(ViewCommandsTest, TheArrowPageAndDeleteKeysReachTheCommands) {
    Seed();
    Select({p1});
    {
        HeldKey right(VK_RIGHT);
        // 'c' names no command, so the view goes by the keys that are down.
        EXPECT_EQ(view_.KeyDown('c'), 1);
    }
    EXPECT_EQ(p1->transform.Numbers().tx, 1.0f);
    {
        HeldKey right(VK_RIGHT);
        HeldKey shift(VK_SHIFT);
        EXPECT_EQ(view_.KeyDown('c'), 1);
    }
    EXPECT_EQ(p1->transform.Numbers().tx, 1.5f);
    Select({clone});
    {
        HeldKey pageUp(VK_PRIOR);
        EXPECT_EQ(view_.KeyDown('c'), 1);
    }
    EXPECT_EQ(clone->next, nullptr);
    Select({rect});
    EXPECT_EQ(view_.KeyDown(TEditingView::kSpecialKey + VK_DELETE), 1);
    EXPECT_EQ(CompList(&l2->firstChild).FindOwnerList(rect, false).head, nullptr);
    EXPECT_STREQ(list_->UndoActionName(), "Delete");
    view_.UndoRedo(false, false);
    // Undo brings back the same object: the search is for the same pointer.
    EXPECT_NE(CompList(&l2->firstChild).FindOwnerList(rect, false).head, nullptr);
}

}  // namespace
