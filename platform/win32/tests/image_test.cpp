// Win32 images drawn into memory contexts: DIBs and their colour tables, the
// standard table, the transfer modes, colour 0 following the background, the
// live list and an icon read from the resource data file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/seams.h"
#include "framework/platform/icon_suites.h"
#include "framework/platform/look_and_feel.h"
#include "platform/win32/image.h"
#include "platform/win32/image_direct.h"
#include "platform/win32/image_palette_conversion.h"
#include "platform/win32/later_drafts.h"
#include "platform/win32/port.h"
#include "platform/win32/utilities.h"
#include "platform/win32/tests/port_support.h"
#include "tools/resource_compiler.h"

namespace win32_test {
namespace {

// Builds the rows of a checkerboard: a pixel is 'r' where x + y is odd and '.' elsewhere. Size 2
// gives [".r", "r."]. The tests below count on this parity when they pick pixels that show.
std::string IconRows(int size = 32) {
    std::string rows = "[";
    for (int y = 0; y < size; ++y) {
        rows += y ? ", \"" : "\"";
        for (int x = 0; x < size; ++x) rows += (x + y) % 2 ? 'r' : '.';
        rows += "\"";
    }
    return rows + "]";
}

// Each test gets its own resource file, compiled from text and made current, so the images find
// their colour table and icons where the program would. The earlier current file is remembered and
// put back.
class WinImages : public PortBed {
protected:
    void SetUp() override {
        PortBed::SetUp();
        // Icon 300 exists in the big size alone and 301 in the small size alone, which lets tests
        // ask for a size that is missing. Their visible pixels use different entries, 1 and 2, of
        // the four-entry clut.
        const std::string source = R"(
            resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0x8000, 0x4000, 0x1000),
                                            (2, 0x3333, 0x6666, 0x9999), (3, 0, 0, 0) ] }
            resource 'icl8' 300 { pixels = { legend = [('.', 0), ('r', 1)] rows = )" +
                                   IconRows() + R"( } }
            resource 'ics8' 301 { pixels = { legend = [('.', 0), ('r', 2)] rows = )" +
                                   IconRows(16) + R"( } }
        )";
        const std::vector<std::uint8_t> bytes = rescomp::CompileResourceText(source);
        path_ = (std::filesystem::temp_directory_path() / ("win32_images_" + std::to_string(getpid()) + ".DTA"))
                    .string();
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file_ = OpenResourceFile(path_.c_str());
        ASSERT_NE(file_, nullptr);
        saved_ = gCurrentResourceFile;
        gCurrentResourceFile = file_;
    }
    void TearDown() override {
        DeleteAllImages();
        gCurrentResourceFile = saved_;
        CloseResourceFile(file_);
        std::filesystem::remove(path_);
        PortBed::TearDown();
    }
    // An image of one row, its pixels as 0x00RRGGBB.
    static RWinImage* Row24(const std::vector<COLORREF>& colors) {
        // The caller owns the image. Filling from the returned pointer without the stride is
        // enough because there is just one row, and a 24-bit DIB holds its bytes as blue, green,
        // red.
        auto* image = new RWinImage;
        image->Allocate(24, static_cast<std::int32_t>(colors.size()), 1, false);
        std::int32_t stride = 0;
        std::uint8_t* row = image->LockPixels(stride);
        for (std::size_t x = 0; x < colors.size(); ++x) {
            row[3 * x] = GetBValue(colors[x]);
            row[3 * x + 1] = GetGValue(colors[x]);
            row[3 * x + 2] = GetRValue(colors[x]);
        }
        return image;
    }

    std::string path_;
    RResourceFile* file_ = nullptr;
    RResourceFile* saved_ = nullptr;
    RSeamOverride<seam::GetStandardColorTableFn> table_{seam::GetStandardColorTable, WinStandardColorTable};
};

TEST_F(WinImages, DepthThirtyTwoIsTwentyFourAndASecondAllocateKeepsThePixels) {
    RWinImage image;
    image.Allocate(32, 5, 3, false);
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    image.Dimensions(width, height, depth);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(depth, 24);
    std::int32_t stride = 0;
    image.LockPixels(stride)[0] = 0x5A;
    // Depth 32 was stored as 24, so this asks for what the image already has and the written byte
    // stays. Width 6 in the next call differs, and the pixels start again from zero.
    image.Allocate(24, 5, 3, false);
    EXPECT_EQ(image.LockPixels(stride)[0], 0x5A);
    image.Allocate(24, 6, 3, false);
    EXPECT_EQ(image.LockPixels(stride)[0], 0);
}

