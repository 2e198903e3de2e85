/*
 * Shows part of a tiled map in a port. DrawIntoPort clips the source to the map, walks the tiles
 * under it and works out where each piece lands. DrawTile then keeps the tile loaded and pinned
 * while DescribeTile sets out how its bytes are to be read, converts the piece to 32-bit pixels in
 * the map's platform image and has the port draw that image. The one platform image is refilled
 * for each piece, so a piece must be drawn before the next is converted. The port does the
 * scaling, from the size of the piece to the size of its destination.
 */
#include "imaging/pixels/tile_display.h"

#include <algorithm>
#include <cstring>

#include "core/failure_frames.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "imaging/pixels/pixel_map.h"

namespace {

constexpr std::int16_t kImageCopyMode = 5;

struct RGreyTable {
    std::uint32_t entries[256];
    RGreyTable() {
        // The same byte in red, green and blue: entry 0x80 is 0x00808080.
        for (std::uint32_t i = 0; i < 256; ++i) entries[i] = i << 16 | i << 8 | i;
    }
};

}  // namespace

const std::uint32_t* GreyTable() {
    // Built on the first call and kept for the rest of the run, so descriptions may hold the
    // pointer.
    static const RGreyTable table;
    return table.entries;
}

void DescribeTile(const TTiledPixelMap& map, const TTile& tile, std::int16_t channel, RTileBitmap& bitmap) {
    // Starts from the defaults, because the branches below set just what differs: a null table for
    // direct pixels and a sample step of 1.
    bitmap = RTileBitmap{};
    bitmap.width = map.TileWidth();
    bitmap.height = map.TileHeight();
    bitmap.rowBytes = map.RowBytes();
    bitmap.base = tile.Data();
    // Below 32 bits the channel is ignored, even one that would be refused further down.
    if (map.StorageBits() < 32) {
        bitmap.bitsPerPixel = map.StorageBits();
        bitmap.table = map.GetColorTable();
        bitmap.tableCount = map.GetColorCount();
        return;
    }
    std::int16_t planes[16];
    map.GetPlaneMap(planes);
    if (channel == 0) {
        bitmap.bitsPerPixel = 32;
        return;
    }
    // Past the map's channels there is no plane to show.
    if (channel < 0 || channel >= 16 || (channel >= 4 && channel >= map.Channels())) RaiseError(kErrGeneral, 0);
    bitmap.bitsPerPixel = 8;
    bitmap.table = GreyTable();
    bitmap.tableCount = 256;
    if (channel <= 3) {
        // One byte of each four-byte pixel: the base moves to the channel's byte and the step
        // skips to the same byte of the next pixel.
        bitmap.sampleStep = 4;
        bitmap.base += planes[channel - 1];
    } else {
        bitmap.base += std::int64_t(planes[channel]) * map.PlaneBytes();
        // A separate plane holds one byte a pixel where the main rows hold four, so 1024 bytes a
        // row become 256.
        bitmap.rowBytes = map.RowBytes() / 4;
    }
}

void DrawTile(TTiledPixelMap& map, TTile& tile, const RRect16& source, const RRect16& destination, RPort& port,
              std::int16_t channel) {
    RImage* image = map.PlatformImage();
    if (!image) return;
    tile.Load();
    // bitmap.base points into the tile's data until the copy is done, so the tile stays pinned
    // until then. Each way out below must unpin it once: both failure handlers do so before
    // raising the error again, and the normal path does so at the end.
    tile.Pin();
    RTileBitmap bitmap;
    RGuarded([&] { DescribeTile(map, tile, channel, bitmap); }, [&](RFailureFrame& frame) {
        tile.Unpin();
        RaiseError(frame.error, frame.message);
    });
    // The platform image takes the part's colours as 32-bit pixels in its own order.
    const std::int32_t w = source.right - source.left;
    const std::int32_t h = source.bottom - source.top;
    RGuarded(
        [&] {
            image->Allocate(32, w, h, false);
            std::uint8_t order[4];
            // Gives the position of red, green, blue and the spare byte within an output pixel.
            image->PixelOrder(order[0], order[1], order[2], order[3]);
            std::int32_t stride = 0;
            std::uint8_t* pixels = image->LockPixels(stride);
            // Entries past the table's count stay 0, so a pixel value without a colour shows black
            // instead of reading beyond the table.
            std::uint32_t lookup[256] = {};
            if (bitmap.table)
                for (std::int32_t i = 0; i < std::min(bitmap.tableCount, 256); ++i) lookup[i] = bitmap.table[i];
            const std::int32_t bits = bitmap.bitsPerPixel;
            for (std::int32_t y = 0; y < h && pixels; ++y) {
                const std::uint8_t* row = bitmap.base + std::int64_t(source.top + y) * bitmap.rowBytes;
                std::uint8_t* out = pixels + std::int64_t(y) * stride;
                for (std::int32_t x = 0; x < w; ++x, out += 4) {
                    const std::int64_t px = source.left + x;
                    std::uint32_t rgb = 0;
                    if (bits < 8) {
                        const std::int64_t bit = px * bits;
                        // The leftmost pixel sits in the high bits. At 4 bits, px = 3 gives bit
                        // 12, so byte 1 is shifted by 0 and its low four bits are the index.
                        rgb = lookup[(row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u)];
                    } else if (bits == 8) {
                        rgb = lookup[row[px * bitmap.sampleStep]];
                    } else if (bits == 16) {
                        std::uint16_t v;
                        std::memcpy(&v, row + 2 * px, 2);
                        // Spreads 5 bits over 8 by repeating the top bits at the bottom, so that
                        // full intensity stays full: 31 gives 248 + 7 = 255, and 16 gives 128 + 4
                        // = 132.
                        auto widen = [](std::uint32_t c) { return (c * 8 + (c >> 2)) & 0xFFu; };
                        rgb = widen((v >> 10) & 0x1Fu) << 16 | widen((v >> 5) & 0x1Fu) << 8 | widen(v & 0x1Fu);
                    } else {
                        std::memcpy(&rgb, row + 4 * px, 4);
                    }
                    out[order[0]] = static_cast<std::uint8_t>(rgb >> 16);
                    out[order[1]] = static_cast<std::uint8_t>(rgb >> 8);
                    out[order[2]] = static_cast<std::uint8_t>(rgb);
                    out[order[3]] = 0;
                }
            }
            // The pixels are released before the port is given the image to draw.
            image->UnlockPixels();
            port.DrawImage(*image, RRect16{0, 0, static_cast<std::int16_t>(h), static_cast<std::int16_t>(w)},
                           destination, kImageCopyMode);
        },
        [&](RFailureFrame& frame) {
            tile.Unpin();
            RaiseError(frame.error, frame.message);
        });
    tile.Unpin();
}

