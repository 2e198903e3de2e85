// The input path: clicks, double clicks, capture, hit testing through
// HTTRANSPARENT, mouse activation, keys and their lParam bits, translation to
// characters and the two key states.

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// Feeds simulated mouse and keyboard input into the window layer and checks the messages,
// activation, cursor shapes and key states that result. Each test makes its windows, injects input
// through the WinTest calls, then takes the messages off the thread's queue, mostly through Drain
// or Characters, and compares them in order. The queue, the tick clock, the held keys and the
// fixture's answer and watch lists are shared by the steps of a test. For this reason leftovers
// are drained, buttons released and the clock advanced between cases, since a stray message would
// upset the exact counts that follow.
class UserInput : public UserTest {
  protected:
    // Every queued message, taken off the queue (and translated, as a loop does).
    std::vector<MSG> Drain(bool translate = false) {
        std::vector<MSG> taken;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A paint stays until it is validated: the default procedure does it.
            if (message.message == WM_PAINT) {
                DispatchMessageA(&message);
                continue;
            }
            // The message is stored before it is translated. The character that TranslateMessage
            // posts is then picked up by a later turn of the same loop, so it follows its key in
            // the result.
            taken.push_back(message);
            if (translate) TranslateMessage(&message);
        }
        return taken;
    }
    // The characters translation made of the queued keys.
    std::vector<MSG> Characters() {
        std::vector<MSG> chars;
        // Empties the whole queue, so the key messages themselves are lost to the caller. A test
        // that needs both has to use Drain(true).
        for (const MSG& m : Drain(true))
            if (m.message == WM_CHAR || m.message == WM_SYSCHAR) chars.push_back(m);
        return chars;
    }
};

TEST_F(UserInput, ClicksAndDoubleClicksByTimeDistanceAndClass) {
    HWND plain = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND doubles = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, 0, kRecordDblClass);
    struct Case {
        HWND window;
        LONG x2, y2;
        DWORD gap;
        UINT second;
    };
    // The first click is at x 210 for the double-click window, so x 212 is 2 pixels off and still
    // pairs while 213 is 3 off and does not. The time limit is exclusive: a gap of 499 ms pairs,
    // 500 does not.
    const Case cases[] = {
        {doubles, 210, 10, 100, WM_LBUTTONDBLCLK},  // in time, in place
        {doubles, 212, 12, 499, WM_LBUTTONDBLCLK},  // within SM_CXDOUBLECLK / 2 and the time
        {doubles, 213, 10, 100, WM_LBUTTONDOWN},    // too far
        {doubles, 210, 10, 500, WM_LBUTTONDOWN},    // too late
        {plain, 10, 10, 100, WM_LBUTTONDOWN},       // the class takes no double clicks
    };
    for (const Case& c : cases) {
        const LONG x1 = c.window == doubles ? 210 : 10;
        WinTestMouseInput(x1, 10, VK_LBUTTON, true);
        WinTestMouseInput(x1, 10, VK_LBUTTON, false);
        // The clock is moved only here between the two clicks, so the gap is exactly the time from
        // the first press to the second.
        WinTestAdvanceTickCount(c.gap);
        WinTestMouseInput(c.x2, c.y2, VK_LBUTTON, true);
        WinTestMouseInput(c.x2, c.y2, VK_LBUTTON, false);
        const std::vector<MSG> taken = Drain();
        // Down, up, second press, up: the button calls queue no moves of their own. The assertion
        // also guards the indexing below.
        ASSERT_EQ(taken.size(), 4u);
        EXPECT_EQ(taken[0].message, WM_LBUTTONDOWN);
        EXPECT_EQ(taken[0].hwnd, c.window);
        EXPECT_EQ(taken[0].wParam, MK_LBUTTON);
        // wParam tells which buttons are down after the event, so a release of the only held
        // button carries 0.
        EXPECT_EQ(taken[1].wParam, 0u);
        EXPECT_EQ(taken[2].message, c.second) << c.x2 << " " << c.gap;
        // lParam is in client coordinates. The double-click window starts at screen x 200, so a
        // press at 212, 12 arrives as 12, 12.
        EXPECT_EQ(taken[2].lParam, MAKELPARAM(static_cast<WORD>(c.x2 - (c.window == doubles ? 200 : 0)),
                                              static_cast<WORD>(c.y2)));
        // Goes well past the 500 ms limit, so the first press of the next case cannot pair with
        // the last press of this one.
        WinTestAdvanceTickCount(1000);
    }
    // A third press after a double click is a single one again.
    WinTestMouseInput(210, 10, VK_LBUTTON, true);
    WinTestMouseInput(210, 10, VK_LBUTTON, false);
    WinTestMouseInput(210, 10, VK_LBUTTON, true);
    WinTestMouseInput(210, 10, VK_LBUTTON, false);
    WinTestMouseInput(210, 10, VK_LBUTTON, true);
    const std::vector<MSG> taken = Drain();
    // Down, up, double click, up, down: index 2 is the second press and index 4 the third. The
    // double click uses up the pair, although no time has passed before the third press.
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[2].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(taken[4].message, WM_LBUTTONDOWN);
    WinTestMouseInput(210, 10, VK_LBUTTON, false);
}

