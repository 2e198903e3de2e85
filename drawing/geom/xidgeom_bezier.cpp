// xidgeom: Bezier intersection, splitting and loops.
#include <algorithm>
#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/xidgeom.h"

namespace {




// De Casteljau at one half, without allocating: out receives 8 points.
void SplitHalf(const FloatPoint* s, FloatPoint* out) {
    const FloatPoint l1 = Midpoint(s[0], s[1]);
    const FloatPoint m = Midpoint(s[1], s[2]);
    const FloatPoint r2 = Midpoint(s[2], s[3]);
    const FloatPoint l2 = Midpoint(l1, m);
    const FloatPoint r1 = Midpoint(m, r2);
    const FloatPoint c = Midpoint(l2, r1);
    out[0] = s[0];
    out[1] = l1;
    out[2] = l2;
    out[3] = c;
    // The midpoint is stored twice so that out and out + 4 are both complete segments.
    out[4] = c;
    out[5] = r1;
    out[6] = r2;
    out[7] = s[3];
}

bool SameAt5e12(FloatPoint a, FloatPoint b) {
    return IsFuzzyZero(double{a.x} - b.x, gFuzzy5e12) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e12);
}

// The subdivision count that flattens a segment to 1/128 by the
// second-difference bound, limited to kMaxIntersectDepth.
int Depth(const FloatPoint* s) {
    const double L = std::max({std::fabs(double{s[0].x} - 2.0 * s[1].x + s[2].x),
                               std::fabs(double{s[1].x} - 2.0 * s[2].x + s[3].x),
                               std::fabs(double{s[0].y} - 2.0 * s[1].y + s[2].y),
                               std::fabs(double{s[1].y} - 2.0 * s[2].y + s[3].y)});
    if (!(L == L)) return 0;  // NaN
    // A second difference this small is lost when added to 1; leaving here also keeps 0 away from
    // the logarithm.
    if (1.0606601717798214 * L + 1.0 == 1.0) return 0;
    // A halving divides the deviation by 4, hence the base 4 logarithm; 135.76 is 128 times the
    // 1.0607 above. L = 1 gives 3.54, so 4 halvings.
    const double depth = std::ceil(std::log(L * 135.76450198781714) / std::log(4.0));
    if (!(depth > 0)) return 0;
    return depth > kMaxIntersectDepth ? kMaxIntersectDepth : static_cast<int>(depth);
}

// The point and derivative of a cubic (or of the straight line between its
// ends) at t, in doubles.
void EvalCubic(const FloatPoint* s, bool line, double t, double* p, double* d) {
    if (line) {
        d[0] = double{s[3].x} - s[0].x;
        d[1] = double{s[3].y} - s[0].y;
        p[0] = s[0].x + t * d[0];
        p[1] = s[0].y + t * d[1];
        return;
    }
    const double u = 1.0 - t;
    const double w[4] = {u * u * u, 3.0 * t * u * u, 3.0 * t * t * u, t * t * t};
    const double v[3] = {3.0 * u * u, 6.0 * t * u, 3.0 * t * t};
    p[0] = p[1] = d[0] = d[1] = 0.0;
    for (int i = 0; i < 4; ++i) {
        p[0] += w[i] * s[i].x;
        p[1] += w[i] * s[i].y;
    }
    for (int i = 0; i < 3; ++i) {
        d[0] += v[i] * (double{s[i + 1].x} - s[i].x);
        d[1] += v[i] * (double{s[i + 1].y} - s[i].y);
    }
}

