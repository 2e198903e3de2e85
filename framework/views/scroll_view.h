// RScrollView: a view whose subviews form a content area larger than itself.
// The scroll position is the view's local origin: the content coordinates
// shown at its top-left corner, between {0, 0} and maxScroll (max(0, content
// size - view size) on each axis). Axis 0 is vertical and axis 1 horizontal,
// as for size determiners; the bar of axis 0 is the vertical bar.
//
// Scroll bars (RScrollViewScrollBar) are subviews of the superview, found by
// identifier after the tree is read; scroll views that share a bar scroll
// together along that bar's axis only. The scroll view deletes its bars when
// it dies (a bar detaches itself from every scroll view as it goes).
//
// Snapping: with snapToUnit on an axis, positions reached by the bars, the
// keys and RevealRect are whole units, except maxScroll itself.
//
// Scrolling moves the pixels in the native window while the delta lies
// within +-32752; beyond, the visible area is marked dirty instead.
//
// View resource fields after the view's (big-endian): bar identifiers of
// axis 0 and 1 (codes), content size (v, h), units (v, h), snapToUnit of axis
// 0 and of axis 1 (u8 each), bar margins (top, left, bottom, right), spare
// flag (u8). Bit 0 of userLong asks for the 3D frame (bit 2: without its top
// edge) under the 3D look with separators, bit 1 for the flat frame.
#pragma once

#include <cstdint>

#include "framework/views/drawers.h"
#include "framework/views/view.h"

class RScrollViewScrollBar;

inline constexpr std::uint32_t kScrollViewTypeCode = FourCharCode("scrl");
inline constexpr std::uint32_t kScrollFrameTypeCode = FourCharCode("sfrm");
inline constexpr std::int8_t kScrollFramePhase = 95;
// The largest delta the native window scrolls by moving pixels.
inline constexpr std::int32_t kMaxPixelScroll = 32752;
// The gray of RScrollViewGray's empty area.
inline constexpr std::uint16_t kEmptyAreaGray = 0xC000;

class RScrollView : public RView {
public:
    // Clips its drawing to its visible area.
    RScrollView();
    // Deletes the horizontal bar, then the vertical one.
    ~RScrollView() override;

    // ---- Own operations.
    // A new bar in the superview at {0, 0}, 16 thick, attached to this view.
    virtual void MakeScrollBar(std::int32_t axis);
    // Each bar just outside the far edge, overlapping the frame line by one
    // pixel at each end, as the bar margins say.
    virtual void AdjustScrollBars(bool redraw);
    // maxScroll follows; a position beyond it is lowered.
    virtual void SetScrollBounds(RPoint bounds, bool redraw);
    virtual void SetScrollUnits(RPoint units, bool snapHorizontal, bool snapVertical);
    // Nil detaches the axis.
    virtual void SetScrollBar(RScrollViewScrollBar* bar, std::int32_t axis);
    virtual void ScrollPixels(RPoint delta, bool deferUpdate);
    // Clamped to 0..maxScroll on each axis.
    virtual void ScrollBy(RPoint delta, bool redraw, bool updateFirst);
    // The amount of an arrow (20, 21) or page (22, 23) step, which every
    // linked scroll view scrolls by along the axis.
    virtual std::int32_t ScrollByPart(std::int32_t axis, std::int16_t part);
    // Scrolls the axis to the value (rounded to the unit when snapping);
    // answers rounded - value.
    virtual std::int32_t ScrollToValue(std::int32_t axis, std::int32_t value);
    virtual void ScrollLinked(RPoint delta, bool redraw, bool moveBars, bool updateFirst);
    // The automatic scroll for a point (local) outside the extent: rounded to
    // the unit, at least one unit, at most what is left.
    virtual void AutoScrollDelta(RPoint point, RPoint& delta);
    // The look-and-feel's view background.
    virtual void EmptyAreaColour(RColorRGB16& colour);

