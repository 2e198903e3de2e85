// The key tables of the display: X keysyms as Windows' virtual keys and as
// Windows-1252 characters.

// The publishing keysyms (quotes, dashes, the dagger) are left out unless asked for.
#define XK_PUBLISHING
#include <X11/keysym.h>

#include "platform/winapi/display_internal.h"
#include "platform/winapi/text_1252.h"
#include "platform/winapi/winapi.h"

namespace display_keys {

namespace {

// One key that no arithmetic range covers. The rows are read both ways: VirtualKeyOf looks one up
// by keysym, KeysymsOf gathers the rows that share a virtual key. Letters, digits, function keys
// and keypad digits have no rows because both functions compute them.
struct SymKey {
    std::uint32_t keysym;
    int vk;
    // Tells apart keys that share a virtual key: XK_Return and XK_KP_Enter are both VK_RETURN, but
    // only the keypad's is extended. KeysymsOf ignores it.
    bool extended;
};

// Each keysym has one row, since VirtualKeyOf stops at the first match. A virtual key may have
// several, and KeysymsOf hands them out in this order.
constexpr SymKey kSymKeys[] = {
    {XK_BackSpace, VK_BACK, false}, {XK_Tab, VK_TAB, false}, {XK_ISO_Left_Tab, VK_TAB, false},
    {XK_Return, VK_RETURN, false}, {XK_Escape, VK_ESCAPE, false}, {XK_space, VK_SPACE, false},
    {XK_Pause, VK_PAUSE, false}, {XK_Print, VK_SNAPSHOT, true}, {XK_Scroll_Lock, VK_SCROLL, false},
    {XK_Caps_Lock, VK_CAPITAL, false}, {XK_Num_Lock, VK_NUMLOCK, true},
    // The navigation block.
    {XK_Home, VK_HOME, true}, {XK_End, VK_END, true}, {XK_Prior, VK_PRIOR, true}, {XK_Next, VK_NEXT, true},
    {XK_Left, VK_LEFT, true}, {XK_Up, VK_UP, true}, {XK_Right, VK_RIGHT, true}, {XK_Down, VK_DOWN, true},
    {XK_Insert, VK_INSERT, true}, {XK_Delete, VK_DELETE, true},
    // Modifiers: one virtual key for either side, the right-hand ones extended.
    {XK_Shift_L, VK_SHIFT, false}, {XK_Shift_R, VK_SHIFT, false},
    {XK_Control_L, VK_CONTROL, false}, {XK_Control_R, VK_CONTROL, true},
    {XK_Alt_L, VK_MENU, false}, {XK_Meta_L, VK_MENU, false}, {XK_Alt_R, VK_MENU, true},
    {XK_Meta_R, VK_MENU, true}, {XK_ISO_Level3_Shift, VK_MENU, true},
    {XK_Super_L, VK_LWIN, true}, {XK_Super_R, VK_RWIN, true}, {XK_Menu, VK_APPS, true},
    // The keypad: digits while Num Lock is on, the navigation keys otherwise
    // (not extended: they are the keypad's own keys).
    {XK_KP_Insert, VK_INSERT, false}, {XK_KP_End, VK_END, false}, {XK_KP_Down, VK_DOWN, false},
    {XK_KP_Next, VK_NEXT, false}, {XK_KP_Left, VK_LEFT, false}, {XK_KP_Begin, VK_CLEAR, false},
    {XK_KP_Right, VK_RIGHT, false}, {XK_KP_Home, VK_HOME, false}, {XK_KP_Up, VK_UP, false},
    {XK_KP_Prior, VK_PRIOR, false}, {XK_KP_Delete, VK_DELETE, false}, {XK_KP_Decimal, VK_DECIMAL, false},
    {XK_KP_Separator, VK_DECIMAL, false}, {XK_KP_Add, VK_ADD, false}, {XK_KP_Subtract, VK_SUBTRACT, false},
    {XK_KP_Multiply, VK_MULTIPLY, false}, {XK_KP_Divide, VK_DIVIDE, true}, {XK_KP_Enter, VK_RETURN, true},
    // Punctuation of the US positions.
    {XK_minus, VK_OEM_MINUS, false}, {XK_equal, VK_OEM_PLUS, false}, {XK_bracketleft, VK_OEM_4, false},
    {XK_bracketright, VK_OEM_6, false}, {XK_semicolon, VK_OEM_1, false}, {XK_apostrophe, VK_OEM_7, false},
    {XK_grave, VK_OEM_3, false}, {XK_backslash, VK_OEM_5, false}, {XK_comma, VK_OEM_COMMA, false},
    {XK_period, VK_OEM_PERIOD, false}, {XK_slash, VK_OEM_2, false},
};

// Keysyms older than the Unicode ones that stand for characters of
// Windows-1252's upper half.
struct SymCode {
    std::uint32_t keysym;
    // A Unicode code point, not yet a Windows-1252 byte.
    std::uint32_t codePoint;
};

// No code point here may be 0, because CharacterOf takes 0 to mean that nothing was found.
constexpr SymCode kLegacySyms[] = {
    {XK_EuroSign, 0x20AC}, {XK_Scaron, 0x0160}, {XK_scaron, 0x0161}, {XK_Zcaron, 0x017D},
    {XK_zcaron, 0x017E}, {XK_OE, 0x0152}, {XK_oe, 0x0153}, {XK_Ydiaeresis, 0x0178},
    {XK_singlelowquotemark, 0x201A}, {XK_doublelowquotemark, 0x201E}, {XK_ellipsis, 0x2026},
    {XK_dagger, 0x2020}, {XK_doubledagger, 0x2021}, {XK_permille, 0x2030},
    {XK_leftsinglequotemark, 0x2018}, {XK_rightsinglequotemark, 0x2019}, {XK_leftdoublequotemark, 0x201C},
    {XK_rightdoublequotemark, 0x201D}, {XK_enfilledcircbullet, 0x2022}, {XK_endash, 0x2013},
    {XK_emdash, 0x2014}, {XK_trademark, 0x2122},
};

// Keys that type a control character or a keypad character.
constexpr SymCode kControlSyms[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D}, {XK_KP_Enter, 0x0D},
    {XK_Escape, 0x1B}, {XK_KP_Space, ' '}, {XK_KP_Tab, 0x09}, {XK_KP_Equal, '='}, {XK_KP_Multiply, '*'},
    {XK_KP_Add, '+'}, {XK_KP_Separator, ','}, {XK_KP_Subtract, '-'}, {XK_KP_Decimal, '.'},
    {XK_KP_Divide, '/'},
};

}  // namespace

