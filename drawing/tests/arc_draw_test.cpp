// Drawing arcs: the marks on their two end nodes captured from the port's
// primitives (one end mark and no start square for a full circle), the XOR
// drag feedback, culling of a clip arc, and a golden picture of the three
// kinds with their marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drawing/model/arc_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "drawing/tests/golden_support.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// Radius 10 around (20, 20) on a 40-pixel port (document y up).
std::unique_ptr<ArcComp> DrawnArc(std::uint8_t kind, FloatPoint start = {30, 20}, FloatPoint end = {20, 30}) {
    auto arc = std::make_unique<ArcComp>(FloatPoint{20, 20}, 10.0f, nullptr, start, end, kind, nullptr, nullptr);
    arc->attr.SetStrokeRGBBytes(0, 0, 0);
    return arc;
}

class ArcDrawTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        PushSurface(40, 40);
    }
    // The calls of the marks alone (flag 0x4 draws no fill and no stroke),
    // or of the drag outline, kept in calls_.
    std::string Captured(ArcComp& arc, bool outline = false, std::int32_t moving = -1) {
        PortCallRecorder recorder;
        if (outline)
            arc.DrawOutline(&view_, moving, 0);
        else
            Draw(arc, view_, drawflag::kNodeMarks | drawflag::kMarksOnly);
        calls_ = PortCallRecorder::Calls();
        return PortCallRecorder::Kinds(calls_);
    }
    std::vector<PortCall> calls_;
    static const TDrawingResources& R() { return *gDrawingResources; }
    FlatView view_{40.0f};
};

TEST_F(ArcDrawTest, TheEndMarkThenTheStartSquareInTheirBrushes) {
    auto arc = DrawnArc(arckind::kPie);
    const int pens = PenStackDepth(), brushes = BrushStackDepth();
    // The end mark at the end node (20, 30) = device (20, 10), then the
    // start square round device (30, 20).
    ASSERT_EQ(Captured(*arc), "PR");
    EXPECT_EQ(calls_[1].box.left, 28);
    EXPECT_EQ(calls_[1].box.top, 18);
    EXPECT_EQ(calls_[1].box.right, 33);
    EXPECT_EQ(calls_[1].box.bottom, 23);
    EXPECT_EQ(calls_[1].pen, R().selectionPen);
    EXPECT_EQ(calls_[1].brush, R().selectionBrush) << "no tagged node";
    arc->TagNode(arc->EndNode(), 0);
    ASSERT_EQ(Captured(*arc), "PR");
    EXPECT_EQ(calls_[1].brush, R().whiteBrush) << "the other end is tagged";
    arc->TagNode(0, 0);
    ASSERT_EQ(Captured(*arc), "PR");
    EXPECT_EQ(calls_[1].brush, R().selectionBrush);
    EXPECT_EQ(PenStackDepth(), pens);
    EXPECT_EQ(BrushStackDepth(), brushes);
}

TEST_F(ArcDrawTest, AFullCircleShowsOneEndMarkAndNoStartSquare) {
    auto circle = DrawnArc(arckind::kOpen, FloatPoint{30, 20}, FloatPoint{30, 20});
    ASSERT_GE(circle->EndNode(), 0);
    ASSERT_EQ(Captured(*circle), "P");
}

TEST_F(ArcDrawTest, TheDragOutlineSquaresBothEndsAndDrawsTheArc) {
    auto arc = DrawnArc(arckind::kChord);
    const std::string kinds = Captured(*arc, true);
    // Two squares, then the arc's polylines.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.substr(0, 3), "RRY");
    EXPECT_EQ(calls_[0].box.left, 27);
    EXPECT_EQ(calls_[0].box.right, 33);
    EXPECT_EQ(calls_[0].pen, R().lightGreyPen);
    EXPECT_EQ(calls_[0].brush, R().hollowBrush);
    arc->TagNode(0, 0);
    Captured(*arc, true);
    EXPECT_EQ(calls_[0].brush, R().lightGreyBrush) << "a tagged end's square is filled";
    EXPECT_EQ(calls_[1].brush, R().hollowBrush);

    // Both ends on one point: a third square, at node 0 unless node 0 moves.
    auto circle = DrawnArc(arckind::kOpen, FloatPoint{30, 20}, FloatPoint{30, 20});
    EXPECT_EQ(Captured(*circle, true, circle->EndNode()).substr(0, 4), "RRRY");
}

// On a memory-context port, where the raster operations are GDI's: a second
// outline takes the first away.
TEST_F(ArcDrawTest, TheOutlineIsDrawnInXorAndItsStateComesBack) {
    HDC dc = gCurrentPort.deviceContext;
    const auto pixels = [dc] {
        std::vector<COLORREF> all;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) all.push_back(GetPixel(dc, x, y));
        return all;
    };
    auto arc = DrawnArc(arckind::kPie);
    arc->TagNode(0, 0);
    const std::vector<COLORREF> white = pixels();
    const int pens = PenStackDepth(), brushes = BrushStackDepth(), rop = GetROP2(dc);
    arc->DrawOutline(&view_, 0, 0);
    EXPECT_NE(pixels(), white);
    EXPECT_NE(GetPixel(dc, 29, 18), kWhite) << "inside the tagged start's filled square";
    EXPECT_EQ(PenStackDepth(), pens);
    EXPECT_EQ(BrushStackDepth(), brushes);
    EXPECT_EQ(GetROP2(dc), rop);
    arc->DrawOutline(&view_, 0, 0);
    EXPECT_EQ(pixels(), white) << "a second outline takes the first away";
}

TEST_F(ArcDrawTest, AClipArcOutsideTheDrawingRaisesTheAbort) {
    auto arc = DrawnArc(arckind::kPie);
    arc->attr.SetFillKind(GraphAttr::kFillClip);
    arc->DrawComp(&view_, 100, 100, 140, 140, 0, nullptr, -1);
    EXPECT_TRUE(gDrawAbort);
    gDrawAbort = false;
    arc->DrawComp(&view_, 100, 100, 140, 140, drawflag::kMarksOnly, nullptr, -1);
    EXPECT_FALSE(gDrawAbort) << "marks only";
}

// The three kinds filled and stroked; the pie with its marks, its end node
// tagged, the chord with a thick stroke.
TEST_F(ArcDrawTest, GoldenArcsOfEachKindWithMarks) {
    constexpr int kSize = 64;
    PushWhiteBitmap(kSize, kSize);
    FlatView view(static_cast<float>(kSize));
    const auto arc = [](FloatPoint c, std::uint8_t kind, COLORREF fill) {
        auto a = std::make_unique<ArcComp>(c, 12.0f, nullptr, FloatPoint{c.x + 12, c.y}, FloatPoint{c.x, c.y + 12},
                                           kind, nullptr, nullptr);
        a->attr.SetFillRGBBytes(GetRValue(fill), GetGValue(fill), GetBValue(fill));
        a->attr.SetStrokeRGBBytes(0, 0, 0);
        return a;
    };
    auto open = arc(FloatPoint{16, 48}, arckind::kOpen, RGB(240, 200, 40));
    auto pie = arc(FloatPoint{46, 46}, arckind::kPie, RGB(200, 40, 40));
    pie->TagNode(pie->EndNode(), 0);
    auto chord = arc(FloatPoint{30, 16}, arckind::kChord, RGB(40, 120, 220));
    chord->attr.strokeWidth = 3;
    Draw(*open, view);
    Draw(*pie, view, drawflag::kNodeMarks);
    Draw(*chord, view);
    ExpectGolden(Bmp(), "arcs_marks.png");
}

}  // namespace
