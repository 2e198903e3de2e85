// Activation and the keyboard focus: one active top-level window and one
// focus window for the program's thread, with Windows' messages in Windows'
// order.

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// The pointers are borrowed, not owned. The functions below send messages in the middle of their
// work, and a window procedure may call back in and change this record, so they read it again
// after a send.
struct FocusRecord {
    Window* active = nullptr;
    Window* focus = nullptr;
    // Tells whether WM_ACTIVATEAPP was last broadcast as TRUE, so moving between two windows of
    // the program does not broadcast it again.
    bool appActive = false;
};

// Constant-initialised: asking for the active window allocates nothing
// (callers measure the program's heap around it).
constinit FocusRecord gFocusState;

FocusRecord& TheFocus() { return gFocusState; }

void SendActivateApp(bool active) {
    // Walks a copy, since a procedure may create, destroy or reorder windows; the record lookup
    // skips those destroyed meanwhile.
    for (Window* window : std::vector<Window*>(Desktop().children))
        if (FindWindowRecord(window)) CallProcedure(*window, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Stores the new focus before sending anything, so a WM_KILLFOCUS handler that asks for the focus
// already sees the new window. Setting the same focus again sends nothing.
void ChangeFocus(Window* to) {
    FocusRecord& state = TheFocus();
    Window* old = state.focus;
    if (old == to) return;
    state.focus = to;
    if (old && FindWindowRecord(old)) CallProcedure(*old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(static_cast<HWND>(to)), 0);
    // The WM_KILLFOCUS handler may have moved the focus on; then the nested change has sent its
    // own messages and this one stays silent.
    if (to && state.focus == to && FindWindowRecord(to))
        CallProcedure(*to, WM_SETFOCUS, reinterpret_cast<WPARAM>(static_cast<HWND>(old)), 0);
    if (to && state.focus == to) DialogFocusMoved(to);
}

// Low word the WA_ code, high word the minimized flag: WA_ACTIVE on a minimized window gives
// 0x00010001.
WPARAM ActivateWord(WORD how, const Window& window) { return MAKEWPARAM(how, window.minimized ? 1 : 0); }

// Sends the messages only; the callers change the record. The second lookup is needed because the
// WM_NCACTIVATE handler may destroy the window.
void Deactivate(Window* old, Window* next) {
    if (!old || !FindWindowRecord(old)) return;
    CallProcedure(*old, WM_NCACTIVATE, FALSE, 0);
    if (FindWindowRecord(old))
        CallProcedure(*old, WM_ACTIVATE, ActivateWord(WA_INACTIVE, *old),
                      reinterpret_cast<LPARAM>(static_cast<HWND>(next)));
}

// Accepts null, so an absent owner can be passed directly; `leaving` keeps a departing window from
// succeeding itself.
bool CanActivate(const Window* window, const Window* leaving) {
    return window && window != leaving && !window->destroying && window->Visible() &&
           !(window->style & WS_DISABLED) && !window->IsChildWindow();
}

}  // namespace

Window* ActiveWindow() { return TheFocus().active; }
Window* FocusWindow() { return TheFocus().focus; }

// Raises the window, deactivates the old one, records the new one, then announces it. After a send
// it checks that the window still exists and, once recorded, is still active; if not, a nested
// change has won and the rest is dropped.
void Activate(Window* target, WORD how) {
    Window* window = TopLevelOf(target);
    FocusRecord& state = TheFocus();
    if (!window || window->destroying || (window->style & WS_DISABLED) || state.active == window) return;
    Window* old = state.active;
    if (window->Visible()) PlaceWindow(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!FindWindowRecord(window)) return;
    Deactivate(old, window);
    if (!FindWindowRecord(window) || window->destroying) return;
    // Recorded only after the old window got WA_INACTIVE, so during those messages GetActiveWindow
    // still answers the old one.
    state.active = window;
    if (auto activated = OnDisplay().activated) activated(*window);
    if (!state.appActive) {
        // Set before the broadcast, so an activation nested in a handler does not broadcast a
        // second time.
        state.appActive = true;
        SendActivateApp(true);
        if (!FindWindowRecord(window) || state.active != window) return;
    }
    CallProcedure(*window, WM_NCACTIVATE, TRUE, 0);
    if (!FindWindowRecord(window) || state.active != window) return;
    CallProcedure(*window, WM_ACTIVATE, ActivateWord(how, *window), reinterpret_cast<LPARAM>(static_cast<HWND>(old)));
    // A focus left in another top-level window goes.
    if (state.active == window && state.focus && TopLevelOf(state.focus) != window) ChangeFocus(nullptr);
}

// With `destroyed` false the focus is not dropped at once: it goes when Activate moves to another
// top-level window, or at the end when none is left.
void WindowLeaving(Window& window, bool destroyed) {
    FocusRecord& state = TheFocus();
    if (destroyed && state.focus && IsDescendant(&window, state.focus)) ChangeFocus(nullptr);
    if (state.active != &window) return;
    // The owner first, then the next top-level window in z-order.
    Window* next = CanActivate(window.owner, &window) ? window.owner : nullptr;
    if (!next)
        for (Window* candidate : Desktop().children)
            if (CanActivate(candidate, &window)) {
                next = candidate;
                break;
            }
    if (next) {
        // Activate sends the leaving window its WA_INACTIVE, with the successor in lParam, so
        // nothing more is sent here.
        Activate(next, WA_ACTIVE);
        return;
    }
    // Cleared before the messages, so the tests below can tell whether a handler activated another
    // window; if so, the program stays active.
    state.active = nullptr;
    Deactivate(&window, nullptr);
    if (state.appActive && !state.active) {
        state.appActive = false;
        SendActivateApp(false);
    }
    if (state.focus && !state.active) ChangeFocus(nullptr);
}

// Unlike WindowLeaving it looks for no successor. A repeated call finds nothing active and sends
// nothing.
void ProgramDeactivated() {
    FocusRecord& state = TheFocus();
    Window* old = state.active;
    if (!old && !state.appActive) return;
    state.active = nullptr;
    Deactivate(old, nullptr);
    if (state.appActive && !state.active) {
        state.appActive = false;
        SendActivateApp(false);
    }
    if (state.focus && !state.active) ChangeFocus(nullptr);
}

// Takes the focus from the window and its children but leaves the active window as it is.
void WindowDisabled(Window& window) {
    FocusRecord& state = TheFocus();
    if (state.focus && IsDescendant(&window, state.focus)) ChangeFocus(nullptr);
}

}  // namespace user_internal

