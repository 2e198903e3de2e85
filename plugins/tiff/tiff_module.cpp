// VXTIFFNC: TIFF files, the first image file directory, in both byte orders.
// A module of failure frames: a format error raises its code (a message id)
// inside the selector's frame, which shows the message and answers the code.
//
// The reader takes bilevel, 4- and 8-bit grayscale and palette, RGB and CMYK
// images of 8 bits a sample, uncompressed, PackBits or (in a build with LZW)
// LZW, with or without
// horizontal differencing, top-down or bottom-up. Everything the file claims
// is checked against the file before it is used: offsets and counts against
// its length, sizes against the host's limits, all products in 64 bits.
//
// The sources build more than one module: what a build changes is its
// variant (the compressions it reads and writes, whether it shows its options)
// and its resources, from the header the build names (tiff_variant.h), not the
// reader or the writer. The PhotoPaint build adds LZW strips (tiff_lzw.h).

#include <cstring>

#include "plugins/frame/module_failures.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/frame/plugin_resources.h"
#include "plugins/tiff/tiff_lzw.h"
#include "plugins/tiff/tiff_variant.h"

#ifndef KESTRIN_TIFF_VARIANT
#error "the build names its variant header in KESTRIN_TIFF_VARIANT"
#endif
#include KESTRIN_TIFF_VARIANT

