#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "drawing/geom/xidgeom.h"
#include "strokes/blend_match.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

using strokes_test::SquareCorners;

std::vector<PathPoint> Polygon(const std::vector<FloatPoint>& corners) { return strokes_test::ClosedPolygon(corners); }

struct MatchResult {
    std::vector<std::int32_t> a, b;
};

MatchResult Match(const std::vector<PathPoint>& a, const std::vector<PathPoint>& b, BlendMatch* keep = nullptr) {
    BlendMatch local;
    BlendMatch& match = keep ? *keep : local;
    MatchResult r;
    std::int32_t count = -1;
    MatchBlendNodes(match, static_cast<std::int32_t>(a.size()), a.data(), r.a, static_cast<std::int32_t>(b.size()),
                    b.data(), r.b, count);
    EXPECT_EQ(count, static_cast<std::int32_t>(r.a.size()));
    EXPECT_EQ(r.a.size(), r.b.size());
    return r;
}

TEST(BlendAngles, SignedAngleAndMatchCost) {
    const double pi = std::acos(-1.0);
    struct Case {
        double ax, ay, bx, by, angle;
    };
    const Case cases[] = {
        {1, 0, 0, 1, pi / 2},  {1, 0, 0, -5, -pi / 2}, {2, 2, 2, 2, 0},
        {1, 0, -1, 0, pi},     {0.05, 0.05, 1, 0, kUndefinedAngle}, {1, 0, 0.09, -0.09, kUndefinedAngle},
        {0.2, 0, 0, 0.2, pi / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(SignedAngle(c.ax, c.ay, c.bx, c.by), c.angle, 1e-12) << c.ax << "," << c.ay;
    EXPECT_DOUBLE_EQ(AngleMatchCost(1.0, 0.5), -(0.25 * 2.25));
    EXPECT_DOUBLE_EQ(AngleMatchCost(1.0, -0.5), -3.0 * (2.25 * 2.25));
    EXPECT_DOUBLE_EQ(AngleMatchCost(0.7, 0.7), 0.0);
}

TEST(BlendSampling, NodesAndMidpointsOfLinesCubicsAndEnds) {
    // A line, a cubic, an open end: the closing node after the open end is not
    // sampled, and the open end is its own midpoint.
    const std::vector<PathPoint> open = {{0, 0, 0}, {10, 0, 2}, {10, 4, 3}, {14, 4, 4}, {14, 8, 1}, {0, 0, 9}};
    std::vector<FloatPoint> points;
    std::vector<std::int32_t> map;
    std::vector<std::uint16_t> tags;
    std::vector<double> angles;
    ASSERT_EQ(SampleBlendOutline(6, open.data(), points, map, tags, angles), 6);
    EXPECT_EQ(map, (std::vector<std::int32_t>{0, 1, 4}));
    EXPECT_FLOAT_EQ(points[1].x, 5.0f);
    const FloatPoint cubic[4] = {{10, 0}, {10, 4}, {14, 4}, {14, 8}};
    EXPECT_FLOAT_EQ(points[3].x, bezierpoint(cubic, 0.5).x);
    EXPECT_FLOAT_EQ(points[3].y, bezierpoint(cubic, 0.5).y);
    EXPECT_EQ(points[5].x, 14.0f);
    EXPECT_EQ(points[5].y, 8.0f);

    // A closed outline samples its closing node twice; tags follow the nodes.
    std::vector<PathPoint> square = Polygon(SquareCorners(0, 0, 100));
    square[2].flags |= PathPoint::kTagged;
    ASSERT_EQ(SampleBlendOutline(5, square.data(), points, map, tags, angles), 10);
    EXPECT_EQ(tags, (std::vector<std::uint16_t>{0, 0, 1, 0, 0}));
    EXPECT_EQ(points[8].x, points[9].x);
    // Corners turn a quarter, midpoints of lines not at all; the turn at the
    // first corner is spread over it and the two closing samples before it,
    // which do not move.
    const double quarter = std::acos(0.0);
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(angles[static_cast<std::size_t>(k)], k % 2 ? 0.0 : quarter, 1e-9) << k;
    for (int k : {0, 8, 9}) EXPECT_NEAR(angles[static_cast<std::size_t>(k)], quarter / 3, 1e-9) << k;
}

TEST(BlendSampling, CoincidingSamplesTurnNowhere) {
    const std::vector<PathPoint> dot = {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}, {5, 5, 9}};
    std::vector<FloatPoint> points;
    std::vector<std::int32_t> map;
    std::vector<std::uint16_t> tags;
    std::vector<double> angles;
    ASSERT_EQ(SampleBlendOutline(4, dot.data(), points, map, tags, angles), 8);
    for (double a : angles) EXPECT_EQ(a, 0.0);
}

TEST(BlendSampling, ShortStepsSpreadTheTurnOverTheSamplesPassed) {
    // A corner cut by a tiny step: its quarter turn is shared by the samples
    // around the step, and every turn of the square still adds up to a full one.
    const std::vector<PathPoint> nodes = Polygon({{0, 0}, {100, 0}, {100.05f, 0.05f}, {100, 100}, {0, 100}});
    std::vector<FloatPoint> points;
    std::vector<std::int32_t> map;
    std::vector<std::uint16_t> tags;
    std::vector<double> angles;
    ASSERT_EQ(SampleBlendOutline(6, nodes.data(), points, map, tags, angles), 12);
    double total = 0.0;
    for (double a : angles) total += a;
    EXPECT_NEAR(total, 4 * std::acos(0.0), 1e-2);
    for (double a : angles) EXPECT_LT(std::fabs(a), kUndefinedAngleLimit);
}

TEST(BlendSampling, UnsupportedOutlinesGiveNoSamplesAndNoPairs) {
    const std::vector<std::vector<PathPoint>> bad = {
        {{0, 0, 0}},                                              // one node
        {{0, 0, 0}, {5, 5, 5}, {9, 0, 0}, {0, 0, 9}},             // a B-spline vertex
        {{0, 0, 0}, {5, 5, 3}, {0, 0, 9}},                        // a control without its start
        {{0, 0, 0}, {5, 5, 2}, {6, 6, 3}, {7, 7, 4}},             // a cubic without its end
    };
    const std::vector<PathPoint> square = Polygon(SquareCorners(0, 0, 10));
    for (const auto& nodes : bad) {
        std::vector<FloatPoint> points;
        std::vector<std::int32_t> map;
        std::vector<std::uint16_t> tags;
        std::vector<double> angles;
        EXPECT_EQ(SampleBlendOutline(static_cast<std::int32_t>(nodes.size()), nodes.data(), points, map, tags, angles),
                  -1);
        EXPECT_TRUE(points.empty());
        EXPECT_TRUE(Match(nodes, square).a.empty());
        EXPECT_TRUE(Match(square, nodes).a.empty());
    }
}

TEST(BlendMatching, SquaresFromCorrespondingCornersMatchCornerToCorner) {
    const std::vector<PathPoint> a = Polygon(SquareCorners(0, 0, 100));
    const std::vector<std::vector<FloatPoint>> others = {
        SquareCorners(0, 0, 100), SquareCorners(300, -40, 30), SquareCorners(-500, 200, 250)};
    for (const auto& corners : others) {
        BlendMatch match;
        const MatchResult r = Match(a, Polygon(corners), &match);
        EXPECT_EQ(r.a, (std::vector<std::int32_t>{0, 2, 4, 6, 8}));
        EXPECT_EQ(r.b, r.a);
        for (int m = 0; m < 4; ++m) {
            EXPECT_NEAR(match.positionsA[static_cast<std::size_t>(2 * m)], 0.25 * m, 1e-6);
            EXPECT_NEAR(match.positionsB[static_cast<std::size_t>(2 * m)], 0.25 * m, 1e-6);
        }
        FreeBlendMatch(match);
        EXPECT_TRUE(match.moves.empty() && match.positionsA.empty());
    }
}

TEST(BlendMatching, AnOutlineAndItsCopyMatchAlongTheDiagonal) {
    std::mt19937 rng(5401);
    for (int round = 0; round < 20; ++round) {
        const std::vector<PathPoint> a = strokes_test::RandomSubpath(rng, 3 + round % 7, 200.0f);
        const MatchResult r = Match(a, a);
        std::vector<std::int32_t> nodes;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].Type() != pointtype::kControl1 && a[i].Type() != pointtype::kControl2)
                nodes.push_back(2 * static_cast<std::int32_t>(i));
        EXPECT_EQ(r.a, nodes) << round;
        EXPECT_EQ(r.b, nodes) << round;
    }
}

