// Messages in, event fields out: the translation table, the key and
// character sequences, the size change and the event pool.

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "platform/win32/tests/win32_support.h"
#include "platform/win32/seams.h"

namespace {

using win32_test::DefaultHandled;

// The thread's key state, as the messages taken from the queue leave it.
void HoldKey(int key, bool down) {
    // The whole 256-entry table is read and written back with one entry changed, so other keys set
    // by an earlier call stay held. The high bit, 0x80, marks a key as down; 0 clears the toggle
    // bit as well.
    BYTE state[256];
    GetKeyboardState(state);
    state[key] = down ? 0x80 : 0;
    SetKeyboardState(state);
}
using win32_test::Win32Test;

// Adds no state or set-up to Win32Test; it only groups the tests under one name.
class Translation : public Win32Test {};

// Rows with and without a window, from the queue and from a procedure: the
// kind, validity, P and W.
TEST_F(Translation, TableRowsGiveKindValidityAndTheirHandling) {
    HWND native = MakeNative();
    RWindow* window = MakeWindow(native);
    // The first five fields are what goes in: the message, its parameters, whether a window is
    // attached and whether it came from the queue. The last four are what must come out, two on
    // the event and two on the RTranslation.
    struct Row {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool withWindow;
        bool fromQueue;
        REventKind kind;
        bool valid;
        bool processNow;
        bool handToWindows;
    };
    // Most messages stand twice, so that one changed input shows its effect. WM_LBUTTONDOWN with a
    // window is a mouse-down kept from Windows; without one it is kNone, invalid and handed on.
    // WM_COMMAND is valid but not processed at once in either row, and only the one from the queue
    // goes on to Windows. WM_NCCREATE shows that a valid event can still have the kind kNone.
    const Row rows[] = {
        {WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6), true, true, REventKind::kMouseDown, true, true, false},
        {WM_LBUTTONDOWN, 0, MAKELPARAM(5, 6), false, true, REventKind::kNone, false, true, true},
        {WM_RBUTTONDBLCLK, 0, 0, true, false, REventKind::kMouseDown, true, true, false},
        {WM_MBUTTONDBLCLK, 0, 0, false, true, REventKind::kNone, false, true, true},
        {WM_LBUTTONUP, 0, 0, true, true, REventKind::kMouseUp, true, true, true},
        {WM_MOUSEMOVE, 0, 0, false, true, REventKind::kMouseMoved, true, true, true},
        {WM_CLOSE, 0, 0, true, true, REventKind::kWindowClose, true, true, false},
        {WM_CLOSE, 0, 0, false, true, REventKind::kNone, false, true, true},
        {WM_PAINT, 0, 0, true, true, REventKind::kUpdate, true, true, false},
        {WM_PAINT, 0, 0, false, true, REventKind::kNone, false, true, true},
        {WM_MOVE, 0, MAKELPARAM(30, 40), true, false, REventKind::kWindowMoved, true, true, false},
        {WM_MOVE, 0, MAKELPARAM(30, 40), false, false, REventKind::kNone, false, true, false},
        {WM_COMMAND, 77, 0, false, true, REventKind::kMenuCommand, true, false, true},
        {WM_COMMAND, 77, 0, true, false, REventKind::kMenuCommand, true, false, false},
        {WM_SYSCOMMAND, SC_CLOSE, 0, true, false, REventKind::kNone, false, true, true},
        {WM_NCCREATE, 0, 0, false, false, REventKind::kNone, true, false, false},
        {WM_NCHITTEST, 0, 0, true, true, REventKind::kNone, false, false, true},
        {WM_ACTIVATE, 1, 0, true, true, REventKind::kNone, false, false, true},
        {WM_HSCROLL, SB_LINEUP, 0, true, false, REventKind::kNone, false, true, true},
        {WM_MOUSEACTIVATE, 0, 0, true, false, REventKind::kNone, false, true, true},
        {WM_NCACTIVATE, 0, 0, false, false, REventKind::kNone, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << row.message << " window " << row.withWindow
                                        << " queue " << row.fromQueue);
        // Declared inside the loop, so no row can pass on flags left by the row before it.
        RTranslation how;
        RWinEvent* event = Make(row.withWindow ? native : nullptr, row.message, row.wParam, row.lParam, row.fromQueue,
                                &how);
        // Make can answer null when the translation deals with the message itself, as the
        // minimising test shows, so the row must stop here before the event is read.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->kind, row.kind);
        EXPECT_EQ(event->valid != 0, row.valid);
        EXPECT_EQ(how.processNow, row.processNow);
        EXPECT_EQ(how.handToWindows, row.handToWindows);
        // The window is found from the native handle: the row passes the handle alone and expects
        // the RWindow made for it.
        EXPECT_EQ(event->window, row.withWindow ? window : nullptr);
        EXPECT_EQ(event->fromQueue != 0, row.fromQueue);
        delete event;
        // A button-down row takes the mouse capture. Without this release the next row would start
        // with the capture still held.
        ReleaseCapture();
    }
}

