/*
 * Edits one colour through paired sliders and number fields, and keeps the panel, the stored
 * colour and a target button in step. A slider's or field's command first reaches its editor
 * panel, which brings the partner control into line, and then climbs to the chooser, which reads
 * the panel into color_ and applies that to the target. A colour set from outside goes the other
 * way, through SetColor to the pop-up, the panel and the target. The editors keep no colour of
 * their own: sliders hold the 16-bit components and fields hold them divided by the step, so the
 * choice of which to read decides the precision.
 */
#include "framework/controls/color_editors.h"

#include <algorithm>
#include <cstdint>

#include "core/failure_frames.h"
#include "framework/controls/color_buttons.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/slider.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"

KESTRIN_REGISTER_CLASS(TRGBEditor, "TRGBEditor");
KESTRIN_REGISTER_CLASS(TCMYKEditor, "TCMYKEditor");
KESTRIN_REGISTER_CLASS(THSLEditor, "THSLEditor");
KESTRIN_REGISTER_CLASS(TColorChooser, "TColorChooser");
KESTRIN_REGISTER_CLASS(TBlindColorChooser, "TBlindColorChooser");

namespace {

constexpr std::uint32_t kModelPopupId = FourCharCode("MODL");
constexpr std::uint32_t kContainerId = FourCharCode("CSTC");
constexpr std::uint32_t kEditorId = FourCharCode("EDTC");
constexpr std::uint32_t kSampleId = FourCharCode("SAMP");
constexpr std::uint32_t kPickId = FourCharCode("PICK");
constexpr std::int32_t kCommandModelChosen = 11;
constexpr std::int32_t kRGBStep = 256;
// 65535 / 655 is 100, so a full component shows as 100 in its field; reading that field back gives
// 65500, while the slider keeps 65535.
constexpr std::int32_t kCMYKStep = 655;

// One component's slider and field.
struct RComponent {
    std::uint32_t slider;
    std::uint32_t field;
};
// Row order must follow the argument order of GetRGB16 and SetRGB16, because row i is paired with
// c[i]; the CMYK table below depends on its order in the same way.
constexpr RComponent kRGBComponents[3] = {
    {FourCharCode("R   "), FourCharCode("RTXT")},
    {FourCharCode("G   "), FourCharCode("GTXT")},
    {FourCharCode("B   "), FourCharCode("BTXT")},
};
constexpr RComponent kCMYKComponents[4] = {
    {FourCharCode("C   "), FourCharCode("CTXT")},
    {FourCharCode("M   "), FourCharCode("MTXT")},
    {FourCharCode("Y   "), FourCharCode("YTXT")},
    {FourCharCode("K   "), FourCharCode("KTXT")},
};

template <class T>
T& Required(RView& panel, std::uint32_t id) {
    auto* view = dynamic_cast<T*>(panel.FindViewById(RFourCharCode(id)));
    RaiseIfNull(view);
    return *view;
}

// Every component from the sliders (the 16-bit values) or the fields (× step).
template <std::size_t N>
void ReadComponents(RView& panel, const RComponent (&components)[N], std::int32_t step, bool fromSliders,
                    std::uint16_t (&out)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::int64_t value = fromSliders
                                       ? Required<TSlider>(panel, components[i].slider).GetValue()
                                       : static_cast<std::int64_t>(Required<REditNumber>(panel, components[i].field).GetValue()) * step;
        // Clamped before narrowing: a field of 300 gives 300 * 256 = 76800, which would wrap to
        // 11264 but becomes 65535.
        out[i] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 65535));
    }
}

template <std::size_t N>
void ShowComponents(RView& panel, const RComponent (&components)[N], std::int32_t step, const std::uint16_t (&in)[N],
                    bool redraw) {
    for (std::size_t i = 0; i < N; ++i) {
        TSlider& slider = Required<TSlider>(panel, components[i].slider);
        slider.SetStep(step);
        slider.SetValue(in[i], redraw);
        // The division drops the remainder: 1000 / 256 shows 3, which reads back from the field as
        // 768, while the slider still holds 1000.
        Required<REditNumber>(panel, components[i].field).SetValue(in[i] / step, redraw);
    }
}

