// RView: the drawing focus and ports, drawing the tree, state decorations and
// invalidation. Drawing and invalidation need the view's native window; a
// view outside any window draws and invalidates nothing, silently.
#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/handlers/behavior.h"
#include "framework/platform/native_ui.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/drawers.h"
#include "framework/views/view.h"

namespace {

// The port of views that are in no window.
RPort* gFallbackPort = nullptr;

constexpr std::int16_t kPlainState = 1;
constexpr std::int16_t kInactiveState = 2;
constexpr std::int16_t kActiveState = 4;
// Changes to the window's hide announcement.
constexpr std::int32_t kChangeHidden = 28;

// Downward means towards plain: 4 to 2, 4 to 1 or 2 to 1. Equal states are neither downward nor
// upward, so ChangeDrawingState draws nothing for them.
bool IsDownward(std::int16_t from, std::int16_t to) {
    return (from == kActiveState && (to == kInactiveState || to == kPlainState)) ||
           (from == kInactiveState && to == kPlainState);
}

bool IsUpward(std::int16_t from, std::int16_t to) {
    return ((from == kPlainState || from == kInactiveState) && to == kActiveState) ||
           (from == kPlainState && to == kInactiveState);
}

// Whether the focus lies on the view or below it.
bool FocusInside(RView& view) { return gFocusedView && (gFocusedView == &view || view.IsAncestorOf(gFocusedView)); }

}  // namespace

// ---- Focus and ports -------------------------------------------------------------

bool RView::Focus(bool setClip) {
    // The focused view returns at once and keeps its present origin and clip, so whatever makes
    // these stale must release the focus first, as SetShown does.
    if (gFocusedView == this) return true;
    if (!FocusSuperview()) return false;
    RNativeWindow* window = NativeWindow();
    if (!window) return false;
    window->SetDrawingOrigin(portOrigin_.h, portOrigin_.v);
    // The clip left by the superview is shifted by the distance between the two origins. With the
    // superview at h 10, v 20 and this view at h 30, v 50, the delta is h 20, v 30.
    RPoint16 delta = portOrigin_;
    if (superview_) delta = {static_cast<std::int16_t>(portOrigin_.h - superview_->portOrigin_.h),
                             static_cast<std::int16_t>(portOrigin_.v - superview_->portOrigin_.v)};
    // Released before gFocusedView changes, because ReleaseFocus does nothing for a view that is
    // not the focused one. After FocusSuperview this is normally the superview.
    if (gFocusedView) gFocusedView->ReleaseFocus();
    gFocusedView = this;
    if (!(delta == RPoint16{})) window->OffsetClip(delta);
    if (setClip) ClipToVisible();
    if (RPort* port = window->DrawingPort()) port->SetViewPoint(portOffset_);
    return true;
}

// The superview is focused with its clip set, so each level narrows the clip it inherits. Without
// a superview the answer is false and Focus gives up.
bool RView::FocusSuperview() { return superview_ ? superview_->Focus(true) : false; }

void RView::ReleaseFocus() {
    if (gFocusedView != this) return;
    Unfocus();
    gFocusedView = nullptr;
}

void RView::ClipToVisible() {
    if (!clipToVisible_ || gFocusedView != this) return;
    if (RNativeWindow* window = NativeWindow()) window->ClipToRect(PortVisibleRect());
}

// The view's own port comes first, then the window's. The fallback is created on first need and
// shared by the views that reach this point; failing to create it raises an error.
RPort* RView::DrawingPort() {
    if (ownPort_) return ownPort_;
    if (RNativeWindow* window = NativeWindow())
        if (RPort* port = window->DrawingPort()) return port;
    if (!gFallbackPort) gFallbackPort = seam::NewPlatformPort();
    RaiseIfNull(gFallbackPort);
    return gFallbackPort;
}

// Leaves the focus where it is: the focused view is measured from its port, others by the stored
// visibleRect_. HasVisibleArea, in contrast, moves the focus to this view.
bool RView::IsVisibleInWindow() {
    if (IsShownInTree() && gFocusedView == this) return !PortVisibleRect().IsEmpty();
    return !visibleRect_.IsEmpty();
}

bool RView::HasVisibleArea() { return IsShownInTree() && Focus(true) && !PortVisibleRect().IsEmpty(); }

// ---- Drawing ------------------------------------------------------------------------

