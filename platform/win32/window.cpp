// RWinWindow and its factory, z-order walking and batched placement.

#include "platform/win32/window.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "framework/platform/port.h"
#include "framework/windows/window.h"
#include "platform/win32/events.h"
#include "platform/win32/frame.h"
#include "platform/win32/image.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window_table.h"

namespace {

// The three names tie registration, creation and recognition together: AttachNativeWindow compares
// them before it reads creation data as a record, and Destroy uses the document name to choose the
// MDI way of closing. The comparisons ignore case, so names must differ by more than that.
constexpr char kDocumentClass[] = "Document";
constexpr char kDialogClass[] = "MoveableDialog";
constexpr char kFloatClass[] = "FloatWindow";

// One flag per window class, true while the class is registered with Windows. RegisterOnce sets it
// and UnregisterNativeWindowClasses clears it.
struct RWindowClassFlags {
    bool document = false;
    bool dialog = false;
    bool floating = false;
};
RWindowClassFlags& ClassFlags() {
    static constinit RWindowClassFlags flags{};
    return flags;
}

struct RPlacementBatch {
    HDWP batch = nullptr;
    int nesting = 0;
};
RPlacementBatch& Batch() {
    static constinit RPlacementBatch batch{};
    return batch;
}

// The flag is set after RegisterClassA succeeds, so a failed registration raises and a later
// creation tries again. CS_OWNDC matters to the whole class: the context fetched in AttachHandle
// is kept until Destroy, its origin, clip and background mode last between uses, and BeginPaint
// works on that same context, so drawing through dc_ during a repaint is right.
void RegisterOnce(bool& registered, const char* name, WNDPROC procedure, int extraBytes, HINSTANCE instance) {
    if (registered) return;
    WNDCLASSA info;
    info.style = CS_OWNDC | CS_DBLCLKS;
    info.lpfnWndProc = procedure;
    info.cbWndExtra = extraBytes;
    info.hInstance = instance;
    info.lpszClassName = name;
    if (!RegisterClassA(&info)) RaiseError(kErrGeneral, 0);
    registered = true;
}

void Inflate(RECT& rect, int dx, int dy) {
    rect.left -= dx;
    rect.top -= dy;
    rect.right += dx;
    rect.bottom += dy;
}


bool IsClass(HWND window, const char* name) {
    // The buffer starts zeroed, so if GetClassNameA fails the text is empty and matches none of
    // the class names.
    char text[32] = {};
    GetClassNameA(window, text, sizeof(text));
    return lstrcmpiA(text, name) == 0;
}

// Registering, creating and unregistering must name the same instance, because Windows looks a
// class up by name and instance together. The frame's own instance is preferred; the stored one
// serves while there is no frame.
HINSTANCE FrameInstance() {
    const HWND frame = Win32ShellState().frame;
    return frame ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(frame, GWLP_HINSTANCE))
                 : Win32ShellState().instance;
}

// Gives nil for a nil window, for one without a native window, and for a native window of another
// type, so callers must test the result.
RWinWindow* WinNative(RWindow* window) {
    return window ? dynamic_cast<RWinWindow*>(window->NativeWindow()) : nullptr;
}

template <class Visit>
void ForEachFrameworkWindow(Visit visit) {
    RPtrList* list = GetWindowList();
    if (!list) return;
    // The list counts from 1, and the count is read again before each step because a visit may run
    // code that changes the list. Empty slots are passed over.
    for (std::int32_t i = 1; i <= list->Count(); ++i)
        if (auto* window = static_cast<RWindow*>(list->At(i))) visit(*window);
}

// The file name without drive, folder or extension.
void BaseFileName(const char* text, char* out, size_t size) {
    const char* start = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') start = p + 1;
    const char* end = start + std::strlen(start);
    // The last dot ends the name unless it is the first character: "C:\docs\plan.v2.txt" gives
    // "plan.v2", while ".profile" stays whole.
    if (const char* dot = std::strrchr(start, '.'); dot && dot != start) end = dot;
    // A name too long for the buffer is cut to leave room for the terminator; the size must be at
    // least 1, or the subtraction wraps around.
    const size_t n = std::min(size - 1, static_cast<size_t>(end - start));
    std::memcpy(out, start, n);
    out[n] = '\0';
}

}  // namespace

RWinWindow::RWinWindow(const RWindowAttributes& attributes, RWindow& window)
    : RNativeWindow(attributes), window_(&window) {}

RWinWindow::~RWinWindow() {
    // The empty handler stops a failure in Destroy here, so it does not leave the destructor and
    // the icons below are still freed.
    RGuarded([&] { Destroy(); }, [](RFailureFrame&) {});
    // The icons WM_SETICON gave the window are ours to free once it is gone.
    for (HICON icon : {bigIcon_, smallIcon_})
        if (icon) DestroyIcon(icon);
}

