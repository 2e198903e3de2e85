// xidgeom: the nearest point of a cubic to a point, and circular arcs as
// cubics or polylines.
#include <algorithm>
#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/xidgeom.h"

namespace {


// The dot product of a cubic and its quadratic derivative has degree 3 + 2 = 5, hence six control
// points and at most five separate roots.
constexpr int kDegree = 5;
constexpr int kMaxRootDepth = 64;

struct Point2 {
    double x = 0.0;
    double y = 0.0;
};

// Counts sign changes along the control ordinates, an upper bound on the roots in the interval.
// Zero counts as not positive: -1, 0, 2, 3, 3, 3 has one change, which means exactly one crossing.
int CrossingCount(const Point2* w) {
    int changes = 0;
    bool previous = w[0].y > 0;
    for (int i = 1; i <= kDegree; ++i) {
        const bool positive = w[i].y > 0;
        if (positive != previous) ++changes;
        previous = positive;
    }
    return changes;
}

bool ControlPolygonFlatEnough(const Point2* w) {
    const double a = w[0].y - w[kDegree].y;
    const double b = w[kDegree].x - w[0].x;
    const double c = w[0].x * w[kDegree].y - w[kDegree].x * w[0].y;
    const double ab2 = a * a + b * b;
    double above = 0.0;
    double below = 0.0;
    for (int i = 1; i < kDegree; ++i) {
        double d = a * w[i].x + b * w[i].y + c;
        d = d > 0 ? d * d / ab2 : (d < 0 ? -(d * d / ab2) : 0.0);
        above = std::max(above, d);
        below = std::min(below, d);
    }
    // Dividing by a relies on the caller: FindRoots asks only when there is one sign change, so
    // the end ordinates lie on different sides of the positive test and cannot be equal.
    const double intercept1 = (c + above) / -a;
    const double intercept2 = (c + below) / -a;
    const double error = 0.5 * (std::max(intercept1, intercept2) - std::min(intercept1, intercept2));
    return error < std::ldexp(1.0, -(kMaxRootDepth + 1));
}

// Where the chord from the first to the last control point crosses y = 0.
double XIntercept(const Point2* w) {
    const double dy = w[kDegree].y - w[0].y;
    if (dy == 0.0) return (w[0].x + w[kDegree].x) / 2.0;
    return w[0].x - w[0].y * (w[kDegree].x - w[0].x) / dy;
}

// Halves the curve until an interval holds one sign change and is flat, then reads the root off
// the chord. The control abscissas start as k/5 and halving keeps x equal to the parameter of the
// whole curve, so the x found is the root and needs no mapping back. Taking the left half first
// yields roots in rising order.
void FindRoots(const Point2* w, int depth, double* roots, int& count) {
    const int changes = CrossingCount(w);
    if (changes == 0) return;
    if (changes == 1) {
        if (depth >= kMaxRootDepth) {
            if (count < kDegree) roots[count++] = (w[0].x + w[kDegree].x) / 2.0;
            return;
        }
        if (ControlPolygonFlatEnough(w)) {
            if (count < kDegree) roots[count++] = XIntercept(w);
            return;
        }
    }
    // De Casteljau at one half.
    Point2 table[kDegree + 1][kDegree + 1];
    for (int j = 0; j <= kDegree; ++j) table[0][j] = w[j];
    for (int i = 1; i <= kDegree; ++i) {
        for (int j = 0; j <= kDegree - i; ++j) {
            table[i][j].x = 0.5 * table[i - 1][j].x + 0.5 * table[i - 1][j + 1].x;
            table[i][j].y = 0.5 * table[i - 1][j].y + 0.5 * table[i - 1][j + 1].y;
        }
    }
    Point2 left[kDegree + 1];
    Point2 right[kDegree + 1];
    for (int j = 0; j <= kDegree; ++j) {
        // The left half is the first column of the table and the right half its diagonal edge;
        // both contain the midpoint table[5][0].
        left[j] = table[j][0];
        right[j] = table[kDegree - j][j];
    }
    FindRoots(left, depth + 1, roots, count);
    FindRoots(right, depth + 1, roots, count);
}

Point2 CubicAt(const FloatPoint* v, double t) {
    Point2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Point2{v[i].x, v[i].y};
    for (int level = 1; level < 4; ++level) {
        for (int i = 0; i < 4 - level; ++i) {
            // Works in place because i rises: p[i + 1] still holds the value of the level before.
            p[i].x = (1.0 - t) * p[i].x + t * p[i + 1].x;
            p[i].y = (1.0 - t) * p[i].y + t * p[i + 1].y;
        }
    }
    return p[0];
}

FloatPoint ArcUnit(double x, double y) {
    const double squared = x * x + y * y;
    if (squared <= 1e-6) return FloatPoint{1.0f, 0.0f};
    const double length = std::sqrt(squared);
    return FloatPoint{ToFloat(x / length), ToFloat(y / length)};
}

bool SameAt5e10(FloatPoint a, FloatPoint b) {
    return IsFuzzyZero(double{a.x} - b.x, gFuzzy5e10) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e10);
}

