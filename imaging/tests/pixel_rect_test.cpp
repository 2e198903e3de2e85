// StoreRect and FetchRect against a flat image kept beside the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

// A flat image of `planes` samples of `bits` per pixel, interleaved, with a
// margin of 8 pixels all round so that rectangles may reach past the map.
struct RFlatImage {
    RFlatImage(std::int32_t w, std::int32_t h, std::int16_t bits, std::int16_t planes)
        : width(w), height(h), bits(bits), planes(planes),
          rowBytes(static_cast<std::int32_t>((std::int64_t(w + 2 * kMargin) * bits * planes + 7) / 8)),
          bytes(static_cast<std::size_t>(rowBytes) * (h + 2 * kMargin)) {}

    static constexpr std::int32_t kMargin = 8;

    // The record whose base is pixel (x, y); x + margin times the pixel's
    // bits must fall on a byte.
    PixelBufferRecord At(std::int32_t x, std::int32_t y) {
        PixelBufferRecord r;
        r.bitsPerSample = bits;
        r.columnStep = planes;
        r.rowBytes = rowBytes;
        r.planeBytes = 0;
        r.layout = 2;
        const std::int64_t bit = std::int64_t(x + kMargin) * bits * planes;
        r.base = bytes.data() + std::int64_t(y + kMargin) * rowBytes + bit / 8;
        return r;
    }
    // The bits of pixel (x, y), all planes.
    std::uint64_t Pixel(std::int32_t x, std::int32_t y) const {
        std::uint64_t v = 0;
        const std::int64_t first = std::int64_t(x + kMargin) * bits * planes;
        for (std::int32_t i = 0; i < bits * planes; ++i) {
            const std::int64_t bit = first + i;
            const std::uint8_t byte = bytes[static_cast<std::size_t>(std::int64_t(y + kMargin) * rowBytes + bit / 8)];
            v = v << 1 | ((byte >> (7 - bit % 8)) & 1u);
        }
        return v;
    }
    void CopyPixel(const RFlatImage& from, std::int32_t x, std::int32_t y) {
        const std::int64_t first = std::int64_t(x + kMargin) * bits * planes;
        for (std::int32_t i = 0; i < bits * planes; ++i) {
            const std::int64_t bit = first + i;
            const std::size_t at = static_cast<std::size_t>(std::int64_t(y + kMargin) * rowBytes + bit / 8);
            const std::uint8_t m = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            bytes[at] = static_cast<std::uint8_t>((bytes[at] & ~m) | (from.bytes[at] & m));
        }
    }

    std::int32_t width, height;
    std::int16_t bits, planes;
    std::int32_t rowBytes;
    std::vector<std::uint8_t> bytes;
};

using PixelRectTest = TileTest;

struct RRectCase {
    std::int16_t mapBits, channels, bufferBits, planes;
};

