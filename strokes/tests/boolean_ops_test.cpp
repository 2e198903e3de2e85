// The boolean command over a document double: what it inserts, what it
// deletes, under which undo step, and what it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawing/model/group_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/seams.h"
#include "strokes/boolean_ops.h"
#include "strokes/seams.h"
#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

using namespace weiler_test;

namespace {

// The document and its undo history: each named step holds the objects it
// inserted and those it took out of the document.
struct UndoStep {
    // Stays 0 in a step that CurrentStep had to open itself.
    std::int16_t action = 0;
    std::vector<GraphComp*> inserted;
    // These objects have left the chain, so the step owns them until an undo or TearDown; those in
    // `inserted` still belong to the document.
    std::vector<GraphComp*> deleted;
};

GraphComp* gDocHead = nullptr;
std::vector<UndoStep> gUndoSteps;
bool gRemoveSources = true;

// Gives the step that records go into. A record that arrives before any action is named opens a
// step with action 0; naming the action afterwards adds a second one, so the tests that expect
// exactly one step also check that the name comes first.
UndoStep& CurrentStep() {
    if (gUndoSteps.empty()) gUndoSteps.push_back(UndoStep{});
    return gUndoSteps.back();
}

CompList DocObjects(ViewTransform*) { return CompList(&gDocHead); }
void DocSetUndoAction(ViewTransform*, std::int16_t action) { gUndoSteps.push_back(UndoStep{action, {}, {}}); }
// Keeps insertions (kind 1) only. Deletions enter the history through DocDeleteSelection, which
// holds the removed objects.
void DocRecordUndo(ViewTransform*, std::int16_t kind, GraphComp* component, GraphComp**, GraphComp*) {
    if (kind == 1) CurrentStep().inserted.push_back(component);
}
// Collects first and removes afterwards: taking an object out during the walk would change the
// chain the iterator stands on. The walk enters groups, so selected children are found as well.
void DocDeleteSelection(ViewTransform*) {
    CompList list(&gDocHead);
    std::vector<GraphComp*> selected;
    CompIter walk;
    for (GraphComp* c = walk.First(list.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (c->IsSelected() == 1) selected.push_back(c);
    }
    walk.Release();
    for (GraphComp* c : selected) CurrentStep().deleted.push_back(list.RmObj(c));
}
bool DocRemoveSources() { return gRemoveSources; }

// Undoes the last step: its insertions go, its deletions come back.
void UndoLastStep() {
    // A failed ASSERT here returns from this helper only; the calling test runs on.
    ASSERT_FALSE(gUndoSteps.empty());
    UndoStep step = gUndoSteps.back();
    gUndoSteps.pop_back();
    CompList list(&gDocHead);
    for (GraphComp* c : step.inserted) delete list.RmObj(c);
    // Appends at the end, so the old order comes back only when no other object is left in the
    // document.
    for (GraphComp* c : step.deleted) CompList(&gDocHead).Append(c);
}

// Lists the top level only; a path inside a group does not appear, just its group.
std::vector<GraphComp*> DocumentObjects() {
    std::vector<GraphComp*> out;
    for (GraphComp* c = gDocHead; c; c = c->next) out.push_back(c);
    return out;
}

}  // namespace

// Runs CombinePaths against the globals above. Tests that need several fresh documents call
// TearDown and then SetUp themselves, so both must work repeatedly within one test.
class CombinePathsTest : public testing::Test {
protected:
    void SetUp() override {
        // Drops the pointer without freeing anything, so TearDown must have emptied the chain
        // before a second SetUp.
        gDocHead = nullptr;
        gUndoSteps.clear();
        gRemoveSources = true;
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        DeleteCompChain(&gDocHead);
        // Objects in `deleted` are no longer in the chain, so nothing is freed twice. UndoLastStep
        // keeps this true by popping its step before it appends the objects again.
        for (UndoStep& step : gUndoSteps) {
            for (GraphComp* c : step.deleted) delete c;
        }
        gUndoSteps.clear();
    }

    // Appends a selected square path with its own stroke width (to tell the
    // attributes apart).
    PathComp* AddSquare(float x0, float y0, float x1, float y1, float width) {
        std::unique_ptr<PathComp> path = PolygonPath({Rect(x0, y0, x1, y1)});
        path->attr.strokeWidth = width;
        return AddSelected(std::move(path));
    }
    // Appends the path to the document, selected.
    PathComp* AddSelected(std::unique_ptr<PathComp> path) {
        // The chain owns the path from here on; the returned pointer is only for comparing and
        // reading.
        PathComp* raw = path.release();
        CompList(&gDocHead).Append(raw);
        raw->Select(true);
        return raw;
    }

