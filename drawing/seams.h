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

// The shell's modal message dialog (kind 1: OK; kind 2: OK and Cancel) with
// the title and the message; 1 when it was closed with OK, 2 otherwise.
// Default: a message box of the platform.
using ShowMessageDialogFn = int (*)(const char* title, const char* message, int kind);
extern ShowMessageDialogFn ShowMessageDialog;
int DefaultShowMessageDialog(const char* title, const char* message, int kind);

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

// ViewTransform::IsDocRectVisible: whether the document box (x0, y0)-(x1,
// y1), mapped to the device (all four corners, so a rotated view is
// covered), meets the device rectangle (right and bottom excluded).
// Default: exactly that, through the view mapping.
using IsDocRectVisibleFn = bool (*)(const ViewTransform& view, const DeviceRect& device, float x0, float y0,
                                    float x1, float y1);
extern IsDocRectVisibleFn IsDocRectVisible;
bool DefaultIsDocRectVisible(const ViewTransform& view, const DeviceRect& device, float x0, float y0, float x1,
                             float y1);

// gHitTolerance: the hit tolerance in document units for the view (three
// device pixels). Default: 3 / the view's x scale (3 without a view).
using HitToleranceFn = double (*)(const ViewTransform* view);
extern HitToleranceFn HitTolerance;
double DefaultHitTolerance(const ViewTransform* view);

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

// ---- Fonts, the progress display and the working transform (text) ----
#include <memory>

#include "core/fixed.h"

class RString;
class RKerningTable;
class TFontList;
class TFontSpec;
class TTextCharAttr;
class TransformHandle;

namespace seam {

// Where GetCharOutline delivers an outline: points in points (RFixed), y up,
// x before the caller's horizontal scale. A move's flag is 0 for TrueType
// outlines, 1 for Type 1.
struct OutlineCallbacks {
    void (*moveTo)(RFixedPoint point, int flag, void* context) = nullptr;
    void (*lineTo)(RFixedPoint point, void* context) = nullptr;
    void (*quadTo)(RFixedPoint control, RFixedPoint end, void* context) = nullptr;
    void (*cubicTo)(RFixedPoint control1, RFixedPoint control2, RFixedPoint end, void* context) = nullptr;
    void (*close)(void* context) = nullptr;
};

// The font services of the platform layer. Defaults (drawing/text/
// font_services.cpp) do the least over the stand-in's GDI fonts.
// Adds a face per installed family to the list (TrueType, and Type 1 while
// gType1FontsEnabled).
using ListFontFamiliesFn = void (*)(TFontList& list);
extern ListFontFamiliesFn ListFontFamilies;
void DefaultListFontFamilies(TFontList& list);
// AddAvailableStyle for each face of a TrueType family; the first becomes
// the current style.
using ListFontStylesFn = void (*)(TFontSpec& font);
extern ListFontStylesFn ListFontStyles;
void DefaultListFontStyles(TFontSpec& font);
// Default: false (the stand-in has no Adobe Type Manager).
using IsATMAvailableFn = bool (*)();
extern IsATMAvailableFn IsATMAvailable;
bool DefaultIsATMAvailable();
// Find's second step: the part before the first "-" looked up with Find;
// without a "-" or a result, the list's default font (nil when none).
using LookupFontByNameFn = TFontSpec* (*)(TFontList& list, const RString& name);
extern LookupFontByNameFn LookupFontByName;
TFontSpec* DefaultLookupFontByName(TFontList& list, const RString& name);
// Whole points: measured 2,048 high and scaled by the whole size.
using GetFontMetricsFn = void (*)(const TFontSpec& font, std::int32_t* ascent, std::int32_t* descent,
                                  std::int32_t* internalLeading);
extern GetFontMetricsFn GetFontMetrics;
void DefaultGetFontMetrics(const TFontSpec& font, std::int32_t* ascent, std::int32_t* descent,
                           std::int32_t* internalLeading);
// A new kerning table for the font (RWinKerning by default).
using NewKerningTableFn = std::unique_ptr<RKerningTable> (*)(TFontSpec& font);
extern NewKerningTableFn NewKerningTable;
std::unique_ptr<RKerningTable> DefaultNewKerningTable(TFontSpec& font);
// The outline of one character and its advance (points); a character
// without an outline delivers no callbacks, a font that cannot be made
// leaves the advance as it was.
using GetCharOutlineFn = void (*)(const TTextCharAttr& character, const TFontSpec& font,
                                  const OutlineCallbacks& callbacks, RFixedPoint* advance, void* context);
extern GetCharOutlineFn GetCharOutline;
void DefaultGetCharOutline(const TTextCharAttr& character, const TFontSpec& font, const OutlineCallbacks& callbacks,
                           RFixedPoint* advance, void* context);

// The framework's progress display (TProgressTask). Defaults: none is
// running; Begin records its text, Report and End do nothing.
using ProgressRunningFn = bool (*)();
extern ProgressRunningFn ProgressRunning;
bool DefaultProgressRunning();
using BeginProgressFn = void (*)(std::int32_t total, const RString& text);
extern BeginProgressFn BeginProgress;
void DefaultBeginProgress(std::int32_t total, const RString& text);
const std::vector<std::string>& RecordedProgressTexts();
using ReportProgressFn = void (*)(std::int32_t done);
extern ReportProgressFn ReportProgress;
void DefaultReportProgress(std::int32_t done);
using EndProgressFn = void (*)();
extern EndProgressFn EndProgress;
void DefaultEndProgress();

// The drawing core's working transform (gWorkingTransform of the editing
// layer), which TextStyle::Set copies. Default: nil, the identity.
using WorkingTransformFn = const TransformHandle* (*)();
extern WorkingTransformFn WorkingTransform;
const TransformHandle* DefaultWorkingTransform();

}  // namespace seam

