// The button tracker of a toolbar click, the tool menu and its cells.
#include "framework/toolbars/tool_tracking.h"

#include <memory>

#include "core/failure_frames.h"
#include "core/object.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/platform/icon_suites.h"
#include "framework/seams.h"
#include "framework/toolbars/toolbar_view.h"
#include "framework/views/view_ref.h"

KESTRIN_REGISTER_CLASS(RToolMenuView, "RToolMenuView");

namespace {

bool IsToolButton(const TToolButton& button) { return !IsCommandCode(button.command); }

}  // namespace

// ---- TToolButtonTracker -----------------------------------------------------------------

TToolButtonTracker::TToolButtonTracker(TToolbarView& toolbar, RPoint point)
    : RMouseAction(0, &toolbar, false, false, &toolbar, &toolbar, nullptr, point), toolbar_(toolbar) {
    // The pointer may leave the toolbar: a release outside selects nothing.
    SetPinToView(false);
    start_ = toolbar.CurrentToolGroup();
    clicked_ = toolbar.GroupAt(point);
    commandClick_ = clicked_ && IsCommandCode(clicked_->own.command) ? 1 : 0;
    pressed_ = commandClick_ ? nullptr : start_;
    pressTick_ = seam::CurrentTicks();
}

RMouseAction* TToolButtonTracker::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool) {
    TToolButtonGroup* group = toolbar_.GroupAt(current);
    if (!group) {
        if (clicked_ && pressed_) toolbar_.RedrawGroup(*pressed_, pressed_->state != 0);
        if (clicked_) pressed_ = nullptr;
        return this;
    }
    if (group != pressed_ && group->enabled) {
        if (pressed_) toolbar_.RedrawGroup(*pressed_, pressed_->state != 0);
        toolbar_.RedrawGroup(*group, group->state == 0);
        pressed_ = group;
        pressTick_ = seam::CurrentTicks();
    }
    if ((group->enabled || !group->IsSingle()) && !menuShown_ && phase != 2) {
        const bool held = seam::CurrentTicks() - pressTick_ > kToolMenuHoldTicks;
        const bool nearCorner = (group->rect.bottom - current.v) + (group->rect.right - current.h) < kToolMenuCornerReach;
        if (held || nearCorner) {
            toolbar_.ShowToolMenu(group);
            menuShown_ = 1;
        }
    }
    // A quick click on the current tool of a pop-out group steps to its next
    // alternative, which Perform then selects.
    if (phase == 2 && group == start_ && !menuShown_ && !group->IsSingle()) group->CycleNext();
    return this;
}

void TToolButtonTracker::Perform() {
    if (commandClick_) {
        if (!pressed_) return;
        // Released over a tool button, a command click sends nothing: -1 and
        // -2 are no menu commands.
        if (!IsCommandCode(pressed_->own.command)) {
            RestoreLooks();
            return;
        }
        // The command may close the toolbar's window or load its buttons
        // again: the pressed group is redrawn only while it still exists.
        RViewRef* toolbar = toolbar_.GetViewRef();
        toolbar->AddRef();
        if (RApplication* application = Application()) {
            application->GetTarget()->DispatchMenuCommand(pressed_->own.command);
            // The menus' states (and with them the toolbars') follow at once.
            application->RequestMenuSetup();
            if (application->TakeQueuedEvents(REventKind::kMenuSetup, nullptr) > 0) application->SetupMenus();
        }
        const bool alive = toolbar->View() != nullptr;
        toolbar->Release();
        if (!alive) return;
        bool held = false;
        for (TToolSection& section : toolbar_.Sections())
            for (TToolButtonGroup& group : section) held = held || &group == pressed_;
        if (held) toolbar_.RedrawGroup(*pressed_, pressed_->state != 0);
        return;
    }
    if (!pressed_) {
        if (start_) toolbar_.RedrawGroup(*start_, true);
        return;
    }
    // Released over a command button, a tool click selects nothing: the
    // button's number names no tool, and asking for it would leave every
    // toolbar without one.
    if (IsCommandCode(pressed_->own.command) || !toolbar_.TrySelectTool(pressed_->CurrentTool())) RestoreLooks();
}

void TToolButtonTracker::RestoreLooks() {
    toolbar_.Focus(true);
    toolbar_.RedrawGroup(*pressed_, pressed_->state != 0);
    if (start_) toolbar_.RedrawGroup(*start_, true);
}

// ---- The tool menu ----------------------------------------------------------------------

void TToolbarView::ShowToolMenu(TToolButtonGroup* group) {
    if (!group || group->IsSingle()) return;
    // A horizontal toolbar gets a menu of one column, a vertical one a row.
    const bool oneColumn = Size().h >= Size().v;
    auto menu = std::make_unique<RToolMenuView>(CellWidth(), CellHeight(),
                                                static_cast<std::int16_t>(group->ButtonCount()), oneColumn, group);
    const RPoint corner = oneColumn ? RPoint{group->rect.bottom, group->rect.left}
                                    : RPoint{group->rect.top, group->rect.right};
    const RPoint at = LocalToWindow(corner);
    const std::int16_t chosen =
        seam::PopUpCellMenuAtPoint(*menu, NativeWindow(), ClampToShort(at.h), ClampToShort(at.v), oneColumn);
    if (RApplication* application = Application()) application->CancelToolTip(true);
    if (chosen > 0) {
        // A disabled alternative cannot become current.
        const TToolButton* button = group->ButtonAt(chosen);
        if (button && IsToolButton(*button) && button->enabled) group->SetCurrentTool(button->tool);
        RRect rect;
        rect.SetFromRect16(group->rect);
        InvalidatePortRect(LocalToPortRect(rect));
    }
}

void RToolMenuView::DrawMenuItem(RPort& port, const RRect16& cell, std::int16_t item, bool selected) {
    const TToolButton* button = group_ ? group_->ButtonAt(item) : nullptr;
    if (!button) RaiseError(kErrNilPointer, 0);
    if (button->icon == 0) return;
    RRect16 rect{cell.top, cell.left, static_cast<std::int16_t>(cell.top + CellHeight()),
                 static_cast<std::int16_t>(cell.left + CellWidth())};
    // A look the resource file lacks leaves the cell empty.
    RTryCatch([&] {
        RIconSuiteCache& cache = GetSharedIconCache();
        if (button->enabled)
            cache.PlotVariant1(port, rect, selected ? button->icon + kSelectedIconOffset : button->icon, false);
        else
            cache.PlotVariant(port, rect, button->icon, kIconDisabled, false);
    });
    if (!selected || button->icon == lastTipIcon_) return;
    RString63 text(button->name);
    TToolbarView::ShortcutSuffix(text, button->key);
    // Beside the pointer, away from the menu: right of a column, below a row.
    const RPoint16 position = OneColumn() ? RPoint16{static_cast<std::int16_t>(CellWidth() + 20), -1}
                                          : RPoint16{-1, static_cast<std::int16_t>(CellHeight() + 20)};
    seam::ShowToolTip(position, text, nullptr);
    lastTipIcon_ = button->icon;
}
