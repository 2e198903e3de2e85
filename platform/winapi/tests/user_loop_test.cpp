// The loop: the order of posted messages, WM_PAINT and WM_TIMER; timers on
// the stopped clock; the stand-in's modal loops (timers, the message filter,
// WM_QUIT posted again).

#include <algorithm>

#include "platform/winapi/tests/user_support.h"
#include "platform/winapi/user_internal.h"

namespace {

using namespace user_test;

class UserLoop : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        paintHooks_ = user_internal::Painting();
    }
    // The real painting hooks come back for the tests that follow.
    void TearDown() override {
        user_internal::Painting() = paintHooks_;
        UserTest::TearDown();
    }
    user_internal::PaintHooks paintHooks_;
};

HWND gDirty = nullptr;

TEST_F(UserLoop, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    // The painting part's ask: this window has an update region until it is validated.
    gDirty = window;
    user_internal::Painting().needsPaint = [](HWND w) { return w == gDirty; };
    user_internal::Painting().validate = [](HWND w) {
        if (w == gDirty) gDirty = nullptr;
    };
    SetTimer(window, 3, 10, nullptr);
    WinTestAdvanceTickCount(10);
    PostMessageA(window, WM_USER, 1, 0);
    PostMessageA(window, WM_USER, 2, 0);
    std::vector<UINT> order;
    MSG message;
    // Ranges around WM_PAINT leave it queued.
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0x0E, PM_NOREMOVE) == FALSE);
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0x10, 0xFFFF, PM_REMOVE));
    order.push_back(message.message);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(message.message);
        DispatchMessageA(&message);  // WM_PAINT validates through the default procedure
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_USER, WM_PAINT, WM_TIMER}));
    EXPECT_TRUE(KillTimer(window, 3));
    // A message posted to a destroyed window is dropped; nil posts to the thread.
    PostMessageA(window, WM_USER, 3, 0);
    DestroyWindow(window);
    EXPECT_TRUE(PostMessageA(nullptr, WM_USER, 4, 0));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.wParam, 4u);
    EXPECT_EQ(message.hwnd, nullptr);
}

TEST_F(UserLoop, TimersOnTheStoppedClockFireInDueOrderAtTheirPeriods) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    Watched() = {WM_TIMER};
    Take();
    SetTimer(window, 1, 400, nullptr);
    SetTimer(window, 2, 40, nullptr);
    std::vector<std::pair<WPARAM, DWORD>> fired;
    MSG message;
    while (fired.size() < 12 && GetMessageA(&message, nullptr, 0, 0)) {
        fired.emplace_back(message.wParam, GetTickCount() - 100000);
        DispatchMessageA(&message);
    }
    // Timer 2 every 40 ms, timer 1 at 400 ms; due together, the one set first comes first.
    std::vector<std::pair<WPARAM, DWORD>> expected;
    for (DWORD t = 40; t <= 400; t += 40) expected.emplace_back(2, t);
    expected.insert(expected.begin() + 9, {1, 400});  // both due at 400: timer 1 was set first
    expected.emplace_back(2, 440);
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(Take().size(), fired.size());

    // Once however late, and the period runs on from the due time.
    WinTestAdvanceTickCount(1000 + 15);
    int timer2 = 0;
    while (PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE))
        if (message.wParam == 2) ++timer2;
    EXPECT_EQ(timer2, 1);
    SetTimer(window, 2, 40, nullptr);  // set again: replaced, due 40 ms from now
    WinTestAdvanceTickCount(39);
    EXPECT_FALSE(PeekMessageA(&message, window, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    KillTimer(window, 1);
    KillTimer(window, 2);
    EXPECT_FALSE(KillTimer(window, 2));

    // Timer procedures are called by DispatchMessageA; thread timers get ids of their own.
    static int calls;
    calls = 0;
    const UINT_PTR id = SetTimer(nullptr, 0, 25, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TIMER);
    DispatchMessageA(&message);
    EXPECT_EQ(calls, 1);
    KillTimer(nullptr, id);
    // A posted WM_TIMER cannot make the loop call an address of its choosing.
    PostMessageA(window, WM_TIMER, 9, reinterpret_cast<LPARAM>(&calls));
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    DispatchMessageA(&message);
    WinTestFailUserCall(WinTestUserCall::kSetTimer, 0, 1);
    EXPECT_EQ(SetTimer(window, 5, 10, nullptr), 0u);
}

TEST_F(UserLoop, ATimerThatFallsDueBetweenTheLookAndTheWaitEndsTheWait) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    const DWORD start = GetTickCount();
    SetTimer(window, 7, 50, nullptr);
    MSG message;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));  // the look: nothing due yet
    WinTestAdvanceTickCount(60);                                        // the caller is slow to wait
    DWORD due = 0;
    ASSERT_TRUE(user_internal::NextTimerDue(due));
    EXPECT_EQ(due, start + 50);
    // Once a look has left it out by its filter, it no longer ends a wait.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE));
    EXPECT_FALSE(user_internal::NextTimerDue(due));
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_TIMER));
    KillTimer(window, 7);
}