TEST_F(Translation, MouseFieldsButtonsAndCapture) {
    HWND native = MakeNative();
    MakeWindow(native);
    // The frame must exist before the button-down, because the capture is expected to go to it and
    // not to the window that got the message.
    Win32ShellState().frame = MakeNative();
    // The message's wParam is 0 and carries no shift flag, so shiftKey below can only come from
    // the thread's key state.
    HoldKey(VK_SHIFT, true);
    // The reader is replaced for this test, and its 77 must turn up unchanged in the event's extra
    // field.
    RSeamOverride<seam::ReadTabletPressureFn> pressure(seam::ReadTabletPressure, [] { return std::int16_t{77}; });
    RWinEvent* down = Make(native, WM_LBUTTONDOWN, 0, MAKELPARAM(12, 34), true, nullptr, 3200);
    EXPECT_EQ(down->where, (RPoint16{12, 34}));
    EXPECT_EQ(down->clickCount, 1);
    EXPECT_TRUE(down->shiftKey);
    // An event's time counts in units of 16 of the message's milliseconds: 3200 / 16 = 200.
    EXPECT_EQ(down->time, 3200u / 16);
    EXPECT_EQ(down->extra, 77);
    EXPECT_EQ(GetCapture(), Win32ShellState().frame);
    EXPECT_TRUE(Win32InputState().captureFlag);
    EXPECT_TRUE(Win32InputState().leftButtonDown);
    delete down;
    // The double-click message alone sets the count to 2; the test does not depend on the time or
    // place of the earlier press.
    RWinEvent* twice = Make(native, WM_LBUTTONDBLCLK, 0, 0, true, nullptr);
    EXPECT_EQ(twice->clickCount, 2);
    EXPECT_TRUE(twice->MenuUpdate());
    delete twice;
    RWinEvent* up = Make(native, WM_LBUTTONUP, 0, MAKELPARAM(13, 35), true, nullptr);
    EXPECT_EQ(up->kind, REventKind::kMouseUp);
    EXPECT_TRUE(up->MenuUpdate());
    // The button-up undoes all three effects of the button-down: the capture, its flag and the
    // left button's state.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(Win32InputState().captureFlag);
    EXPECT_FALSE(Win32InputState().leftButtonDown);
    delete up;
    // While a control tracks, the button-up stays the program's.
    Win32InputState().trackingControl = 1;
    RTranslation how;
    delete Make(native, WM_LBUTTONUP, 0, 0, true, &how);
    EXPECT_FALSE(how.handToWindows);
}

