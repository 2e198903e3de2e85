// The input state and the one path that turns device input into messages
// (the tests' input and the display's): the device's keys and buttons, the
// thread's key state, the US keyboard layout, the mouse capture, hit testing,
// double clicks and coalesced moves.

#include <bitset>
#include <cstdlib>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using namespace user_internal;

// The previous button press, kept to recognise a double click. `button` is the logical button,
// after any swap, and `valid` is false when no press can start a pair.
struct LastPress {
    HWND window = nullptr;
    int button = 0;
    bool client = false;
    DWORD time = 0;
    POINT point;
    bool valid = false;
};

// Holds two views of the keys. deviceDown changes as soon as input arrives; keyState changes when
// ApplyKeyState runs, so the two can differ while input waits in the queue.
struct InputState {
    std::bitset<256> deviceDown;
    // Remembers a press until GetAsyncKeyState asks about that key, even if the key is up again by
    // then.
    std::bitset<256> pressedSinceAsked;
    BYTE keyState[256] = {};
    bool swapButtons = false;
    POINT cursor;
    // A borrowed pointer; ReleaseCaptureOf must clear it before the window goes.
    Window* capture = nullptr;
    LastPress lastPress;
};

// Built on first use and never destroyed, as the window table is.
InputState& Input() {
    static InputState& state = *new InputState;
    return state;
}

// ---- The US keyboard layout --------------------------------------------------------

struct KeyInfo {
    // `extended` separates keys that share a scan code: Up and keypad 8 are both 0x48. A zero in
    // `normal` or `shifted` means the key types nothing.
    int vk;
    BYTE scan;
    bool extended;
    char normal;
    char shifted;
};

