/*
 * Tests RPictWalker, which reads a PICT picture and writes its pixels into an RPixelImage.
 * TestImage plays that image and records allocations, locks and colour tables, so that the tests
 * can check both the result and what a walk leaves behind. The input comes from stored files
 * compared with a PNG of the same name, from pictures assembled byte by byte with PictBuilder, and
 * from pictures that ImageMagick and netpbm write while the test runs. Walks go through RTryCatch,
 * so 0 means success, and malformed input must give kErrGeneral with the pixels unlocked again.
 */
#include "core/pict_walker.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/memory_stream.h"
#include "core/seams.h"

namespace {

// An image over a malloc'd buffer (so AddressSanitizer sees its exact end),
// rows padded to 4 bytes, filled with kFill until the walker writes.
class TestImage final : public RPixelImage {
public:
    static constexpr std::uint8_t kFill = 0x5A;

    explicit TestImage(RImageComponentLayout layout = {2, 1, 0, 4}) : layout_(layout) {}
    ~TestImage() { std::free(pixels_); }

    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override {
        ++allocations;
        depth_ = depth;
        width_ = width;
        height_ = height;
        // Depths from 24 up take their size from the layout's pixel stride, smaller ones from the
        // depth itself. Rows are rounded up to whole 32-bit words: 9 pixels at depth 1 are 9 bits
        // and take 4 bytes, and 3 pixels with a stride of 5 are 120 bits and take 16.
        const std::int64_t bits = depth >= 24 ? std::int64_t{width} * layout_.pixelStride * 8 : std::int64_t{width} * depth;
        rowBytes_ = static_cast<std::int32_t>((bits + 31) / 32 * 4);
        const std::int64_t bytes = std::int64_t{rowBytes_} * height;
        // The 1 MiB limit turns a huge frame into an ordinary raised error before malloc is asked
        // for the size.
        if (bytes > (1 << 20)) RaiseError(kErrNoMemory, 0);
        std::free(pixels_);
        pixels_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
        std::memset(pixels_, kFill, static_cast<std::size_t>(bytes));
    }
    RImagePixels LockPixels() override {
        ++locks;
        return {pixels_, rowBytes_};
    }
    void UnlockPixels() override { --locks; }
    RImageComponentLayout ComponentLayout() override { return layout_; }
    void TakeColorTable(const RColorRGB16* colors, std::int32_t count) override {
        // Copies the entries, so the tests can look at them after the walk has ended.
        tables.emplace_back(colors, colors + count);
    }
    // The red components of each table handed over.
    std::vector<std::vector<std::uint16_t>> Reds() const {
        std::vector<std::vector<std::uint16_t>> out;
        for (const auto& table : tables) {
            out.emplace_back();
            for (const RColorRGB16& c : table) out.back().push_back(c.red);
        }
        return out;
    }
    std::vector<std::vector<RColorRGB16>> tables;

    std::int16_t Depth() const { return depth_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    const std::uint8_t* Row(int y) const { return pixels_ + std::int64_t{y} * rowBytes_; }
    // The pixel's value at depths up to 8 bits.
    unsigned Index(int x, int y) const {
        const int bit = x * depth_;
        // Pixels are packed from the high bits down. At depth 4, x = 3 gives bit 12, which is byte
        // 1 with a shift of 8 - 4 - 4 = 0, so the low four bits. At depth 8 the shift is 0 and the
        // mask is 0xFF.
        return (Row(y)[bit / 8] >> (8 - depth_ - bit % 8)) & ((1u << depth_) - 1);
    }
    std::array<std::uint8_t, 3> Rgb(int x, int y) const {
        const std::uint8_t* p = Row(y) + x * layout_.pixelStride;
        return {p[layout_.red], p[layout_.green], p[layout_.blue]};
    }
    std::vector<std::uint8_t> Bytes() const {
        return {pixels_, pixels_ + (pixels_ ? std::int64_t{rowBytes_} * height_ : 0)};
    }

    int allocations = 0;
    int locks = 0;  // locks not yet unlocked

private:
    RImageComponentLayout layout_;
    std::int16_t depth_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t rowBytes_ = 0;
    std::uint8_t* pixels_ = nullptr;
};

// ---- Pictures written by ImageMagick, against their source images.

struct SourcePng {
    int width = 0;
    int height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> indices;                  // palette images
    std::vector<std::array<std::uint8_t, 3>> colours;  // every image, alpha dropped
};

SourcePng LoadPng(const std::string& path) {
    SourcePng source;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open " << path;
        return source;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a read error by jumping back to this point with a non-zero result. The
    // half-filled source is then dropped and an empty one returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        ADD_FAILURE() << "bad PNG " << path;
        return SourcePng{};
    }
    png_init_io(png, file);
    // Packing spreads pixels of 1, 2 and 4 bits to one byte each, and 16-bit samples lose their
    // low byte. Each sample is then one byte, so the loop below can step through a row by the
    // channel count.
    png_read_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_STRIP_16, nullptr);
    const int type = png_get_color_type(png, info);
    source.width = static_cast<int>(png_get_image_width(png, info));
    source.height = static_cast<int>(png_get_image_height(png, info));
    source.indexed = type == PNG_COLOR_TYPE_PALETTE;
    png_colorp palette = nullptr;
    int entries = 0;
    if (source.indexed) png_get_PLTE(png, info, &palette, &entries);
    const int channels = png_get_channels(png, info);
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const png_bytep p = rows[y] + x * channels;
            if (source.indexed) {
                source.indices.push_back(p[0]);
                const png_color c = p[0] < entries ? palette[p[0]] : png_color{};
                source.colours.push_back({c.red, c.green, c.blue});
            } else {
                source.colours.push_back({p[0], p[1], p[2]});
            }
        }
    }
    // The rows and the palette belong to the two libpng structs, so this has to come after the
    // last pixel has been copied.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return source;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which the callers catch with their size
    // checks.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string DataPath(const char* name) { return std::string(KESTRIN_TEST_DATA_DIR) + "/" + name; }

