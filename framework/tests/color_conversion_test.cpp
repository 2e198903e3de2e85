// The colour conversions the colour controls rely on, against the formulas
// computed here in doubles: RGB to CMYK (ink = 1 - channel, black the least
// ink, taken out of the three) and CMYK to RGB (1 - ink - black, clamped),
// through the 16-bit components the sliders and the colour dialog use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/color.h"

namespace color_conversion_tests {

// 65535 stands for 1.0, any other v for v / 65536; back, 1.0 or more is 65535.
double From16(std::uint16_t v) { return v == 65535 ? 1.0 : v / 65536.0; }
std::uint16_t To16(double v) {
    if (v >= 1.0) return 65535;
    if (v <= 0.0) return 0;
    return static_cast<std::uint16_t>(std::floor(v * 65536.0));
}

TEST(ColorConversions, RGBToCMYKAndBackFollowTheFormulas) {
    const std::uint16_t rgbs[][3] = {
        {65535, 0, 0},         {0, 0, 0},         {65535, 65535, 65535}, {32768, 32768, 32768},
        {65280, 32768, 256},   {1, 2, 3},         {40000, 65535, 12345}, {0, 65534, 65535},
    };
    for (const auto& rgb : rgbs) {
        SCOPED_TRACE(std::to_string(rgb[0]) + " " + std::to_string(rgb[1]) + " " + std::to_string(rgb[2]));
        TColor color;
        color.SetRGB16(rgb[0], rgb[1], rgb[2]);
        double ink[3] = {1.0 - From16(rgb[0]), 1.0 - From16(rgb[1]), 1.0 - From16(rgb[2])};
        const double black = std::min({ink[0], ink[1], ink[2]});
        std::uint16_t cmyk[4] = {};
        color.GetCMYK16(&cmyk[0], &cmyk[1], &cmyk[2], &cmyk[3]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cmyk[i], To16(ink[i] - black)) << i;
        EXPECT_EQ(cmyk[3], To16(black));

        // The colour made CMYK keeps its model and gives the same RGB back.
        TColor converted = color;
        converted.ConvertToCMYK();
        EXPECT_TRUE(converted.IsCMYK());
        std::uint16_t back[3] = {};
        converted.GetRGB16(&back[0], &back[1], &back[2]);
        for (int i = 0; i < 3; ++i) {
            const double c = From16(cmyk[i]) + From16(cmyk[3]);
            EXPECT_EQ(back[i], To16(std::clamp(1.0 - c, 0.0, 1.0))) << i;
            EXPECT_EQ(back[i], rgb[i] == 65535 ? 65535 : rgb[i]) << i;
        }
    }
}

TEST(ColorConversions, CMYKToRGBSubtractsInkAndBlackClamped) {
    const std::uint16_t cmyks[][4] = {
        {0, 0, 0, 0}, {65535, 0, 0, 0}, {32768, 16384, 0, 32768}, {40000, 40000, 40000, 40000}, {100, 200, 300, 65535},
    };
    for (const auto& cmyk : cmyks) {
        TColor color;
        color.SetCMYK16(cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
        std::uint16_t rgb[3] = {};
        color.GetRGB16(&rgb[0], &rgb[1], &rgb[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(rgb[i], To16(std::clamp(1.0 - From16(cmyk[i]) - From16(cmyk[3]), 0.0, 1.0))) << i;
        // In its own model the components come back as they were set.
        std::uint16_t same[4] = {};
        color.GetCMYK16(&same[0], &same[1], &same[2], &same[3]);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(same[i], cmyk[i]) << i;
    }
}

}  // namespace color_conversion_tests
