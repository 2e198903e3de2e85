/*
 * Checks RefitMappedPoints, which replaces runs of smooth points (type 8) by cubics in place. The
 * node array, the total and the optional counts per segment go in, and all are updated together,
 * so the tests compare them with one another as well as with the expected shape. Corners, existing
 * cubics and closing nodes must survive, later segments must move up when an earlier one shrinks,
 * and a failed allocation must still leave a usable list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "strokes/refit.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

struct Refitted {
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
};

// Empty counts stand for one segment passed with a null counts pointer. `counts` is a copy that
// the call rewrites, so the returned value holds the new counts.
Refitted RefitOf(const std::vector<PathPoint>& in, std::vector<std::int32_t> counts) {
    GeomArray<PathPoint> nodes = strokes_test::ArrayOf(in);
    std::int32_t total = static_cast<std::int32_t>(in.size());
    const std::int32_t segments = counts.empty() ? 1 : static_cast<std::int32_t>(counts.size());
    RefitMappedPoints(segments, counts.empty() ? nullptr : counts.data(), &total, nodes);
    EXPECT_LE(static_cast<std::size_t>(total), nodes.Size());
    return Refitted{strokes_test::VectorOf(nodes, total), counts};
}

// Without a type 8 node there is no run to refit, so the nodes must come back byte for byte.
TEST(RefitMappedPoints, CornersEndsAndCubicsPassThrough) {
    const std::vector<PathPoint> in = {N(0, 0, 0), N(10, 0, 0), N(10, 10, 2), N(12, 12, 3), N(14, 10, 4),
                                       N(20, 10, 1), N(0, 0, 9)};
    const Refitted out = RefitOf(in, {});
    ASSERT_EQ(out.nodes.size(), in.size());
    EXPECT_EQ(std::memcmp(out.nodes.data(), in.data(), in.size() * sizeof(PathPoint)), 0);
}

TEST(RefitMappedPoints, RunOfTwoDistinctPointsBecomesALine) {
    // The smooth points repeat the corner and the end: two distinct points,
    // so the smooth points go.
    const Refitted out = RefitOf({N(0, 0, 0), N(0, 0, 8), N(10, 0, 8), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9),
                                  N(50, 50, 0), N(60, 50, 0), N(50, 50, 9)},
                                 {6, 3});
    // The first segment shrinks from 6 nodes to 4 and the second keeps its 3. Its start moves from
    // index 6 to index 4, which the check on node 4 confirms.
    ASSERT_EQ(out.nodes.size(), 7u);
    EXPECT_EQ(out.counts, (std::vector<std::int32_t>{4, 3}));
    EXPECT_FLOAT_EQ(out.nodes[1].x, 10.0f);
    EXPECT_FLOAT_EQ(out.nodes[4].x, 50.0f);
}

TEST(RefitMappedPoints, SmoothRunsBecomeCubicsNearTheirPoints) {
    // A half circle of radius 100 as smooth points between two corners, then
    // a second segment the same.
    std::vector<PathPoint> in;
    std::vector<curve_reference::P> run;
    for (int segment = 0; segment < 2; ++segment) {
        const float dx = 300.0f * segment;
        in.push_back(N(dx - 100, 0, 0));
        for (int k = 1; k < 60; ++k) {
            const double a = M_PI - M_PI * k / 60;
            in.push_back(N(static_cast<float>(dx + 100 * std::cos(a)), static_cast<float>(100 * std::sin(a)), 8));
            // Only the first segment's points are kept, because only its cubics are sampled below.
            if (segment == 0) run.push_back({in.back().x, in.back().y});
        }
        in.push_back(N(dx + 100, 0, 0));
        in.push_back(N(dx - 100, 0, 9));
    }
    const Refitted out = RefitOf(in, {62, 62});
    std::int32_t sum = 0;
    for (std::int32_t c : out.counts) sum += c;
    ASSERT_EQ(static_cast<std::size_t>(sum), out.nodes.size());
    ASSERT_LT(out.nodes.size(), in.size());
    const std::int32_t first = out.counts[0];
    EXPECT_EQ(out.nodes[0].Type(), pointtype::kBezier);
    EXPECT_EQ(out.nodes[first - 2].x, 100.0f);  // the end node stays
    EXPECT_EQ(out.nodes[first - 1].Type(), pointtype::kClosing);
    // Every run point lies within the fitter's tolerance of the cubics.
    std::vector<curve_reference::P> fitted;
    // After m cubics the end node has index 3m and the closing node 3m + 1, so this bound takes in
    // the last cubic and never reads the closing node as a curve point.
    for (std::int32_t i = 0; i + 3 < first; i += 3) {
        ASSERT_EQ(out.nodes[i].Type(), pointtype::kBezier) << i;
        const FloatPoint b[4] = {{out.nodes[i].x, out.nodes[i].y}, {out.nodes[i + 1].x, out.nodes[i + 1].y},
                                 {out.nodes[i + 2].x, out.nodes[i + 2].y}, {out.nodes[i + 3].x, out.nodes[i + 3].y}};
        for (int k = 0; k <= 200; ++k) fitted.push_back(curve_reference::Bezier(b, k / 200.0));
    }
    // The distance is measured to a polyline through 201 samples per cubic, not to the curve
    // itself, hence the small allowance over the tolerance.
    for (const auto& p : run) EXPECT_LT(curve_reference::PolylineDistance(p, fitted), kRefitTolerance + 0.01);
}

// Smooth points up to the node before the closing one: the run ends there,
// so that node stays where it was (a plain point) and the closing edge stays
// straight.
TEST(RefitMappedPoints, RunsStopBeforeTheClosingNode) {
    std::vector<PathPoint> in = {N(0, 0, 0)};
    for (int k = 1; k < 13; ++k) {
        const double a = M_PI * k / 13;
        in.push_back(N(static_cast<float>(100 - 100 * std::cos(a)), static_cast<float>(100 * std::sin(a)), 8));
    }
    in.push_back(N(0, 0, 9));
    ASSERT_EQ(in.size(), 14u);
    const PathPoint beforeClose = in[12];
    // Runs once with a null counts pointer and once with a count of 14; both must give the same
    // structure.
    for (bool counted : {false, true}) {
        const Refitted out = RefitOf(in, counted ? std::vector<std::int32_t>{14} : std::vector<std::int32_t>{});
        const std::size_t n = out.nodes.size();
        ASSERT_GE(n, 5u);
        EXPECT_EQ(out.nodes[0].Type(), pointtype::kBezier);
        EXPECT_EQ(out.nodes[n - 1].Type(), pointtype::kClosing);
        EXPECT_EQ(out.nodes[n - 2].Type(), pointtype::kLine2);
        EXPECT_EQ(out.nodes[n - 2].x, beforeClose.x);
        EXPECT_EQ(out.nodes[n - 2].y, beforeClose.y);
        // The end of the run follows whole cubics of three nodes each, so its index is a multiple
        // of 3.
        EXPECT_EQ((n - 2) % 3, 0u);
        if (counted) {
            EXPECT_EQ(out.counts[0], static_cast<std::int32_t>(n));
        }
    }
}

TEST(RefitMappedPoints, FailedAllocationLeavesConsistentNodes) {
    std::vector<PathPoint> in = {N(0, 0, 0)};
    // The heights zigzag through 1, 4, 2, 2, 4, 1, 0 and repeat, which makes an uneven run to fit.
    for (int k = 1; k < 30; ++k) in.push_back(N(static_cast<float>(k), static_cast<float>(k * k % 7), 8));
    in.push_back(N(30, 0, 0));
    in.push_back(N(0, 0, 9));
    for (int successes = 0; successes < 4; ++successes) {
        GeomArray<PathPoint> nodes = strokes_test::ArrayOf(in);
        std::int32_t total = static_cast<std::int32_t>(in.size());
        // Set after the array is filled and reset before the checks, so only the refit meets the
        // failing heap. The loop lets 0 to 3 allocations succeed first.
        RuntimeHeapTestFailAfter(successes);
        RefitMappedPoints(1, nullptr, &total, nodes);
        RuntimeHeapTestReset();
        // Must hold before the next line may index with total - 1.
        ASSERT_LE(static_cast<std::size_t>(total), nodes.Size());
        EXPECT_EQ(nodes[static_cast<std::size_t>(total - 1)].Type(), pointtype::kClosing) << successes;
    }
}

// The two smooth points would form a run, so an unchanged type 8 shows that each call returned
// early. A null counts pointer is accepted for one segment, as RefitOf uses it, but not for two.
TEST(RefitMappedPoints, MissingInputChangesNothing) {
    GeomArray<PathPoint> nodes = strokes_test::ArrayOf({N(0, 0, 0), N(1, 1, 8), N(2, 0, 8), N(3, 0, 0)});
    std::int32_t total = 4;
    RefitMappedPoints(0, nullptr, &total, nodes);
    RefitMappedPoints(2, nullptr, &total, nodes);
    RefitMappedPoints(1, nullptr, nullptr, nodes);
    EXPECT_EQ(total, 4);
    EXPECT_EQ(nodes[1].flags, 8);
}

}  // namespace
