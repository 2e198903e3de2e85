// Showing, activation between windows, z-order, placement, the move loop,
// metrics, the caret and cursors.

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// Tests that check messages name the ones of interest in Watched(), and Take() hands over what was
// recorded since the last call. A bare Take() therefore discards the messages of the setup, so
// that the next comparison sees just the step under test. Input is queued with the WinTest calls
// and takes effect when the test pumps its messages.
class UserPlacement : public UserTest {};

TEST_F(UserPlacement, ShowingAndActivationSequencesBetweenTwoWindowsAndAnOwnedPopup) {
    Watched() = {WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
    HWND a = Make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 200);
    HWND b = Make(WS_OVERLAPPEDWINDOW, 50, 50, 200, 200);
    HWND popup = Make(WS_POPUP, 60, 60, 50, 50, a);
    // Drops whatever creating the three windows recorded, so that the first step's list starts
    // empty.
    Take();
    struct Step {
        HWND window;
        int command;
        std::vector<Seen> seen;
        HWND active;
    };
    // The steps are cumulative: each starts from the activation the one before it left, so they
    // can't be reordered or run alone. Showing b, for example, sends a its deactivation because
    // the first step made a active. The lists are compared whole, so an extra message fails as
    // surely as a missing one.
    const Step steps[] = {
        // The program's first active window: WM_ACTIVATEAPP goes to every top-level window.
        {a, SW_SHOW,
         {{a, WM_SHOWWINDOW}, {popup, WM_ACTIVATEAPP}, {a, WM_ACTIVATEAPP}, {b, WM_ACTIVATEAPP},
          {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {a, WM_SETFOCUS}},
         a},
        {b, SW_SHOWNORMAL,
         {{b, WM_SHOWWINDOW}, {a, WM_NCACTIVATE}, {a, WM_ACTIVATE}, {b, WM_NCACTIVATE}, {b, WM_ACTIVATE},
          {a, WM_KILLFOCUS}, {b, WM_SETFOCUS}},
         b},
        // Shown without activation, the pop-up still stays above its owner.
        {popup, SW_SHOWNA, {{popup, WM_SHOWWINDOW}}, b},
        {popup, SW_SHOW,
         {{b, WM_NCACTIVATE}, {b, WM_ACTIVATE}, {popup, WM_NCACTIVATE}, {popup, WM_ACTIVATE}, {b, WM_KILLFOCUS},
          {popup, WM_SETFOCUS}},
         popup},
        // Hiding the active pop-up gives the activation to its owner.
        {popup, SW_HIDE,
         {{popup, WM_SHOWWINDOW}, {popup, WM_NCACTIVATE}, {popup, WM_ACTIVATE}, {a, WM_NCACTIVATE},
          {a, WM_ACTIVATE}, {popup, WM_KILLFOCUS}, {a, WM_SETFOCUS}},
         a},
    };
    for (const Step& step : steps) {
        ShowWindow(step.window, step.command);
        EXPECT_EQ(Take(), step.seen) << step.command;
        EXPECT_EQ(GetActiveWindow(), step.active) << step.command;
    }
    // WA_INACTIVE carries the window being activated.
    SetActiveWindow(b);
    // The last step left a active, so the record opens with a being told to give way:
    // WM_NCACTIVATE at index 0, then WM_ACTIVATE at index 1. The low word of wParam is compared
    // because the high word carries the minimised state.
    const std::vector<Seen> seen = Take();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(seen[1].wParam), WA_INACTIVE);
    EXPECT_EQ(seen[1].lParam, reinterpret_cast<LPARAM>(b));
    // The last window going deactivates the program.
    ShowWindow(popup, SW_SHOWNA);
    // b is active here, so destroying it first makes the activation move on while a and the pop-up
    // still exist. Destroying a then takes its owned pop-up with it, which leaves the program
    // without a window.
    DestroyWindow(b);
    DestroyWindow(a);
    std::vector<Seen> last = Take();
    ASSERT_FALSE(last.empty());
    bool deactivated = false;
    // The whole record is searched, since the test fixes neither the number nor the order of the
    // messages two destructions send, just that a WM_ACTIVATEAPP with FALSE is among them.
    for (const Seen& s : last)
        if (s.message == WM_ACTIVATEAPP && s.wParam == FALSE) deactivated = true;
    EXPECT_TRUE(deactivated);
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(UserPlacement, ZOrderKeepsTopmostAndOwnedWindowsAbove) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND b = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    HWND owned = Make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, a);
    // Walks the top-level windows from the top down and keeps the three under test, so that other
    // windows on the desktop can't disturb the comparison.
    auto order = [&] {
        std::vector<HWND> seen;
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w == a || w == b || w == owned) seen.push_back(w);
        return seen;
    };
    EXPECT_EQ(order(), (std::vector<HWND>{owned, b, a}));
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros ignored, and SWP_NOACTIVATE keeps activation
    // from changing the order as well. Just the insert-after argument counts in this series of
    // calls.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{owned, a, b}));  // the owned window stays above its owner
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_NE(GetWindowLongA(b, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{b, owned, a}));  // a topmost window stays above
    // Losing topmost puts b at the head of the ordinary windows, not back where it once was, so
    // the order reads the same as before.
    SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{b, owned, a}));
    SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{owned, a, b}));
    // The second argument names the window to go below, so b lands between owned and its owner a:
    // an owned window must be above its owner but need not be next to it.
    SetWindowPos(b, owned, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{owned, b, a}));

    // Children: first in creation order, found by point and enumerated depth first.
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
    HWND left = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 100, parent, 0, kRecordClass, 1);
    HWND right = Make(WS_CHILD | WS_VISIBLE, 50, 0, 50, 100, parent, 0, kRecordClass, 2);
    // Relative to right, so its corner is at 50 + 5 = 55 in the parent and at 100 + 55 = 155 on
    // the screen; the points tested below depend on this.
    HWND inner = Make(WS_CHILD | WS_VISIBLE, 5, 5, 10, 10, right, 0, kRecordClass, 3);
    EXPECT_EQ(GetWindow(parent, GW_CHILD), left);
    EXPECT_EQ(GetNextWindow(left, GW_HWNDNEXT), right);
    EXPECT_EQ(GetWindow(right, GW_HWNDPREV), left);
    EXPECT_EQ(GetWindow(left, GW_HWNDLAST), right);
    // The point also lies in inner, which covers x from 55 to 64 and y from 5 to 14, but this call
    // looks at direct children and doesn't descend. WindowFromPoint below takes screen coordinates
    // and does find inner.
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{60, 10}), right);
    EXPECT_EQ(ChildWindowFromPoint(parent, POINT{500, 10}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{157, 107}), inner);
    // A lambda passed as a plain callback can't capture, so the list has to be static. It outlives
    // the test for that reason and is cleared before each use.
    static std::vector<HWND> enumerated;
    enumerated.clear();
    EnumChildWindows(parent, [](HWND w, LPARAM) -> BOOL { enumerated.push_back(w); return TRUE; }, 0);
    EXPECT_EQ(enumerated, (std::vector<HWND>{left, right, inner}));
    enumerated.clear();
    // Returning FALSE stops the enumeration: the first window makes the size 1 and goes on, the
    // second makes it 2 and ends it, however many windows there are.
    EnumWindows([](HWND w, LPARAM) -> BOOL { enumerated.push_back(w); return enumerated.size() < 2; }, 0);
    EXPECT_EQ(enumerated.size(), 2u);
    SetWindowTextA(parent, "Frame Title");
    // The title is matched without regard to case.
    EXPECT_EQ(FindWindowA(kRecordClass, "frame title"), parent);
    EXPECT_EQ(FindWindowA(nullptr, "No Such Title"), nullptr);
    POINT points[2] = {{0, 0}, {1, 1}};
    // From inner's client area to left's: inner's origin is at (155, 105) on the screen and left's
    // at (100, 100), so (0, 0) becomes (55, 5) and (1, 1) becomes (56, 6).
    MapWindowPoints(inner, left, points, 2);
    EXPECT_EQ(points[0].x, 55);
    EXPECT_EQ(points[1].y, 6);
    // SetParent keeps the position relative to the new parent.
    EXPECT_EQ(SetParent(inner, left), right);
    RECT rect;
    GetWindowRect(inner, &rect);
    // Inner keeps its offset of 5, now counted from left's edge at 100, where it stood at 155
    // before.
    EXPECT_EQ(rect.left, 105);
    EXPECT_TRUE(IsChild(left, inner));
}

