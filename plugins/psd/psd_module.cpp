// VXPSD25: Photoshop files of the version-1 layout. The 26-byte header, the
// colour mode data, the image resources (8BIM blocks), a layer and mask
// section that is skipped on reading and written empty, and the image as
// planar channels, raw or PackBits-packed row by row.
//
// A module of plain result codes that keeps no context: its state is a
// pointer buffer whose address lives in the data word from start to finish.
// A result of 4096 is shown as "Unsupported File Format" by the frame.
//
// Every file, whatever its name, is read and written with its header: a
// headerless file could not be read back by anything. What the file claims is
// checked before it is used: the layout (channels, rows, columns, depth,
// mode, also when resource 1000 replaces them), and that the row-length table
// and the channel data lie inside the file (sums in 64 bits). A packed row
// never reads past the packing buffer nor writes past its row.

#include <algorithm>
#include <cstring>
#include <new>

#include "plugins/frame/plugin_frame.h"
#include "plugins/frame/plugin_resources.h"

namespace {

// ---- Codes and constants ----------------------------------------------------------

constexpr std::int16_t kPsdUnsupported = 4096;  // "Unsupported File Format"
constexpr std::int16_t kPsdLayerMessage = 4097;

constexpr std::uint32_t kPsdSignature = 0x38425053;  // '8BPS'
constexpr std::int32_t kHeaderBytes = 26;
constexpr std::int32_t kTableBytes = 768;            // the three look-up tables
constexpr std::uint16_t kLayoutResource = 1000;      // channels, rows, columns, depth, mode
constexpr std::uint16_t kTablesResource = 1003;      // the three look-up tables
constexpr std::uint32_t kLayoutResourceBytes = 10;
constexpr std::uint32_t kResolutionBytesRead = 12;   // h res at 0, v res at 8
constexpr std::int16_t kCompressionRaw = 0;
constexpr std::int16_t kCompressionPackBits = 1;
// The version-1 layout and the record's 16-bit sizes hold no more.
constexpr std::uint32_t kLargestSide = 30000;
// The host's plane map has 16 entries.
constexpr std::uint32_t kMostChannels = 16;
// The read budget leaves room for the state as the format's module always
// counted it, so the rows a chunk stay what they always were.
constexpr std::int32_t kStateBudgetBytes = 181;
// Read prepare: without a file record, and the base with one.
constexpr std::int32_t kReadBudgetWithoutFile = 132047;
constexpr std::int32_t kReadBudgetBase = 65717;
// Write prepare, for indexed images and for the others.
constexpr std::int32_t kWriteBudget = 65743;
constexpr std::int32_t kWriteBudgetIndexed = 66511;
// The bytes a write chunk holds.
constexpr std::int32_t kWriteChunkBytes = 65536;
// Estimate: the header's bytes (with the tables for indexed images).
constexpr std::int32_t kEstimateResources = 26;
constexpr std::int32_t kEstimateResourcesIndexed = 794;
// The resources written when the host has none: one resolution block.
constexpr std::int32_t kResolutionSectionBytes = 28;

// The state of one read or write, in a pointer buffer of the host.
struct PSDState {
    std::int32_t top = 0;           // the current chunk's rows
    std::int32_t bottom = 0;
    std::int32_t chunk = 0;         // chunks done
    std::int32_t chunkTotal = 0;
    std::int16_t channel = 0;       // writing: the channel being written
    std::int16_t compression = kCompressionRaw;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t planes = 0;
    std::int32_t rowsAChunk = 0;
    std::int32_t rowBytes = 0;      // one row of one channel
    std::int32_t chunkBytes = 0;    // one chunk of one channel
    std::uint8_t* data = nullptr;
    std::uint8_t* packing = nullptr;
    std::int32_t packingBytes = 0;
    std::uint8_t* rowLengths = nullptr;
    std::uint32_t rowLengthTable = 0;          // where the row-length table starts
    std::uint32_t channelAt[kMostChannels] = {};  // reading: the file position of each channel
};

PSDState* StateOf(std::intptr_t word) { return reinterpret_cast<PSDState*>(word); }

// What the header (or resource 1000) says of the image.
struct PSDLayout {
    std::uint32_t channels = 0;
    std::uint32_t rows = 0;
    std::uint32_t columns = 0;
    std::uint32_t depth = 0;
    std::uint32_t mode = 0;
};

// 4096 for a layout the module cannot hold: no channel or more than the
// plane map holds, more than one channel outside RGB (reading), no rows or
// a side above 30,000, a depth other than 1, 8 and 16 (whose rows the
// buffers are sized for). Columns of 0 are left to the row size check.
std::int16_t CheckLayout(const PSDLayout& layout, bool reading) {
    if (layout.channels < 1 || layout.channels > kMostChannels) return kPsdUnsupported;
    if (reading && layout.mode != static_cast<std::uint32_t>(kFormatModeRGB) && layout.channels > 1)
        return kPsdUnsupported;
    if (layout.rows < 1 || layout.rows > kLargestSide || layout.columns > kLargestSide) return kPsdUnsupported;
    if (layout.depth != 1 && layout.depth != 8 && layout.depth != 16) return kPsdUnsupported;
    return kFormatResultOk;
}

PSDLayout LayoutOfRecord(const FormatRecord& record) {
    auto word = [](std::int32_t value) { return value < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); };
    return {word(record.planes), word(record.imageSize.v), word(record.imageSize.h), word(record.depth),
            word(record.imageMode)};
}

