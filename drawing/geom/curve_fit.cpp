/*
 * Fits a chain of cubics to a run of points by trying one segment and splitting where it misses.
 * FitBezierCurve sets up gFit, picks the end tangents and calls FitCurveRange under a failure
 * guard. For four points or more that function assigns parameters by chord length, solves for the
 * control arms, measures the worst point, and then accepts, refines or recurses on two halves.
 * Finished segments go to gFit.output in curve order, so the left half must be fitted before the
 * right.
 */
#include "drawing/geom/curve_fit.h"

#include <cmath>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/vec2.h"
#include "drawing/seams.h"

namespace {


Vec2 Delta(FloatPoint a, FloatPoint b) { return Vec2{double{a.x} - b.x, double{a.y} - b.y}; }

// v divided by its length, or (1, 0) when the length is at most 0.0001.
Vec2 FitUnit(Vec2 v) {
    const double l = Length(v);
    if (l <= 0.0001) return Vec2{1.0, 0.0};
    return Vec2{v.x / l, v.y / l};
}

// v scaled to length l; a vector of length at most 0.0001 stays unchanged.
Vec2 ScaleTo(Vec2 v, double l) {
    const double len = Length(v);
    if (len <= 0.0001) return v;
    return Vec2{v.x * l / len, v.y * l / len};
}

FloatPoint Add(FloatPoint p, Vec2 v) { return FloatPoint{ToFloat(p.x + v.x), ToFloat(p.y + v.y)}; }

double B0(double u) { return (1.0 - u) * (1.0 - u) * (1.0 - u); }
double B1(double u) { return 3.0 * u * (1.0 - u) * (1.0 - u); }
double B2(double u) { return 3.0 * u * u * (1.0 - u); }
double B3(double u) { return u * u * u; }

// The output under construction.
struct FitState {
    GeomArray<FloatPoint> output;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    const FloatPoint* points = nullptr;
};
// points is borrowed from the caller for the length of one fit, and the indices passed between the
// functions here refer to it. FitBezierCurve resets the whole state on the way out of a fit, so no
// stale pointer stays behind.
FitState gFit;

template <class T>
GeomArray<T> FitArray(std::size_t n) {
    // Callers index the array without testing it, so a failed allocation must leave through
    // FailureOccurred and end in the guard of FitBezierCurve.
    GeomArray<T> a = GeomArray<T>::Make(n);
    if (!a) FailureOccurred();
    return a;
}

void AppendFittedSegment(const FloatPoint* s) {
    // Later segments start at the point the previous one ended on, so that point is skipped: three
    // segments take 4 + 3 + 3 = 10 points. Ten segments fill 31 of the first 32 places, and the
    // eleventh needs 34 and grows the array to 64.
    const int from = gFit.count == 0 ? 0 : 1;
    const std::int32_t adding = 4 - from;
    if (gFit.count + adding > gFit.capacity) {
        const std::int32_t capacity = gFit.capacity + 32;
        if (!gFit.output.Resize(static_cast<std::size_t>(capacity))) FailureOccurred();
        gFit.capacity = capacity;
    }
    for (int i = from; i < 4; ++i) gFit.output[static_cast<std::size_t>(gFit.count++)] = s[i];
}

// The straight segment along the chord's thirds.
void ChordSegment(FloatPoint a, FloatPoint b, FloatPoint* s) {
    s[0] = a;
    s[1] = FloatPoint{ToFloat(2.0 / 3.0 * a.x + 1.0 / 3.0 * b.x), ToFloat(2.0 / 3.0 * a.y + 1.0 / 3.0 * b.y)};
    s[2] = FloatPoint{ToFloat(1.0 / 3.0 * a.x + 2.0 / 3.0 * b.x), ToFloat(1.0 / 3.0 * a.y + 2.0 / 3.0 * b.y)};
    s[3] = b;
}

GeomArray<FloatPoint> FitLeastSquaresSegment(std::int32_t first, std::int32_t last, const double* u, Vec2 t1, Vec2 t2) {
    const FloatPoint* p = gFit.points;
    const FloatPoint a = p[first], z = p[last];
    double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
    // Both ends are fixed and the inner control points may only slide along t1 and t2, so two arm
    // lengths are unknown. The loop sums their 2 by 2 normal equations; r is what remains of a
    // point once the share of the fixed ends is taken off.
    for (std::int32_t i = 0; i <= last - first; ++i) {
        const double ui = u[i];
        const Vec2 a1 = ScaleTo(t1, B1(ui));
        const Vec2 a2 = ScaleTo(t2, B2(ui));
        c11 += Dot(a1, a1);
        c12 += Dot(a1, a2);
        c22 += Dot(a2, a2);
        const double w0 = B0(ui) + B1(ui), w1 = B2(ui) + B3(ui);
        const Vec2 r{p[first + i].x - (a.x * w0 + z.x * w1), p[first + i].y - (a.y * w0 + z.y * w1)};
        x1 += Dot(a1, r);
        x2 += Dot(a2, r);
    }
    double det = c11 * c22 - c12 * c12;
    // A determinant near zero would blow the arm lengths up, so a small share of c11 * c22
    // replaces it. That is zero as well when either sum is, which the check after the divisions
    // catches.
    if (std::fabs(det) < 0.0001) det = c11 * c22 * 0.001;
    GeomArray<FloatPoint> s = FitArray<FloatPoint>(4);
    double alphaL = (x1 * c22 - x2 * c12) / det;
    double alphaR = (c11 * x2 - c12 * x1) / det;
    // A vanishing determinant (every parameter at an end) leaves the lengths
    // undefined: take the chord's thirds.
    if (det == 0.0 || !std::isfinite(alphaL) || !std::isfinite(alphaR) || alphaL < 0.0 || alphaR < 0.0) {
        alphaL = alphaR = Length(Delta(z, a)) / 3.0;
    }
    s[0] = a;
    s[1] = Add(a, ScaleTo(t1, alphaL));
    s[2] = Add(z, ScaleTo(t2, alphaR));
    s[3] = z;
    return s;
}

// The worst squared distance and its index (the later one on ties).
double WorstPoint(std::int32_t first, std::int32_t last, const double* u, const FloatPoint* s, std::int32_t* split) {
    double worst = 0.0;
    *split = (first + last) / 2;
    bool any = false;
    // The ends are skipped because the segment passes through them. With at least four points in
    // the range, split therefore lands strictly inside it, so its neighbours exist and both halves
    // are shorter than the range.
    for (std::int32_t i = first + 1; i < last; ++i) {
        const FloatPoint q = curve_fit::EvalBezierDegree(3, s, u[i - first]);
        const Vec2 d = Delta(q, gFit.points[i]);
        const double dist = Dot(d, d);
        if (!any || dist >= worst) {
            worst = dist;
            *split = i;
            any = true;
        }
    }
    return worst;
}

GeomArray<double> RefineFitParameters(std::int32_t first, std::int32_t last, const double* u, const FloatPoint* s) {
    GeomArray<double> refined = FitArray<double>(static_cast<std::size_t>(last - first + 1));
    for (std::int32_t i = 0; i <= last - first; ++i) refined[static_cast<std::size_t>(i)] = curve_fit::NewtonFitParameter(s, gFit.points[first + i], u[i]);
    return refined;
}

void FitCurveRange(std::int32_t first, std::int32_t last, Vec2 t1, Vec2 t2, double limit) {
    const FloatPoint* p = gFit.points;
    const std::int32_t m = last - first + 1;
    if (m == 2) {
        // Two points leave nothing to fit: the arms follow the tangents for a third of the chord.
        const double l = Length(Delta(p[last], p[first])) / 3.0;
        const FloatPoint s[4] = {p[first], Add(p[first], ScaleTo(t1, l)), Add(p[last], ScaleTo(t2, l)), p[last]};
        AppendFittedSegment(s);
        return;
    }
    if (m == 3) {
        const FloatPoint a = p[first], b = p[first + 1], c = p[last];
        const double la = Length(Delta(a, b)) / 3.0, lc = Length(Delta(b, c)) / 3.0;
        // The middle point gets a tangent parallel to the line from a to c, shared by both
        // segments so that they join smoothly. For a = (0,0), b = (3,3), c = (6,0), h is (1,0) and
        // the controls beside b are (2,3) and (4,3).
        const Vec2 h{(double{c.x} - a.x) / 6.0, (double{c.y} - a.y) / 6.0};
        const FloatPoint s1[4] = {a, Add(a, Vec2{la * t1.x, la * t1.y}), Add(b, Vec2{-h.x, -h.y}), b};
        const FloatPoint s2[4] = {b, Add(b, h), Add(c, Vec2{lc * t2.x, lc * t2.y}), c};
        AppendFittedSegment(s1);
        AppendFittedSegment(s2);
        return;
    }
    GeomArray<double> u = FitArray<double>(static_cast<std::size_t>(m));
    u[0] = 0.0;
    // Parameters grow with the distance walked: steps of 3, 1 and 4 give 0, 3, 4, 8, and after the
    // division by the total 0, 0.375, 0.5, 1.
    for (std::int32_t i = 1; i < m; ++i) u[static_cast<std::size_t>(i)] = u[static_cast<std::size_t>(i - 1)] + Length(Delta(p[first + i], p[first + i - 1]));
    const double total = u[static_cast<std::size_t>(m - 1)];
    if (!(total > 0.0) || !std::isfinite(total)) {
        // Every point of the range coincides (or a coordinate is not finite):
        // no parameters exist; the range becomes one straight segment.
        FloatPoint s[4];
        ChordSegment(p[first], p[last], s);
        AppendFittedSegment(s);
        return;
    }
    for (std::int32_t i = 1; i < m; ++i) u[static_cast<std::size_t>(i)] /= total;

    GeomArray<FloatPoint> s = FitLeastSquaresSegment(first, last, u.Data(), t1, t2);
    std::int32_t split = 0;
    double error = WorstPoint(first, last, u.Data(), s.Data(), &split);
    if (error < limit) {
        AppendFittedSegment(s.Data());
        return;
    }
    // Both sides are squared distances. With a tolerance of 2, limit is 4 and refinement is tried
    // while error is below 16, that is within 4 units. With a tolerance of 1 or less, limit *
    // limit does not exceed limit, so the range goes straight to the split.
    if (error < limit * limit) {
        for (int pass = 0; pass < 4; ++pass) {
            GeomArray<double> refined = RefineFitParameters(first, last, u.Data(), s.Data());
            u = std::move(refined);
            s = FitLeastSquaresSegment(first, last, u.Data(), t1, t2);
            error = WorstPoint(first, last, u.Data(), s.Data(), &split);
            if (error < limit) {
                AppendFittedSegment(s.Data());
                return;
            }
        }
    }
    // Both vectors together run from the point after the split to the one before it, so tc points
    // back into the left half and serves as its end tangent. The right half starts with the
    // opposite vector, which keeps the join smooth.
    const Vec2 before = Delta(p[split - 1], p[split]);
    const Vec2 after = Delta(p[split], p[split + 1]);
    const Vec2 tc = FitUnit(Vec2{(before.x + after.x) / 2.0, (before.y + after.y) / 2.0});
    // Nothing of this range is needed while the halves are fitted.
    u.Clear();
    s.Clear();
    FitCurveRange(first, split, t1, tc, limit);
    FitCurveRange(split, last, Vec2{-tc.x, -tc.y}, t2, limit);
}

}  // namespace

