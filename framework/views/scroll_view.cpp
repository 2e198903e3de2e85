/*
 * Keeps a view's position over larger content and moves it together with the views that share its
 * bars. SetLocalOrigin, RevealRect and ScrollByPart turn a request into a delta, gather the linked
 * views and cut the delta down for each one. The first two then go through ScrollLinked, which
 * snaps and moves the bars. All three end in ScrollBy, which clamps, writes the origin and lets
 * ScrollPixels shift what is on screen. Changes of subviews or size run through SetScrollBounds,
 * which must bring maxScroll_ up to date before the position is corrected, because ScrollBy clamps
 * against it.
 */
#include "framework/views/scroll_view.h"

#include <algorithm>
#include <cstdlib>

#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/controls/scroll_bar.h"
#include "framework/handlers/commands.h"
#include "framework/handlers/mouse_action.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/key_codes.h"

KESTRIN_REGISTER_CLASS(RScrollView, "RScrollView");
KESTRIN_REGISTER_CLASS(RScrollViewGray, "RScrollViewGray");

namespace {

// As a bar identifier, four blanks mean that the axis has no bar: AfterTreeRead skips the lookup,
// and ReadViewFields leaves room for the frame on that side.
constexpr std::uint32_t kBlankCode = FourCharCode("    ");
// Character codes of the scrolling keys.

std::int32_t& AxisOf(RPoint& point, std::int32_t axis) { return axis == 0 ? point.v : point.h; }
std::int32_t AxisOf(const RPoint& point, std::int32_t axis) { return axis == 0 ? point.v : point.h; }

RFourCharCode ReadCode(RResourceDataStream& stream) {
    // Starting at 0 gives a defined code should the read fail without storing anything.
    std::uint32_t value = 0;
    stream.ReadBigEndianLong(value);
    return RFourCharCode(value);
}

// The nearest whole unit (half a unit up, truncating), in 64 bits.
std::int32_t RoundedToUnit(std::int32_t value, std::int32_t unit) {
    // With a unit of 16, 23 gives 31 / 16 * 16 = 16 and 24 gives 32. The unit must not be 0, so
    // callers test for that first. The 64-bit sum cannot overflow near the largest value.
    return static_cast<std::int32_t>((std::int64_t{value} + unit / 2) / unit * unit);
}

// An automatic scroll's size: the nearest whole unit, at most the limit, but
// at least one unit (that wins when both apply).
std::int32_t RoundToUnit(std::int32_t value, std::int32_t limit, std::int32_t unit) {
    if (unit == 0) return 0;
    std::int32_t rounded = RoundedToUnit(value, unit);
    // The order of the two tests decides which bound wins: with value 40, unit 16 and limit 5, 48
    // is cut to 5 and then raised to 16. ScrollBy later trims what exceeds the content.
    if (rounded > limit) rounded = limit;
    if (rounded < unit) rounded = unit;
    return rounded;
}

// ---- What trackers ask of scroll views (the handlers may not include them) ----------

bool TrackingAutoScrollDelta(RView& view, RScrollView& scroller, RPoint current, RPoint& delta) {
    // The tracked view may lie anywhere below the scroller, so the point goes through window
    // coordinates to reach the scroller's own.
    const RPoint point = scroller.WindowToLocalPoint(view.LocalToWindow(current));
    const RRect visible = scroller.VisibleRect().IsEmpty() ? scroller.Extent() : scroller.VisibleRect();
    if (visible.ContainsPoint(point)) return false;
    scroller.AutoScrollDelta(point, delta);
    // AutoScrollDelta measures against the extent, not the visible part. A point inside the extent
    // but in a clipped-off part therefore gives a zero delta and no scroll.
    return !(delta == RPoint{});
}

// The target may lie outside the content, as ScrollBy clamps each linked view by itself.
void TrackingScrollGroupBy(RScrollView& scroller, RPoint delta) {
    scroller.SetLocalOrigin(scroller.ScrollPosition() + delta, true);
}

RPoint TrackingClampedScrollBy(RScrollView& scroller, RPoint delta) {
    const RPoint position = scroller.ScrollPosition();
    const RPoint max = scroller.MaxScroll();
    // At position 90 with a maximum of 100, a delta of 30 gives target 100 and the answer 10, so
    // the caller learns how much of its request was left after clamping.
    const RPoint target{std::clamp(position.v + delta.v, 0, std::max(0, max.v)),
                        std::clamp(position.h + delta.h, 0, std::max(0, max.h))};
    scroller.SetLocalOrigin(target, true);
    return target - position;
}

bool TrackingIsScroller(RView& view, RScrollView& scroller) { return &view == &scroller; }

void TrackingUpdate(RView& view) { view.UpdateNow(); }

// The initializer runs during static initialization, so the slots are filled without any scroll
// view having been created.
const bool gScrollTrackingFilled = [] {
    RTrackingViewSlots& slots = TrackingViewSlots();
    slots.autoScrollDelta = TrackingAutoScrollDelta;
    slots.scrollGroupBy = TrackingScrollGroupBy;
    slots.clampedScrollBy = TrackingClampedScrollBy;
    slots.isScroller = TrackingIsScroller;
    slots.update = TrackingUpdate;
    return true;
}();

}  // namespace

