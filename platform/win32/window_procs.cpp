// The procedures of the "Document", "MoveableDialog" and "FloatWindow"
// windows, the shared colour handling and the 3D dialog frame of the systems
// before 4.00.

#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/views/view.h"
#include "framework/windows/window.h"
#include "platform/win32/events.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

namespace {

int& DialogCount() {
    // Constant-initialised and returned by reference, so DialogWindowProc changes the same counter
    // that OpenDialogCount reads.
    static constinit int count = 0;
    return count;
}

// The first context menu id from the window's target view up through its superviews.
std::int32_t ContextMenuOf(HWND window) {
    // A result of -1 means no menu. With no target view the loop is skipped and the window's own
    // id decides.
    RWindow* frameworkWindow = FindWindowObject(window);
    if (!frameworkWindow) return -1;
    for (RView* view = frameworkWindow->GetTarget(); view; view = view->Superview())
        if (view->ContextMenuId() != -1) return view->ContextMenuId();
    return frameworkWindow->ContextMenuId();
}

RWinWindow* NativeOf(HWND window) {
    RWindow* frameworkWindow = FindWindowObject(window);
    // Null for a handle the table does not know, and also when the framework window has no native
    // window or one of another class, so callers must test it.
    return frameworkWindow ? dynamic_cast<RWinWindow*>(frameworkWindow->NativeWindow()) : nullptr;
}

// An opaque band of one colour, in the context's coordinates.
void Band(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    const RECT band{left, top, right, bottom};
    // ETO_OPAQUE with no characters fills the rectangle in the background colour, so no brush has
    // to be made or freed. The context keeps that colour afterwards; DrawDialogFrame saves and
    // restores it around its calls.
    SetBkColor(dc, color);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &band, "", 0, nullptr);
}

}  // namespace

int OpenDialogCount() { return DialogCount(); }

std::int32_t& EditTextColor() {
    // Holds a system colour index, not an RGB value, so users pass it through GetSysColor. Code
    // that changes it through the reference has to put COLOR_WINDOWTEXT back.
    static constinit std::int32_t color = COLOR_WINDOWTEXT;
    return color;
}

// The framework's handler comes first, then the colours, then the cases here. A case that breaks
// instead of returning still reaches DefMDIChildProcA, which an MDI child needs for its menu,
// sizing and activation work.
LRESULT CALLBACK DocumentWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleWindowMessage(window, message, wParam, lParam, result)) return result;
    if (HandleColorMessage(result, window, message, wParam, lParam)) return result;
    switch (message) {
    case WM_GETICON:
    case WM_CLOSE:
        // Closing is the framework's, through the close event.
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == static_cast<WPARAM>(HTSYSMENU)) {
            // The items are added before the default procedure sees the click, because that
            // procedure opens the menu. An id of -1 or a null menu adds nothing.
            if (RWinWindow* native = NativeOf(window))
                AppendContextMenu(window, static_cast<std::int16_t>(ContextMenuOf(window)), native->SystemMenu());
        }
        break;
    case WM_NCLBUTTONUP:
        if (RWindow* frameworkWindow = FindWindowObject(window); frameworkWindow && Application())
            Application()->SetTarget(frameworkWindow->GetTarget() ? frameworkWindow->GetTarget() : frameworkWindow);
        return 0;
    case WM_NCRBUTTONUP:
        if (wParam == static_cast<WPARAM>(HTCAPTION)) {
            // The point is in screen coordinates, as TrackPopupMenu expects. The macros keep the
            // sign, so a click on a monitor left of the primary one stays negative.
            ShowWindowContextMenu(window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        }
        break;
    case WM_SYSCOMMAND: {
        // The program's own items of the system menu are commands of the window.
        const WPARAM id = wParam & 0xFFFF;
        // System commands start at 0xF000: an item 0x0123 is posted back as WM_COMMAND, while
        // SC_CLOSE (0xF060) and the Float item (0xE000) go on to the default procedure.
        if (id < 0xF000 && id != kFloatSystemCommand) {
            PostMessageA(window, WM_COMMAND, id, 0);
            return 0;
        }
        break;
    }
    default: break;
    }
    return DefMDIChildProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK DialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    RWin32ShellState& state = Win32ShellState();
    if (message == WM_SHOWWINDOW && !wParam) {
        // The last dialog to hide gives the program back its windows.
        if (--DialogCount() < 1 && Application()) {
            // A hide without a matching show would leave -1 here, and the next dialog would then
            // count as 0.
            DialogCount() = 0;
            if (state.frame) EnableWindow(state.frame, TRUE);
            ForEachTopLevelWindow(EnableWindowProc, TRUE);
        }
    }
    LRESULT result = 0;
    if (!HandleWindowMessage(window, message, wParam, lParam, result)) {
        if (message == WM_NCPAINT || message == WM_NCACTIVATE) {
            // The default drawing must come first, since the 3D frame is painted over it.
            result = DefWindowProcA(window, message, wParam, lParam);
            if (LookAndFeel().threeD && state.windowsVersion < 400) DrawDialogFrame(window, true, 1);
        } else if (!HandleColorMessage(result, window, message, wParam, lParam)) {
            // WM_CLOSE stops here because DefWindowProcA would destroy the window.
            result = message == WM_CLOSE ? 0 : DefWindowProcA(window, message, wParam, lParam);
        }
    }
    if (message == WM_SHOWWINDOW && wParam) {
        // A dialog is modal to the whole program.
        if (state.frame) EnableWindow(state.frame, FALSE);
        ForEachTopLevelWindow(EnableWindowProc, FALSE);
        // A wParam of 1 asks for the whole non-client area rather than a region.
        if (state.frame) SendMessageA(state.frame, WM_NCPAINT, 1, 0);
        ++DialogCount();
    }
    return result;
}