// The consecutive runs are mapped by offset, the rest by a search of kSymKeys. Both cases of a
// letter give the same key: XK_q is 0x10 past XK_a, so it becomes 'A' + 0x10, which is 'Q', and so
// does XK_Q.
VirtualKey VirtualKeyOf(std::uint32_t keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return VirtualKey{static_cast<int>('A' + (keysym - XK_a)), false};
    if (keysym >= XK_A && keysym <= XK_Z) return VirtualKey{static_cast<int>('A' + (keysym - XK_A)), false};
    if (keysym >= XK_0 && keysym <= XK_9) return VirtualKey{static_cast<int>('0' + (keysym - XK_0)), false};
    if (keysym >= XK_F1 && keysym <= XK_F24) return VirtualKey{static_cast<int>(VK_F1 + (keysym - XK_F1)), false};
    // These keysyms arrive while Num Lock is on. With it off the same keys send XK_KP_Home and the
    // like, which the table maps to navigation keys.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return VirtualKey{static_cast<int>(VK_NUMPAD0 + (keysym - XK_KP_0)), false};
    for (const SymKey& key : kSymKeys)
        if (key.keysym == keysym) return VirtualKey{key.vk, key.extended};
    // A keysym without a row, such as XK_exclam, gives vk 0.
    return VirtualKey{};
}

