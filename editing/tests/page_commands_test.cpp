// The page tabs' places, the stroke page's anchors, the node operations and
// zooming to the selection or to everything visible.
#include <gtest/gtest.h>

#include "drawing/model/map_defn.h"
#include "editing/document/folder.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/undo_support.h"
#include "strokes/stroke_capture.h"

namespace {

class PageCommandsTest : public UndoDocTest {};

TEST_F(PageCommandsTest, PageTabsAsATable) {
    struct Case {
        int x, y, pages, first, shown, expected;
    };
    // Tabs of pages 2 and 3 at 44-154 and 154-264; page 4 did not fit and
    // has 264-319; the view's right edge is at 600.
    const Case cases[] = {
        {10, 25, 5, 2, 2, 9999}, {10, 5, 5, 2, 2, 9999},   {10, 5, 5, 3, 2, 2},     {44, 5, 5, 2, 2, 2},
        {154, 5, 5, 2, 2, 2},    {155, 5, 5, 2, 2, 3},     {264, 5, 5, 2, 2, 3},    {265, 5, 5, 2, 2, 4},
        {319, 5, 5, 2, 2, 4},    {320, 5, 5, 2, 2, 9999},  {300, 5, 4, 2, 2, 9999}, {499, 5, 5, 2, 2, 9999},
        {500, 5, 5, 2, 2, 1},    {549, 5, 5, 2, 2, 1},     {550, 5, 5, 2, 2, 0},    {600, 5, 5, 2, 2, 0},
        {601, 5, 5, 2, 2, 9999}, {600, 20, 5, 2, 2, 9999},
    };
    view_.cachedBounds = DeviceRect{0, 0, 600, 400};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " y " << c.y << " pages " << c.pages << " first " << c.first);
        view_.pageCount = static_cast<std::int16_t>(c.pages);
        view_.firstTabShown = static_cast<std::int16_t>(c.first);
        view_.tabsShown = static_cast<std::int16_t>(c.shown);
        EXPECT_EQ(view_.PageTabAt(c.x, c.y), c.expected);
    }
}

TEST_F(PageCommandsTest, ZoomingToAnEmptySelectionNeitherZoomsNorNotifies) {
    Seed();
    TestViewOwner owner(400, 300);
    view_.SetOwner(&owner);
    view_.xScale = view_.yScale = 1.0;
    owner.ClearLogs();
    view_.ZoomToSelection(false);
    EXPECT_EQ(view_.xScale, 1.0);
    EXPECT_TRUE(owner.zoomsShown.empty());
    EXPECT_EQ(owner.scrollExtentNotices, 0);
    // The rectangle alone: it fills the view, centred.
    Select({rect});
    view_.ZoomToSelection(false);
    EXPECT_NEAR(view_.centreX, 230.0f, 1.0f);
    EXPECT_NEAR(view_.centreY, 220.0f, 1.0f);
    EXPECT_GT(view_.xScale, 1.0);
    // Z with a modifier zooms to the selection, Shift+A fits everything.
    view_.SetScale(1.0, 1.0);
    {
        HeldKey control(VK_CONTROL);
        EXPECT_EQ(view_.KeyDown('z'), 1);
    }
    EXPECT_GT(view_.xScale, 1.0);
    {
        HeldKey shift(VK_SHIFT);
        EXPECT_EQ(view_.KeyDown('a'), 1);
    }
    EXPECT_LT(view_.xScale, 1.0);  // the text has no bounds of its own: the fit is wide
    view_.SetOwner(nullptr);
}

TEST_F(PageCommandsTest, FitAllLeavesHiddenLayersOut) {
    TestViewOwner owner(400, 300);
    view_.SetOwner(&owner);
    view_.xScale = view_.yScale = 1.0;
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    auto* near = new Layer(UndoPath(0, 0, 11), nullptr, nullptr, true);
    auto* far = new Layer(UndoPath(1000, 0, 11), nullptr, nullptr, true);
    view_.objects.Append(near);
    view_.objects.Append(far);
    view_.ZoomToFitAll();
    EXPECT_NEAR(view_.centreX, 550.0f, 5.0f);  // whole pixels at a small scale
    far->visible = 0;
    view_.ZoomToFitAll();
    EXPECT_NEAR(view_.centreX, 50.0f, 1.0f);
    EXPECT_NEAR(view_.centreY, 5.0f, 1.0f);
    DeleteCompChain(&head);
    view_.objects = CompList(&head_);
    view_.SetOwner(nullptr);
}

TEST_F(PageCommandsTest, NodeOperationsTouchOnlyPathsWithTaggedNodes) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    // Two curves meeting at a corner (the handles around node 3 are not in
    // line); smoothing it moves them.
    const FloatPoint points[7] = {{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, 20}, {50, 20}, {60, 0}};
    auto* curve = new PathComp();
    curve->InitFromPoints(PathComp::kBezierList, 7, points, nullptr, nullptr, false);
    curve->ComputeBounds();
    PathComp* untagged = UndoPath(0, 100);
    view_.objects.Append(curve);
    view_.objects.Append(untagged);
    auto text = [&] {
        RMemoryStream stream;
        WriteCompList(stream, head);
        return stream.Text();
    };
    // The object menu's four operations, each undone to the text before.
    for (std::int32_t op : {nodeop::kCorner, nodeop::kSmooth, nodeop::kSymmetric, nodeop::kLinked}) {
        SCOPED_TRACE(op);
        const std::string before = text();
        curve->TagNode(3, 0);
        view_.ApplyNodeOperation(op);
        EXPECT_STREQ(list_->UndoActionName(), "Edit Node");
        if (op == nodeop::kSmooth || op == nodeop::kSymmetric) {
            EXPECT_NE(text(), before);
        }
        view_.UndoRedo(false, false);
        EXPECT_SAME_TEXT(text(), before);
    }
    DeleteCompChain(&head);
    view_.objects = CompList(&head_);
}

TEST_F(PageCommandsTest, AStrokePagesAnchoredPathsKeepTheirShapeInThePagesAnchor) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    PathComp* path = UndoPath(0, 0, 4);
    view_.objects.Append(path);
    path->AddAnchor(0.0);
    path->AddAnchor(1.0);
    ASSERT_GE(path->AnchorListOf(0)->count, 2);
    // The shape changes; the page's anchor (0, without a document) takes it.
    path->TagNode(1, 0);
    const TransformHandle shift = TransformHandle::Translation(0, 5);
    PathHit none;
    path->NodeOpInView(nodeop::kMapTagged, &none, &shift, false);
    const PathPoint moved = path->Nodes()[1];
    view_.pageMode = 0;
    seam::SaveAnchorShapes(&view_, head);  // not a stroke page: nothing
    EXPECT_NE(path->GetNodeAnchor(1, 0).y, moved.y);
    view_.pageMode = Folder::kModeStrokePage;
    seam::SaveAnchorShapes(&view_, head);
    EXPECT_EQ(path->GetNodeAnchor(1, 0).y, moved.y);
    EXPECT_EQ(path->Nodes()[1].y, moved.y);
    view_.pageMode = 0;
    DeleteCompChain(&head);
    view_.objects = CompList(&head_);
}

}  // namespace
