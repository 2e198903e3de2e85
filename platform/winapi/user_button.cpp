// The "BUTTON" class: push buttons (the default one outlined in black), check
// boxes, radio buttons and group boxes in the Windows 4.00 look, tracked by
// the mouse and the space bar; and what every control class shares (its font,
// its colours from the parent, its notifications, embossed disabled text).

#include <algorithm>
#include <cstring>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

namespace {

// Runs the button control: ButtonProc lets CommonControlMessage answer what all controls share,
// then handles the button's own messages on the ButtonState of the window. The mouse (through the
// capture) and the space bar each set pushed, and a completed press ends in ButtonClicked, which
// updates automatic checks and then notifies the parent. State changes only invalidate; WM_PAINT
// later draws everything anew by button type. Messages sent to the parent or to other windows can
// destroy the button, so FindWindowRecord is asked again before work continues after many of them.
struct ButtonState : ControlState {
    bool pushed = false;    // BST_PUSHED: drawn pressed
    bool focused = false;   // BST_FOCUS
    bool tracking = false;  // the mouse holds it (the capture is ours)
    bool spaceDown = false; // the space bar holds it
};

// A check box's box (and a radio button's circle) sits in the control's left
// 14 pixels; the label starts after it.
constexpr int kBoxSize = 13;
constexpr int kLabelLeft = 17;

DWORD ButtonType(const Window& button) { return button.style & BS_TYPEMASK; }

// Owner-drawn buttons count as push buttons here, so code that treats them differently must test
// for BS_OWNERDRAW first.
bool IsPushType(DWORD type) { return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW; }
bool IsCheckType(DWORD type) { return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX; }
bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Moves the client rectangle to the origin, the coordinates that painting uses; its right and
// bottom are therefore the width and height.
RECT ClientBox(const Window& window) {
    return RECT{0, 0, window.client.right - window.client.left, window.client.bottom - window.client.top};
}

// No erase is asked for, because the painting covers the whole client area itself.
void Redraw(Window& window) { InvalidateRect(&window, nullptr, FALSE); }

// Does nothing when the state stays the same, so dragging within the button does not repaint it on
// every mouse move.
void SetPushed(Window& button, ButtonState& state, bool pushed) {
    if (state.pushed == pushed) return;
    state.pushed = pushed;
    Redraw(button);
}

// With the capture held, positions can lie outside the window and even be negative, so the
// coordinates are read as signed. Right and bottom are exclusive: in a button 80 wide, x = 79 is
// inside and 80 is not.
bool InsideClient(const Window& window, LPARAM lParam) {
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < window.client.right - window.client.left &&
           y < window.client.bottom - window.client.top;
}

// The radio buttons of the control's group: from the control with WS_GROUP at
// or before it up to the next control with WS_GROUP.
void ClearGroupRadios(Window& button) {
    if (!button.parent) return;
    // Works on a copy, since handling BM_SETCHECK can run code that changes the parent's list
    // during the loop.
    const std::vector<Window*> children(button.parent->children);
    std::size_t at = 0;
    while (at < children.size() && children[at] != &button) ++at;
    if (at == children.size()) return;
    std::size_t first = at;
    while (first > 0 && !(children[first]->style & WS_GROUP)) --first;
    // Example: children A (WS_GROUP), B, C, D (WS_GROUP) with B clicked. The walk back stops at A,
    // the loop clears A and C where they are radio buttons, skips B and ends at D. Without any
    // WS_GROUP the group runs from the first child to the last.
    for (std::size_t i = first; i < children.size(); ++i) {
        if (i > first && (children[i]->style & WS_GROUP)) break;
        if (children[i] != &button && IsRadioButton(*children[i]) && FindWindowRecord(children[i]))
            SendMessageA(children[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void PaintPushButton(Window& button, const ButtonState& state, HDC dc) {
    RECT rect = ClientBox(button);
    const bool isDefault = ButtonType(button) == BS_DEFPUSHBUTTON;
    // Asks the parent and sets the default colours, but the brush it answers is not used: the face
    // is always filled in the button colour, and the text colour is set again below.
    ControlBrush(button, dc, WM_CTLCOLORBTN, COLOR_BTNFACE);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    if (isDefault) {
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_WINDOWFRAME));
        // Everything after this, the edge, the label and the focus frame, is placed inside the
        // black outline.
        rect = Inset(rect, 1, 1);
    }
    if (state.pushed) {
        // Pressed: a flat shadow line inside the outline, the label moved down and right.
        FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawButtonEdge(dc, rect);
    }
    RECT label = Inset(rect, 2, 2);
    if (state.pushed) label = Shifted(label, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawControlText(dc, button.text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                    !(button.style & WS_DISABLED));
    if (state.focused) {
        RECT focus = Inset(rect, 3, 3);
        DrawFocusRect(dc, &focus);
    }
}

void DrawCheckMark(HDC dc, const RECT& box, COLORREF color) {
    // Seven columns, three pixels tall each: the short stroke down, the long one up.
    for (int i = 0; i < 7; ++i) {
        // Offsets from the top are 5, 6, 7 for the first three columns, then 6, 5, 4, 3. With
        // three pixels each, the mark covers rows 3 to 9 and columns 3 to 9, the middle of the
        // 13-pixel box.
        const int y = box.top + (i < 3 ? 5 + i : 9 - i);
        for (int dy = 0; dy < 3; ++dy) SetPixel(dc, box.left + 3 + i, y + dy, color);
    }
}

void PaintCheckOrRadio(Window& button, const ButtonState& state, HDC dc) {
    const RECT client = ClientBox(button);
    HBRUSH background = ControlBrush(button, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(dc, &client, background);
    const bool enabled = !(button.style & WS_DISABLED);
    // Centred vertically but never above the top: a height of 20 gives 3, while a height of 10
    // would give -1 and is held at 0.
    const int top = std::max<int>(0, (client.bottom - kBoxSize) / 2);
    RECT box{0, top, kBoxSize, top + kBoxSize};
    // The inside turns grey while the button is pressed or disabled.
    const bool lightFace = enabled && !state.pushed;
    if (IsRadioType(ButtonType(button))) {
        // Without a pen the ellipses are plain discs. The shadow disc lies to the upper left, the
        // highlight disc one pixel to the lower right, and the face covers their middle, which
        // leaves a sunken ring; the order matters.
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
        Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
        SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        Ellipse(dc, box.left + 1, box.top + 1, box.right, box.bottom);
        SelectObject(dc, GetSysColorBrush(lightFace ? COLOR_WINDOW : COLOR_BTNFACE));
        Ellipse(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        if (button.checked == BST_CHECKED) {
            // The dot is inset by 4 on each side, so its bounding box is 13 - 8 = 5 pixels wide.
            SelectObject(dc, GetSysColorBrush(enabled ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
            Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
        }
        // The DC gets its own brush and pen back before the label is drawn.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    } else {
        RECT face = box;
        // BF_ADJUST shrinks face to what lies within the edge, so the fill below leaves the edge
        // alone.
        DrawEdge(dc, &face, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &face, GetSysColorBrush(lightFace ? COLOR_WINDOW : COLOR_BTNFACE));
        if (button.checked == BST_CHECKED)
            DrawCheckMark(dc, box, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_BTNSHADOW));
        else if (button.checked == BST_INDETERMINATE)
            DrawCheckMark(dc, box, GetSysColor(COLOR_BTNSHADOW));
    }
    RECT label{kLabelLeft, 0, client.right, client.bottom};
    DrawControlText(dc, button.text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled);
    if (state.focused && !button.text.empty()) {
        RECT measured = label;
        // DT_CALCRECT draws nothing and shrinks the rectangle to the text, starting at the top. It
        // is then centred by hand to match the DT_VCENTER label: a client height of 20 and a text
        // height of 16 put it at 2 to 18, one pixel more on each side for the frame.
        DrawTextA(dc, button.text.c_str(), -1, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        measured.top = (client.bottom - height) / 2;
        measured.bottom = measured.top + height;
        measured = Inset(measured, -1, -1);
        measured.right = std::min(measured.right, client.right);
        DrawFocusRect(dc, &measured);
    }
}

void PaintGroupBox(Window& button, HDC dc) {
    const RECT client = ClientBox(button);
    HBRUSH background = ControlBrush(button, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    FillRect(dc, &client, background);
    TEXTMETRICA metrics;
    const int textHeight = GetTextMetricsA(dc, &metrics) ? metrics.tmHeight : 16;
    // The frame starts at half the text height, so that its top line runs through the middle of
    // the title.
    RECT frame{0, textHeight / 2, client.right, client.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (button.text.empty()) return;
    RECT label{8, 0, client.right - 8, textHeight};
    RECT measured = label;
    DrawTextA(dc, button.text.c_str(), -1, &measured, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    // The title starts at 8 and the cleared strip at 6, ending two pixels past the text but no
    // nearer than 6 to the right side. Filling it after the frame and before the text opens the
    // gap in the line.
    measured.right = std::min(measured.right + 2, client.right - 6);
    measured.left -= 2;
    FillRect(dc, &measured, background);
    DrawControlText(dc, button.text, label, DT_LEFT | DT_SINGLELINE, !(button.style & WS_DISABLED));
}

// Leaves all drawing to the parent, which gets the paint DC with the control's font already
// selected. Every paint asks for the entire item, whatever changed.
void PaintOwnerDrawn(Window& button, const ButtonState& state, HDC dc) {
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(button.id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focused ? ODS_FOCUS : 0) |
                     ((button.style & WS_DISABLED) ? ODS_DISABLED : 0);
    item.hwndItem = &button;
    item.hDC = dc;
    item.rcItem = ClientBox(button);
    if (button.parent) SendMessageA(button.parent, WM_DRAWITEM, static_cast<WPARAM>(button.id),
                                    reinterpret_cast<LPARAM>(&item));
}

void PaintButton(Window& button) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&button, &paint);
    if (!dc) return;
    ButtonState& state = ControlOf<ButtonState>(button);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(button));
    SetBkMode(dc, TRANSPARENT);
    const DWORD type = ButtonType(button);
    // Owner-drawn is tested before IsPushType, which would accept it too. Any type not named here
    // is painted as a check box or radio button.
    if (type == BS_OWNERDRAW) PaintOwnerDrawn(button, state, dc);
    else if (IsPushType(type)) PaintPushButton(button, state, dc);
    else if (type == BS_GROUPBOX) PaintGroupBox(button, dc);
    else PaintCheckOrRadio(button, state, dc);
    // WM_CTLCOLOR messages and WM_DRAWITEM run the parent's code, which may have destroyed the
    // button; the DC is finished only if its window still exists.
    if (FindWindowRecord(&button)) {
        SelectObject(dc, oldFont);
        EndPaint(&button, &paint);
    }
}

LRESULT DialogCode(const Window& button) {
    const DWORD type = ButtonType(button);
    // The default button must be tested first, since IsPushType accepts it as well.
    if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (IsPushType(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_GROUPBOX) return DLGC_STATIC;
    return DLGC_BUTTON;
}

}  // namespace

// Draws two one-pixel rings, the second inset by one. A ring less than two pixels wide or high
// ends the drawing, so a 3 by 3 rectangle gets only the outer one.
void DrawButtonEdge(HDC dc, const RECT& rect) {
    auto line = [&](LONG l, LONG t, LONG r, LONG b, int color) {
        const RECT part{l, t, r, b};
        if (r > l && b > t) FillRect(dc, &part, GetSysColorBrush(color));
    };
    // The outer edge white at the top and left, black at the bottom and right;
    // the inner one light grey and dark grey.
    for (int ring = 0; ring < 2; ++ring) {
        const RECT r = Inset(rect, ring, ring);
        if (r.right - r.left < 2 || r.bottom - r.top < 2) return;
        const int light = ring == 0 ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT;
        const int dark = ring == 0 ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW;
        // The light lines stop one pixel short, and the dark ones take the top right and bottom
        // left corners. In a 10 by 10 rectangle the top line covers x 0 to 8 and the right line
        // all of x = 9.
        line(r.left, r.top, r.right - 1, r.top + 1, light);
        line(r.left, r.top, r.left + 1, r.bottom - 1, light);
        line(r.left, r.bottom - 1, r.right, r.bottom, dark);
        line(r.right - 1, r.top, r.right, r.bottom, dark);
    }
}

// Until WM_SETFONT gives a font, or after it gives a null one, the system font is used.
HFONT ControlFont(const Window& control) {
    return control.font ? control.font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Puts the default colours in the DC before asking the parent, so that colours the parent sets
// while handling the message are the ones that stay. A null answer, or a control that is no child
// window, gives the system brush of defaultColor.
HBRUSH ControlBrush(Window& control, HDC dc, UINT message, int defaultColor) {
    const bool window = defaultColor == COLOR_WINDOW;
    SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(defaultColor));
    HBRUSH answered = nullptr;
    if (control.parent && control.IsChildWindow())
        answered = reinterpret_cast<HBRUSH>(SendMessageA(control.parent, message, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(static_cast<HWND>(&control))));
    return answered ? answered : GetSysColorBrush(defaultColor);
}

void NotifyParent(Window& control, WORD code) {
    if (!control.parent || !control.IsChildWindow()) return;
    // The id goes in the low word and the code in the high one, so ids are cut to 16 bits: id 77
    // with BN_CLICKED (0) gives 0x4D.
    SendMessageA(control.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control.id), code),
                 reinterpret_cast<LPARAM>(static_cast<HWND>(&control)));
}

void DrawControlText(HDC dc, const std::string& text, RECT rect, UINT format, bool enabled) {
    if (text.empty()) return;
    if (enabled) {
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
        return;
    }
    // Embossed: the highlight one pixel down and right, the shadow over it.
    const COLORREF previous = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    // The order matters: the shadow text must come last to cover the highlight, which then shows
    // only along the lower right of the letters.
    RECT shifted = Shifted(rect, 1, 1);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc, previous);
}

// Returns true with the answer in result when the message is dealt with. On false result is
// untouched and the control's own procedure has to go on with the message.
bool CommonControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_SETFONT:
            control.font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(static_cast<UINT_PTR>(lParam))) Redraw(control);
            result = 0;
            return true;
        // Answers null when no font was set, not the system font that ControlFont falls back on.
        case WM_GETFONT: result = reinterpret_cast<LRESULT>(control.font); return true;
        case WM_ENABLE: Redraw(control); result = 0; return true;
        case WM_SETTEXT:
            // The default procedure handles the new text first; the redraw is requested after it.
            result = DefWindowProcA(&control, message, wParam, lParam);
            Redraw(control);
            return true;
        case WM_ERASEBKGND: result = 1; return true;  // the paint fills the whole window
        default: return false;
    }
}

bool IsDefaultPushButton(const Window& window) { return IsButtonOfType(window, BS_DEFPUSHBUTTON); }

// Updates the check before telling the parent, so a BN_CLICKED handler reads the new state. Plain
// check boxes and radio buttons only notify and keep their state.
void ButtonClicked(Window& button) {
    const DWORD type = ButtonType(button);
    if (type == BS_AUTOCHECKBOX) {
        // Anything but checked becomes checked, the indeterminate state included. The change is
        // sent as a message, so a subclass procedure sees it too.
        SendMessageA(&button, BM_SETCHECK, button.checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        SendMessageA(&button, BM_SETCHECK, BST_CHECKED, 0);
        // The button is checked first and the others in its group are cleared afterwards, provided
        // that it still exists.
        if (FindWindowRecord(&button)) ClearGroupRadios(button);
    }
    if (FindWindowRecord(&button)) NotifyParent(button, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    LRESULT result = 0;
    if (CommonControlMessage(*window, message, wParam, lParam, result)) return result;
    ButtonState& state = ControlOf<ButtonState>(*window);
    const DWORD type = ButtonType(*window);
    switch (message) {
        case WM_PAINT: PaintButton(*window); return 0;
        case WM_NCHITTEST:
            // A group box is a frame around other controls: presses go through it.
            if (type == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProcA(handle, message, wParam, lParam);
        case WM_GETDLGCODE: return DialogCode(*window);
        // Other types always report unchecked here, whatever BM_SETCHECK stored.
        case BM_GETCHECK: return IsCheckType(type) || IsRadioType(type) ? window->checked : BST_UNCHECKED;
        case BM_SETCHECK: {
            // Keeps the two low bits, so 5 is stored as 1.
            const UINT check = static_cast<UINT>(wParam) & 3;
            if (window->checked != check) {
                window->checked = check;
                Redraw(*window);
            }
            return 0;
        }
        case BM_GETSTATE:
            // Joins the check value with the pressed and focus bits: a checked, pressed and
            // focused check box gives 1 + 4 + 8 = 13.
            return (IsCheckType(type) || IsRadioType(type) ? window->checked : 0) | (state.pushed ? BST_PUSHED : 0) |
                   (state.focused ? BST_FOCUS : 0);
        case BM_SETSTATE: SetPushed(*window, state, wParam != 0); return 0;
        case BM_SETSTYLE:
            // Replaces only the low 16 bits, where the button styles live; WS_ styles such as
            // WS_CHILD and WS_DISABLED stay.
            window->style = (window->style & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu);
            if (LOWORD(static_cast<UINT_PTR>(lParam))) Redraw(*window);
            return 0;
        case BM_CLICK:
            // Clicks at once, without focus, capture or a pressed look in between.
            if (!(window->style & WS_DISABLED) && type != BS_GROUPBOX) ButtonClicked(*window);
            return 0;
        case WM_SETFOCUS:
            state.focused = true;
            Redraw(*window);
            return 0;
        case WM_KILLFOCUS:
            state.focused = false;
            // Losing the focus drops a press held by the space bar without a click. A press held
            // by the mouse is left alone, as it ends with the capture.
            if (state.spaceDown) {
                state.spaceDown = false;
                state.pushed = false;
            }
            Redraw(*window);
            return 0;
        case WM_LBUTTONDOWN:
        // The second press of a double click counts as an ordinary press, so fast clicking loses
        // none.
        case WM_LBUTTONDBLCLK:
            if (type == BS_GROUPBOX) return 0;
            if (GetFocus() != handle) SetFocus(handle);
            // The focus change sends messages that may destroy the button; the capture must not be
            // taken for it then.
            if (!FindWindowRecord(handle)) return 0;
            SetCapture(handle);
            state.tracking = true;
            SetPushed(*window, state, true);
            return 0;
        case WM_MOUSEMOVE:
            // Dragging off the button releases its look and dragging back presses it again, while
            // the capture keeps the moves coming.
            if (state.tracking) SetPushed(*window, state, InsideClient(*window, lParam));
            return 0;
        case WM_LBUTTONUP: {
            if (!state.tracking) return 0;
            // Decided before pushed is cleared below. Letting go outside the button ends the press
            // without a click.
            const bool clicked = state.pushed && InsideClient(*window, lParam);
            // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no
            // press to cancel.
            state.tracking = false;
            SetPushed(*window, state, false);
            if (GetCapture() == handle) ReleaseCapture();
            if (clicked && FindWindowRecord(handle)) ButtonClicked(*window);
            return 0;
        }
        case WM_CAPTURECHANGED:
        case WM_CANCELMODE:
            // The capture was taken away during a press: the press is dropped and no click
            // follows.
            if (state.tracking) {
                state.tracking = false;
                SetPushed(*window, state, false);
            }
            return DefWindowProcA(handle, message, wParam, lParam);
        case WM_KEYDOWN:
            // Bit 30 of lParam is set when the key was already down, so auto-repeat does not start
            // the press again. The space bar is ignored while the mouse holds the button.
            if (wParam == static_cast<WPARAM>(VK_SPACE) && !state.tracking && type != BS_GROUPBOX &&
                !(lParam & (LPARAM{1} << 30))) {
                state.spaceDown = true;
                SetPushed(*window, state, true);
            }
            return 0;
        case WM_KEYUP:
            // Clicks only if the press began here: a space bar pressed elsewhere, or dropped by
            // WM_KILLFOCUS, does nothing on release.
            if (wParam == static_cast<WPARAM>(VK_SPACE) && state.spaceDown) {
                state.spaceDown = false;
                SetPushed(*window, state, false);
                ButtonClicked(*window);
            }
            return 0;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

}  // namespace user_internal
