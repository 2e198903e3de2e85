// A path's hit test, node tags, end nodes and stroke handle, on fixture paths
// under a unit view (device x = document x, device y = -document y).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/seams.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"
#include "render/port.h"

namespace {

#define EXPECT_PATH_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

// An open path: three line anchors, a cubic span, its open end.
//   0 (0,0)  1 (50,0)  2 (100,0)  3 (200,0) cubic  4 (200,50) c1
//   5 (150,100) c2  6 (100,100) open end  7 closing
std::unique_ptr<PathComp> HitFixture() {
    return PathOf({N(0, 0, pointtype::kLine), N(50, 0, pointtype::kLine), N(100, 0, pointtype::kLine),
                   N(200, 0, pointtype::kBezier), N(200, 50, pointtype::kControl1), N(150, 100, pointtype::kControl2),
                   N(100, 100, pointtype::kOpenEnd), N(0, 0, pointtype::kClosing)});
}

GraphComp* NoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

// A stroke definition whose art is one small line.
std::unique_ptr<StrkDefComp> LineStroke() {
    const PathPoint art[] = {N(0, 0, pointtype::kLine), N(10, 0, pointtype::kLine), N(0, 0, pointtype::kClosing)};
    return std::make_unique<StrkDefComp>(0, 0, 10, 10, new PathComp(1, nullptr, 3, art, nullptr, nullptr), nullptr,
                                         nullptr);
}

TEST(PathHitTest, TableOnTheFixture) {
    // Positions are device pixels, so y has the opposite sign of the node coordinates. result
    // holds the mode bits that were answered and may be fewer than asked: an inner anchor under
    // 0x0088 answers 0x0008. A node of -1 means no node is expected in the record.
    struct Case {
        const char* what;
        std::int32_t x, y;
        std::uint32_t mode;
        bool selected;
        std::int32_t tagged;  // a node to tag first, or -1
        std::uint32_t result;
        std::int32_t node, start, end;
        double t;
    };
    // The anchor rows fix the reach: 4 pixels count on an unselected path, 5 only on a selected
    // one. A control answers only when exactly one of the anchors around it is tagged. On a
    // straight span node is the nearer end, and the tie at 0.5 goes to the start: 2 there, 3 at
    // 0.6. Under 0x0200 the record is filled although the result is 0.
    const Case cases[] = {
        {"5 px from an inner anchor, selected: pass 1", 55, -5, 0x0008, true, -1, 0x0008, 1, 1, 1, 0},
        {"5 px from an inner anchor, not selected", 55, -5, 0x0008, false, -1, 0, -1, -1, -1, -1},
        {"4 px from an inner anchor: pass 0", 54, -4, 0x0008, false, -1, 0x0008, 1, 1, 1, 0},
        {"the open end's first node", 1, -1, 0x0088, false, -1, 0x0088, 0, 0, 0, 0},
        {"the open end's last node", 102, -97, 0x0088, false, -1, 0x0088, 6, 6, 6, 0},
        {"an inner anchor under 0x0088", 99, 1, 0x0088, false, -1, 0x0008, 2, 2, 2, 0},
        {"control beside one tagged anchor", 201, -51, 0x000C, false, 3, 0x0004, 4, 3, 6, 0},
        {"control without a tagged anchor", 201, -51, 0x000C, false, -1, 0, -1, -1, -1, -1},
        {"control beside two tagged anchors", 201, -51, 0x000C, false, 6, 0, -1, -1, -1, -1},
        {"middle of the straight span 2-3", 150, 0, 0x0001, false, -1, 0x0001, 2, 2, 3, 0.5},
        {"60 % of the straight span 2-3", 160, 0, 0x0003, false, -1, 0x0003, 3, 2, 3, 0.6},
        {"a span under 0x0200 counts for nothing", 150, 0, 0x0200, false, -1, 0, 2, 2, 3, 0.5},
        {"only a selected path", 150, 0, 0x8001, false, -1, 0, -1, -1, -1, -1},
        {"a selected path under 0x8001", 150, 0, 0x8001, true, -1, 0x0001, 2, 2, 3, 0.5},
        {"outside the bounds", 400, 0, 0x028F, true, -1, 0, -1, -1, -1, -1},
        {"inside the bounds, off the outline, not filled", 60, -60, 0x0001, true, -1, 0, -1, -1, -1, -1},
    };
    UnitView view;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = HitFixture();
        path->Select(c.selected);
        if (c.tagged >= 0) {
            // Node 3 is tagged in each of these cases, so a case naming node 6 has both anchors of
            // the cubic span tagged.
            path->TagNode(3, 0);
            if (c.tagged != 3) path->TagNode(c.tagged, 0);
        }
        PathHit hit;
        hit.segment = 77;  // shows whether the record was written
        EXPECT_EQ(path->HitTest(&view, c.x, c.y, c.mode, &hit), c.result);
        // A result of 0 alone is not enough to skip the checks: the row under 0x0200 expects a
        // filled record with it. For the others the record may be left alone (segment still 77) or
        // carry node -1.
        if (c.node == -1 && c.result == 0) {
            EXPECT_TRUE(hit.segment == 77 || hit.node == -1) << "no node reported";
            continue;
        }
        EXPECT_EQ(hit.segment, 0);
        EXPECT_EQ(hit.node, c.node);
        EXPECT_EQ(hit.startNode, c.start);
        EXPECT_EQ(hit.endNode, c.end);
        EXPECT_NEAR(hit.t, c.t, 1e-9);
        // Only points on a span are compared with the pointer. An anchor hit reports t = 0 and can
        // be several pixels from the pointer.
        if (c.t > 0) {
            EXPECT_NEAR(hit.x, c.x, 1e-4);
            EXPECT_NEAR(hit.y, -c.y, 1e-4);
        }
        EXPECT_PATH_VALID(*path);
    }
}

