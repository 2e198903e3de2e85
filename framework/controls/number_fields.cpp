/*
 * Implements text fields that hold whole or fixed-point numbers within limits, with a small pair
 * of arrows that steps or drags the value. A value is written by clamping and formatting it into
 * the text, and read back by parsing that text, so typed input can be out of range until
 * FindInvalidCode judges it. A press on the arrows posts a tracker, which sends part codes with
 * the arrows as source; the field's ProcessCommand turns these into steps and announcements. In a
 * drag the tracker sets the field's value directly. The fixed-point field also remembers the exact
 * value behind its rounded text.
 */
#include "framework/controls/number_fields.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"

KESTRIN_REGISTER_CLASS(REditNumber, "REditNumber");
KESTRIN_REGISTER_CLASS(TVNumberText, "TVNumberText");
KESTRIN_REGISTER_CLASS(TFixedNumberText, "TFixedNumberText");

namespace {

// Lets callers add in 64 bits and come back to 32 without wrapping: 2147483647 plus 1 stays
// 2147483647.
std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The form of a number a field may hold: an optional sign, digits, and
// optionally one decimal mark (any of `marks`) with more digits; at least one
// digit in all.
bool HasNumberForm(const RString& text, const char* marks) {
    // So "-5", "+.5" and "12." pass, while "-", "." and "1-2" do not.
    const char* p = text.CStr();
    const char* end = p + text.Length();
    if (p < end && (*p == '+' || *p == '-')) ++p;
    bool digits = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) digits = true;
    // The test for 0 is needed because strchr also finds the terminator of its string; without it
    // a zero byte inside the text would count as a mark.
    if (p < end && *p != 0 && std::strchr(marks, *p))
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) digits = true;
    return p == end && digits;
}

// A whole number in that form (the system separator its mark; the fraction
// is dropped, as the field's value reads it). False for any other text and
// for a number beyond 32 bits.
bool ParseWholeNumber(const RString& text, std::int64_t& value) {
    const char marks[2] = {DecimalSeparator(), 0};
    if (!HasNumberForm(text, marks)) return false;
    const char* p = text.CStr();
    // The form check has guaranteed at least one digit, so the text is not empty here.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    std::int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Tested after each digit, which keeps a long row of digits from overflowing the 64 bits.
        // 2147483648 itself is let through because it is the magnitude of the smallest negative
        // number; the range test at the end refuses it when positive.
        if (magnitude > std::int64_t{1} << 31) return false;
    }
    value = negative ? -magnitude : magnitude;
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// A typed fixed-point number at or below the lower fixed limit, before any
// scaling: what the field refuses as too small rather than too large.
bool TypedBelowFixedLimit(const RString& text) {
    if (!HasNumberForm(text, ".,") || text.CharAt(0) != '-') return false;
    RFixed typed;
    // Reading a number this far below raises the overflow itself.
    if (RTryCatch([&] { typed = text.ToFixed(); }) != 0) return true;
    // The limit itself counts as below, matching ParseScaled, which refuses it as well.
    return typed.value <= gFixedMin.value;
}

}  // namespace

// ---- REditNumber --------------------------------------------------------------------------

REditNumber::REditNumber() { SetTargetAfterSubviews(true); }

void REditNumber::ReadViewFields(RResourceDataStream& stream) {
    REditText::ReadViewFields(stream);
    // Value, minimum and maximum stand in this order in the resource, but the value is set last
    // because SetValue clamps it to the two limits.
    const std::int32_t value = stream.ReadBigEndianInt32();
    minimum_ = stream.ReadBigEndianInt32();
    maximum_ = stream.ReadBigEndianInt32();
    if (UserLong() == 0) MakeArrows();
    SetValue(value, false);
}

void REditNumber::MakeArrows() {
    if (arrows_) return;
    SetSubviewsTakeMouse(true);
    RRect content;
    ContentRect(content);
    // The content does not leave room for the arrows yet: they take its last 12 pixels.
    const RPoint location{0, content.right - kNumberArrowsWidth + Margins().right};
    auto* arrows = new RNumberArrows;
    // Init deletes the arrows itself when it fails.
    arrows->Initialize(this, location, {Size().v, kNumberArrowsWidth}, true);
    // Stored after Initialize has returned: a failure leaves the pointer null, and ContentRect
    // starts giving up the arrows' width from here on.
    arrows_ = arrows;
}

