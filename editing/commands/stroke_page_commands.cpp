// The view's stroke-page commands (the stroke slider's buttons and the
// stroke library browser) and the stroke definition made from a dragged box.
#include <cmath>
#include <cstdlib>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/stroke_document.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "strokes/stroke_capture.h"

namespace {

constexpr int kNewStrokePageAction = 9;
constexpr int kCopyStrokePageAction = 10;
constexpr int kRemoveStrokePageAction = 11;
// While a document has fewer than two pages an inserted page is this one.
constexpr double kSecondPage = 2.0;
// The smallest box that makes a definition, in pixels.
constexpr std::int32_t kLeastBoxWidth = 8;
constexpr std::int32_t kLeastBoxHeight = 4;

FloatPoint Document(const ViewTransform& view, double x, double y) {
    const auto narrow = [](double v) {
        return static_cast<std::int16_t>(std::lround(std::fmin(std::fmax(v, -32768.0), 32767.0)));
    };
    return DeviceToDocument(view, DevicePoint16{narrow(x), narrow(y)});
}

}  // namespace

// The frame of the page commands; nil when the view shows no stroke page.
static DocInfo* StrokeDocumentOf(TEditingView& view) {
    if (view.pageMode != 1) return nullptr;
    DocInfo* document = view.CurrentDocInfo();
    return document && document->IsStrokeDocument() ? document : nullptr;
}

template <class Operation>
static void RunPageCommand(TEditingView& view, DocInfo& document, int action, bool withCache, Operation&& operation) {
    view.SelectAll(false);
    view.SuspendTool();
    view.SetUndoAction(action);
    view.RecordPageAnchors();
    operation(document);
    view.ResumeTool();
    view.InvalidateArea(view.ViewBounds(), 0, withCache);
}

void TEditingView::NewStrokePage() {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document) return;
    RunPageCommand(*this, *document, kNewStrokePageAction, false, [](DocInfo& d) { d.AddStrokePageBetween(); });
}

void TEditingView::CopyStrokePage(std::int32_t pageIndex, double p) {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document) return;
    RunPageCommand(*this, *document, kCopyStrokePageAction, false,
                   [&](DocInfo& d) { d.AddStrokePageAt(pageIndex, p); });
}

void TEditingView::InsertStrokePage(double p) {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document) return;
    if (document->strokePageCount < 2) p = kSecondPage;
    RunPageCommand(*this, *document, kNewStrokePageAction, false, [&](DocInfo& d) { d.InsertStrokePage(p); });
}

void TEditingView::RemoveStrokePage() {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document || document->strokePageCount < 2) return;
    RunPageCommand(*this, *document, kRemoveStrokePageAction, true, [](DocInfo& d) { d.RemoveStrokePage(); });
    InvalidateCache(nullptr);
}

void TEditingView::SetStrokePageParameter(double p) {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document || document->strokePageCount < 1) return;
    document->SetStrokePageParameter(p);
}

void TEditingView::SelectStrokePage(std::int32_t n) {
    DocInfo* document = StrokeDocumentOf(*this);
    if (!document || n < 0 || n == document->currentStrokePage || n >= document->strokePageCount) return;
    SuspendTool();
    document->SelectStrokePage(n);
    ResumeTool();
    InvalidateAll();
}

void TEditingView::RecordPageAnchors() {
    if (pageMode != 1 || !objects.First()) return;
    DocInfo* document = CurrentDocInfo();
    GraphComp* last = objects.First();
    while (last->next) last = last->next;
    // RecordUndo stores the shown page's shape into the page's anchor before
    // it takes a multi-anchor path's snapshot.
    for (GraphComp* c = last; c; c = c->prev)
        if (comptype::IsPathFamily(c->TypeCode())) RecordUndo(undorec::kSnapshot, c, objects.head, objects.last);
    if (document) document->modified = 1;
}

void TEditingView::DefineStrokeFromBox(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    if (std::abs(static_cast<std::int64_t>(x0) - x1) < kLeastBoxWidth ||
        std::abs(static_cast<std::int64_t>(y0) - y1) < kLeastBoxHeight)
        return;
    const double w = std::abs(static_cast<double>(x1) - x0);
    const double h = std::abs(static_cast<double>(y1) - y0) / 2.0;
    const FloatPoint start = Document(*this, std::fmin(x0, x1), (static_cast<double>(y0) + y1) / 2.0);
    // The spine runs along the screen's horizontal from the box's left end,
    // the box's width long and half its height wide on either side.
    TransformHandle frame;
    frame.Scale(static_cast<float>(w / xScale), static_cast<float>(h / yScale));
    frame.Rotate(static_cast<std::uint16_t>(-angle));
    frame.Translate(start.x, start.y);
    const float aspect = static_cast<float>(w / h);
    // The definition's box: the dragged one grown by half its size on every
    // side.
    const FloatPoint a = Document(*this, (3.0 * x0 - x1) / 2.0, (3.0 * y0 - y1) / 2.0);
    const FloatPoint b = Document(*this, (3.0 * x1 - x0) / 2.0, (3.0 * y1 - y0) / 2.0);
    GraphAttr outline;
    outline.SetStrokeColor(PaintColor::FromRGB(255, 0, 0));
    // The box is in document points already: it takes no transform of its
    // own (the frame would move it a second time); the frame is the
    // definition's, which the capture sets.
    auto* definition = new StrkDefComp(a.x, a.y, b.x, b.y, nullptr, &outline, nullptr);
    definition->SetName("NoName");
    definition->parameter = StrkDefComp::kDefaultParameter;
    definition->aspect = aspect;
    // The "Stopper" option decides whether the definition is written with
    // its "#" marker (0) or without (any other value).
    definition->hashFlag = seam::OptionValue("Stopper") == 0.0 ? 0u : 1u;
    StrokeCaptureDocument source{objects.First(), this, false};
    definition->CaptureArt(source, &frame, aspect);
    if (!definition->Art() || !definition->Art()->firstChild) {
        delete definition;
        return;
    }
    // The capture leaves its unit square as the box; a definition made from
    // a drag keeps the area the user framed, grown by half on every side, so
    // the box encloses the art around the spine rather than one half of it.
    definition->x0 = a.x;
    definition->y0 = a.y;
    definition->x1 = b.x;
    definition->y1 = b.y;
    definition->InvalidateBounds();
    if (DocInfo* document = EditStrokeDefinition(definition)) document->modified = 1;
}
