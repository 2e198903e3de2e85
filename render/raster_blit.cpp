// Copying a rectangle of one xBmp into the bound one, through an 8-bit mask
// and blended by the transparency level.
#include <algorithm>

#include "drawing/seams.h"
#include "render/color_cube.h"
#include "render/raster_private.h"
#include "render/xbmp.h"

namespace {

// Copies a source rectangle into the bitmap the render context is bound to, row by row. Blit
// rejects unusable bitmaps, cuts the rectangle to the source and to the destination clip, then
// walks the span list in step with the rows and copies the columns each span leaves. One-byte
// pixels are mixed by BlendIndex, which weighs both palette colours in 32nds and goes back to an
// index through the colour cube.
std::uint8_t BlendIndex(std::uint8_t dest, std::uint8_t source, std::uint32_t destWeight) {
    const std::uint32_t m =
        gColorCube.packedColor[dest] * destWeight + gColorCube.packedColor[source] * (32 - destWeight);
    const int cube = 36 * gColorCube.level[(m >> 16) & 0xFF] + 6 * gColorCube.level[(m >> 8) & 0xFF] +
                     gColorCube.level[m & 0xFF];
    return gColorCube.cubeToPalette[cube];
}

}  // namespace

void xRaster::Blit(std::int32_t x, std::int32_t y, const xBmp* source, std::int32_t sourceX, std::int32_t sourceY,
                   std::int32_t w, std::int32_t h, const xBmp* mask) {
    if (transparency >= 256 || source == nullptr || !source->HasPixels() || topRow == nullptr) return;
    if (source->bytesPerPixel != bytesPerPixel) {
        AlertMsg("BitBlt btwn xBmp of diff depth not implmtd");
        return;
    }
    if (mask && mask->bytesPerPixel != 1) {
        AlertMsg("mask must be 8 bit deep.");
        return;
    }
    // The mask is read at the source's coordinates, so a smaller one would be read outside its
    // pixels.
    if (mask && (mask->width != source->width || mask->height != source->height)) {
        AlertMsg("mask and src of unidentical format.");
        return;
    }
    if (mask && !mask->HasPixels()) return;
    std::int64_t sx = std::max(sourceX, 0), sy = std::max(sourceY, 0);
    std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(sourceX) + w, source->width);
    std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(sourceY) + h, source->height);
    std::int64_t dx = x, dy = y;
    // Columns cut off at the left are skipped in the source too: x = -3, clip.left 0, sourceX 0
    // and w 10 copy 7 columns from source column 3.
    if (dx < clip.left) {
        sx += clip.left - dx;
        dx = clip.left;
    }
    if (dy < clip.top) {
        sy += clip.top - dy;
        dy = clip.top;
    }
    right = std::min(right, sx + (clip.right - dx));
    bottom = std::min(bottom, sy + (clip.bottom - dy));
    if (!(sx < right && sy < bottom)) return;

    // Recorded whole, even where mask or spans skip pixels: the reduction takes pixels outside the
    // record as still holding the known value.
    if (known_)
        known_->Touch(static_cast<LONG>(dx), static_cast<LONG>(dy), static_cast<LONG>(dx + (right - sx)),
                      static_cast<LONG>(dy + (bottom - sy)));
    const std::uint16_t* row = spans;
    // Span rows vary in length and count from the clip's top, so those above the first painted row
    // are walked over.
    if (row && dy > clip.top) row = SkipSpanRows(row, dy - clip.top);
    const std::uint32_t level = transparency;
    const std::int32_t bpp = bytesPerPixel;
    for (std::int64_t j = 0; sy + j < bottom; ++j) {
        const std::int32_t destY = static_cast<std::int32_t>(dy + j);
        const std::uint8_t* src = source->PixelAddress(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy + j));
        const std::uint8_t* msk =
            mask ? mask->PixelAddress(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy + j)) : nullptr;
        std::uint8_t* dst = topRow + static_cast<std::ptrdiff_t>(destY) * rowStep;
        auto copyPixels = [&](std::int64_t from, std::int64_t to) {  // destination columns
            for (std::int64_t px = from; px < to; ++px) {
                const std::int64_t i = px - dx;
                if (msk && msk[i] != 0) continue;
                const std::uint8_t* s = src + i * bpp;
                std::uint8_t* d = dst + px * bpp;
                if (level == 0) {
                    std::copy(s, s + bpp, d);
                } else if (bpp == 1) {
                    // Level is 1 to 255 here, giving a weight of 0 to 31; level 128 mixes half and
                    // half.
                    d[0] = BlendIndex(d[0], s[0], level >> 3);
                } else {
                    // Level 64 keeps a quarter of the old value: source 200 over 100 gives 200 +
                    // (-6400 >> 8) = 175.
                    for (int c = 0; c < bpp; ++c)
                        d[c] = static_cast<std::uint8_t>(s[c] + (((d[c] - s[c]) * static_cast<std::int32_t>(level)) >> 8));
                }
            }
        };
        const std::int64_t first = dx, last = dx + (right - sx);
        if (row == nullptr) {
            copyPixels(first, last);
        } else if (*row != kEmptySpanRow) {
            for (const std::uint16_t* p = row;; p += 2) {
                const std::int64_t start = p[0] & 0x7FFF, end = static_cast<std::int16_t>(p[1]);
                const std::int64_t a = std::max(start, first), b = std::min(end, last);
                if (a < b) copyPixels(a, b);
                if (p[0] & kLastPairBit) break;
            }
        }
        // Moves on even when nothing was painted, or the next row would use this row's spans.
        if (row) row = SkipSpanRow(row);
    }
}
