// The shapes of a path: storing, loading and switching anchors, adding,
// deleting and re-keying them, with the applied stroke's swanchor list.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/geom/runtime_heap.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

// Drives a path's shapes through its public calls and reads the result back from the nodes and
// their anchor lists. ShapePath builds the common subject, KeysOfNode and ExpectAnchorCount look
// into the lists, and the last test adds a stroke whose own anchor list has to move in step with
// them. CheckPathInvariants returns text that is empty for a sound path, so a failing EXPECT_VALID
// prints what was broken.
#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

// One Bezier span from (0, 0) to (15, 0), a straight edge to the open end at (20, 0), and the
// closing node. Node 3, where curve and line meet, is the one the tests move.
std::unique_ptr<PathComp> ShapePath() {
    return PathOf({N(0, 0, 0x12), N(5, 5, 3), N(10, 5, 4), N(15, 0, 0), N(20, 0, 1), N(0, 0, 9)});
}

// Copies just the first AnchorCount() keys, so storage beyond the count does not matter. A missing
// list and an empty one both give an empty vector.
std::vector<double> KeysOfNode(const PathComp& p, std::int32_t node) {
    const AnchorList* list = p.AnchorListOf(node);
    return list ? std::vector<double>(list->keys.begin(), list->keys.begin() + list->AnchorCount())
                : std::vector<double>{};
}

// Every node's list holds n anchors.
void ExpectAnchorCount(const PathComp& p, std::int32_t n) {
    for (std::int32_t i = 0; i < p.NodeCount(); ++i) {
        const AnchorList* list = p.AnchorListOf(i);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->AnchorCount(), n) << "node " << i;
    }
}

TEST(PathAnchors, AddingToAPlainPathMakesTwoShapesOfIt) {
    auto path = ShapePath();
    // The first call turns the plain path into shapes with keys 1 and 2 whatever key is passed:
    // 1.5 does not appear in the lists.
    EXPECT_EQ(path->AddAnchor(1.5), 1);
    ExpectAnchorCount(*path, 2);
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
        EXPECT_EQ(KeysOfNode(*path, i), (std::vector<double>{1.0, 2.0}));
        const PathPoint a = path->GetNodeAnchor(i, 1);
        EXPECT_EQ(a.x, path->Nodes()[i].x);
        EXPECT_EQ(a.flags, path->Nodes()[i].flags);
    }
    EXPECT_VALID(*path);
}

TEST(PathAnchors, AddingBetweenAndBeyondTheKeysInterpolatesAndExtrapolates) {
    auto path = ShapePath();
    path->AddAnchor(1.0);
    path->SetNodeAnchor(3, 1, N(15, 10, 0));  // shape 2 moves node 3 up by 10
    EXPECT_EQ(path->AddAnchor(1.5), 1);
    // Halfway between keys 1 and 2, so y is halfway between 0 and 10.
    EXPECT_EQ(path->GetNodeAnchor(3, 1).y, 5);
    EXPECT_EQ(KeysOfNode(*path, 3), (std::vector<double>{1.0, 1.5, 2.0}));
    path->DeleteAnchor(1);
    EXPECT_EQ(path->AddAnchor(3.0), 2);  // t = 2 beyond key 2
    // The line through the two shapes is continued: t = (3 - 1) / (2 - 1) = 2 gives 0 + 2 * 10 =
    // 20.
    EXPECT_EQ(path->GetNodeAnchor(3, 2).y, 20);
    EXPECT_EQ(path->AddAnchor(0.001), 0);  // limited to 0.01, before key 1
    EXPECT_EQ(KeysOfNode(*path, 0), (std::vector<double>{0.01, 1.0, 2.0, 3.0}));
    // Here t = (0.01 - 1) / (2 - 1) = -0.99, hence -9.9; 0.01 has no exact binary form, so the
    // comparison needs a tolerance.
    EXPECT_NEAR(path->GetNodeAnchor(3, 0).y, -9.9, 1e-5);
    ExpectAnchorCount(*path, 4);
    EXPECT_VALID(*path);
}

TEST(PathAnchors, CoincidingKeysAddNothing) {
    auto path = ShapePath();
    path->AddAnchor(1.0);
    // Both keys are now 1.0, which leaves no spacing from which a shape at 0.5 could be
    // extrapolated.
    path->SetAnchorKey(1, 1.0);
    EXPECT_EQ(path->AddAnchor(0.5), 0);
    ExpectAnchorCount(*path, 2);
}

TEST(PathAnchors, StoreSwitchLoadGiveTheStoredShapeExactly) {
    auto path = ShapePath();
    path->AddAnchor(1.0);
    path->AddAnchor(1.5);  // three shapes
    // Shape 2: nodes moved, a joint changed.
    path->Nodes()[3].x = 17;
    path->Nodes()[3].flags = 0x10;
    path->Nodes()[1].y = 9;
    path->StoreAnchor(2);
    // A copy is needed because the switch below overwrites the live nodes.
    std::vector<PathPoint> stored(path->Nodes(), path->Nodes() + path->NodeCount());
    path->SwitchAnchor(2, 0);
    EXPECT_EQ(path->Nodes()[3].x, 15);
    EXPECT_EQ(path->Nodes()[1].y, 5);
    path->LoadAnchor(2);
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
        EXPECT_EQ(path->Nodes()[i].x, stored[i].x) << i;
        EXPECT_EQ(path->Nodes()[i].y, stored[i].y) << i;
        EXPECT_EQ(path->Nodes()[i].flags, stored[i].flags) << i;
    }
    // Loading keeps the nodes' flags; switching takes the stored ones.
    path->Nodes()[3].flags = 0x20;
    path->LoadAnchor(0);
    EXPECT_EQ(path->Nodes()[3].flags, 0x20);
    EXPECT_EQ(path->Nodes()[3].x, 15);
    path->SwitchAnchor(0, 2);
    EXPECT_EQ(path->Nodes()[3].x, 17);
    EXPECT_VALID(*path);
}

