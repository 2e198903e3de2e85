// VXBMP: Windows BMP files (the 14-byte file header and the 40-byte info
// header), 1, 4, 8 and 24 bits a pixel, uncompressed, RLE8 and RLE4. A module
// of plain result codes: nothing here raises.
//
// What the file claims is checked before it is used: sizes, bits,
// compression and colours used are refused with -19 when they fall outside
// what the reader converts, every file offset is computed in 64 bits, RLE runs
// never write past the row buffers, and a delta that leaves the image ends it.

#include <cstring>

#include "plugins/frame/plugin_frame.h"
#include "plugins/frame/plugin_resources.h"

namespace {

// ---- Codes and constants ----------------------------------------------------------

constexpr std::int16_t kBmpMessageOS2 = 4;  // "OS/2 BMP is not supported."
constexpr std::int32_t kFileHeaderBytes = 14;
constexpr std::int32_t kInfoHeaderBytes = 40;
// The palette starts right after these 54 bytes, both when reading and when writing. Every pixel
// offset worked out here is this sum plus the palette's bytes.
constexpr std::int32_t kHeadersBytes = kFileHeaderBytes + kInfoHeaderBytes;
// The largest value a signed 16-bit number holds. The record's image size, its rectangle and the
// current row and column are all 16 bits wide, so a larger side would wrap when it is narrowed.
constexpr std::int32_t kLargestSide = 32767;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
// The options record: 0 ask, 1 store uncompressed, 2 compress.
constexpr std::uint32_t kOptionAsk = 0;
constexpr std::uint32_t kOptionStore = 1;
constexpr std::uint32_t kOptionCompress = 2;

// The options dialog's controls.
constexpr int kRadio1Bit = 102;
constexpr int kRadio4Bit = 103;
constexpr int kRadio8Bit = 104;
constexpr int kRadio24Bit = 105;
constexpr int kCheckCompress = 106;

// What one start call leaves for the continue and finish calls after it. Reading and writing share
// the row buffers, the two header images and the sizes. A start handler fills these fields again,
// so nothing may rely on values from an earlier run.
struct BMPContext : ModuleContext {
    // The id is what gets unlocked and freed; the address beside it can be used only while the
    // buffer is locked. The two are set and cleared together, and a null hostRow makes the
    // continue handlers stop.
    FormatBufferId hostRowId = nullptr;
    std::uint8_t* hostRow = nullptr;
    std::int32_t hostRowLength = 0;
    FormatBufferId fileRowId = nullptr;
    std::uint8_t* fileRow = nullptr;
    // The size of one stored row with its padding. It differs from the capacity below, which is
    // the whole allocation and is what limits a single read in ReadRun.
    std::int32_t fileRowSize = 0;
    std::int32_t fileRowCapacity = 0;   // bytes the file row buffer holds
    std::int32_t progressCounter = 0;
    std::int32_t progressTotal = 0;
    std::uint8_t fileHeader[kFileHeaderBytes] = {};
    std::uint8_t infoHeader[kInfoHeaderBytes] = {};
    // Set when BMPReadStart has already decoded a row, so that the first BMPReadContinue rewinds
    // instead of carrying on from there.
    bool firstContinuePending = false;
    bool endOfImage = false;
    bool invert = false;
    // Where the next RLE segment begins in its row. It equals the width after a segment that
    // filled the row, and stays 0 for uncompressed files.
    std::int16_t currentColumn = 0;
    // BMP rows are stored from the bottom up, so this counts from rows - 1 down to 0. A negative
    // value means that the rows are used up.
    std::int16_t currentRow = 0;
    // Reading: what the headers say.
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t pixelOffset = 0;
    bool bitmap = false;                // 1 bit read as bitmap mode
    // Writing: the 4-bit place of each table entry's colour, and the sizes.
    std::uint8_t place[256] = {};
    std::uint8_t palette[256 * 4] = {};
    std::int32_t paletteBytes = 0;
    std::uint64_t compressedBytes = 0;  // the compressed rows written so far
};

// The downcast holds because the module is built with FrameModuleOf<BMPContext>; a handler
// registered under another context type must not call this.
BMPContext& Bmp(ModuleContext& context) { return static_cast<BMPContext&>(context); }

// A 32-bit field from a 64-bit size, held at the largest value it can carry.
std::uint32_t Clamp32(std::uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); }
std::int32_t ClampInt32(std::uint64_t value) {
    return value > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(value);
}

// Bytes of a file row: bits × width rounded up to 32 bits.
std::uint64_t FileRowSize(std::uint32_t bits, std::uint32_t width) {
    // Adding 31 before dividing rounds up to whole 32-bit words. With 24 bits and a width of 3, 72
    // + 31 = 103, 103 / 32 = 3 words, so the row takes 12 bytes for 9 bytes of pixels.
    return (std::uint64_t{bits} * width + 31) / 32 * 4;
}

// Whole dots per inch from pixels per metre, and back, in integers.
std::int32_t DpiToFixed(std::int64_t pixelsPerMetre) {
    // A metre is 39.37 inches, hence 100 / 3937. A file value of 2835 gives 283500 / 3937 = 72,
    // and the result holds 72 in its upper 16 bits. The shift is done unsigned because shifting a
    // negative value left is not well defined in older C++.
    const std::int64_t dpi = pixelsPerMetre * 100 / 3937;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(dpi) << 16));
}
std::uint32_t FixedToPixelsPerMetre(std::int32_t fixed) {
    // Only the whole dots per inch are used; the fraction in the low 16 bits is dropped. 72
    // becomes 72 * 3937 / 100 = 2834.
    const std::int64_t dpi = fixed >> 16;
    return static_cast<std::uint32_t>(dpi * 3937 / 100);
}

// Makes the four-byte options record that LendDefaultOptions draws on, set to compress. If the
// handle can't be allocated it stays null and nothing is stored.
void SetUp(ModuleContext& context) {
    context.defaultOptions = HandleNew(context.record, 4);
    if (char* bytes = context.defaultOptions ? *context.defaultOptions : nullptr)
        StoreLe32(reinterpret_cast<std::uint8_t*>(bytes), kOptionCompress);
}

