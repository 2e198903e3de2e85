/*
 * Keeps the text of a view in a native edit window and turns framework calls into messages sent to
 * that window. The caret is drawn by inverting pixels, so showing and hiding must alternate, and
 * caretShown_ tells which is due. Track, Key and Draw hide it before the edit repaints; Track and
 * Key then show it again, while Draw leaves that to BlinkCaret. SetTextStyle gives the caret its
 * size, and ShowCaret stores the place that HideCaret later inverts back.
 */
#include "platform/win32/text_edit.h"

#include <algorithm>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/rstring.h"
#include "framework/handlers/application.h"
#include "framework/views/view.h"
#include "framework/windows/window.h"
#include "platform/win32/control_placement.h"
#include "platform/win32/controls.h"
#include "platform/win32/events.h"
#include "platform/win32/frame.h"
#include "platform/win32/text_style_fonts.h"
#include "platform/win32/utilities.h"
#include "platform/win32/window.h"

namespace {

constexpr char kReturn = 13;
constexpr char kLineFeed = 10;

// Null for a null window and also for one that is not an RWinWindow, since dynamic_cast answers
// null in both cases.
HWND NativeHandle(RNativeWindow* window) {
    auto* native = dynamic_cast<RWinWindow*>(window);
    return native ? native->Handle() : nullptr;
}

bool InFloatingWindow(RView& view) {
    RWindow* window = view.OwningWindow();
    return window && window->IsFloating();
}

// Posts the quit a local loop took, so the main loop still ends.
void RepostQuit(const MSG& message) { PostQuitMessage(static_cast<int>(message.wParam)); }

}  // namespace

std::string CompleteLoneReturns(const char* text, std::size_t length) {
    std::string result(text, std::find(text, text + length, '\0'));
    // From the end, so the positions still to scan do not move.
    for (std::size_t i = result.size(); i-- > 0;) {
        // The backward order also decides the result. For two returns in a row, going forwards
        // would put a line feed after the first, and the second would then count as preceded and
        // stay alone; backwards, both get theirs.
        if (result[i] != kReturn) continue;
        const bool followed = i + 1 < result.size() && result[i + 1] == kLineFeed;
        const bool preceded = i > 0 && result[i - 1] == kLineFeed;
        if (!followed && !preceded) result.insert(i + 1, 1, kLineFeed);
    }
    return result;
}

// With clipping the edit is a child of the clipper and outer_ is the clipper; without it outer_
// and edit_ are the same handle. Code that places or destroys the windows relies on that
// difference.
RWinTextEdit::RWinTextEdit(RView& view, bool multiLine, bool clipped)
    : multiLine_(multiLine ? 1 : 0), view_(&view) {
    const RPoint size = view.Size();
    HWND parent = GetControlParentWindow(view.NativeWindow());
    const HINSTANCE instance = GetControlInstance(view.NativeWindow());
    if (clipped) {
        outer_ = NewClipperWindow(parent);
        parent = outer_;
    }
    const DWORD style = WS_CHILD | WS_VISIBLE | (multiLine ? ES_MULTILINE | ES_AUTOVSCROLL : ES_AUTOHSCROLL);
    edit_ = CreateWindowExA(0, kEditClass, "", style, 0, 0, static_cast<int>(size.h), static_cast<int>(size.v),
                            parent, nullptr, instance, nullptr);
    if (!edit_) {
        // A constructor that fails gets no destructor call, so the clipper has to be destroyed
        // here.
        if (outer_) DestroyWindow(outer_);
        outer_ = nullptr;
        RaiseError(kErrNilPointer, 0);
    }
    if (!outer_) outer_ = edit_;
}

// Destroying the clipper takes its child edit along, so IsWindow then fails for edit_ and it is
// not destroyed twice. The same tests cover windows that already went with their parent. The font
// goes last, when no edit uses it.
RWinTextEdit::~RWinTextEdit() {
    if (outer_ && outer_ != edit_ && IsWindow(outer_)) DestroyWindow(outer_);
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
    if (font_ && ownsFont_) DeleteObject(font_);
}

