// Window classes, creation and destruction order, window words, subclassing
// and the handles that must be refused.

#include <cstring>

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// Exercises window classes, creation, destruction, window words and subclassing through the USER
// calls, with the fixture's recording procedure as the witness. A typical test sets Watched() to
// the messages it cares about, empties the log with Take(), makes its calls and compares what
// RecordProc logged. Windows built with Make, or pushed to made_, are destroyed by the fixture; a
// class that a test registers itself has to be unregistered by that test, after its windows are
// gone. The subclass procedures at the end share file-level variables, which must be set before
// messages reach them.
class UserWindows : public UserTest {};

// Makes up distinct, non-null instance handles: 1 gives 0x10000, 7 gives 0x70000. The tests need
// them only to tell one program instance from another.
HINSTANCE Instance(int n) { return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x10000 * n)); }

TEST_F(UserWindows, ClassesAreFoundByNameOwnFirstAndRegisteringTwiceFails) {
    WNDCLASSA info;
    info.lpfnWndProc = RecordProc;
    // Registered in lower case and looked up below in other spellings, so the lookups also prove
    // that case does not matter in class names.
    info.lpszClassName = "combobox";
    info.hInstance = Instance(1);
    info.cbWndExtra = 4;
    info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(16));  // a COLOR_ index + 1
    ASSERT_NE(RegisterClassA(&info), 0);
    // Cleared first, so that the code read afterwards can only come from the second registration.
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&info), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // The program's own "COMBOBOX" shadows the system class for its instance only.
    WNDCLASSA found;
    ASSERT_TRUE(GetClassInfoA(Instance(1), "COMBOBOX", &found));
    EXPECT_EQ(found.lpfnWndProc, RecordProc);
    EXPECT_EQ(found.cbWndExtra, 4);
    EXPECT_EQ(found.hbrBackground, info.hbrBackground);
    // Instance 2 has registered nothing, so the lookup falls through to the system class, which
    // has another procedure.
    ASSERT_TRUE(GetClassInfoA(Instance(2), "ComboBox", &found));
    EXPECT_NE(found.lpfnWndProc, RecordProc);
    EXPECT_FALSE(GetClassInfoA(Instance(1), "NoSuchClass", &found));

    HWND window = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, Instance(1), nullptr);
    ASSERT_NE(window, nullptr);
    // One byte short of the eight letters plus terminator, to force the cut.
    char name[8];
    EXPECT_EQ(GetClassNameA(window, name, sizeof name), 7);
    EXPECT_STREQ(name, "combobo");  // cut to size - 1, as registered
    EXPECT_EQ(GetClassLongA(window, GCL_CBWNDEXTRA), 4u);
    EXPECT_EQ(GetClassLongPtrA(window, GCL_WNDPROC), reinterpret_cast<ULONG_PTR>(RecordProc));
    // A class with windows cannot go.
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA("COMBOBOX", Instance(1)));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("COMBOBOX", Instance(1)));
    // The system class of the same name still exists, but it does not make this call succeed: the
    // instance's own entry is already gone.
    EXPECT_FALSE(UnregisterClassA("COMBOBOX", Instance(1)));

    // A global class is found for every instance.
    info.style = CS_GLOBALCLASS;
    info.lpszClassName = "UserTestGlobal";
    ASSERT_NE(RegisterClassA(&info), 0);
    // info still holds Instance(1), so instance 7 finds the class only because of CS_GLOBALCLASS.
    EXPECT_TRUE(GetClassInfoA(Instance(7), "usertestglobal", &found));
    EXPECT_TRUE(UnregisterClassA("UserTestGlobal", nullptr));

    // Made to fail for tests.
    WinTestFailUserCall(WinTestUserCall::kRegisterClass, 0, 1);
    info.lpszClassName = "UserTestFailed";
    // The injected failure is used up by this call; the same registration goes through on the next
    // line.
    EXPECT_EQ(RegisterClassA(&info), 0);
    ASSERT_NE(RegisterClassA(&info), 0);
    EXPECT_TRUE(UnregisterClassA("UserTestFailed", Instance(1)));
}