TEST_F(WinImages, LockPixelsAnswersTheTopRowAndANegativeStride) {
    RWinImage image;
    image.Allocate(8, 10, 2, false);
    std::int32_t stride = 0;
    std::uint8_t* top = image.LockPixels(stride);
    // Ten pixels of 8 bits are padded to a multiple of four bytes, 12. The DIB is stored bottom
    // row first, so with two rows the top one starts 12 bytes in and the next row down lies 12
    // bytes before it.
    EXPECT_EQ(stride, -12);
    EXPECT_EQ(top, image.Pixels() + 12);
    EXPECT_EQ(image.HeaderSize(), 40 + 4 * 256);
    std::uint8_t red = 9, green = 9, blue = 9, spare = 9;
    image.PixelOrder(red, green, blue, spare);
    EXPECT_EQ(red, 2);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(blue, 0);
    EXPECT_EQ(spare, 3);
    RWinImage empty;
    EXPECT_EQ(empty.LockPixels(stride), nullptr);
}

TEST_F(WinImages, TheStandardTableBrightensClutEight) {
    RColorRGB16 table[256];
    WinStandardColorTable(table);
    const std::uint16_t components[][3] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0x8000, 0x4000, 0x1000}, {0x3333, 0x6666, 0x9999}};
    for (int i = 0; i < 3; ++i) {
        const auto expect = [](std::uint16_t c) {
            // The curve is a power of 0.6 over the range 0 to 1, so white and black stay put and
            // the middle rises: 0x8000 becomes about 0xA8E5.
            return static_cast<std::uint16_t>(65535.0 * std::pow(c / 65535.0, 0.6));
        };
        EXPECT_EQ(table[i].red, expect(components[i][0])) << i;
        EXPECT_EQ(table[i].green, expect(components[i][1])) << i;
        EXPECT_EQ(table[i].blue, expect(components[i][2])) << i;
    }
    // An 8-bit image starts with it, in high bytes; a 1-bit one with white and black.
    RWinImage image;
    image.Allocate(8, 2, 2, false);
    RColorRGB16 entry;
    image.GetColorEntry(entry, 1);
    // A DIB colour entry has one byte for each component, so the low byte is lost: 0xA8E5 comes
    // back as 0xA800.
    EXPECT_EQ(entry.red, table[1].red & 0xFF00);
    EXPECT_EQ(entry.blue, table[1].blue & 0xFF00);
    RWinImage mono;
    mono.Allocate(1, 8, 1, false);
    mono.GetColorEntry(entry, 0);
    EXPECT_EQ(entry.red, 0xFF00);
    mono.GetColorEntry(entry, 1);
    EXPECT_EQ(entry.green, 0);
}

TEST_F(WinImages, ColourTablesRefuseWhatDoesNotFit) {
    RWinImage image;
    image.Allocate(4, 2, 2, false);
    RColorRGB16 colors[16] = {};
    EXPECT_EQ(RTryCatch([&] { image.SetColorTable(colors, 15); }), kErrUnsupported);
    colors[3] = RColorRGB16{0x1234, 0xABCD, 0xFFFF};
    EXPECT_EQ(RTryCatch([&] { image.SetColorTable(colors, 16); }), 0);
    std::int16_t count = 8;
    // The count goes in as the room the caller has and comes back as the entries given. Room for 8
    // is too little for 16 and raises; a count of 0 with no array, further down, just asks how
    // many there are.
    EXPECT_EQ(RTryCatch([&] { image.GetColorTable(colors, count); }), -2);
    count = 16;
    RColorRGB16 back[16] = {};
    image.GetColorTable(back, count);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(back[3].red, 0x1200);
    EXPECT_EQ(back[3].green, 0xAB00);
    count = 0;
    image.GetColorTable(nullptr, count);
    EXPECT_EQ(count, 16);
    RColorRGB16 entry;
    EXPECT_EQ(RTryCatch([&] { image.GetColorEntry(entry, 16); }), kErrUnsupported);
    EXPECT_EQ(RTryCatch([&] { image.SetColorEntry(16, entry); }), -1);
    RWinImage deep;
    deep.Allocate(24, 2, 2, false);
    EXPECT_EQ(RTryCatch([&] { deep.GetColorTable(back, count); }), -2);
    EXPECT_EQ(RTryCatch([&] { deep.SetColorEntry(0, entry); }), kErrUnsupported);
    RWinImage none;
    EXPECT_EQ(RTryCatch([&] { none.GetColorEntry(entry, 0); }), kErrUnsupported);
}

