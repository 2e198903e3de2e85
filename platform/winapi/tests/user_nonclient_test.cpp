// The non-client look: a sizing frame's edges and bands, the caption in the
// active and inactive colours with its icon, title and boxes at the metrics'
// positions, the client edge and a thin border, pressing a caption box, the
// broadcast of a system colour change, and DrawIcon.

#include <algorithm>
#include <climits>
#include <string>

#include "platform/winapi/tests/support/freetype_reference.h"
#include "platform/winapi/tests/user_support.h"

namespace {

using namespace user_test;

// A scheme whose colours all differ, so each pixel tells which part drew it;
// each has a letter for the masks below ('?' in a mask matches anything).
struct SchemeColor {
    int index;
    COLORREF color;
    char letter;
};
constexpr SchemeColor kScheme[] = {
    {COLOR_3DLIGHT, RGB(200, 0, 0), 'L'},         {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255), 'H'},
    {COLOR_BTNSHADOW, RGB(0, 0, 200), 'S'},       {COLOR_3DDKSHADOW, RGB(0, 0, 0), 'D'},
    {COLOR_BTNFACE, RGB(0, 200, 0), 'F'},         {COLOR_ACTIVEBORDER, RGB(200, 200, 0), 'B'},
    {COLOR_INACTIVEBORDER, RGB(0, 200, 200), 'b'}, {COLOR_ACTIVECAPTION, RGB(0, 0, 128), 'C'},
    {COLOR_INACTIVECAPTION, RGB(128, 128, 128), 'c'}, {COLOR_BTNTEXT, RGB(100, 50, 0), 'T'},
    {COLOR_WINDOWFRAME, RGB(50, 0, 100), 'W'},    {COLOR_CAPTIONTEXT, RGB(255, 255, 100), 'X'},
};

char LetterOf(COLORREF color) {
    for (const SchemeColor& s : kScheme)
        if (s.color == color) return s.letter;
    return '.';
}

class UserNonClient : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        for (const SchemeColor& s : kScheme) WinTestSetSysColor(s.index, s.color);
    }
    void TearDown() override {
        UserTest::TearDown();
        WinTestResetSysColors();
        WinTestUnpinFontFamilies();
    }
    // The top-level window's whole surface.
    static WinTestSurface Pixels(HWND window) {
        HDC dc = GetWindowDC(window);
        WinTestSurface surface = WinTestReadSurface(dc);
        ReleaseDC(window, dc);
        return surface;
    }
    // The rows of letters at (x, y) of the surface against the mask.
    static ::testing::AssertionResult Matches(const WinTestSurface& surface, int x, int y,
                                              const std::vector<std::string>& mask) {
        std::string seen;
        bool same = true;
        for (size_t row = 0; row < mask.size(); ++row) {
            for (size_t column = 0; column < mask[row].size(); ++column) {
                const char letter = LetterOf(surface.At(x + static_cast<int>(column), y + static_cast<int>(row)));
                seen += letter;
                if (mask[row][column] != '?' && mask[row][column] != letter) same = false;
            }
            seen += '\n';
        }
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at " << x << "," << y << ":\n" << seen;
    }
    static void Pump() {
        MSG message;
        for (int turns = 0; turns < 50 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++turns)
            DispatchMessageA(&message);
    }
    static LRESULT HitAt(HWND window, LONG x, LONG y) {
        return SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
};

// The close box of an active window, 16 x 14: raised edges, the face and the X.
const std::vector<std::string> kCloseBox = {
    "LLLLLLLLLLLLLLLD", "LHHHHHHHHHHHHHSD", "LHFFFFFFFFFFFFSD", "LHFFTTFFFFTTFFSD", "LHFFFTTFFTTFFFSD",
    "LHFFFFTTTTFFFFSD", "LHFFFFFTTFFFFFSD", "LHFFFFTTTTFFFFSD", "LHFFFTTFFTTFFFSD", "LHFFTTFFFFTTFFSD",
    "LHFFFFFFFFFFFFSD", "LHFFFFFFFFFFFFSD", "LSSSSSSSSSSSSSSD", "DDDDDDDDDDDDDDDD",
};

