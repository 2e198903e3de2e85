/*
 * Connects the file formats' service slots to the framework's files, type lists, progress task and
 * folder listing. RShellFormatFile and RShellTypeList are thin views over framework objects they
 * do not own, so those objects must outlive them. The Shell functions fill the slots, and those
 * that need the application fall back to the seams' defaults while there is none.
 * InstallFormatServices saves the slots before overwriting them, and RemoveFormatServices restores
 * them; gSavedFormatSlots holds the saved set and also tells whether the services are installed.
 */
#include "app/shell/format_services.h"

#include <memory>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "framework/documents/progress.h"
#include "framework/handlers/application.h"
#include "framework/platform/file.h"
#include "framework/platform/file_types.h"
#include "framework/seams.h"

// ---- Files and type lists ----

std::uint32_t RShellFormatFile::GetFileType() const {
    RFourCharCode type;
    file_.GetFileType(type);
    return type.code;
}

void RShellFormatFile::GetFullPath(RString& path) const { file_.GetFullPath(path); }

std::int32_t RShellFormatFile::GetFileSize() const { return file_.GetSize(); }

RStream* RShellFormatFile::OpenStream(std::int32_t bufferSize, std::int32_t access) {
    // The framework takes a 16-bit access mode, so the caller's value must fit in 16 bits.
    return file_.OpenStream(bufferSize, static_cast<std::int16_t>(access));
}

void RShellFormatFile::CloseStream() { file_.CloseStream(); }

RStream* RShellFormatFile::GetStream() const { return file_.OpenedStream(); }

void RShellFormatFile::Create() { file_.Create(); }

// The record is completed before the list takes ownership of it, so a failure while filling it
// leaves the list unchanged.
void RShellTypeList::Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) {
    auto record = std::make_unique<RFileType>();
    record->SetType(RFourCharCode(type));
    for (std::uint32_t extension : extensions) record->AddExtension(extension);
    record->SetName(name);
    list_.Add(std::move(record));
}

bool RShellTypeList::Holds(std::uint32_t type) const { return list_.FindByType(RFourCharCode(type)) != nullptr; }

std::uint32_t RShellTypeList::TypeForExtension(std::uint32_t extensionCode) const {
    const RFileType* record = list_.FindByExtensionCode(extensionCode);
    // 0 stands for "no registered type has this extension".
    return record ? record->GetType().code : 0;
}

