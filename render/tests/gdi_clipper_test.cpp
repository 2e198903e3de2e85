// The polygon clipper: the ring operation on the classic cases, crossings
// near vertices, holes and their bridges, self-crossings and pinch points,
// the even-odd combination, and a seeded comparison with Clipper.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/failure_frames.h"
#include "render/polygon_set.h"
#include "render/tests/gdi_clipper_support.h"

using namespace gdi_test;

namespace {

struct Combined {
    GdiPolygonList aOnly, bOnly, common;
};

Combined Combine(const GdiPolygon& a, const GdiPolygon& b) {
    PolyRingList l1, l2, l3;
    // The argument rings are temporaries that end with this statement, so the lists read
    // afterwards have to stand on their own nodes.
    CombineRings(*MakeRing(a), *MakeRing(b), &l1, &l2, &l3);
    Combined out;
    for (const auto& r : l1) out.aOnly.push_back(RingToPolygon(*r));
    for (const auto& r : l2) out.bOnly.push_back(RingToPolygon(*r));
    for (const auto& r : l3) out.common.push_back(RingToPolygon(*r));
    return out;
}

// Results must run clockwise with y up, which makes the signed area negative; zero is let through
// for a sliver without area. The polygons must not be empty: front() needs a point, and IsSimple
// counts on the last one repeating the first.
void ExpectSimpleAndOriented(const GdiPolygonList& polygons) {
    for (const GdiPolygon& polygon : polygons) {
        EXPECT_TRUE(IsSimple(polygon));
        EXPECT_LE(SignedArea(polygon), 0.0);
        EXPECT_TRUE(polygon.front() == polygon.back());
    }
}

// Runs the body under a failure handler and returns the error it raised, or 0 when it finished. It
// takes a plain function pointer, so the lambdas passed in cannot capture.
std::int16_t FailureOf(void (*body)()) {
    std::int16_t error = 0;
    RGuarded([&] { body(); }, [&](RFailureFrame& frame) { error = frame.error; });
    return error;
}

}  // namespace

TEST(GdiRingTest, MakeRingDropsRepeatsAndTheClosingPoint) {
    std::int32_t count = 0;
    const auto ring = MakeRing({P(0, 0), P(0, 0), P(0, 5), P(5, 5), P(5, 5), P(0, 0)}, &count);
    // Six points shrink to (0, 0), (0, 5) and (5, 5): two neighbours repeat, and the last point
    // equals the first. Turning the ring back into a polygon adds the closing point again, hence
    // 4.
    EXPECT_EQ(count, 3);
    const GdiPolygon back = RingToPolygon(*ring);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_TRUE(back.front() == back.back());
    EXPECT_FALSE(RingIsPositive(*ring));  // clockwise with y up
    ring->Reverse();
    EXPECT_TRUE(RingIsPositive(*ring));
    // Reversing also moves the start: the former last node, (5, 5), is now the first.
    EXPECT_TRUE(ring->first->point == P(5, 5));
}

TEST(GdiRingTest, ContainsByTheEvenOddRuleAlongEitherAxis) {
    const auto ring = MakeRing({P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(5, 5)});  // a notch down to (5, 5)
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {{2, 8, true}, {5, 2, false}, {5, 5, true} /* a vertex */, {11, 5, false}, {9, 8, true}};
    for (const Case& c : cases) {
        // Both axes must agree. For (5, 2) the row to the right crosses the notch's slope at x 8
        // and the edge at x 10, an even number, so it is outside; the column above it runs
        // straight through the vertex (5, 5), the delicate case for counting.
        for (int axis = 0; axis < 2; ++axis) {
            EXPECT_EQ(RingContains(*ring, P(c.x, c.y), axis), c.inside) << c.x << "," << c.y << " axis " << axis;
        }
    }
}

