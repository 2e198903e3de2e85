// Colours on palette screens: the screen palette holds a cube of six levels
// per channel, so a colour between levels is shown as two cube colours
// dithered in one of five ratios. The table holds, for a 9 x 9 x 9 grid
// inside one cube cell, the best pair of cell corners and the ratio.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/win32/port.h"
#include "platform/win32/screen_palette.h"

namespace {

constexpr std::int32_t kLevel = 13107;     // one step of the cube: 65535 / 5
constexpr std::int32_t kGridStep = 1638;   // one step of the grid inside a cell
constexpr int kGrid = 9;

std::int32_t CornerOffset(int corner, int channel) { return (corner >> channel) & 1 ? kLevel : 0; }

// The candidate search of one grid point: 320 mixes of two corners, ratio
// major, then the first corner, then the second.
std::uint32_t BestEntry(const std::int32_t (&target)[3]) {
    std::int32_t bestDifference = 65536;
    int bestA = 0;
    int bestB = 0;
    int bestRatio = 1;
    for (int ratio = 0; ratio <= 4; ++ratio) {
        for (int a = 0; a < 8; ++a) {
            for (int b = 0; b < 8; ++b) {
                std::int32_t difference = 0;
                for (int channel = 0; channel < 3; ++channel) {
                    const std::int32_t mixed =
                        ((8 - ratio) * CornerOffset(a, channel) + ratio * CornerOffset(b, channel)) >> 3;
                    difference = std::max(difference, std::abs(mixed - target[channel]));
                }
                bool take = difference < bestDifference;
                // Between equals the plain colour wins, then the even checkerboard, then the half.
                if (difference == bestDifference)
                    take = ratio == 0 || (ratio == 4 && bestRatio != 0) ||
                           (ratio == 2 && bestRatio != 0 && bestRatio != 4);
                if (take) {
                    bestDifference = difference;
                    bestA = a;
                    bestB = b;
                    bestRatio = ratio;
                }
            }
        }
    }
    return static_cast<std::uint32_t>(bestA) | static_cast<std::uint32_t>(bestB) << 8 |
           static_cast<std::uint32_t>(bestRatio) << 16;
}

// Made on first use and kept for the rest of the program.
std::uint32_t* ApproximationTable() {
    static std::unique_ptr<std::uint32_t[]> table;
    if (table) return table.get();
    std::unique_ptr<std::uint32_t[]> made(new std::uint32_t[kGrid * kGrid * kGrid]);
    for (int i = 0; i < kGrid; ++i)
        for (int j = 0; j < kGrid; ++j)
            for (int k = 0; k < kGrid; ++k) {
                const std::int32_t target[3] = {i * kGridStep, j * kGridStep, k * kGridStep};
                made[static_cast<std::size_t>((i * kGrid + j) * kGrid + k)] = BestEntry(target);
            }
    table = std::move(made);
    return table.get();
}

}  // namespace

std::uint32_t ColorApproximationEntry(int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i >= kGrid || j >= kGrid || k >= kGrid) return 0;
    return ApproximationTable()[(i * kGrid + j) * kGrid + k];
}

RColorApproximation ApproximateColor(const RColorRGB16& color) {
    const std::int32_t c[3] = {color.red, color.green, color.blue};
    std::int32_t base[3];
    int grid[3];
    for (int channel = 0; channel < 3; ++channel) {
        const std::int32_t level = (c[channel] * 5) >> 16;
        base[channel] = level * kLevel;
        grid[channel] = ((c[channel] - base[channel]) * 5 + 4095) >> 13;
    }
    const std::uint32_t* table = ApproximationTable();
    RColorApproximation result;
    if (!table) {
        result.a = color;
        result.b = color;
        return result;
    }
    const std::uint32_t entry = table[(grid[0] * kGrid + grid[1]) * kGrid + grid[2]];
    const int a = static_cast<int>(entry & 0xFF);
    const int b = static_cast<int>((entry >> 8) & 0xFF);
    result.ratio = static_cast<std::int16_t>((entry >> 16) & 0xFF);
    auto corner = [&](int which) {
        return RColorRGB16{static_cast<std::uint16_t>(base[0] + CornerOffset(which, 0)),
                           static_cast<std::uint16_t>(base[1] + CornerOffset(which, 1)),
                           static_cast<std::uint16_t>(base[2] + CornerOffset(which, 2))};
    };
    result.a = corner(a);
    result.b = corner(b);
    return result;
}

bool IsPaletteScreen() {
    HDC screen = ScreenPaletteDC();
    return screen && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0;
}
