// RPlatformControl: a control whose looks and input come from a native
// control of the platform layer (seam::NewPlatformControl). The framework
// keeps the value, minimum and maximum as 32-bit numbers; the native control
// holds 16-bit ones, so it gets them shifted right by the scale shift, the
// number of halvings that bring the maximum down to 32767 or less
// (SetMaximum(100000): shift 2, native maximum 25000).
//
// Every native call runs inside an RNativeFocusGuard: a native control lives
// parked outside every window between operations; the outermost guard focuses
// the view and places the native control into the view's native window, and
// parks it again when it closes. Nested guards find it placed and leave it.
//
// Without a native control every native call is skipped and the getters
// answer from the stored numbers; only DrawContent raises -5 then.
#pragma once

#include <cstdint>

#include "framework/controls/control.h"

class RNativeControl;

// Kinds of the native-control factory.
inline constexpr std::int32_t kNativePushButton = 0;
inline constexpr std::int32_t kNativeCheckBox = 1;
inline constexpr std::int32_t kNativeRadioButton = 2;
inline constexpr std::int32_t kNativeScrollBar = 16;
inline constexpr std::int32_t kNativePopupList = 1016;
inline constexpr std::int32_t kNativeKindNone = 99;
// Commands the native control takes itself: drawn as default button (38) or not (39).
inline constexpr std::int32_t kCommandShowDefault = 38;
inline constexpr std::int32_t kCommandHideDefault = 39;

// The scale shift of a maximum: halvings until it is 32767 or less.
std::int16_t ScaleShiftFor(std::int32_t maximum);

class RPlatformControl : public RControl {
public:
    // Sets wants-focus: platform controls can be keyboard targets.
    RPlatformControl();
    ~RPlatformControl() override;

    // ---- Own operations.
    // Stores the kind and the shift, asks the factory for a native control at
    // the content rectangle in port coordinates (-5 when none comes), then
    // gives it the text style, the dimmed state, the range and value, and
    // shows it. An existing native control is deleted first.
    virtual void CreateNativeControl(const RString& title, std::int32_t value, std::int32_t minimum,
                                     std::int32_t maximum, std::int32_t kind);
    virtual std::int32_t GetMaximum() { return maximum_; }
    virtual std::int32_t GetMinimum() { return minimum_; }
    virtual std::int32_t GetValue() { return value_; }
    virtual void SetMaximum(std::int32_t maximum, bool redraw);
    virtual void SetMinimum(std::int32_t minimum, bool redraw);
    // Clamped into minimum..maximum.
    virtual void SetValue(std::int32_t value, bool redraw);
    virtual void SetValueAndRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum, bool redraw);
    virtual std::int16_t GetNativeMaximum();
    virtual std::int16_t GetNativeMinimum();
    virtual void GetTitle(RString& title);
    virtual std::int16_t GetNativeValue();
    virtual void SetNativeMaximum(std::int16_t maximum, bool redraw);
    virtual void SetNativeMinimum(std::int16_t minimum, bool redraw);
    virtual void SetTitle(const RString& title, bool redraw);
    virtual void SetNativeValue(std::int16_t value, bool redraw);
    virtual void SetNativeRangeAndValue(std::int16_t value, std::int16_t minimum, std::int16_t maximum, bool redraw);
    // To the content rectangle's top-left in port coordinates; resized to it
    // as well when the margins are fixed.
    virtual void PlaceNativeControl(bool redraw);

    // ---- What the control changes.
    // Every command goes to the native control first; 38 stops there.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override;
    void BecameTarget() override;
    void ResignedTarget() override;
    // Only the native control is told (not the drawers or subviews).
    void Activate(bool active) override;
    // False without a native control.
    bool Focus(bool setClip) override;
    void MoveResize(const RRect& frame, bool redraw) override;
    void UpdateVisibleArea() override;
    void SetDimmed(bool dimmed, bool redraw, bool propagate) override;
    // -5 without a native control.
    void DrawContent(const RRect& area) override;
    // Records the value at click; the native control runs its own tracking.
    void ClickHook(RPoint point, REvent* event, RPoint16 extra) override;
    void SetHilite(bool on, bool redraw) override;
    void OffsetMargins(RPoint by, bool redraw) override;
    void SetMargins(const RRect& margins, bool redraw) override;
    void SetTextStyle(const RTextStyle& style) override;

    // ---- Fields.
    RNativeControl* NativeControl() const { return native_; }
    std::int16_t ScaleShift() const { return scaleShift_; }
    std::int32_t NativeKind() const { return kind_; }
    std::int32_t ValueAtClick() const { return valueAtClick_; }

protected:
    friend class RNativeFocusGuard;
    // A 32-bit number in the native range.
    std::int16_t Shifted(std::int32_t value) const;
    // The value alone, already in range (the scroll bars' thumb end).
    void StoreValue(std::int32_t value) { value_ = value; }

private:
    RNativeControl* native_ = nullptr;
    std::int16_t scaleShift_ = 0;
    std::int32_t value_ = 0;
    std::int32_t minimum_ = 0;
    std::int32_t maximum_ = 0;
    std::int32_t valueAtClick_ = 0;
    std::int32_t kind_ = kNativeKindNone;
    // Guards open on this control; the outermost one parks the native control.
    std::int32_t guardDepth_ = 0;
};

// Brackets a native call: when the native control is not visible and the
// guard opens with its flag set, the view is focused and, when that works,
// the native control is placed into the view's native window; the guard that
// placed it parks it again (PlaceInWindow(nil)) when it closes.
class RNativeFocusGuard {
public:
    RNativeFocusGuard(RPlatformControl& control, bool place);
    ~RNativeFocusGuard();
    RNativeFocusGuard(const RNativeFocusGuard&) = delete;
    RNativeFocusGuard& operator=(const RNativeFocusGuard&) = delete;

private:
    RPlatformControl& control_;
    bool placed_ = false;
};
