#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_stream.h"
#include "drawing/color/color_model.h"
#include "drawing/color/named_color.h"
#include "drawing/color/paint_color.h"
#include "drawing/tests/colour_test_support.h"

namespace {

std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; }

PaintColor Named(std::int32_t index, std::uint8_t tint = 255) {
    PaintColor color;
    color.kind = static_cast<std::uint16_t>(index + PaintColor::kFirstNamed);
    color.SetTint(tint);
    return color;
}

using PaintColorTest = ProgramColorsTest;

TEST(PaintColorBlend, ExactByteBlendRoundsToNearest) {
    for (std::uint32_t x = 0; x < 256; ++x)
        for (std::uint32_t y = 0; y < 256; y += 3)
            for (std::uint32_t t = 0; t < 256; ++t) {
                const std::uint32_t exact = (x * (255 - t) + y * t) * 2;  // twice, to round half up
                ASSERT_EQ(BlendByte(x, y, t), (exact + 255) / 510) << x << " " << y << " " << t;
            }
}

TEST(PaintColorBlend, RGBWordsAndCoverage) {
    const std::uint32_t a = 0xAA0000FF, b = 0x00FF0000;  // top byte of a is not a channel
    EXPECT_EQ(BlendRGB(a, b, 0), 0x0000FFu);
    EXPECT_EQ(BlendRGB(a, b, 255), 0xFF0000u);
    EXPECT_EQ(BlendRGB(a, b, 128), Rgb(127, 0, 128));
    EXPECT_EQ(BlendRGBCoverage(a, b, 3), a);
    EXPECT_EQ(BlendRGBCoverage(a, b, 1020), b);
    EXPECT_EQ(BlendRGBCoverage(a, b, 512), Rgb(127, 0, 128));
    EXPECT_EQ(BlendRGBCoverage(a, b, 4), Rgb(254, 0, 1));
}

TEST_F(PaintColorTest, GettersAndConversions) {
    const PaintColor none;
    const PaintColor rgb = PaintColor::FromRGB(10, 20, 30);
    const PaintColor cmyk = PaintColor::FromCMYK(100, 0, 0, 128);
    EXPECT_EQ(none.Red() + none.Cyan() + none.Black(), 0);
    EXPECT_EQ(rgb.Red(), 10);
    EXPECT_EQ(rgb.Blue(), 30);
    EXPECT_EQ(rgb.Cyan(), 245);
    EXPECT_EQ(rgb.Yellow(), 225);
    EXPECT_EQ(rgb.Black(), 0);
    // (i * (256 - k) + min(ink, i) * k) / 256 with a black ink: 155 * 128 / 256, 255 * 128 / 256.
    EXPECT_EQ(cmyk.Red(), 77);
    EXPECT_EQ(cmyk.Green(), 127);
    EXPECT_EQ(cmyk.Cyan(), 100);
    EXPECT_EQ(cmyk.Black(), 128);

    EXPECT_EQ(none.ToRGB(), none);
    EXPECT_EQ(rgb.ToRGB(), rgb);
    EXPECT_EQ(cmyk.ToRGB(), PaintColor::FromRGB(77, 127, 127));
    EXPECT_EQ(none.ToCMYK(), none);
    EXPECT_EQ(rgb.ToCMYK(), PaintColor::FromCMYK(245, 235, 225, 0));
    EXPECT_EQ(cmyk.ToCMYK(), cmyk);

    // A brown black ink shows in the simple conversion: (255 + 40 * 255) / 256.
    ColorCalibration calibration;
    calibration.blackInk = Rgb(40, 20, 10);
    calibration.gamma = 1.0;
    model.SetCalibration(calibration);
    EXPECT_EQ(PaintColor::FromCMYK(0, 0, 0, 255).Red(), 40);
    EXPECT_EQ(PaintColor::FromCMYK(0, 0, 0, 255).Blue(), 10);
}

