#include "platform/win32/install.h"

#include "core/seams.h"
#include "framework/seams.h"
#include "framework/views/view.h"
#include "platform/win32/port.h"
#include "platform/win32/text_style_fonts.h"
#include "platform/win32/tooltips.h"
#include "platform/win32/help.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/file_spec.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "render/seams.h"

namespace {

RShell* NewWin32Shell(RApplication* application) { return new RWinShell(application); }

// No tablet is bound yet: events carry no pressure.
std::int16_t NoTabletPressure() { return -1; }

// A view draws through its window's port, which is one of this layer's.
HDC ViewDC(RView* view) {
    if (!view) return nullptr;
    return WinPortDC(dynamic_cast<RWinPort*>(view->DrawingPort()));
}

RRect16 ViewVisibleRect(RView* view) { return view ? view->PortVisibleRect() : RRect16{}; }

}  // namespace

void InstallWin32Services() {
    seam::NewPlatformShell = NewWin32Shell;
    seam::TakeCommandLineDocument = TakeWin32CommandLineDocument;
    seam::IsNativeModalDialogUp = IsInModalState;
    seam::IsWin32s = IsWin32s;
    seam::ReadTabletPressure = NoTabletPressure;
    seam::NewPlatformPort = NewWinPlatformPort;
    seam::ScreenPort = WinScreenPort;
    seam::FontForTextStyle = InstalledFontForTextStyle;
    seam::TextStyleLineHeight = LineHeightForTextStyle;
    seam::PlatformPortDC = WinPortDC;
    seam::ViewPortDC = ViewDC;
    seam::ViewPortVisibleRect = ViewVisibleRect;
    seam::ShowHelp = ShowHelp;
    seam::ShowMissingDataFileMessage = ShowMissingDataFileMessage;
    seam::AlertBeep = AlertBeep;
    seam::ShowToolTip = ShowToolTip;
    seam::HideToolTip = HideToolTip;
    seam::NewPlatformFileSpec = NewWin32FileSpec;
    seam::NewPlatformDirIterator = NewWin32DirIterator;
}
