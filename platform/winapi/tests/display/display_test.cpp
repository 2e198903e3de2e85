// The stand-in's windows on a private X server: mapping, presenting, input,
// focus, configure, close and the loop's wait.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using kestrin_test::XvfbDisplay;

// One message as the window procedure received it. The handle is kept as a plain value, so entries
// can still be counted after their window is destroyed.
struct Got {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The log shared by all windows of the test class, in order of arrival. SetUp empties it, and
// tests empty it again to count from a certain point on.
std::vector<Got>& Got_() {
    static std::vector<Got> got;
    return got;
}

// Per window: the colour its WM_PAINT fills the client with, and what it
// answers to WM_MOUSEACTIVATE.
std::map<HWND, COLORREF>& PaintColor() {
    static std::map<HWND, COLORREF> colors;
    return colors;
}
std::map<HWND, LRESULT>& MouseActivateAnswer() {
    static std::map<HWND, LRESULT> answers;
    return answers;
}
// When set, a left press captures the mouse and the release lets it go, as a program does for a
// drag.
bool gCaptureOnPress = false;
// The window that posts WM_USER + 7 to itself whenever it gets WM_SIZE. Null turns this off.
HWND gPostOnSize = nullptr;

// Logs each message, then answers what the maps and flags above ask for. What is not answered here
// goes to DefWindowProcA, so activation, closing and character handling stay the library's.
LRESULT CALLBACK DisplayTestProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logged before it is handled: messages that the handling sends in turn come after it in the
    // log.
    Got_().push_back(Got{window, message, wParam, lParam});
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            auto color = PaintColor().find(window);
            // A window with no colour draws nothing, but BeginPaint and EndPaint still run.
            // Without them the area would stay invalid and WM_PAINT would come again and again.
            if (color != PaintColor().end()) {
                HBRUSH brush = CreateSolidBrush(color->second);
                RECT client;
                GetClientRect(window, &client);
                FillRect(dc, &client, brush);
                DeleteObject(brush);
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_MOUSEACTIVATE: {
            auto answer = MouseActivateAnswer().find(window);
            // A window with no entry falls through to the default answer, so a test names just the
            // windows that should decline.
            if (answer != MouseActivateAnswer().end()) return answer->second;
            break;
        }
        case WM_LBUTTONDOWN:
            if (gCaptureOnPress) SetCapture(window);
            break;
        case WM_LBUTTONUP:
            if (gCaptureOnPress) ReleaseCapture();
            break;
        case WM_SIZE:
            // Posting from inside the procedure puts a message in the queue while the loop is busy
            // with the server's input. The waiting test depends on that.
            if (gPostOnSize == window) PostMessageA(window, WM_USER + 7, 0, 0);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Each test gets a server of its own through server_, opens it as the display and registers one
// window class. Requests to the server take effect later, so tests act, wait with WaitUntil for
// the result and then compare.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves SetUp at once and the body is not run, but TearDown still is. It
        // therefore has to cope with no windows and no registered class.
        if (!server_.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server_.Open());
        WNDCLASSA info{};
        // Without this style the second press of a double click would arrive as another
        // WM_LBUTTONDOWN.
        info.style = CS_DBLCLKS;
        info.lpfnWndProc = DisplayTestProc;
        info.lpszClassName = "DisplayTest";
        info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        RegisterClassA(&info);
        Got_().clear();
    }

    void TearDown() override {
        // The windows go first: the display is still open for them, and a class cannot be
        // unregistered while it has windows. Tests may have destroyed some already, hence the
        // IsWindow check.
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        WinCloseDisplay();
        UnregisterClassA("DisplayTest", nullptr);
        // The maps are keyed by handle, so an entry must not outlive its window and apply to a
        // later one with the same value.
        PaintColor().clear();
        MouseActivateAnswer().clear();
        gCaptureOnPress = false;
        gPostOnSize = nullptr;
        // These switches, the key states and the message queue are shared by the process and would
        // carry over into the next test.
        WinTestUsePlainPutImage(false);
        WinTestReleaseAllKeys();
        WinTestClearMessages();
    }

    // Creates a window of the test class and notes it for TearDown. The window stays hidden until
    // it is shown, unless the style asks for WS_VISIBLE.
    HWND Make(DWORD style, int x, int y, int width, int height, const char* title = "", HWND owner = nullptr) {
        HWND window =
            CreateWindowExA(0, "DisplayTest", title, style, x, y, width, height, owner, nullptr, nullptr, nullptr);
        windows_.push_back(window);
        return window;
    }

    // Shows the window and waits until the server has mapped it and, for an
    // active window, given it the focus.
    void ShowAndWait(HWND window, bool focused = true) {
        // ShowWindow can return before the server has done its part. An assertion that fails in
        // here leaves this helper, not the calling test.
        ShowWindow(window, SW_SHOW);
        int x, y, w, h;
        ASSERT_TRUE(server_.WaitUntil([&] { return server_.WindowGeometry(window, x, y, w, h); }));
        if (focused) {
            // The library's idea of the active window is not enough: keys sent through the server
            // go to the window that has the server's focus.
            ASSERT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(window); }));
        }
    }

    // Copies out the messages of one window that keep accepts, in order. It reads the whole log
    // since the last clear, not what is new since the last call.
    std::vector<Got> Taken(HWND window, const std::function<bool(UINT)>& keep) const {
        std::vector<Got> out;
        for (const Got& got : Got_())
            if (got.window == window && keep(got.message)) out.push_back(got);
        return out;
    }

    size_t Count(HWND window, UINT message) const {
        return Taken(window, [&](UINT m) { return m == message; }).size();
    }

    // A member, so it is made with each test object and destroyed with it, after TearDown has
    // closed the display.
    XvfbDisplay server_;
    std::vector<HWND> windows_;
};