// Turns a content rectangle into the outer rectangle of the window around it. Before the handle
// exists the borders come from the styles; afterwards they are measured and both style arguments
// are ignored. For content 0,0 to 100,50, a window at 10,10 to 120,90 whose client area measures
// 14,33 to 116,86 has borders of 4, 23, 4 and 4, which gives -4,-23 to 104,54.
RECT RWinWindow::WindowRectFor(const RRect16& rect, DWORD style, DWORD exStyle) const {
    RECT frame = ToRect(rect);
    if (handle_) {
        // The window's own non-client sizes, as it measures them.
        RECT window;
        GetWindowRect(handle_, &window);
        NCCALCSIZE_PARAMS params;
        // WM_NCCALCSIZE takes the window rectangle in the first entry and returns the client area
        // in its place, both in the same coordinates, so the differences on the four sides are the
        // border widths.
        params.rgrc[0] = window;
        SendMessageA(handle_, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        frame.left -= params.rgrc[0].left - window.left;
        frame.top -= params.rgrc[0].top - window.top;
        frame.right += window.right - params.rgrc[0].right;
        frame.bottom += window.bottom - params.rgrc[0].bottom;
        return frame;
    }
    AdjustWindowRect(&frame, style, FALSE);
    // AdjustWindowRect knows nothing of extended styles, so the sunken client edge is added by
    // hand, 2 pixels a side.
    if (exStyle & WS_EX_CLIENTEDGE) Inflate(frame, 2, 2);
    return frame;
}

// The mark is kept in the object as well as on the handle, because Create sets it before there is
// a handle; AttachHandle then passes it on.
void RWinWindow::SetPlacing(bool placing) {
    placing_ = placing ? 1 : 0;
    if (handle_) SetBeingPlaced(handle_, placing);
}

// Runs while Windows is still creating the window, called through AttachNativeWindow. The handle
// is stored and entered in the window table before the context is fetched, so if GetDC fails
// handle_ is set while dc_ stays nil, and Create refuses the window for it.
void RWinWindow::AttachHandle(HWND handle) {
    handle_ = handle;
    updateRegion_ = nullptr;
    EnterWindowHandle(handle, window_);
    SetBeingPlaced(handle, placing_ != 0);
    dc_ = GetDC(handle);
    RaiseIfNull(dc_);
    port_.reset(NewWindowPort(dc_));
}

// Creates a document (kind 1), a dialog (2) or a floating window (4) around the given content
// rectangle; another kind raises an error. On failure the placing mark is cleared before the same
// error is raised again, so it does not stay set.
void RWinWindow::Create(const RRect16& rect, const RString& title) {
    RGuarded(
        [&] {
            SetPlacing(true);
            switch (Attributes().kind) {
            case 1:
                CreateDocument(WindowRectFor(rect, WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_MDICHILD), title);
                break;
            case 2: CreateDialog(WindowRectFor(rect, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0), title); break;
            case 4: CreateFloat(FloatFrameFor(rect)); break;
            default: RaiseError(kErrGeneral, 0);
            }
            // The creation methods return nothing: AttachHandle fills handle_ and dc_ during the
            // creation itself. AttachNativeWindow swallows a failure there, so it comes to light
            // in these two checks.
            RaiseIfNull(handle_);
            RaiseIfNull(dc_);
            SetBkMode(dc_, TRANSPARENT);
            SetPlacing(false);
        },
        [&](RFailureFrame& frame) {
            SetPlacing(false);
            RaiseError(frame.error, frame.message);
        });
}

void RWinWindow::CreateDocument(const RECT& frame, const RString& title) {
    RegisterOnce(ClassFlags().document, kDocumentClass, DocumentWindowProc, 4, FrameInstance());
    const HWND client = Win32ShellState().mdiClient;
    RaiseIfNull(client);
    // What is still to be painted is painted before the client stops redrawing.
    ForEachFrameworkWindow([](RWindow& window) {
        if (window.NativeWindow()) window.UpdateNow();
    });
    SendMessageA(client, WM_SETREDRAW, FALSE, 0);
    // The record's lParam carries this object. The MDI client hands the record on as the new
    // window's creation parameter, which is how AttachNativeWindow finds the object. The window
    // starts disabled, and SetShowState enables it when it is shown.
    creation_ = MDICREATESTRUCTA{kDocumentClass, title.CStr(), FrameInstance(), frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, WS_DISABLED,
                                 reinterpret_cast<LPARAM>(this)};
    BOOL maximized = FALSE;
    SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
    // An MDI client whose active child is maximized maximizes a new child too. The fact is noted
    // here so that the first activating SetShowState shows the window maximized whatever its zoom
    // state says.
    createdMaximized_ = (maximized || Attributes().zoomState == 2) ? 1 : 0;
    // Size messages sent during the creation can record another zoom state in the attributes, so
    // the requested one is saved and put back afterwards.
    const std::int16_t zoom = Attributes().zoomState;
    const HWND made = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&creation_)));
    Attributes().zoomState = zoom;
    if (made) ShowWindow(made, SW_HIDE);
    if (made && Win32ShellState().windowsVersion >= 400 && window_) {
        // An icon that cannot be read only leaves the window without it.
        bigIcon_ = WinMakeWindowIcon(window_->IconId(), false);
        smallIcon_ = WinMakeWindowIcon(window_->IconId(), true);
        if (bigIcon_) SendMessageA(made, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
        if (smallIcon_) SendMessageA(made, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    }
    // Redrawing is switched on again before the null check raises; in the other order a failed
    // creation would leave the MDI client frozen.
    SendMessageA(client, WM_SETREDRAW, TRUE, 0);
    RaiseIfNull(made);
}

namespace {

// Scanning from the bottom, a separator that follows another goes, so
// removed items leave no run of separators behind.
void RemoveDoubleSeparators(HMENU menu) {
    bool below = false;
    // Going from the bottom up, a deletion shifts entries that were already visited, so the
    // remaining positions stay valid. In Move, separator, separator, Close, the lower separator is
    // kept and the upper one deleted.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const bool separator = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        if (separator && below) {
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            continue;
        }
        below = separator;
    }
}

