// The importer against a reference reader of the same bytes: libwmf's
// wmf2svg (Debian libwmf-bin) reads each fixture and each file the writer
// exports, and the shapes it draws must lie where the importer's paths lie,
// turned over as the importer turns them. Inkscape's own WMF files are read
// too when Inkscape is installed. Each test skips when its tool is missing.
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

#include "formats/tests/metafile_import_support.h"

namespace wmfpeer {

using namespace wmftest;

using Point = std::pair<double, double>;

constexpr const char* kWmf2Svg = "/usr/bin/wmf2svg";
constexpr const char* kInkscape = "/usr/bin/inkscape";

bool Have(const char* tool) { return access(tool, X_OK) == 0; }

// A scratch folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/kestrin_wmf_import_XXXXXX";
        if (const char* made = mkdtemp(pattern)) path_ = made;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    bool Made() const { return !path_.empty(); }

private:
    std::string path_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The SVG wmf2svg makes of the metafile bytes (empty when it fails).
std::string Wmf2Svg(const std::string& bytes) {
    TempDir dir;
    if (!dir.Made()) return {};
    {
        std::ofstream out(dir.File("in.wmf"), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command =
        std::string(kWmf2Svg) + " -o '" + dir.File("out.svg") + "' '" + dir.File("in.wmf") + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return ReadAll(dir.File("out.svg"));
}

std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    return out;
}

double Attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(element, m, std::regex("\\b" + name + "=\"(-?[0-9.]+)\""))) return 0;
    return std::stod(m[1]);
}

// The points that fix each shape wmf2svg drew: the vertices of polygons,
// polylines, paths and lines, a rectangle's corners, an ellipse's extremes.
std::vector<Point> SvgPoints(const std::string& svg) {
    std::vector<Point> out;
    const std::regex element("<(polygon|polyline|path|line|rect|ellipse)\\b[^>]*>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string kind = (*it)[1];
        const std::string text = it->str();
        if (kind == "rect") {
            const double x = Attribute(text, "x"), y = Attribute(text, "y");
            const double w = Attribute(text, "width"), h = Attribute(text, "height");
            out.insert(out.end(), {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        } else if (kind == "ellipse") {
            const double cx = Attribute(text, "cx"), cy = Attribute(text, "cy");
            const double rx = Attribute(text, "rx"), ry = Attribute(text, "ry");
            out.insert(out.end(), {{cx - rx, cy}, {cx + rx, cy}, {cx, cy - ry}, {cx, cy + ry}});
        } else if (kind == "line") {
            out.insert(out.end(), {{Attribute(text, "x1"), Attribute(text, "y1")},
                                   {Attribute(text, "x2"), Attribute(text, "y2")}});
        } else {
            std::smatch m;
            const std::string attribute = kind == "path" ? "d" : "points";
            if (!std::regex_search(text, m, std::regex(attribute + "=\"([^\"]*)\""))) continue;
            const std::vector<double> v = Numbers(m[1]);
            for (size_t i = 0; i + 1 < v.size(); i += 2) out.emplace_back(v[i], v[i + 1]);
        }
    }
    return out;
}

// Each set moved and scaled into the unit square by its own bounds (the
// SVG's y turned over when `flip`), and the bounds' width over height.
std::vector<Point> Normalised(std::vector<Point> points, bool flip, double* aspect) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Point& p : points) {
        x0 = std::min(x0, p.first);
        x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
    }
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    *aspect = w / h;
    for (Point& p : points) p = {(p.first - x0) / w, flip ? (y1 - p.second) / h : (p.second - y0) / h};
    return points;
}

// Every point of each set lies within `tolerance` of a point of the other.
void ExpectSameShapes(const std::vector<Point>& imported, const std::vector<Point>& reference, bool flip,
                      double tolerance, const std::string& what, bool sameAspect = true) {
    ASSERT_FALSE(imported.empty()) << what;
    ASSERT_FALSE(reference.empty()) << what;
    double importedAspect = 0, referenceAspect = 0;
    const std::vector<Point> a = Normalised(imported, false, &importedAspect);
    const std::vector<Point> b = Normalised(reference, flip, &referenceAspect);
    if (sameAspect) {
        EXPECT_NEAR(importedAspect / referenceAspect, 1.0, 2 * tolerance) << what;
    }
    auto nearest = [](const Point& p, const std::vector<Point>& set) {
        double best = 1e300;
        for (const Point& q : set) best = std::min(best, std::hypot(p.first - q.first, p.second - q.second));
        return best;
    };
    for (const Point& p : a) EXPECT_LE(nearest(p, b), tolerance) << what << ": imported " << p.first << "," << p.second;
    for (const Point& p : b)
        EXPECT_LE(nearest(p, a), tolerance) << what << ": wmf2svg's " << p.first << "," << p.second;
}