// Converts the current text at each call and does not clamp, so a number just typed may lie
// outside the limits.
std::int32_t REditNumber::GetValue() {
    RHeapString text(StoredText());
    GetText(text);
    return text.ToInteger();
}

void REditNumber::SetValue(std::int32_t value, bool redraw) {
    // A maximum below the minimum would break clamp, so the range then shrinks to the minimum:
    // limits 10 and 0 give 10 for any value.
    value = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    // The longest result, -2147483648, has 11 characters and fits.
    RString15 text;
    text.SetInteger(value);
    SetText(text, redraw);
}

std::int32_t REditNumber::StepSize() { return StepAmount(true); }

void REditNumber::Step(bool up, bool redraw) {
    // The sum is made in 64 bits and saturated before SetValue applies the field's limits; near
    // the ends of the 32-bit range it would otherwise wrap to the opposite sign.
    SetValue(Saturated(static_cast<std::int64_t>(GetValue()) + StepAmount(up)), redraw);
}

void REditNumber::AnnounceChange() { ProcessCommand(GetCommandNumber(), this, nullptr); }

void REditNumber::SetBlank(bool on, bool redraw) {
    // No redraw here, so the single Invalidate at the end covers both the state and the text.
    RControl::SetBlank(on, false);
    // The editable text's own setter: this class's would clear the blank again.
    if (on) REditText::SetText(gEmptyString, false);
    if (redraw) Invalidate();
}

void REditNumber::SetText(const RString& text, bool redraw) {
    REditText::SetText(text, redraw);
    // Setting any text, even an empty one, ends the blank state. This does not loop, because
    // SetBlank with false leaves the text alone.
    SetBlank(false, redraw);
}

std::int16_t REditNumber::FindInvalidCode() {
    RHeapString text(StoredText());
    GetText(text);
    // Empty text is valid just in the blank state; an emptied field that was not made blank counts
    // as not a number.
    if (text.IsEmpty()) return IsBlank() ? kValid : kInvalidNotANumber;
    if (!text.IsNumeric()) return kInvalidNotANumber;
    std::int64_t value = 0;
    if (!ParseWholeNumber(text, value)) return kInvalidAboveMaximum;
    if (value < minimum_) return kInvalidBelowMinimum;
    if (value > maximum_) return kInvalidAboveMaximum;
    return kValid;
}

void REditNumber::ContentRect(RRect& rect) {
    REditText::ContentRect(rect);
    // The text keeps clear of the arrows once they exist; before that the field uses its whole
    // content.
    if (arrows_) rect.right -= kNumberArrowsWidth;
}

// The whole extent answers hits, including the strip that ContentRect cuts off for the arrows.
bool REditNumber::HitTestPoint(RPoint point) { return Extent().ContainsPoint(point); }

void REditNumber::AdjustCursor(RPoint point, REvent* event) {
    // The arrows set their own cursor; the rest of the margin shows the arrow.
    bool overSubview = false;
    for (std::int32_t i = SubviewCount(); i >= 1 && !overSubview; --i) {
        RView* sub = SubviewAt(i);
        // The point is in this view's coordinates and must be converted for each subview before
        // its hit test.
        overSubview = sub->HitTestPoint(sub->SuperToLocal(point)) && sub->TakesMouse();
    }
    RRect content;
    ContentRect(content);
    if (!overSubview && !content.ContainsPoint(point)) {
        seam::SetCursorById(kFieldArrowCursor);
        return;
    }
    REditText::AdjustCursor(point, event);
}

