// The view mapping's operations: the zoom table, origin snapping, scale,
// rotation, zooming and visibility, with the owner's notices.
#include <cmath>

#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/view/folder_view.h"

namespace {

class ViewTransformTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        view_.angle = 0;
        view_.SetOwner(&owner_);
    }
    void TearDown() override {
        view_.SetOwner(nullptr);
        EditingTest::TearDown();
    }

    TestViewOwner owner_{400, 300};
    TFolderView view_;
};

TEST_F(ViewTransformTest, ZoomTableAndIndexByMidpoints) {
    const double table[] = {0.125, 0.175, 0.25, 0.35, 0.5, 0.7, 1, 1.5, 2, 3, 4, 6, 8, 11, 16, 23, 32};
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(view_.ZoomFactor(i), table[i]) << i;
        EXPECT_EQ(view_.ZoomIndex(table[i]), i) << i;
    }
    EXPECT_EQ(view_.ZoomFactor(-1), 0.0);
    EXPECT_EQ(view_.ZoomFactor(17), 0.0);
    struct Case {
        double scale;
        int index;
    };
    const Case cases[] = {{1.25, 7}, {1.24, 6}, {0.01, 0}, {0.0, 0}, {100.0, 16}, {27.5, 16}, {27.49, 15}};
    for (const Case& c : cases) EXPECT_EQ(view_.ZoomIndex(c.scale), c.index) << c.scale;
}

TEST_F(ViewTransformTest, SetOriginSnapsToWholeDevicePixels) {
    view_.SetScale(2.0, 2.0);
    view_.SetOrigin(FloatPoint{10.3f, 7.1f});
    EXPECT_FLOAT_EQ(view_.originX, 10.5f);  // 20.6 pixels round to 21
    EXPECT_FLOAT_EQ(view_.originY, 7.0f);   // 14.2 to 14
    EXPECT_DOUBLE_EQ(view_.visibleWidth, 200.0);
    EXPECT_DOUBLE_EQ(view_.visibleHeight, 150.0);
    EXPECT_FLOAT_EQ(view_.centreX, 110.5f);
    EXPECT_FLOAT_EQ(view_.centreY, -68.0f);
}

TEST_F(ViewTransformTest, SetScaleTakesTheXScaleForAFuzzyZeroY) {
    view_.SetScale(2.0, 0.0);
    EXPECT_EQ(view_.yScale, 2.0);
    view_.SetScale(2.0, 1e-4);  // below 2^-11: zero at the scale level
    EXPECT_EQ(view_.yScale, 2.0);
    view_.SetScale(2.0, 3.0);
    EXPECT_EQ(view_.yScale, 3.0);
}

TEST_F(ViewTransformTest, UpdateFromCentreMovesTheCentreByAtMostHalfAPixel) {
    view_.SetScale(3.0, 3.0);
    view_.SetCentre(FloatPoint{100.123f, -50.456f});
    EXPECT_NEAR(view_.centreX, 100.123f, 0.5 / 3.0);
    EXPECT_NEAR(view_.centreY, -50.456f, 0.5 / 3.0);
    const double px = view_.originX * 3.0;  // on a whole pixel, as far as a float holds it
    EXPECT_NEAR(px, std::round(px), 1e-4);
}

TEST_F(ViewTransformTest, AQuarterTurnAndBackKeepsTheCentre) {
    view_.SetScale(2.0, 2.0);
    view_.SetCentre(FloatPoint{120.0f, 80.0f});
    view_.RotateKeepCentre(16384);
    // The centre is held in the turned frame: a quarter turn maps (x, y) to (-y, x).
    EXPECT_NEAR(view_.centreX, -80.0f, 1e-3);
    EXPECT_NEAR(view_.centreY, 120.0f, 1e-3);
    view_.RotateKeepCentre(0);
    EXPECT_NEAR(view_.centreX, 120.0f, 0.25);
    EXPECT_NEAR(view_.centreY, 80.0f, 0.25);
    EXPECT_FLOAT_EQ(view_.originX, view_.centreX - 100.0f);
    EXPECT_FLOAT_EQ(view_.originY, view_.centreY + 75.0f);
}

