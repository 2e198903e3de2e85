// What control placement takes from the frame and host windows: the hidden
// window that holds parked controls, and the flag set while a native control
// is given or loses the focus.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

HWND RepositoryWindow();
std::uint8_t& ControlFocusFlag();
