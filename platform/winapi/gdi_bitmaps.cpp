// Bitmaps, device-independent bitmaps and block transfers.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/winapi/gdi_internal.h"
#include "platform/winapi/user_internal.h"

namespace gdi {

namespace {

// Turns packed DIB rows and their colour tables into the COLORREF surfaces that bitmaps and DCs
// draw on, and back again. ParseDib and ParseDibFor reduce a caller's header to a DibFormat, and
// DibPixel and PutDibPixel then read and write single pixels through it. Blits resolve both DCs,
// clip in 64-bit device coordinates, and either copy whole rows or run a raster operation per
// pixel over a snapshot of the source. DIB sections hold their pixels twice, in the surface and in
// the caller's bits, with a shadow copy that shows which side changed; changes must be imported
// before the surface is exported.
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

// Widens a 5-bit channel to 8 bits by repeating its top three bits at the bottom, so both ends of
// the range are reached: 0 stays 0, 16 gives 128 | 4 = 132 and 31 gives 248 | 7 = 255. A plain
// shift would stop at 248.
int ExpandFive(unsigned v) { return static_cast<int>((v << 3) | (v >> 2)); }

}  // namespace

// Fills the format from a core or an info header and fails on anything the pixel readers cannot
// handle. The format may be partly written when it returns false, so callers must not use it then.
bool ParseDib(const BITMAPINFO* info, DibFormat& format, size_t available) {
    if (!info || available < sizeof(DWORD)) return false;
    const DWORD size = info->bmiHeader.biSize;
    // The header must lie inside the bytes there are before a field past its
    // size is read; the table is checked below, before it is read.
    if (size > available) return false;
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + size;
    size_t entries = 0;
    size_t entryBytes = 4;
    // The core header has 3-byte table entries, no field for a shorter table and no negative
    // height, so its rows are taken as bottom-up with a full table.
    if (size == sizeof(BITMAPCOREHEADER)) {
        const auto& core = *reinterpret_cast<const BITMAPCOREHEADER*>(info);
        format.width = core.bcWidth;
        format.height = core.bcHeight;
        format.topDown = false;
        format.bitCount = core.bcBitCount;
        entryBytes = 3;
        if (format.bitCount <= 8) entries = size_t{1} << format.bitCount;
    } else if (size >= sizeof(BITMAPINFOHEADER)) {
        const BITMAPINFOHEADER& h = info->bmiHeader;
        // INT32_MIN is refused because its absolute value does not fit an int, and std::abs is
        // applied to the height just below.
        if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
        format.width = h.biWidth;
        format.height = std::abs(h.biHeight);
        format.topDown = h.biHeight < 0;
        format.bitCount = h.biBitCount;
        if (format.bitCount <= 8) {
            // A 4-bit DIB with biClrUsed 10 has 10 entries; with 0, or with 16 or more, it has the
            // full 16. Depths such as 2 also come through here and are turned down by the switch
            // below.
            const size_t most = size_t{1} << format.bitCount;
            entries = h.biClrUsed != 0 && h.biClrUsed < most ? h.biClrUsed : most;
        } else {
            entries = std::min<size_t>(h.biClrUsed, 256);  // an optional table that is skipped
        }
    } else {
        return false;
    }
    switch (format.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    if (format.width <= 0 || format.height <= 0) return false;
    // At most 256 entries of at most 4 bytes after a header that fits: no overflow.
    if (entries * entryBytes > available - size) return false;
    // Rows are padded to whole 32-bit units. A 24-bit row of 3 pixels needs 72 bits: (72 + 31) /
    // 32 = 3 units, or 12 bytes. The product is taken in size_t so that a wide row does not
    // overflow an int.
    format.rowBytes = (static_cast<size_t>(format.bitCount) * static_cast<size_t>(format.width) + 31) / 32 * 4;
    // The format may be reused by a caller, so old colours are dropped first. Above 8 bits the
    // list stays empty, which other code takes to mean that there is no table.
    format.colors.clear();
    if (format.bitCount <= 8)
        for (size_t i = 0; i < entries; ++i) {
            const BYTE* e = table + i * entryBytes;
            // Table entries are stored blue, green, red, while RGB takes red first.
            format.colors.push_back(RGB(e[2], e[1], e[0]));
        }
    // The offset just past the table, which is also how many bytes must be copied to keep a header
    // together with its colours.
    format.headerAndTableBytes = size + entries * entryBytes;
    return true;
}

// Decodes one pixel of a stored row. The caller must pass an x inside the row and a depth that
// ParseDib accepted, since neither is checked against the row's length here.
COLORREF DibPixel(const DibFormat& format, const BYTE* row, int x) {
    const size_t ux = static_cast<size_t>(x);
    size_t index = 0;
    switch (format.bitCount) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts by 7 - 2 = 5.
        case 1: index = (row[ux / 8] >> (7 - ux % 8)) & 1; break;
        // Even pixels sit in the high half of the byte and odd ones in the low half.
        case 4: index = (ux % 2 == 0) ? row[ux / 2] >> 4 : row[ux / 2] & 0x0F; break;
        case 8: index = row[ux]; break;
        case 16: {
            // Low byte first, then five bits each of red, green and blue from bit 14 down; the top
            // bit is ignored.
            const unsigned v = row[2 * ux] | (row[2 * ux + 1] << 8);
            return RGB(static_cast<BYTE>(ExpandFive((v >> 10) & 31)), static_cast<BYTE>(ExpandFive((v >> 5) & 31)),
                       static_cast<BYTE>(ExpandFive(v & 31)));
        }
        case 24: return RGB(row[3 * ux + 2], row[3 * ux + 1], row[3 * ux]);
        case 32: return RGB(row[4 * ux + 2], row[4 * ux + 1], row[4 * ux]);
        default: return 0;
    }
    // Indices past the colour table are black.
    return index < format.colors.size() ? format.colors[index] : 0;
}

namespace {

// Matches DIB colours to what the DC stores, remembering the last answer
// (neighbouring pixels repeat, and palette matching is a search).
struct DibMatcher {
    DC& dc;
    // CLR_INVALID has its top byte set, which a colour made by RGB does not, so the first pixel is
    // sure to miss the remembered value and be matched.
    COLORREF lastIn = CLR_INVALID;
    COLORREF lastOut = 0;
    COLORREF operator()(COLORREF c) {
        if (c != lastIn) {
            lastIn = c;
            // PALETTERGB marks the colour for matching against the palette rather than for use as
            // a plain RGB value.
            lastOut = MatchColor(dc, PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
        return lastOut;
    }
};

// Creates and registers a bitmap, or returns null for a negative size or one over the pixel limit.
// The public creation functions here go through it, so the limit holds for them alike.
HBITMAP NewBitmap(int width, int height, int bits) {
    if (width < 0 || height < 0) return nullptr;
    // An empty size yields a 1 by 1 monochrome bitmap instead of a failure, so the result may
    // differ in size and depth from what was asked.
    if (width == 0 || height == 0) {
        width = height = 1;
        bits = 1;
    }
    // The product is taken in 64 bits, as two large ints would overflow. 16384 by 16384 is exactly
    // the limit and still passes.
    if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) return nullptr;
    auto bitmap = std::make_unique<Bitmap>(width, height, bits);
    // The handle is the object's own address and has to be read before the move, which leaves the
    // local pointer null.
    HBITMAP handle = bitmap.get();
    Register(std::move(bitmap));
    return handle;
}

// Falls back to the screen's depth when the handle names no DC, which lets CreateDIBitmap work
// without one.
int DepthOf(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->Target().bitsPixel : TheState().screenDepth;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    // An unknown DC must be refused here, because DepthOf would otherwise quietly answer with the
    // screen's depth.
    if (!FindDC(dc)) return nullptr;
    return NewBitmap(width, height, DepthOf(dc));
}

// The new bitmap takes its size from the header but its pixels from info, and the two may
// disagree. Pixels that the DIB does not cover are skipped by the range checks in
// SetDIBitsToDevice and keep their initial value.
HBITMAP WINAPI CreateDIBitmap(HDC dcHandle, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) return nullptr;
    if ((init & CBM_INIT) && (!bits || !info)) return nullptr;
    DibFormat format;
    // Parsed before the bitmap is made, so a bad DIB fails without leaving a registered bitmap
    // behind. The parsed height is also needed below as the number of scans.
    if ((init & CBM_INIT) && !ParseDibFor(FindDC(dcHandle), info, usage, format)) return nullptr;
    HBITMAP handle = NewBitmap(header->biWidth, std::abs(header->biHeight), DepthOf(dcHandle));
    if (!handle || !(init & CBM_INIT)) return handle;
    // Colours are matched as the DC that the bitmap is made for would store them.
    HDC scratch = CreateCompatibleDC(FindDC(dcHandle) ? dcHandle : nullptr);
    // The palette must be in the scratch DC before the transfer: it decides how colours are
    // matched and, with DIB_PAL_COLORS, what the table's indices mean.
    if (DC* source = FindDC(dcHandle)) SelectPalette(scratch, source->palette, FALSE);
    SelectObject(scratch, handle);
    SetDIBitsToDevice(scratch, 0, 0, static_cast<DWORD>(header->biWidth), static_cast<DWORD>(std::abs(header->biHeight)),
                      0, 0, 0, static_cast<UINT>(format.height), bits, info, usage);
    DeleteDC(scratch);
    return handle;
}

// Copies part of a DIB without scaling. The buffer holds just the stored rows from firstScan on,
// so a picture can be sent in bands, with each call drawing the rows it has. The result is the
// scan count passed in, even when clipping leaves some or all of them undrawn.
int WINAPI SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                             UINT firstScan, UINT scans, const void* bits, const BITMAPINFO* info, UINT usage) {
    DC* dc = FindDC(handle);
    DibFormat format;
    if (!dc || !bits || !ParseDibFor(dc, info, usage, format)) return 0;
    const auto* rows = static_cast<const BYTE*>(bits);
    DibMatcher match{*dc};
    // The sizes arrive unsigned; they are capped and kept in 64 bits so that adding them to
    // coordinates cannot wrap.
    const int64_t w = std::min<int64_t>(width, INT32_MAX), h = std::min<int64_t>(height, INT32_MAX);
    for (int64_t j = 0; j < h; ++j) {
        const int64_t dy = dc->DevY(y) + j;
        if (dy < 0 || dy >= dc->Target().height) continue;
        // The DIB row, counted from the bottom (bottom-up) or the top (top-down).
        const int64_t row = format.topDown ? sourceY + j : sourceY + (h - 1 - j);
        if (row < 0 || row >= format.height || row < firstScan || row >= static_cast<int64_t>(firstScan) + scans)
            continue;
        // Rows are counted from firstScan because the buffer begins there, not at row 0 of the
        // DIB. The check above keeps the difference from going negative.
        const BYTE* source = rows + static_cast<size_t>(row - firstScan) * format.rowBytes;
        for (int64_t i = 0; i < w; ++i) {
            const int64_t column = sourceX + i;
            if (column < 0 || column >= format.width) continue;
            const int64_t dx = dc->DevX(x) + i;
            if (!dc->Visible(dx, dy)) continue;
            // The surface is told of a pixel before it is written, and Transfer and CopyRows keep
            // the same order with Touch.
            dc->Target().TouchPixel(dx, dy);
            dc->Target().At(static_cast<int>(dx), static_cast<int>(dy)) =
                match(DibPixel(format, source, static_cast<int>(column)));
        }
    }
    return static_cast<int>(scans);
}

namespace {

// The transfer behind PatBlt, BitBlt and StretchBlt: dest rectangle in device
// pixels, each pixel's source found by `sourceAt` (false: leave it alone).
template <class SourceAt>
void Transfer(DC& dest, int64_t left, int64_t top, int64_t width, int64_t height, DWORD rop, SourceAt sourceAt) {
    // Coordinates given to sourceAt are relative to the unclipped left and top, so a rectangle
    // hanging off the surface still pairs pixels correctly: with left = -5, the first pixel drawn
    // asks for column 5.
    Paint pattern = RealiseBrush(dest, dest.brush);
    // A raster operation that needs a pattern draws nothing with a null brush; one that does not
    // need it goes on, with 0 in the pattern's place.
    if (RopUsesPattern(rop) && pattern.null) return;
    // Pattern pixels marked to leave the destination alone are given the DC's background colour,
    // since a raster operation needs a real colour at every position.
    if (!pattern.null)
        for (COLORREF& c : pattern.colors)
            if (c == kLeaveDest) c = MatchColor(dest, dest.bkColor);
    Surface& surface = dest.Target();
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + width, surface.width);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + height, surface.height);
    surface.Touch(x0, y0, x1, y1);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            if (!dest.Visible(x, y)) continue;
            COLORREF source = 0;
            if (!sourceAt(x - left, y - top, source)) continue;
            COLORREF& pixel = surface.At(static_cast<int>(x), static_cast<int>(y));
            // The old pixel is an input as well as the target, so the operation reads it before
            // the result is stored.
            pixel = ApplyRop3(rop, pattern.null ? 0 : pattern.At(x, y), source, pixel);
        }
}

