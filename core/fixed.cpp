/*
 * Carries out the arithmetic behind 16.16 numbers, 64-bit integers, points, vectors and winding
 * angles, and converts fixed-point values to and from decimal text. Integer products are formed at
 * a wider size and narrowed last, so the narrowing step decides whether an overflow raises,
 * saturates or wraps. FixedMultiply is the raising path, and the winding angles and the fraction
 * digits of SetFixed are built on it; RFixedPoint::Scaled narrows through Wrap instead.
 * Trigonometric results have a known range and go straight to RoundAway, while quotients and
 * decimal input first pass the range check of DoubleToFixed or DoubleToFixedClipped.
 */
#include "core/fixed.h"

#include <cmath>
#include <cstdlib>

#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"

namespace {

// Keeps the low 32 bits, so 0x180000000 becomes INT32_MIN rather than an error.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v)); }

// Round half away from zero; d must already be in range.
std::int32_t RoundAway(double d) { return static_cast<std::int32_t>(std::round(d)); }

}  // namespace

// ---- RInt64 ----------------------------------------------------------------------

RInt64 RInt64::operator-() const { return FromValue(static_cast<std::int64_t>(0ull - static_cast<std::uint64_t>(Value()))); }

// The sum is formed on unsigned values because signed overflow is undefined in C++; this way it
// wraps modulo 2^64. Subtraction and negation do the same.
RInt64 operator+(RInt64 a, RInt64 b) {
    return RInt64::FromValue(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.Value()) + static_cast<std::uint64_t>(b.Value())));
}

RInt64 operator-(RInt64 a, RInt64 b) {
    return RInt64::FromValue(static_cast<std::int64_t>(static_cast<std::uint64_t>(a.Value()) - static_cast<std::uint64_t>(b.Value())));
}

int RInt64::Sign() const {
    const std::int64_t v = Value();
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

RInt64 RInt64::ShiftedRight(int n) const {
    if (n <= 0) return *this;
    // A shift by the full width or more is undefined in C++, so these counts are answered by hand
    // with the value repeated shifts would reach: -1 for a negative number, otherwise 0.
    if (n >= 64) return FromValue(Value() < 0 ? -1 : 0);
    return FromValue(Value() >> n);
}

RInt64 RInt64::ShiftedLeft(int n) const {
    if (n <= 0) return *this;
    if (n >= 64) return gInt64Zero;
    return FromValue(static_cast<std::int64_t>(static_cast<std::uint64_t>(Value()) << n));
}

RInt64 Int64Multiply(std::int32_t a, std::int32_t b) {
    return RInt64::FromValue(static_cast<std::int64_t>(a) * b);
}

RFixed Int64Ratio(RInt64 a, RInt64 b) {
    const double numerator = static_cast<double>(a.Value());
    const double denominator = static_cast<double>(b.Value());
    bool clipped = false;
    // A zero denominator takes the sign of the numerator alone, unlike FixedDivide, where a zero
    // divisor counts as negative.
    if (denominator == 0.0) return numerator == 0.0 ? gFixedZero : (numerator > 0 ? gFixedMax : gFixedMin);
    // The flag is not looked at, but it must be passed: with a null pointer an out-of-range
    // quotient would raise instead of saturating.
    return DoubleToFixedClipped(numerator / denominator, &clipped);
}

RInt64 SumOfSquares(std::int32_t n, const std::int32_t* values) {
    std::uint64_t sum = 0;
    // Each square is at most 2^62 and fits a signed 64-bit value; only the running sum can
    // overflow, so it is kept unsigned and wraps.
    for (std::int32_t i = 0; i < n; ++i) sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(values[i]) * values[i]);
    return RInt64::FromValue(static_cast<std::int64_t>(sum));
}

// ---- RFixed arithmetic ---------------------------------------------------------------