TEST(GdiRingTest, TheClassicPairs) {
    struct Case {
        const char* name;
        GdiPolygon a, b;
        std::size_t aOnly, bOnly, common;
        double aOnlyArea, bOnlyArea, commonArea;
    } cases[] = {
        {"corner overlap", Box(0, 0, 10, 10), Box(5, 5, 15, 15), 1, 1, 1, 75, 75, 25},
        {"b inside a", Box(0, 0, 10, 10), Box(3, 3, 7, 7), 2, 0, 1, 84, 0, 16},
        {"a inside b", Box(3, 3, 7, 7), Box(0, 0, 10, 10), 0, 2, 1, 0, 84, 16},
        {"disjoint", Box(0, 0, 4, 4), Box(6, 6, 9, 9), 1, 1, 0, 16, 9, 0},
        {"sharing part of an edge", Box(0, 0, 10, 10), Box(10, 2, 20, 8), 1, 1, 0, 100, 60, 0},
        {"a cross", Box(0, 4, 10, 6), Box(4, 0, 6, 10), 2, 2, 1, 16, 16, 4},
    };
    // The counts and areas follow from the boxes. A box inside the other leaves 100 - 16 = 84,
    // delivered as two pieces because a ring cannot hold a hole. The cross has two bars of 20
    // sharing 4, so 16 remains of both, cut in two. Touching along an edge yields no common piece.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Combined r = Combine(c.a, c.b);
        EXPECT_EQ(r.aOnly.size(), c.aOnly);
        EXPECT_EQ(r.bOnly.size(), c.bOnly);
        EXPECT_EQ(r.common.size(), c.common);
        EXPECT_NEAR(TotalArea(r.aOnly), c.aOnlyArea, 1e-2);
        EXPECT_NEAR(TotalArea(r.bOnly), c.bOnlyArea, 1e-2);
        EXPECT_NEAR(TotalArea(r.common), c.commonArea, 1e-2);
        ExpectSimpleAndOriented(r.aOnly);
        ExpectSimpleAndOriented(r.bOnly);
        ExpectSimpleAndOriented(r.common);
    }
}

TEST(GdiRingTest, ACrossingNearAVertexReusesIt) {
    // b's edge meets a's right edge 0.05 below a's vertex at (10, 5).
    const auto a = MakeRing({P(0, 0), P(0, 10), P(10, 10), P(10, 5), P(10, 0)});
    const auto b = MakeRing({P(8, 4.95), P(12, 4.95), P(12, 2), P(8, 2)});
    EXPECT_GT(InsertCrossings(*a, *b), 0);
    EXPECT_EQ(a->Count(), 6);  // (10, 5) stands for the first crossing; the second is new
    // The lower edge of b crosses at (10, 2), far from any vertex of a, so a grows from 5 to 6. No
    // vertex of b is near either crossing, so b gains two nodes, from 4 to 6.
    EXPECT_EQ(b->Count(), 6);
    int partnered = 0;
    // A crossing is recorded as a node on both rings, tied through partner, so a has one partnered
    // node for either crossing, the reused vertex included.
    for (PolyNode* n = a->first; n; n = n->next) partnered += n->partner != nullptr;
    EXPECT_EQ(partnered, 2);
}

TEST(GdiRingTest, HolesAreCutAlongTwoBridgesOrRefused) {
    PolyRingList parts;
    // Two cuts from the hole to the outer ring divide the area between them into two plain
    // polygons, together 100 - 16 = 84.
    CutHole(*MakeRing(Box(0, 0, 10, 10)), *MakeRing(Box(3, 3, 7, 7)), parts);
    ASSERT_EQ(parts.size(), 2u);
    GdiPolygonList polygons;
    for (const auto& r : parts) polygons.push_back(RingToPolygon(*r));
    EXPECT_NEAR(TotalArea(polygons), 84, 1e-2);
    ExpectSimpleAndOriented(polygons);
    // A "hole" around the outer ring reaches it from nowhere: a failure, not
    // the outer ring with the hole filled.
    EXPECT_EQ(FailureOf([] {
                  PolyRingList out;
                  CutHole(*MakeRing(Box(40, 40, 60, 60)), *MakeRing(Box(0, 0, 100, 100)), out);
              }),
              kErrGeneral);
}

