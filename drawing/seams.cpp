/*
 * Supplies the fallback behaviour behind the drawing code's replaceable function pointers, so that
 * it can run with no editor attached. Callers go through a slot variable, so changing the pointer
 * affects later calls while the default stays callable by name. Alerts pass from AlertMsg through
 * its slot into one record, which two other functions read and clear. The visibility and tolerance
 * defaults compute from the view's mapping, and some defaults call another slot in turn. Others do
 * nothing, or answer nil, 0, false or cancelled.
 */
#include "drawing/seams.h"

#include <algorithm>
#include <cstdio>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "drawing/geom/float_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "platform/winapi/winapi.h"

namespace seam {

namespace {

// Built on first use, so an alert raised while other static objects are still being constructed
// finds a live vector.
std::vector<std::string>& AlertRecord() {
    static std::vector<std::string> record;
    return record;
}

}  // namespace

void DefaultAlertMsg(const char* format, std::va_list args) {
    char text[256];
    // A nil format is recorded as an empty message. A 300-character message keeps its first 255
    // characters, since the last byte holds the terminator.
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    AlertRecord().emplace_back(text);
    std::fprintf(stderr, "alert: %s\n", text);
}

const std::vector<std::string>& RecordedAlerts() { return AlertRecord(); }

void ClearRecordedAlerts() { AlertRecord().clear(); }

// constinit sets the pointer before any run-time initializer, so early calls find the default and
// no later initialization overwrites an installed function.
constinit AlertMsgFn AlertMsgSlot = DefaultAlertMsg;

int DefaultShowMessageDialog(const char* title, const char* message, int kind) {
    // Any kind other than 2 gets the single OK button. The title falls back to an empty string
    // because MessageBoxA shows its own "Error" caption for nil.
    const int answer = MessageBoxA(nullptr, message ? message : "", title ? title : "", kind == 2 ? MB_OKCANCEL : MB_OK);
    return answer == IDOK ? 1 : 2;
}

constinit ShowMessageDialogFn ShowMessageDialog = DefaultShowMessageDialog;

}  // namespace seam

void AlertMsg(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The slot may walk the argument list only once; afterwards only va_end may touch it.
    seam::AlertMsgSlot(format, args);
    va_end(args);
}

void FailureOccurred() {
    AlertMsg("Failure occur!!!");
    // Must come last: raising leaves the function, so an alert placed after it would never be
    // shown.
    RaiseError(kErrSilent, 0);
}

namespace seam {

const GraphAttr* DefaultEditorAttributes() { return nullptr; }
constinit EditorAttributesFn EditorAttributes = DefaultEditorAttributes;

void DefaultRecordUndo(ViewTransform*, std::int16_t, GraphComp*, GraphComp**, GraphComp*) {}
constinit RecordUndoFn RecordUndo = DefaultRecordUndo;

void DefaultInvalidateArea(ViewTransform*, const DeviceRect&, bool) {}
constinit InvalidateAreaFn InvalidateArea = DefaultInvalidateArea;

bool DefaultIsDocRectVisible(const ViewTransform& view, const DeviceRect& device, float x0, float y0, float x1,
                             float y1) {
    const FloatPoint corners[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    // Both extremes start from a real corner; starting from zero would stretch the box to the
    // device origin.
    DevicePoint min = DocumentToDevice(view, corners[0]), max = min;
    for (const FloatPoint& c : corners) {
        const DevicePoint p = DocumentToDevice(view, c);
        min = DevicePoint{std::min(min.x, p.x), std::min(min.y, p.y)};
        max = DevicePoint{std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    // With a device rectangle from 0 to 100, a box starting at x 100 misses it, while one ending
    // at x 0 still meets it.
    return min.x < device.right && max.x >= device.left && min.y < device.bottom && max.y >= device.top;
}
constinit IsDocRectVisibleFn IsDocRectVisible = DefaultIsDocRectVisible;

double DefaultHitTolerance(const ViewTransform* view) {
    // At scale 2 the tolerance is 1.5 units. The test for a positive scale also prevents division
    // by zero.
    return view && view->xScale > 0.0 ? 3.0 / view->xScale : 3.0;
}
constinit HitToleranceFn HitTolerance = DefaultHitTolerance;

std::uint16_t DefaultViewEditMode(const ViewTransform*) { return 0; }
constinit ViewEditModeFn ViewEditMode = DefaultViewEditMode;

}  // namespace seam

namespace seam {

std::uintptr_t DefaultCurrentDocumentId() { return 0; }
constinit CurrentDocumentIdFn CurrentDocumentId = DefaultCurrentDocumentId;

}  // namespace seam

namespace seam {

GraphComp* DefaultMapOntoPath(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    return nullptr;
}
constinit MapOntoPathFn MapOntoPath = DefaultMapOntoPath;

ViewTransform* DefaultCurrentEditingView() { return nullptr; }
constinit CurrentEditingViewFn CurrentEditingView = DefaultCurrentEditingView;

bool DefaultToolOperationInProgress() { return false; }
constinit ToolOperationInProgressFn ToolOperationInProgress = DefaultToolOperationInProgress;

void DefaultEndBusy() {}
constinit EndBusyFn EndBusy = DefaultEndBusy;

void DefaultAdvanceBusy() {}
constinit AdvanceBusyFn AdvanceBusy = DefaultAdvanceBusy;

bool DefaultUserBreak() { return false; }
constinit UserBreakFn UserBreak = DefaultUserBreak;

std::uint32_t DefaultGetToolModifiers() { return 0; }
constinit GetToolModifiersFn GetToolModifiers = DefaultGetToolModifiers;

}  // namespace seam

namespace seam {

const TransformHandle& DefaultDuplicateTransform() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const TransformHandle offset = TransformHandle::Translation(36.0f, 36.0f);
    return offset;
}
constinit DuplicateTransformFn DuplicateTransform = DefaultDuplicateTransform;

}  // namespace seam

// ---- Pattern definitions, the open documents and the palettes ----
#include "drawing/model/graph_comp.h"
#include "render/seams.h"

namespace seam {

int DefaultAskText(const char*, const char*, char*, int) { return 2; }
constinit AskTextFn AskText = DefaultAskText;

void DefaultForEachEditingView(EditingViewVisitFn visit, void* data) {
    // Asks through the slot, so an installed CurrentEditingView is honoured even while this
    // default is in place.
    if (ViewTransform* view = CurrentEditingView()) visit(view, data);
}
constinit ForEachEditingViewFn ForEachEditingView = DefaultForEachEditingView;

void DefaultMarkViewDocumentModified(ViewTransform*) {}
constinit MarkViewDocumentModifiedFn MarkViewDocumentModified = DefaultMarkViewDocumentModified;

std::uintptr_t DefaultViewDocumentId(ViewTransform*) { return 0; }
constinit ViewDocumentIdFn ViewDocumentId = DefaultViewDocumentId;

void DefaultSelectAllInView(ViewTransform* view, bool on) {
    // The next link is read after Select returns, so Select must leave the component in its list.
    for (GraphComp* c = EditingViewFirstObject(view); c; c = c->next) c->Select(on);
}
constinit SelectAllInViewFn SelectAllInView = DefaultSelectAllInView;

void DefaultPaletteRefresh() {}
constinit PaletteRefreshFn UpdatePatternList = DefaultPaletteRefresh;
constinit PaletteRefreshFn UpdateGradientLists = DefaultPaletteRefresh;
constinit PaletteRefreshFn UpdatePaintPreview = DefaultPaletteRefresh;
constinit PaletteRefreshFn RefreshGradientPalette = DefaultPaletteRefresh;

}  // namespace seam
