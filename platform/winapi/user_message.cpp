// The message queue of the program's thread and the loop around it: posted
// and input messages in arrival order, then WM_QUIT, WM_PAINT and WM_TIMER;
// the wait for the next message; translation, dispatch and the turn of the
// stand-in's own modal loops.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include <time.h>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Keeps one queue for the program and hands its messages out in priority order. Posted messages
// and input are appended as entries. PeekMessageA takes the first match, and only when there is
// none does it make up WM_QUIT, WM_PAINT or WM_TIMER from pending state. GetMessageA and the modal
// turns are built on it and wait for the next timer or the display when it finds nothing. Removing
// a message also records its time and position and, for input, applies the key state, so that
// state follows what the program has read, not what has arrived.
struct Queued {
    MSG message;
    int keyVk = 0;  // the key or button whose state the message carries
    bool keyDown = false;
    bool input = false;
};

struct QueueState {
    std::deque<Queued> queue;
    bool quitPending = false;
    int quitCode = 0;
    LONG lastTime = 0;
    DWORD lastPos = 0;
};

// Built on first use and never destroyed, as the window table is.
QueueState& Queue() {
    static QueueState& state = *new QueueState;
    return state;
}

// The pair 0, 0 means no filter. Any other pair is an inclusive range, so 0x0100 to 0x0108 lets
// 0x0108 through, and a first above last matches nothing.
bool InRange(UINT message, UINT first, UINT last) {
    if (first == 0 && last == 0) return true;
    return message >= first && message <= last;
}

bool Matches(const MSG& message, HWND window, UINT first, UINT last) {
    if (window && message.hwnd != window) return false;
    return InRange(message.message, first, last);
}

MSG Stamped(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG made;
    made.hwnd = window;
    made.message = message;
    made.wParam = wParam;
    made.lParam = lParam;
    made.time = GetTickCount();
    made.pt = user_internal::CursorPosition();
    return made;
}

void Taken(const MSG& message) {
    QueueState& queue = Queue();
    queue.lastTime = static_cast<LONG>(message.time);
    // x goes in the low word and y in the high word. An x of -5 is stored as 0xFFFB, so a reader
    // must sign-extend each half.
    queue.lastPos = static_cast<DWORD>(MAKELPARAM(static_cast<WORD>(message.pt.x), static_cast<WORD>(message.pt.y)));
}

bool FindPaint(MSG& out, HWND filter) {
    auto needsPaint = user_internal::Painting().needsPaint;
    if (!needsPaint) return false;
    bool found = false;
    user_internal::ForEachWindow(user_internal::Desktop().children, [&](user_internal::Window& window) {
        // The callback cannot stop the walk, so `found` turns the remaining visits into no-ops and
        // the first window that qualifies keeps its place in `out`.
        if (found || !window.Visible() || (filter && filter != &window)) return;
        if (needsPaint(&window)) {
            out = Stamped(&window, WM_PAINT, 0, 0);
            found = true;
        }
    });
    return found;
}

void Sleep(DWORD milliseconds) {
    timespec pause{};
    pause.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // nanosleep needs tv_nsec below one billion, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    pause.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    nanosleep(&pause, nullptr);
}

// Lets the clock reach `target`: a stopped test clock is moved there, a free
// one is waited for (by the display when one is open).
void WaitUntil(DWORD target) {
    // The signed difference survives the wrap of the tick counter: target 0x10 at tick 0xFFFFFFF0
    // gives 32 ms ahead. It holds for distances below 2^31 ms.
    const LONG ahead = static_cast<LONG>(target - GetTickCount());
    if (ahead <= 0) return;
    if (WinTestTickCountStopped()) {
        // Sleeping would never bring a stopped clock to the target, so a caller that loops on the
        // tick count would not end.
        WinTestAdvanceTickCount(static_cast<DWORD>(ahead));
        return;
    }
    if (auto wait = user_internal::Waiting().waitForEvents) {
        wait(ahead);
        return;
    }
    Sleep(static_cast<DWORD>(ahead));
}

}  // namespace

