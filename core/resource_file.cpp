/*
 * Reads resource files: opening one checks its map and keeps it in memory, and a lookup walks that
 * map to a resource's offset, then reads its length and bytes from the file. FetchResource and
 * FetchListString try the files linked by SetNextFile in turn, string lists and text styles
 * through a small cache in each file, and the global functions start from gCurrentResourceFile.
 * Map lookups share the position of mapStream_, so each seeks before it reads. RResourceDataStream
 * decodes the big-endian values, and its Need raises a failure before a read could pass the end.
 */
#include "core/resource_file.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/byte_order.h"
#include "core/char_translation.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/rstring.h"

namespace {

constexpr std::int32_t kFileHeaderSize = 16;
// The type list offset sits at 24, after the 16-byte header copy and 8 bytes of handles and
// attributes; with the second 2-byte offset that makes 28.
constexpr std::uint32_t kMapFixedPart = 28;  // header copy, handles, attributes, two list offsets
constexpr std::uint32_t kTypeListOffsetAt = 24;
constexpr std::uint32_t kTypeEntrySize = 8;
// Of these 12 bytes ReferenceAt uses the 2-byte id and the 3-byte data offset.
constexpr std::uint32_t kReferenceSize = 12;
constexpr std::uint16_t kEmptyCacheSlot = 65535;

// An empty resource still needs a buffer: a memory stream over nil with a
// length is refused, and a length of 0 would read a NUL-terminated text.
char gNoBytes[1] = {0};

// The program-wide counter the files take their 16-bit numbers from.
constinit std::uint16_t gResourceFileCounter = 0;

// A count stored minus one; 0xFFFF (an empty map's) means none.
std::int32_t StoredCount(std::uint16_t stored) { return (static_cast<std::int32_t>(stored) + 1) & 0xFFFF; }

// The failures a file gives for data it cannot deliver; the chain asks the next file after them.
bool IsDataFailure(std::int16_t error) { return error == kErrGeneral || error == kErrIO || error == kErrSeekRange || error == kErrReadPastEnd; }

}  // namespace

// ---- Handles ---------------------------------------------------------------------

RResourceHandle::~RResourceHandle() { MemFree(data_); }

void RResourceHandle::SetSize(std::uint32_t n) {
    MemFree(data_);
    // Pointer and size are cleared before the allocation, so a failure raised there leaves an
    // empty handle instead of a freed pointer that the destructor would free again.
    data_ = nullptr;
    size_ = 0;
    data_ = static_cast<std::uint8_t*>(MemAllocate(n));
    size_ = n;
}

// The copy is a plain RResourceHandle even when the source is one of the cached subclasses; the
// type code travels in type_.
std::unique_ptr<RResourceHandle> RResourceHandle::Clone() const {
    auto copy = std::make_unique<RResourceHandle>(id_, type_);
    copy->SetSize(size_);
    // An empty resource has nil data, so there is nothing to copy from.
    if (size_ > 0) std::memcpy(copy->data_, data_, size_);
    return copy;
}

// ---- Resource data streams -----------------------------------------------------------

RResourceDataStream::RResourceDataStream(const void* data, std::int32_t length)
    : RMemoryStream(data && length > 0 ? const_cast<void*>(data) : gNoBytes, length > 0 && data ? length : 0,
                    kModeRead) {}

std::int32_t RResourceDataStream::Remaining() { return Size() - Tell(); }

// Taking n as 64 bits lets callers pass lengths without narrowing. A negative n is refused too,
// which keeps SkipBytes from moving backwards.
void RResourceDataStream::Need(std::int64_t n) {
    if (n < 0 || n > Remaining()) RaiseError(kErrGeneral, 0);
}

