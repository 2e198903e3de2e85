// The colour dialog of the framework's colour buttons and choosers: the
// system colour dialog over the active window, centred on the screen by its
// hook, with sixteen custom colours of pure blue.

#include "platform/win32/dialog_template.h"
#include "platform/win32/keys.h"

namespace {

UINT_PTR CenteringHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) CenterWindowOnScreen(dialog);
    return 0;
}

}  // namespace

void CenterWindowOnScreen(HWND window) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool PickColorWithDialog(RColorRGB16& color) {
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i) custom[i] = RGB(0, 0, i * 16);
    CHOOSECOLORA choose;
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = GetActiveWindow();
    choose.rgbResult = RGB(color.red >> 8, color.green >> 8, color.blue >> 8);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    choose.lpfnHook = CenteringHook;
    BOOL chosen = FALSE;
    {
        RModalState inDialog(1);
        chosen = ChooseColorA(&choose);
    }
    if (!chosen) return false;
    color.red = static_cast<std::uint16_t>(GetRValue(choose.rgbResult) << 8);
    color.green = static_cast<std::uint16_t>(GetGValue(choose.rgbResult) << 8);
    color.blue = static_cast<std::uint16_t>(GetBValue(choose.rgbResult) << 8);
    return true;
}