TEST_F(UserPlacement, PlacementMessagesStatesAndBatches) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200);
    Watched() = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
    Take();
    MoveWindow(window, 20, 30, 300, 200, TRUE);
    std::vector<Seen> seen = Take();
    ASSERT_EQ(seen.size(), 3u);  // moved, not sized
    EXPECT_EQ(seen[0].message, WM_WINDOWPOSCHANGING);
    EXPECT_EQ(seen[1].message, WM_WINDOWPOSCHANGED);
    EXPECT_EQ(seen[2].message, WM_MOVE);
    // WM_MOVE carries the client area's corner, not the window's: 20 + 4 of frame is 24, and 30 +
    // 4 of frame + 19 of caption is 53.
    EXPECT_EQ(seen[2].lParam, MAKELPARAM(24, 53));

    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(window));
    RECT rect;
    GetWindowRect(window, &rect);
    // A maximised window hangs its 4-pixel frame over the screen's edges, so that the client area
    // reaches them.
    EXPECT_EQ(rect.left, -4);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN) + 4);
    seen = Take();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_SIZE);
    EXPECT_EQ(seen.back().wParam, SIZE_MAXIMIZED);
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_FALSE(IsZoomed(window));
    EXPECT_EQ(Take().back().wParam, SIZE_MINIMIZED);
    EXPECT_EQ(GetActiveWindow(), nullptr);  // minimising gave the activation away: no other window
    ShowWindow(window, SW_RESTORE);  // back to maximised, as it was before
    EXPECT_TRUE(IsZoomed(window));
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(window));
    GetWindowRect(window, &rect);
    // The second restore returns to the rectangle MoveWindow set before the window was maximised;
    // neither maximising nor minimising overwrote it.
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(Take().back().wParam, SIZE_RESTORED);

    // Hiding a minimised window keeps its restored rectangle.
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_HIDE);
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // The placement reports the minimised state even though the window is hidden: visibility is
    // not part of it.
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(placement.rcNormalPosition.left, 20);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 230);
    // One SetWindowPlacement call has to do three things here: leave the minimised state, take the
    // new rectangle and make the hidden window visible.
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{5, 6, 205, 156};
    ASSERT_TRUE(SetWindowPlacement(window, &placement));
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.bottom, 156);
    EXPECT_TRUE(IsWindowVisible(window));

    // A batch places its windows when it ends.
    HWND other = Make(WS_POPUP, 0, 0, 10, 10);
    HDWP batch = BeginDeferWindowPos(2);
    // The handle returned must replace the old one, since adding a window may reallocate the
    // batch. SWP_NOZORDER makes the null insert-after argument ignored; without it, null would
    // mean the top.
    batch = DeferWindowPos(batch, window, nullptr, 1, 2, 100, 100, SWP_NOZORDER);
    batch = DeferWindowPos(batch, other, nullptr, 3, 4, 20, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(other, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_TRUE(EndDeferWindowPos(batch));
    GetWindowRect(other, &rect);
    EXPECT_EQ(rect.left, 3);
    EXPECT_EQ(rect.right, 23);
    // Ending a batch frees it, so the same handle is refused the second time.
    EXPECT_FALSE(EndDeferWindowPos(batch));
}

TEST_F(UserPlacement, OwnedPopupsHideWithTheirMinimisedOwner) {
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
    HWND popup = Make(WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, owner);
    // Never shown, so it is the control case: restoring the owner must not reveal it along with
    // popup.
    HWND hidden = Make(WS_POPUP, 10, 10, 50, 50, owner);
    ShowWindow(owner, SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(popup));
    ShowWindow(owner, SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_FALSE(IsWindowVisible(hidden));  // only what the owner hid comes back
}

TEST_F(UserPlacement, TheCaptionMovesAndTheEdgeSizesInTheMoveLoop) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    Watched() = {WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE};
    Take();
    // The timer fires inside the loop, and its procedure lets the button go.
    static int timerCalls;
    timerCalls = 0;
    // The timer procedure is what ends the drag: the move loop runs inside DispatchMessageA, so
    // the test can't queue the release from its own loop meanwhile. Counting the calls keeps it
    // from queuing a second release.
    SetTimer(window, 1, 10, [](HWND, UINT, UINT_PTR, DWORD) {
        if (++timerCalls == 1) WinTestMouseInput(250, 160, VK_LBUTTON, false);
    });
    WinTestMouseInput(200, 110, VK_LBUTTON, true);  // on the caption
    WinTestMouseMove(230, 150);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        ASSERT_NE(message.message, WM_TIMER);  // the only timer came while the loop ran
        DispatchMessageA(&message);
    }
    EXPECT_EQ(timerCalls, 1);
    RECT rect;
    GetWindowRect(window, &rect);
    // The window follows the distance from press to release: 250 - 200 = 50 across and 160 - 110 =
    // 50 down, added to the starting corner (100, 100). The move to (230, 150) was a step on the
    // way.
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.top, 150);
    EXPECT_EQ(rect.right - rect.left, 300);
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].message, WM_ENTERSIZEMOVE);
    EXPECT_EQ(seen[1].message, WM_EXITSIZEMOVE);
    // Left running, the timer could still fire in the drags below and disturb them.
    KillTimer(window, 1);

    // The right edge sizes, no smaller than the minimum tracking size.
    WinTestMouseInput(449, 250, VK_LBUTTON, true);
    WinTestMouseMove(200, 250);
    WinTestMouseInput(200, 250, VK_LBUTTON, false);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 150);
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXMINTRACK));

    // WM_QUIT ends the loop and reaches the loop outside; Escape puts the window back.
    WinTestMouseInput(200, 160, VK_LBUTTON, true);
    WinTestMouseMove(260, 170);
    // WM_QUIT is handed out after the queued messages, so GetMessageA still returns the press
    // first, and the loop that press starts is the one to meet the quit.
    PostQuitMessage(4);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    DispatchMessageA(&message);  // the press: the loop runs
    EXPECT_EQ(GetCapture(), nullptr);
    // The move loop must post the quit again with its exit code; if it swallowed it, the program's
    // own loop would never end.
    EXPECT_FALSE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.wParam, 4u);
    // The quit broke off the drag with the button still down, so it is let go here, and the
    // messages left over are cleared before the next gesture.
    WinTestMouseInput(260, 170, VK_LBUTTON, false);
    WinTestClearMessages();
    // The close box closes (the default procedure destroys the window).
    GetWindowRect(window, &rect);
    // Read afresh, because the drags changed the rectangle. The point is 5 pixels inside the
    // 4-pixel right frame, within the 18-pixel close box, and 6 pixels below the top frame.
    const LONG closeX = rect.right - 4 - 5, captionY = rect.top + 10;
    EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(closeX), static_cast<WORD>(captionY))),
              HTCLOSE);
    WinTestMouseInput(closeX, captionY, VK_LBUTTON, true);
    WinTestMouseInput(closeX, captionY, VK_LBUTTON, false);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(UserPlacement, MetricsAndWindowRectangles) {
    struct Metric {
        int index;
        int value;
    };
    const Metric metrics[] = {{SM_CXBORDER, 1},  {SM_CYBORDER, 1},   {SM_CXFRAME, 4},    {SM_CYFRAME, 4},
                              {SM_CYCAPTION, 19}, {SM_CXSIZE, 18},   {SM_CYSIZE, 18},    {SM_CYMENU, 19},
                              {SM_CXICON, 32},   {SM_CYICON, 32},    {SM_CXSMICON, 16},  {SM_CYSMICON, 16},
                              {SM_CXCURSOR, 32}, {SM_CYCURSOR, 32},  {SM_CXVSCROLL, 16}, {SM_CXDOUBLECLK, 4},
                              {SM_CXDLGFRAME, 3}, {SM_CXEDGE, 2}};
    for (const Metric& m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    RECT rect{0, 0, 100, 100};
    // The client rectangle grows by the frame of 4 on each side, and at the top by the caption
    // too: -(4 + 19) = -23.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    EXPECT_EQ(rect.left, -4);
    EXPECT_EQ(rect.top, -23);
    EXPECT_EQ(rect.right, 104);
    rect = RECT{0, 0, 100, 100};
    // Without a sizing frame the border is the dialog frame of 3, and the client edge adds 2,
    // giving -5. The top also takes in the caption and, since the third argument is TRUE, a menu
    // of 19.
    AdjustWindowRectEx(&rect, WS_POPUP | WS_CAPTION, TRUE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(rect.left, -5);
    EXPECT_EQ(rect.top, -3 - 19 - 19 - 2);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(8, 16));
    WinTestSetDialogBaseUnits(6, 13);
    EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(6, 13));
    // The units outlast the call that sets them, so they are put back for whatever runs next.
    WinTestResetDialogBaseUnits();
    EXPECT_EQ(MulDiv(10, 3, 4), 8);    // 7.5 rounds up
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);  // and away from zero below it
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    // A result too large for 32 bits gives -1, as does division by zero. In the next line it is
    // just the product, 2 to the power 32, that is too large; it is held in 64 bits, and the
    // quotient fits.
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 2, 1), -1);
    EXPECT_EQ(MulDiv(0x40000000, 4, 8), 0x20000000);
}