RScrollView::RScrollView() { SetClipToVisible(true); }

// Deleting a null bar does nothing, so a view with one bar or none needs no test.
RScrollView::~RScrollView() {
    // Each bar, as it goes, takes itself out of every scroll view that uses it.
    delete scrollBar_[1];
    delete scrollBar_[0];
}

// ---- Bars, bounds and units -----------------------------------------------------------

void RScrollView::MakeScrollBar(std::int32_t axis) {
    auto* bar = new RScrollViewScrollBar;
    // Only the thickness matters here; the length of 64 is provisional until AdjustScrollBars
    // places the bar along the view's edge.
    const RPoint size = axis == 0 ? RPoint{64, 16} : RPoint{16, 64};
    bar->Initialize(Superview(), {}, size, kSizeKept, kSizeKept, axis, AxisOf(maxScroll_, axis), this);
}

void RScrollView::AdjustScrollBars(bool redraw) {
    const RPoint topLeft{barMargins_.top, barMargins_.left};
    const RPoint bottomRight{barMargins_.bottom, barMargins_.right};
    for (std::int32_t i = 0; i < 2; ++i) {
        RScrollViewScrollBar* bar = scrollBar_[i];
        if (!bar) continue;
        const std::int32_t j = 1 - i;
        RPoint position;
        RPoint size;
        // Here i runs along the bar and j across it. A view at 10 with length 100 and zero margins
        // gets a bar from 9 to 111, one pixel past each end. A near margin of 5 moves the start to
        // 14 and leaves the end at 111. The far margin is added to the length, so a negative one
        // shortens the bar.
        AxisOf(position, i) = AxisOf(Location(), i) + AxisOf(topLeft, i) - 1;
        AxisOf(position, j) = AxisOf(Location(), j) + AxisOf(Size(), j);
        AxisOf(size, i) = AxisOf(Size(), i) - AxisOf(topLeft, i) + AxisOf(bottomRight, i) + 2;
        AxisOf(size, j) = LookAndFeel().scrollBarWidth;
        bar->MoveResize({position.v, position.h, position.v + size.v, position.h + size.h}, redraw);
    }
}

void RScrollView::SetScrollBounds(RPoint bounds, bool redraw) {
    scrollBounds_ = bounds;
    RPoint position = ScrollPosition();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const std::int32_t max = std::max(0, AxisOf(bounds, axis) - AxisOf(Size(), axis));
        // This has to be set before SetLocalOrigin below, which ends in ScrollBy's clamp. With
        // content 500 and view 200 the maximum is 300, and a position of 350 drops to 300. That
        // target equals the maximum, so snapping leaves it alone.
        AxisOf(maxScroll_, axis) = max;
        if (RScrollViewScrollBar* bar = scrollBar_[axis]) bar->SetMaximum(max, redraw);
        if (AxisOf(position, axis) > max) AxisOf(position, axis) = max;
    }
    // When the position still fits, this returns at once. Otherwise the linked views move as well,
    // and the redraw argument has no say: it reaches only the bars.
    SetLocalOrigin(position, true);
}

