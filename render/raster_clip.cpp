// The renderer's side of an xBmp's span-list clip: intersecting it with
// polygons (through the scan converter) and cutting a rectangle out of it.
#include <algorithm>
#include <limits>
#include <vector>

#include "render/raster_private.h"
#include "render/xbmp.h"

// Narrows a bitmap's clip, either to polygons through the shared scan converter or by taking a
// rectangle out of the span list. ExcludeRect copies the list row by row, trimming or splitting
// the pairs the rectangle meets, and then replaces the array and the clip together, because the
// list's first row belongs to clip.top.
std::uint32_t xBmp::ClipToPolyPolygon(int polygons, const INT* counts, const POINT* points, int fillRule) {
    return gRaster.BuildPolyClip(points, counts, polygons, *this, fillRule);
}

void xBmp::ExcludeRect(const RECT& rect) {
    // A clip without a span list is left as it is.
    if (spanCount == 0 || spans == nullptr) return;
    const LONG l = std::max(rect.left, clip.left), t = std::max(rect.top, clip.top);
    const LONG r = std::min(rect.right, clip.right), b = std::min(rect.bottom, clip.bottom);
    if (l >= r || t >= b) return;

    std::vector<std::uint16_t> list;
    // A row grows by at most one pair, when the rectangle splits a span in two.
    list.reserve(spanCount + 2 * static_cast<std::size_t>(b - t));
    LONG newTop = clip.top;
    std::size_t lastNonEmptyEnd = 0;  // words up to the last row that kept a pair
    LONG lastNonEmptyRow = clip.top - 1;
    std::int32_t newLeft = std::numeric_limits<std::int32_t>::max(), newRight = std::numeric_limits<std::int32_t>::min();
    const std::uint16_t* p = spans;
    for (LONG y = clip.top; y < clip.bottom; ++y) {
        const std::size_t rowStart = list.size();
        if (*p != kEmptySpanRow) {
            const bool inside = y >= t && y < b;
            bool kept = false;
            for (;; p += 2) {
                const std::int32_t start = p[0] & 0x7FFF, end = static_cast<std::int16_t>(p[1]);
                const bool last = (p[0] & kLastPairBit) != 0;
                const std::size_t before = list.size();
                if (inside && start < r && l < end) {
                    // With the rectangle at columns 20 to 30, a span 10..50 becomes 10..20 and
                    // 30..50, and a span 22..28 vanishes.
                    if (start < l) list.insert(list.end(), {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(l)});
                    if (r < end) list.insert(list.end(), {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(end)});
                } else {
                    list.insert(list.end(), {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end)});
                }
                if (list.size() > before) kept = true;
                // The bounds come from the untrimmed pairs, so the new clip may be wider than the
                // pixels kept, but not narrower.
                if (kept) {
                    newLeft = std::min(newLeft, start);
                    newRight = std::max(newRight, end);
                }
                if (last) break;
            }
            p += 2;
        } else {
            ++p;
        }
        if (list.size() > rowStart) {
            // The flag was stripped on reading and is set anew, since the row's old last pair may
            // be gone or split.
            list[list.size() - 2] |= kLastPairBit;
            lastNonEmptyEnd = list.size();
            lastNonEmptyRow = y;
        } else if (list.empty()) {
            newTop = y + 1;  // a leading empty row is dropped
        } else {
            // An empty row between others keeps its marker so that later rows stay aligned;
            // markers at the end are cut off by lastNonEmptyEnd.
            list.push_back(kEmptySpanRow);
        }
    }
    delete[] spans;
    spans = nullptr;
    spanCount = spanCapacity = 0;
    // Without spans the clip rectangle alone limits painting, so it must be empty when nothing is
    // left.
    if (lastNonEmptyEnd == 0) {
        clip = RECT{0, 0, 0, 0};
        return;
    }
    const auto count = static_cast<std::uint32_t>(lastNonEmptyEnd);
    spans = new std::uint16_t[count];
    std::copy(list.begin(), list.begin() + count, spans);
    spanCount = spanCapacity = count;
    clip = RECT{newLeft, newTop, newRight, lastNonEmptyRow + 1};
}
