// A palette dragged by its caption on a private X server: the XOR outline
// shows over the frame during the drag, and after the release the palette
// sits snapped to another palette while the frame keeps the X focus.

#include <gtest/gtest.h>

#include "platform/win32/float_window.h"
#include "platform/win32/tests/win32_windows_support.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"

namespace win32_test {
namespace {

using kestrin_test::XvfbDisplay;

class FloatDragOnTheDisplay : public Win32WindowTest {
protected:
    void SetUp() override {
        if (!server_.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
        ASSERT_TRUE(server_.Open());
        Win32WindowTest::SetUp();
        ready_ = true;
    }
    void TearDown() override {
        if (ready_) Win32WindowTest::TearDown();
    }
    RWindow* Palette(RRect16 bounds) {
        auto* window = new RWindow;
        RWindowAttributes& a = window->Attributes();
        a.kind = 4;
        a.floating = 1;
        a.resizable = 1;
        a.closable = 1;
        a.title = "Palette";
        window->MoveResize(RRect{bounds.top, bounds.left, bounds.bottom, bounds.right}, false);
        if (!gWindowList) gWindowList = new RPtrList;
        gWindowList->Append(window);
        windows_.push_back(window);
        window->CreateNativeWindow();
        return Shown(window);
    }
    static RWinFloatWindow& Float(RWindow* window) { return *dynamic_cast<RWinFloatWindow*>(window->NativeWindow()); }
    bool Mapped(RWindow* window) {
        int x = 0, y = 0, w = 0, h = 0;
        return server_.WindowGeometry(Handle(window), x, y, w, h);
    }

    XvfbDisplay server_;
    bool ready_ = false;
};

TEST_F(FloatDragOnTheDisplay, TheOutlineShowsOverTheFrameAndThePaletteSnapsWithoutTakingTheFocus) {
    const HWND frame = Win32ShellState().frame;
    ShowWindow(frame, SW_SHOWNORMAL);
    SetWindowPos(frame, nullptr, 0, 0, 1200, 900, SWP_NOZORDER);
    SetActiveWindow(frame);
    Win32ShellState().applicationActive = true;
    ASSERT_TRUE(server_.WaitUntil([&] { return server_.FocusWindow() == WinTestDisplayWindow(frame); }));
    RWindow* target = Palette(RRect16{300, 300, 400, 460});
    RWindow* dragged = Palette(RRect16{600, 700, 700, 860});
    ASSERT_TRUE(server_.WaitUntil([&] { return Mapped(target) && Mapped(dragged); }));
    RECT theirs{}, mine{};
    GetWindowRect(Handle(target), &theirs);
    GetWindowRect(Handle(dragged), &mine);

    // The grip on the caption, and where it must go for the palette's left
    // edge to land 10 pixels right of the other's and its top 5 below.
    const RECT caption = Float(dragged).CaptionRect();
    const POINT grip{(caption.left + caption.right) / 2, caption.top + 3};
    const POINT to{grip.x + (theirs.right + 10 - mine.left), grip.y + (theirs.top + 5 - mine.top)};
    const RECT snapped{theirs.right, theirs.top, theirs.right + (mine.right - mine.left),
                       theirs.top + (mine.bottom - mine.top)};
    // A point of the outline's top bar once snapped, over the frame.
    const POINT bar{snapped.left + 30, snapped.top + 1};
    // What the frame's MDI client shows there, once it is on the screen.
    const HWND client = Win32ShellState().mdiClient;
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    POINT inClient = bar;
    ScreenToClient(client, &inClient);
    HDC clientDc = GetDC(client);
    const COLORREF under = GetPixel(clientDc, inClient.x, inClient.y) & 0xFFFFFF;
    ReleaseDC(client, clientDc);
    ASSERT_TRUE(server_.WaitUntil(
        [&] { return (server_.ScreenshotRoot(bar.x, bar.y, 1, 1).At(0, 0) & 0xFFFFFF) == under; }));

    // The palette shows whole, its own caption included, with no manager's frame.
    int xBefore = 0, yBefore = 0, wBefore = 0, hBefore = 0;
    ASSERT_TRUE(server_.WindowGeometry(Handle(dragged), xBefore, yBefore, wBefore, hBefore));
    EXPECT_EQ(xBefore, mine.left);
    EXPECT_EQ(yBefore, mine.top);
    EXPECT_EQ(wBefore, mine.right - mine.left);
    const RECT text = Float(dragged).CaptionTextRect();
    EXPECT_TRUE(server_.WaitUntil([&] {
        return (server_.ScreenshotRoot(text.right - 3, text.top + 1, 1, 1).At(0, 0) & 0xFFFFFF) ==
               GetSysColor(COLOR_ACTIVECAPTION);
    }));
    server_.MoveTo(grip.x, grip.y);
    server_.Button(1, true);
    ASSERT_TRUE(server_.WaitUntil([&] { return Float(dragged).IsDragging(); }));
    server_.MoveTo((grip.x + to.x) / 2, (grip.y + to.y) / 2);
    server_.MoveTo(to.x, to.y);
    ASSERT_TRUE(server_.WaitUntil([&] { return Float(dragged).Outline().left == snapped.left; }));
    EXPECT_EQ(Float(dragged).Outline().top, snapped.top);
    // The dark grey XOR bar shows over the frame.
    EXPECT_TRUE(server_.WaitUntil(
        [&] { return (server_.ScreenshotRoot(bar.x, bar.y, 1, 1).At(0, 0) & 0xFFFFFF) == (under ^ 0x404040); }))
        << std::hex << (server_.ScreenshotRoot(bar.x, bar.y, 1, 1).At(0, 0) & 0xFFFFFF) << " over " << under;

    server_.Button(1, false);
    ASSERT_TRUE(server_.WaitUntil([&] { return !Float(dragged).IsDragging(); }));
    RECT now{};
    GetWindowRect(Handle(dragged), &now);
    EXPECT_EQ(now.left, snapped.left);
    EXPECT_EQ(now.top, snapped.top);
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_TRUE(server_.WaitUntil(
        [&] { return server_.WindowGeometry(Handle(dragged), x, y, w, h) && x == snapped.left && y == snapped.top; }));
    // The outline went with the release, and the frame kept the focus.
    EXPECT_EQ(WinTestOverlayWindow(nullptr), 0u);
    EXPECT_EQ(server_.FocusWindow(), WinTestDisplayWindow(frame));
    EXPECT_EQ(GetActiveWindow(), frame);
}

}  // namespace
}  // namespace win32_test
