// Internals of the display on an X server shared by display_x11.cpp and
// display_keys.cpp. No X11 type appears here: keysyms are plain numbers.
#pragma once

#include <cstdint>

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