void RView::DrawTree(const RRect& requested) {
    // Focused without clipping to the view, so that the outside drawers of pass 0 can still paint
    // beyond its extent. ClipToVisible narrows the clip after them.
    if (!IsShownInTree() || !Focus(false)) return;
    const RRect area = requested.Intersection(PortToLocalRect(PortVisibleRect()));
    const RRect16 portArea = LocalToPortRect(area);
    RNativeWindow* window = NativeWindow();
    if (!window) RaiseError(kErrNilPointer, 0);
    RRect16 clip;
    // Read before ClipToVisible, so the overlap test below uses the clip as it was before this
    // view narrowed it.
    window->ClipBounds(clip);
    if (drawers_) DrawDrawersOfPass(area, 0);
    ClipToVisible();
    const bool overlaps = !portArea.Intersection(clip).IsEmpty();
    if (overlaps) {
        // With a drawer list, the drawers of pass 1 are run in place of the direct DrawContent
        // call.
        if (drawers_) DrawDrawersOfPass(area, 1);
        else DrawContent(area);
        // The hook gets a copy, so changes it makes through the pointer do not alter the area used
        // for the subviews.
        RRect hookArea = area;
        if (RBehavior* behavior = FirstEnabledBehavior()) behavior->DrawHook(&hookArea);
    }
    // Later subviews cover earlier ones. A subview's outside drawers paint
    // beyond its extent, so its extent grows by their outsets.
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) {
        RView* sub = SubviewAt(i);
        RRect16 grown = sub->PortExtentRect();
        if (sub->drawers_)
            for (const RDrawerList::Entry& entry : sub->drawers_->Entries())
                if (entry.drawer->Pass() == 0) entry.drawer->Outset(grown);
        // With a subview ending at 200 and an outside drawer adding 4, an area covering 201 to 203
        // misses the subview's extent but still meets the grown one, so its border is repainted.
        const RRect part = sub->SuperToLocalRect(area).Intersection(sub->PortToLocalRect(grown));
        if (!part.IsEmpty()) sub->DrawTree(part);
    }
    // Drawing the subviews moved the focus, so it is taken back. The overlays go on last, over the
    // subviews, as a change from plain to the current state.
    if (overlaps && drawers_ && Focus(true)) ChangeDrawingState(area, kPlainState, CurrentDrawingState());
}

void RView::DrawDrawersOfPass(const RRect& area, std::uint8_t pass) {
    if (!drawers_) return;
    // A drawer may change the list it is in: walk a copy.
    const std::vector<RDrawerList::Entry> entries = drawers_->Entries();
    for (const RDrawerList::Entry& entry : entries)
        if (entry.drawer->Pass() == pass) entry.drawer->Draw(*this, area);
}

void RView::ChangeDrawingState(const RRect& area, std::int16_t oldState, std::int16_t newState) {
    if (!drawers_) return;
    const std::vector<RDrawerList::Entry> entries = drawers_->Entries();
    // Overlays come off in the reverse of the order they went on. With drawers A and B, plain to
    // active calls A then B, and active to plain calls B then A.
    if (IsDownward(oldState, newState)) {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->drawer->DrawOverlay(*this, area, oldState, newState);
    } else if (IsUpward(oldState, newState)) {
        for (const RDrawerList::Entry& entry : entries) entry.drawer->DrawOverlay(*this, area, oldState, newState);
    }
}

// The view's own overlays change before those of its subviews. The subviews are told even when
// this view has no drawers or no visible area.
void RView::Activate(bool active) {
    if (drawers_ && HasVisibleArea()) {
        if (active) ChangeDrawingState(visibleRect_, inactiveState_, activeState_);
        else ChangeDrawingState(visibleRect_, activeState_, inactiveState_);
    }
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->Activate(active);
}

void RView::DrawNow() {
    if (NativeWindow()) DrawTree(Extent());
}

// Passed up the superviews; a view without one does nothing here.
void RView::UpdateNow() {
    if (superview_) superview_->UpdateNow();
}

bool RView::HasPendingUpdate() { return superview_ ? superview_->HasPendingUpdate() : false; }

void RView::EraseArea(const RRect16& portRect) {
    if (RDrawer* eraser = FindEraseDrawer()) eraser->Draw(*this, PortToLocalRect(portRect));
}

// Without an erase drawer that has a colour, the background counts as white.
RColorRGB16 RView::BackgroundColor() {
    if (auto* eraser = dynamic_cast<REraseDrawer*>(FindEraseDrawer())) return eraser->Colour();
    return {0xFFFF, 0xFFFF, 0xFFFF};
}

// ---- Invalidation ------------------------------------------------------------------

void RView::Invalidate() {
    if (IsVisibleInWindow()) InvalidateLocalRect(Extent());
}