// A dialog is moved and closed, never sized, minimised or switched away from.
void TrimDialogSystemMenu(HWND dialog) {
    // With FALSE, GetSystemMenu gives this window a copy of its own to change, so the deletions do
    // not touch the system menus of other windows.
    HMENU menu = GetSystemMenu(dialog, FALSE);
    if (!menu) return;
    for (UINT command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_NEXTWINDOW, SC_PREVWINDOW, SC_RESTORE, SC_TASKLIST})
        DeleteMenu(menu, command, MF_BYCOMMAND);
    RemoveDoubleSeparators(menu);
}

}  // namespace

void RWinWindow::CreateDialog(const RECT& frame, const RString& title) {
    RegisterOnce(ClassFlags().dialog, kDialogClass, DialogWindowProc, 4, FrameInstance());
    // A dialog over a dialog or a floating window belongs to it; any other to the frame.
    HWND owner = Win32ShellState().frame;
    if (HWND active = GetActiveWindow()) {
        // The active window is recognised by its window procedure, not by its class name. Windows
        // keeps an owned window above its owner, so a dialog opened from another dialog cannot
        // slip behind it.
        const auto procedure = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(active, GWLP_WNDPROC));
        if (procedure == DialogWindowProc || procedure == FloatWindowProc) owner = active;
    }
    // A dialog is not made by the MDI client, so the same kind of record is filled by hand and
    // passed to CreateWindowExA. AttachNativeWindow can then treat the three classes alike.
    creation_ = MDICREATESTRUCTA{kDialogClass, title.CStr(), FrameInstance(), frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, 0,
                                 reinterpret_cast<LPARAM>(this)};
    CreateWindowExA(0, kDialogClass, title.CStr(), WS_POPUP | WS_CAPTION | WS_SYSMENU, frame.left, frame.top,
                    frame.right - frame.left, frame.bottom - frame.top, owner, nullptr, FrameInstance(), &creation_);
    if (handle_) TrimDialogSystemMenu(handle_);
}

void RWinWindow::CreateFloat(const RECT& frame) {
    RegisterOnce(ClassFlags().floating, kFloatClass, FloatWindowProc, 12, FrameInstance());
    // This selects other behaviour later on: SetShowState takes its plain path, SetTitle shortens
    // the title to the file's name, and BringToFront raises the window itself.
    topLevel_ = true;
    creation_ = MDICREATESTRUCTA{kFloatClass, "", FrameInstance(), frame.left, frame.top, frame.right - frame.left,
                                 frame.bottom - frame.top, 0, reinterpret_cast<LPARAM>(this)};
    CreateWindowExA(0, kFloatClass, "", FloatStyle(), frame.left, frame.top, frame.right - frame.left,
                    frame.bottom - frame.top, Win32ShellState().frame, nullptr, FrameInstance(), &creation_);
}

RECT RWinWindow::FloatFrameFor(const RRect16& rect) const { return WindowRectFor(rect, WS_POPUP, 0); }

// Gives back the context, regions and handle in dependency order. The flag is set first, so a
// second call, such as the destructor's after an explicit one, or a call that comes back in while
// the window is being destroyed, returns at once.
void RWinWindow::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    const HWND handle = handle_;
    // The earlier palette goes back into the context while the context is still held; after
    // ReleaseDC there would be nothing to select it into.
    if (dc_ && savedPalette_) SelectPalette(dc_, savedPalette_, FALSE);
    savedPalette_ = nullptr;
    if (updateRegion_) DeleteObject(updateRegion_);
    updateRegion_ = nullptr;
    // The port forgets the context before the context goes.
    port_.reset();
    if (handle && dc_) ReleaseDC(handle, dc_);
    dc_ = nullptr;
    if (handle) {
        // No more events reach the framework window from here.
        LeaveWindowHandle(handle);
        handle_ = nullptr;
        // The saved copy of its system menu would outlive the handle, which a new window may reuse.
        ForgetWindowSystemMenu(handle);
        // Windows may have destroyed the window already, for instance along with its owner, so the
        // handle is tested first. A document must be closed through the MDI client, which keeps
        // its own record of its children.
        if (IsWindow(handle)) {
            if (IsClass(handle, kDocumentClass) && Win32ShellState().mdiClient)
                SendMessageA(Win32ShellState().mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(handle), 0);
            else
                DestroyWindow(handle);
        }
    }
    const HWND frame = Win32ShellState().frame;
    // Unless the frame is minimized, the other framework windows that are hidden at this point are
    // shown again.
    if (!(frame && IsIconic(frame))) {
        ForEachFrameworkWindow([&](RWindow& window) {
            RWinWindow* native = WinNative(&window);
            if (native && native != this && native->handle_ && !IsWindowVisible(native->handle_))
                ShowWindow(native->handle_, SW_SHOW);
        });
    }
}

