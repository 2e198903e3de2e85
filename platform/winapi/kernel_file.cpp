// Files over POSIX descriptors, with the results and error codes the program
// expects of the Windows calls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/winapi/kernel_file_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr std::uint32_t kFileMagic = 0x46494C45;  // 'FILE'

// The address of this heap object is the HANDLE the program holds. CreateFileA makes it,
// CloseHandle frees it, and between the two it owns the descriptor. `access` keeps the rights
// asked for at open, which FlushFileBuffers checks.
struct FileRecord {
    std::uint32_t magic = kFileMagic;
    int fd = -1;
    DWORD access = 0;
};

// Holds the records that are open now. A handle is judged by membership here, so a closed or
// invented one is refused without reading the memory it points to. As a function-local static the
// set is built on first use, which also covers calls from static initialisers.
std::set<FileRecord*>& LiveFiles() {
    static std::set<FileRecord*> files;
    return files;
}

// Slot i holds the handle behind the legacy file number i + 1, and a null slot is free. Slots are
// emptied but not erased, because erasing one would renumber the files still open after it.
std::vector<HANDLE>& LegacyHandles() {
    static std::vector<HANDLE> handles;
    return handles;
}

// One value for the whole process. Several calls leave it as it was when they succeed (ReadFile,
// WriteFile and CloseHandle among them), so it describes a failure just reported and is no test of
// success by itself.
DWORD gLastError = ERROR_SUCCESS;

// Arms one kind of call: the next `skip` calls pass, then `count` calls fail, then it is disarmed.
// With skip 2 and count 1, the third call fails and the fourth passes again.
struct Failures {
    int skip = 0;
    int count = 0;
};
// The arrays below are indexed by the enumerator's value, so kDiskSpace has to stay the highest
// one; a kind placed after it would index past their ends.
constexpr int kCallKinds = static_cast<int>(WinTestFileCall::kDiskSpace) + 1;
Failures gFailures[kCallKinds];

long gCallCounts[kCallKinds] = {};

// The bytes the disk still takes (a test's full disk); negative: no limit.
long long gDiskSpace = -1;

bool InjectedCall(WinTestFileCall call) {
    // Counted before the armed state is looked at, so the total covers passed and failed calls
    // alike.
    ++gCallCounts[static_cast<int>(call)];
    Failures& f = gFailures[static_cast<int>(call)];
    // `skip` runs down only while failures are still due; with a count of 0 it has no effect.
    if (f.count <= 0) return false;
    if (f.skip > 0) {
        --f.skip;
        return false;
    }
    --f.count;
    return true;
}

// Folds many errno values into few Windows codes, and anything unlisted becomes access denied.
// Callers that need a finer answer, such as CreateDirectoryA for EEXIST, test errno themselves
// before coming here.
DWORD ErrnoToError(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOSPC:
            return ERROR_HANDLE_DISK_FULL;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            return ERROR_ACCESS_DENIED;
    }
}

// Returns false so that a failing call can record its error and leave in one statement. Calls that
// answer a handle or a number use it for the error alone and return their own failure value.
bool Fail(DWORD error) {
    gLastError = error;
    return false;
}

bool Injected(WinTestFileCall call) { return InjectedCall(call); }
DWORD ErrorFromErrno(int error) { return ErrnoToError(error); }

// The set lookup compares addresses and does not follow the pointer, so it has to come before any
// use of the record's fields.
FileRecord* Live(HANDLE handle) {
    auto* record = static_cast<FileRecord*>(handle);
    if (!record || handle == INVALID_HANDLE_VALUE || !LiveFiles().count(record)) return nullptr;
    return record;
}

// Taking the array by reference keeps its size, so `sizeof out` is PATH_MAX and not the size of a
// pointer. The last error is already set when this answers false; callers just return their
// failure value.
bool LinuxPath(LPCSTR name, char (&out)[PATH_MAX]) {
    if (!name || !*name) return Fail(ERROR_PATH_NOT_FOUND);
    if (!WinPathToLinux(name, out, sizeof out)) return Fail(ERROR_PATH_NOT_FOUND);
    return true;
}

