// RFileHandler: ties a printable document to its file on disk. It opens and
// reads the file, runs the save sequence (file dialog, file type, room check,
// writing through a new file and renaming it over the target, or writing in
// place), keeps the document's file reference up to date and closes the file.
// The document decides what is written and read; the handler how.
//
// Saving never loses the old file:
//   - a save that fits beside the old file writes a new file, created
//     exclusively beside the target (base.tmp, else base1.tmp, base2.tmp, ...:
//     never an existing file), and renames it over the target in one step
//     once it is complete and closed; on any failure the new file is deleted
//     and the target is as it was;
//   - only a save that does not fit beside the old file, but fits in its
//     place, writes in place, and only after the user agreed (alert 134, ^0
//     the target's path); save mode 0 refuses with -34 instead. A failed
//     in-place write keeps what it wrote and is reported;
//   - a read-only target is refused with -45 before anything is written.
//
// Save modes: 0 never in place; any other mode asks before writing in place.
#pragma once

#include <cstdint>
#include <memory>

#include "core/error_alert.h"
#include "core/rect.h"
#include "core/object.h"
#include "core/rstring.h"

class RFile;
class RFileTypeList;
class RPrintableDocument;

inline constexpr std::int32_t kFileBufferSize = 16384;
inline constexpr std::int16_t kWriteInPlaceAlert = 134;
// STR# 130 (kOperationList): what a failed save was doing.
inline constexpr std::int16_t kOperationSave = 2;
inline constexpr std::int16_t kOperationSaveAs = 7;
inline constexpr std::int16_t kOperationSaveCopy = 8;
// How many numbered names a new file beside the target may try after base.tmp.
inline constexpr std::int32_t kTempNameAttempts = 100;

// Points `file` at `first` or, when a file or folder of that name exists, at
// the first numbered form of it that does not (the number behind the base
// name, the base cut from its front to the name limit), creates that file
// exclusively and answers its path: never an existing file. -36 when no free
// name is found among kTempNameAttempts or creating fails.
void CreateUniqueFile(RFile& file, const RString& first, RString& created);

class RFileHandler : public RObject {
public:
    // Takes the file reference over (it may be nil or an untitled reference).
    RFileHandler(RPrintableDocument* document, RFile* file);
    // Closes the file and deletes the reference.
    ~RFileHandler() override;
    RFileHandler(const RFileHandler&) = delete;
    RFileHandler& operator=(const RFileHandler&) = delete;

    // Has a file, and it is the same file as the given one.
    virtual bool RefersTo(RFile& file);
    // Reads the document from its file: the type from the file for `****` and
    // registered kinds (-30001 when it stays `****`), a missing file -43; the
    // document reads the file itself or a stream opened here, closed again
    // afterwards (on a failure too).
    virtual void OpenAndRead(RFourCharCode type, std::int32_t flag);
    virtual void ReadContents(RFourCharCode type, std::int32_t flag);
    virtual void WriteContents(RFile& file, RFourCharCode type, bool isCopy);
    virtual void PrepareSave(RFile& file, std::int32_t command, bool& isCopy, RFourCharCode type);
    virtual void EstimateSize(RFourCharCode type, std::int32_t& size);
    virtual void CloseFile();
    // The first name a new file beside `file` takes: the folder, the name
    // without its extension (at most 4 characters from the last "."), cut
    // from the front to the name limit, and ".tmp". -1 for a nil file.
    virtual void MakeTempPath(RFile* file, RString& path);
    // The application's save dialog; false for a cancel. A file that another
    // open document has raises -30008 (its CheckSaveTarget).
    virtual bool AskSaveFile(std::int32_t command, RFile& file, RFileTypeList* types, RFourCharCode& type);
    // The save sequence; a failure after the dialog is raised again with
    // STR# 130 item 2 (plain), 7 (new name) or 8 (copy), and the target's
    // path as the failure parameter text when it named nothing.
    virtual void SaveDocument(std::int32_t command, bool askForName, bool plainSave, bool isCopy);
    virtual void WriteInPlace(std::int32_t command, bool isCopy, bool plainSave, RFile& file, RFourCharCode type);
    virtual void WriteThroughTemp(std::int32_t command, bool isCopy, bool plainSave, RFile& file,
                                  RFourCharCode type);
    // The state of the file before a save or revert: always 0 here.
    virtual std::int16_t CheckFile(bool) { return 0; }
    virtual bool HasFile() { return hasFile_; }
    virtual RFile* GetFile() { return file_.get(); }
    // A different reference replaces the old one (closed and deleted) and
    // clears has-file.
    virtual void SetFile(RFile* file);
    virtual void GetFilePath(RString& path);
    // The reference takes the name and keeps its folder.
    virtual void SetFilePath(const RString& name);

    // Hands the reference over (closed) and forgets it, has-file with it.
    RFile* ReleaseFile();

    std::int32_t SaveMode() const { return saveMode_; }
    void SetSaveMode(std::int32_t mode) { saveMode_ = mode; }
    void SetHasFile(bool on) { hasFile_ = on; }

private:
    // Writes the document into `file` (already created) and closes it,
    // raising what the writing or the closing raised.
    void WriteAndClose(RFile& file, RFourCharCode type, bool isCopy);

    bool hasFile_ = false;
    RPrintableDocument* document_ = nullptr;
    std::unique_ptr<RFile> file_;
    std::int32_t saveMode_ = 1;
};