// Main keys first, so a character's key is found before the keypad's.
constexpr KeyInfo kKeys[] = {
    {'1', 0x02, false, '1', '!'}, {'2', 0x03, false, '2', '@'}, {'3', 0x04, false, '3', '#'},
    {'4', 0x05, false, '4', '$'}, {'5', 0x06, false, '5', '%'}, {'6', 0x07, false, '6', '^'},
    {'7', 0x08, false, '7', '&'}, {'8', 0x09, false, '8', '*'}, {'9', 0x0A, false, '9', '('},
    {'0', 0x0B, false, '0', ')'}, {VK_OEM_MINUS, 0x0C, false, '-', '_'}, {VK_OEM_PLUS, 0x0D, false, '=', '+'},
    {VK_BACK, 0x0E, false, '\b', '\b'}, {VK_TAB, 0x0F, false, '\t', '\t'},
    {'Q', 0x10, false, 'q', 'Q'}, {'W', 0x11, false, 'w', 'W'}, {'E', 0x12, false, 'e', 'E'},
    {'R', 0x13, false, 'r', 'R'}, {'T', 0x14, false, 't', 'T'}, {'Y', 0x15, false, 'y', 'Y'},
    {'U', 0x16, false, 'u', 'U'}, {'I', 0x17, false, 'i', 'I'}, {'O', 0x18, false, 'o', 'O'},
    {'P', 0x19, false, 'p', 'P'}, {VK_OEM_4, 0x1A, false, '[', '{'}, {VK_OEM_6, 0x1B, false, ']', '}'},
    {VK_RETURN, 0x1C, false, '\r', '\r'}, {VK_CONTROL, 0x1D, false, 0, 0}, {VK_LCONTROL, 0x1D, false, 0, 0},
    {'A', 0x1E, false, 'a', 'A'}, {'S', 0x1F, false, 's', 'S'}, {'D', 0x20, false, 'd', 'D'},
    {'F', 0x21, false, 'f', 'F'}, {'G', 0x22, false, 'g', 'G'}, {'H', 0x23, false, 'h', 'H'},
    {'J', 0x24, false, 'j', 'J'}, {'K', 0x25, false, 'k', 'K'}, {'L', 0x26, false, 'l', 'L'},
    {VK_OEM_1, 0x27, false, ';', ':'}, {VK_OEM_7, 0x28, false, '\'', '"'}, {VK_OEM_3, 0x29, false, '`', '~'},
    {VK_SHIFT, 0x2A, false, 0, 0}, {VK_LSHIFT, 0x2A, false, 0, 0}, {VK_OEM_5, 0x2B, false, '\\', '|'},
    {'Z', 0x2C, false, 'z', 'Z'}, {'X', 0x2D, false, 'x', 'X'}, {'C', 0x2E, false, 'c', 'C'},
    {'V', 0x2F, false, 'v', 'V'}, {'B', 0x30, false, 'b', 'B'}, {'N', 0x31, false, 'n', 'N'},
    {'M', 0x32, false, 'm', 'M'}, {VK_OEM_COMMA, 0x33, false, ',', '<'}, {VK_OEM_PERIOD, 0x34, false, '.', '>'},
    {VK_OEM_2, 0x35, false, '/', '?'}, {VK_RSHIFT, 0x36, false, 0, 0}, {VK_MULTIPLY, 0x37, false, '*', '*'},
    {VK_MENU, 0x38, false, 0, 0}, {VK_LMENU, 0x38, false, 0, 0}, {VK_SPACE, 0x39, false, ' ', ' '},
    {VK_CAPITAL, 0x3A, false, 0, 0}, {VK_ESCAPE, 0x01, false, 0x1B, 0x1B},
    {VK_F1, 0x3B, false, 0, 0}, {VK_F1 + 1, 0x3C, false, 0, 0}, {VK_F1 + 2, 0x3D, false, 0, 0},
    {VK_F1 + 3, 0x3E, false, 0, 0}, {VK_F1 + 4, 0x3F, false, 0, 0}, {VK_F1 + 5, 0x40, false, 0, 0},
    {VK_F1 + 6, 0x41, false, 0, 0}, {VK_F1 + 7, 0x42, false, 0, 0}, {VK_F1 + 8, 0x43, false, 0, 0},
    {VK_F10, 0x44, false, 0, 0}, {VK_F1 + 10, 0x57, false, 0, 0}, {VK_F12, 0x58, false, 0, 0},
    {VK_NUMLOCK, 0x45, false, 0, 0}, {VK_SCROLL, 0x46, false, 0, 0},
    {VK_HOME, 0x47, true, 0, 0}, {VK_UP, 0x48, true, 0, 0}, {VK_PRIOR, 0x49, true, 0, 0},
    {VK_LEFT, 0x4B, true, 0, 0}, {VK_RIGHT, 0x4D, true, 0, 0}, {VK_END, 0x4F, true, 0, 0},
    {VK_DOWN, 0x50, true, 0, 0}, {VK_NEXT, 0x51, true, 0, 0}, {VK_INSERT, 0x52, true, 0, 0},
    {VK_DELETE, 0x53, true, 0, 0}, {VK_RCONTROL, 0x1D, true, 0, 0}, {VK_RMENU, 0x38, true, 0, 0},
    {VK_DIVIDE, 0x35, true, '/', '/'}, {VK_SNAPSHOT, 0x37, true, 0, 0}, {VK_PAUSE, 0x45, false, 0, 0},
    {VK_NUMPAD0 + 7, 0x47, false, '7', '7'}, {VK_NUMPAD0 + 8, 0x48, false, '8', '8'},
    {VK_NUMPAD9, 0x49, false, '9', '9'}, {VK_SUBTRACT, 0x4A, false, '-', '-'},
    {VK_NUMPAD0 + 4, 0x4B, false, '4', '4'}, {VK_NUMPAD0 + 5, 0x4C, false, '5', '5'},
    {VK_NUMPAD0 + 6, 0x4D, false, '6', '6'}, {VK_ADD, 0x4E, false, '+', '+'},
    {VK_NUMPAD0 + 1, 0x4F, false, '1', '1'}, {VK_NUMPAD0 + 2, 0x50, false, '2', '2'},
    {VK_NUMPAD0 + 3, 0x51, false, '3', '3'}, {VK_NUMPAD0, 0x52, false, '0', '0'},
    {VK_DECIMAL, 0x53, false, '.', '.'},
};

