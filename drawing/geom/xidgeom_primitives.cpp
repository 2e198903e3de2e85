// xidgeom: vectors and angles, points and tangents of cubics, segments and
// boxes, slope ranges and polynomial roots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/seams.h"
#include "drawing/geom/xidgeom.h"

const FloatPoint gNoPoint{-98765.875f, -98765.875f};

namespace {


}  // namespace

// Both inputs are scaled to unit length before being added, so the longer one does not pull the
// bisector towards itself. Opposite directions cancel out and leave no sum to normalise; then a
// turned a quarter turn is returned, so (1,0) with (-2,0) gives (0,-1).
FloatPoint anglebisector(FloatPoint a, FloatPoint b) {
    const double la = std::hypot(double{a.x}, double{a.y});
    const double lb = std::hypot(double{b.x}, double{b.y});
    const bool aShort = la < 1e-6;
    const bool bShort = !aShort && lb < 1e-6;
    if (aShort || bShort) std::fputs("(anglebisector()): zero length vector!\n", stderr);
    // A vanishing vector has no direction: the other one decides.
    if (aShort && lb < 1e-6) return FloatPoint{1.0f, 0.0f};
    if (aShort) return FloatPoint{ToFloat(b.x / lb), ToFloat(b.y / lb)};
    if (bShort) return FloatPoint{ToFloat(a.x / la), ToFloat(a.y / la)};
    const double sx = a.x / la + b.x / lb;
    const double sy = a.y / la + b.y / lb;
    const double ls = std::hypot(sx, sy);
    if (ls >= 1e-6) return FloatPoint{ToFloat(sx / ls), ToFloat(sy / ls)};
    return FloatPoint{ToFloat(a.y / la), ToFloat(-a.x / la)};
}

// The weighted differences form a third of the cubic's derivative, which is enough because the
// result is normalised. Coinciding control points can make it vanish, as at t = 0 when p[0] equals
// p[1].
FloatPoint beziertangvec(const FloatPoint* p, double t) {
    const double d1x = double{p[1].x} - p[0].x, d1y = double{p[1].y} - p[0].y;
    const double d2x = double{p[2].x} - p[1].x, d2y = double{p[2].y} - p[1].y;
    const double d3x = double{p[3].x} - p[2].x, d3y = double{p[3].y} - p[2].y;
    for (int evaluation = 1;; ++evaluation) {
        const double u = 1.0 - t;
        const double vx = t * (t * d3x + u * d2x) + u * (t * d2x + u * d1x);
        const double vy = t * (t * d3y + u * d2y) + u * (t * d2y + u * d1y);
        if (std::fabs(ToFloat(vx)) >= 1e-6f || std::fabs(ToFloat(vy)) >= 1e-6f) {
            const double squared = vx * vx + vy * vy;
            if (squared <= 1e-6) return FloatPoint{1.0f, 0.0f};
            const double length = std::sqrt(squared);
            return FloatPoint{ToFloat(vx / length), ToFloat(vy / length)};
        }
        if (evaluation == 5) break;
        // Steps towards the middle of the curve, away from a degenerate end: a start at t = 0
        // tries 0, 0.1, 0.2, 0.3 and 0.4 before giving up.
        t = t < 0.5 ? t + 0.1 : t - 0.1;
    }
    AlertMsg("xidgeom: beziertangvec() failed!");
    return FloatPoint{1.0f, 0.0f};
}

// Converts each coordinate to power form and evaluates it by Horner's rule, so t = 0 yields p[0]
// exactly.
FloatPoint bezierpoint(const FloatPoint* p, double t) {
    auto coordinate = [t](double p0, double p1, double p2, double p3) {
        const double c = 3.0 * (p1 - p0);
        const double b = 3.0 * (p2 - p1) - c;
        const double a = p3 - p0 - c - b;
        return ((a * t + b) * t + c) * t + p0;
    };
    return FloatPoint{ToFloat(coordinate(p[0].x, p[1].x, p[2].x, p[3].x)), ToFloat(coordinate(p[0].y, p[1].y, p[2].y, p[3].y))};
}

