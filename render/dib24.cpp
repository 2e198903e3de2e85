/*
 * Keeps 24-bit images in locked packed bitmaps and puts them on the current port. Callers take the
 * pixel layout from GetDibBits, write the pixels, then call DrawDib. With an application palette,
 * the first draw after that dithers the pixels in place and shows the whole image; later draws
 * copy the requested rectangle of the dithered pixels. Device bitmaps made on the way are deleted
 * after the copy, unless the caller of DitherDib24 asks for the bitmap and so takes it over.
 */
#include "render/dib24.h"

#include <new>

#include "core/failure_frames.h"
#include "drawing/color/color_model.h"
#include "drawing/seams.h"
#include "render/color_cube.h"
#include "render/packed_dib.h"
#include "render/port.h"

namespace {

// A device bitmap of the packed bitmap, made through a screen context with the
// application palette selected (so a palette display matches its colours to
// that palette); nil without a screen context.
HBITMAP MakeDeviceBitmap(const void* packedDib) {
    HDC screen = GetDC(nullptr);
    if (screen == nullptr) return nullptr;
    HPALETTE previous = nullptr;
    if (gPortResources.palette) {
        previous = SelectPalette(screen, gPortResources.palette, FALSE);
        RealizePalette(screen);
    }
    HBITMAP bitmap =
        CreateDIBitmap(screen, static_cast<const BITMAPINFOHEADER*>(packedDib), CBM_INIT,
                       PackedDibBits(packedDib), static_cast<const BITMAPINFO*>(packedDib), DIB_RGB_COLORS);
    if (gPortResources.palette) SelectPalette(screen, previous, FALSE);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// Copies a rectangle of a device bitmap into the current port and deletes it.
void BlitAndDelete(HBITMAP bitmap, std::int32_t sourceX, std::int32_t sourceY, std::int32_t width,
                   std::int32_t height, std::int32_t destX, std::int32_t destY) {
    if (bitmap == nullptr) return;
    HDC memory = CreateCompatibleDC(gCurrentPort.deviceContext);
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(gCurrentPort.deviceContext, destX, destY, width, height, memory, sourceX, sourceY, SRCCOPY);
        // The bitmap has to leave the context first, because GDI does not delete a bitmap that is
        // still selected.
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}

}  // namespace

void DitherPackedDib24(void* packedDib) {
    if (packedDib == nullptr || PackedDibBitCount(packedDib) != 24) return;
    const std::int32_t width = PackedDibWidth(packedDib);
    const std::int32_t storedHeight = PackedDibHeight(packedDib);
    if (width <= 0 || storedHeight == 0) return;
    // A negative height is a top-down bitmap: its first row in memory is the top one.
    const bool bottomUp = storedHeight > 0;
    // Widened before the negation, because the lowest 32-bit height has no positive counterpart in
    // 32 bits.
    const std::int64_t rows = bottomUp ? storedHeight : -static_cast<std::int64_t>(storedHeight);
    const std::uint32_t rowSize = PackedDibRowSize(width, 24);
    std::uint8_t* row = PackedDibBits(packedDib);
    for (std::int64_t memoryRow = 0; memoryRow < rows; ++memoryRow, row += rowSize) {
        // Counting from the top gives both storage orders the same pattern: in a bottom-up image
        // of 10 rows, memory row 0 is image row 9 and uses offset row 1.
        const std::int64_t imageRow = bottomUp ? rows - 1 - memoryRow : memoryRow;
        const std::uint8_t* offsets = kDitherOffsets[imageRow % 8];
        for (std::uint32_t b = 0; b < rowSize; ++b) {
            int c = row[b];
            if (c > 25) c -= 25;
            // The three bytes of a pixel share the offset of its column. A byte of 100 is first
            // reduced to 75; offset 27 then gives 102, level 2, value 102, while offset 0 gives
            // level 1, value 51. The largest sum, 230 + 51 = 281, lies past the 256-entry table,
            // hence the clamp.
            const int s = c + offsets[(b / 3) % 4];
            row[b] = s > 255 ? 255 : gColorCube.cubeValue[s];
        }
    }
}

void DitherDib24(void* packedDib, std::int32_t sourceX, std::int32_t sourceY, std::int32_t width,
                 std::int32_t height, HBITMAP* deviceBitmap, std::int32_t destX, std::int32_t destY) {
    if (packedDib == nullptr) {
        if (deviceBitmap) *deviceBitmap = nullptr;
        return;
    }
    DitherPackedDib24(packedDib);
    HBITMAP bitmap = MakeDeviceBitmap(packedDib);
    if (deviceBitmap) {
        *deviceBitmap = bitmap;
        return;
    }
    BlitAndDelete(bitmap, sourceX, sourceY, width, height, destX, destY);
}

xDib::xDib(std::int32_t width_, std::int32_t height_) {
    handle = CreatePackedDib(width_, height_, 24);
    header = handle ? GlobalLock(handle) : nullptr;
    if (header == nullptr) {
        // The destructor does not run for a constructor that raises, so the block is freed before
        // the failure.
        if (handle) GlobalFree(handle);
        handle = nullptr;
        FailureOccurred();
    }
    width = width_;
    height = height_;
    const std::int32_t rowSize = static_cast<std::int32_t>(PackedDibRowSize(width, 24));
    // The top row is stored last: with height 3 and rows of 16 bytes, topRow lies 32 bytes past
    // the first stored row and rowStep is -16.
    topRow = PackedDibBits(header) + static_cast<std::ptrdiff_t>(height > 0 ? height - 1 : 0) * rowSize;
    rowStep = -rowSize;
}

// Clearing the handle lets the destructor follow an explicit Release without freeing the block
// again.
void xDib::Release() {
    if (handle) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
    topRow = nullptr;
    header = nullptr;
    handle = nullptr;
}

xDib* NewDib24(std::int32_t width, std::int32_t height) {
    // A raising constructor gives the record back before the failure goes on.
    return new (std::nothrow) xDib(width, height);
}

void GetDibBits(xDib* dib, std::uint8_t** topRow, std::int32_t* rowStep, std::int32_t* width,
                std::int32_t* height) {
    if (dib == nullptr) return;
    *topRow = dib->topRow;
    *rowStep = dib->rowStep;
    *width = dib->width;
    *height = dib->height;
    dib->shown = false;
}

void DrawDib(xDib* dib, std::int16_t destX, std::int16_t destY, std::int16_t width, std::int16_t height,
             std::int16_t sourceX, std::int16_t sourceY) {
    if (dib == nullptr || dib->topRow == nullptr || dib->header == nullptr) return;
    // The flag prevents a second dither, which would shift colours: 102 at offset 0 would be
    // reduced to 77, level 1, value 51.
    if (gPortResources.palette && !dib->shown) {
        DitherDib24(dib->header, 0, 0, dib->width, dib->height, nullptr, destX, destY);
        dib->shown = true;
        return;
    }
    // BitBlt counts source rows from the top, so sourceY passes unchanged here. SetDIBitsToDevice
    // below counts from the bottom: for an image 100 rows high, sourceY 10 and height 20 give 100
    // - 10 - 20 = 70.
    if (gCurrentPort.kind & MemDcPORT) {
        BlitAndDelete(MakeDeviceBitmap(dib->header), sourceX, sourceY, width, height, destX, destY);
        return;
    }
    // The DIB numbers its rows from the bottom.
    SetDIBitsToDevice(gCurrentPort.deviceContext, destX, destY, static_cast<DWORD>(width),
                      static_cast<DWORD>(height), sourceX, dib->height - sourceY - height, 0,
                      static_cast<UINT>(dib->height), PackedDibBits(dib->header),
                      static_cast<const BITMAPINFO*>(dib->header), DIB_RGB_COLORS);
}

int WriteDibData(const void*, RStream&, int) {
    return 0;
}

void DrawGamutSlice(ColorModel& model, xDib* dib, const PaintColor& color) {
    PixelView24 view;
    std::int32_t rowStep = 0;
    GetDibBits(dib, &view.top, &rowStep, &view.width, &view.height);
    view.rowStep = rowStep;
    model.DrawGamutSlice(view, color);
}
