// Filling into a 1,000 x 1,000 bitmap: the software renderer (aliased, and
// supersampled: drawn at 3 times the size and reduced) against cairo's image
// surface (antialiasing off, and cairo's default antialiasing). The scene of
// a few thousand random polygons, without and with the clear of the surface
// (a frame); one round polygon or star of 1,000 to 100,000 vertices; and the
// reduction alone against reading the bitmap once.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace bench {
namespace {

struct Polygons {
    std::vector<POINT> points;
    std::vector<INT> counts;
    std::vector<COLORREF> colors;
};

Polygons SceneAt(int scale) {
    PolygonScene scene = MakePolygonScene(scale);
    return Polygons{std::move(scene.points), std::move(scene.counts), std::move(scene.colors)};
}

Polygons RoundAt(int vertices, bool star, int scale) {
    return Polygons{MakeRoundPolygon(vertices, star, scale), {vertices}, {0x804020}};
}

void DrawPolygons(BitmapCanvas& canvas, const Polygons& polygons) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < polygons.counts.size(); ++i) {
        canvas.SetColor(polygons.colors[i]);
        xPolygon(gCurrentPort.deviceContext, polygons.points.data() + first, polygons.counts[i]);
        first += static_cast<std::size_t>(polygons.counts[i]);
    }
}

// Supersampled (scale > 1) scenes of many polygons are drawn and reduced in
// bands (`banded`), a frame's clear band by band with them; one large polygon
// is drawn once, then reduced, because each band would scan-convert all of
// it again.
void KestrinFill(benchmark::State& state, const Polygons& polygons, int scale, bool clear, bool banded) {
    const int size = kCanvasSize * scale;
    BitmapCanvas canvas(size, size);
    const int previousRule = gFillRule;
    gFillRule = 1;
    for (auto _ : state) {
        const auto draw = [&] { DrawPolygons(canvas, polygons); };
        if (scale > 1 && banded && clear) {
            ClearAndDrawDownsampledInBands(*gCurrentPort.bmp, 0xFFFFFFFFu, scale, scale, draw);  // white
        } else if (scale > 1 && banded) {
            DrawDownsampledInBands(*gCurrentPort.bmp, scale, scale, draw);
        } else {
            if (clear) FillBitmapRectWithRop(RECT{0, 0, size, size}, WHITENESS);
            draw();
            if (scale > 1) DownsampleBitmap(gCurrentPort.bmp, scale, scale);
        }
        benchmark::DoNotOptimize(gCurrentPort.bmp->topRow[0]);
    }
    gFillRule = previousRule;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.counts.size()));
}

void CairoFill(benchmark::State& state, const Polygons& polygons, cairo_antialias_t antialias, bool clear) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, antialias);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        if (clear) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
        }
        std::size_t first = 0;
        for (std::size_t i = 0; i < polygons.counts.size(); ++i) {
            const COLORREF c = polygons.colors[i];
            cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
            const POINT* p = polygons.points.data() + first;
            cairo_move_to(cr, p[0].x, p[0].y);
            for (int k = 1; k < polygons.counts[i]; ++k) cairo_line_to(cr, p[k].x, p[k].y);
            cairo_close_path(cr);
            cairo_fill(cr);
            first += static_cast<std::size_t>(polygons.counts[i]);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(polygons.counts.size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The reduction of a 3,000 x 3,000 bitmap of the scene, every pixel read (as
// if drawn behind the renderer's back), against one memcpy of it (the floor:
// reading every byte once).
void KestrinReduce(benchmark::State& state, const Polygons& scene) {
    const int size = kCanvasSize * kSupersample;
    BitmapCanvas canvas(size, size);
    xBmp& bmp = *gCurrentPort.bmp;
    DrawPolygons(canvas, scene);
    for (auto _ : state) {
        bmp.known.Forget();
        DownsampleBitmap(&bmp, kSupersample, kSupersample);
        benchmark::DoNotOptimize(bmp.topRow[0]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::abs(bmp.rowStep)) * bmp.height);
}

void MemcpyReduce(benchmark::State& state) {
    const int size = kCanvasSize * kSupersample;
    BitmapCanvas canvas(size, size);
    const xBmp& bmp = *gCurrentPort.bmp;
    const std::size_t bytes = static_cast<std::size_t>(std::abs(bmp.rowStep)) * static_cast<std::size_t>(bmp.height);
    // The block starts at the bottom row when the rows run upwards.
    const std::uint8_t* start = bmp.rowStep < 0 ? bmp.PixelAddress(0, bmp.height - 1) : bmp.topRow;
    std::vector<std::uint8_t> copy(bytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), start, bytes);
        benchmark::DoNotOptimize(copy[bytes / 2]);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Registers "<kind><variant>/<side>[/<vertices>]" (built by appending: g++
// 12 warns falsely on string additions).
template <class F>
void Register(const char* kind, const char* variant, const char* side, int vertices, F f) {
    std::string name = kind;
    name += variant;
    name += '/';
    name += side;
    if (vertices > 0) {
        name += '/';
        name += std::to_string(vertices);
    }
    benchmark::RegisterBenchmark(name.c_str(), f)->Unit(benchmark::kMillisecond)->UseRealTime();
}

[[maybe_unused]] const bool kRegistered = [] {
    static const Polygons aliased = SceneAt(1), smooth = SceneAt(kSupersample);
    for (const bool clear : {false, true}) {
        const char* kind = clear ? "frame" : "fill";
        Register(kind, "_aliased", "kestrin", 0, [clear](benchmark::State& s) { KestrinFill(s, aliased, 1, clear, false); });
        Register(kind, "_aliased", "cairo", 0,
                 [clear](benchmark::State& s) { CairoFill(s, aliased, CAIRO_ANTIALIAS_NONE, clear); });
        Register(kind, "_smooth", "kestrin", 0,
                 [clear](benchmark::State& s) { KestrinFill(s, smooth, kSupersample, clear, true); });
        Register(kind, "_smooth", "cairo", 0,
                 [clear](benchmark::State& s) { CairoFill(s, aliased, CAIRO_ANTIALIAS_DEFAULT, clear); });
    }
    for (const bool star : {false, true}) {
        for (const bool supersampled : {false, true}) {
            const char* kind = star ? "star" : "circle";
            const char* variant = supersampled ? "_smooth" : "_aliased";
            for (const int vertices : {1000, 10000, 100000}) {
                const int scale = supersampled ? kSupersample : 1;
                Register(kind, variant, "kestrin", vertices, [=](benchmark::State& s) {
                    KestrinFill(s, RoundAt(vertices, star, scale), scale, false, false);
                });
                Register(kind, variant, "cairo", vertices, [=](benchmark::State& s) {
                    CairoFill(s, RoundAt(vertices, star, 1), supersampled ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE,
                              false);
                });
            }
        }
    }
    Register("reduce", "", "kestrin", 0, [](benchmark::State& s) { KestrinReduce(s, smooth); });
    Register("reduce", "", "memcpy", 0, MemcpyReduce);
    return true;
}();

}  // namespace
}  // namespace bench
