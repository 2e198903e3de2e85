// Packed device-independent bitmaps: one global memory block holding a
// bitmap information header (40 bytes, or the older 12-byte core header),
// the colour table and the pixel rows (bottom row first, each row padded to a
// multiple of 4 bytes), the form in which the system exchanges bitmaps.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

// A movable, zero-filled block for width x height pixels. The depth is rounded
// up to 1, 4, 8 or 24 bits (16 gives 24). Nil when the block cannot be had or
// the size does not fit 32 bits.
HGLOBAL CreatePackedDib(std::int32_t width, std::int32_t height, std::int32_t depth);

// Accessors of a locked block (its first byte is the header).
std::uint8_t* PackedDibBits(void* header);
const std::uint8_t* PackedDibBits(const void* header);
std::int32_t PackedDibWidth(const void* header);
std::int32_t PackedDibHeight(const void* header);
std::uint32_t PackedDibColorTableSize(const void* header);
std::uint32_t PackedDibColorCount(const void* header);
std::uint32_t PackedDibHeaderSize(const void* header);
std::uint32_t PackedDibBitCount(const void* header);
// Bytes of one pixel row: ((depth x width + 31) / 32) x 4.
std::uint32_t PackedDibRowSize(std::int32_t width, std::int32_t depth);
