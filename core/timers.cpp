/*
 * Timers put themselves in a shared list, created for the first and freed with the last, and
 * gEarliestDue lets a frame with nothing due return after one comparison. Construction and firing
 * lower that bound; removing the timer that holds it, or a failing callback, has it recomputed
 * from the list. A walk resets it and rebuilds it from the timers it visits.
 */
#include "core/timers.h"

#include "core/failure_frames.h"
#include "core/seams.h"

constexpr std::uint32_t kNoDueTick = 0xFFFFFFFFu;

constinit RPtrList* gTimers = nullptr;
constinit std::uint32_t gEarliestDue = kNoDueTick;

namespace {

RTimer* TimerAt(std::int32_t i) {
    return static_cast<RTimer*>(gTimers->At(i));
}

void RecomputeEarliestDue() {
    gEarliestDue = kNoDueTick;
    if (!gTimers) return;
    for (std::int32_t i = 1; i <= gTimers->Count(); ++i) {
        if (TimerAt(i)->DueTick() < gEarliestDue) gEarliestDue = TimerAt(i)->DueTick();
    }
}

}  // namespace

RTimer::RTimer(std::uint32_t interval, Callback callback, void* data)
    : interval_(interval), due_(seam::CurrentTicks() + interval), callback_(callback), data_(data) {
    const bool created = gTimers == nullptr;
    if (created) gTimers = new RPtrList;
    RGuarded([&] { gTimers->Append(this); },
             [&](RFailureFrame& frame) {
                 // A list made just for this timer goes too, so that no empty list stays behind.
                 if (created) {
                     delete gTimers;
                     gTimers = nullptr;
                 }
                 RaiseError(frame.error, frame.message);
             });
    if (due_ < gEarliestDue) gEarliestDue = due_;
}

RTimer::~RTimer() {
    if (!gTimers) return;
    gTimers->Remove(this);
    if (gTimers->IsEmpty()) {
        delete gTimers;
        gTimers = nullptr;
        gEarliestDue = kNoDueTick;
    } else if (due_ == gEarliestDue) {
        RecomputeEarliestDue();
    }
}

bool RTimer::FireIfDue(std::uint32_t now) {
    if (due_ < now) {
        if (callback_ && !callback_(this, data_)) {
            // No member may be touched after this, hence the immediate return.
            delete this;
            return false;
        }
        // Counted from now, so missed intervals are not made up: interval 5, due 100, now 130
        // gives 135.
        due_ = now + interval_;
    }
    if (due_ < gEarliestDue) gEarliestDue = due_;
    return true;
}

void RunDueTimers() {
    if (!gTimers) return;
    const std::uint32_t now = seam::CurrentTicks();
    if (now <= gEarliestDue) return;
    gEarliestDue = kNoDueTick;
    RGuarded(
        [&] {
            // By position: a timer that deleted itself leaves its successor at
            // its place; one that survived is found again, in case its callback
            // removed timers before it.
            std::int32_t i = 1;
            // gTimers is read afresh at each step, since deleting the last timer frees the list.
            while (gTimers && i <= gTimers->Count()) {
                RTimer* timer = TimerAt(i);
                if (timer->FireIfDue(now)) {
                    const std::int32_t at = gTimers->IndexOf(timer);
                    i = (at > 0 ? at : i) + 1;
                }
            }
        },
        [](RFailureFrame& frame) {
            RecomputeEarliestDue();
            RaiseError(frame.error, frame.message);
        });
}
