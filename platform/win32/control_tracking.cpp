// Tracking a native control in a local message loop, the drop-down list's
// message filter, the in-place scrolling of the program's own scroll bars and
// the drawing of pop-up list entries.

#include "core/failure_frames.h"
#include "framework/controls/platform_control.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/scroll_bar.h"
#include "framework/handlers/application.h"
#include "platform/win32/controls.h"
#include "platform/win32/events.h"
#include "platform/win32/frame.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

std::int16_t PopupItemForEntry(RNativeControl* control, int entry);

namespace {

void CloseDropDown(HWND window) { SendMessageA(window, CB_SHOWDROPDOWN, FALSE, 0); }

}  // namespace

// Hands a click to the control and runs a message loop until the click is over. Buttons and scroll
// bars are done once the mouse release has been dispatched; a pop-up ignores the release and waits
// for trackingControl to be cleared. The flags in Win32InputState are cleared at the end, whatever
// stopped the loop.
void RWinControl::Track(RPoint16 portPoint) {
    CheckWindow();
    RWin32InputState& state = Win32InputState();
    state.trackingControl = 1;
    state.controlValueChanged = 0;
    const bool down = Win32IsButtonStillDown();
    const bool popup = kind_ == kWinPopupMenu;
    const HWND parent = GetParent(host_ ? host_ : window_);
    HDC dc = parent ? GetDC(parent) : nullptr;
    // The port point is in the window's drawing coordinates: through the
    // viewport origin into the window's client area, then into the control's.
    POINT origin{};
    if (dc) GetViewportOrgEx(dc, &origin);
    POINT at{portPoint.h + origin.x, portPoint.v + origin.y};
    // With portPoint.h 40 and a viewport origin of 5 the point is 45 in the parent; a control
    // whose left edge is at 30 there gets 15.
    if (parent) MapWindowPoints(parent, window_, &at, 1);
    if (dc) SetViewportOrgEx(dc, 0, 0, &origin);
    const LPARAM where = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    // The control paints itself while it tracks.
    RRedrawBracket redraw(window_, shown_);
    // Posted before the press is sent, so that a control which runs its own loop inside
    // WM_LBUTTONDOWN finds the release in the queue and returns.
    if (!down) PostMessageA(window_, WM_LBUTTONUP, 0, where);
    if (popup) state.popupTracking = 1;
    SendMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, where);
    bool quit = false;
    WPARAM quitCode = 0;
    if (!down && !popup) {
        SendMessageA(window_, WM_LBUTTONUP, 0, where);
    } else {
        while (state.trackingControl) {
            MSG message{};
            const BOOL got = GetMessageA(&message, nullptr, 0, 0);
            if (got == 0) {
                quit = true;
                quitCode = message.wParam;
                break;
            }
            if (got < 0) break;
            if (!popup || FilterPopupTrackMessage(window_, message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            // Tested after the dispatch, so the control has seen the release before tracking ends.
            if (!popup && message.message == WM_LBUTTONUP) break;
        }
        if (popup && !state.trackingControl) {
            RApplication* application = Application();
            if (!application || application->GetTarget() != owner_) {
                SendMessageA(window_, WM_KILLFOCUS, 0, 0);
                Draw();
            }
            RECT rect{};
            GetWindowRect(window_, &rect);
            if (HWND controlParent = GetParent(window_)) {
                MapWindowPoints(nullptr, controlParent, reinterpret_cast<POINT*>(&rect), 2);
                const RECT grown = GrownRect(rect, 1);
                InvalidateRect(controlParent, &grown, FALSE);
            }
        }
    }
    state.trackingControl = 0;
    state.popupTracking = 0;
    state.leftButtonDown = false;
    if (dc) {
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
        ReleaseDC(parent, dc);
    }
    // The main loop must still see the quit that ended this one.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

// Answers true when Track should dispatch the message and false when it has been used up here.
bool FilterPopupTrackMessage(HWND window, const MSG& message) {
    switch (message.message) {
    case WM_CHAR:
        if (message.wParam != 13) return true;
        CloseDropDown(window);
        return false;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off: 0xF131 still
        // compares equal to SC_TASKLIST, 0xF130. The message goes on after the list closes.
        if ((message.wParam & 0xFFF0) == SC_TASKLIST) CloseDropDown(window);
        return true;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
        RECT list{};
        SendMessageA(window, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        LRESULT entry = SendMessageA(window, CB_GETITEMHEIGHT, 0, 0);
        if (entry < 0) entry = 0;
        const int entryHeight = static_cast<int>(entry);
        // On a screen 768 high, a rectangle from 700 to 800 with entries 16 high passes the limit
        // of 771. The shift is 100 - 16 = 84, and the list is taken to lie from 616 to 716.
        if (list.bottom > GetSystemMetrics(SM_CYSCREEN) + 3) {
            // The list opened upwards.
            const int shift = (list.bottom - list.top) - entryHeight;
            list.top -= shift;
            list.bottom -= shift;
        }
        if (Win32ShellState().windowsVersion >= 400) list.bottom += entryHeight;
        if (RectHolds(list, message.pt)) return true;
        // A press outside the list only closes it; swallowing the message keeps whatever lies
        // under the pointer from reacting.
        CloseDropDown(window);
        return false;
    }
    default: return true;
    }
}

// Returns false for bars that do not run ScrollBarProc, including a window's built-in bars, which
// arrive with a null lParam. Line and page steps act at once, and the part is remembered for
// SB_ENDSCROLL.
bool ScrollOwnBarInPlace(WPARAM wParam, LPARAM lParam) {
    const HWND bar = reinterpret_cast<HWND>(lParam);
    if (!bar || GetWindowLongPtrA(bar, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(ScrollBarProc)) return false;
    auto* control = dynamic_cast<RScrollBar*>(ControlOwnerOf(bar));
    if (!control) return true;
    RWin32InputState& state = Win32InputState();
    const int code = LOWORD(wParam);
    switch (code) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN:
        state.trackedScrollPart = ScrollPartFromCode(code);
        control->HandleScrollPart(static_cast<std::int16_t>(state.trackedScrollPart));
        break;
    case SB_THUMBPOSITION:
        state.trackedScrollPart = kPartThumb;
        // The position arrives as 16 unsigned bits; the cast brings back the sign, so 0xFFFB
        // becomes -5.
        SetScrollPos(bar, SB_CTL, static_cast<std::int16_t>(HIWORD(wParam)), TRUE);
        break;
    case SB_ENDSCROLL:
        if (state.trackedScrollPart) {
            const std::int32_t part = state.trackedScrollPart;
            // Cleared before the dispatch, so a command that leads back here does not find the old
            // part.
            state.trackedScrollPart = 0;
            control->DispatchCommand(part, control, nullptr);
        }
        state.trackingControl = 0;
        break;
    default: break;
    }
    return true;
}

// A failure while drawing stops at RTryCatch and its code is dropped, so the port is still deleted
// and the paint message ends normally.
void DrawOwnerDrawnPopupItem(const DRAWITEMSTRUCT& item) {
    const HWND list = item.hwndItem;
    auto* popup = dynamic_cast<RPopupView*>(ControlOwnerOf(list));
    RPort* port = NewWindowPort(item.hDC);
    if (!port) return;
    RTryCatch([&] {
        const RECT& r = item.rcItem;
        const RRect16 rect{static_cast<std::int16_t>(r.top), static_cast<std::int16_t>(r.left),
                           static_cast<std::int16_t>(r.bottom), static_cast<std::int16_t>(r.right)};
        const int entry = static_cast<int>(item.itemID);
        if (popup && (item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) && item.itemID != static_cast<UINT>(-1)) {
            const std::int16_t number = PopupItemForEntry(popup->NativeControl(), entry);
            if (number > 0) popup->DrawItem(number, *port, rect, (item.itemState & ODS_SELECTED) != 0);
            // A separator left out of the list shows as a line above the entry after it.
            if (number > 1 && r.top > 6) {
                // With items "Open", "-" and "Close", the entry for item 3 finds the separator in
                // item 2 and draws its line one pixel above itself.
                RString255 before;
                popup->GetItemText(static_cast<std::int16_t>(number - 1), before);
                if (before.Length() == 1 && before.CStr()[0] == '-') {
                    MoveToEx(item.hDC, r.left, r.top - 1, nullptr);
                    LineTo(item.hDC, r.right, r.top - 1);
                }
            }
        }
        // DrawFocusRect inverts the pixels, so the same call draws the rectangle when the focus
        // arrives and removes it when the focus leaves.
        if ((item.itemAction & ODA_FOCUS) ||
            ((item.itemAction & ODA_DRAWENTIRE) && (item.itemState & ODS_FOCUS))) {
            const RECT focus = GrownRect(r, 1);
            DrawFocusRect(item.hDC, &focus);
        }
    });
    delete port;
}
