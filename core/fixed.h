// RFixed: signed 16.16 fixed-point numbers (1.0 is 0x10000, usable range
// ±32,767.0), with exact 64-bit intermediates (RInt64), points, vectors and
// winding angles.
//
// Overflow: multiplication, the dot product and conversion from a double
// raise 32000; division saturates to ±32,767.0 (a zero divisor counts as
// negative). Addition, subtraction and shifts wrap in 32 bits.
#pragma once

#include <cstdint>

class RStream;

struct RFixed {
    std::int32_t value = 0;  // the number × 65,536

    constexpr RFixed() = default;
    constexpr explicit RFixed(std::int32_t bits) : value(bits) {}

    RFixed& operator*=(RFixed b);
    friend constexpr bool operator==(RFixed a, RFixed b) { return a.value == b.value; }
    friend constexpr bool operator<(RFixed a, RFixed b) { return a.value < b.value; }
    friend constexpr RFixed operator+(RFixed a, RFixed b) {
        return RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.value) + static_cast<std::uint32_t>(b.value)));
    }
    friend constexpr RFixed operator-(RFixed a, RFixed b) {
        return RFixed(static_cast<std::int32_t>(static_cast<std::uint32_t>(a.value) - static_cast<std::uint32_t>(b.value)));
    }
    constexpr RFixed operator-() const { return RFixed(0) - *this; }
};

// {high, low}: high × 2^32 + low.
struct RInt64 {
    std::int32_t high = 0;
    std::uint32_t low = 0;

    constexpr RInt64() = default;
    constexpr RInt64(std::int32_t h, std::uint32_t l) : high(h), low(l) {}
    static constexpr RInt64 FromValue(std::int64_t v) {
        return RInt64(static_cast<std::int32_t>(static_cast<std::uint64_t>(v) >> 32),
                      static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    }
    constexpr std::int64_t Value() const {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
    }

    RInt64 operator-() const;
    friend RInt64 operator+(RInt64 a, RInt64 b);
    friend RInt64 operator-(RInt64 a, RInt64 b);
    friend constexpr bool operator==(RInt64 a, RInt64 b) { return a.high == b.high && a.low == b.low; }
    friend constexpr bool operator<(RInt64 a, RInt64 b) { return a.Value() < b.Value(); }
    friend constexpr bool operator<=(RInt64 a, RInt64 b) { return a.Value() <= b.Value(); }
    friend constexpr bool operator>(RInt64 a, RInt64 b) { return a.Value() > b.Value(); }
    friend constexpr bool operator>=(RInt64 a, RInt64 b) { return a.Value() >= b.Value(); }
    // 1, -1 or 0.
    int Sign() const;
    // Arithmetic shifts; n of 64 or more leaves only the sign (right) or 0 (left).
    RInt64 ShiftedRight(int n) const;
    RInt64 ShiftedLeft(int n) const;
};

// The exact product of two 32-bit values.
RInt64 Int64Multiply(std::int32_t a, std::int32_t b);
// a / b in double precision as an RFixed, rounded half away from zero and
// saturated to ±32,767.0 (0 for 0 / 0).
RFixed Int64Ratio(RInt64 a, RInt64 b);
// The sum of the squares of n values (wrapping in 64 bits).
RInt64 SumOfSquares(std::int32_t n, const std::int32_t* values);

// ---- Constants ---------------------------------------------------------------

inline constexpr RFixed gFixedZero{0};
inline constexpr RFixed gFixedOne{0x10000};
inline constexpr RFixed gFixedMinusOne{-0x10000};
inline constexpr RFixed gFixedMax{0x7FFF0000};   // 32,767.0
inline constexpr RFixed gFixedMin{-0x7FFF0000};  // -32,767.0 (0x80010000)
inline constexpr RFixed gFixedEpsilon{4};
inline constexpr RFixed gFixedOneThird{21845};
inline constexpr RFixed gFixedTwoThirds{43691};
inline constexpr RFixed gFixedQuarter{16384};

// 16.16 bits computed in 64 bits, saturated at gFixedMin and gFixedMax.
inline constexpr RFixed SaturatedFixedBits(std::int64_t bits) {
    return RFixed(static_cast<std::int32_t>(bits < gFixedMin.value ? gFixedMin.value
                                            : bits > gFixedMax.value ? gFixedMax.value : bits));
}
inline constexpr RFixed gFixedHalf{32768};
inline constexpr RFixed gFixedPi{205887};
inline constexpr RFixed gFixedTwoPi{411775};
inline constexpr RFixed gFixedHalfPi{102944};
inline constexpr RFixed gFixedThirdPi{68629};
inline constexpr RFixed gFixedQuarterPi{51472};
inline constexpr RFixed gFixedDegreesPerRadian{3754936};  // 57.2958
inline constexpr RFixed gFixedRadiansPerDegree{1144};     // 0.017456
inline constexpr RFixed gFixed16384{0x40000000};
inline constexpr RInt64 gInt64TwoTo32{1, 0};
inline constexpr RInt64 gInt64MinusTwoTo32{-1, 0};
inline constexpr RInt64 gInt64Zero{0, 0};
inline constexpr RInt64 gInt64TwoTo31{0, 0x80000000u};
inline constexpr RInt64 gInt64Four{0, 4};
inline constexpr RInt64 gInt64Max{0x7FFFFFFF, 0xFFFFFFFFu};
inline constexpr RInt64 gInt64Min{static_cast<std::int32_t>(0x80000001u), 0xFFFFFFFFu};
inline constexpr float gFloatTwoTo32 = 65536.0f * 65536.0f;
// Powers of ten for decimal exponents -4 to 4, as RFixed bits.
inline constexpr std::int32_t gFixedPowersOfTen[9] = {7, 66, 655, 6554, 65536, 655360, 6553600, 65536000, 655360000};

// ---- Arithmetic ----------------------------------------------------------------

// The 64-bit product >> 16; 32000 when it does not fit in 32 bits.
RFixed FixedMultiply(RFixed a, RFixed b);
RFixed FixedMultiplyByShort(RFixed a, std::int16_t n);
// (a × 65,536) / b truncated; saturates when |a| >> 15 >= |b|. Never raises.
RFixed FixedDivide(RFixed a, RFixed b);
RFixed FixedFloor(RFixed a);
// Rounded half away from zero; 32000 beyond ±32,767.0 (and for NaN).
RFixed DoubleToFixed(double d);
// As DoubleToFixed; with a flag, an out-of-range value gives ±32,767.0 by
// its sign (0 for NaN) and sets the flag instead of raising.
RFixed DoubleToFixedClipped(double d, bool* clipped);
double FixedToDouble(RFixed a);
// Of the angle a in radians, rounded half away from zero.
RFixed FixedSin(RFixed a);
RFixed FixedCos(RFixed a);
void FixedSinCos(RFixed a, RFixed* sine, RFixed* cosine);
// The angle of (x, y) in radians, in [0, 2π).
RFixed FixedAtan2(RFixed y, RFixed x);
// Decimal text through WriteDouble and ReadDouble.
void WriteFixedDecimal(RStream& stream, RFixed a);
RFixed ReadFixedDecimal(RStream& stream);

// ---- Points and vectors ----------------------------------------------------------

struct RFixedPoint {
    RFixed x;
    RFixed y;