TEST_F(UserInput, CaptureTransparencyNonClientAndCoalescedMoves) {
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Covers x 50 to 149 and lies above the first window because it was made later, so the two
    // overlap from 50 to 99.
    HWND front = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, 50, 0, 100, 100);
    EXPECT_EQ(WindowFromPoint(POINT{60, 50}), front);
    // A caption press is non-client, in screen coordinates with the hit code.
    WinTestMouseInput(80, 10, VK_LBUTTON, true);
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_NCLBUTTONDOWN);
    EXPECT_EQ(taken[0].wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(taken[0].lParam, MAKELPARAM(80, 10));
    WinTestMouseInput(80, 10, VK_LBUTTON, false);
    Drain();

    // HTTRANSPARENT passes the point to the window below.
    Answers() = {{WM_NCHITTEST, HTTRANSPARENT}};
    // The scripted answer applies to both windows. The search falls through the front one, then
    // the back one, and finds nothing.
    EXPECT_EQ(WindowFromPoint(POINT{60, 50}), nullptr);  // both answer so here
    Answers().clear();
    HWND glass = Make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, front, 0, "STATIC");
    // The child gets a procedure of its own because a scripted answer would make its parent
    // transparent too. The unary plus turns the lambda into a plain function pointer, which the
    // cast to LONG_PTR needs.
    SetWindowLongPtrA(glass, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                          return m == WM_NCHITTEST ? HTTRANSPARENT : DefWindowProcA(w, m, wp, lp);
                      }));
    WinTestMouseMove(60, 50);
    WinTestMouseMove(61, 51);  // replaces the pending move
    taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    // The child covers this point but passes it on, so the move goes to its parent and not to the
    // child.
    EXPECT_EQ(taken[0].hwnd, front);
    EXPECT_EQ(taken[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(taken[0].pt.x, 61);

    // Under capture every mouse message goes to the capture window, in its client coordinates.
    Watched() = {WM_CAPTURECHANGED};
    Take();
    EXPECT_EQ(SetCapture(back), nullptr);
    // The point 120, 60 is over the front window and outside the 100 pixel width of the back one,
    // so only the capture can send it there. The back window has no frame and sits at the origin,
    // so its client coordinates equal the screen's.
    WinTestMouseInput(120, 60, VK_RBUTTON, true);
    WinTestMouseInput(120, 60, VK_RBUTTON, false);
    taken = Drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].hwnd, back);
    EXPECT_EQ(taken[0].message, WM_RBUTTONDOWN);
    EXPECT_EQ(taken[0].lParam, MAKELPARAM(120, 60));
    EXPECT_EQ(SetCapture(front), back);
    EXPECT_TRUE(ReleaseCapture());
    const std::vector<Seen> changes = Take();
    // Each loss of the capture is told to the window that loses it, with the new owner in lParam.
    // The back window is told of the front one, and the front one gets 0 when the capture is
    // released.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].window, back);
    EXPECT_EQ(changes[0].lParam, reinterpret_cast<LPARAM>(front));
    EXPECT_EQ(changes[1].window, front);
    EXPECT_EQ(changes[1].lParam, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    // The class cursor shows in the client area, the sizing shapes on edges.
    WinTestMouseMove(20, 20);
    EXPECT_EQ(WinTestCurrentCursor(), reinterpret_cast<UINT_PTR>(IDC_CROSS));
    HWND sizable = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 300, 300, 100, 100);
    WinTestMouseMove(301, 350);
    EXPECT_EQ(WinTestCurrentCursor(), reinterpret_cast<UINT_PTR>(IDC_SIZEWE));
    // The window spans 300 to 399 both ways, so 399, 399 is its last pixel, in the bottom right
    // corner.
    WinTestMouseMove(399, 399);
    EXPECT_EQ(WinTestCurrentCursor(), reinterpret_cast<UINT_PTR>(IDC_SIZENWSE));
    EXPECT_EQ(SendMessageA(sizable, WM_NCHITTEST, 0, MAKELPARAM(350, 301)), HTTOP);
    Drain();
}

