/*
 * Answers menu, pop-up and printer requests from memory, logging most calls and taking the user's
 * choices from the installed RTestMenuDoubles. Constructing the doubles overrides the platform
 * seams with the factories and pop-up functions here, which look the doubles up through Current at
 * each call. The bars and printers they make keep a reference to the doubles instead, so they must
 * be gone before the doubles are. AddMenu and the Insert methods fill a bar, and the command
 * methods reach its items through FindItem.
 */
#include "framework/tests/support/test_menus.h"

#include <algorithm>
#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/menu_item_list.h"
#include "framework/documents/menus.h"
#include "framework/documents/menu_view.h"
#include "framework/tests/support/test_platform.h"

namespace {

// The doubles constructed last. Each constructor saves the pointer it replaces and the destructor
// puts it back, so nested doubles must end in the reverse order of their construction.
RTestMenuDoubles* gCurrentMenuDoubles = nullptr;

RMenuBar* NewTestMenuBar(bool application) {
    RTestMenuDoubles* doubles = RTestMenuDoubles::Current();
    if (!doubles || doubles->refuseMenus) return nullptr;
    return new RTestMenuBar(*doubles, application);
}

RPrinter* NewTestPrinter() {
    RTestMenuDoubles* doubles = RTestMenuDoubles::Current();
    if (!doubles || doubles->refusePrinters) return nullptr;
    return new RTestPrinter(*doubles);
}

// Removes the entry it returns, so a choice the pop-up then refuses is used up all the same and is
// not offered to the next pop-up.
std::int16_t NextChoice(RTestMenuDoubles& doubles) {
    if (doubles.popUpChoices.empty()) return 0;
    const std::int16_t choice = doubles.popUpChoices.front();
    doubles.popUpChoices.pop_front();
    return choice;
}

std::string At(std::int16_t h, std::int16_t v) { return " at " + std::to_string(h) + " " + std::to_string(v); }

std::int16_t TestPopUpList(RMenuItemList& items, RNativeWindow*, std::int16_t h, std::int16_t v, bool, bool) {
    RTestMenuDoubles* doubles = RTestMenuDoubles::Current();
    if (!doubles) return 0;
    doubles->log.push_back("pop up list" + At(h, v));
    const std::int16_t choice = NextChoice(*doubles);
    // The range is tested first, so IsEnabled is asked only about an item that exists.
    return choice >= 1 && choice <= items.CountItems() && items.IsEnabled(choice) ? choice : 0;
}

// Answers the command of the picked item, not its number. A request for a menu the bar does not
// hold is logged but takes nothing from the script.
std::int32_t TestPopUpBarMenu(RMenuBar& bar, std::int16_t menuId, RNativeWindow*, std::int16_t h, std::int16_t v) {
    RTestMenuDoubles* doubles = RTestMenuDoubles::Current();
    auto* testBar = dynamic_cast<RTestMenuBar*>(&bar);
    if (!doubles || !testBar) return 0;
    doubles->log.push_back("pop up " + std::to_string(menuId) + At(h, v));
    RTestMenuBar::RMenu* menu = testBar->Find(menuId);
    if (!menu) return 0;
    // Stored as a copy, so it keeps the states of this moment whatever happens to the bar later.
    doubles->popUpItems.push_back(menu->items);
    const std::int16_t choice = NextChoice(*doubles);
    if (choice < 1 || choice > static_cast<std::int16_t>(menu->items.size())) return 0;
    const RTestMenuBar::RItem& item = menu->items[static_cast<std::size_t>(choice - 1)];
    // An item that opens a submenu gives 0 even though EnableSubmenuItems switches it on.
    return item.enabled && !item.separator && item.submenu == 0 ? item.command : 0;
}

std::int16_t TestPopUpCellMenu(RView& view, RNativeWindow*, std::int16_t h, std::int16_t v, bool column) {
    RTestMenuDoubles* doubles = RTestMenuDoubles::Current();
    auto* menu = dynamic_cast<RMenuView*>(&view);
    if (!doubles || !menu) return 0;
    const std::int16_t count = menu->ItemCount();
    doubles->log.push_back("pop up cells " + std::to_string(count) + At(h, v) + (column ? " column" : " row"));
    const std::int16_t choice = NextChoice(*doubles);
    const std::int16_t width = menu->CellWidth();
    const std::int16_t height = menu->CellHeight();
    // Cells lie end to end from the origin. With cells 20 wide and 16 high, item 3 of a column has
    // top 32, left 0, bottom 48 and right 20; in a row it has top 0, left 40, bottom 16 and right
    // 60.
    auto cell = [&](std::int16_t item) {
        const auto at = static_cast<std::int16_t>(item - 1);
        return column ? RRect16{static_cast<std::int16_t>(at * height), 0, static_cast<std::int16_t>((at + 1) * height),
                                width}
                      : RRect16{0, static_cast<std::int16_t>(at * width), height,
                                static_cast<std::int16_t>((at + 1) * width)};
    };
    // The drawing comes before the choice is checked, so the port shows the whole menu even when
    // nothing is picked.
    for (std::int16_t item = 1; item <= count; ++item) menu->DrawMenuItem(*doubles->cellPort, cell(item), item, false);
    if (choice < 1 || choice > count) return 0;
    menu->DrawMenuItem(*doubles->cellPort, cell(choice), choice, true);
    return choice;
}

// Drops the first tab with all that follows it, and each '&': "&Save\tCtrl+S" becomes "Save".
// Without a tab, find gives npos and substr takes the whole text.
std::string PlainText(const std::string& text) {
    std::string out = text.substr(0, text.find('\t'));
    out.erase(std::remove(out.begin(), out.end(), '&'), out.end());
    return out;
}

}  // namespace

