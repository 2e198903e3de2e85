// The refit of mapped outlines at output quality: runs of smooth points that
// an art mapping produced become cubic Bezier segments again.
#pragma once

#include <cstdint>

#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

// The fitter's tolerance, in the units of the mapped points.
constexpr double kRefitTolerance = 2.0;

// Refits every run in place: a corner point (type 0) followed by smooth
// points (8) up to the next node that is not smooth (or the segment's
// last-but-one node). A run of fewer than 3 distinct points becomes a
// straight line; otherwise its nodes are replaced by the fitted cubics
// (types 2, 3, 4) and its end node stays. Corners, ends, closing nodes and
// cubics pass through. nodes may grow (its size is its capacity); the total
// and the segment counts (nil for one segment, whose count is the total)
// follow every change. Runs inside its own failure frame: a failure leaves
// the nodes as they were at that moment, with consistent counts.
void RefitMappedPoints(std::int32_t segmentCount, std::int32_t* segmentCounts, std::int32_t* total,
                       GeomArray<PathPoint>& nodes);
