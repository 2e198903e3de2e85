// The optional three-dimensional controls library (older Windows only), and
// the stub of the platform operations that have no body.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

// The library's entry points; each nil while it is not loaded.
struct RCtl3dBinding {
    HMODULE library = nullptr;
    WNDPROC buttonProc = nullptr;
    WNDPROC comboProc = nullptr;
    BOOL (*subclassDialog)(HWND dialog, WORD types) = nullptr;
    HBRUSH (*colorEx)(UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    BOOL (*registerInstance)(HINSTANCE instance) = nullptr;
    BOOL (*unregisterInstance)(HINSTANCE instance) = nullptr;
    BOOL (*autoSubclass)(HINSTANCE instance) = nullptr;
    BOOL (*subclassControl)(HWND control) = nullptr;
    // Bound with the others, never called.
    FARPROC unused[5] = {};
};
const RCtl3dBinding& Ctl3dBinding();
bool IsCtl3dLoaded();

// Loads "CTL3D32.DLL" and registers the program with it; a library that is
// missing or refuses the registration leaves everything two-dimensional.
void BindCtl3d();  // also declared in later_drafts.h
void UnbindCtl3d();

// The body of every platform operation that has none: raises -3.
[[noreturn]] std::int32_t AbstractOperation();
