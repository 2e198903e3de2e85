// Raster operations and the pixel writers every primitive ends in.

#include <algorithm>

#include "platform/winapi/gdi_internal.h"

namespace gdi {

// Mixes colours bit by bit and writes them to a surface within the clip. ApplyRop2 and ApplyRop3
// do the mixing from truth tables. RealiseBrush turns a brush into a Paint, a tile of colours
// already matched to the context, which FillRun repeats along a row, while PlotPixel writes single
// pixels. Both writers touch the surface before changing it. As an example of the tables,
// R2_COPYPEN is 13, so t is 12 and both pen terms are set: the pen replaces the destination.
COLORREF ApplyRop2(int rop2, COLORREF pen, COLORREF dest) {
    // rop2 - 1 is a truth table indexed by 2 * pen bit + dest bit.
    const unsigned t = static_cast<unsigned>(rop2 - 1) & 0xF;
    COLORREF result = 0;
    if (t & 8) result |= pen & dest;
    if (t & 4) result |= pen & ~dest;
    if (t & 2) result |= ~pen & dest;
    if (t & 1) result |= ~pen & ~dest;
    return result & kRgbMask;
}

// SRCCOPY has 0xCC in those bits, which sets entries 2, 3, 6 and 7, exactly those with the source
// bit on, so the result is the source alone.
COLORREF ApplyRop3(DWORD rop, COLORREF pattern, COLORREF source, COLORREF dest) {
    // Bits 16-23 are a truth table indexed by 4 * pattern + 2 * source + dest.
    const unsigned t = (rop >> 16) & 0xFF;
    COLORREF result = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!(t & (1u << i))) continue;
        const COLORREF p = (i & 4) ? pattern : ~pattern;
        const COLORREF s = (i & 2) ? source : ~source;
        const COLORREF d = (i & 1) ? dest : ~dest;
        result |= p & s & d;
    }
    // Inverting the inputs also sets bits above the colour, which the mask removes.
    return result & kRgbMask;
}

namespace {

// The % operator keeps the sign of value, so -1 in a tile of 8 would give -1; adding m makes it 7.
int64_t Mod(int64_t value, int64_t m) {
    const int64_t r = value % m;
    return r < 0 ? r + m : r;
}

// 8 x 8 hatch cells: where the hatch line lies.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
        case HS_HORIZONTAL: return y == 0;
        case HS_VERTICAL: return x == 0;
        case HS_FDIAGONAL: return x == y;
        case HS_BDIAGONAL: return x + y == 7;
        case HS_CROSS: return x == 0 || y == 0;
        case HS_DIAGCROSS: return x == y || x + y == 7;
    }
    return false;
}

}  // namespace

// Tiles are anchored at device 0,0 rather than at the shape, so neighbouring fills line up.
// Colours are stored row by row.
COLORREF Paint::At(int64_t x, int64_t y) const {
    if (width == 1 && height == 1) return colors[0];
    return colors[static_cast<size_t>(Mod(y, height) * width + Mod(x, width))];
}

// A missing or null brush yields a Paint that draws nothing. The context's colours and background
// mode are read now, so a Paint does not follow later changes to them.
Paint RealiseBrush(DC& dc, const Brush* brush) {
    Paint paint;
    if (!brush || brush->style == BrushStyle::Null) return paint;
    paint.null = false;
    switch (brush->style) {
        case BrushStyle::Null: break;
        case BrushStyle::Solid: paint.colors.push_back(MatchColor(dc, brush->color)); break;
        case BrushStyle::Hatch: {
            const COLORREF line = MatchColor(dc, brush->color);
            // In transparent mode the gaps carry a marker that FillRun skips.
            const COLORREF back = dc.bkMode == OPAQUE ? MatchColor(dc, dc.bkColor) : kLeaveDest;
            paint.width = paint.height = 8;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) paint.colors.push_back(HatchBit(brush->hatch, x, y) ? line : back);
            break;
        }
        case BrushStyle::Pattern:
            paint.width = brush->patternWidth;
            paint.height = brush->patternHeight;
            // Pattern colours match like DIB pixels: the nearest entry of the selected palette.
            if (brush->monochrome) {
                const COLORREF fore = MatchColor(dc, dc.textColor), back = MatchColor(dc, dc.bkColor);
                // Black pixels take the text colour and others the background colour.
                for (COLORREF c : brush->pattern) paint.colors.push_back(c == RGB(0, 0, 0) ? fore : back);
                break;
            }
            for (COLORREF c : brush->pattern)
                paint.colors.push_back(MatchColor(dc, PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c))));
            break;
    }
    return paint;
}

// Fills from x0 up to but not including x1. Coordinates stay 64-bit until they are clipped to the
// surface, so far-off values cannot wrap into view.
void FillRun(DC& dc, int64_t y, int64_t x0, int64_t x1, const Paint& paint) {
    if (paint.null) return;
    Surface& surface = dc.Target();
    if (y < 0 || y >= surface.height) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, surface.width);
    if (x0 >= x1) return;
    // Covers the whole run, even parts the clip drops below.
    surface.Touch(x0, y, x1, y + 1);
    // A solid colour copied: a plain fill of the row.
    const bool plain = dc.rop2 == R2_COPYPEN && paint.width == 1 && paint.height == 1 && paint.colors[0] != kLeaveDest;
    auto paintPixels = [&](int64_t from, int64_t to) {
        COLORREF* row = &surface.At(0, static_cast<int>(y));
        if (plain) {
            std::fill(row + from, row + to, paint.colors[0]);
            return;
        }
        for (int64_t x = from; x < to; ++x) {
            const COLORREF source = paint.At(x, y);
            if (source != kLeaveDest) row[x] = ApplyRop2(dc.rop2, source, row[x]);
        }
    };
    if (!dc.clipped) {
        paintPixels(x0, x1);
        return;
    }
    // The row's boundaries come in start and end pairs; a null result means the clip has nothing
    // on this row.
    const std::vector<int>* intervals = dc.clip.Row(static_cast<int>(y));
    if (!intervals) return;
    for (size_t i = 0; i + 1 < intervals->size(); i += 2) {
        const int64_t from = std::max<int64_t>(x0, (*intervals)[i]);
        const int64_t to = std::min<int64_t>(x1, (*intervals)[i + 1]);
        if (from < to) paintPixels(from, to);
    }
}

// Expects a colour already matched to the context. The visibility test comes first, as the casts
// below rely on small coordinates.
void PlotPixel(DC& dc, int64_t x, int64_t y, COLORREF matchedColor) {
    if (!dc.Visible(x, y)) return;
    Surface& surface = dc.Target();
    surface.TouchPixel(x, y);
    COLORREF& pixel = surface.At(static_cast<int>(x), static_cast<int>(y));
    pixel = ApplyRop2(dc.rop2, matchedColor, pixel);
}

}  // namespace gdi
