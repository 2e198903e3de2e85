// Stroking random polylines of mixed widths, caps and joins into a
// 1,000 x 1,000 bitmap: StrokeOutline through the software renderer against
// cairo's stroker (antialiasing off, so both fill aliased outlines).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench/bench_scene.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/stroke_outline.h"
#include "render/xbmp.h"

namespace bench {
namespace {

struct KestrinPolyline {
    std::vector<PathPoint> nodes;
    float width = 1;
    std::int32_t cap = 0;
    std::int32_t join = 0;
    COLORREF color = 0;
};

void KestrinStroke(benchmark::State& state) {
    // Document coordinates (y up) under a view of scale 1 whose device y is
    // 1,000 - y: the same pixels as cairo's.
    std::vector<KestrinPolyline> lines;
    for (const Polyline& line : MakePolylineScene()) {
        if (line.points.size() < 2) continue;
        KestrinPolyline k;
        for (std::size_t j = 0; j < line.points.size(); ++j) {
            // The last point ends the open run (type 1).
            const std::uint8_t type = j + 1 == line.points.size() ? 1 : 0;
            k.nodes.push_back(
                PathPoint{static_cast<float>(line.points[j].x), static_cast<float>(kCanvasSize - line.points[j].y), type});
        }
        k.nodes.push_back(PathPoint{k.nodes[0].x, k.nodes[0].y, 9});
        k.width = static_cast<float>(line.width);
        k.cap = line.cap;
        k.join = line.join;
        k.color = line.color;
        lines.push_back(std::move(k));
    }
    ViewTransform view;
    view.angle = 0;
    view.originX = 0;
    view.originY = kCanvasSize;
    TransformHandle identity;
    BitmapCanvas canvas(kCanvasSize, kCanvasSize);
    for (auto _ : state) {
        for (const KestrinPolyline& k : lines) {
            canvas.SetColor(k.color);
            StrokeOutline(1, nullptr, static_cast<std::int32_t>(k.nodes.size()), k.nodes.data(), nullptr, k.cap, k.join,
                          k.width, &view, identity, nullptr, nullptr, nullptr);
        }
        benchmark::DoNotOptimize(gCurrentPort.bmp->topRow[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void CairoStroke(benchmark::State& state) {
    const std::vector<Polyline> lines = MakePolylineScene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Kestrin mitres turns up to 150 degrees: a miter length up to 1 / cos 75.
    cairo_set_miter_limit(cr, 3.864);
    for (auto _ : state) {
        for (const Polyline& line : lines) {
            const COLORREF c = line.color;
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
            cairo_set_line_width(cr, line.width);
            cairo_set_line_cap(cr, line.cap == kCapRound    ? CAIRO_LINE_CAP_ROUND
                                   : line.cap == kCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, line.join == kJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                    : line.join == kJoinMiter ? CAIRO_LINE_JOIN_MITER
                                                              : CAIRO_LINE_JOIN_BEVEL);
            cairo_move_to(cr, line.points[0].x, line.points[0].y);
            for (std::size_t k = 1; k < line.points.size(); ++k) cairo_line_to(cr, line.points[k].x, line.points[k].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("stroke/kestrin", KestrinStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("stroke/cairo", CairoStroke)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
