/*
 * Turns boxes given by two corners into closed subpaths of lines and cubics. Points are worked out
 * in the shape's own 16.16 coordinates and mapped one by one just before they go to the sink.
 * Ovals, rounded corners and arcs share one quarter-arc construction; partial arcs convert it to
 * double, cut it and convert it back. Each subpath starts with one MoveTo that carries the style
 * and finishes with EndPath, and each piece in between begins where the one before it ended.
 */
#include "render/shape_emitters.h"

#include <algorithm>
#include <cmath>

namespace {

// The shift rounds down where a division would round towards zero: the values -1 and 0 give -1,
// and 1 and 2 give 1.
std::int32_t Mid(RFixed a, RFixed b) {
    // Floor of the exact half sum: no wrap for any two 16.16 values.
    return static_cast<std::int32_t>((std::int64_t{a.value} + b.value) >> 1);
}

// a + k (b − a), exact in 64 bits; k in [0, 1] keeps it between a and b.
RFixed Towards(RFixed a, RFixed b, RFixed k) {
    // The difference needs 64 bits, since two 16.16 values can lie almost 2^32 units apart; times
    // a k of at most 65536 it still fits.
    const std::int64_t d = std::int64_t{b.value} - a.value;
    return RFixed(static_cast<std::int32_t>(a.value + ((d * k.value) >> 16)));
}

// The controls of the quarter arc a → b.
void QuarterArcControls(RFixedPoint a, RFixedPoint b, bool verticalFirst, RFixedPoint& c1, RFixedPoint& c2) {
    // A control that shares its end point's x makes the tangent vertical there, one that shares
    // its y makes it horizontal. Each is measured from its own end: from (0, 0) to (1, 1) with the
    // vertical first, c1 is (0, 0.5523) and c2 is (0.4477, 1).
    if (verticalFirst) {
        c1 = RFixedPoint(a.x, Towards(a.y, b.y, kQuarterArcRatio));
        c2 = RFixedPoint(Towards(b.x, a.x, kQuarterArcRatio), b.y);
    } else {
        c1 = RFixedPoint(Towards(a.x, b.x, kQuarterArcRatio), a.y);
        c2 = RFixedPoint(b.x, Towards(b.y, a.y, kQuarterArcRatio));
    }
}

// Cutting a cubic takes several rounds of interpolation, done in double so that 16.16 rounding
// happens once, at the end.
struct DPoint {
    double x, y;
};
DPoint ToD(RFixedPoint p) { return DPoint{p.x.value / 65536.0, p.y.value / 65536.0}; }
DPoint Lerp(DPoint a, DPoint b, double t) { return DPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
RFixedPoint ToFixed(DPoint p) {
    // The parts of a cubic lie inside its control box, so they stay in range.
    auto one = [](double v) {
        bool clipped = false;
        return DoubleToFixedClipped(v, &clipped);
    };
    return RFixedPoint(one(p.x), one(p.y));
}

// The cubic p[0..3] cut to [t, 1] (keep the end) or [0, t] (keep the start).
void CutCubic(DPoint p[4], double t, bool keepEnd) {
    // De Casteljau's construction: m is the curve's point at t, and the helper points become the
    // controls of both halves. All six are computed before p is overwritten. In one dimension, 0,
    // 1, 2, 3 cut at 0.5 with the end kept gives 1.5, 2, 2.5, 3.
    const DPoint a = Lerp(p[0], p[1], t), b = Lerp(p[1], p[2], t), c = Lerp(p[2], p[3], t);
    const DPoint d = Lerp(a, b, t), e = Lerp(b, c, t);
    const DPoint m = Lerp(d, e, t);
    if (keepEnd) {
        p[0] = m, p[1] = e, p[2] = c;
    } else {
        p[1] = a, p[2] = d, p[3] = m;
    }
}

// The % operator keeps the sign of a, so a negative remainder is lifted by m: -1 modulo 4 gives 3.
// m must be positive.
std::int64_t Modulo(std::int64_t a, std::int64_t m) {
    const std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

// Expects the sink's pen to stand at the mapped from point already, since only the controls and
// the end are sent.
int EmitSinkQuarterArc(TDrawingSink& sink, RFixedPoint from, RFixedPoint to, bool verticalFirst,
                       const TTransform& transform) {
    if (from == to) return 1;
    RFixedPoint c1, c2;
    QuarterArcControls(from, to, verticalFirst, c1, c2);
    sink.CurveTo(transform.Map(c1), transform.Map(c2), transform.Map(to));
    return 0;
}

void EmitSinkRect(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, const TPaintStyle& style,
                  const TTransform& transform) {
    // With the corners in order, low and high are p1.y and p2.y, and the fifth point repeats the
    // first, so the outline is closed by a line of its own.
    const RFixed xm(Mid(p1.x, p2.x)), ym(Mid(p1.y, p2.y));
    const bool flipY = p2.y < p1.y, flipX = p2.x < p1.x;
    const RFixed low = flipY ? ym : p1.y, high = flipY ? ym : p2.y;
    const RFixedPoint points[5] = {
        RFixedPoint(p1.x, low), RFixedPoint(p1.x, high), RFixedPoint(flipX ? xm : p2.x, p2.y),
        RFixedPoint(p2.x, low), RFixedPoint(flipX ? xm : p1.x, p1.y),
    };
    sink.MoveTo(transform.Map(points[0]), style);
    for (int i = 1; i < 5; ++i) sink.LineTo(transform.Map(points[i]));
    sink.EndPath();
}

void EmitSinkRoundRect(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, RFixedPoint radius,
                       const TPaintStyle& style, const TTransform& transform) {
    const std::int32_t xm = Mid(p1.x, p2.x), ym = Mid(p1.y, p2.y);
    // A coordinate moved in by the radius stops at the middle.
    auto up = [](RFixed v, RFixed r, std::int32_t m) {
        return RFixed(static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{v.value} + r.value, m)));
    };
    auto down = [](RFixed v, RFixed r, std::int32_t m) {
        return RFixed(static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{v.value} - r.value, m)));
    };
    // For a box from 0 to 10, a radius of 3 gives left 3 and right 7; a radius of 8 gives 5 for
    // both, so the two corner arcs meet and the line between them has no length. With both radii 0
    // the arcs start and end on one point and emit nothing, which leaves sharp corners.
    const RFixed left = up(p1.x, radius.x, xm), right = down(p2.x, radius.x, xm);
    const RFixed bottom = up(p1.y, radius.y, ym), top = down(p2.y, radius.y, ym);

    sink.MoveTo(transform.Map(RFixedPoint(p1.x, bottom)), style);
    sink.LineTo(transform.Map(RFixedPoint(p1.x, top)));
    EmitSinkQuarterArc(sink, RFixedPoint(p1.x, top), RFixedPoint(left, p2.y), true, transform);
    sink.LineTo(transform.Map(RFixedPoint(right, p2.y)));
    EmitSinkQuarterArc(sink, RFixedPoint(right, p2.y), RFixedPoint(p2.x, top), false, transform);
    sink.LineTo(transform.Map(RFixedPoint(p2.x, bottom)));
    EmitSinkQuarterArc(sink, RFixedPoint(p2.x, bottom), RFixedPoint(right, p1.y), true, transform);
    sink.LineTo(transform.Map(RFixedPoint(left, p1.y)));
    EmitSinkQuarterArc(sink, RFixedPoint(left, p1.y), RFixedPoint(p1.x, bottom), false, transform);
    sink.EndPath();
}

