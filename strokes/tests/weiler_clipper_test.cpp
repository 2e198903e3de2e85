// The clipper on fixtures: the graph and its crossings, the ordering at a
// vertex, the traced contours of the operations and the pools' life.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/geom/runtime_heap.h"
#include "drawing/seams.h"
#include "strokes/tests/weiler_compare_support.h"
#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

using namespace weiler_test;

namespace {

// The signed areas of a result's contours, in segment order.
std::vector<double> ContourAreas(const PathComp& path) {
    // The sign tells which way a contour runs. Callers take fabs where either direction will do,
    // and multiply two areas to see whether an outline and its hole run opposite ways.
    std::vector<double> areas;
    for (const Contour& c : Outlines(path)) areas.push_back(SignedArea(c));
    return areas;
}

// Every probed chord of the result has the region on one and the same side.
void ExpectRegionOnOneSide(const PathComp& path) {
    const std::vector<int> sides = RegionSides(path, 1e-3, 1e-2);
    // With no chord probed, the loop below would pass without having checked anything.
    ASSERT_FALSE(sides.empty());
    for (int side : sides) EXPECT_EQ(side, sides[0]);
    // Equal sides are not enough: a result whose chords all gave -1 would pass the loop, so that
    // value is ruled out separately.
    EXPECT_NE(sides[0], -1);
}

// A clipper that has no pools counts as empty. HasPools comes first so that the counts are read
// only when there are pools to ask.
bool PoolsEmpty() {
    return !gWeilerClipper.HasPools() ||
           (gWeilerClipper.Vertices().Count() == 0 && gWeilerClipper.Edges().Count() == 0);
}

}  // namespace

// Two squares of area 100 share the 5 by 5 corner from (5, 5) to (10, 10), so the union is 100 +
// 100 - 25 = 175, each difference 100 - 25 = 75 and the intersection 25.
TEST(WeilerOperations, TwoOverlappingSquares) {
    auto a = PolygonPath({Rect(0, 0, 10, 10)});
    auto b = PolygonPath({Rect(5, 5, 15, 15)});
    const GraphAttr attributes = FillAttributes(false);
    struct Case {
        int operation;
        double area;
        std::size_t contours;
    };
    for (const Case& c : {Case{clipop::kUnite, 175.0, 1}, Case{clipop::kFrontMinusBack, 75.0, 1},
                          Case{clipop::kBackMinusFront, 75.0, 1}, Case{clipop::kIntersect, 25.0, 1}}) {
        // Names the operation in the message of a failure inside the loop, where the line alone
        // would not tell the four cases apart.
        SCOPED_TRACE(c.operation);
        std::unique_ptr<PathComp> result = gWeilerClipper.Combine(a.get(), b.get(), &attributes, c.operation);
        ASSERT_TRUE(result);
        EXPECT_EQ(static_cast<std::size_t>(result->SegmentCount()), c.contours);
        // With a single contour the signed area, whichever way it runs, and the filled area must
        // both give the expected number.
        EXPECT_NEAR(std::fabs(ContourAreas(*result)[0]), c.area, 1e-3);
        EXPECT_NEAR(PathArea(result.get()), c.area, 1e-3);
        ExpectRegionOnOneSide(*result);
        // Asked while the result is still held, so a finished path must not keep anything in the
        // pools.
        EXPECT_TRUE(PoolsEmpty());
    }
    // The difference keeps the first square's corner outside the second.
    std::unique_ptr<PathComp> minus = gWeilerClipper.Combine(a.get(), b.get(), &attributes, clipop::kFrontMinusBack);
    ASSERT_TRUE(minus);
    const std::vector<Contour> outline = Outlines(*minus);
    // Both differences have area 75, so only points can tell which operand was subtracted: (2, 2)
    // lies in the first square alone and must stay, (7, 7) lies in both and must go.
    EXPECT_TRUE(InsideOutlines(outline, false, 2, 2));
    EXPECT_FALSE(InsideOutlines(outline, false, 7, 7));
}

