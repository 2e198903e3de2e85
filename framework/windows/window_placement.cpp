// RWindow: showing, moving and sizing, centring, staggering, keeping on
// screen, zoom, size limits, floating and window states.
//
// The window's frame (location and size) is its place on the desktop; the
// native window gets it whenever the follow flag is set (ResizeTo and MoveTo,
// which answer the native window's own moves, clear it meanwhile).
#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/handlers/application.h"
#include "framework/seams.h"
#include "framework/windows/window.h"
#include "framework/windows/workspaces.h"

namespace {

RRect16 Desktop() {
    RRect16 desktop;
    seam::GetDesktopBounds(desktop);
    return desktop;
}

RPoint TopLeft(const RRect16& r) { return {r.top, r.left}; }

}  // namespace

// Records wishes that Show acts on later. The marks for placement already done
// (centredHorizontally_, centredVertically_, placedByStagger_) are left alone, so asking again for
// an axis that was centred does not make Show centre it again.
void RWindow::SetPlacementFlags(bool stagger, bool keepOnScreen, bool centreH, bool centreV) {
    staggerOnFirstShow_ = stagger ? 1 : 0;
    keepOnScreenOnFirstShow_ = keepOnScreen ? 1 : 0;
    centreHorizontally_ = centreH ? 1 : 0;
    centreVertically_ = centreV ? 1 : 0;
}

// ---- Showing ---------------------------------------------------------------------------

void RWindow::Show() {
    if (IsShownInTree()) return;
    if (!native_) CreateNativeWindow();
    RaiseIfNull(native_.get());
    SetSize(Size(), false);
    // The frame takes over the position the native window really got. MoveTo clears the follow
    // flag meanwhile, so the position is not sent back to it.
    MoveTo(TopLeft(native_->Attributes().bounds));
    if (firstShowHook_) FirstShowHook();
    if ((centreHorizontally_ && !centredHorizontally_) || (centreVertically_ && !centredVertically_))
        Center(centreHorizontally_ != 0, centreVertically_ != 0, IsModal());
    // The window is brought on screen before staggering, so the search starts from a reachable
    // place, and once more afterwards, since staggering may have moved it.
    if (staggerOnFirstShow_ && !placedByStagger_) {
        if (keepOnScreenOnFirstShow_) KeepOnScreen(false);
        Stagger();
    }
    if (keepOnScreenOnFirstShow_) KeepOnScreen(false);
    if (HasPendingUpdate()) UpdateVisibleArea();
    SetShown(true, true);
    RView::Show();
    if (native_) native_->UpdateNow();
}

// ---- Moving and sizing ---------------------------------------------------------------

void RWindow::MoveResize(const RRect& frame, bool redraw) {
    // The grow box is invalidated at its old corner before the change and at its new corner after
    // it; without the first call the old box could stay on screen.
    const bool growBox = attributes_.resizable && redraw;
    if (growBox) InvalidateGrowBox();
    RView::MoveResize(frame, redraw);
    if (growBox) InvalidateGrowBox();
    // While the follow flag is clear, or before a native window exists, the bounds are only
    // remembered in savedBounds_.
    if (native_ && followNative_) native_->MoveAndSize(FrameRect16());
    else savedBounds_ = FrameRect16();
}

void RWindow::RecalcFrame(RRect& frame) {
    RView::RecalcFrame(frame);
    RApplication* application = Application();
    if (!application) return;
    // Determiner 1 governs the width and 0 the height. A window sized from its superview fills the
    // application's frame client area; with no application the inherited result stands.
    if (SizeDeterminer(1) == kSizeFromSuperview) frame.right = frame.left + application->FrameClientWidth();
    if (SizeDeterminer(0) == kSizeFromSuperview) frame.bottom = frame.top + application->FrameClientHeight();
}

void RWindow::SetSizeInPlace(RPoint size) {
    // Sets the frame fields directly instead of going through MoveResize, so releasing the focus
    // and updating the visible area have to be done here by hand.
    SetFrameFields(Location(), size);
    ReleaseFocus();
    UpdateVisibleArea();
    if (native_ && followNative_) native_->MoveAndSize(FrameRect16());
    else savedBounds_ = FrameRect16();
}

void RWindow::MoveResizeFromNative(const RRect& frame) {
    // The native window has these bounds already: nothing is pushed back.
    const std::uint8_t follow = followNative_;
    // The earlier value is put back rather than a plain 1, so a nested call does not switch
    // following on again for the outer one. The failure path restores it before raising the error
    // again.
    followNative_ = 0;
    RGuarded([&] { MoveResize(frame, true); },
             [&](RFailureFrame& failure) {
                 followNative_ = follow;
                 RaiseError(failure.error, failure.message);
             });
    followNative_ = follow;
}

