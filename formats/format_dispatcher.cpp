/*
 * Routes drawings in and out by file type. The first Instance() call loads the registered types
 * and makes the filter registry, which the type lists, Import and Export then consult. Import
 * tries its readers in a fixed order under a progress task, while Export asks the filters first
 * and then falls back to the built-in writers. ExportDocument puts Export, the document walk and
 * the closing of the stream inside one safe save, in an order that lets late write failures count.
 * Progress is shared through gFileProgressTask, which is null when nothing is being reported.
 */
#include "formats/format_dispatcher.h"

#include <new>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "core/safe_save.h"
#include "core/stream.h"
#include "formats/filters/filter_registry.h"
#include "formats/filters/gtf_export.h"
#include "formats/illustrator/ai_reader.h"
#include "formats/illustrator/ai_writer.h"
#include "formats/illustrator/eps_writer.h"
#include "formats/metafile/metafile_import.h"
#include "formats/metafile/metafile_sink.h"
#include "formats/seams.h"

TFormatDispatcher* gFormatDispatcher = nullptr;

namespace {

// 'FTYP' resources of the program's types.
constexpr std::int16_t kOwnDocumentTypes = 5001;
constexpr std::int16_t kReadableTypes = 5003;
constexpr std::int16_t kWritableTypes[] = {5005, 5007, 5009};
constexpr std::int16_t kRegisteredAtStart = 5008;
// The progress title of an import: item 4 of this list.
constexpr std::int16_t kFileProgressTexts = 1200;
constexpr std::int32_t kImportTitleItem = 4;
// Every file the dispatcher opens is read or written through this buffer.
constexpr std::int32_t kStreamBuffer = 16384;
constexpr std::int32_t kReadAccess = 1;
constexpr std::int32_t kReadWriteAccess = 3;

// The filter registry lives as long as the program once the dispatcher made it.
std::unique_ptr<RFilterRegistry>& OwnedRegistry() {
    // Made empty on first use; the dispatcher's constructor fills it, and the null test there
    // keeps an existing registry from being replaced.
    static std::unique_ptr<RFilterRegistry> registry;
    return registry;
}

// The stream the Illustrator reader reads and its size, for the progress.
struct RImportProgress {
    RStream* stream = nullptr;
    std::int32_t size = 0;
};

void ReportImportProgress(void* data) {
    // The pointer is the RImportProgress on the stack of ImportIllustratorFile, so it is valid
    // only while ReadIllustrator runs.
    const auto* progress = static_cast<const RImportProgress*>(data);
    UpdateImportProgress(*progress->stream, progress->size);
}

// The progress task the dispatcher made for one import: ended, deleted and
// cleared once, whichever way the import ends.
class RImportProgressTask {
public:
    RImportProgressTask(std::int32_t total, const RString& title)
        : task_(seam::NewFileProgress(total, title, true)) {
        gFileProgressTask = task_;
    }
    ~RImportProgressTask() {
        // Cleared before the delete, so UpdateImportProgress cannot reach a dead task. If another
        // task has been set meanwhile, the global is left alone.
        if (gFileProgressTask == task_) gFileProgressTask = nullptr;
        if (task_) {
            task_->End();
            delete task_;
        }
    }
    // A copy would end and delete the same task a second time.
    RImportProgressTask(const RImportProgressTask&) = delete;
    RImportProgressTask& operator=(const RImportProgressTask&) = delete;

private:
    TFileProgress* task_;
};

// The file's stream, closed again on every way out.
class ROpenedFileStream {
public:
    ROpenedFileStream(TFormatFile& file, std::int32_t access) : file_(file) {
        stream_ = file.OpenStream(kStreamBuffer, access);
        // Raising inside the constructor means the destructor does not run, so CloseStream is
        // called only for a stream that was really opened.
        if (!stream_) RaiseError(kErrNilPointer, 0);
    }
    ~ROpenedFileStream() { file_.CloseStream(); }
    ROpenedFileStream(const ROpenedFileStream&) = delete;
    ROpenedFileStream& operator=(const ROpenedFileStream&) = delete;
    RStream& Stream() const { return *stream_; }

private:
    TFormatFile& file_;
    RStream* stream_ = nullptr;
};

void ImportIllustratorFile(TFormatFile& file, TDrawingSink& sink, std::int32_t size) {
    ROpenedFileStream opened(file, kReadAccess);
    // Declared after the opened stream it points into, so it never outlives it.
    RImportProgress progress{&opened.Stream(), size};
    ReadIllustrator(opened.Stream(), sink, ReportImportProgress, &progress);
}

void ImportMetafileFile(TFormatFile& file, TDrawingSink& sink) {
    ROpenedFileStream opened(file, kReadAccess);
    ImportMetafileStream(opened.Stream(), sink, kMetafileFileType, false);
}

}  // namespace