TEST(WeilerOperations, SquareInsideAnotherGivesAHoleRunningTheOtherWay) {
    auto outer = PolygonPath({Rect(0, 0, 20, 20)});
    auto inner = PolygonPath({Rect(5, 5, 15, 15)});
    const GraphAttr attributes = FillAttributes(false);
    std::unique_ptr<PathComp> result = gWeilerClipper.Combine(outer.get(), inner.get(), &attributes,
                                                              clipop::kFrontMinusBack);
    ASSERT_TRUE(result);
    // An ASSERT, since areas[1] is read below. The same holds wherever contours are indexed.
    ASSERT_EQ(result->SegmentCount(), 2);
    const std::vector<double> areas = ContourAreas(*result);
    // Without their signs the outline (400) and the hole (100) add up to 500; the region filled
    // between them is 400 - 100 = 300. The negative product shows that the two run opposite ways.
    EXPECT_NEAR(std::fabs(areas[0]) + std::fabs(areas[1]), 500.0, 1e-3);
    EXPECT_LT(areas[0] * areas[1], 0.0);
    EXPECT_NEAR(PathArea(result.get()), 300.0, 1e-3);
    ExpectRegionOnOneSide(*result);
    // Inner minus outer leaves nothing.
    EXPECT_FALSE(gWeilerClipper.Combine(inner.get(), outer.get(), &attributes, clipop::kFrontMinusBack));
}

// The path crosses itself at (5, 5) and makes two triangles of area 25 that run opposite ways, so
// its own signed area is 0. After cleaning both must run the same way and add up to 50.
TEST(WeilerOperations, FigureEightCleanedTurnsBothLoopsTheSameWay) {
    auto eight = PolygonPath({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}});
    std::unique_ptr<PathComp> result = gWeilerClipper.Clean(eight.get());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->SegmentCount(), 1);
    // The loops no longer cancel: the signed area is the whole area.
    EXPECT_NEAR(std::fabs(ContourAreas(*result)[0]), 50.0, 1e-3);
    // The crossing (5, 5) is passed twice and the four given corners once each, which makes the
    // six.
    EXPECT_EQ(result->NodeCount(), 7);  // six corners passed and the closing node
    ExpectRegionOnOneSide(*result);
}

// The five-pointed star winds twice around its central pentagon. The non-zero rule fills that
// pentagon and the even-odd rule leaves it out, so one outline must clean to two different
// results.
TEST(WeilerOperations, StarUnderEachFillRule) {
    Contour star;
    for (int k = 0; k < 5; ++k) {
        // Steps of 144 degrees from the top visit every second corner of a regular pentagon, which
        // makes the sides cross.
        const double angle = M_PI / 2 + k * 4 * M_PI / 5;
        star.push_back(FloatPoint{static_cast<float>(50 * std::cos(angle)), static_cast<float>(50 * std::sin(angle))});
    }
    const double full = PathArea(PolygonPath({star}, false).get());
    const double evenOddArea = PathArea(PolygonPath({star}, true).get());
    // Checks the fixture itself: if the two rules filled the same area, the cases below would not
    // tell them apart.
    ASSERT_GT(full, evenOddArea);

    // The temporary path lives until the end of the full expression, so the pointer stays valid
    // for the whole call to Clean.
    std::unique_ptr<PathComp> nonZero = gWeilerClipper.Clean(PolygonPath({star}, false).get());
    ASSERT_TRUE(nonZero);
    EXPECT_EQ(nonZero->SegmentCount(), 1);
    EXPECT_NEAR(PathArea(nonZero.get()), full, 1e-2);
    // The raw star's signed area would count the pentagon twice. A signed area equal to the filled
    // one shows that the inner sides are gone.
    EXPECT_NEAR(std::fabs(ContourAreas(*nonZero)[0]), full, 1e-2);

    std::unique_ptr<PathComp> evenOdd = gWeilerClipper.Clean(PolygonPath({star}, true).get());
    ASSERT_TRUE(evenOdd);
    // One contour around the five tips and one around the pentagon, as a hole running the other
    // way.
    ASSERT_EQ(evenOdd->SegmentCount(), 2);
    const std::vector<double> areas = ContourAreas(*evenOdd);
    EXPECT_LT(areas[0] * areas[1], 0.0);
    EXPECT_NEAR(PathArea(evenOdd.get()), evenOddArea, 1e-2);
    ExpectRegionOnOneSide(*evenOdd);
}

