/*
 * Peeks at the message queue and samples the keyboard and mouse state, so that code which is not
 * dispatching messages can still react to input. TestEventPending does the queue work through
 * FirstOfRange and the classifiers; PollDrawInterrupt limits how often it is asked and keeps the
 * time of the last look in gLastPoll. The chord, modifier and button tests read the key state
 * directly and leave the queue alone. A small alert and a name check complete the set.
 */
#include "render/input_tests.h"

#include "core/resource_file.h"
#include "core/rstring.h"
#include "drawing/seams.h"
#include "platform/winapi/winapi.h"
#include "render/seams.h"

// A poll that finds nothing leaves the previous record here, so read it only after
// PollDrawInterrupt has returned true.
PortEvent gInterruptEvent;

namespace {

// The stroke of a message, when it is one the tests know.
std::uint32_t MouseKind(UINT message) {
    // Right-button messages share the left-button kinds. A double-click counts as a press because
    // Windows sends it in place of the second button-down message. Wheel messages lie in the same
    // range but give 0, which means no match.
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return kEventLeftDown;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: return kEventLeftUp;
        case WM_MOUSEMOVE: return kEventMouseMoved;
        default: return 0;
    }
}

std::uint32_t KeyKind(UINT message) {
    // WM_CHAR also falls in the key range peeked at, but gives 0 and so does not count as a key
    // event.
    switch (message) {
        case WM_KEYDOWN: return kEventKeyDown;
        case WM_KEYUP: return kEventKeyUp;
        default: return 0;
    }
}

void Fill(PortEvent* event, std::uint32_t kind, const MSG& message) {
    if (!event) return;
    event->kind = static_cast<std::int32_t>(kind);
    event->word = static_cast<std::int32_t>(message.wParam);
    event->time = static_cast<std::int32_t>(message.time);
    event->x = message.pt.x;
    event->y = message.pt.y;
}

// Looks at the first message of the range; a kind the classifier gives fills
// the record and, with remove, takes that message off the window's queue.
bool FirstOfRange(HWND lookIn, HWND removeFrom, UINT first, UINT last, std::uint32_t (*classify)(UINT),
                  PortEvent* event, bool remove) {
    MSG message;
    if (!PeekMessageA(&message, lookIn, first, last, PM_NOREMOVE)) return false;
    const std::uint32_t kind = classify(message.message);
    if (kind == 0) return false;
    Fill(event, kind, message);
    if (remove) {
        MSG taken;
        // Removal asks for the exact message number just found, so other kinds of message in the
        // range stay queued.
        PeekMessageA(&taken, removeFrom, message.message, message.message, PM_REMOVE);
    }
    return true;
}

bool KeyDown(std::int32_t code) {
    // The mask drops the flag half of the code: 0x7FFF0010 tests key 0x10. Bit 0x8000 of the
    // result means down at this moment; the low bit, which reports an earlier press, is ignored.
    return (GetAsyncKeyState(static_cast<int>(code & 0xFFFF)) & 0x8000) != 0;
}

constexpr DWORD kDrawInterruptInterval = 101;  // milliseconds
DWORD gLastPoll = 0;

}  // namespace

int TestEventPending(RView* view, std::uint32_t mask, PortEvent* event, bool remove) {
    if (!view) return 0;
    HWND window = seam::ViewNativeWindow(view);
    if (!window) return 0;
    // The range tests come first and a miss falls through to the single bits below. Mouse messages
    // are looked up for all windows of the calling thread (null window), key messages for the
    // view's window alone.
    if ((mask & kEventAnyMouse) || ((mask & kEventMouseWhileHeld) && GetMouseButtons() != 0)) {
        if (FirstOfRange(nullptr, window, WM_MOUSEFIRST, WM_MOUSELAST, MouseKind, event, remove)) return 1;
    }
    if (mask & kEventAnyKey) {
        if (FirstOfRange(window, window, WM_KEYFIRST, WM_KEYLAST, KeyKind, event, remove)) return 1;
    }
    struct Single {
        std::uint32_t bit;
        UINT message;
    };
    // The table order decides which event is reported when several are waiting: a press before a
    // release, and mouse before keys. Each bit matches just its one message here, without the
    // classifiers.
    static constexpr Single kSingles[] = {{kEventLeftDown, WM_LBUTTONDOWN},
                                          {kEventLeftUp, WM_LBUTTONUP},
                                          {kEventMouseMoved, WM_MOUSEMOVE},
                                          {kEventKeyDown, WM_KEYDOWN},
                                          {kEventKeyUp, WM_KEYUP}};
    for (const Single& single : kSingles) {
        if (!(mask & single.bit)) continue;
        MSG message;
        if (PeekMessageA(&message, nullptr, single.message, single.message, remove ? PM_REMOVE : PM_NOREMOVE)) {
            Fill(event, single.bit, message);
            return 1;
        }
    }
    return 0;
}