// Newton steps on a(ta) = b(tb) from the crossing of the leaf chords, which
// lie up to 1/128 off the curves. The polished parameters are kept only when
// they stay within the leaves (widened by their width) and bring the curves
// closer; otherwise the chords' answer stands.
void PolishCrossing(const FloatPoint* a, double a0, double a1, const FloatPoint* b, double b0, double b1,
                    std::uint8_t flags, double* ta, double* tb) {
    const bool lineA = flags & 1, lineB = flags & 2;
    double pa[2], da[2], pb[2], db[2];
    EvalCubic(a, lineA, *ta, pa, da);
    EvalCubic(b, lineB, *tb, pb, db);
    const double start = std::hypot(pa[0] - pb[0], pa[1] - pb[1]);
    double t = *ta, u = *tb, gap = start;
    for (int step = 0; step < 8 && gap > 0.0; ++step) {
        const double fx = pa[0] - pb[0], fy = pa[1] - pb[1];
        // Determinant of the system da * dt - db * du = pb - pa, solved by Cramer's rule.
        // Near-parallel tangents make it vanish; the steps then stop and the parameters reached so
        // far face the tests below.
        const double det = -da[0] * db[1] + db[0] * da[1];
        if (IsFuzzyZero(det, gFuzzy3e9)) break;
        const double dt = (-fx * -db[1] + db[0] * -fy) / det;
        const double du = (da[0] * -fy - -fx * da[1]) / det;
        t += dt;
        u += du;
        EvalCubic(a, lineA, t, pa, da);
        EvalCubic(b, lineB, u, pb, db);
        gap = std::hypot(pa[0] - pb[0], pa[1] - pb[1]);
    }
    const double wa = a1 - a0, wb = b1 - b0;
    // The negated comparisons also catch NaN, which leaves the chords' answer in place.
    if (!(gap < start) || !(t >= a0 - wa && t <= a1 + wa) || !(u >= b0 - wb && u <= b1 + wb)) return;
    // Parameter 1 is barred here as in Run, so polishing cannot bring back a crossing that belongs
    // to the next segment.
    if (!(t >= 0.0 && t < 1.0 && u >= 0.0 && u < 1.0)) return;
    *ta = t;
    *tb = u;
}

struct Search {
    BezierCrossing* first = nullptr;
    BezierCrossing* second = nullptr;
    int count = 0;
    // The whole curves, for the polish of each crossing.
    const FloatPoint* curveA = nullptr;
    const FloatPoint* curveB = nullptr;
    std::uint8_t flags = 0;

    // Counts past kMaxCrossings without storing. A count of 10 stops Run and makes bezierintersect
    // treat the curves as overlapping.
    void Record(double ta, double tb) {
        ++count;
        if (count <= kMaxCrossings) {
            first[count - 1] = BezierCrossing{ta, static_cast<std::uint8_t>(count)};
            second[count - 1] = BezierCrossing{tb, static_cast<std::uint8_t>(count)};
        }
    }

    // Finds the crossings of two pieces that cover [a0, a1] and [b0, b1] of the whole curves, with
    // dA and dB halvings still to do. While both have depth left, both are halved and the four
    // pairs tried; otherwise the one with depth left is halved. Pairs whose control boxes do not
    // meet are dropped, since a curve stays within the box of its control points. At depth 0 the
    // chords are intersected.
    void Run(const FloatPoint* a, double a0, double a1, int dA, const FloatPoint* b, double b0, double b1, int dB) {
        if (count > kMaxCrossings) return;
        bool same = true;
        bool reversed = true;
        for (int i = 0; i < 4; ++i) {
            same = same && SameAt5e12(a[i], b[i]);
            reversed = reversed && SameAt5e12(a[i], b[3 - i]);
        }
        if (same || reversed) {
            // Coinciding pieces meet everywhere, so their ends stand for the stretch. Both need a
            // slot: from 7 the count reaches 9, and from 8 on the pair is passed over, so these
            // records cannot cause the overflow themselves.
            if (count < 8) {
                Record(a0, same ? b0 : b1);
                Record(a1, same ? b1 : b0);
            }
            return;
        }
        if (dA > 0) {
            FloatPoint ha[8];
            SplitHalf(a, ha);
            const double am = (a0 + a1) / 2.0;
            --dA;
            if (dB < 1) {
                if (bezierboxesmeet(ha, b, 0)) Run(ha, a0, am, dA, b, b0, b1, dB);
                if (bezierboxesmeet(ha + 4, b, 0)) Run(ha + 4, am, a1, dA, b, b0, b1, dB);
            } else {
                FloatPoint hb[8];
                SplitHalf(b, hb);
                const double bm = (b0 + b1) / 2.0;
                --dB;
                if (bezierboxesmeet(ha, hb, 0)) Run(ha, a0, am, dA, hb, b0, bm, dB);
                if (bezierboxesmeet(ha + 4, hb, 0)) Run(ha + 4, am, a1, dA, hb, b0, bm, dB);
                if (bezierboxesmeet(ha, hb + 4, 0)) Run(ha, a0, am, dA, hb + 4, bm, b1, dB);
                if (bezierboxesmeet(ha + 4, hb + 4, 0)) Run(ha + 4, am, a1, dA, hb + 4, bm, b1, dB);
            }
            return;
        }
        if (dB > 0) {
            FloatPoint hb[8];
            SplitHalf(b, hb);
            const double bm = (b0 + b1) / 2.0;
            --dB;
            if (bezierboxesmeet(a, hb, 0)) Run(a, a0, a1, dA, hb, b0, bm, dB);
            if (bezierboxesmeet(a, hb + 4, 0)) Run(a, a0, a1, dA, hb + 4, bm, b1, dB);
            return;
        }
        // Both flat: intersect the chords.
        const double dax = double{a[3].x} - a[0].x, day = double{a[3].y} - a[0].y;
        const double dbx = double{b[3].x} - b[0].x, dby = double{b[3].y} - b[0].y;
        const double ex = double{b[0].x} - a[0].x, ey = double{b[0].y} - a[0].y;
        const double den = dbx * day - dby * dax;
        if (IsFuzzyZero(den, gFuzzy3e9)) return;
        const double s = (ey * dbx - ex * dby) / den;
        const double u = (ey * dax - ex * day) / den;
        if (s < 0 || s > 1 || u < 0 || u > 1) return;
        // Maps the chord parameter back to the whole curve: a leaf on [0.25, 0.5] crossed at s =
        // 0.5 gives 0.375.
        double ta = a0 + (a1 - a0) * s;
        if (ta == 1.0) return;  // left to the segment that starts here
        double tb = b0 + (b1 - b0) * u;
        if (tb == 1.0) return;
        PolishCrossing(curveA, a0, a1, curveB, b0, b1, flags, &ta, &tb);
        Record(ta, tb);
    }
};

