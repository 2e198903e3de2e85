// Walked documents written as PostScript by a small output sink (a few
// operators, gradients and patterns expanded by the state-tracking layer),
// rendered by Ghostscript and compared with the software renderer's picture
// of the same document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/model/grad_def.h"
#include "drawing/tests/draw_test_support.h"
#include "render/document_walker.h"
#include "render/output_sink.h"
#include "render/tests/ppm_file.h"

namespace {

constexpr int kPictureSize = 64;

// Paths, fills, strokes and clips in PostScript's own coordinates, which are
// the document's here (y up, one unit a pixel at 72 dpi). Gradients and
// patterns are not supported, so they arrive as clipping groups of plain
// fills; the first item of a clipping group clips the rest.
class PostScriptSink : public TOutputSink {
public:
    std::ostringstream text;

    void BeginObject(const TObjectAttr& a) override {
        TOutputSink::BeginObject(a);
        if (IsRecording()) return;
        text << "gsave\n";
        if (a.transform.hasTransform) {
            const TTransform& t = a.transform;
            const bool m = t.hasMatrix != 0;
            text << "[" << N(m ? t.r11 : gFixedOne) << " " << N(m ? t.r21 : gFixedZero) << " "
                 << N(m ? t.r12 : gFixedZero) << " " << N(m ? t.r22 : gFixedOne) << " " << N(t.translation.x) << " "
                 << N(t.translation.y) << "] concat\n";
        }
        objects_.push_back(Open{a.mode, a.paintStyle, 0});
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        TOutputSink::MoveTo(p, s);
        if (IsRecording()) return;
        if (!InCompound() || CompoundIndex() == 1) text << "newpath\n";
        text << N(p.x) << " " << N(p.y) << " moveto\n";
    }
    void LineTo(const RFixedPoint& p) override {
        TOutputSink::LineTo(p);
        if (!IsRecording()) text << N(p.x) << " " << N(p.y) << " lineto\n";
    }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        TOutputSink::CurveTo(c1, c2, e);
        if (!IsRecording())
            text << N(c1.x) << " " << N(c1.y) << " " << N(c2.x) << " " << N(c2.y) << " " << N(e.x) << " " << N(e.y)
                 << " curveto\n";
    }
    void EndPath() override {
        if (!IsRecording()) {
            text << "closepath\n";
            if (!InCompound()) Finish(PathStyle());
        }
        TOutputSink::EndPath();
    }
    void EndObject() override {
        if (!IsRecording() && !objects_.empty()) {
            const Open top = objects_.back();
            objects_.pop_back();
            if (top.mode == kObjectCompoundPath && !InCompound()) Finish(top.style);
            text << "grestore\n";
            if (!objects_.empty()) ++objects_.back().items;
        }
        TOutputSink::EndObject();
    }

private:
    struct Open {
        std::uint32_t mode;
        TPaintStyle style;
        int items;
    };
    static std::string N(RFixed v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.5f", v.value / 65536.0);
        return buffer;
    }
    static std::string Rgb(const TColor& c) {
        RFixed r, g, b;
        c.GetRGB(&r, &g, &b);
        return N(r) + " " + N(g) + " " + N(b) + " setrgbcolor ";
    }
    bool InCompound() const {
        for (const Open& o : objects_)
            if (o.mode == kObjectCompoundPath) return true;
        return false;
    }
    // Clips when the path is the first item of a clipping group, else paints.
    void Finish(const TPaintStyle& style) {
        const bool evenOdd = style.fillKind == 0;
        if (!objects_.empty() && objects_.back().mode == kObjectClipGroup && objects_.back().items == 0) {
            text << (evenOdd ? "eoclip" : "clip") << " newpath\n";
        } else {
            if (style.hasFill) text << "gsave " << Rgb(style.fillColor) << (evenOdd ? "eofill" : "fill") << " grestore\n";
            if (style.hasStroke)
                text << "gsave " << N(style.strokeWidth) << " setlinewidth " << style.lineCap << " setlinecap "
                     << (style.lineJoin == 0 ? 0 : style.lineJoin == 1 ? 1 : 2) << " setlinejoin "
                     << N(std::max(style.miterLimit, gFixedOne)) << " setmiterlimit " << Rgb(style.strokeColor)
                     << "stroke grestore\n";
        }
        if (!objects_.empty()) ++objects_.back().items;
    }

    std::vector<Open> objects_;
};

std::unique_ptr<PathComp> PsPolygon(const std::vector<FloatPoint>& points) {
    auto path = PolyPath(points);
    path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
    return path;
}

