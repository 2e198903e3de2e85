// System metrics (Windows NT 4.00 at 96 dpi), window rectangles from client
// rectangles, dialog base units, MulDiv and registered messages.

#include <string>
#include <vector>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Answers queries about fixed sizes and holds the little state that goes with them. Most metrics
// are constants, while the screen sizes follow the current screen surface and a few flags are
// asked for on each call. The dialog base units and the registered message names share one object
// that is built on first use and never destroyed, so a message number stays valid for the whole
// run. MulDiv and the window rectangle functions keep no state.
struct Metrics {
    int dialogWidth = 8;
    int dialogHeight = 16;
    std::vector<std::string> messages;
};

Metrics& TheMetrics() {
    static Metrics& metrics = *new Metrics;
    return metrics;
}

}  // namespace

using namespace user_internal;

int WINAPI GetSystemMetrics(int index) {
    const int width = gdi::ScreenSurface().width;
    const int height = gdi::ScreenSurface().height;
    switch (index) {
        case SM_CXSCREEN: return width;
        case SM_CYSCREEN: return height;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return 16;
        case SM_CYCAPTION: return 19;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 19;
        case SM_CXFULLSCREEN: return width;
        // The screen less one caption of 19, the value SM_CYCAPTION gives: 768 becomes 749. The
        // two must change together.
        case SM_CYFULLSCREEN: return height - 19;
        case SM_SWAPBUTTON: return SwapButtons() ? 1 : 0;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXSIZE:
        case SM_CYSIZE: return 18;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXMINTRACK: return 112;
        case SM_CYMINTRACK: return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING:
        case SM_CYICONSPACING: return 75;
        case SM_DBCSENABLED: return IsDBCSLeadByte(0x81) ? 1 : 0;
        case SM_CMOUSEBUTTONS: return 3;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYSMCAPTION: return 16;
        case SM_CXSMSIZE: return 12;
        case SM_CYSMSIZE: return 15;
        case SM_CXMENUSIZE:
        case SM_CYMENUSIZE: return 18;
        case SM_CXMINIMIZED: return 160;
        case SM_CYMINIMIZED: return 24;
        case SM_CXMAXTRACK: return width + 12;
        case SM_CYMAXTRACK: return height + 12;
        // A maximised window reaches past the screen by the 4-pixel SM_CXFRAME on both sides, so
        // 1024 becomes 1032.
        case SM_CXMAXIMIZED: return width + 8;
        case SM_CYMAXIMIZED: return height + 8;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK: return 13;
        default: return 0;
    }
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    // An overlapped window always has its caption.
    if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
    const RECT insets = NonClientInsets(style, exStyle, menu != FALSE);
    // The insets are widths, not coordinates, so the rectangle grows outward: insets of 4, 23, 4,
    // 4 turn 0, 0, 100, 100 into -4, -23, 104, 104.
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

LONG WINAPI GetDialogBaseUnits() {
    const Metrics& metrics = TheMetrics();
    // The width is the low word and the height the high word, so 8 and 16 give 0x00100008.
    return static_cast<LONG>(MAKELPARAM(static_cast<WORD>(metrics.dialogWidth), static_cast<WORD>(metrics.dialogHeight)));
}

void WinTestSetDialogBaseUnits(int width, int height) {
    TheMetrics().dialogWidth = width;
    TheMetrics().dialogHeight = height;
}

void WinTestResetDialogBaseUnits() { WinTestSetDialogBaseUnits(8, 16); }

int WINAPI MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // The 64-bit product cannot overflow. Rounding works on magnitudes and the sign is put back
    // afterwards: -7 * 1 / 2 gives (7 + 1) / 2 = 4, then -4.
    const long long product = static_cast<long long>(number) * numerator;
    long long magnitude = product < 0 ? -product : product;
    // Widened before the negation, since the smallest int has no positive counterpart in 32 bits.
    const long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    magnitude = (magnitude + divisor / 2) / divisor;  // halves away from zero
    const long long result = ((product < 0) != (denominator < 0)) ? -magnitude : magnitude;
    // -1 reports overflow as well as a zero denominator, but it can also be a true result.
    if (result > 0x7FFFFFFFLL || result < -0x7FFFFFFFLL - 1) return -1;
    return static_cast<int>(result);
}

UINT WINAPI RegisterWindowMessageA(LPCSTR name) {
    if (!name || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A name's index is its number, so entries must never be removed or reordered. Names compare
    // without regard to case, and registering one again returns the same number.
    auto& messages = TheMetrics().messages;
    for (size_t i = 0; i < messages.size(); ++i)
        if (lstrcmpiA(messages[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
    // The last name accepted gets 0xC000 + 0x3FFE = 0xFFFE, which keeps the numbers within 16
    // bits.
    if (messages.size() >= 0x3FFF) return 0;
    messages.emplace_back(name);
    return static_cast<UINT>(0xC000 + messages.size() - 1);
}
