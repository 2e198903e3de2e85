/*
 * Holds a default for each service slot, and file access by path over core's file stream. The
 * slots are constinit, so they hold their defaults before any dynamic initialiser runs and can be
 * called from one. The three import message defaults share one list and one counter, which the
 * Recorded functions read. TPathFormatFile finds its type through the RegisteredFileTypes slot, so
 * what the application installs there changes what an extension means. Its failing file calls
 * raise kErrIO.
 */
#include "formats/seams.h"

namespace seam {

void DefaultApplicationName(RString& name) { name.AssignCString("Kestrin"); }
constinit ApplicationNameFn ApplicationName = DefaultApplicationName;

}  // namespace seam

TFileProgress* gFileProgressTask = nullptr;

TFileProgressRecorder::TFileProgressRecorder(std::int32_t total, const RString& title, bool cancellable)
    : total_(total), cancellable_(cancellable) {
    title_.Append(title);  // a longer title is cut, as the progress shows it
}

// Replaces the position without touching advances_, so Current() need not equal the sum of
// Advances(): Advance(5), SetProgress(20, 100) and Advance(3) leave 23 against 8.
void TFileProgressRecorder::SetProgress(std::int32_t current, std::int32_t total) {
    current_ = current;
    total_ = total;
}

void TFileProgressRecorder::Advance(std::int32_t amount) {
    // Nothing holds the sum to total_, so a reader that reports too much shows up as Current()
    // above Total().
    current_ += amount;
    advances_.push_back(amount);
}

void TFileProgressRecorder::SetMessage(const RString& text) {
    message_.AssignCString("");
    message_.Append(text);
}

void TFileProgressRecorder::End() { ended_ = true; }

namespace seam {

TFileProgress* DefaultNewFileProgress(std::int32_t total, const RString& title, bool cancellable) {
    return new TFileProgressRecorder(total, title, cancellable);
}
constinit NewFileProgressFn NewFileProgress = DefaultNewFileProgress;

}  // namespace seam

// ---- The program folder, folder listing, import messages ----

#include "platform/winapi/winapi.h"

namespace seam {

void DefaultFilterFolder(RString& path) {
    char buffer[MAX_PATH] = {};
    // On success the length leaves out the closing zero; when the buffer is too small it is the
    // size needed, zero included. A length of sizeof buffer or more therefore means that buffer
    // holds no usable path, and 0 means failure; both give ".".
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    path.AssignCString(length > 0 && length < sizeof buffer ? buffer : ".");
}
constinit FilterFolderFn FilterFolder = DefaultFilterFolder;

std::unique_ptr<TFolderLister> DefaultNewFolderLister(const RString&, std::uint32_t) { return nullptr; }
constinit NewFolderListerFn NewFolderLister = DefaultNewFolderLister;

namespace {

std::vector<std::int16_t>& ImportMessageList() {
    // Made on the first call, so the list exists even when another file's static initialiser asks
    // for it.
    static std::vector<std::int16_t> list;
    return list;
}
// Clearing the messages does not reset this count; it runs for the whole program.
int gImportReports = 0;

}  // namespace

void DefaultClearImportMessages() { ImportMessageList().clear(); }

void DefaultAddImportMessage(std::int16_t number) {
    std::vector<std::int16_t>& list = ImportMessageList();
    // Keeps the order of first arrival: 7, 3, 7 leaves 7, 3.
    for (std::int16_t held : list) {
        if (held == number) return;
    }
    list.push_back(number);
}

void DefaultShowImportReport() {
    // An empty list counts as no report. The list is not cleared here, so a second call counts
    // again.
    if (!ImportMessageList().empty()) ++gImportReports;
}

const std::vector<std::int16_t>& RecordedImportMessages() { return ImportMessageList(); }
int RecordedImportReports() { return gImportReports; }

constinit ClearImportMessagesFn ClearImportMessages = DefaultClearImportMessages;
constinit AddImportMessageFn AddImportMessage = DefaultAddImportMessage;
constinit ShowImportReportFn ShowImportReport = DefaultShowImportReport;

}  // namespace seam

// ---- The file ----

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/file_stream.h"

namespace {

std::uint32_t TypeFromExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // A dot before the last separator belongs to a folder name: "v1.2/readme" has no extension and
    // gives 0.
    if (!dot || (slash && slash > dot) || (backslash && backslash > dot)) return 0;
    std::uint32_t type = 0;
    for (int i = 0; i < 4; ++i) {
        // The pointer stays put once the next character is the closing zero, so short extensions
        // fill up with zero bytes: "x.ai" gives 0x61690000. Letters past the fourth are dropped.
        const std::uint8_t c = dot[1] ? static_cast<std::uint8_t>(*++dot) : 0;
        type = type << 8 | c;
    }
    return type;
}