std::unique_ptr<GradDef> PsGradient(int radial, std::vector<PaintColor> colors) {
    const int n = static_cast<int>(colors.size());
    auto c = std::make_unique<PaintColor[]>(n);
    auto p = std::make_unique<GradientStop[]>(n);
    for (int i = 0; i < n; ++i) {
        c[i] = colors[i];
        p[i].position = static_cast<float>(i) / (n - 1);
    }
    return std::make_unique<GradDef>(radial, n, std::move(c), std::move(p));
}

class PostScriptSinkTest : public DrawTest {
protected:
    // Ghostscript's picture of the PostScript text (empty when gs fails).
    std::vector<COLORREF> Ghostscript(const std::string& body, const char* name) {
        const std::string ps = dir_ + "/" + name + ".ps", ppm = dir_ + "/" + name + ".ppm";
        {
            std::ofstream out(ps, std::ios::binary);
            // Pixels whose centre the shape covers, as the renderer fills.
            out << "%!PS\n{0 .setfilladjust} stopped pop\n1 setgray 0 0 " << kPictureSize << " " << kPictureSize
                << " rectfill\n"
                << body << "showpage\n";
        }
        const std::string command = std::string(kGhostscript) + " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g" +
                                    std::to_string(kPictureSize) + "x" + std::to_string(kPictureSize) +
                                    " -dGraphicsAlphaBits=1 -sOutputFile=" + ppm + " " + ps;
        if (std::system(command.c_str()) != 0) return {};
        return ReadPpm(ppm, kPictureSize, kPictureSize);
    }
    bool HaveGhostscript() const {
        return std::system((std::string(kGhostscript) + " --version > /dev/null 2>&1").c_str()) == 0;
    }
    // Pixels whose colours differ by more than `tolerance` in a channel. The
    // renderer paints device colours, which have passed the colour model's
    // gamma table; the PostScript carries the document's colours. The
    // renderer's pixels are taken back through the table before they are
    // compared, so the bands are measured where they were cut.
    // Pixels inside `skip` (device pixels, right and bottom excluded) are not
    // counted.
    int Differing(const std::vector<COLORREF>& ghost, int tolerance, RECT skip = RECT{0, 0, 0, 0}) {
        int back[256];
        int gamma[256];
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<std::uint8_t>(v);
            gamma[v] = GetRValue(PaintColor::FromRGB(b, b, b).ToColorRef(nullptr));
        }
        for (int d = 0; d < 256; ++d) {
            int best = 0;
            for (int v = 1; v < 256; ++v)
                if (std::abs(gamma[v] - d) < std::abs(gamma[best] - d)) best = v;
            back[d] = best;
        }
        int count = 0;
        for (int y = 0; y < kPictureSize; ++y)
            for (int x = 0; x < kPictureSize; ++x) {
                if (x >= skip.left && x < skip.right && y >= skip.top && y < skip.bottom) continue;
                const COLORREF a = Bmp().GetPixel(x, y), b = ghost[static_cast<std::size_t>(y * kPictureSize + x)];
                const int dr = std::abs(back[GetRValue(a)] - GetRValue(b)),
                          dg = std::abs(back[GetGValue(a)] - GetGValue(b)), db = std::abs(back[GetBValue(a)] - GetBValue(b));
                count += std::max({dr, dg, db}) > tolerance;
            }
        return count;
    }

    static constexpr const char* kGhostscript = "/usr/bin/gs";
};

