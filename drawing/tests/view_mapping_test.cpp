/*
 * Checks the mappings between object, document and device coordinates, forward and back, with
 * hand-computed points. The mapping calls also load shared state, gCurrentView and
 * gCurrentTransform, and CurrentToDevice, DeviceToCurrent and ApplyCurrentTransform then work from
 * whatever was loaded last. The order of calls in the later tests is therefore part of what they
 * check: moving a line changes which mapping is current.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/geom/view_mapping.h"

namespace {

// Each test gets a fresh fixture, so changes to view do not carry over, while gCurrentView is
// global and does. The scales are left at their defaults, which the first test expects to act as
// 1.
class ViewMappingTest : public testing::Test {
protected:
    ViewMappingTest() {
        view.angle = 0;
        view.originX = 100;
        view.originY = 200;
    }
    ViewTransform view;
};

TEST_F(ViewMappingTest, UnrotatedRoundTrip) {
    EXPECT_EQ(DocumentToDevice(view, FloatPoint{100, 200}), (DevicePoint{0, 0}));
    // Device y runs against document y: x is 110 - 100 = 10 and y is 200 - 180 = 20.
    EXPECT_EQ(DocumentToDevice(view, FloatPoint{110, 180}), (DevicePoint{10, 20}));
    const FloatPoint back = DeviceToDocument(view, DevicePoint16{10, 20});
    EXPECT_EQ(back.x, 110.0f);
    EXPECT_EQ(back.y, 180.0f);
    view.xScale = 2.0;
    view.yScale = 4.0;
    // The scales apply after the origin is subtracted: 10 * 2 = 20 and 20 * 4 = 80.
    EXPECT_EQ(DocumentToDevice(view, FloatPoint{110, 180}), (DevicePoint{20, 80}));
}

TEST_F(ViewMappingTest, RoundingAndLimits) {
    view.originX = 0;
    view.originY = 0;
    struct Case {
        float x, y;
        DevicePoint device;
    };
    // The limit acts on the point as a whole: x = 40000 survives beside y = 100, but becomes 30000
    // when only y fails its sign check.
    const Case cases[] = {
        {2.5f, -2.5f, {3, 3}},              // half up: 2.5 -> 3, and y = -(-2.5) = 2.5 -> 3
        {-2.5f, 2.5f, {-2, -2}},            // -2.5 -> -2
        {-0.6f, 0.6f, {-1, -1}},
        {1e10f, 0.0f, {30000, 0}},          // does not fit 32 bits
        {-1e10f, 0.0f, {-30000, 0}},
        {40000.0f, -100.0f, {40000, 100}},  // fits: not limited
        {40000.0f, 0.3f, {30000, 0}},       // y = -0.3 rounds to 0: the sign disagrees
        {NAN, 5.0f, {0, -5}},               // no NaN reaches an integer
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentToDevice(view, FloatPoint{c.x, c.y}), c.device) << c.x << "," << c.y;
        // With angle 0 both forms must agree, limits and rounding included.
        EXPECT_EQ(DocumentToDeviceUnrotated(view, FloatPoint{c.x, c.y}), c.device) << c.x << "," << c.y;
    }
}

TEST_F(ViewMappingTest, RotatedView) {
    view.originX = 0;
    view.originY = 0;
    view.angle = 16384;
    // An angle of 16384 is a quarter turn: the point that lands on device (1, 0) without rotation
    // lands on (0, -1).
    EXPECT_EQ(DocumentToDevice(view, FloatPoint{1, 0}), (DevicePoint{0, -1}));
    const FloatPoint back = DeviceToDocument(view, DevicePoint16{0, -1});
    EXPECT_NEAR(back.x, 1.0f, 1e-6);
    EXPECT_NEAR(back.y, 0.0f, 1e-6);
    // The unrotated form ignores the angle and leaves it loaded.
    EXPECT_EQ(DocumentToDeviceUnrotated(view, FloatPoint{1, 0}), (DevicePoint{1, 0}));
    EXPECT_EQ(gCurrentView.angle, 16384);
    view.angle = 5000;
    view.originX = 30;
    view.originY = -40;
    view.xScale = view.yScale = 3.0;
    for (float x : {-20.0f, 5.0f, 77.0f}) {
        // Rounding to whole device units moves the point by at most 0.71 along the diagonal, which
        // at scale 3 is about 0.24 in the document, well inside the tolerance of 0.5.
        const FloatPoint device = DocumentToDeviceF(view, FloatPoint{x, 2 * x});
        const FloatPoint doc = DeviceToDocument(view, DevicePoint16{static_cast<std::int16_t>(std::lround(device.x)),
                                                                    static_cast<std::int16_t>(std::lround(device.y))});
        EXPECT_NEAR(doc.x, x, 0.5);
        EXPECT_NEAR(doc.y, 2 * x, 0.5);
    }
}

TEST_F(ViewMappingTest, ObjectMappingAndTheContext) {
    TransformHandle t;
    t.Scale(2, 2).Translate(5, 0);
    // The object transform comes first: (50, 100) scales to (100, 200), moves to (105, 200), and
    // less the origin (100, 200) gives (5, 0).
    EXPECT_EQ(ObjectToDevice(view, t, FloatPoint{50, 100}), (DevicePoint{5, 0}));
    EXPECT_EQ(gCurrentView.documentOnly, 0);
    // No view or transform is passed here, so the right answer shows that the call above left the
    // combined mapping loaded.
    EXPECT_EQ(CurrentToDevice(FloatPoint{50, 100}), (DevicePoint{5, 0}));

    const FloatPoint object = DeviceToObject(view, t, DevicePoint16{5, 0});
    EXPECT_NEAR(object.x, 50, 1e-4);
    EXPECT_NEAR(object.y, 100, 1e-4);
    // The inverse stays current: device points come back in object coordinates.
    const FloatPoint again = DeviceToCurrent(DevicePoint16{5, 0});
    EXPECT_NEAR(again.x, 50, 1e-4);

    // True loads the mapping from object to device, false its inverse; the call after each one
    // uses it in that direction.
    SetCurrentViewAndObject(view, t, true);
    EXPECT_EQ(gCurrentView.documentOnly, 0);
    EXPECT_EQ(CurrentToDevice(FloatPoint{50, 100}), (DevicePoint{5, 0}));
    SetCurrentViewAndObject(view, t, false);
    const FloatPoint inverse = DeviceToCurrent(DevicePoint16{5, 0});
    EXPECT_NEAR(inverse.x, 50, 1e-4);

    // After SetCurrentView document points again, whatever was current.
    SetCurrentView(view);
    const FloatPoint document = DeviceToCurrent(DevicePoint16{5, 0});
    EXPECT_EQ(document.x, 105);
    EXPECT_EQ(document.y, 200);

    TransformHandle identity;
    // An identity object transform adds nothing to the view, so the state is marked as holding the
    // document mapping alone.
    SetCurrentViewAndObject(view, identity, true);
    EXPECT_EQ(gCurrentView.documentOnly, 1);
}

TEST(CurrentTransform, PointMapping) {
    TransformHandle move = TransformHandle::Translation(3, 4);
    const FloatPoint moved = TransformPoint(move, FloatPoint{1, 1});
    EXPECT_EQ(moved.x, 4);
    EXPECT_EQ(moved.y, 5);
    EXPECT_EQ(gCurrentTransform.translation, 1);
    // The translation is weighted by w and nothing is divided: x = 1 + 3 * 2 = 7, y = 1 + 4 * 2 =
    // 9, and w stays 2.
    const HomogeneousPoint h = TransformPoint3(move, HomogeneousPoint{1, 1, 2});
    EXPECT_EQ(h.x, 7);
    EXPECT_EQ(h.y, 9);
    EXPECT_EQ(h.w, 2);

    // A perspective whose denominator vanishes at the point divides by 1e-6.
    TransformMatrix m;
    // Here p1 and w are both 1, so at x = -1 the denominator is -1 + 1 = 0. With 1e-6 in its place
    // the point becomes -1 / 1e-6 and 2 / 1e-6.
    m.Set(0, 0, 1, 0, 0, 1, 1, 0, 1);
    TransformHandle p = TransformHandle::Matrix(m);
    const FloatPoint far = TransformPoint(p, FloatPoint{-1, 2});
    EXPECT_FLOAT_EQ(far.x, -1e6f);
    EXPECT_FLOAT_EQ(far.y, 2e6f);
    const HomogeneousPoint raw = TransformPoint3(p, HomogeneousPoint{-1, 2, 1});
    // The homogeneous form hands back the zero as it is; the replacement belongs to the divided
    // form alone.
    EXPECT_EQ(raw.w, 0);

    const FloatPoint inverse = InverseTransformPoint(move, FloatPoint{4, 5});
    EXPECT_EQ(inverse.x, 1);
    EXPECT_EQ(inverse.y, 1);
    EXPECT_EQ(ApplyCurrentTransform(FloatPoint{4, 5}).x, 1);  // the inverse stays current
}

}  // namespace
