/*
 * Checks TColor, a colour held as either RGB or CMYK in 16.16 fixed-point components from 0 to 1.
 * The first tests go through presets, setters, 16-bit forms, model conversions and blending; the
 * later ones write colours as tagged text blocks and read them back. Equality against a colour
 * built with RGB or CMYK is the usual check. Most inputs are binary fractions such as 0.25, which
 * fixed point holds exactly, so no tolerance is needed.
 */
#include "core/color.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/four_char_code.h"
#include "core/memory_stream.h"
#include "core/tagged_text.h"
#include "core/tests/support/color_testing.h"
#include "core/tests/support/tagged_testing.h"

namespace {

using colortest::CMYK;
using colortest::RGB;

// The array reference accepts only literals of four characters plus the closing NUL, so a key of
// another length does not compile.
RFourCharCode Key(const char (&text)[5]) { return RFourCharCode(FourCharCode(text)); }
RFixed FixedOf(double v) { return DoubleToFixed(v); }

// The text of a colour written as a block under key.
std::string Block(const char (&key)[5], const TColor& color) {
    // The stream starts empty, so its text is this one block and can be compared whole.
    RMemoryStream s;
    TColor::WriteBlock(s, Key(key), color);
    return s.Text();
}

using ColorBlocks = TaggedTextTest;

TEST(TColorPresets, Table) {
    struct Case {
        std::int32_t index;
        std::int32_t r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0x10000, 0, 0},
        {2, 0, 0x10000, 0},
        {3, 0, 0, 0x10000},
        {4, 0x10000, 0x10000, 0},
        {5, 0, 0x10000, 0x10000},
        {6, 0x10000, 0, 0x10000},
        {7, 0xC000, 0xC000, 0xC000},
        {8, 0x8000, 0x8000, 0x8000},
        {9, 0x4000, 0x4000, 0x4000},
        {10, 0x10000, 0x10000, 0x10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        TColor preset(c.index);
        // Starting from a CMYK colour with black 0.4 shows that SetPreset changes the model and
        // also clears the fourth component.
        TColor set = CMYK(0.1, 0.2, 0.3, 0.4);
        set.SetPreset(c.index);
        for (const TColor& color : {preset, set}) {
            EXPECT_TRUE(color.IsRGB());
            EXPECT_FALSE(color.IsCMYK());
            EXPECT_EQ(color.Component(0).value, c.r);
            EXPECT_EQ(color.Component(1).value, c.g);
            EXPECT_EQ(color.Component(2).value, c.b);
            EXPECT_EQ(color.Component(3).value, 0);
        }
    }
}

TEST(TColorPresets, OtherIndexesOnlyMakeTheColourRGB) {
    for (std::int32_t index : {11, -1, 1000}) {
        TColor color = CMYK(0.25, 0.5, 0.75, 1.0);
        color.SetPreset(index);
        // The first three components are kept as they are, not converted: a real conversion with
        // black 1.0 would give RGB (0, 0, 0).
        EXPECT_EQ(color, RGB(0.25, 0.5, 0.75)) << index;
    }
}

TEST(TColorSetters, ClampAndSixteenBitForms) {
    EXPECT_EQ(RGB(-0.5, 1.5, 0.25), RGB(0, 1, 0.25));
    EXPECT_EQ(CMYK(2, -1, 0.5, 7), CMYK(1, 0, 0.5, 1));

    TColor color;
    // 65535 stands for 1, which is 0x10000 in fixed point; 32768 is already exactly 0.5 and stays
    // as it is.
    color.SetRGB16(65535, 32768, 0);
    EXPECT_EQ(color, RGB(1, 0.5, 0));
    std::uint16_t r, g, b;
    color.GetRGB16(&r, &g, &b);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 32768);
    EXPECT_EQ(b, 0);

    // Only 65535 is stretched to 0x10000. 65534, 1 and 16384 pass through unchanged, and the
    // getter turns 0x10000 back into 65535 because it does not fit in 16 bits.
    color.SetCMYK16(65535, 65534, 1, 16384);
    EXPECT_TRUE(color.IsCMYK());
    EXPECT_EQ(color.Component(0).value, 0x10000);
    EXPECT_EQ(color.Component(1).value, 65534);
    EXPECT_EQ(color.Component(2).value, 1);
    EXPECT_EQ(color.Component(3).value, 16384);
    std::uint16_t c, m, y, k;
    color.GetCMYK16(&c, &m, &y, &k);
    EXPECT_EQ(c, 65535);
    EXPECT_EQ(m, 65534);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(k, 16384);

