// The view mapping's operations: origin and centre, scale, rotation, zoom
// and visibility. Angles turn through the path geometry's sine table, so the
// view and the objects turn by the same quantised amounts.
#include <algorithm>
#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "editing/seams.h"
#include "editing/view/folder_view.h"

// One value shared by all views. It starts as the tolerance for scale 1; ZoomStep and ZoomToRect
// renew it, while SetScale and SetState leave it as it is.
double gHitTolerance = 3.0;

namespace {

// The level at which a y scale counts as zero, and at which a moved origin
// counts as unmoved.
constexpr double kScaleZeroLevel = 5.0e12;
constexpr double kOriginMovedLevel = 3.0e9;

// Pixels of tolerance for the hit tests.
constexpr double kHitPixels = 3.0;

// A point of the document turned into the view's frame, as the mapping to the
// device turns it.
FloatPoint IntoViewFrame(FloatPoint p, const SinCos& sc) {
    // With cos 0 and sin 1, the point (1, 0) becomes (0, 1). Centre and origin are kept in this
    // turned frame.
    return FloatPoint{static_cast<float>(p.x * sc.cos - p.y * sc.sin), static_cast<float>(p.x * sc.sin + p.y * sc.cos)};
}

}  // namespace

// Here the origin is the input and the centre is derived; UpdateFromCentre works the other way
// round. Both scales must be nonzero.
void TFolderView::SetOrigin(FloatPoint p) {
    const DeviceRect bounds = ViewBounds();
    // Rounds in pixels and converts back: at scale 2, x 10.3 is 20.6 pixels, rounds to 21 and is
    // stored as 10.5.
    originX = static_cast<float>(std::floor(xScale * p.x + 0.5) / xScale);
    originY = static_cast<float>(std::floor(p.y * yScale + 0.5) / yScale);
    visibleWidth = bounds.right / xScale;
    visibleHeight = bounds.bottom / yScale;
    centreX = static_cast<float>(originX + visibleWidth * 0.5);
    // Document y grows upward and the origin is the top left corner, so the centre lies below it.
    centreY = static_cast<float>(originY - visibleHeight * 0.5);
}

void TFolderView::UpdateFromCentre() {
    const DeviceRect bounds = ViewBounds();
    visibleWidth = bounds.right / xScale;
    visibleHeight = bounds.bottom / yScale;
    const double ox = centreX - visibleWidth * 0.5;
    const double oy = centreY + visibleHeight * 0.5;
    originX = static_cast<float>(std::floor(xScale * ox + 0.5) / xScale);
    originY = static_cast<float>(std::floor(oy * yScale + 0.5) / yScale);
    // The centre is derived again from the snapped origin so that the two agree. For a width of
    // 101 at scale 1 and a centre of 50, the origin goes from -0.5 to 0 and the centre to 50.5.
    centreX = static_cast<float>(originX + visibleWidth * 0.5);
    centreY = static_cast<float>(originY - visibleHeight * 0.5);
}

void TFolderView::UpdateExtent() {
    const DeviceRect bounds = ViewBounds();
    visibleWidth = bounds.right / xScale;
    visibleHeight = bounds.bottom / xScale;
    centreX = static_cast<float>(originX + visibleWidth / 2);
    centreY = static_cast<float>(originY - visibleHeight / 2);
}

void TFolderView::SetScale(double sx, double sy) {
    xScale = sx;
    // A y scale of zero asks for uniform scaling. Both scales must be stored before SetOrigin
    // divides by them; the origin stays put apart from snapping, so the centre moves.
    yScale = IsFuzzyZero(sy, kScaleZeroLevel) ? sx : sy;
    SetOrigin(FloatPoint{originX, originY});
}

void TFolderView::SetScaleAndNotify(double sx, double sy, bool notify) {
    SetScale(sx, sy);
    if (!notify) return;
    NotifyOwner();
    UpdateZoomPopup();
}

void TFolderView::SetCentre(FloatPoint p) {
    centreX = p.x;
    centreY = p.y;
    UpdateFromCentre();
}

