/*
 * Builds reproducible test scenes and an off-screen surface to draw them on. Both scene makers
 * seed their own generator with a constant and scale its raw output themselves, so the order of
 * the draws decides every shape: adding, dropping or moving one changes everything after it. The
 * canvas sets up process-wide drawing state when constructed and takes it down in reverse when
 * destroyed.
 */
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

// At namespace scope because gPortResources keeps the addresses of both objects after the
// constructor returns.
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
        // Unsorted angles would send the edges back and forth across the centre, crossing each
        // other.
        std::sort(angles.begin(), angles.end());
        for (double a : angles) {
            const double r = radius * Uniform(random, 0.4, 1.0);
            // Scaling before rounding keeps the sub-pixel position: 10.4 at scale 3 becomes 31,
            // not 30.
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
        double x = Uniform(random, 100, kCanvasSize - 100), y = Uniform(random, 100, kCanvasSize - 100);
        double heading = Uniform(random, 0, 2 * M_PI);
        for (int k = 0; k < n; ++k) {
            line.points.push_back(POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))});
            heading += Uniform(random, -2.5, 2.5);
            const double step = Uniform(random, 10, 80);
            // A step past the edge stops on it: from x = 990, a 40 pixel step to the right ends at
            // 1000.
            x = std::clamp(x + step * std::cos(heading), 0.0, double{kCanvasSize});
            y = std::clamp(y + step * std::sin(heading), 0.0, double{kCanvasSize});
        }
        line.width = 2 + static_cast<int>(Uniform(random, 0, 19));
        line.cap = caps[i % 3];
        line.join = joins[(i / 3) % 3];
        line.color = random() & 0xFFFFFF;
        scene.push_back(std::move(line));
    }
    return scene;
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
    // WHITENESS uses no brush, so the clear can precede the pushes below.
    FillBitmapRectWithRop(RECT{0, 0, width, height}, WHITENESS);
    brush_ = new xBrush();
    pen_ = new xPen();
    PushBrush(brush_);
    PushPen(pen_);
}

// Pen and brush are popped before they are deleted, so neither is freed while still current.
BitmapCanvas::~BitmapCanvas() {
    PopPen();
    PopBrush();
    destroyport();
    delete pen_;
    delete brush_;
    ReleaseRaster();
}

}  // namespace bench