// Three bytes a pixel between red, green, blue and the file's blue, green, red.
void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, std::int32_t columns) {
    for (std::int32_t x = 0; x < columns; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

// ---- Row buffers --------------------------------------------------------------------

void ReleaseRowBuffers(BMPContext& context) {
    const FormatRecord* record = context.record;
    // Each id is tested by itself because AllocateRowBuffers also comes here when only the file
    // row has been allocated.
    if (context.hostRowId) {
        BufferUnlock(record, context.hostRowId);
        BufferFree(record, context.hostRowId);
    }
    if (context.fileRowId) {
        BufferUnlock(record, context.fileRowId);
        BufferFree(record, context.fileRowId);
    }
    // Clearing the ids makes a second call do nothing, and clearing the addresses stops a late
    // continue call from touching freed memory.
    context.hostRowId = context.fileRowId = nullptr;
    context.hostRow = context.fileRow = nullptr;
}

// One locked buffer of `bytes` (at most what a 32-bit size carries).
std::int16_t AllocateLocked(BMPContext& context, std::uint64_t bytes, FormatBufferId* id, std::uint8_t** address) {
    if (bytes > 0x7FFFFFFFu) return kFormatResultNoMemory;
    std::int16_t error = BufferAllocate(context.record, static_cast<std::int32_t>(bytes), id);
    if (error) return error;
    *address = static_cast<std::uint8_t*>(BufferLock(context.record, *id, true));
    // The id stays set when the lock fails, so the caller can still release the buffer through it.
    if (!*address) return kFormatResultNoMemory;
    std::memset(*address, 0, static_cast<std::size_t>(bytes));
    return kFormatResultOk;
}

// Both row buffers, the file row first; on failure both are released and the
// error kept.
void AllocateRowBuffers(BMPContext& context, std::uint64_t hostBytes, std::uint64_t fileBytes) {
    std::int16_t error = AllocateLocked(context, fileBytes, &context.fileRowId, &context.fileRow);
    // The host row is tried only when the file row succeeded, so the error kept is the first one.
    if (!error) error = AllocateLocked(context, hostBytes, &context.hostRowId, &context.hostRow);
    if (error) {
        ReleaseRowBuffers(context);
        context.result = error;
        return;
    }
    // The cast can't lose anything, since AllocateLocked has already refused sizes above
    // 0x7FFFFFFF.
    context.fileRowCapacity = static_cast<std::int32_t>(fileBytes);
}

// ---- Reading --------------------------------------------------------------------------

// Host row size: columns × planes for depth 8, else whole bytes of bits.
std::int32_t HostRowSize(const FormatRecord& record) {
    // A depth of 8 takes one byte for each plane of a pixel: 100 columns in 3 planes give 300. The
    // line below serves depth 1, where 10 columns take 2 bytes. It reads colBytes, so
    // SetUpBufferFields has to set that field first.
    if (record.depth == 8) return record.imageSize.h * record.planes;
    return (record.imageSize.h + 7) / 8 * record.colBytes;
}

// The buffer fields of the rows: RGB three planes in one buffer, else one.
void SetUpBufferFields(BMPContext& context) {
    FormatRecord& record = *context.record;
    // The mode must be final before this call, and depth and planes too, because the row length is
    // computed from them. Every mode but bitmap and indexed is laid out as interleaved RGB: the
    // next plane is one byte on, the next pixel three.
    const bool rgb = record.imageMode != kFormatModeBitmap && record.imageMode != kFormatModeIndexed;
    record.loPlane = 0;
    record.hiPlane = rgb ? 2 : 0;
    record.colBytes = rgb ? 3 : 1;
    context.hostRowLength = HostRowSize(record);
    record.rowBytes = context.hostRowLength;
    record.planeBytes = 1;
}

// Reads `count` bytes of the stream into the row at `at`, keeping no more than
// `keep` of them; the rest is read and dropped. Nothing is stored past the
// file row buffer.
void ReadRun(BMPContext& context, std::int32_t count, std::uint8_t* into, std::int32_t keep) {
    std::int32_t done = 0;
    while (count > 0 && !context.result) {
        // A run can be longer than the buffer when the image is narrow. With a capacity of 8, a
        // run of 20 bytes is read as 8, 8 and 4. The file row serves as scratch space here, so RLE
        // decoding keeps nothing in it between reads.
        const std::int32_t chunk = count < context.fileRowCapacity ? count : context.fileRowCapacity;
        ReadGuarded(context, context.fileRow, chunk);
        if (context.result) return;
        // The counter done goes on across chunks, so the limit applies to the run as a whole and
        // not to each chunk.
        for (std::int32_t i = 0; i < chunk; ++i, ++done)
            if (done < keep) into[done] = context.fileRow[i];
        count -= chunk;
    }
}

// Reads one stored row with its padding, which leaves the stream at the start of the next one. No
// seek is made between rows, so they have to be decoded in file order.
void DecodeUncompressed(BMPContext& context) {
    ReadGuarded(context, context.fileRow, context.fileRowSize);
    if (context.result) return;
    const std::uint8_t* in = context.fileRow;
    std::uint8_t* out = context.hostRow;
    const std::int32_t columns = context.columns;
    switch (context.bits) {
        case 1:
            if (context.bitmap) {
                // Bitmap mode keeps the pixels packed, so whole bytes are copied. The host's row
                // is rounded to 8 bits and the file's to 32, so the bytes read cover it.
                for (std::int32_t i = 0; i < context.hostRowLength; ++i)
                    out[i] = context.invert ? static_cast<std::uint8_t>(~in[i]) : in[i];
            } else {
                // A 1-bit image with other colours is unpacked to one index byte a pixel, the
                // highest bit first. Pixel 10 is in byte 1, shifted right by 7 - 2 = 5.
                for (std::int32_t x = 0; x < columns; ++x) out[x] = (in[x >> 3] >> (7 - (x & 7))) & 1;
            }
            break;
        case 4:
            // The left pixel of each pair is in the high four bits: pixels 0 and 1 of the byte
            // 0x3A are 3 and 10.
            for (std::int32_t x = 0; x < columns; ++x)
                out[x] = static_cast<std::uint8_t>((x & 1) ? in[x >> 1] & 0x0F : in[x >> 1] >> 4);
            break;
        case 8: std::memcpy(out, in, static_cast<std::size_t>(columns)); break;
        default: SwapRedBlue(in, out, columns); break;
    }
    // The caller opened the rectangle with no width; widening it here marks the whole row as
    // filled.
    context.record->theRect.right = static_cast<std::int16_t>(columns);
    // The row just decoded is still to be delivered, as theRect keeps its number. The flag only
    // makes the next continue call stop.
    if (--context.currentRow < 0) context.endOfImage = true;
    context.currentColumn = 0;
}

// One segment of an RLE row: from the current column up to the next escape
// (or the row's end), its pixels from the start of the host row buffer.
void DecodeRle(BMPContext& context) {
    FormatRecord& record = *context.record;
    const bool four = context.compression == kCompressionRle4;
    const std::int32_t start = context.currentColumn;
    // Pixels of this segment that fit in the row.
    const std::int32_t room = context.columns > start ? context.columns - start : 0;
    std::uint8_t* out = context.hostRow;
    std::int32_t decoded = 0;
    // Counts every pixel but stores only those inside the row. The count may therefore end up
    // larger than room, and each later use of it is cut back to room.
    auto put = [&](std::uint8_t value) {
        if (decoded < room) out[decoded] = value;
        ++decoded;
    };
    // True when the segment ended with a code that sets the position itself or ends the image. The
    // column computed after the loop must not overwrite that position.
    bool escaped = false;
    // Every segment reads at least one code, so the reading always moves on.
    while (!context.result) {
        std::uint8_t code[2];
        ReadGuarded(context, code, 2);
        if (context.result) break;
        if (code[0] > 0) {
            // An encoded run repeats one byte. In RLE4 the byte holds two pixels that take turns:
            // the code 05 12 (hex) gives 1, 2, 1, 2, 1.
            for (int i = 0; i < code[0]; ++i)
                put(four ? static_cast<std::uint8_t>((i & 1) ? code[1] & 0x0F : code[1] >> 4) : code[1]);
            if (decoded >= room) break;  // the row is full: pixels past the width are dropped
            continue;
        }
        escaped = code[1] <= 2;
        // After a row that came out full, this code is usually read by the next call. That call
        // has no room left, so it decodes nothing, gives an empty rectangle and only moves on to
        // the next row.
        if (code[1] == 0) {  // end of line
            context.currentColumn = 0;
            --context.currentRow;
            break;
        }
        if (code[1] == 1) {  // end of bitmap
            context.endOfImage = true;
            break;
        }
        if (code[1] == 2) {  // delta
            std::uint8_t delta[2];
            ReadGuarded(context, delta, 2);
            if (context.result) break;
            // The offset counts from the last pixel kept. A segment that starts at column 10, has
            // 5 pixels and meets a delta of 3 goes on at column 18. The second byte moves up the
            // image, so it is subtracted from the row.
            const std::int32_t column = start + (decoded < room ? decoded : room) + delta[0];
            const std::int32_t row = context.currentRow - delta[1];
            // A delta that leaves the image ends it.
            if (row < 0 || column > context.columns) {
                context.endOfImage = true;
            } else {
                // Only the position of the next segment changes. The pixels decoded before the
                // delta are still delivered, with a rectangle computed from start. The pixels
                // jumped over are in no rectangle.
                context.currentRow = static_cast<std::int16_t>(row);
                context.currentColumn = static_cast<std::int16_t>(column);
            }
            break;
        }
        // An absolute run of n pixels, padded to 16 bits in the stream.
        const std::int32_t n = code[1];
        if (four) {
            // Two pixels share a byte and an odd last one takes a byte to itself: n = 5 needs 3
            // bytes and 1 of padding, so 4 are read. The largest run, 255, needs 128 bytes, which
            // is the size of packed.
            const std::int32_t bytes = (n + 1) / 2;
            std::uint8_t packed[128] = {};
            ReadRun(context, bytes + (bytes & 1), packed, bytes);
            for (std::int32_t i = 0; i < n; ++i)
                put(static_cast<std::uint8_t>((i & 1) ? packed[i >> 1] & 0x0F : packed[i >> 1] >> 4));
        } else {
            // The run is read to its end even when it doesn't fit, or the next code would be taken
            // from the middle of it. With room for 10 pixels, 7 decoded and n = 6, 3 pixels are
            // kept and all 6 bytes are read.
            const std::int32_t keep = room - decoded > 0 ? (room - decoded < n ? room - decoded : n) : 0;
            ReadRun(context, n + (n & 1), out + decoded, keep);
            decoded += n;
        }
        if (decoded >= room) break;
    }
    // The rectangle covers the pixels kept and no others. When a read fails partway, it still
    // matches what was decoded before the failure.
    const std::int32_t right = start + (decoded < room ? decoded : room);
    record.theRect.left = static_cast<std::int16_t>(start < context.columns ? start : context.columns);
    record.theRect.right = static_cast<std::int16_t>(right);
    // A segment that filled the row leaves the next one at its end, so the
    // pixels a row has past the width (writers pad rows so) are dropped, not
    // written over its start.
    if (!escaped) context.currentColumn = static_cast<std::int16_t>(right);
    // An end of line in row 0 leaves the row at -1, which ends an image whose stream has no
    // end-of-bitmap code.
    if (context.currentRow < 0) context.endOfImage = true;
}

// Both decoders set the rectangle's right edge and move currentRow on. The caller therefore has to
// set top and bottom beforehand, while currentRow still names the row to decode.
void DecodeRow(BMPContext& context) {
    if (context.compression == kCompressionNone) DecodeUncompressed(context);
    else DecodeRle(context);
}

// Checks the headers' claims; -19 for what the reader does not convert.
bool HeadersAcceptable(const BMPContext& context, std::uint32_t coloursUsed) {
    // The sizes are signed in the file, so a negative height, which marks rows stored from the top
    // down, is seen as negative and refused.
    const std::int64_t width = static_cast<std::int32_t>(LoadLe32(context.infoHeader + 4));
    const std::int64_t height = static_cast<std::int32_t>(LoadLe32(context.infoHeader + 8));
    if (width <= 0 || width > kLargestSide || height <= 0 || height > kLargestSide) return false;
    const std::uint16_t bits = context.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    const std::uint32_t compression = context.compression;
    if (!(compression == kCompressionNone || (compression == kCompressionRle8 && bits == 8) ||
          (compression == kCompressionRle4 && bits == 4)))
        return false;
    // Zero passes and stands for the full table. This limit keeps the palette of a 4-bit or 8-bit
    // file within 256 entries when BMPReadStart reads it. The bits are checked first, so the shift
    // is at most 24.
    return std::uint64_t{coloursUsed} <= (std::uint64_t{1} << bits);
}

// Row buffers a run left in the context belong to that run: when it failed,
// the host freed them with it, so a new run forgets them.
void ForgetRowBuffersOfEarlierRuns(BMPContext& context) {
    context.hostRowId = context.fileRowId = nullptr;
    context.hostRow = context.fileRow = nullptr;
}

// Reads and checks both headers, fills in the record, loads the palette, allocates the row buffers
// and decodes the bottom row. The order matters: the sizes are narrowed only after the check, and
// the buffer sizes depend on the mode that the palette decides.
void BMPReadStart(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    ForgetRowBuffersOfEarlierRuns(context);
    if (context.result) return;
    if (!CheckBufferSuiteOrStop(context)) return;
    record.data = nullptr;
    SeekGuarded(context, kFileSeekFromStart, 0);
    ReadGuarded(context, context.fileHeader, kFileHeaderBytes);
    if (context.result) return;
    // These are the letters BM, read as a little-endian number: 0x42 comes first in the file, then
    // 0x4D.
    if (LoadLe16(context.fileHeader) != 0x4D42) {
        context.result = kFormatResultReadFailed;
        return;
    }
    ReadGuarded(context, context.infoHeader, kInfoHeaderBytes);
    if (context.result) return;
    const std::uint8_t* info = context.infoHeader;
    context.bits = LoadLe16(info + 14);
    context.compression = LoadLe32(info + 16);
    context.pixelOffset = LoadLe32(context.fileHeader + 10);
    const std::uint32_t coloursUsed = LoadLe32(info + 32);
    // Has to come before anything below uses the width, the height or the colour count, since the
    // casts and the palette read rely on these limits.
    if (!HeadersAcceptable(context, coloursUsed)) {
        context.result = kFormatResultReadFailed;
        return;
    }
    context.columns = static_cast<std::int32_t>(LoadLe32(info + 4));
    context.rows = static_cast<std::int32_t>(LoadLe32(info + 8));
    record.imageHRes = DpiToFixed(static_cast<std::int32_t>(LoadLe32(info + 24)));
    record.imageVRes = DpiToFixed(static_cast<std::int32_t>(LoadLe32(info + 28)));

    std::int32_t entries = 0;
    switch (context.bits) {
        // The mode is left open here: whether two colours make a bitmap or an indexed image
        // depends on the palette, which has not been read yet.
        case 1: entries = 2; break;
        case 4: record.imageMode = kFormatModeIndexed; entries = 16; break;
        case 8: record.imageMode = kFormatModeIndexed; entries = 256; break;
        default: record.imageMode = kFormatModeRGB; break;
    }
    // A shorter palette is read as it is stored: 20 colours in an 8-bit file take 80 bytes, not
    // 1024. A 1-bit file is read with two entries whatever its count says.
    if (coloursUsed && (context.bits == 4 || context.bits == 8)) entries = static_cast<std::int32_t>(coloursUsed);
    record.imageSize.v = static_cast<std::int16_t>(context.rows);
    record.imageSize.h = static_cast<std::int16_t>(context.columns);
    record.depth = 8;
    record.planes = record.imageMode == kFormatModeRGB ? 3 : 1;

    context.bitmap = false;
    context.invert = false;
    // The bits are tested along with the mode because a 1-bit file has not set the mode yet, and
    // the record may still hold RGB.
    if (record.imageMode == kFormatModeRGB && context.bits == 24) {
        // A 24-bit file may carry a palette that isn't needed. Skipping it puts the position at
        // the first pixel, where the offset check below expects it: with 16 colours that is 54 +
        // 64 = 118.
        if (coloursUsed) SeekGuarded(context, kFileSeekFromStart, ClampInt32(kHeadersBytes + 4 * std::uint64_t{coloursUsed}));
    } else {
        std::uint8_t palette[256 * 4];
        SeekGuarded(context, kFileSeekFromStart, kHeadersBytes);
        ReadGuarded(context, palette, 4 * entries);
        if (context.result) return;
        if (entries == 2) {
            // Only pure black with pure white counts. The fourth byte of an entry is not compared.
            const bool whiteFirst = palette[0] == 255 && palette[1] == 255 && palette[2] == 255 && palette[4] == 0 &&
                                    palette[5] == 0 && palette[6] == 0;
            const bool blackFirst = palette[0] == 0 && palette[1] == 0 && palette[2] == 0 && palette[4] == 255 &&
                                    palette[5] == 255 && palette[6] == 255;
            if (whiteFirst || blackFirst) {
                record.imageMode = kFormatModeBitmap;
                record.depth = 1;
                context.bitmap = true;
                // In the host's bitmap rows a set bit is black. When the file has black as entry 0
                // its bits mean the opposite and are inverted while decoding. BMPWriteStart writes
                // such a black-first palette, and EncodeUncompressed inverts to match.
                context.invert = blackFirst;
            } else {
                record.imageMode = kFormatModeIndexed;
            }
        }
        // Entries the file doesn't supply stay white, instead of keeping colours from an earlier
        // image.
        std::memset(record.redLUT, 255, 256);
        std::memset(record.greenLUT, 255, 256);
        std::memset(record.blueLUT, 255, 256);
        for (std::int32_t i = 0; i < entries; ++i) {
            record.redLUT[i] = palette[4 * i + 2];
            record.greenLUT[i] = palette[4 * i + 1];
            record.blueLUT[i] = palette[4 * i];
        }
    }
    std::int32_t position = 0;
    if (!context.result) context.result = GetFilePosition(record.dataFork, &position);
    if (context.result) return;
    // The pixels have to start exactly where the headers and the palette end. For 256 colours that
    // is 54 + 1024 = 1078; any other offset is refused here. Passing this test also means the
    // offset fits the signed cast used by the seeks.
    if (static_cast<std::uint32_t>(position) != context.pixelOffset) {
        ShowModuleMessage(kBmpMessageOS2);
        context.result = kFormatResultReadFailed;
        return;
    }

    // The rectangle is the bottom row with no width yet, in the order top, left, bottom, right. An
    // image of 100 rows starts with top 99 and bottom 100, and the decoder then widens it.
    record.theRect = {static_cast<std::int16_t>(context.rows - 1), 0, static_cast<std::int16_t>(context.rows), 0};
    context.currentRow = record.theRect.top;
    context.currentColumn = 0;
    SetUpBufferFields(context);
    context.progressCounter = 1;
    context.progressTotal = context.rows;
    context.fileRowSize = static_cast<std::int32_t>(FileRowSize(context.bits, static_cast<std::uint32_t>(context.columns)));
    // Both buffers hold two rows' worth of bytes, so one read in ReadRun takes up to twice
    // fileRowSize.
    AllocateRowBuffers(context, std::uint64_t{2} * static_cast<std::uint32_t>(context.hostRowLength),
                       std::uint64_t{2} * static_cast<std::uint32_t>(context.fileRowSize));
    if (context.result) return;
    // The decoding at the end of this function moves the stream, the row and perhaps endOfImage.
    // This flag makes the first continue call undo all of that.
    context.firstContinuePending = true;
    context.endOfImage = false;
    record.data = context.hostRow;
    SeekGuarded(context, kFileSeekFromStart, static_cast<std::int32_t>(context.pixelOffset));
    DecodeRow(context);
}

// Delivers one uncompressed row or one RLE segment a call, so an RLE row can take several calls. A
// null data pointer says that nothing is left.
void BMPReadContinue(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    if (context.firstContinuePending) {
        // The start decoded a row the host does not take: begin again.
        SeekGuarded(context, kFileSeekFromStart, static_cast<std::int32_t>(context.pixelOffset));
        record.theRect = {static_cast<std::int16_t>(context.rows - 1), 0, static_cast<std::int16_t>(context.rows), 0};
        context.currentRow = record.theRect.top;
        context.currentColumn = 0;
        // For an image one row high, the decoding in the start call has already reached the end.
        // Without this reset the only row would not be delivered.
        context.endOfImage = false;
    } else {
        // The rectangle opens at the place the last decoding left, with left and right equal.
        // DecodeRow widens it to the pixels it finds.
        record.theRect = {context.currentRow, context.currentColumn, static_cast<std::int16_t>(context.currentRow + 1),
                          context.currentColumn};
    }
    context.firstContinuePending = false;
    if (context.result || context.endOfImage || context.currentRow < 0 || !context.hostRow) {
        record.data = nullptr;
        return;
    }
    record.data = context.hostRow;
    DecodeRow(context);
    ReportProgress(&record, context.progressCounter + 1, context.progressTotal);
    ++context.progressCounter;
}

void BMPReadFinish(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    ReleaseRowBuffers(context);
    context.record->data = nullptr;
}

// ---- Writing ----------------------------------------------------------------------------

// The bits, the palette and (4 bits) each table entry's place in it. Indexed
// images with more than 16 distinct colours take 8 bits; with 16 or fewer, 4
// bits whose palette holds the distinct colours in the order found (the
// table's own entries after them), each pixel written as its colour's place.
std::uint16_t ChooseDepth(BMPContext& context) {
    const FormatRecord& record = *context.record;
    std::memset(context.palette, 0, sizeof context.palette);
    // Entry 0 is black and entry 1 white, the reverse of the host's bits, which is why
    // EncodeUncompressed inverts 1-bit rows.
    if (record.imageMode == kFormatModeBitmap) {
        const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(context.palette, palette, sizeof palette);
        context.paletteBytes = 8;
        return 1;
    }
    if (record.imageMode != kFormatModeIndexed) {
        context.paletteBytes = 0;
        return 24;
    }
    int distinct = 0;
    std::uint8_t firstOf[256] = {};  // the distinct colour's first entry, by place
    // Every table entry is counted, whether or not a pixel uses it. If entries 0, 1 and 2 are red,
    // blue and red, their places are 0, 1 and 0, with two distinct colours found. A search that
    // finds no match stops at distinct, which is the next free place.
    for (int i = 0; i < 256; ++i) {
        int place = 0;
        while (place < distinct && !(record.redLUT[firstOf[place]] == record.redLUT[i] &&
                                     record.greenLUT[firstOf[place]] == record.greenLUT[i] &&
                                     record.blueLUT[firstOf[place]] == record.blueLUT[i]))
            ++place;
        if (place == distinct) firstOf[distinct++] = static_cast<std::uint8_t>(i);
        context.place[i] = static_cast<std::uint8_t>(place);
    }
    const bool four = distinct <= 16;
    const int entries = four ? 16 : 256;
    for (int i = 0; i < entries; ++i) {
        // With 3 distinct colours, places 0 to 2 take those colours and 3 to 15 take the table's
        // entries 3 to 15, which no pixel refers to. With 8 bits the table is written in its own
        // order, so those rows keep their indices and don't go through place.
        const int entry = four && i < distinct ? firstOf[i] : i;
        context.palette[4 * i] = record.blueLUT[entry];
        context.palette[4 * i + 1] = record.greenLUT[entry];
        context.palette[4 * i + 2] = record.redLUT[entry];
    }
    context.paletteBytes = 4 * entries;
    return four ? 4 : 8;
}

// Shows the depth and asks about compression. The depth can't be changed: only the button for the
// current bits is enabled. The dialog ends with 1 for compress and 0 otherwise, and Cancel gives
// the same 0 as an unchecked box.
INT_PTR BmpOptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM parameter) {
    switch (message) {
        case WM_INITDIALOG: {
            CenterDialog(dialog);
            // The caller packs two numbers into the parameter: the bits in the low byte and the
            // options value above it.
            const auto bits = static_cast<std::uint32_t>(parameter & 0xFF);
            const bool compress = (parameter >> 8) == kOptionCompress;
            const int radio = bits == 1 ? kRadio1Bit : bits == 4 ? kRadio4Bit : bits == 8 ? kRadio8Bit : kRadio24Bit;
            HWND button = GetDlgItem(dialog, radio);
            EnableWindow(button, TRUE);
            CheckRadioButton(dialog, kRadio1Bit, kRadio24Bit, radio);
            SetFocus(button);
            if (bits == 4 || bits == 8) {
                EnableWindow(GetDlgItem(dialog, kCheckCompress), TRUE);
                CheckDlgButton(dialog, kCheckCompress, compress ? BST_CHECKED : BST_UNCHECKED);
            }
            // FALSE tells Windows to leave the focus where SetFocus put it.
            return FALSE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) EndDialog(dialog, IsDlgButtonChecked(dialog, kCheckCompress) == BST_CHECKED);
            else if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, 0);
            return TRUE;
        default: return FALSE;
    }
}

