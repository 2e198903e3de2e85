/*
 * Checks the cubic Bezier operations: intersecting two curves, cutting them at the crossings or at
 * a given parameter, finding loops and cusps, and placing points and segments against a curve.
 * Crossings come back as one list for each curve, tied together by pair numbers, and the helper
 * Crossings joins the lists into parameter pairs. Exact cases are worked by hand, while random
 * curves are compared with a brute-force crossing of sampled polylines. Heap failures are forced
 * through a shared test hook that has to be reset afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/tests/geom_test_support.h"

namespace {

// One meeting point, as the parameter on the first curve passed and the parameter on the second.
struct Crossing {
    double ta = 0, tb = 0;
};

// Joins the two lists by pair number, since a crossing may stand at a different place in each. The
// result follows the order of the first list. A missing result gives an empty vector, so a test
// that cares about heap failure has to look at the optional itself.
std::vector<Crossing> Crossings(const std::optional<BezierCrossings>& c) {
    std::vector<Crossing> out;
    if (!c) return out;
    const int n = c->Count();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (c->second[j].pair == c->first[i].pair) out.push_back({c->first[i].t, c->second[j].t});
        }
    }
    return out;
}


TEST(BezierIntersect, SpecialCases) {
    const FloatPoint a[4] = {{0, 0}, {1, 3}, {3, 3}, {4, 0}};
    const FloatPoint reversed[4] = {a[3], a[2], a[1], a[0]};
    auto same = Crossings(bezierintersect(a, a, 0));
    // Identical curves meet everywhere; what is reported is the two shared ends, and for the
    // reversed curve the same ends with opposite parameters.
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].ta, 0.0);
    EXPECT_EQ(same[0].tb, 0.0);
    EXPECT_EQ(same[1].ta, 1.0);
    EXPECT_EQ(same[1].tb, 1.0);
    auto back = Crossings(bezierintersect(a, reversed, 0));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].ta, 0.0);
    EXPECT_EQ(back[0].tb, 1.0);
    EXPECT_EQ(back[1].ta, 1.0);
    EXPECT_EQ(back[1].tb, 0.0);

    // Joined end to start and meeting nowhere else: the touch is left to the next segment.
    const FloatPoint next[4] = {{4, 0}, {5, -3}, {7, -3}, {8, 0}};
    EXPECT_TRUE(Crossings(bezierintersect(a, next, 0)).empty());

    // Overlapping along a stretch: the ends lying on the other curve.
    FloatPoint part[4] = {a[0], a[1], a[2], a[3]};
    FloatPoint first[4];
    // The array passed in is overwritten with the later piece, so part becomes the half of a from
    // t = 0.5 to 1.
    beziersplitat(part, 0.5, first, false);
    auto overlap = Crossings(bezierintersect(a, part, 0));
    ASSERT_FALSE(overlap.empty());
    EXPECT_LE(overlap.size(), 3u);
    for (const Crossing& c : overlap) {
        EXPECT_LT(Distance(bezierpoint(a, c.ta), bezierpoint(part, c.tb)), 1e-3);
    }
}

TEST(BezierIntersect, CrossingsAgreeWithDenseSampling) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> coordinate(0, 100);
    constexpr int kSamples = 400;
    // Counts the crossings really compared, so that the test cannot pass by filtering everything
    // out.
    int checked = 0;
    for (int pair = 0; pair < 40; ++pair) {
        FloatPoint a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = {coordinate(rng), coordinate(rng)};
            b[i] = {coordinate(rng), coordinate(rng)};
        }
        const auto found = Crossings(bezierintersect(a, b, 0));
        // Every recorded crossing lies on both curves; a transversal one
        // exactly (the chords' answer is polished on the curves).
        for (const Crossing& c : found) {
            const double gap = Distance(bezierpoint(a, c.ta), bezierpoint(b, c.tb));
            EXPECT_LT(gap, 0.05) << pair;
            const FloatPoint ua = beziertangvec(a, c.ta), ub = beziertangvec(b, c.tb);
            // The tangents have unit length, so their cross product is the sine of the angle
            // between the curves; 0.35 is about 20 degrees. Flatter meetings are held only to the
            // looser gap above.
            if (std::fabs(double{ua.x} * ub.y - double{ua.y} * ub.x) >= 0.35) {
                EXPECT_LT(gap, 1e-3) << pair;
            }
        }
        // Every transversal crossing of the sampled polylines away from the ends was found.
        std::vector<FloatPoint> pa(kSamples + 1), pb(kSamples + 1);
        for (int i = 0; i <= kSamples; ++i) {
            pa[i] = bezierpoint(a, double(i) / kSamples);
            pb[i] = bezierpoint(b, double(i) / kSamples);
        }
        for (int i = 0; i < kSamples; ++i) {
            for (int j = 0; j < kSamples; ++j) {
                FloatPoint x;
                // A result of 1 is a single meeting point; 2 would be a collinear overlap, which
                // has no one point to compare.
                if (segintersect(pa[i], pa[i + 1], pb[j], pb[j + 1], &x) != 1) continue;
                // The middle of each sample step is close enough, as these values only serve to
                // skip the 2 percent next to the ends.
                const double ta = (i + 0.5) / kSamples, tb = (j + 0.5) / kSamples;
                if (ta < 0.02 || ta > 0.98 || tb < 0.02 || tb > 0.98) continue;
                const double ux = pa[i + 1].x - pa[i].x, uy = pa[i + 1].y - pa[i].y;
                const double vx = pb[j + 1].x - pb[j].x, vy = pb[j + 1].y - pb[j].y;
                // Chords are not unit vectors, so the cross product is divided by both lengths
                // before it meets the same limit.
                const double sine = std::fabs(ux * vy - uy * vx) / (std::hypot(ux, uy) * std::hypot(vx, vy));
                if (sine < 0.35) continue;
                ++checked;
                // The large start value makes an empty list of found crossings fail the check
                // below.
                double best = 1e9;
                for (const Crossing& c : found) best = std::min(best, Distance(bezierpoint(a, c.ta), x));
                EXPECT_LT(best, 0.05) << "pair " << pair << " at " << x.x << "," << x.y;
            }
        }
        // A x B against B x A for the same transversal crossings.
        const auto swapped = Crossings(bezierintersect(b, a, 0));
        for (const Crossing& c : found) {
            if (c.ta < 0.02 || c.ta > 0.98 || c.tb < 0.02 || c.tb > 0.98) continue;
            const FloatPoint ta = beziertangvec(a, c.ta), tb = beziertangvec(b, c.tb);
            if (std::fabs(double{ta.x} * tb.y - double{ta.y} * tb.x) < 0.35) continue;
            double best = 1e9;
            // In swapped the curve b was passed first, so ta there is a parameter on b.
            for (const Crossing& s : swapped) best = std::min(best, Distance(bezierpoint(a, c.ta), bezierpoint(b, s.ta)));
            EXPECT_LT(best, 0.05) << pair;
        }
    }
    EXPECT_GT(checked, 10);
}

TEST(BezierIntersect, HeapFailureGivesNil) {
    const FloatPoint a[4] = {{0, 0}, {1, 3}, {3, 3}, {4, 0}};
    // One heap request is let through and the next fails, so nil has to come back even after part
    // of the memory was obtained. The split below is let through two requests before it fails.
    RuntimeHeapTestFailAfter(1);
    EXPECT_FALSE(bezierintersect(a, a, 0).has_value());
    RuntimeHeapTestFailAfter(2);
    std::optional<BezierCrossings> out;
    EXPECT_FALSE(beziersplitcross(a, a, out, 0).has_value());
    RuntimeHeapTestReset();
}

TEST(BezierSplitCross, PiecesMeetExactly) {
    const FloatPoint a[4] = {{0, 0}, {10, 30}, {30, -30}, {40, 0}};
    const FloatPoint b[4] = {{0, 10}, {15, -20}, {25, 20}, {40, -10}};
    std::optional<BezierCrossings> crossings;
    auto pieces = beziersplitcross(a, b, crossings, 0);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_TRUE(crossings.has_value());
    const int n = crossings->Count();
    ASSERT_GE(n, 1);
    // Cutting at n crossings leaves n + 1 pieces on each curve. They are stored as four points
    // apiece, so piece k takes entries 4k to 4k + 3.
    EXPECT_EQ(pieces->count, n + 1);
    for (int k = 0; k < n; ++k) {
        // The joints are compared for equality, not nearness: the four piece ends that meet at a
        // crossing must be the same point.
        const FloatPoint e = pieces->first[4 * k + 3];
        EXPECT_EQ(pieces->first[4 * (k + 1)], e);  // a's pieces join
        // Crossing k along a may come at another place j along b. The search relies on each pair
        // number of the first list also standing in the second.
        int j = 0;
        while (crossings->second[j].pair != crossings->first[k].pair) ++j;
        EXPECT_EQ(pieces->second[4 * j + 3], e);
        EXPECT_EQ(pieces->second[4 * (j + 1)], e);
    }
    EXPECT_EQ(pieces->first[4 * n + 3], a[3]);

    const FloatPoint apart[4] = {{100, 100}, {101, 101}, {102, 101}, {103, 100}};
    auto whole = beziersplitcross(a, apart, crossings, 0);
    ASSERT_TRUE(whole.has_value());
    // Without a crossing each curve is still returned, as a single unchanged piece.
    EXPECT_EQ(whole->count, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(whole->first[i], a[i]);
        EXPECT_EQ(whole->second[i], apart[i]);
    }
    // A straight line through the curve.
    auto line = linesplitcross(a, FloatPoint{0, 1}, FloatPoint{40, 1}, crossings);
    ASSERT_TRUE(line.has_value());
    // The height of a is 90t(1 - t)(1 - 2t), positive only before t = 0.5 and peaking near 8.7, so
    // it passes y = 1 once going up and once coming down.
    EXPECT_GE(crossings->Count(), 2);
}

TEST(BezierSplit, HalvesAndCuts) {
    const FloatPoint a[4] = {{0, 0}, {10, 30}, {30, -30}, {40, 0}};
    const GeomArray<FloatPoint> halves = beziermidsplit(a);
    // Two cubics of four points each; entries 3 and 4 are the joint, stored twice.
    ASSERT_EQ(halves.Size(), 8u);
    EXPECT_EQ(halves[3], bezierpoint(a, 0.5));
    EXPECT_EQ(halves[4], halves[3]);
    FloatPoint rest[4] = {a[0], a[1], a[2], a[3]};
    FloatPoint first[4];
    beziersplitat(rest, 0.25, first, false);
    EXPECT_LT(Distance(first[3], bezierpoint(a, 0.25)), 1e-4);
    // The first piece covers 0 to 0.25, so its middle is a's 0.125. The rest covers 0.25 to 1, and
    // its middle is 0.25 + 0.375 = 0.625.
    EXPECT_LT(Distance(bezierpoint(first, 0.5), bezierpoint(a, 0.125)), 1e-4);
    EXPECT_LT(Distance(bezierpoint(rest, 0.5), bezierpoint(a, 0.625)), 1e-4);
    FloatPoint line[4] = {{0, 0}, {5, 5}, {5, 5}, {10, 0}};
    // With the line flag the cut is made on the chord from (0, 0) to (10, 0), giving (5, 0), and
    // the inner points of the rest are left as they were.
    beziersplitat(line, 0.5, first, true);
    EXPECT_EQ(line[0], (FloatPoint{5, 0}));
    EXPECT_EQ(line[1], (FloatPoint{5, 5}));
    EXPECT_EQ(first[3], (FloatPoint{5, 0}));
}

TEST(BezierLoop, Cases) {
    double out[2] = {-1, -1};
    const FloatPoint loop[4] = {{0, 0}, {5, 4}, {-1, 3}, {3, 0}};
    // A result of 2 gives the two parameters at which the curve passes through the same point,
    // which the distance check below confirms.
    ASSERT_EQ(bezierloop(loop, out), 2);
    EXPECT_NEAR(out[0], 0.158, 0.01);
    EXPECT_NEAR(out[1], 0.800, 0.01);
    EXPECT_LT(Distance(bezierpoint(loop, out[0]), bezierpoint(loop, out[1])), 0.05);
    const FloatPoint cusp[4] = {{0, 0}, {1, 0}, {1, 1}, {-8, -5}};
    ASSERT_EQ(bezierloop(cusp, out), 1);
    // A cusp is a point where the derivative vanishes. At t = 0.25 its x part is 0.5625 * 1 -
    // 0.0625 * 9 = 0, and its y part 0.375 * 1 - 0.0625 * 6 = 0.
    EXPECT_NEAR(out[0], 0.25, 1e-6);
    const FloatPoint straight[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(bezierloop(straight, out), 0);
    // Symmetric control polygons: the loop (or cusp) lies on the axis.
    const FloatPoint symmetricCusp[4] = {{0, 0}, {3, 3}, {0, 3}, {3, 0}};
    ASSERT_EQ(bezierloop(symmetricCusp, out), 1);
    EXPECT_NEAR(out[0], 0.5, 1e-6);
    const FloatPoint symmetricLoop[4] = {{0, 0}, {20, 10}, {-10, 10}, {10, 0}};
    ASSERT_EQ(bezierloop(symmetricLoop, out), 2);
    // By symmetry the two parameters add up to 1. At both, t(1 - t) is 0.1, so the height is 30 *
    // 0.1 = 3, the point (5, 3) tested below.
    EXPECT_NEAR(out[0], 0.1127, 1e-3);
    EXPECT_NEAR(out[1], 0.8873, 1e-3);
    for (double t : {out[0], out[1]}) EXPECT_LT(Distance(bezierpoint(symmetricLoop, t), FloatPoint{5, 3}), 0.05);
    const FloatPoint arch[4] = {{0, 0}, {1, 3}, {3, 3}, {4, 0}};
    EXPECT_EQ(bezierloop(arch, out), 0);
}

TEST(SegBezierIntersect, Cases) {
    const FloatPoint s[4] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
    // A straight line meets a cubic in at most three separate points, hence the size.
    double t[3];
    ASSERT_EQ(segbezierintersect({1, -1}, {1, 2}, s, false, t), 1);
    EXPECT_NEAR(t[0], 0.5, 1e-9);
    // Taken as a line, the curve is its chord from (0, 0) to (2, 0), met once at (1, 0). This call
    // passes no array for the parameters.
    EXPECT_EQ(segbezierintersect({1, -1}, {1, 2}, s, true, nullptr), 1);  // the kept line
    EXPECT_EQ(segbezierintersect({5, -1}, {5, 2}, s, false, t), 0);      // misses the box
    // The curve's height is 3t(1 - t), with its top at 0.75, so the level 0.5 is passed on the way
    // up and again on the way down.
    ASSERT_EQ(segbezierintersect({-1, 0.5f}, {3, 0.5f}, s, false, t), 2);
    EXPECT_EQ(segbezierintersect({1, 1}, {1, 1}, s, false, t), 0);
}

TEST(BezierParamOf, Cases) {
    const FloatPoint s[4] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}};
    EXPECT_EQ(bezierparamof({0, 0}, s), 0.0);
    EXPECT_NEAR(bezierparamof(bezierpoint(s, 0.3), s), 0.3, 1e-5);
    // A point off the curve gives -1, whether it lies under the arch, as here, or far outside the
    // box, as below.
    EXPECT_EQ(bezierparamof({1, 0.2f}, s), -1.0);
    EXPECT_EQ(bezierparamof({5, 5}, s), -1.0);
}

TEST(WedgeClassify, Cases) {
    struct Case {
        FloatPoint v;
        int expected;
    };
    // With the apex at the origin and sides along +x and +y: 1 is inside, -1 inside the opposite
    // wedge, 0 outside both, 2 and 3 on the first and second side, and -2 on the first side
    // extended backwards.
    const Case cases[] = {{{1, 1}, 1}, {{-1, -1}, -1}, {{1, -1}, 0}, {{2, 0}, 2}, {{-2, 0}, -2}, {{0, 3}, 3}};
    for (const Case& c : cases) EXPECT_EQ(wedgeclassify({0, 0}, c.v, {1, 0}, {0, 1}), c.expected) << c.v.x << "," << c.v.y;
    // A side of no length spans no wedge, which gives 0 and not the 9 of sides that share a line.
    EXPECT_EQ(wedgeclassify({0, 0}, {1, 1}, {0, 0}, {0, 1}), 0);
    EXPECT_EQ(wedgeclassify({0, 0}, {1, 1}, {1, 0}, {2, 0}), 9);  // both sides along one line
    EXPECT_EQ(wedgeclassify({0, 0}, {0, 1}, {1, 0}, {-1, 0}), 9);
}

}  // namespace
