// Filling a few thousand random polygons into a 1,000 x 1,000 bitmap: the
// software renderer (aliased, and supersampled: drawn at 3 times the size and
// reduced) against cairo's image surface (antialiasing off, and cairo's
// default antialiasing).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench/bench_scene.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace bench {
namespace {

void KestrinFill(benchmark::State& state, int scale) {
    const PolygonScene scene = MakePolygonScene(scale);
    BitmapCanvas canvas(kCanvasSize * scale, kCanvasSize * scale);
    const int previousRule = gFillRule;
    gFillRule = 1;
    for (auto _ : state) {
        std::size_t first = 0;
        for (std::size_t i = 0; i < scene.counts.size(); ++i) {
            canvas.SetColor(scene.colors[i]);
            xPolygon(gCurrentPort.deviceContext, scene.points.data() + first, scene.counts[i]);
            first += static_cast<std::size_t>(scene.counts[i]);
        }
        if (scale > 1) DownsampleBitmap(gCurrentPort.bmp, scale, scale);
        benchmark::DoNotOptimize(gCurrentPort.bmp->topRow[0]);
    }
    gFillRule = previousRule;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.counts.size()));
}

void CairoFill(benchmark::State& state, cairo_antialias_t antialias) {
    const PolygonScene scene = MakePolygonScene(1);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, antialias);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        std::size_t first = 0;
        for (std::size_t i = 0; i < scene.counts.size(); ++i) {
            const COLORREF c = scene.colors[i];
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
            const POINT* p = scene.points.data() + first;
            cairo_move_to(cr, p[0].x, p[0].y);
            for (int k = 1; k < scene.counts[i]; ++k) cairo_line_to(cr, p[k].x, p[k].y);
            cairo_close_path(cr);
            cairo_fill(cr);
            first += static_cast<std::size_t>(scene.counts[i]);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(scene.counts.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("fill_aliased/kestrin", KestrinFill, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("fill_aliased/cairo", CairoFill, CAIRO_ANTIALIAS_NONE)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fill_smooth/kestrin", KestrinFill, kSupersample)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("fill_smooth/cairo", CairoFill, CAIRO_ANTIALIAS_DEFAULT)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
