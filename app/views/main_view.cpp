#include "app/views/main_view.h"

#include <algorithm>
#include <cmath>

#include "app/views/canvas_tracker.h"
#include "app/views/rulers.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "editing/core/ed_state.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/handlers/commands.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/text/selection_summary.h"
#include "framework/seams.h"
#include "framework/toolbars/tool_list.h"
#include "render/port.h"
#include "render/seams.h"

namespace {

// The framework's character codes of the navigation keys and the keys the
// editing view takes for them, searched in this order. The key field is a
// signed byte, as the table always held it.
struct KeyEntry {
    std::int8_t character;
    std::int32_t key;
};
constexpr std::int32_t kSpecial = TEditingView::kSpecialKey;
constexpr KeyEntry kKeyTable[] = {
    {1, kSpecial + VK_HOME},  {3, kSpecial + VK_RETURN}, {10, kSpecial + VK_RETURN}, {13, kSpecial + VK_RETURN},
    {4, kSpecial + VK_END},   {8, kSpecial + VK_BACK},   {127, kSpecial + VK_DELETE}, {28, kSpecial + VK_LEFT},
    {29, kSpecial + VK_RIGHT}, {30, kSpecial + VK_UP},   {31, kSpecial + VK_DOWN},   {11, kSpecial + VK_PRIOR},
    {12, kSpecial + VK_NEXT}, {27, kSpecial + VK_ESCAPE},
};
// Ctrl+F's character on the control-key path: the Control key itself.
constexpr std::uint16_t kControlKeyCharacter = 6;

constexpr std::int16_t kHandCursor = 1001;
constexpr std::int16_t kHandToolCommand = 1124;
constexpr std::int32_t kMenuObjectsSelected = 6001;
constexpr std::int32_t kMenuNothingSelected = 6002;
constexpr std::int32_t kCommandToggleRulers = 1151;
constexpr std::int32_t kCanvasClear = 106;
constexpr int kArrangeDelete = 6;
// The census counter of selected leaf objects.
constexpr int kSelectedLeaves = 1;

// x truncated toward zero, a NaN as 0 and the value held within the largest
// extent first, so the conversion is always defined.
std::int32_t TruncatedExtent(double x) {
    if (std::isnan(x)) return 0;
    const double limit = TMainKestrinView::kMaxExtent;
    return static_cast<std::int32_t>(std::clamp(x, -limit, limit));
}

std::int32_t Held(std::int64_t x) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(x, -TMainKestrinView::kMaxExtent, TMainKestrinView::kMaxExtent));
}

// A usable scale: finite and not 0.
bool UsableScale(double scale) { return std::isfinite(scale) && scale != 0.0; }

}  // namespace

// The view templates name the classes by their own names or by the short
// generic ones; both make the same objects.
KESTRIN_REGISTER_CLASS(TMainKestrinView, "TMainKestrinView");
KESTRIN_REGISTER_CLASS(TMainKestrinView, "View");

void RegisterMainViewClasses() {
    // The registrars above run as the program starts; this call keeps the
    // unit (and with it the registrars) in every program that links it.
}

TMainKestrinView::TMainKestrinView() {
    CreateEditingView(false);
    lastShownZoom_ = -1.0;
}

TMainKestrinView::~TMainKestrinView() {
    if (editingView_) {
        if (gEditingView == editingView_.get()) editingView_->Detach();
        if (gEdState && gEdState->currentView == editingView_.get()) gEdState->currentView = nullptr;
        editingView_->SetOwner(nullptr);
    }
    editingView_.reset();
}

void TMainKestrinView::CreateEditingView(bool makeCurrent) {
    if (editingView_ && gEditingView == editingView_.get()) editingView_->Detach();
    editingView_.reset();
    auto view = std::make_unique<TEditingView>();
    view->ResetState(4);
    view->SetOwner(this);
    view->edState = gEdState;
    if (gEdState) gEdState->currentView = view.get();
    editingView_ = std::move(view);
    if (!makeCurrent) return;
    const bool noneBefore = gEditingView == nullptr;
    gEditingView = editingView_.get();
    if (!gToolBox) return;
    if (noneBefore) {
        if (Tool* tool = gToolBox->CurrentTool()) tool->Activate(editingView_.get());
    } else if (Tool* tool = gToolBox->CurrentTool() ? gToolBox->CurrentTool() : gToolBox->DefaultTool()) {
        tool->Reactivate();
    }
}

TMainKestrinView* TMainKestrinView::OfEditingView(const TEditingView* view) {
    return view ? dynamic_cast<TMainKestrinView*>(view->Owner()) : nullptr;
}

