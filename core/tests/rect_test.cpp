/*
 * Checks integer points and rectangles in 32-bit and 16-bit form, then a region kept as a list of
 * disjoint 16-bit rectangles, and last the byte-order helpers. Braced rectangles read top, left,
 * bottom, right; RPoint reads v then h, but RPoint16 reads h then v. The 32-bit rectangles count
 * their bottom and right edges as inside, the 16-bit ones do not, and the region's point test
 * follows the 16-bit rule.
 */
#include "core/rect.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/rect_region.h"
#include "core/seams.h"

namespace {

TEST(Rect, PointsClampAndPin) {
    const RPoint p{40000, -40000};
    // The v of 40000 becomes 32767 and shows up second, because RPoint16 lists h first.
    EXPECT_EQ(p.ToPoint16(), (RPoint16{-32767, 32767}));
    EXPECT_EQ(ClampToShort(-40000), -32767);
    // The lower limit is -32767, so even a representable -32768 is raised by one, and a clamped
    // value can be negated in 16 bits.
    EXPECT_EQ(ClampToShort(-32768), -32767);
    EXPECT_EQ(ClampToShort(123), 123);
    RPoint q{5, 50};
    q.PinToRect(RRect{0, 0, 10, 20});
    EXPECT_EQ(q, (RPoint{5, 20}));
    q.SetCoordinate(0, -3);
    q.SetCoordinate(1, 4);
    EXPECT_EQ(q, (RPoint{-3, 4}));
    EXPECT_EQ((-q + RPoint{3, 4}), (RPoint{6, 0}));
    // Point addition wraps around and does not saturate as ClampToLong does.
    RPoint wrapped{INT32_MAX, 0};
    wrapped += RPoint{1, 0};
    EXPECT_EQ(wrapped.v, INT32_MIN);
}

TEST(Rect, ClampToLongSaturatesSumsThatLeaveTheRange) {
    // The first operand is 64 bits wide, so the sum itself cannot overflow before it is clamped.
    EXPECT_EQ(ClampToLong(std::int64_t{INT32_MAX} + 1), INT32_MAX);
    EXPECT_EQ(ClampToLong(std::int64_t{INT32_MIN} - 32767), INT32_MIN);
    EXPECT_EQ(ClampToLong(std::int64_t{-32768} + 65535), 32767);
    EXPECT_EQ(ClampToLong(std::int64_t{INT32_MAX} - INT32_MIN), INT32_MAX);
}

TEST(Rect, Rectangles32) {
    const RRect a{0, 0, 10, 10}, b{0, 10, 10, 20};  // sharing the edge h = 10
    // Touching rectangles intersect in a strip of zero width; gZeroRect comes back when they do
    // not touch.
    EXPECT_EQ(a.Intersection(b), (RRect{0, 10, 10, 10}));
    EXPECT_EQ(a.Intersection(RRect{20, 20, 30, 30}), gZeroRect);
    EXPECT_EQ(a.Union(b), (RRect{0, 0, 10, 20}));
    EXPECT_TRUE(a.ContainsPoint({10, 10}));
    EXPECT_TRUE(a.ContainsRect(RRect{2, 2, 10, 10}));
    EXPECT_TRUE(a.Overlaps(b));
    EXPECT_FALSE(a.Overlaps(RRect{11, 0, 12, 5}));
    EXPECT_EQ(a.Corner(1), (RPoint{10, 10}));
    RRect r = a;
    r.SetCorner(0, {2, 3});
    EXPECT_EQ(r, (RRect{2, 3, 10, 10}));
    // v moves by 1 and h by 2 on both sides: top 2 to 3, left 3 to 5, bottom 10 to 9, right 10 to
    // 8.
    r.Inset({1, 2});
    EXPECT_EQ(r, (RRect{3, 5, 9, 8}));
    EXPECT_EQ(r.Size(), (RPoint{6, 3}));
    r += RPoint{1, 1};
    EXPECT_EQ(r, (RRect{4, 6, 10, 9}));
    RRect flipped{10, 8, 2, 1};
    EXPECT_FALSE(flipped.IsValid());
    flipped.Normalize();
    EXPECT_EQ(flipped, (RRect{2, 1, 10, 8}));
    EXPECT_TRUE((RRect{0, 0, 0, 5}).IsEmpty());
    const RRect huge{-70000, 0, 70000, 5};
    EXPECT_EQ(huge.ToRect16(), (RRect16{-32767, 0, 32767, 5}));
    RRect widened;
    widened.SetFromRect16(RRect16{-5, -6, 7, 8});
    EXPECT_EQ(widened, (RRect{-5, -6, 7, 8}));
}

TEST(Rect, Rectangles16) {
    const RRect16 a{0, 0, 10, 10}, b{0, 10, 10, 20};
    // Here a shared edge gives the zero rectangle, although Overlaps still reports true for the
    // same pair.
    EXPECT_EQ(a.Intersection(b), RRect16{});
    EXPECT_EQ(a.Intersection(RRect16{5, 5, 15, 15}), (RRect16{5, 5, 10, 10}));
    EXPECT_TRUE(a.ContainsPoint({0, 0}));
    EXPECT_FALSE(a.ContainsPoint({10, 5}));
    EXPECT_FALSE(a.ContainsPoint({5, 10}));
    EXPECT_TRUE(a.Overlaps(b));
    // Union skips an empty rectangle, while Enclosing counts its corner at 0, 0, which pulls left
    // from 10 to 0.
    EXPECT_EQ(RRect16{}.Union(a), a);
    EXPECT_EQ(a.Union(RRect16{}), a);
    EXPECT_EQ(a.Union(b), (RRect16{0, 0, 10, 20}));
    EXPECT_EQ(RRect16{}.Enclosing(b), (RRect16{0, 0, 10, 20}));
    RRect16 moved = a;
    // Offset takes h before v, changes the rectangle itself and returns the result.
    EXPECT_EQ(moved.Offset(3, -2), (RRect16{-2, 3, 8, 13}));
    EXPECT_EQ(moved, (RRect16{-2, 3, 8, 13}));
    EXPECT_EQ((moved - RPoint16{3, -2}), a);
    EXPECT_EQ(a.Size(), (RPoint16{10, 10}));

    const RRect16 source{0, 0, 3, 3}, destination{0, 0, 10, 10};
    // Scaling by 10/3 rounds to nearest: 1 becomes 3.33 and so 3, 2 becomes 6.67 and so 7.
    EXPECT_EQ((RRect16{1, 1, 2, 2}).Mapped(source, destination), (RRect16{3, 3, 7, 7}));
    EXPECT_EQ(a.Mapped(RRect16{}, destination), a);  // empty source: unchanged
}

TEST(Rect, SnapTo) {
    const RRect16 dock{0, 100, 200, 300};
    RRect16 beside{5, 303, 50, 400};  // left edge 3 from the dock's right, top 5 from its top
    // Snapping moves the whole rectangle: 5 up and 3 left, with height 45 and width 97 unchanged.
    EXPECT_TRUE(beside.SnapTo(dock, 8));
    EXPECT_EQ(beside, (RRect16{0, 300, 45, 397}));

    RRect16 below{204, 104, 300, 250};  // left edges aligned within 4, top near the dock's bottom
    EXPECT_TRUE(below.SnapTo(dock, 8));
    EXPECT_EQ(below, (RRect16{200, 100, 296, 246}));

    RRect16 far{500, 500, 600, 600};
    EXPECT_FALSE(far.SnapTo(dock, 8));
    EXPECT_EQ(far, (RRect16{500, 500, 600, 600}));

    RRect16 stackedTopAligned{3, 104, 50, 250};  // a negative margin pairs top with top
    EXPECT_TRUE(stackedTopAligned.SnapTo(dock, -8));
    EXPECT_EQ(stackedTopAligned, (RRect16{0, 100, 47, 246}));
}

std::vector<RRect16> Pieces(const RRect16& a, const RRect16& b) {
    // Four slots, since a hole in the middle leaves four pieces.
    RRect16 out[4];
    const int n = SubtractRect16(a, b, out);
    return std::vector<RRect16>(out, out + n);
}

TEST(Rect, SubtractRect16) {
    const RRect16 a{0, 0, 30, 30};
    EXPECT_EQ(Pieces(a, a), std::vector<RRect16>{});
    EXPECT_EQ(Pieces(a, RRect16{40, 40, 50, 50}), std::vector<RRect16>{a});
    EXPECT_EQ(Pieces(a, RRect16{10, -5, 20, 35}), (std::vector<RRect16>{{0, 0, 10, 30}, {20, 0, 30, 30}}));
    // The pieces above and below the hole take the full width; the left and right ones cover only
    // rows 10 to 20, so no cell is covered twice.
    EXPECT_EQ(Pieces(a, RRect16{10, 10, 20, 20}),
              (std::vector<RRect16>{{0, 0, 10, 30}, {20, 0, 30, 30}, {10, 0, 20, 10}, {10, 20, 20, 30}}));
    EXPECT_EQ(Pieces(a, RRect16{-5, 20, 40, 40}), (std::vector<RRect16>{{0, 0, 30, 20}}));
}

struct RecordingPort final : RRectPort {
    std::vector<RRect16> framed, painted;
    void FrameRect(const RRect16& r) override { framed.push_back(r); }
    void PaintRect(const RRect16& r) override { painted.push_back(r); }
};

TEST(RectRegion, AddCutsOldRectanglesAndKeepsTheNewOneLast) {
    RRectRegion region;
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(region.Bounds(), RRect16{});
    region.AddRect({0, 0, 10, 10});
    EXPECT_TRUE(region.IsSingleRect());
    const RRect16 before = region.Bounds();
    region.AddRect({5, 5, 8, 8});
    EXPECT_EQ(region.Count(), 5);
    EXPECT_EQ(region.RectAt(5), (RRect16{5, 5, 8, 8}));
    EXPECT_EQ(region.Bounds(), before);
    EXPECT_TRUE(region.CheckDisjoint());
    EXPECT_EQ(region.TopLeft(), (RPoint16{0, 0}));
    EXPECT_EQ(region.BottomRight(), (RPoint16{10, 10}));
    EXPECT_TRUE(region.ContainsPoint({6, 6}));
    EXPECT_FALSE(region.ContainsPoint({10, 10}));

    RecordingPort port;
    region.FrameRects(port);
    region.PaintRects(port);
    EXPECT_EQ(port.framed.size(), 5u);
    EXPECT_EQ(port.painted.back(), (RRect16{5, 5, 8, 8}));

    RRectRegion copy(region);
    // Of the five pieces only {0, 0, 5, 10} reaches into rows 0 to 5; the cut trims it to width 5.
    copy.IntersectWithRect({0, 0, 5, 5});
    EXPECT_EQ(copy.Count(), 1);  // the other pieces are cut away
    EXPECT_EQ(copy.Bounds(), (RRect16{0, 0, 5, 5}));
    copy.InsetRects(1, 1);
    copy.AddRect({20, 20, 20, 30});  // an empty rectangle
    copy.PurgeEmpty();
    for (std::int32_t i = 1; i <= copy.Count(); ++i) EXPECT_FALSE(copy.RectAt(i).IsEmpty());
    // Region and argument are the same object, so both calls must cope with a list that changes
    // while it serves as input.
    region.AddRegion(region);
    EXPECT_TRUE(region.CheckDisjoint());
    region.SubtractRegion(region);
    EXPECT_TRUE(region.IsEmpty());
}

// Random adds and subtracts on a small grid: the rectangles stay disjoint and
// cover exactly the cells a bitmap model covers.
TEST(RectRegion, MatchesABitmapModel) {
    // Coordinates run from -1 to 13, and adding 1 to an index keeps them inside the 16 by 16
    // model.
    constexpr int kGrid = 12;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> coordinate(-1, kGrid + 1);
    for (int round = 0; round < 40; ++round) {
        RRectRegion region;
        bool cells[kGrid + 4][kGrid + 4] = {};
        for (int step = 0; step < 25; ++step) {
            int l = coordinate(random), r = coordinate(random), t = coordinate(random), b = coordinate(random);
            // Ordered edges can still be equal, so empty rectangles are tried as well.
            if (l > r) std::swap(l, r);
            if (t > b) std::swap(t, b);
            const RRect16 rect{static_cast<std::int16_t>(t), static_cast<std::int16_t>(l), static_cast<std::int16_t>(b),
                               static_cast<std::int16_t>(r)};
            const bool add = random() % 3 != 0;
            if (add) region.AddRect(rect);
            else region.SubtractRect(rect);
            // Upper edges are left out, matching ContainsPoint; an empty rectangle changes no
            // cell.
            for (int v = t; v < b; ++v)
                for (int h = l; h < r; ++h) cells[v + 1][h + 1] = add;
            ASSERT_TRUE(region.CheckDisjoint()) << round << "/" << step;
            for (int v = -1; v < kGrid + 2; ++v)
                for (int h = -1; h < kGrid + 2; ++h)
                    ASSERT_EQ(region.ContainsPoint({static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)}),
                              cells[v + 1][h + 1])
                        << round << "/" << step << " at " << h << "," << v;
        }
    }
}

TEST(Rect, ByteOrderAndCodes) {
    EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
    EXPECT_EQ(SwapBytes16(0xA1B2), 0xB2A1);
    // The first character sits in the highest byte: T is 0x54, E 0x45, X 0x58.
    EXPECT_EQ(RFourCharCode(0x54455854u), RFourCharCode('T' << 24 | 'E' << 16 | 'X' << 8 | 'T'));
}

}  // namespace
