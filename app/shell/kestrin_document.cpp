/*
 * Ties a drawing or a stroke page, held in one DocInfo, to the framework's document life: reading,
 * writing, naming, windows, closing and reverting. File work runs inside Busy, which looks after
 * the busy cursor and the first folder's view. The stream methods ask NeedsConversion whether the
 * DocInfo reads or writes itself or the format code converts. Exports also run inside
 * ExportWithProgress, whose task the walk reaches through a global pointer. Folders hang in a list
 * from firstFolder_ and point at the DocInfo, so Revert exchanges its contents and leaves the
 * object in place.
 */
#include "app/shell/kestrin_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/shell/format_services.h"
#include "app/shell/kestrin_application.h"
#include "app/views/main_view.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "formats/format_dispatcher.h"
#include "framework/documents/document_services.h"
#include "framework/documents/file_handler.h"
#include "framework/documents/menus.h"
#include "framework/controls/number_fields.h"
#include "framework/documents/progress.h"
#include "framework/handlers/application.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/seams.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/window.h"
#include "render/document_walker.h"

// The file progress texts ('STR#' 1200): item 3 titles an export.
constexpr std::int16_t kProgressTextsId = 1200;
constexpr std::int32_t kExportingItem = 3;

// The task of the export now running, nil between exports. ExportWithProgress owns the task and
// sets and clears this pointer, so one export runs at a time.
TProgressTask* gExportProgress = nullptr;

namespace {

// Either bit in a document's kind makes the constructor ask for a DocInfo without a default layer:
// kind 0x2000 and kind 0x4000 both give false, kind 0 gives true.
constexpr std::int32_t kNoDefaultLayerBits = 0x2000 | 0x4000;
constexpr std::int16_t kDrawingTypesId = 5000;
constexpr std::int16_t kStrokePageTypesId = 5004;
constexpr std::int32_t kFrameworkDefaultOptions = 3;
constexpr std::int32_t kRevertBufferSize = 16384;
constexpr std::uint32_t kStrokeWidthField = FourCharCode("WIDT");

// The file's name as the DocInfo's name (empty without a file).
std::string FileNameOf(RFile* file) {
    if (!file) return std::string();
    RString255 name;
    file->GetName(name);
    return name.CStr();
}

// The walk's callback carries no task of its own, so the running one is taken from
// gExportProgress. Without a task the count is dropped and the walk goes on; the answer is 0 in
// both cases.
std::int32_t ForwardProgress(std::uint32_t done, std::uint32_t total, void*) {
    if (gExportProgress)
        gExportProgress->SetProgress(static_cast<std::int32_t>(done), static_cast<std::int32_t>(total));
    return 0;
}

// The busy cursor of the editor's state: 500, the first busy frame.
void ShowBusyCursor(bool on) {
    if (gEdState) {
        if (on) gEdState->ShowBusy(false);
        else gEdState->EndBusy();
    }
}

}  // namespace

// Held in a function-local static, so the number is shared by all documents and runs on from 1 for
// the life of the process, also when the application is started twice in it.
std::int16_t& TKestrinDocument::UntitledStrokeCounter() {
    static std::int16_t counter = 1;
    return counter;
}

std::uintptr_t& TKestrinDocument::LastDeletedDocumentId() {
    static std::uintptr_t id = 0;
    return id;
}

TKestrinDocument::TKestrinDocument(RFile* file, RFourCharCode type, std::int32_t kind)
    : RPrintableDocument(file, type) {
    // The kind is set first and also decides the default layer. A nil file gives an empty DocInfo
    // name; the framework's own naming is separate from it.
    SetKind(kind);
    const std::string name = FileNameOf(file);
    docInfo_ = new DocInfo(name.c_str(), (kind & kNoDefaultLayerBits) == 0);
    docInfo_->owner = this;
}

TKestrinDocument::TKestrinDocument(RFile* file, StrkDefComp* definition)
    : RPrintableDocument(file, RFourCharCode(FourCharCode("    "))) {
    // A file takes precedence: with both arguments the definition is not looked at. With neither,
    // no DocInfo is made here, which is why the methods below test docInfo_ or raise on nil.
    if (file) {
        docInfo_ = new DocInfo(FileNameOf(file).c_str(), false);
    } else if (definition) {
        // The definition's own document: it owns the definition from here on.
        docInfo_ = new DocInfo(definition);
    }
    if (docInfo_) docInfo_->owner = this;
}