// Squares a and b share the whole side x = 10, and c is the lower half of a. A shared side must
// either vanish from the result or appear in it once, never as two contours lying on each other.
TEST(WeilerOperations, CoincidentEdgesBoundTheResultOnce) {
    auto a = PolygonPath({Rect(0, 0, 10, 10)});
    auto b = PolygonPath({Rect(10, 0, 20, 10)});
    auto c = PolygonPath({Rect(0, 0, 10, 5)});
    const GraphAttr attributes = FillAttributes(false);
    std::unique_ptr<PathComp> joined = gWeilerClipper.Combine(a.get(), b.get(), &attributes, clipop::kUnite);
    ASSERT_TRUE(joined);
    // The common side has the region on both sides of it, so it must drop out and leave one 20 by
    // 10 rectangle.
    EXPECT_EQ(joined->SegmentCount(), 1);
    EXPECT_NEAR(std::fabs(ContourAreas(*joined)[0]), 200.0, 1e-3);
    // Three sides shared with the half square.
    std::unique_ptr<PathComp> lower = gWeilerClipper.Combine(a.get(), c.get(), &attributes, clipop::kIntersect);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->SegmentCount(), 1);
    EXPECT_NEAR(PathArea(lower.get()), 50.0, 1e-3);
    std::unique_ptr<PathComp> upper = gWeilerClipper.Combine(a.get(), c.get(), &attributes, clipop::kFrontMinusBack);
    ASSERT_TRUE(upper);
    EXPECT_NEAR(PathArea(upper.get()), 50.0, 1e-3);
    // Both halves have area 50, so a point in the lower half shows that the upper one was kept.
    EXPECT_FALSE(InsideOutlines(Outlines(*upper), false, 5, 2));
}

TEST(WeilerGraph, EdgesAtAVertexOfThreeAreLinkedInAngularOrder) {
    // This test fills the pools by hand, without operands, so they have to exist before the
    // references below are taken.
    ASSERT_TRUE(gWeilerClipper.EnsurePools());
    ClipVertexPool& vertices = gWeilerClipper.Vertices();
    ClipEdgePool& edges = gWeilerClipper.Edges();
    const std::uint32_t centre = vertices.FindOrAdd({0, 0});
    const FloatPoint ends[3] = {{1, 0}, {0, 1}, {-1, -1}};  // angles 0, 90, -135 degrees
    std::uint32_t ids[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t far = vertices.FindOrAdd(ends[k]);
        ids[k] = edges.Add(0, clipkind::kLine);
        // The last argument says which end of the edge lies at the vertex: end 0 at the centre,
        // end 1 at the far point. The link slots checked below are chosen by the same end number.
        vertices[centre].Attach(centre, edges, ids[k], 0);
        vertices[far].Attach(far, edges, ids[k], 1);
    }
    vertices.OrderEdges(edges, centre);
    // Around the centre: -135, 0, 90 degrees.
    const std::uint32_t ring[3] = {ids[2], ids[0], ids[1]};
    for (int k = 0; k < 3; ++k) {
        const ClipEdge& e = edges[ring[k]];
        // Slot (0, end) holds the next edge counter-clockwise and slot (1, end) the previous one,
        // and the ring closes on itself. For k = 0, the edge at -135 degrees, next is the one at 0
        // and previous the one at 90. The edges were attached as 0, 90, -135, so this order can't
        // come from attaching alone.
        EXPECT_EQ(e.links[ClipEdge::LinkSlot(0, 0)], ring[(k + 1) % 3]);
        EXPECT_EQ(e.links[ClipEdge::LinkSlot(1, 0)], ring[(k + 2) % 3]);
    }
    // A vertex of one edge is left alone.
    vertices.OrderEdges(edges, 1);
    // Vertex 1 is the far end of the first edge, the second vertex added to empty pools. A lone
    // edge there must keep its empty link and not be linked to itself.
    EXPECT_EQ(edges[ids[0]].links[ClipEdge::LinkSlot(0, 1)], kClipNone);
    // The clipper is shared by the tests: entries left here would upset the later counts and fixed
    // indices.
    gWeilerClipper.ResetClipPools();
}

