// Number fields: an editable field that holds a whole number between a
// minimum and a maximum (REditNumber, `nmbr`), the small pair of arrows at its
// right edge that step it (RNumberArrows) and their tracker, the field that
// announces 1500 when the user leaves it (TVNumberText), and the field that
// holds a 16.16 value shown in a unit (TFixedNumberText).
//
// The arrows: a click steps once, on the release over the arrow. Held, the
// arrow steps each time more than the repeat delay has passed since the last
// step: 15 ticks for the first three repeats, 7 after them; the release over
// the arrow adds one more step and then 1500. Pressing the grip between the
// arrows, or leaving both arrows while the button is down, drags the value:
// one step per pixel upwards (cursor 5), never past the start value against
// the arrow the drag began on; the release sends 1500. Each value the arrows
// set is announced with the field's command number (source the field).
//
// View resource fields of REditNumber after the editable text's (big-endian):
// value, minimum, maximum (i32 each). A field whose user long is 0 gets its
// arrows, 12 pixels wide at the right edge of its content.
//
// Validation (FindInvalidCode, the codes of static_text.h): an empty text is
// valid only in a blank field (else 4); a character other than digits, "+",
// "-" and the decimal separator gives 4; a text that is no number (a sign or
// a separator out of place, more than 32 bits) gives 3; then 2 below the
// minimum and 3 above the maximum.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "framework/controls/static_text.h"
#include "framework/handlers/mouse_action.h"

inline constexpr std::uint32_t kEditNumberTypeCode = FourCharCode("nmbr");
// The arrows' part codes, also the commands they send the field.
inline constexpr std::int16_t kArrowPartNone = 0;
inline constexpr std::int16_t kArrowPartUp = 42;
inline constexpr std::int16_t kArrowPartDown = 43;
inline constexpr std::int16_t kArrowPartDrag = 44;
// A field's value was committed (the arrows were released, the field left).
inline constexpr std::int32_t kCommandValueCommitted = 1500;
inline constexpr std::int32_t kNumberArrowsWidth = 12;
// Repeat delays of a held arrow, in ticks: the first three repeats, then the rest.
inline constexpr std::int32_t kArrowFirstDelay = 15;
inline constexpr std::int16_t kArrowRepeatsBeforeFaster = 3;
// Cursors of the arrows: the arrow, and the drag grip.
inline constexpr std::int16_t kFieldArrowCursor = 1;
inline constexpr std::int16_t kNumberDragCursor = 5;

class RNumberArrows;

class REditNumber : public REditText {
public:
    // A click goes to the arrows before the field becomes the target.
    REditNumber();

    // ---- Own operations.
    // The text as a decimal integer.
    virtual std::int32_t GetValue();
    // Clamped into minimum..maximum, shown in decimal.
    virtual void SetValue(std::int32_t value, bool redraw);
    // The drag multiplier: StepAmount(up).
    virtual std::int32_t StepSize();
    virtual void Step(bool up, bool redraw);
    virtual std::int32_t StepAmount(bool up) { return up ? 1 : -1; }
    void ShowBlank(bool on, bool redraw) { SetBlank(on, redraw); }

    // ---- What the number field changes.
    // When on, the text becomes empty (no redraw); with redraw, Invalidate.
    void SetBlank(bool on, bool redraw) override;
    // The editable text's, then the field is no longer blank.
    void SetText(const RString& text, bool redraw) override;
    std::int16_t FindInvalidCode() override;
    // 12 pixels narrower on the right when the field has arrows.
    void ContentRect(RRect& rect) override;
    // The whole extent, arrows included.
    bool HitTestPoint(RPoint point) override;
    // The arrow cursor outside the content rectangle.
    void AdjustCursor(RPoint point, REvent* event) override;
    // 42 and 43 only from its own arrows (a step, announced); 1500 from them
    // goes on as the field's own; the rest to the editable text.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    std::uint32_t TypeCode() override { return kEditNumberTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    std::int32_t Minimum() const { return minimum_; }
    std::int32_t Maximum() const { return maximum_; }
    void SetRange(std::int32_t minimum, std::int32_t maximum) {
        minimum_ = minimum;
        maximum_ = maximum;
    }
    RNumberArrows* Arrows() const { return arrows_; }
    // Makes the arrows as a subview, at the right edge of the content (the
    // reader does this for a field whose user long is 0).
    void MakeArrows();
    // The field's command number to itself: a value the user changed.
    void AnnounceChange();

private:
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 2147483647;
    RNumberArrows* arrows_ = nullptr;
};

// The arrows of a number or time field: an up part at the top, a down part
// at the bottom and, with a drag zone, a grip between them. Unregistered; its
// superview is its field, which its commands reach as the next handler.
class RNumberArrows final : public RControl {
public:
    RNumberArrows();

    // The view's initialiser (size determiners 5 and 5), then the layout.
    void Initialize(RView* superview, RPoint location, RPoint size, bool dragZone);
    // Half the height (one less with a drag zone) for each arrow; the drag
    // zone between them.
    void Layout();
    // 42, 43, 44, or 0 outside the parts.
    std::int16_t HitPart(RPoint point) const;
    // The flat look inverts an arrow whose state changes; the 3D look bevels
    // the part sunken or raised.
    void DrawPart(std::int16_t part, bool pressed);
    bool IsPressed(std::int16_t part) const;