void SetLayout(FormatRecord& record, const PSDLayout& layout) {
    record.planes = static_cast<std::int16_t>(layout.channels);
    record.imageSize.v = static_cast<std::int16_t>(layout.rows);
    record.imageSize.h = static_cast<std::int16_t>(layout.columns);
    record.depth = static_cast<std::int16_t>(layout.depth);
    record.imageMode = static_cast<std::int16_t>(layout.mode);
}

// Five 16-bit values: channels, rows, columns, depth, mode.
PSDLayout LayoutOfResource(const std::uint8_t* p) {
    return {LoadBe16(p), LoadBe16(p + 2), LoadBe16(p + 4), LoadBe16(p + 6), LoadBe16(p + 8)};
}

// Bytes of one row of one channel.
std::int32_t RowBytesOf(std::int32_t columns, std::int32_t depth) {
    if (depth == 16) return columns * 2;
    if (depth == 8) return columns;
    return (columns + 7) / 8;
}

// ---- The state and its buffers ---------------------------------------------------------

std::int16_t Allocate(FormatRecord& record, std::int64_t bytes, std::uint8_t** out) {
    *out = nullptr;
    if (bytes < 0 || bytes > INT32_MAX) return kFormatResultNoMemory;
    void* block = nullptr;
    const std::int16_t error = PointerBufferAllocate(&record, static_cast<std::int32_t>(bytes), &block);
    if (error) return error;
    *out = static_cast<std::uint8_t*>(block);
    std::memset(*out, 0, static_cast<std::size_t>(bytes));
    return kFormatResultOk;
}

// A new state in the data word. What the word held before belonged to an
// earlier run, which the host ended and freed: it is forgotten, not released.
std::int16_t NewState(FormatRecord& record, std::intptr_t& word, PSDState** out) {
    word = 0;
    *out = nullptr;
    void* block = nullptr;
    if (PointerBufferAllocate(&record, static_cast<std::int32_t>(sizeof(PSDState)), &block))
        return kFormatResultNoMemory;
    *out = ::new (block) PSDState;
    word = reinterpret_cast<std::intptr_t>(*out);
    return kFormatResultOk;
}

// Releases the buffers and the state, clears the data word and `data`.
void ReleaseState(FormatRecord& record, std::intptr_t& word) {
    record.data = nullptr;
    PSDState* state = StateOf(word);
    if (!state) return;
    PointerBufferRelease(&record, state->data);
    PointerBufferRelease(&record, state->packing);
    PointerBufferRelease(&record, state->rowLengths);
    PointerBufferRelease(&record, state);
    word = 0;
}

// ---- Files -----------------------------------------------------------------------------

// The frame's guarded file calls over the record's file: after the first
// error nothing more is done, and the error is kept.
class PSDFile {
public:
    explicit PSDFile(FormatRecord& record) { io_.record = &record; }