// A copy of the source rectangle taken before anything is written, so that a
// DC may blit onto itself. Pixels outside the source surface are absent, so
// only the part on the surface is kept: a rectangle asked far larger than its
// source costs no more than the source.
struct SourceCopy {
    // The kept part: columns i0 .. i0 + width - 1, rows j0 .. j0 + height - 1.
    int64_t i0 = 0, j0 = 0, width = 0, height = 0;
    std::vector<COLORREF> pixels;
    SourceCopy(DC& source, DC& dest, int64_t left, int64_t top, int64_t w, int64_t h) {
        Surface& surface = source.Target();
        const bool convert = surface.bitsPixel != dest.Target().bitsPixel;
        // A monochrome source takes the destination's text colour for black
        // and its background colour for white, as in Windows.
        const bool fromMono = convert && surface.bitsPixel == 1;
        // Both colours are matched once here rather than per pixel. They come from the destination
        // DC, not from the source.
        const COLORREF fore = fromMono ? MatchColor(dest, dest.textColor) : 0;
        const COLORREF back = fromMono ? MatchColor(dest, dest.bkColor) : 0;
        // Offsets are relative to the rectangle asked for. With left = -3, w = 10 and a surface 5
        // wide, i0 is 3 and width is min(10, 8) - 3 = 5: columns 3 to 7 of the request are surface
        // columns 0 to 4.
        i0 = std::max<int64_t>(0, -left);
        j0 = std::max<int64_t>(0, -top);
        width = std::max<int64_t>(0, std::min<int64_t>(w, surface.width - left) - i0);
        height = std::max<int64_t>(0, std::min<int64_t>(h, surface.height - top) - j0);
        // A rectangle wholly off the surface has had its width or height raised to 0, so this
        // allocates nothing and At then reports every pixel as absent.
        pixels.resize(static_cast<size_t>(width * height));
        for (int64_t j = 0; j < height; ++j)
            for (int64_t i = 0; i < width; ++i) {
                COLORREF c = surface.At(static_cast<int>(left + i0 + i), static_cast<int>(top + j0 + j));
                if (fromMono)
                    c = c == RGB(0, 0, 0) ? fore : back;
                else if (convert)
                    c = MatchColor(dest, PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
                pixels[static_cast<size_t>(j * width + i)] = c;
            }
    }
    // Takes positions in the requested rectangle, not in the kept part. False makes Transfer skip
    // the pixel, so the destination keeps its colour where the source has none.
    bool At(int64_t i, int64_t j, COLORREF& c) const {
        i -= i0;
        j -= j0;
        if (i < 0 || j < 0 || i >= width || j >= height) return false;
        c = pixels[static_cast<size_t>(j * width + i)];
        return true;
    }
};

// SRCCOPY between surfaces of one depth without a clip: whole rows of the
// part that lies on both surfaces, through a copy when a DC blits onto itself.
void CopyRows(DC& source, DC& dest, int64_t sourceLeft, int64_t sourceTop, int64_t left, int64_t top, int64_t w,
              int64_t h) {
    const Surface& from = source.Target();
    Surface& to = dest.Target();
    const int64_t i0 = std::max<int64_t>(0, -sourceLeft), i1 = std::min<int64_t>(w, from.width - sourceLeft);
    const int64_t j0 = std::max<int64_t>(0, -sourceTop), j1 = std::min<int64_t>(h, from.height - sourceTop);
    // Without this return the unsigned run length below would wrap to a huge number for an empty
    // overlap.
    if (i0 >= i1 || j0 >= j1) return;
    const size_t run = static_cast<size_t>(i1 - i0);
    auto at = [](const Surface& s, int64_t px, int64_t py) {
        return static_cast<size_t>(py) * static_cast<size_t>(s.width) + static_cast<size_t>(px);
    };
    std::vector<COLORREF> rows;
    const bool same = &from == &to;
    // Source and destination rows may overlap on one surface, which memcpy does not allow, and an
    // earlier row could overwrite one still to be read. The block is therefore gathered first.
    if (same) {
        rows.resize(run * static_cast<size_t>(j1 - j0));
        for (int64_t j = j0; j < j1; ++j)
            std::memcpy(rows.data() + run * static_cast<size_t>(j - j0),
                        from.pixels.data() + at(from, sourceLeft + i0, sourceTop + j), run * sizeof(COLORREF));
    }
    // The touched area is the part really written, shifted from source offsets to destination
    // coordinates.
    to.Touch(left + i0, top + j0, left + i1, top + j1);
    for (int64_t j = j0; j < j1; ++j) {
        const COLORREF* in = same ? rows.data() + run * static_cast<size_t>(j - j0)
                                  : from.pixels.data() + at(from, sourceLeft + i0, sourceTop + j);
        std::memcpy(to.pixels.data() + at(to, left + i0, top + j), in, run * sizeof(COLORREF));
    }
}

// The part of a blit's destination rectangle that lies on the surface: a
// source copy is taken of that much only.
bool Visible(DC& dest, int64_t& left, int64_t& top, int64_t& width, int64_t& height, int64_t& skipX,
             int64_t& skipY) {
    const Surface& surface = dest.Target();
    skipX = std::max<int64_t>(0, -left);
    skipY = std::max<int64_t>(0, -top);
    const int64_t right = std::min<int64_t>(left + width, surface.width);
    const int64_t bottom = std::min<int64_t>(top + height, surface.height);
    left += skipX;
    top += skipY;
    width = right - left;
    height = bottom - top;
    return width > 0 && height > 0;
}

}  // namespace

