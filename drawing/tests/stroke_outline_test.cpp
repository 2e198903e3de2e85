// Stroke outlines: the polygons handed to the port (captured), the bounds
// mode, the fill rule on bitmap and GDI ports, and seeded random polylines
// rendered through the software renderer compared with an independent
// construction of the stroke from rectangles, join wedges and caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/geom/view_mapping.h"
#include "platform/winapi/winapi_testing.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/tests/render_fixture.h"
#include "render/xbmp.h"
#include "drawing/tests/geom_test_support.h"

namespace {


struct Call {
    bool polyline = false;
    std::vector<DevicePoint> points;
    std::int32_t fillRule = 0;
};
std::vector<Call> gCalls;

BOOL CapturePolygon(HDC, const POINT* points, int count) {
    Call call;
    for (int i = 0; i < count; ++i) call.points.push_back(DevicePoint{points[i].x, points[i].y});
    call.fillRule = gFillRule;
    gCalls.push_back(call);
    return TRUE;
}

BOOL CapturePolyline(HDC dc, const POINT* points, int count) {
    CapturePolygon(dc, points, count);
    gCalls.back().polyline = true;
    return TRUE;
}

// Device x = document x, device y = -document y (scale 1, origin 0).
class StrokeOutlineTest : public testing::Test {
protected:
    StrokeOutlineTest() {
        view.angle = 0;
        view.originX = 0;
        view.originY = 0;
    }

    // Draws with the port's polygon and polyline operations captured.
    std::vector<Call> Draw(const std::vector<PathPoint>& nodes, std::int32_t cap, std::int32_t join, float width,
                           std::vector<float> dash = {}, const std::vector<std::int32_t>& counts = {}) {
        const PolyFn savedPolygon = xPolygon, savedPolyline = xPolyline;
        xPolygon = CapturePolygon;
        xPolyline = CapturePolyline;
        gCalls.clear();
        gFillRule = 0;
        dash.resize(8, -1.0f);
        const std::int32_t segments = counts.empty() ? 1 : static_cast<std::int32_t>(counts.size());
        StrokeOutline(segments, counts.empty() ? nullptr : counts.data(), static_cast<std::int32_t>(nodes.size()),
                      nodes.data(), dash.data(), cap, join, width, &view, transform, nullptr, nullptr, nullptr);
        xPolygon = savedPolygon;
        xPolyline = savedPolyline;
        EXPECT_EQ(gFillRule, 0) << "the caller's fill rule comes back";
        return gCalls;
    }

    ViewTransform view;
    TransformHandle transform;
};

double Distance(DevicePoint p, double x, double y) { return std::hypot(p.x - x, p.y - y); }

double MaxDistance(const std::vector<DevicePoint>& points, double x, double y) {
    double d = 0;
    for (const DevicePoint& p : points) d = std::max(d, Distance(p, x, y));
    return d;
}

// Shoelace area of a polygon (not closed).
double Area(const std::vector<DevicePoint>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const DevicePoint& u = p[i];
        const DevicePoint& v = p[(i + 1) % p.size()];
        a += double{1.0 * u.x} * v.y - double{1.0 * v.x} * u.y;
    }
    return std::fabs(a) / 2;
}

