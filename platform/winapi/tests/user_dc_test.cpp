// Window DCs: the top-level window's surface, the client and window origins,
// the visible-region clip (parents, WS_CLIPCHILDREN, WS_CLIPSIBLINGS, hidden
// windows) and CS_OWNDC.

#include <algorithm>
#include <climits>

#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// Checks window DCs in two ways: by asking a DC for its origin and clip box, and by painting black
// through it and counting what reached the top-level window's surface. Blacken and BlackPixels
// work as a pair: the first paints through the clip of whatever window it is given, the second
// scans the whole surface of the top-level window. The live DC count taken before a test has to be
// the same after the base teardown, so a DC must be released or go with its window.
class UserWindowDCs : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        liveDCs_ = WinTestGetGdiCounts().LiveDCs();
    }
    void TearDown() override {
        UserTest::TearDown();
        EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), liveDCs_);
    }
    // Fills as much of the window's client area as the DC lets through.
    static void Blacken(HWND window) {
        HDC dc = GetDC(window);
        // A fatal assertion returns from this helper only; the calling test carries on.
        ASSERT_NE(dc, nullptr);
        // Reaches past the blackened windows on all sides, so the clip and not the rectangle
        // decides what gets painted.
        const RECT all{-1000, -1000, 1000, 1000};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(ReleaseDC(window, dc), 1);
    }
    // The black pixels of the top-level window's surface, as their bounds and count.
    static long BlackPixels(HWND top, RECT* bounds = nullptr) {
        HDC dc = GetDC(top);
        const WinTestSurface surface = WinTestReadSurface(dc);
        ReleaseDC(top, dc);
        long count = 0;
        // Starts inside out so that the first black pixel sets all four sides. With no black pixel
        // it stays that way, so the bounds mean something only when the count is above zero.
        RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (surface.pixels[static_cast<size_t>(y) * surface.width + x] == RGB(0, 0, 0)) {
                    ++count;
                    box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                               std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
                }
        if (bounds) *bounds = box;
        return count;
    }
    long liveDCs_ = 0;
};

TEST_F(UserWindowDCs, AChildDrawsOnlyInsideItsRectangleOnItsTopLevelSurface) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top);
    HDC dc = GetDC(child);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), child);
    POINT origin{};
    ASSERT_TRUE(GetDCOrgEx(dc, &origin));
    // The popup has no frame, so its client area starts at its corner: 100 + 10 and 100 + 20 on
    // the screen.
    EXPECT_EQ(origin.x, 110);
    EXPECT_EQ(origin.y, 120);
    RECT clip{};
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.top, 0);
    EXPECT_EQ(clip.right, 50);
    EXPECT_EQ(clip.bottom, 40);
    const WinTestSurface surface = WinTestReadSurface(dc);
    // The DC belongs to the 50 by 40 child, but the surface behind it is the whole top-level one.
    EXPECT_EQ(surface.width, 200);
    EXPECT_EQ(surface.height, 150);
    ReleaseDC(child, dc);

    Blacken(child);
    RECT bounds{};
    EXPECT_EQ(BlackPixels(top, &bounds), 50 * 40);
    // Bounds are in the top-level window's pixels, with right and bottom exclusive: 10 + 50 and 20
    // + 40 are both 60.
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    EXPECT_EQ(bounds.right, 60);
    EXPECT_EQ(bounds.bottom, 60);
    // A grandchild is cut to its parent's client area.
    HWND grandchild = Make(WS_CHILD | WS_VISIBLE, 40, 30, 100, 100, child);
    dc = GetDC(grandchild);
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    // The grandchild starts at (40, 30) in a 50 by 40 parent, which leaves 50 - 40 by 40 - 30 of
    // its 100 by 100.
    EXPECT_EQ(clip.right, 10);
    EXPECT_EQ(clip.bottom, 10);
    ReleaseDC(grandchild, dc);
}

