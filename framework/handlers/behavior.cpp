/*
 * Passes idle time, input, commands and drawing hooks along a doubly linked chain, skipping
 * disabled members. Each default operation only forwards, so an override that wants the rest of
 * the chain to see the input must call the base version. The list edits touch links alone: whoever
 * holds the head of the chain has to update it when the first member changes. The tooltip part
 * hangs on the same idle pass: a request stores text and rectangle, and later idle calls compare
 * clock and mouse with them to show or hide the tip.
 */
#include "framework/handlers/behavior.h"

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/handlers/event_handler.h"
#include "framework/seams.h"

// ---- RBehavior -------------------------------------------------------------------------

RBehavior::~RBehavior() { delete next_; }

void RBehavior::Read(RStream& stream) {
    RObject::Read(stream);
    ReadIdleFields(stream, identifier_, enabled_, idleFrequency_);
}

std::int32_t RBehavior::NextIdleTime() const { return NextIdleTimeOf(lastIdleTick_, idleFrequency_, enabled_); }

void RBehavior::HandleIdle(std::int16_t phase) {
    if (idleFrequency_ != kNeverIdle && IsEnabled()) {
        // Only a continuing phase can be held back; other phases reach Idle at once. A zero
        // lastIdleTick_ means no idle has been recorded yet, so the first one is not delayed.
        const bool held =
            phase == kIdleContinues && lastIdleTick_ != 0 && !IdleIsDue(lastIdleTick_, idleFrequency_);
        // The tick is read after Idle returns, so the interval runs from the end of the work. When
        // Idle answers true the old tick stays, and the behavior is due again on the next pass.
        if (!held && !Idle(phase) && phase == kIdleContinues) lastIdleTick_ = IdleNow();
    }
    // Outside the test above, so a disabled or waiting behavior still lets the ones behind it
    // idle.
    if (RBehavior* next = NextEnabled()) next->HandleIdle(phase);
}

bool RBehavior::Idle(std::int16_t) { return false; }

RBehavior* RBehavior::NextEnabled() const {
    for (RBehavior* behavior = next_; behavior; behavior = behavior->GetNext())
        if (behavior->IsEnabled()) return behavior;
    return nullptr;
}

// The search starts at this behavior, so call it on the head to cover the whole chain. The new
// behavior must not be linked elsewhere, because its old neighbours are not relinked. Inserting
// before the head leaves its previous link null and makes it the new head.
void RBehavior::InsertBefore(RBehavior* behavior, RBehavior* existing) {
    if (!behavior) return;
    for (RBehavior* at = this; at; at = at->GetNext()) {
        if (at != existing) continue;
        RBehavior* previous = existing->Previous();
        if (previous) previous->SetNext(behavior);
        behavior->SetNext(existing);
        behavior->SetPrevious(previous);
        existing->SetPrevious(behavior);
        return;
    }
}

void RBehavior::InsertAfter(RBehavior* behavior, RBehavior* existing) {
    if (!behavior) return;
    for (RBehavior* at = this; at; at = at->GetNext()) {
        if (at != existing) continue;
        RBehavior* following = existing->GetNext();
        behavior->SetNext(following);
        if (following) following->SetPrevious(behavior);
        existing->SetNext(behavior);
        behavior->SetPrevious(existing);
        return;
    }
}

void RBehavior::Append(RBehavior* behavior) {
    if (!behavior) return;
    RBehavior* last = this;
    while (last->GetNext()) last = last->GetNext();
    // The appended behavior keeps its own next link, so a tail already behind it comes along. The
    // owner is not set.
    last->SetNext(behavior);
    behavior->SetPrevious(last);
}

void RBehavior::Remove(RBehavior* behavior) {
    if (!behavior) return;
    for (RBehavior* at = this; at; at = at->GetNext()) {
        if (at != behavior) continue;
        RBehavior* previous = behavior->Previous();
        RBehavior* following = behavior->GetNext();
        if (previous) previous->SetNext(following);
        if (following) following->SetPrevious(previous);
        // Clearing the next link matters for ownership: the destructor deletes next_, so deleting
        // a removed behavior would otherwise take the remaining chain with it. A caller removing
        // the head must fetch its successor before the call.
        behavior->SetNext(nullptr);
        behavior->SetPrevious(nullptr);
        behavior->SetOwner(nullptr);
        return;
    }
}

bool RBehavior::ProcessControlKey(REvent& event) {
    if (RBehavior* next = NextEnabled()) return next->ProcessControlKey(event);
    // With neither a further behavior nor an owner the answer is true; ProcessKeyUp answers false
    // in that case.
    return owner_ ? owner_->ProcessControlKey(event) : true;
}