TEST_F(UserLoop, QuitEndsTheLoopAfterPostedMessages) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 0, 0);
    MSG message;
    EXPECT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_USER);
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_EQ(GetMessageA(&message, reinterpret_cast<HWND>(&message), 0, 0), -1);
}

TEST(UserLoopDeath, AWaitThatNothingCanEndAborts) {
    EXPECT_DEATH(
        {
            WinTestClearMessages();
            MSG message;
            GetMessageA(&message, nullptr, 0, 0);
        },
        "nothing can send");
}

// The dialog of the resource module: its procedure counts timers and ends on the third.
struct TimerDialogState {
    int timers = 0;
    std::vector<UINT> filtered;
    bool swallowTimers = false;
    HHOOK hook = nullptr;
};
TimerDialogState gTimerDialog;

INT_PTR TimerDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetTimer(dialog, 1, 100, nullptr);
        return TRUE;
    }
    if (message == WM_TIMER && ++gTimerDialog.timers == 3) EndDialog(dialog, 55);
    if (message == WM_USER) PostQuitMessage(8);
    return FALSE;
}

LRESULT CALLBACK DialogFilter(int code, WPARAM wParam, LPARAM lParam) {
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_DIALOGBOX) {
        gTimerDialog.filtered.push_back(message->message);
        // Swallowing the first timer: the dialog never hears of it.
        if (message->message == WM_TIMER && gTimerDialog.swallowTimers) {
            gTimerDialog.swallowTimers = false;
            return 1;
        }
    }
    return CallNextHookEx(gTimerDialog.hook, code, wParam, lParam);
}

class UserModalLoops : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        gTimerDialog = TimerDialogState{};
        WinTestClearDialogs();
        module_ = LoadLibraryA(WINAPI_TEST_RESOURCE_MODULE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        WinTestClearDialogs();
        FreeLibrary(module_);
        if (gTimerDialog.hook) UnhookWindowsHookEx(gTimerDialog.hook);
        UserTest::TearDown();
    }
    HMODULE module_ = nullptr;
};

TEST_F(UserModalLoops, TimersFireInsideADialogAndTheFilterSeesAndSwallows) {
    gTimerDialog.hook = SetWindowsHookExA(WH_MSGFILTER, DialogFilter, nullptr, 0);
    ASSERT_NE(gTimerDialog.hook, nullptr);
    gTimerDialog.swallowTimers = true;
    WinTestScriptDialog({WinTestDialogWait(1000)});
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(100), nullptr, TimerDialogProc, 0), 55);
    // Four timers came (at 100, 200, 300, 400 ms): the first was swallowed, the third counted ended it.
    EXPECT_EQ(gTimerDialog.timers, 3);
    EXPECT_EQ(GetTickCount(), 100000u + 400u);
    EXPECT_EQ(std::count(gTimerDialog.filtered.begin(), gTimerDialog.filtered.end(), WM_TIMER), 4);
    EXPECT_TRUE(WinTestDialogs().at(0).scripted);
    EXPECT_EQ(WinTestGetUserCounts().timers, before_.timers);  // the dialog's timer went with it
}

TEST_F(UserModalLoops, QuitEndsADialogAndReachesTheOuterLoop) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    static HWND dialogSeen;
    auto procedure = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            dialogSeen = dialog;
            PostMessageA(dialog, WM_USER, 0, 0);
        }
        if (message == WM_USER) {
            // The owner is disabled while the dialog runs.
            EXPECT_FALSE(IsWindowEnabled(GetWindow(dialog, GW_OWNER)));
            EXPECT_EQ(GetActiveWindow(), dialog);
            PostQuitMessage(8);
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxParamA(module_, MAKEINTRESOURCEA(100), owner, procedure, 0), IDCANCEL);
    EXPECT_FALSE(IsWindow(dialogSeen));
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    MSG message;
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, 8u);

    // A message box's loop delivers what waits and posts WM_QUIT again too.
    PostQuitMessage(9);
    WinTestScriptMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxA(owner, "text", "caption", MB_YESNO), IDNO);
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, 9u);
    WinTestClearMessageBoxes();
}

}  // namespace
