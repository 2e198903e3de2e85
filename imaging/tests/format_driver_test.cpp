// The format drivers through real modules: BMP files made by ImageMagick read
// and compared with its own decode, saved back and decoded by netpbm; the
// fixture module's images for the mode, palette and CMYK rules, the write
// table and the module values the host refuses; and the safe save under
// file faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/file_stream.h"
#include "imaging/drivers/format_drivers.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tests/plugin_test_support.h"
#include "imaging/tests/tiles_test_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// A PPM (P6) or PGM (P5) of 8-bit samples.
struct RNetImage {
    // channels is 3 for P6 and 1 for P5. The samples are interleaved, with no padding between
    // rows.
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> samples;
    // Does not check its arguments. In a 173-wide RGB image, pixel (2, 1) channel 1 is at (173 +
    // 2) * 3 + 1 = 526.
    std::uint8_t At(int x, int y, int c) const {
        return samples[(static_cast<std::size_t>(y) * width + x) * channels + c];
    }
};

// Expects a plain header of four fields and 8-bit samples, and returns false for other formats,
// another maximum or a short file. The image may be partly filled then.
bool ReadNetImage(const std::string& path, RNetImage& image) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    // Exactly one whitespace byte separates the header from the samples. Skipping whitespace in
    // general would swallow first samples that happen to be 10 or 32.
    in.get();
    if (!in || maxval != 255 || (magic != "P6" && magic != "P5")) return false;
    image.channels = magic == "P6" ? 3 : 1;
    image.samples.resize(static_cast<std::size_t>(image.width) * image.height * image.channels);
    in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size()));
    // A read that comes up short sets the stream's fail state, so a truncated file is reported
    // here.
    return static_cast<bool>(in);
}

// The noise is the same for the same seed. It leaves hardly any equal neighbours, so a shifted
// row, a swapped channel or a wrong offset shows up as a difference.
void WriteSeededPpm(const std::string& path, int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int i = 0; i < width * height * 3; ++i) out.put(static_cast<char>(random() & 0xFF));
}