TEST_F(UserWindows, CreationSendsItsMessagesInOrderAndMinusOneDestroys) {
    // WM_SHOWWINDOW and the two destroy messages are watched although the first window must not
    // get them: a stray one would make the size check below fail.
    Watched() = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                 WM_DESTROY, WM_NCDESTROY};
    int parameter = 5;
    HWND window = CreateWindowExA(0, kRecordClass, "Top", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                                  nullptr, &parameter);
    // Created directly rather than through Make, so it is handed to the fixture for destruction by
    // hand.
    made_.push_back(window);
    ASSERT_NE(window, nullptr);
    const std::vector<Seen> seen = Take();
    const std::vector<UINT> expected = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].message, expected[i]) << i;
    // The client area lies inside the frame (4) and the caption (19).
    RECT client;
    GetClientRect(window, &client);
    // 300 - 8 = 292 wide and 200 - 8 - 19 = 173 high. WM_SIZE must carry this client size, and
    // WM_MOVE the client origin in screen coordinates: 10 + 4 = 14 across, 20 + 4 + 19 = 43 down.
    EXPECT_EQ(client.right, 300 - 8);
    EXPECT_EQ(client.bottom, 200 - 8 - 19);
    EXPECT_EQ(seen[4].lParam, MAKELPARAM(292, 173));
    EXPECT_EQ(seen[5].lParam, MAKELPARAM(14, 43));
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    EXPECT_EQ(origin.x, 14);
    EXPECT_EQ(origin.y, 43);

    // WM_CREATE answering -1 destroys the window and answers nil.
    Answers() = {{WM_CREATE, -1}};
    EXPECT_EQ(CreateWindowExA(0, kRecordClass, "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    const std::vector<Seen> refused = Take();
    // Guards the index below, since size() - 2 would wrap around on a shorter log. Only the tail
    // is compared because the creation messages before it are logged too.
    ASSERT_GE(refused.size(), 2u);
    EXPECT_EQ(refused[refused.size() - 2].message, WM_DESTROY);
    EXPECT_EQ(refused.back().message, WM_NCDESTROY);
    // Has to come before the next Make: RecordProc would go on answering -1 to WM_CREATE and
    // refuse that window as well.
    Answers().clear();

    // WS_VISIBLE shows after creation.
    HWND shown = Make(WS_POPUP | WS_VISIBLE, 0, 0, 5, 5);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(Take().back().message, WM_SHOWWINDOW);
    EXPECT_EQ(GetActiveWindow(), shown);
}

TEST_F(UserWindows, CreateParamsReachNcCreateAndDefaultPlacesCascade) {
    // Static, because a lambda converts to a plain window procedure only when it captures nothing.
    static LPVOID seenParameter;
    static LRESULT(CALLBACK * procedure)(HWND, UINT, WPARAM, LPARAM);
    procedure = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_NCCREATE) seenParameter = reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams;
        return DefWindowProcA(window, message, wParam, lParam);
    };
    WNDCLASSA info;
    info.lpfnWndProc = procedure;
    info.lpszClassName = "UserTestParams";
    ASSERT_NE(RegisterClassA(&info), 0);
    int parameter = 0;
    // With CW_USEDEFAULT as x and as width, the y and height arguments do not count, hence the
    // zeros.
    HWND first = CreateWindowExA(0, "UserTestParams", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                 nullptr, nullptr, nullptr, &parameter);
    EXPECT_EQ(seenParameter, &parameter);
    HWND second = CreateWindowExA(0, "UserTestParams", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, nullptr, nullptr);
    RECT a, b;
    GetWindowRect(first, &a);
    GetWindowRect(second, &b);
    EXPECT_GT(b.left, a.left);
    EXPECT_GT(b.top, a.top);
    // The default width is three quarters of the screen: 768 on a screen 1024 wide.
    EXPECT_EQ(a.right - a.left, GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
    // Both windows go first, as a class that still has windows cannot be unregistered.
    DestroyWindow(first);
    DestroyWindow(second);
    EXPECT_TRUE(UnregisterClassA("UserTestParams", nullptr));
}

// Builds an owner with a child, a grandchild and an owned pop-up, ties a timer, a posted message,
// the capture and the focus to them, then destroys only the owner and checks that everything went
// with it.
TEST_F(UserWindows, DestructionGoesParentFirstThenChildrenFirstAndTakesOwnedWindows) {
    HWND owner = Make(WS_POPUP, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD, 0, 0, 50, 50, owner);
    HWND grandchild = Make(WS_CHILD, 0, 0, 10, 10, child);
    HWND owned = Make(WS_POPUP, 0, 0, 10, 10, owner);
    EXPECT_EQ(GetParent(child), owner);
    EXPECT_EQ(GetParent(owned), owner);  // a pop-up's owner
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_TRUE(IsChild(owner, grandchild));
    // Ownership is not parenthood: the owned pop-up is destroyed with its owner but is no child of
    // it.
    EXPECT_FALSE(IsChild(owner, owned));
    const UINT_PTR timer = SetTimer(child, 7, 100, nullptr);
    EXPECT_EQ(timer, 7u);
    PostMessageA(grandchild, WM_USER, 0, 0);
    SetCapture(child);
    SetFocus(grandchild);
    Watched() = {WM_DESTROY, WM_NCDESTROY};
    // Drops what the setup above logged, so that the comparison starts at DestroyWindow.
    Take();
    ASSERT_TRUE(DestroyWindow(owner));
    // The owned pop-up is finished completely before the owner starts. After that WM_DESTROY
    // travels down from owner to grandchild and WM_NCDESTROY comes back up. Seen compares only
    // window and message, so the parameters need no values here.
    const std::vector<Seen> expected = {
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {child, WM_DESTROY},
        {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}};
    EXPECT_EQ(Take(), expected);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(WinTestQueuedMessageCount(), 0u);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    // The timer died with its window, so there is nothing left to kill.
    EXPECT_FALSE(KillTimer(child, 7));
}