// The two lists are sorted independently, so equal positions need not be the same crossing; the
// pair number remains the link between them.
void SortByT(BezierCrossing* entries, int n) {
    std::sort(entries, entries + n, [](const BezierCrossing& x, const BezierCrossing& y) { return x.t < y.t; });
}

// Stops at the end of the recorded entries.
bool IsCrossing(const BezierCrossing& c) { return c.pair >= 1 && c.pair != kCrossingsEnd; }

// Cuts s at the parameters of its crossings into pieces (4 points each);
// answers the number of pieces.
int CutAtCrossings(const FloatPoint* s, const BezierCrossing* crossings, bool line, FloatPoint* pieces) {
    FloatPoint rest[4] = {s[0], s[1], s[2], s[3]};
    int k = 0;
    double previous = 0.0;
    for (; k < kMaxCrossings && IsCrossing(crossings[k]); ++k) {
        const double t = crossings[k].t;
        FloatPoint* piece = pieces + 4 * k;
        if (k == 0) {
            beziersplitat(rest, t, piece, line);
        } else if (IsFuzzyZero(1.0 - previous, gFuzzy3e9)) {
            // The crossing before sat at the end of s, so nothing is left to cut and the divisor
            // below would be about 0; the piece collapses to the end point.
            for (int i = 0; i < 4; ++i) piece[i] = s[3];
        } else {
            // The rest covers [previous, 1], so t is rescaled to it: after a cut at 0.25, one at
            // 0.5 falls at 0.25 / 0.75 = 1/3. This needs the crossings sorted by t.
            beziersplitat(rest, (t - previous) / (1.0 - previous), piece, line);
        }
        previous = t;
    }
    for (int i = 0; i < 4; ++i) pieces[4 * k + i] = rest[i];
    return k + 1;
}

// The line of the last segbezierintersect call.
struct KeptLine {
    // With (a, b) of unit length, a*x + b*y + c is the signed distance from the line; dx and dy
    // keep the full length of the segment.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double length = 0.0;
    FloatPoint p0;
    FloatPoint p1;
    bool valid = false;
};
KeptLine gKeptLine;

}  // namespace

int BezierCrossings::Count() const {
    int n = 0;
    while (n < kMaxCrossings && static_cast<std::size_t>(n) < first.Size() && IsCrossing(first[n])) ++n;
    return n;
}

GeomArray<FloatPoint> beziermidsplit(const FloatPoint* s) {
    GeomArray<FloatPoint> halves = GeomArray<FloatPoint>::Make(8);
    if (halves) SplitHalf(s, halves.Data());
    return halves;
}