PathPoint Node(FloatPoint p, std::uint8_t flags) {
    PathPoint node;
    node.x = p.x;
    node.y = p.y;
    node.flags = flags;
    return node;
}

}  // namespace

// At a nearest point inside the curve, the vector from p to the curve is perpendicular to the
// tangent. Their dot product is written as a quintic in Bezier form, FindRoots solves it, and the
// distances at the roots are compared with those at both ends.
double nearestpointoncurve(FloatPoint p, const FloatPoint* v, double* t) {
    // The weight for derivative point j and curve point i is C(2,j) * C(3,i) / C(5,i+j); z[0][1]
    // is 1 * 3 / 5 = 0.6.
    static constexpr double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    Point2 c[4];
    Point2 d[3];
    for (int i = 0; i < 4; ++i) c[i] = Point2{double{v[i].x} - p.x, double{v[i].y} - p.y};
    for (int j = 0; j < 3; ++j) d[j] = Point2{3.0 * (double{v[j + 1].x} - v[j].x), 3.0 * (double{v[j + 1].y} - v[j].y)};
    Point2 w[kDegree + 1];
    for (int k = 0; k <= kDegree; ++k) w[k] = Point2{k * 0.2, 0.0};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 4; ++i) w[i + j].y += (d[j].x * c[i].x + d[j].y * c[i].y) * z[j][i];
    }
    double roots[kDegree];
    int count = 0;
    FindRoots(w, 0, roots, count);
    double best = std::hypot(c[0].x, c[0].y);
    double bestT = 0.0;
    for (int i = 0; i < count; ++i) {
        const Point2 q = CubicAt(v, roots[i]);
        const double distance = std::hypot(q.x - p.x, q.y - p.y);
        // Roots also include points of greatest distance, which this comparison discards. On a tie
        // the parameter found earlier stays.
        if (distance < best) {
            best = distance;
            bestT = roots[i];
        }
    }
    const double end = std::hypot(c[3].x, c[3].y);
    if (end < best) {
        best = end;
        bestT = 1.0;
    }
    if (t) *t = bestT;
    return best;
}

