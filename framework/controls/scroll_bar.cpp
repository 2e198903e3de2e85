/*
 * Turns clicks on the native bar into value changes and commands. While an arrow or page area is
 * held, HandleScrollPart moves the value through the virtual Step; when tracking ends,
 * DispatchCommand receives the part code and reports the outcome. The plain bar moves by 1 and
 * sends its scroll command, whereas the scroll-view bar asks its attached views how far to go and
 * scrolls them directly.
 */
#include "framework/controls/scroll_bar.h"

#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/views/scroll_view.h"

KESTRIN_REGISTER_CLASS(RScrollBar, "RScrollBar");
KESTRIN_REGISTER_CLASS(RScrollViewScrollBar, "RScrollViewScrollBar");

namespace {

bool IsUpPart(std::int16_t part) { return part == kPartUpArrow || part == kPartPageUp; }

}  // namespace

// ---- RScrollBar -------------------------------------------------------------------------

RScrollBar::RScrollBar() {
    SetCommandNumber(kCommandHorizontalScroll);
    SetWantsFocus(false);
}

void RScrollBar::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                            std::int32_t vertical, std::int32_t orientation, std::int32_t value,
                            std::int32_t minimum, std::int32_t maximum) {
    // Init deletes the view itself when it fails.
    Init(superview ? superview->Document() : nullptr, superview, location, size, horizontal, vertical);
    RGuarded(
        [&] {
            orientation_ = orientation;
            // Has to follow the orientation, because the constructor has set the horizontal
            // command for every bar.
            SetCommandNumber(orientation == kHorizontalBar ? kCommandHorizontalScroll : kCommandVerticalScroll);
            CreateNativeControl(RString31(""), value, minimum, maximum, kNativeScrollBar);
        },
        [&](RFailureFrame& failure) {
            delete this;
            RaiseError(failure.error, failure.message);
        });
}

void RScrollBar::ReadViewFields(RResourceDataStream& stream) {
    RPlatformControl::ReadViewFields(stream);
    std::uint8_t orientation = 0;
    stream.ReadByte(orientation);
    orientation_ = orientation;
    // The order in the stream is value, minimum, maximum, right after the one-byte orientation.
    const std::int32_t value = stream.ReadBigEndianInt32();
    const std::int32_t minimum = stream.ReadBigEndianInt32();
    const std::int32_t maximum = stream.ReadBigEndianInt32();
    CreateNativeControl(RString31(""), value, minimum, maximum, kNativeScrollBar);
}

void RScrollBar::ScrollBy(std::int32_t delta) {
    if (delta == 0) return;
    // Worked out in 64 bits because the distance between two 32-bit numbers can overflow 32. With
    // value 90 in 0..100, a delta of 50 is cut to 10 and the bar stops at 100.
    const std::int64_t low = std::int64_t{GetMinimum()} - GetValue();
    const std::int64_t high = std::int64_t{GetMaximum()} - GetValue();
    std::int64_t clamped = delta;
    if (clamped < low) clamped = low;
    if (clamped > high) clamped = high;
    SetValue(static_cast<std::int32_t>(GetValue() + clamped), Shown());
}

// Page areas move by 1 as well; a bar that needs larger steps overrides this.
void RScrollBar::Step(std::int16_t part) { ScrollBy(IsUpPart(part) ? -1 : 1); }

void RScrollBar::ValueChanged(std::int32_t previous, std::int32_t) {
    if (GetValue() != previous) RPlatformControl::DispatchCommand(GetCommandNumber(), this, nullptr);
}

void RScrollBar::HandleScrollPart(std::int16_t part) {
    // The thumb is left to DispatchCommand, which reads its final position from the native
    // control.
    if (part == 0 || part == kPartThumb) return;
    const bool atLimit = IsUpPart(part) ? GetValue() <= GetMinimum() : GetValue() >= GetMaximum();
    if (!atLimit) Step(part);
    UpdateNow();
    // Updating can leave the focus on another view, so the bar takes it back before returning.
    Focus(false);
}