TEST_F(DisplayTest, OpeningTakesTheScreenAndClosingLeavesWindowsHeadless) {
    EXPECT_TRUE(WinDisplayIsOpen());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1200);
    HWND window = Make(WS_POPUP, 10, 10, 50, 40);
    ShowAndWait(window);
    // Closing does not destroy the window: it keeps its handle but has no X window, and the screen
    // size falls back from the server's 1920 to the default 1024.
    WinCloseDisplay();
    EXPECT_FALSE(WinDisplayIsOpen());
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(WinTestDisplayWindow(window), 0u);
    // A display that is not there is refused with a message.
    EXPECT_FALSE(WinOpenDisplay(":59999"));
}

TEST_F(DisplayTest, WindowKindsMapTheirAreaAtTheirPosition) {
    // A decorated window shows less its caption and frame (the manager draws
    // those); a pop-up shows whole.
    HWND decorated = Make(WS_OVERLAPPEDWINDOW, 200, 150, 300, 200, "Caf\xE9 \x80 \x9F");
    HWND popup = Make(WS_POPUP, 700, 100, 120, 90);
    ShowAndWait(decorated);
    ShowAndWait(popup);
    int x, y, w, h;
    ASSERT_TRUE(server_.WindowGeometry(decorated, x, y, w, h));
    const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(x, 200 + frame);
    // The caption lies inside the top frame, so the client starts one frame and one caption down.
    // The height loses two frames and one caption, the width just two frames.
    EXPECT_EQ(y, 150 + frame + caption);
    EXPECT_EQ(w, 300 - 2 * frame);
    EXPECT_EQ(h, 200 - 2 * frame - caption);
    ASSERT_TRUE(server_.WindowGeometry(popup, x, y, w, h));
    EXPECT_EQ(x, 700);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    // The title goes through Windows-1252: never a raw byte of 0x80-0x9F.
    EXPECT_EQ(server_.TextProperty(decorated, "_NET_WM_NAME"), "Caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
    // WM_NAME is Latin-1 text: the e acute fits, while the euro sign and the Y with diaeresis have
    // no place there and become question marks. _NET_WM_NAME is UTF-8 and holds all three.
    EXPECT_EQ(server_.TextProperty(decorated, "WM_NAME"), "Caf\xE9 ? ?");
    // The property is two strings, each with its own null: 7 + 1 twice makes 16. The length is
    // given because a plain literal would stop at the first null.
    EXPECT_EQ(server_.TextProperty(decorated, "WM_CLASS"), std::string("kestrin\0kestrin\0", 16));
    SetWindowTextA(decorated, "Next");
    EXPECT_EQ(server_.TextProperty(decorated, "_NET_WM_NAME"), "Next");
    // A program's own move reaches the server; hiding unmaps.
    SetWindowPos(popup, nullptr, 650, 90, 100, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window is mapped already, so its geometry can be read at once and might still be the old
    // one. Waiting for the new x makes the other three values current.
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.WindowGeometry(popup, x, y, w, h) && x == 650; }));
    EXPECT_EQ(y, 90);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    ShowWindow(popup, SW_HIDE);
    EXPECT_TRUE(server_.WaitUntil([&] { return !server_.WindowGeometry(popup, x, y, w, h); }));
    // Reports each error with its code and request, which says more than a failed check for an
    // empty list.
    for (const WinTestDisplayError& error : WinTestDisplayErrors()) ADD_FAILURE() << error.code << " " << error.request;
}

// A pattern painted through GDI reads back pixel for pixel, through the
// shared segment and through plain XPutImage.
TEST_F(DisplayTest, PaintedPixelsReachTheScreenExactly) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "XPutImage" : "XShmPutImage");
        // Set before the window is made, so everything it sends goes the chosen way. TearDown
        // switches back to the default.
        WinTestUsePlainPutImage(plain);
        HWND window = Make(WS_POPUP, 300, 200, 64, 48);
        ShowAndWait(window);
        EXPECT_EQ(WinTestDisplayUsesShm(), !plain);
        HDC dc = GetDC(window);
        // The three channels differ, so swapped colours, rows or columns would show. The largest
        // values are 63 * 4 = 252, 47 * 5 = 235 and 63 * 3 = 189, so none wraps past a byte.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) SetPixel(dc, x, y, RGB(x * 4, y * 5, (x ^ y) * 3));
        ReleaseDC(window, dc);
        // Drawing may still be held back on the program's side. The flush sends it before the
        // screenshot is taken.
        GdiFlush();
        const XvfbDisplay::Shot shot = server_.ScreenshotWindow(window);
        ASSERT_EQ(shot.width, 64);
        ASSERT_EQ(shot.height, 48);
        // Counted and compared once, so a wrong picture gives one failure instead of up to 64 * 48
        // = 3072.
        int wrong = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) wrong += shot.At(x, y) != RGB(x * 4, y * 5, (x ^ y) * 3);
        EXPECT_EQ(wrong, 0);
        // Only what is drawn later is copied again: a small rectangle.
        dc = GetDC(window);
        RECT box{10, 10, 20, 15};
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
        GdiFlush();
        const XvfbDisplay::Shot after = server_.ScreenshotWindow(window);
        EXPECT_EQ(after.At(15, 12), RGB(0, 0, 0));
        // x 25 lies right of the box, which ends before 20, so the earlier pattern must still be
        // there: 100, 60 and (25 ^ 12) * 3 = 63.
        EXPECT_EQ(after.At(25, 12), RGB(25 * 4, 12 * 5, (25 ^ 12) * 3));
        DestroyWindow(window);
    }
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