TEST(PathHitTest, CubicSpanReportsItsParameterAndPoint) {
    UnitView view;
    auto path = HitFixture();
    // B(0.5) of (200,0) (200,50) (150,100) (100,100) is (168.75, 68.75).
    PathHit hit;
    ASSERT_EQ(path->HitTest(&view, 169, -69, 0x0001, &hit), 0x0001u);
    EXPECT_EQ(hit.startNode, 3);
    EXPECT_EQ(hit.endNode, 6);
    EXPECT_NEAR(hit.t, 0.5, 0.05);
    // A cubic span reports the control on the nearer half, 4 up to t = 0.5 and 5 beyond. The
    // expected node follows the t that was found, since the pixel (169, -69) is a little off the
    // midpoint and t may fall on either side.
    EXPECT_EQ(hit.node, hit.t > 0.5 ? 5 : 4);
    EXPECT_NEAR(hit.x, 168.75, 1.5);
    EXPECT_NEAR(hit.y, 68.75, 1.5);
}

TEST(PathHitTest, StrokeHandleAnswers0404WithNodeMinus123) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, NoMapping);
    auto stroke = LineStroke();
    UnitView view;
    auto path = HitFixture();
    path->attr.SetStroke(stroke.get());
    path->attr.strokeWidth = 10;
    // End (100,100) coming from (150,100): the handle stands 5 to the left of
    // the path's direction (-x), at (100,95), and is shown 8 pixels beyond
    // it: (100,87), device (100,-87).
    EXPECT_FLOAT_EQ(path->StrokeHandlePoint().y, 95);
    PathHit hit;
    // Three pixels right and four off, against five right and none off in the miss below. Both lie
    // 5 pixels away in a straight line, so the reach is not a circle but is measured on each axis.
    EXPECT_EQ(path->HitTest(&view, 103, -83, 0x0404, &hit), 0x0404u);
    EXPECT_EQ(hit.node, PathHit::kStrokeHandleNode);
    EXPECT_EQ(hit.segment, -1);
    EXPECT_EQ(hit.t, 0.0);
    EXPECT_FLOAT_EQ(hit.x, 100);
    EXPECT_FLOAT_EQ(hit.y, 87);
    EXPECT_EQ(path->HitTest(&view, 105, -87, 0x0404, &hit), 0u);
    // The handle counts only with its bits.
    EXPECT_EQ(path->HitTest(&view, 100, -87, 0x0008, &hit), 0u);
    path->attr.SetStroke(nullptr);
}