// The compression for the bits, from the options record (asking when it holds
// 0 or there is none).
std::uint32_t ChooseCompression(BMPContext& context, std::uint16_t bits) {
    // Tested before the options are looked at, so no question is asked for 1 or 24 bits, which
    // have no RLE form here.
    if (bits != 4 && bits != 8) return kCompressionNone;
    FormatRecord& record = *context.record;
    std::uint8_t* options = record.revertInfo ? reinterpret_cast<std::uint8_t*>(*record.revertInfo) : nullptr;
    const std::uint32_t value = options ? LoadLe32(options) : kOptionAsk;
    bool compress = value == kOptionCompress;
    // Every value other than store and compress leads to the question, not just 0.
    if (value != kOptionStore && value != kOptionCompress) {
        const INT_PTR answer = ShowOptionsDialog(&record, BmpOptionsProc, static_cast<LPARAM>(bits | value << 8));
        // Only a positive answer compresses, so Cancel and a negative result from the dialog both
        // give an uncompressed file.
        compress = answer > 0;
        // The answer goes back into the host's options record, so a later call given the same
        // record finds 1 or 2 and doesn't ask again.
        if (options) StoreLe32(options, compress ? kOptionCompress : kOptionStore);
    }
    if (!compress) return kCompressionNone;
    return bits == 8 ? kCompressionRle8 : kCompressionRle4;
}

