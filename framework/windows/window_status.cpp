// A window's status view: the one of the application's status window while
// that window shows, else the window's own. The status unit fills the slots.
#include "framework/handlers/application.h"
#include "framework/windows/window.h"

RStatusViewSlots& StatusViewSlots() {
    static RStatusViewSlots slots;
    return slots;
}

RView* RWindow::FindStatusView() {
    RApplication* application = Application();
    RWindow* statusWindow = application ? application->StatusWindow() : nullptr;
    RView* root = statusWindow ? statusWindow : this;
    return root->FindViewById(statusViewId_);
}

void RWindow::RefreshStatusView(bool force) {
    RView* view = FindStatusView();
    if (view && StatusViewSlots().restoreDefault) StatusViewSlots().restoreDefault(*view, true, force);
}

void RWindow::ShowStatusMessage(const RString& text) {
    RView* view = FindStatusView();
    if (view && StatusViewSlots().setMessage) StatusViewSlots().setMessage(*view, text);
}
