// Windows of the user interface: one handle table of window records, the
// focus, positions and the window calls that work on any window.

#include <algorithm>
#include <cstring>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

namespace {

struct WindowTable {
    std::vector<std::unique_ptr<Window>> windows;
    Window* focus = nullptr;
    Window* capture = nullptr;
};

// Built on first use and never destroyed (windows may outlive static objects).
WindowTable& Table() {
    static WindowTable& table = *new WindowTable;
    return table;
}

}  // namespace

Window* FindWindowRecord(HWND handle) {
    if (handle)
        for (auto& window : Table().windows)
            if (window.get() == handle) return window.get();
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

Window* NewWindow(const std::string& className, const std::string& text, DWORD style, int id, Window* parent,
                  const RECT& rect) {
    auto window = std::make_unique<Window>();
    window->className = className;
    window->text = text;
    window->style = style;
    window->id = id;
    window->parent = parent;
    window->rect = rect;
    Window* made = window.get();
    Table().windows.push_back(std::move(window));
    if (parent) parent->children.push_back(made);
    return made;
}

void DestroyWindowRecord(Window* window) {
    WindowTable& table = Table();
    for (Window* child : std::vector<Window*>(window->children)) DestroyWindowRecord(child);
    if (table.focus == window) table.focus = nullptr;
    if (table.capture == window) table.capture = nullptr;
    DropWindowMessages(window);
    if (window->parent) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    auto& windows = table.windows;
    windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; }),
                  windows.end());
}

bool IsButtonOfType(const Window& window, DWORD type) {
    return lstrcmpiA(window.className.c_str(), "BUTTON") == 0 && (window.style & BS_TYPEMASK) == type;
}

bool IsRadioButton(const Window& window) {
    return IsButtonOfType(window, BS_RADIOBUTTON) || IsButtonOfType(window, BS_AUTORADIOBUTTON);
}

}  // namespace user_internal

using namespace user_internal;

HWND WINAPI GetActiveWindow() { return nullptr; }

BOOL WINAPI EnableWindow(HWND handle, BOOL enable) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    const BOOL wasDisabled = (window->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable) {
        window->style &= ~WS_DISABLED;
    } else {
        window->style |= WS_DISABLED;
        if (Table().focus == window) Table().focus = nullptr;
    }
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window && !(window->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND handle) {
    WindowTable& table = Table();
    Window* window = handle ? FindWindowRecord(handle) : nullptr;
    if (handle && (!window || (window->style & WS_DISABLED))) return nullptr;
    HWND previous = table.focus;
    table.focus = window;
    return previous;
}

HWND WINAPI GetFocus() { return Table().focus; }

HWND WINAPI SetCapture(HWND handle) {
    WindowTable& table = Table();
    Window* window = FindWindowRecord(handle);
    if (!window) return nullptr;
    HWND previous = table.capture;
    table.capture = window;
    return previous;
}

BOOL WINAPI ReleaseCapture() {
    Table().capture = nullptr;
    return TRUE;
}

HWND WINAPI GetCapture() { return Table().capture; }

HWND WINAPI GetParent(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window ? window->parent : nullptr;
}

int WINAPI GetDlgCtrlID(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    return window ? window->id : 0;
}

BOOL WINAPI GetWindowRect(HWND handle, LPRECT rect) {
    const Window* window = FindWindowRecord(handle);
    if (!window || !rect) return FALSE;
    *rect = window->rect;
    return TRUE;
}

namespace {

void MoveBy(Window& window, LONG dx, LONG dy) {
    window.rect.left += dx;
    window.rect.right += dx;
    window.rect.top += dy;
    window.rect.bottom += dy;
    for (Window* child : window.children) MoveBy(*child, dx, dy);
}

}  // namespace

BOOL WINAPI SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT flags) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    if (!(flags & SWP_NOMOVE)) {
        // A child's position is relative to its parent's rectangle.
        LONG left = x;
        LONG top = y;
        if (window->parent) {
            left += window->parent->rect.left;
            top += window->parent->rect.top;
        }
        MoveBy(*window, left - window->rect.left, top - window->rect.top);
    }
    if (!(flags & SWP_NOSIZE)) {
        window->rect.right = window->rect.left + width;
        window->rect.bottom = window->rect.top + height;
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND handle) {
    Window* window = FindWindowRecord(handle);
    if (!window) return FALSE;
    DestroyWindowRecord(window);
    return TRUE;
}

HWND WinTestNewWindow(const char* className, HWND parent) {
    Window* parentRecord = parent ? FindWindowRecord(parent) : nullptr;
    return NewWindow(className ? className : "", "", parentRecord ? WS_CHILD : 0, 0, parentRecord, RECT{});
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN: return gdi::ScreenSurface().width;
        case SM_CYSCREEN: return gdi::ScreenSurface().height;
        case SM_SWAPBUTTON: return SwapButtons() ? 1 : 0;
        default: return 0;
    }
}
