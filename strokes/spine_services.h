// What the art mappings use with a spine: the record whose span holds a
// position along it, anchor lists evaluated at a parameter (a point or factor
// that varies along the stroke), and the repetition of the art along the
// spine.
#pragma once

#include <cstdint>

#include "drawing/geom/anchor_list.h"
#include "strokes/spine.h"

struct PathRepeat;

// -1 when t < 0; count - 1 when t >= 1 (and for NaN); otherwise the largest
// index i with along(i) <= t (record 0 counting as 0), by bisection.
std::int32_t FindSpineRecord(const SpineRecord* records, std::int32_t count, double t);

// The special counts of anchor lists that EvalProfile evaluates.
namespace anchorcode {
constexpr std::int16_t kConstantFactor = -1;
constexpr std::int16_t kRampAboutOne = -2;
constexpr std::int16_t kFactorAboutFirst = -4;
}  // namespace anchorcode

// Evaluates the list at t. Nothing happens for an empty list or a divisor
// that counts as zero (2^-11). Codes: -1 out1 *= factor; -2 out1 = (out1 - 1)
// * factor + 1; -4 out1 = (out1 - v) * factor + v, v the first point's x.
// One anchor gives its own point (out1, out2) or value (out1). Two or more:
// Catmull-Rom through the anchors' points (x divided by the divisor) or
// values at t, extrapolated outside the anchors unless clamp; a span of zero
// parameter width gives its left anchor. alternative: count values, or nil.
void EvalProfile(const AnchorList& list, double t, double divisor, double factor, bool clamp, float* out1,
                 float* out2, const float* alternative);

// The repetition of the art along the spine, shared by SetupRepeat and the
// mappings (one stroke is mapped at a time).
struct RepeatState {
    double first = 0.0;
    double last = 1.0;
    double span = 1.0;
    std::int32_t count = 1;
    double copyStart = 0.0;
    double reciprocal = 1.0;
};
extern RepeatState gRepeatState;

// Flags of a path's repeat setting.
namespace repeatflag {
// The first position is scaled by the art's relative length s.
constexpr std::uint16_t kScaleFirst = 1;
// The last position is measured back from the spine's end, scaled by s.
constexpr std::uint16_t kLastFromEnd = 8;
}  // namespace repeatflag

// Sets up gRepeatState for one art path and answers the copy count: 1/s
// truncated, limited to 1..maximum; the maximum when s counts as zero
// (2^-18) or is not finite. s: the length of one copy of the art as a
// fraction of the spine.
std::int32_t SetupRepeat(const PathRepeat& repeat, double s, std::int32_t maximum);
// Selects copy k (0 <= k < count): its start S = ((N - k) F + k L) / N.
void SetRepeatCopy(std::int32_t k);