void RWindow::ResizeTo(RPoint size) {
    const RPoint at = Location();
    MoveResizeFromNative({at.v, at.h, at.v + size.v, at.h + size.h});
}

void RWindow::MoveTo(RPoint point) {
    const RPoint size = Size();
    MoveResizeFromNative({point.v, point.h, point.v + size.v, point.h + size.h});
}

void RWindow::ZoomCommand(std::int16_t code) {
    if (code == kZoomOut) {
        // The new size is the inset placement area, cut down to the maximum in sizeLimits_: room
        // for 560 with a limit of 400 gives 400. The size is read back into zoomedSize_ only after
        // the window has been moved fully into view.
        RRect16 area = PlacementArea(false);
        area.Inset({kKeepOnScreenInset, kKeepOnScreenInset});
        zoomBefore_ = Size();
        const RPoint16 room = area.Size();
        ResizeTo({std::min<std::int32_t>(room.v, sizeLimits_.bottom), std::min<std::int32_t>(room.h, sizeLimits_.right)});
        KeepOnScreen(true);
        zoomedSize_ = Size();
    } else if (code == kZoomBack) {
        // Only the size is restored, not the position. A zero size means there was no zoom out to
        // undo.
        if (!(zoomBefore_ == RPoint{})) ResizeTo(zoomBefore_);
    }
}

// ---- Placement ---------------------------------------------------------------------------

RRect16 RWindow::PlacementArea(bool) {
    // A window that can float but is docked at present is placed like a document window, inside
    // the MDI client area. If its frame does not touch that area at all, the desktop is used
    // instead. The parameter is ignored.
    const bool asDocument = attributes_.kind == kDocumentWindowKind ||
                            (attributes_.kind == kFloatingWindowKind && attributes_.togglesFloating && !attributes_.floating);
    if (!asDocument) return Desktop();
    RRect16 client;
    seam::GetMDIClientRect(client);
    return FrameRect16().Overlaps(client) ? client : Desktop();
}

void RWindow::KeepOnScreen(bool whole) {
    if (!native_ || native_->ZoomState() == kShowIconic) return;
    const RRect16 area = PlacementArea(whole);
    RRect16 inner = area;
    inner.Inset({kKeepOnScreenInset, kKeepOnScreenInset});
    const RPoint at = Location();
    const RPoint size = Size();
    RPoint moved = at;
    // With whole set, the far edge must lie inside the area; otherwise the top left corner is
    // enough. With a right border of 800, a window at 600 that is 300 wide is moved only when
    // whole is set. The outer area decides whether to move, the inset one where to, so a window
    // close to the border but inside it stays put.
    if (at.h < area.left) moved.h = inner.left;
    else if ((whole ? at.h + size.h : at.h) > area.right) moved.h = whole ? inner.right - size.h : inner.right;
    if (at.v < area.top) moved.v = inner.top;
    else if ((whole ? at.v + size.v : at.v) > area.bottom) moved.v = whole ? inner.bottom - size.v : inner.bottom;
    if (!(moved == at)) MoveToPoint(moved, true);
}

void RWindow::Center(bool horizontally, bool vertically, bool) {
    // The marks are set on any call, so centring a window directly also satisfies Show for that
    // axis.
    if (horizontally) centredHorizontally_ = 1;
    if (vertically) centredVertically_ = 1;
    const RRect16 area = PlacementArea(false).Intersection(Desktop());
    const RPoint16 room = area.Size();
    RPoint at = Location();
    const RPoint size = Size();
    if (horizontally) at.h = (room.h - size.h) / 2;
    if (vertically) at.v = (room.v - size.v) / 2;
    MoveToPoint(at, false);
}

