/*
 * Keeps one registry of menu bars and menu ids and turns program-wide menu requests into calls on
 * those bars. Changes are sent to the bars in a loop, while queries stop at the first bar that
 * answers; a pop-up bar in use takes over the enabling calls. Bars leave the registry through
 * their destructor, so deleting one also clears the pointers to it. A static initialiser at the
 * end connects the document code to these services.
 */
#include "framework/documents/menus.h"

#include <cstring>
#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/ptr_list.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "framework/documents/document_services.h"
#include "framework/documents/menu_bar.h"
#include "framework/handlers/application.h"
#include "framework/seams.h"

namespace {

constexpr std::int16_t kMenuItemBaseHeight = 15;

// The application's and the second bar are deleted by TearDownMenuBars. The pop-up bar belongs to
// PopUpContextMenu while it is shown, and the pointer here only redirects the enabling services.
struct RMenuRegistry {
    RMenuBar* applicationBar = nullptr;
    RMenuBar* secondBar = nullptr;
    RMenuBar* popUpBar = nullptr;
    // Nil before set-up and after teardown.
    std::unique_ptr<RPtrList> bars;
    std::uint8_t ids[kLastMenuId + 1] = {};
    std::int16_t itemHeight = 0;
};

RMenuRegistry gMenus;

// Counts from 1 and needs the list to exist; the loops ask BarCount first, which is 0 without one.
RMenuBar* BarAt(std::int32_t i) { return static_cast<RMenuBar*>(gMenus.bars->At(i)); }
std::int32_t BarCount() { return gMenus.bars ? gMenus.bars->Count() : 0; }

// Every registered bar in list order, or the pop-up bar alone while it is up.
template <typename Fn>
void ForEnablingBars(Fn&& fn) {
    if (gMenus.popUpBar) {
        fn(*gMenus.popUpBar);
        return;
    }
    for (std::int32_t i = 1; i <= BarCount(); ++i)
        fn(*BarAt(i));
}

template <typename Fn>
void ForEveryBar(Fn&& fn) {
    for (std::int32_t i = 1; i <= BarCount(); ++i)
        fn(*BarAt(i));
}

// The first bar for which fn answers true; nil when none does.
template <typename Fn>
RMenuBar* FirstBar(Fn&& fn) {
    // The callbacks store their answers in captured variables, so after a hit these hold the
    // values of the bar that ended the search.
    for (std::int32_t i = 1; i <= BarCount(); ++i)
        if (fn(*BarAt(i))) return BarAt(i);
    return nullptr;
}

RMenuBar* NewBar(bool application) {
    RMenuBar* bar = seam::NewPlatformMenu(application);
    RaiseIfNull(bar);
    return bar;
}

// Marks the ids below 128 of the CMNU resources of the file with 1.
void MarkResourceMenuIds(RResourceFile& file) {
    // Marks by resource id, not by the menu id stored in the CMNU's first word.
    const std::int32_t count = file.ResourceCount(kMenuType);
    for (std::int32_t i = 1; i <= count; ++i) {
        std::unique_ptr<RResourceHandle> handle = file.FetchResourceAt(kMenuType, i);
        if (handle && handle->Id() >= 0 && handle->Id() <= kLastMenuId)
            gMenus.ids[handle->Id()] = kMenuIdOfResource;
    }
}

// The range test must come first because the id indexes the table. Ids held by a resource are
// refused, so ReleaseMenuId cannot free them.
bool IsDynamicId(std::int16_t id) { return id > 0 && id <= kLastMenuId && gMenus.ids[id] != kMenuIdOfResource; }

// The menu id stored in a CMNU's first word (-1 when it is damaged).
std::int16_t MenuIdOf(RResourceStream& stream) {
    // Reads the bytes from the handle and leaves the stream's position alone, so AddMenu can still
    // decode from the start.
    const RResourceHandle* handle = stream.Handle();
    if (!handle || handle->Size() < 2) RaiseError(kErrGeneral, 0);
    return static_cast<std::int16_t>((handle->Data()[0] << 8) | handle->Data()[1]);
}

}  // namespace

