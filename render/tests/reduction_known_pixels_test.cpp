// The reduction that reads only what was drawn, and drawing in bands: both
// must give exactly the pixels of reducing the whole bitmap after drawing all
// of it. Each case is checked against a copy of the bitmap whose pixels are
// unknown (so it is filtered whole), over seeded random drawings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "render/port_bits.h"
#include "render/tests/render_fixture.h"

namespace {

struct Reduction {
    int kernel;
    int factor;
};
constexpr Reduction kReductions[] = {{2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}};

// The rows of a bitmap as one block, bottom row first.
std::uint8_t* Block(const xBmp& bmp) { return bmp.PixelAddress(0, bmp.height - 1); }
std::size_t BlockBytes(const xBmp& bmp) { return static_cast<std::size_t>(-bmp.rowStep) * bmp.height; }

std::vector<std::uint8_t> Pixels(const xBmp& bmp) {
    return std::vector<std::uint8_t>(Block(bmp), Block(bmp) + BlockBytes(bmp));
}

class KnownPixelsTest : public RenderTest {
protected:
    // A few small shapes somewhere on the bitmap: polygons in both rules and
    // half transparent ones, lines and rectangles.
    void DrawShapes(std::mt19937& random, int width, int height, int shapes) {
        std::uniform_int_distribution<int> xs(-10, width + 10), ys(-10, height + 10), size(1, 12), n(3, 7);
        for (int s = 0; s < shapes; ++s) {
            brush_->color = pen_->color = random() & 0xFFFFFF;
            SetOpacityLevel(random() % 3 == 0 ? 0.5f : 1.0f);
            gFillRule = static_cast<std::int32_t>(random() % 2);
            const int cx = xs(random), cy = ys(random), r = size(random);
            std::vector<POINT> points;
            for (int k = n(random); k > 0; --k)
                points.push_back(POINT{cx + static_cast<int>(random() % (2 * r + 1)) - r,
                                       cy + static_cast<int>(random() % (2 * r + 1)) - r});
            switch (random() % 3) {
                case 0: xPolygon(gCurrentPort.deviceContext, points.data(), static_cast<int>(points.size())); break;
                case 1: xPolyline(gCurrentPort.deviceContext, points.data(), static_cast<int>(points.size())); break;
                default: xRectangle(gCurrentPort.deviceContext, cx, cy, cx + r, cy + r / 2 + 1); break;
            }
        }
        SetOpacityLevel(1.0f);
    }

    // The bitmap reduced from its pixels alone (the whole bitmap filtered).
    static std::vector<std::uint8_t> ReducedWhole(const xBmp& bmp, const Reduction& c) {
        xBmp copy(bmp.width, bmp.height, 3);
        std::memcpy(Block(copy), Block(bmp), BlockBytes(bmp));
        DownsampleBitmap(&copy, c.kernel, c.factor);
        return Pixels(copy);
    }
};

TEST_F(KnownPixelsTest, ReducingWhatWasDrawnGivesTheWholeReduction) {
    // Widths with and without a padding pixel; clears of one byte and of
    // three; partial fills, blits and reductions of reductions (the outputs
    // land among what is known).
    const std::uint32_t clears[] = {0xFFFFFFFFu, 0u, 0x00123456u};
    std::mt19937 random(19);
    for (const Reduction& c : kReductions) {
        for (const int width : {7, 31, 64, 90}) {
            const int height = 41;
            SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " factor " << c.factor << " width " << width);
            PushCanvas(width, height);
            xBmp source(16, 16, 3);
            FillBitmapRectValue(source, RECT{0, 0, 16, 16}, 0x00804020u);
            for (const std::uint32_t clear : clears) {
                FillBitmapRectValue(Bmp(), RECT{0, 0, width + 1, height}, clear);
                ASSERT_TRUE(Bmp().known.uniform);
                for (int round = 0; round < 3; ++round) {
                    DrawShapes(random, width, height, round == 0 ? 1 : 4);
                    if (round == 1) {
                        FillBitmapRectValue(Bmp(), RECT{2, 30, 6, 33}, clear);  // the known value: nothing grows
                        FillBitmapRectValue(Bmp(), RECT{width - 3, 1, width + 5, 3}, 0x00ABCDEFu);
                        BlitBitmaps(Bmp(), source, width / 2, height / 2, 5, 4, 3, 3);
                    }
                    const std::vector<std::uint8_t> expected = ReducedWhole(Bmp(), c);
                    DownsampleBitmap(&Bmp(), c.kernel, c.factor);
                    ASSERT_EQ(Pixels(Bmp()), expected) << "clear " << std::hex << clear << " round " << round;
                }
            }
            PopPen();
            PopBrush();
            destroyport();
        }
    }
}