void RWinWindow::ScrollArea(const RRect16& rect, std::int16_t dh, std::int16_t dv) {
    RaiseIfNull(dc_);
    const RECT area = ToRect(rect);
    // The clip spans nearly the whole 16-bit range, so the scrolled area alone limits the effect.
    // What the move uncovers is collected in a region and invalidated with its background erased,
    // which brings a repaint of just that part.
    const RECT clip{-32767, -32767, 32767, 32767};
    HRGN uncovered = CreateRectRgn(0, 0, 0, 0);
    RaiseIfNull(uncovered);
    ScrollDC(dc_, dh, dv, &area, &clip, uncovered, nullptr);
    InvalidateRgn(handle_, uncovered, TRUE);
    DeleteObject(uncovered);
}

// The rectangle is in drawing coordinates, cut to the current clip and then moved by the viewport
// origin, since InvalidateRect expects client coordinates. With a drawing origin of 100 down, the
// viewport origin is -100 and rows 120 to 140 become 20 to 40. If the clip leaves nothing, nothing
// is invalidated.
void RWinWindow::MarkDirty(const RRect16& rect) {
    RaiseIfNull(dc_);
    RECT dirty = ToRect(rect);
    RECT clip;
    GetClipBox(dc_, &clip);
    dirty = RECT{std::max(dirty.left, clip.left), std::max(dirty.top, clip.top), std::min(dirty.right, clip.right),
                 std::min(dirty.bottom, clip.bottom)};
    if (dirty.right <= dirty.left || dirty.bottom <= dirty.top) return;
    POINT origin{0, 0};
    GetViewportOrgEx(dc_, &origin);
    dirty = RECT{dirty.left + origin.x, dirty.top + origin.y, dirty.right + origin.x, dirty.bottom + origin.y};
    InvalidateRect(handle_, &dirty, FALSE);
}

void RWinWindow::MarkClean(const RRect16& rect) {
    RaiseIfNull(handle_);
    const RECT clean = ToRect(rect);
    ValidateRect(handle_, &clean);
}

void RWinWindow::SetDrawingOrigin(std::int16_t h, std::int16_t v) {
    RaiseIfNull(dc_);
    // Every focus sets the origin and then clips to its view's visible
    // area, which already lies inside its superviews'. The clip starts again
    // from the repaint's (or none) here, so that a view focused after a
    // sibling is not clipped to the sibling's area as well.
    SelectClipRgn(dc_, repaintOpen_ ? updateRegion_ : nullptr);
    // The origin is negated because it names the content point that falls on the window's top-left
    // corner: with h at 30, a shape drawn at 30 lands on pixel 0.
    SetViewportOrgEx(dc_, -h, -v, nullptr);
    originH_ = h;
    originV_ = v;
}

