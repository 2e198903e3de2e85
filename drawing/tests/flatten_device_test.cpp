/*
 * Checks FlattenPathToDevice, which turns document paths into whole-pixel polylines with a flag
 * for each point, a count for each segment and the bounds. The fixture holds a view and a
 * transform; a test adjusts these first and then calls Flatten, which hands both on with the
 * nodes. Results are held against values worked out by hand, the Bezier formula, or an unclipped
 * flattening of the same path. Clipping is judged by area: AreaInside must give the same figure
 * before and after points are dropped. The memory test makes the runtime heap fail and has to
 * reset it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawing/geom/device_range.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/tests/geom_test_support.h"

namespace {


// Device x = document x, device y = -document y.
class DeviceFlattenTest : public testing::Test {
protected:
    // The scales stay at their defaults, which the expected values take as 1.
    DeviceFlattenTest() {
        view.angle = 0;
        view.originX = 0;
        view.originY = 0;
    }
    // Empty counts mean one segment holding all the nodes, passed on as a null count array. The
    // clip rectangle is input and output: the flattener grows it by the margin, so a caller that
    // needs the old rectangle again must pass a copy.
    DeviceFlatPath Flatten(const std::vector<PathPoint>& nodes, const std::vector<std::int32_t>& counts = {},
                           DeviceRect* clip = nullptr, std::int32_t margin = 0) {
        const std::int32_t segments = counts.empty() ? 1 : static_cast<std::int32_t>(counts.size());
        return FlattenPathToDevice(segments, counts.empty() ? nullptr : counts.data(),
                                   static_cast<std::int32_t>(nodes.size()), nodes.data(), margin, view, transform, clip);
    }
    ViewTransform view;
    TransformHandle transform;
};

// The area of a closed polygon (the last point repeating the first) within a
// rectangle, by clipping it against the four sides.
double AreaInside(const DevicePoint* p, std::int32_t count, const DeviceRect& r) {
    struct Q {
        double x, y;
    };
    std::vector<Q> poly;
    // The repeated last point is left out, because the loops below wrap round to the first point
    // themselves.
    for (std::int32_t i = 0; i + 1 < count; ++i) poly.push_back({double(p[i].x), double(p[i].y)});
    // One step of Sutherland-Hodgman clipping: inside corners are kept, and an edge that crosses
    // the side adds its cut point. A concave outline that falls apart stays one polygon, joined by
    // overlapping edges along the side; these enclose nothing, so the area is still right.
    auto clipSide = [&](auto inside, auto cut) {
        std::vector<Q> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Q a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a)) out.push_back(a);
            // The cut is taken only when the two ends lie on different sides, so their x (or y)
            // differ and the division in atX or atY is never by zero.
            if (inside(a) != inside(b)) out.push_back(cut(a, b));
        }
        poly = out;
    };
    // Cutting the edge (0, 0)-(10, 20) at x = 4 gives y = 0 + 20 * 4 / 10 = 8.
    auto atX = [](double x) { return [x](Q a, Q b) { return Q{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; }; };
    auto atY = [](double y) { return [y](Q a, Q b) { return Q{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; }; };
    clipSide([&](Q q) { return q.x >= r.left; }, atX(r.left));
    clipSide([&](Q q) { return q.y >= r.top; }, atY(r.top));
    clipSide([&](Q q) { return q.x <= r.right; }, atX(r.right));
    clipSide([&](Q q) { return q.y <= r.bottom; }, atY(r.bottom));
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Q a = poly[i], b = poly[(i + 1) % poly.size()];
        // Shoelace sum: twice the area, with a sign that depends on the direction of travel, hence
        // the fabs. An outline clipped away completely leaves 0.
        area += a.x * b.y - b.x * a.y;
    }
    return std::fabs(area) / 2;
}

TEST_F(DeviceFlattenTest, PlainPathNodeByNode) {
    // Device y is the negated document y, so -2.6 becomes 2.6 and rounds to 3; 10.5 rounds up to
    // 11.
    const DeviceFlatPath flat = Flatten({N(1.4f, -2.6f, 0), N(10.5f, 0, 0x80), N(1.4f, -2.6f, 9)});
    ASSERT_EQ(flat.count, 3);
    ASSERT_EQ(flat.segmentCounts.Size(), 1u);
    EXPECT_EQ(flat.segmentCounts[0], 3);
    EXPECT_EQ(flat.points[0], (DevicePoint{1, 3}));
    EXPECT_EQ(flat.points[1], (DevicePoint{11, 0}));
    EXPECT_EQ(flat.flags[1], 0x80);
    EXPECT_EQ(flat.flags[2], 9);
    EXPECT_EQ(flat.bounds.left, 1);
    EXPECT_EQ(flat.bounds.top, 0);
    EXPECT_EQ(flat.bounds.right, 11);
    EXPECT_EQ(flat.bounds.bottom, 3);
}

TEST_F(DeviceFlattenTest, RoundingTruncationAndTheDeviceRange) {
    // Line points round half up and keep the view mapping's limit; curve points
    // truncate toward zero and are clamped only to the device range.
    struct Case {
        float x;
        std::int32_t line, curve;
    };
    // For -0.7, rounding half up takes the floor of -0.2, which is -1, while truncation gives 0.
    // 1e10 does not fit 32 bits, so the line point falls back to 30000 where the curve point goes
    // to the device limit.
    const Case cases[] = {
        {-0.7f, -1, 0},
        {40000.9f, 40001, 40000},
        {1e10f, 30000, kDeviceCoordinateLimit},
        {-1e12f, -30000, -kDeviceCoordinateLimit},
        {2e9f, kDeviceCoordinateLimit, kDeviceCoordinateLimit},  // fits 32 bits, not the device range
    };
    for (const Case& c : cases) {
        // One x runs through a line point and a curve piece, so both conversions show in one call.
        // The control points are evenly spaced on a straight line, so the piece needs only its
        // start point; with the line point, the end node and the closing node that makes four.
        const DeviceFlatPath flat = Flatten({N(c.x, 0, 0), N(c.x, -5, 2), N(c.x, -6, 3), N(c.x, -7, 4), N(c.x, -8, 1),
                                             N(c.x, 0, 9)});
        ASSERT_GE(flat.count, 4) << c.x;
        EXPECT_EQ(flat.points[0].x, c.line) << c.x;
        EXPECT_EQ(flat.flags[0], 0);
        EXPECT_EQ(flat.points[1].x, c.curve) << c.x;
        EXPECT_EQ(flat.points[1].y, 5);
        EXPECT_EQ(flat.flags[1], 2) << "the piece's first point takes its start node's flags";
        for (std::int32_t i = 0; i < flat.count; ++i) {
            EXPECT_LE(std::abs(flat.points[i].x), kDeviceCoordinateLimit);
        }
    }
    // A NaN scale gives no garbage integers either.
    view.xScale = std::nan("");
    // Zero times NaN is NaN, so even the node at x = 0 reaches the integer conversion as NaN and
    // has to come out as 0.
    const DeviceFlatPath flat = Flatten({N(0, 0, 2), N(1, 5, 3), N(2, 5, 4), N(3, 0, 1), N(0, 0, 9)});
    ASSERT_GT(flat.count, 0);
    EXPECT_EQ(flat.points[0].x, 0);
}

TEST_F(DeviceFlattenTest, CurvesWithinAPixel) {
    const std::vector<PathPoint> nodes = {N(0, 0, 2), N(0, 300, 3), N(300, 300, 4), N(300, 0, 1), N(0, 0, 9)};
    const DeviceFlatPath flat = Flatten(nodes);
    ASSERT_GT(flat.count, 8);
    EXPECT_EQ(flat.flags[0], 2);
    // The last two points are the curve's end node and the closing node, which keep their own
    // flags 1 and 9, so the loop stops before them.
    for (std::int32_t i = 1; i < flat.count - 2; ++i) EXPECT_EQ(flat.flags[i], 8) << i;
    EXPECT_EQ(flat.points[flat.count - 2], (DevicePoint{300, 0}));
    EXPECT_EQ(flat.flags[flat.count - 2], 1);
    // Every point lies within 1.5 pixels (tolerance plus truncation) of the curve.
    for (std::int32_t i = 0; i < flat.count - 1; ++i) {
        double best = 1e9;
        // The nearest of a finite set of samples can only overstate the distance to the curve, so
        // sampling cannot hide a point that lies too far off.
        for (int k = 0; k <= 2000; ++k) {
            const double t = k / 2000.0, s = 1 - t;
            const double x = 3 * s * t * t * 300 + t * t * t * 300, y = -(3 * s * s * t * 300 + 3 * s * t * t * 300);
            best = std::min(best, std::hypot(x - flat.points[i].x, y - flat.points[i].y));
        }
        EXPECT_LE(best, 1.5) << i;
    }
}

TEST_F(DeviceFlattenTest, PerspectiveSplitsEveryPieceInTwo) {
    TransformMatrix m;
    m.p1 = 0.001f;
    transform = TransformHandle::Matrix(m);
    ASSERT_TRUE(transform.IsMatrix());
    const std::vector<PathPoint> nodes = {N(0, 0, 2), N(0, 30, 3), N(30, 30, 4), N(30, 0, 1), N(0, 0, 9)};
    const DeviceFlatPath flat = Flatten(nodes);
    ASSERT_GT(flat.count, 4);
    // The curve's middle point, mapped: it starts the second half and keeps flag 8.
    const double w = 15 * 0.001 + 1;
    // At t = 0.5 the curve is at (15, 22.5). With w = 1.015 that maps to (14.78, -22.17), which
    // truncates to (14, -22).
    const DevicePoint middle{static_cast<std::int32_t>(15 / w), static_cast<std::int32_t>(-22.5 / w)};
    int found = -1;
    for (std::int32_t i = 0; i < flat.count; ++i) {
        if (flat.points[i] == middle) found = i;
    }
    ASSERT_GT(found, 0);
    EXPECT_EQ(flat.flags[found], 8);
    EXPECT_EQ(flat.flags[0], 2);
    EXPECT_EQ(flat.flags[flat.count - 1], 9);
}

TEST_F(DeviceFlattenTest, PerspectiveTermsAtTheFuzzyLevelCountAsAffine) {
    // A straight piece: one point when mapped whole, one a half when split.
    const std::vector<PathPoint> nodes = {N(0, 0, 2), N(10, 0, 3), N(20, 0, 4), N(30, 0, 1), N(0, 0, 9)};
    struct Case {
        float p1;
        std::int32_t count;
    };
    // Three points are the piece's start, its end node and the closing node; the split adds the
    // start of the second half. A term of 1e-12 must not cause the split, while 0.001 must.
    for (const Case c : {Case{0.0f, 3}, Case{1e-12f, 3}, Case{0.001f, 4}}) {
        TransformMatrix m;
        m.m11 = 2;
        m.p1 = c.p1;
        transform = TransformHandle::Matrix(m);
        EXPECT_EQ(Flatten(nodes).count, c.count) << c.p1;
    }
}

TEST_F(DeviceFlattenTest, BoundsOfAllSegments) {
    // Each segment supplies two of the sides: right 10 and top 0 come from the first, left -5 and
    // bottom 50 from the second. Bounds of one segment alone would fail.
    const DeviceFlatPath flat = Flatten({N(0, 0, 0), N(10, -10, 0), N(0, 0, 9), N(-5, -40, 0), N(5, -50, 0), N(-5, -40, 9)},
                                        {3, 3});
    ASSERT_EQ(flat.count, 6);
    ASSERT_EQ(flat.segmentCounts.Size(), 2u);
    EXPECT_EQ(flat.bounds.left, -5);
    EXPECT_EQ(flat.bounds.top, 0);
    EXPECT_EQ(flat.bounds.right, 10);
    EXPECT_EQ(flat.bounds.bottom, 50);
}

TEST_F(DeviceFlattenTest, ClipReduction) {
    // A segment wholly left of the rectangle yields nothing.
    DeviceRect clip{100, 0, 200, 100};
    DeviceFlatPath flat = Flatten({N(0, -10, 0), N(50, -10, 0), N(50, -60, 0), N(0, -60, 0), N(0, -10, 9)}, {}, &clip);
    EXPECT_EQ(flat.count, 0);
    EXPECT_TRUE(flat.points.Empty());
    EXPECT_TRUE(flat.flags.Empty());
    EXPECT_TRUE(flat.segmentCounts.Empty());
    EXPECT_EQ(flat.bounds.left, 0) << "bounds are taken before the reduction";
    EXPECT_EQ(flat.bounds.right, 50);

    // A circle of Bezier arcs crossing the rectangle's left and bottom sides, and one
    // that wraps around its first point.
    const float k = 0.5523f * 80;
    // The centre lies on the rectangle's bottom side, device y = 100. With cx = 100 the first
    // point (180, 100) is on that side and counts as inside; with cx = 150 it is (230, 100),
    // outside, so the dropped stretch runs across the start of the path.
    for (float cx : {100.0f, 150.0f}) {
        const float cy = -100;
        const std::vector<PathPoint> circle = {
            N(cx + 80, cy, 2),     N(cx + 80, cy + k, 3), N(cx + k, cy + 80, 4), N(cx, cy + 80, 2),
            N(cx - k, cy + 80, 3), N(cx - 80, cy + k, 4), N(cx - 80, cy, 2),     N(cx - 80, cy - k, 3),
            N(cx - k, cy - 80, 4), N(cx, cy - 80, 2),     N(cx + k, cy - 80, 3), N(cx + 80, cy - k, 4),
            N(cx + 80, cy, 9)};
        for (std::int32_t margin : {0, 3}) {
            const DeviceRect rect{100, 0, 200, 100};
            const DeviceRect grown{rect.left - margin, rect.top - margin, rect.right + margin, rect.bottom + margin};
            const DeviceFlatPath whole = Flatten(circle);
            // A fresh copy for each call, since the call grows the rectangle it is given.
            DeviceRect clipped = rect;
            flat = Flatten(circle, {}, &clipped, margin);
            EXPECT_EQ(clipped.left, grown.left);
            EXPECT_EQ(clipped.bottom, grown.bottom);
            ASSERT_GT(flat.count, 2);
            ASSERT_LT(flat.count, whole.count);
            EXPECT_EQ(flat.segmentCounts[0], flat.count);
            EXPECT_EQ(flat.points[flat.count - 1], flat.points[0]);
            EXPECT_EQ(flat.flags[flat.count - 1], 9);
            // Every inside point is kept, in order.
            std::int32_t j = 0;
            for (std::int32_t i = 0; i + 1 < whole.count; ++i) {
                const DevicePoint p = whole.points[i];
                // Points on a side count as inside. The search index stays on its match, so
                // repeated equal points may share one kept point, but it never moves back, which
                // proves the order.
                if (p.x < grown.left || p.y < grown.top || p.x > grown.right || p.y > grown.bottom) continue;
                while (j < flat.count && !(flat.points[j] == p)) ++j;
                EXPECT_LT(j, flat.count) << "inside point " << i << " kept";
            }
            // Outside points may be dropped only if the outline within the grown rectangle still
            // encloses the same area.
            EXPECT_NEAR(AreaInside(flat.points.Data(), flat.count, grown),
                        AreaInside(whole.points.Data(), whole.count, grown), 1e-6);
        }
    }

    // Three segments grow the caller's rectangle by three margins.
    clip = DeviceRect{0, 0, 100, 100};
    // The margin is added once per segment: 3 * 5 = 15, so 0 becomes -15 and 100 becomes 115.
    Flatten({N(0, 0, 0), N(1, 0, 0), N(0, 0, 9), N(0, 0, 0), N(1, 0, 0), N(0, 0, 9), N(0, 0, 0), N(1, 0, 0), N(0, 0, 9)},
            {3, 3, 3}, &clip, 5);
    EXPECT_EQ(clip.left, -15);
    EXPECT_EQ(clip.top, -15);
    EXPECT_EQ(clip.right, 115);
    EXPECT_EQ(clip.bottom, 115);
}

TEST_F(DeviceFlattenTest, OutOfMemory) {
    const std::vector<PathPoint> nodes = {N(0, 0, 2), N(0, 3000, 3), N(3000, 3000, 4), N(3000, 0, 1), N(0, 0, 9)};
    for (int successes : {0, 1, 2, 3}) {
        RuntimeHeapTestFailAfter(successes);
        const DeviceFlatPath flat = Flatten(nodes);
        // The reset comes before the checks, so the failure setting cannot leak into later
        // allocations. Whichever allocation fails, the result must be wholly empty, with no array
        // left half filled.
        RuntimeHeapTestReset();
        EXPECT_EQ(flat.count, 0) << successes;
        EXPECT_TRUE(flat.points.Empty());
        EXPECT_TRUE(flat.flags.Empty());
        EXPECT_TRUE(flat.segmentCounts.Empty());
    }
}

}  // namespace