// Other screens: 16 bits a pixel converts to 5-6-5, a palette screen is refused.
TEST(DisplayScreens, SixteenBitsConvertAndPaletteScreensAreRefused) {
    {
        // The first server stands in a block of its own, so it is destroyed before the palette
        // server is made.
        XvfbDisplay server("640x480x16");
        if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server.Open());
        WNDCLASSA info{};
        info.lpfnWndProc = DefWindowProcA;
        info.lpszClassName = "DisplayScreens";
        RegisterClassA(&info);
        HWND window =
            CreateWindowExA(0, "DisplayScreens", "", WS_POPUP, 20, 30, 32, 8, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        int x, y, w, h;
        ASSERT_TRUE(server.WaitUntil([&] { return server.WindowGeometry(window, x, y, w, h); }));
        HDC dc = GetDC(window);
        // Red climbs from 0 to 248 while green falls from 255 to 7. The steps of 8 give each pixel
        // a different five-bit red.
        for (int i = 0; i < 32; ++i) SetPixel(dc, i, 0, RGB(i * 8, 255 - i * 8, 0x84));
        ReleaseDC(window, dc);
        GdiFlush();
        const XvfbDisplay::Shot shot = server.ScreenshotWindow(window);
        ASSERT_EQ(shot.width, 32);
        // Five bits of red and blue, six of green, scaled back to 8 bits by the reader.
        auto five = [](int v) { return (v >> 3) * 255 / 31; };
        auto six = [](int v) { return (v >> 2) * 255 / 63; };
        // For i = 1 the red 8 becomes 1 * 255 / 31 = 8, the green 247 becomes 61 * 255 / 63 = 246,
        // and the blue 0x84 becomes 16 * 255 / 31 = 131. The divisions round down, in step with
        // the reader.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(shot.At(i, 0), RGB(five(i * 8), six(255 - i * 8), five(0x84))) << i;
        DestroyWindow(window);
        UnregisterClassA("DisplayScreens", nullptr);
    }
    XvfbDisplay palette("640x480x8");
    ASSERT_TRUE(palette.Available());
    // The server itself runs; it is the library that turns its screen down, and no half-open
    // display may be left behind.
    EXPECT_FALSE(palette.Open());
    EXPECT_FALSE(WinDisplayIsOpen());
}

TEST_F(DisplayTest, ExposedPartsAreCopiedAgainWithoutPaint) {
    HWND window = Make(WS_POPUP, 100, 100, 80, 60);
    ShowAndWait(window);
    HDC dc = GetDC(window);
    RECT all{0, 0, 80, 60};
    HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
    // Drawn outside WM_PAINT, and the window has no entry in PaintColor, so its procedure could
    // not restore the red. If it comes back, it was copied from kept pixels.
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(window, dc);
    GdiFlush();
    // A window over it and gone again exposes it.
    HWND cover = Make(WS_POPUP, 90, 90, 60, 60);
    ShowAndWait(cover);
    // The point (110, 110) lies in both windows: the lower one starts at 100, the cover reaches
    // from 90 to 150. White here proves the cover really hides the red before it is taken away.
    ASSERT_EQ(server_.ScreenshotRoot(110, 110, 1, 1).At(0, 0), RGB(255, 255, 255));
    // Counted just before the cover goes, so a WM_PAINT caused by the uncovering would show as a
    // difference.
    const size_t paints = Count(window, WM_PAINT);
    DestroyWindow(cover);
    EXPECT_TRUE(server_.WaitUntil([&] { return server_.ScreenshotRoot(110, 110, 1, 1).At(0, 0) == RGB(200, 0, 0); }));
    EXPECT_EQ(Count(window, WM_PAINT), paints);
}

// ---- Input --------------------------------------------------------------------------

struct Gesture {
    // Shown as the trace of a failure, since all gestures share one loop.
    const char* name;
    // Plays the gesture on the server, so it travels the whole way from X events to window
    // messages.
    std::function<void(XvfbDisplay&)> act;
    // The input messages expected (message, wParam), in order.
    std::vector<std::pair<UINT, WPARAM>> expected;
};

// The button range starts just above WM_MOUSEMOVE. The moves that bring the pointer to a click are
// left out and do not disturb the exact sequences compared.
bool IsKeyOrButton(UINT message) {
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
           (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK);
}

// Plays each gesture and compares the key and button messages one by one, both kind and number.
// Characters with no key of their own arrive as key 0xDF: e acute and the euro sign add a WM_CHAR
// in Windows-1252, Greek alpha adds none.
TEST_F(DisplayTest, GesturesGiveWindowsMessages) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    SetFocus(window);
    const WPARAM none = 0;
    // Points are on the screen, with the window at (100, 100). The double click lies well away
    // from the click before it, so its first press is not taken as the second half of a double
    // click.
    const std::vector<Gesture> gestures = {
        {"click", [](XvfbDisplay& s) { s.ClickAt(110, 120); }, {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, none}}},
        {"double click",
         [](XvfbDisplay& s) { s.ClickAt(190, 220, 1, 2); },
         {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, none}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, none}}},
        {"right click",
         [](XvfbDisplay& s) { s.ClickAt(150, 130, 3); },
         {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, none}}},
        {"wheel is ignored", [](XvfbDisplay& s) { s.ClickAt(150, 130, 4); }, {}},
        {"Shift+a",
         [](XvfbDisplay& s) { s.PressKeysym(XK_A); },
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
        {"Ctrl+c",
         [](XvfbDisplay& s) {
             // Control is held around the letter. The key message still says C, while the
             // character becomes the control code 3, the letter's place in the alphabet.
             s.Key(XK_Control_L, true);
             s.PressKeysym(XK_c);
             s.Key(XK_Control_L, false);
         },
         {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, 'C'}, {WM_KEYUP, VK_CONTROL}}},
        {"e acute",
         [](XvfbDisplay& s) { s.TypeText("\xC3\xA9"); },
         {{WM_KEYDOWN, 0xDF}, {WM_CHAR, 0xE9}, {WM_KEYUP, 0xDF}}},
        {"euro",
         [](XvfbDisplay& s) { s.TypeText("\xE2\x82\xAC"); },
         {{WM_KEYDOWN, 0xDF}, {WM_CHAR, 0x80}, {WM_KEYUP, 0xDF}}},
        {"Greek alpha has no character",
         [](XvfbDisplay& s) { s.PressKeysym(XK_Greek_alpha); },
         {{WM_KEYDOWN, 0xDF}, {WM_KEYUP, 0xDF}}},
        {"F5", [](XvfbDisplay& s) { s.PressKeysym(XK_F5); }, {{WM_KEYDOWN, VK_F1 + 4}, {WM_KEYUP, VK_F1 + 4}}},
        {"keypad 3 without Num Lock",
         [](XvfbDisplay& s) {
             s.Key(XK_KP_Next, true);
             s.Key(XK_KP_Next, false);
         },
         {{WM_KEYDOWN, VK_NEXT}, {WM_KEYUP, VK_NEXT}}},
        {"keypad 3 with Num Lock",
         [](XvfbDisplay& s) {
             // Num Lock turns the same physical key from Page Down into the digit 3. It is pressed
             // again at the end so the lock does not stay on for what follows.
             s.PressKeysym(XK_Num_Lock);
             s.Key(XK_KP_Next, true);
             s.Key(XK_KP_Next, false);
             s.PressKeysym(XK_Num_Lock);
         },
         {{WM_KEYDOWN, VK_NUMLOCK},
          {WM_KEYUP, VK_NUMLOCK},
          {WM_KEYDOWN, VK_NUMPAD0 + 3},
          {WM_CHAR, '3'},
          {WM_KEYUP, VK_NUMPAD0 + 3},
          {WM_KEYDOWN, VK_NUMLOCK},
          {WM_KEYUP, VK_NUMLOCK}}},
    };
    for (const Gesture& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        // The log starts empty for each gesture, which also removes the previous marker that the
        // wait below looks for.
        Got_().clear();
        gesture.act(server_);
        // A marker posted after the gesture's events were sent: the loop takes
        // the server's input first, so everything before it has arrived.
        PostMessageA(window, WM_USER + 1, 0, 0);
        const size_t want = gesture.expected.size();
        // Both conditions are needed. The wheel gesture expects nothing, so a count of zero would
        // be met at once; the marker makes the wait last until the gesture has been read.
        ASSERT_TRUE(server_.WaitUntil(
            [&] { return Taken(window, &IsKeyOrButton).size() >= want && Count(window, WM_USER + 1); }));
        // Nothing more arrives for a while once the server has answered a round trip.
        WinTestWaitForDisplay(0);
        // The condition is never met, so this waits out its limit with messages still being
        // handled. A surplus message gets its chance to arrive and then fails the exact size
        // check.
        server_.WaitUntil([] { return false; }, 30);
        const std::vector<Got> got = Taken(window, &IsKeyOrButton);
        ASSERT_EQ(got.size(), want);
        for (size_t i = 0; i < want; ++i) {
            EXPECT_EQ(got[i].message, gesture.expected[i].first) << i;
            EXPECT_EQ(got[i].wParam & 0xFFFF, gesture.expected[i].second) << i;
        }
    }
}

