// Services that the editing layer needs from subsystems it may not call: the
// application framework, the platform layer and the application shell.
//
// The main view that shows an editing view is reached through the abstract
// class EditingViewOwner, which the shell's main view implements; a view
// without an owner (nil) works on its own and measures 1000 by 1000 pixels.
// Every other service is a function slot holding a default that does the
// least its callers need; the shell installs the real ones at start-up and
// tests install their own with RSeamOverride (core/seams.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/rect.h"
#include "core/seams.h"
#include "platform/winapi/winapi.h"

class Layer;
class StrkDefComp;
class TEditingView;
class TKestrinDocument;
class TransformHandle;
class ViewTransform;

// The main document view behind an editing view (its window, visibility,
// invalidation, scrolling, zoom pop-up and status view).
class EditingViewOwner {
public:
    virtual ~EditingViewOwner() = default;

    // The view's visible area as a port rectangle, empty when nothing shows.
    virtual RRect16 PortVisibleRect() const = 0;
    // The view and all its superviews are shown.
    virtual bool IsVisible() const = 0;
    // The native window of the view's window (nil when it has none).
    virtual HWND NativeWindow() const = 0;
    // Invalidate or validate a rectangle in the native window (nothing while
    // the view is hidden).
    virtual void InvalidateRect(const RRect16& rect) = 0;
    virtual void ValidateRect(const RRect16& rect) = 0;
    // Draws the device rectangle at once.
    virtual void DrawRectNow(const RECT& rect) = 0;
    // The scroll extent, content origin and rulers follow the view's mapping.
    virtual void UpdateScrollExtent() = 0;
    // The zoom pop-up 'ZOOP' of the window shows the scale.
    virtual void ShowZoom(double scale) = 0;
    // Sets the editing view's zoom (when it differs), its extent, the pop-up
    // and redraws.
    virtual void SetZoom(double zoom) = 0;
    // Scrolls so that the content is centred.
    virtual void CenterContent() = 0;
    // The window's status view 'PSt ' shows the text.
    virtual void SetStatusText(const char* text) = 0;
    // Makes the view's drawing port current.
    virtual void Focus() = 0;
};