    std::int16_t Error() const { return io_.result; }
    void Fail(std::int16_t error) {
        if (!io_.result) io_.result = error;
    }
    void Read(void* bytes, std::int32_t count) { ReadGuarded(io_, bytes, count); }
    void Write(const void* bytes, std::int32_t count) { WriteGuarded(io_, bytes, count); }
    void Seek(std::uint64_t position) {
        if (position > INT32_MAX) return Fail(kFormatResultIO);
        SeekGuarded(io_, kFileSeekFromStart, static_cast<std::int32_t>(position));
    }
    void SeekToEnd() { SeekGuarded(io_, kFileSeekFromEnd, 0); }
    std::uint32_t Read32() {
        std::uint8_t bytes[4] = {};
        Read(bytes, 4);
        return LoadBe32(bytes);
    }
    std::uint16_t Read16() {
        std::uint8_t bytes[2] = {};
        Read(bytes, 2);
        return LoadBe16(bytes);
    }
    std::uint64_t Length() {
        std::int32_t length = 0;
        if (!io_.result) io_.result = GetFileLength(io_.record->dataFork, &length);
        return static_cast<std::uint32_t>(length);
    }

private:
    ModuleContext io_;
};

// ---- PackBits --------------------------------------------------------------------------

// Unpacks `count` packed bytes into one row of exactly `rowBytes`. A packet
// that runs past the row is cut at its end; what the packets leave unfilled is
// 0. A header of 128 is a packet of its own with nothing in it.
void UnpackRow(const std::uint8_t* in, std::int32_t count, std::uint8_t* out, std::int32_t rowBytes) {
    std::int32_t at = 0;
    std::int32_t filled = 0;
    while (at < count && filled < rowBytes) {
        const std::uint8_t header = in[at++];
        if (header == 128) continue;
        if (header > 128) {
            if (at >= count) break;
            const std::int32_t run = std::min(257 - header, rowBytes - filled);
            std::memset(out + filled, in[at++], static_cast<std::size_t>(run));
            filled += run;
        } else {
            const std::int32_t literal = std::min({header + 1, count - at, rowBytes - filled});
            std::memcpy(out + filled, in + at, static_cast<std::size_t>(literal));
            filled += literal;
            at += header + 1;
        }
    }
    if (filled < rowBytes) std::memset(out + filled, 0, static_cast<std::size_t>(rowBytes - filled));
}

// Packs one row of `count` bytes into `out`, which must hold count + (count +
// 15) / 16 bytes (a row never needs more than count + count / 127 + 1); answers
// the packed length. A packet whose first two bytes are equal is a run of up
// to 128; a literal holds up to 127 bytes and ends before three equal bytes.
std::int32_t PackRow(const std::uint8_t* in, std::int32_t count, std::uint8_t* out) {
    std::int32_t packed = 0;
    std::int32_t at = 0;
    while (at < count) {
        if (at + 1 < count && in[at] == in[at + 1]) {
            std::int32_t run = 2;
            while (run < 128 && at + run < count && in[at + run] == in[at]) ++run;
            out[packed++] = static_cast<std::uint8_t>(257 - run);
            out[packed++] = in[at];
            at += run;
            continue;
        }
        std::int32_t literal = 1;
        while (literal < 127 && at + literal < count) {
            const std::uint8_t* next = in + at + literal;
            if (at + literal + 2 < count && next[0] == next[1] && next[1] == next[2]) break;
            ++literal;
        }
        out[packed++] = static_cast<std::uint8_t>(literal - 1);
        std::memcpy(out + packed, in + at, static_cast<std::size_t>(literal));
        packed += literal;
        at += literal;
    }
    return packed;
}

// ---- Reading ---------------------------------------------------------------------------

std::int16_t PSDReadPrepare(FormatRecord& record, std::intptr_t&) {
    // The host cleared the record, so its rows and columns are 0 here.
    record.maxData = record.fileSpec ? kReadBudgetBase + record.imageSize.h + 2 * record.imageSize.v
                                     : kReadBudgetWithoutFile;
    return kFormatResultOk;
}

// Moves the reading past `bytes` of a section; a section that runs past the
// end of the file ends the read as a short read would.
void SkipSection(PSDFile& file, std::uint64_t& at, std::uint64_t bytes, std::uint64_t length) {
    at += bytes;
    if (at > length) return file.Fail(kFormatResultEndOfFile);
    file.Seek(at);
}

