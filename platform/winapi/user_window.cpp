// Windows of the user interface. The headless stand-in shows none yet, so no
// window is ever active.

#include "platform/winapi/winapi.h"

HWND WINAPI GetActiveWindow() { return nullptr; }
