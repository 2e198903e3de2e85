// TIFF LZW strips (compression 5): 8-bit symbols, clear code 256, end code
// 257, codes of 9 to 12 bits packed most significant bit first, the width
// growing one code early. Only the PhotoPaint build links the codec
// (tiff_lzw.cpp); the block layout below is shared so that every build's
// context can release what a run left.
//
// Decoding a strip:
//     LzwDecodeBlocks blocks;                 // the caller's, of the sizes below
//     MySource source;  MySink sink;          // the strip's bytes; the rows
//     std::int16_t error = LzwDecodeStrip(blocks, stripBytes, imageBytesLeft, source, sink);
// answers 0, kLzwMalformed (a code or string the table cannot have) or
// kLzwOverflow (more bytes than the image may still receive). The source and
// sink may raise; the codec holds nothing of its own.
//
// Encoding a strip:
//     LzwEncodeStrip(blocks, bytes, count, writer);   // writer takes every full buffer and the rest
// (fresh hash blocks come with `live` kLzwHashUnknown).
#pragma once

#include <cstdint>

constexpr std::int32_t kLzwInputBytes = 0x3000;    // read from the file at a time
constexpr std::int32_t kLzwOutputBytes = 0x6000;   // decoded bytes held before they go; encoded bytes held
constexpr std::int32_t kLzwTableEntries = 0x3000;  // codes 0 to 12,287 may be assigned
constexpr std::int32_t kLzwCodes = 0x1000;         // the codes 12 bits can name: the entries a strip reads
constexpr std::int32_t kLzwLongestString = 0x3000;
// The decoder's window: the strip's latest decoded bytes, from which a
// string still in it is copied instead of walked along its prefix chain.
constexpr std::int32_t kLzwWindowBytes = 0x20000;
constexpr std::int32_t kLzwHashSlots = 20963;      // prime: the 863 step visits every slot
constexpr std::uint32_t kLzwHashUnknown = 0xFFFFFFFFu;
constexpr std::int16_t kLzwMalformed = -1;
constexpr std::int16_t kLzwOverflow = 16387;       // "LZW Compressed image data corrupted"

// One decoder entry: its string is the prefix entry's and the last byte.
struct LzwEntry {
    std::uint32_t where = 0;   // the window offset of a copy of its string, or kLzwNowhere
    std::uint16_t prefix = 0;
    std::uint16_t length = 0;
    std::uint8_t last = 0;
    std::uint8_t first = 0;    // the string's first byte, kept so no chain is walked for it
};
constexpr std::uint32_t kLzwNowhere = 0xFFFFFFFFu;

struct LzwDecodeBlocks {
    std::uint8_t* input = nullptr;     // kLzwInputBytes
    std::uint8_t* window = nullptr;    // kLzwWindowBytes
    LzwEntry* entries = nullptr;       // kLzwCodes
};

struct LzwEncodeBlocks {
    std::uint8_t* output = nullptr;    // kLzwOutputBytes
    std::uint32_t* hash = nullptr;     // kLzwHashSlots: 0 is empty, else (prefix code, byte, code)
    std::uint16_t* used = nullptr;     // kLzwCodes: the slots in use, `live` of them
    // kLzwHashUnknown for fresh blocks, whose slots the encoder empties first;
    // it keeps the count from strip to strip, also when a write raises.
    std::uint32_t live = kLzwHashUnknown;
};

class LzwSource {
public:
    // Up to `count` bytes of the strip into `into`; answers how many (0: none left).
    virtual std::int32_t Read(std::uint8_t* into, std::int32_t count) = 0;

protected:
    ~LzwSource() = default;
};

class LzwSink {
public:
    // Takes decoded bytes; answers how many (fewer once the strip's rows are complete).
    virtual std::int32_t Take(const std::uint8_t* bytes, std::int32_t count) = 0;

protected:
    ~LzwSink() = default;
};

class LzwWriter {
public:
    virtual void Write(const std::uint8_t* bytes, std::int32_t count) = 0;

protected:
    ~LzwWriter() = default;
};

// Decodes one strip of `stripBytes` bytes (never reading more); the end code,
// or the strip's bytes running out, ends it. `imageBytesLeft` is what the
// image may still receive.
std::int16_t LzwDecodeStrip(const LzwDecodeBlocks& blocks, std::uint64_t stripBytes, std::uint64_t imageBytesLeft,
                            LzwSource& source, LzwSink& sink);

// Encodes `count` bytes as one strip: a clear code, the codes, the end code
// and the last partial byte.
void LzwEncodeStrip(LzwEncodeBlocks& blocks, const std::uint8_t* bytes, std::uint64_t count, LzwWriter& writer);
