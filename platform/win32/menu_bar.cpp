// RWinMenuBar: the framework's menu bar over Windows menus. Menus are read
// from CMNU resources into pop-up menus (recorded by menu id), the items that
// announce a key equivalent get a shortcut (an accelerator record and the
// shortcut text after a tab), and items are enabled, checked, renamed and
// found by command.

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/ptr_list.h"
#include "core/resource_file.h"
#include "framework/documents/menus.h"
#include "platform/win32/keys.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell_state.h"

namespace {

// Sub-menus are read as they are met; a deeper chain than this is a damaged
// resource (no menu a person uses nests this far).
constexpr int kMaxSubmenuDepth = 16;
// Counts characters without the terminator, so a buffer for item text needs one more byte, 100 in
// all.
constexpr std::int32_t kItemTextLimit = 99;

// Gives the hook below a callable default, so Reset can call it without a null test; a bar then
// simply records no window.
HWND NoNativeWindow(RNativeWindow*) { return nullptr; }

// GetMenuState answers -1, which has all bits set, for an item that is not there. Test this before
// masking, or a missing item would read as grayed and checked.
bool IsStateBit(UINT state) { return state != static_cast<UINT>(-1); }

// The address Windows keeps for an owner-drawn item. The unique_ptr stays the owner, and moving it
// into itemData does not move the object, so the address holds until that slot is erased.
ULONG_PTR DataOf(const std::unique_ptr<RMenuItemData>& data) { return reinterpret_cast<ULONG_PTR>(data.get()); }

// The ids of the menus being read, innermost last: a sub-menu mark naming one
// of them would read itself again.
std::vector<std::int16_t>& ReadingIds() {
    // One list for all bars. AddMenuAt pushes an id before it reads the items and pops it on
    // success and on failure alike; an id left behind would make every later read of that menu
    // fail.
    static std::vector<std::int16_t> ids;
    return ids;
}

// The text without what follows a tab and without "&" marks, cut to the limit.
void PlainItemText(const char* source, RString& text) {
    // "&Save\tCtrl+S" comes out as "Save". The buffer is not terminated, since AssignBytes is
    // given the length.
    char out[kItemTextLimit + 1];
    std::int32_t n = 0;
    for (const char* c = source; *c && *c != '\t' && n < kItemTextLimit; ++c)
        if (*c != '&') out[n++] = *c;
    text.AssignBytes(out, n);
}

}  // namespace

// A replaceable function pointer: Reset calls it to turn the framework's window into a Windows
// handle.
NativeWindowHandleFn NativeWindowHandle = NoNativeWindow;

// Shared by all bars; its installedBar is how a new application bar finds the one whose menu it
// takes over.
RWinMenuState& WinMenuState() {
    static RWinMenuState state;
    return state;
}

// ---- Shortcut characters ------------------------------------------------------------

std::uint16_t EncodeShortcutCharacter(int virtualKey, bool shift, bool alt) {
    // Mapping 2 gives the key's unshifted character. The mask drops the high bit Windows sets for
    // a dead key, leaving the character alone.
    std::uint16_t c = static_cast<std::uint16_t>(MapVirtualKeyA(static_cast<UINT>(virtualKey), 2) & 0xFF);
    // Keys without a character of their own go through the framework's key table; if that gives
    // none either, the result is 0, which callers take as no shortcut.
    if (c == 0) {
        std::uint16_t character = 0, keyCode = 0;
        TranslateVirtualKey(virtualKey, false, character, keyCode, false);
        c = static_cast<std::uint16_t>(character & 0xFF);
    }
    if (c == 0) return 0;
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint16_t>(c - 'a' + 'A');
    // Modifiers are folded into the number by an offset: for S (83), plain is 83, Shift 147, Alt
    // 211 and both together 19. Ctrl is not encoded, because the caller tests it separately.
    // ShortcutText undoes these offsets, so the two must change together.
    if (shift && alt) return static_cast<std::uint16_t>(c - 64);
    if (shift) return static_cast<std::uint16_t>(c + 64);
    if (alt) return static_cast<std::uint16_t>(c + 128);
    return c;
}