// Floating windows, and calls without activation, are just shown or hidden. The full path also
// hands the active look over between windows, applies the zoom state, and on hiding records the
// restored bounds and raises the next visible window.
void RWinWindow::SetShowState(bool visible, bool activate) {
    RaiseIfNull(handle_);
    if (topLevel_ || !activate) {
        if (visible) {
            EnableWindow(handle_, TRUE);
            SetWindowVisibility(handle_, 8);
        } else {
            SetWindowVisibility(handle_, 0);
            EnableWindow(handle_, FALSE);
        }
        return;
    }
    RWin32ShellState& state = Win32ShellState();
    if (visible) {
        // The window behind is told to draw its caption inactive before this one takes over, so
        // two captions do not look active at once.
        if (RWinWindow* front = WinNative(NextWin32WindowBehind(window_)); front && front->handle_)
            SendMessageA(front->handle_, WM_NCACTIVATE, FALSE, 0);
        int command = SW_SHOW;
        // Being created maximized outranks the recorded zoom state, but for one show: the flag is
        // cleared just after ShowWindow.
        if (createdMaximized_) {
            command = SW_SHOWMAXIMIZED;
        } else {
            switch (Attributes().zoomState) {
            case 1: command = SW_SHOW; break;
            case 2: command = SW_SHOWMAXIMIZED; break;
            case 3: command = SW_SHOWMINIMIZED; break;
            default: RaiseError(kErrGeneral, 0);
            }
        }
        EnableWindow(handle_, TRUE);
        ShowWindow(handle_, command);
        createdMaximized_ = 0;
        if (Attributes().kind == 1 && state.mdiClient)
            SendMessageA(state.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(handle_), 0);
        SendMessageA(handle_, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(handle_, WM_CHILDACTIVATE, 0, 0);
        return;
    }
    // This has to be asked before the window is hidden, because hiding it can change the order the
    // answer depends on.
    const bool wasFront = NextWin32WindowBehind(nullptr) == window_;
    if (IsIconic(handle_)) {
        // The restored place is what the window comes back to.
        WINDOWPLACEMENT placement;
        placement.length = sizeof(placement);
        if (GetWindowPlacement(handle_, &placement)) {
            // The restored window's frame around its content, by its styles.
            RECT insets{0, 0, 0, 0};
            const DWORD style = static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE)) & ~(WS_MINIMIZE | WS_MAXIMIZE);
            AdjustWindowRect(&insets, style, FALSE);
            if (GetWindowLongA(handle_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) Inflate(insets, 2, 2);
            const RECT& normal = placement.rcNormalPosition;
            Attributes().bounds = ToRect16(RECT{normal.left - insets.left, normal.top - insets.top,
                                                normal.right - insets.right, normal.bottom - insets.bottom});
        }
    }
    // ShowWindow sends its messages before it returns, so the flag holds for exactly the messages
    // this hide causes.
    Win32InputState().eraseToWhite = 1;
    ShowWindow(handle_, SW_HIDE);
    Win32InputState().eraseToWhite = 0;
    SendMessageA(handle_, WM_NCACTIVATE, FALSE, 0);
    EnableWindow(handle_, FALSE);
    if (wasFront) {
        // The first visible window behind comes to the front and, as SWP_NOACTIVATE is not given,
        // becomes active. The test against window_ ends the walk if it comes round to the start.
        for (RWindow* next = NextWin32WindowBehind(window_); next && next != window_;
             next = NextWin32WindowBehind(next)) {
            RWinWindow* native = WinNative(next);
            if (native && native->handle_ && IsWindowVisible(native->handle_)) {
                SetWindowPos(native->handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
                break;
            }
        }
    }
}

void RWinWindow::ContentRect(RRect16& rect) {
    RaiseIfNull(handle_);
    RECT client;
    GetClientRect(handle_, &client);
    rect = ToRect16(client);
}

void RWinWindow::MoveAndSize(const RRect16& rect) {
    RaiseIfNull(handle_);
    // The styles can be zero because the handle was checked above, so the borders are measured.
    // The attributes keep the content rectangle, not the outer frame computed from it.
    const RECT frame = WindowRectFor(rect, 0, 0);
    Attributes().bounds = rect;
    SetPlacing(true);
    PlaceWindow(handle_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                SWP_NOZORDER | SWP_NOACTIVATE);
    SetPlacing(false);
}

void RWinWindow::SetTitle(const RString& title) {
    RaiseIfNull(handle_);
    if (topLevel_ && title.Length() > 0) {
        // A floating window shows the file's name alone.
        char name[256];
        BaseFileName(title.CStr(), name, sizeof(name));
        SetWindowTextA(handle_, name);
        return;
    }
    SetWindowTextA(handle_, title.CStr());
}

void RWinWindow::GetTitle(RString& title) {
    RaiseIfNull(handle_);
    // The buffer limits the returned title to 100 characters; a longer one is cut.
    char text[101] = {};
    GetWindowTextA(handle_, text, sizeof(text));
    title.AssignCString(text);
}

bool RWinWindow::IsVisible() { return handle_ && IsWindowVisible(handle_); }

void RWinWindow::BringToFront() {
    SetShowState(true, true);
    // For a floating window SetShowState leaves the z-order alone, so raising it takes this
    // separate call, which does not activate it.
    if (topLevel_) SetWindowPos(handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    BOOL maximized = FALSE;
    if (const HWND client = Win32ShellState().mdiClient) {
        SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized));
        if (maximized) InvalidateRect(handle_, nullptr, FALSE);
    }
}

