// Dockable windows: their placement for a side, the native docked state,
// showing and hiding, the drag trackers, the toolbar windows' sizes, the
// toolbars dialog and the window of the start.
#include <algorithm>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "core/resource_file.h"
#include "framework/handlers/application.h"
#include "framework/platform/bevels.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/windows/docking.h"

KESTRIN_REGISTER_CLASS(RDockableWindow, "TDockableWindow");
KESTRIN_REGISTER_CLASS(RDockableWindow, "RDockableWindow");
KESTRIN_REGISTER_CLASS(RResizableDockableWindow, "RResizableDockableWindow");
KESTRIN_REGISTER_CLASS(RSimpleToolbarWindow, "RSimpleToolbarWindow");
KESTRIN_REGISTER_CLASS(RStatusBarWindow, "RStatusBarWindow");
KESTRIN_REGISTER_CLASS(RToolbarListView, "RToolbarListView");

namespace {

constexpr std::int16_t kMinimumDockableSize = 23;
constexpr std::int32_t kFloatingOrigin = 25;
constexpr std::int16_t kFlowSpacing = 4;
constexpr std::int32_t kFlowAttempts = 4;
constexpr std::int16_t kEmptyOutlineWidth = 100;
// A floating outline shows the caption above the window too.
constexpr std::int32_t kCaptionAllowance = 20;
constexpr std::uint16_t kControlKeyBit = 1;
// The pen of the drag outline: inverting, dotted, one unit wide.
constexpr std::int16_t kInvertPenMode = 3;
constexpr std::int16_t kDottedPenStyle = 2;

// RPoint and RRect put the vertical value first, RPoint16 the horizontal one, so check the order
// of the braces in each conversion.
RRect FrameOf(RView& view) {
    const RPoint at = view.Location();
    const RPoint size = view.Size();
    return {at.v, at.h, at.v + size.v, at.h + size.h};
}

RRect16 Rect16Of(RView& view) { return FrameOf(view).ToRect16(); }

// The moves of several native windows repaint the frame once.
template <class Body>
void InWindowPosBatch(Body body) {
    // The failure handler ends the batch before raising again, so each begin has its end on both
    // paths; the end below serves the normal one.
    seam::BeginWindowPosBatch();
    RGuarded(body, [](RFailureFrame& failure) {
        seam::EndWindowPosBatch();
        RaiseError(failure.error, failure.message);
    });
    seam::EndWindowPosBatch();
}

}  // namespace

// ---- The dockable window -------------------------------------------------------------------

RDockableWindow::RDockableWindow() {
    DockManager().Add(*this);
    // A window read from a resource takes the flag from its closable attribute again.
    SetInWorkspace(false);
    SetFloatingFrameFlag(true);
}

RDockableWindow::~RDockableWindow() {
    // Asks the global, not DockManager(), which would build a new manager if the old one is
    // already gone.
    if (gDockManager) gDockManager->Remove(*this);
    if (gStartDockWindow == this) gStartDockWindow = nullptr;
}

void RDockableWindow::AfterTreeRead(RDocument* document) {
    RFloatWindow::AfterTreeRead(document);
    const RRect16 limits = SizeLimits();
    SetSizeLimitsRect({kMinimumDockableSize, kMinimumDockableSize, limits.bottom, limits.right});
}

bool RDockableWindow::TakesPartInLayout() {
    if (side_ < kDockLeft || side_ > kDockBottom) return false;
    // dockedAndShown_ counts before the tree says shown: SetShown lays out the bands before it
    // calls the base, and without the flag the window would get no place in that layout.
    return dockedAndShown_ || IsShownInTree();
}

void RDockableWindow::PlainMoveResize(const RRect& frame, bool redraw) { RFloatWindow::MoveResize(frame, redraw); }

// Works in three ways. During a switch of the native parent only the view's frame is updated;
// during a fit the window moves without being fitted again; otherwise a changed size rearranges
// the content for the present side, and a floating window records its new frame.
void RDockableWindow::MoveResize(const RRect& frame, bool redraw) {
    if (reparenting_) {
        RView::MoveResize(frame, redraw);
        return;
    }
    if (fitting_) {
        PlainMoveResize(frame, redraw);
        return;
    }
    const RPoint before = Size();
    PlainMoveResize(frame, redraw);
    if (!(Size() == before)) {
        RPoint16 size{ClampToShort(Size().h), ClampToShort(Size().v)};
        // Applying makes FitSizeForSide arrange the content and then call SetSizeWithoutFit with
        // the size passed in; fitting_ is set there, which keeps this call from recurring without
        // end.
        FitSizeForSide(*this, DockSideLayoutMode(side_), size, true);
        Invalidate();
    }
    if (side_ == kDockFloating) {
        floatingBounds_ = FrameOf(*this);
        // An empty frame is kept as floating but not as normal, so the last usable size stays
        // available to FitSizeForSide.
        if (!floatingBounds_.IsEmpty()) normalBounds_ = floatingBounds_;
    }
}