// Fills through the DC's brush. Raster operations that read a source are refused, as there is none
// to give them.
BOOL WINAPI PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    DC* dc = FindDC(handle);
    if (!dc || RopUsesSource(rop)) return FALSE;
    int64_t left = dc->DevX(x), top = dc->DevY(y), w = width, h = height;
    // A negative size extends the other way from the start point: left = 10 with w = -4 becomes
    // left = 6 with w = 4.
    if (w < 0) {
        left += w;
        w = -w;
    }
    if (h < 0) {
        top += h;
        h = -h;
    }
    // The operation ignores the source, but Transfer skips pixels whose source is absent, so this
    // must report success for each one.
    Transfer(*dc, left, top, w, h, rop, [](int64_t, int64_t, COLORREF& c) {
        c = 0;
        return true;
    });
    return TRUE;
}

BOOL WINAPI BitBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
                   DWORD rop) {
    DC* dest = FindDC(destHandle);
    DC* source = FindDC(sourceHandle);
    if (!dest || (RopUsesSource(rop) && !source)) {
        // Callers report the reason of a failed copy.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (width <= 0 || height <= 0) return TRUE;
    // The source handle may be invalid on this path, so the call has to leave before source is
    // used below.
    if (!RopUsesSource(rop)) return PatBlt(destHandle, x, y, width, height, rop);
    int64_t left = dest->DevX(x), top = dest->DevY(y), w = width, h = height, skipX = 0, skipY = 0;
    // A blit that falls entirely off the surface counts as a success with nothing to do.
    if (!Visible(*dest, left, top, w, h, skipX, skipY)) return TRUE;
    // The fast path is for a plain copy without conversion or clip. A clipped DC has to take the
    // slow path, where Transfer tests each pixel with the DC's own Visible.
    if (rop == SRCCOPY && !dest->clipped && source->Target().bitsPixel == dest->Target().bitsPixel) {
        CopyRows(*source, *dest, source->DevX(sourceX) + skipX, source->DevY(sourceY) + skipY, left, top, w, h);
        return TRUE;
    }
    const SourceCopy copy(*source, *dest, source->DevX(sourceX) + skipX, source->DevY(sourceY) + skipY, w, h);
    // Left and top were moved by the skip, and so was the origin of the copy, so offset 0 means
    // the same pixel on both sides.
    Transfer(*dest, left, top, w, h, rop, [&](int64_t i, int64_t j, COLORREF& c) { return copy.At(i, j, c); });
    return TRUE;
}

// Scales by sampling one source pixel per destination pixel, without blending. Sizes of either
// sign are allowed; they are turned into positive rectangles plus a flip on each axis.
BOOL WINAPI StretchBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop) {
    DC* dest = FindDC(destHandle);
    DC* source = FindDC(sourceHandle);
    if (!dest || (RopUsesSource(rop) && !source)) return FALSE;
    if (!RopUsesSource(rop)) return PatBlt(destHandle, x, y, width, height, rop);
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
    // Mirrored when the destination and source extents differ in sign.
    const bool flipX = (width < 0) != (sourceWidth < 0), flipY = (height < 0) != (sourceHeight < 0);
    // A negative extent places the rectangle before its start point. Widening to 64 bits before
    // std::abs below keeps INT32_MIN valid.
    int64_t left = dest->DevX(x) + std::min(width, 0), top = dest->DevY(y) + std::min(height, 0);
    const int64_t w = std::abs(static_cast<int64_t>(width)), h = std::abs(static_cast<int64_t>(height));
    const int64_t sw = std::abs(static_cast<int64_t>(sourceWidth)), sh = std::abs(static_cast<int64_t>(sourceHeight));
    const int64_t sl = source->DevX(sourceX) + std::min(sourceWidth, 0);
    const int64_t st = source->DevY(sourceY) + std::min(sourceHeight, 0);
    // The limit applies to the source rectangle as requested, before it is cut to the surface, so
    // a huge request fails even over a small source.
    if (sw * sh > kMaxBitmapPixels) return FALSE;
    const SourceCopy copy(*source, *dest, sl, st, sw, sh);
    // Each destination pixel samples the source pixel under its centre.
    Transfer(*dest, left, top, w, h, rop, [&](int64_t i, int64_t j, COLORREF& c) {
        // Doubling both sides expresses the half-pixel centre in whole numbers. Going from 2
        // source pixels to 4 gives 0, 0, 1, 1; going from 4 to 2 gives 1 and 3. The index stays
        // below sw because 2 * i + 1 is less than 2 * w.
        int64_t si = (2 * i + 1) * sw / (2 * w), sj = (2 * j + 1) * sh / (2 * h);
        // Mirroring is applied to the sampled index, so a flipped blit picks the same source
        // pixels in reverse order.
        if (flipX) si = sw - 1 - si;
        if (flipY) sj = sh - 1 - sj;
        return copy.At(si, sj, c);
    });
    return TRUE;
}

