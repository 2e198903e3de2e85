// The tick clock: milliseconds since the stand-in was loaded, or a value a
// test has set (the clock then stands still until the test moves it).

#include <ctime>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constinit bool gClockSet = false;
constinit DWORD gSetTicks = 0;
constinit bool gStarted = false;
constinit std::uint64_t gStartMs = 0;

std::uint64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace

DWORD WINAPI GetTickCount() {
    if (gClockSet) return gSetTicks;
    const std::uint64_t now = MonotonicMs();
    if (!gStarted) {
        gStarted = true;
        gStartMs = now;
    }
    return static_cast<DWORD>(now - gStartMs);  // wraps after 49.7 days, as the count does
}

void WinTestSetTickCount(DWORD milliseconds) {
    gClockSet = true;
    gSetTicks = milliseconds;
}

void WinTestAdvanceTickCount(DWORD milliseconds) {
    if (!gClockSet) WinTestSetTickCount(GetTickCount());
    gSetTicks += milliseconds;
}

void WinTestReleaseTickCount() {
    gClockSet = false;
}

bool WinTestTickCountStopped() { return gClockSet; }
