// The translation of a Windows message into a framework event, row by row,
// and the shared first stage of the window procedures.

#include "platform/win32/events.h"

#include "core/memory_manager.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/platform/native_ui.h"
#include "framework/seams.h"
#include "framework/windows/window.h"
#include "platform/win32/controls.h"
#include "platform/win32/keys.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/seams.h"
#include "platform/win32/shell_state.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"
#include "platform/win32/window_table.h"

namespace {

// Made at program start, as the pool must exist before the first message.
const std::int16_t gWinEventClass = MemCreateSizeClass(static_cast<std::int16_t>(sizeof(RWinEvent)));

// Bit 30 of a key message's lParam: the key was already down before this message, which marks a
// keyboard repeat.
constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;

// Splits a packed lParam into its low and high words. The signed casts keep positions left of or
// above the origin negative: a word of 0xFFFB becomes -5, not 65531.
RPoint16 LocalPoint(LPARAM lParam) {
    return RPoint16{static_cast<std::int16_t>(LOWORD(static_cast<UINT_PTR>(lParam))),
                    static_cast<std::int16_t>(HIWORD(static_cast<UINT_PTR>(lParam)))};
}

// The modifier snapshot; the repeat byte only when asked for.
void TakeModifiers(REvent& event, bool withRepeat) {
    // The top bit of the 16-bit answer means "down"; testing 0x8000 and testing for a negative
    // value are the same check.
    event.leftButton = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
    event.rightButton = GetKeyState(VK_RBUTTON) < 0;
    event.controlKey = GetKeyState(VK_CONTROL) < 0;
    event.shiftKey = GetKeyState(VK_SHIFT) < 0;
    event.altKey = GetKeyState(VK_MENU) < 0;
    event.platformFlag = withRepeat && Win32InputState().keyboard.repeat != 0;
    event.reservedFlag = false;
    event.contextClick = false;
}

// Fills a key-down event and updates the keyboard record that KeyUp reads later. With Control
// held, the key's unshifted character is taken first, so that Ctrl+A reports the letter and not a
// control code; TranslateVirtualKey serves when that gives 0 or Control is up. Only this second
// route sets keyCode.
void KeyDown(RWinEvent& event) {
    RKeyboardRecord& keyboard = Win32InputState().keyboard;
    const int key = static_cast<int>(event.message.wParam & 0xFF);
    event.kind = REventKind::kKeyDown;
    event.character = 0;
    if (GetKeyState(VK_CONTROL) < 0) event.character = static_cast<std::uint16_t>(MapVirtualKeyA(key, 2));
    if (event.character == 0) {
        std::uint16_t character = 0;
        std::uint16_t keyCode = 0;
        // Keypad digits count: Alt with keypad digits types a character.
        TranslateVirtualKey(key, GetKeyState(VK_SHIFT) < 0, character, keyCode, true);
        event.character = character;
        event.keyCode = keyCode;
    }
    const bool wasDown = (event.message.lParam & kKeyWasDown) != 0;
    const auto character = static_cast<std::uint8_t>(event.character & 0xFF);
    // The same character while a key is still pending counts as a repeat, but the event becomes
    // kAutoKey only if Windows also reports the key as held. lastKeyDownTime is left alone here,
    // so KeyUp measures from the first press and not from the latest repeat.
    if (keyboard.keyDownPending && keyboard.lastKeyDownCharacter == character) {
        keyboard.repeat = 1;
        if (wasDown) event.kind = REventKind::kAutoKey;
    } else {
        keyboard.lastKeyDownCharacter = character;
        keyboard.keyDownPending = 1;
        keyboard.repeat = 0;
        keyboard.lastKeyDownTime = event.message.time;
        // Windows reports a held key that the record does not know as pending: it is stored as the
        // new key, yet already counts as repeating.
        if (wasDown) {
            event.kind = REventKind::kAutoKey;
            keyboard.repeat = 1;
        }
    }
    // A new key press drops a lead byte still waiting, so the next WM_CHAR cannot be joined to it.
    Win32InputState().pendingLeadByte = 0;
    TakeModifiers(event, true);
}

// Answers whether the message goes to Windows: a quick Alt tap opens the menu
// bar, and Alt with keypad digits types a character.
bool KeyUp(RWinEvent& event) {
    RKeyboardRecord& keyboard = Win32InputState().keyboard;
    const int key = static_cast<int>(event.message.wParam & 0xFF);
    event.kind = REventKind::kKeyUp;
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    TranslateVirtualKey(key, GetKeyState(VK_SHIFT) < 0, character, keyCode, true);
    // A key that types nothing reports its virtual-key code in place of a character.
    event.character = character ? character : static_cast<std::uint16_t>(key & 0xFF);
    event.keyCode = keyCode;
    keyboard.keyDownPending = 0;
    keyboard.repeat = 0;
    TakeModifiers(event, true);
    if (key != VK_MENU) return false;
    // The unsigned difference stays right when the millisecond clock wraps: a press at 0xFFFFFFF0
    // and a release at 0x10 give 32.
    const DWORD held = event.message.time - keyboard.lastKeyDownTime;
    // The time runs from the last new key press, which need not be Alt's own. A digit as the last
    // key passes however long Alt was held.
    return held < kQuickAltTapMs || (keyboard.lastKeyDownCharacter >= '0' && keyboard.lastKeyDownCharacter <= '9');
}

// Handles one byte of typed text. A double-byte character arrives as two messages, so the first
// byte is kept in pendingLeadByte and joined to the second. The message's wParam is rewritten
// along the way: 0 while a lead byte waits for its partner, the joined code when complete, or the
// byte itself when it stands alone.
void Character(RWinEvent& event) {
    RWin32InputState& state = Win32InputState();
    SetActiveWindow(event.message.window);
    event.kind = REventKind::kKeyDown;
    const auto byte = static_cast<std::uint16_t>(event.message.wParam & 0xFF);
    event.character = byte;
    event.message.wParam = 0;
    // With 0x82 pending, where that is a lead byte, a following 0xA0 gives 0x82A0. Single bytes
    // are stored as pending too, and the byte count of 2 required here keeps them from being
    // joined to the next one.
    if (state.pendingLeadByte && CharByteCount(static_cast<std::uint8_t>(state.pendingLeadByte)) == 2) {
        // Lead byte high, as the program's strings hold a double-byte code.
        event.character = static_cast<std::uint16_t>((state.pendingLeadByte << 8) | byte);
        state.pendingLeadByte = 0;
        event.message.wParam = event.character;
    } else {
        state.pendingLeadByte = byte;
        if (CharByteCount(static_cast<std::uint8_t>(byte)) == 1) event.message.wParam = byte;
    }
    if (event.message.lParam & kKeyWasDown) {
        event.kind = REventKind::kAutoKey;
        state.keyboard.repeat = 1;
    }
    event.SetMenuUpdate(true);
    TakeModifiers(event, true);
}

// The float item: make the event's window (or the active document window)
// float, or dock it when it floats.
void FloatCommand(RWinEvent& event) {
    RWindow* window = event.window;
    // Without a window of its own, the command applies to the active MDI child, but only a
    // maximised one, whose system menu Windows places in the frame's menu bar.
    if (!window && Win32ShellState().mdiClient) {
        BOOL maximised = FALSE;
        auto child = reinterpret_cast<HWND>(SendMessageA(Win32ShellState().mdiClient, WM_MDIGETACTIVE, 0,
                                                         reinterpret_cast<LPARAM>(&maximised)));
        if (child && maximised) window = FindWindowObject(child);
    }
    if (!window) return;
    event.window = window;
    event.kind = window->IsFloating() ? REventKind::kMakeDocked : REventKind::kMakeFloating;
}

// WM_SIZE: the zoom state follows the size type; the resized event is
// processed at once unless the program placed the window itself. Answers
// whether the event was processed (and so is gone).
bool SizeChange(RWinEvent* event) {
    RWindow* window = event->window;
    RNativeWindow* native = window ? window->NativeWindow() : nullptr;
    // The event starts out invalid and becomes valid again only when it is about to be processed.
    // Every return of false therefore leaves an event the caller must delete without processing.
    event->valid = 0;
    if (!native) return false;
    // The handle is copied now because the event no longer exists after Process, while the repaint
    // below still needs its window.
    const HWND handle = event->message.window;
    const std::int16_t before = native->ZoomState();
    const bool visible = native->IsVisible();
    // A hidden window keeps its zoom state. For a visible one, 1 is the normal size, 2 maximised
    // and 3 minimised.
    if (visible) {
        if (event->message.wParam & SIZE_MINIMIZED) native->SetZoomState(3);
        else if (event->message.wParam & SIZE_MAXIMIZED) native->SetZoomState(2);
        else native->SetZoomState(1);
    }
    const bool zoomChanged = visible && native->ZoomState() != before;
    bool processed = false;
    if (!IsBeingPlaced(handle)) {
        event->kind = REventKind::kWindowSized;
        event->globalWhere = LocalPoint(event->message.lParam);
        event->valid = 1;
        event->Process();  // the application frees it
        processed = true;
    }
    // A zoom change repaints the whole client area, including the part that was visible before;
    // the background is not erased.
    if (zoomChanged) InvalidateRect(handle, nullptr, FALSE);
    return processed;
}

// Fills the event from its message; false when the event is gone already.
bool Translate(RWinEvent* event, RTranslation& how) {
    RWin32InputState& state = Win32InputState();
    // This refers into the event itself, so it must not be read once SizeChange or QueueCommand
    // has taken the event.
    const RWinMessage& message = event->message;
    const bool queue = event->fromQueue != 0;
    RWindow* window = event->window;
    // Marks the event as nothing for the program to process, and records whether Windows should
    // have the message instead.
    auto invalid = [&](bool toWindows) {
        event->valid = 0;
        how.handToWindows = toWindows;
    };
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A press sets its own button's flag and clears the other's, so these flags follow the
        // latest press. The event's own button fields come from TakeModifiers instead.
        state.leftButtonDown = message.message == WM_LBUTTONDOWN;
        state.rightButtonDown = message.message == WM_RBUTTONDOWN;
        if (window && !IsInModalState()) {
            // Capture goes to the frame and not to the clicked window, so the drag and its release
            // arrive even outside that window. WM_MOUSEMOVE below recognises a drag by this
            // capture, and the button release ends it.
            SetCapture(Win32ShellState().frame);
            SetCaptureFlag();
            event->kind = REventKind::kMouseDown;
            event->clickCount = 1;
            state.lastClickCount = 1;
            event->where = LocalPoint(message.lParam);
            TakeModifiers(*event, false);
        } else {
            invalid(true);
        }
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // A double click counts as a mouse down with two clicks. Unlike a first press, it takes no
        // capture.
        if (window && !IsInModalState()) {
            event->kind = REventKind::kMouseDown;
            event->clickCount = 2;
            state.lastClickCount = 2;
            event->where = LocalPoint(message.lParam);
            TakeModifiers(*event, false);
            event->SetMenuUpdate(true);
        } else {
            invalid(true);
        }
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // The release of either button clears both flags and ends the capture, even if the other
        // button is still held.
        state.leftButtonDown = false;
        state.rightButtonDown = false;
        ReleaseCapture();
        ClearCaptureFlag();
        event->kind = REventKind::kMouseUp;
        event->clickCount = 1;
        event->where = LocalPoint(message.lParam);
        TakeModifiers(*event, false);
        event->SetMenuUpdate(true);
        // While a control is being tracked, mouse releases and moves are withheld from Windows.
        how.handToWindows = !state.trackingControl;
        break;
    case WM_MOUSEMOVE:
        if (Win32ShellState().frame && GetCapture() == Win32ShellState().frame) {
            // A key typed while dragging would act after the drag: drop one.
            MSG dropped;
            PeekMessageA(&dropped, Win32ShellState().frame, WM_KEYFIRST, 0x108, PM_REMOVE);
        }
        event->kind = REventKind::kMouseMoved;
        event->clickCount = 1;
        event->where = LocalPoint(message.lParam);
        TakeModifiers(*event, false);
        how.handToWindows = !state.trackingControl;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        KeyDown(*event);
        how.handToWindows = true;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        how.handToWindows = KeyUp(*event);
        break;
    case WM_CHAR:
        Character(*event);
        // Ctrl with a letter also arrives as a control code, such as 1 for Ctrl+A. KeyDown has
        // already reported that key, so the second event is made invalid.
        if (GetKeyState(VK_CONTROL) < 0 && event->character < 32) event->valid = 0;
        break;
    case WM_SYSCHAR:
        Character(*event);
        break;
    case WM_COMMAND:
        // A high word of 0 means the command came from a menu; an accelerator puts 1 there.
        if (LOWORD(message.wParam) == kFloatMenuCommand && HIWORD(message.wParam) == 0) {
            FloatCommand(*event);
        } else if (queue || message.lParam == 0) {
            // Only a wParam with an empty high word becomes a menu command, and the whole value is
            // then the command number.
            if (message.wParam < 0x10000) {
                event->kind = REventKind::kMenuCommand;
                event->command = static_cast<std::int32_t>(message.wParam);
            }
            // The application receives the same command through the queue.
            how.processNow = false;
            how.handToWindows = queue;
        } else {
            // A command sent directly with a control's handle in lParam is that control's
            // notification. It changes the tracking state and produces no event.
            NoteControlNotification(message.wParam, message.lParam);
            invalid(false);
        }
        break;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before the comparison.
        if ((message.wParam & 0xFFF0) == kFloatMenuCommand) FloatCommand(*event);
        else invalid(true);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The program's own scroll bars scroll in place; every other scroll
        // bar is Windows'.
        if (ScrollOwnBarInPlace(message.wParam, message.lParam)) {
            how.processNow = false;
            event->valid = 0;
        } else {
            invalid(true);
        }
        break;
    case WM_INITMENU:
        // Windows sends this before a menu opens, so the items are brought up to date before the
        // user sees them.
        if (RApplication* application = Application()) application->SetupMenus();
        break;
    case WM_PAINT:
        if (!window) {
            invalid(true);
        } else {
            event->kind = IsIconic(message.window) ? REventKind::kIconicUpdate : REventKind::kUpdate;
            // A suppressed paint still gets its event, but an invalid one, which
            // HandleWindowMessage deletes without processing.
            if (state.paintSuppressed) event->valid = 0;
        }
        break;
    case WM_CLOSE:
        if (window) {
            // The close becomes an event for the framework to act on; only a window without a
            // framework object leaves the decision to Windows.
            event->kind = REventKind::kWindowClose;
            event->SetMenuUpdate(true);
        } else {
            invalid(true);
        }
        break;
    case WM_MOVE:
        // A move made while the program places the window itself is not reported back as if the
        // user had moved it.
        if (window && window->NativeWindow() && !IsBeingPlaced(message.window)) {
            event->kind = REventKind::kWindowMoved;
            event->globalWhere = LocalPoint(message.lParam);
        } else {
            event->valid = 0;
        }
        break;
    case WM_SIZE:
        // True means the event has been processed and freed. Returning false makes
        // MakeEventFromMessage answer null, so that nobody touches or deletes it again.
        if (SizeChange(event)) {
            how.taken = true;
            return false;
        }
        break;
    case WM_NCACTIVATE:
        how.processNow = false;
        how.handToWindows = true;
        if (window) {
            event->kind = message.wParam ? REventKind::kWindowActivated : REventKind::kWindowDeactivated;
            event->SetMenuUpdate(true);
            if (RApplication* application = Application()) {
                // The queue takes over the event, hence the same `taken` and false as for WM_SIZE.
                // Without an application or a window the event stays with the caller, and
                // processNow being false keeps it from being processed.
                application->QueueCommand(event);
                how.taken = true;
                return false;
            }
        }
        break;
    case WM_MOUSEACTIVATE:
        if (RApplication* application = Application(); application && application->IsModal()) {
            event->kind = REventKind::kNone;
        } else {
            invalid(true);
        }
        break;
    case WM_NCCREATE:
        // The native window named in the creation record gets its handle;
        // the event stays a null one.
        AttachNativeWindow(message.window, message.lParam);
        how.processNow = false;
        break;
    default:
        how.processNow = false;
        invalid(true);
        break;
    }
    return true;
}

}  // namespace