// Catmull-Rom interpolation: the curve runs from y1 at t = 0 to y2 at t = 1, while y0 and y3 only
// shape the slopes there.
double cubicinterp(double y0, double y1, double y2, double y3, double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return 0.5 * ((2 * t2 - t - t3) * y0 + (3 * t3 - 5 * t2 + 2) * y1 + (-3 * t3 + 4 * t2 + t) * y2 + (t3 - t2) * y3);
}

// Returns 0 for no contact, 1 for a single crossing and 2 for overlapping segments that are
// parallel within tolerance. The optional out is written only for 1.
int segintersect(FloatPoint p0, FloatPoint p1, FloatPoint q0, FloatPoint q1, FloatPoint* out) {
    const double ux = double{p1.x} - p0.x, uy = double{p1.y} - p0.y;
    const double vx = double{q0.x} - q1.x, vy = double{q0.y} - q1.y;
    const double wx = double{p0.x} - q0.x, wy = double{p0.y} - q0.y;
    auto disjoint = [](float a0, float a1, float b0, float b1) {
        return std::max(a0, a1) < std::min(b0, b1) || std::max(b0, b1) < std::min(a0, a1);
    };
    if (disjoint(p0.x, p1.x, q0.x, q1.x) || disjoint(p0.y, p1.y, q0.y, q1.y)) return 0;
    const double f = uy * vx - ux * vy;
    // d/f and e/f are the positions along p and q. Comparing the numerators with f, whatever its
    // sign, tests for 0 to 1 without dividing. With f = 0 a nonzero numerator is rejected, so
    // separate parallel lines return 0 rather than 2.
    auto outside = [f](double n) { return f > 0 ? (n < 0 || n > f) : (n > 0 || n < f); };
    const double d = vy * wx - vx * wy;
    if (outside(d)) return 0;
    const double e = ux * wy - uy * wx;
    if (outside(e)) return 0;
    if (IsFuzzyZero(f, gFuzzy5e10)) return 2;
    // For (0,0)-(2,2) and (0,2)-(2,0), f is -8 and d is -4, so alpha is 0.5 and the crossing is
    // (1,1).
    const double alpha = d / f;
    if (out) *out = FloatPoint{ToFloat(p0.x + ux * alpha), ToFloat(p0.y + uy * alpha)};
    return 1;
}

double pointsegdist(FloatPoint p, FloatPoint a, FloatPoint b, double* t) {
    const double bax = double{b.x} - a.x, bay = double{b.y} - a.y;
    const double pax = double{p.x} - a.x, pay = double{p.y} - a.y;
    double tt = 0.0;
    double distance = 0.0;
    // The projection falls at or before a. A segment of zero length also ends up here, which keeps
    // the divisions by length below from seeing zero.
    if (bax * pax + bay * pay < 0.0001) {
        distance = std::hypot(pax, pay);
    } else if ((double{b.x} - p.x) * bax + (double{b.y} - p.y) * bay < 0) {
        tt = 1.0;
        distance = std::hypot(double{p.x} - b.x, double{p.y} - b.y);
    } else {
        const double length2 = bax * bax + bay * bay;
        const double length = std::sqrt(length2);
        const double cross = bax * pay - bay * pax;
        // Perpendicular distance comes from the cross product, and Pythagoras then gives the
        // distance along the segment. With a = (0,0), b = (10,0) and p = (3,4), the cross product
        // is 40, the distance 4 and t 0.3. The max calls stop rounding from handing sqrt a
        // negative value.
        const double perpendicular2 = std::max(0.0, cross * cross / length2);
        distance = std::sqrt(perpendicular2);
        const double along = std::sqrt(std::max(0.0, pax * pax + pay * pay - perpendicular2));
        tt = along > length ? 1.0 : along / length;
    }
    if (t) *t = tt;
    return distance;
}

