// The window's default button for views below the windows (a table's double
// click presses it): the view that the window's dialog behavior names.
#include "framework/handlers/application.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/window.h"

namespace {

RView* DefaultButtonOf(RView& view, REventHandler*& handler) {
    handler = nullptr;
    RWindow* window = view.OwningWindow();
    RDialogBehavior* dialog = window ? window->DialogBehavior() : nullptr;
    if (!dialog) return nullptr;
    handler = window;
    return window->FindViewById(dialog->DefaultButton());
}

const bool gDefaultButtonSlotFilled = [] {
    WindowSlots().defaultButton = DefaultButtonOf;
    return true;
}();

}  // namespace
