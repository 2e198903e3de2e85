// The metafile export read by a real peer: libwmf's wmf2svg (Debian
// libwmf-bin). Skips when the tool is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "core/memory_stream.h"
#include "formats/metafile/metafile_sink.h"
#include "formats/tests/writer_support.h"

namespace metafilepeer {

using writertest::Filled;
using writertest::Rect;
using writertest::Stroked;
using writertest::W;

constexpr const char* kWmf2Svg = "/usr/bin/wmf2svg";

bool HaveWmf2Svg() { return access(kWmf2Svg, X_OK) == 0; }

// The SVG wmf2svg makes of the exported drawing (empty when it fails).
std::string SvgOf(const std::function<void(TDrawingSink&)>& draw, const TBoundsAttr& bounds) {
    RMemoryStream stream;
    {
        RMetafileSink sink(&stream, true, false);
        sink.BeginDocument(bounds);
        draw(sink);
        sink.EndDocument();
    }
    char pattern[] = "/tmp/kestrin_wmf_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return {};
    const std::string dir = made;
    const std::string wmf = dir + "/in.wmf";
    const std::string svg = dir + "/out.svg";
    {
        std::ofstream out(wmf, std::ios::binary);
        const std::string bytes = stream.Text();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string text;
    const std::string command = std::string(kWmf2Svg) + " -o " + svg + " " + wmf + " > /dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(svg);
        std::stringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    std::system(("rm -rf " + dir).c_str());
    return text;
}

TEST(MetafilePeer, Wmf2SvgReadsTheExport) {
    if (!HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    TBoundsAttr bounds;
    bounds.maxH = W(144);
    bounds.maxV = W(72);
    const std::string svg = SvgOf(
        [](TDrawingSink& sink) {
            Rect(sink, 0, 0, 72, 36, Filled(1, 0, 0));
            TPaintStyle blue = Stroked(2, 0, 0);
            blue.strokeColor.SetRGB(W(0), W(0), W(1));
            Rect(sink, 36, 18, 144, 72, blue);
        },
        bounds);
    ASSERT_FALSE(svg.empty());
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
    const double width = std::stod(size[1]);
    const double height = std::stod(size[2]);
    EXPECT_NEAR(width / height, 2.0, 0.02);  // 144 by 72 points
    // Two polygons in drawing order: the red fill, then the blue outline.
    const std::regex polygon("<polygon points=\"([^\"]*)\"[^>]*style=\"([^\"]*)\"");
    std::vector<std::pair<std::vector<double>, std::string>> shapes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), polygon); it != std::sregex_iterator(); ++it) {
        std::vector<double> ys;
        std::stringstream points((*it)[1].str());
        std::string pair;
        while (points >> pair) ys.push_back(std::stod(pair.substr(pair.find(',') + 1)));
        shapes.emplace_back(ys, (*it)[2].str());
    }
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_NE(shapes[0].second.find("fill:red"), std::string::npos) << shapes[0].second;
    EXPECT_NE(shapes[1].second.find("stroke:blue"), std::string::npos) << shapes[1].second;
    EXPECT_NE(shapes[1].second.find("fill:none"), std::string::npos) << shapes[1].second;
    // Upright: the red rectangle (y 0 to 36 points, y up) is the lower half.
    for (double y : shapes[0].first) EXPECT_GT(y, height * 0.45) << y;
    for (double y : shapes[1].first) EXPECT_LT(y, height * 0.80) << y;
}

}  // namespace metafilepeer

namespace metafilepeer {

TEST(MetafilePeer, Wmf2SvgReadsALargeDrawingAtTheLoweredUnits) {
    if (!HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    TBoundsAttr bounds;
    bounds.maxH = W(50 * 72);
    bounds.maxV = W(72);
    const std::string svg =
        SvgOf([](TDrawingSink& sink) { Rect(sink, 0, 0, 50 * 72, 72, Filled(0, 0, 0)); }, bounds);
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex("<svg width=\"([0-9.]+)\" height=\"([0-9.]+)\"")));
    // Nothing wrapped: the picture keeps its 50 : 1 shape (wmf2svg rounds its
    // pixel height of about 15).
    EXPECT_NEAR(std::stod(size[1]) / std::stod(size[2]), 50.0, 2.5);
}

}  // namespace metafilepeer