TEST_F(DisplayTest, ClicksCarryClientPointsAndKeysTheirScanCodes) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    SetFocus(window);
    server_.ClickAt(110, 120);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_LBUTTONUP) == 1; }));
    const Got down = Taken(window, [](UINT m) { return m == WM_LBUTTONDOWN; }).at(0);
    // The screen point (110, 120) less the window's origin (100, 100).
    EXPECT_EQ(down.lParam, MAKELPARAM(10, 20));
    server_.PressKeysym(XK_Home);
    server_.PressKeysym(XK_a);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_KEYUP) == 2; }));
    const std::vector<Got> keys = Taken(window, [](UINT m) { return m == WM_KEYDOWN; });
    ASSERT_EQ(keys.size(), 2u);
    // Bit 24 marks an extended key. It tells Home from the keypad's 7, which gives the same
    // virtual key without Num Lock.
    EXPECT_TRUE(keys[0].lParam & (1 << 24)) << "Home is of the navigation block";
    EXPECT_FALSE(keys[1].lParam & (1 << 24));
    // On the evdev key codes the X server uses, code less 8 is the PC scan code.
    EXPECT_EQ((keys[1].lParam >> 16) & 0xFF, 0x1E);
}

TEST_F(DisplayTest, AHeldKeyRepeatsWithBit30AndOneRelease) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    SetFocus(window);
    server_.Key(XK_x, true);
    // One real press and at least two repeats, made by the server while the key stays down.
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_KEYDOWN) >= 3; }));
    // While it is held the server says so, read or not.
    EXPECT_TRUE(GetAsyncKeyState('X') & 0x8000);
    server_.Key(XK_x, false);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_KEYUP) == 1; }));
    const std::vector<Got> downs = Taken(window, [](UINT m) { return m == WM_KEYDOWN; });
    // Bit 30 says the key was down before the message: clear for the first press, set for the
    // repeats.
    EXPECT_FALSE(downs[0].lParam & (1 << 30));
    for (size_t i = 1; i < downs.size(); ++i) EXPECT_TRUE(downs[i].lParam & (1 << 30)) << i;
    // The marker makes sure the input sent so far has been read. Extra releases, which X can
    // report in pairs with its repeats, would be in the log by now.
    PostMessageA(window, WM_USER + 1, 0, 0);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_USER + 1) == 1; }));
    EXPECT_EQ(Count(window, WM_KEYUP), 1u);
    EXPECT_FALSE(GetAsyncKeyState('X') & 0x8000);
}

TEST_F(DisplayTest, ADragWithCaptureKeepsArrivingOutsideTheWindow) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    gCaptureOnPress = true;
    server_.MoveTo(150, 150);
    server_.Button(1, true);
    // The capture is set when the press is handled. Moving out before that would send the motion
    // to whatever lies under the pointer.
    ASSERT_TRUE(server_.WaitUntil([&] { return GetCapture() == window; }));
    server_.MoveTo(600, 500);
    // (600, 500) less the origin is (500, 400), far outside a client of 200 by 150. Other moves
    // may come first, so the log is searched rather than its last entry read.
    ASSERT_TRUE(server_.WaitUntil([&] {
        for (const Got& got : Taken(window, [](UINT m) { return m == WM_MOUSEMOVE; }))
            if (got.lParam == MAKELPARAM(500, 400)) return true;
        return false;
    }));
    server_.MoveTo(160, 170);
    server_.Button(1, false);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(Taken(window, [](UINT m) { return m == WM_LBUTTONUP; }).at(0).lParam, MAKELPARAM(60, 70));
    // The procedure lets the capture go on the release, so this also shows the release arrived
    // while the window still held it.
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Focus, configure and close ------------------------------------------------------

