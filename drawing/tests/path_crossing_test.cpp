// The tools' geometric tests of a path: open ends under the pointer, lassos,
// knife segments and crossing polylines, as tables on fixture paths.
#include <gtest/gtest.h>

#include <vector>

#include "core/seams.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

// An open "L": (0,0) - (10,0) - (10,10), its closing chord the diagonal.
const std::vector<PathPoint> kOpenL = {N(0, 0, 0), N(10, 0, 0), N(10, 10, 1), N(0, 0, 9)};

// The answer is 1 for the start, -1 for the end and 0 for neither, with the end's document
// position in out. The reach is measured per axis: (4, 4) pixels off still hits, though that is
// farther than the 5 straight pixels that miss.
TEST(PathCrossing, HitOpenEnd) {
    UnitView view;  // device (x, -y)
    auto path = PathOf(kOpenL);
    path->transform.Translate(100, 0);
    FloatPoint out{-1, -1};
    EXPECT_EQ(path->HitOpenEnd(&view, 104, 4, out), 1);
    EXPECT_FLOAT_EQ(out.x, 100);
    EXPECT_EQ(path->HitOpenEnd(&view, 105, 0, out), 0) << "5 pixels away";
    // The end (10, 10) has moved to (110, 10), device (110, -10), so the pointer is 3 pixels off.
    EXPECT_EQ(path->HitOpenEnd(&view, 110, -13, out), -1);
    EXPECT_FLOAT_EQ(out.y, 10);
    EXPECT_EQ(path->HitOpenEnd(&view, 300, 0, out), 0);
    auto closed = PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9)});
    EXPECT_EQ(closed->HitOpenEnd(&view, 0, 0, out), 0);
    // Both segments are open and the pointer is right on a start, but a path of several segments
    // reports no open end.
    auto compound = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9), N(50, 0, 0), N(60, 0, 1), N(50, 0, 9)}, {3, 3});
    EXPECT_EQ(compound->HitOpenEnd(&view, 0, 0, out), 0);
    PathComp empty;
    EXPECT_EQ(empty.HitOpenEnd(&view, 0, 0, out), 0);
}

TEST(PathCrossing, InsideALasso) {
    auto lasso = PathOf({N(-5, -5, 0), N(-5, 20, 0), N(20, 20, 0), N(20, -5, 0), N(-5, -5, 9)});
    auto path = PathOf(kOpenL);
    EXPECT_TRUE(path->InsideRect(*lasso));
    path->transform.Translate(8, 0);  // node (10,0) at 18, (10,10) at 18: inside; start at 8
    EXPECT_TRUE(path->InsideRect(*lasso));
    // Translations add up: 8 + 5 puts the nodes at x = 13, 23 and 23. The untransformed nodes
    // would pass throughout, so this step proves that the transform is applied.
    path->transform.Translate(5, 0);
    EXPECT_FALSE(path->InsideRect(*lasso)) << "two nodes beyond x = 20";
    RectComp rect(-100, -100, 100, 100, nullptr, nullptr);
    auto inside = PathOf(kOpenL);
    EXPECT_FALSE(inside->InsideRect(rect)) << "not a path, though the bounds hold it";
}

// Stands in for the mapping engine. Its line at y = 50 lies far above the "L", which ends at y =
// 10, so a hit up there can come from the art alone.
GraphComp* ArtAbove(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    const PathPoint nodes[] = {N(0, 50, 0), N(10, 50, 1), N(0, 50, 9)};
    return new PathComp(1, nullptr, 3, nodes, nullptr, nullptr);
}

