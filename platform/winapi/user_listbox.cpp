// The "LISTBOX" class and the combo box's drop-down list ("ComboLBox"): items
// (texts, or item data for owner-drawn lists without LBS_HASSTRINGS), sorted
// with LBS_SORT, one selection or many (LBS_MULTIPLESEL, LBS_EXTENDEDSEL), a
// caret item, a top item and the window's own vertical bar numbers;
// owner-drawn items through WM_MEASUREITEM and WM_DRAWITEM to the parent.

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Runs a list window from its messages: ListMessage fetches the window's ListState and hands each
// message to a helper that works on that state. Mouse and keyboard input ends in Pick, which moves
// selection, caret and scroll position and tells its caller whether to send LBN_SELCHANGE;
// selections made by LB_ messages change the same state without a notification. Row geometry rests
// on ItemHeight, which measures on first use, and is counted from the top item. Drawing and
// notifications can run the parent's code, which may destroy the list, so several paths look the
// window up again before going on.
constexpr int kLargestItemHeight = 255;
constexpr int kTextIndent = 2;

// One row. In a list without strings the text stays empty and `data` holds the value given at
// insertion; `selected` counts only in multiple-selection lists, as single-selection lists use
// ListState::selection instead.
struct Item {
    std::string text;
    UINT_PTR data = 0;
    bool selected = false;
    int height = 0;  // owner-drawn variable lists only
};

// A list's items and where it stands: the selection of a single-selection
// list, the caret (focus) item and the anchor of an extended selection.
struct ListState : ListBoxHooks {
    // Plain pointers the state owns: inserting near the front of a long list
    // is then one memmove of pointers, not a move of every item after it.
    std::vector<Item*> items;
    // An item index, or -1 for none. Insert and Delete shift it so that it keeps naming the same
    // item when rows before it come or go.
    int selection = -1;
    int caret = -1;
    // The fixed end of a Shift selection. A plain or Ctrl pick moves it and a Shift pick leaves it
    // alone, so repeated Shift picks grow or shrink the range from the same item; -1 counts as
    // item 0.
    int anchor = -1;
    // Index of the first row shown, not a pixel offset; every row position is computed relative to
    // it.
    int top = 0;
    int itemHeight = 0;  // 0 until measured
    bool focused = false;
    // True from a press in a list that is not a combo box's until the button is released or the
    // capture is lost; mouse moves pick items only while it is set.
    bool tracking = false;
    // Made with WS_VSCROLL: the bar comes and goes with the items (the style
    // bit follows it), so this remembers that the list has one.
    int hasBar = -1;  // -1 until the first look

    ListState() = default;
    // Copying is ruled out because the state owns its items through plain pointers: two copies
    // would delete the same items twice.
    ListState(const ListState&) = delete;
    ListState& operator=(const ListState&) = delete;
    ~ListState() override { Clear(); }
    void Clear() {
        for (Item* item : items) delete item;
        // Swapping with an empty vector also gives the storage back, which clear() need not do,
        // and leaves no stale pointers for a second Clear to delete.
        std::vector<Item*>().swap(items);
    }
};

// Lists that are not owner-drawn always keep texts; owner-drawn ones do so only with
// LBS_HASSTRINGS. The answer decides how an inserted value is read and what LB_GETTEXT copies out.
bool HasStrings(const Window& list) {
    const DWORD style = list.style;
    return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}
