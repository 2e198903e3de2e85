/*
 * Checks that big-endian icon and colour table bytes decode into the right pixels and colours, and
 * that damaged bytes raise an error. A builder struct writes a colour icon field by field; tests
 * alter a field or two and pass the result to Decode, which turns a raised error into a code they
 * can compare. The image being filled is an in-memory fake that counts allocations and open locks,
 * so a test also sees what a refused icon did to it. Colour tables and one-bit icons are tested on
 * hand-made bytes.
 */
#include "core/icon_layouts.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/seams.h"

namespace {

// An 8-bit image over a vector, rows of `rowBytes` (unpadded width unless given).
class LayoutImage final : public RPixelImage {
public:
    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override {
        ++allocations;
        depth_ = depth;
        width_ = width;
        // Rounds a row up to whole bytes: 3 pixels of 8 bits take 3 bytes, 16 pixels of 1 bit take
        // 2.
        rowBytes_ = (width * depth + 7) / 8;
        // The 0xEE fill makes a byte the decoder never wrote show up in a comparison, where a zero
        // could pass for pixel data.
        pixels_.assign(static_cast<std::size_t>(rowBytes_ * height), 0xEE);
    }
    RImagePixels LockPixels() override {
        // UnlockPixels takes this back, so the field holds the locks still open and must be 0 once
        // decoding ends.
        ++locks;
        return {pixels_.data(), rowBytes_};
    }
    void UnlockPixels() override { --locks; }
    RImageComponentLayout ComponentLayout() override { return {}; }
    void TakeColorTable(const RColorRGB16* colors, std::int32_t count) override { table.assign(colors, colors + count); }

    std::int16_t depth_ = 0;
    std::int32_t width_ = 0;
    std::int32_t rowBytes_ = 0;
    std::int32_t allocations = 0;
    std::int32_t locks = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<RColorRGB16> table;
};

struct ColorIconBytes {
    // The top bit is a flag and the low 15 bits are the stride: 0x8004 means 4 bytes a row, one
    // more than the 3 pixels need.
    std::uint16_t rowBytes = 0x8004;
    std::array<std::int16_t, 4> bounds = {0, 0, 2, 3};  // top, left, bottom, right
    std::uint16_t pixelSize = 8;
    std::uint16_t tableSize = 1;  // entries - 1
    std::int32_t entries = 2;     // entries written
    std::int32_t rowsWritten = 2;

    std::vector<std::uint8_t> Make() const {
        std::vector<std::uint8_t> b;
        auto u16 = [&](unsigned v) {
            b.push_back(static_cast<std::uint8_t>(v >> 8));
            b.push_back(static_cast<std::uint8_t>(v));
        };
        auto u32 = [&](std::uint32_t v) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        };
        auto rect = [&] {
            for (std::int16_t side : bounds) u16(static_cast<std::uint16_t>(side));
        };
        // The comma operator runs these calls from left to right, so the bytes land in the order
        // written.
        u32(0), u16(rowBytes), rect(), u16(0), u16(0), u32(0), u32(0x480000), u32(0x480000);
        u16(0), u16(pixelSize), u16(1), u16(pixelSize), u32(0), u32(0), u32(0);
        u32(0), u16(2), rect();  // mask: two bytes a row
        u32(0), u16(2), rect();  // icon bits
        u32(0);
        const std::int32_t height = bounds[2] - bounds[0];
        // Two bitmaps of 2 bytes a row; a negative height, as in the upside-down case, writes
        // none.
        for (std::int32_t i = 0; i < 2 * 2 * height; ++i) b.push_back(0xAA);  // mask and icon bits
        u32(0), u16(0), u16(tableSize);
        // Both entries carry the value 9 and differ in red alone, so a decoder that sorted or
        // merged by value would be noticed.
        for (std::int32_t i = 0; i < entries; ++i) u16(9), u16(0x1000 * (i + 1)), u16(0), u16(0);
        for (std::int32_t y = 0; y < rowsWritten; ++y)
            for (std::int32_t x = 0; x < (rowBytes & 0x7FFF); ++x) b.push_back(static_cast<std::uint8_t>(16 * y + x));
        return b;
    }
};

std::int16_t Decode(const std::vector<std::uint8_t>& bytes, LayoutImage& image) {
    // Gives 0 when nothing was raised, otherwise the error code.
    return RTryCatch([&] { DecodeColorIcon(bytes.data(), static_cast<std::int32_t>(bytes.size()), image); });
}

TEST(IconLayouts, ColourIconClearsTheRowFlagAndKeepsTableOrder) {
    LayoutImage image;
    ASSERT_EQ(Decode(ColorIconBytes{}.Make(), image), 0);
    EXPECT_EQ(image.depth_, 8);
    EXPECT_EQ(image.width_, 3);
    // Rows of 4 stored bytes cut to the image's 3.
    EXPECT_EQ(image.pixels_, (std::vector<std::uint8_t>{0, 1, 2, 16, 17, 18}));
    ASSERT_EQ(image.table.size(), 2u);  // both entries of value 9, in order
    EXPECT_EQ(image.table[0].red, 0x1000);
    EXPECT_EQ(image.table[1].red, 0x2000);
    EXPECT_EQ(image.locks, 0);
}