TKestrinDocument::~TKestrinDocument() {
    // The id, not the object, is what outlives it: the drawing core's
    // clean-up forgets what its stores keep under that id.
    if (docInfo_) {
        // The id must be read while the DocInfo still exists; after the delete below there is
        // nothing left to ask.
        LastDeletedDocumentId() = docInfo_->Id();
        // The windows (and with them the folders) went before the document.
        firstFolder_ = nullptr;
        // The back pointer is cut before Clear, so that nothing run by the clean-up can reach this
        // half-destroyed document through the DocInfo's owner.
        docInfo_->owner = nullptr;
        docInfo_->Clear();
        delete docInfo_;
        docInfo_ = nullptr;
    }
}

bool TKestrinDocument::IsStrokePage() const { return docInfo_ && docInfo_->kind == DocInfo::kStrokeDefinition; }

StrkDefComp* TKestrinDocument::StrokeDefinition() const { return IsStrokePage() ? docInfo_->strokeDefinition : nullptr; }

// True for a type that is not in the application's document-type list, and also when there is no
// application to ask. The stream methods then convert, and Revert refuses.
bool TKestrinDocument::NeedsConversion(RFourCharCode type) {
    TKestrinApplication* application = KestrinApplication();
    return !(application && application->IsOwnFileType(type));
}

// Answers 0 or 1 from the DocInfo's modified flag, not the framework's count, so an edit that sets
// the flag is enough to make the document count as changed. SetChangeCount(5) is therefore read
// back as 1.
std::int32_t TKestrinDocument::GetChangeCount() { return docInfo_ && docInfo_->modified ? 1 : 0; }

void TKestrinDocument::SetChangeCount(std::int32_t count) {
    RPrintableDocument::SetChangeCount(count);
    if (docInfo_) docInfo_->modified = count != 0 ? 1 : 0;
}

// Runs body under the busy cursor. With saveView the first folder's view is stored before and
// restored after, which the writers ask for and the readers do not. When body raises, the cursor
// is ended, the view is not restored and the same error goes on to the caller.
template <class Body>
void TKestrinDocument::Busy(bool saveView, Body body) {
    // The view is stored only while the current editing view really shows the first folder;
    // otherwise the state of another page's view would be written into this folder.
    if (saveView && firstFolder_ && gEditingView && gEditingView->CurrentPage() == firstFolder_)
        firstFolder_->SaveView(gEditingView);
    ShowBusyCursor(true);
    RGuarded(
        [&] {
            body();
            ShowBusyCursor(false);
            if (saveView && firstFolder_ && firstFolder_->view) firstFolder_->RestoreView(firstFolder_->view);
        },
        [&](RFailureFrame& frame) {
            ShowBusyCursor(false);
            RaiseError(frame.error, frame.message);
        });
}

void TKestrinDocument::WritePageSetup(RStream& stream, RFourCharCode type, bool) {
    RaiseIfNull(docInfo_);
    Busy(true, [&] {
        // An own type is written by the DocInfo itself, without a progress task. Every other type
        // goes through an export port on the same stream.
        if (!NeedsConversion(type)) {
            docInfo_->Write(stream);
            return;
        }
        std::unique_ptr<TDrawingSink> port = TFormatDispatcher::NewExportPort(stream, type.code, true);
        // A type for which no port could be made stops here, before the progress task is shown.
        RaiseIfNull(port.get());
        RString255 title;
        FetchListString(title, kProgressTextsId, kExportingItem);
        ExportWithProgress(title, [&] { WalkDocument(docInfo_->objects, *port, ForwardProgress, nullptr); });
    });
}

// Exports to a path instead of an open stream. The type is not tested with NeedsConversion: its
// code goes straight to ExportDocument, so the caller must choose the type suited to this route.
void TKestrinDocument::WriteFile(RFile& file, RFourCharCode type) {
    RaiseIfNull(docInfo_);
    Busy(true, [&] {
        RString255 path;
        file.GetFullPath(path);
        RString255 title;
        FetchListString(title, kProgressTextsId, kExportingItem);
        // A new file beside the old one, which it replaces only when the
        // whole document was written.
        ExportWithProgress(title,
                           [&] { ExportDocument(path.CStr(), type.code, docInfo_->objects, ForwardProgress, nullptr); });
    });
}

