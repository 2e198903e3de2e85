/*
 * Drives RWinPort over a memory surface and checks it three ways: by reading pixels back, by
 * asking GDI which objects the context holds, and by comparing counts of GDI objects before and
 * after a call. PortBed builds a fresh port for a test and shuts the layer down afterwards, so pen
 * and port counts start afresh. Rectangles are written top, left, bottom, right, while At and
 * InkIn take x before y, so coordinates change places between a drawing call and its check. Colour
 * channels have 16 bits, of which the high byte reaches the pixel.
 */
#include <cmath>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/rstring.h"
#include "core/memory_stream.h"
#include "framework/platform/image.h"
#include "framework/platform/polygon.h"
#include "framework/platform/text_style.h"
#include "platform/win32/tests/port_support.h"

namespace win32_test {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Angles go to the port as 16.16 fixed point: M_PI / 2 times 65536 rounds to 102944. lround rounds
// halves away from zero, so an angle and its negative give values that differ in sign alone.
RFixed Radians(double angle) { return RFixed(static_cast<std::int32_t>(std::lround(angle * 65536.0))); }

class WinPort : public PortBed {};

TEST_F(WinPort, ANewPortStartsWithTheSystemFontABlackBrushAndTheCopyingPen) {
    EXPECT_EQ(port_->CurrentFont(), SystemFont());
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), SystemFont());
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), port_->CurrentBrush());
    EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);
    EXPECT_EQ(port_->PenMode(), 4u);
    EXPECT_EQ(port_->PenStyle(), 0u);
    EXPECT_EQ(port_->PenWidth(), 1);
    EXPECT_EQ(LivePortCount(), 1);

    // Without a context the port joins the list and draws nothing.
    std::unique_ptr<RPort> bare(NewWinPlatformPort());
    // Creating a port is enough to be counted, with or without a context, and deleting it takes it
    // off the count again.
    EXPECT_EQ(LivePortCount(), 2);
    EXPECT_EQ(static_cast<RWinPort*>(bare.get())->DC(), nullptr);
    // Neither call may raise here: the fill is dropped and the text measures 0.
    bare->FillRectColor(RRect16{0, 0, 10, 10}, 0, 0, 0);
    EXPECT_EQ(bare->TextWidth(RString255("abc")), 0);
    bare.reset();
    EXPECT_EQ(LivePortCount(), 1);
}

TEST_F(WinPort, DeletingAPortGivesTheContextItsOwnBrushBack) {
    HGDIOBJ before = GetCurrentObject(dc_, OBJ_BRUSH);
    delete port_;
    port_ = nullptr;
    // The canvas context already had its brush replaced in SetUp, so a fresh context is needed to
    // see which brush was there before a port touched it.
    HDC other = CreateCompatibleDC(screen_);
    HGDIOBJ original = GetCurrentObject(other, OBJ_BRUSH);
    RWinPort* second = new RWinPort(other);
    EXPECT_NE(GetCurrentObject(other, OBJ_BRUSH), original);
    // The port has to go before DeleteDC, because its destructor selects the original brush back
    // into the context.
    delete second;
    EXPECT_EQ(GetCurrentObject(other, OBJ_BRUSH), original);
    DeleteDC(other);
    EXPECT_NE(before, nullptr);
}

TEST_F(WinPort, FillRectColorUsesStockBrushesForBlackAndWhiteAndOneBrushOtherwise) {
    struct Case {
        std::uint16_t level;
        long created;
        COLORREF pixel;
    } cases[] = {{0, 0, kBlack}, {0xFFFF, 0, kWhite}, {0xFF00, 1, kWhite}, {0x8000, 1, RGB(128, 128, 128)}};
    for (const Case& c : cases) {
        Clear(RGB(10, 20, 30));
        const WinTestGdiCounts before = WinTestGetGdiCounts();
        port_->FillRectColor(RRect16{5, 5, 15, 25}, c.level, c.level, c.level);
        const WinTestGdiCounts after = WinTestGetGdiCounts();
        EXPECT_EQ(after.objectsCreated - before.objectsCreated, c.created) << c.level;
        // A brush made for the fill must be deleted within the same call, so the live count is
        // level again even where one was created.
        EXPECT_EQ(after.LiveObjects(), before.LiveObjects()) << c.level;
        EXPECT_EQ(At(5, 5), c.pixel) << c.level;
        EXPECT_EQ(At(24, 14), c.pixel) << c.level;
        // The rectangle is 5 to 15 down and 5 to 25 across with both ends exclusive: x 24 is its
        // last column and x 25 keeps the old background.
        EXPECT_EQ(At(25, 14), RGB(10, 20, 30)) << c.level;
    }
}

