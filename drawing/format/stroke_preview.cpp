// The preview picture of a stroke file: five strokes of the definition, of
// growing length, rasterized by the current editing view.
#include <algorithm>
#include <cmath>

#include "drawing/format/stroke_file.h"
#include "drawing/geom/path_point.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/view_drawing.h"
#include "render/xbmp.h"

namespace seam {
// Draws a row of five sample strokes into a stroke file's stream. The samples are a chain of
// one-line paths that carry the definition as their stroke; their lengths come from its width or,
// for art with several anchors, from the range of the anchor keys. The editing view's drawing
// record rasterizes the chain. Without a view or a record, which is what the default hook answers,
// nothing is written.
EditingViewDrawingFn EditingViewDrawing = DefaultEditingViewDrawing;
TEditingViewDrawing* DefaultEditingViewDrawing(ViewTransform*) { return nullptr; }
}  // namespace seam

namespace {

constexpr float kMinPreviewWidth = 11.2f;
constexpr float kMaxPreviewWidth = 25.6f;
constexpr float kPreviewShortest = 84.0f;  // the longest stroke of a plain definition
constexpr int kPreviewStrokes = 5;
// Five columns of 96 fill the 480 units of width; with the inset, the samples start at 5, 101,
// 197, 293 and 389.
constexpr float kPreviewSpacing = 96.0f;
constexpr float kPreviewInset = 5.0f;
constexpr float kPreviewHeight = 16.0f;
// At scale 3 these pixels cover 480 x 32 units, and the reduction by 3 brings the picture down to
// 480 x 32 pixels. Change the sizes, scale and reduction together.
constexpr std::int32_t kPreviewPixelsWide = 1440;
constexpr std::int32_t kPreviewPixelsHigh = 96;
constexpr double kPreviewScale = 3.0;
constexpr std::int32_t kPreviewReduction = 3;

// The anchor parameters of the art's first path's first node, when it has
// two or more: the largest and smallest absolute value.
bool MultiAnchorRange(const StrkDefComp& definition, double& largest, double& smallest) {
    const GroupComp* art = definition.Art();
    const auto* path = art ? dynamic_cast<const PathComp*>(art->firstChild) : nullptr;
    const AnchorList* anchors = path && path->HasAnchorLists() ? path->AnchorListOf(0) : nullptr;
    // On false both outputs are left untouched.
    if (!anchors || anchors->AnchorCount() < 2 || !anchors->keys) return false;
    largest = std::fabs(anchors->keys[0]);
    smallest = largest;
    for (std::int32_t i = 1; i < anchors->AnchorCount(); ++i) {
        largest = std::max(largest, std::fabs(anchors->keys[static_cast<std::size_t>(i)]));
        smallest = std::min(smallest, std::fabs(anchors->keys[static_cast<std::size_t>(i)]));
    }
    return true;
}

}  // namespace

void DrawStrokePreview(RStream& stream, StrkDefComp& definition) {
    ViewTransform* view = seam::CurrentEditingView();
    TEditingViewDrawing* drawing = view ? seam::EditingViewDrawing(view) : nullptr;
    if (!drawing) return;
    GraphAttr attributes;
    attributes.SetStroke(&definition);
    // Bounds only the sample lengths; the definition keeps its width.
    const float w = std::clamp(definition.width, kMinPreviewWidth, kMaxPreviewWidth);
    double largest = 0.0, smallest = 0.0;
    const bool multiAnchor = MultiAnchorRange(definition, largest, smallest);
    double longest = kPreviewShortest, shortest = w;
    if (multiAnchor) {
        const double k = static_cast<double>(definition.aspect) * w;
        // With aspect 2 and w 20, k is 40, so keys from 1 to 4 give lengths from 20 to 80.
        longest = largest * k * 0.5;
        shortest = smallest * k * 0.5;
    }
    GraphComp* chain = nullptr;
    GraphComp** tail = &chain;
    for (int i = 0; i < kPreviewStrokes; ++i) {
        const float x = kPreviewInset + kPreviewSpacing * static_cast<float>(i);
        // Lengths fall in even steps from the left: a plain definition with w 20 gives 84, 68, 52,
        // 36 and 20.
        const double length = shortest + (kPreviewStrokes - 1 - i) * (longest - shortest) / (kPreviewStrokes - 1);
        PathPoint nodes[3];
        nodes[0] = PathPoint{x, kPreviewHeight, pointtype::kLine};
        nodes[1] = PathPoint{x + static_cast<float>(length), kPreviewHeight, pointtype::kOpenEnd};
        nodes[2] = PathPoint{x, kPreviewHeight, pointtype::kClosing};
        auto* path = new PathComp(1, nullptr, 3, nodes, &attributes, nullptr);
        *tail = path;
        tail = &path->next;
    }
    // Owns the chain from here and deletes its paths when the function is left, after Rasterize
    // has used them.
    struct ChainGuard {
        GraphComp* head;
        ~ChainGuard() { DeleteCompChain(&head); }
    } guard{chain};
    drawing->Rasterize(*view, &stream, kPreviewPixelsWide, kPreviewPixelsHigh, kPreviewScale,
                       multiAnchor ? rasterflag::kMarkers : 0, chain, kPreviewReduction);
}
