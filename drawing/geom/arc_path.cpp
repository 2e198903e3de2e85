#include "drawing/geom/arc_path.h"

#include <cmath>

#include "drawing/geom/xidgeom.h"

namespace {

constexpr std::uint8_t kSpanStart = PathPoint::kSmoothJoint | pointtype::kBezier;

// The point on the circle along the ray from the centre through p; false
// when p lies on the centre or the result is not finite.
bool OntoCircle(FloatPoint o, double r, FloatPoint p, FloatPoint& out) {
    const double dx = double{p.x} - o.x, dy = double{p.y} - o.y;
    const double d = std::hypot(dx, dy);
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    out = FloatPoint{static_cast<float>(o.x + dx * r / d), static_cast<float>(o.y + dy * r / d)};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Quadrants 0..3 of the clockwise walk (y up): 0 upper right, 3 lower right,
// 2 lower left, 1 upper left. A point on an axis belongs to the quadrant it
// starts (the start point) or ends (the end point).
int QuadrantOf(FloatPoint p, FloatPoint o, bool isEnd) {
    if (p.y == o.y) return isEnd ? (p.x <= o.x ? 2 : 0) : (p.x <= o.x ? 1 : 3);
    if (p.x == o.x) return isEnd ? (p.y <= o.y ? 3 : 1) : (p.y <= o.y ? 2 : 0);
    if (p.x <= o.x) return p.y <= o.y ? 2 : 1;
    return p.y <= o.y ? 3 : 0;
}

// The axis point where the walk leaves quadrant q.
FloatPoint QuadrantEnd(FloatPoint o, float r, int q) {
    switch (q) {
        case 0: return FloatPoint{o.x + r, o.y};
        case 1: return FloatPoint{o.x, o.y + r};
        case 2: return FloatPoint{o.x - r, o.y};
        default: return FloatPoint{o.x, o.y - r};
    }
}

int NextQuadrant(int q) { return (q + 3) % 4; }
int QuadrantStartOf(int q) { return (q + 1) % 4; }

struct ArcNodes {
    PathPoint nodes[kMaxArcNodes];
    std::int32_t n = 0;
    void Put(FloatPoint p, std::uint8_t flags) { nodes[n++] = PathPoint{p.x, p.y, flags}; }
};

// A span within one quadrant through its midpoint.
void PartialSpan(ArcNodes& out, FloatPoint a, FloatPoint b, FloatPoint o, float r) {
    FloatPoint c1, c2;
    arccontrols(a, b, o, &c1, &c2, r);
    out.Put(a, kSpanStart);
    out.Put(c1, pointtype::kControl1);
    out.Put(c2, pointtype::kControl2);
}

// A whole quarter from axis point a to axis point b.
void QuarterSpan(ArcNodes& out, FloatPoint a, FloatPoint b, FloatPoint o) {
    const auto arm = [&](FloatPoint from, FloatPoint towards) {
        return FloatPoint{static_cast<float>(from.x + kQuarterArm * (double{towards.x} - o.x)),
                          static_cast<float>(from.y + kQuarterArm * (double{towards.y} - o.y))};
    };
    out.Put(a, kSpanStart);
    out.Put(arm(a, b), pointtype::kControl1);
    out.Put(arm(b, a), pointtype::kControl2);
}

}  // namespace

GeomArray<PathPoint> ArcPathBuilder(FloatPoint o, float r, FloatPoint& start, FloatPoint& end, int kind,
                                    std::int32_t* count) {
    *count = 0;
    FloatPoint s, e;
    if (!(r > 0.0f) || !std::isfinite(r) || !OntoCircle(o, r, start, s) || !OntoCircle(o, r, end, e))
        return GeomArray<PathPoint>();
    ArcNodes arc;
    const int qs = QuadrantOf(s, o, false), qe = QuadrantOf(e, o, true);
    const bool endComesFirst = qs >= 2 ? e.x < s.x : e.x > s.x;
    if (qs == qe && endComesFirst) {
        PartialSpan(arc, s, e, o, r);
    } else {
        PartialSpan(arc, s, QuadrantEnd(o, r, qs), o, r);
        for (int q = NextQuadrant(qs); q != qe; q = NextQuadrant(q))
            QuarterSpan(arc, QuadrantEnd(o, r, QuadrantStartOf(q)), QuadrantEnd(o, r, q), o);
        PartialSpan(arc, QuadrantEnd(o, r, QuadrantStartOf(qe)), e, o, r);
    }
    if (kind == arckind::kPie) {
        arc.Put(e, pointtype::kLine);
        arc.Put(o, pointtype::kLine);
    } else if (kind == arckind::kChord) {
        arc.Put(e, pointtype::kLine);
    } else {
        arc.Put(e, pointtype::kOpenEnd);
    }
    arc.Put(s, pointtype::kClosing);
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(arc.n));
    if (!nodes) return nodes;
    for (std::int32_t i = 0; i < arc.n; ++i) nodes[static_cast<std::size_t>(i)] = arc.nodes[i];
    start = s;
    end = e;
    *count = arc.n;
    return nodes;
}
