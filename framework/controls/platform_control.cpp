/*
 * Wraps a native control in a view, keeping the value and range as 32-bit numbers here and handing
 * the native side 16-bit copies shifted right by scaleShift_. CreateNativeControl builds the
 * native control, and the setters, drawing and tracking then work on it inside an
 * RNativeFocusGuard, which places a hidden control in the window for the length of a scope. Most
 * operations tolerate a null native_ and return early or fall through to the base class;
 * DrawContent raises instead. Moves and margin changes end in PlaceNativeControl.
 */
#include "framework/controls/platform_control.h"

#include <cstdlib>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/platform/native_ui.h"
#include "framework/seams.h"

KESTRIN_REGISTER_CLASS(RPlatformControl, "RPlatformControl");

// Counts the halvings that bring the maximum down to 32767 or less. 100000 goes to 50000 and then
// 25000, so the shift is 2; anything up to 32767 gives 0.
std::int16_t ScaleShiftFor(std::int32_t maximum) {
    std::int16_t shift = 0;
    for (std::int32_t n = maximum; n > 32767; n /= 2) ++shift;
    return shift;
}

// ---- The focus guard ----------------------------------------------------------------

RNativeFocusGuard::RNativeFocusGuard(RPlatformControl& control, bool place) : control_(control) {
    // The depth is counted even when nothing gets placed, because the destructor lowers it
    // unconditionally.
    ++control_.guardDepth_;
    RNativeControl* native = control_.native_;
    // With place false the native control stays where it is, which lets the setters change it
    // without showing it when no redraw is wanted.
    if (!native || native->IsVisible() || !place) return;
    if (control_.Focus(false)) {
        native->PlaceInWindow(control_.NativeWindow());
        // Set only after a successful Focus, so the destructor parks just the control that this
        // guard itself placed.
        placed_ = true;
    }
}

RNativeFocusGuard::~RNativeFocusGuard() {
    --control_.guardDepth_;
    // Parking never raises: the stand-in's windows only move.
    if (placed_ && control_.native_) control_.native_->PlaceInWindow(nullptr);
}

// ---- The control ----------------------------------------------------------------------

RPlatformControl::RPlatformControl() { SetWantsFocus(true); }

RPlatformControl::~RPlatformControl() {
    delete native_;
    native_ = nullptr;
}

// Drops the low bits: with a shift of 2, 60000 becomes 15000. The exact number survives only in
// value_, minimum_ and maximum_.
std::int16_t RPlatformControl::Shifted(std::int32_t value) const {
    return static_cast<std::int16_t>(value >> scaleShift_);
}

void RPlatformControl::CreateNativeControl(const RString& title, std::int32_t value, std::int32_t minimum,
                                           std::int32_t maximum, std::int32_t kind) {
    kind_ = kind;
    // Must precede every Shifted call below, since they all use this shift.
    scaleShift_ = ScaleShiftFor(maximum);
    RRect content;
    ContentRect(content);
    const RRect16 portRect = LocalToPortRect(content);
    delete native_;
    // Cleared before the new control is requested, so a failure there cannot leave a deleted
    // pointer for the destructor to delete again.
    native_ = nullptr;
    native_ = seam::NewPlatformControl(NativeWindow(), portRect, title, 0, Shifted(value), Shifted(minimum),
                                       Shifted(maximum), static_cast<std::int16_t>(kind), this);
    RaiseIfNull(native_);
    {
        RNativeFocusGuard guard(*this, true);
        native_->SetTextStyle(TextStyle());
    }
    // A dimmed flag read from a resource reaches the native control after the tree is read.
    SetDimmed(IsDimmed(), false, true);
    value_ = value;
    minimum_ = minimum;
    maximum_ = maximum;
    SetNativeRangeAndValue(Shifted(value), Shifted(minimum), Shifted(maximum), false);
    RNativeFocusGuard guard(*this, true);
    native_->Show();
}

void RPlatformControl::SetMaximum(std::int32_t maximum, bool redraw) {
    if (maximum == maximum_) return;
    maximum_ = maximum;
    scaleShift_ = ScaleShiftFor(maximum);
    SetNativeMaximum(Shifted(maximum), redraw);
}