RFixed FixedMultiply(RFixed a, RFixed b) {
    // Both operands carry a factor of 65,536, so the product carries it twice and the final shift
    // by 16 removes one: 1.5 × 2.0 is 98,304 × 131,072, which shifts down to 196,608, or 3.0. The
    // shift rounds toward minus infinity, so -1 bit times 1 bit gives -1 bit, not 0.
    const std::int64_t product = static_cast<std::int64_t>(a.value) * b.value;
    const std::int64_t top = product >> 47;  // the top 17 bits must all be equal
    if (top != 0 && top != -1) RaiseError(kErrFixedOverflow, 0);
    return RFixed(static_cast<std::int32_t>(product >> 16));
}

RFixed& RFixed::operator*=(RFixed b) { return *this = FixedMultiply(*this, b); }

RFixed FixedMultiplyByShort(RFixed a, std::int16_t n) {
    // The short is sign-extended before the shift, so -3 becomes 0xFFFD0000, which is -3.0. The
    // shift is done unsigned to stay defined for negative numbers.
    return FixedMultiply(a, RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 16)));
}

RFixed FixedDivide(RFixed a, RFixed b) {
    const std::int64_t absA = std::llabs(static_cast<std::int64_t>(a.value));
    const std::int64_t absB = std::llabs(static_cast<std::int64_t>(b.value));
    // Passing this test means |a| < |b| × 2^15, so the quotient below stays under 2^31 in
    // magnitude and its cast cannot overflow. A zero divisor is always caught here, before the
    // division. For example, 1.0 (65,536) divided by 2 bits saturates, while divided by 3 bits it
    // gives 1,431,655,765.
    if ((absA >> 15) >= absB) {
        // Reached with a equal to 0 only when b is 0 too, since any other divisor fails the test
        // above.
        if (a.value == 0) return gFixedZero;
        const bool negative = (a.value < 0) != (b.value <= 0);
        return negative ? gFixedMin : gFixedMax;
    }
    return RFixed(static_cast<std::int32_t>(static_cast<std::int64_t>(a.value) * 65536 / b.value));
}

// Clearing the fraction bits of a two's complement number rounds down, not toward zero: -0.5 is
// 0xFFFF8000 and becomes 0xFFFF0000, or -1.0.
RFixed FixedFloor(RFixed a) { return RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.value) & 0xFFFF0000u)); }

RFixed DoubleToFixed(double d) {
    // Written as a negated range test so that NaN, for which both comparisons are false, raises as
    // well.
    if (!(d <= 32767.0 && d >= -32767.0)) RaiseError(kErrFixedOverflow, 0);
    return RFixed(RoundAway(d * 65536.0));
}

// The flag is only ever set, never cleared, so one flag can gather the outcome of several
// conversions; the caller must start it at false.
RFixed DoubleToFixedClipped(double d, bool* clipped) {
    if (!clipped) return DoubleToFixed(d);
    // NaN needs its own test, because the range comparisons below are false for it and it would
    // reach the integer cast.
    if (std::isnan(d)) {
        *clipped = true;
        return gFixedZero;
    }
    if (d > 32767.0 || d < -32767.0) {
        *clipped = true;
        return d > 0 ? gFixedMax : gFixedMin;
    }
    return RFixed(RoundAway(d * 65536.0));
}

double FixedToDouble(RFixed a) { return a.value / 65536.0; }

RFixed FixedSin(RFixed a) { return RFixed(RoundAway(std::sin(FixedToDouble(a)) * 65536.0)); }
RFixed FixedCos(RFixed a) { return RFixed(RoundAway(std::cos(FixedToDouble(a)) * 65536.0)); }

void FixedSinCos(RFixed a, RFixed* sine, RFixed* cosine) {
    if (sine) *sine = FixedSin(a);
    if (cosine) *cosine = FixedCos(a);
}

RFixed FixedAtan2(RFixed y, RFixed x) {
    double angle = std::atan2(FixedToDouble(y), FixedToDouble(x));
    // atan2 answers within ±π, so the lower half plane is moved up by a full turn: for y = -1.0
    // and x = 0, -1.5708 becomes 4.7124, stored as 308,831.
    if (angle < 0) angle += 6.283185307;
    return RFixed(RoundAway(angle * 65536.0));
}

