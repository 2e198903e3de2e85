// GetDC and ReleaseDC. Only the screen has a DC so far: windows come later.

#include "platform/winapi/gdi_internal.h"

using namespace gdi;

HDC WINAPI GetDC(HWND window) {
    if (window) return nullptr;
    return NewDC(DcKind::Screen);
}

int WINAPI ReleaseDC(HWND window, HDC handle) {
    DC* dc = FindDC(handle);
    if (window || !dc || dc->kind != DcKind::Screen) return 0;
    FreeDC(dc);
    return 1;
}
