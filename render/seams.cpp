#include "render/seams.h"

namespace seam {

HDC DefaultViewPortDC(RView*) { return nullptr; }
RRect16 DefaultViewPortVisibleRect(RView*) { return RRect16{}; }
RView* DefaultEditingViewMainView(ViewTransform*) { return nullptr; }
HWND DefaultViewNativeWindow(RView*) { return nullptr; }
RView* DefaultPannerPaletteView() { return nullptr; }
HDC DefaultPlatformPortDC(RWinPort*) { return nullptr; }

constinit ViewPortDCFn ViewPortDC = DefaultViewPortDC;
constinit ViewPortVisibleRectFn ViewPortVisibleRect = DefaultViewPortVisibleRect;
constinit EditingViewMainViewFn EditingViewMainView = DefaultEditingViewMainView;
constinit ViewNativeWindowFn ViewNativeWindow = DefaultViewNativeWindow;
constinit PannerPaletteViewFn PannerPaletteView = DefaultPannerPaletteView;
constinit PlatformPortDCFn PlatformPortDC = DefaultPlatformPortDC;

bool DefaultReadIconImage(std::int16_t, const std::function<void(RPixelImage&)>&) { return false; }
PlatformPaletteInfo DefaultPlatformPalette() { return {}; }
constinit ReadIconImageFn ReadIconImage = DefaultReadIconImage;
constinit PlatformPaletteFn PlatformPalette = DefaultPlatformPalette;

}  // namespace seam