namespace {

namespace mf = module_failures;

// ---- Codes ------------------------------------------------------------------------------

constexpr std::int16_t kTiffNoMemory = 4096;
constexpr std::int16_t kTiffUnsupportedCompression = 16385;
constexpr std::int16_t kTiffUnknownCompression = 16386;
constexpr std::int16_t kTiffPackBitsCorrupted = 16388;
constexpr std::int16_t kTiffInvalidHeader = 16389;
constexpr std::int16_t kTiffInvalidDirectory = 16390;
constexpr std::int16_t kTiffInvalidPhotometry = 16391;
constexpr std::int16_t kTiffInvalidPredictor = 16392;
constexpr std::int16_t kTiffUnsupportedDepth = 16393;
constexpr std::int16_t kTiffUncompressedCorrupted = 16394;
// This has the same value as kLzwMalformed and lies outside the range IsTiffMessage accepts, so a
// failed strip allocation and a malformed LZW strip leave the module under one code.
constexpr std::int16_t kTiffStripBufferFailed = -1;

// Sides and rectangles go to the host in 16-bit signed fields, and 32,767 is the largest value
// they hold. HandleEntry checks both sides against it, which makes the casts in FillRecord and
// TIFFReadContinue lossless.
constexpr std::int32_t kLargestSide = 32767;
// This also sizes TIFFReadState::sums and the per-sample arrays in TIFFWriteFinish. Both the
// reader and the writer check their sample count against it before they index those arrays.
constexpr std::int32_t kLargestSamples = 16;   // the host's limit of planes
// The work block is allocated with this size for every compression, so it must stay at least as
// large as kPackBitsBuffer plus one run of 128 bytes.
constexpr std::int32_t kUncompressedChunk = 0xC000;
constexpr std::int32_t kPackBitsBuffer = 24576;

// Entry types.
constexpr std::uint16_t kTypeByte = 1;
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;

enum class TiffKind : std::uint8_t { kNone = 0, kBilevel = 1, kGrayscale = 2, kPalette = 3, kRGB = 4, kCMYK = 5 };

constexpr TiffVariant kVariant = tiff_build::kVariant;

// An IFD array: 32-bit values in a block of the module's allocator.
struct TiffArray {
    // The block belongs to the context and goes back through TiffRelease. SHORT values from a file
    // are widened to 32 bits here, so later code needs no entry type.
    std::uint32_t* values = nullptr;
    std::uint32_t count = 0;
};

// The fields down to the given flags hold what the directory said or the defaults for absent
// entries. Classify derives kind, bits and the row sizes from them, and the remaining counters
// follow the strip being decoded.
struct TIFFReadState {
    bool bigEndian = false;
    std::uint32_t fileLength = 0;
    std::int32_t width = 0;
    std::int32_t length = 0;
    TiffArray bitsPerSample;
    std::uint32_t compression = 1;
    std::uint32_t photometric = 1;
    std::uint32_t planar = 1;
    std::uint32_t predictor = 1;
    std::uint32_t samples = 1;
    // The default only stands until FillRecord replaces it with the image's length. Validate looks
    // at rowsPerStripGiven instead, so an absent entry means one strip holding the whole image.
    std::uint32_t rowsPerStrip = 0x40000000;
    std::uint32_t orientation = 1;
    std::uint32_t resolutionUnit = 2;
    std::int32_t hRes = kFormatResolution72;
    std::int32_t vRes = kFormatResolution72;
    TiffArray stripOffsets;
    TiffArray stripByteCounts;
    TiffArray colorMap;
    bool widthGiven = false;
    bool lengthGiven = false;
    bool rowsPerStripGiven = false;
    TiffKind kind = TiffKind::kNone;
    std::uint32_t bits = 0;            // bits of the first sample
    std::uint64_t rowBytes = 0;        // one decoded row
    std::uint64_t imageBytes = 0;
    std::int32_t rowsInStrip = 0;      // the rectangle's rows
    std::int32_t rowsFilled = 0;       // rows of the strip complete
    // Decoders hand over bytes in pieces that need not end at a row. This offset lets TakeSamples
    // go on in the middle of a row at its next call.
    std::uint64_t rowFilled = 0;       // bytes of the current row
    std::int32_t rowsDone = 0;         // rows of the image complete
    // One running total a sample for predictor 2. They return to zero at each row's end and at
    // each strip's start, because every row's differences begin afresh.
    std::uint8_t sums[kLargestSamples] = {};
    std::uint32_t strip = 0;
};

// TIFFWriteStart fills this, TIFFWriteContinue advances it strip by strip, and TIFFWriteFinish
// turns it into the directory. Offsets and byteCounts grow together and have one count entry a
// strip.
struct TIFFWriteState {
    bool bigEndian = false;
    std::uint32_t compression = 1;
    std::uint32_t samples = 1;
    std::uint32_t photometric = 1;
    std::uint32_t bits = 8;
    std::uint32_t rowsPerStrip = 1;
    std::uint64_t rowBytes = 0;        // one row as the host delivers it
    // WriteBytes advances this count itself, and strip offsets, alignment and the directory's
    // place are all taken from it. A write that went around WriteBytes would make every later
    // offset wrong.
    std::uint64_t position = 0;        // where the next byte goes
    std::uint64_t xResolutionAt = 0;
    std::uint64_t yResolutionAt = 0;
    TiffArray offsets;                 // of the strips, with room for `capacity`
    TiffArray byteCounts;
    std::uint32_t capacity = 0;
    std::int32_t rowsLeft = 0;
    std::int32_t rowsInStrip = 0;
};

struct TIFFContext : ModuleContext {
    HANDLE file = nullptr;
    TIFFReadState read;
    TIFFWriteState write;
    std::uint8_t* stripBuffer = nullptr;
    std::uint8_t* work = nullptr;
    LzwDecodeBlocks lzwRead;   // the current LZW strip's, read or written
    LzwEncodeBlocks lzwWrite;
};

TIFFContext& Tiff(ModuleContext& context) { return static_cast<TIFFContext&>(context); }

// ---- Memory: the module's own blocks from the host's buffer suite --------------------------

void* TiffAllocate(TIFFContext& context, std::uint64_t size, std::int16_t error = kTiffNoMemory) {
    // The host's allocator takes a signed 32-bit size, so a larger 64-bit product is refused
    // before the cast could cut it to a small block. Callers get a block or a raised error, never
    // null.
    void* block = nullptr;
    if (size > 0x7FFFFFF0u || PointerBufferAllocate(context.record, static_cast<std::int32_t>(size), &block))
        mf::RaiseError(error, 0);
    return block;
}

// Takes the pointer by reference and nulls it, so that several paths may release the same field:
// the end of the strips, a failure handler and the finish selector. It hands null on too, as
// ReadArray does for a first array.
template <class T>
void TiffRelease(TIFFContext& context, T*& block) {
    PointerBufferRelease(context.record, block);
    block = nullptr;
}

void ReleaseLzwBlocks(TIFFContext& context) {
    LzwDecodeBlocks& read = context.lzwRead;
    TiffRelease(context, read.input);
    TiffRelease(context, read.window);
    TiffRelease(context, read.entries);
    LzwEncodeBlocks& write = context.lzwWrite;
    TiffRelease(context, write.output);
    TiffRelease(context, write.hash);
    TiffRelease(context, write.used);
    write.live = kLzwHashUnknown;
}

// Reading and writing share this cleanup, so it covers the blocks of both states. Capacity returns
// to 0 with the strip arrays, otherwise AddStrip would take the released arrays as having room.
void ReleaseReadBlocks(TIFFContext& context) {
    TIFFReadState& read = context.read;
    TiffRelease(context, read.bitsPerSample.values);
    TiffRelease(context, read.stripOffsets.values);
    TiffRelease(context, read.stripByteCounts.values);
    TiffRelease(context, read.colorMap.values);
    TiffRelease(context, context.stripBuffer);
    TiffRelease(context, context.work);
    TiffRelease(context, context.write.offsets.values);
    TiffRelease(context, context.write.byteCounts.values);
    context.write.capacity = 0;
    ReleaseLzwBlocks(context);
}

// ---- The file ---------------------------------------------------------------------------

void RaiseIf(std::int16_t error) {
    if (error) mf::RaiseError(error, 0);
}

// The limit is the length TIFFReadStart stored, so that must be set before the first seek. An
// offset equal to the length passes, and the read after it then comes up short and raises its own
// error.
void SeekTo(TIFFContext& context, std::uint64_t offset, std::int16_t pastEnd) {
    if (offset > context.read.fileLength) mf::RaiseError(pastEnd, 0);
    RaiseIf(SetFilePosition(context.file, kFileSeekFromStart, static_cast<std::int32_t>(offset)));
}

// Reads exactly `count` bytes; a file that ends first raises `shortError`.
void ReadExactly(TIFFContext& context, void* into, std::int32_t count, std::int16_t shortError) {
    std::int32_t moved = count;
    RaiseIf(ReadFileBytes(context.file, &moved, into));
    if (moved < count) mf::RaiseError(shortError, 0);
}

// Up to `count` bytes; answers how many were read.
std::int32_t ReadSome(TIFFContext& context, void* into, std::int32_t count) {
    std::int32_t moved = count;
    RaiseIf(ReadFileBytes(context.file, &moved, into));
    return moved;
}

std::uint16_t Get16(const std::uint8_t* p, bool big) {
    return static_cast<std::uint16_t>(big ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}
std::uint32_t Get32(const std::uint8_t* p, bool big) {
    return big ? std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]
               : std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// ---- The directory ----------------------------------------------------------------------

struct TiffEntry {
    // The four value bytes stay as they stand in the file, because their meaning depends on type
    // and count: one or two SHORTs, a LONG, plain bytes, or an offset to data elsewhere.
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint8_t value[4] = {};
};

// The single SHORT or LONG value of an entry: a SHORT sits in the first two
// bytes of the value field, in the file's byte order.
std::uint32_t SingleValue(const TiffEntry& entry, bool big) {
    return entry.type == kTypeShort ? Get16(entry.value, big) : Get32(entry.value, big);
}

void Require(bool condition) {
    if (!condition) mf::RaiseError(kTiffInvalidDirectory, 0);
}

std::uint32_t ShortOrLong(const TiffEntry& entry, bool big) {
    Require((entry.type == kTypeShort || entry.type == kTypeLong) && entry.count == 1);
    return SingleValue(entry, big);
}

std::uint32_t OneShort(const TiffEntry& entry, bool big) {
    Require(entry.type == kTypeShort && entry.count == 1);
    return Get16(entry.value, big);
}

// An array of SHORTs or LONGs: in the value field when it fits (two SHORTs or
// one LONG), else at the offset, which must lie with all its values inside
// the file.
void ReadArray(TIFFContext& context, const TiffEntry& entry, bool allowLong, TiffArray& array) {
    // An entry that occurs twice replaces its earlier array. The count is set to 0 at the start
    // and given its value after the last element is stored, so it does not cover elements that
    // were not read.
    const bool big = context.read.bigEndian;
    Require(entry.type == kTypeShort || (allowLong && entry.type == kTypeLong));
    Require(entry.count > 0);
    const std::uint32_t size = entry.type == kTypeShort ? 2 : 4;
    // The product is taken in 64 bits, since a count near 4 billion times 4 would wrap in 32 and
    // pass the length check. Two SHORTs make 4 bytes and stay in the value field; three make 6 and
    // are read from the offset.
    const std::uint64_t bytes = std::uint64_t{entry.count} * size;
    TiffRelease(context, array.values);
    array.count = 0;
    const std::uint8_t* from = entry.value;
    std::uint8_t* read = nullptr;
    if (bytes > 4) {
        const std::uint64_t offset = Get32(entry.value, big);
        Require(offset + bytes <= context.read.fileLength);
        read = static_cast<std::uint8_t*>(TiffAllocate(context, bytes));
        SeekTo(context, offset, kTiffInvalidDirectory);
        ReadExactly(context, read, static_cast<std::int32_t>(bytes), kTiffInvalidDirectory);
        from = read;
    }
    array.values = static_cast<std::uint32_t*>(TiffAllocate(context, std::uint64_t{entry.count} * 4));
    for (std::uint32_t i = 0; i < entry.count; ++i)
        array.values[i] = size == 2 ? Get16(from + 2 * i, big) : Get32(from + 4 * i, big);
    array.count = entry.count;
    TiffRelease(context, read);
}

// A rational at the entry's offset, in 16.16 dots per inch.
std::int32_t ReadResolution(TIFFContext& context, const TiffEntry& entry) {
    const bool big = context.read.bigEndian;
    const std::uint64_t offset = Get32(entry.value, big);
    Require(offset + 8 <= context.read.fileLength);
    std::uint8_t bytes[8];
    SeekTo(context, offset, kTiffInvalidDirectory);
    ReadExactly(context, bytes, 8, kTiffInvalidDirectory);
    std::uint64_t numerator = Get32(bytes, big);
    std::uint64_t denominator = Get32(bytes + 4, big);
    // Unit 3 counts dots per centimetre, and an inch is 2.54 cm, or 127/50. For 118/1 this gives
    // 14,986/50, which the division below turns into 19,642,449, about 299.7 dpi in 16.16.
    if (context.read.resolutionUnit == 3) {
        numerator *= 127;
        denominator *= 50;
    }
    // Kept in 32 bits as the fields are; the shifts keep the quotient's precision.
    numerator &= 0xFFFFFFFFu;
    denominator &= 0xFFFFFFFFu;
    // The quotient needs a factor of 65,536. As many of its 16 places as fit go into the numerator
    // and the rest come off the denominator: 300/1 shifts all 16 and gives 19,660,800, while a
    // numerator with its top bit set shifts none.
    int places = 0;
    while (places < 16 && numerator && !(numerator & 0x80000000u)) {
        numerator <<= 1;
        ++places;
    }
    // A zero numerator skips the loop, so this keeps the denominator whole and the result is 0
    // rather than the 72 dpi fallback.
    if (!numerator) places = 16;
    denominator >>= 16 - places;
    // A denominator that shifts to nothing has no quotient: 72 dpi.
    if (!denominator) return kFormatResolution72;
    const std::uint64_t quotient = numerator / denominator;
    return quotient > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(quotient);
}

void ReadImageResources(TIFFContext& context, const TiffEntry& entry) {
    if (entry.type != kTypeByte) return;
    FormatRecord& record = *context.record;
    const bool big = context.read.bigEndian;
    // Up to 4 bytes lie in the entry itself and need no offset. A longer block is checked against
    // the file's length before the handle is made, so a false count cannot ask for a huge
    // allocation.
    const std::uint64_t count = entry.count;
    const std::uint64_t offset = count > 4 ? Get32(entry.value, big) : 0;
    Require(count <= 4 || offset + count <= context.read.fileLength);
    FormatHandle handle = HandleNew(&record, static_cast<std::int32_t>(count));
    char* bytes = HandleLock(&record, handle, false);
    if (!bytes) {
        if (handle) HandleDispose(&record, handle);
        mf::RaiseError(kTiffNoMemory, 0);
    }
    // The host's record owns the handle from here on. Any earlier block goes first, and the new
    // one is stored before its bytes are read, so that a failed read leaves it with the record
    // instead of lost.
    if (record.imageRsrcData) HandleDispose(&record, record.imageRsrcData);
    record.imageRsrcData = handle;
    record.imageRsrcSize = static_cast<std::int32_t>(count);
    if (count <= 4) {
        std::memcpy(bytes, entry.value, static_cast<std::size_t>(count));
        return;
    }
    SeekTo(context, offset, kTiffInvalidDirectory);
    ReadExactly(context, bytes, static_cast<std::int32_t>(count), kTiffInvalidDirectory);
}

// Acts on the tags the reader uses and skips every other one. It stores values with little
// checking beyond type and count, since checks that need several entries must wait for Validate
// and Classify.
void HandleEntry(TIFFContext& context, const TiffEntry& entry) {
    TIFFReadState& read = context.read;
    const bool big = read.bigEndian;
    switch (entry.tag) {
        case 256:
        case 257: {
            const std::uint32_t value = ShortOrLong(entry, big);
            // A side the host cannot hold is refused, never cut to 16 bits.
            Require(value >= 1 && value <= static_cast<std::uint32_t>(kLargestSide));
            if (entry.tag == 256) {
                read.width = static_cast<std::int32_t>(value);
                read.widthGiven = true;
            } else {
                read.length = static_cast<std::int32_t>(value);
                read.lengthGiven = true;
            }
            break;
        }
        case 258: ReadArray(context, entry, false, read.bitsPerSample); break;
        case 259: read.compression = OneShort(entry, big); break;
        case 262: read.photometric = OneShort(entry, big); break;
        case 273: ReadArray(context, entry, true, read.stripOffsets); break;
        case 274: read.orientation = SingleValue(entry, big) & 0xFFFF; break;
        case 277: read.samples = OneShort(entry, big); break;
        // Zero is refused at once because Validate divides by this value to find how many strips
        // the image needs.
        case 278:
            read.rowsPerStrip = ShortOrLong(entry, big);
            Require(read.rowsPerStrip > 0);
            read.rowsPerStripGiven = true;
            break;
        case 279: ReadArray(context, entry, true, read.stripByteCounts); break;
        case 282: read.hRes = ReadResolution(context, entry); break;
        case 283: read.vRes = ReadResolution(context, entry); break;
        case 284: read.planar = OneShort(entry, big); break;
        // The value must be in place before entries 282 and 283 are handled, because
        // ReadResolution converts with it. ReadDirectory sees to that with its first pass.
        case 296: read.resolutionUnit = SingleValue(entry, big) & 0xFFFF; break;
        case 317: read.predictor = OneShort(entry, big); break;
        case 320: {
            Require(entry.type == kTypeShort);
            ReadArray(context, entry, false, read.colorMap);
            break;
        }
        case 34377: ReadImageResources(context, entry); break;
        default: break;
    }
}

void ReadDirectory(TIFFContext& context) {
    TIFFReadState& read = context.read;
    std::uint8_t header[8];
    SeekTo(context, 0, kTiffInvalidHeader);
    ReadExactly(context, header, 8, kTiffInvalidHeader);
    // Both marks consist of one byte twice, "II" or "MM", so this fixed low-byte-first read
    // recognises them before the file's order is known. Every later field goes through Get16 or
    // Get32 with bigEndian.
    const std::uint16_t order = static_cast<std::uint16_t>(header[0] | header[1] << 8);
    if (order != 0x4949 && order != 0x4D4D) mf::RaiseError(kTiffInvalidHeader, 0);
    read.bigEndian = order == 0x4D4D;
    if (Get16(header + 2, read.bigEndian) != 42) mf::RaiseError(kTiffInvalidHeader, 0);
    const std::uint64_t directory = Get32(header + 4, read.bigEndian);
    if (directory + 2 > read.fileLength) mf::RaiseError(kTiffInvalidHeader, 0);
    SeekTo(context, directory, kTiffInvalidHeader);
    std::uint8_t countBytes[2];
    ReadExactly(context, countBytes, 2, kTiffInvalidHeader);
    // An entry takes 12 bytes after the 2-byte count: 10 entries at directory offset 8 need a file
    // of at least 130 bytes. Checking the whole table now stops a false count before the loops
    // run.
    const std::uint32_t entries = Get16(countBytes, read.bigEndian);
    Require(directory + 2 + std::uint64_t{entries} * 12 <= read.fileLength);
    // Two passes over the entries, read one at a time (the arrays move the
    // file position): the resolution unit first, so that the resolutions
    // read after it wherever the entries stand; then everything else.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t i = 0; i < entries; ++i) {
            std::uint8_t bytes[12];
            SeekTo(context, directory + 2 + std::uint64_t{i} * 12, kTiffInvalidDirectory);
            ReadExactly(context, bytes, 12, kTiffInvalidDirectory);
            TiffEntry entry;
            entry.tag = Get16(bytes, read.bigEndian);
            entry.type = Get16(bytes + 2, read.bigEndian);
            entry.count = Get32(bytes + 4, read.bigEndian);
            std::memcpy(entry.value, bytes + 8, 4);
            // The two sides agree in pass 0 for tag 296 alone and in pass 1 for all other tags, so
            // each entry is handled exactly once.
            if ((pass == 0) == (entry.tag == 296)) HandleEntry(context, entry);
        }
    }
}