// The resources section into a new handle of the host (`imageRsrcData`); the
// blocks 1000, 1003 and 1005 are applied.
std::int16_t ReadResources(FormatRecord& record, PSDFile& file, std::uint64_t& at, std::uint64_t length) {
    const std::uint32_t size = file.Read32();
    at += 4;
    if (file.Error()) return file.Error();
    if (at + size > length) return kFormatResultEndOfFile;
    if (size == 0) return kFormatResultOk;
    if (size > INT32_MAX) return kFormatResultNoMemory;
    FormatHandle handle = record.hostNewHdl ? record.hostNewHdl(static_cast<std::int32_t>(size)) : nullptr;
    if (!handle || !*handle) return kFormatResultNoMemory;
    record.imageRsrcData = handle;
    record.imageRsrcSize = static_cast<std::int32_t>(size);
    file.Read(*handle, static_cast<std::int32_t>(size));
    at += size;
    if (file.Error()) return file.Error();

    ImageResourceReader reader(*handle, size);
    ImageResource block;
    while (reader.Next(block)) {
        if (block.id == kLayoutResource && block.size >= kLayoutResourceBytes) {
            // The new values must pass the header's checks too.
            const PSDLayout layout = LayoutOfResource(block.data);
            if (const std::int16_t error = CheckLayout(layout, true)) return error;
            SetLayout(record, layout);
        } else if (block.id == kTablesResource && block.size >= static_cast<std::uint32_t>(kTableBytes)) {
            std::memcpy(record.redLUT, block.data, 256);
            std::memcpy(record.greenLUT, block.data + 256, 256);
            std::memcpy(record.blueLUT, block.data + 512, 256);
        } else if (block.id == kResolutionResource && block.size >= kResolutionBytesRead) {
            record.imageHRes = static_cast<std::int32_t>(LoadBe32(block.data));
            record.imageVRes = static_cast<std::int32_t>(LoadBe32(block.data + 8));
        }
    }
    return kFormatResultOk;
}

// The start of every channel's data; it must all lie inside the file (4096).
std::int16_t FindChannels(PSDState& state, PSDFile& file, std::uint64_t at, std::uint64_t length) {
    const std::uint64_t rows = static_cast<std::uint32_t>(state.rows);
    const std::uint64_t planes = static_cast<std::uint32_t>(state.planes);
    const std::uint64_t rowBytes = static_cast<std::uint32_t>(state.rowBytes);
    if (state.compression == kCompressionRaw) {
        if (at + planes * rows * rowBytes > length) return kPsdUnsupported;
        for (std::uint64_t channel = 0; channel < planes; ++channel)
            state.channelAt[channel] = static_cast<std::uint32_t>(at + channel * rows * rowBytes);
        return kFormatResultOk;
    }
    // The row-length table, read in pieces and summed channel by channel.
    const std::uint64_t entries = rows * planes;
    if (at + entries * 2 > length) return kPsdUnsupported;
    state.rowLengthTable = static_cast<std::uint32_t>(at);
    std::uint64_t channelStart = at + entries * 2;
    std::uint64_t sum = 0;
    std::uint64_t entry = 0;
    std::uint8_t piece[4096];
    while (entry < entries) {
        const std::uint64_t take = std::min<std::uint64_t>(entries - entry, sizeof piece / 2);
        file.Read(piece, static_cast<std::int32_t>(take * 2));
        if (file.Error()) return file.Error();
        for (std::uint64_t i = 0; i < take; ++i, ++entry) {
            if (entry % rows == 0) {
                channelStart += sum;
                sum = 0;
                state.channelAt[entry / rows] = static_cast<std::uint32_t>(channelStart);
            }
            sum += LoadBe16(piece + 2 * i);
        }
    }
    if (channelStart + sum > length) return kPsdUnsupported;
    return kFormatResultOk;
}

// The header, the colour mode data, the resources, the layer section and the
// compression; the channels' starts. Fills the record's description.
std::int16_t ReadDescription(FormatRecord& record, PSDState& state, PSDFile& file) {
    const std::uint64_t length = file.Length();
    file.Seek(0);
    std::uint8_t header[kHeaderBytes] = {};
    file.Read(header, kHeaderBytes);
    if (file.Error()) return file.Error();
    if (LoadBe32(header) != kPsdSignature || LoadBe16(header + 4) != 1) return kPsdUnsupported;
    const PSDLayout layout = {LoadBe16(header + 12), LoadBe32(header + 14), LoadBe32(header + 18),
                              LoadBe16(header + 22), LoadBe16(header + 24)};
    if (const std::int16_t error = CheckLayout(layout, true)) return error;
    SetLayout(record, layout);
    std::uint64_t at = kHeaderBytes;

    const std::uint32_t modeData = file.Read32();
    at += 4;
    std::uint64_t skip = modeData;
    if (record.imageMode == kFormatModeIndexed && modeData >= static_cast<std::uint32_t>(kTableBytes)) {
        std::uint8_t tables[kTableBytes];
        file.Read(tables, kTableBytes);
        std::memcpy(record.redLUT, tables, 256);
        std::memcpy(record.greenLUT, tables + 256, 256);
        std::memcpy(record.blueLUT, tables + 512, 256);
        at += kTableBytes;
        skip -= kTableBytes;
    }
    if (file.Error()) return file.Error();
    SkipSection(file, at, skip, length);
    if (file.Error()) return file.Error();

    if (const std::int16_t error = ReadResources(record, file, at, length)) return error;

    const std::uint32_t layers = file.Read32();
    at += 4;
    if (file.Error()) return file.Error();
    if (layers) ShowModuleMessage(kPsdLayerMessage);
    SkipSection(file, at, layers, length);
    state.compression = static_cast<std::int16_t>(file.Read16());
    at += 2;
    if (file.Error()) return file.Error();
    if (state.compression != kCompressionRaw && state.compression != kCompressionPackBits)
        return kFormatResultBadParameters;

    state.rows = record.imageSize.v;
    state.columns = record.imageSize.h;
    state.planes = record.planes;
    state.rowBytes = RowBytesOf(state.columns, record.depth);
    return FindChannels(state, file, at, length);
}