TEST_F(Translation, AButtonDuringAModalStateGoesToWindowsAndMakesNoEvent) {
    HWND native = MakeNative();
    MakeWindow(native);
    {
        // The states nest: leaving the inner scope must bring back 1, the outer value, and not 0.
        // The button is pressed while the outer state still holds.
        RModalState outer(1);
        {
            RModalState inner(2);
            EXPECT_EQ(ModalStateByte(), 2);
        }
        EXPECT_EQ(ModalStateByte(), 1);
        RTranslation how;
        RWinEvent* event = Make(native, WM_RBUTTONDOWN, 0, 0, true, &how);
        // An event object still comes back and has to be deleted; it is only marked invalid. No
        // capture is taken, since the press belongs to Windows.
        EXPECT_FALSE(event->valid);
        EXPECT_TRUE(how.handToWindows);
        EXPECT_EQ(GetCapture(), nullptr);
        delete event;
    }
    // Leaving the outer scope ends the modal state altogether.
    EXPECT_FALSE(IsInModalState());
}

TEST_F(Translation, AHeldKeyGivesKeyDownThenAutoKeyWithRepeatThenKeyUp) {
    HWND native = MakeNative();
    // Bit 30 of a key message's lParam says that the key was already down before the message,
    // which is how Windows marks a repeat.
    const LPARAM again = LPARAM{1} << 30;
    RWinEvent* first = Make(native, WM_KEYDOWN, 'A', 0, true, nullptr, 1000);
    EXPECT_EQ(first->kind, REventKind::kKeyDown);
    EXPECT_FALSE(first->platformFlag);
    delete first;
    // Two repeats, so that the second one is seen to stay an auto-key with platformFlag set, like
    // the first.
    for (int i = 0; i < 2; ++i) {
        RWinEvent* held = Make(native, WM_KEYDOWN, 'A', again, true, nullptr, 1100);
        EXPECT_EQ(held->kind, REventKind::kAutoKey);
        EXPECT_TRUE(held->platformFlag);
        delete held;
    }
    RTranslation how;
    RWinEvent* up = Make(native, WM_KEYUP, 'A', 0, true, &how, 1200);
    EXPECT_EQ(up->kind, REventKind::kKeyUp);
    EXPECT_EQ(up->character, 'A');
    EXPECT_FALSE(up->platformFlag);
    EXPECT_FALSE(how.handToWindows);
    // The key-up must close the sequence, or the next press would start with a key-down still
    // pending.
    EXPECT_FALSE(Win32InputState().keyboard.keyDownPending);
    delete up;
}

TEST_F(Translation, OnlyAQuickAltTapOrAltWithKeypadDigitsReachesWindows) {
    HWND native = MakeNative();
    // One press of Alt: how many milliseconds it is held, what is typed meanwhile and whether its
    // release reaches Windows.
    struct Case {
        DWORD heldFor;
        int between;  // a key typed while Alt is down, 0 for none
        bool toWindows;
    };
    // The limit lies between 299 and 300 ms: 299 still counts as a tap, 300 does not. The last
    // case is held for 900 ms and goes to Windows all the same, because a keypad digit was typed,
    // which is how Windows takes a character by its number.
    const Case cases[] = {{120, 0, true}, {299, 0, true}, {300, 0, false}, {900, 0, false}, {900, VK_NUMPAD0 + 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFor);
        delete Make(native, WM_SYSKEYDOWN, VK_MENU, 0, true, nullptr, 10000);
        // The digit comes at 10100, 100 ms after Alt went down and well before the release at
        // 10900.
        if (c.between) delete Make(native, WM_SYSKEYDOWN, static_cast<WPARAM>(c.between), 0, true, nullptr, 10100);
        RTranslation how;
        delete Make(native, WM_SYSKEYUP, VK_MENU, 0, true, &how, 10000 + c.heldFor);
        EXPECT_EQ(how.handToWindows, c.toWindows);
    }
}

