#include "app/views/main_view.h"

#include "core/failure_frames.h"
#include "core/object.h"
#include "editing/core/ed_state.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "framework/handlers/commands.h"
#include "render/port.h"
#include "render/seams.h"

namespace {

// Mac arrow characters and the virtual keys the editing view knows them by.
constexpr std::uint16_t kArrowLeft = 28;
constexpr std::uint16_t kArrowDown = 31;
constexpr int kArrowKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN};

}  // namespace

// The view templates name the classes by their own names or by the short
// generic ones; both make the same objects.
KESTRIN_REGISTER_CLASS(TMainKestrinView, "TMainKestrinView");
KESTRIN_REGISTER_CLASS(TMainKestrinView, "View");
KESTRIN_REGISTER_CLASS(TMainKestrinWindow, "TMainKestrinWindow");
KESTRIN_REGISTER_CLASS(TMainKestrinWindow, "Window");

void RegisterMainViewClasses() {
    // The registrars above run as the program starts; this call keeps the
    // unit (and with it the registrars) in every program that links it.
}

TMainKestrinView::TMainKestrinView() { CreateEditingView(false); }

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
    PushViewPort(this);
    DrawPushed(RECT{port.left, port.top, port.right, port.bottom});
}

void TMainKestrinView::DrawPushed(const RECT& rect) {
    // The port goes back on every way out; a failed drawing is passed on.
    RGuarded([&] { editingView_->drawing.Draw(*editingView_, rect); },
             [&](RFailureFrame& frame) {
                 ReleaseViewPort(this);
                 RaiseError(frame.error, frame.message);
             });
    ReleaseViewPort(this);
}

std::int32_t TMainKestrinView::EditingKeyFor(const REvent& event) {
    const std::uint16_t c = event.character;
    if (c >= kArrowLeft && c <= kArrowDown) return TEditingView::kSpecialKey + kArrowKeys[c - kArrowLeft];
    return c;
}

bool TMainKestrinView::ProcessKeyDown(REvent& event) {
    if (editingView_ && editingView_->KeyDown(EditingKeyFor(event)) != 0) return true;
    return RScrollView::ProcessKeyDown(event);
}

bool TMainKestrinView::ProcessControlKey(REvent& event) {
    if (editingView_ && editingView_->KeyDown(EditingKeyFor(event)) != 0) return true;
    return RScrollView::ProcessControlKey(event);
}

RRect16 TMainKestrinView::PortVisibleRect() const { return RScrollView::PortVisibleRect(); }

bool TMainKestrinView::IsVisible() const { return const_cast<TMainKestrinView*>(this)->IsShownInTree(); }

HWND TMainKestrinView::NativeWindow() const { return seam::ViewNativeWindow(const_cast<TMainKestrinView*>(this)); }

void TMainKestrinView::InvalidateRect(const RRect16& rect) {
    if (IsVisible()) InvalidatePortRect(rect);
}

void TMainKestrinView::ValidateRect(const RRect16& rect) {
    // Outside a window there is nothing to validate.
    if (IsVisible() && NativeWindow()) RTryCatch([&] { ValidatePortRect(rect); });
}

void TMainKestrinView::DrawRectNow(const RECT& rect) {
    if (!editingView_ || !IsVisible() || !NativeWindow()) return;
    DrawingPort();
    PushViewPort(this);
    DrawPushed(rect);
}

void TMainKestrinView::SetZoom(double zoom) {
    RaiseIfNull(editingView_.get());
    if (editingView_->xScale == zoom) return;
    editingView_->SetScaleAndNotify(zoom, zoom, false);
    Invalidate();
}

void TMainKestrinView::Focus() { RScrollView::Focus(false); }

TMainKestrinView* TMainKestrinWindow::MainView() { return MainViewOfWindow(this); }

TMainKestrinView* MainViewOfWindow(RWindow* window) {
    if (!window) return nullptr;
    return dynamic_cast<TMainKestrinView*>(window->FindViewById(RFourCharCode(kMainViewId)));
}
