/*
 * Checks halving a quadratic, measuring a cubic's length by repeated halving, and thinning a
 * polyline. Lengths are compared with an independent reference from curve_reference, and small
 * cases with points worked out by hand. SplitQuadraticHalf and SimplifyPolyline both write into
 * the caller's array, so tests keep a separate copy where they need the original points.
 * Allocation failures are armed through the runtime heap's test hooks and reset in the same test,
 * since the setting outlives a single call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "drawing/geom/arc_length.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/tests/curve_reference.h"

namespace {

TEST(SplitQuadraticHalf, HalvesAndFailure) {
    FloatPoint q[3] = {{0, 0}, {4, 8}, {8, 0}};
    GeomArray<FloatPoint> right = SplitQuadraticHalf(q);
    ASSERT_EQ(right.Size(), 3u);
    // The left half replaces the input and the right half is returned. The side midpoints are (2,
    // 4) and (6, 4), and their midpoint (4, 4) is the joint both halves share.
    EXPECT_EQ(q[1], (FloatPoint{2, 4}));
    EXPECT_EQ(q[2], (FloatPoint{4, 4}));
    EXPECT_EQ(right[0], (FloatPoint{4, 4}));
    EXPECT_EQ(right[1], (FloatPoint{6, 4}));
    EXPECT_EQ(right[2], (FloatPoint{8, 0}));
    RuntimeHeapTestFailAfter(0);
    FloatPoint same[3] = {{0, 0}, {4, 8}, {8, 0}};
    EXPECT_TRUE(SplitQuadraticHalf(same).Empty());
    RuntimeHeapTestReset();
    // A failed split must leave the input as it was, not half overwritten.
    EXPECT_EQ(same[1], (FloatPoint{4, 8}));
}

TEST(BezierArcLength, StraightPieceAtTheFirstLevel) {
    const FloatPoint line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    // The control points lie evenly on a line, so the control polygon and the chord have the same
    // length, 3 * sqrt(2).
    EXPECT_NEAR(BezierArcLength(line, 1e-6), 3 * std::sqrt(2.0), 1e-6);
}

TEST(BezierArcLength, AgainstQuadrature) {
    // The fixed seed gives the same curves on each run, so a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-300, 300);
    // The estimate is accepted where halving changes it by less than the
    // tolerance (scaled); at fine tolerances it lands within the tolerance,
    // at a coarse one (a whole point) within a few of it.
    struct Level {
        double tolerance, bound;
    };
    for (const Level level : {Level{1.0, 5.0}, Level{0.01, 0.01}, Level{1e-4, 1e-4}}) {
        for (int trial = 0; trial < 30; ++trial) {
            FloatPoint b[4];
            for (FloatPoint& p : b) p = {coordinate(random), coordinate(random)};
            EXPECT_NEAR(BezierArcLength(b, level.tolerance), curve_reference::ArcLength(b), level.bound + 1e-3);
        }
    }
    // A cusp (the tangent turns back on itself).
    const FloatPoint cusp[4] = {{0, 0}, {100, 100}, {0, 100}, {100, 0}};
    // The derivative vanishes at t = 0.5, at the point (50, 75), so the curve's speed drops to
    // zero there.
    EXPECT_NEAR(BezierArcLength(cusp, 0.01), curve_reference::ArcLength(cusp, 20000), 0.02);
}

TEST(BezierArcLength, DepthLimitAndFailure) {
    // A very long piece at a tolerance that single precision cannot meet ends
    // at the depth limit, close to the true length.
    const FloatPoint far[4] = {{0, 0}, {3e5f, 4e5f}, {-2e5f, 6e5f}, {5e5f, 1e5f}};
    // Floats between 262144 and 524288 lie 0.03125 apart, so rounding in coordinates of this size
    // swamps a tolerance of 1e-9 and halving alone cannot satisfy it.
    const double length = BezierArcLength(far, 1e-9);
    EXPECT_TRUE(std::isfinite(length));
    EXPECT_NEAR(length, curve_reference::ArcLength(far, 20000), 1.0);
    // Non-finite points do not recurse for ever either.
    const FloatPoint broken[4] = {{0, 0}, {std::nanf(""), 0}, {1, 1}, {2, 2}};
    // NaN compares unequal even to itself, so the result needs isnan. It also stays distinct from
    // the -INFINITY that reports a failed allocation.
    EXPECT_TRUE(std::isnan(BezierArcLength(broken, 0.1)));
    RuntimeHeapTestFailAfter(0);
    EXPECT_EQ(BezierArcLength(far, 0.1), -INFINITY);
    RuntimeHeapTestReset();
    // Some splits succeed before the failure, and the lengths already gathered must not come back
    // as a plausible but short total.
    RuntimeHeapTestFailAfter(3);
    EXPECT_EQ(BezierArcLength(far, 1e-6), -INFINITY) << "a failed split deep down";
    RuntimeHeapTestReset();
}

// Takes the points by value because SimplifyPolyline marks removed points in its input; the case
// tables stay unmarked.
std::vector<FloatPoint> Simplified(std::vector<FloatPoint> points) {
    SimplifiedPolyline result = SimplifyPolyline(static_cast<std::int32_t>(points.size()), points.data());
    return std::vector<FloatPoint>(result.points.begin(), result.points.begin() + result.count);
}

TEST(SimplifyPolyline, KeepsWhatStraysFromTheChord) {
    struct Case {
        const char* name;
        std::vector<FloatPoint> in, out;
    };
    // The two bump cases place the limit between 0.05 and 0.2 from the chord. In the closed run
    // the chord has no length, yet (5, 5) is about 7 away from its end and stays. In the last case
    // (3.3, 3) is 0.3 off the line x = 3 and stays; (3, 2) is then about 0.2 off the line from (3,
    // 0) to (3.3, 3) and stays too, while (3, 1) lies straight between its kept neighbours and
    // goes.
    const Case cases[] = {
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"0.2 off stays", {{0, 0}, {1, 0.2f}, {2, 0}}, {{0, 0}, {1, 0.2f}, {2, 0}}},
        {"0.05 off goes", {{0, 0}, {1, 0.05f}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"closed run measures to its end",
         {{0, 0}, {0.05f, 0}, {5, 5}, {0.05f, 0.05f}, {0, 0}},
         {{0, 0}, {5, 5}, {0, 0}}},
        {"marked points never come out", {{0, 0}, {-98765.875f, 3}, {5, 5}, {10, 0}}, {{0, 0}, {5, 5}, {10, 0}}},
        {"two points", {{0, 0}, {3, 3}}, {{0, 0}, {3, 3}}},
        {"a corner and a bump", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3.3f, 3}, {3, 4}},
         {{0, 0}, {3, 0}, {3, 2}, {3.3f, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        const std::vector<FloatPoint> out = Simplified(c.in);
        ASSERT_EQ(out.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.out[i]) << c.name << " " << i;
    }
}

TEST(SimplifyPolyline, SampledCurveAndMarks) {
    std::vector<FloatPoint> points;
    for (int i = 0; i <= 400; ++i) points.push_back({i * 0.25f, static_cast<float>(20 * std::sin(i * 0.01))});
    // The call marks this copy, leaving the untouched points to compare against.
    std::vector<FloatPoint> marked = points;
    SimplifiedPolyline result = SimplifyPolyline(static_cast<std::int32_t>(marked.size()), marked.data());
    ASSERT_GT(result.count, 2);
    ASSERT_LT(result.count, 200);
    EXPECT_EQ(result.points.Size(), static_cast<std::size_t>(result.count)) << "shrunk to what was kept";
    // Kept points are unmarked, removed ones marked; every removed point lies near the result.
    std::vector<curve_reference::P> line;
    for (int i = 0; i < result.count; ++i) line.push_back({result.points[i].x, result.points[i].y});
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Removal shows only in x, which is overwritten with the mark, so the distance must be
        // measured from the original point.
        if (marked[i].x == kRemovedMark) {
            EXPECT_LE(curve_reference::PolylineDistance({points[i].x, points[i].y}, line), 0.5) << i;
        } else {
            EXPECT_EQ(marked[i], points[i]);
        }
    }
    RuntimeHeapTestFailAfter(0);
    std::vector<FloatPoint> again = points;
    result = SimplifyPolyline(static_cast<std::int32_t>(again.size()), again.data());
    // Reset comes before the checks, so the vectors and messages they may build do not meet the
    // armed failure.
    RuntimeHeapTestReset();
    EXPECT_EQ(result.count, 0);
    EXPECT_TRUE(result.points.Empty());
}

}  // namespace
