// What drawing a large document costs: 20,000 paths (stars and smooth
// closed curves of mixed sizes, open polylines; colour and linear gradient
// fills; hairlines and strokes of several widths, caps and joins) in groups
// of 100, five of them clipping groups, drawn by the editing view's drawing
// pass (TEditingViewDrawing::Draw with the picture invalidated, so
// DrawObjects draws every object into the view's picture, which is then
// copied to the window's port), against cairo filling and stroking the same
// paths, flattened to the same device points, with the same paints, into an
// image surface of the same size. Both sides draw aliased (the drawing pass
// does not supersample). The document is bench_document.h's.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>
#include <string>

#include "bench/bench_document.h"
#include "bench/bench_scene.h"
#include "drawing/seams.h"
#include "render/drawing_resources.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/seams.h"
#include "render/view_drawing.h"

namespace bench {
namespace {

LargeDocument& Document() { return ViewDocument(); }

GraphComp* DocumentFirst(ViewTransform*) { return Document().First(); }
ViewTransform* DocumentView() { return &Document().View(); }

void KestrinDraw(benchmark::State& state) {
    LargeDocument& document = Document();
    const std::string dir = std::filesystem::temp_directory_path() / "kestrin_view_bench";
    std::filesystem::create_directories(dir);
    const std::string spotColours = dir + "/" + kSpotColorFileName;
    {
        // The drawing resources bring the port layer up (and shut it down).
        InitRaster(600);
        gDrawingResources = new TDrawingResources(spotColours.c_str());
        // The window's port: a memory context over a screen bitmap, as the
        // view's window gives it; the picture is the view's off-screen copy.
        HBITMAP window = NewScreenBitmap(kCanvasSize, kCanvasSize);
        PushBitmapDC(window);
        PatBlt(gCurrentPort.deviceContext, 0, 0, kCanvasSize, kCanvasSize, WHITENESS);
        const auto savedFirst = seam::EditingViewFirstObject;
        const auto savedView = seam::CurrentEditingView;
        seam::EditingViewFirstObject = DocumentFirst;
        seam::CurrentEditingView = DocumentView;
        {
            TEditingViewDrawing drawing;
            for (auto _ : state) {
                drawing.InvalidateCache(document.View(), nullptr);
                drawing.Draw(document.View(), RECT{});
                benchmark::DoNotOptimize(drawing.cacheState);
            }
            if (drawing.cacheState != -1) state.SkipWithError("the pass did not draw the whole document");
        }
        seam::EditingViewFirstObject = savedFirst;
        seam::CurrentEditingView = savedView;
        destroyport();
        DeleteObject(window);
        delete gDrawingResources;
        gDrawingResources = nullptr;
        ReleaseRaster();
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * kViewDocumentPaths);
}

void CairoDraw(benchmark::State& state) {
    const LargeDocument& document = Document();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The drawing pass mitres turns up to 150 degrees.
    cairo_set_miter_limit(cr, 3.864);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        CairoDrawDocument(cr, document);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * kViewDocumentPaths);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(KestrinDraw)->Name("view_draw/kestrin")->Unit(benchmark::kMillisecond);
BENCHMARK(CairoDraw)->Name("view_draw/cairo")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
