// RControl: the base of every control. A view that sends a command number
// when it is clicked, with a hilite state and its drawer, inner margins that
// give its content rectangle, a text style, an accelerator letter, a blank
// flag and a focus preference.
//
// A click (ClickHook) posts an RControlTracker: the hilite follows the
// pointer while the button is down; a release inside the content rectangle
// dispatches the hilite command (33 toggle for command number 4, 31 set for
// 12, else 32 clear) and then the command number itself, from the control up
// the handler chain. A right click does nothing (Click answers true).
//
// View resource fields after the view's (big-endian): command number (i32),
// hilited (u8, applied without redraw), dimmed (u8, applied after the tree is
// read), margins fixed (u8), margins top, left, bottom, right (i32 each),
// text style id (u16, 65535 none; a missing TxSt keeps the default style),
// reserved (u8). A failure only goes on: core's reader deletes the control.
#pragma once

#include <cstdint>

#include "framework/handlers/mouse_action.h"
#include "framework/platform/text_style.h"
#include "framework/views/view.h"

inline constexpr std::uint32_t kControlTypeCode = FourCharCode("cntl");
// The control's own commands.
inline constexpr std::int32_t kCommandHiliteOn = 31;
inline constexpr std::int32_t kCommandHiliteOff = 32;
inline constexpr std::int32_t kCommandHiliteToggle = 33;
// Command numbers whose clicks toggle the hilite or leave it on.
inline constexpr std::int32_t kCommandToggles = 4;
inline constexpr std::int32_t kCommandStaysOn = 12;
inline constexpr std::int32_t kControlTrackerCommand = 400;
inline constexpr std::int8_t kHiliteDrawerPhase = 122;
inline constexpr std::int8_t kFrameDrawerPhase = 95;
inline constexpr std::uint32_t kFlashTicks = 8;

class RControl : public RView {
public:
    RControl() = default;

    // ---- What the control changes of the view.
    // 31, 32 and 33 set, clear and toggle the hilite with redraw.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // With the look-and-feel's any-control switch on, also the wants-focus flag.
    bool CanBeTarget() override;
    std::uint32_t TypeCode() override { return kControlTypeCode; }
    // The read dimmed flag applied through SetDimmed (propagated, no redraw);
    // a control named `help` hides when the program has no help.
    void AfterTreeRead(RDocument* document) override;
    // A redraw that changes the size invalidates the whole control.
    void MoveResize(const RRect& frame, bool redraw) override;
    // Margins not fixed: the bottom and right insets absorb the change.
    void RecalcFrame(RRect& frame) override;
    // The view's focus, then the port takes the text style.
    bool Focus(bool setClip) override;
    // Inverts the content rectangle.
    void DrawHilite() override;
    std::int32_t GetCommandNumber() override { return commandNumber_; }
    // Inside the content rectangle, edges included.
    bool HitTestPoint(RPoint point) override;
    bool Click(RPoint point, REvent* event, RPoint16 extra) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void ReadViewFields(RResourceDataStream& stream) override;
    // The accelerator of an enabled control: its command to itself, then the target.
    bool TryAccelerator(std::uint16_t character) override;

    // ---- Own operations.
    virtual void ContentRect(RRect& rect);
    // On for 8 ticks, then off.
    virtual void Flash();
    virtual void SetHilite(bool on, bool redraw);
    // Only with margins fixed.
    virtual void OffsetMargins(RPoint by, bool redraw);
    virtual void SetMargins(const RRect& margins, bool redraw);
    virtual void SetTextStyle(const RTextStyle& style) { textStyle_ = style; }
    virtual void SetBlank(bool on, bool redraw);

    // The STR# id and index (u16 each; 65535 no title) and the text; the
    // character behind the first "&" becomes the accelerator (a-z raised).
    void ReadTitle(RResourceDataStream& stream, RString& title);
    void TakeAcceleratorFrom(const RString& title);
    // A frame drawer at 95 unless the control has one.
    void EnsureFrameDrawer();

    // ---- Fields.
    void SetCommandNumber(std::int32_t number) { commandNumber_ = number; }
    const RTextStyle& TextStyle() const { return textStyle_; }
    const RRect& Margins() const { return margins_; }
    bool MarginsFixed() const { return marginsFixed_ != 0; }
    void SetMarginsFixed(bool on) { marginsFixed_ = on ? 1 : 0; }
    bool WantsFocus() const { return wantsFocus_ != 0; }
    void SetWantsFocus(bool on) { wantsFocus_ = on ? 1 : 0; }
    bool IsHilited() const { return hilited_ != 0; }
    std::uint16_t Accelerator() const { return accelerator_; }
    // A button that shows a subview's title takes that subview's letter over (0: none).
    void SetAccelerator(std::uint16_t character) { accelerator_ = static_cast<std::uint8_t>(character); }
    bool IsBlank() const { return blank_ != 0; }
    std::uint8_t ReservedFlag() const { return reserved_; }

protected:
    // The hilite flag alone (controls that draw their hilite natively).
    void SetHiliteFlag(bool on) { hilited_ = on ? 1 : 0; }

private:
    std::int32_t commandNumber_ = 1;
    RTextStyle textStyle_;
    RRect margins_;
    std::uint8_t marginsFixed_ = 1;
    std::uint8_t reserved_ = 0;
    std::uint8_t wantsFocus_ = 0;
    std::uint8_t hilited_ = 0;
    std::uint8_t accelerator_ = 0;
    std::uint8_t blank_ = 0;
};

// The mouse tracker of a click on a control (command 400, no undo), in the
// control's coordinates. Phase 0 hilites; phase 1 hilites while the pointer
// is inside; phase 2 inside dispatches the hilite command and then the
// command number. The hilite the control had before the click comes back
// first when the release is outside (nothing is sent) and before a toggle
// (command number 4), so a toggling control changes once per click.
class RControlTracker : public RMouseAction {
public:
    RControlTracker(RControl& control, RPoint anchor);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;

private:
    RControl& control_;
    bool hiliteBefore_ = false;
};

// The control unit's register-all step: the control signatures.
void RegisterControlUnit();
