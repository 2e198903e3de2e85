// Pixel copies: rectangles of samples moved between two descriptions of
// pixel memory (a module's buffer, a tile of a pixel map), a row at a time.
//
// A copy names, for each side, where plane p of a pixel starts and how far
// apart samples and rows are; a row converter chosen once per copy by the
// two sides' sample sizes moves one row. Pairs without a converter copy
// nothing. Sub-byte samples (1, 2, 4 bits, leftmost most significant) are
// copied bit-exactly: a copy starting inside a byte changes only the bits of
// its own pixels on either side.
#pragma once

#include <cstdint>

// One side of a copy.
struct PixelBufferRecord {
    std::uint8_t* base = nullptr;    // sample (0, 0) of plane 0
    std::int16_t bitsPerSample = 0;  // 1, 2, 4, 8, 16, 24 or 32
    std::int16_t columnStep = 1;     // samples from one pixel to the next
    std::int32_t rowBytes = 0;       // bytes from one row to the next
    std::int32_t planeBytes = 0;     // bytes from one plane (group) to the next
    std::int16_t planeMap[16] = {};  // plane number to position (layout 3)
    std::int16_t layout = 0;         // 2: a module's buffer; 3: a tile of a pixel map; else plane offset 0
};

// {first source plane, first destination plane, count}.
struct RPlaneSelection {
    std::int16_t firstSource = 0;
    std::int16_t firstDestination = 0;
    std::int16_t count = 1;
};

struct RCopyPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Where plane p of a record starts (bytes from base) and its steps.
struct RPlanePosition {
    std::int64_t offset = 0;
    std::int64_t rowStep = 0;
    std::int32_t columnStep = 1;  // in samples
};

// False for a plane the record cannot describe (negative, or past the
// 16-entry plane map of a tile).
bool PlanePosition(const PixelBufferRecord& record, std::int32_t plane, RPlanePosition& position);

// True when (source bits, destination bits, steps) has a row converter.
bool HasRowConverter(std::int16_t sourceBits, std::int32_t sourceStep, std::int16_t destinationBits,
                     std::int32_t destinationStep);

// Copies width × height samples of each selected plane. Answers 0, or -1
// when a selected plane is past what either record describes (nothing is
// copied then). A pair of depths without a converter copies nothing and
// answers 0. Addresses are formed in 64 bits.
std::int16_t CopyPlanes(const PixelBufferRecord& source, const PixelBufferRecord& destination, RCopyPoint sourcePoint,
                        RCopyPoint destinationPoint, std::int32_t width, std::int32_t height,
                        const RPlaneSelection& planes);

// Indexes of `bits` (1, 2, 4 or 8) read from `source` (a row starts at bit
// `firstBit` of its first byte, most significant first; rows sourceRowBytes
// apart) select entries of `table` (2^bits entries), written as 32-bit
// words, one per pixel, rows destinationRowBytes apart.
void ExpandIndexed(const std::uint8_t* source, std::int64_t sourceRowBytes, std::int32_t firstBit, std::int16_t bits,
                   const std::uint32_t* table, std::uint8_t* destination, std::int64_t destinationRowBytes,
                   std::int32_t width, std::int32_t height);