// ---- Validation and classification -----------------------------------------------------

void Validate(TIFFContext& context) {
    // Checks the entries against each other once all are known, because the directory may hold
    // them in any order. Classify and the strip code index the arrays without further tests and
    // rely on the counts established here.
    TIFFReadState& read = context.read;
    if (!read.widthGiven || !read.lengthGiven || !read.stripOffsets.values) mf::RaiseError(kTiffInvalidHeader, 0);
    switch (read.compression) {
        case 1:
        case 2:
        case 32773: break;
        case 5:
            if (kVariant.lzw) break;
            [[fallthrough]];
        case 3:
        case 4: mf::RaiseError(kTiffUnsupportedCompression, 0);
        default: mf::RaiseError(kTiffUnknownCompression, 0);
    }
    if (read.photometric > 5) mf::RaiseError(kTiffInvalidPhotometry, 0);
    if (read.predictor != 1 && read.predictor != 2) mf::RaiseError(kTiffInvalidPredictor, 0);
    // More samples than the host takes would overrun the sums and the rows.
    if (read.samples < 1 || read.samples > static_cast<std::uint32_t>(kLargestSamples))
        mf::RaiseError(kTiffInvalidHeader, 0);
    // An absent entry 258 means one bit a sample. The array made here has a single value, so a
    // file with several samples and no such entry fails the count check that follows.
    if (!read.bitsPerSample.values) {
        read.bitsPerSample.values = static_cast<std::uint32_t*>(TiffAllocate(context, 4));
        read.bitsPerSample.values[0] = 1;
        read.bitsPerSample.count = 1;
    }
    // Every sample needs its bits, and every strip its offset and count.
    Require(read.bitsPerSample.count >= read.samples);
    if (read.stripByteCounts.values) Require(read.stripByteCounts.count >= read.stripOffsets.count);
    // Rounded up: 100 rows at 30 a strip need (100 + 29) / 30 = 4 offsets. The sum is in 64 bits
    // because rowsPerStrip may be any nonzero 32-bit value from the file.
    const std::uint64_t rowsPerStrip = read.rowsPerStripGiven ? read.rowsPerStrip : read.length;
    const std::uint64_t stripsNeeded = (read.length + rowsPerStrip - 1) / rowsPerStrip;
    Require(read.stripOffsets.count >= stripsNeeded);
    // Separate planes are not read as interleaved pixels.
    Require(read.planar == 1 || read.samples == 1);
}

// Picks the kind first and then checks depth and photometry for that kind. It must follow
// Validate, which guarantees a bits value for each sample, and precede FillRecord, which takes its
// sizes from here.
void Classify(TIFFContext& context) {
    TIFFReadState& read = context.read;
    read.bits = read.bitsPerSample.values[0];
    auto allEight = [&] {
        for (std::uint32_t i = 0; i < read.samples; ++i)
            if (read.bitsPerSample.values[i] != 8) return false;
        return true;
    };
    if (read.samples == 1) {
        // One sample of one bit is bilevel whatever the photometry says, so a 1-bit palette image
        // reaches the bilevel case and is refused there for its photometry.
        read.kind = read.bits == 1 ? TiffKind::kBilevel : read.photometric == 3 ? TiffKind::kPalette : TiffKind::kGrayscale;
    } else {
        // Every file of several samples that is not photometry 5 is treated as RGB for now. The
        // case below then refuses those whose photometry is not 2.
        read.kind = read.photometric == 5 ? TiffKind::kCMYK : TiffKind::kRGB;
    }
    switch (read.kind) {
        case TiffKind::kBilevel:
            if (read.photometric > 1) mf::RaiseError(kTiffInvalidPhotometry, 0);
            break;
        case TiffKind::kGrayscale:
            if (read.bits != 4 && read.bits != 8) mf::RaiseError(kTiffUnsupportedDepth, 0);
            if (read.photometric > 1) mf::RaiseError(kTiffInvalidPhotometry, 0);
            break;
        case TiffKind::kPalette:
            if (read.bits != 4 && read.bits != 8) mf::RaiseError(kTiffUnsupportedDepth, 0);
            // The map holds three tables of 2^bits values each: 48 values for 4 bits and 768 for
            // 8. FillRecord indexes all three by this rule, so a count of another size would lead
            // it past the array.
            if (!read.colorMap.values || read.colorMap.count != 3u << read.bits) mf::RaiseError(kTiffInvalidHeader, 0);
            break;
        case TiffKind::kRGB:
            if (read.samples < 3) mf::RaiseError(kTiffInvalidHeader, 0);
            if (!allEight()) mf::RaiseError(kTiffUnsupportedDepth, 0);
            if (read.photometric != 2) mf::RaiseError(kTiffInvalidPhotometry, 0);
            break;
        default:
            if (read.samples < 4) mf::RaiseError(kTiffInvalidHeader, 0);
            if (!allEight()) mf::RaiseError(kTiffUnsupportedDepth, 0);
            break;
    }
    // Rounds bits up to whole bytes: 10 bilevel columns give (10 - 1) / 8 + 1 = 2. The subtraction
    // cannot wrap, as width, samples and bits are all at least 1 by now.
    read.rowBytes = (std::uint64_t{read.bits} * static_cast<std::uint32_t>(read.width) * read.samples - 1) / 8 + 1;
    read.imageBytes = read.rowBytes * static_cast<std::uint32_t>(read.length);
}

