/*
 * Reads one folder level in First, sorts it by path and then hands out one entry per call through
 * Report, in which both First and Next end. The end shows as done_ turning true, and Report then
 * leaves the caller's file as it was. Changes on disk after First stay unseen until First runs
 * again.
 */
#include "framework/tests/support/test_dir_iterator.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/platform/file_types.h"

RTestDirIterator::RTestDirIterator(const RString& folderPath, RFourCharCode filterType)
    : RDirIterator(folderPath, filterType) {}

void RTestDirIterator::First(RFile& file) {
    RDirIterator::First(file);
    firstCall_ = false;
    entries_.clear();
    next_ = 0;
    std::string folder(FolderPath().CStr());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::error_code error;
    // Failures come back through the error code instead of an exception, so a folder that cannot
    // be read ends the loop with whatever was gathered, possibly nothing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code ignored;
        const bool isFolder = it->is_directory(ignored);
        if (!isFolder && FilterRecord()) {
            const std::size_t dot = name.find('.');
            if (dot == std::string::npos || dot + 1 == name.size()) continue;
            // "a.tar.gz" gives "tar." here, while "a." was passed over just above.
            const std::string extension = name.substr(dot + 1, 4);
            const RString15 text(extension.c_str(), static_cast<std::int32_t>(extension.size()));
            if (!FilterRecord()->HasExtension(TextToExtensionCode(text))) continue;
        }
        entries_.push_back({folder + name, isFolder});
    }
    std::sort(entries_.begin(), entries_.end(), [](const REntry& a, const REntry& b) { return a.path < b.path; });
    Report(file);
}

void RTestDirIterator::Next(RFile& file) {
    if (firstCall_) return First(file);
    Report(file);
}

void RTestDirIterator::Report(RFile& file) {
    if (next_ >= entries_.size()) {
        done_ = true;
        return;
    }
    const REntry& entry = entries_[next_++];
    done_ = false;
    file.SetPath(RString255(entry.path.c_str()), entry.folder);
}

RDirIterator* NewTestDirIterator(const RFile& folder, RFourCharCode filterType) {
    RString255 path;
    const_cast<RFile&>(folder).GetFullPath(path);
    return new RTestDirIterator(path, filterType);
}