bool HandleColorMessage(LRESULT& result, HWND, UINT message, WPARAM wParam, LPARAM) {
    // The result is written only when true is returned; on false the caller goes on to its own
    // default handling.
    if (!LookAndFeel().threeD) return false;
    const HDC dc = reinterpret_cast<HDC>(wParam);
    switch (message) {
    case WM_ERASEBKGND:
        if (!Win32InputState().trackingControl) return false;
        // A control tracks its own loop: the background stays as it is.
        result = 1;
        return true;
    case WM_CTLCOLOREDIT:
        if (IsCtl3dActive(true)) return false;
        SetTextColor(dc, GetSysColor(EditTextColor()));
        // The white brush is given only while another text colour is set and the window colour is
        // pure white. A stock object needs no freeing.
        if (EditTextColor() != COLOR_WINDOWTEXT && GetSysColor(COLOR_WINDOW) == RGB(255, 255, 255)) {
            result = reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
            return true;
        }
        return false;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
        // CTL3D is never bound on this system, so the shell's brush serves.
        const HBRUSH brush = Win32ShellState().backgroundBrush;
        if (!brush) return false;
        // The text background must match the brush, or labels would show as boxes of another
        // colour. The brush stays the shell's.
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    default: return false;
    }
}

void DialogCaptionRect(HWND window, RECT& rect, bool withButtons) {
    RECT frame;
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left;
    const bool zoomed = IsZoomed(window) != FALSE;
    const int frameWidth = GetSystemMetrics(zoomed ? SM_CXBORDER : SM_CXFRAME);
    const int frameHeight = GetSystemMetrics(zoomed ? SM_CYBORDER : SM_CYFRAME);
    // The same inset is used on both sides. With a border of 1, a frame of 4 and buttons 18 wide,
    // a window 300 wide gives 23 to 277 with buttons, or 5 to 295 without.
    const int side = GetSystemMetrics(SM_CXBORDER) + frameWidth + (withButtons ? GetSystemMetrics(SM_CXSIZE) : 0);
    rect.left = side;
    rect.top = frameHeight;
    rect.right = width - side;
    rect.bottom = frameHeight + GetSystemMetrics(SM_CYCAPTION) - (withButtons ? 2 * GetSystemMetrics(SM_CYBORDER) : 0);
}

void DrawDialogFrame(HWND window, bool captionBevel, int lineWidth) {
    // The window context has its origin at the window's top left corner, so the bands run from 0
    // to w and h, and the rectangle from DialogCaptionRect fits without conversion.
    HDC dc = GetWindowDC(window);
    if (!dc) return;
    RECT frame;
    GetWindowRect(window, &frame);
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    const bool modal = (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & DS_MODALFRAME) != 0;
    const int bandX = modal ? 6 : GetSystemMetrics(SM_CXFRAME) + 1;
    const int bandY = modal ? 6 : GetSystemMetrics(SM_CYFRAME) + 1;
    const COLORREF background = GetBkColor(dc);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const int lw = lineWidth;
    // Order matters: the face-coloured bands cover the whole border first, and the lines go over
    // them. With w = 200 and a line width of 1, the left edge gets shadow at 0 and highlight at 1,
    // the right edge shadow at 198 and black at 199.
    Band(dc, 0, 0, w, bandY, face);
    Band(dc, 0, 0, bandX, h, face);
    Band(dc, 0, h - bandY, w, h, face);
    Band(dc, w - bandX, 0, w, h, face);
    Band(dc, 0, 1, w, 1 + lw, highlight);
    Band(dc, 1, 0, 1 + lw, h, highlight);
    Band(dc, 0, 0, w, lw, shadow);
    Band(dc, 0, 0, lw, h, shadow);
    Band(dc, 0, h - 1 - lw, w, h - 1, shadow);
    Band(dc, w - 1 - lw, 0, w - 1, h, shadow);
    Band(dc, 0, h - 1, w, h - 1 + lw, RGB(0, 0, 0));
    Band(dc, w - 1, 0, w - 1 + lw, h, RGB(0, 0, 0));
    if (captionBevel) {
        RECT caption;
        DialogCaptionRect(window, caption, false);
        // Shadow above and left with highlight below and right makes the caption look sunken.
        Band(dc, caption.left, caption.top, caption.right, caption.top + lw, shadow);
        Band(dc, caption.left, caption.top, caption.left + lw, caption.bottom, shadow);
        Band(dc, caption.left, caption.bottom - lw, caption.right, caption.bottom, highlight);
        Band(dc, caption.right - lw, caption.top, caption.right, caption.bottom, highlight);
    }
    SetBkColor(dc, background);
    ReleaseDC(window, dc);
}