void TFolderView::ScrollToOrigin(float x, float y, bool notify) {
    SetOrigin(FloatPoint{x, y});
    if (notify) NotifyOwner();
}

void TFolderView::Refresh() {
    UpdateFromCentre();
    NotifyOwner();
}

// Origin and centre keep their numbers, so the view turns to a different part of the document;
// RotateKeepCentre holds the centre on the same document point.
void TFolderView::SetAngle(std::uint16_t newAngle, bool notify) {
    angle = newAngle;
    if (notify) NotifyOwner();
}

void TFolderView::RotateKeepCentre(std::uint16_t newAngle) {
    // The centre is stored in the turned frame, so it is turned back by the old angle and forward
    // by the new one. From angle 0 with centre (10, 0), a new angle with cos 0 and sin 1 gives (0,
    // 10).
    const SinCos old = LookupSinCos(angle);
    // The centre turned back by the old angle, into document coordinates.
    const double u = old.cos * centreX + old.sin * centreY;
    const double v = old.cos * centreY - old.sin * centreX;
    angle = newAngle;
    const SinCos now = LookupSinCos(angle);
    centreX = static_cast<float>(now.cos * u - now.sin * v);
    centreY = static_cast<float>(now.sin * u + now.cos * v);
    // Uses the extent already stored, so that must be current. The origin is not snapped to pixels
    // here as it is in SetOrigin.
    originX = static_cast<float>(centreX - visibleWidth / 2);
    originY = static_cast<float>(centreY + visibleHeight / 2);
}

void TFolderView::SetAngleKeepCentre(std::uint16_t newAngle, bool notify) {
    RotateKeepCentre(newAngle);
    if (notify) NotifyOwner();
}

void TFolderView::GetState(double* scale, std::uint16_t* stateAngle, FloatPoint* centre) {
    // Derives the centre from the origin first, overwriting the stored centre. Null outputs are
    // skipped.
    UpdateExtent();
    if (scale) *scale = xScale;
    if (stateAngle) *stateAngle = angle;
    if (centre) *centre = FloatPoint{centreX, centreY};
}

void TFolderView::SetState(double scale, std::uint16_t stateAngle, FloatPoint centre) {
    // The scale and centre must be in place before Refresh, which computes the origin from them.
    xScale = scale;
    yScale = scale;
    angle = stateAngle;
    centreX = centre.x;
    centreY = centre.y;
    Refresh();
}

bool TFolderView::IsDocRectVisible(const DeviceRect& device, float x1, float y1, float x2, float y2) const {
    const DevicePoint p1 = DocumentToDevice(*this, FloatPoint{x1, y1});
    const DevicePoint p2 = CurrentToDevice(FloatPoint{x2, y2});
    // Device y grows downward, so the smaller document corner p1 is the bottom left and p2 the top
    // right. Only strict comparisons reject, so touching edges count as visible.
    if (angle == 0)
        return !(device.left > p2.x || device.right < p1.x || device.top > p1.y || device.bottom < p2.y);
    const DevicePoint p3 = CurrentToDevice(FloatPoint{x1, y2});
    const DevicePoint p4 = CurrentToDevice(FloatPoint{x2, y1});
    // A turned box is tested by the upright rectangle around its corners, so the result can be
    // true when only that rectangle, not the box, meets the area.
    const std::int32_t left = std::min({p1.x, p2.x, p3.x, p4.x});
    const std::int32_t right = std::max({p1.x, p2.x, p3.x, p4.x});
    const std::int32_t top = std::min({p1.y, p2.y, p3.y, p4.y});
    const std::int32_t bottom = std::max({p1.y, p2.y, p3.y, p4.y});
    return !(device.left > right || device.right < left || bottom < device.top || device.bottom < top);
}

void TFolderView::NotifyOwner() {
    if (owner) owner->UpdateScrollExtent();
}

void TFolderView::UpdateZoomPopup() {
    if (owner) owner->ShowZoom(xScale);
}

double TFolderView::ZoomFactor(int index) const {
    if (index < 0 || index >= kZoomSteps) return 0.0;
    return zoomTable[index];
}