void RDockableWindow::SetSize(RPoint size, bool redraw) {
    const RPoint at = Location();
    MoveResize({at.v, at.h, at.v + size.v, at.h + size.h}, redraw);
}

void RDockableWindow::SetSizeWithoutFit(RPoint size) {
    const RPoint at = Location();
    // The former value is restored rather than zero, so a nested call does not end the outer fit
    // early.
    const std::uint8_t was = fitting_;
    fitting_ = 1;
    RGuarded([&] { PlainMoveResize({at.v, at.h, at.v + size.v, at.h + size.h}, false); },
             [&](RFailureFrame& failure) {
                 fitting_ = was;
                 RaiseError(failure.error, failure.message);
             });
    fitting_ = was;
}

void RDockableWindow::DrawTree(const RRect& area) {
    RFloatWindow::DrawTree(area);
    if (IsDocked()) DrawDockedFrame();
}

void RDockableWindow::DrawDockedFrame() {
    RPort* port = DrawingPort();
    if (!port || !Focus(true)) return;
    const RLookAndFeel& look = LookAndFeel();
    DrawBevel(*port, PortExtentRect(), false, look.bevelHighlight, look.bevelLight, look.bevelShadow,
              look.bevelShadow, false);
}

void RDockableWindow::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    RFloatWindow::ClickHook(point, event, extra);
    if (event && event->clickCount >= 2) {
        ToggleDocked();
        return;
    }
    RApplication* application = Application();
    if (!application) return;
    RPoint16 screen{ClampToShort(point.h), ClampToShort(point.v)};
    if (event) screen = event->globalWhere;
    else if (RNativeWindow* native = NativeWindow()) native->LocalToScreen(screen);
    application->QueueCommand(new RDockTracker(*this, {screen.v, screen.h}));
}

void RDockableWindow::ToggleDocked() {
    // lastSide_ is set on docking and kept while floating, so a second toggle brings the window
    // back to the side it left.
    InWindowPosBatch([&] { SetDockSide(IsDocked() ? kDockFloating : lastSide_, true); });
}

// Showing or hiding also docks or undocks the native window. The base comes last in a real change,
// so IsShownInTree still gives the old answer during the steps before it.
void RDockableWindow::SetShown(bool shown, bool redraw) {
    if (shown == IsShownInTree()) {
        RFloatWindow::SetShown(shown, redraw);
        return;
    }
    dockedAndShown_ = shown ? 1 : 0;
    const std::int16_t saved = side_;
    if (shown) {
        // PlaceForSide docks only a window that has its native part, so that must exist first.
        if (!NativeWindow()) CreateNativeWindow();
        RaiseIfNull(NativeWindow());
        side_ = -1;
        SetDockSide(saved, redraw);
    } else {
        // Hidden first, so that the trip to the floating state does not show.
        if (RNativeWindow* native = NativeWindow()) native->SetShowState(false, ShowsWithActivation());
        side_ = -1;
        SetDockSide(kDockFloating, redraw);
        // The side comes back after the undocking, so that the next show, and a saved layout,
        // still find it.
        side_ = saved;
        Attributes().dockedWhenShown = side_ != kDockFloating ? 1 : 0;
    }
    RFloatWindow::SetShown(shown, redraw);
}

void RDockableWindow::SetDockSide(std::int16_t side, bool relayout) { DockManager().Dock(*this, side, relayout); }

void RDockableWindow::SetNativeDocked(bool docked) {
    RNativeWindow* native = NativeWindow();
    if (!native) return;
    // While this is set, a MoveResize arriving from the switch touches the view's frame alone. It
    // is cleared on failure too; left set, it would cut off later moves from the window's own
    // handling.
    reparenting_ = 1;
    RGuarded([&] { native->SwitchParent(docked); },
             [&](RFailureFrame& failure) {
                 reparenting_ = 0;
                 RaiseError(failure.error, failure.message);
             });
    reparenting_ = 0;
}

