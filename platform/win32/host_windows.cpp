// The hidden windows that host native controls ("Clipper" clipping parents
// and the one "VXRepository" window) and the procedures of the program's
// control windows.

#include "core/failure_frames.h"
#include "platform/win32/events.h"
#include "platform/win32/frame.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window.h"

namespace {

constexpr char kClipperClass[] = "Clipper";
constexpr char kRepositoryClass[] = "VXRepository";

// The flags record successful registration, so a failed one is tried again on the next request.
struct RHostState {
    HWND repository = nullptr;
    bool clipperRegistered = false;
    bool repositoryRegistered = false;
};
RHostState& Hosts() {
    static constinit RHostState state{};
    return state;
}

bool IsColorMessage(UINT message) {
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG ||
           message == WM_CTLCOLORSCROLLBAR;
}

// Stands between a control and its real parent: scrolling, background and colour messages go up to
// the parent as if the control were its direct child.
LRESULT CALLBACK ClipperWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND parent = GetParent(window);
    switch (message) {
    case WM_ERASEBKGND:
    case WM_HSCROLL:
    case WM_VSCROLL: return parent ? SendMessageA(parent, message, wParam, lParam) : 0;
    case WM_DRAWITEM: DrawOwnerDrawnItem(lParam); return 1;
    case WM_MEASUREITEM: MeasureOwnerDrawnItem(lParam); return 1;
    // Noted here and not passed to the parent.
    case WM_COMMAND: NoteControlNotification(wParam, lParam); break;
    default:
        // Under the repository there is no real owner to choose colours, so the default handling
        // does.
        if (IsColorMessage(message) && parent && parent != Hosts().repository)
            return SendMessageA(parent, message, wParam, lParam);
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK RepositoryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: DrawOwnerDrawnItem(lParam); return 1;
    case WM_MEASUREITEM: MeasureOwnerDrawnItem(lParam); return 1;
    default: break;
    }
    // For these messages lParam is the control's handle, or null for a command from a menu. The
    // control may sit in another window than the one notified.
    if (Win32InputState().trackingControl && (message == WM_COMMAND || IsColorMessage(message))) {
        // A control tracking its own loop tells its own parent.
        const HWND control = reinterpret_cast<HWND>(lParam);
        const HWND parent = control ? GetParent(control) : nullptr;
        // Comparing with this window keeps the message from being sent back here without end.
        if (parent && parent != window) return SendMessageA(parent, message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registering, creating and unregistering all take the instance from here, since a window class is
// looked up by name and instance together.
HINSTANCE HostInstance() {
    const HWND frame = Win32ShellState().frame;
    return frame ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE)) : Win32ShellState().instance;
}

// Makes the hidden window on first use and again once the old handle is dead, as happens when its
// owner, the frame, is destroyed. Failure to create it raises instead of returning null.
HWND Repository() {
    RHostState& state = Hosts();
    if (state.repository && IsWindow(state.repository)) return state.repository;
    if (!state.repositoryRegistered) {
        WNDCLASSA info;
        info.lpfnWndProc = RepositoryWindowProc;
        info.hInstance = HostInstance();
        info.lpszClassName = kRepositoryClass;
        state.repositoryRegistered = RegisterClassA(&info) != 0;
    }
    state.repository = CreateWindowExA(0, kRepositoryClass, "", WS_POPUP, 0, 0, 0, 0, Win32ShellState().frame,
                                       nullptr, HostInstance(), nullptr);
    RaiseIfNull(state.repository);
    return state.repository;
}

}  // namespace

// Registers the class on first use. The clipper is a child window, so it is destroyed along with
// its parent.
HWND NewClipperWindow(HWND parent) {
    RHostState& state = Hosts();
    if (!state.clipperRegistered) {
        WNDCLASSA info;
        info.lpfnWndProc = ClipperWindowProc;
        info.hInstance = HostInstance();
        info.lpszClassName = kClipperClass;
        state.clipperRegistered = RegisterClassA(&info) != 0;
    }
    HWND clipper = CreateWindowExA(0, kClipperClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                                   HostInstance(), nullptr);
    RaiseIfNull(clipper);
    return clipper;
}

// The cast gives null both for a null window and for one of another kind, and either gets the
// repository.
HWND GetControlParentWindow(RNativeWindow* window) {
    if (auto* native = dynamic_cast<RWinWindow*>(window)) return native->Handle();
    return Repository();
}

HWND RepositoryWindow() { return Repository(); }

// May create the repository window as a side effect when given no window.
HINSTANCE GetControlInstance(RNativeWindow* window) {
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(GetControlParentWindow(window), GWLP_HINSTANCE));
}

// The repository window goes before its class, because Windows refuses to unregister a class that
// still has windows. A class that can't be removed, such as the clippers' while one exists, keeps
// its flag and is not registered twice.
void UnregisterHostClasses() {
    RHostState& state = Hosts();
    if (state.clipperRegistered && UnregisterClassA(kClipperClass, HostInstance())) state.clipperRegistered = false;
    if (state.repository && IsWindow(state.repository)) DestroyWindow(state.repository);
    state.repository = nullptr;
    if (state.repositoryRegistered && UnregisterClassA(kRepositoryClass, HostInstance()))
        state.repositoryRegistered = false;
}

// Starts false, so the button and edit procedures swallow focus messages until it is set through
// this reference.
bool& ControlFocusFlag() {
    static constinit bool flag = false;
    return flag;
}

RControlProcedures& PreviousControlProcedures() {
    static constinit RControlProcedures procedures{};
    return procedures;
}

namespace {

// A procedure that was not stored is null, and the system's default handling steps in.
LRESULT CallPrevious(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return previous ? CallWindowProcA(previous, window, message, wParam, lParam)
                    : DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CallPrevious(PreviousControlProcedures().scrollBar, window, message, wParam, lParam);
}

LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The program moves the focus among its controls itself.
    if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && !ControlFocusFlag()) return 0;
    // Swallowed whatever the focus flag says; EditProc lets this message through, as text is typed
    // there.
    if (message == WM_IME_SETCONTEXT) return 0;
    return CallPrevious(PreviousControlProcedures().button, window, message, wParam, lParam);
}

LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_SETFOCUS || message == WM_KILLFOCUS) && !ControlFocusFlag()) return 0;
    return CallPrevious(PreviousControlProcedures().edit, window, message, wParam, lParam);
}

LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // CTL3D is never loaded here, so every message goes to the combo box itself.
    return CallPrevious(PreviousControlProcedures().comboBox, window, message, wParam, lParam);
}
