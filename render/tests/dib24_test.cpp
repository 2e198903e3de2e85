/*
 * Checks the 24-bit image's row layout, dithering and drawing against a reference dither computed
 * here. The helpers reach pixels through topRow and the negative rowStep, so picture row 0 is the
 * last row in memory. Dithering rewrites an image in place, so the expected rows have to be taken
 * before the image is dithered or drawn. The drawing tests then read the target surface back and
 * compare it with the image, once with a palette display published and once without one.
 */
#include "render/dib24.h"

#include <cstdint>
#include <random>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/color/color_model.h"
#include "render/color_cube.h"
#include "render/packed_dib.h"
#include "render/tests/render_fixture.h"

namespace {

// The ordered-dither offsets, written out again so the reference below does
// not share the renderer's table.
constexpr int kOffsets[8][4] = {
    {0, 27, 7, 34}, {41, 14, 48, 20}, {10, 37, 3, 31}, {51, 24, 44, 17},
    {7, 34, 0, 27}, {48, 20, 41, 14}, {3, 31, 10, 37}, {44, 17, 51, 24},
};

// A component c of pixel column x in image row y (from the top), dithered.
int Dithered(int c, int x, int y) {
    // Only components above 25 are lowered, so 25 stays 25 while 26 becomes 1. For c = 200 with
    // offset 0, 175 / 43 = 4 and 4 * 51 = 204. Sums above 255 are cut to 255, which is also level
    // 5.
    const int base = c > 25 ? c - 25 : c;
    const int s = base + kOffsets[y % 8][x % 4];
    return s > 255 ? 255 : s / 43 * 51;
}

std::uint8_t* Pixel(const xDib& dib, int x, int y) {
    // rowStep is negative, so a larger y moves to lower addresses, while x always moves up by 3
    // bytes.
    return dib.topRow + y * dib.rowStep + 3 * x;
}

COLORREF ColorAt(const xDib& dib, int x, int y) {
    const std::uint8_t* p = Pixel(dib, x, y);
    // The bytes lie in memory as blue, green, red, and RGB takes red first, hence the reversed
    // indices.
    return RGB(p[2], p[1], p[0]);
}

// Every byte of every row, padding included, from a seeded generator.
void FillRandom(xDib& dib, std::uint32_t seed) {
    std::mt19937 random(seed);
    // The size of a row with its padding is the step without its sign; rowStep itself would make
    // the byte loop run zero times.
    const int rowSize = -dib.rowStep;
    for (int y = 0; y < dib.height; ++y)
        for (int b = 0; b < rowSize; ++b)
            dib.topRow[y * dib.rowStep + b] = static_cast<std::uint8_t>(random());
}

std::vector<std::uint8_t> Rows(const xDib& dib) {
    // The copy starts at the top row and keeps the padding, so two images compare equal only when
    // their padding bytes agree too.
    const int rowSize = -dib.rowStep;
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < dib.height; ++y)
        rows.insert(rows.end(), dib.topRow + y * dib.rowStep, dib.topRow + y * dib.rowStep + rowSize);
    return rows;
}

// Rows of a top-down copy, dithered by the reference.
std::vector<std::uint8_t> ReferenceRows(const xDib& dib) {
    std::vector<std::uint8_t> rows = Rows(dib);
    const int rowSize = -dib.rowStep;
    for (int y = 0; y < dib.height; ++y)
        for (int b = 0; b < rowSize; ++b) {
            std::uint8_t& c = rows[static_cast<std::size_t>(y * rowSize + b)];
            // Padding bytes are dithered as if more pixels followed: at width 5 a row has 15
            // colour bytes and one of padding, and byte 15 takes the offset of column 5.
            c = static_cast<std::uint8_t>(Dithered(c, b / 3, y));
        }
    return rows;
}

class DibTest : public RenderTest {};

