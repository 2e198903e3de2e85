// The "COMBOBOX" class: a selection field (with an edit field for
// CBS_DROPDOWN) and a drop-down list of its own, a pop-up window of class
// "ComboLBox" owned by the combo box's window, which opens below the combo box
// or above it where it would pass the screen's bottom. While the list is open
// it holds the mouse: moving over it selects, a release over it picks, a press
// outside closes it.

#include <algorithm>
#include <cstring>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Presents one control made of up to three windows: the combo box, a pop-up list that holds the
// items, and an edit child for the kinds that take typing. ComboBoxProc passes messages to
// ComboMessage, which sends item work to the list and text work to the edit field or, without one,
// answers from the selected item. The list reports back through ListNoted when its selection
// changes, and ComboListProc reads its mouse input. The shared ComboState, above all its dropped
// flag, decides how keys, clicks and capture changes are taken. Notifying the parent runs its
// code, which may destroy the combo box, so several paths look the window up again afterwards.
constexpr int kEditId = 1001;
constexpr int kFieldPadding = 6;  // the field's sunken edge and margins around its text

// Hangs off the window record as its control data. ListNoted and ComboListProc reach it by
// dynamic_cast and fall back when the cast gives null.
struct ComboState : ControlState {
    HWND list = nullptr;
    // Null for the kind without an edit field. Many handlers test this pointer, not the style, to
    // choose between the edit field and the selected item's text.
    HWND edit = nullptr;
    bool dropped = false;
    // Makes a plain Down key open the closed list instead of moving the selection.
    bool extendedUI = false;
    // Covers the edit field as well: it stays true when the focus moves from the combo box into
    // its own edit field.
    bool focused = false;
    bool pressedInList = false;  // the button went down over the open list
    int fieldItemHeight = 0;     // the selection field's item height
    int dropHeight = 0;          // the height the window was made with: the field and the open list
    // The row selected when the list opened, -1 for none, kept so that Escape can put it back.
    int selectionOnDrop = -1;
    // True while the combo box itself writes the edit field, so that the change this causes is not
    // passed to the parent as if the user had typed.
    bool updatingEdit = false;
};