TEST(IconLayouts, DamagedColourIconsRaiseMinusOneBeforeAllocating) {
    struct Case {
        const char* name;
        ColorIconBytes bytes;
    };
    ColorIconBytes upsideDown;
    upsideDown.bounds = {2, 0, 0, 3};
    ColorIconBytes zeroWide;
    zeroWide.bounds = {0, 3, 2, 3};
    // The width is 32767 + 32768 = 65535, more than a signed 16-bit number holds and more than the
    // 32767 bytes of a row.
    ColorIconBytes enormous;
    enormous.bounds = {0, -32768, 2, 32767};
    enormous.rowBytes = 0xFFFF;
    ColorIconBytes narrowRows;
    narrowRows.rowBytes = 0x8002;
    ColorIconBytes lyingTable;
    lyingTable.tableSize = 65535;
    ColorIconBytes cutShort;
    cutShort.rowsWritten = 1;
    ColorIconBytes oddDepth;
    oddDepth.pixelSize = 16;
    const Case cases[] = {{"bottom above top", upsideDown}, {"zero width", zeroWide},   {"enormous width", enormous},
                          {"row bytes too small", narrowRows}, {"table beyond the data", lyingTable},
                          {"rows cut short", cutShort},      {"16-bit pixels", oddDepth}};
    for (const Case& c : cases) {
        LayoutImage image;
        EXPECT_EQ(Decode(c.bytes.Make(), image), kErrGeneral) << c.name;
        EXPECT_EQ(image.allocations, 0) << c.name;
    }
    // The whole icon is 122 bytes, so the cuts run from 0 to 119 and even the longest lacks 3
    // bytes of the last row.
    for (std::size_t cut = 0; cut < ColorIconBytes{}.Make().size(); cut += 7) {
        std::vector<std::uint8_t> bytes = ColorIconBytes{}.Make();
        bytes.resize(cut);
        LayoutImage image;
        EXPECT_EQ(Decode(bytes, image), kErrGeneral) << cut;
    }
}

TEST(IconLayouts, ColourTableCountsWhatItsDataHolds) {
    // After the 8-byte header come 10 bytes: one full 8-byte entry and 2 bytes of a second, which
    // must not count as present.
    const std::uint8_t bytes[] = {0, 0, 0, 0, 0x80, 0, 0xFF, 0xFF,  // size 65535: 65,536 entries claimed
                                  0, 5, 0x12, 0x34, 0, 0, 0xFF, 0xFF, 0, 1};
    const RColorTableLayout table(bytes, sizeof bytes);
    EXPECT_EQ(table.Flags(), 0x8000);
    EXPECT_EQ(table.StoredCount(), 65536);
    EXPECT_EQ(table.PresentCount(), 1);
    EXPECT_EQ(table.ValueAt(0), 5);
    EXPECT_EQ(table.ColorAt(0).red, 0x1234);
    EXPECT_EQ(table.ColorAt(0).blue, 0xFFFF);
    EXPECT_EQ(RTryCatch([&] { table.RequireComplete(); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { table.ColorAt(1); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { RColorTableLayout(bytes, 7); }), kErrGeneral);
}

TEST(IconLayouts, BlackAndWhiteIconsTakeWhiteThenBlack) {
    std::vector<std::uint8_t> bits(16 * 2 * 3, 0);  // three small icons
    bits[0] = 0x80;
    LayoutImage image;
    ASSERT_EQ(RTryCatch([&] {
                  DecodeIcon(*FindIconLayout(FourCharCode("SICN")), bits.data(), static_cast<std::int32_t>(bits.size()),
                             image);
              }),
              0);
    EXPECT_EQ(image.depth_, 1);
    EXPECT_EQ(image.width_, 16);
    // One icon of 16 rows by 2 bytes, though the data holds three: the first alone is decoded.
    EXPECT_EQ(image.pixels_.size(), 32u);
    EXPECT_EQ(image.pixels_[0], 0x80);
    ASSERT_EQ(image.table.size(), 2u);
    EXPECT_EQ(image.table[0].red, 0xFFFF);
    EXPECT_EQ(image.table[1].red, 0);
    EXPECT_EQ(FindIconLayout(FourCharCode("cicn")), nullptr);
    LayoutImage shortImage;
    // The length must be refused before any bits are read, since the vector has 96 bytes, fewer
    // than the 127 passed here.
    EXPECT_EQ(RTryCatch([&] { DecodeIcon(*FindIconLayout(FourCharCode("ICN#")), bits.data(), 127, shortImage); }),
              kErrGeneral);
}

}  // namespace
