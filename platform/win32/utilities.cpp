// The tick clock, mouse and keyboard queries, the system queries, the
// rectangles of the screen, the desktop and the MDI client, and the start and
// stop of the platform services.

#include "platform/win32/utilities.h"

#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/ctl3d.h"
#include "platform/win32/events.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window_table.h"

// Returns a reference, so the same call serves to read and to set the view under the pointer; null
// means none.
RView*& HoverView() {
    static constinit RView* view = nullptr;
    return view;
}

RViewRef* GetHoverViewRef() {
    // A reference, not the view itself: the view may go while the holder waits.
    RView* view = HoverView();
    RViewRef* ref = view ? seam::GetViewRef(view) : nullptr;
    // The added count belongs to the caller, who gives it back through ReleaseViewRef.
    if (ref) seam::ViewRefAddRef(ref);
    return ref;
}

// Gives back the count taken by GetHoverViewRef. The focus call comes before the release, since
// the reference may not outlive it, and clearing the caller's pointer makes a repeated call do
// nothing.
void ReleaseViewRef(RViewRef*& ref) {
    if (!ref) return;
    seam::ViewRefFocus(ref);
    seam::ViewRefRelease(ref);
    ref = nullptr;
}

// One tick is 16 ms, so a second is about 62 ticks. The shift leaves 28 bits: the count returns to
// 0 after 0x0FFFFFFF.
std::uint32_t Win32CurrentTicks() { return GetTickCount() >> 4; }

std::uint32_t CurrentSeconds() { return GetTickCount() / 1000; }

bool Win32IsLeftButtonDown() { return Win32InputState().leftButtonDown; }

bool Win32IsRightButtonDown() { return Win32InputState().rightButtonDown; }

// More than a query: with a button recorded as down and no release queued in the framework, it
// pumps messages, so handlers may run before it returns.
bool Win32IsButtonStillDown() {
    const RWin32InputState& input = Win32InputState();
    if (!input.leftButtonDown && !input.rightButtonDown) return false;
    // A mouse-up the framework already has settles it without the queue.
    if (RApplication* application = Application();
        application && application->IsEventQueued(kEventCommand, static_cast<std::int32_t>(REventKind::kMouseUp)))
        return false;
    return PumpUntilButtonUp();
}

// Empties the frame's queue until a button-up turns up. True means none was found and the button
// still counts as down; false means it was released.
bool PumpUntilButtonUp() {
    const HWND frame = Win32ShellState().frame;
    for (;;) {
        MSG message;
        // WM_PAINT (0x0F) stays queued: painting waits until the button is up.
        if (!PeekMessageA(&message, frame, 0, WM_PAINT - 1, PM_REMOVE | PM_NOYIELD) &&
            !PeekMessageA(&message, frame, WM_PAINT + 1, 0xFFFF, PM_REMOVE | PM_NOYIELD))
            return true;
        switch (message.message) {
        case WM_QUIT:
            // Left for the loop that owns it: the pump stops here.
            PostQuitMessage(static_cast<int>(message.wParam));
            return true;
        // Taken off the queue and dropped, so no system key or cursor change is handled while the
        // button is held.
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SETCURSOR: break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            // The framework still gets the button-up from its own queue.
            PostMessageA(message.hwnd, message.message, message.wParam, message.lParam);
            return false;
        default:
            TranslateMessage(&message);
            DispatchMessageA(&message);
            break;
        }
    }
}

void Win32GetMouseScreenPosition(RPoint16& position) {
    POINT point{0, 0};
    GetCursorPos(&point);
    position = RPoint16{static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y)};
}

// The high bit of GetAsyncKeyState means the key is down now. Caps Lock counts by its toggle, the
// low bit of GetKeyState, not by being held. Control with Shift gives 1 + 8 = 9, and 25 with Caps
// Lock on.
std::uint16_t Win32GetModifierKeys() {
    std::uint16_t flags = 0;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= 1;
    if (GetAsyncKeyState(VK_MENU) & 0x8000) flags |= 4;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= 8;
    if (GetKeyState(VK_CAPITAL) & 1) flags |= 16;
    return flags;
}

// The high bits report the key as down now, and the low bit a press since an earlier query, so a
// short tap between two calls can still count.
bool Win32WasEscapePressed() { return (static_cast<std::uint16_t>(GetAsyncKeyState(VK_ESCAPE)) & 0xFF01) != 0; }

bool IsNewShell() { return Win32ShellState().windowsVersion >= 400; }

