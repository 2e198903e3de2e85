// Keyboard conveniences for views, as behaviors (they see their owner's keys
// first): RTypeAheadBehavior collects the characters typed in quick
// succession and hands the prefix to its owner (a table or list selects a
// matching row); the Tab behaviors move the keyboard target to the next view
// that can take it on Tab, to the previous one on Shift+Tab, cycling.
//
// The Tab search walks the tree depth first, each view before its subviews
// (the subviews from the last when going backward), entering a subtree only
// through a view whose TabsIntoSubviews holds. A candidate is enabled (so not
// dimmed), shown in its tree and able to be the target. The first candidate
// after the current target wins; when none follows it (or there is no target
// in the roots), the first candidate of the walk does.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/handlers/behavior.h"

class RView;

// Ticks after which a key starts a new prefix.
inline constexpr std::int32_t kTypeAheadTimeout = 60;

class RTypeAheadBehavior : public RBehavior {
public:
    // Keys with Alt or the context-click flag, and characters outside
    // 32..127, go on; others extend (or, after the timeout, restart) the
    // prefix, which goes to SelectByPrefix.
    bool ProcessKeyDown(REvent& event) override;

    // ---- Own operations.
    // The owner's ExtraHook gets the prefix (an RString*); nothing without an owner.
    virtual void SelectByPrefix(const RString& prefix);
    virtual void SetTimeout(std::int32_t ticks) { timeout_ = ticks; }

    const RString& Prefix() const { return prefix_; }
    std::int32_t Timeout() const { return timeout_; }

private:
    std::int32_t timeout_ = kTypeAheadTimeout;
    std::int32_t lastKeyTime_ = 0;
    RString63 prefix_;
};

// The Tab search shared by the view's and the application's Tab behaviors;
// they differ only in the roots they search.
class RTabBehavior : public RBehavior {
public:
    // Tab (9): MoveTarget, backward with Shift; other keys go on.
    bool ProcessKeyDown(REvent& event) override;

    // ---- Own operations.
    // The found view becomes the application's target and is revealed.
    virtual void MoveTarget(bool backward);
    virtual void ResetSearch();
    virtual void SearchView(RView* view, bool backward);
    // Nothing in the base.
    virtual void SearchRoots(bool) {}

    RView* FirstCandidate() const { return firstCandidate_; }
    RView* NextCandidate() const { return nextCandidate_; }
    void SetDescend(bool on) { descend_ = on ? 1 : 0; }

private:
    std::uint8_t descend_ = 1;
    std::uint8_t passedTarget_ = 0;
    RView* firstCandidate_ = nullptr;
    RView* nextCandidate_ = nullptr;
};

// Tab cycles through the views inside the view or window that owns it.
class RViewTabBehavior : public RTabBehavior {
public:
    void SearchRoots(bool backward) override;
};