void TMainKestrinView::Activate(bool active) {
    RScrollView::Activate(active);
    if (editingView_) editingView_->Activate(active);
}

void TMainKestrinView::DrawContent(const RRect& area) {
    if (!editingView_) return;
    DrawingPort();
    const RRect16 port = LocalToPortRect(area);
    const RPoint16 origin = DeviceOriginInPort();
    DrawDevice(RECT{port.left - origin.h, port.top - origin.v, port.right - origin.h, port.bottom - origin.v});
    // The panner's thumbnail follows the drawing.
    if (RView* panner = seam::PannerPaletteView()) panner->Invalidate();
}

RPoint16 TMainKestrinView::DeviceOriginInPort() const { return LocalToPort(LocalOrigin()); }

RPoint TMainKestrinView::LocalToDevice(RPoint local) const { return local - LocalOrigin(); }

void TMainKestrinView::DrawDevice(const RECT& rect) {
    // The editing view counts its pixels from the view's visible top-left
    // corner, the focused port from the window's: the context's origin moves
    // by the difference for the drawing and comes back on every way out.
    HDC dc = seam::ViewPortDC(this);
    POINT saved{};
    const RPoint16 origin = DeviceOriginInPort();
    if (dc) {
        GetViewportOrgEx(dc, &saved);
        SetViewportOrgEx(dc, saved.x + origin.h, saved.y + origin.v, nullptr);
    }
    const auto restore = [&] {
        if (dc) SetViewportOrgEx(dc, saved.x, saved.y, nullptr);
    };
    PushViewPort(this);
    RGuarded([&] { editingView_->drawing.Draw(*editingView_, rect); },
             [&](RFailureFrame& frame) {
                 ReleaseViewPort(this);
                 restore();
                 RaiseError(frame.error, frame.message);
             });
    ReleaseViewPort(this);
    restore();
}

RRect16 TMainKestrinView::PortVisibleRect() const { return RScrollView::PortVisibleRect(); }

bool TMainKestrinView::IsVisible() const { return const_cast<TMainKestrinView*>(this)->IsShownInTree(); }

HWND TMainKestrinView::NativeWindow() const { return seam::ViewNativeWindow(const_cast<TMainKestrinView*>(this)); }

namespace {

RRect16 Offset(const RRect16& rect, RPoint16 by) {
    return RRect16{static_cast<std::int16_t>(rect.top + by.v), static_cast<std::int16_t>(rect.left + by.h),
                   static_cast<std::int16_t>(rect.bottom + by.v), static_cast<std::int16_t>(rect.right + by.h)};
}

}  // namespace

void TMainKestrinView::InvalidateRect(const RRect16& rect) {
    if (IsVisible()) InvalidatePortRect(Offset(rect, DeviceOriginInPort()));
}

void TMainKestrinView::ValidateRect(const RRect16& rect) {
    // Outside a window there is nothing to validate.
    if (IsVisible() && NativeWindow()) RTryCatch([&] { ValidatePortRect(Offset(rect, DeviceOriginInPort())); });
}

void TMainKestrinView::DrawRectNow(const RECT& rect) {
    if (!editingView_ || !IsVisible() || !NativeWindow()) return;
    RScrollView::Focus(false);
    DrawingPort();
    DrawDevice(rect);
}

void TMainKestrinView::Focus() { RScrollView::Focus(false); }

TMainKestrinView* MainViewOfWindow(RWindow* window) {
    if (!window) return nullptr;
    return dynamic_cast<TMainKestrinView*>(window->FindViewById(RFourCharCode(kMainViewId)));
}

// ---- The extent, the zoom and the rulers -------------------------------------------------