// The low two style bits form a number, not two flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3. A test of single bits would take the last for both of the others.
DWORD Kind(const Window& combo) { return combo.style & 3; }
bool HasEdit(const Window& combo) { return Kind(combo) == CBS_DROPDOWN || Kind(combo) == CBS_SIMPLE; }
bool OwnerDrawn(const Window& combo) { return (combo.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

int Width(const Window& w) { return w.client.right - w.client.left; }
int Height(const Window& w) { return w.client.bottom - w.client.top; }

// CB_ERR and LB_ERR are both -1, so callers can test for a negative answer whether the list is
// gone or has refused the request.
LRESULT ToList(const ComboState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    return state.list ? SendMessageA(state.list, message, wParam, lParam) : CB_ERR;
}

int Selection(const ComboState& state) { return static_cast<int>(ToList(state, LB_GETCURSEL, 0, 0)); }

std::string ItemText(const ComboState& state, int index) {
    const LRESULT length = ToList(state, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0) return std::string();
    // For an owner-drawn list without strings, LB_GETTEXT stores the item's data value instead of
    // characters. The extra UINT_PTR leaves room for it: a length of 0 still gives 9 bytes in a
    // 64-bit build.
    std::vector<char> buffer(static_cast<size_t>(length) + 1 + sizeof(UINT_PTR));
    ToList(state, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    buffer[static_cast<size_t>(length)] = '\0';
    return buffer.data();
}

// In client coordinates, inside the two-pixel edge. With a client area of 100 x 22 and a scroll
// bar width of 17 it is {81, 2, 98, 20}. The limits of 2 keep the rectangle from turning inside
// out when the window is very small.
RECT ButtonRect(const Window& combo) {
    const int width = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{std::max(2, Width(combo) - 2 - width), 2, std::max(2, Width(combo) - 2), std::max(2, Height(combo) - 2)};
}

// Ends where the button starts, so the two rectangles share a border and do not overlap.
RECT FieldRect(const Window& combo) {
    const RECT button = ButtonRect(combo);
    return RECT{2, 2, button.left, std::max(2, Height(combo) - 2)};
}

void ShowSelectionInEdit(Window& combo, ComboState& state) {
    if (!state.edit) return;
    const int selection = Selection(state);
    // Without a selection the edit field keeps its text, which may be something typed that matches
    // no item. Callers that want it emptied do that themselves.
    if (selection < 0) return;
    state.updatingEdit = true;
    SetWindowTextA(state.edit, ItemText(state, selection).c_str());
    // Selects the whole text, so the next character typed replaces it.
    SendMessageA(state.edit, EM_SETSEL, 0, -1);
    state.updatingEdit = false;
    (void)combo;
}

// Asks for no erasing, in step with WM_ERASEBKGND, which answers 1: Paint fills the field and the
// button itself, and erasing first would flicker.
void RedrawCombo(Window& combo) { InvalidateRect(&combo, nullptr, FALSE); }

// The list's rectangle on the screen when open: below the combo box, or above
// it where it would pass the screen's bottom; the rows that fit the height the
// combo box was made with, at least one.
RECT DropRect(Window& combo, ComboState& state) {
    // At least 1, because the list's answer can be -1 on failure and the height is divided by
    // below.
    const int rowHeight = std::max(1, static_cast<int>(ToList(state, LB_GETITEMHEIGHT, 0, 0)));
    // An empty list counts as one row. It then still opens with a visible height, and the clamp
    // below gets a valid range.
    const int count = std::max(1, static_cast<int>(ToList(state, LB_GETCOUNT, 0, 0)));
    // The height at creation less the field's present height. With 120 at creation, a field of 22
    // and rows of 16, the room is 98 and holds 6 whole rows. Ten items then show 6 rows, three
    // items show 3.
    const int room = std::max(rowHeight, state.dropHeight - (combo.rect.bottom - combo.rect.top));
    const int rows = std::clamp(room / rowHeight, 1, count);
    // Two pixels more for the border's top and bottom lines: 6 rows of 16 give 98.
    const int height = rows * rowHeight + 2;
    RECT rect{combo.rect.left, combo.rect.bottom, combo.rect.right, combo.rect.bottom + height};
    // On a screen 600 high, a combo box from 560 to 582 with a list of 98 would reach 680, so the
    // list takes 462 to 560 instead.
    if (rect.bottom > GetSystemMetrics(SM_CYSCREEN)) rect = RECT{rect.left, combo.rect.top - height, rect.right, combo.rect.top};
    return rect;
}

void DropDown(Window& combo, ComboState& state) {
    if (state.dropped || !state.list || (combo.style & WS_DISABLED)) return;
    // Sent before anything is measured, so a parent that fills the list in answer to CBN_DROPDOWN
    // gets a list sized for the new items.
    NotifyParent(combo, CBN_DROPDOWN);
    // The parent's handler may have destroyed the combo box or its list, and state goes with the
    // combo box.
    if (!FindWindowRecord(&combo) || !IsWindow(state.list)) return;
    state.dropped = true;
    state.pressedInList = false;
    state.selectionOnDrop = Selection(state);
    const RECT rect = DropRect(combo, state);
    // Shown without being activated, so the focus stays where it is. Were the combo box to lose
    // it, WM_KILLFOCUS would close the list at once.
    SetWindowPos(state.list, HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // Scrolls to the selected row, which in a long list might otherwise be out of sight.
    if (state.selectionOnDrop >= 0) ToList(state, LB_SETTOPINDEX, static_cast<WPARAM>(state.selectionOnDrop), 0);
    // Comes after dropped is set, because ComboListProc ignores mouse messages while the list
    // counts as closed.
    SetCapture(state.list);
    RedrawCombo(combo);
}

// Closes the open list: a pick (CBN_SELENDOK) or a cancel (CBN_SELENDCANCEL),
// then CBN_CLOSEUP once the list is hidden.
void CloseUp(Window& combo, ComboState& state, bool picked) {
    if (!state.dropped) return;
    // Cleared before the mouse is released. Losing the capture sends WM_CAPTURECHANGED to the
    // list, and its handler would otherwise call CloseUp again and report a cancel in the middle
    // of a pick.
    state.dropped = false;
    state.pressedInList = false;
    // If another window has taken the mouse already, it keeps it.
    if (GetCapture() == state.list) ReleaseCapture();
    NotifyParent(combo, picked ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (!FindWindowRecord(&combo)) return;
    if (IsWindow(state.list))
        SetWindowPos(state.list, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // While the list was open the edit field did not follow the selection. A pick brings it up to
    // date here, and a cancel leaves its text as it was.
    if (picked) ShowSelectionInEdit(combo, state);
    RedrawCombo(combo);
    NotifyParent(combo, CBN_CLOSEUP);
}

// What the drop-down list tells its combo box.
void ListNoted(Window& combo, WORD code) {
    auto* state = dynamic_cast<ComboState*>(combo.control.get());
    // Other list notifications stop here and do not reach the parent.
    if (!state || code != LBN_SELCHANGE) return;
    RedrawCombo(combo);
    // With the list closed, as when an arrow key moves the selection, the text follows at once.
    // With the list open it waits for the pick in CloseUp.
    if (!state->dropped) ShowSelectionInEdit(combo, *state);
    // Comes last, since the parent may destroy the combo box in its handler and nothing here
    // touches it afterwards.
    NotifyParent(combo, CBN_SELCHANGE);
}

// Works in a fixed order: the list first, then the field's height, then the edit field, which is
// created with that height.
void MakeParts(Window& combo, ComboState& state, const CREATESTRUCTA* create) {
    // Read before FitToField shrinks the window to the field. DropRect needs the full height later
    // to work out how many rows fit.
    state.dropHeight = create ? create->cy : Height(combo);
    // The owner-draw bits have the same values in combo box and list box styles and pass straight
    // through. CBS_HASSTRINGS and CBS_SORT have other values than their LBS_ counterparts and must
    // be translated one by one.
    const DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                            (combo.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) |
                            ((combo.style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) |
                            ((combo.style & CBS_SORT) ? LBS_SORT : 0);
    // A pop-up's menu argument is a menu bar, so the list has none (no id).
    state.list = CreateWindowExA(WS_EX_TOOLWINDOW, "ComboLBox", "", listStyle, 0, 0, Width(combo), 100, &combo,
                                 nullptr, combo.instance, nullptr);
    if (Window* list = FindWindowRecord(state.list)) {
        // These links lead back from the list: ComboListProc finds the combo box through them, and
        // ListNoted hears of selection changes. Without them the window acts as a plain list box.
        ListBoxHooks& hooks = ListHooks(*list);
        hooks.combo = &combo;
        hooks.notifyCombo = ListNoted;
    }
    // The field's item height: an owner-drawn combo box asks its parent (item -1).
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(combo));
    TEXTMETRICA metrics;
    // If the font cannot be measured, 16 pixels keep the field from ending up without a height.
    state.fieldItemHeight = GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 16;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (OwnerDrawn(combo) && combo.parent) {
        MEASUREITEMSTRUCT measure;
        measure.CtlType = ODT_COMBOBOX;
        measure.CtlID = static_cast<UINT>(combo.id);
        measure.itemID = static_cast<UINT>(-1);
        // Filled in beforehand, so a parent that does not answer WM_MEASUREITEM leaves the font's
        // height in place.
        measure.itemHeight = static_cast<UINT>(state.fieldItemHeight);
        SendMessageA(combo.parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        // The same range that CB_SETITEMHEIGHT accepts: an answer of 0 becomes 1, and 400 becomes
        // 255.
        state.fieldItemHeight = static_cast<int>(std::clamp<UINT>(measure.itemHeight, 1, 255));
    }
    if (HasEdit(combo)) {
        const RECT field = FieldRect(combo);
        // A child window, so the system destroys it along with the combo box and WM_DESTROY has to
        // deal with the list alone.
        state.edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, field.left, field.top,
                                     field.right - field.left, state.fieldItemHeight, &combo,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kEditId)), combo.instance, nullptr);
    }
}

// The window keeps the selection field's height; the list opens below it.
void FitToField(Window& combo, ComboState& state) {
    // A font 16 pixels high gives a window 22 pixels high.
    const int height = state.fieldItemHeight + kFieldPadding;
    SetWindowPos(&combo, nullptr, 0, 0, combo.rect.right - combo.rect.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (state.edit) {
        // Has to follow the resize above, as FieldRect works from the client height of the moment.
        const RECT field = FieldRect(combo);
        SetWindowPos(state.edit, nullptr, field.left, field.top, field.right - field.left, field.bottom - field.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Draws from the outside in: edge, field, drop button, and then the selected item, unless an edit
// field shows the text.
void Paint(Window& combo, ComboState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&combo, &paint);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(combo));
    const bool enabled = !(combo.style & WS_DISABLED);
    // A disabled combo box asks for the brush of static text and falls back to the button face
    // colour, so it looks greyed.
    HBRUSH background = ControlBrush(combo, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                     enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    if (!FindWindowRecord(&combo)) return;
    RECT whole{0, 0, Width(combo), Height(combo)};
    DrawEdge(dc, &whole, EDGE_SUNKEN, BF_RECT);
    const RECT field = FieldRect(combo);
    FillRect(dc, &field, background);
    // The drop button, pressed while the list is open.
    const RECT button = ButtonRect(combo);
    FillRect(dc, &button, GetSysColorBrush(COLOR_BTNFACE));
    if (state.dropped) FrameRect(dc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
    else DrawButtonEdge(dc, button);
    // The arrow moves one pixel right and down while the list is open, which makes the button look
    // pressed.
    const int cx = (button.left + button.right) / 2 + (state.dropped ? 1 : 0);
    const int cy = (button.top + button.bottom) / 2 + (state.dropped ? 1 : 0);
    for (int row = 0; row < 4; ++row) {
        // Four lines of 7, 5, 3 and 1 pixels make an arrow pointing down. With cx at 89 the first
        // spans 86 to 93 and the last 89 to 90, right ends excluded.
        const RECT line{cx - 3 + row, cy - 2 + row, cx + 4 - row, cy - 1 + row};
        FillRect(dc, &line, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
    if (!HasEdit(combo)) {
        const int selection = Selection(state);
        // While the list is open the highlight belongs to its selected row, so the field goes
        // without.
        const bool highlighted = state.focused && !state.dropped;
        const RECT item{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
        if (OwnerDrawn(combo)) {
            DRAWITEMSTRUCT draw;
            draw.CtlType = ODT_COMBOBOX;
            draw.CtlID = static_cast<UINT>(combo.id);
            // Becomes the UINT form of -1 when nothing is selected. The message is sent all the
            // same, so the parent can draw an empty field.
            draw.itemID = static_cast<UINT>(selection);
            draw.itemAction = ODA_DRAWENTIRE;
            // ODS_COMBOBOXEDIT tells the parent that it is drawing the selection field and not a
            // row of the list.
            draw.itemState = ODS_COMBOBOXEDIT | (highlighted ? ODS_SELECTED | ODS_FOCUS : 0) |
                             (enabled ? 0 : ODS_DISABLED);
            draw.hwndItem = &combo;
            draw.hDC = dc;
            draw.rcItem = item;
            draw.itemData = selection >= 0 ? static_cast<UINT_PTR>(ToList(state, LB_GETITEMDATA,
                                                                          static_cast<WPARAM>(selection), 0))
                                           : 0;
            if (combo.parent) SendMessageA(combo.parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            if (!FindWindowRecord(&combo)) return;
        } else {
            if (highlighted) FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            const std::string text = selection >= 0 ? ItemText(state, selection) : std::string();
            RECT textRect{item.left + 1, item.top, item.right, item.bottom};
            // DT_NOPREFIX shows an ampersand in an item as it is instead of underlining the next
            // letter.
            DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (highlighted) DrawFocusRect(dc, &item);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(&combo, &paint);
}

// A key the combo box takes itself (the list closed or open).
void KeyDown(Window& combo, ComboState& state, WPARAM key, LPARAM lParam) {
    // Bit 29 of a key message's lParam is set while Alt is held.
    const bool alt = (lParam & (LPARAM{1} << 29)) != 0;
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        // Closing with F4 or Alt and an arrow counts as a pick, so the row reached in the open
        // list is kept.
        if (state.dropped) CloseUp(combo, state, true);
        else DropDown(combo, state);
        return;
    }
    if (state.dropped) {
        if (key == VK_RETURN) CloseUp(combo, state, true);
        else if (key == VK_ESCAPE) {
            // Moves in the open list have already changed the selection, so the old row must go
            // back before closing. A value of -1 clears the selection.
            ToList(state, LB_SETCURSEL, static_cast<WPARAM>(state.selectionOnDrop), 0);
            CloseUp(combo, state, false);
        } else {
            ToList(state, WM_KEYDOWN, key, lParam);
        }
        return;
    }
    if (state.extendedUI && key == VK_DOWN) {
        DropDown(combo, state);
        return;
    }
    // The hidden list handles arrow and paging keys even while closed. If the selection moves,
    // ListNoted redraws the field and tells the parent.
    ToList(state, WM_KEYDOWN, key, lParam);
}

// Serves three groups: window messages handled here, text messages answered by the edit field or
// the selected item, and CB_ messages turned into their LB_ counterparts. The list's error value
// equals CB_ERR, so its answers can be returned unchanged.
LRESULT ComboMessage(Window& combo, ComboState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND handle = &combo;
    switch (message) {
        case WM_CREATE:
            MakeParts(combo, state, reinterpret_cast<const CREATESTRUCTA*>(lParam));
            FitToField(combo, state);
            return 0;
        case WM_DESTROY:
            // An owned pop-up is not a child window, so it is destroyed here by hand. Clearing the
            // handle makes later ToList calls answer CB_ERR.
            if (state.list && IsWindow(state.list)) DestroyWindow(state.list);
            state.list = nullptr;
            return 0;
        case WM_PAINT: Paint(combo, state); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            combo.font = reinterpret_cast<HFONT>(wParam);
            if (state.list) SendMessageA(state.list, WM_SETFONT, wParam, lParam);
            if (state.edit) SendMessageA(state.edit, WM_SETFONT, wParam, lParam);
            if (LOWORD(static_cast<UINT_PTR>(lParam))) RedrawCombo(combo);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(combo.font);
        case WM_ENABLE:
            if (state.edit) EnableWindow(state.edit, wParam != 0);
            RedrawCombo(combo);
            return 0;
        case WM_GETDLGCODE:
            // Return and Escape belong to the open list.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (state.dropped ? DLGC_WANTALLKEYS : 0);
        case WM_SETFOCUS:
            if (state.edit) {
                SetFocus(state.edit);
                SendMessageA(state.edit, EM_SETSEL, 0, -1);
                // The focus moved on to the edit field; the combo box is focused all the same.
            }
            state.focused = true;
            RedrawCombo(combo);
            NotifyParent(combo, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS: {
            const HWND next = reinterpret_cast<HWND>(wParam);
            // Passing the focus to the edit field in WM_SETFOCUS leads here. The focus is still
            // within the combo box, so the list stays as it is and the parent hears of no loss.
            if (next && next == state.edit) return 0;
            state.focused = false;
            CloseUp(combo, state, false);
            RedrawCombo(combo);
            NotifyParent(combo, CBN_KILLFOCUS);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // With an edit field, a press opens or closes the list on the button alone. Without
            // one, the whole field acts as the button.
            if (HasEdit(combo) && !Contains(ButtonRect(combo), p)) return 0;
            if (!state.focused && !state.edit) SetFocus(handle);
            // The focus change notifies the parent, whose code may have destroyed the window.
            if (!FindWindowRecord(handle)) return 0;
            if (state.dropped) CloseUp(combo, state, true);
            else DropDown(combo, state);
            return 0;
        }
        case WM_KEYDOWN: KeyDown(combo, state, wParam, lParam); return 0;
        case WM_SYSKEYDOWN:
            // With Alt held, keys arrive as WM_SYSKEYDOWN. Only the two arrows are taken, so
            // Alt+F4 goes on to the default handling and does not toggle the list as a plain F4
            // would.
            if (wParam == static_cast<WPARAM>(VK_DOWN) || wParam == static_cast<WPARAM>(VK_UP)) {
                KeyDown(combo, state, wParam, lParam);
                return 0;
            }
            return DefWindowProcA(handle, message, wParam, lParam);
        case WM_CHAR:
            if (!HasEdit(combo)) ToList(state, WM_CHAR, wParam, lParam);
            return 0;
        case WM_COMMAND:
            // The edit field's changes are the combo box's.
            if (state.edit && reinterpret_cast<HWND>(lParam) == state.edit && !state.updatingEdit) {
                if (HIWORD(wParam) == EN_CHANGE) NotifyParent(combo, CBN_EDITCHANGE);
                else if (HIWORD(wParam) == EN_UPDATE) NotifyParent(combo, CBN_EDITUPDATE);
                // The edit field losing the focus to a window outside the combo box is the combo box's loss.
                else if (HIWORD(wParam) == EN_KILLFOCUS && state.focused && GetFocus() != handle &&
                         !IsChild(handle, GetFocus())) {
                    state.focused = false;
                    CloseUp(combo, state, false);
                    RedrawCombo(combo);
                    NotifyParent(combo, CBN_KILLFOCUS);
                }
            }
            return 0;
        case WM_SETTEXT:
            if (state.edit) return SendMessageA(state.edit, WM_SETTEXT, wParam, lParam);
            // Without an edit field the text shown is the selected item's and cannot be set on its
            // own.
            return CB_ERR;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (state.edit) return SendMessageA(state.edit, message, wParam, lParam);
            const int selection = Selection(state);
            const std::string text = selection >= 0 ? ItemText(state, selection) : std::string();
            if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
            char* out = reinterpret_cast<char*>(lParam);
            // A size of 0 must leave here, because wParam - 1 would wrap round to a huge number
            // below.
            if (!out || wParam == 0) return 0;
            // The size counts the closing zero. For "Orange" and a size of 4, three characters are
            // copied, "Ora" and a zero are stored, and 3 is returned.
            const size_t length = std::min(text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(out, text.data(), length);
            out[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case CB_ADDSTRING: return ToList(state, LB_ADDSTRING, wParam, lParam);
        case CB_INSERTSTRING: return ToList(state, LB_INSERTSTRING, wParam, lParam);
        case CB_DELETESTRING: {
            const LRESULT left = ToList(state, LB_DELETESTRING, wParam, lParam);
            RedrawCombo(combo);
            return left;
        }
        case CB_RESETCONTENT:
            ToList(state, LB_RESETCONTENT, 0, 0);
            if (state.edit) SetWindowTextA(state.edit, "");
            RedrawCombo(combo);
            return CB_OKAY;
        case CB_GETCOUNT: return ToList(state, LB_GETCOUNT, 0, 0);
        case CB_GETCURSEL: return ToList(state, LB_GETCURSEL, 0, 0);
        case CB_SETCURSEL: {
            const LRESULT count = ToList(state, LB_GETCOUNT, 0, 0);
            // Narrowing to 32 bits first lets -1 through in both its forms, 0xFFFFFFFF and the
            // full 64-bit value.
            const long long index = static_cast<int>(static_cast<DWORD>(wParam));
            // With three items, -1 to 2 pass. Anything else is refused before the selection or the
            // text is touched.
            if (index < -1 || index >= count) return CB_ERR;
            const LRESULT answer = ToList(state, LB_SETCURSEL, wParam, 0);
            // ShowSelectionInEdit does nothing without a selection, so an index of -1 has to empty
            // the edit field separately.
            if (index >= 0) ShowSelectionInEdit(combo, state);
            else if (state.edit) SetWindowTextA(state.edit, "");
            RedrawCombo(combo);
            return answer;
        }
        case CB_GETLBTEXT: return ToList(state, LB_GETTEXT, wParam, lParam);
        case CB_GETLBTEXTLEN: return ToList(state, LB_GETTEXTLEN, wParam, lParam);
        case CB_GETITEMDATA: return ToList(state, LB_GETITEMDATA, wParam, lParam);
        case CB_SETITEMDATA: return ToList(state, LB_SETITEMDATA, wParam, lParam);
        case CB_FINDSTRING: return ToList(state, LB_FINDSTRING, wParam, lParam);
        case CB_FINDSTRINGEXACT: return ToList(state, LB_FINDSTRINGEXACT, wParam, lParam);
        case CB_SETEXTENDEDUI: state.extendedUI = wParam != 0; return CB_OKAY;
        case CB_GETEXTENDEDUI: return state.extendedUI ? TRUE : FALSE;
        case CB_SHOWDROPDOWN:
            if (wParam) DropDown(combo, state);
            else CloseUp(combo, state, false);
            return TRUE;
        case CB_GETDROPPEDSTATE: return state.dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) return CB_ERR;
            // Worked out afresh, so the answer also holds while the list is closed. A field from
            // 560 to 582 with its list above at 462 to 560 gives 462 to 582.
            const RECT drop = DropRect(combo, state);
            *rect = RECT{combo.rect.left, std::min(combo.rect.top, drop.top), combo.rect.right,
                         std::max(combo.rect.bottom, drop.bottom)};
            return TRUE;
        }
        case CB_SETITEMHEIGHT: {
            const long long index = static_cast<int>(static_cast<DWORD>(wParam));
            const long long height = static_cast<long long>(lParam);
            if (height < 1 || height > 255) return CB_ERR;
            // Item -1 stands for the selection field, and a new height for it resizes the window
            // at once. Other indexes concern the list's rows.
            if (index == -1) {
                state.fieldItemHeight = static_cast<int>(height);
                FitToField(combo, state);
                RedrawCombo(combo);
                return CB_OKAY;
            }
            return ToList(state, LB_SETITEMHEIGHT, wParam, lParam);
        }
        case CB_GETITEMHEIGHT:
            if (static_cast<int>(static_cast<DWORD>(wParam)) == -1) return state.fieldItemHeight;
            return ToList(state, LB_GETITEMHEIGHT, wParam, 0);
        case CB_LIMITTEXT:
            if (state.edit) SendMessageA(state.edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_GETEDITSEL: return state.edit ? SendMessageA(state.edit, EM_GETSEL, wParam, lParam) : CB_ERR;
        case CB_SETEDITSEL:
            if (!state.edit) return CB_ERR;
            // The message packs start and end into lParam as signed 16-bit halves, while EM_SETSEL
            // takes them apart. The sign matters: an end of 0xFFFF has to arrive as -1, which
            // means up to the end of the text.
            SendMessageA(state.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(lParam)))),
                         static_cast<SHORT>(HIWORD(static_cast<UINT_PTR>(lParam))));
            return TRUE;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

// Coordinates are read as signed, because a window holding the mouse also gets points to the left
// of it or above it, and those are negative.
bool InsideComboClient(const Window& w, LPARAM lParam) {
    return Contains(RECT{0, 0, Width(w), Height(w)}, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    return ComboMessage(*window, ControlOf<ComboState>(*window), message, wParam, lParam);
}

// Takes the mouse messages of the drop-down list and leaves the rest to ListMessage.
LRESULT CALLBACK ComboListProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* list = FindWindowRecord(handle);
    if (!list) return 0;
    ListBoxHooks& hooks = ListHooks(*list);
    // The stored pointer may outlive the combo box, so it is looked up among the living windows
    // before it is followed.
    Window* combo = hooks.combo && FindWindowRecord(hooks.combo) ? hooks.combo : nullptr;
    auto* state = combo ? dynamic_cast<ComboState*>(combo->control.get()) : nullptr;
    if (!state) return ListMessage(*list, message, wParam, lParam);
    switch (message) {
        // Keeps a click on the list from activating it, which would take the focus from the combo
        // box.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_MOUSEMOVE:
            // Moving over the open list selects the row under the pointer.
            if (state->dropped && InsideComboClient(*list, lParam)) ListMessage(*list, WM_LBUTTONDOWN, 0, lParam);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!state->dropped) return 0;
            if (!InsideComboClient(*list, lParam)) {
                // As the list holds the mouse, a press on the combo box's own button comes here
                // too. It closes the list and does not reach the handler that would open it again.
                CloseUp(*combo, *state, false);
                return 0;
            }
            state->pressedInList = true;
            ListMessage(*list, WM_LBUTTONDOWN, 0, lParam);
            return 0;
        case WM_LBUTTONUP:
            // The release of the press that opened the list leaves it open.
            if (state->dropped && InsideComboClient(*list, lParam)) CloseUp(*combo, *state, true);
            return 0;
        case WM_CAPTURECHANGED:
            // CloseUp clears dropped before it releases the mouse, so this acts when something
            // else has taken the capture from an open list.
            if (state->dropped && GetCapture() != handle) CloseUp(*combo, *state, false);
            return 0;
        default: return ListMessage(*list, message, wParam, lParam);
    }
}

}  // namespace user_internal