namespace seam {

// ---- The application's options (AppOptions), by key ----

// A numeric option by its key (letter case ignored): flags and counts as
// whole numbers, the others as they are. Default: the program's defaults for
// every key (gridspace 36, alignsep 8, KeyBdTranslate 1, ToolConstrain 8,
// Undolevel 10, PaperType 2, UsePressure 1, ...), 0 for an unknown key.
using OptionValueFn = double (*)(const char* key);
extern OptionValueFn OptionValue;
double DefaultOptionValue(const char* key);

// Sets a numeric option. Default: kept beside the defaults, for the process.
using SetOptionValueFn = void (*)(const char* key, double value);
extern SetOptionValueFn SetOptionValue;
void DefaultSetOptionValue(const char* key, double value);
// Forgets what the default setter kept (tests).
void ResetDefaultOptions();

// The duplicate transform of the options, which the editor may replace for
// one call. Default: a record of its own, a translation by (36, 36).
using OptionDuplicateTransformFn = TransformHandle& (*)();
extern OptionDuplicateTransformFn OptionDuplicateTransform;
TransformHandle& DefaultOptionDuplicateTransform();

// ---- The platform layer ----

// The platform layer's SetCursorById for the editor: a standard cursor or a
// cursor resource. (The framework has a slot of that name of its own; the
// shell installs the same function into both.) Default: the id is
// remembered (RecordedCursorIds), nothing is shown.
using SetEditorCursorFn = void (*)(std::int16_t id);
extern SetEditorCursorFn SetEditorCursor;
void DefaultSetEditorCursor(std::int16_t id);
// The ids the default has been given, oldest first.
const std::vector<std::int16_t>& RecordedCursorIds();
void ClearRecordedCursorIds();

// ---- The shell's palettes ----

// TLayerWin::UpdateLayerList, TPaintPalette::UpdatePages and
// TTextPalette::Refresh, each of the palette when it exists. Defaults:
// nothing, there are no palettes.
using PaletteUpdateFn = void (*)();
extern PaletteUpdateFn UpdateLayerList;
extern PaletteUpdateFn UpdatePaintPages;
extern PaletteUpdateFn RefreshTextPalette;
void DefaultPaletteUpdate();

// The paint palette's SyncWithEditState and the text palette's
// MarkForRefresh (each with its flag), after the current attributes were
// gathered from the selection. Defaults: nothing, there are no palettes.
using PaletteSyncFn = void (*)(bool flag);
extern PaletteSyncFn SyncPaintPalette;
extern PaletteSyncFn MarkTextPaletteForRefresh;
void DefaultPaletteSync(bool flag);

// The panner palette's SetTargetView: the main view of the owner (nil:
// none). Default: nothing, there is no panner.
using SetPannerTargetFn = void (*)(EditingViewOwner* owner);
extern SetPannerTargetFn SetPannerTarget;
void DefaultSetPannerTarget(EditingViewOwner* owner);

// ---- The tools' shell services ----

// Whether the layers palette's current layer refuses new objects (locked or
// hidden); tools that add objects are blocked then. Default: false, there
// is no palette.
using CurrentLayerRefusesObjectsFn = bool (*)();
extern CurrentLayerRefusesObjectsFn CurrentLayerRefusesObjects;
bool DefaultCurrentLayerRefusesObjects();

// The toolbars' SelectTool: shows the tool command as the selected button
// of every toolbar, redrawn at once when asked. Default: nothing shown.
using SelectToolInToolbarsFn = void (*)(std::int32_t command, bool redraw);
extern SelectToolInToolbarsFn SelectToolInToolbars;
void DefaultSelectToolInToolbars(std::int32_t command, bool redraw);

// The platform layer's IsLeftButtonDown for the tools (the framework has a
// slot of that name of its own; the shell installs the same function into
// both). Default: false.
using EditorLeftButtonDownFn = bool (*)();
extern EditorLeftButtonDownFn EditorLeftButtonDown;
bool DefaultEditorLeftButtonDown();

// The text palette's window shown and raised above the other windows
// without being activated (the Text tool's activation). Default: nothing,
// there is no palette.
using ShowTextPaletteFn = void (*)();
extern ShowTextPaletteFn ShowTextPalette;
void DefaultShowTextPalette();

// The application's new document of kind 900, a stroke definition's: made
// from gPendingStrokeDefinition (editing/document/stroke_document.h), which
// it takes; answers the editing view of the new document's first page, or
// nil. Default: nil, there is no application.
using NewStrokeDocumentFn = TEditingView* (*)();
extern NewStrokeDocumentFn NewStrokeDocument;
TEditingView* DefaultNewStrokeDocument();

// The owner's stroke slider 'SSld' reloaded from the document of its
// editing view (after an undo or redo on a stroke page). Default: nothing,
// there is no slider.
using ReloadStrokeSliderFn = void (*)(EditingViewOwner* owner);
extern ReloadStrokeSliderFn ReloadStrokeSlider;
void DefaultReloadStrokeSlider(EditingViewOwner* owner);

// ---- The shell's stroke library and the program's folders ----

// The stroke library browser's OpenStrokeLibrary on the strokes folder (a
// full path ending with its separator, nil when it has none) and its
// CloseStrokeLibrary. Defaults: nothing, there is no browser.
using OpenStrokeLibraryFn = void (*)(const char* folder);
extern OpenStrokeLibraryFn OpenStrokeLibrary;
void DefaultOpenStrokeLibrary(const char* folder);
using CloseStrokeLibraryFn = void (*)();
extern CloseStrokeLibraryFn CloseStrokeLibrary;
void DefaultCloseStrokeLibrary();

// The stroke library's LoadStroke: the stroke definition of the name, from
// the stroke file of that name when one is given (nil: the library's own).
// Default: the stroke store's definition of the name for the current
// document (nil when it has none; the file name is not read).
using LoadStrokeFn = StrkDefComp* (*)(const char* name, const char* fileName);
extern LoadStrokeFn LoadStroke;
StrkDefComp* DefaultLoadStroke(const char* name, const char* fileName);

// The options' quick strokes (the shell keeps them under "QuickStrk"): for
// each of the 20 slots the definition, its name and its stroke file's name
// (heap copies, nil when unset). Default: a table of the program's own, in
// memory only.
struct QuickStrokeTable {
    static constexpr int kCount = 20;
    StrkDefComp* definitions[kCount] = {};
    std::unique_ptr<char[]> names[kCount];
    std::unique_ptr<char[]> fileNames[kCount];
};
using QuickStrokesFn = QuickStrokeTable& (*)();
extern QuickStrokesFn QuickStrokes;
QuickStrokeTable& DefaultQuickStrokes();

// The folder of the program file, ending with its separator: the defaults
// files lie there. Default: the current folder.
using ProgramFolderFn = std::string (*)();
extern ProgramFolderFn ProgramFolder;
std::string DefaultProgramFolder();

// The platform's file specification of a path: a relative path made full,
// and a folder given its final separator when it has none ("/" and "\" both
// count). Default: against the current folder.
using MakeFullPathFn = std::string (*)(const char* path, bool isFolder);
extern MakeFullPathFn MakeFullPath;
std::string DefaultMakeFullPath(const char* path, bool isFolder);

// ---- The object menu's dialogs and the shell's commands ----

// The Select Same dialog (View 1012): on OK the flags of its checked boxes
// (1 'Strk', 4 'STyp', 8 'FTyp'), kDialogCancelled otherwise; raises -5 when
// the dialog cannot be built. Default: cancelled (there is no dialog).
inline constexpr int kDialogCancelled = -1;
using SelectSameDialogFn = int (*)();
extern SelectSameDialogFn SelectSameDialog;
int DefaultSelectSameDialog();

// The Layer Options dialog (View 2402, TLayerInfoDialog) over the layer:
// kLayerDialogApplied when OK applied its fields to the layer, 0 when it was
// closed otherwise (or could not be bound to the layer), kLayerDialogNotBuilt
// when it could not be built. Default: 0, closed (there is no dialog).
inline constexpr int kLayerDialogApplied = 1;
inline constexpr int kLayerDialogNotBuilt = -1;
using LayerOptionsDialogFn = int (*)(ViewTransform* view, Layer* layer);
extern LayerOptionsDialogFn LayerOptionsDialog;
int DefaultLayerOptionsDialog(ViewTransform* view, Layer* layer);

// The layers palette's redraw (TLayerWin's refresh). Default: nothing.
extern PaletteUpdateFn RedrawLayersPalette;

// The shell's TEditingView::BlendSelection over the view (its dialog, View
// 9210, and the blends; it names the undo action itself). Default: nothing.
using BlendSelectionFn = void (*)(ViewTransform* view);
extern BlendSelectionFn BlendSelection;
void DefaultBlendSelection(ViewTransform* view);

// OpenPalette9200: a new window of View 9200. Default: nothing.
extern PaletteUpdateFn OpenPalette9200;

// The framework's Save command (30) made for the drawing document and run at
// once. Default: nothing (there are no drawing documents).
using SaveDocumentFn = void (*)(TKestrinDocument* document);
extern SaveDocumentFn SaveDocument;
void DefaultSaveDocument(TKestrinDocument* document);

// Services of the owner's window: RWindow::RequestClose; the keyboard
// target (REventHandler::MakeTarget of the main view); the definition
// controls "DefP" and "Defn" refreshed when the window has either.
// Defaults: nothing (there is no window).
using OwnerServiceFn = void (*)(EditingViewOwner* owner);
extern OwnerServiceFn RequestClose;
extern OwnerServiceFn MakeTarget;
extern OwnerServiceFn RefreshDefinitionControls;
void DefaultOwnerService(EditingViewOwner* owner);

}  // namespace seam

