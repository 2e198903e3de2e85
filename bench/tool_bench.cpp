// What finding the object under the pointer costs: Tool::Locate, which runs
// on every pointer move, at 1,000 seeded points over the view case's document
// of 20,000 paths (the walk from the topmost object into every group, each
// path's hit test of its spans and fill), against cairo's cairo_in_stroke and
// cairo_in_fill on the same flattened paths at the same points, topmost
// first, the first span hit ending the search as Locate's does. Both sides
// skip a path whose device bounds miss the point by more than a pixel, as the
// path's hit test does before it flattens; cairo's stroke test uses a line 2
// pixels wide, the reach of the span test.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_document.h"
#include "drawing/model/path_hit.h"
#include "editing/tools/null_tool.h"
#include "editing/view/editing_view.h"
#include "render/raster.h"

namespace bench {
namespace {

constexpr int kLocatePoints = 1000;

// The Null tool testing spans and fills, taking what it finds as a tool
// that snaps to objects does (Locate keeps the object and moves the point
// onto the hit only then). A span ends the search; the inside of a fill
// gives no hit kind of its own, so the walk goes on below it.
class LocatingTool : public NullTool {
public:
    LocatingTool() { hitMask = hitmode::kSpansAndFill | hitmode::kFirstSpan; }
    bool WantsSnap() override { return true; }
};

std::vector<DevicePoint> LocatePoints() {
    std::mt19937 rng(7919);
    std::uniform_int_distribution<std::int32_t> any(0, kCanvasSize - 1);
    std::vector<DevicePoint> points;
    for (int i = 0; i < kLocatePoints; ++i) {
        const std::int32_t x = any(rng);
        points.push_back(DevicePoint{x, any(rng)});
    }
    return points;
}

void KestrinLocate(benchmark::State& state) {
    LargeDocument& document = ViewDocument();
    const std::vector<DevicePoint> points = LocatePoints();
    InitRaster(600);
    {
        // A view over the document with the document's mapping; no owner
        // and no editor state, so no status line or cursor is shown.
        TEditingView view;
        const ViewTransform& mapping = document.View();
        view.angle = mapping.angle;
        view.xScale = mapping.xScale;
        view.yScale = mapping.yScale;
        view.originX = mapping.originX;
        view.originY = mapping.originY;
        GraphComp* head = document.First();
        view.objects = CompList(&head);
        LocatingTool tool;
        tool.BindToView(&view);
        int found = 0;
        for (auto _ : state) {
            found = 0;
            for (const DevicePoint& p : points) {
                std::int32_t x = p.x, y = p.y;
                found += tool.Locate(&x, &y, false) != 0;
            }
            benchmark::DoNotOptimize(found);
        }
        state.counters["hits"] = found;
        tool.BindToView(nullptr);
    }
    ReleaseRaster();
    state.SetItemsProcessed(state.iterations() * kLocatePoints);
}

struct DeviceBox {
    std::int32_t left, top, right, bottom;
};

DeviceBox BoxOf(const CairoPath& path) {
    DeviceBox box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const std::vector<DevicePoint>& run : path.segments)
        for (const DevicePoint& p : run) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    return box;
}

void CairoLocate(benchmark::State& state) {
    const LargeDocument& document = ViewDocument();
    const std::vector<DevicePoint> points = LocatePoints();
    // The paths topmost first, with their boxes.
    std::vector<const CairoPath*> paths;
    std::vector<DeviceBox> boxes;
    for (auto group = document.Groups().rbegin(); group != document.Groups().rend(); ++group)
        for (auto path = group->children.rbegin(); path != group->children.rend(); ++path) {
            paths.push_back(&*path);
            boxes.push_back(BoxOf(*path));
        }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 2.0);
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const DevicePoint& p : points) {
            const double x = p.x, y = p.y;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const DeviceBox& b = boxes[i];
                if (p.x < b.left - 1 || p.x > b.right + 1 || p.y < b.top - 1 || p.y > b.bottom + 1) continue;
                const CairoPath& path = *paths[i];
                cairo_new_path(cr);
                AddCairoSegments(cr, path);
                cairo_set_fill_rule(cr, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                if (cairo_in_stroke(cr, x, y)) {
                    ++found;
                    break;
                }
                // Tested as Locate's hit test does, which does not end
                // the search.
                if (path.fill != 0) benchmark::DoNotOptimize(cairo_in_fill(cr, x, y));
            }
        }
        benchmark::DoNotOptimize(found);
    }
    cairo_new_path(cr);
    state.counters["hits"] = found;
    state.SetItemsProcessed(state.iterations() * kLocatePoints);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

BENCHMARK(KestrinLocate)->Name("locate/kestrin/20000")->Unit(benchmark::kMillisecond);
BENCHMARK(CairoLocate)->Name("locate/cairo/20000")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
