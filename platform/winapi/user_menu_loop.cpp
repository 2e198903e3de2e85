// The menu loop: pop-ups as "#32768" windows (laid out, measured and drawn,
// owner-drawn items through their owner), TrackPopupMenu and the loop of a
// window's menu bar, the keyboard and the mouse inside the loop, and the
// scripted user of the headless tests.
//
// Every message of the loop passes the message filter with MSGF_MENU first;
// keys and mouse messages are then the loop's, everything else (timers,
// posted messages, painting) is dispatched as usual. WM_QUIT ends the loop
// and is posted again for the loop outside.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Inset kept free on all four sides of a pop-up: LayOut starts at (3, 3) and adds 3 again at the
// far ends, so PaintPopup's raised edge is not overdrawn by the items.
constexpr int kPopupBorder = 3;
constexpr int kCheckColumn = 18;
constexpr int kArrowColumn = 18;
constexpr int kShortcutGap = 12;
constexpr int kSeparatorHeight = 8;

// One open level of the menu. Its index in Loop::open is the level the other functions pass
// around, and 0 is the outermost pop-up. ClosePopupsFrom destroys the window, while the menu
// outlives the entry.
struct OpenPopup {
    Menu* menu = nullptr;
    Window* window = nullptr;
    // Position in menu->items, or -1 while nothing is selected, as after opening.
    int selected = -1;
    // Marks a system menu: notifications then carry MF_SYSMENU and a chosen command is posted as
    // WM_SYSCOMMAND. OpenSubmenu hands it down to the sub-menus.
    bool system = false;
    int shortcutColumn = 0;  // client x where the texts after a tab start
};

// The state of one run. It lives on the stack of TrackMenuBar or TrackPopupMenu, which read the
// chosen command from it once RunLoop returns; gLoop points at it meanwhile.
struct Loop {
    Window* owner = nullptr;      // gets the notifications and the command
    // The TPM_ flags of TrackPopupMenu. A bar's loop leaves them 0, so there a right button
    // release chooses nothing.
    UINT flags = 0;
    // False under TPM_NONOTIFY, which silences Notify. WM_MEASUREITEM and WM_DRAWITEM do not go
    // through Notify and are still sent.
    bool notify = true;
    bool popupLoop = true;        // TrackPopupMenu (else a bar's loop)
    Menu* root = nullptr;         // the tracked pop-up, or the bar
    bool rootSystem = false;
    Window* barWindow = nullptr;  // a bar's loop: the window that shows it
    int barTitle = -1;            // the title selected
    // Outermost first. Opening a pop-up may reallocate the vector, so a reference to an entry must
    // not be used after a call that can reach OpenAt; go back through the level instead.
    std::vector<OpenPopup> open;
    // Checked by Run before it takes the next message. EndMenu can set it from inside a handler,
    // so code that sends messages tests it again afterwards.
    bool done = false;
    bool chosen = false;
    // Counts only together with `chosen`, since an item's id may itself be 0.
    UINT command = 0;
    bool commandSystem = false;
    // Who receives the command of a bar's loop: the owner, or the maximised MDI child after its
    // bitmap title was opened. TrackPopupMenu posts to its owner argument instead.
    Window* commandTarget = nullptr;
    // The script's state.
    bool scripted = false;
    std::vector<WinTestMenuStep> steps;
    size_t step = 0;
    DWORD waitUntil = 0;
    bool waiting = false;
};

// Set for the whole of RunLoop. A non-null value is what makes TrackMenuBar and TrackPopupMenu
// refuse to start a second loop.
Loop* gLoop = nullptr;

// The scripts wait in a queue and each loop takes one from the front as it starts; every finished
// loop adds one record.
struct MenuLog {
    std::deque<std::vector<WinTestMenuStep>> scripts;
    std::vector<WinTestMenuLoopRecord> loops;
};
MenuLog& MenuLoopLog() {
    static MenuLog log;
    return log;
}

// Right and bottom edges are outside, so a point on the line shared by two neighbouring items hits
// just one of them.
bool InsideMenuRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The owner is looked up before each send because an earlier handler may have destroyed it; a
// silenced or ownerless loop gets 0.
LRESULT Notify(Loop& loop, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!loop.notify || !FindWindowRecord(loop.owner)) return 0;
    return SendMessageA(loop.owner, message, wParam, lParam);
}

