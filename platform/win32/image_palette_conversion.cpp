/*
 * Turns RGB colours, singly or as whole 8- and 24-bit DIBs, into indices of the screen palette. A
 * colour is reduced to a logical index through the grey ramp, the nearest cube levels or dithered
 * ones, and DeviceIndex then translates that for the current screen. ConvertToPaletteIndices has
 * MakePaletteIndexDib lay out the block before it fills in the pixels. The result reflects the
 * palette state at the time of the call.
 */
#include "platform/win32/image_palette_conversion.h"

#include <cstring>

#include "framework/platform/look_and_feel.h"
#include "platform/win32/utilities.h"

namespace {

// The entries 20, 63, 106, 149, 192 and 235 are the cube's own greys, 43 apart (36 + 6 + 1); the
// others are the extra greys. 235 stands twice, so greys from 232 up all become the cube's
// brightest.
constexpr std::uint8_t kGreyRamp[17] = {20, 236, 237, 63, 238, 239, 106, 240, 241, 149, 242, 243, 192, 244, 245, 235, 235};
constexpr int kCubeFirst = 20;
constexpr int kFace148 = 148;

constexpr std::uint8_t kDitherMatrix[16][16] = {
    {0, 44, 9, 41, 3, 46, 12, 43, 1, 44, 10, 41, 3, 46, 12, 43},
    {34, 16, 25, 19, 37, 18, 28, 21, 35, 16, 26, 19, 37, 18, 28, 21},
    {38, 6, 47, 3, 40, 9, 50, 6, 38, 7, 47, 4, 40, 9, 49, 6},
    {22, 28, 13, 31, 25, 31, 15, 34, 22, 29, 13, 32, 24, 31, 15, 34},
    {2, 46, 12, 43, 1, 45, 10, 42, 2, 45, 11, 42, 1, 45, 11, 42},
    {37, 18, 27, 21, 35, 17, 26, 20, 36, 17, 27, 20, 36, 17, 26, 20},
    {40, 8, 49, 5, 38, 7, 48, 4, 39, 8, 48, 5, 39, 7, 48, 4},
    {24, 30, 15, 33, 23, 29, 13, 32, 23, 30, 14, 33, 23, 29, 14, 32},
    {2, 46, 12, 43, 0, 44, 10, 41, 3, 47, 12, 44, 0, 44, 10, 41},
    {37, 18, 27, 21, 35, 16, 25, 19, 37, 19, 28, 22, 35, 16, 25, 19},
    {40, 9, 49, 5, 38, 7, 47, 4, 40, 9, 50, 6, 38, 6, 47, 3},
    {24, 30, 15, 34, 22, 29, 13, 32, 25, 31, 15, 34, 22, 28, 13, 31},
    {1, 45, 11, 42, 2, 46, 11, 42, 1, 45, 10, 41, 2, 46, 11, 43},
    {36, 17, 26, 20, 36, 17, 27, 21, 35, 16, 26, 20, 36, 18, 27, 21},
    {39, 8, 48, 4, 39, 8, 49, 5, 38, 7, 48, 4, 39, 8, 49, 5},
    {23, 29, 14, 33, 24, 30, 14, 33, 23, 29, 13, 32, 24, 30, 14, 33},
};


}  // namespace

// Rounds to the nearest step: 128 gives (128 + 8) >> 4 = 8, hence 241. The value must be 0 to 255,
// as nothing is clamped here.
std::uint8_t GreyRampIndex(int value) { return kGreyRamp[(value + 8) >> 4]; }
std::uint8_t GreyRampStep(int step) { return kGreyRamp[step < 0 ? 0 : step > 16 ? 16 : step]; }
int CubeLevel(int value) { return (value + 25) / 51; }
int DitherThreshold(int x, int y) { return kDitherMatrix[y & 15][x & 15]; }

// The comparison has to stay strict: 255 gives level 5 with remainder 0, which exceeds no
// threshold, so the level cannot reach 6. 120 gives 2 with remainder 18, and so 3 where the
// threshold is below 18.
int DitheredLevel(int value, int x, int y) { return value / 51 + (value % 51 > DitherThreshold(x, y) ? 1 : 0); }

std::uint8_t CubeIndex(int redLevel, int greenLevel, int blueLevel) {
    return static_cast<std::uint8_t>(kCubeFirst + 36 * redLevel + 6 * greenLevel + blueLevel);
}