// ---- Read start ------------------------------------------------------------------------

void FillRecord(TIFFContext& context) {
    FormatRecord& record = *context.record;
    TIFFReadState& read = context.read;
    record.imageSize.v = static_cast<std::int16_t>(read.length);
    record.imageSize.h = static_cast<std::int16_t>(read.width);
    // Cutting the value to the image's length bounds the strip buffer, and makes it small enough
    // for the signed row count in TIFFReadContinue.
    if (!read.rowsPerStripGiven || read.rowsPerStrip > static_cast<std::uint32_t>(read.length))
        read.rowsPerStrip = static_cast<std::uint32_t>(read.length);
    // The rectangle starts empty at the edge where the first strip belongs, the bottom for
    // orientation 4 and the top otherwise. TIFFReadContinue moves it by one strip before each
    // decode.
    const std::int16_t start = static_cast<std::int16_t>(read.orientation == 4 ? read.length : 0);
    record.theRect = {start, 0, start, static_cast<std::int16_t>(read.width)};
    record.planes = 1;
    record.loPlane = record.hiPlane = 0;
    record.colBytes = 1;
    record.planeBytes = 1;
    switch (read.kind) {
        case TiffKind::kBilevel:
            record.imageMode = kFormatModeBitmap;
            record.depth = 1;
            break;
        case TiffKind::kGrayscale:
        case TiffKind::kPalette:
            record.imageMode = read.kind == TiffKind::kPalette ? kFormatModeIndexed : kFormatModeGrayscale;
            record.depth = static_cast<std::int16_t>(read.bits);
            if (read.kind == TiffKind::kPalette) {
                // The map stores all reds, then all greens, then all blues, in 16 bits each. With
                // 4 bits, colour 5 takes values 5, 21 and 37, and the high byte of each goes into
                // the table.
                const std::uint32_t entries = 1u << read.bits;
                for (std::uint32_t i = 0; i < entries; ++i) {
                    record.redLUT[i] = static_cast<std::uint8_t>(read.colorMap.values[i] >> 8);
                    record.greenLUT[i] = static_cast<std::uint8_t>(read.colorMap.values[entries + i] >> 8);
                    record.blueLUT[i] = static_cast<std::uint8_t>(read.colorMap.values[2 * entries + i] >> 8);
                }
            }
            break;
        default:
            record.imageMode = read.kind == TiffKind::kRGB ? kFormatModeRGB : kFormatModeCMYK;
            record.depth = 8;
            // Samples beyond the three or four colours are passed on as further planes. All are
            // interleaved in the buffer, so the step from one pixel to the next equals the sample
            // count.
            record.planes = static_cast<std::int16_t>(read.samples);
            record.hiPlane = static_cast<std::int16_t>(read.samples - 1);
            record.colBytes = static_cast<std::int16_t>(read.samples);
            break;
    }
    record.rowBytes = static_cast<std::int32_t>(read.rowBytes);
}

// Blocks a run left in the context belong to that run: when it failed, the
// host freed them with it, so a new run forgets them instead of releasing them.
void ForgetBlocksOfEarlierRuns(TIFFContext& context) {
    context.read = TIFFReadState{};
    context.write = TIFFWriteState{};
    context.stripBuffer = nullptr;
    context.work = nullptr;
    context.lzwRead = LzwDecodeBlocks{};
    context.lzwWrite = LzwEncodeBlocks{};
}

void TIFFReadStart(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    FormatRecord& record = *context.record;
    ForgetBlocksOfEarlierRuns(context);
    context.file = record.dataFork;
    record.data = nullptr;
    // The first function does the work and the second runs when it raises. The handler releases
    // the blocks, clears the host's data pointer and raises the same error again for the caller's
    // frame.
    mf::RGuarded(
        [&] {
            std::int32_t length = 0;
            RaiseIf(GetFileLength(context.file, &length));
            context.read.fileLength = static_cast<std::uint32_t>(length);
            // The four steps build on each other: entries, checks between them, derived sizes,
            // then the host's record. FillRecord also cuts rowsPerStrip, so the strip buffer can
            // be sized only after it.
            ReadDirectory(context);
            Validate(context);
            Classify(context);
            FillRecord(context);
            TIFFReadState& read = context.read;
            context.stripBuffer = static_cast<std::uint8_t*>(
                TiffAllocate(context, read.rowBytes * read.rowsPerStrip, kTiffStripBufferFailed));
            record.data = context.stripBuffer;
            // The host walks a bottom-up strip backwards through the buffer, so its row step is
            // negative. read.rowBytes stays positive, because TakeSamples still fills rows in file
            // order.
            if (read.orientation == 4) record.rowBytes = -record.rowBytes;
            record.imageHRes = read.hRes;
            record.imageVRes = read.vRes;
            read.strip = 0;
        },
        [&](mf::RFailureFrame& frame) {
            ReleaseReadBlocks(context);
            record.data = nullptr;
            mf::RaiseError(frame.error, frame.message);
        });
}

// ---- Strips ------------------------------------------------------------------------------

// Takes decoded bytes into the strip's rows; answers the bytes taken (fewer
// than given once the strip's rows are complete).
std::int32_t TakeSamples(TIFFContext& context, const std::uint8_t* bytes, std::int32_t count) {
    // Every decoder ends here, so inversion, differencing and row counting are done in one place.
    // A call may begin and end anywhere in a row, since rowFilled, rowsFilled and sums carry the
    // position over to the next call.
    TIFFReadState& read = context.read;
    const bool invert = (read.kind == TiffKind::kBilevel && read.photometric == 1) ||
                        (read.kind == TiffKind::kGrayscale && read.photometric == 0);
    const bool perSample = read.kind == TiffKind::kRGB || read.kind == TiffKind::kCMYK;
    // Bytes that need no change are copied a row piece at a time. Inversion and predictor 2 need
    // the loop over single bytes.
    const bool plain = !invert && read.predictor != 2;
    std::int32_t taken = 0;
    while (taken < count && read.rowsFilled < read.rowsInStrip) {
        std::uint8_t* row = context.stripBuffer + static_cast<std::uint64_t>(read.rowsFilled) * read.rowBytes;
        // No piece crosses a row's end, because the totals must be cleared and progress reported
        // there. With 100-byte rows, 30 bytes present and 250 given, the pieces are 70, 100 and
        // 80.
        const std::uint64_t rowLeft = read.rowBytes - read.rowFilled;
        const std::uint64_t given = static_cast<std::uint64_t>(count - taken);
        const std::uint64_t n = given < rowLeft ? given : rowLeft;
        if (plain) {
            std::memcpy(row + read.rowFilled, bytes + taken, static_cast<std::size_t>(n));
        } else {
            for (std::uint64_t i = 0; i < n; ++i) {
                std::uint8_t value = bytes[taken + static_cast<std::int64_t>(i)];
                if (invert) value = static_cast<std::uint8_t>(~value);
                if (read.predictor == 2) {
                    // In interleaved rows each byte adds to the total of its own sample. With 3
                    // samples, byte 4 of a row belongs to total 1, as 4 % 3 = 1.
                    std::uint8_t& sum = read.sums[perSample ? (read.rowFilled + i) % read.samples : 0];
                    sum = static_cast<std::uint8_t>(sum + value);
                    value = sum;
                }
                row[read.rowFilled + i] = value;
            }
        }
        taken += static_cast<std::int32_t>(n);
        read.rowFilled += n;
        if (read.rowFilled == read.rowBytes) {
            read.rowFilled = 0;
            // A difference refers to the pixel on its left, and a row's first pixel has none.
            // Totals carried over would shift every value of the next row.
            std::memset(read.sums, 0, sizeof read.sums);
            ++read.rowsFilled;
            ++read.rowsDone;
            ProgressWithAbort(context.record, read.rowsDone, read.length);
        }
    }
    return taken;
}