RWin32InputState& Win32InputState() {
    static constinit RWin32InputState state{};
    return state;
}

std::int16_t WinEventSizeClass() { return gWinEventClass; }

void* RWinEvent::operator new(std::size_t size) {
    // A derived class larger than RWinEvent does not fit the blocks of the size class and comes
    // from the general allocator. operator delete gives both kinds to MemFree.
    if (size > sizeof(RWinEvent)) return MemAllocate(static_cast<std::uint32_t>(size));
    return MemAllocateFromClass(gWinEventClass);
}

void RWinEvent::operator delete(void* block) { MemFree(block); }

RWinEvent::RWinEvent(const RWinMessage& copy, bool queued) : REvent(nullptr), message(copy) {
    // Event time runs in units of 16 milliseconds: a message time of 1600 becomes 100.
    time = copy.time / 16;
    window = FindWindowObject(copy.window);
    globalWhere = RPoint16{static_cast<std::int16_t>(copy.x), static_cast<std::int16_t>(copy.y)};
    fromQueue = queued ? 1 : 0;
    extra = seam::ReadTabletPressure();
}

RWinEvent::~RWinEvent() = default;

// Creates the event and has Translate fill it. A returned event belongs to the caller, who must
// process or delete it; null means it was already handed on. `how` is filled in both cases, so the
// caller can still learn what to do with the message.
RWinEvent* MakeEventFromMessage(const RWinMessage& message, bool fromQueue, RTranslation* how) {
    RTranslation decided;
    auto* event = new RWinEvent(message, fromQueue);
    const bool kept = Translate(event, decided);
    if (how) *how = decided;
    return kept ? event : nullptr;
}

