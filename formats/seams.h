// Services the formats need from the framework, which they may not call
// (formats stand on the editing layer and below). Each is a function slot
// holding a default that works on its own; the application installs the
// real ones at start-up, and tests install their own with RSeamOverride
// (core/seams.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/rstring.h"
#include "core/seams.h"

namespace seam {

// RApplication::GetApplicationName: the program's name, as the EPS writer's
// "%%Creator:" line gives it. Default: "Kestrin".
using ApplicationNameFn = void (*)(RString& name);
extern ApplicationNameFn ApplicationName;
void DefaultApplicationName(RString& name);

}  // namespace seam

// ---- File progress ----

// The progress of a file import or export, as the readers report it: the
// framework's progress task stands behind it in the program. Any call may
// raise the user's cancel (the silent failure) when the task can be
// cancelled.
class TFileProgress {
public:
    TFileProgress() = default;
    TFileProgress(const TFileProgress&) = delete;
    TFileProgress& operator=(const TFileProgress&) = delete;
    virtual ~TFileProgress() = default;

    // Both values as they stand, in the same units.
    virtual void SetProgress(std::int32_t current, std::int32_t total) = 0;
    // So much more of the total is done.
    virtual void Advance(std::int32_t amount) = 0;
    virtual void SetMessage(const RString& text) = 0;
    // Closes what the progress shows; a second End does nothing.
    virtual void End() = 0;
};

// The default progress: records what it is told and never cancels.
class TFileProgressRecorder final : public TFileProgress {
public:
    TFileProgressRecorder(std::int32_t total, const RString& title, bool cancellable);

    void SetProgress(std::int32_t current, std::int32_t total) override;
    void Advance(std::int32_t amount) override;
    void SetMessage(const RString& text) override;
    void End() override;

    // Kept in 64 bits: the advances of a large file add up past 32 bits.
    std::int64_t Current() const { return current_; }
    std::int32_t Total() const { return total_; }
    const RString& Title() const { return title_; }
    const RString& Message() const { return message_; }
    bool IsCancellable() const { return cancellable_; }
    bool Ended() const { return ended_; }
    // Every Advance's amount, in order.
    const std::vector<std::int32_t>& Advances() const { return advances_; }

private:
    std::int64_t current_ = 0;
    std::int32_t total_ = 0;
    RString255 title_;
    RString255 message_;
    bool cancellable_ = false;
    bool ended_ = false;
    std::vector<std::int32_t> advances_;
};

// The file import or export running reports into this progress; nil outside
// one. Whoever makes the progress for a file sets it and clears it again,
// also on failure.
extern TFileProgress* gFileProgressTask;

namespace seam {

// A new progress for a file of `total` bytes, already begun; the caller
// deletes it after End. Default: a TFileProgressRecorder.
using NewFileProgressFn = TFileProgress* (*)(std::int32_t total, const RString& title, bool cancellable);
extern NewFileProgressFn NewFileProgress;
TFileProgress* DefaultNewFileProgress(std::int32_t total, const RString& title, bool cancellable);

}  // namespace seam

// ---- The program folder, folder listing, import messages, type lists ----

#include <memory>

namespace seam {

// The folder the filter libraries are looked for in and under: the program's
// folder (RApplication::GetFolderPath, flag clear). Default: the current folder.
using FilterFolderFn = void (*)(RString& path);
extern FilterFolderFn FilterFolder;
void DefaultFilterFolder(RString& path);

}  // namespace seam

// One folder's items of a file type and its sub-folders, as the platform
// lists them (NewPlatformDirIterator): First, then Next, while they answer
// true; `path` receives the item's full path.
class TFolderLister {
public:
    TFolderLister() = default;
    TFolderLister(const TFolderLister&) = delete;
    TFolderLister& operator=(const TFolderLister&) = delete;
    virtual ~TFolderLister() = default;

    virtual bool First(RString& path, bool& isFolder) = 0;
    virtual bool Next(RString& path, bool& isFolder) = 0;
};

namespace seam {

// A lister of the folder's items of the four-letter type and its folders.
// Default: nil, which lists nothing (so no filter library is found).
using NewFolderListerFn = std::unique_ptr<TFolderLister> (*)(const RString& folder, std::uint32_t type);
extern NewFolderListerFn NewFolderLister;
std::unique_ptr<TFolderLister> DefaultNewFolderLister(const RString& folder, std::uint32_t type);

// The import messages a filter import collects and reports at its end
// (the application shell's list). Defaults: a list kept here, which
// RecordedImportMessages reads, and a count of the reports asked for.
using ClearImportMessagesFn = void (*)();
using AddImportMessageFn = void (*)(std::int16_t number);
using ShowImportReportFn = void (*)();
extern ClearImportMessagesFn ClearImportMessages;
extern AddImportMessageFn AddImportMessage;
extern ShowImportReportFn ShowImportReport;
void DefaultClearImportMessages();
// Adds the number unless the list holds it already.
void DefaultAddImportMessage(std::int16_t number);
void DefaultShowImportReport();
const std::vector<std::int16_t>& RecordedImportMessages();
// How many reports the default showed (each with the list as it stood).
int RecordedImportReports();

}  // namespace seam

