// The arc length of a cubic Bezier piece and the thinning of polylines.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/runtime_heap.h"

// The subdivision of BezierArcLengthStep stops at this depth (2^16 pieces of
// a segment) and takes the estimate it has; ordinary pieces end long before.
constexpr int kMaxArcLengthDepth = 16;

// Splits the quadratic p[0..2] at t = 0.5: p becomes the left half and the
// answer (3 points) holds the right half; empty (p unchanged) when the heap
// fails.
GeomArray<FloatPoint> SplitQuadraticHalf(FloatPoint* p);

// The length of the cubic b[0..3] to within about tolerance (which must be
// positive); -infinity when the heap fails.
double BezierArcLength(const FloatPoint* b, double tolerance);

// One step of the measure on the difference vectors q (3 points, consumed)
// at depth (0 for the top call): parent is the scaled measure of q's
// polygon and chord. Answers 8 times the length of q's curve at the scale of
// the top call.
double BezierArcLengthStep(GeomArray<FloatPoint> q, double parent, double tolerance, int depth = 0);

// x of a point marked removed in the caller's array; any x at or below
// kRemovedBelow counts as removed.
constexpr float kRemovedMark = -98775.875f;
constexpr float kRemovedBelow = -98765.875f;
// Runs of points waiting to be thinned.
constexpr int kSimplifyStackSize = 39;

struct SimplifiedPolyline {
    GeomArray<FloatPoint> points;
    // 0 when the heap failed.
    std::int32_t count = 0;
};

// Removes the points that lie within 0.1 of the chord of their stretch:
// they are marked in points (x = kRemovedMark) and the rest is copied in
// order into the answer.
SimplifiedPolyline SimplifyPolyline(std::int32_t count, FloatPoint* points);