TEST(PathHitTest, FillUnderBothRules) {
    UnitView view;
    // Two squares in the same direction. At (50, 50) the windings add up to -2 while the parity is
    // even, so the rule changes the answer; at (10, 50) only the outer square counts and both
    // rules agree.
    const std::vector<PathPoint> nodes = {N(0, 0, 0),    N(0, 100, 0),  N(100, 100, 0), N(100, 0, 0), N(0, 0, 9),
                                          N(25, 25, 0),  N(25, 75, 0),  N(75, 75, 0),   N(75, 25, 0), N(25, 25, 9)};
    auto path = PathOf(nodes, {5, 5});
    path->attr.SetFillKind(GraphAttr::kFillColor);
    EXPECT_EQ(path->HitTest(&view, 50, -50, 0x0001, nullptr), 0x0001u) << "winding, both the same way";
    EXPECT_EQ(path->HitTest(&view, 10, -50, 0x0001, nullptr), 0x0001u);
    path->attr.flags |= GraphAttr::kEvenOdd;
    EXPECT_EQ(path->HitTest(&view, 50, -50, 0x0001, nullptr), 0u) << "even-odd: the hole";
    EXPECT_EQ(path->HitTest(&view, 10, -50, 0x0001, nullptr), 0x0001u);
}

TEST(PathHitTest, ModeZeroAndPathsWithoutGeometryAnswerZero) {
    UnitView view;
    auto path = HitFixture();
    EXPECT_EQ(path->HitTest(&view, 150, 0, 0, nullptr), 0u);
    PathComp empty;
    EXPECT_EQ(empty.HitTest(&view, 0, 0, 0x028F, nullptr), 0u);
}

// ---- Bounds against what the port draws ----

std::vector<DevicePoint> gDrawnPoints;
// Takes the place of the port's polygon and polyline calls and gathers their points instead of
// drawing. Points pile up over calls, so the list must be emptied before each outline. TRUE
// reports success to the caller, as the platform call does.
BOOL KeepPolygonPoints(HDC, const POINT* points, int count) {
    for (int i = 0; i < count; ++i) gDrawnPoints.push_back(DevicePoint{points[i].x, points[i].y});
    return TRUE;
}

TEST(PathHitTest, BoundsEncloseEveryPolygonTheOutlineDraws) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> coord(-200.0f, 200.0f);
    UnitView view;
    for (int round = 0; round < 40; ++round) {
        std::vector<PathPoint> nodes;
        const int pieces = 2 + static_cast<int>(rng() % 4);
        for (int p = 0; p < pieces; ++p) {
            const bool cubic = rng() % 2 == 0;
            nodes.push_back(N(coord(rng), coord(rng), cubic ? pointtype::kBezier : pointtype::kLine));
            if (cubic) {
                nodes.push_back(N(coord(rng), coord(rng), pointtype::kControl1));
                nodes.push_back(N(coord(rng), coord(rng), pointtype::kControl2));
            }
        }
        const bool open = rng() % 2 == 0;
        if (open) nodes.push_back(N(coord(rng), coord(rng), pointtype::kOpenEnd));
        nodes.push_back(N(nodes[0].x, nodes[0].y, pointtype::kClosing));
        auto path = PathOf(nodes);
        path->attr.strokeWidth = 1.0f + static_cast<float>(rng() % 30);
        const std::uint16_t joins[] = {0x00, 0x08, 0x10}, caps[] = {0x00, 0x20, 0x40};
        path->attr.flags = static_cast<std::uint16_t>(joins[rng() % 3] | caps[rng() % 3]);
        if (round % 3 == 0) path->transform.Rotate(static_cast<std::uint16_t>(rng()));
        FloatPoint min, max;
        // The bounds are asked for before the calls are replaced, so nothing GetBounds does can
        // end up among the gathered points.
        path->GetBounds(min, max, 0);

        gDrawnPoints.clear();
        {
            RSeamOverride<PolyFn> polygon(xPolygon, KeepPolygonPoints);
            RSeamOverride<PolyFn> polyline(xPolyline, KeepPolygonPoints);
            StrokeOutline(path->SegmentCount(), path->SegmentCounts(), path->NodeCount(), path->Nodes(), nullptr,
                          path->attr.flags & GraphAttr::kCapMask, path->attr.flags & GraphAttr::kJoinMask,
                          path->attr.strokeWidth, &view, path->transform, nullptr, nullptr, nullptr);
        }
        ASSERT_FALSE(gDrawnPoints.empty());
        for (const DevicePoint& p : gDrawnPoints) {
            // Device points are whole pixels of the document points.
            EXPECT_GE(p.x, min.x - 1.0f) << round;
            EXPECT_LE(p.x, max.x + 1.0f) << round;
            EXPECT_GE(-p.y, min.y - 1.0f) << round;
            EXPECT_LE(-p.y, max.y + 1.0f) << round;
        }
    }
}

