// Node operations of a path: the dispatch of the codes, joints, lines and
// curves between tagged nodes, reversal and the start node, as golden
// before/after node arrays, plus a seeded random sequence of operations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/seams.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

// The nodes as (x, y, flags) for comparison.
struct NodeRow {
    float x, y;
    // Holds the node type in the low bits, with the joint kind (0x10 smooth, 0x20 symmetric, 0x30
    // linked) and the tag bit added to it.
    int flags;
    // Coordinates compare exactly. That suits untouched arrays and results a float can hold;
    // rounded results go through RunGolden with its tolerance.
    bool operator==(const NodeRow& o) const { return x == o.x && y == o.y && flags == o.flags; }
};
std::vector<NodeRow> RowsOf(const PathComp& p) {
    // A copy of the nodes, so it stays valid as a snapshot when a later operation changes or
    // reallocates the path's own array.
    std::vector<NodeRow> rows;
    for (std::int32_t i = 0; i < p.NodeCount(); ++i) rows.push_back(NodeRow{p.Nodes()[i].x, p.Nodes()[i].y, p.Nodes()[i].flags});
    return rows;
}
// Used for failure messages, where a whole node array has to be readable at once.
std::string Describe(const std::vector<NodeRow>& rows) {
    std::string s;
    for (const NodeRow& r : rows) s += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.flags) + ") ";
    return s;
}

bool AllFinite(const PathComp& p) {
    for (std::int32_t i = 0; i < p.NodeCount(); ++i)
        if (!std::isfinite(p.Nodes()[i].x) || !std::isfinite(p.Nodes()[i].y)) return false;
    return true;
}

constexpr int kTag = PathPoint::kTagged;

// A path of the nodes with the tags they carry (the constructor clears them).
std::unique_ptr<PathComp> TaggedPathOf(const std::vector<PathPoint>& nodes,
                                       const std::vector<std::int32_t>& counts = {}) {
    // Tags are put back through TagNode rather than by writing flags, so the path's tagCount
    // follows them.
    auto path = PathOf(nodes, counts);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].flags & kTag) path->TagNode(static_cast<std::int32_t>(i), 0);
    return path;
}

// Operation codes are split over three entries, and an entry answers 0 and changes no node for a
// code it does not handle. In these tests NodeOp takes 1 (drag), 7 to 10 (joints), 12 (delete), 13
// (insert), 14 and 15 (lines, curves), 19 and 20 (append, close) and 22 (start node).
// NodeOpWithPoints takes 16 to 18 (cut, join, break), and NodeOpInView takes 21 (map the tagged
// nodes).
TEST(PathNodeOps, CodesAtAnotherEntryAnswerZero) {
    auto path = TaggedPathOf({N(0, 0, 0 | kTag), N(10, 0, 0 | kTag), N(10, 10, 1), N(0, 0, 9)});
    path->CountTagNodes();
    const std::vector<NodeRow> before = RowsOf(*path);
    PathHit hit;
    hit.segment = 0;
    hit.node = hit.startNode = hit.endNode = 1;
    hit.t = 0;
    int data = 0;
    // 16, 17 and 18 belong to NodeOpWithPoints and 21 to NodeOpInView. Two nodes are tagged and
    // the hit is valid, so the code itself is the reason for the refusal.
    for (const std::int32_t op : {0, 2, 3, 5, 11, 16, 17, 18, 21, 23, 99, -1}) {
        EXPECT_EQ(path->NodeOp(op, &hit, 0, 0, &data, false), 0) << op;
        EXPECT_EQ(RowsOf(*path), before) << op;
    }
    for (const std::int32_t op : {7, 12, 15, 21, 22}) {
        // A deliberately wrong count shows that this entry refreshes it from the nodes even when
        // it then refuses the code.
        path->tagCount = 9;
        GraphComp* out = nullptr;
        EXPECT_EQ(path->NodeOpWithPoints(op, &hit, &out, false), 0) << op;
        EXPECT_EQ(path->tagCount, 2) << "the tags are recounted";
        EXPECT_EQ(RowsOf(*path), before) << op;
    }
    TransformHandle move = TransformHandle::Translation(5, 5);
    EXPECT_EQ(path->NodeOpInView(7, 0, &move, false), 0);
    // 21 is the right code for this entry, but without a transform there is nothing to apply.
    EXPECT_EQ(path->NodeOpInView(21, 0, nullptr, false), 0);
    EXPECT_EQ(RowsOf(*path), before);
    PathComp empty;
    // 7 is a code NodeOp handles, so here the refusal comes from the path having no nodes.
    EXPECT_EQ(empty.NodeOp(7, &hit, 0, 0, nullptr, false), 0);
}

// Stands in for the mapping engine, so changing the stroke's width needs no real mapped artwork.
GraphComp* OpsNoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

TEST(PathNodeOps, StrokeHandleHitDragsTheHandle) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, OpsNoMapping);
    const PathPoint art[] = {N(0, 0, 0), N(10, 0, 0), N(0, 0, 9)};
    // The definition starts 10 by 10, which makes the change to width 20 below visible.
    StrkDefComp definition(0, 0, 10, 10, new PathComp(1, nullptr, 3, art, nullptr, nullptr), nullptr, nullptr);
    auto path = PathOf({N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)});
    path->attr.SetStroke(&definition);
    // Makes the bounds valid first; otherwise the check that the drag invalidates them would prove
    // nothing.
    path->ComputeBounds();
    PathHit hit;
    // This special node number is looked at before the code. That is why 99, refused in the test
    // above, is accepted here.
    hit.node = PathHit::kStrokeHandleNode;
    // No editing view: the pull is 8 units; (100, 18) pulls to (100, 10).
    EXPECT_EQ(path->NodeOp(99, &hit, 100, 18, nullptr, false), 1) << "whatever the code";
    // The pulled point lies 10 above the path, which counts as half the stroke, so the width
    // becomes 20. The definition is resized along with the path's own attribute.
    EXPECT_NEAR(path->attr.strokeWidth, 20, 1e-4);
    EXPECT_NEAR(definition.width, 20, 1e-4);
    EXPECT_FALSE(path->BoundsValid());
    // The definition is a local object, so the path lets go of it before either is destroyed.
    path->attr.SetStroke(nullptr);
}

// One operation as data: the nodes with their tags, the code, the expected answer and the nodes
// expected afterwards.
struct GoldenCase {
    const char* what;
    std::vector<PathPoint> before;
    std::int32_t op;
    std::int32_t answer;
    std::vector<PathPoint> after;
};

void RunGolden(const GoldenCase& c) {
    SCOPED_TRACE(c.what);
    auto path = TaggedPathOf(c.before);
    path->CountTagNodes();
    // The hit stays at its defaults and the pointer at (0, 0), so a case can depend on nothing but
    // its nodes and tags.
    PathHit hit;
    EXPECT_EQ(path->NodeOp(c.op, &hit, 0, 0, nullptr, false), c.answer);
    EXPECT_EQ(CheckPathInvariants(*path), "");
    std::vector<NodeRow> expected;
    for (const PathPoint& p : c.after) expected.push_back(NodeRow{p.x, p.y, p.flags});
    const std::vector<NodeRow> got = RowsOf(*path);
    // Stops on a size mismatch, because the loop below indexes both arrays with the same counter.
    ASSERT_EQ(got.size(), expected.size()) << Describe(got);
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Positions may differ by rounding, but flags must match exactly, including joint and tag
        // bits.
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-4) << i << ": " << Describe(got);
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-4) << i << ": " << Describe(got);
        EXPECT_EQ(got[i].flags, expected[i].flags) << i << ": " << Describe(got);
    }
}

