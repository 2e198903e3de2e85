/*
 * Holds the function slots through which drawing code reaches views, tools, options and palettes,
 * each preset to a default that needs none of them. A call through a slot lands in the function
 * stored there last, or in the default until one is stored. The defaults keep no state and answer
 * nil, zero, false or empty, apart from the view bounds, which are a real area. The slots are
 * plain globals without a lock, so store into them while no other thread calls through them.
 */
#include "render/seams.h"

namespace seam {

HDC DefaultViewPortDC(RView*) { return nullptr; }
RRect16 DefaultViewPortVisibleRect(RView*) { return RRect16{}; }
RView* DefaultEditingViewMainView(ViewTransform*) { return nullptr; }
HWND DefaultViewNativeWindow(RView*) { return nullptr; }
RView* DefaultPannerPaletteView() { return nullptr; }
HDC DefaultPlatformPortDC(RWinPort*) { return nullptr; }

// constinit makes the compiler refuse a slot that needs code at start-up, so static initialisers
// in other source files already find a callable default here, not a null pointer.
constinit ViewPortDCFn ViewPortDC = DefaultViewPortDC;
constinit ViewPortVisibleRectFn ViewPortVisibleRect = DefaultViewPortVisibleRect;
constinit EditingViewMainViewFn EditingViewMainView = DefaultEditingViewMainView;
constinit ViewNativeWindowFn ViewNativeWindow = DefaultViewNativeWindow;
constinit PannerPaletteViewFn PannerPaletteView = DefaultPannerPaletteView;
constinit PlatformPortDCFn PlatformPortDC = DefaultPlatformPortDC;

RECT DefaultEditingViewBounds(ViewTransform*) { return RECT{0, 0, 1000, 1000}; }
std::uint16_t DefaultHandToolMouseState() { return 0; }
void DefaultForEachOtherPageView(ViewTransform*, OtherPageViewFn, void*) {}
void DefaultInvalidateWholeView(ViewTransform*) {}
GraphComp* DefaultEditingViewFirstObject(ViewTransform*) { return nullptr; }
constinit EditingViewBoundsFn EditingViewBounds = DefaultEditingViewBounds;
constinit HandToolMouseStateFn HandToolMouseState = DefaultHandToolMouseState;
constinit ForEachOtherPageViewFn ForEachOtherPageView = DefaultForEachOtherPageView;
constinit InvalidateWholeViewFn InvalidateWholeView = DefaultInvalidateWholeView;
constinit EditingViewFirstObjectFn EditingViewFirstObject = DefaultEditingViewFirstObject;

void DefaultToolBeforeRedraw(ViewTransform*, const RECT&) {}
void DefaultEditingViewUpdate(ViewTransform*, const RECT&) {}
// Leaves width and height unwritten: a caller may read them only after an answer of true.
bool DefaultEditingViewPaperSize(ViewTransform*, double*, double*) { return false; }
std::int32_t DefaultAppOptionLong(const char*) { return 0; }
void DefaultBeginBusy(const char*) {}
constinit ToolBeforeRedrawFn ToolBeforeRedraw = DefaultToolBeforeRedraw;
constinit EditingViewUpdateFn EditingViewUpdate = DefaultEditingViewUpdate;
constinit EditingViewPaperSizeFn EditingViewPaperSize = DefaultEditingViewPaperSize;
constinit AppOptionLongFn AppOptionLong = DefaultAppOptionLong;
constinit BeginBusyFn BeginBusy = DefaultBeginBusy;

bool DefaultReadIconImage(std::int16_t, const std::function<void(RPixelImage&)>&) { return false; }
PlatformPaletteInfo DefaultPlatformPalette() { return {}; }
constinit ReadIconImageFn ReadIconImage = DefaultReadIconImage;
constinit PlatformPaletteFn PlatformPalette = DefaultPlatformPalette;

}  // namespace seam