// The window's half of RDockManager::Dock. A visible native window is hidden during the change of
// parent and shown again without activation. The size and offset count only for a docked side; a
// floating window uses its own frame.
void RDockableWindow::PlaceForSide(std::int16_t side, RPoint offset, RPoint16 size) {
    side_ = side;
    Attributes().dockedWhenPlaced = side != kDockFloating ? 1 : 0;
    RNativeWindow* native = NativeWindow();
    const bool wasShown = native && native->IsVisible();
    if (wasShown) native->SetShowState(false, false);
    if (side == kDockFloating) {
        SetNativeDocked(false);
        // First time afloat: the fitted size is placed at the fixed origin, so 200 wide and 60
        // high gives top 25, left 25, bottom 85, right 225.
        if (floatingBounds_.IsEmpty()) {
            RPoint16 fitted{ClampToShort(Size().h), ClampToShort(Size().v)};
            FitSizeForSide(*this, kLayoutFloating, fitted, false);
            floatingBounds_ = {kFloatingOrigin, kFloatingOrigin, kFloatingOrigin + fitted.v,
                               kFloatingOrigin + fitted.h};
        }
        MoveResize(floatingBounds_, true);
    } else if (native) {
        // Without a native window only the side is noted; SetShown creates the window and docks it
        // later.
        SetNativeDocked(true);
        MoveResize({offset.v, offset.h, offset.v + size.v, offset.h + size.h}, false);
        lastSide_ = side;
    }
    if (wasShown) native->SetShowState(true, false);
}

// Fits the window to its present side at its present corner, then derives the floating frame from
// the result. That frame starts at the fixed origin again, so an earlier floating position is
// given up.
void RDockableWindow::RefitToSide() {
    RPoint16 size;
    FitSizeForSide(*this, DockSideLayoutMode(side_), size, false);
    const RPoint at = Location();
    MoveResize({at.v, at.h, at.v + size.v, at.h + size.h}, true);
    Invalidate();
    floatingBounds_ = FrameOf(*this);
    RPoint16 floating{ClampToShort(floatingBounds_.Size().h), ClampToShort(floatingBounds_.Size().v)};
    FitSizeForSide(*this, kLayoutFloating, floating, true);
    floatingBounds_ = {kFloatingOrigin, kFloatingOrigin, kFloatingOrigin + floating.v, kFloatingOrigin + floating.h};
    if (IsDocked()) DockManager().Relayout();
}

void RDockableWindow::WriteDockState(RStream& stream) {
    RDockState state;
    state.shown = IsShownInTree();
    // A hidden window keeps its side here, so hiding and saving does not lose where it was docked.
    state.side = side_;
    state.lastSide = lastSide_;
    state.floating = floatingBounds_;
    state.docked = dockedBounds_;
    state.normal = normalBounds_;
    WriteDockStateBlock(stream, state);
}

void RDockableWindow::ReadDockState(RStream& stream) { ApplyDockState(ReadDockStateBlock(stream)); }

// Fields the block lacks keep their present values. The frames go in before SetDockSide, which
// places a floating window by floatingBounds_. A saved shown state is only marked here:
// RDockManager::Read shows the marked windows once it has gone through the entries.
void RDockableWindow::ApplyDockState(const RDockState& state) {
    floatingBounds_ = state.floating.value_or(floatingBounds_);
    dockedBounds_ = state.docked.value_or(dockedBounds_);
    normalBounds_ = state.normal.value_or(normalBounds_);
    lastSide_ = state.lastSide.value_or(lastSide_);
    // A missing flag compares equal to neither false nor true, so it neither hides nor marks the
    // window.
    if (state.shown == false && IsShownInTree()) SetShown(false, true);
    SetDockSide(state.side.value_or(side_), true);
    if (state.shown == true) inSavedLayout_ = 1;
}

// ---- The toolbar windows ------------------------------------------------------------------