constexpr std::size_t kPictFileHeader = 512;  // a PICT file's lead before the picture

struct Fixture {
    const char* name;
    int depth;
    RImageComponentLayout layout;
};

// GoogleTest prints a parameter it has no printer for as its bytes, padding
// included, which no one wrote: print the fields.
void PrintTo(const Fixture& f, std::ostream* out) {
    *out << f.name << " (depth " << f.depth << ", layout " << f.layout.red << " " << f.layout.green << " "
         << f.layout.blue << " " << f.layout.pixelStride << ")";
}

TEST(PictWalkerFixtureTest, PrintsItsFieldsOnly) {
    EXPECT_EQ(testing::PrintToString(Fixture{"direct32", 32, {2, 1, 0, 4}}), "direct32 (depth 32, layout 2 1 0 4)");
}

class PictWalkerFixture : public testing::TestWithParam<Fixture> {};

TEST_P(PictWalkerFixture, DecodesPixelForPixelAgainstItsSource) {
    const Fixture& f = GetParam();
    const SourcePng source = LoadPng(DataPath((std::string(f.name) + ".png").c_str()));
    const std::vector<std::uint8_t> file = ReadFile(DataPath((std::string(f.name) + ".pict").c_str()));
    // Also keeps the subtraction of the 512-byte lead below from going under zero.
    ASSERT_GT(file.size(), kPictFileHeader);

    TestImage image(f.layout);
    RPictWalker walker;
    ASSERT_EQ(RTryCatch([&] {
                  walker.Walk(file.data() + kPictFileHeader, static_cast<std::int32_t>(file.size() - kPictFileHeader),
                              &image);
              }),
              0);
    EXPECT_EQ(image.allocations, 1);
    EXPECT_EQ(image.locks, 0);
    ASSERT_EQ(image.Depth(), f.depth);
    // The sizes must match before the loops start, because both images are indexed with the
    // source's width and height.
    ASSERT_EQ(image.Width(), source.width);
    ASSERT_EQ(image.Height(), source.height);
    int mismatches = 0;
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * source.width + x);
            if (f.depth == 8) {
                ASSERT_TRUE(source.indexed);
                // Each mismatch is counted but just the first four are printed, because the
                // counter goes up before it is compared with 5. Palette images are compared by
                // index and not by colour, so the walker has to keep the pixel values as they were
                // written.
                if (image.Index(x, y) != source.indices[i] && ++mismatches < 5) {
                    ADD_FAILURE() << "index at " << x << "," << y;
                }
            } else if (image.Rgb(x, y) != source.colours[i] && ++mismatches < 5) {
                ADD_FAILURE() << "colour at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, PictWalkerFixture,
    testing::Values(Fixture{"indexed8", 8, {}},               // odd row bytes, u8 packed lengths
                    Fixture{"wide8", 8, {}},                  // row bytes above 250: u16 packed lengths
                    Fixture{"direct32", 32, {2, 1, 0, 4}},    // three planes into a BGRx image
                    Fixture{"direct32", 32, {0, 1, 2, 3}},    // the same into packed RGB
                    Fixture{"alpha32", 32, {1, 2, 3, 4}},     // alpha plane first, dropped
                    Fixture{"wide32", 32, {2, 1, 0, 4}}),     // long runs, u16 packed lengths
    [](const testing::TestParamInfo<Fixture>& info) {
        // The fixture direct32 is listed twice, so the stride is added to keep the test names
        // distinct: direct32_stride4 and direct32_stride3.
        return std::string(info.param.name) + "_stride" + std::to_string(info.param.layout.pixelStride);
    });

// ---- Pictures built here.

