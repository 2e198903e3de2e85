/*
 * Moves a document between memory and disk: RPrintableDocument supplies the reading, the writing
 * and the decisions, while the handler owns the RFile reference and its stream. Reading runs from
 * OpenAndRead through ReadContents to the document. Saving starts in SaveDocument, which works on
 * a separate target reference and picks WriteThroughTemp or WriteInPlace by the free space; both
 * write through WriteAndClose. During a save file_ and hasFile_ are updated only once the writing
 * has returned, so a failed save leaves the document tied to its former file.
 */
#include "framework/documents/file_handler.h"

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "framework/documents/printable_document.h"
#include "framework/handlers/application.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"

namespace {


// The save dialog's hooks pass their values to the document they were given.
std::int16_t SaveOptionsHook(std::int16_t stage, std::intptr_t command, std::intptr_t types, std::intptr_t type,
                             void* data) {
    return static_cast<RPrintableDocument*>(data)->SaveDialogOptions(stage, command, types, type);
}

bool SaveItemHook(std::intptr_t stage, std::intptr_t value, void* data) {
    return static_cast<RPrintableDocument*>(data)->SaveDialogItem(stage, value);
}
// The count includes the dot, so extensions of up to three characters are dropped and longer ones
// stay in the name.
constexpr std::int32_t kExtensionCut = 4;

// Rounds up to whole sectors: 1000 bytes at 512 give (1000 + 511) / 512 = 2. The sector size must
// be positive; SaveDocument puts 1 in for anything less before it calls.
std::int64_t SectorsFor(std::int64_t bytes, std::int64_t sectorSize) {
    return bytes <= 0 ? 0 : (bytes + sectorSize - 1) / sectorSize;
}

// The path's last bytes that fit the failure parameter text (the name is
// what the user recognises).
void SetFailureParameterToPath(const RString& path) {
    // The front is what gets cut: with room for 255 bytes a path of 300 starts at byte 45 and
    // keeps its last 255.
    const std::int32_t room = FailureParameterText.Capacity();
    const std::int32_t cut = path.Length() > room ? path.Length() - room : 0;
    FailureParameterText.AssignBytes(path.CStr() + cut, path.Length() - cut);
}

void CloseOpenStream(RFile& file) {
    // The explicit close raises what the last write meets (a full disk); the
    // stream's destructor would only log it.
    if (RFileStream* stream = file.OpenedStream()) stream->Close();
    file.CloseStream();
}

}  // namespace

// hasFile_ stays false even when a reference is passed in. Holding a reference does not yet mean
// the document has a file; a read, a save or SetHasFile establishes that.
RFileHandler::RFileHandler(RPrintableDocument* document, RFile* file) : document_(document), file_(file) {}

// Inside a destructor the virtual call reaches this class's own CloseFile, not an override in a
// derived class. The reference itself goes with file_ afterwards.
RFileHandler::~RFileHandler() { CloseFile(); }

bool RFileHandler::RefersTo(RFile& file) { return hasFile_ && file_ && file_->SameFile(file); }

void RFileHandler::OpenAndRead(RFourCharCode type, std::int32_t flag) {
    if (!file_) return;
    // The file is asked for its type only for the wildcard and registered kinds; any other type
    // the caller passes is used as given.
    if (type.code == kAnyType || IsRegisteredFileKind(type)) {
        file_->GetFileType(type);
        if (type.code == kAnyType) RaiseError(kErrUnknownFileType, 0);
    }
    // A document that handles the type itself gets the RFile and no stream is opened here. This
    // branch comes before the existence check, so a missing file is then the document's matter.
    if (document_->HandlesFileDirectly(true, type)) {
        document_->ReadFile(*file_, type);
        hasFile_ = true;
        return;
    }
    if (!file_->Exists()) RaiseError(kErrFileNotFound, 0);
    RGuarded(
        [&] {
            // A permission of 0 means none was set, and reading then opens with 1. WriteAndClose
            // uses 3 in the same place.
            const std::int16_t access = file_->GetPermission();
            file_->OpenStream(kFileBufferSize, access == 0 ? 1 : access);
            hasFile_ = true;
            ReadContents(type, flag);
        },
        [&](RFailureFrame& frame) {
            // The stream is closed before the failure is raised again with its error and message
            // unchanged, so the caller sees the original cause and no stream stays open.
            CloseFile();
            RaiseError(frame.error, frame.message);
        });
    CloseFile();
}

