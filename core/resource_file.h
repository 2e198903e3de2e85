// Resource files: the resource data file and its override, in the Macintosh
// resource-map format with every number big-endian.
//
// Use:
//     RResourceFile* data = OpenResourceFile("kestrin.DTA");     // nil when it cannot be read
//     RResourceFile* over = OpenResourceFile("kestrin.OVR");     // optional
//     if (over) over->SetNextFile(data);                         // the override is searched first
//     gCurrentResourceFile = over ? over : data;
//     std::unique_ptr<RResourceHandle> view = FetchResource(FourCharCode("View"), 128);
//     RString255 text;
//     FetchListString(text, 130, 2);
//     ...
//     CloseResourceFile(over); CloseResourceFile(data);
//
// Ownership: every handle that FetchResource and FetchResourceAt answer
// belongs to the caller, string lists (STR#) and text styles (TxSt) included:
// those two are kept in per-file caches of 10, and the caller gets a copy, so
// a handle stays valid however the caches rotate afterwards. FetchListString
// reads the cached list in place, without copying.
//
// Damaged data is never read outside its bounds; it fails with -1 (message 0):
//   - opening: a file shorter than the header, a map offset that leaves no
//     room for the map's fixed part, a type list or a reference list that
//     runs past the end of the map;
//   - fetching: a resource whose length word or bytes lie outside the file;
//   - reading: a big-endian reader of RResourceDataStream that needs more
//     bytes than the resource holds, a STR# list shorter than its count says.
// Names and attributes are not read. A type count (or resource count) stored
// as 0xFFFF means none: that is how an empty map is written.
#pragma once

#include <cstdint>
#include <memory>

#include "core/array.h"
#include "core/file_stream.h"
#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/rect.h"

class RString;

inline constexpr std::uint32_t kStringListType = FourCharCode("STR#");
inline constexpr std::uint32_t kStringType = FourCharCode("STR ");
inline constexpr std::uint32_t kTextStyleType = FourCharCode("TxSt");
inline constexpr std::uint32_t kUnknownResourceType = FourCharCode("????");
inline constexpr std::int32_t kResourceCacheSize = 10;  // string lists, and text styles, per file

// One resource's bytes (a block of the core allocator), its id and its type.
class RResourceHandle {
public:
    RResourceHandle() = default;
    RResourceHandle(std::int16_t id, std::uint32_t type) : id_(id), type_(type) {}
    virtual ~RResourceHandle();
    RResourceHandle(const RResourceHandle&) = delete;
    RResourceHandle& operator=(const RResourceHandle&) = delete;

    // Frees the data and allocates n bytes (uninitialised; nil for 0).
    virtual void SetSize(std::uint32_t n);
    // A new handle with a copy of the data and the same size, id and type.
    std::unique_ptr<RResourceHandle> Clone() const;

    std::uint32_t Size() const { return size_; }
    const std::uint8_t* Data() const { return data_; }
    std::uint8_t* Data() { return data_; }
    std::int16_t Id() const { return id_; }
    std::uint32_t Type() const { return type_; }
    void SetId(std::int16_t id) { id_ = id; }
    void SetType(std::uint32_t type) { type_ = type; }

private:
    std::uint32_t size_ = 0;
    std::uint8_t* data_ = nullptr;
    std::int16_t id_ = 0;
    std::uint32_t type_ = kUnknownResourceType;
};

// Empty handles of a string list and a text style, made to be filled by a lookup.
class RStringListHandle final : public RResourceHandle {
public:
    explicit RStringListHandle(std::int16_t id) : RResourceHandle(id, kUnknownResourceType) {}
};
class RTextStyleHandle final : public RResourceHandle {
public:
    explicit RTextStyleHandle(std::int16_t id) : RResourceHandle(id, kUnknownResourceType) {}
};

// A read-only memory stream over resource bytes, with the big-endian readers
// of the resource layouts. Every reader checks what is left first: one that
// needs more bytes than remain raises -1 and reads nothing.
class RResourceDataStream : public RMemoryStream {
public:
    // The data is not copied and must outlive the stream; nil is an empty stream.
    RResourceDataStream(const void* data, std::int32_t length);

    using RStream::ReadChar;
    // Bytes left from the position to the end.
    std::int32_t Remaining();

    RResourceDataStream& ReadBigEndianLong(std::uint32_t& value);
    RResourceDataStream& ReadBigEndianShort(std::uint16_t& value);
    // Signed big-endian values, as view and control descriptions store them.
    std::int16_t ReadBigEndianInt16() {
        std::uint16_t value = 0;
        ReadBigEndianShort(value);
        return static_cast<std::int16_t>(value);
    }
    std::int32_t ReadBigEndianInt32() {
        std::uint32_t value = 0;
        ReadBigEndianLong(value);
        return static_cast<std::int32_t>(value);
    }
    RResourceDataStream& ReadChar(char& value);
    RResourceDataStream& ReadByte(std::uint8_t& value);
    RResourceDataStream& ReadFourCharCode(std::uint32_t& value);
    // Four i16: top, left, bottom, right.
    RResourceDataStream& ReadRect16(RRect16& value);
    // Two i32: v, h.
    RResourceDataStream& ReadPoint(RPoint& value);
    // Four i32: top, left, bottom, right.
    RResourceDataStream& ReadRect(RRect& value);
    // A length byte and that many bytes (-7 when they exceed the string's capacity).
    RResourceDataStream& ReadLengthPrefixedString(RString& value);
    // Moves on n bytes (-1 when fewer remain).
    RResourceDataStream& SkipBytes(std::int32_t n);

private:
    void Need(std::int64_t n);
};

