/*
 * Keeps the program's clipboard contents and exchanges them with the platform clipboard when the
 * program is switched in or out. On leaving, the program's own contents are only announced, and
 * their data is written later by RenderNow; on return, an object for foreign data replaces them
 * and is read at the first ImportNow. SetContents is the one place where contents change hands,
 * and it also moves their view into the clipboard window. Since such a view can belong to the
 * window's tree or to its contents, weak references decide who deletes it. The free functions at
 * the end reach the behavior through a global pointer.
 */
#include "framework/documents/clipboard.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/devices.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/windows/window.h"

// Set while the behavior is being installed and cleared by its destructor; the entries below do
// nothing while it is null.
RClipboardBehavior* gClipboardBehavior = nullptr;

namespace {

// A held weak reference to the object when it is a view; nil otherwise.
RViewRef* HoldViewRef(RObject* object) {
    // Takes null too, since the cast then gives null. Each reference returned needs one
    // DropViewRef.
    auto* view = dynamic_cast<RView*>(object);
    if (!view) return nullptr;
    RViewRef* ref = view->GetViewRef();
    ref->AddRef();
    return ref;
}

void DropViewRef(RViewRef*& ref) {
    if (ref) ref->Release();
    ref = nullptr;
}

}  // namespace

// ---- RClipboardData -----------------------------------------------------------------

RClipboardData::~RClipboardData() { delete data_; }

// ---- RClipboardBehavior -------------------------------------------------------------

RClipboardBehavior::RClipboardBehavior() : RBehavior(RFourCharCode(kClipboardBehaviorIdentifier)) {
    platform_ = seam::NewPlatformClipboard();
    RaiseIfNull(platform_);
}

RClipboardBehavior::~RClipboardBehavior() {
    if (gClipboardBehavior == this) gClipboardBehavior = nullptr;
    // The window goes first: the data views it holds go with it, and the
    // contents then find them gone.
    if (RWindow* window = ClipboardWindow()) delete window;
    DropViewRef(window_);
    DeleteContents(contents_, contentsView_);
    contents_ = nullptr;
    // empty_ is a member and is destroyed after this body, deleting its data. A view already gone
    // with the window, or still held by a tree, is therefore detached here; one outside a tree is
    // left for empty_ to delete.
    if (emptyView_ && (!emptyView_->View() || emptyView_->View()->Superview())) empty_.SetData(nullptr);
    DropViewRef(emptyView_);
    delete platform_;
}

RWindow* RClipboardBehavior::ClipboardWindow() const {
    return window_ ? static_cast<RWindow*>(window_->View()) : nullptr;
}

void RClipboardBehavior::OpenClipboardWindow() {
    RView* root = GetViewLoader().NewView(nullptr, nullptr, kClipboardWindowViewId, {}, false);
    // Without the window the clipboard still works: its other methods check ClipboardWindow for
    // null.
    if (!root) return;
    auto* window = dynamic_cast<RWindow*>(root);
    if (!window) {
        delete root;
        RaiseError(kErrGeneral, 0);
    }
    RGuarded([&] { window->OpenedAsWindow(kClipboardWindowViewId); },
             [&](RFailureFrame& frame) {
                 delete window;
                 RaiseError(frame.error, frame.message);
             });
    window_ = window->GetViewRef();
    window_->AddRef();
    RView* empty = window->FindViewById(RFourCharCode(kClipboardEmptyViewIdentifier));
    empty_.SetData(empty);
    DropViewRef(emptyView_);
    emptyView_ = HoldViewRef(empty);
}

// empty_ is a member and must not be deleted, so only its view reference is dropped. The reference
// parameter lets the caller's pointer become null as well.
void RClipboardBehavior::DeleteContents(RClipboardData* contents, RViewRef*& dataRef) {
    if (contents && contents != &empty_) {
        // A data view still in a tree belongs to it; one gone with its window
        // must not be deleted again.
        if (dataRef && (!dataRef->View() || dataRef->View()->Superview())) contents->SetData(nullptr);
        delete contents;
    }
    DropViewRef(dataRef);
}

