// RView: clicks, the context menu, the cursor, keys, accelerators and the
// target announcements.
//
// Hit-testing follows painting order: later subviews are drawn over earlier
// ones, so clicks and the cursor try the subviews from the last to the first
// and the one on top gets them.
#include "core/failure_frames.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/mouse_action.h"
#include "framework/platform/native_ui.h"
#include "framework/seams.h"
#include "framework/views/key_codes.h"
#include "framework/views/view.h"
#include "framework/views/view_ref.h"

namespace {

// The menus' pop-up of a view's context menu.
std::int32_t PopUpViewMenu(RView& view, std::int32_t id, RPoint point) {
    return PopUpContextMenu(static_cast<std::int16_t>(id), view.NativeWindow(), ClampToShort(point.h),
                            ClampToShort(point.v));
}

}  // namespace

// ContextMenu calls through this pointer, so another function can replace the pop-up. When it is
// null, no menu opens.
RPopUpContextMenuFn gPopUpContextMenu = PopUpViewMenu;

namespace {

constexpr std::uint16_t kContextMenuKey = 17;
constexpr std::int16_t kArrowCursor = 1;

RPoint16 ToShortPoint(RPoint point) { return point.ToPoint16(); }

// How trackers and tooltips meet views: the mouse through the view's window,
// the view's focus and port, and a view rectangle on the screen.
RPoint TrackingMousePoint(RView& view) {
    RPoint16 screen;
    seam::GetMouseScreenPosition(screen);
    return view.ScreenToLocalPoint(screen);
}
bool TrackingFocus(RView& view) { return view.Focus(true); }
RPort* TrackingPort(RView& view) { return view.DrawingPort(); }

// Converts the rectangle in place by its two corners, first to window and then to screen
// coordinates. Without a view or window it stays unchanged. Points take the vertical value first,
// hence top before left.
void ViewRectToScreen(RView* view, RRect16& rect) {
    if (!view) return;
    RNativeWindow* window = view->NativeWindow();
    if (!window) return;
    const RPoint topLeft = view->LocalToWindow({rect.top, rect.left});
    const RPoint bottomRight = view->LocalToWindow({rect.bottom, rect.right});
    RPoint16 a = topLeft.ToPoint16();
    RPoint16 b = bottomRight.ToPoint16();
    window->LocalToScreen(a);
    window->LocalToScreen(b);
    rect = {a.v, a.h, b.v, b.h};
}

// The constant exists so that its initializer runs at program start and fills the slots; its value
// carries no other information.
const bool gViewTrackingFilled = [] {
    RTrackingViewSlots& slots = TrackingViewSlots();
    slots.mousePoint = TrackingMousePoint;
    slots.focus = TrackingFocus;
    slots.port = TrackingPort;
    RToolTipBehavior::ToScreen = ViewRectToScreen;
    return true;
}();

}  // namespace

// ---- The context-menu command ------------------------------------------------------

RContextMenuCommand::RContextMenuCommand(RView& view, RPoint point)
    : RCommand(0, nullptr, false, false, nullptr), ref_(view.GetViewRef()), point_(point) {
    // The command holds a counted reference object, not the view, so the view may go away while
    // the command waits in the queue. The destructor gives the reference back.
    ref_->AddRef();
}

RContextMenuCommand::~RContextMenuCommand() { ref_->Release(); }

void RContextMenuCommand::Perform() {
    RView* view = ref_->View();
    if (!view) return;
    view->Focus(true);
    // Waits until the button is released, so the menu does not open under a button still held.
    while (seam::IsButtonStillDown()) {
    }
    // The wait may have let the view go.
    view = ref_->View();
    if (!view) return;
    view->Focus(true);
    RNativeWindow* window = view->NativeWindow();
    if (!window) return;
    RPoint16 mouse;
    // The menu uses the mouse position after the wait, not the stored point_.
    seam::GetMouseScreenPosition(mouse);
    window->ScreenToLocal(mouse);
    REvent event;
    view->ContextMenu({mouse.v, mouse.h}, &event, {});
}

// Goes from screen to window and then to view coordinates. Without a window the screen values come
// back unchanged.
RPoint RView::ScreenToLocalPoint(RPoint16 screen) {
    RNativeWindow* window = NativeWindow();
    if (!window) return {screen.v, screen.h};
    window->ScreenToLocal(screen);
    return WindowToLocalPoint({screen.v, screen.h});
}

// ---- Clicks ----------------------------------------------------------------------------

