// A window that the user switches between floating above the frame and
// living among the document windows, and the invisible view that pops up a
// menu when clicked.
//
// ToggleFloatWindow (also "ToggleFloatWindowInWS") answers the platform's
// window events 12 (float) and 13 (stop floating) as handled whatever its
// state; only a window that may toggle, and only on a real change, changes
// its form and asks for a menu set-up. Stopping floating deactivates and
// activates the window again, so it and its menus are set up afresh.
//
// RHiddenPopupView reads its menu from the CMNU whose id is its userLong;
// a click pops the menu up at the click, keeps the chosen item (0 when the
// menu was dismissed) and dispatches command 0 from the view, whose
// receiver reads ChosenItem.
#pragma once

#include <cstdint>

#include "framework/documents/menu_item_list.h"
#include "framework/views/view.h"
#include "framework/windows/window.h"

// The platform's window events of the floating menu items.
inline constexpr std::int32_t kWindowEventFloat = 12;
inline constexpr std::int32_t kWindowEventStopFloating = 13;

class ToggleFloatWindow : public RWindow {
public:
    void ReadViewFields(RResourceDataStream& stream) override;
    bool HandleWindowEvent(REvent& event) override;
};

class RHiddenPopupView : public RView {
public:
    void AfterTreeRead(RDocument* document) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    std::int16_t ChosenItem() const { return chosen_; }
    RMenuItemList& MenuItems() { return items_; }

private:
    RMenuItemList items_;
    std::int16_t chosen_ = 0;
};
