/*
 * Runs a mouse drag as a command: Process gives the tracker to the application's TrackMouse and
 * executes the command that comes back. TrackBegin, TrackContinue and TrackEnd set phase 0, 1 or 2
 * and reach TrackStep through CallTrackStep, which may answer this tracker, another one or nil.
 * The start, previous and current points carry the drag from step to step, while feedback_
 * remembers the points last drawn so they can be taken off again. Work on views goes through the
 * function table of TrackingViewSlots, where an empty entry is skipped or replaced by a screen
 * default.
 */
#include "framework/handlers/mouse_action.h"

#include <cstdlib>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/threads.h"
#include "framework/handlers/application.h"
#include "framework/handlers/command_handler.h"
#include "framework/platform/look_and_feel.h"
#include "framework/seams.h"

namespace {

// The cooperative threads' slice at each tracking step, in ticks.
constexpr std::uint32_t kTrackingSlice = 1;
// The modifier bit of a secondary click (never set on Windows).
constexpr std::uint16_t kSecondaryClickBit = 2;

RPoint MousePoint(RView* view) {
    if (view)
        if (auto* inView = TrackingViewSlots().mousePoint) return inView(*view);
    // Without a view or a mousePoint entry the point stays in screen coordinates.
    RPoint16 screen;
    seam::GetMouseScreenPosition(screen);
    return RPoint{screen.v, screen.h};
}

}  // namespace

RTrackingViewSlots& TrackingViewSlots() {
    // One table, created at the first call, serves every tracker; an entry changed here takes
    // effect at the next use.
    static RTrackingViewSlots slots;
    return slots;
}

RMouseAction::RMouseAction(std::int32_t number, RCommandHandler* context, bool canUndo, bool causesChange,
                           RObject* notify, RView* view, RScrollView* scrollView, RPoint anchor)
    : RCommand(number, context, canUndo, causesChange, notify), view_(view), anchor_(anchor),
      scrollView_(scrollView) {}

void RMouseAction::Process() {
    RApplication* application = Application();
    if (!application) RaiseError(kErrNilPointer, 0);
    // The loop may delete this tracker: nothing of it is used afterwards.
    RCommand* result = application->TrackMouse(anchor_, RPoint16{1, 1}, this);
    // The result may be a different command from this one, and it is run by its own handler.
    if (result && result->GetHandler()) result->GetHandler()->ExecuteCommand(result);
}

void RMouseAction::AutoScrollBy(RPoint delta) {
    if (!scrollView_ || delta == RPoint{}) return;
    if (auto* scroll = TrackingViewSlots().scrollGroupBy) scroll(*scrollView_, delta);
}

// ---- The scroll tracker ----------------------------------------------------------------

RScrollTracker::RScrollTracker(std::int32_t number, RCommandHandler* handler, RView* view, RScrollView* scrollView,
                               RPoint anchor)
    : RMouseAction(number, handler, false, false, handler, view, scrollView, anchor) {}

RMouseAction* RScrollTracker::TrackStep(std::int32_t phase, RPoint, RPoint previous, RPoint& current,
                                        bool moved) {
    // Without a scroll view the answer is nil, which TrackBegin passes back instead of a tracker.
    if (phase == 0) return ScrollView() ? this : nullptr;
    if (phase != 1 || !moved || !ScrollView()) return this;
    const RTrackingViewSlots& slots = TrackingViewSlots();
    if (!slots.clampedScrollBy) return this;
    // The content follows the pointer, as if held by the hand, and stops at the range's ends.
    const RPoint applied = slots.clampedScrollBy(*ScrollView(), previous - current);
    // Unless the view is the scroller itself, its coordinates move with the content, so the
    // pointer's point is shifted by what was really scrolled. Dragging from 100 to 90 asks for 10;
    // if all of it is applied, current returns to 100, and if the range allows only 4, it becomes
    // 94.
    if (View() && !(slots.isScroller && slots.isScroller(*View(), *ScrollView()))) current += applied;
    // The previous point becomes the current one at the end of the step.
    return this;
}

// A secondary click counts as done from the start, whatever the button does.
bool RMouseAction::IsTrackingDone() { return secondaryClick_ || !seam::IsButtonStillDown(); }

RMouseAction* RMouseAction::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint&, bool) {
    if (phase == 2 && !view_) return nullptr;
    return this;
}

RPort* RMouseAction::GetPort() {
    if (view_)
        if (auto* port = TrackingViewSlots().port) return port(*view_);
    return seam::ScreenPort();
}

void RMouseAction::FocusView() {
    if (!view_) return;
    // A missing focus entry is accepted; only an entry that answers false raises.
    if (auto* focus = TrackingViewSlots().focus; focus && !focus(*view_)) RaiseError(kErrGeneral, 0);
}

