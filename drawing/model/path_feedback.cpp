// The marks drawn over a selected or edited path: control-point handles,
// direction darts, the stroke handle and the XOR outline of what moves.
#include <cmath>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "render/feedback.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// Draws the editing marks of a path straight into the current port. Node positions go through the
// path's transform and the view; offsets that must keep their size on screen are either added in
// device pixels or divided by the view's xScale first. The methods share the port's pen and brush
// stacks and the current view and object transform, so each checks its arguments before pushing,
// pops what it pushed, and sets the current transform again where later mapping relies on it. The
// moving outline is drawn in XOR mode, in which a second identical drawing takes the first away.
constexpr int kHandleRadius = 2;
constexpr int kSquareHalf = 3;
constexpr double kMarkSize = 3.0;
constexpr double kTaggedMarkSize = 4.0;
constexpr float kTrialWidth = 100.0f;
constexpr double kCrossBar = 2.5;
constexpr double kTailFrom = 4.0, kTailTo = 8.0;

// Vectors shorter than 0.001 have no dependable direction and give (1,0), so callers can count on
// a unit vector: (3,4) gives (0.6,0.8).
FloatPoint FeedbackUnit(double dx, double dy) {
    const double len2 = dx * dx + dy * dy;
    if (!(len2 >= 1e-6)) return FloatPoint{1.0f, 0.0f};
    const double len = std::sqrt(len2);
    return FloatPoint{static_cast<float>(dx / len), static_cast<float>(dy / len)};
}

FloatPoint Plus(FloatPoint a, double k, FloatPoint d) {
    return FloatPoint{static_cast<float>(a.x + k * d.x), static_cast<float>(a.y + k * d.y)};
}

void Line(DevicePoint a, DevicePoint b) {
    xMoveTo(gCurrentPort.deviceContext, a.x, a.y, nullptr);
    xLineTo(gCurrentPort.deviceContext, b.x, b.y);
}

// True when either coordinate differs by more than the tolerance; it keeps coinciding nodes from
// being used for a direction.
bool Differs(FloatPoint a, FloatPoint b) {
    return !(IsFuzzyZero(double{a.x} - b.x, gFuzzy5e12) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e12));
}

}  // namespace

// Draws the circle on the control point and a line from it to the anchor. Both points are in
// object coordinates and are mapped through `t` here.
void PathComp::DrawNodeHandle(ViewTransform* view, const TransformHandle& t, xPen* circlePen, xPen* linePen,
                              FloatPoint anchor, FloatPoint control) {
    xBrush* brush = HandleBrush();
    if (!view || !brush || !circlePen || !linePen) return;
    const DevicePoint a = ObjectToDevice(*view, t, anchor);
    const DevicePoint c = ObjectToDevice(*view, t, control);
    PushPen(circlePen);
    PushBrush(brush);
    xEllipse(gCurrentPort.deviceContext, c.x - kHandleRadius, c.y - kHandleRadius, c.x + kHandleRadius,
             c.y + kHandleRadius);
    // Replaces the pen on top of the stack instead of pushing another, so the single PopPen below
    // is enough.
    SetPen(linePen);
    Line(c, a);
    PopPen();
    PopBrush();
}

