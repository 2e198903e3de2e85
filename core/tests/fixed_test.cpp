/*
 * Checks 16.16 fixed-point arithmetic and what is built on it: two-word 64-bit integers, vectors,
 * winding angles, line and curve segments, and decimal text. Hand-picked cases pin down limits and
 * rounding, often as raw bits, where 65536 stands for 1. Random cases use constant seeds and
 * compare results with the same operation done in wider integers. Overflow is handled in two ways
 * that callers must keep apart: multiplication raises an error, which RTryCatch returns as a code,
 * while division saturates.
 */
#include "core/fixed.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/fixed_segment.h"
#include "core/memory_stream.h"
#include "core/rstring.h"
#include "core/tests/locale_fixture.h"

namespace {

// The cast truncates, so F(0.6) is 39321 and not 39322. The argument must lie from -32768 up to,
// but not including, 32768; converting a double outside the target's range is undefined.
constexpr RFixed F(double d) { return RFixed(static_cast<std::int32_t>(d * 65536.0)); }

// Floor division of exact integers, the reference for ">> 16" and friends.
__int128 FloorDiv(__int128 n, __int128 d) {
    __int128 q = n / d;
    // C++ division truncates toward zero, so an inexact quotient with operands of different sign
    // is one too high: -7 / 2 gives -3, and the step down makes it -4.
    if ((n % d != 0) && ((n < 0) != (d < 0))) --q;
    return q;
}

TEST(Fixed, EdgeCases) {
    // 256 · 128 = 32768 lies just past the largest value and raises an error, while its negative
    // is the smallest value and fits.
    EXPECT_EQ(RTryCatch([] { FixedMultiply(F(256), F(128)); }), kErrFixedOverflow);
    EXPECT_EQ(FixedMultiply(F(-256), F(128)), F(-32768));
    EXPECT_EQ(FixedMultiply(F(1.5), F(-2)), F(-3));
    RFixed product = F(3);
    product *= F(0.5);
    EXPECT_EQ(product, F(1.5));
    EXPECT_EQ(FixedMultiplyByShort(F(2.25), -4), F(-9));
    EXPECT_EQ(RTryCatch([] { FixedMultiplyByShort(F(20000), 2); }), kErrFixedOverflow);

    // A zero divisor acts as a tiny negative number: a positive dividend gives the minimum, a
    // negative one the maximum. Zero by zero is zero.
    EXPECT_EQ(FixedDivide(F(1), RFixed(0)), gFixedMin);
    EXPECT_EQ(FixedDivide(F(-1), RFixed(0)), gFixedMax);
    EXPECT_EQ(FixedDivide(RFixed(0), RFixed(0)), gFixedZero);
    // 65536 / 3 = 21845.33, truncated.
    EXPECT_EQ(FixedDivide(F(1), F(3)).value, 21845);
    EXPECT_EQ(FixedDivide(F(30000), F(0.5)), gFixedMax);
    EXPECT_EQ(FixedDivide(RFixed(INT32_MIN), F(1)), gFixedMin);  // saturates rather than overflowing
    EXPECT_EQ(FixedDivide(F(-7), F(2)), F(-3.5));

    EXPECT_EQ(FixedFloor(F(-1.25)), F(-2));
    EXPECT_EQ(FixedFloor(F(1.75)), F(1));

    // Half of the smallest unit rounds away from zero in both directions.
    EXPECT_EQ(DoubleToFixed(0.5 / 65536).value, 1);
    EXPECT_EQ(DoubleToFixed(-0.5 / 65536).value, -1);
    // The range for doubles ends early: 32767.0 already yields gFixedMax and 32767.5 raises,
    // although 16.16 could hold both.
    EXPECT_EQ(DoubleToFixed(32767.0), gFixedMax);
    EXPECT_EQ(RTryCatch([] { DoubleToFixed(32767.5); }), kErrFixedOverflow);
    EXPECT_EQ(RTryCatch([] { DoubleToFixed(std::nan("")); }), kErrFixedOverflow);
    bool clipped = false;
    // With a flag to report through, an out-of-range value is clipped; with a null flag the same
    // kind of value raises an error.
    EXPECT_EQ(DoubleToFixedClipped(-1e9, &clipped), gFixedMin);
    EXPECT_TRUE(clipped);
    clipped = false;
    EXPECT_EQ(DoubleToFixedClipped(2.0, &clipped), F(2));
    EXPECT_FALSE(clipped);
    EXPECT_EQ(RTryCatch([] { DoubleToFixedClipped(1e9, nullptr); }), kErrFixedOverflow);

    // The first argument is y. Angles run from 0 upward to a full turn instead of going negative,
    // so straight down is 3π/2, and 4.712389 · 65536 = 308831.1.
    EXPECT_EQ(FixedAtan2(F(-1), RFixed(0)).value, 308831);
    EXPECT_EQ(FixedAtan2(RFixed(0), F(1)).value, 0);
    EXPECT_EQ(FixedAtan2(F(1), F(1)), gFixedQuarterPi);
    RFixed s, c;
    FixedSinCos(gFixedHalfPi, &s, &c);
    EXPECT_EQ(s, F(1));
    // The stored half pi is itself rounded, so the cosine may miss zero by one unit.
    EXPECT_LE(std::abs(c.value), 1);
    EXPECT_EQ(FixedCos(RFixed(0)), F(1));
}

TEST(Fixed, RandomOperationsMatchExactArithmetic) {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<std::int32_t> small(-0x01000000, 0x01000000);
    for (int i = 0; i < 20000; ++i) {
        // Full-range factors would overflow in nearly every product. Mixing in values within
        // ±256.0 exercises the exact result as well as the error.
        const std::int32_t a = i % 2 ? any(random) : small(random);
        const std::int32_t b = i % 3 ? small(random) : any(random);

        // Multiplication: the floor of a·b / 2^16, raising when it leaves 32 bits.
        const __int128 exact = FloorDiv(static_cast<__int128>(a) * b, 65536);
        RFixed product;
        const std::int16_t error = RTryCatch([&] { product = FixedMultiply(RFixed(a), RFixed(b)); });
        if (exact > INT32_MAX || exact < INT32_MIN) {
            ASSERT_EQ(error, kErrFixedOverflow) << a << " * " << b;
        } else {
            ASSERT_EQ(error, 0) << a << " * " << b;
            ASSERT_EQ(product.value, static_cast<std::int32_t>(exact)) << a << " * " << b;
        }

        // Division: a·2^16 / b truncated toward zero, saturated when |a / b| reaches 2^15.
        const RFixed quotient = FixedDivide(RFixed(a), RFixed(b));
        // Widening before the negation matters for INT32_MIN, whose magnitude does not fit 32
        // bits.
        const __int128 absA = a < 0 ? -static_cast<__int128>(a) : a;
        const __int128 absB = b < 0 ? -static_cast<__int128>(b) : b;
        // Both sides are raw bits, so this asks whether the quotient reaches 32768. 30000 / 0.5 =
        // 60000 does and saturates.
        if (absA >= absB * 32768 || b == 0) {
            if (a == 0) ASSERT_EQ(quotient, gFixedZero);
            else ASSERT_EQ(quotient, ((a < 0) != (b <= 0)) ? gFixedMin : gFixedMax) << a << " / " << b;
        } else {
            const __int128 magnitude = absA * 65536 / absB;
            // The sign goes on after the division of magnitudes, which truncates toward zero; a
            // product, by contrast, is floored.
            ASSERT_EQ(quotient.value, static_cast<std::int32_t>((a < 0) != (b < 0) ? -magnitude : magnitude))
                << a << " / " << b;
        }

        // Conversion from doubles that are exact halves of a unit: ties go away from zero.
        const std::int64_t halves = small(random) * 2 + (i % 2);
        const RFixed converted = DoubleToFixed(static_cast<double>(halves) / 131072.0);
        const std::int64_t expected = halves % 2 == 0 ? halves / 2 : (halves > 0 ? (halves + 1) / 2 : (halves - 1) / 2);
        ASSERT_EQ(converted.value, expected) << halves;

        // The 64-bit cross product is exact.
        const RFixedPoint p{RFixed(a), RFixed(b)}, q{RFixed(b), RFixed(any(random))};
        // Each product lies between -2^62 + 2^31 and 2^62, so the difference of two fits a signed
        // 64-bit value for all inputs.
        const __int128 cross = static_cast<__int128>(p.x.value) * q.y.value - static_cast<__int128>(p.y.value) * q.x.value;
        ASSERT_EQ(FixedPointCross(p, q).Value(), static_cast<std::int64_t>(cross));
    }
}

TEST(Fixed, Int64) {
    const RInt64 minusFive = RInt64::FromValue(-5);
    // The high word carries the sign and the low word is unsigned: -1 · 2^32 + 4294967291 = -5.
    EXPECT_EQ(minusFive.high, -1);
    EXPECT_EQ(minusFive.low, 0xFFFFFFFBu);
    EXPECT_EQ((-minusFive).Value(), 5);
    // The low word of 2^32 is zero, so the subtraction has to borrow from the high word; the sum
    // on the next line has to carry into it.
    EXPECT_EQ((gInt64TwoTo32 - gInt64Four).Value(), 4294967292);
    EXPECT_EQ((gInt64TwoTo31 + gInt64TwoTo31), gInt64TwoTo32);
    EXPECT_TRUE(gInt64MinusTwoTo32 < gInt64Zero);
    EXPECT_TRUE(gInt64Max > gInt64Min);
    EXPECT_EQ(minusFive.Sign(), -1);
    EXPECT_EQ(gInt64Zero.Sign(), 0);
    EXPECT_EQ(Int64Multiply(INT32_MIN, INT32_MIN).Value(), 4611686018427387904);

    // Counts of 64 and more are valid here, unlike for the built-in shifts. A right shift ends at
    // 0 or -1 depending on the sign, and bits pushed out on the left are lost: 2^40 shifted left
    // by 36 gives 0.
    const struct {
        std::int64_t value;
        int n;
        std::int64_t right, left;
    } shifts[] = {{1, 0, 1, 1},
                  {0x123456789, 4, 0x12345678, 0x1234567890},
                  {-256, 4, -16, -4096},
                  {-1LL << 40, 36, -16, 0},  // beyond 32 bits the sign stays
                  {1LL << 40, 36, 16, 0},
                  {5, 33, 0, 5LL << 33},
                  {-5, 64, -1, 0},
                  {5, 70, 0, 0}};
    for (const auto& s : shifts) {
        EXPECT_EQ(RInt64::FromValue(s.value).ShiftedRight(s.n).Value(), s.right) << s.value << " >> " << s.n;
        EXPECT_EQ(RInt64::FromValue(s.value).ShiftedLeft(s.n).Value(), s.left) << s.value << " << " << s.n;
    }

    EXPECT_EQ(Int64Ratio(RInt64::FromValue(1), RInt64::FromValue(4)), gFixedQuarter);
    EXPECT_EQ(Int64Ratio(RInt64::FromValue(1LL << 50), RInt64::FromValue(1)), gFixedMax);
    // The sign of the numerator decides over a zero denominator, so -3 gives the minimum, whereas
    // FixedDivide gives the maximum for a negative dividend.
    EXPECT_EQ(Int64Ratio(RInt64::FromValue(-3), gInt64Zero), gFixedMin);
    const std::int32_t values[] = {3, -4, INT32_MIN};
    // The count limits the sum to 9 + 16; a count of 3 adds 2^62 for INT32_MIN.
    EXPECT_EQ(SumOfSquares(2, values).Value(), 25);
    EXPECT_EQ(SumOfSquares(3, values).Value(), 25 + 4611686018427387904);
}

TEST(Fixed, PointsAndVectors) {
    const RFixedPoint p(F(3), F(-4));
    EXPECT_EQ(p.Length(), F(5));
    // The square is taken of raw bits, which carries a scale of 2^32 instead of 2^16.
    EXPECT_EQ(p.SquaredLength().Value(), static_cast<std::int64_t>(25) << 32);
    EXPECT_EQ(FixedPointAdd(p, p), RFixedPoint(F(6), F(-8)));
    EXPECT_EQ(FixedPointSubtract(p, p), RFixedPoint());
    EXPECT_EQ(p.Scaled(F(0.5)), RFixedPoint(F(1.5), F(-2)));
    EXPECT_EQ(p.ShiftedRight(1), RFixedPoint(F(1.5), F(-2)));
    EXPECT_EQ(p.ShiftedLeft(2), RFixedPoint(F(12), F(-16)));
    // The true length is √2 times the largest value, so it is capped and not raised as an error.
    EXPECT_EQ(RFixedPoint(RFixed(INT32_MAX), RFixed(INT32_MAX)).Length().value, INT32_MAX);

    RFixed length;
    RFixedPoint unit;
    p.UnitVector(&length, &unit);
    EXPECT_EQ(length, F(5));
    EXPECT_NEAR(unit.x.value, F(0.6).value, 2);
    EXPECT_NEAR(unit.y.value, F(-0.8).value, 2);
    // A zero vector has no direction; it yields zero for the length and the unit vector without an
    // error.
    RFixedPoint().UnitVector(&length, &unit);
    EXPECT_EQ(length, gFixedZero);
    EXPECT_EQ(unit, RFixedPoint());

    const RFixedVector3 a(F(1), F(2), F(3)), b(F(4), F(-5), F(6));
    EXPECT_EQ(FixedVector3Dot(a, b), F(12));
    EXPECT_EQ(FixedVector3Subtract(b, a), RFixedVector3(F(3), F(-7), F(3)));
    const RFixedVector3 big(gFixedMax, gFixedMax, gFixedMax);
    EXPECT_EQ(RTryCatch([&] { FixedVector3Dot(big, big); }), kErrFixedOverflow);  // the sum passes 64 bits too
    RFixedVector3 unit3;
    RFixedVector3(F(0), F(0), F(2)).UnitVector(&length, &unit3);
    EXPECT_EQ(length, F(2));
    EXPECT_EQ(unit3, RFixedVector3(F(0), F(0), F(1)));
}

TEST(Fixed, UnitVectorsDivideByTheTruncatedLength) {
    // Short vectors show it: the length of (1, 1) bits is 1.41 bits, stored as 1.
    const struct {
        RFixedPoint vector;
        std::int32_t length, x, y;
    } cases[] = {
        {{RFixed(1), RFixed(1)}, 1, 65536, 65536},
        {{RFixed(-1), RFixed(1)}, 1, -65536, 65536},
        {{RFixed(2), RFixed(1)}, 2, 65536, 32768},
        {{RFixed(3), RFixed(4)}, 5, 39321, 52428},
    };
    // For (2, 1) the length 2.236 is stored as 2, so y becomes 1 / 2 = 32768. For (3, 4) the
    // length is exactly 5, and 3 · 65536 / 5 = 39321.6 is truncated to 39321.
    for (const auto& c : cases) {
        RFixed length;
        RFixedPoint unit;
        c.vector.UnitVector(&length, &unit);
        EXPECT_EQ(length.value, c.length);
        EXPECT_EQ(unit.x.value, c.x);
        EXPECT_EQ(unit.y.value, c.y);
    }
    RFixed length;
    RFixedVector3 unit;
    RFixedVector3(RFixed(1), RFixed(1), RFixed(1)).UnitVector(&length, &unit);
    EXPECT_EQ(length.value, 1);
    EXPECT_EQ(unit, RFixedVector3(RFixed(65536), RFixed(65536), RFixed(65536)));
}

// An angle is a cosine and sine pair plus a count of whole turns, so that several revolutions stay
// distinct. Four quarter turns return to (1, 0) with one turn counted; eight back from there leave
// 1 - 2 = -1.
TEST(Fixed, WindingAngles) {
    RWindingAngle angle;
    const RFixedPoint quarter(RFixed(0), F(1));
    for (int i = 0; i < 4; ++i) angle.Rotate(quarter);
    EXPECT_EQ(angle.cos, F(1));
    EXPECT_EQ(angle.sin, F(0));
    EXPECT_EQ(angle.turns, 1);
    const RFixedPoint back(RFixed(0), F(-1));
    for (int i = 0; i < 8; ++i) angle.Rotate(back);
    EXPECT_EQ(angle.turns, -1);

    RWindingAngle a, b;
    a.Rotate(quarter);
    a.turns = 3;
    b.turns = 1;
    // A quarter turn plus 3 turns, minus 1 turn, leaves the quarter and 2 turns.
    const RWindingAngle d = WindingAngleDifference(a, b);
    EXPECT_EQ(d.cos, F(0));
    EXPECT_EQ(d.sin, F(1));
    EXPECT_EQ(d.turns, 2);
}

// FlattenSegment passes refcon through untouched, so it must point to a vector of RFixedPoint that
// outlives the call.
void Collect(RFixedPoint point, void* refcon) { static_cast<std::vector<RFixedPoint>*>(refcon)->push_back(point); }

TEST(FixedSegment, SplitBoundsAndFlatten) {
    RFixedSegment cubic;
    cubic.type = RFixedSegment::kCubic;
    cubic.points[0] = {F(0), F(0)};
    cubic.points[1] = {F(1), F(0)};
    cubic.points[2] = {F(2), F(0)};
    cubic.points[3] = {F(4), F(0)};
    EXPECT_TRUE(IsSegmentFlat(cubic));
    std::vector<RFixedPoint> points;
    FlattenSegment(cubic, Collect, &points);
    // A flat curve yields its end point alone. The start is not reported, so a caller that draws
    // has to begin there itself.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0], cubic.points[3]);

    RFixedSegment first, second;
    // At the middle the weights are 1, 3, 3, 1 over 8: (0 + 3 + 6 + 4) / 8 = 1.625.
    SplitSegment(cubic, &first, &second);
    EXPECT_EQ(first.points[3], RFixedPoint(F(1.625), F(0)));  // B(1/2) of 0, 1, 2, 4
    EXPECT_EQ(second.points[0], first.points[3]);
    EXPECT_EQ(second.points[3], cubic.points[3]);

    RFixedSegment arch;
    arch.type = RFixedSegment::kQuadratic;
    arch.points[0] = {F(0), F(0)};
    arch.points[1] = {F(50), F(100)};
    arch.points[2] = {F(100), F(0)};
    EXPECT_FALSE(IsSegmentFlat(arch));
    RFixed minX, maxX, minY, maxY;
    SegmentBounds(arch, &minX, &maxX, &minY, &maxY);
    // The curve itself peaks at y = 50. The bounds enclose the control points, so they may be
    // larger than the curve.
    EXPECT_EQ(maxY, F(100));
    EXPECT_EQ(maxX, F(100));
    points.clear();
    FlattenSegment(arch, Collect, &points);
    ASSERT_GT(points.size(), 8u);
    EXPECT_EQ(points.back(), arch.points[2]);
    for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].x, points[i].x);  // in order
    // With x = 100t the arch has y = 200t(1 - t), which gives the formula used here.
    for (const RFixedPoint& pt : points) {  // on the curve: y = 2x(1 - x/100)
        const double x = FixedToDouble(pt.x);
        EXPECT_NEAR(FixedToDouble(pt.y), 2 * x * (1 - x / 100), 0.01);
    }

    RFixedSegment huge;  // midpoints of far-apart points do not overflow
    huge.type = RFixedSegment::kLine;
    huge.points[0] = {RFixed(INT32_MAX), RFixed(INT32_MAX)};
    huge.points[1] = {RFixed(INT32_MAX - 2), RFixed(INT32_MAX)};
    // The sum of the two x values exceeds 32 bits, yet their middle INT32_MAX - 1 is exact. A null
    // second half is allowed when just the first is wanted.
    SplitSegment(huge, &first, nullptr);
    EXPECT_EQ(first.points[1].x.value, INT32_MAX - 1);
}