void arccontrols(FloatPoint a, FloatPoint b, FloatPoint o, FloatPoint* c1, FloatPoint* c2, float r) {
    // With coinciding ends the two tangents cancel and leave nothing to divide by, so the controls
    // go to the thirds of the chord.
    if (IsFuzzyZero(double{a.x} - b.x, gFuzzy5e12) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e12)) {
        *c1 = FloatPoint{ToFloat(2.0 / 3.0 * a.x + 1.0 / 3.0 * b.x), ToFloat(2.0 / 3.0 * a.y + 1.0 / 3.0 * b.y)};
        *c2 = FloatPoint{ToFloat(1.0 / 3.0 * a.x + 2.0 / 3.0 * b.x), ToFloat(1.0 / 3.0 * a.y + 2.0 / 3.0 * b.y)};
        return;
    }
    const FloatPoint bisector =
        anglebisector(FloatPoint{ToFloat(double{a.x} - o.x), ToFloat(double{a.y} - o.y)}, FloatPoint{ToFloat(double{b.x} - o.x), ToFloat(double{b.y} - o.y)});
    const double radius = std::fabs(double{r});
    const double mx = o.x + radius * bisector.x;
    const double my = o.y + radius * bisector.y;
    const double t1x = double{o.y} - a.y, t1y = double{a.x} - o.x;
    const double t2x = double{b.y} - o.y, t2y = double{o.x} - b.x;
    const double sx = t1x + t2x, sy = t1y + t2y;
    const bool useX = std::fabs(sx) > std::fabs(sy);
    const double numerator = useX ? 2.0 * mx - (double{a.x} + b.x) : 2.0 * my - (double{a.y} + b.y);
    const double denominator = 3.0 * (useX ? sx : sy);
    // Chosen so that the cubic at 1/2, (a + 3 c1 + 3 c2 + b) / 8, hits the arc's midpoint (mx,
    // my); the larger component of the tangent sum is the better divisor. For a = (1, 0), b = (0,
    // 1) and radius 1 around (0, 0), k = 4 * 0.4142 / 3 = 0.5523, giving controls (1, 0.5523) and
    // (0.5523, 1).
    const double k = denominator == 0.0 ? 0.0 : 4.0 * numerator / denominator;
    *c1 = FloatPoint{ToFloat(a.x + k * t1x), ToFloat(a.y + k * t1y)};
    *c2 = FloatPoint{ToFloat(b.x + k * t2x), ToFloat(b.y + k * t2y)};
}

void arcpolyline(float x0, float y0, float x1, float y1, float h, std::int32_t n, PathPoint* nodes) {
    const std::int32_t levels = std::clamp<std::int32_t>(n, 0, 20);
    const std::int32_t last = std::int32_t{1} << levels;
    nodes[0].x = x0;
    nodes[0].y = y0;
    nodes[last].x = x1;
    nodes[last].y = y1;
    double bulge = h;
    for (std::int32_t step = last; step > 1; step /= 2) {
        for (std::int32_t i = 0; i < last; i += step) {
            const PathPoint& p = nodes[i];
            const PathPoint& q = nodes[i + step];
            const double dx = (double{q.x} - p.x) / 2.0;
            const double dy = (double{q.y} - p.y) / 2.0;
            PathPoint& mid = nodes[i + step / 2];
            // The bulge is the rise as a fraction of half the chord. From (0, 0) to (4, 0) with h
            // = 0.5 the first middle node is (2, -1); the next level, with 0.25, puts one at
            // (0.875, -0.75).
            mid.x = ToFloat((double{p.x} + q.x) / 2.0 + bulge * dy);
            mid.y = ToFloat((double{p.y} + q.y) / 2.0 - bulge * dx);
        }
        // The bulge is the tangent of a quarter of the arc's angle, which roughly halves when the
        // arc is bisected.
        bulge /= 2.0;
    }
}