TEST_F(KnownPixelsTest, OnlyTheRenderersWritesAreKnown) {
    PushCanvas(60, 60);
    // A fresh or partly filled bitmap is unknown: every pixel is read.
    xBmp fresh(60, 60, 3);
    EXPECT_FALSE(fresh.known.uniform);
    FillBitmapRectValue(fresh, RECT{0, 0, 59, 60}, 0);
    EXPECT_FALSE(fresh.known.uniform);

    // After the clear, the polygon's rows and columns are all that is drawn;
    // a pixel changed behind the renderer's back is not read...
    const POINT triangle[] = {{30, 30}, {40, 30}, {35, 38}};
    xPolygon(gCurrentPort.deviceContext, triangle, 3);
    EXPECT_EQ(Bmp().known.drawn.left, 30);
    EXPECT_EQ(Bmp().known.drawn.top, 30);
    EXPECT_EQ(Bmp().known.drawn.right, 40);
    EXPECT_EQ(Bmp().known.drawn.bottom, 38);
    std::uint8_t* far = Bmp().PixelAddress(3, 3);
    far[0] = far[1] = far[2] = 7;
    DownsampleBitmap(&Bmp(), 3, 3);
    EXPECT_EQ(Bmp().GetPixel(1, 1), RGB(255, 255, 255));

    // ...unless the writer says so; a scroll moves pixels in bulk and forgets.
    FillBitmapRectWithRop(RECT{0, 0, 60, 60}, WHITENESS);
    far[0] = far[1] = far[2] = 7;
    Bmp().known.Forget();
    DownsampleBitmap(&Bmp(), 3, 3);
    EXPECT_NE(Bmp().GetPixel(1, 1), RGB(255, 255, 255));
    FillBitmapRectWithRop(RECT{0, 0, 60, 60}, WHITENESS);
    ScrollPortBits(1, 1);
    EXPECT_FALSE(Bmp().known.uniform);
    PopPen();
    PopBrush();
    destroyport();
}

TEST_F(KnownPixelsTest, DrawingInBandsGivesTheReductionOfTheWhole) {
    // Bands of one row to more than the bitmap, not in whole factors; a clip
    // rectangle; a span list (drawn in one piece); known and unknown pixels.
    std::mt19937 random(1917);
    const int width = 45, height = 50;
    for (const Reduction& c : kReductions) {
        for (const int bandRows : {1, 2, 5, 9, 16, 64}) {
            for (int variant = 0; variant < 3; ++variant) {
                SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " factor " << c.factor << " band "
                                                << bandRows << " variant " << variant);
                const unsigned seed = static_cast<unsigned>(random());
                std::vector<std::uint8_t> results[2];
                for (int banded = 0; banded < 2; ++banded) {
                    PushCanvas(width, height);
                    if (variant == 1) {
                        const RECT inset{3, 4, 40, 47};
                        Bmp().SetClip(&inset, 0, nullptr);
                    } else if (variant == 2) {
                        const POINT diamond[] = {{22, 0}, {45, 25}, {22, 50}, {0, 25}};
                        const INT count = 4;
                        Bmp().ClipToPolyPolygon(1, &count, diamond, 1);
                        ASSERT_GT(Bmp().spanCount, 0u);
                        Bmp().known.Forget();
                    }
                    const RECT clip = Bmp().clip;
                    auto draw = [&] {
                        std::mt19937 shapes(seed);
                        DrawShapes(shapes, width, height, 30);
                    };
                    if (banded) {
                        DrawDownsampledInBands(Bmp(), c.kernel, c.factor, draw, bandRows);
                    } else {
                        draw();
                        DownsampleBitmap(&Bmp(), c.kernel, c.factor);
                    }
                    EXPECT_EQ(Bmp().clip.top, clip.top);
                    EXPECT_EQ(Bmp().clip.bottom, clip.bottom);
                    results[banded] = Pixels(Bmp());
                    PopPen();
                    PopBrush();
                    destroyport();
                }
                ASSERT_EQ(results[1], results[0]);
            }
        }
    }
}

