// Windows messages into framework events: RWinEvent, its pool, the
// translation and the state machines that ride on the message stream (the
// keyboard record, the button and capture flags, control tracking).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/handlers/commands.h"
#include "platform/winapi/winapi.h"

// The copy of the Windows message an event keeps.
struct RWinMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    LONG x = 0;
    LONG y = 0;
};

// What the translation decided besides the event's fields: process the event
// at once (when made inside a window procedure), hand the message to Windows
// (when it came from the queue), and whether the event left the caller's
// hands (queued on the application, or already processed and gone).
struct RTranslation {
    bool processNow = true;
    bool handToWindows = false;
    bool taken = false;
};

class RWinEvent final : public REvent {
public:
    // The fields every event gets: the message copy, the tick, the window,
    // the screen point, the pressure. The translation comes after
    // (MakeEventFromMessage).
    RWinEvent(const RWinMessage& message, bool fromQueue);
    ~RWinEvent() override;

    // Blocks of the event pool's own size class.
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    RWinMessage message;
    std::uint8_t valid = 1;
    std::uint8_t fromQueue = 0;
};

// The pool's size class (made by a static initialiser).
std::int16_t WinEventSizeClass();

// A new event translated from the message; nil when the translation already
// processed it (a size change) or queued it. `how` receives the decisions.
RWinEvent* MakeEventFromMessage(const RWinMessage& message, bool fromQueue, RTranslation* how = nullptr);

// The shared first stage of the window procedures: true when the message is
// handled and `result` is the procedure's answer.
bool HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Its first step, also used by the frame window directly.
bool FilterTrackingMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// WM_DRAWITEM and WM_MEASUREITEM of menus and pop-up lists (their drawing
// comes with the port and the menus).
void DrawOwnerDrawnItem(LPARAM item);
void MeasureOwnerDrawnItem(LPARAM item);

// The WM_COMMAND of a control (lParam its window): ends a control's tracking.
void NoteControlNotification(WPARAM wParam, LPARAM lParam);
// SB_LINEUP 20, SB_LINEDOWN 21, SB_PAGEUP 22, SB_PAGEDOWN 23, the thumb 129, else 0.
std::int32_t ScrollPartFromCode(int code);

void SetCaptureFlag();
void ClearCaptureFlag();

// ---- The shared state ---------------------------------------------------------

struct RKeyboardRecord {
    DWORD lastKeyDownTime = 0;
    std::uint8_t keyDownPending = 0;
    std::uint8_t repeat = 0;
    std::uint8_t lastKeyDownCharacter = 0;
};

struct RWin32InputState {
    RKeyboardRecord keyboard;
    // The lead byte of a double-byte character, until its trail byte comes.
    std::uint16_t pendingLeadByte = 0;
    bool leftButtonDown = false;
    bool rightButtonDown = false;
    // Set while the frame window holds the capture for a button press.
    bool captureFlag = false;
    // A native control runs its own tracking loop; its value changed.
    std::uint8_t trackingControl = 0;
    std::uint8_t controlValueChanged = 0;
    std::int32_t trackedScrollPart = 0;
    // A pop-up list tracks its drop-down.
    std::uint8_t popupTracking = 0;
    // The click count of the last mouse-down translated (2: a double click).
    std::uint16_t lastClickCount = 0;
    // While set, activation and paint messages are swallowed.
    std::uint8_t paintSuppressed = 0;
    // While set, backgrounds are erased to white.
    std::uint8_t eraseToWhite = 0;
    // The input method's candidate window is open.
    std::uint8_t imeCandidateOpen = 0;
};
RWin32InputState& Win32InputState();

// The framework character a key-down is compared by (for tests: the Alt tap).
inline constexpr DWORD kQuickAltTapMs = 300;