TEST_F(UserNonClient, AnOverlappedWindowsFrameCaptionAndBoxesLieAtTheMetrics) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    Pump();
    // The client area by the metrics: a frame of 4, a caption of 19.
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    EXPECT_EQ(corner.x, 4);
    EXPECT_EQ(corner.y, 23);
    EXPECT_EQ(client.right, 192);
    EXPECT_EQ(client.bottom, 123);

    WinTestSurface pixels = Pixels(window);
    // The outer raised edge, the sizing band, the face ring, the caption.
    EXPECT_TRUE(Matches(pixels, 0, 0, {"LLLLLL", "LHHHHH", "LHBBBB", "LHBFFF", "LHBFCC", "LHBFCC"}));
    EXPECT_TRUE(Matches(pixels, 196, 146, {"FBSD", "BBSD", "SSSD", "DDDD"}));
    EXPECT_TRUE(Matches(pixels, 196, 0, {"LLLD", "HHSD", "BBSD", "FBSD"}));
    // The caption band is 18 rows, the 19th the face colour.
    EXPECT_TRUE(Matches(pixels, 100, 3, {"F", "C"}));
    EXPECT_EQ(LetterOf(pixels.At(100, 21)), 'C');
    EXPECT_EQ(LetterOf(pixels.At(100, 22)), 'F');
    // The boxes: close 16 x 14 at 2 from the caption's right and top, then
    // maximise and minimise side by side; each where the hit test answers it.
    EXPECT_TRUE(Matches(pixels, 178, 6, kCloseBox));
    EXPECT_TRUE(Matches(pixels, 160, 6, {"LLLLLLLLLLLLLLLD", "LHHHHHHHHHHHHHSD", "LHFTTTTTTTTTFFSD"}));
    EXPECT_TRUE(Matches(pixels, 144, 19, {"DDDDDDDDDDDDDDDD"}));
    EXPECT_TRUE(Matches(pixels, 144, 15, {"LHFFTTTTTTFFFFSD"}));
    EXPECT_EQ(LetterOf(pixels.At(143, 15)), 'C');
    EXPECT_EQ(HitAt(window, 186, 13), HTCLOSE);
    EXPECT_EQ(HitAt(window, 168, 13), HTMAXBUTTON);
    EXPECT_EQ(HitAt(window, 150, 13), HTMINBUTTON);

    // Another window takes the activation: the caption and the band turn inactive.
    HWND other = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 100, 100);
    Pump();
    pixels = Pixels(window);
    EXPECT_TRUE(Matches(pixels, 0, 0, {"LLLLLL", "LHHHHH", "LHbbbb", "LHbFFF", "LHbFcc"}));
    EXPECT_TRUE(Matches(pixels, 178, 6, kCloseBox));  // the boxes look the same
    EXPECT_EQ(LetterOf(Pixels(other).At(30, 10)), 'C');

    // WM_NCPAINT paints only inside its region (screen pixels), never the client area.
    HDC dc = GetWindowDC(window);
    const RECT whole{0, 0, 200, 150};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window, dc);
    HRGN left = CreateRectRgn(0, 0, 100, 150);
    SendMessageA(window, WM_NCPAINT, reinterpret_cast<WPARAM>(left), 0);
    DeleteObject(left);
    pixels = Pixels(window);
    EXPECT_EQ(LetterOf(pixels.At(50, 10)), 'c');
    EXPECT_EQ(pixels.At(150, 10), RGB(0, 0, 0));
    EXPECT_EQ(pixels.At(50, 60), RGB(0, 0, 0));
    EXPECT_TRUE(Matches(pixels, 0, 146, {"LHbF", "LHbb", "LSSS", "DDDD"}));
}

