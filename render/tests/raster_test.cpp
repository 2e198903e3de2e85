/*
 * Draws small shapes into bitmap ports and compares the result, pixel by pixel, with masks worked
 * out by hand or with a second drawing made another way. Drawing goes through the current port, so
 * PushCanvas or PushBitmapPort comes first, and tests that need several canvases restore the port
 * state between them. The clip, opacity level, fill rule, brush and pen are shared state that a
 * test sets before it draws. Failures show up as recorded alerts or raised error codes. The blit
 * tests add a source bitmap beside the canvas, and the reduction tests work in place on bitmaps of
 * their own.
 */
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "render/clip.h"
#include "drawing/geom/device_range.h"
#include "render/packed_dib.h"
#include "render/tests/render_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// The helpers take nested point lists and flatten them into the point and count arrays that the
// polygon calls expect. Fill passes its polygons as given, so callers close them with Closed,
// while ClipToPolygon closes them itself.
class RasterTest : public RenderTest {
protected:
    // Fills a polygon set through the switchable primitive.
    void Fill(std::vector<std::vector<POINT>> polygons) {
        // One run of points for all polygons, with one count each: two closed squares give 10
        // points and the counts 5, 5. A wrong count would shift the start of each later polygon.
        std::vector<POINT> points;
        std::vector<INT> counts;
        for (auto& p : polygons) {
            points.insert(points.end(), p.begin(), p.end());
            counts.push_back(static_cast<INT>(p.size()));
        }
        xPolyPolygon(nullptr, points.data(), counts.data(), static_cast<int>(counts.size()));
    }
    // Repeats the first point at the end, so the list must not be empty. The parameter is a copy
    // and the caller's list stays open.
    static std::vector<POINT> Closed(std::vector<POINT> p) {
        p.push_back(p.front());
        return p;
    }
    void Line(int x0, int y0, int x1, int y1) {
        xMoveTo(nullptr, x0, y0, nullptr);
        xLineTo(nullptr, x1, y1);
    }
    // The span words of the current bitmap.
    static std::vector<std::uint16_t> Spans() { return {Bmp().spans, Bmp().spans + Bmp().spanCount}; }
    // Right and bottom are exclusive: a clip of the rows 10 to 19 has top 10 and bottom 20.
    static void ExpectClip(LONG l, LONG t, LONG r, LONG b) {
        EXPECT_EQ(Bmp().clip.left, l);
        EXPECT_EQ(Bmp().clip.top, t);
        EXPECT_EQ(Bmp().clip.right, r);
        EXPECT_EQ(Bmp().clip.bottom, b);
    }
    // Takes open polygons, so a triangle is passed on with a count of 4. An already closed list
    // would get its first point a second time.
    static void ClipToPolygon(std::vector<std::vector<POINT>> polygons, bool winding = false) {
        std::vector<POINT> points;
        std::vector<INT> counts;
        for (auto& p : polygons) {
            p.push_back(p.front());
            points.insert(points.end(), p.begin(), p.end());
            counts.push_back(static_cast<INT>(p.size()));
        }
        ClipToPolygons(static_cast<int>(counts.size()), counts.data(), points.data(), winding, nullptr);
    }
};

// Set on the left word of the last pair of a row. {0, 4, 6 | L, 9} is one row that shows columns 0
// to 3 and 6 to 8; the word after it begins the next row.
constexpr std::uint16_t L = kLastPairBit;

// ---- Scan converter ------------------------------------------------------------

TEST_F(RasterTest, ASquareFillsItsSixteenPixels) {
    PushCanvas(6, 6);
    // Left open on purpose: xPolygon must join the last point to the first. Column 4 and row 4
    // stay white because the right and bottom edges are exclusive.
    const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    EXPECT_TRUE(xPolygon(nullptr, square, 4));
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"####..", "####..", "####..", "####..", "......", "......"}));
}

TEST_F(RasterTest, AFlatEdgeLagsAsItsStepsSay) {
    // The edge (0, 0)-(10, 3) stands at x = 0, 2 and 5 on rows 0, 1 and 2.
    PushCanvas(11, 4);
    Fill({Closed({{0, 0}, {10, 3}, {0, 3}})});
    // The exact edge is at 3.33 and 6.67 on rows 1 and 2, so rounding it would fill more than the
    // 2 and 5 pixels expected here. Row 0 is empty because both edges stand at 0.
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"...........", "##.........", "#####......", "..........."}));
}

TEST_F(RasterTest, TriangleRowsFromApexToBase) {
    PushCanvas(30, 22);
    Fill({Closed({{15, 10}, {25, 20}, {5, 20}})});
    const Rows mask = MaskOf(Bmp(), kBlack);
    // Both edges stand at x = 15 on the apex row, which leaves a span of no width.
    EXPECT_EQ(mask[10].find('#'), std::string::npos);
    for (int y = 11; y < 20; ++y) EXPECT_NE(mask[y].find('#'), std::string::npos) << y;
    EXPECT_EQ(mask[20].find('#'), std::string::npos);
    // Nine rows below the apex the edges stand at 15 - 9 = 6 and 15 + 9 = 24, hence 18 pixels from
    // column 6. Row 20, the base, is exclusive.
    EXPECT_EQ(mask[19], std::string(6, '.') + std::string(18, '#') + std::string(6, '.'));
}

