// The spans of one segment of a path as the measuring and crossing tests see
// them: straight spans between nodes and cubic pieces (Bezier spans,
// B-spline spans in Bezier form, tangent arcs), walked in node order by the
// flattening's node walk. Internal to the path's geometry units.
#pragma once

#include <cstdint>
#include <utility>

#include "drawing/geom/flatten.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/graph_comp.h"

struct PathSpan {
    // A cubic piece (four points) or a straight span (the first two).
    bool curve = false;
    FloatPoint p[4];
    // The segment-relative index of the node the span starts at.
    std::int32_t node = 0;
};

// Calls f(span) -> bool (false stops the walk) for every span of the count
// nodes of one segment: a straight span from each line point (types 0, 8,
// 13, and 1 when openEnd is set) to the next node, and every cubic piece.
// Other points (controls out of place, the closing node) yield nothing. With
// mapped set the points go through the current transform.
template <class F>
void ForEachPathSpan(const PathPoint* seg, std::int32_t count, bool openEnd, F&& f, bool mapped = true) {
    const auto map = [&](FloatPoint q) { return mapped ? ApplyCurrentTransform(q) : q; };
    SegmentWalk walk(seg, count);
    NodeWalkItem item;
    while (walk.Next(item)) {
        PathSpan span;
        span.node = item.node;
        if (item.kind == NodeWalkItem::Kind::kPiece) {
            span.curve = true;
            for (int k = 0; k < 4; ++k) span.p[k] = map(item.piece[k]);
        } else {
            const std::uint8_t t = seg[item.node].Type();
            const bool line = t == pointtype::kLine || t == pointtype::kLine2 || t == pointtype::kLine3 ||
                              (openEnd && t == pointtype::kOpenEnd);
            if (!line || item.node + 1 >= count) continue;
            span.p[0] = map(FloatPoint{seg[item.node].x, seg[item.node].y});
            span.p[1] = map(FloatPoint{seg[item.node + 1].x, seg[item.node + 1].y});
        }
        if (!f(static_cast<const PathSpan&>(span))) return;
    }
}

// Runs f with the component's transform replaced by transform (the results
// of a Flexbone mapping are kept in the path's coordinates).
template <class F>
void UnderTransform(GraphComp& c, TransformHandle& transform, F&& f) {
    std::swap(c.transform, transform);
    f();
    std::swap(c.transform, transform);
}
