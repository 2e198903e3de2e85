#include "platform/win32/install.h"

#include "core/seams.h"
#include "framework/seams.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/file_spec.h"
#include "platform/win32/keys.h"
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
    seam::NewPlatformFileSpec = NewWin32FileSpec;
    seam::NewPlatformDirIterator = NewWin32DirIterator;
}
