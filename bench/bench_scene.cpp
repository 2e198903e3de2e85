#include "bench/bench_scene.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "drawing/geom/stroke_outline.h"
#include "render/pen_brush.h"
#include "render/raster.h"

namespace bench {

namespace {

// Uniform in [lo, hi) from the raw generator (the same on every library).
double Uniform(std::mt19937& random, double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); }

// n points from (x, y) on: a random heading turned by up to 2.5 radians and
// a step of 10-80 pixels at each point, kept inside the canvas.
std::vector<POINT> RandomWalk(std::mt19937& random, int n, double x, double y) {
    std::vector<POINT> points;
    double heading = Uniform(random, 0, 2 * M_PI);
    for (int k = 0; k < n; ++k) {
        points.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
        heading += Uniform(random, -2.5, 2.5);
        const double step = Uniform(random, 10, 80);
        x = std::clamp(x + step * std::cos(heading), 0.0, double{kCanvasSize});
        y = std::clamp(y + step * std::sin(heading), 0.0, double{kCanvasSize});
    }
    return points;
}

xPen gNullPen;
xBrush gHollowBrush;

}  // namespace

PolygonScene MakePolygonScene(int scale) {
    std::mt19937 random(1000003);
    PolygonScene scene;
    for (int i = 0; i < kPolygonCount; ++i) {
        const double kind = Uniform(random, 0, 1);
        const double radius = kind < 0.6 ? Uniform(random, 2, 15) : kind < 0.9 ? Uniform(random, 15, 80) : Uniform(random, 80, 300);
        const double cx = Uniform(random, 0, kCanvasSize), cy = Uniform(random, 0, kCanvasSize);
        const int n = 3 + static_cast<int>(Uniform(random, 0, 8));
        std::vector<double> angles;
        for (int k = 0; k < n; ++k) angles.push_back(Uniform(random, 0, 2 * M_PI));
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            const double r = radius * Uniform(random, 0.4, 1.0);
            scene.points.push_back(POINT{static_cast<LONG>(std::lround((cx + r * std::cos(a)) * scale)),
                                         static_cast<LONG>(std::lround((cy + r * std::sin(a)) * scale))});
        }
        scene.counts.push_back(n);
        scene.colors.push_back(random() & 0xFFFFFF);
    }
    return scene;
}

std::vector<Polyline> MakePolylineScene() {
    std::mt19937 random(4000037);
    const std::int32_t caps[] = {kCapButt, kCapRound, kCapSquare};
    const std::int32_t joins[] = {kJoinMiter, kJoinRound, kJoinBevel};
    std::vector<Polyline> scene;
    for (int i = 0; i < kPolylineCount; ++i) {
        Polyline line;
        const int n = 4 + static_cast<int>(Uniform(random, 0, 17));
        const double x = Uniform(random, 100, kCanvasSize - 100), y = Uniform(random, 100, kCanvasSize - 100);
        line.points = RandomWalk(random, n, x, y);
        line.width = 2 + static_cast<int>(Uniform(random, 0, 19));
        line.cap = caps[i % 3];
        line.join = joins[(i / 3) % 3];
        line.color = random() & 0xFFFFFF;
        scene.push_back(std::move(line));
    }
    return scene;
}

std::vector<POINT> MakeRoundPolygon(int vertices, bool star, int scale) {
    std::mt19937 random(star ? 7000003 : 7000001);
    std::vector<POINT> points;
    const double centre = kCanvasSize / 2.0;
    for (int k = 0; k < vertices; ++k) {
        const double a = 2 * M_PI * k / vertices;
        const double r = star ? Uniform(random, 45, 450) : 450;
        points.push_back(POINT{static_cast<LONG>(std::lround((centre + r * std::cos(a)) * scale)),
                               static_cast<LONG>(std::lround((centre + r * std::sin(a)) * scale))});
    }
    return points;
}

Polyline MakeRandomWalk(int points, std::int32_t join) {
    std::mt19937 random(5000011);
    Polyline line;
    line.points = RandomWalk(random, points, kCanvasSize / 2.0, kCanvasSize / 2.0);
    line.width = 6;
    line.cap = kCapButt;
    line.join = join;
    line.color = 0x204080;
    return line;
}

std::vector<PathPoint> PolylineNodes(const Polyline& line) {
    std::vector<PathPoint> nodes;
    if (line.points.size() < 2) return nodes;
    for (std::size_t j = 0; j < line.points.size(); ++j) {
        // The last point ends the open run (type 1).
        const std::uint8_t type = j + 1 == line.points.size() ? 1 : 0;
        nodes.push_back(
            PathPoint{static_cast<float>(line.points[j].x), static_cast<float>(kCanvasSize - line.points[j].y), type});
    }
    nodes.push_back(PathPoint{nodes[0].x, nodes[0].y, 9});
    return nodes;
}

void SetStrokeView(ViewTransform& view) {
    view.angle = 0;
    view.originX = 0;
    view.originY = kCanvasSize;
}

void StrokePolyline(const Polyline& line, xBrush& brush, xPen& pen) {
    const std::vector<PathPoint> nodes = PolylineNodes(line);
    if (nodes.empty()) return;
    ViewTransform view;
    SetStrokeView(view);
    const TransformHandle identity;
    brush.color = pen.color = line.color;
    StrokeOutline(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr, line.cap, line.join,
                  static_cast<float>(line.width), &view, identity, nullptr, nullptr, nullptr);
}

std::uint64_t PixelChecksum(const std::uint8_t* topRow, std::ptrdiff_t rowStep, int rowBytes, int rows) {
    std::uint64_t hash = 14695981039346656037ull;
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* row = topRow + y * rowStep;
        for (int i = 0; i < rowBytes; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

BitmapCanvas::BitmapCanvas(int width, int height) {
    gNullPen.handle = static_cast<HPEN>(GetStockObject(NULL_PEN));
    gHollowBrush.handle = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    gPortResources = PortResources{};
    gPortResources.nullPen = &gNullPen;
    gPortResources.hollowBrush = &gHollowBrush;
    InitPortLayer();
    InitRaster(600);
    PushBitmapPort(width, height, 3);
    FillBitmapRectWithRop(RECT{0, 0, width, height}, WHITENESS);
    brush_ = new xBrush();
    pen_ = new xPen();
    PushBrush(brush_);
    PushPen(pen_);
}

BitmapCanvas::~BitmapCanvas() {
    PopPen();
    PopBrush();
    destroyport();
    delete pen_;
    delete brush_;
    ReleaseRaster();
}

}  // namespace bench