// Both headers, from the record and the choices.
void ComputeHeaders(BMPContext& context) {
    const FormatRecord& record = *context.record;
    // The depth comes first: the compression depends on the bits, and the pixel offset on the
    // palette size that ChooseDepth sets. The next line may open the dialog.
    context.bits = ChooseDepth(context);
    context.compression = ChooseCompression(context, context.bits);
    context.rows = record.imageSize.v;
    context.columns = record.imageSize.h;
    const std::uint64_t fileRow = FileRowSize(context.bits, static_cast<std::uint32_t>(context.columns));
    context.fileRowSize = ClampInt32(fileRow);
    // The size of compressed rows isn't known until they are encoded. Zero stands here until
    // BMPWriteContinue writes the headers again after the last row.
    const std::uint64_t imageBytes =
        context.compression == kCompressionNone ? fileRow * static_cast<std::uint32_t>(context.rows) : 0;
    // The pixels start at 54 for 24 bits, 62 for 1 bit, 118 for 4 bits and 1078 for 8 bits.
    const std::uint64_t offset = kHeadersBytes + static_cast<std::uint64_t>(context.paletteBytes);
    std::uint8_t* file = context.fileHeader;
    std::memset(file, 0, kFileHeaderBytes);
    file[0] = 'B';
    file[1] = 'M';
    StoreLe32(file + 2, Clamp32(offset + imageBytes));
    StoreLe32(file + 10, static_cast<std::uint32_t>(offset));
    std::uint8_t* info = context.infoHeader;
    // The colour count stays 0, which means the full table; ChooseDepth supplies all 2, 16 or 256
    // entries to agree with it.
    std::memset(info, 0, kInfoHeaderBytes);
    StoreLe32(info, kInfoHeaderBytes);
    StoreLe32(info + 4, static_cast<std::uint32_t>(context.columns));
    StoreLe32(info + 8, static_cast<std::uint32_t>(context.rows));
    StoreLe16(info + 12, 1);
    StoreLe16(info + 14, context.bits);
    StoreLe32(info + 16, context.compression);
    StoreLe32(info + 20, Clamp32(imageBytes));
    StoreLe32(info + 24, FixedToPixelsPerMetre(record.imageHRes));
    StoreLe32(info + 28, FixedToPixelsPerMetre(record.imageVRes));
    context.compressedBytes = 0;
}

