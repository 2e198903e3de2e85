// The BMP module (VXBMP.8BI) through the test host, against files of other
// tools and against the tools reading its files.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/memory_manager.h"
#include "imaging/host_suites.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/tests/host/plugin_test_host.h"
#include "plugins/tests/host/test_images.h"
#include "plugins/tests/plugin_test_support.h"

namespace bmp_tests {

using namespace test_images;

// The directory of the committed sample files. Tests add "/" and a file name to it, and read from
// it without writing there.
const std::string kData = KESTRIN_TEST_DATA_DIR;

// Appends the low 16 bits, low byte first, and drops the rest: 0x1234 becomes 34 12. Building the
// bytes by shifts keeps the test files the same on a machine of either byte order.
void Le16(Bytes& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
// Appends the low half and then the high half, so 0x12345678 becomes 78 56 34 12.
void Le32(Bytes& bytes, std::uint32_t value) {
    Le16(bytes, value & 0xFFFF);
    Le16(bytes, value >> 16);
}
// Reads a little-endian 32-bit value. The top byte is widened to unsigned before its shift,
// because a byte promoted to int and shifted by 24 could reach the sign bit. Nothing checks the
// range: the caller must know that at + 4 bytes exist, which is why tests check the write result
// or the file size first.
std::uint32_t At32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// A BMP file as its fields say: the palette (blue, green, red, 0 each) and
// the pixel bytes as given; the offset is where they start unless told.
struct BmpFields {
    // Width and height are signed so that a test can ask for a negative height, the mark of a
    // top-down bitmap.
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // One value serves both axes; BuildBmp writes it twice.
    std::uint32_t pixelsPerMetre = 2835;
    // Goes into the header's own size field and also sets how many bytes the header takes, so the
    // two agree.
    std::uint32_t infoSize = 40;
    Bytes palette;
    Bytes pixels;
    // Negative means "work it out". The 64-bit type leaves the whole 32-bit offset range free for
    // values a test sets itself.
    std::int64_t offset = -1;
};

// Lays out the 14-byte file header, the info header, the palette and the pixels, in that order.
// Nothing is checked or corrected, so that the bad-input tests can build contradictory files. Rows
// are not padded here either: the caller's pixel bytes must already hold each row's padding to 4
// bytes.
Bytes BuildBmp(const BmpFields& f) {
    Bytes info;
    Le32(info, f.infoSize);
    Le32(info, static_cast<std::uint32_t>(f.width));
    // The cast keeps the two's complement bits, so a height of -2 is written as FE FF FF FF.
    Le32(info, static_cast<std::uint32_t>(f.height));
    Le16(info, 1);
    Le16(info, f.bits);
    Le32(info, f.compression);
    // The image size field follows the bytes given, even where the width and height call for more
    // or fewer.
    Le32(info, static_cast<std::uint32_t>(f.pixels.size()));
    Le32(info, f.pixelsPerMetre);
    Le32(info, f.pixelsPerMetre);
    Le32(info, f.coloursUsed);
    Le32(info, 0);
    // Makes the header exactly infoSize bytes long. The fields above fill 40, so a size of 124
    // adds 84 zero bytes.
    info.resize(f.infoSize, 0);
    // With a 40-byte header and a palette of 1024 bytes the pixels start at 14 + 40 + 1024 = 1078.
    // An offset set by the test replaces only this field and moves no bytes.
    const std::uint32_t offset =
        f.offset >= 0 ? static_cast<std::uint32_t>(f.offset) : static_cast<std::uint32_t>(14 + info.size() + f.palette.size());
    Bytes file = {'B', 'M'};
    // The true length of the file, whatever the offset field claims.
    Le32(file, static_cast<std::uint32_t>(14 + info.size() + f.palette.size() + f.pixels.size()));
    Le32(file, 0);
    Le32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), f.palette.begin(), f.palette.end());
    file.insert(file.end(), f.pixels.begin(), f.pixels.end());
    return file;
}

// Lets the tests that start other tools skip themselves where these programs are missing, rather
// than fail.
bool ToolsPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/bmptopnm", X_OK) == 0 &&
           ::access("/usr/bin/python3", X_OK) == 0;
}

// What each peer reads from a BMP file, as RGB bytes.
const Peer kPeers[] = {
    {"ImageMagick", "/usr/bin/convert-im6.q16 '%s' -depth 8 ppm:- 2>/dev/null"},
    {"netpbm", "/usr/bin/bmptopnm '%s' 2>/dev/null | /usr/bin/ppmtoppm 2>/dev/null"},
    {"PIL", kPilCommand},
};

