/*
 * Checks lookups along a spine: which record a parameter falls on, what an anchor profile gives
 * there, and how a pattern repeats. FindSpineRecord and EvalProfile get small hand-made tables and
 * answer through their result or out-pointers. SetupRepeat also leaves its numbers in the shared
 * gRepeatState, which SetRepeatCopy then updates for one copy, so the two have to run in that
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "drawing/model/path_comp.h"
#include "strokes/spine_services.h"

namespace {

std::vector<SpineRecord> AlongRecords(const std::vector<float>& along) {
    std::vector<SpineRecord> records(along.size());
    for (std::size_t i = 0; i < along.size(); ++i) records[i].along = along[i];
    return records;
}

TEST(FindSpineRecord, FindsTheRecordStartingTheSpan) {
    // The first along is 10, not a fraction, yet t = 0.1 must find record 0, so the search has to
    // take that record as starting at 0. A t on a boundary belongs to the span it opens, so 0.25
    // gives 1; below 0 gives -1, and from 1 on, or for NaN, the last index.
    const std::vector<SpineRecord> r = AlongRecords({10.0f, 0.25f, 0.5f, 0.75f, 1.0f});
    struct Case {
        double t;
        std::int32_t index;
    };
    const Case cases[] = {{-0.01, -1}, {0.0, 0}, {0.1, 0}, {0.25, 1}, {0.3, 1}, {0.5, 2}, {0.99, 3},
                          {1.0, 4},    {7.0, 4}, {std::numeric_limits<double>::quiet_NaN(), 4}};
    for (const Case& c : cases) EXPECT_EQ(FindSpineRecord(r.data(), 5, c.t), c.index) << c.t;
    const std::vector<SpineRecord> two = AlongRecords({3.0f, 1.0f});
    for (double t : {0.0, 0.5, 0.999}) EXPECT_EQ(FindSpineRecord(two.data(), 2, t), 0);
}

AnchorList Anchors(const std::vector<double>& keys, const std::vector<FloatPoint>& points) {
    AnchorList list;
    list.Allocate(static_cast<std::int32_t>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        list.keys[i] = keys[i];
        list.points[i] = PathPoint{points[i].x, points[i].y, 0};
    }
    return list;
}

TEST(EvalProfile, SpecialCodesScaleTheValue) {
    struct Case {
        std::int16_t code;
        float in;
        double factor;
        float out;
    };
    // The ramp about one gives 1 + (3 - 1) * 0.5 = 2, and the factor about the first anchor gives
    // the same because that anchor's x is 1. The unknown code -7 leaves the value at 3.
    const Case cases[] = {{anchorcode::kConstantFactor, 3, 0, 0},    {anchorcode::kConstantFactor, 3, 2, 6},
                          {anchorcode::kRampAboutOne, 3, 0, 1},      {anchorcode::kRampAboutOne, 3, 0.5, 2},
                          {anchorcode::kFactorAboutFirst, 3, 0.5, 2}, {-7, 3, 9, 3}};
    for (const Case& c : cases) {
        AnchorList list = Anchors({0.0}, {{1, 0}});
        // A special code takes the place of the number of anchors, so it is written over count
        // after the list is filled.
        list.count = c.code;
        float out1 = c.in, out2 = 5;
        EvalProfile(list, 0.5, 1.0, c.factor, false, &out1, &out2, nullptr);
        EXPECT_FLOAT_EQ(out1, c.out) << c.code;
        EXPECT_FLOAT_EQ(out2, 5);
    }
    // A divisor that counts as zero changes nothing.
    AnchorList list = Anchors({0.0}, {{1, 0}});
    list.count = anchorcode::kConstantFactor;
    float out1 = 3, out2 = 0;
    EvalProfile(list, 0.5, 1e-5, 2, false, &out1, &out2, nullptr);
    EXPECT_FLOAT_EQ(out1, 3);
}

TEST(EvalProfile, OneAnchorGivesItsOwnPointOrValue) {
    const AnchorList list = Anchors({0.4}, {{0.25f, -0.5f}});
    float out1 = 9, out2 = 9;
    // The divisor 2 isn't applied to a lone anchor: x stays 0.25 instead of 0.125.
    EvalProfile(list, 0.9, 2.0, 1, false, &out1, &out2, nullptr);
    EXPECT_FLOAT_EQ(out1, 0.25f);
    EXPECT_FLOAT_EQ(out2, -0.5f);
    const float values[] = {7.5f};
    EvalProfile(list, 0.1, 2.0, 1, false, &out1, &out2, values);
    EXPECT_FLOAT_EQ(out1, 7.5f);
}

// The Catmull-Rom weights, written out on their own.
double ReferenceCatmullRom(double a, double b, double c, double d, double u) {
    // The curve passes through the middle two values: u = 0 gives b and u = 1 gives c, while a and
    // d only shape it in between.
    const double u2 = u * u, u3 = u2 * u;
    return 0.5 * ((-u3 + 2 * u2 - u) * a + (3 * u3 - 5 * u2 + 2) * b + (-3 * u3 + 4 * u2 + u) * c + (u3 - u2) * d);
}

TEST(EvalProfile, AnchorsInterpolateExtrapolateAndClamp) {
    // Points on the line y = 2x at parameters 0, 1, 2, 3; x is divided by
    // the divisor. Inside, Catmull-Rom keeps the line; beyond the ends the
    // end anchors repeat and u runs past 0..1 unless clamped.
    const AnchorList list = Anchors({0, 1, 2, 3}, {{0, 0}, {1, 2}, {2, 4}, {3, 6}});
    struct Case {
        double t;
        bool clamp;
        double x, y;
    };
    // At 3.5 the four x values are 2, 3, 3, 3 and u is 1.5, which gives 3.1875 and, halved,
    // 1.59375. Clamping u to 1 returns the last anchor itself, 3 / 2 = 1.5.
    const Case cases[] = {{1.5, false, 0.75, 3.0},
                          {2.0, false, 1.0, 4.0},
                          {3.5, false, ReferenceCatmullRom(2, 3, 3, 3, 1.5) / 2, ReferenceCatmullRom(4, 6, 6, 6, 1.5)},
                          {3.5, true, 1.5, 6.0},
                          {-0.5, false, ReferenceCatmullRom(0, 0, 0, 1, -0.5) / 2, ReferenceCatmullRom(0, 0, 0, 2, -0.5)},
                          {-0.5, true, 0.0, 0.0}};
    for (const Case& c : cases) {
        float x = 0, y = 0;
        EvalProfile(list, c.t, 2.0, 1, c.clamp, &x, &y, nullptr);
        EXPECT_NEAR(x, c.x, 1e-6) << c.t << " " << c.clamp;
        EXPECT_NEAR(y, c.y, 1e-6) << c.t << " " << c.clamp;
    }
    const float values[] = {1, 2, 3, 4};
    float v = 0, unused = 0;
    EvalProfile(list, 2.5, 1.0, 1, false, &v, &unused, values);
    EXPECT_NEAR(v, ReferenceCatmullRom(2, 3, 4, 4, 0.5), 1e-6);
}

TEST(EvalProfile, SpansOfNoWidthGiveTheirLeftAnchor) {
    // Equal keys leave a span of width 0, by which the local parameter can't be divided; the
    // result must still be finite.
    const AnchorList list = Anchors({0.5, 0.5, 0.5}, {{1, 10}, {2, 20}, {3, 30}});
    for (double t : {0.2, 0.5, 0.8}) {
        float x = 0, y = 0;
        EvalProfile(list, t, 1.0, 1, false, &x, &y, nullptr);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << t;
    }
    float x = 0, y = 0;
    EvalProfile(list, 0.2, 1.0, 1, false, &x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 10);
    const AnchorList pair = Anchors({0.0, 1.0, 1.0}, {{0, 0}, {1, 1}, {5, 5}});
    EvalProfile(pair, 2.0, 1.0, 1, false, &x, &y, nullptr);
    EXPECT_FLOAT_EQ(x, 5);
}

TEST(SetupRepeat, CopyCountsAndCopyStarts) {
    PathRepeat repeat;
    repeat.first = 0;
    repeat.second = 1;
    repeat.third = 1;
    struct Case {
        double s;
        std::int32_t count;
    };
    // With ends 0 and 1 the count is about 1 / s: 0.3 gives 3 and 0.75 gives 1. It stays between 1
    // and the cap of 100, and zero, infinity and NaN all give the cap.
    const Case cases[] = {{0.3, 3},
                          {0.75, 1},
                          {0.001, 100},
                          {0, 100},
                          {2.0, 1},
                          {-0.5, 1},
                          {std::numeric_limits<double>::infinity(), 100},
                          {std::numeric_limits<double>::quiet_NaN(), 100},
                          {1e-300, 100}};
    for (const Case& c : cases) EXPECT_EQ(SetupRepeat(repeat, c.s, 100), c.count) << c.s;
    // Scaled ends: F = 0.1 s, L = (0.9 - 1) s + 1.
    repeat.first = 0.1f;
    repeat.second = 0.9f;
    repeat.flags = repeatflag::kScaleFirst | repeatflag::kLastFromEnd;
    ASSERT_EQ(SetupRepeat(repeat, 0.25, 100), 4);
    EXPECT_NEAR(gRepeatState.first, 0.025, 1e-7);
    EXPECT_NEAR(gRepeatState.last, 0.975, 1e-7);
    SetRepeatCopy(2);
    // (0.05 + 1.95) / 4 puts the start of copy 2 at 0.5.
    EXPECT_NEAR(gRepeatState.copyStart, (2 * 0.025 + 2 * 0.975) / 4, 1e-7);
    EXPECT_DOUBLE_EQ(gRepeatState.reciprocal, 0.25);
}

}  // namespace
