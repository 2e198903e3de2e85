/*
 * Checks GDI calls by drawing on a small canvas, reading the pixels back and comparing them with
 * colours, counts and boxes worked out by hand. The fixture makes a new 16 x 16 canvas for each
 * test and compares the live object and DC counts before and after it, so a leak fails the test
 * that caused it. Objects a test creates are handed to the canvas through Own and go away with it.
 * Tests that select such an object into a DC therefore put another one back at the end, and extra
 * memory DCs are deleted by the test itself.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/winapi/tests/support/gdi_canvas.h"
#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using gdi_canvas::Box;
using gdi_canvas::Canvas;

constexpr COLORREF kCallsWhite = RGB(255, 255, 255);
constexpr COLORREF kCallsBlack = RGB(0, 0, 0);
constexpr COLORREF kCallsRed = RGB(255, 0, 0);

// '#' where the pixel is `ink`, '.' elsewhere, for the top-left w x h pixels.
std::vector<std::string> PatternOf(const Canvas& canvas, COLORREF ink, int w, int h) {
    // Takes one copy of the surface and builds the pattern from it, so all rows show the same
    // moment.
    const WinTestSurface s = canvas.Read();
    std::vector<std::string> rows;
    for (int y = 0; y < h; ++y) {
        std::string row;
        // The match is exact: a pixel of a neighbouring shade counts as '.'.
        for (int x = 0; x < w; ++x) row += s.At(x, y) == ink ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Holds the canvas and the counts taken before it existed. The leak check in TearDown works only
// if whatever a test creates is either passed to Own or released by the test.
class GdiCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the canvas is made, so that the canvas's own DC and bitmap count as
        // things to be released.
        start_ = WinTestGetGdiCounts();
        canvas_ = std::make_unique<Canvas>(16, 16);
    }
    void TearDown() override {
        // The canvas has to go first, because it still holds its DC, its bitmap and the objects
        // given to Own; comparing earlier would report them as leaks.
        canvas_.reset();
        EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start_.LiveObjects());
        EXPECT_EQ(WinTestGetGdiCounts().LiveDCs(), start_.LiveDCs());
    }
    HDC dc() const { return canvas_->dc; }
    template <class H>
    H Own(H object) {
        // Returns the same handle, so a creation call can be wrapped where it is used.
        return canvas_->Own(object);
    }

    WinTestGdiCounts start_;
    std::unique_ptr<Canvas> canvas_;
};

TEST_F(GdiCallsTest, AttributesAnswerWhatWasSet) {
    EXPECT_EQ(GetTextColor(dc()), kCallsBlack);
    // Setters answer the previous value, so this line checks the default as well as the change.
    EXPECT_EQ(SetTextColor(dc(), kCallsRed), kCallsBlack);
    EXPECT_EQ(GetTextColor(dc()), kCallsRed);
    EXPECT_EQ(GetBkColor(dc()), kCallsWhite);
    EXPECT_EQ(GetBkMode(dc()), OPAQUE);
    EXPECT_EQ(SetTextAlign(dc(), TA_RIGHT | TA_BASELINE), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(dc()), TA_RIGHT | TA_BASELINE);
    // Without a DC the getters and setters answer their error value, which differs from any valid
    // colour or alignment.
    EXPECT_EQ(GetTextColor(nullptr), CLR_INVALID);
    EXPECT_EQ(SetTextAlign(nullptr, 0), GDI_ERROR_ALIGN);

    HPEN pen = Own(CreatePen(PS_DASH, 1, kCallsRed));
    SelectObject(dc(), pen);
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_PEN), static_cast<HGDIOBJ>(pen));
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_BITMAP), static_cast<HGDIOBJ>(canvas_->bitmap));
    // Brush and font were not touched, so the DC still holds the stock defaults.
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc(), OBJ_FONT), GetStockObject(SYSTEM_FONT));

    LOGPEN logPen;
    // The result is the number of bytes written, so success is the size of the structure and not
    // just nonzero.
    EXPECT_EQ(GetObjectA(pen, sizeof logPen, &logPen), static_cast<int>(sizeof logPen));
    EXPECT_EQ(logPen.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(logPen.lopnColor, kCallsRed);
    // A buffer one byte too short gets 0, not a partly filled structure.
    EXPECT_EQ(GetObjectA(pen, sizeof logPen - 1, &logPen), 0);
    LOGBRUSH logBrush;
    HBRUSH hatch = Own(CreateHatchBrush(HS_CROSS, kCallsRed));
    ASSERT_EQ(GetObjectA(hatch, sizeof logBrush, &logBrush), static_cast<int>(sizeof logBrush));
    EXPECT_EQ(logBrush.lbStyle, BS_HATCHED);
    EXPECT_EQ(logBrush.lbHatch, static_cast<UINT_PTR>(HS_CROSS));
    BITMAP bitmap;
    ASSERT_EQ(GetObjectA(canvas_->bitmap, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectA(nullptr, sizeof bitmap, &bitmap), 0);
    // Puts a stock pen back before the canvas releases the red one, since a pen should not be
    // deleted while a DC holds it.
    SelectObject(dc(), GetStockObject(BLACK_PEN));
}

TEST_F(GdiCallsTest, WindowOriginIsOneMoreTermOfTheMapping) {
    // Device = logical - window origin + viewport origin. For the pixel below that is 2 - 2 + 4 =
    // 4 across and 1 - 1 + 4 = 4 down.
    SetViewportOrgEx(dc(), 4, 4, nullptr);
    SetWindowOrgEx(dc(), 2, 1, nullptr);
    POINT origin;
    ASSERT_TRUE(GetWindowOrgEx(dc(), &origin));
    EXPECT_EQ(origin.x, 2);
    SetPixel(dc(), 2, 1, kCallsRed);  // device (4, 4)
    EXPECT_EQ(canvas_->At(4, 4), kCallsRed);
    // Maps to device (4, 4) to (6, 6), so the black fill also covers the red pixel and the ink box
    // is exactly this rectangle.
    const RECT r{2, 1, 4, 3};
    FillRect(dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas_->InkBox(), (Box{4, 4, 6, 6}));
    RECT clip;
    EXPECT_EQ(GetClipBox(dc(), &clip), SIMPLEREGION);
    // The clip box comes back in logical units, so the mapping runs in reverse: the left edge is 0
    // - 4 + 2 = -2 and the bottom is 16 - 4 + 1 = 13.
    EXPECT_EQ(clip.left, -2);
    EXPECT_EQ(clip.bottom, 13);
}

TEST_F(GdiCallsTest, RectangleCallsExcludeRightAndBottom) {
    const RECT r{2, 3, 6, 5};
    HBRUSH red = Own(CreateSolidBrush(kCallsRed));
    SetROP2(dc(), R2_XORPEN);  // FillRect copies whatever the mode
    EXPECT_EQ(FillRect(dc(), &r, red), 1);
    // Columns 2 to 5 and rows 3 to 4: 4 x 2 = 8 pixels.
    EXPECT_EQ(canvas_->Count(kCallsRed), 8);
    EXPECT_EQ(canvas_->InkBox(), (Box{2, 3, 6, 5}));
    SetROP2(dc(), R2_COPYPEN);
    // A system colour index + 1 stands for its brush.
    const RECT all{0, 0, 16, 16};
    // The 1 is added because colour index 0 would otherwise be the same as a null brush handle.
    // The count of 256 is the full 16 x 16 surface.
    FillRect(dc(), &all, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(canvas_->Count(RGB(192, 192, 192)), 256);
    canvas_->Clear();
    const RECT frame{1, 1, 5, 4};
    EXPECT_EQ(FrameRect(dc(), &frame, red), 1);
    // The frame is one pixel wide and lies inside the rectangle: columns 1 to 4 and rows 1 to 3,
    // which leaves two pixels in the middle.
    EXPECT_EQ(PatternOf(*canvas_, kCallsRed, 6, 5),
              (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
    InvertRect(dc(), &frame);
    EXPECT_EQ(canvas_->Count(kCallsBlack), 2);  // the inside of the frame, white inverted
    // Right and bottom are less than left and top; such a rectangle is taken as empty and is not
    // swapped round.
    const RECT inverted{5, 5, 1, 1};
    canvas_->Clear();
    FillRect(dc(), &inverted, red);
    EXPECT_EQ(canvas_->InkBox(), Box{});
}

TEST_F(GdiCallsTest, FocusRectanglesAreDottedAndDrawnTwiceRestore) {
    // A pixel inside the rectangle but off its edge, to show that the interior is left alone.
    SetPixel(dc(), 3, 3, kCallsRed);
    const WinTestSurface before = canvas_->Read();
    const RECT r{1, 1, 9, 6};
    ASSERT_TRUE(DrawFocusRect(dc(), &r));
    // A dot falls where x + y is even: (1, 1) and (3, 1) on the top edge, then (8, 2) on the right
    // and (1, 3) on the left. The pattern thus runs on round the corners.
    EXPECT_EQ(PatternOf(*canvas_, kCallsBlack, 10, 7),
              (std::vector<std::string>{"..........", ".#.#.#.#..", "........#.", ".#........", "........#.",
                                        ".#.#.#.#..", ".........."}));
    // The dots are drawn by inverting, so a second call with the same rectangle cancels the first.
    ASSERT_TRUE(DrawFocusRect(dc(), &r));
    EXPECT_EQ(canvas_->Read().pixels, before.pixels);
}

TEST_F(GdiCallsTest, RoundRectWithFullCornersIsTheEllipse) {
    HBRUSH red = Own(CreateSolidBrush(kCallsRed));
    SelectObject(dc(), red);
    // Runs with and without an outline, as the pen changes which pixels the shape covers.
    for (const bool pen : {true, false}) {
        SelectObject(dc(), GetStockObject(pen ? BLACK_PEN : NULL_PEN));
        canvas_->Clear();
        Ellipse(dc(), 1, 2, 14, 11);
        const WinTestSurface ellipse = canvas_->Read();
        canvas_->Clear();
        // The corner ellipse is as large as the box, 14 - 1 = 13 wide and 11 - 2 = 9 high, so no
        // straight edge is left between the corners.
        RoundRect(dc(), 1, 2, 14, 11, 13, 9);
        EXPECT_EQ(canvas_->Read().pixels, ellipse.pixels);
        canvas_->Clear();
        // Oversized corners are limited to the box, so 40 x 40 gives the same pixels as 13 x 9.
        RoundRect(dc(), 1, 2, 14, 11, 40, 40);  // corners larger than the box
        EXPECT_EQ(canvas_->Read().pixels, ellipse.pixels);
    }
    // Small corners cut only the corner pixels.
    SelectObject(dc(), GetStockObject(NULL_PEN));
    canvas_->Clear();
    RoundRect(dc(), 0, 0, 9, 7, 4, 4);
    // Without a pen the shape loses one more column and row: the 9 x 7 box paints 8 x 6 pixels,
    // and each 4 x 4 corner takes one pixel off.
    EXPECT_EQ(PatternOf(*canvas_, kCallsRed, 9, 7),
              (std::vector<std::string>{".######..", "########.", "########.", "########.", "########.",
                                        ".######..", "........."}));
    // Takes the red brush out of the DC before the canvas releases it.
    SelectObject(dc(), GetStockObject(BLACK_PEN));
    SelectObject(dc(), GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiCallsTest, ArcsRunCounterclockwiseAndEqualEndsDrawTheWholeEllipse) {
    Ellipse(dc(), 0, 0, 16, 16);
    // The default brush is white like the canvas, so counting black gives the outline alone. This
    // is the yardstick for the arcs below.
    const int outline = canvas_->Count(kCallsBlack);
    canvas_->Clear();
    // Start and end are the same point, (16, 8). That means a full turn, not an arc of no length.
    Arc(dc(), 0, 0, 16, 16, 16, 8, 16, 8);
    EXPECT_EQ(canvas_->Count(kCallsBlack), outline);
    // A quarter from the right (3 o'clock) counterclockwise to the top (12).
    canvas_->Clear();
    // The two points only give directions from the centre (8, 8): (16, 8) is to the right and (8,
    // 0) is straight up.
    Arc(dc(), 0, 0, 16, 16, 16, 8, 8, 0);
    EXPECT_EQ(canvas_->InkBox(), (Box{8, 0, 16, 8}));
    // The range allows for the rounding of the division and for pixels at the ends of the arc.
    EXPECT_GE(canvas_->Count(kCallsBlack), outline / 4 - 1);
    EXPECT_LE(canvas_->Count(kCallsBlack), outline / 4 + 2);
    // From the top to the right counterclockwise is the other three quarters.
    canvas_->Clear();
    Arc(dc(), 0, 0, 16, 16, 8, 0, 16, 8);
    EXPECT_EQ(canvas_->InkBox(), (Box{0, 0, 16, 16}));
    // Lies in the upper right quarter, the one this arc leaves out.
    EXPECT_EQ(canvas_->At(12, 2), kCallsWhite);
}

// LineDDA passes its last argument through untouched, so it can carry the vector's address. The
// vector must outlive the call.
void CollectPoint(int x, int y, LPARAM data) { reinterpret_cast<std::vector<POINT>*>(data)->push_back(POINT{x, y}); }

TEST_F(GdiCallsTest, LineDdaCallsBackThePointsLineToDraws) {
    std::vector<POINT> points;
    ASSERT_TRUE(LineDDA(1, 2, 9, 5, CollectPoint, reinterpret_cast<LPARAM>(&points)));
    MoveToEx(dc(), 1, 2, nullptr);
    LineTo(dc(), 9, 5);
    // The end point is left out, as with LineTo: x runs from 1 to 8, which gives 8 points.
    ASSERT_EQ(points.size(), 8u);
    // The same count, together with each reported point being black, means that the callback and
    // the drawn line agree pixel for pixel.
    EXPECT_EQ(static_cast<int>(points.size()), canvas_->Count(kCallsBlack));
    for (const POINT& p : points) EXPECT_EQ(canvas_->At(p.x, p.y), kCallsBlack);
    EXPECT_FALSE(LineDDA(0, 0, 1, 1, nullptr, 0));
}

TEST_F(GdiCallsTest, FloodFillsByBorderAndBySurfaceOnARing) {
    // A black ring (outline of a square) on white; red fills.
    HBRUSH red = Own(CreateSolidBrush(kCallsRed));
    // Redraws the figure before a fill, as the previous one has changed it. The square is 10 x 10
    // = 100 pixels, of which 8 x 8 = 64 are inside and 36 are the ring.
    auto ring = [&] {
        canvas_->Clear();
        const RECT outer{2, 2, 12, 12};
        FrameRect(dc(), &outer, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    };
    SelectObject(dc(), red);
    ring();
    // In border mode the colour is where the fill stops, whatever colours it passes over on the
    // way.
    ASSERT_TRUE(ExtFloodFill(dc(), 6, 6, kCallsBlack, FLOODFILLBORDER));
    EXPECT_EQ(canvas_->Count(kCallsRed), 64);  // the inside only
    ring();
    // In surface mode the colour is what gets replaced. The fill spreads through connected white
    // pixels, and the ring keeps it from the white ones inside.
    ASSERT_TRUE(ExtFloodFill(dc(), 0, 0, kCallsWhite, FLOODFILLSURFACE));
    EXPECT_EQ(canvas_->Count(kCallsRed), 256 - 100);  // the outside only
    EXPECT_EQ(canvas_->At(6, 6), kCallsWhite);
    ring();
    ASSERT_TRUE(ExtFloodFill(dc(), 2, 2, kCallsBlack, FLOODFILLSURFACE));
    EXPECT_EQ(canvas_->Count(kCallsRed), 36);  // the ring itself
    ring();
    EXPECT_FALSE(ExtFloodFill(dc(), 2, 2, kCallsBlack, FLOODFILLBORDER));  // starts on the border
    EXPECT_FALSE(ExtFloodFill(dc(), 6, 6, kCallsBlack, FLOODFILLSURFACE));  // not of that colour
    EXPECT_FALSE(ExtFloodFill(dc(), 30, 6, kCallsBlack, FLOODFILLBORDER));  // off the surface
    // The clip bounds the fill.
    ring();
    IntersectClipRect(dc(), 0, 0, 16, 6);
    ASSERT_TRUE(ExtFloodFill(dc(), 6, 4, kCallsBlack, FLOODFILLBORDER));
    // The clip keeps rows 0 to 5, and the inside of the ring starts at row 3: three rows of 8
    // pixels.
    EXPECT_EQ(canvas_->Count(kCallsRed), 8 * 3);
    SelectClipRgn(dc(), nullptr);
    SelectObject(dc(), GetStockObject(WHITE_BRUSH));
}

TEST_F(GdiCallsTest, ClipRectanglesIntersectExcludeAndReport) {
    RECT box;
    HRGN region = Own(CreateRectRgn(0, 0, 1, 1));
    // Answers 0 while the DC has no clip region. After the calls below it answers 1 and copies the
    // clip into the region passed in, which must already exist.
    EXPECT_EQ(GetClipRgn(dc(), region), 0);
    EXPECT_EQ(GetClipBox(dc(), &box), SIMPLEREGION);
    // With no clip set, the box is the whole surface.
    EXPECT_EQ(box.right, 16);
    EXPECT_EQ(IntersectClipRect(dc(), 2, 2, 10, 10), SIMPLEREGION);
    // Cutting a 2 x 2 hole out of the 8 x 8 clip leaves more than one rectangle, hence the complex
    // answer. The clip box is still the outer 2 to 10.
    EXPECT_EQ(ExcludeClipRect(dc(), 4, 4, 6, 6), COMPLEXREGION);
    EXPECT_EQ(GetClipBox(dc(), &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(GetClipRgn(dc(), region), 1);
    // (5, 5) lies in the hole, while (3, 5) is just left of it.
    EXPECT_FALSE(PtInRegion(region, 5, 5));
    EXPECT_TRUE(PtInRegion(region, 3, 5));
    PatBlt(dc(), 0, 0, 16, 16, BLACKNESS);
    // Painting the whole surface reaches the clip alone: 8 x 8 less the 2 x 2 hole.
    EXPECT_EQ(canvas_->Count(kCallsBlack), 64 - 4);
    // The rectangle does not meet the current clip. The result is an empty clip, under which
    // nothing is drawn, and not a missing one.
    EXPECT_EQ(IntersectClipRect(dc(), 20, 20, 30, 30), NULLREGION);
    EXPECT_EQ(GetClipBox(dc(), &box), NULLREGION);
    // A null region removes the clip, so the next check starts without one.
    SelectClipRgn(dc(), nullptr);
    // Excluding from no clip starts from the whole surface.
    EXPECT_EQ(ExcludeClipRect(dc(), 0, 0, 16, 8), SIMPLEREGION);
    EXPECT_EQ(GetClipBox(dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.top, 8);
    SelectClipRgn(dc(), nullptr);
}

TEST_F(GdiCallsTest, ScrollDcMovesPixelsAndAnswersTheUncoveredPart) {
    SetPixel(dc(), 2, 2, kCallsRed);
    // Starts empty; ScrollDC replaces its contents, but the handle has to exist beforehand.
    HRGN uncovered = Own(CreateRectRgn(0, 0, 0, 0));
    RECT update;
    const RECT scroll{0, 0, 8, 8};
    // Moves the content 3 right and 1 down, so the pixel at (2, 2) arrives at (5, 3).
    ASSERT_TRUE(ScrollDC(dc(), 3, 1, &scroll, &scroll, uncovered, &update));
    EXPECT_EQ(canvas_->At(5, 3), kCallsRed);
    EXPECT_EQ(canvas_->At(2, 2), kCallsRed);  // uncovered pixels keep what they had
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    // The uncovered part is an L, a strip along the top and one down the left side. The rectangle
    // is its bounding box, which here is the whole scrolled area.
    EXPECT_EQ(update.right, 8);
    EXPECT_EQ(update.bottom, 8);
    // Builds the L by hand: the top row, 8 wide, joined with columns 0 to 2 of the rows below it.
    HRGN expected = Own(CreateRectRgn(0, 0, 8, 1));
    HRGN side = Own(CreateRectRgn(0, 1, 3, 8));
    CombineRgn(expected, expected, side, RGN_OR);
    EXPECT_TRUE(EqualRgn(uncovered, expected));
    // Pixels from outside the scrolled rectangle do not come in.
    SetPixel(dc(), 9, 9, kCallsRed);
    const RECT small{4, 4, 12, 12};
    // The pixel at (9, 9) moves by -4 both ways to (5, 5). Both outputs may be null when the
    // caller does not need the uncovered part.
    ASSERT_TRUE(ScrollDC(dc(), -4, -4, &small, &small, nullptr, nullptr));
    EXPECT_EQ(canvas_->At(5, 5), kCallsRed);
    EXPECT_EQ(canvas_->At(5, 3), kCallsRed);  // outside the rectangle: untouched
}

TEST_F(GdiCallsTest, CreateBitmapReadsWordAlignedRows) {
    // Two rows of 3 pixels: each row is one word (2 bytes); bit 1 is white.
    const BYTE mono[4] = {0xA0, 0x00, 0x40, 0xFF};
    HBITMAP bitmap = Own(CreateBitmap(3, 2, 1, 1, mono));
    BITMAP info;
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // Three bits fit in one byte, but rows are rounded up to a full word.
    EXPECT_EQ(info.bmWidthBytes, 2);
    const WinTestSurface s = WinTestReadSurface(bitmap);
    EXPECT_EQ(s.At(0, 0), kCallsWhite);
    EXPECT_EQ(s.At(1, 0), kCallsBlack);
    EXPECT_EQ(s.At(2, 0), kCallsWhite);
    EXPECT_EQ(s.At(1, 1), kCallsWhite);
    EXPECT_EQ(s.At(0, 1), kCallsBlack);
    // 24 bits: blue, green, red, rows padded to words.
    const BYTE colour[8] = {0, 0, 255, 0x11, 0, 255, 0, 0x22};
    HBITMAP deep = Own(CreateBitmap(1, 2, 1, 24, colour));
    EXPECT_EQ(WinTestReadSurface(deep).At(0, 0), kCallsRed);
    EXPECT_EQ(WinTestReadSurface(deep).At(0, 1), RGB(0, 255, 0));
    // Refused for its two planes; the next one is refused for 3 bits per pixel.
    EXPECT_EQ(CreateBitmap(2, 2, 2, 1, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 3, nullptr), nullptr);

    // A monochrome pattern brush paints black bits in the text colour and
    // white ones in the background colour.
    HBRUSH brush = Own(CreatePatternBrush(bitmap));
    SetTextColor(dc(), kCallsRed);
    SetBkColor(dc(), RGB(0, 0, 255));
    // Covers the first row of the pattern, white, black, white, so it paints blue, red, blue.
    const RECT cell{0, 0, 3, 1};
    FillRect(dc(), &cell, brush);
    EXPECT_EQ(canvas_->At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas_->At(1, 0), kCallsRed);
    SetTextColor(dc(), kCallsBlack);
    SetBkColor(dc(), kCallsWhite);
}

// A 2 x 2 bottom-up DIB: bottom row red, blue; top row green, white.
struct SmallDib {
    // The header and colour table come in the order BITMAPINFO has them, which is what lets the
    // tests cast this structure to it.
    BITMAPINFOHEADER header;
    RGBQUAD table[4];
    // A row of two 8-bit pixels is padded to 4 bytes, so two rows take 8.
    BYTE bits[8];
};

SmallDib MakeSmallDib() {
    // Zeroing matters: fields not set below, such as the compression, then mean plain uncompressed
    // rows.
    SmallDib dib{};
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.header.biWidth = 2;
    dib.header.biHeight = 2;
    dib.header.biPlanes = 1;
    dib.header.biBitCount = 8;
    // Must match the size of the table. Left at 0 it would mean the full 256 colours of an 8-bit
    // DIB, more than the structure holds.
    dib.header.biClrUsed = 4;
    const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 255)};
    for (int i = 0; i < 4; ++i) {
        dib.table[i].rgbRed = GetRValue(colours[i]);
        dib.table[i].rgbGreen = GetGValue(colours[i]);
        dib.table[i].rgbBlue = GetBValue(colours[i]);
    }
    // Indexes into the table, bottom row first: 0 and 1 are red and blue, 2 and 3 are green and
    // white. The zeros after them are row padding.
    const BYTE rows[8] = {0, 1, 0, 0, 2, 3, 0, 0};
    std::memcpy(dib.bits, rows, sizeof rows);
    return dib;
}

TEST_F(GdiCallsTest, StretchDibitsScalesUprightAndMirrors) {
    SmallDib dib = MakeSmallDib();
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&dib);
    // Each source pixel becomes a 2 x 2 block, which is why red is counted 4 times. The result is
    // the number of source rows, 2, not of drawn ones.
    EXPECT_EQ(StretchDIBits(dc(), 0, 0, 4, 4, 0, 0, 2, 2, dib.bits, info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(canvas_->At(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(canvas_->At(3, 1), kCallsWhite);
    EXPECT_EQ(canvas_->At(1, 3), kCallsRed);
    EXPECT_EQ(canvas_->At(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(canvas_->Count(kCallsRed), 4);
    // Mirrored source heights flip; one row from the bottom (sourceY counts from it).
    StretchDIBits(dc(), 0, 0, 2, 2, 0, 2, 2, -2, dib.bits, info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas_->At(0, 0), kCallsRed);
    EXPECT_EQ(canvas_->At(0, 1), RGB(0, 255, 0));
    // Source row 1, counted from the bottom, is the upper row of this DIB, and its first pixel is
    // green.
    StretchDIBits(dc(), 8, 0, 2, 1, 0, 1, 2, 1, dib.bits, info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(canvas_->At(8, 0), RGB(0, 255, 0));
    EXPECT_EQ(StretchDIBits(dc(), 0, 0, 2, 2, 0, 0, 2, 2, nullptr, info, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST_F(GdiCallsTest, PaletteIndexTablesAndGetDibitsRoundTrip) {
    // DIB_PAL_COLORS: the table holds indices into the selected palette.
    struct {
        BITMAPINFOHEADER header;
        WORD table[2];
        BYTE bits[4];
    } indexed{};
    indexed.header.biSize = sizeof(BITMAPINFOHEADER);
    indexed.header.biWidth = 2;
    indexed.header.biHeight = 1;
    indexed.header.biPlanes = 1;
    indexed.header.biBitCount = 1;
    indexed.header.biClrUsed = 2;
    indexed.table[0] = 0;   // black
    indexed.table[1] = 19;  // white, the last static colour
    // The top two bits are 01: the left pixel uses table entry 0 and the right one entry 1, which
    // lead to palette entries 0 and 19.
    indexed.bits[0] = 0x40;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(&indexed);
    // The table holds 16-bit indexes here; with DIB_RGB_COLORS the same bytes would be read as
    // colours.
    ASSERT_EQ(SetDIBitsToDevice(dc(), 0, 0, 2, 1, 0, 0, 0, 1, indexed.bits, info, DIB_PAL_COLORS), 1);
    EXPECT_EQ(canvas_->At(0, 0), kCallsBlack);
    EXPECT_EQ(canvas_->At(1, 0), kCallsWhite);

    // GetDIBits: the header first, then 24-bit rows bottom-up.
    SetPixel(dc(), 0, 15, kCallsRed);
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer the call fills in the header and copies no pixels.
    EXPECT_EQ(GetDIBits(dc(), canvas_->bitmap, 0, 16, nullptr, &query, DIB_RGB_COLORS), 16);
    EXPECT_EQ(query.bmiHeader.biWidth, 16);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    // Asks for another depth than the bitmap has, so the next call must convert from 32 to 24
    // bits.
    query.bmiHeader.biBitCount = 24;
    // A row is 16 x 3 = 48 bytes, already a multiple of 4, so there is no padding to add.
    std::vector<BYTE> rows(48 * 16);
    EXPECT_EQ(GetDIBits(dc(), canvas_->bitmap, 0, 16, rows.data(), &query, DIB_RGB_COLORS), 16);
    EXPECT_EQ(rows[0], 0);  // blue of the bottom-left pixel (red)
    EXPECT_EQ(rows[2], 255);
    // Row 15 of the buffer is the top of the picture, where the indexed DIB above left a black and
    // then a white pixel.
    EXPECT_EQ(rows[48 * 15 + 0], 0);  // top-left, black
    EXPECT_EQ(rows[48 * 15 + 3], 255);  // top row, white
    // A short read: two rows from row 14.
    EXPECT_EQ(GetDIBits(dc(), canvas_->bitmap, 14, 5, rows.data(), &query, DIB_RGB_COLORS), 2);
    // And back: a DIB of what was read draws the same pixels.
    std::vector<BYTE> all(48 * 16);
    GetDIBits(dc(), canvas_->bitmap, 0, 16, all.data(), &query, DIB_RGB_COLORS);
    const WinTestSurface before = canvas_->Read();
    canvas_->Clear();
    SetDIBitsToDevice(dc(), 0, 0, 16, 16, 0, 0, 0, 16, all.data(), &query, DIB_RGB_COLORS);
    EXPECT_EQ(canvas_->Read().pixels, before.pixels);
}

TEST_F(GdiCallsTest, DibSectionBitsAndDrawingMeet) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = -2;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Set by CreateDIBSection to the bitmap's own memory, which goes away with the bitmap and is
    // not freed here.
    void* bits = nullptr;
    HBITMAP section = Own(CreateDIBSection(dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_NE(bits, nullptr);
    auto* pixels = static_cast<BYTE*>(bits);
    HDC memory = CreateCompatibleDC(dc());
    HGDIOBJ old = SelectObject(memory, section);
    // Four bytes per pixel in the order blue, green, red: pixel 1 starts at byte 4, and its red is
    // at 4 + 2.
    pixels[4 * 1 + 2] = 255;  // pixel (1, 0) red, written by the caller
    EXPECT_EQ(GetPixel(memory, 1, 0), kCallsRed);
    SetPixel(memory, 3, 1, RGB(0, 0, 255));
    // Drawing may be held back, so it has to be flushed before the bytes are read directly.
    ASSERT_TRUE(GdiFlush());
    // A row is 4 x 4 = 16 bytes, so (3, 1) starts at 16 + 12, and blue is its first byte.
    EXPECT_EQ(pixels[16 + 12], 255);  // blue byte of (3, 1)
    EXPECT_EQ(pixels[4 * 1 + 2], 255);
    BITMAP record;
    ASSERT_EQ(GetObjectA(section, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.bmBits, bits);
    EXPECT_EQ(record.bmBitsPixel, 32);
    // The section must leave the DC before either is deleted, and the DC has to be deleted here
    // because the canvas does not know of it.
    SelectObject(memory, old);
    DeleteDC(memory);
}

TEST_F(GdiCallsTest, SystemColoursFollowTheStandardSchemeAndCanChange) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), 0x808080u);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), 0xFFFFFFu);
    // The values are COLORREFs with blue in the highest byte, so 0x800000 is a dark blue and not a
    // dark red.
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0x800000u);
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), 0xE1FFFFu);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
    // An unknown index gives 0, which is also black; the null brush on the next line is the
    // clearer sign of a bad index.
    EXPECT_EQ(GetSysColor(99), 0u);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    // Not passed to Own, because the system keeps this brush.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    EXPECT_TRUE(DeleteObject(face));  // stock-like: it stays
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    WinTestSetSysColor(COLOR_BTNFACE, kCallsRed);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), kCallsRed);
    const RECT r{0, 0, 2, 2};
    // The brush was fetched before the change but paints the new colour, so it follows the system
    // colour instead of keeping a copy.
    FillRect(dc(), &r, face);
    EXPECT_EQ(canvas_->Count(kCallsRed), 4);
    // System colours outlive the test, and others here count on the standard button face.
    WinTestResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
}

TEST_F(GdiCallsTest, DrawEdgeUsesTheButtonColours) {
    RECT r{0, 0, 6, 5};
    // The edge is two pixels thick, and BF_ADJUST shrinks the rectangle by that on each side: left
    // becomes 0 + 2 and bottom 5 - 2 = 3.
    ASSERT_TRUE(DrawEdge(dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 3);
    EXPECT_EQ(canvas_->At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas_->At(5, 0), GetSysColor(COLOR_BTNHIGHLIGHT));  // top-right goes with the bottom-right side
    EXPECT_EQ(canvas_->At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    // The inner line on the lower right: x = 6 - 2 and y = 5 - 2.
    EXPECT_EQ(canvas_->At(4, 3), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas_->At(2, 2), GetSysColor(COLOR_BTNFACE));
    RECT raised{8, 8, 14, 14};
    DrawEdge(dc(), &raised, EDGE_RAISED, BF_RECT);
    // Raised edges put the light colours at the top left, outer line first, and the dark ones at
    // the bottom right, where 13 is the outer line and 12 the inner.
    EXPECT_EQ(canvas_->At(8, 8), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas_->At(9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(canvas_->At(13, 13), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(canvas_->At(12, 12), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas_->At(10, 10), kCallsWhite);  // no BF_MIDDLE
}

TEST_F(GdiCallsTest, NearestColourIsWhatTheDcStores) {
    // The canvas stores 32 bits per pixel, so a colour comes back unchanged.
    EXPECT_EQ(GetNearestColor(dc(), RGB(10, 20, 30)), RGB(10, 20, 30));
    HBITMAP mono = Own(CreateBitmap(2, 2, 1, 1, nullptr));
    HDC memory = CreateCompatibleDC(dc());
    HGDIOBJ old = SelectObject(memory, mono);
    // The 1-bit bitmap can store just black and white: the light grey goes to white and the dark
    // one to black.
    EXPECT_EQ(GetNearestColor(memory, RGB(200, 200, 200)), kCallsWhite);
    EXPECT_EQ(GetNearestColor(memory, RGB(20, 20, 20)), kCallsBlack);
    SelectObject(memory, old);
    DeleteDC(memory);
}

}  // namespace
