// What control placement takes from the frame and host windows: the hidden
// window that holds parked controls, and the flag set while a native control
// is given or loses the focus (frame.h).
#pragma once

#include "platform/win32/frame.h"

// The hidden "VXRepository" window, made on first use.
HWND RepositoryWindow();
