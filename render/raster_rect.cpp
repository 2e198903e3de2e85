// Rectangle fills: the clipped, always opaque brush fill and the raw value
// fill that ignores every clip.
#include <algorithm>
#include <cstdlib>

#include "drawing/seams.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster_private.h"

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
    if (row && top > clip.top) row = SkipSpanRows(row, top - clip.top);
    const std::uint16_t saved = transparency;
    transparency = 0;  // rectangles are always opaque
    for (LONG y = top; y < bottom; ++y) {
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
    for (LONG y = top; y < bottom; ++y) {
        std::uint8_t* p = topRow + static_cast<std::ptrdiff_t>(y) * rowStep;
        for (LONG x = left; x < right; ++x) {
            if (bytesPerPixel == 1) {
                p[x] = static_cast<std::uint8_t>(value >> (8 * (x & 3)));
            } else {
                for (int b = 0; b < bytesPerPixel; ++b)
                    p[static_cast<std::ptrdiff_t>(x) * bytesPerPixel + b] = static_cast<std::uint8_t>(value >> (8 * b));
            }
        }
    }
}
