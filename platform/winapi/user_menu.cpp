// Menus as objects: the handle table, items by command or position, a
// window's menu bar and its copy of the system menu, and menus built from
// Windows' menu templates.

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// This set decides which handles are valid: an HMENU is the Menu pointer itself, so any pointer
// from a caller or an item is looked up here before it is followed. NewMenu adds entries and
// DestroyTree removes them.
struct MenuTable {
    std::unordered_set<Menu*> live;
};

MenuTable& Menus() {
    static MenuTable table;
    return table;
}

// The menu is heap-allocated and owned by the table until DestroyTree deletes it, so an early exit
// after this call has to destroy the menu itself.
Menu* NewMenu(bool popup) {
    auto* menu = new Menu;
    menu->popup = popup;
    Menus().live.insert(menu);
    return menu;
}

// The flags an item keeps from a call's flags.
constexpr UINT kKeptFlags = MF_GRAYED | MF_DISABLED | MF_BITMAP | MF_CHECKED | MF_POPUP | MF_MENUBARBREAK |
                            MF_MENUBREAK | MF_HILITE | MF_OWNERDRAW | MF_SEPARATOR;

// Whether `inner` is `outer` or lies somewhere below it (so that making it a
// sub-menu of `outer` would close a cycle).
bool Reaches(const Menu* outer, const Menu* inner, int depth = 0) {
    // A menu counts as reaching itself, which is what refuses adding a menu as its own sub-menu.
    if (outer == inner) return true;
    if (depth > 64) return true;  // deeper than any menu a person can open: refuse
    // An item can outlast its sub-menu, because DestroyMenu on a sub-menu does not clear the
    // parent's item. The table is therefore asked before the pointer is followed, here and
    // wherever else an item's sub-menu is opened.
    for (const MenuItem& item : outer->items)
        if (item.submenu && Menus().live.count(item.submenu) && Reaches(item.submenu, inner, depth + 1)) return true;
    return false;
}

// The item of a command, depth first through the sub-menus.
bool FindByCommand(Menu* menu, UINT command, Menu*& owner, size_t& index, int depth = 0) {
    if (depth > 64) return false;
    for (size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& item = menu->items[i];
        // Separators are skipped because they carry id 0 and would otherwise match a search for
        // command 0. Items with a sub-menu have no command of their own, so they can only be named
        // by position.
        if (!item.submenu && !item.Separator() && item.id == command) {
            // Both results are written only on a match, and owner is the menu that directly holds
            // the item, which may be several levels below the one searched.
            owner = menu;
            index = i;
            return true;
        }
        if (item.submenu && Menus().live.count(item.submenu) &&
            FindByCommand(item.submenu, command, owner, index, depth + 1))
            return true;
    }
    return false;
}

// The item the call names: by position in `menu`, or by command anywhere below it.
MenuItem* Locate(HMENU handle, UINT position, UINT flags, Menu** owner = nullptr, size_t* at = nullptr) {
    // The result points into the owner's item vector, so it is valid only until that vector grows
    // or shrinks. Callers that erase take the index as well and copy what they need first.
    Menu* menu = FindMenuRecord(handle);
    if (!menu) return nullptr;
    Menu* found = menu;
    size_t index = 0;
    if (flags & MF_BYPOSITION) {
        if (position >= menu->items.size()) return nullptr;
        index = position;
    } else if (!FindByCommand(menu, position, found, index)) {
        return nullptr;
    }
    if (owner) *owner = found;
    if (at) *at = index;
    return &found->items[index];
}

