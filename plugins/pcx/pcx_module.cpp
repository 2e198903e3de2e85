// VXPCX: PCX files (a 128-byte header, run-length or raw lines, a 256-colour
// palette at the end), read as monochrome, 16-colour planes, 256-colour and
// 24-bit images, written from bitmap, indexed and RGB images. Every selector
// runs inside the module's own failure frame: format errors are raised with
// codes 16384 to 16386 and shown by the frame.
//
// The header is checked before anything is sized from it: the extents must
// give a size of 1 to 32,767 and bytes a line must hold the width, so every
// decoded row stays inside `rowBytes`. A line the file ends inside fails
// instead of being filled with whatever the buffer held.

#include <cstring>

#include "plugins/frame/module_failures.h"
#include "plugins/frame/module_raising.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/frame/plugin_resources.h"

namespace {

namespace mf = module_failures;
using namespace module_raising;

// ---- Codes and constants ----------------------------------------------------------

constexpr std::int16_t kPcxInvalidHeader = 16384;
// The three codes must stay consecutive: IsPcxMessage tests them as one range, and the string
// resources at the end of the file use the same numbers for their texts.
constexpr std::int16_t kPcxInvalidPalette = 16385;
constexpr std::int16_t kPcxInvalidData = 16386;

constexpr std::int32_t kHeaderBytes = 128;
constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kWrittenVersion = 5;
constexpr std::uint8_t kPaletteMarker = 12;
// The marker byte and 256 colours of three bytes, 769 in all. ReadEndPalette looks for the block
// this far from the end of the file, and PcxWriteFinish appends it in the same form.
constexpr std::int32_t kEndPaletteBytes = 1 + 768;
constexpr std::int32_t kReadBlock = 0x4000;
constexpr std::int32_t kWriteBudget = 65536;
// Rows and columns are narrowed to signed 16-bit fields in imageSize and theRect, so a larger side
// would not survive the cast.
constexpr std::int32_t kLargestSide = 32767;
// A byte with its two top bits set starts a run, and its low six bits are the length. A run is
// therefore 63 bytes at most, coded as 192 + 63 = 255.
constexpr std::uint8_t kRunCode = 192;

// Version 3 files carry no palette of their own: they mean this one.
constexpr std::uint8_t kBuiltInColours[16][3] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128},   {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// Chosen on reading from the header's bits a pixel and planes: 1 and 1, 1 and 4, 8 and 1, 8 and 3,
// in this order. Writing produces three of the kinds; sixteen colours are read only.
enum class PcxKind : std::uint8_t { kMonochrome, kSixteen, kIndexed, kRgb };

// State kept between the selector calls of one read or write. A start handler fills it and the
// continue handlers use it up. A null `data` is their sign that the run is over, so `data` must be
// cleared whenever the buffers go.
struct PcxContext : ModuleContext {
    std::int16_t rowsAChunk = 1;
    // The current read or write.
    std::uint8_t header[kHeaderBytes] = {};
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t lineBytes = 0;   // bytes a line of one plane
    std::int32_t filePlanes = 0;  // plane lines a row
    bool raw = false;             // encoding 0
    PcxKind kind = PcxKind::kRgb;
    // The run carried over from the previous line.
    std::int32_t runCount = 0;
    std::uint8_t runByte = 0;
    // The file's bytes not yet decoded.
    std::int32_t blockAt = 0;
    // The block is used up when blockAt equals blockFill. Setting both to 0 therefore makes the
    // next NextByte read from the file.
    std::int32_t blockFill = 0;
    std::uint8_t* block = nullptr;  // kReadBlock bytes
    // Reading needs lineBytes × filePlanes bytes here. Writing needs 3 × lineBytes: one part for a
    // gathered plane line, two for its code at the worst.
    std::uint8_t* lines = nullptr;  // the plane lines of a row (reading), a plane line and its code (writing)
    std::uint8_t* data = nullptr;   // rows a chunk × rowBytes
};

// The cast is unchecked. It holds because MakePcxModule builds the module with
// FrameModuleOf<PcxContext>, so its handlers must not be given another module's context.
PcxContext& Pcx(ModuleContext& context) { return static_cast<PcxContext&>(context); }

// Clears the pointers as well as releasing the blocks, because the finish handlers call this again
// after the last continue has already done so. The null record->data tells the host that there are
// no more rows.
void ReleaseBuffers(PcxContext& context) {
    PointerBufferRelease(context.record, context.data);
    PointerBufferRelease(context.record, context.lines);
    PointerBufferRelease(context.record, context.block);
    context.data = context.lines = context.block = nullptr;
    context.record->data = nullptr;
}

// Runs a handler's body and gives the buffers back if it raises, so the body can raise at any step
// without cleaning up. The qualified name inside picks the shared helper instead of calling this
// template again.
template <class Body>
void ReleasingOnFailure(PcxContext& context, Body&& body) {
    module_raising::ReleasingOnFailure(body, [&] { ReleaseBuffers(context); });
}

// Raises on failure, so callers never see a null block. The block is cleared before use.
std::uint8_t* Allocate(PcxContext& context, std::int32_t size) {
    void* bytes = nullptr;
    RaiseIf(PointerBufferAllocate(context.record, size, &bytes));
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    return static_cast<std::uint8_t*>(bytes);
}

// Blocks a run the host ended early left behind belong to that run, which
// the host freed with it.
void ForgetBuffers(PcxContext& context) { context.data = context.lines = context.block = nullptr; }

// Needs context.rows and record.rowBytes to be set already, since both the rows a chunk and the
// buffer's size come from them.
void AllocateData(PcxContext& context) {
    FormatRecord& record = *context.record;
    context.rowsAChunk = RowsAChunk(context.rows, record.rowBytes);
    context.data = Allocate(context, context.rowsAChunk * record.rowBytes);
    record.data = context.data;
}

// The rows after the current chunk, at most rows a chunk of them.
void NextChunk(PcxContext& context) {
    // With 100 rows and 40 rows a chunk, the bottoms are 40, 80 and 100. The next call gives 100
    // to 100, and the continue handlers take that empty rectangle as the end.
    FormatRect& rect = context.record->theRect;
    rect.top = rect.bottom;
    rect.bottom = static_cast<std::int16_t>(
        rect.bottom + context.rowsAChunk < context.rows ? rect.bottom + context.rowsAChunk : context.rows);
}

// ---- Reading --------------------------------------------------------------------------

// The next byte of the file; the file ending inside a line is damaged data.
std::uint8_t NextByte(PcxContext& context) {
    if (context.blockAt == context.blockFill) {
        std::int32_t count = kReadBlock;
        // `count` goes in as the bytes wanted and is tested afterwards as the bytes read. A short
        // last block is therefore accepted, and the error comes when a further byte is needed and
        // there is none.
        RaiseIf(ReadFileBytes(context.record->dataFork, &count, context.block));
        if (count <= 0) mf::RaiseError(kPcxInvalidData, 0);
        context.blockAt = 0;
        context.blockFill = count;
    }
    return context.block[context.blockAt++];
}

// One plane line of `count` bytes; a run longer than the line goes on in the
// next one.
void DecodeLine(PcxContext& context, std::uint8_t* out, std::int32_t count) {
    std::int32_t at = 0;
    while (at < count) {
        // A pending run is used before another byte is read. With lines of 4 bytes, the codes 198
        // and 7 start a run of six: four 7s fill this line, runCount stays at 2, and the next call
        // begins with the two left over.
        if (context.runCount > 0) {
            const std::int32_t take = context.runCount < count - at ? context.runCount : count - at;
            std::memset(out + at, context.runByte, static_cast<std::size_t>(take));
            context.runCount -= take;
            at += take;
            continue;
        }
        const std::uint8_t code = NextByte(context);
        // In a raw file each byte is pixel data, even from 192 up. Without the `raw` test such
        // bytes would be taken for run codes.
        if (context.raw || code < kRunCode) {
            out[at++] = code;
        } else {
            // 197 & 63 gives a run of 5. A code of 192 gives a run of 0: its value byte is still
            // consumed, nothing is stored, and the loop goes on with the next code.
            context.runCount = code & 63;
            context.runByte = NextByte(context);
        }
    }
}

// The 256-colour palette at the end of the file into the tables.
void ReadEndPalette(PcxContext& context) {
    FormatRecord& record = *context.record;
    std::int32_t length = 0;
    RaiseIf(GetFileLength(record.dataFork, &length));
    // The file must hold the header and the palette block without overlap, so at least 128 + 769 =
    // 897 bytes. This also keeps the seek below from going to a negative position.
    if (length - kEndPaletteBytes < kHeaderBytes) mf::RaiseError(kPcxInvalidPalette, 0);
    Seek(context, kFileSeekFromStart, length - kEndPaletteBytes);
    std::uint8_t palette[kEndPaletteBytes];
    Read(context, palette, kEndPaletteBytes);
    if (palette[0] != kPaletteMarker) mf::RaiseError(kPcxInvalidPalette, 0);
    // Entries follow the marker as red, green, blue triples: colour 2 lies at palette[7],
    // palette[8] and palette[9].
    for (int i = 0; i < 256; ++i) {
        record.redLUT[i] = palette[1 + 3 * i];
        record.greenLUT[i] = palette[2 + 3 * i];
        record.blueLUT[i] = palette[3 + 3 * i];
    }
    // Decoding reads on from the current file position, so it must be put back to the first byte
    // after the header.
    Seek(context, kFileSeekFromStart, kHeaderBytes);
}

// Checks the header, describes the image in the record, and allocates the buffers last, when all
// the sizes are known. No rows are decoded here; PcxReadContinue does that.
void PcxReadStart(ModuleContext& base) {
    PcxContext& context = Pcx(base);
    FormatRecord& record = *context.record;
    record.data = nullptr;
    // Must come before the guarded body: a failure there releases whatever the pointers hold, and
    // pointers from an earlier run are no longer this module's to release.
    ForgetBuffers(context);
    ReleasingOnFailure(context, [&] {
        std::uint8_t* h = context.header;
        Seek(context, kFileSeekFromStart, 0);
        Read(context, h, kHeaderBytes);
        const std::uint8_t version = h[1];
        if (h[0] != kManufacturer || !(version == 0 || version == 2 || version == 3 || version == 5) || h[2] > 1)
            mf::RaiseError(kPcxInvalidHeader, 0);
        context.raw = h[2] == 0;
        const std::int32_t bits = h[3];
        context.filePlanes = h[65];
        context.lineBytes = LoadLe16(h + 66);
        // Computed from signed extents, so a maximum below its minimum gives
        // no size rather than a wrapped one.
        context.columns = std::int32_t{LoadLe16(h + 8)} - LoadLe16(h + 4) + 1;
        // Both ends of an extent count, so 0 to 479 is 480 rows. The full 16-bit range would give
        // 65,536, which the next test refuses.
        context.rows = std::int32_t{LoadLe16(h + 10)} - LoadLe16(h + 6) + 1;
        if (context.columns <= 0 || context.rows <= 0 || context.columns > kLargestSide || context.rows > kLargestSide)
            mf::RaiseError(kPcxInvalidHeader, 0);
        if (bits == 1 && context.filePlanes == 1) {
            context.kind = PcxKind::kMonochrome;
        } else if (bits == 1 && context.filePlanes == 4) {
            context.kind = PcxKind::kSixteen;
        } else if (bits == 8 && context.filePlanes == 1) {
            context.kind = PcxKind::kIndexed;
        } else if (bits == 8 && context.filePlanes == 3) {
            context.kind = PcxKind::kRgb;
        } else {
            mf::RaiseError(kPcxInvalidHeader, 0);
        }
        // A line shorter than the width would leave pixels no line holds.
        const std::int32_t needed = bits == 1 ? (context.columns + 7) / 8 : context.columns;
        if (context.lineBytes < needed) mf::RaiseError(kPcxInvalidHeader, 0);
        // The record holds resolutions as 16.16 fixed point: 72 in the header becomes 72 × 65,536
        // = 4,718,592. The shift is done unsigned so that large values do not overflow a signed
        // integer.
        record.imageHRes = static_cast<std::int32_t>(std::uint32_t{LoadLe16(h + 12)} << 16);
        record.imageVRes = static_cast<std::int32_t>(std::uint32_t{LoadLe16(h + 14)} << 16);
        std::int16_t colBytes = 1;
        switch (context.kind) {
            case PcxKind::kMonochrome:
                record.imageMode = kFormatModeBitmap;
                record.depth = 1;
                colBytes = 0;
                break;
            case PcxKind::kSixteen:
                record.imageMode = kFormatModeIndexed;
                record.depth = 4;
                for (int i = 0; i < 16; ++i) {
                    // A version 3 file takes the built-in table. Other versions keep sixteen
                    // triples in the header from byte 16, so colour 1 starts at byte 19.
                    const std::uint8_t* rgb = version == 3 ? kBuiltInColours[i] : h + 16 + 3 * i;
                    record.redLUT[i] = rgb[0];
                    record.greenLUT[i] = rgb[1];
                    record.blueLUT[i] = rgb[2];
                }
                break;
            case PcxKind::kIndexed:
                record.imageMode = kFormatModeIndexed;
                record.depth = 8;
                // Moves the file position to the end of the file and back. It has to run before
                // the first block is read.
                ReadEndPalette(context);
                break;
            case PcxKind::kRgb:
                record.imageMode = kFormatModeRGB;
                record.depth = 8;
                colBytes = 3;
                break;
        }
        record.colBytes = colBytes;
        record.loPlane = 0;
        // The bitmap's colBytes of 0 and the indexed 1 both give the single plane 0; RGB's 3 gives
        // planes 0 to 2, interleaved pixel by pixel.
        record.hiPlane = static_cast<std::int16_t>(colBytes > 1 ? colBytes - 1 : 0);
        record.planeBytes = 1;
        for (std::int16_t i = 0; i < 16; ++i) record.planeMap[i] = i;
        record.planes = static_cast<std::int16_t>(colBytes ? colBytes : 1);
        record.imageSize.v = static_cast<std::int16_t>(context.rows);
        record.imageSize.h = static_cast<std::int16_t>(context.columns);
        // Covers whole file lines with their padding, which can be more than the pixels need. For
        // 640 columns in sixteen colours, four lines of 80 bytes give 320, just what 640 four-bit
        // pixels take.
        record.rowBytes = context.lineBytes * context.filePlanes;
        // Starts with an empty rectangle at row 0, so that the first NextChunk in PcxReadContinue
        // yields the first rows.
        record.theRect = {0, 0, 0, static_cast<std::int16_t>(context.columns)};
        // The context can still hold a run or block positions from an earlier read; left as they
        // were, those would be decoded into this image's first line.
        context.runCount = 0;
        context.blockAt = context.blockFill = 0;
        context.block = Allocate(context, kReadBlock);
        context.lines = Allocate(context, record.rowBytes);
        AllocateData(context);
    });
}

// One row of the file into `row` (rowBytes bytes) as the host's pixels.
void DecodeRow(PcxContext& context, std::uint8_t* row) {
    const std::int32_t n = context.lineBytes;
    const std::int32_t rowBytes = context.record->rowBytes;
    switch (context.kind) {
        case PcxKind::kIndexed: DecodeLine(context, row, n); break;
        case PcxKind::kMonochrome: {
            DecodeLine(context, row, n);
            // PCX keeps 1 for white; the host's bitmap 1 is black.
            const std::int32_t used = (context.columns - 1) / 8 + 1;
            for (std::int32_t i = 0; i < used; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
            std::memset(row + used, 0, static_cast<std::size_t>(rowBytes - used));
            break;
        }
        case PcxKind::kRgb:
            for (std::int32_t plane = 0; plane < 3; ++plane) DecodeLine(context, context.lines + plane * n, n);
            // Runs over the padding too, filling all 3 × n bytes of the row. With n = 4, the green
            // byte of pixel 2 moves from lines[6] to row[7].
            for (std::int32_t i = 0; i < n; ++i)
                for (std::int32_t plane = 0; plane < 3; ++plane) row[3 * i + plane] = context.lines[plane * n + i];
            break;
        case PcxKind::kSixteen: {
            for (std::int32_t plane = 0; plane < 4; ++plane) DecodeLine(context, context.lines + plane * n, n);
            // Pixels are ORed in below, so what the previous chunk left in this buffer must be
            // cleared first.
            std::memset(row, 0, static_cast<std::size_t>(rowBytes));
            for (std::int32_t x = 0; x < context.columns; ++x) {
                // The leftmost pixel is the top bit of its byte. Plane 0 supplies bit 0 of the
                // index and plane 3 supplies bit 3, so a pixel set in planes 0 and 3 has index 9.
                const std::int32_t mask = 0x80 >> (x & 7);
                std::uint8_t index = 0;
                for (std::int32_t plane = 0; plane < 4; ++plane)
                    if (context.lines[plane * n + x / 8] & mask) index = static_cast<std::uint8_t>(index | 1 << plane);
                // Two pixels share a byte, the even one in the high half: indexes 9 and 2 at x = 0
                // and 1 make 0x92.
                row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (x & 1 ? index : index << 4));
            }
            break;
        }
    }
}

// Decodes the next chunk on each call. Rows come strictly in file order, because the block
// position and any unfinished run carry over from one call to the next.
void PcxReadContinue(ModuleContext& base) {
    PcxContext& context = Pcx(base);
    FormatRecord& record = *context.record;
    if (!context.data) {
        record.data = nullptr;
        return;
    }
    ReleasingOnFailure(context, [&] {
        FormatRect& rect = record.theRect;
        NextChunk(context);
        const std::int32_t chunkRows = rect.bottom - rect.top;
        // All rows have been delivered. Releasing clears record.data, which ends the read here,
        // and a further call leaves by the test at the top.
        if (chunkRows <= 0) {
            ReleaseBuffers(context);
            return;
        }
        for (std::int32_t row = 0; row < chunkRows; ++row) DecodeRow(context, context.data + row * record.rowBytes);
        ProgressWithAbort(&record, rect.bottom, context.rows);
        record.data = context.data;
    });
}

void PcxReadFinish(ModuleContext& base) { ReleaseBuffers(Pcx(base)); }

// ---- Writing ----------------------------------------------------------------------------

// A plane line in PCX run-length codes into `code` (room for twice the line);
// answers the code's length.
std::int32_t EncodeLine(const std::uint8_t* line, std::int32_t count, std::uint8_t* code) {
    std::int32_t out = 0;
    for (std::int32_t at = 0; at < count;) {
        const std::uint8_t value = line[at];
        std::int32_t run = 1;
        while (run < 63 && at + run < count && line[at + run] == value) ++run;
        // A single byte of 192 or more also needs a run code, or the reader would take it for one.
        // The bytes 5, 5, 5, 200 become 195, 5, 193, 200. This is why a line can double in length.
        if (run > 1 || value >= kRunCode) code[out++] = static_cast<std::uint8_t>(kRunCode + run);
        code[out++] = value;
        at += run;
    }
    return out;
}

void WriteLine(PcxContext& context, const std::uint8_t* line) {
    // The code goes behind the first lineBytes of `lines`, because `line` may be that first part,
    // where PcxWriteContinue gathers an RGB plane.
    std::uint8_t* code = context.lines + context.lineBytes;
    Write(context, code, EncodeLine(line, context.lineBytes, code));
}

// Checks the image, sets the record's layout for the host, allocates, and writes the header. The
// file is left positioned after the header, where PcxWriteContinue adds the rows in order.
void PcxWriteStart(ModuleContext& base) {
    PcxContext& context = Pcx(base);
    FormatRecord& record = *context.record;
    record.data = nullptr;
    ForgetBuffers(context);
    ReleasingOnFailure(context, [&] {
        context.rows = record.imageSize.v;
        context.columns = record.imageSize.h;
        if (context.rows <= 0 || context.columns <= 0) mf::RaiseError(kPcxInvalidHeader, 0);
        std::int16_t colBytes = 0;
        switch (record.imageMode) {
            case kFormatModeBitmap: context.kind = PcxKind::kMonochrome; break;
            case kFormatModeIndexed:
                context.kind = PcxKind::kIndexed;
                colBytes = 1;
                break;
            case kFormatModeRGB:
                context.kind = PcxKind::kRgb;
                colBytes = 3;
                break;
            default: mf::RaiseError(kFormatResultBadParameters, 0);
        }
        const bool bitmap = context.kind == PcxKind::kMonochrome;
        record.loPlane = 0;
        record.hiPlane = static_cast<std::int16_t>(colBytes > 1 ? colBytes - 1 : 0);
        record.colBytes = colBytes;
        record.planeBytes = 1;
        // The row as the host lays it out: 100 RGB columns of depth 8 take (100 × 8 × 3 + 7) / 8 =
        // 300 bytes.
        record.rowBytes = (context.columns * record.depth * (colBytes ? colBytes : 1) + 7) / 8;
        context.lineBytes = bitmap ? (context.columns - 1) / 8 + 1 : context.columns;
        context.filePlanes = context.kind == PcxKind::kRgb ? 3 : 1;
        // WriteLine and the plane loop read lineBytes × planes bytes from each host row, so a
        // shorter row is refused. An indexed image of depth 4 with 100 columns has 50-byte rows
        // where 100 are needed.
        if (context.lineBytes * (context.kind == PcxKind::kRgb ? 3 : 1) > record.rowBytes)
            mf::RaiseError(kFormatResultBadParameters, 0);
        context.lines = Allocate(context, 3 * context.lineBytes);
        AllocateData(context);
        // Unlike reading, this names the first chunk at once: PcxWriteContinue encodes theRect
        // before it calls NextChunk, so the host's first rows must already be in `data`.
        record.theRect = {0, 0, context.rowsAChunk, static_cast<std::int16_t>(context.columns)};
        std::uint8_t* h = context.header;
        std::memset(h, 0, kHeaderBytes);
        h[0] = kManufacturer;
        h[1] = kWrittenVersion;
        h[2] = 1;
        h[3] = bitmap ? 1 : 8;
        // The minimum extents stay 0 from the clearing above, so the maximums are one less than
        // the size.
        StoreLe16(h + 8, static_cast<std::uint32_t>(context.columns - 1));
        StoreLe16(h + 10, static_cast<std::uint32_t>(context.rows - 1));
        // Keeps the whole part of the 16.16 resolution and drops the fraction, the reverse of the
        // shift in PcxReadStart.
        StoreLe16(h + 12, static_cast<std::uint32_t>(record.imageHRes) >> 16);
        StoreLe16(h + 14, static_cast<std::uint32_t>(record.imageVRes) >> 16);
        h[65] = static_cast<std::uint8_t>(context.filePlanes);
        StoreLe16(h + 66, static_cast<std::uint32_t>(context.lineBytes));
        Seek(context, kFileSeekFromStart, 0);
        Write(context, h, kHeaderBytes);
    });
}

// Encodes the rows of theRect that the host has put in `data`, then moves theRect on to the rows
// wanted next.
void PcxWriteContinue(ModuleContext& base) {
    PcxContext& context = Pcx(base);
    FormatRecord& record = *context.record;
    if (!context.data) {
        record.data = nullptr;
        return;
    }
    ReleasingOnFailure(context, [&] {
        FormatRect& rect = record.theRect;
        const std::int32_t n = context.lineBytes;
        for (std::int32_t r = 0; r < rect.bottom - rect.top; ++r) {
            std::uint8_t* row = context.data + r * record.rowBytes;
            switch (context.kind) {
                case PcxKind::kMonochrome:
                    // Turns the host's 1 for black into PCX's 1 for white. The flip is done in
                    // place, so the chunk buffer no longer holds the host's pixels afterwards.
                    for (std::int32_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
                    WriteLine(context, row);
                    break;
                case PcxKind::kRgb:
                    for (std::int32_t plane = 0; plane < 3; ++plane) {
                        // PCX stores a row as a full line of red, then green, then blue, so one
                        // component is gathered out of the interleaved pixels before it is
                        // encoded.
                        for (std::int32_t i = 0; i < n; ++i) context.lines[i] = row[3 * i + plane];
                        WriteLine(context, context.lines);
                    }
                    break;
                // Indexed rows already hold one byte a pixel and are encoded straight from the
                // chunk buffer.
                default: WriteLine(context, row);
            }
        }
        ProgressWithAbort(&record, rect.bottom, context.rows);
        NextChunk(context);
        // An empty rectangle means the last row is written. Releasing clears record.data, so the
        // host supplies no more rows.
        if (rect.bottom <= rect.top) ReleaseBuffers(context);
    });
}

// The palette has to be the last thing in the file, since ReadEndPalette finds it by counting back
// from the end. The buffers are released first, so a failed write here leaves none behind and no
// guard is needed.
void PcxWriteFinish(ModuleContext& base) {
    PcxContext& context = Pcx(base);
    FormatRecord& record = *context.record;
    ReleaseBuffers(context);
    if (record.imageMode != kFormatModeIndexed) return;
    std::uint8_t palette[kEndPaletteBytes];
    palette[0] = kPaletteMarker;
    for (int i = 0; i < 256; ++i) {
        palette[1 + 3 * i] = record.redLUT[i];
        palette[2 + 3 * i] = record.greenLUT[i];
        palette[3 + 3 * i] = record.blueLUT[i];
    }
    Write(context, palette, kEndPaletteBytes);
}

// ---- The module -------------------------------------------------------------------------

bool IsPcxMessage(std::int16_t code) { return code >= kPcxInvalidHeader && code <= kPcxInvalidData; }

// Ties the handlers to their selectors; built at compile time. The order start, continue, finish
// matters, as the start handlers set up what the other two use.
constexpr FrameModule MakePcxModule() {
    FrameModule module = FrameModuleOf<PcxContext>();
    module.handlers[kFormatSelectorReadPrepare] = FrameReadPrepare;
    module.handlers[kFormatSelectorReadStart] = PcxReadStart;
    module.handlers[kFormatSelectorReadContinue] = PcxReadContinue;
    module.handlers[kFormatSelectorReadFinish] = PcxReadFinish;
    module.handlers[kFormatSelectorOptionsPrepare] = SetNoBudget;
    module.handlers[kFormatSelectorEstimatePrepare] = SetNoBudget;
    module.handlers[kFormatSelectorEstimateStart] = EstimateBudget<kWriteBudget>;
    module.handlers[kFormatSelectorWritePrepare] = SetBudget<kWriteBudget>;
    module.handlers[kFormatSelectorWriteStart] = PcxWriteStart;
    module.handlers[kFormatSelectorWriteContinue] = PcxWriteContinue;
    module.handlers[kFormatSelectorWriteFinish] = PcxWriteFinish;
    module.takeBackDefaultOptions = false;
    // Lets the frame tell this module's own codes, which have a text among the string resources,
    // from other results.
    module.isMessageCode = IsPcxMessage;
    return module;
}

constexpr FrameModule kPcxModule = MakePcxModule();

// ---- Resources ------------------------------------------------------------------------------

constexpr std::int16_t kPcxChannels[16] = {1, 0, 1, 3};
constexpr char kPcxExtensions[1][5] = {"PCX "};
constexpr auto kPcxPimi = MakePimi("PCX (VX)", 0x0D, kPcxChannels, "PCX ", kPcxExtensions);
constexpr auto kPcxKindResource = MakeKind("PCX (VX)");

// The last three strings are the texts of the kPcxInvalid codes; a code added there needs an entry
// here and a wider range in IsPcxMessage.
constexpr WinResourceEntry kPcxOwn[] = {
    PimiEntry(kPcxPimi),
    KindEntry(kPcxKindResource),
    MarkerEntry(),
    StringEntry(1, "PCX (VX) 1.0: reads and writes PCX files. Kestrin, 2026."),
    StringEntry(2, "PCX File Format"),
    StringEntry(3, "Do you want to compress bitmap ?"),
    StringEntry(16384, "Invalid PCX Header"),
    StringEntry(16385, "Invalid PCX Color Palette"),
    StringEntry(16386, "Invalid PCX Image Data"),
};
constexpr auto kPcxResources = WithFrameResources(kPcxOwn);

}  // namespace

KESTRIN_PLUGIN_EXPORTS(kPcxModule, kPcxResources)
