// Off-screen bitmaps drawn by the software renderer (the bitmap of an
// xBmpPORT), and the operations that move pixels between ports.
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

// The widest bitmap whose columns the 15-bit x coordinates of a span list
// can address.
constexpr std::int32_t kMaxBitmapWidth = 32767;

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
    // Intersects the clip with polygons (renderer); answers the span count.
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
};

// All coordinates 16-bit. Port pattern: see the port layer's README.
void CopyBits(std::int16_t destX, std::int16_t destY, std::int16_t width, std::int16_t height,
              std::int16_t sourceX, std::int16_t sourceY, DWORD rop, std::uint8_t portPattern);
void ScrollPortBits(std::int32_t dx, std::int32_t dy);
void FillRectWithRop(const RECT& rect, DWORD rop);
