// Static and editable text.
//
// RStaticText shows a text in its content rectangle: a label, a caption, a
// message line. The markers ^0 to ^3 take the four program-wide parameter
// texts when it is drawn (one pass per marker, going on behind what was put
// in, so a parameter holding a marker never loops), and its accelerator
// letter moves the target to the control placed inside it.
//
// REditText makes the text editable through the platform's text edit
// (seam::NewPlatformTextEdit; every call brackets it between attaching it to
// the view's native window and parking it). The field keeps two copies of
// its text: the stored one, changed only by SetText, by SyncText when the
// field resigns the target and at reading time, and the text edit's. So a
// failed validation can put the last accepted text back. Without a text edit
// every operation on it does nothing.
//
// View resource fields after the control's (big-endian): wraps, erases (u8
// each), justification (i16: 0 and -2 left, 1 centre, -1 right; any other
// -1), the STR# id and index of the text. An editable field adds its maximum
// length (i16; 0 or less: 32767) and an option word (u32; 0x2000 multi-line).
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/controls/control.h"
#include "framework/handlers/commands.h"

class RTextEdit;

inline constexpr std::uint32_t kStaticTextTypeCode = FourCharCode("stat");
inline constexpr std::uint32_t kEditTextTypeCode = FourCharCode("edit");
inline constexpr std::int32_t kStaticTextCommand = 13;
inline constexpr std::uint16_t kNoTextList = 65535;
// Justifications of the stored field.
inline constexpr std::int16_t kJustifyLeft = 0;
inline constexpr std::int16_t kJustifyCentre = 1;
inline constexpr std::int16_t kJustifyRight = 2;
inline constexpr std::int16_t kDefaultMaximumLength = 255;
inline constexpr std::uint32_t kEditMultiLineOption = 0x2000;
// What a field announces after an edit (the Edit menu's commands are in
// handlers/commands.h).
inline constexpr std::int32_t kCommandTextEdited = 1600;
// Validation codes: 0 valid, 2 below the minimum, 3 above the maximum or not
// convertible, 4 empty or not a number, 5 longer than the maximum length.
inline constexpr std::int16_t kValid = 0;
inline constexpr std::int16_t kInvalidBelowMinimum = 2;
inline constexpr std::int16_t kInvalidAboveMaximum = 3;
inline constexpr std::int16_t kInvalidNotANumber = 4;
inline constexpr std::int16_t kInvalidTooLong = 5;
// The alert and the STR# list of the validation messages (item = code).
inline constexpr std::int16_t kValidationAlertId = 300;
inline constexpr std::int16_t kValidationMessages = 300;
inline constexpr std::int32_t kValidationAlertCommand = 256;

class RStaticText : public RControl {
public:
    // Command number 13.
    RStaticText();

    // ---- Own operations.
    // The view's Init; the text from the list unless the id is 65535. A
    // static text made in code takes no clicks (its handler is disabled).
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::uint16_t listId, std::uint16_t index);
    // ^0, then ^1, ^2 and ^3, each replaced by its parameter text in one pass.
    virtual void ExpandParameters(RString& text);
    virtual void GetText(RString& text) { text = text_; }
    virtual void SetWraps(bool on, bool redraw);
    // Called before the stored text changes.
    virtual void TextWillChange() {}
    virtual void SetJustification(std::int16_t justification, bool redraw);
    // Nothing for the same text; with redraw the content is erased and drawn at once.
    virtual void SetText(const RString& text, bool redraw);
    virtual void SetTextFromList(std::uint16_t listId, std::uint16_t index, bool redraw);
    // The four program-wide parameter texts (31 characters each).
    static void SetParameterTexts(const RString& p0, const RString& p1, const RString& p2, const RString& p3);

    // ---- What the static text changes.
    // The stored text with its parameters, in the look-and-feel's text colour
    // (its dimmed static-text colour when dimmed).
    void DrawContent(const RRect& area) override;
    // The accelerator triggers the first subview (enabled, not dimmed) and
    // makes it the target.
    bool TryAccelerator(std::uint16_t character) override;
    std::uint32_t TypeCode() override { return kStaticTextTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    std::int16_t Justification() const { return justification_; }
    bool Wraps() const { return wraps_ != 0; }
    bool Erases() const { return erases_ != 0; }
    bool ShowsAccelerator() const { return showsAccelerator_ != 0; }
    void SetShowsAccelerator(bool on) { showsAccelerator_ = on ? 1 : 0; }
    std::uint16_t ListId() const { return listId_; }
    std::uint16_t ListIndex() const { return listIndex_; }
    // The stored text itself, whatever a subclass's GetText answers.
    const RString& StoredText() const { return text_; }

protected:
    // The stored text alone (no hook, no redraw).
    void StoreText(const RString& text) { text_ = text; }

private:
    // Keeps the list and index and shows their text (none for no list).
    void TakeListText(std::uint16_t listId, std::uint16_t index);

    std::uint16_t listId_ = kNoTextList;
    std::uint16_t listIndex_ = 0;
    RHeapString text_;
    std::int16_t justification_ = kJustifyLeft;
    std::uint8_t wraps_ = 1;
    std::uint8_t erases_ = 0;
    std::uint8_t showsAccelerator_ = 1;
};