TEST_F(StrokeOutlineTest, ButtAndSquareCapsOfOneLine) {
    const std::vector<PathPoint> line = {N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)};
    const std::vector<Call> butt = Draw(line, kCapButt, kJoinMiter, 10);
    ASSERT_EQ(butt.size(), 1u);
    EXPECT_FALSE(butt[0].polyline);
    EXPECT_EQ(butt[0].fillRule, 1) << "outlines fill with the winding rule";
    EXPECT_EQ(butt[0].points, (std::vector<DevicePoint>{{0, -5}, {100, -5}, {100, 5}, {0, 5}}));

    // Square: the end grows by hw, and the start gets a rectangle of its own,
    // drawn when the walk reaches the closing node.
    const std::vector<Call> square = Draw(line, kCapSquare, kJoinMiter, 10);
    ASSERT_EQ(square.size(), 2u);
    EXPECT_EQ(square[0].points, (std::vector<DevicePoint>{{0, -5}, {105, -5}, {105, 5}, {0, 5}}));
    EXPECT_EQ(square[1].points, (std::vector<DevicePoint>{{-5, -5}, {0, -5}, {0, 5}, {-5, 5}}));

    // Round: the end cap's arc closes the first piece, the start cap is a
    // half disc of its own; together a capsule.
    const std::vector<Call> round = Draw(line, kCapRound, kJoinMiter, 20);
    ASSERT_EQ(round.size(), 2u);
    EXPECT_NEAR(Area(round[0].points), 100 * 20 + M_PI * 100 / 2, 12);
    EXPECT_NEAR(Area(round[1].points), M_PI * 100 / 2, 12);
    EXPECT_LE(MaxDistance(round[1].points, 0, 0), 10.5);
    for (const DevicePoint& p : round[0].points) EXPECT_GE(p.x, 0);
    for (const DevicePoint& p : round[1].points) EXPECT_LE(p.x, 0);
}

TEST_F(StrokeOutlineTest, MiterOnlyBetweenThirtyAndHundredFiftyDegrees) {
    struct Case {
        double degrees;
        std::int32_t join;
        bool mitred;
    };
    const Case cases[] = {{20, kJoinMiter, false}, {40, kJoinMiter, true},   {90, kJoinMiter, true},
                          {160, kJoinMiter, false}, {90, kJoinBevel, false}, {90, 24, false}};
    const double hw = 20;
    for (const Case& c : cases) {
        // From (-200, 0) to the corner (0, 0), then turning right (clockwise) by the angle.
        const double a = -c.degrees * M_PI / 180;
        const std::vector<PathPoint> nodes = {N(-200, 0, 0), N(0, 0, 0),
                                              N(static_cast<float>(200 * std::cos(a)), static_cast<float>(200 * std::sin(a)), 1),
                                              N(-200, 0, 9)};
        const std::vector<Call> calls = Draw(nodes, kCapButt, c.join, 2 * hw);
        ASSERT_EQ(calls.size(), 1u) << c.degrees;
        const double reach = MaxDistance(calls[0].points, 0, 0);
        // Ends of the lines lie at ~200 from the corner; the corner's own points:
        double corner = 0;
        for (const DevicePoint& p : calls[0].points)
            if (Distance(p, 0, 0) < 150) corner = std::max(corner, Distance(p, 0, 0));
        EXPECT_GT(reach, 190) << c.degrees;
        const double miter = hw / std::cos(c.degrees * M_PI / 360);
        if (c.mitred) {
            EXPECT_NEAR(corner, miter, 1.0) << c.degrees;
            // One miter point outside; inside the two line ends' normals.
            EXPECT_EQ(calls[0].points.size(), 7u) << c.degrees;
        } else {
            EXPECT_NEAR(corner, hw, 1.0) << c.degrees;
            EXPECT_EQ(calls[0].points.size(), 8u) << c.degrees;
        }
    }
}

TEST_F(StrokeOutlineTest, RoundJoinArcOnTheOuterSide) {
    for (const float turn : {-1.0f, 1.0f}) {
        const std::vector<PathPoint> nodes = {N(-100, 0, 0), N(0, 0, 0), N(0, 100 * turn, 1), N(-100, 0, 9)};
        const std::vector<Call> calls = Draw(nodes, kCapButt, kJoinRound, 40);
        ASSERT_EQ(calls.size(), 1u);
        int onArc = 0;
        for (const DevicePoint& p : calls[0].points) {
            const double d = Distance(p, 0, 0);
            if (d < 50) {
                EXPECT_NEAR(d, 20, 0.8);
                // The outer quadrant: x > 0 and away from the second line.
                if (p.x > 1 && p.y * turn > 1) ++onArc;
            }
        }
        EXPECT_GE(onArc, 3) << turn;
    }
}

