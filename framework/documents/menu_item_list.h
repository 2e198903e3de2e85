// RMenuItemList: the items of one menu as views and pop-up controls read
// them, filled from a CMNU (menu_bar.h gives the format; key, mark and style
// are read and not kept) or built by code. Items are numbered from 1.
#pragma once

#include <cstdint>
#include <vector>

#include "core/rstring.h"

struct RMenuItemRecord {
    // Longer texts are cut to what the record keeps.
    RString31 text;
    // The full id of the item's icon suite in the shared icon cache
    // (icon_suites.h), loaded with the menu looks; 0 for none.
    std::int32_t icon = 0;
    bool checked = false;
    bool enabled = true;
    // -1: the item's 1-based index is its command.
    std::int32_t command = -1;
};

class RMenuItemList {
public:
    // An empty list; unless the id is -1 the CMNU of that id is read (ReadMenu).
    explicit RMenuItemList(std::int16_t menuId = -1);

    // Appends the items of the CMNU of that id: -5 when it is missing, -1 for
    // damaged data (nothing is appended then). A non-zero icon byte loads
    // icon suite 256 + the byte.
    void ReadMenu(std::int16_t menuId);
    std::int16_t CountItems() const { return static_cast<std::int16_t>(items_.size()); }
    // Command -1.
    void AppendItem(const RString& text, std::int32_t icon, bool checked, bool enabled);
    void RemoveAll() { items_.clear(); }
    void RemoveItem(std::int16_t index);
    void SetChecked(std::int16_t index, bool checked);
    bool IsChecked(std::int16_t index) const;
    bool IsEnabled(std::int16_t index) const;
    void SetEnabled(std::int16_t index, bool enabled);
    // The empty text out of range.
    const RString& GetItemText(std::int16_t index) const;
    // 0 out of range.
    std::int32_t GetItemIcon(std::int16_t index) const;
    // The command, the index itself for -1, 0 out of range.
    std::int32_t GetItemCommand(std::int16_t index) const;

private:
    const RMenuItemRecord* At(std::int16_t index) const;
    RMenuItemRecord* At(std::int16_t index) {
        return const_cast<RMenuItemRecord*>(static_cast<const RMenuItemList*>(this)->At(index));
    }
    std::vector<RMenuItemRecord> items_;
};