// Binds the shared module fixture to the BMP module. The tests set an options record if they need
// one, write or read through the plug-in, and judge the report that comes back.
class BmpModule : public RPluginModuleTest {
protected:
    BmpModule() : RPluginModuleTest("VXBMP.8BI") {}
    // The options handle the plug-in record holds: a 4-byte value.
    void SetOption(std::uint32_t value) {
        // A handle is a pointer to the block's pointer, so one dereference reaches the 4 bytes.
        // The value is 1 for stored, 2 for compressed and 0 for "ask with the dialog".
        FormatHandle handle = NewHostHandle(4);
        std::memcpy(*handle, &value, 4);
        plugin_->NoteHandle(handle, true);
        plugin_->Options() = handle;
    }
    // Runs only the write phase, so the options phase with its dialog is not run first. The file
    // goes under Path(name), where a following Read can find it.
    RHostReport Write(const RTestImage& image, const std::string& name) {
        return WriteImagePhase(*plugin_, RFormatPhase::kWrite, image, Path(name));
    }
};

TEST_F(BmpModule, CarriesItsResources) {
    HMODULE module = plugin_->Module();
    HRSRC pimi = FindResourceA(module, MAKEINTRESOURCEA(1), "PIMI");
    ASSERT_NE(pimi, nullptr);
    // The resource bytes belong to the loaded module; the next line copies them so that they can
    // be indexed and compared as a vector.
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, pimi)));
    const Bytes info(bytes, bytes + SizeofResource(module, pimi));
    // The sum is 93 bytes: 2 at the front, 9 for the eight characters of the name with its
    // terminator, 70 of fixed fields and 12 after them. The size is asserted because the checks
    // below index without a range test.
    ASSERT_EQ(info.size(), 2u + 9 + 70 + 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.data() + 2)), "BMP (VX)");
    // Start of the fixed fields, just past the 2 leading bytes and the 9 of the name. The offsets
    // below count from here.
    const std::size_t n = 11;
    EXPECT_EQ(info[n + 10], 0x0D);
    EXPECT_EQ(info[n + 18], 3);
    EXPECT_EQ(Bytes(info.begin() + n + 26, info.begin() + n + 46),
              (Bytes{1, 0, 0, 0, 1, 0, 3, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0, 16, 0}));
    // The last 8 of the 70 fixed bytes and the 12 after them: 20 bytes, read as five codes of four
    // characters. Blanks pad the short ones, so they are part of the comparison.
    EXPECT_EQ(std::string(info.begin() + n + 62, info.end()), "BINAMIB8BMP DIB RLE ");
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), "_8BIF"), nullptr);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(1), "_ORVELLPLUGIN"), nullptr);
    for (WORD dialog : {16000, 16001}) EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(dialog), RT_DIALOG), nullptr);
    char text[256];
    const std::pair<UINT, const char*> strings[] = {
        {2, "Windows BMP File Format"},
        {3, "Do you want to compress the bitmap?"},
        {4, "OS/2 BMP is not supported."},
        {16998, "This plug-in is incompatible with this version of the host program"},
    };
    for (const auto& [id, expected] : strings) {
        EXPECT_GT(LoadStringA(module, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, expected);
    }
    EXPECT_GT(LoadStringA(module, 1, text, sizeof text), 0);
    EXPECT_NE(std::string(text).find("Kestrin"), std::string::npos);
}

// ---- Round trips ----------------------------------------------------------------------

TEST_F(BmpModule, EveryDepthAndCompressionReadsBackAsWritten) {
    struct Case {
        const char* what;
        RTestImage image;
        std::uint32_t option;  // 1 stored, 2 compressed
        std::uint16_t bits;
        std::uint32_t compression;
    };
    // The cases sit on both sides of the choices the writer makes: 16 colours still fit 4 bits and
    // 17 need 8. The bitmap and RGB cases ask for compression and must still come out stored,
    // since the option affects only 4-bit and 8-bit files.
    const Case cases[] = {
        {"bitmap", BitmapImage(9, 13, 1), 2, 1, 0},
        {"16 colours stored", IndexedImage(7, 11, 16, 2), 1, 4, 0},
        {"16 colours RLE4", IndexedImage(7, 11, 16, 3), 2, 4, 2},
        {"17 colours stored", IndexedImage(6, 9, 17, 4), 1, 8, 0},
        {"17 colours RLE8", IndexedImage(6, 9, 17, 5), 2, 8, 1},
        {"256 colours RLE8", IndexedImage(16, 33, 256, 6), 2, 8, 1},
        {"RGB", RgbImage(5, 7, 7), 2, 24, 0},
        {"one pixel RLE4", IndexedImage(1, 1, 3, 8), 2, 4, 2},
    };
    for (const Case& c : cases) {
        SetOption(c.option);
        const RHostReport written = Write(c.image, "round.bmp");
        ASSERT_EQ(written.error, 0) << c.what;
        // 54 is the 14-byte file header plus the 40-byte info header, which makes the fixed
        // offsets read below valid.
        ASSERT_GE(written.file.size(), 54u) << c.what;
        // Byte 28 is the low byte of the bits-per-pixel field. Offset 30 holds the compression and
        // offset 2 the file size.
        EXPECT_EQ(written.file[28], c.bits) << c.what;
        EXPECT_EQ(At32(written.file, 30), c.compression) << c.what;
        EXPECT_EQ(At32(written.file, 2), written.file.size()) << c.what;
        EXPECT_EQ(written.buffersLeft, 0u) << c.what;
        const RHostReport read = Read(Path("round.bmp"));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.image.mode, c.image.mode) << c.what;
        EXPECT_EQ(read.image.rows, c.image.rows) << c.what;
        EXPECT_EQ(read.image.columns, c.image.columns) << c.what;
        // Compares colours, not palette indices: the writer may give a colour another place in the
        // file's palette, so equal pictures can have different samples.
        EXPECT_EQ(RgbOf(read.image), RgbOf(c.image)) << c.what;
        EXPECT_EQ(read.buffersLeft, 0u) << c.what;
        EXPECT_TRUE(read.messageBoxes.empty()) << c.what;
    }
}