TEST_F(WinImages, TransferModesGiveTheirRasterResults) {
    const COLORREF source[] = {RGB(0xF0, 0x0F, 0xAA), RGB(0, 0, 0), RGB(255, 255, 255)};
    const COLORREF destination = RGB(0x30, 0x66, 0x95);
    const auto each = [](COLORREF s, COLORREF d, int (*op)(int, int)) {
        return RGB(op(GetRValue(s), GetRValue(d)), op(GetGValue(s), GetGValue(d)), op(GetBValue(s), GetBValue(d)));
    };
    struct Case {
        std::int16_t mode;
        int (*op)(int, int);
    };
    // Traced for the green of the first source pixel, 0x0F over 0x66: mode 1 gives 0x6F, mode 2
    // 0x06, mode 3 0xF6 and mode 4 0x96. Modes 0 and 5 both copy, and 9 gives black whatever is
    // there.
    const Case cases[] = {
        {0, [](int s, int) { return s; }},
        {5, [](int s, int) { return s; }},
        {1, [](int s, int d) { return s | d; }},
        {2, [](int s, int d) { return s & d; }},
        // 0xB8 (PSDPxax): the destination where the source bit is set, the pattern (the white brush) elsewhere.
        {3, [](int s, int d) { return (s & d) | (~s & 0xFF); }},
        {4, [](int s, int d) { return ~(s ^ d) & 0xFF; }},
        {9, [](int, int) { return 0; }},
    };
    SelectObject(dc_, GetStockObject(WHITE_BRUSH));
    for (const Case& c : cases) {
        Clear(destination);
        RWinImage* image = Row24({source[0], source[1], source[2]});
        image->DrawToPort(*port_, RRect16{0, 0, 1, 3}, RRect16{0, 10, 1, 13}, c.mode);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(10 + x, 0), each(source[x], destination, c.op)) << c.mode << " " << x;
        delete image;
    }
    RWinImage* image = Row24({source[0]});
    EXPECT_EQ(RTryCatch([&] { image->DrawToPort(*port_, RRect16{0, 0, 1, 1}, RRect16{0, 0, 1, 1}, 6); }),
              kErrUnsupported);
    delete image;
}

TEST_F(WinImages, ImagesStretchAndColourZeroFollowsAChangedBackground) {
    RWinImage* image = Row24({RGB(255, 0, 0), RGB(0, 0, 255)});
    Clear(RGB(255, 255, 255));
    image->DrawToPort(*port_, RRect16{0, 0, 1, 2}, RRect16{0, 0, 2, 8}, 0);
    // Two source pixels over eight columns give four columns each: 0 to 3 red, 4 to 7 blue.
    EXPECT_EQ(At(3, 1), RGB(255, 0, 0));
    EXPECT_EQ(At(4, 1), RGB(0, 0, 255));

    RWinImage eight;
    eight.Allocate(8, 2, 1, false);
    eight.SetFlags(kImageKeepDib);
    // The call answers the setting it replaces: false here, and true at the end of the test.
    EXPECT_FALSE(eight.SetBackgroundFollowsPort(true));
    std::int32_t stride = 0;
    eight.LockPixels(stride)[1] = 1;
    SetBkColor(dc_, RGB(0, 200, 0));
    // Pixel 0 still has index 0, so it takes the DC's background colour at the time of drawing.
    // The second drawing shows that this is looked up anew, while the pixel with index 1 keeps its
    // colour.
    eight.DrawToPort(*port_, RRect16{0, 0, 1, 2}, RRect16{20, 0, 21, 2}, 0);
    EXPECT_EQ(At(0, 20), RGB(0, 200, 0));
    const COLORREF other = At(1, 20);
    SetBkColor(dc_, RGB(200, 0, 200));
    eight.DrawToPort(*port_, RRect16{0, 0, 1, 2}, RRect16{20, 0, 21, 2}, 0);
    EXPECT_EQ(At(0, 20), RGB(200, 0, 200));
    EXPECT_EQ(At(1, 20), other);
    EXPECT_TRUE(eight.SetBackgroundFollowsPort(false));
}

TEST_F(WinImages, TheLiveListGoesWithDeleteAllImages) {
    const std::size_t before = LiveImageCount();
    RImage* first = NewWinPlatformImage();
    RImage* second = NewWinPlatformImage();
    first->Allocate(8, 4, 4, false);
    EXPECT_EQ(LiveImageCount(), before + 2);
    delete second;
    EXPECT_EQ(LiveImageCount(), before + 1);
    // This deletes the first image too, so the test must not. The count is 0 and not the earlier
    // one, because the list is emptied whoever made the images.
    DeleteAllImages();
    EXPECT_EQ(LiveImageCount(), 0u);
}

