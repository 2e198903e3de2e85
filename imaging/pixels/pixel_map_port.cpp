/*
 * Draws pen lines and filled rectangles directly into the stored pixels of a tiled map. Both paths
 * run alike: CellsOf turns the shape's bounds into a range of tiles, each tile obtained is loaded
 * for writing, coordinates are moved to that tile's corner, and Changed reports the area at the
 * end. Lines are handed to the rasterizer, while rectangles are written here, depth by depth. Both
 * use penPixel_, the pen colour already converted to the map's pixel value, which SetPen and
 * ResetPen must keep in step with the stored pen colour.
 */
#include "imaging/pixels/pixel_map_port.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/failure_frames.h"
#include "imaging/line_rasterizer.h"
#include "imaging/pixels/pixel_map.h"

namespace {

constexpr std::int16_t kModeInvert = 3;
constexpr std::int16_t kModeCopy = 4;

// Takes 64 bits so that a difference of coordinates can be tested before it is narrowed.
bool FitsInt16(std::int64_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// The touched cells of a half-open rectangle in map pixels, clipped to the grid.
struct RCellRange {
    // Unlike the rectangle, the last column and row are inclusive. An empty range is 0 to -1, so a
    // loop over it would not run either.
    std::int32_t c0, c1, r0, r1;
    bool empty;
};

RCellRange CellsOf(const TPixelMap& map, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom) {
    left = std::max<std::int64_t>(left, 0), top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, map.Width()), bottom = std::min<std::int64_t>(bottom, map.Height());
    RCellRange r{0, -1, 0, -1, right <= left || bottom <= top};
    if (r.empty) return r;
    auto cell = [](std::int64_t v, std::int32_t origin, std::int32_t size) {
        const std::int64_t d = v - origin;
        // Plain division rounds toward zero, which would put a pixel before the origin into cell
        // 0. With origin 10 and size 64, pixel 0 gives d = -10 and (-10 - 64 + 1) / 64 = -1, the
        // cell it lies in.
        return static_cast<std::int32_t>(d >= 0 ? d / size : (d - size + 1) / size);
    };
    r.c0 = cell(left, map.OriginH(), map.TileWidth());
    // The right edge is exclusive, so the last touched pixel decides. With 64-pixel tiles from
    // origin 0, right = 128 ends in column 1, not 2.
    r.c1 = cell(right - 1, map.OriginH(), map.TileWidth());
    r.r0 = cell(top, map.OriginV(), map.TileHeight());
    r.r1 = cell(bottom - 1, map.OriginV(), map.TileHeight());
    return r;
}

}  // namespace

// ResetPen gives penPixel_ a converted value from the start. The port keeps a reference, so the
// map must outlive it.
TPixelMapPort::TPixelMapPort(TTiledPixelMap& map) : map_(map) { ResetPen(); }

TPixelMapPort::~TPixelMapPort() = default;

void TPixelMapPort::SetPen(std::int16_t mode, std::int16_t style, std::int16_t width, std::uint16_t red,
                           std::uint16_t green, std::uint16_t blue) {
    // Refused before anything is stored, so a failed call leaves the old pen whole.
    if (width >= 2 || style != 0 || mode == kModeInvert) RaiseError(kErrUnsupported, 0);
    // Taken before the new state is stored, since the test below needs the colour that penPixel_
    // was made from.
    const RColorRGB16 before = PenColor();
    StorePenState(mode, style, width, red, green, blue);
    if (before.red != red || before.green != green || before.blue != blue)
        penPixel_ = map_.ColorToPixel(RColorRGB16{red, green, blue});
}

// Converts without comparing colours, because at construction penPixel_ has not yet been derived
// from the map. SetPen's shortcut relies on this first conversion.
void TPixelMapPort::ResetPen() {
    StorePenState(kModeCopy, 0, 1, 0, 0, 0);
    SetForeColor(RColorRGB16{});
    penPixel_ = map_.ColorToPixel(RColorRGB16{});
}