// A list of file types as the file dialogs take them: the framework's
// file-type list stands behind it in the program.
class TFormatTypeList {
public:
    TFormatTypeList() = default;
    TFormatTypeList(const TFormatTypeList&) = delete;
    TFormatTypeList& operator=(const TFormatTypeList&) = delete;
    virtual ~TFormatTypeList() = default;

    // Appends a new record {type, extension codes, display name}.
    virtual void Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) = 0;
    virtual bool Holds(std::uint32_t type) const = 0;
    // The type of the first record that lists the extension code (the
    // extension's letters in upper case, zero bytes after them); 0 when none.
    virtual std::uint32_t TypeForExtension(std::uint32_t /*extensionCode*/) const { return 0; }
};

// The formats' own type list: records kept in order.
class TFormatTypeVector final : public TFormatTypeList {
public:
    struct Record {
        std::uint32_t type = 0;
        std::vector<std::uint32_t> extensions;
        RString31 name;
    };

    void Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) override;
    bool Holds(std::uint32_t type) const override;
    std::uint32_t TypeForExtension(std::uint32_t extensionCode) const override;

    const std::vector<Record>& Records() const { return records_; }
    void Clear() { records_.clear(); }

private:
    std::vector<Record> records_;
};

namespace seam {

// RApplication::ReadFileTypes: the records of 'FTYP' resource `id` appended
// to the list. Default: reads nothing.
using ReadFileTypesFn = void (*)(std::int16_t id, TFormatTypeList& list);
extern ReadFileTypesFn ReadFileTypes;
void DefaultReadFileTypes(std::int16_t id, TFormatTypeList& list);

// The program's registered file types, through which a file's extension
// gives its type. Default: a list of the formats' own.
using RegisteredFileTypesFn = TFormatTypeList& (*)();
extern RegisteredFileTypesFn RegisteredFileTypes;
TFormatTypeList& DefaultRegisteredFileTypes();

}  // namespace seam

// ---- The file ----

class RStream;

// A file as the formats see the framework's file class: its type and
// creator, its full path, its size and one stream open on it at a time.
class TFormatFile {
public:
    TFormatFile() = default;
    TFormatFile(const TFormatFile&) = delete;
    TFormatFile& operator=(const TFormatFile&) = delete;
    virtual ~TFormatFile() = default;

    virtual std::uint32_t GetFileType() const = 0;
    virtual std::uint32_t GetCreator() const = 0;
    virtual void GetFullPath(RString& path) const = 0;
    // Bytes; -36 when the size cannot be read.
    virtual std::int32_t GetFileSize() const = 0;
    // Opens a stream for reading (access 1), writing (2) or both (3) unless
    // one is open; -36 when it fails. The file keeps the stream.
    virtual RStream* OpenStream(std::int32_t bufferSize, std::int32_t access) = 0;
    virtual void CloseStream() = 0;
    // The open stream or nil.
    virtual RStream* GetStream() const = 0;
    // Creates the file (empty); -36 on failure.
    virtual void Create() = 0;
};

// The formats' own file over core's file stream, by path: the type and
// creator given, or (type 0) the type the registered file types give the
// extension, else the extension's letters as the type, each letter a byte
// and zero bytes after them ("x.gts" is 'gts' and a zero).
class TPathFormatFile final : public TFormatFile {
public:
    explicit TPathFormatFile(const char* path, std::uint32_t type = 0, std::uint32_t creator = 0);
    ~TPathFormatFile() override;

    std::uint32_t GetFileType() const override;
    std::uint32_t GetCreator() const override { return creator_; }
    void GetFullPath(RString& path) const override;
    std::int32_t GetFileSize() const override;
    RStream* OpenStream(std::int32_t bufferSize, std::int32_t access) override;
    void CloseStream() override;
    RStream* GetStream() const override;
    void Create() override;

private:
    RString255 path_;
    std::uint32_t type_ = 0;
    std::uint32_t creator_ = 0;
    std::unique_ptr<RStream> stream_;
};
