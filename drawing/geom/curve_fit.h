// Curve fitting: a chain of cubic Bezier segments through the first and the
// last of a run of digitised points, staying within a distance tolerance of
// every point (least squares along fixed end tangents, Newton refinement of
// the parameters, splitting at the worst point).
//
// The fit keeps its output in module state: one fit runs at a time, on the
// program's one thread.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/runtime_heap.h"

struct FittedCurve {
    // 3k + 1 points for k segments: the start point, then each segment's two
    // control points and its end point.
    GeomArray<FloatPoint> points;
    // 0 when the fit failed (then no array).
    std::int32_t count = 0;
};

// points: n of them, n at least 2; tolerance: a distance in the points'
// units. Never raises: running out of memory alerts "Failure occur!!!" (once
// the fit is under way) and answers count 0. A run whose points coincide
// gives a straight segment of coinciding points, never NaN.
FittedCurve FitBezierCurve(const FloatPoint* points, std::int32_t n, double tolerance);

// The parts of the fit, for tests.
namespace curve_fit {

// The point at u of the Bezier of degree 1 to 3 with degree + 1 control
// points, by de Casteljau.
FloatPoint EvalBezierDegree(int degree, const FloatPoint* control, double u);
// One Newton-Raphson step of the parameter u of point p on the segment q
// (4 points); 0 where the step's denominator vanishes.
double NewtonFitParameter(const FloatPoint* q, FloatPoint p, double u);

}  // namespace curve_fit
