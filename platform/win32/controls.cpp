// What the five kinds of native control share: visibility, enabling, moving,
// drawing, placing into a window, the focus and the default button.

#include "platform/win32/controls.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/controls/platform_control.h"
#include "framework/handlers/application.h"
#include "framework/platform/text_style.h"
#include "framework/views/drawers.h"
#include "framework/windows/window.h"
#include "platform/win32/control_placement.h"
#include "platform/win32/events.h"
#include "platform/win32/host_windows.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

namespace {


bool IsTextured(RView& view) {
    auto* eraser = dynamic_cast<REraseDrawer*>(view.FindEraseDrawer());
    return eraser && eraser->IsTextured();
}

}  // namespace

// The window may already be gone together with a destroyed parent, so IsWindow is asked first. The
// host is released last, once the control in it no longer exists.
RWinControl::~RWinControl() {
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (host_ && host_ != window_) ReleaseClipperHost(host_);
    window_ = nullptr;
    host_ = nullptr;
}

void RWinControl::CheckWindow() const {
    if (!window_) RaiseError(kErrNilPointer, 0);
}

// Starts at the owner's superview; whether the owner itself clips does not count.
bool RWinControl::InClippingContainer() const {
    for (RView* view = owner_ ? owner_->Superview() : nullptr; view; view = view->Superview())
        if (view->ClipsToVisible()) return true;
    return false;
}

bool RWinControl::InFloatingWindow() const {
    RWindow* window = owner_ ? owner_->OwningWindow() : nullptr;
    return window && window->IsFloating();
}

void RWinControl::ReadWindowText(RString& text) const {
    // Text beyond 99 characters is cut off, as the last byte is kept for the terminator.
    char buffer[100] = {};
    GetWindowTextA(window_, buffer, sizeof buffer);
    text = buffer;
}

// Controls keep their redraw off, and this turns it on for one scope. With on false neither end
// sends anything.
RRedrawBracket::RRedrawBracket(HWND window, bool on) : window_(window), on_(on) {
    if (on_) SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
}

RRedrawBracket::~RRedrawBracket() {
    if (on_) SendMessageA(window_, WM_SETREDRAW, FALSE, 0);
}

bool RWinControl::IsPlaced() const { return GetParent(window_) != RepositoryWindow(); }

bool RWinControl::IsVisible() {
    CheckWindow();
    // Redrawing off clears the window's visible style, so the shown state is kept here.
    return shown_ && IsPlaced();
}

void RWinControl::Show() {
    CheckWindow();
    RRedrawBracket bracket(window_, IsPlaced());
    ShowWindow(window_, SW_SHOW);
    shown_ = true;
}

void RWinControl::Hide() {
    CheckWindow();
    RRedrawBracket bracket(window_, IsPlaced());
    ShowWindow(window_, SW_HIDE);
    shown_ = false;
}

// This and the other getters and setters that do no more than check the window are defaults for
// kinds without such a state.
void RWinControl::SetHilite(std::int16_t) { CheckWindow(); }

void RWinControl::SetEnabled(bool enabled) {
    CheckWindow();
    if (!enabled && GetFocus() == window_) SetFocus(GetParent(window_));
    EnableWindow(window_, enabled ? TRUE : FALSE);
}

std::int16_t RWinControl::GetMaximum() {
    CheckWindow();
    return 0;
}

std::int16_t RWinControl::GetMinimum() {
    CheckWindow();
    return 0;
}

void RWinControl::GetTitle(RString& title) {
    CheckWindow();
    ReadWindowText(title);
}

std::int16_t RWinControl::GetValue() {
    CheckWindow();
    return 0;
}