// Null for a key the layout lacks; callers must check.
const KeyInfo* KeyOf(int vk) {
    for (const KeyInfo& key : kKeys)
        if (key.vk == vk) return &key;
    return nullptr;
}

// In a key state byte 0x80 means down and 0x01 means toggled on.
bool Held(const BYTE* state, int vk) { return (state[vk] & 0x80) != 0; }

// The generic key of a left or right one.
int GenericKey(int vk) {
    // Other keys come back unchanged, so a result equal to its argument means the key has no side.
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return vk;
    }
}

// A sided key also sets its generic one: VK_LSHIFT marks VK_SHIFT too. The reverse does not
// happen, so VK_SHIFT alone leaves both sides untouched.
void SetDevice(int vk, bool down) {
    InputState& input = Input();
    for (int key : {vk, GenericKey(vk)}) {
        input.deviceDown.set(static_cast<size_t>(key), down);
        // A release leaves this bit set, so a short tap between two queries is still reported.
        if (down) input.pressedSinceAsked.set(static_cast<size_t>(key));
    }
}

// Swaps left and right only; the middle button and other values pass through.
int LogicalButton(int physical) {
    if (!Input().swapButtons) return physical;
    if (physical == VK_LBUTTON) return VK_RBUTTON;
    if (physical == VK_RBUTTON) return VK_LBUTTON;
    return physical;
}

// deviceDown stores physical buttons, so with the buttons swapped the logical left reads the
// physical right.
bool LogicalHeld(int logical) {
    const int physical = LogicalButton(logical);  // the swap is its own inverse
    return Input().deviceDown.test(static_cast<size_t>(physical));
}

