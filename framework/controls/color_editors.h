// Colour editors and colour choosers.
//
// An editor panel (View 1701 RGB, 1702 CMYK; its root `EDTC`) pairs a slider
// with a number field for every component of one model:
//
//     editor        sliders            fields                     step  field value
//     TRGBEditor    R, G, B            RTXT, GTXT, BTXT           256   component / 256
//     TCMYKEditor   C, M, Y, K         CTXT, MTXT, YTXT, KTXT     655   component / 655
//
// (slider identifiers padded with blanks to four letters). Slider values are
// the 16-bit components. A field's 1500 moves its slider (and passes 1600
// from the field, then the 1500); a slider's 1601 and 1600 put its value into
// the field; both go on to the chooser. THSLEditor shows nothing and reads red.
//
// TColorChooser edits one colour with the model pop-up `MODL` (item 1 RGB,
// 2 CMYK), the panel it loads into the container `CSTC`, an optional sample
// `SAMP` (a TColorButton, the target) and the pick button `PICK` (command 7)
// that offers the platform's colour dialog. Every change is applied to the
// target (SetColor without a chooser update, then 1600 from the target up its
// own chain) and 1600 goes on from the chooser. TBlindColorChooser has no
// sample: its target is the current framable button, set from outside.
//
// Missing parts raise: -192 the pop-up, -5 the container, the panel, its
// root `EDTC`, an editor's slider or field.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/error_codes.h"
#include "framework/controls/drawn_button.h"

class RPopupView;
class TColorButton;

inline constexpr std::int16_t kRGBEditorPanel = 1701;
inline constexpr std::int16_t kCMYKEditorPanel = 1702;
inline constexpr std::int32_t kCommandPickColor = 7;
inline constexpr std::int32_t kCommandFieldCommitted = 1500;
inline constexpr std::int16_t kRGBModelItem = 1;
inline constexpr std::int16_t kCMYKModelItem = 2;

// What the three editors share: their two operations.
class TColorEditor : public RView {
public:
    virtual void ShowColor(const TColor& color, bool redraw) = 0;
    // From the sliders, or from the fields.
    virtual TColor ReadColor(bool fromSliders) = 0;
};

class TRGBEditor : public TColorEditor {
public:
    void ShowColor(const TColor& color, bool redraw) override;
    TColor ReadColor(bool fromSliders) override;
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
};

class TCMYKEditor : public TColorEditor {
public:
    void ShowColor(const TColor& color, bool redraw) override;
    TColor ReadColor(bool fromSliders) override;
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
};

class THSLEditor : public TColorEditor {
public:
    void ShowColor(const TColor&, bool) override {}
    TColor ReadColor(bool) override { return TColor(TColor::kRed); }
};

class TColorChooser : public TGrayableView {
public:
    // ---- Own operations.
    // Stores the colour, switches the pop-up and the panel to its model,
    // shows it in the panel and gives it to the target (no chooser update).
    virtual void SetColor(const TColor& color, bool redraw, bool notify);
    // The panel's colour first.
    virtual TColor GetColor(bool fromSliders);

    // The panel's colour becomes the stored one (nothing without a panel).
    void UpdateFromEditor(bool fromSliders);
    // The target gets the colour and sends 1600 up its own chain.
    void ApplyToTarget();
    // Panel 1702 for item 2, else 1701, read into `CSTC` at {2, 2}; the old
    // panel's colour and dimmed state carry over.
    void SwitchEditor(std::int16_t modelItem, bool notify);

    // ---- What the chooser changes.
    // The pop-up on item 1, its panel, then `EDTC` and the sample `SAMP`.
    void AfterTreeRead(RDocument* document) override;
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;

    // ---- Fields.
    const TColor& StoredColor() const { return color_; }
    TColorButton* Target() const { return target_; }
    TColorEditor* Editor() const { return editor_; }
    RPopupView* ModelPopup() const { return modelPopup_; }

protected:
    void SetTarget(TColorButton* button) { target_ = button; }

private:
    // SwitchEditor; SetColor keeps the colour it was given rather than the old panel's.
    void SwitchPanel(std::int16_t modelItem, bool notify, bool takeOldColour);

    TColor color_{TColor::kGrey};
    TColorButton* target_ = nullptr;
    TColorEditor* editor_ = nullptr;
    RPopupView* modelPopup_ = nullptr;
};

class TBlindColorChooser : public TColorChooser {
public:
    virtual void SetTargetButton(TColorButton* button) { SetTarget(button); }
};
