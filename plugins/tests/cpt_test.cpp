// The PhotoPaint module (VXCPT.8BI): the TIFF sources with LZW strips, read
// and written through the test host; libtiff's tools and ImageMagick at test
// time on both sides; hand-made LZW strips for what no tool writes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/frame/plugin_frame.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/plugin_test_support.h"
#include "plugins/tests/tiff_files.h"

namespace cpt_tests {

using namespace tiff_files;

// ---- LZW codes written and read by the tests' own hand -------------------------------------

// Codes of 9 bits, most significant bit first, the last byte padded with 0.
Bytes NineBitCodes(std::initializer_list<unsigned> codes) {
    Bytes bytes;
    std::uint32_t bits = 0;
    int held = 0;
    for (unsigned code : codes) {
        bits = bits << 9 | code;
        held += 9;
        while (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    if (held) bytes.push_back(static_cast<std::uint8_t>(bits << (8 - held)));
    return bytes;
}

// The codes of a strip as a reader takes them: the width grows when the
// reader's next free code reaches 2^width - 1 (one entry behind the writer's);
// a clear starts again at 9 bits. Up to the end code or the last whole code.
std::vector<unsigned> ReadCodes(const Bytes& strip) {
    std::vector<unsigned> codes;
    std::uint64_t bits = 0;
    int held = 0;
    std::size_t at = 0;
    int width = 9;
    unsigned next = 258;
    bool afterClear = true;
    for (;;) {
        while (held < width && at < strip.size()) {
            bits = bits << 8 | strip[at++];
            held += 8;
        }
        if (held < width) return codes;
        held -= width;
        const unsigned code = static_cast<unsigned>(bits >> held) & ((1u << width) - 1);
        codes.push_back(code);
        if (code == 257) return codes;
        if (code == 256) {
            width = 9;
            next = 258;
            afterClear = true;
            continue;
        }
        if (!afterClear && ++next == (1u << width) - 1 && width < 12) ++width;
        afterClear = false;
    }
}

// The value of a one-value tag in a file's first directory, or -1.
long TagValue(const Bytes& file, std::uint16_t tag) {
    if (file.size() < 8) return -1;
    const bool big = file[0] == 'M';
    auto get16 = [&](std::size_t at) { return big ? file[at] << 8 | file[at + 1] : file[at + 1] << 8 | file[at]; };
    auto get32 = [&](std::size_t at) {
        return static_cast<long>(static_cast<std::uint32_t>(get16(big ? at : at + 2)) << 16 |
                                 static_cast<std::uint32_t>(get16(big ? at + 2 : at)));
    };
    const std::size_t directory = static_cast<std::size_t>(get32(4));
    if (directory + 2 > file.size()) return -1;
    const int entries = get16(directory);
    for (int i = 0; i < entries && directory + 14 + 12 * i <= file.size(); ++i) {
        const std::size_t entry = directory + 2 + 12 * static_cast<std::size_t>(i);
        if (get16(entry) != tag) continue;
        return get16(entry + 2) == 3 ? get16(entry + 8) : get32(entry + 8);
    }
    return -1;
}

class CptModule : public RTiffModuleTest {
protected:
    CptModule() : RTiffModuleTest("VXCPT.8BI") {}
    // The options the next write takes: byte order and LZW.
    void WriteWith(std::uint8_t bigEndian, std::uint8_t lzw) {
        FormatHandle options = NewHostHandle(3);
        (*options)[0] = static_cast<char>(bigEndian);
        (*options)[1] = static_cast<char>(lzw);
        plugin_->NoteHandle(options, true);
        plugin_->Options() = options;
    }
    // A 4-column 8-bit grey file of `rows` rows, two rows a strip, whose
    // strips are the given LZW bytes.
    std::string LzwFile(int rows, const std::vector<Bytes>& strips) {
        auto fields = GreyFields(4, static_cast<std::uint32_t>(rows));
        SetField(fields, {259, 3, {5}});
        SetField(fields, {278, 3, {2}});
        std::vector<std::uint32_t> offsets, counts;
        Bytes data;
        for (const Bytes& strip : strips) {
            offsets.push_back(static_cast<std::uint32_t>(8 + data.size()));
            counts.push_back(static_cast<std::uint32_t>(strip.size()));
            data.insert(data.end(), strip.begin(), strip.end());
        }
        SetField(fields, {273, 4, offsets});
        SetField(fields, {279, 4, counts});
        return File("hand.cpt", TiffBuilder(false).Build(fields, data));
    }
};

// ---- The differences from the TIFF module ------------------------------------------------------

TEST_F(CptModule, CarriesItsResourcesAndShowsNoOptions) {
    HMODULE module = plugin_->Module();
    HRSRC pimi = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(pimi, nullptr);
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, pimi)));
    const Bytes info(bytes, bytes + SizeofResource(module, pimi));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 2)), "PhotoPaint (VX)");
    EXPECT_EQ(std::string(info.end() - 12, info.end()), "FsB8MIB8CPT ");
    char text[256];
    const std::pair<UINT, const char*> strings[] = {
        {2, "PhotoPaint File Format\\"},
        {3, "Do you want to compress the image?"},
        {16387, "LZW Compressed image data corrupted"},
    };
    for (const auto& [id, expected] : strings) {
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, expected);
    }
    // The options dialog is carried, with its LZW check box.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(16001), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* dialog = static_cast<const WinDialogTemplate*>(LockResource(LoadResource(module, found)));
    EXPECT_STREQ(dialog->caption, "PhotoPaint Options");
    bool lzwBox = false;
    for (UINT i = 0; i < dialog->count; ++i)
        lzwBox |= dialog->items[i].id == 104 && std::string(dialog->items[i].text) == "&LZW Compression";
    EXPECT_TRUE(lzwBox);

    // ... and never shown: options start does nothing, and keeps no options.
    RTestImage image;
    image.rows = image.columns = 2;
    image.Allocate();
    WinTestClearDialogs();
    const RHostReport options = WriteImagePhase(*plugin_, RFormatPhase::kOptions, image, "");
    EXPECT_EQ(options.error, 0);
    EXPECT_TRUE(WinTestDialogs().empty());
    EXPECT_EQ(options.revertInfo, nullptr);
    EXPECT_EQ(plugin_->Options(), nullptr);
}