// Goes through the shell, so commands may hold pipes, && and redirections. The status of a
// pipeline is that of its last command; a failure earlier in it is noticed when ReadNetImage finds
// no proper image. A missing tool also gives false.
bool RunTool(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// The image's pixel as RGB (palettes expanded), through FetchRect.
void FetchRgbRow(TTiledPixelMap& image, int y, std::vector<std::uint8_t>& row) {
    row.assign(static_cast<std::size_t>(image.Width()) * 3, 0);
    // Describes one interleaved row: pixels are 3 bytes apart and planes 1 byte, so channel c of
    // pixel x lands at x * 3 + c, the index the callers use.
    PixelBufferRecord buffer;
    buffer.base = row.data();
    buffer.bitsPerSample = 8;
    buffer.columnStep = 3;
    buffer.rowBytes = image.Width() * 3;
    buffer.planeBytes = 1;
    buffer.layout = 2;
    image.FetchRect(RRect{y, 0, y + 1, image.Width()}, buffer, RPlaneSelection{0, 0, 3});
}

// Whether the image holds exactly the net image's pixels (grey as RGB).
::testing::AssertionResult SamePixels(TTiledPixelMap& image, const RNetImage& expected) {
    // The sizes must agree before the loops, because RNetImage::At does not check its arguments.
    if (image.Width() != expected.width || image.Height() != expected.height)
        return ::testing::AssertionFailure() << "size " << image.Width() << "x" << image.Height();
    std::vector<std::uint8_t> row;
    for (int y = 0; y < expected.height; ++y) {
        FetchRgbRow(image, y, row);
        for (int x = 0; x < expected.width; ++x)
            for (int c = 0; c < 3; ++c) {
                // A grey file has one channel, which is compared with all three fetched ones.
                const std::uint8_t want = expected.At(x, y, expected.channels == 3 ? c : 0);
                // Returns at the first difference with the image's depth and channel count, which
                // usually tells more than a long list of wrong pixels.
                if (row[static_cast<std::size_t>(x) * 3 + c] != want)
                    return ::testing::AssertionFailure()
                           << "pixel " << x << "," << y << " channel " << c << ": "
                           << int{row[static_cast<std::size_t>(x) * 3 + c]} << " for " << int{want} << " ("
                           << image.BitsPerPixel() << " bits, " << image.Channels() << " channels)";
            }
    }
    return ::testing::AssertionSuccess();
}

// Gives each test one plug-in list filled from two folders, a scratch folder and a small tile
// cache, with Read and Save turning a raised error into a return value. Images are locals of the
// tests and so are destroyed before the cache that they were read into.
class FormatDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both scans go into the same list, so PlugIn finds the real modules and the fixture
        // module alike.
        ScanPlugInFolder(plugIns_.list, RString255(BuiltPlugInFolder().c_str()), RFourCharCode(kFormatModuleKind));
        ScanPlugInFolder(plugIns_.list, RString255(TestModuleFolder().c_str()), RFourCharCode(kFormatModuleKind));
        dir_ = std::string(folder_.Text().CStr());
    }
    PlugInRecord& PlugIn(const std::string& file) {
        // The list counts from 1. A module is found by the end of its path, so the folder it was
        // built in does not matter.
        for (std::int32_t i = 1; i <= plugIns_.Count(); ++i) {
            const std::string path = plugIns_.At(i).Path().CStr();
            if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0)
                return plugIns_.At(i);
        }
        // The function has to return a reference, so it records the failure and hands back the
        // first entry; the test is marked as failed whatever follows.
        ADD_FAILURE() << "no plug-in " << file;
        return plugIns_.At(1);
    }
    // Reads the file into the image through a clone of the plug-in; the error raised.
    std::int16_t Read(const std::string& plugIn, const std::string& path, TTiledPixelMap& image,
                      std::int32_t* message = nullptr) {
        // The read works on a clone, leaving the record in the list as the scan made it for the
        // reads that follow.
        std::unique_ptr<PlugInRecord> clone(PlugInRecord::Clone(&PlugIn(plugIn)));
        return RTryCatch(
            [&] {
                // Opened inside the guarded call, so an error in opening the file is returned just
                // like one raised by the module.
                RFileStream stream(path.c_str(), RStream::kModeRead, 16384);
                RunFormatRead(*clone, image, &cache_, nullptr, stream, nullptr, nullptr, nullptr, nullptr, 1 << 20);
            },
            message);
    }
    std::int16_t Save(const std::string& plugIn, TTiledPixelMap& image, const std::string& path) {
        // The path is set outside the guarded call; the returned error is that of the save alone,
        // and 0 means success.
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        file->SetPath(RString255(path.c_str()), false);
        return RTryCatch([&] { SaveWithFormatPlugIn(&PlugIn(plugIn), image, *file, nullptr); });
    }

    RPlugInScanEnvironment env_;
    RScratchFolder folder_;
    // Takes its path from folder_, so it must be declared after it. There is no reserve here,
    // unlike in the test with the large image.
    TTileCache cache_{nullptr, folder_.Text(), 4, 64, 16384};
    RPlugInList plugIns_;
    std::string dir_;
};

