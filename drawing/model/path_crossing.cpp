// The editing tools' geometric questions of a path: the pointer on an open
// end, a lasso around every node, a knife line or a crossing polyline.
#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/geom/flatten.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_spans.h"

namespace {

// The pointer reaches a node less than this many pixels away in x and y.
constexpr std::int32_t kOpenEndReach = 5;
// The pixel extent the bounds are widened by (sqrt(18) truncated).
constexpr std::int16_t kOpenEndSlack = 4;
// Starting value for an inside-out box: the minima begin high and the maxima low, so the first leg
// merged in replaces all four.
constexpr float kLegBoxStart = 1e6f;

struct Box {
    float minX, minY, maxX, maxY;
    // The comparisons are inclusive, so boxes that only touch meet. Flat boxes count too, which
    // horizontal and vertical lines need.
    bool Meets(const Box& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
};

Box BoxOf(FloatPoint a, FloatPoint b) {
    return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Recomputes the bounds first if they are marked invalid, so the early rejections below never
// compare against outdated extents.
Box BoundsBox(GraphComp& c) {
    if (!c.BoundsValid()) c.ComputeBounds();
    return Box{c.bounds.minX, c.bounds.minY, c.bounds.maxX, c.bounds.maxY};
}

// The transform from a's coordinates to b's: a's, then the inverse of b's.
TransformHandle Between(const TransformHandle& a, const TransformHandle& b) {
    TransformHandle m;
    m.CopyFrom(a);
    TransformHandle inverse;
    inverse.CopyFrom(b);
    inverse.Invert();
    m.Concat(inverse);
    return m;
}

}  // namespace

// Returns 1 for the start of the path, -1 for its last real node and 0 for a miss. The position in
// out is written only on a hit, in document coordinates.
std::int16_t PathComp::HitOpenEnd(ViewTransform* view, std::int16_t x, std::int16_t y, FloatPoint& out) {
    if (!view || segmentCount_ != 1 || !HasGeometry() || !IsOpenPath()) return 0;
    const Box box = BoundsBox(*this);
    const FloatPoint q = DeviceToDocument(*view, DevicePoint16{x, y});
    const FloatPoint e0 = DeviceToDocument(*view, DevicePoint16{0, 0});
    const FloatPoint e1 = DeviceToDocument(*view, DevicePoint16{kOpenEndSlack, kOpenEndSlack});
    const double m = 1.0 / view->xScale;
    // The margin is the document size of the slack pixels plus 1 / xScale. The absolute values
    // keep it positive where a device axis runs against the document axis.
    const double ex = std::fabs(double{e1.x} - e0.x) + m, ey = std::fabs(double{e1.y} - e0.y) + m;
    if (q.x < box.minX - ex || q.x > box.maxX + ex || q.y < box.minY - ey || q.y > box.maxY + ey) return 0;
    // This has to come before the loop, because CurrentToDevice works from the view and object
    // transform made current here.
    SetCurrentViewAndObject(*view, transform, true);
    // The node at nodeCount_ - 1 is the closing one, so the far end is at nodeCount_ - 2. The
    // start is tried first and wins when both ends are within reach.
    for (const std::int32_t node : {0, nodeCount_ - 2}) {
        const FloatPoint p{nodes_[node].x, nodes_[node].y};
        const DevicePoint d = CurrentToDevice(p);
        // The comparison is strict: with the pointer at x = 100, an end at 104 is reached and one
        // at 105 is not. The 64-bit subtraction cannot overflow for distant nodes.
        if (std::abs(std::int64_t{d.x} - x) < kOpenEndReach && std::abs(std::int64_t{d.y} - y) < kOpenEndReach) {
            out = TransformPoint(transform, p);
            return node == 0 ? 1 : -1;
        }
    }
    return 0;
}

bool PathComp::InsideRect(GraphComp& region) {
    auto* lasso = comptype::IsPathFamily(region.TypeCode()) ? dynamic_cast<PathComp*>(&region) : nullptr;
    // Disjoint bounds rule out containment before any node is transformed. Touching bounds only
    // let the exact test go on.
    if (!lasso || !BoundsBox(*this).Meets(BoundsBox(region))) return false;
    const TransformHandle toRegion = Between(transform, lasso->transform);
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        // Only taggable nodes decide the answer. The nodes skipped here may lie outside the region
        // without changing it.
        if (!IsTaggableNode(i)) continue;
        // The region's containment makes its own transform current.
        const FloatPoint p = TransformPoint(toRegion, FloatPoint{nodes_[i].x, nodes_[i].y});
        if (!lasso->ContainsPoint(p.x, p.y, true)) return false;
    }
    return true;
}

// Tests the line p-q, given in document coordinates, against each segment and then against the
// components cached by a mapping.
bool PathComp::CrossesSegment(FloatPoint p, FloatPoint q) {
    if (segmentCount_ <= 0 || nodes_.Empty()) return false;
    const FloatPoint a = InverseTransformPoint(transform, p);
    // Relies on the inverse transform that the call for p has just made current, so the two lines
    // must stay in this order.
    const FloatPoint b = ApplyCurrentTransform(q);
    // A filled path is also crossed along the chord that closes it; an unfilled one only along its
    // drawn spans.
    const bool closingChordCounts = attr.IsFilled();
    bool crosses = false;
    bool lineKept = false;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan seg) {
        // Returning here only skips one segment, so the flag is what keeps later segments from
        // overwriting a crossing already found.
        if (crosses || seg.count < 2) return;
        ForEachPathSpan(
            nodes_.Data() + seg.start, seg.count, closingChordCounts,
            [&](const PathSpan& span) {
                if (span.curve) {
                    // The line of a-b is worked out once, at the first curve.
                    crosses = segbezierintersect(a, b, span.p, lineKept, nullptr) > 0;
                    // Stays set across segments, which is valid because a and b do not change
                    // during the walk.
                    lineKept = true;
                } else {
                    crosses = segintersect(a, b, span.p[0], span.p[1], nullptr) != 0;
                }
                return !crosses;
            },
            false);
    });
    if (crosses) return true;
    if (MapDefn* mapping = attr.RawMapping()) {
        for (GraphComp* c = mapping->cachedResult; c && !crosses; c = c->next)
            UnderTransform(*c, transform, [&] { crosses = c->CrossesSegment(p, q); });
    }
    return crosses;
}