// A procedure that destroys its own window inside a sent message.
LRESULT CALLBACK SelfDestroyingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) {
        DestroyWindow(window);
        // The record is gone for every call, though this call still runs on it.
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0), 0);
        // The answer must still reach the caller of SendMessageA although the window no longer
        // exists; the test below expects this 42.
        return 42;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UserWindows, BadHandlesAndIndicesAreRefused) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(window, 12), 0);  // 12 extra bytes: offsets 0-8 only
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // Negative indices name the built-in words; -100 is none of them.
    EXPECT_EQ(SetWindowLongA(window, -100, 1), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLongPtrA(window, 8), 0);  // eight bytes from 8 pass the end
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    SetWindowLongA(window, 8, 0x12345678);
    // Covers bytes 2 to 5, so the value at bytes 8 to 11 must survive, as the next check shows.
    SetWindowLongA(window, 2, -1);  // any 4-byte offset
    EXPECT_EQ(GetWindowLongA(window, 8), 0x12345678);
    EXPECT_EQ(GetWindowLongA(window, 2), -1);
    // The class has 8 extra bytes, which makes 4 the last offset for a four-byte value.
    EXPECT_EQ(GetClassLongA(window, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    SetClassLongA(window, 4, 9);
    EXPECT_EQ(GetClassLongA(window, 4), 9u);

    // Two kinds of bad handle: the address of something that was never a window, and the handle of
    // a window that has been destroyed.
    HWND foreign = reinterpret_cast<HWND>(&window);
    HWND destroyed = CreateWindowExA(0, kRecordClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(destroyed);
    for (HWND bad : {foreign, destroyed}) {
        SetLastError(0);
        EXPECT_EQ(GetWindowLongA(bad, GWL_STYLE), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageA(bad, WM_USER, 0, 0), 0);
        EXPECT_FALSE(SetTimer(bad, 1, 10, nullptr));
    }
    EXPECT_FALSE(DestroyCursor(reinterpret_cast<HCURSOR>(&window)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_CURSOR_HANDLE);
    EXPECT_FALSE(UnhookWindowsHookEx(reinterpret_cast<HHOOK>(&window)));

    WNDCLASSA info;
    info.lpfnWndProc = SelfDestroyingProc;
    info.lpszClassName = "UserTestSelfDestroying";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND doomed = CreateWindowExA(0, "UserTestSelfDestroying", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                  nullptr);
    EXPECT_EQ(SendMessageA(doomed, WM_USER, 0, 0), 42);
    EXPECT_FALSE(IsWindow(doomed));
    // Succeeds only because the window destroyed itself; a survivor would keep the class in use.
    EXPECT_TRUE(UnregisterClassA("UserTestSelfDestroying", nullptr));
}

TEST_F(UserWindows, WordsTextAndRegisteredMessages) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10, nullptr, 0, kRecordClass);
    // WS_POPUP is the top bit, so the style reads as a negative LONG and the constant needs the
    // cast to match.
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), static_cast<LONG>(WS_POPUP));
    SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&window));
    EXPECT_EQ(GetWindowLongPtrA(window, GWL_USERDATA), reinterpret_cast<LONG_PTR>(&window));
    HWND owner = Make(WS_POPUP, 0, 0, 10, 10);
    // On a pop-up this word holds the owner, so writing it changes what GW_OWNER answers.
    SetWindowLongPtrA(window, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner);
    // For a child window the menu argument of CreateWindowExA carries the control id, which is how
    // Make passes the 77.
    HWND child = Make(WS_CHILD, 0, 0, 5, 5, owner, 0, kRecordClass, 77);
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    EXPECT_EQ(GetWindowLongA(child, GWL_ID), 77);

    EXPECT_TRUE(SetWindowTextA(window, "Kestrin"));
    // Room for four letters and the terminator; the stored text stays whole, as the length of 7
    // shows.
    char text[5];
    EXPECT_EQ(GetWindowTextA(window, text, sizeof text), 4);
    EXPECT_STREQ(text, "Kest");
    EXPECT_EQ(GetWindowTextLengthA(window), 7);

    const UINT first = RegisterWindowMessageA("commdlg_FileNameOK");
    // Registered messages lie from 0xC000 up, apart from WM_USER and the system's own. The same
    // name in another case must give the same number.
    EXPECT_GE(first, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("COMMDLG_FILENAMEOK"), first);
    EXPECT_NE(RegisterWindowMessageA("commdlg_LBSelChangedNotify"), first);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);

    HWND desktop = GetDesktopWindow();
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_FALSE(DestroyWindow(desktop));
    RECT screen;
    GetWindowRect(desktop, &screen);
    EXPECT_EQ(screen.right, GetSystemMetrics(SM_CXSCREEN));
}

