#include "drawing/seams.h"

#include <cstdio>

#include "core/error_codes.h"
#include "core/failure_frames.h"

namespace seam {

namespace {

std::vector<std::string>& AlertRecord() {
    static std::vector<std::string> record;
    return record;
}

}  // namespace

void DefaultAlertMsg(const char* format, std::va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    AlertRecord().emplace_back(text);
    std::fprintf(stderr, "alert: %s\n", text);
}

const std::vector<std::string>& RecordedAlerts() { return AlertRecord(); }

void ClearRecordedAlerts() { AlertRecord().clear(); }

constinit AlertMsgFn AlertMsgSlot = DefaultAlertMsg;

}  // namespace seam

void AlertMsg(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    seam::AlertMsgSlot(format, args);
    va_end(args);
}

void FailureOccurred() {
    AlertMsg("Failure occur!!!");
    RaiseError(kErrSilent, 0);
}

namespace seam {

const GraphAttr* DefaultEditorAttributes() { return nullptr; }
constinit EditorAttributesFn EditorAttributes = DefaultEditorAttributes;

void DefaultRecordUndo(ViewTransform*, std::int16_t, GraphComp*, GraphComp**, GraphComp*) {}
constinit RecordUndoFn RecordUndo = DefaultRecordUndo;

void DefaultInvalidateArea(ViewTransform*, const DeviceRect&, bool) {}
constinit InvalidateAreaFn InvalidateArea = DefaultInvalidateArea;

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
