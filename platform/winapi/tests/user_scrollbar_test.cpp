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

}  // namespace