class PictBuilder {
public:
    // Writes 40 bytes: the size word at 0, the frame at 2, the version opcode at 10, version 2 at
    // 12, the header opcode at 14 and its 24 data bytes from 16. Malformed cases overwrite bytes
    // by these positions. The size word is 0 even in pictures that must decode, so the walker may
    // not depend on it.
    PictBuilder(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right) {
        U16(0).Rect(top, left, bottom, right).U16(0x0011).U16(0x02FF).U16(0x0C00).Zeros(24);
    }
    PictBuilder& U8(unsigned v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    PictBuilder& U16(unsigned v) { return U8(v >> 8).U8(v); }
    PictBuilder& U32(std::uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    PictBuilder& Rect(int top, int left, int bottom, int right) {
        return U16(static_cast<std::uint16_t>(top)).U16(static_cast<std::uint16_t>(left))
            .U16(static_cast<std::uint16_t>(bottom)).U16(static_cast<std::uint16_t>(right));
    }
    PictBuilder& Zeros(int n) {
        bytes.insert(bytes.end(), static_cast<std::size_t>(n), 0);
        return *this;
    }
    // Data a walker must skip: bytes that read as a large opcode if it does not.
    PictBuilder& Junk(int n) {
        bytes.insert(bytes.end(), static_cast<std::size_t>(n), 0x7F);
        return *this;
    }
    PictBuilder& Raw(std::initializer_list<unsigned> values) {
        for (unsigned v : values) U8(v);
        return *this;
    }
    // Opcodes start at even positions counted from the picture's first byte, so one zero is added
    // after data that ends on an odd one.
    PictBuilder& Align() { return bytes.size() % 2 ? U8(0) : *this; }
    // The pixel map after the opcode: row-bytes word, bounds and the fields.
    PictBuilder& PixMap(unsigned rowBytesWord, std::array<int, 4> bounds, unsigned pixelType, unsigned pixelSize,
                        unsigned cmpCount, unsigned cmpSize) {
        // The high bit of the word marks a pixel map and the rest is the row size, so 0x8008 means
        // 8 bytes a row. Type 16 stands for direct pixels, which get pack type 4 here and carry no
        // colour table; after an indexed map a ColorTable call has to follow.
        U16(rowBytesWord).Rect(bounds[0], bounds[1], bounds[2], bounds[3]);
        U16(0).U16(pixelType == 16 ? 4 : 0).U32(0).U32(0x480000).U32(0x480000);
        return U16(pixelType).U16(pixelSize).U16(cmpCount).U16(cmpSize).U32(0).U32(0).U32(0);
    }
    PictBuilder& ColorTable(unsigned flags, std::initializer_list<unsigned> values) {
        // The count field holds the last index, so four entries write 3, and at least one value is
        // needed. An entry is its value, then red, green and blue. Red is the value times 0x1111,
        // so 3 gives 0x3333, which lets Reds() show where an entry ended up.
        U32(0).U16(flags).U16(static_cast<unsigned>(values.size() - 1));
        for (unsigned v : values) U16(v).U16(v * 0x1111).U16(0).U16(0xFFFF);
        return *this;
    }
    // Source and destination rectangles and the transfer mode.
    PictBuilder& Transfer(std::array<int, 4> r) {
        return Rect(r[0], r[1], r[2], r[3]).Rect(r[0], r[1], r[2], r[3]).U16(0);
    }
    PictBuilder& End() { return Align().U16(0x00FF); }

    std::vector<std::uint8_t> bytes;
};

// Gives 0 after a complete walk, or else the code of the error that was raised. The walker is new
// for each call, so nothing carries over from one picture to the next.
std::int16_t WalkBytes(const std::vector<std::uint8_t>& bytes, TestImage& image) {
    RPictWalker walker;
    return RTryCatch([&] { walker.Walk(bytes.data(), static_cast<std::int32_t>(bytes.size()), &image); });
}

const std::vector<std::uint8_t> kIndexedPixels = {1, 2, 3, 0, 0, 0, 0, 0, 3, 3, 3, 3, 2, 2, 1, 0};

// The same pixel map as a complete picture, with what comes before it.
std::vector<std::uint8_t> IndexedPicture(const std::function<void(PictBuilder&)>& before = nullptr) {
    PictBuilder p(0, 0, 2, 8);
    if (before) before(p);
    p.Align().U16(0x0098).PixMap(0x8008, {0, 0, 2, 8}, 0, 8, 1, 8).ColorTable(0, {0, 1, 2, 3});
    p.Transfer({0, 0, 2, 8});
    // A packed row starts with its packed length, here one byte. A control byte n below 0x80
    // copies the next n + 1 bytes; one above 0x80 repeats the next byte 257 - n times. So 0x02
    // copies 3 bytes, 0xFC (252) repeats 5 times, and together they fill the 8 row bytes.
    p.U8(6).Raw({0x02, 1, 2, 3, 0xFC, 0});        // 1 2 3, then 0 five times
    p.U8(7).Raw({0xFD, 3, 0x80, 0x02, 2, 2, 1});  // 3 four times, a no-op, 2 2 1; the last byte stays 0
    return p.End().bytes;
}

std::vector<std::uint8_t> Pixels8(const TestImage& image) {
    std::vector<std::uint8_t> out;
    // Takes Width() bytes of each row and leaves out the padding, which fits images of depth 8
    // alone.
    for (int y = 0; y < image.Height(); ++y) out.insert(out.end(), image.Row(y), image.Row(y) + image.Width());
    return out;
}

TEST(PictWalker, DecodesPackedIndexedRows) {
    TestImage image;
    ASSERT_EQ(WalkBytes(IndexedPicture(), image), 0);
    EXPECT_EQ(image.Depth(), 8);
    EXPECT_EQ(Pixels8(image), kIndexedPixels);
}

TEST(PictWalker, SkipsEveryOtherOpcodeBeforeThePixelMap) {
    auto clutter = [](PictBuilder& p) {
        // The sizes of regions and polygons include the size word itself: 10 is the word plus an
        // 8-byte rectangle, and the polygon's 12 is followed by 10 bytes. Align is needed where
        // the data is odd, as in the long text with 4 + 1 + 2 = 7 bytes.
        p.U16(0x0001).U16(10).Rect(0, 0, 2, 8);               // clip region
        p.U16(0x001E);                                         // default highlight: no data
        p.U16(0x001A).Junk(6);                                // RGB foreground colour
        p.U16(0x0004).U8(1).Align();                           // text face: one byte, then alignment
        p.U16(0x0028).Junk(4).U8(2).Raw({'h', 'i'}).Align();  // long text
        p.U16(0x002B).Junk(2).U8(1).Raw({'x'});               // horizontal and vertical text
        p.U16(0x0020).Junk(8);                                // line
        p.U16(0x0060).Junk(12);                               // arc
        p.U16(0x0071).U16(12).Junk(10);                       // polygon
        p.U16(0x0081).U16(10).Junk(8);                        // region
        p.U16(0x0024).U16(3).Junk(3).Align();                 // reserved, with a length
        p.U16(0x00A0).U16(100);                                // short comment
        p.U16(0x00A1).U16(100).U16(5).Junk(5).Align();        // long comment
        p.U16(0x0012).U16(2).Junk(8 + 6);                     // dither pattern
        // A 2-bit pixel pattern: read, never painted into the image.
        p.U16(0x0013).U16(1).Junk(8).PixMap(0x8002, {0, 0, 8, 8}, 0, 2, 1, 2).ColorTable(0x8000, {0, 0, 0, 0});
        // The pattern's 2 row bytes are below 8, so its rows are plain bytes with no packed length
        // in front.
        for (int y = 0; y < 8; ++y) p.Raw({0xFF, 0xFF});
        p.U16(0x00A5).U16(3).Junk(3).Align();                 // reserved 0xA2-0xAF: u16 length
        p.U16(0x00B5);                                         // reserved 0xB0-0xCF: no data
        p.U16(0x00D3).U32(4).Junk(4);                         // reserved 0xD0-0xFE: u32 length
        p.U16(0x0C00).Junk(24);                               // another header
        p.U16(0x0234).Junk(4);                                // 0x0100-0x7FFF: high byte x 2
        p.U16(0x8012);                                         // 0x8000-0x80FF: no data
        p.U16(0x8234).U32(3).Junk(3);                         // 0x8100-0xFFFF: u32 length
    };
    TestImage image;
    ASSERT_EQ(WalkBytes(IndexedPicture(clutter), image), 0);
    EXPECT_EQ(image.allocations, 1);
    EXPECT_EQ(image.Depth(), 8);
    EXPECT_EQ(Pixels8(image), kIndexedPixels);
    // The pattern's colours are not the image's.
    EXPECT_EQ(image.Reds(), (std::vector<std::vector<std::uint16_t>>{{0, 0x1111, 0x2222, 0x3333}}));
}

TEST(PictWalker, EndRightAfterTheHeaderLeavesTheImageUnallocated) {
    TestImage image;
    EXPECT_EQ(WalkBytes(PictBuilder(0, 0, 4, 4).End().bytes, image), 0);
    EXPECT_EQ(image.allocations, 0);
    EXPECT_EQ(image.locks, 0);
}

TEST(PictWalker, DeviceColourTablesIgnoreTheEntryValues) {
    // Two pixels, 1 and 0, under a table whose entries carry the values 7 and 9. With flag 0x8000
    // an entry's place is its index, so pixel 1 means the second entry. With flag 0 the value is
    // the index, and 7 is too high for a table of two, which must fail before the image is
    // allocated.
    auto picture = [](unsigned flags) {
        PictBuilder p(0, 0, 1, 2);
        p.U16(0x0090).PixMap(0x8002, {0, 0, 1, 2}, 0, 8, 1, 8).ColorTable(flags, {7, 9}).Transfer({0, 0, 1, 2});
        return p.Raw({1, 0}).End().bytes;
    };
    TestImage device;
    ASSERT_EQ(WalkBytes(picture(0x8000), device), 0);
    EXPECT_EQ(device.Row(0)[0], 1);
    EXPECT_EQ(device.Reds(), (std::vector<std::vector<std::uint16_t>>{{7 * 0x1111, 9 * 0x1111}}));
    TestImage indexed;
    EXPECT_EQ(WalkBytes(picture(0), indexed), kErrGeneral);  // values above the table's size
    EXPECT_EQ(indexed.allocations, 0);
}

TEST(PictWalker, HandsTheImageItsColoursPlacedByValue) {
    PictBuilder p(0, 0, 1, 2);
    p.U16(0x0090).PixMap(0x8002, {0, 0, 1, 2}, 0, 8, 1, 8).ColorTable(0, {2, 0, 3, 1}).Transfer({0, 0, 1, 2});
    TestImage image;
    ASSERT_EQ(WalkBytes(p.Raw({1, 0}).End().bytes, image), 0);
    EXPECT_EQ(image.Reds(), (std::vector<std::vector<std::uint16_t>>{{0, 0x1111, 0x2222, 0x3333}}));
}

// Unpacked rows (row bytes below 8) of pixels smaller than a byte, at a bounds
// offset inside a larger frame; and 16-bit direct pixels, byte after byte.
TEST(PictWalker, PlacesPixelMapsAtTheirBoundsAtEveryDepth) {
    {
        PictBuilder p(0, 0, 4, 8);
        // The map covers rows 1 to 2 and columns 3 to 7 of the frame. Five 4-bit pixels need 20
        // bits, so 12 F1 2F EE holds 1, 2, 15, 1, 2 and then padding. Column 3 is the low half of
        // a byte, so the walker has to shift the row and keep the bits of column 2. Value 15 lies
        // beyond the four-entry table and is still stored.
        p.U16(0x0090).PixMap(0x8004, {1, 3, 3, 8}, 0, 4, 1, 4).ColorTable(0, {0, 1, 2, 3}).Transfer({1, 3, 3, 8});
        p.Raw({0x12, 0xF1, 0x2F, 0xEE}).Raw({0x21, 0x00, 0xFF, 0xEE}).End();  // 5 pixels a row, the rest padding
        TestImage image;
        ASSERT_EQ(WalkBytes(p.bytes, image), 0);
        ASSERT_EQ(image.Depth(), 4);
        const unsigned f = TestImage::kFill >> 4, g = TestImage::kFill & 15;  // the fill's two nibbles
        const std::vector<std::vector<unsigned>> expected = {
            {f, g, f, g, f, g, f, g}, {f, g, f, 1, 2, 15, 1, 2}, {f, g, f, 2, 1, 0, 0, 15}, {f, g, f, g, f, g, f, g}};
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) EXPECT_EQ(image.Index(x, y), expected[y][x]) << x << "," << y;
        }
    }
    {
        PictBuilder p(0, 0, 1, 9);
        // Starting at column 1, the eight pixels spread over two image bytes, and column 0 keeps
        // the top bit of the fill 0x5A, which is 0. The row is unpacked in spite of opcode 0x0098,
        // because its 3 row bytes are below 8.
        p.U16(0x0098).PixMap(0x8003, {0, 1, 1, 9}, 0, 1, 1, 1).ColorTable(0, {0, 1}).Transfer({0, 1, 1, 9});
        p.Raw({0xB4, 0x00, 0x00}).End();  // 1011 0100
        TestImage image;
        ASSERT_EQ(WalkBytes(p.bytes, image), 0);
        const std::vector<unsigned> expected = {0 /* the fill's */, 1, 0, 1, 1, 0, 1, 0, 0};
        for (int x = 0; x < 9; ++x) EXPECT_EQ(image.Index(x, 0), expected[x]) << x;
    }
    {
        PictBuilder p(0, 0, 1, 4);
        p.U16(0x009A).U32(0xFF).PixMap(0x8008, {0, 0, 1, 4}, 16, 16, 3, 5).Transfer({0, 0, 1, 4});
        // Packing works on single bytes here even though the pixels have 16 bits: 0x01 copies two
        // bytes and 0xFB repeats the next one 257 - 251 = 6 times, which makes the 8 bytes of four
        // pixels.
        p.U8(5).Raw({0x01, 0x7C, 0x00, 0xFB, 0x1F}).End();  // 7C00, then 1F x 6
        TestImage image;
        ASSERT_EQ(WalkBytes(p.bytes, image), 0);
        ASSERT_EQ(image.Depth(), 16);
        const std::vector<std::uint8_t> expected = {0x7C, 0x00, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};
        EXPECT_EQ(std::vector<std::uint8_t>(image.Row(0), image.Row(0) + 8), expected);
    }
}