void TKestrinDocument::ReadPageSetup(RStream& stream, RFourCharCode type, std::int32_t) {
    RaiseIfNull(docInfo_);
    // No view is saved for a read: the paper and the contents are about to change, and ShowWindows
    // places the views afresh afterwards.
    Busy(false, [&] {
        if (!NeedsConversion(type)) {
            docInfo_->Read(stream);
            return;
        }
        TImportBuilder builder(ImportTargetOfDocument());
        ImportMetafileStream(stream, builder, type.code, true);
    });
}

void TKestrinDocument::ReadFile(RFile& file, RFourCharCode type) {
    RaiseIfNull(docInfo_);
    Busy(false, [&] {
        TFormatDispatcher* formats = TFormatDispatcher::Instance();
        RaiseIfNull(formats);
        TImportBuilder builder(ImportTargetOfDocument());
        // Wraps the framework's file for the dispatcher. It refers to the caller's file and lives,
        // like the builder, until Import has returned.
        RShellFormatFile foreign(file);
        formats->Import(foreign, builder, type.code);
    });
}

TImportTarget TKestrinDocument::ImportTargetOfDocument() {
    // Through the editing view that shows the document when there is one
    // (its paper and identity), else straight into the document's list.
    if (firstFolder_ && firstFolder_->view) return ImportTargetOf(*firstFolder_->view);
    TImportTarget target;
    // The target keeps a pointer to the list, which must outlive this call because the builder
    // works on it later. That is why importList_ is a member and not a local; a new call sets the
    // same list again.
    target.topLevel = &importList_;
    importList_ = CompList(&docInfo_->objects);
    // The DocInfo's address serves as the document's identity here, another reason for it to stay
    // at one place in memory.
    target.document = static_cast<DocumentId>(reinterpret_cast<std::uintptr_t>(docInfo_));
    target.paperWidth = docInfo_->paperWidth;
    target.paperHeight = docInfo_->paperHeight;
    return target;
}

void TKestrinDocument::ExportWithProgress(const RString& title, TDrawingSink& sink) {
    RaiseIfNull(docInfo_);
    ExportWithProgress(title, [&] { WalkDocument(docInfo_->objects, sink, ForwardProgress, nullptr); });
}

// Makes the task, publishes it for ForwardProgress, and brackets walk with Begin and End. The
// pointer is cleared on both ways out, so no later callback can reach a deleted task.
void TKestrinDocument::ExportWithProgress(const RString& title, const std::function<void()>& walk) {
    RaiseIfNull(docInfo_);
    auto task = std::make_unique<TProgressTask>(0, title, true);
    gExportProgress = task.get();
    RGuarded(
        [&] {
            task->Begin();
            walk();
            task->End();
            gExportProgress = nullptr;
        },
        [&](RFailureFrame& frame) {
            // Ending the task may fail too. That second failure is swallowed so that the caller
            // gets the error that stopped the export.
            RTryCatch([&] { task->End(); });
            gExportProgress = nullptr;
            // The task is deleted by hand before the error is raised again, and after the global
            // pointer to it was cleared.
            task.reset();
            RaiseError(frame.error, frame.message);
        });
}

void TKestrinDocument::Save(std::int32_t command) {
    if (IsStrokePage()) {
        // The save-stroke dialog stores a stroke page; it comes with the
        // stroke library window.
        RaiseCancel();
    }
    // A document read only in part is never written over its file: the
    // user names a new one, as for Save As.
    if (docInfo_ && docInfo_->readIncomplete && command == kCommandSave) command = kCommandSaveAs;
    RPrintableDocument::Save(command);
}

// Cuts the name at the first ".fbs", comparing letters with bit 0x20 set so that case does not
// matter. "Oak.FBS" has 7 characters, matches at index 3 and becomes "Oak". A nil name gives an
// empty one, and a name without the ending comes back unchanged.
std::string TKestrinDocument::StrokeNameOfFile(const char* fileName) {
    std::string name = fileName ? fileName : "";
    // Stroke files end in ".fbs" in any letter case.
    for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
        if (name[i] == '.' && (name[i + 1] | 0x20) == 'f' && (name[i + 2] | 0x20) == 'b' &&
            (name[i + 3] | 0x20) == 's') {
            name.resize(i);
            break;
        }
    }
    return name;
}

void TKestrinDocument::DocumentSaved(const RString& fileName) {
    RPrintableDocument::DocumentSaved(fileName);
    // The file just written holds all that the document holds, so the next plain Save may write to
    // it and is no longer turned into Save As.
    if (docInfo_) docInfo_->readIncomplete = false;
    // The stroke takes the file's name; storing it in the library comes
    // with the stroke library's save.
    if (StrkDefComp* definition = StrokeDefinition()) definition->SetName(StrokeNameOfFile(fileName.CStr()).c_str());
}