void SetUpMenuBars() {
    TearDownMenuBars();
    // The list must exist before the bars are registered, since RegisterMenuBar does nothing
    // without it.
    gMenus.bars = std::make_unique<RPtrList>();
    // Stored before registering: RegisterMenuBar compares with this pointer to give the
    // application's bar the first place.
    gMenus.applicationBar = NewBar(true);
    RegisterMenuBar(gMenus.applicationBar, true);
    gMenus.secondBar = NewBar(false);
    RegisterMenuBar(gMenus.secondBar, true);
    // Teardown leaves the table as it is, so marks from an earlier set-up are dropped here.
    std::memset(gMenus.ids, 0, sizeof gMenus.ids);
    // The override file comes first in the chain; its menus count as much.
    for (RResourceFile* file = gCurrentResourceFile; file; file = file->NextFile())
        MarkResourceMenuIds(*file);
    gMenus.secondBar->Reset(nullptr, false);
    gMenus.secondBar->Install();
}

// Each deletion calls ForgetMenuBar, which still uses the list, so the list goes last. That call
// clears every pointer to the bar, so one held in two places is deleted once.
void TearDownMenuBars() {
    delete gMenus.popUpBar;
    delete gMenus.applicationBar;
    delete gMenus.secondBar;
    gMenus.popUpBar = gMenus.applicationBar = gMenus.secondBar = nullptr;
    gMenus.bars.reset();
    gMenus.itemHeight = 0;
}

void RegisterMenuBar(RMenuBar* bar, bool add) {
    if (!gMenus.bars || !bar) return;
    // Removing first keeps a bar from being listed twice. Registering a bar again moves it to the
    // end, or to the front if it is the application's.
    gMenus.bars->Remove(bar);
    if (!add) return;
    if (bar == gMenus.applicationBar)
        gMenus.bars->InsertAt(1, bar);
    else
        gMenus.bars->Append(bar);
}

// Runs from the base destructor, when the platform part of the bar is already gone: compare the
// pointer only and call none of its operations.
void ForgetMenuBar(RMenuBar* bar) {
    if (gMenus.bars) gMenus.bars->Remove(bar);
    if (gMenus.applicationBar == bar) gMenus.applicationBar = nullptr;
    if (gMenus.secondBar == bar) gMenus.secondBar = nullptr;
    if (gMenus.popUpBar == bar) gMenus.popUpBar = nullptr;
}

RMenuBar* ApplicationMenuBar() { return gMenus.applicationBar; }
RMenuBar* SecondMenuBar() { return gMenus.secondBar; }
RMenuBar* PopUpMenuBar() { return gMenus.popUpBar; }
// TearDownMenuBars will delete the bar set here. The one it replaces is not deleted.
void SetApplicationMenuBar(RMenuBar* bar) { gMenus.applicationBar = bar; }
const RPtrList* MenuBars() { return gMenus.bars.get(); }

void DisableAllMenuItems() {
    ForEnablingBars([](RMenuBar& bar) { bar.DisableAllItems(); });
}

void EnableSubmenuItems() {
    ForEnablingBars([](RMenuBar& bar) { bar.EnableSubmenuItems(); });
}

void EnableMenuCommand(std::int32_t command, bool enable) {
    ForEnablingBars([&](RMenuBar& bar) { bar.EnableCommand(command, enable); });
}

void SetMenuCommandState(std::int32_t command, bool enable, bool checked) {
    ForEnablingBars([&](RMenuBar& bar) { bar.EnableAndCheckCommand(command, enable, checked); });
}

void SetMenuCommandText(std::int32_t command, const RString& text) {
    ForEveryBar([&](RMenuBar& bar) { bar.SetCommandText(command, text); });
}

bool GetMenuCommandText(std::int32_t command, RString& text) {
    return FirstBar([&](RMenuBar& bar) { return bar.GetCommandText(command, text); }) != nullptr;
}