void RWinControl::MoveTo(std::int16_t h, std::int16_t v) {
    CheckWindow();
    RECT rect{};
    GetWindowRect(window_, &rect);
    MoveWindow(window_, h, v, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

void RWinControl::Resize(std::int16_t width, std::int16_t height) {
    CheckWindow();
    RECT rect{};
    GetWindowRect(window_, &rect);
    POINT origin{rect.left, rect.top};
    // GetWindowRect gives screen positions but MoveWindow wants the parent's. With the parent's
    // client area at 100,100 and the control at 130,120 on the screen, the control stays at 30,20.
    if (HWND parent = GetParent(window_)) ScreenToClient(parent, &origin);
    MoveWindow(window_, origin.x, origin.y, width, height, FALSE);
}

void RWinControl::SetMaximum(std::int16_t) { CheckWindow(); }
void RWinControl::SetMinimum(std::int16_t) { CheckWindow(); }

void RWinControl::SetTitle(const RString& title) {
    CheckWindow();
    SetWindowTextA(window_, title.CStr());
}

void RWinControl::SetValue(std::int16_t) { CheckWindow(); }

// Goes through the virtual calls, so a scroll bar, whose Hide only checks the window, stays shown.
void RWinControl::SetVisible(bool visible) {
    if (visible) {
        Show();
    } else {
        Hide();
    }
}

// Paints at once instead of waiting for a later paint message. Nothing is drawn without an owner
// or a parent, and the control is left out when its extent, grown by one pixel, does not meet the
// clip box. On a textured background a check box or radio button paints only its box, and the
// label is drawn here with a transparent background, so the texture shows behind the text.
void RWinControl::Draw() {
    CheckWindow();
    if (!owner_) return;
    RRect16 extent = owner_->PortExtentRect();
    extent.left = static_cast<std::int16_t>(extent.left - 1);
    extent.top = static_cast<std::int16_t>(extent.top - 1);
    extent.right = static_cast<std::int16_t>(extent.right + 1);
    extent.bottom = static_cast<std::int16_t>(extent.bottom + 1);
    RECT repaint{0, 0, extent.right - extent.left, extent.bottom - extent.top};
    const HWND parent = GetParent(host_ ? host_ : window_);
    if (!parent) return;
    const bool ownLabel = (kind_ == kWinCheckBox || kind_ == kWinRadioButton) && IsTextured(*owner_);
    if (ownLabel) repaint.right = kCheckBoxWidth;
    HDC dc = GetDC(parent);
    RECT clip{};
    const RECT extentRect = ToRect(extent);
    if (GetClipBox(dc, &clip) != ERROR && RectsMeet(clip, extentRect)) {
        RRedrawBracket bracket(window_, shown_);
        POINT origin{};
        // The origin is zero only while the control paints; the label below is placed in the
        // window's drawing coordinates and needs it back.
        SetViewportOrgEx(dc, 0, 0, &origin);
        InvalidateRect(window_, &repaint, FALSE);
        // Forces the paint inside the bracket; left for later, it would come when redraw is off
        // again.
        UpdateWindow(window_);
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    }
    if (ownLabel) {
        char text[256] = {};
        GetWindowTextA(window_, text, sizeof text);
        if (text[0]) {
            const bool hasFocus = GetFocus() == window_;
            const RRect16 box = owner_->PortExtentRect();
            RRect16 label = box;
            label.left = static_cast<std::int16_t>(label.left + kCheckBoxWidth);
            if (!hasFocus) owner_->EraseArea(label);
            const HFONT font = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
            const HGDIOBJ savedFont = font ? SelectObject(dc, font) : nullptr;
            const int savedMode = SetBkMode(dc, TRANSPARENT);
            RECT measure{0, 0, 0, 0};
            DrawTextA(dc, text, -1, &measure, DT_SINGLELINE | DT_CALCRECT);
            const int textHeight = measure.bottom - measure.top;
            // Centres the text in the view's height: box.top 10, box.bottom 30 and a text height
            // of 13 give a top of (40 - 13) / 2 = 13 and a bottom of 26.
            RECT textRect{label.left, (box.top + box.bottom - textHeight) / 2,
                          label.left + (measure.right - measure.left), 0};
            textRect.bottom = textRect.top + textHeight;
            if (textRect.right > box.right) textRect.right = box.right;
            DrawTextA(dc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            if (hasFocus) {
                const RECT focus = GrownRect(textRect, 1);
                DrawFocusRect(dc, &focus);
            }
            SetBkMode(dc, savedMode);
            if (savedFont) SelectObject(dc, savedFont);
        }
    }
    ReleaseDC(parent, dc);
}

void RWinControl::Flash() {
    CheckWindow();
    FlashWindow(window_, TRUE);
}

// A window places the control and null parks it. The ctl3d result is handed on as messageFocus, so
// controls of those kinds are told of the focus by message.
void RWinControl::PlaceInWindow(RNativeWindow* window) {
    CheckWindow();
    if (!owner_) return;
    const bool takeFocus = owner_->OwningWindow() && !InFloatingWindow();
    // CTL3D styles neither push buttons nor pop-up lists.
    const bool ctl3d = IsCtl3dActive(true) && kind_ != kWinPushButton && kind_ != kWinPopupMenu;
    if (window) {
        auto* native = dynamic_cast<RWinWindow*>(window);
        if (!native || !native->Handle()) return;
        // The host is borrowed only while the control is placed; the test on host_ keeps a second
        // call from taking another one.
        if (kind_ != kWinPopupMenu && InClippingContainer() && host_ == window_) host_ = AcquireClipperHost(true);
        PlaceNativeControl(host_, window_, *owner_, native->Handle(), native->Context(), DropHeight(), ctl3d,
                           false, takeFocus);
        return;
    }
    PlaceNativeControl(host_, window_, *owner_, nullptr, nullptr, DropHeight(), ctl3d, false, takeFocus);
    // By now the control has left the host for the repository window, so the host can go back. A
    // pop-up's host was made for it in Create and stays.
    if (kind_ != kWinPopupMenu && host_ != window_) {
        ReleaseClipperHost(host_);
        host_ = window_;
    }
    RWin32InputState& state = Win32InputState();
    if (state.controlValueChanged) {
        // The command goes out only after parking, and the flag is cleared first so that a command
        // which parks a control again does not send it twice.
        state.controlValueChanged = 0;
        owner_->DispatchCommand(owner_->GetCommandNumber(), owner_, nullptr);
    }
}

// Draws without using up what the parent still had to repaint: its update region is copied before
// and invalidated again after.
void RWinControl::Repaint() {
    const HWND parent = GetParent(host_ ? host_ : window_);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    if (parent && update) GetUpdateRgn(parent, update, FALSE);
    Draw();
    if (parent && update) InvalidateRgn(parent, update, FALSE);
    if (update) DeleteObject(update);
}

void RWinControl::SetFocused(bool focused) {
    CheckWindow();
    if (focused == focused_) return;
    focused_ = focused;
    SetDefault(focused);
    Repaint();
}

// Changes the default look without touching focused_, so a later SetFocused still compares with
// the last focus state.
void RWinControl::ProcessCommand(std::int16_t command) {
    CheckWindow();
    if (command == kCommandShowDefault || command == kCommandHideDefault) {
        SetDefault(command == kCommandShowDefault);
        Repaint();
    }
}

void RWinControl::SetTextStyle(const RTextStyle& style) {
    CheckWindow();
    HFONT font = SystemFontSmall();
    // Only size 9 has a bold form here; other sizes get the small system font, whatever their
    // style.
    if (style.Size() == 9) font = (style.Style() & RTextStyle::kBold) ? SystemFontBold() : SystemFont();
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}