// Gives the same answer in both directions; the caller decides whether to shrink or enlarge. Sizes
// that are not positive give 0, which also keeps the division below from meeting a zero.
std::int32_t DisplayScaleShift(std::int32_t sourceSize, std::int32_t destinationSize) {
    if (sourceSize <= 0 || destinationSize <= 0 || sourceSize == destinationSize) return 0;
    // 64 bits, because a size of 32768 shifted by 16 no longer fits in 32.
    const std::int64_t big = std::max(sourceSize, destinationSize);
    const std::int64_t small = std::min(sourceSize, destinationSize);
    // Sizes 150 and 100 give 1.5, rounded to 2, so shift 1; 140 and 100 round to 1 and are not
    // scaled. Sizes 1000 and 300 give 3.33, rounded to 3, so shift 2.
    const std::int64_t ratio = ((big << 16) / small + 0x8000) >> 16;  // 16.16, rounded
    if (ratio < 2) return 0;
    if (ratio < 3) return 1;
    if (ratio < 5) return 2;
    if (ratio < 9) return 3;
    if (ratio < 17) return 4;
    if (ratio < 33) return 5;
    return 6;
}

void DrawIntoPort(TTiledPixelMap& map, RPort& port, const RRect16& source, const RRect16& destination,
                  const RDrawIntoPortOptions& options) {
    if (source.right <= source.left || source.bottom <= source.top || destination.right <= destination.left ||
        destination.bottom <= destination.top)
        return;
    const std::int32_t sw = source.right - source.left;
    const std::int32_t dw = destination.right - destination.left;
    // The widths alone set the scale, and heights follow it. The result need not fill the
    // destination: 1000 pixels into 300 are drawn at a quarter, 250 wide.
    const std::int32_t shift = DisplayScaleShift(sw, dw);
    const bool reduce = sw > dw;
    auto scale = [&](std::int64_t v) { return reduce ? v >> shift : v << shift; };
    // Done before clipping to the map, so the destination turns white even where the map has
    // nothing to show.
    if (options.eraseWhite) port.FillRectColor(destination, 0xFFFF, 0xFFFF, 0xFFFF);
    TTiledPixelMap::BusyGuard guard(map);
    const std::int64_t left = std::max<std::int64_t>(source.left, 0);
    const std::int64_t top = std::max<std::int64_t>(source.top, 0);
    const std::int64_t right = std::min<std::int64_t>(source.right, map.Width());
    const std::int64_t bottom = std::min<std::int64_t>(source.bottom, map.Height());
    if (right <= left || bottom <= top) return;
    const std::int32_t tw = map.TileWidth(), th = map.TileHeight();
    // Steps back to the start of the tile holding the first pixel: with tiles of 256 from origin
    // 0, top = 300 starts at 256. The division in GetTile's arguments is then exact.
    for (std::int64_t ty = (top - map.OriginV()) / th * th + map.OriginV(); ty < bottom; ty += th)
        for (std::int64_t tx = (left - map.OriginH()) / tw * tw + map.OriginH(); tx < right; tx += tw) {
            TTile* tile = map.GetTile(static_cast<std::int32_t>((tx - map.OriginH()) / tw),
                                      static_cast<std::int32_t>((ty - map.OriginV()) / th));
            if (!tile) continue;
            const std::int64_t l = std::max(left, tx), t = std::max(top, ty);
            const std::int64_t r = std::min(right, tx + tw), b = std::min(bottom, ty + th);
            const RRect16 part{static_cast<std::int16_t>(t - ty), static_cast<std::int16_t>(l - tx),
                               static_cast<std::int16_t>(b - ty), static_cast<std::int16_t>(r - tx)};
            // Both edges are scaled as offsets from the source corner, not as a position and a
            // size, so neighbouring pieces meet without a gap. At shift 2 a tile border at offset
            // 250 becomes 62 for the piece before it and the piece after it.
            const RRect16 to{static_cast<std::int16_t>(destination.top + scale(t - source.top)),
                             static_cast<std::int16_t>(destination.left + scale(l - source.left)),
                             static_cast<std::int16_t>(destination.top + scale(b - source.top)),
                             static_cast<std::int16_t>(destination.left + scale(r - source.left))};
            // Shrinking can leave a narrow piece with no pixels: offsets 0 to 3 at shift 2 both
            // become 0.
            if (to.right <= to.left || to.bottom <= to.top) continue;
            DrawTile(map, *tile, part, to, port, options.channel);
        }
}
