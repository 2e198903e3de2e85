// The TIFF module (VXTIFFNC.8BI) reader through the test host: files written
// by ImageMagick and libtiff's tools at test time, and files built here for
// what no tool writes.

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/frame/plugin_frame.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/plugin_test_support.h"
#include "plugins/tests/tiff_files.h"

namespace tiff_tests {

using namespace tiff_files;

// Drives one plug-in module through the host's read, write and options phases and checks error
// codes, samples, selector sequences, message boxes and leftover buffers. Input files come either
// from command-line peers, in tests that skip or shorten themselves when TiffToolsPresent is
// false, or from TiffBuilder, which starts from GreyFields and lets SetField or DropField change
// single tags. Written files are read back by the same module and then, where the tools exist,
// decoded and compared by the peers. Within a test, runs share one plugin_, so options and module
// state carry from one run to the next, and several tests depend on that order.
class TiffModule : public RTiffModuleTest {
protected:
    TiffModule() : RTiffModuleTest("VXTIFFNC.8BI") {}
};

// ---- What the peers write, Kestrin reads --------------------------------------------------------

TEST_F(TiffModule, ReadsWhatImageMagickAndTiffcpWrite) {
    // Without the peers the test is skipped rather than failed; tests that build their files by
    // hand still run on such a machine.
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    // The odd sizes are useful: 23 pixels at 1 bit take 3 bytes with one bit unused, at 4 bits
    // they take 12 bytes with half a byte unused, and 17 rows do not divide by 3.
    const std::string source = Source(23, 17, 34);
    struct Kind {
        const char* options;
        const char* map;
        std::int16_t mode;
    };
    // The map decides what ImageMagick prints, and it has to yield as many samples a pixel as
    // SamplesOf does for the mode. Palette images therefore use rgb, since SamplesOf looks the
    // indices up in the colour tables, and the alpha image stays in RGB mode with its fourth plane
    // compared through rgba.
    const Kind kinds[] = {
        {"-type TrueColor", "rgb", kFormatModeRGB},
        {"-type TrueColorAlpha", "rgba", kFormatModeRGB},
        {"-type Grayscale", "gray", kFormatModeGrayscale},
        {"-type Grayscale -depth 4", "gray", kFormatModeGrayscale},
        {"-type Palette", "rgb", kFormatModeIndexed},
        {"-type Palette -depth 4 -colors 16", "rgb", kFormatModeIndexed},
        {"-colorspace CMYK", "cmyk", kFormatModeCMYK},
        {"-monochrome -depth 1", "gray", kFormatModeBitmap},
    };
    // Both byte orders, plain and PackBits, with different strip heights: -r 3 cuts the 17 rows
    // into five strips of 3 and a last one of 2, and -r 1 makes 17 strips.
    const char* copies[] = {"-L -c none", "-B -c none", "-L -c packbits", "-B -c packbits -r 3", "-L -c none -r 1"};
    for (const Kind& kind : kinds) {
        // ImageMagick only settles the kind of pixel here; the byte order, compression and strips
        // under test come from the tiffcp step that follows.
        Run(std::string("/usr/bin/convert-im6.q16 '") + source + "' " + kind.options + " -compress none '" +
            Path("im.tif") + "'");
        for (const char* copy : copies) {
            Run("/usr/bin/tiffcp " + std::string(copy) + " '" + Path("im.tif") + "' '" + Path("copy.tif") + "'");
            ExpectReadsLikeImageMagick(Path("copy.tif"), kind.map, kind.mode, std::string(kind.options) + " " + copy);
        }
    }
}

// Changes only tags, not pixel data, and checks that the reader's output follows them: a swapped
// photometric inverts a bitmap, and orientation 4 turns the rows over.
TEST_F(TiffModule, TheOtherBilevelPhotometricAndOrientationFour) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    const std::string source = Source(21, 11, 5);
    Run("/usr/bin/convert-im6.q16 '" + source + "' -monochrome -depth 1 -compress none '" + Path("mono.tif") + "'");
    const RHostReport before = Read(Path("mono.tif"));
    ASSERT_EQ(before.error, 0);
    // Which photometric ImageMagick picks is not assumed. tiffinfo names it, and tag 262 is then
    // set to the other one: 1 (black is zero) if the file said min-is-white, otherwise 0.
    const Bytes photometric = CommandOutput("/usr/bin/tiffinfo '" + Path("mono.tif") + "' 2>/dev/null");
    const bool minIsWhite = std::string(photometric.begin(), photometric.end()).find("min-is-white") != std::string::npos;
    Run("/usr/bin/tiffset -s 262 " + std::string(minIsWhite ? "1" : "0") + " '" + Path("mono.tif") + "'");
    const RHostReport after = Read(Path("mono.tif"));
    ASSERT_EQ(after.error, 0);
    ASSERT_EQ(after.image.samples.size(), before.image.samples.size());
    // Bitmap samples are held one to a byte as 0 or 1, so 1 minus the old value is the inverse.
    for (std::size_t i = 0; i < after.image.samples.size(); ++i)
        ASSERT_EQ(after.image.samples[i], 1 - before.image.samples[i]) << i;

