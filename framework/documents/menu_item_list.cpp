/*
 * Holds one menu's items as simple records, filled from a resource or appended by code. Index
 * lookups go through At, which answers nil outside 1 to the count, so setters then do nothing and
 * getters give a neutral value.
 */
#include "framework/documents/menu_item_list.h"

#include <memory>

#include "core/resource_file.h"
#include "framework/documents/menu_bar.h"
#include "framework/platform/icon_suites.h"

namespace {

}  // namespace

RMenuItemList::RMenuItemList(std::int16_t menuId) {
    if (menuId != -1) ReadMenu(menuId);
}

void RMenuItemList::ReadMenu(std::int16_t menuId) {
    // The whole CMNU is decoded into a local first, so damaged data raises before items_ is
    // touched.
    RMenuResource menu;
    {
        std::unique_ptr<RResourceStream> stream = FetchMenuStream(kMenuType, menuId);
        ReadMenuResource(*stream, menu);
    }
    for (const RMenuResourceItem& item : menu.items) {
        RMenuItemRecord record;
        AssignCut(record.text, item.text);
        // Icon byte 3 loads suite 259; byte 0 leaves the record without an icon.
        if (item.icon != 0) record.icon = GetSharedIconCache().Load(kMenuIconBase + item.icon, kMenuIconLooks);
        record.command = item.command;
        items_.push_back(record);
    }
}

void RMenuItemList::AppendItem(const RString& text, std::int32_t icon, bool checked, bool enabled) {
    RMenuItemRecord record;
    AssignCut(record.text, text);
    record.icon = icon;
    record.checked = checked;
    record.enabled = enabled;
    items_.push_back(record);
}

const RMenuItemRecord* RMenuItemList::At(std::int16_t index) const {
    return index >= 1 && index <= CountItems() ? &items_[static_cast<std::size_t>(index - 1)] : nullptr;
}

void RMenuItemList::RemoveItem(std::int16_t index) {
    // Later items move down by one, so indices and record pointers taken earlier no longer fit.
    if (At(index)) items_.erase(items_.begin() + (index - 1));
}

void RMenuItemList::SetChecked(std::int16_t index, bool checked) {
    if (RMenuItemRecord* record = At(index)) record->checked = checked;
}

void RMenuItemList::SetEnabled(std::int16_t index, bool enabled) {
    if (RMenuItemRecord* record = At(index)) record->enabled = enabled;
}

bool RMenuItemList::IsChecked(std::int16_t index) const {
    const RMenuItemRecord* record = At(index);
    return record && record->checked;
}

bool RMenuItemList::IsEnabled(std::int16_t index) const {
    const RMenuItemRecord* record = At(index);
    return record && record->enabled;
}

const RString& RMenuItemList::GetItemText(std::int16_t index) const {
    const RMenuItemRecord* record = At(index);
    // Both casts name the same type, so the result refers to a lasting string and not to a
    // temporary.
    return record ? static_cast<const RString&>(record->text) : static_cast<const RString&>(gEmptyString);
}

std::int32_t RMenuItemList::GetItemIcon(std::int16_t index) const {
    const RMenuItemRecord* record = At(index);
    return record ? record->icon : 0;
}

std::int32_t RMenuItemList::GetItemCommand(std::int16_t index) const {
    const RMenuItemRecord* record = At(index);
    if (!record) return 0;
    // The index is resolved on each call: an item with -1 at place 3 answers 3, and 2 once item 1
    // is removed. This is the plain index, not the 0x8000 number of CommandAt.
    return record->command == -1 ? index : record->command;
}