TEST(ColorCube, TablesAtAndAroundTheCube) {
    for (int cube = 0; cube < kCubeSize; ++cube) {
        EXPECT_EQ(gColorCube.cubeToPalette[cube], cube + 20);
        EXPECT_EQ(gColorCube.paletteToCube[cube + 20], cube);
    }
    // Entries 0 to 19 and 236 to 255 lie outside the cube's 20 to 235. They map to cube index 0,
    // as entry 20 does, so a result of 0 alone does not prove that an entry belongs to the cube.
    for (int outside : {0, 19, 236, 255}) {
        EXPECT_EQ(gColorCube.paletteToCube[outside], 0) << outside;
        EXPECT_EQ(gColorCube.packedColor[outside], 0u) << outside;
    }
    // Red level 5, green 2, blue 1: 255, 102, 51, each shifted right by 5.
    EXPECT_EQ(gColorCube.packedColor[20 + 36 * 5 + 6 * 2 + 1], 7u << 16 | 3u << 8 | 1u);
    EXPECT_EQ(CubePaletteIndex(5, 2, 1), 20 + 36 * 5 + 6 * 2 + 1);
    EXPECT_EQ(gColorCube.level[42], 0);
    EXPECT_EQ(gColorCube.level[43], 1);
    EXPECT_EQ(gColorCube.level[255], 5);
    // 128 / 43 = 2, and level 2 stands for 2 * 51 = 102.
    EXPECT_EQ(gColorCube.cubeValue[128], 102);
    EXPECT_EQ(gColorCube.cubeValue[255], 255);
}

TEST_F(DibTest, LayoutOfANewImage) {
    xDib dib(3, 2);
    ASSERT_NE(dib.header, nullptr);
    EXPECT_EQ(PackedDibBitCount(dib.header), 24u);
    EXPECT_EQ(PackedDibWidth(dib.header), 3);
    EXPECT_EQ(PackedDibHeight(dib.header), 2);
    EXPECT_EQ(dib.rowStep, -12);  // 9 bytes padded to 12
    // The bottom row is stored first, so in an image two rows high the top row begins one row of
    // 12 bytes into the bits.
    EXPECT_EQ(dib.topRow, PackedDibBits(dib.header) + 12);
    EXPECT_FALSE(dib.shown);

    dib.shown = true;
    std::uint8_t* top = nullptr;
    std::int32_t step = 0, width = 0, height = 0;
    GetDibBits(&dib, &top, &step, &width, &height);
    EXPECT_EQ(top, dib.topRow);
    EXPECT_EQ(step, -12);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    // Handing out the pixels clears shown, because the caller may change them and the next draw on
    // a palette display then has to dither again.
    EXPECT_FALSE(dib.shown);
    GetDibBits(nullptr, &top, &step, &width, &height);  // left as they were
    EXPECT_EQ(top, dib.topRow);

    dib.Release();
    EXPECT_EQ(dib.topRow, nullptr);
    EXPECT_EQ(dib.header, nullptr);
    EXPECT_EQ(dib.handle, nullptr);
    // A second release has to be harmless, since the pointers are already null.
    dib.Release();
    DrawDib(&dib, 0, 0, 3, 2, 0, 0);  // released: nothing
    DrawDib(nullptr, 0, 0, 3, 2, 0, 0);
}

TEST_F(DibTest, AnImageWithoutMemoryReportsAndRaises) {
    const auto raised = RaisedBy([] {
        WinTestFailGlobalAlloc(0, 1);
        xDib dib(4, 4);
        ADD_FAILURE() << "not raised";
    });
    // The allocation failure is switched off out here because the raise leaves the lambda before
    // anything after the constructor could run.
    WinTestFailGlobalAlloc(0, 0);
    EXPECT_EQ(raised, kErrSilent);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failure occur!!!"});
}

TEST_F(DibTest, DitherOfTheFirstPixel) {
    xDib dib(1, 1);
    std::uint8_t* p = Pixel(dib, 0, 0);
    p[0] = 30;  // 5 after the shift, then level 0
    // 200 - 25 + 0 = 175, which is level 4 and gives 204. The 255 below becomes 230, level 5, and
    // stays 255.
    p[1] = 200;
    p[2] = 255;
    DitherPackedDib24(dib.header);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 204);
    EXPECT_EQ(p[2], 255);
}

TEST_F(DibTest, SeededImagesDitherAsTheFormulaSays) {
    struct Size {
        int width, height;
    };
    // The widths leave 1, 1, 1, 0 and 2 bytes of padding, and the heights 9, 17 and 11 run past
    // the 8 rows of the offset table, so its wrap is covered too.
    for (const Size size : {Size{1, 1}, Size{5, 9}, Size{13, 17}, Size{8, 8}, Size{2, 11}}) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            xDib dib(size.width, size.height);
            FillRandom(dib, seed * 7919 + static_cast<std::uint32_t>(size.width));
            const std::vector<std::uint8_t> expected = ReferenceRows(dib);
            DitherPackedDib24(dib.header);
            ASSERT_EQ(Rows(dib), expected) << size.width << " x " << size.height << " seed " << seed;
        }
    }
}

