// The floating windows' own frame: the style, the caption height by version,
// the client area inside the frame and the hit-test table over edges,
// corners, boxes and caption; palettes never take the activation.
#include <vector>

#include "platform/win32/float_window.h"
#include "platform/win32/tests/win32_windows_support.h"

namespace win32_test {
namespace {

// Drives RWinFloatWindow mostly by sending window messages to live palettes and comparing the
// resulting rectangles, hit codes, pixels and queued events. Palette fills a framework window's
// attributes and bounds, lists it in gWindowList and creates its native window; Float then reaches
// the frame object behind it. The Windows version and the application's active flag are shared
// state in Win32ShellState, so a test sets them before the step that depends on them and puts a
// changed version back to 400. Drag turns a mouse gesture into messages, and ReadCaption reads
// back what a caption painted.
class FloatFrames : public Win32WindowTest {
protected:
    // Bounds run top, left, bottom, right, so the default is 260 - 100 = 160 wide and 200 - 100 =
    // 100 high. Attributes and bounds must be set before CreateNativeWindow, so that the native
    // window starts from them.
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
    // Use it only on windows whose native window is an RWinFloatWindow, such as those from
    // Palette; for another kind the cast gives null and there is nothing to dereference.
    static RWinFloatWindow& Float(RWindow* window) { return *dynamic_cast<RWinFloatWindow*>(window->NativeWindow()); }
    static LRESULT Hit(RWindow* window, int x, int y) {
        // WM_NCHITTEST carries screen coordinates, so callers can pass points taken straight from
        // GetWindowRect.
        return SendMessageA(Handle(window), WM_NCHITTEST, 0, MAKELPARAM(x, y));
    }
};

TEST(FloatStyles, FollowTheRecordAndTheVersion) {
    struct Case {
        bool resizable, closable, zoomable, toggles, caption, newShell;
        DWORD style;
    };
    // The rows pin down how the flags combine. Without a caption a plain border replaces it. The
    // thick frame comes from a resizable record or from the new shell. A closable record gets
    // WS_SYSMENU on the old shell, but on the new one only when it also toggles floating or has a
    // zoom box.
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
        // The flags are streamed as digits to identify a failing row: the closable-only row on the
        // new shell prints 010011.
        EXPECT_EQ(FloatWindowStyle(a, c.caption, c.newShell), c.style)
            << c.resizable << c.closable << c.zoomable << c.toggles << c.caption << c.newShell;
    }
}

TEST_F(FloatFrames, TheCaptionHeightFollowsTheVersion) {
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    const int border = GetSystemMetrics(SM_CYBORDER);
    RWindow* modern = Palette(true);
    // The product is taken before the division, and the division truncates: a caption and border
    // adding up to 20 give 1080 / 100 = 10, then 12 with the extra 2. Under version 351 the extra
    // 2 is absent and the height would be 10.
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
    // The frame is counted twice, above and below, but the caption only once.
    EXPECT_EQ(client.bottom, (window.bottom - window.top) - 2 * frame.FrameHeight() - frame.CaptionHeight());
    // The content keeps the framework window's size.
    EXPECT_EQ(client.right, 160);
    // Both sizes come from Palette's default bounds, which describe the content; the outer window
    // is larger by the frame and caption.
    EXPECT_EQ(client.bottom, 100);
    // With TRUE as wParam, the first rectangle goes in as the proposed window and comes back as
    // the client area. Starting it at 0, 0 makes the returned left and top equal to the insets
    // themselves.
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
    // These rectangles are in screen coordinates like the window rectangle, so their midpoints can
    // go to Hit unchanged.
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
    // A corner reaches 20 pixels along each edge: left + 19 is still the corner and left + 20 is
    // plain edge. Right and bottom are exclusive, so the last pixel of the window is at right - 1,
    // and right - 20 is the first corner pixel on that side.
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
    // The point is 30 pixels along, beyond corner reach, on the top edge. A false result means
    // that HitTest claims nothing there, so the code is not examined.
    EXPECT_FALSE(Float(fixed).HitTest(POINT{f.left + 30, f.top}, code));
    EXPECT_EQ(Hit(fixed, (f.left + f.right) / 2, Float(fixed).CaptionRect().top + 2), HTCAPTION);
    // Without a zoom box the box's place is caption.
    const RECT noZoom = Float(fixed).CaptionRect();
    // The point is placed by the caption's own height, one height and 3 pixels in from the right
    // end, so it follows the system metrics.
    EXPECT_EQ(Hit(fixed, noZoom.right - Float(fixed).CaptionHeight() - 3, noZoom.top + 2), HTCAPTION);
}

TEST_F(FloatFrames, APaletteNeverTakesTheActivation) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    RWindow* palette = Shown(Palette(true));
    Win32ShellState().applicationActive = true;
    // The low word of lParam is the hit code and the high word the mouse message. MA_NOACTIVATE
    // refuses the activation but keeps the click, so a press on the palette still arrives.
    EXPECT_EQ(SendMessageA(Handle(palette), WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Handle(palette)),
                           MAKELPARAM(HTCAPTION, WM_LBUTTONDOWN)),
              MA_NOACTIVATE);
    // For a FALSE wParam, a nonzero result lets the change of activation go ahead; zero would hold
    // it back.
    EXPECT_TRUE(SendMessageA(Handle(palette), WM_NCACTIVATE, FALSE, 0));
    // The default procedure would destroy the window on WM_CLOSE. Here the message is answered
    // with 0 and the handle must still be valid afterwards.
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
    // Docking takes the caption height and frame width to zero, and undocking must bring both
    // back; for this resizable palette the width is again SM_CXFRAME.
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
    // This must stop the test when it fails: with fewer than 3 characters, size() - 3 would wrap
    // round and substr would throw.
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    SIZE extent{};
    // The cut text is measured in the same device context, hence the same font, that it was fitted
    // with, and the width includes the three dots.
    GetTextExtentPoint32A(dc, cut.c_str(), static_cast<int>(cut.size()), &extent);
    EXPECT_LE(extent.cx, 80);
    // Empty text stays empty and gains no ellipsis.
    EXPECT_EQ(FitCaptionTitle(dc, "", 80), "");
    ReleaseDC(nullptr, dc);
}