TEST_F(PostScriptSinkTest, AWalkedDocumentDrawsAsTheRendererDrawsIt) {
    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    const auto ramp = PsGradient(0, {PaintColor::FromRGB(0, 0, 0), PaintColor::FromRGB(255, 255, 255)});
    const auto ring = PsGradient(1, {PaintColor::FromRGB(255, 255, 0), PaintColor::FromRGB(0, 0, 255)});
    std::vector<std::unique_ptr<PathComp>> paths;
    paths.push_back(PsPolygon({{4, 4}, {28, 4}, {28, 28}, {4, 28}}));
    paths.back()->attr.SetFillRGBBytes(255, 0, 0);
    paths.push_back(PsPolygon({{34, 4}, {60, 4}, {60, 28}, {34, 28}}));
    paths.back()->attr.SetFillGradient(ramp.get());
    paths.push_back(PsPolygon({{4, 34}, {28, 34}, {28, 58}, {4, 58}}));
    paths.back()->attr.SetFillGradient(ring.get());
    paths.push_back(PsPolygon({{36, 38}, {58, 38}, {47, 58}}));
    paths.back()->attr.SetFillRGBBytes(0, 160, 0);
    paths.back()->attr.SetStrokeRGBBytes(0, 0, 255);
    paths.back()->attr.strokeWidth = 2;
    GraphComp* first = nullptr;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        (*it)->ComputeBounds();
        (*it)->next = first;
        first = it->get();
    }

    PostScriptSink sink;
    WalkDocument(first, sink, nullptr, nullptr);
    for (auto& p : paths) p->next = nullptr;
    const std::string body = sink.text.str();
    // The gradients arrive as clipping groups of bands (32 for the linear
    // one) and discs.
    EXPECT_NE(body.find("clip newpath"), std::string::npos);
    const std::vector<COLORREF> ghost = Ghostscript(body, "walked");
    ASSERT_EQ(ghost.size(), static_cast<std::size_t>(kPictureSize * kPictureSize)) << body;

    PushWhiteBitmap(kPictureSize, kPictureSize);
    FlatView view(static_cast<float>(kPictureSize));
    for (auto& p : paths) Draw(*p, view);

    // The solid fill's inside is the same pixel in both.
    EXPECT_EQ(Bmp().GetPixel(16, 48), ghost[48 * kPictureSize + 16]);
    // The fills: bands and discs against the continuous ramps agree within a
    // band's step of colour (1/32 of the range); a few pixels may differ where
    // a band's edge falls on a pixel centre (none do now).
    EXPECT_LE(Differing(ghost, 24, RECT{32, 4, 62, 30}), 4);
    // The stroke: Ghostscript paints every pixel its outline touches, the
    // renderer those whose centre it covers, so its edges differ by a pixel on
    // each side: at most 2 pixels a unit of the 72-unit outline.
    EXPECT_LE(Differing(ghost, 24), 4 + 2 * 72);
}

TEST_F(PostScriptSinkTest, APatternFillIsTheArtTiledUnderItsClip) {
    if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    // A 10 × 10 tile of a 4 × 4 square at (1, 1), filling the square
    // (5, 5)-(55, 55): the copies inside it are those the renderer draws.
    PostScriptSink sink;
    sink.BeginDocument(TBoundsAttr{});
    TPatternRef pattern;
    pattern.name = "dots";
    pattern.tileMax = RFixedPoint(RFixed(10 << 16), RFixed(10 << 16));
    sink.BeginPattern(pattern);
    TPaintStyle ink;
    ink.hasFill = 1;
    ink.fillColor.SetRGB(gFixedZero, gFixedZero, gFixedOne);
    auto square = [&](TDrawingSink& s, int x, int y, int size, const TPaintStyle& style) {
        s.MoveTo(RFixedPoint(RFixed(x << 16), RFixed(y << 16)), style);
        s.LineTo(RFixedPoint(RFixed((x + size) << 16), RFixed(y << 16)));
        s.LineTo(RFixedPoint(RFixed((x + size) << 16), RFixed((y + size) << 16)));
        s.LineTo(RFixedPoint(RFixed(x << 16), RFixed((y + size) << 16)));
        s.EndPath();
    };
    square(sink, 1, 1, 4, ink);
    sink.EndPattern();
    TPaintStyle patterned;
    patterned.pattern.name = "dots";
    square(sink, 5, 5, 50, patterned);
    sink.EndDocument();
    const std::vector<COLORREF> ghost = Ghostscript(sink.text.str(), "pattern");
    ASSERT_EQ(ghost.size(), static_cast<std::size_t>(kPictureSize * kPictureSize));

    PushWhiteBitmap(kPictureSize, kPictureSize);
    FlatView view(static_cast<float>(kPictureSize));
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            auto copy = PsPolygon({{10.0f * i + 1, 10.0f * j + 1}, {10.0f * i + 5, 10.0f * j + 1},
                                   {10.0f * i + 5, 10.0f * j + 5}, {10.0f * i + 1, 10.0f * j + 5}});
            copy->attr.SetFillRGBBytes(0, 0, 255);
            Draw(*copy, view);
        }
    EXPECT_EQ(Bmp().GetPixel(13, 50), RGB(0, 0, 255));
    EXPECT_EQ(ghost[50 * kPictureSize + 13], RGB(0, 0, 255));
    EXPECT_EQ(ghost[3 * kPictureSize + 3], RGB(255, 255, 255));  // outside the clip
    EXPECT_EQ(Differing(ghost, 0), 0);
}

}  // namespace