// ---- DIB colour tables of palette indices, DIB writing, DIB sections ----------------

namespace gdi {

// Extends ParseDib to tables of palette indices. On success format.colors holds real colours for
// either usage, so the pixel readers need not know which one was asked for.
bool ParseDibFor(DC* dc, const BITMAPINFO* info, UINT usage, DibFormat& format) {
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return false;
    if (usage == DIB_PAL_COLORS && info && info->bmiHeader.biSize == sizeof(BITMAPINFOHEADER) &&
        info->bmiHeader.biBitCount <= 8) {
        // The table holds WORDs, half the bytes of RGBQUADs: the header is parsed
        // over a table of its own, so nothing past the caller's WORDs is read.
        std::vector<BYTE> copy(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
        std::memcpy(copy.data(), info, sizeof(BITMAPINFOHEADER));
        if (!ParseDib(reinterpret_cast<const BITMAPINFO*>(copy.data()), format)) return false;
    } else if (!ParseDib(info, format)) {
        return false;
    }
    // Above 8 bits the pixels hold their colours themselves, so there is no index table to
    // translate.
    if (usage == DIB_RGB_COLORS || format.bitCount > 8) return true;
    // The table holds WORD indices, not RGBQUADs: as many entries, half the bytes
    // (a core header's entries are WORDs as well).
    const DWORD size = info->bmiHeader.biSize;
    const size_t entries = format.colors.size();
    const auto* table = reinterpret_cast<const BYTE*>(info) + size;
    // The stock default palette stands in when there is no DC or the DC has no palette of its own.
    const Palette* palette = dc && dc->palette ? dc->palette : static_cast<Palette*>(TheState().stock[DEFAULT_PALETTE]);
    for (size_t i = 0; i < entries; ++i) {
        // Read byte by byte, low byte first, so the table need not be aligned. An index past the
        // palette gives black, as DibPixel does for one past the table.
        const size_t index = table[2 * i] | (table[2 * i + 1] << 8);
        format.colors[i] = index < palette->entries.size()
                               ? RGB(palette->entries[index].peRed, palette->entries[index].peGreen,
                                     palette->entries[index].peBlue)
                               : 0;
    }
    // ParseDib counted larger entries, so the size is worked out again: 256 entries after a
    // 40-byte header end at 552, not 1064.
    format.headerAndTableBytes = size + entries * 2;
    return true;
}

namespace {

// Finds the closest entry by squared distance in RGB. On a tie the lowest index wins, and an empty
// table gives 0.
size_t NearestIndex(const std::vector<COLORREF>& table, COLORREF c) {
    size_t best = 0;
    // -1 stands for no candidate yet, as a real distance cannot be negative.
    long bestDistance = -1;
    for (size_t i = 0; i < table.size(); ++i) {
        const long dr = GetRValue(table[i]) - GetRValue(c), dg = GetGValue(table[i]) - GetGValue(c),
                   db = GetBValue(table[i]) - GetBValue(c);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        // Nothing can be closer than an exact match, so the search ends early.
        if (distance == 0) break;
    }
    return best;
}

// Writes pixel x of a DIB row (the nearest table entry at 8 bits and below).
void PutDibPixel(const DibFormat& format, BYTE* row, int x, COLORREF c) {
    const size_t ux = static_cast<size_t>(x);
    const BYTE r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    switch (format.bitCount) {
        case 1: {
            const BYTE bit = static_cast<BYTE>(0x80 >> (ux % 8));
            if (NearestIndex(format.colors, c) & 1)
                row[ux / 8] |= bit;
            else
                row[ux / 8] &= static_cast<BYTE>(~bit);
            break;
        }
        case 4: {
            const auto index = static_cast<BYTE>(NearestIndex(format.colors, c) & 0x0F);
            BYTE& byte = row[ux / 2];
            byte = ux % 2 == 0 ? static_cast<BYTE>((byte & 0x0F) | (index << 4)) : static_cast<BYTE>((byte & 0xF0) | index);
            break;
        }
        case 8: row[ux] = static_cast<BYTE>(NearestIndex(format.colors, c)); break;
        case 16: {
            // The low three bits of each channel are dropped: RGB(255, 0, 8) becomes 0x7C01 and is
            // stored as 01 7C.
            const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            row[2 * ux] = static_cast<BYTE>(v & 0xFF);
            row[2 * ux + 1] = static_cast<BYTE>(v >> 8);
            break;
        }
        case 24:
            row[3 * ux] = b;
            row[3 * ux + 1] = g;
            row[3 * ux + 2] = r;
            break;
        case 32:
            row[4 * ux] = b;
            row[4 * ux + 1] = g;
            row[4 * ux + 2] = r;
            row[4 * ux + 3] = 0;
            break;
        default: break;
    }
}

// The stored row of surface row y.
size_t StoredRow(const DibFormat& format, int y) {
    return static_cast<size_t>(format.topDown ? y : format.height - 1 - y);
}

// Writes the whole surface into the section's bits, overwriting what is there, so changes by the
// caller have to be imported first. The bitmap must have a section.
void ExportDibSection(Bitmap& bitmap) {
    DibSection& dib = *bitmap.dib;
    DibFormat format;
    if (!ParseDib(reinterpret_cast<const BITMAPINFO*>(dib.header.data()), format)) return;
    for (int y = 0; y < format.height; ++y) {
        BYTE* row = dib.Data() + StoredRow(format, y) * format.rowBytes;
        for (int x = 0; x < format.width; ++x) PutDibPixel(format, row, x, bitmap.surface.At(x, y));
    }
    // Both copies agree from here on, so the next import sees just what the caller writes after
    // this point.
    std::memcpy(dib.shadow.data(), dib.Data(), dib.shadow.size());
}

// Takes in what the caller changed in the bits since they last agreed.
void ImportDibSection(Bitmap& bitmap) {
    DibSection& dib = *bitmap.dib;
    if (std::memcmp(dib.Data(), dib.shadow.data(), dib.shadow.size()) == 0) return;
    DibFormat format;
    if (!ParseDib(reinterpret_cast<const BITMAPINFO*>(dib.header.data()), format)) return;
    for (int y = 0; y < format.height; ++y) {
        const size_t offset = StoredRow(format, y) * format.rowBytes;
        const BYTE* row = dib.Data() + offset;
        const BYTE* old = dib.shadow.data() + offset;
        if (std::memcmp(row, old, format.rowBytes) == 0) continue;
        for (int x = 0; x < format.width; ++x) {
            const COLORREF now = DibPixel(format, row, x);
            // A pixel the caller left alone keeps the surface's colour, which may be newer than
            // the last export or finer than the section's depth can hold. Copying whole rows would
            // lose such drawing.
            if (now != DibPixel(format, old, x)) bitmap.surface.At(x, y) = now;
        }
    }
    std::memcpy(dib.shadow.data(), dib.Data(), dib.shadow.size());
}

}  // namespace

// The order matters: exporting first would overwrite the caller's changes before they were seen.
// Where both sides changed a pixel's colour, the caller's value wins.
void SyncDibSection(Bitmap& bitmap) {
    if (!bitmap.dib) return;
    ImportDibSection(bitmap);
    ExportDibSection(bitmap);
}

// The one-way half of the exchange: it brings the caller's changes into a memory DC's surface
// without writing drawing back to the bits.
void ImportDibSectionOf(DC& dc) {
    if (dc.kind == DcKind::Memory && dc.bitmap && dc.bitmap->dib) ImportDibSection(*dc.bitmap);
}

}  // namespace gdi

namespace {

// A row of the caller's bits for CreateBitmap: word-aligned, top row first.
COLORREF DevicePixel(const BYTE* row, int x, UINT bitsPerPixel) {
    const size_t ux = static_cast<size_t>(x);
    auto system = [](size_t index) -> COLORREF {
        const std::vector<PALETTEENTRY>& entries = DefaultPaletteEntries();
        if (index >= entries.size()) return 0;
        return RGB(entries[index].peRed, entries[index].peGreen, entries[index].peBlue);
    };
    switch (bitsPerPixel) {
        case 1: return (row[ux / 8] >> (7 - ux % 8)) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
        case 4: {
            // The 16 colours: the first 8 and the last 8 of the 20 static ones.
            const size_t index = ux % 2 == 0 ? row[ux / 2] >> 4 : row[ux / 2] & 0x0F;
            // Colours 0 to 7 keep their index and 8 to 15 move to 12 to 19, stepping over the four
            // entries in between.
            return system(index < 8 ? index : index + 4);
        }
        case 8: {
            // The static colours sit at both ends of the 256 entries.
            const size_t index = row[ux];
            // Value 246 maps to static colour 10 and 255 to 19; the values from 10 to 245 have no
            // fixed colour and become black.
            return index < 10 ? system(index) : index >= 246 ? system(index - 236) : 0;
        }
        case 16: {
            const unsigned v = row[2 * ux] | (row[2 * ux + 1] << 8);
            // The same widening as in ExpandFive: the second term is the top three bits of the
            // 5-bit channel.
            return RGB(static_cast<BYTE>(((v >> 10) & 31) << 3 | ((v >> 12) & 7)),
                       static_cast<BYTE>(((v >> 5) & 31) << 3 | ((v >> 7) & 7)),
                       static_cast<BYTE>((v & 31) << 3 | ((v >> 2) & 7)));
        }
        case 24: return RGB(row[3 * ux + 2], row[3 * ux + 1], row[3 * ux]);
        case 32: return RGB(row[4 * ux + 2], row[4 * ux + 1], row[4 * ux]);
        default: return 0;
    }
}

}  // namespace

// Creates a bitmap of the requested depth, filled from bits when they are given. The caller's
// buffer must hold height rows at the padded length worked out below.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1) return nullptr;
    switch (bitsPerPixel) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return nullptr;
    }
    // The bitmap is built at one of three depths: 4 becomes 8, while 16 and 24 become 32. The
    // depth that was asked for is recorded separately in bitsPixel.
    const int surfaceBits = bitsPerPixel == 1 ? 1 : bitsPerPixel <= 8 ? 8 : 32;
    HBITMAP handle = NewBitmap(width, height, surfaceBits);
    if (!handle) return nullptr;
    Bitmap* bitmap = Find<Bitmap>(handle, Kind::Bitmap);
    bitmap->bitsPixel = static_cast<int>(bitsPerPixel);
    // NewBitmap replaces an empty size with a 1 by 1 monochrome bitmap, so the recorded depth has
    // to follow it.
    if (width == 0 || height == 0) bitmap->bitsPixel = 1;
    if (!bits || width == 0 || height == 0) return handle;
    // Rows here are padded to 16 bits, not to 32 as in a DIB: 17 pixels at one bit take 4 bytes,
    // and 16 take 2. Negative widths have already failed in NewBitmap.
    const size_t rowBytes = (static_cast<size_t>(width) * bitsPerPixel + 15) / 16 * 2;
    const auto* rows = static_cast<const BYTE*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap->surface.At(x, y) = DevicePixel(rows + rowBytes * static_cast<size_t>(y), x, bitsPerPixel);
    return handle;
}

