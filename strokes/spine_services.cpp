/*
 * Gives the art mappings three independent aids: bisection for the record at a position,
 * interpolation of anchor lists, and the placement of repeated copies of the art. Only the last
 * keeps state: SetupRepeat fills gRepeatState for a path, and SetRepeatCopy then moves its start
 * from copy to copy, so it needs that setup first.
 */
#include "strokes/spine_services.h"

#include <cmath>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/path_comp.h"

RepeatState gRepeatState;

std::int32_t FindSpineRecord(const SpineRecord* records, std::int32_t count, double t) {
    if (t < 0) return -1;
    if (!(t < 1)) return count - 1;
    std::int32_t lo = 0, hi = count - 1;
    // mid is never 0, so record 0's along, which holds the length, is not read. With fractions
    // 0.25, 0.5 and 1 in records 1 to 3, t 0.3 narrows to 1..2 and answers 1.
    while (hi - lo > 1) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const double along = records[mid].along;
        if (along > t) hi = mid;
        else if (along == t) return mid;
        else lo = mid;
    }
    return lo;
}

namespace {

double Param(const AnchorList& list, std::int32_t i) { return list.keys[static_cast<std::size_t>(i)]; }

// (t - from) / width, or 0 (the left end) for a span of no width.
double SpanPosition(double t, double from, double width) {
    return IsFuzzyZero(width, gFuzzy5e12) ? 0.0 : (t - from) / width;
}

}  // namespace

void EvalProfile(const AnchorList& list, double t, double divisor, double factor, bool clamp, float* out1,
                 float* out2, const float* alternative) {
    const std::int16_t code = list.count;
    if (code == 0 || IsFuzzyZero(divisor, gFuzzy5e12)) return;
    if (code < 0) {
        if (code == anchorcode::kConstantFactor) {
            *out1 = static_cast<float>(*out1 * factor);
        } else if (code == anchorcode::kRampAboutOne) {
            *out1 = static_cast<float>((*out1 - 1.0) * factor + 1.0);
        } else if (code == anchorcode::kFactorAboutFirst && !list.points.Empty()) {
            const double v = list.points[0].x;
            *out1 = static_cast<float>((*out1 - v) * factor + v);
        }
        return;
    }
    const std::int32_t n = code;
    // The arrays must hold what the count claims; a list that does not is
    // left alone.
    if (list.keys.Size() < static_cast<std::size_t>(n) ||
        (!alternative && list.points.Size() < static_cast<std::size_t>(n)))
        return;
    if (n == 1) {
        if (alternative) {
            *out1 = alternative[0];
        } else {
            *out1 = list.points[0].x;
            *out2 = list.points[0].y;
        }
        return;
    }
    std::int32_t i = 0;
    while (i < n && !(t < Param(list, i))) ++i;
    // Missing neighbours repeat the end anchor: with i = 1 of 4 anchors the indices are 0, 0, 1
    // and 2.
    const std::int32_t i0 = i - 2 > 0 ? i - 2 : 0;
    const std::int32_t i1 = i - 1 > 0 ? i - 1 : 0;
    const std::int32_t i2 = i == n ? n - 1 : i;
    const std::int32_t i3 = i + 1 < n - 1 ? i + 1 : n - 1;
    double u = 0.0;
    if (i == 0) {
        u = clamp ? 0.0 : SpanPosition(t, Param(list, 0), Param(list, 1) - Param(list, 0));
    } else if (i == n) {
        const double width = Param(list, n - 1) - Param(list, n - 2);
        // Past the last anchor u counts on from 1 in widths of the final span: final keys 0.5 and
        // 1 at t 1.25 give 1.5.
        u = clamp ? 1.0 : (IsFuzzyZero(width, gFuzzy5e12) ? 0.0 : (t - Param(list, n - 1)) / width + 1.0);
    } else {
        u = SpanPosition(t, Param(list, i1), Param(list, i2) - Param(list, i1));
    }
    if (alternative) {
        *out1 = static_cast<float>(cubicinterp(alternative[i0], alternative[i1], alternative[i2], alternative[i3], u));
        return;
    }
    const PathPoint* p = list.points.Data();
    *out2 = static_cast<float>(cubicinterp(p[i0].y, p[i1].y, p[i2].y, p[i3].y, u));
    *out1 = static_cast<float>(cubicinterp(p[i0].x, p[i1].x, p[i2].x, p[i3].x, u) / divisor);
}

std::int32_t SetupRepeat(const PathRepeat& repeat, double s, std::int32_t maximum) {
    RepeatState& r = gRepeatState;
    r.first = repeat.first;
    if (repeat.flags & repeatflag::kScaleFirst) r.first *= s;
    // Scaling about 1 keeps the distance from the spine's end in proportion: second 0.8 and s 0.5
    // give 0.9.
    r.last = (repeat.flags & repeatflag::kLastFromEnd) ? (repeat.second - 1.0) * s + 1.0 : double{repeat.second};
    r.span = r.last - r.first;
    // A count of at least 1 keeps the divisions by it here and in SetRepeatCopy defined.
    if (maximum < 1) maximum = 1;
    std::int32_t n = maximum;
    if (std::isfinite(s) && !IsFuzzyZero(s, gFuzzy5e10)) {
        // Limited while still a double: 1 / s may be far beyond any integer.
        const double copies = std::trunc(1.0 / s);
        // With room for them, an s of 0.3 gives 3 copies; an s of 2 still gives 1.
        n = copies < 1.0 ? 1 : (copies >= maximum ? maximum : static_cast<std::int32_t>(copies));
    }
    r.count = n;
    r.reciprocal = 1.0 / n;
    r.copyStart = r.first;
    return n;
}

void SetRepeatCopy(std::int32_t k) {
    RepeatState& r = gRepeatState;
    const double n = r.count;
    // Blends from first towards last: with first 0, last 1 and 4 copies, copy 1 starts at 0.25.
    r.copyStart = ((n - k) * r.first + k * r.last) / n;
    r.reciprocal = 1.0 / n;
}