    // The 16-bit getters convert: CMYK (0.5, 0, 0, 0.25) is RGB (0.25, 0.75, 0.75).
    CMYK(0.5, 0, 0, 0.25).GetRGB16(&r, &g, &b);
    // Red is 1 - 0.5 - 0.25 = 0.25, or 0x4000; green and blue are 1 - 0 - 0.25 = 0.75, or 0xC000.
    EXPECT_EQ(r, 0x4000);
    EXPECT_EQ(g, 0xC000);
    EXPECT_EQ(b, 0xC000);
}

TEST(TColorConversions, Table) {
    struct Case {
        TColor from;
        double rgb[3];
        double cmyk[4];
    };
    // For RGB (0.75, 0.5, 0.25) the inks are 0.25, 0.5 and 0.75; the smallest, 0.25, becomes black
    // and is taken off each, leaving (0, 0.25, 0.5, 0.25). CMYK (1, 1, 1, 1) gives 1 - 1 - 1 = -1
    // for each RGB value, clamped to 0.
    const Case cases[] = {
        // RGB colours: under-colour removal turns the common ink into black.
        {RGB(1, 0.5, 0), {1, 0.5, 0}, {0, 0.5, 1, 0}},
        {RGB(0.25, 0.25, 0.25), {0.25, 0.25, 0.25}, {0, 0, 0, 0.75}},
        {RGB(0, 0, 0), {0, 0, 0}, {0, 0, 0, 1}},
        {RGB(1, 1, 1), {1, 1, 1}, {0, 0, 0, 0}},
        {RGB(0.75, 0.5, 0.25), {0.75, 0.5, 0.25}, {0, 0.25, 0.5, 0.25}},
        // CMYK colours: 1 - ink - black, clamped.
        {CMYK(0.5, 0, 0, 0.75), {0, 0.25, 0.25}, {0.5, 0, 0, 0.75}},
        {CMYK(0.25, 0.5, 0.75, 0), {0.75, 0.5, 0.25}, {0.25, 0.5, 0.75, 0}},
        {CMYK(1, 1, 1, 1), {0, 0, 0}, {1, 1, 1, 1}},
        {CMYK(0, 0, 0, 0), {1, 1, 1}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.from));
        RFixed r, g, b, cy, m, y, k;
        c.from.GetRGB(&r, &g, &b);
        c.from.GetCMYK(&cy, &m, &y, &k);
        EXPECT_EQ(r, FixedOf(c.rgb[0]));
        EXPECT_EQ(g, FixedOf(c.rgb[1]));
        EXPECT_EQ(b, FixedOf(c.rgb[2]));
        EXPECT_EQ(cy, FixedOf(c.cmyk[0]));
        EXPECT_EQ(m, FixedOf(c.cmyk[1]));
        EXPECT_EQ(y, FixedOf(c.cmyk[2]));
        EXPECT_EQ(k, FixedOf(c.cmyk[3]));

        TColor converted = c.from;
        converted.ConvertToCMYK();
        EXPECT_EQ(converted, CMYK(c.cmyk[0], c.cmyk[1], c.cmyk[2], c.cmyk[3]));
        TColor rgb;
        // AssignInOwnModel converts the source to the model of the destination, so the result
        // depends on what the destination was before: RGB for a default colour, CMYK for the one
        // below.
        rgb.AssignInOwnModel(c.from);
        EXPECT_EQ(rgb, RGB(c.rgb[0], c.rgb[1], c.rgb[2]));
        TColor cmyk = CMYK(0, 0, 0, 0);
        cmyk.AssignInOwnModel(c.from);
        EXPECT_EQ(cmyk, converted);
    }
}

TEST(TColorBlend, SameModelMixesComponentsWithoutClamping) {
    TColor result;
    TColor::Blend(&result, gFixedHalf, RGB(0, 0.5, 1), RGB(1, 0.5, 0));
    EXPECT_EQ(result, RGB(0.5, 0.5, 0.5));
    // The weight belongs to the second colour: at a quarter, cyan is 0.75 · 0 + 0.25 · 1 = 0.25
    // and black 0.75 · 1 + 0.25 · 0 = 0.75.
    TColor::Blend(&result, gFixedQuarter, CMYK(0, 0, 0, 1), CMYK(1, 0, 0, 0));
    EXPECT_EQ(result, CMYK(0.25, 0, 0, 0.75));

    // t = 2 extrapolates past b: 0.25 · (-1) + 0.75 · 2 = 1.25 is kept.
    TColor::Blend(&result, FixedOf(2), RGB(0.25, 0, 0), RGB(0.75, 0, 0));
    EXPECT_TRUE(result.IsRGB());
    EXPECT_EQ(result.Component(0), FixedOf(1.25));
    std::uint16_t r, g, b;
    result.GetRGB16(&r, &g, &b);
    // 1.25 lies above the 16-bit range, so the clamping left out by Blend happens in this getter.
    EXPECT_EQ(r, 65535);

    // The result may be one of the inputs.
    TColor a = RGB(0, 0, 0);
    TColor::Blend(&a, gFixedHalf, a, RGB(1, 1, 1));
    EXPECT_EQ(a, RGB(0.5, 0.5, 0.5));
}