// Prefers the context the window already holds and borrows one with GetDC otherwise. The caller
// may release only a borrowed one, which ShowCaret and HideCaret find out by comparing it with
// Context(); the window handle is handed back for that ReleaseDC.
HDC RWinTextEdit::WindowContext(HWND& window) const {
    window = NativeHandle(view_->NativeWindow());
    if (!window) return nullptr;
    auto* native = dynamic_cast<RWinWindow*>(view_->NativeWindow());
    return native && native->Context() ? native->Context() : GetDC(window);
}

RECT RWinTextEdit::StoredCaret() const {
    return RECT{caretX_, caretY_, caretX_ + caretWidth_, caretY_ + caretHeight_};
}

void RWinTextEdit::ShowCaret() {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    RApplication* application = Application();
    // Leaving here does not touch caretToggleTime_, so BlinkCaret tries again on its next call
    // instead of waiting out another blink period.
    if (start != end || caretShown_ || !application || application->GetTarget() != view_) return;
    HWND window = nullptr;
    HDC dc = WindowContext(window);
    if (!dc) return;
    POINT caret{};
    GetCaretPos(&caret);
    const RRect16 frame = view_->PortExtentRect();
    // GetCaretPos answers in client coordinates of the edit; the view's frame moves them into the
    // drawing coordinates of the window.
    caretX_ = frame.left + caret.x;
    caretY_ = frame.top + caret.y;
    const RECT rect = StoredCaret();
    RECT clip{};
    // The caret counts as shown only when it was really inverted. Otherwise the next HideCaret
    // would invert pixels that were never changed and leave a block behind.
    if (GetClipBox(dc, &clip) != ERROR && RectsMeet(clip, rect)) {
        PatBlt(dc, rect.left, rect.top, caretWidth_, caretHeight_, DSTINVERT);
        caretShown_ = 1;
    }
    caretToggleTime_ = GetTickCount();
    auto* native = dynamic_cast<RWinWindow*>(view_->NativeWindow());
    if (!native || native->Context() != dc) ReleaseDC(window, dc);
}

void RWinTextEdit::HideCaret() {
    if (!caretShown_) return;
    HWND window = nullptr;
    HDC dc = WindowContext(window);
    if (dc) {
        // A second inversion restores the pixels. It uses the stored position, because the edit
        // may have moved its own caret since.
        PatBlt(dc, caretX_, caretY_, caretWidth_, caretHeight_, DSTINVERT);
        auto* native = dynamic_cast<RWinWindow*>(view_->NativeWindow());
        if (!native || native->Context() != dc) ReleaseDC(window, dc);
    }
    caretShown_ = 0;
    caretToggleTime_ = GetTickCount();
}

void RWinTextEdit::BlinkCaret() {
    // The unsigned difference stays right when GetTickCount wraps to 0. With blinking turned off
    // the system reports INFINITE, which no difference exceeds, so the caret keeps its state.
    if (GetTickCount() - caretToggleTime_ > GetCaretBlinkTime()) {
        if (caretShown_) {
            HideCaret();
        } else {
            ShowCaret();
        }
    }
}