TEST_F(WinImages, AnIconReadsIntoANewImage) {
    int seen = 0;
    EXPECT_TRUE(WinReadIconImage(300, [&](RPixelImage& image) {
        const RImagePixels pixels = image.LockPixels();
        ASSERT_NE(pixels.address, nullptr);
        // Both pixels are packed into one number: 0 and 1 give 0 + 2 * 1 = 2, and swapped they
        // would give 1.
        seen = pixels.address[0] + 2 * pixels.address[1];
        image.UnlockPixels();
    }));
    // The top row begins ". r".
    EXPECT_EQ(seen, 2);
    // Icon 301 has no icl8, so nothing is read and the callback must not run; the old value of
    // seen proves it.
    EXPECT_FALSE(WinReadIconImage(301, [&](RPixelImage&) { seen = -1; }));
    EXPECT_EQ(seen, 2);
}

TEST(PaletteIndices, GreysTakeTheRampAndOtherColoursTheNearestCubeLevel) {
    // Greys are looked up in the cube as well as the ramp. Grey 40 gives 63 = 20 + 36 + 6 + 1, the
    // cube's own grey at level 1, while 8 and 120 give ramp entries 236 and 241. Black and white
    // are the cube's ends, 20 and 235.
    const int greys[][2] = {{0, 20}, {7, 20}, {8, 236}, {40, 63}, {120, 241}, {128, 241}, {247, 235}, {255, 235}};
    for (const auto& g : greys) EXPECT_EQ(GreyRampIndex(g[0]), g[1]) << g[0];
    // Levels lie 51 apart and the nearest wins, so the changes fall halfway between: 25 goes to 0
    // and 26 to 1, 76 to 1 and 77 to 2.
    const int levels[][2] = {{0, 0}, {25, 0}, {26, 1}, {76, 1}, {77, 2}, {127, 2}, {128, 3}, {229, 4}, {230, 5}, {255, 5}};
    for (const auto& l : levels) EXPECT_EQ(CubeLevel(l[0]), l[1]) << l[0];
    // A cube index is 20 + 36 * red + 6 * green + blue, with 20 for the entries that lie before
    // the cube: here 20 + 180 + 1 = 201.
    EXPECT_EQ(CubeIndex(5, 0, 1), 20 + 180 + 1);
}

TEST(PaletteIndices, TheDitherMatrixAddsALevelAboveItsThreshold) {
    // Threshold 0 at (0, 0), 44 at column 1 of row 0, 16 at column 1 of row 1 (row 17 wraps to 1).
    EXPECT_EQ(DitherThreshold(0, 0), 0);
    EXPECT_EQ(DitherThreshold(1, 0), 44);
    EXPECT_EQ(DitherThreshold(17, 17), 16);
    // A value is split into whole levels of 51 and a remainder, and goes one level up when the
    // remainder is above the threshold. 102 leaves 0 and stays at 2, 103 leaves 1 and becomes 3;
    // at threshold 44 the change falls between 95 and 96.
    EXPECT_EQ(DitheredLevel(102, 0, 0), 2);
    EXPECT_EQ(DitheredLevel(103, 0, 0), 3);
    EXPECT_EQ(DitheredLevel(51 + 44, 1, 0), 1);
    EXPECT_EQ(DitheredLevel(51 + 45, 1, 0), 2);
    EXPECT_EQ(DitheredLevel(255, 7, 9), 5);
}

class PaletteImages : public WinImages {
protected:
    void SetUp() override {
        // The depth is set before the base set-up; the palette is then freed and started again so
        // that it is built for this screen and not carried over.
        WinTestSetScreenDepth(8);
        WinImages::SetUp();
        FreeSystemPalette();
        StartScreenPalette();
        ASSERT_NE(ScreenPalette(), nullptr);
        ASSERT_TRUE(ScreenPalette()->hasPalette);
    }
    void TearDown() override {
        WinImages::TearDown();
        FreeSystemPalette();
    }
};