// The return value counts the meeting points. Row i of t holds the i-th one, as its parameter on
// the first segment and then on the second, both from 0 to 1.
TEST(WeilerGraph, SegmentsCrossAndOverlap) {
    float t[2][2];
    ASSERT_EQ(IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0}, t), 1);
    EXPECT_FLOAT_EQ(t[0][0], 0.5f);
    EXPECT_FLOAT_EQ(t[0][1], 0.5f);
    EXPECT_EQ(IntersectSegments({0, 0}, {1, 1}, {5, 0}, {6, 1}, t), 0);
    // Collinear overlap: the two ends of the overlap, on both segments.
    ASSERT_EQ(IntersectSegments({0, 0}, {10, 0}, {5, 0}, {15, 0}, t), 2);
    // The overlap runs from x = 5 to x = 10. Its first end is halfway along A and at B's start,
    // its second at A's end and halfway along B.
    EXPECT_FLOAT_EQ(t[0][0], 0.5f);
    EXPECT_FLOAT_EQ(t[0][1], 0.0f);
    EXPECT_FLOAT_EQ(t[1][0], 1.0f);
    EXPECT_FLOAT_EQ(t[1][1], 0.5f);
    // Against the direction of travel of B.
    ASSERT_EQ(IntersectSegments({0, 0}, {0, 10}, {0, 15}, {0, 5}, t), 2);
    // The pairs follow A's direction even when B runs against it: y = 5 comes first, halfway up A
    // and at B's end.
    EXPECT_FLOAT_EQ(t[0][0], 0.5f);
    EXPECT_FLOAT_EQ(t[0][1], 1.0f);
    // Touching end to end in a line: one pair.
    ASSERT_EQ(IntersectSegments({0, 0}, {10, 0}, {10, 0}, {20, 0}, t), 1);
    // The overlap has shrunk to the point (10, 0), which must be reported once and not as two
    // equal ends.
    EXPECT_FLOAT_EQ(t[0][0], 1.0f);
    EXPECT_FLOAT_EQ(t[0][1], 0.0f);
    EXPECT_EQ(IntersectSegments({0, 0}, {10, 0}, {0, 1}, {10, 1}, t), 0);
}

// Runs the stages one at a time, so that the pools can be looked at between building the graph and
// cutting it. The operands must be set before BuildGraph.
TEST(WeilerGraph, CrossingsCutEdgesAndANearOneSnapsToTheVertex) {
    ASSERT_TRUE(gWeilerClipper.EnsurePools());
    // A square crossed by a thin triangle: four crossings, two on one side.
    auto square = PolygonPath({Rect(0, 0, 10, 10)});
    auto spike = PolygonPath({{{-5, 2}, {15, 3}, {15, 4}}});
    gWeilerClipper.SetOperands(square.get(), spike.get());
    gWeilerClipper.BuildGraph();
    EXPECT_EQ(gWeilerClipper.Edges().Count(), 7u);
    EXPECT_EQ(gWeilerClipper.Vertices().Count(), 7u);
    gWeilerClipper.IntersectAndClassify();
    // Each crossing cut both edges once.
    EXPECT_EQ(gWeilerClipper.Edges().Count(), 15u);
    EXPECT_EQ(gWeilerClipper.Vertices().Count(), 11u);
    gWeilerClipper.ResetClipPools();

    // A crossing 0.0004 along the square's bottom edge snaps to its corner.
    auto needle = PolygonPath({{{0.004f, -5}, {0.004f, 5}, {-3, 5}}});
    gWeilerClipper.SetOperands(square.get(), needle.get());
    gWeilerClipper.BuildGraph();
    gWeilerClipper.IntersectAndClassify();
    // The crossing lies on the corner vertex (0, 0): the bottom edge keeps
    // its ends.
    const ClipEdge& bottom = gWeilerClipper.Edges()[0];
    // Edge 0 is the first side of operand 0 and keeps its index through the cutting. A cut at
    // 0.0004 of its length would have moved one of its ends to x = 0.004.
    EXPECT_EQ(gWeilerClipper.Vertices().Position(bottom.start), (FloatPoint{0, 0}));
    EXPECT_EQ(gWeilerClipper.Vertices().Position(bottom.end), (FloatPoint{10, 0}));
    // The crossing with the left side lies on the needle's corner (0.004, 5).
    EXPECT_EQ(gWeilerClipper.Vertices().Count(), 7u);
    // Counts by following First and Next up to kClipNone, and takes only the edges that came from
    // the square.
    std::uint32_t squareEdges = 0;
    for (std::uint32_t e = gWeilerClipper.Edges().First(); e != kClipNone; e = gWeilerClipper.Edges().Next(e)) {
        squareEdges += gWeilerClipper.Edges()[e].operand == 0;
    }
    // Only the left side is cut, at the needle's corner, so the four sides become five edges.
    EXPECT_EQ(squareEdges, 5u);
    // The bottom side, the lower piece of the left side and the two pieces of the needle's edge
    // that was cut here.
    EXPECT_EQ(gWeilerClipper.Vertices()[bottom.start].count, 4u);
    gWeilerClipper.ResetClipPools();
    // The operands are owned by this test and die with it, so the shared clipper must not be left
    // set to them.
    gWeilerClipper.SetOperands(nullptr, nullptr);
}