// The flags come horizontal first, while index 0 of the array is the vertical axis. A unit of 0
// turns snapping off on its axis whatever the flag says.
void RScrollView::SetScrollUnits(RPoint units, bool snapHorizontal, bool snapVertical) {
    scrollUnit_ = units;
    snapToUnit_[1] = snapHorizontal ? 1 : 0;
    snapToUnit_[0] = snapVertical ? 1 : 0;
}

// Only the pointer changes; a bar held before is not deleted.
void RScrollView::SetScrollBar(RScrollViewScrollBar* bar, std::int32_t axis) { scrollBar_[axis] = bar; }

// ---- Scrolling --------------------------------------------------------------------------

void RScrollView::ScrollPixels(RPoint delta, bool deferUpdate) {
    if (VisibleRect().IsEmpty() || !Shown() || !Focus(false)) return;
    const RRect16 visible = PortVisibleRect();
    if (visible.IsEmpty()) return;
    // Within the limit the negated delta fits the 16-bit arguments of ScrollArea. The sign turns
    // because scrolling down by 10 moves the pixels up by 10.
    if (std::abs(delta.h) <= kMaxPixelScroll && std::abs(delta.v) <= kMaxPixelScroll) {
        if (RNativeWindow* window = NativeWindow())
            window->ScrollArea(visible, static_cast<std::int16_t>(-delta.h), static_cast<std::int16_t>(-delta.v));
    } else {
        // Too far for the native window: the visible area is drawn again.
        InvalidatePortRect(visible);
    }
    if (!deferUpdate) UpdateNow();
}

void RScrollView::ScrollBy(RPoint delta, bool redraw, bool updateFirst) {
    const RPoint position = ScrollPosition();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        // The delta may run from -position to maxScroll - position: at 90 of 100, a delta of 30
        // becomes 10 and -200 becomes -90. If the position lies beyond the maximum, high is
        // negative and forces the view back. 64 bits keep the differences from overflowing.
        const std::int64_t low = -std::int64_t{AxisOf(position, axis)};
        const std::int64_t high = std::int64_t{AxisOf(maxScroll_, axis)} - AxisOf(position, axis);
        std::int64_t d = AxisOf(delta, axis);
        d = std::min(std::max(d, low), std::max(high, low));
        AxisOf(delta, axis) = static_cast<std::int32_t>(d);
    }
    if (delta == RPoint{}) return;
    // Dirty parts are drawn while the old origin still holds; otherwise the pixel move would carry
    // undrawn areas along.
    if (redraw && updateFirst) UpdateNow();
    // The field is written directly because SetLocalOrigin would lead back here through
    // ScrollLinked. The focus taken under the old origin is then given up, and ScrollPixels takes
    // it again once the visible area is up to date.
    SetLocalOriginField(position + delta);
    ReleaseFocus();
    UpdateVisibleArea();
    // The newly uncovered strip stays dirty until a later update, such as the one at the end of
    // PageKey. The bars are not touched here, so callers move them.
    if (redraw) ScrollPixels(delta, true);
}

std::int32_t RScrollView::ScrollByPart(std::int32_t axis, std::int16_t part) {
    const std::int32_t unit = AxisOf(scrollUnit_, axis);
    // A page is one unit shorter than the view, so the last unit seen stays visible after the
    // step.
    const std::int32_t page = AxisOf(Size(), axis) - unit;
    std::int32_t amount = 0;
    switch (part) {
        case kPartUpArrow: amount = -unit; break;
        case kPartDownArrow: amount = unit; break;
        case kPartPageUp: amount = -page; break;
        case kPartPageDown: amount = page; break;
        default: return 0;
    }
    if (snapToUnit_[axis] && unit != 0) {
        // The position reached (never below 0) falls on a whole unit.
        const std::int32_t reached = std::max(0, AxisOf(ScrollPosition(), axis) + amount);
        // With unit 16, an arrow down from 10 would reach 26, so r is 10 and the step shrinks to
        // 6, landing on 16. An arrow up from 40 would reach 24, so r is 8 and the step becomes -8,
        // landing on 32. Both directions stop at the nearer boundary instead of passing it.
        const std::int32_t r = reached % unit;
        if (amount > 0) amount -= r;
        else if (r != 0) amount = amount - r + unit;
    }
    RPoint delta;
    AxisOf(delta, axis) = amount;
    RPtrList linked;
    CollectLinked(linked);
    // These lists count from 1. A member that shares only the other axis gets a zero delta, and
    // its ScrollBy does nothing.
    for (std::int32_t i = 1; i <= linked.Count(); ++i) {
        auto* member = static_cast<RScrollView*>(linked.At(i));
        member->ScrollBy(LinkedDelta(*member, delta), true, true);
    }
    // This is the step before ScrollBy's clamping. The bar has not moved yet; PageKey hands it
    // this amount.
    return amount;
}

