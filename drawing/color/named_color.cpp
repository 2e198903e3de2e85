/*
 * Keeps a growing list of named ink colours and moves it between memory and a text file. Start-up
 * makes the colour model and the list, then parses entries until one cannot be read or added; the
 * text from that point stays in the list and goes out after the entries on saving. Exit saves
 * first, then clears and frees the list and the model. An entry's index becomes the kind of the
 * colours that refer to it, so Add reuses the slot of an equal name and Grow moves entries without
 * reordering them.
 */
#include "drawing/color/named_color.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/error_codes.h"
#include "core/rstring.h"
#include "core/failure_frames.h"
#include "core/library_file.h"
#include "core/stream.h"
#include "drawing/color/color_model.h"

NamedColorList* gNamedColors = nullptr;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text itself; false when it is malformed. Stream failures raise.
bool ReadEntryText(RStream& stream, NamedColorEntry& entry) {
    char c = stream.SkipBlanks();
    if (stream.AtEnd() || c != '(') return false;
    char name[NamedColorEntry::kLongestReadName + 1];
    std::int32_t n = 0;
    for (;;) {
        c = stream.SkipBlanks();  // a name never holds blanks
        // A zero byte is refused because the name is kept as a zero-ended text, which would end
        // there for Find and Write.
        if (stream.AtEnd() || c == 0) return false;
        if (c == ')') break;
        // n stops at 39, which leaves room in the 40-byte buffer; a 40th character fails the entry
        // instead of being cut off. "()" passes with n = 0 and gives an empty name, which is not
        // nil and so still counts as named.
        if (n == NamedColorEntry::kLongestReadName) return false;
        name[n++] = c;
    }
    c = stream.SkipBlanks();
    if (!stream.AtEnd() && c == '+') {
        entry.flag = 0;
    } else {
        // The character read ahead is the first digit of cyan, so it goes back before the numbers
        // are read.
        if (!stream.AtEnd()) stream.Unread(c);
        entry.flag = 1;
    }
    const std::uint32_t cyan = stream.ReadULong();
    const std::uint32_t magenta = stream.ReadULong();
    const std::uint32_t yellow = stream.ReadULong();
    const std::uint32_t black = stream.ReadULong();
    // Inks above 255 keep only their low byte; for black the shift itself drops the higher bits.
    // Inks 16 32 48 64 give 0x40302010.
    entry.value = (cyan & 255) | (magenta & 255) << 8 | (yellow & 255) << 16 | black << 24;
    entry.name.reset(new char[n + 1]);
    std::memcpy(entry.name.get(), name, static_cast<std::size_t>(n));
    entry.name[n] = 0;
    return true;
}

}  // namespace

// ---- NamedColorEntry -------------------------------------------------------------------

bool NamedColorEntry::SetName(const char* text) {
    if (!text) {
        name.reset();
        return true;
    }
    // The copy is made before the old name is released, so a failure leaves the entry unchanged
    // and text may point into the current name.
    std::unique_ptr<char[]> copy = CopyCText(text, std::strlen(text));
    if (!copy) return false;
    name = std::move(copy);
    return true;
}

// Writes the form ReadEntryText parses: name "Sky" with flag 0 and value 0x40302010 becomes "(Sky)
// + 16 32 48 64" and a line feed. A nil name comes out as "()", which would read back as an empty
// name; WriteAll and PaintColor::Write test the name first.
void NamedColorEntry::Write(RStream& stream) const {
    stream.WriteCString("(");
    if (name) stream.WriteCString(name.get());
    stream.WriteCString(") ");
    if (flag == 0) stream.WriteCString("+ ");
    for (int i = 0; i < 4; ++i) {
        if (i > 0) stream.WriteCString(" ");
        stream.WriteULong((value >> (8 * i)) & 255);
    }
    stream.WriteCString("\n");
}

bool NamedColorEntry::Read(RStream& stream) {
    bool ok = false;
    RGuarded([&] { ok = ReadEntryText(stream, *this); },
             [&](RFailureFrame& frame) {
                 // The name goes before a possible new raise, so no failure leaves a half-read
                 // entry looking like a named one.
                 name.reset();
                 // A bad number or a failed read: the stream's error flag says so.
                 if (!stream.HasError()) RaiseError(frame.error, frame.message);
             });
    if (!ok) name.reset();
    return ok;
}

