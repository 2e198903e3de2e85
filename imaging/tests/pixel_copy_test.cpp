/*
 * Runs the plane copy, the plane lookup and the index expansion on small buffers in memory and
 * compares the resulting bytes. A buffer is described by a record holding its base, sample size,
 * column step and row bytes; the plane tests add a layout, a plane distance and a plane map.
 * Whole-byte copies are checked against tables worked out by hand, and sub-byte copies against a
 * slow model that moves one pixel at a time. Copy destinations are filled beforehand, so a stray
 * write shows up as a difference. The tests share no state and can run in any order.
 */
#include "imaging/pixels/pixel_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Sets just the fields a single-plane copy needs; a test that wants a layout or a plane map fills
// it in afterwards. The record points at the caller's bytes, which must outlive it.
PixelBufferRecord FlatRecord(std::uint8_t* base, std::int16_t bits, std::int16_t step, std::int32_t rowBytes) {
    PixelBufferRecord r;
    r.base = base;
    r.bitsPerSample = bits;
    r.columnStep = step;
    r.rowBytes = rowBytes;
    return r;
}

struct ConverterCase {
    const char* name;
    // Steps count samples of that side's size, not bytes: a 16-bit destination with step 2 moves
    // on 4 bytes a pixel.
    std::int16_t sourceBits, sourceStep, destinationBits, destinationStep;
    std::int32_t width;
    std::vector<std::uint8_t> source;    // one row
    std::vector<std::uint8_t> expected;  // the destination row after the copy
};

// One row through each converter, into a destination of 0xEE sentinels with
// four more around it.
TEST(PixelCopyConverters, EachPairConvertsItsSamplesAndTouchesNothingElse) {
    // 16-bit samples are low byte first, so {0x00, 0x40} is 0x4000, red 16. Five bits widen to the
    // full range: 31 gives 255, 1 gives 8 and 16 gives 132, where a plain shift by three would
    // give 128. From 16 to 8 bits, step 4 spreads the three colours and writes a zero fourth byte,
    // while step 1 keeps the low byte. Copying 8 to 8 bits with step 4 leaves the bytes in between
    // alone.
    const std::vector<ConverterCase> cases = {
        {"8 to 8 step 3 to 4", 8, 3, 8, 4, 2, {1, 2, 3, 4, 5, 6}, {1, 0xEE, 0xEE, 0xEE, 4, 0xEE, 0xEE, 0xEE}},
        {"8 to 8 packed", 8, 1, 8, 1, 3, {9, 8, 7}, {9, 8, 7}},
        {"8 step 2 to 16", 8, 2, 16, 1, 2, {0x34, 0x12, 0x78, 0x56}, {0x34, 0x12, 0x78, 0x56}},
        {"555 white", 16, 1, 8, 4, 1, {0xFF, 0x7F}, {255, 255, 255, 0}},
        {"555 one unit each", 16, 1, 8, 4, 1, {0x21, 0x04}, {8, 8, 8, 0}},
        {"555 red 16", 16, 1, 8, 4, 1, {0x00, 0x40}, {0, 0, 132, 0}},
        {"16 to 8 low byte", 16, 1, 8, 1, 2, {0x34, 0x12, 0x78, 0x56}, {0x34, 0x78}},
        {"16 to 16", 16, 1, 16, 2, 2, {1, 2, 3, 4}, {1, 2, 0xEE, 0xEE, 3, 4, 0xEE, 0xEE}},
        {"24 to 32-bit pixels", 24, 1, 8, 4, 2, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 0, 4, 5, 6, 0}},
        {"32 to 32", 32, 1, 32, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"32 to 8: no converter", 32, 1, 8, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {0xEE, 0xEE}},
        {"8 step 1 to 16: no converter", 8, 1, 16, 1, 1, {1, 2}, {0xEE, 0xEE}},
    };
    for (const ConverterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the case is const and the record takes a pointer to writable bytes.
        std::vector<std::uint8_t> source = c.source;
        std::vector<std::uint8_t> destination(c.expected.size() + 8, 0xEE);
        const PixelBufferRecord s = FlatRecord(source.data(), c.sourceBits, c.sourceStep, 64);
        // Starts four bytes in, leaving sentinels on both sides. A single row is copied, so the 64
        // row bytes have no bearing on the result.
        const PixelBufferRecord d = FlatRecord(destination.data() + 4, c.destinationBits, c.destinationStep, 64);
        // A pair without a converter returns 0 as well; it is told apart by its untouched
        // destination.
        EXPECT_EQ(CopyPlanes(s, d, {}, {}, c.width, 1, RPlaneSelection{}), 0);
        std::vector<std::uint8_t> expected(4, 0xEE);
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        expected.insert(expected.end(), 4, 0xEE);
        EXPECT_EQ(destination, expected);
    }
}