// Turns an encoded shortcut back into the text shown in the menu: a prefix from the string list
// picked by modifier range, then the character itself.
void ShortcutText(std::uint16_t encoded, RString& text) {
    // Read as signed because Shift+Alt subtracts 64 and can go below zero: the digit 1 (49)
    // becomes -15, and adding 256 gives 241, in the fourth range.
    std::int32_t c = static_cast<std::int16_t>(encoded);
    if (c < 32) c += 256;
    const std::int32_t item = c < 96 ? 1 : c < 160 ? 2 : c < 224 ? 3 : 4;
    FetchListString(text, 252, item);
    // Removes whichever offset was added, since all of them are multiples of 64. For S, 83, 147,
    // 211 and 275 all give 51 after the remainder, and 51 + 32 is 83 again.
    const char letter = static_cast<char>(((c + 32) % 64) + 32);
    const char letters[2] = {letter, '\0'};
    text.Append(letters);
}

// ---- RWinMenuBar ----------------------------------------------------------------------

RWinMenuBar::RWinMenuBar(bool application) : application_(application) {}

// The order matters: the menu leaves the frame before it is destroyed, and the shared pointer is
// cleared so that a later Reset of another bar does not reach into a dead one. The GetMenu test
// leaves a different menu on the frame alone.
RWinMenuBar::~RWinMenuBar() {
    RWinMenuState& state = WinMenuState();
    if (state.installedBar == this) {
        if (HWND frame = Win32ShellState().frame; frame && GetMenu(frame) == menu_) SetMenu(frame, nullptr);
        state.installedBar = nullptr;
    }
    // Destroying the bar's menu takes the pop-ups hanging in it along. DestroyRecords comes after
    // and skips those by its IsMenu test, so no handle is destroyed twice.
    if (menu_ && IsMenu(menu_)) DestroyMenu(menu_);
    menu_ = nullptr;
    DestroyRecords();
}

// Whether the menu hangs in the bar's menu or in a menu of another record.
bool RWinMenuBar::HangsInAnother(HMENU menu) const {
    // Looks at direct items only; deeper nesting is found because each sub-menu's parent is tested
    // through its own record. A menu is not counted as its own holder, and a dead handle holds
    // nothing.
    const auto holds = [&](HMENU parent) {
        if (!parent || parent == menu || !IsMenu(parent)) return false;
        for (int i = 0, n = GetMenuItemCount(parent); i < n; ++i)
            if (GetSubMenu(parent, i) == menu) return true;
        return false;
    };
    if (holds(menu_)) return true;
    for (const auto& record : menus_)
        if (record && holds(record->menu)) return true;
    return false;
}

void RWinMenuBar::DestroyRecords() {
    // The menus the bar made and nobody holds go, each with its sub-menus; an
    // attached menu is another owner's and stays.
    for (bool again = true; again;) {
        // Only menus that nothing holds are destroyed directly, as Windows destroys their
        // sub-menus with them. The passes repeat until one destroys nothing. When Reset calls this
        // with the bar's menu still alive, the pop-ups hanging there are left for the item
        // deletion that follows.
        again = false;
        for (const auto& record : menus_)
            if (record->owned && !record->attached && IsMenu(record->menu) && !HangsInAnother(record->menu)) {
                DestroyMenu(record->menu);
                again = true;
            }
    }
    menus_.clear();
}