void RWinWindow::ClipToRect(const RRect16& rect) {
    RaiseIfNull(dc_);
    IntersectClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void RWinWindow::ExcludeRect(const RRect16& rect) {
    RaiseIfNull(dc_);
    ExcludeClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void RWinWindow::ClipBounds(RRect16& rect) {
    RaiseIfNull(dc_);
    RECT box;
    // An empty clip is reported as the widest range, -32767 to 32767, so a caller cannot tell it
    // from having no limit.
    if (GetClipBox(dc_, &box) == NULLREGION) {
        rect = RRect16{-32767, -32767, 32767, 32767};
        return;
    }
    rect = ToRect16(box);
}

// The region is also kept as the update region, so during an open repaint SetDrawingOrigin returns
// to it when it resets the clip. SelectClipRgn copies the region, so this object still owns it and
// frees it on replacement, in EndRepaint or in Destroy. Clip regions are in device units, so the
// drawing origin does not move this rectangle, unlike the one in ClipToRect.
void RWinWindow::SetClipRect(const RRect16& rect) {
    RaiseIfNull(dc_);
    HRGN region = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    RaiseIfNull(region);
    if (updateRegion_) DeleteObject(updateRegion_);
    updateRegion_ = region;
    SelectClipRgn(dc_, region);
}

void RWinWindow::UpdateRect(RRect16& rect) {
    RECT box{0, 0, 0, 0};
    // BeginPaint empties the window's own update region, so while a repaint is open the copy saved
    // by BeginRepaint is the one to ask. With no handle the result is an empty rectangle.
    if (repaintOpen_ && updateRegion_) GetRgnBox(updateRegion_, &box);
    else if (handle_) GetUpdateRect(handle_, &box, FALSE);
    rect = ToRect16(box);
}

void RWinWindow::UpdateNow() {
    if (handle_) UpdateWindow(handle_);
}

void RWinWindow::BeginRepaint() {
    // Repaints do not nest: a second one before EndRepaint raises an error, as paint_ and the
    // update region can hold the state of one at a time.
    if (repaintOpen_) RaiseError(kErrGeneral, 0);
    RaiseIfNull(handle_);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    RaiseIfNull(region);
    // The update region must be copied before BeginPaint, which marks it as painted and so clears
    // it.
    GetUpdateRgn(handle_, region, FALSE);
    if (!BeginPaint(handle_, &paint_)) {
        DeleteObject(region);
        RaiseError(kErrNilPointer, 0);
    }
    if (updateRegion_) DeleteObject(updateRegion_);
    updateRegion_ = region;
    repaintOpen_ = true;
    RealizePalette(dc_);
    POINT origin{0, 0};
    GetViewportOrgEx(dc_, &origin);
    savedOriginH_ = static_cast<std::int16_t>(origin.x);
    savedOriginV_ = static_cast<std::int16_t>(origin.y);
}

void RWinWindow::RestoreRepaintClip() {
    RaiseIfNull(dc_);
    SelectClipRgn(dc_, repaintOpen_ ? updateRegion_ : nullptr);
    SetDrawingOrigin(static_cast<std::int16_t>(originH_), static_cast<std::int16_t>(originV_));
}

void RWinWindow::EndRepaint() {
    if (updateRegion_) DeleteObject(updateRegion_);
    updateRegion_ = nullptr;
    // EndPaint must match a successful BeginPaint, which repaintOpen_ records. Called without an
    // open repaint, the method just drops the stored region and the clip.
    if (repaintOpen_ && handle_) EndPaint(handle_, &paint_);
    repaintOpen_ = false;
    if (dc_) SelectClipRgn(dc_, nullptr);
}

void RWinWindow::DrawGrowBox(const RRect16& rect) {
    RaiseIfNull(dc_);
    const RECT box = ToRect(rect);
    FillRect(dc_, &box, GetSysColorBrush(COLOR_BTNFACE));
    if (Win32ShellState().windowsVersion >= 400) {
        // The size grip: diagonal lines from the top-left, shadow, highlight
        // and face in turn.
        const int colors[3] = {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE};
        HPEN pens[3];
        for (int i = 0; i < 3; ++i) pens[i] = CreatePen(PS_SOLID, 1, GetSysColor(colors[i]));
        HGDIOBJ previous = SelectObject(dc_, pens[0]);
        // The shorter side sets the number of lines. In a 16 by 16 box at 0,0 the first runs from
        // 15,0 towards 0,15 and the next from 15,1 towards 1,15, shrinking into the bottom-right
        // corner.
        const int lines = std::min(box.right - box.left, box.bottom - box.top);
        for (int i = 0; i < lines; ++i) {
            SelectObject(dc_, pens[i % 3]);
            MoveToEx(dc_, box.right - 1, box.top + i, nullptr);
            LineTo(dc_, box.left + i, box.bottom - 1);
        }
        // The earlier pen goes back first, because a pen still selected into a context must not be
        // deleted.
        SelectObject(dc_, previous);
        for (HPEN pen : pens) DeleteObject(pen);
        return;
    }
    RECT outline = box;
    Inflate(outline, 1, 1);
    FrameRect(dc_, &outline, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Points are the window's own (its client area's top-left is 0, 0), whatever
// view is focused: the framework turns them into a view's coordinates
// itself, so counting the focus's drawing origin here would count it twice.
void RWinWindow::ScreenToLocal(RPoint16& point) {
    RaiseIfNull(dc_);
    POINT origin{0, 0};
    GetDCOrgEx(dc_, &origin);
    point.h = static_cast<std::int16_t>(point.h - origin.x);
    point.v = static_cast<std::int16_t>(point.v - origin.y);
}

void RWinWindow::LocalToScreen(RPoint16& point) {
    RaiseIfNull(dc_);
    POINT origin{0, 0};
    GetDCOrgEx(dc_, &origin);
    point.h = static_cast<std::int16_t>(point.h + origin.x);
    point.v = static_cast<std::int16_t>(point.v + origin.y);
}

RColorRGB16 RWinWindow::BackgroundColor() {
    RaiseIfNull(dc_);
    const COLORREF color = GetBkColor(dc_);
    // Windows gives 8 bits a channel and the framework colour holds 16, so the value moves to the
    // high byte: 255 becomes 65280.
    return RColorRGB16{static_cast<std::uint16_t>(GetRValue(color) << 8),
                       static_cast<std::uint16_t>(GetGValue(color) << 8),
                       static_cast<std::uint16_t>(GetBValue(color) << 8)};
}

void RWinWindow::SwitchParent(bool toFrame) {
    RaiseIfNull(handle_);
    RWin32InputState& input = Win32InputState();
    // The earlier value is restored at the end rather than cleared, so a caller that had already
    // suppressed painting keeps it suppressed.
    const std::uint8_t suppressed = input.paintSuppressed;
    input.paintSuppressed = 1;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE));
    if (toFrame) {
        // The child or popup style is changed before SetParent, which does not adjust these bits
        // itself although they must agree with the new parent.
        SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>((style & ~WS_POPUP) | WS_CHILD));
        SetParent(handle_, Win32ShellState().frame);
    } else {
        SetWindowLongA(handle_, GWL_STYLE, static_cast<LONG>((style & ~WS_CHILD) | WS_POPUP));
        SetParent(handle_, GetDesktopWindow());
    }
    input.paintSuppressed = suppressed;
}

