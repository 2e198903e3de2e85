// Named (spot) colours: CMYK colours with a name, in one program-wide list,
// gNamedColors, and its file "spotclr.dat".
//
// A PaintColor of kind 4 or more refers to the entry with index kind - 4.
// Indexes are stable: an entry is never moved to another index or removed (a
// removed colour keeps its slot with a nil name), so the kinds stored in
// colours stay valid for the life of the program. Entries with a nil name are
// not written, which compacts the indexes on the next start.
//
// Entry text: "(" name ") ", "+ " for flag 0, cyan magenta yellow black as
// decimals separated by blanks, a line feed. The file holds the entry texts of
// every named entry, each followed by an empty line.
//
// Start-up and exit (the drawing resources):
//
//     StartNamedColors("spotclr.dat");   // gColorModel and gNamedColors, the file read
//     ...
//     FinishNamedColors("spotclr.dat");  // saved safely, then both freed
//
// The file follows the rule of library files (core/library_file.h): a file
// read up to a bad entry keeps the text from that entry on (the entries it
// could not read) and writes it back after the entries when saved; a file
// that is there but could not be read is not saved over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "drawing/color/paint_color.h"

class RStream;

// How the spot colour file is opened (OpenSpotColorFile below; tests pass their own).
using SpotColorFileAccess = std::int16_t (*)(const char* path, std::uint32_t mode,
                                             const std::function<void(RStream&)>& body);

struct NamedColorEntry {
    static constexpr std::int32_t kLongestReadName = 39;

    std::uint8_t flag = 1;        // 0 for an entry read with the "+" marker
    std::unique_ptr<char[]> name;  // nil for a removed entry
    std::uint32_t value = 0;      // cyan bits 0-7, magenta 8-15, yellow 16-23, black 24-31

    const char* Name() const { return name.get(); }
    // Replaces the name by a copy of text; false (the old name kept) when the
    // copy cannot be made.
    bool SetName(const char* text);
    void ClearName() { name.reset(); }

    void Write(RStream& stream) const;
    // Reads an entry text: blanks inside the name are dropped, a name longer
    // than 39 characters fails. False, with no name kept, when the text is
    // malformed or the stream errs; the stream's error flag tells the second.
    // Failures other than the stream's are raised again.
    bool Read(RStream& stream);
};

class NamedColorList {
public:
    static constexpr std::int32_t kGrowth = 32;
    // Kinds are 16 bits: index + 4 must fit.
    static constexpr std::int32_t kMostEntries = 65536 - PaintColor::kFirstNamed;

    // Empty, with room for 32 entries.
    NamedColorList();
    ~NamedColorList();
    NamedColorList(const NamedColorList&) = delete;
    NamedColorList& operator=(const NamedColorList&) = delete;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }

    // Linear search in index order, exact and case-sensitive; entries without
    // a name are skipped; nil finds nothing.
    NamedColorEntry* Find(const char* name) const;
    // Index, or -1 for a nil name, a list that cannot grow (left as it was)
    // or one that is full. An existing name gets the new value (its flag
    // stays) and the given text is dropped; otherwise the list takes it.
    std::int32_t Add(std::uint8_t flag, std::unique_ptr<char[]> name, std::uint32_t value);
    // The same with a copy of the name.
    std::int32_t Add(std::uint8_t flag, const char* name, std::uint32_t value);
    // Kind index + 4, tint 255, the entry's value; none when not found.
    PaintColor Lookup(const char* name) const;
    // The colour of an entry given by its address; none for an address that is
    // not one of the list's entries.
    PaintColor EntryColor(const NamedColorEntry* entry) const;
    // Nil outside 0 .. Count() - 1. The address holds until the list grows.
    NamedColorEntry* EntryAt(std::int32_t index) const;

    // Entries one after another until one fails or cannot be added; the text
    // from the failed entry on is kept (unless it is only blanks).
    void ReadAll(RStream& stream);
    // Every named entry in index order, each followed by an empty line; then
    // the kept text.
    void WriteAll(RStream& stream) const;
    // The text kept from a read that stopped at a bad entry (may be empty).
    const std::vector<char>& UnreadText() const { return unread_; }
    // The failure that kept LoadSpotColorFile from reading the file (0: read,
    // or not there); while it is set, SaveSpotColorFile raises it.
    std::int16_t FileReadFailure() const { return fileReadFailure_; }

    // Frees every name, the entries and the kept text and forgets a read
    // failure; count and capacity become 0. Clearing the program's list
    // (gNamedColors) also frees the colour model: the two live and die together.
    void Clear();

private:
    bool Grow();
    void KeepRest(RStream& stream, std::int32_t from);

    std::unique_ptr<NamedColorEntry[]> entries_;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
    std::vector<char> unread_;
    std::int16_t fileReadFailure_ = 0;

    friend void LoadSpotColorFile(NamedColorList& list, const char* path, SpotColorFileAccess open);
};

// The program's list; nil before StartNamedColors and after FinishNamedColors.
extern NamedColorList* gNamedColors;

// ---- The file.

inline constexpr const char* kSpotColorFileName = "spotclr.dat";
inline constexpr std::int32_t kSpotColorFileBuffer = 32512;

// Opens the file at path with mode RStream::kModeRead or kModeWrite (a
// buffered file stream of kSpotColorFileBuffer bytes), runs body on it and
// closes it (RunOnLibraryFile): -43, without running body, for a file to read
// that is not there, else 0; every other failure raises.
std::int16_t OpenSpotColorFile(const char* path, std::uint32_t mode, const std::function<void(RStream&)>& body);

// Reads the file into the list; a file that is not there leaves it alone. Any
// other failure is reported and kept (FileReadFailure); the list keeps what
// was read.
void LoadSpotColorFile(NamedColorList& list, const char* path, SpotColorFileAccess open = OpenSpotColorFile);
// Writes the list to a new file beside path and renames it over the old one
// (SaveFileSafely); raises the list's read failure when its file could not be
// read, and the failure of opening the new file (-43 when it cannot be made);
// like any failed write, both leave the old file as it was.
void SaveSpotColorFile(const NamedColorList& list, const char* path, SpotColorFileAccess open = OpenSpotColorFile);

// Makes gColorModel (default calibration) and gNamedColors, then reads the
// file. Replaces neither when it already exists.
void StartNamedColors(const char* path, SpotColorFileAccess open = OpenSpotColorFile);
// Saves gNamedColors (a failure is logged and the old file stays), clears it
// and frees both; gNamedColors and gColorModel become nil. Never raises.
void FinishNamedColors(const char* path, SpotColorFileAccess open = OpenSpotColorFile);