// The result says whether the two segments cross. On a miss the last argument decides about the
// point: true leaves it untouched, false stores a substitute. Presetting (9, 9) makes it visible
// whether anything was stored.
TEST(FixedSegment, IntersectLines) {
    RFixedPoint point;
    EXPECT_TRUE(IntersectFixedLines({F(0), F(0)}, {F(4), F(4)}, {F(0), F(4)}, {F(4), F(0)}, &point, true));
    EXPECT_EQ(point, RFixedPoint(F(2), F(2)));
    point = {F(9), F(9)};
    EXPECT_FALSE(IntersectFixedLines({F(0), F(0)}, {F(4), F(0)}, {F(0), F(1)}, {F(4), F(1)}, &point, false));
    EXPECT_EQ(point, RFixedPoint());  // parallel: p0
    point = {F(9), F(9)};
    EXPECT_FALSE(IntersectFixedLines({F(0), F(0)}, {F(1), F(0)}, {F(2), F(-1)}, {F(2), F(1)}, &point, true));
    EXPECT_EQ(point, RFixedPoint(F(9), F(9)));  // strict: no point
    EXPECT_FALSE(IntersectFixedLines({F(0), F(0)}, {F(1), F(0)}, {F(1.5), F(-1)}, {F(1.5), F(1)}, &point, false));
    EXPECT_EQ(point, RFixedPoint(F(1.5), F(0)));  // the lines' meeting point
    // The lines meet at x = 5, too far past the segment's end at 1, so the end point is stored
    // instead.
    EXPECT_FALSE(IntersectFixedLines({F(0), F(0)}, {F(1), F(0)}, {F(5), F(-1)}, {F(5), F(1)}, &point, false));
    EXPECT_EQ(point, RFixedPoint(F(1), F(0)));  // far beyond p1
}

