// Timers: window timers named by window and id, thread timers with ids of
// their own. A timer's WM_TIMER is made when it is due and nothing else
// waits, once however late; its period runs on from the due time.

#include <algorithm>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    DWORD period = 0;
    DWORD due = 0;
    TIMERPROC procedure = nullptr;
    unsigned long long order = 0;  // setting order, which breaks ties between equal due times
};

struct TimerState {
    std::vector<Timer> timers;
    UINT_PTR nextThreadId = 1;
    unsigned long long nextOrder = 0;
    DWORD lookedAt = 0;  // when the queue last looked for a due timer
};

TimerState& Timers() {
    static TimerState& state = *new TimerState;
    return state;
}

// Whether `a` is due before `b` (times compared as they wrap).
bool Earlier(const Timer& a, const Timer& b) {
    const LONG difference = static_cast<LONG>(a.due - b.due);
    return difference < 0 || (difference == 0 && a.order < b.order);
}

}  // namespace

namespace user_internal {

bool TakeDueTimer(MSG& message, HWND window, UINT first, UINT last, bool remove) {
    const DWORD now = GetTickCount();
    Timers().lookedAt = now;
    if (!(first == 0 && last == 0) && (WM_TIMER < first || WM_TIMER > last)) return false;
    auto& timers = Timers().timers;
    Timer* chosen = nullptr;
    for (Timer& timer : timers) {
        if (window && timer.window != window) continue;
        if (static_cast<LONG>(now - timer.due) < 0) continue;
        if (!chosen || Earlier(timer, *chosen)) chosen = &timer;
    }
    if (!chosen) return false;
    message.hwnd = chosen->window;
    message.message = WM_TIMER;
    message.wParam = chosen->id;
    message.lParam = reinterpret_cast<LPARAM>(chosen->procedure);
    message.time = now;
    message.pt = CursorPosition();
    if (remove) {
        // Once however late: the next due time is the first one after now in the timer's own rhythm.
        const DWORD period = std::max<DWORD>(chosen->period, 1);
        const DWORD late = now - chosen->due;
        chosen->due += (late / period + 1) * period;
        chosen->order = Timers().nextOrder++;
    }
    return true;
}

bool NextTimerDue(DWORD& due) {
    // Timers still to come end a wait, and so does one that fell due after
    // the queue last looked (while the caller was on its way to the wait),
    // which the next look takes. One that was due when the queue looked was
    // left out by the filters, and will not end the wait either.
    const DWORD now = GetTickCount();
    const DWORD looked = Timers().lookedAt;
    const Timer* first = nullptr;
    for (const Timer& timer : Timers().timers)
        if ((static_cast<LONG>(timer.due - now) > 0 || static_cast<LONG>(timer.due - looked) > 0) &&
            (!first || Earlier(timer, *first)))
            first = &timer;
    if (!first) return false;
    due = first->due;
    return true;
}

bool IsTimerProcedure(LPARAM procedure) {
    for (const Timer& timer : Timers().timers)
        if (reinterpret_cast<LPARAM>(timer.procedure) == procedure) return true;
    return false;
}

void DropWindowTimers(const Window* window) {
    auto& timers = Timers().timers;
    const HWND handle = const_cast<Window*>(window);
    timers.erase(std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == handle; }),
                 timers.end());
}

long LiveTimers() { return static_cast<long>(Timers().timers.size()); }

}  // namespace user_internal

using namespace user_internal;

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (window && !FindWindowRecord(window)) return 0;
    if (UserCallFails(WinTestUserCall::kSetTimer)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    TimerState& state = Timers();
    // Windows raises periods below 10 ms to 10 ms.
    const DWORD period = std::max<DWORD>(elapse, 10);
    if (!window) {
        id = state.nextThreadId++;
        if (state.nextThreadId == 0) state.nextThreadId = 1;
    }
    Timer* timer = nullptr;
    if (window)
        for (Timer& each : state.timers)
            if (each.window == window && each.id == id) timer = &each;
    if (!timer) {
        state.timers.push_back(Timer{});
        timer = &state.timers.back();
    }
    timer->window = window;
    timer->id = id;
    timer->period = period;
    timer->due = GetTickCount() + period;
    timer->procedure = procedure;
    timer->order = state.nextOrder++;
    return window ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    auto& timers = Timers().timers;
    const auto found = std::find_if(timers.begin(), timers.end(),
                                    [&](const Timer& t) { return t.window == window && t.id == id; });
    if (found == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(found);
    return TRUE;
}