void RWindow::Stagger() {
    // A place counts as taken when another listed window that is not floating has its corner
    // within about 15 units: with this window at (100, 100), one at (110, 95) is in the way. Each
    // try then steps diagonally. When the stepped frame would leave the area, the window goes back
    // to its starting height, one step further right each time. After kStaggerTries it stays where
    // it is.
    RPoint home = Location();
    for (std::int32_t i = 0; i < kStaggerTries; ++i) {
        const RPoint at = Location();
        const RRect square{at.v - 15, at.h - 15, at.v + 15, at.h + 15};
        bool taken = false;
        if (gWindowList)
            for (std::int32_t w = 1; w <= gWindowList->Count() && !taken; ++w) {
                auto* other = static_cast<RWindow*>(gWindowList->At(w));
                taken = other != this && !other->IsFloating() && square.ContainsPoint(other->Location());
            }
        if (!taken) return;
        // Set only when the window had to move. One that found its place free at once is looked at
        // again on its next Show.
        placedByStagger_ = 1;
        RRect frame;
        GetFrameRect(frame);
        frame += RPoint{kStaggerStep, kStaggerStep};
        RRect area;
        area.SetFromRect16(PlacementArea(false));
        if (area.ContainsRect(frame)) {
            MoveToPoint({frame.top, frame.left}, false);
        } else {
            home.h += kStaggerStep;
            MoveToPoint(home, false);
        }
    }
}

void RWindow::SetSizeLimits(RPoint minimum, RPoint maximum) {
    // Order is minimum height, minimum width, maximum height, maximum width. A maximum below the
    // minimum is raised to it: minimum 200 with maximum 100 gives 200 for both. The current size
    // is not adjusted here.
    sizeLimits_ = {ClampToShort(minimum.v), ClampToShort(minimum.h), ClampToShort(std::max(minimum.v, maximum.v)),
                   ClampToShort(std::max(minimum.h, maximum.h))};
}

void RWindow::SetSizeLimitsRect(const RRect16& limits) {
    SetSizeLimits({limits.top, limits.left}, {limits.bottom, limits.right});
}

// ---- Floating, show states and window states ----------------------------------------

void RWindow::SetFloating(bool floating) {
    if (!attributes_.togglesFloating || (attributes_.floating != 0) == floating) return;
    if (floating) {
        // Floating forces the window to act while inactive; the previous setting is kept and comes
        // back when floating ends.
        rememberedActsWhileInactive_ = actsWhileInactive_;
        actsWhileInactive_ = 1;
    } else {
        actsWhileInactive_ = rememberedActsWhileInactive_;
    }
    if (native_) native_->SetFloatingState(floating);
    // Must precede KeepOnScreen, whose placement area depends on this flag.
    attributes_.floating = floating ? 1 : 0;
    KeepOnScreen(false);
}

void RWindow::SetShowState(std::int16_t state, bool) {
    savedShowState_ = state;
    if (native_ && followNative_) native_->SetZoomState(state);
}

std::int16_t RWindow::GetShowState() { return native_ ? native_->ZoomState() : savedShowState_; }

void RWindow::CaptureWindowState(RWindowState& state) {
    state.attributes.floating = attributes_.floating;
    state.attributes.bounds = FrameRect16();
    // Floating bounds are stored relative to the zoomed frame's origin: top 120 with an origin of
    // 20 is saved as 100. ApplyWindowState adds the origin back.
    if (attributes_.floating) {
        RPoint16 origin;
        seam::GetZoomedFrameOrigin(origin);
        state.attributes.bounds.Offset(static_cast<std::int16_t>(-origin.h), static_cast<std::int16_t>(-origin.v));
    }
    state.attributes.showState = GetShowState();
}

void RWindow::ApplyWindowState(const RWindowState& state) {
    const bool wasFloating = attributes_.floating != 0;
    // Floating is settled first because it decides how the stored position is read below.
    if (attributes_.togglesFloating) SetFloating(state.attributes.floating != 0);
    RPoint16 size = state.attributes.bounds.Size();
    size.v = std::max(size.v, sizeLimits_.top);
    size.h = std::max(size.h, sizeLimits_.left);
    // A zoomed state without a native window ignores the stored bounds and gets a fixed place and
    // size.
    if (state.attributes.showState == kShowZoomed && !native_) {
        MoveToPoint({50, 50}, false);
        if (attributes_.resizable) SetSize({300, 400}, false);
    } else {
        // The window goes to the normal state before the bounds are applied; the stored show state
        // follows once they are set.
        SetShowState(kShowNormal, true);
        RPoint at = TopLeft(state.attributes.bounds);
        if (attributes_.floating) {
            RPoint16 origin;
            seam::GetZoomedFrameOrigin(origin);
            at += RPoint{origin.v, origin.h};
        }
        MoveToPoint(at, false);
        if (attributes_.resizable) SetSize({size.v, size.h}, false);
    }
    SetShowState(state.attributes.showState, true);
    KeepOnScreen(false);
    if (wasFloating != (attributes_.floating != 0)) Invalidate();
}
