// Align, stack and distribute, the small object commands and the procedural
// paints: the moves against the objects' bounds, the units (whole groups,
// hidden layers, texts on a path) and the undo steps.
#include <gtest/gtest.h>

#include "drawing/model/patt_def_comp.h"
#include "editing/seams.h"
#include "editing/tests/undo_support.h"

namespace {

// Bounds are read again at each call, so a value that is needed from before a move must be saved
// in a variable first.
FloatBounds ArrangeBounds(GraphComp* c) {
    FloatPoint lo, hi;
    c->GetBounds(lo, hi, 0);
    return {lo.x, lo.y, hi.x, hi.y};
}

// The records of the newest undo entry.
int ArrangeNewestRecords(const UndoList& list) {
    // The walk follows the older links until a record says it has none, and so counts the records
    // of one step. An empty list has no newest record and gives 0.
    int n = 0;
    for (const UndoEntry* e = list.Newest(); e; e = e->HasOlder() ? e->older : nullptr) ++n;
    return n;
}

class ArrangeTest : public UndoDocTest {
public:
    // One layer of the paths, back to front.
    void Row(std::vector<PathComp*> paths) {
        // A vector of PathComp pointers does not convert to one of GraphComp pointers, so the
        // items are copied. Their order is kept, which makes the last path passed in the
        // frontmost.
        std::vector<GraphComp*> items(paths.begin(), paths.end());
        layer = new Layer(UndoChain(items), nullptr, nullptr, true);
        head_ = layer;
        view_.objects = CompList(&head_);
        SelectChainDeep(head_, true);
    }
    Layer* layer = nullptr;
};

TEST_F(ArrangeTest, AlignLeftTakesTheKeyNearestTheMean) {
    PathComp* a = UndoPath(0, 0);
    PathComp* b = UndoPath(10, 30);
    PathComp* c = UndoPath(100, 60);
    Row({a, b, c});
    // The left edges lie like 0, 10 and 100, with a mean of about 36.7. b is about 26.7 away, a
    // 36.7 and c 63.3, so b is the key and the other two move to it.
    const float reference = ArrangeBounds(b).minX;
    view_.AlignSelection(360);
    for (PathComp* p : {a, b, c}) EXPECT_FLOAT_EQ(ArrangeBounds(p).minX, reference);
    EXPECT_FLOAT_EQ(reference - ArrangeBounds(b).minX, 0.0f);
    EXPECT_STREQ(list_->UndoActionName(), "Alignment");
    EXPECT_EQ(ArrangeNewestRecords(*list_), 3);  // kind 4 for every record, the reference's too
    for (PathComp* p : {a, b, c}) EXPECT_EQ(p->IsSelected(), 1);
}

TEST_F(ArrangeTest, ATieGoesToTheFrontmostAndYIdsMoveOnlyInY) {
    PathComp* back = UndoPath(0, 0);
    PathComp* front = UndoPath(10, 50);
    Row({back, front});
    // With offsets 0 and 10 the mean is 5 and both paths are 5 away from it. The front path wins
    // the tie, so its bounds are saved as the expected place.
    const FloatBounds f = ArrangeBounds(front);
    view_.AlignSelection(360);
    EXPECT_FLOAT_EQ(ArrangeBounds(back).minX, f.minX);
    EXPECT_FLOAT_EQ(ArrangeBounds(front).minX, f.minX);
    // Top (353): the two tops meet; x stays.
    view_.AlignSelection(353);
    // The tops are compared by maxY, since y grows upward in the document. The left edges met in
    // the step before and must not shift now.
    EXPECT_FLOAT_EQ(ArrangeBounds(back).maxY, ArrangeBounds(front).maxY);
    EXPECT_FLOAT_EQ(ArrangeBounds(back).minX, f.minX);
}

TEST_F(ArrangeTest, StackUpwardKeepsTheLowestAndSpacesByAlignsep) {
    PathComp* high = UndoPath(0, 200);
    PathComp* low = UndoPath(30, 0);
    PathComp* mid = UndoPath(60, 90);
    Row({high, low, mid});
    const FloatBounds lowBefore = ArrangeBounds(low);
    const float midLeft = ArrangeBounds(mid).minX;
    // The order comes from the positions and not from the layer: low at 0, mid at 90, high at 200.
    // Each object is placed on top of the one before it with a gap of 8, the value in force before
    // the option is changed.
    view_.AlignSelection(354);
    EXPECT_FLOAT_EQ(ArrangeBounds(low).minY, lowBefore.minY);
    EXPECT_FLOAT_EQ(ArrangeBounds(mid).minY, ArrangeBounds(low).maxY + 8.0f);
    EXPECT_FLOAT_EQ(ArrangeBounds(high).minY, ArrangeBounds(mid).maxY + 8.0f);
    EXPECT_FLOAT_EQ(ArrangeBounds(mid).minX, midLeft);  // x stays
    EXPECT_STREQ(list_->UndoActionName(), "Stack");
    // Rightward (357) with another gap, by the horizontal centres (high,
    // low, mid): the leftmost stays, left edges follow right edges.
    seam::SetOptionValue("alignsep", 3);
    const float highLeft = ArrangeBounds(high).minX;
    // The x offsets are 0 for high, 30 for low and 60 for mid, so this run goes through the
    // objects in another order than the upward one, now with a gap of 3.
    view_.AlignSelection(357);
    EXPECT_FLOAT_EQ(ArrangeBounds(high).minX, highLeft);
    EXPECT_FLOAT_EQ(ArrangeBounds(low).minX, ArrangeBounds(high).maxX + 3.0f);
    EXPECT_FLOAT_EQ(ArrangeBounds(mid).minX, ArrangeBounds(low).maxX + 3.0f);
    // The option was changed globally, so the defaults are put back for the tests that follow.
    seam::ResetDefaultOptions();
}

TEST_F(ArrangeTest, DistributeStepsEvenlyAndTwoObjectsMoveNothingButRecordTwo) {
    PathComp* a = UndoPath(0, 0);
    PathComp* b = UndoPath(10, 0);
    PathComp* c = UndoPath(100, 0);
    Row({a, b, c});
    // The outer left edges are 100 apart and there are two gaps, so the step is 100 / 2 = 50. The
    // middle path has to go from 10 to 50.
    view_.AlignSelection(380);
    EXPECT_FLOAT_EQ(ArrangeBounds(b).minX - ArrangeBounds(a).minX, 50.0f);
    EXPECT_FLOAT_EQ(ArrangeBounds(c).minX - ArrangeBounds(b).minX, 50.0f);
    EXPECT_EQ(ArrangeNewestRecords(*list_), 3);

    // The fixture is taken down and set up again by hand, which gives the second half an empty
    // document and a new undo list.
    TearDown();
    SetUp();
    PathComp* d = UndoPath(0, 0);
    PathComp* e = UndoPath(40, 20);
    Row({d, e});
    const std::string before = Text();
    // With two objects both are ends and none lies between them, so nothing can move. The step is
    // recorded all the same, with one record for each object.
    view_.AlignSelection(383);
    EXPECT_EQ(Text(), before);
    EXPECT_STREQ(list_->UndoActionName(), "Distribution");
    EXPECT_EQ(ArrangeNewestRecords(*list_), 2);
}

TEST_F(ArrangeTest, FewerThanTwoUnitsOrAnUnknownIdRecordNothing) {
    PathComp* a = UndoPath(0, 0);
    PathComp* b = UndoPath(50, 0);
    Row({a, b});
    b->Select(false);
    // The two refusals are tried apart: here the id is known but one object is selected, and below
    // two objects are selected but the id is unknown.
    view_.AlignSelection(360);
    b->Select(true);
    view_.AlignSelection(359);
    EXPECT_TRUE(list_->Empty());
}

TEST_F(ArrangeTest, AWholeGroupIsOneUnitAndAHiddenLayerTakesNoPart) {
    Seed();
    Select({p1, p2, p3, rect});  // g fully selected, and the rectangle of the other layer
    // The distance between two members of the group is saved. If the members were aligned one by
    // one, their left edges would meet and this gap would become 0.
    const float gapInside = ArrangeBounds(p3).minX - ArrangeBounds(p2).minX;
    const float rectLeft = ArrangeBounds(rect).minX;
    view_.AlignSelection(360);
    EXPECT_FLOAT_EQ(ArrangeBounds(p3).minX - ArrangeBounds(p2).minX, gapInside);  // moved whole
    EXPECT_FLOAT_EQ(ArrangeBounds(g).minX, ArrangeBounds(p1).minX);
    // The rectangle sits in another layer than the group, so its move shows that one alignment
    // reaches across visible layers.
    EXPECT_NE(ArrangeBounds(rect).minX, rectLeft);

    TearDown();
    SetUp();
    Seed();
    l2->visible = 0;
    Select({p1, arc, rect});
    const float rectBefore = ArrangeBounds(rect).minX;
    // The hidden layer's rectangle is selected but is neither moved nor recorded. That leaves p1
    // and the arc, hence two records in the step.
    view_.AlignSelection(370);
    EXPECT_FLOAT_EQ(ArrangeBounds(rect).minX, rectBefore);
    EXPECT_FLOAT_EQ(ArrangeBounds(p1).maxX, ArrangeBounds(arc).maxX);
    EXPECT_EQ(ArrangeNewestRecords(*list_), 2);
}

TEST_F(ArrangeTest, ATextOnAPathTakesPartThroughItsPathAndIsSelectedAgain) {
    Seed();
    Select({text, rect});
    const float pathLeft = ArrangeBounds(p4).minX;
    view_.AlignSelection(370);
    EXPECT_FLOAT_EQ(ArrangeBounds(p4).maxX, ArrangeBounds(rect).maxX);
    // Equal right edges would also result if the rectangle had moved to the path. This check shows
    // that the path itself moved.
    EXPECT_NE(ArrangeBounds(p4).minX, pathLeft);
    EXPECT_EQ(text->IsSelected(), 1);
    EXPECT_EQ(rect->IsSelected(), 1);
}

TEST_F(ArrangeTest, AttachAndReleaseTextAndAttachWithoutAPath) {
    Seed();
    Select({text});
    view_.ReleaseTextFromPath();
    EXPECT_EQ(text->GetMaster(), nullptr);
    EXPECT_STREQ(list_->UndoActionName(), "Release Text from Path");
    // No selected path: nothing attaches.
    const std::string released = Text();
    // Only the text is selected at this point, so there is nothing to attach it to, and the
    // document's text must stay exactly as it was after the release.
    view_.AttachTextToPath();
    EXPECT_EQ(text->GetMaster(), nullptr);
    EXPECT_EQ(Text(), released);
    Select({text, p3});
    view_.AttachTextToPath();
    EXPECT_EQ(text->GetMaster(), p3);
    EXPECT_STREQ(list_->UndoActionName(), "Attach Text to Path");
}

TEST_F(ArrangeTest, PatternTilesGrowAndShrinkByTwoBetweenThreeAndElevenWithoutUndo) {
    auto* box = new PattDefComp(0, 0, 20, 20, nullptr, nullptr);
    head_ = box;
    view_.objects = CompList(&head_);
    box->Select(true);
    std::vector<std::int32_t> counts;
    for (int i = 0; i < 5; ++i) {
        view_.MorePatternTiles();
        counts.push_back(box->previewCount);
    }
    EXPECT_EQ(counts, (std::vector<std::int32_t>{5, 7, 9, 11, 11}));
    // Five steps down from 11 give 9, 7, 5, 3 and 3 again, so the last call tests the lower limit
    // as the fifth call upward tested the upper one.
    for (int i = 0; i < 5; ++i) view_.FewerPatternTiles();
    EXPECT_EQ(box->previewCount, 3);
    box->Select(false);
    view_.MorePatternTiles();
    EXPECT_EQ(box->previewCount, 3);  // only selected boxes
    EXPECT_TRUE(list_->Empty());
}

// The seams take plain function pointers, which cannot carry state, so the counts live in globals.
// The test zeroes them before it installs the two functions.
int gArrangeDefinitionRefreshes = 0;
int gArrangeTargets = 0;
void ArrangeCountRefresh(EditingViewOwner*) { ++gArrangeDefinitionRefreshes; }
void ArrangeCountTarget(EditingViewOwner*) { ++gArrangeTargets; }

TEST_F(ArrangeTest, DefinePatternsAsksTheNameDeselectsAndTellsTheOwner) {
    auto* box = new PattDefComp(0, 0, 20, 20, nullptr, nullptr);
    head_ = box;
    view_.objects = CompList(&head_);
    box->Select(true);
    gArrangeDefinitionRefreshes = gArrangeTargets = 0;
    RSeamOverride<seam::OwnerServiceFn> refresh(seam::RefreshDefinitionControls, ArrangeCountRefresh);
    RSeamOverride<seam::OwnerServiceFn> target(seam::MakeTarget, ArrangeCountTarget);
    view_.DefinePatterns();  // the default text dialog is cancelled: no pattern
    // The box is deselected and the controls are refreshed once even though the cancelled dialog
    // led to no pattern.
    EXPECT_EQ(box->IsSelected(), 0);
    EXPECT_EQ(gArrangeDefinitionRefreshes, 1);
    EXPECT_EQ(gArrangeTargets, 0);  // no current view with an owner
    EXPECT_TRUE(list_->Empty());
}

TEST_F(ArrangeTest, ProceduralPaintGivesSelectedPathsFillKind20AndRecordsNothing) {
    Seed();
    Select({p1, rect});
    // The refused number comes first, while p1 still has its old fill. After the accepted number 2
    // the fill kind is already procedural, and a refusal could no longer be seen.
    view_.SetProceduralPaint(5);
    EXPECT_NE(p1->attr.FillKind(), GraphAttr::kFillProc);
    view_.SetProceduralPaint(2);
    EXPECT_EQ(p1->attr.FillKind(), GraphAttr::kFillProc);
    EXPECT_NE(rect->attr.FillKind(), GraphAttr::kFillProc);  // a rectangle is no path
    EXPECT_NE(p3->attr.FillKind(), GraphAttr::kFillProc);
    EXPECT_TRUE(list_->Empty());
}

}  // namespace
