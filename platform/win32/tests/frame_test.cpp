// The frame window: its MDI client and layout, closing and the end of the
// session, the maximised child's box in the menu bar, the strip it paints
// and its timers.

#include <vector>

#include "core/timers.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/tests/win32_windows_support.h"

namespace {

using win32_test::Win32WindowTest;

// A docked bar 30 pixels high along the top: the framework's layout of the
// new size places the client itself.
void DockedBarAtTop(REvent& event) {
    // RRect16 lists top, left, bottom, right, so the 30 is room kept free at the top. The event
    // arrives while Resize is still running, so the client has its new place when Resize returns.
    if (event.kind == REventKind::kDisplaySizeChanged) RWinShell::Current()->FrameResized(RRect16{30, 0, 0, 0});
}

class WinFrame : public Win32WindowTest {
protected:
    HWND Frame() const { return Win32ShellState().frame; }
    HWND Client() const { return Win32ShellState().mdiClient; }
    // GetWindowRect answers in screen coordinates. Mapping both corners from the desktop into the
    // frame makes a top of 0 mean flush with the frame's client area.
    RECT ClientInFrame() {
        RECT rect;
        GetWindowRect(Client(), &rect);
        MapWindowPoints(nullptr, Frame(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    // The size is that of the whole window, borders and caption included, so tests read the client
    // area back instead of expecting these numbers.
    void Resize(int width, int height) {
        SetWindowPos(Frame(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The frame's pixel at a point of its client area, as painted.
    COLORREF FramePixel(int x, int y) {
        HDC dc = GetDC(Frame());
        const WinTestSurface surface = WinTestReadSurface(dc);
        ReleaseDC(Frame(), dc);
        RECT window;
        GetWindowRect(Frame(), &window);
        POINT origin{0, 0};
        ClientToScreen(Frame(), &origin);
        // The surface counts from the window's top left corner, not the client area's, so the
        // client origin's distance from that corner is added to the point. With the window at x
        // 100 and its client area at x 104, point 50 is read at 54.
        return surface.At(origin.x - window.left + x, origin.y - window.top + y);
    }
};

TEST_F(WinFrame, TheClientIsMadeAtCreationAndFillsTheFrameUnlessADockedBarPlacesIt) {
    EXPECT_EQ(GetDlgCtrlID(Client()), 1);
    EXPECT_TRUE(GetWindowLongA(Client(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Client(), GWLP_WNDPROC)), MDIClientProc);
    Resize(600, 400);
    RECT client;
    GetClientRect(Frame(), &client);
    RECT placed = ClientInFrame();
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.bottom, client.bottom);

    App().events.clear();
    App().onEvent = DockedBarAtTop;
    Resize(640, 420);
    App().onEvent = nullptr;
    GetClientRect(Frame(), &client);
    // The new size reached the framework at once.
    ASSERT_FALSE(App().events.empty());
    EXPECT_EQ(App().events.back().kind, REventKind::kDisplaySizeChanged);
    // The point carries the new client width and height, not a mouse position.
    EXPECT_EQ(App().events.back().globalWhere,
              (RPoint16{static_cast<std::int16_t>(client.right), static_cast<std::int16_t>(client.bottom)}));
    placed = ClientInFrame();
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(placed.bottom, client.bottom);
    EXPECT_TRUE(Win32ShellState().frameResized);
    // The rectangles of a frame neither minimised nor maximised are kept.
    RECT window;
    GetWindowRect(Frame(), &window);
    EXPECT_EQ(Win32ShellState().frameNormalRect.right, window.right);
    POINT origin{0, 0};
    ClientToScreen(Frame(), &origin);
    EXPECT_EQ(Win32ShellState().frameClientRect.top, origin.y);

    // With the bar, 4.00 draws an etched line along the top of the strip.
    InvalidateRect(Frame(), nullptr, TRUE);
    // UpdateWindow paints before it returns, so the pixels can be read on the next line. The rows
    // read, 0, 1 and 10, lie inside the 30-pixel strip that the client leaves uncovered.
    UpdateWindow(Frame());
    EXPECT_EQ(FramePixel(50, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(FramePixel(50, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(FramePixel(50, 10), GetSysColor(COLOR_BTNFACE));
}

TEST_F(WinFrame, ClosingAsksTheFrameworkToQuitAndTheSessionEndsOnlyWhenTheDocumentsClose) {
    WinTestClearMessages();
    SendMessageA(Frame(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(Frame()));
    MSG message;
    // PeekMessage takes posted messages from the queue, so this proves that WM_CLOSE queues the
    // quit command instead of running it. The queue was emptied first, so the command cannot be an
    // older one.
    ASSERT_TRUE(PeekMessageA(&message, Frame(), WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(kCommandQuit));

    // An answer of 0 to WM_QUERYENDSESSION holds the session open. The refused round must leave
    // neither the ending flag nor the busy state behind, or the program would go on as if it were
    // shutting down.
    App().refuseCloseAll = true;
    EXPECT_EQ(SendMessageA(Frame(), WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(App().closeAlls, 1);
    EXPECT_FALSE(App().EndingSession());
    EXPECT_FALSE(App().IsBusy());
    App().refuseCloseAll = false;
    EXPECT_EQ(SendMessageA(Frame(), WM_QUERYENDSESSION, 0, 0), 1);
    EXPECT_TRUE(App().EndingSession());
    EXPECT_FALSE(App().IsBusy());
    // No WM_ENDSESSION follows here, so the flag set by the accepted query is put back by hand.
    App().SetEndingSession(false);
}

TEST_F(WinFrame, ADoubleClickOnTheMaximisedChildsBoxAsksItToClose) {
    RWindow* document = Shown(NewWindow(1, "Child"));
    const HWND child = Handle(document);
    App().events.clear();
    RECT window;
    GetWindowRect(Frame(), &window);
    // The menu bar starts below the caption, inside the border and sizing frame, with the box at
    // its left end. These are offsets from the window's corner; the 2 added later moves the point
    // inside the box.
    const int boxLeft = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXFRAME);
    const int boxTop = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    // Non-client mouse messages carry screen coordinates in two 16-bit halves. The cast to WORD
    // keeps the low 16 bits, from which a negative coordinate can be restored by sign extension.
    const LPARAM inBox = MAKELPARAM(static_cast<WORD>(window.left + boxLeft + 2), static_cast<WORD>(window.top + boxTop + 2));
    // The search covers the whole event list, which is cleared just once, so the order of the
    // checks matters: both refusals must come before the double click that succeeds.
    const auto closeAsked = [&] {
        for (const win32_test::RSeenEvent& seen : App().events)
            if (seen.kind == REventKind::kWindowClose && seen.window == document) return true;
        return false;
    };
    // Not maximised: the frame's own double click.
    SendMessageA(Frame(), WM_NCLBUTTONDBLCLK, HTMENU, inBox);
    EXPECT_FALSE(closeAsked());
    Native(document).SetZoomState(2);
    char title[64];
    GetWindowTextA(Frame(), title, sizeof(title));
    EXPECT_STREQ(title, "Kestrin Test - [Child]");
    const LPARAM outside = MAKELPARAM(static_cast<WORD>(window.left + boxLeft + GetSystemMetrics(SM_CXSIZE) + 2),
                                      static_cast<WORD>(window.top + boxTop + 2));
    SendMessageA(Frame(), WM_NCLBUTTONDBLCLK, HTMENU, outside);
    EXPECT_FALSE(closeAsked());
    SendMessageA(Frame(), WM_NCLBUTTONDBLCLK, HTMENU, inBox);
    // The framework decides: the window stays until it closes it.
    EXPECT_TRUE(closeAsked());
    EXPECT_TRUE(IsWindow(child));
}

TEST_F(WinFrame, TheFloatItemOfASystemMenuIsGreyOnlyWhileTheActiveChildIsMaximised) {
    RWindow* document = Shown(NewWindow(1, "Child"));
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 0xE000, "&Float");
    const auto floatState = [&] {
        // The high word 1 marks the popup as a window menu. The frame sets the item's state while
        // it handles the message, so the mask leaves 0 or MF_GRAYED right after the send.
        SendMessageA(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 1));
        return GetMenuState(menu, 0xE000, MF_BYCOMMAND) & MF_GRAYED;
    };
    EXPECT_EQ(floatState(), 0u);
    Native(document).SetZoomState(2);
    EXPECT_EQ(floatState(), static_cast<UINT>(MF_GRAYED));
    Native(document).SetZoomState(1);
    EXPECT_EQ(floatState(), 0u);
    // A menu that is not a system menu is left alone.
    EnableMenuItem(menu, 0xE000, MF_BYCOMMAND | MF_GRAYED);
    SendMessageA(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
    EXPECT_EQ(GetMenuState(menu, 0xE000, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    DestroyMenu(menu);
}

int gFrameTimerRuns = 0;
bool CountFrameTimer(RTimer*, void*) {
    ++gFrameTimerRuns;
    return true;
}

TEST_F(WinFrame, TimerOneStepsOnlyTheHoverTrackingAndTimerTwoRunsTheFrameworkTimers) {
    gFrameTimerRuns = 0;
    RSeamOverride<seam::CurrentTicksFn> ticks{seam::CurrentTicks, Win32CurrentTicks};
    RTimer timer(1, CountFrameTimer, nullptr);
    // The clock jumps 1000 ms ahead before either message is sent. The timer is due from then on,
    // so a count of 0 after the first message means that this message does not run framework
    // timers.
    WinTestSetTickCount(GetTickCount() + 1000);
    SendMessageA(Frame(), WM_TIMER, kMenuTrackingTimer, 0);
    EXPECT_EQ(gFrameTimerRuns, 0);
    SendMessageA(Frame(), WM_TIMER, kFrameworkTimer, 0);
    EXPECT_EQ(gFrameTimerRuns, 1);
}

class WinFrameOld : public WinFrame {
protected:
    void SetUp() override {
        // The version has to be set before the base set-up: the test bodies find the frame already
        // made, and with it the client whose edge style depends on the version.
        WinTestSetVersion(VER_PLATFORM_WIN32_NT, 3, 51, 1057);
        WinFrame::SetUp();
    }
};

TEST_F(WinFrameOld, ThreeFiftyOneOutlinesTheClientInBlackWithoutAnEdge) {
    EXPECT_EQ(Win32ShellState().windowsVersion, 351);
    EXPECT_FALSE(GetWindowLongA(Client(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    App().onEvent = DockedBarAtTop;
    Resize(640, 420);
    App().onEvent = nullptr;
    InvalidateRect(Frame(), nullptr, TRUE);
    UpdateWindow(Frame());
    EXPECT_EQ(FramePixel(50, 29), RGB(0, 0, 0));
    EXPECT_EQ(FramePixel(50, 0), GetSysColor(COLOR_BTNFACE));
}

TEST_F(WinFrameOld, DialogsBeforeFourHundredGetTheBevelledFrame) {
    const std::uint8_t threeD = LookAndFeel().threeD;
    LookAndFeel().threeD = 1;
    RWindow* dialog = Shown(NewWindow(2, "Dialog", RRect16{100, 100, 200, 300}));
    SendMessageA(Handle(dialog), WM_NCPAINT, 1, 0);
    // GetWindowDC counts from the window's corner, so unlike in FramePixel no client origin has to
    // be added.
    HDC dc = GetWindowDC(Handle(dialog));
    const WinTestSurface surface = WinTestReadSurface(dc);
    ReleaseDC(Handle(dialog), dc);
    RECT window;
    GetWindowRect(Handle(dialog), &window);
    const int w = window.right - window.left;
    EXPECT_EQ(surface.At(0, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(1, 10), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(surface.At(3, 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(surface.At(w - 2, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(w - 1, 10), RGB(0, 0, 0));
    // The caption's bevel: shadow along its top, highlight along its bottom.
    RECT caption;
    // The caption is compared with sums of frame metrics from the window's corner, so this call
    // must give window coordinates, not screen ones.
    DialogCaptionRect(Handle(dialog), caption, false);
    EXPECT_EQ(caption.left, GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(caption.bottom, GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION));
    // The rectangle's bottom is exclusive, so the last caption row is bottom - 1. Going 20 pixels
    // in keeps clear of the corner.
    EXPECT_EQ(surface.At(caption.left + 20, caption.top), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(surface.At(caption.left + 20, caption.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    LookAndFeel().threeD = threeD;
}

}  // namespace

namespace {

class WinWindowMenu : public Win32WindowTest {};

TEST_F(WinWindowMenu, TheWindowMenuCascadesAndTilesTheDocumentWindows) {
    RWindow* first = Shown(NewWindow(1, "A"));
    RWindow* second = Shown(NewWindow(1, "B"));
    const HWND client = Win32ShellState().mdiClient;
    RECT area;
    GetClientRect(client, &area);
    const auto placed = [&](RWindow* window) {
        RECT rect;
        GetWindowRect(Handle(window), &rect);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // In a cascade the first window sits at the corner and the next one step lower, a step being a
    // caption plus a frame. The second still reaches the client's right edge.
    Shell().WindowMenuCommand(kCommandCascade);
    EXPECT_EQ(placed(first).left, 0);
    EXPECT_EQ(placed(second).top, step);
    EXPECT_EQ(placed(second).right, area.right);
    Shell().WindowMenuCommand(kCommandTile);
    // Side by side, the active window first.
    EXPECT_EQ(placed(second).left, 0);
    // With a client 600 wide, B takes 0 to 300 and A starts at 300; B leads because it was shown
    // last and is active.
    EXPECT_EQ(placed(second).right, area.right / 2);
    EXPECT_EQ(placed(first).left, area.right / 2);
    EXPECT_EQ(placed(first).bottom, area.bottom);
    Native(first).SetZoomState(3);
    Shell().WindowMenuCommand(kCommandArrangeIcons);
    EXPECT_EQ(placed(first).bottom, area.bottom);
    EXPECT_EQ(placed(first).left, 0);
    EXPECT_EQ(App().refreshes, (std::vector<bool>{false, false}));
}

}  // namespace

namespace {

class WinHosts : public Win32WindowTest {};

TEST_F(WinHosts, ClippersAndTheRepositoryHostControlsAndGoAtTheEnd) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    const HWND clipper = NewClipperWindow(Handle(document));
    RECT rect;
    GetWindowRect(clipper, &rect);
    MapWindowPoints(nullptr, Handle(document), reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 10);
    EXPECT_EQ(rect.bottom, 10);
    EXPECT_TRUE(IsWindowVisible(clipper));
    EXPECT_EQ(GetParent(clipper), Handle(document));
    WinTestFailUserCall(WinTestUserCall::kCreateWindowEx, 0, 1);
    EXPECT_EQ(RTryCatch([&] { NewClipperWindow(Handle(document)); }), kErrNilPointer);
    WinTestClearUserFailures();

    EXPECT_EQ(GetControlParentWindow(document->NativeWindow()), Handle(document));
    // Without a native window, controls go to the repository, made at the first request and
    // answered again at the second. The frame owns it but is not its parent.
    const HWND repository = GetControlParentWindow(nullptr);
    ASSERT_NE(repository, nullptr);
    EXPECT_EQ(GetControlParentWindow(nullptr), repository);
    EXPECT_FALSE(IsWindowVisible(repository));
    EXPECT_EQ(GetWindow(repository, GW_OWNER), Win32ShellState().frame);
    EXPECT_EQ(GetControlInstance(nullptr), Win32ShellState().instance);
    // Windows refuses to unregister a class that still has windows, so the clipper goes first; the
    // repository is destroyed by UnregisterHostClasses itself.
    DestroyWindow(clipper);
    UnregisterHostClasses();
    EXPECT_FALSE(IsWindow(repository));
    WNDCLASSA info;
    EXPECT_FALSE(GetClassInfoA(Win32ShellState().instance, "Clipper", &info));
    EXPECT_FALSE(GetClassInfoA(Win32ShellState().instance, "VXRepository", &info));
}

TEST_F(WinHosts, ButtonsAndEditsGetTheFocusOnlyWhileTheProgramMovesIt) {
    const HWND native = MakeNative();
    // Recorders take the place of the controls' original procedures, so DefaultHandled lists the
    // messages that the subclasses pass on.
    PreviousControlProcedures().button = win32_test::RecordingProc;
    PreviousControlProcedures().edit = win32_test::RecordingProc;
    win32_test::DefaultHandled().clear();
    for (auto procedure : {ButtonSubclassProc, EditProc}) {
        EXPECT_EQ(procedure(native, WM_SETFOCUS, 0, 0), 0);
        EXPECT_EQ(procedure(native, WM_KILLFOCUS, 0, 0), 0);
    }
    EXPECT_EQ(ButtonSubclassProc(native, WM_IME_SETCONTEXT, 0, 0), 0);
    EXPECT_TRUE(win32_test::DefaultHandled().empty());
    ControlFocusFlag() = true;
    ButtonSubclassProc(native, WM_SETFOCUS, 0, 0);
    EditProc(native, WM_KILLFOCUS, 0, 0);
    ControlFocusFlag() = false;
    EXPECT_EQ(win32_test::DefaultHandled(), (std::vector<UINT>{WM_SETFOCUS, WM_KILLFOCUS}));
    PreviousControlProcedures() = RControlProcedures{};
}

TEST_F(WinHosts, ColourMessagesAreTheProgramsOnlyWithThreeDDrawing) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    HDC dc = GetDC(Handle(document));
    LRESULT result = 0;
    const std::uint8_t threeD = LookAndFeel().threeD;
    LookAndFeel().threeD = 0;
    EXPECT_FALSE(HandleColorMessage(result, Handle(document), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), 0));
    LookAndFeel().threeD = 1;
    ASSERT_TRUE(HandleColorMessage(result, Handle(document), WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(reinterpret_cast<HBRUSH>(result), Win32ShellState().backgroundBrush);
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_BTNFACE));
    // A tracking control keeps the background; a greyed edit gets the white brush.
    EXPECT_FALSE(HandleColorMessage(result, Handle(document), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    Win32InputState().trackingControl = 1;
    EXPECT_TRUE(HandleColorMessage(result, Handle(document), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
    // 1 tells Windows that the background has been erased, so nothing paints over the control
    // being tracked.
    EXPECT_EQ(result, 1);
    Win32InputState().trackingControl = 0;
    EXPECT_FALSE(HandleColorMessage(result, Handle(document), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0));
    // EditTextColor holds a system colour index, not an RGB value. COLOR_GRAYTEXT marks the edit
    // as greyed, and the same index gives the text colour.
    EditTextColor() = COLOR_GRAYTEXT;
    EXPECT_TRUE(HandleColorMessage(result, Handle(document), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), 0));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(result), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_GRAYTEXT));
    EditTextColor() = COLOR_WINDOWTEXT;
    LookAndFeel().threeD = threeD;
    ReleaseDC(Handle(document), dc);
}

}  // namespace
