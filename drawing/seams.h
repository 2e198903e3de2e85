// Services that the drawing code needs from subsystems it may not call (the
// document editing layer).
//
// Each is a function slot holding a default that works on its own. The
// subsystem that owns the service installs the real one at start-up; tests
// install their own for the length of a test with RSeamOverride
// (core/seams.h).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "core/seams.h"

namespace seam {

// A printf-style user alert: the owner passes the format through its message
// translation table, formats it, shows it and returns.
using AlertMsgFn = void (*)(const char* format, std::va_list args);
extern AlertMsgFn AlertMsgSlot;
// Default: formats the message (at most 255 characters), records it and
// writes it to the standard error stream.
void DefaultAlertMsg(const char* format, std::va_list args);
// The messages the default has recorded, oldest first.
const std::vector<std::string>& RecordedAlerts();
void ClearRecordedAlerts();

}  // namespace seam

// Shows a user alert through the seam.
void AlertMsg(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The editing layer's debug hook, called when a guarded block fails (error
// code, 1, 0, 0, source name, line). Its body is empty.
inline void DebugTrace(std::int32_t, int, int, int, const char*, int) {}

// The drawing layer's generic failure, shared by drawing, strokes and render:
// alerts "Failure occur!!!" through the seam, then raises kErrSilent with no
// message (the user has been told; the frame that catches it shows nothing).
[[noreturn]] void FailureOccurred();

// ---- The editor's state and the editing view (components and lists) ----

#include <cstdint>

class GraphAttr;
class GraphComp;
class ViewTransform;  // the editing view derives from it

struct DeviceRect;

namespace seam {

// The editor's current attributes, whose MapDefn is the template of new
// stroke mappings. Default: nil (no editor; new mappings start plain).
using EditorAttributesFn = const GraphAttr* (*)();
extern EditorAttributesFn EditorAttributes;
const GraphAttr* DefaultEditorAttributes();

// TEditingView::RecordUndo(kind, component, list head, list last) of the
// view. Default: the record is dropped.
using RecordUndoFn = void (*)(ViewTransform* view, std::int16_t kind, GraphComp* component, GraphComp** head,
                              GraphComp* last);
extern RecordUndoFn RecordUndo;
void DefaultRecordUndo(ViewTransform* view, std::int16_t kind, GraphComp* component, GraphComp** head,
                       GraphComp* last);

// TEditingView::InvalidateArea(device rectangle, refresh the off-screen
// copy). Default: nothing to invalidate.
using InvalidateAreaFn = void (*)(ViewTransform* view, const DeviceRect& area, bool refresh);
extern InvalidateAreaFn InvalidateArea;
void DefaultInvalidateArea(ViewTransform* view, const DeviceRect& area, bool refresh);

// The view's edit mode (1: node editing). Default: 0.
using ViewEditModeFn = std::uint16_t (*)(const ViewTransform* view);
extern ViewEditModeFn ViewEditMode;
std::uint16_t DefaultViewEditMode(const ViewTransform* view);

}  // namespace seam

// ---- Named definition stores.
namespace seam {

// TEditingView::CurrentDocInfo's identifier for the current editing view
// (the owner the stores look names up for when given document 0).
// Default: 0 (no view, so only shared definitions are found first).
using CurrentDocumentIdFn = std::uintptr_t (*)();
extern CurrentDocumentIdFn CurrentDocumentId;
std::uintptr_t DefaultCurrentDocumentId();

}  // namespace seam

// ---- The stroke engine and the editor's busy state (path bounds) ----
class PathComp;
class StrkDefComp;

namespace seam {

// StrkDefComp::MapOntoPath(definition, path, nesting depth, level, index,
// part): the stroke engine's driver; answers the head of a new result chain
// (owned by the caller) or nil. Default: nil, the engine is not installed.
using MapOntoPathFn = GraphComp* (*)(StrkDefComp& definition, PathComp& path, std::uint16_t depth,
                                     std::int32_t level, std::int32_t* index, GraphComp** part);
extern MapOntoPathFn MapOntoPath;
GraphComp* DefaultMapOntoPath(StrkDefComp& definition, PathComp& path, std::uint16_t depth, std::int32_t level,
                              std::int32_t* index, GraphComp** part);

// The current editing view (its xScale is the view's scale). Default: nil.
using CurrentEditingViewFn = ViewTransform* (*)();
extern CurrentEditingViewFn CurrentEditingView;
ViewTransform* DefaultCurrentEditingView();

// Whether a tool operation is in progress. Default: false.
using ToolOperationInProgressFn = bool (*)();
extern ToolOperationInProgressFn ToolOperationInProgress;
bool DefaultToolOperationInProgress();

// EdState::EndBusy: ends the busy cursor. Default: nothing to end.
using EndBusyFn = void (*)();
extern EndBusyFn EndBusy;
void DefaultEndBusy();

// EdState::ShowBusy with animation: advances the busy cursor. Default:
// nothing to show.
using AdvanceBusyFn = void (*)();
extern AdvanceBusyFn AdvanceBusy;
void DefaultAdvanceBusy();

// gUserBreak: the user has broken off the operation (Esc). Default: false.
using UserBreakFn = bool (*)();
extern UserBreakFn UserBreak;
bool DefaultUserBreak();

// The modifier keys held at the moment of the call (kToolShift, Ctrl 0x28,
// Alt 0x40, Space 0x80, or-ed). Default: 0, none held (no input yet).
constexpr std::uint32_t kToolShift = 4;
using GetToolModifiersFn = std::uint32_t (*)();
extern GetToolModifiersFn GetToolModifiers;
std::uint32_t DefaultGetToolModifiers();

}  // namespace seam