bool RView::MouseDown(RPoint point, REvent* event, RPoint16 extra) {
    // False when the view may be the target but the current one refuses to resign.
    auto targetRefused = [&] { return IsEnabled() && IsShownInTree() && CanBeTarget() && !MakeTarget(); };
    // The test has a side effect: it makes this view the target. Here that happens before the
    // subviews see the click; with targetAfterSubviews_ it happens only once none of them has
    // taken it.
    if (!targetAfterSubviews_ && targetRefused()) return false;
    for (std::int32_t i = subviews_.Count(); i >= 1; --i) {
        RView* sub = SubviewAt(i);
        const RPoint inSub = sub->SuperToLocal(point);
        // A subview that returns false does not end the search: the ones beneath it are tried
        // next, then this view itself.
        if (sub->HitTestPoint(inSub) && sub->MouseDown(inSub, event, extra)) return true;
    }
    if (targetAfterSubviews_ && targetRefused()) return false;
    if (!Focus(true)) return false;
    // The behavior comes before the enabled test, so it can take a click even on a disabled view.
    if (RBehavior* behavior = FirstEnabledBehavior())
        if (behavior->PreviewMouseDown(ToShortPoint(point), event, extra)) return true;
    if (!IsEnabled() || !IsShownInTree()) return false;
    if (event && event->rightButton) {
        Click(point, event, extra);
        return true;
    }
    RApplication* application = Application();
    // Taken before ClickHook to tell whether the hook queued anything. If the tick was 500 and is
    // 512 afterwards, the context menu is left out; if it is still 500, the menu opens. Without an
    // application there is nothing to compare and the menu opens.
    const std::uint32_t stamp = application ? application->LastQueuedTick() : 0;
    ClickHook(point, event, extra);
    if (event && event->IsContextClick() && (!application || application->LastQueuedTick() == stamp))
        ContextMenu(point, event, extra);
    return true;
}

// The menu is not opened here but by the posted command, after the click has been handled.
bool RView::Click(RPoint point, REvent* event, RPoint16 extra) {
    ClickHook(point, event, extra);
    PostCommand(new RContextMenuCommand(*this, point));
    return true;
}

void RView::ContextMenu(RPoint point, REvent* event, RPoint16 extra) {
    const std::int32_t id = ContextMenuId();
    // An id of -1 means no menu of its own, so the request climbs until a superview has one or the
    // chain ends.
    if (id == -1) {
        if (superview_) superview_->ContextMenu(point, event, extra);
        return;
    }
    if (!gPopUpContextMenu) return;
    // A result of 0 means no command was chosen, and nothing is dispatched.
    if (const std::int32_t command = gPopUpContextMenu(*this, id, point); command != 0) DispatchMenuCommand(command);
}

// ---- The cursor --------------------------------------------------------------------------

void RView::AdjustCursor(RPoint point, REvent* event) {
    if (SubviewsTakeMouse())
        for (std::int32_t i = subviews_.Count(); i >= 1; --i) {
            RView* sub = SubviewAt(i);
            const RPoint inSub = sub->SuperToLocal(point);
            // Both tests must hold. A subview under the mouse that does not take it is passed
            // over, so one beneath it or this view decides the cursor.
            if (sub->HitTestPoint(inSub) && sub->TakesMouse()) {
                sub->AdjustCursor(inSub, event);
                return;
            }
        }
    if (!Focus(true)) return;
    // A behavior that returns true has dealt with the cursor, so SetCursor is skipped.
    if (RBehavior* behavior = GetBehaviors(); behavior && behavior->CursorHook(ToShortPoint(point))) return;
    SetCursor();
}

void RView::SetCursor() {
    const std::int16_t id = CursorId();
    // An id of -1 stands for no cursor of its own and gives the arrow.
    seam::SetCursorById(id == -1 ? kArrowCursor : id);
}

// An enabled view goes by its own flag. A disabled one still takes the mouse when its subviews do,
// so they can set the cursor inside it.
bool RView::TakesMouse() { return IsEnabled() ? takesMouse_ != 0 : SubviewsTakeMouse(); }
// The flag counts only while there is at least one subview.
bool RView::SubviewsTakeMouse() { return subviewsTakeMouse_ != 0 && subviews_.Count() > 0; }
bool RView::SecondaryFlag() { return secondaryFlag_ != 0 || SubviewsSecondaryFlag(); }
bool RView::SubviewsSecondaryFlag() { return subviewsSecondaryFlag_ != 0 && subviews_.Count() > 0; }

// ---- Keys and the target -------------------------------------------------------------

bool RView::ProcessKeyDown(REvent& event) {
    // Without a help id the help key is not consumed here and goes on to the base handler.
    if (event.character == kKeyHelp && helpId_ != -1) {
        seam::ShowHelp(kHelpOnContext, helpId_);
        return true;
    }
    if (event.character == kContextMenuKey) {
        // A key has no mouse position, so the menu opens at the top left of the visible part.
        ContextMenu({visibleRect_.top, visibleRect_.left}, &event, {});
        return true;
    }
    return REventHandler::ProcessKeyDown(event);
}

// Subviews are asked from first to last, and the first to accept ends the search. A hidden one is
// skipped together with everything below it. The view itself takes no accelerator here.
bool RView::TryAccelerator(std::uint16_t character) {
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) {
        RView* sub = SubviewAt(i);
        if (sub->IsShownInTree() && sub->TryAccelerator(character)) return true;
    }
    return false;
}

void RView::BecameTarget() {
    // The notice is dispatched before the base class handles the change.
    DispatchCommand(announcesAsButton_ ? kCommandButtonTargetNotice : kCommandTargetNotice, this, nullptr);
    REventHandler::BecameTarget();
}

void RView::ResignedTarget() {
    // A view being destroyed skips the base handling.
    if (!dying_) REventHandler::ResignedTarget();
}
