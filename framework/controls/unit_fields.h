// Unit number fields: a fixed-point field (number_fields.h) with a pop-up
// menu of measurement units over its right end. The pop-up shows the current
// unit; each unit's factor (stored units per shown unit, 16.16) comes from a
// resource of its own, id = unit index - 1 (`MEAS` for TUnitNumberText). A
// chosen unit (the pop-up's command 1602) shows the same stored value in that
// unit; the arrows step one shown unit, and a drag moves one shown unit a
// pixel, snapped to whole shown units.
//
// Layout, from the right: the pop-up over the last PopupWidth pixels, a gap
// of 5, the arrows (12), the text. The drawers and the text use the
// rectangle left of the gap.
//
// Reading: the number field's fields, then the pop-up is made (menu
// UnitsMenuId, value CurrentUnit, title STR# 1800 item 1, the field's text
// style, dimmed as the field is, command 1602); the unit scale becomes the
// factor of the unit it shows. A missing factor resource raises -5, one
// shorter than four bytes -1; either way the reader deletes the field.
#pragma once

#include <cstdint>

#include "framework/controls/number_fields.h"

class RPopupView;

// A unit was chosen in a unit field's pop-up.
inline constexpr std::int32_t kCommandUnitChosen = 1602;
inline constexpr std::int16_t kUnitsMenuId = 1800;
inline constexpr std::int16_t kUnitsTitleList = 1800;
inline constexpr std::uint32_t kUnitFactorType = FourCharCode("MEAS");
inline constexpr std::int32_t kUnitPopupWidth = 60;
inline constexpr std::int32_t kUnitPopupGap = 5;

// The program-wide unit of the unit fields (1 points, the first unit of
// CMNU 1800); nothing changes it after start.
std::int16_t CurrentMeasureUnit();
void SetCurrentMeasureUnit(std::int16_t unit);

class TUnitNumberBase : public TFixedNumberText {
public:
    // ---- Own operations.
    // The factor of unit `index` from the resource of type MEAS and id
    // index - 1: its first four bytes, 16.16.
    virtual double UnitFactor(std::int16_t index);
    // Abstract here (-3).
    virtual std::int16_t CurrentUnit();
    virtual std::int16_t UnitsMenuId();
    virtual std::uint32_t UnitResourceType();
    virtual std::int32_t PopupWidth();
    // The pop-up shows the current unit and the scale becomes its factor.
    virtual void ApplyCurrentUnit();

    // ---- What the unit field changes.
    void ReadViewFields(RResourceDataStream& stream) override;
    void GetContentRect(RRect& rect) override;
    void ContentRect(RRect& rect) override;
    // The text and the arrows, and the pop-up; not the gap between them.
    bool HitTestPoint(RPoint point) override;
    // The arrow left of the gap's start, the number field's cursor inside.
    void AdjustCursor(RPoint point, REvent* event) override;
    // 1602: the chosen unit's factor becomes the scale; every command then
    // goes on as the number field's.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    // One shown unit: 1.0 times the factor of the unit the pop-up shows.
    std::int32_t StepAmount(bool up) override;

    RPopupView* Popup() const { return popup_; }

private:
    RFixed ShownUnitFactor();
    RPopupView* popup_ = nullptr;
};

// The registered unit field: the program-wide unit, CMNU 1800, MEAS, 60 pixels.
class TUnitNumberText : public TUnitNumberBase {
public:
    std::int16_t CurrentUnit() override { return CurrentMeasureUnit(); }
    std::int16_t UnitsMenuId() override { return kUnitsMenuId; }
    std::uint32_t UnitResourceType() override { return kUnitFactorType; }
    std::int32_t PopupWidth() override { return kUnitPopupWidth; }
};