// ---- Tags ----

TEST(PathTags, TaggableRuleAndTheCount) {
    auto polyline = PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 1), N(0, 0, 9)});
    polyline->TagAllNodes(0);
    EXPECT_EQ(polyline->tagCount, 3);
    EXPECT_EQ(polyline->CountTaggableNodes(), 3);
    EXPECT_FALSE(polyline->IsTaggableNode(3)) << "the closing node";
    EXPECT_FALSE(polyline->IsTaggableNode(4));
    EXPECT_FALSE(polyline->IsTaggableNode(-1));
    EXPECT_PATH_VALID(*polyline);
    polyline->TagNode(3, 0);  // not taggable: nothing happens
    polyline->ToggleTagNode(1, 0);
    EXPECT_EQ(polyline->tagCount, 2);
    EXPECT_FALSE(polyline->IsNodeTagged(1));
    polyline->UntagNode(0, 0);
    // Untagging a node twice must lower the count once: 2 to 1, not 0.
    polyline->UntagNode(0, 0);
    EXPECT_EQ(polyline->tagCount, 1);
    EXPECT_PATH_VALID(*polyline);
    polyline->UntagAllNodes(0);
    EXPECT_EQ(polyline->tagCount, 0);
    EXPECT_PATH_VALID(*polyline);

    // The node type that was taggable after a line node above is not so as the first node, nor
    // behind another of its own type.
    auto stub = PathOf({N(0, 0, 1), N(5, 0, 1), N(0, 0, 9)});
    EXPECT_FALSE(stub->IsTaggableNode(0));
    EXPECT_FALSE(stub->IsTaggableNode(1));
    stub->TagAllNodes(0);
    EXPECT_EQ(stub->tagCount, 0);
}

int gInvalidations = 0;
void CountInvalidation(ViewTransform*, const DeviceRect&, bool) { ++gInvalidations; }

TEST(PathTags, InvertingEveryTagDeselectsAndInvalidates) {
    RSeamOverride<seam::InvalidateAreaFn> invalidate(seam::InvalidateArea, CountInvalidation);
    gInvalidations = 0;
    UnitView view;
    auto path = HitFixture();
    path->InvertTagNodes(nullptr);
    // Line anchors 0-2 and the cubic anchor flip; controls and the open end's
    // type-1 node (after a control, so taggable) follow their rules.
    EXPECT_EQ(path->tagCount, 5);
    EXPECT_TRUE(path->IsNodeTagged(6));
    EXPECT_FALSE(path->IsNodeTagged(4));
    EXPECT_EQ(gInvalidations, 0);
    EXPECT_PATH_VALID(*path);
    // The five tags flip off. With none left the path ends up deselected, and because a view is
    // given its area is invalidated once.
    path->InvertTagNodes(&view);
    EXPECT_EQ(path->tagCount, 0);
    EXPECT_EQ(path->IsSelected(), 0);
    EXPECT_EQ(gInvalidations, 1);
    EXPECT_PATH_VALID(*path);
}

