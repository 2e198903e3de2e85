// RWindow: reading, the window list, the native window's life, events,
// activation, targets, titles and painting. Placement (showing, centring,
// staggering, keeping on screen, zoom, window states) is window_placement.cpp.
#include "framework/windows/window.h"

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/object_stream.h"
#include "core/resource_file.h"
#include "framework/documents/document.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/handlers/behavior.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "framework/views/view_ref.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/docking.h"

// Ties a view tree to a native window that comes and goes while the window object lives on.
// Showing creates the native window from the saved bounds and state; hiding saves them again and
// destroys it, so code here tests native_ before using it. Native events become clicks, moves,
// zooms or a close request, and activation hands this window's target to the application. Closing
// runs through a posted command, which ends in the document's close hook or in Close. Painting is
// bracketed so that an error in drawing still ends the native repaint.
KESTRIN_REGISTER_CLASS(RWindow, "RWindow");

// Null until the first window reads its fields, which is where windows are added; the destructor
// takes them out again.
RPtrList* gWindowList = nullptr;
// While this is null, RequestClose closes the window directly even when it belongs to a document.
RWindowDocumentCloseFn gRequestDocumentClose = nullptr;

namespace {

constexpr std::int32_t kCommandClick = 1;
constexpr std::int32_t kCommandCloseBox = 7;
constexpr std::uint32_t kWindowHelpIdentifier = FourCharCode("help");
// The grow box a resizable window invalidates around a move, in pixels.
constexpr std::int16_t kGrowBoxSide = 15;
// The side of the grow box's square in 8 x 16 base units, less the 2 it keeps off the edges.
constexpr std::int16_t kGrowBoxUnits = 16;
constexpr std::int16_t kIconOffset = 3;
constexpr std::int16_t kIconSide = 32;

// Top, left, bottom, right. These values stand until RegisterWindowUnit computes the last two from
// the desktop.
RRect16 gDefaultWindowRect{40, 40, 400, 400};
bool gWindowUnitReady = false;

// Kept for the side effect of its initialiser, which puts RegisterWindowUnit into the
// application's slot table during static initialisation.
const bool gWindowUnitFilled = [] {
    ApplicationUnitSlots().registerWindowUnit = RegisterWindowUnit;
    return true;
}();

RRect16 ToRect16(const RRect& r) { return r.ToRect16(); }

bool SameText(const RString& a, const RString& b) {
    return a.Length() == b.Length() && std::memcmp(a.CStr(), b.CStr(), static_cast<std::size_t>(a.Length())) == 0;
}

}  // namespace

// ---- The unit, the kind codes and the window list ----------------------------------

void RegisterWindowUnit() {
    RegisterClassSignature("RWindow", kWindowTypeCode);
    RegisterClassSignature("RFloatWindow", kFloatWindowTypeCode);
    // The signatures are registered on every call, but the desktop is measured once; a later
    // change of its size does not reach the default rectangle.
    if (gWindowUnitReady) return;
    RRect16 desktop;
    seam::GetDesktopBounds(desktop);
    // Bottom and right come from the desktop's extent: 768 high by 1024 wide gives bottom 760 and
    // right 1024.
    gDefaultWindowRect = {40, 40, static_cast<std::int16_t>(desktop.bottom - desktop.top - 8),
                          static_cast<std::int16_t>(desktop.right - desktop.left)};
    gWindowUnitReady = true;
}

RRect16 DefaultWindowRect() {
    if (!gWindowUnitReady) RegisterWindowUnit();
    return gDefaultWindowRect;
}

// Codes from 48 to 79 are floating kinds, where 64 and up may toggle and a low digit of 12 adds a
// zoom box. So 60 (0x3C) floats with a zoom box, 64 (0x40) toggles without one, and 76 (0x4C) has
// both. A code outside the tested ranges keeps the record's defaults.
RWindowKindCode DecodeWindowKind(std::uint16_t code) {
    RWindowKindCode decoded;
    if (code >= 1 && code <= 5) {
        decoded.kind = kDialogWindowKind;
    } else if (code == 8 || code == 12) {
        decoded.hasZoomBox = 1;
    } else if (code >= 48 && code <= 79) {
        decoded.kind = kFloatingWindowKind;
        decoded.togglesFloating = code >= 64 ? 1 : 0;
        decoded.hasZoomBox = (code & 0x0F) == 12 ? 1 : 0;
    }
    return decoded;
}

