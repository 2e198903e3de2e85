/*
 * Picks the windows a Tab search visits and puts the behavior's factory into the application's
 * slots during static initialisation.
 */
#include "framework/windows/application_tab_behavior.h"

#include "framework/handlers/application.h"
#include "framework/seams.h"
#include "framework/windows/window.h"

namespace {

RBehavior* MakeApplicationTabBehavior() { return new RApplicationTabBehavior; }

const bool gTabBehaviorFilled = [] {
    ApplicationUnitSlots().makeTabBehavior = MakeApplicationTabBehavior;
    return true;
}();

}  // namespace

void RApplicationTabBehavior::SearchRoots(bool backward) {
    RApplication* application = Application();
    if (!application) return;
    if (RWindow* window = application->GetTarget()->GetWindow()) {
        SearchView(window, backward);
        // The search ends here even when this window gave no candidate; other windows are not
        // tried.
        return;
    }
    RWindow* front = application->FrontWindow();
    if (!front) return;
    if (front->IsModal()) {
        SearchView(front, backward);
        return;
    }
    // NextCandidate is tested before each window, so the walk stops as soon as one has supplied a
    // candidate.
    for (RWindow* window = front; window && !NextCandidate(); window = seam::NextWindowBehind(window))
        SearchView(window, backward);
}