// Gets the answer about compression into the options record. The headers computed here aren't
// written; BMPWriteStart computes them again.
void BMPOptionsStart(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    record.data = nullptr;
    if (!CheckBufferSuiteOrStop(context)) return;
    std::uint8_t value[4];
    StoreLe32(value, kOptionCompress);
    if (!MakeOptionsHandle(context, value, 4)) return;
    // Replaces the compress value with ask, so that ComputeHeaders opens the dialog for 4 and 8
    // bits and stores the answer in this handle.
    StoreLe32(reinterpret_cast<std::uint8_t*>(*record.revertInfo), kOptionAsk);
    ComputeHeaders(context);
    // These depths have nothing to choose, so the record is given back. The pointer is cleared as
    // well, because ChooseCompression would read through it if it still pointed to the freed
    // handle.
    if (context.bits == 1 || context.bits == 24) {
        HandleDispose(&record, record.revertInfo);
        record.revertInfo = nullptr;
    }
}

// Works out the size from uncompressed rows even when RLE is chosen, and gives the same figure as
// least and most. An 8-bit image of 100 by 50 comes to 5000 + 54 + 1024 = 6078 bytes, plus any
// image resources.
void BMPEstimateStart(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    LendDefaultOptions(context);
    record.data = nullptr;
    if (!CheckBufferSuiteOrStop(context)) return;
    ComputeHeaders(context);
    SetUpBufferFields(context);
    const std::uint64_t bytes = std::uint64_t{static_cast<std::uint32_t>(context.fileRowSize)} *
                                    static_cast<std::uint32_t>(context.rows) +
                                kHeadersBytes + static_cast<std::uint64_t>(context.paletteBytes) +
                                static_cast<std::uint32_t>(record.imageRsrcSize > 0 ? record.imageRsrcSize : 0);
    record.minDataBytes = record.maxDataBytes = ClampInt32(bytes);
}

