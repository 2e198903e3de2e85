// RMenuView: the base of views that show a menu's items as a grid of cells
// (tool menus, the palettes' icon menus): in one column, or side by side in
// one row. It owns the object that holds its items (deleted with the view);
// each subclass draws its own cells.
#pragma once

#include <cstdint>
#include <memory>

#include "core/object.h"
#include "core/rect.h"
#include "framework/views/view.h"

class RPort;

class RMenuView : public RView {
public:
    RMenuView() = default;
    RMenuView(std::int16_t cellWidth, std::int16_t cellHeight, std::int16_t itemCount, bool oneColumn)
        : oneColumn_(oneColumn), cellWidth_(cellWidth), cellHeight_(cellHeight), itemCount_(itemCount) {}

    // Draws the 1-based item into its cell.
    virtual void DrawMenuItem(RPort& port, const RRect16& cell, std::int16_t item, bool selected) = 0;
    virtual void MenuViewHook() {}
    // The owned item object; nil when none.
    virtual RObject* GetMenuItems() { return items_.get(); }
    // Takes the object over (the one before is deleted).
    void SetMenuItems(std::unique_ptr<RObject> items) { items_ = std::move(items); }

    bool OneColumn() const { return oneColumn_; }
    std::int16_t CellWidth() const { return cellWidth_; }
    std::int16_t CellHeight() const { return cellHeight_; }
    std::int16_t ItemCount() const { return itemCount_; }
    void SetItemCount(std::int16_t count) { itemCount_ = count; }

private:
    bool oneColumn_ = true;
    std::int16_t cellWidth_ = 0;
    std::int16_t cellHeight_ = 0;
    std::int16_t itemCount_ = 0;
    std::unique_ptr<RObject> items_;
};
