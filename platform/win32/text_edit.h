// RWinTextEdit: the framework's editable text kept in a "VXEDIT" window
// (inside a Clipper host when its view is clipped). The framework's views
// draw into the window's own device context, so the edit's caret is the
// program's: an inverted rectangle in that context, shown only for an empty
// selection while the view is the application's target, and blinked by the
// framework's idle time (BlinkCaret).
#pragma once

#include <cstdint>
#include <string>

#include "framework/platform/native_ui.h"
#include "platform/winapi/winapi.h"

class RView;

class RWinTextEdit final : public RTextEdit {
public:
    // -5 when no edit window could be made.
    RWinTextEdit(RView& view, bool multiLine, bool clipped);
    ~RWinTextEdit() override;

    void Track(RPoint16 portPoint) override;
    // Sends the message copy of a key event, unless its wParam is 0 (a lone
    // lead byte).
    void Key(const REvent& event) override;
    void Draw(const RRect16& portRect) override;
    // Lone carriage returns get their line feed; the text ends at a NUL.
    void SetText(const RString& text) override;
    void GetText(RString& text) override;
    void PlaceInWindow(RNativeWindow* window) override;
    void SetActive(bool active) override;
    void BlinkCaret() override;
    void SetSelection(std::int16_t start, std::int16_t end) override;
    void GetSelection(std::int16_t& start, std::int16_t& end) override;
    // At most 32767.
    std::int16_t TextLength() override;
    void SetTextStyle(const RTextStyle& style) override;
    // 101 undo, 103 cut, 104 copy, 105 paste, 106 clear; nothing else.
    void EditCommand(std::int16_t command) override;
    void CaretRect(RRect16& rect) override;
    void HideCaret() override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override { return enabled_ != 0; }

    HWND EditWindow() const { return edit_; }
    HWND OuterWindow() const { return outer_; }
    bool IsMultiLine() const { return multiLine_ != 0; }
    bool CaretShown() const { return caretShown_ != 0; }
    // The stored caret rectangle in the window's drawing coordinates.
    RECT StoredCaret() const;

private:
    void ShowCaret();
    HDC WindowContext(HWND& window) const;

    std::uint8_t multiLine_ = 0;
    std::uint8_t enabled_ = 1;
    HWND edit_ = nullptr;
    HWND outer_ = nullptr;
    RView* view_ = nullptr;
    DWORD caretToggleTime_ = 0;
    std::int32_t caretX_ = 0;
    std::int32_t caretY_ = 0;
    std::int32_t caretWidth_ = 0;
    std::int32_t caretHeight_ = 0;
    std::int32_t caretShown_ = 0;
    HFONT font_ = nullptr;
    bool ownsFont_ = false;
};

// Every carriage return neither followed nor preceded by a line feed gets
// one after it; the text ends at its first NUL.
std::string CompleteLoneReturns(const char* text, std::size_t length);

// The factory (installed as NewPlatformTextEdit): on a double-byte system
// every edit is multi-line and clipped. Nil when no window could be made.
RTextEdit* NewWinPlatformTextEdit(RView& view, bool multiLine, bool clipped);
// The caret blink time in framework ticks.
std::uint32_t WinCaretBlinkTicks();