    // ---- What the scroll view changes of the view.
    // Home (1), End (4), Page Up (11) and Page Down (12) on the vertical axis.
    bool ProcessKeyDown(REvent& event) override;
    // The page keys on the horizontal bar when there is one, else the vertical.
    bool ProcessControlKey(REvent& event) override;
    std::uint32_t TypeCode() override { return kScrollViewTypeCode; }
    // Finds the bars by identifier, takes the content bounds from the subviews.
    void AfterTreeRead(RDocument* document) override;
    // The point is the new scroll position itself.
    void SetLocalOrigin(RPoint point, bool redraw) override;
    void AddSubview(RView* view) override;
    void RemoveSubview(RView* view) override;
    // paintOutside: no background drawer, so the view paints beyond the content.
    void NativeWindowChanged(RNativeWindow* window) override;
    void MoveResize(const RRect& frame, bool redraw) override;
    void SubviewChanged(RView* subview, const RRect& oldFrame, const RRect& newFrame, bool redraw) override;
    void DrawTree(const RRect& area) override;
    void Invalidate() override;
    void RevealRect(const RRect& rect, RPoint minimum, bool redraw) override;
    RScrollView* FindScroller(bool) override { return this; }
    void ReadViewFields(RResourceDataStream& stream) override;

    // ---- Fields.
    RPoint ScrollPosition() const { return LocalOrigin(); }
    RPoint ScrollBounds() const { return scrollBounds_; }
    RPoint MaxScroll() const { return maxScroll_; }
    RPoint ScrollUnit() const { return scrollUnit_; }
    bool SnapsToUnit(std::int32_t axis) const { return snapToUnit_[axis] != 0; }
    RScrollViewScrollBar* ScrollBar(std::int32_t axis) const { return scrollBar_[axis]; }
    RFourCharCode ScrollBarId(std::int32_t axis) const { return scrollBarId_[axis]; }
    const RRect& BarMargins() const { return barMargins_; }
    void SetBarMargins(const RRect& margins) { barMargins_ = margins; }
    bool PaintsOutside() const { return paintOutside_ != 0; }
    bool SpareFlag() const { return spareFlag_ != 0; }

private:
    // The scroll views that move with this one (this one alone without bars).
    void CollectLinked(RPtrList& linked);
    // Only the axes whose bar the member shares with this view.
    RPoint LinkedDelta(RScrollView& member, RPoint delta);
    void BoundsFromSubviews(bool redraw);
    // The page keys: ScrollByPart on the axis, handed to its bar.
    void PageKey(std::int32_t axis, std::int16_t part);

    RRect barMargins_;
    RPoint scrollBounds_;
    RPoint maxScroll_;
    RScrollViewScrollBar* scrollBar_[2] = {nullptr, nullptr};
    RFourCharCode scrollBarId_[2] = {RFourCharCode(FourCharCode("    ")), RFourCharCode(FourCharCode("    "))};
    RPoint scrollUnit_{16, 16};
    std::uint8_t snapToUnit_[2] = {0, 0};
    std::uint8_t spareFlag_ = 1;
    std::uint8_t paintOutside_ = 0;
};

// A scroll view whose empty area is gray 0xC000.
class RScrollViewGray : public RScrollView {
public:
    void EmptyAreaColour(RColorRGB16& colour) override { colour = {kEmptyAreaGray, kEmptyAreaGray, kEmptyAreaGray}; }
};

// The 3D frame around a scroll view (and its bars when they start at the
// view's corner); topEdge off leaves the top line out.
class RScroll3DFrameDrawer final : public RFrameDrawer {
public:
    RScroll3DFrameDrawer();
    std::uint32_t TypeCode() override { return kScrollFrameTypeCode; }
    void Draw(RView& view, const RRect& area) override;
    bool TopEdge() const { return topEdge_ != 0; }
    void SetTopEdge(bool on) { topEdge_ = on ? 1 : 0; }

private:
    std::uint8_t topEdge_ = 1;
};

// The flat frame: one line above the content.
class RScrollFlatFrameDrawer final : public RDrawer {
public:
    RScrollFlatFrameDrawer();
    std::uint32_t TypeCode() override { return kScrollFrameTypeCode; }
    void Draw(RView& view, const RRect& area) override;
};
