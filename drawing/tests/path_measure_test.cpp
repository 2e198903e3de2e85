// Width profiles, distances, placement and nearest positions along a path,
// checked against dense sampling with the tests' own Bezier evaluator.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/tests/curve_reference.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

TEST(PathMeasure, WidthProfile) {
    // Each pair is a position t and a factor, with straight interpolation between pairs: at 0.5
    // the factor is 1 + (3 - 1) * 0.5 = 2.
    const WidthPair two[] = {{0, 1}, {1, 3}};
    EXPECT_DOUBLE_EQ(EvaluateWidthProfile(2, two, 0.5f), 2);
    EXPECT_DOUBLE_EQ(EvaluateWidthProfile(2, two, 0.0f), 1);
    EXPECT_DOUBLE_EQ(EvaluateWidthProfile(2, two, 1.0f), 3);
    EXPECT_DOUBLE_EQ(EvaluateWidthProfile(2, two, -0.5f), 1) << "before the first pair";
    const WidthPair three[] = {{0, 1}, {0.5f, 2}, {1, 1}};
    EXPECT_EQ(EvaluateWidthProfile(3, three, 0.5f), 2);

    auto path = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)});
    path->attr.strokeWidth = 4;
    // The -1 values show that a refused call leaves the output array untouched.
    float out[3] = {-1, -1, -1};
    // Without a profile there is nothing to sample, even though the stroke has a width.
    EXPECT_FALSE(path->SampleWidths(3, out));
    EXPECT_EQ(out[0], -1);
    path->SetWidthProfile(2, two);
    ASSERT_TRUE(path->SampleWidths(3, out));
    // Three samples fall at t 0, 0.5 and 1, and each factor is multiplied by the stroke width: 4 *
    // 1, 4 * 2 and 4 * 3.
    EXPECT_FLOAT_EQ(out[0], 4);
    EXPECT_FLOAT_EQ(out[1], 8);
    EXPECT_FLOAT_EQ(out[2], 12);
    EXPECT_FALSE(path->SampleWidths(1, out));
    EXPECT_FALSE(path->SampleWidths(3, nullptr));
}

TEST(PathMeasure, SquareAndOpenEnd) {
    auto square = PathOf({N(0, 0, 0), N(0, 10, 0), N(10, 10, 0), N(10, 0, 0), N(0, 0, 9)});
    // With no hit given, the whole segment is measured: four sides of 10.
    EXPECT_NEAR(square->TextStartDistance(nullptr, nullptr, false, 0.01f), 40, 1e-9);
    auto three = PathOf({N(0, 0, 0), N(0, 10, 0), N(10, 10, 0), N(10, 0, 1), N(0, 0, 9)});
    EXPECT_NEAR(three->TextStartDistance(nullptr, nullptr, false, 0.01f), 30, 1e-9);
    // The third argument adds the side that would close an open segment, here the 10 units from
    // (10, 0) back to the start.
    EXPECT_NEAR(three->TextStartDistance(nullptr, nullptr, true, 0.01f), 40, 1e-9);
    // Up to a node, and a quarter into the span after it.
    PathHit at;
    at.segment = 0;
    at.node = at.startNode = 2;
    at.t = 0;
    // Two sides of 10 lie before node 2. With t 0.25 on the next side, 2.5 more are added.
    EXPECT_NEAR(three->TextStartDistance(&at, nullptr, false, 0.01f), 20, 1e-9);
    at.t = 0.25;
    EXPECT_NEAR(three->TextStartDistance(&at, nullptr, false, 0.01f), 22.5, 1e-9);
    // The text's own coordinates: a text scaled by 2 measures half.
    TransformHandle text;
    text.Scale(2, 2);
    EXPECT_NEAR(three->TextStartDistance(nullptr, &text, false, 0.01f), 15, 1e-6);
    PathComp empty;
    EXPECT_EQ(empty.TextStartDistance(nullptr, nullptr, false, 0.01f), 0);
}

// A random open path of cubic spans.
std::vector<PathPoint> RandomCubics(std::mt19937& rng, int spans) {
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    std::vector<PathPoint> nodes;
    for (int s = 0; s < spans; ++s) {
        // A span adds its start anchor and two controls. Its end is the next span's anchor or the
        // final open end, so span s begins at node 3 * s.
        nodes.push_back(N(coord(rng), coord(rng), pointtype::kBezier));
        nodes.push_back(N(coord(rng), coord(rng), pointtype::kControl1));
        nodes.push_back(N(coord(rng), coord(rng), pointtype::kControl2));
    }
    nodes.push_back(N(coord(rng), coord(rng), pointtype::kOpenEnd));
    // The closing node repeats the position of the first one.
    nodes.push_back(N(nodes[0].x, nodes[0].y, pointtype::kClosing));
    return nodes;
}

