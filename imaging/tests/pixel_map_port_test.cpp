/*
 * Checks drawing into a tiled pixel map through the port that MakePort gives it. Each result is
 * read back from the map itself, so a drawing call has to find the right tile as well as the right
 * pixel. A line is compared with the same line rasterized into one flat block, a fill with a test
 * on the coordinates, and the pen with settings it must refuse.
 */
#include "imaging/pixels/pixel_map_port.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/line_rasterizer.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

using PixelMapPortTest = TileTest;

const std::uint32_t kWhiteBlack[2] = {0xFFFFFF, 0x000000};

// The map's pixel (x, y) as a number: sub-byte values in the low bits.
std::uint32_t PortPixelAt(TPixelMap& map, std::int32_t x, std::int32_t y) {
    std::uint8_t bytes[16] = {};
    map.MoveTo(x, y);
    map.GetPixel(bytes);
    // A sub-byte pixel comes back in the top bits of the first byte: at 1 bit, 0x80 >> 7 gives 1.
    if (map.StorageBits() < 8) return bytes[0] >> (8 - map.StorageBits());
    // From 16 bits up this is just the pixel's first byte, enough to tell black from white.
    return bytes[0];
}

// A line drawn tile by tile gives the pixels of the same line drawn once
// into one block of the whole map, at 8 bits (32 × 32 tiles) and at 1 bit
// (tiles 364 wide, wider than 128).
TEST_F(PixelMapPortTest, LineAcrossTilesEqualsOneLargeBlock) {
    TTileCache small(nullptr, folder_.Text(), 4, 16, 1024);
    TTileCache app(nullptr, folder_.Text(), 2, 16, 16384);
    const struct {
        TTileCache* cache;
        std::int16_t bits;
        std::int32_t w, h;
        RPoint16 a, b;
    } cases[] = {{&small, 8, 64, 64, {3, 5}, {60, 50}},
                 {&small, 8, 64, 64, {62, 1}, {1, 63}},
                 {&app, 1, 800, 400, {10, 20}, {790, 390}},
                 {&app, 1, 800, 400, {-50, 399}, {900, -20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        TTiledPixelMap map;
        // Set before Init, whose white background is then matched to entry 0: untouched pixels
        // read 0, like the zeroed block below, and the black pen is 1.
        map.SetPalette(kWhiteBlack, 2);
        map.Init(c.cache, c.w, c.h, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, c.bits, 1);
        ASSERT_GT(map.TilesAcross() * map.TilesDown(), 3);
        map.MakePort();
        auto* port = static_cast<TPixelMapPort*>(map.GetPort());
        ASSERT_NE(port, nullptr);
        port->ResetPen();
        ASSERT_EQ(port->PenPixel(), 1u);
        port->DrawLine(c.a.h, c.a.v, c.b.h, c.b.v);

        // Rows are padded to whole 4-byte words: 800 pixels at 1 bit take 831 / 32 * 4 = 100
        // bytes.
        const std::int32_t rowBytes = (c.w * c.bits + 31) / 32 * 4;
        std::vector<std::uint8_t> block(static_cast<std::size_t>(rowBytes * c.h), 0);
        TileBlockDesc desc;
        desc.width = static_cast<std::int16_t>(c.w);
        desc.height = static_cast<std::int16_t>(c.h);
        desc.rowBytes = static_cast<std::int16_t>(rowBytes);
        desc.depth = c.bits;
        desc.base = block.data();
        const RPoint16 points[2] = {c.a, c.b};
        RasterizePolyline(desc, 2, points, 1, 0, nullptr);
        std::int32_t drawn = 0;
        for (std::int32_t y = 0; y < c.h; ++y)
            for (std::int32_t x = 0; x < c.w; ++x) {
                const std::uint8_t* line = block.data() + y * rowBytes;
                // The leftmost pixel is the high bit of its byte: x = 10 is in byte 1, shifted
                // right by 5.
                const std::uint32_t want = c.bits == 8 ? line[x] : (line[x / 8] >> (7 - x % 8)) & 1u;
                drawn += static_cast<std::int32_t>(want);
                ASSERT_EQ(PortPixelAt(map, x, y), want) << x << "," << y;
            }
        // Two blank images would also match, so the line must have left pixels; each counts 1.
        EXPECT_GT(drawn, 40);
    }
}

TEST_F(PixelMapPortTest, FillSetsExactlyTheCoveredPixels) {
    for (std::int16_t bits : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        TTileCache cache(nullptr, folder_.Text(), 4, 16, 1024);
        TTiledPixelMap map;
        map.SetPalette(kWhiteBlack, 2);
        map.Init(&cache, 100, 60, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, bits, 1);
        map.MakePort();
        auto* port = static_cast<TPixelMapPort*>(map.GetPort());
        port->SetPen(4, 0, 1, 0x0000, 0x0000, 0x0000);
        // Pixel (0, 0) lies in neither rectangle, so it stays a valid reference after the fills.
        const std::uint32_t background = PortPixelAt(map, 0, 0);
        port->FillRectWithPen(RRect16{2, 3, 50, 6});    // columns 3-5, rows 2-49 (across tile rows)
        // Only rows 55-59 and columns 90-99 of this one are on the 100 × 60 map.
        port->FillRectWithPen(RRect16{55, 90, 70, 120});  // past the edges
        for (std::int32_t y = 0; y < 60; ++y)
            for (std::int32_t x = 0; x < 100; ++x) {
                const bool inside = (x >= 3 && x < 6 && y >= 2 && y < 50) || (x >= 90 && y >= 55);
                const std::uint32_t got = PortPixelAt(map, x, y);
                if (inside)
                    ASSERT_NE(got, background) << x << "," << y;
                else
                    ASSERT_EQ(got, background) << x << "," << y;
            }
    }
}

TEST_F(PixelMapPortTest, OnlyAPlainPenIsAccepted) {
    TTiledPixelMap map;
    map.Init(nullptr, 8, 8, RColorRGB16{}, 32, 1);
    map.MakePort();
    RPort& port = *map.GetPort();
    // Each refused call differs in one argument from the accepted (4, 0, 1).
    EXPECT_EQ(RaisedBy([&] { port.SetPen(4, 0, 2, 0, 0, 0); }), -30010);
    EXPECT_EQ(RaisedBy([&] { port.SetPen(4, 2, 1, 0, 0, 0); }), -30010);
    EXPECT_EQ(RaisedBy([&] { port.SetPen(3, 0, 1, 0, 0, 0); }), -30010);
    port.SetPen(4, 0, 1, 0xFF00, 0x8000, 0x0100);
    // The pixel takes the high byte of each 16-bit component: FF, 80 and 01.
    EXPECT_EQ(static_cast<TPixelMapPort&>(port).PenPixel(), 0x00FF8001u);
    port.ResetPen();
    EXPECT_EQ(port.PenMode(), 4u);
    EXPECT_EQ(static_cast<TPixelMapPort&>(port).PenPixel(), 0u);
    port.MovePen(1, 1);
    port.SetPen(4, 0, 1, 0xFF00, 0xFF00, 0xFF00);
    port.DrawLineTo(6, 1);
    EXPECT_EQ(static_cast<TPixelMapPort&>(port).PenPosition(), (RPoint16{6, 1}));
    std::uint32_t v = 0;
    // (3, 1) is on the line from the moved pen at (1, 1) to (6, 1).
    map.MoveTo(3, 1);
    map.GetPixel(reinterpret_cast<std::uint8_t*>(&v));
    EXPECT_EQ(v, 0x00FFFFFFu);
}

}  // namespace