// The range holds both the digit and the navigation keysyms of the keypad, so the answer for a key
// is the same in either Num Lock state.
bool IsKeypadKeysym(std::uint32_t keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

// Each branch finds a code point, which the last line turns into a byte. Control and keypad
// symbols leave early, as their table values are already the bytes.
int CharacterOf(std::uint32_t keysym) {
    std::uint32_t codePoint = 0;
    // The gap from 0x7F to 0x9F falls through to the tables, matches nothing there and ends as -1.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) {
        codePoint = keysym;  // Latin-1 keysyms are their code points
    } else if ((keysym & 0xFF000000u) == 0x01000000u) {
        // The low 24 bits are the code point: 0x010020AC gives 0x20AC, the euro sign.
        codePoint = keysym & 0x00FFFFFFu;  // the Unicode keysyms
        // Unicode keysyms below 0x100 would be the Latin-1 ones; C1 controls type nothing.
        if (codePoint >= 0x80 && codePoint < 0xA0) return -1;
    } else if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        // The keypad digits are not in kControlSyms, so they need this branch to type anything.
        codePoint = '0' + (keysym - XK_KP_0);
    } else {
        for (const SymCode& entry : kControlSyms)
            if (entry.keysym == keysym) return static_cast<int>(entry.codePoint);
        for (const SymCode& entry : kLegacySyms)
            if (entry.keysym == keysym) codePoint = entry.codePoint;
        if (!codePoint) return -1;
    }
    // Code point and byte differ for characters such as the euro sign, 0x20AC in Unicode but 0x80
    // in Windows-1252.
    return winapi_text::ByteOf(codePoint);
}

// The caller's array must have room for four keysyms. A virtual key that matches nothing answers 0
// and leaves the array untouched.
int KeysymsOf(int vk, std::uint32_t* keysyms) {
    int count = 0;
    auto add = [&](std::uint32_t keysym) {
        // The bound keeps a virtual key with many rows from writing past the caller's array.
        if (count < 4) keysyms[count++] = keysym;
    };
    // The one-sided modifiers have to be settled here, since kSymKeys knows only the codes for
    // either side. VK_SHIFT itself goes on to the table and yields both Shift keys.
    switch (vk) {
        case VK_LSHIFT: add(XK_Shift_L); return count;
        case VK_RSHIFT: add(XK_Shift_R); return count;
        case VK_LCONTROL: add(XK_Control_L); return count;
        case VK_RCONTROL: add(XK_Control_R); return count;
        case VK_LMENU: add(XK_Alt_L); return count;
        // Some layouts put XK_ISO_Level3_Shift (AltGr) on the right Alt key, so either keysym may
        // stand for it.
        case VK_RMENU: add(XK_Alt_R); add(XK_ISO_Level3_Shift); return count;
        default: break;
    }
    if (vk >= 'A' && vk <= 'Z') {
        // One keysym is enough for a letter, as both cases sit on the same key: 'Q' gives XK_q.
        add(static_cast<std::uint32_t>(XK_a + (vk - 'A')));
        return count;
    }
    if (vk >= '0' && vk <= '9') {
        add(static_cast<std::uint32_t>(XK_0 + (vk - '0')));
        return count;
    }
    if (vk >= VK_F1 && vk <= VK_F24) {
        add(static_cast<std::uint32_t>(XK_F1 + (vk - VK_F1)));
        return count;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        add(static_cast<std::uint32_t>(XK_KP_0 + (vk - VK_NUMPAD0)));
        return count;
    }
    // No break after a match: VK_HOME collects XK_Home and then XK_KP_Home, so count is 2.
    for (const SymKey& key : kSymKeys)
        if (key.vk == vk) add(key.keysym);
    return count;
}

}  // namespace display_keys