TEST(GdiRingTest, AFigureEightSplitsIntoTwoClockwiseRings) {
    PolyRingList out;
    // A bow-tie: the edges (0,0)-(10,10) and (10,0)-(0,10) cross at (5, 5).
    EXPECT_TRUE(SimplifyRing(*MakeRing({P(0, 0), P(10, 10), P(10, 0), P(0, 10)}), out));
    // The two triangles have base 10 and height 5, 25 apiece. They wind in opposite directions in
    // the input, where the signed area adds up to 0, so one has to be turned to make both
    // clockwise.
    ASSERT_EQ(out.size(), 2u);
    GdiPolygonList polygons;
    for (const auto& r : out) polygons.push_back(RingToPolygon(*r));
    EXPECT_NEAR(TotalArea(polygons), 50, 1e-2);
    ExpectSimpleAndOriented(polygons);
    PolyRingList none;
    // A ring without crossings gives false and leaves the list empty, so the caller has to go on
    // with the ring it passed in.
    EXPECT_FALSE(SimplifyRing(*MakeRing(Box(0, 0, 1, 1)), none));
    EXPECT_TRUE(none.empty());
}

TEST(GdiRingTest, TheCrossingMatrixIsSizedIn64BitsAndBounded) {
    // The matrix takes one bit per pair of nodes. 46341 squared is 2147488281, just past what a
    // signed 32-bit integer holds, and the size comes to 268436036 bytes.
    EXPECT_EQ(CrossingMatrix::ByteSize(46341), (std::int64_t{46341} * 46341 + 7) / 8);
    EXPECT_GT(CrossingMatrix::ByteSize(46341), std::int64_t{1} << 28);
    EXPECT_EQ(FailureOf([] { CrossingMatrix m(kMaxCrossingMatrixNodes + 1); }), kErrNoMemory);
}