// The caption's pixels: its fill, and the columns of the caption text colour.
struct RCaptionPixels {
    COLORREF fill = 0;
    // Ink columns count from the left of the text rectangle, and -1 means that no pixel had the
    // text colour.
    int firstInk = -1;
    int lastInk = -1;
};

RCaptionPixels ReadCaption(RWinFloatWindow& frame, COLORREF ink) {
    RCaptionPixels pixels;
    RECT window{};
    GetWindowRect(frame.Handle(), &window);
    const RECT text = frame.CaptionTextRect();
    HDC dc = GetWindowDC(frame.Handle());
    // A window device context has its origin at the window's top left corner while the text
    // rectangle is in screen coordinates, hence the subtraction. The fill is sampled near the
    // right end, so the title must be short enough not to reach it. The mask keeps only the three
    // colour bytes.
    pixels.fill = GetPixel(dc, text.right - 3 - window.left, text.top + 1 - window.top) & 0xFFFFFF;
    // Columns are the outer loop, so the first match fixes firstInk and later ones push lastInk to
    // the right: ink in columns 2 to 13 gives 2 and 13. Only exact matches of the text colour
    // count, not blended edge pixels.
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
    // The palette must not be the active window here; otherwise the active colours below could
    // come from that and not from the application's flag.
    ASSERT_NE(GetActiveWindow(), Handle(palette));
    Win32ShellState().applicationActive = true;
    // The flag was set directly, so the frame is asked to paint before its pixels are read. A
    // wParam of 1 stands for the whole frame.
    SendMessageA(Handle(palette), WM_NCPAINT, 1, 0);
    const RCaptionPixels active = ReadCaption(frame, GetSysColor(COLOR_CAPTIONTEXT));
    EXPECT_EQ(active.fill, GetSysColor(COLOR_ACTIVECAPTION));
    // Without this check, a caption with no ink at all would pass the next test, since -1 is also
    // at most 4.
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
    // The middle of the inked columns is compared with the middle of the text rectangle. In a
    // rectangle 100 wide, ink from 44 to 57 has its middle at 50.5, within the 3 pixels allowed
    // for glyph spacing and rounding.
    EXPECT_NEAR((centred.firstInk + centred.lastInk) / 2.0, (text.right - text.left) / 2.0, 3.0);
    Win32ShellState().windowsVersion = 400;
    (void)document;
}

// A press on a part at a screen point, moves to screen points, and the release there.
void Drag(HWND window, LRESULT part, POINT from, const std::vector<POINT>& to) {
    // The press is a non-client message and takes screen coordinates, while the moves and the
    // release take client coordinates. An empty list of points makes the gesture a click at the
    // starting point.
    SendMessageA(window, WM_NCLBUTTONDOWN, static_cast<WPARAM>(part), MAKELPARAM(from.x, from.y));
    POINT last = from;
    for (POINT point : to) {
        last = point;
        // Each point is converted just before it is sent, because the previous move may have
        // shifted the window and its client origin. The screen form is kept in last for the
        // release, which is converted afresh for the same reason.
        ScreenToClient(window, &point);
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    }
    ScreenToClient(window, &last);
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(last.x, last.y));
}

