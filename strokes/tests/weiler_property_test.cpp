// The clipper against Clipper on seeded random pairs: the area of every
// operation's result, and the region on one side of every contour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "drawing/seams.h"
#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

using namespace weiler_test;

namespace {

struct RandomOperand {
    std::vector<Contour> contours;
    bool evenOdd = false;
};

// One operand: a polygon (self-crossing as it comes), sometimes with a
// second contour nested inside it or beside it. Page-sized, so that the
// clipper's snapping of points closer than 1/32 point stays far below the
// tolerance.
RandomOperand MakeRandomOperand(std::mt19937& rng) {
    std::uniform_int_distribution<int> vertices(3, 9);
    std::bernoulli_distribution coin(0.5);
    RandomOperand operand;
    operand.evenOdd = coin(rng);
    operand.contours.push_back(RandomPolygon(rng, vertices(rng), 1000));
    if (coin(rng)) {
        const int n = vertices(rng);
        Contour inner = RandomPolygon(rng, n, 400, 300, 300);
        if (coin(rng)) std::reverse(inner.begin(), inner.end());
        operand.contours.push_back(inner);
    }
    return operand;
}

double TotalArea(const RandomOperand& o) { return FilledArea(o.contours, o.evenOdd); }

// The result's region lies on one side of all its contours.
void ExpectConsistentSides(const PathComp& result) {
    const std::vector<int> sides = RegionSides(result, 1e-2, 0.5);
    int left = 0, right = 0;
    for (int side : sides) {
        left += side == 1;
        right += side == 0;
    }
    EXPECT_TRUE(left == 0 || right == 0) << left << " chords with the region on the left, " << right << " on the right";
}

}  // namespace

TEST(WeilerProperty, StraightPairsMatchClipper) {
    std::mt19937 rng(52);
    seam::ClearRecordedAlerts();
    for (int round = 0; round < 150; ++round) {
        const RandomOperand a = MakeRandomOperand(rng);
        const RandomOperand b = MakeRandomOperand(rng);
        auto pa = PolygonPath(a.contours, a.evenOdd);
        auto pb = PolygonPath(b.contours, b.evenOdd);
        const double scale = TotalArea(a) + TotalArea(b);
        if (scale < 100.0) continue;
        for (int operation = clipop::kUnite; operation <= clipop::kIntersect; ++operation) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", operation " << operation);
            const GraphAttr attributes = FillAttributes(a.evenOdd);
            std::unique_ptr<PathComp> result = gWeilerClipper.Combine(pa.get(), pb.get(), &attributes, operation);
            const double expected = ExpectedArea(a.contours, a.evenOdd, b.contours, b.evenOdd, operation);
            EXPECT_NEAR(PathArea(result.get()), expected, 1e-3 * scale);
            if (result) ExpectConsistentSides(*result);
        }
    }
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

TEST(WeilerProperty, CleanedPolygonsMatchClipper) {
    std::mt19937 rng(5252);
    for (int round = 0; round < 150; ++round) {
        const RandomOperand a = MakeRandomOperand(rng);
        auto pa = PolygonPath(a.contours, a.evenOdd);
        const double expected = TotalArea(a);
        std::unique_ptr<PathComp> result = gWeilerClipper.Clean(pa.get());
        SCOPED_TRACE(round);
        EXPECT_NEAR(PathArea(result.get()), expected, 1e-3 * std::max(expected, 100.0));
        if (result) ExpectConsistentSides(*result);
    }
}

namespace {

// A closed subpath of n cubic or straight spans through random points, and
// the bound on how far its spans' chords at `steps` pieces stray.
std::vector<PathPoint> RandomCurvedContour(std::mt19937& rng, int n, double& strayLength, int steps) {
    std::uniform_real_distribution<float> coord(0.0f, 1000.0f);
    std::bernoulli_distribution cubic(0.6);
    std::vector<PathPoint> nodes;
    const FloatPoint first{coord(rng), coord(rng)};
    FloatPoint at = first;
    for (int k = 0; k < n; ++k) {
        const FloatPoint to = k + 1 == n ? first : FloatPoint{coord(rng), coord(rng)};
        if (cubic(rng)) {
            const FloatPoint c1{coord(rng), coord(rng)}, c2{coord(rng), coord(rng)};
            nodes.push_back(PathPoint{at.x, at.y, pointtype::kBezier});
            nodes.push_back(PathPoint{c1.x, c1.y, pointtype::kControl1});
            nodes.push_back(PathPoint{c2.x, c2.y, pointtype::kControl2});
            // A chord of a cubic at 1/steps strays at most |B''| / (8 steps^2).
            const double d1 = std::hypot(at.x - 2 * c1.x + c2.x, at.y - 2 * c1.y + c2.y);
            const double d2 = std::hypot(c1.x - 2 * c2.x + to.x, c1.y - 2 * c2.y + to.y);
            const double stray = 6 * std::max(d1, d2) / (8.0 * steps * steps);
            const double length = std::hypot(c1.x - at.x, c1.y - at.y) + std::hypot(c2.x - c1.x, c2.y - c1.y) +
                                  std::hypot(to.x - c2.x, to.y - c2.y);
            strayLength += stray * length;
        } else {
            nodes.push_back(PathPoint{at.x, at.y, pointtype::kLine});
        }
        at = to;
    }
    nodes.push_back(PathPoint{first.x, first.y, pointtype::kClosing});
    return nodes;
}

}  // namespace

TEST(WeilerProperty, CurvedPairsMatchClipperOnTheirFlattening) {
    std::mt19937 rng(552);
    constexpr int kSteps = 64;
    seam::ClearRecordedAlerts();
    for (int round = 0; round < 60; ++round) {
        std::bernoulli_distribution coin(0.5);
        std::uniform_int_distribution<int> spans(2, 5);
        double stray = 0.0;
        const bool evenOddA = coin(rng), evenOddB = coin(rng);
        auto pa = NodePath({RandomCurvedContour(rng, spans(rng), stray, kSteps)}, evenOddA);
        auto pb = NodePath({RandomCurvedContour(rng, spans(rng), stray, kSteps)}, evenOddB);
        const std::vector<Contour> fa = Outlines(*pa, kSteps), fb = Outlines(*pb, kSteps);
        const double scale = FilledArea(fa, evenOddA) + FilledArea(fb, evenOddB);
        for (int operation = clipop::kUnite; operation <= clipop::kIntersect; ++operation) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", operation " << operation);
            const GraphAttr attributes = FillAttributes(evenOddA);
            std::unique_ptr<PathComp> result = gWeilerClipper.Combine(pa.get(), pb.get(), &attributes, operation);
            const double expected = ExpectedArea(fa, evenOddA, fb, evenOddB, operation);
            // Both flattenings stray within the bound, the result's as well.
            EXPECT_NEAR(PathArea(result.get()), expected, 2 * stray + 1e-3 * scale);
        }
    }
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}