// ---- RTestMenuBar ----------------------------------------------------------------------

RTestMenuBar::RTestMenuBar(RTestMenuDoubles& doubles, bool application)
    : doubles_(doubles), application_(application), number_(++doubles.barsMade) {
    // The bar's number comes from the count of bars made, not from the length of this list, so log
    // lines stay distinct after a bar is deleted.
    doubles_.bars.push_back(this);
    Log(application ? "new application" : "new");
}

RTestMenuBar::~RTestMenuBar() {
    Log("delete");
    doubles_.bars.erase(std::remove(doubles_.bars.begin(), doubles_.bars.end(), this), doubles_.bars.end());
}

void RTestMenuBar::Log(const std::string& line) { doubles_.log.push_back(std::to_string(number_) + " " + line); }

// The pointer goes stale as soon as a menu is added to or erased from menus_, because the menus
// are held by value in a vector.
RTestMenuBar::RMenu* RTestMenuBar::Find(std::int16_t menuId) {
    for (RMenu& menu : menus_)
        if (menu.id == menuId) return &menu;
    return nullptr;
}

// Only a newly made menu has its id marked as used; DeleteItem releases the id when it removes a
// submenu.
RTestMenuBar::RMenu& RTestMenuBar::MenuFor(std::int16_t menuId) {
    if (RMenu* menu = Find(menuId)) return *menu;
    RMenu menu;
    menu.id = menuId;
    menus_.push_back(menu);
    MarkMenuIdUsed(menuId);
    return menus_.back();
}

std::vector<const RTestMenuBar::RMenu*> RTestMenuBar::MenusInOrder() const {
    std::vector<const RMenu*> order;
    for (const RMenu& menu : menus_)
        order.push_back(&menu);
    // Comparing in 64 bits lets even the largest 32-bit position sort before the menus off the
    // bar, which take INT64_MAX. Positions 10, -1 and 5 come out as 5, 10 and -1, and equal ones
    // keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(), [](const RMenu* a, const RMenu* b) {
        const std::int64_t left = a->position < 0 ? INT64_MAX : a->position;
        const std::int64_t right = b->position < 0 ? INT64_MAX : b->position;
        return left < right;
    });
    return order;
}

