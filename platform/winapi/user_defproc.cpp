// The default window procedure, the dialogs' default procedure, the
// non-client geometry and the move and size loop.

#include <algorithm>
#include <cstring>

#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace user_internal {

// Picks one frame kind by priority. A captioned window has the WS_DLGFRAME bit too, since
// WS_CAPTION includes it, so the thick frame has to be tested first or a resizable captioned
// window would get the thinner dialog frame. No matching style gives a zero frame. Hit testing and
// NonClientInsets both build on this size, so they agree on where the frame ends.
SIZE FrameSize(DWORD style, DWORD exStyle) {
    SIZE frame{0, 0};
    if (style & WS_THICKFRAME) {
        frame = SIZE{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
        frame = SIZE{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
    } else if (style & WS_BORDER) {
        frame = SIZE{GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER)};
    }
    return frame;
}

int CaptionHeight(DWORD exStyle) {
    return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// Runs a modal loop while the button is held. Mouse and key messages go to `input` and are not
// dispatched, and a false answer from it ends the loop. Everything else is dispatched as usual, so
// handlers run in between and may change or destroy the window.
void TrackPointer(Window& window, const std::function<bool(const MSG&)>& input, int filterCode) {
    // GetAsyncKeyState reports physical buttons, so with the buttons swapped the primary one is
    // the right.
    const int button = SwapButtons() ? VK_RBUTTON : VK_LBUTTON;
    for (;;) {
        // A handler run in the last pass may have destroyed the window. The lookup compares the
        // handle before anything reads through the reference, and callers must repeat this test
        // after the loop.
        if (!FindWindowRecord(&window)) return;
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // The button is checked only once the queue is empty, so a waiting button-up message
            // still reaches `input` first. If that message went elsewhere, this test is what ends
            // the loop.
            if (!(GetAsyncKeyState(button) & 0x8000)) return;
            WaitForInput();
            continue;
        }
        if (message.message == WM_QUIT) {
            // PM_REMOVE has already taken the message off the queue, so it is posted afresh with
            // the same exit code.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        // A message the filter takes is finished with: neither `input` nor a window procedure sees
        // it.
        if (CallMessageFilter(message, filterCode)) continue;
        const UINT m = message.message;
        if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK) ||
            (m >= WM_KEYFIRST && m <= WM_KEYLAST)) {
            // Input belongs to the loop.
            if (!input(message)) return;
        } else {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

namespace {

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Testing for a nonzero result would take a
// plain bordered window for a captioned one.
bool HasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// The right and bottom edges are outside, so adjoining rectangles do not both claim a pixel.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Works inwards from the outer rectangle: client area, frame, caption and its boxes, menu bar,
// scroll bars. Each test relies on the earlier ones having returned, and `p` is in screen pixels
// like both window rectangles.
int HitTest(const Window& window, POINT p) {
    const RECT& r = window.rect;
    if (!Inside(r, p)) return HTNOWHERE;
    // A minimised window is all caption, so a press anywhere on it can drag it and a double click
    // can restore it.
    if (window.minimized) return HTCAPTION;
    if (Inside(window.client, p)) return HTCLIENT;
    const SIZE frame = FrameSize(window.style, window.exStyle);
    const bool onFrame = p.x < r.left + frame.cx || p.x >= r.right - frame.cx || p.y < r.top + frame.cy ||
                         p.y >= r.bottom - frame.cy;
    if (onFrame) {
        // Only a resizable window that is not maximised answers with edge codes, since
        // WM_NCLBUTTONDOWN turns those into a sizing command.
        if (!(window.style & WS_THICKFRAME) || window.maximized) return HTBORDER;
        // Corners reach along each edge as far as a caption button is wide.
        const int corner = GetSystemMetrics(SM_CXSIZE) + frame.cx;
        const bool left = p.x < r.left + corner, right = p.x >= r.right - corner;
        const bool top = p.y < r.top + corner, bottom = p.y >= r.bottom - corner;
        // With a frame of 4 and a button width of 18, `corner` is 22. A point 10 pixels from the
        // left on the top edge is HTTOPLEFT, while one 50 pixels in is HTTOP, given a window wide
        // enough.
        if (p.y < r.top + frame.cy) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (p.y >= r.bottom - frame.cy) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (p.x < r.left + frame.cx) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
        return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    }
    const LONG inLeft = r.left + frame.cx, inRight = r.right - frame.cx;
    LONG y = r.top + frame.cy;
    if (HasCaption(window.style)) {
        const int height = CaptionHeight(window.exStyle);
        if (p.y < y + height) {
            const int button = GetSystemMetrics(SM_CXSIZE);
            if (window.style & WS_SYSMENU) {
                // The system menu box takes the first button width at the left of the caption, and
                // the other boxes are counted back from the right.
                if (p.x < inLeft + button) return HTSYSMENU;
                LONG x = inRight - button;
                if (p.x >= x) return HTCLOSE;
                // Either style reserves both places. With `inRight` at 400 and a button width of
                // 18, close starts at 382, maximise at 364 and minimise at 346.
                if (window.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                    x -= button;
                    if (p.x >= x) return HTMAXBUTTON;
                    x -= button;
                    if (p.x >= x) return HTMINBUTTON;
                }
            }
            return HTCAPTION;
        }
        // Moves past the caption so that the menu test below measures from the caption's lower
        // edge, or from the frame when there is no caption.
        y += height;
    }
    // For a window that is not a child, a nonzero `id` stands for a menu bar. WM_NCCALCSIZE uses
    // the same test to reserve the row, so the two must change together.
    if (!window.IsChildWindow() && window.id != 0 && p.y < y + GetSystemMetrics(SM_CYMENU)) return HTMENU;
    // The bars lie just outside the client area, in the strips WM_NCCALCSIZE took off. The square
    // where both bars would meet matches neither test and ends as HTBORDER.
    if ((window.style & WS_VSCROLL) && p.x >= window.client.right && p.y < window.client.bottom) return HTVSCROLL;
    if ((window.style & WS_HSCROLL) && p.y >= window.client.bottom && p.x < window.client.right) return HTHSCROLL;
    return HTBORDER;
}

// Opposite edges and opposite corners share a cursor. Codes that do not size, the caption and the
// menu among them, get the arrow.
LPCSTR SizingCursor(int hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT: return IDC_SIZEWE;
        case HTTOP:
        case HTBOTTOM: return IDC_SIZENS;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return IDC_SIZENWSE;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return IDC_SIZENESW;
        default: return IDC_ARROW;
    }
}

// The rectangle the loop moves or sizes to for the cursor at `now`.
RECT TrackedRect(const RECT& start, int edge, POINT from, POINT now, const MINMAXINFO& limits) {
    // Only the distance from the press counts, so `start` may be in parent coordinates while
    // `from` and `now` are in screen coordinates. Working from `start` on each call also keeps
    // rounding or limits from adding up over a drag.
    const LONG dx = now.x - from.x, dy = now.y - from.y;
    RECT r = start;
    if (edge == 0) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
        return r;
    }
    // The edge numbers are 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom, 7 bottom
    // left and 8 bottom right; 0 is a move and was handled above.
    const bool left = edge == 1 || edge == 4 || edge == 7;
    const bool right = edge == 2 || edge == 5 || edge == 8;
    const bool top = edge == 3 || edge == 4 || edge == 5;
    const bool bottom = edge == 6 || edge == 7 || edge == 8;
    // The dragged side stops at the minimum size and the opposite side stays put. With left 100,
    // right 300 and a minimum of 112, dragging right by 150 gives min(250, 188), so left stops at
    // 188.
    if (left) r.left = std::min(r.left + dx, r.right - limits.ptMinTrackSize.x);
    if (right) r.right = std::max(r.right + dx, r.left + limits.ptMinTrackSize.x);
    if (top) r.top = std::min(r.top + dy, r.bottom - limits.ptMinTrackSize.y);
    if (bottom) r.bottom = std::max(r.bottom + dy, r.top + limits.ptMinTrackSize.y);
    return r;
}

// The move and size loop of the caption and the edges: it holds the capture,
// follows the cursor until the button comes up (Escape puts the window back),
// delivers every other message, timers included, and ends on WM_QUIT, which it
// posts again for the loop outside.
void MoveLoop(Window& window, int edge, POINT from) {
    if (window.maximized || (edge != 0 && !(window.style & WS_THICKFRAME))) return;
    // PlaceWindow is given parent-relative positions, so the start is converted once here and
    // serves both for tracking and for Escape.
    const RECT start = ParentRelative(window, window.rect);
    MINMAXINFO limits = DefaultMinMax(window);
    // The window may change the defaults before the drag starts. The answer is kept for the whole
    // loop, and TrackedRect reads its minimum tracking size.
    CallProcedure(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    SetCapture(&window);
    CallProcedure(window, WM_ENTERSIZEMOVE, 0, 0);
    TrackPointer(window, [&](const MSG& message) {
        const UINT m = message.message;
        // The button-up message places the window one last time at its own point, then ends the
        // loop. Non-client messages are handled the same way as client ones.
        if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE || m == WM_LBUTTONUP || m == WM_NCLBUTTONUP) {
            const RECT r = TrackedRect(start, edge, from, message.pt, limits);
            PlaceWindow(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        SWP_NOZORDER | SWP_NOACTIVATE | (edge == 0 ? SWP_NOSIZE : 0u));
            return m != WM_LBUTTONUP && m != WM_NCLBUTTONUP;
        }
        // Return also ends the loop but keeps the place reached so far.
        if (m == WM_KEYDOWN && (message.wParam == static_cast<WPARAM>(VK_ESCAPE) ||
                                message.wParam == static_cast<WPARAM>(VK_RETURN))) {
            if (message.wParam == static_cast<WPARAM>(VK_ESCAPE))
                PlaceWindow(window, nullptr, start.left, start.top, start.right - start.left,
                            start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return false;
        }
        return true;
    });
    // The loop also ends when the window is destroyed, and then the reference must not be used
    // again.
    if (!FindWindowRecord(&window)) return;
    // A handler may have given the capture to another window during the loop; that one is left
    // alone.
    if (GetCapture() == &window) ReleaseCapture();
    CallProcedure(window, WM_EXITSIZEMOVE, 0, 0);
}

// The system menu as a pop-up at the caption's left, its pick posted back.
void OpenSystemMenu(Window& window) {
    if (!(window.style & WS_SYSMENU)) return;
    HMENU menu = GetSystemMenu(&window, FALSE);
    const SIZE frame = FrameSize(window.style, window.exStyle);
    // The menu opens just below the caption, or just below the frame when there is none.
    const int top = window.rect.top + frame.cy + (HasCaption(window.style) ? CaptionHeight(window.exStyle) : 0);
    if (menu) TrackPopupMenu(menu, 0, window.rect.left + frame.cx, top, 0, &window, nullptr);
}

void SystemCommand(Window& window, WPARAM command, LPARAM lParam) {
    // The press that started a move or size (screen coordinates); from the keyboard, the cursor.
    const POINT from = lParam ? POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} : CursorPosition();
    // The low four bits carry detail and are masked off to find the command: SC_MOVE | HTCAPTION
    // is 0xF012 and still matches SC_MOVE, 0xF010.
    switch (command & 0xFFF0) {
        case SC_CLOSE: CallProcedure(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(&window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(&window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(&window, SW_RESTORE); break;
        case SC_MOVE: MoveLoop(window, 0, from); break;
        case SC_VSCROLL: TrackWindowScrollBar(window, SB_VERT, from); break;
        case SC_HSCROLL: TrackWindowScrollBar(window, SB_HORZ, from); break;
        case SC_SIZE:
            // The low bits name the edge. Without one, 8 (bottom right) is used, because MoveLoop
            // takes 0 as a move.
            MoveLoop(window, static_cast<int>(command & 0xF) ? static_cast<int>(command & 0xF) : 8, from);
            break;
        case SC_KEYMENU:
            // Here lParam is a character, not a point, so `from` is not used. Zero comes from F10
            // or a lone Alt, and means no letter was given.
            if (lParam == ' ') OpenSystemMenu(window);
            else KeyMenu(window, lParam);
            break;
        default: break;
    }
}

}  // namespace

// Adds up what surrounds the client area, scroll bars excepted. With a frame of 4, a caption of
// 19, a menu row of 19 and a client edge of 2, the left inset is 6 and the top is 4 + 19 + 19 + 2
// = 44.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool menu) {
    const SIZE frame = FrameSize(style, exStyle);
    RECT insets{frame.cx, frame.cy, frame.cx, frame.cy};
    if (HasCaption(style)) insets.top += CaptionHeight(exStyle);
    if (menu) insets.top += GetSystemMetrics(SM_CYMENU);
    if (exStyle & WS_EX_CLIENTEDGE) {
        const int x = GetSystemMetrics(SM_CXEDGE), y = GetSystemMetrics(SM_CYEDGE);
        insets.left += x;
        insets.right += x;
        insets.top += y;
        insets.bottom += y;
    }
    if (exStyle & WS_EX_STATICEDGE) {
        insets.left += 1;
        insets.right += 1;
        insets.top += 1;
        insets.bottom += 1;
    }
    return insets;
}

MINMAXINFO DefaultMinMax(const Window& window) {
    MINMAXINFO limits;
    const SIZE frame{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
    const RECT area = window.parent ? window.parent->client : RECT{};
    // A maximised window is larger than its parent's client area by a frame on each side, so its
    // frame falls outside. For an 800 by 600 area and a frame of 4 that is 808 by 608, placed at
    // (-4, -4).
    limits.ptMaxSize = POINT{area.right - area.left + 2 * frame.cx, area.bottom - area.top + 2 * frame.cy};
    limits.ptMaxPosition = POINT{-frame.cx, -frame.cy};
    limits.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    limits.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    return limits;
}

}  // namespace user_internal

using namespace user_internal;

// Carries out the standard behaviour for what a window procedure passes on. Follow-up messages
// mostly go through CallProcedure or SendMessageA instead of straight to the helpers, so that the
// window can still step in. Those calls can destroy the window, so look the handle up again before
// using `window` after one.
LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = FindWindowRecord(handle);
    if (!window) return 0;
    switch (message) {
        // A zero answer to WM_NCCREATE refuses the creation, so the default has to be TRUE.
        case WM_NCCREATE: return TRUE;
        case WM_NCCALCSIZE: {
            // Both forms of the message hold the proposed window rectangle on entry and the client
            // rectangle on return; wParam tells which structure lParam points to.
            RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
            if (!rect) return 0;
            // A minimised window has an empty client area at its top left corner.
            if (window->minimized) {
                rect->right = rect->left;
                rect->bottom = rect->top;
                return 0;
            }
            const RECT insets = NonClientInsets(window->style, window->exStyle,
                                                !window->IsChildWindow() && window->id != 0);
            rect->left += insets.left;
            rect->top += insets.top;
            rect->right -= insets.right;
            rect->bottom -= insets.bottom;
            // The scroll bars come off after the edges, so they sit inside the border, where
            // HitTest looks for them.
            if (window->style & WS_VSCROLL) rect->right -= GetSystemMetrics(SM_CXVSCROLL);
            if (window->style & WS_HSCROLL) rect->bottom -= GetSystemMetrics(SM_CYHSCROLL);
            // A window smaller than its insets gets an empty client area, not an inverted one.
            // With a width of 5 and insets of 4 each side, left is 4 and right would be 1, so
            // right becomes 4.
            rect->right = std::max(rect->right, rect->left);
            rect->bottom = std::max(rect->bottom, rect->top);
            return 0;
        }
        case WM_NCHITTEST: return HitTest(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        case WM_SETTEXT:
            window->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            if (HasCaption(window->style)) PaintNonClient(*window, nullptr);
            return TRUE;
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!out || wParam == 0) return 0;
            // wParam counts the terminating zero. A five-letter text with wParam 4 copies three
            // letters and returns 3; the early return above keeps `wParam - 1` from wrapping at
            // zero.
            const size_t length = std::min(window->text.size(), static_cast<size_t>(wParam - 1));
            std::memcpy(out, window->text.data(), length);
            out[length] = '\0';
            return static_cast<LRESULT>(length);
        }
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
        // `window` may be gone after this call, so nothing may follow it but the return.
        case WM_CLOSE: DestroyWindow(handle); return 0;
        case WM_SYSCOMMAND: SystemCommand(*window, wParam, lParam); return 0;
        // Turns a press into a system command, which the window's own procedure sees before
        // SystemCommand acts on it. The sizing codes run from HTLEFT, 10, to HTBOTTOMRIGHT, 17,
        // and become edges 1 to 8. lParam is passed on as the starting point of the drag.
        case WM_NCLBUTTONDOWN: {
            const int hit = static_cast<int>(wParam);
            if (PressCaptionBox(*window, hit)) return 0;
            if (hit == HTMENU) PressMenuBar(*window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            else if (hit == HTSYSMENU) OpenSystemMenu(*window);
            else if (hit == HTCAPTION) CallProcedure(*window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            else if (hit == HTVSCROLL) CallProcedure(*window, WM_SYSCOMMAND, SC_VSCROLL + HTVSCROLL, lParam);
            else if (hit == HTHSCROLL) CallProcedure(*window, WM_SYSCOMMAND, SC_HSCROLL + HTHSCROLL, lParam);
            else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
                CallProcedure(*window, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + 1), lParam);
            return 0;
        }
        case WM_NCPAINT: PaintNonClient(*window, reinterpret_cast<HRGN>(wParam)); return 0;
        case WM_SETICON: {
            HICON& slot = wParam == ICON_SMALL ? window->smallIcon : window->bigIcon;
            HICON previous = slot;
            slot = reinterpret_cast<HICON>(lParam);
            // The icon is part of the frame, so a visible window has to have its non-client area
            // redrawn as well.
            if (window->Visible()) RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
            return reinterpret_cast<LRESULT>(previous);
        }
        case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_SMALL ? window->smallIcon : window->bigIcon);
        case WM_NCLBUTTONDBLCLK:
            // A double click on the caption switches between maximised and restored, but only if
            // the window has a maximise box.
            if (wParam == HTCAPTION && (window->style & WS_MAXIMIZEBOX))
                CallProcedure(*window, WM_SYSCOMMAND, window->maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
            else if (wParam == HTSYSMENU)
                CallProcedure(*window, WM_SYSCOMMAND, SC_CLOSE, lParam);
            else if (wParam == HTVSCROLL || wParam == HTHSCROLL)  // a bar takes a double click as a press
                CallProcedure(*window, WM_SYSCOMMAND, wParam == HTVSCROLL ? SC_VSCROLL + HTVSCROLL : SC_HSCROLL + HTHSCROLL,
                              lParam);
            return 0;
        case WM_MOUSEACTIVATE:
            if (window->IsChildWindow() && window->parent) {
                // The parent is asked first and a nonzero answer stands. If the parent also passes
                // the message on, the question climbs the whole chain of parents.
                const LRESULT parent = SendMessageA(window->parent, WM_MOUSEACTIVATE, wParam, lParam);
                if (parent) return parent;
            }
            return MA_ACTIVATE;
        case WM_SETCURSOR: {
            // A parent that answers nonzero has set the cursor itself, so the child must not
            // replace it.
            if (window->IsChildWindow() && window->parent && SendMessageA(window->parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            // The cast to SHORT keeps the sign, as some hit codes such as HTERROR are negative.
            const int hit = static_cast<SHORT>(LOWORD(static_cast<UINT_PTR>(lParam)));
            if (hit == HTCLIENT) {
                // Without a class cursor the current one stays, so a program can set its own on
                // mouse moves.
                if (!window->windowClass || !window->windowClass->cursor) return FALSE;
                SetCursor(window->windowClass->cursor);
                return TRUE;
            }
            SetCursor(LoadCursorA(nullptr, SizingCursor(hit)));
            return TRUE;
        }
        case WM_GETMINMAXINFO: return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // Limits apply only to a real size change of a resizable window that is not minimised.
            // The structure is edited in place, which is how the caller learns the corrected size.
            if (pos && !(pos->flags & SWP_NOSIZE) && (window->style & WS_THICKFRAME) && !window->minimized) {
                MINMAXINFO limits = DefaultMinMax(*window);
                CallProcedure(*window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
                if (!window->maximized) {
                    // std::clamp needs its upper bound to be no less than its lower one. The inner
                    // std::max ensures that when a window answers with a maximum below its
                    // minimum, and the minimum then wins.
                    pos->cx = std::clamp(pos->cx, static_cast<int>(limits.ptMinTrackSize.x),
                                         std::max<int>(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
                    pos->cy = std::clamp(pos->cy, static_cast<int>(limits.ptMinTrackSize.y),
                                         std::max<int>(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
                }
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGED: {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!pos) return 0;
            if (!(pos->flags & SWP_NOMOVE)) {
                // WM_MOVE carries the client corner, not the window corner. The WORD casts wrap
                // negative positions, -4 to 0xFFFC, and the receiver gets the sign back by reading
                // them as signed shorts.
                const RECT origin = ParentRelative(*window, window->client);
                CallProcedure(*window, WM_MOVE, 0,
                              MAKELPARAM(static_cast<WORD>(origin.left), static_cast<WORD>(origin.top)));
                // The WM_MOVE handler may have destroyed the window, and WM_SIZE below reads its
                // fields.
                if (!FindWindowRecord(handle)) return 0;
            }
            // A frame change can alter the client area while the outer size stays the same, so it
            // sends WM_SIZE even with SWP_NOSIZE.
            if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
                const WPARAM kind = window->minimized ? SIZE_MINIMIZED
                                    : window->maximized ? SIZE_MAXIMIZED
                                                        : SIZE_RESTORED;
                CallProcedure(*window, WM_SIZE, kind,
                              MAKELPARAM(static_cast<WORD>(window->client.right - window->client.left),
                                         static_cast<WORD>(window->client.bottom - window->client.top)));
            }
            return 0;
        }
        case WM_SHOWWINDOW:
            // Owned pop-ups go with their minimised owner and come back with it.
            if (window->IsChildWindow() || !window->owner) return 0;
            // Only a pop-up that was showing is marked. One the program had hidden already stays
            // unmarked, so it does not appear when the owner returns.
            if (!wParam && lParam == SW_PARENTCLOSING && window->Visible()) {
                window->hiddenWithOwner = true;
                PlaceWindow(*window, nullptr, 0, 0, 0, 0,
                            SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else if (wParam && lParam == SW_PARENTOPENING && window->hiddenWithOwner) {
                window->hiddenWithOwner = false;
                PlaceWindow(*window, nullptr, 0, 0, 0, 0,
                            SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        case WM_NCACTIVATE: return NonClientActivate(*window, wParam != 0);
        case WM_ACTIVATE:
            // The high word is nonzero when the window is minimised, and such a window does not
            // take the focus.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(handle);
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam is set while Alt is down. The command goes to the top-level window,
            // so Alt+F4 works with the focus in a child.
            if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (LPARAM{1} << 29))) {
                if (Window* top = TopLevelOf(window)) SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            } else if (wParam == static_cast<WPARAM>(VK_F10)) {
                if (Window* top = TopLevelOf(window)) SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            }
            return 0;
        case WM_SYSKEYUP:
            // Alt pressed and released with no other key between selects the bar.
            if (wParam == static_cast<WPARAM>(VK_MENU) && AltTappedAlone())
                if (Window* top = TopLevelOf(window)) SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return 0;
        case WM_SYSCHAR:
            // Alt with a letter: the bar's title of that mnemonic (Space: the system menu).
            if (Window* top = TopLevelOf(window))
                SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam & 0xFF));
            return 0;
        case WM_PAINT:
            // The hook is optional and may be unset. Marking the window valid matters because
            // WM_PAINT keeps coming while an update region remains.
            if (Painting().validate) Painting().validate(handle);
            return 0;
        case WM_ERASEBKGND: {
            // The class background, where the DC lets it through; none: not erased.
            HBRUSH background = window->windowClass ? window->windowClass->background : nullptr;
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Zero tells the caller that the background is still to be erased.
            if (!background || !dc) return 0;
            RECT client{0, 0, window->client.right - window->client.left, window->client.bottom - window->client.top};
            FillRect(dc, &client, background);
            return 1;
        }
        case WM_SETREDRAW:
            // Off: the window stops drawing and taking invalidation while what
            // shows stays; on: it draws again (the caller invalidates).
            if (wParam) {
                // Only the style bit changes: there is no WM_SHOWWINDOW and no change of place,
                // unlike a real show or hide.
                window->style |= WS_VISIBLE;
            } else {
                window->style &= ~static_cast<DWORD>(WS_VISIBLE);
            }
            return 0;
        case WM_CANCELMODE:
            if (GetCapture() == handle) ReleaseCapture();
            return 0;
        case WM_QUERYENDSESSION: return TRUE;
        default: return 0;
    }
}

// The dialog procedure sees each message first, and a zero answer lets the defaults below run.
// WM_INITDIALOG is the exception, as its answer goes back whatever it is.
LRESULT WINAPI DefDlgProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* dialog = FindWindowRecord(handle);
    if (!dialog) return 0;
    if (DLGPROC procedure = dialog->dialogProcedure) {
        // Clears the result of an earlier message, so a procedure that handles this one without
        // setting a result answers 0.
        dialog->dialogResult = 0;
        const INT_PTR handled = procedure(handle, message, wParam, lParam);
        // The procedure may have destroyed the dialog, and `dialog` is then no longer valid to
        // read.
        if (!FindWindowRecord(handle)) return handled;
        // These answer through the procedure's own value, as on Windows; the
        // rest through DWL_MSGRESULT.
        const bool direct = message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
                            message == WM_COMPAREITEM || message == WM_VKEYTOITEM || message == WM_CHARTOITEM ||
                            message == WM_QUERYDRAGICON;
        // Zero is a real answer here: it says the procedure has set the focus itself.
        if (message == WM_INITDIALOG) return handled;
        // For WM_CTLCOLORBTN the returned value is the brush itself. For an ordinary message it
        // only says "handled", and the answer is what was stored in `dialogResult`.
        if (handled) return direct ? handled : dialog->dialogResult;
    }
    switch (message) {
        case WM_ERASEBKGND: {
            // The dialog's background is the brush WM_CTLCOLORDLG answers, the button face by default.
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Sent to the dialog itself, so its procedure can choose the brush. If it does not,
            // the message falls through to DefWindowProcA, which answers 0, and the button face is
            // used.
            auto brush = reinterpret_cast<HBRUSH>(SendMessageA(handle, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(handle)));
            if (!FindWindowRecord(handle)) return 1;
            RECT client;
            GetClientRect(handle, &client);
            FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_GETFONT: return reinterpret_cast<LRESULT>(dialog->font);
        case WM_NCDESTROY:
            // Only a font the dialog owns is deleted, and not before WM_NCDESTROY, the last
            // message a window gets, because controls may use it until then.
            if (dialog->ownedFont) {
                DeleteObject(dialog->ownedFont);
                dialog->ownedFont = nullptr;
            }
            return DefWindowProcA(handle, message, wParam, lParam);
        case DM_GETDEFID:
        case DM_SETDEFID: return DialogDefaultId(*dialog, message, wParam);
        case WM_NEXTDLGCTL: {
            // A control named (lParam's low word set) or the next or previous tab stop.
            const HWND target = LOWORD(static_cast<UINT_PTR>(lParam))
                                    ? reinterpret_cast<HWND>(wParam)
                                    : GetNextDlgTabItem(handle, GetFocus(), wParam != 0);
            // A handle that is not inside this dialog is ignored, as is the case where no tab stop
            // is found.
            if (!target || !IsChild(handle, target)) return 0;
            SetFocus(target);
            // Moving the focus runs handlers that may destroy the control, hence the new lookup.
            // Controls that ask for it, such as edit boxes, get all their text selected.
            if (FindWindowRecord(target) && (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
                SendMessageA(target, EM_SETSEL, 0, -1);
            return 0;
        }
        case WM_CLOSE:
            // Closing a dialog is its Cancel.
            SendMessageA(handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(handle, IDCANCEL)));
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                // Remembers the focused control when the dialog is deactivated, but not a focus
                // that lies outside the dialog.
                if (focus && IsChild(handle, focus)) dialog->dialogFocus = focus;
                return 0;
            }
            // The control may have been destroyed or moved to another parent in the meantime, so
            // it is checked again before it gets the focus back.
            if (dialog->dialogFocus && IsChild(handle, dialog->dialogFocus)) {
                SetFocus(dialog->dialogFocus);
                return 0;
            }
            // Does not go on to DefWindowProcA, which would put the focus on the dialog itself and
            // not on a control.
            return 0;
        default: return DefWindowProcA(handle, message, wParam, lParam);
    }
}