// Each module reads what a peer writes as the peer decodes it, and what the
// module writes back decodes to the same pixels. ImageMagick makes the files,
// netpbm where ImageMagick reads them otherwise: its Targa writer marks rows
// bottom first and writes them top first, and its TIFF palettes round 16-bit
// entries otherwise than the module, which takes their high bytes.
TEST_F(FormatDriverTest, FilesReadAsThePeerDecodesThemAndSaveBack) {
    const std::string source = dir_ + "/source.ppm";
    // The odd sizes are useful: a row of 173 RGB pixels is 519 bytes, which BMP pads to 520, and
    // at 1 bit a row ends within its 22nd byte. A reader that ignores either would shift the rows.
    WriteSeededPpm(source, 173, 61, 7);
    // The input path is appended directly to make, so an entry ends in a format prefix, a
    // redirection or a space. decode must contain %s once, and its output must be a PPM or PGM
    // with maximum 255.
    struct Case {
        const char* module;
        std::string make;    // source → in.img
        std::string decode;  // %s → a PPM on standard output
    };
    const std::string im = "convert-im6.q16 " + source + " ";
    const std::string pre = dir_ + "/pre.tif";  // tiffcp's input
    // The 1-bit and 4-bit files pass through pamdepth because ReadNetImage accepts 255 only. The
    // tiffcp entries vary the layout: -B writes big-endian, and -r 5 makes strips of five rows, 13
    // of them for 61 rows. The [0] of the PSD entry selects the merged image instead of a layer.
    const Case cases[] = {
        {"VXBMP.8BI", im + "-type TrueColor BMP3:", "bmptopnm %s"},
        {"VXBMP.8BI", im + "-colors 200 -type Palette -compress None BMP3:", "bmptopnm %s"},
        {"VXBMP.8BI", im + "-colors 200 -type Palette -compress RLE BMP3:", "convert-im6.q16 BMP:%s -depth 8 PPM:-"},
        {"VXBMP.8BI", im + "-colorspace Gray -type Grayscale -compress None BMP3:", "bmptopnm %s"},
        {"VXTIFFNC.8BI", im + "-compress None -type TrueColor TIFF:", "tifftopnm %s"},
        {"VXTIFFNC.8BI", im + "-compress None -colorspace Gray -type Grayscale TIFF:", "tifftopnm %s"},
        {"VXTIFFNC.8BI", im + "-compress None -colors 100 -type Palette TIFF:", "tifftopnm %s"},
        {"VXTIFFNC.8BI", im + "-compress None -monochrome TIFF:", "tifftopnm %s | pamdepth 255 | ppmtoppm"},
        {"VXTIFFNC.8BI", im + "-compress None -colorspace Gray -depth 4 TIFF:", "tifftopnm %s | pamdepth 255 | ppmtoppm"},
        {"VXTIFFNC.8BI", im + "-compress None -type TrueColor TIFF:" + pre + " && tiffcp -B " + pre + " ", "tifftopnm %s"},
        {"VXTIFFNC.8BI", im + "-compress None -type TrueColor TIFF:" + pre + " && tiffcp -r 5 " + pre + " ", "tifftopnm %s"},
        {"VXCPT.8BI", im + "-compress None -type TrueColor TIFF:" + pre + " && tiffcp -c lzw " + pre + " ", "tifftopnm %s"},
        {"VXTGA.8BI", "ppmtotga -rgb -norle " + source + " >", "tgatoppm %s"},
        {"VXPCX.8BI", im + "-type TrueColor PCX:", "convert-im6.q16 PCX:%s -depth 8 PPM:-"},
        {"VXPCX.8BI", im + "-colors 64 -type Palette PCX:", "convert-im6.q16 PCX:%s -depth 8 PPM:-"},
        {"VXPSD25.8BI", im + "-type TrueColor PSD:", "convert-im6.q16 PSD:%s[0] -depth 8 PPM:-"},
    };
    // Each call overwrites peer.pnm, which does no harm because the pixels are in memory before it
    // returns.
    auto decode = [&](const Case& c, const std::string& file, RNetImage& out) {
        std::string command = c.decode;
        command.replace(command.find("%s"), 2, file);
        return RunTool(command + " > " + dir_ + "/peer.pnm") && ReadNetImage(dir_ + "/peer.pnm", out);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        const std::string in = dir_ + "/in.img";
        RNetImage peer;
        // GTEST_SKIP returns from the whole test, so the remaining cases are not run either.
        // Failures already recorded still count.
        if (!RunTool(c.make + in) || !decode(c, in, peer)) GTEST_SKIP() << "ImageMagick or netpbm is not installed: " << c.make;
        TTiledPixelMap image;
        ASSERT_EQ(Read(c.module, in, image), 0);
        EXPECT_TRUE(SamePixels(image, peer));
        // A module that can only read has nothing more to show.
        if (!PlugIn(c.module).WritesFiles()) continue;

        const std::string saved = dir_ + "/saved.img";
        ASSERT_EQ(Save(c.module, image, saved), 0);
        RNetImage back;
        // The peer decodes the file written by the module. Comparing that with the image in memory
        // checks the writer without relying on the module's own reader.
        ASSERT_TRUE(decode(c, saved, back));
        EXPECT_TRUE(SamePixels(image, back));
    }
}

