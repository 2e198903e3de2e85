/*
 * Keeps the application's queue of commands sorted by priority and runs them one at a time, and
 * also tracks the current target, passes tooltip requests on and follows mouse drags. QueueCommand
 * inserts, NextCommand takes the head, and ProcessNextCommand runs it and then queues a fresh menu
 * set-up event when the command asks for one. Events travel in the same queue as commands numbered
 * kEventCommand, so the scanning methods check the number before casting. A command left in the
 * queue belongs to it, so whoever takes one out for good must delete it if it frees itself.
 */
#include "framework/handlers/application.h"

#include "core/failure_frames.h"
#include "core/seams.h"
#include "core/threads.h"
#include "framework/handlers/mouse_action.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/standard_commands.h"

namespace {

RApplication* gApplication = nullptr;
// Lower numbers run first, so a set-up waits behind everything queued with a priority of 95 or
// less.
constexpr std::int32_t kMenuSetupPriority = 95;

}  // namespace

RApplication* Application() { return gApplication; }
void SetApplication(RApplication* application) { gApplication = application; }

// ---- The queue ----------------------------------------------------------------------

void RApplication::Insert(RCommandBase* command) {
    // Positions are 1-based. With priorities 10, 50, 95 in the queue, a new 50 passes the first
    // two and goes in at 3; the <= is what keeps equals in arrival order.
    std::int32_t at = 1;
    while (at <= queue_.Count() && QueuedAt(at)->Priority() <= command->Priority()) ++at;
    queue_.InsertAt(at, command);
}

void RApplication::QueueCommand(RCommandBase* command) {
    if (!command) return;
    RGuarded(
        [&] {
            if (!command->ShouldQueue()) return;
            Insert(command);
            lastQueuedTick_ = seam::CurrentTicks();
            if (command->IsUserAction()) lastUserActionTick_ = lastQueuedTick_;
        },
        [&](RFailureFrame& frame) {
            if (command->ShouldFreeWhenDone()) delete command;
            RaiseError(frame.error, frame.message);
        });
}

RCommandBase* RApplication::NextCommand() {
    auto* command = static_cast<RCommandBase*>(queue_.PopFirst());
    // The repeating command is back in the queue before it is processed, so RemoveCommandsFor can
    // still find it while it runs.
    if (command && command->IsRepeating()) Insert(command);
    return command;
}

void RApplication::ProcessNextCommand() {
    ++nestingDepth_;
    RGuarded(
        [&] {
            RCommandBase* command = NextCommand();
            if (command) {
                // Asked before Process, because the command may no longer exist afterwards.
                const bool update = command->MenuUpdate();
                command->Process();
                if (update && !quitting_) RequestMenuSetup();
            }
            --nestingDepth_;
        },
        [&](RFailureFrame& frame) {
            // A failure skips the decrement above, so the depth is restored here. Entered at depth
            // 0 it returns to 0 and the failure is reported below; entered at 1 it stays nonzero
            // and is raised again.
            --nestingDepth_;
            // A nested loop (a modal dialog's) lets the failure reach the outer frame.
            if (nestingDepth_ != 0) RaiseError(frame.error, frame.message);
            // Reporting can itself fail, for instance when memory is short; the inner guard then
            // only beeps, so nothing escapes from the outermost level.
            RGuarded(
                [&] {
                    if (frame.error != kErrSilent) ReportFailure(frame.error, frame.message);
                    if (!quitting_) RequestMenuSetup();
                },
                [&](RFailureFrame&) { Beep(10); });
        });
}

void RApplication::RemoveCommandsFor(REventHandler* handler) {
    // Runs from the last to the first, so a removal does not shift the positions still to be
    // visited.
    for (std::int32_t i = queue_.Count(); i >= 1; --i) {
        RCommandBase* command = QueuedAt(i);
        if (static_cast<REventHandler*>(command->GetHandler()) != handler && command->GetContext() != handler)
            continue;
        queue_.RemoveAt(i);
        if (command->ShouldFreeWhenDone()) delete command;
    }
}

