// Off-screen bitmaps drawn by the software renderer (the bitmap of an
// xBmpPORT): their layout, clip and span list. The bitmap knows nothing of
// the renderer; the pixel moves between ports are render/port_bits.h.
//
// Span lists (the clip of an xBmp beyond its rectangle) are u16 words, one
// row after the other from the clip top to the row above the clip bottom: an
// empty row is the word 0xFFFF; any other row is pairs {start, end} sorted by
// x covering start <= x < end, bit 15 of start marking the row's last pair.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

// A global memory block and its locked address.
struct xHandle {
    HGLOBAL handle = nullptr;
    void* pointer = nullptr;

    xHandle() = default;
    // Locks the block at once; a null handle gives a null pointer.
    explicit xHandle(HGLOBAL block);
    // Unlocks and frees the block.
    void Release();
};

constexpr std::uint16_t kEmptySpanRow = 0xFFFF;
constexpr std::uint16_t kLastPairBit = 0x8000;

// The widest bitmap whose columns the 15-bit x coordinates of a span list
// can address.
constexpr std::int32_t kMaxBitmapWidth = 32767;

// What the renderer knows of a bitmap's pixels, so that the reduction reads
// only what was drawn. A fill of every pixel of a 3-byte bitmap (the padding
// pixels of a row too) with one value sets `uniform`, keeps the value in
// `pixel` (its bytes blue, green, red from the low end) and empties `drawn`;
// from then on `drawn` bounds every pixel the renderer's entry points write,
// and every other pixel holds `pixel`. A bitmap starts unknown; code that
// writes pixels in any other way (through topRow, in bulk) calls Forget().
struct KnownPixels {
    bool uniform = false;
    std::uint32_t pixel = 0;
    RECT drawn;  // empty (left >= right): nothing written since the fill

    void Forget() { uniform = false; }
    void Clear(std::uint32_t value) {
        uniform = true;
        pixel = value & 0xFFFFFF;
        drawn = RECT{};
    }
    // Grows `drawn` over left <= x < right, top <= y < bottom (not empty).
    void Touch(LONG left, LONG top, LONG right, LONG bottom) {
        if (drawn.left >= drawn.right) {
            drawn = RECT{left, top, right, bottom};
            return;
        }
        if (left < drawn.left) drawn.left = left;
        if (top < drawn.top) drawn.top = top;
        if (right > drawn.right) drawn.right = right;
        if (bottom > drawn.bottom) drawn.bottom = bottom;
    }
};

class xBmp {
public:
    xBmp() = default;
    // 1 to 3 bytes a pixel (clamped). Without memory (or wider than
    // kMaxBitmapWidth) the bitmap is left empty.
    xBmp(std::int32_t width, std::int32_t height, std::int32_t bytesPerPixel);
    ~xBmp() { Release(); }
    xBmp(const xBmp&) = delete;
    xBmp& operator=(const xBmp&) = delete;

    void Release();
    bool HasPixels() const { return topRow != nullptr; }
    // 0x00BBGGRR; white outside the bitmap.
    COLORREF GetPixel(std::int32_t x, std::int32_t y) const;
    std::uint8_t* PixelAddress(std::int32_t x, std::int32_t y) const {
        return topRow + static_cast<std::ptrdiff_t>(y) * rowStep + static_cast<std::ptrdiff_t>(x) * bytesPerPixel;
    }
    // Copies the rectangle into the current port's device context.
    void DrawToPort(std::int32_t sourceX, std::int32_t sourceY, std::int32_t width, std::int32_t height,
                    std::int32_t destX, std::int32_t destY) const;
    // The clip rectangle (clamped to the bitmap; none: the whole bitmap) and
    // a copy of the span list (count 0: no list).
    void SetClip(const RECT* rect, std::uint32_t count, const std::uint16_t* spans);
    // Intersects the clip with polygons; answers the span count. The
    // renderer's scan converter builds the list (render/raster_clip.cpp).
    std::uint32_t ClipToPolyPolygon(int polygons, const INT* counts, const POINT* points, int fillRule);
    // Cuts a rectangle out of a clip that has a span list.
    void ExcludeRect(const RECT& rect);
    // Takes ownership of a span list allocated with new[] (nil for none).
    void AdoptSpans(std::uint16_t* spans, std::uint32_t count);

    xHandle pixelMemory;
    std::uint8_t* topRow = nullptr;
    std::int32_t bytesPerPixel = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowStep = 0;
    RECT clip;
    std::uint32_t spanCount = 0;
    std::uint32_t spanCapacity = 0;
    std::uint16_t* spans = nullptr;
    KnownPixels known;
};