void RWinWindow::SetFloatingState(bool floating) {
    if ((Attributes().floating != 0) != floating) ToggleFloating(floating);
}

void RWinWindow::ToggleFloating(bool floating) {
    // The framework window makes a native window of the other kind, which
    // replaces (and deletes) this one: nothing of this object is touched after.
    RWindow& window = *window_;
    const bool shown = IsVisible();
    // Hiding without activation takes the plain path, so no other window is raised while the
    // native windows are exchanged.
    if (shown) SetShowState(false, false);
    RWindowAttributes& attributes = window.Attributes();
    attributes.kind = floating ? 4 : 1;
    attributes.floating = floating ? 1 : 0;
    window.CreateNativeWindow();
    // The new native window is reached through the framework window and may be missing if none was
    // made.
    if (shown && window.NativeWindow()) window.NativeWindow()->SetShowState(true, true);
}

std::int16_t RWinWindow::SetZoomState(std::int16_t state) {
    UINT command = 0;
    switch (state) {
    case 1: command = SC_RESTORE; break;
    case 2: command = SC_MAXIMIZE; break;
    case 3: command = SC_MINIMIZE; break;
    default: RaiseError(kErrGeneral, 0);
    }
    // The state is recorded even when there is no live window to command; SetShowState then
    // applies it when the window is shown with activation.
    Attributes().zoomState = state;
    if (!handle_ || !IsWindow(handle_)) return state;
    // The translation of WM_SIZE records the state the window already has:
    // a command for it would size the window again, and so on without end.
    const std::int16_t now = IsIconic(handle_) ? 3 : IsZoomed(handle_) ? 2 : 1;
    if (now != state) SendMessageA(handle_, WM_SYSCOMMAND, command, 0);
    return state;
}

HMENU RWinWindow::SystemMenu() { return handle_ ? BuildWindowSystemMenu(handle_) : nullptr; }

// Handing the menu back frees nothing: the copy saved for the handle lasts until Destroy calls
// ForgetWindowSystemMenu.
void RWinWindow::ReleaseSystemMenu(HMENU) {}

// ---- The factory and the creation row ----------------------------------------------

RNativeWindow* NewWin32PlatformWindow(const RWindowAttributes& attributes, RWindow& window) {
    // The kind is settled on a copy, so the caller's attributes stay as they were.
    RWindowAttributes record = attributes;
    // A toggling window that is not floating now is placed as a document.
    if (record.kind == 4 && record.resizable && record.togglesFloating && !record.floating) record.kind = 1;
    // The pointer keeps ownership until Create has succeeded, and only then does the new window
    // pass to the caller.
    std::unique_ptr<RWinWindow> native(record.kind == 4 ? NewWin32FloatWindow(record, window)
                                                        : new RWinWindow(record, window));
    native->Create(record.bounds, record.title);
    return native.release();
}

void AttachNativeWindow(HWND handle, LPARAM createStruct) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(createStruct);
    // A class named by its atom is none of ours.
    if (!create || !create->lpCreateParams || reinterpret_cast<std::uintptr_t>(create->lpszClass) <= 0xFFFF) return;
    // Only the three classes made here carry a creation record naming their native window.
    const char* name = create->lpszClass;
    if (lstrcmpiA(name, kDocumentClass) != 0 && lstrcmpiA(name, kDialogClass) != 0 &&
        lstrcmpiA(name, kFloatClass) != 0)
        return;
    // For a document the MDI client supplies this record, for the other two classes the creation
    // methods pass their own. In each case its lParam is the native window that asked for the
    // creation.
    const auto* record = static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams);
    auto* native = reinterpret_cast<RWinWindow*>(record->lParam);
    if (!native) return;
    // A window without a context is refused by Create once the creation returns.
    RGuarded([&] { native->AttachHandle(handle); }, [](RFailureFrame&) {});
}

// ---- Z-order -------------------------------------------------------------------------

