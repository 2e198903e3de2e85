/*
 * Push button, check box and radio button built on a native platform control. Each is set up
 * either by Initialize from code or by ReadViewFields from a resource stream, and both ways end in
 * CreateNativeControl with title, value and range. Key presses are turned into ProcessCommand
 * calls, where a check box or radio button changes its state before the base class gets the
 * command. A radio button also ties its wish for focus to its value and announces itself when it
 * starts out on.
 */
#include "framework/controls/button.h"

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/views/key_codes.h"

KESTRIN_REGISTER_CLASS(RButton, "RButton");
KESTRIN_REGISTER_CLASS(RCheckBox, "RCheckBox");
KESTRIN_REGISTER_CLASS(RRadio, "RRadio");

namespace {


// Init, then the body; a failure of the body deletes the half-built control
// and goes on (Init deletes the view itself when it fails).
template <typename Body>
void InitializeControl(RPlatformControl& control, RView* superview, RPoint location, RPoint size,
                       std::int32_t horizontal, std::int32_t vertical, Body body) {
    control.Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    // Init stays outside the guard because it deletes the view itself on failure; inside, the
    // control would be deleted twice. The control must come from new, and after an error the
    // caller's pointer is no longer valid.
    RGuarded(body, [&](RFailureFrame& failure) {
        delete &control;
        RaiseError(failure.error, failure.message);
    });
}

}  // namespace

void RegisterButtonUnit() {
    RegisterClassSignature("RButton", kButtonTypeCode);
    RegisterClassSignature("RCheckBox", kCheckBoxTypeCode);
    RegisterClassSignature("RRadio", kRadioTypeCode);
    RegisterClassSignature("RPopupView", FourCharCode("popp"));
}

// ---- RButton ------------------------------------------------------------------------------

RButton::RButton() {
    SetCommandNumber(kButtonCommand);
    SetAnnouncesAsButton(true);
}

void RButton::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                         std::int32_t vertical, const RString& title) {
    InitializeControl(*this, superview, location, size, horizontal, vertical,
                      [&] { CreateNativeControl(title, 0, 0, 0, kNativePushButton); });
}

void RButton::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // A press that already names this button as source skips the flash. Otherwise the button puts
    // itself in as source, so handlers further on see the command as coming from it. A disabled
    // button passes the command on unchanged.
    if (number == GetCommandNumber() && source != this && IsEnabled()) {
        // Pressed by another handler (the dialog's Return): shown, and sent as from a click.
        Flash();
        RPlatformControl::ProcessCommand(number, this, data);
        return;
    }
    RPlatformControl::ProcessCommand(number, source, data);
}

bool RButton::ProcessKeyDown(REvent& event) {
    const std::uint16_t key = event.character;
    if (key == kSpaceKey || key == kKeyReturn || key == kKeyEnter) {
        // With itself as source the button takes the plain path through ProcessCommand, without
        // Flash.
        ProcessCommand(GetCommandNumber(), this, nullptr);
        return true;
    }
    return RPlatformControl::ProcessKeyDown(event);
}

void RButton::ReadViewFields(RResourceDataStream& stream) {
    RPlatformControl::ReadViewFields(stream);
    // The standard button size, centred where the button was placed.
    const RLookAndFeel& look = LookAndFeel();
    const RRect& insets = Margins();
    RPoint location = Location();
    RPoint size = Size();
    if (SizeDeterminer(1) == kSizeFromFrame) {
        // Example: a look width of 80 with insets of 4 and 4 gives 88. A button placed 60 wide
        // moves left by (88 − 60) / 2 = 14, so its centre stays put; one placed 100 wide moves
        // right by 6.
        const std::int32_t width = look.buttonWidth + insets.left + insets.right;
        location.h -= (width - size.h) / 2;
        size.h = width;
    }
    if (SizeDeterminer(0) == kSizeFromFrame) {
        const std::int32_t height = look.buttonHeight + insets.top + insets.bottom;
        location.v -= (height - size.v) / 2;
        size.v = height;
    }
    // The frame is settled before the native control is created.
    SetFrameFields(location, size);
    RString255 title;
    ReadTitle(stream, title);
    CreateNativeControl(title, 0, 0, 0, kNativePushButton);
}

// ---- RCheckBox ----------------------------------------------------------------------------