TEST_F(StrokeOutlineTest, ClosedSquareIsOneRingWithMiterCorners) {
    const std::vector<PathPoint> square = {N(0, 0, 0), N(100, 0, 0), N(100, 100, 0), N(0, 100, 0), N(0, 0, 9)};
    const std::vector<Call> calls = Draw(square, kCapSquare, kJoinMiter, 10);
    ASSERT_EQ(calls.size(), 1u) << "closed: no caps";
    const double diagonal = 5 * std::sqrt(2.0);
    const double corners[4][2] = {{0, 0}, {100, 0}, {100, -100}, {0, -100}};
    for (const auto& c : corners) {
        int outer = 0;
        for (const DevicePoint& p : calls[0].points) {
            if (std::fabs(Distance(p, c[0], c[1]) - diagonal) < 0.8 &&
                std::fabs(p.x - 50) > 50 && std::fabs(p.y + 50) > 50)
                ++outer;
        }
        EXPECT_GE(outer, 1) << c[0] << "," << c[1];
    }
}

TEST_F(StrokeOutlineTest, ShortDashesBecomePolylines) {
    // Dashes of 0.8 on a stroke 1 wide: each quad is within a pixel on both
    // sides, drawn as a polyline only.
    const std::vector<Call> calls = Draw({N(0, 0, 0), N(20, 0, 1), N(0, 0, 9)}, kCapButt, kJoinMiter, 1.2f, {0.8f, 4});
    ASSERT_EQ(calls.size(), 5u) << "dashes at 0, 4.8, 9.6, 14.4 and 19.2";
    for (const Call& c : calls) {
        EXPECT_TRUE(c.polyline);
        EXPECT_EQ(c.points.size(), 4u);
    }
    // Longer dashes of a wide stroke are filled, one polygon per dash.
    const std::vector<Call> wide = Draw({N(0, 0, 0), N(95, 0, 1), N(0, 0, 9)}, kCapButt, kJoinMiter, 6, {10, 10});
    ASSERT_EQ(wide.size(), 5u);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        EXPECT_FALSE(wide[i].polyline);
        EXPECT_EQ(wide[i].points,
                  (std::vector<DevicePoint>{{20 * static_cast<int>(i), -3}, {20 * static_cast<int>(i) + 10, -3},
                                            {20 * static_cast<int>(i) + 10, 3}, {20 * static_cast<int>(i), 3}}));
    }
}

TEST_F(StrokeOutlineTest, DashesAcrossCornersAndTheClosingNode) {
    // A closed square of side 100 with dashes of 30 and gaps of 20: the
    // perimeter of 400 ends in a gap (boundary at 390 starts one at 400 is
    // the end), so the first dash is closed by a square cap at the start.
    const std::vector<PathPoint> square = {N(0, 0, 0), N(100, 0, 0), N(100, 100, 0), N(0, 100, 0), N(0, 0, 9)};
    const std::vector<Call> calls = Draw(square, kCapSquare, kJoinMiter, 4, {30, 25});
    // Dashes start at 0, 55, 110, ..., 385 (8 dashes; the last runs past 400
    // into the closing join), plus nothing else: the last dash is pending at
    // the closing node and joins the first node.
    ASSERT_GE(calls.size(), 7u);
    for (const Call& c : calls) EXPECT_FALSE(c.polyline);
    // A dash across the corner at 100 (from 55 to 85 does not, 110..140 starts
    // after it); the dash from 165 to 195 does not either; 220 to 250 does not;
    // 275..305 crosses the corner at 300 and carries a miter point.
    bool mitred = false;
    for (const Call& c : calls)
        for (const DevicePoint& p : c.points) mitred = mitred || (Distance(p, 0, -100) > 2.5 && Distance(p, 0, -100) < 3.2 && p.x < 0 && p.y < -100);
    EXPECT_TRUE(mitred);

    // An open segment starting inside a gap still gets its start cap at the
    // closing node (the square behind the first node).
    const std::vector<Call> open = Draw({N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)}, kCapSquare, kJoinMiter, 4, {10, 10},
                                        {});
    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.back().points, (std::vector<DevicePoint>{{-2, -2}, {0, -2}, {0, 2}, {-2, 2}}));
}