// Fills an item from a call's flags, id and item argument; false when they
// do not make an item (a sub-menu that is not a menu, or one that would
// contain its own parent).
bool MakeItem(Menu& parent, UINT flags, UINT_PTR id, LPCSTR content, MenuItem& item) {
    // The mask drops bits that only steer the call, such as MF_BYPOSITION, so they never become
    // part of the item's state.
    item.flags = flags & kKeptFlags;
    if (flags & MF_POPUP) {
        // With MF_POPUP the id argument carries the sub-menu's handle. The search runs from the
        // new sub-menu down to the parent: if A already holds B, adding A to B finds B below A and
        // is refused, since recursive walks would otherwise go round in a circle.
        Menu* submenu = FindMenuRecord(reinterpret_cast<HMENU>(id));
        if (!submenu || Reaches(submenu, &parent)) {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return false;
        }
        item.submenu = submenu;
        item.id = 0;
    } else {
        item.id = flags & MF_SEPARATOR ? 0 : id;
    }
    // A separator ignores its content, so text, bitmap and data stay at their defaults.
    if (flags & MF_SEPARATOR) return true;
    // The content pointer has three readings: a caller's value for owner-drawn items, a bitmap
    // handle, or text that is copied. Owner-draw wins if both bits are set, and null text becomes
    // an empty string.
    if (flags & MF_OWNERDRAW) item.data = reinterpret_cast<ULONG_PTR>(content);
    else if (flags & MF_BITMAP) item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(content));
    else item.text = content ? content : "";
    return true;
}

void DestroyTree(Menu* menu, int depth) {
    // Erasing comes before the walk and before any access to the menu. A stale sub-menu pointer is
    // dropped without being read, and a menu reached through two items is deleted just once.
    if (!Menus().live.erase(menu)) return;
    if (depth < 64)
        for (MenuItem& item : menu->items)
            if (item.submenu) DestroyTree(item.submenu, depth + 1);
    delete menu;
}

// A window whose bar shows the menu is redrawn when the bar changes.
void BarChanged(Menu* menu) {
    // For a window that is not a child, the id field holds its menu handle; for a child it is not
    // a menu, hence the test. Only the bar itself is compared, so a change inside one of its
    // sub-menus repaints nothing.
    ForEachWindow(Desktop().children, [&](Window& window) {
        if (!window.IsChildWindow() && reinterpret_cast<Menu*>(window.id) == menu && window.Visible())
            RedrawWindow(&window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    });
}

// ---- Menu templates --------------------------------------------------------------

struct MenuTemplateReader {
    const BYTE* bytes;
    size_t size;
    size_t at = 0;
    bool Word(WORD& value) {
        // The first test keeps the unsigned subtraction from wrapping. With size 5 and at 4 one
        // byte is left, so the read fails and the position does not move.
        if (at > size || size - at < 2) return false;
        // Words are little-endian whatever the alignment: bytes 0x34 0x12 give 0x1234.
        value = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return true;
    }
    // A NUL-ended UTF-16 text as Windows-1252 ("?" for what that lacks).
    bool Text(std::string& text) {
        for (;;) {
            WORD unit = 0;
            if (!Word(unit)) return false;
            if (unit == 0) return true;
            // Each 16-bit unit is converted on its own, so a surrogate pair becomes two question
            // marks.
            text.push_back(unit < 256 ? static_cast<char>(unit) : '?');
        }
    }
};

// One level of a template into `menu`; false when the bytes end before the
// level's MF_END item, or the nesting is deeper than any menu.
bool ReadTemplateLevel(MenuTemplateReader& reader, Menu& menu, int depth) {
    if (depth > 16) return false;
    for (;;) {
        WORD option = 0, id = 0;
        if (!reader.Word(option)) return false;
        const bool popup = (option & MF_POPUP) != 0;
        // A popup entry has no id word; its text follows the option word directly. Reading an id
        // there would shift everything after it.
        if (!popup && !reader.Word(id)) return false;
        std::string text;
        if (!reader.Text(text)) return false;
        MenuItem item;
        // MF_END has the same value as MF_HILITE, 0x80, which kKeptFlags lets through. Without
        // this mask the last item of each level would come out highlighted.
        item.flags = option & kKeptFlags & ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW | MF_END);
        // An empty plain item with no id is the template's separator.
        if (!popup && id == 0 && text.empty()) item.flags |= MF_SEPARATOR;
        item.id = popup ? 0 : id;
        item.text = std::move(text);
        if (popup) {
            Menu* submenu = NewMenu(true);
            item.submenu = submenu;
            // The item is linked to its parent before the nested level is read, so when that read
            // fails, destroying the root also frees the half-filled sub-menu.
            menu.items.push_back(item);
            if (!ReadTemplateLevel(reader, *submenu, depth + 1)) return false;
        } else {
            menu.items.push_back(item);
        }
        // For a popup this tests its own option word, after its nested level has been read. The
        // MF_END inside a sub-menu ends only that sub-menu, and the parent's list goes on.
        if (option & MF_END) return true;
    }
}

}  // namespace

