// Reset Transform: flag 0 moves a path's transform into its nodes (paths keep
// their look, other objects stay), flag 1 brings objects back to their
// untransformed shape and free texts to their origin; one undo step each.
#include <gtest/gtest.h>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/tests/undo_support.h"

namespace {

// Checks what a reset does to the selected objects' stored data and visible shape, and that one
// undo takes it back. A test seeds the document, gives objects a transform, takes its reference,
// selects, calls ResetTransform, compares and then undoes. The reference has to be taken after the
// transforms are set and before the reset. Shown and ExpectNear compare positions after the
// transform is applied, because flag 0 rewrites the stored nodes while the visible ones must stay
// within 0.001.
class ResetTransformTest : public UndoDocTest {
public:
    // The nodes as the document shows them (through the transform).
    static std::vector<FloatPoint> Shown(const PathComp& path) {
        std::vector<FloatPoint> out;
        for (std::int32_t i = 0; i < path.NodeCount(); ++i)
            out.push_back(TransformPoint(path.transform, FloatPoint{path.Nodes()[i].x, path.Nodes()[i].y}));
        return out;
    }
    static void ExpectNear(const std::vector<FloatPoint>& a, const std::vector<FloatPoint>& b) {
        // Guards the indexing below. A fatal failure returns only from this helper, so the calling
        // test still goes on to its next check.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, 1e-3) << i;
            EXPECT_NEAR(a[i].y, b[i].y, 1e-3) << i;
        }
    }
};

// Replaces the mapping of art onto a path. Returning null yields no mapped art, which is enough
// for a test that looks only at the stroke's width.
GraphComp* ResetNoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

TEST_F(ResetTransformTest, FlagZeroMovesAPathsTransformIntoItsNodesAndLeavesOtherObjects) {
    Seed();
    rect->transform.Rotate(30);
    p1->transform.Rotate(30);
    p1->transform.Translate(5, 5);
    const TransformMatrix rectTurn = rect->transform.Numbers();
    const std::vector<FloatPoint> look = Shown(*p1);
    const std::string before = Text();
    Select({p1, rect});
    view_.ResetTransform(0);
    EXPECT_TRUE(p1->transform.IsIdentity());
    ExpectNear(Shown(*p1), look);
    EXPECT_EQ(rect->transform.Numbers().m12, rectTurn.m12);
    EXPECT_FALSE(rect->transform.IsIdentity());
    EXPECT_STREQ(list_->UndoActionName(), "Reset Transform");
    // Undo: the nodes (kind 20) and the transform (kind 4) come back.
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
}

TEST_F(ResetTransformTest, AnArcTakesTheTransformIntoItsFrameAndUndoesWhole) {
    Seed();
    arc->transform.Scale(2, 1);
    const std::vector<FloatPoint> look = Shown(*arc);
    const std::string before = Text();
    Select({arc});
    view_.ResetTransform(0);
    EXPECT_TRUE(arc->transform.IsIdentity());
    ExpectNear(Shown(*arc), look);
    EXPECT_FALSE(arc->arcFrame.IsIdentity());
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
}

TEST_F(ResetTransformTest, FlagOneUnrotatesAPathAndKeepsAFreeTextAtItsOrigin) {
    Seed();
    TransformHandle t;
    t.Rotate(45);
    p1->transform.CopyFrom(t);
    // A free text, turned and placed at (70, 80).
    text->DetachFromPath(nullptr);
    text->transform.Rotate(30);
    text->transform.Translate(70, 80);
    // A copy, because Nodes() points at the path's live nodes and comparing those after the reset
    // would compare them with themselves.
    const std::vector<PathPoint> nodes(p1->Nodes(), p1->Nodes() + p1->NodeCount());
    const std::string before = Text();
    Select({p1, text});
    view_.ResetTransform(1);
    EXPECT_TRUE(p1->transform.IsIdentity());
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(p1->Nodes()[i].x, nodes[i].x);
    const TransformMatrix m = text->transform.Numbers();
    EXPECT_EQ(m.m11, 1.0f);
    EXPECT_EQ(m.m12, 0.0f);
    EXPECT_NEAR(m.tx, 70.0f, 1e-3);
    EXPECT_NEAR(m.ty, 80.0f, 1e-3);
    view_.UndoRedo(false, false);
    EXPECT_SAME_TEXT(Text(), before);
}

TEST_F(ResetTransformTest, AFlexboneStrokesWidthFollowsTheScaleAndComesBackWithUndo) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, ResetNoMapping);
    Seed();
    StrkDefComp definition(0, 0, 2, 2, UndoPath(0, 0), nullptr, nullptr);
    p2->attr.SetStroke(&definition);
    p2->attr.strokeWidth = 10;
    p2->transform.Scale(2, 2);
    Select({p2});
    view_.ResetTransform(0);
    // The width takes up the scale that leaves the transform: 10 under a scale of 2 becomes 20.
    EXPECT_EQ(p2->attr.strokeWidth, 20.0f);
    EXPECT_TRUE(p2->transform.IsIdentity());
    view_.UndoRedo(false, false);
    EXPECT_EQ(p2->attr.strokeWidth, 10.0f);
    EXPECT_FALSE(p2->transform.IsIdentity());
    // The definition is a local that dies at the closing brace, while p2 belongs to the fixture
    // and lives longer, so the pointer has to be taken back here.
    p2->attr.SetStroke(nullptr);
    list_.reset();  // its attribute copies name the definition
}

}  // namespace