TEST_F(StrokeOutlineTest, CurvesGetPlainPairsAndTheirEndsJoin) {
    // A quarter circle as one Bezier piece, then a line: the curve's points
    // all lie at hw from the circle of radius 100.
    const float k = 55.2285f;
    const std::vector<PathPoint> nodes = {N(100, 0, 2), N(100, k, 3), N(k, 100, 4), N(0, 100, 0), N(-100, 100, 1),
                                          N(100, 0, 9)};
    const std::vector<Call> calls = Draw(nodes, kCapButt, kJoinMiter, 20);
    ASSERT_EQ(calls.size(), 1u);
    int onCurve = 0;
    for (const DevicePoint& p : calls[0].points) {
        if (p.x > 2) {
            const double r = Distance(p, 0, 0);
            EXPECT_TRUE(std::fabs(r - 90) < 1.5 || std::fabs(r - 110) < 1.5) << p.x << "," << p.y;
            ++onCurve;
        }
    }
    EXPECT_GT(onCurve, 10);
}

TEST_F(StrokeOutlineTest, ClosedBSplineThenASecondSegment) {
    // Four type-6 vertices of a closed B-spline and a line segment after it.
    const std::vector<PathPoint> nodes = {N(0, 0, 6),   N(100, 0, 6),   N(100, 100, 6), N(0, 100, 6), N(0, 0, 9),
                                          N(200, 0, 0), N(300, 0, 1), N(200, 0, 9)};
    const std::vector<Call> calls = Draw(nodes, kCapButt, kJoinMiter, 10, {}, {5, 3});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_GT(calls[0].points.size(), 20u);
    EXPECT_EQ(calls[1].points, (std::vector<DevicePoint>{{200, -5}, {300, -5}, {300, 5}, {200, 5}}));
}

TEST(StrokeOutlineBounds, CapsAndJoinsWidenTheBox) {
    TransformHandle identity;
    struct Case {
        std::int32_t cap;
        float minX, maxX;
    };
    const std::vector<PathPoint> line = {N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)};
    for (const Case& c : {Case{kCapSquare, -5, 105}, Case{kCapButt, 0, 100}, Case{kCapRound, -5, 105}}) {
        FloatPoint lo, hi;
        StrokeOutline(1, nullptr, 3, line.data(), nullptr, c.cap, kJoinMiter, 10, nullptr, identity, nullptr, &lo, &hi);
        EXPECT_FLOAT_EQ(lo.x, c.minX) << c.cap;
        EXPECT_FLOAT_EQ(lo.y, -5) << c.cap;
        EXPECT_FLOAT_EQ(hi.x, c.maxX) << c.cap;
        EXPECT_FLOAT_EQ(hi.y, 5) << c.cap;
    }
    // The transform applies; a miter corner reaches hw * sqrt 2 out.
    TransformHandle shift = TransformHandle::Translation(10, 20);
    const std::vector<PathPoint> corner = {N(0, 0, 0), N(100, 0, 0), N(100, 100, 1), N(0, 0, 9)};
    FloatPoint lo, hi;
    StrokeOutline(1, nullptr, 4, corner.data(), nullptr, kCapButt, kJoinMiter, 10, nullptr, shift, nullptr, &lo, &hi);
    EXPECT_NEAR(lo.x, 10, 1e-4);
    EXPECT_NEAR(lo.y, 15, 1e-4);
    EXPECT_NEAR(hi.x, 115, 1e-4);
    EXPECT_NEAR(hi.y, 120, 1e-4);
    // Nothing to outline: the box stays at its start values.
    StrokeOutline(1, nullptr, 0, nullptr, nullptr, kCapButt, kJoinMiter, 10, nullptr, identity, nullptr, &lo, &hi);
    EXPECT_EQ(lo.x, 999999.0f);
    EXPECT_EQ(hi.y, -999999.0f);
}