TEST_F(Translation, CharactersCtrlCodesAndNavigationKeys) {
    HWND native = MakeNative();
    RWinEvent* letter = Make(native, WM_CHAR, 'q', 0, true, nullptr);
    EXPECT_TRUE(letter->valid);
    EXPECT_EQ(letter->kind, REventKind::kKeyDown);
    EXPECT_EQ(letter->character, 'q');
    // The message kept in the event has to carry the character too, since a text edit reads it
    // from there, as the double-byte test notes.
    EXPECT_EQ(letter->message.wParam, WPARAM{'q'});
    EXPECT_TRUE(letter->MenuUpdate());
    delete letter;
    HoldKey(VK_CONTROL, true);
    // Ctrl+C arrives as character 3. It is made invalid while Ctrl is held, and the key-down below
    // carries the letter, so one press does not count twice.
    RWinEvent* copy = Make(native, WM_CHAR, 3, 0, true, nullptr);
    EXPECT_FALSE(copy->valid);
    delete copy;
    // With Ctrl, a key-down carries the key's unshifted character.
    RWinEvent* ctrlC = Make(native, WM_KEYDOWN, 'C', 0, true, nullptr);
    EXPECT_EQ(ctrlC->character, 'C');
    EXPECT_TRUE(ctrlC->controlKey);
    delete ctrlC;
    // Ctrl has to be up again, or the arrow key below would be translated as a Ctrl combination.
    HoldKey(VK_CONTROL, false);
    RWinEvent* left = Make(native, WM_KEYDOWN, VK_LEFT, 0, true, nullptr);
    EXPECT_EQ(left->character, 28);
    delete left;
    HoldKey(VK_SHIFT, true);
    RWinEvent* f5 = Make(native, WM_KEYDOWN, VK_F1 + 4, 0, true, nullptr);
    EXPECT_EQ(f5->character, 0);
    // Shift adds 16 to a function key's number: F5 is 5 and becomes 21. The character stays 0, so
    // the two fields tell function keys from typed text.
    EXPECT_EQ(f5->keyCode, 21);
    delete f5;
}

TEST_F(Translation, ADoubleByteCharacterJoinsOnItsTrailByte) {
    // The system language decides which bytes are lead bytes; with this one 0x82 is. The cached
    // locale must be reset after the change, or the old answer would still be used.
    WinTestSetSystemLangID(0x0411);
    ResetStringLocaleCache();
    HWND native = MakeNative();
    RWinEvent* lead = Make(native, WM_CHAR, 0x82, 0, true, nullptr);
    EXPECT_EQ(lead->message.wParam, 0u);  // the text edit waits for the trail byte
    delete lead;
    RWinEvent* trail = Make(native, WM_CHAR, 0xA0, 0, true, nullptr);
    // The lead byte becomes the high byte: 0x82 and 0xA0 give 0x82A0, in the character and in the
    // message alike.
    EXPECT_EQ(trail->character, 0x82A0);
    EXPECT_EQ(trail->message.wParam, WPARAM{0x82A0});
    // The stored lead byte must be used up here, otherwise the 'x' below would be joined to it.
    EXPECT_EQ(Win32InputState().pendingLeadByte, 0);
    delete trail;
    // A single-byte character after it stands alone.
    RWinEvent* single = Make(native, WM_CHAR, 'x', 0, true, nullptr);
    EXPECT_EQ(single->character, 'x');
    delete single;
    // The language belongs to the whole process, so it and the cache are put back for the tests
    // that follow.
    WinTestResetSystemLangID();
    ResetStringLocaleCache();
}

TEST_F(Translation, MinimisingAVisibleWindowProcessesTheResizeAndInvalidates) {
    HWND native = MakeNative();
    RWindow* window = MakeWindow(native);
    window->NativeWindow()->SetShowState(true, false);
    // This empties the update region first, so the one found after the message can only come from
    // the translation's own invalidation.
    ValidateRect(native, nullptr);
    RTranslation how;
    RWinEvent* event = Make(native, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), true, &how);
    // A taken message gives no event object: the resize has already been processed, as the
    // recorded kWindowSized event shows, and the caller has nothing to delete.
    EXPECT_EQ(event, nullptr);
    EXPECT_TRUE(how.taken);
    EXPECT_EQ(window->NativeWindow()->ZoomState(), 3);
    ASSERT_EQ(App().events.size(), 1u);
    EXPECT_EQ(App().events[0].kind, REventKind::kWindowSized);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(native, &update, FALSE));
    // Placed by the program itself: no resize event, and the event is invalid.
    SetBeingPlaced(native, true);
    RWinEvent* placed = Make(native, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 80), true, &how);
    // The same RTranslation is used again, so the false checked below also shows that an earlier
    // taken flag does not linger.
    ASSERT_NE(placed, nullptr);
    EXPECT_FALSE(placed->valid);
    EXPECT_FALSE(how.taken);
    delete placed;
    EXPECT_EQ(App().events.size(), 1u);
    // The zoom state still follows the message, from 3 for minimised back to 1, although no resize
    // event was made.
    EXPECT_EQ(window->NativeWindow()->ZoomState(), 1);
}

