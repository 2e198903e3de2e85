#include "app/views/main_window.h"

#include <algorithm>
#include <cstring>

#include "app/shell/kestrin_document.h"
#include "app/views/main_view.h"
#include "app/views/rulers.h"
#include "core/failure_frames.h"
#include "core/object.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "framework/controls/status_view.h"
#include "framework/documents/document.h"
#include "framework/handlers/application.h"
#include "framework/seams.h"
#include "framework/views/scroll_view.h"

namespace {

// A stroke page saves with the framework's Close command number, as its
// definition button asks.
constexpr std::int32_t kDefineSaveCommand = 31;
// New windows cascade by this step and keep a portrait page's shape.
constexpr std::int16_t kPlacementStep = 32;
constexpr std::int16_t kPlacementTopMargin = 20;
constexpr std::int16_t kPlacementBottomMargin = 4;
// The smallest height a placed window keeps when the limits give none.
constexpr std::int32_t kPlacementMinimumHeight = 64;

RView* FindIn(RView& root, std::uint32_t id) { return root.FindViewById(RFourCharCode(id)); }

TKestrinDocument* DrawingDocumentOf(RWindow& window) { return dynamic_cast<TKestrinDocument*>(window.Document()); }

// The folders of the document's chain.
std::int32_t FolderCount(TKestrinDocument& document) {
    std::int32_t count = 0;
    for (Folder* f = document.FirstFolder(); f; f = f->next) ++count;
    return count;
}

// Takes the folder out of the document's chain, so that neither the
// document nor the other folders keep a link to it once its view is gone.
void UnlinkFolder(TKestrinDocument& document, Folder* folder) {
    if (!folder) return;
    bool inChain = false;
    for (Folder* f = document.FirstFolder(); f && !inChain; f = f->next) inChain = f == folder;
    if (!inChain) return;
    if (document.FirstFolder() == folder) document.FirstFolder() = folder->next;
    if (folder->previous) folder->previous->next = folder->next;
    if (folder->next) folder->next->previous = folder->previous;
    folder->next = nullptr;
    folder->previous = nullptr;
}

// The main view of the current editing view becomes the target again.
void RetargetCurrentMainView() {
    if (TMainKestrinView* view = TMainKestrinView::OfEditingView(gEditingView)) view->MakeTarget();
}

// ---- The editing layer's services of the owner's window.

TMainKestrinView* OwnerView(EditingViewOwner* owner) { return dynamic_cast<TMainKestrinView*>(owner); }

void MainWindowRequestClose(EditingViewOwner* owner) {
    if (TMainKestrinView* view = OwnerView(owner))
        if (RWindow* window = view->OwningWindow()) window->RequestClose();
}

void MainWindowMakeTarget(EditingViewOwner* owner) {
    if (TMainKestrinView* view = OwnerView(owner)) view->MakeTarget();
}

// The pattern button follows the selected pattern boxes (off a stroke page).
void MainWindowRefreshDefinitionControls(EditingViewOwner* owner) {
    TMainKestrinView* view = OwnerView(owner);
    if (!view) return;
    if (RWindow* window = view->OwningWindow()) view->ArrangeDefinitionButton(*window);
}

struct SavedMainWindowSeams {
    bool saved = false;
    seam::OwnerServiceFn requestClose = nullptr;
    seam::OwnerServiceFn makeTarget = nullptr;
    seam::OwnerServiceFn refreshDefinitionControls = nullptr;
};
SavedMainWindowSeams& MainWindowSavedSeams() {
    static SavedMainWindowSeams saved;
    return saved;
}

}  // namespace

KESTRIN_REGISTER_CLASS(TMainKestrinWindow, "TMainKestrinWindow");
KESTRIN_REGISTER_CLASS(TMainKestrinWindow, "Window");

TMainKestrinView* TMainKestrinWindow::MainView() { return mainView_ ? mainView_ : MainViewOfWindow(this); }

void TMainKestrinWindow::BindRulers() {
    RView* units = FindIn(*this, kRulerUnitsId);
    RaiseIfNull(units);
    RView* horizontal = FindIn(*this, kHorizontalRulerId);
    RaiseIfNull(horizontal);
    RView* vertical = FindIn(*this, kVerticalRulerId);
    RaiseIfNull(vertical);
    if (!mainView_) return;
    TEditingView* editing = mainView_->EditingView();
    auto* unitsBox = dynamic_cast<TRulerUnitsView*>(units);
    auto* hRuler = dynamic_cast<TRulerView*>(horizontal);
    auto* vRuler = dynamic_cast<TRulerView*>(vertical);
    if (hRuler) hRuler->Bind(editing, units);
    if (vRuler) vRuler->Bind(editing, units);
    if (unitsBox) unitsBox->Bind(editing, hRuler, vRuler);
    mainView_->SetRulers(horizontal, vertical, units);
}