// Hands a mouse press to the edit and runs a local message loop until the press is over, so the
// call returns only after the drag or click has ended.
void RWinTextEdit::Track(RPoint16 portPoint) {
    HWND window = NativeHandle(view_->NativeWindow());
    POINT at{portPoint.h, portPoint.v};
    if (window) {
        auto* native = dynamic_cast<RWinWindow*>(view_->NativeWindow());
        POINT origin{};
        // Port coordinates become client pixels by adding the viewport origin, then edit
        // coordinates. Port point (120, 45) with origin (-20, 0) gives (100, 45); for an edit at
        // (90, 40) that is (10, 5).
        if (native && native->Context()) GetViewportOrgEx(native->Context(), &origin);
        at.x += origin.x;
        at.y += origin.y;
        MapWindowPoints(window, edit_, &at, 1);
    }
    const LPARAM where = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    // If the button is already up, its release may be gone from the queue and the loop below would
    // wait for it. The posted one is read only after the press, which is sent directly.
    if (!Win32IsButtonStillDown()) PostMessageA(edit_, WM_LBUTTONUP, 0, where);
    HideCaret();
    const bool twice = Win32InputState().lastClickCount == 2;
    SendMessageA(edit_, twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, MK_LBUTTON, where);
    for (;;) {
        MSG message{};
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            RepostQuit(message);
            break;
        }
        if (got < 0) break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
        // Tested after the dispatch, so the edit has handled the release or key itself before the
        // loop ends.
        if (message.message == WM_LBUTTONUP || message.message == WM_KEYUP || message.message == WM_KEYDOWN ||
            message.message == WM_USER)
            break;
    }
    ShowCaret();
}

void RWinTextEdit::Key(const REvent& event) {
    HideCaret();
    if (const auto* winEvent = dynamic_cast<const RWinEvent*>(&event); winEvent && winEvent->message.wParam != 0) {
        SendMessageA(edit_, winEvent->message.message, winEvent->message.wParam, winEvent->message.lParam);
        // Paints the change now. A paint arriving after ShowCaret would wipe the inverted block,
        // and the next HideCaret would then draw one instead of removing it.
        UpdateWindow(edit_);
    }
    ShowCaret();
}

void RWinTextEdit::Draw(const RRect16&) {
    HideCaret();
    const RPoint size = view_->Size();
    const RECT client{0, 0, static_cast<LONG>(size.h), static_cast<LONG>(size.v)};
    InvalidateRect(edit_, &client, TRUE);
    if (!enabled_) {
        // Drawn enabled, so the edit asks for its edit colours, in grey.
        EnableWindow(edit_, TRUE);
        // The colour is shared, so it is grey only around UpdateWindow, which paints before it
        // returns.
        EditTextColor() = COLOR_GRAYTEXT;
        UpdateWindow(edit_);
        EnableWindow(edit_, FALSE);
        EditTextColor() = COLOR_WINDOWTEXT;
        return;
    }
    UpdateWindow(edit_);
}

void RWinTextEdit::SetText(const RString& text) {
    const std::string completed = CompleteLoneReturns(text.CStr(), static_cast<std::size_t>(text.Length()));
    SendMessageA(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(completed.c_str()));
}

void RWinTextEdit::GetText(RString& text) {
    const LRESULT length = SendMessageA(edit_, WM_GETTEXTLENGTH, 0, 0);
    // A negative length leaves the caller's text as it was.
    if (length < 0) return;
    auto* buffer = static_cast<char*>(MemAllocate(static_cast<std::uint32_t>(length) + 1));
    RaiseIfNull(buffer);
    SendMessageA(edit_, WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer));
    buffer[length] = '\0';
    text = buffer;
    MemFree(buffer);
}

void RWinTextEdit::PlaceInWindow(RNativeWindow* window) {
    const bool floating = InFloatingWindow(*view_);
    const bool imeClosed = Win32InputState().imeCandidateOpen == 0;
    if (!window) {
        PlaceNativeControl(outer_, edit_, *view_, nullptr, nullptr, 0, floating, floating, imeClosed);
        return;
    }
    auto* native = dynamic_cast<RWinWindow*>(window);
    // A window of another kind, or one without a handle, leaves the placement unchanged; a null
    // window is passed on as no parent.
    if (!native || !native->Handle()) return;
    PlaceNativeControl(outer_, edit_, *view_, native->Handle(), native->Context(), 0, floating, floating, imeClosed);
}

