// The small 32 x 32 icon bitmaps of handles, marks and tools, made from the
// 'icl8' icon resources of the resource data file.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

class RPixelImage;

constexpr std::int32_t kIconSize = 32;

// Reads the icon through seam::ReadIconImage and converts it; nil when the
// icon cannot be read or no bitmap can be made. The bitmap is the caller's.
HBITMAP MakeIconBitmap(std::int16_t resourceId);
// A new 32 x 32 bitmap compatible with the screen whose pixel (x, y) is the
// colour-table entry (the high bytes of its 16-bit components) of the image's
// 8-bit index at (x, y). The image holds 32 rows of 8-bit pixels; a buffer
// whose rows are shorter than 32 bytes is not read. A failure of the image
// (-30010: no colour table) is raised again after the bitmap was deleted.
HBITMAP MakeIconBitmapFromImage(RPixelImage& image);

struct DevicePoint;
struct DeviceRect;

// Copies the size x size square of the bitmap centred on `at` to the current
// port with the raster operation, inside the clip when one is given (the
// square's part outside it is left alone). Nothing when the bitmap is nil or
// no port can be pushed for it.
void DrawIconBitmap(HBITMAP bitmap, const DevicePoint& at, std::int32_t size, DWORD rop, const DeviceRect* clip);