void beziersplitat(FloatPoint* s, double t, FloatPoint* first, bool line) {
    if (line) {
        const FloatPoint m = Lerp(s[0], s[3], t);
        first[0] = s[0];
        first[1] = Lerp(s[0], m, 1.0 / 3.0);
        first[2] = Lerp(s[0], m, 2.0 / 3.0);
        first[3] = m;
        s[0] = m;
        return;
    }
    // De Casteljau at t. The new points are computed before s is written, since s is both input
    // and result; s[3] stays as the end of the rest.
    const FloatPoint q1 = Lerp(s[0], s[1], t);
    const FloatPoint m12 = Lerp(s[1], s[2], t);
    const FloatPoint r2 = Lerp(s[2], s[3], t);
    const FloatPoint q2 = Lerp(q1, m12, t);
    const FloatPoint r1 = Lerp(m12, r2, t);
    const FloatPoint m = Lerp(q2, r1, t);
    first[0] = s[0];
    first[1] = q1;
    first[2] = q2;
    first[3] = m;
    s[0] = m;
    s[1] = r1;
    s[2] = r2;
}

// Runs the search over both full parameter ranges, then closes and sorts the lists. Two cubics
// that share no stretch cross at most nine times, so a higher count is read as an overlap and the
// search result is replaced by the ends of the curves.
std::optional<BezierCrossings> bezierintersect(const FloatPoint* a, const FloatPoint* b, std::uint8_t flags) {
    BezierCrossings result;
    result.first = GeomArray<BezierCrossing>::Make(kMaxCrossings);
    result.second = GeomArray<BezierCrossing>::Make(kMaxCrossings);
    if (!result.first || !result.second) return std::nullopt;
    Search search;
    search.first = result.first.Data();
    search.second = result.second.Data();
    search.curveA = a;
    search.curveB = b;
    search.flags = flags;
    if (bezierboxesmeet(a, b, flags)) {
        const int dA = (flags & 1) ? 0 : Depth(a);
        const int dB = Depth(b);
        search.Run(a, 0.0, 1.0, dA, b, 0.0, 1.0, dB);
    }
    if (search.count > kMaxCrossings) {
        // Overlapping along a stretch: the ends that lie on the other curve.
        search.count = 0;
        // bezierparamof answers -1 for a point off the curve and 0 to 1 otherwise, so -0.5 tells
        // them apart. At most four ends are recorded, which fits the arrays.
        double t = bezierparamof(a[0], b);
        if (t >= -0.5) search.Record(0.0, t);
        t = bezierparamof(a[3], b);
        if (t >= -0.5) search.Record(1.0, t);
        t = bezierparamof(b[0], a);
        if (t >= -0.5 && !(SameAt5e12(b[0], a[0]) && SameAt5e12(b[0], a[3]))) search.Record(t, 0.0);
        t = bezierparamof(b[3], a);
        if (t >= -0.5 && !(SameAt5e12(b[3], a[0]) && SameAt5e12(b[3], a[3]))) search.Record(t, 1.0);
    }
    const int recorded = std::min(search.count, kMaxCrossings);
    if (recorded < kMaxCrossings) {
        // Entries behind this mark may be left over from the abandoned search, so readers must
        // stop at the first mark; a full list of nine carries none.
        result.first[recorded].pair = kCrossingsEnd;
        result.second[recorded].pair = kCrossingsEnd;
    }
    SortByT(result.first.Data(), recorded);
    SortByT(result.second.Data(), recorded);
    return result;
}

