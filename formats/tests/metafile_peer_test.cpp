// The metafile export read by a real peer: libwmf's wmf2svg (Debian
// libwmf-bin). Skips when the tool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// The SVG wmf2svg makes of the drawing the sink exports into `stream`
// (empty when it fails).
std::string SvgOfSink(RMetafileSink& sink, RMemoryStream& stream, const std::function<void(TDrawingSink&)>& draw,
                      const TBoundsAttr& bounds) {
    sink.BeginDocument(bounds);
    draw(sink);
    sink.EndDocument();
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

std::string SvgOf(const std::function<void(TDrawingSink&)>& draw, const TBoundsAttr& bounds) {
    RMemoryStream stream;
    RMetafileSink sink(&stream, true, false);
    return SvgOfSink(sink, stream, draw, bounds);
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

namespace metafilepeer {

// The export sink remembering every polygon it records, in metafile units
// (the integer parts it writes), as the SVG's shapes come: polygons (fills,
// closed outlines) and polylines (open outlines).
struct FlatShape {
    bool polygon = true;
    std::vector<std::pair<int, int>> points;
};

class FlatteningSink : public RMetafileSink {
public:
    FlatteningSink(RStream* stream) : RMetafileSink(stream, true, false) {}
    void DrawPolygon(const GdiPolygon& polygon) override {
        const TPaintStyle& style = PathStyle();
        if (!polygon.empty() && polygon.front() == polygon.back() && (style.hasFill || style.hasStroke))
            Remember(true, polygon);
        RMetafileSink::DrawPolygon(polygon);
    }
    void FillPolygon(const GdiPolygon& polygon) override {
        if (PathStyle().hasFill) Remember(true, polygon);
        RMetafileSink::FillPolygon(polygon);
    }
    void StrokePolyline(const GdiPolygon& polygon) override {
        if (PathStyle().hasStroke) Remember(false, polygon);
        RMetafileSink::StrokePolyline(polygon);
    }
    std::vector<FlatShape> shapes;

private:
    void Remember(bool polygon, const GdiPolygon& points) {
        FlatShape shape{polygon, {}};
        for (const RFixedPoint& p : points) shape.points.emplace_back(p.x.value >> 16, p.y.value >> 16);
        shapes.push_back(std::move(shape));
    }
};

struct SvgShape {
    bool polygon = true;
    std::vector<std::pair<double, double>> points;
    std::string style;
};

std::vector<SvgShape> SvgShapes(const std::string& svg) {
    std::vector<SvgShape> shapes;
    const std::regex element("<(polygon|polyline) points=\"([^\"]*)\"[^>]*style=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        SvgShape shape{(*it)[1].str() == "polygon", {}, (*it)[3].str()};
        std::stringstream points((*it)[2].str());
        std::string pair;
        while (points >> pair) {
            const std::size_t comma = pair.find(',');
            shape.points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
        }
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// A colour wmf2svg names exactly (it writes the nearest colour keyword).
TColor Named(int r, int g, int b) {
    TColor c;
    c.SetRGB16(static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
               static_cast<std::uint16_t>(b * 257));
    return c;
}

TEST(MetafilePeer, Wmf2SvgShapesAreTheFlattenedPaths) {
    if (!HaveWmf2Svg()) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    TBoundsAttr bounds;
    bounds.maxH = W(200);
    bounds.maxV = W(100);
    RMemoryStream stream;
    FlatteningSink sink(&stream);
    const std::string svg = SvgOfSink(
        sink, stream,
        [](TDrawingSink& s) {
            // A filled and outlined star, a stroked curve, an open polyline.
            TPaintStyle star = Filled(0, 0, 0);
            star.fillColor = Named(46, 139, 87);  // seagreen
            star.hasStroke = 1;
            star.strokeColor = Named(255, 165, 0);  // orange
            star.strokeWidth = W(1);
            s.MoveTo(writertest::P(50, 95), star);
            for (int i = 1; i < 10; ++i) {
                const double a = 3.14159265358979 / 2 + i * 3.14159265358979 / 5, r = i % 2 ? 18 : 45;
                s.LineTo(writertest::P(50 + r * std::cos(a), 50 + r * std::sin(a)));
            }
            s.LineTo(writertest::P(50, 95));
            s.EndPath();
            TPaintStyle curve = Stroked(2, 1, 1);
            curve.strokeColor = Named(0, 0, 255);  // blue
            s.MoveTo(writertest::P(110, 10), curve);
            s.CurveTo(writertest::P(120, 110), writertest::P(170, 110), writertest::P(190, 10));
            s.EndPath();
            s.MoveTo(writertest::P(110, 60), Stroked(0.5, 0, 0));
            s.LineTo(writertest::P(150, 90));
            s.LineTo(writertest::P(195, 62.25));
            s.EndPath();
        },
        bounds);
    ASSERT_FALSE(svg.empty());
    const std::vector<FlatShape>& flat = sink.shapes;
    const std::vector<SvgShape> shapes = SvgShapes(svg);
    // The star (fill and outline in one polygon), the flattened curve, the
    // polyline.
    ASSERT_EQ(flat.size(), 3u);
    ASSERT_GT(flat[1].points.size(), 8u);  // the curve arrives flattened
    ASSERT_EQ(shapes.size(), flat.size());

    // wmf2svg places its picture by a scale and an offset of its own on each
    // axis (its picture's size comes from a box that takes the pens in, so
    // the two scales differ): taken from the extremes of all the points,
    // every point must then be its metafile point within one unit (1/1000
    // inch).
    double uMin[2] = {1e9, 1e9}, uMax[2] = {-1e9, -1e9}, sMin[2] = {1e9, 1e9}, sMax[2] = {-1e9, -1e9};
    for (std::size_t i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(shapes[i].polygon, flat[i].polygon) << i;
        ASSERT_EQ(shapes[i].points.size(), flat[i].points.size()) << i;
        for (std::size_t k = 0; k < flat[i].points.size(); ++k) {
            const double u[2] = {double(flat[i].points[k].first), double(flat[i].points[k].second)};
            const double v[2] = {shapes[i].points[k].first, shapes[i].points[k].second};
            for (int axis = 0; axis < 2; ++axis) {
                uMin[axis] = std::min(uMin[axis], u[axis]);
                uMax[axis] = std::max(uMax[axis], u[axis]);
                sMin[axis] = std::min(sMin[axis], v[axis]);
                sMax[axis] = std::max(sMax[axis], v[axis]);
            }
        }
    }
    const double xScale = (sMax[0] - sMin[0]) / (uMax[0] - uMin[0]);
    const double yScale = (sMax[1] - sMin[1]) / (uMax[1] - uMin[1]);
    int farPoints = 0;
    double worst = 0;
    for (std::size_t i = 0; i < flat.size(); ++i)
        for (std::size_t k = 0; k < flat[i].points.size(); ++k) {
            const double x = uMin[0] + (shapes[i].points[k].first - sMin[0]) / xScale;
            // Upright: SVG y grows downwards, the drawing's y upwards.
            const double y = uMax[1] - (shapes[i].points[k].second - sMin[1]) / yScale;
            farPoints += std::fabs(x - flat[i].points[k].first) > 1.0 || std::fabs(y - flat[i].points[k].second) > 1.0;
            worst = std::max({worst, std::fabs(x - flat[i].points[k].first), std::fabs(y - flat[i].points[k].second)});
        }
    EXPECT_EQ(farPoints, 0) << "worst " << worst;
    EXPECT_GT(xScale, 0);
    EXPECT_GT(yScale, 0);
    // The document's colours: the star's fill and outline, the curve's and
    // the polyline's strokes, and no fill for an open path.
    EXPECT_NE(shapes[0].style.find("fill:seagreen"), std::string::npos) << shapes[0].style;
    EXPECT_NE(shapes[0].style.find("stroke:orange"), std::string::npos) << shapes[0].style;
    EXPECT_NE(shapes[1].style.find("stroke:blue"), std::string::npos) << shapes[1].style;
    EXPECT_NE(shapes[2].style.find("stroke:black"), std::string::npos) << shapes[2].style;
    EXPECT_EQ(shapes[1].style.find("fill:"), std::string::npos) << shapes[1].style;
}

}  // namespace metafilepeer
