// Services that the port layer needs from subsystems it may not call: the
// application framework's views (their drawing ports), the editing view's
// owner and the platform layer's drawing ports.
//
// Each is a function slot with a default that works without those
// subsystems; the owner installs the real one at start-up, tests install
// their own with RSeamOverride (core/seams.h).
#pragma once

#include "core/rect.h"
#include "core/seams.h"
#include "platform/winapi/winapi.h"

class RView;         // a view of the application framework
class TEditingView;  // the editing view of the document editing layer
class RWinPort;      // a drawing port of the Win32 platform layer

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
using EditingViewMainViewFn = RView* (*)(TEditingView* view);
extern EditingViewMainViewFn EditingViewMainView;
RView* DefaultEditingViewMainView(TEditingView* view);

// The device context of a platform drawing port. Default: nil.
using PlatformPortDCFn = HDC (*)(RWinPort* port);
extern PlatformPortDCFn PlatformPortDC;
HDC DefaultPlatformPortDC(RWinPort* port);

}  // namespace seam