using FixedTextTest = LocaleTest;

TEST_F(FixedTextTest, ToFixed) {
    // Both comma and point work as decimal separators, and empty text is 0. 0.00001 is 0.66 of a
    // unit and rounds to 1.
    const struct {
        const char* text;
        std::int32_t bits;
    } cases[] = {{"-1,5", -0x18000}, {"  2.25", 0x24000}, {"12", 0xC0000}, {".5", 0x8000},
                 {"+3", 0x30000},    {"", 0},             {"0.00001", 1},  {"32767.99999", 0x7FFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(RString31(c.text).ToFixed().value, c.bits) << c.text;
    EXPECT_EQ(RTryCatch([] { RString15("1a").ToFixed(); }), kErrTooLong);
    EXPECT_EQ(RTryCatch([] { RString15("40000").ToFixed(); }), kErrFixedOverflow);
    // Too many digits before the separator raise an error, while a long fraction is accepted and
    // its excess digits have no effect.
    EXPECT_EQ(RTryCatch([] { RString63("99999999999999999999").ToFixed(); }), kErrFixedOverflow);
    EXPECT_EQ(RString63("1.000000000000000000000000001").ToFixed(), F(1));
}

TEST_F(FixedTextTest, SetFixed) {
    // Rounding goes away from zero, so -0.5 without decimals is "-1", and it may carry into the
    // whole part, as 9.99998 to "10". With the locale flag false, trailing zeros are dropped; with
    // it true they are kept and the locale's separator is used. For the largest value 65535 /
    // 65536 gives 999984 millionths, hence ".99998".
    const struct {
        std::int32_t bits;
        std::int16_t decimals;
        bool locale;
        const char* text;
    } cases[] = {{0x18000, 2, false, "1.5"},  {0x1FFFF, 2, false, "2"},  {-0x8000, 0, false, "-1"},
                 {0x20000, 3, true, "2.000"}, {0, 5, false, "0"},        {0x7FFFFFFF, 5, false, "32767.99998"},
                 {INT32_MIN, 1, false, "-32768"}, {0x10000, 9, false, "1"}, {0x4000, -1, false, "0"},
                 {0x9FFFF, 1, false, "10"}};
    RString15 s;
    for (const auto& c : cases) {
        s.SetFixed(RFixed(c.bits), c.decimals, c.locale);
        EXPECT_EQ(std::string(s.CStr()), c.text) << c.bits;
    }
    UseDecimalComma();
    s.SetFixed(F(2), 3, true);
    EXPECT_STREQ(s.CStr(), "2,000");
    s.SetFixed(RFixed(0x1FFFF), 2, true);
    EXPECT_STREQ(s.CStr(), "2,00");
    s.SetFixed(F(1.5), 2, false);
    EXPECT_STREQ(s.CStr(), "1.5");
}

// Reads the digits of a SetFixed text as a count of 10^-decimals units.
std::int64_t Units(const char* text, int decimals) {
    // The sign is taken off first because a whole part of 0, as in "-0.5", could not carry it.
    const bool negative = *text == '-';
    if (negative) ++text;
    std::int64_t integer = 0, fraction = 0;
    int digits = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) integer = integer * 10 + (*p - '0');
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p, ++digits) fraction = fraction * 10 + (*p - '0');
    // SetFixed drops trailing zeros, so the missing digits are made up here: "1.5" with three
    // decimals counts as 1500 units.
    for (; digits < decimals; ++digits) fraction *= 10;
    std::int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const std::int64_t units = integer * scale + fraction;
    return negative ? -units : units;
}