bool PathComp::CrossesPolyline(const FloatPoint* points, std::int32_t count) {
    if (!points || count < 2 || segmentCount_ <= 0 || nodes_.Empty()) return false;
    const Box bounds = BoundsBox(*this);
    // A polyline of count points has count - 1 legs; used marks those whose box meets the path's
    // bounds.
    std::vector<bool> used(static_cast<std::size_t>(count - 1));
    bool any = false;
    for (std::int32_t k = 0; k + 1 < count; ++k) {
        used[k] = BoxOf(points[k], points[k + 1]).Meets(bounds);
        any = any || used[k];
    }
    if (!any) return false;
    std::vector<FloatPoint> own(static_cast<std::size_t>(count));
    own[0] = InverseTransformPoint(transform, points[0]);
    // Every point is converted, even those of unused legs, so own keeps the same indices as
    // points. The inverse made current for points[0] serves the rest.
    for (std::int32_t k = 1; k < count; ++k) own[k] = ApplyCurrentTransform(points[k]);
    Box legs{kLegBoxStart, kLegBoxStart, -kLegBoxStart, -kLegBoxStart};
    for (std::int32_t k = 0; k + 1 < count; ++k) {
        if (!used[k]) continue;
        // Boxes are rebuilt from the converted points, since a box taken in document coordinates
        // does not fit the path's own coordinates.
        const Box leg = BoxOf(own[k], own[k + 1]);
        legs = Box{std::min(legs.minX, leg.minX), std::min(legs.minY, leg.minY), std::max(legs.maxX, leg.maxX),
                   std::max(legs.maxY, leg.maxY)};
    }
    // The cached polyline when there is one, else the nodes (the control
    // polygon stands for the curves).
    const bool cached = polylineCount_ > 0 && !polyline_.Empty();
    const PathPoint* pts = cached ? polyline_.Data() : nodes_.Data();
    const std::int32_t n = cached ? polylineCount_ : nodeCount_;
    // The counts must come from the same source as the points: flattening changes how many points
    // a segment has.
    const std::int32_t* counts = cached ? polylineSegmentCounts_.Data() : segmentCounts_.Data();
    bool crosses = false;
    ForEachSegment(segmentCount_, counts, n, [&](std::int32_t, SegmentSpan seg) {
        for (std::int32_t i = seg.start; !crosses && i + 1 < seg.start + seg.count; ++i) {
            const std::uint8_t t = pts[i].Type();
            // An edge belongs to the node it starts from. Leaving the open end out keeps the gap
            // between the last real node and the closing node from counting as an edge.
            if (t == pointtype::kOpenEnd || t == pointtype::kClosing) continue;
            const FloatPoint u{pts[i].x, pts[i].y}, v{pts[i + 1].x, pts[i + 1].y};
            // One test against the joint box of all used legs spares most distant edges the inner
            // loop.
            if (!BoxOf(u, v).Meets(legs)) continue;
            for (std::int32_t k = 0; !crosses && k + 1 < count; ++k)
                crosses = used[k] && segintersect(u, v, own[k], own[k + 1], nullptr) != 0;
        }
    });
    return crosses;
}
