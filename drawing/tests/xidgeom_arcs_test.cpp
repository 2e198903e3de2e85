/*
 * Checks the nearest point on a cubic and three ways of building arcs: control points, a polyline
 * by repeated midpoint displacement, and an arc given by its starting tangent. Most arcs here are
 * parts of circles about (0, 0), so a point is judged by its distance from the origin. Node counts
 * and flags are checked as well, since they tell curve nodes, control points and plain line nodes
 * apart. The last test covers straight results and a failing heap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/tests/geom_test_support.h"

namespace {

// Drops the flags, so that a path node can go to the functions that take bare points.
FloatPoint At(const PathPoint& p) { return FloatPoint{p.x, p.y}; }

TEST(NearestPoint, EndsAndDenseSampling) {
    const FloatPoint s[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    double t = -1;
    EXPECT_EQ(nearestpointoncurve({0, 0}, s, &t), 0.0);
    EXPECT_EQ(t, 0.0);
    const FloatPoint line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    // The foot of the perpendicular would lie past the end, so t stops at 1 and the distance is 5
    // - 3 = 2.
    EXPECT_DOUBLE_EQ(nearestpointoncurve({5, 0}, line, &t), 2.0);
    EXPECT_EQ(t, 1.0);

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coordinate(-10, 50);
    for (int i = 0; i < 100; ++i) {
        const FloatPoint p{coordinate(rng), coordinate(rng)};
        const double d = nearestpointoncurve(p, s, &t);
        // The distance and t must describe the same point of the curve, not merely each be
        // plausible.
        EXPECT_NEAR(Distance(bezierpoint(s, t), p), d, 1e-4);
        // Sampling can only land on or above the true minimum, hence the wider tolerance than in
        // the check of t.
        double best = 1e9;
        for (int k = 0; k <= 4000; ++k) best = std::min(best, Distance(bezierpoint(s, k / 4000.0), p));
        EXPECT_NEAR(d, best, 2e-3) << p.x << "," << p.y;
    }
}

TEST(ArcControls, QuarterCircle) {
    FloatPoint c1, c2;
    arccontrols({1, 0}, {0, 1}, {0, 0}, &c1, &c2, 1.0f);
    const FloatPoint s[4] = {{1, 0}, c1, c2, {0, 1}};
    EXPECT_NEAR(c1.x, 1.0, 1e-6);
    // The known handle length for a quarter of the unit circle is 4/3 * (sqrt(2) - 1) = 0.5523,
    // measured along the tangent at (1, 0).
    EXPECT_NEAR(c1.y, 0.5523, 1e-3);
    for (int k = 0; k <= 10; ++k) EXPECT_NEAR(Distance(bezierpoint(s, k / 10.0), {0, 0}), 1.0, 3e-4);
    // Coinciding ends leave no chord to build on; the control point falls on the end itself.
    arccontrols({2, 2}, {2, 2}, {0, 0}, &c1, &c2, 1.0f);
    EXPECT_EQ(c1, (FloatPoint{2, 2}));
}

TEST(ArcPolyline, MidpointDisplacement) {
    PathPoint nodes[5];
    // A depth of n halves the chord n times and fills 2^n + 1 nodes, so depth 2 needs five and
    // depth 0 just the two ends. The caller supplies the room.
    arcpolyline(0, 0, 4, 0, 0.0f, 2, nodes);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(nodes[i].x, float(i));
        EXPECT_EQ(nodes[i].y, 0.0f);
        EXPECT_EQ(nodes[i].flags, PathPoint::kNoFlags);  // only x and y are set
    }
    // Bulge tan(22.5 degrees): a quarter circle of radius 1 about (0, 0).
    arcpolyline(1, 0, 0, 1, float(std::tan(M_PI / 8)), 2, nodes);
    // The middle node is the chord's midpoint pushed out by bulge times half the chord: 0.7071 +
    // 0.4142 * 0.7071 = 1. The nodes between are held to a looser tolerance.
    EXPECT_NEAR(Distance(At(nodes[2]), {0, 0}), 1.0, 1e-6);
    for (const PathPoint& n : nodes) EXPECT_NEAR(Distance(At(n), {0, 0}), 1.0, 0.01);
    PathPoint two[2];
    arcpolyline(0, 0, 1, 1, 0.5f, 0, two);
    EXPECT_EQ(two[1].x, 1.0f);
}

TEST(TangentArc, PiecesAndCentre) {
    std::int32_t count = -1;
    // Leaves (1, 0) upwards and ends at (0, 1): the quarter circle about (0, 0).
    // Exactly 90 degrees lies on the border (the float cosine falls below
    // 1/sqrt(2)) and takes two pieces.
    GeomArray<PathPoint> quarter = tangentarc({1, 0}, {1, 1}, {0, 1}, &count, false, 1e6);
    // Each piece adds three nodes and the end adds one: 3 * 2 + 1 = 7.
    ASSERT_EQ(count, 7);
    EXPECT_EQ(quarter[0].flags, pointtype::kBezier);
    EXPECT_EQ(quarter[1].flags, pointtype::kControl1);
    EXPECT_EQ(quarter[2].flags, pointtype::kControl2);
    for (int piece = 0; piece < 2; ++piece) {
        // Neighbouring pieces share a node: node 3 ends the first piece and starts the second.
        const PathPoint* n = quarter.Data() + 3 * piece;
        const FloatPoint s[4] = {At(n[0]), At(n[1]), At(n[2]), At(n[3])};
        for (int k = 0; k <= 8; ++k) EXPECT_NEAR(Distance(bezierpoint(s, k / 8.0), {0, 0}), 1.0, 1e-3);
    }
    EXPECT_EQ(quarter[3].flags, pointtype::kBezier);
    // No curve starts at the last node, so it carries no flag.
    EXPECT_EQ(quarter[6].flags, 0);

    struct Case {
        double degrees;
        bool polyline;
        int count;
    };
    // The arcs take 1, 2 and 4 pieces for 60, 180 and 270 degrees. Curves need 3 nodes a piece and
    // polylines 4, plus the end: 270 degrees gives 3 * 4 + 1 = 13 or 4 * 4 + 1 = 17.
    const Case cases[] = {{60, false, 4}, {180, false, 7}, {270, false, 13}, {180, true, 9}, {270, true, 17}, {60, true, 5}};
    for (const Case& c : cases) {
        // A circle of radius 10 about (0, 0), starting at (10, 0) counter-clockwise.
        const double end = c.degrees * M_PI / 180;
        // p1 need not lie on the arc; it gives the direction in which the arc leaves p0, here
        // straight up.
        const FloatPoint p0{10, 0}, p1{10, 5}, p2{float(10 * std::cos(end)), float(10 * std::sin(end))};
        GeomArray<PathPoint> arc = tangentarc(p0, p1, p2, &count, c.polyline, 1e6);
        EXPECT_EQ(count, c.count) << c.degrees;
        ASSERT_EQ(arc.Size(), static_cast<std::size_t>(count));
        for (const PathPoint& n : arc) {
            // Control points lie off the circle, so in the curve form only the nodes that start or
            // end a piece are measured.
            const bool onCircle = c.polyline || n.Type() == pointtype::kBezier || n.Type() == 0;
            if (onCircle) {
                EXPECT_NEAR(Distance(At(n), {0, 0}), 10.0, 0.05) << c.degrees;
            }
            if (c.polyline) {
                EXPECT_EQ(n.flags, 0);
            }
        }
        EXPECT_EQ(At(arc[count - 1]), p2);
    }
    // Past the limit, an arc above 181 degrees becomes the straight line.
    const double end = 270 * M_PI / 180;
    // The radius of 10 exceeds the limit of 5 given here, so only the two ends come back.
    GeomArray<PathPoint> line = tangentarc({10, 0}, {10, 5}, {float(10 * std::cos(end)), float(10 * std::sin(end))},
                                           &count, false, 5.0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(line[0].flags, 0);
}

TEST(TangentArc, StraightCasesAndHeapFailure) {
    std::int32_t count = -1;
    // Collinear, p1 on the chord's side: R = 9e30, a straight line.
    GeomArray<PathPoint> line = tangentarc({0, 0}, {1, 0}, {5, 0}, &count, false, 1e6);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(At(line[1]), (FloatPoint{5, 0}));
    // With p1 equal to p0 there is no tangent direction, and the result is again the straight
    // line.
    line = tangentarc({0, 0}, {0, 0}, {5, 0}, &count, true, 1e6);
    EXPECT_EQ(count, 2);
    // The first heap request fails. The count must then be 0, not the 2 left from the call above,
    // and the array empty. The heap is reset before the checks so that the failure does not reach
    // later code.
    RuntimeHeapTestFailAfter(0);
    GeomArray<PathPoint> none = tangentarc({1, 0}, {1, 1}, {0, 1}, &count, false, 1e6);
    RuntimeHeapTestReset();
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(none);
}

}  // namespace
