// The non-client look of DefWindowProc in the 3-D style: the frame edges, the
// caption with its icon, title and boxes, the menu band and the client edge;
// WM_NCACTIVATE, pressing a caption box, WM_SETICON, and the broadcast of a
// change of the system colours.

#include <algorithm>

#include "platform/winapi/user_internal.h"

namespace user_internal {

namespace {

// Draws the parts of a window outside its client area and carries out a press on a caption box.
// LayoutOf works out the rectangles from the window's styles and position, and both painting and
// press tracking use it, so a box reacts where it is drawn. A full paint starts with the frame and
// lays the caption, menu band, client edge and scroll bars over it. The active and pressed states
// live in the window and are read while painting, so they must be set first. A change of system
// colours is sent to the top-level windows, which are then invalidated.
bool NcHasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }


// The right and bottom edges are outside, so a box from 182 to 198 contains 197 but not 198.
bool NcInside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Where the non-client parts lie, in window coordinates (the window's
// top-left corner is 0, 0). The caption's boxes lie inside the slots that
// WM_NCHITTEST answers for them: SM_CXSIZE wide, from the right the close
// box, then maximise and minimise, the system box at the left.
struct Layout {
    RECT window;
    RECT client;
    SIZE frame{0, 0};
    RECT caption;  // the coloured band (empty without a caption)
    RECT icon;     // the system box's small icon
    RECT close, maximize, minimize;
    bool boxes = false;    // WS_SYSMENU: close box and icon
    bool sizeBoxes = false;  // minimise and maximise shown (either style)
    RECT menu;   // empty without a menu
    RECT edge;   // what WS_EX_CLIENTEDGE or WS_EX_STATICEDGE frames
};

Layout LayoutOf(const Window& window) {
    Layout layout;
    const RECT& r = window.rect;
    layout.window = RECT{0, 0, Width(r), Height(r)};
    layout.client = RECT{window.client.left - r.left, window.client.top - r.top, window.client.right - r.left,
                         window.client.bottom - r.top};
    layout.frame = FrameSize(window.style, window.exStyle);
    RECT inner{layout.frame.cx, layout.frame.cy, Width(r) - layout.frame.cx, Height(r) - layout.frame.cy};
    // `y` is the top of the space still free: each band takes its height from it and the edge gets
    // the rest. With a frame of 4 and a caption height of 19 the coloured band covers 4 to 22, a
    // menu 23 to 42, and the edge starts at 42.
    LONG y = inner.top;
    if (NcHasCaption(window.style)) {
        // The caption's last row is a line of the frame's face colour.
        const int height = CaptionHeight(window.exStyle);
        layout.caption = RECT{inner.left, y, inner.right, y + height - 1};
        y += height;
        const int slot = GetSystemMetrics(SM_CXSIZE);
        // In a very low caption std::max makes the boxes empty instead of upside down, and DrawBox
        // skips empty ones.
        const LONG top = layout.caption.top + 2, bottom = std::max(top, layout.caption.bottom - 2);
        layout.boxes = (window.style & WS_SYSMENU) != 0;
        layout.sizeBoxes = layout.boxes && (window.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
        // With a slot of 18 and a right edge of 200, close covers 182 to 198, maximise 164 to 180
        // and minimise 148 to 164. The last two touch, while close stands 2 pixels apart.
        layout.close = RECT{inner.right - slot, top, inner.right - 2, bottom};
        layout.maximize = RECT{inner.right - 2 * slot, top, inner.right - slot - 2, bottom};
        layout.minimize = RECT{layout.maximize.left - (slot - 2), top, layout.maximize.left, bottom};
        const int small = GetSystemMetrics(SM_CXSMICON);
        layout.icon = RECT{inner.left + 1, layout.caption.top + 1, inner.left + 1 + small,
                           layout.caption.top + 1 + GetSystemMetrics(SM_CYSMICON)};
    }
    // A child window's id is its control number, not a menu, so a child gets no menu band.
    if (!window.IsChildWindow() && window.id != 0) {
        layout.menu = RECT{inner.left, y, inner.right, y + GetSystemMetrics(SM_CYMENU)};
        y += GetSystemMetrics(SM_CYMENU);
    }
    layout.edge = RECT{inner.left, y, inner.right, inner.bottom};
    return layout;
}

void Fill(HDC dc, const RECT& rect, int colorIndex) {
    // Empty and inverted rectangles are skipped, so callers need not check windows too small for
    // their parts. The system colour brush belongs to the system and must not be deleted.
    if (rect.right > rect.left && rect.bottom > rect.top) FillRect(dc, &rect, GetSysColorBrush(colorIndex));
}

// The box glyphs, '#' where the glyph is inked.
struct Glyph {
    int width;
    int height;
    // The rows follow one another without separators, so the string must hold exactly width *
    // height characters: 56 for an 8 by 7 glyph.
    const char* rows;
};
constexpr Glyph kClose{8, 7,
                       "##....##"
                       ".##..##."
                       "..####.."
                       "...##..."
                       "..####.."
                       ".##..##."
                       "##....##"};
constexpr Glyph kMinimize{9, 9,
                          "........."
                          "........."
                          "........."
                          "........."
                          "........."
                          "........."
                          "........."
                          ".######.."
                          ".######.."};
constexpr Glyph kMaximize{9, 9,
                          "#########"
                          "#########"
                          "#.......#"
                          "#.......#"
                          "#.......#"
                          "#.......#"
                          "#.......#"
                          "#.......#"
                          "#########"};
constexpr Glyph kRestore{9, 9,
                         "..#######"
                         "..#######"
                         "..#.....#"
                         "#######.#"
                         "#######.#"
                         "#.....###"
                         "#.....#.."
                         "#.....#.."
                         "#######.."};

void DrawGlyph(HDC dc, const Glyph& glyph, LONG x, LONG y, COLORREF color) {
    for (int row = 0; row < glyph.height; ++row)
        for (int column = 0; column < glyph.width; ++column)
            if (glyph.rows[row * glyph.width + column] == '#') SetPixel(dc, x + column, y + row, color);
}

// A caption box: a raised button face, sunken while pressed with its glyph one
// pixel down and right; a box the styles leave out is shown disabled
// (an etched glyph) and does nothing.
void DrawBox(HDC dc, RECT rect, const Glyph& glyph, bool pressed, bool enabled) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    DrawEdge(dc, &rect, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // Centres the glyph: 8 pixels in a 16-pixel box start at offset 4, or 5 while pressed.
    const LONG x = rect.left + (Width(rect) - glyph.width) / 2 + (pressed ? 1 : 0);
    const LONG y = rect.top + (Height(rect) - glyph.height) / 2 + (pressed ? 1 : 0);
    if (enabled) {
        DrawGlyph(dc, glyph, x, y, GetSysColor(COLOR_BTNTEXT));
    } else {
        // The highlight goes first, one pixel down and right, so that the shadow glyph covers it
        // where they overlap. The other order would spoil the etched look.
        DrawGlyph(dc, glyph, x + 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawGlyph(dc, glyph, x, y, GetSysColor(COLOR_BTNSHADOW));
    }
}

// Shows the restore glyph exactly when PressCaptionBox would send SC_RESTORE for this box, so the
// two tests must agree.
const Glyph& MaximizeGlyph(const Window& window) { return window.maximized ? kRestore : kMaximize; }
const Glyph& MinimizeGlyph(const Window& window) { return window.minimized ? kRestore : kMinimize; }

void DrawBoxes(HDC dc, const Window& window, const Layout& layout) {
    if (!layout.boxes) return;
    // `pressedBox` holds the hit-test code of the box shown sunken; 0 matches none of them.
    DrawBox(dc, layout.close, kClose, window.pressedBox == HTCLOSE, true);
    if (!layout.sizeBoxes) return;
    DrawBox(dc, layout.maximize, MaximizeGlyph(window), window.pressedBox == HTMAXBUTTON,
            (window.style & WS_MAXIMIZEBOX) != 0);
    DrawBox(dc, layout.minimize, MinimizeGlyph(window), window.pressedBox == HTMINBUTTON,
            (window.style & WS_MINIMIZEBOX) != 0);
}

void DrawTitle(HDC dc, const Window& window, const Layout& layout) {
    if (window.text.empty()) return;
    RECT area = layout.caption;
    area.left = layout.boxes ? layout.icon.right + 2 : area.left + 2;
    // The title ends 2 pixels before the leftmost box that is shown: minimise, or close when the
    // size boxes are absent.
    if (layout.boxes) area.right = (layout.sizeBoxes ? layout.minimize.left : layout.close.left) - 2;
    if (area.right <= area.left) return;
    // A negative height asks for the height of the characters, without internal leading, rather
    // than of the cell.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(window.activeCaption ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextA(dc, window.text.c_str(), static_cast<int>(window.text.size()), &area,
              DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    // The font must leave the device context before it is deleted, as GDI does not free an object
    // that is still selected.
    SelectObject(dc, previous);
    DeleteObject(font);
}

// The frame: the raised outer edge of a sizing or dialog frame, the sizing
// band in the border colour and an inner ring of the face colour; a thin
// border is one line of COLOR_WINDOWFRAME.
void DrawFrame(HDC dc, const Window& window, const Layout& layout) {
    RECT outer = layout.window;
    const bool thick = (window.style & WS_THICKFRAME) != 0;
    // WS_CAPTION contains the WS_DLGFRAME bit, so a captioned window without a sizing border is
    // drawn with the dialog frame.
    const bool dialog = !thick && ((window.style & WS_DLGFRAME) || (window.exStyle & WS_EX_DLGMODALFRAME));
    if (thick || dialog) {
        // BF_ADJUST shrinks `outer` past the edge just drawn, so the fills below stay inside it.
        DrawEdge(dc, &outer, EDGE_RAISED, BF_RECT | BF_ADJUST);
        Fill(dc, outer, COLOR_BTNFACE);
        // Of the frame's width, 2 pixels are the raised edge and 1 is the inner ring of face
        // colour. A frame of 4 leaves a band of 1, and one of 3 leaves none.
        const LONG band = std::min(layout.frame.cx, layout.frame.cy) - 3;
        if (thick && band > 0) {
            const int border = window.activeCaption ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
            Fill(dc, RECT{outer.left, outer.top, outer.right, outer.top + band}, border);
            Fill(dc, RECT{outer.left, outer.bottom - band, outer.right, outer.bottom}, border);
            Fill(dc, RECT{outer.left, outer.top, outer.left + band, outer.bottom}, border);
            Fill(dc, RECT{outer.right - band, outer.top, outer.right, outer.bottom}, border);
        }
        return;
    }
    if (window.style & WS_BORDER) {
        FrameRect(dc, &outer, GetSysColorBrush(COLOR_WINDOWFRAME));
        outer = RECT{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    }
    Fill(dc, outer, COLOR_BTNFACE);
}

void Paint(Window& window, HRGN region) {
    const Layout layout = LayoutOf(window);
    const RECT& w = layout.window;
    const RECT& c = layout.client;
    // When the client area covers the whole window there is nothing to draw, and no device context
    // is fetched.
    if (w.left == c.left && w.top == c.top && w.right == c.right && w.bottom == c.bottom) return;
    const DWORD flags = DCX_WINDOW | DCX_CACHE | (region ? DCX_INTERSECTRGN : 0u);
    HDC dc = GetDCEx(&window, region, flags);
    if (!dc) return;
    // The client area is the program's.
    ExcludeClipRect(dc, layout.client.left, layout.client.top, layout.client.right, layout.client.bottom);
    DrawFrame(dc, window, layout);
    if (NcHasCaption(window.style)) {
        Fill(dc, layout.caption, window.activeCaption ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        if (layout.boxes)
            if (HICON icon = CaptionIcon(window))
                DrawIconScaled(dc, layout.icon.left, layout.icon.top, icon, Width(layout.icon), Height(layout.icon));
        DrawTitle(dc, window, layout);
        DrawBoxes(dc, window, layout);
    }
    PaintMenuBar(dc, window, layout.menu);
    RECT edge = layout.edge;
    // BF_ADJUST moves `edge` inward, so with both styles set the static edge lands inside the
    // client edge. This order must stay.
    if (window.exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (window.exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    PaintWindowScrollBars(dc, window);
    ReleaseDC(&window, dc);
}

// Redraws the caption's boxes alone (a press changing the state of one).
void PaintBoxes(Window& window) {
    HDC dc = GetDCEx(&window, nullptr, DCX_WINDOW | DCX_CACHE);
    if (!dc) return;
    DrawBoxes(dc, window, LayoutOf(window));
    ReleaseDC(&window, dc);
}

RECT ToScreen(const Window& window, RECT r) {
    r.left += window.rect.left;
    r.right += window.rect.left;
    r.top += window.rect.top;
    r.bottom += window.rect.top;
    return r;
}

bool IsMouseUp(UINT m) { return m == WM_LBUTTONUP || m == WM_NCLBUTTONUP; }
bool IsMouseMove(UINT m) { return m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE; }

}  // namespace

void PaintNonClient(Window& window, HRGN region) {
    // WM_NCPAINT passes 1 in place of a region to mean the whole window. It is not a handle and
    // must not reach GetDCEx.
    Paint(window, region == reinterpret_cast<HRGN>(1) ? nullptr : region);
}

LRESULT NonClientActivate(Window& window, bool active) {
    // Set before Paint, which picks the caption, border and title colours from it. TRUE lets the
    // change of activation go ahead.
    window.activeCaption = active;
    Paint(window, nullptr);
    return TRUE;
}

HICON CaptionIcon(const Window& window) {
    // The window's own icons come before those of its class, and handles without a record are
    // passed over. With no icon left the caption draws none, though the title still starts to the
    // right of its place.
    for (HICON icon : {window.smallIcon, window.bigIcon,
                       window.windowClass ? window.windowClass->smallIcon : nullptr,
                       window.windowClass ? window.windowClass->icon : nullptr})
        if (icon && FindCursorRecord(icon)) return icon;
    return nullptr;
}

bool PressCaptionBox(Window& window, int hit) {
    if (hit != HTCLOSE && hit != HTMAXBUTTON && hit != HTMINBUTTON) return false;
    const Layout layout = LayoutOf(window);
    // False means the press is not for a box shown here. The later returns are true, even when the
    // press is cancelled or the box is disabled.
    if (!layout.boxes || (hit != HTCLOSE && !layout.sizeBoxes)) return false;
    // A box the styles leave out is shown, but does nothing.
    if ((hit == HTMAXBUTTON && !(window.style & WS_MAXIMIZEBOX)) ||
        (hit == HTMINBUTTON && !(window.style & WS_MINIMIZEBOX)))
        return true;
    const RECT box = ToScreen(window, hit == HTCLOSE ? layout.close : hit == HTMAXBUTTON ? layout.maximize : layout.minimize);
    bool over = true;
    // Starts at the cursor in case tracking ends before a mouse message supplies a point.
    POINT released = CursorPosition();
    window.pressedBox = hit;
    PaintBoxes(window);
    SetCapture(&window);
    // The callback returns true to keep tracking. Dragging off the box raises it and dragging back
    // sinks it again, with a repaint only when that changes. Escape clears `over`, so it ends like
    // a release outside the box.
    TrackPointer(window, [&](const MSG& message) {
        const UINT m = message.message;
        if (m == WM_KEYDOWN && message.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            over = false;
            return false;
        }
        if (!IsMouseMove(m) && !IsMouseUp(m)) return true;
        released = message.pt;
        const bool now = NcInside(box, message.pt);
        if (now != over) {
            over = now;
            window.pressedBox = over ? hit : 0;
            PaintBoxes(window);
        }
        return !IsMouseUp(m);
    });
    // Messages handled during tracking may have destroyed the window. Its address is looked up
    // before any member is touched.
    if (!FindWindowRecord(&window)) return true;
    // The capture may have passed to another window meanwhile, and that one must keep it.
    if (GetCapture() == &window) ReleaseCapture();
    window.pressedBox = 0;
    PaintBoxes(window);
    if (!over) return true;
    const WPARAM command = hit == HTCLOSE      ? SC_CLOSE
                           : hit == HTMINBUTTON ? (window.minimized ? SC_RESTORE : SC_MINIMIZE)
                                                : (window.maximized ? SC_RESTORE : SC_MAXIMIZE);
    // Sent last, with the box raised and the capture released, because SC_CLOSE may destroy the
    // window. Nothing after it uses `window`. The point of release goes along in lParam.
    CallProcedure(window, WM_SYSCOMMAND, command,
                  MAKELPARAM(static_cast<WORD>(released.x), static_cast<WORD>(released.y)));
    return true;
}

}  // namespace user_internal

namespace user_internal {

void SysColorsChanged() {
    // Walks a copy, because a window procedure may create or destroy windows and so change the
    // list. Destroyed windows stay in the copy, hence the lookup before each use.
    const std::vector<Window*> tops(Desktop().children);
    for (Window* top : tops) {
        if (!FindWindowRecord(top)) continue;
        CallProcedure(*top, WM_SYSCOLORCHANGE, 0, 0);
        // Looked up again, since the window may have been destroyed while handling the message
        // just sent.
        if (FindWindowRecord(top))
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

}  // namespace user_internal
