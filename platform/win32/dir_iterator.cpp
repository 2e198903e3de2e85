/*
 * Walks one level of a folder through a single Win32 find handle. First opens the handle and Next
 * advances it; both pass the outcome to ReportFrom, which skips the entries Wanted refuses, writes
 * the first accepted one into the caller's file, or sets done_ and closes the handle when the
 * listing ends. The base class keeps the folder path and filter that all these steps read.
 */
#include "platform/win32/dir_iterator.h"

#include <cstring>

#include "core/four_char_code.h"
#include "framework/platform/file_types.h"
#include "platform/win32/utilities.h"

namespace {



// The folder path ending in the separator of its form.
RString255 FolderWithSeparator(const RString& path) {
    RString255 folder(path);
    // An empty path stays empty, which also keeps the index from becoming -1. "/home/a" gains "/",
    // "C:\a" gains "\".
    if (!folder.IsEmpty() && !IsPathSeparator(folder.CStr()[folder.Length() - 1]))
        folder.Append(folder.CStr()[0] == '/' ? "/" : "\\");
    return folder;
}

}  // namespace

RWinDirIterator::RWinDirIterator(const RString& folderPath, RFourCharCode filterType)
    : RDirIterator(FolderWithSeparator(folderPath), filterType) {}

RWinDirIterator::~RWinDirIterator() { CloseFind(); }

void RWinDirIterator::CloseFind() {
    if (find_ != INVALID_HANDLE_VALUE) FindClose(find_);
    find_ = INVALID_HANDLE_VALUE;
}

void RWinDirIterator::First(RFile& file) {
    RDirIterator::First(file);
    CloseFind();
    firstCall_ = false;
    done_ = false;
    RString255 pattern(FolderPath());
    pattern.Append("*.*");
    // Any length other than folder plus three means "*.*" did not fit, so the walk ends before
    // searching with a wrong pattern.
    if (pattern.Length() != FolderPath().Length() + 3) {
        done_ = true;
        return;
    }
    find_ = FindFirstFileA(pattern.CStr(), &entry_);
    ReportFrom(file, find_ != INVALID_HANDLE_VALUE);
}

void RWinDirIterator::Next(RFile& file) {
    // A Next without an earlier First starts the walk.
    if (firstCall_) return First(file);
    if (done_ || find_ == INVALID_HANDLE_VALUE) {
        done_ = true;
        return;
    }
    ReportFrom(file, FindNextFileA(find_, &entry_) != FALSE);
}

bool RWinDirIterator::Wanted(const WIN32_FIND_DATAA& entry) const {
    const char* name = entry.cFileName;
    if (name[0] == '.') return false;
    const RString& folder = FolderPath();
    if (folder.Length() + static_cast<std::int32_t>(std::strlen(name)) > kMaxPathLength) return false;
    if (folder.CStr()[0] != '/' && std::strchr(name, ':')) return false;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    const RFileType* record = FilterRecord();
    if (!record) return true;
    const char* dot = std::strchr(name, '.');
    if (!dot || dot[1] == 0) return false;
    const std::size_t n = std::strlen(dot + 1);
    // The count starts at the first dot: "photo.jpeg" gives "jpeg", but "a.tar.gz" gives "tar.".
    const RString15 extension(dot + 1, static_cast<std::int32_t>(n < 4 ? n : 4));
    return record->HasExtension(TextToExtensionCode(extension));
}

void RWinDirIterator::ReportFrom(RFile& file, bool haveEntry) {
    while (haveEntry && !Wanted(entry_)) haveEntry = FindNextFileA(find_, &entry_) != FALSE;
    if (!haveEntry) {
        done_ = true;
        CloseFind();
        return;
    }
    RString255 path(FolderPath());
    path.Append(entry_.cFileName);
    file.SetPath(path, (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
}

RDirIterator* NewWin32DirIterator(const RFile& folder, RFourCharCode filterType) {
    RString255 path;
    const_cast<RFile&>(folder).GetFullPath(path);
    return new RWinDirIterator(path, filterType);
}
