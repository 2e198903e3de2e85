// Recorded outputs of the scan converter and the supersampling reduction,
// taken before their speed work: checksums of every pixel of seeded scenes
// (the benchmark scenes in both fill rules, round polygons and stars of up to
// 100,000 vertices, random bitmaps reduced with every kernel and factor).
// Any change to these paths must keep them byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_scene.h"
#include "render/tests/render_fixture.h"

namespace {

class RasterRegressionTest : public RenderTest {
protected:
    static std::uint64_t Checksum(const xBmp& bmp) {
        return bench::PixelChecksum(bmp.topRow, bmp.rowStep, bmp.width * bmp.bytesPerPixel, bmp.height);
    }
};

TEST_F(RasterRegressionTest, BenchmarkScenesInBothFillRules) {
    struct Case {
        int scale;
        std::int32_t rule;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        // The scene's polygons are simple: both rules give the same pixels.
        {1, 0, 9642972386247832654u},
        {1, 1, 9642972386247832654u},
        {3, 0, 12808277717331034715u},
        {3, 1, 12808277717331034715u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rule " << c.rule);
        const bench::PolygonScene scene = bench::MakePolygonScene(c.scale);
        PushCanvas(bench::kCanvasSize * c.scale, bench::kCanvasSize * c.scale);
        gFillRule = c.rule;
        std::size_t first = 0;
        for (std::size_t i = 0; i < scene.counts.size(); ++i) {
            brush_->color = scene.colors[i];
            xPolygon(gCurrentPort.deviceContext, scene.points.data() + first, scene.counts[i]);
            first += static_cast<std::size_t>(scene.counts[i]);
        }
        if (c.scale > 1) DownsampleBitmap(&Bmp(), c.scale, c.scale);
        EXPECT_EQ(Checksum(Bmp()), c.checksum) << std::hex << Checksum(Bmp());
        PopPen();
        PopBrush();
        destroyport();
    }
}

TEST_F(RasterRegressionTest, RoundPolygonsAndStarsOfManyVertices) {
    struct Case {
        int vertices;
        bool star;
        int scale;
        std::uint64_t checksums[2];  // even-odd, winding
    };
    const Case cases[] = {
        {1000, false, 1, {10035684193336967357u, 10035684193336967357u}},
        {1000, true, 1, {6894856029350532244u, 12937792765758371181u}},
        {10000, false, 1, {18388724634763084785u, 18388724634763084785u}},
        {10000, true, 1, {8451969873327232178u, 8840601138284600679u}},
        {100000, false, 1, {13717802505028362113u, 13717802505028362113u}},
        {100000, true, 1, {14495275989018189273u, 8992731286874512883u}},
        {10000, true, 3, {6919858932650046298u, 10667012799382700497u}},
    };
    for (const Case& c : cases) {
        const std::vector<POINT> points = bench::MakeRoundPolygon(c.vertices, c.star, c.scale);
        PushCanvas(bench::kCanvasSize * c.scale, bench::kCanvasSize * c.scale, RGB(20, 90, 160));
        for (std::int32_t rule = 0; rule < 2; ++rule) {
            SCOPED_TRACE(testing::Message() << c.vertices << (c.star ? " star" : " circle") << " scale " << c.scale
                                            << " rule " << rule);
            FillBitmapRectWithRop(RECT{0, 0, Bmp().width, Bmp().height}, WHITENESS);
            gFillRule = rule;
            xPolygon(gCurrentPort.deviceContext, points.data(), static_cast<int>(points.size()));
            if (c.scale > 1) DownsampleBitmap(&Bmp(), c.scale, c.scale);
            EXPECT_EQ(Checksum(Bmp()), c.checksums[rule]) << std::hex << Checksum(Bmp());
        }
        PopPen();
        PopBrush();
        destroyport();
    }
}

TEST_F(RasterRegressionTest, ReductionOfRandomBitmapsWithEveryKernelAndFactor) {
    // Widths 1 to 40 and a few wide ones (odd and even row paddings), heights
    // around the kernel sizes; one checksum per kernel and factor over all.
    std::vector<int> widths;
    for (int w = 1; w <= 40; ++w) widths.push_back(w);
    for (int w : {63, 64, 97, 128, 301, 1001}) widths.push_back(w);
    struct Case {
        int kernel;
        int factor;
        std::uint64_t checksum;
    };
    const Case cases[] = {
        {2, 1, 0x2d2db9481b93eb25u}, {2, 2, 0xc09cf48a3b5f059cu}, {3, 1, 0x90e16d8263bb3351u},
        {3, 2, 0x13eb4202dd9634f8u}, {3, 3, 0x661bcf8608f0d9ffu},
        // Kernels the reduction does not filter, and a factor above the kernel.
        {4, 2, 0x49ef56096801d6e5u}, {5, 5, 0xa7e23589e316cb6du}, {7, 3, 0xb2d0db0b8f1cd9bfu},
        {2, 3, 0x5cc24e8af562a68au},
    };
    for (const Case& c : cases) {
        std::mt19937 random(static_cast<unsigned>(1000 * c.kernel + c.factor));
        std::uint64_t all = 0;
        for (const int w : widths) {
            for (const int h : {1, 2, 3, 4, 5, 7, 9, 16}) {
                xBmp bmp(w, h, 3);
                ASSERT_TRUE(bmp.HasPixels());
                for (int y = 0; y < h; ++y)
                    for (int i = 0; i < std::abs(bmp.rowStep); ++i)
                        bmp.topRow[y * bmp.rowStep + i] = static_cast<std::uint8_t>(random());
                DownsampleBitmap(&bmp, c.kernel, c.factor);
                // The padding counts: the reduction may read it.
                all = all * 31 + bench::PixelChecksum(bmp.topRow, bmp.rowStep, std::abs(bmp.rowStep), h);
            }
        }
        EXPECT_EQ(all, c.checksum) << "kernel " << c.kernel << " factor " << c.factor << std::hex << " " << all;
    }
}

}  // namespace