// Without a tab, find answers npos and substr returns the whole text. "Open\tCtrl+O" splits into
// "Open" here and "Ctrl+O" in AfterTab.
std::string BeforeTab(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string AfterTab(const std::string& text) {
    const size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measures through DrawTextA with DT_CALCRECT, which draws nothing but treats "&" marks as
// DrawItem's output does, so the marks add no width.
SIZE TextSize(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
    return size;
}

// Lays the pop-up's items out in columns (client coordinates) and answers
// the window's size. Owner-drawn items are measured by the owner.
SIZE LayOut(Loop& loop, OpenPopup& popup) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const int textHeight = GetSystemMetrics(SM_CYMENU) - 1;
    std::vector<MenuItem>& items = popup.menu->items;
    // Widths per column first: a column starts at the first item and at each break.
    LONG x = kPopupBorder, y = kPopupBorder, bottom = kPopupBorder, columnWidth = 0;
    size_t columnStart = 0;
    LONG nameWidth = 0, shortcutWidth = 0;
    // An item's rect is first made with right equal to left, because the column's width is known
    // only when its last item has been measured. Closing the column fills in the right edges and
    // moves x to the next column.
    const auto closeColumn = [&](size_t end) {
        for (size_t k = columnStart; k < end; ++k) items[k].rect.right = items[k].rect.left + columnWidth;
        x += columnWidth;
    };
    for (size_t i = 0; i < items.size(); ++i) {
        MenuItem& item = items[i];
        // A break flag on the first item of a column is ignored, otherwise it would close a column
        // that holds nothing.
        if (i > columnStart && (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
            closeColumn(i);
            columnStart = i;
            columnWidth = 0;
            y = kPopupBorder;
        }
        LONG width = 0, height = textHeight;
        if (item.Separator()) {
            height = kSeparatorHeight;
        } else if (item.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT measure;
            measure.CtlType = ODT_MENU;
            measure.itemID = static_cast<UINT>(item.id);
            measure.itemData = item.data;
            // Preset to the height of a text item, so an owner that leaves the field alone gets a
            // normal row.
            measure.itemHeight = static_cast<UINT>(textHeight);
            if (FindWindowRecord(loop.owner))
                SendMessageA(loop.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
            // Windows adds the check-mark column to what the owner measured.
            width = static_cast<LONG>(std::min<UINT>(measure.itemWidth, 4096)) + GetSystemMetrics(SM_CXMENUCHECK);
            // The limit is applied while the value is still unsigned, so an enormous height
            // becomes 1024 and cannot turn negative in the cast.
            height = static_cast<LONG>(std::min<UINT>(measure.itemHeight, 1024));
        } else {
            const SIZE name = TextSize(dc, BeforeTab(item.text));
            const SIZE shortcut = TextSize(dc, AfterTab(item.text));
            nameWidth = std::max(nameWidth, name.cx);
            shortcutWidth = std::max(shortcutWidth, shortcut.cx);
            // A name 40 wide with a shortcut 30 wide needs 18 + 40 + 12 + 30 + 18 = 118; without
            // the shortcut its gap goes too, leaving 76.
            width = kCheckColumn + name.cx + (shortcut.cx ? kShortcutGap + shortcut.cx : 0) + kArrowColumn;
        }
        item.rect = RECT{x, y, x, y + height};
        y += height;
        bottom = std::max(bottom, y);
        columnWidth = std::max(columnWidth, width);
    }
    // Texts after a tab line up in one column after the longest name.
    popup.shortcutColumn = kPopupBorder + kCheckColumn + nameWidth + kShortcutGap;
    // The longest name and the longest shortcut may sit in different rows, so no row's own width
    // need be enough once shortcuts are aligned. With names of 60 and 40 and a shortcut of 30 on
    // the second, the rows ask for 96 and 118, but the aligned column takes 18 + 60 + 12 + 30 + 18
    // = 138.
    columnWidth = std::max(columnWidth, kCheckColumn + nameWidth + (shortcutWidth ? kShortcutGap + shortcutWidth : 0) +
                                            kArrowColumn);
    closeColumn(items.size());
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{x + kPopupBorder, bottom + kPopupBorder};
}

// Answers nil for a window not yet entered in the open list, which is the case while OpenAt is
// still inside CreateWindowExA.
OpenPopup* PopupOfWindow(const Window* window) {
    if (!gLoop) return nullptr;
    for (OpenPopup& popup : gLoop->open)
        if (popup.window == window) return &popup;
    return nullptr;
}

void DrawCheck(HDC dc, const RECT& r, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    const LONG x = r.left + 4, y = (r.top + r.bottom) / 2 - 1;
    // The tick is drawn twice, the second time one pixel lower, to make a stroke two pixels thick
    // from a one-pixel pen.
    for (int row = 0; row < 2; ++row) {
        MoveToEx(dc, x, y + row, nullptr);
        LineTo(dc, x + 2, y + 2 + row);
        LineTo(dc, x + 7, y - 3 + row);
    }
    // The pen has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void DrawArrow(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    const LONG x = r.right - 10, cy = (r.top + r.bottom) / 2;
    // Builds a triangle pointing right from four one-pixel columns: their heights are 7, 5, 3 and
    // 1, all centred on cy.
    for (int i = 0; i < 4; ++i) {
        RECT line{x + i, cy - 3 + i, x + i + 1, cy + 4 - i};
        FillRect(dc, &line, brush);
    }
    DeleteObject(brush);
}

// Draws one item from its laid-out rect and the pop-up's current selection, so LayOut must have
// run and `selected` must be up to date. `action` matters only to owner-drawn items, whose owner
// is told why it draws.
void DrawItem(Loop& loop, OpenPopup& popup, HDC dc, size_t index, UINT action) {
    MenuItem& item = popup.menu->items[index];
    const bool selected = popup.selected == static_cast<int>(index);
    if (item.flags & MF_OWNERDRAW) {
        DRAWITEMSTRUCT draw;
        draw.CtlType = ODT_MENU;
        draw.itemID = static_cast<UINT>(item.id);
        draw.itemAction = action;
        draw.itemState = (selected ? ODS_SELECTED : 0) | (item.flags & MF_GRAYED ? ODS_GRAYED : 0) |
                         (item.flags & MF_DISABLED ? ODS_DISABLED : 0) | (item.flags & MF_CHECKED ? ODS_CHECKED : 0);
        // For menus this field carries the menu handle and not a window, as WM_DRAWITEM defines
        // it.
        draw.hwndItem = reinterpret_cast<HWND>(static_cast<HMENU>(popup.menu));
        draw.hDC = dc;
        draw.rcItem = item.rect;
        draw.itemData = item.data;
        if (FindWindowRecord(loop.owner)) SendMessageA(loop.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
        return;
    }
    RECT r = item.rect;
    // A separator keeps the menu colour even when selected, which a scripted path can bring about
    // through Choose.
    FillRect(dc, &r, GetSysColorBrush(selected && !item.Separator() ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (item.Separator()) {
        RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        // The same line one pixel lower in the light colour gives the etched look.
        line.top += 1;
        line.bottom += 1;
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        return;
    }
    const COLORREF color = GetSysColor(item.Unusable() ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const std::string name = BeforeTab(item.text), shortcut = AfterTab(item.text);
    RECT text{r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &text, DT_SINGLELINE | DT_VCENTER);
    if (!shortcut.empty()) {
        RECT after{std::max<LONG>(popup.shortcutColumn, r.left + kCheckColumn), r.top, r.right - kArrowColumn, r.bottom};
        DrawTextA(dc, shortcut.c_str(), static_cast<int>(shortcut.size()), &after, DT_SINGLELINE | DT_VCENTER);
    }
    SelectObject(dc, old);
    if (item.flags & MF_CHECKED) DrawCheck(dc, r, color);
    if (item.submenu) DrawArrow(dc, r, color);
}

void PaintPopup(Loop& loop, OpenPopup& popup, HDC dc) {
    RECT client{0, 0, popup.window->client.right - popup.window->client.left,
                popup.window->client.bottom - popup.window->client.top};
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
    for (size_t i = 0; i < popup.menu->items.size(); ++i) DrawItem(loop, popup, dc, i, ODA_DRAWENTIRE);
}

// Paints at once through a window DC without invalidating. The range check lets Select pass its
// "nothing selected" value of -1.
void RedrawItem(Loop& loop, OpenPopup& popup, int index) {
    if (index < 0 || static_cast<size_t>(index) >= popup.menu->items.size()) return;
    HDC dc = GetDC(popup.window);
    if (!dc) return;
    DrawItem(loop, popup, dc, static_cast<size_t>(index), ODA_SELECT);
    ReleaseDC(popup.window, dc);
}

// What WM_MENUSELECT says of an item.
void SelectNotify(Loop& loop, const OpenPopup& popup, int index) {
    if (index < 0) return;
    const MenuItem& item = popup.menu->items[static_cast<size_t>(index)];
    // WM_MENUSELECT has one 16-bit word for the flags, so higher bits are dropped before the state
    // bits are added.
    UINT flags = (item.flags & 0xFFFF) | MF_HILITE | (popup.system ? MF_SYSMENU : 0);
    if (item.submenu) flags |= MF_POPUP;
    // An item with a sub-menu is reported by its position, any other by its command id: a sub-menu
    // in third place sends 2, whatever its id.
    const WORD id = item.submenu ? static_cast<WORD>(index) : static_cast<WORD>(item.id);
    Notify(loop, WM_MENUSELECT, MAKEWPARAM(id, static_cast<WORD>(flags)),
           reinterpret_cast<LPARAM>(static_cast<HMENU>(popup.menu)));
}

// Moves the selection within one level, which must be open. Selecting the same item again returns
// early, so mouse moves inside one item neither repaint it nor repeat WM_MENUSELECT.
void Select(Loop& loop, size_t level, int index) {
    OpenPopup& popup = loop.open[level];
    if (popup.selected == index) return;
    const int before = popup.selected;
    // Stored before the redraws, because DrawItem compares against it: the old item then comes out
    // plain and the new one highlighted.
    popup.selected = index;
    RedrawItem(loop, popup, before);
    RedrawItem(loop, popup, index);
    SelectNotify(loop, popup, index);
}

// Closes `level` and everything deeper, innermost first; 0 closes all, and a level beyond the last
// open one does nothing.
void ClosePopupsFrom(Loop& loop, size_t level) {
    while (loop.open.size() > level) {
        Window* window = loop.open.back().window;
        // The entry goes before its window does, so messages sent during the destruction no longer
        // find a pop-up for it. The window may already be gone, hence the lookup that follows.
        loop.open.pop_back();
        if (FindWindowRecord(window)) DestroyWindowRecord(window);
    }
}

// Opens `menu` at the screen point (the item's index in its parent for
// WM_INITMENUPOPUP). False when the menu is gone or its window cannot be made.
bool OpenAt(Loop& loop, Menu* menu, int indexInParent, bool system, POINT at, UINT align) {
    // Sent before the layout so that the owner can still add, remove or grey items and have the
    // change measured. Its handler may also destroy the menu or call EndMenu, which is why both
    // are checked next.
    Notify(loop, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(static_cast<HMENU>(menu)),
           MAKELPARAM(static_cast<WORD>(indexInParent), system ? 1 : 0));
    if (!IsMenu(menu) || loop.done) return false;
    OpenPopup popup;
    popup.menu = menu;
    popup.system = system;
    const SIZE size = LayOut(loop, popup);
    LONG x = at.x, y = at.y;
    if (align & TPM_RIGHTALIGN) x -= size.cx;
    else if (align & TPM_CENTERALIGN) x -= size.cx / 2;
    if (align & TPM_BOTTOMALIGN) y -= size.cy;
    else if (align & TPM_VCENTERALIGN) y -= size.cy / 2;
    // Kept on the screen.
    x = std::max<LONG>(0, std::min<LONG>(x, GetSystemMetrics(SM_CXSCREEN) - size.cx));
    // The outer max wins when the pop-up is taller than the screen, which then shows its top. On a
    // screen 768 high, a pop-up of 300 asked for at 600 moves up to 468.
    y = std::max<LONG>(0, std::min<LONG>(y, GetSystemMetrics(SM_CYSCREEN) - size.cy));
    HWND handle = CreateWindowExA(WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, size.cx, size.cy,
                                  FindWindowRecord(loop.owner) ? loop.owner : nullptr, nullptr, nullptr, nullptr);
    Window* window = FindWindowRecord(handle);
    if (!window) return false;
    popup.window = window;
    // Entered before the window is shown, since UpdateWindow paints straight away and
    // MenuPopupProc needs the entry to draw anything.
    loop.open.push_back(popup);
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    UpdateWindow(handle);
    // The first pop-up takes the capture and deeper ones leave it there; ItemAt works from screen
    // points, so it does not matter which window a mouse message is addressed to.
    if (loop.open.size() == 1) SetCapture(handle);
    return true;
}

// Opens the sub-menu of the selected item of the pop-up at `level`.
bool OpenSubmenu(Loop& loop, size_t level) {
    OpenPopup& popup = loop.open[level];
    if (popup.selected < 0) return false;
    const MenuItem& item = popup.menu->items[static_cast<size_t>(popup.selected)];
    if (!item.submenu || !IsMenu(item.submenu) || item.Unusable()) return false;
    // Drops a sub-menu already open at the next level, so that the new one lands at exactly level
    // + 1. `item` belongs to the menu and not to the open list, so it stays usable.
    ClosePopupsFrom(loop, level + 1);
    const RECT& r = item.rect;
    // Overlaps the parent by one border and starts one border higher, which cancels the new
    // pop-up's own top inset: its first item lines up with the item that opened it.
    const POINT at{popup.window->client.left + r.right - kPopupBorder, popup.window->client.top + r.top - kPopupBorder};
    return OpenAt(loop, item.submenu, popup.selected, popup.system, at, 0);
}

// Sets only the flag. The pop-ups stay up until Run returns and RunLoop closes them, so a caller
// can finish its work normally.
void End(Loop& loop) { loop.done = true; }

// Acts on an item as a click, Return or a mnemonic does: selects it, then opens its sub-menu or
// records its command and ends the loop. An index out of range is ignored; a separator or unusable
// item is selected but leaves the loop running.
void Choose(Loop& loop, size_t level, int index) {
    OpenPopup& popup = loop.open[level];
    if (index < 0 || static_cast<size_t>(index) >= popup.menu->items.size()) return;
    Select(loop, level, index);
    const MenuItem& item = popup.menu->items[static_cast<size_t>(index)];
    if (item.Separator() || item.Unusable()) return;
    if (item.submenu) {
        OpenSubmenu(loop, level);
        return;
    }
    loop.chosen = true;
    loop.command = static_cast<UINT>(item.id);
    loop.commandSystem = popup.system;
    End(loop);
}

// ---- The bar's titles ---------------------------------------------------------

Menu* BarOf(const Loop& loop) { return loop.popupLoop ? nullptr : loop.root; }

// The system menu a bar's bitmap item stands for (the maximised MDI child's).
Menu* BitmapItemMenu(Loop& loop, Window*& target) {
    HWND child = MdiMaximizedChildOfFrame(loop.barWindow);
    target = child ? FindWindowRecord(child) : nullptr;
    return target ? FindMenuRecord(GetSystemMenu(target, FALSE)) : nullptr;
}

// Selects a title of the bar and, when `openIt`, opens its pop-up below it.
void SelectTitle(Loop& loop, int title, bool openIt) {
    Menu* bar = BarOf(loop);
    if (!bar || title < 0 || static_cast<size_t>(title) >= bar->items.size()) return;
    // Pop-ups of the previous title go first, so a pop-up opened here becomes level 0 and takes
    // the capture.
    ClosePopupsFrom(loop, 0);
    loop.barTitle = title;
    HighlightMenuBarTitle(loop.barWindow, title);
    const MenuItem& item = bar->items[static_cast<size_t>(title)];
    Notify(loop, WM_MENUSELECT, MAKEWPARAM(static_cast<WORD>(title), static_cast<WORD>(MF_POPUP | MF_HILITE)),
           reinterpret_cast<LPARAM>(static_cast<HMENU>(bar)));
    if (!openIt || item.Unusable()) return;
    const RECT r = MenuBarTitleOnScreen(*loop.barWindow, title);
    Menu* submenu = item.submenu;
    bool system = false;
    // Reset at each opening, because an earlier visit to the bitmap title may have left it
    // pointing at the MDI child.
    loop.commandTarget = loop.owner;
    if (item.flags & MF_BITMAP) {
        Window* child = nullptr;
        submenu = BitmapItemMenu(loop, child);
        system = true;
        loop.commandTarget = child;
    }
    // LayOutMenuBar ends a title's rect one pixel above the band's bottom, so adding 1 puts the
    // pop-up right under the band: for a band ending at 42 the rect ends at 41 and the pop-up
    // starts at 42.
    if (submenu && IsMenu(submenu)) OpenAt(loop, submenu, title, system, POINT{r.left, r.bottom + 1}, 0);
}

// The next usable title or item from `from` in direction `step`, wrapping.
int NextUsable(const std::vector<MenuItem>& items, int from, int step) {
    const int count = static_cast<int>(items.size());
    if (count == 0) return -1;
    int i = from;
    for (int tries = 0; tries < count; ++tries) {
        // Adding count before the second remainder keeps the result from going negative: with 4
        // items, 0 and step -1 give -1, then 3. Starting from -1 with step 1 gives 0, the first
        // item.
        i = ((i + step) % count + count) % count;
        // Separators alone are skipped, so greyed items can be selected by key too. The limit on
        // tries ends the search in a menu made up of separators.
        if (!items[static_cast<size_t>(i)].Separator()) return i;
    }
    return -1;
}

// Finds the first item whose marked letter matches, ignoring case. In each text the first single
// "&" decides and a doubled one is skipped: "Save && E&xit" answers to x. When two items share a
// letter, the earlier one wins.
int MnemonicItem(const std::vector<MenuItem>& items, int character) {
    const int wanted = std::tolower(character);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& text = items[i].text;
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != '&') continue;
            if (text[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(text[k + 1])) == wanted) return static_cast<int>(i);
            break;
        }
    }
    return -1;
}

// ---- Keys and the mouse --------------------------------------------------------

// The keyboard opens a title with its first item selected.
void OpenTitleByKey(Loop& loop, int title) {
    SelectTitle(loop, title, true);
    // A greyed title, or one without a menu, opens nothing and is left merely highlighted.
    if (!loop.open.empty()) Select(loop, 0, NextUsable(loop.open[0].menu->items, -1, 1));
}

// Works in two states: with nothing open the keys move along the bar, otherwise they act on the
// innermost pop-up.
void Key(Loop& loop, const MSG& message) {
    const int vk = static_cast<int>(message.wParam);
    Menu* bar = BarOf(loop);
    if (loop.open.empty()) {
        // A bar selected with nothing open.
        if (!bar) return End(loop);
        switch (vk) {
            case VK_LEFT: SelectTitle(loop, NextUsable(bar->items, loop.barTitle, -1), false); return;
            case VK_RIGHT: SelectTitle(loop, NextUsable(bar->items, loop.barTitle, 1), false); return;
            case VK_DOWN:
            case VK_UP:
            case VK_RETURN: OpenTitleByKey(loop, loop.barTitle); return;
            case VK_ESCAPE:
            case VK_MENU:
            case VK_F10: End(loop); return;
            default: {
                // Turns the key into a character message, which comes back through Run and reaches
                // Character as a possible mnemonic.
                MSG copy = message;
                TranslateMessage(&copy);
                return;
            }
        }
    }
    const size_t level = loop.open.size() - 1;
    OpenPopup& popup = loop.open[level];
    switch (vk) {
        case VK_UP:
        case VK_DOWN: {
            // With nothing selected, Down starts from -1 and reaches the first item, while Up
            // starts from 0 and wraps round to the last.
            const int from = popup.selected < 0 ? (vk == VK_DOWN ? -1 : 0) : popup.selected;
            Select(loop, level, NextUsable(popup.menu->items, from, vk == VK_DOWN ? 1 : -1));
            return;
        }
        case VK_RIGHT:
            if (popup.selected >= 0 && popup.menu->items[static_cast<size_t>(popup.selected)].submenu &&
                OpenSubmenu(loop, level)) {
                if (loop.open.size() > level + 1) Select(loop, level + 1, NextUsable(loop.open[level + 1].menu->items, -1, 1));
                return;
            }
            // Reached when the selected item has no sub-menu that opens. Right then moves to the
            // next title even from a nested pop-up, and SelectTitle closes all levels.
            if (bar) OpenTitleByKey(loop, NextUsable(bar->items, loop.barTitle, 1));
            return;
        case VK_LEFT:
            if (level > 0) {
                ClosePopupsFrom(loop, level);
                return;
            }
            if (bar) OpenTitleByKey(loop, NextUsable(bar->items, loop.barTitle, -1));
            return;
        case VK_RETURN: {
            const int selected = popup.selected;
            Choose(loop, level, selected);
            // Goes through `level` and not `popup`, since Choose may have opened a sub-menu and
            // moved the entries. A further level means that it did, and the keyboard user gets its
            // first item selected.
            if (!loop.done && loop.open.size() > level + 1)
                Select(loop, level + 1, NextUsable(loop.open[level + 1].menu->items, -1, 1));
            return;
        }
        case VK_ESCAPE:
            if (level > 0) {
                ClosePopupsFrom(loop, level);
            } else if (bar) {
                // Back to the bar with its title selected.
                ClosePopupsFrom(loop, 0);
                // The capture was with the pop-up just destroyed; the bar's window takes it so
                // that the mouse stays with the loop.
                SetCapture(loop.barWindow);
            } else {
                End(loop);
            }
            return;
        case VK_MENU:
        case VK_F10: End(loop); return;
        default: {
            MSG copy = message;
            TranslateMessage(&copy);
            return;
        }
    }
}

void Character(Loop& loop, const MSG& message) {
    const int character = static_cast<int>(message.wParam & 0xFF);
    if (loop.open.empty()) {
        if (Menu* bar = BarOf(loop)) {
            const int title = MnemonicItem(bar->items, character);
            if (title >= 0) return OpenTitleByKey(loop, title);
        }
        MessageBeep(0);
        return;
    }
    const size_t level = loop.open.size() - 1;
    const int index = MnemonicItem(loop.open[level].menu->items, character);
    if (index < 0) {
        MessageBeep(0);
        return;
    }
    Choose(loop, level, index);
    if (!loop.done && loop.open.size() > level + 1)
        Select(loop, level + 1, NextUsable(loop.open[level + 1].menu->items, -1, 1));
}

// Non-client messages count as well, since the menu bar itself lies in the non-client band.
bool IsPress(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
           m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK || m == WM_MBUTTONDOWN;
}
bool IsRelease(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_NCLBUTTONUP || m == WM_NCRBUTTONUP; }
bool IsRight(UINT m) { return m == WM_RBUTTONDOWN || m == WM_RBUTTONUP || m == WM_NCRBUTTONDOWN || m == WM_NCRBUTTONUP; }
bool IsMouse(UINT m) { return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK); }

// The open pop-up (innermost first) and item under a screen point.
bool ItemAt(Loop& loop, POINT p, size_t& level, int& index) {
    // Deeper pop-ups overlap their parents, so the search runs from the innermost outwards.
    for (size_t k = loop.open.size(); k-- > 0;) {
        const Window& window = *loop.open[k].window;
        if (!InsideMenuRect(window.rect, p)) continue;
        level = k;
        // True with -1 means the point is inside the pop-up but on its border or a separator; the
        // caller then knows it is not an outside press.
        index = -1;
        const POINT c{p.x - window.client.left, p.y - window.client.top};
        const auto& items = loop.open[k].menu->items;
        for (size_t i = 0; i < items.size(); ++i)
            if (InsideMenuRect(items[i].rect, c) && !items[i].Separator()) index = static_cast<int>(i);
        return true;
    }
    return false;
}

void Mouse(Loop& loop, const MSG& message) {
    const UINT m = message.message;
    const POINT p = message.pt;
    size_t level = 0;
    int index = -1;
    if (ItemAt(loop, p, level, index)) {
        // Keeps the pop-up under the mouse and its direct child, closing anything deeper. With
        // levels 0 to 2 open and the mouse over level 0, level 2 closes and level 1 stays until
        // the item under the mouse decides.
        ClosePopupsFrom(loop, level + 2);
        if (index >= 0) Select(loop, level, index);
        // A left release chooses in any loop, a right one only if the caller passed
        // TPM_RIGHTBUTTON. The press itself just selects.
        const bool releases = IsRelease(m) && (!IsRight(m) || (loop.flags & TPM_RIGHTBUTTON));
        if (index < 0) return;
        const MenuItem& item = loop.open[level].menu->items[static_cast<size_t>(index)];
        if (item.submenu) {
            // Without this test every mouse move over the item would destroy its sub-menu's window
            // and make it again.
            if (loop.open.size() == level + 1 || loop.open[level + 1].menu != item.submenu) OpenSubmenu(loop, level);
        } else {
            ClosePopupsFrom(loop, level + 1);
            if (releases) Choose(loop, level, index);
        }
        return;
    }
    if (Menu* bar = BarOf(loop)) {
        // The MDI child's boxes come back as negative hits and fail the range check, so a press on
        // them ends the loop like any other press outside.
        const int title = MenuBarHit(*loop.barWindow, p);
        if (title >= 0 && title < static_cast<int>(bar->items.size())) {
            // Pressing the title whose pop-up is open closes the menu.
            if (IsPress(m) && title == loop.barTitle && !loop.open.empty()) return End(loop);
            // Once a pop-up is open, merely moving onto another title switches to it; with none
            // open it takes a press.
            if (IsPress(m) || (title != loop.barTitle && !loop.open.empty())) SelectTitle(loop, title, true);
            return;
        }
    }
    // A press outside every pop-up ends the loop.
    if (IsPress(m)) End(loop);
}

// ---- The scripted user ---------------------------------------------------------

// The path of positions to a command: bar title (bar loops) then items.
bool PathTo(const Menu* menu, UINT command, std::vector<int>& path, int depth) {
    // Bounds the recursion even if a sub-menu leads back to one of its parents.
    if (depth > 16) return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        // Pushed on trial and popped again if nothing below it matches, so a successful return
        // leaves just the positions that lead there: the third item under the second title gives
        // {1, 2}.
        path.push_back(static_cast<int>(i));
        if (!item.submenu && !item.Separator() && item.id == command) return true;
        if (item.submenu && IsMenu(item.submenu) && PathTo(item.submenu, command, path, depth + 1)) return true;
        path.pop_back();
    }
    return false;
}

void PlayPath(Loop& loop, const std::vector<int>& path) {
    size_t k = 0;
    if (BarOf(loop)) {
        if (path.empty()) return;
        SelectTitle(loop, path[k++], true);
        if (loop.open.empty()) return;
    }
    for (size_t level = 0; k < path.size() && !loop.done; ++k, ++level) {
        // The previous choice opened no further level, for instance because its item is greyed, so
        // the rest of the path has nowhere to go.
        if (level >= loop.open.size()) return;
        Choose(loop, level, path[k]);
    }
}

void PlayStep(Loop& loop, const WinTestMenuStep& step) {
    switch (step.kind) {
        case WinTestMenuStep::Kind::kEscape: End(loop); return;
        case WinTestMenuStep::Kind::kWait:
            // Only notes the deadline. Idle does the waiting between messages, so timers and
            // posted messages are still served.
            loop.waiting = true;
            loop.waitUntil = GetTickCount() + step.milliseconds;
            return;
        case WinTestMenuStep::Kind::kPath: PlayPath(loop, step.path); return;
        case WinTestMenuStep::Kind::kCommand: {
            std::vector<int> path;
            if (!PathTo(loop.root, step.command, path, 0)) {
                std::fprintf(stderr, "[Menu] the script's command %u is in no item of the menu\n", step.command);
                return;
            }
            PlayPath(loop, path);
            return;
        }
    }
}

// The loop is idle: the script acts, the display waits for the user, or a
// loop without a user is cancelled.
void Idle(Loop& loop) {
    if (loop.waiting) {
        // The signed difference survives the tick counter's wrap: a deadline of 10 seen from
        // 0xFFFFFFF0 is 26 ticks away, not long past.
        if (static_cast<LONG>(loop.waitUntil - GetTickCount()) > 0) {
            DWORD due = 0;
            // Sleeps to the earlier of the next timer and the script's deadline, then returns so
            // that Run can pick up what became due.
            WaitForTick(NextTimerDue(due) && static_cast<LONG>(due - loop.waitUntil) < 0 ? due : loop.waitUntil);
            return;
        }
        loop.waiting = false;
    }
    if (loop.step < loop.steps.size()) {
        PlayStep(loop, loop.steps[loop.step++]);
        return;
    }
    if (!loop.scripted && OnDisplay().readEvents) {
        WaitForInput();
        return;
    }
    // Nobody is left to end the loop here, so it is cancelled with a note where it would otherwise
    // spin forever.
    std::fprintf(stderr, "[Menu] %s, cancelled\n", loop.scripted ? "the script ended first" : "no script");
    End(loop);
}

void Run(Loop& loop) {
    while (!loop.done) {
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            Idle(loop);
            continue;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            End(loop);
            break;
        }
        if (CallMessageFilter(message, MSGF_MENU)) continue;
        const UINT m = message.message;
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) Key(loop, message);
        else if (m == WM_CHAR || m == WM_SYSCHAR) Character(loop, message);
        else if (m == WM_KEYUP || m == WM_SYSKEYUP) continue;
        else if (IsMouse(m)) Mouse(loop, message);
        else {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Any handler run for this message may have destroyed the owner, and a menu without one
        // has nobody to serve.
        if (!FindWindowRecord(loop.owner)) End(loop);
    }
}

// Sets the loop up, runs it and tears it down; answers whether a command was chosen.
void RunLoop(Loop& loop, bool openFirst, POINT at, UINT align, int firstTitle) {
    Loop* outer = gLoop;
    gLoop = &loop;
    if (!MenuLoopLog().scripts.empty()) {
        loop.scripted = true;
        loop.steps = std::move(MenuLoopLog().scripts.front());
        MenuLoopLog().scripts.pop_front();
    }
    loop.commandTarget = loop.owner;
    Notify(loop, WM_ENTERMENULOOP, loop.popupLoop ? TRUE : FALSE, 0);
    Notify(loop, WM_INITMENU, reinterpret_cast<WPARAM>(static_cast<HMENU>(loop.root)), 0);
    // The WM_INITMENU handler may have destroyed the menu. Run then returns at once, but the
    // closing notifications and the record still follow.
    if (!IsMenu(loop.root)) loop.done = true;
    if (!loop.done) {
        if (loop.popupLoop) {
            if (openFirst && !OpenAt(loop, loop.root, 0, loop.rootSystem, at, align)) loop.done = true;
        } else {
            SetCapture(loop.barWindow);
            // A negative title means the bar was entered by key alone: its first title is
            // highlighted but not opened, whereas a given title opens at once.
            const int title = firstTitle >= 0 ? firstTitle : NextUsable(loop.root->items, -1, 1);
            SelectTitle(loop, title, firstTitle >= 0);
        }
    }
    Run(loop);
    ClosePopupsFrom(loop, 0);
    if (loop.barWindow) HighlightMenuBarTitle(nullptr, -1);
    // Only a capture held by the bar's window or the owner is released; one taken by another
    // window during the loop is left alone.
    if (Window* capture = CaptureWindow(); capture && (capture == loop.barWindow || capture == loop.owner))
        ReleaseCapture();
    // Flags of 0xFFFF with no menu handle are the standard sign that the menu has closed, on which
    // a program can clear its help text.
    Notify(loop, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(loop, WM_EXITMENULOOP, loop.popupLoop ? TRUE : FALSE, 0);
    WinTestMenuLoopRecord record;
    record.owner = loop.owner;
    record.menu = loop.root;
    record.bar = !loop.popupLoop;
    record.scripted = loop.scripted;
    record.command = loop.chosen ? loop.command : 0;
    MenuLoopLog().loops.push_back(record);
    // Restored last, so a handler of the closing notifications that tries to open another menu is
    // still refused.
    gLoop = outer;
}

}  // namespace

LRESULT CALLBACK MenuPopupProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    switch (message) {
        // Keeps the owner's window active while its menu is being clicked.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(handle, &paint);
            if (OpenPopup* popup = PopupOfWindow(window); popup && dc) PaintPopup(*gLoop, *popup, dc);
            // Runs even if no pop-up was found, because BeginPaint has to be matched for the
            // window to count as painted.
            EndPaint(handle, &paint);
            return 0;
        }
        // Claims the background as erased, since PaintPopup fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}

void TrackMenuBar(Window& window, int title, bool mouse) {
    if (gLoop) return;
    Menu* bar = FindMenuRecord(GetMenu(&window));
    if (!bar || bar->items.empty()) return;
    Loop loop;
    loop.owner = &window;
    loop.popupLoop = false;
    loop.root = bar;
    loop.barWindow = &window;
    (void)mouse;
    RunLoop(loop, false, POINT{0, 0}, 0, title);
    // Looked up again because the target may have been destroyed during the loop. The command is
    // posted, so it is handled after this function has returned.
    if (loop.chosen && FindWindowRecord(loop.commandTarget))
        PostMessageA(loop.commandTarget, loop.commandSystem ? WM_SYSCOMMAND : WM_COMMAND, loop.command, 0);
}

}  // namespace user_internal