void RPlatformControl::SetMinimum(std::int32_t minimum, bool redraw) {
    if (minimum == minimum_) return;
    minimum_ = minimum;
    SetNativeMinimum(Shifted(minimum), redraw);
}

void RPlatformControl::SetValue(std::int32_t value, bool redraw) {
    if (value < minimum_) value = minimum_;
    // Tested last, so the maximum wins if the range is ever reversed.
    if (value > maximum_) value = maximum_;
    if (value == value_) return;
    // The full value is stored even if the native one stays the same: at shift 2, 1000 and 1003
    // both become 250, and SetNativeValue then returns early.
    value_ = value;
    SetNativeValue(Shifted(value), redraw);
}

void RPlatformControl::SetValueAndRange(std::int32_t value, std::int32_t minimum, std::int32_t maximum,
                                        bool redraw) {
    // The maximum goes first because it sets the shift the other two are scaled by; the value goes
    // last so that it is clamped to the new range.
    SetMaximum(maximum, redraw);
    SetMinimum(minimum, redraw);
    SetValue(value, redraw);
}

std::int16_t RPlatformControl::GetNativeMaximum() {
    if (!native_) return 0;
    RNativeFocusGuard guard(*this, true);
    return native_->GetMaximum();
}

std::int16_t RPlatformControl::GetNativeMinimum() {
    if (!native_) return 0;
    RNativeFocusGuard guard(*this, true);
    return native_->GetMinimum();
}

void RPlatformControl::GetTitle(RString& title) {
    title = "";
    if (!native_) return;
    RNativeFocusGuard guard(*this, true);
    native_->GetTitle(title);
}

std::int16_t RPlatformControl::GetNativeValue() {
    // Without a native control this answers from the stored value, where the range getters answer
    // 0.
    if (!native_) return Shifted(value_);
    RNativeFocusGuard guard(*this, true);
    return native_->GetValue();
}

void RPlatformControl::SetNativeMaximum(std::int16_t maximum, bool redraw) {
    // The getter opens and closes its own guard, so an unchanged maximum costs no redraw.
    if (!native_ || GetNativeMaximum() == maximum) return;
    {
        RNativeFocusGuard guard(*this, redraw);
        native_->SetMaximum(maximum);
    }
    // Runs after the inner scope has closed, once the guard has parked the control again.
    if (redraw) Invalidate();
}

void RPlatformControl::SetNativeMinimum(std::int16_t minimum, bool redraw) {
    if (!native_ || GetNativeMinimum() == minimum) return;
    {
        RNativeFocusGuard guard(*this, redraw);
        native_->SetMinimum(minimum);
    }
    if (redraw) Invalidate();
}

void RPlatformControl::SetTitle(const RString& title, bool redraw) {
    if (!native_) return;
    RString255 current;
    GetTitle(current);
    if (StringsEqual(current, title)) return;
    RNativeFocusGuard guard(*this, redraw);
    native_->SetTitle(title);
}

void RPlatformControl::SetNativeValue(std::int16_t value, bool redraw) {
    if (!native_ || GetNativeValue() == value) return;
    // A control given a new value no longer counts as blank.
    SetBlank(false, false);
    RNativeFocusGuard guard(*this, redraw);
    native_->SetValue(value);
}

void RPlatformControl::SetNativeRangeAndValue(std::int16_t value, std::int16_t minimum, std::int16_t maximum,
                                              bool redraw) {
    if (!native_) return;
    SetBlank(false, false);
    RNativeFocusGuard guard(*this, redraw);
    // The range is set before the value, so the native control receives the value with its new
    // limits already in place.
    native_->SetMinimum(minimum);
    native_->SetMaximum(maximum);
    native_->SetValue(value);
}

void RPlatformControl::PlaceNativeControl(bool) {
    if (!native_) return;
    RRect content;
    ContentRect(content);
    const RRect16 portRect = LocalToPortRect(content);
    RNativeFocusGuard guard(*this, true);
    native_->MoveTo(portRect.left, portRect.top);
    // The position is always updated, but the size follows the content only when the margins are
    // fixed. The absolute differences keep width and height from going negative if the edges are
    // reversed.
    if (MarginsFixed())
        native_->Resize(static_cast<std::int16_t>(std::abs(portRect.right - portRect.left)),
                        static_cast<std::int16_t>(std::abs(portRect.bottom - portRect.top)));
}