TEST(PathTags, NodesInRect) {
    UnitView view;
    auto path = HitFixture();
    // Device y runs down: a is the left-bottom corner, b the right-top one.
    EXPECT_TRUE(path->NodesInRect(DevicePoint{-5, 5}, DevicePoint{100, -5}, false, &view));
    EXPECT_EQ(path->tagCount, 3);  // nodes 0, 1 and 2, the edge included
    EXPECT_PATH_VALID(*path);
    // The toggle rectangle holds nodes 1, 2 and 3: two tags go off and one comes on, 3 - 2 + 1 =
    // 2. The controls at (200, 50) and (150, 100) are outside it.
    EXPECT_TRUE(path->NodesInRect(DevicePoint{40, 5}, DevicePoint{210, -5}, true, &view));
    EXPECT_EQ(path->tagCount, 2);  // 1 and 2 flipped off, 3 on
    EXPECT_TRUE(path->IsNodeTagged(0));
    EXPECT_TRUE(path->IsNodeTagged(3));
    EXPECT_PATH_VALID(*path);
    // A rectangle that misses the path: toggle keeps the tags, plain untags.
    EXPECT_TRUE(path->NodesInRect(DevicePoint{500, 600}, DevicePoint{600, 500}, true, &view));
    EXPECT_EQ(path->tagCount, 2);
    // Across these calls the answer is true exactly when the path still has tags afterwards,
    // whether or not the rectangle touched a node.
    EXPECT_FALSE(path->NodesInRect(DevicePoint{500, 600}, DevicePoint{600, 500}, false, &view));
    EXPECT_EQ(path->tagCount, 0);
    EXPECT_PATH_VALID(*path);
    PathComp empty;
    EXPECT_FALSE(empty.NodesInRect(DevicePoint{-5, 5}, DevicePoint{5, -5}, false, &view));
}