TEST_F(WinPort, PenWidthZeroDrawsOnePixelAndWidePensFrameInside) {
    port_->SetPen(4, 0, 0, 0, 0, 0);
    EXPECT_EQ(port_->PenWidth(), 1);
    port_->DrawLine(10, 5, 40, 5);
    EXPECT_EQ(At(20, 5), kBlack);
    EXPECT_EQ(At(20, 4), kWhite);
    EXPECT_EQ(At(20, 6), kWhite);

    // A pen wider than one pixel must not spill over the rectangle. With width 3 on 20 to 40 the
    // frame takes pixels 20 to 22 and, at the far side, 37 to 39, so 19 and 40 stay white.
    port_->SetPen(4, 0, 3, 0, 0, 0);
    LOGPEN pen{};
    GetObjectA(GetCurrentObject(dc_, OBJ_PEN), sizeof pen, &pen);
    EXPECT_EQ(pen.lopnStyle, static_cast<UINT>(PS_INSIDEFRAME));
    port_->OutlineRect(RRect16{20, 20, 40, 40});
    EXPECT_EQ(At(19, 19), kWhite);
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(At(22, 22), kBlack);
    EXPECT_EQ(At(23, 23), kWhite);  // the inside: the null brush
    EXPECT_EQ(At(39, 39), kBlack);
    EXPECT_EQ(At(40, 40), kWhite);
}

TEST_F(WinPort, OnePenOfADragIsCreatedOnceAndKeptUntilShutdown) {
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    // Setting the same pen again must find the cached one. Without the cache this loop would
    // create a thousand pens, as a tracking drag does when it redraws its line at each mouse move.
    for (int i = 0; i < 1000; ++i) {
        port_->SetPen(3, 0, 1, 0x1234, 0x5678, 0x9ABC);
        port_->DrawLine(0, static_cast<std::int16_t>(i % 60), 100, 30);
    }
    EXPECT_EQ(WinTestGetGdiCounts().objectsCreated - before.objectsCreated, 1);
    EXPECT_EQ(CachedPenCount(), 1);
    // The low bytes of the colour do not reach GDI, so they make no new pen.
    port_->SetPen(4, 0, 1, 0x12FF, 0x5600, 0x9A01);
    // The mode changed from 3 to 4 as well, yet the count stays at 1: the mode is set as the
    // context's raster operation and is no part of what identifies a cached pen.
    EXPECT_EQ(CachedPenCount(), 1);
    LOGPEN pen{};
    GetObjectA(GetCurrentObject(dc_, OBJ_PEN), sizeof pen, &pen);
    EXPECT_EQ(pen.lopnColor, PALETTERGB(0x12, 0x56, 0x9A));
    EXPECT_EQ(GetROP2(dc_), R2_COPYPEN);
    port_->SetPen(3, 1, 1, 0, 0, 0);
    EXPECT_EQ(GetROP2(dc_), R2_NOTXORPEN);
    // Style 1 in black differs from the first pen in both style and colour, so this one is a
    // second entry.
    EXPECT_EQ(CachedPenCount(), 2);
}

TEST_F(WinPort, TheTreeLinesSparseDotsDrawDottedAndOtherStylesAndModesRaise) {
    port_->SetPen(4, 4, 1, 0, 0, 0);
    port_->DrawLine(10, 10, 30, 10);
    // The dots are counted from the start of the line: x 10 is black, 11 white, 12 black. The end
    // point x 30 is not drawn, so the loop stops at 29.
    for (int x = 10; x < 30; ++x)
        EXPECT_EQ(At(x, 10), (x - 10) % 2 == 0 ? kBlack : kWhite) << x;

    struct Case {
        std::int16_t mode;
        std::int16_t style;
    } refused[] = {{4, 5}, {4, 3}, {4, -1}, {2, 0}, {5, 0}};
    // RTryCatch answers the code that was raised, or 0 when nothing was. Mode and style are
    // checked separately: the first three cases pair the valid mode 4 with a bad style, the last
    // two the valid style 0 with a bad mode.
    for (const Case& c : refused)
        EXPECT_EQ(RTryCatch([&] { port_->SetPen(c.mode, c.style, 1, 0, 0, 0); }), kErrGeneral)
            << c.mode << " " << c.style;
}