bool RResizableDockableWindow::PreferredSize(std::int16_t mode, RPoint16& size, bool apply) {
    std::vector<RView*> subviews;
    for (std::int32_t i = 1; i <= SubviewCount(); ++i) subviews.push_back(SubviewAt(i));
    std::int32_t available = size.h;
    if (mode == kLayoutVertical) {
        std::int32_t widest = 0;
        for (RView* view : subviews) {
            RPoint16 wanted{size.h, static_cast<std::int16_t>(size.v - 2 * kFlowSpacing)};
            view->PreferredSize(mode, wanted, false);
            widest = std::max<std::int32_t>(widest, wanted.h);
        }
        // Narrowed to the widest subview, margins not counted: with 30 the first view of that
        // width raises the limit to 34, and the next, at x 38, has to wrap. Narrow views may still
        // share a row.
        available = std::min(available, widest);
    }
    std::int32_t x = kFlowSpacing;
    std::int32_t y = kFlowSpacing;
    std::int32_t rowBottom = kFlowSpacing;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool firstInRow = true;
    for (RView* view : subviews) {
        RPoint16 wanted{ClampToShort(view->Size().h), ClampToShort(view->Size().v)};
        view->PreferredSize(mode, wanted, false);
        for (std::int32_t attempt = 1; attempt < kFlowAttempts; ++attempt) {
            if (x + wanted.h <= available) break;
            // A first view is kept even when too wide, and the raised limit then holds for later
            // rows. As a wrap makes the view first, the second try settles it.
            if (firstInRow) {
                available = x + wanted.h;
                break;
            }
            x = kFlowSpacing;
            y = rowBottom + kFlowSpacing;
            firstInRow = true;
        }
        if (apply) {
            view->MoveToPoint({y, x}, false);
            view->PreferredSize(mode, wanted, true);
        }
        right = std::max(right, x + wanted.h);
        bottom = std::max(bottom, y + wanted.v);
        rowBottom = std::max(rowBottom, y + wanted.v);
        x += wanted.h + kFlowSpacing;
        firstInRow = false;
    }
    // The closing margin is added once here; without subviews the result is 4 by 4.
    const RPoint16 result{ClampToShort(right + kFlowSpacing), ClampToShort(bottom + kFlowSpacing)};
    const bool changed = !(result == size);
    size = result;
    return changed;
}

// The toolbar subview decides the size, and its offset in the window is added: at h 3, v 2 a
// wanted 200 by 24 becomes 203 by 26. The answer is the subview's own, without the offset.
bool RSimpleToolbarWindow::PreferredSize(std::int16_t mode, RPoint16& size, bool apply) {
    RView* tool = FindViewById(RFourCharCode(kToolbarSubviewIdentifier));
    if (!tool) return RDockableWindow::PreferredSize(mode, size, apply);
    RPoint16 wanted = size;
    const bool changed = tool->PreferredSize(mode, wanted, apply);
    const RPoint at = tool->Location();
    size = {ClampToShort(wanted.h + at.h), ClampToShort(wanted.v + at.v)};
    return changed;
}

RStatusBarWindow::RStatusBarWindow() {
    SetAlwaysDocked(true);
    SetInitialSide(kDockBottom);
}

void RStatusBarWindow::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    // Skips RDockableWindow's hook, so a double click does not undock the status bar and no drag
    // begins.
    RFloatWindow::ClickHook(point, event, extra);
}

void RStatusBarWindow::DrawDockedFrame() {
    RPort* port = DrawingPort();
    if (!port || !Focus(true)) return;
    const RRect16 extent = PortExtentRect();
    const RColorRGB16& c = LookAndFeel().bevelHighlight;
    port->SetPen(4, 0, 1, c.red, c.green, c.blue);
    port->DrawLine(extent.left, extent.top, extent.right, extent.top);
    port->ResetPen();
}

// ---- The trackers ----------------------------------------------------------------------

RWindowDragTracker::RWindowDragTracker(RWindow& window, RPoint mouse)
    : RMouseAction(0, Application(), false, false, nullptr, nullptr, nullptr, mouse),
      frame_(Rect16Of(window)), outline_(frame_), window_(window) {}

// Phase 0 starts from the window's frame, phase 1 moves the outline, and any other drops the
// window if the mouse moved and then returns nil, as no tracking is left.
RMouseAction* RWindowDragTracker::TrackStep(std::int32_t phase, RPoint start, RPoint, RPoint& current, bool moved) {
    if (phase == 0) {
        startPoint_ = current;
        outline_ = frame_;
        return this;
    }
    currentPoint_ = current;
    const RPoint delta = current - start;
    if (phase == 1) {
        // Each step starts from frame_, not from the last outline, so clamping cannot add up. The
        // sum is made in 32 bits and clamped after.
        RRect moved16;
        moved16.SetFromRect16(frame_);
        moved16 = moved16 + delta;
        outline_ = {ClampToShort(moved16.top), ClampToShort(moved16.left),
                    ClampToShort(moved16.top + (std::int32_t{outline_.bottom} - outline_.top)),
                    ClampToShort(moved16.left + (std::int32_t{outline_.right} - outline_.left))};
        return this;
    }
    if (moved) Drop(delta);
    return nullptr;
}