TEST_F(DisplayTest, AClickActivatesButNotAWindowThatDeclines) {
    HWND first = Make(WS_POPUP, 100, 100, 200, 150);
    HWND second = Make(WS_POPUP, 400, 100, 200, 150);
    HWND palette = Make(WS_POPUP, 700, 100, 100, 100);
    // Must be in place before the click: the question is asked while the click is being handled.
    MouseActivateAnswer()[palette] = MA_NOACTIVATE;
    ShowAndWait(first);
    ShowAndWait(second);
    // Shown without activation, so waiting for the server's focus as ShowAndWait does by default
    // would fail. Its geometry alone shows that it is mapped.
    ShowWindow(palette, SW_SHOWNA);
    int x, y, w, h;
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.WindowGeometry(palette, x, y, w, h); }));
    // Showing second made it active. The activation goes back to first so that the click on second
    // has something to change.
    SetActiveWindow(first);
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(first); }));
    // Messages from showing the windows are dropped. The counts of exactly one below belong to the
    // click.
    Got_().clear();
    server_.ClickAt(450, 150);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(second, WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(GetActiveWindow(), second);
    const std::vector<Got> ncFirst = Taken(first, [](UINT m) { return m == WM_NCACTIVATE; });
    ASSERT_EQ(ncFirst.size(), 1u);
    EXPECT_EQ(ncFirst[0].wParam, static_cast<WPARAM>(FALSE));
    const std::vector<Got> activate = Taken(second, [](UINT m) { return m == WM_ACTIVATE; });
    ASSERT_EQ(activate.size(), 1u);
    // The low word tells activation by mouse from activation by a call. The high word has a
    // meaning of its own and is left out.
    EXPECT_EQ(LOWORD(activate[0].wParam), WA_CLICKACTIVE);
    EXPECT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(second); }));
    // The palette takes the click and leaves activation and focus alone.
    server_.ClickAt(750, 150);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(palette, WM_LBUTTONUP) == 1; }));
    EXPECT_EQ(GetActiveWindow(), second);
    // Checked once the palette's button release has arrived. A change of activation would have
    // happened at the press, so it would be visible by now.
    EXPECT_EQ(server_.FocusWindow(), WinTestDisplayWindow(second));
    EXPECT_EQ(Count(palette, WM_ACTIVATE), 0u);
}

TEST_F(DisplayTest, FocusTakenByAnotherProgramDeactivatesAndComesBack) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    Got_().clear();
    // Giving the focus to the root window plays the part of another program taking it.
    server_.FocusRoot();
    ASSERT_TRUE(server_.WaitUntil([&] { return GetActiveWindow() == nullptr; }));
    const std::vector<Got> app = Taken(window, [](UINT m) { return m == WM_ACTIVATEAPP; });
    // The window is told once that the application as a whole lost activation, besides its own
    // caption going inactive.
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_EQ(Taken(window, [](UINT m) { return m == WM_NCACTIVATE; }).at(0).wParam, static_cast<WPARAM>(FALSE));
    // A click gives it back, and the server's focus with it.
    server_.ClickAt(150, 150);
    ASSERT_TRUE(server_.WaitUntil([&] { return GetActiveWindow() == window; }));
    EXPECT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(window); }));
}

TEST_F(DisplayTest, MovesAndSizesFromOutsideReachTheProgram) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    // The point read from the screen later, (550, 430), lies outside the old area, which ended at
    // (300, 250). Blue there means the gained part was painted too.
    PaintColor()[window] = RGB(0, 0, 200);
    ShowAndWait(window);
    UpdateWindow(window);
    // Done on the X window from outside, as a window manager does, so the library learns of it
    // through an event and must pass it on as WM_MOVE and WM_SIZE.
    server_.MoveResizeXWindow(window, 300, 250, 260, 190);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_SIZE) >= 1 && Count(window, WM_MOVE) >= 1; }));
    RECT rect;
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 300);
    EXPECT_EQ(rect.top, 250);
    EXPECT_EQ(rect.right - rect.left, 260);
    EXPECT_EQ(rect.bottom - rect.top, 190);
    // A resize may be reported in more than one step. The last WM_SIZE has to carry the final
    // client size.
    const Got size = Taken(window, [](UINT m) { return m == WM_SIZE; }).back();
    EXPECT_EQ(size.lParam, MAKELPARAM(260, 190));
    // The new area is painted and reaches the screen.
    EXPECT_TRUE(server_.WaitUntil(
        [&] { return server_.ScreenshotRoot(300 + 250, 250 + 180, 1, 1).At(0, 0) == RGB(0, 0, 200); }));
    // The echo of the program's own move is not reported again.
    const size_t sizes = Count(window, WM_SIZE);
    SetWindowPos(window, nullptr, 320, 260, 240, 170, SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos sends WM_SIZE before it returns, so the count is already one higher. The
    // server's answer to this change must not raise it again.
    const size_t afterOwn = Count(window, WM_SIZE);
    EXPECT_EQ(afterOwn, sizes + 1);
    int x, y, w, h;
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.WindowGeometry(window, x, y, w, h) && w == 240; }));
    // The server has the new width by now. The marker gives the loop the chance to read that event
    // before the count is compared.
    PostMessageA(window, WM_USER + 1, 0, 0);
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_USER + 1) == 1; }));
    EXPECT_EQ(Count(window, WM_SIZE), afterOwn);
}

TEST_F(DisplayTest, DeleteWindowBecomesClose) {
    HWND window = Make(WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, "Doc");
    ShowAndWait(window);
    server_.SendDeleteWindow(window);
    // The request goes through WM_SYSCOMMAND with SC_CLOSE to WM_CLOSE, and the default answer to
    // that destroys the window.
    ASSERT_TRUE(server_.WaitUntil([&] { return !IsWindow(window); }));
    EXPECT_EQ(Count(window, WM_CLOSE), 1u);
    const std::vector<Got> commands = Taken(window, [](UINT m) { return m == WM_SYSCOMMAND; });
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, static_cast<WPARAM>(SC_CLOSE));
}

// ---- Waiting ------------------------------------------------------------------------

