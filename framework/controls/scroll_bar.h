// Scroll bars: RScrollBar, the platform control over a native scroll bar
// (kind 16), and RScrollViewScrollBar, a bar that drives scroll views.
//
// The native bar reports through two doors. While it tracks, each arrow or
// page step arrives at HandleScrollPart (20 up arrow, 21 down arrow, 22 page
// up, 23 page down, 129 thumb); a step at the limit is skipped. The end of the
// scroll arrives at DispatchCommand with the part code: after arrows and pages
// the command number goes up the chain when the value moved; after a thumb
// drag the command goes up, the new value is stored and ValueChanged follows
// (so a plain bar sends its command twice). A thumb dragged to the end gives
// exactly the 32-bit maximum, not the native maximum shifted back.
//
// View resource fields after the control's (big-endian): orientation (u8:
// 1 horizontal, 0 vertical), value, minimum, maximum (i32 each).
#pragma once

#include <cstdint>

#include "core/ptr_list.h"
#include "framework/controls/platform_control.h"

class RScrollView;

inline constexpr std::uint32_t kScrollBarTypeCode = FourCharCode("sbar");
inline constexpr std::uint32_t kScrollViewScrollBarTypeCode = FourCharCode("ssbr");
// Orientations (also the axis of the scroll view a bar drives).
inline constexpr std::int32_t kVerticalBar = 0;
inline constexpr std::int32_t kHorizontalBar = 1;
// The command numbers of horizontal and vertical bars.
inline constexpr std::int32_t kCommandHorizontalScroll = 14;
inline constexpr std::int32_t kCommandVerticalScroll = 15;
// The parts a native bar reports.
inline constexpr std::int16_t kPartUpArrow = 20;
inline constexpr std::int16_t kPartDownArrow = 21;
inline constexpr std::int16_t kPartPageUp = 22;
inline constexpr std::int16_t kPartPageDown = 23;
inline constexpr std::int16_t kPartThumb = 129;

class RScrollBar : public RPlatformControl {
public:
    // Command number 14; no keyboard focus.
    RScrollBar();

    // In code: the view's Init, then a native bar with an empty title; the
    // command number 14 for a horizontal bar, else 15. A failure deletes the
    // half-built bar and goes on.
    void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal, std::int32_t vertical,
                    std::int32_t orientation, std::int32_t value, std::int32_t minimum, std::int32_t maximum);

    // ---- Own operations.
    // The value moves by the delta, clamped into the range.
    virtual void ScrollBy(std::int32_t delta);
    // -1 for 20 and 22, +1 for the others.
    virtual void Step(std::int16_t part);
    // The command number up the chain when the value is no longer `previous`.
    virtual void ValueChanged(std::int32_t previous, std::int32_t current);

    // One step of the native tracking; the pending updates are drawn after it.
    void HandleScrollPart(std::int16_t part);
    // The end of a native scroll (the part code); other numbers are ignored.
    void DispatchCommand(std::int32_t number, RObject* source, void* data) override;
    std::uint32_t TypeCode() override { return kScrollBarTypeCode; }
    void ReadViewFields(RResourceDataStream& stream) override;

    std::int32_t Orientation() const { return orientation_; }

private:
    std::int32_t orientation_ = kHorizontalBar;
};

// A scroll bar that drives the scroll views of its list (not owned). Deleting
// the bar detaches it from every scroll view that still uses it.
class RScrollViewScrollBar : public RScrollBar {
public:
    ~RScrollViewScrollBar() override;

    // RScrollBar's Initialize with value and minimum 0, then AttachScrollView.
    void Initialize(RView* superview, RPoint location, RPoint size, std::int32_t horizontal, std::int32_t vertical,
                    std::int32_t orientation, std::int32_t maximum, RScrollView* scrollView);

    // Nil is ignored. A bar named four blanks takes the scroll view's
    // identifier with `h` (horizontal) or `v` as its last letter; the view
    // joins the list and is told to use this bar.
    virtual void AttachScrollView(RScrollView* scrollView);

    // The first scroll view's ScrollByPart (which scrolls the views); the
    // bar's value follows by the same amount.
    void Step(std::int16_t part) override;
    // Every scroll view scrolls to the value; their corrections (snapping to
    // the unit) move the value. No command is sent.
    void ValueChanged(std::int32_t previous, std::int32_t current) override;
    std::uint32_t TypeCode() override { return kScrollViewScrollBarTypeCode; }

    const RPtrList& ScrollViews() const { return scrollViews_; }
    RScrollView* ScrollViewAt(std::int32_t i) const { return static_cast<RScrollView*>(scrollViews_.At(i)); }

private:
    RPtrList scrollViews_;
};