// Rule 0 counts crossings, so the inner square is a hole in either direction. Rule 1 sums
// directions: the same direction gives 2 inside the inner square and fills it, the opposite one
// gives 0 and leaves the hole.
TEST_F(RasterTest, FillRulesAcrossNestedPolygons) {
    const std::vector<POINT> outer = Closed({{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    const std::vector<POINT> same = Closed({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    const std::vector<POINT> opposite = Closed({{2, 2}, {2, 4}, {4, 4}, {4, 2}});
    const Rows hole{"######", "######", "##..##", "##..##", "######", "######"};
    const Rows solid(6, "######");
    struct Case {
        int rule;
        std::vector<POINT> inner;
        Rows expected;
    };
    for (const Case& c : {Case{0, same, hole}, Case{0, opposite, hole}, Case{1, same, solid}, Case{1, opposite, hole}}) {
        PushCanvas(6, 6);
        gFillRule = c.rule;
        Fill({outer, c.inner});
        EXPECT_EQ(MaskOf(Bmp(), kBlack), c.expected) << c.rule;
        // Puts the port state back so that the next case starts with its own white canvas instead
        // of piling canvases up.
        RestorePortState(PortState{-1, -1, 0});
    }
}

TEST_F(RasterTest, PolygonsOfTwoPointsAddNothing) {
    PushCanvas(4, 4);
    // The first polygon is skipped, but its two points still have to be stepped over, or the
    // square would start at the wrong point.
    Fill({{{0, 0}, {3, 3}}, Closed({{0, 0}, {2, 0}, {2, 2}, {0, 2}})});
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"##..", "##..", "....", "...."}));
    // Unlike ClipToPolygons, which reports a polygon of two points, filling passes over it
    // silently.
    EXPECT_EQ(Alerts().size(), 0u);
}

// Fills the same shape twice: moved down by 300 on a bitmap of 312 rows, and in place on one of
// 12. The last 12 rows of the first must equal the second, so an edge that enters from above must
// not be restarted at the clip with a different rounding.
TEST_F(RasterTest, RowsAboveTheClipAreSteppedAsIfTheBitmapWereTaller) {
    const std::vector<POINT> shape = Closed({{-40, -300}, {37, 9}, {3, 12}, {-9, 5}});
    PushCanvas(20, 312);
    Fill({[&] {
        std::vector<POINT> moved = shape;
        for (POINT& p : moved) p.y += 300;
        return moved;
    }()});
    const Rows tall = MaskOf(Bmp(), kBlack);
    RestorePortState(PortState{-1, -1, 0});
    PushCanvas(20, 12);
    Fill({shape});
    EXPECT_EQ(MaskOf(Bmp(), kBlack), Rows(tall.begin() + 300, tall.end()));
    // Guards against a match of two empty drawings.
    EXPECT_GT(CountPixels(Bmp(), kBlack), 60);
}

TEST_F(RasterTest, FarDeviceCoordinatesFillCorrectly) {
    // Corners at -far and far lie 2 * far apart, so the differences along an edge are twice as
    // large as any coordinate.
    const LONG far = kDeviceCoordinateLimit;
    PushCanvas(8, 8);
    // A triangle whose edges cross the bitmap from the ends of the range.
    Fill({Closed({{-far, -far}, {far, -far}, {-far, far}})});
    // Inside: x + y < 0 up to the edge's own stepping; the bitmap lies beside
    // the long edge x + y = 0, so only its top-left corner pixel is inside.
    EXPECT_EQ(MaskOf(Bmp(), kBlack)[0], "........");
    RestorePortState(PortState{-1, -1, 0});
    PushCanvas(8, 8);
    Fill({Closed({{-far, -far}, {far, -far}, {far, far}, {-far, far}})});
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 64);
    RestorePortState(PortState{-1, -1, 0});
    PushCanvas(8, 8);
    // Both sides lie far outside the bitmap, so each row is cut to its full width; rows 2 to 4 are
    // filled and row 5 is exclusive.
    Fill({Closed({{-far, 2}, {far, 2}, {far, 5}, {-far, 5}})});
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"........", "........", "########", "########", "########", "........",
                                         "........", "........"}));
}

TEST_F(RasterTest, MoreVerticesThanSixteenBitsCanCount) {
    // A 40,001-point zigzag along the top of a 4 x 3 block.
    std::vector<POINT> zigzag;
    // x is 0 for the first 10,000 points, then 1, 2 and 3, and 4 for the last one, while y
    // switches between 0 and 1. With the points added below, the count passes 32,767, the most a
    // signed 16-bit number holds.
    for (int i = 0; i <= 40000; ++i) zigzag.push_back({i / 10000, i % 2 == 0 ? 0 : 1});
    zigzag.push_back({4, 3});
    zigzag.push_back({0, 3});
    PushCanvas(6, 4);
    Fill({Closed(zigzag)});
    // Row 0 is empty because its edges pair off at equal x: 9,999 zigzag edges and the left side
    // at 0, 10,000 edges at each of 1, 2 and 3, and two at 4. Below it only the sides at 0 and 4
    // remain.
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"......", "####..", "####..", "......"}));
}

