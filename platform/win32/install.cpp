#include "platform/win32/install.h"

#include "core/seams.h"
#include "framework/seams.h"
#include "platform/win32/keys.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"

namespace {

RShell* NewWin32Shell(RApplication* application) { return new RWinShell(application); }

// No tablet is bound yet: events carry no pressure.
std::int16_t NoTabletPressure() { return -1; }

}  // namespace

void InstallWin32Services() {
    seam::NewPlatformShell = NewWin32Shell;
    seam::TakeCommandLineDocument = TakeWin32CommandLineDocument;
    seam::IsNativeModalDialogUp = IsInModalState;
    seam::IsWin32s = IsWin32s;
    seam::ReadTabletPressure = NoTabletPressure;
    seam::NewPlatformMenu = NewWinMenuBar;
    seam::PopUpMenuAtPoint = PopUpMenuAtPoint;
    seam::PopUpBarMenuAtPoint = PopUpBarMenuAtPoint;
    seam::PopUpCellMenuAtPoint = PopUpCellMenuAtPoint;
}
