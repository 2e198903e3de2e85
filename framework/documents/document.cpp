/*
 * Keeps a document's windows, views and name, counts its unsaved changes and carries out save,
 * revert and close requests. A menu choice does not act at once: ProcessMenuCommand posts a
 * command, whose Perform later calls Save or Revert. A close box arrives in WindowClosing, which
 * closes either one window or, through Close and Free, the whole document. Close settles unsaved
 * changes before it touches a window, so a cancel, raised as a failure, leaves the windows open.
 * The application may be absent, so calls on it follow a null test.
 */
#include "framework/documents/document.h"

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/document_services.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/look_and_feel.h"
#include "framework/views/view.h"

namespace {

std::int32_t gUntitledCounter = 1;

// Positions count from 1. Callers that ask for position 1 of a possibly empty list test the answer
// for null.
RWindow* WindowAt(const RPtrList& list, std::int32_t i) { return static_cast<RWindow*>(list.At(i)); }

void AddViewToDocument(RDocument& document, RView& view) { document.AddView(&view); }
void RemoveViewFromDocument(RDocument& document, RView& view) { document.RemoveView(&view); }

// The views tell their document through these from the start.
[[maybe_unused]] const bool gViewHooksInstalled = [] {
    gAddViewToDocument = AddViewToDocument;
    gRemoveViewFromDocument = RemoveViewFromDocument;
    return true;
}();

}  // namespace

RDocument::RDocument() {
    RApplication* application = Application();
    SetNextHandler(application);
    if (application) application->AddDocument(this);
}

RDocument::~RDocument() {
    // A view or a window that outlives its document (a window that hides on
    // close) would otherwise keep it as its context and next handler. Each
    // forgets it; the walk goes from the end because a window may leave lists.
    for (std::int32_t i = views_.Count(); i >= 1; --i) {
        // Forgetting may shorten the list by more than one entry. If the call for view 5 of 5
        // drops three, positions 4 and 3 are skipped and the walk goes on at 2.
        if (i > views_.Count()) continue;
        static_cast<RView*>(views_.At(i))->ForgetDocument(this);
    }
    if (RApplication* application = Application()) application->RemoveDocument(this);
}

std::int32_t RDocument::UntitledCounter() { return gUntitledCounter; }
void RDocument::SetUntitledCounter(std::int32_t value) { gUntitledCounter = value; }

void RDocument::Changed(std::int32_t what, void* data) {
    if (what == kUndoCommand) {
        // The count may fall below 0: undoing an older change right after a save gives -1, which
        // still counts as unsaved because the tests elsewhere compare with 0.
        --changeCount_;
    } else {
        const std::int32_t count = GetChangeCount();
        // The floor of 1 matters after such an undo: -1 plus 1 would be 0 and make a changed
        // document look saved. From 3 the count simply becomes 4.
        SetChangeCount(count + 1 > 1 ? count + 1 : 1);
    }
    RDocViewBase::Changed(what, data);
}

void RDocument::SetChangeCount(std::int32_t count) {
    // True for 0 to 2 or 2 to 0, false for 2 to 3 or 1 to -1, so ordinary editing does not ask for
    // a menu set-up at every change.
    const bool crossed = (changeCount_ == 0) != (count == 0);
    changeCount_ = count;
    if (crossed)
        if (RApplication* application = Application()) {
            // The count stands. A set-up that cannot be queued leaves the
            // menus behind until the next one and is reported on its own: a
            // save that set the count to 0 has succeeded all the same.
            const std::int16_t error = RTryCatch([&] { application->RequestMenuSetup(); });
            // The second RTryCatch keeps a failure of the report itself from reaching the caller.
            if (error != 0) RTryCatch([&] { application->ReportFailure(error, 0); });
        }
}

bool RDocument::ProcessMenuCommand(std::int32_t number) {
    switch (number) {
    case kCommandSave:
    case kCommandSaveAs:
    case kCommandSaveCopy:
    // The four numbers share one command class; the number travels with the command and reaches
    // Save as its argument.
    case kCommandSaveOther: PostCommand(new RSaveCommand(number, this)); return true;
    case kCommandRevert: PostCommand(new RRevertCommand(number, this)); return true;
    default: return RDocViewBase::ProcessMenuCommand(number);
    }
}