RECT WindowRectOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

TEST_F(FloatFrames, CaptionDragsMoveSnapAndStayReachable) {
    Win32ShellState().applicationActive = true;
    RWindow* other = Shown(Palette(true, true, true, RRect16{300, 300, 400, 420}));
    RWindow* palette = Shown(Palette(true, true, true, RRect16{500, 500, 600, 620}));
    const HWND handle = Handle(palette);
    const RECT start = WindowRectOf(handle);
    // The grip is halfway along the caption and 3 pixels below its top, away from the boxes and
    // the resizing edge.
    const POINT grip{(start.left + start.right) / 2, Float(palette).CaptionRect().top + 3};
    // Nothing near: the window follows the pointer.
    Drag(handle, HTCAPTION, grip, {POINT{grip.x + 30, grip.y - 20}});
    RECT moved = WindowRectOf(handle);
    EXPECT_EQ(moved.left, start.left + 30);
    EXPECT_EQ(moved.top, start.top - 20);
    // The release must end the drag, or later mouse moves would go on shifting the palette.
    EXPECT_FALSE(Float(palette).IsDragging());

    // Within 16 pixels of the other palette's right edge and top: the edges meet.
    const RECT theirs = WindowRectOf(Handle(other));
    moved = WindowRectOf(handle);
    POINT from{(moved.left + moved.right) / 2, Float(palette).CaptionRect().top + 3};
    // The travel would leave the palette 10 pixels to the right of the other's right edge and 7
    // below its top. Both gaps are under 16, so each axis snaps by itself.
    POINT to{from.x + (theirs.right + 10 - moved.left), from.y + (theirs.top + 7 - moved.top)};
    Drag(handle, HTCAPTION, from, {to});
    moved = WindowRectOf(handle);
    EXPECT_EQ(moved.left, theirs.right);
    EXPECT_EQ(moved.top, theirs.top);

    // Far beyond the screen's right: 8 pixels stay reachable.
    from = POINT{(moved.left + moved.right) / 2, Float(palette).CaptionRect().top + 3};
    Drag(handle, HTCAPTION, from, {POINT{from.x + 5000, from.y}});
    moved = WindowRectOf(handle);
    // On a screen 1024 wide, the left edge stops at 1016 however far the pointer goes.
    EXPECT_EQ(moved.left, GetSystemMetrics(SM_CXSCREEN) - 8);
}

TEST_F(FloatFrames, EdgeDragsResizeWithinTheLimitsAndCornersResizeDiagonally) {
    Win32ShellState().applicationActive = true;
    RWindow* palette = Shown(Palette(true, true, true, RRect16{400, 400, 500, 560}));
    // The points give height before width, so the smallest content is 40 high and 50 wide, and the
    // largest 400 high and 600 wide.
    palette->SetSizeLimits(RPoint{40, 50}, RPoint{400, 600});
    const HWND handle = Handle(palette);
    RECT w = WindowRectOf(handle);
    // Pulling the right edge 1000 pixels inwards would make the width of 160 negative, so it stops
    // at the minimum of 50. The height of 100 and the left edge must not change.
    Drag(handle, HTRIGHT, POINT{w.right - 1, (w.top + w.bottom) / 2}, {POINT{w.right - 1000, (w.top + w.bottom) / 2}});
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 50);
    EXPECT_EQ(client.bottom, 100);
    EXPECT_EQ(WindowRectOf(handle).left, w.left);

    w = WindowRectOf(handle);
    const POINT corner{w.right - 1, w.bottom - 1};
    LRESULT code = 0;
    // A point 19 pixels above the bottom on the right edge still belongs to the corner, so the
    // diagonal drag can start anywhere in that reach.
    ASSERT_TRUE(Float(palette).HitTest(POINT{w.right - 1, w.bottom - 19}, code));
    EXPECT_EQ(code, HTBOTTOMRIGHT);
    // Starting from the 50 by 100 left by the first drag, 10 across and 20 down give 60 by 120.
    Drag(handle, HTBOTTOMRIGHT, corner, {POINT{corner.x + 10, corner.y + 20}});
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 60);
    EXPECT_EQ(client.bottom, 120);
}