void RFileHandler::ReadContents(RFourCharCode type, std::int32_t flag) {
    // Without an open stream nothing is read and no error is raised. OpenAndRead therefore opens
    // the stream before it calls this.
    if (RFileStream* stream = file_ ? file_->OpenedStream() : nullptr) document_->ReadPageSetup(*stream, type, flag);
}

void RFileHandler::WriteContents(RFile& file, RFourCharCode type, bool isCopy) {
    document_->WriteDocument(file, type, isCopy);
}

// isCopy is passed by reference, so the document can turn the save into a copy here. SaveDocument
// uses the changed value for everything that follows.
void RFileHandler::PrepareSave(RFile& file, std::int32_t command, bool& isCopy, RFourCharCode type) {
    document_->PrepareSave(file, command, isCopy, type);
}

void RFileHandler::EstimateSize(RFourCharCode type, std::int32_t& size) { document_->EstimateSaveSize(type, size); }

void RFileHandler::CloseFile() {
    // Only the stream ends here. file_ and hasFile_ stay as they are, so the document keeps its
    // file between accesses.
    if (file_) file_->CloseStream();
}

void RFileHandler::MakeTempPath(RFile* file, RString& path) {
    if (!file) RaiseError(kErrGeneral, 0);
    RString255 name;
    file->GetName(name);
    // Looks for a dot among the last four characters only. "report.txt" finds it at i = 7 and
    // keeps 6 characters, "report"; in "report.text" the dot is the fifth from the end, so the
    // whole name stays and the result ends in ".text.tmp".
    for (std::int32_t i = name.Length(), cut = 0; i > 0 && cut < kExtensionCut; --i, ++cut) {
        if (name.CStr()[i - 1] == '.') {
            name.AssignBytes(RString255(name).CStr(), i - 1);
            break;
        }
    }
    const std::int32_t limit = file->MaxNameLength();
    // The end of the name is kept, not its start. The bytes come from a temporary copy because
    // AssignBytes would otherwise read from the string it is writing to.
    if (name.Length() > limit) name.AssignBytes(RString255(name).CStr() + name.Length() - limit, limit);
    RString255 folder;
    file->GetFolderPath(folder);
    RString1023 joined = ConcatStrings(ConcatStrings(folder, name), RString15(".tmp"));
    // A path that does not fit raises an error, since a cut path would name a different file.
    if (joined.Length() > path.Capacity()) RaiseError(kErrTooLong, 0);
    path = joined;
}

void CreateUniqueFile(RFile& file, const RString& first, RString& created) {
    // Attempt 0 takes the name as it is and attempts 1 to kTempNameAttempts add a number, which
    // makes 101 tries at most.
    for (std::int32_t attempt = 0; attempt <= kTempNameAttempts; ++attempt) {
        // Each try starts again from the first name. Otherwise the numbers would pile up, giving
        // base12 where base2 is meant.
        file.SetPath(first, false);
        if (attempt > 0) {
            RString15 number;
            number.SetInteger(attempt);
            file.SuffixBaseName(number);
        }
        // Creating the file is itself the test for a free name, so there is no gap between
        // checking and creating in which another program could take it.
        if (file.CreateNew()) {
            file.GetPath(created);
            return;
        }
    }
    RaiseError(kErrIO, 0);
}

bool RFileHandler::AskSaveFile(std::int32_t command, RFile& file, RFileTypeList* types, RFourCharCode& type) {
    RApplication* application = Application();
    RaiseIfNull(application);
    if (!application->ChooseSaveFile(static_cast<std::int16_t>(command), types, file, type, SaveOptionsHook, document_,
                                     SaveItemHook, document_))
        return false;
    // The chosen file may already belong to an open document. The list is 1-based, and the first
    // document that has the file decides through CheckSaveTarget, which also learns which document
    // is asking; it refuses by raising, so returning from it lets the save go on.
    for (std::int32_t i = 1; i <= application->Documents().Count(); ++i) {
        auto* other = static_cast<RDocument*>(application->Documents().At(i));
        if (other->IsFile(file)) {
            other->CheckSaveTarget(command, document_);
            break;
        }
    }
    return true;
}