LRESULT CALLBACK CountingFilter(int code, WPARAM wParam, LPARAM lParam);
// A hook procedure gets no context of its own, so the handle it passes on with and its call count
// live at file scope.
HHOOK gOuter = nullptr;
int gOuterCalls = 0;

LRESULT CALLBACK CountingFilter(int code, WPARAM wParam, LPARAM lParam) {
    ++gOuterCalls;
    return CallNextHookEx(gOuter, code, wParam, lParam);
}

TEST_F(UserPlacement, HooksCaretAndCursors) {
    static int innerCalls;
    innerCalls = 0;
    // Returns 1 on its first call and 0 afterwards. CountingFilter returns what CallNextHookEx
    // gives it, so these values become the results of the two CallMsgFilterA calls.
    HHOOK inner = SetWindowsHookExA(WH_MSGFILTER, [](int, WPARAM, LPARAM) -> LRESULT { return ++innerCalls == 1; },
                                    nullptr, 0);
    gOuter = SetWindowsHookExA(WH_MSGFILTER, CountingFilter, nullptr, 0);
    gOuterCalls = 0;
    MSG message;
    EXPECT_TRUE(CallMsgFilterA(&message, MSGF_MENU));   // the newest calls on; the older swallows
    EXPECT_FALSE(CallMsgFilterA(&message, MSGF_MENU));
    EXPECT_EQ(gOuterCalls, 2);
    EXPECT_TRUE(UnhookWindowsHookEx(gOuter));
    EXPECT_TRUE(UnhookWindowsHookEx(inner));
    // The handle went with the first removal, so the second fails and sets the last error.
    EXPECT_FALSE(UnhookWindowsHookEx(inner));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HOOK_HANDLE);
    WinTestFailUserCall(WinTestUserCall::kSetWindowsHookEx, 0, 1);
    EXPECT_EQ(SetWindowsHookExA(WH_MSGFILTER, CountingFilter, nullptr, 0), nullptr);

    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    // A new caret starts hidden and needs one ShowCaret to appear. Hides add up, so each needs a
    // show of its own.
    EXPECT_TRUE(CreateCaret(window, nullptr, 2, 14));
    EXPECT_FALSE(WinTestGetCaret().visible);
    EXPECT_TRUE(ShowCaret(window));
    SetCaretPos(7, 3);
    EXPECT_TRUE(WinTestGetCaret().visible);
    HideCaret(window);
    HideCaret(window);
    ShowCaret(window);
    EXPECT_FALSE(WinTestGetCaret().visible);  // hidden twice, shown once
    POINT at;
    GetCaretPos(&at);
    EXPECT_EQ(at.x, 7);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    DestroyWindow(window);
    EXPECT_EQ(WinTestGetCaret().owner, nullptr);  // the caret goes with its window
    EXPECT_FALSE(DestroyCaret());

    for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_SIZEALL, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENWSE,
                      IDC_SIZENESW, IDC_NO, IDC_UPARROW}) {
        HCURSOR cursor = LoadCursorA(nullptr, id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(LoadCursorA(nullptr, id), cursor);  // shared
        SetCursor(cursor);
        EXPECT_EQ(WinTestCurrentCursor(), reinterpret_cast<UINT_PTR>(id));
    }
    for (LPCSTR id : {IDI_HAND, IDI_ASTERISK, IDI_QUESTION, IDI_EXCLAMATION, IDI_APPLICATION})
        EXPECT_NE(LoadIconA(nullptr, id), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    // One bit per pixel: a row of 16 pixels takes 2 bytes, and 16 rows make 32 bytes for each
    // plane.
    const BYTE andPlane[2 * 16] = {};
    const BYTE xorPlane[2 * 16] = {0xFF, 0xFF};
    HCURSOR made = CreateCursor(nullptr, 3, 4, 16, 16, andPlane, xorPlane);
    ASSERT_NE(made, nullptr);
    // SetCursor returns the cursor it replaces. That is IDC_UPARROW because it comes last in the
    // loop above, so adding to that list means changing this line.
    EXPECT_EQ(SetCursor(made), LoadCursorA(nullptr, IDC_UPARROW));
    EXPECT_EQ(WinTestCurrentCursor(), 1u);
    EXPECT_TRUE(DestroyCursor(made));
    // Destroying the cursor in use leaves no current cursor rather than a dead handle.
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_FALSE(DestroyCursor(made));

    HDC memory = CreateCompatibleDC(nullptr);  // holds a monochrome bitmap: its compatibles are monochrome
    HBITMAP mask = CreateCompatibleBitmap(memory, 32, 32);
    HDC screen = GetDC(nullptr);
    // Made from the screen's DC to get a colour bitmap; made from the memory DC it would be
    // monochrome like the mask. Both bitmaps outlive the DCs they were made from.
    HBITMAP color = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    DeleteDC(memory);
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    // The icon keeps its own copies of the bitmaps, so the caller still owns these two and deletes
    // them without harming the icon.
    DeleteObject(mask);
    DeleteObject(color);
    EXPECT_TRUE(DestroyIcon(icon));
    info.hbmMask = mask;  // deleted: refused
    EXPECT_EQ(CreateIconIndirect(&info), nullptr);
}

}  // namespace
