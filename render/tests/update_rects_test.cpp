// The editing view's update area: the merge rule of Add, the clip it gives a
// bitmap port (against the union of its rectangles, pixel for pixel), the
// region and the subtraction helpers.

#include <random>

#include "render/clip.h"
#include "render/tests/render_fixture.h"
#include "render/update_rects.h"

namespace {

// Edges may coincide, so a rectangle contains itself: {0,0,10,10} passes as both outer and inner.
bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Right and bottom are excluded, as in a RECT, so {0,0,10,10} holds the pixels 0 to 9 each way and
// two rectangles that touch share no pixel.
bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

TEST(UpdateRectsTest, AddKeepsApartWhatCostsLessApart) {
    struct Case {
        const char* name;
        std::vector<RECT> added;
        int count;
        RECT a, b;
    };
    // The numbers behind the expectations: 10 x 10 boxes at x 0 and 20 cover 200, but their union
    // covers 300, so they stay apart; at x 0 and 5 the union covers 150 and they merge. For
    // {12,0,14,10} the union with the first box covers 140, with the one at x 100 it covers 980.
    // In the last case the first area alone is 100000 * 200000 = 2e10, past the 32-bit limit of
    // about 4.3e9.
    const Case cases[] = {
        {"two apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, 2, {0, 0, 10, 10}, {20, 0, 30, 10}},
        {"overlapping merge", {{0, 0, 10, 10}, {5, 0, 15, 10}}, 1, {0, 0, 15, 10}, {}},
        {"the third grows the nearer", {{0, 0, 10, 10}, {100, 0, 110, 10}, {12, 0, 14, 10}}, 2, {0, 0, 14, 10},
         {100, 0, 110, 10}},
        {"the third grows B", {{0, 0, 10, 10}, {100, 0, 110, 10}, {96, 0, 98, 10}}, 2, {0, 0, 10, 10},
         {96, 0, 110, 10}},
        {"A and B merge, the third stays apart",
         {{0, 0, 10, 10}, {12, 0, 22, 10}, {500, 500, 510, 510}}, 2, {0, 0, 22, 10}, {500, 500, 510, 510}},
        {"empty and inverted are ignored", {{0, 0, 10, 10}, {5, 5, 5, 9}, {9, 9, 3, 12}}, 1, {0, 0, 10, 10}, {}},
        // Areas of rectangles this large overflow 32 bits: the product of a
        // 32-bit multiply would pick the wrong merge.
        {"device-range areas",
         {{0, 0, 100000, 200000}, {200000, 0, 250000, 200000}}, 2, {0, 0, 100000, 200000},
         {200000, 0, 250000, 200000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TUpdateRects area;
        for (const RECT& r : c.added) area.Add(r);
        // The count comes first because it decides whether b is compared at all; the one-rectangle
        // cases leave their expected b as {}.
        ASSERT_EQ(area.count, c.count);
        EXPECT_TRUE(SameRect(area.a, c.a));
        if (c.count == 2) {
            EXPECT_TRUE(SameRect(area.b, c.b));
        }
    }
}

TEST(UpdateRectsTest, AnAllZeroRectangleIsEmptyInUnions) {
    TUpdateRects area;
    area.Add({0, 0, 10, 10});
    area.Add({50, 50, 60, 60});
    // B lies wholly within the box and keeps its place, and the count stays 2 although A has
    // become empty, so code that reads an area must expect an empty rectangle among the two.
    area.Intersect({40, 40, 100, 100});  // A leaves the box: all zero
    EXPECT_EQ(area.count, 2);
    EXPECT_TRUE(SameRect(area.a, RECT{}));
    RECT bounds;
    // If the zero rectangle were joined in as a point at the origin, the bounds would start at 0,0
    // instead of 50,50.
    area.Bounds(&bounds);
    EXPECT_TRUE(SameRect(bounds, RECT{50, 50, 60, 60}));
    area.Offset(5, -5);
    EXPECT_TRUE(SameRect(area.b, RECT{55, 45, 65, 55}));
}

TEST(UpdateRectsTest, RegionsAndSubtraction) {
    TUpdateRects area;
    // Even an area with nothing added yields a real region handle, and the caller has to delete
    // it.
    HRGN empty = area.MakeRegion();
    RECT box;
    EXPECT_EQ(GetRgnBox(empty, &box), NULLREGION);
    DeleteObject(empty);

    area.Add({0, 0, 10, 10});
    area.Add({20, 0, 30, 10});
    HRGN region = area.MakeRegion();
    EXPECT_TRUE(PtInRegion(region, 5, 5));
    EXPECT_FALSE(PtInRegion(region, 15, 5));
    EXPECT_TRUE(PtInRegion(region, 25, 5));

    // The expected value is the bounding box of what remains of rect outside the region, or all
    // zero when nothing remains.
    struct Case {
        RECT rect;
        RECT outside;
    };
    // The region covers x 0 to 10 and 20 to 30 in rows 0 to 10. The strip 0 to 30 therefore keeps
    // only 10 to 20, and the box 20 rows high keeps its lower half, rows 10 to 20.
    const Case cases[] = {
        {{0, 0, 30, 10}, {10, 0, 20, 10}},  // the gap between them
        {{0, 0, 10, 10}, {}},               // wholly inside
        {{0, 0, 10, 20}, {0, 10, 10, 20}},
        {{5, 5, 5, 20}, {}},                // empty
    };
    for (const Case& c : cases) {
        // The output starts with junk values, so a helper that returned early without writing it
        // would fail the cases that expect all zero.
        RECT out{1, 2, 3, 4};
        RectMinusRegionBounds(c.rect, region, &out);
        EXPECT_TRUE(SameRect(out, c.outside)) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
        // SubtractFrom changes its rectangle in place and takes the area itself, where the helper
        // above takes the region; both must give the same box.
        RECT subtracted = c.rect;
        TUpdateRects::SubtractFrom(&subtracted, area);
        EXPECT_TRUE(SameRect(subtracted, c.outside));
    }
    DeleteObject(region);
}

class UpdateRectsClipTest : public RenderTest {
  protected:
    // Fills the whole canvas through the area's clip; '#' marks painted pixels.
    std::vector<std::string> PaintThrough(const TUpdateRects& area, int width, int height) {
        // The rectangle painted below spans the whole canvas, so a pixel that stays blank was held
        // back by the clip alone. The mask is copied out before the port is destroyed.
        PushCanvas(width, height);
        area.ClipPort();
        xRectangle(nullptr, 0, 0, width, height);
        std::vector<std::string> mask = MaskOf(Bmp(), kBlack);
        PopPen();
        PopBrush();
        destroyport();
        return mask;
    }
};

// The two meet at the point 4,4 but share no pixel. They cover 9 + 6 = 15 pixels, while their
// bounding box covers 6 x 5 = 30, so a clip set to the bounds would show up at once.
TEST_F(UpdateRectsClipTest, CornerToCornerClipsToExactlyTheTwo) {
    TUpdateRects area;
    area.Add({1, 1, 4, 4});
    area.Add({4, 4, 7, 6});
    ASSERT_EQ(area.count, 2);
    const std::vector<std::string> expected = {
        "........", ".###....", ".###....", ".###....", "....###.", "....###.", "........",
    };
    EXPECT_EQ(PaintThrough(area, 8, 7), expected);
}

TEST_F(UpdateRectsClipTest, RandomAreasCoverWhatWasAddedAndClipToTheirUnion) {
    // The fixed seed repeats the same areas on each run, so a reported round can be reproduced
    // with the same standard library.
    std::mt19937 random(5150);
    std::uniform_int_distribution<int> coordinate(0, 47);
    for (int round = 0; round < 60; ++round) {
        TUpdateRects area;
        std::vector<RECT> added;
        // One to five rectangles, each number in twelve of the sixty rounds, so that both a single
        // rectangle and repeated merging occur.
        const int n = 1 + round % 5;
        for (int i = 0; i < n; ++i) {
            int x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
            if (x0 > x1) std::swap(x0, x1);
            if (y0 > y1) std::swap(y0, y1);
            // The + 1 turns the inclusive ends into excluded ones: equal coordinates 7 and 7 give
            // 7 to 8, one pixel wide. No rectangle is then ignored as empty, and the largest end,
            // 48, is just the canvas edge.
            const RECT r{x0, y0, x1 + 1, y1 + 1};
            area.Add(r);
            added.push_back(r);
        }
        ASSERT_GE(area.count, 1);
        ASSERT_LE(area.count, 2);
        // A rectangle must lie whole within a or b, not be split between them, since merging only
        // ever grows one of the two.
        for (const RECT& r : added)
            EXPECT_TRUE(Contains(area.a, r) || (area.count == 2 && Contains(area.b, r))) << "round " << round;

        const std::vector<std::string> mask = PaintThrough(area, 48, 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                // The clip is compared with a and b, not with the rectangles added: a merged box
                // may also cover pixels that nobody added.
                const bool inside = InRect(area.a, x, y) || (area.count == 2 && InRect(area.b, x, y));
                ASSERT_EQ(mask[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#', inside)
                    << "round " << round << " at " << x << "," << y;
            }
    }
}

}  // namespace