using namespace user_internal;

BOOL WINAPI TrackPopupMenu(HMENU handle, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    Menu* menu = FindMenuRecord(handle);
    Window* window = FindWindowRecord(owner);
    if (!menu || !window) return FALSE;
    if (gLoop) {
        // One menu loop at a time, as Windows has it.
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    Loop loop;
    loop.owner = window;
    loop.flags = flags;
    loop.notify = !(flags & TPM_NONOTIFY);
    loop.root = menu;
    loop.rootSystem = menu->system;
    RunLoop(loop, true, POINT{x, y}, flags, -1);
    // The answer 0 stands for no choice, so an item whose id is 0 cannot be told apart from a
    // cancelled menu.
    if (flags & TPM_RETURNCMD) return loop.chosen ? static_cast<BOOL>(loop.command) : 0;
    // Under TPM_NONOTIFY without TPM_RETURNCMD a chosen command is reported to nobody, yet the
    // result is still TRUE.
    if (loop.chosen && loop.notify && FindWindowRecord(owner)) {
        const POINT at = CursorPosition();
        PostMessageA(owner, loop.commandSystem ? WM_SYSCOMMAND : WM_COMMAND, loop.command,
                     loop.commandSystem ? MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)) : 0);
    }
    return TRUE;
}

// Meant to be called from handlers inside the loop: it only raises the flag, and the pop-ups close
// when control is back in Run.
BOOL WINAPI EndMenu() {
    if (!gLoop) return FALSE;
    gLoop->done = true;
    return TRUE;
}

// Queued for a loop still to come; a loop already running keeps the steps it took at its start.
void WinTestScriptMenu(const std::vector<WinTestMenuStep>& steps) { MenuLoopLog().scripts.push_back(steps); }

void WinTestClearMenus() {
    MenuLoopLog().scripts.clear();
    // Swapping with an empty vector gives the storage back as well as removing the records.
    std::vector<WinTestMenuLoopRecord>().swap(MenuLoopLog().loops);
}

// Refers to the live log, so references to its elements do not survive another finished loop or
// WinTestClearMenus.
const std::vector<WinTestMenuLoopRecord>& WinTestMenuLoops() { return MenuLoopLog().loops; }

std::vector<HMENU> WinTestOpenMenus() {
    std::vector<HMENU> open;
    if (gLoop)
        for (const OpenPopup& popup : gLoop->open) open.push_back(popup.menu);
    return open;
}

// Finds a window only while the menu is open in the running loop; GetMenuItemRect relies on this
// to place a pop-up's items on the screen.
HWND WinTestMenuWindow(HMENU menu) {
    if (gLoop)
        for (const OpenPopup& popup : gLoop->open)
            if (popup.menu == menu) return popup.window;
    return nullptr;
}