void TMainKestrinWindow::AfterTreeRead(RDocument* document) {
    RWindow::AfterTreeRead(document);
    mainView_ = MainViewOfWindow(this);
    BindRulers();
    if (mainView_) {
        mainView_->RefreshExtent();
        mainView_->CenterContent();
        mainView_->InvalidateWithRulers();
    }
    UpdateWindowStatusBar(*this, RFourCharCode(kStatusViewId));
}

void TMainKestrinWindow::MoveResize(const RRect& frame, bool redraw) {
    RWindow::MoveResize(frame, redraw);
    // The bottom line stays on the window's last row, beside the horizontal
    // scroll bar that follows the canvas's lower edge.
    if (RView* bottom = FindIn(*this, kBottomLineId)) {
        const std::int32_t v = Size().v - bottom->Size().v;
        if (v >= 0 && v != bottom->Location().v) bottom->MoveToPoint(RPoint{v, bottom->Location().h}, redraw);
    }
    BindRulers();
    if (mainView_) {
        mainView_->RefreshExtent();
        mainView_->InvalidateWithRulers();
    }
}

void TMainKestrinWindow::StatusBarShownChanged() { UpdateWindowStatusBar(*this, RFourCharCode(kStatusViewId)); }

void TMainKestrinWindow::GetTitleText(RString& text) {
    TMainKestrinView* view = MainView();
    TEditingView* editing = view ? view->EditingView() : nullptr;
    if (!editing) {
        text = RString255("");
        return;
    }
    editing->title[TEditingView::kTitleSize - 1] = '\0';
    text = RString255(editing->title);
}

void TMainKestrinWindow::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    TMainKestrinView* view = MainView();
    TEditingView* editing = view ? view->EditingView() : nullptr;
    auto* control = dynamic_cast<RView*>(source);
    if (number != kControlHitCommand || !editing || !control) {
        RWindow::ProcessCommand(number, source, data);
        return;
    }
    const std::uint32_t id = control->Identifier().code;
    const bool strokePage = editing->pageMode == 1;
    if (id == kAddStopButtonId || id == kDeleteStopButtonId) {
        if (id == kAddStopButtonId)
            editing->NewStrokePage();
        else
            editing->RemoveStrokePage();
        seam::ReloadStrokeSlider(view);
        // Marked changed even when the last stop stayed: the slider was
        // reloaded from the document either way.
        if (DocInfo* info = editing->CurrentDocInfo())
            if (info->owner) info->owner->SetChangeCount(1);
        RetargetCurrentMainView();
        return;
    }
    if (id == kDefineButtonId && strokePage) {
        if (DocInfo* info = editing->CurrentDocInfo())
            if (info->owner) info->owner->Save(kDefineSaveCommand);
        RequestClose();
        return;
    }
    if (id == kDefinePatternsButtonId || id == kDefineButtonId) {
        if (strokePage) return;
        editing->DefinePatterns();
        RetargetCurrentMainView();
        return;
    }
    RWindow::ProcessCommand(number, source, data);
}

void TMainKestrinWindow::RequestClose() {
    TKestrinDocument* document = DrawingDocumentOf(*this);
    TMainKestrinView* view = MainView();
    TEditingView* editing = view ? view->EditingView() : nullptr;
    if (!document) {
        RWindow::RequestClose();
        return;
    }
    // The editing view lets go of being current before its window can go:
    // closing deletes the window, its canvas and the editing view with it.
    if (editing) editing->Detach();
    if (FolderCount(*document) > 1) {
        UnlinkFolder(*document, editing ? editing->CurrentPage() : nullptr);
        document->WindowClosing(this);
        // This window may be gone now; the document renames the others.
        document->RetitleWindows();
        if (RApplication* application = Application()) application->InvalidateWindowMenu();
        return;
    }
    document->CloseAndFree();
}

// ---- Placement and the bottom line ------------------------------------------------------