// Sub-byte copies at every start column on both sides against a per-pixel
// oracle: only the destination's own pixels change.
TEST(PixelCopySubByte, EveryStartColumnCopiesBitExactly) {
    // A fixed seed gives the same bytes on every run, so a failing combination can be repeated.
    std::mt19937 random(1234);
    for (std::int16_t bits : {1, 2, 4}) {
        const std::int32_t perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits. With 2 bits, column 5 starts at bit 10:
        // byte 1, shifted right by 8 - 2 - 2 = 4.
        auto get = [&](const std::vector<std::uint8_t>& row, std::int32_t x) {
            const std::int32_t bit = x * bits;
            return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        };
        // Clears the pixel's own bits before setting them, so its neighbours in the byte keep
        // their values.
        auto set = [&](std::vector<std::uint8_t>& row, std::int32_t x, std::int32_t v) {
            const std::int32_t bit = x * bits, shift = 8 - bits - bit % 8;
            row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~(((1 << bits) - 1) << shift)) | (v << shift));
        };
        for (std::int32_t sx = 0; sx < 8; ++sx)
            for (std::int32_t dx = 0; dx < 8; ++dx)
                for (std::int32_t width : {1, 3, 8, 13, 40}) {
                    SCOPED_TRACE(testing::Message() << bits << " bits from " << sx << " to " << dx << " width " << width);
                    // The furthest pixel is column 7 + 39 = 46, and a row holds 64 even at 4 bits,
                    // so all combinations fit.
                    constexpr std::int32_t kRowBytes = 32, kRows = 3;
                    std::vector<std::uint8_t> source(kRowBytes * kRows), destination(kRowBytes * kRows);
                    for (auto& b : source) b = static_cast<std::uint8_t>(random());
                    for (auto& b : destination) b = static_cast<std::uint8_t>(random());
                    // Starts as a copy of the random destination, so each bit outside the copied
                    // area has to come through unchanged.
                    std::vector<std::uint8_t> expected = destination;
                    // Both copies start at row 1, which leaves row 0 as a check that the start row
                    // is honoured.
                    for (std::int32_t y = 1; y < kRows; ++y) {
                        std::vector<std::uint8_t> s(source.begin() + y * kRowBytes, source.begin() + (y + 1) * kRowBytes);
                        std::vector<std::uint8_t> e(expected.begin() + y * kRowBytes, expected.begin() + (y + 1) * kRowBytes);
                        for (std::int32_t i = 0; i < width && dx + i < kRowBytes * perByte; ++i) set(e, dx + i, get(s, sx + i));
                        std::copy(e.begin(), e.end(), expected.begin() + y * kRowBytes);
                    }
                    const PixelBufferRecord s = FlatRecord(source.data(), bits, 1, kRowBytes);
                    const PixelBufferRecord d = FlatRecord(destination.data(), bits, 1, kRowBytes);
                    ASSERT_EQ(CopyPlanes(s, d, {sx, 1}, {dx, 1}, width, kRows - 1, RPlaneSelection{}), 0);
                    EXPECT_EQ(destination, expected);
                }
    }
}