std::vector<Point> ImportedPoints(const std::string& bytes, bool picture, const std::string& what) {
    PolygonSink sink;
    EXPECT_EQ(Import(bytes, sink, picture), 0) << what;
    std::vector<Point> out;
    for (const auto& path : sink.paths) out.insert(out.end(), path.points.begin(), path.points.end());
    return out;
}

TEST(MetafileImportPeer, Wmf2SvgReadsTheFixturesWhereTheImporterDoes) {
    if (!Have(kWmf2Svg)) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    const std::vector<Rec> shapes = {Pen(0, 1, 255, 0, 0),
                                     Brush(0, 0, 0, 255),
                                     Select(0),
                                     Select(1),
                                     Rectangle(10, 20, 30, 40),
                                     Ellipse(60, 60, 90, 90),
                                     Polygon({0, 0, 10, 0, 10, 10}),
                                     Polyline({50, 50, 60, 50, 60, 60}),
                                     PolyPolygon({{0, 70, 20, 70, 20, 90}, {5, 75, 10, 75, 10, 80}}),
                                     MoveTo(5, 95),
                                     LineTo(40, 95),
                                     LineTo(40, 80)};
    auto with = [&shapes](std::vector<Rec> head) {
        head.insert(head.end(), shapes.begin(), shapes.end());
        return head;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool flip;  // the file's extent turns y over in the importer, upright as wmf2svg shows it
        // wmf2svg stretches the bounds it finds (pen widths included) to a
        // placeable header's rectangle, each axis by itself.
        bool sameAspect = true;
    };
    const Case cases[] = {
        {"no extent", Metafile(shapes), false},
        {"positive extent", Metafile(with({Extent(100, 100)})), true},
        {"negative extent and an origin", Metafile(with({Origin(0, 100), Extent(100, -100)})), true},
        {"placeable, 1440 units per inch", Placeable(1440, Metafile(with({Extent(100, 100)})), {0, 0, 100, 100}), true,
         false},
        {"two slots made before they are selected",
         Metafile(with({Extent(100, 100), Pen(0, 3, 0, 255, 0), Brush(1, 0, 0, 0), Select(2), Select(3)})), true},
    };
    for (const Case& c : cases) {
        const std::string svg = Wmf2Svg(c.bytes);
        ASSERT_FALSE(svg.empty()) << c.what;
        // One unit of the 100-unit drawing, and wmf2svg's half-pixel offset.
        ExpectSameShapes(ImportedPoints(c.bytes, false, c.what), SvgPoints(svg), c.flip, 0.025, c.what, c.sameAspect);
    }
}

TEST(MetafileImportPeer, Wmf2SvgReadsTheWritersExportsWhereTheImporterDoes) {
    if (!Have(kWmf2Svg)) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    for (bool picture : {false, true}) {
        const std::string what = picture ? "picture form" : "file form";
        const std::string bytes = ExportTrip(picture);
        // wmf2svg reads files: the picture's metafile is what follows its record.
        const std::string svg = Wmf2Svg(picture ? bytes.substr(16) : bytes);
        ASSERT_FALSE(svg.empty()) << what;
        ExpectSameShapes(ImportedPoints(bytes, picture, what), SvgPoints(svg), true, 0.01, what);
    }
}

TEST(MetafileImportPeer, InkscapesMetafilesRead) {
    if (!Have(kInkscape)) GTEST_SKIP() << "inkscape is not installed (it is not among the project's packages)";
    if (!Have(kWmf2Svg)) GTEST_SKIP() << "wmf2svg (libwmf-bin) is not installed";
    TempDir dir;
    ASSERT_TRUE(dir.Made());
    {
        std::ofstream out(dir.File("in.svg"));
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
               "<rect x=\"10\" y=\"10\" width=\"80\" height=\"40\" fill=\"#ff0000\"/>"
               "<polygon points=\"120,90 190,90 155,20\" fill=\"#0000ff\" stroke=\"#000000\"/></svg>";
    }
    const std::string command = std::string(kInkscape) + " --export-type=wmf --export-filename='" +
                                dir.File("out.wmf") + "' '" + dir.File("in.svg") + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string bytes = ReadAll(dir.File("out.wmf"));
    ASSERT_FALSE(bytes.empty());
    PolygonSink sink;
    ASSERT_EQ(Import(bytes, sink), 0);
    EXPECT_GE(sink.paths.size(), 2u);
    const std::string svg = Wmf2Svg(bytes);
    ASSERT_FALSE(svg.empty());
    std::vector<Point> imported;
    for (const auto& path : sink.paths) imported.insert(imported.end(), path.points.begin(), path.points.end());
    ExpectSameShapes(imported, SvgPoints(svg), true, 0.02, "Inkscape's file");
}

}  // namespace wmfpeer
