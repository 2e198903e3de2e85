// The 6 x 6 x 6 colour cube at entries 20 to 235 of the application palette
// on 256-colour displays, its lookup tables and the ordered-dither offsets.
#pragma once

#include <cstdint>

constexpr int kCubeFirstEntry = 20;
constexpr int kCubeSize = 216;

struct ColorCubeTables {
    std::uint8_t cubeToPalette[kCubeSize] = {};
    std::uint8_t paletteToCube[256] = {};
    // For cube entries: (red >> 5) << 16 | (green >> 5) << 8 | (blue >> 5) of
    // the cube values; 0 elsewhere.
    std::uint32_t packedColor[256] = {};
    std::uint8_t level[256] = {};      // v / 43
    std::uint8_t cubeValue[256] = {};  // (v / 43) * 51
};

constexpr ColorCubeTables BuildColorCubeTables() {
    ColorCubeTables t;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                const int cube = 36 * r + 6 * g + b;
                const int p = kCubeFirstEntry + cube;
                t.cubeToPalette[cube] = static_cast<std::uint8_t>(p);
                t.paletteToCube[p] = static_cast<std::uint8_t>(cube);
                t.packedColor[p] = static_cast<std::uint32_t>(((51 * r) >> 5) << 16 | ((51 * g) >> 5) << 8 |
                                                              ((51 * b) >> 5));
            }
    for (int v = 0; v < 256; ++v) {
        t.level[v] = static_cast<std::uint8_t>(v / 43);
        t.cubeValue[v] = static_cast<std::uint8_t>(v / 43 * 51);
    }
    return t;
}

// Built at compile time: the tables cannot be missing, before start-up or
// after shut-down.
inline constexpr ColorCubeTables gColorCube = BuildColorCubeTables();

// The ordered-dither offsets D[row][column].
inline constexpr std::uint8_t kDitherOffsets[8][4] = {
    {0, 27, 7, 34},  {41, 14, 48, 20}, {10, 37, 3, 31}, {51, 24, 44, 17},
    {7, 34, 0, 27},  {48, 20, 41, 14}, {3, 31, 10, 37}, {44, 17, 51, 24},
};

// Palette index of the cube colour with these levels (0..5 each).
constexpr std::uint8_t CubePaletteIndex(int redLevel, int greenLevel, int blueLevel) {
    return gColorCube.cubeToPalette[36 * redLevel + 6 * greenLevel + blueLevel];
}