TEST_F(DisplayTest, TimersFireAndPostedMessagesWakeWhileTheLoopWaitsOnX) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    const DWORD start = GetTickCount();
    // No X event is due in this part, so the loop has to wake up by itself when the 40
    // milliseconds are over.
    SetTimer(window, 5, 40, nullptr);
    MSG message;
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    // Messages left from showing the window come first and are dispatched as usual. The loop stops
    // at the timer's message without dispatching it.
    while (message.message != WM_TIMER) {
        DispatchMessageA(&message);
        ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    }
    EXPECT_EQ(message.wParam, 5u);
    // The difference is unsigned, so it stays right if the tick count wraps round between the two
    // readings.
    EXPECT_GE(GetTickCount() - start, 40u);
    KillTimer(window, 5);
    // A window procedure called for the server's input posts a message: the
    // wait ends with it.
    gPostOnSize = window;
    // Ten pixels wider than before, so the change gives a WM_SIZE and not just a move.
    server_.MoveResizeXWindow(window, 100, 100, 210, 150);
    // The loop ends after the posted message has been dispatched, leaving it in message for the
    // check below.
    do {
        ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
        DispatchMessageA(&message);
    } while (message.message != WM_USER + 7);
    EXPECT_EQ(message.hwnd, window);
}

// ---- Bad input ----------------------------------------------------------------------

TEST_F(DisplayTest, EventsFromOutsideAreClampedOrIgnored) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    SetFocus(window);
    // Each of the two messages has one half that is known and one that is not: an unknown type
    // carrying a real protocol, then the real type with an unknown protocol. Neither may close the
    // window.
    server_.SendClientMessage(window, "KESTRIN_NO_SUCH_MESSAGE", "WM_DELETE_WINDOW");
    server_.SendClientMessage(window, "WM_PROTOCOLS", "KESTRIN_NO_SUCH_PROTOCOL");
    // Below the key codes a server has (8-255).
    server_.SendKeyCode(window, 3, true);
    server_.SendKeyCode(window, 3, false);
    server_.SendConfigure(window, 50, 60, 0, 0);
    RECT rect{};
    // The left edge serves as the sign that the event has been taken. The size is compared after
    // that.
    ASSERT_TRUE(server_.WaitUntil([&] { return GetWindowRect(window, &rect) && rect.left == 50; }));
    // A size of zero is raised to one pixel in both directions.
    EXPECT_EQ(rect.right - rect.left, 1);
    EXPECT_EQ(rect.bottom - rect.top, 1);
    server_.SendConfigure(window, 0, 0, 40000, 40);  // the protocol carries 16 bits
    ASSERT_TRUE(server_.WaitUntil([&] { return GetWindowRect(window, &rect) && rect.left == 0; }));
    // 40000 does not fit a signed 16-bit value, so the width is held at 32767. The height of 40 is
    // in range and passes unchanged.
    EXPECT_EQ(rect.right - rect.left, 32767);
    EXPECT_EQ(rect.bottom - rect.top, 40);
    // Events that were on their way while the window went.
    HWND doomed = Make(WS_POPUP, 600, 100, 100, 100);
    ShowAndWait(doomed);
    // A move, a close request and a click are sent to the window and it is destroyed before the
    // loop runs, so they are read when their window no longer exists.
    server_.SendConfigure(doomed, 10, 10, 30, 30);
    server_.SendClientMessage(doomed, "WM_PROTOCOLS", "WM_DELETE_WINDOW");
    server_.ClickAt(650, 150);
    DestroyWindow(doomed);
    PostMessageA(window, WM_USER + 1, 0, 0);
    // Once the marker is there, the earlier events have been read without harm. The counts below
    // show that none was handed to the window that is left.
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_USER + 1) == 1; }));
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(Count(window, WM_CLOSE), 0u);
    EXPECT_EQ(Count(window, WM_KEYDOWN), 0u);
}

