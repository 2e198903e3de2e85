// The message-filter hooks of the program's thread, the fault injection of
// the USER calls and the counts tests check for leaks.

#include <algorithm>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Derives from HHOOK__, so the record's own address serves as the handle and lookups compare
// pointers.
struct HookRecord : HHOOK__ {
    int type = 0;
    HOOKPROC procedure = nullptr;
};

struct HookState {
    std::vector<std::unique_ptr<HookRecord>> hooks;  // the newest first
};

// Allocated once and never freed, so the list stays usable while other static objects are
// destroyed.
HookState& Hooks() {
    static HookState& state = *new HookState;
    return state;
}

HookRecord* FindHook(HHOOK handle) {
    for (auto& hook : Hooks().hooks)
        if (hook.get() == handle) return hook.get();
    return nullptr;
}

// Calls the hooks after `from` (nil: from the newest) until one answers.
LRESULT CallFrom(const HookRecord* from, int code, WPARAM wParam, LPARAM lParam) {
    auto& hooks = Hooks().hooks;
    size_t at = 0;
    if (from) {
        while (at < hooks.size() && hooks[at].get() != from) ++at;
        ++at;
    }
    if (at >= hooks.size()) return 0;
    // Runs a single procedure; the chain goes on only if that one calls CallNextHookEx. With hooks
    // C, B, A and `from` B, the search stops at 1, steps to 2 and A runs. Past the oldest hook the
    // answer is 0, meaning not filtered.
    return hooks[at]->procedure(code, wParam, lParam);
}

// The next `skip` calls go through, then `count` calls fail, then calls go through again.
struct Fault {
    int skip = 0;
    int count = 0;
};

// Sizes the array that WinTestUserCall values index unchecked, so it must grow with that
// enumeration.
constexpr int kUserCalls = 4;

Fault* Faults() {
    static Fault faults[kUserCalls];
    return faults;
}

}  // namespace

namespace user_internal {

// The hook gets a pointer to the caller's own message, so changes it makes are seen by the caller.
// True means a hook claimed the message.
bool CallMessageFilter(MSG& message, int code) {
    if (Hooks().hooks.empty()) return false;
    return CallFrom(nullptr, code, 0, reinterpret_cast<LPARAM>(&message)) != 0;
}

// Each query uses up one step of the plan: with skip 2 and count 1, the first two calls pass, the
// third fails and the fourth passes.
bool UserCallFails(WinTestUserCall call) {
    Fault& fault = Faults()[static_cast<int>(call)];
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    if (fault.count > 0) {
        --fault.count;
        return true;
    }
    return false;
}

long LiveHooks() { return static_cast<long>(Hooks().hooks.size()); }

}  // namespace user_internal

using namespace user_internal;

HHOOK WINAPI SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE, DWORD) {
    // The program has one thread with a queue: every filter is that thread's.
    if (type != WH_MSGFILTER || !procedure) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (UserCallFails(WinTestUserCall::kSetWindowsHookEx)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto hook = std::make_unique<HookRecord>();
    hook->type = type;
    hook->procedure = procedure;
    HookRecord* made = hook.get();
    auto& hooks = Hooks().hooks;
    // Goes in front, which keeps the newest-first order CallFrom relies on. `made` was taken
    // earlier because the move empties `hook`.
    hooks.insert(hooks.begin(), std::move(hook));
    return made;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK handle) {
    auto& hooks = Hooks().hooks;
    const auto found = std::find_if(hooks.begin(), hooks.end(), [&](const auto& h) { return h.get() == handle; });
    if (found == hooks.end()) {
        SetLastError(ERROR_INVALID_HOOK_HANDLE);
        return FALSE;
    }
    // Erasing frees the record, so the handle is dead from here on.
    hooks.erase(found);
    return TRUE;
}

// An unknown handle answers 0, the same as the end of the chain.
LRESULT WINAPI CallNextHookEx(HHOOK handle, int code, WPARAM wParam, LPARAM lParam) {
    const HookRecord* from = FindHook(handle);
    if (!from) return 0;
    return CallFrom(from, code, wParam, lParam);
}

BOOL WINAPI CallMsgFilterA(LPMSG message, int code) {
    if (!message) return FALSE;
    return CallMessageFilter(*message, code) ? TRUE : FALSE;
}

// Replaces any earlier plan for this call; negative numbers count as zero.
void WinTestFailUserCall(WinTestUserCall call, int skip, int count) {
    Fault& fault = Faults()[static_cast<int>(call)];
    fault.skip = std::max(0, skip);
    fault.count = std::max(0, count);
}

void WinTestClearUserFailures() {
    for (int i = 0; i < kUserCalls; ++i) Faults()[i] = Fault{};
}

WinTestUserCounts WinTestGetUserCounts() {
    WinTestUserCounts counts;
    counts.windows = LiveProgramWindows();
    counts.classes = LiveProgramClasses();
    counts.timers = LiveTimers();
    counts.hooks = LiveHooks();
    return counts;
}