TEST_F(CptModule, RoundTripsOfSeededImages) {
    struct Case {
        const char* what;
        RTestImage image;
    };
    const Case cases[] = {
        {"bitmap", WriterImage(kFormatModeBitmap, 9, 13, 1, 1)},
        {"grey, one column", WriterImage(kFormatModeGrayscale, 300, 1, 1, 2)},
        {"RGB, one row", WriterImage(kFormatModeRGB, 1, 301, 3, 3)},
        // 48 rows a strip of 1,001 bytes: strips end anywhere inside a code.
        {"grey of 1,001 columns", WriterImage(kFormatModeGrayscale, 101, 1001, 1, 4)},
        {"indexed", WriterImage(kFormatModeIndexed, 33, 57, 1, 5)},
        {"RGBA", WriterImage(kFormatModeRGB, 70, 83, 4, 6)},
        {"RGB and two extra channels", WriterImage(kFormatModeRGB, 4, 3, 5, 7)},
    };
    // The default options (0, 1, 1) write LZW in "II" order; options byte 1
    // chooses LZW, byte 0 the order.
    struct Options {
        bool given;
        std::uint8_t bigEndian, lzw;
        char order;
        long compression;
    };
    const Options choices[] = {{false, 0, 1, 'I', 5}, {true, 1, 1, 'M', 5}, {true, 0, 0, 'I', 1}};
    for (const Options& options : choices) {
        for (const Case& c : cases) {
            if (options.given) WriteWith(options.bigEndian, options.lzw);
            const RHostReport written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, c.image, Path("out.cpt"));
            ASSERT_EQ(written.error, 0) << c.what;
            EXPECT_EQ(written.buffersLeft, 0u) << c.what;
            ASSERT_GE(written.file.size(), 8u);
            EXPECT_EQ(written.file[0], options.order) << c.what;
            EXPECT_EQ(TagValue(written.file, 259), options.compression) << c.what;
            const RHostReport read = Read(Path("out.cpt"));
            ASSERT_EQ(read.error, 0) << c.what << " " << options.compression;
            EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
            EXPECT_EQ(read.image.samples, c.image.samples) << c.what << " " << options.compression;
            EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        }
    }
}

// The first bytes of the lexicographic de Bruijn sequence of byte pairs: no
// two adjacent pairs are the same, so every code the writer emits adds an entry.
Bytes DistinctPairs(std::size_t count) {
    Bytes bytes;
    for (int a = 0; a < 256 && bytes.size() < count; ++a) {
        bytes.push_back(static_cast<std::uint8_t>(a));
        for (int b = a + 1; b < 256 && bytes.size() < count; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(a));
            if (bytes.size() < count) bytes.push_back(static_cast<std::uint8_t>(b));
        }
    }
    return bytes;
}

