// Client pixel maps (the rendering layer's and the image module's) drawn
// straight into a device context. A description is read once and checked
// before any pixel is: word 1 width (high half) and height (low half), word 2
// depth (high half: 1, 8, 24 or 32), word 3 the pixel distance of 8-bit maps
// (high half: 1 or 4) and the row stride (low half), word 5 the colour count
// (high half, 1-256), the top row and the colour table (0x00RRGGBB entries) in
// the description's `base` and `colors`.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "framework/platform/image.h"
#include "platform/winapi/winapi.h"

struct RClientPixelMap {
    const std::uint8_t* base = nullptr;
    const std::uint32_t* colors = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint16_t pixelDistance = 0;
    std::uint16_t rowStride = 0;
    std::uint16_t colorCount = 0;
};

// False for a description that cannot be drawn: no pixels, an empty size, a
// depth other than 1, 8, 24 and 32, an 8-bit map without its table, with more
// than 256 colours or a pixel distance other than 1 and 4, a row stride
// shorter than a row.
bool ReadClientPixelMap(const RPixelMapDescription& description, RClientPixelMap& map);

// Draws the map's source rectangle into the destination rectangle: equal
// sizes one to one; larger both ways (up to 16 times) by replicating source
// pixel (x * source width / destination width, y * source height /
// destination height) over the visible part, in bands; smaller both ways by
// averages of four samples; any other scaling through GDI's stretching of the
// map converted once. Palette devices of 4 and 8 bits get palette indices,
// deeper ones 24-bit pixels; 1- and 2-bit devices get nothing.
void DrawClientPixelMap(const RClientPixelMap& map, HDC dc, const RRect16& source, const RRect16& destination,
                        DWORD rop, bool dither);