TEST(StrokeOutlineMemory, AFailedSetUpDrawsNothing) {
    const PolyFn saved = xPolygon;
    xPolygon = CapturePolygon;
    gCalls.clear();
    ViewTransform view;
    view.angle = 0;
    TransformHandle identity;
    const std::vector<PathPoint> line = {N(0, 0, 0), N(100, 0, 1), N(0, 0, 9)};
    for (int successes = 0; successes < 3; ++successes) {
        // Without the buffers an earlier outline kept: the set-up allocates.
        ReleaseOutlineBuffers();
        RuntimeHeapTestFailAfter(successes);
        StrokeOutline(1, nullptr, 3, line.data(), nullptr, kCapButt, kJoinMiter, 10, &view, identity, nullptr, nullptr,
                      nullptr);
        RuntimeHeapTestReset();
        EXPECT_TRUE(gCalls.empty()) << successes;
    }
    // The flushed polygon cannot be had: the piece is dropped.
    ReleaseOutlineBuffers();
    RuntimeHeapTestFailAfter(3);
    StrokeOutline(1, nullptr, 3, line.data(), nullptr, kCapButt, kJoinMiter, 10, &view, identity, nullptr, nullptr,
                  nullptr);
    RuntimeHeapTestReset();
    EXPECT_TRUE(gCalls.empty());
    xPolygon = saved;
}

// ---- Rendering through the ports ----

class StrokeRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        gFillRule = 0;  // the even-odd rule would notch the joins
        view.angle = 0;
    }

    ViewTransform view;
    TransformHandle transform;
};

// The reference stroke, built independently of the outline: the union of a
// rectangle per line, a wedge per join by the join rules (miter kites for
// turns with |sine| above 1/2, bevel triangles otherwise, discs for round
// joins) and the caps, in device coordinates.
struct Convex {
    std::vector<std::array<double, 2>> p;  // counter-clockwise or clockwise
};
struct Disc {
    double x, y, r;
};
struct Shape {
    std::vector<Convex> polygons;
    std::vector<Disc> discs;

    // Signed distance to a convex polygon: negative inside (its depth).
    static double SignedDistance(const Convex& c, double x, double y) {
        double area = 0;
        for (std::size_t i = 0; i < c.p.size(); ++i) {
            const auto& a = c.p[i];
            const auto& b = c.p[(i + 1) % c.p.size()];
            area += a[0] * b[1] - b[0] * a[1];
        }
        const double orient = area > 0 ? 1 : -1;
        double inside = -1e300, outside = 1e300;
        bool in = true;
        for (std::size_t i = 0; i < c.p.size(); ++i) {
            const auto& a = c.p[i];
            const auto& b = c.p[(i + 1) % c.p.size()];
            const double ex = b[0] - a[0], ey = b[1] - a[1], len = std::hypot(ex, ey);
            if (len < 1e-9) continue;
            const double side = orient * (ex * (y - a[1]) - ey * (x - a[0])) / len;  // > 0 inside
            inside = std::max(inside, -side);
            if (side < 0) in = false;
            const double t = std::clamp(((x - a[0]) * ex + (y - a[1]) * ey) / (len * len), 0.0, 1.0);
            outside = std::min(outside, std::hypot(x - a[0] - t * ex, y - a[1] - t * ey));
        }
        return in ? inside : outside;
    }
    // Distance to the shape (0 inside) and the largest depth inside a part.
    void Measure(double x, double y, double* distance, double* depth) const {
        double d = 1e300, deep = 0;
        for (const Convex& c : polygons) {
            const double s = SignedDistance(c, x, y);
            d = std::min(d, std::max(s, 0.0));
            deep = std::max(deep, -s);
        }
        for (const Disc& c : discs) {
            const double s = std::hypot(x - c.x, y - c.y) - c.r;
            d = std::min(d, std::max(s, 0.0));
            deep = std::max(deep, -s);
        }
        *distance = d;
        *depth = deep;
    }
};