// Repaints on both changes. Activation does not show the caret itself; a later BlinkCaret does.
void RWinTextEdit::SetActive(bool active) {
    RRect16 frame = view_->PortExtentRect();
    frame.left = static_cast<std::int16_t>(frame.left - 2);
    frame.top = static_cast<std::int16_t>(frame.top - 2);
    frame.right = static_cast<std::int16_t>(frame.right + 2);
    frame.bottom = static_cast<std::int16_t>(frame.bottom + 2);
    Draw(frame);
    if (!active) HideCaret();
}

void RWinTextEdit::SetSelection(std::int16_t start, std::int16_t end) {
    // The casts keep the sign, so -1 arrives as -1: 0 and -1 select the whole text, and a start of
    // -1 removes the selection.
    SendMessageA(edit_, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

void RWinTextEdit::GetSelection(std::int16_t& start, std::int16_t& end) {
    DWORD first = 0;
    DWORD last = 0;
    SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    // Capped before narrowing: position 40000 becomes 32767, where a bare cast would give -25536.
    start = static_cast<std::int16_t>(std::min<DWORD>(first, 32767));
    end = static_cast<std::int16_t>(std::min<DWORD>(last, 32767));
}

std::int16_t RWinTextEdit::TextLength() {
    const LRESULT length = SendMessageA(edit_, WM_GETTEXTLENGTH, 0, 0);
    return static_cast<std::int16_t>(std::clamp<LRESULT>(length, 0, 32767));
}

void RWinTextEdit::SetTextStyle(const RTextStyle& style) {
    if (font_ && ownsFont_) DeleteObject(font_);
    font_ = nullptr;
    ownsFont_ = false;
    HFONT font = nullptr;
    // True only for a font made for this style; a shared system font must not be deleted with the
    // edit.
    ownsFont_ = FontForTextStyle(style, font);
    font_ = font;
    SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
    HDC dc = GetDC(edit_);
    if (dc) {
        // An edit given a null font draws in the system font, so that one is measured. The old
        // font is selected back before the context is released.
        const HGDIOBJ saved = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, saved);
        ReleaseDC(edit_, dc);
        // Caret height follows the font; until the first call of this method height and width are
        // both 0.
        caretHeight_ = metrics.tmHeight;
    }
    caretWidth_ = 2;
}

void RWinTextEdit::EditCommand(std::int16_t command) {
    switch (command) {
    case 101: SendMessageA(edit_, EM_UNDO, 0, 0); break;
    case 103: SendMessageA(edit_, WM_CUT, 0, 0); break;
    case 104: SendMessageA(edit_, WM_COPY, 0, 0); break;
    case 105: SendMessageA(edit_, WM_PASTE, 0, 0); break;
    case 106: SendMessageA(edit_, WM_CLEAR, 0, 0); break;
    default: break;
    }
}

// Reads the edit's present caret position, not the one stored by ShowCaret, so it also answers
// while the caret is hidden.
void RWinTextEdit::CaretRect(RRect16& rect) {
    POINT caret{};
    GetCaretPos(&caret);
    const RRect16 frame = view_->PortExtentRect();
    rect.top = static_cast<std::int16_t>(frame.top + caret.y);
    rect.left = static_cast<std::int16_t>(frame.left + caret.x);
    rect.bottom = static_cast<std::int16_t>(rect.top + caretHeight_);
    rect.right = static_cast<std::int16_t>(rect.left + caretWidth_);
}

void RWinTextEdit::SetEnabled(bool enabled) {
    if (!edit_) RaiseError(kErrNilPointer, 0);
    EnableWindow(edit_, enabled ? TRUE : FALSE);
    enabled_ = enabled ? 1 : 0;
}

RTextEdit* NewWinPlatformTextEdit(RView& view, bool multiLine, bool clipped) {
    if (IsDoubleByteSystem()) {
        multiLine = true;
        clipped = true;
    }
    return new RWinTextEdit(view, multiLine, clipped);
}

// Framework ticks are 16 ms, as in Win32CurrentTicks: a blink time of 530 ms gives 33.
std::uint32_t WinCaretBlinkTicks() { return GetCaretBlinkTime() / 16; }
