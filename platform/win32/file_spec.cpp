/*
 * Brings program paths into one normalized form and does the file work on them: status queries,
 * creation, streams, name edits, renaming, temporary files and copying. Each new path passes
 * through NormalizeProgramPath before it is stored in path_, and the name, base and extension are
 * then cut from it at the offsets NameStart, DotAt and NameEnd give. A file owns at most one
 * stream, which OpenStream makes and which Delete and Rename close before they touch the disk.
 * NormalizeProgramPath returns error codes, while the methods that cannot do their work raise
 * failures, mostly kErrIO.
 */
#include "platform/win32/file_spec.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "framework/platform/file_types.h"
#include "platform/win32/shell.h"
#include "platform/win32/utilities.h"
#include "platform/winapi/winapi.h"

namespace {

// Serves both as the buffer size of the two streams and as the size of each block copied.
constexpr std::int32_t kCopyBlock = 16384;

// The second character is read only after the first has proved to be a drive letter, so an empty
// text is not read past its NUL.
bool IsDrivePath(const char* p) { return IsDriveLetter(p[0]) && p[1] == ':'; }

// Appends the text with every byte of `separators` written as `separator`
// and runs of them collapsed into one.
void AppendCollapsed(std::string& out, const char* bytes, std::size_t n, const char* separators, char separator) {
    for (std::size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        // strchr also finds the NUL that ends the separators, so a NUL among the bytes would count
        // as a separator; NormalizeProgramPath turns such input away beforehand.
        if (std::strchr(separators, c)) {
            // The test looks at what out already ends with, so "C:\" followed by "\dir" gives
            // "C:\dir" with a single separator.
            if (out.empty() || out.back() != separator) out += separator;
        } else {
            out += c;
        }
    }
}

// Seconds since 1970 of a FILETIME, held in 32 bits.
std::uint32_t SecondsOf(const FILETIME& time) {
    // A FILETIME counts steps of 100 nanoseconds from 1601; ten million of them make a second, and
    // the offset is the seconds from 1601 to 1970.
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    constexpr std::uint64_t kEpochOffset = 11644473600ULL;
    const std::uint64_t seconds = ticks / 10000000u;
    // Times up to the start of 1970 become 0 and times too late for 32 bits become the largest
    // value, so neither wraps round.
    if (seconds <= kEpochOffset) return 0;
    const std::uint64_t unix = seconds - kEpochOffset;
    return unix > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(unix);
}

// The path without a folder's final separator (the root keeps its own), for
// the system's status query.
std::string QueryForm(const RString& path) {
    std::string text(path.CStr(), static_cast<std::size_t>(path.Length()));
    // The root is 3 characters long for "C:\" and 1 for "/". "C:\dir\" is cut to "C:\dir", while
    // "C:\" stays whole.
    const std::size_t root = IsDrivePath(text.c_str()) ? 3 : 1;
    while (text.size() > root && IsPathSeparator(text.back())) text.pop_back();
    return text;
}

// The two files' identity (device and inode); false when either cannot be opened.
bool Identity(const RString& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Sharing for reading and writing lets the open succeed beside a stream that already has the
    // file open, as long as that stream shares too.
    HANDLE handle = CreateFileA(path.CStr(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const BOOL known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    return known != FALSE;
}

}  // namespace

// Takes three forms: a drive path, a path from "/", and anything else, which is resolved against
// the current folder. "C:dir:file" becomes "C:\dir\file", since ":" also separates folders there.
// An empty path is valid and stays empty. On an error code, out is left unchanged.
std::int16_t NormalizeProgramPath(const char* bytes, std::int32_t length, bool folder, RString& out) {
    if (length <= 0) {
        out = "";
        return 0;
    }
    const auto n = static_cast<std::size_t>(length);
    // A NUL would cut the path into one that names another file.
    if (std::memchr(bytes, 0, n)) return kErrIO;
    // Network paths are refused before any collapsing, which would turn "\\server" into an
    // ordinary path with one separator.
    if (n >= 2 && bytes[0] == '\\' && IsPathSeparator(bytes[1])) return kErrNetworkPath;
    std::string result;
    char separator = '\\';
    if (n >= 2 && IsDriveLetter(bytes[0]) && bytes[1] == ':') {
        // The drive's current folder is its root: "C:x" is "C:\x".
        result = {bytes[0], ':', '\\'};
        AppendCollapsed(result, bytes + 2, n - 2, "/\\:", '\\');
    } else if (bytes[0] == '/') {
        // In this form a colon is an ordinary character of a name and is kept.
        separator = '/';
        AppendCollapsed(result, bytes, n, "/\\", '/');
    } else {
        // Leading colons stand for the current folder itself (":file"), not its root.
        std::size_t from = 0;
        while (from < n && bytes[from] == ':') ++from;
        // ":a:b" becomes "a\b" here. Colons alone leave nothing, and "." then stands for the
        // current folder.
        std::string relative;
        AppendCollapsed(relative, bytes + from, n - from, "/\\:", '\\');
        if (relative.empty()) relative.push_back('.');
        char full[1024];
        const DWORD made = GetFullPathNameA(relative.c_str(), sizeof full, full, nullptr);
        // When the buffer is too small the system returns the size it needs, so a result of at
        // least sizeof full means that full was not filled.
        if (made == 0 || made >= sizeof full) return kErrIO;
        // The current folder's form: a drive path or a Linux one.
        if (IsDrivePath(full)) {
            result.assign(full, 2);
            result += '\\';
            AppendCollapsed(result, full + 2, made - 2, "/\\", '\\');
        } else if (full[0] == '/') {
            separator = '/';
            AppendCollapsed(result, full, made, "/\\", '/');
        } else {
            // A current folder on a network share ends here, as its path starts with neither a
            // drive nor "/".
            return kErrIO;
        }
    }
    // Each branch above has put at least one character into result, so back() has something to
    // read.
    if (folder && result.back() != separator) result += separator;
    // Tested before out is assigned, so a path that is too long is refused and not cut into the
    // name of another file.
    if (result.size() > static_cast<std::size_t>(kMaxPathLength)) return kErrIO;
    out.AssignBytes(result.data(), static_cast<std::int32_t>(result.size()));
    return 0;
}

// ---- RWinFile ------------------------------------------------------------------------

RWinFile::~RWinFile() = default;

// The path is built in a local first, so a refused one leaves path_ and the folder flag as they
// were.
void RWinFile::SetPath(const RString& path, bool folder) {
    RString255 made;
    RaiseIfError(NormalizeProgramPath(path.CStr(), path.Length(), folder, made));
    path_ = made;
    SetFolderFlag(folder);
}

void RWinFile::Assign(const RFile& other) {
    auto& from = const_cast<RFile&>(other);
    RString255 path;
    from.GetFullPath(path);
    // SetPath clears the folder flag, so the source's flag is set afterwards. A final separator in
    // the path survives normalization even with folder false.
    SetPath(path, false);
    SetFolderFlag(from.IsFolder());
    tag_ = from.GetTag();
}

std::int16_t RWinFile::MaxNameLength() { return IsWin32s() ? 8 : 250; }

void RWinFile::CloseStream() { stream_.reset(); }

void RWinFile::Create() {
    // OF_CREATE empties an existing file, so nothing is done while a stream has it open.
    if (stream_) return;
    if (FolderFlag()) {
        if (!CreateDirectoryA(path_.CStr(), nullptr)) RaiseError(kErrIO, 0);
        return;
    }
    OFSTRUCT record;
    const HFILE file = OpenFile(path_.CStr(), &record, OF_CREATE);
    if (file == HFILE_ERROR) RaiseError(kErrIO, 0);
    // Creating the file is all that is wanted from this handle; OpenStream opens the file again by
    // its path.
    if (_lclose(file) == HFILE_ERROR) RaiseError(kErrIO, 0);
}

void RWinFile::Delete() {
    Status status;
    // An empty path or a file that is not there counts as deleted and raises nothing.
    if (!QueryStatus(status)) return;
    CloseStream();
    const std::string target = QueryForm(path_);
    // What the disk says decides between folder and file, not the folder flag. RemoveDirectoryA
    // takes an empty folder only, so one with contents raises kErrIO.
    const BOOL removed = (status.attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryA(target.c_str())
                                                                          : DeleteFileA(target.c_str());
    if (!removed) RaiseError(kErrIO, 0);
}

RFileStream* RWinFile::OpenStream(std::int32_t bufferSize, std::int16_t access) {
    // A stream that is already open is handed back as it is, whatever access and buffer size are
    // asked for. The file keeps ownership, so the pointer is good until CloseStream.
    if (stream_) return stream_.get();
    // Access 1 reads and needs an existing file, 2 writes, and any other value does both.
    const std::uint32_t mode = access == 1   ? RStream::kModeRead | RStream::kModeNoCreate
                               : access == 2 ? RStream::kModeWrite
                                             : RStream::kModeRead | RStream::kModeWrite;
    RGuarded([&] { stream_ = std::make_unique<RFileStream>(path_.CStr(), mode, bufferSize); },
             [&](RFailureFrame&) { RaiseError(kErrIO, 0); });
    return stream_.get();
}

// On false, status is left unfilled and lastSize_ keeps the size from the last query that worked,
// which GetSizeOrZero builds on.
bool RWinFile::QueryStatus(Status& status) {
    if (path_.IsEmpty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(QueryForm(path_).c_str(), GetFileExInfoStandard, &data)) return false;
    status.attributes = data.dwFileAttributes;
    status.size = static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
    status.creationTime = SecondsOf(data.ftCreationTime);
    status.modificationTime = SecondsOf(data.ftLastWriteTime);
    lastSize_ = status.size;
    return true;
}

bool RWinFile::Exists() {
    Status status;
    return QueryStatus(status);
}

std::uint32_t RWinFile::CreationTime() {
    Status status;
    return QueryStatus(status) ? status.creationTime : 0;
}

std::uint32_t RWinFile::ModificationTime() {
    Status status;
    return QueryStatus(status) ? status.modificationTime : 0;
}

std::int32_t RWinFile::GetSize() {
    Status status;
    // Sizes are 32-bit: a file of 2 GB or more has none the program can use.
    if (!QueryStatus(status) || status.size > 0x7FFFFFFF) RaiseError(kErrIO, 0);
    return static_cast<std::int32_t>(status.size);
}

std::int32_t RWinFile::GetSizeOrZero() {
    if (path_.IsEmpty()) RaiseError(kErrIO, 0);
    Status status;
    // The result is ignored on purpose: if the query fails, the size seen last is the answer.
    // Sizes above the signed 32-bit range are capped, where GetSize raises.
    QueryStatus(status);
    return lastSize_ > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(lastSize_);
}

std::int32_t RWinFile::GetStreamPosition() { return stream_ ? stream_->Tell() : 0; }

void RWinFile::MakeTempName() {
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) RaiseError(kErrIO, 0);
    RString255 extension;
    const std::int32_t dot = DotAt();
    // The extension is taken with its dot, so "doc.txt" gives ".txt", and a name without a dot
    // gives an empty text.
    if (dot < NameEnd()) extension.AssignBytes(path_.CStr() + dot, NameEnd() - dot);
    // Numbers from a start of this process's, each name taken only when it is
    // created exclusively, so no other file and no placeholder is touched.
    static std::uint32_t next = 0;
    // Multiplying spreads neighbouring tick counts, so processes started close together begin at
    // numbers far apart.
    if (next == 0) next = GetTickCount() * 2654435761u;
    // As many attempts as there are four-digit hex numbers, so each is tried once before giving
    // up: next = 0x1A2B3 gives "A2B3".
    for (std::int32_t attempt = 0; attempt < 0x10000; ++attempt) {
        char name[MAX_PATH + 32];
        std::snprintf(name, sizeof name, "%s%04X%s", folder, static_cast<unsigned>(next++ & 0xFFFFu),
                      extension.CStr());
        RString255 path;
        if (NormalizeProgramPath(name, static_cast<std::int32_t>(std::strlen(name)), false, path) != 0)
            RaiseError(kErrIO, 0);
        HANDLE handle = CreateFileA(path.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Only a taken name is worth another attempt; any other error would most likely meet
            // the next name too.
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            RaiseError(kErrIO, 0);
        }
        const BOOL closed = CloseHandle(handle);
        if (!closed) {
            DeleteFileA(path.CStr());
            RaiseError(kErrIO, 0);
        }
        // The object changes only now that the new file exists, so a failure above leaves its
        // stream and path alone.
        CloseStream();
        path_ = path;
        SetFolderFlag(false);
        return;
    }
    RaiseError(kErrIO, 0);
}

// For the folder "C:\dir\" this is 6, in front of the final separator. A root keeps its separator,
// so "C:\" gives 3 and its name is empty.
std::int32_t RWinFile::NameEnd() const {
    std::int32_t end = path_.Length();
    const std::int32_t root = IsDrivePath(path_.CStr()) ? 3 : 1;
    if (FolderFlag() && end > root && IsPathSeparator(path_.CStr()[end - 1])) --end;
    return end;
}

// "C:\dir\" gives 3, just behind the separator in front of "dir". An empty path gives 0.
std::int32_t RWinFile::NameStart() const {
    for (std::int32_t i = NameEnd(); i > 0; --i)
        if (IsPathSeparator(path_.CStr()[i - 1])) return i;
    return 0;
}

// The search stops at the start of the name, so a dot in a folder's name is not taken for an
// extension. Without a dot the result is NameEnd, which makes the extension empty.
std::int32_t RWinFile::DotAt() const {
    const std::int32_t end = NameEnd();
    for (std::int32_t i = end - 1; i >= NameStart(); --i)
        if (path_.CStr()[i] == '.') return i;
    return end;
}

void RWinFile::GetName(RString& name) { name.AssignBytes(path_.CStr() + NameStart(), NameEnd() - NameStart()); }

// The final separator is kept, and a folder's own path comes back whole: "C:\dir\" stays
// "C:\dir\", while "C:\dir\a.txt" gives "C:\dir\".
void RWinFile::GetFolderPath(RString& path) {
    std::int32_t end = path_.Length();
    while (end > 0 && !IsPathSeparator(path_.CStr()[end - 1])) --end;
    path.AssignBytes(path_.CStr(), end);
}

void RWinFile::GetBaseName(RString& name) { name.AssignBytes(path_.CStr() + NameStart(), DotAt() - NameStart()); }

// Edited text is normalized again because a new name may bring separators or make the path too
// long; a refusal leaves path_ unchanged.
void RWinFile::StoreEdited(const std::string& path) {
    RString255 made;
    RaiseIfError(NormalizeProgramPath(path.data(), static_cast<std::int32_t>(path.size()), FolderFlag(), made));
    path_ = made;
}

void RWinFile::SetBaseName(const RString& name) {
    std::string edited(path_.CStr(), static_cast<std::size_t>(NameStart()));
    edited.append(name.CStr(), static_cast<std::size_t>(name.Length()));
    // Everything from the dot on is kept: the extension and, for a folder, the final separator.
    // "C:\a\doc.txt" with "new" becomes "C:\a\new.txt".
    edited.append(path_.CStr() + DotAt());
    StoreEdited(edited);
}

void RWinFile::SetExtension(const RString& extension) {
    std::string edited(path_.CStr(), static_cast<std::size_t>(DotAt()));
    // An empty extension takes the dot away as well, so "doc.txt" becomes "doc".
    if (!extension.IsEmpty()) {
        edited += '.';
        edited.append(extension.CStr(), static_cast<std::size_t>(extension.Length()));
    }
    // Puts back what lies behind the name, which is a folder's final separator or nothing.
    edited.append(path_.CStr() + NameEnd());
    StoreEdited(edited);
}

void RWinFile::Sync() {
    if (!stream_) return;
    // The stream's own buffer must reach the system first, or FlushFileBuffers would write to disk
    // without it.
    stream_->Flush();
    FlushFileBuffers(stream_->Handle());
}

void RWinFile::DiskSpace(std::uint32_t& bytesPerSector, std::uint32_t& freeSectors) {
    // A drive path asks about its drive's root, a Linux path about its folder.
    RString255 root;
    if (IsDrivePath(path_.CStr()))
        root.AssignBytes(path_.CStr(), 3);
    else
        GetFolderPath(root);
    DWORD perCluster = 0, sectorSize = 0, freeClusters = 0, total = 0;
    if (root.IsEmpty() || !GetDiskFreeSpaceA(root.CStr(), &perCluster, &sectorSize, &freeClusters, &total))
        RaiseError(kErrDiskQuery, 0);
    bytesPerSector = sectorSize;
    // Free clusters times sectors per cluster, so 1000 clusters of 8 sectors give 8000. The
    // product is formed in 64 bits and capped, as it may pass 32 bits.
    const std::uint64_t sectors = std::uint64_t{freeClusters} * perCluster;
    freeSectors = sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sectors);
}

std::uint32_t RWinFile::BytesPerSector() {
    std::uint32_t size = 0, sectors = 0;
    DiskSpace(size, sectors);
    return size;
}

std::uint32_t RWinFile::FreeSectors() {
    std::uint32_t size = 0, sectors = 0;
    DiskSpace(size, sectors);
    return sectors;
}

// Volume serial and file index tell the same file under two different names, such as a short and a
// long one. If either file cannot be opened, as with one not yet created, the paths are compared
// instead.
bool RWinFile::SameFile(RFile& other) {
    RString255 theirs;
    other.GetFullPath(theirs);
    BY_HANDLE_FILE_INFORMATION mine{}, their{};
    if (!path_.IsEmpty() && !theirs.IsEmpty() && Identity(path_, mine) && Identity(theirs, their))
        return mine.dwVolumeSerialNumber == their.dwVolumeSerialNumber &&
               mine.nFileIndexHigh == their.nFileIndexHigh && mine.nFileIndexLow == their.nFileIndexLow;
    return PathsMatch(path_, theirs);
}

void RWinFile::Rename(const RString& path) {
    RString255 target;
    RaiseIfError(NormalizeProgramPath(path.CStr(), path.Length(), FolderFlag(), target));
    // The target has been checked by now, so a bad path leaves the stream open. The stream is then
    // written out and closed, because an open file may refuse to be moved. An existing target file
    // is replaced.
    Sync();
    CloseStream();
    if (!MoveFileExA(QueryForm(path_).c_str(), QueryForm(target).c_str(), MOVEFILE_REPLACE_EXISTING))
        RaiseError(kErrIO, 0);
    path_ = target;
}

std::uint32_t RWinFile::ExtensionCode() {
    const std::int32_t dot = DotAt();
    const std::int32_t end = NameEnd();
    if (dot >= end) return 0;
    // At most three characters go into the code, so "page.html" gives the code of "htm".
    const std::int32_t n = end - dot - 1 < 3 ? end - dot - 1 : 3;
    return TextToExtensionCode(RString15(path_.CStr() + dot + 1, n));
}

void RWinFile::SetExtensionCode(std::uint32_t code) {
    char text[4];
    // Clearing the low byte leaves three bytes, as many as text can hold beside its NUL.
    ExtensionCodeToText(code & 0xFFFFFF00u, text);
    SetExtension(RString15(text));
}

void RWinFile::SetPermission(std::int16_t mode) {
    Status status;
    // Mode 0 opens nothing, so there is nothing to test.
    if (mode != 0 && QueryStatus(status) && (status.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const DWORD access = mode == 1 ? GENERIC_READ : mode == 2 ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
        HANDLE handle = CreateFileA(path_.CStr(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) RaiseError(kErrPermissionRefused, 0);
        CloseHandle(handle);
    }
    permission_ = mode;
}

// Makes an object with the extension "DTA" and creates nothing on disk. The caller owns the
// result.
RFile* RWinFile::NewDataFileSpec() {
    auto copy = std::make_unique<RWinFile>();
    copy->Assign(*this);
    copy->SetExtension(RString15("DTA"));
    return copy.release();
}

// Returns false when the name is taken, where Create would empty an existing file.
bool RWinFile::CreateNew() {
    if (FolderFlag()) {
        if (CreateDirectoryA(path_.CStr(), nullptr)) return true;
        if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
        RaiseError(kErrIO, 0);
    }
    HANDLE handle = CreateFileA(path_.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A name held by a folder may be reported with another error, so the attributes are asked
        // as well before this counts as a failure.
        if (GetLastError() == ERROR_FILE_EXISTS || GetFileAttributesA(path_.CStr()) != INVALID_FILE_ATTRIBUTES)
            return false;
        RaiseError(kErrIO, 0);
    }
    if (!CloseHandle(handle)) {
        // The name was taken for nothing: it is given back.
        DeleteFileA(path_.CStr());
        RaiseError(kErrIO, 0);
    }
    return true;
}

// ---- Copying ---------------------------------------------------------------------------

void CopyFileContents(RFile& source, RFile& destination) {
    // Creating the destination first would empty the source itself.
    if (source.SameFile(destination)) RaiseError(kErrIO, 0);
    // Tests that the source can be read while the destination is still untouched.
    source.SetPermission(1);
    source.OpenStream(kCopyBlock, 1);
    // Guards the clean-up below: if Create itself fails, a destination that was there before is
    // not deleted.
    bool created = false;
    char* buffer = nullptr;
    RGuarded(
        [&] {
            destination.Create();
            created = true;
            destination.SetPermission(2);
            RFileStream* to = destination.OpenStream(kCopyBlock, 2);
            RFileStream* from = source.OpenedStream();
            // The length is found by going to the end. Going back to 0 also matters for a source
            // stream that was already open at some other position.
            from->Seek(0, 2);
            std::int32_t left = from->Tell();
            from->Seek(0, 0);
            buffer = static_cast<char*>(MemAllocate(kCopyBlock));
            RaiseIfNull(buffer);
            while (left > 0) {
                // 40000 bytes go over as 16384, 16384 and 7232.
                const std::int32_t n = left < kCopyBlock ? left : kCopyBlock;
                from->Read(buffer, n);
                to->Write(buffer, n);
                left -= n;
            }
            // Flushed inside the guarded part, so that a late write error still leads to the
            // clean-up.
            to->Flush();
            MemFree(buffer);
            // Set to null so that a failure while closing does not free the buffer twice.
            buffer = nullptr;
            destination.CloseStream();
            source.CloseStream();
        },
        [&](RFailureFrame& frame) {
            if (buffer) MemFree(buffer);
            destination.CloseStream();
            source.CloseStream();
            // A half-written destination is removed. A failure of that removal is caught, so the
            // copy's own error is the one raised below.
            if (created) RTryCatch([&] { destination.Delete(); });
            RaiseError(frame.error, frame.message);
        });
}

RFile* NewWin32FileSpec() { return new RWinFile; }