void TMainKestrinView::UpdateScrollExtent() {
    if (!editingView_) return;
    TEditingView& ev = *editingView_;
    const bool strokePage = ev.pageMode == 1;
    const double m = strokePage ? 2.0 : 1.0;
    double pw = 1.0;
    double ph = 1.0;
    if (!ev.CurrentPaperSize(&pw, &ph)) ph = 1.0;
    ph *= m;
    const RRect visible = VisibleRect();
    const std::int32_t visibleWidth = visible.right - visible.left;
    const std::int32_t visibleHeight = visible.bottom - visible.top;
    // Eleven pages at the current zoom, the paper counted in whole points.
    const std::int32_t ex = TruncatedExtent(TruncatedExtent(TruncatedExtent(pw) * ev.xScale) * 11.0);
    const std::int32_t ey = TruncatedExtent(TruncatedExtent(TruncatedExtent(ph) * ev.yScale) * 11.0);
    RPoint extent{std::max(ey, visibleHeight), std::max(ex, visibleWidth)};

    std::int64_t originH = extent.h / 2;
    std::int64_t originV = extent.v / 2;
    const float savedX = ev.originX;
    const float savedY = ev.originY;
    ev.originX = 0.0f;
    ev.originY = 0.0f;
    const auto halfW = static_cast<float>(std::isnan(pw) ? 0.0 : std::clamp(-pw / 2.0, -1e30, 1e30));
    const auto halfH = static_cast<float>(std::isnan(ph) ? 0.0 : std::clamp(-ph / 2.0, -1e30, 1e30));
    const DevicePoint corner = DocumentToDevice(ev, FloatPoint{halfW, strokePage ? 0.0f : halfH});
    ev.originX = savedX;
    ev.originY = savedY;
    contentOrigin_ = RPoint{Held(originV + corner.y), Held(originH + corner.x)};

    RPoint position{TruncatedExtent(contentOrigin_.v - ev.yScale * ev.originY),
                    TruncatedExtent(contentOrigin_.h + ev.xScale * ev.originX)};
    const RRect again = VisibleRect();
    bool forced = false;
    if (again.right - again.left >= ex) {
        position.h = 0;
        forced = true;
    }
    if (again.bottom - again.top >= ey) {
        position.v = 0;
        forced = true;
    }
    if (!(extent == scrollExtent_)) {
        // A shrinking extent would first clamp the old position into the new
        // range; the new position goes in before it.
        if (scrollExtent_.h > extent.h || scrollExtent_.v > extent.v) SetLocalOrigin(position, false);
        SetScrollBounds(extent, false);
    }
    SetLocalOrigin(position, false);
    if (forced) UpdateVisibleArea();
    SyncRulers();
    if (vRuler_) vRuler_->Invalidate();
    if (hRuler_) hRuler_->Invalidate();
}

void TMainKestrinView::SetScrollBounds(RPoint bounds, bool redraw) {
    const bool changed = !(bounds == scrollExtent_);
    scrollExtent_ = bounds;
    // The rulers first: their scroll views share this view's bars, and the
    // bars' range is this view's, set last.
    if (hRuler_) {
        hRuler_->SetSize(RPoint{hRuler_->Size().v, bounds.h}, true);
        if (changed) hRuler_->Invalidate();
    }
    if (vRuler_) {
        vRuler_->SetSize(RPoint{bounds.v, vRuler_->Size().h}, true);
        if (changed) vRuler_->Invalidate();
    }
    RScrollView::SetScrollBounds(bounds, redraw);
}

void TMainKestrinView::SyncRulers() {
    const RPoint position = LocalOrigin();
    if (auto* scroller = dynamic_cast<TRulerScroller*>(hRuler_ ? hRuler_->Superview() : nullptr))
        scroller->Follow(RPoint{scroller->ScrollPosition().v, position.h});
    if (auto* scroller = dynamic_cast<TRulerScroller*>(vRuler_ ? vRuler_->Superview() : nullptr))
        scroller->Follow(RPoint{position.v, scroller->ScrollPosition().h});
}

void TMainKestrinView::UpdateVisibleArea() {
    RScrollView::UpdateVisibleArea();
    SyncRulers();
    if (!editingView_) return;
    TEditingView& ev = *editingView_;
    if (!UsableScale(ev.xScale) || !UsableScale(ev.yScale)) return;
    const RPoint origin = LocalOrigin();
    // Without notifying: the owner's extent step would come back here.
    ev.ScrollToOrigin(static_cast<float>((origin.h - contentOrigin_.h) / ev.xScale),
                      static_cast<float>((contentOrigin_.v - origin.v) / ev.yScale), false);
}

void TMainKestrinView::RefreshExtent(bool) {
    UpdateScrollExtent();
    if (editingView_) editingView_->drawing.ResizePicture(*editingView_);
}

void TMainKestrinView::CenterContent() {
    const RRect visible = VisibleRect();
    const RPoint extent = ScrollBounds();
    SetLocalOrigin(RPoint{(extent.v - (visible.bottom - visible.top)) / 2, (extent.h - (visible.right - visible.left)) / 2},
                   true);
}

void TMainKestrinView::ShowZoom(double) {
    // The window's zoom pop-up ('ZOOP') shows the factor once it is built;
    // until then there is nothing to show it in.
}

