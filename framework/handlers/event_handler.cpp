/*
 * Moves input up a chain of handlers, giving enabled behaviors the first chance at each one, and
 * manages the current target and idle work along the way. The DispatchX methods choose between the
 * behaviors and the handler's own ProcessX, and the default ProcessX climbs to the next handler.
 * The target itself is kept by the application, so MakeTarget and ResignTarget change it there.
 * Idle work runs from HandleIdle, which shares its timing rule with NextIdleTime through
 * lastIdleTick_ and idleFrequency_.
 */
#include "framework/handlers/event_handler.h"

#include <algorithm>

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/handlers/commands.h"

// ---- Idle timing, shared with the behaviors ----------------------------------------

std::int32_t IdleNow() { return static_cast<std::int32_t>(seam::CurrentTicks()); }

bool IdleIsDue(std::int32_t last, std::int32_t frequency) {
    // Ticks wrap: the distance is taken in unsigned arithmetic.
    const std::uint32_t passed = static_cast<std::uint32_t>(IdleNow()) - static_cast<std::uint32_t>(last);
    // With last 0xFFFFFFF0 and the clock at 0x10 the distance is 32 ticks, so a frequency of 30 is
    // due. A last of 0 has no special meaning here; HandleIdle tests for it before calling.
    return passed >= static_cast<std::uint32_t>(frequency);
}

std::int32_t NextIdleTimeOf(std::int32_t last, std::int32_t frequency, bool enabled) {
    if (frequency == kNeverIdle || !enabled) return kNeverIdle;
    // A last of 0 means idle has not run yet, so it is due at once. Otherwise last 1000 with
    // frequency 60 gives 1060.
    if (last == 0) return IdleNow();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(last) + static_cast<std::uint32_t>(frequency));
}

// ---- REventHandler -------------------------------------------------------------------

REventHandler::~REventHandler() {
    next_ = nullptr;
    delete behaviors_;
}

RResourceDataStream& ReadIdleFields(RStream& stream, RFourCharCode& identifier, bool& enabled,
                                    std::int32_t& frequency) {
    auto* data = dynamic_cast<RResourceDataStream*>(&stream);
    // The reads below go through data, so they rely on RaiseError not returning.
    if (!data) RaiseError(kErrGeneral, 0);
    std::uint32_t code = 0;
    std::uint8_t flag = 0;
    std::uint32_t ticks = 0;
    // The order of these reads is the resource's layout: four-byte code, one flag byte, then the
    // frequency.
    data->ReadFourCharCode(code).ReadByte(flag).ReadBigEndianLong(ticks);
    identifier = RFourCharCode(code);
    enabled = flag != 0;
    frequency = static_cast<std::int32_t>(ticks);
    return *data;
}

void REventHandler::Read(RStream& stream) {
    RObject::Read(stream);
    RResourceDataStream* data = &ReadIdleFields(stream, identifier_, enabled_, idleFrequency_);
    std::uint16_t count = 0;
    data->ReadBigEndianShort(count);
    // The count is signed: 0 or less means no behaviors.
    for (std::int32_t i = 0; i < static_cast<std::int16_t>(count); ++i) {
        // The handler owns its behaviors: a back-reference would hand it an
        // object another owner holds (a shared drawer, say) to chain or delete.
        RObject* object = ReadOwnedStreamObject(*data);
        if (!object) continue;
        auto* behavior = dynamic_cast<RBehavior*>(object);
        if (!behavior) {
            // Nothing else owns the object yet, so it is deleted before the error leaves this
            // method.
            delete object;
            RaiseError(kErrGeneral, 0);
        }
        AddBehavior(behavior);
    }
}

bool REventHandler::Idle(std::int16_t) { return false; }

void REventHandler::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (REventHandler* next = NextHandler()) next->DispatchCommand(number, source, data);
}

void REventHandler::DispatchCommand(std::int32_t number, RObject* source, void* data) {
    // The source is replaced before the walk starts, so behaviors and later handlers see the
    // application instead of nil.
    if (!source) source = Application();
    if (RBehavior* behavior = FirstEnabledBehavior())
        behavior->ProcessCommand(number, source, data);
    else
        ProcessCommand(number, source, data);
}

bool REventHandler::ProcessToolChange(std::int16_t previousTool, std::int16_t newTool) {
    REventHandler* next = NextHandler();
    return next ? next->DispatchToolChange(previousTool, newTool) : true;
}

bool REventHandler::ProcessKeyDown(REvent& event) {
    // The next handler's answer is dropped: true comes back even if it said false. ProcessKeyUp,
    // by contrast, passes the answer on.
    if (REventHandler* next = NextHandler()) next->DispatchKeyDown(event);
    return true;
}

bool REventHandler::ProcessKeyUp(REvent& event) {
    REventHandler* next = NextHandler();
    return next ? next->DispatchKeyUp(event) : false;
}

bool REventHandler::ProcessControlKey(REvent& event) {
    if (REventHandler* next = NextHandler()) next->DispatchControlKey(event);
    return true;
}

bool REventHandler::ProcessMenuCommand(std::int32_t number) {
    REventHandler* next = NextHandler();
    return next ? next->DispatchMenuCommand(number) : false;
}

void REventHandler::ProcessSetupMenus() {
    if (REventHandler* next = NextHandler()) next->DispatchSetupMenus();
}

void REventHandler::DispatchSetupMenus() {
    if (RBehavior* behavior = FirstEnabledBehavior())
        behavior->ProcessSetupMenus();
    else
        ProcessSetupMenus();
}