void RWindowDragTracker::TrackFeedback(std::int32_t phase, RPoint, RPoint, RPoint, bool moved, bool) {
    if (phase > 2 || !moved) return;
    RPort* port = GetPort();
    if (!port) return;
    port->SetPen(kInvertPenMode, kDottedPenStyle, 1, 0, 0, 0);
    port->OutlineRect(outline_);
    port->ResetPen();
}

void RWindowDragTracker::Drop(RPoint delta) { window_.MoveToPoint(window_.Location() + delta, true); }

RDockTracker::RDockTracker(RDockableWindow& window, RPoint mouse) : RWindowDragTracker(window, mouse), dockable_(window) {}

RMouseAction* RDockTracker::TrackStep(std::int32_t phase, RPoint start, RPoint previous, RPoint& current, bool moved) {
    // The side and target found by the last moving step stay in place for the final phase, where
    // the base calls Drop.
    if (phase != 1 || !moved) return RWindowDragTracker::TrackStep(phase, start, previous, current, moved);
    const RPoint16 point{ClampToShort(current.h), ClampToShort(current.v)};
    side_ = DockManager().HitSide(point);
    if (seam::GetModifierKeys() & kControlKeyBit) side_ = kDockFloating;
    target_ = side_ != kDockFloating ? seam::FindWindowAtPoint(point) : nullptr;
    RWindowDragTracker::TrackStep(phase, start, previous, current, moved);
    RPoint16 size;
    if (side_ != kDockFloating) {
        FitSizeForSide(dockable_, DockSideLayoutMode(side_), size, false);
    } else if (dockable_.FloatingBounds().IsEmpty()) {
        size = {kEmptyOutlineWidth, DockManager().Thickness()};
    } else {
        const RPoint floating = dockable_.FloatingBounds().Size();
        size = {ClampToShort(floating.h), ClampToShort(floating.v)};
    }
    RRect outline{outline_.top, outline_.left, outline_.top + size.v, outline_.left + size.h};
    if (side_ == kDockFloating) outline.top -= kCaptionAllowance;
    const RPoint p{current.v, current.h};
    // The outline may be smaller than the window, so the pointer can fall outside it. It is then
    // centred on the pointer along the axis that misses: left 100, right 200 and a pointer at 300
    // shift it by 150 to 250 and 350.
    if (!outline.ContainsPoint(p)) {
        const RPoint extent = outline.Size();
        if (p.h < outline.left || p.h >= outline.right) outline = outline + RPoint{0, p.h - (outline.left + extent.h / 2)};
        if (p.v < outline.top || p.v >= outline.bottom) outline = outline + RPoint{p.v - (outline.top + extent.v / 2), 0};
        if (!outline.ContainsPoint(p)) outline = outline + RPoint{1, 1};
    }
    outline_ = outline.ToRect16();
    return this;
}

void RDockTracker::Drop(RPoint delta) {
    InWindowPosBatch([&] {
        if (side_ != kDockFloating) {
            // The list order decides the place in the band, so the window is inserted before
            // SetDockSide lays the bands out.
            DockManager().InsertBefore(dockable_, target_);
            dockable_.SetDockedAndShown(true);
            dockable_.SetDockSide(side_, true);
        } else if (dockable_.IsDocked()) {
            // Undocking puts the window at its old floating frame, so the drop point, reckoned
            // from the frame at the start of the drag, is applied afterwards.
            const RPoint at = RPoint{frame_.top, frame_.left} + delta;
            dockable_.SetDockSide(kDockFloating, true);
            dockable_.MoveToPoint(at, true);
        } else {
            RWindowDragTracker::Drop(delta);
        }
    });
}

// ---- The toolbars dialog -------------------------------------------------------------------

void RToolbarListView::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    // A snapshot: marks are edited in the rows alone, and no window changes until the dialog is
    // accepted.
    rows_.clear();
    RDockManager& manager = DockManager();
    for (std::int32_t i = 1; i <= manager.Count(); ++i) {
        RDockableWindow* window = manager.At(i);
        rows_.push_back({DockTitle(*window), window->IsShownInTree(), window});
    }
}

