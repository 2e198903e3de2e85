// The click on a toolbar: TToolButtonTracker shows the button under the
// pointer pressed, opens a pop-out group's tool menu when the button is held
// (more than 30 ticks) or pressed near its bottom-right corner, and on
// release selects the pressed button's tool or sends its command.
// RToolMenuView draws the cells of a tool menu, one per alternative.
#pragma once

#include <cstdint>

#include "framework/documents/menu_view.h"
#include "framework/handlers/mouse_action.h"

class TToolbarView;
struct TToolButtonGroup;

// Ticks a button is held before its tool menu opens, and how near the corner
// ((bottom - v) + (right - h) below this) a press opens it at once.
inline constexpr std::uint32_t kToolMenuHoldTicks = 30;
inline constexpr std::int32_t kToolMenuCornerReach = 13;

class TToolButtonTracker final : public RMouseAction {
public:
    TToolButtonTracker(TToolbarView& toolbar, RPoint point);

    void Perform() override;
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;

    TToolButtonGroup* PressedGroup() const { return pressed_; }
    TToolButtonGroup* StartGroup() const { return start_; }
    TToolButtonGroup* ClickedGroup() const { return clicked_; }
    bool MenuShown() const { return menuShown_ != 0; }
    bool CommandClick() const { return commandClick_ != 0; }

private:
    // The pressed group in its own look, the start group selected.
    void RestoreLooks();

    TToolButtonGroup* pressed_ = nullptr;
    TToolButtonGroup* start_ = nullptr;
    TToolButtonGroup* clicked_ = nullptr;
    std::uint32_t pressTick_ = 0;
    TToolbarView& toolbar_;
    std::uint8_t menuShown_ = 0;
    std::uint8_t commandClick_ = 0;
};

class RToolMenuView final : public RMenuView {
public:
    RToolMenuView() = default;
    RToolMenuView(std::int16_t cellWidth, std::int16_t cellHeight, std::int16_t itemCount, bool oneColumn,
                  TToolButtonGroup* group)
        : RMenuView(cellWidth, cellHeight, itemCount, oneColumn), group_(group) {}

    // The alternative `item` (1-based; -5 without it) in its cell: plain,
    // its selected look when highlighted, dimmed when disabled; a newly
    // highlighted one shows its tip beside the menu.
    void DrawMenuItem(RPort& port, const RRect16& cell, std::int16_t item, bool selected) override;

    TToolButtonGroup* Group() const { return group_; }
    std::int32_t LastTipIcon() const { return lastTipIcon_; }

private:
    TToolButtonGroup* group_ = nullptr;
    std::int32_t lastTipIcon_ = -1;
};
