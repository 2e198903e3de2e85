// Update regions, WM_PAINT and WM_NCPAINT: invalidating with and without
// erasing, validating, UpdateWindow, BeginPaint's clip, DefWindowProc
// validating, WM_SETREDRAW, RedrawWindow's frame and internal paints, what
// moving, sizing, showing and hiding invalidate, and ScrollWindowEx.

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
    // A window as it is once shown and painted: nothing pending, logs clear.
    HWND MakePainted(DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
                     const char* className = kPaintClass) {
        HWND window = Make(style | WS_VISIBLE, x, y, width, height, parent, 0, className);
        Pump();
        Take();
        PaintsSeen().clear();
        return window;
    }
    // The window's update region equals the rectangles' union (client pixels).
    static ::testing::AssertionResult UpdateIs(HWND window, std::vector<RECT> rects) {
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : rects) {
            HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(expected, expected, part, RGN_OR);
            DeleteObject(part);
        }
        HRGN actual = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(window, actual, FALSE);
        RECT box{};
        GetRgnBox(actual, &box);
        const bool same = EqualRgn(expected, actual) != FALSE;
        DeleteObject(expected);
        DeleteObject(actual);
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "update box " << box.left << "," << box.top << "," << box.right << ","
                                             << box.bottom;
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
    HWND window = MakePainted(WS_POPUP, 0, 0, 100, 80);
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
    HWND window = MakePainted(WS_POPUP, 0, 0, 60, 40, nullptr, "UserTestBlackBackground");
    const RECT part{10, 10, 30, 20};
    InvalidateRect(window, &part, TRUE);
    EXPECT_EQ(Pump(), 1);  // DefWindowProc's WM_PAINT erases and validates: only one
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}, {window, WM_ERASEBKGND}}));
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
    HWND window = MakePainted(WS_POPUP, 0, 0, 60, 40, nullptr, kRecordClass);
    Answers() = {{WM_PAINT, 0}};
    InvalidateRect(window, nullptr, FALSE);
    EXPECT_EQ(Pump(), 20);
    ValidateRect(window, nullptr);
    EXPECT_EQ(Pump(), 0);
}

TEST_F(UserPainting, ValidatingRemovesThePaintAndUpdateWindowPaintsAtOnce) {
    HWND window = MakePainted(WS_POPUP, 0, 0, 100, 80);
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
    HWND parent = MakePainted(WS_POPUP, 0, 0, 100, 80);
    HWND child = MakePainted(WS_CHILD, 10, 10, 20, 20, parent);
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
    HWND window = MakePainted(WS_POPUP, 0, 0, 100, 80);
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
    HWND parent = MakePainted(WS_POPUP, 0, 0, 100, 80);
    HWND child = MakePainted(WS_CHILD, 10, 20, 30, 15, parent, kRecordClass);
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

TEST_F(UserPainting, ShowingPaintsTheWholeWindowFrameFirst) {
    Watched() = {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND};
    HWND window = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 120, 90, nullptr, 0, kPaintClass);
    EXPECT_EQ(Pump(), 0);  // hidden: nothing to paint
    ShowWindow(window, SW_SHOWNA);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}, {window, WM_NCPAINT}, {window, WM_ERASEBKGND}}));
    ASSERT_EQ(PaintsSeen().size(), 1u);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(PaintsSeen()[0].rcPaint.right, client.right);
    EXPECT_EQ(PaintsSeen()[0].rcPaint.bottom, client.bottom);
}