// ---- NamedColorList --------------------------------------------------------------------

NamedColorList::NamedColorList() { Grow(); }

NamedColorList::~NamedColorList() = default;

// Adds 32 slots, fewer on the last step: 65504 grows to 65532, the highest count whose kinds fit
// 16 bits. The new array is complete before the old one is released, so on false the list is
// untouched. On success the entries have new addresses, and pointers from Find or EntryAt are
// stale.
bool NamedColorList::Grow() {
    if (capacity_ >= kMostEntries) return false;
    std::int32_t capacity = capacity_ + kGrowth;
    if (capacity > kMostEntries) capacity = kMostEntries;
    std::unique_ptr<NamedColorEntry[]> entries(new (std::nothrow) NamedColorEntry[static_cast<std::size_t>(capacity)]);
    if (!entries) return false;
    for (std::int32_t i = 0; i < count_; ++i) entries[i] = std::move(entries_[i]);
    entries_ = std::move(entries);
    capacity_ = capacity;
    return true;
}

NamedColorEntry* NamedColorList::Find(const char* name) const {
    if (!name) return nullptr;
    for (std::int32_t i = 0; i < count_; ++i) {
        const char* entryName = entries_[i].Name();
        if (entryName && std::strcmp(entryName, name) == 0) return &entries_[i];
    }
    return nullptr;
}

std::int32_t NamedColorList::Add(std::uint8_t flag, std::unique_ptr<char[]> name, std::uint32_t value) {
    if (!name) return -1;
    // Colours that already refer to this entry keep their own copy of the old value until SetTint
    // computes it again.
    if (NamedColorEntry* existing = Find(name.get())) {
        existing->value = value;
        return static_cast<std::int32_t>(existing - entries_.get());
    }
    // Growth happens only when a new slot is needed, so a full list still accepts a new value for
    // a name it holds. It also covers a list with capacity 0, as after Clear.
    if (count_ == capacity_ && !Grow()) return -1;
    NamedColorEntry& entry = entries_[count_];
    entry.flag = flag;
    entry.name = std::move(name);
    entry.value = value;
    return count_++;
}

std::int32_t NamedColorList::Add(std::uint8_t flag, const char* name, std::uint32_t value) {
    if (!name) return -1;
    std::unique_ptr<char[]> copy = CopyCText(name, std::strlen(name));
    if (!copy) return -1;
    return Add(flag, std::move(copy), value);
}

PaintColor NamedColorList::Lookup(const char* name) const { return EntryColor(Find(name)); }

PaintColor NamedColorList::EntryColor(const NamedColorEntry* entry) const {
    PaintColor color;
    if (!entry || count_ == 0) return color;
    // Addresses compared as integers: a foreign pointer is not in the array.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(entry);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(entries_.get());
    // The remainder test refuses an address inside an entry, and the index test below refuses
    // unused slots past count_.
    if (at < first || (at - first) % sizeof(NamedColorEntry) != 0) return color;
    const std::uintptr_t index = (at - first) / sizeof(NamedColorEntry);
    if (index >= static_cast<std::uintptr_t>(count_)) return color;
    color.kind = static_cast<std::uint16_t>(index + PaintColor::kFirstNamed);
    color.tint = 255;
    color.value = entries_[index].value;
    return color;
}

NamedColorEntry* NamedColorList::EntryAt(std::int32_t index) const {
    if (index < 0 || index >= count_) return nullptr;
    return &entries_[index];
}

// Goes back to the start of the failed entry, since parsing has already consumed part of it, and
// copies everything from there to the end.
void NamedColorList::KeepRest(RStream& stream, std::int32_t from) {
    stream.Seek(from, 0);
    std::vector<char> rest;
    char buffer[4096];
    bool started = false;  // leading blanks carry nothing
    for (;;) {
        stream.Read(buffer, sizeof(buffer));
        const std::int32_t n = stream.LastCount();
        // The bytes of a block are taken before the end is tested, because the last read can be a
        // partial one.
        for (std::int32_t i = 0; i < n; ++i) {
            if (!started && IsBlank(buffer[i])) continue;
            started = true;
            rest.push_back(buffer[i]);
        }
        if (stream.AtEnd() || stream.HasError() || n <= 0) break;
    }
    // Text is collected in rest and appended only here, so a read that raises adds nothing to
    // unread_.
    unread_.insert(unread_.end(), rest.begin(), rest.end());
}