// The packing buffer of a read: the row (at least a byte a column), a header
// for every 16 bytes, and 2 bytes for a last literal's header and the 128
// that some writers end each row with. A packed row longer than this fails.
std::int32_t ReadPackingBytes(std::int32_t columns, std::int32_t rowBytes) {
    const std::int32_t row = std::max(columns, rowBytes);
    return row + (row + 15) / 16 + 2;
}

// The chunk sizes from the budget and the buffers they need.
std::int16_t SizeReadChunks(FormatRecord& record, PSDState& state) {
    std::int64_t budget = std::int64_t{record.maxData} - kStateBudgetBytes;
    if (state.compression == kCompressionPackBits) {
        state.packingBytes = ReadPackingBytes(state.columns, state.rowBytes);
        if (const std::int16_t error = Allocate(record, state.packingBytes, &state.packing)) return error;
        budget -= state.packingBytes + std::int64_t{state.rows} * 2;
    }
    if (state.rowBytes == 0) return kFormatResultBadParameters;
    if (state.rowBytes >= budget || std::int64_t{state.rowBytes} * state.planes > budget)
        return kFormatResultNoMemory;
    state.rowsAChunk = static_cast<std::int32_t>(std::min<std::int64_t>(budget / state.rowBytes / state.planes,
                                                                          state.rows));
    state.chunkBytes = state.rowsAChunk * state.rowBytes;
    if (const std::int16_t error = Allocate(record, std::int64_t{state.chunkBytes} * state.planes, &state.data))
        return error;
    if (state.compression == kCompressionPackBits) {
        const std::int64_t bytes = std::int64_t{state.rowsAChunk} * state.planes * 2;
        if (const std::int16_t error = Allocate(record, bytes, &state.rowLengths)) return error;
    }
    state.chunk = 0;
    state.chunkTotal = (state.rows + state.rowsAChunk - 1) / state.rowsAChunk;
    return kFormatResultOk;
}

std::int16_t PSDReadStart(FormatRecord& record, std::intptr_t& word) {
    record.data = nullptr;
    word = 0;
    if (!record.fileSpec) return kFormatResultBadParameters;
    PSDState* state = nullptr;
    std::int16_t error = NewState(record, word, &state);
    if (!error) {
        record.imageHRes = record.imageVRes = kFormatResolution72;
        PSDFile file(record);
        error = ReadDescription(record, *state, file);
        if (!error) error = SizeReadChunks(record, *state);
    }
    if (error) {
        ReleaseState(record, word);
        if (record.imageRsrcData && record.hostDisposeHdl) record.hostDisposeHdl(record.imageRsrcData);
        record.imageRsrcData = nullptr;
        record.imageRsrcSize = 0;
    }
    return error;
}

