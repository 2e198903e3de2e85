// The push button, the check box and the radio button: platform controls
// over the native kinds 0, 1 and 2, each sending a fixed command number up
// the handler chain when the user operates it (dialogs tell the senders
// apart by their identifiers).
//
// RButton (command 3) announces itself as a button (40) when it becomes the
// target. Its own command number arriving from another handler (a dialog's
// Return key) makes an enabled, undimmed button flash and carry the command
// on as its own; from the button itself the command just goes on. Space,
// Return and Enter on a focused button send the command.
//
// RCheckBox (command 4) toggles before its command goes on and takes only
// Space. RRadio (command 12) turns on, never off, before its command goes
// on; 31 and 32 set it on and off and end there. A radio that is on when its
// tree is read, or made on in code, sends 12 once, so its cluster learns the
// selection. The radio that is on, and any radio clicked, may take the
// keyboard target.
//
// View resource fields after the control's (big-endian):
// - RButton: the title's STR# id and index (u16 each). A horizontal size
//   determiner 2 gives the look-and-feel's standard width plus the left and
//   right insets, a vertical one 2 its standard height plus the top and
//   bottom insets; the button stays centred where it was placed.
// - RCheckBox, RRadio: the state (u8), then the title.
#pragma once

#include <cstdint>

#include "core/rstring.h"
#include "framework/controls/platform_control.h"

inline constexpr std::uint32_t kButtonTypeCode = FourCharCode("butn");
inline constexpr std::uint32_t kCheckBoxTypeCode = FourCharCode("chkb");
inline constexpr std::uint32_t kRadioTypeCode = FourCharCode("radb");
inline constexpr std::int32_t kButtonCommand = 3;
inline constexpr std::int32_t kCheckBoxCommand = 4;
inline constexpr std::int32_t kRadioCommand = 12;
inline constexpr std::uint16_t kSpaceKey = 32;

class RButton : public RPlatformControl {
public:
    // Command number 3; announces itself as a button.
    RButton();

    // The view's Init, then a native push button with the title. A failure
    // deletes the half-built button and goes on.
    void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal, std::int32_t vertical,
                    const RString& title);

    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
    std::uint32_t TypeCode() override { return kButtonTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;
};

class RCheckBox : public RPlatformControl {
public:
    // Command number 4.
    RCheckBox();

    // ---- Own operations.
    // The view's Init, a native check box (range 0..1) and the state.
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, const RString& title, bool checked);
    virtual bool IsChecked() { return GetValue() != 0; }
    virtual void SetChecked(bool on, bool redraw) { SetValue(on ? 1 : 0, redraw); }
    virtual void Toggle(bool redraw) { SetChecked(!IsChecked(), redraw); }
    // Toggles when the box is in that state.
    virtual void ToggleIf(bool state, bool redraw);

    // The names other units use for the state.
    bool IsOn() { return IsChecked(); }
    void SetOn(bool on, bool redraw) { SetChecked(on, redraw); }

    // 4 toggles first; every command goes on.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    bool ProcessKeyDown(REvent& event) override;
    std::uint32_t TypeCode() override { return kCheckBoxTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;
};

class RRadio : public RPlatformControl {
public:
    // Command number 12; takes the target only once on or clicked.
    RRadio();

    // ---- Own operations.
    // The view's Init, a native radio button (range 0..1) and the state; on,
    // it sends 12 from itself.
    virtual void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, const RString& title, bool on);
    virtual bool IsOn() { return GetValue() != 0; }
    // The value, and wants-focus follows it.
    virtual void SetOn(bool on, bool redraw);
    virtual void Toggle(bool redraw) { SetOn(!IsOn(), redraw); }
    virtual void ToggleIf(bool state, bool redraw);

    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // On, it sends 12 from itself.
    void AfterTreeRead(RDocument* document) override;
    bool MouseDown(RPoint point, REvent* event, RPoint16 extra) override;
    std::uint32_t TypeCode() override { return kRadioTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;
};

// The button unit's register-all step: the signatures `butn`, `chkb`, `radb`
// and `popp`. The dialog-item unit runs it (dialog_items.h).
void RegisterButtonUnit();
