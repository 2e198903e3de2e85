/*
 * Measures a cubic's length by halving it until a coarse and a finer estimate agree, and thins a
 * polyline by dropping points close to the chord of their run. The length works on the cubic's
 * three difference vectors, which form a quadratic: BezierArcLength makes them, and
 * BezierArcLengthStep splits them with SplitQuadraticHalf and recurses on both halves.
 * SimplifyPolyline is independent of this and keeps its waiting runs in the shared gSimplifyStack.
 */
#include "drawing/geom/arc_length.h"

#include <cmath>
#include <limits>

#include "drawing/geom/fuzzy_zero.h"

namespace {



double Length(double x, double y) { return std::hypot(x, y); }

// Polygon plus chord of three difference vectors.
double PolygonAndChord(const FloatPoint* h) {
    return Length(h[0].x, h[0].y) + Length(h[1].x, h[1].y) + Length(h[2].x, h[2].y) +
           Length(double{h[0].x} + h[1].x + h[2].x, double{h[0].y} + h[1].y + h[2].y);
}

constexpr double kOneFifteenth = 0.0666666666666667;

}  // namespace

GeomArray<FloatPoint> SplitQuadraticHalf(FloatPoint* p) {
    GeomArray<FloatPoint> right = GeomArray<FloatPoint>::Make(3);
    if (!right) return right;
    // The midpoints are taken before p is written, because the old p[1] feeds both halves.
    const FloatPoint a = Midpoint(p[0], p[1]);
    const FloatPoint e = Midpoint(p[1], p[2]);
    const FloatPoint m = Midpoint(a, e);
    right[0] = m;
    right[1] = e;
    right[2] = p[2];
    p[1] = a;
    p[2] = m;
    return right;
}

double BezierArcLength(const FloatPoint* b, double tolerance) {
    GeomArray<FloatPoint> d = GeomArray<FloatPoint>::Make(3);
    if (!d) return -std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) d[i] = FloatPoint{ToFloat(double{b[i + 1].x} - b[i].x), ToFloat(double{b[i + 1].y} - b[i].y)};
    const double l = PolygonAndChord(d.Data());
    // Control points 0, 1, 2, 3 on a line give l = 3 + 3 = 6 and parent 12; the step finds 12 + 12
    // - 24 = 0 and answers 24, and 24 / 8 is the length 3.
    return BezierArcLengthStep(std::move(d), 2.0 * l, 120.0 * tolerance) / 8.0;
}

double BezierArcLengthStep(GeomArray<FloatPoint> q, double parent, double tolerance, int depth) {
    GeomArray<FloatPoint> right = SplitQuadraticHalf(q.Data());
    if (!right) return -std::numeric_limits<double>::infinity();
    const double vl = 2.0 * PolygonAndChord(q.Data());
    const double vr = 2.0 * PolygonAndChord(right.Data());
    const double d = vl + vr - 2.0 * parent;
    // NaN (from non-finite points) ends here too.
    if ((-tolerance < d && d < tolerance) || depth >= kMaxArcLengthDepth || !(d == d)) {
        // Halving cuts the error of the estimate about sixteenfold, so a fifteenth of the change
        // is added as a correction.
        return vl + vr + d * kOneFifteenth;
    }
    const double left = BezierArcLengthStep(std::move(q), vl, tolerance, depth + 1);
    const double rightLength = BezierArcLengthStep(std::move(right), vr, tolerance, depth + 1);
    // Each half was measured with difference vectors twice too long for its share of the curve,
    // hence the average.
    return (left + rightLength) / 2.0;
}

namespace {

struct PendingRun {
    std::int32_t start = 0;
    std::int32_t count = 0;
};

// The pending runs; emptied by every call.
PendingRun gSimplifyStack[kSimplifyStackSize];

}  // namespace

SimplifiedPolyline SimplifyPolyline(std::int32_t count, FloatPoint* points) {
    SimplifiedPolyline result;
    if (count < 0 || (count > 0 && !points)) return result;
    std::int32_t pending = 0;
    PendingRun run{0, count};
    for (;;) {
        bool next = true;
        if (run.count > 2) {
            const FloatPoint a = points[run.start];
            const FloatPoint z = points[run.start + run.count - 1];
            const float cx = ToFloat(double{z.x} - a.x), cy = ToFloat(double{z.y} - a.y);
            const float l2 = ToFloat(double{cx} * cx + double{cy} * cy);
            float best = 0.0f;
            std::int32_t m = 1;
            for (std::int32_t i = 1; i <= run.count - 2; ++i) {
                const FloatPoint pi = points[run.start + i];
                const double vx = double{z.x} - pi.x, vy = double{z.y} - pi.y;
                float d;
                // When the ends of the run coincide there is no chord direction, so the squared
                // distance to the end point serves.
                if (IsFuzzyZero(l2, gFuzzy3e9)) {
                    d = ToFloat(vx * vx + vy * vy);
                } else {
                    const double cross = vy * cx - vx * cy;
                    d = ToFloat(cross * cross / l2);
                }
                if (d > best) {
                    best = d;
                    m = i;
                }
            }
            // best is a squared distance: for (0,0), (1,0.05), (2,0) the cross product is -0.1 and
            // d = 0.01 / 4 = 0.0025, so the middle point goes.
            if (best < 0.01) {
                for (std::int32_t i = 1; i <= run.count - 2; ++i) points[run.start + i].x = kRemovedMark;
            } else {
                // The farthest point ends the left run and starts the right one, so neither marks
                // it. A left run that finds the stack full is left unthinned.
                if (m >= 2 && pending < kSimplifyStackSize) gSimplifyStack[pending++] = PendingRun{run.start, m + 1};
                if (m < run.count - 2) {
                    run = PendingRun{run.start + m, run.count - m};
                    next = false;
                }
            }
        }
        if (next) {
            if (pending == 0) break;
            run = gSimplifyStack[--pending];
        }
    }
    GeomArray<FloatPoint> out = GeomArray<FloatPoint>::Make(static_cast<std::size_t>(count));
    if (!out) return result;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (points[i].x > kRemovedBelow) out[static_cast<std::size_t>(kept++)] = points[i];
    }
    if (kept < count) out.Resize(static_cast<std::size_t>(kept));
    result.points = std::move(out);
    result.count = kept;
    return result;
}