// A drawing gets the framework's name. A stroke page uses its definition's name when that is not
// empty, else the list text with its marked part replaced by the counter.
void TKestrinDocument::MakeUntitledName(RString& name) {
    if (!IsStrokePage()) {
        RPrintableDocument::MakeUntitledName(name);
        return;
    }
    if (StrkDefComp* definition = StrokeDefinition(); definition && definition->GetName() && *definition->GetName()) {
        name = definition->GetName();
        return;
    }
    RString255 text;
    FetchListString(text, kStrokeNameList, 1);
    std::int32_t start = 0;
    std::int32_t fixed = 0;
    if (RApplication::ParseReplaceMarkers(text, start, fixed)) {
        RString15 number;
        number.SetInteger(UntitledStrokeCounter());
        // The counter moves on only when its number really went into the text, so no number is
        // skipped. A text without markers is used as it stands.
        if (RApplication::ReplaceMarkedPart(text, number, start, fixed)) ++UntitledStrokeCounter();
    }
    name = text;
}

std::int32_t TKestrinDocument::DrawingWindowCount() { return Windows().Count(); }

RWindow* TKestrinDocument::DrawingWindowAt(std::int32_t index) {
    // Window positions count from 1, as in the framework's lists; 0 or a position past the end
    // gives nil, which callers must expect.
    return index >= 1 && index <= Windows().Count() ? static_cast<RWindow*>(Windows().At(index)) : nullptr;
}

// One window carries the bare name; with more, each gets its position. "Tree" with two windows
// becomes "Tree [1]" and "Tree [2]". It must run again whenever the number of windows or the name
// changes, since the window menu copies these titles.
void TKestrinDocument::RetitleWindows() {
    RString255 name;
    GetName(name);
    const std::int32_t count = DrawingWindowCount();
    for (std::int32_t k = 1; k <= count; ++k) {
        RWindow* window = DrawingWindowAt(k);
        if (!window) continue;
        RString255 title(name);
        if (count > 1) {
            RString15 number;
            number.SetInteger(k);
            title.Append(" [");
            title.Append(number);
            title.Append("]");
        }
        window->SetTitle(title);
    }
}

void TKestrinDocument::AddToWindowMenu(std::int16_t menuId) {
    if (DrawingWindowCount() <= 1) {
        RPrintableDocument::AddToWindowMenu(menuId);
        return;
    }
    // Each window by its title ("name [k]"), each remembering its item.
    for (std::int32_t k = 1; k <= DrawingWindowCount(); ++k) {
        RWindow* window = DrawingWindowAt(k);
        if (!window) continue;
        RString255 title;
        window->GetTitle(title);
        docsvc::InsertMenuItem(menuId, docsvc::MenuItemCount(menuId), title, false);
        // The count is asked again because the insertion raised it: with 5 items before, the new
        // one goes after item 5 and the window remembers 6.
        docsvc::SetWindowMenuItem(*window, docsvc::MenuItemCount(menuId));
    }
}

void TKestrinDocument::ShowWindows(bool keepHidden) {
    RPrintableDocument::ShowWindows(keepHidden);
    // The paper read from the file is the page the folders show, centred in
    // the views now that they have their sizes.
    for (Folder* folder = firstFolder_; folder; folder = folder->next)
        if (folder->document == docInfo_ && folder->view) {
            folder->AttachDocInfo(docInfo_);
            folder->RestoreView(folder->view, true);
            if (TMainKestrinView* view = TMainKestrinView::OfEditingView(folder->view)) view->Invalidate();
        }
    RetitleWindows();
    // The current editing view keeps its own handle on the object list, so it is pointed at the
    // DocInfo's list once more when it shows this document.
    if (gEditingView && docInfo_ && gEditingView->CurrentDocInfo() == docInfo_)
        gEditingView->objects = CompList(&docInfo_->objects);
}

void TKestrinDocument::ProcessSetupMenus() {
    RPrintableDocument::ProcessSetupMenus();
    EnableMenuCommand(kCommandNewView, true);
    EnableMenuCommand(kCommandExportImage, true);
    StrkDefComp* definition = StrokeDefinition();
    (void)definition;
    // A stroke page of two shapes or more exports its animation; the shape
    // count comes with the stroke pages.
    EnableMenuCommand(kCommandExportAnimation, false);
}