TEST_F(WinPort, ADottedFocusOutlineDrawnTwiceRestoresTheSurface) {
    // The outline spans rows 10 to 49 and this fill ends at row 30, so the dots cross both a
    // coloured and a white background and have to restore each.
    port_->FillRectColor(RRect16{0, 0, 30, 60}, 0x4000, 0x8000, 0xC000);
    const WinTestSurface before = WinTestReadSurface(dc_);
    // Mode 4 copies with a solid pen, but style 2 must still draw reversibly, or the second
    // outline would leave its dots behind.
    port_->SetPen(4, 2, 1, 0, 0, 0);
    port_->OutlineRect(RRect16{10, 10, 50, 50});
    EXPECT_NE(WinTestReadSurface(dc_).pixels, before.pixels);
    port_->OutlineRect(RRect16{10, 10, 50, 50});
    EXPECT_EQ(WinTestReadSurface(dc_).pixels, before.pixels);
}

TEST_F(WinPort, PixelsComeBackWithTheirBytesShiftedUp) {
    RColorRGB16 color;
    ASSERT_TRUE(port_->PixelAt(color, 3, 3));
    // A byte is moved up by 8 without filling the low half, so white reads as 0xFF00 and not
    // 0xFFFF. Code that compares a pixel read back with a full 16-bit colour has to allow for
    // this.
    EXPECT_EQ(color.red, 0xFF00);
    EXPECT_EQ(color.green, 0xFF00);
    EXPECT_EQ(color.blue, 0xFF00);
    port_->PutPixel(4, 4, RColorRGB16{0x12FF, 0x3400, 0x5678});
    ASSERT_TRUE(port_->PixelAt(color, 4, 4));
    EXPECT_EQ(color.red, 0x1200);
    EXPECT_EQ(color.green, 0x3400);
    EXPECT_EQ(color.blue, 0x5600);
    // A point outside the surface is reported through the result, not by raising.
    EXPECT_FALSE(port_->PixelAt(color, -5, 3));
}

