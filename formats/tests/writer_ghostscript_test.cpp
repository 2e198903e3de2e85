// The writers' files rendered by Ghostscript and compared with the software
// renderer's picture of the same document: the EPS file with its binary
// header as it is, the Illustrator file after a prolog that stands in for the
// procedure sets it names (formats/tests/data/ai_prolog.ps).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/tests/draw_test_support.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/illustrator/eps_writer.h"
#include "render/document_walker.h"
#include "render/tests/ppm_file.h"

namespace writertest {

constexpr int kEpsPicture = 64;
constexpr const char* kEpsGhostscript = "/usr/bin/gs";

class WriterGhostscriptTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        char pattern[] = "/tmp/kestrin_eps_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        dir_ = made;
    }
    void TearDown() override {
        std::system(("rm -rf " + dir_).c_str());
        DrawTest::TearDown();
    }

    static std::unique_ptr<PathComp> Polygon(const std::vector<FloatPoint>& points) {
        auto path = PolyPath(points);
        path->attr.SetStrokeKind(GraphAttr::kStrokeNone);
        return path;
    }
    static std::unique_ptr<GradDef> Ramp(int radial, PaintColor a, PaintColor b) {
        auto c = std::make_unique<PaintColor[]>(2);
        auto p = std::make_unique<GradientStop[]>(2);
        c[0] = a, c[1] = b;
        p[1].position = 1.0f;
        return std::make_unique<GradDef>(radial, 2, std::move(c), std::move(p));
    }

    // Ghostscript's picture of the file (empty when gs fails): an EPS file
    // with its bounding box as the page, an Illustrator file after the
    // prolog on a page of the picture's size. CMYK becomes RGB by the plain
    // formulas (no colour management), as in the colour model.
    std::vector<COLORREF> Ghostscript(const std::string& file, bool eps) {
        const std::string input = dir_ + (eps ? "/walked.eps" : "/walked.ai"), ppm = dir_ + "/walked.ppm";
        std::ofstream(input, std::ios::binary) << file;
        std::string command = std::string(kEpsGhostscript) +
                              " -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -dGraphicsAlphaBits=1 -dUseFastColor"
                              " -sOutputFile=" +
                              ppm;
        if (eps)
            command += " -dEPSCrop " + input;
        else
            command += " -g" + std::to_string(kEpsPicture) + "x" + std::to_string(kEpsPicture) + " " +
                       std::string(KESTRIN_TEST_DATA_DIR) + "/ai_prolog.ps " + input;
        if (std::system(command.c_str()) != 0) return {};
        return ReadPpm(ppm, kEpsPicture, kEpsPicture);
    }

    // Walks the document of test paths into the sink and answers
    // Ghostscript's picture of what it wrote; the renderer's picture of the
    // same paths is the current port's.
    std::vector<COLORREF> WalkAndRender(const std::function<void(GraphComp*, RMemoryStream&)>& write, bool eps) {
        const auto ramp = Ramp(0, PaintColor::FromRGB(0, 0, 0), PaintColor::FromRGB(255, 255, 255));
        std::vector<std::unique_ptr<PathComp>> paths;
        // The page: the bounding box is the whole picture.
        paths.push_back(Polygon({{0, 0}, {64, 0}, {64, 64}, {0, 64}}));
        paths.back()->attr.SetFillRGBBytes(255, 255, 255);
        paths.push_back(Polygon({{4, 4}, {28, 4}, {28, 28}, {4, 28}}));
        paths.back()->attr.SetFillRGBBytes(255, 0, 0);
        paths.push_back(Polygon({{34, 4}, {60, 4}, {60, 28}, {34, 28}}));
        paths.back()->attr.SetFillGradient(ramp.get());
        paths.push_back(Polygon({{4, 34}, {28, 34}, {28, 58}, {4, 58}}));
        paths.back()->attr.SetFillColor(PaintColor::FromCMYK(0, 255, 255, 0));
        paths.push_back(Polygon({{36, 38}, {58, 38}, {47, 58}}));
        paths.back()->attr.SetFillRGBBytes(0, 160, 0);
        GraphComp* first = nullptr;
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            (*it)->ComputeBounds();
            (*it)->next = first;
            first = it->get();
        }
        RMemoryStream stream;
        write(first, stream);
        for (auto& p : paths) p->next = nullptr;

        PushWhiteBitmap(kEpsPicture, kEpsPicture);
        FlatView view(static_cast<float>(kEpsPicture));
        for (auto& p : paths) Draw(*p, view);
        return Ghostscript(stream.Text(), eps);
    }

    // Solid fills alike, everything else within a band's step of colour.
    void ExpectSamePicture(const std::vector<COLORREF>& ghost) {
        ASSERT_EQ(ghost.size(), static_cast<std::size_t>(kEpsPicture * kEpsPicture));
        // Solid fills are the same pixels: the RGB square and the CMYK one
        // through setcmykcolor.
        EXPECT_EQ(Bmp().GetPixel(16, 48), ghost[48 * kEpsPicture + 16]);
        EXPECT_EQ(Bmp().GetPixel(16, 16), ghost[16 * kEpsPicture + 16]);
        // Everything, the gradient's bands against the renderer's ramp
        // included: within a band's step
        // (1/32 of the range) in the document's colours, the renderer's pixels
        // taken back through the colour model's gamma table.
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
        int differing = 0;
        for (int y = 0; y < kEpsPicture; ++y)
            for (int x = 0; x < kEpsPicture; ++x) {
                const COLORREF a = Bmp().GetPixel(x, y), b = ghost[static_cast<std::size_t>(y * kEpsPicture + x)];
                const int d =
                    std::max({std::abs(back[GetRValue(a)] - GetRValue(b)), std::abs(back[GetGValue(a)] - GetGValue(b)),
                              std::abs(back[GetBValue(a)] - GetBValue(b))});
                differing += d > 24;
            }
        // Ghostscript paints every pixel a slanted edge touches, the renderer
        // those whose centre the shape covers: a pixel a row on each of the
        // triangle's two slanted edges (20 rows) may differ.
        EXPECT_LE(differing, 4 + 2 * 20);
    }

    std::string dir_;
};

bool WriterHaveGhostscript() {
    return std::system((std::string(kEpsGhostscript) + " --version > /dev/null 2>&1").c_str()) == 0;
}

TEST_F(WriterGhostscriptTest, TheEpsFileDrawsAsTheRendererDrawsTheDocument) {
    if (!WriterHaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ExpectSamePicture(WalkAndRender(
        [](GraphComp* first, RMemoryStream& stream) {
            TEPSWriter writer(stream, true, false);
            WalkDocument(first, writer, nullptr, nullptr);
        },
        true));
}

TEST_F(WriterGhostscriptTest, TheIllustratorFileDrawsAsTheRendererDrawsTheDocument) {
    if (!WriterHaveGhostscript()) GTEST_SKIP() << "Ghostscript (gs) is not installed";
    ExpectSamePicture(WalkAndRender(
        [](GraphComp* first, RMemoryStream& stream) {
            TIllustratorWriter writer(stream);
            WalkDocument(first, writer, nullptr, nullptr);
        },
        false));
}

}  // namespace writertest
