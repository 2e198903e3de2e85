/*
 * Decides when a slider and an edit field report a change, and looks up the factor of a 3D unit.
 * The slider raises a flag around the inherited drag, so that its own ProcessCommand can swallow
 * the change commands sent meanwhile and ClickHook can send one at the end. The edit field
 * compares its text before and after the inherited handling. The current unit is one variable that
 * the unit fields share.
 */
#include "imaging/controls/image_controls.h"

#include <cstring>

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"

KESTRIN_REGISTER_CLASS(TDifferedSlider, "TDifferedSlider");
KESTRIN_REGISTER_CLASS(TVEditText, "TVEditText");
KESTRIN_REGISTER_CLASS(T3DUnitNumberText, "T3DUnitNumberText");

namespace {

std::int16_t gCurrent3DUnit = 1;

}  // namespace

std::int16_t Current3DUnit() { return gCurrent3DUnit; }
void SetCurrent3DUnit(std::int16_t unit) { gCurrent3DUnit = unit; }

// ---- TDifferedSlider -----------------------------------------------------------------------

void TDifferedSlider::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    const std::int32_t start = GetValue();
    tracking_ = true;
    held_ = false;
    RGuarded([&] { TSlider::ClickHook(point, event, extra); },
             [&](RFailureFrame& frame) {
                 tracking_ = false;
                 RaiseError(frame.error, frame.message);
             });
    // Lowered first, so that the command on the next line passes through the override to TSlider
    // instead of being held.
    tracking_ = false;
    // Both tests count: a drag from 10 to 14 and back to 10 sets held_ but sends nothing.
    if (held_ && GetValue() != start) ProcessCommand(kCommandValueChanged, this, nullptr);
    held_ = false;
}

void TDifferedSlider::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    if (tracking_ && number == kCommandValueChanged && source == this) {
        held_ = true;
        return;
    }
    TSlider::ProcessCommand(number, source, data);
}

// ---- TVEditText ---------------------------------------------------------------------------

// The framework's field has no change notice of its own: the text before and
// after its handling tells whether the key or command changed it.
bool TVEditText::ProcessKeyDown(REvent& event) {
    RHeapString before;
    GetText(before);
    const bool handled = REditText::ProcessKeyDown(event);
    RHeapString after;
    GetText(after);
    // Sent whether or not the key was reported as handled: the text alone decides.
    if (!StringsEqual(before, after)) ProcessCommand(kCommandEditTextChanged, this, nullptr);
    return handled;
}

bool TVEditText::ProcessMenuCommand(std::int32_t number) {
    RHeapString before;
    GetText(before);
    const bool handled = REditText::ProcessMenuCommand(number);
    RHeapString after;
    GetText(after);
    if (!StringsEqual(before, after)) ProcessCommand(kCommandEditTextChanged, this, nullptr);
    return handled;
}

// ---- T3DUnitNumberText -------------------------------------------------------------------

double T3DUnitNumberText::UnitFactor(std::int16_t index) {
    if (index == 0) index = CurrentUnit();
    const std::unique_ptr<RResourceHandle> factor = FetchResource(k3DUnitFactorType, static_cast<std::int16_t>(index - 1));
    RaiseIfNull(factor.get());
    RResourceDataStream stream(factor->Data(), static_cast<std::int32_t>(factor->Size()));
    std::uint32_t bits = 0;
    stream.ReadBigEndianLong(bits);
    float value = 0;
    static_assert(sizeof value == sizeof bits);
    // Copies the bit pattern, not the number: 0x3F800000 becomes 1.0.
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
}
