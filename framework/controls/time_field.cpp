/*
 * Shows and edits a time as three two-digit sub-fields, minutes, seconds and frames, with colons
 * between them and a pair of arrows at the right edge. Keys and arrow commands work out a new
 * value within the selected sub-field's range and pass it through TryValue, which stores it,
 * redraws it and sends the control's command; SetTime stores and redraws without sending one. A
 * frame rate must be set before SetTime is called. The sub-field rectangles come from Layout,
 * which waits for the first drawing because it measures text in the port.
 */
#include "framework/controls/time_field.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "framework/controls/number_fields.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/views/drawers.h"
#include "framework/views/key_codes.h"

KESTRIN_REGISTER_CLASS(REditTime, "REditTime");

namespace {

constexpr std::int16_t kSubFieldCount = 3;
constexpr std::int16_t kLargestShown = 99;
constexpr std::uint32_t kTimeFrameSignature = FourCharCode("fram");
constexpr std::uint8_t kInsidePass = 1;

// The control's frame drawer, drawn in the inside pass.
class RInsideFrameDrawer final : public RFrameDrawer {
public:
    RInsideFrameDrawer() : RFrameDrawer(true, kInsidePass) {}
};

// A view without a drawer list counts as having no frame. The match is on the type code, so a
// frame of another drawer class with the same code is found too.
bool FindFrameDrawer(RView& view) {
    if (RDrawerList* list = view.Drawers())
        for (const RDrawerList::Entry& entry : list->Entries())
            if (entry.drawer->TypeCode() == kTimeFrameSignature) return true;
    return false;
}

// Division and remainder that round down, so a time before zero still gives
// sub-fields inside their ranges.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
// Takes the sign of b: FloorModulo(-1, 60) is -1 - (-1 * 60) = 59, where the plain remainder would
// be -1.
std::int64_t FloorModulo(std::int64_t a, std::int64_t b) { return a - FloorDivide(a, b) * b; }

}  // namespace

REditTime::REditTime() { SetWantsFocus(true); }

void REditTime::ReadViewFields(RResourceDataStream& stream) {
    RStaticText::ReadViewFields(stream);
    // The frame is drawn with the content, under the view's clip, after the
    // content was cleared; a frame the resource gives stays as it is.
    if (!FindFrameDrawer(*this)) {
        auto* frame = new RInsideFrameDrawer;
        RGuarded([&] { AddDrawer(frame, kFrameDrawerPhase, false); },
                 [&](RFailureFrame& failure) {
                     // The drawer was not taken over when AddDrawer fails, so it is deleted here
                     // before the same error goes on to the caller.
                     delete frame;
                     RaiseError(failure.error, failure.message);
                 });
    }
    MakeArrows();
    SetCanBeTarget(true);
}

// Later calls keep the arrows already made. The arrows start with no size and get their rectangle
// in Layout; arrows_ is set only after Initialize returns, so the null tests elsewhere hold if it
// fails.
void REditTime::MakeArrows() {
    if (arrows_) return;
    auto* arrows = new RNumberArrows;
    arrows->Initialize(this, {0, 0}, {0, 0}, false);
    arrows_ = arrows;
}

// Time units in one frame, rounded down. Zero means there is no usable frame rate, and the other
// methods test for that.
std::int32_t REditTime::FrameUnits() const {
    return frameRate_ > 0 ? kTimeUnitsPerSecond / frameRate_ : 0;
}

std::int16_t REditTime::SubFieldValue(std::int16_t index) const {
    return index >= 0 && index < kSubFieldCount ? values_[index] : 0;
}

std::int32_t REditTime::GetTime() {
    const std::int64_t seconds = static_cast<std::int64_t>(values_[kSubFieldMinutes]) * 60 + values_[kSubFieldSeconds];
    return static_cast<std::int32_t>(seconds * kTimeUnitsPerSecond +
                                     static_cast<std::int64_t>(FrameUnits()) * values_[kSubFieldFrames]);
}

// The sub-fields hold less than an hour, so 61 minutes shows as minute 1 and GetTime then returns
// one minute. One unit before zero gives -1 seconds, which shows as 59:59 and a frame from the end
// of that second.
void REditTime::SetTime(std::int32_t time, bool redraw) {
    const std::int32_t frame = FrameUnits();
    // Raised before any sub-field changes; it also keeps the division by frame below from dividing
    // by zero.
    if (frame == 0) RaiseError(kErrNilPointer, 0);
    const std::int64_t seconds = FloorDivide(time, kTimeUnitsPerSecond);
    const std::int16_t values[kSubFieldCount] = {
        static_cast<std::int16_t>(FloorModulo(FloorDivide(seconds, 60), 60)),
        static_cast<std::int16_t>(FloorModulo(seconds, 60)),
        static_cast<std::int16_t>(FloorModulo(time, kTimeUnitsPerSecond) / frame)};
    for (std::int16_t i = 0; i < kSubFieldCount; ++i) {
        if (values_[i] == values[i]) continue;
        values_[i] = values[i];
        if (redraw) DrawSubField(i, i == selected_);
    }
}

