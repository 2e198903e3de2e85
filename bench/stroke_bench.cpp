// Stroking into a 1,000 x 1,000 bitmap: StrokeOutline through the software
// renderer against cairo's stroker (antialiasing off, so both fill aliased
// outlines). The scene of random polylines of mixed widths, caps and joins,
// and one long self-overlapping random walk of 10 to 100,000 points.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "bench/bench_scene.h"
#include "drawing/geom/stroke_outline.h"
#include "render/xbmp.h"

namespace bench {
namespace {

// The canvas outlives the passes and is not cleared between them, so later passes stroke over the
// same picture. Reading a pixel through gCurrentPort keeps the drawing observable.
void KestrinStrokes(benchmark::State& state, const std::vector<Polyline>& lines) {
    BitmapCanvas canvas(kCanvasSize, kCanvasSize);
    for (auto _ : state) {
        for (const Polyline& line : lines) StrokePolyline(line, canvas.Brush(), canvas.Pen());
        benchmark::DoNotOptimize(gCurrentPort.bmp->topRow[0]);
    }
    // An item is one polyline, whatever its number of points, so a walk counts as one item per
    // pass.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

void CairoStrokes(benchmark::State& state, const std::vector<Polyline>& lines) {
    // The surface is created and painted white before the timed loop, so the passes measure
    // stroking alone.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // Kestrin mitres turns up to 150 degrees: a miter length up to 1 / cos 75.
    cairo_set_miter_limit(cr, 3.864);
    for (auto _ : state) {
        for (const Polyline& line : lines) {
            // Cairo takes channels from 0 to 1 and COLORREF holds 0 to 255, so 255 becomes 1.0 and
            // 51 becomes 0.2.
            const COLORREF c = line.color;
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
            cairo_set_line_width(cr, line.width);
            // A cap that is neither round nor square is drawn butt; the join below falls back to
            // bevel in the same way.
            cairo_set_line_cap(cr, line.cap == kCapRound    ? CAIRO_LINE_CAP_ROUND
                                   : line.cap == kCapSquare ? CAIRO_LINE_CAP_SQUARE
                                                            : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, line.join == kJoinRound   ? CAIRO_LINE_JOIN_ROUND
                                    : line.join == kJoinMiter ? CAIRO_LINE_JOIN_MITER
                                                              : CAIRO_LINE_JOIN_BEVEL);
            // The first point is read without a check, so a polyline must have at least one.
            cairo_move_to(cr, line.points[0].x, line.points[0].y);
            for (std::size_t k = 1; k < line.points.size(); ++k) cairo_line_to(cr, line.points[k].x, line.points[k].y);
            // cairo_stroke also clears the current path, so the next polyline starts from nothing.
            cairo_stroke(cr);
        }
        // Cairo requires a flush before the image data is read directly, since drawing may still
        // be pending.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The scene is a temporary built before the call, so making it is not timed, and it lives until
// the call returns.
void KestrinScene(benchmark::State& state) { KestrinStrokes(state, MakePolylineScene()); }
void CairoScene(benchmark::State& state) { CairoStrokes(state, MakePolylineScene()); }

// The point count comes from the registered Arg, while join is the extra argument bound at
// registration. The braces make a list of one polyline.
void KestrinWalk(benchmark::State& state, std::int32_t join) {
    KestrinStrokes(state, {MakeRandomWalk(static_cast<int>(state.range(0)), join)});
}
void CairoWalk(benchmark::State& state, std::int32_t join) {
    CairoStrokes(state, {MakeRandomWalk(static_cast<int>(state.range(0)), join)});
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("stroke/kestrin", KestrinScene)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("stroke/cairo", CairoScene)->Unit(benchmark::kMillisecond)->UseRealTime();
    for (const auto& [name, join] : {std::pair{"walk_miter", kJoinMiter}, std::pair{"walk_round", kJoinRound}}) {
        for (const char* side : {"/kestrin", "/cairo"}) {
            // The second character of side picks the function: 'k' in "/kestrin" gives
            // KestrinWalk, 'c' in "/cairo" gives CairoWalk. A new side therefore needs more than a
            // new string in the list.
            benchmark::RegisterBenchmark((std::string(name) + side).c_str(), side[1] == 'k' ? KestrinWalk : CairoWalk,
                                         join)
                ->Arg(10)
                ->Arg(1000)
                ->Arg(100000)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace
}  // namespace bench
