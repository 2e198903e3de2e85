/*
 * Draws and tracks a horizontal slider and stores its setting as a position between two bounds.
 * Clicks, keys, steps and the value dialog go through the virtual GetValue and SetValue pair, so
 * the two logarithmic kinds replace just the mapping between position and value and share the
 * geometry, drawing and input. The title works as a format: FormatValue turns it into the text
 * shown, the scale used by the dialog and the step size. TrackRect and ThumbPosition are worked
 * out afresh from the port extent for drawing and for hit tests, so both agree on where the thumb
 * is.
 */
#include "framework/controls/slider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "core/threads.h"
#include "framework/handlers/application.h"
#include "framework/platform/bevels.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/key_codes.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/windows/dialogs.h"
#include "framework/controls/number_fields.h"

KESTRIN_REGISTER_CLASS(TSlider, "TSlider");
KESTRIN_REGISTER_CLASS(TLogSlider, "TLogSlider");
KESTRIN_REGISTER_CLASS(TOldLogSlider, "TOldLogSlider");

namespace {

std::int32_t gThumbIconSuite = 0;

constexpr std::uint16_t kShiftModifier = 8;
constexpr std::uint32_t kSliderTrackingSlice = 1;
// The value text: one line, centred vertically, "&" marks shown.
constexpr std::int16_t kValueTextOptions = 2 | 4 | 8;
constexpr std::int32_t kFixedOne = 0x10000;
// Integer division makes this 655, a little under a true hundredth (655.36), so a hundred steps up
// from 0 give 65500 and not 65536.
constexpr std::int32_t kFixedHundredth = kFixedOne / 100;
// The thumb's rows, and how far beyond the thumb a click still takes it.
constexpr std::int16_t kThumbTop = 3;
constexpr std::int16_t kThumbBottom = 15;
constexpr std::int16_t kThumbHalfWidth = 3;
constexpr std::int16_t kTrackInset = 3;

// A double turned into a 32-bit integer by truncation, NaN as 0 and the
// out-of-range ends pinned, so no conversion is undefined.
std::int32_t TruncateToLong(double value) {
    // NaN compares false with everything, so it would slip past both range tests below and reach
    // the cast.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Compares identity with the application's current target. Without an application object the
// answer is false, and the slider draws its ordinary look.
bool IsApplicationTarget(const RView* view) {
    RApplication* application = Application();
    return application && application->GetTarget() == view;
}

}  // namespace

std::int32_t SliderThumbIconSuite() { return gThumbIconSuite; }
void SetSliderThumbIconSuite(std::int32_t fullId) { gThumbIconSuite = fullId; }

// ---- TSlider -------------------------------------------------------------------------------

TSlider::TSlider() { SetWantsFocus(true); }

std::int32_t TSlider::GetValue() { return position_; }

// std::clamp is undefined when the upper bound lies below the lower one, so an inverted range is
// caught first and gives the minimum. The logarithmic override calls this with a position it has
// already computed, which means the clamp limits positions there, not values.
void TSlider::SetValue(std::int32_t value, bool redraw) {
    position_ = maximum_ < minimum_ ? minimum_ : std::clamp(value, minimum_, maximum_);
    SetBlank(false, false);
    if (redraw) DrawNow();
}

// Works on values, not positions, so in the logarithmic kinds the distance the thumb travels
// depends on where it stands. The 1600 command is sent even when the value was already at its
// limit and did not move.
void TSlider::Step(bool up) {
    if (!HasRange()) return;
    // Held in 64 bits, so that negating the smallest step, multiplying by ten and adding the value
    // cannot overflow before ClampToLong pins the sum. With a step of 655, Shift makes it 6550.
    std::int64_t delta = up ? step_ : -static_cast<std::int64_t>(step_);
    if (seam::GetModifierKeys() & kShiftModifier) delta *= 10;
    SetValue(ClampToLong(GetValue() + delta), true);
    ProcessCommand(kCommandValueChanged, this, nullptr);
}

// Both bounds are stored before SetValue, which reads them. The call is virtual: a logarithmic
// slider takes the minimum as a value and maps it to a position.
void TSlider::SetRange(std::int32_t minimum, std::int32_t maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    SetValue(minimum, false);
}

// Looks for the markers in the order "^", "*", "~", and the first kind found decides the format
// even if the title holds others. The text keeps everything around the marker: a title "*%" with
// the value 0x8000 becomes "50%". "~" and a title without a marker hand back the current step, so
// a step given through SetStep stays in force for them.
std::int32_t TSlider::FormatValue(std::int32_t value, RString& text, RFixed& scale) {
    RHeapString title;
    GetText(title);
    text = title;
    scale = RFixed(kFixedOne);
    std::int32_t step = step_;
    char marker = 0;
    std::int64_t number = value;
    if (title.FindChar('^', 1) != 0) {
        marker = '^';
        // Adding half of 1.0 before the shift rounds to the nearest integer: 0x18000 (1.5) becomes
        // 0x20000 and shows 2. The sum is made in 64 bits because a value near the 32-bit maximum
        // would overflow.
        number = (static_cast<std::int64_t>(value) + 0x8000) >> 16;
        step = (UserLong() == 2004 || UserLong() == 2001) ? kFixedOne : kFixedHundredth;
    } else if (title.FindChar('*', 1) != 0) {
        marker = '*';
        number = std::llround(static_cast<double>(value) * 100.0 / kFixedOne);
        step = kFixedHundredth;
        // The dialog shows and reads percentages, so its numbers are a hundred times the stored
        // fraction.
        scale = RFixed(100 * kFixedOne);
    } else if (title.FindChar('~', 1) != 0) {
        marker = '~';
    }
    if (!marker) {
        text = "";
        return step;
    }
    RString63 shown;
    if (UserLong() == 2008) shown.SetDouble(static_cast<double>(value) / kFixedOne);
    else shown.SetInteger(ClampToLong(number));
    const std::int32_t at = text.FindChar(marker, 1);
    text.Delete(at, 1);
    // The marker is already gone here. If the number would bring the text to 255 characters or
    // more it is left out, and the rest of the title is shown alone.
    if (text.Length() + shown.Length() < 255) text.Insert(shown, at);
    return step;
}

// ---- Geometry ------------------------------------------------------------------------------

RRect16 TSlider::TrackRect() {
    RRect16 track = PortExtentRect();
    if (showsValue_) {
        std::int16_t width = kSliderValueTextWidth;
        std::int16_t unused = 0;
        ScaleToDialogUnits(width, unused);
        track.right = ClampToShort(track.right - width);
    }
    const std::int16_t top = track.top;
    const std::int32_t height = trackHeight_ ? trackHeight_ : kSliderTrackHeight;
    track.left = ClampToShort(track.left + kTrackInset);
    track.right = ClampToShort(track.right - kTrackInset);
    track.top = ClampToShort(top + 3 + (12 - height) / 2);
    track.bottom = ClampToShort(top + 15 - (12 - height) / 2);
    return track;
}

// Maps the position linearly onto the track: in a range of 0 to 100 on a track from 3 to 203,
// position 25 gives 3 + floor(0.25 * 200) = 53. The differences are taken in 64 bits, since the
// span of two 32-bit bounds may not fit in 32.
std::int16_t TSlider::ThumbPosition() {
    const RRect16 track = TrackRect();
    const std::int32_t width = track.right - track.left;
    if (!HasRange() || width <= 0) return track.left;
    const double share = static_cast<double>(static_cast<std::int64_t>(position_) - minimum_) /
                         static_cast<double>(static_cast<std::int64_t>(maximum_) - minimum_);
    const std::int32_t h = track.left + TruncateToLong(std::floor(share * width));
    // The position can lie outside the range, because TOldLogSlider stores it unclamped. This
    // clamp keeps the thumb on the track all the same.
    return ClampToShort(std::clamp<std::int32_t>(h, track.left, track.right));
}

RRect16 TSlider::ThumbRect() {
    const std::int16_t h = ThumbPosition();
    const std::int16_t top = PortExtentRect().top;
    return {ClampToShort(top + kThumbTop), ClampToShort(h - kThumbHalfWidth), ClampToShort(top + kThumbBottom), ClampToShort(h + kThumbHalfWidth)};
}

// Must use the same scaled width that TrackRect takes off the right end, or the text would overlap
// the track or leave a gap.
RRect16 TSlider::ValueTextRect() {
    RRect16 rect = PortExtentRect();
    std::int16_t width = kSliderValueTextWidth;
    std::int16_t unused = 0;
    ScaleToDialogUnits(width, unused);
    rect.left = ClampToShort(rect.right - width);
    return rect;
}

// ---- Reading -------------------------------------------------------------------------------

void TSlider::AfterTreeRead(RDocument* document) {
    RControl::AfterTreeRead(document);
    const RString& title = StoredText();
    // The markers tested here have to match those FormatValue knows. A marker missing from this
    // test would get no room beside the track and no text.
    showsValue_ = !title.IsEmpty() && (title.FindChar('^', 1) != 0 || title.FindChar('~', 1) != 0 ||
                                       title.FindChar('*', 1) != 0);
    trackHeight_ = kSliderTrackHeight;
    SetCanBeTarget(true);
    SetMargins({}, false);
}

void TSlider::ReadViewFields(RResourceDataStream& stream) {
    RStaticText::ReadViewFields(stream);
    if (UserLong() != 0) {
        RString255 title;
        FetchListString(title, static_cast<std::int16_t>(UserLong()), 1);
        SetText(title, false);
    }
    std::uint16_t unusedShort = 0;
    stream.ReadBigEndianShort(unusedShort);
    stream.ReadBigEndianInt32();
    // The value comes before the bounds in the stream, so it waits in a local until both are read.
    // Set any earlier, it would be clamped to the old range. SetValue is virtual and maps it to a
    // position in the logarithmic kinds.
    const std::int32_t value = stream.ReadBigEndianInt32();
    minimum_ = stream.ReadBigEndianInt32();
    maximum_ = stream.ReadBigEndianInt32();
    SetValue(value, false);
}

// ---- Drawing -------------------------------------------------------------------------------

void TSlider::DrawContent(const RRect&) {
    const RRect16 extent = PortExtentRect();
    // Fetched before SetOwnPort puts the off-screen port in place, because the finished image is
    // copied to this one.
    RPort* windowPort = DrawingPort();
    ROffscreenDrawing offscreen;
    offscreen.Begin(extent);
    // The slider draws through its own port while the off-screen image is
    // its port; both go back on every way out.
    RGuarded(
        [&] {
            SetOwnPort(offscreen.Port());
            EraseArea(extent);
            DrawSlider(*offscreen.Port());
            SetOwnPort(nullptr);
            offscreen.CopyTo(*windowPort, 0);
        },
        [&](RFailureFrame& failure) {
            SetOwnPort(nullptr);
            offscreen.End();
            RaiseError(failure.error, failure.message);
        });
    offscreen.End();
}

void TSlider::DrawSlider(RPort& port) {
    const RLookAndFeel& look = LookAndFeel();
    port.SetFont(TextStyle());
    if (showsValue_ && !IsBlank()) {
        RHeapString text;
        RFixed scale;
        // Drawing also refreshes the step that Step uses later. For "^" and "*" titles this
        // replaces what SetStep stored; a blank slider, or one that shows no value, keeps its
        // step.
        step_ = FormatValue(GetValue(), text, scale);
        port.SetForeColor(IsDimmed() ? look.disabledText : look.buttonText);
        port.DrawTextInRect(ValueTextRect(), text, kJustifyLeft, kValueTextOptions);
    }
    const RRect16 track = TrackRect();
    if (look.threeD) {
        port.FillRectColor(track, 0xFFFF, 0xFFFF, 0xFFFF);
    } else {
        port.FillRectColor(track, look.buttonFace.red, look.buttonFace.green, look.buttonFace.blue);
        port.SetPen(4, 0, 1, 0xFFFF, 0xFFFF, 0xFFFF);
        port.DrawLine(track.left, ClampToShort(track.top + 1), track.right, ClampToShort(track.top + 1));
        port.ResetPen();
        RRect16 filled = track;
        filled.Inset({1, 1});
        // The fill ends just past the thumb's centre line. With the thumb at the far left the
        // inset left edge and this right edge are both track.left + 1, so the rectangle is empty
        // and the fill is skipped.
        filled.right = ClampToShort(ThumbPosition() + 1);
        if (!filled.IsEmpty())
            port.FillRectColor(filled, look.bevelShadow.red, look.bevelShadow.green, look.bevelShadow.blue);
    }
    DrawFieldFrame(port, track);
    // A dimmed slider shows its track and text but neither thumb nor focus mark.
    if (IsDimmed()) return;
    const bool target = IsApplicationTarget(this);
    if (gThumbIconSuite != 0) {
        RRect16 thumb = ThumbRect();
        const std::uint16_t look8 = IsBlank() ? kIconDisabledOnButton : target ? kIconSelectedOnButton : kIconOnButton;
        GetSharedIconCache().PlotVariant(port, thumb, gThumbIconSuite, look8, false);
    }
    if (target) {
        RRect16 mark = PortExtentRect();
        mark.Inset({1, 1});
        port.SetPen(4, 2, 1, 0, 0, 0);
        port.OutlineRect(mark);
        port.ResetPen();
    }
}

// An unchanged flag returns early, so a repeated call costs no redraw.
void TSlider::SetHilite(bool on, bool redraw) {
    if (on == IsHilited()) return;
    SetHiliteFlag(on);
    if (redraw) DrawNow();
}

void TSlider::DrawHilite() { SetHilite(!IsHilited(), true); }

void TSlider::BecameTarget() {
    DrawNow();
    RStaticText::BecameTarget();
}

void TSlider::ResignedTarget() {
    // A slider that is being destroyed is not drawn again; the inherited handling still runs.
    if (!IsDying()) DrawNow();
    RStaticText::ResignedTarget();
}

// ---- Input ---------------------------------------------------------------------------------

void TSlider::ClickHook(RPoint point, REvent* event, RPoint16) {
    if (event && event->clickCount == 2) {
        RunValueDialog();
        return;
    }
    const RPoint16 click = LocalToPort(point);
    RRect16 thumbArea = ThumbRect();
    thumbArea.Inset({-1, -1});
    // The area is one pixel larger than the thumb on each side and two more at the bottom, so a
    // near miss still takes the thumb instead of making it jump.
    thumbArea.bottom = ClampToShort(thumbArea.bottom + 2);
    const RRect16 track = TrackRect();
    std::int32_t grab = 0;
    bool jump = false;
    if (thumbArea.ContainsPoint(click)) {
        const RRect16 thumb = ThumbRect();
        // The distance from the thumb's centre line to the click, taken off each mouse position so
        // that the thumb does not leap under the pointer. For a thumb from 47 to 53 the centre is
        // (47 + 53 + 1) / 2 = 50, and a click at 52 gives a grab of 2.
        grab = click.h - (thumb.left + thumb.right + 1) / 2;
    } else if (track.ContainsPoint(click)) {
        jump = true;
    } else {
        return;
    }
    SetHilite(true, true);
    bool changed = false;
    RPoint16 last = click;
    while (seam::IsButtonStillDown() && Focus(true)) {
        RPoint16 screen;
        seam::GetMouseScreenPosition(screen);
        const RPoint16 mouse = LocalToPort(ScreenToLocalPoint(screen));
        // Comes before the test for an unmoved mouse, so other threads get their turn even while
        // the pointer is held still.
        YieldCurrentThreadIfDue(kSliderTrackingSlice);
        // The first pass after a click on the track must go on although the mouse has not moved,
        // otherwise the jump would wait for a movement.
        if (!jump && mouse == last) continue;
        const RPoint16 at = jump ? click : mouse;
        jump = false;
        last = mouse;
        // Measured again on each pass, since the yield above and the commands sent below can run
        // code that changes the slider's size or range.
        const RRect16 now = TrackRect();
        const std::int64_t width = now.right - now.left;
        if (!HasRange() || width <= 0) continue;
        const std::int32_t x = std::clamp<std::int32_t>(at.h - grab, now.left, now.right);
        const std::int64_t span = static_cast<std::int64_t>(maximum_) - minimum_;
        // The reverse of ThumbPosition: on a track 100 wide with a range of 0 to 200, a point 25
        // from the left gives 25 * 200 / 100 = 50. Since x is clamped to the track, the result
        // stays within the range.
        const std::int32_t newPosition =
            ClampToLong(minimum_ + static_cast<std::int64_t>(std::floor(static_cast<double>(x - now.left) *
                                                                        static_cast<double>(span) / width)));
        if (newPosition == position_) continue;
        const std::int32_t before = position_;
        // GetValue maps whatever position is stored, so the new one is put in just long enough to
        // ask for its value. The old one goes back before SetValue, which makes the real change
        // with its clamping and redraw.
        position_ = newPosition;
        const std::int32_t value = GetValue();
        position_ = before;
        SetValue(value, true);
        changed = true;
        if (!deferred_) ProcessCommand(kCommandValueMoving, this, nullptr);
    }
    SetHilite(false, true);
    // Sent once for the whole drag, after the hilite is off, and not at all when no position
    // changed.
    if (changed) ProcessCommand(kCommandValueChanged, this, nullptr);
}

void TSlider::SetValueFromKey(std::int64_t value) {
    if (!HasRange()) return;
    const std::int32_t wanted = ClampToLong(value);
    if (wanted == GetValue()) return;
    SetValue(wanted, true);
    ProcessCommand(kCommandValueMoving, this, nullptr);
    ProcessCommand(kCommandValueChanged, this, nullptr);
}

bool TSlider::ProcessKeyDown(REvent& event) {
    const std::uint16_t c = event.character;
    switch (c) {
        case kKeyHome:
        case kKeyPageUp: SetValueFromKey(minimum_); return true;
        case kKeyEnd:
        case kKeyPageDown:
        case '0': SetValueFromKey(maximum_); return true;
        case kKeyLeft:
        case kKeyDown:
        case kKeyMinus: Step(false); return true;
        case kKeyRight:
        case kKeyUp:
        case kKeyPlus: Step(true); return true;
        default: break;
    }
    if (c >= '1' && c <= '9') {
        // Tenths of the maximum itself, without regard to the minimum: with a maximum of 200 the
        // key 3 asks for 200 * 3 * 10 / 100 = 60. SetValue raises the result if it lies below the
        // minimum. The product needs 64 bits for large maximums.
        SetValueFromKey(static_cast<std::int64_t>(maximum_) * (c - '0') * 10 / 100);
        return true;
    }
    return RStaticText::ProcessKeyDown(event);
}

// Shows the value in the units of the title, lets the user edit it and converts it back. For a "*"
// title the unit is 65536 and the factor 100: 0x8000 appears as 50, and a typed 25 becomes 25 /
// 100 * 65536 = 16384.
void TSlider::RunValueDialog() {
    RHeapString minimumText;
    RHeapString maximumText;
    RFixed scale;
    FormatValue(minimum_, minimumText, scale);
    FormatValue(maximum_, maximumText, scale);
    // Values of "^" and "*" titles are 16.16 numbers; the others whole ones.
    const RString& title = StoredText();
    const bool fixedValued = title.FindChar('^', 1) != 0 || title.FindChar('*', 1) != 0;
    const double unit = fixedValued ? kFixedOne : 1.0;
    const double factor = static_cast<double>(scale.value) / kFixedOne;

    RView* opened = GetViewLoader().OpenWindow(kSliderValueDialog, Document());
    auto* window = dynamic_cast<RWindow*>(opened);
    // A View 1703 that is no window is of no use and nobody else holds it.
    if (!window) {
        delete opened;
        RaiseError(kErrNilPointer, 0);
    }
    // The modal run may close (and delete) the dialog, or the slider's own
    // window may go meanwhile: both are held weakly.
    RViewRef* dialogRef = window->GetViewRef();
    dialogRef->AddRef();
    RViewRef* sliderRef = GetViewRef();
    sliderRef->AddRef();
    // Runs exactly once after the references are taken, on success or on failure. It closes the
    // dialog if that still exists and gives back both references.
    const auto closeDialog = [&] {
        if (auto* alive = dynamic_cast<RWindow*>(dialogRef->View())) alive->Close();
        dialogRef->Release();
        sliderRef->Release();
    };
    RGuarded(
        [&] {
            auto* field = dynamic_cast<TFixedNumberText*>(window->FindViewById(RFourCharCode(FourCharCode("VALU"))));
            auto* low = dynamic_cast<RStaticText*>(window->FindViewById(RFourCharCode(FourCharCode("MINV"))));
            auto* high = dynamic_cast<RStaticText*>(window->FindViewById(RFourCharCode(FourCharCode("MAXV"))));
            if (!field || !low || !high) RaiseError(kErrNilPointer, 0);
            bool clipped = false;
            field->SetFixedValue(DoubleToFixedClipped(GetValue() / unit * factor, &clipped), false);
            low->SetText(minimumText, false);
            high->SetText(maximumText, false);
            const bool accepted = window->PoseModally() == RFourCharCode(kOkButtonIdentifier);
            // Checked before the field or the slider is touched again: the field belongs to the
            // dialog, and either view may have gone during the modal run.
            if (!accepted || !dialogRef->View() || !sliderRef->View()) return;
            const double typed = FixedToDouble(field->GetFixedValue()) / (factor != 0.0 ? factor : 1.0);
            SetValue(TruncateToLong(std::round(typed * unit)), true);
        },
        [&](RFailureFrame& failure) {
            closeDialog();
            RaiseError(failure.error, failure.message);
        });
    closeDialog();
}

// ---- The logarithmic sliders ----------------------------------------------------------------

namespace {

// How many powers of ten lie on each side of the middle of the track.
double LogDecades(const RView& view) { return view.UserLong() == 2008 ? 2.0 : 1.0; }

}  // namespace

// The middle of the track stands for the maximum itself. With a maximum of 100 and one decade,
// position 0 gives 10, position 50 gives 100 and position 100 gives 1000, so values can be larger
// than Maximum(). A maximum below 2 has no middle to divide by, and the plain position is
// returned.
std::int32_t TLogSlider::GetValue() {
    const std::int32_t c = Maximum();
    const std::int32_t h = c / 2;
    if (h <= 0) return TSlider::GetValue();
    const double f = LogDecades(*this);
    const double exponent = f * (static_cast<double>(Position()) - h) / h;
    return TruncateToLong(std::ceil(static_cast<double>(c) * std::pow(10.0, exponent)));
}

void TLogSlider::SetValue(std::int32_t value, bool redraw) {
    const std::int32_t c = Maximum();
    const std::int32_t h = c / 2;
    // No logarithm of 0 or less: the thumb goes to the minimum.
    if (value <= 0 || h <= 0) {
        TSlider::SetValue(Minimum(), redraw);
        return;
    }
    const double f = LogDecades(*this);
    // Solves GetValue's formula for the position, so the two must be changed together. With a
    // maximum of 100 and one decade, the value 10 gives 50 + 50 * (-1) = 0. The value 1 gives -50,
    // which TSlider::SetValue clamps to the minimum.
    const double position = std::ceil(h + h * std::log10(static_cast<double>(value) / c) / f);
    TSlider::SetValue(TruncateToLong(position), redraw);
}

// A cubic curve that is finer at the low end: with a maximum of 100, position 50 gives 125000 /
// 10000 = 12.5, returned as 0xC8000, while position 100 gives 100.0.
std::int32_t TOldLogSlider::GetValue() {
    const double c = Maximum();
    if (c <= 0) return 0;
    const double p = Position();
    return DoubleToFixed(p * p * p / (c * c)).value;
}

void TOldLogSlider::SetValue(std::int32_t value, bool redraw) {
    const double c = Maximum();
    // A cube root of 0 or less, or of a range without a maximum, is the minimum.
    if (value <= 0 || c <= 0) {
        StorePosition(Minimum());
    } else {
        const double v = static_cast<double>(value) / kFixedOne;
        // The inverse of the cubic curve: for a maximum of 100 and a value of 12.5 the two cube
        // roots multiply to about 50. A value above the maximum gives a position beyond the range,
        // which ThumbPosition pins when drawing.
        StorePosition(TruncateToLong(std::ceil(std::cbrt(c * c) * std::cbrt(v))));
    }
    if (redraw) DrawNow();
}
