// The caret: one for the thread, owned by a window, with a hide count.

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Keeps one caret record in a function-local static that the calls below read and change. A null
// owner means there is no caret, and then the move, show, hide and destroy calls return FALSE.
// CreateCaret replaces the whole record whoever owned it, so the hide count starts again at 1. The
// caret counts as visible only with an owner and a hide count of exactly zero.
struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position;
    int hidden = 1;  // a new caret is hidden until ShowCaret
};

Caret& TheCaret() {
    static Caret caret;
    return caret;
}

}  // namespace

namespace user_internal {

// Resets the caret only when its owner is the window going away; a caret owned by another window
// stays.
void CaretWindowDestroyed(const Window* window) {
    if (TheCaret().owner == window) TheCaret() = Caret{};
}

}  // namespace user_internal

using namespace user_internal;

BOOL WINAPI CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
    if (!FindWindowRecord(window)) return FALSE;
    Caret caret;
    caret.owner = window;
    caret.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    caret.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    (void)bitmap;  // the shape is the painting part's; the size is what the caret keeps
    TheCaret() = caret;
    return TRUE;
}

BOOL WINAPI DestroyCaret() {
    if (!TheCaret().owner) return FALSE;
    TheCaret() = Caret{};
    return TRUE;
}

BOOL WINAPI SetCaretPos(int x, int y) {
    if (!TheCaret().owner) return FALSE;
    TheCaret().position = POINT{x, y};
    return TRUE;
}

BOOL WINAPI GetCaretPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = TheCaret().position;
    return TRUE;
}

BOOL WINAPI ShowCaret(HWND window) {
    Caret& caret = TheCaret();
    // A null window stands for the owner. Refusing at zero keeps the count from going negative:
    // after CreateCaret (1) and HideCaret (2), two ShowCaret calls are needed, and a third returns
    // FALSE.
    if (!caret.owner || (window && window != caret.owner) || caret.hidden == 0) return FALSE;
    --caret.hidden;
    return TRUE;
}

BOOL WINAPI HideCaret(HWND window) {
    Caret& caret = TheCaret();
    if (!caret.owner || (window && window != caret.owner)) return FALSE;
    ++caret.hidden;
    return TRUE;
}

UINT WINAPI GetCaretBlinkTime() { return 530; }

WinTestCaret WinTestGetCaret() {
    const Caret& caret = TheCaret();
    WinTestCaret out;
    out.owner = caret.owner;
    out.width = caret.width;
    out.height = caret.height;
    out.position = caret.position;
    out.visible = caret.owner && caret.hidden == 0;
    return out;
}
