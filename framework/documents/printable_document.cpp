/*
 * Keeps a document and its file in step while reading, saving and reverting. The file handler does
 * the file work; this class decides when pending edits are committed, which file reference the
 * handler holds, and what name and change count result. Most steps can raise, so their order
 * matters: questions to the user come before anything is committed or disposed, and the count is
 * cleared only after a read has succeeded.
 */
#include "framework/documents/printable_document.h"

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/document_services.h"
#include "framework/documents/file_handler.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"

namespace {

constexpr std::uint32_t kUnsetType = FourCharCode("????");

// Text longer than the capacity is cut to it, so AssignBytes never gets more than fits.
void SetFailureParameter(const RString& text) {
    const std::int32_t room = FailureParameterText.Capacity();
    FailureParameterText.AssignBytes(text.CStr(), text.Length() < room ? text.Length() : room);
}

}  // namespace

RFourCharCode& RPrintableDocument::DefaultSaveType() {
    static RFourCharCode type{kUnsetType};
    return type;
}

RPrintableDocument::RPrintableDocument(RFile* file, RFourCharCode fileType) : fileType_(fileType) {
    if (DefaultSaveType().code == kUnsetType) {
        RApplication* application = Application();
        DefaultSaveType() = application ? application->DocumentType() : RFourCharCode(FourCharCode("TEXT"));
    }
    // A failure from here on unwinds the construction: the document leaves
    // the application's list, and only a reference made here is deleted.
    std::unique_ptr<RFile> made;
    if (!file) {
        // Named with its class because virtual calls in a constructor do not reach a subclass: an
        // override of this method has no effect here.
        made.reset(RPrintableDocument::MakeUntitledFileSpec(kCommandNew));
        RaiseIfNull(made.get());
        file = made.get();
    }
    handler_.reset(RPrintableDocument::MakeFileHandler(file));
    RaiseIfNull(handler_.get());
    // The handler holds the reference from here on; without the release it would be deleted at the
    // end of the constructor.
    made.release();
}

RPrintableDocument::~RPrintableDocument() = default;

void RPrintableDocument::ProcessSetupMenus() {
    RDocument::ProcessSetupMenus();
    // With a count of 0 the command stays as the base class left it.
    if (GetChangeCount() != 0) docsvc::EnableMenuCommand(kCommandRevert, handler_->HasFile());
}

bool RPrintableDocument::IsFile(RFile& file) { return handler_->RefersTo(file); }

void RPrintableDocument::ReadFromFile(RFourCharCode type, std::int32_t flag) {
    RFile* file = handler_->GetFile();
    // The wildcard, or a type registered as a file kind, is replaced by the type the file itself
    // reports. A file that still yields the wildcard cannot be read as anything.
    if (file && (type.code == kAnyType || IsRegisteredFileKind(type))) {
        file->GetFileType(type);
        if (type.code == kAnyType) RaiseError(kErrUnknownFileType, 0);
    }
    // A flag of 1 sends even an import type down the native path below, which keeps the file and
    // its name.
    if (IsImportType(type) && flag != 1) {
        handler_->OpenAndRead(type, flag);
        // The document no longer refers to the foreign file it came from.
        RFile* fresh = seam::NewPlatformFileSpec();
        RaiseIfNull(fresh);
        // Must come after the read, which needs the foreign file, and before SetName, which also
        // writes the name into the handler's file reference: the other way round, the foreign
        // reference would get the untitled name.
        handler_->SetFile(fresh);
        SetChangeCount(1);
        RString255 name;
        MakeUntitledName(name);
        SetName(name);
        return;
    }
    if (file) {
        RString255 name;
        file->GetName(name);
        // SetName would also write the name back into the reference it was just taken from.
        SetNameOnly(name);
    }
    handler_->OpenAndRead(type, flag);
    // Set after the read, so changes counted while the contents were built do not mark the
    // document as changed.
    SetChangeCount(0);
}

void RPrintableDocument::Save(std::int32_t command) {
    // The name is known only for a Save or Close of a document that has a file. A Save of an
    // untitled document asks, so plainSave is false and the file-state check is skipped, there
    // being no file to check.
    const bool askForName = !(handler_->HasFile() && (command == kCommandSave || command == kCommandClose));
    const bool isCopy = command == kCommandSaveCopy;
    const bool plainSave = !askForName && !isCopy;
    // Comes before the commit, so a cancel at the alert leaves the last command uncommitted. With
    // false, codes other than kErrFileState are ignored and the save goes on.
    if (plainSave) ConfirmFileState(kDocumentStrings, kConfirmSaveItem, false);
    // A copy commits the last command only when CommitBeforeCopy agrees; every other save commits
    // it.
    if (!isCopy || CommitBeforeCopy()) CommitLastCommand();
    handler_->SaveDocument(command, askForName, plainSave, isCopy);
}

