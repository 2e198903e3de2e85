// Illustrator files written by other programs from PostScript this test
// writes: Ghostscript's ps2ai (the AI3 dialect with "%%BeginSetup") and
// pstoedit's plot-ai driver (AI5 with a tile box and a layer). Each file is
// read into a recording sink, where the paths' points must be the
// PostScript's within 0.01 point and the fill colours its colours within
// 1/255, and into an import builder, where the even-odd shape becomes one
// path of two subpaths; the document the builder makes, drawn by the
// renderer, is Ghostscript's picture of the PostScript. A test skips when its
// tool is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file_stream.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/tests/draw_test_support.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/tests/import_builder_support.h"
#include "render/drawing_sink.h"
#include "render/tests/ppm_file.h"

namespace {

namespace fs = std::filesystem;

// Rectangles, a curve, grey and CMYK colours and an even-odd compound shape.
const char kPeerPostScript[] =
    "%!PS\n"
    "newpath 10 10 moveto 90 10 lineto 90 60 lineto 10 60 lineto closepath 0.2 setgray fill\n"
    "newpath 20 70 moveto 30 120 70 120 80 70 curveto 0.1 0.5 0.9 0.05 setcmykcolor 2 setlinewidth stroke\n"
    "newpath 100 100 moveto 180 100 lineto 180 180 lineto 100 180 lineto closepath\n"
    "120 120 moveto 120 160 lineto 160 160 lineto 160 120 lineto closepath 1 1 0 0 setcmykcolor eofill\n"
    "showpage\n";

struct PeerPath {
    std::vector<RFixedPoint> points;  // the MoveTo point, then every point of every segment
    TPaintStyle style;
    std::int32_t depth = 0;  // open objects around it
};

class PeerSink : public TDrawingSink {
public:
    std::vector<PeerPath> paths;
    std::vector<std::int32_t> compoundSubpaths;  // per compound object
    bool ended = false;

    void BeginObject(const TObjectAttr& a) override {
        modes_.push_back(a.mode);
        if (a.mode == kObjectCompoundPath) compoundSubpaths.push_back(0);
    }
    void EndObject() override {
        if (!modes_.empty()) modes_.pop_back();
    }
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        paths.push_back({{p}, s, static_cast<std::int32_t>(modes_.size())});
        if (!modes_.empty() && modes_.back() == kObjectCompoundPath) ++compoundSubpaths.back();
    }
    void LineTo(const RFixedPoint& p) override { paths.back().points.push_back(p); }
    void CurveTo(const RFixedPoint& a, const RFixedPoint& b, const RFixedPoint& c) override {
        for (const RFixedPoint& p : {a, b, c}) paths.back().points.push_back(p);
    }
    void EndDocument() override { ended = true; }

private:
    std::vector<std::uint32_t> modes_;
};