std::int32_t RScrollView::ScrollToValue(std::int32_t axis, std::int32_t value) {
    std::int32_t rounded = value;
    const std::int32_t unit = AxisOf(scrollUnit_, axis);
    // The maximum is exempt from rounding, or an end that is no whole unit could not be reached.
    // With unit 16 and maximum 100, 41 becomes 48 and the answer is 7, while 100 stays 100 and the
    // answer is 0.
    if (snapToUnit_[axis] && unit != 0 && value != AxisOf(maxScroll_, axis)) rounded = RoundedToUnit(value, unit);
    RPoint delta;
    AxisOf(delta, axis) = rounded - AxisOf(ScrollPosition(), axis);
    // Only this view scrolls; linked views and bars are left to the caller.
    ScrollBy(delta, true, true);
    return rounded - value;
}

// One view's share of a linked scroll. The caller sets moveBars for a single member, the view that
// started the scroll, so that a shared bar moves once and not once per view.
void RScrollView::ScrollLinked(RPoint delta, bool redraw, bool moveBars, bool updateFirst) {
    if (delta == RPoint{}) return;
    const RPoint position = ScrollPosition();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const std::int32_t unit = AxisOf(scrollUnit_, axis);
        const std::int32_t target = AxisOf(position, axis) + AxisOf(delta, axis);
        // The target is rounded, not the delta: from 32 with unit 16, a delta of 5 aims at 37,
        // rounds to 32 and moves nothing, while 10 aims at 42, rounds to 48 and moves 16. Targets
        // at or past the maximum are left for ScrollBy to clamp.
        if (snapToUnit_[axis] && unit != 0 && target < AxisOf(maxScroll_, axis))
            AxisOf(delta, axis) = RoundedToUnit(target, unit) - AxisOf(position, axis);
        if (moveBars && scrollBar_[axis]) scrollBar_[axis]->ScrollBy(AxisOf(delta, axis));
    }
    ScrollBy(delta, redraw, updateFirst);
    for (RScrollViewScrollBar* bar : scrollBar_)
        if (bar) bar->DrawNow();
}

void RScrollView::AutoScrollDelta(RPoint point, RPoint& delta) {
    const RRect extent = Extent();
    const RPoint start{extent.top, extent.left};
    const RPoint end{extent.bottom, extent.right};
    const RPoint position = ScrollPosition();
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const std::int32_t unit = AxisOf(scrollUnit_, axis);
        const std::int32_t p = AxisOf(point, axis);
        std::int32_t d = 0;
        // The limit passed is the way left to the start or the end of the content. With unit 16
        // and plenty left, a point 10 beyond the edge gives 16. A point exactly on either edge
        // gives 0.
        if (p < AxisOf(start, axis)) d = -RoundToUnit(AxisOf(start, axis) - p, AxisOf(position, axis), unit);
        else if (p > AxisOf(end, axis))
            d = RoundToUnit(p - AxisOf(end, axis), AxisOf(maxScroll_, axis) - AxisOf(position, axis), unit);
        AxisOf(delta, axis) = d;
    }
}

void RScrollView::EmptyAreaColour(RColorRGB16& colour) { colour = LookAndFeel().viewBackground; }

void RScrollView::CollectLinked(RPtrList& linked) {
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        // Only this view's own bars are followed; a view reached solely through another member's
        // second bar is not collected. The IndexOf test keeps a view that shares both bars from
        // being scrolled twice.
        if (!scrollBar_[axis]) continue;
        const RPtrList& views = scrollBar_[axis]->ScrollViews();
        for (std::int32_t i = 1; i <= views.Count(); ++i)
            if (linked.IndexOf(views.At(i)) == 0) linked.Append(views.At(i));
    }
    if (linked.IsEmpty()) linked.Append(this);
}