std::optional<BezierPieces> beziersplitcross(const FloatPoint* a, const FloatPoint* b,
                                             std::optional<BezierCrossings>& out, std::uint8_t flags) {
    BezierPieces pieces;
    pieces.first = GeomArray<FloatPoint>::Make(4 * (kMaxCrossings + 1));
    pieces.second = GeomArray<FloatPoint>::Make(4 * (kMaxCrossings + 1));
    if (!pieces.first || !pieces.second) {
        out.reset();
        return std::nullopt;
    }
    out = bezierintersect(a, b, flags);
    if (!out) return std::nullopt;
    const BezierCrossing* ca = out->first.Data();
    const BezierCrossing* cb = out->second.Data();
    FloatPoint* pa = pieces.first.Data();
    FloatPoint* pb = pieces.second.Data();
    const int na = CutAtCrossings(a, ca, flags & 1, pa);
    const int nb = CutAtCrossings(b, cb, flags & 2, pb);
    pieces.count = na;
    // Make the junctions exact: b's pieces follow a's, keeping their tangents.
    for (int k = 0; k + 1 < na; ++k) {
        const FloatPoint e = pa[4 * k + 3];
        for (int j = 0; j + 1 < nb; ++j) {
            // Matched by pair number, as b may pass the crossings in another order: parameters
            // (0.2, 0.9) and (0.6, 0.3) come first and second on a, but second and first on b.
            if (cb[j].pair != ca[k].pair) continue;
            FloatPoint* end = pb + 4 * j;
            FloatPoint* next = pb + 4 * (j + 1);
            // The control point beside the junction moves by the same offset as the end, so the
            // tangent there keeps its direction and length.
            const double ex = double{e.x} - end[3].x, ey = double{e.y} - end[3].y;
            end[2] = FloatPoint{ToFloat(end[2].x + ex), ToFloat(end[2].y + ey)};
            end[3] = e;
            const double nx = double{e.x} - next[0].x, ny = double{e.y} - next[0].y;
            next[1] = FloatPoint{ToFloat(next[1].x + nx), ToFloat(next[1].y + ny)};
            next[0] = e;
            break;
        }
    }
    return pieces;
}

std::optional<BezierPieces> linesplitcross(const FloatPoint* a, FloatPoint p, FloatPoint q,
                                           std::optional<BezierCrossings>& out) {
    // Controls at the thirds make the second differences vanish up to rounding, so Depth asks for
    // few halvings or none.
    const FloatPoint line[4] = {p, Lerp(p, q, 1.0 / 3.0), Lerp(p, q, 2.0 / 3.0), q};
    return beziersplitcross(a, line, out, 2);
}

// Decides by the signs of three cross products: first side with v (c1), v with second side (c2),
// and side with side (c3). Equal signs throughout mean inside; c1 and c2 agreeing against c3 mean
// the opposite wedge. With sides (1, 0) and (0, 1), v = (1, 1) gives 1, 1, 1 and the answer 1,
// while v = (-1, -1) gives -1, -1, 1 and the answer -1.
int wedgeclassify(FloatPoint p0, FloatPoint v, FloatPoint p2, FloatPoint p3) {
    const double ax = double{p2.x} - p0.x, ay = double{p2.y} - p0.y;
    const double bx = double{p3.x} - p0.x, by = double{p3.y} - p0.y;
    if ((IsFuzzyZero(ax, gFuzzy5e10) && IsFuzzyZero(ay, gFuzzy5e10)) ||
        (IsFuzzyZero(bx, gFuzzy5e10) && IsFuzzyZero(by, gFuzzy5e10)))
        return 0;
    const double vx = v.x, vy = v.y;
    const double c1 = ax * vy - ay * vx;
    // Tested before the flat wedge, so a v along the first side of a flat wedge still answers 2 or
    // -2. A zero v ends here with -2.
    if (IsFuzzyZero(c1, gFuzzy5e12)) return vx * ax + vy * ay > 0 ? 2 : -2;
    const double c2 = vx * by - vy * bx;
    if (IsFuzzyZero(c2, gFuzzy5e12)) return vx * bx + vy * by > 0 ? 3 : -3;
    const double c3 = ax * by - ay * bx;
    if (IsFuzzyZero(c3, gFuzzy5e14)) return 9;
    const bool s1 = c1 > 0;
    if (s1 != (c2 > 0)) return 0;
    if (c3 > 0) return s1 ? 1 : -1;
    return s1 ? -1 : 1;
}

