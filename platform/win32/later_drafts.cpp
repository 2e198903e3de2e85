// The least of the routines later parts of this layer build (README): the
// start and the end call them by their names already.

#include "platform/win32/later_drafts.h"

#include "core/timers.h"
#include "framework/handlers/commands.h"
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
void RegisterDialogItemClasses() {}
void UnregisterDialogItemClasses() {}
void RegisterControlClasses() {}
void UnregisterControlClasses() {}
void RegisterColorButtonClass() {}
void UnregisterWindowClasses() {}
void ApplyMenuAccelerators(MSG&) {}
void DeleteAllImages() {}
HDC ImageMemoryDC(RImage&) { return nullptr; }
bool RunFileDialog(bool, const char*, RFileTypeList*, RFile&, RFourCharCode&) { return false; }

RMenuHoverTracking& MenuHoverTracking() {
    static constinit RMenuHoverTracking tracking{};
    return tracking;
}
void MenuHoverStep(POINT) {}


HMENU BuildWindowSystemMenu(HWND) { return nullptr; }
void AppendContextMenu(HWND, std::int16_t, HMENU) {}
void TrackSystemMenu(HWND, std::int16_t, HMENU, POINT) {}
void ShowWindowContextMenu(HWND, POINT) {}
void PrepareFrameSystemMenu(HWND) {}

LRESULT FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_TIMER:
        if (wParam == 2) RunDueTimers();
        return 0;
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
