// The hatch builder: the pattern's art tiled over target paths and cut into
// the runs that lie inside them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/seams.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "strokes/seams.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/format/stroke_file.h"
#include "render/tests/render_fixture.h"
#include "render/view_drawing.h"
#include "strokes/hatch.h"

namespace {

HatchSettings gTestHatch;
HatchSettings* TestHatchSettings() { return &gTestHatch; }

PathComp* HatchTarget(const std::vector<FloatPoint>& corners) {
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(corners.size()), corners.data(), nullptr,
                      nullptr, true);
    return p;
}

// A horizontal polyline of `points` points from x0 to x1 at height y.
PathComp* ArtLine(float x0, float x1, float y, int points, float width) {
    std::vector<FloatPoint> pts;
    for (int i = 0; i < points; ++i) pts.push_back({x0 + (x1 - x0) * static_cast<float>(i) / (points - 1), y});
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, points, pts.data(), nullptr, nullptr, false);
    p->attr.strokeWidth = width;
    return p;
}

std::vector<PathComp*> HatchChain(GraphComp* head) {
    std::vector<PathComp*> out;
    for (GraphComp* c = head; c; c = c->next) out.push_back(static_cast<PathComp*>(c));
    return out;
}

}  // namespace

class Hatching : public ::testing::Test {
  protected:
    void SetUp() override {
        gTestHatch = HatchSettings{};
        gStrokeStore->Clear();
    }
    void TearDown() override {
        DeleteCompChain(&result_);
        gStrokeStore->Clear();
    }
    GraphComp* Hatch(StrkDefComp& pattern, PathComp* target, std::int32_t layout = kHatchGrid) {
        DeleteCompChain(&result_);
        PathComp* paths[1] = {target};
        result_ = pattern.HatchPaths(nullptr, 1, paths, layout, 1.0);
        return result_;
    }
    GraphComp* result_ = nullptr;
    RSeamOverride<seam::HatchSettingsFn> settings_{seam::CurrentHatchSettings, TestHatchSettings};
};

// A 10 x 10 tile with one art line over a square of 100: one line a tile,
// each with the art's width (10 for a width of 0), without a picture.
TEST_F(Hatching, TilesOverASquareKeepTheArtsWidth) {
    std::unique_ptr<PathComp> square(HatchTarget({{-0.5f, -0.5f}, {100.5f, -0.5f}, {100.5f, 100.5f}, {-0.5f, 100.5f}}));
    for (float width : {3.0f, 0.0f}) {
        StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 10, 0, 11, width), nullptr, nullptr);
        const std::vector<PathComp*> lines = HatchChain(Hatch(pattern, square.get()));
        // Eleven rows (art at y 0, 10, ..., 100) of ten columns.
        ASSERT_EQ(lines.size(), 110u) << width;
        for (PathComp* line : lines) {
            EXPECT_FLOAT_EQ(line->attr.strokeWidth, width == 0.0f ? 10.0f : width);
            EXPECT_EQ(line->NodeCount() > 1, true);
        }
        EXPECT_FLOAT_EQ(lines[0]->Nodes()[0].y, 0.0f);
        EXPECT_FLOAT_EQ(lines[10]->Nodes()[0].y, 10.0f);
    }
}

// A line that leaves the target and comes back gives two paths; a tile
// wholly outside adds nothing.
TEST_F(Hatching, ARunThatLeavesAndReentersGivesTwoPaths) {
    std::unique_ptr<PathComp> u(
        HatchTarget({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}));
    StrkDefComp pattern(0, 0, 1000, 1000, ArtLine(0.5f, 30.5f, 20, 31, 2), nullptr, nullptr);
    const std::vector<PathComp*> runs = HatchChain(Hatch(pattern, u.get()));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_LT(runs[0]->Nodes()[runs[0]->NodeCount() - 1].x, 10.5f);
    EXPECT_GT(runs[1]->Nodes()[0].x, 19.5f);
}