TEST_F(FloatFrames, AReleaseMovesWithoutActivatingAndTheBoxesZoomAndClose) {
    RWindow* document = Shown(NewWindow(1, "Doc"));
    RWindow* palette = Shown(Palette(true, true, true, RRect16{400, 400, 500, 560}));
    Win32ShellState().applicationActive = true;
    // Active window and focus are noted before the drag, since the test is that moving the palette
    // leaves both as they were.
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    const HWND handle = Handle(palette);
    RECT w = WindowRectOf(handle);
    const POINT grip{(w.left + w.right) / 2, Float(palette).CaptionRect().top + 3};
    Drag(handle, HTCAPTION, grip, {POINT{grip.x + 11, grip.y + 13}});
    EXPECT_EQ(GetActiveWindow(), active);
    EXPECT_EQ(GetFocus(), focus);

    const RECT zoom = Float(palette).ZoomBoxRect();
    const POINT zoomAt{(zoom.left + zoom.right) / 2, (zoom.top + zoom.bottom) / 2};
    // Clearing the queue leaves only the events of the two clicks that follow. The first click
    // zooms and queues kind 9, the second restores and queues kind 8.
    App().queuedEvents.clear();
    Drag(handle, HTZOOM, zoomAt, {});
    Drag(handle, HTZOOM, zoomAt, {});
    std::vector<int> zooms;
    for (const RSeenEvent& seen : App().queuedEvents) {
        const int kind = static_cast<int>(seen.kind);
        if ((kind == 8 || kind == 9) && seen.window == palette) zooms.push_back(kind);
    }
    EXPECT_EQ(zooms, (std::vector<int>{9, 8}));
    // The system commands toggle it too, each only from the state it leaves.
    App().queuedEvents.clear();
    // Four commands give two events: the first restore finds the palette unzoomed and does
    // nothing, the first maximize queues 9, the second is ignored, and the last restore queues 8.
    SendMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
    SendMessageA(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageA(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
    zooms.clear();
    for (const RSeenEvent& seen : App().queuedEvents) {
        const int kind = static_cast<int>(seen.kind);
        if ((kind == 8 || kind == 9) && seen.window == palette) zooms.push_back(kind);
    }
    EXPECT_EQ(zooms, (std::vector<int>{9, 8}));
    EXPECT_FALSE(IsZoomed(handle));

    // The close box queues WM_CLOSE instead of sending it, so closes are counted by taking them
    // off the queue. The filter admits only WM_CLOSE for this window, and the limit of 50 ends the
    // loop even if the messages keep coming.
    auto closesQueued = [&] {
        MSG message{};
        int closes = 0;
        for (int i = 0; i < 50 && PeekMessageA(&message, handle, WM_CLOSE, WM_CLOSE, PM_REMOVE); ++i) ++closes;
        return closes;
    };
    // Anything already queued is drained first, so the next count belongs to the click alone.
    closesQueued();
    const RECT close = Float(palette).CloseBoxRect();
    Drag(handle, HTCLOSE, POINT{(close.left + close.right) / 2, (close.top + close.bottom) / 2}, {});
    EXPECT_EQ(closesQueued(), 1);
    // A double click on the left box closes.
    const RECT left = Float(palette).LeftBoxRect();
    const POINT leftAt{(left.left + left.right) / 2, (left.top + left.bottom) / 2};
    // Both presses are plain button-down messages at one point, with no double-click message, and
    // the pair must queue exactly one close.
    SendMessageA(handle, WM_NCLBUTTONDOWN, HTSYSMENU, MAKELPARAM(leftAt.x, leftAt.y));
    SendMessageA(handle, WM_NCLBUTTONDOWN, HTSYSMENU, MAKELPARAM(leftAt.x, leftAt.y));
    EXPECT_EQ(closesQueued(), 1);
    (void)document;
}

TEST_F(FloatFrames, TheOutlineDrawnTwiceLeavesTheScreenAsItWas) {
    RWindow* palette = Shown(Palette(true));
    HDC screen = GetDC(nullptr);
    // The whole screen surface is captured before drawing, so the final comparison covers every
    // pixel and not just those near the outline.
    const WinTestSurface before = WinTestReadSurface(screen);
    const RECT outline{50, 60, 250, 200};
    Float(palette).DrawOutline(outline);
    const WinTestSurface drawn = WinTestReadSurface(screen);
    // The point one pixel inside the top left corner must change, while the centre, at 150, 130,
    // must not: only the border is drawn.
    EXPECT_NE(drawn.At(51, 61), before.At(51, 61));
    EXPECT_EQ(drawn.At(150, 130), before.At(150, 130));
    // Drawing is its own inverse, so an outline is removed by drawing the same rectangle again. A
    // caller must therefore pair its calls and not change the rectangle between them, or traces
    // stay on the screen.
    Float(palette).DrawOutline(outline);
    const WinTestSurface after = WinTestReadSurface(screen);
    EXPECT_EQ(after.pixels, before.pixels);
    ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace win32_test