TEST_F(Translation, TheFloatItemFloatsOrDocksTheWindow) {
    HWND floating = MakeNative();
    HWND docked = MakeNative();
    MakeWindow(floating, true);
    MakeWindow(docked, false);
    // The same item number, 0xE000, serves both directions. The window's present state picks the
    // kind: a floating window is docked and a docked one floats, whether the item comes by
    // WM_COMMAND or by WM_SYSCOMMAND.
    RWinEvent* dock = Make(floating, WM_COMMAND, 0xE000, 0, true, nullptr);
    EXPECT_EQ(dock->kind, REventKind::kMakeDocked);
    delete dock;
    RWinEvent* float_ = Make(docked, WM_SYSCOMMAND, 0xE000, 0, false, nullptr);
    EXPECT_EQ(float_->kind, REventKind::kMakeFloating);
    delete float_;
    // Without a window there is nothing to float or dock, so the item gives no event, not even the
    // kMenuCommand that item 77 gives in the table.
    RWinEvent* none = Make(nullptr, WM_COMMAND, 0xE000, 0, true, nullptr);
    EXPECT_EQ(none->kind, REventKind::kNone);
    delete none;
}

TEST_F(Translation, ActivationIsQueuedAndMouseActivationIsANullEventWhileModal) {
    HWND native = MakeNative();
    RWindow* window = MakeWindow(native);
    RTranslation how;
    // With a window the activation goes into queuedEvents and Make answers null; without one, as
    // in the table, it gives a plain valid event.
    EXPECT_EQ(Make(native, WM_NCACTIVATE, TRUE, 0, false, &how), nullptr);
    EXPECT_TRUE(how.taken);
    ASSERT_EQ(App().queuedEvents.size(), 1u);
    EXPECT_EQ(App().queuedEvents[0].kind, REventKind::kWindowActivated);
    EXPECT_EQ(App().queuedEvents[0].window, window);
    EXPECT_TRUE(App().queuedEvents[0].menuUpdate);
    App().modal = true;
    RWinEvent* event = Make(native, WM_MOUSEACTIVATE, 0, 0, false, &how);
    // In the table the same message is invalid, with the application not modal; the modal flag
    // alone makes it valid here.
    EXPECT_TRUE(event->valid);
    EXPECT_TRUE(how.processNow);
    delete event;
}