Shape ReferenceStroke(const std::vector<std::array<double, 2>>& v, bool closed, double hw, std::int32_t cap,
                      std::int32_t join) {
    Shape shape;
    const std::size_t n = v.size();
    auto unit = [&](std::size_t i, std::size_t j) {
        const double dx = v[j][0] - v[i][0], dy = v[j][1] - v[i][1], len = std::hypot(dx, dy);
        return std::array<double, 2>{dx / len, dy / len};
    };
    const std::size_t lines = closed ? n : n - 1;
    for (std::size_t i = 0; i < lines; ++i) {
        const std::size_t j = (i + 1) % n;
        const auto u = unit(i, j);
        const double nx = -u[1] * hw, ny = u[0] * hw;
        double bx = 0, by = 0, fx = 0, fy = 0;
        if (!closed && cap == kCapSquare) {
            if (i == 0) bx = u[0] * hw, by = u[1] * hw;
            if (j == n - 1) fx = u[0] * hw, fy = u[1] * hw;
        }
        shape.polygons.push_back(Convex{{{v[i][0] - bx + nx, v[i][1] - by + ny},
                                         {v[j][0] + fx + nx, v[j][1] + fy + ny},
                                         {v[j][0] + fx - nx, v[j][1] + fy - ny},
                                         {v[i][0] - bx - nx, v[i][1] - by - ny}}});
    }
    if (!closed && cap == kCapRound) {
        shape.discs.push_back(Disc{v[0][0], v[0][1], hw});
        shape.discs.push_back(Disc{v[n - 1][0], v[n - 1][1], hw});
    }
    for (std::size_t k = closed ? 0 : 1; k < (closed ? n : n - 1); ++k) {
        const std::size_t before = (k + n - 1) % n, after = (k + 1) % n;
        const auto a = unit(before, k), b = unit(k, after);
        const double sine = a[0] * b[1] - a[1] * b[0];
        const auto& p = v[k];
        if (join == kJoinRound) {
            shape.discs.push_back(Disc{p[0], p[1], hw});
            continue;
        }
        // The outer side: where the normals (-y, x) point away from the turn.
        const double s = sine > 0 ? -1 : 1;
        const std::array<double, 2> m{p[0] - s * a[1] * hw, p[1] + s * a[0] * hw};
        const std::array<double, 2> q{p[0] - s * b[1] * hw, p[1] + s * b[0] * hw};
        if (join == kJoinMiter && std::fabs(sine) > 0.5) {
            // The miter point: where the two outer offset lines meet.
            const double bx = (m[0] - p[0]) + (q[0] - p[0]), by = (m[1] - p[1]) + (q[1] - p[1]);
            const double bl = std::hypot(bx, by);
            const double cosHalf = (bx * (m[0] - p[0]) + by * (m[1] - p[1])) / (bl * hw);
            const double reach = hw / cosHalf;
            shape.polygons.push_back(Convex{{p, m, {p[0] + bx / bl * reach, p[1] + by / bl * reach}, q}});
        } else {
            shape.polygons.push_back(Convex{{p, m, q}});
        }
    }
    return shape;
}

