// Clones: every operation dresses the master as the clone and leaves the
// master exactly as it was (a failure inside included); the answers are the
// master's under the clone's transform and attributes; following the master
// invalidates the old and the new area; conversion, duplication, drawing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/model/clone.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/draw_test_support.h"

namespace {

// What a clone operation must leave of its master.
struct MasterState {
    // The handle value names the record, so the comparison shows that the master holds the same
    // record as before, not merely equal numbers.
    TransformHandleValue transform = 0;
    GraphAttr attr;
    const MapDefn* mapping = nullptr;
    bool snapshot = false;
    std::uint16_t flags = 0, id = 0, tagCount = 0, typeCode = 0;
    FloatBounds bounds;

    // The mapping pointer and the snapshot mark are read from the component itself, not from the
    // copied attr, so nothing depends on what copying attributes does to them.
    explicit MasterState(const GraphComp& c)
        : transform(c.transform.Value()), attr(c.attr), mapping(c.attr.RawMapping()), snapshot(c.attr.IsSnapshot()),
          flags(c.flags), id(c.id), tagCount(c.tagCount), typeCode(c.TypeCode()), bounds(c.bounds) {}
};

// The checks are expectations, not assertions, so one run reports each difference, and the trace
// names the operation at fault. Of the bounds, minX and maxY are compared: one value from each
// axis and from each corner.
void ExpectSameMaster(const MasterState& before, const GraphComp& master, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(master.transform.Value(), before.transform) << "the master's own transform record";
    EXPECT_TRUE(master.attr.Equals(before.attr));
    EXPECT_EQ(master.attr.RawMapping(), before.mapping);
    EXPECT_EQ(master.attr.IsSnapshot(), before.snapshot);
    EXPECT_EQ(master.flags, before.flags);
    EXPECT_EQ(master.id, before.id);
    EXPECT_EQ(master.tagCount, before.tagCount);
    EXPECT_EQ(master.TypeCode(), before.typeCode);
    EXPECT_EQ(master.bounds.minX, before.bounds.minX);
    EXPECT_EQ(master.bounds.maxY, before.bounds.maxY);
}

// A red square (0, 0)-(10, 10) with a tagged node and id 7 on a 60-pixel
// port; its clone is blue, with a wider stroke, 40 units to the right.
class CloneTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        master_ = FilledPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, RGB(220, 0, 0));
        master_->id = 7;
        master_->TagNode(1, 0);
        clone_ = std::make_unique<Clone>(master_.get());
        // The translation puts the clone's square at x 40..50 and y 0..10, clear of the master's
        // 0..10, so a point or a pixel can belong to one of them but not to both.
        clone_->transform.Translate(40, 0);
        clone_->attr.SetFillRGBBytes(0, 0, 220);
        clone_->attr.SetStrokeRGBBytes(0, 0, 0);
        clone_->attr.strokeWidth = 2;
        clone_->id = 9;
        // The master's bounds are computed last so that MasterState has real numbers to compare.
        // The clone's are left alone: tests that need them compute them first.
        master_->ComputeBounds();
    }
    void TearDown() override {
        // The clone refers to the master, so it goes first. Both go before the base class takes
        // down what its SetUp prepared; left to the destructors, they would outlive that step.
        clone_.reset();
        master_.reset();
        DrawTest::TearDown();
    }
    std::unique_ptr<PathComp> master_;
    std::unique_ptr<Clone> clone_;
    // The view is 60 pixels high with y turned over: document (x, y) is device (x, 60 - y), one
    // unit to a pixel.
    FlatView view_{60.0f};
};

TEST_F(CloneTest, EveryOperationLeavesTheMasterAsItWas) {
    PushWhiteBitmap(60, 60);
    // The state is taken once, before the first operation, and the operations run in turn on the
    // same clone. A change that one of them left behind would therefore still show after the later
    // ones.
    const MasterState before(*master_);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"ComputeBounds", [&] { clone_->ComputeBounds(); }},
        {"GetBounds",
         [&] {
             FloatPoint min, max;
             clone_->GetBounds(min, max, 1);
         }},
        {"CrossesSegment", [&] { clone_->CrossesSegment(FloatPoint{45, -5}, FloatPoint{45, 15}); }},
        {"HitTest", [&] { clone_->HitTest(&view_, 45, 55, 1, nullptr); }},
        {"NodesInRect", [&] { clone_->NodesInRect(DevicePoint{0, 60}, DevicePoint{60, 0}, false, &view_); }},
        {"DrawComp", [&] { Draw(*clone_, view_); }},
        {"CvtPathComp", [&] { (void)clone_->CvtPathComp(); }},
        {"InvalidateBounds", [&] { clone_->InvalidateBounds(); }},
    };
    for (const auto& [name, operation] : operations) {
        operation();
        ExpectSameMaster(before, *master_, name);
        // Equal handles here would mean that the clone was left holding the master's record after
        // the swap.
        EXPECT_NE(clone_->transform.Value(), before.transform) << name << ": the clone keeps its own";
    }
}