// A 32-bit pixel map of 3 x 1 with its three planes packed as one row.
std::vector<std::uint8_t> DirectPicture(unsigned componentCount) {
    PictBuilder p(0, 0, 1, 3);
    // The four bytes in front of the pixel map are the base address field that direct pixel maps
    // carry, and opcode 0x009B adds a region after the transfer mode.
    p.U16(0x009B).U32(0xFF).PixMap(0x800C, {0, 0, 1, 3}, 16, 32, componentCount, 8).Transfer({0, 0, 1, 3});
    p.U16(10).Zeros(8);  // region
    if (componentCount == 4) {
        // One literal run holds the whole row, plane after plane: 0x0B copies 12 bytes, three each
        // of alpha, red, green and blue. With three components 0x08 copies 9, although the
        // row-bytes word still says 12.
        p.U8(13).Raw({0x0B, 9, 9, 9, 10, 11, 12, 20, 21, 22, 30, 31, 32});
    } else {
        p.U8(10).Raw({0x08, 10, 11, 12, 20, 21, 22, 30, 31, 32});
    }
    return p.End().bytes;
}

TEST(PictWalker, StoresDirectPlanesAtTheComponentOffsets) {
    for (unsigned count : {3u, 4u}) {
        TestImage image({3, 0, 1, 5});  // red at 3, green at 0, blue at 1, five bytes a pixel
        ASSERT_EQ(WalkBytes(DirectPicture(count), image), 0) << count;
        for (int x = 0; x < 3; ++x) {
            // The planes end up interleaved: pixel 1 starts at byte 5, so its red 11 goes to byte
            // 8, its green 21 to byte 5 and its blue 31 to byte 6.
            const std::uint8_t* p = image.Row(0) + x * 5;
            EXPECT_EQ(p[3], 10 + x);
            EXPECT_EQ(p[0], 20 + x);
            EXPECT_EQ(p[1], 30 + x);
            EXPECT_EQ(p[2], TestImage::kFill);  // the image's own byte
            EXPECT_EQ(p[4], TestImage::kFill);
        }
    }
}

