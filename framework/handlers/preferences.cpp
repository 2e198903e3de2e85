// The framework's preferences file and the recent-file items of the File menu.
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/library_file.h"
#include "core/safe_save.h"
#include "framework/documents/document_services.h"
#include "framework/documents/file_handler.h"
#include "framework/handlers/application.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/file.h"
#include "framework/platform/look_and_feel.h"
#include "framework/platform/shell.h"
#include "framework/seams.h"

// Builds the specification in a local pointer and stores it in the last step, so a failure
// anywhere before leaves prefsFile_ as it was. OpenPreferences relies on this when it tests
// prefsFile_ after a failure. For a program named Draw the file name is "Draw Prefs", or Draw with
// the extension ini when the look and feel keeps preferences in an ini file.
void RApplication::MakePreferencesFileSpec() {
    std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
    RaiseIfNull(file.get());
    RString255 folder;
    GetFolderPath(folder, false);
    RString255 program;
    shell_->ProgramFileSpec()->GetBaseName(program);
    RString1023 path = ConcatStrings(folder, program);
    if (!LookAndFeel().prefsInIniFile) path = ConcatStrings(path, RString15(" Prefs"));
    // The parts are joined in the wider string so that a path of more than 255 characters is still
    // whole here and can be refused before it is narrowed to RString255.
    if (path.Length() > 255) RaiseError(kErrTooLong, 0);
    file->SetPath(RString255(path), false);
    if (LookAndFeel().prefsInIniFile) file->SetExtension(RString15("ini"));
    file->SetPermission(0);
    prefsFile_ = std::move(file);
}

namespace {

// What a damaged text raises, as against a file that could not be read.
bool IsDamagedText(std::int16_t error) {
    // Decides the fate of the file in OpenPreferences: with one of these codes it is moved aside
    // and replaced, with another code it stays untouched. A code that a reader newly raises for
    // bad text has to be added here.
    return error == kErrGeneral || error == kErrNoDigit || error == kErrEndOfData || error == kErrReadPastEnd ||
           error == kErrTooLong;
}

}  // namespace

// Ends in one of three ways after the attempt to read. With no error but nothing read, the
// defaults apply and a write is asked for. With damaged text the same happens and the old file is
// moved aside. With another error the defaults apply, but the file is left alone and no write is
// asked for.
void RApplication::OpenPreferences() {
    prefsMustWrite_ = false;
    prefsReadFailure_ = 0;
    bool read = false;
    std::int16_t error = RTryCatch([&] { MakePreferencesFileSpec(); });
    if (error == 0) error = RTryCatch([&] { read = ReadPreferences(); });
    if (error == 0 && read) return;
    // Nothing half-read stays: the start goes on with the defaults.
    recentFiles_.Clear();
    // The result is not looked at, so a failure while applying the defaults does not stop the
    // start.
    RTryCatch([&] { DefaultPrefs(); });
    // Without a specification there is no file to report or move, and prefsMustWrite_ stays false.
    if (!prefsFile_) return;
    if (error != 0 && !IsDamagedText(error)) {
        // A file that is there and could not be read is kept as it is: the
        // preferences of this run are not saved over it.
        RString255 path;
        prefsFile_->GetFullPath(path);
        ReportLibraryReadFailure(path.CStr(), error);
        // WritePreferences passes this code on to SaveLibraryFile, which is how the later save
        // learns of the failed read.
        prefsReadFailure_ = error;
        return;
    }
    prefsMustWrite_ = true;
    if (error == 0) return;
    // A damaged file is not thrown away: it moves to a new name beside itself
    // before fresh preferences take its place.
    RTryCatch([&] {
        std::unique_ptr<RFile> aside(seam::NewPlatformFileSpec());
        RaiseIfNull(aside.get());
        // Two separate records are used, one for the new name and one for the rename, so
        // prefsFile_ itself goes on naming the place where the fresh preferences belong.
        aside->Assign(*prefsFile_);
        RString255 path;
        prefsFile_->GetPath(path);
        RString1023 first = ConcatStrings(path, RString15(".bad"));
        if (first.Length() > 255) RaiseError(kErrTooLong, 0);
        RString255 created;
        CreateUniqueFile(*aside, RString255(first), created);
        std::unique_ptr<RFile> old(seam::NewPlatformFileSpec());
        RaiseIfNull(old.get());
        old->Assign(*prefsFile_);
        const std::int16_t moved = RTryCatch([&] { old->Rename(created); });
        // The damaged file still has its old name in this case, so the file made for the new name
        // is removed again. The failure raised next ends in the surrounding RTryCatch and does not
        // reach the caller.
        if (moved != 0) {
            aside->Delete();
            RaiseError(moved, 0);
        }
    });
}

// Answers false when there was nothing to read and raises when the content is bad. OpenPreferences
// needs the two kept apart, because only a raised error can lead to a report or to moving the
// file.
bool RApplication::ReadPreferences() {
    RFile* file = prefsFile_.get();
    RaiseIfNull(file);
    file->CloseStream();
    RString255 path;
    file->GetFullPath(path);
    bool empty = false;
    const std::int16_t found = RunOnLibraryFile(path.CStr(), RStream::kModeRead, kFileBufferSize, [&](RStream& stream) {
        // The end is tested only after a read. Without this probe an empty file would fail at its
        // first key and not count as nothing to read. A character that was read goes back, so
        // ReadPrefs starts at the beginning of the text.
        const char first = stream.ReadChar();
        if (stream.AtEnd()) {
            empty = true;
            return;
        }
        stream.Unread(first);
        ReadPrefs(stream);
    });
    return found == 0 && !empty;
}