bool TestKeyChord(std::int32_t code1, std::int32_t code2, std::int32_t code3) {
    // Codes are tested left to right: a positive key that is up fails the chord, a negative key
    // that is down satisfies it at once. If the list ends undecided, the sign of code1 answers.
    // Two positive codes therefore need both keys, while two negative codes need either one and
    // give false when both are up.
    const bool firstPositive = code1 >= 0;
    if (firstPositive && !KeyDown(code1)) return false;
    if (!firstPositive && KeyDown(code1)) return true;
    if (code2 == 0) return firstPositive;
    if (code2 > 0 && !KeyDown(code2)) return false;
    if (code2 < 0 && KeyDown(code2)) return true;
    if (code3 == 0) return firstPositive;
    if (code3 > 0) return KeyDown(code3) && firstPositive;
    if (KeyDown(code3)) return true;
    return firstPositive;
}

std::uint32_t GetToolModifiers() {
    std::uint32_t flags = 0;
    // GetAsyncKeyState reads the state at the time of the call, so the flags are current even
    // while no messages are being retrieved.
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= kModifierShift;
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= kModifierControl;
    if (GetAsyncKeyState(VK_SPACE) & 0x8000) flags |= kModifierSpace;
    if (GetAsyncKeyState(VK_MENU) & 0x8000) flags |= kModifierAlt;
    return flags;
}

std::uint32_t GetMouseButtons() {
    // The key state reports the physical buttons.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    std::uint32_t flags = 0;
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000) flags |= swapped ? kSecondaryButton : kPrimaryButton;
    if (GetAsyncKeyState(VK_RBUTTON) & 0x8000) flags |= swapped ? kPrimaryButton : kSecondaryButton;
    return flags;
}

bool PollDrawInterrupt(ViewTransform* editingView, int mode) {
    const DWORD now = GetTickCount();
    if (mode < 0) {
        gLastPoll = now;
        return false;
    }
    // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x60 it
    // gives 112 milliseconds, which is enough to look again.
    if (mode > 0 && now - gLastPoll < kDrawInterruptInterval) return false;
    gLastPoll = now;
    // Nothing is removed, so the message that stops the drawing is still queued for normal
    // handling afterwards.
    if (TestEventPending(seam::EditingViewMainView(editingView), kEventLeftDown | kEventKeyDown | kEventMouseWhileHeld,
                         &gInterruptEvent, false))
        return true;
    return TestEventPending(seam::PannerPaletteView(), kEventMouseWhileHeld, &gInterruptEvent, false) != 0;
}

int ShowAppAlert(const char* message) {
    RHeapString title;
    FetchStringResource(title, 128);
    return seam::ShowMessageDialog(title.CStr(), message, 1) == 1 ? 1 : 2;
}

bool IsPlainName(const char* text) {
    if (!text || !*text) return false;
    // The letter test covers ASCII only, whatever the locale: a byte above 127 is refused in first
    // place but accepted later. "Layer 1" passes; "1st" and "Copy(2)" do not.
    const unsigned char first = static_cast<unsigned char>(*text);
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
    for (const char* c = text; *c; ++c)
        switch (*c) {
            case '{':
            case '}':
            case '(':
            case ')':
            case '\'':
            case '"': return false;
            default: break;
        }
    return true;
}

void InstallInputServices() { seam::GetToolModifiers = GetToolModifiers; }