// The handle is only compared with the table's entries, never dereferenced, so a destroyed or
// made-up one fails cleanly with the last error set.
Menu* FindMenuRecord(HMENU handle) {
    auto* menu = static_cast<Menu*>(handle);
    if (!handle || !Menus().live.count(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return menu;
}

// Releases both menus tied to a window. The fields are cleared here as well as in DestroyMenu,
// whose walk covers only windows reachable from the desktop.
void WindowMenusGone(Window& window) {
    if (window.systemMenu) DestroyMenu(window.systemMenu);
    window.systemMenu = nullptr;
    if (!window.IsChildWindow() && window.id) {
        auto* bar = reinterpret_cast<HMENU>(window.id);
        window.id = 0;
        // The table is asked directly because DestroyMenu would set the last error for a bar that
        // is already gone.
        if (Menus().live.count(static_cast<Menu*>(bar))) DestroyMenu(bar);
    }
}

}  // namespace user_internal

using namespace user_internal;

HMENU WINAPI CreateMenu() { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu() { return NewMenu(true); }

BOOL WINAPI DestroyMenu(HMENU handle) {
    Menu* menu = FindMenuRecord(handle);
    if (!menu) return FALSE;
    // A bar that a window still shows leaves it first.
    ForEachWindow(Desktop().children, [&](Window& window) {
        if (!window.IsChildWindow() && reinterpret_cast<Menu*>(window.id) == menu) window.id = 0;
        if (window.systemMenu == handle) window.systemMenu = nullptr;
    });
    DestroyTree(menu, 0);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) { return Menus().live.count(static_cast<Menu*>(menu)) ? TRUE : FALSE; }

// The position becomes the largest UINT, which is past the end of the list, and InsertMenuA then
// keeps its default index at the end. MF_BYPOSITION is forced so the value is not searched for as
// a command.
BOOL WINAPI AppendMenuA(HMENU handle, UINT flags, UINT_PTR id, LPCSTR content) {
    return InsertMenuA(handle, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, content);
}

BOOL WINAPI InsertMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR id, LPCSTR content) {
    Menu* menu = FindMenuRecord(handle);
    if (!menu) return FALSE;
    Menu* owner = menu;
    size_t index = menu->items.size();
    if (flags & MF_BYPOSITION) {
        // A position at or past the end appends: with 3 items, position 1 inserts before the
        // second and position 9 adds a fourth.
        if (position < menu->items.size()) index = position;
    } else if (!FindByCommand(menu, position, owner, index)) {
        // Windows appends when the command is not found.
        owner = menu;
        index = menu->items.size();
    }
    MenuItem item;
    // The item is built before the list is touched, so a refused sub-menu leaves the menu
    // unchanged. The cycle check uses the owner, which by command may be a nested menu.
    if (!MakeItem(*owner, flags, id, content, item)) return FALSE;
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), item);
    BarChanged(owner);
    return TRUE;
}