// Decodes the whole DIB into a temporary 32-bit bitmap and leaves scaling, mirroring, clipping and
// the raster operation to StretchBlt. The result is the DIB's full height, not the number of rows
// drawn, or 0 on failure.
int WINAPI StretchDIBits(HDC handle, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                         int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DC* dc = FindDC(handle);
    DibFormat format;
    if (!dc || !bits || !ParseDibFor(dc, info, usage, format)) return 0;
    if (static_cast<int64_t>(format.width) * format.height > kMaxBitmapPixels) return 0;
    // The DIB as a top-down bitmap of a scratch DC, then a stretched blit.
    HDC scratch = CreateCompatibleDC(handle);
    HBITMAP picture = NewBitmap(format.width, format.height, 32);
    // Either of the two may have failed alone, so the one that exists is released.
    if (!scratch || !picture) {
        if (scratch) DeleteDC(scratch);
        if (picture) DeleteObject(picture);
        return 0;
    }
    Bitmap* bitmap = Find<Bitmap>(picture, Kind::Bitmap);
    const auto* rows = static_cast<const BYTE*>(bits);
    for (int j = 0; j < format.height; ++j) {
        const BYTE* row = rows + StoredRow(format, j) * format.rowBytes;
        for (int i = 0; i < format.width; ++i) bitmap->surface.At(i, j) = DibPixel(format, row, i);
    }
    HGDIOBJ old = SelectObject(scratch, picture);
    // Source rows count from the bottom of a bottom-up DIB.
    const int64_t low = std::min<int64_t>(sourceY, int64_t{sourceY} + sourceHeight);
    const int64_t size = std::llabs(static_cast<int64_t>(sourceHeight));
    int64_t top = format.topDown ? low : format.height - low - size;
    int64_t extent = size;
    if (sourceHeight < 0) {  // mirrored
        // StretchBlt takes a negative height as running back from its start, so the start moves to
        // the far edge and the same rows are covered.
        top += size;
        extent = -size;
    }
    // The range is tested before top is narrowed to int, where an oversized value would change
    // into a different position.
    const bool ok = top >= INT32_MIN && top <= INT32_MAX &&
                    StretchBlt(handle, x, y, width, height, scratch, sourceX, static_cast<int>(top), sourceWidth,
                               static_cast<int>(extent), rop);
    // The picture is taken out of the scratch DC first, so that it is not selected anywhere when
    // it is deleted.
    SelectObject(scratch, old);
    DeleteDC(scratch);
    DeleteObject(picture);
    return ok ? format.height : 0;
}