RPtrList* GetWindowList() { return gWindowList; }

bool IsInWindowList(const RWindow* window) { return gWindowList && window && gWindowList->IndexOf(window) != 0; }

// ---- Construction and destruction ----------------------------------------------------

RWindow::RWindow() { sizeLimits_ = DefaultWindowRect(); }

// The loop asks for the last subview again after each delete, so it ends only because a deleted
// view leaves its parent's list.
RWindow::~RWindow() {
    while (RView* last = SubviewAt(SubviewCount())) delete last;
    // The target may have been one of the subviews just deleted; pointing it at the window keeps
    // the rest of the teardown off a dead view.
    target_ = this;
    if (native_) {
        if (gFocusedView == this) ReleaseFocus();
        // Moved to a local so that native_ is already null while the views hear of the change; the
        // native window itself is destroyed at the end of this block.
        std::unique_ptr<RNativeWindow> native = std::move(native_);
        NativeWindowChanged(nullptr);
    }
    if (gWindowList) gWindowList->Remove(this);
    // The document forgets the window and has the application forget it too.
    if (RDocument* document = Document())
        document->RemoveWindow(this);
    else if (RApplication* application = Application())
        application->RemoveWindow(this);
}

// ---- Reading ------------------------------------------------------------------------

void RWindow::ReadViewFields(RResourceDataStream& stream) {
    RView::ReadViewFields(stream);
    std::uint16_t kindCode = 0;
    std::uint32_t target = 0;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint16_t listId = 0;
    std::uint16_t index = 0;
    // The read order is the stored layout: kind, target, two flag bytes, title list id and title
    // index. Each read moves the stream on, so none can be swapped or left out.
    stream.ReadBigEndianShort(kindCode).ReadFourCharCode(target).ReadByte(a).ReadByte(b);
    stream.ReadBigEndianShort(listId).ReadBigEndianShort(index);
    const RWindowKindCode kind = DecodeWindowKind(kindCode);
    attributes_.kind = kind.kind;
    attributes_.togglesFloating = kind.togglesFloating;
    attributes_.hasZoomBox = kind.hasZoomBox;
    targetId_ = RFourCharCode(target);
    // Flags run from the high bit down. With a = 0x90, bits 7 and 4 are set, so the window is
    // closable and is deleted on close. Bit 3 of a and bit 0 of b are not read.
    attributes_.closable = (a >> 7) & 1;
    attributes_.resizable = (a >> 6) & 1;
    actsWhileInactive_ = (a >> 5) & 1;
    disposesOnClose_ = (a >> 4) & 1;
    closesDocument_ = (a >> 2) & 1;
    shownWithDocument_ = (a >> 1) & 1;
    firstShowHook_ = a & 1;
    staggerOnFirstShow_ = (b >> 7) & 1;
    keepOnScreenOnFirstShow_ = (b >> 6) & 1;
    centreVertically_ = (b >> 5) & 1;
    centreHorizontally_ = (b >> 4) & 1;
    attributes_.floating = (b >> 3) & 1;
    hidesWhenInactive_ = (b >> 2) & 1;
    showWithActivation_ = (b >> 1) & 1;
    titleListId_ = static_cast<std::int16_t>(listId);
    titleIndex_ = static_cast<std::int16_t>(index);
    ReadTitle(titleListId_, titleIndex_);
    // The first native window is created from savedBounds_, so the frame just read has to be
    // stored here.
    savedBounds_ = FrameRect16();
    if (!gWindowList) gWindowList = new RPtrList;
    // The lookup keeps a window from being listed twice if its fields are read again.
    if (gWindowList->IndexOf(this) == 0) gWindowList->Append(this);
    SetSizeLimitsRect(sizeLimits_);
    RString255 title(attributes_.title);
    // Fills the start and fixed count that SetTitlePlaceholderText later needs to swap the
    // document's name into the title.
    RApplication::ParseReplaceMarkers(title, placeholderStart_, fixedCount_);
    SetTitle(title);
}

