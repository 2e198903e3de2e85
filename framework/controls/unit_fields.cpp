/*
 * Shows a stored number in a unit picked from a pop-up at the field's right end. Reading the field
 * builds the pop-up; from then on the pop-up's value, not the program-wide unit, picks the factor
 * for both the scale and the arrow steps. A chosen unit comes back as a command that replaces the
 * scale. The content rectangles, hit test and cursor all work from the same strip kept free on the
 * right.
 */
#include "framework/controls/unit_fields.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/controls/popup_view.h"
#include "framework/seams.h"

KESTRIN_REGISTER_CLASS(TUnitNumberText, "TUnitNumberText");

namespace {

std::int16_t gCurrentMeasureUnit = 1;

}  // namespace

std::int16_t CurrentMeasureUnit() { return gCurrentMeasureUnit; }
// Stores the number only: a field already made keeps its unit and scale until its ApplyCurrentUnit
// is called.
void SetCurrentMeasureUnit(std::int16_t unit) { gCurrentMeasureUnit = unit; }

// ---- The unit slots ------------------------------------------------------------------------

double TUnitNumberBase::UnitFactor(std::int16_t index) {
    const std::unique_ptr<RResourceHandle> factor =
        FetchResource(kUnitFactorType, static_cast<std::int16_t>(index - 1));
    RaiseIfNull(factor.get());
    RResourceDataStream stream(factor->Data(), static_cast<std::int32_t>(factor->Size()));
    std::uint32_t bits = 0;
    stream.ReadBigEndianLong(bits);
    // The signed cast lets negative factors through: 0x00018000 gives 1.5 and 0xFFFF8000 gives
    // -0.5, where the unsigned value would give 65535.5.
    return static_cast<std::int32_t>(bits) / 65536.0;
}

std::int16_t TUnitNumberBase::CurrentUnit() { RaiseAbstractCall(); }
std::int16_t TUnitNumberBase::UnitsMenuId() { RaiseAbstractCall(); }
std::uint32_t TUnitNumberBase::UnitResourceType() { RaiseAbstractCall(); }
std::int32_t TUnitNumberBase::PopupWidth() { RaiseAbstractCall(); }

void TUnitNumberBase::ApplyCurrentUnit() {
    const std::int16_t unit = CurrentUnit();
    if (popup_) popup_->SetValue(unit, true);
    SetUnitScale(DoubleToFixed(UnitFactor(unit)));
}

RFixed TUnitNumberBase::ShownUnitFactor() {
    // Until the pop-up exists, the current unit stands in for its value.
    return DoubleToFixed(UnitFactor(static_cast<std::int16_t>(popup_ ? popup_->GetValue() : CurrentUnit())));
}

// ---- What the unit field changes ----------------------------------------------------------

void TUnitNumberBase::ReadViewFields(RResourceDataStream& stream) {
    TFixedNumberText::ReadViewFields(stream);
    // Needs the size the base class has just read: a field 200 wide with a 60 pixel pop-up places
    // it at h 140.
    const std::int32_t width = PopupWidth();
    auto* popup = new RPopupView;
    // Initialize deletes the pop-up itself when it fails; once in the tree it
    // goes with the field, which the reader deletes.
    popup->Initialize(this, {0, Size().h - width}, {Size().v, width}, kSizeKept, kSizeKept, kUnitsTitleList, 1,
                      UnitsMenuId(), CurrentUnit(), TextStyle());
    popup_ = popup;
    popup->SetCommandNumber(kCommandUnitChosen);
    popup->SetDimmed(IsDimmed(), false, false);
    // Comes after popup_ is set, so the factor is that of the unit the pop-up really shows.
    SetUnitScale(ShownUnitFactor());
}

void TUnitNumberBase::GetContentRect(RRect& rect) {
    TFixedNumberText::GetContentRect(rect);
    // With a pop-up of 60, a right edge of 200 becomes 135.
    rect.right -= PopupWidth() + kUnitPopupGap;
}

void TUnitNumberBase::ContentRect(RRect& rect) {
    TFixedNumberText::ContentRect(rect);
    rect.right -= PopupWidth() + kUnitPopupGap;
}

bool TUnitNumberBase::HitTestPoint(RPoint point) {
    // The arrows lie right of the text's content and the pop-up beyond the
    // gap: both must stay in reach of clicks, which only come through here.
    RRect area;
    GetContentRect(area);
    if (area.ContainsPoint(point)) return true;
    if (!popup_) return false;
    RRect frame;
    popup_->GetFrame(frame);
    return frame.ContainsPoint(point);
}

void TUnitNumberBase::AdjustCursor(RPoint point, REvent* event) {
    RRect area;
    GetContentRect(area);
    if (!area.ContainsPoint(point)) {
        seam::SetCursorById(kFieldArrowCursor);
        return;
    }
    TFixedNumberText::AdjustCursor(point, event);
}

void TUnitNumberBase::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // The scale changes before the base class gets the command, so its handling already sees the
    // new unit.
    if (number == kCommandUnitChosen && popup_) SetUnitScale(ShownUnitFactor());
    TFixedNumberText::ProcessCommand(number, source, data);
}

std::int32_t TUnitNumberBase::StepAmount(bool up) {
    const RFixed factor = ShownUnitFactor();
    // The raw 16.16 number is the step: a factor of 2.5 gives 163840 up and -163840 down.
    return up ? factor.value : -factor.value;
}