void EmitSinkOval(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, const TPaintStyle& style,
                  const TTransform& transform) {
    const RFixed xm(Mid(p1.x, p2.x)), ym(Mid(p1.y, p2.y));
    // The arcs run left, top, right, bottom. The tangent is vertical at l and r and horizontal at
    // t and b, hence the alternating flag.
    const RFixedPoint l(p1.x, ym), t(xm, p2.y), r(p2.x, ym), b(xm, p1.y);
    sink.MoveTo(transform.Map(l), style);
    EmitSinkQuarterArc(sink, l, t, true, transform);
    EmitSinkQuarterArc(sink, t, r, false, transform);
    EmitSinkQuarterArc(sink, r, b, true, transform);
    EmitSinkQuarterArc(sink, b, l, false, transform);
    sink.EndPath();
}

void SplitQuarterArc(RFixedPoint from, RFixedPoint to, RFixed start, RFixed sweep, bool verticalFirst,
                     RFixedPoint& outStart, RFixedPoint& outControl1, RFixedPoint& outControl2,
                     RFixedPoint& outEnd) {
    if (from == to) return;
    RFixedPoint c1, c2;
    QuarterArcControls(from, to, verticalFirst, c1, c2);
    DPoint p[4] = {ToD(from), ToD(c1), ToD(c2), ToD(to)};
    const double quarter = gFixedHalfPi.value;
    // The angle's share of the quarter serves directly as the curve parameter, which only
    // approximates the true angle between the ends and the middle.
    const double t = std::clamp(start.value / quarter, 0.0, 1.0);
    CutCubic(p, t, true);
    // The second cut works on what the first one left, so the sweep is measured against the rest.
    // In degrees, start 30 and sweep 30 cut at 1/3 and then at 1/2. A start at the full quarter
    // leaves no rest, and t2 of 1 avoids dividing by zero.
    const double rest = quarter - start.value;
    const double t2 = rest <= 0.0 ? 1.0 : std::clamp(sweep.value / rest, 0.0, 1.0);
    CutCubic(p, t2, false);
    outStart = ToFixed(p[0]);
    outControl1 = ToFixed(p[1]);
    outControl2 = ToFixed(p[2]);
    outEnd = ToFixed(p[3]);
}