// One chunk of every channel into the data buffer, `planeBytes` apart.
std::int16_t ReadChunk(FormatRecord& record, PSDState& state) {
    PSDFile file(record);
    const std::int32_t rows = state.bottom - state.top;
    const bool packed = state.compression == kCompressionPackBits;
    if (packed) {
        for (std::int32_t channel = 0; channel < state.planes; ++channel) {
            file.Seek(state.rowLengthTable +
                      (std::uint64_t{static_cast<std::uint32_t>(state.top)} +
                       std::uint64_t{static_cast<std::uint32_t>(state.rows)} * static_cast<std::uint32_t>(channel)) *
                          2);
            file.Read(state.rowLengths + std::int64_t{channel} * state.rowsAChunk * 2, rows * 2);
        }
    }
    for (std::int32_t channel = 0; channel < state.planes && !file.Error(); ++channel) {
        std::uint8_t* plane = state.data + std::int64_t{channel} * state.chunkBytes;
        file.Seek(state.channelAt[channel]);
        if (!packed) {
            file.Read(plane, rows * state.rowBytes);
            state.channelAt[channel] += static_cast<std::uint32_t>(rows * state.rowBytes);
            continue;
        }
        const std::uint8_t* lengths = state.rowLengths + std::int64_t{channel} * state.rowsAChunk * 2;
        for (std::int32_t row = 0; row < rows && !file.Error(); ++row) {
            const std::int32_t count = LoadBe16(lengths + 2 * row);
            if (count > state.packingBytes) return kPsdUnsupported;
            file.Read(state.packing, count);
            UnpackRow(state.packing, count, plane + std::int64_t{row} * state.rowBytes, state.rowBytes);
            state.channelAt[channel] += static_cast<std::uint32_t>(count);
        }
    }
    return file.Error();
}

std::int16_t PSDReadContinue(FormatRecord& record, std::intptr_t& word) {
    PSDState* state = StateOf(word);
    if (!state) return kFormatResultBadParameters;
    // The read phase calls nothing after a failed continue: a failure
    // releases everything here.
    if (TestAbort(&record)) {
        ReleaseState(record, word);
        return kFormatResultStopped;
    }
    state->top = state->chunk * state->rowsAChunk;
    if (state->top >= state->rows) {
        record.data = nullptr;
        return kFormatResultOk;
    }
    state->bottom = std::min(state->top + state->rowsAChunk, state->rows);
    record.theRect = {static_cast<std::int16_t>(state->top), 0, static_cast<std::int16_t>(state->bottom),
                      static_cast<std::int16_t>(state->columns)};
    record.loPlane = 0;
    record.hiPlane = static_cast<std::int16_t>(state->planes - 1);
    // A 16-bit sample takes two bytes: the host steps by two to the next.
    record.colBytes = static_cast<std::int16_t>(record.depth == 16 ? 2 : 1);
    record.rowBytes = state->rowBytes;
    record.planeBytes = state->chunkBytes;
    if (const std::int16_t error = ReadChunk(record, *state)) {
        ReleaseState(record, word);
        return error;
    }
    record.data = state->data;
    ++state->chunk;
    ReportProgress(&record, state->chunk, state->chunkTotal);
    return kFormatResultOk;
}

std::int16_t PSDFinish(FormatRecord& record, std::intptr_t& word) {
    ReleaseState(record, word);
    return kFormatResultOk;
}

// ---- Writing ---------------------------------------------------------------------------

std::int16_t PSDNoBudget(FormatRecord& record, std::intptr_t&) {
    record.maxData = 0;
    return kFormatResultOk;
}

std::int16_t PSDEstimateStart(FormatRecord& record, std::intptr_t&) {
    record.data = nullptr;
    const bool indexed = record.imageMode == kFormatModeIndexed;
    record.minRsrcBytes = record.maxRsrcBytes = indexed ? kEstimateResourcesIndexed : kEstimateResources;
    const std::int64_t columns = record.imageSize.h;
    const std::int64_t row = record.depth == 8 ? columns : (columns + 7) / 8;
    const std::int64_t bytes = std::int64_t{record.minDataBytes} + std::int64_t{record.imageSize.v} * record.planes * row;
    record.minDataBytes = record.maxDataBytes = static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
    return kFormatResultOk;
}

std::int16_t PSDWritePrepare(FormatRecord& record, std::intptr_t&) {
    record.maxData = record.imageMode == kFormatModeIndexed ? kWriteBudgetIndexed : kWriteBudget;
    return kFormatResultOk;
}