// The hexagonal layout: columns sqrt(3) tiles apart, rows half a tile, odd
// rows shifted by half a column.
TEST_F(Hatching, HexagonalStepsAndShiftedRows) {
    std::unique_ptr<PathComp> wide(HatchTarget({{0, 0}, {400, 0}, {400, 40}, {0, 40}}));
    StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 2, 0, 5, 1), nullptr, nullptr);
    // Rows 5 apart: those at y 10 and 15 are neighbours.
    std::vector<float> evenRow, oddRow;
    for (PathComp* p : HatchChain(Hatch(pattern, wide.get(), kHatchHexagonal))) {
        const float y = p->Nodes()[0].y;
        if (std::fabs(y - 10.0f) < 0.01f) evenRow.push_back(p->Nodes()[0].x);
        if (std::fabs(y - 15.0f) < 0.01f) oddRow.push_back(p->Nodes()[0].x);
    }
    ASSERT_GE(evenRow.size(), 3u);
    ASSERT_GE(oddRow.size(), 3u);
    EXPECT_NEAR(evenRow[2] - evenRow[1], 17.320508f, 1e-3f);
    EXPECT_NEAR(std::fmod(oddRow[1] - evenRow[1] + 100.0f * 17.320508f, 17.320508f), 17.320508f / 2, 1e-3f);
}

// A pattern box whose steps would make more than 100,000 lines over a path
// is refused with the alert, down to the smallest float; the largest step
// count under the bound still hatches.
TEST_F(Hatching, TinyStepsAreRefusedAndTheWorkStaysBounded) {
    std::unique_ptr<PathComp> square(HatchTarget({{0, 0}, {50, 0}, {50, 50}, {0, 50}}));
    for (float width : {1e-7f, 1e-20f, std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(width);
        StrkDefComp pattern(0, 0, width, 10, ArtLine(0, width, 0, 2, 1), nullptr, nullptr);
        seam::ClearRecordedAlerts();
        EXPECT_EQ(Hatch(pattern, square.get()), nullptr);
        ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
        EXPECT_EQ(seam::RecordedAlerts()[0], "No hatching patterns available.");
    }
    // Far out, a step of 1 would no longer move a sum on: refused too.
    std::unique_ptr<PathComp> far(HatchTarget({{1e20f, 1e20f}, {1.1e20f, 1e20f}, {1.1e20f, 1.1e20f}, {1e20f, 1.1e20f}}));
    StrkDefComp unit(0, 0, 1, 1, ArtLine(0, 1, 0, 2, 1), nullptr, nullptr);
    seam::ClearRecordedAlerts();
    EXPECT_EQ(Hatch(unit, far.get()), nullptr);
    EXPECT_EQ(seam::RecordedAlerts().size(), 1u);
    // Tiles of 0.15 over the square: 336 rows of 336 columns are too many;
    // tiles of 1 (53 rows of 52) are not.
    StrkDefComp small(0, 0, 0.15f, 0.15f, ArtLine(0, 0.15f, 0, 2, 1), nullptr, nullptr);
    seam::ClearRecordedAlerts();
    EXPECT_EQ(Hatch(small, square.get()), nullptr);
    EXPECT_EQ(seam::RecordedAlerts().size(), 1u);
    seam::ClearRecordedAlerts();
    EXPECT_NE(Hatch(unit, square.get()), nullptr);
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

// A scale of 0, a box of no size or an area thinner than 0.1 build nothing;
// so does a pattern without art.
TEST_F(Hatching, NothingToStepOverBuildsNothing) {
    std::unique_ptr<PathComp> square(HatchTarget({{0, 0}, {50, 0}, {50, 50}, {0, 50}}));
    StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 10, 0, 11, 1), nullptr, nullptr);
    gTestHatch.scalePercent = 0;
    EXPECT_EQ(Hatch(pattern, square.get()), nullptr);
    gTestHatch.scalePercent = 100;
    StrkDefComp flat(0, 0, 10, 0, ArtLine(0, 10, 0, 11, 1), nullptr, nullptr);
    EXPECT_EQ(Hatch(flat, square.get()), nullptr);
    std::unique_ptr<PathComp> thin(HatchTarget({{0, 0}, {50, 0}, {50, 0.05f}, {0, 0.05f}}));
    EXPECT_EQ(Hatch(pattern, thin.get()), nullptr);
    StrkDefComp empty(0, 0, 10, 10, nullptr, nullptr, nullptr);
    EXPECT_EQ(Hatch(empty, square.get()), nullptr);
    EXPECT_NE(Hatch(pattern, square.get()), nullptr);
}