TEST_F(UserPainting, RedrawWindowPaintsTheFrameAndInternalPaintsComeOnce) {
    Watched() = {WM_PAINT, WM_NCPAINT, WM_ERASEBKGND};
    HWND window = MakePainted(WS_POPUP | WS_CAPTION, 0, 0, 100, 80);
    // RDW_FRAME: the frame alone makes a WM_PAINT, whose BeginPaint sends WM_NCPAINT.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}, {window, WM_NCPAINT}}));
    // A rectangle inside the client area leaves the frame alone.
    const RECT inside{2, 2, 10, 10};
    RedrawWindow(window, &inside, nullptr, RDW_INVALIDATE | RDW_FRAME);
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}}));
    // RDW_NOFRAME with RDW_VALIDATE drops the pending frame; RDW_ERASENOW
    // sends WM_NCPAINT and WM_ERASEBKGND at once, without WM_PAINT.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE | RDW_NOFRAME);
    EXPECT_EQ(Pump(), 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_ERASENOW);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_NCPAINT}, {window, WM_ERASEBKGND}}));
    EXPECT_EQ(Pump(), 1);
    EXPECT_EQ(Take(), (std::vector<Seen>{{window, WM_PAINT}}));

    // An internal paint: one WM_PAINT with nothing to paint, even for a
    // procedure that never validates; RDW_NOINTERNALPAINT takes it back.
    HWND lazy = MakePainted(WS_POPUP, 0, 0, 50, 50, nullptr, kRecordClass);
    Answers() = {{WM_PAINT, 0}};
    RedrawWindow(lazy, nullptr, nullptr, RDW_INTERNALPAINT);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(lazy, &update, FALSE));
    EXPECT_EQ(Pump(), 1);
    RedrawWindow(lazy, nullptr, nullptr, RDW_INTERNALPAINT);
    RedrawWindow(lazy, nullptr, nullptr, RDW_NOINTERNALPAINT);
    EXPECT_EQ(Pump(), 0);
}

// What placing a child invalidates: in its parent (client pixels) and in
// the child itself, after a change from the child at (10, 10, 40, 30).
TEST_F(UserPainting, MovingSizingAndHidingAChildInvalidateWhatChanges) {
    struct Case {
        const char* what;
        int x, y, width, height;
        UINT flags;
        std::vector<RECT> parent;
        std::vector<RECT> child;
    };
    const Case cases[] = {
        {"move", 50, 40, 30, 20, SWP_NOSIZE, {{10, 10, 40, 30}}, {{0, 0, 30, 20}}},
        {"overlapping move", 20, 10, 30, 20, SWP_NOSIZE, {{10, 10, 20, 30}}, {{0, 0, 30, 20}}},
        {"grow", 0, 0, 40, 25, SWP_NOMOVE, {}, {{30, 0, 40, 25}, {0, 20, 30, 25}}},
        {"shrink", 0, 0, 20, 20, SWP_NOMOVE, {{30, 10, 40, 30}}, {}},
        {"no redraw", 50, 40, 30, 20, SWP_NOSIZE | SWP_NOREDRAW, {}, {}},
        {"hide", 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW, {{10, 10, 40, 30}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND parent = MakePainted(WS_POPUP, 0, 0, 100, 80);
        HWND child = MakePainted(WS_CHILD, 10, 10, 30, 20, parent);
        ASSERT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.width, c.height, c.flags | SWP_NOZORDER));
        EXPECT_TRUE(UpdateIs(parent, c.parent));
        EXPECT_TRUE(UpdateIs(child, c.child));
        DestroyWindow(parent);
    }
}

TEST_F(UserPainting, UncoveringReachesTheSiblingsBelowAndResizingTheTopLevelSurface) {
    // Hiding the upper of two overlapping children shows the lower one again.
    HWND parent = MakePainted(WS_POPUP, 0, 0, 100, 80);
    HWND lower = MakePainted(WS_CHILD, 10, 10, 40, 40, parent);
    HWND upper = MakePainted(WS_CHILD, 30, 30, 40, 40, parent);
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    ShowWindow(upper, SW_HIDE);
    EXPECT_TRUE(UpdateIs(lower, {{20, 20, 40, 40}}));
    EXPECT_TRUE(UpdateIs(parent, {{30, 30, 70, 70}}));
    EXPECT_EQ(Pump(), 2);

    // A top-level window keeps its pixels at the top-left and paints only what
    // it gains, unless its class redraws on a width change.
    MoveWindow(parent, 0, 0, 120, 90, TRUE);
    EXPECT_TRUE(UpdateIs(parent, {{100, 0, 120, 90}, {0, 80, 100, 90}}));
    Pump();
    MoveWindow(parent, 300, 200, 120, 90, TRUE);  // its own surface: a move uncovers nothing
    EXPECT_EQ(Pump(), 0);
    WNDCLASSA info;
    info.lpfnWndProc = PaintingProc;
    info.lpszClassName = "UserTestRedrawWidth";
    info.style = CS_HREDRAW;
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND wide = MakePainted(WS_POPUP, 0, 0, 60, 40, nullptr, "UserTestRedrawWidth");
    MoveWindow(wide, 0, 0, 70, 40, TRUE);
    EXPECT_TRUE(UpdateIs(wide, {{0, 0, 70, 40}}));
    MoveWindow(wide, 0, 0, 70, 30, TRUE);  // height only: nothing gained
    Pump();
    DestroyWindow(wide);
    EXPECT_TRUE(UnregisterClassA("UserTestRedrawWidth", nullptr));
}