// ---- Bad input: -1, the image unlocked, no block left behind.

PictBuilder IndexedHead(unsigned rowBytesWord = 0x8008, std::array<int, 4> bounds = {0, 0, 2, 8},
                        unsigned pixelType = 0, unsigned pixelSize = 8, unsigned count = 1, unsigned size = 8) {
    // The defaults describe the same good map as IndexedPicture, so a malformed case changes just
    // the arguments it is about. The picture stops before the colour table, which WithRows or the
    // case itself adds.
    PictBuilder p(0, 0, 2, 8);
    p.U16(0x0098).PixMap(rowBytesWord, bounds, pixelType, pixelSize, count, size);
    return p;
}

std::vector<std::uint8_t> WithRows(PictBuilder p, std::initializer_list<unsigned> rows) {
    p.ColorTable(0, {0, 1, 2, 3}).Transfer({0, 0, 2, 8}).Raw(rows);
    return p.End().bytes;
}

struct BadPicture {
    const char* what;
    std::function<std::vector<std::uint8_t>()> make;
};

TEST(PictWalker, MalformedPicturesRaiseMinusOne) {
    const std::vector<BadPicture> cases = {
        {"version 1", [] {
             PictBuilder p(0, 0, 2, 8);
             // The bytes 11 01 are the version 1 form, a one-byte opcode and the version, in place
             // of the two-byte opcode 0x0011.
             p.bytes[10] = 0x11;
             p.bytes[11] = 0x01;
             return p.End().bytes;
         }},
        {"no header opcode", [] {
             PictBuilder p(0, 0, 2, 8);
             p.bytes[14] = 0x00;
             return p.End().bytes;
         }},
        {"one-bit bitmap", [] { return WithRows(IndexedHead(0x0008), {}); }},
        {"pixel type 1", [] { return WithRows(IndexedHead(0x8008, {0, 0, 2, 8}, 1), {}); }},
        {"pixel size 3", [] { return WithRows(IndexedHead(0x8008, {0, 0, 2, 8}, 0, 3, 1, 3), {}); }},
        {"two components", [] { return WithRows(IndexedHead(0x8008, {0, 0, 2, 8}, 0, 8, 2, 4), {}); }},
        {"components larger than the pixel", [] { return WithRows(IndexedHead(0x8008, {0, 0, 2, 8}, 0, 8, 1, 16), {}); }},
        {"colour value above the size", [] {
             PictBuilder p = IndexedHead();
             p.ColorTable(0, {0, 4, 2, 3}).Transfer({0, 0, 2, 8});
             return p.End().bytes;
         }},
        {"colour table cut short", [] {
             PictBuilder p = IndexedHead();
             // A last index of 200 announces 201 entries of 8 bytes, 1608 in all, and just 16
             // bytes follow.
             p.U32(0).U16(0).U16(200).Zeros(16);
             return p.bytes;
         }},
        {"pixel map below the frame", [] { return WithRows(IndexedHead(0x8008, {1, 0, 3, 8}), {}); }},
        {"pixel map left of the frame", [] { return WithRows(IndexedHead(0x8008, {0, -1, 2, 7}), {}); }},
        {"empty pixel map", [] { return WithRows(IndexedHead(0x8008, {0, 0, 0, 8}), {}); }},
        {"row bytes too small for the width", [] { return WithRows(IndexedHead(0x8007, {0, 0, 2, 8}), {}); }},
        {"row expands past its row bytes", [] { return WithRows(IndexedHead(), {2, 0xF8, 1}); }},
        {"literal run past its packed length", [] { return WithRows(IndexedHead(), {3, 0x05, 1, 2}); }},
        {"repeat without its byte", [] { return WithRows(IndexedHead(), {1, 0xFE}); }},
        {"picture without its end", [] {
             std::vector<std::uint8_t> bytes = IndexedPicture();
             bytes.resize(bytes.size() - 2);
             return bytes;
         }},
        {"second pixel map of another depth", [] {
             std::vector<std::uint8_t> bytes = IndexedPicture();
             bytes.resize(bytes.size() - 2);
             // Built to get at the append methods: its own bytes are replaced by the first picture
             // without its end opcode. The second map is well formed in itself, but by then the
             // image has been allocated at depth 8.
             PictBuilder p(0, 0, 2, 8);
             p.bytes = bytes;
             p.Align().U16(0x0090).PixMap(0x8002, {0, 0, 2, 8}, 0, 2, 1, 2).ColorTable(0, {0, 1}).Transfer({0, 0, 2, 8});
             return p.Raw({0, 0, 0, 0}).End().bytes;
         }},
        {"pixel pattern of type 3", [] {
             PictBuilder p(0, 0, 2, 8);
             return p.U16(0x0012).U16(3).Zeros(14).End().bytes;
         }},
        {"region size below 2", [] {
             PictBuilder p(0, 0, 2, 8);
             // The size counts its own two bytes, so 1 would leave a negative amount of data to
             // skip.
             return p.U16(0x0081).U16(1).End().bytes;
         }},
        {"skipped data past the end", [] {
             PictBuilder p(0, 0, 2, 8);
             // Taken as a signed number this length is -1. Zero bytes and a proper end opcode do
             // follow, so the failure has to come from the length and not from running out of
             // opcodes.
             return p.U16(0x00D0).U32(0xFFFFFFFF).Zeros(2000).End().bytes;
         }},
    };
    for (const BadPicture& c : cases) {
        const RMemStatistics before = MemGetStatistics();
        {
            // The inner block ends the image before the second count, so a difference points to
            // blocks that the failed walk did not give back.
            TestImage image;
            EXPECT_EQ(WalkBytes(c.make(), image), kErrGeneral) << c.what;
            EXPECT_EQ(image.locks, 0) << c.what;
        }
        const RMemStatistics after = MemGetStatistics();
        EXPECT_EQ(after.smallBlocksInUse, before.smallBlocksInUse) << c.what;
        EXPECT_EQ(after.largeBlocksInUse, before.largeBlocksInUse) << c.what;
    }
}