TEST_F(DisplayTest, CursorsFromPlanesAndStockShapesShowWithoutErrors) {
    HWND window = Make(WS_POPUP, 100, 100, 200, 150);
    ShowAndWait(window);
    // AND 1 XOR 0 transparent, XOR 1 white, AND 0 XOR 0 black, AND 1 XOR 1 inverting.
    std::vector<BYTE> andPlane(2 * 16, 0xF0), xorPlane(2 * 16, 0xCC);
    // 16 pixels are 2 bytes a row, so 16 rows make 32 bytes a plane. Over 0xF0 and 0xCC each row
    // runs through inverting, transparent, white and black in pairs of pixels. The hot spot's y of
    // 40 lies below the cursor's last row.
    HCURSOR made = CreateCursor(nullptr, 3, 40, 16, 16, andPlane.data(), xorPlane.data());
    ASSERT_NE(made, nullptr);
    server_.MoveTo(150, 150);
    // WM_SETCURSOR shows that the pointer has reached the window, so the cursors set next belong
    // to what is under it.
    ASSERT_TRUE(server_.WaitUntil([&] { return Count(window, WM_SETCURSOR) >= 1; }));
    SetCursor(made);
    SetCursor(LoadCursorA(nullptr, IDC_CROSS));
    // Made current again and then destroyed while in use, followed by no cursor at all. The order
    // is the point of the test.
    SetCursor(made);
    DestroyCursor(made);
    SetCursor(nullptr);
    server_.ScreenshotRoot(0, 0, 1, 1);
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

// A dialog-like window of controls on the screen: the push button's raised
// edge and the check mark reach it, the open drop-down list shows above the
// other windows, and text typed through XTEST reaches the focused edit.
TEST_F(DisplayTest, ControlsShowOnTheScreenAndTypedTextReachesAnEdit) {
    HWND window = Make(WS_POPUP, 200, 150, 320, 200);
    PaintColor()[window] = GetSysColor(COLOR_BTNFACE);
    // Places a control at client points of the window. For a child window the menu argument
    // carries the id.
    auto child = [&](const char* className, const char* text, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowExA(0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    };
    HWND button = child("BUTTON", "OK", BS_DEFPUSHBUTTON, 220, 10, 80, 24, 1);
    HWND check = child("BUTTON", "Check", BS_AUTOCHECKBOX, 10, 10, 100, 17, 2);
    HWND edit = child("EDIT", "", ES_AUTOHSCROLL, 10, 40, 150, 20, 3);
    // For a drop-down the height of 120 includes the open list; the closed field is lower. The
    // list is therefore looked for below the combo box's own rectangle, not at y 190.
    HWND combo = child("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, 10, 70, 150, 120, 4);
    for (const char* name : {"one", "two", "three"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    ShowAndWait(window);
    SetFocus(edit);
    server_.TypeText("Kestrin 5");
    char text[32] = {};
    // The characters arrive one after another, so the text is read again until it is complete.
    ASSERT_TRUE(server_.WaitUntil([&] {
        GetWindowTextA(edit, text, sizeof text);
        return std::string(text) == "Kestrin 5";
    }));

    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT field;
    GetWindowRect(combo, &field);
    // The list is a window of its own, not a child of the test window. It is found by a point 5
    // pixels below the field, and the class name confirms the find.
    HWND list = WindowFromPoint(POINT{field.left + 10, field.bottom + 5});
    char name[16] = {};
    GetClassNameA(list, name, sizeof name);
    ASSERT_STREQ(name, "ComboLBox");
    int x, y, w, h;
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.WindowGeometry(list, x, y, w, h); }));
    EXPECT_EQ(x, field.left);
    EXPECT_EQ(y, field.bottom);
    // The shot starts at the window's corner, so client points can be used as they are: (16, 18)
    // lies in the check box placed at (10, 10). The list's point is on the screen and needs 200
    // and 150 taken off.
    ASSERT_TRUE(server_.WaitUntil([&] {
        GdiFlush();
        const XvfbDisplay::Shot shot = server_.ScreenshotRoot(200, 150, 320, 200);
        // The button's outline and raised edge, the check mark, the list's window colour.
        return shot.At(220, 10) == GetSysColor(COLOR_WINDOWFRAME) &&
               shot.At(221, 11) == GetSysColor(COLOR_BTNHIGHLIGHT) && shot.At(10 + 6, 10 + 8) == RGB(0, 0, 0) &&
               shot.At(field.left - 200 + 100, field.bottom - 150 + 30) == GetSysColor(COLOR_WINDOW);
    }));
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    (void)button;
    EXPECT_TRUE(WinTestDisplayErrors().empty());
}

}  // namespace

// ---- The MDI client on the screen ----------------------------------------------

HWND gDisplayMdiClient = nullptr;

// DefFrameProcA needs the MDI client's handle, which a window procedure can get only from outside,
// hence the global. It is null while the frame is being created.
LRESULT CALLBACK DisplayMdiFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefFrameProcA(window, gDisplayMdiClient, message, wParam, lParam);
}

TEST_F(DisplayTest, CascadedChildrenShowTheirCaptionsAndAMaximisedOneGivesItsTitleToTheFrame) {
    WNDCLASSA info{};
    info.lpfnWndProc = DisplayMdiFrameProc;
    info.lpszClassName = "DisplayMdiFrame";
    ASSERT_NE(RegisterClassA(&info), 0);
    // The same record is changed and used again. The children get a white background, which the
    // maximised child later shows where captions were.
    info.lpfnWndProc = DefMDIChildProcA;
    info.lpszClassName = "DisplayMdiChild";
    info.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND frame = CreateWindowExA(0, "DisplayMdiFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 100, 100, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    // Make creates windows of the test class, so this frame is entered by hand to have TearDown
    // remove it if the test stops early.
    windows_.push_back(frame);
    CLIENTCREATESTRUCT record;
    record.idFirstChild = 30000;
    gDisplayMdiClient = CreateWindowExA(0, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                                        reinterpret_cast<HMENU>(1), nullptr, &record);
    ASSERT_NE(gDisplayMdiClient, nullptr);
    // The frame's first WM_SIZE came before its client existed.
    RECT area;
    GetClientRect(frame, &area);
    // The client was created with no size. DefFrameProcA fits it to the frame's client area when
    // it handles WM_SIZE, so the message is sent once more.
    SendMessageA(frame, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(area.right), static_cast<WORD>(area.bottom)));
    ShowAndWait(frame);
    std::vector<HWND> children;
    for (const char* title : {"A", "B", "C"}) {
        MDICREATESTRUCTA child;
        child.szClass = "DisplayMdiChild";
        child.szTitle = title;
        child.x = child.y = child.cx = child.cy = CW_USEDEFAULT;
        // WM_MDICREATE answers the new child's handle. The child created last is the active one,
        // here C at index 2.
        children.push_back(
            reinterpret_cast<HWND>(SendMessageA(gDisplayMdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&child))));
        ASSERT_NE(children.back(), nullptr);
    }
    SendMessageA(gDisplayMdiClient, WM_MDICASCADE, 0, 0);
    // The frame's X window shows its client area, where the MDI client lies.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int inCaption = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    // Reads the caption of cascaded child i, which lies i steps right and down. 200 pixels along
    // keeps clear of the icon and the one-letter title; half a caption down hits the bar itself.
    const auto captionAt = [&](int i) {
        GdiFlush();
        return server_.ScreenshotWindow(frame).At(i * step + 200, i * step + inCaption);
    };
    const COLORREF active = GetSysColor(COLOR_ACTIVECAPTION);
    const COLORREF inactive = GetSysColor(COLOR_INACTIVECAPTION);
    // Only the first look has to wait. Once the last child's caption is on the screen, the two
    // behind it can be compared directly.
    EXPECT_TRUE(server_.WaitUntil([&] { return captionAt(2) == active; }));
    EXPECT_EQ(captionAt(1), inactive);
    EXPECT_EQ(captionAt(0), inactive);

    // Maximised, the active child covers the client with its client area: its
    // caption goes and the frame's title names it.
    SendMessageA(gDisplayMdiClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(children[2]), 0);
    // The same points now lie in the white client area of the maximised child, which shows that
    // the captions are gone.
    EXPECT_TRUE(server_.WaitUntil([&] { return captionAt(2) == RGB(255, 255, 255); }));
    EXPECT_EQ(captionAt(0), RGB(255, 255, 255));
    EXPECT_EQ(server_.TextProperty(frame, "_NET_WM_NAME"), "Frame - [C]");
    EXPECT_TRUE(WinTestDisplayErrors().empty());
    // The children go with the frame. The classes can be unregistered only after that, and
    // TearDown skips the handle as no longer a window.
    DestroyWindow(frame);
    gDisplayMdiClient = nullptr;
    UnregisterClassA("DisplayMdiFrame", nullptr);
    UnregisterClassA("DisplayMdiChild", nullptr);
}

