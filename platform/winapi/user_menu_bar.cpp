// A window's menu bar in its non-client band: the titles laid out and drawn
// in the flat look (the menu colour, the selected title in the highlight
// colour), the maximised MDI child's system box at the left and its three
// boxes at the right, and the ways into the bar's menu loop: a press on the
// band, Alt tapped alone or F10, Alt with a title's mnemonic.

#include <algorithm>
#include <cctype>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// The title shown highlighted: the bar of that window, the title's index.
struct BarHighlight {
    Window* window = nullptr;
    int title = -1;
};
BarHighlight& Highlight() {
    static BarHighlight highlight;
    return highlight;
}

// Alt's own tap: set when Alt goes down, cleared by any other key down.
bool& AltAlone() {
    static bool alone = false;
    return alone;
}

// A title's text without its "&" marks (a doubled one shows as one).
std::string ShownText(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i]);
    }
    return shown;
}

constexpr int kTitlePad = 6;

HMENU BarMenu(const Window& window) {
    if (window.IsChildWindow() || !window.id) return nullptr;
    auto* menu = reinterpret_cast<HMENU>(window.id);
    return IsMenu(menu) ? menu : nullptr;
}

// The bar's record, nil without one (drawing and hit-testing leave the last error alone).
Menu* BarRecord(const Window& window) {
    HMENU menu = BarMenu(window);
    return menu ? FindMenuRecord(menu) : nullptr;
}

// The maximised MDI child whose boxes the frame's bar shows, nil when none.
Window* MaximizedChild(Window& frame) {
    HWND child = MdiMaximizedChildOfFrame(&frame);
    return child ? FindWindowRecord(child) : nullptr;
}

// The band of the bar in window coordinates, empty without a bar.
RECT BandOf(const Window& window) {
    RECT band{0, 0, 0, 0};
    if (!BarMenu(window)) return band;
    const SIZE frame = FrameSize(window.style, window.exStyle);
    LONG top = frame.cy;
    if ((window.style & WS_CAPTION) == WS_CAPTION) top += CaptionHeight(window.exStyle);
    band = RECT{frame.cx, top, window.rect.right - window.rect.left - frame.cx, top + GetSystemMetrics(SM_CYMENU)};
    return band;
}

// The maximised child's three boxes at the bar's right end (window coordinates).
void ChildBoxes(const RECT& band, RECT boxes[3]) {
    const int width = GetSystemMetrics(SM_CXMENUSIZE), height = GetSystemMetrics(SM_CYMENUSIZE);
    LONG right = band.right - 1;
    for (int i = 2; i >= 0; --i) {
        boxes[i] = RECT{right - width + 2, band.top + 1, right, band.top + 1 + std::min<LONG>(height - 2, band.bottom - band.top - 2)};
        right -= width - (i == 2 ? 0 : 2);
        if (i == 2) right -= 2;
    }
}

void DrawChildBox(HDC dc, RECT box, int kind) {
    DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // A small glyph in the button text colour: minimise bar, restore frames, close cross.
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    const LONG cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    if (kind == 0) {
        RECT bar{cx - 3, cy + 2, cx + 3, cy + 4};
        FillRect(dc, &bar, ink);
    } else if (kind == 1) {
        RECT back{cx - 2, cy - 4, cx + 4, cy + 1};
        RECT front{cx - 4, cy - 1, cx + 2, cy + 4};
        FrameRect(dc, &back, ink);
        FillRect(dc, &front, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &front, ink);
    } else {
        for (int d = -3; d <= 3; ++d) {
            RECT a{cx + d, cy + d, cx + d + 2, cy + d + 1};
            RECT b{cx - d - 1, cy + d, cx - d + 1, cy + d + 1};
            FillRect(dc, &a, ink);
            FillRect(dc, &b, ink);
        }
    }
}

}  // namespace

// Lays the titles out in the band (each item's rect, window coordinates).
RECT LayOutMenuBar(Window& window) {
    const RECT band = BandOf(window);
    Menu* menu = BarRecord(window);
    if (!menu) return band;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    LONG x = band.left;
    for (MenuItem& item : menu->items) {
        LONG width = 0;
        if (item.flags & MF_BITMAP) {
            width = GetSystemMetrics(SM_CXSMICON) + 4;
        } else if (!item.Separator()) {
            const std::string shown = ShownText(item.text);
            SIZE size{0, 0};
            GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
            width = size.cx + 2 * kTitlePad;
        }
        item.rect = RECT{x, band.top, x + width, band.bottom - 1};
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return band;
}

void PaintMenuBar(HDC dc, Window& window, const RECT& band) {
    if (band.right <= band.left || band.bottom <= band.top) return;
    FillRect(dc, &band, GetSysColorBrush(COLOR_MENU));
    Menu* menu = BarRecord(window);
    if (!menu) return;
    LayOutMenuBar(window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    Window* child = MaximizedChild(window);
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& item = menu->items[i];
        RECT r = item.rect;
        const bool selected = Highlight().window == &window && Highlight().title == static_cast<int>(i);
        if (item.flags & MF_BITMAP) {
            // The maximised child's system box: its caption icon.
            if (child)
                if (HICON icon = CaptionIcon(*child))
                    DrawIconScaled(dc, r.left + 2, r.top + 1, icon, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON));
            continue;
        }
        if (item.Separator()) continue;
        if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(item.Unusable() ? COLOR_GRAYTEXT
                                     : selected      ? COLOR_HIGHLIGHTTEXT
                                                     : COLOR_MENUTEXT));
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (child) {
        RECT boxes[3];
        ChildBoxes(band, boxes);
        for (int i = 0; i < 3; ++i) DrawChildBox(dc, boxes[i], i);
    }
    SelectObject(dc, old);
}

