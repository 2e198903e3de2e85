// One-pixel lines as horizontal runs, both end pixels drawn.
#include <algorithm>
#include <cstdlib>

#include "drawing/seams.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster_private.h"

// Draws a line with the port's pen or the current paint by walking an integer error term from the
// upper end to the lower. Flat lines give one run per row, steep or diagonal ones a single pixel
// per row. The span-list pointer must advance with each visible row, painted or not, or later rows
// would read the wrong spans.
void xRaster::DrawLine(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    if (paintMode == kPaintFlat) {
        if (gCurrentPort.pen == nullptr) {
            AlertMsg("Null Pen");
            return;
        }
        UsePaint(gCurrentPort.pen->tile, gCurrentPort.pen->color);
    }
    if (transparency >= 256) return;
    // Widened so that differences and doubled error terms of any 32-bit points cannot overflow.
    std::int64_t x0 = ax, y0 = ay, x1 = bx, y1 = by;
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const std::int64_t dy = y1 - y0, dx = x1 - x0, adx = std::abs(dx);
    const std::int64_t s = dx > 0 ? 1 : -1;
    if (!(y0 < clip.bottom && clip.top <= y1 && (x0 >= clip.left || x1 >= clip.left) &&
          (x0 < clip.right || x1 < clip.right)))
        return;
    const std::uint16_t* row = spans;
    if (row && y0 > clip.top) row = SkipSpanRows(row, y0 - clip.top);
    auto paintRow = [&](std::int64_t y, std::int64_t left, std::int64_t right) {
        // right inclusive; the row's span-list words are passed either way.
        left = std::max<std::int64_t>(left, clip.left);
        right = std::min<std::int64_t>(right, clip.right - 1);
        const std::uint16_t* cursor = row;
        if (left <= right)
            PaintRun(static_cast<std::int32_t>(y), static_cast<std::int32_t>(left), static_cast<std::int32_t>(right + 1),
                     cursor);
        if (row) row = SkipSpanRow(row);
    };

    if (2 * dy < 2 * adx) {
        std::int64_t e = -adx, x = x0, y = y0;
        // A horizontal line never enters here: the test above rejected it if hidden, so dy is
        // nonzero in the division.
        if (y < clip.top) {
            // The rows above the clip in one step: every row adds 2dy as often
            // as the error needs, then takes 2|dx|, and moves one pixel on.
            const std::int64_t n = clip.top - y;
            // From (0,0) to (5,2) with the clip top at 1: need is -5 + 4 = -1, so k = 1, e = -7
            // and x = 2, just where row 1 starts.
            const std::int64_t need = e + n * 2 * dy - (n - 1) * 2 * adx;
            const std::int64_t k = need < 0 ? CeilDiv(-need, 2 * dy) : 0;
            e += n * 2 * dy + k * 2 * dy - n * 2 * adx;
            x += s * (n + k);
            y = clip.top;
        }
        std::int64_t runStart = x;
        while (y < clip.bottom) {
            e += 2 * dy;
            if (e < 0 && x != x1) {
                std::int64_t k = dy > 0 ? CeilDiv(-e, 2 * dy) : std::abs(x1 - x);
                // Without this cap the last run would overshoot the end pixel.
                k = std::min(k, std::abs(x1 - x));
                x += s * k;
                e += k * 2 * dy;
            }
            if (y >= clip.top) paintRow(y, std::min(runStart, x), std::max(runStart, x));
            ++y;
            e -= 2 * adx;
            if (x == x1 || y >= clip.bottom) break;
            x += s;
            runStart = x;
        }
        return;
    }

    std::int64_t e = -dy, x = x0, y = y0;
    if (y < clip.top) {
        const std::int64_t n = clip.top - y;
        // Before each row e lies in [-2dy, 0), which fixes the sideways steps m. From (0,0) to
        // (2,4) with two hidden rows: FloorDiv(4, 8) + 1 = 1.
        const std::int64_t m = FloorDiv(e + n * 2 * adx, 2 * dy) + 1;
        e += n * 2 * adx - m * 2 * dy;
        x += s * m;
        y = clip.top;
    }
    for (; y <= y1; ++y) {
        e += 2 * adx;
        if (y >= clip.bottom) break;
        if (y >= clip.top) {
            if (clip.left <= x && x < clip.right)
                paintRow(y, x, x);
            else if (row)
                row = SkipSpanRow(row);
        }
        if (e >= 0) {
            x += s;
            e -= 2 * dy;
        }
    }
}
