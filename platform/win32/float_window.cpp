/*
 * Runs a palette's frame from a few measured sizes: frameWidth_, frameHeight_ and captionHeight_
 * give the client rectangle, the caption and its boxes, and hit testing and painting both read
 * those same rectangles. Create measures first, lets the base class make the window, and then sets
 * metricsReady_; until then the size and hit messages go on to the default procedure.
 * FloatWindowProc offers a message to the shared window code first, then to the colour handling,
 * then to NonClientMessage, and last to the system. Docking through SwitchParent sets the sizes to
 * zero, so the same arithmetic yields a window without a frame.
 */
#include "platform/win32/float_window.h"

#include <algorithm>
#include <vector>

#include "framework/windows/window.h"
#include "framework/handlers/application.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window_table.h"

namespace {

// Corners of the resize edges reach this far along each edge.
constexpr int kCornerLength = 20;

// Right and bottom are excluded, so two boxes sharing an edge cannot both claim a point, and the
// empty rectangle returned for an absent box contains no point at all.
bool Inside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The live frames: a window's messages reach its frame while it is being
// made, before the framework window holds it.
std::vector<RWinFloatWindow*>& LiveFrames() {
    static std::vector<RWinFloatWindow*> frames;
    return frames;
}

// Null when no live frame owns the handle, so callers must test the result. The list is short
// enough for a linear search.
RWinFloatWindow* FloatOf(HWND window) {
    for (RWinFloatWindow* frame : LiveFrames())
        if (frame->Handle() == window) return frame;
    return nullptr;
}

}  // namespace

// On 4.00 a window that is closable but neither zoomable nor toggling gets no WS_SYSMENU, so
// HitTest finds its close box through the attribute and not through the style.
DWORD FloatWindowStyle(const RWindowAttributes& attributes, bool hasCaption, bool newShell) {
    DWORD style = hasCaption ? WS_POPUP | WS_CAPTION : WS_POPUP | WS_BORDER;
    // On 4.00 the thick frame is there even for a window that cannot be resized; HitTest keeps its
    // edges from resizing by checking the attribute.
    if (attributes.resizable || newShell) style |= WS_THICKFRAME;
    if (attributes.hasZoomBox) style |= WS_MAXIMIZEBOX;
    if (attributes.closable && (!newShell || attributes.hasZoomBox || attributes.togglesFloating)) style |= WS_SYSMENU;
    return style;
}

namespace {

// Works on a copy, so the caller's record is unchanged, and runs before the base constructor so
// that the base already receives the corrected values.
RWindowAttributes Adjusted(RWindowAttributes attributes) {
    if (!attributes.resizable) {
        attributes.floating = 1;
        attributes.togglesFloating = 0;
    }
    return attributes;
}

}  // namespace

RWinFloatWindow::RWinFloatWindow(const RWindowAttributes& attributes, RWindow& window)
    : RWinWindow(Adjusted(attributes), window) {
    LiveFrames().push_back(this);
}

// The order matters: Destroy runs while the frame is still listed and still a complete
// RWinFloatWindow, so messages sent during it can find the frame. The font goes last, when no
// painting can need it.
RWinFloatWindow::~RWinFloatWindow() {
    Destroy();
    std::vector<RWinFloatWindow*>& frames = LiveFrames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    if (captionFont_) DeleteObject(captionFont_);
}

RWinWindow* NewWin32FloatWindow(const RWindowAttributes& attributes, RWindow& window) {
    return new RWinFloatWindow(attributes, window);
}

// The version is held as major times 100 plus minor, so 400 is 4.00.
bool RWinFloatWindow::NewShell() const { return Win32ShellState().windowsVersion >= 400; }

DWORD RWinFloatWindow::FloatStyle() const { return FloatWindowStyle(Attributes(), hasCaption_ != 0, NewShell()); }