TEST_F(ViewTransformTest, RotationUsesTheQuantisedSineTable) {
    // Angles 1 and 2 round to 0 and 4 units: (angle + 2) down to a multiple of 4.
    view_.SetCentre(FloatPoint{1000.0f, 0.0f});
    view_.RotateKeepCentre(1);
    EXPECT_EQ(view_.centreY, 0.0f);
    view_.RotateKeepCentre(2);
    EXPECT_FLOAT_EQ(view_.centreY, static_cast<float>(1000.0 * std::sin(4 * M_PI / 32768.0)));
}

TEST_F(ViewTransformTest, ZoomStepKeepsTheAnchorAndStopsAtEitherEnd) {
    view_.SetCentre(FloatPoint{200.0f, 150.0f});
    const FloatPoint anchor{100.0f, 100.0f};
    const DevicePoint before = DocumentToDevice(view_, anchor);
    view_.ZoomStep(true, &anchor);
    EXPECT_EQ(view_.xScale, 1.5);
    EXPECT_EQ(view_.yScale, 1.5);
    EXPECT_DOUBLE_EQ(gHitTolerance, 2.0);
    const DevicePoint after = DocumentToDevice(view_, anchor);
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
    EXPECT_EQ(owner_.scrollExtentNotices, 1);
    EXPECT_EQ(owner_.zoomsShown, std::vector<double>{1.5});
    ASSERT_EQ(owner_.invalidated.size(), 1u);  // the whole view, grown by 11
    EXPECT_EQ(owner_.invalidated[0], (RRect16{-11, -11, 311, 411}));

    view_.SetScale(32.0, 32.0);
    owner_.ClearLogs();
    view_.ZoomStep(true, nullptr);
    view_.SetScale(0.125, 0.125);
    view_.ZoomStep(false, nullptr);
    EXPECT_EQ(view_.xScale, 0.125);
    EXPECT_EQ(owner_.scrollExtentNotices, 0);
    EXPECT_TRUE(owner_.zoomsShown.empty());
    EXPECT_TRUE(owner_.invalidated.empty());
}

TEST_F(ViewTransformTest, ZoomToRectPicksTheNearestEntryOnTheDecidingAxis) {
    struct Case {
        float x1, y1, x2, y2;
        double scale;
    };
    // The view is 400 x 300 pixels at scale 1.
    const Case cases[] = {
        {0, 0, 800, 100, 0.5},      // twice as wide
        {0, 0, 1200, 10, 0.35},     // three times: 0.333 is nearer 0.35 than 0.25
        {0, 0, 100, 600, 0.5},      // twice as high: height decides
        {50, 50, 50, 50, 32},       // no extent: the largest entry
        {0, 0, 40, 30, 11},         // ten times smaller: 10 is past the midpoint 9.5 of 8 and 11
    };
    for (const Case& c : cases) {
        view_.SetScale(1.0, 1.0);
        view_.ZoomToRect(c.x1, c.y1, c.x2, c.y2, false);
        EXPECT_EQ(view_.xScale, c.scale) << c.x2 << " x " << c.y2;
        EXPECT_EQ(view_.yScale, c.scale);
        EXPECT_DOUBLE_EQ(gHitTolerance, 3.0 / c.scale);
        EXPECT_NEAR(view_.centreX, (c.x1 + c.x2) / 2, 0.5 / c.scale);
        EXPECT_NEAR(view_.centreY, (c.y1 + c.y2) / 2, 0.5 / c.scale);
    }
}

TEST_F(ViewTransformTest, ZoomToRectNotifiesTwiceAndInvalidatesOnlyWhenSomethingMoved) {
    view_.ZoomToRect(0, 0, 800, 100, false);
    EXPECT_EQ(owner_.scrollExtentNotices, 2);
    EXPECT_EQ(owner_.zoomsShown, std::vector<double>{0.5});
    EXPECT_EQ(owner_.invalidated.size(), 1u);

    owner_.ClearLogs();
    view_.ZoomToRect(0, 0, 800, 100, false);  // the same again: nothing moved
    EXPECT_EQ(owner_.scrollExtentNotices, 2);
    EXPECT_TRUE(owner_.zoomsShown.empty());
    EXPECT_TRUE(owner_.invalidated.empty());
}

