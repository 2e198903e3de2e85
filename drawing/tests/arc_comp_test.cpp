// The arc component: its end nodes, dragging them on the circle, moving the
// whole arc, grabbing the end nodes and its text body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/format/object_format.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/path_check.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

// A quarter-and-more arc of radius 10 around (5, 5), from (15, 5) to (5, 15)
// (clockwise: through the bottom and the left).
std::unique_ptr<ArcComp> TestArc(std::uint8_t kind, const GraphAttr* attributes = nullptr) {
    return std::make_unique<ArcComp>(FloatPoint{5, 5}, 10.0f, nullptr, FloatPoint{15, 5}, FloatPoint{5, 15}, kind,
                                     attributes, nullptr);
}

double FromCentre(const ArcComp& arc, std::int32_t node) { return Distance(arc.GetNodePoint(node), arc.centre); }

TEST(ArcComp, TypesEndNodesAndTaggableNodesByKind) {
    StrkDefComp definition(0, 0, 10, 10, nullptr, nullptr, nullptr);
    GraphAttr stroked;
    stroked.SetStroke(&definition);
    struct Row {
        std::uint8_t kind;
        std::int32_t endFromLast;
    } rows[] = {{arckind::kOpen, 2}, {arckind::kPie, 3}, {arckind::kChord, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.kind});
        auto arc = TestArc(row.kind);
        EXPECT_EQ(arc->TypeCode(), comptype::kArc);
        EXPECT_VALID(*arc);
        const std::int32_t end = arc->NodeCount() - row.endFromLast;
        EXPECT_EQ(arc->EndNode(), end);
        EXPECT_EQ(arc->GetNodePoint(end).x, 5);
        EXPECT_EQ(arc->GetNodePoint(end).y, 15);
        for (std::int32_t i = 0; i < arc->NodeCount(); ++i) EXPECT_EQ(arc->IsTaggableNode(i), i == 0 || i == end) << i;
        PathHit hit;
        ASSERT_TRUE(arc->GetEndNode(0, hit));
        EXPECT_EQ(hit.node, end);
        EXPECT_EQ(arc->CvtPathComp()->TypeCode(), comptype::kPath);
        auto strokedArc = TestArc(row.kind, &stroked);
        EXPECT_EQ(strokedArc->TypeCode(), comptype::kStrokedArc);
        EXPECT_EQ(strokedArc->CvtPathComp()->TypeCode(), comptype::kStrokedPath);
        auto copy = strokedArc->Duplicate(3);
        EXPECT_EQ(copy->TypeCode(), comptype::kStrokedArc);
        EXPECT_EQ(static_cast<ArcComp&>(*copy).EndNode(), end);
    }
    stroked.SetStroke(nullptr);
}

// Dragging an end node keeps the arc on its circle (and a pie its centre
// node); with both ends tagged, node 0 moves the whole arc and the end node
// nothing.
TEST(ArcComp, DraggingEndNodesKeepsTheCircle) {
    auto pie = TestArc(arckind::kPie);
    pie->TagNode(pie->EndNode(), 0);
    PathHit hit;
    hit.node = pie->EndNode();
    ASSERT_EQ(pie->NodeOp(nodeop::kDrag, &hit, -20, 30, nullptr, false), 1);
    EXPECT_VALID(*pie);
    const std::int32_t end = pie->EndNode();
    EXPECT_EQ(hit.node, end);
    EXPECT_TRUE(pie->IsNodeTagged(end));
    EXPECT_NEAR(FromCentre(*pie, end), 10, 1e-4);
    EXPECT_NEAR(FromCentre(*pie, 0), 10, 1e-4);
    EXPECT_EQ(pie->GetNodePoint(end + 1).x, 5);  // the centre node
    EXPECT_EQ(pie->GetNodePoint(end + 1).y, 5);
    // The end lies on the ray towards the pointer.
    EXPECT_NEAR(std::atan2(pie->GetNodePoint(end).y - 5.0, pie->GetNodePoint(end).x - 5.0), std::atan2(25.0, -25.0),
                1e-5);

    pie->TagNode(0, 0);
    const std::vector<PathPoint> before(pie->Nodes(), pie->Nodes() + pie->NodeCount());
    hit.node = pie->EndNode();
    EXPECT_EQ(pie->NodeOp(nodeop::kDrag, &hit, 0, 0, nullptr, false), 0);
    hit.node = 0;
    ASSERT_EQ(pie->NodeOp(nodeop::kDrag, &hit, 25, 8, nullptr, false), 1);
    const FloatPoint moved = TransformPoint(pie->transform, pie->GetNodePoint(0));
    EXPECT_FLOAT_EQ(moved.x, 25);
    EXPECT_FLOAT_EQ(moved.y, 8);
    for (std::int32_t i = 0; i < pie->NodeCount(); ++i) EXPECT_EQ(pie->Nodes()[i].x, before[i].x) << i;
    // Codes other than the drag change nothing.
    EXPECT_EQ(pie->NodeOp(nodeop::kDelete, &hit, 0, 0, nullptr, false), 0);
}