// The corners must already be ordered, min below max on both axes, because nothing here sorts
// them.
bool SegmentMeetsBox(FloatPoint min, FloatPoint max, FloatPoint p, FloatPoint q) {
    BezierBox box;
    box.valid = 1;
    box.minX = min.x;
    box.minY = min.y;
    box.maxX = max.x;
    box.maxY = max.y;
    return segmeetsrect(box, p, q);
}

// Decides by outcodes first and consults the line only when both ends are outside without sharing
// a side. Points on an edge count as inside. A supplied line must be the one through p and q, but
// needs no normalising since only signs are used.
bool segmeetsrect(const BezierBox& box, FloatPoint p, FloatPoint q, const LineCoefficients* line) {
    auto outcode = [&box](FloatPoint v) {
        int code = 0;
        if (v.x < box.minX) code |= 1;
        if (v.x > box.maxX) code |= 2;
        if (v.y < box.minY) code |= 4;
        if (v.y > box.maxY) code |= 8;
        return code;
    };
    const int cp = outcode(p);
    const int cq = outcode(q);
    if (cp & cq) return false;
    if (cp == 0 || cq == 0) return true;
    LineCoefficients l;
    if (line) {
        l = *line;
    } else {
        const double dx = double{q.x} - p.x, dy = double{q.y} - p.y;
        if (IsFuzzyZero(dx, gFuzzy5e10) && IsFuzzyZero(dy, gFuzzy5e10)) return false;
        const double length = std::hypot(dx, dy);
        l.a = dy / length;
        l.b = -dx / length;
        l.c = -(l.a * p.x + l.b * p.y);
    }
    auto value = [&l](double x, double y) { return l.a * x + l.b * y + l.c; };
    const double v[4] = {value(box.maxX, box.minY), value(box.maxX, box.maxY), value(box.minX, box.minY),
                         value(box.minX, box.maxY)};
    int positive = 0;
    for (double x : v) positive += x > 0 ? 1 : 0;
    // Corners on both sides mean the line cuts the box. For box (0,0)-(2,2) and the segment
    // (-1,2)-(1,4), the outcodes are 1 and 8, yet all four values are positive, so it misses.
    return positive != 0 && positive != 4;
}

// A cubic stays within the hull of its control points, so this box contains the curve but may be
// larger than it.
void bezierctrlbox(BezierBox* box, const FloatPoint* p) {
    box->minX = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    box->maxX = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    box->minY = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
    box->maxY = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    box->valid = 1;
}

namespace {

// With endsOnly the inner control points are ignored, so a curve that bulges past its ends can
// leave the box.
BezierBox BoxOf(const FloatPoint* p, bool endsOnly) {
    BezierBox box;
    if (endsOnly) {
        box.minX = std::min(p[0].x, p[3].x);
        box.maxX = std::max(p[0].x, p[3].x);
        box.minY = std::min(p[0].y, p[3].y);
        box.maxY = std::max(p[0].y, p[3].y);
        box.valid = 1;
    } else {
        bezierctrlbox(&box, p);
    }
    return box;
}

}  // namespace

// Bit 1 of flags selects the ends-only box for a, bit 2 for b. Touching boxes count as meeting,
// and true does not prove that the curves themselves cross.
bool bezierboxesmeet(const FloatPoint* a, const FloatPoint* b, std::uint8_t flags) {
    const BezierBox ba = BoxOf(a, flags & 1);
    const BezierBox bb = BoxOf(b, flags & 2);
    return ba.minX <= bb.maxX && bb.minX <= ba.maxX && ba.minY <= bb.maxY && bb.minY <= ba.maxY;
}