RPoint RScrollView::LinkedDelta(RScrollView& member, RPoint delta) {
    // For other members, the test for a missing bar is needed because two null pointers would
    // compare equal and pass for a shared bar. With only the vertical bar in common, {10, 5}
    // becomes {10, 0}.
    if (&member == this) return delta;
    // Another view follows only along the axes whose bar it shares with this one.
    for (std::int32_t axis = 0; axis < 2; ++axis)
        if (!scrollBar_[axis] || member.scrollBar_[axis] != scrollBar_[axis]) AxisOf(delta, axis) = 0;
    return delta;
}

void RScrollView::RevealRect(const RRect& rect, RPoint minimum, bool) {
    const RRect extent = Extent();
    RPoint delta;
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        const std::int32_t start = axis == 0 ? extent.top : extent.left;
        const std::int32_t end = axis == 0 ? extent.bottom : extent.right;
        const std::int32_t rectStart = axis == 0 ? rect.top : rect.left;
        const std::int32_t rectEnd = axis == 0 ? rect.bottom : rect.right;
        // The minimum is how much of the rectangle has to show, cut to the view's own length so
        // that the request can be met. With an extent of 100 to 200 and a minimum of 20, a
        // rectangle from 190 to 230 gives 10, and one from 50 to 90 gives -30.
        const std::int32_t want = std::min(AxisOf(minimum, axis), end - start);
        if (rectStart + want > end) AxisOf(delta, axis) = rectStart + want - end;
        else if (rectEnd - want < start) AxisOf(delta, axis) = rectEnd - want - start;
    }
    if (delta == RPoint{}) return;
    RPtrList linked;
    CollectLinked(linked);
    for (std::int32_t i = 1; i <= linked.Count(); ++i) {
        auto* member = static_cast<RScrollView*>(linked.At(i));
        member->ScrollLinked(LinkedDelta(*member, delta), true, member == this, true);
    }
}

void RScrollView::SetLocalOrigin(RPoint point, bool redraw) {
    const RPoint position = ScrollPosition();
    if (point == position) return;
    // The distance is handed on rather than the point, because linked views may stand at different
    // positions; each moves by it from its own.
    const RPoint delta = point - position;
    RPtrList linked;
    CollectLinked(linked);
    for (std::int32_t i = 1; i <= linked.Count(); ++i) {
        auto* member = static_cast<RScrollView*>(linked.At(i));
        member->ScrollLinked(LinkedDelta(*member, delta), redraw, member == this, false);
    }
}

// ---- Keys ----------------------------------------------------------------------------------

void RScrollView::PageKey(std::int32_t axis, std::int16_t part) {
    RScrollViewScrollBar* bar = scrollBar_[axis];
    // Without a bar on the axis a page key moves nothing, yet the key handlers still answer that
    // they took it.
    if (!bar) return;
    // The argument is evaluated first, so the views have scrolled before the bar follows.
    // UpdateNow then draws the strip that ScrollBy left dirty.
    bar->ScrollBy(ScrollByPart(axis, part));
    UpdateNow();
}

bool RScrollView::ProcessKeyDown(REvent& event) {
    switch (event.character) {
        // Home and End move both axes at once, whichever bars exist.
        case kKeyHome: SetLocalOrigin({}, true); return true;
        case kKeyEnd: SetLocalOrigin(maxScroll_, true); return true;
        case kKeyPageUp: PageKey(0, kPartPageUp); return true;
        case kKeyPageDown: PageKey(0, kPartPageDown); return true;
        default: return RView::ProcessKeyDown(event);
    }
}

bool RScrollView::ProcessControlKey(REvent& event) {
    const std::int32_t axis = scrollBar_[1] ? 1 : 0;
    switch (event.character) {
        case kKeyHome: SetLocalOrigin({}, true); return true;
        case kKeyEnd: SetLocalOrigin(maxScroll_, true); return true;
        case kKeyPageUp: PageKey(axis, kPartPageUp); return true;
        case kKeyPageDown: PageKey(axis, kPartPageDown); return true;
        default: return RView::ProcessControlKey(event);
    }
}