// Copies through the work block instead of straight into the strip, so that inversion and the
// predictor apply here too. It ends when the limit is used up or the strip's rows are complete,
// and surplus file bytes are ignored.
void ReadUncompressed(TIFFContext& context, std::uint64_t limit) {
    std::int32_t kept = 0;
    while (limit > 0 && context.read.rowsFilled < context.read.rowsInStrip) {
        const std::int32_t room = kUncompressedChunk - kept;
        const std::int32_t want = limit < static_cast<std::uint64_t>(room) ? static_cast<std::int32_t>(limit) : room;
        if (ReadSome(context, context.work + kept, want) < want) mf::RaiseError(kTiffUncompressedCorrupted, 0);
        limit -= static_cast<std::uint64_t>(want);
        const std::int32_t have = kept + want;
        const std::int32_t taken = TakeSamples(context, context.work, have);
        // TakeSamples leaves bytes over only when the rows are complete, which also ends the loop,
        // so each new read starts with kept at 0.
        kept = have - taken;
        MoveBytes(context.work + taken, context.work, kept);
    }
}

void ReadPackBits(TIFFContext& context, std::uint64_t limit) {
    std::int32_t used = 0;
    // Passes the decoded bytes on and moves what was not taken to the front. MoveBytes takes the
    // source first and the destination second.
    auto flush = [&] {
        const std::int32_t taken = TakeSamples(context, context.work, used);
        used -= taken;
        MoveBytes(context.work + taken, context.work, used);
    };
    while (limit > 0 && context.read.rowsFilled < context.read.rowsInStrip) {
        // One packet decodes to at most 128 bytes, so the buffer is emptied while a whole packet
        // still fits. rowsFilled changes only in a flush, which means the loop may decode past the
        // strip's last row; those bytes are not taken.
        if (kPackBitsBuffer - used <= 128) flush();
        std::uint8_t countByte = 0;
        if (ReadSome(context, &countByte, 1) < 1) break;  // the file ends: the strip ends quietly
        // The count byte is signed. 0 to 127 is followed by that many bytes and one more to copy;
        // -1 to -127 repeats the next byte 1 - n times, so 0xFE (-2) gives three copies; -128 is
        // skipped.
        const auto n = static_cast<std::int8_t>(countByte);
        if (n >= 0) {
            if (ReadSome(context, context.work + used, n + 1) < n + 1) mf::RaiseError(kTiffPackBitsCorrupted, 0);
            used += n + 1;
            // A literal packet uses its count byte and n + 1 data bytes: n = 2 uses 4. The test
            // keeps the unsigned limit from wrapping when a packet runs past the end of the
            // strip's count.
            limit = limit > static_cast<std::uint64_t>(n + 2) ? limit - static_cast<std::uint64_t>(n + 2) : 0;
        } else if (n != -128) {
            std::uint8_t value = 0;
            if (ReadSome(context, &value, 1) < 1) mf::RaiseError(kTiffPackBitsCorrupted, 0);
            std::memset(context.work + used, value, static_cast<std::size_t>(1 - n));
            used += 1 - n;
            limit = limit > 2 ? limit - 2 : 0;
        } else {
            limit -= 1;
        }
    }
    // Hands over what is still buffered when the limit or the file has ended. Bytes beyond the
    // strip's rows stay in the work block, and the next strip overwrites them.
    flush();
}

// An LZW strip through the codec: its bytes from the file, never more than
// `limit`, its decoded bytes into the rows. The codec's blocks are made at the
// first LZW strip and kept for the read (released with the strip buffer):
// blocks made and freed for every strip cost the host's allocator fresh pages
// each time. Only a build with LZW has a body (and links the codec).
void ReadLzw(TIFFContext& context, std::uint64_t limit) {
    // This function is no template, so a build without LZW still compiles the discarded branch and
    // needs the codec's declarations. The branch makes no reference that the linker would have to
    // resolve.
    if constexpr (kVariant.lzw) {
        struct FileSource final : LzwSource {
            TIFFContext& context;
            explicit FileSource(TIFFContext& c) : context(c) {}
            std::int32_t Read(std::uint8_t* into, std::int32_t count) override { return ReadSome(context, into, count); }
        };
        struct RowSink final : LzwSink {
            TIFFContext& context;
            explicit RowSink(TIFFContext& c) : context(c) {}
            std::int32_t Take(const std::uint8_t* bytes, std::int32_t count) override {
                return TakeSamples(context, bytes, count);
            }
        };
        LzwDecodeBlocks& blocks = context.lzwRead;
        if (!blocks.input) blocks.input = static_cast<std::uint8_t*>(TiffAllocate(context, kLzwInputBytes));
        if (!blocks.window) blocks.window = static_cast<std::uint8_t*>(TiffAllocate(context, kLzwWindowBytes));
        if (!blocks.entries)
            blocks.entries = static_cast<LzwEntry*>(
                TiffAllocate(context, sizeof(LzwEntry) * kLzwCodes, kTiffStripBufferFailed));
        // What the image may still receive: everything from this strip's first row on.
        const TIFFReadState& read = context.read;
        // Each earlier strip stands for rowsPerStrip full rows. With 100 rows, 30 a strip and 50
        // bytes a row, strip 3 has 4,500 bytes before it and may receive the last 500; a strip
        // that decodes to more raises kLzwOverflow.
        const std::uint64_t before = std::uint64_t{read.strip} * read.rowsPerStrip * read.rowBytes;
        const std::uint64_t left = read.imageBytes > before ? read.imageBytes - before : 0;
        FileSource source(context);
        RowSink sink(context);
        RaiseIf(LzwDecodeStrip(blocks, limit, left, source, sink));
    } else {
        (void)context;
        (void)limit;
    }
}

// Decodes one strip a call and leaves it in the buffer, with theRect naming its rows. It relies on
// theRect still holding the previous strip's rows, since the next position is computed from them.
void TIFFReadContinue(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    FormatRecord& record = *context.record;
    mf::RGuarded(
        [&] {
            TIFFReadState& read = context.read;
            const bool upward = read.orientation == 4;
            // The strips run upward or downward, so the end is the image's top or its bottom.
            // Offsets beyond those the image needs are left unread.
            const bool done = upward ? record.theRect.top <= 0 : record.theRect.bottom >= read.length;
            if (done || read.strip >= read.stripOffsets.count) {
                TiffRelease(context, context.stripBuffer);
                ReleaseLzwBlocks(context);
                record.data = nullptr;
                return;
            }
            const std::uint64_t offset = read.stripOffsets.values[read.strip];
            const std::uint64_t limit =
                read.stripByteCounts.values ? read.stripByteCounts.values[read.strip] : 3 * read.imageBytes;
            const std::int32_t rows = static_cast<std::int32_t>(read.rowsPerStrip);
            // Strips of an image with orientation 4 are placed from the bottom edge up. With 100
            // rows and 30 a strip, the rectangles cover rows 70 to 100, 40 to 70, 10 to 40 and 0
            // to 10.
            if (upward) {
                record.theRect.bottom = record.theRect.top;
                record.theRect.top = static_cast<std::int16_t>(record.theRect.bottom - rows > 0 ? record.theRect.bottom - rows : 0);
            } else {
                record.theRect.top = record.theRect.bottom;
                record.theRect.bottom =
                    static_cast<std::int16_t>(record.theRect.top + rows < read.length ? record.theRect.top + rows : read.length);
            }
            read.rowsInStrip = record.theRect.bottom - record.theRect.top;
            read.rowsFilled = 0;
            read.rowFilled = 0;
            std::memset(read.sums, 0, sizeof read.sums);
            // Rows the strip does not fill are clear, not the previous strip's.
            std::memset(context.stripBuffer, 0, static_cast<std::size_t>(read.rowBytes * read.rowsPerStrip));
            // The strip's last decoded row is the topmost one of a bottom-up image, so data points
            // there and the negative rowBytes leads back to the first. A last strip of 10 rows
            // starts at row 9 of the buffer.
            record.data = upward ? context.stripBuffer + static_cast<std::uint64_t>(read.rowsInStrip - 1) * read.rowBytes
                                 : context.stripBuffer;
            if (!context.work) context.work = static_cast<std::uint8_t*>(TiffAllocate(context, kUncompressedChunk));
            SeekTo(context, offset, kTiffUncompressedCorrupted);
            switch (read.compression) {
                case 1: ReadUncompressed(context, limit); break;
                case 32773: ReadPackBits(context, limit); break;
                case 5:
                    // Validation lets compression 5 through only in a build with LZW.
                    if (!kVariant.lzw) mf::RaiseError(kTiffUnsupportedCompression, 0);
                    ReadLzw(context, limit);
                    break;
                default: mf::RaiseError(kTiffUnsupportedCompression, 0);
            }
            // Advanced only after the strip has decoded, because ReadLzw uses the number to find
            // how many bytes come before this strip.
            ++read.strip;
        },
        [&](mf::RFailureFrame& frame) {
            ReleaseReadBlocks(context);
            record.data = nullptr;
            mf::RaiseError(frame.error, frame.message);
        });
}

// Repeats the cleanup that the last TIFFReadContinue partly did. This covers a read that stopped
// before its last strip, and also frees the directory arrays and the work block, which live until
// now.
void TIFFReadFinish(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    ReleaseReadBlocks(context);
    context.record->data = nullptr;
}

// ---- Options --------------------------------------------------------------------------------

