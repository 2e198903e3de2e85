// Independent reference evaluators for the curve tests: plain Bernstein and
// B-spline basis sums in doubles, distances to polylines, quadrature.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/geom/float_point.h"

namespace curve_reference {

struct P {
    double x = 0, y = 0;
};

// Reads four control points from b. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8; they add up
// to 1 for any t.
inline P Bezier(const FloatPoint* b, double t) {
    const double s = 1 - t;
    const double w[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    P r;
    for (int i = 0; i < 4; ++i) {
        r.x += w[i] * b[i].x;
        r.y += w[i] * b[i].y;
    }
    return r;
}

inline P BezierDerivative(const FloatPoint* b, double t) {
    const double s = 1 - t;
    P r;
    const double w[3] = {3 * s * s, 6 * t * s, 3 * t * t};
    for (int i = 0; i < 3; ++i) {
        // Widened to double before the subtraction, so the difference is not rounded to float.
        r.x += w[i] * (double{b[i + 1].x} - b[i].x);
        r.y += w[i] * (double{b[i + 1].y} - b[i].y);
    }
    return r;
}

// The uniform cubic B-spline span of o, p, q, r at t in [0, 1].
inline P BSpline(FloatPoint o, FloatPoint p, FloatPoint q, FloatPoint r, double t) {
    const double s = 1 - t;
    // At t = 0 the weights are 1/6, 4/6, 1/6 and 0, so a span starts near p, not on it.
    const double w[4] = {s * s * s / 6, (3 * t * t * t - 6 * t * t + 4) / 6, (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6,
                         t * t * t / 6};
    const FloatPoint v[4] = {o, p, q, r};
    P out;
    for (int i = 0; i < 4; ++i) {
        out.x += w[i] * v[i].x;
        out.y += w[i] * v[i].y;
    }
    return out;
}

inline double SegmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // A segment of no length takes t = 0, which avoids dividing by zero and gives the distance to
    // a.
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

inline double PolylineDistance(P p, const std::vector<P>& line) {
    // A single point has no segment, so the loop below would leave 1e300, as it does for an empty
    // line.
    if (line.size() == 1) return std::hypot(p.x - line[0].x, p.y - line[0].y);
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) best = std::min(best, SegmentDistance(p, line[i], line[i + 1]));
    return best;
}

// The arc length of a cubic by composite Gauss-Legendre quadrature.
inline double ArcLength(const FloatPoint* b, int intervals = 2000) {
    const double g[2] = {-1 / std::sqrt(3.0), 1 / std::sqrt(3.0)};
    double sum = 0;
    for (int i = 0; i < intervals; ++i) {
        const double a = double(i) / intervals, h = 1.0 / intervals;
        for (double x : g) {
            // Maps the node x from [-1, 1] into the interval starting at a; the h / 2 below is the
            // scale of that mapping, and both nodes have weight 1.
            const P d = BezierDerivative(b, a + h * (x + 1) / 2);
            sum += h / 2 * std::hypot(d.x, d.y);
        }
    }
    return sum;
}

}  // namespace curve_reference
