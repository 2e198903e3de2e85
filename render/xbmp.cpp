/*
 * Builds an off-screen bitmap on a packed DIB in global memory and gives access to its pixels, its
 * clip and its copy to the screen. The constructor allocates the block and derives topRow and
 * rowStep from it; PixelAddress relies on these two, and a null topRow marks a bitmap without
 * pixels. The clip is a rectangle plus an optional span list that the bitmap owns. Release returns
 * both the block and the list and may be called again.
 */
#include "render/xbmp.h"

#include <algorithm>
#include <new>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "render/color_cube.h"
#include "render/packed_dib.h"
#include "render/port.h"

xHandle::xHandle(HGLOBAL block) : handle(block), pointer(block ? GlobalLock(block) : nullptr) {}

// Clears both members, so a second call does nothing. There is no destructor: copies share one
// block, and just one of them may release it.
void xHandle::Release() {
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    handle = nullptr;
    pointer = nullptr;
}

xBmp::xBmp(std::int32_t width_, std::int32_t height_, std::int32_t bytes) {
    bytes = std::clamp(bytes, 1, 3);
    if (width_ < 0 || height_ < 0 || width_ > kMaxBitmapWidth) return;
    HGLOBAL block = CreatePackedDib(width_, height_, bytes * 8);
    if (block == nullptr) return;
    pixelMemory = xHandle(block);
    bytesPerPixel = bytes;
    width = width_;
    height = height_;
    const std::int32_t rowSize = static_cast<std::int32_t>(PackedDibRowSize(width, bytes * 8));
    std::uint8_t* bits = PackedDibBits(pixelMemory.pointer);
    // The DIB stores its bottom row first, so the top row is the last in memory and rowStep is
    // negative. With 3 rows of 16 bytes, y = 0 is at bits + 32 and y = 2 at bits.
    topRow = bits + static_cast<std::ptrdiff_t>(height > 0 ? height - 1 : 0) * rowSize;
    rowStep = -rowSize;
    clip = RECT{0, 0, width, height};
    if (bytes == 1 && gPortResources.paletteEntries) {
        // The color table follows the 40-byte header; its entries run blue, green, red, unlike
        // PALETTEENTRY.
        auto* table = static_cast<std::uint8_t*>(pixelMemory.pointer) + 40;
        const std::uint32_t n = std::min<std::uint32_t>(236, gPortResources.paletteEntryCount);
        for (std::uint32_t i = 0; i < n; ++i) {
            const PALETTEENTRY& e = gPortResources.paletteEntries[i];
            table[4 * i + 0] = e.peBlue;
            table[4 * i + 1] = e.peGreen;
            table[4 * i + 2] = e.peRed;
            table[4 * i + 3] = 0;
        }
    }
}

void xBmp::Release() {
    pixelMemory.Release();
    width = height = bytesPerPixel = rowStep = 0;
    topRow = nullptr;
    delete[] spans;
    spans = nullptr;
    spanCount = spanCapacity = 0;
    known = KnownPixels{};
}

COLORREF xBmp::GetPixel(std::int32_t x, std::int32_t y) const {
    if (!HasPixels() || x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFF;
    const std::uint8_t* p = PixelAddress(x, y);
    switch (bytesPerPixel) {
        case 3: return RGB(p[2], p[1], p[0]);
        case 2: {
            // Five bits a channel, low byte first; a full channel of 31 reads as 248.
            const unsigned v = p[0] | p[1] << 8;
            return RGB(static_cast<BYTE>(((v >> 10) & 31) << 3), static_cast<BYTE>(((v >> 5) & 31) << 3),
                       static_cast<BYTE>((v & 31) << 3));
        }
        default: {
            const std::uint32_t packed = gColorCube.packedColor[p[0]];
            if (packed == 0 && (p[0] < kCubeFirstEntry || p[0] >= kCubeFirstEntry + kCubeSize)) return 0;
            return RGB(static_cast<BYTE>(((packed >> 16) & 0xFF) << 5), static_cast<BYTE>(((packed >> 8) & 0xFF) << 5),
                       static_cast<BYTE>((packed & 0xFF) << 5));
        }
    }
}

void xBmp::DrawToPort(std::int32_t sourceX, std::int32_t sourceY, std::int32_t w, std::int32_t h, std::int32_t destX,
                      std::int32_t destY) const {
    if (!HasPixels()) return;
    SetDIBitsToDevice(gCurrentPort.deviceContext, destX, destY, static_cast<DWORD>(w), static_cast<DWORD>(h), sourceX,
                      sourceY, 0, static_cast<UINT>(height), PackedDibBits(pixelMemory.pointer),
                      static_cast<const BITMAPINFO*>(pixelMemory.pointer), DIB_RGB_COLORS);
}

void xBmp::SetClip(const RECT* rect, std::uint32_t count, const std::uint16_t* list) {
    if (rect) {
        // A rectangle outside the bitmap ends up inverted, not rejected: left 120, right 150 on a
        // width of 100 gives 120 to 100.
        clip.left = std::max<LONG>(rect->left, 0);
        clip.top = std::max<LONG>(rect->top, 0);
        clip.right = std::min<LONG>(rect->right, width);
        clip.bottom = std::min<LONG>(rect->bottom, height);
    } else {
        clip = RECT{0, 0, width, height};
    }
    if (count > 0 && list) {
        // A shorter list reuses the array. A longer one is allocated before the old one is freed.
        if (spanCapacity < count) {
            auto* grown = new (std::nothrow) std::uint16_t[count];
            if (grown == nullptr) FailureOccurred();
            delete[] spans;
            spans = grown;
            spanCapacity = count;
        }
        std::copy(list, list + count, spans);
        spanCount = count;
    } else {
        delete[] spans;
        spans = nullptr;
        spanCount = spanCapacity = 0;
    }
}

void xBmp::AdoptSpans(std::uint16_t* list, std::uint32_t count) {
    // The caller may hand back the current list after editing it in place; deleting it here would
    // leave spans dangling.
    if (list != spans) delete[] spans;
    spans = list;
    spanCount = spanCapacity = list ? count : 0;
}