// The border sizes must be set before the caption height, which uses borderHeight_. With a system
// caption of 19 and a border of 1, (19 + 1) * 54 / 100 gives 10 in whole numbers, and 4.00 adds 2
// for a caption of 12.
void RWinFloatWindow::ComputeMetrics(DWORD style) {
    if (docked_) {
        borderWidth_ = borderHeight_ = frameWidth_ = frameHeight_ = 0;
    } else {
        borderWidth_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CXBORDER));
        borderHeight_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CYBORDER));
        if (style & WS_THICKFRAME) {
            frameWidth_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CXFRAME));
            frameHeight_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CYFRAME));
        } else if (style & WS_BORDER) {
            // A frame as thin as the border is what HitTest later recognises as having no resize
            // edge.
            frameWidth_ = borderWidth_;
            frameHeight_ = borderHeight_;
        } else {
            frameWidth_ = frameHeight_ = 0;
        }
    }
    captionHeight_ = 0;
    if (hasCaption_)
        captionHeight_ = static_cast<std::int16_t>((GetSystemMetrics(SM_CYCAPTION) + borderHeight_) * 54 / 100 +
                                                   (NewShell() ? 2 : 0));
}

void RWinFloatWindow::Create(const RRect16& rect, const RString& title) {
    title_ = title;
    // Frameless windows (the byte after the zoom byte) have no caption and count as docked.
    if (Attributes().dockedWhenShown) {
        hasCaption_ = 0;
        docked_ = 1;
    }
    // Measured before the base creates the window, because FloatFrameFor needs these sizes to turn
    // the requested content rectangle into a window rectangle.
    ComputeMetrics(FloatStyle());
    if (docked_ && Attributes().dockedWhenShown) frameWidth_ = frameHeight_ = 0;
    if (captionHeight_ > 0) {
        LOGFONTA font{};
        const HGDIOBJ system = GetStockObject(NewShell() ? DEFAULT_GUI_FONT : ANSI_VAR_FONT);
        if (system && GetObjectA(system, sizeof font, &font) > 0) {
            // Width 0 lets the system choose the width that suits the new height. The positive
            // height is a cell height, so a line of text fits in the caption less one border. If
            // no font can be made, captionFont_ stays null and DrawCaption uses the context's own
            // font.
            font.lfWidth = 0;
            font.lfHeight = captionHeight_ - borderHeight_;
            captionFont_ = CreateFontIndirectA(&font);
        }
    }
    RWinWindow::Create(rect, title);
    metricsReady_ = 1;
    // Sizes measured before the window existed are measured again now that it answers WM_NCCALCSIZE.
    if (Handle()) SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// The inverse of ClientFor. With a frame of 4 and a caption of 12, content at (100, 100, 300, 200)
// needs the window (96, 84, 304, 204), and ClientFor leads back to the content. A change to one
// must be made in the other.
RECT RWinFloatWindow::FloatFrameFor(const RRect16& rect) const {
    return RECT{rect.left - frameWidth_, rect.top - frameHeight_ - captionHeight_, rect.right + frameWidth_,
                rect.bottom + frameHeight_};
}

RECT RWinFloatWindow::ClientFor(const RECT& window) const {
    RECT client{window.left + frameWidth_, window.top + frameHeight_ + captionHeight_, window.right - frameWidth_,
                window.bottom - frameHeight_};
    // A window smaller than its frame gets an empty client area and not an inverted one: 6 pixels
    // wide with a frame of 4 gives left 4 and right 2, and right is raised to 4.
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
    return client;
}

void RWinFloatWindow::SetTitle(const RString& title) {
    // The window's own text rule (a path shows its file name) decides what is stored.
    RWinWindow::SetTitle(title);
    RString255 shown;
    // The qualified call is needed: this class's own GetTitle would only return the old title_.
    RWinWindow::GetTitle(shown);
    title_ = shown;
    // The system does not draw this caption, so a new title shows only after the non-client area
    // is painted again.
    if (Handle()) RedrawNonClient(Handle());
}

void RWinFloatWindow::GetTitle(RString& title) { title = title_; }

// Docking clears all the sizes, so ClientFor returns the whole window rectangle. Floating again
// takes the sizing frame's sizes and restores the caption; as in ComputeMetrics, borderHeight_ has
// to be set before the caption height is worked out.
void RWinFloatWindow::SwitchParent(bool toFrame) {
    RWinWindow::SwitchParent(toFrame);
    docked_ = toFrame ? 1 : 0;
    hasCaption_ = toFrame ? 0 : 1;
    if (toFrame) {
        borderWidth_ = borderHeight_ = frameWidth_ = frameHeight_ = 0;
    } else {
        frameWidth_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CXFRAME));
        frameHeight_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CYFRAME));
        borderWidth_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CXBORDER));
        borderHeight_ = static_cast<std::int16_t>(GetSystemMetrics(SM_CYBORDER));
    }
    captionHeight_ = hasCaption_ ? static_cast<std::int16_t>((GetSystemMetrics(SM_CYCAPTION) + borderHeight_) * 54 /
                                                                 100 + (NewShell() ? 2 : 0))
                                 : 0;
}

