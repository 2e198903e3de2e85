// The chain of event handlers: every object that takes part in event and
// command handling is an REventHandler, linked upwards through its next
// handler to the application, which ends the chain.
//
// The one walk, for every dispatchable input (commands, keys, control keys,
// menu commands, menu set-up): a handler offers the input to its first
// enabled behavior, which passes it along the enabled behaviors of the chain
// (behavior.h) and, at the end of the chain, to the handler's own ProcessX;
// a handler's ProcessX passes it on to its next handler's DispatchX. Tool
// changes skip the behaviors (DispatchToolChange calls ProcessToolChange).
//
// Answers at the end of the chain (no next handler): key-down and control
// keys true, key-up and menu commands false, tool changes and AllowsCommand
// true; a queued command is deleted when it frees itself.
//
// Ownership: a handler owns its behaviors (the first one, which owns the
// rest of its chain); the next handler is borrowed.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/rect.h"

class RApplication;
class RBehavior;
class RCommandBase;
class RResourceDataStream;
class REvent;
class RWindow;

inline constexpr std::int32_t kNeverIdle = 32767;

// Numbers a handler sends about itself (through its own DispatchCommand).
inline constexpr std::int32_t kCommandLostWindowTarget = 25;
inline constexpr std::int32_t kCommandBecameTarget = 26;
inline constexpr std::int32_t kCommandResignedTarget = 27;

// Idle phases.
inline constexpr std::int16_t kIdleBegins = 0;
inline constexpr std::int16_t kIdleContinues = 1;
inline constexpr std::int16_t kIdleEnds = 2;

class REventHandler : public RObject {
public:
    REventHandler() = default;
    // Clears the next handler and deletes the behaviors.
    ~REventHandler() override;

    // The identifier, enabled flag, idle frequency (big-endian) and a count
    // of behavior references (0 or less: none), each non-nil one added. The
    // stream must be a resource data stream (-1 otherwise).
    void Read(RStream& stream) override;
    virtual void Shutdown() {}
    virtual REventHandler* NextHandler() { return next_; }
    // True when more idle work is pending.
    virtual bool Idle(std::int16_t phase);
    virtual void ProcessCommand(std::int32_t number, RObject* source, void* data);
    // A nil source becomes the application.
    virtual void DispatchCommand(std::int32_t number, RObject* source, void* data);
    virtual bool ProcessToolChange(std::int16_t previousTool, std::int16_t newTool);
    virtual bool IsEnabled() { return enabled_; }
    virtual bool ProcessKeyDown(REvent& event);
    virtual bool ProcessKeyUp(REvent& event);
    virtual bool ProcessControlKey(REvent& event);
    virtual bool ProcessMenuCommand(std::int32_t number);
    virtual void ProcessSetupMenus();
    virtual void DispatchSetupMenus();
    virtual bool CanBeTarget() { return false; }
    // An error code; 0 lets the handler give up being the target.
    virtual std::int16_t ValidateBeforeResign() { return 0; }
    virtual void ReportValidationError(std::int16_t) {}
    virtual void BecameTarget();
    virtual void ResignedTarget();
    virtual void Reveal(std::int32_t) {}
    virtual void ExtraHook(void*) {}
    virtual void GetIdentifier(RFourCharCode& code) { code = identifier_; }
    virtual void PostCommand(RCommandBase* command);
    // Passes it up; at the end of the chain the command is deleted when it
    // frees itself, else dropped.
    virtual void QueueCommand(RCommandBase* command);
    virtual bool AllowsCommand(std::int32_t number);
    virtual RWindow* GetWindow() { return nullptr; }

    // ---- Linking, behaviors, targets, idle.
    void SetNextHandler(REventHandler* handler) { next_ = handler; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    void SetIdleFrequency(std::int32_t ticks) { idleFrequency_ = ticks; }
    std::int32_t IdleFrequency() const { return idleFrequency_; }
    void SetIdentifier(RFourCharCode code) { identifier_ = code; }
    RFourCharCode Identifier() const { return identifier_; }

    // Takes the behavior over (nil is ignored): the first, or appended.
    void AddBehavior(RBehavior* behavior);
    // Unlinks the behavior (not deleted; the caller takes it back).
    void RemoveBehavior(RBehavior* behavior);
    RBehavior* GetBehaviors() const { return behaviors_; }
    RBehavior* FirstEnabledBehavior() const;
    // Enabled or not; nil when none has the identifier.
    RBehavior* FindBehavior(RFourCharCode identifier) const;

    bool DispatchControlKey(REvent& event);
    bool DispatchKeyDown(REvent& event);
    bool DispatchKeyUp(REvent& event);
    bool DispatchMenuCommand(std::int32_t number);
    bool DispatchToolChange(std::int16_t previousTool, std::int16_t newTool) {
        return ProcessToolChange(previousTool, newTool);
    }

    // False when the current target refuses to resign (its report is called).
    bool MakeTarget();
    bool ResignTarget();
    bool IsTarget() const;

    std::int32_t NextIdleTime() const;
    void HandleIdle(std::int16_t phase);

    void LoseWindowTarget() { DispatchCommand(kCommandLostWindowTarget, this, nullptr); }
    void GainWindowTarget() {}

private:
    RFourCharCode identifier_{FourCharCode("    ")};
    REventHandler* next_ = nullptr;
    RBehavior* behaviors_ = nullptr;
    std::int32_t idleFrequency_ = kNeverIdle;
    std::int32_t lastIdleTick_ = 0;
    bool enabled_ = true;
};

// The fields handlers and behaviors both read from a view resource after
// their object's own: identifier, enabled byte and idle frequency
// (big-endian). The stream must be a resource data stream (-1 otherwise); it
// is answered for what follows.
RResourceDataStream& ReadIdleFields(RStream& stream, RFourCharCode& identifier, bool& enabled,
                                    std::int32_t& frequency);

// The application that ends every chain: set while one exists.
RApplication* Application();
void SetApplication(RApplication* application);

// Whether `ticks` have passed since `last` (0: never), and the next time, by
// the frequency rule the handlers and behaviors share.
bool IdleIsDue(std::int32_t last, std::int32_t frequency);
std::int32_t NextIdleTimeOf(std::int32_t last, std::int32_t frequency, bool enabled);
std::int32_t IdleNow();