// ---- What Kestrin writes, the peers read -------------------------------------------------

TEST_F(BmpModule, ThePeersReadWhatItWrites) {
    if (!ToolsPresent()) GTEST_SKIP() << "ImageMagick, netpbm or Python is not installed";
    struct Case {
        const char* what;
        RTestImage image;
        std::uint32_t option;
    };
    const Case cases[] = {
        {"RLE8", IndexedImage(12, 31, 60, 11), 2},
        {"RLE4, odd width", IndexedImage(9, 23, 12, 12), 2},
        {"RLE4, colours beyond entry 15", IndexedImage(8, 17, 10, 13, 100), 2},
        {"4 bits stored, colours beyond entry 15", IndexedImage(8, 17, 10, 14, 200), 1},
        {"24 bits", RgbImage(6, 10, 15), 1},
        {"bitmap", BitmapImage(7, 21, 16), 1},
    };
    for (const Case& c : cases) {
        SetOption(c.option);
        ASSERT_EQ(Write(c.image, "peer.bmp").error, 0) << c.what;
        for (const Peer& peer : kPeers)
            EXPECT_EQ(PeerRgb(peer, Path("peer.bmp")), RgbOf(c.image)) << c.what << ", " << peer.name;
    }
}

// ---- What the peers write, Kestrin reads --------------------------------------------------

TEST_F(BmpModule, ReadsTheCommittedFilesOfThePeers) {
    struct Case {
        const char* file;
        const char* source;
        std::int16_t mode;
    };
    // Each file is judged against the PPM it shows. The mode is checked apart from the pixels,
    // because a two-colour picture read as indexed would give the same RGB bytes as a bitmap.
    const Case cases[] = {
        {"im_1bit.bmp", "source2.ppm", kFormatModeBitmap},     {"im_4bit.bmp", "source12.ppm", kFormatModeIndexed},
        {"im_8bit.bmp", "source40.ppm", kFormatModeIndexed},   {"im_24bit.bmp", "source12.ppm", kFormatModeRGB},
        {"im_rle8.bmp", "source40.ppm", kFormatModeIndexed},   {"pnm_1bit.bmp", "source2.ppm", kFormatModeBitmap},
        {"pnm_4bit.bmp", "source12.ppm", kFormatModeIndexed},  {"pnm_8bit.bmp", "source12.ppm", kFormatModeIndexed},
        {"pnm_24bit.bmp", "source12.ppm", kFormatModeRGB},
    };
    for (const Case& c : cases) {
        const RHostReport read = Read(kData + "/" + c.file);
        ASSERT_EQ(read.error, 0) << c.file;
        EXPECT_EQ(read.image.mode, c.mode) << c.file;
        EXPECT_EQ(RgbOf(read.image), PpmPixels(ReadWholeFile(kData + "/" + c.source))) << c.file;
    }
}