void RBehavior::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (RBehavior* next = NextEnabled()) {
        next->ProcessCommand(number, source, data);
        return;
    }
    if (owner_) owner_->ProcessCommand(number, source, data);
}

bool RBehavior::ProcessKeyDown(REvent& event) {
    if (RBehavior* next = NextEnabled()) return next->ProcessKeyDown(event);
    return owner_ ? owner_->ProcessKeyDown(event) : true;
}

bool RBehavior::ProcessKeyUp(REvent& event) {
    if (RBehavior* next = NextEnabled()) return next->ProcessKeyUp(event);
    return owner_ ? owner_->ProcessKeyUp(event) : false;
}

bool RBehavior::ProcessMenuCommand(std::int32_t number) {
    if (RBehavior* next = NextEnabled()) return next->ProcessMenuCommand(number);
    return owner_ ? owner_->ProcessMenuCommand(number) : true;
}

void RBehavior::ProcessSetupMenus() {
    if (RBehavior* next = NextEnabled()) {
        next->ProcessSetupMenus();
        return;
    }
    if (owner_) owner_->ProcessSetupMenus();
}

bool RBehavior::PreviewMouseDown(RPoint16 where, REvent* event, RPoint16 hysteresis) {
    RBehavior* next = NextEnabled();
    return next ? next->PreviewMouseDown(where, event, hysteresis) : false;
}

bool RBehavior::ChainHook3(void* first, void* second, void* third) {
    RBehavior* next = NextEnabled();
    return next ? next->ChainHook3(first, second, third) : false;
}

void RBehavior::DrawHook(void* value) {
    if (RBehavior* next = NextEnabled()) next->DrawHook(value);
}

bool RBehavior::CursorHook(RPoint16 point) {
    RBehavior* next = NextEnabled();
    return next ? next->CursorHook(point) : false;
}

bool RBehavior::PreviewEvent(REvent& event) {
    RBehavior* next = NextEnabled();
    return next ? next->PreviewEvent(event) : false;
}

// ---- RToolTipBehavior -------------------------------------------------------------------

namespace {

void IdentityToScreen(RView*, RRect16&) {}

}  // namespace

RToolTipBehavior::ToScreenFn RToolTipBehavior::ToScreen = IdentityToScreen;

RToolTipBehavior::RToolTipBehavior() : RBehavior(RFourCharCode(kIdentifier)) { SetIdleFrequency(10); }

RToolTipBehavior::~RToolTipBehavior() = default;

void RToolTipBehavior::Show() { seam::ShowToolTip(RPoint16{-1, -1}, text_, nullptr); }

void RToolTipBehavior::RequestTip(RView* view, const RRect16& rect, const RString& text, std::uint32_t tick) {
    const bool empty = rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0;
    // The stored rectangle is made different from the all-zero one, so the comparison below cannot
    // match and a repeated empty request goes through. Only four zeros count as empty; 5, 5, 5, 5
    // does not.
    if (empty) viewRect_ = RRect16{-1, -1, -1, -1};
    // Text and tick are not compared, so new text for the same view and rectangle is ignored.
    if (view == view_ && rect == viewRect_) return;
    seam::HideToolTip();
    requestTick_ = tick;
    text_ = text;
    view_ = view;
    viewRect_ = rect;
    screenRect_ = rect;
    ToScreen(view, screenRect_);
    pending_ = tick != 0;
    if (!pending_) Show();
}

void RToolTipBehavior::CancelTip(bool restart) {
    seam::HideToolTip();
    // pending_ is left alone, so a tip still waiting has to sit out the whole delay again from
    // now.
    if (restart) requestTick_ = seam::CurrentTicks();
}

bool RToolTipBehavior::Idle(std::int16_t) {
    RPoint16 mouse;
    seam::GetMouseScreenPosition(mouse);
    const bool inside = mouse.h >= screenRect_.left && mouse.h < screenRect_.right && mouse.v >= screenRect_.top &&
                        mouse.v < screenRect_.bottom;
    if (pending_) {
        // The delay counts from the request, not from when the mouse entered, and the position is
        // sampled only at idle. A request at tick 1000 can show from tick 1031; at 1030 the
        // difference is 30 and it still waits.
        if (seam::CurrentTicks() - requestTick_ > static_cast<std::uint32_t>(kDelay) && inside) {
            Show();
            pending_ = false;
        }
    } else if (!inside) {
        seam::HideToolTip();
        // Forgetting the view lets the same request count as new when the mouse comes back.
        view_ = nullptr;
    }
    // False makes HandleIdle record the tick, which keeps the spacing between continuing idles.
    return false;
}
