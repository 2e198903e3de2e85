// "colorbutton": a push button of the program's dialog templates that shows a
// colour swatch, opens the colour dialog when released over and tells its
// parent when the colour changed. The colour lives in five window words
// after the system button's own: an unused word, red, green and blue of
// 0-65535 (the high byte is the 8-bit value), an unused word.

#include <algorithm>
#include <cstdint>

#include "platform/win32/dialog_template.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/shell_state.h"

namespace {

constexpr char kColorButtonClass[] = "colorbutton";
constexpr int kWords = 5;
constexpr UINT kSetColor = WM_USER + 1;
constexpr UINT kGetColor = WM_USER + 2;

WNDPROC gSystemButtonProc = nullptr;
int gButtonExtra = 0;

int WordOffset(int word) { return gButtonExtra + word * 4; }

DWORD Word(HWND button, int word) { return static_cast<DWORD>(GetWindowLongA(button, WordOffset(word))); }

void SetWord(HWND button, int word, DWORD value) { SetWindowLongA(button, WordOffset(word), static_cast<LONG>(value)); }

// A component as the swatch takes it: above 65535 counts as 65535.
DWORD Component(HWND button, int word) { return std::min<DWORD>(Word(button, word), 0xFFFF); }

void PaintColorButton(HWND button) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(button, &paint);
    if (!dc) return;
    const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    const DWORD red = Component(button, 1), green = Component(button, 2), blue = Component(button, 3);
    RECT client;
    GetClientRect(button, &client);
    HBRUSH made = nullptr;
    HBRUSH brush;
    if (!red && !green && !blue)
        brush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    else if (red == 0xFFFF && green == 0xFFFF && blue == 0xFFFF)
        brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    else
        brush = made = CreateSolidBrush(RGB(red >> 8, green >> 8, blue >> 8));
    FillRect(dc, &client, brush);
    if (made) DeleteObject(made);
    // The white outline: up the left side, across the top, down the right, back along the bottom.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    const int right = client.right - 1, bottom = client.bottom - 1;
    MoveToEx(dc, 0, bottom, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, right, 0);
    LineTo(dc, right, bottom);
    LineTo(dc, 0, bottom);
    SelectObject(dc, pen);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    EndPaint(button, &paint);
}

bool WithinButton(HWND button, LPARAM lParam) {
    RECT client;
    GetClientRect(button, &client);
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && x <= client.right && y >= 0 && y <= client.bottom;
}

void ChooseForButton(HWND button) {
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i) custom[i] = RGB(0, 0, i * 16);
    CHOOSECOLORA choose;
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = button;
    choose.rgbResult = RGB(Component(button, 1) >> 8, Component(button, 2) >> 8, Component(button, 3) >> 8);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT;
    if (!ChooseColorA(&choose) || !IsWindow(button)) return;
    SetWord(button, 0, 0);
    SetWord(button, 1, GetRValue(choose.rgbResult) * 256u);
    SetWord(button, 2, GetGValue(choose.rgbResult) * 256u);
    SetWord(button, 3, GetBValue(choose.rgbResult) * 256u);
    SetWord(button, 4, 0);
    InvalidateRect(button, nullptr, FALSE);
    UpdateWindow(button);
    SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(button)), 0),
                 reinterpret_cast<LPARAM>(button));
}

LRESULT CALLBACK ColorButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kSetColor:
            if (const auto* words = reinterpret_cast<const DWORD*>(lParam)) {
                for (int i = 0; i < kWords; ++i) SetWord(button, i, words[i]);
                InvalidateRect(button, nullptr, FALSE);
                UpdateWindow(button);
            }
            return 0;
        case kGetColor:
            if (auto* words = reinterpret_cast<DWORD*>(lParam))
                for (int i = 0; i < kWords; ++i) words[i] = Word(button, i);
            return 0;
        case WM_LBUTTONUP: {
            // The button's press took the capture; the release is this class's alone.
            if (GetCapture() == button) ReleaseCapture();
            const WPARAM flags = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL;
            if (WithinButton(button, lParam) && !(wParam & flags)) ChooseForButton(button);
            return 0;
        }
        case BM_SETSTATE:
            return 0;  // never shown pressed
        case WM_PAINT:
            PaintColorButton(button);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        default:
            return gSystemButtonProc ? CallWindowProcA(gSystemButtonProc, button, message, wParam, lParam)
                                     : DefWindowProcA(button, message, wParam, lParam);
    }
}

}  // namespace

void RegisterColorButtonClass() {
    WNDCLASSA info{};
    if (!GetClassInfoA(nullptr, "Button", &info)) return;
    gSystemButtonProc = info.lpfnWndProc;
    gButtonExtra = info.cbWndExtra;
    info.style |= CS_GLOBALCLASS;
    info.lpfnWndProc = ColorButtonProc;
    info.cbWndExtra += kWords * 4;
    info.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    info.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    info.hInstance = Win32ShellState().instance;
    info.lpszClassName = kColorButtonClass;
    RegisterClassA(&info);
}

void UnregisterColorButtonClass() { UnregisterClassA(kColorButtonClass, Win32ShellState().instance); }