using namespace user_internal;

HWND WINAPI GetActiveWindow() { return ActiveWindow(); }
HWND WINAPI GetForegroundWindow() { return ActiveWindow(); }
HWND WINAPI GetFocus() { return FocusWindow(); }

// A child's handle activates its top-level window. Null means either a refusal or that no window
// was active before.
HWND WINAPI SetActiveWindow(HWND handle) {
    Window* window = FindWindowRecord(handle);
    HWND previous = ActiveWindow();
    if (!window) return nullptr;
    Window* top = TopLevelOf(window);
    if (!top || (top->style & WS_DISABLED)) return nullptr;
    Activate(top, WA_ACTIVE);
    return previous;
}

BOOL WINAPI SetForegroundWindow(HWND handle) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    SetActiveWindow(handle);
    // Judged by the outcome, because SetActiveWindow's null is ambiguous and a handler may have
    // activated another window.
    return ActiveWindow() == TopLevelOf(window) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND handle) {
    FocusRecord& state = TheFocus();
    HWND previous = state.focus;
    // Null clears the focus and leaves the active window active.
    if (!handle) {
        ChangeFocus(nullptr);
        return previous;
    }
    Window* window = FindWindowRecord(handle);
    if (!window || (window->style & WS_DISABLED) || window->destroying) return nullptr;
    Window* top = TopLevelOf(window);
    if (top && state.active != top) {
        // Activation comes first, so WM_ACTIVATE precedes WM_SETFOCUS. If its handler already set
        // this focus, ChangeFocus below does nothing.
        Activate(top, WA_ACTIVE);
        if (!FindWindowRecord(window)) return nullptr;
    }
    ChangeFocus(window);
    return previous;
}