constexpr int kRadioIntel = kTiffRadioIntel;
constexpr int kRadioMotorola = kTiffRadioMotorola;
// Byte 0 selects big-endian output when nonzero. Byte 1 asks for LZW, which TIFFWriteStart heeds
// only in a build that has it.
constexpr std::uint8_t kDefaultOptions[3] = {0, 1, 1};

INT_PTR TiffOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM parameter) {
    // The pointer is kept between messages because only WM_INITDIALOG receives it. It refers to
    // the caller's options block, so the dialog must be closed before that block goes, and two
    // such dialogs cannot run at once.
    static std::uint8_t* options = nullptr;
    switch (message) {
        case WM_INITDIALOG: {
            options = reinterpret_cast<std::uint8_t*>(parameter);
            CenterDialog(dialog);
            const int radio = options[0] ? kRadioMotorola : kRadioIntel;
            CheckRadioButton(dialog, kRadioIntel, kRadioMotorola, radio);
            SetFocus(GetDlgItem(dialog, radio));
            options[2] = 0;
            // FALSE tells Windows to keep the focus set above; TRUE would let it move the focus to
            // the default control.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                options[0] = IsDlgButtonChecked(dialog, kRadioMotorola) == BST_CHECKED ? 1 : 0;
                options[1] = 0;
                options[2] = 0;
                EndDialog(dialog, 1);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        default: return FALSE;
    }
}

void TIFFOptionsStart(ModuleContext& context) {
    FormatRecord& record = *context.record;
    record.data = nullptr;
    // A build without its dialog keeps no options record: nothing to do.
    if (!kVariant.showsOptions) return;
    if (!CheckBufferSuiteOrStop(context)) return;
    if (!MakeOptionsHandle(context, kDefaultOptions, 3)) return;
    auto* options = reinterpret_cast<std::uint8_t*>(HandleLock(&record, record.revertInfo, false));
    // Any answer but 1, the value OK passes to EndDialog, stops the selector. Cancel leaves the
    // byte order in the record as it was.
    if (ShowOptionsDialog(&record, TiffOptionsProc, reinterpret_cast<LPARAM>(options)) != 1)
        context.result = kFormatResultStopped;
}

void SetUp(ModuleContext& context) {
    context.defaultOptions = HandleNew(context.record, 3);
    if (char* bytes = HandleLock(context.record, context.defaultOptions, true)) std::memcpy(bytes, kDefaultOptions, 3);
}

void SetNoBudget(ModuleContext& context) { context.record->maxData = 0; }

// The estimate is one flat figure for every image, so it does not depend on size, mode or
// compression.
void TIFFEstimateStart(ModuleContext& context) {
    context.record->minDataBytes = context.record->maxDataBytes = 65536;
    context.record->data = nullptr;
}

void TIFFWritePrepare(ModuleContext& context) { context.record->maxData = 65536; }

// ---- Writing ------------------------------------------------------------------------------------

constexpr std::int16_t kTiffTooWide = 1099;
constexpr std::int32_t kWriterStripBytes = 49152;
// 16,384 columns of 3 samples make exactly the 49,152 bytes of kWriterStripBytes, the widest RGB
// row that still fits one strip of the usual size.
constexpr std::int32_t kWidestRGB = 16384;

void Put16(std::uint8_t* p, std::uint32_t v, bool big) {
    if (big) {
        p[0] = static_cast<std::uint8_t>(v >> 8);
        p[1] = static_cast<std::uint8_t>(v);
    } else {
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
    }
}
// The two halves trade places with the byte order, and Put16 orders the bytes within each.
// 0x12345678 is stored as 12 34 56 78 when big and as 78 56 34 12 when little.
void Put32(std::uint8_t* p, std::uint32_t v, bool big) {
    Put16(p + (big ? 0 : 2), v >> 16, big);
    Put16(p + (big ? 2 : 0), v & 0xFFFF, big);
}

// Every byte of the file passes through here. A short write counts as a full disk, and position
// moves only after the whole block is written, so it matches the file as long as no error was
// raised.
void WriteBytes(TIFFContext& context, const void* bytes, std::uint64_t count) {
    if (count > 0x7FFFFFFFu) mf::RaiseError(kFormatResultDiskFull, 0);
    std::int32_t moved = static_cast<std::int32_t>(count);
    RaiseIf(WriteFileBytes(context.file, &moved, bytes));
    if (static_cast<std::uint64_t>(moved) < count) mf::RaiseError(kFormatResultDiskFull, 0);
    context.write.position += count;
}

// The next even position: a 0 byte first when the position is odd.
std::uint64_t AlignEven(TIFFContext& context) {
    if (context.write.position & 1) {
        const std::uint8_t zero = 0;
        WriteBytes(context, &zero, 1);
    }
    return context.write.position;
}

// SHORTs or LONGs in the file's byte order.
void WriteValues(TIFFContext& context, const std::uint32_t* values, std::uint32_t count, bool shorts) {
    // 64 values of up to 4 bytes fill this buffer exactly, so the batch size and the buffer size
    // must change together.
    std::uint8_t bytes[256];
    const std::uint32_t size = shorts ? 2 : 4;
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint32_t n = count - done < 64 ? count - done : 64;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (shorts) Put16(bytes + 2 * i, values[done + i], context.write.bigEndian);
            else Put32(bytes + 4 * i, values[done + i], context.write.bigEndian);
        }
        WriteBytes(context, bytes, std::uint64_t{n} * size);
        done += n;
    }
}

// Called twice: at the start with directory 0 to reserve the 8 bytes, and at the end with the real
// offset. It sets position back to the file's start, so after the second call nothing more can be
// appended.
void WriteHeader(TIFFContext& context, std::uint32_t directory) {
    std::uint8_t header[8];
    header[0] = header[1] = context.write.bigEndian ? 'M' : 'I';
    Put16(header + 2, 42, context.write.bigEndian);
    Put32(header + 4, directory, context.write.bigEndian);
    RaiseIf(SetFilePosition(context.file, kFileSeekFromStart, 0));
    context.write.position = 0;
    WriteBytes(context, header, 8);
}

void WriteResolution(TIFFContext& context, std::int32_t resolution) {
    // The host's 16.16 value over 65,536 is the resolution as a rational: 72 dpi is 4,718,592 /
    // 65,536. No unit entry is written, so the standard's default of inches applies.
    const std::uint32_t values[2] = {static_cast<std::uint32_t>(resolution), 65536};
    WriteValues(context, values, 2, false);
}

// The rows a strip holds: 49,152 bytes' worth, less one above 2, at least 1.
std::uint32_t RowsPerStrip(std::uint32_t planes, std::uint32_t columns) {
    // Planes and columns must be nonzero, which TIFFWriteStart checks first. Three planes of 1,000
    // columns give 49,152 / 3,000 = 16 and so 15 rows. Bits are not considered, so strips of a
    // bitmap come out much smaller than the buffer.
    const std::uint32_t quotient = static_cast<std::uint32_t>(kWriterStripBytes / (std::uint64_t{planes} * columns));
    return quotient > 2 ? quotient - 1 : 1;
}

void NextStripRect(TIFFContext& context) {
    FormatRecord& record = *context.record;
    TIFFWriteState& write = context.write;
    // The last strip takes what is left: 100 rows at 48 a strip give 48, 48 and 4. With no rows
    // left the rectangle is empty and the data pointer is cleared, which marks the end of the
    // strips.
    write.rowsInStrip = static_cast<std::int32_t>(
        write.rowsLeft < static_cast<std::int32_t>(write.rowsPerStrip) ? write.rowsLeft : write.rowsPerStrip);
    record.theRect.top = record.theRect.bottom;
    record.theRect.bottom = static_cast<std::int16_t>(record.theRect.top + write.rowsInStrip);
    if (write.rowsInStrip == 0) record.data = nullptr;
}

// Wraps each write selector in the same cleanup. LendDefaultOptions runs before the failure frame
// exists, so an error raised by it would not pass through this handler.
template <class Body>
void GuardedWrite(TIFFContext& context, Body&& body) {
    LendDefaultOptions(context);
    mf::RGuarded(body, [&](mf::RFailureFrame& frame) {
        ReleaseReadBlocks(context);
        context.record->data = nullptr;
        mf::RaiseError(frame.error, frame.message);
    });
}

