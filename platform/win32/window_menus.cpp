// The windows' own menus: a window's system menu rebuilt from the copy of what
// Windows first gave (with "&Float" for windows that float and dock), a menu
// of the resource data file added to it as the context menu, that menu shown
// as a pop-up whose pick is posted back, and the frame's system menu with its
// context menu. The frame's WM_INITMENU runs the framework's menu set-up.

#include <map>
#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/views/view.h"
#include "framework/windows/window.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

namespace {

constexpr std::int16_t kFrameContextMenu = 13110;

// The copy of each window's system menu as Windows first gave it.
std::map<HWND, HMENU>& SavedCopies() {
    static std::map<HWND, HMENU> copies;
    return copies;
}

// Copies gone stale (their window was destroyed without a word) are dropped.
void DropStaleCopies() {
    auto& copies = SavedCopies();
    for (auto i = copies.begin(); i != copies.end();) {
        if (IsWindow(i->first)) {
            ++i;
            continue;
        }
        DestroyMenu(i->second);
        i = copies.erase(i);
    }
}

void CopyItems(HMENU from, HMENU to) {
    for (int i = 0, n = GetMenuItemCount(from); i < n; ++i) {
        const UINT state = GetMenuState(from, static_cast<UINT>(i), MF_BYPOSITION);
        char text[256] = {};
        GetMenuStringA(from, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const UINT kept = state & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
        AppendMenuA(to, MF_STRING | kept, GetMenuItemID(from, i), (state & MF_SEPARATOR) ? nullptr : text);
    }
}

// The menu id of a CMNU (its own field), -5 raised when it is missing.
std::int16_t MenuIdOfResource(std::int16_t resourceId) {
    std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, resourceId);
    std::uint16_t id = 0;
    stream->ReadBigEndianShort(id);
    return static_cast<std::int16_t>(id);
}

}  // namespace

HMENU BuildWindowSystemMenu(HWND window) {
    DropStaleCopies();
    HMENU system = GetSystemMenu(window, FALSE);
    if (!system) return nullptr;
    auto& copies = SavedCopies();
    HMENU& copy = copies[window];
    if (!copy) {
        copy = CreatePopupMenu();
        CopyItems(system, copy);
    }
    // Rebuilt each time, so the Float item and a context menu are never added twice.
    while (GetMenuItemCount(system) > 0) DeleteMenu(system, 0, MF_BYPOSITION);
    CopyItems(copy, system);
    RWindow* object = FindWindowObject(window);
    if (object && object->Attributes().togglesFloating)
        InsertMenuA(system, SC_MAXIMIZE, MF_BYCOMMAND | MF_STRING, kFloatMenuCommand, "&Float");
    return system;
}

void ForgetWindowSystemMenu(HWND window) {
    auto& copies = SavedCopies();
    const auto found = copies.find(window);
    if (found == copies.end()) return;
    DestroyMenu(found->second);
    copies.erase(found);
}

void AppendContextMenu(HWND window, std::int16_t menuId, HMENU menu) {
    if (menuId == -1 || !menu) return;
    std::unique_ptr<RMenuBar> bar;
    RGuarded(
        [&] {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            bar.reset(NewWinMenuBar(false));
            RegisterMenuBar(bar.get(), true);
            bar->Reset(nullptr, false);
            const std::int16_t shownId = MenuIdOfResource(menuId);
            if (IsIconic(window)) EnableMenuItem(menu, kFloatMenuCommand, MF_BYCOMMAND | MF_GRAYED);
            // The resource's items go after the menu's own, which the set-up leaves alone.
            static_cast<RWinMenuBar*>(bar.get())->AttachMenu(menu, shownId);
            std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, menuId);
            bar->AddMenu(*stream, -1, false);
            if (RApplication* application = Application()) application->SetupMenus();
        },
        [&](RFailureFrame& frame) {
            bar.reset();
            RaiseError(frame.error, frame.message);
        });
    bar.reset();
}

void TrackSystemMenu(HWND window, std::int16_t menuId, HMENU menu, POINT point) {
    AppendContextMenu(window, menuId, menu);
    const BOOL chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, window, nullptr);
    if (chosen <= 0) return;
    const UINT command = static_cast<UINT>(chosen);
    PostMessageA(window, command < 0xF000 ? WM_COMMAND : WM_SYSCOMMAND, command, 0);
}

void ShowWindowContextMenu(HWND window, POINT point) {
    RWindow* object = FindWindowObject(window);
    if (!object) return;
    if (RApplication* application = Application()) application->SetTarget(object->GetTarget() ? object->GetTarget() : object);
    std::int16_t menuId = -1;
    for (RView* view = object->GetTarget() ? object->GetTarget() : object; view && menuId == -1; view = view->Superview())
        if (view->ContextMenuId() != -1) menuId = static_cast<std::int16_t>(view->ContextMenuId());
    // The window's own system menu: a floating window builds its own.
    auto* native = dynamic_cast<RWinWindow*>(object->NativeWindow());
    HMENU menu = native ? native->SystemMenu() : BuildWindowSystemMenu(window);
    if (!menu) return;
    RGuarded([&] { TrackSystemMenu(window, menuId, menu, point); },
             [&](RFailureFrame& frame) {
                 if (native) native->ReleaseSystemMenu(menu);
                 RaiseError(frame.error, frame.message);
             });
}

void PrepareFrameSystemMenu(HWND frame) {
    GetSystemMenu(frame, TRUE);
    HMENU menu = GetSystemMenu(frame, FALSE);
    AppendContextMenu(frame, kFrameContextMenu, menu);
}

void FrameInitMenu(HWND, HMENU) {
    if (RApplication* application = Application()) application->SetupMenus();
}