namespace curve_fit {

FloatPoint EvalBezierDegree(int degree, const FloatPoint* control, double u) {
    double x[4] = {}, y[4] = {};
    for (int i = 0; i <= degree; ++i) {
        x[i] = control[i].x;
        y[i] = control[i].y;
    }
    // Working upwards in place is sound because entry i + 1 still holds the previous level when
    // entry i is written. The arrays hold four entries, which limits degree to 3.
    for (int level = 1; level <= degree; ++level) {
        for (int i = 0; i <= degree - level; ++i) {
            x[i] = (1.0 - u) * x[i] + u * x[i + 1];
            y[i] = (1.0 - u) * y[i] + u * y[i + 1];
        }
    }
    return FloatPoint{ToFloat(x[0]), ToFloat(y[0])};
}

double NewtonFitParameter(const FloatPoint* q, FloatPoint p, double u) {
    const FloatPoint at = EvalBezierDegree(3, q, u);
    FloatPoint d1[3], d2[2];
    for (int i = 0; i < 3; ++i) d1[i] = FloatPoint{ToFloat(3.0 * (double{q[i + 1].x} - q[i].x)), ToFloat(3.0 * (double{q[i + 1].y} - q[i].y))};
    for (int i = 0; i < 2; ++i) d2[i] = FloatPoint{ToFloat(2.0 * (double{d1[i + 1].x} - d1[i].x)), ToFloat(2.0 * (double{d1[i + 1].y} - d1[i].y))};
    const FloatPoint q1 = EvalBezierDegree(2, d1, u);
    const FloatPoint q2 = EvalBezierDegree(1, d2, u);
    // The nearest point on the curve is where the offset from p is perpendicular to the
    // derivative, so num is the function whose zero is sought and den is its derivative by u.
    const Vec2 diff = Delta(at, p);
    const Vec2 v1{q1.x, q1.y}, v2{q2.x, q2.y};
    const double num = Dot(diff, v1);
    const double den = Dot(v1, v1) + Dot(diff, v2);
    if (std::fabs(den) < 1e-5) return 0.0;
    return u - num / den;
}

}  // namespace curve_fit