TEST_F(Translation, ControlNotificationsEndTheTrackingAndScrollCodesMapToParts) {
    RWin32InputState& state = Win32InputState();
    struct Case {
        WORD code;
        LPARAM control;
        bool tracking;
        bool changed;
        bool trackingAfter;
    };
    // Codes 0 and 8 from a control end the tracking and note a change; 0x300 ends it without a
    // change; 5 does neither. With control 0, which is how Windows marks a menu command, or with
    // no tracking under way, nothing changes.
    const Case cases[] = {{0, 1, true, true, false},   {8, 1, true, true, false},   {0x300, 1, true, false, false},
                          {0, 1, false, false, false}, {0, 0, true, false, true},   {5, 1, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        state.trackingControl = c.tracking;
        state.controlValueChanged = 0;
        // The low word is the control's id and the high word the notification code, as in a real
        // WM_COMMAND.
        NoteControlNotification(MAKEWPARAM(1, c.code), c.control);
        EXPECT_EQ(state.controlValueChanged != 0, c.changed);
        EXPECT_EQ(state.trackingControl != 0, c.trackingAfter);
    }
    // Both thumb codes map to the same part, 129, and the end of scrolling to 0, which stands for
    // no part.
    const std::pair<int, std::int32_t> parts[] = {{SB_LINEUP, 20},         {SB_LINEDOWN, 21},  {SB_PAGEUP, 22},
                                                  {SB_PAGEDOWN, 23},       {SB_THUMBPOSITION, 129},
                                                  {SB_THUMBTRACK, 129},    {SB_ENDSCROLL, 0}};
    for (auto [code, part] : parts) EXPECT_EQ(ScrollPartFromCode(code), part) << code;
}

// The window procedures' first stage: what it handles and what it passes on.
TEST_F(Translation, WindowProceduresProcessTheirEventsAndPassTheRestOn) {
    HWND native = MakeNative();
    MakeWindow(native);
    // Making the window may leave entries in both records, so they are emptied and the counts
    // below cover just the messages sent here.
    App().events.clear();
    DefaultHandled().clear();
    SendMessageA(native, WM_PAINT, 0, 0);
    ASSERT_EQ(App().events.size(), 1u);
    EXPECT_EQ(App().events[0].kind, REventKind::kUpdate);
    // A menu command from a procedure is not processed there: the queue brings it.
    SendMessageA(native, WM_COMMAND, 55, 0);
    EXPECT_EQ(App().events.size(), 1u);
    // Every message the first stage does not handle reaches DefWindowProc.
    EXPECT_NE(std::find(DefaultHandled().begin(), DefaultHandled().end(), WM_PAINT), DefaultHandled().end());
    // The input method's candidate list.
    SendMessageA(native, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0);
    EXPECT_TRUE(Win32InputState().imeCandidateOpen);
    SendMessageA(native, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 0);
    EXPECT_FALSE(Win32InputState().imeCandidateOpen);
    // Paint suppression swallows activation and paint.
    Win32InputState().paintSuppressed = 1;
    DefaultHandled().clear();
    SendMessageA(native, WM_NCACTIVATE, TRUE, 0);
    EXPECT_TRUE(DefaultHandled().empty());
    // Cleared again so that the window's later messages are not swallowed.
    Win32InputState().paintSuppressed = 0;
}

TEST_F(Translation, MouseActivationWhileModalEatsTheClickAndBeeps) {
    HWND native = MakeNative();
    MakeWindow(native);
    HWND other = MakeNative();
    RWindow* front = MakeWindow(other);
    App().SetActiveFlag(true);
    App().modal = true;
    // The seam takes a plain function pointer, so its lambda cannot capture. A static local can be
    // used without a capture.
    static RWindow* frontWindow = nullptr;
    frontWindow = front;
    RSeamOverride<seam::NextWindowBehindFn> frontmost(seam::NextWindowBehind,
                                                      [](RWindow*) -> RWindow* { return frontWindow; });
    // These three checks confirm the set-up. Should one fail, the answer below would say nothing
    // about the modal rule.
    EXPECT_EQ(App().FrontWindow(), front);
    EXPECT_TRUE(App().IsActive());
    EXPECT_TRUE(App().IsModal());
    EXPECT_EQ(SendMessageA(native, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(native), 0), MA_NOACTIVATEANDEAT);
    // The front window itself takes its clicks.
    EXPECT_NE(SendMessageA(other, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(other), 0), MA_NOACTIVATEANDEAT);
}

TEST_F(Translation, WithoutTheActivationFlagAClickActivatesTheFrame) {
    Win32ShellState().frame = MakeNative();
    HWND native = MakeNative();
    MakeWindow(native);
    // The window is active at first, so finding the frame active further down proves that the
    // refused click moved the activation.
    SetActiveWindow(native);
    EXPECT_TRUE(IsWindowActivationAllowed());
    EXPECT_NE(SendMessageA(native, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(native), 0), MA_NOACTIVATE);
    SetWindowActivationAllowed(false);
    EXPECT_EQ(SendMessageA(native, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(native), 0), MA_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), Win32ShellState().frame);
    // The flag is shared state, so it is switched back on for the tests that follow.
    SetWindowActivationAllowed(true);
    SetActiveWindow(nullptr);
}