std::int32_t RApplication::TakeQueuedEvents(REventKind kind, RWindow* window) {
    std::int32_t taken = 0;
    for (std::int32_t i = queue_.Count(); i >= 1; --i) {
        RCommandBase* command = QueuedAt(i);
        if (command->Number() != kEventCommand) continue;
        auto* event = static_cast<REvent*>(command);
        // With a window given, the kind is ignored and events of every kind for that window match.
        if (window ? event->window != window : event->kind != kind) continue;
        queue_.RemoveAt(i);
        ++taken;
        if (event->ShouldFreeWhenDone()) delete event;
    }
    return taken;
}

bool RApplication::IsEventQueued(std::int32_t number, std::int32_t kind) const {
    for (std::int32_t i = 1; i <= queue_.Count(); ++i) {
        const RCommandBase* command = QueuedAt(i);
        if (command->Number() != number) continue;
        // The kind counts only for events; for other numbers the first match is enough.
        if (number != kEventCommand) return true;
        if (static_cast<std::int32_t>(static_cast<const REvent*>(command)->kind) == kind) return true;
    }
    return false;
}

void RApplication::RequestMenuSetup() {
    // The new request goes behind what was queued since the old one.
    TakeQueuedEvents(REventKind::kMenuSetup, nullptr);
    auto* event = new REvent(this);
    event->kind = REventKind::kMenuSetup;
    event->SetPriority(kMenuSetupPriority);
    QueueCommand(event);
}

void PostWakeUpEvent() {
    if (RApplication* application = Application()) application->RequestMenuSetup();
}

// ---- The target and tooltips ----------------------------------------------------------

void RApplication::SetTarget(REventHandler* handler) {
    REventHandler* old = GetTarget();
    if (old == handler) return;
    old->ResignedTarget();
    // The application is stored as null, which GetTarget turns back into the application, so the
    // calls here need no null check.
    target_ = handler == this ? nullptr : handler;
    GetTarget()->BecameTarget();
}

void RApplication::ShowToolTipFor(RView* view, const RRect16& rect, const RString& text, std::uint32_t tick) {
    if (!showToolTips_) return;
    if (auto* tip = dynamic_cast<RToolTipBehavior*>(FindBehavior(RFourCharCode(RToolTipBehavior::kIdentifier))))
        tip->RequestTip(view, rect, text, tick);
}

// Does not depend on the tooltip switch, so a tip can still be cancelled after tips are turned
// off.
void RApplication::CancelToolTip(bool restart) {
    if (auto* tip = dynamic_cast<RToolTipBehavior*>(FindBehavior(RFourCharCode(RToolTipBehavior::kIdentifier))))
        tip->CancelTip(restart);
}

void RApplication::Beep(std::int16_t kind) { seam::AlertBeep(kind); }

// ---- Tracking -----------------------------------------------------------------------

RCommand* RApplication::TrackMouse(RPoint anchor, RPoint16 hysteresis, RMouseAction* tracker) {
    RMouseAction* inHand = tracker;
    // A step that answers its own tracker keeps it; any other answer, null included, deletes the
    // old one and takes its place.
    auto goOn = [&](RMouseAction* next) {
        if (next != inHand) {
            delete inHand;
            inHand = next;
        }
    };
    RMouseAction* result = nullptr;
    RGuarded(
        [&] {
            if (!inHand) return;
            goOn(inHand->TrackBegin(anchor, hysteresis));
            while (inHand && !inHand->IsTrackingDone()) {
                if (IsActive())
                    goOn(inHand->TrackContinue());
                else
                    YieldCurrentThreadIfDue(1);  // only waits for the button
            }
            if (inHand) {
                // The last answer is the result, so a tracker that returns itself here survives
                // and passes to the caller.
                result = inHand->TrackEnd();
                goOn(result);
            }
        },
        [&](RFailureFrame& frame) {
            if (inHand) {
                inHand->Finish();
                if (inHand->ShouldFreeWhenDone()) delete inHand;
            }
            RaiseError(frame.error, frame.message);
        });
    return result;
}