TEST_F(PaintColorTest, MixByKinds) {
    const PaintColor red = PaintColor::FromRGB(255, 0, 0), blue = PaintColor::FromRGB(0, 0, 255);
    EXPECT_EQ(red.Mix(blue, 512), PaintColor::FromRGB(127, 0, 128));
    EXPECT_EQ(red.Mix(blue, 3), red);
    EXPECT_EQ(red.Mix(blue, 1020), blue);
    EXPECT_EQ(red.Mix(PaintColor(), 512), red);
    EXPECT_EQ(PaintColor().Mix(red, 512), PaintColor());

    ASSERT_EQ(list.Add(0, "Gold", 0x00641400u), 0);
    ASSERT_EQ(list.Add(1, "Teal", 0x000000FFu), 1);
    const PaintColor mixed = Named(0).Mix(Named(1), 512);
    EXPECT_EQ(mixed.kind, PaintColor::kCMYK);  // a named colour never survives a mix
    EXPECT_EQ(mixed.tint, 255);
    EXPECT_EQ(mixed.value, 0x00320A80u);  // bytes (0, 20, 100, 0) and (255, 0, 0, 0) halfway
    EXPECT_EQ(Named(0).Mix(Named(1), 0), PaintColor::FromCMYK(0, 20, 100, 0));

    // RGB with inks: the inks through the colour model's cube (cyan is (0, 255, 255)).
    const PaintColor white = PaintColor::FromRGB(255, 255, 255);
    EXPECT_EQ(white.Mix(PaintColor::FromCMYK(255, 0, 0, 0), 1023), PaintColor::FromRGB(0, 255, 255));
    EXPECT_EQ(PaintColor::FromCMYK(255, 0, 0, 0).Mix(white, 0), PaintColor::FromRGB(0, 255, 255));
    EXPECT_EQ(white.Mix(PaintColor::FromCMYK(255, 0, 0, 0), 512), PaintColor::FromRGB(127, 255, 255));
}

TEST_F(PaintColorTest, TintScalesTheEntrysValue) {
    ASSERT_EQ(list.Add(0, "Spot", 0x80402AFFu), 0);
    PaintColor spot = Named(0);
    EXPECT_EQ(spot.value, 0x80402AFFu);
    spot.SetTint(128);
    EXPECT_EQ(spot.tint, 128);
    EXPECT_EQ(spot.Cyan(), 128);  // 255 at tint 128
    EXPECT_EQ(spot.value, 0x40201580u);
    spot.SetTint(0);
    EXPECT_EQ(spot.value, 0u);
    spot.SetTint(255);
    EXPECT_EQ(spot.value, 0x80402AFFu);
    EXPECT_EQ(spot.NamedEntry(), list.EntryAt(0));

    // No entry behind the kind (or not a named colour): nothing happens.
    PaintColor stray;
    stray.kind = 9;
    stray.value = 77;
    stray.SetTint(3);
    EXPECT_EQ(stray.value, 77u);
    EXPECT_EQ(stray.tint, 255);
    EXPECT_EQ(stray.NamedEntry(), nullptr);
    PaintColor rgb = PaintColor::FromRGB(1, 2, 3);
    rgb.SetTint(5);
    EXPECT_EQ(rgb, PaintColor::FromRGB(1, 2, 3));
}

TEST_F(PaintColorTest, RemappedByTheThreeRules) {
    const PaintColor in = PaintColor::FromRGB(51, 102, 153);  // 0.2, 0.4, 0.6
    EXPECT_EQ(in.Remapped(nullptr), in);

    // One prim: l = 0.39999999999; (P1 (1 - l) + Bg l) * 255 truncated.
    ColorAdjustment single;
    single.background = PaintColor::FromRGB(0, 0, 255);
    single.prim1 = PaintColor::FromRGB(255, 0, 0);
    EXPECT_EQ(in.Remapped(&single), PaintColor::FromRGB(153, 0, 101));
    EXPECT_EQ(PaintColor::FromRGB(0, 0, 0).Remapped(&single), PaintColor::FromRGB(255, 0, 0));

    // Channel mixing (prim 1 is RGB): red -> yellow, green -> red; sums capped at 1.
    ColorAdjustment mixing;
    mixing.background = PaintColor::FromRGB(200, 100, 50);
    mixing.prim1 = PaintColor::FromRGB(255, 255, 0);
    mixing.prim2 = PaintColor::FromRGB(255, 0, 0);
    EXPECT_EQ(in.Remapped(&mixing), PaintColor::FromRGB(120, 20, 0));
    mixing.prim3 = PaintColor::FromRGB(255, 255, 255);
    EXPECT_EQ(in.Remapped(&mixing), PaintColor::FromRGB(200, 80, 30));

    // Inks (prim 1 not RGB): full cyan, magenta and yellow over white give the colour back.
    ColorAdjustment inks;
    inks.background = PaintColor::FromRGB(255, 255, 255);
    inks.prim1 = PaintColor::FromCMYK(255, 0, 0, 0);
    inks.prim2 = PaintColor::FromCMYK(0, 255, 0, 0);
    inks.prim3 = PaintColor::FromCMYK(0, 0, 255, 0);
    EXPECT_EQ(in.Remapped(&inks), in);
    // A half-strength cyan (red 127) leaves half the red of a cyan input.
    inks.prim1 = PaintColor::FromCMYK(128, 0, 0, 0);
    EXPECT_EQ(PaintColor::FromRGB(0, 255, 255).Remapped(&inks), PaintColor::FromRGB(127, 255, 255));
    // CMYK input is converted simply first.
    EXPECT_EQ(PaintColor::FromCMYK(204, 153, 102, 0).Remapped(&single), in.Remapped(&single));
}