HWND NextNativeWindow(HWND window) {
    const RWin32ShellState& state = Win32ShellState();
    // Without a starting window the walk begins at the top of the z-order. From the frame or the
    // MDI client it goes down to the first child, otherwise to the next sibling and, after the
    // last one, to the owner. Nil ends the walk.
    if (!window) {
        HWND active = GetActiveWindow();
        return active ? GetWindow(active, GW_HWNDFIRST) : GetTopWindow(nullptr);
    }
    if (window == state.frame || window == state.mdiClient) return GetWindow(window, GW_CHILD);
    if (HWND next = GetWindow(window, GW_HWNDNEXT)) return next;
    return GetWindow(window, GW_OWNER);
}

// Finds the next framework window behind the given one, passing over floating windows and handles
// the framework does not know. Given nil, or a window without a handle, it starts at the top, so
// nil yields the frontmost window; SetShowState relies on that.
RWindow* NextWin32WindowBehind(RWindow* window) {
    const RWin32ShellState& state = Win32ShellState();
    RWinWindow* native = WinNative(window);
    const HWND start = native ? native->Handle() : nullptr;
    // An owner loop (a dialog owned by a window above it) ends the walk too.
    std::set<HWND> seen;
    for (HWND at = NextNativeWindow(start); at && at != start; at = NextNativeWindow(at)) {
        if (!seen.insert(at).second) break;
        if (at == state.frame || at == state.mdiClient) continue;
        RWindow* found = FindWindowObject(at);
        if (found && found != window && !found->IsFloating()) return found;
    }
    return nullptr;
}

// ---- Placement -----------------------------------------------------------------------

void PlaceWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    RPlacementBatch& batch = Batch();
    // While a batch is open the placement is stored in it. DeferWindowPos may return a different
    // handle, which has to replace the old one.
    if (batch.batch) {
        batch.batch = DeferWindowPos(batch.batch, window, insertAfter, x, y, width, height, flags);
        return;
    }
    SetWindowPos(window, insertAfter, x, y, width, height, flags);
}

// No batch is opened: each placement shows at once, so the frame never waits
// on a batch that a failure left open.
void BeginWin32WindowPosBatch() {}

void EndWin32WindowPosBatch() {
    RPlacementBatch& batch = Batch();
    if (batch.nesting > 0) --batch.nesting;
    if (batch.nesting == 0 && batch.batch) {
        EndDeferWindowPos(batch.batch);
        batch.batch = nullptr;
    }
}

// 0 hides and 8 shows; another value changes nothing. The flags keep size, position, order and
// activation as they are, so the zero coordinates are ignored.
void SetWindowVisibility(HWND window, int how) {
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (how == 0) flags |= SWP_HIDEWINDOW;
    else if (how == 8) flags |= SWP_SHOWWINDOW;
    PlaceWindow(window, nullptr, 0, 0, 0, 0, flags);
}

// The signature is the one ForEachTopLevelWindow expects, so one call can enable or disable the
// windows it visits, with the argument as the switch.
void EnableWindowProc(HWND window, LPARAM enable) { EnableWindow(window, enable ? TRUE : FALSE); }

void ForEachTopLevelWindow(void (*procedure)(HWND, LPARAM), LPARAM argument) {
    ForEachFrameworkWindow([&](RWindow& window) {
        RWinWindow* native = WinNative(&window);
        if (native && native->IsTopLevel() && native->Handle()) procedure(native->Handle(), argument);
    });
}

// For WM_NCPAINT a region value of 1 stands for the entire window frame. The second parameter is
// there to fit ForEachTopLevelWindow.
void RedrawNonClient(HWND window, LPARAM) { SendMessageA(window, WM_NCPAINT, 1, 0); }

void MDIClientToScreenRect(RRect16& rect) {
    const HWND client = Win32ShellState().mdiClient;
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ClientToScreen(client, &corners[0]);
    ClientToScreen(client, &corners[1]);
    // RRect16 lists the vertical coordinate first and POINT the horizontal one, hence the swapped
    // order. The results are narrowed to 16 bits.
    rect = RRect16{static_cast<std::int16_t>(corners[0].y), static_cast<std::int16_t>(corners[0].x),
                   static_cast<std::int16_t>(corners[1].y), static_cast<std::int16_t>(corners[1].x)};
}

void ScreenToMDIClientRect(RRect16& rect) {
    const HWND client = Win32ShellState().mdiClient;
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ScreenToClient(client, &corners[0]);
    ScreenToClient(client, &corners[1]);
    rect = RRect16{static_cast<std::int16_t>(corners[0].y), static_cast<std::int16_t>(corners[0].x),
                   static_cast<std::int16_t>(corners[1].y), static_cast<std::int16_t>(corners[1].x)};
}

void UnregisterNativeWindowClasses() {
    RWindowClassFlags& flags = ClassFlags();
    const HINSTANCE instance = FrameInstance();
    // Windows refuses to unregister a class that still has windows. Its flag then stays true, so
    // RegisterOnce does not try to register a class that still exists.
    if (flags.dialog && UnregisterClassA(kDialogClass, instance)) flags.dialog = false;
    if (flags.document && UnregisterClassA(kDocumentClass, instance)) flags.document = false;
    if (flags.floating && UnregisterClassA(kFloatClass, instance)) flags.floating = false;
}

void UnregisterWindowClasses() {
    UnregisterHostClasses();
    UnregisterNativeWindowClasses();
}