TEST(PictWalker, EveryCutOfAPictureRaisesMinusOne) {
    // Text, a long comment and a pixel pattern come first, so that cuts also fall inside skipped
    // data and inside the pattern's own table and rows.
    auto clutter = [](PictBuilder& p) {
        p.U16(0x0028).Zeros(4).U8(2).Raw({'h', 'i'}).Align();
        p.U16(0x00A1).U16(100).U16(5).Zeros(5).Align();
        p.U16(0x0013).U16(1).Zeros(8).PixMap(0x8002, {0, 0, 8, 8}, 0, 2, 1, 2).ColorTable(0x8000, {0, 0, 0, 0});
        for (int y = 0; y < 8; ++y) p.Raw({0xFF, 0xFF});
    };
    std::vector<std::vector<std::uint8_t>> pictures = {IndexedPicture(clutter), DirectPicture(4)};
    for (const auto& picture : pictures) {
        // The longest cut lacks one byte, the second half of the end opcode. Each cut is copied to
        // a vector of its own, so a read past its n bytes leaves the allocation and
        // AddressSanitizer can see it.
        for (std::size_t n = 1; n < picture.size(); ++n) {
            std::vector<std::uint8_t> cut(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(n));
            TestImage image;
            EXPECT_EQ(WalkBytes(cut, image), kErrGeneral) << n;
            EXPECT_EQ(image.locks, 0) << n;
        }
    }
}