TEST_F(DibTest, TheDitheredImageShowsInExactCubeColours) {
    CubePaletteDisplay display;
    display.Publish();
    xDib dib(6, 5);
    FillRandom(dib, 42);
    // Taken before DitherDib24, which changes the rows of the image itself as well as making the
    // bitmap.
    const std::vector<std::uint8_t> expected = ReferenceRows(dib);
    HBITMAP bitmap = nullptr;
    DitherDib24(dib.header, 0, 0, 6, 5, &bitmap, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(Rows(dib), expected);
    const WinTestSurface s = WinTestReadSurface(bitmap);
    ASSERT_EQ(s.width, 6);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(s.At(x, y), ColorAt(dib, x, y)) << x << " " << y;
    DeleteObject(bitmap);

    // Without an out bitmap the rectangle goes to the current port.
    HBITMAP target = NewScreenBitmap(10, 10);
    HDC dc = PushBitmapDC(target);
    PatBlt(dc, 0, 0, 10, 10, WHITENESS);
    xDib second(6, 5);
    FillRandom(second, 43);
    DitherDib24(second.header, 1, 2, 3, 2, nullptr, 4, 5);
    const WinTestSurface port = WinTestReadSurface(dc);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            // Source pixel (1, 2) lands on port pixel (4, 5), so the source column is x - 4 + 1 =
            // x - 3 and the source row is y - 5 + 2 = y - 3. All pixels outside the 3 by 2
            // rectangle must stay white.
            EXPECT_EQ(port.At(x, y), inside ? ColorAt(second, x - 3, y - 3) : kWhite) << x << " " << y;
        }
    // The port goes before its bitmap, because GDI does not delete a bitmap that is still selected
    // into a device context.
    destroyport();
    DeleteObject(target);
}