// Only the part inside visibleRect_ is marked, so a rectangle wholly outside it returns before the
// focus is moved.
void RView::InvalidateLocalRect(const RRect& rect) {
    const RRect visible = rect.Intersection(visibleRect_);
    if (visible.IsEmpty()) return;
    InvalidatePortRect(LocalToPortRect(visible));
}

void RView::InvalidatePortRect(const RRect16& rect) {
    if (!Focus(true)) return;
    if (RNativeWindow* window = NativeWindow()) window->MarkDirty(rect);
}

// Unlike InvalidatePortRect, this raises an error outside a window and does not take the focus
// itself.
void RView::ValidatePortRect(const RRect16& rect) {
    RNativeWindow* window = NativeWindow();
    if (!window) RaiseError(kErrNilPointer, 0);
    window->MarkClean(rect);
}

// Both frames are in the superview's coordinates, so the superview does the invalidating.
void RView::InvalidateMove(const RRect& oldFrame, const RRect& newFrame) {
    if (!superview_ || !FocusSuperview()) return;
    const RRect16 a0 = superview_->LocalToPortRect(oldFrame);
    const RRect16 b0 = superview_->LocalToPortRect(newFrame);
    RRect16 a = a0;
    RRect16 b = b0;
    if (drawers_)
        for (const RDrawerList::Entry& entry : drawers_->Entries()) {
            if (entry.drawer->Pass() != 0) continue;
            // Each drawer grows a fresh copy of the frame and the results are united, so outsets
            // of 3 and 5 give 5, not 8.
            RRect16 grownA = a0;
            RRect16 grownB = b0;
            entry.drawer->Outset(grownA);
            entry.drawer->Outset(grownB);
            a = a.Enclosing(grownA);
            b = b.Enclosing(grownB);
        }
    // When the top left corner moves, the whole content shifts, so the old and new areas are
    // repainted together.
    if (a0.top != b0.top || a0.left != b0.left) {
        superview_->InvalidatePortRect(a.Enclosing(b));
        return;
    }
    const std::int16_t bottom = std::max(a.bottom, b.bottom);
    const std::int16_t right = std::max(a.right, b.right);
    // With the corner fixed, only the strips between the old and new edges are marked. Growing
    // from right 100 to 140 at height 50, without outside drawers, marks top 0, left 100, bottom
    // 50, right 140. The inner edge comes from the ungrown frames, so an old border there is
    // repainted too.
    if (b0.right > a0.right) superview_->InvalidatePortRect({b.top, a0.right, bottom, b.right});
    else if (b0.right < a0.right) superview_->InvalidatePortRect({b.top, b0.right, bottom, a.right});
    if (b0.bottom > a0.bottom) superview_->InvalidatePortRect({a0.bottom, b.left, b.bottom, right});
    else if (b0.bottom < a0.bottom) superview_->InvalidatePortRect({b0.bottom, b.left, a.bottom, right});
}

void RView::SetShown(bool shown, bool redraw) {
    if ((shown_ != 0) == shown) return;
    if (redraw) {
        // Shown for a moment, so that the old area is repainted.
        shown_ = 1;
        Invalidate();
    }
    // Comes after Invalidate, which may itself take the focus. The focused view may be a
    // descendant, and keeping it would let Focus return early with the old clip.
    if (FocusInside(*this)) gFocusedView->ReleaseFocus();
    shown_ = shown ? 1 : 0;
    if (redraw) InvalidateDrawerAreas();
}

// Only passes the call down; shown_ is changed by SetShown.
void RView::Show() {
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->Show();
}

// The announcement goes out before the subviews hear of it.
void RView::Hide() {
    Changed(kChangeHidden, this);
    for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->Hide();
}

// A view already in the wanted state returns first, so propagation stops there and its subviews
// are left as they are. Subviews are not redrawn one by one, since invalidating this view covers
// the area they show within it.
void RView::SetDimmed(bool dimmed, bool redraw, bool propagate) {
    if ((dimmed_ != 0) == dimmed) return;
    dimmed_ = dimmed ? 1 : 0;
    if (propagate)
        for (std::int32_t i = 1; i <= subviews_.Count(); ++i) SubviewAt(i)->SetDimmed(dimmed, false, propagate);
    if (redraw) Invalidate();
}

// There is no test for an unchanged state, so redraw invalidates even then.
void RView::SetEnabled(bool enabled, bool redraw) {
    REventHandler::SetEnabled(enabled);
    if (redraw) Invalidate();
}