void RPrintableDocument::Revert() {
    bool disposed = false;
    RGuarded(
        [&] {
            // With true, any error code stops the revert here, while the contents still exist.
            ConfirmFileState(kDocumentStrings, kConfirmRevertItem, true);
            CommitLastCommand();
            // Set before the disposal and not after it, since a failure halfway through already
            // leaves the contents unusable.
            disposed = true;
            DisposeContents();
            if (!handler_->HasFile()) {
                InitNewContents();
            } else {
                RFile* file = handler_->GetFile();
                RFourCharCode type;
                file->GetFileType(type);
                if (RApplication* application = Application())
                    SetKind(application->KindForCommand(kCommandOpenFirst, file));
                handler_->OpenAndRead(type, 0);
            }
            SetChangeCount(0);
        },
        [&](RFailureFrame& frame) {
            // Until its contents are disposed the document is whole: a cancel
            // at the file-state alert leaves it, changes and all.
            if (!disposed) RaiseError(frame.error, frame.message);
            // Only a failure without a message of its own gets the document's name as its
            // parameter.
            if (frame.message == 0) {
                RString255 name;
                GetName(name);
                SetFailureParameter(name);
            }
            // The revert command is still running inside this document's
            // ExecuteCommand: the document is closed by a command of the
            // application's, after it, and asks nothing (count 0).
            SetChangeCount(0);
            if (RApplication* application = Application()) application->QueueCommand(new RCloseDocumentCommand(this));
            RaiseError(frame.error == kErrFileNotFound ? kErrRevertFileGone : frame.error, frame.message);
        });
}

void RPrintableDocument::SetName(const RString& name) {
    RDocument::SetName(name);
    handler_->SetFilePath(name);
}

RFile* RPrintableDocument::MakeUntitledFileSpec(std::int32_t kind) {
    RApplication* application = Application();
    if (application) return application->DefaultFileSpec(kind);
    return seam::NewPlatformFileSpec();
}

RFileHandler* RPrintableDocument::MakeFileHandler(RFile* file) { return new RFileHandler(this, file); }

void RPrintableDocument::RemakeFileHandler() {
    const bool hadFile = handler_->HasFile();
    RFile* file = handler_->GetFile();
    std::unique_ptr<RFileHandler> made(MakeFileHandler(file));
    RaiseIfNull(made.get());
    // Both handlers hold the same file reference now. The old one must let go before the
    // assignment deletes it, or it could take the file with it.
    handler_->ReleaseFile();
    handler_ = std::move(made);
    handler_->SetHasFile(hadFile);
}

void RPrintableDocument::WriteDocument(RFile& file, RFourCharCode type, bool isCopy) {
    // A document that handles its file directly gets no page-setup block from here; its WriteFile
    // supplies the whole content.
    if (HandlesFileDirectly(false, type)) {
        WriteFile(file, type);
        return;
    }
    RStream* stream = file.OpenedWriteStream();
    RaiseIfNull(stream);
    WritePageSetup(*stream, type, isCopy);
}

void RPrintableDocument::DocumentSaved(const RString& fileName) {
    RString255 name;
    GetName(name);
    if (!StringsEqual(name, fileName)) SetName(fileName);
    SetChangeCount(0);
}

void RPrintableDocument::GetFileTypesAndDefault(std::int32_t purpose, RFileTypeList* list, RFourCharCode& type) {
    GetFileTypes(purpose, list);
    type = DefaultSaveType();
}

// Any alert answer but 2 returns normally, and the caller carries on despite the file's state.
void RPrintableDocument::ConfirmFileState(std::int16_t list, std::int16_t item, bool raise) {
    const std::int16_t code = handler_->CheckFile(raise);
    if (code == kErrFileState) {
        RString255 name;
        GetName(name);
        RString255 text;
        FetchListString(text, list, item);
        if (ShowAlert(kFileStateAlert, name, text, RString15()) == 2) RaiseCancel();
    } else if (code != 0 && raise) {
        RaiseError(code, 0);
    }
}

void RPrintableDocument::CloseFile() { handler_->CloseFile(); }

void RPrintableDocument::WritePageSetup(RStream& stream, RFourCharCode, bool isCopy) {
    WritePageSetupBlock(stream, pageSetup);
    if (PrintRecordExtension()) WritePrintRecord(stream, isCopy);
}

void RPrintableDocument::ReadPageSetup(RStream& stream, RFourCharCode, std::int32_t flag) {
    // Without a block the page setup keeps its values and the stream its position, so a print
    // record is then read from where the block would have been. The flag is never cleared here: a
    // later read without a block leaves it set.
    if (ReadPageSetupBlock(stream, pageSetup)) pageSetupRead_ = true;
    if (PrintRecordExtension()) ReadPrintRecord(stream, flag);
}
