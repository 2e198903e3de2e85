/*
 * Checks the small building blocks of the curve geometry: directions, points on cubics, segment,
 * box and slope tests, and the polynomial roots. Most cases are tables of hand-worked values that
 * pin down return codes and the treatment of degenerate input. The root finder is also run on
 * random cubics, with its roots put back into the polynomial and their number compared with the
 * sign changes seen. The tangent test reads the shared alert list and so clears it before and
 * after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "drawing/seams.h"
#include "drawing/geom/xidgeom.h"

namespace {

TEST(AngleBisector, Cases) {
    struct Case {
        FloatPoint a, b, expected;
    };
    // The result has unit length and the lengths of the inputs do not matter: (5, 0) and (0, 0.5)
    // give the same direction as the two unit vectors. Two vanishing vectors fall back to (1, 0).
    const Case cases[] = {
        {{1, 0}, {0, 1}, {0.70710677f, 0.70710677f}},
        {{1, 0}, {-1, 0}, {0, -1}},        // opposite: a turned clockwise
        {{0, 0}, {0, 3}, {0, 1}},          // a vanishing vector leaves the other's direction
        {{0, 0}, {0, 0}, {1, 0}},
        {{5, 0}, {0, 0.5f}, {0.70710677f, 0.70710677f}},
    };
    for (const Case& c : cases) {
        const FloatPoint r = anglebisector(c.a, c.b);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        EXPECT_NEAR(r.y, c.expected.y, 1e-6) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
    }
}

TEST(BezierTangent, RetriesAndFails) {
    seam::ClearRecordedAlerts();
    // The first two points coincide, and the derivative at t = 0 is three times their difference.
    const FloatPoint curve[4] = {{0, 0}, {0, 0}, {1, 1}, {2, 0}};
    // At t = 0 the derivative vanishes: the tangent of t = 0.1 is taken.
    const FloatPoint at0 = beziertangvec(curve, 0.0);
    const FloatPoint at01 = beziertangvec(curve, 0.1);
    EXPECT_EQ(at0.x, at01.x);
    EXPECT_EQ(at0.y, at01.y);
    EXPECT_NEAR(std::hypot(at0.x, at0.y), 1.0, 1e-6);
    EXPECT_TRUE(seam::RecordedAlerts().empty());
    // With all four points equal the derivative vanishes at every t, so trying another parameter
    // cannot help. The fallback is (1, 0), with one alert recorded.
    const FloatPoint dot[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    const FloatPoint r = beziertangvec(dot, 0.5);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 0.0f);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "xidgeom: beziertangvec() failed!");
    seam::ClearRecordedAlerts();
}

TEST(BezierPoint, PowerFormAndCatmullRom) {
    const FloatPoint curve[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    const FloatPoint mid = bezierpoint(curve, 0.5);
    EXPECT_FLOAT_EQ(mid.x, 2.0f);
    // At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so y = 3/8 * 2 + 3/8 * 2 = 1.5.
    EXPECT_FLOAT_EQ(mid.y, 1.5f);
    EXPECT_EQ(bezierpoint(curve, 1.0).x, 4.0f);
    // The curve runs from the second value at t = 0 to the third at t = 1; the outer two only
    // shape it.
    EXPECT_DOUBLE_EQ(cubicinterp(0, 1, 2, 3, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(cubicinterp(0, 1, 2, 3, 1.0), 2.0);
    EXPECT_DOUBLE_EQ(cubicinterp(0, 1, 2, 3, 0.5), 1.5);
}

TEST(SegIntersect, Cases) {
    FloatPoint p;
    EXPECT_EQ(segintersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, &p), 1);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(segintersect({0, 0}, {1, 1}, {1, 1}, {2, 0}, &p), 1);  // a shared end point
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(segintersect({0, 0}, {2, 0}, {1, 0}, {3, 0}, &p), 2);  // collinear overlap
    EXPECT_EQ(segintersect({0, 0}, {2, 1}, {0, 0.5f}, {2, 1.5f}, &p), 0);  // parallel, boxes overlap
    // The second segment passes through (2, 0), on the first one's line but beyond its end at x =
    // 1.
    EXPECT_EQ(segintersect({0, 0}, {1, 0}, {2, -1}, {2, 1}, &p), 0);
}

TEST(PointSegDist, Cases) {
    double t = -1;
    // The nearest point of the segment is its end, so t is held at 1, not 5/3.
    EXPECT_DOUBLE_EQ(pointsegdist({5, 0}, {0, 0}, {3, 0}, &t), 2.0);
    EXPECT_EQ(t, 1.0);
    EXPECT_DOUBLE_EQ(pointsegdist({0, 0}, {0, 0}, {3, 0}, &t), 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_NEAR(pointsegdist({1, 2}, {0, 0}, {4, 0}, &t), 2.0, 1e-12);
    EXPECT_NEAR(t, 0.25, 1e-12);
}

TEST(SegMeetsRect, Cases) {
    BezierBox box;
    const FloatPoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The box spans the four control points, here 0 to 10 on both axes.
    bezierctrlbox(&box, square);
    EXPECT_EQ(box.valid, 1);
    EXPECT_TRUE(segmeetsrect(box, {0, -5}, {0, 15}));   // along the border
    EXPECT_TRUE(segmeetsrect(box, {-5, 5}, {15, 5}));   // through, both ends outside
    EXPECT_TRUE(segmeetsrect(box, {5, 5}, {50, 50}));   // one end inside
    EXPECT_FALSE(segmeetsrect(box, {11, -5}, {11, 15}));
    EXPECT_FALSE(segmeetsrect(box, {-5, 12}, {12, 25}));  // crosses the corner region outside
    EXPECT_FALSE(segmeetsrect(box, {20, 20}, {20, 20}));
}

TEST(BoxesMeet, EndsOnlyForLines) {
    const FloatPoint a[4] = {{0, 0}, {5, 10}, {5, 10}, {10, 0}};
    const FloatPoint b[4] = {{0, 6}, {3, 6}, {7, 6}, {10, 6}};
    EXPECT_TRUE(bezierboxesmeet(a, b, 0));
    // The chord of a runs along y = 0, so its box no longer reaches b at y = 6.
    EXPECT_FALSE(bezierboxesmeet(a, b, 1));  // a taken as its chord
    const FloatPoint touching[4] = {{10, 0}, {11, 0}, {12, 0}, {13, 0}};
    // The boxes share only the point (10, 0), and touching counts as meeting.
    EXPECT_TRUE(bezierboxesmeet(a, touching, 0));
}

TEST(SlopeRange, OrdersAndKeepsLargeCoordinates) {
    std::int64_t out[4];
    // Two slopes as (dy, dx) pairs, doubled so that half a unit stays whole: with dx = 10 and dy =
    // 3, half a unit less and more in y gives 5/20 and 7/20.
    sloperange(out, true, 0, 0, 10, 3);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 20);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(out[3], 20);
    // The half unit now goes on x, and 6/21 is the smaller slope, so it comes first.
    sloperange(out, false, 0, 0, 10, 3);  // (6, 19) and (6, 21) change places
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[1], 21);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(out[3], 19);
    // Device coordinates at the ends of the 32-bit range do not overflow.
    sloperange(out, true, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    // Twice the full span is 2 * (2^32 - 1) = 8589934590, which needs the 64-bit results.
    EXPECT_EQ(out[1], 2 * (std::int64_t{INT32_MAX} - INT32_MIN));
    EXPECT_EQ(out[0], out[1] - 1);
    EXPECT_EQ(out[2], out[1] + 1);
}

TEST(Roots, KnownCases) {
    double r[3];
    // The leading coefficient 1 is implied: the arguments stand for t^2 + 0t - 4. A double root,
    // as in the next call, is counted once.
    ASSERT_EQ(quadroots(0, -4, r), 2);
    EXPECT_DOUBLE_EQ(r[0], -2);
    EXPECT_DOUBLE_EQ(r[1], 2);
    ASSERT_EQ(quadroots(2, 1, r), 1);
    EXPECT_DOUBLE_EQ(r[0], -1);
    EXPECT_EQ(quadroots(0, 1, r), 0);
    // These are the coefficients of (t - 1)(t - 2)(t - 3). The roots are sorted first, so the
    // check does not depend on their order.
    ASSERT_EQ(cubicroots(-6, 11, -6, r), 3);
    std::sort(r, r + 3);
    EXPECT_NEAR(r[0], 1, 1e-9);
    EXPECT_NEAR(r[1], 2, 1e-9);
    EXPECT_NEAR(r[2], 3, 1e-9);
    ASSERT_EQ(cubicroots(0, 0, -8, r), 1);
    EXPECT_NEAR(r[0], 2, 1e-10);  // the cube root is taken as the power 0.33333333333
    ASSERT_EQ(cubicroots(-3, 2, 0, r), 3);  // c = 0: the root 0 first
    EXPECT_EQ(r[0], 0);
    // Leading zeros lower the degree: a bare constant has no roots, 2t - 5 has one, and 2t^2 - 2t
    // - 4 has two.
    EXPECT_EQ(polyroots(0, 0, 0, 5, r), 0);
    ASSERT_EQ(polyroots(0, 0, 2, -5, r), 1);
    EXPECT_DOUBLE_EQ(r[0], 2.5);
    ASSERT_EQ(polyroots(0, 2, -2, -4, r), 2);
    // Three equal roots put the arccos argument at the edge of [-1, 1]; a
    // triple root moves by the cube root of the rounding.
    const int n = cubicroots(-3, 3, -1, r);
    ASSERT_GE(n, 1);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(r[i], 1.0, 1e-3);
}

TEST(Roots, SubstitutedBack) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coefficient(-10, 10);
    for (int i = 0; i < 2000; ++i) {
        const double a = coefficient(rng), b = coefficient(rng), c = coefficient(rng);
        double r[3];
        const int n = cubicroots(a, b, c, r);
        // A real cubic has at least one real root, so a count of zero is an error for any
        // coefficients.
        ASSERT_GE(n, 1);
        for (int k = 0; k < n; ++k) {
            const double t = r[k];
            const double value = ((t + a) * t + b) * t + c;
            // The remainder is divided by the summed sizes of the terms, so that large and small
            // roots are judged alike; the added 1 keeps the divisor away from zero.
            const double scale = 1 + std::fabs(t * t * t) + std::fabs(a * t * t) + std::fabs(b * t) + std::fabs(c);
            ASSERT_NEAR(value / scale, 0.0, 1e-8) << a << " " << b << " " << c << " root " << t;
        }
        // Every real root is found: the cubic changes sign nowhere else.
        std::sort(r, r + n);
        int signChanges = 0;
        // Any negative value would do: far to the left a cubic with leading coefficient 1 is below
        // zero.
        double previous = -1e4 * 1e4 * 1e4;
        // With coefficients up to 10 in size no root lies beyond 11, so the range holds them all.
        for (double t = -100; t <= 100; t += 0.01) {
            const double value = ((t + a) * t + b) * t + c;
            if ((value > 0) != (previous > 0)) ++signChanges;
            previous = value;
        }
        // Two roots within one step of 0.01, or a double root, show no sign change, so the count
        // may fall short of n but must not exceed it.
        EXPECT_LE(signChanges, n) << a << " " << b << " " << c;
    }
}

}  // namespace
