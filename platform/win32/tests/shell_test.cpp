// The shell's start and end with their visible results, the event fetch,
// dropped files, the window menu, the frame's state and the version.

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/threads.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/entry.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/tests/win32_support.h"

namespace {

using win32_test::DefaultHandled;
using win32_test::Win32Test;

class WinShell : public Win32Test {
protected:
    // Init inside a frame, as the application's Run calls it.
    std::int16_t Init(std::int32_t* message = nullptr) {
        // A failure raised in Init comes back as its code, with 0 for success. The message number
        // is handed out only if the caller passes a place for it.
        return RTryCatch([&] { Shell().Init(); }, message);
    }
};

// Compares the user objects counted before Init, while running and after Shutdown. Whatever Init
// adds, Shutdown has to take away, or the next Init in this process would meet a class already
// registered and timers still ticking.
TEST_F(WinShell, InitRegistersTheFrameWithItsTimersHookAndDropsAndShutdownUndoesIt) {
    const WinTestUserCounts before = WinTestGetUserCounts();
    // Clears the error mode and exception filter first, so the values checked below can only be
    // Init's own.
    WinTestResetProcessState();
    ASSERT_EQ(Init(), 0);
    RWin32ShellState& state = Win32ShellState();
    ASSERT_NE(state.frame, nullptr);
    WNDCLASSA info;
    ASSERT_TRUE(GetClassInfoA(state.instance, "MDIFrame", &info));
    EXPECT_EQ(info.style, CS_DBLCLKS);
    EXPECT_EQ(info.hIcon, LoadIconA(state.instance, "AppIcon"));
    EXPECT_NE(info.hIcon, nullptr);
    char title[64];
    GetWindowTextA(state.frame, title, sizeof(title));
    EXPECT_STREQ(title, "Kestrin Test");
    // The mask picks out the bits of interest, since a window also carries style bits that Windows
    // adds or changes, such as the one for visibility.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(state.frame, GWL_STYLE)) & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN),
              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLongA(state.frame, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    const WinTestUserCounts running = WinTestGetUserCounts();
    EXPECT_EQ(running.timers, before.timers + 2);
    EXPECT_EQ(running.hooks, before.hooks + 1);
    EXPECT_EQ(WinTestErrorMode(), SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    EXPECT_NE(WinTestUnhandledExceptionFilter(), nullptr);
    EXPECT_NE(state.backgroundBrush, nullptr);
    EXPECT_EQ(state.windowsVersion, 400);
    EXPECT_EQ(win32_test::PathOf(*Shell().ProgramFileSpec()), programPath_);
    EXPECT_EQ(win32_test::PathOf(*Shell().WorkingFileSpec()), programPath_);

    // Resets the count so that the single help call found below is the one Shutdown makes.
    WinTestResetHelpCalls();
    Shell().Shutdown();
    EXPECT_FALSE(GetClassInfoA(state.instance, "MDIFrame", &info));
    const WinTestUserCounts after = WinTestGetUserCounts();
    EXPECT_EQ(after.timers, before.timers);
    EXPECT_EQ(after.hooks, before.hooks);
    EXPECT_EQ(after.windows, before.windows);
    WinTestHelpCall help;
    EXPECT_EQ(WinTestHelpCalls(&help), 1);
    EXPECT_EQ(help.command, HELP_QUIT);
    MSG message;
    // Shutdown leaves a quit message in the queue. Removing it here is part of the clean-up too: a
    // later test's fetch would otherwise meet it and stop.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    WinTestResetProcessState();
}

// Makes Init fail at two successive points and tells them apart by message number, since both give
// the same error code.
TEST_F(WinShell, AFailedRegistrationOrFrameReportsAndStops) {
    // The class already there: the registration fails.
    WNDCLASSA taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = Win32ShellState().instance;
    taken.lpszClassName = "MDIFrame";
    ASSERT_NE(RegisterClassA(&taken), 0);
    std::int32_t message = 0;
    EXPECT_EQ(Init(&message), kErrGeneral);
    EXPECT_EQ(message, kFrameClassMessage);
    EXPECT_EQ(Win32ShellState().frame, nullptr);
    EXPECT_EQ(Shell().ProgramFileSpec(), nullptr);
    // The class taken by the test must be gone, or the second Init would stop at registration
    // again and never reach the creation of the frame.
    EXPECT_TRUE(UnregisterClassA("MDIFrame", Win32ShellState().instance));
    // The frame refused at creation: its own message.
    WinTestFailUserCall(WinTestUserCall::kCreateWindowEx, 0, 1);
    EXPECT_EQ(Init(&message), kErrGeneral);
    EXPECT_EQ(message, kFrameWindowMessage);
    WinTestClearUserFailures();
    // The second Init got past registration before it failed, so its class may still be there and
    // would block a later test. The result does not matter.
    UnregisterClassA("MDIFrame", Win32ShellState().instance);
}

TEST_F(WinShell, FetchAnswersNilAtOnceOnAnEmptyQueueAndOnQuit) {
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    PostQuitMessage(0);
    EXPECT_EQ(Shell().FetchEvent(10), nullptr);
    MSG message;
    // The fetch must have taken the quit message out of the queue as well as answering nil;
    // PM_NOREMOVE only looks.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

// A global because the worker is a plain function. Each test that uses it sets it back to 0 first.
int gWorkerRuns = 0;
void CountRun(std::int32_t, void*) { ++gWorkerRuns; }

// An empty queue is the moment when cooperative threads get their turn. The run count shows which
// fetches yielded and which held back, because the mouse was captured elsewhere or a control was
// being tracked.
TEST_F(WinShell, AnEmptyFetchYieldsOnceToReadyThreadsUnlessAnotherWindowHoldsTheCapture) {
    StartThreadManager();
    gWorkerRuns = 0;
    gThreadManager->AddThread(new RWorkerThread("first", nullptr, 0x10000, CountRun, nullptr));
    // Another window than the frame holds the capture: no yield.
    HWND other = MakeNative();
    SetCapture(other);
    EXPECT_EQ(Shell().FetchEvent(10), nullptr);
    EXPECT_EQ(gWorkerRuns, 0);
    ReleaseCapture();
    // With threads ready the wait flag does not block; the one yield runs the thread.
    EXPECT_EQ(Shell().FetchEvent(10), nullptr);
    EXPECT_EQ(gWorkerRuns, 1);
    // The worker finishes in its one run, so the second half needs a new thread to have something
    // ready.
    EXPECT_FALSE(gThreadManager->HasReadyThreads());
    gThreadManager->AddThread(new RWorkerThread("second", nullptr, 0x10000, CountRun, nullptr));
    // A control being tracked holds the yield back just as a foreign capture does. Once the flag
    // is cleared, the same waiting thread runs at the next fetch.
    Win32InputState().trackingControl = 1;
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    EXPECT_EQ(gWorkerRuns, 1);
    Win32InputState().trackingControl = 0;
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    EXPECT_EQ(gWorkerRuns, 2);
    DeleteThreadManager();
}

TEST_F(WinShell, FetchTurnsQueuedMessagesIntoEventsAndDispatchesTheRest) {
    HWND native = MakeNative();
    RWindow* window = MakeWindow(native);
    // Creating the window leaves messages of its own, which would be fetched ahead of the posted
    // key.
    WinTestClearMessages();
    DefaultHandled().clear();
    PostMessageA(native, WM_KEYDOWN, 'K', 0);
    REvent* event = Shell().FetchEvent(0);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, REventKind::kKeyDown);
    EXPECT_EQ(event->window, window);
    // The fetched event belongs to the caller, who has to delete it.
    delete event;
    // The key-down also went to Windows: its procedure saw it, and the
    // character it makes waits in the queue.
    EXPECT_NE(std::find(DefaultHandled().begin(), DefaultHandled().end(), WM_KEYDOWN), DefaultHandled().end());
    event = Shell().FetchEvent(0);
    ASSERT_NE(event, nullptr);
    // The character is lower case because the key message names the key, not the letter, and Shift
    // is not down.
    EXPECT_EQ(event->character, 'k');
    delete event;
    // A message that makes no event is dispatched, and the answer is nil.
    PostMessageA(native, WM_USER + 5, 0, 0);
    DefaultHandled().clear();
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    EXPECT_EQ(DefaultHandled(), (std::vector<UINT>{WM_USER + 5}));
}

// Files are grouped by type, and the groups follow the first file of each type. From a.kst, b.pic,
// c.kst come a command for a and c, then one for b.
TEST_F(WinShell, ThreeDroppedFilesGiveTwoCommandsInDropOrder) {
    HWND frame = MakeNative();
    DragAcceptFiles(frame, TRUE);
    const std::string a = folder_ + "/a.kst";
    const std::string b = folder_ + "/b.pic";
    const std::string c = folder_ + "/c.kst";
    const char* names[] = {a.c_str(), b.c_str(), c.c_str()};
    ASSERT_TRUE(WinTestDropFiles(frame, names, 3));
    // The count is taken while the drop is still waiting. One fewer after the fetch shows that the
    // shell released the drop's memory, which the receiver of dropped files has to do.
    const SIZE_T drops = WinTestLiveDrops();
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    EXPECT_EQ(WinTestLiveDrops(), drops - 1);
    ASSERT_EQ(App().opens.size(), 2u);
    EXPECT_EQ(App().opens[0].number, 20);
    EXPECT_EQ(App().opens[0].paths, (std::vector<std::string>{a, c}));
    EXPECT_EQ(App().opens[1].number, 21);
    EXPECT_EQ(App().opens[1].paths, (std::vector<std::string>{b}));
    EXPECT_NE(App().opens[0].type, App().opens[1].type);
}

// A stand-in MDI client that records what it is sent.
std::vector<std::pair<UINT, WPARAM>> gClientMessages;
LRESULT ClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Records only the range of MDI requests, so ordinary messages such as painting or sizing do
    // not disturb the comparison. Each message still goes on to the default procedure.
    if (message >= WM_MDIACTIVATE && message <= WM_MDIGETACTIVE) gClientMessages.push_back({message, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WinShell, WindowMenuCommandsArrangeTheDocumentWindows) {
    WNDCLASSA info;
    info.lpfnWndProc = ClientProc;
    info.lpszClassName = "Win32TestClient";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND frame = MakeNative();
    Win32ShellState().mdiClient =
        CreateWindowExA(0, "Win32TestClient", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, nullptr, nullptr, nullptr);
    // Drops anything the client received while it was being created.
    gClientMessages.clear();
    Shell().WindowMenuCommand(61);
    Shell().WindowMenuCommand(62);
    platform_.modifierKeys = 1;  // Ctrl
    // The same command tiles the other way while Ctrl is held: MDITILE_VERTICAL without it,
    // MDITILE_HORIZONTAL with it.
    Shell().WindowMenuCommand(62);
    platform_.modifierKeys = 0;
    Shell().WindowMenuCommand(63);
    // Commands 64 and 65 add nothing to the client's record: the four expected messages all belong
    // to the calls before them.
    Shell().WindowMenuCommand(64);
    Shell().WindowMenuCommand(65);
    EXPECT_EQ(gClientMessages, (std::vector<std::pair<UINT, WPARAM>>{{WM_MDICASCADE, 0},
                                                                    {WM_MDITILE, MDITILE_VERTICAL},
                                                                    {WM_MDITILE, MDITILE_HORIZONTAL},
                                                                    {WM_MDIICONARRANGE, 0}}));
    EXPECT_EQ(App().refreshes, (std::vector<bool>{false, false, false}));
    DestroyWindow(Win32ShellState().mdiClient);
    UnregisterClassA("Win32TestClient", nullptr);
}

// Walks the frame through its states, where 1 is normal, 2 maximised and 3 minimised, and checks
// which rectangle and state each step leaves behind.
TEST_F(WinShell, FrameStatesLayoutAndResize) {
    ASSERT_EQ(Init(), 0);
    const HWND frame = Win32ShellState().frame;
    Shell().ShowFrame();
    EXPECT_TRUE(IsWindowVisible(frame));
    EXPECT_EQ(Shell().FrameState(), 1);
    // RRect16 is ordered top, left, bottom, right, so 40 is the left edge and 530 the bottom,
    // while RECT starts with the left.
    Shell().LayoutFrame(RRect16{30, 40, 530, 840}, true);
    RECT placed;
    GetWindowRect(frame, &placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.bottom, 530);
    RRect16 normal;
    Shell().GetFrameNormalRect(normal);
    EXPECT_EQ(normal, (RRect16{30, 40, 530, 840}));
    RECT client;
    GetClientRect(frame, &client);
    // The application is told the client width after a layout, so its value has to match the
    // window's real one.
    EXPECT_EQ(App().FrameClientWidth(), client.right);
    Shell().SetFrameState(2);
    EXPECT_EQ(Shell().FrameState(), 2);
    // Maximised, the layout keeps the rectangle for the restore only.
    Shell().LayoutFrame(RRect16{0, 0, 100, 100}, true);
    GetWindowRect(frame, &placed);
    EXPECT_NE(placed.right - placed.left, 100);
    Shell().SetFrameState(3);
    EXPECT_EQ(Shell().FrameState(), 3);
    // Restored from the minimised state it is maximised again, as before.
    Shell().SetFrameState(1);
    EXPECT_EQ(Shell().FrameState(), 2);
    Shell().SetFrameState(1);
    EXPECT_EQ(Shell().FrameState(), 1);
    std::int32_t message = 0;
    // 4 lies outside the three known states and is refused with a failure, not ignored.
    EXPECT_EQ(RTryCatch([&] { Shell().SetFrameState(4); }, &message), kErrGeneral);
    Shell().Shutdown();
    // Shutdown posts a quit message, which must not reach the next test's fetch.
    WinTestClearMessages();
}

TEST_F(WinShell, MemoryStatusIsLowBelowAHundredThousandBytes) {
    WinTestSetAvailPageFile(99999);
    // The limit itself is no longer low: 99,999 bytes answer 34 and 100,000 answer 0.
    EXPECT_EQ(Shell().MemoryStatus(true), 34);
    WinTestSetAvailPageFile(100000);
    EXPECT_EQ(Shell().MemoryStatus(false), 0);
    WinTestResetAvailPageFile();
}

TEST_F(WinShell, VersionFromTheProgramsVersionEntryOrThePresets) {
    std::int16_t major = 0;
    std::int16_t minor = 0;
    RString255 text;
    // Before Init there is no program file: the presets.
    Shell().VersionNumbers(major, minor);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    Shell().VersionString(text);
    EXPECT_STREQ(text.CStr(), "????");
    ASSERT_EQ(Init(), 0);
    Shell().VersionNumbers(major, minor);
    EXPECT_EQ(major, 2);
    // The entry's text is "2.5b". The minor number carries the patch as its last digit, so 5 with
    // no patch becomes 5 * 10 + 0 = 50.
    EXPECT_EQ(minor, 50);
    char stage = 0;
    // Starts at -1, so the 0 below shows that the build was written and not just left alone.
    std::int16_t build = -1;
    Shell().FullVersionNumbers(major, minor, stage, build);
    EXPECT_EQ(stage, 'b');
    EXPECT_EQ(build, 0);
    Shell().VersionString(text);
    EXPECT_STREQ(text.CStr(), "2.5b");
    Shell().Shutdown();
    WinTestClearMessages();
}

TEST(ProductVersion, ThePatternsInOrderAndThePresets) {
    struct Case {
        const char* text;
        std::int16_t major;
        std::int16_t minor;  // minor * 10 + patch mod 10
        char stage;
        std::int16_t build;
    };
    // In "2.5.12" only the patch's last digit counts: 5 * 10 + 12 % 10 = 52. In "1.2.3.4.5.6" the
    // 2 and 3 make 23, the dot that follows is taken as the stage and 4 as the build; the rest is
    // ignored. Text without a leading number gives 1.0.
    const Case cases[] = {
        {"2.5", 2, 50, 0, 0},      {"2.5.1", 2, 51, 0, 0},   {"2.5.12", 2, 52, 0, 0}, {"2.5b", 2, 50, 'b', 0},
        {"2.5.b.3", 2, 50, 'b', 3}, {"1.0.0.36", 1, 0, '.', 36}, {"", 1, 0, 0, 0},    {".", 1, 0, 0, 0},
        {"1.", 1, 0, 0, 0},        {"7", 7, 0, 0, 0},        {"abc", 1, 0, 0, 0},     {"1.2.3.4.5.6", 1, 23, '.', 4},
        {"2.5.1x", 2, 51, 'x', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RVersionParse parsed = ParseProductVersion(c.text);
        EXPECT_EQ(parsed.major, c.major);
        EXPECT_EQ(static_cast<std::int16_t>(parsed.minor * 10 + parsed.patch % 10), c.minor);
        EXPECT_EQ(parsed.stage, c.stage);
        EXPECT_EQ(parsed.build, c.build);
    }
    // A number too large for its field is cut as sscanf's int is when stored in 16 bits.
    const RVersionParse huge = ParseProductVersion("99999999999.1");
    // Only the minor number is checked: an oversized major must not stop the parse from reaching
    // what follows.
    EXPECT_EQ(huge.minor, 1);
}

TEST_F(WinShell, TheLookAndFeelTakesTheWindowsValues) {
    RLookAndFeel record;
    // Setting the version directly lets one test take both branches, whatever system Init would
    // have found.
    Win32ShellState().windowsVersion = 400;
    Shell().FillLookAndFeel(record);
    EXPECT_EQ(record.buttonWidth, 80);
    EXPECT_EQ(record.buttonHeight, 23);
    EXPECT_EQ(record.scrollBarWidth, 16);
    EXPECT_EQ(record.buttonRowViewBase, 500);
    EXPECT_EQ(record.saveChangesAlertId, 231);
    EXPECT_EQ(record.newLook, 1);
    EXPECT_EQ(record.iconResourceCode.code, FourCharCode("WINr"));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Multiplying by 0x101 widens 8 bits to 16 by repeating the byte: 0xC0 becomes 0xC0C0, and 255
    // becomes the full 65535.
    EXPECT_EQ(record.buttonFace.red, GetRValue(face) * 0x101);
    // Before Windows 4.00 the dark shadow is black and the light the face.
    Win32ShellState().windowsVersion = 351;
    Shell().FillLookAndFeel(record);
    EXPECT_EQ(record.bevelDarkShadow.red, 0);
    EXPECT_EQ(record.bevelLight.green, GetGValue(face) * 0x101);
    EXPECT_EQ(record.newLook, 0);
    EXPECT_EQ(record.movieOption, 0);
}

// Calls the hook directly with a made-up key message. An answer of 1 means the hook swallowed the
// message, 0 that it goes on to the menu.
TEST_F(WinShell, TheMenuFilterSwallowsCtrlArrowsAndMovesTheHoverTracking) {
    HWND bar = MakeNative();
    MSG key{};
    key.hwnd = bar;
    key.message = WM_KEYDOWN;
    key.wParam = VK_RIGHT;
    BYTE keys[256];
    GetKeyboardState(keys);
    // The high bit of an entry marks the key as down. The table is read first, so that only Ctrl
    // changes.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    EXPECT_EQ(MsgFilterHook(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&key)), 1);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(MsgFilterHook(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&key)), 0);
    RMenuHoverTracking& hover = MenuHoverTracking();
    // With tracking active on this bar, the same arrow key that just passed is now swallowed. The
    // hook remembers it and posts Escape, down and then up, to the bar, which closes the open
    // menu.
    hover = RMenuHoverTracking{true, bar, 0, false, 0};
    WinTestClearMessages();
    EXPECT_EQ(MsgFilterHook(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&key)), 1);
    EXPECT_EQ(hover.rememberedKey, VK_RIGHT);
    MSG posted;
    ASSERT_TRUE(PeekMessageA(&posted, bar, 0, 0, PM_REMOVE));
    EXPECT_EQ(posted.message, WM_KEYDOWN);
    EXPECT_EQ(posted.wParam, WPARAM{VK_ESCAPE});
    EXPECT_EQ(posted.lParam, 0);
    ASSERT_TRUE(PeekMessageA(&posted, bar, 0, 0, PM_REMOVE));
    EXPECT_EQ(posted.message, WM_KEYUP);
    EXPECT_EQ(posted.lParam, 0x8000);
    // Other menus' keys and other loops go on.
    key.wParam = VK_DOWN;
    EXPECT_EQ(MsgFilterHook(MSGF_MENU, 0, reinterpret_cast<LPARAM>(&key)), 0);
    key.wParam = VK_RIGHT;
    EXPECT_EQ(MsgFilterHook(MSGF_DIALOGBOX, 0, reinterpret_cast<LPARAM>(&key)), 0);
    // The tracking record is shared by the whole process, so it is set back to inactive for the
    // tests that follow.
    hover = RMenuHoverTracking{};
}

}  // namespace
