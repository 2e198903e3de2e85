/*
 * Draws on an 8 x 8 memory bitmap and compares the pixels with masks written out in the test, so
 * pixel rules such as which edges count are pinned exactly. GdiTest builds the white bitmap and
 * its DC before a test; MaskOf, Count and At read the surface back afterwards. Objects handed to
 * Own are deleted in TearDown, which then checks that object and DC counts are back where they
 * began. PaletteScreenTest runs the same fixture on an 8-bit screen. The message-box test stands
 * apart and uses no DC.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

using Mask = std::vector<std::string>;

// An 8 x 8 true-colour memory DC, white, with the stock objects selected.
// Objects made through the fixture are deleted at the end, and every test
// must leave the object and DC counts where it found them.
class GdiTest : public ::testing::Test {
protected:
    // The counts come first so that the fixture's own objects are part of the balance. The bitmap
    // is made from the screen DC and so takes the screen's depth, which PaletteScreenTest relies
    // on.
    void SetUp() override {
        start_ = WinTestGetGdiCounts();
        screen_ = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen_);
        bitmap_ = CreateCompatibleBitmap(screen_, 8, 8);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    }

    void TearDown() override {
        // Pens and brushes from Own cannot be deleted while selected, so stock ones take their
        // place first. The bitmap check fails if a test left another bitmap in the DC.
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        EXPECT_EQ(SelectObject(dc_, oldBitmap_), static_cast<HGDIOBJ>(bitmap_));
        EXPECT_TRUE(DeleteDC(dc_));
        EXPECT_TRUE(DeleteObject(bitmap_));
        // By now the DC is gone, so it no longer holds these objects; a test that deleted an owned
        // object itself fails here.
        for (HGDIOBJ object : owned_) EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(ReleaseDC(nullptr, screen_), 1);
        const WinTestGdiCounts end = WinTestGetGdiCounts();
        EXPECT_EQ(end.LiveObjects(), start_.LiveObjects());
        EXPECT_EQ(end.LiveDCs(), start_.LiveDCs());
    }

    // Hands the object to TearDown and passes it through, so it can be created and selected in one
    // expression. The test must not delete it too.
    template <class H>
    H Own(H object) {
        EXPECT_NE(object, nullptr);
        owned_.push_back(object);
        return object;
    }
    void UsePen(int style, int width, COLORREF color) { SelectObject(dc_, Own(CreatePen(style, width, color))); }
    void UseBrush(COLORREF color) { SelectObject(dc_, Own(CreateSolidBrush(color))); }
    void NoPen() { SelectObject(dc_, GetStockObject(NULL_PEN)); }

    // '#' where the pixel is `ink`, '.' elsewhere.
    Mask MaskOf(COLORREF ink) const {
        // One read of the surface serves the whole mask. Comparison is exact, so a colour one step
        // off ink shows as '.'.
        const WinTestSurface s = WinTestReadSurface(dc_);
        Mask rows;
        for (int y = 0; y < s.height; ++y) {
            std::string row;
            for (int x = 0; x < s.width; ++x) row += s.At(x, y) == ink ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    int Count(COLORREF ink) const {
        int n = 0;
        for (const std::string& row : MaskOf(ink))
            for (char c : row) n += c == '#';
        return n;
    }
    // Reads the surface in device pixels, so neither the clip nor the viewport origin changes what
    // it sees.
    COLORREF At(int x, int y) const { return WinTestReadSurface(dc_).At(x, y); }

    WinTestGdiCounts start_;
    HDC screen_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    std::vector<HGDIOBJ> owned_;
};

// ---- Pixel rules ------------------------------------------------------------

struct FillCase {
    const char* name;
    // May change the pen and the brush, which the loop resets before the next case; other state,
    // such as the viewport origin, it has to put back itself.
    std::function<void(HDC)> draw;
    Mask expected;
};

TEST_F(GdiTest, FilledShapesCoverTheirPixelsExactly) {
    // Pixel centres lie at halves: a square from 0 to 4 holds centres 0.5 to 3.5, four pixels. The
    // outline runs through the vertices themselves, so with a pen it reaches column and row 4.
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    const Mask fourSquare = {"####....", "####....", "####....", "####....", "........", "........",
                             "........", "........"};
    const std::vector<FillCase> cases = {
        {"PatBlt 4x4", [](HDC dc) { PatBlt(dc, 0, 0, 4, 4, BLACKNESS); }, fourSquare},
        {"PatBlt negative extents", [](HDC dc) { PatBlt(dc, 4, 4, -4, -4, BLACKNESS); }, fourSquare},
        {"Rectangle with pen", [](HDC dc) { Rectangle(dc, 0, 0, 4, 4); }, fourSquare},
        {"Rectangle without pen is one smaller",
         [](HDC dc) {
             // With a null pen Rectangle stops one pixel earlier at the right and bottom, so 5 is
             // needed for the four that a pen gives with 4.
             SelectObject(dc, GetStockObject(NULL_PEN));
             Rectangle(dc, 0, 0, 5, 5);
         },
         fourSquare},
        {"Polygon square, no pen",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             Polygon(dc, square, 4);
         },
         fourSquare},
        {"Polygon square, pen outline",
         [&](HDC dc) {
             // White inside, so the mask shows the outline alone.
             SelectObject(dc, GetStockObject(WHITE_BRUSH));
             Polygon(dc, square, 4);
         },
         {"#####...", "#...#...", "#...#...", "#...#...", "#####...", "........", "........", "........"}},
        // Centres on the hypotenuse (x + y = 3) lie on a right edge: left out.
        {"Triangle by the top-left rule",
         [&](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             Polygon(dc, triangle, 3);
         },
         {"###.....", "##......", "#.......", "........", "........", "........", "........", "........"}},
        {"Ellipse without pen",
         [](HDC dc) {
             SelectObject(dc, GetStockObject(NULL_PEN));
             Ellipse(dc, 0, 0, 5, 5);
         },
         {".##.....", "####....", "####....", ".##.....", "........", "........", "........", "........"}},
        {"Viewport origin moves drawing",
         [](HDC dc) {
             SetViewportOrgEx(dc, 4, 4, nullptr);
             PatBlt(dc, 0, 0, 4, 4, BLACKNESS);
             SetViewportOrgEx(dc, 0, 0, nullptr);
         },
         {"........", "........", "........", "........", "....####", "....####", "....####", "....####"}},
    };
    SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(BLACK_BRUSH));
        c.draw(dc_);
        EXPECT_EQ(MaskOf(kBlack), c.expected);
    }
}

TEST_F(GdiTest, LinesLeaveOutTheirLastPixel) {
    MoveToEx(dc_, 1, 1, nullptr);
    // The corner (5, 1) is skipped as the end of one line and drawn as the start of the next, so
    // joined lines touch it once.
    LineTo(dc_, 5, 1);  // x 1..4
    LineTo(dc_, 5, 5);  // from (5, 1) down to y 4
    MoveToEx(dc_, 0, 3, nullptr);
    LineTo(dc_, 3, 6);  // diagonal (0,3) (1,4) (2,5)
    MoveToEx(dc_, 7, 7, nullptr);
    LineTo(dc_, 7, 7);  // nothing
    EXPECT_EQ(MaskOf(kBlack), (Mask{"........", ".#####..", ".....#..", "#....#..", ".#...#..", "..#.....",
                                    "........", "........"}));
    // The zero-length line drew nothing but left the position at (7, 7), which MoveToEx hands
    // back.
    POINT position;
    MoveToEx(dc_, 0, 0, &position);
    EXPECT_EQ(position.x, 7);
    EXPECT_EQ(position.y, 7);
}

TEST_F(GdiTest, PolylineDrawsInnerVerticesOnceAndNotItsEnd) {
    // XOR counts visits: a pixel drawn twice would turn white again, so a black corner at (3, 0)
    // proves a single visit, and (3, 3) stays white as the undrawn end.
    SetROP2(dc_, R2_XORPEN);
    UsePen(PS_SOLID, 1, kWhite);  // white XOR white is black
    const POINT points[] = {{0, 0}, {3, 0}, {3, 3}};
    EXPECT_TRUE(Polyline(dc_, points, 3));
    EXPECT_EQ(MaskOf(kBlack), (Mask{"####....", "...#....", "...#....", "........", "........", "........",
                                    "........", "........"}));
    EXPECT_FALSE(Polyline(dc_, points, 1));
}

TEST_F(GdiTest, ShallowLinesRoundToTheNearestRowWithHalvesTowardsTheStart) {
    MoveToEx(dc_, 0, 0, nullptr);
    // Further along, x 3 is 0.75 and goes to row 1, x 7 is 1.75 and goes to row 2, and x 8 is the
    // end that is left out.
    LineTo(dc_, 8, 2);  // y = x / 4: x 2 is a half (stays 0), x 6 is 1.5 (stays 1)
    EXPECT_EQ(MaskOf(kBlack)[0], "###.....");
    EXPECT_EQ(MaskOf(kBlack)[1], "...####.");
    EXPECT_EQ(MaskOf(kBlack)[2], ".......#");
}

TEST_F(GdiTest, FarAwayCoordinatesDrawTheVisiblePart) {
    MoveToEx(dc_, -1000000000, 2, nullptr);
    LineTo(dc_, 1000000000, 2);
    EXPECT_EQ(MaskOf(kBlack)[2], "########");
    NoPen();
    SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    // The span from -2^30 to 2^30 is 2^31, one more than a signed 32-bit int holds, so edge
    // arithmetic needs wider numbers. The expected count is the line's 8 pixels plus rows 4 to 7.
    const POINT huge[] = {{-1073741824, 4}, {1073741824, 4}, {1073741824, 1073741824}, {-1073741824, 1073741824}};
    Polygon(dc_, huge, 4);
    EXPECT_EQ(Count(kBlack), 8 + 4 * 8);
}

// Drawing the scene twice restores it if both passes combine the same colours with the same
// pixels; a primitive that ignored the mode, or covered different pixels the second time, would
// leave traces.
TEST_F(GdiTest, XorDrawnTwiceRestoresTheSurface) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixel(dc_, x, y, RGB(x * 30, y * 30, (x * y * 7) & 0xFF));
    const WinTestSurface before = WinTestReadSurface(dc_);
    SetROP2(dc_, R2_XORPEN);
    UseBrush(RGB(0x12, 0x34, 0x56));
    const POINT star[] = {{4, 0}, {6, 7}, {0, 2}, {8, 2}, {1, 7}};
    auto draw = [&] {
        // The gaps of the styled pens take part as well, since the background mode is still
        // OPAQUE.
        for (int style : {PS_SOLID, PS_DOT, PS_DASH}) {
            UsePen(style, 1, RGB(0xF0, 0x0F, 0xAA));
            MoveToEx(dc_, 0, 7, nullptr);
            LineTo(dc_, 7, 0);
            Rectangle(dc_, 1, 1, 7, 6);
        }
        UsePen(PS_SOLID, 3, RGB(0x0F, 0xF0, 0x55));
        MoveToEx(dc_, 1, 1, nullptr);
        LineTo(dc_, 6, 4);
        Polygon(dc_, star, 5);
        Ellipse(dc_, 0, 0, 8, 6);
    };
    draw();
    // Guards against a draw that changes nothing, which would pass the last check trivially.
    EXPECT_NE(WinTestReadSurface(dc_).pixels, before.pixels);
    draw();
    EXPECT_EQ(WinTestReadSurface(dc_).pixels, before.pixels);
}

TEST_F(GdiTest, EveryRop2CombinesPenAndDestination) {
    // M drops the top byte that ~ sets, so it appears where the complement is not already masked
    // by P or D. For R2_XORPEN: 0xCC33AA ^ 0x5A0FF0 = 0x963C5A.
    constexpr COLORREF P = 0x00CC33AA, D = 0x005A0FF0, M = 0x00FFFFFF;
    struct Case {
        int rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {R2_BLACK, 0},           {R2_NOTMERGEPEN, ~(P | D) & M}, {R2_MASKNOTPEN, ~P & D},
        {R2_NOTCOPYPEN, ~P & M}, {R2_MASKPENNOT, P & ~D & M},    {R2_NOT, ~D & M},
        {R2_XORPEN, P ^ D},      {R2_NOTMASKPEN, ~(P & D) & M},  {R2_MASKPEN, P & D},
        {R2_NOTXORPEN, ~(P ^ D) & M}, {R2_NOP, D},               {R2_MERGENOTPEN, (~P | D) & M},
        {R2_COPYPEN, P},         {R2_MERGEPENNOT, (P | ~D) & M}, {R2_MERGEPEN, P | D},
        {R2_WHITE, M},
    };
    UsePen(PS_SOLID, 1, P);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        // SetPixel does not go through the raster operation, so D arrives unchanged; the line
        // below is one pixel long, since its end is left out.
        SetPixel(dc_, 2, 2, D);
        EXPECT_EQ(SetROP2(dc_, c.rop), R2_COPYPEN);  // answers the mode it replaces
        EXPECT_EQ(GetROP2(dc_), c.rop);
        MoveToEx(dc_, 2, 2, nullptr);
        LineTo(dc_, 3, 2);
        EXPECT_EQ(At(2, 2), c.expected);
        // The next round expects R2_COPYPEN as the mode it replaces.
        SetROP2(dc_, R2_COPYPEN);
    }
    EXPECT_EQ(SetROP2(dc_, 0), 0);  // refused
    EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
}

TEST_F(GdiTest, PolyPolygonFillModes) {
    // Two nested squares: the inner one runs the same way or the opposite way.
    const POINT same[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {4, 2}, {4, 4}, {2, 4}};
    // At the centre ALTERNATE counts two crossings and leaves it empty in both cases. WINDING adds
    // directions: 1 + 1 = 2 fills it, 1 - 1 = 0 leaves the hole.
    const POINT opposite[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {2, 2}, {2, 4}, {4, 4}, {4, 2}};
    const INT counts[] = {4, 4};
    const Mask ring = {"######..", "######..", "##..##..", "##..##..", "######..", "######..", "........",
                       "........"};
    const Mask full = {"######..", "######..", "######..", "######..", "######..", "######..", "........",
                       "........"};
    struct Case {
        const POINT* points;
        int mode;
        const Mask& expected;
    };
    NoPen();
    SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetPolyFillMode(dc_), ALTERNATE);
    for (const Case& c : {Case{same, ALTERNATE, ring}, Case{same, WINDING, full}, Case{opposite, ALTERNATE, ring},
                          Case{opposite, WINDING, ring}}) {
        SCOPED_TRACE(c.mode);
        PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
        SetPolyFillMode(dc_, c.mode);
        EXPECT_TRUE(PolyPolygon(dc_, c.points, counts, 2));
        EXPECT_EQ(MaskOf(kBlack), c.expected);
    }
    // A self-crossing pentagram: its centre is wound twice.
    const POINT star[] = {{4, 0}, {7, 8}, {0, 3}, {8, 3}, {1, 8}};
    for (int mode : {ALTERNATE, WINDING}) {
        PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
        SetPolyFillMode(dc_, mode);
        Polygon(dc_, star, 5);
        // The tip at (4, 1) is wound once and is filled in both modes; the centre is filled by
        // WINDING alone.
        EXPECT_EQ(At(4, 4) == kBlack, mode == WINDING);
        EXPECT_EQ(At(4, 1), kBlack);
    }
}

TEST_F(GdiTest, StyledPensAndTheirGaps) {
    UsePen(PS_DOT, 1, kBlack);
    // Shows up in the gaps while the mode is OPAQUE; after SetBkMode the same kind of gap keeps
    // the white that was there.
    SetBkColor(dc_, kRed);
    MoveToEx(dc_, 0, 0, nullptr);
    LineTo(dc_, 8, 0);
    EXPECT_EQ(MaskOf(kBlack)[0], "#.#.#.#.");
    EXPECT_EQ(MaskOf(kRed)[0], ".#.#.#.#");  // OPAQUE paints gaps in the background colour
    SetBkMode(dc_, TRANSPARENT);
    MoveToEx(dc_, 0, 1, nullptr);
    LineTo(dc_, 4, 1);
    LineTo(dc_, 8, 1);  // the pattern runs on across joined lines
    EXPECT_EQ(MaskOf(kBlack)[1], "#.#.#.#.");
    EXPECT_EQ(MaskOf(kWhite)[1], ".#.#.#.#");
    // A dash runs for six pixels; the two after it are gap and stay white, as the mode is still
    // TRANSPARENT.
    UsePen(PS_DASH, 1, kBlack);
    MoveToEx(dc_, 0, 2, nullptr);
    LineTo(dc_, 8, 2);
    EXPECT_EQ(MaskOf(kBlack)[2], "######..");
}

TEST_F(GdiTest, WidePensDrawRoundDabsIncludingTheEnd) {
    // A width of 3 reaches one pixel to each side of the path: x 2 to 5 becomes 1 to 6 and row 3
    // becomes 2 to 4. Unlike with thin lines, the end point is covered.
    UsePen(PS_SOLID, 3, kBlack);
    MoveToEx(dc_, 2, 3, nullptr);
    LineTo(dc_, 5, 3);
    EXPECT_EQ(MaskOf(kBlack), (Mask{"........", "........", ".######.", ".######.", ".######.", "........",
                                    "........", "........"}));
}

TEST_F(GdiTest, SetPixelAndGetPixel) {
    EXPECT_EQ(SetPixel(dc_, 3, 4, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc_, 3, 4), RGB(1, 2, 3));
    // Columns run from 0 to 7, so 8 and -1 are the first positions off either side; both calls
    // answer CLR_INVALID.
    EXPECT_EQ(SetPixel(dc_, 8, 0, kBlack), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc_, -1, 0), CLR_INVALID);
    SetROP2(dc_, R2_XORPEN);  // SetPixel ignores the mode
    SetPixel(dc_, 0, 0, RGB(9, 9, 9));
    EXPECT_EQ(GetPixel(dc_, 0, 0), RGB(9, 9, 9));
}

// ---- Brushes ----------------------------------------------------------------

TEST_F(GdiTest, HatchBrushesAlignToTheDeviceOrigin) {
    // The pattern is anchored to the DC's origin, not to the rectangle drawn: had it started at
    // (3, 3), the first fill would have shown black lines.
    SelectObject(dc_, Own(CreateHatchBrush(HS_CROSS, kBlack)));
    PatBlt(dc_, 3, 3, 5, 5, PATCOPY);  // rows and columns 0 mod 8 only: nothing in 3..7
    EXPECT_EQ(Count(kBlack), 0);
    PatBlt(dc_, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(MaskOf(kBlack), (Mask{"########", "#.......", "#.......", "#.......", "#.......", "#.......",
                                    "#.......", "#......."}));
    // TRANSPARENT leaves the background under a hatch; OPAQUE paints it.
    PatBlt(dc_, 0, 0, 8, 8, BLACKNESS);
    SelectObject(dc_, Own(CreateHatchBrush(HS_FDIAGONAL, kRed)));
    SetBkMode(dc_, TRANSPARENT);
    NoPen();
    // The 9 makes up for the null pen's smaller rectangle and fills 8 x 8. This diagonal hatch has
    // one pixel per row, so 8 red pixels and 56 gap pixels.
    Rectangle(dc_, 0, 0, 9, 9);
    EXPECT_EQ(Count(kRed), 8);
    EXPECT_EQ(Count(kBlack), 56);
    SetBkMode(dc_, OPAQUE);
    Rectangle(dc_, 0, 0, 9, 9);
    EXPECT_EQ(Count(kWhite), 56);
    EXPECT_EQ(CreateHatchBrush(99, kBlack), nullptr);
}

// A packed DIB is outside input: its header, colour table and rows must lie
// inside its block, whatever the header claims, or no brush is made (the
// block is exactly its size, so a read past it is caught).
TEST_F(GdiTest, DibPatternBrushRefusesHeadersThatDoNotFitTheirBlock) {
    // A colorsUsed of 0 stands for the full table of the depth, 256 entries at 8 bits; made says
    // whether a brush may come out.
    struct Case {
        const char* what;
        std::uint32_t blockSize;
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bitCount;
        std::uint32_t colorsUsed;
        std::uint32_t headerSize;
        bool made;
    };
    // In the last two cases a 1-bit row of 8 pixels is padded to 4 bytes and two colours take 8,
    // so 40 + 8 + 32 = 80 bytes fit exactly and 76 are one row short. In the huge case, rows of
    // about 2^33 bytes times 2^31 rows pass the signed 64-bit range.
    const Case cases[] = {
        {"an info header in a block of 20 bytes", 20, 8, 8, 24, 0, 40, false},
        {"a header size past the block", 64, 8, 8, 24, 0, 0xFFFFFFF0u, false},
        {"a table of 256 entries in a block that holds 4", 40 + 16 + 8, 8, 8, 8, 0, 40, false},
        {"rows x height beyond 64 bits", 40 + 64, 0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 40, false},
        {"one row short", 40 + 8 + 4 * 7, 8, 8, 1, 2, 40, false},
        {"exactly its size", 40 + 8 + 4 * 8, 8, 8, 1, 2, 40, true},
    };
    for (const Case& c : cases) {
        HGLOBAL packed = GlobalAlloc(GMEM_MOVEABLE, c.blockSize);
        auto* bytes = static_cast<BYTE*>(GlobalLock(packed));
        std::memset(bytes, 0, c.blockSize);
        BITMAPINFOHEADER header = {};
        header.biSize = c.headerSize;
        header.biWidth = c.width;
        header.biHeight = c.height;
        header.biPlanes = 1;
        header.biBitCount = c.bitCount;
        header.biClrUsed = c.colorsUsed;
        // Copies no more than the block holds, as the first case has room for half the header.
        std::memcpy(bytes, &header, std::min<std::size_t>(sizeof header, c.blockSize));
        GlobalUnlock(packed);
        HBRUSH brush = CreateDIBPatternBrush(packed, DIB_RGB_COLORS);
        EXPECT_EQ(brush != nullptr, c.made) << c.what;
        if (brush) DeleteObject(brush);
        GlobalFree(packed);
    }
}

TEST_F(GdiTest, DibPatternBrushCopiesItsPatternAndTilesFromTheOrigin) {
    // An 8 x 8 24-bit packed DIB, bottom-up: top-left pixel red, the rest white.
    const size_t rowBytes = 24;
    HGLOBAL packed = GlobalAlloc(GHND, 40 + rowBytes * 8);
    auto* bytes = static_cast<BYTE*>(GlobalLock(packed));
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 8;
    header.biHeight = 8;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(bytes, &header, 40);
    std::memset(bytes + 40, 0xFF, rowBytes * 8);
    // Rows are stored bottom-up, so the last of the eight is the top one. Clearing blue and green
    // leaves red at 255.
    BYTE* topRow = bytes + 40 + rowBytes * 7;
    topRow[0] = 0;  // blue
    topRow[1] = 0;  // green
    GlobalUnlock(packed);
    HBRUSH brush = Own(CreateDIBPatternBrush(packed, DIB_RGB_COLORS));
    GlobalFree(packed);  // the brush keeps its own copy
    SelectObject(dc_, brush);
    PatBlt(dc_, 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(Count(kRed), 1);
    EXPECT_EQ(At(0, 0), kRed);
    // A pattern brush from a bitmap: 2 x 2 cells of the 8 x 8 tile.
    HBITMAP tile = Own(CreateCompatibleBitmap(screen_, 2, 2));
    HDC tileDc = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(tileDc, tile);
    PatBlt(tileDc, 0, 0, 2, 2, WHITENESS);
    SetPixel(tileDc, 1, 1, kBlack);
    // The tile leaves its DC before the pattern brush is made from it, and TearDown can later
    // delete it.
    SelectObject(tileDc, old);
    DeleteDC(tileDc);
    SelectObject(dc_, Own(CreatePatternBrush(tile)));
    // The black cell sits at odd x and odd y of the 2 x 2 tile. Counted from the origin, row 1 has
    // it at x 1 and 3 and row 2 has none; counted from the rectangle's corner it would fall
    // elsewhere.
    PatBlt(dc_, 1, 1, 4, 2, PATCOPY);
    EXPECT_EQ(MaskOf(kBlack)[1], ".#.#....");
    EXPECT_EQ(MaskOf(kBlack)[2], "........");
}

// ---- Objects ----------------------------------------------------------------

TEST_F(GdiTest, SelectObjectAnswersThePreviousObjectAndCountsBalance) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HBRUSH brush = CreateSolidBrush(kRed);
    HRGN region = CreateRectRgn(0, 0, 2, 2);
    EXPECT_EQ(WinTestGetGdiCounts().objectsCreated, before.objectsCreated + 3);

    EXPECT_EQ(SelectObject(dc_, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc_, brush), GetStockObject(WHITE_BRUSH));
    // Selecting the object that is already in place answers that same object.
    EXPECT_EQ(SelectObject(dc_, pen), static_cast<HGDIOBJ>(pen));
    EXPECT_FALSE(DeleteObject(pen));  // still selected
    EXPECT_TRUE(WinTestIsGdiObject(pen));
    EXPECT_EQ(SelectObject(dc_, GetStockObject(BLACK_PEN)), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(SelectObject(dc_, GetStockObject(WHITE_BRUSH)), static_cast<HGDIOBJ>(brush));
    // A region selects a copy as the clip: the answer is its type.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(SelectObject(dc_, region)), static_cast<std::uintptr_t>(SIMPLEREGION));
    SelectClipRgn(dc_, nullptr);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(region)})
        EXPECT_TRUE(DeleteObject(object));
    EXPECT_FALSE(DeleteObject(pen));  // gone
    EXPECT_FALSE(WinTestIsGdiObject(pen));
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());
    EXPECT_EQ(WinTestGetGdiCounts().objectsDeleted, before.objectsDeleted + 3);

    // Stock objects are neither counted nor deleted.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_TRUE(WinTestIsGdiObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(GetStockObject(9), nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects());

    // A bitmap lives in one memory DC at a time; DeleteDC lets go of it.
    HDC other = CreateCompatibleDC(dc_);
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), before.LiveDCs() + 1);
    // bitmap_ is held by dc_, so a second DC is refused it and answers null.
    EXPECT_EQ(SelectObject(other, bitmap_), nullptr);
    HBITMAP spare = CreateCompatibleBitmap(screen_, 3, 3);
    EXPECT_NE(SelectObject(other, spare), nullptr);
    // Refused while other holds it; deleting other releases it, and the same call then works.
    EXPECT_FALSE(DeleteObject(spare));
    EXPECT_TRUE(DeleteDC(other));
    EXPECT_FALSE(DeleteDC(other));
    EXPECT_TRUE(DeleteObject(spare));
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), before.LiveDCs());
}

TEST_F(GdiTest, ScreenDcsComeAndGoWithGetDcAndReleaseDc) {
    const long live = WinTestGetGdiCounts().LiveDCs();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), live + 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc_), 0);  // a memory DC is deleted, not released
    SIZE extent;
    // Reading an attribute shows that the refused release left dc_ alive.
    EXPECT_TRUE(GetViewportExtEx(dc_, &extent));
    EXPECT_EQ(extent.cx, 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), live);
}

// ---- Regions and clipping ------------------------------------------------------

TEST_F(GdiTest, ClipRegionsLimitEveryPrimitive) {
    HRGN outer = Own(CreateRectRgn(1, 1, 7, 7));
    HRGN hole = Own(CreateRectRgn(3, 3, 5, 5));
    // CombineRgn writes into a region that has to exist already, so an empty one is made for the
    // result.
    HRGN clip = Own(CreateRectRgn(0, 0, 0, 0));
    // A 6 x 6 square with its 2 x 2 middle cut out is more than one rectangle, hence
    // COMPLEXREGION.
    EXPECT_EQ(CombineRgn(clip, outer, hole, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(SelectClipRgn(dc_, clip), COMPLEXREGION);
    PatBlt(dc_, 0, 0, 8, 8, BLACKNESS);
    const Mask framed = {"........", ".######.", ".######.", ".##..##.", ".##..##.", ".######.", ".######.",
                         "........"};
    EXPECT_EQ(MaskOf(kBlack), framed);
    // The DC keeps its own copy: changing the region later changes nothing.
    OffsetRgn(clip, 10, 10);
    PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    MoveToEx(dc_, 0, 3, nullptr);
    LineTo(dc_, 8, 3);
    EXPECT_EQ(MaskOf(kBlack)[3], ".##..##.");
    EXPECT_EQ(SetPixel(dc_, 3, 3, kBlack), CLR_INVALID);
    // The clip is in device pixels: a viewport origin moves drawing, not the clip.
    SetViewportOrgEx(dc_, 2, 0, nullptr);
    // Logical x -2 to 0 becomes device 0 to 2 with the origin at 2; the clip begins at 1, so
    // columns 1 and 2 are painted.
    PatBlt(dc_, -2, 0, 3, 8, BLACKNESS);
    EXPECT_EQ(MaskOf(kBlack)[1], ".##.....");  // device columns 0-2, clipped at 0
    SetViewportOrgEx(dc_, 0, 0, nullptr);
    // OffsetClipRgn moves the clip; a null region removes it.
    PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    // The white fill above runs under the old clip, the one the black pixels were drawn under;
    // after the move it would miss row and column 1.
    EXPECT_EQ(OffsetClipRgn(dc_, 1, 1), COMPLEXREGION);
    PatBlt(dc_, 0, 0, 8, 8, BLACKNESS);
    EXPECT_EQ(MaskOf(kBlack), (Mask{"........", "........", "..######", "..######", "..##..##", "..##..##",
                                    "..######", "..######"}));
    SelectClipRgn(dc_, nullptr);
    PatBlt(dc_, 0, 0, 8, 8, BLACKNESS);
    EXPECT_EQ(Count(kBlack), 64);
}

TEST_F(GdiTest, RegionAlgebra) {
    const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
    const INT counts[] = {3};
    HRGN poly = Own(CreatePolyPolygonRgn(triangle, counts, 1, ALTERNATE));
    RECT box;
    EXPECT_EQ(GetRgnBox(poly, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // The right and bottom are one past the last pixel: the widest row holds x 0 to 2.
    EXPECT_EQ(box.right, 3);
    EXPECT_EQ(box.bottom, 3);
    EXPECT_TRUE(PtInRegion(poly, 2, 0));
    EXPECT_FALSE(PtInRegion(poly, 3, 0));  // on the hypotenuse: left out
    EXPECT_FALSE(PtInRegion(poly, 1, 2));

    HRGN a = Own(CreateRectRgn(0, 0, 4, 2));
    HRGN b = Own(CreateRectRgn(0, 2, 4, 4));
    HRGN joined = Own(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(joined, a, b, RGN_OR), SIMPLEREGION);  // two halves make one rectangle
    HRGN whole = Own(CreateRectRgn(4, 4, 0, 0));  // corners in either order
    EXPECT_TRUE(EqualRgn(joined, whole));
    // The halves share an edge but no pixel.
    EXPECT_EQ(CombineRgn(joined, a, b, RGN_AND), NULLREGION);
    EXPECT_EQ(CombineRgn(joined, whole, a, RGN_XOR), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(joined, b));
    EXPECT_EQ(CombineRgn(joined, a, nullptr, RGN_COPY), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(joined, a));
    EXPECT_EQ(OffsetRgn(joined, 0, 2), SIMPLEREGION);
    EXPECT_TRUE(EqualRgn(joined, b));
    // RGN_COPY does without a second source; RGN_AND with none is an error.
    EXPECT_EQ(CombineRgn(joined, a, nullptr, RGN_AND), ERROR);
    const INT tooFew[] = {1};
    EXPECT_EQ(CreatePolyPolygonRgn(triangle, tooFew, 1, ALTERNATE), nullptr);
}

// ---- Block transfers ------------------------------------------------------------

TEST_F(GdiTest, BitBltRasterOperations) {
    // One value each for source, destination, pattern and mask. SRCINVERT, for example, must give
    // 0xC3A50F ^ 0x336699 = 0xF0C396.
    constexpr COLORREF S = 0x00C3A50F, D = 0x00336699, P = 0x0055AA0F, M = 0x00FFFFFF;
    HBITMAP sourceBitmap = Own(CreateCompatibleBitmap(screen_, 2, 2));
    HDC source = CreateCompatibleDC(dc_);
    HGDIOBJ old = SelectObject(source, sourceBitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) SetPixel(source, x, y, S);
    UseBrush(P);
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    const Case cases[] = {
        {SRCCOPY, S},      {SRCPAINT, S | D},     {SRCAND, S & D},        {SRCINVERT, S ^ D},
        {NOTSRCCOPY, ~S & M}, {PATCOPY, P},       {PATINVERT, P ^ D},     {DSTINVERT, ~D & M},
        {BLACKNESS, 0},    {WHITENESS, M},        {0x00FA0089, P | D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rop);
        PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
        // The two pixels lie on opposite corners of the 2 x 2 block, and the neighbours just
        // outside, (4, 4) and (7, 7), must stay white.
        SetPixel(dc_, 5, 5, D);
        SetPixel(dc_, 6, 6, D);
        EXPECT_TRUE(BitBlt(dc_, 5, 5, 2, 2, source, 0, 0, c.rop));
        EXPECT_EQ(At(5, 5), c.expected);
        EXPECT_EQ(At(6, 6), c.expected);
        EXPECT_EQ(At(4, 4), kWhite);
        EXPECT_EQ(At(7, 7), kWhite);
    }
    // A source-using operation needs a source DC; pixels past the source's edge stay.
    EXPECT_FALSE(BitBlt(dc_, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    // Asks for 4 x 4 from a 2 x 2 source: just the four pixels that exist are copied.
    BitBlt(dc_, 0, 0, 4, 4, source, 0, 0, SRCCOPY);
    EXPECT_EQ(Count(S), 4);
    SelectObject(source, old);
    DeleteDC(source);
}

TEST_F(GdiTest, BitBltOntoItselfMovesPixelsAsIfCopiedFirst) {
    for (int x = 0; x < 8; ++x) SetPixel(dc_, x, 0, RGB(x, 0, 0));
    // A plain left-to-right copy would read pixels it had already overwritten and repeat 0, 1
    // across the row. The way back overlaps in the other direction.
    BitBlt(dc_, 2, 0, 6, 1, dc_, 0, 0, SRCCOPY);  // scroll right by 2
    for (int x = 2; x < 8; ++x) EXPECT_EQ(At(x, 0), RGB(x - 2, 0, 0)) << x;
    BitBlt(dc_, 0, 0, 6, 1, dc_, 2, 0, SRCCOPY);  // and back
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(x, 0), RGB(x, 0, 0)) << x;
}

TEST_F(GdiTest, StretchBltScalesAndMirrors) {
    SetPixel(dc_, 0, 0, kRed);  // source: the 2 x 2 block at the top-left
    SetPixel(dc_, 1, 1, kBlack);
    // Doubles the block: source pixel (0, 0) covers x 4 to 5, y 0 to 1, and (1, 1) covers x 6 to
    // 7, y 2 to 3. The red at column 0 in the mask is the source itself.
    StretchBlt(dc_, 4, 0, 4, 4, dc_, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(MaskOf(kRed)[0], "#...##..");
    EXPECT_EQ(MaskOf(kRed)[1], "....##..");
    EXPECT_EQ(MaskOf(kBlack)[2], "......##");
    EXPECT_EQ(MaskOf(kBlack)[3], "......##");
    // A negative destination width mirrors left to right.
    StretchBlt(dc_, 4, 4, -2, 2, dc_, 0, 0, 2, 2, SRCCOPY);
    // Width -2 from x 4 covers columns 3 and 2 in that order, so source column 0 lands on 3.
    EXPECT_EQ(MaskOf(kRed)[4], "...#....");
    EXPECT_EQ(MaskOf(kBlack)[5], "..#.....");
}

// A source rectangle reaching far past its surface keeps only what lies on
// it (a 16,000-pixel square asked of an 8 x 8 surface, from a negative
// origin): the pixels on the surface land where the scale puts them, the rest
// leave the destination as it was.
TEST_F(GdiTest, StretchBltFromARectangleLargerThanItsSourceKeepsTheSourcePart) {
    SetPixel(dc_, 0, 0, kRed);
    HDC target = CreateCompatibleDC(dc_);
    HBITMAP bitmap = CreateCompatibleBitmap(dc_, 4, 4);
    HGDIOBJ old = SelectObject(target, bitmap);
    PatBlt(target, 0, 0, 4, 4, WHITENESS);
    // Columns sample the source at offsets 2000, 6000, 10000 and 14000: from
    // x = -6000 column 1 samples x = 0 (rows likewise).
    EXPECT_TRUE(StretchBlt(target, 0, 0, 4, 4, dc_, -6000, -6000, 16000, 16000, SRCCOPY));
    // Column 1 samples -6000 + 6000 = 0. Columns 0 and 2 sample -4000 and 4000, both off the 8 x 8
    // source, and keep the white fill.
    EXPECT_EQ(GetPixel(target, 1, 1), kRed);
    EXPECT_EQ(GetPixel(target, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(target, 2, 1), kWhite);
    EXPECT_EQ(GetPixel(target, 3, 3), kWhite);
    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
}

// A 3 x 2 DIB: top row red, green, blue; bottom row black, white, red.
struct DibImage {
    std::vector<BYTE> info;  // header and colour table
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Builds the same six pixels at 1, 4, 8 or 24 bits per pixel, so one set of expected colours
// serves the depths above 1. Other depths would leave the pixel bytes zero.
DibImage MakeDib(int bitCount, bool topDown) {
    const COLORREF top[3] = {kRed, RGB(0, 255, 0), RGB(0, 0, 255)};
    const COLORREF bottom[3] = {kBlack, kWhite, kRed};
    // Palette for indexed depths: index i is this colour.
    const COLORREF palette[5] = {kBlack, kWhite, kRed, RGB(0, 255, 0), RGB(0, 0, 255)};
    auto indexOf = [&](COLORREF c) {
        for (int i = 0; i < 5; ++i)
            if (palette[i] == c) return i;
        return 0;
    };
    DibImage dib;
    BITMAPINFOHEADER h;
    h.biSize = 40;
    h.biWidth = 3;
    h.biHeight = topDown ? -2 : 2;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    // The table is shorter than 4 and 8 bits allow, so biClrUsed must say how many entries there
    // are; otherwise a reader would expect 16 or 256.
    const int entries = bitCount <= 8 ? (bitCount == 1 ? 2 : 5) : 0;
    h.biClrUsed = static_cast<DWORD>(entries);
    dib.info.resize(40 + 4 * static_cast<size_t>(entries));
    std::memcpy(dib.info.data(), &h, 40);
    for (int i = 0; i < entries; ++i) {
        BYTE* e = &dib.info[40 + 4 * static_cast<size_t>(i)];
        e[0] = GetBValue(palette[i]);
        e[1] = GetGValue(palette[i]);
        e[2] = GetRValue(palette[i]);
    }
    // Rows are rounded up to 32 bits: 24-bit gives (72 + 31) / 32 * 4 = 12 bytes for 9 bytes of
    // pixels, and the other depths give 4.
    const size_t rowBytes = (static_cast<size_t>(bitCount) * 3 + 31) / 32 * 4;
    dib.bits.assign(rowBytes * 2, 0);
    for (int imageRow = 0; imageRow < 2; ++imageRow) {
        const COLORREF* colors = imageRow == 0 ? top : bottom;
        // Bottom-up storage puts the image's top row last.
        const int stored = topDown ? imageRow : 1 - imageRow;
        BYTE* row = &dib.bits[rowBytes * static_cast<size_t>(stored)];
        for (int x = 0; x < 3; ++x) {
            // The 1-bit image stands in black for every colour but white.
            const int index = bitCount == 1 ? (colors[x] == kWhite ? 1 : 0) : indexOf(colors[x]);
            switch (bitCount) {
                // The leftmost pixel takes the highest bit; at 4 bits the even pixel takes the
                // high half of its byte.
                case 1: row[0] |= static_cast<BYTE>(index << (7 - x)); break;
                case 4: row[x / 2] |= static_cast<BYTE>(x % 2 ? index : index << 4); break;
                case 8: row[x] = static_cast<BYTE>(index); break;
                case 24:
                    row[3 * x] = GetBValue(colors[x]);
                    row[3 * x + 1] = GetGValue(colors[x]);
                    row[3 * x + 2] = GetRValue(colors[x]);
                    break;
            }
        }
    }
    return dib;
}

TEST_F(GdiTest, SetDIBitsToDeviceReadsEveryDepthAndOrientation) {
    for (int bitCount : {1, 4, 8, 24})
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << bitCount << (topDown ? " top-down" : " bottom-up"));
            const DibImage dib = MakeDib(bitCount, topDown);
            PatBlt(dc_, 0, 0, 8, 8, BLACKNESS);
            // A marker one step past the corner of the target, which covers x 1 to 3 and y 2 to 3.
            SetPixel(dc_, 4, 4, RGB(1, 1, 1));
            EXPECT_EQ(SetDIBitsToDevice(dc_, 1, 2, 3, 2, 0, 0, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS), 2);
            const bool oneBit = bitCount == 1;
            EXPECT_EQ(At(1, 2), oneBit ? kBlack : kRed);
            EXPECT_EQ(At(2, 2), oneBit ? kBlack : RGB(0, 255, 0));
            EXPECT_EQ(At(3, 2), oneBit ? kBlack : RGB(0, 0, 255));
            EXPECT_EQ(At(1, 3), kBlack);
            EXPECT_EQ(At(2, 3), kWhite);
            EXPECT_EQ(At(3, 3), oneBit ? kBlack : kRed);
            EXPECT_EQ(At(4, 4), RGB(1, 1, 1));  // outside the rectangle
        }
}

TEST_F(GdiTest, SetDIBitsToDeviceSourceRowsCountFromTheBottomOfABottomUpDib) {
    const DibImage dib = MakeDib(24, false);
    // The top row (y 0 from the top, height 1) is row 2 - 0 - 1 = 1 from the bottom.
    SetDIBitsToDevice(dc_, 0, 0, 3, 1, 0, 1, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(2, 0), RGB(0, 0, 255));
    EXPECT_EQ(At(0, 1), kWhite);  // untouched
    // Rows outside the band that `bits` holds are left alone: only the bottom row here.
    PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    SetDIBitsToDevice(dc_, 0, 0, 3, 2, 0, 0, 0, 1, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(0, 1), kBlack);
    // A clip holds for DIBs too; a header we cannot draw is refused.
    HRGN clip = Own(CreateRectRgn(0, 0, 1, 8));
    SelectClipRgn(dc_, clip);
    // This fill is clipped to column 0 as well; column 1 is still white in row 0 from the fill
    // before.
    PatBlt(dc_, 0, 0, 8, 8, WHITENESS);
    SetDIBitsToDevice(dc_, 0, 0, 3, 2, 0, 0, 0, 2, dib.bits.data(), dib.Info(), DIB_RGB_COLORS);
    EXPECT_EQ(At(0, 0), kRed);
    EXPECT_EQ(At(1, 0), kWhite);
    SelectClipRgn(dc_, nullptr);
    DibImage bad = dib;
    reinterpret_cast<BITMAPINFOHEADER*>(bad.info.data())->biCompression = 1;
    EXPECT_EQ(SetDIBitsToDevice(dc_, 0, 0, 3, 2, 0, 0, 0, 2, bad.bits.data(), bad.Info(), DIB_RGB_COLORS), 0);
}

// ---- Palettes and the screen depth -------------------------------------------

class PaletteScreenTest : public GdiTest {
protected:
    // The depth has to be set before the base class makes its DC and bitmap, since they take it
    // over. TearDown goes in reverse, so other tests find 32 bits.
    void SetUp() override {
        WinTestSetScreenDepth(8);
        GdiTest::SetUp();
    }
    void TearDown() override {
        GdiTest::TearDown();
        WinTestSetScreenDepth(32);
    }
};

TEST_F(GdiTest, TrueColourScreenHasNoPalette) {
    EXPECT_EQ(GetDeviceCaps(screen_, RASTERCAPS) & RC_PALETTE, 0);
    UseBrush(PALETTERGB(10, 20, 30));
    PatBlt(dc_, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(At(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(RealizePalette(dc_), 0u);
}

TEST_F(PaletteScreenTest, ColoursSnapToTheSelectedPalette) {
    EXPECT_EQ(WinTestScreenDepth(), 8);
    EXPECT_EQ(GetDeviceCaps(screen_, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(dc_, RASTERCAPS) & RC_PALETTE, RC_PALETTE);  // the bitmap took the screen's depth
    // A logical palette of the six-level cube.
    std::vector<BYTE> storage(sizeof(LOGPALETTE) + 216 * sizeof(PALETTEENTRY));
    // A LOGPALETTE ends in an array that runs past the struct, so a byte buffer provides the room;
    // the struct already counts one entry, which leaves one spare.
    auto* logical = reinterpret_cast<LOGPALETTE*>(storage.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = 216;
    // Counts in base 6, red as the highest digit: entry 215 is 5, 5, 5, and 5 * 51 = 255 makes it
    // white.
    for (int i = 0; i < 216; ++i)
        logical->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(i / 36 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                                               static_cast<BYTE>(i % 6 * 51), 0};
    HPALETTE cube = Own(CreatePalette(logical));
    PALETTEENTRY entry;
    EXPECT_EQ(GetPaletteEntries(cube, 0, 0, nullptr), 216u);
    // Asks for five entries from index 215, but one is left, so a single PALETTEENTRY is room
    // enough.
    EXPECT_EQ(GetPaletteEntries(cube, 215, 5, &entry), 1u);
    EXPECT_EQ(entry.peBlue, 255);
    HPALETTE previous = SelectPalette(dc_, cube, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc_), 216u);
    EXPECT_FALSE(DeleteObject(cube));  // selected

    struct Case {
        COLORREF color;
        COLORREF stored;
    };
    // In the first case 60 lies 9 from 51 and 42 from 102, 110 is nearest to 102, and 240 to 255.
    // A plain RGB value is matched against the system colours instead, even with the cube
    // selected.
    const Case cases[] = {
        {PALETTERGB(60, 110, 240), RGB(51, 102, 255)},  // nearest cube colour
        {PALETTEINDEX(215), RGB(255, 255, 255)},
        {RGB(100, 0, 0), RGB(128, 0, 0)},  // plain colours: nearest of the 20 system colours
        {PALETTERGB(204, 153, 0), RGB(204, 153, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(SetPixel(dc_, 0, 0, c.color), c.stored);
        EXPECT_EQ(GetPixel(dc_, 0, 0), c.stored);
    }
    // DIB pixels on a cube colour come through exactly; others snap.
    const BYTE pixels[4] = {0, 153, 51, 0};  // blue 0, green 153, red 51
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 1;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // 51, 153 and 0 are multiples of 51 and thus in the cube; blue comes first in the bytes, and
    // the fourth byte pads the row.
    HBITMAP device = Own(CreateDIBitmap(dc_, &info.bmiHeader, CBM_INIT, pixels, &info, DIB_RGB_COLORS));
    EXPECT_EQ(WinTestReadSurface(device).At(0, 0), RGB(51, 153, 0));
    // A DIB pattern brush of cube colours, as dithering makes them, keeps them.
    HGLOBAL packed = GlobalAlloc(GHND, 40 + 4);
    auto* bytes = static_cast<BYTE*>(GlobalLock(packed));
    std::memcpy(bytes, &info.bmiHeader, 40);
    bytes[40] = 153;  // blue
    bytes[41] = 102;  // green
    bytes[42] = 51;   // red
    GlobalUnlock(packed);
    SelectObject(dc_, Own(CreateDIBPatternBrush(packed, DIB_RGB_COLORS)));
    GlobalFree(packed);
    // The 1 x 1 pattern repeats over the fill, so (1, 1) shows it too.
    PatBlt(dc_, 0, 0, 2, 2, PATCOPY);
    EXPECT_EQ(At(1, 1), RGB(51, 102, 153));
    // The cube goes out of the DC before TearDown deletes it, since a selected palette cannot be
    // deleted.
    SelectPalette(dc_, previous, FALSE);
}

// ---- Message boxes -------------------------------------------------------------

TEST(MessageBoxTest, RecordsEveryBoxAndAnswersFromTheScript) {
    // The record is kept outside the test, so earlier boxes are cleared first and these are
    // cleared at the end.
    WinTestClearMessageBoxes();
    EXPECT_EQ(MessageBox(nullptr, "xStack empty", "Error", MB_OK | MB_ICONSTOP), IDOK);
    // A scripted answer serves one box: the third box falls back to IDYES.
    WinTestScriptMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Question", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Again?", "Question", MB_YESNO), IDYES);
    const auto& boxes = WinTestMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "xStack empty");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(boxes[1].answer, IDNO);
    WinTestClearMessageBoxes();
    EXPECT_TRUE(WinTestMessageBoxes().empty());
}

// ---- PNG -------------------------------------------------------------------------

TEST_F(GdiTest, WritesASurfaceAsAPngThatLibpngReadsBack) {
    // Different colours at opposite corners and off the diagonal, so that a flipped image or
    // swapped red and blue would show.
    SetPixel(dc_, 0, 0, kRed);
    SetPixel(dc_, 7, 7, RGB(0, 0, 255));
    SetPixel(dc_, 3, 5, RGB(12, 34, 56));
    const std::string path = testing::TempDir() + "gdi_surface.png";
    ASSERT_TRUE(WinTestWritePng(dc_, path));
    png_image image{};
    // libpng's simplified reader wants the version set beforehand and the output format chosen
    // between the two calls, since PNG_IMAGE_SIZE depends on it.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0);
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 8u);
    ASSERT_EQ(image.height, 8u);
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
    const WinTestSurface surface = WinTestReadSurface(dc_);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const png_byte* p = &rgb[static_cast<size_t>(y * 8 + x) * 3];
            ASSERT_EQ(RGB(p[0], p[1], p[2]), surface.At(x, y)) << x << "," << y;
        }
    std::remove(path.c_str());
    EXPECT_FALSE(WinTestWritePng(static_cast<HDC>(nullptr), path));
}

}  // namespace