void RDocument::ProcessSetupMenus() {
    RDocViewBase::ProcessSetupMenus();
    docsvc::EnableMenuCommand(kCommandSaveAs, true);
    docsvc::EnableMenuCommand(kCommandSaveCopy, true);
    // Nothing is disabled here: without changes, Save and Revert keep the state they had after the
    // inherited set-up.
    if (GetChangeCount() != 0) {
        docsvc::EnableMenuCommand(kCommandSave, true);
        docsvc::EnableMenuCommand(kCommandRevert, true);
    }
}

void RDocument::ShowWindows(bool keepHidden) {
    if (!keepHidden) ShowMarkedWindows();
    // A selection request is honoured even when keepHidden has skipped the showing.
    if (GetSelectionRequest() != 0) BringToFront(0, 0);
}

void RDocument::SelectWindows(std::int32_t, std::int32_t) {
    if (reopenNotice_) ShowAlert(kReopenNoticeAlert, name_, RString255(), RString255());
    // Each call brings its window to the front, so the last window in the list ends up foremost.
    for (std::int32_t i = 1; i <= windows_.Count(); ++i) docsvc::SelectWindow(*WindowAt(windows_, i));
}

std::int16_t RDocument::AskSaveChanges() {
    if (GetChangeCount() == 0) return kAnswerDontSave;
    RApplication* application = Application();
    RString255 question;
    const bool quitting = application && application->IsQuitting();
    FetchListString(question, kDocumentStrings, quitting ? kSaveBeforeQuittingItem : kSaveBeforeClosingItem);
    RString255 program;
    if (application) application->GetApplicationName(program);
    RString255 name;
    GetName(name);
    return ShowAlert(static_cast<std::int16_t>(LookAndFeel().saveChangesAlertId), name, question, program);
}

void RDocument::ShowMarkedWindows() {
    for (std::int32_t i = 1; i <= windows_.Count(); ++i) {
        RWindow& window = *WindowAt(windows_, i);
        if (docsvc::WindowShowsOnOpen(window)) docsvc::ShowWindow(window);
    }
}

void RDocument::MakeUntitledName(RString& name) {
    RString255 text;
    FetchListString(text, kDocumentStrings, kUntitledTemplateItem);
    std::int32_t start = 0;
    std::int32_t fixedLength = 0;
    // Without an opening marker the template is the name, and no number is used.
    if (RApplication::ParseReplaceMarkers(text, start, fixedLength)) {
        RString15 number;
        number.SetInteger(gUntitledCounter);
        RApplication::ReplaceMarkedPart(text, number, start, fixedLength);
        // The counter moves on only when its number was used, so the first two untitled names get
        // 1 and 2.
        ++gUntitledCounter;
    }
    name = text;
}

void RDocument::CheckSaveTarget(std::int32_t, RDocument* document) {
    // A null document is refused too, since it is not this one.
    if (document != this) RaiseError(kErrFileOfOtherDocument, 0);
}

void RDocument::Close() {
    // This must be read before the closing notice: Changed raises the count for that notice as
    // well, so an unchanged document goes from 0 to 1 and would then seem to need saving.
    const bool changed = GetChangeCount() != 0;
    std::int16_t answer = kAnswerDontSave;
    if (changed) {
        answer = AskSaveChanges();
        // Only an explicit "don't save" discards: an alert that could not be
        // shown (0) must not throw the changes away.
        if (answer != kAnswerSave && answer != kAnswerDontSave) RaiseCancel();
    }
    Changed(kNoticeClosing, this);
    if (changed) {
        if (answer == kAnswerSave) {
            Save(kCommandClose);
            // Save has to bring the count back to 0 to let the close go on. Anything else is taken
            // as not saved, and the document stays with its windows open.
            if (GetChangeCount() != 0) RaiseCancel();
        } else {
            DiscardChanges();
        }
    }
    // A closing window leaves the list, so the walk goes from the end.
    for (std::int32_t i = windows_.Count(); i >= 1; --i) {
        if (i > windows_.Count()) continue;
        docsvc::CloseWindow(*WindowAt(windows_, i));
    }
}