int MenuBarHit(Window& window, POINT screen) {
    Menu* menu = BarRecord(window);
    if (!menu) return -1;
    const RECT band = LayOutMenuBar(window);
    const POINT p{screen.x - window.rect.left, screen.y - window.rect.top};
    if (p.y < band.top || p.y >= band.bottom) return -1;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const RECT& r = menu->items[i].rect;
        if (p.x >= r.left && p.x < r.right && !menu->items[i].Separator()) return static_cast<int>(i);
    }
    if (MaximizedChild(window)) {
        RECT boxes[3];
        ChildBoxes(band, boxes);
        for (int i = 0; i < 3; ++i)
            if (p.x >= boxes[i].left && p.x < boxes[i].right) return kMenuBarBoxHit - i;
    }
    return -1;
}

RECT MenuBarTitleOnScreen(Window& window, int title) {
    RECT r{0, 0, 0, 0};
    Menu* menu = BarRecord(window);
    if (!menu || title < 0 || static_cast<size_t>(title) >= menu->items.size()) return r;
    LayOutMenuBar(window);
    r = menu->items[static_cast<size_t>(title)].rect;
    return RECT{r.left + window.rect.left, r.top + window.rect.top, r.right + window.rect.left,
                r.bottom + window.rect.top};
}

void HighlightMenuBarTitle(Window* window, int title) {
    BarHighlight& highlight = Highlight();
    Window* before = highlight.window;
    if (before == window && highlight.title == title) return;
    highlight.window = window;
    highlight.title = title;
    for (Window* changed : {before, window}) {
        if (!changed || !FindWindowRecord(changed) || !changed->Visible()) continue;
        HDC dc = GetDCEx(changed, nullptr, DCX_WINDOW | DCX_CACHE);
        if (!dc) continue;
        PaintMenuBar(dc, *changed, BandOf(*changed));
        ReleaseDC(changed, dc);
        if (before == window) break;
    }
}

void PressMenuBar(Window& window, POINT screen) {
    const int hit = MenuBarHit(window, screen);
    if (hit <= kMenuBarBoxHit) {
        // The maximised child's boxes act on the child.
        HWND child = MdiMaximizedChildOfFrame(&window);
        if (!child) return;
        const int box = kMenuBarBoxHit - hit;
        const WPARAM command = box == 0 ? SC_MINIMIZE : box == 1 ? SC_RESTORE : SC_CLOSE;
        PostMessageA(child, WM_SYSCOMMAND, command, 0);
        return;
    }
    if (hit >= 0) TrackMenuBar(window, hit, true);
}

void KeyMenu(Window& window, LPARAM character) {
    Window* top = TopLevelOf(&window);
    if (!top) return;
    Menu* menu = BarRecord(*top);
    if (!menu || menu->items.empty()) return;
    if (character == 0) {
        TrackMenuBar(*top, -1, false);
        return;
    }
    const int wanted = std::tolower(static_cast<unsigned char>(character));
    for (size_t i = 0; i < menu->items.size(); ++i) {
        const std::string& text = menu->items[i].text;
        for (size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != '&') continue;
            if (text[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(text[k + 1])) == wanted) {
                TrackMenuBar(*top, static_cast<int>(i), false);
                return;
            }
            break;
        }
    }
    MessageBeep(0);
}

void NoteKeyDown(int vk) {
    AltAlone() = vk == VK_MENU || vk == VK_LMENU || vk == VK_RMENU;
}

bool AltTappedAlone() {
    const bool alone = AltAlone();
    AltAlone() = false;
    return alone;
}

}  // namespace user_internal

using namespace user_internal;

BOOL WINAPI GetMenuItemRect(HWND handle, HMENU menu, UINT item, LPRECT rect) {
    Window* window = FindWindowRecord(handle);
    Menu* record = FindMenuRecord(menu);
    if (!window || !record || !rect || item >= record->items.size()) return FALSE;
    if (GetMenu(handle) == menu) {
        *rect = MenuBarTitleOnScreen(*window, static_cast<int>(item));
        return TRUE;
    }
    const Window* popup = FindWindowRecord(WinTestMenuWindow(menu));
    if (!popup) return FALSE;
    const RECT& r = record->items[item].rect;
    *rect = RECT{r.left + popup->client.left, r.top + popup->client.top, r.right + popup->client.left,
                 r.bottom + popup->client.top};
    return TRUE;
}
