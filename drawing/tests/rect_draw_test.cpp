// Rectangles: the hit test's edge band, corners in a device rectangle, the
// segment test, drawing (a stroke definition box leaves its attributes as
// they were), the clip after clip kinds, the PostScript path text byte for
// byte, and that text rendered by Ghostscript against the software
// renderer's picture of the same rectangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "drawing/model/rect_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "render/tests/ppm_file.h"

namespace {

using RectDrawTest = DrawTest;

std::string PSText(RectComp& r) {
    RMemoryStream s;
    r.WritePSPath(s, 0);
    return s.Text();
}

std::unique_ptr<RectComp> Rect(float x0, float y0, float x1, float y1) {
    return std::make_unique<RectComp>(x0, y0, x1, y1, nullptr, nullptr);
}

TEST_F(RectDrawTest, HitsLieInTheEdgeBandOfHalfTheTolerance) {
    auto r = Rect(0, 0, 100, 100);
    struct Case {
        double scale;
        float x, y;  // document point
        std::uint32_t mode;
        std::uint32_t hit;
    };
    // At scale 1 the tolerance is 3 document units, the band 1.5 each side;
    // at scale 2 it is 0.75.
    const Case cases[] = {{1, 50, 50, 1, 0}, {1, 0, 50, 1, 1}, {1, 1, 50, 2, 1},  {1, 2, 50, 1, 0},
                          {1, -1, 50, 1, 1}, {1, -2, 50, 1, 0}, {1, 50, 101, 1, 1}, {1, 0, 50, 4, 0},
                          {1, 102, 102, 1, 0}, {2, 0.5f, 50, 1, 1}, {2, 1, 50, 1, 0}};
    for (const Case& c : cases) {
        FlatView view(200.0f, c.scale);
        const DevicePoint d = DocumentToDevice(view, FloatPoint{c.x, c.y});
        EXPECT_EQ(r->HitTest(&view, d.x, d.y, c.mode, nullptr), c.hit) << c.scale << " " << c.x << "," << c.y;
    }
}

TEST_F(RectDrawTest, CornersInADeviceRectangleAndSegmentsAcross) {
    auto r = Rect(10, 10, 20, 20);
    r->transform = TransformHandle::Translation(100.0f, 0.0f);
    FlatView view(100.0f);
    // Corner (110, 10) is device (110, 90).
    EXPECT_TRUE(r->NodesInRect(DevicePoint{105, 95}, DevicePoint{115, 85}, false, &view));
    EXPECT_TRUE(r->NodesInRect(DevicePoint{110, 90}, DevicePoint{110, 90}, false, &view)) << "edges included";
    EXPECT_FALSE(r->NodesInRect(DevicePoint{111, 95}, DevicePoint{115, 85}, false, &view));
    EXPECT_FALSE(r->NodesInRect(DevicePoint{105, 95}, DevicePoint{115, 85}, false, nullptr));
    EXPECT_TRUE(r->CrossesSegment(FloatPoint{100, 15}, FloatPoint{130, 15}));
    EXPECT_FALSE(r->CrossesSegment(FloatPoint{0, 15}, FloatPoint{30, 15})) << "through its own space";
}

TEST_F(RectDrawTest, AStrokeDefinitionBoxIsOutlinedWithItsMarkAndKeepsItsAttributes) {
    PushWhiteBitmap(40, 40);
    FlatView view(40.0f);
    StrkDefComp box(4, 4, 36, 20, nullptr, nullptr, nullptr);
    box.attr.SetFillRGBBytes(0, 255, 0);
    box.attr.SetStrokeRGBBytes(0, 0, 255);
    const COLORREF ink = box.attr.StrokeColorRef();
    const COLORREF green = box.attr.FillColorRef();
    box.attr.SetStrokeKind(GraphAttr::kStrokeOther);
    box.attr.strokeWidth = 3;
    Draw(box, view);
    EXPECT_EQ(box.attr.FillKind(), GraphAttr::kFillColor);
    EXPECT_EQ(box.attr.StrokeKind(), GraphAttr::kStrokeOther);
    EXPECT_EQ(box.attr.strokeWidth, 3.0f);
    // The outline: device x 4..36, rows 20..36; the mark from (28, 28) back
    // to (12, 28) and up to (12, 24). Nothing is filled.
    EXPECT_EQ(Bmp().GetPixel(20, 20), ink);
    EXPECT_EQ(Bmp().GetPixel(4, 30), ink);
    EXPECT_EQ(Bmp().GetPixel(20, 28), ink);
    EXPECT_EQ(Bmp().GetPixel(12, 25), ink);
    EXPECT_EQ(Bmp().GetPixel(30, 25), kWhite);
    EXPECT_EQ(CountPixels(Bmp(), green), 0);
}

TEST_F(RectDrawTest, ClipKindsLeaveTheInsideOrTheOutsideOnBothKindsOfPort) {
    struct Case {
        std::uint16_t fill;
        bool bitmap;
        COLORREF inside, outside;
    };
    for (const Case c : {Case{GraphAttr::kFillClip, true, kBlack, kWhite}, Case{GraphAttr::kFillInverseClip, true, kWhite, kBlack},
                         Case{GraphAttr::kFillClip, false, kBlack, kWhite},
                         Case{GraphAttr::kFillInverseClip, false, kWhite, kBlack}}) {
        if (c.bitmap)
            PushWhiteBitmap(20, 20);
        else
            PushSurface(20, 20);
        FlatView view(20.0f);
        xClip* before = GetCurrentClip();
        auto r = Rect(5, 5, 15, 15);
        r->attr.SetFillKind(c.fill);
        r->attr.SetStrokeKind(GraphAttr::kStrokeNone);
        PushPen(gDrawingResources->nullPen);
        PushBrush(gDrawingResources->hollowBrush);
        Draw(*r, view);
        PushBrush(gDrawingResources->blackBrush);
        xRectangle(gCurrentPort.deviceContext, 0, 0, 20, 20);
        const auto at = [&](int x, int y) {
            return c.bitmap ? Bmp().GetPixel(x, y) : WinTestReadSurface(gCurrentPort.deviceContext).At(x, y);
        };
        EXPECT_EQ(at(10, 10), c.inside) << c.fill << " " << c.bitmap;
        EXPECT_EQ(at(2, 2), c.outside) << c.fill << " " << c.bitmap;
        RestoreClip(before);
        delete before;
        PopPensTo(-1);
        PopBrushesTo(-1);
        RestorePortState(PortState{-1, -1, 0});
        if (bitmap_) DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
}

// ---- PostScript path text ---------------------------------------------------------------

TEST_F(RectDrawTest, PostScriptTextByteForByte) {
    auto plain = Rect(0, 0, 10, 20);  // black stroke, no fill
    EXPECT_EQ(PSText(*plain), "np 0 0 mt\n0 20 lt 10 20 lt 10 0 lt cl\ngs bw\ngs 0 lw st gr\ngr\n");

    auto coloured = Rect(1.5f, 2, 11, 12);
    coloured->attr.SetFillRGBBytes(255, 128, 0);
    coloured->attr.SetStrokeRGBBytes(0, 0, 255);
    coloured->attr.strokeWidth = 2;
    // The device colour of the fill: the colour model's gamma takes 128 to 174.
    ASSERT_EQ(coloured->attr.FillColorRef(), RGB(255, 174, 0));
    EXPECT_EQ(PSText(*coloured),
              "np 1.5 2 mt\n1.5 12 lt 11 12 lt 11 2 lt cl\ngs 0 0 1 cfg\n1 0.68235294 0 cbg\ngs 2 lw st gr\ngr\n");

    auto clip = Rect(0, 0, 10, 10);
    clip->attr.SetFillKind(GraphAttr::kFillClip);
    clip->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    EXPECT_EQ(PSText(*clip), "np 0 0 mt\n0 10 lt 10 10 lt 10 0 lt cl\ngs 0 0 0 cfg\n0 0 0 cbg\ngr\neoclip\n");

    auto inverse = Rect(0, 0, 10, 10);
    inverse->attr.SetFillKind(GraphAttr::kFillInverseClip);
    EXPECT_EQ(PSText(*inverse),
              "np -30 0 mt 620 0 lt 620 830 lt -30 830 lt -30 0 lt\n0 0 mt\n0 10 lt 10 10 lt 10 0 lt cl\ngs bw\n"
              "gs 0 lw st gr\ngr\neoclip\n");

    StrkDefComp box(0, 0, 10, 10, nullptr, nullptr, nullptr);
    EXPECT_EQ(PSText(box), "") << "only plain rectangles";
}


// The operators the path text uses: cfg keeps the stroke colour for st, cbg
// fills the path with the fill colour, bw makes the stroke black.
constexpr const char* kPrologue =
    "/np {newpath} def /mt {moveto} def /lt {lineto} def /cl {closepath} def\n"
    "/gs {gsave} def /gr {grestore} def /lw {setlinewidth} def\n"
    "/sr 0 def /sg 0 def /sb 0 def\n"
    "/bw {/sr 0 def /sg 0 def /sb 0 def} def\n"
    "/cfg {/sb exch def /sg exch def /sr exch def} def\n"
    "/cbg {gsave setrgbcolor fill grestore} def\n"
    "/st {sr sg sb setrgbcolor stroke} def\n"
    "/eoclip systemdict /eoclip get def\n";

TEST_F(RectDrawTest, GhostscriptDrawsThePathTextAsTheRendererDoes) {
    const char* gs = "/usr/bin/gs";
    if (std::system((std::string(gs) + " --version > /dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    constexpr int kSize = 48;
    auto filled = Rect(6, 8, 30, 26);
    filled->attr.SetFillRGBBytes(255, 0, 0);
    filled->attr.SetStrokeRGBBytes(0, 0, 255);
    filled->attr.strokeWidth = 1;
    auto outline = Rect(20, 20, 42, 42);  // black stroke, no fill
    outline->attr.strokeWidth = 1;
    const std::string ps = dir_ + "/rects.ps", ppm = dir_ + "/rects.ppm";
    {
        std::ofstream out(ps, std::ios::binary);
        out << "%!PS\n" << kPrologue << "1 setgray 0 0 " << kSize << " " << kSize << " rectfill\n"
            << PSText(*filled) << PSText(*outline) << "showpage\n";
    }
    const std::string command = std::string(gs) + " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g" +
                                std::to_string(kSize) + "x" + std::to_string(kSize) + " -dGraphicsAlphaBits=1 " +
                                "-sOutputFile=" + ppm + " " + ps;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<COLORREF> ghost = ReadPpm(ppm, kSize, kSize);
    ASSERT_EQ(ghost.size(), static_cast<std::size_t>(kSize * kSize));

    PushWhiteBitmap(kSize, kSize);
    PushBrush(gDrawingResources->hollowBrush);
    FlatView view(static_cast<float>(kSize));
    Draw(*filled, view);
    Draw(*outline, view);
    // Away from the edges (where the two scan rules may differ by a pixel)
    // the pictures agree pixel for pixel; on the edge lines both show the
    // stroke.
    const auto nearEdge = [&](int x, int y, const RectComp& r) {
        const int left = static_cast<int>(r.x0), right = static_cast<int>(r.x1);
        const int top = kSize - static_cast<int>(r.y1), bottom = kSize - static_cast<int>(r.y0);
        const bool inX = x >= left - 2 && x <= right + 2, inY = y >= top - 2 && y <= bottom + 2;
        return (inY && (std::abs(x - left) <= 2 || std::abs(x - right) <= 2)) ||
               (inX && (std::abs(y - top) <= 2 || std::abs(y - bottom) <= 2));
    };
    int compared = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            if (nearEdge(x, y, *filled) || nearEdge(x, y, *outline)) continue;
            ++compared;
            EXPECT_EQ(Bmp().GetPixel(x, y), ghost[static_cast<std::size_t>(y * kSize + x)]) << x << "," << y;
        }
    EXPECT_GT(compared, kSize * kSize / 2);
    const COLORREF blue = filled->attr.StrokeColorRef();
    // The filled rectangle's top edge (document y 26, row 22) at x 10; the
    // outline's left edge (x 20) at row 14.
    EXPECT_EQ(Bmp().GetPixel(10, 22), blue);
    EXPECT_EQ(ghost[22 * kSize + 10], blue);
    EXPECT_EQ(Bmp().GetPixel(20, 14), kBlack);
    EXPECT_EQ(ghost[14 * kSize + 20], kBlack);
}

}  // namespace