// Rejects by the control polygon first, then looks for the parameter where the tangent is parallel
// to the middle leg, and cuts the curve there to find the double point as a crossing of the two
// parts.
int bezierloop(const FloatPoint* s, double out[2]) {
    const double ax = double{s[1].x} - s[0].x, ay = double{s[1].y} - s[0].y;
    const double bx = double{s[2].x} - s[1].x, by = double{s[2].y} - s[1].y;
    const double cx = double{s[3].x} - s[2].x, cy = double{s[3].y} - s[2].y;
    auto cross = [](double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; };
    const double x1 = cross(ax, ay, bx, by);
    const double x2 = cross(bx, by, cx, cy);
    const double x3 = cross(cx, cy, ax, ay);
    // The three legs have to turn the same way; mixed signs end the work early, while a zero
    // passes.
    if (x1 * x2 < 0 || x2 * x3 < 0 || x3 * x1 < 0) return 0;
    const FloatPoint legA{ToFloat(ax), ToFloat(ay)};
    const FloatPoint legC{ToFloat(cx), ToFloat(cy)};
    if (wedgeclassify(s[1], legA, s[2], s[3]) > 0) return 0;
    const int w = wedgeclassify(s[2], legC, s[0], s[1]);
    if (w < 0 || w == 9) return 0;
    // In terms of the legs a, b and c, a third of the derivative is a + 2 e t + f t^2, with e and
    // f computed here.
    const double ex = bx - ax, ey = by - ay;
    const double fx = cx - 2.0 * bx + ax, fy = cy - 2.0 * by + ay;
    const double A = 2.0 * cross(fx, fy, bx, by);
    const double B = 2.0 * cross(ex, ey, bx, by);
    double t = 0.0;
    // The tangent turns parallel to the middle leg where x1 + B t + A t^2 / 2
    // is 0. A symmetric control polygon makes A vanish: the one root of the
    // linear rest is then the loop's apex.
    const bool linear = IsFuzzyZero(A, gFuzzy3e9);
    const double D = linear ? 0.0 : B * B - 2.0 * A * x1;
    if (D < 0) return 0;
    if (linear) {
        if (IsFuzzyZero(B, gFuzzy3e9)) return 0;
        t = -x1 / B;
        if (!(t > 0.0 && t < 1.0)) return 0;
    } else if (IsFuzzyZero(D, gFuzzy5e10)) {
        t = -B / A;
    } else {
        const double t2 = (std::sqrt(D) - B) / A;
        t = (t2 >= 0 && t2 <= 1) ? t2 : -(std::sqrt(D) + B) / A;
    }
    const double qx = ax + 2.0 * ex * t + fx * t * t;
    const double qy = ay + 2.0 * ey * t + fy * t * t;
    // When the derivative vanishes at t, the curve stops there, which is reported as a cusp.
    if (IsFuzzyZero(qx, gFuzzy5e12) && IsFuzzyZero(qy, gFuzzy5e12)) {
        out[0] = t;
        return 1;
    }
    if (qx * bx + qy * by < 0) return 0;
    FloatPoint second[4] = {s[0], s[1], s[2], s[3]};
    FloatPoint first[4];
    // After the cut, first holds the part up to t and second the part from t on, so the double
    // point becomes an ordinary crossing of two segments.
    beziersplitat(second, t, first, false);
    const std::optional<BezierCrossings> crossings = bezierintersect(first, second, 0);
    if (!crossings || crossings->first[0].pair == kCrossingsEnd) return 0;
    const BezierCrossing* fa = crossings->first.Data();
    const BezierCrossing* sb = crossings->second.Data();
    out[0] = t * fa[0].t;
    double u = sb[0].t;
    // The two parts also meet at the cut, at the end of first and the start of second. If that
    // junction was recorded, it leads the second list, so the next entry is the double point.
    if (IsCrossing(fa[1]) && IsFuzzyZero(fa[1].t - 1.0, gFuzzy3e9) && IsFuzzyZero(sb[0].t, gFuzzy3e9)) u = sb[1].t;
    // Maps back to the whole curve: t = 0.5 with 0.4 on the first part and 0.6 on the second gives
    // 0.2 and 0.8.
    out[1] = t + (1.0 - t) * u;
    return 2;
}

