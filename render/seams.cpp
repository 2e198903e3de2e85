#include "render/seams.h"

namespace seam {

HDC DefaultViewPortDC(RView*) { return nullptr; }
RRect16 DefaultViewPortVisibleRect(RView*) { return RRect16{}; }
RView* DefaultEditingViewMainView(TEditingView*) { return nullptr; }
HDC DefaultPlatformPortDC(RWinPort*) { return nullptr; }

constinit ViewPortDCFn ViewPortDC = DefaultViewPortDC;
constinit ViewPortVisibleRectFn ViewPortVisibleRect = DefaultViewPortVisibleRect;
constinit EditingViewMainViewFn EditingViewMainView = DefaultEditingViewMainView;
constinit PlatformPortDCFn PlatformPortDC = DefaultPlatformPortDC;

bool DefaultReadIconImage(std::int16_t, const std::function<void(RPixelImage&)>&) { return false; }
PlatformPaletteInfo DefaultPlatformPalette() { return {}; }
constinit ReadIconImageFn ReadIconImage = DefaultReadIconImage;
constinit PlatformPaletteFn PlatformPalette = DefaultPlatformPalette;

}  // namespace seam
