// Framework timers: a callback called at an interval of framework ticks
// (seam::CurrentTicks, 16 ms each), driven by RunDueTimers from the platform
// layer's frame timer.
//
//     new RTimer(5, Blink, view);    // Blink(timer, view) about every 80 ms
//
// A timer lives on the heap and in the program-wide list gTimers until it is
// deleted; a callback that answers false deletes its own timer. A timer
// without a callback only moves its due tick on.
#pragma once

#include <cstdint>

#include "core/ptr_list.h"

class RTimer {
  public:
    using Callback = bool (*)(RTimer* timer, void* data);

    // Due at now + interval; appended to gTimers (which it creates when needed).
    RTimer(std::uint32_t interval, Callback callback, void* data);
    // Leaves gTimers, which is freed when this was its last timer.
    ~RTimer();
    RTimer(const RTimer&) = delete;
    RTimer& operator=(const RTimer&) = delete;

    // When the due tick lies before now: calls the callback; an answer of
    // false deletes this timer and answers false (nothing more happens).
    // Otherwise the due tick becomes now + interval. Then gEarliestDue is
    // lowered to the due tick. Answers true while the timer lives.
    bool FireIfDue(std::uint32_t now);

    std::uint32_t Interval() const { return interval_; }
    std::uint32_t DueTick() const { return due_; }
    void* Data() const { return data_; }

  private:
    std::uint32_t interval_ = 0;
    std::uint32_t due_ = 0;
    Callback callback_ = nullptr;
    void* data_ = nullptr;
};

// Every live timer, in creation order; nil while there is none.
extern RPtrList* gTimers;
// A lower bound of the due ticks of all timers (0xFFFFFFFF when none is known).
extern std::uint32_t gEarliestDue;

// Offers every timer FireIfDue(now) in list order once the clock has passed
// gEarliestDue. Survives callbacks that create or delete timers. A failure
// raised by a callback leaves the walk with gEarliestDue recomputed, so that
// the other timers keep firing.
void RunDueTimers();
