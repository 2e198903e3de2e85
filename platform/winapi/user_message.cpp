// The message queue of the program's thread and the input state that
// GetAsyncKeyState and GetSystemMetrics report. Headless, input comes only
// from tests: they post messages and hold keys and buttons down.

#include <algorithm>
#include <bitset>
#include <deque>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

struct InputState {
    std::deque<MSG> queue;
    std::bitset<256> keysDown;
    bool swapButtons = false;
    POINT cursor;
};

// Built on first use and never destroyed, as the window table is.
InputState& Input() {
    static InputState& state = *new InputState;
    return state;
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window && message.hwnd != window) return false;
    if (first == 0 && last == 0) return true;
    return message.message >= first && message.message <= last;
}

}  // namespace

namespace user_internal {

void DropWindowMessages(const Window* window) {
    auto& queue = Input().queue;
    const HWND handle = const_cast<Window*>(window);
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const MSG& m) { return m.hwnd == handle; }),
                queue.end());
}

bool SwapButtons() { return Input().swapButtons; }

}  // namespace user_internal

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!user_internal::FindWindowRecord(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG posted;
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = GetTickCount();
    posted.pt = Input().cursor;
    Input().queue.push_back(posted);
    return TRUE;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    auto& queue = Input().queue;
    const auto found = std::find_if(queue.begin(), queue.end(),
                                    [&](const MSG& m) { return Matches(m, window, first, last); });
    if (found == queue.end()) return FALSE;
    if (message) *message = *found;
    if (remove & PM_REMOVE) queue.erase(found);
    return TRUE;
}

SHORT WINAPI GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    return Input().keysDown.test(static_cast<size_t>(key)) ? static_cast<SHORT>(0x8000) : 0;
}

SIZE_T WinTestQueuedMessageCount() { return Input().queue.size(); }

void WinTestClearMessages() { Input().queue.clear(); }

void WinTestSetKeyDown(int key, bool down) {
    if (key >= 0 && key <= 255) Input().keysDown.set(static_cast<size_t>(key), down);
}

void WinTestReleaseAllKeys() { Input().keysDown.reset(); }

void WinTestSetSwapButtons(bool swapped) { Input().swapButtons = swapped; }

void WinTestSetCursorPosition(LONG x, LONG y) {
    Input().cursor.x = x;
    Input().cursor.y = y;
}