RECT RWinFloatWindow::WindowBounds() const {
    RECT window{};
    if (Handle()) GetWindowRect(Handle(), &window);
    return window;
}

// Screen coordinates, as for the boxes derived from it; painting shifts them to the window's
// origin. Empty while docked or without a caption, which makes the boxes empty too.
RECT RWinFloatWindow::CaptionRect() const {
    if (captionHeight_ <= 0) return RECT{};
    const RECT w = WindowBounds();
    return RECT{w.left + frameWidth_, w.top + frameHeight_, w.right - frameWidth_, w.top + frameHeight_ + captionHeight_};
}

RECT RWinFloatWindow::LeftBoxRect() const {
    const RECT c = CaptionRect();
    if (c.bottom <= c.top) return RECT{};
    // A square as high as the caption. For a caption at (100, 50) of height 12, 4.00 shrinks it to
    // (101, 51, 111, 61), while earlier systems get (99, 49, 112, 62), whose outline overlaps the
    // frame's line.
    RECT box{c.left, c.top, c.left + captionHeight_, c.top + captionHeight_};
    if (NewShell()) return RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    return RECT{box.left - 1, box.top - 1, box.right, box.bottom};
}

RECT RWinFloatWindow::CloseBoxRect() const {
    const RECT c = CaptionRect();
    // Exists on 4.00 only. Whether the window is closable is not checked here, so callers test the
    // attribute first.
    if (c.bottom <= c.top || !NewShell()) return RECT{};
    return RECT{c.right - captionHeight_, c.top, c.right, c.bottom};
}

RECT RWinFloatWindow::ZoomBoxRect() const {
    const RECT c = CaptionRect();
    if (c.bottom <= c.top) return RECT{};
    // On 4.00 this is the second square from the right, and the place of the close box stays
    // reserved even if the window has none. Earlier systems put it at the right end, one pixel
    // over the frame's line.
    if (NewShell()) return RECT{c.right - 2 * captionHeight_, c.top, c.right - captionHeight_, c.bottom};
    return RECT{c.right - captionHeight_, c.top - 1, c.right + 1, c.bottom};
}

