// The recently opened files: at most a maximum of entries (4 for the
// application), most recent first, each a file specification (owned) and its
// file type; and AbbreviatePath, which shortens their paths for the File menu.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/rect.h"
#include "core/rstring.h"

class RFile;
class RStream;

inline constexpr std::int32_t kMaximumRecentFiles = 4;

class RRecentFileList {
public:
    explicit RRecentFileList(std::int32_t maximum = kMaximumRecentFiles);
    ~RRecentFileList();
    RRecentFileList(const RRecentFileList&) = delete;
    RRecentFileList& operator=(const RRecentFileList&) = delete;

    // Takes the file record over. Entries for the same file with another
    // type go; an entry with this type already there keeps its place (and
    // the record is deleted). Otherwise the file goes first and the
    // oldest entry beyond the maximum is dropped.
    void Add(RFile* file, RFourCharCode type);
    // Appends behind the others (reading the preferences), taking the file
    // record over; false, and the record deleted, when the list is full.
    bool Append(RFile* file, RFourCharCode type);
    // The first entry for the same file.
    void Remove(RFile& file);
    void Clear();

    std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
    // 1-based; nil outside the list.
    RFile* FileAt(std::int32_t i) const;
    RFourCharCode TypeAt(std::int32_t i) const;
    std::int32_t Maximum() const { return maximum_; }
    // Set by every change; the menu set-up rebuilds the items and clears it.
    bool Changed() const { return changed_; }
    void SetChanged(bool on) { changed_ = on; }

private:
    struct Entry {
        std::unique_ptr<RFile> file;
        RFourCharCode type;
    };
    std::vector<Entry> entries_;
    std::int32_t maximum_ = kMaximumRecentFiles;
    bool changed_ = true;
};

// Mode bit 4 shortens a path of at least `maximum` characters to at most
// `maximum`: "..." goes in after the first separator ("\" or "/"), then the
// leading folders give way, and the file name is shortened from its start
// last. A text without a separator keeps its end behind a leading "...".
// Other modes change nothing.
void AbbreviatePath(RString& text, std::int32_t maximum, std::int32_t mode);

// The framework's lines of the preferences file, as read:
//     AppFrame= left top right bottom
//     show state
//     LastFiles=
//     "path" type          (one line per recent file; the path quoted and escaped)
//     EndFiles=
//     ShowToolTips= 0 or 1
struct RFrameworkPrefs {
    RRect16 frame;
    std::int16_t showState = 0;
    struct File {
        RString255 path;
        std::uint32_t type = 0;
    };
    // At most the maximum asked for; the rest are read through.
    std::vector<File> files;
    bool showToolTips = true;
};

// Reads the lines into `prefs`: a wrong key or a path longer than 255 bytes
// raises -1, a missing number 17001. Nothing is applied.
void ReadFrameworkPrefs(RStream& stream, RFrameworkPrefs& prefs, std::int32_t maximumFiles);