// Reads the device state, which MouseInput updates first: a button's own flag is therefore set in
// its DOWN message and absent from its UP message.
WPARAM MouseKeys() {
    const InputState& input = Input();
    WPARAM keys = 0;
    if (LogicalHeld(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (LogicalHeld(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (LogicalHeld(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (input.deviceDown.test(VK_SHIFT)) keys |= MK_SHIFT;
    if (input.deviceDown.test(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// The deepest visible window under the point whose WM_NCHITTEST does not
// answer HTTRANSPARENT; a disabled window takes the point itself (HTERROR).
Window* Search(const std::vector<Window*>& list, POINT point, int& hit) {
    // Walks a copy because WM_NCHITTEST runs window procedures that may change the list; windows
    // destroyed meanwhile are skipped.
    for (Window* window : std::vector<Window*>(list)) {
        if (!FindWindowRecord(window) || !window->Visible()) continue;
        const RECT& r = window->rect;
        // Right and bottom edges are outside: a span from 10 to 20 holds 10 but not 20.
        if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
        // Neither its children nor its procedure is asked, and windows beneath it do not get the
        // point.
        if (window->style & WS_DISABLED) {
            hit = HTERROR;
            return window;
        }
        const RECT& c = window->client;
        // Children are tried only inside the client area, so a child reaching under its parent's
        // frame is not hit there. The parent is asked only when no child takes the point.
        if (point.x >= c.left && point.x < c.right && point.y >= c.top && point.y < c.bottom) {
            if (Window* child = Search(window->children, point, hit)) return child;
        }
        // The screen point is packed into two 16-bit halves, so a coordinate of -5 travels as
        // 0xFFFB and must be read back as signed.
        const LRESULT answer = SendMessageA(window, WM_NCHITTEST, 0,
                                            MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        // A transparent window passes the point to the next one in the list, and when the list
        // runs out, to the parent whose children were being searched.
        if (!FindWindowRecord(window) || answer == HTTRANSPARENT) continue;
        hit = static_cast<int>(answer);
        return window;
    }
    return nullptr;
}

UINT ButtonMessage(int logical, bool down) {
    switch (logical) {
        case VK_LBUTTON: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case VK_RBUTTON: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

// Call it for presses only, once each, since it also records the press. The unsigned subtraction
// survives the tick counter's wrap: from 0xFFFFFF00 to 0x50 is 0x150, or 336 ms, which is within
// the 500. The metrics are full widths, so half is allowed on either side.
bool IsDoubleClick(const Window& target, int logical, bool client, POINT point, DWORD time) {
    LastPress& last = Input().lastPress;
    const bool within = last.valid && last.window == &target && last.button == logical && last.client == client &&
                        time - last.time < GetDoubleClickTime() &&
                        std::labs(static_cast<long>(point.x) - last.point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                        std::labs(static_cast<long>(point.y) - last.point.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (within) {
        last.valid = false;  // a third press is a single click again
        return true;
    }
    // A press that completes no pair becomes the possible first half of the next.
    last = LastPress{const_cast<Window*>(&target), logical, client, time, point, true};
    return false;
}

// A `physical` of 0 means a move. Cursor and button state are updated before a target is sought,
// so they stay right even when no window takes the input.
void MouseInput(POINT point, int physical, bool down) {
    InputState& input = Input();
    input.cursor = point;
    const int logical = physical ? LogicalButton(physical) : 0;
    if (physical) SetDevice(physical, down);
    int hit = HTCLIENT;
    // Capture skips hit testing and leaves `hit` at HTCLIENT, so the capturing window gets client
    // messages even for points outside it.
    Window* target = input.capture;
    if (!target) target = Search(Desktop().children, point, hit);
    if (!target) return;
    const UINT clientMessage = physical ? ButtonMessage(logical, down) : WM_MOUSEMOVE;
    // Sent directly rather than queued, and only without capture. The handler may destroy the
    // target, hence the check.
    if (!input.capture) {
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(static_cast<HWND>(target)),
                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(clientMessage)));
        if (!FindWindowRecord(target)) return;
    }
    // A disabled window has had its WM_SETCURSOR by now but gets no mouse message.
    if (hit == HTERROR || hit == HTNOWHERE) return;
    if (physical && down && !input.capture) {
        Window* top = TopLevelOf(target);
        // Only a press outside the active top-level window asks whether to activate.
        if (top && top != ActiveWindow()) {
            const LRESULT answer = SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(static_cast<HWND>(top)),
                                                MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(clientMessage)));
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) Activate(top, WA_CLICKACTIVE);
            // An eaten press returns before IsDoubleClick, so it cannot start a double click
            // either.
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
            if (!FindWindowRecord(target)) return;
        }
    }
    const bool client = hit == HTCLIENT;
    // The client and non-client messages run in the same order, so a shift converts them:
    // WM_LBUTTONDOWN 0x0201 - 0x0200 + 0x00A0 gives 0x00A1, WM_NCLBUTTONDOWN.
    UINT message = client ? clientMessage : clientMessage - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    const DWORD time = GetTickCount();
    if (physical && down) {
        // In the client area only classes with CS_DBLCLKS get double clicks; elsewhere no style is
        // needed. IsDoubleClick is tested first so that the press is recorded either way.
        const bool doubles = !client || (target->windowClass && (target->windowClass->style & CS_DBLCLKS));
        if (IsDoubleClick(*target, logical, client, point, time) && doubles) message += 2;  // ...DOWN -> ...DBLCLK
    }
    MSG made;
    made.hwnd = target;
    made.message = message;
    made.time = time;
    made.pt = point;
    if (client) {
        made.wParam = MouseKeys();
        // Client messages carry client coordinates: point (110, 60) with the client origin at
        // (100, 40) gives (10, 20).
        made.lParam = MAKELPARAM(static_cast<WORD>(point.x - target->client.left),
                                 static_cast<WORD>(point.y - target->client.top));
    } else {
        // Non-client messages carry the hit code and keep screen coordinates.
        made.wParam = static_cast<WPARAM>(hit);
        made.lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
    }
    if (!physical) {
        // A move overwrites one still waiting, so moves do not pile up while the program is busy.
        if (!ReplacePendingMove(made)) QueueInput(made, 0, false);
        return;
    }
    QueueInput(made, logical, down);
}

// Without a `scan` (-1) the layout table supplies one. False means a key out of range or no window
// to receive it; in the second case the device state has changed all the same.
bool KeyInput(int vk, bool down, int repeat, int scan = -1, bool extended = false, MSG* queued = nullptr) {
    if (vk <= 0 || vk > 255) return false;
    InputState& input = Input();
    // Both must be read before SetDevice overwrites them: wasDown recognises a repeat, altBefore
    // serves the release below.
    const bool wasDown = input.deviceDown.test(static_cast<size_t>(vk));
    const bool altBefore = input.deviceDown.test(VK_MENU);
    SetDevice(vk, down);
    // Pressing Alt counts as with Alt, and so does releasing it, because a release looks at the
    // state before it.
    const bool alt = down ? input.deviceDown.test(VK_MENU) : altBefore;
    const bool control = input.deviceDown.test(VK_CONTROL);
    Window* target = FocusWindow();
    bool noFocus = false;
    if (!target) {
        target = ActiveWindow();
        // Without a focus the active window gets the key, as a system key message.
        noFocus = target != nullptr;
    }
    if (!target) return false;
    // Ctrl held together with Alt makes an ordinary key message again.
    const bool system = noFocus || vk == VK_F10 || (alt && !control);
    const KeyInfo* key = KeyOf(vk);
    // The repeat count fills the low 16 bits and is at least 1. A first press of A gives
    // 0x001E0001 and its release 0xC01E0001: scan code 0x1E in bits 16 to 23, previously down in
    // bit 30, release in bit 31.
    DWORD bits = static_cast<DWORD>(std::max(1, std::min(repeat, 0xFFFF)));
    if (scan >= 0) bits |= static_cast<DWORD>(scan & 0xFF) << 16 | (extended ? 1u << 24 : 0u);
    else if (key) bits |= static_cast<DWORD>(key->scan) << 16 | (key->extended ? 1u << 24 : 0u);
    if (alt) bits |= 1u << 29;
    if (!down || wasDown) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    MSG made;
    made.hwnd = target;
    made.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    made.wParam = static_cast<WPARAM>(vk);
    // Going through LONG keeps the sign, so a release has a negative lParam where LPARAM is 64
    // bits wide too.
    made.lParam = static_cast<LPARAM>(static_cast<LONG>(bits));
    made.time = GetTickCount();
    made.pt = input.cursor;
    QueueInput(made, vk, down);
    // Written only on success; on a false return the caller's message is untouched.
    if (queued) *queued = made;
    return true;
}

}  // namespace

namespace user_internal {

void MouseFromDevice(POINT screen, int button, bool down) { MouseInput(screen, button, down); }

// The repeat count is always 1 here; a held key shows by bit 30, because the device state already
// has it down.
bool KeyFromDevice(int vk, bool down, int scan, bool extended, MSG* queued) {
    return KeyInput(vk, down, 1, scan, extended, queued);
}

bool SwapButtons() { return Input().swapButtons; }

// Works on the sided key and its generic one. The toggle flips only on a change from up to down:
// 0x00 becomes 0x81 on a press, stays 0x81 on a repeat, 0x01 on release, then 0x80 on the next
// press.
void ApplyKeyState(int vk, bool down) {
    if (down) NoteKeyDown(vk);
    BYTE* state = Input().keyState;
    for (int key : {vk, GenericKey(vk)}) {
        if (key <= 0 || key > 255) continue;
        if (down) {
            if (!(state[key] & 0x80)) state[key] ^= 0x01;  // each press toggles (Caps Lock on and off)
            state[key] |= 0x80;
        } else {
            state[key] &= static_cast<BYTE>(~0x80);
        }
        // A key without a side is its own generic key, so one pass is enough.
        if (key == GenericKey(vk) && key == vk) break;
    }
}

Window* CaptureWindow() { return Input().capture; }

// Applies when the capture lies within `window`. Only the display is told; unlike ReleaseCapture,
// no WM_CAPTURECHANGED is sent.
void ReleaseCaptureOf(const Window* window) {
    InputState& input = Input();
    if (input.capture && IsDescendant(window, input.capture)) {
        input.capture = nullptr;
        if (auto changed = OnDisplay().captureChanged) changed(nullptr);
    }
}

// `hit` stays HTNOWHERE when no window takes the point. The search sends WM_NCHITTEST, so window
// procedures may run during this call.
Window* WindowAtPoint(POINT screen, int& hit) {
    hit = HTNOWHERE;
    return Search(Desktop().children, screen, hit);
}

POINT CursorPosition() { return Input().cursor; }

}  // namespace user_internal

using namespace user_internal;

SHORT WINAPI GetAsyncKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    InputState& input = Input();
    const size_t at = static_cast<size_t>(key);
    // A display answers for the keyboard and buttons as they are now, so a
    // query sees keys while no message is read; the test controls still count.
    bool down = input.deviceDown.test(at);
    // The display can only add a key that is down; an answer other than 1 leaves the recorded
    // state standing.
    if (auto device = OnDisplay().deviceKeyDown) down = down || device(key) == 1;
    SHORT state = down ? static_cast<SHORT>(0x8000) : 0;
    if (input.pressedSinceAsked.test(at)) state = static_cast<SHORT>(state | 1);
    // Asking uses up the mark: after a tap the first query gives 0x0001 and the second 0.
    input.pressedSinceAsked.reset(at);
    return state;
}

// Answers from the thread's key state, not the device's, so it can lag behind GetAsyncKeyState. A
// byte of 0x81 comes back as 0x8001.
SHORT WINAPI GetKeyState(int key) {
    if (key < 0 || key > 255) return 0;
    const BYTE state = Input().keyState[key];
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

BOOL WINAPI GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    // Copies 256 bytes, so the caller's buffer must be at least that long.
    std::copy(Input().keyState, Input().keyState + 256, state);
    return TRUE;
}

BOOL WINAPI SetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    // Replaces held and toggle bits alike but not the device state, so GetAsyncKeyState is
    // unaffected.
    std::copy(state, state + 256, Input().keyState);
    return TRUE;
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT type) {
    switch (type) {
        case 0: {
            const KeyInfo* key = KeyOf(static_cast<int>(code));
            // The extended flag is not reported: Up and keypad 8 both give 0x48.
            return key ? key->scan : 0;
        }
        case 1:
        case 3:
            // Extended keys are passed over, so 0x48 gives keypad 8 and not Up. The table lists
            // generic keys before left ones: 0x2A gives VK_SHIFT for type 1 and VK_LSHIFT for type
            // 3.
            for (const KeyInfo& key : kKeys)
                if (key.scan == code && !key.extended) {
                    // Type 1 answers the generic Shift, Ctrl and Alt; type 3 the left ones.
                    if (type == 3 && key.vk == GenericKey(key.vk) && key.vk >= VK_SHIFT && key.vk <= VK_MENU) continue;
                    return static_cast<UINT>(key.vk);
                }
            return 0;
        case 2: {
            const KeyInfo* key = KeyOf(static_cast<int>(code));
            if (!key || !key->normal) return 0;
            const char c = key->normal;
            // Letters are answered in upper case: the Q key gives 'Q' although its unshifted
            // character is 'q'.
            return static_cast<UINT>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<unsigned char>(c));
        }
        default: return 0;
    }
}

// Writes at most one character and returns how many. Bit 15 of the scan code marks a release,
// which types nothing. Keys come from the passed `state`, not from the thread's.
int WINAPI ToAscii(UINT vk, UINT scanCode, const BYTE* state, WORD* chars, UINT) {
    if (!state || !chars || (scanCode & 0x8000)) return 0;
    const KeyInfo* key = KeyOf(static_cast<int>(vk));
    if (!key) return 0;
    const bool shift = Held(state, VK_SHIFT) || Held(state, VK_LSHIFT) || Held(state, VK_RSHIFT);
    const bool control = Held(state, VK_CONTROL) || Held(state, VK_LCONTROL) || Held(state, VK_RCONTROL);
    const bool alt = Held(state, VK_MENU) || Held(state, VK_LMENU) || Held(state, VK_RMENU);
    const bool letter = vk >= 'A' && vk <= 'Z';
    int character = 0;
    if (control && alt) return 0;  // the US layout has no third level
    if (control) {
        // Ctrl+A gives 1 and Ctrl+Z 26.
        if (letter) character = static_cast<int>(vk - 'A' + 1);
        else if (vk == static_cast<UINT>(VK_OEM_4)) character = 0x1B;
        else if (vk == static_cast<UINT>(VK_OEM_5)) character = 0x1C;
        else if (vk == static_cast<UINT>(VK_OEM_6)) character = 0x1D;
        else if (vk == static_cast<UINT>(VK_RETURN)) character = 0x0A;
        else if (vk == static_cast<UINT>(VK_BACK)) character = 0x7F;
        else if (vk == static_cast<UINT>(VK_SPACE)) character = ' ';
        else if (vk == static_cast<UINT>(VK_ESCAPE)) character = 0x1B;
        else if (vk == '6' && shift) character = 0x1E;
        else if (vk == static_cast<UINT>(VK_OEM_MINUS) && shift) character = 0x1F;
        else if (vk == '2' && shift) {
            // Ctrl+Shift+2 types a NUL. It must return here, because a zero `character` below
            // means that nothing was typed.
            chars[0] = 0;
            return 1;
        }
    } else if (letter) {
        const bool caps = (state[VK_CAPITAL] & 0x01) != 0;
        // Caps Lock reverses Shift for letters, so both together give lower case; the other keys
        // ignore it.
        character = static_cast<unsigned char>(shift != caps ? key->shifted : key->normal);
    } else {
        character = static_cast<unsigned char>(shift ? key->shifted : key->normal);
    }
    if (!character) return 0;
    chars[0] = static_cast<WORD>(character);
    return 1;
}

// The low byte is the key, the high byte the modifiers, 1 for Shift and 2 for Ctrl: 'a' gives 0x41
// and 'A' 0x141.
SHORT WINAPI VkKeyScanA(CHAR c) {
    const int character = static_cast<unsigned char>(c);
    // Control characters become Ctrl with a letter, so 3 gives 0x243, Ctrl+C. Backspace, Tab and
    // Return have keys of their own and are found in the table.
    if (character >= 1 && character <= 26 && character != '\b' && character != '\t' && character != '\r' &&
        character != '\n')
        return static_cast<SHORT>(0x200 | ('A' + character - 1));
    if (character == '\n') return static_cast<SHORT>(0x200 | VK_RETURN);
    // The first match wins, so '*' gives Shift+8 (0x138) rather than the keypad's multiply key.
    for (const KeyInfo& key : kKeys) {
        if (key.normal && static_cast<unsigned char>(key.normal) == character) return static_cast<SHORT>(key.vk);
        if (key.shifted && static_cast<unsigned char>(key.shifted) == character)
            return static_cast<SHORT>(0x100 | key.vk);
    }
    return -1;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    *point = Input().cursor;
    return TRUE;
}

// Takes the path of a real move, so hit testing, WM_SETCURSOR and a queued move message follow.
BOOL WINAPI SetCursorPos(int x, int y) {
    MouseInput(POINT{x, y}, 0, false);
    return TRUE;
}

// In milliseconds; IsDoubleClick needs the second press to come sooner than this.
UINT WINAPI GetDoubleClickTime() { return 500; }

BOOL WINAPI SwapMouseButton(BOOL swap) {
    const BOOL was = Input().swapButtons ? TRUE : FALSE;
    // Changes only how buttons are translated; deviceDown goes on holding the physical ones.
    Input().swapButtons = swap != FALSE;
    return was;
}

HWND WINAPI SetCapture(HWND handle) {
    Window* window = FindWindowRecord(handle);
    InputState& input = Input();
    Window* old = input.capture;
    if (!window) return nullptr;
    // Stored before the old window hears of it, so its WM_CAPTURECHANGED handler already sees the
    // new capture. An invalid handle has returned above and leaves the capture alone.
    input.capture = window;
    if (auto changed = OnDisplay().captureChanged) changed(window);
    if (old && old != window && FindWindowRecord(old))
        SendMessageA(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(static_cast<HWND>(window)));
    return old;
}

BOOL WINAPI ReleaseCapture() {
    InputState& input = Input();
    Window* old = input.capture;
    // Cleared before the message for the same reason. The call succeeds even when nothing was
    // captured.
    input.capture = nullptr;
    if (auto changed = OnDisplay().captureChanged) changed(nullptr);
    if (old && FindWindowRecord(old)) SendMessageA(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture() { return Input().capture; }

// Changes the device state alone: no message is queued and GetKeyState does not notice.
void WinTestSetKeyDown(int key, bool down) {
    if (key >= 0 && key <= 255) SetDevice(key, down);
}

// Also clears toggles such as Caps Lock and forgets the last press. Cursor, capture and the button
// swap stay as they are.
void WinTestReleaseAllKeys() {
    InputState& input = Input();
    input.deviceDown.reset();
    input.pressedSinceAsked.reset();
    std::fill(input.keyState, input.keyState + 256, BYTE{0});
    input.lastPress = LastPress{};
}

void WinTestSetSwapButtons(bool swapped) { Input().swapButtons = swapped; }

// Moves the cursor silently, where SetCursorPos would queue a move.
void WinTestSetCursorPosition(LONG x, LONG y) {
    Input().cursor.x = x;
    Input().cursor.y = y;
}

// `button` is the physical one, before any swap. Other values are ignored, including 0, which
// MouseInput would take for a move.
void WinTestMouseInput(LONG x, LONG y, int button, bool down) {
    if (button != VK_LBUTTON && button != VK_RBUTTON && button != VK_MBUTTON) return;
    MouseInput(POINT{x, y}, button, down);
}

void WinTestMouseMove(LONG x, LONG y) { MouseInput(POINT{x, y}, 0, false); }

void WinTestKeyInput(int key, bool down, int repeat) { KeyInput(key, down, repeat); }

// Turns each character into the keystrokes that type it: 'A' scans as 0x141, so Shift goes down,
// the A key down and up, then Shift up. Null text types nothing.
void WinTestTypeText(const char* text) {
    for (const char* at = text; at && *at; ++at) {
        const SHORT scan = VkKeyScanA(*at);
        if (scan == -1) {
            // No key types it: the character arrives alone, as an input method would send it.
            Window* target = FocusWindow() ? FocusWindow() : ActiveWindow();
            if (!target) continue;
            MSG made;
            made.hwnd = target;
            made.message = WM_CHAR;
            // Through unsigned char, so a character above 0x7F is not sign-extended.
            made.wParam = static_cast<unsigned char>(*at);
            made.lParam = 1;
            made.time = GetTickCount();
            made.pt = Input().cursor;
            QueueInput(made, 0, false);
            continue;
        }
        const int vk = scan & 0xFF;
        const bool shift = (scan & 0x100) != 0, control = (scan & 0x200) != 0;
        if (shift) KeyInput(VK_SHIFT, true, 1);
        if (control) KeyInput(VK_CONTROL, true, 1);
        KeyInput(vk, true, 1);
        KeyInput(vk, false, 1);
        // Modifiers are released in the reverse of the order they were pressed, leaving none held
        // for the next character.
        if (control) KeyInput(VK_CONTROL, false, 1);
        if (shift) KeyInput(VK_SHIFT, false, 1);
    }
}
