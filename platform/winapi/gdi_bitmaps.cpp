// Bitmaps, device-independent bitmaps and block transfers.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/winapi/gdi_internal.h"

namespace gdi {

namespace {

constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

int ExpandFive(unsigned v) { return static_cast<int>((v << 3) | (v >> 2)); }

}  // namespace

bool ParseDib(const BITMAPINFO* info, DibFormat& format, size_t available) {
    if (!info || available < sizeof(DWORD)) return false;
    const DWORD size = info->bmiHeader.biSize;
    // The header must lie inside the bytes there are before a field past its
    // size is read; the table is checked below, before it is read.
    if (size > available) return false;
    const BYTE* table = reinterpret_cast<const BYTE*>(info) + size;
    size_t entries = 0;
    size_t entryBytes = 4;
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
        if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
        format.width = h.biWidth;
        format.height = std::abs(h.biHeight);
        format.topDown = h.biHeight < 0;
        format.bitCount = h.biBitCount;
        if (format.bitCount <= 8) {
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
    format.rowBytes = (static_cast<size_t>(format.bitCount) * static_cast<size_t>(format.width) + 31) / 32 * 4;
    format.colors.clear();
    if (format.bitCount <= 8)
        for (size_t i = 0; i < entries; ++i) {
            const BYTE* e = table + i * entryBytes;
            format.colors.push_back(RGB(e[2], e[1], e[0]));
        }
    format.headerAndTableBytes = size + entries * entryBytes;
    return true;
}

COLORREF DibPixel(const DibFormat& format, const BYTE* row, int x) {
    const size_t ux = static_cast<size_t>(x);
    size_t index = 0;
    switch (format.bitCount) {
        case 1: index = (row[ux / 8] >> (7 - ux % 8)) & 1; break;
        case 4: index = (ux % 2 == 0) ? row[ux / 2] >> 4 : row[ux / 2] & 0x0F; break;
        case 8: index = row[ux]; break;
        case 16: {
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
    COLORREF lastIn = CLR_INVALID;
    COLORREF lastOut = 0;
    COLORREF operator()(COLORREF c) {
        if (c != lastIn) {
            lastIn = c;
            lastOut = MatchColor(dc, PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
        return lastOut;
    }
};

HBITMAP NewBitmap(int width, int height, int bits) {
    if (width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) {
        width = height = 1;
        bits = 1;
    }
    if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) return nullptr;
    auto bitmap = std::make_unique<Bitmap>(width, height, bits);
    HBITMAP handle = bitmap.get();
    Register(std::move(bitmap));
    return handle;
}

int DepthOf(HDC handle) {
    DC* dc = FindDC(handle);
    return dc ? dc->Target().bitsPixel : TheState().screenDepth;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!FindDC(dc)) return nullptr;
    return NewBitmap(width, height, DepthOf(dc));
}

HBITMAP WINAPI CreateDIBitmap(HDC dcHandle, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
    if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) return nullptr;
    if ((init & CBM_INIT) && (!bits || !info || usage != DIB_RGB_COLORS)) return nullptr;
    DibFormat format;
    if ((init & CBM_INIT) && !ParseDib(info, format)) return nullptr;
    HBITMAP handle = NewBitmap(header->biWidth, std::abs(header->biHeight), DepthOf(dcHandle));
    if (!handle || !(init & CBM_INIT)) return handle;
    // Colours are matched as the DC that the bitmap is made for would store them.
    HDC scratch = CreateCompatibleDC(FindDC(dcHandle) ? dcHandle : nullptr);
    if (DC* source = FindDC(dcHandle)) SelectPalette(scratch, source->palette, FALSE);
    SelectObject(scratch, handle);
    SetDIBitsToDevice(scratch, 0, 0, static_cast<DWORD>(header->biWidth), static_cast<DWORD>(std::abs(header->biHeight)),
                      0, 0, 0, static_cast<UINT>(format.height), bits, info, usage);
    DeleteDC(scratch);
    return handle;
}

int WINAPI SetDIBitsToDevice(HDC handle, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                             UINT firstScan, UINT scans, const void* bits, const BITMAPINFO* info, UINT usage) {
    DC* dc = FindDC(handle);
    DibFormat format;
    if (!dc || !bits || usage != DIB_RGB_COLORS || !ParseDib(info, format)) return 0;
    const auto* rows = static_cast<const BYTE*>(bits);
    DibMatcher match{*dc};
    const int64_t w = std::min<int64_t>(width, INT32_MAX), h = std::min<int64_t>(height, INT32_MAX);
    for (int64_t j = 0; j < h; ++j) {
        const int64_t dy = dc->DevY(y) + j;
        if (dy < 0 || dy >= dc->Target().height) continue;
        // The DIB row, counted from the bottom (bottom-up) or the top (top-down).
        const int64_t row = format.topDown ? sourceY + j : sourceY + (h - 1 - j);
        if (row < 0 || row >= format.height || row < firstScan || row >= static_cast<int64_t>(firstScan) + scans)
            continue;
        const BYTE* source = rows + static_cast<size_t>(row - firstScan) * format.rowBytes;
        for (int64_t i = 0; i < w; ++i) {
            const int64_t column = sourceX + i;
            if (column < 0 || column >= format.width) continue;
            const int64_t dx = dc->DevX(x) + i;
            if (!dc->Visible(dx, dy)) continue;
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
    Paint pattern = RealiseBrush(dest, dest.brush);
    if (RopUsesPattern(rop) && pattern.null) return;
    if (!pattern.null)
        for (COLORREF& c : pattern.colors)
            if (c == kLeaveDest) c = MatchColor(dest, dest.bkColor);
    Surface& surface = dest.Target();
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + width, surface.width);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + height, surface.height);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            if (!dest.Visible(x, y)) continue;
            COLORREF source = 0;
            if (!sourceAt(x - left, y - top, source)) continue;
            COLORREF& pixel = surface.At(static_cast<int>(x), static_cast<int>(y));
            pixel = ApplyRop3(rop, pattern.null ? 0 : pattern.At(x, y), source, pixel);
        }
}

// A copy of the source rectangle taken before anything is written, so that a
// DC may blit onto itself. Pixels outside the source surface are absent.
struct SourceCopy {
    int64_t width = 0;
    std::vector<COLORREF> pixels;
    std::vector<bool> present;
    SourceCopy(DC& source, DC& dest, int64_t left, int64_t top, int64_t w, int64_t h) : width(w) {
        Surface& surface = source.Target();
        const bool convert = surface.bitsPixel != dest.Target().bitsPixel;
        pixels.resize(static_cast<size_t>(w * h));
        present.resize(static_cast<size_t>(w * h));
        for (int64_t j = 0; j < h; ++j)
            for (int64_t i = 0; i < w; ++i) {
                const int64_t x = left + i, y = top + j;
                if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) continue;
                COLORREF c = surface.At(static_cast<int>(x), static_cast<int>(y));
                if (convert) c = MatchColor(dest, PALETTERGB(GetRValue(c), GetGValue(c), GetBValue(c)));
                pixels[static_cast<size_t>(j * w + i)] = c;
                present[static_cast<size_t>(j * w + i)] = true;
            }
    }
    bool At(int64_t i, int64_t j, COLORREF& c) const {
        const size_t k = static_cast<size_t>(j * width + i);
        c = pixels[k];
        return present[k];
    }
};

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

BOOL WINAPI PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop) {
    DC* dc = FindDC(handle);
    if (!dc || RopUsesSource(rop)) return FALSE;
    int64_t left = dc->DevX(x), top = dc->DevY(y), w = width, h = height;
    if (w < 0) {
        left += w;
        w = -w;
    }
    if (h < 0) {
        top += h;
        h = -h;
    }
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
    if (!dest || (RopUsesSource(rop) && !source)) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;
    if (!RopUsesSource(rop)) return PatBlt(destHandle, x, y, width, height, rop);
    int64_t left = dest->DevX(x), top = dest->DevY(y), w = width, h = height, skipX = 0, skipY = 0;
    if (!Visible(*dest, left, top, w, h, skipX, skipY)) return TRUE;
    const SourceCopy copy(*source, *dest, source->DevX(sourceX) + skipX, source->DevY(sourceY) + skipY, w, h);
    Transfer(*dest, left, top, w, h, rop, [&](int64_t i, int64_t j, COLORREF& c) { return copy.At(i, j, c); });
    return TRUE;
}

