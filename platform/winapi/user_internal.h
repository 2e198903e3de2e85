// The window table of the stand-in's USER part, shared by its sources only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"

namespace user_internal {

// One window: a dialog, a control, later any window. The handle is the
// record's address, found in the table before it is used.
struct Window : HWND__ {
    std::string className;
    std::string text;
    DWORD style = 0;
    int id = 0;
    Window* parent = nullptr;
    RECT rect;                      // screen pixels
    UINT checked = BST_UNCHECKED;   // buttons
    // Dialogs.
    DLGPROC procedure = nullptr;
    HWND owner = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    std::vector<Window*> children;  // in template order
};

// The live window the handle names; nil (ERROR_INVALID_HANDLE) otherwise.
Window* FindWindowRecord(HWND handle);
// A new window in the table, a child of `parent` (nil: top level).
Window* NewWindow(const std::string& className, const std::string& text, DWORD style, int id, Window* parent,
                  const RECT& rect);
// Destroys the window and its children; the focus goes with them.
void DestroyWindowRecord(Window* window);
// Drops the waiting messages of the window (user_message.cpp).
void DropWindowMessages(const Window* window);
// Whether the test swapped the mouse buttons (user_message.cpp).
bool SwapButtons();
bool IsButtonOfType(const Window& window, DWORD type);
bool IsRadioButton(const Window& window);

}  // namespace user_internal