// The segment is the half-open range s to e, whose last node e - 1 is the closing node. With s = 0
// and e = 5 the mark at the end stands on node 3 and looks back through 2, 1, 0; the one at the
// start stands on node 0 and looks through 3, 2, 1. If all of these coincide with the anchor, the
// dart points along (1,0).
void PathComp::DrawDirectionMark(ViewTransform* view, std::int32_t s, std::int32_t e, bool atEnd) {
    xBrush* plain = MarkBrush();
    if (!view || !plain || nodes_.Empty() || s < 0 || e > nodeCount_ || e - s < 2) return;
    xBrush* brush = tagCount != 0 ? TaggedMarkBrush() : plain;
    SetCurrentTransform(transform);
    const std::int32_t anchorNode = atEnd ? e - 2 : s;
    const auto mapped = [&](std::int32_t i) { return ApplyCurrentTransform(FloatPoint{nodes_[i].x, nodes_[i].y}); };
    const FloatPoint a = mapped(anchorNode);
    // From the nearest earlier node that lies elsewhere (at the start, the
    // segment's last real nodes, which it follows cyclically).
    FloatPoint d{1.0f, 0.0f};
    for (std::int32_t i = atEnd ? e - 3 : e - 2; i >= (atEnd ? s : s + 1); --i) {
        const FloatPoint q = mapped(i);
        if (!Differs(q, a)) continue;
        d = FeedbackUnit(double{a.x} - q.x, double{a.y} - q.y);
        break;
    }
    const bool anchorTagged = (nodes_[anchorNode].flags & PathPoint::kTagged) != 0;
    // Dividing by the scale keeps the dart the same size at any zoom: 3 pixels are 1.5 document
    // units at scale 2.
    const double size = (anchorTagged ? kTaggedMarkSize : kMarkSize) / view->xScale;
    // On a path with tagged nodes the other darts take the tagged brush, so a tagged anchor stands
    // out by the plain brush and its larger size.
    if (anchorTagged) brush = plain;
    const FloatPoint v{static_cast<float>(d.x * size), static_cast<float>(d.y * size)};
    const FloatPoint n{-v.y, v.x};
    // An arrowhead with a notched back. For an anchor at (0,0) and v = (3,0) the corners are
    // (-1.5,0), (-3,3), (3,0) and (-3,-3), the tip being the third.
    const FloatPoint dart[4] = {Plus(a, -0.5, v), Plus(Plus(a, -1.0, v), 1.0, n), Plus(a, 1.0, v),
                                Plus(Plus(a, -1.0, v), -1.0, n)};
    POINT device[4];
    for (int k = 0; k < 4; ++k) {
        const DevicePoint p = DocumentToDevice(*view, dart[k]);
        device[k] = POINT{p.x, p.y};
    }
    PushBrush(brush);
    xPolygon(gCurrentPort.deviceContext, device, 4);
    PopBrush();
    // The mapping above changed the current transform, so view and object are set again for
    // callers that map through them.
    SetCurrentViewAndObject(*view, transform, true);
}

void PathComp::DrawStrokeHandle(ViewTransform* view, xPen* linePen, xPen* circlePen, xBrush* circleBrush) {
    if (!view || !attr.StrokeMapping() || !HasGeometry() || !linePen || !circlePen || !circleBrush) return;
    const FloatPoint h = TransformPoint(transform, StrokeHandlePoint());
    // The handle's direction, also when the width is 0: where a handle of a
    // wide stroke would stand.
    const float width = attr.strokeWidth;
    // The trial width keeps the sign, so the direction is found on the side where the real handle
    // stands; a width of 0 takes the positive side.
    attr.strokeWidth = width < 0.0f ? -kTrialWidth : kTrialWidth;
    const FloatPoint s = TransformPoint(transform, StrokeHandlePoint());
    attr.strokeWidth = width;
    StrokeHandlePoint();  // the stored sw point is the real handle's again
    // An open path ends at its open-end node, the last but one. Otherwise the closing node is
    // used.
    const std::int32_t endNode = nodes_[nodeCount_ - 2].Type() == pointtype::kOpenEnd ? nodeCount_ - 2 : nodeCount_ - 1;
    const FloatPoint e = TransformPoint(transform, FloatPoint{nodes_[endNode].x, nodes_[endNode].y});
    const FloatPoint d = FeedbackUnit(double{s.x} - e.x, double{s.y} - e.y);
    const double unit = 1.0 / view->xScale;
    // The direction turned by a right angle and scaled to 2.5 pixels: one arm of the cross bar,
    // drawn on both sides of the handle.
    const FloatPoint t{static_cast<float>(-d.y * kCrossBar * unit), static_cast<float>(d.x * kCrossBar * unit)};
    const auto dev = [&](FloatPoint p) { return DocumentToDevice(*view, p); };
    PushPen(linePen);
    Line(dev(e), dev(h));
    Line(dev(Plus(h, 1.0, t)), dev(h));
    Line(dev(Plus(h, -1.0, t)), dev(h));
    // The tail leaves the first 4 pixels beyond the handle free and ends at 8, where the circle
    // stands.
    Line(dev(Plus(h, kTailFrom * unit, d)), dev(Plus(h, kTailTo * unit, d)));
    SetPen(circlePen);
    PushBrush(circleBrush);
    const DevicePoint c = dev(Plus(h, kTailTo * unit, d));
    xEllipse(gCurrentPort.deviceContext, c.x - kHandleRadius, c.y - kHandleRadius, c.x + kHandleRadius + 1,
             c.y + kHandleRadius + 1);
    PopPen();
    PopBrush();
}