TEST(BlendMatching, NodesInTheMiddleOfSidesMatchTheMidpointsThere) {
    // The second square has a node in the middle of every side: each meets
    // the midpoint of the first square's side.
    const std::vector<PathPoint> a = Polygon(SquareCorners(0, 0, 100));
    const std::vector<PathPoint> b =
        Polygon({{0, 0}, {50, 0}, {100, 0}, {100, 50}, {100, 100}, {50, 100}, {0, 100}, {0, 50}});
    const MatchResult r = Match(a, b);
    EXPECT_EQ(r.a, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r.b, (std::vector<std::int32_t>{0, 2, 4, 6, 8, 10, 12, 14, 16}));
    const MatchResult back = Match(b, a);
    EXPECT_EQ(back.a, r.b);
    EXPECT_EQ(back.b, r.a);
}

TEST(BlendMatching, TiesAdvanceTheSecondOutlineFirst) {
    // Outlines of coinciding nodes score 0 everywhere: the walk runs along
    // the second outline, then down the last column, and every node-to-node
    // pair replaces the midpoint pair before it (a midpoint of either outline
    // beside a node already paired).
    const std::vector<PathPoint> a = {{5, 5, 0}, {5, 5, 0}, {5, 5, 9}};
    const std::vector<PathPoint> b = {{9, 9, 0}, {9, 9, 0}, {9, 9, 0}, {9, 9, 9}};
    const MatchResult r = Match(a, b);
    EXPECT_EQ(r.a, (std::vector<std::int32_t>{0, 0, 0, 0, 2, 4}));
    EXPECT_EQ(r.b, (std::vector<std::int32_t>{0, 2, 4, 6, 6, 6}));
}

