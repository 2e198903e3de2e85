// Services that the port layer needs from subsystems it may not call: the
// application framework's views (their drawing ports), the editing view's
// owner and the platform layer's drawing ports.
//
// Each is a function slot with a default that works without those
// subsystems; the owner installs the real one at start-up, tests install
// their own with RSeamOverride (core/seams.h).
#pragma once

#include <cstdint>
#include <functional>

#include "core/rect.h"
#include "core/seams.h"
#include "platform/winapi/winapi.h"

class RView;         // a view of the application framework
class ViewTransform;  // the editing view of the document editing layer derives from it
class RWinPort;      // a drawing port of the Win32 platform layer
class RPixelImage;   // the framework's image (core/seams.h)
class GraphComp;     // a component of the drawing model

namespace seam {

// The device context of a view's drawing port. Default: nil (no views).
using ViewPortDCFn = HDC (*)(RView* view);
extern ViewPortDCFn ViewPortDC;
HDC DefaultViewPortDC(RView* view);

// The visible area of a view as a 16-bit port rectangle, empty when nothing is
// visible. Default: empty.
using ViewPortVisibleRectFn = RRect16 (*)(RView* view);
extern ViewPortVisibleRectFn ViewPortVisibleRect;
RRect16 DefaultViewPortVisibleRect(RView* view);

// The main view that owns an editing view. Default: nil.
using EditingViewMainViewFn = RView* (*)(ViewTransform* view);
extern EditingViewMainViewFn EditingViewMainView;
RView* DefaultEditingViewMainView(ViewTransform* view);

// The native window handle of the framework window that shows a view; nil
// when the view has no window or the window has no native one. Default: nil.
using ViewNativeWindowFn = HWND (*)(RView* view);
extern ViewNativeWindowFn ViewNativeWindow;
HWND DefaultViewNativeWindow(RView* view);

// The panner palette's view, the second place where a drawing pass looks for
// pending input; nil while there is no panner palette. Default: nil.
using PannerPaletteViewFn = RView* (*)();
extern PannerPaletteViewFn PannerPaletteView;
RView* DefaultPannerPaletteView();

// ---- The editing view's picture cache (picture_cache.h) ----

// TEditingView::ViewBounds: (0, 0, width, height) of the owning main view's
// content. Default: (0, 0, 1000, 1000), a view without an owner.
using EditingViewBoundsFn = RECT (*)(ViewTransform* view);
extern EditingViewBoundsFn EditingViewBounds;
RECT DefaultEditingViewBounds(ViewTransform* view);

// The mouse-sequence state of the tool box's Hand tool while it is the
// active tool (0 when it is not, or when no press or drag is in progress).
// Default: 0.
using HandToolMouseStateFn = std::uint16_t (*)();
extern HandToolMouseStateFn HandToolMouseState;
std::uint16_t DefaultHandToolMouseState();

// Calls back for every other editing view that shows the same document page
// as the view (the views of the folders linked with its current folder),
// each after it refreshed its handle on the document's object list.
// Default: there are no other views.
using OtherPageViewFn = void (*)(ViewTransform* other, void* data);
using ForEachOtherPageViewFn = void (*)(ViewTransform* view, OtherPageViewFn callback, void* data);
extern ForEachOtherPageViewFn ForEachOtherPageView;
void DefaultForEachOtherPageView(ViewTransform* view, OtherPageViewFn callback, void* data);

// TEditingView::InvalidateArea of the whole view, picture included.
// Default: nothing to invalidate.
using InvalidateWholeViewFn = void (*)(ViewTransform* view);
extern InvalidateWholeViewFn InvalidateWholeView;
void DefaultInvalidateWholeView(ViewTransform* view);

// The first component of the document's object list that the view shows.
// Default: nil.
using EditingViewFirstObjectFn = GraphComp* (*)(ViewTransform* view);
extern EditingViewFirstObjectFn EditingViewFirstObject;
GraphComp* DefaultEditingViewFirstObject(ViewTransform* view);

// ---- The editing view's drawing pass (view_drawing.h) ----

// Tool::BeforeRedraw of the tool box's active tool (its current tool, or its
// default tool when none is current), told the rectangle about to be drawn.
// Default: there is no tool.
using ToolBeforeRedrawFn = void (*)(ViewTransform* view, const RECT& rect);
extern ToolBeforeRedrawFn ToolBeforeRedraw;
void DefaultToolBeforeRedraw(ViewTransform* view, const RECT& rect);

// TEditingView::Update: the rectangle refreshed from the picture and the
// tool's feedback drawn again. Default: nothing to refresh.
using EditingViewUpdateFn = void (*)(ViewTransform* view, const RECT& rect);
extern EditingViewUpdateFn EditingViewUpdate;
void DefaultEditingViewUpdate(ViewTransform* view, const RECT& rect);

// The paper width and height in points of the document the view shows;
// false without a document. Default: false.
using EditingViewPaperSizeFn = bool (*)(ViewTransform* view, double* width, double* height);
extern EditingViewPaperSizeFn EditingViewPaperSize;
bool DefaultEditingViewPaperSize(ViewTransform* view, double* width, double* height);

// A 32-bit entry of the application's options (AppOptions) by its key, 0
// when it is not set. Default: 0, no options are loaded.
using AppOptionLongFn = std::int32_t (*)(const char* key);
extern AppOptionLongFn AppOptionLong;
std::int32_t DefaultAppOptionLong(const char* key);

// EdState::BeginBusy: the busy cursor with its text. Default: nothing shown.
using BeginBusyFn = void (*)(const char* text);
extern BeginBusyFn BeginBusy;
void DefaultBeginBusy(const char* text);

// The device context of a platform drawing port. Default: nil.
using PlatformPortDCFn = HDC (*)(RWinPort* port);
extern PlatformPortDCFn PlatformPortDC;
HDC DefaultPlatformPortDC(RWinPort* port);

// Reads the 'icl8' icon resource of that id from the resource data file into
// a new platform image (32 x 32 pixels of 8 bits, with the colour table that
// icons index), runs body on it and deletes the image. Answers false, without
// running body, when the icon cannot be read. Default: false, since the
// resource file reader is not connected yet (no icon can be read).
using ReadIconImageFn = bool (*)(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body);
extern ReadIconImageFn ReadIconImage;
bool DefaultReadIconImage(std::int16_t resourceId, const std::function<void(RPixelImage&)>& body);

// The platform layer's application palette on palette displays: its handle
// (which the platform layer keeps and deletes) and its logical entries.
// Default: none (handle nil, no entries).
struct PlatformPaletteInfo {
    HPALETTE handle = nullptr;
    const PALETTEENTRY* entries = nullptr;
    std::uint32_t entryCount = 0;
};
using PlatformPaletteFn = PlatformPaletteInfo (*)();
extern PlatformPaletteFn PlatformPalette;
PlatformPaletteInfo DefaultPlatformPalette();

}  // namespace seam