    // Rows stored upside down and marked orientation 4 read as the source.
    for (const char* strips : {"-r 4", "-r 1", ""}) {
        // The upright file takes the same conversion as the flipped one apart from -flip, so any
        // difference in the samples comes from the row order alone.
        Run("/usr/bin/convert-im6.q16 '" + source + "' -type TrueColor -compress none '" + Path("up.tif") + "'");
        const RHostReport upright = Read(Path("up.tif"));
        Run("/usr/bin/convert-im6.q16 '" + source + "' -flip -type TrueColor -compress none '" + Path("flip.tif") + "'");
        // With -r 4 the 11 rows fall into strips of 4, 4 and 3. The short last strip then holds
        // the top of the picture, which a reader placing rows from the bottom up must allow for.
        Run("/usr/bin/tiffcp " + std::string(strips) + " '" + Path("flip.tif") + "' '" + Path("down.tif") + "'");
        // Orientation 4 says that the first stored row is the bottom one and columns still run
        // left to right, which is exactly what -flip produced. The tag is set after tiffcp so that
        // the copy cannot alter it.
        Run("/usr/bin/tiffset -s 274 4 '" + Path("down.tif") + "'");
        const RHostReport down = Read(Path("down.tif"));
        ASSERT_EQ(down.error, 0) << strips;
        EXPECT_EQ(down.image.samples, upright.image.samples) << strips;
    }
}

TEST_F(TiffModule, LzwAndCcittFilesAreRefusedWithTheirMessage) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    const std::string source = Source(9, 9, 3);
    Run("/usr/bin/convert-im6.q16 '" + source + "' -compress LZW '" + Path("lzw.tif") + "'");
    RHostReport read = Read(Path("lzw.tif"));
    EXPECT_EQ(read.error, 16385);
    // The list ends at 2, so the refusal came in the start call, before a strip was asked for; a
    // refusal during strip reading would show a 3 as well.
    EXPECT_EQ(read.selectors, (std::vector<std::int16_t>{1, 2}));
    ASSERT_EQ(read.messageBoxes.size(), 1u);
    EXPECT_EQ(read.messageBoxes[0].text, "Unsupported compression type");
    EXPECT_EQ(read.messageBoxes[0].caption, "Windows TIFF File Format");
    // Group 4 (compression 4) is refused at validation too.
    Run("/usr/bin/convert-im6.q16 '" + source + "' -monochrome -compress Group4 '" + Path("g4.tif") + "'");
    read = Read(Path("g4.tif"));
    EXPECT_EQ(read.error, 16385);
    EXPECT_EQ(read.selectors, (std::vector<std::int16_t>{1, 2}));
}

TEST_F(TiffModule, ACcittStripIsRefusedWhenItIsRead) {
    // Compression 2, which no common tool writes: start passes, the first strip refuses.
    auto fields = GreyFields(8, 1);
    // At 1 bit a sample the 8 × 1 image needs a single byte, so the byte count below drops from 8
    // to 1 to match.
    SetField(fields, {258, 3, {1}});
    SetField(fields, {259, 3, {2}});
    SetField(fields, {279, 4, {1}});
    // Build pads the one data byte to an even length, which puts the directory at 10.
    const RHostReport read = Read(File("ccitt.tif", TiffBuilder(false).Build(fields, {0x55})));
    EXPECT_EQ(read.error, 16385);
    EXPECT_EQ(read.selectors, (std::vector<std::int16_t>{1, 2, 3}));
    // The failure comes after a successful start, so this checks that what start allocated is
    // released on that path too.
    EXPECT_EQ(read.buffersLeft, 0u);
    ASSERT_EQ(read.messageBoxes.size(), 1u);
    EXPECT_EQ(read.messageBoxes[0].text, "Unsupported compression type");
}

// ---- Files no peer writes ------------------------------------------------------------------------

