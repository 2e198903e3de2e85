// Golden pictures of path drawing on a 3-byte bitmap port, compared pixel for
// pixel with the PNG files of drawing/tests/data/golden/: solid and gradient
// fills, dashed and thick strokes with each join, and a Flexbone-stroked path
// at levels 2, 8 and 64. Each file was looked at by a person when it was made.
//
// To make them again (after a deliberate change of the drawing), run the
// tests with KESTRIN_REMAKE_GOLDEN=1 in the environment: each test writes its
// file into the source tree instead of comparing, and the new pictures must
// be looked at before they are committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "drawing/geom/stroke_outline.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/golden_support.h"
#include "render/xbmp.h"

namespace {

constexpr int kGoldenSize = 64;

class GoldenTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        PushWhiteBitmap(kGoldenSize, kGoldenSize);
    }
    FlatView view_{static_cast<float>(kGoldenSize)};
};

std::unique_ptr<GradDef> TwoStopGradient(int radial, COLORREF from, COLORREF to) {
    auto colors = std::make_unique<PaintColor[]>(2);
    colors[0] = PaintColor::FromRGB(GetRValue(from), GetGValue(from), GetBValue(from));
    colors[1] = PaintColor::FromRGB(GetRValue(to), GetGValue(to), GetBValue(to));
    auto stops = std::make_unique<GradientStop[]>(2);
    stops[0].position = 0.0f;
    stops[1].position = 1.0f;
    return std::make_unique<GradDef>(radial, 2, std::move(colors), std::move(stops));
}

TEST_F(GoldenTest, SolidFills) {
    // A pentagram filled by both rules beside a square.
    const std::vector<FloatPoint> star = {{16, 60}, {26, 34}, {4, 50}, {28, 50}, {6, 34}};
    auto winding = FilledPath(star, RGB(200, 30, 30));
    auto evenOdd = FilledPath({{46, 60}, {56, 34}, {34, 50}, {58, 50}, {36, 34}}, RGB(30, 120, 200));
    evenOdd->attr.flags |= GraphAttr::kEvenOdd;
    auto square = FilledPath({{8, 4}, {56, 4}, {56, 28}, {8, 28}}, RGB(40, 160, 60));
    Draw(*winding, view_);
    Draw(*evenOdd, view_);
    Draw(*square, view_);
    ExpectGolden(Bmp(), "solid_fills.png");
}

TEST_F(GoldenTest, GradientFills) {
    auto linear = TwoStopGradient(0, RGB(255, 255, 255), RGB(0, 0, 160));
    auto radial = TwoStopGradient(1, RGB(255, 230, 0), RGB(160, 0, 0));
    auto top = FilledPath({{4, 36}, {60, 36}, {60, 60}, {4, 60}}, 0);
    top->attr.SetFillGradient(linear.get());
    auto bottom = FilledPath({{8, 4}, {56, 4}, {56, 32}, {8, 32}}, 0);
    bottom->attr.SetFillGradient(radial.get());
    Draw(*top, view_);
    Draw(*bottom, view_);
    ExpectGolden(Bmp(), "gradient_fills.png");
}

TEST_F(GoldenTest, DashedStrokes) {
    auto hairline = StrokedPath({{4, 56}, {60, 56}, {60, 40}, {4, 40}}, RGB(0, 0, 0), 0);
    const float fine[8] = {6, 3, 1, 3, -1, 0, 0, 0};
    hairline->attr.SetDash(fine);
    auto thick = StrokedPath({{6, 8}, {32, 30}, {58, 8}}, RGB(0, 90, 200), 5);
    const float coarse[8] = {10, 6, -1, 0, 0, 0, 0, 0};
    thick->attr.SetDash(coarse);
    Draw(*hairline, view_);
    Draw(*thick, view_);
    ExpectGolden(Bmp(), "dashed_strokes.png");
}

TEST_F(GoldenTest, ThickStrokesWithEachJoin) {
    const std::uint16_t joins[3] = {kJoinMiter, kJoinRound, kJoinBevel};
    for (int k = 0; k < 3; ++k) {
        const float y = 52.0f - 19.0f * k;
        auto zigzag = StrokedPath({{8, y - 6}, {22, y + 6}, {36, y - 6}, {50, y + 6}, {58, y - 2}},
                                  RGB(60 * k, 40, 200 - 60 * k), 6);
        zigzag->attr.flags = static_cast<std::uint16_t>((zigzag->attr.flags & ~GraphAttr::kJoinMask) | joins[k]);
        Draw(*zigzag, view_);
    }
    ExpectGolden(Bmp(), "thick_joins.png");
}

// A Flexbone stroke whose art is a chain of three diamonds, along an S curve
// drawn at the zoom that builds each level.
class FlexboneGoldenTest : public DrawTest {
protected:
    void DrawAtLevel(double scale, std::int32_t level, const char* name) {
        PushWhiteBitmap(kGoldenSize, kGoldenSize);
        FlatView view(static_cast<float>(kGoldenSize / scale), scale);
        // Three diamonds, linked as the art's chain.
        GraphComp* art = nullptr;
        for (int i = 2; i >= 0; --i) {
            const float x = i / 3.0f;
            auto diamond = FilledPath({{x + 0.02f, 0}, {x + 1 / 6.0f, 0.9f}, {x + 1 / 3.0f - 0.02f, 0}, {x + 1 / 6.0f, -0.9f}},
                                      RGB(20, 110, 60));
            diamond->next = art;
            if (art) art->prev = diamond.get();
            art = diamond.release();
        }
        StrkDefComp definition(0, -1, 1, 1, art, nullptr, nullptr);
        const float u = static_cast<float>(1.0 / scale);
        const FloatPoint s[4] = {{6 * u, 32 * u}, {20 * u, 70 * u}, {44 * u, -6 * u}, {58 * u, 32 * u}};
        auto path = std::make_unique<PathComp>();
        path->InitFromPoints(PathComp::kBezierList, 4, s, nullptr, nullptr, false);
        path->attr.SetStroke(&definition);
        path->attr.strokeWidth = 7 * u;
        Draw(*path, view);
        ASSERT_NE(path->attr.StrokeMapping(), nullptr);
        EXPECT_EQ(path->attr.StrokeMapping()->level, level);
        EXPECT_NE(path->attr.StrokeMapping()->cachedResult, nullptr);
        ExpectGolden(Bmp(), name);
        path->attr.SetStroke(nullptr);
    }
};

TEST_F(FlexboneGoldenTest, Level2) { DrawAtLevel(0.5, 2, "flexbone_level2.png"); }
TEST_F(FlexboneGoldenTest, Level8) { DrawAtLevel(3.0, 8, "flexbone_level8.png"); }
TEST_F(FlexboneGoldenTest, Level64) { DrawAtLevel(10.0, 64, "flexbone_level64.png"); }

}  // namespace