// Puts the curve into the line's equation and solves the cubic for distance 0, then keeps the
// roots that pass the tests along the segment. With reuse and a valid kept line, p0 and p1 are not
// read.
int segbezierintersect(FloatPoint p0, FloatPoint p1, const FloatPoint* s, bool reuse, double* out) {
    KeptLine& line = gKeptLine;
    if (!reuse || !line.valid) {
        line.dx = double{p1.x} - p0.x;
        line.dy = double{p1.y} - p0.y;
        // Cleared before the length test, so a segment without length does not leave the former
        // line available for reuse.
        line.valid = false;
        if (IsFuzzyZero(line.dx, gFuzzy5e10) && IsFuzzyZero(line.dy, gFuzzy5e10)) return 0;
        line.length = std::hypot(line.dx, line.dy);
        line.a = line.dy / line.length;
        line.b = -line.dx / line.length;
        line.c = -(line.a * p0.x + line.b * p0.y);
        line.p0 = p0;
        line.p1 = p1;
        line.valid = true;
    }
    BezierBox box;
    bezierctrlbox(&box, s);
    const LineCoefficients coefficients{line.a, line.b, line.c};
    if (!segmeetsrect(box, line.p0, line.p1, &coefficients)) return 0;
    double d[4];
    // Signed distances of the control points from the line. They are the Bezier coefficients of
    // the curve's own distance, which A3 to A0 restate in powers of t.
    for (int i = 0; i < 4; ++i) d[i] = line.a * s[i].x + line.b * s[i].y + line.c;
    const double A3 = d[3] + 3.0 * (d[1] - d[2]) - d[0];
    const double A2 = 3.0 * (d[0] - 2.0 * d[1] + d[2]);
    const double A1 = 3.0 * (d[1] - d[0]);
    const double A0 = d[0];
    double roots[3];
    int n = 0;
    // A vanishing leading coefficient lowers the degree instead of being divided by, so the cubic
    // falls back to a quadratic and then to a linear equation.
    if (!IsFuzzyZero(A3, gFuzzy5e10)) {
        n = cubicroots(A2 / A3, A1 / A3, A0 / A3, roots);
    } else if (!IsFuzzyZero(A2, gFuzzy5e10)) {
        const double disc = A1 * A1 - 4.0 * A2 * A0;
        if (disc >= 0) {
            roots[0] = (std::sqrt(disc) - A1) / (2.0 * A2);
            roots[1] = -(std::sqrt(disc) + A1) / (2.0 * A2);
            n = 2;
        }
    } else if (!IsFuzzyZero(A1, gFuzzy5e10)) {
        roots[0] = -A0 / A1;
        n = 1;
    }
    int found = 0;
    for (int i = 0; i < n; ++i) {
        const double t = roots[i];
        // t = 1 is left to the segment that starts there, so a node shared by two segments is not
        // counted twice.
        if (!(t >= 0 && t < 1)) continue;
        const FloatPoint q = bezierpoint(s, t);
        const double beforeEnd = ((double{line.p1.x} - q.x) * line.dx + (double{line.p1.y} - q.y) * line.dy) / line.length;
        const double pastStart = ((double{line.p0.x} - q.x) * line.dx + (double{line.p0.y} - q.y) * line.dy) / line.length;
        if (!(beforeEnd > 0 && pastStart < 1)) continue;
        if (!out) return 1;
        out[found++] = t;
    }
    return found;
}

// Solves one coordinate of the curve for the point's and checks the other coordinate at the roots.
// A point outside the control box cannot be on the curve and is turned away before any solving.
double bezierparamof(FloatPoint p, const FloatPoint* s) {
    BezierBox box;
    bezierctrlbox(&box, s);
    if (p.x < box.minX || p.x > box.maxX || p.y < box.minY || p.y > box.maxY) return -1.0;
    // The axis with the larger extent is solved, as the curve changes more along it: a box 10 wide
    // and 2 high is solved in x and checked in y.
    const bool alongY = (double{box.maxX} - box.minX) <= (double{box.maxY} - box.minY);
    auto coefficients = [s](bool y, double origin, double* c) {
        double d[4];
        for (int i = 0; i < 4; ++i) d[i] = (y ? s[i].y : s[i].x) - origin;
        c[0] = d[3] + 3.0 * (d[1] - d[2]) - d[0];
        c[1] = 3.0 * (d[0] - 2.0 * d[1] + d[2]);
        c[2] = 3.0 * (d[1] - d[0]);
        c[3] = d[0];
    };
    double main[4];
    double other[4];
    coefficients(alongY, alongY ? p.y : p.x, main);
    coefficients(!alongY, alongY ? p.x : p.y, other);
    double roots[3];
    const int n = polyroots(main[0], main[1], main[2], main[3], roots);
    // Runs from the last root to the first, so where the curve passes the point twice, the root
    // listed later is the answer.
    for (int i = n - 1; i >= 0; --i) {
        const double t = roots[i];
        // Both ends are allowed here, unlike in segbezierintersect, because bezierintersect needs
        // to recognise end points that touch.
        if (!(t >= 0 && t <= 1)) continue;
        const double value = ((other[0] * t + other[1]) * t + other[2]) * t + other[3];
        if (IsFuzzyZero(value, gFuzzy5e10)) return t;
    }
    return -1.0;
}