    constexpr RFixedPoint() = default;
    constexpr RFixedPoint(RFixed px, RFixed py) : x(px), y(py) {}
    friend constexpr bool operator==(RFixedPoint a, RFixedPoint b) { return a.x == b.x && a.y == b.y; }

    // Each coordinate × factor >> 16, wrapping.
    RFixedPoint Scaled(RFixed factor) const;
    RFixedPoint ShiftedRight(int n) const;
    RFixedPoint ShiftedLeft(int n) const;
    // sqrt(x² + y²) truncated, in RFixed units (saturated at the largest RFixed).
    RFixed Length() const;
    RInt64 SquaredLength() const;
    // Single precision; a zero vector gives length 0 and (0, 0).
    void UnitVector(RFixed* length, RFixedPoint* unit) const;
};

RFixedPoint FixedPointAdd(RFixedPoint a, RFixedPoint b);
RFixedPoint FixedPointSubtract(RFixedPoint a, RFixedPoint b);
// a.x × b.y − a.y × b.x, exactly.
RInt64 FixedPointCross(RFixedPoint a, RFixedPoint b);

struct RFixedVector3 {
    RFixed x;
    RFixed y;
    RFixed z;

    constexpr RFixedVector3() = default;
    constexpr RFixedVector3(RFixed px, RFixed py, RFixed pz) : x(px), y(py), z(pz) {}
    friend constexpr bool operator==(const RFixedVector3& a, const RFixedVector3& b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    void UnitVector(RFixed* length, RFixedVector3* unit) const;
};

RFixedVector3 FixedVector3Subtract(const RFixedVector3& a, const RFixedVector3& b);
// The three exact products summed, >> 16; 32000 when that does not fit.
RFixed FixedVector3Dot(const RFixedVector3& a, const RFixedVector3& b);

// A direction as a unit vector with a count of full turns.
struct RWindingAngle {
    RFixed cos = gFixedOne;
    RFixed sin = gFixedZero;
    std::int32_t turns = 0;

    // Turns the direction by the unit vector u (complex product); crossing
    // the negative x axis counts a turn (counter-clockwise +1).
    void Rotate(RFixedPoint u);
};

// a turned back by b, with the turn counts subtracted.
RWindingAngle WindingAngleDifference(const RWindingAngle& a, const RWindingAngle& b);