TEST_F(TiffModule, BothByteOrdersReadAlike) {
    for (bool big : {false, true}) {
        auto fields = GreyFields(5, 3);
        // Resolutions are read as 16.16 fixed point: 300/1 gives 300 << 16, and 150/2 below must
        // be divided to give 75 << 16. An 8-byte RATIONAL does not fit the value field, so its
        // offset is read in the file's byte order as well.
        SetField(fields, {282, 5, {300, 1}});
        SetField(fields, {283, 5, {150, 2}});
        const RHostReport read = Read(File("order.tif", TiffBuilder(big).Build(fields, Ramp(15))));
        ASSERT_EQ(read.error, 0) << big;
        EXPECT_EQ(read.image.samples, Ramp(15)) << big;
        EXPECT_EQ(read.image.hRes, 300 << 16);
        EXPECT_EQ(read.image.vRes, 75 << 16);
    }
    // Two SHORTs in the value field of a big-endian file: its first two bytes, then the next two.
    auto fields = GreyFields(4, 2);
    // The two offsets take exactly 4 bytes and stay in the directory entry as 00 08 00 0C. Read as
    // one LONG they would be 524,300 instead of 8 and 12. Each strip is one row of 4 bytes.
    SetField(fields, {273, 3, {8, 12}});
    SetField(fields, {278, 3, {1}});
    SetField(fields, {279, 3, {4, 4}});
    const RHostReport read = Read(File("shorts.tif", TiffBuilder(true).Build(fields, Ramp(8))));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, Ramp(8));
}

TEST_F(TiffModule, ResolutionsInCentimetresAndWithoutDenominator) {
    struct Case {
        std::uint32_t unit;
        std::uint32_t numerator;
        std::uint32_t denominator;
        std::int32_t expected;
    };
    // In centimetres the value is multiplied by 2.54: 118 × 2.54 = 299.72, times 65,536 is
    // 19,642,449.92, and the fraction is cut off, not rounded. The last two cases have no usable
    // quotient and fall back to 72.
    const Case cases[] = {
        {3, 118, 1, 19642449},  // 299.72 dots per inch
        {2, 72, 1, 72 << 16},
        {2, 72, 0, 72 << 16},   // no quotient: 72
        {2, 0x40000000, 100, 72 << 16},  // the denominator shifts to nothing: 72
    };
    for (const Case& c : cases) {
        auto fields = GreyFields(2, 2);
        SetField(fields, {282, 5, {c.numerator, c.denominator}});
        // Tag 296 holds the unit: 2 is the inch, 3 the centimetre. GreyFields has neither this tag
        // nor 282, so SetField appends them and sorts the list back into tag order.
        SetField(fields, {296, 3, {c.unit}});
        const RHostReport read = Read(File("dpi.tif", TiffBuilder(false).Build(fields, Ramp(4))));
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(read.image.hRes, c.expected) << c.numerator << "/" << c.denominator;
    }
}

TEST_F(TiffModule, PredictorTwoSumsEachRowAndEachSample) {
    // Grey: 3 × 2 differences.
    auto grey = GreyFields(3, 2);
    SetField(grey, {317, 3, {2}});
    RHostReport read = Read(File("grey.tif", TiffBuilder(false).Build(grey, {10, 1, 1, 200, 60, 1})));
    ASSERT_EQ(read.error, 0);
    // Sums wrap at 8 bits and start afresh with each row: 200 + 60 = 260 becomes 4, then 4 + 1 =
    // 5. Carrying the first row's 12 over would have made the second row begin at 212.
    EXPECT_EQ(read.image.samples, (Bytes{10, 11, 12, 200, 4, 5}));
    // RGB: each sample sums with its own.
    std::vector<TiffField> rgb = {{256, 3, {2}}, {257, 3, {1}}, {258, 3, {8, 8, 8}}, {259, 3, {1}},
                                  {262, 3, {2}}, {273, 4, {8}}, {277, 3, {3}},        {317, 3, {2}}};
    // The stored pixels are (10, 20, 30) and the differences (1, 2, 3), so red gives 10 and 11,
    // green 20 and 22, blue 30 and 33. Summing neighbouring bytes instead would mix the colours.
    read = Read(File("rgb.tif", TiffBuilder(true).Build(rgb, {10, 20, 30, 1, 2, 3})));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{10, 11, 20, 22, 30, 33}));  // planes one after another
}

TEST_F(TiffModule, OneStripWithoutRowsPerStripAndLimitsWithoutByteCounts) {
    auto fields = GreyFields(4, 5);
    // With no RowsPerStrip the whole height is one strip, and with no StripByteCounts the reader
    // has to work out the 20 bytes from the image's own size.
    DropField(fields, 278);
    DropField(fields, 279);
    const RHostReport read = Read(File("plain.tif", TiffBuilder(false).Build(fields, Ramp(20))));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, Ramp(20));
    // One strip still takes two 3 calls: the continue call comes once more than there are strips,
    // just as 67 strips take 68 in the thousand-row test.
    EXPECT_EQ(read.selectors, (std::vector<std::int16_t>{1, 2, 3, 3, 4}));
}