TEST(WeilerGraph, LoopingAndClosedCubicsEnterAsTwoEdges) {
    ASSERT_TRUE(gWeilerClipper.EnsurePools());
    // A cubic that loops over itself, closed by a line.
    auto loop = NodePath({{{0, 0, pointtype::kBezier},
                           {30, 20, pointtype::kControl1},
                           {-10, 20, pointtype::kControl2},
                           {20, 0, pointtype::kLine},
                           {0, 0, pointtype::kClosing}}});
    gWeilerClipper.SetOperands(loop.get(), nullptr);
    gWeilerClipper.BuildGraph();
    // The cubic gives two edges and the closing line from (20, 0) to (0, 0) the third.
    EXPECT_EQ(gWeilerClipper.Edges().Count(), 3u);
    EXPECT_EQ(gWeilerClipper.Edges()[0].kind, clipkind::kCubic);
    EXPECT_EQ(gWeilerClipper.Edges()[1].kind, clipkind::kCubic);
    gWeilerClipper.ResetClipPools();
    // A closed cubic alone: two halves cut at 0.5, which meet again.
    auto drop = NodePath({{{0, 0, pointtype::kBezier},
                           {20, 20, pointtype::kControl1},
                           {-20, 20, pointtype::kControl2},
                           {0, 0, pointtype::kClosing}}});
    gWeilerClipper.SetOperands(drop.get(), nullptr);
    gWeilerClipper.BuildGraph();
    ASSERT_EQ(gWeilerClipper.Edges().Count(), 2u);
    // The halves share both their vertices and form a ring: each ends where the other starts.
    EXPECT_EQ(gWeilerClipper.Edges()[0].end, gWeilerClipper.Edges()[1].start);
    EXPECT_EQ(gWeilerClipper.Edges()[1].end, gWeilerClipper.Edges()[0].start);
    gWeilerClipper.ResetClipPools();
    gWeilerClipper.SetOperands(nullptr, nullptr);
    std::unique_ptr<PathComp> cleaned = gWeilerClipper.Clean(drop.get());
    ASSERT_TRUE(cleaned);
    // The tolerance is half a percent of the area. The drop encloses about 120, so about 0.6 is
    // allowed.
    EXPECT_NEAR(PathArea(cleaned.get()), PathArea(drop.get()), 0.005 * PathArea(drop.get()));
}