TEST_F(CptModule, AClearCodeFollowsCode4093) {
    // 5,000 distinct byte pairs in one strip of one row.
    RTestImage image = WriterImage(kFormatModeGrayscale, 1, 10000, 1, 1);
    image.samples = DistinctPairs(10000);
    const RHostReport written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path("pairs.cpt"));
    ASSERT_EQ(written.error, 0);
    const long offset = TagValue(written.file, 273);
    const long count = TagValue(written.file, 279);
    ASSERT_GT(offset, 0);
    ASSERT_LE(static_cast<std::size_t>(offset + count), written.file.size());
    const std::vector<unsigned> codes(ReadCodes(Bytes(written.file.begin() + offset, written.file.begin() + offset + count)));
    ASSERT_GT(codes.size(), 3840u);
    EXPECT_EQ(codes.front(), 256u);
    EXPECT_EQ(codes.back(), 257u);
    // Each of the codes 258 to 4,093 was assigned after one single byte was
    // written; the clear comes right after the code whose entry was 4,093.
    std::size_t clear = 1;
    while (clear < codes.size() && codes[clear] != 256) ++clear;
    EXPECT_EQ(clear, 1 + (4094 - 258));
    for (std::size_t i = 1; i < clear; ++i) ASSERT_LT(codes[i], 256u) << i;
    const RHostReport read = Read(Path("pairs.cpt"));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, image.samples);
}

TEST_F(CptModule, TheEndCodeTakesTheWidthTheReaderExpects) {
    // n distinct pairs write n codes of one byte; the reader's entry for the
    // last of them brings its next free code to 2^width - 1, so it takes the
    // end code one bit wider.
    for (int n : {254, 766, 1790}) {
        RTestImage image = WriterImage(kFormatModeGrayscale, 1, n, 1, 1);
        image.samples = DistinctPairs(static_cast<std::size_t>(n));
        const RHostReport written = WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path("end.cpt"));
        ASSERT_EQ(written.error, 0);
        const long offset = TagValue(written.file, 273);
        const long count = TagValue(written.file, 279);
        ASSERT_GT(offset, 0);
        const std::vector<unsigned> codes(
            ReadCodes(Bytes(written.file.begin() + offset, written.file.begin() + offset + count)));
        ASSERT_EQ(codes.size(), static_cast<std::size_t>(n) + 2) << n;
        EXPECT_EQ(codes.back(), 257u) << n;
        const RHostReport read = Read(Path("end.cpt"));
        ASSERT_EQ(read.error, 0) << n;
        EXPECT_EQ(read.image.samples, image.samples) << n;
    }
}

// ---- libtiff on both sides ------------------------------------------------------------------------

TEST_F(CptModule, ReadsWhatLibtiffWrites) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    // Large enough for the writer's table to fill and clear many times.
    const std::string source = Source(211, 97, 8);
    struct Kind {
        const char* options;
        const char* map;
        std::int16_t mode;
        bool eightBits;  // predictor 2 is defined for 8-bit samples
    };
    const Kind kinds[] = {
        {"-type TrueColor", "rgb", kFormatModeRGB, true},
        {"-type TrueColorAlpha", "rgba", kFormatModeRGB, true},
        {"-type Grayscale", "gray", kFormatModeGrayscale, true},
        {"-type Palette", "rgb", kFormatModeIndexed, true},
        {"-colorspace CMYK", "cmyk", kFormatModeCMYK, true},
        {"-type Grayscale -depth 4", "gray", kFormatModeGrayscale, false},
        {"-monochrome -depth 1", "gray", kFormatModeBitmap, false},
    };
    const char* copies[] = {"-L -c lzw", "-B -c lzw -r 3", "-L -c lzw:2 -r 5", "-B -c lzw:2 -r 16"};
    for (const Kind& kind : kinds) {
        Run(std::string("/usr/bin/convert-im6.q16 '") + source + "' " + kind.options + " -compress none '" +
            Path("im.tif") + "'");
        for (const char* copy : copies) {
            if (!kind.eightBits && std::strstr(copy, "lzw:2")) continue;
            Run("/usr/bin/tiffcp " + std::string(copy) + " '" + Path("im.tif") + "' '" + Path("copy.cpt") + "'");
            ExpectReadsLikeImageMagick(Path("copy.cpt"), kind.map, kind.mode, std::string(kind.options) + " " + copy);
        }
    }
}