TEST(PathNodeOps, JointsGolden) {
    // The outgoing control (20, 5) lies sqrt(10 * 10 + 5 * 5) from the anchor at (10, 0).
    // Smoothing swings it onto the line from (0, 0) through the anchor at that same distance, to
    // about 21.18.
    const float smoothX = static_cast<float>(10 + std::sqrt(125.0));
    // -10 cubic, 0 its second control, 10 the tagged anchor, 20/5 its first
    // outgoing control.
    const std::vector<PathPoint> curves = {N(-10, 0, 2), N(-5, -5, 3), N(0, 0, 4),      N(10, 0, 2 | kTag),
                                           N(20, 5, 3),  N(30, 5, 4),  N(40, 0, 1), N(-10, 0, 9)};
    // Beside a line the direction comes from the line, and the control is dropped straight onto
    // it: (15, 5) becomes (15, 0), not the point at its old distance as between curves.
    const std::vector<PathPoint> besideLine = {N(0, 0, 0), N(10, 0, 2 | kTag), N(15, 5, 3), N(20, 5, 4),
                                               N(30, 0, 1), N(0, 0, 9)};
    // Code 9 between curves mirrors the incoming control, so (0, 0) through (10, 0) gives (20, 0).
    // Code 10 sets its joint bits and moves nothing, and code 7 leaves a plain corner as it was.
    const GoldenCase cases[] = {
        {"smooth between curves",
         curves,
         8,
         1,
         {N(-10, 0, 2), N(-5, -5, 3), N(0, 0, 4), N(10, 0, 2 | 0x10 | kTag), N(smoothX, 0, 3), N(30, 5, 4),
          N(40, 0, 1), N(-10, 0, 9)}},
        {"symmetric between curves",
         curves,
         9,
         1,
         {N(-10, 0, 2), N(-5, -5, 3), N(0, 0, 4), N(10, 0, 2 | 0x20 | kTag), N(20, 0, 3), N(30, 5, 4), N(40, 0, 1),
          N(-10, 0, 9)}},
        {"smooth beside a line",
         besideLine,
         8,
         1,
         {N(0, 0, 0), N(10, 0, 2 | 0x10 | kTag), N(15, 0, 3), N(20, 5, 4), N(30, 0, 1), N(0, 0, 9)}},
        {"symmetric beside a line: no mirror",
         besideLine,
         9,
         1,
         {N(0, 0, 0), N(10, 0, 2 | 0x20 | kTag), N(15, 0, 3), N(20, 5, 4), N(30, 0, 1), N(0, 0, 9)}},
        {"corner", besideLine, 7, 1, besideLine},
        {"linked keeps the positions",
         besideLine,
         10,
         1,
         {N(0, 0, 0), N(10, 0, 2 | 0x30 | kTag), N(15, 5, 3), N(20, 5, 4), N(30, 0, 1), N(0, 0, 9)}},
    };
    for (const GoldenCase& c : cases) RunGolden(c);
}

TEST(PathNodeOps, LinesAndCurvesGolden) {
    // A span changes when the anchors at both its ends are tagged, and a closing node counts
    // through the tag of node 0. Code 14 drops the two controls and the smooth bit; code 15 places
    // controls at the thirds, 10 and 20 on a line from 0 to 30. A one-span loop is kept, since
    // without its controls one point would remain. The answer is 1 even when nothing qualified.
    const GoldenCase cases[] = {
        {"two-span loop, both anchors tagged, becomes lines",
         {N(0, 0, 2 | kTag), N(0, 10, 3), N(10, 10, 4), N(10, 0, 2 | kTag | 0x10), N(10, -10, 3), N(0, -10, 4),
          N(0, 0, 9)},
         14,
         1,
         {N(0, 0, 0 | kTag), N(10, 0, 0 | kTag), N(0, 0, 9)}},
        {"a one-span loop is left",
         {N(0, 0, 2 | kTag), N(0, 10, 3), N(10, 10, 4), N(0, 0, 9)},
         14,
         1,
         {N(0, 0, 2 | kTag), N(0, 10, 3), N(10, 10, 4), N(0, 0, 9)}},
        {"a span with one tagged anchor is left",
         {N(0, 0, 2 | kTag), N(0, 10, 3), N(10, 10, 4), N(10, 0, 1), N(0, 0, 9)},
         14,
         1,
         {N(0, 0, 2 | kTag), N(0, 10, 3), N(10, 10, 4), N(10, 0, 1), N(0, 0, 9)}},
        {"the tagged line (0,0)-(30,0) becomes a curve",
         {N(0, 0, 0 | kTag), N(30, 0, 1 | kTag), N(0, 0, 9)},
         15,
         1,
         {N(0, 0, 2 | kTag), N(10, 0, 3), N(20, 0, 4), N(30, 0, 1 | kTag), N(0, 0, 9)}},
        {"the closing line of a closed triangle",
         {N(0, 0, 0 | kTag), N(30, 0, 0), N(30, 30, 0 | kTag), N(0, 0, 9)},
         15,
         1,
         {N(0, 0, 0 | kTag), N(30, 0, 0), N(30, 30, 2 | kTag), N(20, 20, 3), N(10, 10, 4), N(0, 0, 9)}},
    };
    for (const GoldenCase& c : cases) RunGolden(c);
}

TEST(PathNodeOps, CurvesAreSizedFromTheNodesNotAStoredCount) {
    auto path = TaggedPathOf({N(0, 0, 0 | kTag), N(10, 0, 0 | kTag), N(20, 0, 0 | kTag), N(30, 0, 1 | kTag), N(0, 0, 9)});
    // The count is overwritten with 0 while four nodes stay tagged, so code relying on it would
    // reserve no room for the new controls.
    path->SetTagNodeCount(0);  // a wrong count, kept (with the message)
    EXPECT_EQ(path->tagCount, 0);
    // This operation works from the tags and accepts a null hit.
    EXPECT_EQ(path->NodeOp(15, nullptr, 0, 0, nullptr, false), 1);
    // Three line spans gain two controls each: 5 + 3 * 2 = 11 nodes.
    EXPECT_EQ(path->NodeCount(), 11);
    EXPECT_GE(path->Capacity(), 11);
    EXPECT_EQ(CheckPathInvariants(*path), "");
}

TEST(PathNodeOps, TagCountMessage) {
    auto path = TaggedPathOf({N(0, 0, 0 | kTag), N(10, 0, 1), N(0, 0, 9)});
    // Recorded alerts are shared between tests, so they are emptied before this one counts its own
    // and again at the end.
    seam::ClearRecordedAlerts();
    path->SetTagNodeCount(1);
    // One node really is tagged, so a matching count is stored without a message.
    EXPECT_TRUE(seam::RecordedAlerts().empty());
    path->SetTagNodeCount(3);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0],
              "[PathComp::SetTagNodeCount]: your given does not match with the actual TagNodeCount!");
    // The message is a notice, not a refusal: the mismatching count is stored all the same.
    EXPECT_EQ(path->tagCount, 3);
    seam::ClearRecordedAlerts();
}

TEST(PathNodeOps, TagLastSpan) {
    auto line = PathOf({N(0, 0, 0), N(10, 0, 0), N(20, 0, 1), N(0, 0, 9)});
    // Tags the anchors at the two ends of the last span: nodes 1 and 2 for a line, nodes 1 and 4
    // for the cubic below, whose controls stay untagged.
    line->TagLastSpan();
    EXPECT_TRUE(line->IsNodeTagged(1));
    EXPECT_TRUE(line->IsNodeTagged(2));
    EXPECT_EQ(line->tagCount, 2);
    auto cubic = PathOf({N(0, 0, 0), N(10, 0, 2), N(10, 10, 3), N(20, 10, 4), N(20, 0, 1), N(0, 0, 9)});
    cubic->TagLastSpan();
    EXPECT_TRUE(cubic->IsNodeTagged(1));
    EXPECT_TRUE(cubic->IsNodeTagged(4));
    auto closed = PathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 2), N(10, -10, 3), N(0, -10, 4), N(0, 0, 9)});
    closed->TagLastSpan();
    // The last span runs from node 3 to the closing node. Its end gets no tag, and the tag is not
    // passed on to node 0 either, hence a count of 1.
    EXPECT_TRUE(closed->IsNodeTagged(3));
    EXPECT_EQ(closed->tagCount, 1) << "the closing node is not taggable";
    EXPECT_EQ(CheckPathInvariants(*closed), "");
}