void REditTime::SetFrameRate(std::int16_t rate, bool redraw) {
    const std::int16_t old = frameRate_;
    frameRate_ = rate;
    // The first rate has no old one to scale from, so the stored frame number stays.
    if (old == 0 || old == rate) return;
    std::int16_t& frames = values_[kSubFieldFrames];
    const std::int16_t before = frames;
    // Keeps the same moment within the second: frame 12 at rate 24 becomes 12 * 30 / 24 = 15 at
    // rate 30. The product is taken in 32 bits before dividing, and the result rounds down.
    frames = FrameUnits() == 0 ? 0 : static_cast<std::int16_t>(static_cast<std::int32_t>(frames) * rate / old);
    if (redraw && frames != before) DrawSubField(kSubFieldFrames, selected_ == kSubFieldFrames);
}

void REditTime::SubFieldRange(std::int16_t index, std::int16_t& minimum, std::int16_t& maximum) {
    minimum = 0;
    switch (index) {
        case kSubFieldMinutes:
        case kSubFieldSeconds: maximum = 59; break;
        // Without frames the range is empty: the sub-field takes no value.
        case kSubFieldFrames: maximum = FrameUnits() == 0 ? -1 : static_cast<std::int16_t>(frameRate_ - 1); break;
        default: maximum = 0; break;
    }
}

// Does no range check, so callers pass a value already inside SubFieldRange. The value is stored
// before the command goes out, so a handler that calls GetTime gets the new time.
void REditTime::SetSubFieldValue(std::int16_t value, bool selected) {
    if (selected_ == kNoSubField) return;
    values_[selected_] = value;
    DrawSubField(selected_, selected);
    ProcessCommand(GetCommandNumber(), this, nullptr);
}

// Needs a selected sub-field, since it indexes values_ directly. The command goes out with the
// sub-field drawn unselected; if the view is in a window afterwards, the commit command follows
// and the value is set again as selected. Otherwise the old value is put back, which sends the
// control's command once more.
bool REditTime::TryValue(std::int16_t value) {
    const std::int16_t old = values_[selected_];
    SetSubFieldValue(value, false);
    if (InWindow()) {
        ProcessCommand(kCommandValueCommitted, this, nullptr);
        SetSubFieldValue(value, true);
        return true;
    }
    SetSubFieldValue(old, true);
    return false;
}

// Wraps at both ends: 59 seconds up gives 60, which becomes 0, and 0 down gives -1, which becomes
// 59. Only this sub-field changes; nothing carries into its neighbour.
void REditTime::Step(bool up) {
    if (selected_ == kNoSubField) selected_ = kSubFieldFrames;
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    SubFieldRange(selected_, minimum, maximum);
    if (maximum < minimum) return;
    std::int16_t value = static_cast<std::int16_t>(values_[selected_] + (up ? 1 : -1));
    if (value < minimum) value = maximum;
    if (value > maximum) value = minimum;
    TryValue(value);
}

void REditTime::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // Arrow commands end here even when they come from another source; only those from this
    // control's own arrows step the value.
    if (number == kArrowPartUp || number == kArrowPartDown) {
        if (arrows_ && source == arrows_) Step(number == kArrowPartUp);
        return;
    }
    RStaticText::ProcessCommand(number, source, data);
}

// The old sub-field is redrawn plain before selected_ moves on. Passing kNoSubField just clears
// the selection.
void REditTime::Select(std::int16_t index) {
    if (selected_ != kNoSubField) DrawSubField(selected_, false);
    selected_ = index;
    if (index != kNoSubField) DrawSubField(index, true);
}

void REditTime::BecameTarget() {
    if (selected_ == kNoSubField) Select(kSubFieldFrames);
    RStaticText::BecameTarget();
}

void REditTime::ResignedTarget() {
    if (selected_ != kNoSubField) DrawSubField(selected_, false);
    selected_ = kNoSubField;
    RStaticText::ResignedTarget();
}

// A click on a colon or outside the digits clears the selection. Rectangles still empty before the
// first layout are never hit.
void REditTime::ClickHook(RPoint point, REvent*, RPoint16) {
    std::int16_t hit = kNoSubField;
    for (std::int16_t i = 0; i < kSubFieldCount && hit == kNoSubField; ++i)
        if (!rects_[i].IsEmpty() && rects_[i].ContainsPoint(point)) hit = i;
    Select(hit);
}