// ---- The view's and the control's operations -------------------------------------------

void RPlatformControl::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    // The native control sees every command first, cut to 16 bits. kCommandShowDefault ends here
    // and does not reach the base class.
    if (native_) {
        RNativeFocusGuard guard(*this, true);
        native_->ProcessCommand(static_cast<std::int16_t>(number));
    }
    if (number == kCommandShowDefault) return;
    RControl::ProcessCommand(number, source, data);
}

void RPlatformControl::BecameTarget() {
    if (native_) {
        RNativeFocusGuard guard(*this, true);
        native_->SetFocused(true);
    }
    RControl::BecameTarget();
}

void RPlatformControl::ResignedTarget() {
    if (native_) {
        RNativeFocusGuard guard(*this, true);
        native_->SetFocused(false);
    }
    RControl::ResignedTarget();
}

void RPlatformControl::Activate(bool active) {
    // A control that is not shown in the tree is left as it is.
    if (!native_ || !IsShownInTree()) return;
    RNativeFocusGuard guard(*this, true);
    native_->Activate(active);
}

// The base focus is attempted even without a native control, but the result is then false, so
// callers treat the view as not ready.
bool RPlatformControl::Focus(bool setClip) { return RControl::Focus(setClip) && native_ != nullptr; }

void RPlatformControl::MoveResize(const RRect& frame, bool redraw) {
    RRect before;
    GetFrameRect(before);
    RControl::MoveResize(frame, redraw);
    RRect after;
    GetFrameRect(after);
    // Compares the frames around the base call, so a request that leaves the frame as it was does
    // not touch the native control.
    if (!(after == before)) PlaceNativeControl(redraw);
}

void RPlatformControl::UpdateVisibleArea() {
    // The local origin in port coordinates can shift while the view's own frame stays the same,
    // for instance when a superview moves, so this is what gets compared.
    const RPoint16 before = LocalToPort({});
    RControl::UpdateVisibleArea();
    if (!(LocalToPort({}) == before)) PlaceNativeControl(false);
}

void RPlatformControl::SetDimmed(bool dimmed, bool redraw, bool propagate) {
    // Compared before the base call, while IsDimmed() still gives the old state.
    if (native_ && dimmed != IsDimmed()) {
        RNativeFocusGuard guard(*this, true);
        native_->SetEnabled(!dimmed);
    }
    RControl::SetDimmed(dimmed, redraw, propagate);
}

void RPlatformControl::DrawContent(const RRect& area) {
    if (!native_) RaiseError(kErrNilPointer, 0);
    {
        RNativeFocusGuard guard(*this, true);
        native_->Draw();
    }
    RControl::DrawContent(area);
}

void RPlatformControl::ClickHook(RPoint point, REvent*, RPoint16) {
    // Taken before tracking starts, since tracking may change value_.
    valueAtClick_ = value_;
    if (!native_) return;
    RNativeFocusGuard guard(*this, true);
    native_->Track(LocalToPort(point));
}

void RPlatformControl::SetHilite(bool on, bool redraw) {
    // Without a native control the hilite flag stays unchanged too.
    if (!native_ || IsHilited() == on) return;
    {
        RNativeFocusGuard guard(*this, redraw);
        native_->SetHilite(on ? 1 : 0);
    }
    // The native control shows its own hilite: the base's drawer is not wanted.
    SetHiliteFlag(on);
}

void RPlatformControl::OffsetMargins(RPoint by, bool redraw) {
    RControl::OffsetMargins(by, redraw);
    PlaceNativeControl(redraw);
}

void RPlatformControl::SetMargins(const RRect& margins, bool redraw) {
    RControl::SetMargins(margins, redraw);
    // Placed after the base call so that ContentRect is computed from the new margins.
    PlaceNativeControl(redraw);
}

void RPlatformControl::SetTextStyle(const RTextStyle& style) {
    // The base keeps the style even when there is no native control yet; CreateNativeControl later
    // passes TextStyle() on to the one it makes.
    RControl::SetTextStyle(style);
    if (!native_) return;
    RNativeFocusGuard guard(*this, true);
    native_->SetTextStyle(style);
}