void WriteFixedDecimal(RStream& stream, RFixed a) { stream.WriteDouble(FixedToDouble(a)); }
RFixed ReadFixedDecimal(RStream& stream) { return DoubleToFixed(stream.ReadDouble()); }

// ---- Points and vectors ------------------------------------------------------------------

RFixedPoint FixedPointAdd(RFixedPoint a, RFixedPoint b) { return {a.x + b.x, a.y + b.y}; }
RFixedPoint FixedPointSubtract(RFixedPoint a, RFixedPoint b) { return {a.x - b.x, a.y - b.y}; }

// Unlike FixedMultiply this never raises: a coordinate that outgrows 32 bits loses its high bits.
// Use it only where the factor keeps the result in range or wrapping is acceptable.
RFixedPoint RFixedPoint::Scaled(RFixed factor) const {
    return {RFixed(Wrap((static_cast<std::int64_t>(x.value) * factor.value) >> 16)),
            RFixed(Wrap((static_cast<std::int64_t>(y.value) * factor.value) >> 16))};
}

RFixedPoint RFixedPoint::ShiftedRight(int n) const {
    if (n <= 0) return *this;
    // Shifting a 32-bit value by 32 or more is undefined; 31 already leaves just the sign, 0 or -1
    // bits.
    if (n > 31) n = 31;
    return {RFixed(x.value >> n), RFixed(y.value >> n)};
}

RFixedPoint RFixedPoint::ShiftedLeft(int n) const {
    if (n <= 0) return *this;
    if (n > 31) return {};
    return {RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(x.value) << n)),
            RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(y.value) << n))};
}

RFixed RFixedPoint::Length() const {
    // The raw bits are used without scaling, because the root of the sum of squares has the same
    // factor of 65,536 as the coordinates: 3.0 and 4.0 give 327,680, or 5.0.
    const double fx = x.value, fy = y.value;
    const double length = std::sqrt(fx * fx + fy * fy);
    return RFixed(length >= 2147483647.0 ? INT32_MAX : static_cast<std::int32_t>(length));
}

// The result carries the factor 65,536 twice, so a length of 1.0 gives 2^32 (gInt64TwoTo32);
// compare it only with values of that scale.
RInt64 RFixedPoint::SquaredLength() const {
    const std::int32_t values[2] = {x.value, y.value};
    return SumOfSquares(2, values);
}

namespace {

// Single-precision length and unit components of an n-component vector.
void UnitOf(const std::int32_t* components, int n, RFixed* length, std::int32_t* unit) {
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) sum += static_cast<float>(components[i]) * static_cast<float>(components[i]);
    const float root = std::sqrt(sum);
    // 2,147,483,520 is the largest float below 2^31; the next one up no longer fits an int32, so
    // the cast is skipped from here on.
    const std::int32_t truncated = root >= 2147483520.0f ? INT32_MAX : static_cast<std::int32_t>(root);
    if (length) *length = RFixed(truncated);
    // Divided by the truncated length, as stored: a whole component is never
    // above the truncated root, so |u| stays within 65,536.
    const float divisor = static_cast<float>(truncated);
    for (int i = 0; i < n; ++i) {
        // Happens only for a zero vector, as one nonzero component already makes the root at least
        // 1.
        if (truncated == 0) {
            unit[i] = 0;
            continue;
        }
        // Components are truncated toward zero: (3.0, 4.0) gives 39,321 and 52,428 for 0.6 and
        // 0.8. With very short vectors the truncated length matters more: (1, 1) in bits has
        // length 1, and both components come out as 1.0.
        const float u = static_cast<float>(components[i]) / divisor * 65536.0f;
        unit[i] = static_cast<std::int32_t>(u);  // |u| <= 65,536
    }
}

}  // namespace

