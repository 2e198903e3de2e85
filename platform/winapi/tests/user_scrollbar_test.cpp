// The "SCROLLBAR" class: what presses on its parts report, the repeat while
// held, disabled arrows, and the numbers the scroll calls keep.

#include "platform/winapi/tests/controls_support.h"

namespace {

using controls_test::ControlsTest;

struct Scroll {
    WORD code;
    WORD position;
    bool operator==(const Scroll& other) const { return code == other.code && position == other.position; }
};

std::ostream& operator<<(std::ostream& out, const Scroll& s) { return out << "{" << s.code << ", " << s.position << "}"; }

class ScrollBars : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // 16 × 200: arrows of 16, a track of 168, a thumb of 168 × 10 / 101 = 16.
        bar_ = Control("SCROLLBAR", "", SBS_VERT, 10, 10, 16, 200, 9);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 100;
        info.nPage = 10;
        info.nPos = 50;
        SetScrollInfo(bar_, SB_CTL, &info, TRUE);
        user_test::Watched() = {WM_VSCROLL, WM_HSCROLL};
        user_test::Take();
    }
    std::vector<Scroll> Reports() {
        std::vector<Scroll> reports;
        for (const user_test::Seen& seen : user_test::Take()) {
            EXPECT_EQ(seen.message, static_cast<UINT>(WM_VSCROLL));
            EXPECT_EQ(reinterpret_cast<HWND>(seen.lParam), bar_);
            reports.push_back(Scroll{LOWORD(seen.wParam), HIWORD(seen.wParam)});
        }
        return reports;
    }
    HWND bar_ = nullptr;
};

TEST_F(ScrollBars, EachPartReportsItsCodeAndEveryPressEndsWithEndScroll) {
    // Position 50 of 0..91 puts the thumb at 16 + 152 × 50 / 91 = 99 .. 115.
    struct Case {
        int y;
        WORD code;
    };
    const Case cases[] = {{5, SB_LINEUP}, {195, SB_LINEDOWN}, {40, SB_PAGEUP}, {150, SB_PAGEDOWN}};
    for (const Case& c : cases) {
        Press(bar_, 8, c.y);
        EXPECT_EQ(GetCapture(), bar_);
        Release(bar_, 8, c.y);
        EXPECT_EQ(Reports(), (std::vector<Scroll>{{c.code, 0}, {SB_ENDSCROLL, 0}})) << c.y;
        EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 50);  // the parent moves the thumb, not the bar
        WinTestAdvanceTickCount(1000);              // no double clicks
    }
}