TEST(BlendMatching, TaggedNodesOnBothOutlinesArePaired) {
    // Corner 1 of one square and corner 3 of the other lie half the outline
    // apart; tagging both makes them a pair all the same.
    std::vector<PathPoint> a = Polygon(SquareCorners(0, 0, 100));
    std::vector<PathPoint> b = Polygon(SquareCorners(0, 0, 100));
    a[1].flags |= PathPoint::kTagged;
    b[3].flags |= PathPoint::kTagged;
    const MatchResult r = Match(a, b);
    bool paired = false;
    for (std::size_t k = 0; k < r.a.size(); ++k) paired |= r.a[k] == 2 && r.b[k] == 6;
    EXPECT_TRUE(paired);
    // Without the tags they match corner to corner.
    a[1].flags &= ~PathPoint::kTagged;
    EXPECT_EQ(Match(a, b).b, (std::vector<std::int32_t>{0, 2, 4, 6, 8}));
}

TEST(BlendMatching, ScoresOfNodesMidpointsAndTags) {
    std::vector<PathPoint> a = Polygon(SquareCorners(0, 0, 100));
    a[0].flags |= PathPoint::kTagged;
    BlendMatch match;
    Match(a, a, &match);
    const double quarter = std::acos(0.0);
    EXPECT_EQ(BlendMatchScore(match, 1, 3), 0.0);
    EXPECT_DOUBLE_EQ(BlendMatchScore(match, 0, 0), kBlendTagBonus);
    EXPECT_DOUBLE_EQ(BlendMatchScore(match, 2, 4), -20 * 0.0625 + 0.0);
    // A corner against a midpoint: 1.5 times the position and the angle cost.
    EXPECT_DOUBLE_EQ(BlendMatchScore(match, 2, 3),
                     -20 * (0.25 - 0.375) * (0.25 - 0.375) * 1.5 + AngleMatchCost(quarter, 0.0) * 1.5);
}

