// The stand-in's edit control under random sequences of characters, keys,
// mouse presses and EM_/WM_ messages, into a single-line and a multi-line
// edit: afterwards the selection lies within the text and the text's length
// agrees with what WM_GETTEXT copies.
//
// Input: byte 0 picks the edit (bit 0: multi-line, bit 1: word wrap) and its
// limit (bits 2-7, 0: none); the rest is a run of operations of 3 bytes each:
// the kind, then two arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"

namespace {

// Element i of edits serves inputs whose byte 0 has i in its two low bits, so the order of the
// styles in TheEdits must match those bits.
struct Edits {
    HWND parent = nullptr;
    HWND edits[4] = {};
};

// Built on the first call and never destroyed: the windows and whatever state they hold carry over
// from one input to the next.
Edits& TheEdits() {
    static Edits& edits = [] () -> Edits& {
        auto* e = new Edits;
        e->parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        // Only element 3 wraps words, being multi-line without ES_AUTOHSCROLL; 0 and 2 share the
        // same styles and differ only in width (120 and 200).
        const DWORD styles[4] = {ES_AUTOHSCROLL, ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, ES_AUTOHSCROLL,
                                 ES_MULTILINE | ES_AUTOVSCROLL};
        for (int i = 0; i < 4; ++i)
            e->edits[i] = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | styles[i], 4, 4, 120 + 40 * i, 60,
                                          e->parent, nullptr, nullptr, nullptr);
        return *e;
    }();
    return edits;
}

constexpr int kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_DELETE, VK_PRIOR, VK_NEXT, VK_INSERT};

void Operate(HWND edit, std::uint8_t kind, std::uint8_t a, std::uint8_t b) {
    switch (kind % 10) {
        case 0: SendMessageA(edit, WM_CHAR, a, 1); break;
        case 1: SendMessageA(edit, WM_KEYDOWN, static_cast<WPARAM>(kKeys[a % 10]), 1); break;
        case 2:
            // b is split up: bit 0 makes it a double click, bit 1 adds Shift, the rest is y. With
            // b = 7 that is a double click with Shift at y = 1, then a drag to (a + 7, 7).
            SendMessageA(edit, (b & 1) ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, (b & 2) ? MK_SHIFT : 0,
                         MAKELPARAM(a, static_cast<WORD>(b >> 2)));
            SendMessageA(edit, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(a + b), b));
            SendMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(a, b));
            break;
        case 3:
            // The arguments are taken as signed, so positions run from -384 to 381: negative, past
            // the end, or with start after end.
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::int8_t>(a) * 3),
                         static_cast<std::int8_t>(b) * 3);
            break;
        case 4: {
            // A zero b fills the text with line feeds; a = 255 passes a null pointer instead of
            // its 15 characters.
            const std::string text(static_cast<size_t>(a % 40), static_cast<char>(b ? b : '\n'));
            SendMessageA(edit, EM_REPLACESEL, a & 1, reinterpret_cast<LPARAM>(a == 255 ? nullptr : text.c_str()));
            break;
        }
        case 5: SendMessageA(edit, (a & 1) ? EM_UNDO : WM_UNDO, 0, 0); break;
        // The four messages from WM_CUT on are consecutive: cut, copy, paste, clear.
        case 6: SendMessageA(edit, WM_CUT + (a % 4), 0, 0); break;
        case 7: SendMessageA(edit, EM_LIMITTEXT, a % 16, 0); break;
        case 8: SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a & 1 ? "one\r\ntwo three" : nullptr)); break;
        default: SendMessageA(edit, EM_SETREADONLY, a & 1, 0); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 3 * 2000) return 0;
    Edits& edits = TheEdits();
    HWND edit = edits.edits[data[0] & 3];
    // Undoes the read-only state, text and limit an earlier input may have left in this shared
    // edit.
    SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    SendMessageA(edit, EM_LIMITTEXT, static_cast<WPARAM>(data[0] >> 2), 0);
    SetFocus(edit);
    // One or two bytes left over at the end are ignored.
    for (std::size_t at = 1; at + 3 <= size; at += 3) Operate(edit, data[at], data[at + 1], data[at + 2]);

    const LRESULT length = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    fuzz::Check(length >= 0, "a negative text length");
    // Room for the NUL and one spare; the filler is nonzero so that a missing NUL shows.
    std::vector<char> text(static_cast<size_t>(length) + 2, '\x7f');
    const LRESULT copied = SendMessageA(edit, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    fuzz::Check(copied == length, "WM_GETTEXT copied another length than WM_GETTEXTLENGTH answered");
    fuzz::Check(text[static_cast<size_t>(length)] == '\0', "the copied text has no NUL at its length");
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    fuzz::Check(start <= end && end <= static_cast<DWORD>(length), "the selection left the text");
    const LRESULT lines = SendMessageA(edit, EM_GETLINECOUNT, 0, 0);
    fuzz::Check(lines >= 1, "an edit without a line");
    SetFocus(nullptr);
    return 0;
}
