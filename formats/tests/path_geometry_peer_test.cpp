// The segments' geometry against lib2geom (Debian lib2geom-dev) on seeded
// random cubics and quadratics: lengths, line crossings, tight bounds and
// splitting. Skips where the library was not found at configure time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "formats/tests/path_geometry_support.h"

#if KESTRIN_HAVE_2GEOM
#include <2geom/bezier-curve.h>
#include <2geom/line.h>
#include <2geom/rect.h>
#endif

namespace {

#if KESTRIN_HAVE_2GEOM

// Our segment and 2geom's curve over the same (fixed-point) points.
struct PeerCurve {
    OwnedSegment ours;
    std::unique_ptr<Geom::BezierCurve> theirs;
};

PeerCurve RandomPeerCurve(std::mt19937& random, int pointCount) {
    std::uniform_real_distribution<double> coordinate(-500, 500);
    std::vector<RFixedPoint> points;
    std::vector<Geom::Point> peers;
    for (int i = 0; i < pointCount; ++i) {
        const RFixedPoint p = ImportPoint(coordinate(random), coordinate(random));
        points.push_back(p);
        // The peer gets the points after their conversion to fixed point, so rounding of the
        // random input does not count as a difference between the two libraries.
        peers.emplace_back(FixedToDouble(p.x), FixedToDouble(p.y));
    }
    PeerCurve curve{Owned(GeometrySegment(points)), nullptr};
    // pointCount must be 3 or 4: any value but 3 is taken as a cubic and reads four points.
    if (pointCount == 3) curve.theirs = std::make_unique<Geom::QuadraticBezier>(peers[0], peers[1], peers[2]);
    else curve.theirs = std::make_unique<Geom::CubicBezier>(peers[0], peers[1], peers[2], peers[3]);
    return curve;
}

constexpr int kPeerCurves = 200;

TEST(PathGeometryPeerTest, LengthsAndTightBounds) {
    // A fixed seed, so a failing curve number names the same curve on the next run.
    std::mt19937 random(141);
    for (int i = 0; i < kPeerCurves; ++i) {
        // Even numbers give quadratics of three points, odd ones cubics of four.
        const PeerCurve c = RandomPeerCurve(random, 3 + i % 2);
        // The peer's tolerance is far below the allowed relative error of 1e-3, so its own error
        // hardly counts.
        const double theirs = c.theirs->length(1e-9);
        EXPECT_NEAR(FixedToDouble(c.ours->Length()), theirs, theirs * 1e-3) << "curve " << i;

        TImportBounds box;
        c.ours->TightBounds(box);
        const Geom::Rect exact = c.theirs->boundsExact();
        const double slack = 1e-3;
        // The box must not reach outside the exact one on any side. In 2geom top() is the smaller
        // y, so it pairs with yMin.
        EXPECT_GE(FixedToDouble(box.xMin), exact.left() - slack) << "curve " << i;
        EXPECT_LE(FixedToDouble(box.xMax), exact.right() + slack) << "curve " << i;
        EXPECT_GE(FixedToDouble(box.yMin), exact.top() - slack) << "curve " << i;
        EXPECT_LE(FixedToDouble(box.yMax), exact.bottom() + slack) << "curve " << i;
        // Inside, the box may fall short by a sixteenth of the extent on each side: 50 units for a
        // curve 800 wide.
        const double w = exact.width() / 16 + slack, h = exact.height() / 16 + slack;
        EXPECT_LE(FixedToDouble(box.xMin) - exact.left(), w) << "curve " << i;
        EXPECT_LE(exact.right() - FixedToDouble(box.xMax), w) << "curve " << i;
        EXPECT_LE(FixedToDouble(box.yMin) - exact.top(), h) << "curve " << i;
        EXPECT_LE(exact.bottom() - FixedToDouble(box.yMax), h) << "curve " << i;
    }
}

TEST(PathGeometryPeerTest, LineCrossings) {
    std::mt19937 random(1013);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> coordinate(-500, 500);
    int compared = 0;
    for (int i = 0; i < kPeerCurves; ++i) {
        const PeerCurve c = RandomPeerCurve(random, 4);
        // A line through a point of the curve, so that it crosses it.
        const Geom::Point on = c.theirs->pointAt(unit(random));
        const Geom::Point other(coordinate(random), coordinate(random));
        const RFixedPoint a = ImportPoint(on[Geom::X], on[Geom::Y]);
        const RFixedPoint b = ImportPoint(other[Geom::X], other[Geom::Y]);
        // The line is built from the rounded points, so both sides cross the curve with the same
        // line, which may then miss the chosen point by a fraction.
        const Geom::Line line(Geom::Point(FixedToDouble(a.x), FixedToDouble(a.y)),
                              Geom::Point(FixedToDouble(b.x), FixedToDouble(b.y)));
        // Turning the line onto y = 0 makes the crossings the roots of the curve's y. An affine
        // map keeps the curve's parameter, so these roots are also t values on the unturned curve.
        std::unique_ptr<Geom::Curve> turned(c.theirs->transformed(line.rotationToZero(Geom::Y)));
        std::vector<double> roots = turned->roots(0, Geom::Y);
        // Roots outside 0 to 1 lie on the curve's extension, not on the curve.
        roots.erase(std::remove_if(roots.begin(), roots.end(), [](double t) { return t < 0 || t > 1; }), roots.end());
        std::sort(roots.begin(), roots.end());
        // Touching or nearly double roots are ill-conditioned for both.
        if (roots.empty() || (roots.size() > 1 && roots[1] - roots[0] < 1e-2)) continue;
        RFixed t;
        RFixedPoint point;
        // Of several crossings the one with the smallest t is expected, which is why the roots are
        // sorted and only the gap after the first one is checked.
        ASSERT_TRUE(CurveLineCrossing(a, b, *c.ours, false, false, t, point)) << "curve " << i;
        EXPECT_NEAR(FixedToDouble(t), roots[0], 1e-3) << "curve " << i;
        const Geom::Point at = c.theirs->pointAt(roots[0]);
        // Looser than the limit on t, because an error in t is multiplied by the curve's speed:
        // with neighbouring points up to 1000 apart a cubic's x changes by up to 3000 per unit of
        // t, so 1e-4 in t can move it by 0.3.
        EXPECT_NEAR(FixedToDouble(point.x), at[Geom::X], 0.5) << "curve " << i;
        EXPECT_NEAR(FixedToDouble(point.y), at[Geom::Y], 0.5) << "curve " << i;
        ++compared;
    }
    // Skipped curves must not empty the test: more than 100 of the 200 have to be compared.
    EXPECT_GT(compared, kPeerCurves / 2);
}

TEST(PathGeometryPeerTest, SplitPiecesArePortions) {
    std::mt19937 random(6123);
    // Keeps the split away from the ends, where one piece would shrink to almost a point.
    std::uniform_real_distribution<double> unit(0.05, 0.95);
    for (int i = 0; i < kPeerCurves; ++i) {
        const PeerCurve c = RandomPeerCurve(random, 3 + i % 2);
        const RFixed t = DoubleToFixed(unit(random));
        std::unique_ptr<TPathSegment> first, second;
        c.ours->SplitAt(t, first, second);
        // The peer is cut at the rounded t, the value our segment was given.
        const double at = FixedToDouble(t);
        std::unique_ptr<Geom::Curve> head(c.theirs->portion(0, at));
        std::unique_ptr<Geom::Curve> tail(c.theirs->portion(at, 1));
        for (const auto& [piece, peer] : {std::pair{first.get(), head.get()}, std::pair{second.get(), tail.get()}}) {
            // portion() returns a plain Curve, and the control points can only be read from a
            // BezierCurve.
            const auto* bezier = dynamic_cast<const Geom::BezierCurve*>(peer);
            ASSERT_NE(bezier, nullptr);
            TImportNode* nodes[4];
            const int count = piece->Nodes(nodes);
            ASSERT_EQ(static_cast<unsigned>(count), bezier->size());
            for (int k = 0; k < count; ++k) {
                // Comparing control points is stricter than comparing shapes: the pieces must also
                // run in the same direction with the same parameter.
                EXPECT_NEAR(FixedToDouble(nodes[k]->x), (*bezier)[k][Geom::X], 1e-3) << "curve " << i;
                EXPECT_NEAR(FixedToDouble(nodes[k]->y), (*bezier)[k][Geom::Y], 1e-3) << "curve " << i;
            }
        }
        // The pieces' own nodes (all but the shared ends).
        TImportNode* nodes[4];
        const int count = first->Nodes(nodes);
        // The first node is the start of the unsplit curve and stays with it; the last is the
        // split point, which the second piece shares and which is freed here.
        for (int k = 1; k < count; ++k) delete nodes[k];
        second->Nodes(nodes);
        // Skips the split point, already freed above, and the unsplit curve's end. For a cubic
        // that makes three nodes freed in the first piece and two here. `count` serves both, as
        // the pieces have the same degree.
        for (int k = 1; k < count - 1; ++k) delete nodes[k];
    }
}

#else

// Stands in for the comparisons when the library is absent, so that the run reports a skip and not
// simply fewer tests.
TEST(PathGeometryPeerTest, SkippedWithoutLib2geom) {
    GTEST_SKIP() << "lib2geom (2geom.pc) was not found when the build was configured";
}

#endif

}  // namespace