void SetMenuCommandTextFromList(std::int32_t command, std::int16_t listId, std::int16_t offItem,
                                std::int16_t onItem, bool state) {
    RString255 text;
    FetchListString(text, listId, state ? onItem : offItem);
    // The text goes to every registered bar, but the enabling that follows reaches only the pop-up
    // bar while one is up.
    SetMenuCommandText(command, text);
    EnableMenuCommand(command, true);
}

bool IsMenuCommandEnabled(std::int32_t command) {
    bool found = false;
    if (gMenus.popUpBar) return gMenus.popUpBar->IsCommandEnabled(command, found);
    bool enabled = false;
    FirstBar([&](RMenuBar& bar) {
        enabled = bar.IsCommandEnabled(command, found);
        // Stops at the first bar that has the command, even if it is disabled there; later bars
        // are not asked.
        return found;
    });
    return found && enabled;
}

bool FindMenuCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item) {
    if (FirstBar([&](RMenuBar& bar) { return bar.FindCommand(command, menuId, item); })) return true;
    if (!IsItemCommand(command)) {
        menuId = item = 0;
        return false;
    }
    // No bar has confirmed this item: 0x8503 answers menu 5, item 3 and true even if no such menu
    // exists.
    menuId = ItemCommandMenu(command);
    item = ItemCommandItem(command);
    return true;
}

std::int32_t GetMenuItemCommand(std::int16_t menuId, std::int16_t item) {
    std::int32_t command = 0;
    if (FirstBar([&](RMenuBar& bar) { return bar.GetItemCommand(menuId, item, command); })) return command;
    // Menu 5, item 3 gives 0x8503. Nothing is masked, so the number decodes back correctly only
    // for menu ids 0-127 and items 0-255.
    return ((static_cast<std::int32_t>(menuId) | 0x80) << 8) | item;
}

void InsertMenuItem(std::int16_t menuId, const RString& text, std::int16_t position, std::int32_t command,
                    bool parse) {
    ForEveryBar([&](RMenuBar& bar) { bar.InsertItem(menuId, text, position, command, parse); });
}

void InsertMenuSeparator(std::int16_t menuId, std::int16_t position) {
    ForEveryBar([&](RMenuBar& bar) { bar.InsertSeparator(menuId, position); });
}

std::int16_t InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                           std::int16_t position) {
    std::int16_t id = -1;
    // Only one bar receives the submenu, unlike InsertMenuItem, which offers its item to every
    // bar.
    FirstBar([&](RMenuBar& bar) {
        id = bar.InsertSubmenu(parentId, submenuId, text, position);
        return id != -1;
    });
    return id;
}

void DeleteMenuItem(std::int16_t menuId, std::int16_t item) {
    ForEveryBar([&](RMenuBar& bar) { bar.DeleteItem(menuId, item); });
}

std::int16_t CountMenuItems(std::int16_t menuId) {
    std::int16_t count = 0;
    FirstBar([&](RMenuBar& bar) {
        count = bar.CountItems(menuId);
        // An empty menu looks the same as a missing one, so the search goes on to the next bar.
        return count != 0;
    });
    return count;
}

void MarkMenuIdUsed(std::int16_t id) {
    if (IsDynamicId(id)) gMenus.ids[id] = kMenuIdInUse;
}

void ReleaseMenuId(std::int16_t id) {
    if (IsDynamicId(id)) gMenus.ids[id] = kMenuIdFree;
}

// The id is not reserved: until MarkMenuIdUsed is called, another call answers the same one.
std::int16_t FindFreeMenuId() {
    for (std::int16_t id = 1; id <= kLastMenuId; ++id)
        if (gMenus.ids[id] == kMenuIdFree) return id;
    RaiseError(kErrGeneral, 0);
}

std::int16_t MenuIdState(std::int16_t id) { return id >= 0 && id <= kLastMenuId ? gMenus.ids[id] : kMenuIdFree; }

