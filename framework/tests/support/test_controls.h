// The test platform's native controls and text edits: doubles of
// RNativeControl and RTextEdit written from their contracts, made by the
// factory slots while an RTestControlDoubles lives (RTestPlatform holds one).
//
//     RTestControlDoubles& doubles = platform.controls;
//     doubles.trackScript.push_back({.parts = {21, 21}, .endPart = 21});
//     ... a click on a scroll bar ...
//     doubles.controls.back()->placements   // "place", "park", ...
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/rect.h"
#include "core/rstring.h"
#include "core/seams.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/text_style.h"
#include "framework/seams.h"

class RNativeWindow;
class RView;
class RTestControlDoubles;

// What one Track does, first first: the scroll parts reported to the owning
// scroll bar (HandleScrollPart), then the thumb's new native value when not
// -1, then the number dispatched to the owner at the end (0: none). A button
// click sets `clicked`: the owner's command number is dispatched when the
// control is parked, as the native layer does.
struct RTestTrack {
    std::vector<std::int16_t> parts;
    std::int32_t thumb = -1;
    std::int16_t endPart = 0;
    bool clicked = false;
};

// A native control of kind 0, 1, 2, 16 or 1016 with 16-bit numbers: the value
// is kept inside minimum..maximum. It is visible only while shown and placed
// in a window. `placements` logs "place" and "park"; `log` every other call.
class RTestNativeControl final : public RNativeControl {
public:
    RTestNativeControl(RTestControlDoubles& doubles, RNativeWindow* window, std::int16_t kind, RView* owner);
    ~RTestNativeControl() override;

    bool IsVisible() override { return shown && window != nullptr; }
    void Show() override;
    void Hide() override;
    void SetHilite(std::int16_t on) override;
    void SetEnabled(bool on) override;
    std::int16_t GetMaximum() override { return maximum; }
    std::int16_t GetMinimum() override { return minimum; }
    void GetTitle(RString& text) override { text = title; }
    std::int16_t GetValue() override { return value; }
    void MoveTo(std::int16_t h, std::int16_t v) override;
    void Resize(std::int16_t width, std::int16_t height) override;
    void SetMaximum(std::int16_t n) override;
    void SetMinimum(std::int16_t n) override;
    void SetTitle(const RString& text) override;
    void SetValue(std::int16_t n) override;
    void SetVisible(bool on) override;
    void Draw() override;
    void Flash() override;
    void PlaceInWindow(RNativeWindow* into) override;
    void Track(RPoint16 point) override;
    void SetFocused(bool on) override;
    void ProcessCommand(std::int16_t command) override;
    void SetTextStyle(const RTextStyle& style) override;
    void Activate(bool on) override;

    std::int16_t kind = 0;
    RView* owner = nullptr;
    RNativeWindow* window = nullptr;
    RString255 title;
    std::int16_t hilite = 0;
    bool enabled = true;
    bool shown = false;
    bool focused = false;
    std::int16_t value = 0;
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    RPoint16 position;
    RPoint16 size;
    RTextStyle textStyle;
    // Calls made while the control was outside any window (they should all be placed).
    std::int32_t callsWhileParked = 0;
    std::vector<std::string> placements;
    std::vector<std::string> log;

private:
    void Note(const std::string& line);
    void Clamp();
    RTestControlDoubles& doubles_;
};

// A text edit over a private buffer: keys insert (8 deletes backwards),
// Cut/Copy/Paste/Clear go through the doubles' clipboard, Undo puts back the
// text before the last edit. Positions are 0-based; the caret rectangle is
// 2 wide and 12 high at 6 pixels a character.
class RTestTextEdit final : public RTextEdit {
public:
    RTestTextEdit(RTestControlDoubles& doubles, RView& view, bool multiLine);
    ~RTestTextEdit() override;

    void Track(RPoint16 point) override;
    void Key(const REvent& event) override;
    void Draw(const RRect16& rect) override;
    void SetText(const RString& text) override;
    void GetText(RString& text) override { text = this->text.c_str(); }
    void PlaceInWindow(RNativeWindow* into) override;
    void SetActive(bool on) override;
    void BlinkCaret() override { ++blinks; }
    void SetSelection(std::int16_t start, std::int16_t end) override;
    void GetSelection(std::int16_t& start, std::int16_t& end) override;
    std::int16_t TextLength() override { return static_cast<std::int16_t>(text.size()); }
    void SetTextStyle(const RTextStyle& style) override;
    void EditCommand(std::int16_t command) override;
    void CaretRect(RRect16& rect) override;
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() override { return enabled; }
    void Hide() override { log.push_back("hide"); }
    void Show() override { log.push_back("show"); }

    RView& view;
    bool multiLine = false;
    std::string text;
    std::int16_t selectionStart = 0;
    std::int16_t selectionEnd = 0;
    bool active = false;
    bool enabled = true;
    std::int32_t blinks = 0;
    RNativeWindow* window = nullptr;
    // "place", "park", "draw t l b r", "track h v", "key c", "edit 105", ...
    std::vector<std::string> log;
    std::int32_t callsWhileParked = 0;

private:
    void Note(const std::string& line);
    void Replace(const std::string& with);
    RTestControlDoubles& doubles_;
    std::string undoText_;
};

class RTestControlDoubles {
public:
    RTestControlDoubles();
    ~RTestControlDoubles();
    RTestControlDoubles(const RTestControlDoubles&) = delete;
    RTestControlDoubles& operator=(const RTestControlDoubles&) = delete;

    static RTestControlDoubles* Current();

    // The native controls and text edits alive, oldest first.
    std::vector<RTestNativeControl*> controls;
    std::vector<RTestTextEdit*> textEdits;
    std::int32_t controlsMade = 0;
    std::int32_t controlsDeleted = 0;
    std::int32_t textEditsMade = 0;
    std::int32_t textEditsDeleted = 0;
    // The factories answer nil while set.
    bool refuseControls = false;
    bool refuseTextEdits = false;
    // What the next Track calls do, first first (nothing when empty).
    std::deque<RTestTrack> trackScript;
    // The text edits' shared clipboard.
    std::string clipboard;
    std::uint32_t caretBlinkTicks = 32;
    // The native control of an owner; nil when it has none.
    RTestNativeControl* ControlOf(const RView* owner) const;
    RTestTextEdit* TextEditOf(const RView* owner) const;

private:
    static RNativeControl* NewControl(RNativeWindow* window, const RRect16& portRect, const RString& title,
                                      std::int16_t hilite, std::int16_t value, std::int16_t minimum,
                                      std::int16_t maximum, std::int16_t kind, RView* owner);
    static RTextEdit* NewTextEdit(RView& view, bool multiLine, bool clipped);
    static std::uint32_t BlinkTicks();
    RSeamOverride<seam::NewPlatformControlFn> control_{seam::NewPlatformControl, NewControl};
    RSeamOverride<seam::NewPlatformTextEditFn> textEdit_{seam::NewPlatformTextEdit, NewTextEdit};
    RSeamOverride<seam::CaretBlinkTicksFn> blink_{seam::CaretBlinkTicks, BlinkTicks};
    RTestControlDoubles* previous_ = nullptr;
};
