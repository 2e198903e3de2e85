#include "platform/win32/float_window.h"

#include <algorithm>
#include <vector>

#include "framework/windows/window.h"
#include "platform/win32/events.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window_table.h"

namespace {

// Corners of the resize edges reach this far along each edge.
constexpr int kCornerLength = 20;

bool Inside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// The live frames: a window's messages reach its frame while it is being
// made, before the framework window holds it.
std::vector<RWinFloatWindow*>& LiveFrames() {
    static std::vector<RWinFloatWindow*> frames;
    return frames;
}

RWinFloatWindow* FloatOf(HWND window) {
    for (RWinFloatWindow* frame : LiveFrames())
        if (frame->Handle() == window) return frame;
    return nullptr;
}

}  // namespace

DWORD FloatWindowStyle(const RWindowAttributes& attributes, bool hasCaption, bool newShell) {
    DWORD style = hasCaption ? WS_POPUP | WS_CAPTION : WS_POPUP | WS_BORDER;
    if (attributes.resizable || newShell) style |= WS_THICKFRAME;
    if (attributes.hasZoomBox) style |= WS_MAXIMIZEBOX;
    if (attributes.closable && (!newShell || attributes.hasZoomBox || attributes.togglesFloating)) style |= WS_SYSMENU;
    return style;
}

namespace {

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

RWinFloatWindow::~RWinFloatWindow() {
    Destroy();
    std::vector<RWinFloatWindow*>& frames = LiveFrames();
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    if (captionFont_) DeleteObject(captionFont_);
}

RWinWindow* NewWin32FloatWindow(const RWindowAttributes& attributes, RWindow& window) {
    return new RWinFloatWindow(attributes, window);
}

bool RWinFloatWindow::NewShell() const { return Win32ShellState().windowsVersion >= 400; }

DWORD RWinFloatWindow::FloatStyle() const { return FloatWindowStyle(Attributes(), hasCaption_ != 0, NewShell()); }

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
    ComputeMetrics(FloatStyle());
    if (docked_ && Attributes().dockedWhenShown) frameWidth_ = frameHeight_ = 0;
    if (captionHeight_ > 0) {
        LOGFONTA font{};
        const HGDIOBJ system = GetStockObject(NewShell() ? DEFAULT_GUI_FONT : ANSI_VAR_FONT);
        if (system && GetObjectA(system, sizeof font, &font) > 0) {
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

RECT RWinFloatWindow::FloatFrameFor(const RRect16& rect) const {
    return RECT{rect.left - frameWidth_, rect.top - frameHeight_ - captionHeight_, rect.right + frameWidth_,
                rect.bottom + frameHeight_};
}

RECT RWinFloatWindow::ClientFor(const RECT& window) const {
    RECT client{window.left + frameWidth_, window.top + frameHeight_ + captionHeight_, window.right - frameWidth_,
                window.bottom - frameHeight_};
    if (client.right < client.left) client.right = client.left;
    if (client.bottom < client.top) client.bottom = client.top;
    return client;
}

void RWinFloatWindow::SetTitle(const RString& title) {
    // The window's own text rule (a path shows its file name) decides what is stored.
    RWinWindow::SetTitle(title);
    RString255 shown;
    RWinWindow::GetTitle(shown);
    title_ = shown;
    if (Handle()) RedrawNonClient(Handle());
}

void RWinFloatWindow::GetTitle(RString& title) { title = title_; }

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

RECT RWinFloatWindow::CaptionRect() const {
    if (captionHeight_ <= 0) return RECT{};
    const RECT w = WindowBounds();
    return RECT{w.left + frameWidth_, w.top + frameHeight_, w.right - frameWidth_, w.top + frameHeight_ + captionHeight_};
}

RECT RWinFloatWindow::LeftBoxRect() const {
    const RECT c = CaptionRect();
    if (c.bottom <= c.top) return RECT{};
    RECT box{c.left, c.top, c.left + captionHeight_, c.top + captionHeight_};
    if (NewShell()) return RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    return RECT{box.left - 1, box.top - 1, box.right, box.bottom};
}

RECT RWinFloatWindow::CloseBoxRect() const {
    const RECT c = CaptionRect();
    if (c.bottom <= c.top || !NewShell()) return RECT{};
    return RECT{c.right - captionHeight_, c.top, c.right, c.bottom};
}

RECT RWinFloatWindow::ZoomBoxRect() const {
    const RECT c = CaptionRect();
    if (c.bottom <= c.top) return RECT{};
    if (NewShell()) return RECT{c.right - 2 * captionHeight_, c.top, c.right - captionHeight_, c.bottom};
    return RECT{c.right - captionHeight_, c.top - 1, c.right + 1, c.bottom};
}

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
    const DWORD style = Handle() ? static_cast<DWORD>(GetWindowLongA(Handle(), GWL_STYLE)) : FloatStyle();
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

bool RWinFloatWindow::NonClientMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_NCCALCSIZE: {
        if (!metricsReady_ || IsIconic(Handle()) || !lParam) return false;
        RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        *rect = ClientFor(*rect);
        result = WVR_REDRAW;
        return true;
    }
    case WM_NCHITTEST: {
        if (!metricsReady_) return false;
        LRESULT code = HTNOWHERE;
        if (!HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, code)) return false;
        if (code == HTNOWHERE) return false;
        result = code;
        return true;
    }
    default: return false;
    }
}

LRESULT CALLBACK FloatWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RWin32ShellState& shell = Win32ShellState();
    switch (message) {
    case WM_MOUSEACTIVATE:
        // Palettes never take the activation: the document window keeps it.
        if (!shell.applicationActive && shell.frame) SetActiveWindow(shell.frame);
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateWindow(window);
        return MA_NOACTIVATE;
    case WM_NCACTIVATE: return TRUE;
    case WM_PAINT:
        if (Win32InputState().popupTracking) {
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
    if (HandleColorMessage(result, window, message, wParam, lParam)) return result;
    if (message == WM_CLOSE) return 0;
    if (native && native->NonClientMessage(message, wParam, lParam, result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}