TEST_F(UserInput, AMouseActivatePressInAnInactiveWindow) {
    HWND first = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND second = Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100);
    ASSERT_EQ(GetActiveWindow(), second);
    struct Case {
        LRESULT answer;
        bool activates;
        bool delivered;
    };
    const Case cases[] = {{MA_NOACTIVATE, false, true},
                          {MA_NOACTIVATEANDEAT, false, false},
                          {MA_ACTIVATEANDEAT, true, false},
                          {MA_ACTIVATE, true, true}};
    for (const Case& c : cases) {
        // Restores the starting state, since a case that activates leaves the first window active.
        SetActiveWindow(second);
        Answers() = {{WM_MOUSEACTIVATE, c.answer}};
        Watched() = {WM_MOUSEACTIVATE, WM_ACTIVATE};
        // Drops what the SetActiveWindow above may have recorded while the previous round's watch
        // list was still in force. Otherwise seen[0] could be a WM_ACTIVATE in place of the
        // WM_MOUSEACTIVATE.
        Take();
        WinTestMouseInput(10, 10, VK_LBUTTON, true);
        // Checked before the queue is drained: the activation happens as the press is injected,
        // not when its message is taken.
        EXPECT_EQ(GetActiveWindow(), c.activates ? first : second) << c.answer;
        const std::vector<Seen> seen = Take();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].message, WM_MOUSEACTIVATE);
        if (c.activates) {
            // WA_CLICKACTIVE for the window clicked.
            bool clickActive = false;
            for (const Seen& s : seen)
                if (s.window == first && s.message == WM_ACTIVATE) clickActive = LOWORD(s.wParam) == WA_CLICKACTIVE;
            EXPECT_TRUE(clickActive);
        }
        const std::vector<MSG> taken = Drain();
        // An eaten press leaves no WM_LBUTTONDOWN at the head of the queue, whether or not the
        // window was activated.
        EXPECT_EQ(!taken.empty() && taken[0].message == WM_LBUTTONDOWN, c.delivered) << c.answer;
        // The device button is down even when the press was eaten, so it is let go in every case.
        WinTestMouseInput(10, 10, VK_LBUTTON, false);
        Drain();
    }
}