BOOL WINAPI ModifyMenuA(HMENU handle, UINT position, UINT flags, UINT_PTR id, LPCSTR content) {
    Menu* owner = nullptr;
    MenuItem* item = Locate(handle, position, flags, &owner);
    if (!item) return FALSE;
    // The item is replaced as a whole, not merged: a checked item modified without MF_CHECKED
    // loses its check mark. If MakeItem fails, the old item stays.
    MenuItem replacement;
    if (!MakeItem(*owner, flags, id, content, replacement)) return FALSE;
    // A sub-menu that the item no longer opens is destroyed, as Windows does.
    if (item->submenu && item->submenu != replacement.submenu) DestroyMenu(item->submenu);
    *item = replacement;
    BarChanged(owner);
    return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU handle, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    MenuItem* item = Locate(handle, position, flags, &owner, &index);
    if (!item) return FALSE;
    // Copied before the erase, after which the item pointer is no longer valid.
    Menu* submenu = item->submenu;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (submenu && IsMenu(submenu)) DestroyMenu(submenu);
    BarChanged(owner);
    return TRUE;
}

// Unlike DeleteMenu, this leaves the item's sub-menu alive. Its handle stays valid, and whoever
// holds it must attach it elsewhere or destroy it.
BOOL WINAPI RemoveMenu(HMENU handle, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(handle, position, flags, &owner, &index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    BarChanged(owner);
    return TRUE;
}

BOOL WINAPI EnableMenuItem(HMENU handle, UINT position, UINT enable) {
    Menu* owner = nullptr;
    // One argument serves twice: its MF_BYPOSITION bit selects the lookup and its MF_GRAYED and
    // MF_DISABLED bits are the new state. Passing neither state bit enables the item.
    MenuItem* item = Locate(handle, position, enable, &owner);
    if (!item) return -1;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    // Setting the state an item already has causes no repaint.
    if (previous != (item->flags & (MF_GRAYED | MF_DISABLED))) BarChanged(owner);
    return static_cast<BOOL>(previous);
}

DWORD WINAPI CheckMenuItem(HMENU handle, UINT position, UINT check) {
    MenuItem* item = Locate(handle, position, check);
    if (!item) return static_cast<DWORD>(-1);
    const DWORD previous = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return previous;
}

int WINAPI GetMenuItemCount(HMENU handle) {
    const Menu* menu = FindMenuRecord(handle);
    return menu ? static_cast<int>(menu->items.size()) : -1;
}

// Items that open a sub-menu give -1, the same as a bad position, while a separator gives 0.
UINT WINAPI GetMenuItemID(HMENU handle, int position) {
    const Menu* menu = FindMenuRecord(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return static_cast<UINT>(-1);
    const MenuItem& item = menu->items[static_cast<size_t>(position)];
    return item.submenu ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

int WINAPI GetMenuStringA(HMENU handle, UINT position, LPSTR text, int size, UINT flags) {
    const MenuItem* item = Locate(handle, position, flags);
    if (!item) return 0;
    // The conditional yields a temporary copy of the text, kept alive by the const reference until
    // the function returns.
    const std::string& source = (item->flags & (MF_OWNERDRAW | MF_BITMAP | MF_SEPARATOR)) ? std::string() : item->text;
    if (!text || size <= 0) return static_cast<int>(source.size());
    // One byte is reserved for the terminator. For "&Restore" and size 5, four characters are
    // copied, "&Res", and 4 is returned; without a buffer the full length 8 is returned.
    const size_t length = std::min(source.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, source.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
}

HMENU WINAPI GetSubMenu(HMENU handle, int position) {
    const Menu* menu = FindMenuRecord(handle);
    if (!menu || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
    Menu* submenu = menu->items[static_cast<size_t>(position)].submenu;
    return submenu && IsMenu(submenu) ? submenu : nullptr;
}

UINT WINAPI GetMenuState(HMENU handle, UINT position, UINT flags) {
    const MenuItem* item = Locate(handle, position, flags);
    if (!item) return static_cast<UINT>(-1);
    // A sub-menu's item count goes in the second byte, above the low flag byte: three items with
    // only MF_POPUP (0x10) set give 0x0310. The count is capped at 255 to fit.
    if (item->submenu && IsMenu(item->submenu))
        return (static_cast<UINT>(std::min<size_t>(item->submenu->items.size(), 255)) << 8) | (item->flags & 0xFF);
    return item->flags;
}

HMENU WINAPI GetMenu(HWND handle) {
    const Window* window = FindWindowRecord(handle);
    if (!window || window->IsChildWindow() || !window->id) return nullptr;
    auto* menu = reinterpret_cast<HMENU>(window->id);
    return IsMenu(menu) ? menu : nullptr;
}

BOOL WINAPI SetMenu(HWND handle, HMENU menu) {
    Window* window = FindWindowRecord(handle);
    if (!window || window->IsChildWindow()) return FALSE;
    // Null is accepted and takes the bar away. The menu shown before is not destroyed, so it
    // remains the caller's to reuse or free.
    if (menu && !FindMenuRecord(menu)) return FALSE;
    window->id = reinterpret_cast<LONG_PTR>(menu);
    // The band comes or goes: the client area changes.
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND handle) {
    Window* window = FindWindowRecord(handle);
    if (!window || window->IsChildWindow()) return FALSE;
    if (window->Visible()) PaintNonClient(*window, nullptr);
    return TRUE;
}

HMENU WINAPI GetSystemMenu(HWND handle, BOOL revert) {
    Window* window = FindWindowRecord(handle);
    if (!window) return nullptr;
    // Reverting only discards the window's copy and returns null; the next call without revert
    // builds a fresh standard menu.
    if (revert) {
        if (window->systemMenu) DestroyMenu(window->systemMenu);
        window->systemMenu = nullptr;
        return nullptr;
    }
    if (window->systemMenu && IsMenu(window->systemMenu)) return window->systemMenu;
    Menu* menu = NewMenu(true);
    menu->system = true;
    const struct {
        UINT id;
        const char* text;
    } standard[] = {{SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"},
                    {SC_MINIMIZE, "Mi&nimize"}, {SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr},
                    {SC_CLOSE, "&Close\tAlt+F4"}};
    for (const auto& entry : standard) {
        MenuItem item;
        // The entry without text stands for the separator before Close.
        if (!entry.text) {
            item.flags = MF_SEPARATOR;
        } else {
            item.id = entry.id;
            item.text = entry.text;
        }
        menu->items.push_back(item);
    }
    window->systemMenu = menu;
    return menu;
}

HMENU WinLoadMenuTemplate(const void* bytes, size_t size) {
    if (!bytes) return nullptr;
    MenuTemplateReader reader{static_cast<const BYTE*>(bytes), size};
    WORD version = 0, offset = 0;
    if (!reader.Word(version) || !reader.Word(offset) || version != 0) return nullptr;
    // Both header words have been read, so reader.at is 4 and the subtraction cannot wrap. With
    // size 10, an offset of up to 6 is accepted.
    if (offset > size - reader.at) return nullptr;
    reader.at += offset;
    Menu* menu = NewMenu(false);
    if (!ReadTemplateLevel(reader, *menu, 0)) {
        // No window can refer to this menu yet, so the tree is freed directly, without
        // DestroyMenu's walk over the windows.
        DestroyTree(menu, 0);
        return nullptr;
    }
    return menu;
}

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
    HRSRC resource = FindResourceA(instance, name, RT_MENU);
    if (!resource) return nullptr;
    HGLOBAL loaded = LoadResource(instance, resource);
    // A failed load passes null on, which WinLoadMenuTemplate turns into a null menu. The
    // resource's size is what bounds the reader.
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return WinLoadMenuTemplate(bytes, SizeofResource(instance, resource));
}

// Sub-menus count too, so a bar with two popups adds three.
long WinTestLiveMenus() { return static_cast<long>(Menus().live.size()); }