TEST_F(TiffModule, ImageResourcesAndPalettes) {
    auto fields = GreyFields(2, 1);
    const Bytes resources = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 0, 0x96, 0, 0, 0, 1, 0, 1,
                             0, 0x96, 0, 0, 0, 1, 0, 1};
    // The 28 bytes exceed the 4-byte value field, so Build places them after the directory. The
    // fields hold no resolution tag, so the 150 checked below can only come from these resources.
    SetField(fields, {34377, 1, std::vector<std::uint32_t>(resources.begin(), resources.end())});
    RHostReport read = Read(File("rsrc.tif", TiffBuilder(false).Build(fields, {1, 2})));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.imageResources, resources);
    EXPECT_EQ(read.image.hRes, 150 << 16);  // the host takes 1005's resolution

    // A 4-bit palette: 3 × 16 values, their high bytes the tables.
    auto palette = GreyFields(2, 1);
    SetField(palette, {258, 3, {4}});
    SetField(palette, {262, 3, {3}});
    SetField(palette, {279, 4, {1}});
    // A TIFF colour map lists all reds, then all greens, then all blues, so with 16 colours entry
    // n is at n, 16 + n and 32 + n. The largest value, 47,000, still fits a SHORT.
    std::vector<std::uint32_t> map(48);
    for (int i = 0; i < 48; ++i) map[i] = static_cast<std::uint32_t>(i * 1000);
    SetField(palette, {320, 3, map});
    // Two 4-bit pixels share the byte, high half first: 0x1F is index 1, then index 15.
    read = Read(File("pal4.tif", TiffBuilder(true).Build(palette, {0x1F})));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.mode, kFormatModeIndexed);
    EXPECT_EQ(read.image.samples, (Bytes{1, 15}));
    // The high byte of 15,000 is 58; green 1 is entry 17, giving 66, and blue 15 is entry 47,
    // giving 183. Wrong strides through the map would show up here.
    EXPECT_EQ(read.image.red[15], (15 * 1000) >> 8);
    EXPECT_EQ(read.image.green[1], (17 * 1000) >> 8);
    EXPECT_EQ(read.image.blue[15], (47 * 1000) >> 8);
    // The same map with 8 bits a sample is the wrong size.
    SetField(palette, {258, 3, {8}});
    // At 8 bits a map needs 3 × 256 = 768 values, and this one has 48.
    read = Read(File("pal8.tif", TiffBuilder(true).Build(palette, {0x1F})));
    EXPECT_EQ(read.error, 16389);
}

TEST_F(TiffModule, APackBitsStripThatEndsEarlyLeavesItsRowsClear) {
    // 4 × 4 in two PackBits strips of two rows. Strip 0 at 8: a literal of
    // 4 (1 2 3 4) and a run of 4 nines. Strip 1 at 16: a run of 4 sevens, and
    // the file ends where its next count byte would be.
    auto fields = GreyFields(4, 4);
    SetField(fields, {259, 3, {32773}});
    SetField(fields, {278, 3, {2}});
    // A count byte of 3 means 4 literal bytes follow, and 0xFD, which is -3, means the next byte
    // repeats 4 times. 0x80 is a no-op that fills the strip to an even length; the byte count of 7
    // leaves it out.
    const Bytes strip0 = {3, 1, 2, 3, 4, 0xFD, 9, 0x80};
    // The second offset is 0 for now because the file's length is not known until it has been
    // built once.
    SetField(fields, {273, 4, {8, 0}});
    SetField(fields, {279, 4, {7, 3}});
    // The length does not depend on the offset's value, so the second build has the same size. The
    // directory is at 16, its nine entries take 114 bytes and the two arrays 16, so strip 1 goes
    // at 146, right behind them.
    const std::size_t end = TiffBuilder(false).Build(fields, strip0).size();
    SetField(fields, {273, 4, {8, static_cast<std::uint32_t>(end)}});
    Bytes file = TiffBuilder(false).Build(fields, strip0);
    // Strip 1 claims 3 bytes but only these 2 exist. The run fills its first row; the second row
    // has no data and is expected as zeros, without an error.
    file.insert(file.end(), {0xFD, 7});
    const RHostReport read = Read(File("early.tif", file));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{1, 2, 3, 4, 9, 9, 9, 9, 7, 7, 7, 7, 0, 0, 0, 0}));
}

// ---- Faults ---------------------------------------------------------------------------------------