// The text goes into the file that SaveLibraryFile names, not straight into the preferences path.
// A failure ends in the RTryCatch, so callers are not told that the save did not happen.
void RApplication::WritePreferences() {
    RTryCatch([&] {
        RFile* file = prefsFile_.get();
        RaiseIfNull(file);
        file->CloseStream();
        RString255 path;
        file->GetFullPath(path);
        SaveLibraryFile(path.CStr(), prefsReadFailure_, [&](const char* newFile) {
            RFileStream stream(newFile, RStream::kModeWrite, kFileBufferSize);
            WritePrefs(stream);
            stream.Close();
        });
    });
}

void RApplication::DefaultPrefs() { ApplyDefaultFrame(); }

// The keys and their order must match ReadFrameworkPrefs, which accepts no other sequence. A frame
// of 10, 20, 810, 620 gives the line "AppFrame= 10 20 810 620".
void RApplication::WritePrefs(RStream& stream) {
    RRect16 frame;
    shell_->GetFrameNormalRect(frame);
    stream.WriteCString("AppFrame=");
    for (std::int32_t value : {frame.left, frame.top, frame.right, frame.bottom}) {
        stream.WriteCString(" ");
        stream.WriteLong(value);
    }
    stream.WriteNewLine();
    stream.WriteLong(FrameShowState());
    stream.WriteNewLine();
    stream.WriteCString("LastFiles=");
    stream.WriteNewLine();
    for (std::int32_t i = 1; i <= recentFiles_.Count(); ++i) {
        RString255 path;
        recentFiles_.FileAt(i)->GetFullPath(path);
        stream.WriteQuotedText(path.CStr());
        stream.WriteCString(" ");
        stream.WriteLong(static_cast<std::int32_t>(recentFiles_.TypeAt(i).code));
        stream.WriteNewLine();
    }
    stream.WriteCString("EndFiles=");
    stream.WriteNewLine();
    stream.WriteCString(ShowToolTips() ? "ShowToolTips= 1" : "ShowToolTips= 0");
    stream.WriteNewLine();
}

// The whole text is parsed into a local structure first, so bad text raises before the frame or
// the list is touched. The reader is told how much room the list has: with a maximum of 4 and one
// entry present it keeps 3.
void RApplication::ReadPrefs(RStream& stream) {
    RFrameworkPrefs prefs;
    ReadFrameworkPrefs(stream, prefs, recentFiles_.Maximum() - recentFiles_.Count());
    LayoutFrame(prefs.frame, true);
    // A minimised frame is not brought back minimised.
    if (prefs.showState != 3) SetFrameShowState(prefs.showState);
    for (const RFrameworkPrefs::File& entry : prefs.files) {
        RFile* file = seam::NewPlatformFileSpec();
        RaiseIfNull(file);
        file->SetPath(entry.path, false);
        // Append keeps the order of the file, most recent first. Add would put each entry in front
        // and turn the list round.
        recentFiles_.Append(file, RFourCharCode(entry.type));
    }
    recentFiles_.SetChanged(true);
    SetShowToolTips(prefs.showToolTips);
}

void RApplication::AddRecentFile(RFile* file, RFourCharCode type) { recentFiles_.Add(file, type); }

void RApplication::RemoveRecentFile(RFile& file) { recentFiles_.Remove(file); }

// Keeps the recent files between the item before Quit and Quit itself. With Quit at item 10 and
// two files, firstRecentItem_ becomes 9, the files become items 10 and 11, a closing item is 12
// and Quit moves to 13. The next rebuild deletes 12 down to 10 and starts again from 9.
void RApplication::SetupRecentFileItems() {
    if (recentFiles_.Changed()) {
        const std::int16_t quit = docsvc::MenuItemOfCommand(kFileMenuId, kCommandQuit);
        if (firstRecentItem_ == -1) {
            firstRecentItem_ = static_cast<std::int16_t>(quit - 1);
        } else {
            // Runs downwards because deleting an item moves the later ones up, which would upset
            // the numbers still to come.
            for (std::int16_t i = static_cast<std::int16_t>(quit - 1); i > firstRecentItem_; --i)
                docsvc::DeleteMenuItem(kFileMenuId, i);
        }
        auto at = firstRecentItem_;
        for (std::int32_t i = 1; i <= recentFiles_.Count(); ++i) {
            RString255 path;
            recentFiles_.FileAt(i)->GetFullPath(path);
            AbbreviatePath(path, kRecentItemLength, 4);
            docsvc::InsertMenuItem(kFileMenuId, at, path, false);
            ++at;
        }
        if (recentFiles_.Count() > 0) docsvc::InsertMenuItem(kFileMenuId, at, RString15(), true);
        recentFiles_.SetChanged(false);
    }
    // Done at each set-up, not only after a rebuild.
    for (std::int32_t i = 1; i <= recentFiles_.Count(); ++i)
        docsvc::EnableMenuItem(kFileMenuId, static_cast<std::int16_t>(firstRecentItem_ + i), true);
}

bool RApplication::HandleRecentFileCommand(std::int16_t menuId, std::int16_t item) {
    if (menuId != kFileMenuId) return false;
    const std::int32_t index = item - firstRecentItem_;
    RFile* file = recentFiles_.FileAt(index);
    // The test for a negative firstRecentItem_ matters because the items have not been placed yet:
    // with -1, item 1 would give index 2 and could match an entry. Once they are placed after item
    // 9, item 11 gives index 2, and an item behind the last file gives an index for which FileAt
    // answers nil.
    if (firstRecentItem_ < 0 || !file) return false;
    // The command copies the file record; the list keeps its own.
    RPtrList files;
    files.Append(file);
    QueueCommand(new ROpenDocumentsCommand(kCommandOpenRecent, &files, recentFiles_.TypeAt(index).code));
    return true;
}