TEST_F(ScrollBars, DraggingTheThumbTracksAndReportsThePositionAtTheRelease) {
    Press(bar_, 8, 105);  // 6 pixels into the thumb
    EXPECT_TRUE(Reports().empty());
    MoveTo(bar_, 8, 105 + 38);  // the thumb's top at 137: 121 of 152 pixels
    MoveTo(bar_, 8, 400);       // past the end: the last position
    SCROLLINFO info;
    info.fMask = SIF_TRACKPOS | SIF_POS;
    ASSERT_TRUE(GetScrollInfo(bar_, SB_CTL, &info));
    EXPECT_EQ(info.nTrackPos, 91);
    EXPECT_EQ(info.nPos, 50);
    Release(bar_, 8, 400);
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_THUMBTRACK, 72}, {SB_THUMBTRACK, 91}, {SB_THUMBPOSITION, 91},
                                              {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBars, AHeldArrowRepeatsOnTheTimerUntilReleased) {
    Press(bar_, 8, 195);
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_LINEDOWN, 0}}));
    WinTestAdvanceTickCount(399);
    Pump();
    EXPECT_TRUE(Reports().empty());
    WinTestAdvanceTickCount(1);
    Pump();
    WinTestAdvanceTickCount(50);
    Pump();
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}}));
    // Off the arrow it holds still; back on it repeats again.
    MoveTo(bar_, 8, 150);
    WinTestAdvanceTickCount(50);
    Pump();
    EXPECT_TRUE(Reports().empty());
    Release(bar_, 8, 150);
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_ENDSCROLL, 0}}));
    WinTestAdvanceTickCount(500);
    Pump();
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ScrollBars, DisabledArrowsIgnorePresses) {
    EXPECT_TRUE(EnableScrollBar(bar_, SB_CTL, ESB_DISABLE_LTUP));
    Click(bar_, 8, 5);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(GetCapture(), nullptr);
    WinTestAdvanceTickCount(1000);
    Click(bar_, 8, 195);
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EnableScrollBar(bar_, SB_CTL, ESB_DISABLE_BOTH);
    for (int y : {5, 40, 105, 195}) {
        WinTestAdvanceTickCount(1000);
        Click(bar_, 8, y);
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ScrollBars, PositionsStayInsideTheRangeLessThePage) {
    EXPECT_EQ(SetScrollPos(bar_, SB_CTL, 500, FALSE), 50);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 91);  // 100 - (10 - 1)
    SetScrollPos(bar_, SB_CTL, -3, FALSE);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 0);
    EXPECT_TRUE(SetScrollRange(bar_, SB_CTL, 10, 20, FALSE));
    int low = 0, high = 0;
    EXPECT_TRUE(GetScrollRange(bar_, SB_CTL, &low, &high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 20);
    EXPECT_EQ(GetScrollPos(bar_, SB_CTL), 10);
    SCROLLINFO info;
    info.fMask = SIF_PAGE;
    info.nPage = 1000;  // more than the range holds
    SetScrollInfo(bar_, SB_CTL, &info, FALSE);
    info.fMask = SIF_ALL;
    GetScrollInfo(bar_, SB_CTL, &info);
    EXPECT_EQ(info.nPage, 11u);
    SCROLLINFO wrongSize;
    wrongSize.cbSize = 3;
    wrongSize.fMask = SIF_ALL;
    EXPECT_FALSE(GetScrollInfo(bar_, SB_CTL, &wrongSize));

    // A window's own bars keep their numbers the same way.
    HWND view = Control(user_test::kRecordClass, "", WS_VSCROLL, 100, 10, 100, 100, 10);
    SetScrollRange(view, SB_VERT, 0, 40, FALSE);
    SetScrollPos(view, SB_VERT, 30, FALSE);
    EXPECT_EQ(GetScrollPos(view, SB_VERT), 30);
    EXPECT_EQ(GetScrollPos(view, SB_HORZ), 0);
    EXPECT_FALSE(GetScrollRange(view, SB_CTL, &low, &high));  // no control
}