TEST_F(TiffModule, RefusesWhatTheFileCannotHold) {
    struct Case {
        const char* what;
        std::vector<TiffField> fields;
        std::int16_t error;
        std::int64_t ifd = -1;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh, readable 4 × 2 grey image and changes only what its name
    // says, so the error can be put down to that change. The parameter is auto because each lambda
    // has its own type.
    auto add = [&](const char* what, auto change, std::int16_t error) {
        auto fields = GreyFields(4, 2);
        change(fields);
        cases.push_back({what, fields, error});
    };
    add("width 0", [](auto& f) { SetField(f, {256, 3, {0}}); }, 16390);
    // The width must be a LONG here: written as a SHORT, 70,000 would lose its high bits and
    // become 4,464.
    add("width 70,000", [](auto& f) { SetField(f, {256, 4, {70000}}); }, 16390);
    // One more than the largest signed 16-bit number, which is the type the image's rows and
    // columns are kept in.
    add("length 32,768", [](auto& f) { SetField(f, {257, 4, {32768}}); }, 16390);
    // The value 4 is right, so only the field's type can be the reason for refusal.
    add("width as BYTE", [](auto& f) { SetField(f, {256, 1, {4}}); }, 16390);
    add("17 samples", [](auto& f) { SetField(f, {277, 3, {17}}); }, 16389);
    add("bits for 1 of 3 samples",
        [](auto& f) { SetField(f, {277, 3, {3}}); SetField(f, {262, 3, {2}}); }, 16390);
    // One row a strip needs two strips, and both offsets are given, but only one byte count.
    add("fewer byte counts than offsets",
        [](auto& f) { SetField(f, {278, 3, {1}}); SetField(f, {273, 4, {8, 12}}); SetField(f, {279, 4, {4}}); },
        16390);
    // Two rows at one row a strip need two offsets; GreyFields gives one.
    add("too few strips for the rows", [](auto& f) { SetField(f, {278, 3, {1}}); }, 16390);
    add("separate planes", [](auto& f) { SetField(f, {277, 3, {3}}); SetField(f, {258, 3, {8, 8, 8}});
                                          SetField(f, {262, 3, {2}}); SetField(f, {284, 3, {2}}); }, 16390);
    // When a field has an explicit offset, Build writes the given count and offset and drops the
    // values, so the entry points to where the file has nothing.
    add("strip offsets past the end", [](auto& f) { SetField(f, {273, 4, {8, 8, 8}, 3, 100000}); }, 16390);
    add("a colour map past the end", [](auto& f) { SetField(f, {320, 3, {1}, 768, 5000}); }, 16390);
    add("a resolution past the end", [](auto& f) { SetField(f, {282, 5, {}, 1, 90000}); }, 16390);
    // Offset 40 lies inside the 142-byte file, so checking the start alone would let this through;
    // it is offset plus count that passes the end.
    add("resources past the end", [](auto& f) { SetField(f, {34377, 1, {}, 100000, 40}); }, 16390);
    // A missing width gives another code than a width of 0: 16389 against 16390.
    add("no width", [](auto& f) { DropField(f, 256); }, 16389);
    add("LZW", [](auto& f) { SetField(f, {259, 3, {5}}); }, 16385);
    add("compression 7", [](auto& f) { SetField(f, {259, 3, {7}}); }, 16386);
    add("photometric 6", [](auto& f) { SetField(f, {262, 3, {6}}); }, 16391);
    add("predictor 3", [](auto& f) { SetField(f, {317, 3, {3}}); }, 16392);
    add("grey of 2 bits", [](auto& f) { SetField(f, {258, 3, {2}}); }, 16393);
    for (const Case& c : cases) {
        const RHostReport read = Read(File("bad.tif", TiffBuilder(false).Build(c.fields, Ramp(8))));
        EXPECT_EQ(read.error, c.error) << c.what;
        ASSERT_EQ(read.messageBoxes.size(), 1u) << c.what;
        // These refusals happen in the start call, before any strip is read.
        EXPECT_EQ(read.selectors, (std::vector<std::int16_t>{1, 2})) << c.what;
    }
    // A directory past the end, a header cut short, and no TIFF at all.
    EXPECT_EQ(Read(File("bad.tif", TiffBuilder(true).Build(GreyFields(4, 2), Ramp(8), 5000))).error, 16389);
    // Three bytes cannot hold the 8-byte header, though they begin like a valid one.
    EXPECT_EQ(Read(File("bad.tif", Bytes{'I', 'I', 42})).error, 16389);
    EXPECT_EQ(Read(File("bad.tif", Bytes(64, 'x'))).error, 16389);
    // A strip cut short.
    Bytes cut = TiffBuilder(false).Build(GreyFields(4, 2), Ramp(8));
    auto fields = GreyFields(4, 2);
    // The offset points 4 bytes before the end while the strip needs 8. Changing an offset does
    // not change the file's size, so the length measured on the first build still holds.
    SetField(fields, {273, 4, {static_cast<std::uint32_t>(cut.size() - 4)}});
    EXPECT_EQ(Read(File("bad.tif", TiffBuilder(false).Build(fields, Ramp(8)))).error, 16394);
}

TEST_F(TiffModule, WritesWhatItReadsBackInBothByteOrders) {
    struct Case {
        const char* what;
        RTestImage image;
    };
    // Thirteen bitmap columns leave 3 unused bits at each row's end, and the five-plane image
    // checks channels beyond the colours. The differing seeds give each image its own samples.
    const Case cases[] = {
        {"bitmap", WriterImage(kFormatModeBitmap, 9, 13, 1, 1)},
        {"grey", WriterImage(kFormatModeGrayscale, 7, 11, 1, 2)},
        {"indexed", WriterImage(kFormatModeIndexed, 6, 5, 1, 3)},
        {"RGB", WriterImage(kFormatModeRGB, 5, 7, 3, 4)},
        {"RGB and two extra channels", WriterImage(kFormatModeRGB, 4, 3, 5, 5)},
        {"one row", WriterImage(kFormatModeRGB, 1, 4, 3, 6)},
    };
    for (std::uint8_t order : {0, 1}) {
        for (const Case& c : cases) {
            // The options are set anew before each write, because the order byte is what this
            // write is to follow.
            WriteInByteOrder(order);
            const RHostReport written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, c.image, Path("out.tif"));
            ASSERT_EQ(written.error, 0) << c.what;
            ASSERT_GE(written.file.size(), 8u);
            EXPECT_EQ(written.file[0], order ? 'M' : 'I') << c.what;
            const RHostReport read = Read(Path("out.tif"));
            ASSERT_EQ(read.error, 0) << c.what;
            EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
            EXPECT_EQ(read.image.samples, c.image.samples) << c.what;
            EXPECT_EQ(read.image.hRes, 300 << 16) << c.what;
            EXPECT_EQ(read.image.vRes, 150 << 16) << c.what;
            if (c.image.mode == kFormatModeIndexed) {
                EXPECT_EQ(std::memcmp(read.image.green, c.image.green, 256), 0);
            }
            // The round trip above needs only the module, so it runs on every machine; just the
            // peers' part of the loop is left out.
            if (!TiffToolsPresent()) continue;
            const Bytes dump = CommandOutput("/usr/bin/tiffdump '" + Path("out.tif") + "'");
            const std::string text(dump.begin(), dump.end());
            EXPECT_NE(text.find("ImageWidth (256) SHORT (3) 1<" + std::to_string(c.image.columns) + ">"),
                      std::string::npos) << text;
            EXPECT_TRUE(EvenOffsets(text)) << text;
            // Five planes in RGB mode leave two extra samples, marked 1 (associated alpha) and 2
            // (unassociated alpha).
            if (c.image.planes == 5) {
                EXPECT_NE(text.find("ExtraSamples (338) SHORT (3) 2<1 2>"), std::string::npos) << text;
            }
            EXPECT_EQ(std::system(("/usr/bin/tiffinfo '" + Path("out.tif") + "' > /dev/null 2>&1").c_str()), 0);
            if (c.image.mode == kFormatModeRGB && c.image.planes == 3) {
                // ImageMagick reads the same samples.
                EXPECT_EQ(ImageMagickSamples(Path("out.tif"), "rgb"), SamplesOf(c.image, "rgb")) << c.what;
            }
        }
    }
}

