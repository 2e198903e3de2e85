// Internals of the display on an X server shared by display_x11.cpp,
// display_keys.cpp and display_overlay.cpp. No X11 type appears here: keysyms
// are plain numbers, X windows and the connection opaque.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/gdi_internal.h"

namespace display_keys {

// The virtual key a keysym stands for and whether it is an extended key
// (the navigation block, the right-hand Ctrl and Alt); vk 0 for none.
struct VirtualKey {
    int vk = 0;
    bool extended = false;
};
VirtualKey VirtualKeyOf(std::uint32_t keysym);

// Whether the keysym belongs to the numeric keypad (its meaning follows Num Lock).
bool IsKeypadKeysym(std::uint32_t keysym);

// The Windows-1252 byte of the character a keysym types; -1 when it types
// none or one that Windows-1252 lacks.
int CharacterOf(std::uint32_t keysym);

// The keysyms of a virtual key's keys (for asking the server whether it is
// down); answers how many were written (at most 4).
int KeysymsOf(int vk, std::uint32_t* keysyms);

}  // namespace display_keys

namespace display_overlay {

// ---- What display_x11.cpp offers the overlay ----

// The part of a top-level window's surface that its X window shows, and
// where that X window sits on the root.
struct ShownArea {
    const gdi::Surface* surface = nullptr;
    RECT source{};
    int x = 0;
    int y = 0;
    bool operator==(const ShownArea& other) const {
        return surface == other.surface && source.left == other.source.left && source.top == other.source.top &&
               source.right == other.source.right && source.bottom == other.source.bottom && x == other.x &&
               y == other.y;
    }
};
// The windows that show pixels, the bottom one first.
std::vector<ShownArea> ShownAreasBottomUp();
// The connection (a Display*), the root window and the screen's visual (a
// Visual*) and depth.
void* Connection();
unsigned long RootXid();
void* ScreenVisual();
int ScreenDepth();
// Copies the surface's area into the X window at (x, y) of the window.
void PutArea(unsigned long xid, const gdi::Surface& surface, const RECT& area, int x, int y);

// ---- display_overlay.cpp ----

// The screen surface's undrawn pixels composed from the windows (the screen
// DC's hook while the display is open).
void ComposeScreen();
// A window's pixels went to the server: that root rectangle may differ from
// the composition now.
void NotePresented(const RECT& root);
// After presenting: what the screen DC drew (where the screen surface differs
// from the composition) shows in the overlay window, or the overlay goes.
void ShowOverlay();
// The display opens or closes: the composition starts again, the overlay
// window goes.
void Reset();

}  // namespace display_overlay

namespace display_x11 {
// One event (an XEvent) handled as the display's loop handles it: input is
// queued for the program, never dispatched.
void HandleDisplayEvent(void* event);
// What the windows painted goes to the server.
void PresentWindows();
}  // namespace display_x11

namespace display_selection {
// The display opened on that connection (a Display*): the hidden window that
// owns the CLIPBOARD selection, and the clipboard's hooks.
void Open(void* connection);
// Selection events (an XEvent); true when it was the selection's.
bool HandleEvent(void* event);
// Before the display closes: a clipboard manager asked to keep the process's
// data (at most a second), then the window goes.
void Close();
}  // namespace display_selection
