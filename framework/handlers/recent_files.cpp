/*
 * Keeps the list of recent files, shortens paths for display and parses the framework's
 * preferences text. Add puts an entry at the front while Append puts it at the back, so a saved
 * list can be read in without changing its order. Changes to the entries set a flag, which the
 * menu set-up reads and clears. AbbreviatePath and ReadFrameworkPrefs do not touch the list; the
 * reader fills a structure and leaves it to the caller to apply it.
 */
#include "framework/handlers/recent_files.h"

#include <cstring>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/stream.h"
#include "framework/platform/file.h"

namespace {

constexpr std::int32_t kShortenFolders = 4;
const std::string kDots = "...";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

constexpr std::int32_t kTokenSize = 256;
// One byte of the buffer is for the closing zero, so a token of 255 characters fills it and may
// have been cut.
constexpr std::int32_t kLongestToken = kTokenSize - 1;

// The whole token must match, case included. The error raised is one that OpenPreferences counts
// as damaged text.
void ExpectKey(RStream& stream, const char* key) {
    char token[kTokenSize];
    stream.ReadQuotedText(token);
    if (std::strcmp(token, key) != 0) RaiseError(kErrGeneral, 0);
}

std::string::size_type NextSeparator(const std::string& text, std::string::size_type from) {
    for (std::string::size_type i = from; i < text.size(); ++i)
        if (IsSeparator(text[i])) return i;
    return std::string::npos;
}

}  // namespace

RRecentFileList::RRecentFileList(std::int32_t maximum) : maximum_(maximum) {}
// Defined here, where RFile is a complete type, because the unique_ptr in each entry needs that to
// delete it.
RRecentFileList::~RRecentFileList() = default;

void RRecentFileList::Add(RFile* file, RFourCharCode type) {
    std::unique_ptr<RFile> owned(file);
    if (!owned) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->file->SameFile(*owned)) {
            ++it;
            continue;
        }
        // An entry with another type may already have been erased in this loop; changed_ was set
        // then, so this early return does not hide it.
        if (it->type == type) return;
        it = entries_.erase(it);
        changed_ = true;
    }
    // The list may be one over the maximum for a moment; with 4 entries and a maximum of 4, the
    // fifth is dropped from the back.
    entries_.insert(entries_.begin(), Entry{std::move(owned), type});
    while (Count() > maximum_) entries_.pop_back();
    changed_ = true;
}

bool RRecentFileList::Append(RFile* file, RFourCharCode type) {
    std::unique_ptr<RFile> owned(file);
    if (!owned || Count() >= maximum_) return false;
    entries_.push_back(Entry{std::move(owned), type});
    changed_ = true;
    return true;
}

// The argument may be the list's own record, as FileAt hands it out. It is deleted by the erase
// and must not be used afterwards.
void RRecentFileList::Remove(RFile& file) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->file->SameFile(file)) continue;
        entries_.erase(it);
        changed_ = true;
        return;
    }
}

void RRecentFileList::Clear() {
    // An empty list leaves the flag alone, so the menu is not rebuilt for nothing.
    if (entries_.empty()) return;
    entries_.clear();
    changed_ = true;
}

RFile* RRecentFileList::FileAt(std::int32_t i) const {
    return i >= 1 && i <= Count() ? entries_[static_cast<std::size_t>(i - 1)].file.get() : nullptr;
}

RFourCharCode RRecentFileList::TypeAt(std::int32_t i) const {
    return i >= 1 && i <= Count() ? entries_[static_cast<std::size_t>(i - 1)].type : RFourCharCode();
}

// With a maximum of 16, "C:\Docs\Work\Plan.txt" (21 characters) first becomes
// "C:\...Docs\Work\Plan.txt" (24). Dropping Docs gives "C:\...\Work\Plan.txt" (20), and dropping
// Work gives "C:\...\Plan.txt" (15), which fits.
void AbbreviatePath(RString& text, std::int32_t maximum, std::int32_t mode) {
    if ((mode & kShortenFolders) == 0 || text.Length() < maximum || maximum < 0) return;
    std::string path(text.CStr(), static_cast<std::size_t>(text.Length()));
    const std::string::size_type first = NextSeparator(path, 0);
    // Where the dots go: after the first separator, else at the start.
    const std::string::size_type dots = first == std::string::npos ? 0 : first + 1;
    path.insert(dots, kDots);
    const std::string::size_type after = dots + kDots.size();
    const auto limit = static_cast<std::string::size_type>(maximum);
    while (path.size() > limit) {
        // The leading folder after the dots goes, up to the next separator.
        const std::string::size_type start = after < path.size() && IsSeparator(path[after]) ? after + 1 : after;
        const std::string::size_type next = NextSeparator(path, start);
        if (next != std::string::npos) {
            path.erase(after, next - after);
            continue;
        }
        // Only the name is left: it is shortened from its start.
        const std::string::size_type room = path.size() - start;
        // Cuts the excess, but no more than the name has. For "C:\...\LongName.txt" (19) and a
        // maximum of 16 it takes 3 characters and leaves "C:\...\gName.txt". A cut of 0 means
        // nothing is left to remove, and the break keeps the loop from running for ever.
        const std::string::size_type cut = path.size() - limit < room ? path.size() - limit : room;
        if (cut == 0) break;
        path.erase(start, cut);
    }
    text.AssignBytes(path.data(), static_cast<std::int32_t>(path.size()));
}

void ReadFrameworkPrefs(RStream& stream, RFrameworkPrefs& prefs, std::int32_t maximumFiles) {
    ExpectKey(stream, "AppFrame=");
    prefs.frame.left = static_cast<std::int16_t>(stream.ReadLong());
    prefs.frame.top = static_cast<std::int16_t>(stream.ReadLong());
    prefs.frame.right = static_cast<std::int16_t>(stream.ReadLong());
    prefs.frame.bottom = static_cast<std::int16_t>(stream.ReadLong());
    prefs.showState = static_cast<std::int16_t>(stream.ReadLong());
    ExpectKey(stream, "LastFiles=");
    for (;;) {
        char path[kTokenSize];
        const std::int16_t length = stream.ReadQuotedText(path);
        // An empty token ends the list just as the end key does, and the next token must then be
        // the tool tips key.
        if (length == 0 || std::strcmp(path, "EndFiles=") == 0) break;
        // A path longer than a token is damage, not a path to cut.
        if (length == kLongestToken) {
            // The character behind a full token tells whether it was complete: a blank, a line end
            // or the end of the stream means it was. Reading it loses nothing, as it only
            // separates the path from its type.
            const char next = stream.ReadChar();
            if (!stream.AtEnd() && next != ' ' && next != '\t' && next != '\r' && next != '\n')
                RaiseError(kErrGeneral, 0);
        }
        // Read before the maximum is checked, so that a dropped entry still leaves the stream at
        // the next path.
        const auto type = static_cast<std::uint32_t>(stream.ReadLong());
        // Entries beyond the maximum are read through and dropped.
        if (static_cast<std::int32_t>(prefs.files.size()) >= maximumFiles) continue;
        RFrameworkPrefs::File file;
        file.path = path;
        file.type = type;
        prefs.files.push_back(file);
    }
    ExpectKey(stream, "ShowToolTips=");
    prefs.showToolTips = static_cast<std::int16_t>(stream.ReadLong()) != 0;
}