fs::path PeerDirectory() {
    const fs::path dir = fs::temp_directory_path() / ("kestrin-ai-peer-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// Runs the command line; true when it exits with 0 and made the output file.
bool RunPeer(const std::string& command, const fs::path& output) {
    return std::system(command.c_str()) == 0 && fs::exists(output) && fs::file_size(output) > 0;
}

bool Near(RFixedPoint p, double x, double y) {
    return std::fabs(FixedToDouble(p.x) - x) <= 0.01 && std::fabs(FixedToDouble(p.y) - y) <= 0.01;
}

// The path whose points are exactly these (in any order and direction, the
// closing repeat of the first point allowed), or nil.
const PeerPath* FindPeerPath(const PeerSink& sink, const std::vector<std::pair<double, double>>& corners) {
    for (const PeerPath& path : sink.paths) {
        bool all = true;
        for (const RFixedPoint& p : path.points) {
            bool known = false;
            for (const auto& c : corners) known = known || Near(p, c.first, c.second);
            all = all && known;
        }
        for (const auto& c : corners) {
            bool found = false;
            for (const RFixedPoint& p : path.points) found = found || Near(p, c.first, c.second);
            all = all && found;
        }
        if (all) return &path;
    }
    return nullptr;
}

void ExpectCmyk(const TColor& color, double c, double m, double y, double k) {
    EXPECT_TRUE(color.IsCMYK());
    const double expected[4] = {c, m, y, k};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(FixedToDouble(color.Component(i)), expected[i], 1.0 / 255) << i;
}

void ReadPeerFile(const fs::path& file, PeerSink& sink) {
    const auto raised = RaisedBy([&] {
        RFileStream in(file.c_str(), RStream::kModeRead, kFileStreamBufferSize);
        ReadIllustrator(in, sink, nullptr, nullptr);
    });
    ASSERT_EQ(raised, kNothingRaised);
    ASSERT_TRUE(sink.ended);
}

// What both peers must give.
void ExpectPeerDrawing(const PeerSink& sink) {
    const PeerPath* grey = FindPeerPath(sink, {{10, 10}, {90, 10}, {90, 60}, {10, 60}});
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(grey->style.hasFill);
    ExpectCmyk(grey->style.fillColor, 0, 0, 0, 0.8);

    const PeerPath* curve = FindPeerPath(sink, {{20, 70}, {30, 120}, {70, 120}, {80, 70}});
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->style.hasStroke);
    EXPECT_EQ(curve->style.strokeWidth, DoubleToFixed(2));
    ASSERT_EQ(curve->points.size(), 4u);  // a move and one cubic
    EXPECT_TRUE(Near(curve->points[1], 30, 120));

    const PeerPath* outer = FindPeerPath(sink, {{100, 100}, {180, 100}, {180, 180}, {100, 180}});
    const PeerPath* inner = FindPeerPath(sink, {{120, 120}, {160, 120}, {160, 160}, {120, 160}});
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    ExpectCmyk(outer->style.fillColor, 1, 1, 0, 0);
    ExpectCmyk(inner->style.fillColor, 1, 1, 0, 0);
}

// The file read into an import builder over a document of one layer: the
// leaves of the document's tree.
class AIPeerTest : public importtest::ImportBuilderTest {
protected:
    std::vector<GraphComp*> ReadIntoDocument(const fs::path& file) {
        {
            TImportBuilder builder(doc_.Target(612, 792));
            const auto raised = RaisedBy([&] {
                RFileStream in(file.c_str(), RStream::kModeRead, kFileStreamBufferSize);
                ReadIllustrator(in, builder, nullptr, nullptr);
            });
            EXPECT_EQ(raised, kNothingRaised);
        }
        std::vector<GraphComp*> leaves;
        CollectLeaves(doc_.head, leaves);
        return leaves;
    }
    static void CollectLeaves(GraphComp* chain, std::vector<GraphComp*>& leaves) {
        for (GraphComp* c = chain; c; c = c->next) {
            if (dynamic_cast<GroupComp*>(c) && !dynamic_cast<TextComp*>(c)) {
                CollectLeaves(*ChildSlot(c), leaves);
            } else {
                leaves.push_back(c);
            }
        }
    }
    // Paths only, as many as told, and as many compound paths of two
    // subpaths as told.
    void ExpectBuiltDrawing(const fs::path& file, std::size_t paths, std::int32_t compounds) {
        const std::vector<GraphComp*> leaves = ReadIntoDocument(file);
        ASSERT_EQ(leaves.size(), paths);
        std::vector<std::int32_t> segments;
        for (GraphComp* c : leaves) {
            auto* path = dynamic_cast<PathComp*>(c);
            ASSERT_NE(path, nullptr);
            segments.push_back(path->SegmentCount());
        }
        EXPECT_EQ(std::count(segments.begin(), segments.end(), 2), compounds);
    }
    importtest::TestDocument doc_;
};

TEST_F(AIPeerTest, GhostscriptPs2ai) {
    fs::path converter;
    if (fs::exists("/usr/share/ghostscript")) {
        for (const auto& entry : fs::recursive_directory_iterator("/usr/share/ghostscript"))
            if (entry.path().filename() == "ps2ai.ps") converter = entry.path();
    }
    if (!fs::exists("/usr/bin/gs") || converter.empty()) GTEST_SKIP() << "Ghostscript or its ps2ai.ps is missing";
    const fs::path dir = PeerDirectory();
    const fs::path input = dir / "shapes.ps", output = dir / "ps2ai.ai";
    std::ofstream(input) << kPeerPostScript;
    ASSERT_TRUE(RunPeer("/usr/bin/gs -q -dSAFER -dNODISPLAY '" + converter.string() + "' '" + input.string() + "' > '" +
                            output.string() + "'",
                        output));
    PeerSink sink;
    ReadPeerFile(output, sink);
    ExpectPeerDrawing(sink);
    // The even-odd shape is one compound path of two subpaths.
    ASSERT_EQ(sink.compoundSubpaths.size(), 1u);
    EXPECT_EQ(sink.compoundSubpaths[0], 2);
    ExpectBuiltDrawing(output, 3, 1);
    fs::remove_all(dir);
}

TEST_F(AIPeerTest, PstoeditPlotAi) {
    if (!fs::exists("/usr/bin/pstoedit")) GTEST_SKIP() << "pstoedit is missing";
    const fs::path dir = PeerDirectory();
    const fs::path input = dir / "shapes.ps", output = dir / "pstoedit.ai";
    std::ofstream(input) << kPeerPostScript;
    ASSERT_TRUE(RunPeer("/usr/bin/pstoedit -q -f plot-ai '" + input.string() + "' '" + output.string() +
                            "' > /dev/null 2>&1",
                        output));
    PeerSink sink;
    ReadPeerFile(output, sink);
    ExpectPeerDrawing(sink);
    // pstoedit writes the even-odd shape's two subpaths as two paths.
    ExpectBuiltDrawing(output, 4, 0);
    fs::remove_all(dir);
}

// "Hello" in Helvetica 12 through each peer: one text of size 12 in the
// font list's match for the name; pstoedit puts it in its layer.
const char kPeerTextPostScript[] =
    "%!PS\n/Helvetica findfont 12 scalefont setfont 50 200 moveto (Hello) show\n"
    "newpath 10 10 moveto 90 10 lineto 90 60 lineto closepath fill showpage\n";

void ExpectHello(const std::vector<GraphComp*>& leaves) {
    const TextComp* text = nullptr;
    for (GraphComp* c : leaves)
        if (auto* t = dynamic_cast<TextComp*>(c)) text = t;
    ASSERT_NE(text, nullptr);
    std::string characters;
    for (std::int32_t i = 0; i < text->Count(); ++i) characters += static_cast<char>(text->Record(i).code);
    EXPECT_EQ(characters, "Hello");
    ASSERT_EQ(text->Runs().Count(), 1);
    const TextStyle* style = text->Runs().EntryAt(0)->style.get();
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->font->size, DoubleToFixed(12));
    RString255 name("Helvetica");
    TFontSpec* match = GetFontList().Find(name);
    ASSERT_NE(match, nullptr);
    EXPECT_STREQ(style->font->name.CStr(), match->name.CStr());
}