// ---- The window procedures' first stage ------------------------------------------

bool FilterTrackingMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const RWin32InputState& state = Win32InputState();
    // While painting is suppressed, activation and paint messages are answered with 0 here and
    // reach neither the framework nor Windows' default handling.
    if (state.paintSuppressed && (message == WM_ACTIVATE || message == WM_NCACTIVATE || message == WM_PAINT)) {
        result = 0;
        return true;
    }
    RMenuHoverTracking& hover = MenuHoverTracking();
    if (!state.trackingControl && !hover.active) return false;
    if (message == WM_COMMAND) {
        // A command during hover tracking is the user's choice: it ends the tracking and is stored
        // for the tracking code, and the message stops here so that it does not also run as an
        // ordinary command.
        if (hover.active) {
            hover.active = false;
            hover.chosenCommand = LOWORD(wParam);
            result = 1;
            return true;
        }
        const WORD code = HIWORD(wParam);
        // While a control is tracked, the three codes that NoteControlNotification accepts go
        // through; other notifications are swallowed.
        if (code != 0 && code != 8 && code != 0x300) {
            result = 0;
            return true;
        }
    } else if (message == WM_MENUSELECT && wParam && hover.active) {
        hover.selectionMade = true;
    } else if (message == WM_MOUSEMOVE && hover.active) {
        MenuHoverStep(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    }
    return false;
}