TEST_F(ViewTransformTest, ZoomToRectCentreOnlyKeepsTheScale) {
    view_.SetScale(2.0, 2.0);
    view_.ZoomToRect(10, 20, 5000, 30, true);
    EXPECT_EQ(view_.xScale, 2.0);
    EXPECT_NEAR(view_.centreX, 2505.0f, 0.25);
    EXPECT_NEAR(view_.centreY, 25.0f, 0.25);
}

TEST_F(ViewTransformTest, ZoomToRectOfARotatedViewCentresTheRectangle) {
    view_.angle = 8192;  // an eighth of a turn
    view_.ZoomToRect(100, 100, 300, 200, false);
    // The rectangle's centre lands in the middle of the view.
    const DevicePoint centre = DocumentToDevice(view_, FloatPoint{200.0f, 150.0f});
    EXPECT_NEAR(centre.x, 200, 1);
    EXPECT_NEAR(centre.y, 150, 1);
    // Its turned height (about 212 points) decides: 300 / 212 goes to 1.5.
    EXPECT_EQ(view_.xScale, 1.5);
}

TEST_F(ViewTransformTest, IsDocRectVisibleIncludesSharedEdges) {
    // Scale 1, origin (0, 0): document (x, y) is device (x, -y).
    view_.SetOrigin(FloatPoint{0.0f, 0.0f});
    const DeviceRect device{10, 10, 20, 20};
    struct Case {
        float x1, y1, x2, y2;
        bool visible;
    };
    const Case cases[] = {
        {20, -15, 30, -12, true},   // left edge on the device's right edge
        {0, -15, 10, -12, true},    // right edge on the device's left edge
        {12, -10, 15, -5, true},    // bottom edge on the device's top edge
        {12, -25, 15, -20, true},   // top edge on the device's bottom edge
        {21, -15, 30, -12, false},  // one pixel beyond
        {12, -25, 15, -21, false},
    };
    for (const Case& c : cases) EXPECT_EQ(view_.IsDocRectVisible(device, c.x1, c.y1, c.x2, c.y2), c.visible) << c.x1;
}

TEST_F(ViewTransformTest, IsDocRectVisibleOfARotatedViewUsesTheFourCorners) {
    view_.angle = 16384;  // a quarter turn
    view_.SetOrigin(FloatPoint{0.0f, 0.0f});
    // The box (0, 0)-(10, 50) turns into the frame box (-50, 0)-(0, 10):
    // device x -50..0, y -10..0. Only the turned corners find it.
    EXPECT_TRUE(view_.IsDocRectVisible(DeviceRect{-30, -5, -20, -2}, 0, 0, 10, 50));
    EXPECT_FALSE(view_.IsDocRectVisible(DeviceRect{5, -5, 20, -2}, 0, 0, 10, 50));
}

TEST_F(ViewTransformTest, AViewWithoutAnOwnerMeasures1000AndNotifiesNobody) {
    TFolderView alone;
    alone.angle = 0;
    EXPECT_EQ(alone.ViewBounds(), (DeviceRect{0, 0, 1000, 1000}));
    alone.SetOrigin(FloatPoint{0.0f, 0.0f});
    EXPECT_DOUBLE_EQ(alone.visibleWidth, 1000.0);
    alone.ZoomStep(true, nullptr);
    alone.ZoomToRect(0, 0, 10, 10, false);
    EXPECT_EQ(owner_.scrollExtentNotices, 0);
}

TEST_F(ViewTransformTest, GetStateAndSetState) {
    view_.SetState(4.0, 0, FloatPoint{50.0f, 60.0f});
    EXPECT_EQ(owner_.scrollExtentNotices, 1);
    double scale = 0;
    std::uint16_t angle = 1;
    FloatPoint centre;
    view_.GetState(&scale, &angle, &centre);
    EXPECT_EQ(scale, 4.0);
    EXPECT_EQ(angle, 0);
    EXPECT_NEAR(centre.x, 50.0f, 0.125);
    EXPECT_NEAR(centre.y, 60.0f, 0.125);
}

}  // namespace
