/*
 * Feeds whole subpaths through SplitAtSelfCrossings and checks the flags, positions and number of
 * the nodes that come back. The hand-made paths have crossings that can be worked out on paper,
 * while the random ones are measured against a separate brute-force search over dense polylines,
 * sharpened by Newton steps. Split carries each path into the splitter's array and back, so the
 * tests deal in vectors. The last test calls AddCrossing directly to pin down the order and
 * uniqueness of the crossing list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "strokes/self_crossings.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

using RefPoint = curve_reference::P;

// Passes count in as the number of input nodes and reads it back as the length of the result. Each
// call has its own splitter, so no crossing list carries over between paths.
std::vector<PathPoint> Split(const std::vector<PathPoint>& in) {
    GeomArray<PathPoint> nodes = strokes_test::ArrayOf(in);
    std::int32_t count = static_cast<std::int32_t>(in.size());
    SelfCrossingSplitter splitter;
    SplitAtSelfCrossings(splitter, nodes, count);
    return strokes_test::VectorOf(nodes, count);
}

std::vector<std::uint8_t> FlagsOf(const std::vector<PathPoint>& nodes) {
    std::vector<std::uint8_t> flags;
    for (const PathPoint& p : nodes) flags.push_back(p.flags);
    return flags;
}

TEST(SplitAtSelfCrossings, FigureEightGetsOneCrossingNodeInEachStretch) {
    const std::vector<PathPoint> out =
        Split({N(0, 0, 0), N(10, 10, 0), N(10, 0, 0), N(0, 10, 0), N(0, 0, pointtype::kClosing)});
    // The stretches y = x and x + y = 10 cross at (5, 5), and each gets a node of its own there,
    // so five nodes become seven. The flags are asserted first because the indices 1 and 4 below
    // hold only if the layout does.
    ASSERT_EQ(FlagsOf(out), (std::vector<std::uint8_t>{0, 13, 0, 0, 13, 0, 9}));
    EXPECT_FLOAT_EQ(out[1].x, 5.0f);
    EXPECT_FLOAT_EQ(out[1].y, 5.0f);
    EXPECT_FLOAT_EQ(out[4].x, 5.0f);
    EXPECT_FLOAT_EQ(out[4].y, 5.0f);
}

TEST(SplitAtSelfCrossings, PathThroughAnExistingNodeMarksItInsteadOfInserting) {
    // The stretch (10, 0)-(0, 10) passes through the node (5, 5): the node is
    // marked, and the node that the crossing inserts into the later stretch
    // is marked too when the stretches at (5, 5) are tested against it.
    const std::vector<PathPoint> out = Split({N(0, 0, 0), N(5, 5, 0), N(10, 10, 0), N(10, 0, 0), N(0, 10, 0),
                                              N(0, 0, pointtype::kClosing)});
    // Six nodes become seven, not eight, since one of the two stretches already had a node at the
    // crossing. 141 is the 13 of the figure eight's inserted nodes with bit 128 set as well.
    ASSERT_EQ(FlagsOf(out), (std::vector<std::uint8_t>{0, 141, 0, 0, 141, 0, 9}));
    EXPECT_FLOAT_EQ(out[4].x, 5.0f);
    EXPECT_FLOAT_EQ(out[4].y, 5.0f);
}

TEST(SplitAtSelfCrossings, LoopingCubicIsCutIntoThreePiecesMeetingAtOnePoint) {
    struct Case {
        FloatPoint original[4];
        // The double point, where the loop's pieces meet.
        FloatPoint crossing;
        double tolerance;
    };
    const Case cases[] = {
        {{{0, 0}, {15, 12}, {-3, 9}, {9, 0}}, {0, 0}, -1},
        // A symmetric control polygon: the double point lies on the axis.
        {{{0, 0}, {20, 10}, {-10, 10}, {10, 0}}, {5, 3}, 0.01},
    };
    for (const Case& c : cases) {
        const FloatPoint* q = c.original;
        const std::vector<PathPoint> out = Split({N(q[0].x, q[0].y, 2), N(q[1].x, q[1].y, 3), N(q[2].x, q[2].y, 4),
                                                  N(q[3].x, q[3].y, 0), N(q[3].x, -5, 0),
                                                  N(q[0].x, q[0].y, pointtype::kClosing)});
        // One cubic cut at two parameters makes three, so its four nodes become ten, with the cuts
        // at 3 and 6. The two straight nodes that close the subpath follow.
        ASSERT_EQ(FlagsOf(out), (std::vector<std::uint8_t>{2, 3, 4, 14, 3, 4, 14, 3, 4, 0, 0, 9}));
        EXPECT_NEAR(out[3].x, out[6].x, 1e-4);
        EXPECT_NEAR(out[3].y, out[6].y, 1e-4);
        if (c.tolerance > 0) {
            // In the symmetric case x(t) = 60t - 150t^2 + 100t^3 equals 5 at t = 0.5 and where t(1
            // - t) = 0.1; there y = 30t(1 - t) is 3, which gives the double point (5, 3).
            EXPECT_NEAR(out[3].x, c.crossing.x, c.tolerance);
            EXPECT_NEAR(out[3].y, c.crossing.y, c.tolerance);
        }
        // The loop's pieces follow the original curve.
        std::vector<RefPoint> curve;
        for (int k = 0; k <= 4000; ++k) curve.push_back(curve_reference::Bezier(q, k / 4000.0));
        // The subpath closes through y = -5, while the cubic's control points are all at or above
        // y = 0, so the test on p.y leaves out just the straight closing stretches.
        for (const auto& element : strokes_test::Flattened(out, 50))
            for (const RefPoint& p : element)
                if (p.y >= 0) {
                    EXPECT_LT(curve_reference::PolylineDistance(p, curve), 1e-2);
                }
    }
}

TEST(SplitAtSelfCrossings, CrossingFreeSubpathsComeBackByteForByte) {
    const std::vector<std::vector<PathPoint>> cases = {
        {N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, pointtype::kClosing)},
        // A rounded square: cubics touching their neighbours only.
        {N(0, 5, 2), N(0, 0, 3), N(0, 0, 4), N(5, 0, 2), N(10, 0, 3), N(10, 0, 4), N(10, 5, 0), N(10, 10, 0),
         N(0, 10, 2), N(0, 10, 3), N(0, 10, 4), N(0, 5, pointtype::kClosing)},
        // An open zigzag.
        {N(0, 0, 0), N(5, 5, 0), N(10, 0, 0), N(15, 5, 1)},
    };
    for (const auto& in : cases) {
        const std::vector<PathPoint> out = Split(in);
        ASSERT_EQ(out.size(), in.size());
        EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(PathPoint)), 0);
    }
}

// Where two pieces of the dense polylines cross, and the sine of the angle.
struct RefCrossing {
    RefPoint at;
    double sine = 0;
};

// Newton steps on a(t) = b(u) from a crossing of the polylines.
RefPoint RefinedCrossing(const FloatPoint* a, const FloatPoint* b, double t, double u) {
    for (int step = 0; step < 20; ++step) {
        const RefPoint pa = curve_reference::Bezier(a, t), pb = curve_reference::Bezier(b, u);
        const RefPoint da = curve_reference::BezierDerivative(a, t), db = curve_reference::BezierDerivative(b, u);
        const double fx = pa.x - pb.x, fy = pa.y - pb.y;
        // Determinant of the linear system da * dt - db * du = -(pa - pb), solved by Cramer's rule
        // for the two updates below. It is zero where the tangents are parallel or a derivative
        // vanishes, and then the current t is kept.
        const double det = -da.x * db.y + db.x * da.y;
        if (det == 0) break;
        t += (fx * db.y - db.x * fy) / det;
        u += (-da.x * fy + fx * da.y) / det;
    }
    return curve_reference::Bezier(a, t);
}

std::vector<RefCrossing> ReferenceCrossings(const std::vector<strokes_test::Element>& elements) {
    std::vector<RefCrossing> out;
    auto cross = [](RefPoint a, RefPoint b) { return a.x * b.y - a.y * b.x; };
    auto sub = [](RefPoint a, RefPoint b) { return RefPoint{a.x - b.x, a.y - b.y}; };
    const std::size_t n = elements.size();
    for (std::size_t e = 0; e < n; ++e) {
        // Starting f at e takes each pair once and also compares an element with itself, which is
        // how a loop within one cubic is found.
        for (std::size_t f = e; f < n; ++f) {
            // Neighbours meet at their shared node.
            if (f == e + 1 || (e == 0 && f == n - 1)) continue;
            const auto& a = elements[e].line;
            const auto& b = elements[f].line;
            const double steps = static_cast<double>(a.size() - 1), stepsB = static_cast<double>(b.size() - 1);
            for (std::size_t i = 0; i + 1 < a.size(); ++i) {
                // Inside one element the pieces i and i + 1 share a vertex, so the search begins
                // at i + 2.
                for (std::size_t j = (e == f ? i + 2 : 0); j + 1 < b.size(); ++j) {
                    const RefPoint r = sub(a[i + 1], a[i]), s = sub(b[j + 1], b[j]);
                    const double den = cross(r, s);
                    if (den == 0) continue;
                    const RefPoint q = sub(b[j], a[i]);
                    const double t = cross(q, s) / den, u = cross(q, r) / den;
                    // The half-open range gives a crossing at a shared vertex to the piece that
                    // starts there, not to both.
                    if (t < 0 || t >= 1 || u < 0 || u >= 1) continue;
                    const double sine = std::fabs(den) / (std::hypot(r.x, r.y) * std::hypot(s.x, s.y));
                    // Turns a place on the polyline into a starting parameter on the curve: with
                    // 200 pieces, halfway along piece 50 is 50.5 / 200 = 0.2525.
                    out.push_back({RefinedCrossing(elements[e].b, elements[f].b, (i + t) / steps, (j + u) / stepsB), sine});
                }
            }
        }
    }
    return out;
}

TEST(SplitAtSelfCrossings, EveryCrossingOfRandomSubpathsGetsANode) {
    std::mt19937 rng(32017);
    int checked = 0;
    for (int round = 0; round < 60; ++round) {
        const std::vector<PathPoint> in = strokes_test::RandomSubpath(rng, 2 + round % 5, 100.0f);
        const std::vector<PathPoint> out = Split(in);
        for (const RefCrossing& c : ReferenceCrossings(strokes_test::Elements(in, 200))) {
            // Grazing crossings have no well-defined place; crossings close
            // to an existing node are marked there.
            if (c.sine < 0.2) continue;
            double nearestInput = 1e300, nearestOutput = 1e300;
            for (const PathPoint& p : in) nearestInput = std::min(nearestInput, std::hypot(p.x - c.at.x, p.y - c.at.y));
            // The loop above doesn't tell control points from nodes on the curve, so a crossing
            // near either kind is skipped.
            if (nearestInput < 0.1) continue;
            for (const PathPoint& p : out) {
                const std::uint8_t t = p.Type();
                if (t == pointtype::kControl1 || t == pointtype::kControl2) continue;
                nearestOutput = std::min(nearestOutput, std::hypot(p.x - c.at.x, p.y - c.at.y));
            }
            EXPECT_LT(nearestOutput, 1e-3) << "round " << round << " at " << c.at.x << ", " << c.at.y;
            ++checked;
        }
    }
    // Keeps the test from passing because the filters above skipped nearly everything.
    EXPECT_GT(checked, 20);
}

// Overlapping stretches share infinitely many points and ordered comparisons with NaN are false,
// so no exact result is asked for: the call has to return, raise nothing and add no more nodes
// than CrossingInsertLimit allows.
TEST(SplitAtSelfCrossings, EndsOnOverlappingRepeatedAndNaNInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<PathPoint>> cases = {
        // A cubic and the same cubic back.
        {N(0, 0, 2), N(10, 20, 3), N(20, -20, 4), N(30, 0, 2), N(20, -20, 3), N(10, 20, 4), N(0, 0, pointtype::kClosing)},
        // The same stretch four times over.
        {N(0, 0, 0), N(10, 10, 0), N(0, 0, 0), N(10, 10, 0), N(0, 0, 0), N(10, 10, 0), N(0, 0, pointtype::kClosing)},
        {N(0, 0, 0), N(nan, 5, 0), N(10, nan, 2), N(nan, nan, 3), N(1, 1, 4), N(0, 10, 0), N(0, 0, pointtype::kClosing)},
    };
    for (const auto& in : cases) {
        std::vector<PathPoint> out;
        EXPECT_EQ(RaisedBy([&] { out = Split(in); }), kNothingRaised);
        EXPECT_LE(out.size(), in.size() + static_cast<std::size_t>(CrossingInsertLimit(static_cast<std::int32_t>(in.size()))));
    }
}

// AddCrossing returns the new number of crossings, or 0 when the same point at the same parameter
// is already in the list.
TEST(AddCrossing, KeepsParameterOrderAndSkipsTheSameCrossingFoundTwice) {
    SelfCrossingSplitter s;
    EXPECT_EQ(AddCrossing(s, 1, 1, 13, 0.5), 1);
    EXPECT_EQ(AddCrossing(s, 2, 2, 13, 0.25), 2);
    EXPECT_EQ(AddCrossing(s, 1, 1, 13, 0.5), 0);
    // The same point at another parameter (a loop) is another crossing.
    EXPECT_EQ(AddCrossing(s, 1, 1, 14, 0.75), 3);
    for (int k = 0; k < 12; ++k) AddCrossing(s, 10.0f + k, 0, 13, 0.9 + k * 0.001);
    ASSERT_EQ(s.crossingCount, 15);
    for (int k = 1; k < s.crossingCount; ++k) EXPECT_LE(s.crossingParams[k - 1], s.crossingParams[k]);
    // The point (2, 2) was added second but has the lowest parameter, 0.25, so it must have moved
    // to the front together with it.
    EXPECT_FLOAT_EQ(s.crossingPoints[0].x, 2.0f);
}

}  // namespace