TEST_F(RasterTest, NothingIsPaintedAtFullTransparencyOrWithoutABrush) {
    PushCanvas(4, 4);
    SetOpacityLevel(0.0f);
    // The level runs against the opacity in 256 steps: opacity 0 gives 256, 0.5 gives 128 and 1
    // gives 0.
    EXPECT_EQ(TransparencyLevel(), 256);
    Fill({Closed({{0, 0}, {4, 0}, {4, 4}, {0, 4}})});
    Line(0, 0, 3, 3);
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 0);
    SetOpacityLevel(0.5f);
    EXPECT_EQ(TransparencyLevel(), 128);
    SetOpacityLevel(1.0f);
    EXPECT_EQ(TransparencyLevel(), 0);
    PushBrush(nullptr);
    PushPen(nullptr);
    Fill({Closed({{0, 0}, {4, 0}, {4, 4}, {0, 4}})});
    xBmpRectangle(nullptr, 0, 0, 2, 2);
    Line(0, 0, 3, 3);
    // One alert each for the fill, the rectangle and the line, in that order. The list is compared
    // whole, so it also shows that the drawing at full transparency raised no alert.
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"Null Brush", "Null Brush", "Null Pen"}));
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 0);
}

TEST_F(RasterTest, PrimitivesAnswerZeroOffBitmapPorts) {
    const POINT p[] = {{0, 0}, {1, 1}, {0, 1}};
    const INT n[] = {3};
    // No bitmap port has been pushed. Moving still succeeds and stores the position, since it
    // touches no pixels; the calls that would paint return zero.
    EXPECT_TRUE(xBmpMoveTo(nullptr, 3, 4, nullptr));
    EXPECT_EQ(xBmpCurrentPosition(), (DevicePoint{3, 4}));
    EXPECT_FALSE(xBmpLineTo(nullptr, 1, 1));
    EXPECT_FALSE(xBmpPolygon(nullptr, p, 3));
    EXPECT_FALSE(xBmpPolyline(nullptr, p, 3));
    EXPECT_FALSE(xBmpPolyPolygon(nullptr, p, n, 1));
    EXPECT_FALSE(xBmpRectangle(nullptr, 0, 0, 1, 1));
}

// ---- Lines -------------------------------------------------------------------------

TEST_F(RasterTest, LinePixelsOfTheExamples) {
    struct Case {
        int x0, y0, x1, y1;
        Rows expected;
    };
    const Case cases[] = {
        {0, 0, 7, 3, {"##......", "..##....", "....##..", "......##"}},
        {0, 0, 4, 4, {"#.......", ".#......", "..#.....", "...#....", "....#..."}},
        {5, 2, 0, 2, {"........", "........", "######.."}},
        {3, 3, 3, 3, {"........", "........", "........", "...#...."}},
        {0, 0, 3, 7, {"#.......", "#.......", ".#......", ".#......", "..#.....", "..#.....", "...#....", "...#...."}},
    };
    for (const Case& c : cases) {
        // Each line is drawn from both ends and must cover the same pixels, so ties between two
        // rows or columns may not depend on the direction. Both end points are painted, and a line
        // of no length paints one pixel.
        for (int reversed = 0; reversed < 2; ++reversed) {
            PushCanvas(8, static_cast<int>(c.expected.size()));
            if (reversed)
                Line(c.x1, c.y1, c.x0, c.y0);
            else
                Line(c.x0, c.y0, c.x1, c.y1);
            EXPECT_EQ(MaskOf(Bmp(), kBlack), c.expected) << c.x1 << "," << c.y1 << " reversed " << reversed;
            RestorePortState(PortState{-1, -1, 0});
        }
    }
}

TEST_F(RasterTest, LinesAreClippedAndKeepTheirPosition) {
    PushCanvas(12, 12);
    Line(-10, -10, 10, 10);
    // The diagonal enters at (0, 0) and ends at (10, 10), both included: 11 pixels.
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 11);
    EXPECT_EQ(Bmp().GetPixel(10, 10), kBlack);
    EXPECT_EQ(xBmpCurrentPosition(), (DevicePoint{10, 10}));
    pen_->width = 5;  // still one pixel wide
    Line(0, 11, 11, 11);
    // Row 11 adds 12 pixels that the diagonal did not reach: 11 + 12 = 23.
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 23);
}

// The counterpart of the polygon test: a line starting 1,000 rows above the bitmap must hit the
// same pixels as on a bitmap 1,000 rows taller, so clipping may not change its stepping.
TEST_F(RasterTest, LinesFromAboveTheClipMatchATallerBitmap) {
    for (const POINT end : {POINT{17, 9}, POINT{3, 11}, POINT{-30, 6}}) {
        PushCanvas(20, 1012);
        Line(40, 0, end.x, end.y + 1000);
        const Rows tall = MaskOf(Bmp(), kBlack);
        RestorePortState(PortState{-1, -1, 0});
        PushCanvas(20, 12);
        Line(40, -1000, end.x, end.y);
        EXPECT_EQ(MaskOf(Bmp(), kBlack), Rows(tall.begin() + 1000, tall.end())) << end.x;
        RestorePortState(PortState{-1, -1, 0});
    }
}

