/*
 * Checks gradients in three respects: their text form, the colour ramp worked out from their
 * stops, and the use of that ramp in drawing. Gradients are made by MakeGradient or read by
 * ReadText, and many tests write one, read it back and compare. The stop count carries the kind in
 * its sign, negative for radial, and 0 means there are no usable stops and no ramp. Ramp holds the
 * blended colours; DisplayRamp holds the tables derived from them that the renderer takes. The
 * drawing tests run on the render fixture with a bitmap port pushed for the occasion.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "core/memory_stream.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/tests/colour_test_support.h"
#include "render/raster.h"
#include "render/tests/render_fixture.h"

namespace {

// Colours and stops are copied into arrays whose ownership passes to the gradient. The count comes
// from the colours alone, so both lists must have the same length.
std::unique_ptr<GradDef> MakeGradient(int radial, std::initializer_list<PaintColor> colors,
                                      std::initializer_list<GradientStop> stops) {
    const auto n = static_cast<std::int32_t>(colors.size());
    std::unique_ptr<PaintColor[]> c(new PaintColor[colors.size()]);
    std::unique_ptr<GradientStop[]> s(new GradientStop[stops.size()]);
    std::copy(colors.begin(), colors.end(), c.get());
    std::copy(stops.begin(), stops.end(), s.get());
    return std::make_unique<GradDef>(radial, n, std::move(c), std::move(s));
}

const PaintColor kGradWhite = PaintColor::FromRGB(255, 255, 255);
const PaintColor kGradBlack = PaintColor::FromRGB(0, 0, 0);
const PaintColor kGradRed = PaintColor::FromRGB(255, 0, 0);

// Goes through the colour's own writer, so the expected texts below do not depend on how a colour
// is spelt.
std::string ColorText(const PaintColor& c) {
    return WrittenText([&](RStream& s) { c.Write(s); });
}

// Hands back the gradient even when reading fails, so a test can look at what was left behind;
// whole receives the result of Read.
std::unique_ptr<GradDef> ReadText(const std::string& text, bool* whole = nullptr) {
    RMemoryStream stream(text.c_str());
    auto g = std::make_unique<GradDef>();
    const bool ok = g->Read(stream);
    if (whole) *whole = ok;
    return g;
}

}  // namespace

TEST(GradDefText, TwoStopLinearWritesTheDocumentedForm) {
    auto g = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.0f, 0.5f}, {1.0f, 0.5f}});
    g->SetName("White To Black");
    const std::string text = WrittenText([&](RStream& s) { g->Write(s); });
    // After the name come L for linear and the stop count, then the colours, then position and
    // midpoint of each stop on lines of their own.
    EXPECT_EQ(text, "%G {White To Black} L2\n" + ColorText(kGradWhite) + ColorText(kGradBlack) + "\n0\n0.5\n1\n0.5\n");

    auto back = ReadText(text);
    EXPECT_STREQ(back->GetName(), "White To Black");
    EXPECT_EQ(back->StopCount(), 2);
    // Writing what was read must give the same text again, which also covers the values not
    // compared one by one.
    EXPECT_EQ(WrittenText([&](RStream& s) { back->Write(s); }), text);
}

TEST(GradDefText, RadialUnnamedAndUnusableForms) {
    auto radial = MakeGradient(1, {kGradRed, kGradWhite, kGradBlack}, {{0.0f, 0.5f}, {0.25f, 0.3f}, {1.0f, 0.5f}});
    radial->SetName(nullptr);
    const std::string text = WrittenText([&](RStream& s) { radial->Write(s); });
    EXPECT_EQ(text.substr(0, 6), "%G P3\n");  // no braces without a name
    auto back = ReadText(text);
    // Three stops of a radial gradient are reported as -3; code that loops over stops has to take
    // the absolute value.
    EXPECT_EQ(back->StopCount(), -3);
    EXPECT_TRUE(back->IsRadial());
    EXPECT_EQ(back->GetName(), nullptr);
    EXPECT_TRUE(back->IsAnonymous());
    EXPECT_FLOAT_EQ(back->Positions()[1].midpoint, 0.3f);

    // A count of 1 leaves no usable stops: "?" and nothing after it.
    auto one = MakeGradient(0, {kGradRed}, {{0.0f, 0.5f}});
    EXPECT_EQ(one->StopCount(), 0);
    const std::string oneText = WrittenText([&](RStream& s) { one->Write(s); });
    // The name was never set here and is written as "noname", unlike the radial case, where a null
    // name leaves out the braces.
    EXPECT_EQ(oneText, "%G {noname} ?");
    bool whole = false;
    EXPECT_EQ(ReadText(oneText, &whole)->StopCount(), 0);
    // The "?" form counts as completely read although it yields no stops, so a stop count of 0
    // alone does not tell that the input was bad.
    EXPECT_TRUE(whole);
}

TEST(GradDefText, BadOrShortInputLeavesNoStops) {
    const std::string good = "%G {A} L2\n" + ColorText(kGradWhite) + ColorText(kGradBlack) + "\n0\n0.5\n1\n0.5\n";
    // The uncut text has to read well, or the cut version below would prove nothing.
    EXPECT_EQ(ReadText(good)->StopCount(), 2);
    // Each text fails at a different place: the tag, the kind letter, a count below 2, the last
    // midpoint, the data behind a huge count, a colour, and the end of the name. Cutting 5
    // characters from the good text removes its last "\n0.5\n".
    for (const std::string& bad : {
             std::string("%X {A} L2\n"),
             std::string("%G {A} Q2\n"),
             std::string("%G {A} L1\n") + ColorText(kGradWhite) + "\n0\n0.5\n",
             good.substr(0, good.size() - 5),          // a midpoint missing
             std::string("%G {A} L2000000000\n") + ColorText(kGradWhite),  // untrusted count, short data
             std::string("%G {A} L3\nxyz 1 2 3 4 5 6\n"),
             std::string("%G {A"),
         }) {
        SCOPED_TRACE(bad);
        std::unique_ptr<GradDef> g;
        // Starts as true, so the check below proves that a failed read reports false.
        bool whole = true;
        // Malformed text must not raise; failure shows in the result alone, with count 0 and no
        // ramp. Names that break the rules are treated differently in the next test.
        EXPECT_EQ(RaisedBy([&] { g = ReadText(bad, &whole); }), kNothingRaised);
        EXPECT_FALSE(whole);
        EXPECT_EQ(g->StopCount(), 0);
        EXPECT_EQ(g->Ramp(), nullptr);
    }
}

TEST(GradDefText, LongNamesReadBackAndOverlongFails) {
    const std::string name40(40, 'n');
    const std::string name255(255, 'm');
    for (const std::string& name : {name40, name255}) {
        auto g = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.0f, 0.5f}, {1.0f, 0.5f}});
        g->SetName(name.c_str());
        auto back = ReadText(WrittenText([&](RStream& s) { g->Write(s); }));
        EXPECT_EQ(std::string(back->GetName()), name);
        EXPECT_EQ(back->StopCount(), 2);
    }
    // One character past the longest name of 255, which still reads back above. This raises an
    // error and does not cut the name short.
    const std::string tooLong = "%G {" + std::string(256, 'x') + "} L2\n";
    EXPECT_EQ(RTryCatch([&] { ReadText(tooLong); }), kErrGeneral);
    // Names that could not be written back or named by a header.
    for (const char bad : {'\0', '\n', '\r'}) {
        std::string text = "%G {ab} L2\n";
        // Index 5 is the 'b' of "{ab}", so the bad character sits inside the braces.
        text[5] = bad;
        // The length is passed along because one of the characters is a zero byte, which would end
        // the text if it were taken as a C string.
        RMemoryStream in(text.data(), static_cast<std::int32_t>(text.size()), RStream::kModeRead);
        GradDef g;
        EXPECT_EQ(RTryCatch([&] { g.Read(in); }), kErrGeneral) << static_cast<int>(bad);
    }
}

TEST(GradDefRamp, StopsAreClampedSpreadAndSorted) {
    auto same = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.5f, 0.5f}, {0.5f, 0.5f}});
    // Two stops at 0.5 are spread, the first going to 0, whereas the two at 0.3 below stay where
    // they are.
    EXPECT_FLOAT_EQ(same->Positions()[0].position, 0.0f);
    EXPECT_FLOAT_EQ(same->Positions()[1].position, 0.5f);
    EXPECT_FLOAT_EQ(same->Positions()[1].midpoint, 0.5f);

    auto kept = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.3f, 0.5f}, {0.3f, 0.5f}});
    EXPECT_FLOAT_EQ(kept->Positions()[0].position, 0.3f);
    EXPECT_FLOAT_EQ(kept->Positions()[1].position, 0.3f);

    // Sorting moves colours and stops together: white, given second at position 0, becomes the
    // first colour, and the ramp starts from it.
    auto reversed = MakeGradient(0, {kGradBlack, kGradWhite}, {{1.0f, 0.5f}, {0.0f, 0.5f}});
    EXPECT_FLOAT_EQ(reversed->Positions()[0].position, 0.0f);
    EXPECT_EQ(reversed->Colors()[0], kGradWhite);  // the colour moved with its stop
    EXPECT_EQ(reversed->Ramp()[0], kGradWhite.Mix(kGradBlack, 0));

    auto clamped = MakeGradient(0, {kGradWhite, kGradBlack}, {{-0.2f, 0.5f}, {1.7f, 0.5f}});
    EXPECT_FLOAT_EQ(clamped->Positions()[0].position, 0.0f);
    EXPECT_FLOAT_EQ(clamped->Positions()[1].position, 1.0f);
}

TEST(GradDefRamp, EntriesFollowPositionsAndMidpoints) {
    // Entry i of the ramp stands for t = i / 1024. Between the stops, f = (t - 0.25) / 0.5 is the
    // place within the segment, and a blend of 0 to 1023 follows from f and the first stop's
    // midpoint. Before the first stop and after the last the end colours hold.
    auto g = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.25f, 0.25f}, {0.75f, 0.5f}});
    const PaintColor* ramp = g->Ramp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp[0], kGradWhite.Mix(kGradBlack, 0));
    EXPECT_EQ(ramp[256], kGradWhite.Mix(kGradBlack, 0));     // t = 0.25, at the first stop
    EXPECT_EQ(ramp[768], kGradWhite.Mix(kGradBlack, 1023));  // t = 0.75
    EXPECT_EQ(ramp[1023], kGradWhite.Mix(kGradBlack, 1023));
    // t = 0.375: f = 0.25 = the midpoint, so the blend is half way.
    EXPECT_EQ(ramp[384], kGradWhite.Mix(kGradBlack, 511));
    // t = 0.3125: f = 0.125 below the midpoint 0.25: 0.125 * 1023 / 0.25 * 0.5.
    EXPECT_EQ(ramp[320], kGradWhite.Mix(kGradBlack, 255));

    // A midpoint of 1 reaches the second colour only at the segment's end.
    auto edge = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.0f, 1.0f}, {1.0f, 0.5f}});
    // Here t = 0.5 is half way to the midpoint at 1, so the blend is 0.5 * 0.5 * 1023 = 255.75,
    // cut to 255.
    EXPECT_EQ(edge->Ramp()[512], kGradWhite.Mix(kGradBlack, 255));
}

TEST(GradDefRamp, DisplayColourTables) {
    auto g = MakeGradient(0, {kGradRed, kGradWhite}, {{0.0f, 0.5f}, {1.0f, 0.5f}});
    const GradientRamp* t = g->DisplayRamp();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stopCount, 2);
    EXPECT_EQ(t->colors24[0], 0xFF0000u);
    // Red fills the top five bits of a 15-bit colour, and the entry holds that colour twice, 16
    // bits apart.
    EXPECT_EQ(t->colors16[0], (31u << 10) | (31u << 26));
    // The display tables take every fourth ramp entry, so entry 200 comes from ramp entry 800. A
    // COLORREF keeps red in its lowest byte while colors24 keeps it in the highest, hence the swap
    // in the comparison.
    const std::uint32_t ref = g->Ramp()[4 * 200].ToColorRef(nullptr);
    EXPECT_EQ(t->colors24[200], ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF));
}

TEST(GradDefCopies, CloneCopyAndNames) {
    auto source = MakeGradient(1, {kGradRed, kGradBlack}, {{0.0f, 0.4f}, {1.0f, 0.5f}});
    source->SetName("Deep");
    source->owner = 9;
    auto clone = source->Clone();
    auto* copy = dynamic_cast<GradDef*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // The owner is not carried over to a clone, though the name and the radial kind are.
    EXPECT_EQ(copy->owner, 0u);
    EXPECT_STREQ(copy->GetName(), "Deep");
    EXPECT_EQ(copy->StopCount(), -2);
    // The clone has arrays of its own, so changing one gradient's colours leaves the other alone.
    EXPECT_NE(copy->Colors(), source->Colors());
    EXPECT_FLOAT_EQ(copy->Positions()[0].midpoint, 0.4f);

    GradDef other;
    // Only the stops, the kind and the ramp come across; the target keeps its own name and stays
    // anonymous.
    other.CopyStopsFrom(source.get());
    EXPECT_EQ(other.StopCount(), -2);
    EXPECT_EQ(std::memcmp(other.Ramp(), source->Ramp(), sizeof(PaintColor) * GradDef::kRampSize), 0);
    EXPECT_STREQ(other.GetName(), "noname");
    EXPECT_TRUE(other.IsAnonymous());
    EXPECT_FALSE(source->IsAnonymous());
}

TEST(GradDefCopies, IsUsedByFillOrStrokeOfKindGradient) {
    // Declared before the group, which receives just a raw pointer to it, so the gradient outlives
    // the group.
    auto g = MakeGradient(0, {kGradWhite, kGradBlack}, {{0.0f, 0.5f}, {1.0f, 0.5f}});
    GroupComp group(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(g->IsUsedBy(group));
    group.attr.SetFillGradient(g.get());
    EXPECT_TRUE(g->IsUsedBy(group));
    // The fill goes back to a plain colour first, so the last check is about the stroke.
    group.attr.SetFillColor(kGradRed);
    group.attr.SetStrokeGradient(g.get());
    EXPECT_TRUE(g->IsUsedBy(group));
}

// The ramp pixels and colours feed the renderer's gradient fill.
class GradDefRenderTest : public RenderTest {};

TEST_F(GradDefRenderTest, LinearFillShowsTheRamp) {
    auto g = MakeGradient(0, {kGradRed, PaintColor::FromRGB(0, 0, 255)}, {{0.0f, 0.5f}, {1.0f, 0.5f}});
    ASSERT_NE(g->DisplayRamp(), nullptr);
    PushBitmapPort(256, 4, 3);
    // The rectangle repeats its first point to close, which makes the count 5 for four corners.
    const POINT all[] = {{0, 0}, {256, 0}, {256, 4}, {0, 4}, {0, 0}};
    const INT count[] = {5};
    GradientPolyPolygon({0, 0}, {256, 0}, {0, 256}, g->DisplayRamp(), 1, count, all);
    const xBmp& bmp = *gCurrentPort.bmp;
    EXPECT_EQ(bmp.GetPixel(0, 1), RGB(255, 0, 0));
    // Each pixel shows the ramp colour of its place along the axis (within the dither).
    for (const int x : {64, 128, 255}) {
        SCOPED_TRACE(x);
        const COLORREF pixel = bmp.GetPixel(x, 2);
        // The 256 pixels lie along 1024 ramp entries, so pixel x belongs to entry 4 * x.
        const COLORREF expected = g->Ramp()[4 * x].ToColorRef(nullptr);
        EXPECT_NEAR(GetRValue(pixel), GetRValue(expected), 8);
        EXPECT_NEAR(GetBValue(pixel), GetBValue(expected), 8);
        EXPECT_EQ(GetGValue(pixel), 0);
    }
    // Red falls from about 191 at x = 64 to about 64 at x = 192, so a margin of 80 holds in spite
    // of the dither and would fail on a flat fill.
    EXPECT_GT(GetRValue(bmp.GetPixel(64, 2)), GetRValue(bmp.GetPixel(192, 2)) + 80);
    destroyport();
}

TEST_F(GradDefRenderTest, RampPixelsAreThePaletteIndicesOfTheRamp) {
    // White at the start, black from the middle on: each 4-pixel run of the
    // ramp pixels is that colour drawn with the palette (dither included).
    auto g = MakeGradient(0, {kGradWhite, kGradBlack, kGradBlack}, {{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}});
    // Fills an 8 by 8 palette bitmap with one colour and returns its indices, read before the port
    // is destroyed. This is the pattern the ramp pixels must repeat.
    auto tileOf = [](COLORREF c) {
        std::vector<std::uint8_t> tile(64);
        PushBitmapPort(8, 8, 1);
        PushNewBrush(c, 0, 0);
        xRectangle(nullptr, 0, 0, 8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) tile[static_cast<std::size_t>(y * 8 + x)] = *gCurrentPort.bmp->PixelAddress(x, y);
        PopBrush();
        destroyport();
        return tile;
    };
    const std::vector<std::uint8_t> white = tileOf(g->Ramp()[0].ToColorRef(nullptr));
    // Entry 1020 = 4 * 255 is the last one that the 4-pixel runs draw on.
    const std::vector<std::uint8_t> black = tileOf(g->Ramp()[1020].ToColorRef(nullptr));
    ASSERT_NE(white, black);
    g->BuildRamp();  // inside the fixture's port layer
    const GradientRamp* t = g->DisplayRamp();
    for (int y = 0; y < 8; ++y) {
        // Only the first run of four pixels is plain white, as the blend towards black starts
        // right after it.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(t->pixels[y * 1024 + x], white[static_cast<std::size_t>(y * 8 + x % 8)]) << x << "," << y;
        // Black starts at pixel 512, that is at position 0.5. A step of 37 leaves 5 when divided
        // by 8, so the 14 samples in a row reach all eight columns of the dither pattern.
        for (int x = 512; x < 1024; x += 37)
            EXPECT_EQ(t->pixels[y * 1024 + x], black[static_cast<std::size_t>(y * 8 + x % 8)]) << x << "," << y;
    }
}
