// 24-bit images on their way to the screen: the ordered dither that turns a
// packed 24-bit bitmap into exact colour-cube colours for palette displays,
// and xDib, the 24-bit image record of image previews and bitmaps.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

class ColorModel;
struct PaintColor;
class RStream;

// Dithers the whole packed 24-bit bitmap (a locked block: header, bits) in
// place, then makes a device bitmap of it through a screen context with the
// application palette selected. With `deviceBitmap` the bitmap is handed out
// (nil without a screen context); without it the rectangle (sourceX, sourceY,
// width, height) is copied to (destX, destY) of the current port and the
// device bitmap deleted. A bitmap of another depth is left alone.
void DitherDib24(void* packedDib, std::int32_t sourceX, std::int32_t sourceY, std::int32_t width,
                 std::int32_t height, HBITMAP* deviceBitmap, std::int32_t destX, std::int32_t destY);
// The dither alone: every byte of every row (padding included) becomes a cube
// value, by the row counted from the top and the pixel's column.
void DitherPackedDib24(void* packedDib);

struct xDib {
    std::uint8_t* topRow = nullptr;
    void* header = nullptr;  // the locked packed bitmap
    HGLOBAL handle = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowStep = 0;  // minus the row size: rows are stored bottom-up
    bool shown = false;        // dithered for a palette display since the last GetDibBits

    xDib() = default;
    // A new 24-bit packed bitmap, locked. Without memory: "Failure occur!!!",
    // then error 0 (the fields cleared).
    xDib(std::int32_t width, std::int32_t height);
    ~xDib() { Release(); }
    xDib(const xDib&) = delete;
    xDib& operator=(const xDib&) = delete;

    // Unlocks and frees the memory; clears the top row, header and handle.
    void Release();
};

// Nil when the record cannot be allocated; raises as xDib does.
xDib* NewDib24(std::int32_t width, std::int32_t height);
// Hands out the pixel layout and clears the shown flag, so that what the
// caller writes is dithered again on the next draw. Without a record the
// outputs are left as they are.
void GetDibBits(xDib* dib, std::uint8_t** topRow, std::int32_t* rowStep, std::int32_t* width,
                std::int32_t* height);
// On a palette display the first draw after GetDibBits dithers the whole
// image to the destination; otherwise the rectangle is copied (a device
// bitmap and BitBlt on a memory-context port, SetDIBitsToDevice elsewhere).
// The source rectangle is in image rows counted from the top on every port.
void DrawDib(xDib* dib, std::int16_t destX, std::int16_t destY, std::int16_t width, std::int16_t height,
             std::int16_t sourceX, std::int16_t sourceY);
// The image object's writer for an image with data: writes nothing.
int WriteDibData(const void* imageData, RStream& stream, int flag);

// The colour palette's gamut slice at the colour's lightness, painted over
// the whole image (through GetDibBits, so it is dithered on the next draw).
void DrawGamutSlice(ColorModel& model, xDib* dib, const PaintColor& color);