TEST_F(RasterTest, PolylinesPaintSharedPointsTwice) {
    PushCanvas(4, 1, RGB(0, 0, 200));
    const POINT one[] = {{0, 0}};
    // A single point makes no segment: the call succeeds and paints nothing.
    EXPECT_TRUE(xPolyline(nullptr, one, 1));
    EXPECT_EQ(CountPixels(Bmp(), kWhite), 4);
    SetOpacityLevel(0.5f);
    const POINT three[] = {{0, 0}, {1, 0}, {3, 0}};
    xPolyline(nullptr, three, 3);
    SetOpacityLevel(1.0f);
    // white 255 blended with 200 blue / 0 red and green: 127 + 100 once, then again.
    EXPECT_EQ(Bmp().GetPixel(0, 0), RGB(127, 127, 227));
    // Column 1 ends the first segment and starts the second, so it is blended twice: 127 halves to
    // 63, and blue 227 halves to 113 and gains 100.
    EXPECT_EQ(Bmp().GetPixel(1, 0), RGB(63, 63, 213));
    EXPECT_EQ(Bmp().GetPixel(3, 0), RGB(127, 127, 227));
}

// ---- Rectangles ------------------------------------------------------------------

TEST_F(RasterTest, RectangleFills) {
    PushCanvas(20, 20);
    EXPECT_TRUE(xRectangle(nullptr, 0, 0, 4, 4));
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 16);
    EXPECT_EQ(Bmp().GetPixel(4, 4), kWhite);
    FillBitmapRectWithRop(RECT{0, 0, 20, 20}, WHITENESS);
    const RECT clip{5, 5, 20, 20};
    ClipToRect(&clip, nullptr);
    SetOpacityLevel(56 / 256.0f);  // rectangles are opaque anyway
    xRectangle(nullptr, 0, 0, 10, 10);
    SetOpacityLevel(1.0f);
    // The rectangle covers 0 to 9 each way and the clip starts at 5, which leaves 5 x 5 pixels.
    // They are fully black despite the opacity set above.
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 25);
}

TEST_F(RasterTest, RectangleFillsFollowTheSpanPairs) {
    PushCanvas(10, 2);
    // Two rows of two pairs each. On row 1 the pairs touch at 4, so a rectangle starting there
    // must move past the first pair and paint columns 4 and 5 from the second.
    const std::uint16_t spans[] = {0, 4, 6 | L, 9, 0, 4, 4 | L, 9};
    Bmp().SetClip(nullptr, 8, spans);
    xRectangle(nullptr, 4, 0, 8, 1);
    xRectangle(nullptr, 4, 1, 6, 2);
    EXPECT_EQ(MaskOf(Bmp(), kBlack), (Rows{"......##..", "....##...."}));
}

TEST_F(RasterTest, RawValueFillsIgnoreTheClip) {
    PushBitmapPort(6, 2, 1);
    const RECT clip{5, 1, 6, 2};
    ClipToRect(&clip, nullptr);
    FillBitmapRectWithRop(RECT{0, 0, 6, 2}, BLACKNESS);
    // The value is laid down with its low byte first and repeats every four bytes, so column x
    // holds x % 4 + 1. All 12 pixels change although the clip admits one.
    FillBitmapRectValue(Bmp(), RECT{0, 0, 6, 2}, 0x04030201u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(*Bmp().PixelAddress(x, y), x % 4 + 1);
    // A rectangle that reaches outside is cut to the bitmap. Rows of 6 one-byte pixels take 8
    // bytes, so two rows make the 16 bytes checked below.
    FillBitmapRectValue(Bmp(), RECT{-5, -5, 10000, 10000}, 0x07070707u);
    const std::uint8_t* bits = PackedDibBits(Bmp().pixelMemory.pointer);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i], 7) << i;  // padding included
}

TEST_F(RasterTest, MaskPortsStartWithNothingDrawn) {
    // A negative width is refused with an alert followed by a raise, before any port is made
    // current.
    EXPECT_EQ(RaisedBy([] { PushMaskPort(-1, 5); }), kErrSilent);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Failure occur!!!"});
    PushMaskPort(3, 2);
    // 255 is the mask value under which a blit leaves the destination alone, so a fresh mask lets
    // nothing through.
    EXPECT_EQ(*Bmp().PixelAddress(2, 1), 255);
}

// ---- Span painting ------------------------------------------------------------

TEST_F(RasterTest, TransparentBrushAndRampBlends) {
    PushCanvas(2, 1, RGB(0, 0, 100));
    std::uint8_t* p = Bmp().PixelAddress(0, 0);
    p[0] = 200, p[1] = 100, p[2] = 0;  // blue 200, green 100
    SetOpacityLevel(0.5f);
    xBmpPolygon(nullptr, std::vector<POINT>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}.data(), 4);
    // Half of the old pixel plus half of the brush: blue 100 + 50, green 50 + 0. The bytes of a
    // pixel lie in the order blue, green, red.
    EXPECT_EQ(Bmp().GetPixel(0, 0), RGB(0, 50, 150));

    auto ramp = std::make_unique<GradientRamp>();
    ramp->stopCount = 2;
    // All entries are equal, so the result does not depend on which ramp index the pixel gets.
    for (std::uint32_t& c : ramp->colors24) c = 0x000000C8;  // blue 200
    p[0] = 0, p[1] = 0, p[2] = 0;
    SetOpacityLevel(255 / 256.0f);  // transparency 1
    const POINT cell[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const INT count[] = {5};
    GradientPolyPolygon({0, 0}, {1, 0}, {0, 1}, ramp.get(), 1, count, cell);
    // Black keeps 1/256 and the ramp colour counts 255/256: 200 * 255 / 256 is 199.2, cut to 199.
    EXPECT_EQ(Bmp().GetPixel(0, 0), RGB(0, 0, 199));
    SetOpacityLevel(1.0f);
}