// A fixture file: the header, then rows × columns × planes samples.
std::string WriteFixtureFile(const std::string& dir, int mode, int rows, int columns, int planes, int depth,
                             const std::vector<std::uint8_t>& samples = {}) {
    // The name is the same for each call, so a new fixture file replaces the one before it.
    const std::string path = dir + "/image.kfx";
    std::ofstream out(path, std::ios::binary);
    // Twelve bytes, with rows and columns low byte first: 16385 is 0x4001 and is stored as 0x01,
    // 0x40. WrittenShape reads mode, planes and depth back from offsets 5, 10 and 11.
    const unsigned char header[] = {'K', 'F', 'I', 'X', 1, static_cast<unsigned char>(mode),
                                    static_cast<unsigned char>(rows), static_cast<unsigned char>(rows >> 8),
                                    static_cast<unsigned char>(columns), static_cast<unsigned char>(columns >> 8),
                                    static_cast<unsigned char>(planes), static_cast<unsigned char>(depth)};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<std::uint8_t> data = samples;
    // Fills the missing samples with 0x40, or cuts surplus ones, to one byte per sample whatever
    // the depth. Two rows of three columns with three planes make 18 bytes.
    data.resize(static_cast<std::size_t>(rows) * columns * planes, 0x40);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return path;
}

TEST_F(FormatDriverTest, TheModeTableShapesTheImage) {
    // The first five values go into the file, the others are expected. bits and channels are
    // compared only when error is 0.
    struct Case {
        int mode, rows, columns, planes, depth;
        std::int16_t error;
        std::int32_t message;
        std::int16_t bits, channels;
    };
    // The size limit is tried on both sides: 16384 columns are read, 16385 columns or rows are
    // refused with a message of their own. Four planes in mode 3 give five channels, and two in
    // mode 7 give three, so 16 planes in mode 7 would need 17 channels.
    const Case cases[] = {
        {1, 2, 3, 1, 8, 0, 0, 8, 1},     {2, 2, 3, 1, 8, 0, 0, 8, 1},   {3, 2, 3, 3, 8, 0, 0, 32, 1},
        {3, 2, 3, 4, 8, 0, 0, 40, 5},    {4, 2, 3, 4, 8, 0, 0, 32, 1},  {7, 2, 3, 2, 8, 0, 0, 24, 3},
        {5, 2, 3, 1, 8, -1, 0, 0, 0},    {6, 2, 3, 1, 8, -1, 0, 0, 0},  {8, 2, 3, 1, 8, -1, 0, 0, 0},
        {1, 1, 16384, 1, 8, 0, 0, 8, 1}, {1, 1, 16385, 1, 8, -1, kImageTooLargeMessage, 0, 0},
        {1, 16385, 1, 1, 8, -1, kImageTooLargeMessage, 0, 0},
        // Module values the host refuses: grey with three planes named, more than 16 channels.
        {1, 2, 3, 3, 8, -1, 0, 0, 0},    {7, 2, 3, 16, 8, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.columns) + "x" + std::to_string(c.rows) + " " +
                     std::to_string(c.planes));
        const std::string path = WriteFixtureFile(dir_, c.mode, c.rows, c.columns, c.planes, c.depth);
        TTiledPixelMap image;
        std::int32_t message = 0;
        EXPECT_EQ(Read("FIXTURE.8BI", path, image, &message), c.error);
        // Message 0 is expected for the successful reads and for refusals that carry no message,
        // so a stray message fails as well.
        EXPECT_EQ(message, c.message);
        // After a refusal the image has no defined shape to compare.
        if (c.error != 0) continue;
        // 24 and 32 bits count as the same on either side, so a three-channel image may be stored
        // with or without a fourth byte per pixel.
        EXPECT_EQ(image.BitsPerPixel() == 24 ? 32 : image.BitsPerPixel(), c.bits == 24 ? 32 : c.bits);
        EXPECT_EQ(image.Channels(), c.channels);
        EXPECT_EQ(image.Width(), c.columns);
    }
}