TEST_F(AIPeerTest, GhostscriptPs2aiText) {
    fs::path converter;
    if (fs::exists("/usr/share/ghostscript")) {
        for (const auto& entry : fs::recursive_directory_iterator("/usr/share/ghostscript"))
            if (entry.path().filename() == "ps2ai.ps") converter = entry.path();
    }
    if (!fs::exists("/usr/bin/gs") || converter.empty()) GTEST_SKIP() << "Ghostscript or its ps2ai.ps is missing";
    const fs::path dir = PeerDirectory();
    const fs::path input = dir / "text.ps", output = dir / "text.ai";
    std::ofstream(input) << kPeerTextPostScript;
    ASSERT_TRUE(RunPeer("/usr/bin/gs -q -dSAFER -dNODISPLAY '" + converter.string() + "' '" + input.string() + "' > '" +
                            output.string() + "'",
                        output));
    // ps2ai ends its text object without a flush: TO emits it.
    ExpectHello(ReadIntoDocument(output));
    fs::remove_all(dir);
}

TEST_F(AIPeerTest, PstoeditPlotAiLayerAndText) {
    if (!fs::exists("/usr/bin/pstoedit")) GTEST_SKIP() << "pstoedit is missing";
    const fs::path dir = PeerDirectory();
    const fs::path input = dir / "text.ps", output = dir / "text.ai";
    std::ofstream(input) << kPeerTextPostScript;
    ASSERT_TRUE(RunPeer("/usr/bin/pstoedit -q -f plot-ai '" + input.string() + "' '" + output.string() +
                            "' > /dev/null 2>&1",
                        output));
    const std::vector<GraphComp*> leaves = ReadIntoDocument(output);
    ExpectHello(leaves);
    // One layer, its colour 79 128 255 widened by 257, the shape and the text in it.
    const std::vector<GraphComp*> top = doc_.TopLevel();
    ASSERT_EQ(top.size(), 1u);
    auto* layer = dynamic_cast<Layer*>(top[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_STRNE(layer->GetName(), "User");
    TColor expected;
    expected.SetRGB16(79 * 257, 128 * 257, 255 * 257);
    EXPECT_EQ(layer->highlightColor, ColorToPaintColor(expected).ToColorRef(nullptr));
    EXPECT_EQ(importtest::TestDocument::Children(layer).size(), 2u);
    fs::remove_all(dir);
}

// The peers' files read into a document, drawn by the renderer and compared
// with Ghostscript's picture of the PostScript they were made from: the
// shapes above with the curve stroked in grey, since the colour model turns
// inks into RGB as (1 - ink)(1 - black) and Ghostscript as
// 1 - min(1, ink + black), which agree only where the inks are 0 or 1 or the
// black is 0.
constexpr int kPeerPicture = 200;
const char kPeerRasterPostScript[] =
    "%!PS\n"
    "newpath 10 10 moveto 90 10 lineto 90 60 lineto 10 60 lineto closepath 0.2 setgray fill\n"
    "newpath 20 70 moveto 30 120 70 120 80 70 curveto 0.5 setgray 2 setlinewidth stroke\n"
    "newpath 100 100 moveto 180 100 lineto 180 180 lineto 100 180 lineto closepath\n"
    "120 120 moveto 120 160 lineto 160 160 lineto 160 120 lineto closepath 1 1 0 0 setcmykcolor eofill\n"
    "showpage\n";

fs::path Ps2aiConverter() {
    fs::path converter;
    if (fs::exists("/usr/share/ghostscript")) {
        for (const auto& entry : fs::recursive_directory_iterator("/usr/share/ghostscript"))
            if (entry.path().filename() == "ps2ai.ps") converter = entry.path();
    }
    return converter;
}

class AIPeerRasterTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        savedGradients_ = gGradientStore;
        savedPatterns_ = gPatternStore;
        gGradientStore = new GradientStore(nullptr);
        gPatternStore = new PatternStore(nullptr);
        dir_ = PeerDirectory();
        input_ = dir_ / "shapes.ps";
        std::ofstream(input_) << kPeerRasterPostScript;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        delete gGradientStore;
        delete gPatternStore;
        gGradientStore = savedGradients_;
        gPatternStore = savedPatterns_;
        DrawTest::TearDown();
    }

    // Ghostscript's picture of the PostScript (one pixel a point, no
    // antialiasing; empty when gs fails).
    std::vector<COLORREF> GhostscriptPicture() {
        const fs::path ppm = dir_ / "shapes.ppm";
        const std::string size = std::to_string(kPeerPicture);
        const std::string command = "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -g" + size + "x" +
                                    size + " -dGraphicsAlphaBits=1 -dUseFastColor -sOutputFile='" + ppm.string() +
                                    "' '" + input_.string() + "' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return {};
        return ReadPpm(ppm.string(), kPeerPicture, kPeerPicture);
    }

    // The peer's file read into a document of one layer and drawn over a
    // white picture of the same size where the PostScript drew it.
    void DrawPeerFile(const fs::path& file) {
        importtest::TestDocument document;
        {
            TImportBuilder builder(document.Target(612, 792));
            const auto raised = RaisedBy([&] {
                RFileStream in(file.c_str(), RStream::kModeRead, kFileStreamBufferSize);
                ReadIllustrator(in, builder, nullptr, nullptr);
            });
            ASSERT_EQ(raised, kNothingRaised);
        }
        // The builder centres the drawing on the paper: the view takes the
        // PostScript's place back, the drawing's lower left corner (the grey
        // rectangle's) at (10, 10).
        ASSERT_NE(document.head, nullptr);
        document.head->ComputeBounds();
        const FloatBounds placed = document.head->bounds;
        PushWhiteBitmap(kPeerPicture, kPeerPicture);
        FlatView view(static_cast<float>(kPeerPicture));
        view.originX = placed.minX - 10;
        view.originY = static_cast<float>(kPeerPicture) + placed.minY - 10;
        DrawChain(document.head, view);
    }
    // The drawing pass enters layers and plain groups itself; their leaves
    // (and clipping groups, which draw their own) are drawn one by one.
    void DrawChain(GraphComp* chain, ViewTransform& view) {
        for (GraphComp* c = chain; c; c = c->next) {
            if (dynamic_cast<GroupComp*>(c) && !dynamic_cast<GroupEffect*>(c) && !dynamic_cast<TextComp*>(c))
                DrawChain(*ChildSlot(c), view);
            else
                Draw(*c, view);
        }
    }

    // Every pixel within a band's step of colour (1/32 of the range), the
    // renderer's pixels taken back through the colour model's gamma table to
    // the document's colours, but along the curve's stroke: Ghostscript
    // paints every pixel its outline touches, the renderer those whose
    // centre it covers, so a pixel on each side of the curve (about 130
    // points long) may differ. The rectangles' edges lie on pixel edges.
    // pstoedit's plot-ai output has no compound paths and outlines every
    // fill: it writes the even-odd shape's hole as a second filled path, so
    // with `pstoedit` the hole is the shape's colour and is left out, and
    // each filled rectangle carries a hairline, a pixel wide along its right
    // and bottom edges (50 + 80 and 80 + 80 pixels) outside the fill.
    void ExpectGhostscriptsPicture(bool pstoedit) {
        const bool holeFilled = pstoedit;
        const std::vector<COLORREF> ghost = GhostscriptPicture();
        ASSERT_EQ(ghost.size(), static_cast<std::size_t>(kPeerPicture * kPeerPicture)) << "gs made no picture";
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
        const auto distance = [&](COLORREF a, COLORREF b) {
            return std::max({std::abs(back[GetRValue(a)] - GetRValue(b)), std::abs(back[GetGValue(a)] - GetGValue(b)),
                             std::abs(back[GetBValue(a)] - GetBValue(b))});
        };
        const auto at = [&](int x, int y) { return ghost[static_cast<std::size_t>(y * kPeerPicture + x)]; };
        // Ghostscript's colours: the grey rectangle, the CMYK shape's ring
        // and its hole (the page's white).
        EXPECT_EQ(at(50, 165), RGB(51, 51, 51));
        EXPECT_EQ(at(110, 60), RGB(0, 0, 255));
        EXPECT_EQ(at(140, 60), RGB(255, 255, 255));
        EXPECT_EQ(Bmp().GetPixel(140, 60), holeFilled ? Bmp().GetPixel(110, 60) : RGB(255, 255, 255));
        const auto inHole = [&](int x, int y) { return holeFilled && x >= 120 && x < 160 && y >= 40 && y < 80; };
        int differing = 0;
        for (int y = 0; y < kPeerPicture; ++y)
            for (int x = 0; x < kPeerPicture; ++x)
                differing += !inHole(x, y) && distance(Bmp().GetPixel(x, y), at(x, y)) > 256 / 32;
        EXPECT_LE(differing, 2 * 130 + (pstoedit ? 50 + 80 + 80 + 80 : 0));
    }

    fs::path dir_;
    fs::path input_;

private:
    GradientStore* savedGradients_ = nullptr;
    PatternStore* savedPatterns_ = nullptr;
};