// Writes the headers and the palette, then sets up the buffers and the rectangle for the bottom
// row. No pixels are written here: the host fills hostRow and BMPWriteContinue encodes it.
void BMPWriteStart(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    ForgetRowBuffersOfEarlierRuns(context);
    if (context.result) return;
    LendDefaultOptions(context);
    record.data = nullptr;
    if (!CheckBufferSuiteOrStop(context)) return;
    ComputeHeaders(context);
    SeekGuarded(context, kFileSeekFromStart, 0);
    WriteGuarded(context, context.fileHeader, kFileHeaderBytes);
    WriteGuarded(context, context.infoHeader, kInfoHeaderBytes);
    WriteGuarded(context, context.palette, context.paletteBytes);
    context.progressCounter = 0;
    context.progressTotal = context.rows;
    // Unlike in reading, the rectangle has its full width from the start, since the host supplies
    // whole rows.
    record.theRect = {static_cast<std::int16_t>(context.rows - 1), 0, static_cast<std::int16_t>(context.rows),
                      static_cast<std::int16_t>(context.columns)};
    SetUpBufferFields(context);
    if (context.result) return;
    // A compressed row may take two bytes a pixel and its end code.
    const std::uint64_t fileRow = std::uint64_t{2} * static_cast<std::uint32_t>(context.fileRowSize);
    // The worst RLE8 row has no repeats and is written as runs of one. At 4 bits and 100 columns,
    // two stored rows take 104 bytes and this bound gives 216, so 216 are allocated.
    const std::uint64_t rleRow = std::uint64_t{2} * static_cast<std::uint32_t>(context.columns) + 16;
    AllocateRowBuffers(context, std::uint64_t{2} * static_cast<std::uint32_t>(context.hostRowLength),
                       fileRow > rleRow ? fileRow : rleRow);
    if (!context.result) record.data = context.hostRow;
}