// The extension as the file-type lists hold it: up to four letters in upper
// case, zero bytes after them; 0 without an extension.
std::uint32_t ExtensionCodeOf(const char* path) {
    const std::uint32_t letters = TypeFromExtension(path);
    std::uint32_t code = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        std::uint8_t c = static_cast<std::uint8_t>(letters >> shift);
        // Only a to z change; digits and other bytes pass as they are. "x.ai" becomes 0x41490000.
        if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
        code |= std::uint32_t{c} << shift;
    }
    return code;
}

}  // namespace

TPathFormatFile::TPathFormatFile(const char* path, std::uint32_t type, std::uint32_t creator)
    : type_(type), creator_(creator) {
    path_.AssignCString(path);
}

std::uint32_t TPathFormatFile::GetFileType() const {
    // A type given to the constructor wins over the extension. The last fallback takes the letters
    // as written, so without a registered type "x.GTS" and "x.gts" have different types.
    if (type_ != 0) return type_;
    const std::uint32_t code = ExtensionCodeOf(path_.CStr());
    if (code != 0) {
        const std::uint32_t registered = seam::RegisteredFileTypes().TypeForExtension(code);
        if (registered != 0) return registered;
    }
    return TypeFromExtension(path_.CStr());
}

TPathFormatFile::~TPathFormatFile() = default;

void TPathFormatFile::GetFullPath(RString& path) const {
    char full[MAX_PATH] = {};
    // The length follows the same rule as in DefaultFilterFolder. A relative path is resolved
    // against the current folder at each call, so the answer can change with that folder.
    const DWORD length = GetFullPathNameA(path_.CStr(), sizeof full, full, nullptr);
    path.AssignCString(length > 0 && length < sizeof full ? full : path_.CStr());
}

std::int32_t TPathFormatFile::GetFileSize() const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The result is a signed 32-bit count, so a file of 2 GB or more raises the error instead of
    // giving a negative size.
    if (!GetFileAttributesExA(path_.CStr(), GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0 ||
        data.nFileSizeLow > 0x7FFFFFFF)
        RaiseError(kErrIO, 0);
    return static_cast<std::int32_t>(data.nFileSizeLow);
}

RStream* TPathFormatFile::OpenStream(std::int32_t bufferSize, std::int32_t access) {
    // While a stream is open both arguments are ignored; call CloseStream first to get another
    // access or buffer size.
    if (stream_) return stream_.get();
    std::uint32_t mode = 0;
    if (access & 1) mode |= RStream::kModeRead;
    if (access & 2) mode |= RStream::kModeWrite;
    if (mode == 0) RaiseError(kErrIO, 0);
    if (!(access & 2)) mode |= RStream::kModeNoCreate;
    // Whatever failure opening raises, the caller gets kErrIO. stream_ is assigned only after the
    // stream is built, so it stays empty then and a later call tries again.
    RGuarded([&] { stream_ = std::make_unique<RFileStream>(path_.CStr(), mode, bufferSize); },
             [](RFailureFrame&) { RaiseError(kErrIO, 0); });
    return stream_.get();
}

void TPathFormatFile::CloseStream() { stream_.reset(); }

RStream* TPathFormatFile::GetStream() const { return stream_.get(); }

void TPathFormatFile::Create() {
    // _lcreat cuts an existing file to zero length. The handle is closed at once, since reading
    // and writing go through OpenStream.
    const HFILE file = _lcreat(path_.CStr(), 0);
    if (file == HFILE_ERROR) RaiseError(kErrIO, 0);
    _lclose(file);
}

// ---- Type lists ----

#include <algorithm>

void TFormatTypeVector::Append(std::uint32_t type, const std::vector<std::uint32_t>& extensions, const RString& name) {
    Record record;
    record.type = type;
    record.extensions = extensions;
    record.name = name;
    records_.push_back(std::move(record));
}

bool TFormatTypeVector::Holds(std::uint32_t type) const {
    return std::any_of(records_.begin(), records_.end(), [&](const Record& r) { return r.type == type; });
}

std::uint32_t TFormatTypeVector::TypeForExtension(std::uint32_t extensionCode) const {
    // The earliest record wins when two list the same extension.
    for (const Record& r : records_)
        if (std::find(r.extensions.begin(), r.extensions.end(), extensionCode) != r.extensions.end()) return r.type;
    return 0;
}

namespace seam {

void DefaultReadFileTypes(std::int16_t, TFormatTypeList&) {}

TFormatTypeList& DefaultRegisteredFileTypes() {
    // One list for the whole program, empty until something is appended; until then
    // TPathFormatFile falls back to the extension's letters.
    static TFormatTypeVector types;
    return types;
}

constinit ReadFileTypesFn ReadFileTypes = DefaultReadFileTypes;
constinit RegisteredFileTypesFn RegisteredFileTypes = DefaultRegisteredFileTypes;

}  // namespace seam