// The editors' commands: a field's committed value moves its slider (and
// announces 1600 from the field), a slider's value goes into its field.
template <std::size_t N>
void FollowComponents(RView& panel, const RComponent (&components)[N], std::int32_t step, std::int32_t number,
                      RObject* source) {
    for (const RComponent& component : components) {
        if (number == kCommandFieldCommitted) {
            auto& field = Required<REditNumber>(panel, component.field);
            if (source != &field) continue;
            TSlider& slider = Required<TSlider>(panel, component.slider);
            const std::int64_t value = static_cast<std::int64_t>(field.GetValue()) * step;
            if (value != slider.GetValue()) {
                slider.SetValue(static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::int64_t{INT32_MIN}, std::int64_t{INT32_MAX})), true);
                // Sent through the base handler, past the panel's own ProcessCommand. The chooser
                // passes on a 1600 from a number field without reading the panel, since the 1500
                // that follows makes it do so.
                panel.REventHandler::ProcessCommand(kCommandValueChanged, &field, nullptr);
            }
            return;
        }
        // The field follows during a drag too, but the chooser has no case for the moving command,
        // so the target waits for 1600.
        if (number == kCommandValueChanged || number == kCommandValueMoving) {
            TSlider& slider = Required<TSlider>(panel, component.slider);
            if (source != &slider) continue;
            Required<REditNumber>(panel, component.field).SetValue(slider.GetValue() / step, true);
            return;
        }
    }
}

}  // namespace

// ---- The editors -----------------------------------------------------------------------------

void TRGBEditor::ShowColor(const TColor& color, bool redraw) {
    std::uint16_t c[3] = {};
    color.GetRGB16(&c[0], &c[1], &c[2]);
    ShowComponents(*this, kRGBComponents, kRGBStep, c, redraw);
}

TColor TRGBEditor::ReadColor(bool fromSliders) {
    std::uint16_t c[3] = {};
    ReadComponents(*this, kRGBComponents, kRGBStep, fromSliders, c);
    TColor color;
    color.SetRGB16(c[0], c[1], c[2]);
    return color;
}

void TRGBEditor::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    FollowComponents(*this, kRGBComponents, kRGBStep, number, source);
    REventHandler::ProcessCommand(number, source, data);
}

void TCMYKEditor::ShowColor(const TColor& color, bool redraw) {
    std::uint16_t c[4] = {};
    color.GetCMYK16(&c[0], &c[1], &c[2], &c[3]);
    ShowComponents(*this, kCMYKComponents, kCMYKStep, c, redraw);
}

TColor TCMYKEditor::ReadColor(bool fromSliders) {
    std::uint16_t c[4] = {};
    ReadComponents(*this, kCMYKComponents, kCMYKStep, fromSliders, c);
    TColor color;
    color.SetCMYK16(c[0], c[1], c[2], c[3]);
    return color;
}

void TCMYKEditor::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    FollowComponents(*this, kCMYKComponents, kCMYKStep, number, source);
    REventHandler::ProcessCommand(number, source, data);
}

// ---- TColorChooser ---------------------------------------------------------------------------

void TColorChooser::AfterTreeRead(RDocument* document) {
    TGrayableView::AfterTreeRead(document);
    modelPopup_ = dynamic_cast<RPopupView*>(FindViewById(RFourCharCode(kModelPopupId)));
    if (!modelPopup_) RaiseError(kErrNoColorModelPopup, 0);
    modelPopup_->SetValue(kRGBModelItem, false);
    SwitchEditor(static_cast<std::int16_t>(modelPopup_->GetValue()), true);
    RaiseIfNull(dynamic_cast<TColorEditor*>(FindViewById(RFourCharCode(kEditorId))));
    // Looked up last: the first SwitchEditor above then finds no target, so its notify sends
    // nothing.
    target_ = dynamic_cast<TColorButton*>(FindViewById(RFourCharCode(kSampleId)));
}

// notify matters only when the model changes; a caller that wants 1600 in any case calls
// ApplyToTarget afterwards, as the pick command does.
void TColorChooser::SetColor(const TColor& color, bool redraw, bool notify) {
    // Copied because the caller may pass a reference to color_ or to the target's own colour, both
    // of which SwitchPanel can overwrite before the colour is used again.
    const TColor wanted = color;
    color_ = wanted;
    const std::int16_t item = wanted.IsRGB() ? kRGBModelItem : kCMYKModelItem;
    if (modelPopup_ && modelPopup_->GetValue() != item) {
        modelPopup_->SetValue(item, redraw);
        // The new colour, not the old panel's, goes into the new panel.
        SwitchPanel(item, notify, false);
    }
    color_ = wanted;
    if (editor_) editor_->ShowColor(wanted, redraw);
    if (target_) target_->SetColor(wanted, redraw, false);
}