TEST(FixedText, RandomValuesRoundAtTheStatedDigit) {
    std::mt19937 random(99);
    std::uniform_int_distribution<std::int32_t> any(INT32_MIN + 1, INT32_MAX);
    for (int i = 0; i < 5000; ++i) {
        const std::int32_t bits = any(random);
        const int decimals = i % 6;
        RString31 text;
        text.SetFixed(RFixed(bits), static_cast<std::int16_t>(decimals), false);
        // The millionths of the fraction, truncated, rounded half up at the digit after the kept ones.
        const std::int64_t magnitude = bits < 0 ? -static_cast<std::int64_t>(bits) : bits;
        const std::int64_t micro = (magnitude & 0xFFFF) * 1000000 / 65536;
        // For 1.75 with one decimal, micro is 750000 and drop 100000: (750000 + 50000) / 100000 =
        // 8, and 1 · 10 + 8 = 18 units, or "1.8". If the fraction rounds up to a full unit, the
        // sum carries it into the whole part.
        std::int64_t drop = 1;
        for (int k = decimals; k < 6; ++k) drop *= 10;
        std::int64_t scale = 1;
        for (int k = 0; k < decimals; ++k) scale *= 10;
        const std::int64_t expected = (magnitude >> 16) * scale + (micro + drop / 2) / drop;
        ASSERT_EQ(Units(text.CStr(), decimals), bits < 0 ? -expected : expected) << bits << " " << decimals;
        // The fifth decimal is worth 0.66 of a unit, fine enough for this bound; the fourth is
        // worth 6.6.
        if (decimals == 5) {  // and the text reads back within one bit
            ASSERT_LE(std::abs(text.ToFixed().value - bits), 1) << text.CStr();
        }
    }
}

TEST(FixedText, DecimalStreams) {
    RMemoryStream out;
    WriteFixedDecimal(out, F(-2.5));
    // The blank ends the first number; without it the digits of the two would run together when
    // read back.
    out.WriteCString(" ");
    WriteFixedDecimal(out, RFixed(1));
    out.Seek(0, 0);
    EXPECT_EQ(ReadFixedDecimal(out), F(-2.5));
    // The smallest unit survives the round trip, so the writer has to give enough decimals for 1 /
    // 65536.
    EXPECT_EQ(ReadFixedDecimal(out).value, 1);
}

}  // namespace