// ---- The tree -------------------------------------------------------------------------------

void RScrollView::BoundsFromSubviews(bool redraw) {
    RRect all;
    for (std::int32_t i = 1; i <= SubviewCount(); ++i) {
        RRect frame;
        SubviewAt(i)->GetFrameRect(frame);
        all = all.Union(frame);
    }
    // This replaces a size set earlier, including the one read from the resource.
    SetScrollBounds(all.Size(), redraw);
}

void RScrollView::AfterTreeRead(RDocument* document) {
    // The subviews finish first, because their frames are measured below.
    RView::AfterTreeRead(document);
    bool attached = false;
    for (std::int32_t axis = 0; axis < 2; ++axis) {
        if (scrollBarId_[axis] == RFourCharCode(kBlankCode) || scrollBar_[axis] || !Superview()) continue;
        // An identifier the superview does not hold leaves the axis without a bar.
        if (auto* bar = dynamic_cast<RScrollViewScrollBar*>(Superview()->FindViewById(scrollBarId_[axis]))) {
            bar->AttachScrollView(this);
            attached = true;
        }
    }
    BoundsFromSubviews(true);
    if (attached) AdjustScrollBars(false);
}

void RScrollView::AddSubview(RView* view) {
    const std::int32_t before = SubviewCount();
    RView::AddSubview(view);
    // An unchanged count means the base class did not take the view, so its frame must not be
    // used.
    if (SubviewCount() == before) return;
    view->SetScrollBoundsFromFrame(this);
    BoundsFromSubviews(true);
}

void RScrollView::RemoveSubview(RView* view) {
    RView::RemoveSubview(view);
    // While the view is being destroyed, losing subviews must not start new scrolling.
    if (!IsDying()) BoundsFromSubviews(true);
}

void RScrollView::NativeWindowChanged(RNativeWindow* window) {
    RView::NativeWindowChanged(window);
    // DrawTree and SubviewChanged go by this flag. It is set nowhere else, so an erase drawer
    // added later counts from the next change of window.
    paintOutside_ = FindEraseDrawer() ? 0 : 1;
}

void RScrollView::MoveResize(const RRect& frame, bool redraw) {
    const RPoint before = Size();
    RView::MoveResize(frame, redraw);
    // The bars belong to the superview and do not move along by themselves, so they are placed
    // again even when only the location changes.
    AdjustScrollBars(redraw);
    // The maximum depends on the size alone: with content 500, growing from 200 to 300 lowers it
    // from 300 to 200, and a position of 250 is pulled back to 200.
    if (!(Size() == before)) SetScrollBounds(scrollBounds_, true);
}

void RScrollView::SubviewChanged(RView* subview, const RRect& oldFrame, const RRect& newFrame, bool redraw) {
    if (paintOutside_ && Focus(false)) {
        // What was painted beyond the old content, and the new content's edge line.
        const RRect strips[] = {
            {oldFrame.top, oldFrame.right - 1, oldFrame.bottom + 2, oldFrame.right + 2},
            {oldFrame.bottom - 1, oldFrame.left, oldFrame.bottom + 2, oldFrame.right + 2},
            {newFrame.top, newFrame.right, newFrame.bottom + 1, newFrame.right + 1},
            {newFrame.bottom, newFrame.left, newFrame.bottom + 1, newFrame.right + 1},
        };
        // The strips are in local coordinates and must be converted before BoundsFromSubviews,
        // which may change the scroll position.
        for (const RRect& strip : strips) InvalidatePortRect(LocalToPortRect(strip));
    }
    RView::SubviewChanged(subview, oldFrame, newFrame, redraw);
    subview->SetScrollBoundsFromFrame(this);
    BoundsFromSubviews(true);
}

// ---- Drawing --------------------------------------------------------------------------------

