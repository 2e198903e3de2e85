// The image module's dialog controls, registered by name so that View
// resources can use them:
//
//   TDifferedSlider    a slider that reports only where a drag ends: no 1601
//                      while the thumb moves, one 1600 at the release when the
//                      value changed;
//   TVEditText         an edit field that sends itself 1501 (itself as the
//                      source, no data) after each change of its text, by a
//                      key or an Edit command;
//   T3DUnitNumberText  a unit field over the 3D units: CMNU 1801, factors of
//                      resource type ME3D (a big-endian 32-bit float, id =
//                      unit - 1; a missing one raises -5), a pop-up 50 wide,
//                      steps of 0.25, the module-wide current 3D unit.
#pragma once

#include <cstdint>

#include "framework/controls/slider.h"
#include "framework/controls/static_text.h"
#include "framework/controls/unit_fields.h"

inline constexpr std::int32_t kCommandEditTextChanged = 1501;
inline constexpr std::int16_t k3DUnitsMenuId = 1801;
inline constexpr std::uint32_t k3DUnitFactorType = 0x4D453344;  // 'ME3D'
inline constexpr std::int32_t k3DUnitPopupWidth = 50;
// The step of a 3D unit field: 0.25 in 16.16.
inline constexpr std::int32_t k3DUnitStep = 0x4000;

// The 3D unit the fields show (1 at first).
std::int16_t Current3DUnit();
void SetCurrent3DUnit(std::int16_t unit);

class TDifferedSlider : public TSlider {
public:
    TDifferedSlider() { SetDeferred(true); }
    // The framework's slider sends 1600 whenever the value moved during the
    // drag: this one holds it back until the release and sends it only when
    // the value differs from the one the drag started on.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;

private:
    bool tracking_ = false;
    bool held_ = false;
};

class TVEditText : public REditText {
public:
    bool ProcessKeyDown(REvent& event) override;
    bool ProcessMenuCommand(std::int32_t number) override;
};

class T3DUnitNumberText : public TUnitNumberBase {
public:
    // Unit 0 is the current unit.
    double UnitFactor(std::int16_t index) override;
    std::int16_t CurrentUnit() override { return Current3DUnit(); }
    std::int16_t UnitsMenuId() override { return k3DUnitsMenuId; }
    std::uint32_t UnitResourceType() override { return k3DUnitFactorType; }
    std::int32_t PopupWidth() override { return k3DUnitPopupWidth; }
    std::int32_t StepAmount(bool up) override { return up ? k3DUnitStep : -k3DUnitStep; }
};