void RFixedPoint::UnitVector(RFixed* length, RFixedPoint* unit) const {
    const std::int32_t components[2] = {x.value, y.value};
    std::int32_t u[2];
    UnitOf(components, 2, length, u);
    if (unit) *unit = {RFixed(u[0]), RFixed(u[1])};
}

RInt64 FixedPointCross(RFixedPoint a, RFixedPoint b) {
    const std::int64_t p = static_cast<std::int64_t>(a.x.value) * b.y.value;
    const std::int64_t q = static_cast<std::int64_t>(a.y.value) * b.x.value;
    return RInt64::FromValue(p - q);  // both within ±2^62: no overflow
}

RFixedVector3 FixedVector3Subtract(const RFixedVector3& a, const RFixedVector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

RFixed FixedVector3Dot(const RFixedVector3& a, const RFixedVector3& b) {
    // Three products of up to 2^62 can exceed 64 bits, hence the 128-bit sum. Only the total is
    // range-checked, so large terms that cancel do not raise.
    const __int128 sum = static_cast<__int128>(static_cast<std::int64_t>(a.x.value) * b.x.value) +
                         static_cast<std::int64_t>(a.y.value) * b.y.value +
                         static_cast<std::int64_t>(a.z.value) * b.z.value;
    const __int128 shifted = sum >> 16;
    if (shifted > INT32_MAX || shifted < INT32_MIN) RaiseError(kErrFixedOverflow, 0);
    return RFixed(static_cast<std::int32_t>(shifted));
}

void RFixedVector3::UnitVector(RFixed* length, RFixedVector3* unit) const {
    const std::int32_t components[3] = {x.value, y.value, z.value};
    std::int32_t u[3];
    UnitOf(components, 3, length, u);
    if (unit) *unit = {RFixed(u[0]), RFixed(u[1]), RFixed(u[2])};
}

// ---- Winding angles --------------------------------------------------------------------

void RWindingAngle::Rotate(RFixedPoint u) {
    const RFixed oldSin = sin;
    // Both new components are computed from the old pair before either is stored. The result is
    // not normalized again, so u must have unit length or the direction grows or shrinks with each
    // call.
    const RFixed newCos = FixedMultiply(cos, u.x) - FixedMultiply(sin, u.y);
    const RFixed newSin = FixedMultiply(cos, u.y) + FixedMultiply(sin, u.x);
    // Two angles from the upper half plane add up to less than a full turn, so a negative sine
    // means the sum has passed 180 degrees: 170 plus 20 gives 190 and one turn more. The next
    // branch mirrors this for the lower half. Angles from opposite halves cannot cross the
    // negative x axis.
    if (oldSin.value >= 0 && u.y.value >= 0 && newSin.value < 0) ++turns;
    else if (oldSin.value < 0 && u.y.value < 0 && newSin.value >= 0) --turns;
    cos = newCos;
    sin = newSin;
}

RWindingAngle WindingAngleDifference(const RWindingAngle& a, const RWindingAngle& b) {
    RWindingAngle result;
    // Multiplies a by the conjugate of b, which subtracts the angles. Unlike Rotate, no axis
    // crossing is counted: 170 less -170 degrees, both at turn 0, gives -20 degrees at turn 0.
    result.cos = FixedMultiply(a.cos, b.cos) + FixedMultiply(a.sin, b.sin);
    result.sin = FixedMultiply(a.sin, b.cos) - FixedMultiply(a.cos, b.sin);
    result.turns = static_cast<std::int32_t>(static_cast<std::uint32_t>(a.turns) - static_cast<std::uint32_t>(b.turns));
    return result;
}

// ---- Decimal text of strings ---------------------------------------------------------------

RFixed RString::ToFixed() const {
    constexpr int kFractionDigitsKept = 18;  // beyond these, digits cannot change the result
    const char* p = CStr();
    std::int64_t integer = 0;
    double numerator = 0.0, denominator = 1.0;
    int fractionDigits = 0;
    bool mark = false, digit = false, negative = false;
    for (std::int32_t i = 0; i < Length(); ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            digit = true;
            if (!mark) {
                // Stops growing once past 31 bits, so a long run of digits cannot overflow the
                // 64-bit value yet still fails the range check at the end.
                if (integer <= 0x7FFFFFFF) integer = integer * 10 + (c - '0');
            } else if (fractionDigits < kFractionDigitsKept) {
                numerator = numerator * 10.0 + (c - '0');
                denominator *= 10.0;
                ++fractionDigits;
            }
        } else if (c == ',' || c == '.') {
            mark = true;
        } else if (digit) {
            RaiseError(kErrTooLong, 0);
        } else if (c == '-') {
            negative = true;
        }
    }
    std::int64_t bits = integer * 65536;
    if (mark) bits += DoubleToFixed(numerator / denominator).value;
    // The magnitude is checked after the fraction is added, since the fraction may round up to a
    // whole 1.0: 32767.999999 reaches 2^31 and raises.
    if (bits > INT32_MAX) RaiseError(kErrFixedOverflow, 0);
    return RFixed(static_cast<std::int32_t>(negative ? -bits : bits));
}