bool HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The filter comes first because it may consume a WM_COMMAND, WM_NCACTIVATE or WM_PAINT that
    // would otherwise become an event below.
    if (FilterTrackingMessage(window, message, wParam, lParam, result)) return true;
    switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_NCCREATE:
    case WM_NCACTIVATE:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
        // The record here has no time or point of its own: those of the
        // message the queue gave last stand for them.
        const DWORD position = GetMessagePos();
        RWinMessage record{window, message, wParam, lParam, static_cast<DWORD>(GetMessageTime()),
                           static_cast<SHORT>(LOWORD(position)), static_cast<SHORT>(HIWORD(position))};
        RTranslation how;
        RWinEvent* event = MakeEventFromMessage(record, false, &how);
        if (event) {
            // Process passes the event on to be freed by the application, so only an event that is
            // not processed is deleted here.
            if (event->valid && how.processNow) event->Process();
            else delete event;
        }
        // The message continues to the calling window procedure whatever the event did;
        // how.handToWindows is not consulted on this path.
        return false;
    }
    case WM_ERASEBKGND:
        if (!Win32InputState().eraseToWhite) return false;
        {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        // A nonzero answer tells Windows that the background is already erased.
        result = 1;
        return true;
    case WM_MOUSEACTIVATE: {
        RApplication* application = Application();
        RWindow* clicked = FindWindowObject(window);
        // While a modal window is in front, a click on another window gives a beep and is
        // discarded: MA_NOACTIVATEANDEAT removes the mouse message as well as the activation.
        if (application && application->IsActive() && application->IsModal()) {
            RWindow* front = application->FrontWindow();
            if (front && front != clicked) {
                result = MA_NOACTIVATEANDEAT;
                application->Beep(10);
                return true;
            }
        }
        if (!IsWindowActivationAllowed() && clicked && Win32ShellState().frame) {
            // Document and floating windows may not take the click: the frame does.
            SetActiveWindow(Win32ShellState().frame);
            // Unlike the modal case above, this answer keeps the mouse message, so the click still
            // reaches the window without activating it.
            result = MA_NOACTIVATE;
            return true;
        }
        return false;
    }
    case WM_GETMINMAXINFO:
        if (RWindow* object = FindWindowObject(window)) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The rectangle holds two sizes and not a place: left and top are the smallest width
            // and height, right and bottom the largest.
            const RRect16& limits = object->SizeLimits();
            info->ptMinTrackSize = POINT{limits.left, limits.top};
            if (object->IsFloating()) {
                info->ptMaxTrackSize = POINT{limits.right, limits.bottom};
            } else {
                // The limits describe the content, while Windows expects the outer size. With a
                // caption of 19 and borders of 1, a smallest height of 100 becomes 100 + 19 + 2 =
                // 121. Floating windows use their limits unchanged and are the only ones given a
                // maximum.
                info->ptMinTrackSize.y += GetSystemMetrics(SM_CYCAPTION);
                info->ptMinTrackSize.x += 2 * GetSystemMetrics(SM_CXBORDER);
                info->ptMinTrackSize.y += 2 * GetSystemMetrics(SM_CYBORDER);
            }
        }
        return false;
    case WM_DRAWITEM:
        DrawOwnerDrawnItem(lParam);
        result = 1;
        return true;
    case WM_MEASUREITEM:
        MeasureOwnerDrawnItem(lParam);
        result = 1;
        return true;
    case WM_NCHITTEST:
        if (RWindow* object = FindWindowObject(window); object && object->Attributes().resizable) {
            const RRect16 grow = object->GrowBoxRect();
            POINT corners[2] = {{grow.left, grow.top}, {grow.right, grow.bottom}};
            // The grow box is in client coordinates and the hit test in screen coordinates, so
            // both corners are converted before the comparison.
            ClientToScreen(window, &corners[0]);
            ClientToScreen(window, &corners[1]);
            const LONG x = GET_X_LPARAM(lParam);
            const LONG y = GET_Y_LPARAM(lParam);
            // The right and bottom edges lie outside the box. Answering HTBOTTOMRIGHT makes
            // Windows itself run the resize, as if a corner of the window's border had been
            // grabbed; direct children of the frame are left out.
            if (x >= corners[0].x && x < corners[1].x && y >= corners[0].y && y < corners[1].y &&
                GetParent(window) != Win32ShellState().frame) {
                result = HTBOTTOMRIGHT;
                return true;
            }
        }
        return false;
    case WM_INITMENUPOPUP:
        if (HIWORD(static_cast<UINT_PTR>(lParam)) && Win32ShellState().mdiClient)
            SendMessageA(Win32ShellState().mdiClient, WM_MDIGETACTIVE, 0, 0);
        return false;
    case WM_IME_NOTIFY:
        // Other IME notifications leave the flag as it was.
        if (wParam == IMN_OPENCANDIDATE) Win32InputState().imeCandidateOpen = 1;
        else if (wParam == IMN_CLOSECANDIDATE) Win32InputState().imeCandidateOpen = 0;
        return false;
    default:
        return false;
    }
}