TEST(PathNodeOps, MapTaggedNodesTakesTheirControls) {
    auto path = TaggedPathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 2 | kTag), N(10, -10, 3), N(0, -10, 4),
                        N(0, 0, 9)});
    path->CountTagNodes();
    path->transform.Scale(2, 2);  // the move acts in document space
    TransformHandle move = TransformHandle::Translation(4, 0);
    EXPECT_EQ(path->NodeOpInView(21, 0, &move, true), 1);
    const std::vector<NodeRow> rows = RowsOf(*path);
    // The path is drawn at twice its size, so 4 units in the document are 2 in its own
    // coordinates: 10 becomes 12. The controls on both sides of the anchor go along, while nodes 1
    // and 5, the controls of the other anchor, stay.
    EXPECT_FLOAT_EQ(rows[3].x, 12);
    EXPECT_FLOAT_EQ(rows[2].x, 12);
    EXPECT_FLOAT_EQ(rows[4].x, 12);
    EXPECT_FLOAT_EQ(rows[1].x, 0);
    EXPECT_FLOAT_EQ(rows[5].x, 0);
    EXPECT_EQ(CheckPathInvariants(*path), "");
}

TEST(PathNodeOps, ReversalGolden) {
    // A(0) B(2) c1(3) c2(4) C(1).
    auto open = TaggedPathOf({N(0, 0, 0), N(10, 0, 2 | kTag | 0x10), N(10, 10, 3), N(20, 10, 4), N(20, 0, 1), N(0, 0, 9)});
    open->CountTagNodes();
    // -1 reverses each segment; an index from 0 reverses that one.
    ASSERT_TRUE(open->ReversePath(-1));
    // A node's type describes the span that leaves it, so reversal has to reassign types and not
    // merely the order. The old end (20, 0) now starts the cubic, B starts the line, and A becomes
    // the open end. The tag and the smooth bit of B are gone.
    const std::vector<NodeRow> expected = {{20, 0, 2}, {20, 10, 3}, {10, 10, 4}, {10, 0, 0}, {0, 0, 1}, {20, 0, 9}};
    EXPECT_EQ(RowsOf(*open), expected) << Describe(RowsOf(*open));
    EXPECT_EQ(open->tagCount, 0);
    EXPECT_EQ(CheckPathInvariants(*open), "");

    auto closed = PathOf({N(0, 0, 0), N(0, 10, 0), N(10, 10, 0), N(0, 0, 9)});
    ASSERT_TRUE(closed->ReversePath(0));
    // A closed segment keeps its first node in place, and the nodes behind it swap order.
    const std::vector<NodeRow> closedAfter = {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 9}};
    EXPECT_EQ(RowsOf(*closed), closedAfter);

    // Two open segments: each keeps its open end.
    auto two = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9), N(50, 0, 0), N(60, 0, 0), N(70, 0, 1), N(50, 0, 9)}, {3, 4});
    // The segments stay in their order and each is turned round within its own range, so the
    // counts 3 and 4 still fit.
    ASSERT_TRUE(two->ReversePath(-1));
    const std::vector<NodeRow> twoAfter = {{10, 0, 0}, {0, 0, 1}, {10, 0, 9}, {70, 0, 0}, {60, 0, 0}, {50, 0, 1}, {70, 0, 9}};
    EXPECT_EQ(RowsOf(*two), twoAfter) << Describe(RowsOf(*two));
    EXPECT_EQ(CheckPathInvariants(*two), "");
    EXPECT_FALSE(two->ReversePath(2)) << "no such segment";

    const WidthPair profile[] = {{0, 1}, {0.25f, 2}, {1, 3}};
    open->SetWidthProfile(3, profile);
    open->ReversePath(-1);
    ASSERT_NE(open->WidthProfile(), nullptr);
    EXPECT_FLOAT_EQ(open->WidthProfile()[0].t, 0);
    // The profile is turned with the path: t becomes 1 - t and the pairs swap order. The old pair
    // (1, 3) comes first at 0, and the one at 0.25 moves to 0.75.
    EXPECT_FLOAT_EQ(open->WidthProfile()[0].factor, 3);
    EXPECT_FLOAT_EQ(open->WidthProfile()[1].t, 0.75f);
}

TEST(PathNodeOps, StartNode) {
    PathHit hit;
    hit.segment = 0;
    hit.t = 0;
    auto open = PathOf({N(0, 0, 0), N(10, 0, 0), N(20, 0, 0), N(30, 0, 1), N(0, 0, 9)});
    hit.node = hit.startNode = hit.endNode = 2;
    // Starting an open segment at an inner node closes it: the old open end (30, 0) becomes an
    // ordinary point followed by the old start, and the closing node takes the new start's
    // position.
    EXPECT_EQ(open->NodeOp(22, &hit, 0, 0, nullptr, false), 1);
    const std::vector<NodeRow> closedUp = {{20, 0, 0}, {30, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 9}};
    EXPECT_EQ(RowsOf(*open), closedUp) << Describe(RowsOf(*open));
    EXPECT_EQ(CheckPathInvariants(*open), "");

    auto again = PathOf({N(0, 0, 0), N(10, 0, 0), N(20, 0, 0), N(30, 0, 1), N(0, 0, 9)});
    hit.node = hit.startNode = hit.endNode = 0;
    // The node is already the start, so the request turns the open path round instead of closing
    // it.
    EXPECT_EQ(again->NodeOp(22, &hit, 0, 0, nullptr, false), 1) << "the first node reverses";
    EXPECT_FLOAT_EQ(RowsOf(*again)[0].x, 30);

    // Refused: t not 0, a control point, a node of another segment, an old
    // record beyond the nodes.
    auto cubic = PathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 0), N(0, 0, 9)});
    const std::vector<NodeRow> before = RowsOf(*cubic);
    // Each step below repairs the previous fault before adding the next, so every refusal has a
    // single cause.
    hit.node = 1;
    EXPECT_EQ(cubic->NodeOp(22, &hit, 0, 0, nullptr, false), 0);
    hit.node = 3;
    hit.t = 0.5;
    EXPECT_EQ(cubic->NodeOp(22, &hit, 0, 0, nullptr, false), 0);
    hit.t = 0;
    hit.segment = 1;
    EXPECT_EQ(cubic->NodeOp(22, &hit, 0, 0, nullptr, false), 0);
    hit.segment = 0;
    hit.node = 40;
    EXPECT_EQ(cubic->NodeOp(22, &hit, 0, 0, nullptr, false), 0);
    EXPECT_EQ(RowsOf(*cubic), before);
}

TEST(PathNodeOps, HitIsCurrent) {
    auto path = PathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 0), N(0, 0, 9)});
    PathHit hit;
    hit.segment = 0;
    hit.startNode = 0;
    hit.endNode = 3;
    hit.node = 1;
    hit.t = 0.3;
    // Checks a stored hit against the nodes as they are now. Segment 0 holds the cubic from node 0
    // to node 3 with the hit on a control.
    EXPECT_TRUE(path->HitIsCurrent(hit));
    hit.endNode = 0;
    hit.startNode = 3;
    EXPECT_TRUE(path->HitIsCurrent(hit)) << "a line span ending at the first node";
    hit.startNode = 1;
    // A start index on a control passes this check too.
    EXPECT_TRUE(path->HitIsCurrent(hit));
    hit.startNode = 0;
    hit.endNode = 4;
    EXPECT_FALSE(path->HitIsCurrent(hit)) << "the closing node is no end anchor";
    hit.endNode = 3;
    hit.segment = 1;
    EXPECT_FALSE(path->HitIsCurrent(hit));
    // The cubic start at node 1 is followed by one control and then the closing node, so there is
    // no complete span to lie on.
    auto shortCubic = PathOf({N(0, 0, 0), N(10, 0, 2), N(10, 10, 3), N(0, 0, 9)});
    hit.segment = 0;
    hit.startNode = 1;
    hit.endNode = 0;
    hit.node = 1;
    EXPECT_FALSE(shortCubic->HitIsCurrent(hit)) << "a cubic start without its second control";
}