// Compares with the midpoints between neighbours, which needs an ascending table. Between 1 and
// 1.5 the midpoint is 1.25: a scale of 1.2 gives index 6, and 1.25 gives 7. Anything from 27.5 up,
// infinity included, gives the last index.
int TFolderView::ZoomIndex(double scale) const {
    for (int i = 0; i + 1 < kZoomSteps; ++i)
        if ((zoomTable[i] + zoomTable[i + 1]) / 2 > scale) return i;
    return kZoomSteps - 1;
}

void TFolderView::ZoomStep(bool zoomIn, const FloatPoint* anchor) {
    // A scale between entries counts as its nearest one: from 1.2, zooming in gives 1.5 and
    // zooming out 0.7.
    const int i = ZoomIndex(xScale);
    if (zoomIn ? i == kZoomSteps - 1 : i == 0) return;
    const double old = xScale;
    const double scale = zoomTable[zoomIn ? i + 1 : i - 1];
    xScale = scale;
    yScale = scale;
    if (anchor) {
        // Shrinks the distance from anchor to centre by the ratio of the scales, so it stays the
        // same in pixels. Going from 1 to 1.5 with the centre 100 points away leaves 66.67 points,
        // still 100 pixels.
        centreX = static_cast<float>(anchor->x + (centreX - anchor->x) * old / scale);
        centreY = static_cast<float>(anchor->y + (centreY - anchor->y) * old / scale);
    }
    UpdateFromCentre();
    InvalidateAll();
    gHitTolerance = kHitPixels / scale;
    NotifyOwner();
    UpdateZoomPopup();
}

void TFolderView::ZoomToRect(float x1, float y1, float x2, float y2, bool centreOnly) {
    const float oldScale = static_cast<float>(xScale);
    const float oldOriginX = originX;
    const float oldOriginY = originY;
    FloatPoint c1{x1, y1};
    FloatPoint c2{x2, y2};
    if (angle != 0) {
        const SinCos sc = LookupSinCos(angle);
        // Two opposite corners are enough, because their midpoint is still the rectangle's centre
        // after turning.
        c1 = IntoViewFrame(c1, sc);
        c2 = IntoViewFrame(c2, sc);
    }
    // The corners are in the view's frame now: mapped without turning again.
    const DevicePoint a = DocumentToDeviceUnrotated(*this, c1);
    const DevicePoint b = DocumentToDeviceUnrotated(*this, c2);
    if (!centreOnly) {
        const double dx = std::fabs(static_cast<double>(a.x) - b.x);
        const double dy = std::fabs(static_cast<double>(a.y) - b.y);
        const DeviceRect bounds = ViewBounds();
        const double w = bounds.right;
        const double h = bounds.bottom;
        // No extent on the deciding axis gives an infinite factor: the
        // largest entry.
        const double f = dx * h > dy * w ? w / dx : h / dy;
        // The cross products pick the axis that fills the view first. A 200 by 100 pixel rectangle
        // in an 800 by 600 view at scale 1 compares 120000 with 80000, so the width decides and
        // the factor is 4. Rounding to the nearest entry can overshoot: 3.6 also becomes 4, and
        // the rectangle then extends past the view.
        const double scale = zoomTable[ZoomIndex(xScale * f)];
        xScale = scale;
        yScale = scale;
    }
    // Must follow the scale change, since the origin is computed from the new scale.
    SetCentre(FloatPoint{(c1.x + c2.x) / 2, (c1.y + c2.y) / 2});
    NotifyOwner();
    const bool moved = !IsFuzzyZero(static_cast<double>(originX) - oldOriginX, kOriginMovedLevel) ||
                       !IsFuzzyZero(static_cast<double>(originY) - oldOriginY, kOriginMovedLevel);
    // Both scales are compared as floats because oldScale was narrowed; against the double, an
    // unchanged 0.7 would look different and force a redraw.
    if (static_cast<float>(xScale) != oldScale || moved) {
        InvalidateAll();
        UpdateZoomPopup();
    }
    gHitTolerance = kHitPixels / xScale;
    yScale = xScale;
    NotifyOwner();
}