void RToolbarListView::DrawContent(const RRect&) {
    RPort* port = DrawingPort();
    if (!port) return;
    const RRect16 extent = PortExtentRect();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto top = static_cast<std::int16_t>(extent.top + static_cast<std::int32_t>(i) * kRowHeight);
        if (rows_[i].marked) {
            // The check mark: two strokes left of the title.
            port->ResetPen();
            port->DrawLine(static_cast<std::int16_t>(extent.left + 3), static_cast<std::int16_t>(top + 8),
                           static_cast<std::int16_t>(extent.left + 6), static_cast<std::int16_t>(top + 11));
            port->DrawLine(static_cast<std::int16_t>(extent.left + 6), static_cast<std::int16_t>(top + 11),
                           static_cast<std::int16_t>(extent.left + 12), static_cast<std::int16_t>(top + 4));
        }
        const RRect16 text{top, static_cast<std::int16_t>(extent.left + 16), static_cast<std::int16_t>(top + kRowHeight),
                           extent.right};
        port->DrawTextInRect(text, rows_[i].title, 0, 0);
    }
}

void RToolbarListView::Toggle(std::int32_t row) {
    if (row < 0 || row >= static_cast<std::int32_t>(rows_.size())) return;
    rows_[static_cast<std::size_t>(row)].marked = !rows_[static_cast<std::size_t>(row)].marked;
    const RRect extent = Extent();
    const std::int32_t top = extent.top + row * kRowHeight;
    InvalidateLocalRect({top, extent.left, top + kRowHeight, extent.right});
}

void RToolbarListView::ClickHook(RPoint point, REvent* event, RPoint16 extra) {
    RView::ClickHook(point, event, extra);
    Toggle((point.v - Extent().top) / kRowHeight);
}

// Runs the dialog modally and, on OK, shows or hides the windows whose mark differs from their
// state. Another dismissal changes nothing.
void RunToolbarsDialog() {
    RView* view = GetViewLoader().OpenWindow(kToolbarsDialogViewId, nullptr);
    auto* dialog = dynamic_cast<RWindow*>(view);
    if (!dialog) {
        delete view;
        RaiseError(kErrNilPointer, 0);
    }
    auto* list = dynamic_cast<RToolbarListView*>(dialog->FindViewById(RFourCharCode(kToolbarListIdentifier)));
    if (!list) {
        dialog->Close();
        RaiseError(kErrNilPointer, 0);
    }
    // A failing modal run closes (and may delete) the dialog itself: the
    // dialog is held weakly so that it is closed once, whatever happens.
    RViewRef* ref = dialog->GetViewRef();
    ref->AddRef();
    const auto closeDialog = [&] {
        if (auto* alive = dynamic_cast<RWindow*>(ref->View())) alive->Close();
        ref->Release();
    };
    RGuarded(
        [&] {
            const bool accepted = dialog->PoseModally() == RFourCharCode(kOkButtonIdentifier);
            // ref tells whether the dialog survived the run; list belongs to its tree and may be
            // read only then.
            if (accepted && ref->View()) {
                RDockManager& manager = DockManager();
                for (const RToolbarListView::Row& row : list->Rows()) {
                    // Contains comes first because a window may have gone while the dialog was
                    // open, and its pointer must not be followed then.
                    if (!manager.Contains(row.window) || row.marked == row.window->IsShownInTree()) continue;
                    if (row.marked) row.window->Show();
                    else row.window->SetShown(false, true);
                }
            }
        },
        [&](RFailureFrame& failure) {
            closeDialog();
            RaiseError(failure.error, failure.message);
        });
    closeDialog();
}

// ---- The window of the start and the application's slots -----------------------------------

void OpenStartDockWindow() {
    // A program without the window starts without it.
    if (!FetchResource(FourCharCode("View"), kStartDockWindowViewId)) return;
    RView* view = GetViewLoader().OpenWindow(kStartDockWindowViewId, nullptr);
    auto* window = dynamic_cast<RWindow*>(view);
    if (!window) {
        delete view;
        RaiseError(kErrNilPointer, 0);
    }
    gStartDockWindow = window;
    if (auto* dockable = dynamic_cast<RDockableWindow*>(window)) DockManager().Dock(*dockable, kDockTop, false);
    window->UpdateVisibleArea();
}

namespace {

void RelayoutDocks(RPoint16 clientSize) {
    // No manager means no dock windows to place, so none is created just for this.
    if (gDockManager) gDockManager->Relayout({clientSize.v, clientSize.h});
}

const bool gDockSlotsFilled = [] {
    RWindowSlots& slots = WindowSlots();
    slots.openStartDockWindow = OpenStartDockWindow;
    slots.relayoutDocks = RelayoutDocks;
    slots.runToolbarsDialog = RunToolbarsDialog;
    slots.deleteDockManager = DeleteDockManager;
    return true;
}();

}  // namespace