void RScrollBar::DispatchCommand(std::int32_t number, RObject* source, void* data) {
    // The numbers arriving here are part codes, and others are dropped. The bar's own command
    // therefore goes out through the base class; sent through this override it would be lost or
    // taken for a part.
    if (number >= kPartUpArrow && number <= kPartPageDown) {
        if (GetValue() != ValueAtClick()) RPlatformControl::DispatchCommand(GetCommandNumber(), source, data);
        return;
    }
    if (number != kPartThumb) return;
    // The native range is coarser: the thumb at its end stands for the whole maximum.
    const std::int16_t native = GetNativeValue();
    // With a maximum of 100001 the shift is 2 and the native maximum 25000. Shifting that back
    // gives only 100000, so the last unit could not be reached by dragging without this case.
    std::int32_t value = native == GetNativeMaximum() ? GetMaximum()
                                                      : static_cast<std::int32_t>(std::int64_t{native} << ScaleShift());
    // Shifting also rounds the minimum down: with shift 2, a minimum of 3 is 0 natively and would
    // come back as 0.
    if (value < GetMinimum()) value = GetMinimum();
    if (value > GetMaximum()) value = GetMaximum();
    RPlatformControl::DispatchCommand(GetCommandNumber(), source, data);
    // The native thumb already stands where it was dropped, so just the 32-bit number is recorded.
    StoreValue(value);
    ValueChanged(ValueAtClick(), value);
}

// ---- RScrollViewScrollBar ----------------------------------------------------------------

RScrollViewScrollBar::~RScrollViewScrollBar() {
    for (std::int32_t i = 1; i <= scrollViews_.Count(); ++i) {
        RScrollView* view = ScrollViewAt(i);
        // A view may have been given another bar since it was attached; only a link that still
        // points here is cleared.
        if (view->ScrollBar(Orientation()) == this) view->SetScrollBar(nullptr, Orientation());
    }
}

void RScrollViewScrollBar::Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal,
                                      std::int32_t vertical, std::int32_t orientation, std::int32_t maximum,
                                      RScrollView* scrollView) {
    RScrollBar::Initialize(superview, location, size, horizontal, vertical, orientation, 0, 0, maximum);
    // Not reached when Initialize fails, since that deletes the bar and raises.
    AttachScrollView(scrollView);
}

void RScrollViewScrollBar::AttachScrollView(RScrollView* scrollView) {
    if (!scrollView) return;
    // Four blanks stand for no identifier. The bar then borrows the view's first three letters: a
    // view 'list' gives 'lish' for a horizontal bar and 'lisv' for a vertical one.
    if (Identifier() == RFourCharCode(FourCharCode("    "))) {
        RFourCharCode code;
        scrollView->GetIdentifier(code);
        const std::uint32_t last = Orientation() != kVerticalBar ? 'h' : 'v';
        SetIdentifier(RFourCharCode((code.code & 0xFFFFFF00u) | last));
    }
    // A view listed twice would be scrolled twice and its correction counted twice in
    // ValueChanged.
    if (scrollViews_.IndexOf(scrollView) == 0) scrollViews_.Append(scrollView);
    scrollView->SetScrollBar(this, Orientation());
}

void RScrollViewScrollBar::Step(std::int16_t part) {
    RScrollView* first = ScrollViewAt(1);
    if (!first) return;
    // The first attached view alone decides the distance; ScrollBy then keeps the bar within its
    // range.
    const std::int32_t amount = first->ScrollByPart(Orientation(), part);
    if (Focus(false)) ScrollBy(amount);
}

void RScrollViewScrollBar::ValueChanged(std::int32_t, std::int32_t current) {
    std::int32_t correction = 0;
    for (std::int32_t i = 1; i <= scrollViews_.Count(); ++i)
        correction += ScrollViewAt(i)->ScrollToValue(Orientation(), current);
    // Views may refuse part of the way. If one view answers -4 to a value of 100, the bar is set
    // back to 96. Unlike the plain bar, this one sends no command from here.
    if (correction != 0 && Focus(false)) SetValue(current + correction, true);
}