// Shows only what moves with node `moving` or with the tagged nodes. To take the outline away
// again, the call has to be repeated with the same positions, tags and `moving`, before any of
// them changes.
void PathComp::DrawOutline(ViewTransform* view, std::int32_t moving, int) {
    xPen* pen = FeedbackPen();
    xBrush* handle = HandleBrush();
    xBrush* tagBrush = TagBrush();
    if (!view || !pen || !handle || !tagBrush || !HasGeometry()) return;
    PushPen(pen);
    PushBrush(handle);
    HDC dc = gCurrentPort.deviceContext;
    // The old mode is kept and put back at the end, as the device context would otherwise go on
    // drawing in XOR.
    const int oldRop = dc ? SetROP2(dc, R2_XORPEN) : 0;
    SetCurrentViewAndObject(*view, transform, true);
    const auto tagged = [&](std::int32_t i) { return (nodes_[i].flags & PathPoint::kTagged) != 0; };
    const auto moves = [&](std::int32_t i) { return i == moving || tagged(i); };
    const auto smooth = [&](std::int32_t i) { return (nodes_[i].flags & PathPoint::kJointMask) != 0; };
    const auto device = [&](std::int32_t i) { return CurrentToDevice(FloatPoint{nodes_[i].x, nodes_[i].y}); };
    const auto square = [&](std::int32_t i) {
        if (!moves(i)) return;
        // The brush is set back to the handle brush after each square, so the next figure does not
        // inherit the tag brush.
        SetBrush(tagged(i) ? tagBrush : handle);
        const DevicePoint p = device(i);
        xRectangle(gCurrentPort.deviceContext, p.x - kSquareHalf, p.y - kSquareHalf, p.x + kSquareHalf,
                   p.y + kSquareHalf);
        SetBrush(handle);
    };
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan seg) {
        // Counting the closing node, fewer than three nodes means fewer than two real ones, which
        // make no line.
        if (seg.count < 3) return;
        const std::int32_t first = seg.start, last = seg.start + seg.count - 2;  // the last real node
        const auto at = [&](std::int32_t k) {  // cyclic over the real nodes
            const std::int32_t real = last - first + 1;
            // The remainder is negative for a negative left side in C++, hence the correction.
            // With real nodes 0 to 3, at(4) is 0, and at(-1) goes from -1 to 3.
            std::int32_t rel = (k - first) % real;
            if (rel < 0) rel += real;
            return first + rel;
        };
        for (std::int32_t i = first; i <= last; ++i) {
            const std::uint8_t type = nodes_[i].Type();
            if (pointtype::IsLinePoint(type) || type == pointtype::kSplineFirst || type == pointtype::kSplineInner ||
                type == pointtype::kSplineLast) {
                const std::int32_t next = i + 1;  // the closing node after the last real node
                // The line may run to the closing node itself, but whether that end moves is asked
                // of the first real node, to which at() maps it.
                if (type != pointtype::kOpenEnd && (moves(i) || moves(at(next)))) Line(device(i), device(next));
                square(i);
            } else if (pointtype::IsBezierStart(type)) {
                const std::int32_t c1 = at(i + 1), c2 = at(i + 2), end = at(i + 3);
                // At a smooth joint, moving the control point on the far side also turns the near
                // one, so this curve changes although none of its own four nodes was picked.
                const bool across = (smooth(i) && moves(at(i - 1))) || (smooth(end) && moves(at(i + 4)));
                if (moves(i) || moves(end) || c1 == moving || c2 == moving || across) {
                    const FloatPoint b[4] = {{nodes_[i].x, nodes_[i].y},
                                             {nodes_[c1].x, nodes_[c1].y},
                                             {nodes_[c2].x, nodes_[c2].y},
                                             {nodes_[end].x, nodes_[end].y}};
                    DrawSplineSegment(b, 0.0);
                }
                square(i);
            } else if (type == pointtype::kControl1 || type == pointtype::kControl2) {
                const bool first1 = type == pointtype::kControl1;
                const std::int32_t anchor = at(first1 ? i - 1 : i + 1);
                const std::int32_t other = at(first1 ? i + 2 : i - 2);
                const std::int32_t across = at(first1 ? i - 2 : i + 2);
                // A handle is shown when just one end of its curve moves, when the control point
                // is itself moved, or when its partner across a smooth joint is. A segment of four
                // nodes is one curve closed on itself: anchor and other are the same node, so the
                // first test cannot succeed and the tagged anchor is asked directly.
                const bool show = moves(anchor) != moves(other) || i == moving ||
                                  (smooth(anchor) && across == moving) || (seg.count == 4 && tagged(anchor));
                if (show) {
                    DrawNodeHandle(view, transform, pen, pen, FloatPoint{nodes_[anchor].x, nodes_[anchor].y},
                                   FloatPoint{nodes_[i].x, nodes_[i].y});
                    // The following nodes are mapped by CurrentToDevice, which depends on the
                    // current view and object, so these are set again after the handle's own
                    // mapping.
                    SetCurrentViewAndObject(*view, transform, true);
                }
            }
        }
    });
    if (dc) SetROP2(dc, oldRop);
    PopBrush();
    PopPen();
}
