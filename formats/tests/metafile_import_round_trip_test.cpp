// Drawings written by the metafile writer, in the file form and in the
// clipboard's picture form, read back by the importer: the same polygons
// within a unit, upright, with the same colours, into a logging sink and
// into the import builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/tests/import_builder_support.h"
#include "formats/tests/metafile_import_support.h"

namespace wmfroundtrip {

using namespace wmftest;

// Export units (1000 per inch) and the points one of them stands for when
// read back: 72/1000 in the file form; 1/10 in the picture form, whose
// mapping mode (anisotropic) carries no unit of its own.
constexpr double kExportUnit = 72.0 / 1000.0;

void ExpectSameColor(const TColor& color, const std::uint8_t rgb[3], const char* what, size_t path) {
    std::uint16_t r = 0, g = 0, b = 0;
    color.GetRGB16(&r, &g, &b);
    EXPECT_EQ(r, rgb[0] * 257) << what << " of path " << path;
    EXPECT_EQ(g, rgb[1] * 257) << what << " of path " << path;
    EXPECT_EQ(b, rgb[2] * 257) << what << " of path " << path;
}

TEST(MetafileImportRoundTrip, BothFormsGiveTheSamePolygonsUpright) {
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture form" : "file form");
        PolygonSink sink;
        ASSERT_EQ(Import(ExportTrip(picture), sink, picture), 0);
        const std::vector<TripShape> shapes = TripShapes();
        ASSERT_EQ(sink.paths.size(), shapes.size());
        // Read back in points of the import's scale; the window's origin is
        // the drawing's lower left corner (0, 0), so no offset remains.
        const double toPoints = picture ? kExportUnit / 0.1 : 1.0;
        const double unit = kExportUnit + 0.01;
        for (size_t i = 0; i < shapes.size(); ++i) {
            const auto& got = sink.paths[i];
            ASSERT_EQ(got.points.size(), shapes[i].points.size()) << "path " << i;
            for (size_t k = 0; k < got.points.size(); ++k) {
                EXPECT_NEAR(got.points[k].first * toPoints, shapes[i].points[k].first, unit) << i << "/" << k;
                EXPECT_NEAR(got.points[k].second * toPoints, shapes[i].points[k].second, unit) << i << "/" << k;
            }
            EXPECT_EQ(got.style.hasFill != 0, shapes[i].fill) << "path " << i;
            EXPECT_EQ(got.style.hasStroke != 0, shapes[i].stroke) << "path " << i;
            if (shapes[i].fill) ExpectSameColor(got.style.fillColor, shapes[i].fillRGB, "fill", i);
            if (shapes[i].stroke) {
                ExpectSameColor(got.style.strokeColor, shapes[i].strokeRGB, "stroke", i);
                EXPECT_NEAR(got.style.strokeWidth.value / 65536.0 * toPoints, 2.0, unit) << "path " << i;
            }
        }
    }
}

class MetafileImportRoundTripBuild : public importtest::ImportBuilderTest {};

TEST_F(MetafileImportRoundTripBuild, TheBuilderGetsThePathsAndTheirColours) {
    for (bool picture : {false, true}) {
        SCOPED_TRACE(picture ? "picture form" : "file form");
        importtest::TestDocument doc;
        {
            TImportBuilder builder(doc.Target());
            ASSERT_EQ(Import(ExportTrip(picture), builder, picture), 0);
        }
        const std::vector<GraphComp*> kids = importtest::TestDocument::Children(doc.head);
        ASSERT_EQ(kids.size(), 3u);
        auto* red = dynamic_cast<PathComp*>(kids[0]);
        auto* blue = dynamic_cast<PathComp*>(kids[1]);
        auto* white = dynamic_cast<PathComp*>(kids[2]);
        ASSERT_TRUE(red && blue && white);
        // White stays white: 255 widened by 257 is 65535, which the builder
        // gives back as 255.
        EXPECT_EQ(white->attr.GetFillColor().value, PaintColor::FromRGB(255, 255, 255).value);
        EXPECT_EQ(red->attr.GetFillColor().value, PaintColor::FromRGB(255, 0, 0).value);
        EXPECT_EQ(blue->attr.GetStrokeColor().value, PaintColor::FromRGB(0, 0, 255).value);
        EXPECT_FALSE(blue->attr.IsFilled());
        // Upright: the red rectangle (y 0 to 36) lies below the blue outline
        // (y 18 to 72), and its shape is kept.
        auto span = [](const PathComp* path, bool vertical) {
            float lo = 1e9f, hi = -1e9f;
            for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
                const float v = vertical ? path->Nodes()[i].y : path->Nodes()[i].x;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            return std::make_pair(lo, hi);
        };
        const double toPoints = picture ? kExportUnit / 0.1 : 1.0;
        EXPECT_LT(span(red, true).second, span(blue, true).second);
        EXPECT_LT(span(red, true).first, span(blue, true).first);
        EXPECT_NEAR((span(red, false).second - span(red, false).first) * toPoints, 72, 0.2);
        EXPECT_NEAR((span(red, true).second - span(red, true).first) * toPoints, 36, 0.2);
    }
}

}  // namespace wmfroundtrip