// Works in three ways: with no bits and a zero depth it describes the bitmap, with no bits and a
// depth it fills in the header and table, and with bits it copies rows too. For depths up to 8,
// the caller's info must have room for the full table: 1 << depth entries of 4 bytes, or of 2 with
// DIB_PAL_COLORS.
int WINAPI GetDIBits(HDC handle, HBITMAP bitmapHandle, UINT firstScan, UINT scans, LPVOID bits, LPBITMAPINFO info,
                     UINT usage) {
    DC* dc = FindDC(handle);
    Bitmap* bitmap = Find<Bitmap>(bitmapHandle, Kind::Bitmap);
    if (!dc || !bitmap || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return 0;
    // Brings in what the caller wrote directly to a section's bits, so the surface read below is
    // current.
    SyncDibSection(*bitmap);
    BITMAPINFOHEADER& header = info->bmiHeader;
    const Surface& surface = bitmap->surface;
    if (!bits && header.biBitCount == 0) {
        // Only the header is asked for: the bitmap's own size and depth.
        header.biWidth = surface.width;
        header.biHeight = surface.height;
        header.biPlanes = 1;
        // Reported depths are rounded to 1, 8 or 32, so a 24-bit bitmap is described as 32-bit.
        header.biBitCount = static_cast<WORD>(bitmap->bitsPixel == 1 ? 1 : bitmap->bitsPixel <= 8 ? 8 : 32);
        header.biCompression = BI_RGB;
        header.biSizeImage =
            static_cast<DWORD>((static_cast<size_t>(header.biBitCount) * surface.width + 31) / 32 * 4 * surface.height);
        return surface.height;
    }
    // No scaling is done, so the sizes must match exactly. The sign of the height is free and
    // chooses the row order.
    if (header.biWidth != surface.width || std::llabs(static_cast<int64_t>(header.biHeight)) != surface.height)
        return 0;
    const int depth = header.biBitCount;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    // The colour table: black and white for one bit, else the first entries of
    // the DC's selected palette.
    DibFormat format;
    format.width = surface.width;
    format.height = surface.height;
    format.topDown = header.biHeight < 0;
    format.bitCount = depth;
    format.rowBytes = (static_cast<size_t>(depth) * surface.width + 31) / 32 * 4;
    header.biSizeImage = static_cast<DWORD>(format.rowBytes * static_cast<size_t>(surface.height));
    if (depth <= 8) {
        const size_t entries = size_t{1} << depth;
        const Palette* palette = dc->palette ? dc->palette : static_cast<Palette*>(TheState().stock[DEFAULT_PALETTE]);
        // Zero means a full table, which is what the loop below writes.
        header.biClrUsed = 0;
        auto* table = reinterpret_cast<BYTE*>(info) + header.biSize;
        for (size_t i = 0; i < entries; ++i) {
            COLORREF c = 0;
            if (depth == 1)
                c = i == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
            else if (i < palette->entries.size())
                c = RGB(palette->entries[i].peRed, palette->entries[i].peGreen, palette->entries[i].peBlue);
            // The same colours go into the format and the caller's table, so the indices
            // PutDibPixel picks point at the right entries. Entries past the end of the palette
            // are black.
            format.colors.push_back(c);
            if (usage == DIB_PAL_COLORS) {
                // The table simply counts up: entry i names palette index i, as the colours were
                // taken from the palette in that order.
                table[2 * i] = static_cast<BYTE>(i & 0xFF);
                table[2 * i + 1] = static_cast<BYTE>(i >> 8);
            } else {
                table[4 * i] = GetBValue(c);
                table[4 * i + 1] = GetGValue(c);
                table[4 * i + 2] = GetRValue(c);
                table[4 * i + 3] = 0;
            }
        }
    }
    if (!bits) return surface.height;
    // Limits the request to the rows there are: at height 100, firstScan = 90 with scans = 20
    // copies 10. A firstScan at or past the height copies none and returns 0.
    const int64_t last = std::min<int64_t>(int64_t{firstScan} + scans, surface.height);
    int copied = 0;
    auto* out = static_cast<BYTE*>(bits);
    for (int64_t scan = firstScan; scan < last; ++scan, ++copied) {
        // Scan numbers count as the DIB's rows are stored.
        const int y = format.topDown ? static_cast<int>(scan) : surface.height - 1 - static_cast<int>(scan);
        BYTE* row = out + static_cast<size_t>(scan - firstScan) * format.rowBytes;
        // Clears the padding at the row's end and the unused bits of a last shared byte, which
        // PutDibPixel leaves as they are.
        std::memset(row, 0, format.rowBytes);
        for (int x = 0; x < surface.width; ++x) PutDibPixel(format, row, x, surface.At(x, y));
    }
    return copied;
}

// The returned pointer leads into a vector owned by the bitmap, so that vector must not be resized
// while the bitmap lives. Sections backed by a file mapping or an offset are refused.
HBITMAP WINAPI CreateDIBSection(HDC handle, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset) {
    // Cleared before any check, so the caller sees null on every failure.
    if (bits) *bits = nullptr;
    DibFormat format;
    if (section || offset || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        !ParseDibFor(FindDC(handle), info, usage, format))
        return nullptr;
    HBITMAP result = NewBitmap(format.width, format.height, 32);
    if (!result) return nullptr;
    Bitmap* bitmap = Find<Bitmap>(result, Kind::Bitmap);
    bitmap->bitsPixel = format.bitCount;
    auto dib = std::make_unique<DibSection>();
    // The section keeps its header with an RGB colour table, whatever the usage.
    dib->header.resize(sizeof(BITMAPINFOHEADER) + 4 * format.colors.size());
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib->header.data());
    *header = info->bmiHeader;
    // A caller's header may be longer, but just the first part is kept, so the size has to be
    // corrected or the table would be sought in the wrong place.
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biClrUsed = static_cast<DWORD>(format.colors.size());
    for (size_t i = 0; i < format.colors.size(); ++i) {
        BYTE* e = dib->header.data() + sizeof(BITMAPINFOHEADER) + 4 * i;
        e[0] = GetBValue(format.colors[i]);
        e[1] = GetGValue(format.colors[i]);
        e[2] = GetRValue(format.colors[i]);
    }
    dib->bits.assign(format.rowBytes * static_cast<size_t>(format.height), 0);
    // The shadow starts equal to the bits; otherwise the first import would take the difference
    // for changes by the caller.
    dib->shadow = dib->bits;
    bitmap->dib = std::move(dib);
    // Zeroed bits are colour 0 of the table (or black): the surface starts the same.
    for (int y = 0; y < format.height; ++y)
        for (int x = 0; x < format.width; ++x) bitmap->surface.At(x, y) = DibPixel(format, bitmap->dib->bits.data(), 0);
    if (bits) *bits = bitmap->dib->bits.data();
    return result;
}

