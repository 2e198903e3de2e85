// The floating frame's pointer tracking: presses on the caption, the edges
// and the boxes, the drag with its XOR outline on the screen, the limits and
// snapping of the new outline, and the release.

#include <algorithm>

#include "core/ptr_list.h"
#include "framework/handlers/application.h"
#include "framework/windows/window.h"
#include "platform/win32/float_window.h"
#include "platform/win32/keys.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window_table.h"

namespace {

// A second press on the same part within this many ticks is a double click.
constexpr std::uint32_t kDoubleClickTicks = 60;
// Snapping reaches this far; the reachable area is the screen less this much each side.
constexpr std::int16_t kSnapMargin = 16;
constexpr int kReachableInset = 8;
// Zoom events of the framework: the window becomes zoomed (9) or returns (8).
constexpr int kZoomedEvent = 9;
constexpr int kUnzoomedEvent = 8;

// The eight border and corner codes. Press starts a resizing drag on them and Release drops the
// zoomed state for them; the caption is left out because moving the window keeps that state.
bool IsEdge(LRESULT part) {
    return part == HTLEFT || part == HTRIGHT || part == HTTOP || part == HTTOPLEFT || part == HTTOPRIGHT ||
           part == HTBOTTOM || part == HTBOTTOMLEFT || part == HTBOTTOMRIGHT;
}


}  // namespace

// Inverts four bars on the screen itself, so drawing the same rectangle a second time restores the
// pixels. Calls must therefore come in pairs with an unchanged rectangle: Press draws the first
// outline, Move erases the old one and draws the next, and Release erases the last. An unpaired
// call leaves a ghost on the desktop.
void RWinFloatWindow::DrawOutline(const RECT& r) const {
    HDC screen = GetDC(nullptr);
    if (!screen) return;
    const HGDIOBJ old = SelectObject(screen, GetStockObject(DKGRAY_BRUSH));
    // Three borders thick, and at least 3 pixels where the border width is 0.
    const int tx = 3 * std::max<int>(1, borderWidth_);
    const int ty = 3 * std::max<int>(1, borderHeight_);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    PatBlt(screen, r.left, r.top, width, ty, PATINVERT);
    PatBlt(screen, r.left, r.bottom - ty, width, ty, PATINVERT);
    // The side bars lie between the top and bottom bars. If they overlapped, the corners would be
    // inverted twice and vanish. With a height of 100 and ty of 3 they cover 94 rows, starting 3
    // below the top.
    PatBlt(screen, r.left, r.top + ty, tx, height - 2 * ty, PATINVERT);
    PatBlt(screen, r.right - tx, r.top + ty, tx, height - 2 * ty, PATINVERT);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
}