// The client area of a 100 x 80 window: black on the left 50 columns.
TEST_F(UserPainting, ScrollWindowExMovesPixelsTheUpdateRegionAndChildren) {
    HWND window = MakePainted(WS_POPUP | WS_CAPTION, 0, 0, 100, 80);
    HWND child = MakePainted(WS_CHILD, 60, 10, 10, 10, window, kRecordClass);
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    const RECT white{0, 0, client.right, client.bottom};
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const RECT left{0, 0, 50, client.bottom};
    FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
    const RECT pending{0, 0, 5, 5};
    InvalidateRect(window, &pending, FALSE);
    Watched() = {WM_MOVE};

    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RECT box{};
    EXPECT_EQ(ScrollWindowEx(window, 10, 0, nullptr, nullptr, uncovered, &box, SW_INVALIDATE | SW_SCROLLCHILDREN),
              SIMPLEREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    EXPECT_EQ(box.bottom, client.bottom);
    // The pending part moved along; the strip the pixels left is added.
    EXPECT_TRUE(UpdateIs(window, {{0, 0, 10, client.bottom}, {10, 0, 15, 5}}));
    // Pixels: black now runs from column 10 to 60 (the uncovered strip keeps what it had).
    dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 59, 40), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 60, 40), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 5, 40), RGB(0, 0, 0));
    ReleaseDC(window, dc);
    // The child moved with the pixels and was told.
    POINT corner{0, 0};
    MapWindowPoints(child, window, &corner, 1);
    EXPECT_EQ(corner.x, 70);
    const std::vector<Seen> seen = Take();
    EXPECT_NE(std::find(seen.begin(), seen.end(), Seen{child, WM_MOVE}), seen.end());

    // Without SW_INVALIDATE nothing more is invalidated; a scroll rectangle
    // away from the child leaves it in place.
    ValidateRect(window, nullptr);
    const RECT top{0, 0, client.right, 5};
    EXPECT_EQ(ScrollWindowEx(window, 0, 2, &top, nullptr, uncovered, nullptr, SW_SCROLLCHILDREN), SIMPLEREGION);
    GetRgnBox(uncovered, &box);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, 2);
    EXPECT_TRUE(UpdateIs(window, {}));
    MapWindowPoints(child, window, &(corner = POINT{0, 0}), 1);
    EXPECT_EQ(corner.x, 70);
    EXPECT_EQ(ScrollWindowEx(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
    DeleteObject(uncovered);
}

TEST_F(UserPainting, ScrollDCOnAWindowDCAnswersTheRegionInItsOwnPixels) {
    // A captioned window: its client DC starts below the caption on the
    // surface, and InvalidateRgn of the answer must hit the strip itself.
    HWND window = MakePainted(WS_POPUP | WS_CAPTION, 0, 0, 100, 80);
    HDC dc = GetDC(window);
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    const RECT scroll{0, 0, 40, 30};
    ASSERT_TRUE(ScrollDC(dc, 0, 5, &scroll, nullptr, uncovered, nullptr));
    ReleaseDC(window, dc);
    InvalidateRgn(window, uncovered, TRUE);
    EXPECT_TRUE(UpdateIs(window, {{0, 0, 40, 5}}));
    DeleteObject(uncovered);
}

}  // namespace