TEST_F(UserNonClient, TheTitleTheClassIconTheClientEdgeAndAThinBorder) {
    if (!font_reference::DejaVuSansInstalled()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    WinTestPinFontFamilies({"DejaVu Sans"});
    // A small icon: opaque, all red.
    std::vector<BYTE> mask(2 * 16, 0);
    std::vector<BYTE> red(16 * 16 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4) red[i + 2] = 255;
    ICONINFO info;
    info.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
    info.hbmColor = CreateBitmap(16, 16, 1, 32, red.data());
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    ASSERT_NE(icon, nullptr);
    WNDCLASSEXA windowClass;
    windowClass.lpfnWndProc = RecordProc;
    windowClass.lpszClassName = "UserTestIconClass";
    windowClass.hIconSm = icon;
    ASSERT_NE(RegisterClassExA(&windowClass), 0);

    HWND window = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 200, 100, nullptr, WS_EX_CLIENTEDGE,
                       "UserTestIconClass");
    SetWindowTextA(window, "Kestrin");
    HWND child = Make(WS_CHILD | WS_BORDER | WS_VISIBLE, 10, 10, 30, 20, window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
    Pump();
    const WinTestSurface pixels = Pixels(window);
    // A dialog frame of 3: the icon at 1 inside the caption's corner.
    EXPECT_EQ(pixels.At(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(19, 19), RGB(255, 0, 0));
    EXPECT_EQ(LetterOf(pixels.At(20, 19)), 'C');
    // The title, in the caption text colour, between the icon and the close box.
    RECT ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (LetterOf(pixels.At(x, y)) == 'X')
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
    ASSERT_LT(ink.left, ink.right);
    EXPECT_GE(ink.left, 22);
    EXPECT_LT(ink.right, 200 - 3 - 18);
    EXPECT_GE(ink.top, 3);
    EXPECT_LE(ink.bottom, 3 + 18);
    // The sunken client edge: shadow and dark shadow at the top and left,
    // highlight and light at the bottom and right.
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    RECT client{};
    GetClientRect(window, &client);
    const int middle = static_cast<int>(corner.y) + 10;
    EXPECT_TRUE(Matches(pixels, corner.x - 2, middle, {"SD"}));
    EXPECT_TRUE(Matches(pixels, corner.x + client.right, middle, {"LH"}));
    EXPECT_TRUE(Matches(pixels, corner.x + 5, corner.y - 2, {"S", "D"}));
    // The child's thin border in the window frame colour, its inside the program's.
    POINT at{0, 0};
    MapWindowPoints(child, nullptr, &at, 1);
    EXPECT_TRUE(Matches(pixels, at.x - 1, at.y - 1, {"WWW", "W??"}));
    EXPECT_TRUE(Matches(pixels, at.x + 28, at.y + 18, {"W"}));
    // The window's own small icon (WM_SETICON) goes before the class's.
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_EQ(SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(application)), 0);
    EXPECT_EQ(SendMessageA(window, WM_GETICON, ICON_SMALL, 0), reinterpret_cast<LRESULT>(application));
    Pump();
    EXPECT_EQ(Pixels(window).At(9, 12), RGB(255, 255, 255));

    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassA("UserTestIconClass", nullptr));
    DestroyIcon(icon);
}

// What the message filter saw of the close box while the press was tracked.
std::vector<char>& BoxCorners() {
    static std::vector<char> corners;
    return corners;
}
HWND gPressed = nullptr;

LRESULT CALLBACK SampleBox(int code, WPARAM, LPARAM) {
    if (code == MSGF_SIZE && gPressed) {
        HDC dc = GetWindowDC(gPressed);
        BoxCorners().push_back(LetterOf(GetPixel(dc, 178, 6)));
        ReleaseDC(gPressed, dc);
    }
    return 0;
}

TEST_F(UserNonClient, APressedBoxSinksAndSendsItsCommandOnlyWhenReleasedOverIt) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    Pump();
    Watched() = {WM_SYSCOMMAND};
    Take();
    gPressed = window;
    BoxCorners().clear();
    HHOOK hook = SetWindowsHookExA(WH_MSGFILTER, SampleBox, nullptr, 0);
    // Pressed on the close box, dragged off it, released elsewhere: nothing.
    WinTestMouseInput(186, 13, VK_LBUTTON, true);
    WinTestMouseMove(100, 100);
    WinTestMouseInput(100, 100, VK_LBUTTON, false);
    Pump();
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(BoxCorners(), (std::vector<char>{'S', 'L'}));  // sunken while over it, raised once off
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(LetterOf(Pixels(window).At(178, 6)), 'L');
    UnhookWindowsHookEx(hook);
    gPressed = nullptr;

    // Released over the maximise box: its command.
    WinTestMouseInput(168, 13, VK_LBUTTON, true);
    WinTestMouseInput(168, 13, VK_LBUTTON, false);
    Pump();
    const std::vector<Seen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(SC_MAXIMIZE));
    EXPECT_TRUE(IsZoomed(window));

    // A box the styles leave out shows, disabled, and does nothing.
    HWND plain = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 300, 0, 150, 80);
    Pump();
    RECT rect{};
    GetWindowRect(plain, &rect);
    const LONG maxX = rect.right - 3 - 18 - 9, y = rect.top + 3 + 9;
    EXPECT_EQ(HitAt(plain, maxX, y), HTMAXBUTTON);
    WinTestMouseInput(maxX, y, VK_LBUTTON, true);
    WinTestMouseInput(maxX, y, VK_LBUTTON, false);
    Pump();
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(IsZoomed(plain));
}

