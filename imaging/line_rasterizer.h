// The line rasterizer: one-pixel-wide polylines drawn straight into a block
// of pixel memory (one tile of a pixel map).
//
// Every pixel is decided by exact integer arithmetic on the segment alone, so
// clipping never moves a pixel: a line drawn tile by tile, each tile its own
// clip, gives the pixels of the same line drawn once, and a segment gives the
// same pixels whichever end it is drawn from (less its second point).
//
// A segment from (x0, y0) to (x1, y1), with the ends exchanged so that
// x0 <= x1, has the major length M (the longer of |dx| and |dy|, dx when they
// are equal) and the minor length n. Its pixel i (the offset from (x0, y0)
// along the major axis) lies m(i) = floor((2in + M - 1 + t) / 2M) along the
// minor axis, t = 1 when y decreases: i n / M rounded to the nearest integer,
// an exact half going to the smaller y either way. i runs over 0..M-1, or over
// 1..M when the ends were exchanged, so a segment draws its first point and
// never its second.
#pragma once

#include <cstdint>

#include "core/rect.h"

// The block to draw into. Row y starts at base + y * rowBytes (rowBytes may be
// negative for a block stored bottom-up). Within a row, pixel x is: 1 bit per
// pixel, byte x / 8, bit 7 - x % 8 (the leftmost pixel most significant);
// 8 bits, byte x; 16 bits, bytes 2x and 2x + 1; 32 bits, bytes 4x to 4x + 3,
// in the processor's byte order. A depth other than 8, 16 or 32 is 1 bit.
struct TileBlockDesc {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t rowBytes = 0;
    std::int16_t depth = 0;
    std::uint8_t* base = nullptr;
};

// Draws pointCount - 1 segments, segment k from points[k] to points[k + 1]
// (h is x, v is y; y grows downwards), with the colour: 8-bit blocks store its
// low byte, 16-bit blocks its low 16 bits, 32-bit blocks all of it, and 1-bit
// blocks set the pixel when bit 0 is 1 and clear it when it is 0, leaving the
// other bits of the byte as they were. Every pixel is copied (raster operation
// 12); `mode` is not used. Only pixels inside the block's width and height and
// inside the clip (half-open: left <= x < right, top <= y < bottom; nil for
// none) are written, so points anywhere in the 16-bit plane are safe. A point
// count below 2 draws nothing. Nothing is allocated; nothing fails.
void RasterizePolyline(const TileBlockDesc& block, std::int32_t pointCount, const RPoint16* points, std::uint32_t color,
                       std::int32_t mode, const RRect16* clip);