// The loop ends only through a failed entry, and the normal end of the file is one too: KeepRest
// then finds nothing but blanks and keeps nothing. A name that occurs twice in the file keeps its
// first index and takes the later value.
void NamedColorList::ReadAll(RStream& stream) {
    for (;;) {
        const std::int32_t start = stream.Tell();
        NamedColorEntry entry;
        if (!entry.Read(stream)) {
            KeepRest(stream, start);
            return;
        }
        // A list that cannot grow for want of memory failed to keep what was
        // read; a full one stops at the entry, which is kept with the rest.
        if (count_ == capacity_ && capacity_ < kMostEntries && !Grow()) RaiseError(kErrNoMemory, 0);
        // A successful read has set a name and memory was dealt with above, so a negative index
        // here means the list is full.
        if (Add(entry.flag, std::move(entry.name), entry.value) < 0) {
            KeepRest(stream, start);
            return;
        }
    }
}

void NamedColorList::WriteAll(RStream& stream) const {
    for (std::int32_t i = 0; i < count_; ++i) {
        if (!entries_[i].Name()) continue;
        entries_[i].Write(stream);
        stream.WriteCString("\n");
    }
    // The kept text must come last: the next read stops at its bad entry, and entries written
    // after it would not be reached.
    if (!unread_.empty()) stream.Write(unread_.data(), static_cast<std::int32_t>(unread_.size()));
}

void NamedColorList::Clear() {
    entries_.reset();
    count_ = 0;
    capacity_ = 0;
    unread_.clear();
    unread_.shrink_to_fit();
    fileReadFailure_ = 0;
    // Colour conversions after this go through CurrentColorModel, which copes with a nil
    // gColorModel.
    if (this == gNamedColors) {
        delete gColorModel;
        gColorModel = nullptr;
    }
}

// ---- The file --------------------------------------------------------------------------

std::int16_t OpenSpotColorFile(const char* path, std::uint32_t mode, const std::function<void(RStream&)>& body) {
    return RunOnLibraryFile(path, mode, kSpotColorFileBuffer, body);
}

void LoadSpotColorFile(NamedColorList& list, const char* path, SpotColorFileAccess open) {
    list.fileReadFailure_ = ReadLibraryFile(path, [&] {
        // A missing file comes back as a result of open, not as a raise, so dropping the result
        // leaves the list as it was with no failure recorded.
        open(path, RStream::kModeRead, [&](RStream& stream) { list.ReadAll(stream); });
    });
}

void SaveSpotColorFile(const NamedColorList& list, const char* path, SpotColorFileAccess open) {
    SaveLibraryFile(path, list.FileReadFailure(), [&](const char* newFile) {
        // open can report a file it did not open by its result alone; raising here keeps an
        // unwritten new file from counting as saved.
        if (open(newFile, RStream::kModeWrite, [&](RStream& stream) { list.WriteAll(stream); }) != 0)
            RaiseError(kErrIO, 0);
    });
}

void StartNamedColors(const char* path, SpotColorFileAccess open) {
    if (!gColorModel) gColorModel = new ColorModel();
    // An existing list is not read into again, which would overwrite values changed since the
    // first read.
    if (gNamedColors) return;
    gNamedColors = new NamedColorList();
    LoadSpotColorFile(*gNamedColors, path, open);
}

void FinishNamedColors(const char* path, SpotColorFileAccess open) {
    if (gNamedColors) {
        // Saving comes before Clear, which drops the entries and the kept text. The handler logs
        // and returns, so a failed save does not stop the freeing below.
        RGuarded([&] { SaveSpotColorFile(*gNamedColors, path, open); },
                 [&](RFailureFrame& frame) {
                     std::fprintf(stderr, "Named colours not saved to %s (error %d); the old file is kept\n",
                                  path ? path : "(nil)", frame.error);
                 });
        gNamedColors->Clear();
        delete gNamedColors;
        gNamedColors = nullptr;
    }
    // Clear has already freed the model when there was a list; this covers a model without one,
    // and deleting nil does nothing.
    delete gColorModel;
    gColorModel = nullptr;
}