// Two subclass procedures in a chain, each passing on through CallWindowProcA.
WNDPROC gFirstPrevious = nullptr;
WNDPROC gSecondPrevious = nullptr;
// Collects 1 or 2 as the subclass procedures see WM_USER, so its order is the order of the calls.
std::vector<int> gChain;

// gFirstPrevious must hold the replaced procedure before a message arrives here, since each
// message is passed on through it.
LRESULT CALLBACK FirstSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) gChain.push_back(1);
    return CallWindowProcA(gFirstPrevious, window, message, wParam, lParam);
}

LRESULT CALLBACK SecondSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) gChain.push_back(2);
    return CallWindowProcA(gSecondPrevious, window, message, wParam, lParam);
}

TEST_F(UserWindows, SubclassChainsReachTheOriginalAndUnwindInReverse) {
    HWND window = Make(WS_POPUP, 0, 0, 10, 10);
    Watched() = {WM_USER};
    Take();
    gChain.clear();
    gFirstPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWL_WNDPROC,
                                                                 reinterpret_cast<LONG_PTR>(FirstSubclass)));
    EXPECT_EQ(gFirstPrevious, RecordProc);
    gSecondPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWL_WNDPROC,
                                                                  reinterpret_cast<LONG_PTR>(SecondSubclass)));
    EXPECT_EQ(gSecondPrevious, FirstSubclass);
    SendMessageA(window, WM_USER, 0, 0);
    // The procedure installed last runs first.
    EXPECT_EQ(gChain, (std::vector<int>{2, 1}));
    EXPECT_EQ(Take().size(), 1u);  // the original procedure got it once
    // Undone from the outside in: putting back what the second one replaced returns the second,
    // and only then is the first on top to be removed.
    EXPECT_EQ(SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gSecondPrevious)),
              reinterpret_cast<LONG_PTR>(SecondSubclass));
    EXPECT_EQ(SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gFirstPrevious)),
              reinterpret_cast<LONG_PTR>(FirstSubclass));
    gChain.clear();
    SendMessageA(window, WM_USER, 0, 0);
    EXPECT_TRUE(gChain.empty());
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(UserWindows, AThousandWindowsAreMadeSubclassedAndDestroyedWithoutLeaks) {
    std::vector<HWND> windows;
    HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
    for (int i = 0; i < 1000; ++i) {
        // Odd numbers become children of parent and even ones independent pop-ups, 500 of each, to
        // cover both ways of dying below.
        HWND window = CreateWindowExA(0, kRecordClass, "w", i % 2 ? WS_CHILD : WS_POPUP, i, i, 10, 10,
                                      i % 2 ? parent : nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FirstSubclass));
        SetTimer(window, 1, 50, nullptr);
        windows.push_back(window);
    }
    // All thousand windows had RecordProc before, so one variable serves them all. It must be set
    // before any of them gets a message, WM_DESTROY included.
    gFirstPrevious = RecordProc;
    for (HWND window : windows) PostMessageA(window, WM_USER, 0, 0);
    // The thousand windows and their parent.
    EXPECT_EQ(WinTestGetUserCounts().windows, before_.windows + 1001);
    // Steps over the even indices, which are the pop-ups; the parent does not take those with it.
    for (size_t i = 0; i < windows.size(); i += 2) EXPECT_TRUE(DestroyWindow(windows[i]));
    DestroyWindow(parent);  // the children go with it
    EXPECT_EQ(WinTestGetUserCounts().windows, before_.windows);
    EXPECT_EQ(WinTestGetUserCounts().timers, before_.timers);
    // The posted messages were never fetched; they left the queue with their windows.
    EXPECT_EQ(WinTestQueuedMessageCount(), 0u);
}

}  // namespace