TEST_F(RasterTest, LinearAndRadialGradientIndices) {
    // A ramp whose colour k is (k, 0, 0) shows the index as red.
    auto ramp = std::make_unique<GradientRamp>();
    for (int k = 0; k < 256; ++k) ramp->colors24[k] = static_cast<std::uint32_t>(k) << 16;
    auto indexAt = [](int x, int y) { return static_cast<int>(GetRValue(Bmp().GetPixel(x, y))); };
    auto fillAll = [&](DevicePoint o, DevicePoint a, DevicePoint b, int stops) {
        ramp->stopCount = stops;
        // Larger than the canvas on every side, so each call repaints all pixels and no index is
        // left from the call before.
        const POINT all[] = {{-10, -10}, {200, -10}, {200, 200}, {-10, 200}, {-10, -10}};
        const INT count[] = {5};
        GradientPolyPolygon(o, a, b, ramp.get(), 1, count, all);
    };
    PushCanvas(160, 60);
    fillAll({3, 0}, {100, 0}, {0, 100}, 3);
    // The second and third points are offsets from the origin, not positions: (53 - 3) / 100 of
    // 255 is 127.5, cut to 127. Row 59 gives the same, as the index does not change along the
    // other axis.
    EXPECT_EQ(indexAt(53, 0), 127);
    EXPECT_EQ(indexAt(53, 59), 127);
    // Pixels before the origin hold the first index, and pixels past the end of the axis, such as
    // x = 153, hold the last.
    EXPECT_EQ(indexAt(0, 5), 0);
    EXPECT_EQ(indexAt(153, 5), 255);
    // Both axes point the same way, so no position can be solved for; index 0 is used throughout,
    // also with a single stop below.
    fillAll({0, 0}, {100, 0}, {200, 0}, 2);  // degenerate frame
    EXPECT_EQ(indexAt(70, 20), 0);
    // A negative stop count selects the radial form. The axes are the radii of an ellipse, 100
    // across and 50 down, and the index reaches 255 at the end of both.
    fillAll({0, 0}, {100, 0}, {0, 50}, -3);  // radial
    EXPECT_EQ(indexAt(0, 0), 0);
    EXPECT_EQ(indexAt(100, 0), 255);
    EXPECT_EQ(indexAt(0, 50), 255);
    EXPECT_NEAR(indexAt(50, 0), 128, 1);
    fillAll({0, 0}, {100, 0}, {200, 0}, 1);
    EXPECT_EQ(indexAt(70, 20), 0);
}

TEST_F(RasterTest, PatternBytesOfOneBytePixels) {
    PushBitmapPort(12, 10, 1);
    xBrush brush;
    // The tile has 8 rows of 4 bytes; the first row holds 1 to 4 and the others 0.
    for (int i = 0; i < 32; ++i) brush.tile[i] = static_cast<std::uint8_t>(i / 4 == 0 ? i + 1 : 0);
    PushBrush(&brush);
    xBmpRectangle(nullptr, 2, 8, 9, 9);
    std::vector<int> row;
    for (int x = 2; x < 9; ++x) row.push_back(*Bmp().PixelAddress(x, 8));
    // Row 8 wraps to tile row 0, and column 2 starts with the third byte. The pattern is anchored
    // to the bitmap, not to the corner of the rectangle.
    EXPECT_EQ(row, (std::vector<int>{3, 4, 1, 2, 3, 4, 1}));
    EXPECT_EQ(*Bmp().PixelAddress(9, 8), 0);
}

TEST_F(RasterTest, OneBytePixelsBlendThroughTheCube) {
    PushBitmapPort(1, 1, 1);
    FillBitmapRectWithRop(RECT{0, 0, 1, 1}, WHITENESS);
    xBrush black;
    // 20 is the first entry of the colour cube, level 0 in each channel. Red levels step by 36,
    // green by 6 and blue by 1, so the blend below gives 20 + 72 + 12 + 2 = 106.
    std::memset(black.tile, 20, sizeof(black.tile));
    PushBrush(&black);
    SetOpacityLevel(0.5f);
    xBmpPolygon(nullptr, std::vector<POINT>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}.data(), 4);
    SetOpacityLevel(1.0f);
    // White's fields 7 x 16 = 112 each: level 2 in every channel.
    EXPECT_EQ(*Bmp().PixelAddress(0, 0), 20 + 36 * 2 + 6 * 2 + 2);
}

TEST_F(RasterTest, ARunStartingWhereAPairEndsUsesTheNextPair) {
    PushCanvas(10, 1);
    const std::uint16_t spans[] = {0, 3, 5 | L, 8};
    Bmp().SetClip(nullptr, 4, spans);
    // The run starts at 3, the exclusive end of the first pair, so nothing of that pair applies.
    // Columns 5 to 7 come from the next pair, and 8 and 9 lie beyond it.
    Line(3, 0, 9, 0);
    EXPECT_EQ(MaskOf(Bmp(), kBlack), Rows{".....###.."});
}

// ---- Span clips ---------------------------------------------------------------------