bool TKestrinDocument::ProcessMenuCommand(std::int32_t number) {
    switch (number) {
    case kCommandExportImage:
    case kCommandExportAnimation:
        // The image and animation export come with the export dialogs.
        return true;
    case kCommandNewView: {
        RApplication* application = Application();
        RaiseIfNull(application);
        std::unique_ptr<RViewLoader> loader(application->MakeViewLoader());
        RaiseIfNull(loader.get());
        // A template whose window is of another class gives nil from the cast and raises in the
        // next line, just as a failed load does.
        auto* window = dynamic_cast<RWindow*>(loader->OpenWindow(kDrawingWindowView, nullptr));
        RaiseIfNull(window);
        PlaceNewDocumentWindow(window);
        TMainKestrinView* view = MainViewOfWindow(window);
        RaiseIfNull(view);
        TEditingView* editing = view->EditingView();
        Folder* folder = editing ? editing->CurrentPage() : nullptr;
        RaiseIfNull(folder);
        // The new folder shares the document's DocInfo, so both windows show and edit the same
        // objects.
        folder->AttachDocInfo(docInfo_);
        folder->view = editing;
        Folder* last = firstFolder_;
        while (last && last->next) last = last->next;
        // The new view starts with the scale, centre, angle, unit and display settings of the last
        // folder and is then linked behind it. Without folders it becomes the first. The settings
        // must be in place before RestoreView below applies them to the view.
        if (last) {
            folder->scale = last->scale;
            folder->centre = last->centre;
            folder->angle = last->angle;
            folder->unit = last->unit;
            folder->mode = last->mode;
            folder->displayFlags = last->displayFlags;
            folder->displayWord = last->displayWord;
            last->next = folder;
            folder->previous = last;
        } else {
            firstFolder_ = folder;
        }
        folder->RestoreView(editing, true);
        view->UpdateScrollExtent();
        window->AttachContext(this);
        // Done after the window is attached, because a second window also changes the first one's
        // title: "Tree" turns into "Tree [1]". The window menu copies the titles and so is marked
        // out of date next.
        RetitleWindows();
        application->InvalidateWindowMenu();
        window->Show();
        return true;
    }
    default:
        return RPrintableDocument::ProcessMenuCommand(number);
    }
}

void TKestrinDocument::Close() {
    RPrintableDocument::Close();
    // Cleared once the framework's Close has returned, as the current view may have gone with the
    // windows; the layer list is then brought up to date without a view. If Close raises, neither
    // step runs and the current view stays.
    gEditingView = nullptr;
    seam::UpdateLayerList();
}

// Reads the file again and puts its contents into the existing DocInfo. The current tool is
// suspended for the whole time and resumed on success and on failure alike. A document without a
// file raises, and so does a type that would need conversion.
void TKestrinDocument::Revert() {
    if (!docInfo_) return;
    TEditingView* current = gEditingView;
    if (current) current->SuspendTool();
    // Each window's view is stored in its folder first, so that RestoreView can show the same
    // place again after the contents have changed.
    for (std::int32_t k = 1; k <= DrawingWindowCount(); ++k) {
        TMainKestrinView* view = MainViewOfWindow(DrawingWindowAt(k));
        TEditingView* editing = view ? view->EditingView() : nullptr;
        if (editing && editing->CurrentPage() && editing->CurrentPage()->document == docInfo_)
            editing->CurrentPage()->SaveView(editing);
    }
    // The file is read into a new DocInfo first; the contents change places
    // only once it was read whole, so a failed read keeps the document.
    RGuarded(
        [&] {
            RFileHandler* handler = GetFileHandler();
            RaiseIfNull(handler);
            RFile* file = handler->GetFile();
            RaiseIfNull(file);
            std::unique_ptr<DocInfo> fresh(new DocInfo(FileNameOf(file).c_str(), true));
            RFourCharCode type;
            file->GetFileType(type);
            if (NeedsConversion(type)) RaiseError(kErrNoFormatDispatcher, 0);
            // A file record of its own: the handler's may hold a stream of
            // the file as it was.
            std::unique_ptr<RFile> reading(seam::NewPlatformFileSpec());
            RaiseIfNull(reading.get());
            reading->Assign(*file);
            // The assigned record may have taken over an open stream, so it is closed before a new
            // one is opened for this reading.
            reading->CloseStream();
            reading->OpenStream(kRevertBufferSize, 1);
            RGuarded(
                [&] {
                    RStream* stream = reading->OpenedStream();
                    RaiseIfNull(stream);
                    fresh->Read(*stream);
                    reading->CloseStream();
                },
                [&](RFailureFrame& frame) {
                    RTryCatch([&] { reading->CloseStream(); });
                    // A partly read DocInfo is emptied before it is deleted; the document's own
                    // contents have not been touched at this point.
                    fresh->Clear();
                    RaiseError(frame.error, frame.message);
                });
            // After the exchange docInfo_ holds what was read and fresh holds the old contents.
            // The pointer docInfo_ itself does not change, so the folders' document pointers stay
            // valid.
            docInfo_->SwapContents(*fresh);
            docInfo_->owner = this;
            docInfo_->modified = 0;
            // The old contents must not lead back to this document while they are cleared and
            // deleted, so the owner is taken off first.
            fresh->owner = nullptr;
            fresh->Clear();
            fresh.reset();
            // The framework's count is reset directly; the modified flag was already cleared
            // above.
            RPrintableDocument::SetChangeCount(0);
            for (std::int32_t k = 1; k <= DrawingWindowCount(); ++k) {
                TMainKestrinView* view = MainViewOfWindow(DrawingWindowAt(k));
                TEditingView* editing = view ? view->EditingView() : nullptr;
                Folder* folder = editing ? editing->CurrentPage() : nullptr;
                if (!folder) continue;
                folder->RestoreView(editing, true);
                if (folder->document == docInfo_) view->Invalidate();
            }
        },
        [&](RFailureFrame& frame) {
            if (current) current->ResumeTool();
            RaiseError(frame.error, frame.message);
        });
    if (current) current->ResumeTool();
}

