/*
 * Turns curves into short straight pieces and finds where two lines cross. FlattenSegment starts
 * Flatten, which measures a piece with SegmentBounds and IsSegmentFlat, halves it with
 * SplitSegment while it is both large and bent, and otherwise passes its end point to the
 * callback. The arithmetic works on raw fixed-point values, widened before they are multiplied. No
 * state is kept between calls.
 */
#include "core/fixed_segment.h"

namespace {

// (a + b) >> 1 without 32-bit overflow (the floor of the mean).
RFixed Mid(RFixed a, RFixed b) {
    // The shift rounds down for negative sums too: raw -3 and 0 give -2, where dividing by 2 would
    // give -1.
    return RFixed(static_cast<std::int32_t>((static_cast<std::int64_t>(a.value) + b.value) >> 1));
}

RFixedPoint Mid(RFixedPoint a, RFixedPoint b) { return {Mid(a.x, b.x), Mid(a.y, b.y)}; }

// cos 5° as 65,287 / 65,536.
constexpr std::int64_t kCosFiveDegrees = 65287;

// The control c lies within 5° of the direction from p towards q.
bool InCone(RFixedPoint p, RFixedPoint c, RFixedPoint q) {
    const RFixedPoint v = FixedPointSubtract(c, p);
    const RFixedPoint w = FixedPointSubtract(q, p);
    // Summed in 128 bits: two products of 2^62 make 2^63, one more than a signed 64-bit value
    // holds.
    const __int128 dot = static_cast<__int128>(static_cast<std::int64_t>(v.x.value) * w.x.value) +
                         static_cast<std::int64_t>(v.y.value) * w.y.value;
    if (dot < 0) return false;
    const std::int64_t lengths = static_cast<std::int64_t>(v.Length().value) * w.Length().value;
    // A zero vector has no direction and counts as inside, so a control lying on its end point
    // does not force a split.
    if (lengths == 0) return true;
    return dot >= (static_cast<__int128>(lengths) * kCosFiveDegrees >> 16);
}

void Flatten(const RFixedSegment& segment, RFlattenCallback callback, void* refcon) {
    RFixed minX, maxX, minY, maxY;
    SegmentBounds(segment, &minX, &maxX, &minY, &maxY);
    const std::int64_t width = static_cast<std::int64_t>(maxX.value) - minX.value;
    const std::int64_t height = static_cast<std::int64_t>(maxY.value) - minY.value;
    // The size limit, 4 raw units on the longer side, ends the recursion even where a control
    // stays outside its cone.
    if ((width > height ? width : height) > 4 && !IsSegmentFlat(segment)) {
        RFixedSegment first, second;
        SplitSegment(segment, &first, &second);
        // The first half goes first, so points arrive from start to end; the segment's own start
        // is never passed.
        Flatten(first, callback, refcon);
        Flatten(second, callback, refcon);
        return;
    }
    callback(segment.End(), refcon);
}

}  // namespace

void SplitSegment(const RFixedSegment& s, RFixedSegment* first, RFixedSegment* second) {
    // Built in locals because p points into s: first or second may then be the segment itself.
    RFixedSegment a, b;
    a.type = b.type = s.type;
    const RFixedPoint* p = s.points;
    switch (s.type) {
        case RFixedSegment::kQuadratic: {
            // For x values 0, 10, 4: m0 is 5, m1 is 7 and mid is 6, giving halves 0, 5, 6 and 6,
            // 7, 4.
            const RFixedPoint m0 = Mid(p[0], p[1]), m1 = Mid(p[1], p[2]), mid = Mid(m0, m1);
            a.points[0] = p[0], a.points[1] = m0, a.points[2] = mid;
            b.points[0] = mid, b.points[1] = m1, b.points[2] = p[2];
            break;
        }
        case RFixedSegment::kCubic: {
            const RFixedPoint m0 = Mid(p[0], p[1]), m1 = Mid(p[1], p[2]), m2 = Mid(p[2], p[3]);
            const RFixedPoint d = Mid(m0, m1), e = Mid(m1, m2), mid = Mid(d, e);
            a.points[0] = p[0], a.points[1] = m0, a.points[2] = d, a.points[3] = mid;
            b.points[0] = mid, b.points[1] = e, b.points[2] = m2, b.points[3] = p[3];
            break;
        }
        default: {
            const RFixedPoint m = Mid(p[0], p[1]);
            a.points[0] = p[0], a.points[1] = m;
            b.points[0] = m, b.points[1] = p[1];
            break;
        }
    }
    if (first) *first = a;
    if (second) *second = b;
}

void SegmentBounds(const RFixedSegment& segment, RFixed* minX, RFixed* maxX, RFixed* minY, RFixed* maxY) {
    RFixedPoint lo = segment.points[0], hi = segment.points[0];
    for (int i = 1; i < segment.PointCount(); ++i) {
        const RFixedPoint& p = segment.points[i];
        if (p.x < lo.x) lo.x = p.x;
        if (hi.x < p.x) hi.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (hi.y < p.y) hi.y = p.y;
    }
    if (minX) *minX = lo.x;
    if (maxX) *maxX = hi.x;
    if (minY) *minY = lo.y;
    if (maxY) *maxY = hi.y;
}

bool IsSegmentFlat(const RFixedSegment& segment) {
    const RFixedPoint* p = segment.points;
    switch (segment.type) {
        case RFixedSegment::kQuadratic: return InCone(p[0], p[1], p[2]);
        // The second control is measured backwards, from the end towards the start.
        case RFixedSegment::kCubic: return InCone(p[0], p[1], p[3]) && InCone(p[3], p[2], p[0]);
        default: return true;
    }
}

void FlattenSegment(const RFixedSegment& segment, RFlattenCallback callback, void* refcon) {
    if (callback) Flatten(segment, callback, refcon);
}

bool IntersectFixedLines(RFixedPoint p0, RFixedPoint p1, RFixedPoint q0, RFixedPoint q1, RFixedPoint* point,
                         bool strict) {
    const RFixedPoint along = FixedPointSubtract(p1, p0);
    const RFixedPoint across = FixedPointSubtract(q0, q1);
    const RFixedPoint toQ = FixedPointSubtract(q0, p0);
    std::int64_t d = FixedPointCross(along, across).Value();
    // Zero here also covers a segment of no length and two that overlap on one line; both answer
    // false.
    if (d == 0) {
        if (point) *point = p0;
        return false;
    }
    std::int64_t t = FixedPointCross(toQ, across).Value();
    std::int64_t u = FixedPointCross(along, toQ).Value();
    // Flipping all three signs keeps t/d and u/d, the positions along p and q, and lets the range
    // tests assume d > 0.
    if (d < 0) d = -d, t = -t, u = -u;  // |cross| < 2^63: negation is safe
    const bool meet = t >= 0 && t <= d && u >= 0 && u <= d;
    if (!meet && strict) return false;
    if (point) {
        // A crossing up to one length beyond either end is still computed: with d = 16, t = 24
        // gives a point half a length past p1, while t = 40 gives p1 itself.
        if (t < -d) *point = p0;
        else if (static_cast<__int128>(t) > 2 * static_cast<__int128>(d)) *point = p1;
        else *point = FixedPointAdd(p0, along.Scaled(Int64Ratio(RInt64::FromValue(t), RInt64::FromValue(d))));
    }
    return meet;
}