namespace {

// ---- The slots ----

void ShellReadFileTypes(std::int16_t id, TFormatTypeList& list) {
    // The types are read into a local framework list and copied out one by one, because the
    // caller's list need not be backed by an RFileTypeList. The framework's lists count from 1.
    RFileTypeList read;
    RApplication::ReadFileTypes(id, &read);
    for (std::int32_t i = 1; i <= read.Count(); ++i) {
        const RFileType* record = read.At(i);
        std::vector<std::uint32_t> extensions;
        for (std::int32_t k = 1; k <= record->ExtensionCount(); ++k) extensions.push_back(record->ExtensionAt(k));
        RString31 name;
        record->GetName(name);
        list.Append(record->GetType().code, extensions, name);
    }
}

TFormatTypeList& ShellRegisteredFileTypes() {
    // The framework's list once the application has read one; until then
    // (and in a process without an application) a list of the formats' own.
    static TFormatTypeVector early;
    if (!gRegisteredFileTypes) return early;
    static std::unique_ptr<RShellTypeList> shell;
    static RFileTypeList* over = nullptr;
    // The wrapper holds a reference to the framework's list, so it is rebuilt when the global
    // points to another one. A reference returned earlier dies with the old wrapper; callers
    // should ask again instead of keeping it.
    if (!shell || over != gRegisteredFileTypes) {
        shell = std::make_unique<RShellTypeList>(*gRegisteredFileTypes);
        over = gRegisteredFileTypes;
    }
    return *shell;
}

// The framework's progress task behind a file's progress.
class RShellFileProgress final : public TFileProgress {
public:
    RShellFileProgress(std::int32_t total, const RString& title, bool cancellable)
        : task_(std::make_unique<TProgressTask>(total, title, cancellable)) {
        task_->Begin();
    }
    ~RShellFileProgress() override { End(); }
    void SetProgress(std::int32_t current, std::int32_t total) override {
        if (!ended_) task_->SetProgress(current, total);
    }
    void Advance(std::int32_t amount) override {
        // The task counts in steps of at most 32,767.
        while (!ended_ && amount > 0) {
            // An amount of 70,000 goes out as 32,767, 32,767 and 4,466. A zero or negative amount
            // reports nothing.
            const std::int16_t step = static_cast<std::int16_t>(amount > 0x7FFF ? 0x7FFF : amount);
            task_->Update(step, false);
            amount -= step;
        }
    }
    void SetMessage(const RString& text) override {
        if (!ended_) task_->SetMessage(text);
    }
    void End() override {
        if (ended_) return;
        // Set before the task is told, so a second End, or the destructor after an explicit End,
        // does not end the task twice. Later progress and message calls are ignored.
        ended_ = true;
        task_->End();
    }

private:
    std::unique_ptr<TProgressTask> task_;
    bool ended_ = false;
};

TFileProgress* ShellNewFileProgress(std::int32_t total, const RString& title, bool cancellable) {
    // The caller owns the returned object; deleting it ends the task if End was not called.
    return new RShellFileProgress(total, title, cancellable);
}

void ShellFilterFolder(RString& path) {
    if (RApplication* application = Application())
        application->GetFolderPath(path, false);
    else
        seam::DefaultFilterFolder(path);
}

// The platform's listing of a folder's items of one type and its folders.
class RShellFolderLister final : public TFolderLister {
public:
    // Raises when the platform supplies no file spec or iterator, so First and Next can use both
    // members unchecked.
    RShellFolderLister(const RString& folder, std::uint32_t type) {
        std::unique_ptr<RFile> folderFile(seam::NewPlatformFileSpec());
        RaiseIfNull(folderFile.get());
        folderFile->SetPath(folder, true);
        iterator_.reset(seam::NewPlatformDirIterator(*folderFile, RFourCharCode(type)));
        item_.reset(seam::NewPlatformFileSpec());
        RaiseIfNull(iterator_.get());
        RaiseIfNull(item_.get());
    }
    bool First(RString& path, bool& isFolder) override {
        iterator_->First(*item_);
        return Current(path, isFolder);
    }
    bool Next(RString& path, bool& isFolder) override {
        iterator_->Next(*item_);
        return Current(path, isFolder);
    }

private:
    bool Current(RString& path, bool& isFolder) {
        // Tested before the item is read: past the last entry the item names nothing new, and path
        // and isFolder stay as the caller had them.
        if (iterator_->IsDone()) return false;
        item_->GetFullPath(path);
        isFolder = item_->IsFolder();
        return true;
    }
    std::unique_ptr<RDirIterator> iterator_;
    std::unique_ptr<RFile> item_;
};

std::unique_ptr<TFolderLister> ShellNewFolderLister(const RString& folder, std::uint32_t type) {
    std::unique_ptr<TFolderLister> lister;
    // A folder that cannot be listed lists nothing: the scan finds no filter there.
    RTryCatch([&] { lister = std::make_unique<RShellFolderLister>(folder, type); });
    // Null after a failure, so callers must check the result before calling First.
    return lister;
}

void ShellApplicationName(RString& name) {
    if (RApplication* application = Application())
        application->GetApplicationName(name);
    else
        seam::DefaultApplicationName(name);
}

// The initializer in InstallFormatServices fills these by position, so a new slot must be added at
// the same place in both.
struct RSavedFormatSlots {
    seam::ReadFileTypesFn readFileTypes;
    seam::RegisteredFileTypesFn registeredFileTypes;
    seam::NewFileProgressFn newFileProgress;
    seam::FilterFolderFn filterFolder;
    seam::NewFolderListerFn newFolderLister;
    seam::ApplicationNameFn applicationName;
};
std::unique_ptr<RSavedFormatSlots> gSavedFormatSlots;

}  // namespace

void InstallFormatServices() {
    // Without this check a second call would save the Shell functions as the previous ones, and
    // RemoveFormatServices could no longer restore the real ones.
    if (gSavedFormatSlots) return;
    gSavedFormatSlots.reset(new RSavedFormatSlots{seam::ReadFileTypes, seam::RegisteredFileTypes,
                                                  seam::NewFileProgress, seam::FilterFolder,
                                                  seam::NewFolderLister, seam::ApplicationName});
    seam::ReadFileTypes = ShellReadFileTypes;
    seam::RegisteredFileTypes = ShellRegisteredFileTypes;
    seam::NewFileProgress = ShellNewFileProgress;
    seam::FilterFolder = ShellFilterFolder;
    seam::NewFolderLister = ShellNewFolderLister;
    seam::ApplicationName = ShellApplicationName;
}

void RemoveFormatServices() {
    if (!gSavedFormatSlots) return;
    const RSavedFormatSlots& s = *gSavedFormatSlots;
    seam::ReadFileTypes = s.readFileTypes;
    seam::RegisteredFileTypes = s.registeredFileTypes;
    seam::NewFileProgress = s.newFileProgress;
    seam::FilterFolder = s.filterFolder;
    seam::NewFolderLister = s.newFolderLister;
    seam::ApplicationName = s.applicationName;
    // Released last, since s refers into it; the empty pointer lets the services be installed
    // again.
    gSavedFormatSlots.reset();
}
