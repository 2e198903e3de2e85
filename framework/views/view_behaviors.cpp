/*
 * Keys reach these behaviors before the owner handles them, and become either a growing prefix
 * passed to the owner or a new keyboard target. MoveTarget runs each Tab search: it clears the
 * search state, lets SearchRoots hand roots to SearchView, picks a result and clears the state
 * again. The candidates and passedTarget_ live in the object, so they carry over through the
 * recursion and from one root to the next.
 */
#include "framework/views/view_behaviors.h"

#include "core/object_stream.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/views/key_codes.h"
#include "framework/views/view.h"

KESTRIN_REGISTER_CLASS(RTypeAheadBehavior, "RTypeAheadBehavior");
KESTRIN_REGISTER_CLASS(RViewTabBehavior, "RViewTabBehavior");

namespace {


}  // namespace

// ---- Type-ahead -------------------------------------------------------------------------

bool RTypeAheadBehavior::ProcessKeyDown(REvent& event) {
    const std::uint16_t c = event.character;
    if (event.IsAltKeyDown() || event.IsContextClick() || c < 32 || c > 127) return RBehavior::ProcessKeyDown(event);
    // The clock wraps: the difference is taken in 32 bits.
    const auto elapsed = static_cast<std::int32_t>(event.time - static_cast<std::uint32_t>(lastKeyTime_));
    // With the last key at 0xFFFFFFFB and this one at 5, the difference is 10, below the default
    // 60, so the prefix grows across the wrap.
    if (elapsed >= timeout_) {
        prefix_ = "";
        prefix_.AppendChar(c);
    } else {
        prefix_.AppendChar(c);
    }
    SelectByPrefix(prefix_);
    lastKeyTime_ = static_cast<std::int32_t>(event.time);
    return true;
}

void RTypeAheadBehavior::SelectByPrefix(const RString& prefix) {
    if (REventHandler* owner = Owner()) owner->ExtraHook(const_cast<RString*>(&prefix));
}

// ---- Tab ----------------------------------------------------------------------------------

bool RTabBehavior::ProcessKeyDown(REvent& event) {
    if (event.character != kKeyTab) return RBehavior::ProcessKeyDown(event);
    MoveTarget(event.IsShiftKeyDown());
    return true;
}

void RTabBehavior::MoveTarget(bool backward) {
    ResetSearch();
    SearchRoots(backward);
    // Copied before the reset below clears both fields.
    RView* candidate = nextCandidate_ ? nextCandidate_ : firstCandidate_;
    ResetSearch();
    // A target that refuses to resign keeps the target; nothing is revealed then.
    if (candidate && candidate->MakeTarget()) candidate->Reveal(true);
}

void RTabBehavior::ResetSearch() {
    firstCandidate_ = nextCandidate_ = nullptr;
    passedTarget_ = 0;
}

void RTabBehavior::SearchView(RView* view, bool backward) {
    if (!view || !view->TabsIntoSubviews()) return;
    RApplication* application = Application();
    const REventHandler* target = application ? application->GetTarget() : nullptr;
    const std::int32_t count = view->SubviewCount();
    for (std::int32_t n = 0; n < count && !nextCandidate_; ++n) {
        // Subviews count from 1: with three, forward visits 1, 2, 3 and backward 3, 2, 1.
        RView* sub = view->SubviewAt(backward ? count - n : n + 1);
        const bool candidate = sub->IsEnabled() && sub->IsShownInTree() && sub->CanBeTarget();
        if (candidate && !firstCandidate_) firstCandidate_ = sub;
        // The target may already be firstCandidate_, so a lone candidate is found again.
        if (sub == target) {
            passedTarget_ = 1;
        } else if (passedTarget_ && candidate) {
            nextCandidate_ = sub;
            return;
        }
        if (descend_) SearchView(sub, backward);
    }
}

void RViewTabBehavior::SearchRoots(bool backward) {
    if (auto* view = dynamic_cast<RView*>(Owner())) SearchView(view, backward);
}