void RString::SetFixed(RFixed value, std::int16_t decimals, bool locale) {
    const char separator = locale ? DecimalSeparator() : '.';
    // Negated as unsigned, so that INT32_MIN yields 32,768.0 instead of overflowing.
    const std::uint32_t magnitude =
        value.value < 0 ? 0u - static_cast<std::uint32_t>(value.value) : static_cast<std::uint32_t>(value.value);
    if (decimals < 0) decimals = 0;
    // Six fraction digits are produced and the one after the last kept digit decides the rounding,
    // so at most five can be shown.
    if (decimals > 5) decimals = 5;

    RString31 text;
    text.SetInteger(static_cast<std::int32_t>(magnitude >> 16));
    // RFixed(1000000) is a raw bit value, not the number one million, so the product shifted by 16
    // is the fraction in whole millionths, truncated. The largest fraction, 65,535, gives 999,984,
    // so six digits always suffice.
    const std::int32_t millionths = FixedMultiply(RFixed(static_cast<std::int32_t>(magnitude & 0xFFFF)), RFixed(1000000)).value;
    char fraction[8];
    for (int i = 5, v = millionths; i >= 0; --i, v /= 10) fraction[i] = static_cast<char>('0' + v % 10);
    const bool roundUp = fraction[decimals] >= '5';
    if (decimals > 0) {
        text.AppendChar(static_cast<std::uint8_t>(separator));
        for (int i = 0; i < decimals; ++i) text.AppendChar(static_cast<std::uint8_t>(fraction[i]));
    }
    if (roundUp) {
        char* b = text.GetBuffer();
        std::int32_t i = text.Length() - 1;
        // Carries the rounding through the text from the right, stepping over the separator:
        // 655,359 bits at two decimals starts as "9.99", turns to "0.00", and runs off the front,
        // so a "1" is put before it to give "10.00".
        for (; i >= 0; --i) {
            if (b[i] == ',' || b[i] == '.' || b[i] == separator) continue;
            if (b[i] == '9') {
                b[i] = '0';
                continue;
            }
            if (b[i] < '0' || b[i] > '8') RaiseError(kErrTooLong, 0);
            ++b[i];
            break;
        }
        if (i < 0) text.Insert(RString15("1"), 1);
    }
    // Trailing zeros go only when a separator was written to stop the loop; without one, "100"
    // would shrink to "1".
    if (!locale && decimals > 0) {
        std::int32_t n = text.Length();
        const char* b = text.CStr();
        while (n > 0 && b[n - 1] == '0') --n;
        if (n > 0 && b[n - 1] == separator) --n;
        text.AssignBytes(b, n);
    }
    // The sign is added last, so that the carry above meets only digits and the separator and its
    // extra "1" lands at the front of the number.
    if (value.value < 0) text.Insert(RString15("-"), 1);
    AssignString(text);
}
