// The least of the routines later parts of this layer build (README): the
// start and the end call them by their names already.

#include "platform/win32/later_drafts.h"

#include "core/timers.h"
#include "framework/handlers/commands.h"
#include "platform/win32/events.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"

void StartPlatformServices() {
    // The version word and the platform id; the palette and the cursor list follow.
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = sizeof(info);
    if (GetVersionExA(&info)) {
        Win32ShellState().windowsVersion = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
        Win32ShellState().platformId = info.dwPlatformId;
    }
}
void StopPlatformServices() {}
void InitSystemFonts() {}
void RegisterToolTipClass() {}
void BindCtl3d() {}
void UnbindCtl3d() {}
void RegisterDialogItemClasses() {}
void UnregisterDialogItemClasses() {}
void RegisterControlClasses() {}
void UnregisterControlClasses() {}
void RegisterColorButtonClass() {}
void UnregisterWindowClasses() {}
void DeleteAllImages() {}
namespace win32 {
void ShutdownPortLayer() {}
}  // namespace win32
bool RunFileDialog(bool, const char*, RFileTypeList*, RFile&, RFourCharCode&) { return false; }

RMenuHoverTracking& MenuHoverTracking() {
    static constinit RMenuHoverTracking tracking{};
    return tracking;
}

RPort* NewWindowPort(HDC) { return nullptr; }
HFONT SystemFont() { return static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); }
HFONT SystemFontBold() { return SystemFont(); }
HFONT SystemFontItalic() { return SystemFont(); }
HFONT SystemFontSmall() { return SystemFont(); }


LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == 2) RunDueTimers();
        if (wParam == 1) {
            POINT cursor{0, 0};
            GetCursorPos(&cursor);
            MenuHoverStep(cursor);
        }
        return 0;
    case WM_INITMENU:
        FrameInitMenu(window, reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_DRAWITEM:
        DrawOwnerDrawnItem(lParam);
        return TRUE;
    case WM_MEASUREITEM:
        MeasureOwnerDrawnItem(lParam);
        return TRUE;
    case WM_COMMAND:
    case WM_MENUSELECT: {
        // A pick of a pop-up or a window bar is the tracking's, not a command.
        LRESULT result = 0;
        if (FilterTrackingMessage(window, message, wParam, lParam, result)) return result;
        return DefWindowProcA(window, message, wParam, lParam);
    }
    case WM_CLOSE:
        // Closing the frame is the Quit command.
        PostMessageA(window, WM_COMMAND, kCommandQuit, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
