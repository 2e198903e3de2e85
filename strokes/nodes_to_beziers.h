// The Bezier normal form of path nodes: plain points, cubic spans (a start
// of type 2 followed by control points 3 and 4) and closing nodes. B-spline
// runs become cubic spans, equal neighbouring plain points merge, degenerate
// cubics collapse to a plain point or vanish.
#pragma once

#include <cstdint>

#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

namespace bezierform {
// Split every emitted cubic at its middle.
constexpr std::uint8_t kHalve = 1;
// Emitted starts (a cubic's, or the plain point a straight cubic leaves)
// carry the tag bit of the node they came from; without it only copied
// nodes keep their tags.
constexpr std::uint8_t kKeepTags = 2;
}  // namespace bezierform

// Converts n nodes. Plain points (0, 1, 8, 13) within `tolerance` in both
// coordinates of the previous output node of the same type are dropped.
// *outCount receives the nodes written; the array's size is its capacity.
// When index is given, the input node index it holds is replaced by the
// output index at which that node's conversion began.
//
// An empty array (count 0) when the first allocation fails. A point type that
// cannot stand in a run (3, 4, 10-12), a cubic start without its three
// following nodes or a B-spline vertex without a following node alerts
// "Failure occur!!!" and raises 0; a failed growth raises -108.
GeomArray<PathPoint> NodesToBeziers(std::int32_t n, const PathPoint* nodes, std::int32_t* outCount, float tolerance,
                                    std::uint8_t flags, std::int32_t* index);
