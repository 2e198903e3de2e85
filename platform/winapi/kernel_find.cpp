// Folder listings over opendir/readdir, with Windows' names and attributes.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "platform/winapi/kernel_file_internal.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr std::uint32_t kFindMagic = 0x46494E44;  // 'FIND'

// The state of one search, whose address is the HANDLE. It owns the directory stream, and the
// stream's position together with `dotsGiven` is what lets each FindNextFileA go on where the last
// call stopped.
struct FindRecord {
    std::uint32_t magic = kFindMagic;
    DIR* folder = nullptr;
    // The pattern's last component, in the program's text.
    std::string pattern;
    // "." and ".." are answered first, as Windows lists them; readdir's own
    // are passed over.
    int dotsGiven = 0;
};

// The searches open now, used as LiveFiles is for files: a handle is looked up here before it is
// followed.
std::set<FindRecord*>& LiveFinds() {
    static std::set<FindRecord*> finds;
    return finds;
}

long gSkippedNames = 0;

FindRecord* LiveFind(HANDLE handle) {
    auto* record = static_cast<FindRecord*>(handle);
    if (!record || handle == INVALID_HANDLE_VALUE || !LiveFinds().count(record)) return nullptr;
    return record;
}

// Leaves bytes above ASCII as they are, so accented letters match in their own case only.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Windows' wildcards without regard to ASCII case: '*' any run, '?' one
// character; "*.*" matches every name, with or without a dot.
bool Matches(const char* pattern, const char* name) {
    // Taken literally the pattern would ask for a dot, and a name such as "README" would fail.
    if (std::strcmp(pattern, "*.*") == 0) return true;
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            // Remembers the star and first lets it match nothing. Only the latest star is kept,
            // since an earlier one has no need to grow once the text between them has matched.
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || (*pattern && Upper(*pattern) == Upper(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            // The star takes one more character and the rest is tried again. With "*ab" and "aab",
            // the first try fails at the second "a"; the star then takes the first "a" and "ab"
            // matches.
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

void Fill(LPWIN32_FIND_DATAA data, const char* name, const struct stat& info) {
    *data = WIN32_FIND_DATAA{};
    data->dwFileAttributes = winapi_files::AttributesOf(info);
    data->ftCreationTime = winapi_files::FileTimeOf(info.st_ctim);
    data->ftLastAccessTime = winapi_files::FileTimeOf(info.st_atim);
    data->ftLastWriteTime = winapi_files::FileTimeOf(info.st_mtim);
    const auto size = S_ISDIR(info.st_mode) ? std::uint64_t{0} : static_cast<std::uint64_t>(info.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // The structure was cleared just before, so the last byte stays zero and a cut name is still
    // terminated.
    std::strncpy(data->cFileName, name, MAX_PATH - 1);
}

// The next entry that matches; false at the end of the folder.
bool NextEntry(FindRecord& record, LPWIN32_FIND_DATAA data) {
    // Borrowed from the stream, which closes it in closedir. Looking names up relative to it works
    // whatever the current folder is.
    const int fd = ::dirfd(record.folder);
    while (record.dotsGiven < 2) {
        // The counter goes up whether or not the name matches, so each of the two is considered
        // once in a search. A pattern like "*.TXT" passes over both.
        const char* dots = record.dotsGiven++ == 0 ? "." : "..";
        struct stat info;
        if (Matches(record.pattern.c_str(), dots) && ::fstatat(fd, dots, &info, 0) == 0) {
            Fill(data, dots, info);
            return true;
        }
    }
    while (const dirent* entry = ::readdir(record.folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        char name[MAX_PATH];
        if (!winapi_files::LinuxTextToProgram(entry->d_name, name, sizeof name, false)) {
            // A name the program could not hand back to open the file is left out, and counted so
            // that a test can notice.
            ++gSkippedNames;
            continue;
        }
        if (!Matches(record.pattern.c_str(), name)) continue;
        // A link is what it points to; a dangling one is no entry.
        struct stat info;
        // Uses the name as it is on the disk; the converted text in `name` may have other bytes
        // and is for matching and for the caller.
        if (::fstatat(fd, entry->d_name, &info, 0) != 0) continue;
        Fill(data, name, info);
        return true;
    }
    return false;
}

}  // namespace

// Splits the path from the pattern, opens the folder and answers the first match through
// NextEntry. A search without a match leaves no handle behind, so callers close just what was not
// INVALID_HANDLE_VALUE.
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !*pattern || !data) {
        winapi_files::Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (winapi_files::Injected(WinTestFileCall::kFind)) {
        winapi_files::Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The folder part (up to the last separator) and the pattern after it.
    const char* last = pattern;
    for (const char* p = pattern; *p; ++p)
        if (*p == '/' || *p == '\\') last = p + 1;
    // A drive letter without a separator, as in "C:*.TXT", splits into "C:" and "*.TXT".
    if (last == pattern && pattern[0] && pattern[1] == ':') last = pattern + 2;
    // "C:\DATA\*.TXT" gives the folder "C:\DATA\" and the pattern "*.TXT". If the text ends in a
    // separator, nothing is left to match and the call below is refused.
    const std::string folder(pattern, static_cast<std::size_t>(last - pattern));
    char linux[PATH_MAX];
    if (!WinPathToLinux(folder.empty() ? "." : folder.c_str(), linux, sizeof linux) || !*last) {
        winapi_files::Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* opened = ::opendir(linux);
    if (!opened) {
        winapi_files::Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                               : winapi_files::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // The program's operator new raises when memory runs out; the call fails instead.
    FindRecord* record = nullptr;
    try {
        record = new FindRecord;
        record->pattern = last;
        LiveFinds().insert(record);
    } catch (...) {
        delete record;
        ::closedir(opened);
        winapi_files::Fail(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Until here `opened` is the only owner, which is why the catch block closes it itself. From
    // now on FindClose does.
    record->folder = opened;
    if (!NextEntry(*record, data)) {
        // Closed before the error is set, so that the code the caller sees is the one for no
        // match.
        FindClose(record);
        winapi_files::Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return record;
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    FindRecord* record = LiveFind(find);
    if (!record) return winapi_files::Fail(ERROR_INVALID_HANDLE);
    if (!data) return winapi_files::Fail(ERROR_INVALID_PARAMETER);
    // The end of the list does not close the search; the caller still has to call FindClose.
    if (!NextEntry(*record, data)) return winapi_files::Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
    FindRecord* record = LiveFind(find);
    if (!record) return winapi_files::Fail(ERROR_INVALID_HANDLE);
    // Removed from the set before it is freed, so closing twice answers an error instead of
    // reaching freed memory.
    LiveFinds().erase(record);
    ::closedir(record->folder);
    delete record;
    return TRUE;
}

long WinTestSkippedFindNames() { return gSkippedNames; }
SIZE_T WinTestOpenFindHandles() { return LiveFinds().size(); }