// ---- The dispatcher ----

TFormatDispatcher* TFormatDispatcher::Instance() {
    // A failed allocation leaves the global null, so a later call tries again.
    if (!gFormatDispatcher) gFormatDispatcher = new (std::nothrow) TFormatDispatcher;
    return gFormatDispatcher;
}

TFormatDispatcher::TFormatDispatcher() {
    seam::ReadFileTypes(kRegisteredAtStart, seam::RegisteredFileTypes());
    // The registry has to exist before RegisterImportFileTypes, which asks it for the import types
    // through AppendFileTypes. gFormatDispatcher is still null during this constructor, so nothing
    // called from here may use Instance(): it would start a second dispatcher.
    if (!OwnedRegistry()) OwnedRegistry() = NewFilterRegistry();
    RegisterImportFileTypes();
}

void TFormatDispatcher::AppendFileTypes(std::int32_t dialogKind, TFormatTypeList& list) {
    const RFilterRegistry* registry = GetFilterRegistry();
    if (dialogKind == kSaveDialogKind || dialogKind == kExportDialogKind) {
        for (std::int16_t id : kWritableTypes) seam::ReadFileTypes(id, list);
        // Without a registry the list simply lacks the filters' types; the resource types are
        // there either way.
        if (registry) registry->AppendExportTypes(list);
    } else {
        seam::ReadFileTypes(kReadableTypes, list);
        if (registry) registry->AppendImportTypes(list);
    }
}

void TFormatDispatcher::Import(TFormatFile& file, TDrawingSink& sink, std::uint32_t type) {
    const std::uint32_t actual = type == kFileOwnType ? file.GetFileType() : type;
    const std::uint32_t creator = file.GetCreator();
    RString255 title;
    FetchListString(title, kFileProgressTexts, kImportTitleItem);
    const std::int32_t size = file.GetFileSize();
    // Made before a reader is chosen, so the early return for the private type and the raise for
    // an unknown one also end the task. The readers' streams live in the helper functions and are
    // closed before it.
    RImportProgressTask progress(size, title);
    const RFilterRegistry* registry = GetFilterRegistry();
    // Comes first because it claims some files by creator: 'EPSF' from 'ART3' is read here, while
    // 'EPSF' from another creator falls through to the filters, or raises when none imports it.
    if (IsIllustratorType(actual, creator))
        ImportIllustratorFile(file, sink, size);
    else if (actual == kPrivateFileType)
        return;
    else if (actual == kMetafileFileType)
        ImportMetafileFile(file, sink);
    else if (registry && registry->CanImport(actual))
        registry->ImportFile(sink, file);
    else
        RaiseError(kErrUnsupportedFormat, 0);
}

std::unique_ptr<TDrawingSink> TFormatDispatcher::Export(TFormatFile& file, std::uint32_t type) {
    const RFilterRegistry* registry = GetFilterRegistry();
    // A filter sink gets only the path, so this branch neither creates the file nor opens a stream
    // on it.
    if (type != kMetafileFileType && registry && registry->CanExport(type)) {
        RString255 path;
        file.GetFullPath(path);
        return registry->NewExportSink(type, path);
    }
    file.Create();
    file.OpenStream(kStreamBuffer, kReadWriteAccess);
    // The stream is fetched from the file, and this one null test covers a failed open. The sink
    // writes into a stream the file owns, so the file must outlive the sink.
    RStream* stream = file.GetStream();
    if (!stream) RaiseError(kErrNilPointer, 0);
    return NewExportPort(*stream, type, false);
}