TEST_F(TiffModule, StripsOfAThousandRowsAndOfVeryWideRows) {
    // 1000 × 1000 RGB: 49,152 / 3,000 = 16, less one: 15 rows a strip, 67 strips.
    const RTestImage big = WriterImage(kFormatModeRGB, 1000, 1000, 3, 7);
    RHostReport written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, big, Path("big.tif"));
    ASSERT_EQ(written.error, 0);
    // The 15 counted here is the selector of the write's strip call, not the 15 rows of a strip.
    // 66 strips hold 990 rows and the last one the remaining 10, making 67 calls.
    EXPECT_EQ(std::count(written.selectors.begin(), written.selectors.end(), 15), 67);
    RHostReport read = Read(Path("big.tif"));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, big.samples);
    EXPECT_EQ(std::count(read.selectors.begin(), read.selectors.end(), 3), 68);
    if (TiffToolsPresent()) {
        // tiffcp's copy of the same samples compares equal.
        ASSERT_EQ(std::system(("/usr/bin/tiffcp -c none -r 15 '" + Path("big.tif") + "' '" + Path("cp.tif") +
                               "' 2>/dev/null").c_str()), 0);
        // tiffcmp also reports tag differences, so the copy's tags must be matched before the two
        // files are compared.
        MatchOurTags(Path("cp.tif"));
        EXPECT_EQ(TiffcmpDifferences(Path("big.tif"), Path("cp.tif")), "");
    }
    // 12,289 RGBA columns: one row is longer than 49,152 bytes.
    const RTestImage wide = WriterImage(kFormatModeRGB, 2, 12289, 4, 8);
    // A row takes 12,289 × 4 = 49,156 bytes, so 49,152 divided by it is 0, and less one is
    // negative. The strip must hold one row all the same, or the image could not be read back.
    written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, wide, Path("wide.tif"));
    ASSERT_EQ(written.error, 0);
    read = Read(Path("wide.tif"));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, wide.samples);
}