void TPixelMapPort::DrawLine(std::int16_t fromH, std::int16_t fromV, std::int16_t toH, std::int16_t toV) {
    const std::int16_t bits = map_.StorageBits();
    // The rasterizer draws 1, 8, 16 and 32 bits; it has no 2- or 4-bit routine.
    if (bits == 2 || bits == 4) return;
    // A block the rasterizer cannot describe (a single block wider than its
    // 16-bit fields) takes no lines.
    if (!FitsInt16(map_.TileWidth()) || !FitsInt16(map_.TileHeight()) || !FitsInt16(map_.RowBytes())) return;
    // Both end points belong to the line, so 1 is added to make half-open bounds. A level line
    // from (5,10) to (20,10) gives 5 to 21 by 10 to 11; without the 1 its height would be 0 and
    // nothing would be drawn.
    const RCellRange cells = CellsOf(map_, std::min(fromH, toH), std::min(fromV, toV),
                                     std::int64_t(std::max(fromH, toH)) + 1, std::int64_t(std::max(fromV, toV)) + 1);
    if (cells.empty) return;
    // Walks the whole bounding box, so a diagonal over three by three tiles visits all nine,
    // including those the line misses.
    for (std::int32_t row = cells.r0; row <= cells.r1; ++row)
        for (std::int32_t col = cells.c0; col <= cells.c1; ++col) {
            // The tile's corner in map pixels. With 256-pixel tiles from origin 0, column 2 starts
            // at 512, and a line from 500 to 600 becomes -12 to 88 there; the clip cuts off the
            // part before 0.
            const std::int64_t tx = std::int64_t(col) * map_.TileWidth() + map_.OriginH();
            const std::int64_t ty = std::int64_t(row) * map_.TileHeight() + map_.OriginV();
            // The segment moved by whole pixels keeps its pixels; one that
            // cannot be moved into 16 bits is left out of that tile.
            const std::int64_t p[4] = {fromH - tx, fromV - ty, toH - tx, toV - ty};
            if (!FitsInt16(p[0]) || !FitsInt16(p[1]) || !FitsInt16(p[2]) || !FitsInt16(p[3])) continue;
            TTile* tile = map_.GetTile(col, row);
            if (!tile) continue;
            // Must come before Data() is read below, as the rasterizer writes through that
            // pointer.
            tile->LoadForWrite();
            TileBlockDesc block;
            block.width = static_cast<std::int16_t>(map_.TileWidth());
            block.height = static_cast<std::int16_t>(map_.TileHeight());
            block.rowBytes = static_cast<std::int16_t>(map_.RowBytes());
            block.depth = bits;
            block.base = tile->Data();
            const RPoint16 points[2] = {{static_cast<std::int16_t>(p[0]), static_cast<std::int16_t>(p[1])},
                                        {static_cast<std::int16_t>(p[2]), static_cast<std::int16_t>(p[3])}};
            // Only the image's part of an edge tile is the map's.
            const RRect16 clip{0, 0,
                               static_cast<std::int16_t>(std::min<std::int64_t>(map_.TileHeight(), map_.Height() - ty)),
                               static_cast<std::int16_t>(std::min<std::int64_t>(map_.TileWidth(), map_.Width() - tx))};
            RasterizePolyline(block, 2, points, penPixel_, static_cast<std::int32_t>(PenMode()), &clip);
        }
    // Reports the line's full bounds, not clipped to the map, again with 1 added for the inclusive
    // ends. The early returns above skip it, since no tile was touched.
    map_.Changed(RRect{std::min(fromV, toV), std::min(fromH, toH), std::max(fromV, toV) + 1, std::max(fromH, toH) + 1});
}

void TPixelMapPort::MovePen(std::int16_t h, std::int16_t v) { position_ = RPoint16{h, v}; }

// The position moves even when DrawLine returns without drawing, so a chain of calls continues
// from the point the caller named.
void TPixelMapPort::DrawLineTo(std::int16_t h, std::int16_t v) {
    DrawLine(position_.h, position_.v, h, v);
    position_ = RPoint16{h, v};
}

// Stores the pen's pixel value directly and does not consult the pen mode, unlike DrawLine, which
// passes the mode to the rasterizer.
void TPixelMapPort::FillRectWithPen(const RRect16& rect) {
    const RCellRange cells = CellsOf(map_, rect.left, rect.top, rect.right, rect.bottom);
    if (cells.empty) return;
    const std::int16_t bits = map_.StorageBits();
    const std::uint32_t pixel = penPixel_;
    for (std::int32_t row = cells.r0; row <= cells.r1; ++row)
        for (std::int32_t col = cells.c0; col <= cells.c1; ++col) {
            const std::int64_t tx = std::int64_t(col) * map_.TileWidth() + map_.OriginH();
            const std::int64_t ty = std::int64_t(row) * map_.TileHeight() + map_.OriginV();
            // The covered span relative to the tile, bounded by rectangle, tile and map at once.
            // With tx = 256 and rect.left = 300, x0 is 44.
            const std::int64_t x0 = std::max<std::int64_t>({rect.left, tx, 0}) - tx;
            const std::int64_t x1 = std::min<std::int64_t>({rect.right, tx + map_.TileWidth(), map_.Width()}) - tx;
            const std::int64_t y0 = std::max<std::int64_t>({rect.top, ty, 0}) - ty;
            const std::int64_t y1 = std::min<std::int64_t>({rect.bottom, ty + map_.TileHeight(), map_.Height()}) - ty;
            if (x1 <= x0 || y1 <= y0) continue;
            TTile* tile = map_.GetTile(col, row);
            if (!tile) continue;
            tile->LoadForWrite();
            for (std::int64_t y = y0; y < y1; ++y) {
                std::uint8_t* line = tile->Data() + y * map_.RowBytes();
                if (bits < 8) {
                    const std::uint32_t mask = (1u << bits) - 1u;
                    for (std::int64_t x = x0; x < x1; ++x) {
                        const std::int64_t bit = x * bits;
                        // Pixels are packed with the leftmost in the high bits. At 4 bits, x = 2
                        // gives bit 8 and shift 4, the upper half of byte 1; x = 3 gives bit 12
                        // and shift 0, its lower half.
                        const std::int32_t shift = static_cast<std::int32_t>(8 - bits - bit % 8);
                        std::uint8_t& b = line[bit / 8];
                        // Clears just this pixel's bits before setting them, so neighbours in the
                        // same byte that lie outside the rectangle keep their values.
                        b = static_cast<std::uint8_t>((b & ~(mask << shift)) | ((pixel & mask) << shift));
                    }
                } else if (bits == 8) {
                    std::memset(line + x0, static_cast<int>(pixel & 0xFFu), static_cast<std::size_t>(x1 - x0));
                } else if (bits == 16) {
                    const std::uint16_t v = static_cast<std::uint16_t>(pixel);
                    // Copied as bytes, so the row address need not be aligned for a 16-bit store.
                    for (std::int64_t x = x0; x < x1; ++x) std::memcpy(line + 2 * x, &v, 2);
                } else {
                    for (std::int64_t x = x0; x < x1; ++x) std::memcpy(line + 4 * x, &pixel, 4);
                }
            }
        }
    map_.Changed(RRect{rect.top, rect.left, rect.bottom, rect.right});
}
