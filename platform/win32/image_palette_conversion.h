// Colours into the program's screen palette: logical indices 20-235 hold a
// cube of six levels a channel (20 + 36 red + 6 green + blue), 236-245 ten
// extra greys. Plain conversion takes greys by a 17-step ramp and other
// colours by the nearest cube level; dithered conversion takes each channel's
// level below plus one above the 16 x 16 matrix's threshold. The results are
// device indices (the palette state's translation of the logical ones).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/winapi/winapi.h"

// The ramp's logical index of a grey (0-255).
std::uint8_t GreyRampIndex(int value);
// The ramp's logical index of a step (0-16).
std::uint8_t GreyRampStep(int step);
// (v + 25) / 51: the nearest of the six levels.
int CubeLevel(int value);
// v / 51, plus 1 when v % 51 exceeds the matrix's threshold at (x & 15, y & 15).
int DitheredLevel(int value, int x, int y);
// The matrix's threshold (0-50) at row y, column x (both taken & 15).
int DitherThreshold(int x, int y);
std::uint8_t CubeIndex(int redLevel, int greenLevel, int blueLevel);
// The logical index into its device index on this screen.
std::uint8_t DeviceIndex(std::uint8_t logical);

// One colour's device index. Plain: greys by the ramp, others by the cube.
// Dithered: by the matrix at (x, y), x the column and y the row counted from
// the DIB's bottom row.
std::uint8_t PaletteIndexFor(int red, int green, int blue, bool dither, int x, int y);

// An 8-bit DIB of device indices (header, a table of 256 WORD indices for
// DIB_PAL_COLORS, rows padded to 4 bytes).
struct RPaletteIndexDib {
    std::vector<std::uint8_t> block;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(block.data()); }
    std::uint8_t* Pixels() { return block.data() + kTableOffset + 512; }
    static constexpr std::size_t kTableOffset = 40;
};
// Makes `out` a DIB of width x height with the identity index table.
void MakePaletteIndexDib(std::int32_t width, std::int32_t height, RPaletteIndexDib& out);

// A DIB of 8 or 24 bits (bottom-up) into device indices; false for other
// depths. For 8-bit sources the table's entry equal to the button face takes
// the palette's reserved index, and with `pixel148Reserved` so does pixel 148.
bool ConvertToPaletteIndices(const BITMAPINFOHEADER& header, const RGBQUAD* table, const std::uint8_t* pixels,
                             bool dither, bool pixel148Reserved, RPaletteIndexDib& out);