std::vector<FloatPoint> SpanOf(const std::vector<PathPoint>& nodes, int span) {
    std::vector<FloatPoint> b;
    // Neighbouring spans share an anchor: span 1 takes nodes 3 to 6, and node 3 is also the end of
    // span 0.
    for (int k = 0; k < 4; ++k) b.push_back(FloatPoint{nodes[3 * span + k].x, nodes[3 * span + k].y});
    return b;
}

// Adds up 20000 chords between two parameters. Chords cut corners, so the sum can fall slightly
// short of the true length, which the callers' tolerances allow for.
double SampledLength(const FloatPoint* b, double from, double to) {
    const int steps = 20000;
    double sum = 0;
    curve_reference::P last = curve_reference::Bezier(b, from);
    for (int i = 1; i <= steps; ++i) {
        const curve_reference::P p = curve_reference::Bezier(b, from + (to - from) * i / steps);
        sum += std::hypot(p.x - last.x, p.y - last.y);
        last = p;
    }
    return sum;
}

TEST(PathMeasure, DistancesAgainstDenseSampling) {
    std::mt19937 rng(2120);
    for (int round = 0; round < 20; ++round) {
        // Cycles through paths of one, two and three spans.
        const int spans = 1 + round % 3;
        const std::vector<PathPoint> nodes = RandomCubics(rng, spans);
        auto path = PathOf(nodes);
        ASSERT_EQ(CheckPathInvariants(*path), "");
        double total = 0;
        for (int s = 0; s < spans; ++s) total += SampledLength(SpanOf(nodes, s).data(), 0, 1);
        // The tolerance is a thousandth of the length plus a fixed 0.01, so short paths are not
        // held to an unreachable precision.
        EXPECT_NEAR(path->TextStartDistance(nullptr, nullptr, false, 0.001f), total, 1e-3 * total + 0.01) << round;

        PathHit at;
        at.segment = 0;
        // The hit lies at t 0.3 of the last span. With three spans it starts at node 6, and the
        // expected distance is spans 0 and 1 in full plus that part of span 2.
        at.startNode = at.node = 3 * (spans - 1);
        at.t = 0.3;
        double expected = 0;
        for (int s = 0; s + 1 < spans; ++s) expected += SampledLength(SpanOf(nodes, s).data(), 0, 1);
        expected += SampledLength(SpanOf(nodes, spans - 1).data(), 0, 0.3);
        EXPECT_NEAR(path->TextStartDistance(&at, nullptr, false, 0.001f), expected, 1e-3 * expected + 0.01) << round;
    }
}

TEST(PathMeasure, NearestPositionAgainstDenseSampling) {
    std::mt19937 rng(2137);
    std::uniform_real_distribution<float> coord(-120.0f, 120.0f);
    for (int round = 0; round < 20; ++round) {
        const std::vector<PathPoint> nodes = RandomCubics(rng, 2);
        auto path = PathOf(nodes);
        for (int k = 0; k < 5; ++k) {
            const FloatPoint p{coord(rng), coord(rng)};
            // Brute force over 20001 parameters per span gives the reference distance together
            // with the span and t where it occurs.
            double best = 1e30, bestT = 0;
            int bestSpan = 0;
            for (int s = 0; s < 2; ++s) {
                const std::vector<FloatPoint> b = SpanOf(nodes, s);
                for (int i = 0; i <= 20000; ++i) {
                    const curve_reference::P q = curve_reference::Bezier(b.data(), i / 20000.0);
                    const double d = std::hypot(q.x - p.x, q.y - p.y);
                    if (d < best) {
                        best = d;
                        bestT = i / 20000.0;
                        bestSpan = s;
                    }
                }
            }
            bool left = false;
            PathHit hit;
            const double d = path->NearestPathPosition(p, left, hit, nullptr, false);
            EXPECT_NEAR(d, best, 0.02 + 1e-3 * best) << round << "/" << k;
            EXPECT_NEAR(std::hypot(hit.x - p.x, hit.y - p.y), d, 1e-3);
            // Position is compared where both searches agree on the distance to 1e-3, because
            // another place on the curve can be almost as near. Points within one unit of the
            // curve are left out.
            if (std::fabs(d - best) < 1e-3 && best > 1) {
                EXPECT_EQ(hit.startNode, 3 * bestSpan);
                EXPECT_NEAR(hit.t, bestT, 0.02);
                // The hit names the control on its own half of the span: in span 1, t 0.7 gives
                // node 5 and t 0.3 gives node 4.
                EXPECT_EQ(hit.node, 3 * bestSpan + (hit.t > 0.5 ? 2 : 1));
            }
            // The side: the tangent's left against the reference's.
            const std::vector<FloatPoint> b = SpanOf(nodes, hit.startNode / 3);
            const curve_reference::P tangent = curve_reference::BezierDerivative(b.data(), hit.t);
            // A positive cross product of the tangent with the vector to the point means left:
            // tangent (1, 0) and a point 3 above give 3.
            const double cross = (p.y - hit.y) * tangent.x - (p.x - hit.x) * tangent.y;
            // Close to the tangent line the sign is down to rounding, so the side is not checked
            // there.
            if (std::fabs(cross) > 1e-2 * std::hypot(tangent.x, tangent.y)) {
                EXPECT_EQ(left, cross > 0);
            }
        }
    }
}