TEST(TColorBlend, DifferentModelsBlendInCMYK) {
    TColor result;
    // Even at weight 0 the result is not the first colour as given but its CMYK form.
    TColor::Blend(&result, gFixedZero, RGB(1, 0.5, 0), CMYK(1, 1, 1, 1));
    EXPECT_EQ(result, CMYK(0, 0.5, 1, 0));
    TColor::Blend(&result, gFixedOne, RGB(1, 0.5, 0), CMYK(0.5, 0.25, 0, 0.125));
    EXPECT_EQ(result, CMYK(0.5, 0.25, 0, 0.125));
    TColor::Blend(&result, gFixedHalf, CMYK(1, 0, 0, 0), RGB(0.5, 0.5, 0.5));  // grey is black 0.5
    EXPECT_EQ(result, CMYK(0.5, 0, 0, 0.25));
}

TEST_F(ColorBlocks, ColourBlocksAreWrittenInTheirOwnModel) {
    // The keys are four characters long, and the blank that pads "red" is not written. The closing
    // brace keeps the indentation of the fields.
    EXPECT_EQ(Block("colo", RGB(1, 0.5, 0.25)),
              "colo {\r\n"
              " red 1\r\n"
              " gree 0.5\r\n"
              " blue 0.25\r\n"
              " }\r\n");
    EXPECT_EQ(Block("colF", CMYK(0, 0.75, 1, 0.125)),
              "colF {\r\n"
              " cyan 0\r\n"
              " mage 0.75\r\n"
              " yell 1\r\n"
              " blac 0.125\r\n"
              " }\r\n");
}

TEST_F(ColorBlocks, ColourBlocksReadTheirModelFromTheKeysPresent) {
    struct Case {
        const char* text;
        TColor expected;
    };
    // Once one colour key is present, absent components become 0 and do not keep their old values:
    // "blac 0.5" clears the cyan, magenta and yellow set before the read.
    const Case cases[] = {
        {"{ blac 0.5 }", CMYK(0, 0, 0, 0.5)},
        {"{ gree 0.25 }", RGB(0, 0.25, 0)},
        {"{ blue 1 red 0.5 gree 0 }", RGB(0.5, 0, 1)},
        // Any ink key makes it CMYK; the RGB values are then dropped.
        {"{ red 1 yell 0.5 }", CMYK(0, 0, 0.5, 0)},
        // Values are clamped as by the setters.
        {"{ red 3 gree -1 blue 0.5 }", RGB(1, 0, 0.5)},
        // Unknown keys and blocks are skipped.
        {"{ hue 0.3 alph { a 1 b { c 2 } } cyan 1 # comment\r\n mage 0.5 }", CMYK(1, 0.5, 0, 0)},
        // No colour key: unchanged.
        {"{ }", CMYK(0.1, 0.2, 0.3, 0.4)},
        {"{ name \"x\" }", CMYK(0.1, 0.2, 0.3, 0.4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TColor color = CMYK(0.1, 0.2, 0.3, 0.4);
        RMemoryStream in(c.text);
        TColor::ReadBlock(in, &color);
        EXPECT_EQ(color, c.expected);
    }
}

TEST_F(ColorBlocks, ColourBlocksRoundTripEveryComponentValue) {
    std::mt19937 random(8);
    // Both ends are included, so full intensity 0x10000 can occur as well as 0.
    std::uniform_int_distribution<std::int32_t> unit(0, 0x10000);
    for (int i = 0; i < 500; ++i) {
        TColor color;
        // Odd rounds use CMYK and even ones RGB. The order in which the arguments draw their
        // numbers is up to the compiler, so the colours may differ between builds; the check does
        // not depend on them.
        if (i % 2)
            color.SetCMYK(RFixed(unit(random)), RFixed(unit(random)), RFixed(unit(random)), RFixed(unit(random)));
        else
            color.SetRGB(RFixed(unit(random)), RFixed(unit(random)), RFixed(unit(random)));
        const std::string text = Block("colo", color);
        RMemoryStream in(text.c_str());
        // ReadBlock starts at the opening brace, so the key must be consumed first.
        ReadTag(in);
        TColor back(TColor::kGrey);
        TColor::ReadBlock(in, &back);
        // Neighbouring component values are 1/65536 apart, about 0.000015, which is more than the
        // 0.00001 step of five decimals. Each value can therefore be told from its neighbours in
        // the text.
        ASSERT_EQ(back, color) << text;
    }
}

}  // namespace