TEST_F(CptModule, LibtiffAndImageMagickReadWhatItWrites) {
    if (!TiffToolsPresent()) GTEST_SKIP() << "ImageMagick or libtiff-tools is not installed";
    struct Case {
        const char* what;
        RTestImage image;
        const char* map;  // ImageMagick's map of the samples, or none
    };
    const Case cases[] = {
        {"bitmap", WriterImage(kFormatModeBitmap, 19, 23, 1, 11), nullptr},
        {"grey", WriterImage(kFormatModeGrayscale, 77, 301, 1, 12), "gray"},
        {"indexed", WriterImage(kFormatModeIndexed, 6, 5, 1, 13), nullptr},
        {"RGB", WriterImage(kFormatModeRGB, 150, 129, 3, 14), "rgb"},
        {"RGBA", WriterImage(kFormatModeRGB, 37, 29, 4, 15), "rgba"},
        {"RGB and two extra channels", WriterImage(kFormatModeRGB, 4, 3, 5, 16), nullptr},
    };
    for (std::uint8_t order : {0, 1}) {
        for (const Case& c : cases) {
            WriteWith(order, 1);
            ASSERT_EQ(WriteImagePhase(*plugin_, RFormatPhase::kWrite, c.image, Path("ours.cpt")).error, 0) << c.what;
            Run("cp '" + Path("ours.cpt") + "' '" + Path("ours.tif") + "'");
            // tiffinfo reads every strip without a word of complaint.
            const Bytes info = CommandOutput("/usr/bin/tiffinfo -D '" + Path("ours.tif") + "' 2>&1 >/dev/null");
            EXPECT_EQ(std::string(info.begin(), info.end()), "") << c.what;
            ExpectPeersRead(Path("ours.tif"), c.image, c.map, order != 0, "lzw", c.what);
        }
    }
}

// ---- Hand-made strips: the edge cases and the faults -------------------------------------------------

TEST_F(CptModule, HandMadeStrips) {
    const Bytes fullStrip = NineBitCodes({256, 1, 2, 3, 4, 5, 6, 7, 8, 257});
    const Bytes secondStrip = NineBitCodes({256, 9, 10, 11, 12, 13, 14, 15, 16, 257});
    const Bytes all16 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Bytes cut = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0};
    struct Case {
        const char* what;
        int rows;
        std::vector<Bytes> strips;
        std::int16_t error;
        Bytes samples;  // when it reads
    };
    // The second strip cut by its byte count: the clear and 4 codes are 45 bits.
    Bytes shortCount = secondStrip;
    shortCount.resize(6);
    const Case cases[] = {
        {"two whole strips", 4, {fullStrip, secondStrip}, 0, all16},
        // Ends quietly; the row it did not reach is clear, not the strip before's.
        {"a strip cut before its end code", 4, {fullStrip, NineBitCodes({256, 9, 10, 11, 12})}, 0, cut},
        {"a strip cut by its byte count", 4, {fullStrip, shortCount}, 0, cut},
        {"no clear code first", 2, {NineBitCodes({1, 2, 3, 4, 5, 6, 7, 8, 257})}, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"codes being defined as they are read", 2, {NineBitCodes({256, 7, 258, 259, 8, 8, 257})}, 0,
         {7, 7, 7, 7, 7, 7, 8, 8}},
        {"a first code naming a missing entry", 2, {NineBitCodes({258, 1, 257})}, -1, {}},
        {"a code above the next free code", 2, {NineBitCodes({256, 1, 2, 300, 257})}, -1, {}},
        {"a code above the next free code after a clear", 4,
         {fullStrip, NineBitCodes({256, 9, 10, 256, 11, 259, 257})}, -1, {}},
        {"output past the image", 2, {NineBitCodes({256, 1, 2, 3, 4, 5, 6, 7, 8, 9, 257})}, 16387, {}},
        {"output past the image in its last strip", 4,
         {fullStrip, NineBitCodes({256, 9, 10, 11, 12, 13, 14, 15, 16, 258, 257})}, 16387, {}},
    };
    // A read into an image of the same size kept from an earlier read (as the
    // benchmark reads) comes out as a fresh one: the rows a failed strip never
    // delivered clear.
    for (const Case& c : cases) {
        WinTestClearMessageBoxes();
        const RHostReport read = Read(LzwFile(c.rows, c.strips));
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        if (c.error == 0) {
            EXPECT_EQ(read.image.samples, c.samples) << c.what;
        }
        if (c.error == 16387) {
            ASSERT_EQ(read.messageBoxes.size(), 1u) << c.what;
            EXPECT_EQ(read.messageBoxes[0].text, "LZW Compressed image data corrupted");
            EXPECT_EQ(read.messageBoxes[0].caption, "PhotoPaint File Format\\");
        }
        if (c.error == -1) {
            EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
        }
        if (c.rows == 4) {
            RHostReport reused = Read(LzwFile(4, {fullStrip, secondStrip}));
            ASSERT_EQ(reused.image.samples, all16);
            ReadImageFileInto(reused, *plugin_, LzwFile(c.rows, c.strips));
            EXPECT_EQ(reused.error, read.error) << c.what;
            EXPECT_EQ(reused.image.samples, read.image.samples) << c.what;
        }
    }
}

}  // namespace cpt_tests
