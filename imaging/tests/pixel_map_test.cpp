/*
 * Checks the pixel map from its tile layout up to whole-map operations. Maps are set up on a cache
 * of small blocks, on one of large blocks, or with no cache, which gives them a private single
 * block. Pixels go in with MoveToForWrite and SetPixel and come out with MoveTo and GetPixel, so
 * each access depends on the move before it. Expected values are worked out beside the map, by a
 * formula, a brute-force scan or a table. The last tests cover the tiled map's palette, its
 * copying and moving of tiles, and its change notices.
 */
#include "imaging/pixels/pixel_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

// A small block, so that small maps have many tiles and the cache swaps.
constexpr std::int32_t kSmallBlock = 1024;

// The caches are made on first use and shared by the maps of one test. They belong to the fixture,
// so they outlive the maps, which are locals of the test body and are destroyed first.
class PixelMapTest : public TileTest {
protected:
    TTileCache& SmallCache() {
        if (!cache_) cache_ = std::make_unique<TTileCache>(nullptr, folder_.Text(), 4, 8, kSmallBlock);
        return *cache_;
    }
    TTileCache& AppCache() {
        if (!appCache_) appCache_ = std::make_unique<TTileCache>(nullptr, folder_.Text(), 2, 64, 16384);
        return *appCache_;
    }

    std::unique_ptr<TTileCache> cache_;
    std::unique_ptr<TTileCache> appCache_;
};