// The header, the tables, the resources, an empty layer section, PackBits,
// and a placeholder row-length table (its position noted).
void WriteHeader(FormatRecord& record, PSDState& state, PSDFile& file) {
    const bool indexed = record.imageMode == kFormatModeIndexed;
    std::uint8_t header[kHeaderBytes + 4] = {};
    StoreBe32(header, kPsdSignature);
    StoreBe16(header + 4, 1);
    StoreBe16(header + 12, static_cast<std::uint32_t>(state.planes));
    StoreBe32(header + 14, static_cast<std::uint32_t>(state.rows));
    StoreBe32(header + 18, static_cast<std::uint32_t>(state.columns));
    StoreBe16(header + 22, static_cast<std::uint16_t>(record.depth));
    StoreBe16(header + 24, static_cast<std::uint16_t>(record.imageMode));
    StoreBe32(header + kHeaderBytes, indexed ? kTableBytes : 0);
    file.Seek(0);
    file.Write(header, sizeof header);
    std::uint64_t at = sizeof header;
    if (indexed) {
        file.Write(record.redLUT, 256);
        file.Write(record.greenLUT, 256);
        file.Write(record.blueLUT, 256);
        at += kTableBytes;
    }
    std::uint8_t size[4];
    if (record.imageRsrcData && *record.imageRsrcData && record.imageRsrcSize > 0) {
        StoreBe32(size, static_cast<std::uint32_t>(record.imageRsrcSize));
        file.Write(size, 4);
        file.Write(*record.imageRsrcData, record.imageRsrcSize);
        at += 4 + static_cast<std::uint32_t>(record.imageRsrcSize);
    } else {
        std::uint8_t section[4 + kResolutionSectionBytes] = {};
        StoreBe32(section, kResolutionSectionBytes);
        StoreBe32(section + 4, kImageResourceSignature);
        StoreBe16(section + 8, kResolutionResource);
        StoreBe32(section + 12, 16);
        StoreBe32(section + 16, static_cast<std::uint32_t>(record.imageHRes));
        StoreBe16(section + 20, 1);
        StoreBe16(section + 22, 1);
        StoreBe32(section + 24, static_cast<std::uint32_t>(record.imageVRes));
        StoreBe16(section + 28, 1);
        StoreBe16(section + 30, 1);
        file.Write(section, sizeof section);
        at += sizeof section;
    }
    std::uint8_t tail[6] = {};
    StoreBe16(tail + 4, kCompressionPackBits);
    file.Write(tail, sizeof tail);
    at += sizeof tail;
    state.rowLengthTable = static_cast<std::uint32_t>(at);
    // The row-length buffer is still clear: it is the placeholder of each channel.
    for (std::int32_t channel = 0; channel < state.planes; ++channel) file.Write(state.rowLengths, state.rows * 2);
}

std::int16_t PSDWriteStart(FormatRecord& record, std::intptr_t& word) {
    record.data = nullptr;
    word = 0;
    if (!record.fileSpec) return kFormatResultBadParameters;
    const PSDLayout layout = LayoutOfRecord(record);
    if (const std::int16_t error = CheckLayout(layout, false)) return error;
    PSDState* state = nullptr;
    std::int16_t error = NewState(record, word, &state);
    if (!error) {
        state->rows = record.imageSize.v;
        state->columns = record.imageSize.h;
        state->planes = record.planes;
        state->rowBytes = RowBytesOf(state->columns, record.depth);
        state->compression = kCompressionPackBits;
        if (state->rowBytes == 0) error = kFormatResultBadParameters;
    }
    if (!error) error = Allocate(record, std::int64_t{state->rows} * 2, &state->rowLengths);
    if (!error) {
        PSDFile file(record);
        WriteHeader(record, *state, file);
        error = file.Error();
    }
    if (!error) {
        state->rowsAChunk = std::clamp(kWriteChunkBytes / state->rowBytes, 1, state->rows);
        state->chunkBytes = state->rowsAChunk * state->rowBytes;
        state->packingBytes = state->rowBytes + (state->rowBytes + 15) / 16;
        error = Allocate(record, state->chunkBytes, &state->data);
        if (!error) error = Allocate(record, state->packingBytes, &state->packing);
    }
    if (error) {
        ReleaseState(record, word);
        return error;
    }
    state->top = 0;
    state->bottom = state->rowsAChunk;
    state->channel = 0;
    state->chunk = 0;
    state->chunkTotal = (state->rows + state->rowsAChunk - 1) / state->rowsAChunk * state->planes;
    record.rowBytes = state->rowBytes;
    record.colBytes = 1;
    record.planeBytes = state->chunkBytes;
    record.theRect = {0, 0, static_cast<std::int16_t>(state->rowsAChunk), static_cast<std::int16_t>(state->columns)};
    record.loPlane = record.hiPlane = 0;
    record.data = state->data;
    return kFormatResultOk;
}