TEST(PathAnchors, DeletingOneOfTwoShapesEmptiesEveryList) {
    auto path = ShapePath();
    path->AddAnchor(1.0);
    // The remaining shape is not kept as a list of one. The lists themselves stay attached with a
    // count of 0, as ExpectAnchorCount rejects a null list.
    path->DeleteAnchor(0);
    ExpectAnchorCount(*path, 0);
    EXPECT_VALID(*path);
}

// A list that cannot grow empties every list: a path's lists always have
// one count.
TEST(PathAnchors, AFailureWhileAddingClearsEveryList) {
    for (int successes = 0; successes < 20; ++successes) {
        // A fresh path for each run, since a failed run empties the lists the next one would start
        // from.
        auto path = ShapePath();
        path->AddAnchor(1.0);
        RuntimeHeapTestFailAfter(successes);
        const std::int32_t index = path->AddAnchor(1.5);
        // Ends the forced failures before the checks, so that they cannot disturb anything but
        // AddAnchor.
        RuntimeHeapTestReset();
        const std::int32_t n = path->AnchorListOf(0)->AnchorCount();
        // Index 0 alone does not tell failure, because a shape added in front also gets it; the
        // count does. Node 0 serves as the sample, and the check after the branches holds the
        // other nodes to it.
        if (n == 3) {
            EXPECT_EQ(index, 1);
        } else {
            EXPECT_EQ(index, 0);
            EXPECT_EQ(n, 0);
        }
        ExpectAnchorCount(*path, n);
    }
}

// A path with a Flexbone stroke whose art is shaped keeps the stroke handle
// point and the shape value of every shape.
TEST(PathAnchors, TheSwanchorListFollowsTheShapes) {
    auto art = ShapePath();
    art->AddAnchor(1.0);
    StrkDefComp definition(0, 0, 20, 10, art.release(), nullptr, nullptr);
    auto path = ShapePath();
    path->attr.SetStroke(&definition);
    path->attr.strokeWidth = 4;
    MapDefn* mapping = path->attr.StrokeMapping();
    ASSERT_NE(mapping, nullptr);
    // Set before the first AddAnchor, so that both new shapes take 0.25 from the mapping.
    mapping->shape = 0.25f;
    EXPECT_EQ(path->AddAnchor(2.0), 1);
    ASSERT_NE(mapping->anchors, nullptr);
    ASSERT_EQ(mapping->anchors->count, 2);
    ASSERT_EQ(mapping->anchors->values.Size(), 2u);
    EXPECT_EQ(mapping->anchors->values[1], 0.25f);
    // Copied by value, as storing and loading shapes changes swPoint.
    const FloatPoint first = mapping->swPoint;
    EXPECT_EQ(mapping->anchors->points[0].x, first.x);

    // Shape 1: a wider stroke and another shape value.
    path->attr.strokeWidth = 10;
    mapping->shape = 0.75f;
    path->StoreAnchor(1);
    const FloatPoint wide = mapping->swPoint;
    EXPECT_EQ(mapping->anchors->values[1], 0.75f);
    path->SwitchAnchor(1, 0);
    EXPECT_EQ(mapping->swPoint, first);
    // The width comes back within a tolerance, whereas the handle point and the shape value must
    // return exactly.
    EXPECT_NEAR(path->attr.strokeWidth, 4, 1e-4);
    EXPECT_EQ(mapping->shape, 0.25f);
    path->LoadAnchor(1);
    EXPECT_EQ(mapping->swPoint, wide);
    EXPECT_NEAR(path->attr.strokeWidth, 10, 1e-4);
    EXPECT_EQ(mapping->shape, 0.75f);

    // Between them the handle is interpolated, the value too.
    EXPECT_EQ(path->AddAnchor(1.5), 1);
    ASSERT_EQ(mapping->anchors->count, 3);
    EXPECT_NEAR(mapping->anchors->values[1], 0.5f, 1e-6);
    EXPECT_NEAR(mapping->anchors->points[1].x, (first.x + wide.x) / 2, 1e-4);
    path->DeleteAnchor(1);
    EXPECT_EQ(mapping->anchors->count, 2);
    EXPECT_EQ(mapping->anchors->values[1], 0.75f);
    path->SetAnchorKey(0, 5.0);  // re-sorted: the old first shape goes last
    // The keys were 5 and 2, so sorting swaps the shapes, and the 0.25 of the old first shape has
    // to move to index 1 with them. Sorting the node lists alone would pair shapes with the wrong
    // stroke values.
    EXPECT_EQ(mapping->anchors->values[1], 0.25f);
    EXPECT_EQ(KeysOfNode(*path, 0), (std::vector<double>{2.0, 5.0}));
    EXPECT_VALID(*path);
    path->attr.SetStroke(nullptr);
}

}  // namespace