void RScrollView::DrawTree(const RRect& area) {
    RView::DrawTree(area);
    if (!paintOutside_ || !Focus(false)) return;
    RColorRGB16 colour;
    EmptyAreaColour(colour);
    RPort* port = DrawingPort();
    const auto line = [&](RPoint from, RPoint to) {
        const RPoint16 a = LocalToPort(from);
        const RPoint16 b = LocalToPort(to);
        port->ResetPen();
        port->DrawLine(a.h, a.v, b.h, b.v);
    };
    // Content narrower than the view means maxScroll is 0 on this axis, so with the position at 0,
    // content and view coordinates agree. With content 150 and view 200, columns 150 to 200 are
    // filled. The edge line comes after the fill, which would cover it.
    if (scrollBounds_.h < Size().h) {
        port->FillRectColor(LocalToPortRect({area.top, scrollBounds_.h, area.bottom, Size().h}), colour.red,
                            colour.green, colour.blue);
        line({0, scrollBounds_.h}, {scrollBounds_.v, scrollBounds_.h});
    }
    if (scrollBounds_.v < Size().v) {
        port->FillRectColor(LocalToPortRect({scrollBounds_.v, area.left, Size().v, area.right}), colour.red,
                            colour.green, colour.blue);
        line({scrollBounds_.v, 0}, {scrollBounds_.v, scrollBounds_.h});
    }
}

void RScrollView::Invalidate() {
    RView::Invalidate();
    // The bars are subviews of the superview, so invalidating this view does not reach them.
    for (RScrollViewScrollBar* bar : scrollBar_)
        if (bar) bar->Invalidate();
}

// ---- Reading ---------------------------------------------------------------------------------