TEST(PictWalker, StreamWalkNeedsATargetAndAlignsFromThePictureStart) {
    RPictWalker walker;
    std::vector<std::uint8_t> picture = IndexedPicture();
    RMemoryStream whole(picture.data(), static_cast<std::int32_t>(picture.size()), RStream::kModeRead);
    // The same walker is used again below, so a walk that fails must leave nothing behind that
    // upsets the next one.
    EXPECT_EQ(RTryCatch([&] { walker.Walk(whole, nullptr); }), kErrGeneral);

    // The same picture one byte into a stream: even positions count from its start.
    std::vector<std::uint8_t> shifted = {0xAA};
    shifted.insert(shifted.end(), picture.begin(), picture.end());
    RMemoryStream stream(shifted.data(), static_cast<std::int32_t>(shifted.size()), RStream::kModeRead);
    // The opcode at position 40 of the picture now stands at 41 in the stream, so alignment
    // counted from the stream's start would look for it one byte off.
    stream.Seek(1, 0);
    TestImage image;
    ASSERT_EQ(RTryCatch([&] { walker.Walk(stream, &image); }), 0);
    EXPECT_EQ(Pixels8(image), kIndexedPixels);
}


// ---- Pictures the peers write at test time, across their row-length conventions.

bool PictPeersPresent() {
    return ::access("/usr/bin/convert-im6.q16", X_OK) == 0 && ::access("/usr/bin/ppmtopict", X_OK) == 0;
}

// A seeded netpbm image of w x h: 12 colours (so that both peers write a
// palette when asked), RGB or RGB with alpha.
std::vector<std::uint8_t> PeerSource(int w, int h, bool alpha, unsigned seed,
                                     std::vector<std::array<std::uint8_t, 3>>& colours) {
    const std::string header = alpha ? "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                                           "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                     : "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<std::uint8_t> file(header.begin(), header.end());
    std::uint32_t state = seed * 2654435761u + 7;
    colours.clear();
    for (int i = 0; i < w * h; ++i) {
        state = state * 1103515245u + 12345u;
        // The seed fixes the sequence, so a failure comes back on the next run. The high bits are
        // used because the low bits of such a generator repeat after few steps. k runs from 0 to
        // 11; red differs for each k, and blue wraps past 255, so k = 5 gives 265 and is stored as
        // 9.
        const unsigned k = (state >> 16) % 12;
        const std::array<std::uint8_t, 3> c = {static_cast<std::uint8_t>(k * 21), static_cast<std::uint8_t>(255 - k * 17),
                                               static_cast<std::uint8_t>(k * 53)};
        colours.push_back(c);
        file.insert(file.end(), c.begin(), c.end());
        if (alpha) file.push_back(static_cast<std::uint8_t>(128 + k));
    }
    return file;
}

struct PeerPicture {
    const char* what;
    const char* command;  // %s the source, %s the picture
    bool alpha;
    bool indexed;
    std::vector<int> widths;
};

std::vector<int> WidthRange(int first, int last) {
    std::vector<int> widths;
    for (int w = first; w <= last; ++w) widths.push_back(w);
    return widths;
}