TEST(PathTags, TagNodesInPathTable) {
    // The lasso: the square (0,0)-(100,100), moved by its transform.
    const std::vector<PathPoint> squareNodes = {N(0, 0, 0), N(0, 100, 0), N(100, 100, 0), N(100, 0, 0), N(0, 0, 9)};
    struct Case {
        const char* what;
        float lassoDx;
        float pathDx;
        bool toggle;
        bool pretag;  // node 3 tagged first
        bool answer;
        std::vector<bool> tags;  // nodes 0-3
    };
    // The path's anchors stand at x = 20, 80, 180 and 220, all at y = 50. The lasso spans 0 to 100
    // and so holds the first two; moved by 150 it spans 150 to 250 and holds the last two. Moving
    // the path by -150 instead puts those two at 30 and 70, with the same tags as result. Both
    // transforms therefore count.
    const Case cases[] = {
        {"two nodes inside", 0, 0, false, false, true, {true, true, false, false}},
        {"an outside tag is cleared", 0, 0, false, true, true, {true, true, false, false}},
        {"toggle flips the inside ones only", 0, 0, true, true, true, {true, true, false, true}},
        {"the lasso moved over the others", 150, 0, false, false, true, {false, false, true, true}},
        {"the path moved into the lasso", 0, -150, false, false, true, {false, false, true, true}},
        {"the lasso away from the path", 1000, 0, false, true, false, {false, false, false, false}},
        {"away, toggled: the tags stay", 1000, 0, true, true, true, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto lasso = PathOf(squareNodes);
        lasso->transform.Translate(c.lassoDx, 0);
        auto path = PathOf({N(20, 50, 0), N(80, 50, 0), N(180, 50, 0), N(220, 50, 1), N(20, 50, 9)});
        path->transform.Translate(c.pathDx, 0);
        if (c.pretag) path->TagNode(3, 0);
        EXPECT_EQ(path->TagNodesInPath(lasso.get(), c.toggle), c.answer);
        for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(path->IsNodeTagged(i), c.tags[i]) << "node " << i;
        EXPECT_PATH_VALID(*path);
        EXPECT_EQ(lasso->PolylineCount(), 0) << "the lasso's cache is dropped";
    }
    auto path = PathOf({N(20, 50, 0), N(80, 50, 0), N(20, 50, 9)});
    path->TagNode(0, 0);
    // The rectangle covers both nodes, yet neither is tagged by it, because only a path serves as
    // lasso. Plain mode then clears the tags; the null lasso below, in toggle mode, leaves them.
    RectComp rect(0, 0, 100, 100, nullptr, nullptr);
    EXPECT_FALSE(path->TagNodesInPath(&rect, false)) << "not a path: untag";
    EXPECT_EQ(path->tagCount, 0);
    path->TagNode(0, 0);
    EXPECT_TRUE(path->TagNodesInPath(nullptr, true));
    EXPECT_EQ(path->tagCount, 1);
}

// A cubic path: anchors 0, 3, 6, closing 9.
std::unique_ptr<PathComp> CubicRing() {
    return PathOf({N(0, 0, 2), N(10, 20, 3), N(30, 20, 4), N(40, 0, 2), N(50, -20, 3), N(70, -20, 4), N(80, 0, 2),
                   N(60, 60, 3), N(20, 60, 4), N(0, 0, 9)});
}

TEST(PathTags, TagBoundsCoverTheControlsBesideATaggedAnchor) {
    auto path = CubicRing();
    FloatPoint min, max;
    EXPECT_FALSE(path->GetTagNodeBounds(min, max));
    path->TagNode(3, 0);
    ASSERT_TRUE(path->GetTagNodeBounds(min, max));
    EXPECT_FLOAT_EQ(min.x, 30);  // the control before it
    EXPECT_FLOAT_EQ(max.x, 50);  // the control after it
    EXPECT_FLOAT_EQ(min.y, -20);
    EXPECT_FLOAT_EQ(max.y, 20);
    // The first anchor: its controls are counted cyclically (the last real
    // node before it).
    path->UntagAllNodes(0);
    // Node 8 at (20, 60) is the neighbour before node 0, the closing node being passed over, and
    // node 1 at (10, 20) the one after. The box 0 to 20 by 0 to 60 is moved by the path's
    // transform, giving 100 to 120.
    path->TagNode(0, 0);
    path->transform.Translate(100, 0);
    ASSERT_TRUE(path->GetTagNodeBounds(min, max));
    EXPECT_FLOAT_EQ(min.x, 100);
    EXPECT_FLOAT_EQ(max.x, 120);
    EXPECT_FLOAT_EQ(max.y, 60);
    PathComp empty;
    EXPECT_FALSE(empty.GetTagNodeBounds(min, max));
    // min.x was 100 from the call above: with an empty path the answer is false and the corner is
    // zeroed.
    EXPECT_EQ(min.x, 0);
}

TEST(PathTags, FirstTagAndEndNodes) {
    auto path = CubicRing();
    PathHit hit;
    path->GetFirstTagNode(hit);
    EXPECT_EQ(hit.segment, -1) << "nothing tagged: the record is left";
    path->TagNode(6, 0);
    // Tagged after node 6, yet reported first: the search goes by node order, not by the order of
    // tagging.
    path->TagNode(3, 0);
    path->transform.Translate(0, 5);
    path->GetFirstTagNode(hit);
    EXPECT_EQ(hit.node, 3);
    EXPECT_EQ(hit.startNode, 3);
    EXPECT_EQ(hit.t, 0.0);
    EXPECT_FLOAT_EQ(hit.y, 5);

    // The argument names the kind of node wanted at the path's start: 3 asks for the first
    // control, node 1, and 2 for the cubic anchor, node 0.
    EXPECT_TRUE(path->GetStartNode(3, hit)) << "starts with a cubic span";
    EXPECT_EQ(hit.node, 1);
    EXPECT_TRUE(path->GetStartNode(2, hit));
    EXPECT_EQ(hit.node, 0);
    EXPECT_TRUE(path->GetEndNode(4, hit)) << "closed, last real node a second control";
    EXPECT_EQ(hit.node, 8);
    EXPECT_TRUE(path->GetEndNode(0, hit));
    EXPECT_EQ(hit.node, 0) << "closed: the last segment's first node";

    auto open = PathOf({N(0, 0, 0), N(10, 0, 0), N(20, 0, 1), N(0, 0, 9)});
    EXPECT_FALSE(open->GetEndNode(4, hit)) << "ends in a straight span";
    EXPECT_EQ(hit.segment, -1);
    EXPECT_EQ(hit.startNode, -1);
    EXPECT_EQ(hit.endNode, -1);
    EXPECT_EQ(hit.node, -1);
    EXPECT_TRUE(open->GetEndNode(0, hit));
    EXPECT_EQ(hit.node, 2);
    EXPECT_FALSE(open->GetStartNode(3, hit)) << "no first control at node 1";
    EXPECT_EQ(hit.node, -1);
    // For a straight start the answer is the neighbour of the first node, node 1, and not node 0
    // as with the cubic anchor above.
    EXPECT_TRUE(open->GetStartNode(0, hit));
    EXPECT_EQ(hit.node, 1);

    PathComp empty;
    hit.segment = 3;
    EXPECT_FALSE(empty.GetEndNode(0, hit));
    EXPECT_EQ(hit.segment, -1);
}

// ---- The stroke handle ----

class StrokeHandleTest : public testing::Test {
protected:
    StrokeHandleTest() : engine_(seam::MapOntoPath, NoMapping), stroke(LineStroke()) {}
    // Each path lets go of the stroke here, before the members are destroyed and the definition
    // goes with them.
    ~StrokeHandleTest() override {
        for (auto& p : paths) p->attr.SetStroke(nullptr);
    }
    // The returned reference stays good when later calls make the vector grow, because the vector
    // moves only the owning pointers and not the paths.
    PathComp& Stroked(const std::vector<PathPoint>& nodes, float width, std::uint16_t angle) {
        paths.push_back(PathOf(nodes));
        PathComp& p = *paths.back();
        p.attr.SetStroke(stroke.get());
        p.attr.strokeWidth = width;
        p.attr.strokeAngle = angle;
        return p;
    }

    RSeamOverride<seam::MapOntoPathFn> engine_;
    std::unique_ptr<StrkDefComp> stroke;
    std::vector<std::unique_ptr<PathComp>> paths;
};

TEST_F(StrokeHandleTest, HandlePointFollowsTheEndDirection) {
    // The path ends at (0, 0) running towards -x, whose left side is -y; half the width of 4 puts
    // the handle at (0, -2).
    const std::vector<PathPoint> leftwards = {N(10, 0, 0), N(0, 0, 1), N(10, 0, 9)};
    PathComp& a = Stroked(leftwards, 4, 0);
    FloatPoint h = a.StrokeHandlePoint();
    EXPECT_NEAR(h.x, 0, 1e-6);
    EXPECT_NEAR(h.y, -2, 1e-6);
    EXPECT_EQ(a.attr.StrokeMapping()->swPoint.y, h.y) << "stored as the sw point";
    // A full turn is 65536, so this is a quarter turn, clockwise: the handle goes from below the
    // end to its left.
    a.attr.strokeAngle = 16384;
    h = a.StrokeHandlePoint();
    EXPECT_NEAR(h.x, -2, 1e-6);
    EXPECT_NEAR(h.y, 0, 1e-6);

    // All nodes coincide, so the end has no direction; the handle then stands straight up, at 5 +
    // 2 = 7.
    PathComp& same = Stroked({N(5, 5, 0), N(5, 5, 0), N(5, 5, 1), N(5, 5, 9)}, 4, 0);
    h = same.StrokeHandlePoint();
    EXPECT_NEAR(h.x, 5, 1e-6);
    EXPECT_NEAR(h.y, 7, 1e-6);

    // Absolute angle: the page direction of angle + a quarter turn.
    PathComp& page = Stroked(leftwards, 4, 0);
    // With the flag the path's direction drops out: angle 0 points up the page, so the handle is
    // at +2 where the same path gave -2.
    page.attr.flags |= GraphAttr::kAbsoluteAngle;
    h = page.StrokeHandlePoint();
    EXPECT_NEAR(h.x, 0, 1e-6);
    EXPECT_NEAR(h.y, 2, 1e-6);

    PathComp plain;
    EXPECT_EQ(plain.StrokeHandlePoint().x, 0);
}

TEST_F(StrokeHandleTest, SetStrokeHandleGivesThePointBack) {
    PathComp& p = Stroked({N(0, 0, 0), N(30, 10, 0), N(60, 0, 1), N(0, 0, 9)}, 1, 0);
    for (const FloatPoint target : {FloatPoint{60, 8}, FloatPoint{64, -3}, FloatPoint{55, 2}}) {
        // Setting turns the point into width and angle, and reading turns them back. For (60, 8),
        // 8 units from the end (60, 0), the width becomes 16. The angle is kept in 16-bit steps,
        // hence the small tolerance.
        p.SetStrokeHandle(target.x, target.y);
        const FloatPoint h = p.StrokeHandlePoint();
        EXPECT_NEAR(h.x, target.x, 0.01);
        EXPECT_NEAR(h.y, target.y, 0.01);
    }
}

std::uint32_t gModifiers = 0;
std::uint32_t HeldModifiers() { return gModifiers; }

TEST_F(StrokeHandleTest, DraggingPullsEightPixelsAndShiftSnaps) {
    RSeamOverride<seam::GetToolModifiersFn> keys(seam::GetToolModifiers, HeldModifiers);
    gModifiers = 0;
    UnitView view;
    view.xScale = view.yScale = 2;  // 8 pixels are 4 units
    PathComp& p = Stroked({N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)}, 5, 0);
    // Within the 4 units of pull the width and angle fall to 0 instead of the width going
    // negative.
    p.DragStrokeHandle(&view, 102, 3);  // 3.6 units from the end
    EXPECT_EQ(p.attr.strokeWidth, 0.0f);
    EXPECT_EQ(p.attr.strokeAngle, 0);
    // 14 units from the end less 4 leaves 10, which is half the width: 20.
    p.DragStrokeHandle(&view, 100, 14);  // pulled back to (100, 10)
    EXPECT_NEAR(p.attr.strokeWidth, 20, 1e-4);
    EXPECT_EQ(p.attr.strokeAngle, 0);

    // Behind the end and below it: between a quarter and three quarters.
    p.DragStrokeHandle(&view, 80, -20);
    // From the end the pointer lies at (-20, -20), 225 degrees clockwise from straight up: about
    // 40960 of 65536.
    const std::uint16_t free = p.attr.strokeAngle;
    ASSERT_GT(free, 16384);
    ASSERT_LT(free, 49152);
    gModifiers = seam::kToolShift;
    p.DragStrokeHandle(&view, 80, -20);
    // With shift an angle between a quarter and three quarters becomes half a turn; the pointer
    // above the path, at about 57344, goes to 0.
    EXPECT_EQ(p.attr.strokeAngle, 32768);
    gModifiers = 0;
    p.DragStrokeHandle(&view, 80, 20);  // behind and above
    ASSERT_GE(p.attr.strokeAngle, 49152);
    gModifiers = seam::kToolShift;
    p.DragStrokeHandle(&view, 80, 20);
    EXPECT_EQ(p.attr.strokeAngle, 0);

    PathComp plain(1, nullptr, 0, nullptr, nullptr, nullptr);
    plain.attr.strokeWidth = 3;
    plain.DragStrokeHandle(&view, 1, 1);
    EXPECT_EQ(plain.attr.strokeWidth, 0.0f);
}