TEST_F(AIPeerRasterTest, GhostscriptPs2aiDrawsAsGhostscriptDrawsThePostScript) {
    const fs::path converter = Ps2aiConverter();
    if (!fs::exists("/usr/bin/gs") || converter.empty()) GTEST_SKIP() << "Ghostscript or its ps2ai.ps is missing";
    const fs::path output = dir_ / "ps2ai.ai";
    ASSERT_TRUE(RunPeer("/usr/bin/gs -q -dSAFER -dNODISPLAY '" + converter.string() + "' '" + input_.string() +
                            "' > '" + output.string() + "'",
                        output));
    DrawPeerFile(output);
    ExpectGhostscriptsPicture(false);
}

TEST_F(AIPeerRasterTest, PstoeditPlotAiDrawsAsGhostscriptDrawsThePostScript) {
    if (!fs::exists("/usr/bin/pstoedit") || !fs::exists("/usr/bin/gs"))
        GTEST_SKIP() << "pstoedit or Ghostscript is missing";
    const fs::path output = dir_ / "pstoedit.ai";
    ASSERT_TRUE(
        RunPeer("/usr/bin/pstoedit -q -f plot-ai '" + input_.string() + "' '" + output.string() + "' > /dev/null 2>&1",
                output));
    DrawPeerFile(output);
    ExpectGhostscriptsPicture(true);
}

}  // namespace