// Seeded rectangles straddling tiles and edges: what is stored reads back,
// pixels outside the rectangles keep what they had, and a fetch writes the
// buffer only where the map is.
TEST_F(PixelRectTest, StoredRectanglesFetchBackLikeAFlatImage) {
    const RRectCase cases[] = {{1, 1, 1, 1}, {2, 1, 2, 1}, {4, 1, 4, 1}, {8, 1, 8, 1}, {16, 1, 16, 1},
                               {32, 1, 32, 1}, {24, 1, 8, 3}, {32, 1, 8, 4}, {48, 6, 8, 6}};
    TTileCache cache(nullptr, folder_.Text(), 4, 8, 1024);
    for (const RRectCase& c : cases)
        for (bool lazy : {false, true})
            for (bool single : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.mapBits << " bits, " << c.channels << " channels, lazy " << lazy
                                                << ", single " << single);
                std::mt19937 random(static_cast<std::uint32_t>(c.mapBits * 7 + c.channels + lazy * 100 + single * 1000));
                constexpr std::int32_t kW = 120, kH = 70;
                TPixelMap map;
                map.SetLazyTiles(lazy);
                map.InitMap(single ? nullptr : &cache, kW, kH, c.mapBits, c.channels);
                map.SetBackgroundPixel(0);
                RFlatImage oracle(kW, kH, c.bufferBits, c.planes);
                RFlatImage source(kW, kH, c.bufferBits, c.planes);
                const RPlaneSelection planes{0, 0, c.planes};
                // Columns on a byte of the buffer for sub-byte samples.
                const std::int32_t align = c.bufferBits < 8 ? 8 / c.bufferBits : 1;
                for (std::int32_t round = 0; round < 20; ++round) {
                    for (auto& b : source.bytes) b = static_cast<std::uint8_t>(random());
                    RRect r;
                    r.left = static_cast<std::int32_t>(random() % (kW + 8)) - 8;
                    r.left -= ((r.left % align) + align) % align;
                    r.top = static_cast<std::int32_t>(random() % (kH + 8)) - 8;
                    r.right = r.left + 1 + static_cast<std::int32_t>(random() % 60);
                    r.bottom = r.top + 1 + static_cast<std::int32_t>(random() % 50);
                    map.StoreRect(r, source.At(r.left, r.top), planes);
                    for (std::int32_t y = std::max(0, r.top); y < std::min(kH, r.bottom); ++y)
                        for (std::int32_t x = std::max(0, r.left); x < std::min(kW, r.right); ++x)
                            oracle.CopyPixel(source, x, y);
                }
                RFlatImage fetched(kW, kH, c.bufferBits, c.planes);
                std::fill(fetched.bytes.begin(), fetched.bytes.end(), std::uint8_t(0xA5));
                const RFlatImage untouched = fetched;
                map.FetchRect(RRect{-8, -8, kH + 8, kW + 8}, fetched.At(-8, -8), planes);
                for (std::int32_t y = -8; y < kH + 8; ++y)
                    for (std::int32_t x = -8; x < kW + 8; ++x) {
                        const bool inside = x >= 0 && y >= 0 && x < kW && y < kH;
                        const std::uint64_t want = inside ? oracle.Pixel(x, y) : untouched.Pixel(x, y);
                        ASSERT_EQ(fetched.Pixel(x, y), want) << x << "," << y;
                    }
            }
}

TEST_F(PixelRectTest, PlaneSelectionPastTheMapIsRefused) {
    TPixelMap map;
    map.InitMap(nullptr, 8, 8, 32, 1);
    RFlatImage buffer(8, 8, 8, 4);
    EXPECT_EQ(RaisedBy([&] { map.StoreRect(RRect{0, 0, 8, 8}, buffer.At(0, 0), RPlaneSelection{2, 0, 3}); }), -1);
    EXPECT_EQ(RaisedBy([&] { map.FetchRect(RRect{0, 0, 8, 8}, buffer.At(0, 0), RPlaneSelection{0, 0, 17}); }), -1);
    EXPECT_EQ(RaisedBy([&] { map.FetchRect(RRect{0, 0, 8, 8}, buffer.At(0, 0), RPlaneSelection{0, 0, 4}); }),
              kNothingRaised);
}

// An indexed map fetched as 32-bit values or as 8-bit components goes
// through its palette; indexes past a short palette give 0.
TEST_F(PixelRectTest, IndexedMapsExpandThroughThePalette) {
    const std::uint32_t palette[2] = {0x102030, 0xA0B0C0};
    TTiledPixelMap map;
    map.SetPalette(palette, 2);
    map.Init(nullptr, 4, 1, RColorRGB16{}, 4, 1);
    for (std::int32_t x = 0; x < 4; ++x) {
        const std::uint8_t index = static_cast<std::uint8_t>(x << 4);  // 0, 1, 2, 3
        map.MoveToForWrite(x, 0);
        map.SetPixel(&index);
    }
    std::uint32_t words[4] = {};
    PixelBufferRecord wide;
    wide.base = reinterpret_cast<std::uint8_t*>(words);
    wide.bitsPerSample = 32;
    wide.rowBytes = 16;
    map.FetchRect(RRect{0, 0, 1, 4}, wide, RPlaneSelection{0, 0, 1});
    EXPECT_EQ((std::vector<std::uint32_t>(words, words + 4)), (std::vector<std::uint32_t>{0x102030, 0xA0B0C0, 0, 0}));

    std::uint8_t rgb[12] = {};
    PixelBufferRecord narrow;
    narrow.base = rgb;
    narrow.bitsPerSample = 8;
    narrow.columnStep = 3;
    narrow.rowBytes = 12;
    narrow.layout = 2;
    map.FetchRect(RRect{0, 0, 1, 4}, narrow, RPlaneSelection{0, 0, 3});
    EXPECT_EQ((std::vector<std::uint8_t>(rgb, rgb + 6)), (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}));
}

}  // namespace

