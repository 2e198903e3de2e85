// The translation of virtual keys into the framework's characters and key
// codes, and the program-wide modal state that system dialogs hold.
#pragma once

#include <cstdint>

// Both outputs start at 0. Navigation keys become control characters (Home 1,
// End 4, Page Up 11, Page Down 12, the arrows 28-31, Delete 8, Ctrl 6, the
// Windows and menu keys 14, 15, 17, F1 5); F2-F12 become key codes 2-12 (with
// Shift 18-28); keypad digits are '0'-'9' only with the keypad flag; any
// other key that types '=' or '-' on its own gives that character.
void TranslateVirtualKey(int virtualKey, bool shift, std::uint16_t& character, std::uint16_t& keyCode, bool keypad);

// While non-zero, mouse buttons go to Windows instead of becoming events and
// the application counts as modal.
bool IsInModalState();
std::uint8_t ModalStateByte();
// Sets the modal state outright (not nested): the image module's call
// wrapper sets it around a plug-in's call and clears it after.
void SetModalStateByte(std::uint8_t state);

// Sets the modal state for its lifetime and puts the previous one back, so
// guards nest.
class RModalState {
public:
    explicit RModalState(std::uint8_t state);
    ~RModalState();
    RModalState(const RModalState&) = delete;
    RModalState& operator=(const RModalState&) = delete;

private:
    std::uint8_t saved_ = 0;
};