void REditNumber::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    const bool fromArrows = arrows_ && source == arrows_;
    switch (number) {
        case kArrowPartUp:
        case kArrowPartDown:
            // Part codes from anyone else mean nothing to the field.
            if (!fromArrows) return;
            {
                // The texts before and after the step are compared, so a step that changes nothing
                // is not announced: at a maximum of 100, another step up leaves "100" and stays
                // silent.
                RHeapString before(StoredText());
                GetText(before);
                Step(number == kArrowPartUp, true);
                RHeapString after(StoredText());
                GetText(after);
                Focus(true);
                if (!StringsEqual(before, after)) AnnounceChange();
            }
            return;
        case kCommandValueCommitted:
            if (fromArrows) {
                // Sent again with the field as source, so receivers see the field and not its
                // arrows. The second pass no longer counts as coming from the arrows and goes on
                // to the base class, which ends the recursion.
                ProcessCommand(kCommandValueCommitted, this, data);
                return;
            }
            break;
        default: break;
    }
    REditText::ProcessCommand(number, source, data);
}

// ---- RNumberArrows ------------------------------------------------------------------------

RNumberArrows::RNumberArrows() { SetCommandNumber(1); }

void RNumberArrows::Initialize(RView* superview, RPoint location, RPoint size, bool dragZone) {
    Init(superview ? superview->Document() : nullptr, superview, location, size, kSizeStored, kSizeStored);
    SetTakesMouse(true);
    // The drag zone flag has to be set before Layout, which divides the height by it.
    dragZone_ = dragZone ? 1 : 0;
    Layout();
}

// Arrows read from a resource do not pass through Initialize, so mouse handling and the part
// rectangles are set up here.
void RNumberArrows::AfterTreeRead(RDocument* document) {
    RControl::AfterTreeRead(document);
    SetTakesMouse(true);
    Layout();
}

void RNumberArrows::MoveResize(const RRect& frame, bool redraw) {
    RControl::MoveResize(frame, redraw);
    // The part rectangles are stored, not worked out on demand, so each change of size must lay
    // them out again.
    Layout();
}

void RNumberArrows::Layout() {
    const RRect e = Extent();
    // A height of 22 with a drag zone gives halves of 10: up 0 to 10, drag 10 to 12, down 12 to
    // 22. Without the zone the halves are 11 and meet. An odd height of 21 then gives halves of 10
    // and leaves one row between them that belongs to no part.
    const std::int32_t half = e.Span(0) / 2 - (dragZone_ ? 1 : 0);
    up_ = RRect{e.top, e.left, e.top + half, e.right}.ToRect16();
    down_ = RRect{e.bottom - half, e.left, e.bottom, e.right}.ToRect16();
    drag_ = dragZone_ ? RRect{e.top + half, e.left, e.bottom - half, e.right}.ToRect16() : RRect16{};
}

std::int16_t RNumberArrows::HitPart(RPoint point) const {
    const RPoint16 p = point.ToPoint16();
    if (!Extent().ToRect16().ContainsPoint(p)) return kArrowPartNone;
    if (down_.ContainsPoint(p)) return kArrowPartDown;
    if (up_.ContainsPoint(p)) return kArrowPartUp;
    if (drag_.ContainsPoint(p)) return kArrowPartDrag;
    return kArrowPartNone;
}

RRect16 RNumberArrows::PartRect(std::int16_t part) const {
    switch (part) {
        case kArrowPartUp: return up_;
        case kArrowPartDown: return down_;
        case kArrowPartDrag: return drag_;
        default: return {};
    }
}

bool RNumberArrows::IsPressed(std::int16_t part) const {
    // The drag strip keeps no pressed state, so the answer for it is false.
    return (part == kArrowPartUp && upPressed_) || (part == kArrowPartDown && downPressed_);
}

void RNumberArrows::DrawPart(std::int16_t part, bool pressed) {
    if (part == kArrowPartNone) return;
    // Must be worked out before the flags change. The flat look shows a press by inverting, and
    // the tracker asks for the same state at every step, so inverting without a change would undo
    // the press.
    const bool changed = (part == kArrowPartUp || part == kArrowPartDown) && IsPressed(part) != pressed;
    if (part == kArrowPartUp) upPressed_ = pressed ? 1 : 0;
    if (part == kArrowPartDown) downPressed_ = pressed ? 1 : 0;
    // The flags are already updated, so a press made while nothing is visible still shows at the
    // next DrawContent.
    if (!HasVisibleArea()) return;
    RPort& port = *DrawingPort();
    RRect local;
    local.SetFromRect16(PartRect(part));
    const RRect16 rect = LocalToPortRect(local);
    if (LookAndFeel().threeD) {
        if (pressed) DrawSunkenFrame(port, rect, false);
        else DrawRaisedFrame(port, rect, false);
    } else if (changed) {
        port.InvertArea(rect);
    }
}