// ---- Structure edits ----

std::vector<NodeRow> Rows(const std::vector<PathPoint>& nodes) {
    // Turns a literal node list into rows, so that RowsOf can be compared with it in one
    // expression.
    std::vector<NodeRow> rows;
    for (const PathPoint& p : nodes) rows.push_back(NodeRow{p.x, p.y, p.flags});
    return rows;
}

PathHit HitAt(std::int32_t segment, std::int32_t start, std::int32_t end, std::int32_t node, double t) {
    // Leaves the hit's own x and y at their defaults; the operations tested below are steered by
    // segment, nodes and t.
    PathHit hit;
    hit.segment = segment;
    hit.startNode = start;
    hit.endNode = end;
    hit.node = node;
    hit.t = t;
    return hit;
}

TEST(PathStructure, InsertByDeCasteljau) {
    auto path = PathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 1), N(0, 0, 9)});
    PathHit hit = HitAt(0, 0, 3, 1, 0.5);
    EXPECT_EQ(path->NodeOp(13, &hit, 0, 0, nullptr, false), 1);
    // The midpoints of the control polygon are (0, 5), (5, 10) and (10, 5). Halving again gives
    // (2.5, 7.5) and (7.5, 7.5), and once more the new anchor (5, 7.5). It arrives smooth and
    // tagged, and the inner midpoint (5, 10) is not kept.
    EXPECT_EQ(RowsOf(*path), Rows({N(0, 0, 2), N(0, 5, 3), N(2.5f, 7.5f, 4), N(5, 7.5f, 2 | 0x10 | kTag),
                                   N(7.5f, 7.5f, 3), N(10, 5, 4), N(10, 0, 1), N(0, 0, 9)}))
        << Describe(RowsOf(*path));
    EXPECT_EQ(path->tagCount, 1);
    EXPECT_EQ(CheckPathInvariants(*path), "");
    // The parameter has to lie strictly between 0 and 1: at either end the new node would fall on
    // an existing anchor.
    for (const double t : {0.0, 1.0, -0.2}) {
        auto again = PathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 1), N(0, 0, 9)});
        PathHit at = HitAt(0, 0, 3, 1, t);
        EXPECT_EQ(again->NodeOp(13, &at, 0, 0, nullptr, false), 0) << t;
        EXPECT_EQ(again->NodeCount(), 5);
    }
    auto line = PathOf({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)});
    PathHit onLine = HitAt(0, 0, 1, 0, 0.3);
    EXPECT_EQ(line->NodeOp(13, &onLine, 0, 0, nullptr, false), 1);
    // On a line the new node is a plain line point at 30 percent of the way. It is tagged, but has
    // no smooth bit.
    EXPECT_EQ(RowsOf(*line), Rows({N(0, 0, 0), N(3, 0, 0 | kTag), N(10, 0, 1), N(0, 0, 9)}));
}

// An independent evaluation of the cubic at t by the Bernstein form.
FloatPoint BernsteinAt(const PathPoint* p, double t) {
    const double s = 1 - t;
    // The four weights add up to 1 for any t. This form shares no steps with repeated halving, so
    // an error in the insertion would not be repeated here.
    const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    double x = 0, y = 0;
    for (int i = 0; i < 4; ++i) {
        x += w[i] * p[i].x;
        y += w[i] * p[i].y;
    }
    return FloatPoint{static_cast<float>(x), static_cast<float>(y)};
}

TEST(PathStructure, InsertedHalvesFollowTheCurve) {
    std::mt19937 rng(125);
    std::uniform_real_distribution<float> coord(-100, 100);
    // Keeps t away from the ends, where the insertion is refused or one half becomes tiny.
    std::uniform_real_distribution<double> param(0.05, 0.95);
    for (int round = 0; round < 50; ++round) {
        const std::vector<PathPoint> nodes = {N(coord(rng), coord(rng), 2), N(coord(rng), coord(rng), 3),
                                              N(coord(rng), coord(rng), 4), N(coord(rng), coord(rng), 1)};
        std::vector<PathPoint> all = nodes;
        all.push_back(N(nodes[0].x, nodes[0].y, 9));
        auto path = PathOf(all);
        const double t = param(rng);
        PathHit hit = HitAt(0, 0, 3, 1, t);
        ASSERT_EQ(path->InsertNodeAtHit(hit), 1);
        // After the insertion nodes 0 to 3 are the first half and 3 to 6 the second. The local
        // vector still holds the original span as the reference.
        const PathPoint* p = path->Nodes();
        const FloatPoint s = BernsteinAt(nodes.data(), t);
        EXPECT_NEAR(p[3].x, s.x, 1e-3);
        EXPECT_NEAR(p[3].y, s.y, 1e-3);
        // Each half, at its own middle, lies on the original curve.
        const FloatPoint firstHalf = BernsteinAt(p, 0.5), secondHalf = BernsteinAt(p + 3, 0.5);
        // The middle of the first half is t / 2 on the original and that of the second is (1 + t)
        // / 2. For t 0.4 these are 0.2 and 0.7.
        const FloatPoint a = BernsteinAt(nodes.data(), t / 2), b = BernsteinAt(nodes.data(), (1 + t) / 2);
        EXPECT_NEAR(firstHalf.x, a.x, 1e-3);
        EXPECT_NEAR(firstHalf.y, a.y, 1e-3);
        EXPECT_NEAR(secondHalf.x, b.x, 1e-3);
        EXPECT_NEAR(secondHalf.y, b.y, 1e-3);
        EXPECT_EQ(CheckPathInvariants(*path), "");
    }
}