void RWindow::ReadTitle(std::int16_t listId, std::int16_t index) {
    RString255 title;
    // A list id of -1 means no title string: nothing is fetched and the empty title is set.
    if (listId != -1) {
        FetchListString(title, listId, index);
        // "Name/K": the character behind the slash is the shortcut; a slash at the end stays.
        const std::int32_t slash = title.Find(RString15("/"), 1);
        // For "Tools/T" the slash is found at 6 and the length is 7, so two characters go from
        // position 6 and "Tools" remains. For "Tools/" the test 6 < 6 fails and the title stays
        // whole.
        if (slash != 0 && slash < title.Length()) {
            shortcut_ = title.CharAt(slash);
            title.Delete(slash, 2);
        }
    }
    SetTitle(title);
}

void RWindow::AfterTreeRead(RDocument* document) {
    RView::AfterTreeRead(document);
    placementArea_ = PlacementArea(false);
}

void RWindow::OpenedAsWindow(std::int16_t id) {
    // An id still at its "****" placeholder becomes the resource number, sign-extended to 32 bits,
    // so -1 would give 0xFFFFFFFF.
    if (windowId_.code == FourCharCode("****"))
        windowId_ = RFourCharCode(static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
    // A blank target id, or one that no view in the tree carries, leaves the current target in
    // place.
    if (targetId_.code == kBlankIdentifier) return;
    if (RView* target = FindViewById(targetId_)) SetTarget(target);
}

void RWindow::AttachContext(RDocument* document) {
    // Taken before the base call, which sets the new document; afterwards the old one could no
    // longer be told to drop the window.
    RDocument* old = Document();
    RView::AttachContext(document);
    RApplication* application = Application();
    // Without a document the application lists the window and becomes its next handler.
    if (!document) {
        if (application) {
            application->AddWindow(this);
            SetNextHandler(application);
        }
        return;
    }
    if (old == document) return;
    // The window leaves its old document and the application's list before the new document takes
    // it, so it is not held by two owners.
    if (old) old->RemoveView(this);
    if (application) application->DetachWindow(this);
    document->AddWindow(this);
    RString255 name;
    document->GetName(name);
    if (name.Length() > 0) SetTitlePlaceholderText(name);
    SetNextHandler(document);
}

// ---- The native window --------------------------------------------------------------

void RWindow::CreateNativeWindow() {
    attributes_.bounds = savedBounds_;
    // Both states come from savedShowState_, which DestroyNativeWindow fills from the zoom state,
    // so a window hidden while zoomed comes back zoomed.
    attributes_.showState = savedShowState_;
    attributes_.zoomState = savedShowState_;
    native_.reset(seam::NewPlatformWindow(attributes_, *this));
    // A failed creation passes quietly here; SetShown raises the error when it finds native_ null.
    if (native_) native_->SetFloatingState(attributes_.floating != 0);
}

void RWindow::DestroyNativeWindow() {
    if (!native_) return;
    // State and bounds must be read while the native window still exists, as the next
    // CreateNativeWindow starts from them.
    savedShowState_ = native_->ZoomState();
    savedBounds_ = native_->Attributes().bounds;
    // Focus held by the window or a view inside it is given up before the native window beneath it
    // goes.
    if (gFocusedView && (gFocusedView == this || IsAncestorOf(gFocusedView))) gFocusedView->ReleaseFocus();
    std::unique_ptr<RNativeWindow> native = std::move(native_);
    NativeWindowChanged(nullptr);
}

bool RWindow::FocusSuperview() { return native_ && native_->ZoomState() != kShowIconic; }

bool RWindow::HasPendingUpdate() {
    if (!native_) return false;
    RRect16 update;
    native_->UpdateRect(update);
    return !update.IsEmpty();
}

void RWindow::UpdateNow() {
    if (native_) native_->UpdateNow();
}

bool RWindow::IsShownInTree() { return native_ && native_->IsVisible(); }

void RWindow::SetShown(bool shown, bool redraw) {
    RApplication* application = Application();
    bool wasFront = false;
    if (!shown && native_) {
        // Asked before hiding, since afterwards the application may name another front window.
        wasFront = application && application->FrontWindow() == this;
        native_->SetShowState(false, showWithActivation_ != 0);
        // Hiding destroys the native window instead of only making it invisible; the next show
        // builds a new one.
        DestroyNativeWindow();
    } else if (shown) {
        if (!native_) CreateNativeWindow();
        RaiseIfNull(native_.get());
        // The focused view is released before the views are bound to the native window.
        if (application) application->UnfocusView();
        NativeWindowChanged(native_.get());
        native_->SetShowState(true, showWithActivation_ != 0);
    }
    // A floating window follows the shown state both ways; others are only deactivated here, on
    // hiding. The last case covers a window that is not active: Activate(false) then skips the
    // views but still gives the target back to the application.
    if (attributes_.floating) Activate(shown);
    else if (!shown && activated_) Activate(false);
    else if (!shown && !showWithActivation_) Activate(false);
    RView::SetShown(shown, redraw);
    if (wasFront) UpdateDockableWindows(false);
}

void RWindow::Hide() {
    RView::Hide();
    SetShown(false, true);
    // Deactivating a floating window can leave the application as its own target, so the front
    // window's target is put back.
    if (attributes_.floating)
        if (RApplication* application = Application())
            if (RWindow* current = application->FrontWindow(); current && current != this)
                application->SetTarget(current->GetTarget());
}

void RWindow::ForgetDocument(RDocument* document) {
    if (Document() != document) return;
    RView::ForgetDocument(document);
    if (RApplication* application = Application()) {
        application->AddWindow(this);
        // Only a link that still names the document is replaced; a different next handler stays.
        if (NextHandler() == document) SetNextHandler(application);
    } else if (NextHandler() == document) {
        SetNextHandler(nullptr);
    }
}

void RWindow::Close() {
    Hide();
    // With disposesOnClose_ set the object is gone when Close returns, so a caller must not touch
    // the window afterwards.
    if (disposesOnClose_) delete this;
}

void RWindow::RequestClose() {
    RDocument* document = Document();
    // A window without a document, or with no hook installed, closes at once; otherwise the hook
    // decides and is told whether this window closes its document.
    if (!document || !gRequestDocumentClose) {
        Close();
        return;
    }
    gRequestDocumentClose(*this, *document, closesDocument_ != 0);
}

void RWindow::CloseBoxClicked() {
    // A modal window is dismissed rather than closed, so that its modal run can end and
    // PoseModally can return the identifier.
    if (IsModal()) {
        DismissDialog(RFourCharCode(kGoAwayIdentifier));
        return;
    }
    // Posted instead of closing here, because Close may delete the window while its own event is
    // still being handled.
    PostCommand(new RCloseWindowCommand(*this));
}

void RWindow::SelectWindow() {
    RaiseIfNull(native_.get());
    native_->BringToFront();
}

void RWindow::HideForInactiveApp() {
    if (!IsShownInTree() || !HidesWhenAppInactive()) return;
    // The flag marks windows hidden by this method, so ShowForActiveApp leaves alone those hidden
    // for another reason. The native window is kept, unlike in SetShown.
    hiddenForInactivity_ = 1;
    native_->SetShowState(false, showWithActivation_ != 0);
}

void RWindow::ShowForActiveApp() {
    if (!hiddenForInactivity_) return;
    hiddenForInactivity_ = 0;
    // The native window may have been destroyed while the application was inactive, so it is
    // tested again.
    if (native_) native_->SetShowState(true, showWithActivation_ != 0);
}

// ---- Events, activation and targets -------------------------------------------------

bool RWindow::HandleWindowEvent(REvent& event) {
    const auto kind = static_cast<std::int32_t>(event.kind);
    // A close event goes through even without focus: an iconic window refuses focus in
    // FocusSuperview but must still be closable.
    if (!Focus(true) && event.kind != REventKind::kWindowClose) return false;
    RApplication* application = Application();
    switch (kind) {
        case 1: {
            // Pending painting is finished first, so the click meets views that are up to date on
            // screen.
            UpdateNow();
            if (application) {
                application->SetTarget(GetTarget());
                application->CancelToolTip(true);
            }
            // A refused click still counts as handled and goes no further.
            if (!AllowsCommand(kCommandClick)) return true;
            return MouseDown({event.where.v, event.where.h}, &event, {});
        }
        case 5: MoveTo({event.where.v, event.where.h}); break;
        case 6: ResizeTo({event.where.v, event.where.h}); break;
        case 7:
            if (AllowsCommand(kCommandCloseBox)) CloseBoxClicked();
            break;
        case 8:
        case 9: ZoomCommand(static_cast<std::int16_t>(kind)); break;
        default: break;
    }
    return true;
}

std::int16_t RWindow::FindWindowPart(RPoint point) { return Extent().ContainsPoint(point) ? 1 : 2; }

// Views are told only when the active flag flips, while the target and status bar steps run on
// every call that gets past the first test. Activating a window that is not visible does nothing.
void RWindow::Activate(bool activating) {
    if (activating && !IsShownInTree()) return;
    const bool wasActive = activated_ != 0;
    if ((activated_ != 0) != activating) {
        activated_ = activating ? 1 : 0;
        RView::Activate(activating);
    }
    RApplication* application = Application();
    // The application's status bar follows the window that comes to the front.
    if (activating && application && StatusViewSlots().restoreDefault)
        if (RWindow* statusWindow = application->StatusWindow())
            if (RView* status = statusWindow->FindViewById(statusViewId_))
                StatusViewSlots().restoreDefault(*status, false, false);
    const bool floating = attributes_.floating != 0;
    // A window that becomes active brings its own menus into a new bar.
    if (activating && !wasActive && !floating && !IsModal() && application && application->MenuBarPerWindow() &&
        ApplicationMenuBar())
        application->RebuildMenuBar();
    // A floating window whose target is itself leaves the application's target alone, so showing
    // it does not take typing away from the window in front.
    if (!floating || target_ != this) {
        if (activating) {
            DispatchCommand(kCommandTargetNotice, this, nullptr);
            if (application) application->SetTarget(GetTarget());
        } else if (application) {
            application->SetTarget(application);
        }
    }
    // Floating windows route through the front window in NextHandler, so the other ones in the
    // list are notified when an ordinary window is activated.
    if (activating && !floating && gWindowList)
        for (std::int32_t i = 1; i <= gWindowList->Count(); ++i) {
            auto* other = static_cast<RWindow*>(gWindowList->At(i));
            if (other != this && other->IsFloating()) other->FloatingWindowNotice();
        }
}

// What a floating window leaves unhandled goes to the front window's target, or to the front
// window when it has none. The test against this keeps the window from becoming its own next
// handler.
REventHandler* RWindow::NextHandler() {
    if (attributes_.floating)
        if (RApplication* application = Application())
            if (RWindow* front = application->FrontWindow(); front && front != this) {
                RView* target = front->GetTarget();
                return target ? static_cast<REventHandler*>(target) : front;
            }
    return RView::NextHandler();
}

void RWindow::ProcessCommand(std::int32_t number, RObject* source, void* data) {
    auto* view = dynamic_cast<RView*>(source);
    if (number == kCommandControlHit && view && view->Identifier() == RFourCharCode(kWindowHelpIdentifier)) {
        seam::ShowHelp(kHelpOnContext, HelpId());
        return;
    }
    // Only a notice from this window or a view inside it moves the target; one from another window
    // goes on to the base class.
    if (number == kCommandBecameTarget && view && (view == this || IsAncestorOf(view))) {
        SetTarget(view);
        return;
    }
    RView::ProcessCommand(number, source, data);
}

void RWindow::ProcessSetupMenus() {
    RView::ProcessSetupMenus();
    if (!IsModal()) EnableMenuCommand(kCommandClose, attributes_.closable != 0);
}

bool RWindow::ProcessMenuCommand(std::int32_t number) {
    // A floating window does not take the close command itself but leaves it to the base handling.
    if (number == kCommandClose && !attributes_.floating) {
        PostCommand(new RCloseWindowCommand(*this));
        return true;
    }
    return RView::ProcessMenuCommand(number);
}

// Null stands for the window itself, so target_ is not set to null here. The new target is stored
// before the old one is told, so the old view already sees the change.
void RWindow::SetTarget(RView* view) {
    if (!view) view = this;
    if (view == target_) return;
    RView* old = target_;
    target_ = view;
    old->LoseWindowTarget();
}

void RWindow::SubviewRemoved(RView* view) {
    // A target that leaves the tree gives the target back to the window.
    if (view && (view == target_ || view->IsAncestorOf(target_))) target_ = this;
    RView::SubviewRemoved(view);
}

// ---- Titles -------------------------------------------------------------------------

void RWindow::SetTitle(const RString& title) {
    // The attribute record holds 63 bytes; a longer title is cut.
    RString255 cut(title);
    // Positions count from 1. With a capacity of 63, a title of 70 characters loses everything
    // from position 64; a shorter one has nothing there to lose.
    cut.Delete(attributes_.title.Capacity() + 1, cut.Length());
    attributes_.title = cut;
    if (!native_) return;
    RString255 current;
    native_->GetTitle(current);
    // The native title is set only when the text differs, so setting the same title again has no
    // effect on the native window.
    if (!SameText(current, attributes_.title)) native_->SetTitle(attributes_.title);
}

void RWindow::GetTitle(RString& title) {
    if (native_) native_->GetTitle(title);
    else title = attributes_.title;
}

void RWindow::SetTitlePlaceholderText(const RString& text) {
    // A start below 1 means the title has no replaceable part, so the document's name is not put
    // in.
    if (placeholderStart_ < 1) return;
    RString255 title(attributes_.title);
    RApplication::ReplaceMarkedPart(title, text, placeholderStart_, fixedCount_);
    SetTitle(title);
}

// ---- Dialogs ------------------------------------------------------------------------

RDialogBehavior* RWindow::DialogBehavior() {
    // Null when the window has no such behavior. The methods below take that as "not a dialog",
    // and each has its own answer for it.
    return dynamic_cast<RDialogBehavior*>(FindBehavior(RFourCharCode(kDialogBehaviorIdentifier)));
}

bool RWindow::IsDialogDismissed() {
    RDialogBehavior* behavior = DialogBehavior();
    // A window without a dialog behavior counts as dismissed, so CheckDialogCancel raises a cancel
    // for it.
    return !behavior || behavior->IsDismissed();
}

void RWindow::DismissDialog(RFourCharCode identifier) {
    if (RDialogBehavior* behavior = DialogBehavior()) behavior->Dismiss(identifier, true);
}

void RWindow::SetModal(bool modal) {
    // The behavior is created only when modality is switched on; switching it off on a plain
    // window does nothing.
    if (RDialogBehavior* behavior = DialogBehavior()) behavior->SetModal(modal);
    else if (modal) AddBehavior(new RDialogBehavior(true, RFourCharCode(kBlankIdentifier), RFourCharCode(kBlankIdentifier)));
}

void RWindow::SetDefaultButtons(RFourCharCode defaultButton, RFourCharCode cancelButton) {
    if (RDialogBehavior* behavior = DialogBehavior()) {
        behavior->SetButtons(defaultButton, cancelButton);
        return;
    }
    // Two blank identifiers on a plain window create no behavior, so it does not turn into a
    // dialog.
    if (defaultButton.code != kBlankIdentifier || cancelButton.code != kBlankIdentifier)
        AddBehavior(new RDialogBehavior(false, defaultButton, cancelButton));
}

bool RWindow::IsModal() {
    RDialogBehavior* behavior = DialogBehavior();
    return behavior && behavior->IsModal();
}

// Needs a dialog behavior and raises an error without one. If showing or running fails, the window
// is closed and the error raised again, so the last line is not reached with a behavior that Close
// may have deleted. A normal end does not close the window here.
RFourCharCode RWindow::PoseModally() {
    RDialogBehavior* behavior = DialogBehavior();
    RaiseIfNull(behavior);
    RGuarded(
        [&] {
            Show();
            SelectWindow();
            behavior->RunModal();
        },
        [&](RFailureFrame& frame) {
            Close();
            RaiseError(frame.error, frame.message);
        });
    return behavior->DismissingIdentifier();
}

void RWindow::ShowModeless() {
    Show();
    SelectWindow();
    if (RDialogBehavior* behavior = DialogBehavior()) behavior->Reset();
}

void RWindow::CheckDialogCancel() {
    // Raises a cancel once the dialog is dismissed. Otherwise one waiting command is processed, so
    // a dismissal it causes is noticed at the next call.
    if (IsDialogDismissed()) RaiseCancel();
    if (RApplication* application = Application()) application->ProcessNextCommand();
}

void RWindow::DismissWithoutButton() {
    if (RDialogBehavior* behavior = DialogBehavior()) behavior->DismissWithoutButton();
}

// ---- Painting -----------------------------------------------------------------------

template <class Draw>
void RWindow::PaintNative(Draw draw) {
    // A paint request that arrives while this window is drawing is dropped, which keeps
    // BeginRepaint and EndRepaint from nesting.
    if (painting_ || !native_) return;
    RRect16 update;
    native_->UpdateRect(update);
    if (update.IsEmpty()) return;
    painting_ = 1;
    ClearViewFocus();
    RNativeWindow* native = native_.get();
    native->BeginRepaint();
    // Read again because the area to draw is the one in force once the repaint has begun.
    native->UpdateRect(update);
    RGuarded([&] { draw(update); },
             [&](RFailureFrame& frame) {
                 // Without this reset the first failed drawing would block every later paint. The
                 // repaint is also ended before the error travels on.
                 painting_ = 0;
                 native->EndRepaint();
                 ClearViewFocus();
                 RaiseError(frame.error, frame.message);
             });
    painting_ = 0;
    native->EndRepaint();
    ClearViewFocus();
}

void RWindow::HandleNativePaint() {
    // The update area comes in port coordinates, while DrawTree expects the window's local ones.
    PaintNative([&](const RRect16& update) { DrawTree(PortToLocalRect(update)); });
}

void RWindow::HandleIconicPaint() {
    PaintNative([&](const RRect16& update) {
        RPort* port = DrawingPort();
        port->ClearArea(update);
        port->OutlineRect(update);
        // Offset 3 and side 32 give a square from 3 to 35 both ways.
        RRect16 icon{kIconOffset, kIconOffset, kIconOffset + kIconSide, kIconOffset + kIconSide};
        GetSharedIconCache().PlotVariant1(*port, icon, IconId(), false);
    });
}

RRect16 RWindow::GrowBoxRect() {
    std::int16_t h = kGrowBoxUnits;
    std::int16_t v = kGrowBoxUnits;
    ScaleToDialogUnits(h, v);
    const RRect16 extent = PortExtentRect();
    // The 2 comes off after scaling. Where the units stay at 16, an extent with bottom 300 and
    // right 400 gives top 286 and left 386.
    return {static_cast<std::int16_t>(extent.bottom - (v - 2)), static_cast<std::int16_t>(extent.right - (h - 2)),
            extent.bottom, extent.right};
}

void RWindow::DrawGrowBox() {
    if (native_ && attributes_.resizable) native_->DrawGrowBox(GrowBoxRect());
}

void RWindow::InvalidateGrowBox() {
    const RRect16 extent = PortExtentRect();
    InvalidatePortRect({static_cast<std::int16_t>(extent.bottom - kGrowBoxSide),
                        static_cast<std::int16_t>(extent.right - kGrowBoxSide), extent.bottom, extent.right});
}

RRect16 RWindow::FrameRect16() {
    RRect frame;
    GetFrameRect(frame);
    return ToRect16(frame);
}

// ---- The close-window command ---------------------------------------------------------

RCloseWindowCommand::RCloseWindowCommand(RWindow& window)
    : RCommand(kCommandClose, nullptr, false, false, nullptr), ref_(window.GetViewRef()) {
    // The command waits in a queue and the window may be deleted meanwhile, so it holds a counted
    // view reference instead of a window pointer; the destructor releases it.
    ref_->AddRef();
}

RCloseWindowCommand::~RCloseWindowCommand() { ref_->Release(); }

RWindow* RCloseWindowCommand::Window() const { return static_cast<RWindow*>(ref_->View()); }

void RCloseWindowCommand::Perform() {
    // The null test covers a window that is gone by the time the command runs; the request is then
    // dropped.
    if (RWindow* window = Window()) window->RequestClose();
}