void RNumberArrows::DrawContent(const RRect& area) {
    RPort& port = *DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    // A width of 12 gives a half-width of 4 and 3 rows, 1, 5 and 9 pixels wide. The lower bound of
    // 1 keeps very narrow arrows at a single pixel.
    const std::int32_t halfWidth = std::max<std::int32_t>(1, Size().h / 2 - 2);
    for (const std::int16_t part : {kArrowPartUp, kArrowPartDown}) {
        RRect local;
        local.SetFromRect16(PartRect(part));
        const RRect16 rect = LocalToPortRect(local);
        if (rect.IsEmpty()) continue;
        if (look.threeD) {
            if (IsPressed(part)) DrawSunkenFrame(port, rect, false);
            else DrawRaisedFrame(port, rect, false);
        } else {
            port.ResetPen();
            port.OutlineRect(rect);
        }
        // A filled triangle pointing away from the other arrow, one line a row
        // from its tip (one pixel) to its base (twice the half-width and one).
        const std::int32_t h = (rect.left + rect.right) / 2;
        const std::int32_t middle = (rect.top + rect.bottom) / 2;
        const std::int32_t rows = halfWidth / 2 + 1;
        // With 3 rows around a middle of 10, the up arrow runs from its tip at 9 down to 11, and
        // the down arrow from its tip at 11 up to 9.
        const std::int32_t tip = part == kArrowPartUp ? middle - rows / 2 : middle + rows / 2;
        port.SetPen(4, 0, 1, look.buttonText.red, look.buttonText.green, look.buttonText.blue);
        for (std::int32_t r = 0; r < rows; ++r) {
            const auto v = static_cast<std::int16_t>(part == kArrowPartUp ? tip + r : tip - r);
            const std::int32_t reach = std::min(halfWidth, 2 * r);
            port.DrawLine(static_cast<std::int16_t>(h - reach), v, static_cast<std::int16_t>(h + reach + 1), v);
        }
        port.ResetPen();
        // Inverted after the triangle is drawn, which gives the same picture as DrawPart's
        // inversion; the release can then restore it by inverting once more.
        if (!look.threeD && IsPressed(part)) port.InvertArea(rect);
    }
    if (dragZone_) {
        RRect local;
        local.SetFromRect16(drag_);
        const RRect16 grip = LocalToPortRect(local);
        port.SetPen(4, 0, 1, look.bevelShadow.red, look.bevelShadow.green, look.bevelShadow.blue);
        // The grip is filled line by line, 2 pixels in from each side.
        for (std::int16_t v = grip.top; v < grip.bottom; ++v)
            port.DrawLine(static_cast<std::int16_t>(grip.left + 2), v, static_cast<std::int16_t>(grip.right - 2), v);
        port.ResetPen();
    }
    RControl::DrawContent(area);
}

void RNumberArrows::AdjustCursor(RPoint point, REvent*) {
    seam::SetCursorById(HitPart(point) == kArrowPartDrag ? kNumberDragCursor : kFieldArrowCursor);
}

void RNumberArrows::ClickHook(RPoint point, REvent*, RPoint16) {
    // Nothing steps here; the tracker does the work, and the clicked point becomes the anchor its
    // drag is measured from.
    PostCommand(new RNumberArrowsTracker(*this, point));
}

// ---- The arrows' tracker ------------------------------------------------------------------

RNumberArrowsTracker::RNumberArrowsTracker(RNumberArrows& arrows, RPoint anchor)
    : RMouseAction(kControlTrackerCommand, &arrows, false, false, nullptr, &arrows, arrows.FindScroller(true), anchor),
      arrows_(arrows),
      anchor_(anchor) {
    // TrackStep needs points outside the arrows to begin a drag, and steps while the mouse rests
    // to repeat a held arrow.
    SetPinToView(false);
    SetTrackWithoutMoving(true);
}

