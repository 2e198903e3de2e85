// The display tables of a colour gradient as the renderer reads them. The
// gradient definition fills one from its 1,024-entry colour ramp (entry 4k
// gives index k) and hands it to the gradient fills and strokes.
#pragma once

#include <cstdint>

struct GradientRamp {
    // The definition's signed stop count: above 1 linear, otherwise radial.
    std::int32_t stopCount = 0;
    // The ramp drawn with the display palette, 8 rows of 1,024 bytes: the
    // byte for pixel (x, y) and index k is at (y mod 8) * 1024 + 4k + (x mod 4).
    std::uint8_t pixels[8 * 1024] = {};
    // 15-bit colours (red in bits 10-14) repeated in both 16-bit halves.
    std::uint32_t colors16[256] = {};
    // 0x00RRGGBB: the first three bytes in memory are blue, green, red.
    std::uint32_t colors24[256] = {};
};