// The host row as a stored file row.
std::int32_t EncodeUncompressed(BMPContext& context) {
    const std::uint8_t* in = context.hostRow;
    std::uint8_t* out = context.fileRow;
    const std::int32_t columns = context.columns;
    // The padding has to be zero, and the 4-bit case combines its pixels with what is already
    // there, so values from the previous row would show through.
    std::memset(out, 0, static_cast<std::size_t>(context.fileRowSize));
    switch (context.bits) {
        case 1:
            for (std::int32_t i = 0; i < context.hostRowLength; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
            break;
        case 4:
            for (std::int32_t x = 0; x < columns; ++x) {
                // The table index becomes the colour's place in the 16-entry palette. Four bits
                // are chosen only for 16 or fewer distinct colours, so the place is at most 15 and
                // fits its half of the byte.
                const std::uint8_t value = context.place[in[x]];
                out[x >> 1] = static_cast<std::uint8_t>(out[x >> 1] | ((x & 1) ? value : value << 4));
            }
            break;
        case 8: std::memcpy(out, in, static_cast<std::size_t>(columns)); break;
        default: SwapRedBlue(in, out, columns); break;
    }
    return context.fileRowSize;
}

// Encodes the row as runs of equal pixels and stretches of differing ones, and returns the bytes
// used. The pixels 1 2 3 3 3 become 00 03 01 02 03 00, then 02 03, then the end code.
std::int32_t EncodeRle8(BMPContext& context, bool last) {
    const std::uint8_t* in = context.hostRow;
    const std::int32_t length = context.columns;
    std::uint8_t* out = context.fileRow;
    std::int32_t at = 0;
    std::int32_t pos = 0;
    while (pos < length) {
        std::int32_t run = 1;
        while (run < 255 && pos + run < length && in[pos + run] == in[pos]) ++run;
        // Two equal pixels are enough, as a run costs two bytes whatever its length. The length
        // has to fit one byte, hence the limit of 255.
        if (run >= 2) {
            out[at++] = static_cast<std::uint8_t>(run);
            out[at++] = in[pos];
            pos += run;
            continue;
        }
        std::int32_t taken = 1;
        while (taken < 255 && pos + taken < length && !(taken > 2 && in[pos + taken] == in[pos + taken - 1])) ++taken;
        // After a zero, the counts 1 and 2 would be read as end of bitmap and delta, so a stretch
        // this short is written as runs of one. That happens only at the end of a row.
        if (taken > 2) {
            out[at++] = 0;
            out[at++] = static_cast<std::uint8_t>(taken);
            std::memcpy(out + at, in + pos, static_cast<std::size_t>(taken));
            at += taken;
            // Absolute runs are padded to an even number of bytes, as DecodeRle expects: 3 pixels
            // are followed by one zero.
            if (taken & 1) out[at++] = 0;
        } else {
            for (std::int32_t i = 0; i < taken; ++i) {
                out[at++] = 1;
                out[at++] = in[pos + i];
            }
        }
        pos += taken;
    }
    out[at++] = 0;
    // The bottom-up order makes row 0 the last one. It closes with 00 01 for the whole bitmap, the
    // others with 00 00.
    out[at++] = last ? 1 : 0;
    return at;
}

// Works on pairs of pixels, so pos stays even and each pair packs into one byte. The pixels 1 2 1
// 2 1 2 3 become 06 12, then 01 30, then the end code.
std::int32_t EncodeRle4(BMPContext& context, bool last) {
    const std::uint8_t* place = context.place;
    const std::uint8_t* row = context.hostRow;
    auto pixel = [&](std::int32_t x) { return place[row[x]]; };
    auto pack = [&](std::int32_t x) { return static_cast<std::uint8_t>(pixel(x) << 4 | pixel(x + 1)); };
    const std::int32_t length = context.columns;
    std::uint8_t* out = context.fileRow;
    std::int32_t at = 0;
    std::int32_t pos = 0;
    // The last four pixels or fewer are left to the loop below. At least five remain here, so the
    // first comparison of two pairs stays inside the row.
    while (pos < length - 4) {
        std::int32_t run = 2;
        // Lengths grow by two and stay under 255, so the longest run is 254 pixels.
        while (run + 2 < 255 && pos + run + 1 < length && pixel(pos + run) == pixel(pos) &&
               pixel(pos + run + 1) == pixel(pos + 1))
            run += 2;
        if (run >= 4) {
            out[at++] = static_cast<std::uint8_t>(run);
            out[at++] = pack(pos);
            pos += run;
            continue;
        }
        // Grows to at least 4: a second pair equal to the first would have been taken as a run
        // above. This matters because a count of 2 after the zero would be read as a delta.
        std::int32_t count = 2;
        while (count + 2 < 255 && pos + count + 1 < length &&
               !(pixel(pos + count) == pixel(pos + count - 2) && pixel(pos + count + 1) == pixel(pos + count - 1)))
            count += 2;
        out[at++] = 0;
        out[at++] = static_cast<std::uint8_t>(count);
        for (std::int32_t i = 0; i < count; i += 2) out[at++] = pack(pos + i);
        // The padding goes by bytes, not pixels: 6 pixels take 3 bytes and one zero, while 4
        // pixels take 2 bytes and none.
        if ((count / 2) & 1) out[at++] = 0;
        pos += count;
    }
    // What is left goes out as runs of two, which need neither a minimum length nor padding.
    for (; pos + 2 <= length; pos += 2) {
        out[at++] = 2;
        out[at++] = pack(pos);
    }
    // An odd last pixel is a run of one.
    if (pos < length) {
        out[at++] = 1;
        out[at++] = static_cast<std::uint8_t>(pixel(pos) << 4);
    }
    out[at++] = 0;
    out[at++] = last ? 1 : 0;
    return at;
}

// Encodes the row the host has put in hostRow, writes it and moves the rectangle up one row for
// the next call. After row 0 the top is -1, and the following call clears data to end the writing.
void BMPWriteContinue(ModuleContext& base) {
    BMPContext& context = Bmp(base);
    FormatRecord& record = *context.record;
    LendDefaultOptions(context);
    if (context.result || record.theRect.top < 0 || !context.hostRow) {
        record.data = nullptr;
        return;
    }
    const bool last = record.theRect.top == 0;
    std::int32_t bytes = 0;
    switch (context.compression) {
        case kCompressionRle8: bytes = EncodeRle8(context, last); break;
        case kCompressionRle4: bytes = EncodeRle4(context, last); break;
        default: bytes = EncodeUncompressed(context); break;
    }
    WriteGuarded(context, context.fileRow, bytes);
    if (context.compression != kCompressionNone) {
        context.compressedBytes += static_cast<std::uint32_t>(bytes);
        if (last) {
            const std::uint64_t offset = kHeadersBytes + static_cast<std::uint64_t>(context.paletteBytes);
            // Now that the total is known, both sizes are stored and the headers written again
            // over the first ones. They have the same length as before, so the palette behind them
            // stays untouched.
            StoreLe32(context.fileHeader + 2, Clamp32(offset + context.compressedBytes));
            StoreLe32(context.infoHeader + 20, Clamp32(context.compressedBytes));
            SeekGuarded(context, kFileSeekFromStart, 0);
            WriteGuarded(context, context.fileHeader, kFileHeaderBytes);
            WriteGuarded(context, context.infoHeader, kInfoHeaderBytes);
            // Goes back to the end of the file, so that the position isn't left just behind the
            // headers, in front of the palette.
            SeekGuarded(context, kFileSeekFromEnd, 0);
        }
    }
    if (context.result) {
        record.data = nullptr;
        return;
    }
    ReportProgress(&record, context.progressCounter + 1, context.progressTotal);
    ++context.progressCounter;
    // Reached only when the row was written without an error, so the rectangle doesn't move past a
    // row that failed.
    --record.theRect.top;
    --record.theRect.bottom;
}

void BMPWriteFinish(ModuleContext& base) {
    LendDefaultOptions(base);
    BMPReadFinish(base);
}

// The prepare step for options and writing, and part of the one for estimates. The row buffers
// come from BufferAllocate in the start handlers, so this module makes no use of maxData itself.
void SetNoBudget(ModuleContext& context) { context.record->maxData = 0; }

void BMPEstimatePrepare(ModuleContext& context) {
    LendDefaultOptions(context);
    SetNoBudget(context);
}

// Ties each host selector to its handler. FrameModuleOf has to name BMPContext, since Bmp casts to
// that type. No finish handler is set here for options and estimates, whose start handlers
// allocate no row buffers.
constexpr FrameModule MakeBmpModule() {
    FrameModule module = FrameModuleOf<BMPContext>();
    module.setUp = SetUp;
    module.handlers[kFormatSelectorReadPrepare] = FrameReadPrepare;
    module.handlers[kFormatSelectorReadStart] = BMPReadStart;
    module.handlers[kFormatSelectorReadContinue] = BMPReadContinue;
    module.handlers[kFormatSelectorReadFinish] = BMPReadFinish;
    module.handlers[kFormatSelectorOptionsPrepare] = SetNoBudget;
    module.handlers[kFormatSelectorOptionsStart] = BMPOptionsStart;
    module.handlers[kFormatSelectorEstimatePrepare] = BMPEstimatePrepare;
    module.handlers[kFormatSelectorEstimateStart] = BMPEstimateStart;
    module.handlers[kFormatSelectorWritePrepare] = SetNoBudget;
    module.handlers[kFormatSelectorWriteStart] = BMPWriteStart;
    module.handlers[kFormatSelectorWriteContinue] = BMPWriteContinue;
    module.handlers[kFormatSelectorWriteFinish] = BMPWriteFinish;
    return module;
}

constexpr FrameModule kBmpModule = MakeBmpModule();

// ---- Resources ------------------------------------------------------------------------------

constexpr std::int16_t kBmpChannels[16] = {1, 0, 1, 3, 16, 16, 16, 16, 16, 16};
// Each extension is filled with a space to four characters, and the fifth byte is the closing zero
// of the string.
constexpr char kBmpExtensions[3][5] = {"BMP ", "DIB ", "RLE "};
constexpr auto kBmpPimi = MakePimi("BMP (VX)", 0x0D, kBmpChannels, "BINA", kBmpExtensions);
constexpr auto kBmpKind = MakeKind("BMP (VX)");

// The buttons start disabled, and BmpOptionsProc enables only the one for the depth in use.
constexpr DWORD kRadioStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_AUTORADIOBUTTON;
constexpr WinDialogItem kOptionsItems[] = {
    {"BUTTON", "Depth", 101, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 90, 66},
    {"BUTTON", "&1 bit", kRadio1Bit, kRadioStyle | WS_GROUP | WS_TABSTOP, 14, 19, 60, 10},
    {"BUTTON", "&4 bit", kRadio4Bit, kRadioStyle, 14, 32, 60, 10},
    {"BUTTON", "&8 bit", kRadio8Bit, kRadioStyle, 14, 45, 60, 10},
    {"BUTTON", "&24 bit", kRadio24Bit, kRadioStyle, 14, 58, 60, 10},
    {"BUTTON", "Compress (RLE)", kCheckCompress,
     WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 80, 90, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 108, 7, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 108, 26, 50, 14},
};
constexpr WinDialogTemplate kOptionsDialog = MakeDialog("BMP Options", 166, 98, kOptionsItems);

constexpr DWORD kStaticStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
constexpr WinDialogItem kAboutItems[] = {
    {"STATIC", "BMP File Format", 201, kStaticStyle, 10, 8, 200, 10},
    {"STATIC", "Version 1.0", 202, kStaticStyle, 10, 20, 200, 10},
    {"STATIC", "A plug-in image format module that reads and writes", 203, kStaticStyle, 10, 36, 200, 10},
    {"STATIC", "Windows BMP files.", 204, kStaticStyle, 10, 46, 200, 10},
    {"STATIC", "Kestrin, 2026", 205, kStaticStyle, 10, 62, 200, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 85, 78, 50, 14},
};
constexpr WinDialogTemplate kAboutPanel = MakeDialog("About BMP (VX)", 220, 98, kAboutItems);

// The numbers here must agree with the code: the OS/2 string uses the one BMPReadStart passes to
// ShowModuleMessage, and the options dialog holds the controls that BmpOptionsProc looks up.
constexpr WinResourceEntry kBmpOwn[] = {
    PimiEntry(kBmpPimi),
    KindEntry(kBmpKind),
    MarkerEntry(),
    StringEntry(1, "BMP (VX) 1.0: reads and writes Windows BMP files. Kestrin, 2026."),
    StringEntry(2, "Windows BMP File Format"),
    StringEntry(3, "Do you want to compress the bitmap?"),
    StringEntry(kBmpMessageOS2, "OS/2 BMP is not supported."),
    DialogEntry(16000, kAboutPanel),
    DialogEntry(kFrameOptionsDialog, kOptionsDialog),
};
constexpr auto kBmpResources = WithFrameResources(kBmpOwn);

}  // namespace

KESTRIN_PLUGIN_EXPORTS(kBmpModule, kBmpResources)