// The pair lists that every match must give: they start at both first nodes
// and end at both last sampled nodes, run forward on both outlines, never
// pair two midpoints, name a midpoint only after its own node, and keep no
// midpoint pair before a node pair that repeats the same node of the other
// outline.
void ExpectWellFormedPairs(const MatchResult& r, const BlendMatch& match, int round) {
    ASSERT_FALSE(r.a.empty()) << round;
    EXPECT_EQ(r.a.front(), 2 * match.nodeMapA.front()) << round;
    EXPECT_EQ(r.b.front(), 2 * match.nodeMapB.front()) << round;
    EXPECT_EQ(r.a.back(), 2 * match.nodeMapA[static_cast<std::size_t>(match.nA / 2 - 1)]) << round;
    EXPECT_EQ(r.b.back(), 2 * match.nodeMapB[static_cast<std::size_t>(match.nB / 2 - 1)]) << round;
    std::int32_t nodeA = -1, nodeB = -1;  // the last node-to-node pair
    for (std::size_t k = 0; k < r.a.size(); ++k) {
        EXPECT_FALSE((r.a[k] & 1) && (r.b[k] & 1)) << round << " pair " << k;
        const bool nodes = !(r.a[k] & 1) && !(r.b[k] & 1);
        if (k > 0) {
            EXPECT_GE(r.a[k], r.a[k - 1]) << round;
            EXPECT_GE(r.b[k], r.b[k - 1]) << round;
            if (r.a[k] & 1) {
                EXPECT_EQ(r.a[k] >> 1, r.a[k - 1] >> 1) << round << " pair " << k;
            }
            if (r.b[k] & 1) {
                EXPECT_EQ(r.b[k] >> 1, r.b[k - 1] >> 1) << round << " pair " << k;
            }
            if (nodes && nodeB >= 0 && (r.a[k - 1] & 1)) {
                EXPECT_NE(r.b[k], nodeB) << round << " pair " << k;
            }
            if (nodes && nodeA >= 0 && (r.b[k - 1] & 1)) {
                EXPECT_NE(r.a[k], nodeA) << round << " pair " << k;
            }
        }
        if (nodes) {
            nodeA = r.a[k];
            nodeB = r.b[k];
        }
    }
}

TEST(BlendMatching, RandomPairsGiveWellFormedPairLists) {
    std::mt19937 rng(5402);
    for (int round = 0; round < 40; ++round) {
        const std::vector<PathPoint> a = strokes_test::RandomSubpath(rng, 2 + round % 5, 100.0f);
        const std::vector<PathPoint> b = strokes_test::RandomSubpath(rng, 2 + (round * 3) % 11, 300.0f);
        BlendMatch match;
        const MatchResult r = Match(a, b, &match);
        ExpectWellFormedPairs(r, match, round);
        EXPECT_LE(static_cast<std::int64_t>(r.a.size()), match.nA + match.nB - 3);
    }
}

TEST(BlendMatching, OutlinesTooLargeToMatchFailWithoutMemory) {
    // 2^15 nodes a side: 2^32 cells, past what a match may take.
    std::vector<PathPoint> big;
    for (int i = 0; i < 1 << 15; ++i) big.push_back(PathPoint{static_cast<float>(i % 97), static_cast<float>(i / 97), 0});
    big.push_back(PathPoint{0, 0, pointtype::kClosing});
    std::vector<std::int32_t> pa, pb;
    std::int32_t count = -1;
    BlendMatch match;
    EXPECT_EQ(RaisedBy([&] {
                  MatchBlendNodes(match, static_cast<std::int32_t>(big.size()), big.data(), pa,
                                  static_cast<std::int32_t>(big.size()), big.data(), pb, count);
              }),
              kErrNoMemory);
    EXPECT_TRUE(match.moves.empty());
}

}  // namespace
