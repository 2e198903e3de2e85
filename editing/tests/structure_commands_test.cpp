// The structure commands: a compound of nested outlines cuts a hole (on
// pixels), arcs are converted before they are combined, a compound is
// released into its segments in order, reversing keeps a path's shape, and
// Invert Selection inverts node tags under a node tool.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editing/document/folder.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/tool_box.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

// A closed box, counter-clockwise from (x0, y0), filled, not stroked.
PathComp* StructureBox(float x0, float y0, float x1, float y1) {
    // Every box gets the same turn, so a hole can only come from the command turning the inner
    // one.
    const FloatPoint points[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    path->attr.SetFillRGBBytes(200, 0, 0);
    // Without a stroke, pixels at the edges come from the fill alone.
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    // Tests read bounds right after building a box, so they have to be current here.
    path->ComputeBounds();
    return path;
}

class StructureCommandsTest : public UndoDocTest {};

TEST_F(StructureCommandsTest, ACompoundOfNestedBoxesTurnsTheInnerOneAndShowsAHole) {
    constexpr int kSide = 150;
    TestViewOwner owner(kSide, kSide);
    GraphComp* head = nullptr;
    TEditingView view;
    view.SetOwner(&owner);
    view.ResetState(1);
    view.angle = 0;
    view.originX = 0.0f;
    view.originY = static_cast<float>(kSide);
    PathComp* outer = StructureBox(10, 10, 140, 140);
    PathComp* inner = StructureBox(50, 50, 100, 100);
    // A precondition: with opposite turns the hole would appear without the command reversing
    // anything.
    ASSERT_EQ(outer->Orientation(), inner->Orientation());
    // The list works on the local head pointer, so the test owns the chain and has to free it
    // itself.
    view.objects = CompList(&head);
    view.objects.Append(outer);
    view.objects.Append(inner);
    outer->Select(true);
    inner->Select(true);
    view.MakeCompound();
    ASSERT_EQ(head, outer);  // the first selected path took the other
    EXPECT_EQ(outer->next, nullptr);
    EXPECT_EQ(outer->SegmentCount(), 2);
    EXPECT_TRUE(outer->attr.IsFilled());

    PushBitmapPort(kSide, kSide, 3);
    // The bitmap is painted white first, because the hole is recognized by the background showing
    // through.
    FillBitmapRectWithRop(RECT{0, 0, kSide, kSide}, WHITENESS);
    view.drawing.Draw(view, RECT{0, 0, kSide, kSide});
    ASSERT_NE(gCurrentPort.bmp, nullptr);
    const COLORREF red = outer->attr.FillColorRef();
    // The first two points lie in the ring between the boxes, at 25 (10 to 50) and at 125 (100 to
    // 140), and 75 is the centre. All three give the same answer if y is flipped within the 150
    // pixels.
    EXPECT_EQ(gCurrentPort.bmp->GetPixel(25, 25), red);
    EXPECT_EQ(gCurrentPort.bmp->GetPixel(125, 75), red);
    EXPECT_EQ(gCurrentPort.bmp->GetPixel(75, 75), RGB(255, 255, 255));  // the hole
    destroyport();
    // The owner is detached and the chain freed, then the list is emptied so that the view doesn't
    // keep the address of a head whose components are gone.
    view.SetOwner(nullptr);
    DeleteCompChain(&head);
    view.objects = CompList();
}

TEST_F(StructureCommandsTest, MakeCompoundConvertsArcsAndNeedsTwoPaths) {
    Seed();
    Select({p1});
    const std::string before = Text();
    view_.MakeCompound();
    EXPECT_EQ(Text(), before);  // one path changes nothing
    // The refused command leaves no undo step either.
    EXPECT_TRUE(list_->Empty());
    Select({p1, arc});
    view_.MakeCompound();
    EXPECT_EQ(p1->SegmentCount(), 2);
    // An arc is recognized by both bits of 0x11 being set, so the mask is compared with the full
    // value; one bit alone is allowed.
    for (GraphComp* c = l1->firstChild; c; c = c->next) EXPECT_FALSE((c->TypeCode() & 0x11) == 0x11);
    EXPECT_STREQ(list_->UndoActionName(), "Make Compound");
}

TEST_F(StructureCommandsTest, APathTheCompoundCannotTakeStaysInTheDocument) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    PathComp* box = StructureBox(0, 0, 10, 10);
    auto* empty = new PathComp();  // no segments: nothing to append
    PathComp* other = StructureBox(20, 0, 30, 10);
    // The path without segments stands between the two boxes, so the command must pass over it and
    // still reach the last one.
    for (PathComp* p : {box, empty, other}) {
        view_.objects.Append(p);
        p->Select(true);
    }
    view_.MakeCompound();
    EXPECT_EQ(box->SegmentCount(), 2);
    EXPECT_EQ(box->next, empty);
    EXPECT_EQ(empty->next, nullptr);
    DeleteCompChain(&head);
    view_.objects = CompList();
}

