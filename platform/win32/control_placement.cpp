/*
 * Moves a control between the native window, where its view is drawn, and the repository window,
 * where it waits. PlaceNativeControl chooses the direction: Place reparents, positions and then
 * gives the focus, while Park takes the focus away first and reparents after. Both hold back the
 * native window's redraw through RRedrawGuard, and both touch the focus only when FocusMoves
 * allows it. During a focus change the control-focus flag and the paint suppression are raised,
 * and scope objects lower them again.
 */
#include "platform/win32/control_placement.h"

#include "core/four_char_code.h"
#include "framework/handlers/application.h"
#include "framework/views/view.h"
#include "platform/win32/events.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr std::uint32_t kShellScrollBarTypeCode = FourCharCode("ssbr");

// The focus changes only for the application's target while the application is active.
bool FocusMoves(RView& view, bool takeFocus) {
    if (!takeFocus || !view.IsTarget()) return false;
    RApplication* application = Application();
    return application && application->IsActive();
}

// The control-focus flag, set for the length of one focus change.
class RControlFocus {
public:
    // The earlier value comes back at the end, so one focus change inside another leaves the flag
    // set until the outer one is done.
    RControlFocus() : saved_(ControlFocusFlag()) { ControlFocusFlag() = 1; }
    ~RControlFocus() { ControlFocusFlag() = saved_; }
    RControlFocus(const RControlFocus&) = delete;
    RControlFocus& operator=(const RControlFocus&) = delete;

private:
    std::uint8_t saved_;
};

// Activation and paint messages are swallowed while the focus moves between
// windows; they flow again as soon as it has moved.
class RPaintSuppression {
public:
    RPaintSuppression() { Win32InputState().paintSuppressed = 1; }
    ~RPaintSuppression() { Win32InputState().paintSuppressed = 0; }
    RPaintSuppression(const RPaintSuppression&) = delete;
    RPaintSuppression& operator=(const RPaintSuppression&) = delete;
};

void Place(HWND outer, HWND control, RView& view, HWND nativeWindow, HDC context, std::int16_t extraHeight,
           bool messageFocus, bool takeFocus) {
    RRedrawGuard guard(nativeWindow);
    // Comes before the moves, because MoveWindow takes a child's position in its parent's client
    // area.
    SetParent(outer, nativeWindow);
    const bool hosted = outer != control;
    HDC dc = context ? context : GetDC(nativeWindow);
    RRect16 frame = view.PortExtentRect();
    POINT origin{};
    GetViewportOrgEx(dc, &origin);
    const bool newShell = Win32ShellState().windowsVersion >= 400;
    if (newShell && view.TypeCode() == kShellScrollBarTypeCode) {
        // The scroll bar's own edge overlaps the view's by one pixel along its length.
        if (frame.right - frame.left > frame.bottom - frame.top) {
            --frame.right;
        } else {
            --frame.bottom;
        }
    }
    if (extraHeight != 0) {
        if (newShell && hosted) {
            frame.top -= 2;
            frame.left -= 2;
            frame.right += 2;
        } else if (IsCtl3dActive(true)) {
            --frame.top;
            --frame.left;
            ++frame.bottom;
            ++frame.right;
        }
        // A combo box's window height includes its open list, so the view's own bottom gives way:
        // top 8 and extraHeight 78 give bottom 86.
        frame.bottom = static_cast<std::int16_t>(frame.top + extraHeight);
    }
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (!hosted) {
        MoveWindow(control, frame.left + origin.x, frame.top + origin.y, width, height, FALSE);
    } else {
        SetParent(control, outer);
        SendMessageA(control, WM_SETREDRAW, TRUE, 0);
        RECT visible{};
        // An empty clip box would give the host no area, so the view's visible rectangle stands
        // in.
        if (GetClipBox(dc, &visible) == NULLREGION || visible.right <= visible.left ||
            visible.bottom <= visible.top) {
            const RRect16 rect = view.PortVisibleRect();
            visible = RECT{rect.left, rect.top, rect.right, rect.bottom};
        }
        // The host covers only the visible part and the control is shifted inside it, which cuts
        // off the rest. With frame.left 10, visible.left 30 and origin.x 5, the host goes to 35
        // and the control to -20 within it, that is 15 in the window, the same as without a host.
        MoveWindow(outer, visible.left + origin.x, visible.top + origin.y, visible.right - visible.left,
                   visible.bottom - visible.top, FALSE);
        MoveWindow(control, frame.left - visible.left, frame.top - visible.top, width, height, FALSE);
    }
    if (!context) ReleaseDC(nativeWindow, dc);
    if (FocusMoves(view, takeFocus)) {
        RPaintSuppression suppression;
        RControlFocus focus;
        if (messageFocus) {
            // The control is told that it has the focus while Windows leaves the real focus where
            // it was.
            SendMessageA(control, WM_SETFOCUS, 0, 0);
        } else {
            SetFocus(control);
        }
        // The program draws the text caret itself.
        HideCaret(control);
    }
}

void Park(HWND outer, HWND control, RView& view, bool messageFocus, bool focusToFrame, bool takeFocus) {
    SendMessageA(outer, WM_SETREDRAW, FALSE, 0);
    if (FocusMoves(view, takeFocus)) {
        RControlFocus focus;
        RPaintSuppression suppression;
        if (messageFocus) SendMessageA(control, WM_KILLFOCUS, 0, 0);
        // Has to run before the reparenting below, since GetParent(outer) must still be the window
        // it is leaving.
        SetFocus(focusToFrame ? Win32ShellState().frame : GetParent(outer));
    }
    HWND repository = RepositoryWindow();
    HWND parent = GetParent(outer);
    if (parent && parent != repository) {
        RRedrawGuard guard(parent);
        SetParent(outer, repository);
        if (outer != control) {
            SendMessageA(control, WM_SETREDRAW, FALSE, 0);
            // PlaceInWindow releases a borrowed host after parking, so the control must be out of
            // it by then.
            SetParent(control, repository);
        }
        return;
    }
    SetParent(outer, repository);
}

}  // namespace

RRedrawGuard::RRedrawGuard(HWND window) : window_(window) {
    if (!window_) return;
    update_ = CreateRectRgn(0, 0, 0, 0);
    if (update_) GetUpdateRgn(window_, update_, FALSE);
    SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
}

RRedrawGuard::~RRedrawGuard() {
    if (!window_) return;
    // Redraw must be on again before InvalidateRgn, which has no effect on a window whose redraw
    // is off. The region still belongs to this object and is deleted after.
    SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
    if (update_) {
        InvalidateRgn(window_, update_, FALSE);
        DeleteObject(update_);
    }
}

void PlaceNativeControl(HWND outer, HWND control, RView& view, HWND nativeWindow, HDC context,
                        std::int16_t extraHeight, bool messageFocus, bool focusToFrame, bool takeFocus) {
    if (!outer) outer = control;
    if (!control) return;
    if (nativeWindow) {
        Place(outer, control, view, nativeWindow, context, extraHeight, messageFocus, takeFocus);
    } else {
        Park(outer, control, view, messageFocus, focusToFrame, takeFocus);
    }
}