REditNumber* RNumberArrowsTracker::Field() const {
    RView* superview = arrows_.Superview();
    // Null when the arrows stand in some other view. They then still send their part codes but
    // cannot drag a value.
    if (!superview || superview->TypeCode() != kEditNumberTypeCode) return nullptr;
    return dynamic_cast<REditNumber*>(superview);
}

// The part codes double as command numbers, and the arrows are the source because the field
// ignores part codes from anyone else.
void RNumberArrowsTracker::Send(std::int32_t number) { arrows_.ProcessCommand(number, &arrows_, nullptr); }

void RNumberArrowsTracker::StartDrag() {
    dragMode_ = true;
    if (REditNumber* field = Field()) {
        // The drag is measured from this value and the anchor, not added up step by step, so
        // returning the mouse returns the value.
        startValue_ = field->GetValue();
        seam::SetCursorById(kNumberDragCursor);
    }
}

void RNumberArrowsTracker::Drag(RPoint current) {
    REditNumber* field = Field();
    if (!field) return;
    const std::int64_t start = startValue_;
    // Vertical coordinates grow downwards, so moving up raises the value: from 50 with a step of
    // 5, going from 100 to 97 gives 50 + 3 * 5 = 65.
    std::int64_t value = start + static_cast<std::int64_t>(anchor_.v - current.v) * field->StepSize();
    // A drag begun on one arrow works in that arrow's direction: after pressing up, moving below
    // the anchor does not take the value under its start, and the reverse holds for down.
    if (pressedPart_ == kArrowPartUp) value = std::max(value, start);
    if (pressedPart_ == kArrowPartDown) value = std::min(value, start);
    const std::int64_t step = field->StepAmount(true);
    // Cut toward zero to a multiple of the step: 67 with a step of 5 becomes 65.
    if (step != 0) value = value / step * step;
    const std::int32_t next = Saturated(value);
    // Nothing is drawn or announced while the rounded value equals the field's.
    if (next == field->GetValue()) return;
    field->SetValue(next, true);
    field->Focus(true);
    field->AnnounceChange();
}

// Phase 0 is the press, 1 each step while the button is held, and 2 the release.
RMouseAction* RNumberArrowsTracker::TrackStep(std::int32_t phase, RPoint, RPoint, RPoint& current, bool) {
    const std::uint32_t now = seam::CurrentTicks();
    const std::int16_t part = arrows_.HitPart(current);
    switch (phase) {
        case 0:
            if (part == kArrowPartNone) return nullptr;
            arrows_.DrawPart(part, true);
            pressedPart_ = currentPart_ = part;
            lastStep_ = now;
            if (arrows_.HasDragZone() && part == kArrowPartDrag) StartDrag();
            return this;
        case 1:
            // Leaving the arrows while holding the button turns the press into a drag, if there is
            // a field to change. The mode then lasts until the release, even when the mouse comes
            // back.
            if (part == kArrowPartNone && !dragMode_ && Field()) StartDrag();
            if (dragMode_) Drag(current);
            if (part != currentPart_) {
                arrows_.DrawPart(currentPart_, false);
                currentPart_ = part;
            }
            if (part == pressedPart_ && !dragMode_) {
                arrows_.DrawPart(part, true);
                // The unsigned difference stays right when the tick counter wraps: from 4294967290
                // to 4 it is 10.
                if (static_cast<std::int64_t>(now - lastStep_) >= repeatDelay_) {
                    Send(part);
                    lastStep_ = now;
                    // The test is for equality, so the delay is halved a single time however long
                    // the arrow is held.
                    if (++repeats_ == kArrowRepeatsBeforeFaster) repeatDelay_ /= 2;
                }
            }
            return this;
        case 2:
            arrows_.DrawPart(pressedPart_, false);
            if (currentPart_ != pressedPart_) arrows_.DrawPart(currentPart_, false);
            // A click too short to repeat gets its one step here. The commit is sent after the
            // step so that receivers see the final value. A release elsewhere without a drag sends
            // neither.
            if (part == pressedPart_) {
                Send(part);
                Send(kCommandValueCommitted);
            } else if (dragMode_) {
                Send(kCommandValueCommitted);
            }
            return this;
        default: return this;
    }
}

