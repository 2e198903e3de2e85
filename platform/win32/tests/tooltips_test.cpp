/*
 * Checks the tooltip window: its size, its place on the screen, its lifetime and its colours.
 * ShowToolTip makes the window and ToolTipWindow gives its handle, through which the tests read
 * the rectangle, owner, title and pixels. The window class, the system fonts and the frame that
 * owns the tooltip are shared state, so they are set up before each test and taken down after it.
 * Cursor position and Windows version are set by the tests, since placement and colours depend on
 * them.
 */
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/platform/text_style.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/screen_palette.h"
#include "platform/win32/tests/win32_support.h"
#include "platform/win32/tooltips.h"

namespace win32_test {
namespace {

class ToolTips : public Win32Test {
protected:
    // Services come first, then the fonts the tooltip draws with, then the frame that will own it,
    // and the window class last. TearDown runs the other way, removing the class before the port
    // layer.
    void SetUp() override {
        Win32Test::SetUp();
        StartPlatformServices();
        InitSystemFonts();
        Win32ShellState().frame = MakeNative();
        RegisterToolTipClass();
    }
    void TearDown() override {
        UnregisterToolTipClass();
        win32::ShutdownPortLayer();
        Win32Test::TearDown();
    }
    // The rectangle is in screen coordinates and covers the whole window, border included.
    RECT Shown(RPoint16 position, const char* text = "Pencil") {
        ShowToolTip(position, RString255(text), nullptr);
        RECT rect{};
        GetWindowRect(ToolTipWindow(), &rect);
        return rect;
    }
    static int Width(const RECT& r) { return r.right - r.left; }
    static int Height(const RECT& r) { return r.bottom - r.top; }
};

TEST_F(ToolTips, TheWindowIsSizedToItsTextWithASpaceAndAPixelToSpare) {
    const RECT rect = Shown(RPoint16{300, 200}, "Pencil");
    HDC dc = GetDC(nullptr);
    // No style is passed to ShowToolTip, so the text is measured in the dialog font.
    HGDIOBJ previous = SelectObject(dc, DialogFont());
    SIZE text{};
    SIZE space{};
    GetTextExtentPoint32A(dc, "Pencil", 6, &text);
    GetTextExtentPoint32A(dc, " ", 1, &space);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    RECT frame{0, 0, text.cx, text.cy};
    // Grows the bare text size by the border of such a window. The tooltip must then be one space
    // wider and one pixel taller than this.
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, 0);
    EXPECT_EQ(Width(rect), frame.right - frame.left + space.cx);
    EXPECT_EQ(Height(rect), frame.bottom - frame.top + 1);
    EXPECT_TRUE(IsWindowVisible(ToolTipWindow()));
    EXPECT_EQ(GetWindow(ToolTipWindow(), GW_OWNER), Win32ShellState().frame);
    char title[32] = {};
    GetWindowTextA(ToolTipWindow(), title, sizeof title);
    EXPECT_STREQ(title, "Pencil");
}

TEST_F(ToolTips, PlacementFollowsThePointerAndStaysOnTheScreen) {
    // For a cursor 32 pixels high this is 21, the drop that puts the box below the pointer.
    const int d = GetSystemMetrics(SM_CYCURSOR) * 2 / 3;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // A coordinate of -1 means "take it from the pointer". With both at -1 the box goes straight
    // below it. With one at -1, that axis uses the pointer as it is and the other uses the pointer
    // plus 30, so the 400 given there has no effect. Only when neither is -1 is the position used
    // as given.
    struct Case {
        const char* name;
        POINT cursor;
        RPoint16 position;
        POINT expected;
    } cases[] = {
        {"by the pointer", {100, 100}, {-1, -1}, {100, 100 + d}},
        {"vertical -1", {100, 100}, {400, -1}, {130, 100}},
        {"horizontal -1", {100, 100}, {-1, 400}, {100, 130}},
        {"given", {100, 100}, {300, 400}, {300, 400}},
    };
    for (const Case& c : cases) {
        WinTestSetCursorPosition(c.cursor.x, c.cursor.y);
        const RECT rect = Shown(c.position);
        EXPECT_EQ(rect.left, c.expected.x) << c.name;
        EXPECT_EQ(rect.top, c.expected.y) << c.name;
    }
    // Near the bottom-right corner: flush with the right edge, above the pointer.
    WinTestSetCursorPosition(screenWidth - 10, screenHeight - 8);
    const RECT corner = Shown(RPoint16{-1, -1});
    EXPECT_EQ(corner.right, screenWidth);
    // Below the pointer the box would leave the screen, so it is lifted by its height plus d + d /
    // 2. That puts its bottom d / 2 above the pointer: 10 pixels when d is 21.
    EXPECT_EQ(corner.top, screenHeight - 8 + d - (Height(corner) + d + d / 2));
    EXPECT_LT(corner.bottom, screenHeight - 8);
}

TEST_F(ToolTips, AtMostOneTooltipLivesAndHidingEndsItWithItsFont) {
    Shown(RPoint16{10, 10});
    // Counted with one tooltip already up, so an equal count after the next ShowToolTip shows that
    // the old window was replaced, not joined by a second.
    const long windows = WinTestGetUserCounts().windows;
    const RTextStyle style("Times", 14, 1);
    // Counted before the tooltip with a style of its own, whose font must be gone again after
    // HideToolTip.
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    ShowToolTip(RPoint16{10, 10}, RString255("Brush"), &style);
    EXPECT_EQ(WinTestGetUserCounts().windows, windows);
    ASSERT_NE(ToolTipWindow(), nullptr);
    HideToolTip();
    EXPECT_EQ(ToolTipWindow(), nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    // An empty text makes the window and shows nothing.
    ShowToolTip(RPoint16{10, 10}, RString255(""), nullptr);
    ASSERT_NE(ToolTipWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(ToolTipWindow()));
}

TEST_F(ToolTips, TheBoxIsPaintedInTheInfoColoursOrPaleYellowBefore400) {
    struct Case {
        DWORD major;
        DWORD minor;
        COLORREF background;
    } cases[] = {{4, 0, GetSysColor(COLOR_INFOBK)}, {3, 51, RGB(255, 255, 128)}};
    for (const Case& c : cases) {
        WinTestSetVersion(VER_PLATFORM_WIN32_NT, c.major, c.minor, 1000);
        // Started again after the version changes and before the tooltip is made, so that the box
        // is painted for that version.
        StartPlatformServices();
        Shown(RPoint16{50, 50}, "Ink");
        HDC dc = GetDC(ToolTipWindow());
        EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, c.background) << c.major;
        RECT client;
        GetClientRect(ToolTipWindow(), &client);
        // One pixel that differs from the background is enough to show that the text was drawn and
        // not just the box filled.
        bool inked = false;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if ((GetPixel(dc, x, y) & 0xFFFFFF) != c.background) inked = true;
        EXPECT_TRUE(inked) << c.major;
        ReleaseDC(ToolTipWindow(), dc);
    }
    // Before 4.00 a tooltip in a style of its own is not shown at all.
    HideToolTip();
    // The loop ends with version 3.51 in force, and this check relies on that; reordering the rows
    // would break it.
    const RTextStyle style("Times", 14, 0);
    ShowToolTip(RPoint16{50, 50}, RString255("Ink"), &style);
    EXPECT_EQ(ToolTipWindow(), nullptr);
}

TEST_F(ToolTips, ARefusedRegistrationRaises) {
    // The class is already there.
    EXPECT_EQ(RTryCatch([] { RegisterToolTipClass(); }), kErrGeneral);
}

}  // namespace
}  // namespace win32_test