BOOL WINAPI StretchBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop) {
    DC* dest = FindDC(destHandle);
    DC* source = FindDC(sourceHandle);
    if (!dest || (RopUsesSource(rop) && !source)) return FALSE;
    if (!RopUsesSource(rop)) return PatBlt(destHandle, x, y, width, height, rop);
    if (width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return TRUE;
    // Mirrored when the destination and source extents differ in sign.
    const bool flipX = (width < 0) != (sourceWidth < 0), flipY = (height < 0) != (sourceHeight < 0);
    int64_t left = dest->DevX(x) + std::min(width, 0), top = dest->DevY(y) + std::min(height, 0);
    const int64_t w = std::abs(static_cast<int64_t>(width)), h = std::abs(static_cast<int64_t>(height));
    const int64_t sw = std::abs(static_cast<int64_t>(sourceWidth)), sh = std::abs(static_cast<int64_t>(sourceHeight));
    const int64_t sl = source->DevX(sourceX) + std::min(sourceWidth, 0);
    const int64_t st = source->DevY(sourceY) + std::min(sourceHeight, 0);
    if (sw * sh > kMaxBitmapPixels) return FALSE;
    const SourceCopy copy(*source, *dest, sl, st, sw, sh);
    // Each destination pixel samples the source pixel under its centre.
    Transfer(*dest, left, top, w, h, rop, [&](int64_t i, int64_t j, COLORREF& c) {
        int64_t si = (2 * i + 1) * sw / (2 * w), sj = (2 * j + 1) * sh / (2 * h);
        if (flipX) si = sw - 1 - si;
        if (flipY) sj = sh - 1 - sj;
        return copy.At(si, sj, c);
    });
    return TRUE;
}