// A regular file without write permission bits: Windows' read-only attribute,
// which holds for every user (Linux lets root write such a file).
bool IsReadOnlyFile(const char* path) {
    struct stat info;
    // Mode 0444 answers true and 0644 false. A path that cannot be read by stat answers false too,
    // which leaves it to the later system call to report the real reason.
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

// A folder without write permission bits takes no new entries, whoever runs
// the program (as a read-only file takes no writes): the path's parent.
bool InReadOnlyFolder(const char* path) {
    // Trailing slashes go first, or the last slash found would be the one ending the path and the
    // folder would be taken for its own parent.
    std::string parent(path);
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::size_t slash = parent.find_last_of('/');
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", the current folder.
    parent = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : parent.substr(0, slash);
    struct stat info;
    return ::stat(parent.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 0222) == 0;
}

}  // namespace

namespace winapi_files {
bool Injected(WinTestFileCall call) { return InjectedCall(call); }
// The same as the file-local Fail, but with the BOOL result that the Windows calls in other files
// return directly.
BOOL Fail(DWORD error) {
    gLastError = error;
    return FALSE;
}
DWORD ErrorFromErrno(int error) { return ErrnoToError(error); }
long long DiskSpaceLimit() { return gDiskSpace; }

FILETIME FileTimeOf(const struct timespec& time) {
    // 100-ns intervals since 1601-01-01; times before 1601 are held at 0.
    constexpr std::int64_t kEpochOffset = 11644473600LL;
    // Shifts the start of the count from 1970, where Unix time begins, back to 1601, still in
    // whole seconds.
    std::int64_t seconds = static_cast<std::int64_t>(time.tv_sec) + kEpochOffset;
    // A second is 10,000,000 ticks and a tick is 100 ns, so 1 s and 250 ns after the Unix epoch
    // adds 10,000,002 ticks to the offset; the odd 50 ns are dropped. The sign is tested before
    // the cast, since a negative count would turn into a huge unsigned one.
    std::uint64_t ticks = seconds < 0 ? 0
                                      : static_cast<std::uint64_t>(seconds) * 10000000u +
                                            static_cast<std::uint64_t>(time.tv_nsec) / 100u;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return result;
}

DWORD AttributesOf(const struct stat& info) {
    // A folder without write bits still answers as a plain directory; the read-only attribute is
    // for the rest.
    if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (info.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}
}  // namespace winapi_files

DWORD WINAPI GetLastError() { return gLastError; }
void WINAPI SetLastError(DWORD error) { gLastError = error; }

// Share mode, security attributes, flags and template are ignored. The checks that need no
// descriptor come first, then the open, then the test for a regular file, and last the record that
// becomes the handle. Each failing exit sets the last error and returns INVALID_HANDLE_VALUE.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return INVALID_HANDLE_VALUE;
    if (Injected(WinTestFileCall::kOpen)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Keeps the descriptor from passing to a program this process starts with exec.
    int flags = O_CLOEXEC;
    bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    // Has to run before the open: O_TRUNC would already have emptied the file, and root is not
    // stopped by its mode. The two truncating modes are included because they change the content
    // even when no write access is asked for.
    if ((writes || creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING) && IsReadOnlyFile(path)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // With neither right asked for, the file is opened for reading, since POSIX needs one of the
    // three modes.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    switch (creation) {
        case CREATE_NEW:
            // O_EXCL makes the test for an existing file and its creation one step. The EEXIST it
            // gives becomes ERROR_FILE_EXISTS, the code GetTempFileNameA waits for before trying
            // another number.
            flags |= O_CREAT | O_EXCL;
            break;
        case CREATE_ALWAYS:
            flags |= O_CREAT | O_TRUNC;
            break;
        case OPEN_EXISTING:
            break;
        case OPEN_ALWAYS:
            flags |= O_CREAT;
            break;
        case TRUNCATE_EXISTING:
            flags |= O_TRUNC;
            break;
        default:
            Fail(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }
    // The folder's mode matters just when an entry would be added. A file that is already there
    // can still be opened or truncated in a read-only folder.
    if ((flags & O_CREAT) && InReadOnlyFolder(path) && ::access(path, F_OK) != 0) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(path, flags, 0666);
    if (fd < 0) {
        Fail(ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // Windows refuses to open a folder as a file.
    struct stat info;
    // Asked of the open descriptor rather than the path, so the answer is about the very file that
    // was opened. Devices and pipes are refused along with folders.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The program's operator new raises when memory runs out; a Win32 call
    // fails instead, so the caller sees a failed open and no descriptor leaks.
    FileRecord* record = nullptr;
    try {
        // If the allocation throws, `record` is still null and the delete below does nothing; if
        // the insert throws, the delete frees the new record.
        record = new FileRecord;
        LiveFiles().insert(record);
    } catch (...) {
        delete record;
        ::close(fd);
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    record->fd = fd;
    record->access = access;
    gLastError = ERROR_SUCCESS;
    return record;
}

// Repeats the system read until the request is filled or the file ends. Asking for 10 bytes with 6
// left reads 6, then 0, and answers TRUE with 6. At the end of the file the answer is TRUE with 0
// bytes, so callers must look at the count.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED) {
    if (read) *read = 0;
    FileRecord* record = Live(file);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    if (Injected(WinTestFileCall::kRead)) return Fail(ERROR_READ_FAULT);
    DWORD total = 0;
    while (total < toRead) {
        ssize_t n = ::read(record->fd, static_cast<char*>(buffer) + total, toRead - total);
        if (n < 0) {
            // A signal broke off the read before any byte came; the same request is made again.
            if (errno == EINTR) continue;
            return Fail(ErrorFromErrno(errno));
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    return TRUE;
}

// Writes from the current position and repeats after partial writes. TRUE does not mean that
// everything was written: under a disk limit the count can be short, and callers have to compare
// it with what they asked for.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED) {
    if (written) *written = 0;
    FileRecord* record = Live(file);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    if (Injected(WinTestFileCall::kWrite)) return Fail(ERROR_WRITE_FAULT);
    // A full disk takes what fits, and the write answers the short count.
    if (gDiskSpace >= 0 && toWrite > gDiskSpace) toWrite = static_cast<DWORD>(gDiskSpace);
    DWORD total = 0;
    while (total < toWrite) {
        ssize_t n = ::write(record->fd, static_cast<const char*>(buffer) + total, toWrite - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes written before the error are in the file, so the count reports them even
            // though the call fails.
            if (written) *written = total;
            return Fail(ErrorFromErrno(errno));
        }
        total += static_cast<DWORD>(n);
    }
    // With a limit of 100, a write of 150 stores 100, answers TRUE with 100 and leaves 0. The next
    // write then answers TRUE with 0 bytes. A negative limit is left alone, as it stands for none.
    if (gDiskSpace >= 0) gDiskSpace -= total;
    if (written) *written = total;
    return TRUE;
}

// Works out the absolute target first and moves the descriptor once, so a refused move leaves the
// position where it was. `*high` is both the upper half of the distance and, on success, the upper
// half of the new position.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method) {
    FileRecord* record = Live(file);
    if (!record) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    if (Injected(WinTestFileCall::kSeek)) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_SET_FILE_POINTER;
    }
    // Without `high` the distance is a signed 32-bit number.
    std::int64_t move = high ? static_cast<std::int64_t>((std::uint64_t(std::uint32_t(*high)) << 32) |
                                                         std::uint32_t(distance))
                             : distance;
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // At position 10, a distance of -20 gives -10 and is refused below. A base of -1 marks a
    // failed lseek or fstat and ends in the same refusal.
    off_t base = 0;
    if (whence == SEEK_CUR) base = ::lseek(record->fd, 0, SEEK_CUR);
    if (whence == SEEK_END) {
        struct stat info;
        base = ::fstat(record->fd, &info) == 0 ? info.st_size : -1;
    }
    if (base < 0 || base + move < 0) {
        Fail(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // A target past the end is accepted and does not lengthen the file; a later write or
    // SetEndOfFile does that.
    off_t position = ::lseek(record->fd, base + move, SEEK_SET);
    if (position < 0) {
        Fail(ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = static_cast<LONG>(static_cast<std::uint64_t>(position) >> 32);
    // A valid position can have 0xFFFFFFFF as its lower half, the same value as
    // INVALID_SET_FILE_POINTER. Callers tell the two apart by the last error, so it must be
    // cleared here.
    gLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(static_cast<std::uint64_t>(position) & 0xFFFFFFFFu);
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
    FileRecord* record = Live(file);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    if (Injected(WinTestFileCall::kSetEnd)) return Fail(ERROR_ACCESS_DENIED);
    // A move by 0 reads the position without changing it. The file is then cut there, or
    // lengthened with zero bytes if the position lies past its end.
    off_t position = ::lseek(record->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(record->fd, position) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high) {
    FileRecord* record = Live(file);
    if (!record) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    struct stat info;
    // An injected failure skips fstat and leaves `info` unset, which is harmless because that
    // branch returns before reading it.
    if (Injected(WinTestFileCall::kSize) || ::fstat(record->fd, &info) != 0) {
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<std::uint64_t>(info.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    // As with SetFilePointer, a lower half of 0xFFFFFFFF can be a real size, and the cleared error
    // is what says so.
    gLastError = ERROR_SUCCESS;
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

BOOL WINAPI CloseHandle(HANDLE object) {
    FileRecord* record = Live(object);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    // Taken out of the set before the memory is freed, so a second close of the same handle finds
    // nothing and answers ERROR_INVALID_HANDLE.
    LiveFiles().erase(record);
    // An injected failure changes the answer alone: the descriptor is still closed and the record
    // freed, so a test of failing closes leaks nothing. The handle is gone whatever the call
    // returns.
    bool injected = Injected(WinTestFileCall::kClose);
    int result = ::close(record->fd);
    delete record;
    if (injected || result != 0) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return FALSE;
    if (Injected(WinTestFileCall::kDelete)) return Fail(ERROR_ACCESS_DENIED);
    // unlink asks for write permission on the folder, not on the file, and would remove a
    // read-only file without complaint.
    if (IsReadOnlyFile(path)) return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(path) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags) {
    char from[PATH_MAX], to[PATH_MAX];
    if (!LinuxPath(existing, from) || !LinuxPath(replacement, to)) return FALSE;
    if (Injected(WinTestFileCall::kMove)) return Fail(ERROR_ACCESS_DENIED);
    struct stat info;
    // rename replaces an existing target silently, so the caller's wish to keep it has to be
    // checked beforehand.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::stat(to, &info) == 0) return Fail(ERROR_ALREADY_EXISTS);
    // rename does not look at the target's own mode either. A read-only source can still be moved.
    if (IsReadOnlyFile(to)) return Fail(ERROR_ACCESS_DENIED);
    if (::rename(from, to) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return INVALID_FILE_ATTRIBUTES;
    struct stat info;
    if (::stat(path, &info) != 0) {
        Fail(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (info.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

// Of all the attributes just the read-only one has an effect. Setting it turns 0664 into 0444, and
// clearing it gives 0644: the owner's write bit returns, the group's does not.
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return FALSE;
    struct stat info;
    if (::stat(path, &info) != 0) return Fail(ErrorFromErrno(errno));
    const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? info.st_mode & ~mode_t{0222}
                                                              : info.st_mode | S_IWUSR;
    // st_mode also carries the file type; the mask leaves the permission, set-id and sticky bits.
    if (::chmod(path, mode & 07777) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return FALSE;
    // A trailing separator names the same folder.
    std::size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = 0;
    // An existing folder passes this test, so that mkdir can report it as already existing rather
    // than as denied.
    if (InReadOnlyFolder(path) && ::access(path, F_OK) != 0) return Fail(ERROR_ACCESS_DENIED);
    // The descriptor's content is not read. Having one at all stands for a folder that its owner
    // alone may enter.
    const bool ownerOnly = security && security->lpSecurityDescriptor;
    if (::mkdir(path, ownerOnly ? 0700 : 0777) == 0) return TRUE;
    // These two differ from the general table: an existing entry is ERROR_ALREADY_EXISTS here, and
    // ENOENT means that a parent folder is absent, not a file.
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(ErrorFromErrno(errno));
}

namespace {

// A small table index for the handle (the legacy HFILE); the handle is closed
// when the table cannot grow.
HFILE LegacyHandleFor(HANDLE handle) {
    std::vector<HANDLE>& handles = LegacyHandles();
    // The lowest free slot is used again: with slots {A, null, C} the new file becomes number 2.
    // Numbers start at 1, so 0 does not name a file.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (!handles[i]) {
            handles[i] = handle;
            return static_cast<HFILE>(i + 1);
        }
    }
    try {
        handles.push_back(handle);
    } catch (...) {
        // Closed before the error is set, because a failing CloseHandle would put its own code in
        // place of the memory error.
        CloseHandle(handle);
        Fail(ERROR_NOT_ENOUGH_MEMORY);
        return HFILE_ERROR;
    }
    return static_cast<HFILE>(handles.size());
}

}  // namespace

bool WinIsPrivateFolder(LPCSTR name) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return false;
    std::size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = 0;
    struct stat info;
    // lstat looks at a symbolic link itself, so a link to a private folder is refused. The slashes
    // had to go first, since a path ending in one makes lstat follow the link. Mode 0700 passes
    // and 0750 does not; the owner must be the effective user.
    return ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// The attribute argument is ignored. One call counts as both kCreate and, inside CreateFileA,
// kOpen, so a test can make it fail through either kind.
HFILE WINAPI _lcreat(LPCSTR name, int) {
    if (Injected(WinTestFileCall::kCreate)) {
        Fail(ERROR_ACCESS_DENIED);
        return HFILE_ERROR;
    }
    HANDLE handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return HFILE_ERROR;
    return LegacyHandleFor(handle);
}

// Opens or creates and answers a legacy number. `record` may be null; otherwise it gets the name
// as the caller gave it, cut to fit, and the error code on failure.
HFILE WINAPI OpenFile(LPCSTR name, LPOFSTRUCT record, UINT style) {
    if (record) {
        record->nErrCode = 0;
        record->szPathName[0] = 0;
        if (name) {
            std::strncpy(record->szPathName, name, OFS_MAXPATHNAME - 1);
            record->szPathName[OFS_MAXPATHNAME - 1] = 0;
        }
    }
    HFILE result = HFILE_ERROR;
    if (style & OF_CREATE) {
        result = _lcreat(name, 0);
    } else {
        const UINT mode = style & 3;
        const DWORD access = mode == OF_READWRITE ? GENERIC_READ | GENERIC_WRITE
                             : mode == OF_WRITE   ? GENERIC_WRITE
                                                  : GENERIC_READ;
        HANDLE handle = CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            if (style & OF_EXIST) {
                // The file is closed again at once, so this 1 means "it exists" and is no number
                // to pass to _lclose.
                result = CloseHandle(handle) ? 1 : HFILE_ERROR;
            } else {
                result = LegacyHandleFor(handle);
            }
        }
    }
    if (result == HFILE_ERROR && record) record->nErrCode = static_cast<WORD>(gLastError);
    return result;
}

HFILE WINAPI _lclose(HFILE file) {
    std::vector<HANDLE>& handles = LegacyHandles();
    if (file < 1 || static_cast<std::size_t>(file) > handles.size() || !handles[file - 1]) return HFILE_ERROR;
    HANDLE handle = handles[file - 1];
    // The slot is freed before the close and stays free if the close fails, since CloseHandle has
    // given up the handle either way.
    handles[file - 1] = nullptr;
    return CloseHandle(handle) ? 0 : HFILE_ERROR;
}

HFILE WINAPI _lopen(LPCSTR name, int mode) {
    // The two low bits choose reading, writing or both; other bits of the mode are dropped. The
    // fourth value, 3, is refused here because OpenFile would take it for reading.
    const int access = mode & 3;
    if (access == 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return OpenFile(name, nullptr, static_cast<UINT>(access));
}

UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT count) {
    std::vector<HANDLE>& handles = LegacyHandles();
    if (file < 1 || static_cast<std::size_t>(file) > handles.size() || !handles[file - 1]) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<UINT>(HFILE_ERROR);
    }
    // At the end of the file the answer is 0, which differs from the HFILE_ERROR of a failed read.
    DWORD read = 0;
    if (!ReadFile(handles[file - 1], buffer, count, &read, nullptr)) return static_cast<UINT>(HFILE_ERROR);
    return read;
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return FALSE;
    std::size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = 0;
    if (Injected(WinTestFileCall::kDelete)) return Fail(ERROR_ACCESS_DENIED);
    if (::rmdir(path) == 0) return TRUE;
    // POSIX lets rmdir report a folder that still has entries with either code.
    if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    if (errno == ENOTDIR) return Fail(ERROR_PATH_NOT_FOUND);
    return Fail(ErrorFromErrno(errno));
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
    FileRecord* record = Live(file);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    // A handle opened for reading alone is refused, as Windows does. The injection below shares
    // its kind with WriteFile, so flushes also use up failures armed for writes.
    if (!(record->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
    if (Injected(WinTestFileCall::kWrite)) return Fail(ERROR_WRITE_FAULT);
    if (::fsync(record->fd) != 0) return Fail(ErrorFromErrno(errno));
    return TRUE;
}

BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID information) {
    if (level != GetFileExInfoStandard || !information) return Fail(ERROR_INVALID_PARAMETER);
    char path[PATH_MAX];
    if (!LinuxPath(name, path)) return FALSE;
    // A final separator names the folder itself (Windows refuses it on a file).
    std::size_t length = std::strlen(path);
    // Noted before the slashes are stripped. stat would otherwise answer for a plain file and
    // "NAME/" would pass as that file.
    const bool folderForm = length > 1 && path[length - 1] == '/';
    while (length > 1 && path[length - 1] == '/') path[--length] = 0;
    struct stat info;
    if (::stat(path, &info) != 0) return Fail(ErrorFromErrno(errno));
    if (folderForm && !S_ISDIR(info.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
    data->dwFileAttributes = winapi_files::AttributesOf(info);
    // st_ctim is the time of the last status change, so this value also moves when the mode or the
    // content changes.
    data->ftCreationTime = winapi_files::FileTimeOf(info.st_ctim);
    data->ftLastAccessTime = winapi_files::FileTimeOf(info.st_atim);
    data->ftLastWriteTime = winapi_files::FileTimeOf(info.st_mtim);
    const auto size = S_ISDIR(info.st_mode) ? std::uint64_t{0} : static_cast<std::uint64_t>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    gLastError = ERROR_SUCCESS;
    return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* information) {
    FileRecord* record = Live(file);
    if (!record) return Fail(ERROR_INVALID_HANDLE);
    if (!information) return Fail(ERROR_INVALID_PARAMETER);
    struct stat info;
    if (::fstat(record->fd, &info) != 0) return Fail(ErrorFromErrno(errno));
    information->dwFileAttributes = winapi_files::AttributesOf(info);
    information->ftCreationTime = winapi_files::FileTimeOf(info.st_ctim);
    information->ftLastAccessTime = winapi_files::FileTimeOf(info.st_atim);
    information->ftLastWriteTime = winapi_files::FileTimeOf(info.st_mtim);
    // The device number and the inode below together identify a file: two handles with equal
    // values are open on the same one, whatever path each was opened by.
    information->dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    information->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    information->nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
    const auto inode = static_cast<std::uint64_t>(info.st_ino);
    information->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    information->nFileIndexLow = static_cast<DWORD>(inode & 0xFFFFFFFFu);
    return TRUE;
}

// With `unique` 0 it finds a free number, creates the empty file and leaves it there for the
// caller. Any other value just forms the name; no file is made or looked for. `out` must have room
// for MAX_PATH characters.
UINT WINAPI GetTempFileNameA(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR out) {
    if (!folder || !out) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char stem[MAX_PATH];
    const std::size_t folderLength = std::strlen(folder);
    const bool separated = folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/');
    // Four zero bytes with at most three copied in, so the prefix stays terminated however long
    // the given one is.
    char start[4] = {};
    if (prefix) std::strncpy(start, prefix, 3);
    // snprintf answers the full length even when it had to cut the text, so the test below also
    // catches a folder too long for `stem`.
    const int stemLength = std::snprintf(stem, sizeof stem, "%s%s%s", folder, separated ? "" : "\\", start);
    // The name with its number and ".TMP" must fit MAX_PATH.
    if (stemLength < 0 || static_cast<std::size_t>(stemLength) + 4 + 4 + 1 > MAX_PATH) {
        Fail(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // The stem left room for four digits and ".TMP".
    auto name = [&](UINT number) {
        char made[MAX_PATH + 16];
        const int n = std::snprintf(made, sizeof made, "%s%X.TMP", stem, number);
        std::memcpy(out, made, static_cast<std::size_t>(n) + 1);
    };
    if (unique != 0) {
        name(unique & 0xFFFFu);
        return unique & 0xFFFFu;
    }
    // Numbers from a start of this process's, so two programs seldom meet.
    static UINT next = 0;
    if (next == 0) next = static_cast<UINT>(::getpid()) ^ static_cast<UINT>(GetTickCount());
    for (UINT attempt = 0; attempt < 0xFFFFu; ++attempt) {
        const UINT number = next++ & 0xFFFFu;
        // 0 is the call's failure answer and cannot serve as a number.
        if (number == 0) continue;
        name(number);
        // CREATE_NEW claims the name in one step; testing for the file first would let another
        // program take it in between.
        HANDLE handle = CreateFileA(out, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            gLastError = ERROR_SUCCESS;
            return number;
        }
        // A taken name is worth another number. Any other error, such as an absent folder, would
        // repeat for each of them, so the search stops and that error stays for the caller.
        if (gLastError != ERROR_FILE_EXISTS) break;
    }
    out[0] = 0;
    return 0;
}

// Replaces whatever was armed for this kind before. Negative arguments count as 0, and a count of
// 0 disarms it.
void WinTestFailFileCall(WinTestFileCall call, int skip, int count) {
    gFailures[static_cast<int>(call)] = {skip < 0 ? 0 : skip, count < 0 ? 0 : count};
}

void WinTestClearFileFailures() {
    // The call counts and the disk limit are not touched; tests compare counts before and after
    // instead of resetting them.
    for (Failures& f : gFailures) f = {};
}

SIZE_T WinTestOpenFileHandles() { return LiveFiles().size(); }

long WinTestFileCallCount(WinTestFileCall call) { return gCallCounts[static_cast<int>(call)]; }

void WinTestSetDiskSpace(long long bytes) { gDiskSpace = bytes; }