TEST(GdiPolygonSetTest, NormalisingSplitsCrossingsAndPinchPoints) {
    // The shared-point case is two squares of 25. In the last case the inner loop is a triangle of
    // base 2 and height 3, so 100 - 3 = 97 remains, in two pieces.
    struct Case {
        const char* name;
        GdiPolygon polygon;
        std::size_t polygons;
        double area;
    } cases[] = {
        {"repeated and closing points", {P(0, 0), P(0, 0), P(0, 4), P(4, 4), P(4, 0), P(0, 0)}, 1, 16},
        {"a bow-tie", {P(0, 0), P(10, 10), P(10, 0), P(0, 10)}, 2, 50},
        // Two squares touching at (5, 5), visited as one loop.
        {"a figure eight through a shared point", {P(0, 0), P(0, 5), P(5, 5), P(5, 10), P(10, 10), P(10, 5), P(5, 5), P(5, 0)}, 2, 50},
        // A loop that returns inside the outer one: a keyhole-cut hole.
        {"a loop inside", {P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(5, 0), P(4, 3), P(6, 3), P(5, 0)}, 2, 97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSet set(c.polygon);
        // Building the set does no cleaning; the polygon is kept as given until Normalise has run
        // its stages, which the three flags then report.
        EXPECT_FALSE(set.SelfCrossingsResolved());
        set.Normalise();
        EXPECT_TRUE(set.DuplicatesRemoved() && set.SelfCrossingsResolved() && set.PinchPointsResolved());
        EXPECT_EQ(set.Polygons().size(), c.polygons);
        EXPECT_NEAR(TotalArea(set.Polygons()), c.area, 1e-2);
        ExpectSimpleAndOriented(set.Polygons());
    }
}

TEST(GdiPolygonSetTest, ClippingIgnoresRepeatsAndRefusesTooFewPoints) {
    GdiPolygonList plain, repeated, bowTie, tooFew;
    IntersectPolygons(plain, Box(0, 0, 10, 10), Box(5, 5, 15, 15));
    IntersectPolygons(repeated, {P(0, 0), P(0, 10), P(0, 10), P(10, 10), P(10, 0), P(0, 0)}, Box(5, 5, 15, 15));
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_NEAR(TotalArea(repeated), 25, 1e-2);
    // A bow-tie is split into its triangles before it is clipped.
    IntersectPolygons(bowTie, {P(0, 0), P(10, 10), P(10, 0), P(0, 10)}, Box(0, 0, 10, 4));
    EXPECT_EQ(bowTie.size(), 2u);
    // Below y 4 either triangle is as wide as its height above the base line, which gives 8 for
    // one and 16 for both.
    EXPECT_NEAR(TotalArea(bowTie), 16, 1e-2);
    // Two points enclose nothing; the result is an empty list and not a failure.
    IntersectPolygons(tooFew, Box(0, 0, 10, 10), {P(1, 1), P(5, 5)});
    EXPECT_TRUE(tooFew.empty());
}

TEST(GdiPolygonSetTest, EvenOddCombinationDeliversHolesAsKeyholes) {
    const GdiPolygonList two = EvenOddPolygons({Box(0, 0, 10, 10), Box(3, 3, 7, 7)});
    EXPECT_EQ(two.size(), 2u);
    EXPECT_NEAR(TotalArea(two), 84, 1e-2);
    ExpectSimpleAndOriented(two);
    // The innermost box is covered three times and so counts again: 84 + 4 = 88, one piece more
    // than before.
    const GdiPolygonList three = EvenOddPolygons({Box(0, 0, 10, 10), Box(3, 3, 7, 7), Box(4, 4, 6, 6)});
    EXPECT_EQ(three.size(), 3u);
    EXPECT_NEAR(TotalArea(three), 88, 1e-2);
    ExpectSimpleAndOriented(three);
    // Overlapping squares: the overlap is covered twice and left out.
    EXPECT_NEAR(TotalArea(EvenOddPolygons({Box(0, 0, 10, 10), Box(5, 5, 15, 15)})), 150, 1e-2);
}

namespace {

// Integer vertices in the order of their angle around a point: simple when
// the point is inside, crossing itself when it is not.
GdiPolygon RandomStar(std::mt19937& rng, bool simple) {
    // Centre and offset together stay within 600 of the origin, far inside the 16.16 range.
    std::uniform_int_distribution<int> count(3, 9), coord(-400, 400), centre(-200, 200);
    const int cx = centre(rng), cy = centre(rng);
    std::vector<std::pair<double, std::pair<int, int>>> points;
    const int n = count(rng);
    while (static_cast<int>(points.size()) < n) {
        const int x = cx + coord(rng), y = cy + coord(rng);
        // The centre itself has no direction, and two points at the same angle would leave their
        // order around it undecided, so both are drawn again.
        if (x == cx && y == cy) continue;
        const double angle = std::atan2(y - cy, x - cx);
        if (std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.first == angle; })) continue;
        points.push_back({angle, {x, y}});
    }
    // Rising angles run anticlockwise with y up, the opposite of what the clipper delivers, so the
    // inputs also try its reorientation.
    std::sort(points.begin(), points.end());
    // The first gap is the one that wraps from the last angle to the first. When the widest stays
    // below half a turn the centre lies inside and the polygon is simple; otherwise the simple
    // case starts over with a new centre.
    double widestGap = points.front().first + 2 * M_PI - points.back().first;
    for (std::size_t i = 1; i < points.size(); ++i) widestGap = std::max(widestGap, points[i].first - points[i - 1].first);
    if (simple && widestGap >= M_PI) return RandomStar(rng, simple);
    GdiPolygon polygon;
    for (const auto& p : points) polygon.push_back(P(p.second.first, p.second.second));
    return polygon;
}