TEST_F(WinPort, GuardedOperationsRaiseWithoutAContextAndTheOthersDoNothing) {
    // The unique_ptr deletes this port at the end of the test body, before TearDown shuts the
    // layer down, so the shutdown does not find it in the list and delete it again.
    std::unique_ptr<RPort> bare(NewWinPlatformPort());
    const RRect16 rect{0, 0, 10, 10};
    EXPECT_EQ(RTryCatch([&] { bare->OutlineRoundedRect(rect, 3); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { bare->FillRoundedRect(rect, 1, 2, 3, 3); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { bare->FillEllipse(rect, 1, 2, 3); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { bare->DrawEllipse(rect); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { bare->DrawTextInRect(rect, RString255("a"), 0, 0); }), kErrNilPointer);
    EXPECT_EQ(RTryCatch([&] { bare->OutlineRect(rect); }), kErrNilPointer);
    // One RTryCatch covers the whole run of calls: if one of them raised, the rest would be
    // skipped and its code would come back instead of 0.
    EXPECT_EQ(RTryCatch([&] {
                  bare->SetPen(4, 0, 1, 0, 0, 0);
                  bare->DrawLine(0, 0, 5, 5);
                  bare->PaintRect(rect);
                  bare->ClearArea(rect);
                  bare->InvertArea(rect);
                  bare->GrayArea(rect);
                  bare->OutlineEllipse(rect);
                  bare->OutlineArc(rect, RFixed(0), RFixed(0));
              }),
              0);
}

TEST_F(WinPort, AreasFillAsTheirRasterOperationsSay) {
    port_->SetBrush(0, 0xFF00, 0, 0);
    port_->PaintRect(RRect16{0, 0, 10, 10});
    // The null pen's Rectangle leaves out its right and bottom edge; the
    // port asks for one more, so exactly the rectangle is covered.
    EXPECT_EQ(At(9, 9), RGB(255, 0, 0));
    EXPECT_EQ(At(10, 10), kWhite);

    port_->InvertArea(RRect16{0, 20, 10, 30});
    EXPECT_EQ(At(20, 0), kBlack);
    port_->GrayArea(RRect16{0, 40, 10, 50});
    EXPECT_EQ(At(40, 0), kWhite);  // light grey OR white stays white
    port_->FillRectColor(RRect16{20, 40, 30, 50}, 0, 0, 0);
    port_->GrayArea(RRect16{20, 40, 30, 50});
    // The grey is combined by OR: black OR 192 gives 192, which is why the area had to be
    // blackened first.
    EXPECT_EQ(At(45, 25), RGB(192, 192, 192));
    port_->FillRectColor(RRect16{0, 60, 10, 70}, 0, 0, 0);
    port_->ClearArea(RRect16{0, 60, 10, 70});
    EXPECT_EQ(At(65, 5), GetSysColor(COLOR_WINDOW));

    // Hatches in the pen colour, with the background of the context.
    port_->SetBrush(2, 0, 0, 0xFF00);
    port_->PaintRect(RRect16{40, 0, 50, 20});
    // The window is one row and one column larger than the 20 by 10 rectangle, 21 by 11 or 231
    // pixels, and the ink must lie strictly between none and all of them, since the gaps of the
    // hatch stay white.
    const int hatched = InkIn(0, 40, 21, 51);
    EXPECT_GT(hatched, 0);
    EXPECT_LT(hatched, 21 * 11);
    // Inverted rectangles draw nothing.
    Clear(kWhite);
    // One reversed axis is enough to suppress the drawing: the first rectangle is reversed both
    // ways, the second has only its bottom above its top, and the third only its right edge left
    // of its left.
    port_->PaintRect(RRect16{30, 30, 10, 10});
    port_->FillRectColor(RRect16{30, 30, 10, 50}, 0, 0, 0);
    port_->DrawEllipse(RRect16{10, 30, 30, 10});
    EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 0);
}

TEST_F(WinPort, BrushKindsAreAColourAndThreeHatchesEachReplacingTheLast) {
    // This count already includes the brush the port made at its creation, so replacing it leaves
    // the number level and ResetBrush brings it down by one.
    const WinTestGdiCounts before = WinTestGetGdiCounts();
    struct Case {
        std::int16_t kind;
        UINT style;
        UINT_PTR hatch;
    } cases[] = {{0, BS_SOLID, 0}, {1, BS_HATCHED, HS_BDIAGONAL}, {2, BS_HATCHED, HS_HORIZONTAL},
                 {3, BS_HATCHED, HS_DIAGCROSS}, {9, BS_HATCHED, HS_DIAGCROSS}};
    // Kind 9 stands for values above 3, and it gets the same diagonal cross as kind 3 and does not
    // raise.
    for (const Case& c : cases) {
        port_->SetBrush(c.kind, 0x1200, 0x3400, 0x5600);
        EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), port_->CurrentBrush());
        LOGBRUSH brush{};
        GetObjectA(port_->CurrentBrush(), sizeof brush, &brush);
        EXPECT_EQ(brush.lbStyle, c.style) << c.kind;
        EXPECT_EQ(brush.lbColor, RGB(0x12, 0x34, 0x56)) << c.kind;
        if (c.style == BS_HATCHED) {
            EXPECT_EQ(brush.lbHatch, c.hatch) << c.kind;
        }
        // The old brush went when the new one came.
        EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects()) << c.kind;
    }
    port_->ResetBrush();
    EXPECT_EQ(port_->CurrentBrush(), nullptr);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), before.LiveObjects() - 1);
}

TEST_F(WinPort, RoundedShapesAndEllipsesKeepTheirCorners) {
    port_->FillRoundedRect(RRect16{0, 0, 40, 40}, 0, 0, 0, 10);
    EXPECT_EQ(At(0, 0), kWhite);  // a corner of radius 10 is cut
    EXPECT_EQ(At(20, 20), kBlack);
    EXPECT_EQ(At(20, 0), kBlack);
    port_->FillEllipse(RRect16{0, 50, 40, 90}, 0, 0, 0);
    EXPECT_EQ(At(52, 2), kWhite);
    EXPECT_EQ(At(70, 20), kBlack);
    // DrawEllipse is a RoundRect whose corners are the whole size: an ellipse.
    Clear(kWhite);
    port_->SetBrush(0, 0, 0, 0);
    port_->DrawEllipse(RRect16{0, 0, 40, 40});
    const WinTestSurface rounded = WinTestReadSurface(dc_);
    Clear(kWhite);
    // GDI's own Ellipse runs with the pen and brush the port left selected, so a difference in the
    // surfaces can come only from the shape.
    Ellipse(dc_, 0, 0, 40, 40);
    EXPECT_EQ(WinTestReadSurface(dc_).pixels, rounded.pixels);
}

