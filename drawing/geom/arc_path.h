// ArcPathBuilder: the Bezier nodes of an arc of a circle, for the arc
// constructor of PathComp and the arc component.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

namespace arckind {
constexpr int kOpen = 0;   // the arc alone, open at its end
constexpr int kPie = 1;    // the arc, then the centre
constexpr int kChord = 2;  // the arc closed by its chord
}  // namespace arckind

// The length of the control arms of a quarter circle, as a fraction of the
// radius: the cubic through the quarter's midpoint.
constexpr double kQuarterArm = 0.552284749;
// The most nodes an arc takes: five spans (the rest of the start's quadrant,
// three whole quarters, the start of the end's quadrant), the end, the
// centre of a pie and the closing node.
constexpr std::int32_t kMaxArcNodes = 20;

// Moves start and end along their rays from the centre onto the circle, then
// builds the arc running clockwise (y up) from start to end: one cubic span
// per quadrant it crosses, whole quarters with arms of kQuarterArm * r, the
// partial ones through their midpoints. Every span starts with a smooth
// anchor (0x12) followed by its controls (3, 4); then the end (type 1 for an
// open arc, else 0), the centre (type 0) for a pie, and a closing node (9)
// at the start. Other kinds build the open arc. The array holds exactly
// *count nodes (at most kMaxArcNodes). A radius that is not a positive
// finite number, or a point on the centre, gives no arc: an empty array,
// *count 0 and the points unchanged; so does a heap failure.
GeomArray<PathPoint> ArcPathBuilder(FloatPoint centre, float radius, FloatPoint& start, FloatPoint& end, int kind,
                                    std::int32_t* count);