TEST(WeilerPools, EmptyAfterEveryRunAFailedOneIncluded) {
    // A polygon of more edges than the pools' first capacity makes them grow.
    Contour many;
    for (int k = 0; k < 700; ++k) {
        const double angle = 2 * M_PI * k / 700;
        many.push_back(FloatPoint{static_cast<float>(100 * std::cos(angle)), static_cast<float>(100 * std::sin(angle))});
    }
    auto big = PolygonPath({many});
    auto square = PolygonPath({Rect(0, 0, 200, 200)});
    const GraphAttr attributes = FillAttributes(false);
    ASSERT_TRUE(gWeilerClipper.Combine(big.get(), square.get(), &attributes, clipop::kIntersect));
    EXPECT_TRUE(PoolsEmpty());
    // Read after the run has emptied the pools: emptying them leaves the grown capacity in place.
    EXPECT_GE(gWeilerClipper.Edges().Capacity(), 700u);

    // Freeing the pools makes the next run allocate them again, so that the limited heap is met
    // while they are being built.
    gWeilerClipper.FreeClipPools();
    // Old alerts would otherwise let the check of the last one pass without this run having raised
    // any.
    seam::ClearRecordedAlerts();
    // The heap fails once the pools and a few incidence arrays exist.
    RuntimeHeapTestFailAfter(40);
    std::unique_ptr<PathComp> failed = gWeilerClipper.Combine(big.get(), square.get(), &attributes, clipop::kUnite);
    // The heap must work again before the last run below, which is expected to succeed.
    RuntimeHeapTestReset();
    EXPECT_FALSE(failed);
    EXPECT_TRUE(PoolsEmpty());
    // Stops the test here if nothing was recorded, as back() on an empty list is undefined.
    ASSERT_FALSE(seam::RecordedAlerts().empty());
    EXPECT_EQ(seam::RecordedAlerts().back(), "Clipper failed");
    // The next run works again.
    EXPECT_TRUE(gWeilerClipper.Combine(big.get(), square.get(), &attributes, clipop::kUnite));
    EXPECT_TRUE(PoolsEmpty());
}

TEST(WeilerPools, ARunAfterALargerOneGivesWhatAFreshClipperGives) {
    // The larger run leaves its working arrays bigger than the next run's
    // graph: the edges the next run's cuts make must start with nothing of it.
    std::mt19937 rng(77);
    Contour starA, starB;
    for (int k = 0; k < 300; ++k) {
        const double angle = 2 * M_PI * k / 300;
        // Radii from 45 to 449 drawn anew at each step give long spikes, so the two stars cross
        // very often. The two draws are made in the order written, which keeps the shapes the same
        // for the seed.
        const double ra = 45 + static_cast<double>(rng() % 405u), rb = 45 + static_cast<double>(rng() % 405u);
        starA.push_back(FloatPoint{static_cast<float>(500 + ra * std::cos(angle)), static_cast<float>(500 + ra * std::sin(angle))});
        starB.push_back(FloatPoint{static_cast<float>(560 + rb * std::cos(angle)), static_cast<float>(540 + rb * std::sin(angle))});
    }
    auto largeA = PolygonPath({starA}), largeB = PolygonPath({starB});
    const GraphAttr attributes = FillAttributes(false);
    for (int round = 0; round < 6; ++round) {
        auto a = PolygonPath({RandomPolygon(rng, 14, 100)}), b = PolygonPath({RandomPolygon(rng, 14, 100, 20, 10)});
        // Both are made anew in each round, so fresh has run nothing before and the shared
        // clipper's past plays no part.
        WeilerClipper fresh, used;
        ASSERT_TRUE(used.Combine(largeA.get(), largeB.get(), &attributes, clipop::kUnite));
        const std::unique_ptr<PathComp> expected = fresh.Combine(a.get(), b.get(), &attributes, clipop::kIntersect);
        const std::unique_ptr<PathComp> got = used.Combine(a.get(), b.get(), &attributes, clipop::kIntersect);
        // Compares bit for bit, not within a tolerance. Two missing results count as equal, so a
        // round whose polygons don't meet still passes.
        EXPECT_TRUE(SameNodes(got.get(), expected.get())) << "round " << round;
    }
}

// An empty result is a null pointer, not a path without segments, so callers must test it before
// use.
TEST(WeilerOperations, NothingToTraceGivesNoPath) {
    auto a = PolygonPath({Rect(0, 0, 10, 10)});
    auto far = PolygonPath({Rect(20, 20, 30, 30)});
    const GraphAttr attributes = FillAttributes(false);
    EXPECT_FALSE(gWeilerClipper.Combine(a.get(), far.get(), &attributes, clipop::kIntersect));
    std::unique_ptr<PathComp> both = gWeilerClipper.Combine(a.get(), far.get(), &attributes, clipop::kUnite);
    ASSERT_TRUE(both);
    // Squares that don't touch stay two contours, and the region must lie on the same side of
    // both.
    EXPECT_EQ(both->SegmentCount(), 2);
    ExpectRegionOnOneSide(*both);
    // A flat path (a line there and back) cleans to nothing.
    auto flat = PolygonPath({{{0, 0}, {10, 0}, {5, 0}}});
    EXPECT_FALSE(gWeilerClipper.Clean(flat.get()));
}