namespace {

// What a timer inside the menu loop does (the test's hand while the loop runs).
std::function<void()> gMenuHand;
// Runs the stored action once. The timer has no window, so any loop that dispatches messages calls
// this, including the menu's own while the test body is held up.
void CALLBACK MenuHandTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // Stopped first, because the action can take longer than the interval and would otherwise be
    // called on.
    KillTimer(nullptr, id);
    if (gMenuHand) {
        // Moved out before the call, so a tick that came while the action runs finds nothing to
        // do, and the action may store a new one.
        auto hand = std::move(gMenuHand);
        gMenuHand = nullptr;
        hand();
    }
}

// Adds a window with a menu bar of two pop-ups to the display fixture. Commands are read from the
// shared log, and the menu loops from the library's own records.
class DisplayMenus : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        // A skip in the base class ends just the base's SetUp. Without this check the code below
        // would go on with no display.
        if (IsSkipped()) return;
        window_ = Make(WS_OVERLAPPEDWINDOW, 100, 100, 400, 300, "Menus");
        HMENU bar = CreateMenu();
        file_ = CreatePopupMenu();
        AppendMenuA(file_, MF_STRING, 10, "&New");
        AppendMenuA(file_, MF_STRING, 11, "&Open");
        // With MF_POPUP the id argument carries the pop-up's handle. The bar then owns the pop-up,
        // and the window owns the bar after SetMenu.
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
        HMENU edit = CreatePopupMenu();
        AppendMenuA(edit, MF_STRING, 30, "&Undo");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
        SetMenu(window_, bar);
        PaintColor()[window_] = RGB(255, 255, 255);
        ShowAndWait(window_);
        // The tests read menu loops by index, so the records count from here.
        WinTestClearMenus();
    }
    void TearDown() override {
        // The action holds references to locals of the test body, which are gone by now. A late
        // timer must not find it.
        gMenuHand = nullptr;
        DisplayTest::TearDown();
    }
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> commands;
        // For a menu command the high word is zero, so the whole wParam equals the item's id.
        for (const Got& got : Taken(window_, [](UINT m) { return m == WM_COMMAND; })) commands.push_back(got.wParam);
        return commands;
    }
    // Goes through the server, so a tap is read by whichever loop is running then, the menu's
    // included.
    void Tap(unsigned long keysym) {
        server_.Key(keysym, true);
        server_.Key(keysym, false);
    }
    HWND window_ = nullptr;
    HMENU file_ = nullptr;
};

TEST_F(DisplayMenus, AClickOnATitleOpensItsPopUpAndAClickOnAnItemChoosesIt) {
    RECT title;
    ASSERT_TRUE(GetMenuItemRect(window_, GetMenu(window_), 0, &title));
    bool popupShown = false;
    // Stored before the click, because the click is handled inside a menu loop that does not
    // return until the menu closes. The timer is the way to act in the meantime.
    gMenuHand = [&] {
        // The pop-up shows on the screen under the title, in the menu colour.
        HWND popup = WinTestMenuWindow(file_);
        RECT item{};
        // If no pop-up is open there is no rectangle to aim at. popupShown stays false and the
        // expectation at the end reports it.
        if (popup && GetMenuItemRect(window_, file_, 0, &item)) {
            server_.WaitUntil([&] {
                return server_.ScreenshotRoot(item.left + 2, item.bottom + 4, 1, 1).At(0, 0) == GetSysColor(COLOR_MENU);
            }, 2000);
            popupShown = server_.ScreenshotRoot(item.left + 2, item.bottom + 4, 1, 1).At(0, 0) == GetSysColor(COLOR_MENU) &&
                         item.top >= title.bottom;
            server_.ClickAt((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        }
    };
    // Started before the click, so it is already running when the menu loop takes over. The delay
    // of 200 gives the pop-up time to open.
    SetTimer(nullptr, 0, 200, MenuHandTimer);
    server_.ClickAt((title.left + title.right) / 2, (title.top + title.bottom) / 2);
    // The wait does not look at its condition while the menu loop is running, so the limit is
    // generous.
    ASSERT_TRUE(server_.WaitUntil([&] { return !Commands().empty(); }, 8000));
    EXPECT_TRUE(popupShown);
    EXPECT_EQ(Commands(), std::vector<WPARAM>{10});
}

TEST_F(DisplayMenus, AltThenDownThenReturnChoosesTheFirstItemAndEscapeCloses) {
    // The keys may be sent ahead, since the server keeps them in order: Alt enters the bar at
    // File, Down opens its pop-up, Return chooses New, whose id is 10.
    Tap(XK_Alt_L);
    Tap(XK_Down);
    Tap(XK_Return);
    ASSERT_TRUE(server_.WaitUntil([&] { return !Commands().empty(); }, 8000));
    EXPECT_EQ(Commands(), std::vector<WPARAM>{10});

    Tap(XK_Alt_L);
    Tap(XK_Down);
    Tap(XK_Escape);
    // The first Escape closes the pop-up and returns to the bar, the second leaves the bar and
    // ends the loop.
    Tap(XK_Escape);
    // Two loops, because the choice above already left one record. The second has index 1, and its
    // command of 0 says nothing was chosen.
    ASSERT_TRUE(server_.WaitUntil([&] { return WinTestMenuLoops().size() == 2; }, 8000));
    EXPECT_EQ(WinTestMenuLoops()[1].command, 0u);
    EXPECT_TRUE(WinTestOpenMenus().empty());
    EXPECT_EQ(Commands().size(), 1u);
}

}  // namespace