std::int16_t PSDWriteContinue(FormatRecord& record, std::intptr_t& word) {
    PSDState* state = StateOf(word);
    if (!state) return kFormatResultBadParameters;
    if (TestAbort(&record)) return kFormatResultStopped;
    PSDFile file(record);
    for (std::int32_t row = state->top; row < state->bottom && !file.Error(); ++row) {
        const std::int32_t packed =
            PackRow(state->data + std::int64_t{row - state->top} * state->rowBytes, state->rowBytes, state->packing);
        file.Write(state->packing, packed);
        StoreBe16(state->rowLengths + 2 * row, static_cast<std::uint32_t>(packed));
    }
    state->top += state->rowsAChunk;
    state->bottom += state->rowsAChunk;
    if (state->top >= state->rows) {
        // The channel is done: its row lengths go into its part of the table.
        file.Seek(state->rowLengthTable + std::uint64_t{static_cast<std::uint32_t>(state->channel)} *
                                              static_cast<std::uint32_t>(state->rows) * 2);
        file.Write(state->rowLengths, state->rows * 2);
        file.SeekToEnd();
        ++state->channel;
        state->top = 0;
        state->bottom = state->rowsAChunk;
        if (state->channel >= state->planes) record.data = nullptr;
    }
    if (const std::int16_t error = file.Error()) {
        record.data = nullptr;
        return error;
    }
    state->bottom = std::min(state->bottom, state->rows);
    record.theRect.top = static_cast<std::int16_t>(state->top);
    record.theRect.bottom = static_cast<std::int16_t>(state->bottom);
    record.loPlane = record.hiPlane = state->channel;
    ReportProgress(&record, state->chunk + 1, state->chunkTotal);
    ++state->chunk;
    return kFormatResultOk;
}

bool IsPsdMessage(std::int16_t code) { return code == kPsdUnsupported; }

constexpr PlainFrameModule MakePsdModule() {
    PlainFrameModule module;
    module.handlers[kFormatSelectorReadPrepare] = PSDReadPrepare;
    module.handlers[kFormatSelectorReadStart] = PSDReadStart;
    module.handlers[kFormatSelectorReadContinue] = PSDReadContinue;
    module.handlers[kFormatSelectorReadFinish] = PSDFinish;
    module.handlers[kFormatSelectorOptionsPrepare] = PSDNoBudget;
    module.handlers[kFormatSelectorEstimatePrepare] = PSDNoBudget;
    module.handlers[kFormatSelectorEstimateStart] = PSDEstimateStart;
    module.handlers[kFormatSelectorWritePrepare] = PSDWritePrepare;
    module.handlers[kFormatSelectorWriteStart] = PSDWriteStart;
    module.handlers[kFormatSelectorWriteContinue] = PSDWriteContinue;
    module.handlers[kFormatSelectorWriteFinish] = PSDFinish;
    module.isMessageCode = IsPsdMessage;
    return module;
}

constexpr PlainFrameModule kPsdModule = MakePsdModule();

// ---- Resources ------------------------------------------------------------------------------

constexpr std::int16_t kPsdChannels[16] = {1, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr char kPsdExtensions[1][5] = {"PSD "};
constexpr auto kPsdPimi = MakePimi("PhotoShop 2.5 (VX)", 0x0D, kPsdChannels, "FsB8", kPsdExtensions);
constexpr auto kPsdKind = MakeKind("PhotoShop 2.5 (VX)");

constexpr WinResourceEntry kPsdOwn[] = {
    PimiEntry(kPsdPimi),
    KindEntry(kPsdKind),
    MarkerEntry(),
    StringEntry(1, "PhotoShop 2.5 (VX) 1.0: reads and writes Photoshop 2.5 files. Kestrin, 2026."),
    StringEntry(2, "PhotoShop 2.5 File Format"),
    StringEntry(3, "Do you want to compress bitmap ?"),
    StringEntry(kPsdUnsupported, "Unsupported File Format"),
    StringEntry(kPsdLayerMessage,
                "This file contains PhotoShop 3.0 specific Layer information\n \nIf the correct image is not "
                "displayed, make sure it has been\nsaved in PhotoShop 2.5 compatibility mode\n \nNote that all the "
                "Layer information will be lost, in all saved files."),
};
constexpr auto kPsdResources = WithFrameResources(kPsdOwn);

}  // namespace

KESTRIN_PLUGIN_EXPORTS(kPsdModule, kPsdResources)