    // ---- What the arrows change.
    bool CanBeTarget() override { return false; }
    void AfterTreeRead(RDocument* document) override;
    void DrawContent(const RRect& area) override;
    // Cursor 5 over the drag zone, else the arrow.
    void AdjustCursor(RPoint point, REvent* event) override;
    // Posts the arrows' tracker.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void MoveResize(const RRect& frame, bool redraw) override;

    bool HasDragZone() const { return dragZone_ != 0; }
    void SetDragZone(bool on) { dragZone_ = on ? 1 : 0; }
    const RRect16& UpPart() const { return up_; }
    const RRect16& DownPart() const { return down_; }
    const RRect16& DragPart() const { return drag_; }

private:
    RRect16 PartRect(std::int16_t part) const;
    RRect16 up_;
    RRect16 down_;
    RRect16 drag_;
    std::uint8_t upPressed_ = 0;
    std::uint8_t downPressed_ = 0;
    std::uint8_t dragZone_ = 1;
};

// The tracker of a click on the arrows (the control tracker's command 400 and
// set-up): steps on the pressed arrow while it is held, or drags the value of
// a number field (header of this file).
class RNumberArrowsTracker final : public RMouseAction {
public:
    RNumberArrowsTracker(RNumberArrows& arrows, RPoint anchor);
    RMouseAction* TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) override;

    bool InDragMode() const { return dragMode_; }
    std::int32_t RepeatDelay() const { return repeatDelay_; }
    std::int16_t Repeats() const { return repeats_; }

private:
    // The arrows' number field; nil when their superview is none.
    REditNumber* Field() const;
    void StartDrag();
    void Drag(RPoint current);
    void Send(std::int32_t number);

    RNumberArrows& arrows_;
    RPoint anchor_;
    std::uint32_t lastStep_ = 0;
    std::int16_t repeats_ = 0;
    std::int32_t repeatDelay_ = kArrowFirstDelay;
    std::int32_t startValue_ = 0;
    std::int16_t pressedPart_ = kArrowPartNone;
    std::int16_t currentPart_ = kArrowPartNone;
    bool dragMode_ = false;
};

// A number field that announces 1500 (to itself, then up the chain) each
// time it takes over the edited text, which happens when it resigns the target.
class TVNumberText : public REditNumber {
public:
    void SyncText() override;
};

// A number field over a 16.16 value (`RFixed`), shown divided by its unit
// scale with its decimals (0-5) and the system decimal separator. The
// minimum and maximum are 16.16 values too (0 and just below 32768.0 unless
// read or set). The shown text reads back as the stored value, exactly,
// until the user edits it; an edited text is read and multiplied by the
// scale.
//
// Typed values of 32767.0 or more, or of -32767.0 or less, are out of range:
// reading them raises 32000 (fixed-point overflow) as a product that
// overflows does, so validation reports them as out of range: code 2 for a
// typed number at or below -32767.0, code 3 for the others. A stray
// character after a digit raises -7, also code 3 in validation.
class TFixedNumberText : public TVNumberText {
public:
    // The value clamped, divided by the scale, written with the decimals.
    void Format(RFixed value, RString& text);
    // The typed text times the scale (see the class comment for the failures).
    RFixed ParseScaled(const RString& text);
    // The cached value while the text is what it shows, else the text read.
    RFixed GetFixedValue();
    void SetFixedValue(RFixed value, bool redraw);
    // The stored value stays; it is shown in the new unit.
    void SetUnitScale(RFixed scale);

    // ---- What the fixed field changes (values are RFixed bits).
    std::int32_t GetValue() override { return GetFixedValue().value; }
    void SetValue(std::int32_t value, bool redraw) override { SetFixedValue(RFixed(value), redraw); }
    std::int32_t StepAmount(bool up) override { return up ? gFixedOne.value : gFixedMinusOne.value; }
    void Step(bool up, bool redraw) override;
    std::int16_t FindInvalidCode() override;

    // ---- Fields.
    std::int16_t Decimals() const { return decimals_; }
    void SetDecimals(std::int16_t decimals) { decimals_ = decimals; }
    RFixed UnitScale() const { return unitScale_; }
    RFixed CachedValue() const { return cached_; }
    RFixed FixedMinimum() const { return RFixed(Minimum()); }
    RFixed FixedMaximum() const { return RFixed(Maximum()); }
    // The owner's limits; the shown value is not changed.
    void SetFixedRange(RFixed minimum, RFixed maximum) { SetRange(minimum.value, maximum.value); }

protected:
    // value + delta, saturated to 32 bits and then clamped by SetFixedValue.
    void StepBy(std::int32_t delta, bool redraw);

private:
    RFixed Clamped(RFixed value) const;
    std::int16_t decimals_ = 2;
    RFixed unitScale_ = gFixedOne;
    RFixed cached_;
};