TEST(PathMeasure, NearestPositionOnALine) {
    auto path = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)});
    bool left = false;
    PathHit hit;
    EXPECT_DOUBLE_EQ(path->NearestPathPosition(FloatPoint{4, 3}, left, hit, nullptr, false), 3);
    EXPECT_TRUE(left);
    EXPECT_EQ(hit.startNode, 0);
    EXPECT_EQ(hit.endNode, 1);
    EXPECT_NEAR(hit.t, 0.4, 1e-9);
    EXPECT_FLOAT_EQ(hit.x, 4);
    path->NearestPathPosition(FloatPoint{4, -3}, left, hit, nullptr, false);
    EXPECT_FALSE(left);
}

TEST(PathMeasure, PlaceAtDistanceFrames) {
    struct Case {
        const char* what;
        std::vector<PathPoint> nodes;
        double distance;
        std::uint16_t mode;
        FloatPoint point;
        // The first two numbers are the image of the glyph's x axis, the last two that of its y
        // axis. On an upward span, mode 0x10 gives (0, 1) and (-1, 0), a quarter turn.
        float m11, m12, m21, m22;
    };
    // Beyond the end, the last direction is carried on. A negative distance on a closed segment
    // wraps: -5 on a perimeter of 40 means 35, halfway along the side from (10, 0) back to (0, 0),
    // heading left.
    const Case cases[] = {
        {"along a horizontal span", {N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)}, 5, 0x10, {5, 0}, 1, 0, 0, 1},
        {"a vertical span upwards", {N(0, 0, 0), N(0, 10, 1), N(0, 0, 9)}, 5, 0x10, {0, 5}, 0, 1, -1, 0},
        {"upright", {N(0, 0, 0), N(0, 10, 1), N(0, 0, 9)}, 5, 0x00, {0, 5}, 1, 0, 0, 1},
        {"x along, y vertical", {N(0, 0, 0), N(0, 10, 1), N(0, 0, 9)}, 5, 0x20, {0, 5}, 0, 1, 0, 1},
        {"x horizontal, y square", {N(0, 0, 0), N(0, 10, 1), N(0, 0, 9)}, 5, 0x30, {0, 5}, 1, 0, -1, 0},
        {"beyond the end", {N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)}, 15, 0x10, {15, 0}, 1, 0, 0, 1},
        {"a repeated node is skipped", {N(0, 0, 0), N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)}, 5, 0x10, {5, 0}, 1, 0, 0, 1},
        {"negative wraps a closed square",
         {N(0, 0, 0), N(0, 10, 0), N(10, 10, 0), N(10, 0, 0), N(0, 0, 9)}, -5, 0x10, {5, 0}, -1, 0, 0, -1},
        {"a closed segment of no length", {N(3, 4, 0), N(3, 4, 0), N(3, 4, 0), N(3, 4, 9)}, -5, 0x10, {3, 4}, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = PathOf(c.nodes);
        FloatPoint point{-1, -1};
        TransformHandle glyph;
        path->PlaceAtDistance(0, c.distance, point, glyph, c.mode, nullptr);
        EXPECT_NEAR(point.x, c.point.x, 1e-5);
        EXPECT_NEAR(point.y, c.point.y, 1e-5);
        const TransformMatrix m = glyph.Numbers();
        EXPECT_NEAR(m.m11, c.m11, 1e-6);
        EXPECT_NEAR(m.m12, c.m12, 1e-6);
        EXPECT_NEAR(m.m21, c.m21, 1e-6);
        EXPECT_NEAR(m.m22, c.m22, 1e-6);
        // The glyph transform carries orientation alone; the position is returned through the
        // point.
        EXPECT_EQ(m.tx, 0);
        EXPECT_EQ(m.p1, 0);
    }
    auto path = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)});
    FloatPoint point{-1, -1};
    TransformHandle glyph;
    path->PlaceAtDistance(1, 5, point, glyph, 0x10, nullptr);
    EXPECT_EQ(point.x, -1) << "no such segment";
    TransformHandle text;
    text.Translate(100, 0);
    // Moving the text by 100 puts path position 5 at 5 - 100 = -95 as seen from the text.
    path->PlaceAtDistance(0, 5, point, glyph, 0x10, &text);
    EXPECT_FLOAT_EQ(point.x, -95) << "in the text's coordinates";
}

}  // namespace