TEST_F(TiffModule, ThePeersReadTheSamplesItWrites) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    struct Case {
        const char* what;
        RTestImage image;
        const char* map;  // ImageMagick's map of the samples, or none
    };
    // With a null map ExpectPeersRead stops after libtiff's decoding: PeerCopy builds only grey,
    // RGB and RGBA sources. The 2,000-row image has rows of 36 bytes, and 49,152 / 36 = 1,365,
    // less one, gives a strip of 1,364 rows and one of 636.
    const Case cases[] = {
        {"bitmap", WriterImage(kFormatModeBitmap, 9, 13, 1, 11), nullptr},
        {"grey", WriterImage(kFormatModeGrayscale, 7, 11, 1, 12), "gray"},
        {"indexed", WriterImage(kFormatModeIndexed, 6, 5, 1, 13), nullptr},
        {"RGB", WriterImage(kFormatModeRGB, 5, 7, 3, 14), "rgb"},
        {"RGBA", WriterImage(kFormatModeRGB, 37, 29, 4, 15), "rgba"},
        {"RGB and two extra channels", WriterImage(kFormatModeRGB, 4, 3, 5, 16), nullptr},
        {"RGBA of 2,000 rows", WriterImage(kFormatModeRGB, 2000, 9, 4, 17), "rgba"},
    };
    for (std::uint8_t order : {0, 1}) {
        for (const Case& c : cases) {
            WriteInByteOrder(order);
            ASSERT_EQ(WriteImagePhase(*plugin_, RFormatPhase::kWrite, c.image, Path("ours.tif")).error, 0) << c.what;
            // The order is passed on so that tiffcp writes its copy in the same byte order as our
            // file.
            ExpectPeersRead(Path("ours.tif"), c.image, c.map, order != 0, "none", c.what);
        }
    }
}

TEST_F(TiffModule, SeparatePlanesFromTiffcp) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    const std::string source = Source(13, 7, 21);
    // RGB in three planes is refused, not read as interleaved pixels.
    Run("/usr/bin/convert-im6.q16 '" + source + "' -type TrueColor -compress none '" + Path("rgb.tif") + "'");
    Run("/usr/bin/tiffcp -p separate '" + Path("rgb.tif") + "' '" + Path("planes.tif") + "'");
    const Bytes dump = CommandOutput("/usr/bin/tiffdump '" + Path("planes.tif") + "'");
    // Makes sure that tiffcp really separated the planes; otherwise the refusal below would prove
    // nothing. A missing tag gives -1 and fails here too.
    ASSERT_EQ(DumpedValue(std::string(dump.begin(), dump.end()), "PlanarConfig (284)"), 2);
    const RHostReport planes = Read(Path("planes.tif"));
    EXPECT_EQ(planes.error, 16390);
    EXPECT_EQ(planes.selectors, (std::vector<std::int16_t>{1, 2}));
    EXPECT_EQ(planes.messageBoxes.size(), 1u);
    EXPECT_EQ(planes.buffersLeft, 0u);
    // One plane of grey is the same either way, and reads.
    Run("/usr/bin/convert-im6.q16 '" + source + "' -type Grayscale -compress none '" + Path("grey.tif") + "'");
    Run("/usr/bin/tiffcp -p separate '" + Path("grey.tif") + "' '" + Path("plane.tif") + "'");
    const RHostReport plane = Read(Path("plane.tif"));
    ASSERT_EQ(plane.error, 0);
    // Compared twice: with the module's own reading of the file before tiffcp, and then with
    // ImageMagick's reading of the copy.
    EXPECT_EQ(plane.image.samples, Read(Path("grey.tif")).image.samples);
    EXPECT_EQ(SamplesOf(plane.image, "gray"), ImageMagickSamples(Path("plane.tif"), "gray"));
}

TEST_F(TiffModule, RefusesWhatItCannotWrite) {
    EXPECT_EQ(WriteImagePhase(*plugin_, RFormatPhase::kWrite, WriterImage(kFormatModeCMYK, 2, 2, 4, 1), Path("c.tif")).error,
              kFormatResultBadParameters);
    // 16,385 is a column count here, one past 16,384, and has nothing to do with the equal error
    // code of the read tests.
    const RHostReport wide = WriteImagePhase(*plugin_, RFormatPhase::kWrite, WriterImage(kFormatModeRGB, 1, 16385, 3, 1), Path("w.tif"));
    EXPECT_EQ(wide.error, 1099);
    // Unlike the faults found while reading, this one is returned without a message box.
    EXPECT_TRUE(wide.messageBoxes.empty());
    EXPECT_EQ(wide.buffersLeft, 0u);
}

