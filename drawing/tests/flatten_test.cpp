/*
 * Checks the curve flattening code at four levels: splitting and converting single pieces,
 * stepping one Bezier piece, flattening whole node paths, and flattening bare point lists. For the
 * error limits, the output points are joined into a polyline, the true curve is sampled through
 * curve_reference, and the distance between them is held against a bound from the tolerance or
 * from SecondDifference. Random pieces come from fixed seeds, so a failure repeats from run to
 * run. Tests that make the runtime heap fail or change gSplineTolerance have to restore that
 * shared state before they end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "drawing/geom/flatten.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/tests/curve_reference.h"
#include "drawing/tests/geom_test_support.h"

namespace {

using curve_reference::P;


// The end is a separate argument because FlattenPiece leaves out the piece's last control point;
// without it the final chord would be missing.
std::vector<P> Polyline(const FloatPoint* points, int n, FloatPoint end) {
    std::vector<P> line;
    for (int i = 0; i < n; ++i) line.push_back({points[i].x, points[i].y});
    line.push_back({end.x, end.y});
    return line;
}

// The largest second difference of a piece: the curve's second derivative is
// at most 6 times it, so a chord of parameter step h strays at most
// 0.75 * M * h^2 from the curve.
double SecondDifference(const FloatPoint* b) {
    // For (0, 0), (0, 3), (3, 3), (3, 0) the differences are (3, -3) and (-3, -3), both of length
    // 4.24. The second derivative runs linearly between 6 times the one and 6 times the other, so
    // the longer one bounds the whole piece.
    const double ax = double{b[0].x} - 2.0 * b[1].x + b[2].x, ay = double{b[0].y} - 2.0 * b[1].y + b[2].y;
    const double bx = double{b[1].x} - 2.0 * b[2].x + b[3].x, by = double{b[1].y} - 2.0 * b[2].y + b[3].y;
    return std::max(std::hypot(ax, ay), std::hypot(bx, by));
}

// Takes the worst distance from 201 curve samples to the line. It measures from the curve to the
// line only, so stray extra points in the line would not show here.
double Deviation(const FloatPoint* b, const std::vector<P>& line) {
    double worst = 0;
    for (int i = 0; i <= 200; ++i) worst = std::max(worst, curve_reference::PolylineDistance(curve_reference::Bezier(b, i / 200.0), line));
    return worst;
}

TEST(SplitBezier, HalfOfTheArch) {
    FloatPoint p[4] = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
    FloatPoint second[4];
    // The split works in place: p becomes the first half and second receives the rest. Repeated
    // midpoints give (0, 1.5), (1.5, 3), (3, 1.5), then (0.75, 2.25), (2.25, 2.25), then (1.5,
    // 2.25). These values are exact in float, so the test may compare for equality.
    SplitBezier(p, second, 0.5);
    const FloatPoint first[4] = {{0, 0}, {0, 1.5f}, {0.75f, 2.25f}, {1.5f, 2.25f}};
    const FloatPoint rest[4] = {{1.5f, 2.25f}, {2.25f, 2.25f}, {3, 1.5f}, {3, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i], first[i]) << i;
        EXPECT_EQ(second[i], rest[i]) << i;
    }
    FloatPoint q[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    // A null second half is allowed when only the first is wanted. Its last control point is then
    // the curve point at t = 0.25, here (0.90625, 1.125).
    SplitBezier(q, nullptr, 0.25);
    // The control points are written out again because the split has overwritten q.
    const P exact = curve_reference::Bezier(std::vector<FloatPoint>{{0, 0}, {1, 2}, {3, 2}, {4, 0}}.data(), 0.25);
    EXPECT_NEAR(q[3].x, exact.x, 1e-6);
    EXPECT_NEAR(q[3].y, exact.y, 1e-6);
}

TEST(BSplineSpan, MatchesTheBasisFunctions) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100, 100);
    for (int trial = 0; trial < 20; ++trial) {
        FloatPoint v[4];
        for (FloatPoint& p : v) p = {coordinate(random), coordinate(random)};
        FloatPoint b[4];
        // The four Bezier control points must trace the same span at the same parameter, not just
        // the same shape, since both curves are compared at equal t.
        BSplineSpanToBezier(v[0], v[1], v[2], v[3], b);
        for (int i = 0; i <= 20; ++i) {
            const P bezier = curve_reference::Bezier(b, i / 20.0);
            const P spline = curve_reference::BSpline(v[0], v[1], v[2], v[3], i / 20.0);
            EXPECT_NEAR(bezier.x, spline.x, 1e-3);
            EXPECT_NEAR(bezier.y, spline.y, 1e-3);
        }
    }
}

TEST(FlattenPiece, StaysWithinTheFlatnessBound) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-200, 200);
    for (double tolerance : {0.05, 0.5, 2.0}) {
        for (int trial = 0; trial < 30; ++trial) {
            FloatPoint b[4];
            for (FloatPoint& p : b) p = {coordinate(random), coordinate(random)};
            // The buffer must hold the largest step count, because the caller learns the number of
            // points only from the result.
            FloatPoint out[kMaxPieceSteps];
            int stride = 0;
            const int n = FlattenPiece(b, PathFlattening(tolerance), out, &stride);
            ASSERT_GE(n, 1);
            ASSERT_LE(n, 256);
            ASSERT_EQ(n & (n - 1), 0) << "a power of two";
            EXPECT_EQ(out[0], b[0]);
            const double m = SecondDifference(b);
            const double deviation = Deviation(b, Polyline(out, n, b[3]));
            // This bound uses only the step count, so it also holds at the cap of 256, where the
            // tolerance may no longer be reached. The extra 1e-3 covers rounding.
            EXPECT_LE(deviation, 0.75 * m / (double(n) * n) + 1e-3);
            // Below the cap the tolerance governs: with tolerance 0.5 and 8 steps the curve may
            // stray at most 4/3 * 0.5 / 8 = 0.083.
            if (n < 256) {
                EXPECT_LE(deviation, 4.0 / 3.0 * tolerance / n + 1e-3);
            }
            // The last generated point lands one step before B3.
            const P before = curve_reference::Bezier(b, 1.0 - 1.0 / n);
            // This catches a wrong parameter step or drift that has built up by the end. With n =
            // 1 the parameter is 0 and the point is B0 itself.
            EXPECT_NEAR(out[n - 1].x, before.x, 0.05);
            EXPECT_NEAR(out[n - 1].y, before.y, 0.05);

            // The coarse points alone make a flattening for 48 times the tolerance.
            ASSERT_GE(stride, 1);
            // The stride has to divide n, so that the coarse points keep equal parameter steps and
            // the last coarse chord ends exactly at B3.
            ASSERT_EQ(n % stride, 0);
            std::vector<FloatPoint> coarse;
            for (int i = 0; i < n; i += stride) coarse.push_back(out[i]);
            const int coarseSteps = n / stride;
            const double coarseDeviation = Deviation(b, Polyline(coarse.data(), coarseSteps, b[3]));
            EXPECT_LE(coarseDeviation, 0.75 * m / (double(coarseSteps) * coarseSteps) + 1e-3);
            // With a stride of 1 the coarse points are the full set, which the checks above have
            // already covered. Otherwise tolerance 0.5 and 8 coarse steps allow 4/3 * 48 * 0.5 / 8
            // = 4.
            if (coarseSteps < n) {
                EXPECT_LE(coarseDeviation, 4.0 / 3.0 * 48 * tolerance / coarseSteps + 1e-3);
            }
        }
    }
}

TEST(FlattenPiece, StepCounts) {
    FloatPoint out[kMaxPieceSteps];
    // Control points on the chord: the start point alone.
    const FloatPoint straight[4] = {{0, 0}, {10, 10}, {20, 20}, {30, 30}};
    EXPECT_EQ(FlattenPiece(straight, PathFlattening(0.01), out), 1);
    EXPECT_EQ(FlattenPiece(straight, DeviceFlattening(), out), 1);
    // A closed straight piece still takes two steps.
    const FloatPoint loop[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    // Start and end coincide, so the chord has no length and no direction to test straightness
    // against; a single step would shrink the piece to one point.
    EXPECT_EQ(FlattenPiece(loop, PathFlattening(1), out), 2);
    const FloatPoint closed[4] = {{0, 0}, {100, 100}, {-100, 100}, {0, 0}};
    EXPECT_GE(FlattenPiece(closed, DashFlattening(), out), 2);
    // The step limits, whatever the tolerance.
    const FloatPoint big[4] = {{0, 0}, {1e6f, 1e6f}, {-1e6f, 1e6f}, {1, 0}};
    // The limit depends on the kind of flattening: 256 steps for paths and the device, 128 for
    // dashes.
    EXPECT_EQ(FlattenPiece(big, PathFlattening(1e-9), out), 256);
    EXPECT_EQ(FlattenPiece(big, DeviceFlattening(), out), 256);
    EXPECT_EQ(FlattenPiece(big, DashFlattening(), out), 128);
    // Straightness is tested at the 5e10 level: a bend of 2^-20 is straight, one
    // of 0.001 is not.
    const FloatPoint nearly[4] = {{0, 0}, {1, 1 + 0x1p-20f}, {2, 2}, {3, 3}};
    // The tolerance of 1e-9 is far below the bend, so only the straightness test can bring this
    // down to one step. The bent piece passes that test by and runs up to the limit.
    EXPECT_EQ(FlattenPiece(nearly, PathFlattening(1e-9), out), 1);
    const FloatPoint bent[4] = {{0, 0}, {10, 10.001f}, {20, 20}, {30, 30}};
    EXPECT_EQ(FlattenPiece(bent, PathFlattening(1e-9), out), 256);
}

TEST(FlattenPath, LinePointsOnlyAreAPolylineAlready) {
    const PathPoint nodes[] = {N(0, 0, 0), N(10, 0, 0), N(10, 10, 0x80), N(0, 0, 9)};
    FlatPath flat = FlattenPath(1, nullptr, 4, nodes, 0.1);
    // A count of -1 tells the caller to go on using its own nodes. It differs from 0, which stands
    // for no result, as after a failed allocation.
    EXPECT_EQ(flat.count, -1);
    EXPECT_TRUE(flat.nodes.Empty());
    EXPECT_TRUE(flat.segmentCounts.Empty());
}

TEST(FlattenPath, BezierPathFlagsAndEnds) {
    // A closed path of two arches; the first is entered from a corner.
    const PathPoint nodes[] = {N(0, 0, 0x82), N(0, 30, 3), N(30, 30, 4), N(30, 0, 2), N(30, -30, 3), N(0, -30, 4), N(0, 0, 9)};
    FlatPath flat = FlattenPath(1, nullptr, 7, nodes, 0.01);
    ASSERT_GT(flat.count, 3);
    EXPECT_TRUE(flat.segmentCounts.Empty());
    // The node array may be longer than the path, as its size is a multiple of 32. Only the first
    // count nodes are valid, so loops must run to count and not to Size().
    EXPECT_GE(flat.nodes.Size(), static_cast<std::size_t>(flat.count));
    EXPECT_EQ(flat.nodes.Size() % 32, 0u);
    EXPECT_EQ(flat.nodes[0].flags, 0x82);
    int second = -1;
    bool fine = false;
    for (int i = 1; i + 1 < flat.count; ++i) {
        const std::uint8_t f = flat.nodes[i].flags;
        // Inside the path, flag 2 marks the anchor where the second arch starts. It is found by
        // its flag, since its index depends on how many steps the first arch took.
        if (f == 2) {
            second = i;
            continue;
        }
        EXPECT_TRUE(f == 8 || f == 0x48) << i;
        fine = fine || f == 0x48;
    }
    // At tolerance 0.01 the arches need enough steps for some generated points to carry 0x40 on
    // top of 8.
    EXPECT_TRUE(fine);
    ASSERT_GT(second, 0);
    EXPECT_EQ(flat.nodes[second].x, 30.0f);
    EXPECT_EQ(flat.nodes[second].y, 0.0f);
    const PathPoint& end = flat.nodes[flat.count - 1];
    EXPECT_EQ(end.flags, 9);
    EXPECT_EQ(end.x, 0.0f);
    EXPECT_EQ(end.y, 0.0f);
}

TEST(FlattenPath, SmoothJointMark) {
    // Incoming and outgoing directions agree at the anchor: marked smooth.
    const PathPoint smooth[] = {N(0, 0, 0), N(10, 10, 0x22), N(20, 20, 3), N(30, 10, 4), N(40, 0, 1), N(0, 0, 9)};
    FlatPath flat = FlattenPath(1, nullptr, 6, smooth, 0.1);
    ASSERT_GT(flat.count, 2);
    // The line arrives along (10, 10) and the curve leaves along (10, 10). The type in the low
    // bits stays 2, while 0x20 gives way to 0x10.
    EXPECT_EQ(flat.nodes[1].flags, 0x12) << "joint bits replaced by the smooth mark";
    const PathPoint corner[] = {N(0, 0, 0), N(10, 10, 0x22), N(20, 0, 3), N(30, 10, 4), N(40, 0, 1), N(0, 0, 9)};
    flat = FlattenPath(1, nullptr, 6, corner, 0.1);
    ASSERT_GT(flat.count, 2);
    // Here the curve leaves along (10, -10), a right angle, so the joint bits are cleared and no
    // mark is set.
    EXPECT_EQ(flat.nodes[1].flags, 0x02);
}

TEST(FlattenPath, OpenAndClosedBSplines) {
    const PathPoint open[] = {N(0, 0, 5), N(10, 20, 6), N(20, -20, 6), N(30, 20, 7), N(40, 0, 1), N(0, 0, 9)};
    FlatPath flat = FlattenPath(1, nullptr, 6, open, 0.05);
    ASSERT_GT(flat.count, 4);
    EXPECT_EQ(flat.nodes[0].x, 0.0f);
    EXPECT_EQ(flat.nodes[0].y, 0.0f);
    // ... to its end point, then the closing node copied.
    EXPECT_EQ(flat.nodes[flat.count - 2].x, 40.0f);
    EXPECT_EQ(flat.nodes[flat.count - 2].flags, 1);
    EXPECT_EQ(flat.nodes[flat.count - 1].flags, 9);
    // The inner spans follow the B-spline curve.
    std::vector<P> line;
    // The closing node is left out: its edge back to (0, 0) would run along y = 0 and could make a
    // badly placed curve look close to the line.
    for (int i = 0; i < flat.count - 1; ++i) line.push_back({flat.nodes[i].x, flat.nodes[i].y});
    const FloatPoint v[5] = {{0, 0}, {10, 20}, {20, -20}, {30, 20}, {40, 0}};
    // Five control points give two spans of four neighbours each. The stretches next to the two
    // ends are not compared with the basis functions.
    for (int span = 0; span < 2; ++span) {
        for (int i = 0; i <= 50; ++i) {
            const P p = curve_reference::BSpline(v[span], v[span + 1], v[span + 2], v[span + 3], i / 50.0);
            EXPECT_LE(curve_reference::PolylineDistance(p, line), 4.0 / 3.0 * 0.05 + 1e-3);
        }
    }

    const PathPoint closed[] = {N(0, 0, 6), N(10, 0, 6), N(10, 10, 6), N(0, 10, 6), N(0, 0, 9)};
    flat = FlattenPath(1, nullptr, 5, closed, 0.05);
    ASSERT_GT(flat.count, 4);
    // A closed B-spline does not pass through its control points, so it starts at (1.67, 1.67) and
    // not at the first node (0, 0). The last point repeats that start but carries the closing flag
    // 9.
    const PathPoint& first = flat.nodes[0];
    const PathPoint& last = flat.nodes[flat.count - 1];
    EXPECT_EQ(last.flags, 9);
    EXPECT_NEAR(last.x, first.x, 1e-5);
    EXPECT_NEAR(last.y, first.y, 1e-5);
    EXPECT_NEAR(first.x, (0 + 4 * 0 + 10) / 6.0, 1e-5);  // (O + 4P + Q) / 6 with O = (0, 10)
    EXPECT_NEAR(first.y, (10 + 0 + 0) / 6.0, 1e-5);
    for (int i = 0; i + 1 < flat.count; ++i) {
        EXPECT_NE(flat.nodes[i].flags, 9) << "the closing node is not copied";
    }
}

TEST(FlattenPath, TangentArcs) {
    // An arc above 181 degrees: four pieces, of which only the first is drawn,
    // and the walk goes on at the arc's end node.
    const PathPoint wide[] = {N(0, 0, 10), N(10, 0, 0), N(-1, 10, 0), N(-1, 20, 1), N(0, 0, 9)};
    FlatPath flat = FlattenPath(1, nullptr, 5, wide, 0.01);
    ASSERT_GT(flat.count, 4);
    EXPECT_EQ(flat.nodes[0].flags, 10);
    int end = -1;
    // The tangent node only gives a direction, so (10, 0) must not turn up as a point. The same
    // pass finds the arc's end, whose index depends on the step count.
    for (int i = 1; i < flat.count; ++i) {
        EXPECT_FALSE(flat.nodes[i].x == 10.0f && flat.nodes[i].y == 0.0f) << "the tangent node is no point";
        if (flat.nodes[i].x == -1.0f && flat.nodes[i].y == 10.0f) end = i;
    }
    ASSERT_GT(end, 1);
    EXPECT_EQ(flat.nodes[end].flags, 0);
    // The drawn quarter lies on the circle through the ends tangent to +x.
    const double r = (1.0 + 100.0) / 20.0;  // centre (0, r)
    for (int i = 0; i < end; ++i) EXPECT_NEAR(std::hypot(flat.nodes[i].x, flat.nodes[i].y - r), r, 0.02) << i;

    // Two pieces: the type-11 node yields the second, whose first point is plain.
    const PathPoint two[] = {N(0, 0, 10), N(10, 0, 11), N(5, 10, 0), N(5, 20, 1), N(0, 0, 9)};
    flat = FlattenPath(1, nullptr, 5, two, 0.01);
    ASSERT_GT(flat.count, 4);
    int arcEnd = -1;
    for (int i = 0; i < flat.count; ++i) {
        if (flat.nodes[i].x == 5.0f && flat.nodes[i].y == 10.0f) arcEnd = i;
    }
    ASSERT_GT(arcEnd, 2);
    // The same equation for the end (5, 10) gives 20r = 125, so r = 6.25. The arc turns about 127
    // degrees, and all of it has to lie on the circle, across the joint between the two pieces.
    const double r2 = (25.0 + 100.0) / 20.0;
    for (int i = 0; i < arcEnd; ++i) {
        EXPECT_NEAR(std::hypot(flat.nodes[i].x, flat.nodes[i].y - r2), r2, 0.02) << i;
        if (i > 0) {
            EXPECT_TRUE(flat.nodes[i].flags == 8 || flat.nodes[i].flags == 0x48) << i;
        }
    }
}

TEST(FlattenPath, SegmentCountsAndMemory) {
    const PathPoint nodes[] = {N(0, 0, 2), N(0, 30, 3), N(30, 30, 4), N(30, 0, 0), N(0, 0, 9),
                               N(100, 0, 0), N(110, 0, 0), N(100, 0, 9)};
    const std::int32_t counts[] = {5, 3};
    FlatPath flat = FlattenPath(2, counts, 8, nodes, 0.01);
    ASSERT_GT(flat.count, 0);
    ASSERT_EQ(flat.segmentCounts.Size(), 2u);
    EXPECT_EQ(flat.segmentCounts[1], 3) << "line points copied";
    // The new counts have to add up to the total, because a reader finds the second segment by
    // skipping the first count of nodes.
    EXPECT_EQ(flat.segmentCounts[0] + flat.segmentCounts[1], flat.count);
    EXPECT_EQ(flat.nodes[flat.segmentCounts[0] - 1].flags, 9);
    EXPECT_EQ(flat.nodes[flat.segmentCounts[0]].x, 100.0f);

    // No memory at the start, or for growing: nothing, and no failure.
    for (int successes : {0, 1, 2}) {
        // The tiny tolerance forces many steps, so the node array has to grow and a later
        // allocation can fail too. Nodes already made are then given up, and the count is 0, not
        // -1.
        RuntimeHeapTestFailAfter(successes);
        FlatPath failed = FlattenPath(2, counts, 8, nodes, 1e-6);
        RuntimeHeapTestReset();
        EXPECT_EQ(failed.count, 0) << successes;
        EXPECT_TRUE(failed.nodes.Empty());
        EXPECT_TRUE(failed.segmentCounts.Empty());
    }
}

TEST(FlattenSplinePoints, BezierChainsAndBSplines) {
    const FloatPoint chain[7] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {20, -10}, {20, 0}};
    FlatSplinePoints flat = FlattenSplinePoints(3, 7, chain, false, 0.01);
    ASSERT_GT(flat.count, 2);
    EXPECT_EQ(flat.points[0], chain[0]);
    // Unlike FlattenPiece, the point list includes the end point, so it can be drawn as it stands.
    EXPECT_EQ(flat.points[flat.count - 1], chain[6]);
    std::vector<P> line;
    for (int i = 0; i < flat.count; ++i) line.push_back({flat.points[i].x, flat.points[i].y});
    // Neighbouring pieces share a point, so seven points make two pieces, starting at index 0 and
    // index 3.
    for (int piece = 0; piece < 2; ++piece) {
        for (int i = 0; i <= 50; ++i) {
            EXPECT_LE(curve_reference::PolylineDistance(curve_reference::Bezier(chain + 3 * piece, i / 50.0), line), 0.02);
        }
    }
    // A closed chain may leave out its repeated first point.
    const FloatPoint ring[6] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {10, -10}, {0, -10}};
    // Six points stand for two pieces here: the first point is used again as the seventh.
    flat = FlattenSplinePoints(3, 6, ring, true, 0.1);
    ASSERT_GT(flat.count, 2);
    EXPECT_EQ(flat.points[flat.count - 1], ring[0]);

    const FloatPoint polygon[4] = {{0, 0}, {10, 20}, {20, -20}, {30, 0}};
    flat = FlattenSplinePoints(4, 4, polygon, false, 0.01);
    ASSERT_GT(flat.count, 2);
    EXPECT_NEAR(flat.points[0].x, 0.0f, 1e-5);
    EXPECT_NEAR(flat.points[0].y, 0.0f, 1e-5);
    EXPECT_EQ(flat.points[flat.count - 1], polygon[3]) << "an open curve ends exactly at its last point";
    flat = FlattenSplinePoints(4, 4, polygon, true, 0.01);
    ASSERT_GT(flat.count, 2);
    EXPECT_NEAR(flat.points[flat.count - 1].x, flat.points[0].x, 1e-4);
    EXPECT_NEAR(flat.points[flat.count - 1].y, flat.points[0].y, 1e-4);
    // The line still holds the Bezier chain and has to be emptied before it takes the closed
    // B-spline.
    line.clear();
    for (int i = 0; i < flat.count; ++i) line.push_back({flat.points[i].x, flat.points[i].y});
    for (int i = 0; i <= 50; ++i) {
        // This span runs over the seam, from the last control point on to the first three, and
        // exists only when the curve is closed.
        const P p = curve_reference::BSpline(polygon[3], polygon[0], polygon[1], polygon[2], i / 50.0);
        EXPECT_LE(curve_reference::PolylineDistance(p, line), 0.02);
    }

    // Three points are one short of a Bezier piece, and a single point makes no B-spline; both
    // give an empty result.
    EXPECT_EQ(FlattenSplinePoints(3, 3, chain, false, 0.1).count, 0);
    EXPECT_EQ(FlattenSplinePoints(4, 1, chain, false, 0.1).count, 0);
    RuntimeHeapTestFailAfter(0);
    flat = FlattenSplinePoints(3, 7, chain, false, 0.1);
    RuntimeHeapTestReset();
    EXPECT_EQ(flat.count, 0);
    EXPECT_TRUE(flat.points.Empty());
}

TEST(FlattenSplinePoints, RememberedTolerance) {
    // The tolerance is a global that outlives the test, so it is saved here and put back at the
    // end. The EXPECT checks do not leave the function on failure, so the last line is still
    // reached.
    const double saved = gSplineTolerance;
    gSplineTolerance = 0.1;
    EXPECT_EQ(UseSplineTolerance(0), 0.1);
    // A positive value is used and remembered; zero or a negative one returns the last remembered
    // value and leaves it unchanged.
    EXPECT_EQ(UseSplineTolerance(0.5), 0.5);
    EXPECT_EQ(UseSplineTolerance(0), 0.5);
    EXPECT_EQ(UseSplineTolerance(-2), 0.5);
    gSplineTolerance = saved;
}

}  // namespace