// ---- The Hatch command over a document double ----

namespace {

GraphComp* gHatchDocHead = nullptr;
std::vector<std::int16_t> gHatchActions;
std::vector<GraphComp*> gHatchInserted;
std::vector<GraphComp*> gHatchRemoved;
int gHatchDialogAnswer = 1;

CompList HatchDocObjects(ViewTransform*) { return CompList(&gHatchDocHead); }
void HatchSetUndoAction(ViewTransform*, std::int16_t action) { gHatchActions.push_back(action); }
void HatchRecordUndo(ViewTransform*, std::int16_t kind, GraphComp* component, GraphComp**, GraphComp*) {
    if (kind == 1) gHatchInserted.push_back(component);
    if (kind == 2) gHatchRemoved.push_back(component);
}
int HatchDialog(HatchSettings&) { return gHatchDialogAnswer; }

}  // namespace

class HatchCommand : public Hatching {
  protected:
    void SetUp() override {
        Hatching::SetUp();
        gHatchDocHead = nullptr;
        gHatchActions.clear();
        gHatchInserted.clear();
        gHatchRemoved.clear();
        gHatchDialogAnswer = 1;
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        DeleteCompChain(&gHatchDocHead);
        for (GraphComp* c : gHatchRemoved) delete c;
        Hatching::TearDown();
    }
    PathComp* AddTarget(bool selected) {
        PathComp* p = HatchTarget({{-0.5f, -0.5f}, {100.5f, -0.5f}, {100.5f, 100.5f}, {-0.5f, 100.5f}});
        p->Select(selected);
        CompList(&gHatchDocHead).Append(p);
        return p;
    }
    std::vector<GraphComp*> Objects() const {
        std::vector<GraphComp*> out;
        for (GraphComp* c = gHatchDocHead; c; c = c->next) out.push_back(c);
        return out;
    }
    ViewTransform view_;
    RSeamOverride<seam::DocumentObjectsFn> objects_{seam::DocumentObjects, HatchDocObjects};
    RSeamOverride<seam::SetUndoActionFn> action_{seam::SetUndoAction, HatchSetUndoAction};
    RSeamOverride<seam::RecordUndoFn> undo_{seam::RecordUndo, HatchRecordUndo};
    RSeamOverride<seam::RunHatchDialogFn> dialog_{seam::RunHatchDialog, HatchDialog};
};

// keepOriginals 0: the hatched path goes, only the group of new paths stays;
// the step is named "Hatch" and the group recorded as inserted.
TEST_F(HatchCommand, TheGroupReplacesTheHatchedPaths) {
    StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 10, 0, 11, 2), nullptr, nullptr);
    gTestHatch.pattern = &pattern;
    gTestHatch.keepOriginals = false;
    PathComp* target = AddTarget(true);
    PathComp* other = AddTarget(false);
    HatchSelection(&view_);
    ASSERT_EQ(gHatchActions, std::vector<std::int16_t>{kHatchUndoAction});
    const std::vector<GraphComp*> objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], other);
    ASSERT_EQ(gHatchInserted, std::vector<GraphComp*>{objects[1]});
    EXPECT_TRUE(comptype::IsGroupFamily(objects[1]->TypeCode()));
    EXPECT_EQ(HatchChain(static_cast<GroupComp*>(objects[1])->firstChild).size(), 110u);
    EXPECT_EQ(gHatchRemoved, std::vector<GraphComp*>{target});

    // Undone backwards: the group taken out, the path back at the front.
    CompList list(&gHatchDocHead);
    delete list.RmObj(objects[1]);
    list.Prepend(target);
    gHatchRemoved.clear();
    EXPECT_EQ(Objects(), (std::vector<GraphComp*>{target, other}));
}