TEST_F(PaletteImages, TheButtonFaceAndPixel148TakeTheReservedIndex) {
    ASSERT_GT(ButtonFaceIndex(), 0);
    RWinImage image;
    image.Allocate(8, 3, 1, false);
    const RColorRGB16 face = LookAndFeel().buttonFace;
    image.SetColorEntry(5, face);
    image.SetColorEntry(148, RColorRGB16{0x1000, 0x9000, 0x2000});
    std::int32_t stride = 0;
    std::uint8_t* row = image.LockPixels(stride);
    row[0] = 5;
    row[1] = 148;
    row[2] = 0;
    RColorRGB16 white{0xFFFF, 0xFFFF, 0xFFFF};
    image.SetColorEntry(0, white);
    struct Case {
        bool flag4;
        int pixel148;
    };
    RColorRGB16 c148;
    image.GetColorEntry(c148, 148);
    // The colour is read back first because the image keeps just the high bytes, and the expected
    // index has to come from the colour that the conversion sees.
    const std::uint8_t cube148 = PaletteIndexFor(c148.red >> 8, c148.green >> 8, c148.blue >> 8, false, 0, 0);
    const Case cases[] = {{false, cube148}, {true, ButtonFaceIndex()}};
    for (const Case& c : cases) {
        RPaletteIndexDib out;
        ASSERT_TRUE(ConvertToPaletteIndices(*image.Header(), reinterpret_cast<const RGBQUAD*>(image.Header() + 1),
                                            image.Pixels(), false, c.flag4, out));
        EXPECT_EQ(out.Pixels()[0], ButtonFaceIndex());
        EXPECT_EQ(out.Pixels()[1], c.pixel148) << c.flag4;
        EXPECT_EQ(out.Pixels()[2], GreyRampIndex(255));
    }
}

TEST_F(PaletteImages, ADeepImageShowsItsPaletteColourOnAPaletteScreen) {
    RWinImage* image = Row24({RGB(100, 100, 100), RGB(250, 10, 130)});
    image->DrawToPort(*port_, RRect16{0, 0, 1, 2}, RRect16{0, 0, 1, 2}, 0);
    // The ramp's step 6 is cube grey (102, 102, 102); the other colour the cube's (255, 0, 153).
    EXPECT_EQ(At(0, 0), RGB(102, 102, 102));
    EXPECT_EQ(At(1, 0), RGB(255, 0, 153));
    delete image;
}

// A client pixel map's description.
RPixelMapDescription Describe(const std::uint8_t* base, int width, int height, int depth, int stride,
                              int distance = 1, const std::uint32_t* colors = nullptr, int count = 0) {
    // Packs the sizes in 16-bit halves: width over height, depth in an upper half, distance over
    // stride, and the colour count in an upper half. A 4 x 3 map gives words[1] = 0x00040003. The
    // distance is the number of bytes from one pixel to the next.
    RPixelMapDescription d;
    d.base = base;
    d.colors = colors;
    d.words[1] = static_cast<std::int32_t>((static_cast<std::uint32_t>(width) << 16) | static_cast<std::uint32_t>(height));
    d.words[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(depth) << 16);
    d.words[3] = static_cast<std::int32_t>((static_cast<std::uint32_t>(distance) << 16) | static_cast<std::uint32_t>(stride));
    d.words[5] = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) << 16);
    return d;
}

// A 4 x 3 map of 8 bits whose pixel (x, y) is colour 10 y + x.
struct REightBitMap {
    std::uint8_t pixels[3][4] = {};
    std::uint32_t colors[256] = {};
    REightBitMap() {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) pixels[y][x] = static_cast<std::uint8_t>(10 * y + x);
        // Neighbouring indices differ in all three components. Pixel (2, 1) has index 12 and shows
        // red 84, green 243, blue 36. For higher indices the products run past 8 bits, but Colour
        // reads the same table, so both sides agree.
        for (int i = 0; i < 256; ++i) colors[i] = static_cast<std::uint32_t>((i * 7) << 16 | (255 - i) << 8 | (i * 3));
    }
    COLORREF Colour(int x, int y) const {
        const std::uint32_t c = colors[pixels[y][x]];
        return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    // The description points into this object, so the map must outlive the images that are
    // attached to it.
    RPixelMapDescription Description() const { return Describe(&pixels[0][0], 4, 3, 8, 4, 1, colors, 256); }
};