RCheckBox::RCheckBox() { SetCommandNumber(kCheckBoxCommand); }

void RCheckBox::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                           std::int32_t vertical, const RString& title, bool checked) {
    // SetChecked runs inside the guarded body, so its failure deletes the control too.
    InitializeControl(*this, superview, location, size, horizontal, vertical, [&] {
        CreateNativeControl(title, 0, 0, 1, kNativeCheckBox);
        SetChecked(checked, false);
    });
}

// The state names the value to leave, not the one to reach: with true, a checked box is toggled
// and an unchecked one is left alone.
void RCheckBox::ToggleIf(bool state, bool redraw) {
    if (IsChecked() == state) Toggle(redraw);
}

void RCheckBox::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // Toggled before the command goes on, so whoever receives it reads the new state.
    if (number == kCheckBoxCommand) Toggle(true);
    RPlatformControl::ProcessCommand(number, source, data);
}

bool RCheckBox::ProcessKeyDown(REvent& event) {
    // Only the space bar presses a check box; Return and Enter go to the base class, unlike in
    // RButton.
    if (event.character == kSpaceKey) {
        ProcessCommand(GetCommandNumber(), this, nullptr);
        return true;
    }
    return RPlatformControl::ProcessKeyDown(event);
}

void RCheckBox::ReadViewFields(RResourceDataStream& stream) {
    RPlatformControl::ReadViewFields(stream);
    std::uint8_t state = 0;
    // The state byte comes before the title in the stream, so the reads must keep this order. Any
    // nonzero byte counts as checked.
    stream.ReadByte(state);
    RString255 title;
    ReadTitle(stream, title);
    CreateNativeControl(title, state != 0 ? 1 : 0, 0, 1, kNativeCheckBox);
}

// ---- RRadio -------------------------------------------------------------------------------

RRadio::RRadio() {
    SetCommandNumber(kRadioCommand);
    // A radio button starts off, and an off one does not ask for focus.
    SetWantsFocus(false);
}

void RRadio::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                        std::int32_t vertical, const RString& title, bool on) {
    InitializeControl(*this, superview, location, size, horizontal, vertical, [&] {
        CreateNativeControl(title, 0, 0, 1, kNativeRadioButton);
        SetOn(on, false);
    });
    // SetOn sends no command, so a button that starts on announces itself here. This is after the
    // guard: an error from a handler does not delete the finished control.
    if (on) DispatchCommand(kRadioCommand, this, nullptr);
}

// Value and focus change together, so of a group of radio buttons only the one that is on asks for
// focus.
void RRadio::SetOn(bool on, bool redraw) {
    SetValue(on ? 1 : 0, redraw);
    SetWantsFocus(on);
}

void RRadio::ToggleIf(bool state, bool redraw) {
    if (IsOn() == state) Toggle(redraw);
}

void RRadio::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    switch (number) {
        case kRadioCommand:
            // Pressing a button that is on never turns it off, but the command still goes to the
            // base class.
            if (!IsOn()) SetOn(true, true);
            break;
        // The hilite commands end here without reaching the base class, so a change ordered from
        // outside is not announced as a press.
        case kCommandHiliteOn: SetOn(true, true); return;
        case kCommandHiliteOff: SetOn(false, true); return;
        default: break;
    }
    RPlatformControl::ProcessCommand(number, source, data);
}

void RRadio::AfterTreeRead(RDocument* document) {
    RPlatformControl::AfterTreeRead(document);
    // Sent only after the whole tree is read, when the neighbouring views exist to receive it.
    if (IsOn()) DispatchCommand(kRadioCommand, this, nullptr);
}

bool RRadio::MouseDown(RPoint point, REvent* event, RPoint16 extra) {
    // An off button does not want focus, so the wish is set before the base class handles the
    // click.
    SetWantsFocus(true);
    return RPlatformControl::MouseDown(point, event, extra);
}

void RRadio::ReadViewFields(RResourceDataStream& stream) {
    RPlatformControl::ReadViewFields(stream);
    std::uint8_t state = 0;
    stream.ReadByte(state);
    RString255 title;
    ReadTitle(stream, title);
    CreateNativeControl(title, state != 0 ? 1 : 0, 0, 1, kNativeRadioButton);
    // The value went straight into the native control without SetOn, so the focus wish has to be
    // set to match.
    SetWantsFocus(state != 0);
}