TEST_F(Translation, MinMaxInfoFollowsTheWindowsSizeLimits) {
    HWND native = MakeNative();
    RWindow* window = MakeWindow(native);
    // The values go top, left, bottom, right: 50 is the least height, 60 the least width, 400 the
    // greatest height and 500 the greatest width.
    window->SetSizeLimitsRect(RRect16{50, 60, 400, 500});
    MINMAXINFO info{};
    SendMessageA(native, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The limits describe the content, while Windows asks for the outer size, so two borders are
    // added to the width, and the caption and two borders to the height.
    EXPECT_EQ(info.ptMinTrackSize.x, 60 + 2 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(info.ptMinTrackSize.y, 50 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYBORDER));
    // For a floating window the limits are passed on as they are, with nothing added for a caption
    // or borders.
    window->Attributes().floating = 1;
    // Zeroed again, so that the values below cannot be left over from the first answer.
    info = MINMAXINFO{};
    SendMessageA(native, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 60);
    EXPECT_EQ(info.ptMaxTrackSize.x, 500);
    EXPECT_EQ(info.ptMaxTrackSize.y, 400);
}

TEST(VirtualKeys, TranslateByTheTable) {
    struct Case {
        int key;
        bool shift;
        bool keypad;
        std::uint16_t character;
        std::uint16_t keyCode;
    };
    // A key gives a character or a key code, not both. F5 is code 5, and 21 with Shift; F12 with
    // Shift is 12 + 16 = 28; F1 gives character 5 even with Shift. A keypad 7 is '7' only when the
    // keypad flag is set, and a letter key gives two zeros.
    const Case cases[] = {
        {VK_HOME, false, false, 1, 0},      {VK_END, false, false, 4, 0},       {VK_PRIOR, false, false, 11, 0},
        {VK_NEXT, false, false, 12, 0},     {VK_DOWN, false, false, 31, 0},     {VK_DELETE, false, false, 8, 0},
        {VK_CONTROL, false, false, 6, 0},   {VK_APPS, false, false, 17, 0},     {VK_F1, true, false, 5, 0},
        {VK_F1 + 4, false, false, 0, 5},    {VK_F1 + 4, true, false, 0, 21},    {VK_F12, true, false, 0, 28},
        {VK_NUMPAD0 + 7, false, true, '7', 0}, {VK_NUMPAD0 + 7, false, false, 0, 0},
        {VK_OEM_PLUS, false, false, '=', 0}, {VK_OEM_MINUS, false, false, '-', 0}, {'A', false, false, 0, 0},
    };
    for (const Case& c : cases) {
        // 99 is expected in no case, so a result that the function forgot to write shows up, even
        // where 0 is the right answer.
        std::uint16_t character = 99;
        std::uint16_t keyCode = 99;
        TranslateVirtualKey(c.key, c.shift, character, keyCode, c.keypad);
        EXPECT_EQ(character, c.character) << c.key;
        EXPECT_EQ(keyCode, c.keyCode) << c.key;
    }
}

TEST_F(Translation, AMillionEventsLeaveThePoolsChunkCountFlat) {
    HWND native = MakeNative();
    // The first event makes sure the pool has its chunk before the count is taken, so the loop is
    // measured against a pool already in use.
    delete Make(native, WM_MOUSEMOVE, 0, 0, true, nullptr);
    const std::uint32_t chunks = MemChunkCount(WinEventSizeClass());
    // One event is alive at a time, so each delete must give its block back for the next one. The
    // mask keeps x between 0 and 255.
    for (int i = 0; i < 1000000; ++i) delete Make(native, WM_MOUSEMOVE, 0, MAKELPARAM(i & 0xFF, 3), true, nullptr);
    EXPECT_EQ(MemChunkCount(WinEventSizeClass()), chunks);
    // Guards against a counter that reads 0 throughout, which would pass the comparison above.
    EXPECT_GE(chunks, 1u);
}

}  // namespace