TEST(PathCrossing, SegmentsTable) {
    struct Case {
        const char* what;
        std::vector<PathPoint> nodes;
        bool filled;
        FloatPoint p, q;
        bool crosses;
    };
    // The arch peaks at 3/4 of its control height, y = 15. A segment at y = 18 is therefore inside
    // the control polygon but above the curve, while one from y = 10 to 30 at x = 10 meets it at
    // (10, 15).
    const std::vector<PathPoint> cubic = {N(0, 0, 2), N(0, 20, 3), N(20, 20, 4), N(20, 0, 1), N(0, 0, 9)};
    // A B-spline stays within the hull of its vertices, here y = 0 to 20, so a segment at y = 25
    // cannot meet it.
    const std::vector<PathPoint> spline = {N(0, 0, 5), N(10, 20, 6), N(20, 0, 7), N(30, 20, 1), N(0, 0, 9)};
    const Case cases[] = {
        {"a line across the first span", kOpenL, false, {5, -5}, {5, 5}, true},
        {"only the closing chord, unfilled", kOpenL, false, {2, 8}, {8, 2}, false},
        {"only the closing chord, filled", kOpenL, true, {2, 8}, {8, 2}, true},
        {"beside the path", kOpenL, false, {20, -5}, {20, 20}, false},
        {"across the cubic's top", cubic, false, {10, 10}, {10, 30}, true},
        {"inside the cubic's arch", cubic, false, {8, 5}, {12, 5}, false},
        {"between the curve and its controls", cubic, false, {1, 18}, {19, 18}, false},
        {"across the B-spline", spline, false, {15, -5}, {15, 30}, true},
        {"above the B-spline's vertices' reach", spline, false, {0, 25}, {30, 25}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = PathOf(c.nodes);
        // The fill decides whether the closing chord is an edge: the segment (2, 8)-(8, 2) meets
        // the diagonal at (5, 5), which counts when the path is filled.
        if (c.filled) path->attr.SetFillKind(GraphAttr::kFillColor);
        EXPECT_EQ(path->CrossesSegment(c.p, c.q), c.crosses);
        // The same in document coordinates after a move.
        path->transform.Translate(-40, 7);
        EXPECT_EQ(path->CrossesSegment(FloatPoint{c.p.x - 40, c.p.y + 7}, FloatPoint{c.q.x - 40, c.q.y + 7}),
                  c.crosses);
    }
    PathComp empty;
    EXPECT_FALSE(empty.CrossesSegment(FloatPoint{0, 0}, FloatPoint{1, 1}));
}

TEST(PathCrossing, SegmentCutsTheStrokeArt) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, ArtAbove);
    const PathPoint art[] = {N(0, 0, 0), N(10, 0, 0), N(0, 0, 9)};
    StrkDefComp definition(0, 0, 10, 10, new PathComp(1, nullptr, 3, art, nullptr, nullptr), nullptr, nullptr);
    auto path = PathOf(kOpenL);
    // Taken before the stroke is set, this shows that the path itself has nothing at y = 50; the
    // same segment must hit once the art is mapped.
    EXPECT_FALSE(path->CrossesSegment(FloatPoint{5, 45}, FloatPoint{5, 55}));
    path->attr.SetStroke(&definition);
    path->ComputeBounds();  // maps the art: a line at y = 50
    EXPECT_TRUE(path->CrossesSegment(FloatPoint{5, 45}, FloatPoint{5, 55}));
    // The definition is a local object the path merely refers to, so the link is dropped before
    // either is destroyed.
    path->attr.SetStroke(nullptr);
}

TEST(PathCrossing, PolylinesTable) {
    const std::vector<PathPoint> cubic = {N(0, 0, 2), N(0, 20, 3), N(20, 20, 4), N(20, 0, 1), N(0, 0, 9)};
    struct Case {
        const char* what;
        std::vector<FloatPoint> points;
        // Selects what the polyline is tested against: the flattened curve if the path already
        // holds one, otherwise the lines between its nodes. Unflattened, a leg at y = 10 hits the
        // control leg at x = 0. The flattened curve is at x = 2.3 at that height, so a leg ending
        // at 0.5 stops short of it.
        bool flattenFirst;
        bool crosses;
    };
    // The zigzag must not be given up after its first leg: its second, from (25, 25) to (10, 10),
    // meets the curve near (13.9, 13.9).
    const Case cases[] = {
        {"one point", {{5, -5}}, false, false},
        {"wholly outside the bounds", {{100, 100}, {200, 100}, {200, 200}}, false, false},
        {"a leg across a control leg", {{-5, 10}, {5, 10}}, false, true},
        {"the same leg misses the flattened curve", {{-5, 10}, {0.5f, 10}}, true, false},
        {"a zigzag, its first leg outside", {{30, 30}, {25, 25}, {10, 10}, {10, 30}}, true, true},
        {"inside, crossing nothing", {{8, 5}, {12, 5}, {12, 8}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = PathOf(cubic);
        if (c.flattenFirst) {
            std::int32_t count = 0;
            const std::int32_t* counts = nullptr;
            // Called for its side effect, the polyline the path keeps; the returned counts are not
            // used.
            path->GetPolyline(count, counts, -1.0f);
            // Without a stored polyline the case would quietly test the control lines instead.
            ASSERT_GT(path->PolylineCount(), 0);
        }
        EXPECT_EQ(path->CrossesPolyline(c.points.data(), static_cast<std::int32_t>(c.points.size())), c.crosses);
    }
    auto path = PathOf(cubic);
    // A null array answers false whatever the count says.
    EXPECT_FALSE(path->CrossesPolyline(nullptr, 3));
}

}  // namespace