GeomArray<PathPoint> tangentarc(FloatPoint p0, FloatPoint p1, FloatPoint p2, std::int32_t* count, bool polyline,
                                double limit) {
    auto straight = [&]() {
        GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(2);
        if (!nodes) {
            *count = 0;
            return nodes;
        }
        nodes[0] = Node(p0, 0);
        nodes[1] = Node(p2, 0);
        *count = 2;
        return nodes;
    };
    if (SameAt5e10(p0, p1) || SameAt5e10(p0, p2)) return straight();
    const FloatPoint c = ArcUnit(double{p2.x} - p0.x, double{p2.y} - p0.y);
    const FloatPoint t = ArcUnit(double{p1.x} - p0.x, double{p1.y} - p0.y);
    const double ncx = c.y, ncy = -c.x;
    const double ntx = t.y, nty = -t.x;
    const double mx = (double{p0.x} + p2.x) / 2.0, my = (double{p0.y} + p2.y) / 2.0;
    const double den = double{c.x} * t.y - double{c.y} * t.x;
    // R is half the chord divided by the sine between chord and tangent, and its sign tells the
    // side of the centre. When the two are parallel, 9e30 stands for a straight line.
    const double R = IsFuzzyZero(den, gFuzzy5e10) ? 9e30 : ((my - p0.y) * ncx - (mx - p0.x) * ncy) / den;
    const FloatPoint o{ToFloat(p0.x + R * ntx), ToFloat(p0.y + R * nty)};
    const double cosine = double{c.x} * t.x + double{c.y} * t.y;
    const double chord = std::hypot(double{p2.x} - p0.x, double{p2.y} - p0.y);
    // The middle of the arc: the chord's midpoint moved along the normal by the arc's rise.
    // Leaving (0, 0) upwards for (2, 0) gives R = 1, centre (1, 0) and m = (1, 1).
    const FloatPoint m{ToFloat(mx + (cosine - 1.0) * R * ncx), ToFloat(my + (cosine - 1.0) * R * ncy)};
    FloatPoint points[5];
    int pieces = 0;
    // The arc spans twice the angle between tangent and chord. A cosine of 1/sqrt(2) or more is up
    // to a quarter turn and takes one piece; down to -0.01, about 181 degrees, it takes two;
    // beyond that four, so that each piece stays near or below a quarter turn.
    if (cosine >= -0.01) {
        if (std::fabs(R) > 300.0 * chord) return straight();
        if (cosine < 1.0 / std::sqrt(2.0)) {
            points[0] = p0;
            points[1] = m;
            points[2] = p2;
            pieces = 2;
        } else {
            points[0] = p0;
            points[1] = p2;
            pieces = 1;
        }
    } else {
        if (std::fabs(R) > limit) return straight();
        // The formula for m is applied again to the half arc from p0 to m; both halves are equal,
        // so g serves for the second one too.
        const FloatPoint c1 = ArcUnit(double{m.x} - p0.x, double{m.y} - p0.y);
        const double cos1 = double{c1.x} * t.x + double{c1.y} * t.y;
        const double g = (cos1 - 1.0) * R;
        const FloatPoint c2 = ArcUnit(double{p2.x} - m.x, double{p2.y} - m.y);
        points[0] = p0;
        points[1] = FloatPoint{ToFloat((double{p0.x} + m.x) / 2.0 + g * c1.y), ToFloat((double{p0.y} + m.y) / 2.0 - g * c1.x)};
        points[2] = m;
        points[3] = FloatPoint{ToFloat((double{m.x} + p2.x) / 2.0 + g * c2.y), ToFloat((double{m.y} + p2.y) / 2.0 - g * c2.x)};
        points[4] = p2;
        pieces = 4;
    }
    const std::int32_t n = polyline ? pieces * 4 + 1 : pieces * 3 + 1;
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(n));
    if (!nodes) {
        *count = 0;
        return nodes;
    }
    if (polyline) {
        const FloatPoint w = ArcUnit(double{points[1].x} - p0.x, double{points[1].y} - p0.y);
        const double hden = double{w.y} * t.x - double{w.x} * t.y;
        // This is the tangent of half the angle between the piece's chord and the start tangent,
        // signed for arcpolyline. The pieces span equal angles, so one h fits them all.
        const double h = IsFuzzyZero(hden, gFuzzy5e10) ? 0.0 : (1.0 - (double{w.x} * t.x + double{w.y} * t.y)) / hden;
        for (int i = 0; i < pieces; ++i)
            arcpolyline(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, ToFloat(h), 2, nodes.Data() + 4 * i);
        for (PathPoint& node : nodes) node.flags = 0;
    } else {
        for (int i = 0; i < pieces; ++i) {
            FloatPoint c1, c2;
            arccontrols(points[i], points[i + 1], o, &c1, &c2, ToFloat(R));
            nodes[3 * i] = Node(points[i], pointtype::kBezier);
            nodes[3 * i + 1] = Node(c1, pointtype::kControl1);
            nodes[3 * i + 2] = Node(c2, pointtype::kControl2);
            // The next piece overwrites this node with its own start, so flags 0 remain only on
            // the final node.
            nodes[3 * i + 3] = Node(points[i + 1], 0);
        }
    }
    *count = n;
    return nodes;
}