// Copies the drag's phase, hysteresis and points to a tracker that takes over, then focuses its
// view. With nil it only focuses, which is how TrackBegin uses it. The moved_ flag is not copied.
void RMouseAction::TakeStateFrom(RMouseAction* other) {
    if (other) {
        phase_ = other->phase_;
        hysteresis_ = other->hysteresis_;
        start_ = other->start_;
        previous_ = other->previous_;
        current_ = other->current_;
        for (int i = 0; i < 3; ++i) feedback_[i] = other->feedback_[i];
    }
    FocusView();
}

void RMouseAction::ShowFeedback(bool changed, bool on) {
    if (!on) {
        // Taking feedback off uses the saved points, because current_ may already hold the new
        // position.
        TrackFeedback(phase_, feedback_[0], feedback_[1], feedback_[2], changed, false);
        return;
    }
    TrackFeedback(phase_, start_, previous_, current_, changed, true);
    if (changed) {
        feedback_[0] = start_;
        feedback_[1] = previous_;
        feedback_[2] = current_;
    }
}

void RMouseAction::ConstrainPoint(bool changed) {
    // Pinning into a view's extent comes with the views.
    if (constrain_) TrackConstrain(phase_, start_, previous_, current_, changed);
}

RMouseAction* RMouseAction::CallTrackStep(bool moved) {
    YieldCurrentThreadIfDue(kTrackingSlice);
    RPoint start = start_;
    RPoint previous = previous_;
    RPoint current = current_;
    RMouseAction* result = TrackStep(phase_, start, previous, current, moved);
    // TrackStep worked on copies, and these lines write to the tracker after it returns, so
    // TrackStep must not delete this tracker, even when it answers another. The members are stored
    // before TakeStateFrom, so the new tracker gets the updated points.
    start_ = start;
    previous_ = previous;
    current_ = current;
    if (result && result != this) result->TakeStateFrom(this);
    return result;
}

RMouseAction* RMouseAction::TrackBegin(RPoint anchor, RPoint16 hysteresis) {
    secondaryClick_ = (seam::GetModifierKeys() & kSecondaryClickBit) != 0;
    phase_ = 0;
    moved_ = false;
    start_ = previous_ = current_ = anchor;
    hysteresis_ = hysteresis;
    TakeStateFrom(nullptr);
    ConstrainPoint(true);
    // The constraint may have moved current_; start_ follows it so that the hysteresis is measured
    // from the constrained point.
    start_ = previous_ = current_;
    pressure_ = seam::ReadTabletPressure();
    RMouseAction* next = CallTrackStep(true);
    if (next) {
        // TrackStep may have changed the current point, so the drag starts from its result.
        next->start_ = next->previous_ = next->current_;
        next->ShowFeedback(true, true);
    }
    return next;
}

RMouseAction* RMouseAction::TrackContinue() {
    phase_ = 1;
    FocusView();
    const RPoint point = MousePoint(view_);
    pressure_ = seam::ReadTabletPressure();
    current_ = point;
    const bool changed = !(previous_ == current_);
    if (!moved_) {
        ConstrainPoint(changed);
        // Reaching the hysteresis in one direction is enough: with 3 by 3, going from (10, 10) to
        // (12, 13) counts as moved. Once set, the flag stays set for the rest of the drag.
        moved_ = std::abs(current_.h - start_.h) >= hysteresis_.h || std::abs(current_.v - start_.v) >= hysteresis_.v;
    }
    RPoint delta;
    bool scrolled = false;
    if (moved_ || trackWithoutMoving_) {
        // Outside the scroll view the content scrolls toward the pointer, which keeps its place in it.
        const RTrackingViewSlots& slots = TrackingViewSlots();
        if (scrollView_ && view_ && slots.autoScrollDelta && slots.autoScrollDelta(*view_, *scrollView_, current_, delta)) {
            current_ += delta;
            scrolled = true;
        }
        ConstrainPoint(!(previous_ == current_));
    }
    // The old feedback comes off before the scroll, while its saved points still match the content
    // on screen.
    ShowFeedback(changed || scrolled, false);
    if (scrolled) {
        AutoScrollBy(delta);
        if (auto* update = TrackingViewSlots().update) update(*view_);
        // Focus is set again after the scroll and update, before TrackStep and the new feedback
        // use the view.
        FocusView();
    }
    RMouseAction* next = CallTrackStep(changed);
    if (next) {
        next->ShowFeedback(changed, true);
        // The previous point advances only after the feedback is drawn, so TrackStep and
        // TrackFeedback both see where this step came from.
        next->previous_ = next->current_;
    }
    return next;
}

// Reads no new mouse position: the drag ends at the point left by the last step. The feedback is
// taken off and not drawn again.
RMouseAction* RMouseAction::TrackEnd() {
    phase_ = 2;
    FocusView();
    if (!moved_) current_ = previous_;
    ShowFeedback(true, false);
    return CallTrackStep(true);
}