namespace user_internal {

PaintHooks& Painting() {
    static PaintHooks hooks{&WindowNeedsPaint, &ValidateWholeWindow, &PaintTaken};
    return hooks;
}

WaitHooks& Waiting() {
    static WaitHooks hooks;
    return hooks;
}

DisplayHooks& OnDisplay() {
    static DisplayHooks hooks;
    return hooks;
}

void DropWindowMessages(const Window* window) {
    auto& queue = Queue().queue;
    const HWND handle = const_cast<Window*>(window);
    queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const Queued& q) { return q.message.hwnd == handle; }),
                queue.end());
}

// `keyVk` 0 means the message carries no key state. The message keeps the time and point it came
// with, and the state is applied only when PeekMessageA removes the entry.
void QueueInput(const MSG& message, int keyVk, bool keyDown) {
    Queued entry;
    entry.message = message;
    entry.keyVk = keyVk;
    entry.keyDown = keyDown;
    entry.input = true;
    Queue().queue.push_back(entry);
}

bool ReplacePendingMove(const MSG& message) {
    auto& queue = Queue().queue;
    for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
        // Posted entries are passed over, and the newest input entry alone decides. With a move
        // followed by a posted message, a new move overwrites the old one in place; with a key
        // press after the move the result is false, so a move never jumps ahead of the key.
        if (!it->input) continue;
        if (it->message.message != message.message || it->message.hwnd != message.hwnd) return false;
        it->message = message;
        return true;
    }
    return false;
}

void WaitForInput() {
    DWORD due = 0;
    // A pending timer bounds the wait. Without one, only the display can end it, and with neither
    // the program stops with a message instead of hanging.
    if (NextTimerDue(due)) {
        WaitUntil(due);
        return;
    }
    if (auto wait = Waiting().waitForEvents) {
        wait(-1);
        return;
    }
    std::fprintf(stderr, "[Queue] waiting for a message that nothing can send: no timer, no display, nothing posted\n");
    std::abort();
}

void WaitForTick(DWORD target) { WaitUntil(target); }

ModalTurn RunModalTurn(int filterCode, HWND dialog) {
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return ModalTurn::kIdle;
    if (message.message == WM_QUIT) {
        // The loop outside must see it too.
        PostQuitMessage(static_cast<int>(message.wParam));
        return ModalTurn::kQuit;
    }
    // The message filter sees the message first, then the dialog's keyboard handling, and dispatch
    // comes last. A message that either of them consumes still counts as kDispatched.
    if (!CallMessageFilter(message, filterCode) && !(dialog && IsDialogMessageA(dialog, &message))) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return ModalTurn::kDispatched;
}

bool ModalWait(int filterCode, DWORD milliseconds, const std::function<bool()>& done, HWND dialog) {
    const DWORD deadline = GetTickCount() + milliseconds;
    for (;;) {
        const ModalTurn turn = RunModalTurn(filterCode, dialog);
        if (turn == ModalTurn::kQuit) return false;
        if (done && done()) return true;
        if (turn == ModalTurn::kDispatched) continue;
        // The deadline is checked only after an idle turn, so waiting messages are delivered even
        // when it has passed: 0 milliseconds drains the queue and then returns true.
        if (static_cast<LONG>(deadline - GetTickCount()) <= 0) return true;
        DWORD due = 0;
        // Wakes at whichever comes first. With the deadline at 1000 and a timer due at 400 it
        // wakes at 400, lets the next turn deliver WM_TIMER, and then waits again.
        if (NextTimerDue(due) && static_cast<LONG>(due - deadline) < 0) WaitUntil(due);
        else WaitUntil(deadline);
    }
}

}  // namespace user_internal

