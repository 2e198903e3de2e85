// The hatch builder: the pattern's art tiled over target paths and cut into
// the runs that lie inside them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/seams.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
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