RTestMenuBar::RItem* RTestMenuBar::FindItem(std::int32_t command) {
    // An item command names its place, as the native menus read it.
    if (IsItemCommand(command)) {
        RMenu* menu = Find(ItemCommandMenu(command));
        const std::int16_t item = ItemCommandItem(command);
        if (menu && item >= 1 && item <= static_cast<std::int16_t>(menu->items.size()))
            return &menu->items[static_cast<std::size_t>(item - 1)];
    }
    // Also reached when an item command names a place that does not exist. Separators and submenu
    // openers keep the default command 0, so without the two tests a search for 0 would stop at
    // one of them.
    for (RMenu& menu : menus_)
        for (RItem& item : menu.items)
            if (!item.separator && item.submenu == 0 && item.command == command) return &item;
    return nullptr;
}

// The position is the number of items that stay in front: with three items, 1 lands between the
// first and the second, while -1 and 7 both append.
void RTestMenuBar::Insert(RMenu& menu, std::int16_t position, const RItem& item) {
    const std::size_t at = position < 0 || static_cast<std::size_t>(position) > menu.items.size()
                               ? menu.items.size()
                               : static_cast<std::size_t>(position);
    menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(at), item);
}

void RTestMenuBar::Reset(RNativeWindow*, bool) {
    Log("reset");
    menus_.clear();
    installed_ = false;
}

void RTestMenuBar::Install() {
    Log("install");
    if (application_) {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, kAlwaysEnabledMenuId);
        // AddMenu extends a menu already held under the same id instead of making another, and
        // back() would then be some unrelated menu.
        const std::size_t before = menus_.size();
        AddMenu(*stream, 1, false);
        if (menus_.size() > before) menus_.back().alwaysEnabled = true;
    }
    installed_ = true;
    // Has to follow the alwaysEnabled mark above, which EnableSubmenuItems reads.
    EnableSubmenuItems();
}

// Spares neither always-enabled menus nor submenu openers, so EnableSubmenuItems has to run
// afterwards to bring those back.
void RTestMenuBar::DisableAllItems() {
    for (RMenu& menu : menus_)
        for (RItem& item : menu.items)
            item.enabled = item.checked = false;
}

void RTestMenuBar::EnableSubmenuItems() {
    for (RMenu& menu : menus_)
        for (RItem& item : menu.items)
            if (menu.alwaysEnabled || item.submenu != 0) item.enabled = true;
}

// For a menu the bar already holds, the title is replaced and the items are appended to those
// present.
void RTestMenuBar::AddMenu(RResourceDataStream& stream, std::int16_t position, bool noShortcuts) {
    RMenuResource resource;
    ReadMenuResource(stream, resource);
    Log("add menu " + std::to_string(resource.menuId) + " at " + std::to_string(position));
    MenuFor(resource.menuId).title = resource.title.CStr();
    for (const RMenuResourceItem& source : resource.items) {
        // Looked up again for each item, because InsertSubmenu below can add menus and so move the
        // one being filled.
        RMenu& menu = *Find(resource.menuId);
        if (source.IsSeparator()) {
            RItem item;
            item.separator = true;
            item.text = "-";
            menu.items.push_back(item);
            continue;
        }
        if (source.OpensSubmenu()) {
            // The mark carries the id of the submenu here. InsertSubmenu reads that menu's own
            // resource through AddMenu, so nested menus load recursively.
            InsertSubmenu(resource.menuId, source.mark, source.text, -1);
            continue;
        }
        RString255 text(source.text);
        char key = 0;
        ParseItemText(text, key, true);
        RItem item;
        item.text = text.CStr();
        // A key in the resource wins over one found in the text, and noShortcuts drops both.
        item.key = noShortcuts ? 0 : (source.key != 0 ? static_cast<char>(source.key) : key);
        // Passes the place the item is about to take, counted from 1: with two items present it is
        // 3.
        item.command = source.CommandAt(resource.menuId, static_cast<std::int16_t>(menu.items.size() + 1));
        menu.items.push_back(item);
    }
    // With -1 a new submenu stays off the bar, and a menu placed earlier keeps its place.
    if (position != -1) Find(resource.menuId)->position = position;
}