void RFileHandler::SaveDocument(std::int32_t command, bool askForName, bool plainSave, bool isCopy) {
    std::unique_ptr<RFile> target(document_->MakeUntitledFileSpec(command));
    RaiseIfNull(target.get());
    // Chosen before PrepareSave or an export type can change isCopy, so a failure is reported as
    // the operation the caller asked for.
    const std::int16_t operation = isCopy ? kOperationSaveCopy : plainSave ? kOperationSave : kOperationSaveAs;
    RFourCharCode type;
    {
        RFileTypeList types;
        document_->GetFileTypesAndDefault(command, &types, type);
        RString255 name;
        document_->GetName(name);
        // This is the name the dialog starts with. Without a dialog, Assign below replaces it with
        // the document's present file.
        target->SetLeafName(name);
        if (askForName) {
            // A cancel here is raised outside the guarded part, so it reaches the caller without
            // the operation message added.
            if (!AskSaveFile(command, *target, &types, type)) RaiseCancel();
        } else {
            RaiseIfNull(file_.get());
            // The target is a second reference to the same file. Later steps change its permission
            // and path, and file_ must not follow them if the save fails.
            target->Assign(*file_);
            target->GetFileType(type);
        }
    }
    RGuarded(
        [&] {
            document_->SetDefaultFileType(command, type);
            // A read-only target is refused here (-45) and keeps its attributes.
            target->SetPermission(3);
            PrepareSave(*target, command, isCopy, type);
            // An exported file does not become the document's own: as a copy it skips the block
            // that assigns file_ and calls DocumentSaved.
            if (document_->IsExportType(command, type)) isCopy = true;

            std::int64_t sectorSize = target->BytesPerSector();
            if (sectorSize <= 0) sectorSize = 1;
            const std::int64_t freeSectors = target->FreeSectors();
            // One free sector is held back, and an unknown or negative count is taken as no room.
            std::int64_t available = freeSectors > 0 ? freeSectors - 1 : 0;
            std::int32_t estimate = 0;
            EstimateSize(type, estimate);
            const std::int64_t needed = SectorsFor(estimate, sectorSize);
            if (needed <= available) {
                WriteThroughTemp(command, isCopy, plainSave, *target, type);
            } else {
                // The old file's sectors count as room because writing in place gives them up.
                // With 512-byte sectors, 10 free and an estimate of 5000 bytes, 10 are needed but
                // 9 available; an old file of 3000 bytes adds 6, so 15 suffice and the user is
                // asked.
                available += SectorsFor(target->GetSizeOrZero(), sectorSize);
                if (available < needed || saveMode_ == 0) RaiseError(kErrDiskFull, 0);
                RString255 path;
                target->GetFullPath(path);
                const std::int16_t answer = ShowAlertWithText(kWriteInPlaceAlert, path);
                // 0 is no answer of the user's: the alert could not be shown
                // (no memory for it) or only flashed by. Nothing was agreed to
                // and nothing written, and the user must hear of it.
                if (answer == 0) RaiseError(kErrNoMemory, 0);
                if (answer != 1) RaiseCancel();
                WriteInPlace(command, isCopy, plainSave, *target, type);
            }
            // The file is in place: the save has succeeded. It is recorded
            // first (file, name, change count); what follows can only fail on
            // its own and is reported apart, never as a failed save.
            if (!isCopy) {
                file_->Assign(*target);
                hasFile_ = true;
                RString255 fileName;
                target->GetName(fileName);
                document_->DocumentSaved(fileName);
            }
            if (document_->ShouldRememberFile(command, type))
                if (RApplication* application = Application()) {
                    const std::int16_t error = RTryCatch([&] {
                        RFile* copy = seam::NewPlatformFileSpec();
                        RaiseIfNull(copy);
                        copy->Assign(*target);
                        application->AddRecentFile(copy, type);
                    });
                    // A failure to remember the file is reported on its own, and a failure of that
                    // report is dropped, because the document is already saved.
                    if (error != 0) RTryCatch([&] { application->ReportFailure(error, 0); });
                }
        },
        [&](RFailureFrame& frame) {
            // Each cleanup step has its own RTryCatch so that a second failure cannot take the
            // place of the one being reported.
            RTryCatch([&] { target->Sync(); });
            if (frame.message == 0) {
                RString255 path;
                RTryCatch([&] { target->GetFullPath(path); });
                SetFailureParameterToPath(path);
            }
            target.reset();
            // The message packs the string list into the high half and the item into the low half:
            // a plain save gives (130 << 16) | 2 = 8519682.
            RaiseError(frame.error, (std::int32_t{kOperationList} << 16) | operation);
        });
    target->Sync();
}

