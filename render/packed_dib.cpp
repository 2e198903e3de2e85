/*
 * Creates packed bitmaps in global memory and reads the layout of existing ones. Header fields are
 * accessed byte by byte at fixed offsets, and the header's own size field selects between the
 * 12-byte layout and the larger one. The accessors build on each other: bit count gives colour
 * count, that gives the table size, and header plus table give the address of the pixels. They
 * expect a non-null pointer to a complete header.
 */
#include "render/packed_dib.h"

#include <cstring>

namespace {

// Assembling the value from bytes gives little-endian order at any alignment: 28 00 00 00 in
// hexadecimal reads as 40.
std::uint32_t Read32(const void* p, int offset) {
    const auto* b = static_cast<const std::uint8_t*>(p) + offset;
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

std::uint16_t Read16(const void* p, int offset) {
    const auto* b = static_cast<const std::uint8_t*>(p) + offset;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

void Write32(void* p, int offset, std::uint32_t v) {
    auto* b = static_cast<std::uint8_t*>(p) + offset;
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Write16(void* p, int offset, std::uint16_t v) {
    auto* b = static_cast<std::uint8_t*>(p) + offset;
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}

// Zero and negative depths give 1, and depths above 24, such as 32, come down to 24.
std::int32_t RoundDepth(std::int32_t depth) {
    if (depth < 2) return 1;
    if (depth <= 4) return 4;
    if (depth <= 8) return 8;
    return 24;
}

std::uint32_t DefaultColorCount(std::uint32_t bitCount) {
    switch (bitCount) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

}  // namespace

std::uint32_t PackedDibRowSize(std::int32_t width, std::int32_t depth) {
    // Negative arguments count as 0. Five pixels at 24 bits are 120 bits, which round up to four
    // 32-bit units, or 16 bytes.
    const std::uint64_t bits = static_cast<std::uint64_t>(depth > 0 ? depth : 0) * (width > 0 ? width : 0);
    return static_cast<std::uint32_t>((bits + 31) / 32 * 4);
}

HGLOBAL CreatePackedDib(std::int32_t width, std::int32_t height, std::int32_t depth) {
    depth = RoundDepth(depth);
    if (width < 0 || height < 0) return nullptr;
    const std::uint64_t rowSize = (static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t tableSize = std::uint64_t{DefaultColorCount(static_cast<std::uint32_t>(depth))} * 4;
    // Even the largest dimensions fit this 64-bit sum, so the limit below tests the true size. A
    // 10 x 2 bitmap at 8 bits takes 40 + 1024 + 2 * 12 = 1088 bytes.
    const std::uint64_t total = 40 + tableSize + rowSize * static_cast<std::uint64_t>(height);
    if (total > 0x7FFFFFFFu) return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(total));
    if (block == nullptr) return nullptr;
    // The handle of a movable block is not an address, so it is locked for writing. The caller
    // receives it unlocked and owns it.
    void* header = GlobalLock(block);
    Write32(header, 0, 40);
    Write32(header, 4, static_cast<std::uint32_t>(width));
    Write32(header, 8, static_cast<std::uint32_t>(height));
    // The plane count, which the format requires to be 1.
    Write16(header, 12, 1);
    Write16(header, 14, static_cast<std::uint16_t>(depth));
    // Compression, image size, resolutions and colour counts stay 0.
    GlobalUnlock(block);
    return block;
}

std::uint32_t PackedDibHeaderSize(const void* header) { return Read32(header, 0); }

std::uint32_t PackedDibBitCount(const void* header) {
    return PackedDibHeaderSize(header) == 12 ? Read16(header, 10) : Read16(header, 14);
}

std::int32_t PackedDibWidth(const void* header) {
    if (PackedDibHeaderSize(header) == 12) return Read16(header, 4);
    return static_cast<std::int32_t>(Read32(header, 4));
}

std::int32_t PackedDibHeight(const void* header) {
    if (PackedDibHeaderSize(header) == 12) return Read16(header, 6);
    // The height is signed: a bitmap stored top row first has a negative one, returned as it
    // stands.
    return static_cast<std::int32_t>(Read32(header, 8));
}

std::uint32_t PackedDibColorCount(const void* header) {
    if (PackedDibHeaderSize(header) != 12) {
        // A nonzero count in the header overrides the full table: 20 at 8 bits means 20 entries,
        // or 80 bytes. The 12-byte header has no such field.
        const std::uint32_t used = Read32(header, 32);
        if (used != 0) return used;
    }
    return DefaultColorCount(PackedDibBitCount(header));
}

std::uint32_t PackedDibColorTableSize(const void* header) {
    // Entries are three bytes after the 12-byte header and four otherwise, so 256 colours take 768
    // or 1024 bytes.
    return PackedDibColorCount(header) * (PackedDibHeaderSize(header) == 12 ? 3 : 4);
}

std::uint8_t* PackedDibBits(void* header) {
    return static_cast<std::uint8_t*>(header) + PackedDibHeaderSize(header) + PackedDibColorTableSize(header);
}

const std::uint8_t* PackedDibBits(const void* header) {
    return static_cast<const std::uint8_t*>(header) + PackedDibHeaderSize(header) + PackedDibColorTableSize(header);
}