void RScrollView::ReadViewFields(RResourceDataStream& stream) {
    // A failure only goes on: the reader deletes the half-read view once.
    RView::ReadViewFields(stream);
    scrollBarId_[0] = ReadCode(stream);
    scrollBarId_[1] = ReadCode(stream);
    // Bounds and units wait in locals until the frame size is final, since the maximum is computed
    // from it.
    const RPoint bounds = ReadViewExtent(stream);
    const RPoint units = ReadViewExtent(stream);
    std::uint8_t snapVertical = 0;
    std::uint8_t snapHorizontal = 0;
    stream.ReadByte(snapVertical).ReadByte(snapHorizontal);
    barMargins_.top = ReadViewCoordinate(stream);
    barMargins_.left = ReadViewCoordinate(stream);
    barMargins_.bottom = ReadViewCoordinate(stream);
    barMargins_.right = ReadViewCoordinate(stream);
    stream.ReadByte(spareFlag_);

    const RLookAndFeel& look = LookAndFeel();
    const std::int32_t bits = UserLong();
    RPoint location = Location();
    RPoint size = Size();
    // When the 3D look is off, a view with bit 0 set still gets the flat frame if bit 1 is set
    // too.
    if (look.threeD && look.newLook && (bits & 1)) {
        location += {2, 2};
        if (!FindDrawer(RFourCharCode(kScrollFrameTypeCode))) {
            auto* frame = new RScroll3DFrameDrawer;
            if (bits & 4) frame->SetTopEdge(false);
            AddDrawer(frame, kScrollFramePhase, false);
        }
        // This makes up for the shifted location, so the right and bottom edges stay put: {10, 10}
        // with size 100 becomes {12, 12} with size 98, still ending at 110.
        size -= {2, 2};
        // With no horizontal bar below, the frame needs two more pixels at the bottom. The margin
        // grows by the same two, so the vertical bar keeps its length. The test on identifier 0
        // does the same for the right side.
        if (scrollBarId_[1] == RFourCharCode(kBlankCode)) {
            size.v -= 2;
            barMargins_.bottom += 2;
        }
        if (scrollBarId_[0] == RFourCharCode(kBlankCode)) {
            size.h -= 2;
            barMargins_.right += 2;
        }
        // The location moved by 2, so a margin 2 smaller keeps the bar's start in place. Zero
        // stays zero because the 3D frame drawer reads it as a bar that starts at the view's
        // corner.
        if (barMargins_.left != 0) barMargins_.left -= 2;
        if (barMargins_.top != 0) barMargins_.top -= 2;
    } else if (bits & 2) {
        // One row is freed above the content for the flat frame's line; the bottom edge stays
        // where it was.
        location.v += 1;
        if (!FindDrawer(RFourCharCode(kScrollFrameTypeCode)))
            AddDrawer(new RScrollFlatFrameDrawer, kScrollFramePhase, false);
        size.v -= 1;
        if (barMargins_.top != 0) barMargins_.top -= 1;
    }
    SetFrameFields(location, size);
    RPoint topLeft{barMargins_.top, barMargins_.left};
    RPoint bottomRight{barMargins_.bottom, barMargins_.right};
    // The margins are paired into points so that each is scaled along its own axis.
    ScaleToDialogUnits(topLeft);
    ScaleToDialogUnits(bottomRight);
    barMargins_ = {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    SetScrollBounds(bounds, true);
    SetScrollUnits(units, snapHorizontal != 0, snapVertical != 0);
}

// ---- The scroll frames --------------------------------------------------------------------------

RScroll3DFrameDrawer::RScroll3DFrameDrawer() { SetIdentifier(RFourCharCode(kScrollFrameTypeCode)); }

void RScroll3DFrameDrawer::Draw(RView& view, const RRect&) {
    auto* scroller = dynamic_cast<RScrollView*>(&view);
    RRect16 r = ContentPortRect(view);
    RScrollViewScrollBar* horizontal = scroller ? scroller->ScrollBar(1) : nullptr;
    RScrollViewScrollBar* vertical = scroller ? scroller->ScrollBar(0) : nullptr;
    // Bars that start at the view's corner lie inside the frame.
    if (horizontal && scroller->BarMargins().left == 0)
        r.bottom = static_cast<std::int16_t>(r.bottom + horizontal->Size().v);
    // A vertical bar implies that the cast succeeded, so scroller is not null here.
    if (vertical && scroller->BarMargins().top == 0) r.right = static_cast<std::int16_t>(r.right + vertical->Size().h);
    Outset(r);
    const RLookAndFeel& look = LookAndFeel();
    RPort* port = view.DrawingPort();
    const auto pen = [&](const RColorRGB16& c) { port->SetPen(4, 0, 1, c.red, c.green, c.blue); };
    const auto at = [](std::int32_t x) { return static_cast<std::int16_t>(x); };
    // The lines form two nested outlines, shadow and highlight outside, button face and dark
    // shadow one pixel further in. The rectangle's right and bottom are exclusive, hence the -1
    // and -2.
    pen(look.bevelShadow);
    if (topEdge_) port->DrawLine(r.left, r.top, at(r.right - 1), r.top);
    port->DrawLine(r.left, r.top, r.left, at(r.bottom - 1));
    pen(look.bevelHighlight);
    // A side with a bar gets no line, matching ReadViewFields, which frees the extra pixels only
    // where no bar is named.
    if (!horizontal) port->DrawLine(r.left, at(r.bottom - 1), r.right, at(r.bottom - 1));
    if (!vertical) port->DrawLine(at(r.right - 1), r.top, at(r.right - 1), r.bottom);
    pen(look.buttonFace);
    if (!horizontal) port->DrawLine(at(r.left + 1), at(r.bottom - 2), at(r.right - 1), at(r.bottom - 2));
    if (!vertical) port->DrawLine(at(r.right - 2), at(r.top + 1), at(r.right - 2), at(r.bottom - 1));
    pen(look.bevelDarkShadow);
    if (topEdge_) port->DrawLine(at(r.left + 1), at(r.top + 1), at(r.right - 1), at(r.top + 1));
    port->DrawLine(at(r.left + 1), at(r.top + 1), at(r.left + 1), at(r.bottom - 2));
    port->ResetPen();
}

RScrollFlatFrameDrawer::RScrollFlatFrameDrawer() {
    SetPass(0);
    SetIdentifier(RFourCharCode(kScrollFrameTypeCode));
}

void RScrollFlatFrameDrawer::Draw(RView& view, const RRect&) {
    const RRect16 r = ContentPortRect(view);
    RPort* port = view.DrawingPort();
    port->ResetPen();
    // This is the row ReadViewFields freed by moving the view down one pixel, so the line covers
    // no content.
    const auto above = static_cast<std::int16_t>(r.top - 1);
    port->DrawLine(r.left, above, r.right, above);
}