TEST_F(WinPort, ArcsRunCounterclockwiseAndANegativeArcSwapsItsEnds) {
    struct Case {
        const char* name;
        double start;
        double arc;
        bool topRight;
        bool topLeft;
        bool bottomLeft;
        // Angle 0 points right and positive angles turn towards the top. A quarter from 0
        // therefore lands top right, a negative quarter bottom right, and a half from the top runs
        // down the left side. An arc of 0 means the full ellipse, not an empty one.
        bool bottomRight;
    } cases[] = {
        {"quarter", 0, M_PI / 2, true, false, false, false},
        {"negative quarter", 0, -M_PI / 2, false, false, false, true},
        {"half from the top", M_PI / 2, M_PI, false, true, true, false},
        {"zero: the whole ellipse", 1.0, 0, true, true, true, true},
    };
    for (const Case& c : cases) {
        Clear(kWhite);
        // With 41 pixels a side the centre falls on pixel 20; the windows below cover 0 to 17 and
        // 22 to 40.
        port_->OutlineArc(RRect16{0, 0, 41, 41}, Radians(c.start), Radians(c.arc));
        // Quadrants less a margin around the axes, where the arc's ends sit.
        EXPECT_EQ(InkIn(22, 0, 41, 18) > 0, c.topRight) << c.name;
        EXPECT_EQ(InkIn(0, 0, 18, 18) > 0, c.topLeft) << c.name;
        EXPECT_EQ(InkIn(0, 22, 18, 41) > 0, c.bottomLeft) << c.name;
        EXPECT_EQ(InkIn(22, 22, 41, 41) > 0, c.bottomRight) << c.name;
    }
}

TEST_F(WinPort, PolygonsOfFewerThanTwoPointsDrawNothing) {
    RPolygon polygon(4);
    port_->FillPolygon(polygon, 0, 0, 0);
    polygon.Begin(10, 10);
    port_->FillPolygon(polygon, 0, 0, 0);
    port_->OutlinePolygon(polygon);
    port_->PaintPolygon(polygon);
    EXPECT_EQ(InkIn(0, 0, kWidth, kHeight), 0);
    // The same polygon grows to a triangle 10,10 to 40,10 to 40,40. Its long side is the diagonal
    // x = y, so 35,20 lies inside and 15,30 outside.
    polygon.AddPoint(40, 10);
    polygon.AddPoint(40, 40);
    port_->FillPolygon(polygon, 0, 0, 0);
    EXPECT_EQ(At(35, 20), kBlack);
    EXPECT_EQ(At(15, 30), kWhite);
    port_->SetPen(4, 0, 1, 0, 0, 0xFF00);
    port_->OutlinePolygon(polygon);
    EXPECT_EQ(At(40, 20), RGB(0, 0, 255));
}