// Empties the bar for a fresh set of menus. An application bar takes over the installed bar's menu
// or reuses its own; any other bar starts with a new one. It must run before AddMenu, because the
// menu that titles are inserted into is made here.
void RWinMenuBar::Reset(RNativeWindow* window, bool ownerDrawn) {
    RWinMenuState& state = WinMenuState();
    HWND frame = Win32ShellState().frame;
    // The bar's own menu comes off the frame before its records and items go, so the frame does
    // not show a menu that is being taken apart.
    if (application_ && state.installedBar == this && frame && GetMenu(frame) == menu_) SetMenu(frame, nullptr);
    DestroyRecords();
    // Only shortcuts that came from menu items go, as reading the menus adds them again. Fixed
    // ones, such as Ctrl+F4 from NewWinMenuBar, are added once and must survive.
    accelerators_.erase(std::remove_if(accelerators_.begin(), accelerators_.end(),
                                       [](const RMenuAccelerator& a) { return a.modifier == kMenuShortcut; }),
                        accelerators_.end());
    // AddMenuAt increments this before it inserts, so -1 puts the first title at place 0.
    insertionIndex_ = -1;
    if (application_ && state.installedBar && state.installedBar != this && IsMenu(state.installedBar->menu_)) {
        // The bar the frame shows carries over, with the bitmap item MDI put there.
        if (menu_ && IsMenu(menu_)) DestroyMenu(menu_);
        RWinMenuBar* previous = state.installedBar;
        menu_ = previous->menu_;
        // The handle now has one owner; otherwise the previous bar's destructor would destroy the
        // menu this bar is using.
        previous->menu_ = nullptr;
        // The items deleted below take their menus along: the bar they came
        // from must not destroy those handles again when it goes (by then
        // they may name this bar's new menus).
        std::vector<HMENU> carried{menu_};
        // Gathers every menu below the carried one. The list grows while it is walked, so it is
        // indexed and read again by index after each push; an iterator could be left dangling.
        for (std::size_t i = 0; i < carried.size(); ++i)
            for (int j = 0, n = GetMenuItemCount(carried[i]); j < n; ++j)
                if (HMENU sub = GetSubMenu(carried[i], j)) carried.push_back(sub);
        for (const auto& record : previous->menus_)
            if (record && std::find(carried.begin(), carried.end(), record->menu) != carried.end()) record->owned = false;
    } else if (!application_ || !menu_ || !IsMenu(menu_)) {
        // A bar outside the application does not reuse its menu. An application bar gets here only
        // when its handle is missing or dead.
        if (menu_ && IsMenu(menu_)) DestroyMenu(menu_);
        menu_ = nullptr;
    }
    if (application_ && menu_) {
        // Runs from the end, since a deletion shifts the items after it. DeleteMenu also destroys
        // the pop-up an item opens, which is what frees the menus DestroyRecords left hanging.
        for (int i = GetMenuItemCount(menu_) - 1; i >= 0; --i) {
            if (GetMenuState(menu_, static_cast<UINT>(i), MF_BYPOSITION) & MF_BITMAP) continue;
            DeleteMenu(menu_, static_cast<UINT>(i), MF_BYPOSITION);
        }
        // New titles go after the last bitmap item: with one bitmap at place 0 the index is 0, and
        // the first menu is inserted at 1.
        for (int i = 0, n = GetMenuItemCount(menu_); i < n; ++i)
            if (GetMenuState(menu_, static_cast<UINT>(i), MF_BYPOSITION) & MF_BITMAP)
                insertionIndex_ = static_cast<std::int16_t>(i);
    }
    if (!menu_) menu_ = CreateMenu();
    if (!menu_) RaiseError(kErrGeneral, 0);
    window_ = NativeWindowHandle(window);
    ownerDrawn_ = ownerDrawn;
    openTitle = -1;
}

// Call it after the menus are read: it adds the always-enabled menu last, puts the bar on the
// frame and enables the items that must not stay gray.
void RWinMenuBar::Install() {
    if (application_) {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, kAlwaysEnabledMenuId);
        // NewRecord copies this flag, so the menu and any sub-menu records made while it is read
        // count as always enabled. It is cleared on failure too, or later menus would get the mark
        // as well.
        readingAlwaysEnabled_ = true;
        // The 1 is not a place: any position but -1 puts the title in the bar, at the next
        // insertion index.
        RGuarded([&] { AddMenu(*stream, 1, false); },
                 [&](RFailureFrame& frame) {
                     readingAlwaysEnabled_ = false;
                     RaiseError(frame.error, frame.message);
                 });
        readingAlwaysEnabled_ = false;
        // Here the modifier is a virtual key that must be held, not the shortcut mark, so Reset
        // keeps these. AddAccelerator drops exact repeats, so installing again does not pile them
        // up.
        AddAccelerator(VK_CONTROL, VK_INSERT, 104, WM_COMMAND);
        AddAccelerator(VK_SHIFT, VK_INSERT, 105, WM_COMMAND);
        AddAccelerator(VK_SHIFT, VK_DELETE, 103, WM_COMMAND);
        // With modifier 0 the key matches whatever modifiers are held.
        AddAccelerator(0, VK_F12, 32, WM_COMMAND);
        AddAccelerator(VK_MENU, VK_BACK, 101, WM_COMMAND);
        AddAccelerator(VK_MENU, VK_RETURN, 101, WM_COMMAND);
        if (HWND frame = Win32ShellState().frame) {
            SetMenu(frame, menu_);
            DrawMenuBar(frame);
        }
        // Recorded even without a frame, so the next application bar still finds this one to take
        // over from.
        WinMenuState().installedBar = this;
    }
    EnableSubmenuItems();
}