TEST_F(UserWindowDCs, ClipChildrenKeepsAChildsPixelsAndHiddenWindowsDrawNothing) {
    struct Case {
        DWORD parentStyle;
        long black;
    };
    // The same windows with and without the style: the parent's fill covers all 8000 pixels, or
    // 7800 once the visible child's 200 are cut out.
    for (const Case& c : {Case{0, 100 * 80}, Case{WS_CLIPCHILDREN, 100 * 80 - 20 * 10}}) {
        HWND top = Make(WS_POPUP | WS_VISIBLE | c.parentStyle, 0, 0, 100, 80);
        Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 10, top);
        Make(WS_CHILD, 50, 50, 20, 10, top);  // hidden: never cut out
        Blacken(top);
        EXPECT_EQ(BlackPixels(top), c.black) << c.parentStyle;
        DestroyWindow(top);
    }
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    HWND hidden = Make(WS_CHILD, 5, 5, 20, 10, top);
    HDC dc = GetDC(hidden);
    RECT clip{};
    // A hidden window still gets a DC, but one with an empty clip.
    EXPECT_EQ(GetClipBox(dc, &clip), NULLREGION);
    ReleaseDC(hidden, dc);
    Blacken(hidden);
    EXPECT_EQ(BlackPixels(top), 0);
    // A hidden parent hides its visible child too.
    ShowWindow(top, SW_HIDE);
    // The child carries WS_VISIBLE itself, so only the hidden parent can keep its fill off the
    // surface.
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 10, top);
    Blacken(child);
    ShowWindow(top, SW_SHOWNA);
    EXPECT_EQ(BlackPixels(top), 0);
}

