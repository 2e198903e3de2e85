// The floating-toggle window and the hidden pop-up view.
#include "framework/windows/float_windows.h"

#include "core/object.h"
#include "framework/handlers/application.h"
#include "framework/seams.h"

// Switches a window between its floating and ordinary form on platform events, and turns a click
// on a view into a pop-up menu whose choice is kept and then announced by a command.
KESTRIN_REGISTER_CLASS(ToggleFloatWindow, "ToggleFloatWindow");
KESTRIN_REGISTER_CLASS(ToggleFloatWindow, "ToggleFloatWindowInWS");
KESTRIN_REGISTER_CLASS(RHiddenPopupView, "RHiddenPopupView");

void ToggleFloatWindow::ReadViewFields(RResourceDataStream& stream) {
    RWindow::ReadViewFields(stream);
    RememberActsWhileInactive();
}

bool ToggleFloatWindow::HandleWindowEvent(REvent& event) {
    const auto kind = static_cast<std::int32_t>(event.kind);
    if (kind != kWindowEventFloat && kind != kWindowEventStopFloating) return RWindow::HandleWindowEvent(event);
    const bool floating = kind == kWindowEventFloat;
    // An event asking for the form the window already has ends here as handled, so it neither
    // reactivates the window nor requests menus.
    if (!Attributes().togglesFloating || IsFloating() == floating) return true;
    SetFloating(floating);
    if (!floating) {
        // RWindow::Activate tells the views only when the active flag flips, so the false call has
        // to come first for the true call to reach them.
        Activate(false);
        Activate(true);
    }
    if (RApplication* application = Application()) application->RequestMenuSetup();
    return true;
}

void RHiddenPopupView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    items_.ReadMenu(static_cast<std::int16_t>(UserLong()));
}

void RHiddenPopupView::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    RView::ClickHook(point, event, extra);
    // The native window places its pop-up in its own coordinates.
    const RPoint at = LocalToWindow(point);
    chosen_ = seam::PopUpMenuAtPoint(items_, NativeWindow(), ClampToShort(at.h), ClampToShort(at.v), true, true);
    DispatchCommand(0, this, nullptr);
}