TEST(ArcComp, MappingTheTaggedEndRebuildsTheArc) {
    auto arc = TestArc(arckind::kChord);
    arc->TagNode(arc->EndNode(), 0);
    TransformHandle turn;
    turn.Translate(-10, -10);  // (5, 15) to (-5, 5): the left of the circle
    ASSERT_EQ(arc->NodeOpInView(nodeop::kMapTagged, 0, &turn, false), 1);
    EXPECT_VALID(*arc);
    EXPECT_NEAR(arc->GetNodePoint(arc->EndNode()).x, -5, 1e-4);
    EXPECT_NEAR(arc->GetNodePoint(arc->EndNode()).y, 5, 1e-4);
    EXPECT_EQ(arc->GetNodePoint(0).x, 15);
}

// A pointer within five device pixels of the start node grabs it; at six
// the hit test of the spans answers.
TEST(ArcComp, EndNodesAreGrabbedWithinFivePixels) {
    auto arc = TestArc(arckind::kOpen);
    UnitView view;
    PathHit hit;
    // Device (15, -5) is the start node; the pointer below it, off the arc.
    EXPECT_EQ(arc->HitTestDefault(&view, 15, -5 + 5, &hit), 1u);
    EXPECT_EQ(hit.node, 0);
    EXPECT_EQ(hit.startNode, 0);
    EXPECT_FLOAT_EQ(hit.x, 15);
    PathHit fallback, spans;
    const std::uint32_t answer = arc->HitTestDefault(&view, 15 + 6, -5, &fallback);
    EXPECT_EQ(answer, arc->HitTest(&view, 15 + 6, -5, hitmode::kFirstSpan, &spans));
    EXPECT_EQ(fallback.node, spans.node);
    // The end node too; the path's node passes test only these two.
    EXPECT_EQ(arc->HitTestDefault(&view, 5, -15, &hit), 1u);
    EXPECT_EQ(hit.node, arc->EndNode());
    PathHit nodes;
    EXPECT_NE(arc->HitTest(&view, 5, -15 + 3, hitmode::kAnchors, &nodes), 0u);
    EXPECT_EQ(nodes.node, arc->EndNode());
    EXPECT_EQ(arc->HitTest(&view, -5, -5, hitmode::kAnchors, &nodes), 0u);  // an inner anchor
}

TEST(ArcComp, GoldenArcsRoundTripByteForByte) {
    const std::string text = Golden("arcs.txt");
    ASSERT_FALSE(text.empty());
    ChainOwner list;
    ASSERT_EQ(ReadList(text, &list.head), kNothingRaised);
    std::vector<int> kinds;
    for (GraphComp* c = list.head; c; c = c->next) {
        ASSERT_EQ(c->TypeCode(), comptype::kArc);
        auto* arc = static_cast<ArcComp*>(c);
        kinds.push_back(arc->arcKind);
        EXPECT_VALID(*arc);
        EXPECT_EQ(arc->radius, 10);
    }
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(WriteList(list.head), text);
}

TEST(ArcComp, DamagedBodiesFailTheRead) {
    ChainOwner one;
    auto* arc = TestArc(arckind::kPie).release();
    one.head = arc;
    arc->arcFrame.Scale(2, 1);
    const std::string body = WriteList(one.head);
    // The raw kind byte, before the frame.
    const std::size_t kind = body.find("\n[", body.find("Anchor:")) - 1;
    ASSERT_EQ(body[kind], '\1');
    auto readBody = [](const std::string& text) {
        ChainOwner list;
        return ReadList(text, &list.head);
    };
    EXPECT_EQ(readBody(body), kNothingRaised);
    std::string wrongKind = body;
    wrongKind[kind] = '1';  // a digit, not the byte
    EXPECT_EQ(readBody(wrongKind), kErrGeneral);
    EXPECT_EQ(readBody(body.substr(0, kind)), kErrGeneral);  // no kind at all
    const std::size_t radius = body.rfind(',', kind - 2);
    std::string noRadius = body.substr(0, radius + 1) + "x," + body.substr(kind);
    EXPECT_EQ(readBody(noRadius), kErrNoDigit);
    const std::size_t frameEnd = body.rfind("]\r\n");
    EXPECT_NE(readBody(body.substr(0, frameEnd - 2)), kNothingRaised);  // the frame cut short
}

}  // namespace