namespace gdi {

// Makes a bitmap over pixel memory that belongs to the caller. That memory is recorded, not copied
// or owned, so it must outlive the bitmap's use of it. The table is read as RGB colours, as there
// is no usage argument here.
HBITMAP NewDibContextBitmap(const BITMAPINFO* info, BYTE* bits) {
    DibFormat format;
    if (!info || !bits || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || !ParseDib(info, format)) return nullptr;
    HBITMAP result = NewBitmap(format.width, format.height, 32);
    if (!result) return nullptr;
    Bitmap* bitmap = Find<Bitmap>(result, Kind::Bitmap);
    bitmap->bitsPixel = format.bitCount;
    auto dib = std::make_unique<DibSection>();
    dib->header.assign(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + format.headerAndTableBytes);
    dib->external = bits;
    const size_t size = format.rowBytes * static_cast<size_t>(format.height);
    // The caller's memory may already hold a picture, so the surface is loaded from it before the
    // shadow is taken; later imports look just for differences.
    for (int y = 0; y < format.height; ++y) {
        const BYTE* row = bits + StoredRow(format, y) * format.rowBytes;
        for (int x = 0; x < format.width; ++x) bitmap->surface.At(x, y) = DibPixel(format, row, x);
    }
    dib->shadow.assign(bits, bits + size);
    bitmap->dib = std::move(dib);
    return result;
}

}  // namespace gdi

