// What the document walker and the sink layers cost: a document of the fill
// scene's 3,000 polygons (a path each, filled with its colour) walked into an
// output sink that draws every path with cairo, against cairo drawing the
// same paths from a prepared list. Both draw into a 1,000 x 1,000 RGB24
// image surface with antialiasing off and the winding rule, so the ratio is
// the walk, the 16.16 conversions and the sink calls on top of cairo's work.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_scene.h"
#include "drawing/model/path_comp.h"
#include "render/document_walker.h"
#include "render/output_sink.h"

namespace bench {
namespace {

double Units(RFixed v) { return v.value / 65536.0; }

// Draws every path it is given on the cairo context: the subpaths at
// MoveTo … EndPath, filled with the path style's colour.
class CairoSink final : public TOutputSink {
public:
    explicit CairoSink(cairo_t* cr) : cr_(cr) {}
    void MoveTo(const RFixedPoint& p, const TPaintStyle& s) override {
        TOutputSink::MoveTo(p, s);
        cairo_move_to(cr_, Units(p.x), Units(p.y));
    }
    void LineTo(const RFixedPoint& p) override {
        TOutputSink::LineTo(p);
        cairo_line_to(cr_, Units(p.x), Units(p.y));
    }
    void CurveTo(const RFixedPoint& c1, const RFixedPoint& c2, const RFixedPoint& e) override {
        TOutputSink::CurveTo(c1, c2, e);
        cairo_curve_to(cr_, Units(c1.x), Units(c1.y), Units(c2.x), Units(c2.y), Units(e.x), Units(e.y));
    }
    void EndPath() override {
        if (!IsRecording()) {
            const TPaintStyle& s = PathStyle();
            cairo_close_path(cr_);
            if (s.hasFill) {
                RFixed r, g, b;
                s.fillColor.GetRGB(&r, &g, &b);
                cairo_set_source_rgb(cr_, Units(r), Units(g), Units(b));
                cairo_set_fill_rule(cr_, s.fillKind == 0 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                cairo_fill(cr_);
            } else {
                cairo_new_path(cr_);
            }
        }
        TOutputSink::EndPath();
    }

private:
    cairo_t* cr_;
};

// The scene as a document: one closed polygon path per polygon, in device
// pixels as document units (no transform), filled, no stroke.
class SceneDocument {
public:
    SceneDocument() {
        const PolygonScene scene = MakePolygonScene(1);
        std::size_t first = 0;
        GraphComp* last = nullptr;
        for (std::size_t i = 0; i < scene.counts.size(); ++i) {
            std::vector<PathPoint> nodes;
            for (int k = 0; k < scene.counts[i]; ++k) {
                const POINT& p = scene.points[first + static_cast<std::size_t>(k)];
                nodes.push_back(PathPoint{static_cast<float>(p.x), static_cast<float>(p.y), pointtype::kLine});
            }
            nodes.push_back(PathPoint{nodes[0].x, nodes[0].y, pointtype::kClosing});
            first += static_cast<std::size_t>(scene.counts[i]);
            GraphAttr attributes = GraphAttr::NoFill();
            attributes.SetStrokeKind(GraphAttr::kStrokeNone);
            const COLORREF c = scene.colors[i];
            attributes.SetFillRGBBytes(GetRValue(c), GetGValue(c), GetBValue(c));
            auto* path = new PathComp(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), &attributes,
                                      nullptr);
            path->ComputeBounds();
            if (last) {
                last->next = path;
                path->prev = last;
            } else {
                first_ = path;
            }
            last = path;
            // The prepared list cairo draws from: the same points and colour.
            Prepared prepared;
            for (const PathPoint& n : nodes) prepared.points.push_back({n.x, n.y});
            prepared.r = GetRValue(c) / 255.0, prepared.g = GetGValue(c) / 255.0, prepared.b = GetBValue(c) / 255.0;
            list_.push_back(std::move(prepared));
        }
    }
    ~SceneDocument() { DeleteCompChain(&first_); }
    SceneDocument(const SceneDocument&) = delete;
    SceneDocument& operator=(const SceneDocument&) = delete;

    struct Prepared {
        std::vector<std::pair<double, double>> points;
        double r = 0, g = 0, b = 0;
    };
    GraphComp* First() const { return first_; }
    const std::vector<Prepared>& List() const { return list_; }

private:
    GraphComp* first_ = nullptr;
    std::vector<Prepared> list_;
};

const SceneDocument& Document() {
    static const SceneDocument document;
    return document;
}

template <class Draw>
void OnSurface(benchmark::State& state, Draw&& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kCanvasSize, kCanvasSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    for (auto _ : state) {
        draw(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Document().List().size()));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void KestrinWalk(benchmark::State& state) {
    const SceneDocument& document = Document();
    OnSurface(state, [&](cairo_t* cr) {
        CairoSink sink(cr);
        WalkDocument(document.First(), sink, nullptr, nullptr);
    });
}

void CairoList(benchmark::State& state) {
    const SceneDocument& document = Document();
    OnSurface(state, [&](cairo_t* cr) {
        for (const SceneDocument::Prepared& p : document.List()) {
            cairo_move_to(cr, p.points[0].first, p.points[0].second);
            for (std::size_t k = 1; k < p.points.size(); ++k) cairo_line_to(cr, p.points[k].first, p.points[k].second);
            cairo_close_path(cr);
            cairo_set_source_rgb(cr, p.r, p.g, p.b);
            cairo_fill(cr);
        }
    });
}

[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("walk_document/kestrin", KestrinWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("walk_document/cairo", CairoList)->Unit(benchmark::kMillisecond)->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace bench
