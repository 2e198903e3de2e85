// The editing view's class: construction, the owner's services, and the
// slots of graphics that reach the view once the editing seams are in.
#include <gtest/gtest.h>

#include "drawing/seams.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/editing_view.h"
#include "render/seams.h"

namespace {

// The owner records what a view asks of it. Tests make their own views as locals, so they can also
// try a view with no owner, and the owner outlives each view that points to it.
class EditingViewTest : public EditingTest {
protected:
    TestViewOwner owner_{400, 300};
};

TEST_F(EditingViewTest, ConstructionSetsTheViewsStartValues) {
    TEditingView view;
    EXPECT_EQ(view.Owner(), nullptr);
    EXPECT_EQ(view.pageMode, -1);
    EXPECT_EQ(view.resetWord1, 1);
    EXPECT_EQ(view.resetWord2, 1);
    EXPECT_EQ(view.gridSpacing, 18.0);
    EXPECT_EQ(view.contentChanged, 1);
    EXPECT_TRUE(view.cachedTransform1.IsIdentity());
    EXPECT_TRUE(view.cachedTransform2.IsIdentity());
    EXPECT_EQ(view.port.kind, NoPORT);
    EXPECT_EQ(view.port.deviceContext, nullptr);
    EXPECT_EQ(view.xScale, 1.0);
    EXPECT_EQ(view.angle, kUnsetViewAngle);
    EXPECT_EQ(view.rulerUnit, 72.0);
    EXPECT_EQ(view.edState, nullptr);
    EXPECT_EQ(view.redrawTimer, nullptr);
    EXPECT_EQ(view.buttonState, 0);
    EXPECT_EQ(view.pageCount, 0);
    EXPECT_FALSE(view.GridOn());
}

// A view without an owner reports a fixed 1000 by 1000 area. An owner's empty area is passed on as
// it is and does not bring that default back.
TEST_F(EditingViewTest, ViewBoundsComeFromTheOwnersVisibleArea) {
    TEditingView view;
    EXPECT_EQ(view.ViewBounds(), (DeviceRect{0, 0, 1000, 1000}));
    view.SetOwner(&owner_);
    EXPECT_EQ(view.ViewBounds(), (DeviceRect{0, 0, 400, 300}));
    owner_.SetVisibleSize(0, 0);
    EXPECT_EQ(view.ViewBounds(), (DeviceRect{0, 0, 0, 0}));
}

// The recorded rects run top, left, bottom, right, unlike DeviceRect's left, top, right, bottom.
// So {10, 20, 30, 40} grown by 11 becomes top 9, left -1, bottom 51, right 41.
TEST_F(EditingViewTest, InvalidateAndValidateGrowBy11AndNarrowTo16Bits) {
    TEditingView view;
    view.SetOwner(&owner_);
    view.InvalidateArea(DeviceRect{10, 20, 30, 40}, 7, false);
    // Values beyond 16 bits are held at the limits and do not wrap: left -40011 becomes -32768,
    // and right 40011 and bottom 100011 become 32767. A wrapped edge could turn the rect inside
    // out.
    view.InvalidateArea(DeviceRect{-40000, 0, 40000, 100000}, 0, true);
    view.InvalidateAll();
    view.ValidateArea(DeviceRect{0, 0, 5, 5});
    ASSERT_EQ(owner_.invalidated.size(), 3u);
    EXPECT_EQ(owner_.invalidated[0], (RRect16{9, -1, 51, 41}));
    EXPECT_EQ(owner_.invalidated[1], (RRect16{-11, -32768, 32767, 32767}));
    EXPECT_EQ(owner_.invalidated[2], (RRect16{-11, -11, 311, 411}));
    ASSERT_EQ(owner_.validated.size(), 1u);
    EXPECT_EQ(owner_.validated[0], (RRect16{-11, -11, 16, 16}));

    owner_.SetVisible(false);  // a hidden view invalidates nothing
    view.InvalidateAll();
    EXPECT_EQ(owner_.invalidated.size(), 3u);
    // With no owner both calls do nothing, so the validated count stays at 1.
    view.SetOwner(nullptr);
    view.InvalidateAll();
    view.ValidateArea(DeviceRect{0, 0, 5, 5});
    EXPECT_EQ(owner_.validated.size(), 1u);
}

// The calls made before SetOwner must leave no trace, which is why one zoom and one centre request
// are expected although each is called twice. A null rect stands for the whole visible area, 400
// by 300.
TEST_F(EditingViewTest, DrawNowAndTheRelaysGoToTheOwner) {
    TEditingView view;
    view.DrawRectNow(nullptr);  // no owner: nothing
    view.SetZoom(2.0);
    view.CenterContent();
    view.SetOwner(&owner_);
    const DeviceRect r{1, 2, 3, 4};
    view.DrawRectNow(&r);
    view.DrawRectNow(nullptr);
    view.SetZoom(2.0);
    view.CenterContent();
    ASSERT_EQ(owner_.drawn.size(), 2u);
    EXPECT_EQ(owner_.drawn[0].right, 3);
    EXPECT_EQ(owner_.drawn[1].right, 400);
    EXPECT_EQ(owner_.drawn[1].bottom, 300);
    EXPECT_EQ(owner_.zoomsSet, std::vector<double>{2.0});
    EXPECT_EQ(owner_.centreRequests, 1);
}

TEST_F(EditingViewTest, GraphicsReachesTheViewThroughTheInstalledSeams) {
    TEditingView view;
    view.SetOwner(&owner_);
    // A new view's angle is the unset value, so the angle and origin are given before anything is
    // mapped between document and device.
    view.angle = 0;
    view.SetOrigin(FloatPoint{0.0f, 0.0f});
    seam::InvalidateArea(&view, DeviceRect{0, 0, 10, 10}, true);
    ASSERT_EQ(owner_.invalidated.size(), 1u);
    seam::InvalidateWholeView(&view);
    EXPECT_EQ(owner_.invalidated.size(), 2u);
    EXPECT_EQ(seam::ViewBounds(&view), (DeviceRect{0, 0, 400, 300}));
    EXPECT_EQ(seam::EditingViewBounds(&view).right, 400);
    // Inclusive edges: graphics' own default leaves the right edge out.
    EXPECT_TRUE(seam::IsDocRectVisible(view, DeviceRect{10, 10, 20, 20}, 20, -15, 30, -12));
    // The document rect begins at x = 20, just where the device rect ends. Its y from -15 to -12
    // maps to 12 to 15 on the device, well inside 10 to 20, so the shared edge alone decides.
    EXPECT_FALSE(seam::DefaultIsDocRectVisible(view, DeviceRect{10, 10, 20, 20}, 20, -15, 30, -12));
    gHitTolerance = 0.75;
    EXPECT_EQ(seam::HitTolerance(&view), 0.75);
    // The addresses are compared, not the values: both seams must hand out the editor state's own
    // attributes, so that a change made through them is seen everywhere.
    EXPECT_EQ(seam::CurrentAttributes(), &gEdState->currentAttributes);
    EXPECT_EQ(seam::EditorAttributes(), &gEdState->currentAttributes);

    // A bare mapping that is no editing view gets graphics' defaults.
    ViewTransform bare;
    // The seams take any mapping and must tell an editing view from a plain one. This call reaches
    // no owner, so the count stays at 2, and the bounds fall back to 1000.
    seam::InvalidateArea(&bare, DeviceRect{0, 0, 10, 10}, true);
    EXPECT_EQ(owner_.invalidated.size(), 2u);
    EXPECT_EQ(seam::EditingViewBounds(&bare).right, 1000);
}

// A destroyed view must not stay behind in gEditingView. The inner scope ends the view's life, and
// the default view takes its place.
TEST_F(EditingViewTest, DestroyingTheCurrentViewFallsBackToTheDefaultView) {
    TEditingView standIn;
    gDefaultEditingView = &standIn;
    {
        TEditingView view;
        gEditingView = &view;
        EXPECT_EQ(seam::CurrentEditingView(), &view);
    }
    EXPECT_EQ(gEditingView, &standIn);
    // When the default view itself is detached there is nothing to fall back to, so the current
    // view becomes null.
    standIn.Detach();
    EXPECT_EQ(gEditingView, nullptr);
    gDefaultEditingView = nullptr;
}

}  // namespace