TEST_F(RasterTest, PolygonClipsOfTheExamples) {
    PushCanvas(100, 100);
    ClipToPolygon({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}});
    // The polygon narrows only the rows of the clip rectangle. Its columns stay 0 to 100, and the
    // limits 10 and 20 are held by the span pairs.
    ExpectClip(0, 10, 100, 20);
    std::vector<std::uint16_t> expected;
    for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {10 | L, 20});
    EXPECT_EQ(Spans(), expected);

    // Splits the pair on rows 12 to 17 in two. The last-pair bit must move to the new right-hand
    // pair, or the part from 18 to 20 would be lost.
    Bmp().ExcludeRect(RECT{12, 12, 18, 18});
    expected.clear();
    for (int y = 10; y < 20; ++y) {
        if (y >= 12 && y < 18)
            expected.insert(expected.end(), {10, 12, 18 | L, 20});
        else
            expected.insert(expected.end(), {10 | L, 20});
    }
    EXPECT_EQ(Spans(), expected);
    ExpectClip(10, 10, 20, 20);
    xRectangle(nullptr, 0, 0, 100, 100);
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 100 - 36);
    EXPECT_EQ(Bmp().GetPixel(15, 15), kWhite);

    // No rectangle and no words: drops the span list and opens the whole bitmap again, since a
    // polygon clip would otherwise intersect with what is left.
    Bmp().SetClip(nullptr, 0, nullptr);
    ClipToPolygon({{{0, 0}, {100, 0}, {100, 100}, {0, 100}}});
    ExpectClip(0, 0, 100, 100);
    // A polygon that covers the whole bitmap needs no span list; the rectangle alone describes it.
    EXPECT_EQ(Bmp().spanCount, 0u);
    Bmp().ExcludeRect(RECT{1, 1, 5, 5});  // a rectangle-only clip stays
    ExpectClip(0, 0, 100, 100);

    ClipToPolygon({{{10, 10}, {20, 10}, {20, 20}, {10, 20}}, {{40, 10}, {50, 10}, {50, 20}, {40, 20}}});
    expected.clear();
    for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {10, 20, 40 | L, 50});
    EXPECT_EQ(Spans(), expected);
}

TEST_F(RasterTest, PolygonClipsIntersectTheOldList) {
    PushCanvas(30, 30);
    ClipToPolygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{20, 0}, {30, 0}, {30, 10}, {20, 10}}});
    // Cuts the two old pairs 0 to 10 and 20 to 30 down to 5 to 10 and 20 to 25, and the rows to 5
    // to 9: 5 rows of 10 pixels, the 50 counted below.
    ClipToPolygon({{{5, 5}, {25, 5}, {25, 20}, {5, 20}}});
    ExpectClip(0, 5, 30, 10);
    std::vector<std::uint16_t> expected;
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {5, 10, 20 | L, 25});
    EXPECT_EQ(Spans(), expected);
    xRectangle(nullptr, 0, 0, 30, 30);
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 50);
}

TEST_F(RasterTest, ClipsOutsideOrBadPolygons) {
    PushCanvas(10, 10);
    const POINT two[] = {{0, 0}, {3, 0}};
    const INT twoCount[] = {2};
    // Called directly because ClipToPolygon would add a third point. A rejected polygon leaves the
    // clip as it was.
    ClipToPolygons(1, twoCount, two, false, nullptr);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"bad polypolygon"});
    ExpectClip(0, 0, 10, 10);
    ClipToPolygon({{{20, 20}, {30, 20}, {30, 30}}});
    // A polygon wholly outside is valid and leaves an empty clip, unlike the rejected one above;
    // no primitive may then paint.
    ExpectClip(0, 0, 0, 0);
    xRectangle(nullptr, 0, 0, 10, 10);
    Line(0, 0, 9, 9);
    Fill({Closed({{0, 0}, {10, 0}, {10, 10}})});
    EXPECT_EQ(CountPixels(Bmp(), kBlack), 0);
}

TEST_F(RasterTest, FlatLinesWalkTheSpanListRowByRow) {
    PushCanvas(40, 21);
    // The right-hand polygon comes first, so the pairs of a row have to be put in order from left
    // to right.
    ClipToPolygon({{{20, 0}, {40, 0}, {40, 21}, {20, 21}}, {{0, 0}, {5, 0}, {5, 21}, {0, 21}}});
    ASSERT_GT(Bmp().spanCount, 0u);
    // Falls one row every 10 columns, so one row's run can cross a pair, and each new row has to
    // move on to its own pairs even where the line is still outside the bitmap.
    Line(-100, 0, 100, 20);
    for (int y = 0; y < 21; ++y)
        for (int x = 5; x < 20; ++x) EXPECT_EQ(Bmp().GetPixel(x, y), kWhite) << x << "," << y;
    // Row 18 of the line covers x 80 .. 89 ... beyond; rows 10-11 cross 0..9.
    EXPECT_GT(CountPixels(Bmp(), kBlack), 10);
}

// ---- Blits -----------------------------------------------------------------------

class BlitTest : public RasterTest {
protected:
    // Source columns carry red 1 to 20 and the canvas is white, so a red of 255 means an untouched
    // pixel and any smaller value tells which source column arrived.
    void SetUp() override {
        RasterTest::SetUp();
        source_ = std::make_unique<xBmp>(20, 4, 3);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 20; ++x) {
                std::uint8_t* p = source_->PixelAddress(x, y);
                p[0] = p[1] = 0;
                p[2] = static_cast<std::uint8_t>(x + 1);  // red = column + 1
            }
        PushCanvas(40, 4);
    }
    int Column(int x, int y = 0) { return GetRValue(Bmp().GetPixel(x, y)); }
    std::unique_ptr<xBmp> source_;
};