void RDocument::CloseAndFree() {
    Close();
    // Free deletes the object by default, so a caller must not touch the document afterwards. A
    // failure raised in Close skips this step.
    Free();
}

void RDocument::RedrawWindows() {
    for (std::int32_t i = 1; i <= windows_.Count(); ++i) docsvc::RedrawWindow(*WindowAt(windows_, i));
}

void RDocument::BringToFront(std::int32_t, std::int32_t) {
    RWindow* first = WindowAt(windows_, 1);
    // A window that is already active is not selected again.
    if (first && !docsvc::IsWindowActive(*first)) docsvc::SelectWindow(*first);
}

void RDocument::SetName(const RString& name) {
    name_ = name;
    // The Window menu shows the name too.
    if (RApplication* application = Application()) application->InvalidateWindowMenu();
    for (std::int32_t i = 1; i <= windows_.Count(); ++i) docsvc::SetWindowTitle(*WindowAt(windows_, i), name_);
}

void RDocument::AddView(RView* view) {
    if (view && views_.IndexOf(view) == 0) views_.Append(view);
}

void RDocument::AddWindow(RWindow* window) {
    // IndexOf answers 0 for an absent entry. Refusing duplicates also matters to WindowClosing,
    // which would count a window listed twice as two visible ones.
    if (window && windows_.IndexOf(window) == 0) windows_.Append(window);
}

void RDocument::WindowClosing(RWindow* window) {
    if (!window || docsvc::DocumentOf(*window) != this) return;
    std::int32_t visible = 0;
    for (std::int32_t i = 1; i <= windows_.Count(); ++i)
        if (docsvc::IsWindowVisible(*WindowAt(windows_, i))) ++visible;
    // The count includes the closing window while it is visible. With two visible, only this one
    // closes; with one visible and another hidden, the whole document goes, after the question
    // about changes.
    if (visible <= 1)
        CloseAndFree();
    else
        docsvc::CloseWindow(*window);
}

void RDocument::RemoveView(RView* view) {
    views_.Remove(view);
    // A window is a view as well and may stand in both lists, so both are cleared.
    windows_.Remove(view);
}

void RDocument::RemoveWindow(RWindow* window) {
    windows_.Remove(window);
    views_.Remove(window);
    if (window) docsvc::ForgetWindow(*window);
}

void RDocument::AddToWindowMenu(std::int16_t menuId) {
    docsvc::InsertMenuItem(menuId, docsvc::MenuItemCount(menuId), name_, false);
    // The item count is read again after the insertion: in a menu of 4 items the name becomes item
    // 5, and the first window is given 5.
    if (RWindow* first = WindowAt(windows_, 1)) docsvc::SetWindowMenuItem(*first, docsvc::MenuItemCount(menuId));
}

// ---- The document's commands ---------------------------------------------------------

RSaveCommand::RSaveCommand(std::int32_t number, RDocument* document)
    : RCommand(number, document, false, false, document), document_(document) {}

void RSaveCommand::Perform() {
    RaiseIfNull(document_);
    document_->Save(Number());
}

RRevertCommand::RRevertCommand(std::int32_t number, RDocument* document)
    : RCommand(number, document, false, false, document), document_(document) {}

void RRevertCommand::Perform() {
    RaiseIfNull(document_);
    RString255 name;
    document_->GetName(name);
    // Any answer but 1 keeps the changes.
    if (ShowAlertWithText(kRevertAlert, name) != 1) return;
    document_->Revert();
    // The windows still show the contents from before the revert.
    document_->RedrawWindows();
}

// Unlike the save and revert commands, this one hands no document to the base class; the pointer
// is kept only in document_ and looked up before use.
RCloseDocumentCommand::RCloseDocumentCommand(RDocument* document)
    : RCommand(0, nullptr, false, false, nullptr), document_(document) {}

void RCloseDocumentCommand::Perform() {
    RApplication* application = Application();
    // The document may have gone since the command was queued.
    if (!application || application->Documents().IndexOf(document_) == 0) return;
    // Reached only while the document is in the application's list, which its constructor enters
    // and its destructor leaves. Until then the pointer is compared but not followed.
    document_->CloseAndFree();
}