TEST_F(WinPort, TextIsAlignedFittedAndShownWithOrWithoutItsAmpersands) {
    // Draws on a white canvas across its full area and answers the first and last inked columns,
    // which is how position and width are compared without knowing the font's metrics.
    auto inkOf = [&](const char* text, std::int16_t justification, std::int16_t options) {
        Clear(kWhite);
        port_->DrawTextInRect(RRect16{0, 0, kHeight, kWidth}, RString255(text), justification, options);
        return InkColumns();
    };
    const auto left = inkOf("File", 0, 2);
    const auto centre = inkOf("File", 1, 2);
    const auto right = inkOf("File", 2, 2);
    ASSERT_GE(left.first, 0);
    EXPECT_LT(left.first, 3);
    EXPECT_GT(right.second, kWidth - 4);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, kWidth / 2.0, 3);
    // Justification 3 is refused with an error, not treated as one of the neighbouring values.
    EXPECT_EQ(RTryCatch([&] { inkOf("File", 3, 0); }), kErrGeneral);

    // Without option 8 the ampersand shows; with it, it marks the accelerator.
    const auto plain = inkOf("&File", 0, 2);
    // 10 is option 8 plus option 2. The ampersand takes no width of its own here, so the ink is
    // narrower than in the plain drawing.
    const auto marked = inkOf("&File", 0, 10);
    EXPECT_GT(plain.second - plain.first, marked.second - marked.first);

    // Option 1 erases first; option 2 with 4 centres one line vertically.
    Clear(kBlack);
    port_->DrawTextInRect(RRect16{0, 0, kHeight, kWidth}, RString255("x"), 0, 1);
    EXPECT_EQ(At(kWidth - 1, kHeight - 1), kWhite);
    Clear(kWhite);
    // 6 is option 2 plus option 4; the line must keep clear of the top 15 rows.
    port_->DrawTextInRect(RRect16{0, 0, kHeight, kWidth}, RString255("x"), 0, 6);
    EXPECT_EQ(InkIn(0, 0, kWidth, 15), 0);
    EXPECT_GT(InkIn(0, 15, kWidth, 45), 0);
    // Without option 2 the text breaks at words.
    Clear(kWhite);
    port_->DrawTextInRect(RRect16{0, 0, kHeight, 40}, RString255("one two three"), 0, 0);
    // The box is only 40 pixels wide, so ink below row 20 shows that a further line was started.
    EXPECT_GT(InkIn(0, 20, 40, kHeight), 0);
}

TEST_F(WinPort, TextTooWideIsShortenedWithDots) {
    const RString255 text("A rather long label");
    RString255 fitted;
    fitted = text;
    port_->FitTextToWidth(fitted, 50, 8);
    // If the text already fitted, both drawings would match trivially, so the test stops here
    // unless the text was really shortened.
    ASSERT_NE(std::string(fitted.CStr()), text.CStr());
    Clear(kWhite);
    port_->DrawTextInRect(RRect16{0, 0, 20, 50}, fitted, 0, 2);
    const WinTestSurface expected = WinTestReadSurface(dc_);
    Clear(kWhite);
    // Justification 8 makes DrawTextInRect shorten the text itself; the result must match, pixel
    // for pixel, the text fitted beforehand and drawn left-aligned.
    port_->DrawTextInRect(RRect16{0, 0, 20, 50}, text, 8, 2);
    EXPECT_EQ(WinTestReadSurface(dc_).pixels, expected.pixels);
    EXPECT_GT(port_->TextWidth(text), port_->TextWidth(fitted));
}

TEST_F(WinPort, CopyingBetweenPortsAnswersTheFailure) {
    HDC otherDC = CreateCompatibleDC(screen_);
    HBITMAP otherBitmap = CreateCompatibleBitmap(screen_, kWidth, kHeight);
    HGDIOBJ kept = SelectObject(otherDC, otherBitmap);
    RWinPort* other = new RWinPort(otherDC);
    other->FillRectColor(RRect16{0, 0, kHeight, kWidth}, 0, 0, 0xFF00);
    EXPECT_EQ(port_->CopyPixelsFrom(*other, RRect16{10, 10, 20, 20}), 0u);
    EXPECT_EQ(At(15, 15), RGB(0, 0, 255));
    EXPECT_EQ(At(25, 15), kWhite);
    // The order of the cleanup matters: the port puts its brush back while the context lives, and
    // the bitmap must be selected out before it can be deleted.
    delete other;
    SelectObject(otherDC, kept);
    DeleteObject(otherBitmap);
    DeleteDC(otherDC);
    // The other context is gone: BitBlt fails and its error comes back.
    other = new RWinPort(otherDC);
    EXPECT_NE(port_->CopyPixelsFrom(*other, RRect16{10, 10, 20, 20}), 0u);
    delete other;
}