// Grays and unchecks by position, which includes items that open sub-menus; EnableSubmenuItems
// must run afterwards to make those reachable again.
void RWinMenuBar::DisableAllItems() {
    for (const auto& record : menus_) {
        std::int16_t first = 0;
        // In an attached menu only the items added after the attachment are touched: if it had 5
        // items then, the loop starts at index 5. A negative value means there are none to touch.
        if (record->attached) {
            if (record->firstOwnItem < 0) continue;
            first = record->firstOwnItem;
        }
        for (int i = first, n = GetMenuItemCount(record->menu); i < n; ++i) {
            EnableMenuItem(record->menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
            CheckMenuItem(record->menu, static_cast<UINT>(i), MF_BYPOSITION | MF_UNCHECKED);
        }
    }
}

void RWinMenuBar::EnableSubmenuItems() {
    for (const auto& record : menus_)
        if (record->alwaysEnabled)
            for (int i = 0, n = GetMenuItemCount(record->menu); i < n; ++i)
                EnableMenuItem(record->menu, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
    // A grayed item does not open its sub-menu, so even enabled commands inside could not be
    // reached.
    for (const auto& record : menus_)
        for (int i = 0, n = GetMenuItemCount(record->menu); i < n; ++i)
            if (GetSubMenu(record->menu, i))
                EnableMenuItem(record->menu, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
}

// Returns nullptr for an unknown id. The record is held by a unique_ptr, so the pointer survives
// growth of menus_ but not the erasing of that record.
RWinMenuRecord* RWinMenuBar::FindRecord(std::int16_t menuId) {
    for (const auto& record : menus_)
        if (record->menuId == menuId) return record.get();
    return nullptr;
}

// Makes an empty pop-up and marks its id as used, so the search for a free id in AddSubmenuAt
// passes it by.
RWinMenuRecord& RWinMenuBar::NewRecord(std::int16_t menuId, bool notInBar) {
    HMENU menu = CreatePopupMenu();
    if (!menu) RaiseError(kErrGeneral, 0);
    auto record = std::make_unique<RWinMenuRecord>();
    record->menu = menu;
    record->menuId = menuId;
    record->alwaysEnabled = readingAlwaysEnabled_;
    record->notInBar = notInBar;
    menus_.push_back(std::move(record));
    MarkMenuIdUsed(menuId);
    return *menus_.back();
}

void RWinMenuBar::AddAccelerator(std::uint16_t modifier, std::uint16_t key, std::uint16_t command,
                                 std::uint16_t message) {
    // A repeat means all four values agree; the same key with another command is kept, and the
    // earlier entry is tried first.
    for (const RMenuAccelerator& a : accelerators_)
        if (a.modifier == modifier && a.key == key && a.command == command && a.message == message) return;
    accelerators_.push_back(RMenuAccelerator{modifier, key, command, message});
}

// Adds one item and, in an owner-drawn bar, keeps itemData in step with the menu so that a
// position indexes both.
void RWinMenuBar::AppendNamedItem(RWinMenuRecord& record, const RString& text, std::int32_t command, UINT flags,
                                  std::int16_t position) {
    // Windows takes the place -1 as the end of the menu.
    const UINT at = position < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(position);
    const UINT id = static_cast<UINT>(command);
    BOOL done = FALSE;
    if (ownerDrawn_) {
        auto data = std::make_unique<RMenuItemData>();
        data->kind = kMenuTextItem;
        data->text = text.CStr();
        // For an owner-drawn item Windows stores this pointer as the item's data instead of
        // reading it as text.
        done = InsertMenuA(record.menu, at, MF_BYPOSITION | MF_OWNERDRAW | flags, id,
                           reinterpret_cast<LPCSTR>(DataOf(data)));
        // The data join the record only once the item exists; on failure they are freed here and
        // no menu item refers to them.
        if (done) {
            // The clamp keeps the insertion inside the list when it is shorter than the menu.
            const size_t slot = position < 0 ? record.itemData.size()
                                             : std::min(record.itemData.size(), static_cast<size_t>(position));
            record.itemData.insert(record.itemData.begin() + static_cast<std::ptrdiff_t>(slot), std::move(data));
        }
    } else {
        done = InsertMenuA(record.menu, at, MF_BYPOSITION | MF_STRING | flags, id, text.CStr());
    }
    if (!done) RaiseError(kErrGeneral, 0);
}

void RWinMenuBar::AddMenu(RResourceDataStream& stream, std::int16_t position, bool noShortcuts) {
    AddMenuAt(stream, position, noShortcuts, 0);
}

// Reads one menu resource and calls itself through AddSubmenuAt for nested ones. Each of the two
// calls adds one to the depth, so a menu inside another is two deeper: with the limit of 16, the
// eighth nested level is still read and a sub-menu in it raises.
std::int16_t RWinMenuBar::AddMenuAt(RResourceDataStream& stream, std::int16_t position, bool noShortcuts,
                                    int depth) {
    if (depth > kMaxSubmenuDepth) RaiseError(kErrGeneral, 0);
    RMenuResource resource;
    ReadMenuResource(stream, resource);
    const std::int16_t id = resource.menuId;
    std::vector<std::int16_t>& reading = ReadingIds();
    // Raised before the push, so there is nothing to pop on this path.
    if (std::find(reading.begin(), reading.end(), id) != reading.end()) RaiseError(kErrGeneral, 0);
    reading.push_back(id);
    RGuarded(
        [&] {
            // AddSubmenuAt has already made the record for a sub-menu, and it is filled here.
            // Reading an id the bar knows appends to the existing menu.
            RWinMenuRecord* record = FindRecord(id);
            if (!record) record = &NewRecord(id, position == -1);
            for (const RMenuResourceItem& item : resource.items) {
                if (item.IsSeparator()) {
                    if (!AppendMenuA(record->menu, MF_SEPARATOR, 0, nullptr)) RaiseError(kErrGeneral, 0);
                    // A separator has no data but still takes a slot, or every later position
                    // would point at the wrong entry.
                    if (ownerDrawn_) record->itemData.push_back(nullptr);
                    continue;
                }
                if (item.OpensSubmenu()) {
                    // For an item that opens a sub-menu, the mark holds that menu's id.
                    if (AddSubmenuAt(id, item.text, static_cast<std::int16_t>(item.mark), -1, depth + 1) < 0)
                        RaiseError(kErrGeneral, 0);
                    record = FindRecord(id);
                    continue;
                }
                RString255 name(item.text);
                char parsedKey = 0;
                ParseItemText(name, parsedKey, true);
                // The key stored with the item wins over one found in its text; noShortcuts turns
                // off both.
                const std::uint8_t key =
                    noShortcuts ? 0 : item.key != 0 ? item.key : static_cast<std::uint8_t>(parsedKey);
                // The item's number is the place it is about to take, counted from 1: in a menu of
                // 3 items it is 4.
                const std::int32_t command =
                    item.CommandAt(id, static_cast<std::int16_t>(GetMenuItemCount(record->menu) + 1));
                if (key != 0) {
                    AddAccelerator(kMenuShortcut, key, static_cast<std::uint16_t>(command), WM_COMMAND);
                    RString255 shortcut;
                    ShortcutText(key, shortcut);
                    // Windows lines up the text after a tab in a column of its own, and
                    // PlainItemText cuts at the same tab when the name is read back.
                    name.Append("\t");
                    name.Append(shortcut);
                }
                AppendNamedItem(*record, name, command, 0, -1);
            }
            if (position != -1) {
                RString255 title(resource.title);
                char key = 0;
                ParseItemText(title, key, true);
                // Taken before the insertion, so it counts the items already in the bar, bitmap
                // items among them.
                record->positionInBar = static_cast<std::int16_t>(GetMenuItemCount(menu_));
                ++insertionIndex_;
                // From here the bar's menu holds the pop-up and destroys it with itself.
                if (!InsertMenuA(menu_, static_cast<UINT>(insertionIndex_), MF_BYPOSITION | MF_POPUP,
                                 reinterpret_cast<UINT_PTR>(record->menu), title.CStr()))
                    RaiseError(kErrNilPointer, 0);
                record->notInBar = false;
            }
        },
        [&](RFailureFrame& frame) {
            // The id must come off before the error goes on, so that a later try can read the same
            // menu.
            reading.pop_back();
            RaiseError(frame.error, frame.message);
        });
    reading.pop_back();
    return id;
}

bool RWinMenuBar::ParseItemText(RString& text, char& key, bool parse) {
    if (parse) return RMenuBar::ParseItemText(text, key, true);
    key = 0;
    // Texts set later show every "&" they hold.
    std::string doubled;
    for (std::int32_t i = 0; i < text.Length() && text.CStr()[i] != '\0'; ++i) {
        doubled.push_back(text.CStr()[i]);
        if (text.CStr()[i] == '&') doubled.push_back('&');
    }
    text.AssignBytes(doubled.data(), static_cast<std::int32_t>(std::min<size_t>(doubled.size(), 1023)));
    return false;
}

// Finds an item from either kind of command: one that encodes its menu and item is computed
// directly, any other is searched for, with the first match winning. Use record and position only
// when this returns true.
bool RWinMenuBar::Locate(std::int32_t command, RWinMenuRecord*& record, std::int16_t& position) {
    if (IsItemCommand(command)) {
        record = FindRecord(ItemCommandMenu(command));
        // Item numbers count from 1, Windows positions from 0.
        position = static_cast<std::int16_t>(ItemCommandItem(command) - 1);
        return record && position >= 0 && position < GetMenuItemCount(record->menu);
    }
    for (const auto& candidate : menus_)
        for (int i = 0, n = GetMenuItemCount(candidate->menu); i < n; ++i)
            if (GetMenuItemID(candidate->menu, i) == static_cast<UINT>(command)) {
                record = candidate.get();
                position = static_cast<std::int16_t>(i);
                return true;
            }
    return false;
}

// Every record is tried because a command may stand in several menus; Windows ignores the call for
// a menu without it.
void RWinMenuBar::EnableCommand(std::int32_t command, bool enable) {
    for (const auto& record : menus_)
        EnableMenuItem(record->menu, static_cast<UINT>(command), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void RWinMenuBar::EnableAndCheckCommand(std::int32_t command, bool enable, bool checked) {
    for (const auto& record : menus_) {
        EnableMenuItem(record->menu, static_cast<UINT>(command), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(record->menu, static_cast<UINT>(command), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    }
}

void RWinMenuBar::SetCommandText(std::int32_t command, const RString& text) {
    // A copy, since the text is changed below: each "&" is doubled and the shortcut is added.
    RString1023 name(text);
    char key = 0;
    ParseItemText(name, key, false);
    if (const RPtrList* bars = MenuBars())
        for (std::int32_t i = 1; i <= bars->Count(); ++i) {
            auto* bar = dynamic_cast<RWinMenuBar*>(static_cast<RMenuBar*>(bars->At(i)));
            if (!bar) continue;
            const auto& list = bar->accelerators_;
            // The shortcut is looked up in all bars and the first one found is used. Only entries
            // made from menu items count, as just those show a shortcut in their text. The command
            // is narrowed because accelerators store 16 bits.
            const auto found = std::find_if(list.begin(), list.end(), [&](const RMenuAccelerator& a) {
                return a.modifier == kMenuShortcut && a.command == static_cast<std::uint16_t>(command);
            });
            if (found == list.end()) continue;
            RString255 shortcut;
            ShortcutText(found->key, shortcut);
            name.Append("\t");
            name.Append(shortcut);
            break;
        }
    RWinMenuRecord* record = nullptr;
    std::int16_t position = 0;
    if (!Locate(command, record, position)) return;
    if (ownerDrawn_) {
        // The item data hold what an owner-drawn item shows: the new text goes there.
        if (static_cast<size_t>(position) < record->itemData.size() && record->itemData[static_cast<size_t>(position)])
            record->itemData[static_cast<size_t>(position)]->text = name.CStr();
        return;
    }
    // ModifyMenuA sets the item's flags anew, so the gray and check state is read first and passed
    // back; without that, a new text would enable and uncheck the item.
    const UINT state = GetMenuState(record->menu, static_cast<UINT>(position), MF_BYPOSITION);
    const UINT keep = IsStateBit(state) ? state & (MF_GRAYED | MF_DISABLED | MF_CHECKED) : 0;
    ModifyMenuA(record->menu, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | keep,
                GetMenuItemID(record->menu, position), name.CStr());
}

bool RWinMenuBar::GetCommandText(std::int32_t command, RString& text) {
    RWinMenuRecord* record = nullptr;
    std::int16_t position = 0;
    if (!Locate(command, record, position)) return false;
    // Zeroed so that the text stays terminated when strncpy fills all 99 characters, and is empty
    // if Windows finds nothing.
    char buffer[kItemTextLimit + 1] = {};
    const size_t slot = static_cast<size_t>(position);
    if (ownerDrawn_ && slot < record->itemData.size() && record->itemData[slot]) {
        std::strncpy(buffer, record->itemData[slot]->text.c_str(), kItemTextLimit);
    } else {
        GetMenuStringA(record->menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
    }
    PlainItemText(buffer, text);
    return true;
}

// The first menu that has the command decides. The found flag tells a disabled command from one
// the bar does not have, as both return false.
bool RWinMenuBar::IsCommandEnabled(std::int32_t command, bool& found) {
    found = false;
    for (const auto& record : menus_) {
        const UINT state = GetMenuState(record->menu, static_cast<UINT>(command), MF_BYCOMMAND);
        if (!IsStateBit(state)) continue;
        found = true;
        return (state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    return false;
}

bool RWinMenuBar::FindCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item) {
    RWinMenuRecord* record = nullptr;
    std::int16_t position = 0;
    // A command that encodes its own menu and item is turned down here; only ordinary commands are
    // searched for.
    if (IsItemCommand(command) || !Locate(command, record, position)) return false;
    menuId = record->menuId;
    item = static_cast<std::int16_t>(position + 1);
    return true;
}

bool RWinMenuBar::GetItemCommand(std::int16_t menuId, std::int16_t item, std::int32_t& command) {
    RWinMenuRecord* record = FindRecord(menuId);
    if (!record) return false;
    // An item that opens a sub-menu, or a number outside the menu, gives -1, and the result is
    // still true because the menu exists.
    command = static_cast<std::int32_t>(GetMenuItemID(record->menu, item - 1));
    return true;
}

// The flag keeps DestroyRecords from destroying the menu and limits what DisableAllItems touches.
// An unknown id is ignored.
void RWinMenuBar::SetMenuAttached(std::int16_t menuId, bool attached) {
    if (RWinMenuRecord* record = FindRecord(menuId)) record->attached = attached;
}

bool RWinMenuBar::IsMenuAttached(std::int16_t menuId) {
    const RWinMenuRecord* record = FindRecord(menuId);
    return record && record->attached;
}

void RWinMenuBar::InsertItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                             bool parse) {
    if (menuId > kLastMenuId) RaiseError(kErrGeneral, 0);
    RWinMenuRecord* record = FindRecord(menuId);
    if (!record) return;
    // A command of -1 asks for one built from the menu and the item's place: appending to a menu
    // of 4 items makes it item 5.
    if (command == -1) {
        const std::int32_t place = position >= 0 ? position : GetMenuItemCount(record->menu);
        command = ItemCommand(menuId, static_cast<std::int16_t>(place + 1));
    }
    RString1023 name(text);
    char key = 0;
    ParseItemText(name, key, parse);
    AppendNamedItem(*record, name, command, 0, position);
}

void RWinMenuBar::InsertSeparator(std::int16_t menuId, std::int16_t position) {
    if (menuId > kLastMenuId) RaiseError(kErrGeneral, 0);
    RWinMenuRecord* record = FindRecord(menuId);
    if (!record) return;
    const UINT at = position < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(position);
    if (!InsertMenuA(record->menu, at, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr)) RaiseError(kErrGeneral, 0);
    // The empty slot keeps itemData matched to the menu positions.
    if (ownerDrawn_) {
        const size_t slot = position < 0 ? record->itemData.size()
                                         : std::min(record->itemData.size(), static_cast<size_t>(position));
        record->itemData.insert(record->itemData.begin() + static_cast<std::ptrdiff_t>(slot), nullptr);
    }
}

std::int16_t RWinMenuBar::InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                                        std::int16_t position) {
    return AddSubmenuAt(parentId, text, submenuId, position, 0);
}

// Hangs a menu under an item of another one, making and reading it first if the bar lacks it.
// Returns -1 when the parent is unknown or no id is free; other failures raise.
std::int16_t RWinMenuBar::AddSubmenuAt(std::int16_t parentId, const RString& text, std::int16_t submenuId,
                                       std::int16_t position, int depth) {
    if (depth > kMaxSubmenuDepth) RaiseError(kErrGeneral, 0);
    if (submenuId == -1) {
        // A free id must be unused both in the shared table and in this bar; the loop stops at the
        // first one.
        for (std::int16_t id = 1; id <= kLastMenuId && submenuId == -1; ++id)
            if (MenuIdState(id) == kMenuIdFree && !FindRecord(id)) submenuId = id;
        if (submenuId == -1) return -1;
    }
    if (!FindRecord(parentId)) return -1;
    // A mark naming a menu being read (itself or an ancestor) would nest it in itself.
    const std::vector<std::int16_t>& reading = ReadingIds();
    if (submenuId == parentId || std::find(reading.begin(), reading.end(), submenuId) != reading.end())
        RaiseError(kErrGeneral, 0);
    RWinMenuRecord* submenu = FindRecord(submenuId);
    if (!submenu) {
        // The record comes before the reading so that AddMenuAt finds and fills it. If there is no
        // resource for the id, the sub-menu stays empty and can be filled by InsertItem.
        NewRecord(submenuId, true);
        if (std::unique_ptr<RResourceHandle> handle = FetchResource(kMenuType, submenuId)) {
            std::unique_ptr<RResourceStream> stream = NewResourceStream(std::move(handle));
            // Position -1 keeps the menu's title out of the bar.
            if (stream) AddMenuAt(*stream, -1, false, depth + 1);
        }
        submenu = FindRecord(submenuId);
    }
    RWinMenuRecord* parent = FindRecord(parentId);
    RString255 name(text);
    char key = 0;
    ParseItemText(name, key, true);
    const UINT at = position < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(position);
    BOOL done = FALSE;
    if (ownerDrawn_) {
        auto data = std::make_unique<RMenuItemData>();
        data->text = name.CStr();
        // With MF_POPUP the id argument is the sub-menu's handle, and the parent then destroys it
        // along with itself.
        done = InsertMenuA(parent->menu, at, MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW,
                           reinterpret_cast<UINT_PTR>(submenu->menu), reinterpret_cast<LPCSTR>(DataOf(data)));
        if (done) {
            const size_t slot = position < 0 ? parent->itemData.size()
                                             : std::min(parent->itemData.size(), static_cast<size_t>(position));
            parent->itemData.insert(parent->itemData.begin() + static_cast<std::ptrdiff_t>(slot), std::move(data));
        }
    } else {
        done = InsertMenuA(parent->menu, at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu->menu),
                           name.CStr());
    }
    // The stand-in refuses a sub-menu that holds its parent already.
    if (!done) RaiseError(kErrGeneral, 0);
    return submenuId;
}

// Deletes one item, counted from 1, and everything below it; an unknown menu or a number out of
// range does nothing.
void RWinMenuBar::DeleteItem(std::int16_t menuId, std::int16_t item) {
    RWinMenuRecord* record = FindRecord(menuId);
    if (!record || item < 1 || item > GetMenuItemCount(record->menu)) return;
    const int position = item - 1;
    if (HMENU submenu = GetSubMenu(record->menu, position)) {
        const auto owned = std::find_if(menus_.begin(), menus_.end(),
                                        [&](const std::unique_ptr<RWinMenuRecord>& r) { return r->menu == submenu; });
        if (owned != menus_.end()) {
            const std::int16_t submenuId = (*owned)->menuId;
            // From the last item to the first, so the numbers still to be deleted do not shift.
            for (std::int16_t k = static_cast<std::int16_t>(GetMenuItemCount(submenu)); k >= 1; --k)
                DeleteItem(submenuId, k);
            // The nested calls may have erased records from menus_, which invalidates the earlier
            // iterator, so the record is looked up again.
            const auto again = std::find_if(menus_.begin(), menus_.end(),
                                            [&](const std::unique_ptr<RWinMenuRecord>& r) { return r->menu == submenu; });
            // Drops only the record and its item data; the pop-up's handle is destroyed by
            // DeleteMenu below.
            if (again != menus_.end()) menus_.erase(again);
            ReleaseMenuId(submenuId);
            record = FindRecord(menuId);
            if (!record) return;
        }
    }
    DeleteMenu(record->menu, static_cast<UINT>(position), MF_BYPOSITION);
    // Erased after the menu item is gone, so Windows does not hold the address of freed data.
    if (static_cast<size_t>(position) < record->itemData.size())
        record->itemData.erase(record->itemData.begin() + position);
}

std::int16_t RWinMenuBar::CountItems(std::int16_t menuId) {
    const RWinMenuRecord* record = FindRecord(menuId);
    // Windows answers -1 for a dead handle, which is reported as 0, the same as an unknown menu.
    return record ? static_cast<std::int16_t>(std::max(0, GetMenuItemCount(record->menu))) : 0;
}

// Takes in a menu that belongs to someone else. It is marked as not owned, so this bar does not
// destroy it, and a record already under the id is pointed at the new menu.
std::int16_t RWinMenuBar::AttachMenu(HMENU menu, std::int16_t menuId) {
    if (!menu) RaiseError(kErrGeneral, 0);
    RWinMenuRecord* record = FindRecord(menuId);
    if (!record) {
        menus_.push_back(std::make_unique<RWinMenuRecord>());
        record = menus_.back().get();
    }
    record->menu = menu;
    record->menuId = menuId;
    record->attached = true;
    record->owned = false;
    record->alwaysEnabled = false;
    record->notInBar = true;
    // Items present now are the owner's; those added later are the bar's own, which
    // DisableAllItems may gray.
    record->firstOwnItem = static_cast<std::int16_t>(GetMenuItemCount(menu));
    MarkMenuIdUsed(menuId);
    return menuId;
}

RMenuBar* NewWinMenuBar(bool application) {
    auto* bar = new RWinMenuBar(application);
    if (application) {
        // These go out as system commands, so ApplyMenuAccelerators does not ask whether a menu
        // item enables them.
        bar->AddAccelerator(VK_CONTROL, VK_F4, SC_CLOSE, WM_SYSCOMMAND);
        bar->AddAccelerator(VK_CONTROL, VK_F6, SC_NEXTWINDOW, WM_SYSCOMMAND);
    }
    return bar;
}