// ---- The application's options that duplication reads (AppOptions) ----
class TransformHandle;

namespace seam {

// The duplicate transform that copies and clones are placed with (Cut and
// Copy set the identity for their call, Repeat Transform the last
// transform). Default: a translation by (36, 36) points.
using DuplicateTransformFn = const TransformHandle& (*)();
extern DuplicateTransformFn DuplicateTransform;
const TransformHandle& DefaultDuplicateTransform();

}  // namespace seam

// ---- Pattern definitions, the open documents and the palettes ----
class ViewTransform;

namespace seam {

// AskText(title, prompt, in/out text of maximum length + 1 bytes, maximum
// length): the shell's modal text-input dialog; 1 when confirmed, 2
// otherwise. Default: 2 (cancelled), the text untouched.
using AskTextFn = int (*)(const char* title, const char* prompt, char* text, int maximum);
extern AskTextFn AskText;
int DefaultAskText(const char* title, const char* prompt, char* text, int maximum);

// TKestrinApplication::ForEachEditingView: calls back for every editing view
// of the open documents. Default: the current editing view, when there is
// one (CurrentEditingView).
using EditingViewVisitFn = void (*)(ViewTransform* view, void* data);
using ForEachEditingViewFn = void (*)(EditingViewVisitFn visit, void* data);
extern ForEachEditingViewFn ForEachEditingView;
void DefaultForEachEditingView(EditingViewVisitFn visit, void* data);

// Marks the document of the view's current folder modified. Default:
// nothing to mark (no documents).
using MarkViewDocumentModifiedFn = void (*)(ViewTransform* view);
extern MarkViewDocumentModifiedFn MarkViewDocumentModified;
void DefaultMarkViewDocumentModified(ViewTransform* view);

// The document identifier of the view (DocInfo). Default: 0, shared.
using ViewDocumentIdFn = std::uintptr_t (*)(ViewTransform* view);
extern ViewDocumentIdFn ViewDocumentId;
std::uintptr_t DefaultViewDocumentId(ViewTransform* view);

// TEditingView::SelectAll(on): selects or deselects every component of the
// view's document. Default: every top-level component of the view's list
// (EditingViewFirstObject) selected or deselected.
using SelectAllInViewFn = void (*)(ViewTransform* view, bool on);
extern SelectAllInViewFn SelectAllInView;
void DefaultSelectAllInView(ViewTransform* view, bool on);

// TPaintPalette::UpdatePatternList, TPaintPalette::UpdateGradientLists,
// TPaintPalette::UpdatePreview and RefreshGradientPalette. Defaults: no
// palettes, nothing to refresh.
using PaletteRefreshFn = void (*)();
extern PaletteRefreshFn UpdatePatternList;
extern PaletteRefreshFn UpdateGradientLists;
extern PaletteRefreshFn UpdatePaintPreview;
extern PaletteRefreshFn RefreshGradientPalette;
void DefaultPaletteRefresh();

}  // namespace seam