TEST_F(StrokeRenderTest, RandomPolylinesMatchAnIndependentConstruction) {
    constexpr int kSize = 256;
    std::mt19937 random(13013);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
    const std::int32_t caps[] = {kCapButt, kCapSquare, kCapRound};
    const std::int32_t joins[] = {kJoinMiter, kJoinBevel, kJoinRound};
    view.originX = 0;
    view.originY = kSize;  // device y = kSize - document y
    for (int trial = 0; trial < 12; ++trial) {
        const bool closed = trial % 4 == 3;
        const int count = 3 + static_cast<int>(uniform(0, 5));
        std::vector<std::array<double, 2>> device;
        std::vector<PathPoint> nodes;
        for (int i = 0; i < count; ++i) {
            const float x = static_cast<float>(std::round(uniform(40, kSize - 40)));
            const float y = static_cast<float>(std::round(uniform(40, kSize - 40)));
            nodes.push_back(N(x, y, 0));
            device.push_back({x, kSize - double{y}});
        }
        if (!closed) nodes.back().flags = 1;
        nodes.push_back(N(nodes[0].x, nodes[0].y, 9));
        const float width = static_cast<float>(std::round(uniform(6, 30)));
        const std::int32_t cap = caps[trial % 3], join = joins[(trial / 3) % 3];

        PushCanvas(kSize, kSize);
        StrokeOutline(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr, cap, join, width, &view,
                      transform, nullptr, nullptr, nullptr);
        EXPECT_EQ(gFillRule, 0);
        const Shape reference = ReferenceStroke(device, closed, width / 2.0, cap, join);
        // Vertices round to whole pixels and the scan converter's edges lag by
        // up to a pixel: a pixel may differ from the reference only within
        // 1.5 pixels of its border. Round joins and caps are polylines whose
        // chords lie inside the circle by hw (1 - cos 11.25 deg).
        const double slack = 1.5 + width / 2.0 * (1 - std::cos(M_PI / 16));
        // Miter points reach at most 3.86 hw from their corner.
        double left = kSize, top = kSize, right = 0, bottom = 0;
        for (const auto& p : device) {
            left = std::min(left, p[0]), right = std::max(right, p[0]);
            top = std::min(top, p[1]), bottom = std::max(bottom, p[1]);
        }
        const double reach = 2 * width + 2;
        long painted = 0, expected = 0, wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const bool ink = Bmp().GetPixel(x, y) == RGB(0, 0, 0);
                if (x < left - reach || x > right + reach || y < top - reach || y > bottom + reach) {
                    wrong += ink;
                    continue;
                }
                double distance, depth;
                reference.Measure(x + 0.5, y, &distance, &depth);
                painted += ink;
                expected += distance == 0;
                if ((ink && distance > 1.5) || (!ink && depth > slack)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << "trial " << trial;
        // The areas agree within half a pixel per unit of the stroke's perimeter.
        double length = 0;
        for (std::size_t i = 0; i + 1 < device.size() + (closed ? 1 : 0); ++i) {
            const auto& a = device[i];
            const auto& b = device[(i + 1) % device.size()];
            length += std::hypot(b[0] - a[0], b[1] - a[1]);
        }
        EXPECT_NEAR(static_cast<double>(painted), static_cast<double>(expected), 0.5 * (2 * length + 2 * width))
            << "trial " << trial;
        destroyport();
        PopBrushesTo(-1);
        PopPensTo(-1);
    }
}

TEST_F(StrokeRenderTest, ClosedSquareFillsItsRing) {
    // The ring of the closed square: the outer and the inner ring in one
    // polygon, the inner corners overlapping; the winding rule fills the ring
    // and leaves the hole.
    view.originX = -10;
    view.originY = 110;
    PushCanvas(120, 120);
    const std::vector<PathPoint> square = {N(0, 0, 0), N(100, 0, 0), N(100, 100, 0), N(0, 100, 0), N(0, 0, 9)};
    StrokeOutline(1, nullptr, 5, square.data(), nullptr, kCapButt, kJoinMiter, 10, &view, transform, nullptr, nullptr,
                  nullptr);
    int ring = 0, hole = 0, outside = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 120; ++x) {
            const bool ink = Bmp().GetPixel(x, y) == RGB(0, 0, 0);
            const bool inOuter = x >= 5 && x < 115 && y >= 5 && y < 115;
            const bool inHole = x >= 15 && x < 105 && y >= 15 && y < 105;
            if (inHole) hole += ink;
            else if (inOuter) ring += !ink;
            else outside += ink;
        }
    }
    EXPECT_EQ(ring, 0) << "corners included";
    EXPECT_EQ(hole, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(StrokeRenderTest, ThickJoinsShowNoNotchOnGdiPorts) {
    HBITMAP bitmap = NewScreenBitmap(120, 120);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = PushBitmapDC(bitmap);
    ASSERT_NE(dc, nullptr);
    PatBlt(dc, 0, 0, 120, 120, WHITENESS);
    SetPolyFillMode(dc, ALTERNATE);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    view.originX = 0;
    view.originY = 120;
    // A sharp (about 140 degree) mitred turn of a wide stroke: the inner sides
    // overlap behind the corner.
    const std::vector<PathPoint> nodes = {N(10, 60, 0), N(100, 60, 0), N(20, 90, 1), N(10, 60, 9)};
    StrokeOutline(1, nullptr, 4, nodes.data(), nullptr, kCapButt, kJoinMiter, 24, &view, transform, nullptr, nullptr,
                  nullptr);
    EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE) << "the port's mode comes back";
    const WinTestSurface s = WinTestReadSurface(dc);
    // Just inside the corner, where both lines' outlines cover the pixels.
    EXPECT_EQ(s.At(80, 58), RGB(0, 0, 0));
    EXPECT_EQ(s.At(70, 55), RGB(0, 0, 0));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    destroyport();
    DeleteObject(bitmap);
}

}  // namespace
