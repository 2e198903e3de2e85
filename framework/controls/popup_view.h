// RPopupView: a pop-up menu over the native owner-drawn drop-down list
// (kind 1016). Its items come from a CMNU (through RMenuItemList) or from
// code; its value is the selected item, 1-based, in the range 1..count. A
// chosen item sends command 11 up the chain.
//
// The native list mirrors the item list: it is made again (Rebuild) when the
// menu is loaded after the tree is read, when the pop-up is shown and when
// it is attached to a window. The native list asks the pop-up for the
// height of each item (ItemHeight) and has it draw them (DrawItem).
//
// A menu id without a CMNU leaves the list empty: value 1, range 1..0 (the
// item list's reader still raises -5 for every other caller); damaged menu
// data goes on as a failure. Made blank, the pop-up shows an item of two
// blanks, appended once.
//
// View resource fields after the control's (big-endian): the menu id (i16),
// six fields that are read to stay in step and not used (u16, u16, i8, u16,
// u8, a four-letter code), then the title's STR# id and index.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/controls/platform_control.h"
#include "framework/documents/menu_item_list.h"

class RPort;

inline constexpr std::uint32_t kPopupTypeCode = FourCharCode("popp");
inline constexpr std::int32_t kPopupCommand = 11;
inline constexpr std::uint16_t kDownArrowKey = 31;
// Items are at least this high; the height asked of the closed control.
inline constexpr std::int16_t kPopupItemMinimumHeight = 15;
inline constexpr std::int16_t kClosedPopupItem = -1;
// Text begins this far behind an item's icon.
inline constexpr std::int16_t kPopupIconGap = 6;

class RPopupView : public RPlatformControl {
public:
    // Command number 11; takes the target only when asked (wants-focus off).
    RPopupView();

    // In code: the title from the list unless the id is 65535, the text
    // style, the menu's items, a native list with the value in 1..count. A
    // failure deletes the half-built pop-up and goes on.
    void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal, std::int32_t vertical,
                    std::uint16_t titleList, std::uint16_t titleIndex, std::int16_t menuId, std::int32_t value,
                    const RTextStyle& style);

    // ---- Own operations.
    // -1: the closed control's height; outside 1..count 0; "-" 0; any other
    // item as high as its icon, at least 15.
    virtual std::int16_t ItemHeight(std::int16_t index);
    // One item of the open list, in port coordinates.
    virtual void DrawItem(std::int16_t index, RPort& port, const RRect16& rect, bool selected);
    // A new native list for the items, keeping the value.
    virtual void Rebuild();

    // ---- The items.
    // The native value (the selected item).
    std::int32_t GetValue() override { return GetNativeValue(); }
    // An empty list keeps item 1 (its range 1..0 has no item to clamp to).
    void SetValue(std::int32_t index, bool redraw) override;
    // Empty for an index outside the list.
    void GetItemText(std::int16_t index, RString& text) const;
    std::int16_t CountItems() const { return items_.CountItems(); }
    // Value 0 in 0..0.
    void RemoveAllItems(bool redraw);
    // Without icon, unchecked and enabled; value 1 in 1..count.
    void AppendItem(const RString& text, bool redraw);
    void RemoveItem(std::int16_t index, bool redraw);
    // The CMNU's items replace the list (none for a missing menu), value 1
    // in 1..count, and the native list is made again.
    void LoadMenu(std::int16_t menuId, bool redraw);
    const RMenuItemList& Items() const { return items_; }
    RMenuItemList& Items() { return items_; }
    std::int16_t MenuId() const { return menuId_; }
    const RString& Title() const { return title_; }

    // ---- What the pop-up changes.
    // The port measures with the text style before the native list is made;
    // the range becomes 1..count.
    void CreateNativeControl(const RString& title, std::int32_t value, std::int32_t minimum,
                             std::int32_t maximum, std::int32_t kind) override;
    void AfterTreeRead(RDocument* document) override;
    void Show() override;
    void NativeWindowChanged(RNativeWindow* window) override;
    // Also false when nothing of the pop-up is visible.
    bool Focus(bool setClip) override;
    // Never in a floating window.
    bool CanBeTarget() override;
    void DrawContent(const RRect& area) override;
    // The native list tracks; the chosen item becomes the value.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    // The down arrow opens the menu.
    bool ProcessKeyDown(REvent& event) override;
    // Blank: the item of two blanks (appended once) is selected.
    void SetBlank(bool on, bool redraw) override;
    std::uint32_t TypeCode() override { return kPopupTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

private:
    RString63 title_;
    std::int16_t menuId_ = 0;
    RMenuItemList items_;
};