void RClipboardBehavior::ActivationChanged(bool activating, bool applicationSwitch) {
    if (!applicationSwitch) return;
    if (!activating) {
        Changed(kClipboardDeactivatedNotice, this);
        // announced_ keeps a second switch away from clearing and announcing the same contents
        // again; SetContents resets it for new contents of the program.
        if (contents_ && !foreign_ && !announced_) {
            platform_->Clear();
            contents_->Announce();
            announced_ = true;
            rendered_ = false;
        }
        return;
    }
    if (!platform_->IsAvailable()) return;
    RApplication* application = Application();
    RObject* made = application ? application->MakeClipboardObject() : nullptr;
    RClipboardData* object = dynamic_cast<RClipboardData*>(made);
    if (!object) {
        // An object of another type is discarded, and null is fine to delete. Both cases count as
        // empty, which leaves the present contents in place.
        delete made;
        object = &empty_;
    }
    if (object == &empty_) return;
    // Announced program contents can no longer be written once they are
    // replaced, and the platform would go on offering data nobody can give:
    // write them now, unless another program has taken the clipboard over.
    if (contents_ && !foreign_ && announced_ && !rendered_ && platform_->HasData(contents_->Kind()))
        RenderNow(false);
    Changed(kClipboardForeignNotice, this);
    SetContents(object, nullptr, true);
    // The new object holds no imported data yet; ImportNow fetches it when it is first needed.
    imported_ = false;
}

void RClipboardBehavior::RenderNow(bool allFormats) {
    // Foreign contents are not written back, and contents already written stay as they are until
    // SetContents installs new ones.
    if (!contents_ || foreign_ || rendered_) return;
    RGuarded(
        [&] {
            platform_->Clear();
            contents_->RenderAll(allFormats);
        },
        [&](RFailureFrame& frame) { Report(frame.error, frame.message, kClipboardWriteMessageItem); });
    announced_ = true;
    rendered_ = true;
}

RClipboardData* RClipboardBehavior::ImportNow() {
    if (contents_ && foreign_ && !imported_) {
        RGuarded(
            [&] {
                contents_->Import();
                // Reached only when Import succeeds, so a failed import is tried again at the next
                // call.
                imported_ = true;
            },
            [&](RFailureFrame& frame) {
                // A failure between GetClipboardData and EndClipboardData leaves the platform read
                // open; it is closed before the failure is reported.
                if (reading_) RTryCatch([&] { EndClipboardData(); });
                Report(frame.error, frame.message, kClipboardReadMessageItem);
            });
    }
    return contents_;
}

void RClipboardBehavior::Report(std::int16_t error, std::int32_t message, std::int16_t item) {
    // A failure without a message gets a default with 130 in the high 16 bits and the item in the
    // low ones: item 2 gives 8519682. The item must not be negative, or its sign bits would
    // overwrite the 130.
    if (message == 0) message = (std::int32_t{130} << 16) | item;
    if (RApplication* application = Application()) application->ReportFailure(error, message);
}

// The new contents are in place before the window is refreshed, because RefreshWindow compares
// views against them. The old ones are deleted only afterwards: the refresh needs their data to
// recognise their view, and once that view is out of the tree DeleteContents lets them delete it.
void RClipboardBehavior::SetContents(RClipboardData* contents, RObject* source, bool foreign) {
    if (contents == contents_) return;
    RClipboardData* old = contents_;
    RViewRef* oldView = contentsView_;
    contents_ = contents;
    contentsView_ = contents && contents != &empty_ ? HoldViewRef(contents->Data()) : nullptr;
    const auto finish = [&] {
        source_ = source;
        DeleteContents(old, oldView);
        foreign_ = foreign;
        if (!foreign) announced_ = rendered_ = false;
    };
    // If the refresh fails, the exchange is still completed before the error goes on, so the old
    // contents are not leaked and the flags match the new ones.
    RGuarded([&] { RefreshWindow(old); },
             [&](RFailureFrame& frame) {
                 finish();
                 RaiseError(frame.error, frame.message);
             });
    finish();
}