ClipperLib::Path ToClipper(const GdiPolygon& polygon) {
    ClipperLib::Path path;
    // The raw fixed values serve as Clipper's integer coordinates, so nothing is rounded; areas
    // come out 65536 squared times too large and are scaled back in ClipperArea.
    for (const RFixedPoint& p : polygon) path.push_back({p.x.value, p.y.value});
    return path;
}

// Clipper's area of a ∩ b, or of a alone (its even-odd region) without b.
double ClipperArea(const GdiPolygon& a, const GdiPolygon* b) {
    ClipperLib::Clipper clipper;
    clipper.AddPath(ToClipper(a), ClipperLib::ptSubject, true);
    if (b) clipper.AddPath(ToClipper(*b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(b ? ClipperLib::ctIntersection : ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd,
                    ClipperLib::pftEvenOdd);
    double area = 0;
    // Clipper gives holes the opposite direction to outer rings, so their areas are negative and
    // the plain sum already leaves them out.
    for (const ClipperLib::Path& path : solution) area += ClipperLib::Area(path);
    return std::fabs(area) / 65536.0 / 65536.0;
}

}  // namespace

TEST(GdiPolygonSetTest, RandomPairsKeepTheirAreasAndMatchClipper) {
    std::mt19937 rng(62);
    for (int round = 0; round < 300; ++round) {
        // Simple a on even rounds and simple b on multiples of three bring up the four
        // combinations of simple and possibly crossing inputs.
        const GdiPolygon a = RandomStar(rng, round % 2 == 0);
        const GdiPolygon b = RandomStar(rng, round % 3 == 0);
        SCOPED_TRACE(testing::Message() << "round " << round);
        PolygonSet sa(a), sb(b);
        sa.Normalise();
        sb.Normalise();
        const PolygonSet common = sa.Intersect(sb);
        const PolygonSet aOnly = sa.Subtract(sb);
        const PolygonSet bOnly = sb.Subtract(sa);
        // Crossings that snap to a nearby vertex shift edges a little, and the area error grows
        // with edge length: perimeters of 1000 and 1000 allow 250.
        const double allowance = 0.125 * (Perimeter(sa.Polygons()[0]) + Perimeter(sb.Polygons()[0]));
        const double areaA = ClipperArea(a, nullptr), areaB = ClipperArea(b, nullptr);
        // What a keeps and what it shares with b must add up to a, whatever the independent
        // intersection check says; an area lost or counted twice shows up here.
        EXPECT_NEAR(TotalArea(aOnly.Polygons()) + TotalArea(common.Polygons()), areaA, allowance);
        EXPECT_NEAR(TotalArea(bOnly.Polygons()) + TotalArea(common.Polygons()), areaB, allowance);
        EXPECT_NEAR(TotalArea(common.Polygons()), ClipperArea(a, &b), allowance);
        ExpectSimpleAndOriented(common.Polygons());
        ExpectSimpleAndOriented(aOnly.Polygons());
        ExpectSimpleAndOriented(bOnly.Polygons());
        // Prints the two inputs and two of the results so that the pair can be rebuilt by hand,
        // then stops: HasFailure stays true, and later rounds would print as well.
        if (HasFailure()) {
            for (const GdiPolygon* q : {&a, &b}) {
                std::string text;
                for (const RFixedPoint& p : *q) text += " (" + std::to_string(X(p)) + "," + std::to_string(Y(p)) + ")";
                ADD_FAILURE() << text;
            }
            for (const GdiPolygon& q : aOnly.Polygons()) {
                std::string text;
                for (const RFixedPoint& p : q) text += " (" + std::to_string(X(p)) + "," + std::to_string(Y(p)) + ")";
                ADD_FAILURE() << "aOnly" << text;
            }
            for (const GdiPolygon& q : common.Polygons()) {
                std::string text;
                for (const RFixedPoint& p : q) text += " (" + std::to_string(X(p)) + "," + std::to_string(Y(p)) + ")";
                ADD_FAILURE() << "common" << text;
            }
            break;
        }
    }
}