std::unique_ptr<TDrawingSink> TFormatDispatcher::NewExportPort(RStream& stream, std::uint32_t type, bool picture) {
    switch (type) {
        // The nothrow form yields an empty pointer when memory runs out, which ExportDocument
        // turns into kErrNoMemory.
        case kIllustratorFileType: return std::unique_ptr<TDrawingSink>(new (std::nothrow) TIllustratorWriter(stream));
        case kEPSFileType: return std::unique_ptr<TDrawingSink>(new (std::nothrow) TEPSWriter(stream, true, false));
        case kMetafileFileType:
            return std::unique_ptr<TDrawingSink>(new (std::nothrow) RMetafileSink(&stream, !picture, picture));
        default: RaiseError(kErrGeneral, 0);
    }
}

// ---- The rest ----

bool IsIllustratorType(std::uint32_t type, std::uint32_t creator) {
    if (type == kIllustratorFileType) return true;
    // The creator is looked at only for these two types: 'TEXT' with 'ARTY' passes, 'TEXT' with
    // any other creator but 'ART3' or 'ARTZ' does not.
    if (type != kTextFileType && type != kEPSFileType) return false;
    return creator == FourCharCode("ART3") || creator == FourCharCode("ARTY") || creator == FourCharCode("ARTZ");
}

void ImportMetafileStream(RStream& stream, TDrawingSink& sink, std::uint32_t type, bool picture) {
    switch (type) {
        case kMetafileFileType: ImportMetafile(stream, sink, picture); return;
        // A document written in a foreign type reads itself back the way it
        // was written: the program writes these two through its Illustrator
        // and EPS writers.
        case kIllustratorFileType:
        // Unlike Import, no creator is checked for 'EPSF', and the null callback means the reader
        // is given no progress function.
        case kEPSFileType: ReadIllustrator(stream, sink, nullptr, nullptr); return;
        case kPrivateFileType: return;
        default: RaiseError(kErrUnsupportedFormat, 0);
    }
}

void UpdateImportProgress(RStream& stream, std::int32_t size) {
    if (gFileProgressTask) gFileProgressTask->SetProgress(stream.Tell(), size);
}

void RegisterImportFileTypes() {
    TFormatTypeVector own;
    seam::ReadFileTypes(kOwnDocumentTypes, own);
    // Only the first type is tested. An empty list has no first record to test, so the readable
    // types are then appended.
    if (!own.Records().empty() && seam::RegisteredFileTypes().Holds(own.Records().front().type)) return;
    // Kind 0 is neither the save nor the export dialog, so this takes the readable branch.
    TFormatDispatcher::AppendFileTypes(0, seam::RegisteredFileTypes());
}

void ExportDocument(const char* path, std::uint32_t type, GraphComp* first, WalkProgressCallback callback,
                    void* data) {
    SaveFileSafely(path, [&](const char* newFile) {
        // Opened on the new file, not on the target. It is declared before the sink, so on a
        // failure the sink is destroyed first, while its stream still exists.
        TPathFormatFile file(newFile, type);
        TFormatDispatcher* formats = TFormatDispatcher::Instance();
        if (!formats) RaiseError(kErrNoMemory, 0);
        std::unique_ptr<TDrawingSink> sink = formats->Export(file, type);
        if (!sink) RaiseError(kErrNoMemory, 0);
        WalkDocument(first, *sink, callback, data);
        // The sink finishes the file as it is deleted, so this must come before the stream is
        // closed; in the other order its last output would have nowhere to go.
        sink.reset();
        // Closed here, where a failing last write still fails the export
        // (a stream closed by its destructor could only log it).
        if (auto* stream = dynamic_cast<RFileStream*>(file.GetStream())) stream->Close();
        file.CloseStream();
    });
}

void BeginFileProgress(std::int32_t total, const RString& title) {
    // Ends a task still running, whose pointer would otherwise be overwritten and lost.
    EndFileProgress();
    gFileProgressTask = seam::NewFileProgress(total, title, true);
}

void EndFileProgress() {
    TFileProgress* task = gFileProgressTask;
    // Cleared before End() runs, so code reached from there finds no task and cannot end or delete
    // it twice.
    gFileProgressTask = nullptr;
    if (task) {
        task->End();
        delete task;
    }
}
