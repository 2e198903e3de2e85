// The window unit's part in the application's dispatch: the application
// reaches windows only through WindowSlots(), which this unit fills when the
// program is linked.
#include "framework/handlers/application.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/platform/native_ui.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"

namespace {

bool HandleEventOf(RWindow& window, REvent& event) { return window.HandleWindowEvent(event); }

void PaintOf(RWindow& window, bool iconic) {
    if (iconic) window.HandleIconicPaint();
    else window.HandleNativePaint();
}

void ActivateOf(RWindow& window, bool active) { window.Activate(active); }
bool IsListed(const RWindow* window) { return IsInWindowList(window); }

// Returns false when the window takes no part: it ignores the mouse, cannot be focused, or a
// screen point misses it. The point arrives by value, so converting it to local coordinates does
// not change the caller's copy. A point that is already local skips the hit test.
bool AdjustCursorOf(RWindow& window, RPoint16 point, bool screen, REvent* event) {
    if (!window.TakesMouse() || !window.Focus(true)) return false;
    if (screen) window.NativeWindow()->ScreenToLocal(point);
    const RPoint local{point.v, point.h};
    if (screen && !window.HitTestPoint(local)) return false;
    window.AdjustCursor(local, event);
    return true;
}

// Each listed window in turn; the list may not change meanwhile.
template <class Step>
void ForEachListed(Step step) {
    RPtrList* list = GetWindowList();
    if (!list) return;
    // List positions run from 1 to Count() inclusive.
    for (std::int32_t i = 1; i <= list->Count(); ++i) step(*static_cast<RWindow*>(list->At(i)));
}

void DisplayChanged(RPoint16 oldSize, RPoint16 newSize) {
    ForEachListed([&](RWindow& window) {
        // Sizes become rectangles at the origin, height before width: a display 768 high and 1024
        // wide gives {0, 0, 768, 1024}. Windows not shown in the tree are passed over.
        if (window.IsShownInTree()) window.SuperviewResized({0, 0, oldSize.v, oldSize.h}, {0, 0, newSize.v, newSize.h}, true);
    });
}

bool IsModalWindow(RWindow& window) { return window.IsModal(); }
void RequestCloseOf(RWindow& window) { window.RequestClose(); }

void InvalidateAll(bool all) {
    ForEachListed([&](RWindow& window) {
        // This return leaves the step for one window only; the walk goes on to the next.
        if (!all && window.FloatingFrameFlag()) return;
        if (RNativeWindow* native = window.NativeWindow()) {
            if (!window.Focus(true)) return;
            native->MarkDirty(window.PortVisibleRect());
        }
    });
}

void UpdateAll() {
    ForEachListed([](RWindow& window) { window.UpdateNow(); });
}

bool ShowWindowOfMenuItem(std::int16_t item) {
    RWindow* found = nullptr;
    ForEachListed([&](RWindow& window) {
        // The walk cannot stop early, so the test on found keeps the first match. Show and
        // SelectWindow wait until the walk is over, where a change to the list can no longer
        // disturb it.
        if (!found && window.WindowMenuItem() == item) found = &window;
    });
    if (!found) return false;
    found->Show();
    found->SelectWindow();
    return true;
}

RWindow* OpenWindowOf(std::int16_t id) {
    RView* view = GetViewLoader().OpenWindow(id, nullptr);
    auto* window = dynamic_cast<RWindow*>(view);
    // A null view fails the cast too, and deleting null does nothing, so both cases end in the
    // same error. A view of another class is deleted here because no caller will receive it.
    if (!window) {
        delete view;
        RaiseError(kErrGeneral, 0);
    }
    return window;
}

void SetShownOf(RWindow& window, bool shown) {
    if (shown) window.Show();
    else window.Hide();
}

bool IsShownOf(RWindow& window) { return window.IsShownInTree(); }

void StatusBarShownChanged() {
    ForEachListed([](RWindow& window) { window.StatusBarShownChanged(); });
}

// The constant exists to run this lambda during static initialization. The slots for the Window
// menu are filled by the initializer in window_documents.cpp; the two set different members, so
// their order does not matter.
const bool gWindowSlotsFilled = [] {
    RWindowSlots& slots = WindowSlots();
    slots.handleEvent = HandleEventOf;
    slots.paint = PaintOf;
    slots.activate = ActivateOf;
    slots.isListed = IsListed;
    slots.adjustCursor = AdjustCursorOf;
    slots.displayChanged = DisplayChanged;
    slots.isModal = IsModalWindow;
    slots.requestClose = RequestCloseOf;
    slots.invalidateAll = InvalidateAll;
    slots.updateAll = UpdateAll;
    slots.showWindowOfMenuItem = ShowWindowOfMenuItem;
    slots.openWindow = OpenWindowOf;
    slots.setShown = SetShownOf;
    slots.isShown = IsShownOf;
    slots.statusBarShownChanged = StatusBarShownChanged;
    return true;
}();

}  // namespace
