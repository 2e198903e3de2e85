/*
 * Converts points among device pixels, document points and an object's own coordinates through two
 * globals, gCurrentView and gCurrentTransform. A call that takes a view loads its scales and
 * origin first, then sends the point through shared mapping code that works in doubles and answers
 * in floats or rounded device integers. On the way to the device an object transform comes before
 * the view mapping; on the way back it comes after. CurrentToDevice and DeviceToCurrent load
 * nothing, so their answers depend on whichever calls last changed the globals.
 */
#include "drawing/geom/view_mapping.h"

#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"

CurrentView gCurrentView;
CurrentTransform gCurrentTransform;

namespace {


// Kept apart from LoadView so that DocumentToDeviceUnrotated leaves the angle alone; a later
// per-point call then pairs the new scales and origin with the old angle.
void LoadScalesAndOrigin(const ViewTransform& view) {
    gCurrentView.xScale = ToFloat(view.xScale);
    gCurrentView.yScale = ToFloat(view.yScale);
    gCurrentView.originX = view.originX;
    gCurrentView.originY = view.originY;
}

void LoadView(const ViewTransform& view) {
    LoadScalesAndOrigin(view);
    gCurrentView.angle = view.angle;
    // At angle 0 sine and cosine keep the values of an earlier view, so readers must test the
    // angle before using them.
    if (view.angle != 0) {
        const SinCos sc = LookupSinCos(view.angle);
        gCurrentView.sine = ToFloat(sc.sin);
        gCurrentView.cosine = ToFloat(sc.cos);
    }
}

bool FitsDevice(double rounded, double real) {
    // The sign test rejects negatives that round up to zero: -0.3 rounds to 0 and counts as not
    // fitting, which sends both coordinates through Limited, so (-0.3, 40000) becomes (0, 30000).
    return rounded >= -2147483648.0 && rounded <= 2147483647.0 && ((rounded < 0) == (real < 0));
}

std::int32_t Limited(double rounded, double real) {
    if (real > kDeviceLimit) return kDeviceLimit;
    if (real < -kDeviceLimit) return -kDeviceLimit;
    if (!(rounded >= -kDeviceLimit && rounded <= kDeviceLimit)) return 0;  // NaN
    return static_cast<std::int32_t>(rounded);
}

// Rounds half up and limits as the header says; no NaN or out-of-range
// value reaches the integer conversion.
DevicePoint RoundToDevice(float x, float y) {
    const double rx = std::floor(static_cast<double>(x) + 0.5);
    const double ry = std::floor(static_cast<double>(y) + 0.5);
    if (FitsDevice(rx, x) && FitsDevice(ry, y)) return DevicePoint{static_cast<std::int32_t>(rx), static_cast<std::int32_t>(ry)};
    return DevicePoint{Limited(rx, x), Limited(ry, y)};
}

// Step 1 of the document-to-device mapping through the current view.
FloatPoint DeviceRealPoint(FloatPoint p, bool rotated) {
    const CurrentView& v = gCurrentView;
    const double x = p.x;
    const double y = p.y;
    if (rotated && v.angle != 0) {
        const double c = v.cosine;
        const double s = v.sine;
        // The origin is stored in the rotated frame, so the point is rotated before the origin is
        // subtracted.
        return FloatPoint{ToFloat((x * c - y * s - v.originX) * v.xScale), ToFloat((v.originY - (x * s + y * c)) * v.yScale)};
    }
    // With origin (10, 100) and scale 2, document point (15, 90) lands on (10, 20).
    return FloatPoint{ToFloat((x - v.originX) * v.xScale), ToFloat((v.originY - y) * v.yScale)};
}

DevicePoint MapToDevice(FloatPoint p) {
    const FloatPoint real = DeviceRealPoint(p, true);
    return RoundToDevice(real.x, real.y);
}

// Undoes DeviceRealPoint in reverse order: scale, origin, then the transposed rotation. Both
// scales are divisors and must not be 0.
FloatPoint MapFromDevice(DevicePoint16 p) {
    const CurrentView& v = gCurrentView;
    const float x = ToFloat(p.x / static_cast<double>(v.xScale) + v.originX);
    const float y = ToFloat(v.originY - p.y / static_cast<double>(v.yScale));
    if (v.angle == 0) return FloatPoint{x, y};
    const double c = v.cosine;
    const double s = v.sine;
    return FloatPoint{ToFloat(x * c + y * s), ToFloat(y * c - x * s)};
}

bool ObjectTransformApplies() { return !gCurrentView.documentOnly && !gCurrentTransform.identity; }

}  // namespace

void SetCurrentView(const ViewTransform& view) {
    LoadView(view);
    gCurrentView.documentOnly = 1;
}

void SetCurrentViewAndObject(const ViewTransform& view, const TransformHandle& transform, bool direct) {
    LoadView(view);
    if (direct) {
        SetCurrentTransform(transform);
    } else {
        // Inverting a copy leaves the caller's handle as it was. The inverse suits later
        // DeviceToCurrent calls, the direct transform CurrentToDevice.
        TransformHandle inverse;
        inverse.CopyFrom(transform);
        inverse.Invert();
        SetCurrentTransform(inverse);
    }
    gCurrentView.documentOnly = gCurrentTransform.identity;
}