TEST_F(CloneTest, AFailureInsideTheMastersOperationGivesTheMasterItsStateBack) {
    const MasterState before(*master_);
    const TransformHandleValue own = clone_->transform.Value();
    // With 0 the next allocation from the runtime heap is to fail, so the conversion raises while
    // the master is still dressed as the clone.
    RuntimeHeapTestFailAfter(0);
    EXPECT_EQ(RaisedBy([&] { (void)clone_->CvtPathComp(); }), kErrNoMemory);
    // The failure is switched off before the checks, because the second conversion below has to
    // allocate.
    RuntimeHeapTestReset();
    ExpectSameMaster(before, *master_, "after the raise");
    EXPECT_EQ(clone_->transform.Value(), own);
    EXPECT_FALSE(clone_->attr.IsSnapshot());
    // Both records still own their parts: converting again works.
    EXPECT_NE(clone_->CvtPathComp(), nullptr);
}

TEST_F(CloneTest, AnswersAreTheMastersUnderTheClonesState) {
    // The reference: the master's nodes under the clone's transform and
    // attributes (the square moved by 40, with the clone's stroke; the master
    // has none).
    PathComp reference(*master_);
    // The reference is built by hand from a copy of the master, without going through the clone,
    // so the two sets of answers are reached by different ways.
    reference.attr.Assign(clone_->attr);
    reference.SetTypeCode(comptype::kPath);
    reference.transform.CopyFrom(clone_->transform);
    reference.ComputeBounds();
    // The left edge would be exactly 40 without a stroke. Half the stroke width of 2 moves it to
    // about 39, so the range 37..40 proves that both the move and the stroke are in the reference
    // before the clone is compared with it.
    ASSERT_GT(reference.bounds.minX, 37);
    ASSERT_LT(reference.bounds.minX, 40);
    clone_->ComputeBounds();
    EXPECT_TRUE(clone_->BoundsValid());
    EXPECT_FLOAT_EQ(clone_->bounds.minX, reference.bounds.minX);
    EXPECT_FLOAT_EQ(clone_->bounds.maxY, reference.bounds.maxY);
    FloatPoint min, max, refMin, refMax;
    clone_->GetBounds(min, max, 1);
    reference.GetBounds(refMin, refMax, 0);
    EXPECT_FLOAT_EQ(min.x, refMin.x);
    EXPECT_FLOAT_EQ(max.y, refMax.y);
    // The vertical segment at x = 45 runs from below the square to above it, through the clone's
    // 40..50. The one at x = 5 would cross the master's 0..10 instead.
    EXPECT_TRUE(clone_->CrossesSegment(FloatPoint{45, -5}, FloatPoint{45, 15}));
    EXPECT_FALSE(clone_->CrossesSegment(FloatPoint{5, -5}, FloatPoint{5, 15})) << "where the master lies";
    // Device (45, 55) is document (45, 5), inside the clone's square.
    EXPECT_NE(clone_->HitTest(&view_, 45, 55, 1, nullptr), 0u);
    // Device (5, 55) is document (5, 5), inside the master's square but outside the clone's.
    EXPECT_EQ(clone_->HitTest(&view_, 5, 55, 1, nullptr), 0u);
    // The clone's device box (38..52, 48..62 grown) inside the rectangle or not.
    EXPECT_TRUE(clone_->NodesInRect(DevicePoint{30, 70}, DevicePoint{60, 40}, false, &view_));
    // This rectangle ends at x = 45 and cuts the box 38..52 in two: a partial overlap does not
    // count as inside.
    EXPECT_FALSE(clone_->NodesInRect(DevicePoint{0, 70}, DevicePoint{45, 40}, false, &view_));

    // A clone without a master is allowed. It answers with empty bounds, no crossing, no hit and
    // no path instead of failing.
    Clone orphan(nullptr);
    orphan.ComputeBounds();
    EXPECT_EQ(orphan.bounds.maxX, 0);
    EXPECT_FALSE(orphan.CrossesSegment(FloatPoint{0, 0}, FloatPoint{1, 1}));
    EXPECT_EQ(orphan.HitTest(&view_, 0, 0, 1, nullptr), 0u);
    EXPECT_EQ(orphan.CvtPathComp(), nullptr);
}

TEST_F(CloneTest, DrawingShowsTheMasterInTheClonesPlaceAndColours) {
    PushWhiteBitmap(60, 60);
    Draw(*clone_, view_);
    EXPECT_EQ(Bmp().GetPixel(45, 55), clone_->attr.FillColorRef()) << "inside the clone";
    EXPECT_EQ(Bmp().GetPixel(5, 55), kWhite) << "the master is not drawn";
    // The master is drawn only after its place was found white. Drawing it after the clone also
    // shows that the clone's blue did not stay in its attributes.
    Draw(*master_, view_);
    EXPECT_EQ(Bmp().GetPixel(5, 55), master_->attr.FillColorRef()) << "the master keeps its colours";
    // Were the two colours equal, the pixel checks above could not tell whose attributes were
    // used.
    EXPECT_NE(master_->attr.FillColorRef(), clone_->attr.FillColorRef());
}