std::uint8_t DeviceIndex(std::uint8_t logical) { return ScreenPalette() ? ColorMap()[logical] : logical; }

std::uint8_t PaletteIndexFor(int red, int green, int blue, bool dither, int x, int y) {
    // The three channels share one threshold, so a dithered grey stays grey, but it uses only the
    // cube's six greys.
    if (dither)
        return DeviceIndex(CubeIndex(DitheredLevel(red, x, y), DitheredLevel(green, x, y), DitheredLevel(blue, x, y)));
    if (red == green && green == blue) return DeviceIndex(GreyRampIndex(red));
    return DeviceIndex(CubeIndex(CubeLevel(red), CubeLevel(green), CubeLevel(blue)));
}

void MakePaletteIndexDib(std::int32_t width, std::int32_t height, RPaletteIndexDib& out) {
    const std::size_t pixels = static_cast<std::size_t>(DibRowBytes(8, width)) * static_cast<std::size_t>(height);
    // The zero fill also covers the padding at the row ends, which the conversion does not write.
    out.block.assign(RPaletteIndexDib::kTableOffset + 512 + pixels, 0);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biClrUsed = 256;
    std::memcpy(out.block.data(), &header, sizeof header);
    std::uint8_t* table = out.block.data() + RPaletteIndexDib::kTableOffset;
    for (int i = 0; i < 256; ++i) {
        table[2 * i] = static_cast<std::uint8_t>(i);
        table[2 * i + 1] = 0;
    }
}

bool ConvertToPaletteIndices(const BITMAPINFOHEADER& header, const RGBQUAD* table, const std::uint8_t* pixels,
                             bool dither, bool pixel148Reserved, RPaletteIndexDib& out) {
    const int bits = header.biBitCount;
    // A negative height, meaning a top-down DIB, is refused too, and a refusal leaves `out`
    // untouched.
    if ((bits != 8 && bits != 24) || !pixels || header.biWidth < 0 || header.biHeight < 0) return false;
    if (bits == 8 && !table) return false;
    const std::int32_t width = header.biWidth;
    const std::int32_t height = header.biHeight;
    // This replaces the contents of `out`, so `pixels` and `table` must not point into its block.
    MakePaletteIndexDib(width, height, out);
    const std::uint32_t sourceRow = DibRowBytes(bits, width);
    const std::uint32_t outputRow = DibRowBytes(8, width);
    std::uint8_t* output = out.Pixels();
    // The 8-bit source's entries, converted once.
    std::uint8_t entryIndex[256] = {};
    if (bits == 8 && !dither) {
        const RColorRGB16 face = LookAndFeel().buttonFace;
        const int reserved = ButtonFaceIndex();
        // All 256 entries are read whatever biClrUsed says, so the table must be full length.
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = table[i];
            const bool isFace = q.rgbRed == (face.red >> 8) && q.rgbGreen == (face.green >> 8) &&
                                q.rgbBlue == (face.blue >> 8);
            // The reserved index is stored without going through DeviceIndex; when it is 0 or
            // less, the face colour is converted like the others.
            entryIndex[i] = isFace && reserved > 0 ? static_cast<std::uint8_t>(reserved)
                                                   : PaletteIndexFor(q.rgbRed, q.rgbGreen, q.rgbBlue, false, 0, 0);
        }
        // Set after the loop so that it overrides whatever colour entry 148 holds.
        if (pixel148Reserved && reserved > 0) entryIndex[kFace148] = static_cast<std::uint8_t>(reserved);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::size_t>(y) * sourceRow;
        std::uint8_t* row = output + static_cast<std::size_t>(y) * outputRow;
        for (std::int32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                const std::uint8_t* p = in + 3 * static_cast<std::size_t>(x);
                row[x] = PaletteIndexFor(p[2], p[1], p[0], dither, x, y);
            } else if (!dither) {
                row[x] = entryIndex[in[x]];
            } else {
                // Dithering depends on the position, so entryIndex cannot serve here, and the
                // reserved index plays no part.
                const RGBQUAD& q = table[in[x]];
                row[x] = PaletteIndexFor(q.rgbRed, q.rgbGreen, q.rgbBlue, true, x, y);
            }
        }
    }
    return true;
}