void REventHandler::BecameTarget() { DispatchCommand(kCommandBecameTarget, this, nullptr); }
void REventHandler::ResignedTarget() { DispatchCommand(kCommandResignedTarget, this, nullptr); }

// Goes through the virtual QueueCommand, so an override of that receives posted commands as well.
void REventHandler::PostCommand(RCommandBase* command) { QueueCommand(command); }

void REventHandler::QueueCommand(RCommandBase* command) {
    if (REventHandler* next = NextHandler()) {
        next->QueueCommand(command);
        return;
    }
    if (command && command->ShouldFreeWhenDone()) delete command;
}

bool REventHandler::AllowsCommand(std::int32_t number) {
    REventHandler* next = NextHandler();
    return next ? next->AllowsCommand(number) : true;
}

void REventHandler::AddBehavior(RBehavior* behavior) {
    if (!behavior) return;
    // The owner is set before the behavior joins the chain, whether it becomes the first one or is
    // appended.
    behavior->SetOwner(this);
    if (!behaviors_)
        behaviors_ = behavior;
    else
        behaviors_->Append(behavior);
}

void REventHandler::RemoveBehavior(RBehavior* behavior) {
    if (!behaviors_ || !behavior) return;
    // Only removing the first behavior changes behaviors_; for the others the chain's own Remove
    // does the work.
    if (behavior != behaviors_) {
        behaviors_->Remove(behavior);
        return;
    }
    // The successor must be read before the behavior's links are cleared, or the rest of the chain
    // would be lost. Clearing them keeps the removed behavior from leading back into this chain
    // when the caller deletes it or adds it elsewhere.
    behaviors_ = behavior->GetNext();
    if (behaviors_) behaviors_->SetPrevious(nullptr);
    behavior->SetNext(nullptr);
    behavior->SetPrevious(nullptr);
    behavior->SetOwner(nullptr);
}

RBehavior* REventHandler::FirstEnabledBehavior() const {
    if (!behaviors_) return nullptr;
    return behaviors_->IsEnabled() ? behaviors_ : behaviors_->NextEnabled();
}

RBehavior* REventHandler::FindBehavior(RFourCharCode identifier) const {
    // If two behaviors share an identifier, the one nearer the front is found.
    for (RBehavior* behavior = behaviors_; behavior; behavior = behavior->GetNext())
        if (behavior->Identifier() == identifier) return behavior;
    return nullptr;
}

bool REventHandler::DispatchControlKey(REvent& event) {
    RBehavior* behavior = FirstEnabledBehavior();
    return behavior ? behavior->ProcessControlKey(event) : ProcessControlKey(event);
}

bool REventHandler::DispatchKeyDown(REvent& event) {
    RBehavior* behavior = FirstEnabledBehavior();
    return behavior ? behavior->ProcessKeyDown(event) : ProcessKeyDown(event);
}

bool REventHandler::DispatchKeyUp(REvent& event) {
    RBehavior* behavior = FirstEnabledBehavior();
    return behavior ? behavior->ProcessKeyUp(event) : ProcessKeyUp(event);
}

bool REventHandler::DispatchMenuCommand(std::int32_t number) {
    RBehavior* behavior = FirstEnabledBehavior();
    return behavior ? behavior->ProcessMenuCommand(number) : ProcessMenuCommand(number);
}

bool REventHandler::MakeTarget() {
    RApplication* application = Application();
    if (!application) RaiseError(kErrNilPointer, 0);
    // A handler that is already the target returns here, without being validated.
    if (application->GetTarget() == this) return true;
    // The change takes two steps: if B is the target and A asks, ResignTarget first makes the
    // application the target, then A is set. If B refuses, B stays the target.
    if (!ResignTarget()) return false;
    application->SetTarget(this);
    return true;
}

bool REventHandler::ResignTarget() {
    RApplication* application = Application();
    if (!application) RaiseError(kErrNilPointer, 0);
    // The one asked to resign is the application's current target, which need not be this handler.
    REventHandler* target = application->GetTarget();
    if (const std::int16_t code = target->ValidateBeforeResign(); code != 0) {
        target->ReportValidationError(code);
        return false;
    }
    application->SetTarget(application);
    return true;
}

bool REventHandler::IsTarget() const {
    const RApplication* application = Application();
    return application && application->GetTarget() == this;
}

std::int32_t REventHandler::NextIdleTime() const {
    // The handler's own enabled flag affects only its own time; the behaviors are asked even when
    // the handler is disabled.
    std::int32_t next = NextIdleTimeOf(lastIdleTick_, idleFrequency_, enabled_);
    for (const RBehavior* behavior = behaviors_; behavior; behavior = behavior->GetNext())
        next = std::min(next, behavior->NextIdleTime());
    return next;
}

void REventHandler::HandleIdle(std::int16_t phase) {
    // The behaviors first, from the first one whether it is enabled or not.
    if (behaviors_) behaviors_->HandleIdle(phase);
    if (idleFrequency_ == kNeverIdle || !IsEnabled()) return;
    // Only the continuing phase waits for the frequency; the begin and end phases reach Idle
    // whenever they come. A last tick of 0 also skips the wait, so the first continuing call runs
    // at once.
    if (phase == kIdleContinues && lastIdleTick_ != 0 && !IdleIsDue(lastIdleTick_, idleFrequency_)) return;
    // The clock restarts only when Idle reports no more work. With last 1000 and frequency 60, a
    // call at 1060 that answers false sets the tick anew; one that answers true leaves 1000, so
    // the next call is due immediately.
    if (!Idle(phase) && phase == kIdleContinues) lastIdleTick_ = IdleNow();
}
