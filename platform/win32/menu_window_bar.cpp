// A menu bar drawn by the program inside a window (a palette's bar): its
// titles laid out and drawn, a click tracked into the title's pop-up, Left
// and Right moving to the neighbouring title, and the hover step that opens
// the title under the held button.

#include <algorithm>
#include <string>

#include "core/ptr_list.h"
#include "framework/documents/menus.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"

namespace {

// The hover tracking of an open window-bar pop-up: the open title on the
// screen, and whether a click to another title was posted or the button
// came up since the pop-up opened.
struct RWindowBarTracking {
    RECT openTitle{0, 0, 0, 0};
    bool repeatClick = false;
    bool released = false;
    bool tracking = false;
};
RWindowBarTracking& Tracking() {
    static RWindowBarTracking tracking;
    return tracking;
}

std::string TitleText(HMENU bar, int position) {
    char text[256] = {};
    GetMenuStringA(bar, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

std::string Shown(const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i]);
    }
    return shown;
}

int TitleAt(const std::vector<RECT>& titles, POINT p) {
    for (size_t i = 0; i < titles.size(); ++i)
        if (p.x >= titles[i].left && p.x < titles[i].right && p.y >= titles[i].top && p.y < titles[i].bottom)
            return static_cast<int>(i);
    return -1;
}