// ---- The transform palette's parameter block and the layers palette's
// follow-selection flag (the selection tools; editing/tools/transform_params.cpp)
// ----

// The parameters of the transform palette, shared with the transform tools:
// one group per kind, doubles, angles in degrees, with the kind shown.
struct TransformParams {
    static constexpr std::int32_t kTranslation = 1;
    static constexpr std::int32_t kRotation = 2;
    static constexpr std::int32_t kShear = 4;
    static constexpr std::int32_t kMirror = 8;
    static constexpr std::int32_t kScale = 16;

    double translation[2] = {0.0, 0.0};         // x, y
    double rotation[3] = {0.0, 0.0, 0.0};       // centre x, centre y, angle
    double shear[4] = {0.0, 0.0, 0.0, 0.0};     // centre x, centre y, angle, amount
    double mirror[3] = {0.0, 0.0, 0.0};         // x, y, axis angle
    double scale[4] = {0.0, 0.0, 1.0, 1.0};     // centre x, centre y, sx, sy
    // The kind shown (one of the kinds above; 0 none).
    std::int32_t currentKind = 0;

    // The group of one kind (centre and values).
    void GetRotation(double out[3]) const;
    void GetShear(double out[4]) const;
    void GetMirror(double out[3]) const;
    void GetScale(double out[4]) const;
    // Copies the kind's group from source and shows the kind; the palette
    // is redrawn. Another kind changes nothing.
    void SetCurrentKind(std::int32_t kind, const TransformParams& source);
    // The whole block and the kind shown put back; the palette is redrawn.
    void SetAll(std::int32_t kind, const TransformParams& block);
};

namespace seam {

// The transform palette's block, and its redraw. Defaults: a block of the
// editing layer's own (everything 0, the scale factors 1.0), nothing to
// redraw, so the tools work without a palette.
using TransformPaletteParamsFn = TransformParams& (*)();
extern TransformPaletteParamsFn TransformPaletteParams;
TransformParams& DefaultTransformPaletteParams();
using RedrawTransformPaletteFn = void (*)();
extern RedrawTransformPaletteFn RedrawTransformPalette;
void DefaultRedrawTransformPalette();

// The layers palette's follow-selection flag: set by a selection tool's
// press, read and cleared by the selection census (the selection's layer
// becomes current). Defaults: there is no palette, so setting keeps nothing
// and reading answers false.
using SetLayerFollowsSelectionFn = void (*)(bool on);
extern SetLayerFollowsSelectionFn SetLayerFollowsSelection;
void DefaultSetLayerFollowsSelection(bool on);
using LayerFollowsSelectionFn = bool (*)();
extern LayerFollowsSelectionFn LayerFollowsSelection;
bool DefaultLayerFollowsSelection();

}  // namespace seam