// Splits the window into the edge bands outside `inner` and the caption with its boxes inside it.
// A false result and HTNOWHERE both end with the default procedure, through NonClientMessage.
bool RWinFloatWindow::HitTest(POINT screen, LRESULT& code) const {
    const RECT w = WindowBounds();
    const RECT inner{w.left + frameWidth_, w.top + frameHeight_, w.right - frameWidth_, w.bottom - frameHeight_};
    if (!Inside(inner, screen)) {
        if (!Attributes().resizable || (frameWidth_ == borderWidth_ && frameHeight_ == borderHeight_) || docked_)
            return false;
        const int x = screen.x - w.left;
        const int y = screen.y - w.top;
        const int width = w.right - w.left;
        const int height = w.bottom - w.top;
        // The corners reach along both edges that meet there. In a window 200 wide with a frame of
        // 4, the point (185, 2) is in the top band and past 180, so it is HTTOPRIGHT; (2, 15) is
        // in the left band but above 20, so it is HTTOPLEFT.
        if (y < frameHeight_) {
            code = x < kCornerLength ? HTTOPLEFT : x >= width - kCornerLength ? HTTOPRIGHT : HTTOP;
        } else if (y >= height - frameHeight_) {
            code = x < kCornerLength ? HTBOTTOMLEFT : x >= width - kCornerLength ? HTBOTTOMRIGHT : HTBOTTOM;
        } else if (x < frameWidth_) {
            code = y < kCornerLength ? HTTOPLEFT : y >= height - kCornerLength ? HTBOTTOMLEFT : HTLEFT;
        } else {
            code = y < kCornerLength ? HTTOPRIGHT : y >= height - kCornerLength ? HTBOTTOMRIGHT : HTRIGHT;
        }
        return true;
    }
    // The live style is read because it can differ from the computed one; FloatStyle serves only
    // while there is no window.
    const DWORD style = Handle() ? static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)) : FloatStyle();
    // The boxes lie within the caption, so they are tested before it; otherwise a press on a box
    // would count as a press on the caption.
    if ((style & WS_SYSMENU) && Inside(LeftBoxRect(), screen)) {
        code = HTSYSMENU;
    } else if (Attributes().closable && Inside(CloseBoxRect(), screen)) {
        code = HTCLOSE;
    } else if ((style & WS_MAXIMIZEBOX) && Inside(ZoomBoxRect(), screen)) {
        code = HTZOOM;
    } else if (Inside(CaptionRect(), screen)) {
        code = HTCAPTION;
    } else {
        code = HTNOWHERE;
    }
    return true;
}

// The caller must have selected the drawing font into `dc`, since the widths are measured with it.
// A null title counts as empty.
std::string FitCaptionTitle(HDC dc, const char* title, int width) {
    std::string text = title ? title : "";
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (extent.cx <= width) return text;
    // Takes off one byte at a time and measures with the dots included, so "Palette" is tried as
    // "Palett...", then "Palet...". When even the dots are too wide they are returned anyway.
    while (!text.empty()) {
        text.pop_back();
        const std::string cut = text + "...";
        GetTextExtentPoint32A(dc, cut.c_str(), static_cast<int>(cut.size()), &extent);
        if (extent.cx <= width) return cut;
    }
    return "...";
}

RECT RWinFloatWindow::CaptionTextRect() const {
    RECT text = CaptionRect();
    if (text.bottom <= text.top) return text;
    const DWORD style = Handle() ? static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)) : FloatStyle();
    const RWindowAttributes& a = Attributes();
    if (!NewShell() && (a.closable || a.togglesFloating)) text.left = LeftBoxRect().right;
    if (NewShell() && a.closable) text.right = CloseBoxRect().left;
    // The minimum keeps whichever limit is further left. With the caption ending at 300 and a
    // height of 12, the close box on 4.00 starts at 288 and the zoom box at 276, so the text ends
    // at 276.
    if (style & WS_MAXIMIZEBOX) text.right = std::min(text.right, ZoomBoxRect().left);
    return text;
}

