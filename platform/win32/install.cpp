/*
 * Connects the framework's service slots to their Win32 bodies. InstallWin32Services only assigns,
 * so the work happens later, when other code calls through a slot; it therefore has to run before
 * anything relies on these bodies. Most slots take a function of another Win32 module directly,
 * while the small adapters here fit the cases where the framework passes a view or a native window
 * and Windows needs a handle.
 */
#include "platform/win32/install.h"

#include "core/seams.h"
#include "framework/seams.h"
#include "framework/views/view.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/controls.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/file_dialogs.h"
#include "platform/win32/file_spec.h"
#include "platform/win32/help.h"
#include "platform/win32/image.h"
#include "platform/win32/keys.h"
#include "platform/win32/port.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/text_edit.h"
#include "platform/win32/text_style_fonts.h"
#include "platform/win32/tooltips.h"
#include "platform/win32/printer.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"
#include "render/seams.h"

namespace {

// The slot's callers see just an RShell, so this is the place that decides on the concrete class.
// The object comes from plain new, and this function keeps no copy of the pointer.
RShell* NewWin32Shell(RApplication* application) { return new RWinShell(application); }

// No tablet is bound yet: events carry no pressure.
std::int16_t NoTabletPressure() { return -1; }

// A view draws through its window's port, which is one of this layer's.
HDC ViewDC(RView* view) {
    if (!view) return nullptr;
    // The cast gives null for a port of another class, and WinPortDC is then called with that
    // null.
    return WinPortDC(dynamic_cast<RWinPort*>(view->DrawingPort()));
}

// Without a view the result is a default rectangle, so callers need no null check of their own.
RRect16 ViewVisibleRect(RView* view) { return view ? view->PortVisibleRect() : RRect16{}; }

void Win32DialogBaseUnits(std::int16_t& width, std::int16_t& height) {
    // The unqualified name is the Windows function, not the seam slot that this body is installed
    // in; calling the slot here would recurse. Windows packs both units into one value, so
    // 0x00100008 gives width 8 and height 16.
    const LONG units = GetDialogBaseUnits();
    width = static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(units)));
    height = static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(units)));
}

// The menus find the window a pop-up belongs to through its native window.
HWND Win32NativeWindowHandle(RNativeWindow* window) {
    // A null window and one that is not an RWinWindow both end as a null handle.
    auto* native = dynamic_cast<RWinWindow*>(window);
    return native ? native->Handle() : nullptr;
}

// Goes from view to native window to handle; a view that has no native window also gives null,
// through the cast in Win32NativeWindowHandle.
HWND Win32ViewNativeWindow(RView* view) { return view ? Win32NativeWindowHandle(view->NativeWindow()) : nullptr; }

// Gathers the palette's handle, entries and count in one call, so that they belong together.
seam::PlatformPaletteInfo Win32PlatformPalette() {
    seam::PlatformPaletteInfo info;
    ScreenPaletteEntries(info.handle, info.entries, info.entryCount);
    return info;
}

}  // namespace

void InstallWin32Services() {
    // This slot lies outside the seam namespace, unlike the others, and shares its body with the
    // view lookup above.
    NativeWindowHandle = Win32NativeWindowHandle;
    seam::NewPlatformShell = NewWin32Shell;
    seam::TakeCommandLineDocument = TakeWin32CommandLineDocument;
    // The answer comes from the modal state byte, so it is true while an RModalState guard or
    // SetModalStateByte holds a non-zero value.
    seam::IsNativeModalDialogUp = IsInModalState;
    seam::IsWin32s = IsWin32s;
    seam::ReadTabletPressure = NoTabletPressure;
    seam::NewPlatformPort = NewWinPlatformPort;
    seam::ScreenPort = WinScreenPort;
    seam::FontForTextStyle = InstalledFontForTextStyle;
    seam::TextStyleLineHeight = LineHeightForTextStyle;
    seam::PlatformPortDC = WinPortDC;
    // Takes a view where PlatformPortDC takes a port; both end in WinPortDC.
    seam::ViewPortDC = ViewDC;
    seam::ViewPortVisibleRect = ViewVisibleRect;
    // Where slot and body share a name, as here, the qualifier on the left is what tells them
    // apart.
    seam::ShowHelp = ShowHelp;
    seam::ShowMissingDataFileMessage = ShowMissingDataFileMessage;
    seam::AlertBeep = AlertBeep;
    seam::ShowToolTip = ShowToolTip;
    seam::HideToolTip = HideToolTip;
    seam::NewPlatformFileSpec = NewWin32FileSpec;
    seam::NewPlatformDirIterator = NewWin32DirIterator;

    seam::NewPlatformWindow = NewWin32PlatformWindow;
    seam::NextWindowBehind = NextWin32WindowBehind;
    seam::FindWindowAtPoint = Win32FindWindowAtPoint;
    seam::BeginWindowPosBatch = BeginWin32WindowPosBatch;
    seam::EndWindowPosBatch = EndWin32WindowPosBatch;
    seam::GetModifierKeys = Win32GetModifierKeys;
    seam::IsLeftButtonDown = Win32IsLeftButtonDown;
    seam::IsRightButtonDown = Win32IsRightButtonDown;
    seam::IsButtonStillDown = Win32IsButtonStillDown;
    seam::WasEscapePressed = Win32WasEscapePressed;
    seam::GetMouseScreenPosition = Win32GetMouseScreenPosition;
    seam::SetCursorById = Win32SetCursorById;
    seam::GetDialogBaseUnits = Win32DialogBaseUnits;
    seam::GetScreenBounds = Win32GetScreenBounds;
    seam::GetDesktopBounds = Win32GetDesktopBounds;
    seam::GetMDIClientRect = Win32GetMDIClientRect;
    seam::GetZoomedFrameOrigin = Win32GetZoomedFrameOrigin;
    seam::CurrentTicks = Win32CurrentTicks;
    seam::ViewNativeWindow = Win32ViewNativeWindow;
    seam::PlatformPalette = Win32PlatformPalette;
    seam::NewPlatformMenu = NewWinMenuBar;
    seam::PopUpMenuAtPoint = PopUpMenuAtPoint;
    seam::PopUpBarMenuAtPoint = PopUpBarMenuAtPoint;
    seam::PopUpCellMenuAtPoint = PopUpCellMenuAtPoint;
    seam::NewPlatformClipboard = NewWin32Clipboard;
    seam::NewPlatformDialog = NewWinDialogTemplate;
    seam::PickColorWithDialog = PickColorWithDialog;
    seam::NewPlatformFolderDialog = NewWinFolderDialog;
    seam::NewPlatformMultiFileDialog = NewWinMultiFileDialog;
    seam::NewPlatformControl = NewWinPlatformControl;
    seam::NewPlatformTextEdit = NewWinPlatformTextEdit;
    seam::CaretBlinkTicks = WinCaretBlinkTicks;
    seam::NewPlatformImage = NewWinPlatformImage;
    seam::GetStandardColorTable = WinStandardColorTable;
    seam::ReadIconImage = WinReadIconImage;
    seam::NewPlatformPrinter = NewWinPlatformPrinter;
}