TEST_F(UserNonClient, AColourChangeReachesEveryTopLevelWindowAndRepaintsIt) {
    HWND first = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 150);
    HWND second = Make(WS_POPUP | WS_VISIBLE, 300, 0, 50, 50);
    Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, second);
    Pump();
    Watched() = {WM_SYSCOLORCHANGE};
    Take();
    const COLORREF teal = RGB(0, 128, 128);
    // The first window is inactive: the second took the activation.
    WinTestSetSysColor(COLOR_INACTIVECAPTION, teal);
    EXPECT_EQ(Take(), (std::vector<Seen>{{second, WM_SYSCOLORCHANGE}, {first, WM_SYSCOLORCHANGE}}));
    EXPECT_NE(Pixels(first).At(100, 10), teal);
    Pump();
    EXPECT_EQ(Pixels(first).At(100, 10), teal);
    WinTestSetSysColor(COLOR_INACTIVECAPTION, teal);  // no change: no message
    EXPECT_TRUE(Take().empty());
}

// A 16 x 16 icon drawn at 32 x 32 on grey: the left half masked in (black
// colour keeps the pixel, white inverts it in the lower half), the right half
// opaque blue.
TEST_F(UserNonClient, DrawIconMasksThenInvertsAtTheIconSize) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    const COLORREF grey = RGB(0x40, 0x50, 0x60);
    HBRUSH brush = CreateSolidBrush(grey);
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, brush);

    std::vector<BYTE> mask(2 * 16, 0);
    for (int row = 0; row < 16; ++row) mask[static_cast<size_t>(2 * row)] = 0xFF;  // left 8 columns white
    std::vector<BYTE> color(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            BYTE* p = &color[static_cast<size_t>(4 * (16 * y + x))];
            if (x >= 8) p[0] = 255;                        // blue
            else if (y >= 8) p[0] = p[1] = p[2] = 255;     // white: inverts
        }
    ICONINFO info;
    info.hbmMask = CreateBitmap(16, 16, 1, 1, mask.data());
    info.hbmColor = CreateBitmap(16, 16, 1, 32, color.data());
    HICON icon = CreateIconIndirect(&info);
    ASSERT_TRUE(DrawIcon(dc, 4, 4, icon));
    EXPECT_EQ(GetPixel(dc, 4, 4), grey);
    EXPECT_EQ(GetPixel(dc, 19, 19), grey);
    EXPECT_EQ(GetPixel(dc, 19, 20), RGB(0xBF, 0xAF, 0x9F));
    EXPECT_EQ(GetPixel(dc, 20, 4), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 35, 35), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 36, 36), grey);
    EXPECT_EQ(GetPixel(dc, 3, 20), grey);

    // A monochrome icon: the AND plane over the XOR plane in one mask.
    std::vector<BYTE> planes(2 * 32, 0);
    for (int row = 16; row < 32; ++row) planes[static_cast<size_t>(2 * row)] = 0xFF;  // XOR: left half white
    DeleteObject(info.hbmMask);
    info.hbmMask = CreateBitmap(16, 32, 1, 1, planes.data());
    DeleteObject(info.hbmColor);
    info.hbmColor = nullptr;
    HICON mono = CreateIconIndirect(&info);
    FillRect(dc, &all, brush);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, mono));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 31, 31), RGB(0, 0, 0));
    // A cursor's planes, clipped by the DC's clip.
    std::vector<BYTE> andPlane(2 * 16, 0xFF), xorPlane(2 * 16, 0xFF);
    HCURSOR cursor = CreateCursor(nullptr, 0, 0, 16, 16, andPlane.data(), xorPlane.data());
    FillRect(dc, &all, brush);
    IntersectClipRect(dc, 0, 0, 10, 40);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, cursor));
    EXPECT_EQ(GetPixel(dc, 9, 9), RGB(0xBF, 0xAF, 0x9F));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 10, 9), grey);
    // The system icons have pictures: the application's window in its frame.
    FillRect(dc, &all, brush);
    ASSERT_TRUE(DrawIcon(dc, 0, 0, LoadIconA(nullptr, IDI_APPLICATION)));
    EXPECT_EQ(GetPixel(dc, 0, 0), grey);
    EXPECT_EQ(GetPixel(dc, 2, 4), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 6), RGB(0, 0, 128));
    EXPECT_EQ(GetPixel(dc, 10, 20), RGB(255, 255, 255));
    ASSERT_TRUE(DrawIcon(dc, 0, 0, LoadIconA(nullptr, IDI_HAND)));
    EXPECT_EQ(GetPixel(dc, 16, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), grey);
    EXPECT_FALSE(DrawIcon(dc, 0, 0, reinterpret_cast<HICON>(dc)));
    EXPECT_FALSE(DrawIcon(nullptr, 0, 0, icon));

    DestroyCursor(cursor);
    DestroyIcon(mono);
    DestroyIcon(icon);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteObject(brush);
    DeleteDC(dc);
}

}  // namespace