void DrawTitle(HDC dc, HMENU bar, int position, const RECT& r, bool highlighted) {
    RECT fill = r;
    FillRect(dc, &fill, GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const std::string text = TitleText(bar, position);
    RECT box = r;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

void DrawTitleNow(RWinMenuBar& bar, int position, bool highlighted) {
    const std::vector<RECT> titles = WindowBarTitles(bar);
    if (position < 0 || static_cast<size_t>(position) >= titles.size()) return;
    HDC dc = GetDC(bar.Window());
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, SystemFont());
    DrawTitle(dc, bar.Menu(), position, titles[static_cast<size_t>(position)], highlighted);
    SelectObject(dc, old);
    ReleaseDC(bar.Window(), dc);
}

RECT ToScreen(HWND window, RECT r) {
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ClientToScreen(window, &corners[0]);
    ClientToScreen(window, &corners[1]);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

}  // namespace

std::vector<RECT> WindowBarTitles(RWinMenuBar& bar) {
    std::vector<RECT> titles;
    if (!bar.Menu()) return titles;
    HDC dc = GetDC(bar.Window());
    HGDIOBJ old = SelectObject(dc, SystemFont());
    const LONG height = MenuItemHeight() - 1;
    LONG x = 3;
    for (int i = 0, n = GetMenuItemCount(bar.Menu()); i < n; ++i) {
        const std::string shown = Shown(TitleText(bar.Menu(), i));
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        titles.push_back(RECT{x, bar.windowBarTop, x + size.cx + 1, bar.windowBarTop + height});
        x += size.cx + 5;
    }
    SelectObject(dc, old);
    ReleaseDC(bar.Window(), dc);
    return titles;
}

void RWinMenuBar::DrawInWindow(const RTextStyle&, const RRect16& rect) {
    if (!window_ || !menu_) return;
    windowBarTop = rect.top;
    const std::vector<RECT> titles = WindowBarTitles(*this);
    HDC dc = GetDC(window_);
    if (!dc) return;
    RECT band{rect.left, rect.top, rect.right, rect.bottom};
    FillRect(dc, &band, GetSysColorBrush(COLOR_MENU));
    // The bar shows in the plain menu font whatever style the window asks.
    HGDIOBJ old = SelectObject(dc, SystemFont());
    for (size_t i = 0; i < titles.size(); ++i) DrawTitle(dc, menu_, static_cast<int>(i), titles[i], false);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
}

void RWinMenuBar::TrackInWindow(const RTextStyle&) {
    RWindowBarTracking& tracking = Tracking();
    if (tracking.tracking || !window_ || !menu_) return;
    tracking.tracking = true;
    RMenuHoverTracking& hover = MenuHoverTracking();
    const RMenuHoverTracking saved = hover;
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(window_, &cursor);
    std::vector<RECT> titles = WindowBarTitles(*this);
    int title = TitleAt(titles, cursor);
    bool chosen = false;
    std::int32_t command = 0;
    if (title >= 0 && !(title == openTitle && GetTickCount() - closedAt < 10)) {
        DrawTitleNow(*this, title, true);
        const RECT screen = ToScreen(window_, titles[static_cast<size_t>(title)]);
        tracking.openTitle = screen;
        tracking.repeatClick = false;
        tracking.released = false;
        hover.active = true;
        hover.bar = window_;
        hover.rememberedKey = 0;
        hover.selectionMade = false;
        hover.chosenCommand = 0;
        HMENU popup = GetSubMenu(menu_, title);
        if (popup) TrackPopupMenu(popup, 0, screen.left, screen.bottom, 0, window_, nullptr);
        closedAt = GetTickCount();
        openTitle = static_cast<std::int16_t>(title);
        GetCursorPos(&cursor);
        ScreenToClient(window_, &cursor);
        if (TitleAt(titles, cursor) != title) openTitle = -1;
        DrawTitleNow(*this, title, false);
        // Left and Right, turned into an Escape by the message filter, move to
        // the neighbour: a click there opens it.
        const int key = hover.rememberedKey;
        if ((key == VK_LEFT || key == VK_RIGHT) && !titles.empty()) {
            const int count = static_cast<int>(titles.size());
            const int next = ((title + (key == VK_LEFT ? -1 : 1)) % count + count) % count;
            const RECT& r = titles[static_cast<size_t>(next)];
            const LPARAM at = MAKELPARAM(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 3));
            PostMessageA(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageA(window_, WM_LBUTTONUP, 0, at);
            openTitle = -1;
        }
        // The pick waits as a posted WM_COMMAND, or the translation took it.
        MSG pending;
        if (PeekMessageA(&pending, window_, WM_COMMAND, WM_COMMAND, PM_NOREMOVE)) {
            chosen = true;
        } else if (!hover.active && hover.chosenCommand) {
            chosen = true;
            command = hover.chosenCommand;
        }
    }
    hover = saved;
    tracking.tracking = false;
    // A pick still waiting in the queue reaches the application through the
    // shell's fetch, as every menu command does (a window procedure would only
    // drop it); one the translation took is posted again.
    if (chosen && command) PostMessageA(window_, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void HoverTrackMenuBar(std::int16_t h, std::int16_t v) {
    RMenuHoverTracking& hover = MenuHoverTracking();
    RWindowBarTracking& tracking = Tracking();
    if (!hover.active || !hover.bar || !tracking.tracking) return;
    const bool down = GetKeyState(VK_LBUTTON) < 0;
    if (!down) {
        tracking.released = true;
        return;
    }
    if (tracking.released || tracking.repeatClick) return;
    RWinMenuBar* bar = nullptr;
    if (const RPtrList* bars = MenuBars())
        for (std::int32_t i = 1; i <= bars->Count() && !bar; ++i) {
            auto* candidate = dynamic_cast<RWinMenuBar*>(static_cast<RMenuBar*>(bars->At(i)));
            if (candidate && candidate->Window() == hover.bar) bar = candidate;
        }
    if (!bar) return;
    POINT p{h, v};
    ScreenToClient(hover.bar, &p);
    const std::vector<RECT> titles = WindowBarTitles(*bar);
    const int title = TitleAt(titles, p);
    if (title < 0) return;
    const RECT screen = ToScreen(hover.bar, titles[static_cast<size_t>(title)]);
    if (std::equal(&screen.left, &screen.left + 4, &tracking.openTitle.left)) return;
    // A press outside closes the open pop-up; the next press opens this title.
    const LPARAM at = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    PostMessageA(hover.bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(hover.bar, WM_LBUTTONUP, 0, at);
    PostMessageA(hover.bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    tracking.repeatClick = true;
}

void MenuHoverStep(POINT screenPoint) {
    HoverTrackMenuBar(static_cast<std::int16_t>(screenPoint.x), static_cast<std::int16_t>(screenPoint.y));
}
