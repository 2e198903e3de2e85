// The floating windows' own frame: the style, the caption height by version,
// the client area inside the frame and the hit-test table over edges,
// corners, boxes and caption; palettes never take the activation.
#include "platform/win32/float_window.h"
#include "platform/win32/tests/win32_windows_support.h"

namespace win32_test {
namespace {

class FloatFrames : public Win32WindowTest {
protected:
    RWindow* Palette(bool resizable, bool closable = true, bool zoomable = true, RRect16 bounds = {100, 100, 200, 260}) {
        auto* window = new RWindow;
        RWindowAttributes& a = window->Attributes();
        a.kind = 4;
        a.floating = 1;
        a.resizable = resizable ? 1 : 0;
        a.closable = closable ? 1 : 0;
        a.hasZoomBox = zoomable ? 1 : 0;
        a.title = "Palette";
        window->MoveResize(RRect{bounds.top, bounds.left, bounds.bottom, bounds.right}, false);
        if (!gWindowList) gWindowList = new RPtrList;
        gWindowList->Append(window);
        windows_.push_back(window);
        window->CreateNativeWindow();
        return window;
    }
    static RWinFloatWindow& Float(RWindow* window) { return *dynamic_cast<RWinFloatWindow*>(window->NativeWindow()); }
    static LRESULT Hit(RWindow* window, int x, int y) {
        return SendMessageA(Handle(window), WM_NCHITTEST, 0, MAKELPARAM(x, y));
    }
};

TEST(FloatStyles, FollowTheRecordAndTheVersion) {
    struct Case {
        bool resizable, closable, zoomable, toggles, caption, newShell;
        DWORD style;
    };
    const Case cases[] = {
        {false, false, false, false, true, false, WS_POPUP | WS_CAPTION},
        {false, false, false, false, false, false, WS_POPUP | WS_BORDER},
        {true, false, false, false, true, false, WS_POPUP | WS_CAPTION | WS_THICKFRAME},
        {false, false, false, false, true, true, WS_POPUP | WS_CAPTION | WS_THICKFRAME},
        {false, false, true, false, true, false, WS_POPUP | WS_CAPTION | WS_MAXIMIZEBOX},
        {false, true, false, false, true, false, WS_POPUP | WS_CAPTION | WS_SYSMENU},
        {false, true, false, false, true, true, WS_POPUP | WS_CAPTION | WS_THICKFRAME},
        {false, true, false, true, true, true, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU},
        {false, true, true, false, true, true, WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_SYSMENU},
    };
    for (const Case& c : cases) {
        RWindowAttributes a;
        a.resizable = c.resizable;
        a.closable = c.closable;
        a.hasZoomBox = c.zoomable;
        a.togglesFloating = c.toggles;
        EXPECT_EQ(FloatWindowStyle(a, c.caption, c.newShell), c.style)
            << c.resizable << c.closable << c.zoomable << c.toggles << c.caption << c.newShell;
    }
}

TEST_F(FloatFrames, TheCaptionHeightFollowsTheVersion) {
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int border = GetSystemMetrics(SM_CYBORDER);
    RWindow* modern = Palette(true);
    EXPECT_EQ(Float(modern).CaptionHeight(), (caption + border) * 54 / 100 + 2);
    Win32ShellState().windowsVersion = 351;
    RWindow* old = Palette(true);
    EXPECT_EQ(Float(old).CaptionHeight(), (caption + border) * 54 / 100);
    Win32ShellState().windowsVersion = 400;
    // A record that is not resizable floats and does not toggle.
    RWindow* fixed = Palette(false);
    EXPECT_EQ(Float(fixed).Attributes().floating, 1);
    EXPECT_EQ(Float(fixed).Attributes().togglesFloating, 0);
}

TEST_F(FloatFrames, TheClientAreaIsInsideTheFrameAndBelowTheCaption) {
    RWindow* palette = Shown(Palette(true));
    RECT window{};
    GetWindowRect(Handle(palette), &window);
    RECT client{};
    GetClientRect(Handle(palette), &client);
    const RWinFloatWindow& frame = Float(palette);
    EXPECT_EQ(client.right, (window.right - window.left) - 2 * frame.FrameWidth());
    EXPECT_EQ(client.bottom, (window.bottom - window.top) - 2 * frame.FrameHeight() - frame.CaptionHeight());
    // The content keeps the framework window's size.
    EXPECT_EQ(client.right, 160);
    EXPECT_EQ(client.bottom, 100);
    NCCALCSIZE_PARAMS params{};
    params.rgrc[0] = RECT{0, 0, 100, 80};
    EXPECT_EQ(SendMessageA(Handle(palette), WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params)), WVR_REDRAW);
    EXPECT_EQ(params.rgrc[0].top, frame.FrameHeight() + frame.CaptionHeight());
    EXPECT_EQ(params.rgrc[0].left, frame.FrameWidth());
}

TEST_F(FloatFrames, TheHitTestCoversEdgesCornersBoxesAndCaption) {
    RWindow* palette = Shown(Palette(true));
    const RWinFloatWindow& frame = Float(palette);
    RECT w{};
    GetWindowRect(Handle(palette), &w);
    const RECT caption = frame.CaptionRect();
    const RECT close = frame.CloseBoxRect();
    const RECT zoom = frame.ZoomBoxRect();
    const int midX = (w.left + w.right) / 2;
    const int midY = (w.top + w.bottom) / 2;
    struct Case {
        const char* name;
        int x, y;
        LRESULT code;
    };
    const Case cases[] = {
        {"top", midX, w.top, HTTOP},
        {"top near the left corner", w.left + 19, w.top, HTTOPLEFT},
        {"top past the corner", w.left + 20, w.top, HTTOP},
        {"top right", w.right - 20, w.top, HTTOPRIGHT},
        {"left", w.left, midY, HTLEFT},
        {"left near the top", w.left, w.top + 19, HTTOPLEFT},
        {"left near the bottom", w.left, w.bottom - 20, HTBOTTOMLEFT},
        {"right", w.right - 1, midY, HTRIGHT},
        {"right near the bottom", w.right - 1, w.bottom - 1, HTBOTTOMRIGHT},
        {"bottom", midX, w.bottom - 1, HTBOTTOM},
        {"bottom left", w.left + 5, w.bottom - 1, HTBOTTOMLEFT},
        {"close box", (close.left + close.right) / 2, (close.top + close.bottom) / 2, HTCLOSE},
        {"zoom box", (zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2, HTZOOM},
        {"caption", midX, (caption.top + caption.bottom) / 2, HTCAPTION},
        {"client", midX, midY, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(Hit(palette, c.x, c.y), c.code) << c.name;

    // A palette that cannot be resized leaves its edges to the default procedure.
    RWindow* fixed = Shown(Palette(false, true, false, RRect16{300, 100, 380, 220}));
    RECT f{};
    GetWindowRect(Handle(fixed), &f);
    LRESULT code = 0;
    EXPECT_FALSE(Float(fixed).HitTest(POINT{f.left + 30, f.top}, code));
    EXPECT_EQ(Hit(fixed, (f.left + f.right) / 2, Float(fixed).CaptionRect().top + 2), HTCAPTION);
    // Without a zoom box the box's place is caption.
    const RECT noZoom = Float(fixed).CaptionRect();
    EXPECT_EQ(Hit(fixed, noZoom.right - Float(fixed).CaptionHeight() - 3, noZoom.top + 2), HTCAPTION);
}

TEST_F(FloatFrames, APaletteNeverTakesTheActivation) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    RWindow* palette = Shown(Palette(true));
    Win32ShellState().applicationActive = true;
    EXPECT_EQ(SendMessageA(Handle(palette), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Handle(palette)),
                           MAKELPARAM(HTCAPTION, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
    EXPECT_TRUE(SendMessageA(Handle(palette), WM_NCACTIVATE, FALSE, 0));
    EXPECT_EQ(SendMessageA(Handle(palette), WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(Handle(palette)));
    (void)document;
}

TEST_F(FloatFrames, TitlesAreStoredAndDockingDropsTheFrame) {
    RWindow* palette = Shown(Palette(true));
    RWinFloatWindow& frame = Float(palette);
    frame.SetTitle(RString255(std::string(63, 'T').c_str()));
    RString255 title;
    frame.GetTitle(title);
    EXPECT_EQ(title.Length(), 63);
    frame.SetTitle(RString255(""));
    frame.GetTitle(title);
    EXPECT_EQ(title.Length(), 0);
    frame.SwitchParent(true);
    EXPECT_TRUE(frame.IsDocked());
    EXPECT_EQ(frame.CaptionHeight(), 0);
    EXPECT_EQ(frame.FrameWidth(), 0);
    frame.SwitchParent(false);
    EXPECT_FALSE(frame.IsDocked());
    EXPECT_EQ(frame.FrameWidth(), GetSystemMetrics(SM_CXFRAME));
    EXPECT_GT(frame.CaptionHeight(), 0);
}

TEST_F(FloatFrames, LongTitlesAreCutWithAnEllipsis) {
    HDC dc = GetDC(nullptr);
    const std::string whole = FitCaptionTitle(dc, "Layers", 400);
    EXPECT_EQ(whole, "Layers");
    const std::string cut = FitCaptionTitle(dc, std::string(63, 'W').c_str(), 80);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    SIZE extent{};
    GetTextExtentPoint32A(dc, cut.c_str(), static_cast<int>(cut.size()), &extent);
    EXPECT_LE(extent.cx, 80);
    EXPECT_EQ(FitCaptionTitle(dc, "", 80), "");
    ReleaseDC(nullptr, dc);
}

// The caption's pixels: its fill, and the columns of the caption text colour.
struct RCaptionPixels {
    COLORREF fill = 0;
    int firstInk = -1;
    int lastInk = -1;
};

RCaptionPixels ReadCaption(RWinFloatWindow& frame, COLORREF ink) {
    RCaptionPixels pixels;
    RECT window{};
    GetWindowRect(frame.Handle(), &window);
    const RECT text = frame.CaptionTextRect();
    HDC dc = GetWindowDC(frame.Handle());
    pixels.fill = GetPixel(dc, text.right - 3 - window.left, text.top + 1 - window.top) & 0xFFFFFF;
    for (int x = text.left; x < text.right; ++x)
        for (int y = text.top; y < text.bottom; ++y)
            if ((GetPixel(dc, x - window.left, y - window.top) & 0xFFFFFF) == ink) {
                if (pixels.firstInk < 0) pixels.firstInk = x - text.left;
                pixels.lastInk = x - text.left;
            }
    ReleaseDC(frame.Handle(), dc);
    return pixels;
}

TEST_F(FloatFrames, CaptionsLookActiveWhileTheApplicationIsAndAlignByVersion) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    RWindow* palette = Shown(Palette(true));
    RWinFloatWindow& frame = Float(palette);
    frame.SetTitle(RString255("Ab"));
    ASSERT_NE(GetActiveWindow(), Handle(palette));
    Win32ShellState().applicationActive = true;
    SendMessageA(Handle(palette), WM_NCPAINT, 1, 0);
    const RCaptionPixels active = ReadCaption(frame, GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(active.fill, GetSysColor(COLOR_ACTIVECAPTION));
    ASSERT_GE(active.firstInk, 0);
    // Left-aligned on 4.00.
    EXPECT_LE(active.firstInk, 4);
    Win32ShellState().applicationActive = false;
    SendMessageA(Handle(palette), WM_NCPAINT, 1, 0);
    EXPECT_EQ(ReadCaption(frame, GetSysColor(COLOR_INACTIVECAPTIONTEXT)).fill, GetSysColor(COLOR_INACTIVECAPTION));

    // Centred before 4.00.
    Win32ShellState().windowsVersion = 351;
    RWindow* old = Shown(Palette(true, true, true, RRect16{300, 100, 380, 260}));
    RWinFloatWindow& oldFrame = Float(old);
    oldFrame.SetTitle(RString255("Ab"));
    Win32ShellState().applicationActive = true;
    SendMessageA(Handle(old), WM_NCPAINT, 1, 0);
    const RCaptionPixels centred = ReadCaption(oldFrame, GetSysColor(COLOR_CAPTIONTEXT));
    const RECT text = oldFrame.CaptionTextRect();
    ASSERT_GE(centred.firstInk, 0);
    EXPECT_NEAR((centred.firstInk + centred.lastInk) / 2.0, (text.right - text.left) / 2.0, 3.0);
    Win32ShellState().windowsVersion = 400;
    (void)document;
}

}  // namespace
}  // namespace win32_test