void TIFFWriteStart(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    FormatRecord& record = *context.record;
    record.data = nullptr;
    ForgetBlocksOfEarlierRuns(context);
    GuardedWrite(context, [&] {
        TIFFWriteState& write = context.write;
        const std::int32_t columns = record.imageSize.h;
        const std::int32_t rows = record.imageSize.v;
        // The values for bitmap and grayscale are those for which TakeSamples does not invert, so
        // the host's bytes go into the file unchanged and read back the same.
        switch (record.imageMode) {
            case kFormatModeBitmap: write.photometric = 0; break;
            case kFormatModeGrayscale: write.photometric = 1; break;
            case kFormatModeIndexed: write.photometric = 3; break;
            case kFormatModeRGB:
                if (columns > kWidestRGB) mf::RaiseError(kTiffTooWide, 0);
                write.photometric = 2;
                break;
            // The writer has no kind for CMYK and above: no file is better than an undefined one.
            default: mf::RaiseError(kFormatResultBadParameters, 0);
        }
        const bool rgb = record.imageMode == kFormatModeRGB;
        // A negative plane count or depth turns into a huge unsigned number in the cast, so the
        // upper limits in the check below refuse it as well.
        write.samples = rgb ? static_cast<std::uint32_t>(record.planes) : 1;
        write.bits = rgb ? 8 : static_cast<std::uint32_t>(record.depth);
        if (write.samples < 1 || write.samples > static_cast<std::uint32_t>(kLargestSamples) || write.bits < 1 ||
            write.bits > 8 || columns < 1 || rows < 1)
            mf::RaiseError(kFormatResultBadParameters, 0);
        record.loPlane = 0;
        record.hiPlane = static_cast<std::int16_t>(write.samples - 1);
        write.rowsPerStrip = RowsPerStrip(write.samples, static_cast<std::uint32_t>(columns));
        const std::uint8_t* options = reinterpret_cast<std::uint8_t*>(HandleLock(&record, record.revertInfo, false));
        write.bigEndian = options && options[0] != 0;
        write.compression = kVariant.lzw && options && options[1] != 0 ? 5 : 1;
        context.file = record.dataFork;
        // The directory's place is unknown until all strips are written, so its offset is 0 for
        // now and TIFFWriteFinish fills it in. The two resolutions follow at 8 and 16, and the
        // first strip begins at 24.
        WriteHeader(context, 0);
        write.xResolutionAt = AlignEven(context);
        WriteResolution(context, record.imageHRes);
        write.yResolutionAt = AlignEven(context);
        WriteResolution(context, record.imageVRes);
        write.rowBytes = (std::uint64_t{write.samples} * static_cast<std::uint32_t>(columns) * write.bits + 7) / 8;
        // At least one row, however wide: the host fills a whole strip.
        const std::uint64_t stripBytes = write.rowBytes * write.rowsPerStrip;
        // One row can exceed the usual size: 4 samples of 16,384 columns take 65,536 bytes.
        // RowsPerStrip then answers 1 and the buffer grows to hold that row.
        const std::uint64_t bufferBytes = stripBytes > kWriterStripBytes ? stripBytes : kWriterStripBytes;
        context.stripBuffer = static_cast<std::uint8_t*>(TiffAllocate(context, bufferBytes));
        // The host fills only the image's bits: the pad bits after a bitmap
        // row's last column would carry whatever the memory held into the file.
        std::memset(context.stripBuffer, 0, static_cast<std::size_t>(bufferBytes));
        write.rowsLeft = rows;
        AlignEven(context);
        record.theRect = {0, 0, 0, static_cast<std::int16_t>(columns)};
        // Set before NextStripRect, which clears the pointer again when there are no rows. The
        // empty rectangle above gives that function its starting edge at row 0.
        record.data = context.stripBuffer;
        NextStripRect(context);
        record.planeBytes = 1;
        record.colBytes = static_cast<std::int16_t>(write.samples);
        record.rowBytes = static_cast<std::int32_t>(write.rowBytes);
    });
}

// The strip's LZW code into the file. The codec's blocks are kept for the
// write, as for the read (ReadLzw). Only a build with LZW has a body (and
// links the codec).
void WriteLzw(TIFFContext& context, const std::uint8_t* bytes, std::uint64_t count) {
    if constexpr (kVariant.lzw) {
        struct FileWriter final : LzwWriter {
            TIFFContext& context;
            explicit FileWriter(TIFFContext& c) : context(c) {}
            void Write(const std::uint8_t* code, std::int32_t n) override {
                WriteBytes(context, code, static_cast<std::uint64_t>(n));
            }
        };
        LzwEncodeBlocks& blocks = context.lzwWrite;
        if (!blocks.output) blocks.output = static_cast<std::uint8_t*>(TiffAllocate(context, kLzwOutputBytes));
        if (!blocks.hash) {
            blocks.hash = static_cast<std::uint32_t*>(
                TiffAllocate(context, sizeof(std::uint32_t) * kLzwHashSlots, kTiffStripBufferFailed));
            // A new hash block holds arbitrary bytes. This value makes the encoder clear all slots
            // at its first strip, where afterwards it clears just those listed as used.
            blocks.live = kLzwHashUnknown;
        }
        if (!blocks.used)
            blocks.used = static_cast<std::uint16_t*>(
                TiffAllocate(context, sizeof(std::uint16_t) * kLzwCodes, kTiffStripBufferFailed));
        FileWriter writer(context);
        LzwEncodeStrip(blocks, bytes, count, writer);
    } else {
        (void)context;
        (void)bytes;
        (void)count;
    }
}

// One more entry in both strip arrays, growing them by 64.
void AddStrip(TIFFContext& context, std::uint32_t offset, std::uint32_t count) {
    TIFFWriteState& write = context.write;
    // Both arrays hold the same number of entries, so one capacity serves them both. It starts at
    // 0, which makes the first strip allocate 64 entries, and is raised only after both arrays
    // have grown.
    if (write.offsets.count == write.capacity) {
        const std::uint32_t capacity = write.capacity + 64;
        for (TiffArray* array : {&write.offsets, &write.byteCounts}) {
            auto* grown = static_cast<std::uint32_t*>(TiffAllocate(context, std::uint64_t{capacity} * 4));
            // The old values are copied before their block is released, and a first growth has
            // none to copy.
            if (array->count) MoveBytes(array->values, grown, static_cast<std::int32_t>(array->count * 4));
            TiffRelease(context, array->values);
            array->values = grown;
        }
        write.capacity = capacity;
    }
    write.offsets.values[write.offsets.count++] = offset;
    write.byteCounts.values[write.byteCounts.count++] = count;
}

// The host has filled the strip that the last NextStripRect described. This writes it, records
// where it went and describes the next one, so the first strip's rectangle comes from
// TIFFWriteStart.
void TIFFWriteContinue(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    FormatRecord& record = *context.record;
    GuardedWrite(context, [&] {
        TIFFWriteState& write = context.write;
        if (write.rowsLeft <= 0 || !context.stripBuffer) {
            record.data = nullptr;
            return;
        }
        const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(write.rowsInStrip)} * write.rowBytes;
        write.rowsLeft -= write.rowsInStrip;
        // The byte count is the distance position has moved, because the size of an LZW strip is
        // known only after encoding. Taking the start after the write, or the end after the
        // alignment, would record wrong values.
        const std::uint64_t start = write.position;
        if (write.compression == 5) WriteLzw(context, context.stripBuffer, bytes);
        else WriteBytes(context, context.stripBuffer, bytes);
        // The count is the strip's data; the pad byte that keeps the next
        // strip even is not part of it.
        AddStrip(context, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(write.position - start));
        AlignEven(context);
        ProgressWithAbort(&record, record.imageSize.v - write.rowsLeft, record.imageSize.v);
        NextStripRect(context);
    });
}

// The value stays in the machine's own order until TIFFWriteFinish stores the directory. There the
// type and count decide whether it is written as SHORTs, raw bytes or a LONG.
struct TiffOutEntry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::uint32_t value;  // a SHORT or LONG value, or an offset
};

// An array entry: inline when its values fit the 4-byte field (as readers
// expect), else written at the next even position and named by its offset.
TiffOutEntry ArrayEntry(TIFFContext& context, std::uint16_t tag, const std::uint32_t* values, std::uint32_t count,
                        bool shorts) {
    const std::uint16_t type = shorts ? kTypeShort : kTypeLong;
    // A count of one must be stored inline, because a reader takes the field of such an entry as
    // the value itself. ReadArray decides by the same rule of 4 bytes.
    if (count == 1) return {tag, type, 1, values[0]};
    if (shorts && count == 2) return {tag, type, 2, values[0] | values[1] << 16};  // packed below
    const std::uint32_t at = static_cast<std::uint32_t>(AlignEven(context));
    WriteValues(context, values, count, shorts);
    return {tag, type, count, at};
}

