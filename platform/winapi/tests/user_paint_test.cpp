// Update regions and WM_PAINT: invalidating with and without erasing,
// validating, UpdateWindow, BeginPaint's clip, DefWindowProc validating and
// WM_SETREDRAW.

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

constexpr char kPaintClass[] = "UserTestPaint";

struct PaintSeen {
    BOOL fErase = FALSE;
    RECT rcPaint{};
};
std::vector<PaintSeen>& PaintsSeen() {
    static std::vector<PaintSeen> seen;
    return seen;
}

// Records the message, paints through BeginPaint/EndPaint (filling what it
// may in black), and hands the rest on.
LRESULT CALLBACK PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        Log().push_back(Seen{window, message, wParam, lParam});
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintsSeen().push_back(PaintSeen{paint.fErase, paint.rcPaint});
        const RECT all{-100, -100, 1000, 1000};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    return RecordProc(window, message, wParam, lParam);
}

class UserPainting : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        PaintsSeen().clear();
        WNDCLASSA info;
        info.lpfnWndProc = PaintingProc;
        info.lpszClassName = kPaintClass;
        ASSERT_NE(RegisterClassA(&info), 0);
        Watched() = {WM_PAINT, WM_ERASEBKGND};
        liveDCs_ = WinTestGetGdiCounts().LiveDCs();
    }
    void TearDown() override {
        UserTest::TearDown();
        EXPECT_TRUE(UnregisterClassA(kPaintClass, nullptr));
        EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), liveDCs_);
    }
    // Dispatches what the queue holds; answers how many WM_PAINTs came.
    static int Pump() {
        int paints = 0;
        MSG msg;
        for (int turns = 0; turns < 20 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++turns) {
            if (msg.message == WM_PAINT) ++paints;
            DispatchMessageA(&msg);
        }
        return paints;
    }
    static long Black(HWND window) {
        HDC dc = GetDC(window);
        const WinTestSurface surface = WinTestReadSurface(dc);
        ReleaseDC(window, dc);
        long count = 0;
        for (COLORREF pixel : surface.pixels) count += pixel == RGB(0, 0, 0);
        return count;
    }
    long liveDCs_ = 0;
};

TEST_F(UserPainting, InvalidatingMakesOneWmPaintWithTheEraseAskedFor) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, kPaintClass);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    const RECT part{5, 5, 20, 25};
    ASSERT_TRUE(InvalidateRect(window, &part, FALSE));
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.left, 5);
    EXPECT_EQ(update.bottom, 25);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}}));
    ASSERT_EQ(PaintsSeen().size(), 1u);
    EXPECT_EQ(PaintsSeen()[0].rcPaint.right, 20);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    // BeginPaint's clip is the update region.
    EXPECT_EQ(Black(window), 15 * 20);

    // With erasing, BeginPaint sends WM_ERASEBKGND before it answers; no
    // background means the painter must erase (fErase).
    ASSERT_TRUE(InvalidateRect(window, nullptr, TRUE));
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}, {window, WM_ERASEBKGND}}));
    ASSERT_EQ(PaintsSeen().size(), 2u);
    EXPECT_TRUE(PaintsSeen()[1].fErase);
    EXPECT_EQ(PaintsSeen()[1].rcPaint.right, 100);
    // Outside the client area, nothing is invalidated.
    const RECT outside{200, 200, 300, 300};
    InvalidateRect(window, &outside, TRUE);
    EXPECT_EQ(Pump(), 0);
}

TEST_F(UserPainting, DefWindowProcErasesWithTheClassBackgroundAndValidates) {
    WNDCLASSA info;
    info.lpfnWndProc = RecordProc;
    info.lpszClassName = "UserTestBlackBackground";
    info.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, 0, "UserTestBlackBackground");
    const RECT part{10, 10, 30, 20};
    InvalidateRect(window, &part, TRUE);
    EXPECT_EQ(Pump(), 1);  // DefWindowProc's WM_PAINT validates: only one
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}}));
    // GetUpdateRect with erase sends WM_ERASEBKGND, which fills the update region.
    InvalidateRect(window, &part, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, TRUE));
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_ERASEBKGND}}));
    EXPECT_EQ(Black(window), 20 * 10);
    ValidateRect(window, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("UserTestBlackBackground", nullptr));
}

TEST_F(UserPainting, AWindowThatNeverValidatesKeepsGettingWmPaint) {
    Answers() = {{WM_PAINT, 0}};
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_EQ(Pump(), 20);
    ValidateRect(window, nullptr);
    EXPECT_EQ(Pump(), 0);
}

TEST_F(UserPainting, ValidatingRemovesThePaintAndUpdateWindowPaintsAtOnce) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, kPaintClass);
    const RECT left{0, 0, 50, 80};
    const RECT right{50, 0, 100, 80};
    InvalidateRect(window, nullptr, FALSE);
    ValidateRect(window, &left);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.left, 50);
    HRGN region = CreateRectRgn(right.left, right.top, right.right, right.bottom);
    ValidateRgn(window, region);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(Pump(), 0);

    InvalidateRgn(window, region, FALSE);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(window, copy, FALSE), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(copy, region));
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}}));
    EXPECT_EQ(Pump(), 0);
    EXPECT_EQ(GetUpdateRgn(window, copy, FALSE), NULLREGION);
    DeleteObject(region);
    DeleteObject(copy);
}

TEST_F(UserPainting, RedrawWindowReachesTheChildrenAndPaintsNow) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, kPaintClass);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent, 0, kPaintClass);
    ASSERT_TRUE(RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW));
    EXPECT_EQ(Take(), (std::vector<Seen>{{parent, WM_PAINT}, {child, WM_PAINT}}));
    EXPECT_EQ(Pump(), 0);
    // Without RDW_ALLCHILDREN only the window itself; the child's area comes
    // in its own pixels.
    const RECT part{0, 0, 15, 15};
    RedrawWindow(parent, &part, nullptr, RDW_INVALIDATE);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
    RedrawWindow(parent, &part, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update.right, 5);
    EXPECT_EQ(update.bottom, 5);
    RedrawWindow(parent, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    EXPECT_EQ(Pump(), 0);
}

TEST_F(UserPainting, SetRedrawOffSuppressesInvalidationAndPainting) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, kPaintClass);
    SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    EXPECT_FALSE(IsWindowVisible(window));
    InvalidateRect(window, nullptr, TRUE);
    EXPECT_FALSE(UpdateWindow(window) && !Take().empty());
    EXPECT_EQ(Pump(), 0);
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(window));
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_EQ(Pump(), 1);
}

TEST_F(UserPainting, HidingAChildRepaintsTheParentBelowIt) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, kPaintClass);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 30, 15, parent);
    EXPECT_EQ(Pump(), 0);
    ShowWindow(child, SW_HIDE);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(parent, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 20);
    EXPECT_EQ(update.right, 40);
    EXPECT_EQ(update.bottom, 35);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{parent, WM_PAINT}, {parent, WM_ERASEBKGND}}));
}

}  // namespace
