#include "app/views/canvas_tracker.h"

#include "app/views/main_view.h"
#include "drawing/geom/view_mapping.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/handlers/commands.h"
#include "framework/seams.h"
#include "framework/toolbars/tool_list.h"

namespace {

Tool* ActiveTool() {
    if (!gToolBox) return nullptr;
    return gToolBox->CurrentTool() ? gToolBox->CurrentTool() : gToolBox->DefaultTool();
}

// The view scrolls under the drag only for a tool that wants it.
RScrollView* AutoScroller(TMainKestrinView* view) {
    Tool* tool = ActiveTool();
    if (!view || !tool || !tool->WantsAutoScroll()) return nullptr;
    return view->FindScroller(false);
}

// The press event is the framework's and is gone once the press is
// dispatched: the keys held are read at each step instead (Shift 4, Ctrl 8,
// Alt 0x40, as the event's tests give them).
std::int32_t HeldModifiers() {
    const std::uint16_t keys = seam::GetModifierKeys();
    return ((keys & 8) ? 4 : 0) | ((keys & 1) ? 8 : 0) | ((keys & 4) ? 0x40 : 0);
}

}  // namespace

std::uint32_t& TCanvasTracker::LastTrackTime() {
    static std::uint32_t time = 0;
    return time;
}

// No undo of its own: the tools record what they change.
TCanvasTracker::TCanvasTracker(TMainKestrinView* view, RPoint anchor, REvent* event)
    : RMouseAction(kCommand, view, false, true, view, view, AutoScroller(view), anchor),
      mainView_(view),
      editingView_(view ? view->EditingView() : nullptr),
      anchor_(anchor) {
    if (event && event->rightButton) savedTool_ = CurrentTool();
}

void TCanvasTracker::TrackFeedback(std::int32_t phase, RPoint, RPoint, RPoint point, bool moved, bool draw) {
    if (!mainView_ || !editingView_) return;
    // The loop tracks in the view's coordinates, the editing view counts from
    // its visible corner.
    const RPoint next = mainView_->LocalToDevice(point);
    const std::uint32_t now = GetTickCount();
    const bool switchesTool = savedTool_ != -1 && savedTool_ != kSecondButtonTool;
    if (!moved) {
        if (phase != 1) return;
        if (editingView_->rulersShown) mainView_->TrackRulerMarks(next);
        mainView_->Focus();
        if (!draw || editingView_->drawing.pending.count == 0 || now - LastTrackTime() <= kStillRedrawMs) return;
        RECT bounds;
        editingView_->drawing.pending.Bounds(&bounds);
        // The view's own drawing of the pending area: pushed, drawn, released.
        mainView_->DrawRectNow(bounds);
        LastTrackTime() = now;
        return;
    }
    LastTrackTime() = now;
    mainView_->Focus();
    const std::int32_t modifiers = HeldModifiers();
    const std::int32_t pressure = Pressure();
    switch (phase) {
        case 0:
            if (switchesTool && gToolBox) gToolBox->SelectTool(kSecondButtonTool, true);
            mainView_->SetTracking(true);
            feedbackErased_ = false;
            editingView_->MouseDown(modifiers, next.h, next.v, pressure);
            break;
        case 1:
            if (editingView_->rulersShown) mainView_->TrackRulerMarks(next);
            mainView_->Focus();
            if (draw) {
                editingView_->MouseDrag(modifiers, next.h, next.v, pressure, feedbackErased_ ? 2 : 3);
                feedbackErased_ = false;
            } else {
                lastH_ = next.h;
                lastV_ = next.v;
            }
            break;
        case 2:
            editingView_->MouseUp(modifiers, next.h, next.v, pressure);
            mainView_->SetTracking(false);
            if (switchesTool && gToolBox) gToolBox->SelectTool(savedTool_, true);
            mainView_->SetStatusText(nullptr);
            break;
        default:
            break;
    }
}

void TCanvasTracker::AutoScrollBy(RPoint delta) {
    Tool* tool = ActiveTool();
    if (!editingView_ || editingView_->Busy() || !tool || ::CurrentTool() == 0 || !tool->WantsAutoScroll()) return;
    const FloatPoint remembered =
        DeviceToDocument(*editingView_, DevicePoint16{static_cast<std::int16_t>(lastH_), static_cast<std::int16_t>(lastV_)});
    editingView_->MouseDrag(0, lastH_, lastV_, 0, 1);
    feedbackErased_ = true;
    RMouseAction::AutoScrollBy(delta);
    const DevicePoint moved = DocumentToDevice(*editingView_, remembered);
    editingView_->IdleTool(moved.x - lastH_, moved.y - lastV_);
}