TEST_F(UserWindowDCs, ClipSiblingsLeavesTheSiblingAboveAlone) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
    HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 40, 40, top);
    HWND upper = Make(WS_CHILD | WS_VISIBLE, 20, 20, 40, 40, top);
    // Which sibling is cut depends on the z-order, so it is set outright and not left to the order
    // of creation.
    ASSERT_TRUE(SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    Blacken(lower);
    // The lower window spans 0 to 40 and the upper 20 to 60 both ways, so 20 by 20 is shared: 1600
    // - 400 = 1200.
    EXPECT_EQ(BlackPixels(top), 40 * 40 - 20 * 20);
    // Without the style the lower window draws over the upper one.
    HWND other = Make(WS_CHILD | WS_VISIBLE, 60, 0, 40, 40, top);
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The upper window now spans x 50 to 90 and y 20 to 60, over part of the other window at x 60
    // to 100. SWP_NOZORDER keeps it on top.
    ASSERT_TRUE(SetWindowPos(upper, nullptr, 50, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    Blacken(other);
    // The other window shares no pixels with the lower one, so its full 1600 add to the 1200
    // already there.
    EXPECT_EQ(BlackPixels(top), 40 * 40 - 20 * 20 + 40 * 40);
    // DCX_CLIPSIBLINGS asks for the same cut.
    HDC dc = GetDCEx(other, nullptr, DCX_CLIPSIBLINGS);
    RECT clip{};
    // The overlap takes a 30 by 20 corner out of the client area, and the L shape left over is no
    // single rectangle.
    EXPECT_EQ(GetClipBox(dc, &clip), COMPLEXREGION);
    ReleaseDC(other, dc);
}

TEST_F(UserWindowDCs, WindowDCsStartAtTheWindowCornerAndClientDCsInsideTheFrame) {
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200);
    RECT window{}, client{};
    GetWindowRect(top, &window);
    GetClientRect(top, &client);
    POINT corner{0, 0};
    // Gives the client area's corner on the screen, which the frame and caption set apart from the
    // window's corner.
    ClientToScreen(top, &corner);
    HDC whole = GetWindowDC(top);
    HDC inner = GetDC(top);
    POINT origin{};
    GetDCOrgEx(whole, &origin);
    EXPECT_EQ(origin.x, window.left);
    EXPECT_EQ(origin.y, window.top);
    GetDCOrgEx(inner, &origin);
    EXPECT_EQ(origin.x, corner.x);
    EXPECT_EQ(origin.y, corner.y);
    RECT box{};
    GetClipBox(whole, &box);
    EXPECT_EQ(box.right, window.right - window.left);
    GetClipBox(inner, &box);
    EXPECT_EQ(box.right, client.right);
    EXPECT_EQ(box.bottom, client.bottom);
    // A pixel at client (0, 0) is the window DC's pixel at the client corner.
    SetPixel(inner, 0, 0, RGB(1, 2, 3));
    // Both DCs draw on one surface, so the distance between the two corners converts a client
    // position to a window one.
    EXPECT_EQ(GetPixel(whole, corner.x - window.left, corner.y - window.top), RGB(1, 2, 3));
    // The program's clip is in the DC's own pixels and stays inside what shows.
    HRGN region = CreateRectRgn(-50, -50, 10, 10);
    EXPECT_EQ(SelectClipRgn(inner, region), SIMPLEREGION);
    GetClipBox(inner, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 10);
    // A null region drops only the program's clip; the visible region still bounds the DC.
    EXPECT_EQ(SelectClipRgn(inner, nullptr), SIMPLEREGION);
    GetClipBox(inner, &box);
    EXPECT_EQ(box.right, client.right);
    // Selecting a clip region copies it, so the region is still the test's to delete.
    DeleteObject(region);
    EXPECT_EQ(ReleaseDC(top, whole), 1);
    // The refused release leaves the DC held, which is why the next one still succeeds.
    EXPECT_EQ(ReleaseDC(nullptr, inner), 0);  // not the window's
    EXPECT_EQ(ReleaseDC(top, inner), 1);
}

TEST_F(UserWindowDCs, AResizeKeepsTheOldPixelsAtTheTopLeft) {
    HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
    Blacken(top);
    // Wider but lower, so one call tests both growing and shrinking: only the shared 40 by 20
    // pixels can stay black.
    ASSERT_TRUE(SetWindowPos(top, nullptr, 0, 0, 60, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    HDC dc = GetDC(top);
    const WinTestSurface surface = WinTestReadSurface(dc);
    ReleaseDC(top, dc);
    EXPECT_EQ(surface.width, 60);
    EXPECT_EQ(surface.height, 20);
    RECT bounds{};
    EXPECT_EQ(BlackPixels(top, &bounds), 40 * 20);
    EXPECT_EQ(bounds.right, 40);
}

TEST_F(UserWindowDCs, AnOwnDCKeepsItsAttributesUntilTheWindowGoes) {
    WNDCLASSA info;
    info.style = CS_OWNDC;
    info.lpfnWndProc = RecordProc;
    info.lpszClassName = "UserTestOwnDC";
    ASSERT_NE(RegisterClassA(&info), 0);
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0, "UserTestOwnDC");
    HDC first = GetDC(window);
    // Neither value is a new DC's default, so finding them again later shows that the release did
    // not reset the DC.
    SetViewportOrgEx(first, 5, 6, nullptr);
    SetBkMode(first, TRANSPARENT);
    EXPECT_EQ(ReleaseDC(window, first), 1);
    HDC second = GetDC(window);
    EXPECT_EQ(second, first);
    POINT viewport{};
    GetViewportOrgEx(second, &viewport);
    EXPECT_EQ(viewport.x, 5);
    EXPECT_EQ(viewport.y, 6);
    EXPECT_EQ(GetBkMode(second), TRANSPARENT);
    // DCX_CACHE asks for a fresh DC all the same.
    HDC cached = GetDCEx(window, nullptr, DCX_CACHE);
    EXPECT_NE(cached, first);
    ReleaseDC(window, cached);
    // The second GetDC needs no release of its own, as an own DC ends with its window. The class
    // can be unregistered only after its last window is gone.
    DestroyWindow(window);
    EXPECT_EQ(WindowFromDC(first), nullptr);  // gone with the window
    EXPECT_TRUE(UnregisterClassA("UserTestOwnDC", nullptr));
}

}  // namespace