void TMainKestrinView::SetZoom(double zoom) {
    RaiseIfNull(editingView_.get());
    // Differences below the precision of this sum count as equal.
    if ((zoom - editingView_->xScale) + 3.0e9 == 3.0e9) return;
    // The point in the middle of the view stays there.
    TEditingView& ev = *editingView_;
    ev.UpdateExtent();
    const FloatPoint centre{ev.centreX, ev.centreY};
    ev.SetScale(zoom, zoom);
    ev.SetCentre(centre);
    ev.NotifyOwner();
    RefreshExtent();
    ShowZoom(zoom);
    InvalidateWithRulers();
}

void TMainKestrinView::Show() {
    // Unlike the base step, not passed on to the subviews.
    if (!editingView_ || editingView_->xScale == lastShownZoom_) return;
    ShowZoom(editingView_->xScale);
    RefreshExtent();
    CenterContent();
    lastShownZoom_ = editingView_->xScale;
}

void TMainKestrinView::InvalidateWithRulers() {
    Invalidate();
    InvalidateRulers();
}

void TMainKestrinView::InvalidateRulers() {
    if (hRuler_) hRuler_->Invalidate();
    if (vRuler_) vRuler_->Invalidate();
}

void TMainKestrinView::SetRulers(RView* horizontal, RView* vertical, RView* units) {
    hRuler_ = horizontal;
    vRuler_ = vertical;
    rulerUnits_ = units;
    if (editingView_ && hRuler_) editingView_->rulersShown = hRuler_->Shown() ? 1 : 0;
}

namespace {

// The view a ruler moves with: its scroll view inside the window, else the
// ruler itself.
RView* RulerContainer(RView* ruler) {
    if (!ruler) return nullptr;
    RView* super = ruler->Superview();
    return super && dynamic_cast<RScrollView*>(super) && !dynamic_cast<RWindow*>(super) ? super : ruler;
}

}  // namespace

void TMainKestrinView::ShowRulers(bool show) {
    if (editingView_) editingView_->rulersShown = show ? 1 : 0;
    RView* horizontal = RulerContainer(hRuler_);
    RView* vertical = RulerContainer(vRuler_);
    if (!horizontal || !vertical || horizontal->Shown() == show) return;
    // The canvas grows over the rulers' strips (or gives them back) and
    // scrolls by as much, so the drawing stays where it was on the screen.
    const std::int32_t top = show ? horizontal->Size().v : -horizontal->Size().v;
    const std::int32_t left = show ? vertical->Size().h : -vertical->Size().h;
    horizontal->SetShown(show, true);
    vertical->SetShown(show, true);
    if (rulerUnits_) rulerUnits_->SetShown(show, true);
    RRect frame;
    GetFrameRect(frame);
    frame.top += top;
    frame.left += left;
    const RPoint position = LocalOrigin();
    MoveResize(frame, true);
    AdjustScrollBars(true);
    SetLocalOrigin(RPoint{position.v + top, position.h + left}, true);
    UpdateVisibleArea();
    InvalidateWithRulers();
    if (RView* window = OwningWindow()) window->Invalidate();
}

void TMainKestrinView::TrackRulerMarks(RPoint point) {
    if (point == lastRulerMark_ || !IsShownInTree() || gFocusedView != this || VisibleRect().IsEmpty()) return;
    lastRulerMark_ = point;
    // The rulers count in the extent's pixels, as this view's own
    // coordinates do: the device point plus the scroll position.
    const RPoint local = point + LocalOrigin();
    if (auto* ruler = dynamic_cast<TRulerView*>(hRuler_); ruler && ruler->IsShownInTree())
        ruler->MoveMarker(local.h, true);
    if (auto* ruler = dynamic_cast<TRulerView*>(vRuler_); ruler && ruler->IsShownInTree())
        ruler->MoveMarker(local.v, true);
    // The marker drawing focused the rulers: the canvas takes the focus back.
    RScrollView::Focus(true);
}

void TMainKestrinView::SetStatusText(const char* text) {
    RWindow* window = OwningWindow();
    if (!window) return;
    // No text gives the status view its own text back.
    if (text && *text)
        window->ShowStatusMessage(RString255(text));
    else
        window->RefreshStatusView(false);
}

// ---- The cursor, the context menu, tools and commands --------------------------------------