RResourceDataStream& RResourceDataStream::ReadBigEndianLong(std::uint32_t& value) {
    std::uint8_t bytes[4];
    Need(4);
    Read(bytes, 4);
    value = BigEndian32(bytes);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadBigEndianShort(std::uint16_t& value) {
    std::uint8_t bytes[2];
    Need(2);
    Read(bytes, 2);
    // The first byte is the high one: 0x01, 0x2C gives 0x012C, which is 300.
    value = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadChar(char& value) {
    Need(1);
    Read(&value, 1);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadByte(std::uint8_t& value) {
    Need(1);
    Read(&value, 1);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadFourCharCode(std::uint32_t& value) { return ReadBigEndianLong(value); }

RResourceDataStream& RResourceDataStream::ReadRect16(RRect16& value) {
    std::uint16_t sides[4];
    // Asking for all 8 bytes at once makes a short resource fail before the first side is
    // consumed, so the position and the caller's value stay as they were. ReadPoint and ReadRect
    // do the same.
    Need(8);
    for (std::uint16_t& side : sides) ReadBigEndianShort(side);
    value.top = static_cast<std::int16_t>(sides[0]);
    value.left = static_cast<std::int16_t>(sides[1]);
    value.bottom = static_cast<std::int16_t>(sides[2]);
    value.right = static_cast<std::int16_t>(sides[3]);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadPoint(RPoint& value) {
    std::uint32_t v = 0;
    std::uint32_t h = 0;
    Need(8);
    ReadBigEndianLong(v).ReadBigEndianLong(h);
    value.v = static_cast<std::int32_t>(v);
    value.h = static_cast<std::int32_t>(h);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadRect(RRect& value) {
    std::uint32_t sides[4];
    Need(16);
    for (std::uint32_t& side : sides) ReadBigEndianLong(side);
    value.top = static_cast<std::int32_t>(sides[0]);
    value.left = static_cast<std::int32_t>(sides[1]);
    value.bottom = static_cast<std::int32_t>(sides[2]);
    value.right = static_cast<std::int32_t>(sides[3]);
    return *this;
}

RResourceDataStream& RResourceDataStream::ReadLengthPrefixedString(RString& value) {
    // Room for the length byte and the longest text it can announce, 255 bytes. The length stays
    // in front because AssignLengthPrefixed takes both together.
    std::uint8_t text[256];
    ReadByte(text[0]);
    Need(text[0]);
    Read(text + 1, text[0]);
    value.AssignLengthPrefixed(text);
    return *this;
}

RResourceDataStream& RResourceDataStream::SkipBytes(std::int32_t n) {
    Need(n);
    Seek(n, 1);
    return *this;
}

// The base class is initialised first and takes the data pointer while the parameter still owns
// the handle. Moving the unique_ptr into handle_ afterwards transfers ownership without moving the
// bytes, so the pointer stays good for the stream's life.
RResourceStream::RResourceStream(std::unique_ptr<RResourceHandle> handle)
    : RResourceDataStream(handle ? handle->Data() : nullptr,
                          handle ? static_cast<std::int32_t>(handle->Size()) : 0),
      handle_(std::move(handle)) {}

std::unique_ptr<RResourceStream> NewResourceStream(std::unique_ptr<RResourceHandle> handle) {
    // If the nothrow allocation gives nil, the constructor is not run and the handle stays in the
    // parameter, which deletes it on return.
    return std::unique_ptr<RResourceStream>(new (std::nothrow) RResourceStream(std::move(handle)));
}

// ---- The file list and the current file ----------------------------------------------

RArray gResourceFiles(sizeof(RResourceFileEntry));
RResourceFile* gCurrentResourceFile = nullptr;

namespace {

RResourceFileEntry EntryAt(std::int32_t i) {
    RResourceFileEntry entry;
    std::memcpy(&entry, gResourceFiles.At(i), sizeof(entry));  // elements are only 4-byte aligned
    return entry;
}

}  // namespace

// A number of 0 finds nothing, since no file is given it.
RResourceFile* FindResourceFile(std::uint16_t id) {
    for (std::int32_t i = 1; i <= gResourceFiles.Count(); ++i) {
        const RResourceFileEntry entry = EntryAt(i);
        if (entry.id == id) return entry.file;
    }
    return nullptr;
}

// ---- Resource files -------------------------------------------------------------------

RResourceFile::RResourceFile(const char* name) : RFileStream(name, kModeRead, 0) {
    for (std::uint16_t& id : stringLists_.ids) id = kEmptyCacheSlot;
    for (std::uint16_t& id : textStyles_.ids) id = kEmptyCacheSlot;
    // The map is loaded before the file is entered in gResourceFiles, so a file whose map is
    // refused never appears in the list.
    LoadMap();
    // The counter wraps past 0 (no file's number) and past the numbers of
    // files still open, so a number names one open file.
    do {
        // After 65535 the 16-bit counter becomes 0, the loop goes round again, and 1 is tried
        // next.
        ++gResourceFileCounter;
    } while (gResourceFileCounter == 0 || FindResourceFile(gResourceFileCounter) != nullptr);
    id_ = gResourceFileCounter;
    RResourceFileEntry entry;
    entry.id = id_;
    entry.file = this;
    gResourceFiles.InsertFirst(&entry);
}

// Only the list and the current file are updated. Other files' next_ pointers are left alone, so a
// chain that is still searched must not lead to this file.
RResourceFile::~RResourceFile() {
    for (std::int32_t i = 1; i <= gResourceFiles.Count(); ++i) {
        if (EntryAt(i).file == this) {
            gResourceFiles.RemoveAt(i);
            break;
        }
    }
    if (gCurrentResourceFile == this) gCurrentResourceFile = nullptr;
}

// The header's two offsets, then the map from its offset to the end of the
// file, checked once so that lookups stay inside it.
void RResourceFile::LoadMap() {
    const std::int64_t fileSize = FileSize();
    if (fileSize < kFileHeaderSize) RaiseError(kErrGeneral, 0);
    std::uint8_t header[8];
    Seek(0, 0);
    Read(header, 8);
    if (LastCount() != 8) RaiseError(kErrGeneral, 0);
    dataOffset_ = BigEndian32(header);
    mapOffset_ = BigEndian32(header + 4);
    // The first test comes first so that the difference cannot be negative; the second leaves
    // mapSize at 28 or more, which the subtraction of 2 below relies on.
    if (mapOffset_ > fileSize || fileSize - mapOffset_ < kMapFixedPart) RaiseError(kErrGeneral, 0);

    const auto mapSize = static_cast<std::uint32_t>(fileSize - mapOffset_);
    auto map = std::make_unique<RResourceHandle>(0, FourCharCode("map "));
    map->SetSize(mapSize);
    Seek(static_cast<std::int32_t>(mapOffset_), 0);
    Read(map->Data(), static_cast<std::int32_t>(mapSize));
    if (static_cast<std::uint32_t>(LastCount()) != mapSize) RaiseError(kErrGeneral, 0);
    mapStream_ = std::make_unique<RResourceStream>(std::move(map));
    // From here on offsets count from the start of the map in memory. Leaving the file offset in
    // place would send the seeks in FindType past the end of mapStream_.
    mapOffset_ = 0;

    // Each type's entry and each reference list must lie inside the map.
    std::uint16_t typeList = 0;
    std::uint16_t storedTypes = 0;
    mapStream_->Seek(kTypeListOffsetAt, 0);
    mapStream_->ReadBigEndianShort(typeList);
    if (typeList > mapSize - 2) RaiseError(kErrGeneral, 0);
    mapStream_->Seek(typeList, 0);
    mapStream_->ReadBigEndianShort(storedTypes);
    const std::int32_t types = StoredCount(storedTypes);
    // The entries follow the 2-byte count directly. A stored 1 means two types, so 16 bytes must
    // remain.
    if (static_cast<std::int64_t>(types) * kTypeEntrySize > mapStream_->Remaining()) RaiseError(kErrGeneral, 0);
    for (std::int32_t k = 0; k < types; ++k) {
        std::uint32_t type = 0;
        std::uint16_t storedCount = 0;
        std::uint16_t references = 0;
        mapStream_->ReadFourCharCode(type).ReadBigEndianShort(storedCount).ReadBigEndianShort(references);
        // Reference lists are placed relative to the type list, not to the map. With the type list
        // at 28, an offset of 10 and a stored count of 0 (one resource), the list ends at 28 + 10
        // + 12 = 50.
        const std::uint64_t end = static_cast<std::uint64_t>(typeList) + references +
                                  static_cast<std::uint64_t>(StoredCount(storedCount)) * kReferenceSize;
        if (end > mapSize) RaiseError(kErrGeneral, 0);
    }
}

// Walks the type entries in order and takes the first match. The results are written only on
// success, and the counts were checked against the map in LoadMap.
bool RResourceFile::FindType(std::uint32_t type, std::int32_t* count, std::uint32_t* references) {
    std::uint16_t typeList = 0;
    std::uint16_t storedTypes = 0;
    mapStream_->Seek(static_cast<std::int32_t>(mapOffset_ + kTypeListOffsetAt), 0);
    mapStream_->ReadBigEndianShort(typeList);
    mapStream_->Seek(static_cast<std::int32_t>(mapOffset_ + typeList), 0);
    mapStream_->ReadBigEndianShort(storedTypes);
    const std::int32_t types = StoredCount(storedTypes);
    for (std::int32_t k = 0; k < types; ++k) {
        std::uint32_t code = 0;
        std::uint16_t storedCount = 0;
        std::uint16_t offset = 0;
        mapStream_->ReadFourCharCode(code).ReadBigEndianShort(storedCount).ReadBigEndianShort(offset);
        if (code == type) {
            *count = StoredCount(storedCount);
            *references = mapOffset_ + typeList + offset;
            return true;
        }
    }
    return false;
}

// Here i counts from 0, unlike the 1-based index of FetchResourceAt.
RResourceFile::RReference RResourceFile::ReferenceAt(std::uint32_t references, std::int32_t i) {
    std::uint16_t id = 0;
    std::uint8_t bytes[4];
    mapStream_->Seek(static_cast<std::int32_t>(references + static_cast<std::uint32_t>(i) * kReferenceSize), 0);
    // Three bytes between the id and the data offset are skipped, and the last four of the entry
    // are not read.
    mapStream_->ReadBigEndianShort(id).SkipBytes(3);
    for (int k = 0; k < 3; ++k) mapStream_->ReadByte(bytes[k]);
    RReference reference;
    reference.id = static_cast<std::int16_t>(id);
    // Three bytes, highest first: 01 02 03 gives 0x010203, or 66,051.
    reference.offset = static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
    return reference;
}

void RResourceFile::ReadResourceData(const RReference& reference, RResourceHandle& handle) {
    const std::int64_t fileSize = FileSize();
    // The sum is made in 64 bits because both offsets come from the file and could wrap in 32.
    const std::int64_t at = static_cast<std::int64_t>(dataOffset_) + reference.offset;
    if (at > fileSize - 4) RaiseError(kErrGeneral, 0);
    std::uint8_t length[4];
    Seek(static_cast<std::int32_t>(at), 0);
    Read(length, 4);
    if (LastCount() != 4) RaiseError(kErrGeneral, 0);
    const std::uint32_t n = BigEndian32(length);
    // Checked before SetSize, so a damaged length word cannot ask for a huge block. The test above
    // guarantees that the right side is not negative.
    if (n > fileSize - at - 4) RaiseError(kErrGeneral, 0);
    handle.SetSize(n);
    if (n > 0) {
        Read(handle.Data(), static_cast<std::int32_t>(n));
        if (static_cast<std::uint32_t>(LastCount()) != n) RaiseError(kErrGeneral, 0);
    }
}

// Fills the handle with the first resource of the type whose id is the handle's.
bool RResourceFile::Fill(std::uint32_t type, RResourceHandle& handle) {
    std::int32_t count = 0;
    std::uint32_t references = 0;
    if (!FindType(type, &count, &references)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const RReference reference = ReferenceAt(references, i);
        if (reference.id != handle.Id()) continue;
        ReadResourceData(reference, handle);
        // The type is set only after the read succeeds; the handles made for the caches start out
        // with kUnknownResourceType.
        handle.SetType(type);
        return true;
    }
    return false;
}

std::unique_ptr<RResourceHandle> RResourceFile::LoadById(std::uint32_t type, std::int16_t id) {
    auto handle = std::make_unique<RResourceHandle>(id, type);
    return Fill(type, *handle) ? std::move(handle) : nullptr;
}

std::int32_t RResourceFile::ResourceCount(std::uint32_t type) {
    std::int32_t count = 0;
    std::uint32_t references = 0;
    return FindType(type, &count, &references) ? count : 0;
}

std::unique_ptr<RResourceHandle> RResourceFile::FetchResourceAt(std::uint32_t type, std::int32_t index) {
    std::int32_t count = 0;
    std::uint32_t references = 0;
    // The index is tested before ReferenceAt, which does no range check of its own against the
    // type's count.
    if (!FindType(type, &count, &references) || index < 1 || index > count) return nullptr;
    const RReference reference = ReferenceAt(references, index - 1);
    auto handle = std::make_unique<RResourceHandle>(reference.id, type);
    ReadResourceData(reference, *handle);
    return handle;
}

// A slot is empty when it holds no handle: the id 65535 alone would also
// name the list -1.
const RResourceHandle* RResourceFile::Cached(RCache& cache, std::uint32_t type, std::int16_t id) {
    const auto key = static_cast<std::uint16_t>(id);
    for (std::int32_t i = 0; i < kResourceCacheSize; ++i)
        if (cache.handles[i] && cache.ids[i] == key) return cache.handles[i].get();
    std::unique_ptr<RResourceHandle> handle;
    if (type == kStringListType)
        handle = std::make_unique<RStringListHandle>(id);
    else
        handle = std::make_unique<RTextStyleHandle>(id);
    // The slot is chosen after the fill, so a missing or unreadable resource pushes nothing out of
    // the cache, and the next request looks in the file again.
    if (!Fill(type, *handle)) return nullptr;
    const std::int32_t slot = cache.next;
    cache.handles[slot] = std::move(handle);
    cache.ids[slot] = key;
    // Slots are replaced in turn, whatever their use: after slot 9 comes slot 0, and the
    // assignment above deletes the handle that was there.
    cache.next = (slot + 1) % kResourceCacheSize;
    return cache.handles[slot].get();
}

// Asks this file, then the next ones. A failure of one file is kept while the
// later files are asked; it is raised only when none of them has the resource.
template <class Lookup>
static auto AlongChain(RResourceFile* first, Lookup lookup) -> decltype(lookup(first)) {
    // The first failure is the one reported, because later files may fail for reasons of their
    // own.
    std::int16_t firstError = 0;
    std::int32_t firstMessage = 0;
    bool failed = false;
    for (RResourceFile* file = first; file; file = file->NextFile()) {
        decltype(lookup(first)) found{};
        bool passOn = false;
        RGuarded([&] { found = lookup(file); },
                 [&](RFailureFrame& frame) {
                     // Codes outside the data failures are raised again at once, since asking
                     // another file is no answer to them.
                     if (!IsDataFailure(frame.error)) RaiseError(frame.error, frame.message);
                     std::fprintf(stderr, "kestrin: resource file %s: failure %d; trying the next file\n",
                                  file->FileName(), frame.error);
                     if (!failed) {
                         failed = true;
                         firstError = frame.error;
                         firstMessage = frame.message;
                     }
                     passOn = true;
                 });
        // An empty answer without a failure means that the file lacks the resource, so the search
        // moves on just the same.
        if (!passOn && found) return found;
    }
    if (failed) RaiseError(firstError, firstMessage);
    return decltype(lookup(first)){};
}

// The member pointer names the same cache in each file asked, so an entry is kept by the file that
// supplied it and not by the one where the search began.
const RResourceHandle* RResourceFile::CachedInChain(RCache RResourceFile::*cache, std::uint32_t type,
                                                    std::int16_t id) {
    return AlongChain(this, [&](RResourceFile* file) { return file->Cached(file->*cache, type, id); });
}

std::unique_ptr<RResourceHandle> RResourceFile::FetchResource(std::uint32_t type, std::int16_t id) {
    if (type == kStringListType || type == kTextStyleType) {
        const RResourceHandle* cached =
            CachedInChain(type == kStringListType ? &RResourceFile::stringLists_ : &RResourceFile::textStyles_, type, id);
        // The clone gives the caller its own block, independent of later replacements in the
        // cache.
        return cached ? cached->Clone() : nullptr;
    }
    return AlongChain(this, [&](RResourceFile* file) { return file->LoadById(type, id); });
}

bool RResourceFile::FetchListString(RString& out, std::int16_t listId, std::int32_t index) {
    const RResourceHandle* list = CachedInChain(&RResourceFile::stringLists_, kStringListType, listId);
    if (!list) return false;
    // The stream reads the cached bytes directly. That holds because nothing below loads another
    // list, which could replace the slot.
    RResourceDataStream stream(list->Data(), static_cast<std::int32_t>(list->Size()));
    std::uint16_t count = 0;
    stream.ReadBigEndianShort(count);
    if (index < 1 || index > count) return false;
    // Strings have no index table, so the earlier ones are stepped over by their length bytes. For
    // index 2 in a list starting 00 02 02 'a' 'b' 01 'c', the loop reads 2, skips 'a' and 'b', and
    // stops at the 01.
    for (std::int32_t i = 1; i < index; ++i) {
        std::uint8_t length = 0;
        stream.ReadByte(length).SkipBytes(length);
    }
    stream.ReadLengthPrefixedString(out);
    AdaptResourceString(out);
    return true;
}

// ---- Opening, closing and the global functions ---------------------------------------

RResourceFile* OpenResourceFile(const char* name, std::int16_t* error) {
    if (error) *error = 0;
    RResourceFile* file = nullptr;
    // The pointer is assigned only when the constructor completes, so after a failure file is
    // still nil and that is what the caller gets.
    RGuarded([&] { file = new RResourceFile(name); },
             [&](RFailureFrame& frame) {
                 std::fprintf(stderr, "kestrin: cannot open the resource file %s (failure %d)\n", name ? name : "",
                              frame.error);
                 if (error) *error = frame.error;
             });
    return file;
}

// A nil file is accepted, as delete does nothing with it, so an override that did not open needs
// no test.
void CloseResourceFile(RResourceFile* file) { delete file; }

std::unique_ptr<RResourceHandle> FetchResource(std::uint32_t type, std::int16_t id) {
    return gCurrentResourceFile ? gCurrentResourceFile->FetchResource(type, id) : nullptr;
}

void FetchListString(RString& out, std::int16_t listId, std::int32_t index) {
    // A missing list or index gives the empty string, but a failure raised while reading a damaged
    // list is not caught here and reaches the caller.
    if (!gCurrentResourceFile || !gCurrentResourceFile->FetchListString(out, listId, index)) out = gEmptyString;
}

void FetchStringResource(RString& out, std::int16_t id) {
    std::unique_ptr<RResourceHandle> handle = FetchResource(kStringType, id);
    if (!handle) {
        out = gEmptyString;
        return;
    }
    // The stream only borrows the bytes; the handle is declared before it and so outlives it.
    RResourceDataStream stream(handle->Data(), static_cast<std::int32_t>(handle->Size()));
    stream.ReadLengthPrefixedString(out);
    AdaptResourceString(out);
}

void AdaptResourceString(RString& text) {
    if (text.Length() > 0 && text.CStr()[0] == '@') {
        const char* bytes = text.CStr();
        const std::int32_t n = text.Length();
        std::int32_t start = -1;
        // Stopping one short of the end leaves room to look at the byte after each "@".
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            if (bytes[i] == '@' && bytes[i + 1] == 'W') {
                start = i + 2;
                break;
            }
        }
        // In "@Mabc@Wdef@" the marker is found at 5, so start is 7 and end stops at 10, leaving
        // "def". Without a closing "@" the variant runs to the end of the text.
        std::int32_t end = start;
        while (start >= 0 && end < n && bytes[end] != '@') ++end;
        if (start < 0) {
            text.AssignBytes(bytes, 0);
        } else {
            // The part is copied out first because bytes points into the text that is about to be
            // overwritten.
            RHeapString variant;
            variant.AssignBytes(bytes + start, end - start);
            text.AssignString(variant);
        }
    }
    // Runs for texts without variants as well, and after the selection, so the markers are matched
    // in the file's own characters.
    text.Translate(0);
}