void RClipboardBehavior::RefreshWindow(RClipboardData* old) {
    RWindow* window = ClipboardWindow();
    if (!window) return;
    RView* area = window->FindViewById(RFourCharCode(kClipboardAreaIdentifier));
    RaiseIfNull(area);
    const bool shown = window->IsShownInTree();
    // Subviews are taken from the last to the first, counting from 1: with three, 3, 2 and 1 go,
    // and the loop ends when SubviewAt gives null.
    while (RView* view = area->SubviewAt(area->SubviewCount())) {
        view->Invalidate();
        area->RemoveSubview(view);
        if (shown) view->Hide();
        // A view of no contents has nobody to hold it once it is out of the tree.
        if (view != empty_.Data() && (!old || view != old->Data()) && (!contents_ || view != contents_->Data()))
            delete view;
    }
    // Data that is not a view leaves the area empty.
    auto* view = contents_ ? dynamic_cast<RView*>(contents_->Data()) : nullptr;
    if (!view) return;
    area->AddSubview(view);
    if (shown) view->Show();
    view->RecalcFrameTree();
    view->SetLocalOrigin(RPoint{}, false);
    view->Invalidate();
    window->SetTarget(nullptr);
    view->SetEnabled(false);
}

void RClipboardBehavior::CheckPaste(RFourCharCode kind, bool keep) {
    pastePossible_ = false;
    if (contents_ && contents_->HasKind(kind)) {
        pastePossible_ = true;
        pasteKind_ = kind;
    }
    // With keep set, a missing kind leaves the Paste command as it was, so a further check cannot
    // disable what an earlier one enabled.
    if (pastePossible_ || !keep) EnableMenuCommand(kCommandPaste, pastePossible_);
}

// Null data of size 0 names the kind without its bytes; PutClipboardData supplies them later.
void RClipboardBehavior::AnnounceKind(RFourCharCode kind) { platform_->Put(kind, nullptr, 0); }

void RClipboardBehavior::PutClipboardData(RFourCharCode kind, const void* data, std::int32_t size) {
    platform_->Put(kind, data, size);
}

void RClipboardBehavior::GetClipboardData(RFourCharCode kind, const void*& data, std::int32_t& size) {
    // Set before the platform call, so that ImportNow also closes a read that failed while
    // starting.
    reading_ = true;
    platform_->BeginGet(kind, data, size);
}

void RClipboardBehavior::EndClipboardData() {
    reading_ = false;
    platform_->EndGet();
}

bool RClipboardBehavior::IsKindAvailable(RFourCharCode kind) { return platform_->HasData(kind); }

void RClipboardBehavior::GetPictureKind(RFourCharCode& kind) { platform_->PictureType(kind); }

void RClipboardBehavior::RegisterClipboardKind(const RString& name, RFourCharCode kind) {
    platform_->RegisterFormat(name, kind);
}

void RClipboardBehavior::ProcessSetupMenus() {
    pastePossible_ = false;
    RBehavior::ProcessSetupMenus();
    RWindow* window = ClipboardWindow();
    SetMenuCommandTextFromList(kCommandShowClipboard, kClipboardMenuTextList, kShowClipboardItem,
                               kHideClipboardItem, window && window->IsShownInTree());
}

bool RClipboardBehavior::ProcessMenuCommand(std::int32_t number) {
    if (number != kCommandShowClipboard) return RBehavior::ProcessMenuCommand(number);
    if (RWindow* window = ClipboardWindow()) {
        if (window->IsShownInTree()) {
            window->Hide();
        } else {
            window->Show();
            window->SelectWindow();
        }
    }
    // The command counts as handled even when there is no window to show.
    return true;
}

// ---- The program's entries ----------------------------------------------------------

void InstallClipboardBehavior() {
    auto* behavior = new RClipboardBehavior;
    gClipboardBehavior = behavior;
    RGuarded([&] { behavior->OpenClipboardWindow(); },
             [&](RFailureFrame& frame) {
                 // The destructor also clears the global pointer set above. The application gets
                 // the behavior only after the window has opened, so it never holds one deleted
                 // here.
                 delete behavior;
                 RaiseError(frame.error, frame.message);
             });
    if (RApplication* application = Application()) application->AddBehavior(behavior);
}

void ClipboardActivationChanged(bool activating, bool applicationSwitch) {
    if (gClipboardBehavior) gClipboardBehavior->ActivationChanged(activating, applicationSwitch);
}

void RenderClipboardBeforeClosing() {
    if (gClipboardBehavior) gClipboardBehavior->RenderNow(false);
}

void RenderClipboardOnRequest() {
    if (gClipboardBehavior) gClipboardBehavior->RenderNow(true);
}

bool AskClipboardPictureExport() { return ShowAlertById(kClipboardPictureAlert) == 2; }