// A resource data stream over a handle's bytes that owns the handle.
class RResourceStream final : public RResourceDataStream {
public:
    // Nil gives an empty stream.
    explicit RResourceStream(std::unique_ptr<RResourceHandle> handle);
    RResourceHandle* Handle() const { return handle_.get(); }

private:
    std::unique_ptr<RResourceHandle> handle_;
};

// A new stream owning the handle, or nil when memory runs out (the handle is then deleted).
std::unique_ptr<RResourceStream> NewResourceStream(std::unique_ptr<RResourceHandle> handle);

// One resource file, read without a buffer: its map is read whole when it is
// opened and every lookup walks it in memory; a resource costs one seek and
// two reads. The next file of the chain is asked for what this one lacks.
class RResourceFile : public RFileStream {
public:
    // Opens the file for reading and reads its map: -43 when it does not
    // exist, -36 when it cannot be read, -1 when its map is damaged.
    explicit RResourceFile(const char* name);
    // Deletes the map and the cached handles, leaves gResourceFiles and
    // clears gCurrentResourceFile when it was this file.
    ~RResourceFile() override;

    // The resource of that type and id from this file, else from the next
    // files of the chain; nil when none has it. A file that fails on the
    // resource (damaged data, a read error) does not hide a sound copy
    // further down the chain; without one its failure is raised.
    std::unique_ptr<RResourceHandle> FetchResource(std::uint32_t type, std::int16_t id);
    // The index-th (1-based) resource of the type in this file, nil outside 1..ResourceCount.
    std::unique_ptr<RResourceHandle> FetchResourceAt(std::uint32_t type, std::int32_t index);
    // The number of resources of the type in this file.
    std::int32_t ResourceCount(std::uint32_t type);
    // String index (1-based) of STR# list id (searched along the chain),
    // adapted (AdaptResourceString). False, and `out` untouched, when there is
    // no such list or the index is outside 1..count.
    virtual bool FetchListString(RString& out, std::int16_t listId, std::int32_t index);

    // The next file of the search chain (not owned).
    void SetNextFile(RResourceFile* next) { next_ = next; }
    RResourceFile* NextFile() const { return next_; }
    // The file's 16-bit number from a program-wide counter (never 0); icon
    // ids carry it in their high half.
    std::uint16_t Id() const { return id_; }

private:
    struct RCache {
        std::unique_ptr<RResourceHandle> handles[kResourceCacheSize];
        std::uint16_t ids[kResourceCacheSize] = {};
        std::int32_t next = 0;
    };
    struct RReference {
        std::int16_t id = 0;
        std::uint32_t offset = 0;  // of the resource from the data offset
    };

    void LoadMap();
    // The type's resource count and reference list (offset in the map); false when absent.
    bool FindType(std::uint32_t type, std::int32_t* count, std::uint32_t* references);
    RReference ReferenceAt(std::uint32_t references, std::int32_t i);
    // Reads the resource's length and bytes from the file into the handle.
    void ReadResourceData(const RReference& reference, RResourceHandle& handle);
    bool Fill(std::uint32_t type, RResourceHandle& handle);
    std::unique_ptr<RResourceHandle> LoadById(std::uint32_t type, std::int16_t id);
    // The cached handle of a STR# or TxSt id in this file, read on a miss; nil when absent.
    const RResourceHandle* Cached(RCache& cache, std::uint32_t type, std::int16_t id);
    const RResourceHandle* CachedInChain(RCache RResourceFile::*cache, std::uint32_t type, std::int16_t id);

    std::unique_ptr<RResourceStream> mapStream_;
    std::uint32_t mapOffset_ = 0;  // 0 once the map is in memory
    std::uint32_t dataOffset_ = 0;
    RResourceFile* next_ = nullptr;
    std::uint16_t id_ = 0;
    RCache stringLists_;
    RCache textStyles_;
};

struct RResourceFileEntry {
    std::uint16_t id = 0;
    RResourceFile* file = nullptr;
};

// The open resource files, the newest first (RResourceFileEntry elements;
// read them with FindResourceFile).
extern RArray gResourceFiles;
// The open file of that number; nil when none.
RResourceFile* FindResourceFile(std::uint16_t id);

// The file that the global functions read; cleared when it is destroyed.
extern RResourceFile* gCurrentResourceFile;

// A new resource file (close it with CloseResourceFile), or nil when it
// cannot be opened or its map is damaged; then *error (when given) holds the
// failure's code and the failure is logged.
RResourceFile* OpenResourceFile(const char* name, std::int16_t* error = nullptr);
void CloseResourceFile(RResourceFile* file);

// From gCurrentResourceFile and its chain; nil when there is no current file
// or no such resource.
std::unique_ptr<RResourceHandle> FetchResource(std::uint32_t type, std::int16_t id);
// gEmptyString when there is no current file, no list or the index is out of range.
void FetchListString(RString& out, std::int16_t listId, std::int32_t index);
// The text of STR  id, adapted; empty when it is missing.
void FetchStringResource(RString& out, std::int16_t id);
// A text that starts with "@" holds one variant per platform: only the part
// after "@W" up to the next "@" stays (nothing when there is no "@W"). Then
// the text is translated from file to native characters (map 0).
void AdaptResourceString(RString& text);
