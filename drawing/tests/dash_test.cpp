#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/geom/dash.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/tests/geom_test_support.h"

namespace {


struct Out {
    float x, y;
    std::uint8_t flags;
};

DashedPath Dash(const std::vector<PathPoint>& nodes, std::vector<float> pattern, const std::vector<std::int32_t>& counts = {},
                const TransformHandle& transform = TransformHandle()) {
    pattern.resize(kDashEntries, -1.0f);
    const std::int32_t segments = counts.empty() ? 1 : static_cast<std::int32_t>(counts.size());
    return DashPath(segments, counts.empty() ? nullptr : counts.data(), static_cast<std::int32_t>(nodes.size()),
                    nodes.data(), pattern.data(), transform);
}

void ExpectNodes(const DashedPath& dashed, const std::vector<Out>& expected) {
    ASSERT_EQ(dashed.count, static_cast<std::int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(dashed.nodes[i].x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(dashed.nodes[i].y, expected[i].y, 1e-5) << i;
        EXPECT_EQ(dashed.nodes[i].flags, expected[i].flags) << i;
    }
}

TEST(DashPattern, ActiveEntries) {
    const float plain[8] = {10, 5, -1, 7, 7, 7, 7, 7};
    EXPECT_EQ(ReadDashPattern(plain).count, 2);
    const float one[8] = {10, -1, 5, -1, -1, -1, -1, -1};
    EXPECT_EQ(ReadDashPattern(one).count, 1);
    const float negativeZero[8] = {10, -0.0f, 5, -1, -1, -1, -1, -1};
    EXPECT_EQ(ReadDashPattern(negativeZero).count, 3);
    const float zeros[8] = {0, 0, 0, -1, -1, -1, -1, -1};
    EXPECT_FALSE(ReadDashPattern(zeros).Dashed());
    const float tiny[8] = {0.04f, 0.04f, -1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(ReadDashPattern(tiny).Dashed()) << "a period below 0.1 is drawn solid";
    const float notANumber[8] = {10, std::nanf(""), 5, -1, -1, -1, -1, -1};
    EXPECT_EQ(ReadDashPattern(notANumber).count, 1);
    const float eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ReadDashPattern(eight).count, 8);
    EXPECT_FALSE(ReadDashPattern(nullptr).Dashed());
}

TEST(DashPath, BoundariesAlongLines) {
    // 37 units: dashes end at 10 and 25, start at 15 and 30; 7 of the drawn
    // length is used, so the next stretch has its first boundary 3 units in.
    ExpectNodes(Dash({N(0, 0, 0), N(37, 0, 0), N(37, 10, 1), N(0, 0, 9)}, {10, 5}),
                {{0, 0, 0}, {10, 0, 1}, {15, 0, 0}, {25, 0, 1}, {30, 0, 0}, {37, 0, 0}, {37, 3, 1}, {37, 8, 0},
                 {37, 10, 1}, {0, 0, 9}});
    // 40 units: a fifth boundary at 40 itself; the next stretch starts in the full gap.
    ExpectNodes(Dash({N(0, 0, 0), N(40, 0, 0), N(40, 10, 1), N(0, 0, 9)}, {10, 5}),
                {{0, 0, 0}, {10, 0, 1}, {15, 0, 0}, {25, 0, 1}, {30, 0, 0}, {40, 0, 1}, {40, 0, 1}, {40, 5, 0},
                 {40, 10, 1}, {0, 0, 9}});
    // A boundary on a node belongs to the stretch that ends there.
    ExpectNodes(Dash({N(0, 0, 0), N(10, 0, 0x80), N(20, 0, 1), N(0, 0, 9)}, {10, 5}),
                {{0, 0, 0}, {10, 0, 1}, {10, 0, 0x81}, {15, 0, 0}, {20, 0, 1}, {0, 0, 9}});
    // One active entry: drawn and gap stretches of 10 alternate.
    ExpectNodes(Dash({N(0, 0, 0), N(25, 0, 1), N(0, 0, 9)}, {10, -1, 5}),
                {{0, 0, 0}, {10, 0, 1}, {20, 0, 0}, {25, 0, 1}, {0, 0, 9}});
    // Not dashed: the path as it is.
    ExpectNodes(Dash({N(0, 0, 0), N(25, 0, 1), N(0, 0, 9)}, {0, 0, 0}), {{0, 0, 0}, {25, 0, 1}, {0, 0, 9}});
    // A node that repeats the next is skipped.
    ExpectNodes(Dash({N(0, 0, 0), N(0, 0, 0), N(5, 0, 1), N(0, 0, 9)}, {}), {{0, 0, 0}, {5, 0, 1}, {0, 0, 9}});
}

TEST(DashPath, StateCarriesAcrossSegments) {
    const DashedPath dashed = Dash({N(0, 0, 0), N(12, 0, 1), N(0, 0, 9), N(100, 0, 0), N(112, 0, 1), N(100, 0, 9)},
                                   {10, 5}, {3, 3});
    ExpectNodes(dashed, {{0, 0, 0}, {10, 0, 1}, {12, 0, 1}, {0, 0, 9}, {100, 0, 1}, {103, 0, 0}, {112, 0, 1}, {100, 0, 9}});
    ASSERT_EQ(dashed.segmentCounts.Size(), 2u);
    EXPECT_EQ(dashed.segmentCounts[0], 4);
    EXPECT_EQ(dashed.segmentCounts[1], 4);
    EXPECT_TRUE(Dash({N(0, 0, 0), N(12, 0, 1), N(0, 0, 9)}, {10, 5}).segmentCounts.Empty());
}

TEST(DashPath, DashLengthsAlongACircleFollowThePattern) {
    const float r = 100, k = 0.5523f * 100;
    const std::vector<PathPoint> circle = {N(r, 0, 2),  N(r, k, 3),  N(k, r, 4),  N(0, r, 2),  N(-k, r, 3),
                                           N(-r, k, 4), N(-r, 0, 2), N(-r, -k, 3), N(-k, -r, 4), N(0, -r, 2),
                                           N(k, -r, 3), N(r, -k, 4), N(r, 0, 9)};
    const std::vector<float> pattern = {7, 3, 2};
    const DashedPath dashed = Dash(circle, pattern);
    ASSERT_GT(dashed.count, 100);
    // Distances along the output (every point lies on the flattened circle, in order).
    double along = 0;
    std::vector<double> boundaries;
    bool down = true;
    for (std::int32_t i = 0; i + 1 < dashed.count; ++i) {
        if (i > 0) along += std::hypot(double{dashed.nodes[i].x} - dashed.nodes[i - 1].x, double{dashed.nodes[i].y} - dashed.nodes[i - 1].y);
        const bool pointDown = dashed.nodes[i].Type() != 1;
        if (pointDown != down) boundaries.push_back(along);
        down = pointDown;
        EXPECT_NEAR(std::hypot(dashed.nodes[i].x, dashed.nodes[i].y), r, 0.2) << i;
    }
    ASSERT_GT(boundaries.size(), 50u);
    EXPECT_NEAR(boundaries[0], 7, 1e-3);
    for (std::size_t b = 1; b < boundaries.size(); ++b) {
        EXPECT_NEAR(boundaries[b] - boundaries[b - 1], pattern[b % 3], 2e-3) << b;
    }
    EXPECT_EQ(dashed.nodes[dashed.count - 1].flags, 9);
}

TEST(DashPath, BSplinesAndTransforms) {
    // A closed B-spline ends with its closing point flagged 9; the next segment is plain.
    const DashedPath dashed = Dash({N(0, 0, 6), N(10, 0, 6), N(10, 10, 6), N(0, 10, 6), N(0, 0, 9), N(20, 0, 0),
                                    N(30, 0, 1), N(20, 0, 9)},
                                   {}, {5, 3});
    ASSERT_EQ(dashed.segmentCounts.Size(), 2u);
    const std::int32_t first = dashed.segmentCounts[0];
    ASSERT_GT(first, 4);
    EXPECT_EQ(dashed.nodes[0].flags, 6);
    EXPECT_EQ(dashed.nodes[first - 1].flags, 9);
    EXPECT_NEAR(dashed.nodes[first - 1].x, dashed.nodes[0].x, 1e-5);
    for (std::int32_t i = 1; i + 1 < first; ++i) {
        // Each span starts with its node's flags; the points inside it are plain.
        EXPECT_TRUE(dashed.nodes[i].flags == 0 || dashed.nodes[i].flags == 6) << i;
    }
    ASSERT_EQ(dashed.segmentCounts[1], 3);
    EXPECT_EQ(dashed.nodes[first].flags, 0);
    EXPECT_EQ(dashed.nodes[first + 1].flags, 1);
    EXPECT_EQ(dashed.nodes[first + 2].flags, 9);

    // Lengths are measured after the transform.
    const TransformHandle scale = TransformHandle::Matrix(TransformMatrix{100, 0, 2, 0, 0, 2, 0, 0, 1});
    ExpectNodes(Dash({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)}, {5, 5}, {}, scale),
                {{100, 0, 0}, {105, 0, 1}, {110, 0, 0}, {115, 0, 1}, {120, 0, 0}, {120, 0, 1}, {100, 0, 9}});
}

TEST(DashPath, CappedAndOutOfMemory) {
    // Millions of boundaries would follow: past the cap the rest is solid.
    const DashedPath capped = Dash({N(0, 0, 0), N(100000, 0, 0), N(100000, 1, 1), N(0, 0, 9)}, {0.06f, 0.06f});
    ASSERT_GT(capped.count, kMaxDashBoundaries);
    EXPECT_LT(capped.count, kMaxDashBoundaries + 8);
    EXPECT_EQ(capped.nodes[capped.count - 3].flags, 0) << "solid after the cap";

    const std::vector<PathPoint> line = {N(0, 0, 0), N(1000, 0, 1), N(0, 0, 9)};
    RuntimeHeapTestFailAfter(0);
    DashedPath failed = Dash(line, {1, 1});
    RuntimeHeapTestReset();
    EXPECT_EQ(failed.count, 0);
    EXPECT_TRUE(failed.nodes.Empty());
    // Growth fails: what was produced is kept.
    RuntimeHeapTestFailAfter(1);
    failed = Dash(line, {1, 1});
    RuntimeHeapTestReset();
    EXPECT_EQ(failed.count, 6);
    ASSERT_FALSE(failed.nodes.Empty());
    EXPECT_EQ(failed.nodes[1].x, 1.0f);
}

}  // namespace
