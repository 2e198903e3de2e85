// The MDI frame window's procedure and its MDI client.

#include "platform/win32/frame.h"

#include "core/failure_frames.h"
#include "core/timers.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/windows/docking.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/menus.h"
#include "platform/win32/shell.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

namespace {

// The client numbers its child windows upward from here. DefFrameProcA takes WM_COMMAND ids in
// that range as a choice of child, so the program's command ids must stay clear of them.
constexpr UINT kFirstChildId = 30000;
constexpr UINT kMdiClientId = 1;

// The client's own procedure, null until CreateMdiClient has replaced it; MDIClientProc passes on
// to it what it doesn't answer.
WNDPROC& PreviousClientProcedure() {
    static constinit WNDPROC procedure = nullptr;
    return procedure;
}

// Runs inside the frame's WM_CREATE. The client starts with no size and gets its place when the
// frame is laid out.
void CreateMdiClient(HWND frame, const CREATESTRUCTA* create) {
    RWin32ShellState& state = Win32ShellState();
    CLIENTCREATESTRUCT record;
    record.idFirstChild = kFirstChildId;
    const DWORD exStyle = state.windowsVersion >= 400 ? WS_EX_CLIENTEDGE : 0;
    HWND client = CreateWindowExA(exStyle, "MDICLIENT", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                  frame, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMdiClientId)),
                                  create ? create->hInstance : state.instance, &record);
    // On failure mdiClient is left unset, and ActiveMdiChild then reports no child.
    if (!client) return;
    PreviousClientProcedure() =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MDIClientProc)));
    state.mdiClient = client;
}

// The strip around the MDI client that docked bars leave.
void PaintFrameStrip(HWND frame) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(frame, &paint);
    if (!dc) return;
    RECT client{0, 0, 0, 0};
    if (const HWND mdiClient = Win32ShellState().mdiClient) {
        GetWindowRect(mdiClient, &client);
        // Screen to frame coordinates, as two points; without a client the rectangle stays all
        // zeros.
        MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&client), 2);
    }
    FillRect(dc, &paint.rcPaint, GetSysColorBrush(COLOR_BTNFACE));
    if (Win32ShellState().windowsVersion >= 400) {
        // The etched line under the menu bar, above a docked bar.
        if (client.top > 5) {
            const RECT shadow{paint.rcPaint.left, 0, paint.rcPaint.right, 1};
            const RECT highlight{paint.rcPaint.left, 1, paint.rcPaint.right, 2};
            FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
            FillRect(dc, &highlight, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        }
    } else {
        // One pixel outside the client on each side: a client at 0, 30, 600, 400 gets the outline
        // -1, 29, 601, 401.
        const RECT outline{client.left - 1, client.top - 1, client.right + 1, client.bottom + 1};
        FrameRect(dc, &outline, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EndPaint(frame, &paint);
}

// Answers 1 to let the session end and 0 to refuse. A refusal is a failure raised while the
// windows close, which the second handler catches.
LRESULT QueryEndSession(HWND frame) {
    RApplication* application = Application();
    if (!application) return 1;
    application->SetBusy(true, 0);
    SetForegroundWindow(frame);
    SetActiveWindow(frame);
    LRESULT answer = 1;
    RGuarded(
        [&] {
            // Set before CloseAll so that it holds during the closing; it stays set on success and
            // is cleared on failure.
            application->SetEndingSession(true);
            application->CloseAll();
            application->SetBusy(false, 0);
        },
        [&](RFailureFrame&) {
            // A refusal keeps the session going.
            application->SetEndingSession(false);
            application->SetBusy(false, 0);
            answer = 0;
        });
    return answer;
}

// With now set, the event is handled before this returns, so the caller can look at its effects;
// otherwise it waits in the queue. Without an application it is dropped.
void ProcessFrameEvent(REventKind kind, RPoint16 screen, std::uint16_t character, bool now) {
    RApplication* application = Application();
    if (!application) return;
    auto* event = new REvent(application);
    event->kind = kind;
    event->globalWhere = screen;
    event->character = character;
    if (now) event->Process();
    else application->QueueCommand(event);
}

}  // namespace

HWND ActiveMdiChild(bool* maximized) {
    // Starts as FALSE because no message fills it when there is no client.
    BOOL zoomed = FALSE;
    const HWND client = Win32ShellState().mdiClient;
    const HWND active =
        client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&zoomed)))
               : nullptr;
    if (maximized) *maximized = active && zoomed;
    return active;
}

