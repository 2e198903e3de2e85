// The display on an X server. Until the X11 backend is linked in, no display
// can be opened: every caller sees the headless stand-in and says so.

#include "platform/winapi/winapi.h"

BOOL WINAPI WinOpenDisplay(LPCSTR) { return FALSE; }

void WINAPI WinCloseDisplay() {}

BOOL WINAPI WinDisplayIsOpen() { return FALSE; }
