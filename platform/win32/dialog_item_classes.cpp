// The dialog items Windows has no control for: "WVXSTATIC" (a static text in
// its item's colours, a clone of the system static with one more window word
// for the item record) and "VXWinBmp" (a picture or icon that the dialog
// record draws through a port on the paint context).

#include <memory>

#include "core/failure_frames.h"
#include "framework/documents/mac_dialog.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/window.h"

namespace {

constexpr char kStaticItemClass[] = "WVXSTATIC";
constexpr char kPictureItemClass[] = "VXWinBmp";

WNDPROC gSystemStaticProc = nullptr;
int gStaticExtra = 0;  // the system static's own window bytes

const RMacDialogItem* ItemRecord(HWND window) {
    return reinterpret_cast<const RMacDialogItem*>(GetWindowLongPtrA(window, StaticItemRecordOffset()));
}

LRESULT CALLBACK StaticItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const RMacDialogItem* item = message == WM_PAINT ? ItemRecord(window) : nullptr;
    if (!item || !item->transparent || !gSystemStaticProc)
        return gSystemStaticProc ? CallWindowProcA(gSystemStaticProc, window, message, wParam, lParam)
                                 : DefWindowProcA(window, message, wParam, lParam);
    // The item draws its own text: transparent, at 0, 0, in the window's font
    // and the record's colour unless it is black.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return 0;
    const RColorRGB16& color = item->textColor;
    if (color.red | color.green | color.blue) SetTextColor(dc, RGB(color.red >> 8, color.green >> 8, color.blue >> 8));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previous = nullptr;
    if (auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0))) previous = SelectObject(dc, font);
    char text[256];
    const int length = GetWindowTextA(window, text, sizeof text);
    TextOutA(dc, 0, 0, text, length);
    if (previous) SelectObject(dc, previous);
    EndPaint(window, &paint);
    return 0;
}

LRESULT CALLBACK PictureItemProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCHITTEST) return HTTRANSPARENT;  // clicks fall through to the dialog
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (!dc) return 0;
    HBRUSH background = Win32ShellState().backgroundBrush;
    LOGBRUSH brush{};
    if (background && GetObjectA(background, sizeof brush, &brush))
        SetBkColor(dc, brush.lbColor);
    else
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    HWND dialog = GetParent(window);
    auto* record = reinterpret_cast<RMacDialog*>(GetWindowLongPtrA(dialog, DWL_USER));
    const auto number = static_cast<std::int16_t>(GetDlgCtrlID(window));
    if (record && record->Item(number)) {
        // The record draws at the item's top-left corner, which is this window's.
        const RRect16& rect = record->Item(number)->displayRect;
        POINT previous{};
        SetWindowOrgEx(dc, rect.left, rect.top, &previous);
        std::unique_ptr<RPort> port(NewWindowPort(dc));
        // A missing picture, or images not there yet, draw nothing.
        RGuarded([&] { record->DrawPictureItem(number, *port); }, [](RFailureFrame&) {});
        port.reset();
        SetWindowOrgEx(dc, previous.x, previous.y, nullptr);
    }
    if (LookAndFeel().threeD && dialog && !(static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)) & DS_MODALFRAME))
        DrawDialogFrame(dialog, false, 1);
    EndPaint(window, &paint);
    return 0;
}

}  // namespace

int StaticItemRecordOffset() { return gStaticExtra; }

void RegisterDialogItemClasses() {
    const HINSTANCE instance = Win32ShellState().instance;
    WNDCLASSA staticClass{};
    if (GetClassInfoA(nullptr, "STATIC", &staticClass)) {
        gSystemStaticProc = staticClass.lpfnWndProc;
        gStaticExtra = staticClass.cbWndExtra;
        staticClass.lpfnWndProc = StaticItemProc;
        staticClass.cbWndExtra += static_cast<int>(sizeof(LONG_PTR));
        staticClass.hInstance = instance;
        staticClass.lpszClassName = kStaticItemClass;
        staticClass.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
        RegisterClassA(&staticClass);
    }
    WNDCLASSA pictureClass{};
    pictureClass.style = CS_HREDRAW | CS_VREDRAW;
    pictureClass.lpfnWndProc = PictureItemProc;
    pictureClass.hInstance = instance;
    pictureClass.lpszClassName = kPictureItemClass;
    RegisterClassA(&pictureClass);
}

void UnregisterDialogItemClasses() {
    const HINSTANCE instance = Win32ShellState().instance;
    UnregisterClassA(kStaticItemClass, instance);
    UnregisterClassA(kPictureItemClass, instance);
}
