/*
 * Shows one pop-up tip at a time, with its window and font held in gToolTip. ShowToolTip discards
 * the old tip, creates a hidden window, picks the font and then sets the text; the window
 * procedure answers WM_SETTEXT by sizing the window, and only then is it placed and shown. The
 * font must therefore be stored before the text is set, and the class registered before the first
 * tip. Painting reads the text back from the window and uses the same font as the measuring.
 */
#include "platform/win32/tooltips.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/text_style_fonts.h"
#include "platform/win32/utilities.h"

namespace {

struct RToolTipState {
    HWND window = nullptr;
    // Nil: the dialog font. Deleted with the tooltip only when made for it.
    HFONT font = nullptr;
    bool ownsFont = false;
};
RToolTipState gToolTip;


// Measuring and painting both take the font from here, so the size fits the drawn text.
HFONT ToolTipFont() { return gToolTip.font ? gToolTip.font : DialogFont(); }

SIZE TextExtent(HDC dc, const char* text) {
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
}

// The window gets the text extent, its borders, one space in width and one pixel in height. With
// one-pixel borders, a 100 by 13 text and a 3-pixel space give a 105 by 16 window with a 103 by 14
// client area, which the text drawn at (3, 1) just fills.
void SizeToText(HWND window, const char* text) {
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, ToolTipFont());
    const SIZE extent = TextExtent(dc, text);
    const SIZE space = TextExtent(dc, " ");
    // The font must be out of the context before the release, since HideToolTip may delete it
    // later.
    if (previous) SelectObject(dc, previous);
    ReleaseDC(window, dc);
    RECT rect{0, 0, extent.cx, extent.cy};
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left + space.cx, rect.bottom - rect.top + 1,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PaintTip(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (IsNewShell()) {
        FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
    } else {
        // This brush is made for one paint and deleted after it; the one from GetSysColorBrush
        // belongs to the system and is not.
        HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 128));
        FillRect(dc, &client, yellow);
        DeleteObject(yellow);
    }
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    HGDIOBJ previous = SelectObject(dc, ToolTipFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsNewShell() ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0));
    const SIZE space = TextExtent(dc, " ");
    TextOutA(dc, space.cx, 1, text, static_cast<int>(std::strlen(text)));
    if (previous) SelectObject(dc, previous);
    EndPaint(window, &paint);
}

}  // namespace

void RegisterToolTipClass() {
    WNDCLASSA info;
    info.style = CS_SAVEBITS | CS_HREDRAW;
    info.lpfnWndProc = ToolTipWindowProc;
    info.cbWndExtra = 12;
    info.hInstance = Win32ShellState().instance;
    info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    info.lpszClassName = kToolTipClassName;
    if (!RegisterClassA(&info)) RaiseError(kErrGeneral, 0);
}

void UnregisterToolTipClass() {
    // Windows refuses to unregister a class while a window of it exists, so the tip goes first.
    HideToolTip();
    UnregisterClassA(kToolTipClassName, Win32ShellState().instance);
}

LRESULT ToolTipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETTEXT:
            // Sized before the default procedure stores the text, so the size is measured from the
            // message's own string; a null string counts as empty.
            SizeToText(window, lParam ? reinterpret_cast<const char*>(lParam) : "");
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_PAINT:
            PaintTip(window);
            return 1;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND ToolTipWindow() { return gToolTip.window; }

void HideToolTip() {
    // The window goes before its font, so nothing can paint with a deleted one. The reset then
    // makes a second call harmless and returns the next tip to the dialog font.
    if (gToolTip.window) DestroyWindow(gToolTip.window);
    if (gToolTip.ownsFont && gToolTip.font) DeleteObject(gToolTip.font);
    gToolTip = RToolTipState{};
}

void ShowToolTip(RPoint16 position, const RString& text, const RTextStyle* style) {
    // Older systems show no tooltip in a style of its own.
    if (!IsNewShell() && style) return;
    POINT cursor{};
    GetCursorPos(&cursor);
    HideToolTip();
    const RWin32ShellState& shell = Win32ShellState();
    gToolTip.window = CreateWindowExA(0, kToolTipClassName, "", WS_POPUP | WS_BORDER, 0, 0, 0, 0, shell.frame,
                                      nullptr, shell.instance, nullptr);
    // For empty text the window stays created but hidden, and ToolTipWindow still answers it.
    if (!gToolTip.window || text.Length() == 0) return;
    if (style) {
        HFONT font = nullptr;
        gToolTip.ownsFont = FontForTextStyle(*style, font);
        gToolTip.font = font;
    }
    SetWindowTextA(gToolTip.window, text.CStr());
    RECT rect{};
    GetWindowRect(gToolTip.window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Two thirds of the cursor height, a drop that puts the tip below the pointer: a 32-pixel
    // cursor gives 21.
    const int d = GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    POINT at{position.h, position.v};
    if (position.h == -1 && position.v == -1) {
        at = POINT{cursor.x, cursor.y + d};
    } else if (position.v == -1) {
        // With a single -1 the tip still goes by the pointer in both directions; the given
        // coordinate only chooses between an offset to the right and one below.
        at = POINT{cursor.x + 30, cursor.y};
    } else if (position.h == -1) {
        at = POINT{cursor.x, cursor.y + 30};
    }
    if (at.x + width > GetSystemMetrics(SM_CXSCREEN)) at.x = GetSystemMetrics(SM_CXSCREEN) - width;
    // Flips the tip above the pointer. With the pointer at 590, d 21 and height 18 on a 600-pixel
    // screen, at.y is 611 and 629 passes the edge; 611 - 18 - 21 - 10 gives 562, so the tip ends
    // at 580.
    if (at.y + height > GetSystemMetrics(SM_CYSCREEN)) at.y -= height + d + d / 2;
    SetWindowPos(gToolTip.window, nullptr, at.x, at.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(gToolTip.window);
}
