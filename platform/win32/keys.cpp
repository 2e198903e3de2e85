/*
 * Keeps the modal state byte and turns virtual keys into the framework's characters and key codes.
 * RModalState guards and SetModalStateByte write the same byte, so a value set inside a guard's
 * lifetime is lost when the guard ends.
 */
#include "platform/win32/keys.h"

#include "platform/winapi/winapi.h"

namespace {
constinit std::uint8_t gModalState = 0;
}

bool IsInModalState() { return gModalState != 0; }
std::uint8_t ModalStateByte() { return gModalState; }
void SetModalStateByte(std::uint8_t state) { gModalState = state; }

// The old value is saved before the body overwrites it; guards must end in reverse order for the
// restoring to work out.
RModalState::RModalState(std::uint8_t state) : saved_(gModalState) { gModalState = state; }
RModalState::~RModalState() { gModalState = saved_; }

void TranslateVirtualKey(int virtualKey, bool shift, std::uint16_t& character, std::uint16_t& keyCode, bool keypad) {
    character = 0;
    keyCode = 0;
    switch (virtualKey) {
    case VK_CONTROL: character = 6; return;
    case VK_HOME: character = 1; return;
    case VK_END: character = 4; return;
    case VK_PRIOR: character = 11; return;
    case VK_NEXT: character = 12; return;
    case VK_LEFT: character = 28; return;
    case VK_RIGHT: character = 29; return;
    case VK_UP: character = 30; return;
    case VK_DOWN: character = 31; return;
    case VK_DELETE: character = 8; return;
    case VK_LWIN: character = 14; return;
    case VK_RWIN: character = 15; return;
    case VK_APPS: character = 17; return;
    case VK_F1: character = 5; return;
    default: break;
    }
    // Without the keypad flag both outputs stay 0, and the key does not reach the layout lookup
    // below.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
        if (keypad) character = static_cast<std::uint16_t>('0' + (virtualKey - VK_NUMPAD0));
        return;
    }
    if (virtualKey >= VK_F1 + 1 && virtualKey <= VK_F12) {
        const int number = virtualKey - VK_F1 + 1;  // F2 is 2
        // Shift+F5 gives 5 + 16 = 21.
        keyCode = static_cast<std::uint16_t>(shift ? number + 16 : number);
        return;
    }
    // Only '=' and '-' are taken from the layout: the zoom keys.
    BYTE state[256] = {};
    // The all-zero key state means no Shift, so the key that types '+' with Shift and '=' without
    // it counts as '='. A dead key does not return 1 and is ignored.
    WORD typed[2] = {};
    if (ToAscii(static_cast<UINT>(virtualKey), 0, state, typed, 0) == 1 && (typed[0] == '=' || typed[0] == '-'))
        character = typed[0];
}
