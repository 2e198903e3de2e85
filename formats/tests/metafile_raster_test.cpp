// The metafile export as pictures: the print form played into a memory DC
// against the same document drawn by a GDI sink straight into another (the
// recording and the playback must lose nothing), and the file form rendered
// by libwmf's wmf2gd against the software renderer's picture of the document.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/tests/draw_test_support.h"
#include "formats/metafile/metafile_sink.h"
#include "formats/tests/writer_support.h"
#include "platform/winapi/winapi_testing.h"
#include "render/document_walker.h"
#include "render/gdi_sink.h"
#include "render/tests/ppm_file.h"

namespace metafileraster {

using writertest::W;

// The GDI sink drawing its polygons straight into a device context, with
// the pens and brushes a GDI device is given for them, at the print form's
// mapping (the current transform, the sink's mapping, y turned over on the
// page).
class DirectGdiSink : public TGdiSink {
public:
    explicit DirectGdiSink(HDC dc) : dc_(dc) {}
    void SetPageHeight(RFixed height) { pageHeight_ = height; }

    void MapToDevice(const RFixedPoint& point, RFixedPoint& out) override {
        TOutputSink::MapToDevice(CurrentTransform().Map(point), out);
        out.y = pageHeight_ - out.y;
    }
    void DrawPolygon(const GdiPolygon& polygon) override {
        if (polygon.empty()) return;
        if (polygon.front() == polygon.back()) {
            Paint(polygon, true, true);
        } else {
            FillPolygon(polygon);
            StrokePolyline(polygon);
        }
    }
    void FillPolygon(const GdiPolygon& polygon) override {
        if (PathStyle().hasFill) Paint(polygon, false, true);
    }
    void StrokePolyline(const GdiPolygon& polygon) override {
        if (PathStyle().hasStroke) Paint(polygon, true, false);
    }

private:
    static COLORREF Colour(const TColor& color) {
        std::uint16_t r = 0, g = 0, b = 0;
        color.GetRGB16(&r, &g, &b);
        return RGB(r >> 8, g >> 8, b >> 8);
    }
    // Closed when filled: a stroke alone is the open polyline.
    void Paint(const GdiPolygon& polygon, bool stroke, bool fill) {
        const TPaintStyle& style = PathStyle();
        if (!(style.hasFill && fill) && !(style.hasStroke && stroke)) return;
        LOGPEN pen;
        pen.lopnStyle = style.hasStroke && stroke ? PS_SOLID : PS_NULL;
        const std::int32_t width = std::max(0, FixedMultiply(style.strokeWidth, Scale()).value >> 16);
        pen.lopnWidth = POINT{width, width};
        pen.lopnColor = Colour(style.strokeColor);
        LOGBRUSH brush;
        brush.lbStyle = style.hasFill && fill ? BS_SOLID : BS_NULL;
        brush.lbColor = Colour(style.fillColor);
        brush.lbHatch = 0;
        HPEN p = CreatePenIndirect(&pen);
        HBRUSH b = CreateBrushIndirect(&brush);
        HGDIOBJ oldPen = SelectObject(dc_, p);
        HGDIOBJ oldBrush = SelectObject(dc_, b);
        SetPolyFillMode(dc_, style.fillKind == 1 ? WINDING : ALTERNATE);
        std::vector<POINT> points;
        for (const RFixedPoint& q : polygon) points.push_back(POINT{q.x.value >> 16, q.y.value >> 16});
        if (fill)
            Polygon(dc_, points.data(), static_cast<int>(points.size()));
        else
            Polyline(dc_, points.data(), static_cast<int>(points.size()));
        SelectObject(dc_, oldBrush);
        SelectObject(dc_, oldPen);
        DeleteObject(b);
        DeleteObject(p);
    }