TEST_F(UserInput, KeysCarryRepeatScanContextAndPreviousState) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_EQ(GetFocus(), window);
    WinTestKeyInput('A', true);
    WinTestKeyInput('A', true, 3);  // held: auto-repeat
    WinTestKeyInput('A', false);
    WinTestKeyInput(VK_MENU, true);
    WinTestKeyInput('F', true);
    WinTestKeyInput('F', false);
    WinTestKeyInput(VK_MENU, false);
    WinTestKeyInput(VK_F10, true);
    WinTestKeyInput(VK_LEFT, true);
    struct Expect {
        UINT message;
        WPARAM key;
        LPARAM lParam;
    };
    // In lParam the low word is the repeat count, bits 16 to 23 the scan code, bit 24 the extended
    // flag, bit 29 Alt held, bit 30 the key already down and bit 31 a release. So 0x401E0003 is
    // scan code 0x1E, already down, repeated 3 times. F10 is a system key without Alt, hence no
    // bit 29. The casts through LONG sign-extend values with bit 31 set where LPARAM is 64 bits
    // wide.
    const Expect expected[] = {
        {WM_KEYDOWN, 'A', 0x001E0001},
        {WM_KEYDOWN, 'A', 0x401E0003},
        {WM_KEYUP, 'A', static_cast<LPARAM>(static_cast<LONG>(0xC01E0001u))},
        {WM_SYSKEYDOWN, VK_MENU, 0x20380001},
        {WM_SYSKEYDOWN, 'F', 0x20210001},
        {WM_SYSKEYUP, 'F', static_cast<LPARAM>(static_cast<LONG>(0xE0210001u))},
        {WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(static_cast<LONG>(0xE0380001u))},
        {WM_SYSKEYDOWN, VK_F10, 0x00440001},
        {WM_KEYDOWN, VK_LEFT, 0x014B0001},  // extended
    };
    const std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), std::size(expected));
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].message, expected[i].message) << i;
        EXPECT_EQ(taken[i].wParam, expected[i].key) << i;
        EXPECT_EQ(taken[i].lParam, expected[i].lParam) << i;
        EXPECT_EQ(taken[i].hwnd, window);
    }
    // F10 and the left arrow were pressed and not released above.
    WinTestReleaseAllKeys();
    // Without a focus, keys go to the active window as system keys.
    SetFocus(nullptr);
    WinTestKeyInput('B', true);
    const std::vector<MSG> unfocused = Drain();
    ASSERT_EQ(unfocused.size(), 1u);
    EXPECT_EQ(unfocused[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(unfocused[0].hwnd, window);
}

TEST_F(UserInput, TranslationGivesTheCharactersOfTheUsLayout) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    struct Case {
        std::vector<int> held;
        int key;
        int character;  // -1: none
    };
    // Control with a letter gives its place in the alphabet, so Ctrl+C is 3. Alt leaves the
    // character as it is and changes only the message, to WM_SYSCHAR.
    const Case cases[] = {
        {{}, 'A', 'a'},           {{VK_SHIFT}, 'A', 'A'},      {{}, '7', '7'},
        {{VK_SHIFT}, '7', '&'},   {{VK_CONTROL}, 'C', 3},      {{VK_SHIFT}, VK_OEM_2, '?'},
        {{}, VK_OEM_4, '['},      {{}, VK_RETURN, '\r'},       {{}, VK_SPACE, ' '},
        {{}, VK_LEFT, -1},        {{}, VK_F1, -1},             {{VK_CONTROL}, VK_F4, -1},
        {{}, VK_SHIFT, -1},       {{VK_MENU}, 'X', 'x'},       {{}, VK_NUMPAD0 + 5, '5'},
    };
    for (const Case& c : cases) {
        for (int key : c.held) WinTestKeyInput(key, true);
        WinTestKeyInput(c.key, true);
        // Collected while the modifiers are still held, because the releases below would change
        // what the key translates to. The modifier presses are translated too but give no
        // characters.
        const std::vector<MSG> chars = Characters();
        for (int key : c.held) WinTestKeyInput(key, false);
        WinTestKeyInput(c.key, false);
        Drain();
        if (c.character < 0) {
            EXPECT_TRUE(chars.empty()) << c.key;
            continue;
        }
        ASSERT_EQ(chars.size(), 1u) << c.key;
        const bool alt = !c.held.empty() && c.held[0] == VK_MENU;
        EXPECT_EQ(chars[0].message, alt ? WM_SYSCHAR : WM_CHAR) << c.key;
        EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.character)) << c.key;
        EXPECT_EQ(chars[0].hwnd, window);
    }
    // Caps Lock toggles with each press and turns letters.
    WinTestKeyInput(VK_CAPITAL, true);
    WinTestKeyInput(VK_CAPITAL, false);
    WinTestKeyInput('Q', true);
    // Also takes the Caps Lock messages off the queue, which the toggle bit read by GetKeyState
    // below depends on.
    std::vector<MSG> chars = Characters();
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>('Q'));
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    // Typing text presses the keys; characters no key types come alone.
    WinTestTypeText("Hi!\xE9");
    std::string typed;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        if (message.message == WM_CHAR) typed += static_cast<char>(message.wParam);
    }
    // Caps Lock inverts Shift for letters only: the shifted H comes out as h and the plain i as I,
    // while the exclamation mark is unchanged.
    EXPECT_EQ(typed, "hI!\xE9");  // Caps Lock is still on

    EXPECT_EQ(MapVirtualKeyA('A', 2), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKeyA(VK_OEM_1, 2), static_cast<UINT>(';'));
    EXPECT_EQ(MapVirtualKeyA(VK_LEFT, 2), 0u);
    // The second argument picks the direction: 0 is key to scan code, 1 scan code to key, 2 key to
    // character. 0x1E is the scan code that the A messages carry in their lParam.
    EXPECT_EQ(MapVirtualKeyA('A', 0), 0x1Eu);
    EXPECT_EQ(MapVirtualKeyA(0x1E, 1), static_cast<UINT>('A'));
    EXPECT_EQ(VkKeyScanA('a'), 'A');
    // The low byte is the key and the high byte the modifiers, 1 for Shift and 2 for Control. A
    // character that no key types gives -1.
    EXPECT_EQ(VkKeyScanA('A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScanA('\x03'), 0x200 | 'C');
    EXPECT_EQ(VkKeyScanA('\xE9'), -1);
    BYTE state[256] = {};
    WORD out = 0;
    // ToAscii works from this table and not from the live keys; the high bit of an entry means the
    // key is down.
    state[VK_SHIFT] = 0x80;
    EXPECT_EQ(ToAscii('1', 0, state, &out, 0), 1);
    EXPECT_EQ(out, '!');
}

TEST_F(UserInput, KeyStateFollowsTheQueueAndAsyncStateTheDevice) {
    Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    WinTestKeyInput(VK_SHIFT, true);
    // The device has it down at once, and reports the press once.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), static_cast<SHORT>(0x8001));
    // The low bit means pressed since the last call, and the call above has already used it up.
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), static_cast<SHORT>(0x8000));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);  // not taken from the queue yet
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    // The down flag is the top bit of a SHORT, so a key that is down reads as negative.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    WinTestKeyInput(VK_SHIFT, false);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);

    // Buttons: the device state is physical, the messages logical.
    WinTestSetSwapButtons(true);
    WinTestMouseInput(5, 5, VK_LBUTTON, true);
    // With the buttons swapped, the same press is VK_LBUTTON to the device but the right button to
    // the message and to GetKeyState.
    EXPECT_NE(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_RBUTTONDOWN);
    EXPECT_EQ(message.wParam, MK_RBUTTON);
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
    // A test clears the left button as a frame does.
    BYTE state[256];
    // The whole table is written back below, so it has to be read first or the other keys would
    // get arbitrary states.
    GetKeyboardState(state);
    state[VK_RBUTTON] = 0;
    SetKeyboardState(state);
    EXPECT_EQ(GetKeyState(VK_RBUTTON), 0);
    // Returns the previous setting, which was swapped, and puts the normal one back.
    EXPECT_TRUE(SwapMouseButton(FALSE));
    // The clock has not moved since the press was injected, so the time of the last message taken
    // is still the current time.
    EXPECT_EQ(GetMessageTime(), static_cast<LONG>(GetTickCount()));
    EXPECT_EQ(GetMessagePos(), static_cast<DWORD>(MAKELPARAM(5, 5)));
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 5);
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    WinTestMouseInput(5, 5, VK_LBUTTON, false);
}

}  // namespace