// Yields two slopes as numerator and denominator pairs, from moving dy (flag set) or dx (flag
// clear) half a unit either way. Doubling keeps the halves in integers: (0,0)-(4,2) with flag set
// gives 3/8 and 5/8.
void sloperange(std::int64_t out[4], bool flag, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    std::int64_t n1 = 2 * dy, d1 = 2 * dx, n2 = 2 * dy, d2 = 2 * dx;
    if (flag) {
        n1 -= 1;
        n2 += 1;
    } else {
        d1 -= 1;
        d2 += 1;
    }
    // The cross products of 34-bit values need more than 64 bits.
    if (static_cast<__int128>(d1) * n2 <= static_cast<__int128>(d2) * n1) {
        std::swap(n1, n2);
        std::swap(d1, d2);
    }
    out[0] = n1;
    out[1] = d1;
    out[2] = n2;
    out[3] = d2;
}

// Solves x² + bx + c = 0, with two roots in ascending order: b = -3, c = 2 gives 1 and 2. A
// discriminant near zero is reported as one root.
int quadroots(double b, double c, double* roots) {
    const double disc = b * b - 4.0 * c;
    if (disc < 0) return 0;
    if (IsFuzzyZero(disc, gFuzzy5e10)) {
        roots[0] = -b / 2.0;
        return 1;
    }
    const double root = std::sqrt(disc);
    roots[0] = -(root + b) / 2.0;
    roots[1] = (root - b) / 2.0;
    return 2;
}

// Solves x³ + ax² + bx + c = 0; roots needs room for three values, which are not sorted.
int cubicroots(double a, double b, double c, double* roots) {
    if (IsFuzzyZero(c, gFuzzy5e10)) {
        roots[0] = 0.0;
        return 1 + quadroots(a, b, roots + 1);
    }
    const double k = 0.33333333333;
    const double a3 = a * k;
    const double p = b * k - a3 * a3;
    const double q = 2.0 * a3 * a3 * a3 - b * a3 + c;
    const double D = 4.0 * p * p * p + q * q;
    if (D >= 0) {
        // Picks the sign that adds magnitudes instead of cancelling them. The cube root is then
        // taken of |u| because pow cannot raise a negative base to a fraction.
        const double u = q <= 0 ? (std::sqrt(D) - q) / 2.0 : -(std::sqrt(D) + q) / 2.0;
        const double s = (u < 0 ? -1.0 : 1.0) * std::pow(std::fabs(u), k);
        const double term = IsFuzzyZero(s, gFuzzy5e10) ? 0.0 : p / s;
        roots[0] = s - term - a3;
        return 1;
    }
    // D below zero forces p below zero, so this square root is real and r is not zero.
    const double r = std::sqrt(-p);
    // Rounding can carry the cosine just outside [-1, 1].
    const double cosine = std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0);
    const double theta = std::acos(cosine);
    const double c3 = std::cos(theta * k);
    // Takes the smallest root when a3 is not negative and the largest otherwise, so both terms
    // share a sign and the root stays clear of zero for the division below.
    const double root = a3 >= 0 ? (-1.732050808 * std::sqrt(std::max(0.0, 1.0 - c3 * c3)) - c3) * r - a3
                                : 2.0 * c3 * r - a3;
    roots[0] = root;
    // Dividing out the found root leaves a quadratic. For a = -6, b = 11, c = -6 the first root is
    // 3, and quadroots(-3, 2) adds 1 and 2.
    return 1 + quadroots(a + root, -c / root, roots + 1);
}

// Drops to a lower degree while the leading coefficient is near zero, since the solvers expect it
// divided out. A return of 0 covers constants too, even when all coefficients vanish.
int polyroots(double a, double b, double c, double d, double* roots) {
    if (!IsFuzzyZero(a, gFuzzy3e9)) return cubicroots(b / a, c / a, d / a, roots);
    if (!IsFuzzyZero(b, gFuzzy3e9)) return quadroots(c / b, d / b, roots);
    if (!IsFuzzyZero(c, gFuzzy3e9)) {
        roots[0] = -d / c;
        return 1;
    }
    return 0;
}