void PlaceNewDocumentWindow(RWindow* window) {
    if (!window) return;
    RRect16 client{};
    seam::GetMDIClientRect(client);
    client.top = static_cast<std::int16_t>(client.top + kPlacementTopMargin);
    const std::int32_t clientWidth = client.right - client.left;
    const std::int32_t clientHeight = client.bottom - client.top;
    const RRect16& limits = window->SizeLimits();
    // The height never drops below the window's own minimum (some height
    // when it has none), and a full client starts again at its top-left.
    const std::int32_t minimumHeight = limits.top > 0 ? limits.top : kPlacementMinimumHeight;
    const std::int32_t fullHeight = std::max(clientHeight - kPlacementBottomMargin, minimumHeight);
    std::int32_t height = fullHeight;
    std::int32_t width = std::min(clientWidth, height * 8 / 11);
    std::int32_t offsetV = 0;
    std::int32_t offsetH = 0;
    RApplication* application = Application();
    bool moved = true;
    // Each step moves the offset on, and the offsets are bounded by the
    // client; the count is a guard all the same.
    for (int guard = 0; moved && guard < 100000; ++guard) {
        moved = false;
        const RPtrList* documents = application ? &application->Documents() : nullptr;
        for (std::int32_t d = 1; documents && d <= documents->Count() && !moved; ++d) {
            auto* document = static_cast<RDocument*>(documents->At(d));
            const RPtrList& windows = document->Windows();
            for (std::int32_t w = 1; w <= windows.Count() && !moved; ++w) {
                auto* other = static_cast<RWindow*>(windows.At(w));
                if (!other || other == window) continue;
                const RPoint at = other->Location();
                if (std::abs(at.v - (client.top + offsetV)) >= kPlacementStep ||
                    std::abs(at.h - (client.left + offsetH)) >= kPlacementStep)
                    continue;
                moved = true;
                offsetH += kPlacementStep;
                if (offsetH + width > clientWidth) {
                    offsetH = 0;
                    offsetV += kPlacementStep;
                    height -= kPlacementStep;
                    if (height < minimumHeight || offsetV + minimumHeight > clientHeight) {
                        // No room for another row: the cascade starts over
                        // and windows may then overlap.
                        offsetV = 0;
                        height = fullHeight;
                        moved = false;
                    }
                    width = std::min(clientWidth, height * 8 / 11);
                }
            }
        }
    }
    window->MoveToPoint(RPoint{client.top + offsetV, client.left + offsetH}, false);
    window->SetSize(RPoint{height, width}, false);
    RPoint size{height, width};
    if (limits.bottom > 0 && limits.right > 0) {
        size.v = std::clamp<std::int32_t>(size.v, limits.top, limits.bottom);
        size.h = std::clamp<std::int32_t>(size.h, limits.left, limits.right);
    }
    window->SetSize(size, true);
}

void ArrangeStrokeDefButton(RWindow* window, RView* button, bool show) {
    if (!window || !button || button->Shown() == show) return;
    RView* status = FindIn(*window, kStatusViewId);
    RView* scroller = FindIn(*window, kScrollerId);
    if (!scroller) scroller = FindIn(*window, kMainViewId);
    RView* bottom = FindIn(*window, kBottomLineId);
    const std::int32_t w = button->Size().h;
    const std::int32_t by = show ? w : -w;
    if (status) status->MoveToPoint(RPoint{button->Location().v, button->Location().h + (show ? w : 0)}, false);
    auto* scrollView = dynamic_cast<RScrollView*>(scroller);
    if (scrollView) {
        RRect margins = scrollView->BarMargins();
        margins.left += by;
        scrollView->SetBarMargins(margins);
    }
    if (bottom) bottom->SetSize(RPoint{bottom->Size().v, bottom->Size().h + by}, false);
    if (scrollView) scrollView->AdjustScrollBars(true);
    button->SetShown(show, false);
    if (bottom)
        bottom->Invalidate();
    else
        button->Invalidate();
}

void InstallMainWindowSeams() {
    SavedMainWindowSeams& saved = MainWindowSavedSeams();
    if (saved.saved) return;
    saved = {true, seam::RequestClose, seam::MakeTarget, seam::RefreshDefinitionControls};
    seam::RequestClose = MainWindowRequestClose;
    seam::MakeTarget = MainWindowMakeTarget;
    seam::RefreshDefinitionControls = MainWindowRefreshDefinitionControls;
}

void RemoveMainWindowSeams() {
    SavedMainWindowSeams& saved = MainWindowSavedSeams();
    if (!saved.saved) return;
    seam::RequestClose = saved.requestClose;
    seam::MakeTarget = saved.makeTarget;
    seam::RefreshDefinitionControls = saved.refreshDefinitionControls;
    saved = {};
}