// With needLoaded false the answer tells only whether the look is wanted on this system, not
// whether its library is there.
bool IsCtl3dActive(bool needLoaded) {
    return LookAndFeel().threeD && Win32ShellState().windowsVersion < 400 && (!needLoaded || IsCtl3dLoaded());
}

// The GUI font needs version 4.0 or later outside the NT family; NT 4.0 gets ANSI_VAR_FONT. Both
// are stock objects, so callers have nothing to delete.
HFONT DialogFont() {
    const RWin32ShellState& state = Win32ShellState();
    const bool gui = state.windowsVersion >= 400 && state.platformId != VER_PLATFORM_WIN32_NT;
    return static_cast<HFONT>(GetStockObject(gui ? DEFAULT_GUI_FONT : ANSI_VAR_FONT));
}

// The two types order their fields differently: RRect16 starts with top, RECT with left. Values
// beyond 16 bits do not survive the casts.
RRect16 RectToRect16(const RECT& rect) {
    return RRect16{static_cast<std::int16_t>(rect.top), static_cast<std::int16_t>(rect.left),
                   static_cast<std::int16_t>(rect.bottom), static_cast<std::int16_t>(rect.right)};
}

RECT Rect16ToRect(const RRect16& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

namespace {

BOOL CALLBACK FindTrayWindow(HWND window, LPARAM found) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof(name));
    // TRUE goes on to the next top-level window; the match stores its handle and ends the
    // enumeration with FALSE.
    if (lstrcmpiA(name, "Shell_TrayWnd") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

HWND FindTaskbar() {
    // -1 means not searched yet. The search runs once and its result is kept, including null when
    // no taskbar was found.
    static HWND taskbar = reinterpret_cast<HWND>(-1);
    if (taskbar == reinterpret_cast<HWND>(-1)) {
        HWND found = nullptr;
        EnumWindows(FindTrayWindow, reinterpret_cast<LPARAM>(&found));
        taskbar = found;
    }
    return taskbar;
}

void Win32GetZoomedFrameOrigin(RPoint16& point) {
    point = RPoint16{0, 0};
    const HWND frame = Win32ShellState().frame;
    // Without a maximized frame the origin stays (0, 0).
    if (!frame || !IsZoomed(frame)) return;
    RECT window;
    GetWindowRect(frame, &window);
    point = RPoint16{static_cast<std::int16_t>(window.left + GetSystemMetrics(SM_CXBORDER)),
                     static_cast<std::int16_t>(window.top + GetSystemMetrics(SM_CYBORDER))};
}

void Win32GetScreenBounds(RRect16& rect) {
    rect = RRect16{0, 0, static_cast<std::int16_t>(GetSystemMetrics(SM_CYSCREEN)),
                   static_cast<std::int16_t>(GetSystemMetrics(SM_CXSCREEN))};
}

void Win32GetDesktopBounds(RRect16& rect) { Win32GetScreenBounds(rect); }

bool GetDesktopBoundsChecked(RRect16& rect) {
    Win32GetDesktopBounds(rect);
    return true;
}

void Win32GetMDIClientRect(RRect16& rect) {
    const RWin32ShellState& state = Win32ShellState();
    RECT client{0, 0, 0, 0};
    if (state.mdiClient) GetClientRect(state.mdiClient, &client);
    // Four zeros result from a missing MDI client as well as from one without a size, so both
    // cases fall back to the frame.
    if (client.left == 0 && client.top == 0 && client.right == 0 && client.bottom == 0 && state.frame) {
        // The client is not laid out yet: the frame's area below its menu bar.
        GetClientRect(state.frame, &client);
        client.top += GetSystemMetrics(SM_CYMENU);
    }
    rect = RectToRect16(client);
}

RWindow* Win32FindWindowAtPoint(RPoint16 screenPoint) {
    return FindWindowObject(WindowFromPoint(POINT{screenPoint.h, screenPoint.v}));
}

void StartPlatformServices() {
    StartScreenPalette();
    OSVERSIONINFOA info;
    // GetVersionExA fails unless the size is set first.
    info.dwOSVersionInfoSize = sizeof(info);
    if (GetVersionExA(&info)) {
        // Version 3.51 becomes 351 and 4.0 becomes 400, the limit tested by IsNewShell,
        // IsCtl3dActive and DialogFont. These need this call to have run; if the query fails, the
        // stored values stay as they were.
        Win32ShellState().windowsVersion = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
        Win32ShellState().platformId = info.dwPlatformId;
    }
}

void StopPlatformServices() {
    FreeSystemPalette();
    FreeCursors();
}