// Works from the window's real bounds and the whole travel since the press, not from the previous
// outline, so earlier snaps and limits don't add up. This relies on the window staying where it is
// until Release.
RECT RWinFloatWindow::NewOutline() const {
    RECT window = WindowBounds();
    const LONG dx = currentPoint_.x - pressPoint_.x;
    const LONG dy = currentPoint_.y - pressPoint_.y;
    if (pressedPart_ == HTCAPTION) {
        RECT r{window.left + dx, window.top + dy, window.right + dx, window.bottom + dy};
        const RECT area{kReachableInset, kReachableInset, GetSystemMetrics(SM_CXSCREEN) - kReachableInset,
                        GetSystemMetrics(SM_CYSCREEN) - kReachableInset};
        const LONG w = r.right - r.left;
        const LONG h = r.bottom - r.top;
        // Keeps the outline within reach of the pointer. On a screen 1024 wide the area runs from
        // 8 to 1016: a left edge of 1100 comes back to 1016, and a window 200 wide at -300 is put
        // at -192, so its right edge is at 8.
        if (r.left > area.right) r.left = area.right;
        if (r.left + w < area.left) r.left = area.left - w;
        if (r.top > area.bottom) r.top = area.bottom;
        if (r.top + h < area.top) r.top = area.top - h;
        r.right = r.left + w;
        r.bottom = r.top + h;
        RRect16 moved = ToRect16(r);
        bool snapped = false;
        // The list counts from 1. The first visible, undocked frame that takes the snap ends the
        // search; the MDI client and then the screen are tried when none does.
        for (std::int32_t i = 1; gWindowList && i <= gWindowList->Count() && !snapped; ++i) {
            auto* other = static_cast<RWindow*>(gWindowList->At(i));
            auto* frame = other ? dynamic_cast<RWinFloatWindow*>(other->NativeWindow()) : nullptr;
            if (!frame || frame == this || frame->IsDocked() || !frame->IsVisible() || !frame->Handle()) continue;
            RECT theirs{};
            GetWindowRect(frame->Handle(), &theirs);
            snapped = moved.SnapTo(ToRect16(theirs), kSnapMargin);
        }
        if (!snapped) {
            RRect16 client;
            Win32GetMDIClientRect(client);
            const HWND mdi = Win32ShellState().mdiClient;
            if (mdi) {
                // Moves the client rectangle to screen coordinates with its size unchanged, to
                // match the outline. RRect16 takes top, left, bottom, right, unlike RECT.
                POINT corner{client.left, client.top};
                ClientToScreen(mdi, &corner);
                client = RRect16{static_cast<std::int16_t>(corner.y), static_cast<std::int16_t>(corner.x),
                                 static_cast<std::int16_t>(corner.y + client.bottom - client.top),
                                 static_cast<std::int16_t>(corner.x + client.right - client.left)};
                snapped = moved.SnapTo(client, -kSnapMargin);
            }
        }
        if (!snapped) {
            const RRect16 screen{0, 0, static_cast<std::int16_t>(GetSystemMetrics(SM_CYSCREEN)),
                                 static_cast<std::int16_t>(GetSystemMetrics(SM_CXSCREEN))};
            moved.SnapTo(screen, -kSnapMargin);
        }
        return ToRect(moved);
    }
    RECT r = window;
    // A corner code appears in one horizontal and one vertical test, so it moves two sides; a
    // plain edge moves one.
    if (pressedPart_ == HTLEFT || pressedPart_ == HTTOPLEFT || pressedPart_ == HTBOTTOMLEFT) r.left += dx;
    if (pressedPart_ == HTRIGHT || pressedPart_ == HTTOPRIGHT || pressedPart_ == HTBOTTOMRIGHT) r.right += dx;
    if (pressedPart_ == HTTOP || pressedPart_ == HTTOPLEFT || pressedPart_ == HTTOPRIGHT) r.top += dy;
    if (pressedPart_ == HTBOTTOM || pressedPart_ == HTBOTTOMLEFT || pressedPart_ == HTBOTTOMRIGHT) r.bottom += dy;
    // The content size within the tracking limits (never negative, never past 32,767).
    LONG width = (r.right - r.left) - 2 * frameWidth_;
    LONG height = (r.bottom - r.top) - 2 * frameHeight_ - captionHeight_;
    MINMAXINFO limits{};
    // These defaults stand when there is no handle or the window's answer leaves them alone. The
    // limits are compared with the content size, without frame and caption.
    limits.ptMinTrackSize = POINT{0, 0};
    limits.ptMaxTrackSize = POINT{32767, 32767};
    if (Handle()) SendMessageA(Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const LONG minimumWidth = std::max<LONG>(0, limits.ptMinTrackSize.x);
    const LONG minimumHeight = std::max<LONG>(0, limits.ptMinTrackSize.y);
    // A maximum below the minimum is raised to it, since std::clamp needs an ordered range: 120
    // and 100 become 120 and 120.
    const LONG maximumWidth = std::clamp<LONG>(limits.ptMaxTrackSize.x, minimumWidth, 32767);
    const LONG maximumHeight = std::clamp<LONG>(limits.ptMaxTrackSize.y, minimumHeight, 32767);
    width = std::clamp(width, minimumWidth, maximumWidth);
    height = std::clamp(height, minimumHeight, maximumHeight);
    const LONG outerWidth = width + 2 * frameWidth_;
    const LONG outerHeight = height + 2 * frameHeight_ + captionHeight_;
    // The side opposite the dragged one stays fixed. With a frame width of 4, pulling the left
    // edge of a window from 100 to 300 right by 250 gives a content width of -58; that becomes 0,
    // the outer width 8 and the left edge 292.
    if (pressedPart_ == HTLEFT || pressedPart_ == HTTOPLEFT || pressedPart_ == HTBOTTOMLEFT) {
        r.left = r.right - outerWidth;
    } else {
        r.right = r.left + outerWidth;
    }
    if (pressedPart_ == HTTOP || pressedPart_ == HTTOPLEFT || pressedPart_ == HTTOPRIGHT) {
        r.top = r.bottom - outerHeight;
    } else {
        r.bottom = r.top + outerHeight;
    }
    return r;
}

// Records the pressed part for Move and Release, which do nothing while it is 0, and starts the
// drag or the press of a box.
void RWinFloatWindow::Press(LRESULT part, POINT screen) {
    if (IsInModalState()) return;
    const std::uint32_t now = Win32CurrentTicks();
    // A press on the system box less than 10 ticks after its menu closed is dropped; a tick of 0
    // means that no closing is recorded.
    if (part == HTSYSMENU && now - menuClosedTick_ < 10 && menuClosedTick_) return;
    if (part == pressedPart_ && now - pressTick_ < kDoubleClickTicks && part == HTSYSMENU && Attributes().closable) {
        pressedPart_ = 0;
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
        return;
    }
    pressedPart_ = part;
    pressTick_ = now;
    partDown_ = 1;
    RWin32ShellState& shell = Win32ShellState();
    if (part == HTCAPTION || IsEdge(part)) {
        // While the application is inactive, the press activates the frame instead of dragging,
        // and the cleared part makes Move and Release ignore what follows.
        if (!shell.applicationActive) {
            if (shell.frame) SetActiveWindow(shell.frame);
            pressedPart_ = 0;
            return;
        }
        // Raised before the outline is drawn, as a later change of order could repaint over
        // inverted pixels.
        SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        pressPoint_ = currentPoint_ = screen;
        dragging_ = 1;
        outline_ = WindowBounds();
        DrawOutline(outline_);
        SetCapture(Handle());
        return;
    }
    if (part == HTZOOM || part == HTCLOSE) {
        RedrawNonClient(Handle());
        SetCapture(Handle());
    }
}

void RWinFloatWindow::Move(POINT screen) {
    if (!pressedPart_) return;
    LRESULT over = HTNOWHERE;
    HitTest(screen, over);
    // Follows the pointer, so sliding off a box before letting go cancels it in Release.
    partDown_ = over == pressedPart_ ? 1 : 0;
    if (!dragging_ || GetCapture() != Handle()) return;
    if (screen.x == currentPoint_.x && screen.y == currentPoint_.y) return;
    // The old outline must be erased before outline_ changes, or its rectangle is lost.
    DrawOutline(outline_);
    currentPoint_ = screen;
    outline_ = NewOutline();
    DrawOutline(outline_);
}

void RWinFloatWindow::Release() {
    if (!pressedPart_) return;
    // The part is saved and cleared before ReleaseCapture, which notifies the window at once; a
    // nested call then finds nothing pressed.
    const LRESULT part = pressedPart_;
    pressedPart_ = 0;
    ReleaseCapture();
    if (dragging_) {
        dragging_ = 0;
        // Erased before the window moves, while the pixels under the outline are still the
        // inverted ones.
        DrawOutline(outline_);
        const RECT before = WindowBounds();
        const RECT after = outline_;
        if (IsEdge(part)) zoomed_ = false;
        SetWindowPos(Handle(), nullptr, after.left, after.top, after.right - after.left, after.bottom - after.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (before.left == after.left && before.top == after.top) {
            // Only the strips the new size uncovered.
            RECT client{};
            GetClientRect(Handle(), &client);
            // The window already has its new size, so the old content size comes from the bounds
            // saved before. Growing from 200 to 260 wide repaints columns 200 to 259.
            const LONG oldWidth = (before.right - before.left) - 2 * frameWidth_;
            const LONG oldHeight = (before.bottom - before.top) - 2 * frameHeight_ - captionHeight_;
            if (client.right > oldWidth) {
                RECT strip{oldWidth, 0, client.right, client.bottom};
                InvalidateRect(Handle(), &strip, FALSE);
            }
            if (client.bottom > oldHeight) {
                RECT strip{0, oldHeight, client.right, client.bottom};
                InvalidateRect(Handle(), &strip, FALSE);
            }
        } else if (before.right - before.left != after.right - after.left ||
                   before.bottom - before.top != after.bottom - after.top) {
            // Reached when the origin and the size both changed; a plain move invalidates nothing
            // here.
            InvalidateRect(Handle(), nullptr, FALSE);
        }
        return;
    }
    if (!partDown_) return;
    if (part == HTSYSMENU && Attributes().closable && !Attributes().togglesFloating) {
        // Posted, not sent, so the close is handled after this method has returned.
        PostMessageA(Handle(), WM_CLOSE, 0, 0);
    } else if (part == HTCLOSE) {
        RedrawNonClient(Handle());
        if (Attributes().closable) PostMessageA(Handle(), WM_CLOSE, 0, 0);
    } else if (part == HTZOOM) {
        RedrawNonClient(Handle());
        ToggleZoom();
    }
}

// Flips the state and queues an event for the framework; the window is not resized here. Without
// an application just the flag and the attribute change.
void RWinFloatWindow::ToggleZoom() {
    zoomed_ = !zoomed_;
    Attributes().zoomState = static_cast<std::int16_t>(zoomed_ ? 2 : 1);
    if (RApplication* application = Application()) {
        auto* event = new REvent;
        event->kind = static_cast<REventKind>(zoomed_ ? kZoomedEvent : kUnzoomedEvent);
        event->window = FindWindowObject(Handle());
        application->QueueCommand(event);
    }
}