// ---- TVNumberText -------------------------------------------------------------------------

void TVNumberText::SyncText() {
    // The base goes first, so the commit sent next finds the synchronized text.
    REditNumber::SyncText();
    ProcessCommand(kCommandValueCommitted, this, nullptr);
}

// ---- TFixedNumberText ---------------------------------------------------------------------

RFixed TFixedNumberText::Clamped(RFixed value) const {
    // As in the whole-number field, a maximum below the minimum shrinks the range to the minimum.
    return RFixed(std::clamp(value.value, Minimum(), std::max(Minimum(), Maximum())));
}

void TFixedNumberText::Format(RFixed value, RString& text) {
    // The limits apply to the real value, before it is divided for display: 10 with a unit scale
    // of 2 shows as 5, and ParseScaled multiplies a typed 5 back to 10.
    text.SetFixed(FixedDivide(Clamped(value), unitScale_), decimals_, true);
}

RFixed TFixedNumberText::ParseScaled(const RString& text) {
    // A second mark or a sign inside the number would be read past silently.
    if (!HasNumberForm(text, ".,")) RaiseError(kErrTooLong, 0);
    const RFixed typed = text.ToFixed();
    // Taking these as the largest number, unscaled, would give a typed
    // 40000 a smaller value than a typed 400: they are out of range.
    if (typed.value >= gFixedMax.value || typed.value <= gFixedMin.value) RaiseError(kErrFixedOverflow, 0);
    return FixedMultiply(typed, unitScale_);
}

RFixed TFixedNumberText::GetFixedValue() {
    RHeapString text(StoredText());
    GetText(text);
    RString63 shown;
    Format(cached_, shown);
    // Text that still matches the remembered value returns that value exactly. With a scale of 1
    // and two decimals, 1.2345 shows as 1.23; parsing that again would lose the rest each time the
    // field is read.
    if (StringsEqual(text, shown)) return cached_;
    return ParseScaled(text);
}

void TFixedNumberText::SetFixedValue(RFixed value, bool redraw) {
    // Remembered before formatting, so the text and the value agree and GetFixedValue recognizes
    // the text as its own.
    cached_ = Clamped(value);
    RString63 text;
    Format(cached_, text);
    SetText(text, redraw);
}

void TFixedNumberText::SetUnitScale(RFixed scale) {
    // Read under the old scale before it changes, so the value stays and just its display moves:
    // 10 shown as 5 at scale 2 becomes 2 at scale 5. Text that cannot be parsed raises here, with
    // the scale still unchanged.
    const RFixed value = GetFixedValue();
    unitScale_ = scale;
    SetFixedValue(value, true);
}

void TFixedNumberText::StepBy(std::int32_t delta, bool redraw) {
    // The delta is in the raw units of the fixed value, not in the displayed unit; the sum is
    // saturated before the limits apply.
    SetFixedValue(RFixed(Saturated(static_cast<std::int64_t>(GetFixedValue().value) + delta)), redraw);
}

void TFixedNumberText::Step(bool up, bool redraw) { StepBy(StepAmount(up), redraw); }

std::int16_t TFixedNumberText::FindInvalidCode() {
    RHeapString text(StoredText());
    GetText(text);
    if (text.IsEmpty()) return IsBlank() ? kValid : kInvalidNotANumber;
    if (!text.IsNumeric()) return kInvalidNotANumber;
    RFixed value;
    bool failed = false;
    // Reading can raise, so the failure is turned into a flag here, and the text then tells the
    // side: -40000 is below the minimum, 40000 above the maximum.
    RGuarded([&] { value = GetFixedValue(); }, [&](RFailureFrame&) { failed = true; });
    if (failed) return TypedBelowFixedLimit(text) ? kInvalidBelowMinimum : kInvalidAboveMaximum;
    // The limits are compared after scaling: with a scale of 2 and a maximum of 10, a typed 6
    // counts as 12 and is too large.
    if (value.value < Minimum()) return kInvalidBelowMinimum;
    if (value.value > Maximum()) return kInvalidAboveMaximum;
    return kValid;
}