bool ListOwnerDrawn(const Window& list) { return (list.style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool Variable(const Window& list) { return (list.style & LBS_OWNERDRAWVARIABLE) != 0; }
bool Multiple(const Window& list) { return (list.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(const Window& list) { return (list.style & LBS_EXTENDEDSEL) != 0; }

int Count(const ListState& state) { return static_cast<int>(state.items.size()); }
// Takes a long long so that an index from a message can be checked before it is narrowed to int or
// size_t. An empty list has no valid index, not even 0.
bool Valid(const ListState& state, long long index) { return index >= 0 && index < Count(state); }

int ListClientHeight(const Window& list) { return list.client.bottom - list.client.top; }
int ListClientWidth(const Window& list) { return list.client.right - list.client.left; }

// Where owner-drawn items are reported: the list's parent, or for a combo
// box's list the combo box's parent in the combo box's name.
Window* ReportTo(Window& list, const ListState& state, Window*& named) {
    named = state.combo ? state.combo : &list;
    return named->IsChildWindow() ? named->parent : nullptr;
}

UINT ControlType(const ListState& state) { return state.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// Asks the parent for a row height by WM_MEASUREITEM, offering the shared height, or 16 before
// there is one, as the default. That default stands when there is no parent or the parent leaves
// the field alone.
int Measure(Window& list, ListState& state, int index, UINT_PTR data) {
    Window* named = nullptr;
    Window* parent = ReportTo(list, state, named);
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ControlType(state);
    measure.CtlID = static_cast<UINT>(named->id);
    measure.itemID = static_cast<UINT>(index);
    measure.itemWidth = static_cast<UINT>(std::max(0, ListClientWidth(list)));
    measure.itemHeight = static_cast<UINT>(state.itemHeight > 0 ? state.itemHeight : 16);
    measure.itemData = data;
    if (parent) SendMessageA(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    // The parent's answer is held to 1 through 255: a 0 becomes 1, so rows always take up space,
    // and since the field is unsigned, a negative number stored there wraps to a huge one and
    // becomes 255.
    return static_cast<int>(std::clamp<UINT>(measure.itemHeight, 1, kLargestItemHeight));
}

int FontHeight(const Window& list) {
    // A screen DC is enough to measure the font. The old font is selected back before the DC is
    // released, and 16 stands in when the metrics cannot be read.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(list));
    TEXTMETRICA metrics;
    const int height = GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0 ? metrics.tmHeight : 16;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return height;
}

// The shared height is worked out on first use and kept until WM_SETFONT or LB_SETITEMHEIGHT
// changes it. In a variable list an item's own height wins; an index that is not valid, or an item
// not yet measured, falls back to the shared height.
int ItemHeight(Window& list, ListState& state, int index) {
    if (state.itemHeight <= 0) {
        // The font height is stored before the parent is asked: Measure offers it as the default,
        // and a parent that asks for the item height while answering gets this value instead of
        // starting another measurement.
        state.itemHeight = FontHeight(list);
        if (ListOwnerDrawn(list) && !Variable(list)) state.itemHeight = Measure(list, state, 0, 0);
    }
    if (Variable(list) && Valid(state, index) && state.items[static_cast<size_t>(index)]->height > 0)
        return state.items[static_cast<size_t>(index)]->height;
    return state.itemHeight;
}

// The item's rectangle in client pixels (items above the top one have negative tops).
RECT ItemRect(Window& list, ListState& state, int index) {
    int y = 0;
    // Variable rows must be added up one by one between the top item and `index`, so the cost
    // grows with the distance. With top 3 and rows 3 and 4 being 20 and 30 high, item 5 starts at
    // 50.
    if (Variable(list)) {
        if (index >= state.top)
            for (int i = state.top; i < index; ++i) y += ItemHeight(list, state, i);
        else
            for (int i = index; i < state.top; ++i) y -= ItemHeight(list, state, i);
    } else {
        // Fixed rows need one multiplication, done in 64 bits because a long list times the height
        // can pass the int range. Clamping to half that range leaves room to add the row height
        // for the bottom edge.
        const long long top = static_cast<long long>(index - state.top) * ItemHeight(list, state, index);
        y = static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2));
    }
    return RECT{0, y, ListClientWidth(list), y + ItemHeight(list, state, index)};
}

// Counts the rows from `from` that fit whole, but never answers less than 1, so paging always
// moves. With a client height of 50 and rows of 16, the sums 16, 32 and 48 fit and 64 does not,
// which gives 3.
int VisibleRows(Window& list, ListState& state, int from) {
    int rows = 0;
    int y = 0;
    for (int i = from; i < Count(state); ++i) {
        y += ItemHeight(list, state, i);
        if (y > ListClientHeight(list) && rows > 0) break;
        ++rows;
    }
    // An empty list has no rows to add up, so the answer is how many rows of the shared height
    // would fit.
    if (Count(state) == 0) rows = std::max(1, ListClientHeight(list) / std::max(1, ItemHeight(list, state, 0)));
    return std::max(1, rows);
}

int ItemAt(Window& list, ListState& state, int y) {
    // A point above the client area means the item just before the top one, so dragging upward
    // scrolls one row per mouse move. At the very top it stays on item 0; an empty list answers
    // -1.
    if (y < 0) return state.top > 0 ? state.top - 1 : (Count(state) ? 0 : -1);
    int top = 0;
    for (int i = state.top; i < Count(state); ++i) {
        const int h = ItemHeight(list, state, i);
        if (y < top + h) return i;
        top += h;
    }
    // Below the last row the last item answers; for an empty list this is -1, which callers must
    // check.
    return Count(state) - 1;
}

void UpdateBar(Window& list, ListState& state) {
    // Decided once, at the first look, because the WS_VSCROLL bit later follows whether the bar is
    // showing and would then give the wrong answer.
    if (state.hasBar < 0) state.hasBar = (list.style & WS_VSCROLL) ? 1 : 0;
    if (!state.hasBar) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((list.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    info.nMin = 0;
    // Positions are item indexes, not pixels. With 10 items of which 3 fit, the range is 0 to 9
    // and the page 3, so the thumb stops at 7, the same limit that SetTop computes.
    info.nMax = std::max(0, Count(state) - 1);
    info.nPage = static_cast<UINT>(VisibleRows(list, state, state.top));
    info.nPos = state.top;
    SetScrollInfo(&list, SB_VERT, &info, FALSE);
}

// Callers may pass any number, even one below zero or past the end, since it is clamped here;
// scrolling relies on that. Nothing is repainted when the top does not change.
void SetTop(Window& list, ListState& state, int top) {
    const int count = Count(state);
    // The last page stays full: the top goes no further than the first of the
    // items that fit at the bottom.
    int first = count;
    int y = 0;
    while (first > 0 && y + ItemHeight(list, state, first - 1) <= ListClientHeight(list)) y += ItemHeight(list, state, --first);
    // With 10 rows of 16 in a height of 50, the loop stops at 7 and items 7 to 9 fill the last
    // page. If not even the last item fits, `first` is still the count and that item may be the
    // top by itself. An empty list gives -1, which the next line turns into 0.
    const int maxTop = first == count ? count - 1 : first;
    top = std::clamp(top, 0, std::max(0, maxTop));
    if (top == state.top) return;
    state.top = top;
    InvalidateRect(&list, nullptr, FALSE);
    UpdateBar(list, state);
}

// Scrolls no further than needed: an item above the view becomes the top row, one cut off below
// becomes the last whole row, and one already in full view moves nothing.
void ShowItem(Window& list, ListState& state, int index) {
    if (!Valid(state, index)) return;
    if (index < state.top) {
        SetTop(list, state, index);
        return;
    }
    const RECT rect = ItemRect(list, state, index);
    if (rect.bottom > ListClientHeight(list)) {
        // Walks back from the item for as long as the rows above it still fit. For item 5 with
        // rows of 16 in a height of 50, the top becomes 3 and rows 3, 4 and 5 show.
        int top = index;
        int y = ItemHeight(list, state, index);
        while (top > 0 && y + ItemHeight(list, state, top - 1) <= ListClientHeight(list)) y += ItemHeight(list, state, --top);
        SetTop(list, state, top);
    }
}

// The one place that knows where selection is kept: on the items for multiple-selection lists, in
// a single index otherwise. Only the half that fits the list's style is meaningful.
bool Selected(const Window& list, const ListState& state, int index) {
    if (!Valid(state, index)) return false;
    return Multiple(list) ? state.items[static_cast<size_t>(index)]->selected : state.selection == index;
}

// Draws one row from the current state, so callers change selection, caret or focus first and draw
// afterwards. Without owner drawing, `index` must be valid, because the text is read unchecked.
void DrawItem(Window& list, ListState& state, HDC dc, int index, UINT action) {
    const RECT rect = ItemRect(list, state, index);
    const bool selected = Selected(list, state, index);
    const bool focus = state.focused && index == state.caret;
    if (ListOwnerDrawn(list)) {
        Window* named = nullptr;
        Window* parent = ReportTo(list, state, named);
        // With no parent to draw it, an owner-drawn row is left as the background.
        if (!parent) return;
        DRAWITEMSTRUCT item;
        item.CtlType = ControlType(state);
        item.CtlID = static_cast<UINT>(named->id);
        item.itemID = static_cast<UINT>(index);
        item.itemAction = action;
        item.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) |
                         ((list.style & WS_DISABLED) ? ODS_DISABLED : 0);
        item.hwndItem = named;
        item.hDC = dc;
        item.rcItem = rect;
        item.itemData = Valid(state, index) ? state.items[static_cast<size_t>(index)]->data : 0;
        SendMessageA(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    FillRect(dc, &rect, selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor((list.style & WS_DISABLED) ? COLOR_GRAYTEXT
                                 : selected                 ? COLOR_HIGHLIGHTTEXT
                                                            : COLOR_WINDOWTEXT));
    const std::string& text = state.items[static_cast<size_t>(index)]->text;
    TextOutA(dc, kTextIndent, rect.top, text.data(), static_cast<int>(std::min<size_t>(text.size(), INT_MAX)));
    if (focus) DrawFocusRect(dc, &rect);
}

// An item's look changed: owner-drawn lists hear of it at once
// (ODA_SELECT or ODA_FOCUS), others repaint it.
void Refresh(Window& list, ListState& state, int index, UINT action) {
    if (!Valid(state, index) || !list.Visible()) return;
    const RECT rect = ItemRect(list, state, index);
    // Rows wholly above or below the client area are skipped, so no WM_DRAWITEM goes out for a row
    // that cannot be seen.
    if (rect.bottom <= 0 || rect.top >= ListClientHeight(list)) return;
    if (!ListOwnerDrawn(list)) {
        InvalidateRect(&list, &rect, FALSE);
        return;
    }
    HDC dc = GetDC(&list);
    DrawItem(list, state, dc, index, action);
    // The parent's drawing code may have destroyed the list, so the DC is released only while the
    // window still exists.
    if (FindWindowRecord(&list)) ReleaseDC(&list, dc);
}

void Paint(Window& list, ListState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(&list, &paint);
    if (!dc) return;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(list));
    HBRUSH background = ControlBrush(list, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    // Asking for the background brush can run the parent's code; if the list is gone afterwards,
    // neither it nor its DC may be touched.
    if (!FindWindowRecord(&list)) return;
    const RECT client{0, 0, ListClientWidth(list), ListClientHeight(list)};
    FillRect(dc, &client, background);
    SetBkMode(dc, TRANSPARENT);
    for (int i = state.top; i < Count(state) && FindWindowRecord(&list); ++i) {
        const RECT rect = ItemRect(list, state, i);
        // Rows only go further down from here, so the first one that starts below the client area
        // ends the painting.
        if (rect.top >= client.bottom) break;
        DrawItem(list, state, dc, i, ODA_DRAWENTIRE);
    }
    if (!FindWindowRecord(&list)) return;
    SelectObject(dc, oldFont);
    EndPaint(&list, &paint);
}

// A combo box's list reports through the callback and sends its parent nothing. Other lists need
// LBS_NOTIFY for their notifications, except for the two focus codes, which always go out.
void Notify(Window& list, ListState& state, WORD code) {
    if (state.combo) {
        if (state.notifyCombo) state.notifyCombo(*state.combo, code);
        return;
    }
    if ((list.style & LBS_NOTIFY) || code == LBN_SETFOCUS || code == LBN_KILLFOCUS) NotifyParent(list, code);
}

void SetCaret(Window& list, ListState& state, int index) {
    if (index == state.caret) return;
    const int previous = state.caret;
    // Stored before the two refreshes, because DrawItem compares each row with the current caret:
    // the old row must come out without the focus mark and the new one with it. Without the focus
    // no mark is drawn, so nothing needs refreshing.
    state.caret = index;
    if (state.focused) {
        Refresh(list, state, previous, ODA_FOCUS);
        Refresh(list, state, index, ODA_FOCUS);
    }
}

// For single-selection lists; -1 clears the selection. It neither moves the caret nor notifies, so
// callers do both where they want them.
void SetSelection(Window& list, ListState& state, int index) {
    if (index == state.selection) return;
    const int previous = state.selection;
    state.selection = index;
    Refresh(list, state, previous, ODA_SELECT);
    Refresh(list, state, index, ODA_SELECT);
}

void SetItemSelected(Window& list, ListState& state, int index, bool selected) {
    if (!Valid(state, index)) return;
    Item& item = *state.items[static_cast<size_t>(index)];
    if (item.selected == selected) return;
    item.selected = selected;
    Refresh(list, state, index, ODA_SELECT);
}

// Selects the items between the anchor and `index`, and only those.
void SelectRange(Window& list, ListState& state, int index) {
    // A missing anchor counts as item 0, and the range works in both directions: anchor 5 and
    // index 2 select items 2 to 5. Items outside are deselected, and only those whose state really
    // changes are redrawn.
    const int low = std::min(std::max(state.anchor, 0), index);
    const int high = std::max(std::max(state.anchor, 0), index);
    for (int i = 0; i < Count(state); ++i) SetItemSelected(list, state, i, i >= low && i <= high);
}

// The user picked `index` (a press or a key): the selection follows the
// list's kind; answers whether it changed.
bool Pick(Window& list, ListState& state, int index, bool shift, bool control, bool toggle) {
    if (!Valid(state, index)) return false;
    bool changed = false;
    if (!Multiple(list)) {
        changed = state.selection != index;
        SetSelection(list, state, index);
    } else if (!Extended(list)) {
        if (toggle) {
            SetItemSelected(list, state, index, !state.items[static_cast<size_t>(index)]->selected);
            changed = true;
        }
    } else {
        // A range pick can change many items or none, so the old flags are kept and compared
        // afterwards; picking the same single item again thus reports no change.
        std::vector<bool> before;
        for (const Item* item : state.items) before.push_back(item->selected);
        if (shift) {
            SelectRange(list, state, index);
        } else if (control) {
            // Ctrl flips just this item, keeps the rest of the selection, and makes the item the
            // anchor for the next Shift pick.
            if (toggle) SetItemSelected(list, state, index, !state.items[static_cast<size_t>(index)]->selected);
            state.anchor = index;
        } else {
            state.anchor = index;
            SelectRange(list, state, index);
        }
        for (int i = 0; i < Count(state); ++i)
            if (state.items[static_cast<size_t>(i)]->selected != before[static_cast<size_t>(i)]) changed = true;
    }
    SetCaret(list, state, index);
    ShowItem(list, state, index);
    return changed;
}

int FindString(const ListState& state, long long start, LPCSTR text, bool exact) {
    if (!text) return static_cast<int>(LB_ERR);
    const size_t length = std::strlen(text);
    const int count = Count(state);
    if (count == 0) return static_cast<int>(LB_ERR);
    // The search begins after `start` and wraps round, reaching `start` itself last: with 5 items
    // and start 3 the order is 4, 0, 1, 2, 3. An index that is not valid, such as -1, begins at
    // item 0.
    const int first = Valid(state, start) ? static_cast<int>(start) + 1 : 0;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const std::string& item = state.items[static_cast<size_t>(i)]->text;
        // Both kinds ignore case. A prefix search compares just as many leading characters as
        // `text` has, so shorter items cannot match.
        if (exact ? lstrcmpiA(item.c_str(), text) == 0
                  : item.size() >= length && lstrcmpiA(item.substr(0, length).c_str(), text) == 0)
            return i;
    }
    return static_cast<int>(LB_ERR);
}

// The rows from `index` down move or change: they are painted again when they show.
void InvalidateFrom(Window& list, ListState& state, int index) {
    if (!list.Visible()) return;
    // Rows above the top are not on screen, but a change there still shifts the visible ones,
    // since the top index stays put; painting then starts at the top row. After the last item is
    // deleted, `index` equals the count, and ItemRect still gives the place where that row was.
    const int from = std::max(index, state.top);
    const RECT first = ItemRect(list, state, from);
    if (first.top >= ListClientHeight(list)) return;
    const RECT rest{0, std::max<LONG>(0, first.top), ListClientWidth(list), ListClientHeight(list)};
    InvalidateRect(&list, &rest, FALSE);
}

// Inserts an item (at -1: the end; sorted lists find their own place).
LRESULT Insert(Window& list, ListState& state, long long at, LPARAM value, bool sorted) {
    // Held by a unique_ptr until the vector has stored the pointer, so the item is freed if the
    // index is refused or the vector fails to grow.
    auto item = std::make_unique<Item>();
    if (HasStrings(list)) {
        const char* text = reinterpret_cast<const char*>(value);
        item->text = text ? text : "";
    } else {
        item->data = static_cast<UINT_PTR>(value);
    }
    const int count = Count(state);
    if (at < -1 || at > count) return LB_ERR;
    size_t index = at == -1 ? state.items.size() : static_cast<size_t>(at);
    // Only LB_ADDSTRING asks for sorting; LB_INSERTSTRING keeps the place it was given, even with
    // LBS_SORT. The search ignores case, relies on the items already being in order, and puts an
    // equal text after those present: adding "B" to "a", "b", "c" gives index 2.
    if (sorted && HasStrings(list) && (list.style & LBS_SORT)) {
        auto place = std::upper_bound(state.items.begin(), state.items.end(), item->text,
                                      [](const std::string& text, const Item* other) {
                                          return lstrcmpiA(text.c_str(), other->text.c_str()) < 0;
                                      });
        index = static_cast<size_t>(place - state.items.begin());
    }
    state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(index), item.get());
    item.release();
    const int i = static_cast<int>(index);
    // Measured once, when the item arrives, and with its final index and data, so the parent can
    // tell which item is meant.
    if (Variable(list)) state.items[index]->height = Measure(list, state, i, state.items[index]->data);
    // What followed moves down one.
    if (state.selection >= i) ++state.selection;
    if (state.caret >= i) ++state.caret;
    if (state.anchor >= i) ++state.anchor;
    // The first item of an empty list gets the caret but is not selected, so the keyboard has a
    // place to start from.
    if (state.caret < 0 && Count(state) == 1) state.caret = 0;
    InvalidateFrom(list, state, i);
    UpdateBar(list, state);
    return i;
}

// The indexes are reset together with the items, since they would otherwise point into a list that
// no longer exists. The shared item height is kept.
void Reset(Window& list, ListState& state) {
    state.Clear();
    state.selection = state.caret = state.anchor = -1;
    state.top = 0;
    InvalidateRect(&list, nullptr, FALSE);
    UpdateBar(list, state);
}

LRESULT Delete(Window& list, ListState& state, long long at) {
    if (!Valid(state, at)) return LB_ERR;
    const int i = static_cast<int>(at);
    delete state.items[static_cast<size_t>(i)];
    state.items.erase(state.items.begin() + i);
    // Keeps an index on its item: after deleting item 2, a selection of 4 becomes 3, while
    // deleting item 4 itself makes it -1. No neighbour is selected in its place and no
    // notification is sent.
    auto follow = [&](int& index) {
        if (index == i) index = -1;
        else if (index > i) --index;
    };
    follow(state.selection);
    follow(state.anchor);
    if (state.caret >= Count(state)) state.caret = Count(state) - 1;
    if (state.top >= Count(state)) state.top = std::max(0, Count(state) - 1);
    InvalidateFrom(list, state, i);
    UpdateBar(list, state);
    return Count(state);
}

void KeyDown(Window& list, ListState& state, WPARAM key) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    if (Count(state) == 0) return;
    const int caret = std::max(state.caret, 0);
    // One row less than fits, so that a row of the old page stays in view: with 3 rows showing,
    // Page Down moves by 2.
    const int page = std::max(1, VisibleRows(list, state, state.top) - 1);
    int to = caret;
    switch (key) {
        case VK_UP: to = caret - 1; break;
        case VK_DOWN: to = state.caret < 0 ? 0 : caret + 1; break;
        case VK_PRIOR: to = caret - page; break;
        case VK_NEXT: to = caret + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = Count(state) - 1; break;
        case VK_SPACE:
            // Passing `control` as true makes Space flip the caret item in an extended list
            // without clearing the others; with Shift held the range from the anchor is selected
            // instead.
            if (Multiple(list) && Pick(list, state, caret, shift, true, true)) Notify(list, state, LBN_SELCHANGE);
            return;
        default: return;
    }
    // With nothing selected yet, the first arrow selects the caret item itself.
    if (!Multiple(list) && state.selection < 0 && (key == VK_UP || key == VK_DOWN)) to = caret;
    // Arrow and page steps may have run past either end; here they stop at the first or last item
    // instead of wrapping round.
    to = std::clamp(to, 0, Count(state) - 1);
    if (Multiple(list) && (!Extended(list) || control)) {
        // The caret moves alone; Space selects.
        SetCaret(list, state, to);
        ShowItem(list, state, to);
        return;
    }
    const bool changed = Pick(list, state, to, shift, false, false);
    if (changed) Notify(list, state, LBN_SELCHANGE);
}

void Character(Window& list, ListState& state, WPARAM code) {
    // Control characters such as Enter, Backspace and Tab are below 32 and select nothing.
    if (!HasStrings(list) || code < 32) return;
    const char prefix[2] = {static_cast<char>(code), 0};
    // Starting after the caret makes repeated presses of one letter step through the items that
    // begin with it, and round again to the first.
    const int found = FindString(state, state.caret, prefix, false);
    if (found >= 0 && Pick(list, state, found, false, false, false)) Notify(list, state, LBN_SELCHANGE);
}

LRESULT GetText(const Window& list, const ListState& state, long long at, LPARAM buffer) {
    if (!Valid(state, at)) return LB_ERR;
    const Item& item = *state.items[static_cast<size_t>(at)];
    // Without strings the item's value is copied instead of a text: sizeof(UINT_PTR) bytes, which
    // is also the answer. A null buffer is allowed here and just yields the size.
    if (!HasStrings(list)) {
        if (buffer) std::memcpy(reinterpret_cast<void*>(buffer), &item.data, sizeof item.data);
        return sizeof item.data;
    }
    if (!buffer) return LB_ERR;
    // Copies the terminating zero too but leaves it out of the returned length, so the buffer
    // needs one byte more than LB_GETTEXTLEN answers.
    std::memcpy(reinterpret_cast<char*>(buffer), item.text.c_str(), item.text.size() + 1);
    return static_cast<LRESULT>(item.text.size());
}

void Press(Window& list, ListState& state, UINT message, WPARAM keys, LPARAM lParam) {
    // A combo box's list does not take the focus itself. For others, SetFocus runs focus handlers
    // that may destroy the list, hence the lookup that follows.
    if (!state.combo && !state.focused) SetFocus(&list);
    if (!FindWindowRecord(&list)) return;
    const int index = ItemAt(list, state, GET_Y_LPARAM(lParam));
    if (index < 0) return;
    if (!state.combo) {
        // The capture keeps mouse moves coming when the pointer leaves the list, which is what
        // lets a drag pick items beyond the edge.
        SetCapture(&list);
        state.tracking = true;
    }
    const bool changed = Pick(list, state, index, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true);
    if (changed) Notify(list, state, LBN_SELCHANGE);
    // The LBN_SELCHANGE handler may have destroyed the list. A double click is reported even if
    // the selection did not change.
    if (message == WM_LBUTTONDBLCLK && FindWindowRecord(&list)) Notify(list, state, LBN_DBLCLK);
}

}  // namespace

// Lets other code reach the part of the state declared in ListBoxHooks, such as the combo box link
// and callback that Notify uses, while ListState itself stays private here.
ListBoxHooks& ListHooks(Window& list) { return ControlOf<ListState>(list); }

LRESULT ListMessage(Window& list, UINT message, WPARAM wParam, LPARAM lParam) {
    ListState& state = ControlOf<ListState>(list);
    // Takes the low 32 bits as a signed number, so that -1 is recognised whether the caller passed
    // it as 0xFFFFFFFF or sign-extended to 64 bits.
    const long long index = static_cast<int>(static_cast<DWORD>(wParam));
    switch (message) {
        case WM_PAINT: Paint(list, state); return 0;
        // Answers that the background is done, because Paint fills the whole client area itself;
        // erasing first would only flicker.
        case WM_ERASEBKGND: return 1;
        case WM_SETFONT:
            list.font = reinterpret_cast<HFONT>(wParam);
            // Text rows follow the font, so zero makes ItemHeight measure again on next use.
            // Owner-drawn heights came from the parent and are kept.
            if (!ListOwnerDrawn(list)) state.itemHeight = 0;
            if (LOWORD(static_cast<UINT_PTR>(lParam))) InvalidateRect(&list, nullptr, FALSE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(list.font);
        case WM_ENABLE: InvalidateRect(&list, nullptr, FALSE); return 0;
        // The bar's page size depends on how many rows fit, which a new size can change.
        case WM_SIZE: UpdateBar(list, state); return 0;
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            state.focused = true;
            Refresh(list, state, state.caret, ODA_FOCUS);
            Notify(list, state, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // Cleared before the refresh, so that the caret row is drawn again without its focus
            // mark.
            state.focused = false;
            Refresh(list, state, state.caret, ODA_FOCUS);
            Notify(list, state, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: Press(list, state, message, wParam, lParam); return 0;
        case WM_MOUSEMOVE:
            if (state.tracking && !Multiple(list)) {
                const int at = ItemAt(list, state, GET_Y_LPARAM(lParam));
                // Below the client area ItemAt finds rows that are not yet showing, and Pick
                // scrolls them into view. Notifying only on a change keeps moves within one row
                // silent.
                if (Pick(list, state, at, false, false, false)) Notify(list, state, LBN_SELCHANGE);
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (state.tracking) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // window; that nested call then finds nothing left to do.
                state.tracking = false;
                if (GetCapture() == &list) ReleaseCapture();
            }
            return 0;
        case WM_KEYDOWN: KeyDown(list, state, wParam); return 0;
        case WM_CHAR: Character(list, state, wParam); return 0;
        case WM_VSCROLL: {
            const int rows = VisibleRows(list, state, state.top);
            switch (LOWORD(wParam)) {
                case SB_LINEUP: SetTop(list, state, state.top - 1); break;
                case SB_LINEDOWN: SetTop(list, state, state.top + 1); break;
                case SB_PAGEUP: SetTop(list, state, state.top - rows); break;
                case SB_PAGEDOWN: SetTop(list, state, state.top + rows); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: SetTop(list, state, HIWORD(wParam)); break;
                case SB_TOP: SetTop(list, state, 0); break;
                // Passes the count, one past the last index, and lets SetTop bring it back to the
                // start of the last full page.
                case SB_BOTTOM: SetTop(list, state, Count(state)); break;
                default: break;
            }
            return 0;
        }
        case LB_ADDSTRING: return Insert(list, state, -1, lParam, true);
        case LB_INSERTSTRING: return Insert(list, state, index, lParam, false);
        case LB_DELETESTRING: return Delete(list, state, index);
        case LB_RESETCONTENT: Reset(list, state); return 0;
        case LB_GETCOUNT: return Count(state);
        case LB_GETTEXT: return GetText(list, state, index, lParam);
        case LB_GETTEXTLEN:
            if (!Valid(state, index)) return LB_ERR;
            return HasStrings(list) ? static_cast<LRESULT>(state.items[static_cast<size_t>(index)]->text.size())
                                    : static_cast<LRESULT>(sizeof(UINT_PTR));
        case LB_GETITEMDATA:
            return Valid(state, index) ? static_cast<LRESULT>(state.items[static_cast<size_t>(index)]->data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!Valid(state, index)) return LB_ERR;
            state.items[static_cast<size_t>(index)]->data = static_cast<UINT_PTR>(lParam);
            return TRUE;
        case LB_SETCURSEL:
            if (Multiple(list)) return LB_ERR;
            // Clears the selection but leaves the caret where it was.
            if (index == -1) {
                SetSelection(list, state, -1);
                return LB_ERR;  // as Windows answers a cleared selection
            }
            if (!Valid(state, index)) return LB_ERR;
            SetSelection(list, state, static_cast<int>(index));
            SetCaret(list, state, static_cast<int>(index));
            ShowItem(list, state, static_cast<int>(index));
            return index;
        // In a multiple-selection list there is no single selected item, so the caret index is the
        // answer, whether or not that item is selected.
        case LB_GETCURSEL: return Multiple(list) ? state.caret : state.selection;
        case LB_SETSEL: {
            if (!Multiple(list)) return LB_ERR;
            // Here the item index comes in lParam and wParam tells whether to select or deselect;
            // -1 applies that to all items.
            const long long at = static_cast<int>(static_cast<DWORD>(lParam));
            if (at == -1) {
                for (int i = 0; i < Count(state); ++i) SetItemSelected(list, state, i, wParam != 0);
                return 0;
            }
            if (!Valid(state, at)) return LB_ERR;
            SetItemSelected(list, state, static_cast<int>(at), wParam != 0);
            return 0;
        }
        case LB_GETSEL: return Valid(state, index) ? (Selected(list, state, static_cast<int>(index)) ? 1 : 0) : LB_ERR;
        case LB_GETSELCOUNT: {
            if (!Multiple(list)) return LB_ERR;
            LRESULT n = 0;
            for (const Item* item : state.items) n += item->selected;
            return n;
        }
        case LB_GETSELITEMS: {
            if (!Multiple(list)) return LB_ERR;
            auto* out = reinterpret_cast<int*>(lParam);
            // wParam is the number of ints the buffer holds. Writing stops there, so with 5 items
            // selected and room for 3, the first three indexes are stored and 3 is the answer.
            const long long room = static_cast<long long>(wParam);
            if (!out && room > 0) return LB_ERR;
            LRESULT n = 0;
            for (int i = 0; i < Count(state) && n < room; ++i)
                if (state.items[static_cast<size_t>(i)]->selected) out[n++] = i;
            return n;
        }
        case LB_SETCARETINDEX:
            if (!Valid(state, index)) return LB_ERR;
            SetCaret(list, state, static_cast<int>(index));
            // A nonzero low word of lParam moves the caret without scrolling to it.
            if (!LOWORD(static_cast<UINT_PTR>(lParam))) ShowItem(list, state, static_cast<int>(index));
            return 0;
        case LB_GETCARETINDEX: return state.caret;
        case LB_FINDSTRING: return FindString(state, index, reinterpret_cast<LPCSTR>(lParam), false);
        case LB_FINDSTRINGEXACT: return FindString(state, index, reinterpret_cast<LPCSTR>(lParam), true);
        case LB_SETITEMHEIGHT: {
            const long long height = static_cast<long long>(LOWORD(static_cast<UINT_PTR>(lParam)));
            if (height < 1 || height > kLargestItemHeight) return LB_ERR;
            // A variable list sets the height of one item and needs a valid index; other lists
            // share one height and ignore the index.
            if (Variable(list)) {
                if (!Valid(state, index)) return LB_ERR;
                state.items[static_cast<size_t>(index)]->height = static_cast<int>(height);
            } else {
                state.itemHeight = static_cast<int>(height);
            }
            InvalidateRect(&list, nullptr, FALSE);
            UpdateBar(list, state);
            return 0;
        }
        case LB_GETITEMHEIGHT:
            if (Variable(list) && !Valid(state, index)) return LB_ERR;
            return ItemHeight(list, state, static_cast<int>(std::clamp<long long>(index, 0, INT_MAX)));
        case LB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // Item 0 of an empty list is accepted as well and gives the rectangle its first row
            // would have.
            if (!rect || !(Valid(state, index) || (index == 0 && Count(state) == 0))) return LB_ERR;
            *rect = ItemRect(list, state, static_cast<int>(index));
            return TRUE;
        }
        case LB_SETTOPINDEX:
            if (!Valid(state, index) && !(index == 0 && Count(state) == 0)) return LB_ERR;
            SetTop(list, state, static_cast<int>(index));
            return 0;
        case LB_GETTOPINDEX: return state.top;
        default: return DefWindowProcA(&list, message, wParam, lParam);
    }
}

LRESULT CALLBACK ListBoxProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    // A handle without a live window record gets 0, so ListMessage can count on a real window.
    Window* window = FindWindowRecord(handle);
    return window ? ListMessage(*window, message, wParam, lParam) : 0;
}

}  // namespace user_internal