// Coefficients go from the highest power down. Leading zeros lower the degree, so the same call
// also solves quadratics, lines and constants.
TEST(WeilerSolvers, RootsAndAxisCrossings) {
    double roots[3];
    // (t - 1)(t - 2)(t - 3)
    ASSERT_EQ(SolveCubic(1, -6, 11, -6, roots), 3);
    // The roots are sorted first because the test does not rely on the order they come in.
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1, 1e-9);
    EXPECT_NEAR(roots[1], 2, 1e-9);
    EXPECT_NEAR(roots[2], 3, 1e-9);
    // With the leading zero this is t^2 - 3t + 2, whose roots are 1 and 2. The next call has only
    // the constant 2 left, which is never zero, and the one after is 2t - 1 with the root 0.5.
    ASSERT_EQ(SolveCubic(0, 1, -3, 2, roots), 2);
    EXPECT_EQ(SolveCubic(0, 0, 0, 2, roots), 0);
    ASSERT_EQ(SolveCubic(0, 0, 2, -1, roots), 1);
    EXPECT_DOUBLE_EQ(roots[0], 0.5);
    EXPECT_EQ(SolveQuadratic(0, 1, roots), 0);
    // A cubic crossing y = 0 upwards once at its middle.
    const FloatPoint up[4] = {{-1, -1}, {0, -1}, {0, 1}, {1, 1}};
    double xs[3];
    FloatPoint tangents[3];
    // At t = 0.5 the heights give (-1 - 3 + 3 + 1) / 8 = 0, and x is 0 there too. The tangent's
    // positive y marks the crossing as upward.
    ASSERT_EQ(CubicAxisCrossings(up, xs, tangents), 1);
    EXPECT_NEAR(xs[0], 0.0, 1e-9);
    EXPECT_GT(tangents[0].y, 0.0f);
    // Starting on the axis: counted only when it leaves upwards.
    const FloatPoint fromAxisUp[4] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}};
    EXPECT_EQ(CubicAxisCrossings(fromAxisUp, xs, tangents), 1);
    const FloatPoint fromAxisDown[4] = {{0, 0}, {1, -1}, {2, -1}, {3, -2}};
    EXPECT_EQ(CubicAxisCrossings(fromAxisDown, xs, tangents), 0);
}

TEST(WeilerPools, GraphsPastSixteenBitIndices) {
    // 70,000 vertices and edges: more than 16-bit indices could name.
    constexpr int kCorners = 70000;
    Contour ring;
    for (int k = 0; k < kCorners; ++k) {
        const double angle = 2 * M_PI * k / kCorners;
        ring.push_back(FloatPoint{static_cast<float>(2000 * std::cos(angle)), static_cast<float>(2000 * std::sin(angle))});
    }
    auto disc = PolygonPath({ring});
    // The rectangle reaches past the disc on three sides, so only its side x = 0 cuts, through the
    // ring's top and bottom corners up to rounding.
    auto half = PolygonPath({Rect(0, -3000, 3000, 3000)});
    const GraphAttr attributes = FillAttributes(false);
    std::unique_ptr<PathComp> right = gWeilerClipper.Combine(disc.get(), half.get(), &attributes, clipop::kIntersect);
    ASSERT_TRUE(right);
    // The capacity outlasts the run, so it still shows that the pools grew past 65535, the largest
    // 16-bit index.
    EXPECT_GT(gWeilerClipper.Edges().Capacity(), 65535u);
    EXPECT_EQ(right->SegmentCount(), 1);
    // Half of the ring's own polygon area is expected, not half of the true circle's. The
    // tolerance scales with that area, since the float coordinates reach 2000.
    EXPECT_NEAR(std::fabs(ContourAreas(*right)[0]), std::fabs(SignedArea(ring)) / 2, 1e-4 * std::fabs(SignedArea(ring)));
    EXPECT_TRUE(PoolsEmpty());
}