namespace {

void FillSeeded(TPixelMap& map, std::uint32_t seed) {
    for (std::int32_t y = 0; y < map.Height(); ++y)
        for (std::int32_t x = 0; x < map.Width(); ++x) {
            std::uint32_t v = TilePatternWord(static_cast<std::int32_t>(seed), static_cast<std::uint32_t>(y * 4096 + x), 3);
            map.MoveToForWrite(x, y);
            map.SetPixel(reinterpret_cast<const std::uint8_t*>(&v));
        }
}

std::uint32_t Word32At(TPixelMap& map, std::int32_t x, std::int32_t y) {
    std::uint32_t v = 0;
    map.MoveTo(x, y);
    map.GetPixel(reinterpret_cast<std::uint8_t*>(&v));
    return v;
}

TEST_F(PixelRectTest, SameSizeResampleCopiesThePixels) {
    TTileCache cache(nullptr, folder_.Text(), 4, 8, 1024);
    for (std::int16_t bits : {1, 4, 8, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        TPixelMap from, to;
        from.InitMap(&cache, 70, 50, bits, 1);
        to.InitMap(&cache, 70, 50, bits, 1);
        FillSeeded(from, 5);
        const RRect source{3, 5, 40, 61};
        from.Resample(to, source, RRect{7, 2, 44, 58});
        for (std::int32_t y = 0; y < 50; ++y)
            for (std::int32_t x = 0; x < 70; ++x) {
                const bool inside = x >= 2 && x < 58 && y >= 7 && y < 44;
                const std::uint32_t want = inside ? Word32At(from, x - 2 + 5, y - 7 + 3) : Word32At(to, 0, 0);
                ASSERT_EQ(Word32At(to, x, y), want) << x << "," << y;
            }
    }
}

// A 2:1 reduction of a checkerboard of 2 × 2 squares is grey: the step is
// two pixels, so each pixel's right and lower neighbours are in the other
// colour. In the last column and row the neighbours clamp into the last
// square: the corner reads one square only.
TEST_F(PixelRectTest, ScaledResampleAveragesInsideTheSource) {
    TPixelMap from, to;
    from.InitMap(nullptr, 8, 8, 32, 1);
    to.InitMap(nullptr, 4, 4, 32, 1);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) {
            const std::uint32_t v = (x / 2 + y / 2) % 2 ? 0x00FFFFFFu : 0;
            from.MoveToForWrite(x, y);
            from.SetPixel(reinterpret_cast<const std::uint8_t*>(&v));
        }
    from.Resample(to, RRect{0, 0, 8, 8}, RRect{0, 0, 4, 4});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(Word32At(to, x, y), x == 3 && y == 3 ? 0u : 0x007F7F7Fu) << x << "," << y;

    // A source of the top-left 2 × 2 only, drawn into 1 × 1: the steps
    // right and down reach column 2 and row 2, outside it, and are kept in.
    std::uint32_t white = 0x00FFFFFFu;
    for (std::int32_t i = 0; i < 8; ++i) {
        from.MoveToForWrite(2, i);
        from.SetPixel(reinterpret_cast<const std::uint8_t*>(&white));
        from.MoveToForWrite(i, 2);
        from.SetPixel(reinterpret_cast<const std::uint8_t*>(&white));
    }
    from.MoveToForWrite(1, 0);
    from.SetPixel(reinterpret_cast<const std::uint8_t*>(&white));
    from.MoveToForWrite(0, 1);
    from.SetPixel(reinterpret_cast<const std::uint8_t*>(&white));
    TPixelMap one;
    one.InitMap(nullptr, 1, 1, 32, 1);
    from.Resample(one, RRect{0, 0, 2, 2}, RRect{0, 0, 1, 1});
    // The neighbours clamp to column 1 and row 1: pixels (0,0) and (1,1)
    // black, (1,0) and (0,1) white; unclamped they would be three whites.
    EXPECT_EQ(Word32At(one, 0, 0), 0x007F7F7Fu);
    EXPECT_EQ(RaisedBy([&] { from.Resample(to, RRect{0, 0, 8, 8}, RRect{0, 0, 4, 4}); }), kNothingRaised);
    TPixelMap other;
    other.InitMap(nullptr, 4, 4, 8, 1);
    EXPECT_EQ(RaisedBy([&] { from.Resample(other, RRect{0, 0, 8, 8}, RRect{0, 0, 4, 4}); }), -1);
}

}  // namespace