TEST_F(DibTest, OnAPaletteDisplayAnImageIsDitheredOncePerGetDibBits) {
    CubePaletteDisplay display;
    display.Publish();
    HBITMAP target = NewScreenBitmap(4, 4);
    HDC dc = PushBitmapDC(target);
    xDib* dib = NewDib24(4, 4);
    ASSERT_NE(dib, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::fill(Pixel(*dib, x, y), Pixel(*dib, x, y) + 3, 100);
    // The first DrawDib dithers the image in place, so the reference needs the undithered grey
    // 100.
    const std::vector<std::uint8_t> once = ReferenceRows(*dib);

    DrawDib(dib, 0, 0, 4, 4, 0, 0);
    EXPECT_TRUE(dib->shown);
    EXPECT_EQ(Rows(*dib), once);
    const int grey = Dithered(100, 3, 0);  // offset 34: level 2
    EXPECT_EQ(WinTestReadSurface(dc).At(3, 0), RGB(grey, grey, grey));

    // Drawn again without GetDibBits: shown as it is, matched to the palette.
    std::fill(Pixel(*dib, 0, 0), Pixel(*dib, 0, 0) + 3, 110);
    DrawDib(dib, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(ColorAt(*dib, 0, 0), RGB(110, 110, 110));
    // The image keeps its 110 because shown is still set. The surface gets the nearest cube grey:
    // 102 is 8 away and 153 is 43 away.
    EXPECT_EQ(WinTestReadSurface(dc).At(0, 0), RGB(102, 102, 102));

    std::uint8_t* top = nullptr;
    std::int32_t step = 0, width = 0, height = 0;
    // This call is made only to clear shown; the pointers it returns are not used.
    GetDibBits(dib, &top, &step, &width, &height);
    DrawDib(dib, 0, 0, 4, 4, 0, 0);
    EXPECT_EQ(ColorAt(*dib, 0, 0), RGB(51, 51, 51));  // 85 + 0 is level 1
    EXPECT_EQ(WinTestReadSurface(dc).At(0, 0), RGB(51, 51, 51));
    delete dib;
    destroyport();
    DeleteObject(target);
}

TEST_F(DibTest, WithoutAPaletteDrawDibCopiesTheRectangleOnEveryKindOfPort) {
    xDib dib(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            std::uint8_t* p = Pixel(dib, x, y);
            // Blue is constant, green depends only on the row and red only on the column, so a
            // copy shifted in either direction gives wrong colours. Source pixel (1, 1) has red 11
            // and green 23.
            p[0] = 77;
            p[1] = static_cast<std::uint8_t>(20 * y + 3);
            p[2] = static_cast<std::uint8_t>(10 * x + 1);
        }
    const std::vector<std::uint8_t> before = Rows(dib);
    auto expectCopied = [&](HDC dc, const char* where) {
        const WinTestSurface s = WinTestReadSurface(dc);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(s.At(2 + x, 3 + y), ColorAt(dib, 1 + x, 1 + y)) << where << " " << x << " " << y;
        // These two pixels lie just left of and just below the copied 3 by 2 rectangle and show
        // that the copy stops at its edges.
        EXPECT_EQ(s.At(1, 3), kWhite) << where;
        EXPECT_EQ(s.At(2, 5), kWhite) << where;
    };

    HBITMAP target = NewScreenBitmap(8, 8);
    HDC dc = PushBitmapDC(target);
    PatBlt(dc, 0, 0, 8, 8, WHITENESS);
    DrawDib(&dib, 2, 3, 3, 2, 1, 1);
    expectCopied(dc, "memory context");
    destroyport();
    DeleteObject(target);

    WinTestSetScreenSize(8, 8);  // white
    xPort screen;
    screen.deviceContext = GetDC(nullptr);
    screen.kind = ScreenPORT;
    PushPort(screen);
    DrawDib(&dib, 2, 3, 3, 2, 1, 1);
    expectCopied(gCurrentPort.deviceContext, "screen");
    ReleaseScreenPort();
    // The screen size is shared state, so it is set back for the tests that follow.
    WinTestSetScreenSize(1024, 768);

    EXPECT_EQ(Rows(dib), before);  // never dithered
    EXPECT_FALSE(dib.shown);
}

TEST_F(DibTest, TheGamutSlicePaintsTheImageThroughItsRows) {
    ColorModel model;
    const PaintColor grey = PaintColor::FromRGB(128, 128, 128);
    xDib dib(61, 41);
    // Set beforehand so that the check after DrawGamutSlice can see it being cleared.
    dib.shown = true;
    DrawGamutSlice(model, &dib, grey);
    EXPECT_FALSE(dib.shown);  // dithered again on the next draw

    // The same picture painted into a plain top-down buffer.
    std::vector<std::uint8_t> plain(61 * 41 * 3);
    // Here a row takes 183 bytes and the step is positive, while the image pads its rows to 184
    // and steps backwards, so equal pixels show that the painter follows the step it is given.
    model.DrawGamutSlice(PixelView24{plain.data(), 61 * 3, 61, 41}, grey);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 61; ++x) {
            const std::uint8_t* p = &plain[static_cast<std::size_t>((y * 61 + x) * 3)];
            ASSERT_EQ(ColorAt(dib, x, y), RGB(p[2], p[1], p[0])) << x << " " << y;
        }
    // The centre row and column are grey 204; around the centre the slice is
    // shaded; the corners lie outside the gamut.
    EXPECT_EQ(ColorAt(dib, 30, 20), RGB(204, 204, 204));
    EXPECT_EQ(ColorAt(dib, 30, 3), RGB(204, 204, 204));
    EXPECT_NE(ColorAt(dib, 33, 17), kBlack);
    EXPECT_EQ(ColorAt(dib, 0, 0), kBlack);
    EXPECT_EQ(ColorAt(dib, 60, 40), kBlack);

    // Read back from a port it was drawn to.
    HBITMAP target = NewScreenBitmap(61, 41);
    HDC dc = PushBitmapDC(target);
    DrawDib(&dib, 0, 0, 61, 41, 0, 0);
    const WinTestSurface s = WinTestReadSurface(dc);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 61; ++x)
            ASSERT_EQ(s.At(x, y), ColorAt(dib, x, y)) << x << " " << y;
    destroyport();
    DeleteObject(target);

    DrawGamutSlice(model, nullptr, grey);  // no image: nothing
}

}  // namespace