TEST_F(FormatDriverTest, PalettesCmykAndTheFourthPlane) {
    // Grey: entry i is i × 257; indexed: the fixture's tables × 257. The
    // map keeps 8 bits of each component, so the high bytes tell.
    {
        TTiledPixelMap grey;
        ASSERT_EQ(Read("FIXTURE.8BI", WriteFixtureFile(dir_, 1, 1, 2, 1, 8, {7, 200}), grey), 0);
        ASSERT_EQ(grey.GetColorCount(), 256);
        std::uint16_t r = 0, g = 0, b = 0;
        // Entry 5 is 5 * 257 = 1285 = 0x0505, whose high byte is 5 again.
        grey.GetPaletteEntry(5, r, g, b);
        EXPECT_EQ(r >> 8, 5);
        EXPECT_EQ(b >> 8, 5);
        TTiledPixelMap indexed;
        ASSERT_EQ(Read("FIXTURE.8BI", WriteFixtureFile(dir_, 2, 1, 2, 1, 8, {7, 200}), indexed), 0);
        indexed.GetPaletteEntry(10, r, g, b);
        // The three components differ, so a mix-up of the red, green and blue tables would show
        // here; the grey ramp could not reveal it.
        EXPECT_EQ(r >> 8, 10);
        EXPECT_EQ(g >> 8, 245);
        EXPECT_EQ(b >> 8, 5);
        // A 4-bit grey repeats its value: entry 3 is 0x3333; 1 bit: 0 and 0xFFFF.
        TTiledPixelMap four;
        // These two maps are set up by hand, without a file, to call SetReadPalette directly for
        // the depths below 8. Entry 3 of 16 is 3 * 0x1111.
        four.Init(&cache_, 2, 2, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 4, 1);
        SetReadPalette(four, kFormatModeGrayscale, 4, nullptr, nullptr, nullptr);
        four.GetPaletteEntry(3, r, g, b);
        EXPECT_EQ(r >> 8, 0x33);
        four.GetPaletteEntry(15, r, g, b);
        EXPECT_EQ(r >> 8, 0xFF);
        TTiledPixelMap one;
        one.Init(&cache_, 2, 2, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 1, 1);
        SetReadPalette(one, kFormatModeGrayscale, 1, nullptr, nullptr, nullptr);
        one.GetPaletteEntry(0, r, g, b);
        EXPECT_EQ(r, 0);
        one.GetPaletteEntry(1, r, g, b);
        EXPECT_EQ(r >> 8, 0xFF);
    }
    // CMYK: (200, 0, 0, 100) → (0, 155, 155), (0, 0, 0, 0) → white.
    {
        TTiledPixelMap cmyk;
        // The two pixels are given as cyan, magenta, yellow, black. For the first, red is 255 -
        // min(255, 200 + 100) = 0, and green and blue are 255 - 100 = 155. Without the limit of
        // 255, red would go below zero and wrap.
        ASSERT_EQ(Read("FIXTURE.8BI", WriteFixtureFile(dir_, 4, 1, 2, 4, 8, {200, 0, 0, 100, 0, 0, 0, 0}), cmyk), 0);
        std::vector<std::uint8_t> row;
        FetchRgbRow(cmyk, 0, row);
        EXPECT_EQ(row, (std::vector<std::uint8_t>{0, 155, 155, 255, 255, 255}));
    }
    // RGB with four planes: the module's fourth plane is the fifth channel.
    {
        TTiledPixelMap rgba;
        ASSERT_EQ(Read("FIXTURE.8BI", WriteFixtureFile(dir_, 3, 1, 1, 4, 8, {10, 20, 30, 40}), rgba), 0);
        // Room for the five channels of one pixel, with columnStep and rowBytes set to match.
        std::uint8_t samples[5] = {};
        PixelBufferRecord buffer;
        buffer.base = samples;
        buffer.bitsPerSample = 8;
        buffer.columnStep = 5;
        buffer.rowBytes = 5;
        buffer.planeBytes = 1;
        buffer.layout = 2;
        rgba.FetchRect(RRect{0, 0, 1, 1}, buffer, RPlaneSelection{0, 0, 5});
        EXPECT_EQ(samples[0], 10);
        EXPECT_EQ(samples[1], 20);
        EXPECT_EQ(samples[2], 30);
        // The module's fourth plane arrives at index 4. Index 3 is passed over and deliberately
        // has no expectation here.
        EXPECT_EQ(samples[4], 40);
    }
}