TEST_F(WinImages, ADirectImageEnlargesByAnyFactorExactly) {
    const REightBitMap map;
    struct Case {
        const char* name;
        RRect16 destination;
    };
    const Case cases[] = {
        {"three times", RRect16{0, 0, 9, 12}},
        {"seventeen times", RRect16{0, 0, 51, 68}},
        {"one to one", RRect16{0, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        Clear(RGB(255, 255, 255));
        RWinImage image;
        image.AllocateForPort(map.Description(), port_, false);
        image.AttachPixels(map.Description(), 0, 0);
        image.DrawToPort(*port_, RRect16{0, 0, 3, 4}, c.destination, 0);
        const int dw = c.destination.right - c.destination.left;
        const int dh = c.destination.bottom - c.destination.top;
        int wrong = 0;
        // The largest case may run past the test surface, so the loops stop at its edge. The
        // expected source pixel is an integer division: at 12 columns, x = 5 shows map column 20 /
        // 12 = 1.
        for (int y = 0; y < std::min(dh, kHeight); ++y)
            for (int x = 0; x < std::min(dw, kWidth); ++x)
                if (At(x, y) != map.Colour(x * 4 / dw, y * 3 / dh)) ++wrong;
        EXPECT_EQ(wrong, 0) << c.name;
    }
    // Twice as wide and half as high: what GDI's stretching of the map gives.
    Clear(RGB(255, 255, 255));
    RWinImage image;
    image.AllocateForPort(map.Description(), port_, false);
    image.AttachPixels(map.Description(), 0, 0);
    const RRect16 mixed{0, 0, 2, 8};
    image.DrawToPort(*port_, RRect16{0, 0, 3, 4}, mixed, 0);
    gdi_canvas::Canvas reference(8, 2);
    std::vector<std::uint8_t> bits(3 * 4 * 12, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // A DIB with a positive height is stored bottom row first, so map row 0 goes to byte
            // 24. A row of 4 * 3 = 12 bytes needs no padding.
            std::uint8_t* p = bits.data() + (2 - y) * 12 + 3 * x;
            const COLORREF c = map.Colour(x, y);
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    StretchDIBits(reference.dc, 0, 0, 8, 2, 0, 0, 4, 3, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    int inked = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(At(x, y), GetPixel(reference.dc, x, y) & 0xFFFFFF) << x << "," << y;
            if (At(x, y) != RGB(255, 255, 255)) ++inked;
        }
    // Without this count two blank surfaces would agree as well.
    EXPECT_EQ(inked, 16);
}

TEST_F(WinImages, TwoImagesForTwoPortsKeepTheirOwnPixels) {
    const REightBitMap first;
    REightBitMap second;
    for (auto& row : second.pixels)
        for (std::uint8_t& p : row) p = static_cast<std::uint8_t>(p + 100);
    RWinImage a;
    RWinImage b;
    a.AllocateForPort(first.Description(), port_, false);
    b.AllocateForPort(second.Description(), port_, false);
    // Both images get their pixels before either draws, and the drawing alternates twice, so an
    // image that shared its buffer with the other would show the wrong colours.
    a.AttachPixels(first.Description(), 0, 0);
    b.AttachPixels(second.Description(), 0, 0);
    for (int round = 0; round < 2; ++round) {
        a.DrawToPort(*port_, RRect16{0, 0, 3, 4}, RRect16{0, 0, 3, 4}, 0);
        b.DrawToPort(*port_, RRect16{0, 0, 3, 4}, RRect16{0, 10, 3, 14}, 0);
        EXPECT_EQ(At(3, 2), first.Colour(3, 2));
        EXPECT_EQ(At(13, 2), second.Colour(3, 2));
    }
}

TEST_F(WinImages, BadDescriptionsAreRefusedBeforeAnyPixelIsRead) {
    std::uint8_t pixels[64] = {};
    std::uint32_t colors[4] = {};
    struct Case {
        const char* name;
        RPixelMapDescription description;
    };
    // Each row breaks one rule. Stride 15 is one byte short of 4 pixels of 4 bytes; distance 7
    // comes with a matching stride of 28 so that the distance alone is at fault; 257 is one more
    // than 8 bits can index.
    const Case cases[] = {
        {"no width", Describe(pixels, 0, 4, 32, 16)},
        {"no height", Describe(pixels, 4, 0, 32, 16)},
        {"short stride", Describe(pixels, 4, 4, 32, 15)},
        {"distance 0", Describe(pixels, 4, 4, 8, 16, 0, colors, 4)},
        {"distance 7", Describe(pixels, 4, 4, 8, 28, 7, colors, 4)},
        {"257 colours", Describe(pixels, 4, 4, 8, 4, 1, colors, 257)},
        {"no table", Describe(pixels, 4, 4, 8, 4, 1, nullptr, 4)},
        {"depth 16", Describe(pixels, 4, 4, 16, 8)},
        {"depth 2", Describe(pixels, 4, 4, 2, 4)},
        {"no pixels", Describe(nullptr, 4, 4, 32, 16)},
    };
    for (const Case& c : cases) {
        Clear(RGB(255, 255, 255));
        RWinImage image;
        image.AllocateForPort(c.description, port_, false);
        image.AttachPixels(c.description, 0, 0);
        // None of the three calls may raise for a bad description: the image draws nothing, and
        // the white surface shows no ink.
        image.DrawToPort(*port_, RRect16{0, 0, 4, 4}, RRect16{0, 0, 8, 8}, 0);
        EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 0) << c.name;
    }
    // A source rectangle past the map is cut to it.
    std::uint8_t black[4 * 4 * 4] = {};
    const RPixelMapDescription small = Describe(black, 4, 4, 32, 16);
    RWinImage image;
    image.AllocateForPort(small, port_, false);
    image.AttachPixels(small, 0, 0);
    Clear(RGB(255, 255, 255));
    // Source and destination are cut together, so 4 x 4 = 16 pixels are inked and the map is not
    // stretched over 100 x 100.
    image.DrawToPort(*port_, RRect16{0, 0, 100, 100}, RRect16{0, 0, 100, 100}, 0);
    EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 16);
}

TEST_F(PaletteImages, AOneBitCheckerboardReducedToHalfIsRampStepSeven) {
    // 16 x 8, alternate pixels set: each row's bytes 0xAA or 0x55.
    std::uint8_t rows[8][2] = {};
    for (int y = 0; y < 8; ++y) rows[y][0] = rows[y][1] = y % 2 ? 0x55 : 0xAA;
    const RPixelMapDescription description = Describe(&rows[0][0], 16, 8, 1, 2);
    RWinImage image;
    image.AllocateForPort(description, port_, false);
    image.AttachPixels(description, 0, 0);
    Clear(RGB(255, 255, 255));
    // A destination pixel stands for a 2 x 2 block in which two of four bits are set, so the whole
    // area should be one mid grey. The map comes without a colour table, which a 1-bit map is
    // allowed.
    image.DrawToPort(*port_, RRect16{0, 0, 8, 16}, RRect16{0, 0, 4, 8}, 0);
    HPALETTE handle = nullptr;
    const PALETTEENTRY* entries = nullptr;
    std::uint32_t count = 0;
    ScreenPaletteEntries(handle, entries, count);
    ASSERT_GT(count, 240u);
    const COLORREF step7 = RGB(entries[240].peRed, entries[240].peGreen, entries[240].peBlue);
    int wrong = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            if (At(x, y) != step7) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(WinImages, WindowIconsShowTheirColoursWhereIndexZeroIsTransparent) {
    RColorRGB16 standard[256];
    WinStandardColorTable(standard);
    auto colour = [&](int index) {
        return RGB(standard[index].red >> 8, standard[index].green >> 8, standard[index].blue >> 8);
    };
    struct Case {
        std::int16_t id;
        bool small;
        int size;
        int index;  // of the pixels that show
    };
    for (const Case& c : {Case{300, false, 32, 1}, Case{301, true, 16, 2}}) {
        Clear(RGB(0, 128, 0));
        HICON icon = WinMakeWindowIcon(c.id, c.small);
        ASSERT_NE(icon, nullptr) << c.id;
        ASSERT_TRUE(DrawIcon(dc_, 0, 0, icon));
        EXPECT_EQ(At(0, 0), RGB(0, 128, 0)) << "index 0 lets the background through";
        // DrawIcon draws at the big size: a small icon's pixels are doubled.
        const int scale = 32 / c.size;
        EXPECT_EQ(At(scale, 0), colour(c.index)) << c.id;
        // The column is size - 1 and the row size - 2, an odd sum and so a visible pixel. For the
        // small icon that is pixel (15, 14), drawn at (30, 28).
        EXPECT_EQ(At(scale * (c.size - 1), scale * (c.size - 2)), colour(c.index)) << c.id;
        DestroyIcon(icon);
    }
    EXPECT_EQ(WinMakeWindowIcon(999, false), nullptr) << "no such icon";
    EXPECT_EQ(WinMakeWindowIcon(300, true), nullptr) << "no ics8 300";
}

TEST_F(WinImages, AnIconSuiteDrawsItsPlainLookThroughTheseImages) {
    // The suite cache makes its images and ports through these seams, so both are set to the Win32
    // makers before the cache exists.
    RSeamOverride<seam::NewPlatformImageFn> images{seam::NewPlatformImage, NewWinPlatformImage};
    RSeamOverride<seam::NewPlatformPortFn> ports{seam::NewPlatformPort, NewWinPlatformPort};
    RColorRGB16 standard[256];
    WinStandardColorTable(standard);
    const COLORREF red = RGB(standard[1].red >> 8, standard[1].green >> 8, standard[1].blue >> 8);
    Clear(RGB(255, 255, 255));
    RIconSuiteCache cache(0, 32, 32, 2, 4);
    const std::int32_t id = cache.Load(300, kIconPlain);
    RRect16 rect{4, 8, 36, 40};
    cache.PlotVariant(*port_, rect, id, kIconPlain, false);
    EXPECT_EQ(At(9, 4), red) << "the icon's pixel (1, 0)";
    EXPECT_EQ(At(8 + 31, 4 + 30), red);
    EXPECT_EQ(InkIn(40, 0, kWidth, kHeight), 0) << "nothing outside the cell's rectangle";
}

// A printer context with a page open, its job in a folder of the test's own.
class PrinterImages : public WinImages {
protected:
    void SetUp() override {
        WinImages::SetUp();
        folder_ = std::filesystem::temp_directory_path() / ("win32_image_prints_" + std::to_string(getpid()));
        // Set before the printer context is made, so that the job is written to the test's folder.
        setenv("KESTRIN_PRINT_FOLDER", folder_.c_str(), 1);
        printer_ = CreateDCA("KPRINT", nullptr, nullptr, nullptr);
        ASSERT_NE(printer_, nullptr);
        DOCINFOA info;
        info.cbSize = sizeof info;
        ASSERT_GT(StartDocA(printer_, &info), 0);
        ASSERT_GT(StartPage(printer_), 0);
        page_ = std::make_unique<RWinPort>(printer_);
    }
    void TearDown() override {
        // Taken down in reverse: the port before its context, and the job aborted instead of ended
        // before the context is deleted.
        page_.reset();
        AbortDoc(printer_);
        DeleteDC(printer_);
        unsetenv("KESTRIN_PRINT_FOLDER");
        std::filesystem::remove_all(folder_);
        WinImages::TearDown();
    }
    COLORREF PageAt(int x, int y) const { return GetPixel(printer_, x, y) & 0xFFFFFF; }

    std::filesystem::path folder_;
    HDC printer_ = nullptr;
    std::unique_ptr<RWinPort> page_;
};

TEST_F(PrinterImages, AClientMapPrintsThroughItsOwnDibRowByRow) {
    const REightBitMap map;
    RWinImage image;
    image.AllocateForPort(map.Description(), page_.get(), false);
    EXPECT_FALSE(image.TakeDirectFlag(0, 0, 0)) << "a printer is not drawn directly";
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    image.Dimensions(width, height, depth);
    EXPECT_EQ(depth, 8);
    image.AttachPixels(map.Description(), 0, 0);
    // The map is drawn at twice its size, so each pixel covers a 2 x 2 block; the loop reads the
    // block's first and last corner. Column 28 is just past the right edge and stays white.
    image.DrawToPort(*page_, RRect16{0, 0, 3, 4}, RRect16{10, 20, 16, 28}, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(PageAt(20 + 2 * x, 10 + 2 * y), map.Colour(x, y)) << x << "," << y;
            EXPECT_EQ(PageAt(21 + 2 * x, 11 + 2 * y), map.Colour(x, y)) << x << "," << y;
        }
    EXPECT_EQ(PageAt(28, 10), RGB(255, 255, 255));
}

TEST_F(PrinterImages, WhatIsDrawnIntoAStretchedImageGoesIntoItsDib) {
    std::uint8_t pixels[2][4] = {};
    std::uint32_t colors[2] = {0xFFFFFF, 0x000000};
    RWinImage image;
    image.AllocateForPort(Describe(&pixels[0][0], 4, 2, 8, 4, 1, colors, 2), page_.get(), false);
    HDC drawn = ImageMemoryDC(image);
    ASSERT_NE(drawn, nullptr) << "the DIB context";
    EXPECT_EQ(GetPixel(drawn, 0, 0) & 0xFFFFFF, RGB(255, 255, 255));
    // Blackens columns 1 and 2 of row 0 in the image's own DIB. No client pixels are attached
    // here, so what prints is the DIB alone, and row 1 stays white.
    PatBlt(drawn, 1, 0, 2, 1, BLACKNESS);
    image.DrawToPort(*page_, RRect16{0, 0, 2, 4}, RRect16{0, 0, 2, 4}, 0);
    EXPECT_EQ(PageAt(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(PageAt(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(PageAt(2, 0), RGB(0, 0, 0));
    EXPECT_EQ(PageAt(1, 1), RGB(255, 255, 255));

    // A deep DIB cannot be drawn into through a "DIB" context here.
    std::uint8_t deep[4 * 4] = {};
    RWinImage wide;
    wide.AllocateForPort(Describe(deep, 4, 1, 32, 16), page_.get(), false);
    EXPECT_EQ(RTryCatch([&] { wide.Realize(); }), kErrUnsupported);
}

}  // namespace
}  // namespace win32_test