    HDC dc_;
    RFixed pageHeight_;
};

// A white memory DC of the size, freed with the object.
class WhiteDC {
public:
    WhiteDC(int width, int height) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bitmap_ = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    ~WhiteDC() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    WhiteDC(const WhiteDC&) = delete;
    WhiteDC& operator=(const WhiteDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

TEST(MetafileRaster, ThePrintFormPlaysTheSamePixelsAsTheGdiSinkDraws) {
    const WinTestGdiCounts start = WinTestGetGdiCounts();
    constexpr int kWidth = 310, kHeight = 240;
    // The sample drawing (filled, stroked, open, compound, clipped, moved,
    // gradient and pattern fills, expanded for a sink without them) at 1.5
    // device units a point, so the integer parts of odd points are taken.
    const RFixed scale = W(1.5), page = W(230);
    {
        WhiteDC played(kWidth, kHeight), direct(kWidth, kHeight);
        {
            RMemoryStream unused;
            RMetafileSink sink(played.Get(), &unused);
            sink.SetScale(scale);
            sink.SetPageHeight(page);
            writertest::SampleDrawing(sink);
        }
        {
            DirectGdiSink sink(direct.Get());
            sink.SetScale(scale);
            sink.SetPageHeight(page);
            writertest::SampleDrawing(sink);
        }
        const WinTestSurface a = WinTestReadSurface(played.Get()), b = WinTestReadSurface(direct.Get());
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        int painted = 0, differing = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            painted += a.pixels[i] != RGB(255, 255, 255);
            differing += a.pixels[i] != b.pixels[i];
        }
        EXPECT_EQ(differing, 0);
        // The drawing is there (not two blank pages).
        EXPECT_GT(painted, 4000);
        // The y axis is turned over: the moved group's black bar (y 100 to 110
        // points) is near the page's top, the first rectangle (y 10 to 30) near
        // its bottom.
        EXPECT_EQ(a.At(30, 230 - 158), RGB(0, 0, 0));
        EXPECT_EQ(a.At(37, 230 - 30), RGB(255, 128, 0));
    }
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start.LiveObjects());
}

constexpr int kGdPicture = 64;
constexpr const char* kWmf2Gd = "/usr/bin/wmf2gd";
constexpr const char* kPngToPnm = "/usr/bin/pngtopnm";

class MetafileWmf2GdTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        char pattern[] = "/tmp/kestrin_wmfgd_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
    }
    void TearDown() override {
        std::system(("rm -rf " + dir_).c_str());
        DrawTest::TearDown();
    }

    // wmf2gd's picture of the metafile at the test's size, through
    // pngtopnm (empty when either fails).
    std::vector<COLORREF> Wmf2Gd(const std::string& bytes) {
        const std::string wmf = dir_ + "/in.wmf", png = dir_ + "/out.png", ppm = dir_ + "/out.ppm";
        std::ofstream(wmf, std::ios::binary) << bytes;
        const std::string size = std::to_string(kGdPicture);
        const std::string render = std::string(kWmf2Gd) + " -t png --maxwidth=" + size + " --maxheight=" + size +
                                   " --maxsize -o " + png + " " + wmf + " > /dev/null 2>&1";
        if (std::system(render.c_str()) != 0) return {};
        if (std::system((std::string(kPngToPnm) + " " + png + " > " + ppm + " 2> /dev/null").c_str()) != 0) return {};
        return ReadPpm(ppm, kGdPicture, kGdPicture);
    }

    std::string dir_;
};