// Layout 3 maps planes through the plane map; an extra channel lives in its
// own plane with a quarter of the row bytes; layout 2 groups by column step.
TEST(PixelCopyPlanes, PlacesPlanesByLayout) {
    PixelBufferRecord tile;
    tile.bitsPerSample = 8;
    tile.columnStep = 4;
    tile.rowBytes = 16;
    tile.planeBytes = 100;
    tile.layout = 3;
    // Swaps planes 0 and 2 and leaves the others in place.
    const std::int16_t map[16] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::memcpy(tile.planeMap, map, sizeof map);
    struct Case {
        std::int32_t plane;
        std::int64_t offset, rowStep;
        std::int32_t step;
    };
    // Planes mapped below the column step of 4 are interleaved: plane 0 maps to 2 and starts at
    // byte 2. Plane 5 maps to 5 and stands alone at 5 × 100 = 500, with 16 / 4 = 4 bytes a row and
    // step 1.
    for (const Case& c : {Case{0, 2, 16, 4}, Case{2, 0, 16, 4}, Case{3, 3, 16, 4}, Case{5, 500, 4, 1}}) {
        RPlanePosition p;
        ASSERT_TRUE(PlanePosition(tile, c.plane, p));
        EXPECT_EQ(p.offset, c.offset) << c.plane;
        EXPECT_EQ(p.rowStep, c.rowStep) << c.plane;
        EXPECT_EQ(p.columnStep, c.step) << c.plane;
    }
    RPlanePosition p;
    // The map has 16 entries, so 15 is the last plane that can be looked up.
    EXPECT_FALSE(PlanePosition(tile, 16, p));
    EXPECT_FALSE(PlanePosition(tile, -1, p));
    tile.bitsPerSample = 32;
    ASSERT_TRUE(PlanePosition(tile, 2, p));
    EXPECT_EQ(p.offset, 0);

    PixelBufferRecord module;
    module.bitsPerSample = 8;
    module.columnStep = 3;
    module.rowBytes = 30;
    module.planeBytes = 300;
    module.layout = 2;
    ASSERT_TRUE(PlanePosition(module, 4, p));
    // With a step of 3, plane 4 is in group 4 / 3 = 1 at place 4 % 3 = 1, hence one plane distance
    // of 300 plus 1.
    EXPECT_EQ(p.offset, 300 + 1);
    EXPECT_EQ(p.columnStep, 3);
}

TEST(PixelCopyPlanes, SelectionPastTheTilePlanesCopiesNothing) {
    std::uint8_t source[64] = {1, 2, 3, 4};
    std::uint8_t destination[64] = {};
    PixelBufferRecord s = FlatRecord(source, 8, 1, 16);
    PixelBufferRecord d = FlatRecord(destination, 8, 1, 16);
    d.layout = 3;
    // Sends all planes to plane 0, so a copy of even one of them would turn `destination[0]` into
    // 1.
    for (std::int16_t i = 0; i < 16; ++i) d.planeMap[i] = 0;
    // Three planes from 14 on reach 16, past the map's end. The whole selection is refused,
    // including 14 and 15, which could be placed. A negative count is refused too.
    EXPECT_EQ(CopyPlanes(s, d, {}, {}, 4, 1, RPlaneSelection{0, 14, 3}), -1);
    EXPECT_EQ(destination[0], 0);
    EXPECT_EQ(CopyPlanes(s, d, {}, {}, 4, 1, RPlaneSelection{0, 0, -1}), -1);
}

TEST(PixelCopyExpand, IndexesSelectTableEntries) {
    const std::uint8_t source[2] = {0b00011011, 0b11100100};  // 2-bit indexes 0 1 2 3 3 2 1 0
    const std::uint32_t table[4] = {0x000000, 0x112233, 0x445566, 0x778899};
    std::uint32_t out[6] = {};
    // Starts two bits in, at the second index, and expands six pixels: 1 2 3 3 2 1. They cross
    // from the first source byte into the second and fill 6 × 4 = 24 bytes.
    ExpandIndexed(source, 2, 2, 2, table, reinterpret_cast<std::uint8_t*>(out), 24, 6, 1);
    const std::uint32_t expected[6] = {0x112233, 0x445566, 0x778899, 0x778899, 0x445566, 0x112233};
    EXPECT_EQ(0, std::memcmp(out, expected, sizeof out));
}

}  // namespace