TEST(FormatDriverRules, ResolutionsOutsideTheRangeBecome72) {
    // Resolutions are 16.16 fixed point, so 72 is 72 << 16 = 4,718,592 and 0x8000 is one half. The
    // cases mark the ends of the range: 1 is kept, 10,000 is replaced, and the value just below
    // 10,000 is kept. Negative values are replaced too.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0x8000, 72 << 16},       {1 << 16, 1 << 16},           {300 << 16, 300 << 16},
        {12000 << 16, 72 << 16}, {10000 << 16, 72 << 16},     {(10000 << 16) - 1, (10000 << 16) - 1},
        {-5, 72 << 16}};
    for (const auto& [given, kept] : cases) EXPECT_EQ(CheckedResolution(given), kept) << given;
}

// The header of a fixture file the driver wrote: mode, planes, depth.
std::vector<int> WrittenShape(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Starts as zeros, so a missing or empty file gives {0, 0, 0}, which matches none of the
    // expected shapes.
    std::vector<unsigned char> header(12);
    in.read(reinterpret_cast<char*>(header.data()), 12);
    return {header[5], header[10], header[11]};
}

TEST_F(FormatDriverTest, TheWriteTableChoosesModeDepthAndPlanes) {
    // bits and channels describe the image to save, shape what the module must have been told to
    // write. greyRamp matters only to images with a palette.
    struct Case {
        const char* what;
        std::int16_t bits, channels;
        bool greyRamp;
        std::vector<int> shape;  // mode, planes, depth
    };
    // Of the palette images only the full 8-bit ramp is written as grey, mode 1. The 16 greys are
    // widened to 8 bits and stay indexed, mode 2. Five channels become four planes, the reverse of
    // what the read table does with mode 3.
    const Case cases[] = {
        {"8-bit grey ramp", 8, 1, true, {1, 1, 8}},   {"8-bit colours", 8, 1, false, {2, 1, 8}},
        {"4-bit greys (a ramp of 16)", 4, 1, true, {2, 1, 8}}, {"1 bit", 1, 1, false, {0, 1, 1}},
        {"RGB", 32, 1, false, {3, 3, 8}},              {"five channels", 40, 5, false, {3, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTiledPixelMap image;
        image.Init(&cache_, 5, 3, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, c.bits, c.channels);
        // Deeper images hold their colours in the pixels and have no palette to fill.
        if (c.bits <= 8) {
            const std::int32_t entries = 1 << c.bits;
            for (std::int32_t i = 0; i < entries; ++i) {
                // The ramp is spread over the range: with 256 entries the step is 256, with 16 it
                // is 4096, so entry 15 is 61,440. The other palette scatters its values, and the
                // XOR on green makes it differ from red in each entry, so none is grey.
                const auto v = static_cast<std::uint16_t>(c.greyRamp ? i * 256 * (256 / entries) : (i * 7919) & 0xFFFF);
                image.SetPaletteEntry(i, v, c.greyRamp ? v : static_cast<std::uint16_t>(v ^ 0x5500), v);
            }
        }
        const std::string path = dir_ + "/written.kfx";
        ASSERT_EQ(Save("FIXTURE.8BI", image, path), 0);
        EXPECT_EQ(WrittenShape(path), c.shape);
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t planes = static_cast<std::size_t>(c.shape[1]);
        // The 12-byte header plus one byte per sample of the 5 x 3 image, also at 1 bit: 27 bytes
        // for one plane, 57 for three and 72 for four. A wrong length means rows lost or written
        // twice.
        EXPECT_EQ(bytes.size(), 12 + 5 * 3 * planes);
    }
}

TEST_F(FormatDriverTest, AFailedSaveLeavesTheOldFileAndNoNewOne) {
    TTiledPixelMap image;
    image.Init(&cache_, 8, 4, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
    const std::string path = dir_ + "/kept.bmp";
    { std::ofstream(path, std::ios::binary) << "the old image"; }
    // One fault hits while data is being written, the other when a file is moved. In either case
    // the save must report an error and leave the old file readable under its name.
    for (const WinTestFileCall call : {WinTestFileCall::kWrite, WinTestFileCall::kMove}) {
        WinTestFailFileCall(call, 0, 1000);
        EXPECT_NE(Save("VXBMP.8BI", image, path), 0);
        // Cleared before the checks, so that they and the next round run without the fault.
        WinTestClearFileFailures();
        std::ifstream in(path, std::ios::binary);
        const std::string kept{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(kept, "the old image");
        // The unfinished file would lie beside the target under this suffix; a failed save has to
        // remove it.
        EXPECT_FALSE(std::ifstream(path + ".new~").good());
    }
    // The third way to fail is too little room on the disk. The setting is undone with -1 before
    // the final save, which must succeed.
    WinTestSetDiskSpace(100);
    EXPECT_NE(Save("VXBMP.8BI", image, path), 0);
    WinTestSetDiskSpace(-1);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "the old image");
    EXPECT_FALSE(std::ifstream(path + ".new~").good());
    // Without the faults the save goes through.
    EXPECT_EQ(Save("VXBMP.8BI", image, path), 0);
    // A null plug-in must be answered with this error; the file given here has no path and is
    // never meant to be written.
    EXPECT_EQ(RTryCatch([&] {
                  std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
                  SaveWithFormatPlugIn(nullptr, image, *file, nullptr);
              }),
              kErrNilPointer);
}

// A 6,000 × 4,000 RGB TIFF read onto a cache shaped as the application's
// (a reserve, 16 KB blocks) while the system has a few megabytes to give:
// the tiles go to the scratch file and back, and the file written back is
// the same image.
TEST_F(FormatDriverTest, AnImageLargerThanMemoryReadsAndSavesThroughTheScratchFile) {
    const std::string source = dir_ + "/large.ppm";
    {
        std::ofstream out(source, std::ios::binary);
        out << "P6\n6000 4000\n255\n";
        std::vector<char> row(6000 * 3);
        // Written row by row, so the test itself never holds the 72,000,000 bytes. The three
        // formulas depend on both x and y or on different mixes of them, so a tile that comes back
        // in the wrong place changes the pixels.
        for (int y = 0; y < 4000; ++y) {
            for (int x = 0; x < 6000; ++x) {
                row[static_cast<std::size_t>(x) * 3] = static_cast<char>(x * 7 + y);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<char>(y * 3);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<char>((x ^ y) & 0xFF);
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    const std::string in = dir_ + "/large.tif";
    // Comparing the file with itself succeeds whenever tiffcmp is installed, so this only asks
    // whether the tool is there before the long part begins.
    if (!RunTool("convert-im6.q16 " + source + " -compress None TIFF:" + in) || !RunTool("tiffcmp " + in + " " + in))
        GTEST_SKIP() << "convert-im6.q16 or tiffcmp is not installed";
    // Not needed any more, and about 72 MB of disk space that the scratch file can use.
    std::remove(source.c_str());
    // Declared before the cache, which holds its address, and the cache before the image. They are
    // destroyed in reverse, so neither loses what it depends on.
    TTileCacheManager reserve(RString15("KTILE"));
    TTileCache cache(&reserve, folder_.Text(), 8, 32767, 16384);
    {
        TTiledPixelMap image;
        // Set after the cache has been built, so the limit applies to reading and saving. It
        // leaves 6 MB above the threshold for an image of some 96 MB at four bytes per pixel.
        WinTestSetMemoryBudget(TTileCacheManager::kThreshold + (6 << 20));
        std::unique_ptr<PlugInRecord> clone(PlugInRecord::Clone(&PlugIn("VXTIFFNC.8BI")));
        const std::int16_t read = RTryCatch([&] {
            RFileStream stream(in.c_str(), RStream::kModeRead, 16384);
            RunFormatRead(*clone, image, &cache, nullptr, stream, nullptr, nullptr, nullptr, nullptr,
                          ImageByteBudget(image));
        });
        // EXPECT and not ASSERT: a return from here would skip the clearing of the budget and
        // leave the limit in force for later tests.
        EXPECT_EQ(read, 0);
        // 96,000,000 / 16384 gives 5859 blocks for the whole image. Holding fewer means that part
        // of it is no longer in memory, which is the condition this test is about.
        EXPECT_LT(cache.BlocksHeld(), 6000 * 4000 * 4 / 16384);
        const std::string out = dir_ + "/large_out.tif";
        EXPECT_EQ(Save("VXTIFFNC.8BI", image, out), 0);
        WinTestClearMemoryBudget();
        // Compares the input with the saved file by an outside tool, so tiles that were damaged on
        // the way out or back would be found.
        EXPECT_TRUE(RunTool("tiffcmp " + in + " " + out + " > /dev/null"));
    }
}

// CMYK: ImageMagick writes the CMYK file and decodes its samples (its own
// RGB rendering multiplies the inks, as libtiff's and netpbm's do); the host
// turns each pixel into RGB by the driver's rule, 255 - min(255, ink + black).
TEST_F(FormatDriverTest, CmykFilesReadAsTheirSamplesConvertedByTheHostsRule) {
    const std::string source = dir_ + "/source.ppm";
    WriteSeededPpm(source, 67, 23, 11);
    const std::string in = dir_ + "/cmyk.tif";
    const std::string raw = dir_ + "/cmyk.raw";
    // The second command turns the file into bare samples, which serve as the expected input of
    // the conversion rule in the loop below.
    if (!RunTool("convert-im6.q16 " + source + " -colorspace CMYK -compress None -depth 8 TIFF:" + in) ||
        !RunTool("convert-im6.q16 " + in + " -depth 8 CMYK:" + raw))
        GTEST_SKIP() << "ImageMagick is not installed";
    std::ifstream samples(raw, std::ios::binary);
    // The extra parentheses keep the line from being parsed as a function declaration.
    const std::vector<std::uint8_t> cmyk((std::istreambuf_iterator<char>(samples)), std::istreambuf_iterator<char>());
    // 67 * 23 * 4 = 6164 bytes, four per pixel and no header. Any other size would put the
    // indexing below out of step.
    ASSERT_EQ(cmyk.size(), std::size_t{67} * 23 * 4);
    TTiledPixelMap image;
    ASSERT_EQ(Read("VXTIFFNC.8BI", in, image), 0);
    ASSERT_EQ(image.Width(), 67);
    ASSERT_EQ(image.Height(), 23);
    std::vector<std::uint8_t> row;
    int mismatches = 0;
    for (int y = 0; y < 23; ++y) {
        FetchRgbRow(image, y, row);
        for (int x = 0; x < 67; ++x) {
            const std::uint8_t* p = &cmyk[(static_cast<std::size_t>(y) * 67 + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // p[3] is the black sample and is added to each ink: ink 60 with black 20 gives
                // 175, while ink 240 with black 40 reaches the limit and gives 0.
                const int want = 255 - std::min(255, p[c] + p[3]);
                // The counter rises only on a difference, because && evaluates its right side
                // last. The first three are printed in full and the rest only counted, so a wrong
                // rule does not flood the log with thousands of lines.
                if (row[static_cast<std::size_t>(x) * 3 + c] != want && ++mismatches <= 3)
                    ADD_FAILURE() << x << "," << y << " channel " << c << ": " << int{row[static_cast<std::size_t>(x) * 3 + c]}
                                  << " for " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