TEST_F(MetafileWmf2GdTest, AGradientAndAClippingGroupDrawAsTheRendererDrawsThem) {
    if (access(kWmf2Gd, X_OK) != 0 || access(kPngToPnm, X_OK) != 0)
        GTEST_SKIP() << "wmf2gd (libwmf-bin) or pngtopnm (netpbm) is not installed";
    // The page (white, the whole picture), a black-to-white linear gradient,
    // and a clipping group: a red and a blue square cut by a diamond.
    auto colours = std::make_unique<PaintColor[]>(2);
    auto stops = std::make_unique<GradientStop[]>(2);
    colours[0] = PaintColor::FromRGB(0, 0, 0);
    colours[1] = PaintColor::FromRGB(255, 255, 255);
    stops[1].position = 1.0f;
    GradDef ramp(0, 2, std::move(colours), std::move(stops));
    auto fill = [](std::unique_ptr<PathComp> path) {
        path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
        path->ComputeBounds();
        return path.release();
    };
    GraphComp* page = fill(FilledPath({{0, 0}, {64, 0}, {64, 64}, {0, 64}}, RGB(255, 255, 255)));
    PathComp* gradient = static_cast<PathComp*>(fill(PolyPath({{4, 4}, {60, 4}, {60, 24}, {4, 24}})));
    gradient->attr.SetFillGradient(&ramp);
    GraphComp* red = fill(FilledPath({{8, 30}, {34, 30}, {34, 60}, {8, 60}}, RGB(255, 0, 0)));
    GraphComp* blue = fill(FilledPath({{34, 30}, {60, 30}, {60, 60}, {34, 60}}, RGB(0, 0, 255)));
    GraphComp* diamond = fill(PolyPath({{34, 28}, {58, 45}, {34, 62}, {10, 45}}));
    red->next = blue;
    blue->prev = red;
    blue->next = diamond;
    diamond->prev = blue;
    auto* clip = new GroupEffect(red, nullptr, nullptr, true);
    clip->ComputeBounds();
    page->next = gradient;
    gradient->prev = page;
    gradient->next = clip;
    clip->prev = gradient;

    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, true, false);
        WalkDocument(page, sink, nullptr, nullptr);
    }
    PushWhiteBitmap(kGdPicture, kGdPicture);
    FlatView view(static_cast<float>(kGdPicture));
    for (GraphComp* c = page; c; c = c->next) Draw(*c, view);
    const std::vector<COLORREF> gd = Wmf2Gd(stream.Text());
    DeleteCompChain(&page);
    ASSERT_EQ(gd.size(), static_cast<std::size_t>(kGdPicture * kGdPicture)) << "wmf2gd made no picture";

    // Solid fills inside the clip are the same colours.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{30, 19}, {38, 19}}) {
        EXPECT_EQ(Bmp().GetPixel(x, y), gd[static_cast<std::size_t>(y * kGdPicture + x)]) << x << "," << y;
    }
    // Outside the diamond both leave the page white.
    EXPECT_EQ(gd[static_cast<std::size_t>(33 * kGdPicture + 9)], RGB(255, 255, 255));
    // Everything within a band's step of colour (the gradient arrives as
    // bands, 1/32 of the range) and a pixel at edges: libgd fills the
    // pixels a polygon's outline touches on each side, the renderer those
    // whose centre the polygon covers, so a pixel may take the colour of a
    // neighbour in the renderer's picture. The renderer's pixels are taken
    // back through the colour model's gamma table to the document's colours,
    // which the metafile carries.
    int gamma[256];
    for (int v = 0; v < 256; ++v) {
        const auto c = static_cast<std::uint8_t>(v);
        gamma[v] = GetRValue(PaintColor::FromRGB(c, c, c).ToColorRef(nullptr));
    }
    int back[256];
    for (int d = 0; d < 256; ++d) {
        int best = 0;
        for (int v = 1; v < 256; ++v)
            if (std::abs(gamma[v] - d) < std::abs(gamma[best] - d)) best = v;
        back[d] = best;
    }
    const auto near = [&back](COLORREF a, COLORREF b) {
        return std::max({std::abs(back[GetRValue(a)] - GetRValue(b)), std::abs(back[GetGValue(a)] - GetGValue(b)),
                         std::abs(back[GetBValue(a)] - GetBValue(b))}) <= 256 / 32;
    };
    int differing = 0;
    for (int y = 0; y < kGdPicture; ++y)
        for (int x = 0; x < kGdPicture; ++x) {
            const COLORREF b = gd[static_cast<std::size_t>(y * kGdPicture + x)];
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy)
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int u = std::clamp(x + dx, 0, kGdPicture - 1), v = std::clamp(y + dy, 0, kGdPicture - 1);
                    matched = near(Bmp().GetPixel(u, v), b);
                }
            differing += !matched;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace metafileraster