TEST_F(PaintColorTest, DeviceColours) {
    const ColorAdjustment* none = nullptr;
    ColorAdjustment single;
    single.background = PaintColor::FromRGB(0, 0, 255);
    single.prim1 = PaintColor::FromRGB(255, 0, 0);
    EXPECT_EQ(PaintColor().ToColorRef(none), PaintColor::kNoDeviceColor);
    EXPECT_EQ(PaintColor().ToColorRef(&single), PaintColor::kNoDeviceColor);
    EXPECT_EQ(PaintColor().ToPrintableColorRef(), PaintColor::kNoDeviceColor);
    // RGB through the gamma table (128 -> 174, 64 -> 118 at 1.8).
    EXPECT_EQ(PaintColor::FromRGB(128, 64, 255).ToColorRef(none), Rgb(174, 118, 255));
    // Inks through the cube, then the gamma table.
    EXPECT_EQ(PaintColor::FromCMYK(127, 191, 0, 0).ToColorRef(none), Rgb(174, 118, 255));
    EXPECT_EQ(PaintColor::FromRGB(0, 0, 0).ToColorRef(&single), Rgb(255, 0, 0));
    ASSERT_EQ(list.Add(0, "Spot", 0x000000FFu), 0);
    EXPECT_EQ(Named(0).ToColorRef(none), Rgb(0, 255, 255));
    EXPECT_EQ(Named(0, 128).ToColorRef(none), Rgb(model.Gamma(127), 255, 255));

    // Printable: inside the gamut the colour itself, outside its nearest printable one.
    EXPECT_EQ(PaintColor::FromRGB(128, 64, 255).ToPrintableColorRef(), Rgb(174, 118, 255));
    EXPECT_EQ(PaintColor::FromCMYK(127, 191, 0, 0).ToPrintableColorRef(), Rgb(174, 118, 255));
    ColorCalibration pale;
    const std::uint32_t corners[8] = {Rgb(255, 255, 255), Rgb(255, 255, 128), Rgb(255, 128, 255),
                                      Rgb(255, 128, 128), Rgb(128, 255, 255), Rgb(128, 255, 128),
                                      Rgb(128, 128, 255), Rgb(128, 128, 128)};
    std::copy(corners, corners + 8, pale.corners);
    pale.gamma = 1.0;
    model.SetCalibration(pale);
    std::uint32_t device = 0;
    model.RGBToCMYK(255, 200, 0, nullptr, &device);
    EXPECT_EQ(PaintColor::FromRGB(255, 200, 0).ToPrintableColorRef(), device);
    EXPECT_NE(device, Rgb(255, 200, 0));
    EXPECT_EQ(PaintColor::FromRGB(255, 200, 0).ToColorRef(none), Rgb(255, 200, 0));
}

std::string Text(const PaintColor& color) {
    return WrittenText([&](RStream& s) { color.Write(s); });
}

TEST_F(PaintColorTest, TextForms) {
    ASSERT_EQ(list.Add(0, "Gold", 0x00641400u), 0);
    ASSERT_EQ(list.Add(1, "Deep Blue", 0x10FF8000u), 1);
    EXPECT_EQ(Text(PaintColor()), "<0:>");
    EXPECT_EQ(Text(PaintColor::FromRGB(0, 255, 0)), "<1:65280>");
    EXPECT_EQ(Text(PaintColor::FromCMYK(2, 1, 0, 0)), "<2:258>");
    EXPECT_EQ(Text(Named(0, 128)), "<4:(Gold) + 0 20 100 0\n*128>");
    list.EntryAt(1)->flag = 1;
    EXPECT_EQ(Text(Named(1)), "<5:(Deep Blue) 0 128 255 16\n*255>");
    // An entry that lost its name: CMYK with the untinted value; an index
    // outside the list: CMYK with the colour's own value.
    const PaintColor tinted = Named(0, 128);
    list.EntryAt(0)->ClearName();
    EXPECT_EQ(Text(tinted), "<2:6558720>");
    PaintColor stray;
    stray.kind = 40;
    stray.value = 99;
    EXPECT_EQ(Text(stray), "<2:99>");
}