// Measures the point from the frame's outer corner, past border, caption and sizing frame. With a
// border of 1, a frame of 4 and a size of 18, the box spans x from 5 to 22 and y from 23 to 40.
bool InMaximizedChildSystemBox(HWND frame, POINT screen) {
    bool maximized = false;
    if (!ActiveMdiChild(&maximized) || !maximized) return false;
    RECT window;
    GetWindowRect(frame, &window);
    const int x = screen.x - window.left;
    const int y = screen.y - window.top;
    const int left = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXFRAME);
    const int top = GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYSIZE) + GetSystemMetrics(SM_CYFRAME);
    return x >= left && x < left + GetSystemMetrics(SM_CXSIZE) && y >= top && y < top + GetSystemMetrics(SM_CYSIZE);
}

void RememberFrameRect() {
    RWin32ShellState& state = Win32ShellState();
    // A minimised or maximised frame leaves the last normal rectangles untouched.
    if (!state.frame || IsIconic(state.frame) || IsZoomed(state.frame)) return;
    RECT window;
    GetWindowRect(state.frame, &window);
    state.frameNormalRect = RectToRect16(window);
    // Adjusting an empty rectangle yields the frame's thickness, negative at left and top. With
    // insets -4, -23, 4, 4 a window at 100, 100, 500, 400 has the client 104, 123, 496, 396. The
    // menu bar is not deducted.
    RECT insets{0, 0, 0, 0};
    AdjustWindowRect(&insets, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE);
    const RECT client{window.left - insets.left, window.top - insets.top, window.right - insets.right,
                      window.bottom - insets.bottom};
    state.frameClientRect = RectToRect16(client);
}

