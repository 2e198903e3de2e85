// The "STATIC" class: labels (left, centred, right, without word wrap, "&"
// prefixes underlined) and icons, transparent to the mouse unless SS_NOTIFY.

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Per-window state, reached through ControlOf. Only the icon handle is kept, and nothing here
// destroys it.
struct StaticState : ControlState {
    HICON icon = nullptr;
};

// The type bits hold one value, not separate flags, so they are masked and compared whole.
// SS_CENTER | SS_NOPREFIX (0x81) masks to 1 and yields DT_EXPANDTABS | DT_CENTER | DT_WORDBREAK |
// DT_NOPREFIX.
UINT TextFormat(DWORD style) {
    UINT format = DT_EXPANDTABS;
    switch (style & SS_TYPEMASK) {
        case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
        case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
        case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
        default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    return format;
}

void PaintStatic(Window& label) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&label, &paint);
    if (!dc) return;
    const RECT client{0, 0, label.client.right - label.client.left, label.client.bottom - label.client.top};
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(label));
    HBRUSH background = ControlBrush(label, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    // Asking for the brush can run a WM_CTLCOLORSTATIC handler that destroys the label, so look it
    // up again before touching it.
    if (!FindWindowRecord(&label)) return;
    FillRect(dc, &client, background);
    // Set after the colour request, so text is drawn over the fill whatever mode a handler left in
    // the DC.
    SetBkMode(dc, TRANSPARENT);
    if ((label.style & SS_TYPEMASK) == SS_ICON) {
        if (HICON icon = ControlOf<StaticState>(label).icon) DrawIcon(dc, 0, 0, icon);
    } else {
        DrawControlText(dc, label.text, client, TextFormat(label.style), !(label.style & WS_DISABLED));
    }
    SelectObject(dc, oldFont);
    EndPaint(&label, &paint);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    LRESULT result = 0;
    // Shared control handling goes first; the cases below see only what it declines.
    if (CommonControlMessage(*window, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_PAINT: PaintStatic(*window); return 0;
        case WM_NCHITTEST: return (window->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            // A click can also be sent directly, without hit testing, so the style is checked
            // again.
            if (window->style & SS_NOTIFY) NotifyParent(*window, STN_CLICKED);
            return 0;
        case STM_SETICON: {
            StaticState& state = ControlOf<StaticState>(*window);
            HICON previous = state.icon;
            state.icon = reinterpret_cast<HICON>(wParam);
            // No erase is needed, as PaintStatic fills the whole client area.
            InvalidateRect(handle, nullptr, FALSE);
            return reinterpret_cast<LRESULT>(previous);
        }
        case STM_GETICON: return reinterpret_cast<LRESULT>(ControlOf<StaticState>(*window).icon);
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace user_internal
