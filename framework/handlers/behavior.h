// Behaviors: small objects on a handler's chain that see its events and
// commands before the handler does (event_handler.h gives the walk).
//
// A handler's behaviors form a doubly linked chain, each owning the rest of
// the chain behind it. Operations ProcessControlKey to ProcessSetupMenus go
// from a behavior to the next enabled one and, at the end of the chain, to
// the owner's own processing; PreviewMouseDown to PreviewEvent are seen by
// behaviors only and answer their default at the end. A behavior that takes
// an input answers without calling the base operation.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "core/rect.h"
#include "core/rstring.h"

class REvent;
class REventHandler;
class RView;

class RBehavior : public RObject {
public:
    RBehavior() = default;
    explicit RBehavior(RFourCharCode identifier) : identifier_(identifier) {}
    // Deletes the rest of the chain behind it.
    ~RBehavior() override;

    // The identifier, enabled flag and idle frequency (big-endian); the
    // stream must be a resource data stream (-1 otherwise).
    void Read(RStream& stream) override;
    virtual void SetIdleFrequency(std::int32_t ticks) { idleFrequency_ = ticks; }
    virtual std::int32_t NextIdleTime() const;
    // Its own idle when due, then the next enabled behavior's.
    virtual void HandleIdle(std::int16_t phase);
    virtual bool Idle(std::int16_t phase);
    virtual void SetNext(RBehavior* behavior) { next_ = behavior; }
    virtual void SetPrevious(RBehavior* behavior) { previous_ = behavior; }
    virtual RBehavior* GetNext() const { return next_; }
    virtual RBehavior* NextEnabled() const;
    virtual void SetOwner(REventHandler* owner) { owner_ = owner; }
    virtual bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Neither insertion sets the owner; nothing happens when `existing` is
    // not in the chain from this behavior on.
    virtual void InsertBefore(RBehavior* behavior, RBehavior* existing);
    virtual void InsertAfter(RBehavior* behavior, RBehavior* existing);
    virtual void Append(RBehavior* behavior);
    // Unlinks it (not deleted) and clears its links and owner.
    virtual void Remove(RBehavior* behavior);

    virtual bool ProcessControlKey(REvent& event);
    virtual void ProcessCommand(std::int32_t number, RObject* source, void* data);
    virtual bool ProcessKeyDown(REvent& event);
    virtual bool ProcessKeyUp(REvent& event);
    virtual bool ProcessMenuCommand(std::int32_t number);
    virtual void ProcessSetupMenus();
    virtual bool PreviewMouseDown(RPoint16 where, REvent* event, RPoint16 hysteresis);
    virtual bool ChainHook3(void* first, void* second, void* third);
    virtual void DrawHook(void* value);
    virtual bool CursorHook(RPoint16 point);
    // True when the behavior took the event.
    virtual bool PreviewEvent(REvent& event);

    RFourCharCode Identifier() const { return identifier_; }
    REventHandler* Owner() const { return owner_; }
    RBehavior* Previous() const { return previous_; }
    std::int32_t IdleFrequency() const { return idleFrequency_; }

private:
    RFourCharCode identifier_{FourCharCode("    ")};
    REventHandler* owner_ = nullptr;
    bool enabled_ = true;
    RBehavior* previous_ = nullptr;
    RBehavior* next_ = nullptr;
    std::int32_t idleFrequency_ = 32767;
    std::int32_t lastIdleTick_ = 0;
};

// The application's tooltip behavior (`ttip`, idle every 10 ticks): a tip
// asked for with a tick is shown once the mouse has stayed more than 30 ticks
// inside its rectangle (left and top included), and hidden when the mouse
// leaves it.
class RToolTipBehavior final : public RBehavior {
public:
    static constexpr std::uint32_t kIdentifier = FourCharCode("ttip");
    static constexpr std::int32_t kDelay = 30;
    RToolTipBehavior();
    ~RToolTipBehavior() override;

    // The rectangle in the view's coordinates; its screen rectangle comes
    // from the view's window. Tick 0 shows the tip at once. The same view and
    // rectangle again change nothing; an empty rectangle is always new.
    void RequestTip(RView* view, const RRect16& rect, const RString& text, std::uint32_t tick);
    // Hides the tip; with `restart` the request tick becomes now.
    void CancelTip(bool restart);
    bool Idle(std::int16_t phase) override;

    // The local-to-screen conversion of a view's rectangle: the identity
    // until views exist (the windows issue gives it the view's window).
    using ToScreenFn = void (*)(RView* view, RRect16& rect);
    static ToScreenFn ToScreen;

    bool Pending() const { return pending_; }
    const RRect16& ScreenRect() const { return screenRect_; }

private:
    void Show();
    std::uint32_t requestTick_ = 0;
    RString63 text_;
    RRect16 screenRect_{};
    RRect16 viewRect_{-1, -1, -1, -1};
    bool pending_ = false;
    RView* view_ = nullptr;
};