TEST_F(KnownPixelsTest, ClearingInBandsGivesTheClearOfTheWhole) {
    // Over pixels left unknown by a drawing behind the renderer: bands of a
    // few rows and of the default size, a span list (cleared and drawn in one
    // piece), clears of one byte and of three, a padding pixel (width 45).
    std::mt19937 random(2017);
    const int width = 45, height = 50;
    for (const Reduction& c : kReductions) {
        for (const int bandRows : {0, 4, 9}) {
            for (const std::uint32_t clear : {0xFFFFFFFFu, 0x00123456u}) {
                for (int variant = 0; variant < 2; ++variant) {
                    SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " factor " << c.factor << " band "
                                                    << bandRows << " clear " << std::hex << clear << " variant " << variant);
                    const unsigned seed = static_cast<unsigned>(random());
                    std::vector<std::uint8_t> results[2];
                    for (int banded = 0; banded < 2; ++banded) {
                        PushCanvas(width, height);
                        std::mt19937 noise(seed);
                        for (std::uint8_t *p = Block(Bmp()), *end = p + BlockBytes(Bmp()); p < end; ++p)
                            *p = static_cast<std::uint8_t>(noise());
                        Bmp().known.Forget();
                        if (variant == 1) {
                            const POINT diamond[] = {{22, 0}, {45, 25}, {22, 50}, {0, 25}};
                            const INT count = 4;
                            Bmp().ClipToPolyPolygon(1, &count, diamond, 1);
                        }
                        auto draw = [&] {
                            std::mt19937 shapes(seed);
                            DrawShapes(shapes, width, height, 30);
                        };
                        if (banded) {
                            ClearAndDrawDownsampledInBands(Bmp(), clear, c.kernel, c.factor, draw, bandRows);
                        } else {
                            FillBitmapRectValue(Bmp(), RECT{0, 0, width + 1, height}, clear);
                            draw();
                            DownsampleBitmap(&Bmp(), c.kernel, c.factor);
                        }
                        results[banded] = Pixels(Bmp());
                        PopPen();
                        PopBrush();
                        destroyport();
                    }
                    ASSERT_EQ(results[1], results[0]);
                }
            }
        }
    }
}

TEST_F(KnownPixelsTest, ARaiseBetweenBandsLeavesWhatIsKnownTrue) {
    // A rectangle at the right, drawn in bands of 6 rows, raises in its
    // fifth band, after the reduction of rows it covers wrote outputs at the
    // left, outside what was drawn. The rows below are cleared all the same,
    // and what the bitmap knows of its pixels still gives the whole
    // reduction, after a clear in bands and after bands alone.
    const int width = 45, height = 50;
    for (const Reduction& c : kReductions) {
        for (const bool clearing : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kernel " << c.kernel << " factor " << c.factor << " clearing " << clearing);
            PushCanvas(width, height);
            int bands = 0;
            brush_->color = RGB(200, 10, 10);
            auto draw = [&] {
                xRectangle(gCurrentPort.deviceContext, 25, 10, 45, 30);
                if (++bands == 5) RaiseError(kErrGeneral, 0);
            };
            const auto raised = RaisedBy([&] {
                if (clearing) {
                    ClearAndDrawDownsampledInBands(Bmp(), 0x00123456u, c.kernel, c.factor, draw, 6);
                } else {
                    DrawDownsampledInBands(Bmp(), c.kernel, c.factor, draw, 6);
                }
            });
            EXPECT_EQ(raised, std::optional<std::int16_t>(kErrGeneral));
            EXPECT_EQ(Bmp().clip.bottom, height);
            if (clearing) {
                EXPECT_EQ(Bmp().GetPixel(0, height - 1), RGB(0x12, 0x34, 0x56));
            }
            const std::vector<std::uint8_t> expected = ReducedWhole(Bmp(), c);
            DownsampleBitmap(&Bmp(), c.kernel, c.factor);
            ASSERT_EQ(Pixels(Bmp()), expected);
            PopPen();
            PopBrush();
            destroyport();
        }
    }
}

}  // namespace