TEST_F(PixelMapTest, InitCutsTilesFromTheBlockSize) {
    struct Case {
        std::int16_t bits, channels;
        std::int32_t width, height;
        std::int32_t tileW, tileH, rowBytes, across, down;
        std::int16_t storage, step;
    };
    // A tile's height is the number of whole rows that fit the 16384-byte block: at 1 bit, 16384 /
    // 48 gives 341. With 5 channels each pixel takes 5 bytes, so 60 columns leave room for 16384 /
    // 300 = 54 rows. Tile counts round up: 1000 / 364 gives 3. At 24 bits a pixel is stored in 32
    // bits, though the column step is 3.
    const Case cases[] = {
        {8, 1, 300, 300, 128, 128, 128, 3, 3, 8, 1},
        {32, 1, 100, 100, 64, 64, 256, 2, 2, 32, 4},
        {24, 1, 64, 65, 64, 64, 256, 1, 2, 32, 3},
        {1, 1, 1000, 10, 364, 341, 48, 3, 1, 1, 1},
        {16, 1, 10, 10, 92, 89, 184, 1, 1, 16, 1},
        {40, 5, 10, 10, 60, 54, 240, 1, 1, 32, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        TPixelMap map;
        map.InitMap(&AppCache(), c.width, c.height, c.bits, c.channels);
        EXPECT_EQ(map.TileWidth(), c.tileW);
        EXPECT_EQ(map.TileHeight(), c.tileH);
        EXPECT_EQ(map.RowBytes(), c.rowBytes);
        EXPECT_EQ(map.TilesAcross(), c.across);
        EXPECT_EQ(map.TilesDown(), c.down);
        EXPECT_EQ(map.StorageBits(), c.storage);
        EXPECT_EQ(map.ColumnStep(), c.step);
        // Every plane of a tile ends before the next begins and inside the block.
        if (c.channels > 4) {
            // For 5 channels the rows take 240 * 54 = 12960 bytes, which must fit in the first
            // four planes so that the fifth starts clear of them.
            EXPECT_LE(std::int64_t(map.RowBytes()) * map.TileHeight(), 4 * map.PlaneBytes());
            EXPECT_LE(std::int64_t(c.channels - 1) * map.PlaneBytes() + map.TileWidth() * map.TileHeight(), 16384);
        }
    }
}

TEST_F(PixelMapTest, PlaneMapSwapsTheFirstThreeChannelsFrom24Bits) {
    TPixelMap map;
    map.InitMap(&AppCache(), 4, 4, 24, 1);
    std::int16_t planes[16];
    map.GetPlaneMap(planes);
    // A colour word is 0x00RRGGBB, stored low byte first, so red is byte 2 and blue is byte 0;
    // green and the later planes stay in place.
    const std::int16_t expected[16] = {2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(0, std::memcmp(planes, expected, sizeof planes));
    // Setting up the same map again at 8 bits must drop the swap.
    map.InitMap(&AppCache(), 4, 4, 8, 1);
    map.GetPlaneMap(planes);
    for (std::int16_t i = 0; i < 16; ++i) EXPECT_EQ(planes[i], i);
}

TEST_F(PixelMapTest, InitRefusesWhatItCannotHold) {
    TPixelMap map;
    for (std::int16_t bits : {0, 3, 12, 64}) EXPECT_EQ(RaisedBy([&] { map.InitMap(&AppCache(), 4, 4, bits, 1); }), -1);
    // 17 channels of 8 bits: one more than the 16 entries a plane map has.
    EXPECT_EQ(RaisedBy([&] { map.InitMap(&AppCache(), 4, 4, 136, 17); }), -1);
    // A block of 4 bytes has room for one 32-bit pixel, and is refused as too small for a tile.
    TTileCache tiny(nullptr, RString255(), 1, 1, 4);
    EXPECT_EQ(RaisedBy([&] { map.InitMap(&tiny, 4, 4, 32, 1); }), -1);
    // The whole image in one block: 32,768 × 32,768 × 4 bytes is past what a
    // block can be, refused before anything is allocated.
    const RMemStatistics before = MemGetStatistics();
    // The product is exactly 2^32, which would wrap to 0 in 32-bit arithmetic and look like a tiny
    // request. It has its own failure number, apart from the -1 for unsupported layouts.
    EXPECT_EQ(RaisedBy([&] { map.InitMap(nullptr, 32768, 32768, 32, 1); }), -108);
    EXPECT_EQ(MemGetStatistics().largeBlocksInUse, before.largeBlocksInUse);
}

TEST_F(PixelMapTest, SecondInitKeepsTheCacheItHasAndFreesAPrivateOne) {
    TPixelMap map;
    // Without a cache the map makes its own, with one tile as wide as the image.
    map.InitMap(nullptr, 10, 10, 8, 1);
    EXPECT_TRUE(map.OwnsCache());
    EXPECT_TRUE(map.IsSingleBlock());
    EXPECT_EQ(map.TileWidth(), 10);
    // A private cache gives way to the one passed in.
    map.InitMap(&AppCache(), 10, 10, 8, 1);
    EXPECT_FALSE(map.OwnsCache());
    EXPECT_EQ(&map.TileCache(), &AppCache());
    // The map already uses a cache it does not own, so the one passed here is ignored.
    map.InitMap(&SmallCache(), 10, 10, 8, 1);
    EXPECT_EQ(&map.TileCache(), &AppCache());
}

TEST_F(PixelMapTest, BackgroundRepeatsBelow32Bits) {
    const struct {
        std::int16_t bits;
        std::uint32_t value, repeated;
    } cases[] = {{1, 1, 0xFFFFFFFFu}, {2, 2, 0xAAAAAAAAu}, {4, 0x9, 0x99999999u},
                 {8, 0x3C, 0x3C3C3C3Cu}, {16, 0x1234, 0x12341234u}, {32, 0x00ABCDEFu, 0x00ABCDEFu}};
    for (const auto& c : cases) {
        TPixelMap map;
        map.InitMap(&AppCache(), 4, 4, c.bits, 1);
        // The value is repeated to fill 32 bits: 2 at 2 bits is binary 10, four times in a byte
        // gives 0xAA, and four such bytes make the word.
        map.SetBackgroundPixel(c.value);
        EXPECT_EQ(map.BackgroundPixel(), c.repeated) << c.bits;
    }
}

// Writes a seeded value at every pixel, then reads all back: on tiled maps
// (across seams, with the cache swapping) and on single-block maps.
TEST_F(PixelMapTest, PixelsRoundTripAtEveryDepth) {
    const struct {
        std::int16_t bits, channels;
    } depths[] = {{1, 1}, {2, 1}, {4, 1}, {8, 1}, {16, 1}, {24, 1}, {32, 1}, {48, 6}};
    for (const auto& d : depths)
        for (bool tiled : {true, false}) {
            SCOPED_TRACE(testing::Message() << d.bits << " bits, tiled " << tiled);
            TPixelMap map;
            map.InitMap(tiled ? &SmallCache() : nullptr, 70, 40, d.bits, d.channels);
            map.SetBackgroundPixel(0x5A5A5A5Au);
            const std::int32_t n = map.PixelBytes();
            // The mask keeps the top StorageBits bits, where a sub-byte pixel travels: at 1 bit
            // 0xFF00 >> 1 is 0x7F80, cut to 0x80; at 4 bits it is 0xF0.
            const std::uint8_t keep = map.StorageBits() < 8 ? static_cast<std::uint8_t>(0xFF00u >> map.StorageBits()) : 0xFF;
            auto value = [&](std::int32_t x, std::int32_t y, std::int32_t k) {
                // The value depends only on the position and the byte number, so the reading pass
                // can work it out again without a stored copy. A pixel has at most 16 bytes, so y
                // * 16 + k does not repeat down a column.
                return static_cast<std::uint8_t>(TilePatternWord(x, static_cast<std::uint32_t>(y * 16 + k), 7) & (k == 0 ? keep : 0xFF));
            };
            // Even rows are written in full and odd rows at every second column, which leaves gaps
            // to check for background.
            for (std::int32_t y = 0; y < 40; ++y)
                for (std::int32_t x = 0; x < 70; x += 1 + (y % 2)) {
                    std::uint8_t bytes[16];
                    for (std::int32_t k = 0; k < n; ++k) bytes[k] = value(x, y, k);
                    map.MoveToForWrite(x, y);
                    map.SetPixel(bytes);
                }
            // Reading starts only after the last write, so early tiles must have kept their pixels
            // while later ones were written.
            for (std::int32_t y = 0; y < 40; ++y)
                for (std::int32_t x = 0; x < 70; ++x) {
                    std::uint8_t bytes[16] = {};
                    map.MoveTo(x, y);
                    map.GetPixel(bytes);
                    // An odd column of an odd row was skipped. Below 8 bits it shares a byte with
                    // written neighbours, so this also shows that SetPixel leaves the neighbours'
                    // bits alone.
                    if (x % (1 + (y % 2)) != 0) {
                        ASSERT_TRUE(map.IsBackground(bytes)) << x << "," << y;
                        continue;
                    }
                    for (std::int32_t k = 0; k < n; ++k) ASSERT_EQ(bytes[k], value(x, y, k)) << x << "," << y << " byte " << k;
                }
        }
}

TEST_F(PixelMapTest, NeverWrittenPixelsReadAsBackground) {
    const struct {
        std::int16_t bits;
        std::uint32_t background;
        std::uint8_t first;
    } cases[] = {{1, 1, 0x80}, {2, 1, 0x40}, {4, 0xC, 0xC0}, {8, 0x77, 0x77}};
    // The background is given in the low bits but read in the high ones: 0xC at 4 bits comes back
    // as 0xC0.
    for (const auto& c : cases) {
        TPixelMap map;
        map.InitMap(&SmallCache(), 50, 50, c.bits, 1);
        map.SetBackgroundPixel(c.background);
        std::uint8_t bytes[4] = {};
        map.MoveTo(45, 45);
        map.GetPixel(bytes);
        EXPECT_EQ(bytes[0], c.first) << c.bits;
        EXPECT_TRUE(map.IsBackground(bytes));
        // Only the pixel's own bits count.
        bytes[0] = static_cast<std::uint8_t>(c.bits < 8 ? bytes[0] | (0xFFu >> c.bits) : bytes[0] ^ 0x01u);
        EXPECT_EQ(map.IsBackground(bytes), c.bits < 8) << c.bits;
        // The top bit belongs to the pixel at each of these depths, so now none of them matches.
        bytes[0] ^= 0x80;
        EXPECT_FALSE(map.IsBackground(bytes));
    }
}

TEST_F(PixelMapTest, LazyMapGrowsItsRangeAndKeepsTiles) {
    TPixelMap map;
    // Chosen before InitMap, so that the map starts with no tiles and an empty range.
    map.SetLazyTiles(true);
    map.InitMap(&SmallCache(), 320, 320, 8, 1);  // 32 × 32 tiles, 10 × 10 cells
    std::int32_t l, r, t, b;
    map.GetTileRange(l, r, t, b);
    // With no tiles yet, left and bottom hold 32767, which is not a cell of this 10 × 10 grid.
    EXPECT_EQ(l, 32767);
    EXPECT_EQ(b, 32767);
    TTile* first = map.GetTile(4, 5);
    map.GetTileRange(l, r, t, b);
    EXPECT_EQ((std::vector<std::int32_t>{l, r, t, b}), (std::vector<std::int32_t>{4, 4, 5, 5}));
    // Column 1 moves the left end from 4 to 1 and row 7 the bottom from 5 to 7. Both ends are
    // inclusive, and the range covers cells nobody asked for.
    TTile* second = map.GetTile(1, 7);
    map.GetTileRange(l, r, t, b);
    EXPECT_EQ((std::vector<std::int32_t>{l, r, t, b}), (std::vector<std::int32_t>{1, 4, 5, 7}));
    // Tiles handed out earlier must stay the same objects when the range grows, since callers may
    // hold their pointers.
    EXPECT_EQ(map.GetTile(4, 5), first);
    EXPECT_EQ(map.GetTile(1, 7), second);
    EXPECT_EQ(map.GetTile(2, 6)->Column(), 2);
    // Columns run from 0 to 9. Asking past them gives null and must not stretch the range.
    EXPECT_EQ(map.GetTile(10, 0), nullptr);
    map.GetTileRange(l, r, t, b);
    EXPECT_EQ((std::vector<std::int32_t>{l, r, t, b}), (std::vector<std::int32_t>{1, 4, 5, 7}));
}

TEST_F(PixelMapTest, ContentBoundsMatchABruteForceScan) {
    std::mt19937 random(99);
    // Twelve rounds pair each remainder by 3, which picks the depth, with each remainder by 4,
    // which picks the number of dots and, by its parity, lazy tiles.
    for (std::int32_t round = 0; round < 12; ++round) {
        TPixelMap map;
        map.SetLazyTiles(round % 2 == 0);
        map.InitMap(&SmallCache(), 150, 100, round % 3 == 0 ? 1 : 8, 1);
        map.SetBackgroundPixel(0);
        const std::int32_t dots = round % 4;
        for (std::int32_t i = 0; i < dots; ++i) {
            // The top bit is the whole pixel at 1 bit and a non-zero value at 8 bits, so one byte
            // serves both.
            const std::uint8_t on = 0x80;
            map.MoveToForWrite(static_cast<std::int32_t>(random() % 150), static_cast<std::int32_t>(random() % 100));
            map.SetPixel(&on);
        }
        // A written-then-cleared tile holds data but only background.
        const std::uint8_t off = 0;
        map.MoveToForWrite(149, 99);
        map.SetPixel(&off);
        // The order is top, left, bottom, right: rows 5-94 and columns 3-139. Dots outside must
        // not widen the result.
        const RRect limit{5, 3, 95, 140};
        RRect expected{};
        bool any = false;
        for (std::int32_t y = limit.top; y < limit.bottom; ++y)
            for (std::int32_t x = limit.left; x < limit.right; ++x) {
                std::uint8_t p = 0;
                map.MoveTo(x, y);
                map.GetPixel(&p);
                if (map.IsBackground(&p)) continue;
                // The first dot found starts a box of one pixel; bottom and right are one past the
                // last pixel.
                if (!any) expected = RRect{y, x, y + 1, x + 1}, any = true;
                expected.top = std::min(expected.top, y), expected.left = std::min(expected.left, x);
                expected.bottom = std::max(expected.bottom, y + 1), expected.right = std::max(expected.right, x + 1);
            }
        RRect bounds;
        map.GetContentBounds(limit, bounds);
        EXPECT_EQ((std::vector<std::int32_t>{bounds.top, bounds.left, bounds.bottom, bounds.right}),
                  (std::vector<std::int32_t>{expected.top, expected.left, expected.bottom, expected.right}))
            << "round " << round;
    }
    TPixelMap empty;
    empty.InitMap(&SmallCache(), 50, 50, 8, 1);
    // Starts as a non-empty rectangle, so a call that left it untouched would fail the check.
    RRect bounds{1, 1, 2, 2};
    empty.GetContentBounds(RRect{0, 0, 50, 50}, bounds);
    EXPECT_TRUE(bounds.bottom <= bounds.top);
}

TEST_F(PixelMapTest, ChannelNamesExtendWithEmptyNames) {
    TPixelMap map;
    map.InitMap(&AppCache(), 4, 4, 8, 1);
    EXPECT_EQ(map.GetChannelName(1), nullptr);
    // Channels are numbered from 1. Naming the fifth fills the four before it with empty names,
    // while the sixth still answers null.
    map.SetChannelName(5, RString31("Mask"));
    for (std::int32_t c = 1; c <= 4; ++c) {
        ASSERT_NE(map.GetChannelName(c), nullptr);
        EXPECT_EQ(map.GetChannelName(c)->Length(), 0);
    }
    EXPECT_STREQ(map.GetChannelName(5)->CStr(), "Mask");
    EXPECT_EQ(map.GetChannelName(6), nullptr);
}

TEST_F(PixelMapTest, PaletteEntriesAndColoursOfATiledMap) {
    const std::uint32_t palette[3] = {0x000000, 0xFF8000, 0x123456};
    TTiledPixelMap map;
    map.SetPalette(palette, 3);
    map.Init(&AppCache(), 8, 8, RColorRGB16{0xFFFF, 0x8000, 0}, 8, 1);
    std::uint16_t r, g, b;
    // Each 8-bit part of an entry becomes the high byte of a 16-bit component: 0xFF8000 gives
    // 0xFF00, 0x8000 and 0.
    map.GetPaletteEntry(1, r, g, b);
    EXPECT_EQ((std::vector<std::uint16_t>{r, g, b}), (std::vector<std::uint16_t>{0xFF00, 0x8000, 0}));
    map.GetPaletteEntry(200, r, g, b);  // past a short palette: black
    EXPECT_EQ((std::vector<std::uint16_t>{r, g, b}), (std::vector<std::uint16_t>{0, 0, 0}));
    EXPECT_EQ(map.BackgroundPixel(), 0x01010101u);  // the nearest entry, repeated
    // A colour converted on its own gives the plain index; only the stored background is repeated.
    EXPECT_EQ(map.ColorToPixel(RColorRGB16{0x1200, 0x3400, 0x5600}), 2u);
    EXPECT_EQ(map.Bounds(), (RRect16{0, 0, 8, 8}));

    TTiledPixelMap direct;
    direct.Init(&AppCache(), 8, 8, RColorRGB16{0x1234, 0x5678, 0x9ABC}, 32, 1);
    EXPECT_EQ(direct.GetColorTable(), nullptr);
    EXPECT_EQ(RaisedBy([&] { direct.Palette(); }), -5);
    // At 32 bits the pixel is built from the high bytes 0x12, 0x56 and 0x9A, and the low bytes are
    // lost.
    EXPECT_EQ(direct.BackgroundPixel(), 0x0012569Au);
    const RColorRGB16 c = direct.PixelToColor(0x00FF0102u);
    EXPECT_EQ((std::vector<std::uint16_t>{c.red, c.green, c.blue}), (std::vector<std::uint16_t>{0xFF00, 0x0100, 0x0200}));
}

TEST_F(PixelMapTest, TilesCopyMoveAndClone) {
    TTiledPixelMap a;
    a.Init(&SmallCache(), 60, 60, RColorRGB16{}, 32, 1);
    for (std::int32_t i = 0; i < 60; ++i) {
        // The largest factor is 59, and 59 * 3 = 177 still fits a byte, so each pixel of the
        // diagonal has its own value with no carry between components.
        const std::uint32_t v = 0x00010203u * std::uint32_t(i);
        a.MoveToForWrite(i, 59 - i);
        a.SetPixel(reinterpret_cast<const std::uint8_t*>(&v));
    }
    auto expectDiagonal = [](TPixelMap& map) {
        for (std::int32_t i = 0; i < 60; ++i) {
            std::uint32_t v = 0;
            map.MoveTo(i, 59 - i);
            map.GetPixel(reinterpret_cast<std::uint8_t*>(&v));
            ASSERT_EQ(v, 0x00010203u * std::uint32_t(i)) << i;
        }
    };
    // Without a cache the clone stays on that of its source.
    std::unique_ptr<TTiledPixelMap> clone = a.Clone(nullptr);
    EXPECT_EQ(&clone->TileCache(), &SmallCache());
    expectDiagonal(*clone);
    std::unique_ptr<TTiledPixelMap> onOther = a.Clone(&AppCache());  // another tile size
    EXPECT_EQ(onOther->TileWidth(), 64);

    TTiledPixelMap other;
    other.Init(&AppCache(), 60, 60, RColorRGB16{}, 32, 1);
    // Tiles pass only between maps that are cut alike; these two sit on caches with different
    // block sizes.
    EXPECT_EQ(RaisedBy([&] { other.CopyTilesFrom(a); }), -1);
    TTiledPixelMap b;
    b.Init(&SmallCache(), 60, 60, RColorRGB16{}, 32, 1);
    b.TakeTilesFrom(*clone);
    expectDiagonal(b);
    // If b only referred to the clone's tiles, destroying the clone would take the pixels away.
    clone.reset();  // the moved tiles are b's now
    expectDiagonal(b);
    EXPECT_EQ(RaisedBy([&] { other.TakeTilesFrom(b); }), -1);
}

// Logs one letter for each call, so a test can compare the number and order of notices as one
// string.
class TCountingListener final : public TPixelMapListener {
public:
    void BeginChange() override { events.push_back('b'); }
    void EndChange() override { events.push_back('e'); }
    void MapChanged(const RRect&) override { events.push_back('c'); }
    std::string events;
};

TEST_F(PixelMapTest, BusyGuardMarksTheMapAndTellsTheListener) {
    TTiledPixelMap map;
    map.Init(&SmallCache(), 8, 8, RColorRGB16{}, 32, 1);
    TCountingListener listener;
    map.SetListeners(&listener, nullptr);
    {
        // The guard's constructor marks the map busy and sends BeginChange; leaving the block runs
        // its destructor, which undoes both. No 'c' appears, as nothing was drawn.
        TTiledPixelMap::BusyGuard guard(map);
        EXPECT_TRUE(map.IsBusy());
        EXPECT_EQ(listener.events, "b");
    }
    EXPECT_FALSE(map.IsBusy());
    EXPECT_EQ(listener.events, "be");
}

}  // namespace