// With no sub-field selected, every key goes to the static text. The event's character is set to 0
// once TryValue has accepted a value from Home, End, a page key or a digit.
bool REditTime::ProcessKeyDown(REvent& event) {
    if (selected_ == kNoSubField) return RStaticText::ProcessKeyDown(event);
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    SubFieldRange(selected_, minimum, maximum);
    const bool takesValues = minimum <= maximum;
    const std::uint16_t c = event.character;
    switch (c) {
        case kKeyHome:
        case kKeyPageUp:
            if (takesValues && TryValue(maximum)) event.character = 0;
            return true;
        case kKeyEnd:
        case kKeyPageDown:
            if (takesValues && TryValue(minimum)) event.character = 0;
            return true;
        case kKeyEnter:
        case kKeyReturn:
            // Enter and Return end the editing: the selection goes first, then the command is sent
            // with the event as its data.
            DrawSubField(selected_, false);
            selected_ = kNoSubField;
            ProcessCommand(GetCommandNumber(), this, &event);
            return true;
        // Adding kSubFieldCount - 1 steps back without going negative: from 0, (0 + 2) % 3 = 2,
        // the frames.
        case kKeyLeft: Select(static_cast<std::int16_t>((selected_ + kSubFieldCount - 1) % kSubFieldCount)); return true;
        case kKeyRight: Select(static_cast<std::int16_t>((selected_ + 1) % kSubFieldCount)); return true;
        case kKeyUp:
        case '+': Step(true); return true;
        case kKeyDown:
        case '-': Step(false); return true;
        default: break;
    }
    if (c < '0' || c > '9') return RStaticText::ProcessKeyDown(event);
    const std::int16_t digit = static_cast<std::int16_t>(c - '0');
    const std::int16_t before = lastDigit_ >= 0 ? lastDigit_ : values_[selected_];
    // Digits push in from the right and two are kept: 24 followed by 5 makes 245, then 45.
    std::int16_t value = static_cast<std::int16_t>((before * 10 + digit) % 100);
    // A pair that is too large starts over with the new digit: 7 then 8 would be 78 seconds, so
    // the value becomes 8. A digit can fail alone as well, such as 7 at a rate of 5 frames, and
    // then the application beeps and the value stays.
    if (value < minimum || value > maximum) value = digit;
    if (value < minimum || value > maximum) {
        if (RApplication* application = Application()) application->Beep(0);
        return true;
    }
    lastDigit_ = digit;
    if (TryValue(value)) event.character = 0;
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------

void REditTime::Layout() {
    RPort& port = *DrawingPort();
    const std::int32_t colon = port.TextWidth(RString15(":"));
    const std::int32_t digits = port.TextWidth(RString15("00"));
    RRect content;
    ContentRect(content);
    std::int32_t left = content.left + 2;
    const std::int32_t top = content.top + 2;
    const std::int32_t bottom = content.bottom - 2;
    for (std::int16_t i = 0; i < kSubFieldCount; ++i) {
        // Each box is two digits wide and the next starts one colon further on. With digits 14
        // wide, a colon 4 and the content at 0, the boxes start at 2, 20 and 38.
        rects_[i] = {top, left, bottom, left + digits};
        left += digits + colon;
    }
    if (arrows_) {
        arrows_->SetDragZone(false);
        arrows_->MoveResize({content.top, content.right - kNumberArrowsWidth, content.bottom, content.right}, false);
    }
    laidOut_ = true;
}

// Makes the checks that PaintSubField relies on: a valid index, a visible area and finished
// rectangles.
void REditTime::DrawSubField(std::int16_t index, bool selected) {
    if (index < 0 || index >= kSubFieldCount || !HasVisibleArea()) return;
    if (!laidOut_) Layout();
    PaintSubField(index, selected);
}

void REditTime::PaintSubField(std::int16_t index, bool selected) {
    RPort& port = *DrawingPort();
    const RLookAndFeel& look = LookAndFeel();
    const RRect16 rect = LocalToPortRect(rects_[index]);
    if (selected) port.FillRectColor(rect, look.selection.red, look.selection.green, look.selection.blue);
    else port.ClearArea(rect);
    const std::int16_t value = values_[index];
    // Two characters cannot show such a value, so the box stays filled but blank.
    if (value < 0 || value > kLargestShown) return;
    const char text[3] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10), 0};
    port.SetForeColor(IsDimmed() ? look.dimmedStaticText : selected ? look.selectedText : look.buttonText);
    port.DrawTextInRect(rect, RString15(text), kJustifyCentre, 2 | 4);
}

void REditTime::DrawContent(const RRect& area) {
    if (!laidOut_) Layout();
    RPort& port = *DrawingPort();
    port.ClearArea(LocalToPortRect(area));
    const RLookAndFeel& look = LookAndFeel();
    port.SetForeColor(IsDimmed() ? look.dimmedStaticText : look.buttonText);
    for (std::int16_t i = 1; i < kSubFieldCount; ++i) {
        // The gap between two neighbouring boxes, which is why the loop starts at 1.
        const RRect colon{rects_[i].top, rects_[i - 1].right, rects_[i].bottom, rects_[i].left};
        port.DrawTextInRect(LocalToPortRect(colon), RString15(":"), kJustifyCentre, 2 | 4);
    }
    for (std::int16_t i = 0; i < kSubFieldCount; ++i) PaintSubField(i, i == selected_);
    // Calls RControl directly, passing over RStaticText's drawing, because the content has been
    // painted above.
    RControl::DrawContent(area);
}
