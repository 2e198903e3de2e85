// Rectangle fills: the clipped, always opaque brush fill and the raw value
// fill that ignores every clip.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "drawing/seams.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster_private.h"

// Cuts the rectangle to the clip box, takes the port's brush through UsePaint and sends row after
// row to PaintRun, which applies the span clip and leaves the storing to WritePixels.
// FillRectValue bypasses brush and clip: it bounds the rectangle by the bitmap's own rows and
// stores the value's bytes itself. Both work in the bitmap's coordinates, and both may report
// overwritten pixels to known_, the first by way of WritePixels.
void xRaster::FillRect(const RECT& rect) {
    if (paintMode == kPaintFlat && gCurrentPort.brush == nullptr) {
        AlertMsg("Null Brush");
        return;
    }
    const LONG left = std::max(rect.left, clip.left), top = std::max(rect.top, clip.top);
    const LONG right = std::min(rect.right, clip.right), bottom = std::min(rect.bottom, clip.bottom);
    if (left >= right || top >= bottom) return;
    if (paintMode != kPaintFlat) return;
    UsePaint(gCurrentPort.brush->tile, gCurrentPort.brush->color);
    const std::uint16_t* row = spans;
    // Span rows count from clip.top, so the rows above the fill are stepped over: clip.top 10 and
    // top 14 skip four.
    if (row && top > clip.top) row = SkipSpanRows(row, top - clip.top);
    const std::uint16_t saved = transparency;
    transparency = 0;  // rectangles are always opaque
    for (LONG y = top; y < bottom; ++y) {
        // PaintRun moves the cursor it is given, and SkipSpanRow needs the row's start, so it gets
        // a copy.
        const std::uint16_t* cursor = row;
        PaintRun(y, left, right, cursor);
        if (row) row = SkipSpanRow(row);
    }
    transparency = saved;
}

void xRaster::FillRectValue(const RECT& rect, std::uint32_t value) {
    if (topRow == nullptr || bytesPerPixel < 1) return;
    const LONG left = std::max<LONG>(rect.left, 0), top = std::max<LONG>(rect.top, 0);
    const LONG bottom = std::min<LONG>(rect.bottom, height);
    const LONG right = std::min<LONG>(rect.right, std::abs(rowStep) / bytesPerPixel);
    if (top >= bottom || left >= right) return;
    if (known_ != nullptr && bytesPerPixel == 3 && (value & 0xFFFFFF) != known_->pixel) known_->Touch(left, top, right, bottom);
    // A value of one byte repeated (white, black, most palette fills) is a
    // fill of each row's bytes.
    const std::uint8_t low = static_cast<std::uint8_t>(value);
    // One-byte pixels repeat all four bytes of the value across columns, so all four are compared;
    // 3-byte pixels ignore the top byte, and 0x00FFFFFF passes.
    bool oneByte = true;
    for (int b = 1; b < (bytesPerPixel == 1 ? 4 : bytesPerPixel); ++b)
        oneByte = oneByte && static_cast<std::uint8_t>(value >> (8 * b)) == low;
    if (oneByte) {
        const std::size_t bytes = static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bytesPerPixel);
        for (LONG y = top; y < bottom; ++y)
            std::memset(topRow + static_cast<std::ptrdiff_t>(y) * rowStep + static_cast<std::ptrdiff_t>(left) * bytesPerPixel,
                        low, bytes);
    } else {
        for (LONG y = top; y < bottom; ++y) {
            std::uint8_t* p = topRow + static_cast<std::ptrdiff_t>(y) * rowStep;
            for (LONG x = left; x < right; ++x) {
                if (bytesPerPixel == 1) {
                    // The column picks the byte, so the pattern stays anchored to the bitmap:
                    // 0x44332211 puts 0x22 at columns 1 and 5 wherever left is.
                    p[x] = static_cast<std::uint8_t>(value >> (8 * (x & 3)));
                } else {
                    for (int b = 0; b < bytesPerPixel; ++b)
                        p[static_cast<std::ptrdiff_t>(x) * bytesPerPixel + b] = static_cast<std::uint8_t>(value >> (8 * b));
                }
            }
        }
    }
    // Every pixel the reduction reads now holds the value.
    if (target_ != nullptr && bytesPerPixel == 3 && left == 0 && top == 0 && bottom == height &&
        right == std::abs(rowStep) / 3)
        target_->known.Clear(value);
}