TEST_F(TiffModule, AnOddStripCountsItsDataNotItsPad) {
    // 3 × 3 grey: strips of 3 bytes, so each is padded to an even start.
    const RTestImage grey = WriterImage(kFormatModeGrayscale, 3, 3, 1, 9);
    // The write is checked before the skip, so it is tested even where tiffdump is missing.
    ASSERT_EQ(WriteImagePhase(*plugin_, RFormatPhase::kWrite, grey, Path("odd.tif")).error, 0);
    if (!TiffToolsPresent()) GTEST_SKIP() << "libtiff-tools is not installed";
    const Bytes dump = CommandOutput("/usr/bin/tiffdump '" + Path("odd.tif") + "'");
    const std::string text(dump.begin(), dump.end());
    // All 9 samples lie in one strip; a count that took in the pad byte would show 10.
    EXPECT_NE(text.find("StripByteCounts (279) LONG (4) 1<9>"), std::string::npos) << text;
}

TEST_F(TiffModule, ARunAfterOneTheHostEndedFreesNothingTwice) {
    // The host refuses 20,000 columns after start: the module's blocks go
    // with that run. The next read fails in its start and releases only its own.
    auto wide = GreyFields(20000, 1);
    const RHostReport refused = Read(File("wide.tif", TiffBuilder(false).Build(wide, Bytes(20000, 1))));
    // The code is the host's own -1, not one of the module's numbers, so the module was not the
    // one to stop.
    EXPECT_EQ(refused.error, -1);
    // Blocks from start are still held, which confirms that the run was cut off before the module
    // released them.
    EXPECT_GT(refused.buffersLeft, 0u);
    // The same plugin_ is used again, so pointers kept from the cut-off run would be freed here a
    // second time if the failing start did not begin with its own state.
    EXPECT_EQ(Read(File("bad.tif", Bytes(64, 'x'))).error, 16389);
    EXPECT_EQ(WriteImagePhase(*plugin_, RFormatPhase::kWrite, WriterImage(kFormatModeCMYK, 2, 2, 4, 1), Path("c.tif")).error,
              kFormatResultBadParameters);
}

// ---- The options dialog ---------------------------------------------------------------------------

TEST_F(TiffModule, TheOptionsDialogChoosesTheByteOrder) {
    RTestImage image;
    image.rows = image.columns = 2;
    image.Allocate();
    struct Case {
        std::vector<int> clicks;
        int selected;  // the button of byte 0 going in
        std::int16_t error;
        std::uint8_t stored;
    };
    // The dialog is centred when it opens, so the screen size has to be set first; with 800 × 600
    // the expected corner is (234, 244).
    WinTestSetScreenSize(800, 600);
    // The options the plug-in record keeps go into the next run.
    const Case cases[] = {{{103, IDOK}, 102, 0, 1}, {{102, IDOK}, 103, 0, 0}, {{IDOK}, 102, 0, 0},
                          {{103, IDCANCEL}, 102, 1, 0}};
    // The order of the cases matters, since each dialog opens with what the last one stored: 103
    // stores 1, so the second opens on 103 and stores 0, and the third keeps 0. The fourth clicks
    // 103 but cancels, which returns 1 and leaves the stored 0 alone.
    for (const Case& c : cases) {
        // Clearing the record first lets the check below count exactly the one dialog of this run.
        WinTestClearDialogs();
        // The clicks are queued beforehand because the dialog opens and closes within the call
        // that follows.
        WinTestScriptDialog(c.clicks);
        const RHostReport report = WriteImagePhase(*plugin_, RFormatPhase::kOptions, image, "");
        EXPECT_EQ(report.error, c.error);
        ASSERT_EQ(WinTestDialogs().size(), 1u);
        const WinTestDialogRecord& dialog = WinTestDialogs()[0];
        EXPECT_EQ(dialog.caption, "TIFF Options");
        // 166 × 56 units: 332 × 112 pixels, centred.
        EXPECT_EQ(dialog.rect.left, (800 - 332) / 2);
        EXPECT_EQ(dialog.rect.top, (600 - 112) / 2);
        // The buttons are compared with the choice going in, not with the clicks: the stored
        // option must select its button and give it the focus.
        for (int radio : {102, 103}) {
            EXPECT_EQ(dialog.Control(radio)->checked, radio == c.selected) << radio;
            EXPECT_EQ(dialog.Control(radio)->focused, radio == c.selected) << radio;
        }
        ASSERT_NE(plugin_->Options(), nullptr);
        EXPECT_EQ((*plugin_->Options())[0], c.stored);
        // After OK the other two option bytes must be 0; after a cancel only byte 0 is checked.
        if (!c.error) {
            EXPECT_EQ((*plugin_->Options())[1], 0);
            EXPECT_EQ((*plugin_->Options())[2], 0);
        }
    }
    WinTestSetScreenSize(1024, 768);
}

}  // namespace tiff_tests
