// The framework windows behind native window handles. The native windows
// enter the table when they get their handle and leave it when they lose it,
// so the lookup answers what a walk of the application's window list would.
#pragma once

#include "platform/winapi/winapi.h"

class RWindow;

// The framework window whose native window has the handle; nil when none.
RWindow* FindWindowObject(HWND window);
// Entering a handle again replaces its window.
void EnterWindowHandle(HWND handle, RWindow* window);
void LeaveWindowHandle(HWND handle);
// Set while the program itself moves or sizes the native window, so that the
// moves it makes are not reported back as the user's.
bool IsBeingPlaced(HWND handle);
void SetBeingPlaced(HWND handle, bool placing);