TEST_F(StructureCommandsTest, ReleaseCompoundGivesOnePathPerSegmentInOrder) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    PathComp* a = StructureBox(0, 0, 10, 10);
    PathComp* b = StructureBox(100, 0, 110, 10);
    PathComp* c = StructureBox(200, 0, 210, 10);
    for (PathComp* p : {a, b, c}) {
        view_.objects.Append(p);
        p->Select(true);
    }
    view_.MakeCompound();
    ASSERT_EQ(a->SegmentCount(), 3);
    // Selected again so that the release doesn't depend on what selection MakeCompound leaves.
    a->Select(true);
    view_.ReleaseCompound();
    std::vector<float> lefts;
    for (GraphComp* x = head; x; x = x->next) {
        x->ComputeBounds();
        lefts.push_back(x->bounds.minX);
        EXPECT_EQ(static_cast<PathComp*>(x)->SegmentCount(), 1);
    }
    // The chain order must match the order of joining: a at 0, b at 100, c at 200.
    EXPECT_EQ(lefts, (std::vector<float>{0, 100, 200}));
    EXPECT_STREQ(list_->UndoActionName(), "Release Compound");
    DeleteCompChain(&head);
    view_.objects = CompList();
}

TEST_F(StructureCommandsTest, ReversingAClosedPathKeepsItsShapeAndTurnsItsOrder) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    PathComp* box = StructureBox(0, 0, 10, 20);
    view_.objects.Append(box);
    box->Select(true);
    const int turn = box->Orientation();
    const std::int32_t nodes = box->NodeCount();
    // A copy, since the path's own bounds are computed again after the reversal.
    const FloatBounds bounds = box->bounds;
    view_.ReversePaths();
    box->ComputeBounds();
    // The turn must change while extent and node count stay, which rules out a path that was
    // merely left alone or rebuilt differently.
    EXPECT_NE(box->Orientation(), turn);
    EXPECT_EQ(box->bounds.minX, bounds.minX);
    EXPECT_EQ(box->bounds.maxY, bounds.maxY);
    EXPECT_EQ(box->NodeCount(), nodes);
    view_.UndoRedo(false, false);
    EXPECT_EQ(box->Orientation(), turn);
    DeleteCompChain(&head);
    view_.objects = CompList();
}

TEST_F(StructureCommandsTest, InvertSelectionInvertsNodeTagsUnderANodeTool) {
    Seed();
    TBx box(MakeRecordingTool);
    // The global points at a local object, so it is cleared again before the test returns.
    gToolBox = &box;
    box.SelectTool(kToolRows[kNodeSelection].command, false);
    Select({p3});
    p3->TagNode(0, 0);
    view_.InvertSelection();
    EXPECT_NE(p3->IsSelected(), 0);
    EXPECT_EQ(p3->tagCount, 3);  // the other three of its four nodes
    // p1 was not selected, and inverting selects it even under the node tool.
    EXPECT_NE(p1->IsSelected(), 0);
    // With the object tool the objects' selection is inverted, tags aside.
    box.SelectTool(kToolRows[kObjSelection].command, false);
    view_.InvertSelection();
    EXPECT_EQ(p3->IsSelected(), 0);
    EXPECT_EQ(p1->IsSelected(), 0);
    gToolBox = nullptr;
}

TEST_F(StructureCommandsTest, TheKAndSlashKeysMakeACompoundAndReversePaths) {
    Seed();
    Select({p1, p3});
    EXPECT_EQ(view_.KeyDown('k'), 1);
    EXPECT_EQ(p1->SegmentCount(), 2);
    EXPECT_STREQ(list_->UndoActionName(), "Make Compound");
    // Copied before the reversal, which rewrites the nodes in place.
    const PathPoint first = p1->Nodes()[0];
    EXPECT_EQ(view_.KeyDown('/'), 1);
    EXPECT_STREQ(list_->UndoActionName(), "Reverse Path");
    EXPECT_FALSE(p1->Nodes()[0].x == first.x && p1->Nodes()[0].y == first.y);
}

TEST_F(StructureCommandsTest, APageShowingAGroupsInsideClosesWhenTheGroupGoes) {
    Seed();
    auto page = std::make_unique<Folder>();
    auto other = std::make_unique<Folder>();
    page->view = other->view = &view_;
    page->currentList = &g->firstChild;
    other->currentList = &l2->firstChild;
    // The view holds plain pointers while the unique_ptrs own the folders, so the page list is
    // cleared before a folder is replaced or destroyed.
    view_.pages = {page.get(), other.get()};
    Select({g});
    view_.UngroupSelection();
    EXPECT_EQ(page->view, nullptr);
    EXPECT_EQ(page->currentList, nullptr);
    EXPECT_EQ(other->view, &view_);  // a page of another list stays
    // The result is the number of pages closed. The second call finds none, as the first has
    // already detached the page.
    EXPECT_EQ(view_.ClosePagesInside(&l2->firstChild), 1);
    EXPECT_EQ(view_.ClosePagesInside(&l2->firstChild), 0);
    view_.pages.clear();

    // Undoing a grouping dissolves the group: its pages close too.
    Select({p1, arc});
    view_.GroupSelection();
    GraphComp* made = nullptr;
    // The new group is found by its content: a group in the layer whose first child is p1.
    for (GraphComp* c = l1->firstChild; c; c = c->next)
        if (comptype::IsGroupFamily(c->TypeCode()) && ChildSlot(c) && *ChildSlot(c) == p1) made = c;
    ASSERT_NE(made, nullptr);
    page = std::make_unique<Folder>();
    page->view = &view_;
    // This address lies inside the group that the undo dissolves, so the page must let go of it.
    page->currentList = ChildSlot(made);
    view_.pages = {page.get()};
    view_.UndoRedo(false, false);
    EXPECT_EQ(page->currentList, nullptr);
    view_.pages.clear();
}

}  // namespace