void TMainKestrinView::AdjustCursor(RPoint point, REvent* event) {
    Focus(false);
    const RPoint device = LocalToDevice(point);
    std::int32_t x = device.h;
    std::int32_t y = device.v;
    if (gToolBox)
        if (Tool* tool = gToolBox->CurrentTool() ? gToolBox->CurrentTool() : gToolBox->DefaultTool())
            tool->Locate(&x, &y, true);
    RScrollView::AdjustCursor(point, event);
    if (!editingView_ || gEditingView != editingView_.get()) return;
    if (editingView_->rulersShown && !tracking_) TrackRulerMarks(device);
    if (Extent().ContainsPoint(point)) {
        RScrollView::Focus(true);
        editingView_->SetCursorAt(0, x, y);
    }
}

std::int16_t TMainKestrinView::CursorId() {
    if (::CurrentTool() == kHandToolCommand) return kHandCursor;
    if (editingView_ && editingView_->forcedCursorId != -1) return editingView_->forcedCursorId;
    if (gToolBox)
        if (Tool* tool = gToolBox->CurrentTool() ? gToolBox->CurrentTool() : gToolBox->DefaultTool())
            if (const std::int16_t id = tool->CursorId(); id != -1) return id;
    return RScrollView::CursorId();
}

std::int32_t TMainKestrinView::ContextMenuId() {
    if (!editingView_) return kMenuNothingSelected;
    std::int32_t counts[TEditingView::kSelectionCounts] = {};
    editingView_->CountSelection(counts);
    return counts[kSelectedLeaves] != 0 ? kMenuObjectsSelected : kMenuNothingSelected;
}

bool TMainKestrinView::ProcessToolChange(std::int16_t, std::int16_t newTool) {
    RScrollView::Focus(true);
    if (!gToolBox || !gToolBox->SelectTool(newTool, true)) RaiseError(-1, 0);
    return true;
}

bool TMainKestrinView::ProcessMenuCommand(std::int32_t command) {
    if (editingView_ && editingView_->DoMenuCommand(command) != 0) return true;
    if (command == kCommandToggleRulers) {
        ShowRulers(!(editingView_ && editingView_->rulersShown));
        return true;
    }
    if (command == kCanvasClear && editingView_) {
        gAttrDiffMask = 0;
        editingView_->DoArrangeCommand(kArrangeDelete);
        return true;
    }
    // Cut, Copy and Paste go to the base until the program's clipboard
    // commands exist.
    return RScrollView::ProcessMenuCommand(command);
}

// ---- The mouse ----------------------------------------------------------------------------

std::int32_t TMainKestrinView::ModifiersOf(const REvent& event) {
    return (event.IsShiftKeyDown() ? 4 : 0) | (event.IsControlKeyDown() ? 8 : 0) | (event.IsAltKeyDown() ? 0x40 : 0);
}

void TMainKestrinView::ClickHook(RPoint point, REvent* event, RPoint16) {
    // A press that fails is dropped without a word: the drag simply has no
    // effect.
    RTryCatch([&] {
        if (!editingView_ || !event || editingView_->Busy()) return;
        if (event->clickCount >= 2) {
            RScrollView::Focus(true);
            const RPoint device = LocalToDevice(point);
            editingView_->DoubleClick(ModifiersOf(*event), device.h, device.v, seam::ReadTabletPressure());
            return;
        }
        PostCommand(new TCanvasTracker(this, point, event));
    });
}

// ---- The keys -----------------------------------------------------------------------------

std::int32_t TMainKestrinView::TranslatedKey(std::uint16_t character) {
    for (const KeyEntry& entry : kKeyTable)
        if (static_cast<std::int32_t>(entry.character) == static_cast<std::int32_t>(character)) return entry.key;
    return 0;
}

int TMainKestrinView::OfferKey(std::uint16_t character) {
    if (const std::int32_t key = TranslatedKey(character); key != 0)
        if (const int handled = editingView_->KeyDown(key); handled != 0) return handled;
    return editingView_->KeyDown(character);
}

bool TMainKestrinView::ProcessKeyDown(REvent& event) {
    RScrollView::Focus(true);
    // Alt keys are the menus' accelerators.
    if (event.IsAltKeyDown() || !editingView_) return RScrollView::ProcessKeyDown(event);
    RScrollView::Focus(true);
    if (OfferKey(event.character) != 0) return true;
    return RScrollView::ProcessKeyDown(event);
}

bool TMainKestrinView::ProcessControlKey(REvent& event) {
    RScrollView::Focus(true);
    if (editingView_) {
        if (event.character == kControlKeyCharacter)
            editingView_->KeyDown(kSpecial + VK_CONTROL);
        else
            OfferKey(event.character);
    }
    return RScrollView::ProcessControlKey(event);
}