TEST_F(CloneTest, ClonesOfClonesDuplicatesAndConversion) {
    Clone second(clone_.get());
    // A clone of a clone is attached to the master itself, so no chain of clones builds up. The
    // newest dependent goes to the front: the master's list is now second, then clone_.
    EXPECT_EQ(second.GetMaster(), master_.get());
    EXPECT_EQ(master_->firstDependent, &second);
    EXPECT_EQ(second.NextDependent(), clone_.get());
    // The duplicate keeps the clone's place and is moved by 5 on both axes: tx = 40 + 5 = 45 and
    // ty = 0 + 5 = 5. Its colour, however, is the master's red and not the clone's blue.
    auto copy = clone_->Duplicate(5);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMaster(), master_.get());
    EXPECT_EQ(copy->attr.FillColorRef(), master_->attr.FillColorRef()) << "the master's attributes";
    const TransformMatrix m = copy->transform.Numbers();
    EXPECT_FLOAT_EQ(m.tx, 45);
    EXPECT_FLOAT_EQ(m.ty, 5);

    auto path = clone_->CvtPathComp();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->TypeCode(), comptype::kPath);
    EXPECT_EQ(path->attr.FillColorRef(), clone_->attr.FillColorRef());
    EXPECT_FLOAT_EQ(path->transform.Numbers().tx, 40);
    // The converted path stands by itself: the clones that depend on the master must not be
    // entered as dependents of the path too.
    EXPECT_EQ(path->firstDependent, nullptr);
    master_->firstDependent = nullptr;  // the clones go before the master
}

// Takes the place of the mapping engine and yields no mapped component. The test below looks at
// type codes and caches, so it needs no real result.
GraphComp* CloneNoMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}

TEST_F(CloneTest, AConvertedCloneIsStrokedExactlyWhenItsAttributesAre) {
    RSeamOverride<seam::MapOntoPathFn> engine(seam::MapOntoPath, CloneNoMapping);
    // The definition is a local, and release() hands its path over to it.
    StrkDefComp definition(0, 0, 2, 2, PolyPath({{0, -1}, {1, -1}, {1, 1}}).release(), nullptr, nullptr);
    clone_->attr.SetStroke(&definition);
    auto stroked = clone_->CvtPathComp();
    ASSERT_NE(stroked, nullptr);
    EXPECT_EQ(stroked->TypeCode(), comptype::kStrokedPath);
    // The cached results of the clone's own mapping go with its bounds.
    MapDefn* mapping = clone_->attr.RawMapping();
    ASSERT_NE(mapping, nullptr);
    // The cache is filled and dirty cleared by hand, so the null result and the 1 found afterwards
    // can only come from InvalidateBounds.
    mapping->SetCache(PolyPath({{0, 0}, {1, 0}, {1, 1}}).release(), 2);
    mapping->dirty = 0;
    clone_->InvalidateBounds();
    EXPECT_EQ(mapping->cachedResult, nullptr);
    EXPECT_EQ(mapping->dirty, 1);
    EXPECT_FALSE(clone_->BoundsValid());
    stroked->attr.SetStroke(nullptr);
    // clone_ lives until TearDown while the definition ends with this body, so the clone's
    // attributes must let go of it here. The same clone then converts to a plain path, which is
    // the other half of the rule.
    clone_->attr.SetStroke(nullptr);
    EXPECT_EQ(clone_->CvtPathComp()->TypeCode(), comptype::kPath);
}

// The seam takes a plain function that can capture nothing, so the areas are collected in a
// global, which the test clears before use.
std::vector<DeviceRect> gCloneInvalidated;
void RecordCloneArea(ViewTransform*, const DeviceRect& area, bool refresh) {
    if (refresh) gCloneInvalidated.push_back(area);
}

TEST_F(CloneTest, FollowingTheMasterInvalidatesTheOldAndTheNewArea) {
    RSeamOverride<seam::InvalidateAreaFn> areas(seam::InvalidateArea, RecordCloneArea);
    gCloneInvalidated.clear();
    // The clone needs valid bounds first, otherwise there would be no old area to invalidate.
    clone_->ComputeBounds();
    master_->UpdateDependents(&view_, 1);
    EXPECT_TRUE(gCloneInvalidated.empty()) << "only change 2 counts";
    // The fixture tagged a node, so the tag is removed before the nodes are replaced.
    master_->UntagAllNodes(0);
    const FloatPoint larger[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};  // the master's geometry changes
    master_->InitFromPoints(PathComp::kPolyline, 4, larger, nullptr, nullptr, true);
    master_->UpdateDependents(&view_, 2);
    ASSERT_EQ(gCloneInvalidated.size(), 2u);
    // The old square ends at x = 50 and the new one at 60, each widened by the stroke, so
    // comparing the right edges tells which area came first.
    EXPECT_LT(gCloneInvalidated[0].right, gCloneInvalidated[1].right) << "the old area, then the new";
    EXPECT_TRUE(clone_->BoundsValid());
    // The clone's bounds are already recomputed from the larger master: 40 + 20 = 60, and the
    // stroke goes beyond that.
    EXPECT_GT(clone_->bounds.maxX, 60);
}

}  // namespace