TEST_F(BlitTest, SourceAndDestinationAreCutToTheirBounds) {
    // The five source columns before 0 are cut from the width but do not move the destination:
    // source columns 0 to 14 land on 10 to 24.
    BlitBitmaps(Bmp(), *source_, 10, 0, 20, 1, -5, 0);
    EXPECT_EQ(Column(9), 255);
    EXPECT_EQ(Column(10), 1);
    EXPECT_EQ(Column(24), 15);
    EXPECT_EQ(Column(25), 255);
    // Here the destination is cut, and the source moves along with it: three columns are dropped,
    // so source columns 3 and 4 land on 0 and 1.
    BlitBitmaps(Bmp(), *source_, -3, 1, 5, 1, 0, 0);
    EXPECT_EQ(Column(0, 1), 4);
    EXPECT_EQ(Column(1, 1), 5);
    EXPECT_EQ(Column(2, 1), 255);
}

TEST_F(BlitTest, MasksAndTheirFormats) {
    xBmp mask(20, 4, 1), narrow(19, 4, 1), deep(20, 4, 3), oneByte(20, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) *mask.PixelAddress(x, y) = x < 10 ? 0 : 255;
    BlitBitmaps(Bmp(), *source_, 0, 0, 20, 1, 0, 0, &mask);
    EXPECT_EQ(Column(9), 10);
    EXPECT_EQ(Column(10), 255);
    // Three refused blits: a mask of another width, a mask that is not one byte deep and a source
    // of another depth. Each raises its alert and writes nothing.
    BlitBitmaps(Bmp(), *source_, 0, 0, 20, 1, 0, 0, &narrow);
    BlitBitmaps(Bmp(), *source_, 0, 0, 20, 1, 0, 0, &deep);
    BlitBitmaps(Bmp(), oneByte, 0, 0, 20, 1, 0, 0);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"mask and src of unidentical format.", "mask must be 8 bit deep.",
                                                  "BitBlt btwn xBmp of diff depth not implmtd"}));
    EXPECT_EQ(Column(10), 255);
}

TEST_F(BlitTest, TransparencyAndSpanLists) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x) source_->PixelAddress(x, y)[2] = 200;
    FillBitmapRectWithRop(RECT{0, 0, 40, 4}, BLACKNESS);
    SetOpacityLevel(0.5f);
    BlitBitmaps(Bmp(), *source_, 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(Column(0), 100);
    SetOpacityLevel(0.0f);
    BlitBitmaps(Bmp(), *source_, 1, 0, 1, 1, 0, 0);
    EXPECT_EQ(Column(1), 0);
    SetOpacityLevel(1.0f);

    // Words for row 0 alone, so the blit stays on that row. Of its columns 4 to 13 the pairs admit
    // 6 to 8.
    const std::uint16_t spans[] = {0, 4, 6 | L, 9};
    Bmp().SetClip(nullptr, 4, spans);
    BlitBitmaps(Bmp(), *source_, 4, 0, 10, 1, 0, 0);
    for (int x = 2; x < 12; ++x) EXPECT_EQ(Column(x), (x >= 6 && x < 9) ? 200 : (x < 4 ? 0 : 0)) << x;
}

// ---- Supersampling reduction ----------------------------------------------------

class DownsampleTest : public RasterTest {
protected:
    static void Set(xBmp& bmp, int x, int y, std::uint8_t v) {
        std::uint8_t* p = bmp.PixelAddress(x, y);
        p[0] = p[1] = p[2] = v;
    }
    static int Grey(const xBmp& bmp, int x, int y) { return bmp.PixelAddress(x, y)[1]; }
};

TEST_F(DownsampleTest, HalvingAveragesBlocks) {
    xBmp bmp(4, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) Set(bmp, x, y, x < 2 ? 0 : 255);
    // Works in place: the reduced picture goes to the upper left 2 x 2 pixels and the others keep
    // their old values.
    DownsampleBitmap(&bmp, 2, 2);
    EXPECT_EQ(Grey(bmp, 0, 0), 0);
    EXPECT_EQ(Grey(bmp, 1, 0), 255);
    EXPECT_EQ(Grey(bmp, 0, 1), 0);
    EXPECT_EQ(Grey(bmp, 1, 1), 255);
    EXPECT_EQ(Grey(bmp, 2, 0), 255);  // the rest keeps its values
    EXPECT_EQ(Grey(bmp, 0, 3), 0);

    xBmp pair(2, 2, 3);
    Set(pair, 0, 0, 0), Set(pair, 1, 0, 255), Set(pair, 0, 1, 255), Set(pair, 1, 1, 0);
    DownsampleBitmap(&pair, 2, 2);
    // Two white pixels of four: 2 * 255 * 64 = 32640, and shifting right by 8 cuts 127.5 to 127.
    EXPECT_EQ(Grey(pair, 0, 0), 127);
}