TEST(PathStructure, CutOpenAndBreak) {
    const std::vector<PathPoint> four = {N(0, 0, 0), N(10, 0, 0), N(20, 0, 0), N(30, 0, 1), N(0, 0, 9)};
    auto path = PathOf(four);
    PathHit hit = HitAt(0, 1, 1, 1, 0);
    GraphComp* out = nullptr;
    ASSERT_EQ(path->NodeOpWithPoints(16, &hit, &out, false), 1);
    ASSERT_NE(out, nullptr);
    // The caller owns the path handed back through the out parameter.
    std::unique_ptr<GraphComp> owned(out);
    auto* tail = dynamic_cast<PathComp*>(out);
    ASSERT_NE(tail, nullptr);
    // The cut node exists twice: as the open end of what remains and, tagged, as the start of the
    // tail. Each part has a closing node at its own start.
    EXPECT_EQ(RowsOf(*path), Rows({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)}));
    EXPECT_EQ(RowsOf(*tail), Rows({N(10, 0, 0 | kTag), N(20, 0, 0), N(30, 0, 1), N(10, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*path), "");
    EXPECT_EQ(CheckPathInvariants(*tail), "");
    // The selection passes from the original to the new piece.
    EXPECT_EQ(path->IsSelected(), 0);
    EXPECT_EQ(tail->IsSelected(), 1);
    // A cut at the first or last node would leave a piece with no length, so it is refused and the
    // out pointer keeps its null.
    for (const std::int32_t at : {0, 3}) {
        auto again = PathOf(four);
        PathHit end = HitAt(0, at, at, at, 0);
        GraphComp* none = nullptr;
        EXPECT_EQ(again->NodeOpWithPoints(16, &end, &none, false), 0) << at;
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(RowsOf(*again), Rows(four));
    }

    auto square = PathOf({N(0, 0, 0), N(0, 10, 0), N(10, 10, 0), N(10, 0, 0), N(0, 0, 9)});
    PathHit corner = HitAt(0, 1, 1, 1, 0);
    ASSERT_EQ(square->NodeOpWithPoints(16, &corner, &out, false), 1);
    // Cutting a ring leaves one piece, so no second path is handed out. The pointer still held the
    // earlier tail before this call, so null here means it was reset.
    EXPECT_EQ(out, nullptr);
    // The ring is opened in place: it now starts at the cut corner and ends in an open end at the
    // same position, which adds one node.
    EXPECT_EQ(RowsOf(*square),
              Rows({N(0, 10, 0), N(10, 10, 0), N(10, 0, 0), N(0, 0, 0), N(0, 10, 1), N(0, 10, 9)}));
    EXPECT_EQ(CheckPathInvariants(*square), "");

    // Breaking an open segment leaves two segments (a gap inside one would not
    // read back).
    auto broken = PathOf(four);
    PathHit inner = HitAt(0, 1, 1, 1, 0);
    ASSERT_EQ(broken->NodeOpWithPoints(18, &inner, &out, false), 1);
    // Code 18 splits at the same node as code 16, but keeps both parts as segments of the one
    // path.
    EXPECT_EQ(broken->SegmentCount(), 2);
    EXPECT_EQ(RowsOf(*broken),
              Rows({N(0, 0, 0), N(10, 0, 1), N(0, 0, 9), N(10, 0, 0), N(20, 0, 0), N(30, 0, 1), N(10, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*broken), "");
    // At t > 0 the node is inserted first, then cut.
    auto mid = PathOf(four);
    PathHit half = HitAt(0, 1, 2, 1, 0.5);
    ASSERT_EQ(mid->NodeOpWithPoints(16, &half, &out, false), 1);
    std::unique_ptr<GraphComp> second(out);
    // Halfway between (10, 0) and (20, 0) a node is made at 15, which then becomes the open end.
    // The rest of the segment went to the second path.
    EXPECT_EQ(RowsOf(*mid), Rows({N(0, 0, 0), N(10, 0, 0), N(15, 0, 1), N(0, 0, 9)}));
}

TEST(PathStructure, AppendAndClose) {
    const std::vector<PathPoint> three = {N(0, 0, 0), N(10, 0, 0), N(20, 0, 1), N(0, 0, 9)};
    // The points are the first control, the second control and the new end of one cubic span.
    const FloatPoint points[3] = {{25, 5}, {30, 5}, {40, 0}};
    auto path = PathOf(three);
    path->TagNode(0, 0);
    EXPECT_EQ(path->NodeOp(19, nullptr, 0, 0, const_cast<FloatPoint*>(points), false), 1);
    // The old open end turns into a cubic start. Tags move to the new end, so the one on node 0 is
    // gone.
    EXPECT_EQ(RowsOf(*path), Rows({N(0, 0, 0), N(10, 0, 0), N(20, 0, 2), N(25, 5, 3), N(30, 5, 4),
                                   N(40, 0, 1 | kTag), N(0, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*path), "");
    auto closing = PathOf(three);
    EXPECT_EQ(closing->NodeOp(20, nullptr, 0, 0, const_cast<FloatPoint*>(points), false), 1);
    // Code 20 uses the first two points as controls and ends the span on the path's own first
    // node, so (40, 0) does not appear. The first node gets the tag.
    EXPECT_EQ(RowsOf(*closing),
              Rows({N(0, 0, 0 | kTag), N(10, 0, 0), N(20, 0, 2), N(25, 5, 3), N(30, 5, 4), N(0, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*closing), "");
    // Appending needs an open end to continue from, and the call before removed it.
    EXPECT_EQ(closing->NodeOp(19, nullptr, 0, 0, const_cast<FloatPoint*>(points), false), 0) << "closed now";
    EXPECT_EQ(path->NodeOp(19, nullptr, 0, 0, nullptr, false), 0) << "no points";
}

TEST(PathStructure, JoinAndCloseEnds) {
    auto path = TaggedPathOf({N(0, 0, 0), N(10, 0, 1 | kTag), N(0, 0, 9)});
    auto other = TaggedPathOf({N(10, 0, 0 | kTag), N(20, 0, 0), N(30, 0, 1), N(10, 0, 9)});
    GraphComp* with = other.get();
    ASSERT_EQ(path->NodeOpWithPoints(17, nullptr, &with, false), 1);
    // The tagged ends meet at (10, 0) and are merged into one node that keeps its tag. The joined
    // path closes on its own first node, not on the other path's.
    EXPECT_EQ(RowsOf(*path), Rows({N(0, 0, 0), N(10, 0, 0 | kTag), N(20, 0, 0), N(30, 0, 1), N(0, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*path), "");
    EXPECT_EQ(other->NodeCount(), 4) << "the other path is left as it was";

    // The other's end tagged: its nodes come in reverse order.
    auto head = TaggedPathOf({N(0, 0, 0), N(10, 0, 1 | kTag), N(0, 0, 9)});
    auto reversed = TaggedPathOf({N(30, 0, 0), N(20, 0, 0), N(10, 0, 1 | kTag), N(30, 0, 9)});
    with = reversed.get();
    ASSERT_EQ(head->NodeOpWithPoints(17, nullptr, &with, false), 1);
    // Three nodes plus four make five: the shared end and one closing node are dropped.
    EXPECT_EQ(head->NodeCount(), 5);
    EXPECT_FLOAT_EQ(head->Nodes()[2].x, 20);
    EXPECT_FLOAT_EQ(head->Nodes()[3].x, 30);
    EXPECT_EQ(head->Nodes()[3].Type(), pointtype::kOpenEnd);
    EXPECT_EQ(CheckPathInvariants(*head), "");
    EXPECT_FLOAT_EQ(reversed->Nodes()[0].x, 30) << "the copy was reversed, not the other";

    auto ends = TaggedPathOf({N(0, 0, 0 | kTag), N(10, 0, 0), N(10, 10, 0), N(0, 0, 1 | kTag), N(0, 0, 9)});
    // Passing the path as its own partner joins its two tagged ends.
    GraphComp* self = ends.get();
    ASSERT_EQ(ends->NodeOpWithPoints(17, nullptr, &self, false), 1);
    // The open end lay on top of node 0. It is dropped, and the segment becomes closed with node 0
    // still tagged.
    EXPECT_EQ(RowsOf(*ends), Rows({N(0, 0, 0 | kTag), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9)}));
    EXPECT_EQ(CheckPathInvariants(*ends), "");
    RectComp rect(0, 0, 1, 1, nullptr, nullptr);
    GraphComp* notPath = &rect;
    // The partner must be a path; another kind of component is refused.
    EXPECT_EQ(ends->NodeOpWithPoints(17, nullptr, &notPath, false), 0);
}

TEST(PathStructure, RemoveNodeAndSegment) {
    auto path = PathOf({N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 0, 9), N(50, 0, 0), N(60, 0, 1), N(50, 0, 9)},
                       {4, 3});
    EXPECT_EQ(path->RemoveNode(0), 0);
    // With node 0 gone, the closing node moves to the new first node. The two points left still
    // form a closed segment, unlike after code 12, which turns such a remainder into an open line.
    EXPECT_EQ(RowsOf(*path), Rows({N(10, 0, 0), N(10, 10, 0), N(10, 0, 9), N(50, 0, 0), N(60, 0, 1), N(50, 0, 9)}));
    // An index beyond the nodes answers -1.
    EXPECT_EQ(path->RemoveNode(99), -1);
    EXPECT_TRUE(path->RemoveSegment(1));
    EXPECT_EQ(path->SegmentCount(), 1);
    // A path of one segment stores no count array; the node count says enough.
    EXPECT_EQ(path->SegmentCounts(), nullptr);
    EXPECT_EQ(CheckPathInvariants(*path), "");
    EXPECT_FALSE(path->RemoveSegment(1));
    // Removing the last segment is allowed and leaves an empty path that still passes the
    // invariant check.
    EXPECT_TRUE(path->RemoveSegment(0));
    EXPECT_EQ(path->NodeCount(), 0);
    EXPECT_EQ(CheckPathInvariants(*path), "");
}

TEST(PathStructure, DeleteTaggedNodes) {
    struct Case {
        const char* what;
        std::vector<PathPoint> before;
        std::vector<PathPoint> after;  // empty: the path is left empty
        std::int32_t segments;
    };
    // A segment needs two points to survive, so a closed triangle that loses one corner turns into
    // an open line, and one that loses two disappears. Removing an anchor between two cubics also
    // removes the controls next to it, (10, 10) and (10, -10), and the outer ones (0, 10) and (20,
    // -10) form the merged span. An open end takes the span leading to it along, and the anchor
    // before it becomes the new end.
    const Case cases[] = {
        {"one corner of a triangle: an open line",
         {N(0, 0, 0), N(10, 0, 0 | kTag), N(10, 10, 0), N(0, 0, 9)},
         {N(0, 0, 0), N(10, 10, 1), N(0, 0, 9)},
         1},
        {"two corners of a triangle: the segment goes",
         {N(0, 0, 0), N(10, 0, 0 | kTag), N(10, 10, 0 | kTag), N(0, 0, 9), N(50, 0, 0), N(60, 0, 1), N(50, 0, 9)},
         {N(50, 0, 0), N(60, 0, 1), N(50, 0, 9)},
         1},
        {"the open end after a cubic span: its anchor ends the path",
         {N(0, 0, 0), N(10, 0, 2), N(10, 10, 3), N(20, 10, 4), N(20, 0, 1 | kTag), N(0, 0, 9)},
         {N(0, 0, 0), N(10, 0, 1), N(0, 0, 9)},
         1},
        {"an anchor between two cubic spans: one span with the outer controls",
         {N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 2 | kTag), N(10, -10, 3), N(20, -10, 4), N(20, 0, 1),
          N(0, 0, 9)},
         {N(0, 0, 2), N(0, 10, 3), N(20, -10, 4), N(20, 0, 1), N(0, 0, 9)},
         1},
        {"every node", {N(0, 0, 0 | kTag), N(10, 0, 1 | kTag), N(0, 0, 9)}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recognises the one table entry with two segments: seven nodes with a closing node at
        // index 3.
        const bool two = c.before.size() == 7 && c.before[3].Type() == 9;
        auto path = TaggedPathOf(c.before, two ? std::vector<std::int32_t>{4, 3} : std::vector<std::int32_t>{});
        EXPECT_EQ(path->NodeOp(12, nullptr, 0, 0, nullptr, false), 1);
        EXPECT_EQ(RowsOf(*path), Rows(c.after)) << Describe(RowsOf(*path));
        EXPECT_EQ(path->SegmentCount(), c.segments);
        // The tagged nodes no longer exist, so no tag may be left in the count either.
        EXPECT_EQ(path->tagCount, 0);
        EXPECT_EQ(CheckPathInvariants(*path), "");
    }
}

// ---- Dragging ----

TEST(PathDrag, AlignControl) {
    struct Case {
        FloatPoint a, b, r, d;
        bool answer;
        FloatPoint after;
    };
    // The control is sqrt(50) from the anchor at (10, 0) in the first three cases. Turned onto the
    // line, it lands at about 17.07 beyond the anchor or 2.93 before it, according to the side it
    // was on.
    const float far = static_cast<float>(10 + std::sqrt(50.0)), near = static_cast<float>(10 - std::sqrt(50.0));
    // In the last case a and r are the same point, which gives no direction to align with. The
    // answer is false and the control stays where it was.
    const Case cases[] = {
        {{0, 0}, {15, 5}, {10, 0}, {10, 0}, true, {far, 0}},
        {{0, 0}, {5, 5}, {10, 0}, {10, 0}, true, {near, 0}},
        {{0, 0}, {5, -5}, {10, 0}, {10, 0}, true, {near, 0}},
        {{10, 0}, {5, -5}, {10, 0}, {10, 0}, false, {5, -5}},
    };
    for (const Case& c : cases) {
        // The function writes to its second argument, and the table entry is const, so it works on
        // a copy.
        FloatPoint b = c.b;
        EXPECT_EQ(AlignControl(c.a, b, c.r, c.d), c.answer);
        EXPECT_NEAR(b.x, c.after.x, 1e-4);
        EXPECT_NEAR(b.y, c.after.y, 1e-4);
    }
}

TEST(PathDrag, TaggedNodesCarryTheirControls) {
    // A cubic anchor dragged by (3, 4) takes both its controls along.
    auto path = TaggedPathOf({N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(20, 0, 2 | kTag), N(30, -10, 3),
                              N(40, -10, 4), N(50, 0, 1), N(0, 0, 9)});
    PathHit hit = HitAt(0, 3, 3, 3, 0);
    // The pointer is the node's new position: from (20, 0) to (23, 4) is a move of (3, 4). Nodes 2
    // and 4 take the same move, while 1 and 5, which belong to the neighbouring anchors, stay.
    EXPECT_EQ(path->NodeOp(1, &hit, 23, 4, nullptr, false), 1);
    EXPECT_EQ(RowsOf(*path), Rows({N(0, 0, 2), N(0, 10, 3), N(13, 14, 4), N(23, 4, 2 | kTag), N(33, -6, 3),
                                   N(40, -10, 4), N(50, 0, 1), N(0, 0, 9)}));
    // A tagged corner after a cubic span, leaving on a line: the control
    // comes along; smooth, it turns onto the line through the node.
    const std::vector<PathPoint> corner = {N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(20, 0, 0 | kTag), N(40, 0, 1),
                                           N(0, 0, 9)};
    auto plain = TaggedPathOf(corner);
    PathHit at = HitAt(0, 3, 3, 3, 0);
    EXPECT_EQ(plain->NodeOp(1, &at, 20, 5, nullptr, false), 1);
    // Without a joint kind the control is simply carried along by the node's move of (0, 5).
    EXPECT_FLOAT_EQ(plain->Nodes()[2].x, 10);
    EXPECT_FLOAT_EQ(plain->Nodes()[2].y, 15);
    std::vector<PathPoint> smoothNodes = corner;
    // The joint bit is the one difference from the plain corner, so any other result comes from
    // it.
    smoothNodes[3].flags |= PathPoint::kSmoothJoint;
    auto smooth = TaggedPathOf(smoothNodes);
    EXPECT_EQ(smooth->NodeOp(1, &at, 20, 5, nullptr, false), 1);
    // On the line from (40,0) through (20,5), at its old distance from (20,0).
    const PathPoint c = smooth->Nodes()[2];
    // Twice the area of the triangle formed by the control, the node and (40, 0); zero means the
    // three are in line. The control ends at about (6.28, 8.43).
    const double cross = (double{c.x} - 40) * (5 - 0) - (double{c.y} - 0) * (20 - 40);
    EXPECT_NEAR(cross, 0, 1e-3);
    EXPECT_NEAR(std::hypot(c.x - 20.0, c.y - 5.0), std::hypot(10.0, 10.0), 1e-3) << "its old distance from the node";
    EXPECT_EQ(CheckPathInvariants(*smooth), "");
}

TEST(PathDrag, ReshapeThroughThePointer) {
    const std::vector<PathPoint> span = {N(0, 0, 2), N(0, 10, 3), N(10, 10, 4), N(10, 0, 1), N(0, 0, 9)};
    auto path = PathOf(span);
    PathHit hit = HitAt(0, 0, 3, 1, 0.5);
    EXPECT_EQ(path->NodeOp(1, &hit, 5, 10, nullptr, false), 1);
    EXPECT_NEAR(path->Nodes()[1].x, 0, 1e-5);
    // The curve at 0.5 is (5, 7.5), so it must rise by 2.5. The first control has weight 3 * 0.5 *
    // 0.25 = 0.375 there and has to move 2.5 / 0.375, about 6.67, which takes it from 10 to 50 /
    // 3.
    EXPECT_NEAR(path->Nodes()[1].y, 50.0 / 3.0, 1e-4);
    EXPECT_FLOAT_EQ(path->Nodes()[2].x, 10) << "only that control moves";

    auto line = PathOf({N(0, 0, 0), N(8, 0, 1), N(0, 0, 9)});
    PathHit onLine = HitAt(0, 0, 1, 0, 0.25);
    EXPECT_EQ(line->NodeOp(1, &onLine, 2, 2, nullptr, false), 1);
    EXPECT_NEAR(line->Nodes()[0].x, 0, 1e-5);
    // On a line, node 0 has weight 1 - 0.25 = 0.75. To lift the point at t 0.25 by 2, it has to
    // move 2 / 0.75 = 8 / 3.
    EXPECT_NEAR(line->Nodes()[0].y, 8.0 / 3.0, 1e-5);
    EXPECT_FLOAT_EQ(line->Nodes()[1].x, 8);
    EXPECT_FLOAT_EQ(line->Nodes()[2].y, line->Nodes()[0].y) << "the closing node follows";

    // t = 1 on a first control: no division by zero, the control moves by
    // the pointer's offset from the curve, every coordinate finite.
    for (const double t : {1.0, 1.0 - 1e-9}) {
        auto end = PathOf(span);
        PathHit atEnd = HitAt(0, 0, 3, 1, t);
        EXPECT_EQ(end->NodeOp(1, &atEnd, 12, 3, nullptr, false), 1);
        EXPECT_TRUE(AllFinite(*end));
        // The span ends at (10, 0) and the pointer is at (12, 3), so the control takes the plain
        // offset (2, 3) and goes from (0, 10) to (2, 13). Its weight at t 1 is 0 and could not be
        // divided by.
        EXPECT_NEAR(end->Nodes()[1].x, 2, 1e-4);
        EXPECT_NEAR(end->Nodes()[1].y, 13, 1e-4);
    }
    auto second = PathOf(span);
    // The mirror situation: a second control has weight 0 at t 0. It is reached through code 6
    // here, and the coordinates must stay finite.
    PathHit atStart = HitAt(0, 0, 3, 2, 0.0);
    second->NodeOp(6, &atStart, 11, 11, nullptr, false);
    EXPECT_TRUE(AllFinite(*second));

    // A symmetric anchor mirrors the opposite control.
    auto sym = PathOf({N(-10, 0, 2), N(-10, 5, 3), N(0, -3, 4), N(0, 0, 2 | 0x20), N(0, 3, 3), N(10, 5, 4),
                       N(10, 0, 1), N(-10, 0, 9)});
    PathHit control = HitAt(0, 3, 6, 4, 0.0);
    EXPECT_EQ(sym->NodeOp(1, &control, 0, 5, nullptr, false), 1);
    // With t 0 the control itself is held, so it goes to the pointer at (0, 5) rather than moving
    // by an offset from the curve.
    EXPECT_FLOAT_EQ(sym->Nodes()[4].y, 5);
    EXPECT_FLOAT_EQ(sym->Nodes()[2].x, 0);
    // Node 2 is the opposite control of the anchor at (0, 0), so it becomes the mirror image (0,
    // -5) whatever its length was before.
    EXPECT_FLOAT_EQ(sym->Nodes()[2].y, -5);
}

TEST(PathDrag, RandomDragsKeepSmoothAndSymmetricJoints) {
    std::mt19937 rng(126);
    std::uniform_real_distribution<float> coord(-50, 50);
    // A0 c c A1 (smooth) c c A2 (symmetric) c c A3, open.
    std::vector<PathPoint> nodes = {N(-60, 0, 2), N(-50, 20, 3), N(-30, 10, 4), N(-20, 0, 2 | 0x10), N(-10, -10, 3),
                                    N(0, 20, 4),  N(10, 0, 2 | 0x20), N(20, -20, 3), N(40, 10, 4), N(60, 0, 1),
                                    N(-60, 0, 9)};
    auto path = PathOf(nodes);
    ASSERT_EQ(path->NodeOp(8, nullptr, 0, 0, nullptr, false), 1);  // nothing tagged: kinds stay, nothing moves
    // The nodes are written with joint bits but with controls that do not match them yet. Tagging
    // one anchor at a time applies the right joint to each, so the loop starts from a path where
    // both conditions hold.
    path->TagNode(3, 0);
    path->NodeOp(8, nullptr, 0, 0, nullptr, false);  // A1's controls in line
    path->UntagAllNodes(0);
    path->TagNode(6, 0);
    path->NodeOp(9, nullptr, 0, 0, nullptr, false);  // A2's mirrored
    path->UntagAllNodes(0);
    for (int step = 0; step < 200; ++step) {
        // Nodes 2 and 4 are the controls of the smooth anchor, 5 and 7 those of the symmetric one.
        // Controls 1 and 8 belong to the path's ends and are not dragged.
        const std::int32_t controls[] = {2, 4, 5, 7};
        const std::int32_t anchors[] = {3, 6};
        PathHit hit;
        hit.segment = 0;
        hit.t = 0;
        if (rng() % 3 == 0) {
            const std::int32_t a = anchors[rng() % 2];
            // Clears the tag of an earlier step first, so that just the chosen anchor moves.
            path->UntagAllNodes(0);
            path->TagNode(a, 0);
            hit.node = hit.startNode = hit.endNode = a;
        } else {
            const std::int32_t c = controls[rng() % 4];
            hit.node = c;
            // A first control comes one node after its span's start, a second control two. Node 5
            // is a second control and belongs to span 3 to 6.
            hit.startNode = path->Nodes()[c].Type() == pointtype::kControl1 ? c - 1 : c - 2;
            hit.endNode = hit.startNode + 3;
        }
        ASSERT_EQ(path->NodeOp(1, &hit, coord(rng), coord(rng), nullptr, false), 1) << step;
        const PathPoint* p = path->Nodes();
        // Smooth at 3: the controls on a line through the anchor, on opposite sides.
        const double ax = p[2].x - p[3].x, ay = p[2].y - p[3].y, bx = p[4].x - p[3].x, by = p[4].y - p[3].y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        // A control lying on its anchor has no direction, and dividing by its length would fail.
        if (la > 1e-3 && lb > 1e-3) {
            // The quotient is the sine of the angle between the two arms, so near zero means in
            // line. The negative dot product below rules out both controls being on the same side.
            EXPECT_NEAR((ax * by - ay * bx) / (la * lb), 0, 1e-3) << step;
            EXPECT_LT(ax * bx + ay * by, 0) << step;
        }
        // Symmetric at 6: mirrored through the anchor.
        EXPECT_NEAR(p[5].x + p[7].x, 2 * p[6].x, 1e-3) << step;
        EXPECT_NEAR(p[5].y + p[7].y, 2 * p[6].y, 1e-3) << step;
        ASSERT_EQ(CheckPathInvariants(*path), "");
    }
}

// ---- A seeded random sequence ----

std::unique_ptr<PathComp> RandomNodePath(std::mt19937& rng) {
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
    const int segments = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < segments; ++s) {
        const std::size_t start = nodes.size();
        const int pieces = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < pieces; ++k) {
            // A piece is a line point, a cubic start with its two controls, or a B-spline run of
            // types 5 and 7 with up to two nodes of type 6 between them.
            switch (rng() % 3) {
                case 0: nodes.push_back(N(coord(rng), coord(rng), 0)); break;
                case 1:
                    nodes.push_back(N(coord(rng), coord(rng), 2));
                    nodes.push_back(N(coord(rng), coord(rng), 3));
                    nodes.push_back(N(coord(rng), coord(rng), 4));
                    break;
                default: {
                    nodes.push_back(N(coord(rng), coord(rng), 5));
                    const int inner = static_cast<int>(rng() % 3);
                    for (int j = 0; j < inner; ++j) nodes.push_back(N(coord(rng), coord(rng), 6));
                    nodes.push_back(N(coord(rng), coord(rng), 7));
                    break;
                }
            }
        }
        // About half the segments are open. A single line point always gets an open end, so that
        // no segment has fewer than two nodes before its closing node.
        if (rng() % 2 == 0 || nodes.size() - start < 2) nodes.push_back(N(coord(rng), coord(rng), 1));
        nodes.push_back(N(nodes[start].x, nodes[start].y, 9));
        // The count includes the closing node just added.
        counts.push_back(static_cast<std::int32_t>(nodes.size() - start));
    }
    // Counts are passed for two or more segments; a single one goes without, as elsewhere in these
    // tests.
    auto path = PathOf(nodes, segments > 1 ? counts : std::vector<std::int32_t>{});
    // About a third of the paths carry an anchor list per node, so operations that change the
    // number of nodes are also tried with this second array present.
    if (rng() % 3 == 0) {
        std::vector<AnchorList> lists(static_cast<std::size_t>(path->NodeCount()));
        path->SetAnchorLists(std::move(lists));
    }
    return path;
}

TEST(PathNodeOps, RandomSequencesKeepTheInvariants) {
    std::mt19937 rng(26);
    for (int round = 0; round < 150; ++round) {
        auto path = RandomNodePath(rng);
        ASSERT_EQ(CheckPathInvariants(*path), "") << round;
        for (int step = 0; step < 12; ++step) {
            // Taken before each step, so that a refused operation can be shown to have changed
            // nothing, tags included.
            const std::vector<NodeRow> before = RowsOf(*path);
            const std::int32_t n = path->NodeCount();
            // Stays 1 for steps that return no answer, which keeps them out of the unchanged check
            // at the end.
            std::int32_t answer = 1;
            std::string what;
            // Sixteen values over fifteen labels: splitting has two of them, and 15 falls to the
            // default.
            switch (rng() % 16) {
                case 0:
                    what = "tag";
                    // The index runs from -1 to n, so one value on either side of the node range
                    // is tried as well.
                    path->ToggleTagNode(static_cast<std::int32_t>(rng() % (n + 2)) - 1, 0);
                    break;
                case 1:
                    what = "tag all";
                    path->TagAllNodes(0);
                    break;
                case 2: {
                    const std::int32_t op = 7 + static_cast<std::int32_t>(rng() % 4);
                    what = "joint " + std::to_string(op);
                    answer = path->NodeOp(op, nullptr, 0, 0, nullptr, false);
                    break;
                }
                case 3:
                    what = "straighten";
                    answer = path->NodeOp(14, nullptr, 0, 0, nullptr, false);
                    break;
                case 4:
                    what = "curve";
                    answer = path->NodeOp(15, nullptr, 0, 0, nullptr, false);
                    break;
                case 5: {
                    PathHit hit;
                    // Nodes from -1 to n + 1 and segments from -1 to 2 include many hits that do
                    // not exist, which have to be refused rather than followed.
                    hit.node = hit.startNode = hit.endNode = static_cast<std::int32_t>(rng() % (n + 3)) - 1;
                    hit.segment = static_cast<std::int32_t>(rng() % 4) - 1;
                    hit.t = rng() % 4 == 0 ? 0.5 : 0.0;
                    what = "start node " + std::to_string(hit.node);
                    answer = path->NodeOp(22, &hit, 0, 0, nullptr, false);
                    break;
                }
                case 6:
                    what = "reverse";
                    // The argument runs from -2 to 1, which covers -1 for the whole path as well
                    // as segments that may not exist.
                    answer = path->ReversePath(static_cast<std::int32_t>(rng() % 4) - 2) ? 1 : 0;
                    break;
                case 7: {
                    what = "map";
                    TransformHandle m;
                    m.Rotate(static_cast<std::uint16_t>(rng()));
                    m.Translate(3, -2);
                    answer = path->NodeOpInView(21, 0, &m, false);
                    break;
                }
                case 8: {
                    PathHit hit;
                    hit.segment = static_cast<std::int32_t>(rng() % 3);
                    hit.startNode = static_cast<std::int32_t>(rng() % (n + 1));
                    // The end is guessed as that of a line or of a cubic without looking at the
                    // node types, so many of these hits describe no real span.
                    hit.endNode = hit.startNode + (rng() % 2 == 0 ? 1 : 3);
                    hit.node = hit.startNode;
                    hit.t = rng() % 5 == 0 ? 1.0 : 0.25;
                    what = "insert at " + std::to_string(hit.startNode);
                    answer = path->NodeOp(13, &hit, 0, 0, nullptr, false);
                    break;
                }
                case 9:
                case 10: {
                    PathHit hit;
                    hit.segment = static_cast<std::int32_t>(rng() % 3);
                    hit.node = hit.startNode = static_cast<std::int32_t>(rng() % (n + 1));
                    hit.endNode = hit.startNode + 1;
                    hit.t = rng() % 2 == 0 ? 0.0 : 0.5;
                    const std::int32_t op = rng() % 2 == 0 ? 16 : 18;
                    what = "split " + std::to_string(op) + " at " + std::to_string(hit.node);
                    GraphComp* out = nullptr;
                    answer = path->NodeOpWithPoints(op, &hit, &out, false);
                    // Takes over a path handed out by a cut, so it is deleted at the end of the
                    // step. The cast pointer below refers to the same object.
                    std::unique_ptr<GraphComp> tail(out);
                    if (auto* cut = dynamic_cast<PathComp*>(out)) {
                        ASSERT_EQ(CheckPathInvariants(*cut), "") << what;
                    }
                    if (hit.t != 0.0) answer = 1;  // a refused cut may keep its inserted node
                    break;
                }
                case 11: {
                    const FloatPoint points[3] = {{1, 2}, {3, 4}, {5, 6}};
                    what = "append";
                    answer = path->NodeOp(rng() % 2 == 0 ? 19 : 20, nullptr, 0, 0, const_cast<FloatPoint*>(points), false);
                    break;
                }
                case 12: {
                    what = "close ends";
                    GraphComp* self = path.get();
                    // Most of these calls have no suitable pair of tagged ends, so mainly the
                    // refusal is exercised.
                    answer = path->NodeOpWithPoints(17, nullptr, &self, false);
                    break;
                }
                case 14: {
                    std::uniform_real_distribution<float> at(-60.0f, 60.0f);
                    PathHit hit;
                    hit.segment = static_cast<std::int32_t>(rng() % 2);
                    hit.node = static_cast<std::int32_t>(rng() % (n + 1));
                    hit.startNode = hit.node;
                    hit.endNode = hit.node + 1;
                    // The parameters 0, 1 and 0.4 come about equally often, so the two end values
                    // at which a control loses its influence on the curve are well covered.
                    hit.t = rng() % 3 == 0 ? 0.0 : rng() % 2 == 0 ? 1.0 : 0.4;
                    what = "drag " + std::to_string(hit.node);
                    answer = path->NodeOp(1, &hit, at(rng), at(rng), nullptr, false);
                    break;
                }
                case 13:
                    what = "delete";
                    answer = path->NodeOp(12, nullptr, 0, 0, nullptr, false);
                    break;
                default:
                    what = "untag all";
                    path->UntagAllNodes(0);
                    break;
            }
            // Deleting can remove the last segment. The round ends there, as there are no nodes
            // left to work on.
            if (path->SegmentCount() == 0) break;
            SCOPED_TRACE(testing::Message() << "round " << round << " step " << step << " " << what);
            ASSERT_EQ(CheckPathInvariants(*path), "") << Describe(RowsOf(*path));
            ASSERT_TRUE(AllFinite(*path));
            if (answer == 0) {
                // An answer of 0 promises an unchanged path, so positions and flags must equal the
                // snapshot exactly.
                ASSERT_EQ(RowsOf(*path), before);
            }
        }
    }
}

}  // namespace