TEST_F(BmpModule, ReadsSeededImagesThePeersConvert) {
    if (!ToolsPresent()) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    // 19 rows of 37 columns. Its 90 colours are too many for 4 bits but fit an 8-bit palette, so
    // the palette conversions need not lose a colour.
    const RTestImage source = IndexedImage(19, 37, 90, 21);
    const Bytes rgb = RgbOf(source);
    Bytes ppm;
    // PPM gives columns before rows, the reverse of IndexedImage's arguments.
    const std::string header = "P6\n37 19\n255\n";
    ppm.insert(ppm.end(), header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    const std::string in = File("source.ppm", ppm);
    // Each template takes the input path and then the output path, in the order snprintf supplies
    // them below.
    const char* commands[] = {
        "/usr/bin/convert-im6.q16 '%s' -type palette -compress none BMP3:'%s'",
        "/usr/bin/convert-im6.q16 '%s' -type palette -compress RLE BMP3:'%s'",
        "/usr/bin/convert-im6.q16 '%s' -type truecolor BMP3:'%s'",
        "/usr/bin/ppmtobmp -bpp 8 '%s' > '%s' 2>/dev/null",
        "/usr/bin/ppmtobmp -bpp 24 '%s' > '%s' 2>/dev/null",
    };
    for (const char* command : commands) {
        char line[1024];
        std::snprintf(line, sizeof line, command, in.c_str(), Path("peer.bmp").c_str());
        // A failed conversion stops the test here; otherwise the read below could pick up the file
        // an earlier command left under the same name.
        ASSERT_EQ(std::system(line), 0) << line;
        const RHostReport read = Read(Path("peer.bmp"));
        ASSERT_EQ(read.error, 0) << line;
        EXPECT_EQ(RgbOf(read.image), rgb) << line;
    }
}

TEST_F(BmpModule, ReadsAHandMadeRle4File) {
    // 7 × 3, odd width; the rows bottom-up:
    //   bottom: a run of 3 (1 2 1), an absolute run of 3 (3 4 5), a run of 1 (6), end of line
    //   middle: a run of 7 (5), end of line
    //   top:    a delta of 2 columns, an absolute run of 5 (6 7 8 9 10, padded), end of bitmap
    BmpFields fields;
    fields.width = 7;
    fields.height = 3;
    fields.bits = 4;
    fields.compression = 2;
    // Each entry differs only in blue, 16 times its index, so a decoded palette entry can be told
    // by that one value.
    for (int i = 0; i < 16; ++i) fields.palette.insert(fields.palette.end(), {static_cast<std::uint8_t>(i * 16), 0, 0, 0});
    // In a run the two nibbles alternate: 3, 0x12 gives 1 2 1. An absolute run starts with 0 and
    // its count, and fills whole 16-bit words: 3 pixels take 0x34 0x50 with nothing to add, while
    // 5 pixels take three bytes and need the extra 0 after 0xA0.
    fields.pixels = {3, 0x12, 0, 3, 0x34, 0x50, 1, 0x60, 0, 0,  //
                     7, 0x55, 0, 0,                               //
                     0, 2, 2, 0, 0, 5, 0x67, 0x89, 0xA0, 0, 0, 1};
    const RHostReport read = Read(File("hand.bmp", BuildBmp(fields)));
    ASSERT_EQ(read.error, 0);
    // The top row's first two pixels were skipped: they keep the background.
    EXPECT_EQ(read.image.samples, (Bytes{0, 0, 6, 7, 8, 9, 10, 5, 5, 5, 5, 5, 5, 5, 1, 2, 1, 3, 4, 5, 6}));
    // Seven is an entry the pixels use; 7 * 16 = 112 also shows that blue is taken from the first
    // byte of an entry.
    EXPECT_EQ(read.image.blue[7], 7 * 16);
}

// ---- The Part's edge cases -------------------------------------------------------------

TEST_F(BmpModule, OneBitPalettesChooseTheMode) {
    struct Case {
        const char* what;
        Bytes palette;
        std::int16_t mode;
        Bytes samples;  // of the stored bits 1 0 1 1 0 0 1 0
    };
    // In bitmap mode a sample of 1 is black. With black as entry 0 the stored bits must therefore
    // be inverted, while with white as entry 0 they pass unchanged. Any other pair, such as red
    // and blue, makes an indexed image whose samples are the bits themselves.
    const Case cases[] = {
        {"black then white", {0, 0, 0, 0, 255, 255, 255, 0}, kFormatModeBitmap, {0, 1, 0, 0, 1, 1, 0, 1}},
        {"white then black", {255, 255, 255, 0, 0, 0, 0, 0}, kFormatModeBitmap, {1, 0, 1, 1, 0, 0, 1, 0}},
        {"red then blue", {0, 0, 255, 0, 255, 0, 0, 0}, kFormatModeIndexed, {1, 0, 1, 1, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        BmpFields fields;
        fields.width = 8;
        fields.bits = 1;
        fields.palette = c.palette;
        // 0xB2 is 1011 0010. Eight pixels fill one byte, and three more pad the row to 4.
        fields.pixels = {0xB2, 0, 0, 0};
        const RHostReport read = Read(File("one.bmp", BuildBmp(fields)));
        ASSERT_EQ(read.error, 0) << c.what;
        EXPECT_EQ(read.image.mode, c.mode) << c.what;
        EXPECT_EQ(read.image.depth, c.mode == kFormatModeBitmap ? 1 : 8) << c.what;
        EXPECT_EQ(read.image.samples, c.samples) << c.what;
    }
}

TEST_F(BmpModule, ColoursUsedSetsThePaletteRead) {
    // 8 bits with 20 colours: 20 entries read, the rest white.
    BmpFields eight;
    eight.width = 4;
    eight.coloursUsed = 20;
    for (int i = 0; i < 20; ++i) eight.palette.insert(eight.palette.end(), {static_cast<std::uint8_t>(i), 1, 2, 0});
    // Entry 19 is the last one in the file, 20 the first one that is not, and 255 the end of the
    // table. A reader that took 256 entries would also swallow these pixels as palette.
    eight.pixels = {0, 19, 20, 255};
    RHostReport read = Read(File("used.bmp", BuildBmp(eight)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.blue[19], 19);
    EXPECT_EQ(read.image.red[19], 2);
    EXPECT_EQ(read.image.red[20], 255);
    EXPECT_EQ(read.image.blue[255], 255);
    // 24 bits with 3 colours: 12 bytes skipped after the info header.
    BmpFields rgb;
    rgb.bits = 24;
    rgb.coloursUsed = 3;
    // The filler differs from the pixel values, so a read that starts too early shows up in the
    // samples.
    rgb.palette = Bytes(12, 0xEE);
    // Stored as blue, green, red and one padding byte; the samples come out as red, green, blue.
    rgb.pixels = {10, 20, 30, 0};
    read = Read(File("skip.bmp", BuildBmp(rgb)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{30, 20, 10}));
}

TEST_F(BmpModule, AnRle8RowLongerThanTheWidthIsCut) {
    BmpFields fields;
    fields.width = 3;
    fields.height = 2;
    fields.compression = 1;
    fields.palette = Bytes(256 * 4, 0);
    // Bottom row: a run of 5 and an absolute run of 4 past the width; top row: 7 7 8.
    fields.pixels = {5, 9, 0, 4, 1, 2, 3, 4, 0, 0, 2, 7, 1, 8, 0, 1};
    const RHostReport read = Read(File("long.bmp", BuildBmp(fields)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{7, 7, 8, 9, 9, 9}));
}

TEST_F(BmpModule, SixHundredEqualRle4PixelsAreRunsOfAtMost254) {
    RTestImage image = IndexedImage(1, 600, 2, 1);
    // One colour throughout makes the row a single stretch of 600, well over what one count byte
    // can hold.
    std::fill(image.samples.begin(), image.samples.end(), 1);
    SetOption(2);
    const RHostReport written = Write(image, "runs.bmp");
    ASSERT_EQ(written.error, 0);
    // Skips the 54 header bytes and a palette of 16 entries at 4 bytes each.
    const Bytes pixels(written.file.begin() + 54 + 64, written.file.end());
    // 254 + 254, then 88 more by the loop's pairs of four, the last four as runs of 2.
    ASSERT_GE(pixels.size(), 4u);
    EXPECT_EQ(pixels[0], 254);
    // Both nibbles hold palette place 1, as a run repeats a pair of pixels.
    EXPECT_EQ(pixels[1], 0x11);
    EXPECT_EQ(pixels[2], 254);
    int total = 0;
    // Walks the count and value pairs up to the first zero count, which starts an escape code and
    // not a run. The sum then shows that splitting the row lost and repeated nothing.
    for (std::size_t i = 0; i + 1 < pixels.size() && pixels[i] != 0; i += 2) {
        EXPECT_LE(pixels[i], 254);
        total += pixels[i];
    }
    EXPECT_EQ(total, 600);
    // The stream must close with the end-of-bitmap code.
    EXPECT_EQ(Bytes(pixels.end() - 2, pixels.end()), (Bytes{0, 1}));
    EXPECT_EQ(RgbOf(Read(Path("runs.bmp")).image), RgbOf(image));
}

TEST_F(BmpModule, ResolutionsAndSizeFields) {
    RTestImage image = IndexedImage(5, 9, 40, 3);
    SetOption(2);
    const RHostReport written = Write(image, "sizes.bmp");
    // 72 / 0.0254 is 2834.6 and is cut to 2834, for both axes.
    ASSERT_EQ(written.error, 0);
    // 72 dpi is 2834 pixels per metre; the compressed sizes are rewritten.
    EXPECT_EQ(At32(written.file, 38), 2834u);
    EXPECT_EQ(At32(written.file, 42), 2834u);
    EXPECT_EQ(At32(written.file, 2), written.file.size());
    // Forty colours make an 8-bit file with a full palette of 256 * 4 = 1024 bytes. What follows
    // the headers and the palette is the compressed data, whose length is known only after
    // encoding.
    EXPECT_EQ(At32(written.file, 34), written.file.size() - 54 - 1024);
    EXPECT_EQ(At32(written.file, 10), 54u + 1024);
    // 2835 reads as 72 dpi, 2834 as 71 (integers truncate), 11810 as 299.
    for (auto [perMetre, dpi] : {std::pair<std::uint32_t, int>{2835, 72}, {2834, 71}, {11810, 299}}) {
        BmpFields fields;
        fields.bits = 24;
        fields.pixelsPerMetre = perMetre;
        fields.pixels = {1, 2, 3, 0};
        const RHostReport read = Read(File("dpi.bmp", BuildBmp(fields)));
        ASSERT_EQ(read.error, 0);
        // Resolutions are fixed point with 16 fraction bits, so whole dpi are shifted up by 16.
        EXPECT_EQ(read.image.hRes, dpi << 16) << perMetre;
    }
}

TEST_F(BmpModule, TheFourBitPaletteHoldsTheColoursFoundInOrder) {
    // Ten colours at entries 100-109; entries 0-99 and 110-255 repeat entry 0's
    // colour, so entry 0 is found first and entry 100 second.
    RTestImage image = IndexedImage(4, 6, 10, 5, 100);
    // Leaves ten different colours in the whole table, few enough for 4 bits although the samples
    // point to entries far beyond 15.
    for (int i = 0; i < 256; ++i)
        if (i < 100 || i >= 110) {
            image.red[i] = image.red[100];
            image.green[i] = image.green[100];
            image.blue[i] = image.blue[100];
        }
    // Makes sure that at least one sample, the first, uses an entry that has to be moved: 105 goes
    // to place 5.
    image.At(0, 0, 0) = 105;
    SetOption(1);
    const RHostReport written = Write(image, "places.bmp");
    ASSERT_EQ(written.error, 0);
    EXPECT_EQ(written.file[28], 4);
    // Palette entry 0 is entry 0's colour, 1 is entry 101's, ..., 9 is 109's.
    EXPECT_EQ(written.file[54 + 4 * 1 + 2], image.red[101]);
    EXPECT_EQ(written.file[54 + 4 * 9 + 2], image.red[109]);
    EXPECT_EQ(RgbOf(Read(Path("places.bmp")).image), RgbOf(image));
}

// ---- Faults and bad input ----------------------------------------------------------------

TEST_F(BmpModule, RefusesWhatItDoesNotConvert) {
    // A file that is sound by itself: 2 × 2 at 8 bits, each row padded to 4 bytes, with a full
    // palette. Each case changes it in one respect, so the refusal can be put down to that change.
    auto base = [] {
        BmpFields fields;
        fields.width = 2;
        fields.height = 2;
        fields.palette = Bytes(1024, 0);
        fields.pixels = Bytes(8, 1);
        return fields;
    };
    struct Case {
        const char* what;
        BmpFields fields;
        std::int16_t error;
        bool os2Message;
    };
    std::vector<Case> cases;
    // Applies one change to a fresh base. The last argument says whether the OS/2 message must
    // appear; left out, the refusal has to be silent.
    auto add = [&](const char* what, auto change, std::int16_t error, bool message = false) {
        BmpFields fields = base();
        change(fields);
        cases.push_back({what, fields, error, message});
    };
    add("width 0", [](BmpFields& f) { f.width = 0; }, kFormatResultReadFailed);
    // One more than 32767, the largest signed 16-bit value.
    add("width 32768", [](BmpFields& f) { f.width = 32768; }, kFormatResultReadFailed);
    add("top-down", [](BmpFields& f) { f.height = -2; }, kFormatResultReadFailed);
    add("16 bits", [](BmpFields& f) { f.bits = 16; }, kFormatResultReadFailed);
    add("32 bits", [](BmpFields& f) { f.bits = 32; }, kFormatResultReadFailed);
    add("RLE4 with 8 bits", [](BmpFields& f) { f.compression = 2; }, kFormatResultReadFailed);
    add("bit fields", [](BmpFields& f) { f.compression = 3; }, kFormatResultReadFailed);
    add("257 colours used", [](BmpFields& f) { f.coloursUsed = 257; }, kFormatResultReadFailed);
    // One above the limit, so the count itself is refused without a message. The next case is
    // exactly at the limit: it passes that check and fails later, with the message, because 2^24
    // entries reach far past the end of this small file.
    add("24 bits, 2^24 + 1 colours used", [](BmpFields& f) { f.bits = 24; f.coloursUsed = (1u << 24) + 1; },
        kFormatResultReadFailed);
    add("24 bits, colours used past the file", [](BmpFields& f) { f.bits = 24; f.coloursUsed = 1u << 24; },
        kFormatResultReadFailed, true);
    // The palette ends at 54 + 1024 = 1078 and the offset names 1082. The pixels still follow the
    // palette directly; only the field differs.
    add("extra bytes before the pixels", [](BmpFields& f) { f.offset = 54 + 1024 + 4; }, kFormatResultReadFailed,
        true);
    add("the 124-byte header", [](BmpFields& f) { f.infoSize = 124; }, kFormatResultReadFailed, true);
    // The pixels go too, so that the file ends inside the palette.
    add("palette cut", [](BmpFields& f) { f.palette.resize(100); f.pixels.clear(); }, kFormatResultEndOfFile);
    // One full row of 4 bytes and a single byte of the second.
    add("pixels cut", [](BmpFields& f) { f.pixels.resize(5); }, kFormatResultEndOfFile);
    for (const Case& c : cases) {
        const RHostReport read = Read(File("bad.bmp", BuildBmp(c.fields)));
        EXPECT_EQ(read.error, c.error) << c.what;
        // Stops the test on a wrong count, so that the index into the messages below is valid.
        ASSERT_EQ(read.messageBoxes.size(), c.os2Message ? 1u : 0u) << c.what;
        if (c.os2Message) {
            EXPECT_EQ(read.messageBoxes[0].text, "OS/2 BMP is not supported.");
        }
    }
    // Not "BM", and a header cut short.
    EXPECT_EQ(Read(File("bad.bmp", Bytes(60, 'x'))).error, kFormatResultReadFailed);
    Bytes cut = BuildBmp(base());
    // Cuts inside the info header, 24 bytes before its end; the signature is intact, so the result
    // is end of file.
    cut.resize(30);
    EXPECT_EQ(Read(File("bad.bmp", cut)).error, kFormatResultEndOfFile);
}

TEST_F(BmpModule, ADeltaThatLeavesTheImageEndsIt) {
    BmpFields fields;
    fields.width = 4;
    fields.height = 3;
    fields.compression = 1;
    fields.palette = Bytes(1024, 0);
    // Bottom row 1 1 1 1; then a delta 3 rows up (above the top row), which
    // ends the image; the runs after it are never read into it.
    fields.pixels = {4, 1, 0, 0, 0, 2, 0, 3, 4, 2, 4, 2, 0, 1};
    RHostReport read = Read(File("up.bmp", BuildBmp(fields)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    // A delta past the last column ends it too.
    fields.pixels = {2, 1, 0, 2, 200, 0, 4, 3, 0, 1};
    read = Read(File("right.bmp", BuildBmp(fields)));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(read.image.samples, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
}

TEST_F(BmpModule, AFailedReadLeavesItsRowBuffersToTheHost) {
    BmpFields fields;
    fields.width = 4;
    fields.height = 3;
    fields.palette = Bytes(1024, 0);
    // Each row takes 4 bytes, so two rows are present and the third read meets the end of the
    // file.
    fields.pixels = Bytes(8, 1);  // one row short
    const RHostReport read = Read(File("short.bmp", BuildBmp(fields)));
    EXPECT_EQ(read.error, kFormatResultEndOfFile);
    // The failure leaves two buffers unreleased for the host to deal with, whereas the successful
    // reads above report 0. A change to the reader's error path shows up in this count.
    EXPECT_EQ(read.buffersLeft, 2u);
}

TEST_F(BmpModule, AHostWhoseBufferSuiteIsNewerIsRefusedWithItsMessage) {
    RHostScript script;
    script.bufferVersion = 3;
    // The sample reads without error under the default script, so the refusal here comes from the
    // buffer suite's version alone.
    const RHostReport read = ReadImageFile(*plugin_, kData + "/im_24bit.bmp", script);
    EXPECT_EQ(read.error, kFormatResultStopped);
    ASSERT_EQ(read.messageBoxes.size(), 1u);
    EXPECT_EQ(read.messageBoxes[0].text, "This plug-in is incompatible with this version of the host program");
    // The caption is the module's string 2 and the text its string 16998, both checked with the
    // resources above.
    EXPECT_EQ(read.messageBoxes[0].caption, "Windows BMP File Format");
}

// ---- The options dialog --------------------------------------------------------------------

TEST_F(BmpModule, TheOptionsDialogAsksFourAndEightBitImagesOnly) {
    struct Case {
        const char* what;
        RTestImage image;
        std::vector<int> clicks;  // empty: no dialog
        int radio;
        std::uint32_t stored;     // 0: the options handle is gone
    };
    // Control 106 is the compression box, and 103 and 104 are the radios for 4 and 8 bits. Ticking
    // the box and then cancelling must store 1, as if it had not been ticked.
    const Case cases[] = {
        {"bitmap", BitmapImage(2, 2, 1), {}, 0, 0},
        {"4 bits, OK", IndexedImage(2, 2, 5, 1), {IDOK}, 103, 1},
        {"4 bits, compress", IndexedImage(2, 2, 5, 1), {106, IDOK}, 103, 2},
        {"8 bits, compress", IndexedImage(2, 2, 50, 1), {106, IDOK}, 104, 2},
        {"8 bits, cancel", IndexedImage(2, 2, 50, 1), {106, IDCANCEL}, 104, 1},
        {"RGB", RgbImage(2, 2, 1), {}, 0, 0},
    };
    // A size unlike the 1024 × 768 set at the end, so that the centring is worked out from the
    // screen: left is (1000 - 332) / 2 = 334 and top is (700 - 196) / 2 = 252.
    WinTestSetScreenSize(1000, 700);
    for (const Case& c : cases) {
        WinTestClearDialogs();
        // Starts each case without a record, so one found afterwards was made by this options
        // phase.
        plugin_->Options() = nullptr;
        // The clicks must be queued before the phase runs, since the dialog is answered during the
        // call.
        if (!c.clicks.empty()) WinTestScriptDialog(c.clicks);
        const RHostReport report = WriteImagePhase(*plugin_, RFormatPhase::kOptions, c.image, "");
        ASSERT_EQ(report.error, 0) << c.what;
        if (c.clicks.empty()) {
            EXPECT_TRUE(WinTestDialogs().empty()) << c.what;
            EXPECT_EQ(plugin_->Options(), nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(WinTestDialogs().size(), 1u) << c.what;
        const WinTestDialogRecord& dialog = WinTestDialogs()[0];
        EXPECT_EQ(dialog.caption, "BMP Options");
        // 166 × 98 units: 332 × 196 pixels, centred.
        EXPECT_EQ(dialog.rect.left, (1000 - 332) / 2) << c.what;
        EXPECT_EQ(dialog.rect.top, (700 - 196) / 2) << c.what;
        // The image's depth settles the radio: that one is enabled, checked and focused, and the
        // other three are none of these.
        for (int radio = 102; radio <= 105; ++radio) {
            EXPECT_EQ(dialog.Control(radio)->enabled, radio == c.radio) << c.what << radio;
            EXPECT_EQ(dialog.Control(radio)->checked, radio == c.radio) << c.what << radio;
            EXPECT_EQ(dialog.Control(radio)->focused, radio == c.radio) << c.what << radio;
        }
        EXPECT_TRUE(dialog.Control(106)->enabled) << c.what;
        EXPECT_FALSE(dialog.Control(106)->checked) << c.what;
        ASSERT_NE(plugin_->Options(), nullptr) << c.what;
        EXPECT_EQ(At32(Bytes(*plugin_->Options(), *plugin_->Options() + 4), 0), c.stored) << c.what;
    }
    // The screen size is set outside the fixture and would otherwise carry over to later tests.
    WinTestSetScreenSize(1024, 768);
}

TEST_F(BmpModule, TheOptionsRecordDecidesTheCompression) {
    // 1 and 2 decide without asking; 0 asks and stores the answer.
    for (std::uint32_t option : {1u, 2u, 0u}) {
        WinTestClearDialogs();
        // A new record for each round, as the round with 0 has its value overwritten by the
        // dialog's answer.
        SetOption(option);
        if (option == 0) WinTestScriptDialog({106, IDOK});
        const RHostReport written = Write(IndexedImage(3, 3, 30, 2), "choice.bmp");
        ASSERT_EQ(written.error, 0);
        // Thirty colours mean 8 bits, so compressed is RLE8, which is 1 in the file; the option
        // value for it is 2.
        EXPECT_EQ(At32(written.file, 30), option == 1 ? 0u : 1u) << option;
        EXPECT_EQ(WinTestDialogs().size(), option == 0 ? 1u : 0u) << option;
        // The record still holds 1 or 2 where it decided, and holds 2 after the ticked box was
        // confirmed.
        EXPECT_EQ(At32(Bytes(*plugin_->Options(), *plugin_->Options() + 4), 0), option == 1 ? 1u : 2u);
    }
    // Without options the module lends its own (compress) and takes it back.
    plugin_->Options() = nullptr;
    const RHostReport written = Write(IndexedImage(3, 3, 30, 2), "default.bmp");
    ASSERT_EQ(written.error, 0);
    EXPECT_EQ(At32(written.file, 30), 1u);
    // The lent handle must not stay in the host's record once the write is over.
    EXPECT_EQ(written.revertInfo, nullptr);
}

}  // namespace bmp_tests

namespace bmp_tests {

// A module kept loaded (as for a fuzzing run) reads again and again with
// nothing left behind by any read.
TEST_F(BmpModule, ReadsLeaveNoBlockBehindWhileTheModuleStaysLoaded) {
    const std::string empty = File("empty.bmp", {});
    const std::string good = kData + "/im_rle8.bmp";
    // Two rounds over both paths come first, so that blocks allocated once and kept on purpose are
    // already in the counts taken below.
    for (int warm = 0; warm < 2; ++warm) {
        Read(empty);
        Read(good);
    }
    // Covers a read that fails and one that succeeds, and then a failure that follows a success.
    for (const std::string& path : {empty, good, empty}) {
        const RMemStatistics before = MemGetStatistics();
        // Declared outside the inner block because the failure messages need it after the report
        // is gone.
        std::int16_t error = 0;
        {
            // The inner block destroys the report before the second count, so nothing it holds is
            // mistaken for a block the read left behind.
            const RHostReport read = Read(path);
            error = read.error;
        }
        const RMemStatistics after = MemGetStatistics();
        // Small and large blocks are compared separately, so a rise in one cannot be hidden by a
        // fall in the other.
        EXPECT_EQ(after.smallBlocksInUse, before.smallBlocksInUse) << path << " " << error;
        EXPECT_EQ(after.largeBlocksInUse, before.largeBlocksInUse) << path;
    }
}

}  // namespace bmp_tests
