// The tooltip on a private X server: an override-redirect window in the
// info colours with its text.

#include <gtest/gtest.h>

#include "core/rstring.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/tooltips.h"
#include "platform/winapi/tests/support/xvfb_fixture.h"
#include "platform/winapi/winapi.h"

namespace {

using kestrin_test::XvfbDisplay;

TEST(ToolTipOnTheDisplay, ShowsItsTextInAYellowBox) {
    XvfbDisplay server;
    if (!server.Available()) GTEST_SKIP() << XvfbDisplay::kSkipMessage;
    ASSERT_TRUE(server.Open());
    StartPlatformServices();
    InitSystemFonts();
    RWin32ShellState& shell = Win32ShellState();
    WNDCLASSA info{};
    info.lpfnWndProc = DefWindowProcA;
    info.lpszClassName = "ToolTipDisplayFrame";
    ASSERT_NE(RegisterClassA(&info), 0);
    shell.frame = CreateWindowExA(0, "ToolTipDisplayFrame", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
    RegisterToolTipClass();

    ShowToolTip(RPoint16{200, 150}, RString255("Pencil tool"), nullptr);
    HWND tip = ToolTipWindow();
    ASSERT_NE(tip, nullptr);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(server.WaitUntil([&] { return server.WindowGeometry(tip, x, y, width, height); }));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    XvfbDisplay::Shot shot;
    const COLORREF yellow = GetSysColor(COLOR_INFOBK);
    const COLORREF ink = GetSysColor(COLOR_INFOTEXT);
    // Presenting is asynchronous: wait until the box and its text are on the screen.
    const bool shown = server.WaitUntil([&] {
        shot = server.ScreenshotRoot(x, y, width, height);
        int background = 0, text = 0;
        for (COLORREF pixel : shot.pixels) {
            if ((pixel & 0xFFFFFF) == yellow) ++background;
            if ((pixel & 0xFFFFFF) == ink) ++text;
        }
        return background > width * height / 2 && text > 20;
    });
    EXPECT_TRUE(shown);
    // The border is the window frame's, the inside the info background.
    EXPECT_EQ(shot.At(2, 1) & 0xFFFFFF, yellow);

    HideToolTip();
    UnregisterToolTipClass();
    DestroyWindow(shell.frame);
    UnregisterClassA("ToolTipDisplayFrame", nullptr);
    win32::ShutdownPortLayer();
    shell = RWin32ShellState{};
}

}  // namespace