TColor TColorChooser::GetColor(bool fromSliders) {
    UpdateFromEditor(fromSliders);
    return color_;
}

void TColorChooser::UpdateFromEditor(bool fromSliders) {
    if (editor_) color_ = editor_->ReadColor(fromSliders);
}

void TColorChooser::ApplyToTarget() {
    if (!target_) return;
    target_->SetColor(color_, true, false);
    // A sample inside the chooser sends this 1600 back up to the chooser, whose case for its own
    // target calls SetColor and not ApplyToTarget, so the exchange ends there.
    target_->ProcessCommand(kCommandValueChanged, target_, nullptr);
}

void TColorChooser::SwitchEditor(std::int16_t modelItem, bool notify) { SwitchPanel(modelItem, notify, true); }

void TColorChooser::SwitchPanel(std::int16_t modelItem, bool notify, bool takeOldColour) {
    const std::int16_t panel = modelItem == kCMYKModelItem ? kCMYKEditorPanel : kRGBEditorPanel;
    RView* container = FindViewById(RFourCharCode(kContainerId));
    RaiseIfNull(container);
    container->Focus(false);
    bool dimmed = false;
    if (editor_) {
        // The old panel is read before it is deleted, and from the sliders, which hold the full
        // 16-bit values.
        if (takeOldColour) UpdateFromEditor(true);
        dimmed = editor_->IsDimmed();
        TColorEditor* old = editor_;
        // Cleared before the delete, so that a failure in loading the new panel leaves a null
        // pointer, which UpdateFromEditor and SetColor test for, and not a dangling one.
        editor_ = nullptr;
        delete old;
    }
    RView* view = GetViewLoader().NewView(Document(), container, panel, {2, 2}, true);
    auto* editor = dynamic_cast<TColorEditor*>(view);
    if (!editor) {
        delete view;
        RaiseError(kErrNilPointer, 0);
    }
    editor_ = editor;
    if (dimmed) editor_->SetDimmed(true, false, true);
    editor_->ShowColor(color_, false);
    // Reading back turns the colour into the new panel's model: an RGB colour shown in the CMYK
    // panel is stored as CMYK from here on.
    color_ = editor_->ReadColor(true);
    container->Invalidate();
    if (notify) ApplyToTarget();
}

void TColorChooser::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    auto* from = dynamic_cast<REventHandler*>(source);
    auto* fromView = dynamic_cast<RView*>(source);
    switch (number) {
        case kCommandFieldCommitted:
            // The fields are read because the committed number is there; the 1500 itself ends
            // here.
            UpdateFromEditor(false);
            ApplyToTarget();
            return;
        case kCommandValueChanged:
            if (target_ && source == target_) {
                TColor color;
                target_->GetColor(color);
                SetColor(color, true, false);
            } else if (!fromView || fromView->TypeCode() != kEditNumberTypeCode) {
                UpdateFromEditor(true);
                ApplyToTarget();
            }
            TGrayableView::ProcessCommand(number, source, data);
            return;
        case kCommandPickColor:
            if (from && from->Identifier() == RFourCharCode(kPickId)) {
                const TColor current = GetColor(true);
                RColorRGB16 rgb;
                current.GetRGB16(&rgb.red, &rgb.green, &rgb.blue);
                if (seam::PickColorWithDialog(rgb)) {
                    TColor picked;
                    picked.SetRGB16(rgb.red, rgb.green, rgb.blue);
                    // Unlike TColorButton, the chooser does not convert the picked colour back to
                    // CMYK, so the pop-up and the panel move to RGB.
                    SetColor(picked, true, true);
                    ApplyToTarget();
                    // Called on the base class, because this class's own 1600 case would read the
                    // panel and apply the colour a second time.
                    TGrayableView::ProcessCommand(kCommandValueChanged, source, nullptr);
                }
                return;
            }
            break;
        case kCommandModelChosen:
            if (modelPopup_ && source == modelPopup_) {
                // SwitchEditor converts the colour and applies it; the pop-up's command 11 is then
                // replaced by 1600 for the handlers above.
                SwitchEditor(static_cast<std::int16_t>(modelPopup_->GetValue()), true);
                TGrayableView::ProcessCommand(kCommandValueChanged, source, data);
                return;
            }
            break;
        default: break;
    }
    TGrayableView::ProcessCommand(number, source, data);
}
