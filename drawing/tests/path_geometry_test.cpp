/*
 * Checks a path's geometry answers: containment, winding, orientation, flattening and bounds.
 * MakePath turns plain point lists into closed segments, and ReferenceCount counts ray crossings
 * over the polyline the path itself hands out, so the random tests compare the counting rule and
 * not the flattening. The remaining tests use small shapes whose answers can be worked out by
 * hand. Two kinds of state carry over between calls on one path: the cached polyline, which keeps
 * the zoom of its first request, and the record of a stroke mapping that gave no result, which
 * holds back another try.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/seams.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace {

#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

struct Outline {
    std::vector<FloatPoint> points;  // without the closing node
};

// A closed polyline path of the outlines, one segment each.
std::unique_ptr<PathComp> MakePath(const std::vector<Outline>& outlines, bool evenOdd) {
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
    for (const Outline& o : outlines) {
        for (FloatPoint p : o.points) nodes.push_back(PathPoint{p.x, p.y, pointtype::kLine});
        // The closing node repeats the first point, which is why each count is the number of
        // points plus one and why an outline must hold at least one point.
        nodes.push_back(PathPoint{o.points[0].x, o.points[0].y, pointtype::kClosing});
        counts.push_back(static_cast<std::int32_t>(o.points.size() + 1));
    }
    auto path = std::make_unique<PathComp>(static_cast<std::int32_t>(counts.size()), counts.data(),
                                           static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr, nullptr);
    if (evenOdd) path->attr.flags |= GraphAttr::kEvenOdd;
    return path;
}

// The reference: crossings of a horizontal ray in double precision over
// consecutive polyline points of each segment, with the usual half-open
// rule (an edge counts when one end lies above the ray and the other not).
struct Reference {
    int parity = 0;
    int winding = 0;
    double nearestEdge = 1e30;
};
Reference ReferenceCount(const PathPoint* pts, const std::vector<std::int32_t>& counts, double x, double y) {
    Reference r;
    std::int32_t start = 0;
    for (std::int32_t c : counts) {
        for (std::int32_t j = 0; j < c; ++j) {
            const PathPoint& a = pts[start + j];
            // The index wraps, joining the last point to the first. Where the polyline already
            // ends on its first point this edge has no length: t stays 0 and the half-open rule
            // skips it.
            const PathPoint& b = pts[start + (j + 1) % c];
            const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            r.nearestEdge = std::min(r.nearestEdge, std::hypot(ax + t * dx - x, ay + t * dy - y));
            // Horizontal edges are skipped here, so dy is not zero in the division below. A vertex
            // exactly on the ray counts as not above, so a ray passing through it from one edge to
            // the next counts it once.
            if ((ay > y) == (by > y)) continue;
            const double cx = ax + (y - ay) * dx / dy;
            if (cx <= x) continue;
            r.parity ^= 1;
            // An upward edge right of the point adds 1, a downward one takes 1 away. For a
            // clockwise square the right side runs down, so a point inside gets -1.
            r.winding += by > ay ? 1 : -1;
        }
        start += c;
    }
    return r;
}

std::vector<std::int32_t> SegmentCountsOf(const std::int32_t* counts, std::int32_t segments) {
    return std::vector<std::int32_t>(counts, counts + segments);
}

TEST(PathGeometry, ContainmentMatchesReferenceOnRandomPolygons) {
    std::mt19937 rng(20);
    std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
    for (int round = 0; round < 60; ++round) {
        std::vector<Outline> outlines(1 + round % 3);
        for (Outline& o : outlines) {
            const int n = 3 + static_cast<int>(rng() % 9);
            for (int i = 0; i < n; ++i) o.points.push_back(FloatPoint{coord(rng), coord(rng)});
        }
        for (bool evenOdd : {true, false}) {
            auto path = MakePath(outlines, evenOdd);
            std::int32_t count = 0;
            const std::int32_t* counts = nullptr;
            // pts serves all forty probes, so ContainsPoint and WindingAt get false as their last
            // argument: true asks for the polyline to be dropped.
            const PathPoint* pts = path->GetPolyline(count, counts, -1.0f);
            ASSERT_GT(count, 0);
            const auto segs = SegmentCountsOf(counts, path->SegmentCount());
            for (int k = 0; k < 40; ++k) {
                const float x = coord(rng), y = coord(rng);
                const Reference ref = ReferenceCount(pts, segs, x, y);
                if (ref.nearestEdge < 1e-2) continue;  // the two rules may differ on the outline
                const bool inside = evenOdd ? ref.parity != 0 : ref.winding != 0;
                EXPECT_EQ(path->ContainsPoint(x, y, false), inside) << round << " " << x << "," << y;
                if (!evenOdd) {
                    EXPECT_EQ(path->WindingAt(x, y, false), ref.winding) << round;
                }
            }
            EXPECT_VALID(*path);
        }
    }
}

// Curved outlines are tested against their own polyline.
TEST(PathGeometry, ContainmentOfCurvesFollowsTheirPolyline) {
    const PathPoint nodes[] = {{0, 0, pointtype::kBezier},    {0, 40, pointtype::kControl1},
                               {40, 40, pointtype::kControl2}, {40, 0, pointtype::kLine},
                               {20, -30, pointtype::kLine},   {0, 0, pointtype::kClosing}};
    PathComp path(1, nullptr, 6, nodes, nullptr, nullptr);
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* pts = path.GetPolyline(count, counts, -1.0f);
    ASSERT_GT(count, 6);  // flattened
    EXPECT_EQ(*counts, count);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-10.0f, 50.0f);
    for (int k = 0; k < 300; ++k) {
        const float x = coord(rng), y = coord(rng);
        const Reference ref = ReferenceCount(pts, {count}, x, y);
        if (ref.nearestEdge < 1e-2) continue;
        EXPECT_EQ(path.ContainsPoint(x, y, false), ref.winding != 0) << x << "," << y;
    }
    // The curve bulges above its control-free chord: (20, 25) is inside.
    EXPECT_TRUE(path.ContainsPoint(20, 25, true));
    EXPECT_EQ(path.PolylineCount(), 0);  // dropped on request
}

TEST(PathGeometry, NestedSquaresUnderBothRules) {
    // Both squares run clockwise. At (50, 50) the windings add up to -2, which is inside under the
    // nonzero rule, while two crossings make the parity even. From (20, 50) the ray meets 40, 60
    // and 100: three crossings, so inside.
    const Outline outer{{{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
    const Outline inner{{{40, 40}, {40, 60}, {60, 60}, {60, 40}}};
    EXPECT_FALSE(MakePath({outer, inner}, true)->ContainsPoint(50, 50, false));
    EXPECT_TRUE(MakePath({outer, inner}, false)->ContainsPoint(50, 50, false));
    EXPECT_TRUE(MakePath({outer, inner}, true)->ContainsPoint(20, 50, false));
    EXPECT_FALSE(MakePath({outer, inner}, false)->ContainsPoint(150, 50, false));
}

// The signed area of the first outline (positive counter-clockwise, y up).
double SignedArea(const Outline& o) {
    double a = 0;
    for (std::size_t i = 0; i < o.points.size(); ++i) {
        const FloatPoint p = o.points[i], q = o.points[(i + 1) % o.points.size()];
        // The shoelace sum: the square (0,0) (10,0) (10,10) (0,10) gives 0 + 100 + 100 + 0, half
        // of which is 100. Widening to double comes before the product, so the product is not
        // rounded to float.
        a += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    return a / 2;
}

TEST(PathGeometry, OrientationOfRandomSimpleOutlines) {
    std::mt19937 rng(115);
    std::uniform_real_distribution<float> radius(10.0f, 100.0f), jitter(0.0f, 0.8f);
    for (int round = 0; round < 80; ++round) {
        // Star-shaped about the origin with no angular gap of half a turn,
        // so never self-crossing and holding the origin.
        const int n = 4 + static_cast<int>(rng() % 9);
        Outline o;
        for (int i = 0; i < n; ++i) {
            // Each angle stays within the first 0.8 of its slot, so neighbours are between 0.2 and
            // 1.8 slots apart. With four points a slot is 90 degrees and the widest gap 162, still
            // under half a turn.
            const float a = (static_cast<float>(i) + jitter(rng)) * 6.2831853f / static_cast<float>(n);
            const float r = radius(rng);
            o.points.push_back(FloatPoint{std::round(r * std::cos(a)), std::round(r * std::sin(a))});
        }
        if (round % 2) std::reverse(o.points.begin(), o.points.end());
        const double area = SignedArea(o);
        if (std::fabs(area) < 1.0) continue;
        auto path = MakePath({o}, false);
        EXPECT_EQ(path->Orientation(), area < 0 ? 1 : 0) << round;
        EXPECT_EQ(path->PolylineCount(), 0);
        // Inside a larger outline the winding beside the outline adds up:
        // clockwise counts -1, counter-clockwise +1.
        Outline big;
        for (FloatPoint p : o.points) big.points.push_back(FloatPoint{p.x * 10 + 3, p.y * 10 + 1});
        // Together with the reversal of odd rounds this goes through the four pairs of directions,
        // one per round modulo 4: both counter-clockwise, both clockwise, only the big one
        // clockwise, only the small one clockwise.
        if (round % 4 >= 2) std::reverse(big.points.begin(), big.points.end());
        // s is the winding just left of the small outline's direction: inside it when it runs
        // counter-clockwise, outside it but within the big one when clockwise.
        const int s = (area < 0 ? 0 : 1) + (SignedArea(big) < 0 ? -1 : 1);
        // Winding 0 on the left gives 1, winding 1 or -1 gives 0, and 2 gives -1. Two
        // counter-clockwise outlines reach 1 + 1 = 2; a clockwise big one around a
        // counter-clockwise small one gives 1 - 1 = 0.
        const int expected = s == 0 ? 1 : std::abs(s) == 1 ? 0 : -1;
        EXPECT_EQ(MakePath({o, big}, false)->Orientation(), expected) << round;
    }
}

TEST(PathGeometry, OrientationOfTheSquareBothWays) {
    EXPECT_EQ(MakePath({Outline{{{0, 0}, {0, 10}, {10, 10}, {10, 0}}}}, false)->Orientation(), 1);
    EXPECT_EQ(MakePath({Outline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}, false)->Orientation(), 0);
}

TEST(PathGeometry, PathsWithoutGeometryGiveEmptyAnswers) {
    PathComp empty;
    const PathPoint two[] = {{5, 5, pointtype::kLine}, {5, 5, pointtype::kClosing}};
    PathComp tiny(1, nullptr, 2, two, nullptr, nullptr);
    for (PathComp* p : {&empty, &tiny}) {
        EXPECT_FALSE(p->ContainsPoint(5, 5, true));
        EXPECT_EQ(p->Orientation(), 0);
        // Preset to 1, so the zeros below show that GetBounds wrote them.
        FloatPoint min{1, 1}, max{1, 1};
        p->GetBounds(min, max, 1);
        EXPECT_EQ(min.x, 0);
        EXPECT_EQ(max.y, 0);
        p->ComputeBounds();
        EXPECT_FALSE(p->BoundsValid());
        EXPECT_VALID(*p);
    }
}

TEST(PathGeometry, DegenerateTransformFlattensCoarsely) {
    const PathPoint nodes[] = {{0, 0, pointtype::kBezier},    {0, 40, pointtype::kControl1},
                               {40, 40, pointtype::kControl2}, {40, 0, pointtype::kClosing}};
    PathComp unit(1, nullptr, 4, nodes, nullptr, nullptr);
    std::int32_t unitCount = 0;
    const std::int32_t* counts = nullptr;
    unit.GetPolyline(unitCount, counts, -1.0f);

    PathComp flat(1, nullptr, 4, nodes, nullptr, nullptr);
    // A zero scale collapses the drawn path to a point. Flattening that divided by the scale would
    // give infinite or NaN points, so the loop below checks each one against the control box 0 to
    // 40.
    flat.transform.Scale(0.0, 0.0);
    std::int32_t count = 0;
    const PathPoint* pts = flat.GetPolyline(count, counts, -1.0f);
    ASSERT_GT(count, 0);
    EXPECT_LT(count, unitCount);
    for (std::int32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(std::isfinite(pts[i].x) && std::isfinite(pts[i].y));
        EXPECT_TRUE(pts[i].x >= 0 && pts[i].x <= 40 && pts[i].y >= 0 && pts[i].y <= 40);
    }
    // A coarser zoom gives fewer points; the cache keeps the first answer.
    PathComp zoomed(1, nullptr, 4, nodes, nullptr, nullptr);
    std::int32_t zoomedCount = 0;
    zoomed.GetPolyline(zoomedCount, counts, 0.01f);
    EXPECT_LT(zoomedCount, unitCount);
    std::int32_t again = 0;
    // Asks for the zoom of the unit path, yet gets the coarse polyline again: the zoom of a
    // request no longer matters once a polyline is cached.
    zoomed.GetPolyline(again, counts, -1.0f);
    EXPECT_EQ(again, zoomedCount);
}

TEST(PathGeometry, ControlAndComputedBounds) {
    const PathPoint nodes[] = {{0, 0, pointtype::kBezier},     {-5, 30, pointtype::kControl1},
                               {40, 30, pointtype::kControl2}, {40, 0, pointtype::kLine},
                               {0, 0, pointtype::kClosing}};
    PathComp path(1, nullptr, 5, nodes, nullptr, nullptr);
    path.attr.strokeWidth = 2;
    path.attr.flags |= 0x08;  // a join style without the miter reach
    path.transform.Translate(100, 0);
    path.ComputeBounds();
    EXPECT_TRUE(path.BoundsValid());
    EXPECT_FLOAT_EQ(path.bounds.minX, 93);  // control point -5, full width 2
    EXPECT_FLOAT_EQ(path.bounds.maxY, 32);
    FloatPoint p1, p2, p3, p4;
    path.GetControlBounds(p1, p2, p3, p4);
    EXPECT_FLOAT_EQ(p1.x, 95);
    EXPECT_FLOAT_EQ(p2.y, 30);
    EXPECT_FLOAT_EQ(p3.x, 140);
    EXPECT_FLOAT_EQ(p4.y, 0);
    // The drawn bounds hug the curve (below its control points' height).
    FloatPoint min, max;
    path.attr.SetStrokeKind(GraphAttr::kStrokeNone);
    path.attr.SetFillKind(GraphAttr::kFillColor);
    path.GetBounds(min, max, 0);
    // With both controls at height 30 the curve's height is 90t(1 - t), which peaks at 22.5 for t
    // = 0.5.
    EXPECT_NEAR(max.y, 22.5f, 0.1f);
    // The leftmost point is near t = 0.05, about 0.39 left of the start, so close to 99.6.
    EXPECT_GT(min.x, 99.0f);
    EXPECT_LT(min.x, 100.0f);  // the curve swings a little left of its start
}

int gMappings = 0;
GraphComp* NoResult(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    ++gMappings;
    return nullptr;
}

TEST(PathGeometry, MappingWithoutResultKeepsTheStroke) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, NoResult);
    gMappings = 0;
    const PathPoint artNodes[] = {{0, 0, pointtype::kLine}, {10, 0, pointtype::kLine}, {0, 0, pointtype::kClosing}};
    StrkDefComp definition(0, 0, 10, 10, new PathComp(1, nullptr, 3, artNodes, nullptr, nullptr), nullptr, nullptr);
    const PathPoint nodes[] = {{0, 0, pointtype::kLine}, {50, 0, pointtype::kOpenEnd}, {0, 0, pointtype::kClosing}};
    PathComp path(1, nullptr, 3, nodes, nullptr, nullptr);
    path.attr.SetStroke(&definition);
    path.attr.SetStrokeKind(GraphAttr::kStrokeNone);
    path.attr.strokeWidth = 4;
    path.attr.flags |= 0x08;
    path.ComputeBounds();
    EXPECT_EQ(gMappings, 1);
    ASSERT_NE(path.attr.StrokeMapping(), nullptr);  // the stroke stays
    EXPECT_EQ(path.attr.StrokeMapping()->strokeDef, &definition);
    EXPECT_FLOAT_EQ(path.bounds.minY, -4);  // bounded as a plain stroke of width 4
    EXPECT_FLOAT_EQ(path.bounds.maxX, 54);

    // Not tried again at the same level until the path changes.
    path.flags &= ~GraphComp::kBoundsValid;
    path.ComputeBounds();
    EXPECT_EQ(gMappings, 1);
    {
        const std::uint32_t saved = gExactMapping;
        gExactMapping = 1;  // another level
        path.flags &= ~GraphComp::kBoundsValid;
        path.ComputeBounds();
        gExactMapping = saved;
    }
    EXPECT_EQ(gMappings, 2);
    path.InvalidateBounds();
    path.ComputeBounds();
    EXPECT_EQ(gMappings, 3);
    EXPECT_VALID(path);
    // definition is a local object, so the path lets go of it while it still exists.
    path.attr.SetStroke(nullptr);
}

}  // namespace