// Menu or control tracking gets first refusal on each message. After that, a case that breaks
// still reaches DefFrameProcA, which does the MDI work, while one that returns keeps the message
// from it.
LRESULT CALLBACK FrameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RWin32ShellState& state = Win32ShellState();
    RWin32InputState& input = Win32InputState();
    LRESULT result = 0;
    if (FilterTrackingMessage(window, message, wParam, lParam, result)) return result;
    RApplication* application = Application();
    switch (message) {
    case WM_TIMER:
        if (wParam == kMenuTrackingTimer && MenuHoverTracking().active) {
            POINT cursor{0, 0};
            GetCursorPos(&cursor);
            MenuHoverStep(cursor);
        }
        if (wParam == kFrameworkTimer) RunDueTimers();
        break;
    case WM_CREATE: CreateMdiClient(window, reinterpret_cast<const CREATESTRUCTA*>(lParam)); return 0;
    case WM_DESTROY:
        // Destroying the frame ends the program's message loop through the quit message.
        Win32SetCursorById(-2);
        PostQuitMessage(0);
        return 0;
    case WM_MOVE: RememberFrameRect(); break;
    case WM_SIZE:
        RememberFrameRect();
        // Cleared right before the event, which is processed at once, so the test below sees what
        // its handling set.
        state.frameResized = false;
        // The framework lays out its docked bars now; when it places the MDI
        // client itself, the default layout must not undo that.
        ProcessFrameEvent(REventKind::kDisplaySizeChanged,
                          RPoint16{static_cast<std::int16_t>(LOWORD(static_cast<DWORD>(lParam))),
                                   static_cast<std::int16_t>(HIWORD(static_cast<DWORD>(lParam)))},
                          0, true);
        if (state.frameResized) return 0;
        break;
    case WM_ACTIVATE:
        if (input.paintSuppressed) return 0;
        // Windows activates top-level windows, so the active child has to be told by hand.
        if (const HWND child = ActiveMdiChild()) SendMessageA(child, WM_ACTIVATE, wParam, 0);
        break;
    case WM_PAINT: PaintFrameStrip(window); return 0;
    case WM_CLOSE:
        // Closing the frame is the Quit command: the framework decides.
        PostMessageA(window, WM_COMMAND, kCommandQuit, 0);
        return 0;
    case WM_QUERYENDSESSION: return QueryEndSession(window);
    case WM_SYSCOLORCHANGE:
        if (RWinShell* shell = RWinShell::Current()) shell->FillLookAndFeel(LookAndFeel());
        break;
    case WM_ACTIVATEAPP:
        // Updated before the windows' borders are redrawn, so that the redraw sees the new state.
        state.applicationActive = wParam != 0;
        ForEachTopLevelWindow(RedrawNonClient, 0);
        ProcessFrameEvent(wParam ? REventKind::kApplicationActivated : REventKind::kApplicationDeactivated, RPoint16{},
                          1, false);
        break;
    case WM_DRAWITEM: DrawOwnerDrawnItem(lParam); return 1;
    case WM_MEASUREITEM: MeasureOwnerDrawnItem(lParam); return 1;
    case WM_NCACTIVATE:
        if (input.paintSuppressed) return 0;
        // Accepts the change without the default handling, which would repaint the caption while a
        // control is tracking.
        if (input.trackingControl) return 1;
        break;
    case WM_NCLBUTTONDOWN:
        // The menu is made ready before the default handling opens it.
        if (wParam == static_cast<WPARAM>(HTSYSMENU)) PrepareFrameSystemMenu(window);
        break;
    case WM_NCRBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTCAPTION)) PrepareFrameSystemMenu(window);
        break;
    case WM_NCLBUTTONDBLCLK:
        if (InMaximizedChildSystemBox(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            // The box test has already established that there is an active child.
            SendMessageA(ActiveMdiChild(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        }
        break;
    case WM_COMMAND:
        // The child gets the command first, and DefFrameProcA still sees it afterwards for its own
        // child ids.
        if (const HWND child = ActiveMdiChild(); child && IsWindow(child)) SendMessageA(child, WM_COMMAND, wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        // Values from 0xF000 up are the system's commands and go to the default handling. Lower
        // ones are the program's items in the system menu: they are posted to the active child as
        // plain commands, or dropped when there is none.
        if ((wParam & 0xFFFF) < 0xF000) {
            if (const HWND child = ActiveMdiChild(); child && IsWindow(child))
                PostMessageA(child, WM_COMMAND, wParam & 0xFFFF, 0);
            return 0;
        }
        break;
    case WM_INITMENU: FrameInitMenu(window, reinterpret_cast<HMENU>(wParam)); break;
    case WM_INITMENUPOPUP:
        // A maximised child cannot float: its system menu's Float item is grey.
        if (HIWORD(static_cast<DWORD>(lParam))) {
            bool maximized = false;
            ActiveMdiChild(&maximized);
            EnableMenuItem(reinterpret_cast<HMENU>(wParam), kFloatMenuCommand,
                           MF_BYCOMMAND | (maximized ? MF_GRAYED : MF_ENABLED));
        }
        break;
    case WM_RBUTTONUP: {
        // The message gives client coordinates, which the child test needs; the popup wants screen
        // ones, so the conversion comes after the test.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (ChildWindowFromPoint(window, point) != state.mdiClient && application && !application->IsModal()) {
            ClientToScreen(window, &point);
            DockManager().ToolbarPopup(RPoint16{static_cast<std::int16_t>(point.x), static_cast<std::int16_t>(point.y)});
        }
        break;
    }
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENCANDIDATE) input.imeCandidateOpen = 1;
        else if (wParam == IMN_CLOSECANDIDATE) input.imeCandidateOpen = 0;
        break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: return HandlePaletteMessage(window, message, wParam);
    default: break;
    }
    return DefFrameProcA(window, state.mdiClient, message, wParam, lParam);
}

LRESULT CALLBACK MDIClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The client is created during the frame's own creation, when the state may not hold the frame
    // yet; the parent is the same window.
    const HWND frame = Win32ShellState().frame ? Win32ShellState().frame : GetParent(window);
    switch (message) {
    case WM_COMMAND:
        if (const HWND child = ActiveMdiChild(); child && IsWindow(child)) SendMessageA(child, WM_COMMAND, wParam, lParam);
        break;
    case WM_SYSCOMMAND:
        // The client's system commands are the frame's.
        SendMessageA(frame, WM_SYSCOMMAND, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The empty client's context menu is the frame's system menu with
        // the program's items; the pick comes back to the client.
        PrepareFrameSystemMenu(frame);
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &point);
        TrackSystemMenu(window, -1, GetSystemMenu(frame, FALSE), point);
        return 0;
    }
    default: break;
    }
    // Everything not answered above goes to the MDI client's own procedure, without which it would
    // not manage its children.
    WNDPROC previous = PreviousClientProcedure();
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}
