// The MDI frame window's procedure, its MDI client's subclass and the
// bookkeeping of the frame's rectangles; the hidden windows that host native
// controls and the procedures of the program's control windows.
#pragma once

#include "platform/winapi/winapi.h"

class RNativeWindow;

// FrameWindowProc itself is declared with the routines the shell calls by name (later_drafts.h).
LRESULT CALLBACK MDIClientProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The frame's normal and client rectangles, while it is neither minimised nor maximised.
void RememberFrameRect();
// The active MDI child and whether it is maximised (nil when none).
HWND ActiveMdiChild(bool* maximized = nullptr);
// Whether a screen point lies in the maximised child's system box at the
// left of the frame's menu bar.
bool InMaximizedChildSystemBox(HWND frame, POINT screen);

// ---- Host windows (host_windows.cpp) ------------------------------------------

// A visible 10 x 10 "Clipper" child at (0, 0) of the parent; -5 when none is made.
HWND NewClipperWindow(HWND parent);
// The native window's handle, or the hidden "VXRepository" window (made on
// first use) for nil.
HWND GetControlParentWindow(RNativeWindow* window);
HINSTANCE GetControlInstance(RNativeWindow* window);
void UnregisterHostClasses();

// While set, focus messages reach the program's buttons and edits.
bool& ControlFocusFlag();
// The procedures behind the program's control classes and subclassed
// buttons (stored where the classes are registered).
struct RControlProcedures {
    WNDPROC scrollBar = nullptr;
    WNDPROC button = nullptr;
    WNDPROC edit = nullptr;
    WNDPROC comboBox = nullptr;
};
RControlProcedures& PreviousControlProcedures();
LRESULT CALLBACK ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