// The framework's types come first, then list 5004 for a stroke page or 5000 for a drawing. Only a
// drawing also gets the dispatcher's foreign formats, added through a wrapper around the same
// list.
void TKestrinDocument::GetFileTypes(std::int32_t purpose, RFileTypeList* list) {
    RPrintableDocument::GetFileTypes(purpose, list);
    switch (purpose) {
    case kCommandExportImage:
    case kCommandExportAnimation:
        // The image module's writers add theirs once it is in the program.
        return;
    default:
        if (IsStrokePage()) {
            RApplication::ReadFileTypes(kStrokePageTypesId, list);
        } else {
            RApplication::ReadFileTypes(kDrawingTypesId, list);
            if (list) {
                RShellTypeList types(*list);
                TFormatDispatcher::AppendFileTypes(purpose, types);
            }
        }
    }
}

std::int16_t TKestrinDocument::SaveDialogOptions(std::int16_t phase, std::intptr_t, std::intptr_t, std::intptr_t) {
    if (!IsStrokePage()) return kFrameworkDefaultOptions;
    StrkDefComp* definition = StrokeDefinition();
    // The width is asked in phase 1 alone; in the other phases, and without a definition, a stroke
    // page answers 0 at once.
    if (phase != 1 || !definition) return 0;
    // The stroke's default width, in whole points, asked in View 1030.
    RApplication* application = Application();
    RaiseIfNull(application);
    std::unique_ptr<RViewLoader> loader(application->MakeViewLoader());
    RaiseIfNull(loader.get());
    auto* dialog = dynamic_cast<RWindow*>(loader->OpenWindow(kStrokeWidthDialogView, nullptr));
    RaiseIfNull(dialog);
    RGuarded(
        [&] {
            auto* field = dynamic_cast<TFixedNumberText*>(dialog->FindViewById(RFourCharCode(kStrokeWidthField)));
            RaiseIfNull(field);
            // The width loses its fraction and is held within 32767 either way, because the next
            // line multiplies it by 65536 in 32 bits. 12.7 becomes 12 and then 786432; 40000
            // becomes 32767 and then 2147418112, which still fits, while 32768 would overflow.
            const double whole = std::clamp(std::trunc(static_cast<double>(definition->width)), -32767.0, 32767.0);
            field->SetFixedValue(RFixed(static_cast<std::int32_t>(whole) * 65536), false);
            // The width changes only when the dialog is left with OK. The fixed value is divided
            // by 65536 again, so 163840 gives 2.5.
            if (dialog->PoseModally().code == kOkButtonIdentifier)
                definition->width = static_cast<float>(field->GetFixedValue().value / 65536.0);
            dialog->Close();
        },
        [&](RFailureFrame& frame) {
            // The dialog is closed on failure too, and an error from closing does not replace the
            // first one.
            RTryCatch([&] { dialog->Close(); });
            RaiseError(frame.error, frame.message);
        });
    return 0;
}