TEST_F(WinPort, TracingAndFloodFillingReachEveryPoint) {
    struct Trace {
        int count = 0;
        int lastH = 0;
        int lastV = 0;
    } trace;
    // The callback keeps no state of its own; the counter travels through the data pointer and has
    // to outlive the TraceLine call.
    RTraceLineCallback callback;
    callback.data = &trace;
    callback.function = [](std::int16_t h, std::int16_t v, void* data) {
        auto* t = static_cast<Trace*>(data);
        ++t->count;
        t->lastH = h;
        t->lastV = v;
    };
    port_->TraceLine(0, 0, 10, 5, callback);
    // The longer axis sets the number of points: h runs from 0 to 9, and the end point 10,5 is not
    // reported.
    EXPECT_EQ(trace.count, 10);
    EXPECT_EQ(trace.lastH, 9);

    port_->SetPen(4, 0, 1, 0, 0, 0);
    port_->OutlineRect(RRect16{10, 10, 30, 30});
    // The first colour is the one to be replaced, the second the one to fill with. The black
    // outline is not white, so it stops the spread before it reaches 5,5.
    EXPECT_TRUE(port_->FillAreaAt(20, 20, RColorRGB16{0xFF00, 0xFF00, 0xFF00}, RColorRGB16{0xFF00, 0, 0}));
    EXPECT_EQ(At(20, 20), RGB(255, 0, 0));
    EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(WinPort, ALineRecordingPlaysThroughTheGdiPen) {
    RMemoryStream stream;
    // 0xFF00 does not fit a signed 16-bit value, and braces forbid the narrowing, hence the cast;
    // the bits stay the same.
    const std::int16_t recording[] = {0, 0, 0, static_cast<std::int16_t>(0xFF00), 4, 0, 30, 50, 30, -1};
    stream.Write(recording, sizeof recording);
    port_->PlayLineRecording(stream);
    EXPECT_EQ(At(20, 30), RGB(0, 0, 255));
}

TEST_F(WinPort, AttachingAnImageAnswersThePreviousOneAndDetachingGivesTheOwnContextBack) {
    RImage first;
    RImage second;
    // Chosen before an image is attached, this font must be back in the port's own context after
    // the detach, where it shows up as the bold system font.
    port_->SetFont(RTextStyle("A", 9, 1));
    EXPECT_EQ(port_->AttachImage(&first, 3, 4), nullptr);
    EXPECT_TRUE(port_->HasImage());
    // The brush the port found in its own context goes back into it.
    EXPECT_NE(GetCurrentObject(dc_, OBJ_BRUSH), port_->CurrentBrush());
    EXPECT_EQ(port_->AttachImage(&second, 0, 0), &first);
    // Attaching null is how an image is detached. It happens before the two local images are
    // destroyed, so the port does not keep a pointer to them.
    EXPECT_EQ(port_->AttachImage(nullptr, 0, 0), &second);
    EXPECT_FALSE(port_->HasImage());
    EXPECT_EQ(port_->DC(), dc_);
    EXPECT_EQ(GetCurrentObject(dc_, OBJ_FONT), SystemFontBold());
    EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);
    port_->FillRectColor(RRect16{0, 0, 5, 5}, 0, 0, 0);
    EXPECT_EQ(At(2, 2), kBlack);
}

TEST_F(WinPort, TheScreenPortIsOneAndShutdownLeavesNoObjectBehind) {
    // The layer that SetUp built is torn down first, so the starting count holds none of its
    // fonts, brushes or ports and can be compared with the count after the second shutdown.
    win32::ShutdownPortLayer();
    port_ = nullptr;
    const WinTestGdiCounts start = WinTestGetGdiCounts();
    InitSystemFonts();
    RPort* screen = WinScreenPort();
    EXPECT_EQ(WinScreenPort(), screen);
    EXPECT_NE(static_cast<RWinPort*>(screen)->DC(), nullptr);
    screen->SetPen(4, 1, 2, 0, 0, 0);
    std::unique_ptr<RPort> window(NewWindowPort(dc_));
    window->SetPen(4, 0, 5, 0xFF00, 0, 0);
    window->SetBrush(1, 0, 0, 0);
    window.release();  // the shutdown deletes it with the others
    // The result is dropped on purpose: the port list still holds the port, and the shutdown has
    // to find and delete it there.
    NewWinPlatformPort();
    EXPECT_EQ(LivePortCount(), 3);
    win32::ShutdownPortLayer();
    EXPECT_EQ(LivePortCount(), 0);
    EXPECT_EQ(CachedPenCount(), 0);
    EXPECT_EQ(WinTestGetGdiCounts().LiveObjects(), start.LiveObjects());
    // A screen port made after the shutdown is a new one.
    InitSystemFonts();
    EXPECT_NE(WinScreenPort(), nullptr);
}

}  // namespace
}  // namespace win32_test