TEST_F(DownsampleTest, UnfilteredCasesChangeNothing) {
    xBmp one(4, 4, 1);
    *one.PixelAddress(0, 0) = 9;
    DownsampleBitmap(&one, 2, 2);
    EXPECT_EQ(*one.PixelAddress(0, 0), 9);
    xBmp bmp(6, 6, 3);
    Set(bmp, 0, 0, 40);
    // Kernels of 4 and 8, and a factor larger than the kernel, are not reduced and must leave the
    // bitmap alone.
    for (const auto& [k, f] : {std::pair{4, 4}, std::pair{2, 3}, std::pair{8, 2}}) {
        DownsampleBitmap(&bmp, k, f);
        EXPECT_EQ(Grey(bmp, 0, 0), 40) << k << " " << f;
    }
    DownsampleBitmap(nullptr, 2, 2);
}

TEST_F(DownsampleTest, RunsOfOnePixelMatchTheWeightedSums) {
    // Blocks side by side (kernel = factor): rows of runs of a few colours,
    // repeated over a few rows, so that runs of equal blocks start and break
    // at every column and row phase, against the weighted sums taken pixel by
    // pixel from a copy of the bitmap.
    const std::uint32_t colors[] = {0x00804020u, 0x00FFFFFFu, 0x00000000u, 0x00112233u};
    std::mt19937 random(23);
    for (const int k : {2, 3}) {
        // Both sets add up to 256 (4 * 64, and 5 * 28 + 4 * 29), so the shift by 8 divides by the
        // total and an area of one colour keeps its exact value.
        const std::vector<std::uint16_t> weights =
            k == 2 ? std::vector<std::uint16_t>(4, 64) : std::vector<std::uint16_t>{28, 29, 28, 29, 28, 29, 28, 29, 28};
        for (const int width : {5, 24, 25, 26, 97, 200}) {
            const int height = 3 * k + 4;
            xBmp bmp(width, height, 3);
            ASSERT_TRUE(bmp.HasPixels());
            const int rowPixels = std::abs(bmp.rowStep) / 3;  // the padding pixel too
            std::vector<std::uint32_t> row(static_cast<std::size_t>(rowPixels));
            for (int y = 0; y < height; ++y) {
                // About two rows in three repeat the one above, which gives blocks that are equal
                // from top to bottom as well as along the row.
                if (y == 0 || random() % 3 == 0) {
                    for (int x = 0; x < rowPixels;) {
                        const std::uint32_t c = colors[random() % 4];
                        for (int n = 1 + static_cast<int>(random() % 40); n > 0 && x < rowPixels; --n) row[x++] = c;
                    }
                }
                for (int x = 0; x < rowPixels; ++x) {
                    std::uint8_t* p = bmp.PixelAddress(x, y);
                    p[0] = static_cast<std::uint8_t>(row[x]), p[1] = static_cast<std::uint8_t>(row[x] >> 8),
                    p[2] = static_cast<std::uint8_t>(row[x] >> 16);
                }
            }
            // The reduction overwrites its own input, so the expected sums need a copy taken
            // beforehand.
            xBmp original(width, height, 3);
            for (int y = 0; y < height; ++y) std::memcpy(original.PixelAddress(0, y), bmp.PixelAddress(0, y), 3 * rowPixels);
            DownsampleBitmap(&bmp, k, k);
            // An output row exists while the middle row of its kernel is inside the bitmap: height
            // 13 with kernel 3 gives rows 0 to 3, and source row 12 is left over.
            for (int r = 0; k / 2 + k * r < height; ++r) {
                for (int c = 0; c < rowPixels / k; ++c) {
                    for (int b = 0; b < 3; ++b) {
                        std::uint32_t sum = 0;
                        for (int i = 0; i < k; ++i) {
                            int y = k * r + i;
                            if (y >= height) y = 2 * (height - 1) - y;  // mirrored at the bottom
                            for (int m = 0; m < k; ++m) sum += weights[i * k + m] * original.PixelAddress(c * k + m, y)[b];
                        }
                        ASSERT_EQ(bmp.PixelAddress(c, r)[b], sum >> 8)
                            << "kernel " << k << " width " << width << " row " << r << " column " << c << " byte " << b;
                    }
                }
            }
        }
    }
}

TEST_F(DownsampleTest, KernelsStayInsideTheBitmap) {
    // 3 x 3 kernels at factor 3 and 2 over equal rows give the rows back; the
    // last output rows reach below the bitmap and past the rows' ends, where
    // the kernel is mirrored and cut instead of reading foreign bytes.
    for (const int f : {3, 2}) {
        xBmp bmp(4, 8, 3);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) Set(bmp, x, y, static_cast<std::uint8_t>(60 + 20 * x));
        DownsampleBitmap(&bmp, 3, f);
        // Middle rows at 1, 4 and 7 for factor 3, and at 1, 3, 5 and 7 for factor 2. The last
        // kernel covers rows 6 to 8, and row 8 is mirrored to row 6.
        const int outputRows = f == 3 ? 3 : 4;
        for (int y = 0; y < outputRows; ++y) {
            EXPECT_EQ(Grey(bmp, 0, y), 80) << f << " row " << y;  // columns 60, 80, 100
            if (f == 2) {
                // Equal weights would give 113. 115 is a quarter of 100 plus three quarters of
                // 120, so at factor 2 the kernel's columns do not count equally.
                EXPECT_EQ(Grey(bmp, 1, y), 115) << y;  // columns 100, 120, 120 (cut)
            }
        }
    }
}

}  // namespace