void ReadMenuBar(RMenuBar& bar, std::int16_t menuBarId, std::int16_t firstPosition) {
    std::vector<std::int16_t> ids;
    {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuBarType, menuBarId);
        ids = ReadMenuBarIds(*stream);
    }
    // With first position 2, three ids land at 2, 3 and 4. If a CMNU is missing, the menus added
    // before it stay in the bar.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::unique_ptr<RResourceStream> menu = FetchMenuStream(kMenuType, ids[i]);
        bar.AddMenu(*menu, static_cast<std::int16_t>(firstPosition + static_cast<std::int16_t>(i)), false);
    }
}

std::int32_t PopUpContextMenu(std::int16_t menuId, RNativeWindow* window, std::int16_t h, std::int16_t v) {
    delete gMenus.popUpBar;
    gMenus.popUpBar = nullptr;
    std::unique_ptr<RMenuBar> bar(NewBar(false));
    std::int32_t command = 0;
    RGuarded(
        [&] {
            RegisterMenuBar(bar.get(), true);
            bar->Reset(nullptr, false);
            std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, menuId);
            // The id stored in the CMNU can differ from the resource id asked for, and tracking
            // uses the stored one.
            const std::int16_t shownId = MenuIdOf(*stream);
            bar->AddMenu(*stream, 0, true);
            bar->Install();
            // Set before the application's set-up, which would otherwise enable and disable items
            // in the regular bars.
            gMenus.popUpBar = bar.get();
            // Every enabling of the set-up lands on the pop-up bar alone.
            if (RApplication* application = Application()) application->SetupMenus();
            command = seam::PopUpBarMenuAtPoint(*bar, shownId, window, h, v);
        },
        [&](RFailureFrame& frame) {
            // The bar is deleted before the error is raised again, so whoever handles it finds the
            // enabling services back on the regular bars.
            bar.reset();
            RaiseError(frame.error, frame.message);
        });
    // The destructor unregisters the bar and clears the pop-up bar.
    bar.reset();
    return command;
}

std::int16_t MenuItemHeight() {
    // Zero means not measured yet; TearDownMenuBars sets it back to force a new scaling.
    if (gMenus.itemHeight == 0) {
        std::int16_t h = 0;
        std::int16_t v = kMenuItemBaseHeight;
        ScaleToDialogUnits(h, v);
        gMenus.itemHeight = v;
    }
    return gMenus.itemHeight;
}

// ---- What documents and the recent-file items ask of the menus --------------------------

namespace {

std::int16_t ItemOfCommand(std::int16_t menuId, std::int32_t command) {
    std::int16_t menu = 0;
    std::int16_t item = 0;
    // Answers 0 when the first match lies in another menu, even if this menu holds the command
    // too.
    return FindMenuCommand(command, menu, item) && menu == menuId ? item : 0;
}

// A 1-based item number serves as the 0-based position behind it: after item 3 the new one becomes
// item 4, and 0 puts it first. The text is not parsed, so a "/" in it stays.
void InsertDocumentItem(std::int16_t menuId, std::int16_t after, const RString& text, bool separator) {
    if (separator)
        InsertMenuSeparator(menuId, after);
    else
        InsertMenuItem(menuId, text, after, -1, false);
}

void EnableItem(std::int16_t menuId, std::int16_t item, bool enable) {
    // Bars enable by command, so the place is translated first.
    EnableMenuCommand(GetMenuItemCommand(menuId, item), enable);
}

// The constant exists for its initialiser: without it the slots stay unfilled. They may be filled
// before SetUpMenuBars has run, which the services allow by looping over no bars.
const bool gDocumentMenuSlotsFilled = [] {
    RDocumentMenuSlots& slots = DocumentMenuSlots();
    slots.enableCommand = EnableMenuCommand;
    slots.itemOfCommand = ItemOfCommand;
    slots.itemCount = CountMenuItems;
    slots.insertItem = InsertDocumentItem;
    slots.deleteItem = DeleteMenuItem;
    slots.enableItem = EnableItem;
    return true;
}();

}  // namespace