FloatPoint DeviceToDocument(const ViewTransform& view, DevicePoint16 p) {
    LoadView(view);
    gCurrentView.documentOnly = 1;
    return MapFromDevice(p);
}

FloatPoint DeviceToObject(const ViewTransform& view, const TransformHandle& transform, DevicePoint16 p) {
    LoadView(view);
    const FloatPoint document = MapFromDevice(p);
    const FloatPoint object = InverseTransformPoint(transform, document);
    // Lets later DeviceToCurrent calls go on through the inverse left current; an identity is
    // still skipped by its own flag.
    gCurrentView.documentOnly = 0;
    return object;
}

FloatPoint DeviceToCurrent(DevicePoint16 p) {
    const FloatPoint document = MapFromDevice(p);
    return ObjectTransformApplies() ? ApplyCurrentTransform(document) : document;
}

DevicePoint DocumentToDevice(const ViewTransform& view, FloatPoint p) {
    LoadView(view);
    gCurrentView.documentOnly = 1;
    return MapToDevice(p);
}

DevicePoint DocumentToDeviceUnrotated(const ViewTransform& view, FloatPoint p) {
    LoadScalesAndOrigin(view);
    gCurrentView.documentOnly = 1;
    const FloatPoint real = DeviceRealPoint(p, false);
    return RoundToDevice(real.x, real.y);
}

FloatPoint DocumentToDeviceF(const ViewTransform& view, FloatPoint p) {
    LoadView(view);
    return DeviceRealPoint(p, true);
}

DevicePoint ObjectToDevice(const ViewTransform& view, const TransformHandle& transform, FloatPoint p) {
    const FloatPoint document = TransformPoint(transform, p);
    // Read after TransformPoint, which has just replaced the identity flag.
    gCurrentView.documentOnly = gCurrentTransform.identity;
    LoadView(view);
    return MapToDevice(document);
}

DevicePoint CurrentToDevice(FloatPoint p) {
    const FloatPoint document = ObjectTransformApplies() ? ApplyCurrentTransform(p) : p;
    return MapToDevice(document);
}

void SetCurrentTransform(const TransformHandle& transform) {
    gCurrentTransform.identity = transform.IsIdentity() ? 1 : 0;
    gCurrentTransform.translation = transform.IsTranslation() ? 1 : 0;
    // For an identity the numbers of the previous transform stay behind, so the flag must be
    // tested before they are used.
    if (!transform.IsIdentity()) gCurrentTransform.numbers = transform.Numbers();
}

FloatPoint ApplyCurrentTransform(FloatPoint p) {
    const CurrentTransform& t = gCurrentTransform;
    const TransformMatrix& m = t.numbers;
    if (t.identity) return p;
    const double x = p.x;
    const double y = p.y;
    if (t.translation) return FloatPoint{ToFloat(x + m.tx), ToFloat(y + m.ty)};
    double d = ToFloat(x * m.p1 + y * m.p2 + m.w);
    // A numerator of 2 then gives 2,000,000 instead of a division by zero.
    if (IsFuzzyZero(d, gFuzzy5e10)) d = 1e-6;
    return FloatPoint{ToFloat((x * m.m11 + y * m.m21 + m.tx) / d), ToFloat((x * m.m12 + y * m.m22 + m.ty) / d)};
}

HomogeneousPoint ApplyCurrentTransform3(HomogeneousPoint p) {
    const CurrentTransform& t = gCurrentTransform;
    const TransformMatrix& m = t.numbers;
    if (t.identity) return p;
    const double x = p.x;
    const double y = p.y;
    const double w = p.w;
    // Scaling the offset by w keeps the later division right: x = 1, w = 2 and tx = 3 give 7, and
    // 7 / 2 = 0.5 + 3.
    if (t.translation) return HomogeneousPoint{ToFloat(x + w * m.tx), ToFloat(y + w * m.ty), p.w};
    return HomogeneousPoint{ToFloat(x * m.m11 + y * m.m21 + w * m.tx), ToFloat(x * m.m12 + y * m.m22 + w * m.ty),
                            ToFloat(x * m.p1 + y * m.p2 + w * m.w)};
}

FloatPoint TransformPoint(const TransformHandle& transform, FloatPoint p) {
    SetCurrentTransform(transform);
    return ApplyCurrentTransform(p);
}

HomogeneousPoint TransformPoint3(const TransformHandle& transform, HomogeneousPoint p) {
    SetCurrentTransform(transform);
    return ApplyCurrentTransform3(p);
}

FloatPoint InverseTransformPoint(const TransformHandle& transform, FloatPoint p) {
    TransformHandle inverse;
    inverse.CopyFrom(transform);
    inverse.Invert();
    SetCurrentTransform(inverse);
    return ApplyCurrentTransform(p);
}