void RTestMenuBar::EnableCommand(std::int32_t command, bool enable) {
    if (RItem* item = FindItem(command)) item->enabled = enable;
}

void RTestMenuBar::EnableAndCheckCommand(std::int32_t command, bool enable, bool checked) {
    if (RItem* item = FindItem(command)) {
        item->enabled = enable;
        item->checked = checked;
    }
}

void RTestMenuBar::SetCommandText(std::int32_t command, const RString& text) {
    if (RItem* item = FindItem(command)) item->text = text.CStr();
}

// Answers the text as PlainText leaves it, whereas SetCommandText stores its text unchanged. On
// false the caller's text is not touched.
bool RTestMenuBar::GetCommandText(std::int32_t command, RString& text) {
    RItem* item = FindItem(command);
    if (!item) return false;
    text = PlainText(item->text).c_str();
    return true;
}

bool RTestMenuBar::IsCommandEnabled(std::int32_t command, bool& found) {
    RItem* item = FindItem(command);
    found = item != nullptr;
    return item && item->enabled;
}

bool RTestMenuBar::FindCommand(std::int32_t command, std::int16_t& menuId, std::int16_t& item) {
    // Comparing addresses instead of commands gives the place of the very item FindItem picks,
    // also when two items share a command. If FindItem finds nothing, no address matches and both
    // outputs stay as they were.
    for (const RMenu& menu : menus_)
        for (std::size_t i = 0; i < menu.items.size(); ++i)
            if (&menu.items[i] == FindItem(command)) {
                menuId = menu.id;
                item = static_cast<std::int16_t>(i + 1);
                return true;
            }
    return false;
}

// True means only that the menu exists; an item number outside it sets the command to 0.
bool RTestMenuBar::GetItemCommand(std::int16_t menuId, std::int16_t item, std::int32_t& command) {
    RMenu* menu = Find(menuId);
    if (!menu) return false;
    command = item >= 1 && item <= static_cast<std::int16_t>(menu->items.size())
                  ? menu->items[static_cast<std::size_t>(item - 1)].command
                  : 0;
    return true;
}

void RTestMenuBar::InsertItem(std::int16_t menuId, const RString& text, std::int16_t position,
                              std::int32_t command, bool parse) {
    // An id above the limit is an error, while an id within it that the bar does not hold is
    // quietly ignored.
    if (menuId > kLastMenuId) RaiseError(kErrGeneral, 0);
    RMenu* menu = Find(menuId);
    if (!menu) return;
    RString255 parsed(text);
    RItem item;
    ParseItemText(parsed, item.key, parse);
    item.text = parsed.CStr();
    const std::int16_t place = position < 0 ? static_cast<std::int16_t>(menu->items.size()) : position;
    // A command of -1 asks for one that names the item's place: appending to a menu of two items
    // makes it item 3.
    item.command = command == -1 ? ItemCommand(menuId, static_cast<std::int16_t>(place + 1)) : command;
    Insert(*menu, position, item);
}

void RTestMenuBar::InsertSeparator(std::int16_t menuId, std::int16_t position) {
    if (menuId > kLastMenuId) RaiseError(kErrGeneral, 0);
    RMenu* menu = Find(menuId);
    if (!menu) return;
    RItem item;
    item.separator = true;
    item.text = "-";
    Insert(*menu, position, item);
}