TEST_F(ScrollBars, TheThumbFollowsThePositionTheParentSetsOverTheParentsTrackBrush) {
    const COLORREF track = RGB(200, 0, 100);
    HBRUSH brush = CreateSolidBrush(track);
    user_test::Answers().push_back({WM_CTLCOLORSCROLLBAR, reinterpret_cast<LRESULT>(brush)});
    InvalidateRect(bar_, nullptr, FALSE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(Pixel(bar_, 8, 107), face);  // in the thumb
    EXPECT_EQ(Pixel(bar_, 8, 40), track);
    SetScrollPos(bar_, SB_CTL, 0, TRUE);
    EXPECT_EQ(Pixel(bar_, 8, 24), face);
    EXPECT_EQ(Pixel(bar_, 8, 107), track);
    user_test::Answers().clear();
    DeleteObject(brush);
}

// A window's own WS_VSCROLL bar: drawn beside the client area, tracked by
// DefWindowProc, reporting to the window itself with no bar handle.
class WindowBars : public ControlsTest {
  protected:
    void SetUp() override {
        ControlsTest::SetUp();
        WinTestSetSysColor(COLOR_SCROLLBAR, kTrack);
        // 100 × 100 with a bar of 16: arrows of 16, a track of 68, a thumb of
        // 8 (68 × 10 / 101 is less); position 50 puts it at 16 + 60 × 50 / 91 = 48.
        view_ = Control(user_test::kRecordClass, "", WS_VSCROLL, 100, 10, 100, 100, 10);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 100;
        info.nPage = 10;
        info.nPos = 50;
        SetScrollInfo(view_, SB_VERT, &info, TRUE);
        user_test::Watched() = {WM_VSCROLL};
        user_test::Take();
    }
    void TearDown() override {
        WinTestResetSysColors();
        ControlsTest::TearDown();
    }
    // Press, moves and release queued together: the bar's tracking loop takes them.
    void Gesture(const std::vector<int>& ys) {
        RECT rect;
        GetWindowRect(view_, &rect);
        const LONG x = rect.left + 92;
        WinTestMouseInput(x, rect.top + ys.front(), VK_LBUTTON, true);
        for (std::size_t i = 1; i < ys.size(); ++i) WinTestMouseMove(x, rect.top + ys[i]);
        WinTestMouseInput(x, rect.top + ys.back(), VK_LBUTTON, false);
        Pump();
        WinTestAdvanceTickCount(1000);  // no double clicks
    }
    std::vector<Scroll> Reports() {
        std::vector<Scroll> reports;
        for (const user_test::Seen& seen : user_test::Take()) {
            EXPECT_EQ(seen.window, view_);
            EXPECT_EQ(seen.lParam, 0);
            reports.push_back(Scroll{LOWORD(seen.wParam), HIWORD(seen.wParam)});
        }
        return reports;
    }
    COLORREF WindowPixel(int x, int y) {
        HDC dc = GetWindowDC(view_);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(view_, dc);
        return color;
    }
    static constexpr COLORREF kTrack = RGB(10, 200, 30);
    HWND view_ = nullptr;
};

TEST_F(WindowBars, TheBarIsDrawnBesideTheClientAreaWithItsThumbWhereThePositionPutsIt) {
    RECT client;
    GetClientRect(view_, &client);
    EXPECT_EQ(client.right, 84);
    RedrawWindow(view_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(WindowPixel(92, 30), kTrack);
    EXPECT_EQ(WindowPixel(92, 52), GetSysColor(COLOR_BTNFACE));  // the thumb
    EXPECT_EQ(WindowPixel(92, 8), GetSysColor(COLOR_BTNTEXT));   // the up arrow's triangle
    SetScrollPos(view_, SB_VERT, 0, TRUE);                       // drawn at once
    EXPECT_EQ(WindowPixel(92, 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(WindowPixel(92, 52), kTrack);
}

TEST_F(WindowBars, PressesOnTheWindowsBarReportToTheWindowAndTheThumbDrags) {
    const struct {
        int y;
        WORD code;
    } cases[] = {{5, SB_LINEUP}, {95, SB_LINEDOWN}, {30, SB_PAGEUP}, {70, SB_PAGEDOWN}};
    for (const auto& c : cases) {
        Gesture({c.y});
        EXPECT_EQ(Reports(), (std::vector<Scroll>{{c.code, 0}, {SB_ENDSCROLL, 0}})) << c.y;
        EXPECT_EQ(GetScrollPos(view_, SB_VERT), 50);
    }
    // 2 pixels into the thumb, then up to 12 pixels of the 60 of travel: (12 × 91 + 30) / 60 = 18.
    Gesture({50, 30, 200});
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_THUMBTRACK, 18},
                                              {SB_THUMBTRACK, 91},
                                              {SB_THUMBPOSITION, 91},
                                              {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);
}

LRESULT CALLBACK ReleaseAfterRepeats(int code, WPARAM wParam, LPARAM lParam) {
    static int timers = 0;
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_SCROLLBAR && message->message == WM_TIMER && ++timers == 3) {
        timers = 0;
        POINT at;
        GetCursorPos(&at);
        WinTestMouseInput(at.x, at.y, VK_LBUTTON, false);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(WindowBars, AHeldArrowRepeatsUntilReleasedAndABarWithNothingToScrollGoes) {
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, ReleaseAfterRepeats, nullptr, 0);
    RECT rect;
    GetWindowRect(view_, &rect);
    WinTestMouseInput(rect.left + 92, rect.top + 95, VK_LBUTTON, true);
    Pump();
    UnhookWindowsHookEx(hook);
    // The press, three repeats (the third timer's message brought the release) and the end.
    EXPECT_EQ(Reports(), (std::vector<Scroll>{{SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0}, {SB_LINEDOWN, 0},
                                              {SB_ENDSCROLL, 0}}));

    // A range that leaves nothing to scroll hides the bar; one that does shows it again.
    SetScrollRange(view_, SB_VERT, 0, 0, TRUE);
    EXPECT_FALSE(GetWindowLongA(view_, GWL_STYLE) & WS_VSCROLL);
    RECT client;
    GetClientRect(view_, &client);
    EXPECT_EQ(client.right, 100);
    SetScrollRange(view_, SB_VERT, 0, 10, TRUE);
    EXPECT_TRUE(GetWindowLongA(view_, GWL_STYLE) & WS_VSCROLL);
    // With SIF_DISABLENOSCROLL it stays, disabled: presses do nothing.
    SCROLLINFO info;
    info.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nPage = 11;
    SetScrollInfo(view_, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLongA(view_, GWL_STYLE) & WS_VSCROLL);
    Gesture({95});
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