int gResultMappings = 0;
GraphComp* SmallResult(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    ++gResultMappings;
    const PathPoint nodes[] = {N(0, 0, 0), N(1, 0, 0), N(0, 0, 9)};
    return new PathComp(1, nullptr, 3, nodes, nullptr, nullptr);
}

TEST_F(StrokeHandleTest, BoundsTakeInTheHandle) {
    // Replaces the fixture's engine, so this time the mapping gives a result.
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, SmallResult);
    // The result lies flat on y = 0, so the upper bound of 20 can only come from the handle, half
    // of width 40 above the end.
    PathComp& p = Stroked({N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)}, 40, 0);
    p.attr.SetStrokeKind(GraphAttr::kStrokeNone);
    p.ComputeBounds();
    EXPECT_EQ(gResultMappings, 1);
    EXPECT_FLOAT_EQ(p.bounds.maxY, 20);  // the handle at (100, 20)
    EXPECT_FLOAT_EQ(p.bounds.minY, 0);
    EXPECT_PATH_VALID(p);
}

TEST_F(StrokeHandleTest, DevicePointLiesBeyondTheHandle) {
    UnitView view;
    PathComp& p = Stroked({N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)}, 0, 0);
    FloatPoint onPage;
    // Width 0: along the handle's direction (left of +x: up), 8 pixels.
    DevicePoint d = p.StrokeHandleDevicePoint(&view, onPage);
    EXPECT_EQ(d.x, 100);
    EXPECT_EQ(d.y, -8);
    EXPECT_FLOAT_EQ(onPage.y, 8);
    p.attr.strokeWidth = 10;
    // The end moves to y = 50; half the width adds 5 and the 8 pixels come on top: 63, negated for
    // the device.
    p.transform.Translate(0, 50);
    d = p.StrokeHandleDevicePoint(&view, onPage);
    EXPECT_EQ(d.y, -63);
    PathComp plain;
    // onPage still holds x = 100 from before, so the 0 shows that it is written even without a
    // stroke.
    d = plain.StrokeHandleDevicePoint(&view, onPage);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(onPage.x, 0);
}

}  // namespace