void RFileHandler::WriteAndClose(RFile& file, RFourCharCode type, bool isCopy) {
    if (!document_->HandlesFileDirectly(false, type)) {
        const std::int16_t access = file.GetPermission();
        file.OpenStream(kFileBufferSize, access == 0 ? 3 : access);
    }
    WriteContents(file, type, isCopy);
    // The close belongs to the write: both save paths must see its errors before they treat the
    // file as complete.
    CloseOpenStream(file);
}

// The caller's reference is pointed at the new file for the writing and back at the target on both
// ways out, since SaveDocument goes on to use it as the target.
void RFileHandler::WriteThroughTemp(std::int32_t, bool isCopy, bool, RFile& file, RFourCharCode type) {
    RString255 targetPath;
    file.GetPath(targetPath);
    RString255 newPath;
    bool created = false;
    RGuarded(
        [&] {
            RString255 first;
            MakeTempPath(&file, first);
            CreateUniqueFile(file, first, newPath);
            created = true;
            WriteAndClose(file, type, isCopy);
            // The old file is replaced below; nothing of it may stay open.
            if (!isCopy) CloseFile();
            // Called while the file still has its temporary name, so a failure here deletes only
            // the new file and leaves the target alone.
            document_->DocumentWritten(file, type, isCopy);
            // One step: the target is either the old file or the complete new one.
            file.Rename(targetPath);
            created = false;
        },
        [&](RFailureFrame& frame) {
            file.CloseStream();
            if (created) {
                file.SetPath(newPath, false);
                // The delete may fail as well; it is caught so that the path is still restored and
                // the first error is raised.
                RTryCatch([&] { file.Delete(); });
            }
            file.SetPath(targetPath, false);
            RaiseError(frame.error, frame.message);
        });
    file.SetPath(targetPath, false);
}

void RFileHandler::WriteInPlace(std::int32_t, bool isCopy, bool, RFile& file, RFourCharCode type) {
    // The target may be the document's own file, so its stream is closed before the file is
    // created anew.
    CloseFile();
    RGuarded(
        [&] {
            if (!document_->HandlesFileDirectly(false, type)) file.Create();
            WriteAndClose(file, type, isCopy);
        },
        [&](RFailureFrame& frame) {
            // What was written stays: the old contents are gone already, and
            // the user is told through the failure.
            file.CloseStream();
            RaiseError(frame.error, frame.message);
        });
    document_->DocumentWritten(file, type, isCopy);
}

void RFileHandler::SetFile(RFile* file) {
    // Resetting a unique_ptr to the pointer it already holds would delete the object still in use.
    if (file == file_.get()) return;
    CloseFile();
    hasFile_ = false;
    file_.reset(file);
}

RFile* RFileHandler::ReleaseFile() {
    CloseFile();
    hasFile_ = false;
    // The caller owns the returned reference and must delete it. The handler is then without a
    // file until SetFile.
    return file_.release();
}

void RFileHandler::GetFilePath(RString& path) {
    if (file_) file_->GetFullPath(path);
}

void RFileHandler::SetFilePath(const RString& name) {
    if (!file_) return;
    RString255 folder;
    file_->GetFolderPath(folder);
    RString1023 joined = ConcatStrings(folder, name);
    // The check comes before the conversion to RString255, so a path that is too long raises
    // instead of being shortened to another file's path.
    if (joined.Length() > 255) RaiseError(kErrTooLong, 0);
    file_->SetPath(RString255(joined), false);
}