TEST_F(HatchCommand, AlertsAndCancelChangeNothing) {
    StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 10, 0, 11, 2), nullptr, nullptr);
    AddTarget(false);
    HatchSelection(&view_);
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "No paths selected for hatching.");
    gHatchDocHead->Select(true);
    HatchSelection(&view_);
    ASSERT_EQ(seam::RecordedAlerts().size(), 2u);
    EXPECT_EQ(seam::RecordedAlerts()[1], "No hatching patterns available.");
    gTestHatch.pattern = &pattern;
    gHatchDialogAnswer = 2;
    HatchSelection(&view_);
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(gHatchInserted.empty());
    // keepOriginals: the path stays beside the group.
    gHatchDialogAnswer = 1;
    HatchSelection(&view_);
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_TRUE(gHatchRemoved.empty());
}

// ---- Widths from the picture of the drawing ----

namespace {

ViewTransform* gHatchPictureView = nullptr;
TEditingViewDrawing* gHatchPictureDrawing = nullptr;
TEditingViewDrawing* HatchDrawingOf(ViewTransform* view) {
    return view == gHatchPictureView ? gHatchPictureDrawing : nullptr;
}

}  // namespace

class HatchPicture : public ResourcesTest {
  protected:
    void SetUp() override {
        ResourcesTest::SetUp();
        gTestHatch = HatchSettings{};
        gHatchPictureView = &view_;
        gHatchPictureDrawing = &drawing_;
    }
    void TearDown() override {
        DeleteCompChain(&result_);
        gHatchPictureView = nullptr;
        gHatchPictureDrawing = nullptr;
        ResourcesTest::TearDown();
    }
    ViewTransform view_;
    TEditingViewDrawing drawing_;
    GraphComp* result_ = nullptr;
    RSeamOverride<seam::HatchSettingsFn> settings_{seam::CurrentHatchSettings, TestHatchSettings};
    RSeamOverride<seam::EditingViewDrawingFn> drawingOf_{seam::EditingViewDrawing, HatchDrawingOf};
};

// Over an empty (white) drawing the width factor is minWidthPercent / 100;
// at 5 % or less the lines vanish.
TEST_F(HatchPicture, OverWhiteTheWidthIsTheMinimum) {
    std::unique_ptr<PathComp> square(HatchTarget({{-0.5f, -0.5f}, {100.5f, -0.5f}, {100.5f, 100.5f}, {-0.5f, 100.5f}}));
    StrkDefComp pattern(0, 0, 10, 10, ArtLine(0, 10, 0, 11, 4), nullptr, nullptr);
    PathComp* paths[1] = {square.get()};
    gTestHatch.widthFromPicture = true;
    gTestHatch.minWidthPercent = 50;
    gTestHatch.maxWidthPercent = 300;
    result_ = pattern.HatchPaths(&view_, 1, paths, kHatchGrid, 1.0);
    const std::vector<PathComp*> lines = HatchChain(result_);
    ASSERT_EQ(lines.size(), 110u);
    for (PathComp* line : lines) EXPECT_FLOAT_EQ(line->attr.strokeWidth, 2.0f);
    DeleteCompChain(&result_);
    gTestHatch.minWidthPercent = 5;
    EXPECT_EQ(pattern.HatchPaths(&view_, 1, paths, kHatchGrid, 1.0), nullptr);
    // Without a view to draw the picture nothing is built.
    gTestHatch.minWidthPercent = 50;
    EXPECT_EQ(pattern.HatchPaths(nullptr, 1, paths, kHatchGrid, 1.0), nullptr);
}
