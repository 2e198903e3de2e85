// Sliders: the framework's drawn horizontal slider and its two logarithmic
// kinds.
//
// TSlider keeps a position within minimum..maximum. It draws a sunken track
// (in the flat look filled with bevel colour 2 up to the thumb), the thumb
// from the shared thumb icon suite (look 8, 16 while the keyboard target, 32
// while blank) and, when its title holds a value marker, the value text at
// its right end; the title is not shown itself, it is the value text's
// format. A drag (with the grab offset of the click on the thumb; a click on
// the track jumps there first) sends 1601 while the value moves, unless the
// slider is deferred, and 1600 when the button is released after a change.
// Keys: Home and Page Up the minimum, End, Page Down and 0 the maximum, 1-9
// tenths of the maximum (these send 1601 and 1600), the arrows and + and -
// one step (ten with Shift; Step sends 1600). A double click opens the value
// dialog (View 1703).
//
// Value markers of the title: "^" the value is 16.16 fixed point, shown
// rounded to an integer (step 1.0 with userLong 2004 or 2001, else 0.01);
// "*" a fixed-point fraction shown as a percentage (step 0.01, scale 100);
// "~" the plain integer. The number replaces the first marker (userLong 2008:
// the fixed-point value with two decimals).
//
// A range whose maximum is not above its minimum, or a track without width,
// is degenerate: the thumb stays at the track's left, and neither a drag nor
// a key changes anything.
//
// View resource fields after the static text's (big-endian): i16 and i32
// (read, not used), the value, the minimum and the maximum (i32 each). A
// userLong other than 0 names the STR# whose item 1 replaces the title.
//
// TLogSlider (c the maximum, h = c / 2): value = ceil(c * 10^(f (pos - h) / h)),
// f = 2 with userLong 2008, else 1; a value of 0 or less puts the thumb at
// the minimum. TOldLogSlider: value = pos^3 / c^2 as 16.16 fixed point; the
// position is stored as ceil(c^(2/3) * value^(1/3)) without clamping.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "framework/controls/static_text.h"

inline constexpr std::uint32_t kSliderTypeCode = FourCharCode("sldr");
// What a slider sends: the value is moving, and a change is complete.
inline constexpr std::int32_t kCommandValueMoving = 1601;
inline constexpr std::int32_t kCommandValueChanged = 1600;
// The shared thumb icon suite and the slider's value dialog.
inline constexpr std::int16_t kSliderThumbIconSuite = 1700;
inline constexpr std::int16_t kSliderValueDialog = 1703;
// The width of the value text at the slider's right end (8 x 16 dialog units).
inline constexpr std::int16_t kSliderValueTextWidth = 35;
inline constexpr std::int16_t kSliderTrackHeight = 6;

// The full id of the loaded thumb icon suite in the shared icon cache; 0
// when none is loaded (sliders then draw no thumb).
std::int32_t SliderThumbIconSuite();
void SetSliderThumbIconSuite(std::int32_t fullId);

class TSlider : public RStaticText {
public:
    // Wants the keyboard focus.
    TSlider();

    // ---- Own operations.
    // The position; the mapped value in the logarithmic kinds.
    virtual std::int32_t GetValue();
    // The value clamped into the range becomes the position, the blank flag
    // is cleared, and with redraw the slider is drawn at once.
    virtual void SetValue(std::int32_t value, bool redraw);
    // GetValue() plus or minus the step (ten steps with Shift), drawn, then
    // 1600 from the slider. Nothing on a degenerate range.
    virtual void Step(bool up);

    // Both stored, then SetValue(minimum) without redraw.
    void SetRange(std::int32_t minimum, std::int32_t maximum);
    void SetStep(std::int32_t step) { step_ = step; }
    // The value text of the title (empty without a marker) and the scale of
    // the value dialog (16.16); answers the step the marker gives.
    std::int32_t FormatValue(std::int32_t value, RString& text, RFixed& scale);

    // ---- Geometry, in port coordinates.
    RRect16 TrackRect();
    // The thumb's centre line: track.left on a degenerate range.
    std::int16_t ThumbPosition();
    RRect16 ThumbRect();
    RRect16 ValueTextRect();

    // ---- What the slider changes.
    std::uint32_t TypeCode() override { return kSliderTypeCode; }
    // Shows value from the title's markers, the track height, the target
    // flag, no margins.
    void AfterTreeRead(RDocument* document) override;
    void ReadViewFields(RResourceDataStream& stream) override;
    // Off-screen: erased, the value text, the track, the thumb and the focus mark.
    void DrawContent(const RRect& area) override;
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    bool ProcessKeyDown(REvent& event) override;
    // Drawn at once (the thumb's look changes), then the view's operation.
    void BecameTarget() override;
    void ResignedTarget() override;
    // The flag alone, drawn at once with redraw; no hilite drawer.
    void SetHilite(bool on, bool redraw) override;
    void DrawHilite() override;
    bool ScalesSize() override { return true; }
    bool ScalesLocation() override { return true; }

    // ---- Fields.
    std::int32_t Position() const { return position_; }
    std::int32_t Minimum() const { return minimum_; }
    std::int32_t Maximum() const { return maximum_; }
    std::int32_t StepSize() const { return step_; }
    std::int16_t TrackHeight() const { return trackHeight_; }
    bool IsDeferred() const { return deferred_ != 0; }
    void SetDeferred(bool on) { deferred_ = on ? 1 : 0; }
    bool ShowsValue() const { return showsValue_ != 0; }
    // A range the thumb can move along.
    bool HasRange() const { return maximum_ > minimum_; }

protected:
    // The position as it stands, without clamping (the cubic slider).
    void StorePosition(std::int32_t position) { position_ = position; }

private:
    void DrawSlider(RPort& port);
    // The value dialog of a double click.
    void RunValueDialog();
    // One value key: the value set, then 1601 and 1600 (nothing unchanged).
    void SetValueFromKey(std::int64_t value);

    std::int32_t position_ = 0;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    std::int16_t trackHeight_ = 0;
    std::uint8_t deferred_ = 0;
    std::uint8_t showsValue_ = 0;
    std::int32_t step_ = 1;
};

class TLogSlider : public TSlider {
public:
    std::int32_t GetValue() override;
    void SetValue(std::int32_t value, bool redraw) override;
};

class TOldLogSlider : public TSlider {
public:
    std::int32_t GetValue() override;
    void SetValue(std::int32_t value, bool redraw) override;
};