namespace {

void Fill(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

RECT Offset(RECT rect, int dx, int dy) { return RECT{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy}; }

// LineTo leaves out the end point, so callers pass a coordinate one past the last pixel. The old
// pen is selected back first because a pen still selected into a context must not be deleted.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color, int width) {
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

// A raised face has white at the top and left and shadow one pixel inside the bottom and right;
// 4.00 adds a black outer line there. A pressed face has only shadow at the top and left. The box
// is in the context's coordinates, not the screen's.
void RWinFloatWindow::DrawBoxFace(HDC dc, const RECT& box, bool pressed) {
    Fill(dc, box, GetSysColor(COLOR_BTNFACE));
    const COLORREF black = RGB(0, 0, 0);
    if (pressed) {
        Line(dc, box.left, box.bottom - 1, box.left, box.top, GetSysColor(COLOR_BTNSHADOW), 1);
        Line(dc, box.left, box.top, box.right, box.top, GetSysColor(COLOR_BTNSHADOW), 1);
        return;
    }
    Line(dc, box.left, box.bottom - 1, box.left, box.top, RGB(255, 255, 255), 1);
    Line(dc, box.left, box.top, box.right - 1, box.top, RGB(255, 255, 255), 1);
    Line(dc, box.left + 1, box.bottom - 2, box.right - 2, box.bottom - 2, GetSysColor(COLOR_BTNSHADOW), 1);
    Line(dc, box.right - 2, box.top + 1, box.right - 2, box.bottom - 1, GetSysColor(COLOR_BTNSHADOW), 1);
    if (NewShell()) {
        Line(dc, box.left, box.bottom - 1, box.right, box.bottom - 1, black, 1);
        Line(dc, box.right - 1, box.top, box.right - 1, box.bottom, black, 1);
    }
}

void RWinFloatWindow::DrawCaption(HDC dc, const RECT& window) {
    // A window context has its origin at the window's top left corner, so each screen rectangle is
    // shifted by the window's position before drawing.
    const RECT caption = Offset(CaptionRect(), -window.left, -window.top);
    if (caption.bottom <= caption.top) return;
    const bool active = Win32ShellState().applicationActive;
    Fill(dc, caption, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT text = Offset(CaptionTextRect(), -window.left, -window.top);
    // Selected before FitCaptionTitle, which measures with it, and selected back at the end so
    // that the font can be deleted later.
    HGDIOBJ oldFont = captionFont_ ? SelectObject(dc, captionFont_) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The 4 pixels are the 2 left free on each side by `inset` below, so the shortened title fits
    // the rectangle it is drawn in.
    const std::string shown = FitCaptionTitle(dc, title_.CStr(), text.right - text.left - 4);
    RECT inset{text.left + 2, text.top, text.right - 2, text.bottom};
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &inset,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | (NewShell() ? DT_LEFT : DT_CENTER));
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    if (oldFont) SelectObject(dc, oldFont);
    const RWindowAttributes& a = Attributes();
    const COLORREF black = RGB(0, 0, 0);
    if (!NewShell() && (a.closable || a.togglesFloating)) {
        const RECT box = Offset(LeftBoxRect(), -window.left, -window.top);
        Fill(dc, box, RGB(255, 255, 255));
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const int mid = (box.top + box.bottom) / 2;
        Line(dc, box.left + 3, mid, box.right - 3, mid, black, 1);
    }
    if (NewShell() && a.closable) {
        const RECT box = Offset(CloseBoxRect(), -window.left, -window.top);
        DrawBoxFace(dc, box, false);
        // A quarter of the box as margin, but at least 3: a box of 12 gets 3, a box of 20 gets 5.
        const int inset2 = std::max(3, static_cast<int>(box.right - box.left) / 4);
        Line(dc, box.left + inset2, box.top + inset2, box.right - inset2, box.bottom - inset2, black, 2);
        Line(dc, box.right - inset2, box.top + inset2, box.left + inset2, box.bottom - inset2, black, 2);
    }
    if (GetWindowLongA(Handle(), GWL_STYLE) & WS_MAXIMIZEBOX) {
        const RECT box = Offset(ZoomBoxRect(), -window.left, -window.top);
        DrawBoxFace(dc, box, false);
        const int inset3 = std::max(3, static_cast<int>(box.right - box.left) / 4);
        if (NewShell()) {
            RECT glyph{box.left + inset3, box.top + inset3, box.right - inset3, box.bottom - inset3};
            FrameRect(dc, &glyph, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            Line(dc, glyph.left, glyph.top + 1, glyph.right, glyph.top + 1, black, 1);
        } else {
            // A triangle up, or down while zoomed.
            const bool zoomed = ZoomState() == 2;
            const int cx = (box.left + box.right) / 2;
            // Three rows of 7, 5 and 3 pixels. They climb from the bottom margin for the upward
            // triangle and descend from the top margin for the downward one.
            for (int i = 0; i < 3; ++i) {
                const int y = zoomed ? box.top + inset3 + i : box.bottom - inset3 - i;
                Line(dc, cx - 3 + i, y, cx + 4 - i, y, black, 1);
            }
        }
    }
    if (!NewShell()) Line(dc, caption.left, caption.bottom - 1, caption.right, caption.bottom - 1, black, 1);
}

void RWinFloatWindow::PaintNonClient(WPARAM region) {
    // The default painting comes first, so that the frame and caption drawn here cover it.
    DefWindowProcA(Handle(), WM_NCPAINT, region, 0);
    RECT window = WindowBounds();
    if (NewShell()) {
        DrawDialogFrame(Handle(), false, 1);
    } else {
        HDC dc = GetWindowDC(Handle());
        if (!dc) return;
        const int w = window.right - window.left;
        const int h = window.bottom - window.top;
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        // The four bands overlap at the corners, which does no harm in one colour. The black lines
        // come after them: one around the window, one on the innermost pixel of the bands, at 3
        // for a frame of 4.
        Fill(dc, RECT{0, 0, w, frameHeight_}, face);
        Fill(dc, RECT{0, h - frameHeight_, w, h}, face);
        Fill(dc, RECT{0, 0, frameWidth_, h}, face);
        Fill(dc, RECT{w - frameWidth_, 0, w, h}, face);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RECT outside{0, 0, w, h};
        FrameRect(dc, &outside, black);
        RECT inner{frameWidth_ - 1, frameHeight_ - 1, w - frameWidth_ + 1, h - frameHeight_ + 1};
        FrameRect(dc, &inner, black);
        ReleaseDC(Handle(), dc);
    }
    // A minimised window has no caption of this kind to draw.
    if (IsIconic(Handle())) return;
    HDC dc = GetWindowDC(Handle());
    if (!dc) return;
    DrawCaption(dc, window);
    ReleaseDC(Handle(), dc);
}

// False does not mean that nothing happened: WM_NCLBUTTONUP records the button here and still goes
// on to FloatWindowProc's own case.
bool RWinFloatWindow::NonClientMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_NCPAINT:
        // While docked or while a control is tracked, the message is claimed without painting
        // anything. Before the metrics are ready it is left to the default procedure.
        if (Win32InputState().trackingControl || docked_ || !metricsReady_) {
            result = 0;
            return docked_ || Win32InputState().trackingControl;
        }
        PaintNonClient(wParam);
        result = 0;
        return true;
    case WM_NCCALCSIZE: {
        if (!metricsReady_ || IsIconic(Handle()) || !lParam) return false;
        // With a nonzero wParam the first rectangle of the parameter block is the proposed window
        // rectangle; otherwise lParam points to a plain one. Both are turned into the client
        // rectangle in place.
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        *rect = ClientFor(*rect);
        // Asks for a full repaint after a size change, since the caption's boxes and text depend
        // on the width.
        result = WVR_REDRAW;
        return true;
    }
    case WM_NCHITTEST: {
        if (!metricsReady_) return false;
        LRESULT code = HTNOWHERE;
        if (!HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, code)) return false;
        // Lets the default procedure tell client points from the rest.
        if (code == HTNOWHERE) return false;
        result = code;
        return true;
    }
    // wParam holds the code HitTest gave. Claiming the message keeps the system from starting its
    // own move or size loop, and a double click is passed on as a press.
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        Win32InputState().leftButtonDown = true;
        Press(static_cast<LRESULT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        result = 0;
        return true;
    case WM_NCLBUTTONUP:
        Win32InputState().leftButtonDown = false;
        return false;
    case WM_MOUSEMOVE: {
        if (!pressedPart_) return false;
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Non-client messages carry screen coordinates but this one carries client coordinates,
        // and Move expects the screen's.
        ClientToScreen(Handle(), &point);
        Move(point);
        result = 0;
        return true;
    }
    case WM_LBUTTONUP:
        if (!pressedPart_) return false;
        Win32InputState().leftButtonDown = false;
        Release();
        result = 0;
        return true;
    default: return false;
    }
}

// The order of the stages is part of the behaviour: activation and painting are settled before the
// shared code sees the message, and a window with no framework object gets only default handling
// after it. `native` can be null, so each use tests it.
LRESULT CALLBACK FloatWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RWin32ShellState& shell = Win32ShellState();
    switch (message) {
    case WM_MOUSEACTIVATE:
        // Palettes never take the activation: the document window keeps it.
        if (!shell.applicationActive && shell.frame) SetActiveWindow(shell.frame);
        // Raises the palette without activating it. The result below also refuses activation, but
        // the click itself is still delivered.
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateWindow(window);
        return MA_NOACTIVATE;
    // TRUE lets the change go ahead, while skipping the default procedure keeps it from drawing a
    // system title bar over this caption.
    case WM_NCACTIVATE: return TRUE;
    case WM_PAINT:
        if (Win32InputState().popupTracking) {
            // The area must be marked valid even though nothing is drawn, or the system would keep
            // sending WM_PAINT.
            ValidateRect(window, nullptr);
            return 0;
        }
        break;
    default: break;
    }
    LRESULT result = 0;
    if (HandleWindowMessage(window, message, wParam, lParam, result)) return result;
    RWinFloatWindow* native = FloatOf(window);
    if (!FindWindowObject(window)) return DefWindowProcA(window, message, wParam, lParam);
    if (native && message == WM_SYSCOMMAND) {
        // The system uses the low four bits of wParam for itself, so they are masked off before
        // comparing.
        const WPARAM command = wParam & 0xFFF0;
        // Toggles only when the request differs from the present state: maximising a zoomed
        // palette or restoring one that is not zoomed does nothing, yet the command is still
        // consumed.
        if (command == SC_MAXIMIZE || command == SC_RESTORE) {
            // A palette's zoom is the framework's: the system never maximises it.
            if ((command == SC_MAXIMIZE) != native->IsZoomedPalette()) native->ToggleZoom();
            return 0;
        }
    }
    if (HandleColorMessage(result, window, message, wParam, lParam)) return result;
    // The default procedure would destroy the window, so a close request that gets this far is
    // dropped.
    if (message == WM_CLOSE) return 0;
    if (native && native->NonClientMessage(message, wParam, lParam, result)) return result;
    switch (message) {
    // Arrives here after NonClientMessage has cleared the button flag. The target is the window's
    // own target, or the window itself when it has none.
    case WM_NCLBUTTONUP:
        if (RWindow* object = FindWindowObject(window); object && Application())
            Application()->SetTarget(object->GetTarget() ? object->GetTarget() : object);
        return 0;
    case WM_COMMAND:
        // The window menu's system commands.
        if (LOWORD(wParam) >= 0xF000) {
            if (native) native->SetMenuOpen(false);
            // Sent through this procedure again, so that a maximise or restore chosen from the
            // menu reaches the zoom handling above.
            return SendMessageA(window, WM_SYSCOMMAND, LOWORD(wParam), 0);
        }
        break;
    case WM_NCRBUTTONDOWN:
        Win32InputState().rightButtonDown = true;
        return 0;
    // The context menu opens on release, and only over the caption; elsewhere the default
    // procedure gets the message.
    case WM_NCRBUTTONUP:
        Win32InputState().rightButtonDown = false;
        if (wParam == static_cast<WPARAM>(HTCAPTION)) {
            ShowWindowContextMenu(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: return HandlePaletteMessage(window, message, wParam);
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