TEST(PictWalker, DecodesWhatThePeersWriteAcrossTheirRowLengthLimits) {
    if (!PictPeersPresent()) GTEST_SKIP() << "ImageMagick or netpbm is not installed";
    const std::string folder = testing::TempDir() + "pict_peers_" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    std::vector<int> small = WidthRange(1, 8);
    // Widths 195 to 255 take the indexed rows across 250 bytes, where the packed length grows from
    // one byte to two. At four bytes a pixel the widths 48 to 70 do the same: 62 gives 248 row
    // bytes and 63 gives 252.
    const PeerPicture peers[] = {
        {"ImageMagick indexed", "/usr/bin/convert-im6.q16 '%s' -type Palette 'PICT:%s'", false, true, WidthRange(195, 255)},
        {"netpbm indexed", "/usr/bin/ppmtopict '%s' > '%s'", false, true, WidthRange(195, 255)},
        {"ImageMagick true colour", "/usr/bin/convert-im6.q16 '%s' -type TrueColor 'PICT:%s'", false, false,
         WidthRange(48, 70)},
        {"ImageMagick RGBA", "/usr/bin/convert-im6.q16 '%s' -type TrueColorAlpha 'PICT:%s'", true, false,
         WidthRange(48, 70)},
        // Rows of 1 to 8 bytes.
        {"ImageMagick small indexed", "/usr/bin/convert-im6.q16 '%s' -type Palette 'PICT:%s'", false, true, small},
        // ppmtopict takes no image narrower than 8.
        {"netpbm small indexed", "/usr/bin/ppmtopict '%s' > '%s'", false, true, {8}},
        {"ImageMagick small true colour", "/usr/bin/convert-im6.q16 '%s' -type TrueColor 'PICT:%s'", false, false,
         {1, 2}},
        {"ImageMagick small RGBA", "/usr/bin/convert-im6.q16 '%s' -type TrueColorAlpha 'PICT:%s'", true, false,
         {1, 2}},
    };
    // Every source first, then the peers' commands eight at a time, then the walks.
    struct Made {
        const PeerPicture* peer;
        int width;
        std::vector<std::array<std::uint8_t, 3>> colours;
        std::string picture;
    };
    std::vector<Made> made;
    std::string script;
    for (const PeerPicture& peer : peers) {
        for (int width : peer.widths) {
            Made m{&peer, width, {}, folder + "/" + std::to_string(made.size()) + ".pict"};
            const std::string source = folder + "/" + std::to_string(made.size()) + (peer.alpha ? ".pam" : ".ppm");
            const std::vector<std::uint8_t> image = PeerSource(width, 3, peer.alpha, static_cast<unsigned>(width), m.colours);
            // The temporary stream is closed at the end of the statement, so the source is
            // complete on disk before the script starts.
            std::ofstream(source, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
            char command[1024];
            std::snprintf(command, sizeof command, peer.command, source.c_str(), m.picture.c_str());
            script += std::string(command) + " 2>/dev/null &\n";
            // The size is taken before push_back, so a remainder of 7 marks the eighth command of
            // a group.
            if (made.size() % 8 == 7) script += "wait\n";
            made.push_back(std::move(m));
        }
    }
    script += "wait\n";
    std::ofstream(folder + "/make.sh") << script;
    // In the shell, wait without arguments returns 0 whatever the background commands did, so a
    // peer that failed shows up below as a picture file that is missing or too short.
    ASSERT_EQ(std::system(("sh '" + folder + "/make.sh'").c_str()), 0);
    for (const Made& m : made) {
        const PeerPicture& peer = *m.peer;
        const int width = m.width;
        const std::vector<std::uint8_t> file = ReadFile(m.picture);
        ASSERT_GT(file.size(), kPictFileHeader) << peer.what << " " << width;
        TestImage image;
        RPictWalker walker;
        ASSERT_EQ(RTryCatch([&] {
                      walker.Walk(file.data() + kPictFileHeader, static_cast<std::int32_t>(file.size() - kPictFileHeader),
                                  &image);
                  }),
                  0)
            << peer.what << " " << width;
        ASSERT_EQ(image.Width(), width);
        ASSERT_EQ(image.Height(), 3);
        int mismatches = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                std::array<std::uint8_t, 3> got;
                if (peer.indexed) {
                    ASSERT_EQ(image.Depth(), 8) << peer.what << " " << width;
                    ASSERT_FALSE(image.tables.empty());
                    // A peer may order its palette as it likes, so the pixels are compared as
                    // colours, looked up in the last table handed over, and not as indexes. The
                    // 16-bit components are cut to their high byte to match the source.
                    const std::vector<RColorRGB16>& table = image.tables.back();
                    const unsigned index = image.Index(x, y);
                    ASSERT_LT(index, table.size()) << peer.what << " " << width;
                    got = {static_cast<std::uint8_t>(table[index].red >> 8),
                           static_cast<std::uint8_t>(table[index].green >> 8),
                           static_cast<std::uint8_t>(table[index].blue >> 8)};
                } else {
                    got = image.Rgb(x, y);
                }
                if (got != m.colours[static_cast<std::size_t>(y * width + x)]) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << peer.what << " " << width;
    }
    EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

TEST(PictWalker, APictureNeitherRowCodingFitsIsRefused) {
    // 8 row bytes: a u8 length of 9 runs past the row's literal, and as a u16
    // length 0x0902 claims more than the picture holds.
    PictBuilder p = IndexedHead();
    // The first two runs fill the row by themselves, 3 + 5 = 8 bytes, with six of the nine packed
    // bytes used, so the run that starts with 0x07 has no room left either.
    const std::vector<std::uint8_t> bytes = WithRows(p, {9, 0x02, 1, 2, 3, 0xFC, 0, 0x07, 1, 2, 3, 4, 5, 6, 7, 8});
    TestImage image;
    EXPECT_EQ(WalkBytes(bytes, image), kErrGeneral);
    EXPECT_EQ(image.locks, 0);
}

}  // namespace