using namespace user_internal;

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !FindWindowRecord(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Queued entry;
    // A null window is accepted and queues a message without a window. The entry is not marked as
    // input, so a posted WM_KEYDOWN leaves the key state alone.
    entry.message = Stamped(window, message, wParam, lParam);
    Queue().queue.push_back(entry);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    // Quit is a flag, not an entry, so matching queued messages still come out before it. A second
    // call replaces the exit code.
    Queue().quitPending = true;
    Queue().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
    if (window && !FindWindowRecord(window)) return FALSE;
    QueueState& state = Queue();
    auto& queue = state.queue;
    const auto matching = [&](const Queued& q) { return Matches(q.message, window, first, last); };
    auto found = std::find_if(queue.begin(), queue.end(), matching);
    if (found == queue.end() && OnDisplay().readEvents) {
        // Input the display sent comes before paint and timers.
        OnDisplay().readEvents();
        // Searched again from the start, because entries added to a deque invalidate its
        // iterators.
        found = std::find_if(queue.begin(), queue.end(), matching);
    }
    if (found != queue.end()) {
        // A copy, because the entry is still needed after the erase below.
        const Queued entry = *found;
        if (message) *message = entry.message;
        if (remove & PM_REMOVE) {
            queue.erase(found);
            if (entry.input && entry.keyVk) ApplyKeyState(entry.keyVk, entry.keyDown);
            Taken(entry.message);
        }
        return TRUE;
    }
    MSG made;
    // The window filter is not applied to WM_QUIT, only the message range, so a loop that reads
    // for one window still ends.
    if (state.quitPending && InRange(WM_QUIT, first, last)) {
        made = Stamped(nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0);
        if (remove & PM_REMOVE) {
            state.quitPending = false;
            Taken(made);
        }
        if (message) *message = made;
        return TRUE;
    }
    if (InRange(WM_PAINT, first, last) && FindPaint(made, window)) {
        if (message) *message = made;
        if (remove & PM_REMOVE) {
            Taken(made);
            if (auto taken = user_internal::Painting().taken) taken(made.hwnd);
        }
        return TRUE;
    }
    if (TakeDueTimer(made, window, first, last, (remove & PM_REMOVE) != 0)) {
        if (message) *message = made;
        if (remove & PM_REMOVE) Taken(made);
        return TRUE;
    }
    // The program has handled what there was: what it painted goes to the screen.
    if (auto present = OnDisplay().present) present();
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
    if (window && !FindWindowRecord(window)) return -1;
    MSG taken;
    while (!PeekMessageA(&taken, window, first, last, PM_REMOVE)) {
        WaitForInput();
        // The window may be gone after the wait. PeekMessageA would then return FALSE on each turn
        // and the loop would not end.
        if (window && !FindWindowRecord(window)) return -1;
    }
    if (message) *message = taken;
    return taken.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    if (!message) return FALSE;
    const UINT kind = message->message;
    if (kind == WM_KEYUP || kind == WM_SYSKEYUP) return TRUE;
    if (kind != WM_KEYDOWN && kind != WM_SYSKEYDOWN) return FALSE;
    BYTE state[256];
    GetKeyboardState(state);
    WORD character = 0;
    // Bits 16 to 23 hold the scan code: an lParam of 0x001E0001 gives 0x1E.
    const UINT scan = static_cast<UINT>((message->lParam >> 16) & 0xFF);
    // A key from the display brings its character from the display's layout.
    const int fromDisplay = OnDisplay().keyCharacter ? OnDisplay().keyCharacter(*message) : -2;
    // -2 means the display has no say and ToAscii decides. Another negative value means the key
    // has no character, and nothing is queued.
    if (fromDisplay != -2) {
        if (fromDisplay >= 0) {
            Queued entry;
            entry.message = *message;
            entry.message.message = kind == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
            entry.message.wParam = static_cast<WPARAM>(fromDisplay);
            Queue().queue.push_front(entry);
        }
        return TRUE;
    }
    // Only a single character is queued; a dead key, for which ToAscii returns a negative value,
    // produces none here.
    if (ToAscii(static_cast<UINT>(message->wParam), scan, state, &character, 0) == 1) {
        Queued entry;
        entry.message = *message;
        entry.message.message = kind == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        entry.message.wParam = character;
        // Taken before anything else, as the key's own character.
        Queue().queue.push_front(entry);
    }
    return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (!message) return 0;
    if (message->message == WM_TIMER && message->lParam && IsTimerProcedure(message->lParam)) {
        // Only a live timer's own procedure is called: a posted WM_TIMER cannot name code to run.
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    Window* window = message->hwnd ? FindWindowRecord(message->hwnd) : nullptr;
    if (!window) return 0;
    return CallProcedure(*window, message->message, message->wParam, message->lParam);
}

LONG WINAPI GetMessageTime() { return Queue().lastTime; }
DWORD WINAPI GetMessagePos() { return Queue().lastPos; }

SIZE_T WinTestQueuedMessageCount() { return Queue().queue.size(); }

void WinTestClearMessages() {
    Queue().queue.clear();
    // A quit left pending would end the next loop at once. The last time and position are kept.
    Queue().quitPending = false;
}