void TIFFWriteFinish(ModuleContext& base) {
    TIFFContext& context = Tiff(base);
    FormatRecord& record = *context.record;
    GuardedWrite(context, [&] {
        TIFFWriteState& write = context.write;
        record.data = nullptr;
        // A missing strip buffer means the run failed or was already finished, so no directory is
        // written for it.
        if (!context.stripBuffer) return;
        const bool rgb = write.photometric == 2;
        // At most 15 entries arise: twelve common ones, then 284, 338 and 34377 for RGB, or 320
        // and 34377 for a palette. Further tags need this array and the byte buffer below checked
        // together.
        TiffOutEntry entries[20];
        int n = 0;
        auto add = [&](TiffOutEntry entry) { entries[n++] = entry; };
        add({254, kTypeLong, 1, 0});
        add({256, kTypeShort, 1, static_cast<std::uint32_t>(record.imageSize.h)});
        add({257, kTypeShort, 1, static_cast<std::uint32_t>(record.imageSize.v)});
        std::uint32_t bits[kLargestSamples];
        for (std::uint32_t i = 0; i < write.samples; ++i) bits[i] = write.bits;
        add(rgb ? ArrayEntry(context, 258, bits, write.samples, true) : TiffOutEntry{258, kTypeShort, 1, write.bits});
        add({259, kTypeShort, 1, write.compression});
        add({262, kTypeShort, 1, write.photometric});
        std::uint32_t extra[kLargestSamples] = {};
        const std::uint32_t extras = rgb && write.samples > 3 ? write.samples - 3 : 0;
        // In the TIFF standard 1 marks associated alpha and 2 unassociated alpha. An image of 5
        // samples has two extras, {1, 2}, which ArrayEntry packs into the entry itself.
        for (std::uint32_t i = 0; i < extras; ++i) extra[i] = i == 0 ? 1 : 2;
        // Any values too long for the entry are written to the file here, but the entry is added
        // only after tag 320. Where the values lie does not matter; the order of the tags does.
        const TiffOutEntry extraEntry = extras ? ArrayEntry(context, 338, extra, extras, true) : TiffOutEntry{};
        add(ArrayEntry(context, 273, write.offsets.values, write.offsets.count, false));
        add({277, kTypeShort, 1, write.samples});
        // The largest possible value is 49,151, for one plane of one column, which still fits an
        // unsigned SHORT.
        add({278, kTypeShort, 1, write.rowsPerStrip});
        add(ArrayEntry(context, 279, write.byteCounts.values, write.byteCounts.count, false));
        add({282, 5, 1, static_cast<std::uint32_t>(write.xResolutionAt)});
        add({283, 5, 1, static_cast<std::uint32_t>(write.yResolutionAt)});
        if (rgb) add({284, kTypeShort, 1, 1});
        if (write.photometric == 3) {
            const std::uint32_t entriesPerTable = 1u << write.bits;
            const std::uint32_t at = static_cast<std::uint32_t>(AlignEven(context));
            const std::uint8_t* tables[3] = {record.redLUT, record.greenLUT, record.blueLUT};
            for (const std::uint8_t* table : tables) {
                std::uint32_t values[256];
                // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65,535 and 0
                // stays 0. FillRecord takes the high byte and so gets the original table back.
                for (std::uint32_t i = 0; i < entriesPerTable; ++i) values[i] = table[i] * 257u;
                WriteValues(context, values, entriesPerTable, true);
            }
            add({320, kTypeShort, 3 * entriesPerTable, at});
        }
        if (extras) add(extraEntry);
        const char* resources = record.imageRsrcData && record.imageRsrcSize > 0
                                    ? HandleLock(&record, record.imageRsrcData, false)
                                    : nullptr;
        if (resources) {
            const std::uint32_t size = static_cast<std::uint32_t>(record.imageRsrcSize);
            std::uint32_t value = 0;
            // Up to 4 bytes are held in the value with their order in memory kept. The directory
            // loop copies them out the same way, since swapping plain bytes for a big-endian file
            // would reverse them.
            if (size <= 4) {
                std::memcpy(&value, resources, size);
            } else {
                value = static_cast<std::uint32_t>(AlignEven(context));
                WriteBytes(context, resources, size);
            }
            add({34377, kTypeByte, size, value});
        }
        // The directory, in ascending tag order as added.
        const std::uint32_t directory = static_cast<std::uint32_t>(AlignEven(context));
        // The size allows a 2-byte count, 20 entries of 12 bytes and a 4-byte offset of the next
        // directory. That offset stays zero, which marks this directory as the last.
        std::uint8_t bytes[2 + 20 * 12 + 4] = {};
        Put16(bytes, static_cast<std::uint32_t>(n), write.bigEndian);
        for (int i = 0; i < n; ++i) {
            std::uint8_t* at = bytes + 2 + 12 * i;
            const TiffOutEntry& e = entries[i];
            Put16(at, e.tag, write.bigEndian);
            Put16(at + 2, e.type, write.bigEndian);
            Put32(at + 4, e.count, write.bigEndian);
            if (e.type == kTypeShort && e.count <= 2) {
                // SHORTs sit in the first bytes of the field.
                Put16(at + 8, e.value & 0xFFFF, write.bigEndian);
                Put16(at + 10, e.count == 2 ? e.value >> 16 : 0, write.bigEndian);
            } else if (e.type == kTypeByte && e.count <= 4) {
                std::memcpy(at + 8, &e.value, 4);
            } else {
                // LONG values and all offsets come here, including those of SHORT arrays with more
                // than two values and of the rationals.
                Put32(at + 8, e.value, write.bigEndian);
            }
        }
        WriteBytes(context, bytes, 2 + 12 * static_cast<std::uint64_t>(n) + 4);
        // The header is rewritten last, once the directory is in the file. A write that fails
        // before this leaves the offset at 0 instead of pointing to an incomplete directory.
        WriteHeader(context, directory);
        ReleaseReadBlocks(context);
    });
}

// The range matches the strings in kTiffOwn. Other codes raised here, such as -1 or kTiffTooWide,
// have no string in that table and so are not claimed as messages.
bool IsTiffMessage(std::int16_t code) { return code == kTiffNoMemory || (code >= 16385 && code <= 16395); }

constexpr FrameModule MakeTiffModule() {
    // Starts from the frame's own module for TIFFContext and replaces individual handlers.
    // Selectors not assigned below keep whatever FrameModuleOf gave them.
    FrameModule module = FrameModuleOf<TIFFContext>();
    module.setUp = SetUp;
    module.handlers[kFormatSelectorReadPrepare] = FrameReadPrepare;
    module.handlers[kFormatSelectorReadStart] = TIFFReadStart;
    module.handlers[kFormatSelectorReadContinue] = TIFFReadContinue;
    module.handlers[kFormatSelectorReadFinish] = TIFFReadFinish;
    module.handlers[kFormatSelectorOptionsPrepare] = SetNoBudget;
    module.handlers[kFormatSelectorOptionsStart] = TIFFOptionsStart;
    module.handlers[kFormatSelectorEstimatePrepare] = SetNoBudget;
    module.handlers[kFormatSelectorEstimateStart] = TIFFEstimateStart;
    module.handlers[kFormatSelectorWritePrepare] = TIFFWritePrepare;
    module.handlers[kFormatSelectorWriteStart] = TIFFWriteStart;
    module.handlers[kFormatSelectorWriteContinue] = TIFFWriteContinue;
    module.handlers[kFormatSelectorWriteFinish] = TIFFWriteFinish;
    module.isMessageCode = IsTiffMessage;
    return module;
}

constexpr FrameModule kTiffModule = MakeTiffModule();

// ---- Resources ---------------------------------------------------------------------------------

constexpr std::int16_t kTiffChannels[16] = {1, 1, 1, 16, 16, 16, 16, 16, 16, 16};
constexpr auto kTiffPimi = MakePimi(tiff_build::kMenuName, 0x1F, kTiffChannels, "FsB8", tiff_build::kExtensions);
constexpr auto kTiffKind = MakeKind(tiff_build::kMenuName);

// The numbers of the error strings are the raised codes themselves, so a new code needs its
// constant, its string here and a place in the range of IsTiffMessage.
constexpr WinResourceEntry kTiffOwn[] = {
    PimiEntry(kTiffPimi),
    KindEntry(kTiffKind),
    MarkerEntry(),
    StringEntry(kFrameAboutString, tiff_build::kAboutText),
    StringEntry(kFrameCaptionString, tiff_build::kCaption),
    StringEntry(3, tiff_build::kCompressQuestion),
    StringEntry(kTiffNoMemory, "There is not enough memory to read or write the TIFF file."),
    StringEntry(16385, "Unsupported compression type"),
    StringEntry(16386, "Unknown compression type"),
    StringEntry(16387, "LZW Compressed image data corrupted"),
    StringEntry(16388, "Packbits Compressed image data corrupted"),
    StringEntry(16389, "Invalid TIFF Header"),
    StringEntry(16390, "Invalid Image File Directory"),
    StringEntry(16391, "Invalid Photometry"),
    StringEntry(16392, "Invalid Predictor"),
    StringEntry(16393, "Unsupported depth"),
    StringEntry(16394, "Uncompressed image data corrupted"),
    StringEntry(16395, "Invalid Data"),
    DialogEntry(kFrameOptionsDialog, tiff_build::kOptionsDialog),
};
constexpr auto kTiffResources = WithFrameResources(kTiffOwn);

}  // namespace

KESTRIN_PLUGIN_EXPORTS(kTiffModule, kTiffResources)
