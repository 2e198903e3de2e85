// The large document of the benchmarks that draw, export or hit-test a whole
// drawing, with its cairo twin: seeded paths (stars and smooth closed curves
// of mixed sizes, open polylines; colour and linear gradient fills;
// hairlines and strokes of several widths, caps and joins) in groups of 100,
// every 40th of them a clipping group whose last child is a large star. The
// same seed gives the same first paths whatever the count, so a smaller
// document is the start of a larger one.
#pragma once

#include <cairo.h>

#include <memory>
#include <random>
#include <vector>

#include "bench/bench_scene.h"
#include "drawing/geom/float_point.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/graph_comp.h"

class GradDef;
class PathComp;

namespace bench {

// The editing view's drawing case and the tool case draw over this many.
constexpr int kViewDocumentPaths = 20000;

// One path as cairo draws it: the device points of every segment, the fill
// (0 none, 1 colour, 2 the linear gradient across its bounds at mid-height)
// and the stroke (width in pixels, 0 none; hairlines are 1 pixel wide).
struct CairoPath {
    std::vector<std::vector<DevicePoint>> segments;
    bool closed = true;
    int fill = 0;
    double fillRGB[3] = {0, 0, 0};
    int gradient = 0;
    double gradientX0 = 0, gradientX1 = 0, gradientY = 0;
    bool evenOdd = false;
    double strokeWidth = 0;
    double strokeRGB[3] = {0, 0, 0};
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
};

struct CairoGroup {
    std::vector<CairoPath> children;
    bool clips = false;  // the last child is the clip, neither filled nor stroked
};

struct GradientColours {
    double from[3];
    double to[3];
};

// Scale 1, document y = kCanvasSize - device y.
struct FlatDocumentView : ViewTransform {
    explicit FlatDocumentView(float height) {
        angle = 0;
        xScale = yScale = 1.0;
        originX = 0.0f;
        originY = height;
    }
};

// The document of `paths` paths and its cairo twin, made once from a fixed
// seed; the document owns its components and gradients.
class LargeDocument {
public:
    explicit LargeDocument(int paths);
    ~LargeDocument();
    LargeDocument(const LargeDocument&) = delete;
    LargeDocument& operator=(const LargeDocument&) = delete;

    GraphComp* First() const { return first_; }
    int PathCount() const { return paths_; }
    ViewTransform& View() { return view_; }
    const std::vector<CairoGroup>& Groups() const { return groups_; }
    const GradientColours& Gradient(int i) const { return gradientColours_[static_cast<std::size_t>(i)]; }
    // The document's gradients (its paths' gradient fills name them).
    const std::vector<std::unique_ptr<GradDef>>& Gradients() const { return gradients_; }

private:
    void MakeGradient(std::mt19937& rng);
    PathComp* MakePath(std::mt19937& rng, CairoPath& twin);
    PathComp* MakeClipPath(std::mt19937& rng, CairoPath& twin);
    void Flatten(const PathComp& path, CairoPath& twin);

    int paths_;
    FlatDocumentView view_;
    GraphComp* first_ = nullptr;
    std::vector<std::unique_ptr<GradDef>> gradients_;
    std::vector<GradientColours> gradientColours_;
    std::vector<CairoGroup> groups_;
};

// The document of kViewDocumentPaths paths, made on first use.
LargeDocument& ViewDocument();

// The path's segments as cairo's current path (closed when the path is).
void AddCairoSegments(cairo_t* cr, const CairoPath& path);
// Fills and strokes the path as the drawing pass paints it.
void CairoDrawPath(cairo_t* cr, const CairoPath& path, const LargeDocument& document);
// The whole document as the drawing pass draws it, clips included.
void CairoDrawDocument(cairo_t* cr, const LargeDocument& document);

}  // namespace bench
