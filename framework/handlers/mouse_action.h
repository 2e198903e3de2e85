// RMouseAction: a mouse drag as a command. Its Process runs the
// application's tracking loop (RApplication::TrackMouse), which follows the
// mouse until the button is released, calling TrackStep at each step, and
// then executes the command the tracking produced through its handler.
//
// Phases: 0 begin, 1 continue, 2 end. The mouse counts as moved once it is
// the hysteresis away from the start point on either axis. A step may answer
// another tracker: it takes this one's state and goes on, and this one is
// deleted; a step answering nil ends the tracking without a result.
//
// Without a view the tracker works in screen coordinates (GetPort is the
// screen port). With a view it works in the view's coordinates through the
// tracking slots that the views fill: the mouse point through the view's
// window, FocusView focusing the view (-1 when it cannot be), GetPort the
// view's port. Pinning and scrolling come with scroll views.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "framework/handlers/commands.h"

class RPort;
class RView;
class RScrollView;

// How a tracker meets its view; the views fill these when the program is
// linked (the handlers may not include them). Empty entries leave a tracker
// with a view working as one without.
struct RTrackingViewSlots {
    RPoint (*mousePoint)(RView& view) = nullptr;
    bool (*focus)(RView& view) = nullptr;
    RPort* (*port)(RView& view) = nullptr;
    // A current point (in the view's coordinates) outside the scroll view's
    // visible extent: the automatic scroll delta for it; true when not zero.
    bool (*autoScrollDelta)(RView& view, RScrollView& scroller, RPoint current, RPoint& delta) = nullptr;
    // Every scroll view of the scroller's group scrolls by its share of the delta.
    void (*scrollGroupBy)(RScrollView& scroller, RPoint delta) = nullptr;
    // The delta clamped into the scroller's range, then scrolled by the group;
    // answers the clamped delta.
    RPoint (*clampedScrollBy)(RScrollView& scroller, RPoint delta) = nullptr;
    // Whether the tracked view is the scroll view itself.
    bool (*isScroller)(RView& view, RScrollView& scroller) = nullptr;
    // The view's pending updates are drawn.
    void (*update)(RView& view) = nullptr;
};
RTrackingViewSlots& TrackingViewSlots();

class RMouseAction : public RCommand {
public:
    RMouseAction(std::int32_t number, RCommandHandler* context, bool canUndo, bool causesChange, RObject* notify,
                 RView* view, RScrollView* scrollView, RPoint anchor);

    // Tracks from the anchor with hysteresis (1, 1) and executes the result.
    void Process() override;
    bool IsUserAction() const override { return Number() != 0; }
    // The secondary click, or no button still down.
    virtual bool IsTrackingDone();
    virtual void TrackConstrain(std::int32_t, RPoint, RPoint, RPoint&, bool) {}
    virtual void TrackFeedback(std::int32_t, RPoint, RPoint, RPoint, bool, bool) {}
    // In phase 2 nil without a view (a release does nothing), else itself.
    virtual RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved);
    // With a scroll view and a delta: the scroll view's group scrolls by it.
    virtual void AutoScrollBy(RPoint delta);
    // The screen port without a view, else the view's.
    virtual RPort* GetPort();
    // Focuses the view (-1 when it cannot be focused); nothing without one.
    virtual void FocusView();
    // Phase, hysteresis and the six points of another tracker (nil: none), then FocusView.
    virtual void TakeStateFrom(RMouseAction* other);
    virtual void ShowFeedback(bool changed, bool on);
    virtual void ConstrainPoint(bool changed);
    virtual RMouseAction* CallTrackStep(bool moved);

    // The loop's three parts (RApplication::TrackMouse).
    RMouseAction* TrackBegin(RPoint anchor, RPoint16 hysteresis);
    RMouseAction* TrackContinue();
    RMouseAction* TrackEnd();

    std::int32_t Phase() const { return phase_; }
    bool Moved() const { return moved_; }
    RPoint StartPoint() const { return start_; }
    RPoint PreviousPoint() const { return previous_; }
    RPoint CurrentPoint() const { return current_; }
    RPoint16 Hysteresis() const { return hysteresis_; }
    // The tablet pressure read at the last tracking step (-1 without a tablet).
    std::int16_t Pressure() const { return pressure_; }
    RView* View() const { return view_; }
    RScrollView* ScrollView() const { return scrollView_; }
    bool PinToView() const { return pinToView_; }
    void SetPinToView(bool on) { pinToView_ = on; }
    void SetConstrain(bool on) { constrain_ = on; }
    void SetTrackWithoutMoving(bool on) { trackWithoutMoving_ = on; }

private:
    RView* view_ = nullptr;
    RPoint anchor_;
    bool constrain_ = false;
    bool pinToView_ = true;
    bool trackWithoutMoving_ = false;
    RScrollView* scrollView_ = nullptr;
    std::int32_t phase_ = 0;
    RPoint start_;
    RPoint previous_;
    RPoint current_;
    RPoint feedback_[3];
    RPoint16 hysteresis_;
    std::int16_t pressure_ = 0;
    bool moved_ = false;
    bool secondaryClick_ = false;
};

// Drags the content of a scroll view with the mouse: each move scrolls the
// scroll view's group by the pointer's movement, clamped into the range, so
// the content follows the pointer and stops at the ends. Without a scroll
// view it does not start. No undo, no change; the handler is also notified.
class RScrollTracker : public RMouseAction {
public:
    RScrollTracker(std::int32_t number, RCommandHandler* handler, RView* view, RScrollView* scrollView, RPoint anchor);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;
    void TrackFeedback(std::int32_t, RPoint, RPoint, RPoint, bool, bool) override {}
    void AutoScrollBy(RPoint) override {}
};