BOOL WINAPI GdiFlush() {
    // Every bitmap is visited, as a caller may hold the bits of a section that is not selected
    // into a DC. Those without a section return at once.
    for (auto& [handle, object] : TheState().objects)
        if (object->kind == Kind::Bitmap) SyncDibSection(*static_cast<Bitmap*>(object));
    // What was drawn on windows reaches the screen too.
    if (auto present = user_internal::OnDisplay().present) present();
    return TRUE;
}

// Moves pixels inside a DC and reports what the move left uncovered. The offsets are applied as
// device pixels. A region handle that is given but not valid fails the call before anything is
// drawn.
BOOL WINAPI ScrollDC(HDC handle, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN uncovered, LPRECT update) {
    DC* dc = FindDC(handle);
    Region* out = uncovered ? Find<Region>(uncovered, Kind::Region) : nullptr;
    if (!dc || (uncovered && !out)) return FALSE;
    Surface& surface = dc->Target();
    const RegionData whole = RegionData::FromRect(0, 0, surface.width, surface.height);
    auto deviceRect = [&](const RECT& r) {
        const int64_t l = dc->DevX(r.left), t = dc->DevY(r.top), ri = dc->DevX(r.right), b = dc->DevY(r.bottom);
        // A rectangle that is empty or reversed in device space takes no part, rather than being
        // turned round.
        if (l >= ri || t >= b) return RegionData{};
        auto clamp = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); };
        return RegionData::FromRect(clamp(l), clamp(t), clamp(ri), clamp(b));
    };
    // The area that takes part: the scrolled rectangle inside the clip
    // rectangle, the DC's clip and the surface.
    RegionData area = scroll ? CombineRegions(deviceRect(*scroll), whole, RGN_AND) : whole;
    if (clip) area = CombineRegions(area, deviceRect(*clip), RGN_AND);
    if (dc->clipped) area = CombineRegions(area, dc->clip, RGN_AND);
    // The area lies on the surface, so an offset this large already moves it clear off; limiting
    // it keeps the additions in Offset within an int.
    const int sx = static_cast<int>(std::clamp(dx, -(1 << 30), 1 << 30));
    const int sy = static_cast<int>(std::clamp(dy, -(1 << 30), 1 << 30));
    RegionData moved = area;
    moved.Offset(sx, sy);
    // A pixel is written only if it and its source both lie in the area. For columns 0 to 99
    // scrolled by 10, moved covers 10 to 109, written 10 to 99, and columns 0 to 9 are left
    // uncovered.
    const RegionData written = CombineRegions(moved, area, RGN_AND);
    // Source and destination overlap, so reads come from a snapshot; otherwise a pixel already
    // moved could be moved again.
    const std::vector<COLORREF> before = surface.pixels;
    if (!written.Empty()) {
        const RECT box = written.Box();
        surface.Touch(box.left, box.top, box.right, box.bottom);
    }
    for (const Band& band : written.bands)
        for (int y = band.y0; y < band.y1; ++y)
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
                for (int x = band.xs[i]; x < band.xs[i + 1]; ++x)
                    surface.At(x, y) = before[static_cast<size_t>(y - sy) * surface.width + (x - sx)];
    const RegionData left = CombineRegions(area, written, RGN_DIFF);
    if (out) {
        // In the DC's own pixels, as regions given to a window DC are.
        out->data = left;
        out->data.Offset(-dc->origin.x, -dc->origin.y);
    }
    if (update) {
        RECT box = left.Box();
        if (!left.Empty()) {
            // The box goes back from surface pixels to the DC's coordinates. An empty one is not
            // shifted, as that would give it a false position.
            box.left = static_cast<LONG>(box.left - dc->OffsetX());
            box.right = static_cast<LONG>(box.right - dc->OffsetX());
            box.top = static_cast<LONG>(box.top - dc->OffsetY());
            box.bottom = static_cast<LONG>(box.bottom - dc->OffsetY());
        }
        *update = box;
    }
    return TRUE;
}