std::int16_t RTestMenuBar::InsertSubmenu(std::int16_t parentId, std::int16_t submenuId, const RString& text,
                                         std::int16_t position) {
    if (!Find(parentId)) return -1;
    // RTryCatch turns a failed search for a free id into the answer -1, so the failure does not
    // reach the caller.
    if (submenuId == -1 && RTryCatch([&] { submenuId = FindFreeMenuId(); }) != 0) return -1;
    // A submenu already held is shared and not read twice. MenuFor registers it before its
    // resource is read, so a menu that refers back to itself is found here and the recursion
    // stops.
    if (!Find(submenuId)) {
        MenuFor(submenuId);
        if (FetchResource(kMenuType, submenuId)) {
            std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, submenuId);
            AddMenu(*stream, -1, false);
        }
    }
    RItem item;
    item.text = text.CStr();
    item.submenu = submenuId;
    // The parent is looked up only now, since menus added above may have moved it.
    Insert(*Find(parentId), position, item);
    return submenuId;
}

void RTestMenuBar::DeleteItem(std::int16_t menuId, std::int16_t item) {
    RMenu* menu = Find(menuId);
    if (!menu || item < 1 || item > static_cast<std::int16_t>(menu->items.size())) return;
    const std::int16_t submenu = menu->items[static_cast<std::size_t>(item - 1)].submenu;
    if (submenu != 0 && Find(submenu)) {
        // Runs from the last item down, so each deletion leaves the numbers still to come valid.
        // Nested submenus go the same way through the recursion.
        for (std::int16_t i = CountItems(submenu); i >= 1; --i)
            DeleteItem(submenu, i);
        menus_.erase(std::find_if(menus_.begin(), menus_.end(), [&](const RMenu& m) { return m.id == submenu; }));
        ReleaseMenuId(submenu);
        // The erase, and any in the recursion, shifts menus_, so the pointer taken at the top may
        // no longer lead to this menu.
        menu = Find(menuId);
    }
    menu->items.erase(menu->items.begin() + (item - 1));
}

std::int16_t RTestMenuBar::CountItems(std::int16_t menuId) {
    RMenu* menu = Find(menuId);
    return menu ? static_cast<std::int16_t>(menu->items.size()) : 0;
}

// ---- RTestPrinter ------------------------------------------------------------------------

RTestPrinter::~RTestPrinter() { doubles_.printerLog.push_back("deleted"); }

bool RTestPrinter::PrintDialog() {
    doubles_.printerLog.push_back("print dialog");
    return doubles_.printDialogAnswer;
}

bool RTestPrinter::PageSetupDialog() {
    doubles_.printerLog.push_back("page setup dialog");
    return doubles_.pageSetupAnswer;
}

void RTestPrinter::BeginDocument() { doubles_.printerLog.push_back("begin"); }
void RTestPrinter::EndDocument() { doubles_.printerLog.push_back("end"); }
bool RTestPrinter::HasPrinter() { return doubles_.hasPrinter; }

void RTestPrinter::SetRasterize(bool rasterize) {
    rasterize_ = rasterize;
    doubles_.printerLog.push_back(rasterize ? "raster on" : "raster off");
}

// ---- RTestMenuDoubles ----------------------------------------------------------------------

RTestMenuDoubles::RTestMenuDoubles()
    : menu_(seam::NewPlatformMenu, NewTestMenuBar),
      popUp_(seam::PopUpMenuAtPoint, TestPopUpList),
      barPopUp_(seam::PopUpBarMenuAtPoint, TestPopUpBarMenu),
      cellPopUp_(seam::PopUpCellMenuAtPoint, TestPopUpCellMenu),
      printer_(seam::NewPlatformPrinter, NewTestPrinter),
      previous_(gCurrentMenuDoubles) {
    gCurrentMenuDoubles = this;
    cellPort = std::make_unique<RTestPort>();
}

RTestMenuDoubles::~RTestMenuDoubles() { gCurrentMenuDoubles = previous_; }

RTestMenuDoubles* RTestMenuDoubles::Current() { return gCurrentMenuDoubles; }