void NoteControlNotification(WPARAM wParam, LPARAM lParam) {
    const WORD code = HIWORD(wParam);
    // Other codes, or a message without a control handle, leave the tracking state untouched.
    if ((code != 0 && code != 8 && code != 0x300) || lParam == 0) return;
    RWin32InputState& state = Win32InputState();
    // The value counts as changed only when code 0 or 8 arrives during tracking. Code 0x300, or a
    // notification outside tracking, clears the mark, and either way the tracking ends.
    if (state.trackingControl && (code == 0 || code == 8)) {
        state.controlValueChanged = 1;
        state.trackingControl = 0;
    } else {
        state.controlValueChanged = 0;
        state.trackingControl = 0;
    }
}

// Translates a Windows scroll code into the framework's part number. Dragging the thumb and
// letting it go both give 129; codes without a part, such as SB_ENDSCROLL, give 0.
std::int32_t ScrollPartFromCode(int code) {
    switch (code) {
    case SB_LINEUP: return 20;
    case SB_LINEDOWN: return 21;
    case SB_PAGEUP: return 22;
    case SB_PAGEDOWN: return 23;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return 129;
    default: return 0;
    }
}

// Only records the state: the caller must take or release the real capture itself, as the mouse
// cases of Translate do just before calling these two.
void SetCaptureFlag() { Win32InputState().captureFlag = true; }
void ClearCaptureFlag() { Win32InputState().captureFlag = false; }