    RSeamOverride<seam::DocumentObjectsFn> objects_{seam::DocumentObjects, DocObjects};
    RSeamOverride<seam::SetUndoActionFn> action_{seam::SetUndoAction, DocSetUndoAction};
    RSeamOverride<seam::RecordUndoFn> undo_{seam::RecordUndo, DocRecordUndo};
    RSeamOverride<seam::DeleteSelectionFn> delete_{seam::DeleteSelection, DocDeleteSelection};
    RSeamOverride<seam::RemoveSourcePathsFn> remove_{seam::RemoveSourcePaths, DocRemoveSources};
};

TEST_F(CombinePathsTest, UniteReplacesTheSquaresInOneUndoStep) {
    PathComp* back = AddSquare(0, 0, 10, 10, 2.0f);
    PathComp* front = AddSquare(5, 5, 15, 15, 7.0f);
    CombinePaths(nullptr, clipop::kUnite);
    const std::vector<GraphComp*> after = DocumentObjects();
    ASSERT_EQ(after.size(), 1u);
    auto* result = static_cast<PathComp*>(after[0]);
    // Two squares of 100 share a 5 x 5 corner: 100 + 100 - 25 = 175.
    EXPECT_NEAR(PathArea(result), 175.0, 1e-3);
    EXPECT_FLOAT_EQ(result->attr.strokeWidth, 2.0f);  // the back-most operand's attributes
    EXPECT_EQ(result->IsSelected(), 1);
    ASSERT_EQ(gUndoSteps.size(), 1u);
    EXPECT_EQ(gUndoSteps[0].action, 66);
    EXPECT_EQ(gUndoSteps[0].inserted, std::vector<GraphComp*>{result});
    EXPECT_EQ(gUndoSteps[0].deleted, (std::vector<GraphComp*>{back, front}));
    UndoLastStep();
    // Compares pointers: the undo brings back the very objects that were removed, not copies.
    // `result` has been deleted by now.
    EXPECT_EQ(DocumentObjects(), (std::vector<GraphComp*>{back, front}));
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

// Both differences leave 100 - 25 = 75, so the area cannot tell them apart; the stroke width does.
// Width 2 shows that the back square supplied the attributes, width 7 the front one.
TEST_F(CombinePathsTest, OperationsNameTheirStepAndPickTheirAttributes) {
    struct Case {
        int operation;
        std::int16_t action;
        double area;
        float width;
    };
    // Back square (0..10), front square (5..15).
    for (const Case& c : {Case{clipop::kFrontMinusBack, 67, 75.0, 2.0f}, Case{clipop::kBackMinusFront, 68, 75.0, 7.0f},
                          Case{clipop::kIntersect, 69, 25.0, 2.0f}}) {
        SCOPED_TRACE(c.operation);
        // Each case starts from an empty document and history; otherwise the checks for one object
        // and one step would count the earlier cases too.
        TearDown();
        SetUp();
        AddSquare(0, 0, 10, 10, 2.0f);
        AddSquare(5, 5, 15, 15, 7.0f);
        CombinePaths(nullptr, c.operation);
        const std::vector<GraphComp*> after = DocumentObjects();
        ASSERT_EQ(after.size(), 1u);
        auto* result = static_cast<PathComp*>(after[0]);
        EXPECT_NEAR(PathArea(result), c.area, 1e-3);
        EXPECT_FLOAT_EQ(result->attr.strokeWidth, c.width);
        ASSERT_EQ(gUndoSteps.size(), 1u);
        EXPECT_EQ(gUndoSteps[0].action, c.action);
    }
    // "Front minus Back": the back-most square keeps both holes.
    TearDown();
    SetUp();
    AddSquare(0, 0, 30, 30, 1.0f);
    AddSquare(5, 5, 10, 10, 1.0f);
    AddSquare(15, 15, 20, 20, 1.0f);
    CombinePaths(nullptr, clipop::kFrontMinusBack);
    const std::vector<GraphComp*> after = DocumentObjects();
    ASSERT_EQ(after.size(), 1u);
    // One outline and two holes. Each hole takes 5 x 5 = 25 from the 30 x 30 square.
    EXPECT_EQ(static_cast<PathComp*>(after[0])->SegmentCount(), 3);
    EXPECT_NEAR(PathArea(static_cast<PathComp*>(after[0])), 900.0 - 50.0, 1e-3);
}

// The large square c overlaps both a and b, but a and b do not meet, so no area is common to all
// three.
TEST_F(CombinePathsTest, NoOutputLeavesTheSourcesInPlace) {
    PathComp* a = AddSquare(0, 0, 10, 10, 1.0f);
    PathComp* b = AddSquare(20, 20, 30, 30, 1.0f);
    PathComp* c = AddSquare(0, 0, 30, 30, 1.0f);
    CombinePaths(nullptr, clipop::kIntersect);
    EXPECT_EQ(DocumentObjects(), (std::vector<GraphComp*>{a, b, c}));
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "No output.");
    // A step may have been named before the result turned out empty, but it must not hold any
    // change.
    for (const UndoStep& step : gUndoSteps) {
        EXPECT_TRUE(step.inserted.empty());
        EXPECT_TRUE(step.deleted.empty());
    }
}

TEST_F(CombinePathsTest, OperationFourWithSeveralPathsChangesNothing) {
    PathComp* a = AddSquare(0, 0, 10, 10, 1.0f);
    PathComp* b = AddSquare(5, 5, 15, 15, 1.0f);
    CombinePaths(nullptr, clipop::kCleanOnly);
    EXPECT_EQ(DocumentObjects(), (std::vector<GraphComp*>{a, b}));
    // Stricter than the test above: not even an empty step may be opened.
    EXPECT_TRUE(gUndoSteps.empty());
    EXPECT_EQ(a->IsSelected(), 1);
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

TEST_F(CombinePathsTest, OnePathIsCleanedAndReplacesTheSelection) {
    // The outline crosses itself at (5, 5) and forms two triangles of 25 each. They wind in
    // opposite directions, so the signed area of the raw outline is 0, while the cleaned path has
    // 50.
    PathComp* source = AddSelected(PolygonPath({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}));
    CombinePaths(nullptr, clipop::kCleanOnly);
    const std::vector<GraphComp*> after = DocumentObjects();
    ASSERT_EQ(after.size(), 1u);
    // The undo step still holds the source, so its address cannot have been reused for the result.
    EXPECT_NE(after[0], source);
    EXPECT_NEAR(PathArea(static_cast<PathComp*>(after[0])), 50.0, 1e-3);
    // A path that cleans to nothing stays, and nothing is said.
    TearDown();
    SetUp();
    // All three points lie on y = 0, so no area is left. Unlike the empty intersection of several
    // paths, this case gives no "No output." alert.
    PathComp* kept = AddSelected(PolygonPath({{{0, 0}, {10, 0}, {5, 0}}}));
    CombinePaths(nullptr, clipop::kUnite);
    EXPECT_EQ(DocumentObjects(), std::vector<GraphComp*>{kept});
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

TEST_F(CombinePathsTest, GroupsAreEnteredAndOtherObjectsDeselected) {
    PathComp* loose = AddSquare(0, 0, 10, 10, 1.0f);
    // A group holding a path overlapping the loose square.
    std::unique_ptr<PathComp> inner = PolygonPath({Rect(5, 0, 15, 10)});
    PathComp* innerRaw = inner.release();
    // Only the child is selected here, not the group, so the command has to enter the group to
    // find its second operand.
    innerRaw->Select(true);
    auto* group = new GroupComp(innerRaw, nullptr, nullptr, false);
    CompList(&gDocHead).Append(group);
    // A selected rectangle component is no path: it is only deselected.
    auto* box = new RectComp(100, 100, 110, 110, nullptr, nullptr);
    CompList(&gDocHead).Append(box);
    box->Select(true);
    // Nothing is removed, so the three objects keep their places and the result follows as the
    // fourth.
    gRemoveSources = false;
    CombinePaths(nullptr, clipop::kUnite);
    const std::vector<GraphComp*> after = DocumentObjects();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[0], loose);
    EXPECT_EQ(after[1], group);
    EXPECT_EQ(after[2], box);
    EXPECT_EQ(box->IsSelected(), 0);
    // The squares share a strip of 5 x 10: 100 + 100 - 50 = 150.
    EXPECT_NEAR(PathArea(static_cast<PathComp*>(after[3])), 150.0, 1e-3);
    // Without RemoveSourcePaths the sources stay selected beside the result.
    EXPECT_EQ(loose->IsSelected(), 1);
}

TEST_F(CombinePathsTest, AStraightLineTakesPartUnchanged) {
    AddSquare(0, 0, 10, 10, 1.0f);
    // An open path of one edge that sticks out 5 units on either side of the square. Its closing
    // node repeats the start point.
    const std::vector<PathPoint> line = {{-5, 5, pointtype::kLine}, {15, 5, pointtype::kOpenEnd}, {-5, 5, pointtype::kClosing}};
    AddSelected(NodePath({line}));
    CombinePaths(nullptr, clipop::kUnite);
    // The line bounds no area: the union is the square.
    const std::vector<GraphComp*> after = DocumentObjects();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(PathArea(static_cast<PathComp*>(after[0])), 100.0, 1e-3);
}