class REditText : public RStaticText {
public:
    // Wants the keyboard focus.
    REditText();
    ~REditText() override;

    // ---- Own operations.
    // RStaticText's Initialize (size determiners 5 and 5, no list), a frame
    // drawer, the maximum length, insets 2 larger; the handler is enabled.
    // Fields made in code get their text edit here too.
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int16_t maximumLength);
    using RStaticText::Initialize;
    // Both 0 without a text edit.
    virtual void GetSelection(std::int16_t& start, std::int16_t& end);
    // Shown and focusable: the text edit is (de)activated and all of the text selected.
    void Activate(bool on) override;
    // The end limited to the text, the start to 0 or more; with redraw only when focusable.
    virtual void SetSelection(std::int16_t start, std::int16_t end, bool redraw);
    // The stored text becomes the text edit's.
    virtual void SyncText();
    virtual std::int16_t GetMaximumLength() { return maximumLength_; }
    // The field's validation: 0 when valid, else its code (5: longer than
    // the maximum length). Subclasses add their own.
    virtual std::int16_t FindInvalidCode();

    // ---- What the field changes.
    // The idle frequency: half the caret blink time, at least 1 tick.
    void AfterTreeRead(RDocument* document) override;
    bool Idle(std::int16_t phase) override;
    bool ProcessKeyDown(REvent& event) override;
    bool ProcessMenuCommand(std::int32_t number) override;
    void ProcessSetupMenus() override;
    // Commits the handler's last command, then FindInvalidCode.
    std::int16_t ValidateBeforeResign() override;
    // Posts the alert with item `code` of STR# 300, puts the stored text
    // back and takes the target again.
    void ReportValidationError(std::int16_t code) override;
    void BecameTarget() override;
    void ResignedTarget() override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void DrawContent(const RRect& area) override;
    // Replaces the stored text without comparing.
    void SetText(const RString& text, bool redraw) override;
    // The text edit's text; unchanged output without one.
    void GetText(RString& text) override;
    void SetTextStyle(const RTextStyle& style) override;
    void SetDimmed(bool dimmed, bool redraw, bool propagate) override;
    void Show() override;
    void Hide() override;
    void UpdateVisibleArea() override;
    std::uint32_t TypeCode() override { return kEditTextTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    RTextEdit* TextEdit() const { return textEdit_; }
    bool IsMultiLine() const { return multiLine_ != 0; }
    void SetMaximumLength(std::int16_t length) { maximumLength_ = length; }

private:
    // Makes the text edit (none when the platform gives none) and hands it
    // the style, the stored text and the enabled state.
    void MakeTextEdit();
    std::int16_t maximumLength_ = kDefaultMaximumLength;
    std::uint8_t multiLine_ = 0;
    RTextEdit* textEdit_ = nullptr;
};

// Performed from the command queue by the application: shows the alert with
// the message as its first parameter text.
class RValidationAlertCommand final : public RCommand {
public:
    RValidationAlertCommand(std::int16_t alertId, const RString& message);
    void Perform() override;
    std::int16_t AlertId() const { return alertId_; }
    const RString& Message() const { return message_; }

private:
    std::int16_t alertId_ = kValidationAlertId;
    RString255 message_;
};
