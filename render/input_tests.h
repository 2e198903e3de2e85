// Looking at input without going through the event chain: long drawing passes
// poll the message queue to notice a key or a mouse button, and tools read the
// modifier keys and mouse buttons at any moment. Also the name test of the
// layer and palette dialogs and the message box behind the program's alerts.
#pragma once

#include <cstdint>

class RView;
class ViewTransform;

// A pending input message: its kind (the event mask bit it matched), the
// message's word parameter (the key code for key messages), its time and the
// cursor's screen position when it was posted.
struct PortEvent {
    std::int32_t kind = 0;
    std::int32_t word = 0;
    std::int32_t time = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Event mask bits of TestEventPending (the first five are also the kinds).
constexpr std::uint32_t kEventLeftDown = 1;
constexpr std::uint32_t kEventLeftUp = 2;
constexpr std::uint32_t kEventMouseMoved = 4;
constexpr std::uint32_t kEventKeyDown = 8;
constexpr std::uint32_t kEventKeyUp = 16;
constexpr std::uint32_t kEventAnyMouse = 0x10000;
constexpr std::uint32_t kEventAnyKey = 0x20000;         // for the view's window
constexpr std::uint32_t kEventMouseWhileHeld = 0x40000;  // only while a button is down

// Modifier flags of GetToolModifiers.
constexpr std::uint32_t kModifierShift = 4;
constexpr std::uint32_t kModifierControl = 0x28;
constexpr std::uint32_t kModifierAlt = 0x40;
constexpr std::uint32_t kModifierSpace = 0x80;

// Button flags of GetMouseButtons.
constexpr std::uint32_t kPrimaryButton = 256;
constexpr std::uint32_t kSecondaryButton = 512;

// 1 when a message of the mask is waiting (the record filled and, with
// remove, the message taken off), 0 otherwise or when the view has no native
// window.
int TestEventPending(RView* view, std::uint32_t mask, PortEvent* event, bool remove);

// Whether a chord of up to three keys is held. Each code names a virtual key
// in its low 16 bits (0x7FFF0000 plus the key); a code with the sign bit set
// names a key whose press alone is enough; 0 ends the list (codes 2 and 3).
bool TestKeyChord(std::int32_t code1, std::int32_t code2, std::int32_t code3);

std::uint32_t GetToolModifiers();
// The logical buttons held: with swapped buttons the physical left one is the
// secondary button.
std::uint32_t GetMouseButtons();

// Whether a drawing pass into the editing view should stop for input. A mode
// below 0 restarts the interval; a positive mode looks at the queue only when
// 101 ms or more have passed since the last poll; mode 0 always looks.
bool PollDrawInterrupt(ViewTransform* editingView, int mode);
// The event record the drawing interrupt fills.
extern PortEvent gInterruptEvent;
// The application's modal alert with the title from STR 128: 1 when closed
// with OK, 2 otherwise.
int ShowAppAlert(const char* message);
// A name that begins with a letter and holds no brace, parenthesis or quote.
bool IsPlainName(const char* text);

// Installs GetToolModifiers behind the drawing layer's modifier slot; the
// drawing core's start-up calls it.
void InstallInputServices();
