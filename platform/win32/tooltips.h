// The tooltip window: at most one, a bordered pop-up sized to its text.
#pragma once

#include "core/rect.h"
#include "platform/winapi/winapi.h"

class RString;
class RTextStyle;

inline constexpr char kToolTipClassName[] = "VXToolTips";

// Registers the tooltip class; a refusal raises -1.
void RegisterToolTipClass();  // also declared in later_drafts.h
// The tooltip hidden and its class unregistered (the shell's end), so a
// later start registers it again.
void UnregisterToolTipClass();
LRESULT ToolTipWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the text near the position (screen h, v), or by the pointer where a
// coordinate is -1, kept on the screen; the style (or nil) gives its font.
// The previous tooltip goes first.
void ShowToolTip(RPoint16 position, const RString& text, const RTextStyle* style);
void HideToolTip();
// The tooltip window now (nil when none).
HWND ToolTipWindow();
