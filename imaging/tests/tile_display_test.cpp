/*
 * Checks the way from a tile's block to the screen: DescribeTile describes one channel of a loaded
 * tile as a bitmap, DisplayScaleShift picks a power of two for a size ratio, and DrawIntoPort and
 * DrawTile pass the pixels to a port. Rectangles read top, left, bottom, right. Most drawing is
 * checked through the lines the test port logs, the last test through the platform image itself.
 */
#include "imaging/pixels/tile_display.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

using TileDisplayTest = TileTest;

TEST_F(TileDisplayTest, DescribesEachChannelOfAWideMap) {
    TTiledPixelMap map;
    map.Init(nullptr, 8, 4, RColorRGB16{}, 40, 5);
    TTile* tile = map.GetTile(0, 0);
    tile->Load();
    // Offsets are measured from the block in memory, so the tile must be loaded before its data is
    // asked for.
    const std::uint8_t* base = tile->Data();
    struct Case {
        std::int16_t channel, bits, step;
        std::int64_t offset;
        std::int32_t rowBytes;
        bool grey;
    };
    // Channel 0 is the whole 32-bit pixel. Channels 1 to 3 are single bytes inside it, 4 apart,
    // with red at byte 2 and blue at byte 0. Channel 4 lies in a plane of its own behind the four
    // interleaved ones, so its rows are 8 bytes and not 32.
    const Case cases[] = {{0, 32, 1, 0, 32, false},
                          {1, 8, 4, 2, 32, true},
                          {2, 8, 4, 1, 32, true},
                          {3, 8, 4, 0, 32, true},
                          {4, 8, 1, 4 * std::int64_t(map.PlaneBytes()), 8, true}};
    for (const Case& c : cases) {
        RTileBitmap bitmap;
        DescribeTile(map, *tile, c.channel, bitmap);
        EXPECT_EQ(bitmap.bitsPerPixel, c.bits) << c.channel;
        EXPECT_EQ(bitmap.sampleStep, c.step) << c.channel;
        EXPECT_EQ(bitmap.base - base, c.offset) << c.channel;
        EXPECT_EQ(bitmap.rowBytes, c.rowBytes) << c.channel;
        EXPECT_EQ(bitmap.table != nullptr, c.grey) << c.channel;
        EXPECT_EQ(bitmap.width, 8);
    }
    EXPECT_EQ(GreyTable()[0x7F], 0x7F7F7Fu);
    RTileBitmap bitmap;
    EXPECT_EQ(RaisedBy([&] { DescribeTile(map, *tile, 5, bitmap); }), -1);

    // An indexed map brings its own two-colour table in place of the grey one.
    const std::uint32_t palette[2] = {0xFFFFFF, 0};
    TTiledPixelMap indexed;
    indexed.SetPalette(palette, 2);
    indexed.Init(nullptr, 8, 4, RColorRGB16{}, 1, 1);
    TTile* t = indexed.GetTile(0, 0);
    t->Load();
    DescribeTile(indexed, *t, 0, bitmap);
    EXPECT_EQ(bitmap.bitsPerPixel, 1);
    EXPECT_EQ(bitmap.table, indexed.GetColorTable());
    EXPECT_EQ(bitmap.tableCount, 2);
}

TEST(TileDisplayScale, ThresholdsOfTheRatio) {
    // The shift gives only the size of the step, not its direction: 100 to 25 and 10 to 40 both
    // yield 2. A ratio of about 2.9 already takes 2, about 8.3 still takes 3, and 1 to 1000 stops
    // at 6.
    const struct {
        std::int32_t source, destination, shift;
    } cases[] = {{100, 100, 0}, {100, 50, 1}, {100, 34, 2}, {100, 25, 2}, {100, 21, 3}, {100, 12, 3},
                 {160, 10, 4},  {320, 10, 5}, {330, 10, 6}, {10, 40, 2},  {10, 20, 1}, {1, 1000, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(DisplayScaleShift(c.source, c.destination), c.shift) << c.source << " to " << c.destination;
}

// The test port logs each image copy: one per tile under the source, at the
// destination scaled by the power of two.
TEST_F(TileDisplayTest, DrawIntoPortCopiesEachTileScaled) {
    // A block of 1024 bytes holds 16 × 16 pixels of 4 bytes, so the 32 × 16 map is two tiles side
    // by side.
    TTileCache cache(nullptr, folder_.Text(), 4, 16, 1024);  // 32-bit tiles of 16 × 16
    TTiledPixelMap map;
    map.Init(&cache, 32, 16, RColorRGB16{}, 32, 1);
    ASSERT_EQ(map.TileWidth(), 16);
    const struct {
        RRect16 destination;
        bool erase;
        std::vector<std::string> log;
    } cases[] = {
        {{0, 0, 16, 32},
         false,
         {"DrawImage 0 0 16 16 -> 0 0 16 16 mode 5", "DrawImage 0 0 16 16 -> 0 16 16 32 mode 5"}},
        {{0, 0, 8, 16}, false, {"DrawImage 0 0 16 16 -> 0 0 8 8 mode 5", "DrawImage 0 0 16 16 -> 0 8 8 16 mode 5"}},
        {{10, 10, 14, 18},
         true,
         {"FillRectColor", "DrawImage 0 0 16 16 -> 10 10 14 14 mode 5", "DrawImage 0 0 16 16 -> 10 14 14 18 mode 5"}},
        {{0, 0, 64, 128},
         false,
         {"DrawImage 0 0 16 16 -> 0 0 64 64 mode 5", "DrawImage 0 0 16 16 -> 0 64 64 128 mode 5"}},
    };
    for (const auto& c : cases) {
        RTestPort port;
        DrawIntoPort(map, port, RRect16{0, 0, 16, 32}, c.destination, RDrawIntoPortOptions{c.erase, 0});
        ASSERT_EQ(port.log.size(), c.log.size());
        // Only the start of each line is compared, so the erase matches whatever its coordinates
        // and colour.
        for (std::size_t i = 0; i < c.log.size(); ++i) EXPECT_EQ(port.log[i].rfind(c.log[i], 0), 0u) << port.log[i];
        EXPECT_FALSE(map.IsBusy());
    }
    RTestPort port;
    // A source of no height draws nothing, and even the requested erase is left out.
    DrawIntoPort(map, port, RRect16{0, 0, 0, 32}, RRect16{0, 0, 16, 32}, RDrawIntoPortOptions{true, 0});
    EXPECT_TRUE(port.log.empty());
}

// A tile's pixels reach the platform image in their colours.
TEST_F(TileDisplayTest, DrawTileFillsThePlatformImage) {
    TTiledPixelMap map;
    map.Init(nullptr, 4, 4, RColorRGB16{}, 32, 1);
    const std::uint32_t red = 0x00FF0000u;
    map.MoveToForWrite(2, 1);
    map.SetPixel(reinterpret_cast<const std::uint8_t*>(&red));
    RTestPort port;
    DrawTile(map, *map.GetTile(0, 0), RRect16{0, 0, 4, 4}, RRect16{0, 0, 4, 4}, port, 0);
    auto* image = dynamic_cast<RTestImage*>(map.PlatformImage());
    ASSERT_NE(image, nullptr);
    // The 8-bit red 0xFF widens to 0xFFFF; the neighbour at (1, 1) shows that only the one pixel
    // was set.
    EXPECT_EQ(image->ColorAt(2, 1).red, 0xFFFF);
    EXPECT_EQ(image->ColorAt(2, 1).green, 0);
    EXPECT_EQ(image->ColorAt(1, 1).red, 0);
}

}  // namespace