TEST_F(PaintColorTest, TextFormsReadBackEqual) {
    ASSERT_EQ(list.Add(0, "Gold", 0x00641400u), 0);
    ASSERT_EQ(list.Add(1, "Violet", 0x0000FF80u), 1);
    const PaintColor colors[] = {PaintColor(),        PaintColor::FromRGB(0, 255, 0), PaintColor::FromRGB(255, 255, 255),
                                 PaintColor::FromCMYK(1, 2, 3, 4), PaintColor::FromCMYK(255, 255, 255, 255),
                                 Named(0),            Named(0, 128),                Named(1, 1)};
    for (const PaintColor& color : colors) {
        const std::string text = Text(color);
        RMemoryStream in(text.c_str());
        PaintColor back = PaintColor::FromRGB(9, 9, 9);
        back.Read(in);
        EXPECT_EQ(back, color) << text;
        EXPECT_FALSE(in.HasError()) << text;
        EXPECT_EQ(in.SkipBlanks(), 0) << text;  // the whole text was read
        EXPECT_TRUE(in.AtEnd());
    }
    EXPECT_EQ(list.Count(), 2);  // reading named colours found the existing entries
}

TEST_F(PaintColorTest, ReadingMalformedAndOddTexts) {
    const PaintColor kept = PaintColor::FromRGB(9, 9, 9);
    struct Case {
        const char* text;
        PaintColor expected;
        char next;  // the first non-blank character left, 0 for none
        bool error;
    };
    const Case cases[] = {
        {"<3:258>", PaintColor::FromCMYK(2, 1, 0, 0), 0, false},  // kind 3 reads as CMYK
        {" \r\n< 1 :\t65280 > x", PaintColor::FromRGB(0, 255, 0), 'x', false},
        {"<1:65280", PaintColor(), 0, false},  // no closing ">"
        {"<1:65280 x", PaintColor(), 0, false},
        {"x<1:5>", kept, 'x', false},  // not a colour: left alone, the character unread
        {"", kept, 0, false},
        {"<0:> rest", PaintColor(), 'r', false},
        {"<1;5>", PaintColor(), ';', false},
        {"<1:>", PaintColor(), 0, true},  // no number: the stream's error
        {"<:1>", PaintColor(), '1', true},
        {"<4:Gold) 1 2 3 4\n*9>", PaintColor(), 'o', false},
        {"<4:(Gold) 1 2 3\n*9>", PaintColor(), '9', true},
        {"<4:(Gold) 1 2 3 4\n9>", PaintColor(), '>', false},  // "*" missing: nothing added
        {"<4:(Gold) 1 2 3 4\n*9", PaintColor(), 0, false},
    };
    for (const Case& c : cases) {
        RMemoryStream in(c.text);
        PaintColor color = kept;
        EXPECT_EQ(RaisedBy([&] { color.Read(in); }), kNothingRaised) << c.text;
        EXPECT_EQ(color, c.expected) << c.text;
        EXPECT_EQ(in.HasError(), c.error) << c.text;
        EXPECT_EQ(in.SkipBlanks(), c.next) << c.text;
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(PaintColorTest, ReadingNamedColoursSharesEntriesByName) {
    ASSERT_EQ(list.Add(1, "Other", 5u), 0);
    ASSERT_EQ(list.Add(0, "Gold", 7u), 1);
    // The kind number in the text does not pick the entry; the name does, and
    // the value read replaces the entry's (its flag stays).
    RMemoryStream in("<9:(Gold) 0 20 100 0\n*128> <4:(New) + 1 2 3 4\n*999>");
    PaintColor gold, added;
    gold.Read(in);
    added.Read(in);
    EXPECT_EQ(gold.kind, 5);
    EXPECT_EQ(gold.tint, 128);
    EXPECT_EQ(list.EntryAt(1)->value, 0x00641400u);
    EXPECT_EQ(list.EntryAt(1)->flag, 0);
    EXPECT_EQ(gold.value, 0x00320A00u);
    EXPECT_EQ(added.kind, 6);
    EXPECT_EQ(added.tint, 255);  // limited to 255
    EXPECT_EQ(added.value, 0x04030201u);
    EXPECT_EQ(list.EntryAt(2)->flag, 0);
    EXPECT_STREQ(list.EntryAt(2)->Name(), "New");

    // Without a program list a named colour cannot be added: none.
    gNamedColors = nullptr;
    RMemoryStream again("<4:(Gold) 1 2 3 4\n*255>");
    PaintColor color = PaintColor::FromRGB(1, 1, 1);
    color.Read(again);
    EXPECT_EQ(color, PaintColor());
}

}  // namespace