void EmitSinkArc(TDrawingSink& sink, RFixedPoint p1, RFixedPoint p2, RFixed start, RFixed sweep, bool pie,
                 const TPaintStyle& style, const TTransform& transform) {
    const std::int64_t turn = gFixedTwoPi.value, quarter = gFixedHalfPi.value;
    // A negative start would give a negative quadrant: the start is taken
    // modulo a turn, and whole turns beyond the first leave the sweep.
    std::int64_t angle = Modulo(start.value, turn);
    std::int64_t left = sweep.value;
    if (left <= 0) return;
    // Keeps an exact multiple of a turn as one whole turn, where a plain remainder would make it
    // 0. In degrees, 720 stays 360 and 450 becomes 90.
    if (left > turn) left = (left - 1) % turn + 1;

    const RFixed cx(Mid(p1.x, p2.x)), cy(Mid(p1.y, p2.y));
    const RFixedPoint ends[4] = {RFixedPoint(p2.x, cy), RFixedPoint(cx, p2.y), RFixedPoint(p1.x, cy),
                                 RFixedPoint(cx, p1.y)};
    // q counts on past 3 and only k wraps, so within stays inside one quadrant. In degrees, start
    // 45 and sweep 90 give 45 to 90 in the first quadrant, then 0 to 45 in the second.
    std::int64_t q = angle / quarter;
    RFixedPoint first;
    bool begun = false;
    while (left > 0) {
        const int k = static_cast<int>(q % 4);
        const std::int64_t within = angle - q * quarter;
        const std::int64_t part = std::min(left, quarter - within);
        // Preset because SplitQuarterArc writes nothing when both ends coincide, as in a box of no
        // size; the cubic then collapses onto that point.
        RFixedPoint s = ends[k], c1 = ends[k], c2 = ends[k], e = ends[(k + 1) % 4];
        SplitQuarterArc(ends[k], ends[(k + 1) % 4], RFixed(static_cast<std::int32_t>(within)),
                        RFixed(static_cast<std::int32_t>(part)), k % 2 == 0, s, c1, c2, e);
        if (!begun) {
            // Kept after mapping, so the closing line returns to exactly the point that MoveTo
            // received.
            first = transform.Map(s);
            sink.MoveTo(first, style);
            begun = true;
        }
        sink.CurveTo(transform.Map(c1), transform.Map(c2), transform.Map(e));
        left -= part;
        ++q;
        angle = q * quarter;
    }
    if (pie) sink.LineTo(transform.Map(RFixedPoint(cx, cy)));
    sink.LineTo(first);
    sink.EndPath();
}