FittedCurve FitBezierCurve(const FloatPoint* points, std::int32_t n, double tolerance) {
    FittedCurve result;
    if (!points || n < 2) return result;
    if (n == 2) {
        GeomArray<FloatPoint> out = GeomArray<FloatPoint>::Make(4);
        if (!out) return result;
        ChordSegment(points[0], points[1], out.Data());
        result.points = std::move(out);
        result.count = 4;
        return result;
    }
    gFit = FitState{};
    gFit.output = GeomArray<FloatPoint>::Make(32);
    if (!gFit.output) return result;
    gFit.capacity = 32;
    gFit.points = points;
    const double limit = tolerance * tolerance;
    // Both end tangents point into the curve, t2 backwards from the last point; the arms are laid
    // along them from their ends.
    Vec2 t1 = FitUnit(Delta(points[1], points[0]));
    Vec2 t2 = FitUnit(Delta(points[n - 2], points[n - 1]));
    if (IsFuzzyZero(double{points[0].x} - points[n - 1].x, gFuzzy5e12) &&
        IsFuzzyZero(double{points[0].y} - points[n - 1].y, gFuzzy5e12)) {
        // On a closed run the two tangents are merged into one direction through the shared point:
        // (1,0) and (0,1) give t = (1,-1), so t1 becomes about (0.707,-0.707) and t2 its opposite.
        // If both tangents are equal the difference vanishes and each end keeps its own.
        Vec2 t{t1.x - t2.x, t1.y - t2.y};
        if (!(IsFuzzyZero(t.x, gFuzzy5e12) && IsFuzzyZero(t.y, gFuzzy5e12))) {
            const double l2 = Dot(t, t);
            if (l2 <= 1e-6) {
                t = Vec2{1.0, 0.0};
            } else {
                const double l = std::sqrt(l2);
                t = Vec2{t.x / l, t.y / l};
            }
            t1 = t;
            t2 = Vec2{-t.x, -t.y};
        }
    }
    bool failed = false;
    RGuarded([&] { FitCurveRange(0, n - 1, t1, t2, limit); }, [&](RFailureFrame&) { failed = true; });
    if (failed) {
        gFit = FitState{};
        return result;
    }
    // Shrinking cannot lose the points; when it fails the larger array serves.
    gFit.output.Resize(static_cast<std::size_t>(gFit.count));
    result.count = gFit.count;
    result.points = std::move(gFit.output);
    gFit = FitState{};
    return result;
}
