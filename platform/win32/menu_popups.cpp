// Pop-up menus at a point: a framework item list, the cells of a menu view,
// or one menu of a bar, tracked through TrackPopupMenu with the layer's
// in-pop-up state set so that the command translation records the pick.

#include <memory>
#include <vector>

#include "framework/documents/menu_item_list.h"
#include "framework/documents/menu_view.h"
#include "framework/platform/native_ui.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"

namespace {

HWND WindowOrFrame(RNativeWindow* window) {
    HWND handle = window ? NativeWindowHandle(window) : nullptr;
    return handle ? handle : Win32ShellState().frame;
}

}  // namespace

namespace {

// The pop-up at a screen point (see TrackPopupAtPoint).
std::int32_t TrackPopupAtScreenPoint(HWND window, HMENU menu, POINT at, bool cells, bool keepMenu) {
    UINT flags = GetKeyState(VK_RBUTTON) < 0 ? TPM_RIGHTBUTTON : 0;
    if (cells && Win32ShellState().windowsVersion >= 400) flags |= TPM_RETURNCMD;
    RMenuHoverTracking& popUp = MenuHoverTracking();
    const RMenuHoverTracking saved = popUp;
    popUp.active = true;
    popUp.bar = nullptr;
    popUp.selectionMade = false;
    popUp.chosenCommand = 0;
    const BOOL answer = TrackPopupMenu(menu, flags, at.x, at.y, 0, window, nullptr);
    std::int32_t chosen = 0;
    if (flags & TPM_RETURNCMD) {
        chosen = answer;
    } else {
        // The pick waits as a posted WM_COMMAND; the translation's first stage
        // takes it as the pop-up's choice.
        MSG pending;
        if (PeekMessageA(&pending, window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            LRESULT ignored = 0;
            if (!FilterTrackingMessage(pending.hwnd, pending.message, pending.wParam, pending.lParam, ignored))
                popUp.chosenCommand = LOWORD(pending.wParam);
            chosen = popUp.chosenCommand;
        }
    }
    popUp = saved;
    if (!keepMenu) DestroyMenu(menu);
    // Ends any mouse tracking the framework was doing when the pop-up opened.
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(window, &cursor);
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y)));
    return chosen;
}

}  // namespace

std::int32_t TrackPopupAtPoint(HWND window, HMENU menu, std::int16_t h, std::int16_t v, bool cells, bool keepMenu) {
    POINT at{h, v};
    if (HDC dc = GetDC(window)) {
        POINT origin{0, 0}, viewport{0, 0};
        GetDCOrgEx(dc, &origin);
        GetViewportOrgEx(dc, &viewport);
        at.x += origin.x + viewport.x;
        at.y += origin.y + viewport.y;
        ReleaseDC(window, dc);
    }
    return TrackPopupAtScreenPoint(window, menu, at, cells, keepMenu);
}

std::int16_t PopUpMenuAtPoint(RMenuItemList& items, RNativeWindow* window, std::int16_t h, std::int16_t v, bool,
                              bool) {
    HWND handle = WindowOrFrame(window);
    HMENU menu = CreatePopupMenu();
    if (!handle || !menu) {
        if (menu) DestroyMenu(menu);
        return 0;
    }
    std::vector<std::unique_ptr<RMenuItemData>> data;
    for (std::int16_t i = 1; i <= items.CountItems(); ++i) {
        const RString& text = items.GetItemText(i);
        if (text.Length() == 1 && text.CStr()[0] == '-') {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        auto item = std::make_unique<RMenuItemData>();
        item->text = text.CStr();
        const UINT flags = MF_OWNERDRAW | (items.IsEnabled(i) ? 0 : MF_GRAYED) | (items.IsChecked(i) ? MF_CHECKED : 0);
        AppendMenuA(menu, flags, static_cast<UINT_PTR>(i), reinterpret_cast<LPCSTR>(item.get()));
        data.push_back(std::move(item));
    }
    return static_cast<std::int16_t>(TrackPopupAtPoint(handle, menu, h, v, false, false));
}

std::int16_t PopUpCellMenuAtPoint(RView& menuView, RNativeWindow* window, std::int16_t h, std::int16_t v,
                                  bool column) {
    auto* cells = dynamic_cast<RMenuView*>(&menuView);
    HWND handle = WindowOrFrame(window);
    if (!cells || !handle) return 0;
    HMENU menu = CreatePopupMenu();
    if (!menu) return 0;
    std::vector<std::unique_ptr<RMenuItemData>> data;
    for (std::int16_t i = 1; i <= cells->ItemCount(); ++i) {
        auto item = std::make_unique<RMenuItemData>();
        item->kind = kMenuCellItem;
        item->cellView = &menuView;
        item->cell = i;
        // A row of cells: every cell after the first starts a column of its own.
        const UINT flags = MF_OWNERDRAW | (i > 1 && !column ? MF_MENUBREAK : 0);
        AppendMenuA(menu, flags, static_cast<UINT_PTR>(i), reinterpret_cast<LPCSTR>(item.get()));
        data.push_back(std::move(item));
    }
    return static_cast<std::int16_t>(TrackPopupAtPoint(handle, menu, h, v, true, false));
}

std::int32_t PopUpBarMenuAtPoint(RMenuBar& bar, std::int16_t menuId, RNativeWindow* window, std::int16_t h,
                                 std::int16_t v) {
    auto* winBar = dynamic_cast<RWinMenuBar*>(&bar);
    RWinMenuRecord* record = winBar ? winBar->FindRecord(menuId) : nullptr;
    HWND handle = WindowOrFrame(window);
    if (!record || !handle) return 0;
    // A context menu's point is in the window's own coordinates, whatever
    // view the menu set-up left focused (the frame's client area without a
    // window).
    POINT at{h, v};
    if (window) {
        RPoint16 point{h, v};
        window->LocalToScreen(point);
        at = POINT{point.h, point.v};
    } else {
        ClientToScreen(handle, &at);
    }
    // The menu stays the bar's: the bar destroys it.
    return TrackPopupAtScreenPoint(handle, record->menu, at, false, true);
}
