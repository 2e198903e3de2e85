// Paths from arcs of a circle and from the tools' point lists, and the
// compound outline of a selection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "drawing/geom/arc_path.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/rect_comp.h"
#include "drawing/seams.h"
#include "drawing/tests/geom_test_support.h"
#include "drawing/tests/model_test_support.h"
#include "drawing/tests/path_test_support.h"

namespace {

#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

std::vector<int> BuiltFlags(const PathComp& p) {
    std::vector<int> f;
    for (std::int32_t i = 0; i < p.NodeCount(); ++i) f.push_back(p.Nodes()[i].flags);
    return f;
}

FloatPoint CubicAt(const PathPoint* c, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return FloatPoint{static_cast<float>(a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x),
                      static_cast<float>(a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y)};
}

// The largest radial error of a cubic against the circle, sampled densely.
double RadialError(const PathPoint* c, FloatPoint o, double r) {
    double worst = 0.0;
    for (int i = 0; i <= 400; ++i) worst = std::max(worst, std::fabs(Distance(CubicAt(c, i / 400.0), o) - r));
    return worst;
}

// The error of the quarter circle of unit radius with arms of kQuarterArm.
double QuarterRuleError() {
    const PathPoint quarter[4] = {N(1, 0, 0), N(1, static_cast<float>(kQuarterArm), 0),
                                  N(static_cast<float>(kQuarterArm), 1, 0), N(0, 1, 0)};
    return RadialError(quarter, FloatPoint{0, 0}, 1.0);
}

// The clockwise angle (y up) from a to b around o, in (0, 2 pi].
double ClockwiseSweep(FloatPoint o, FloatPoint a, FloatPoint b) {
    const double from = std::atan2(double{a.y} - o.y, double{a.x} - o.x);
    const double to = std::atan2(double{b.y} - o.y, double{b.x} - o.x);
    double sweep = std::fmod(from - to, 2 * std::numbers::pi);
    if (sweep <= 1e-9) sweep += 2 * std::numbers::pi;
    return sweep;
}

TEST(ArcPath, QuarterAndThreeQuarterArcsHaveThePartsNodes) {
    const float r = 10;
    FloatPoint s{r, 0}, e{0, -r};
    PathComp quarter(FloatPoint{0, 0}, r, s, e, arckind::kOpen, nullptr, nullptr);
    EXPECT_EQ(BuiltFlags(quarter), (std::vector<int>{0x12, 3, 4, 1, 9}));
    EXPECT_VALID(quarter);

    s = FloatPoint{r, 0};
    e = FloatPoint{0, r};
    PathComp longWay(FloatPoint{0, 0}, r, s, e, arckind::kOpen, nullptr, nullptr);
    ASSERT_EQ(longWay.NodeCount(), 11);
    EXPECT_EQ(BuiltFlags(longWay), (std::vector<int>{0x12, 3, 4, 0x12, 3, 4, 0x12, 3, 4, 1, 9}));
    // Through (0, -r) and (-r, 0), clockwise.
    EXPECT_FLOAT_EQ(longWay.Nodes()[3].x, 0);
    EXPECT_FLOAT_EQ(longWay.Nodes()[3].y, -r);
    EXPECT_FLOAT_EQ(longWay.Nodes()[6].x, -r);
    EXPECT_FLOAT_EQ(longWay.Nodes()[6].y, 0);
    // The whole quarter in the middle has arms of r x 0.552284749.
    EXPECT_NEAR(longWay.Nodes()[4].x, -r * kQuarterArm, 1e-5);
    EXPECT_NEAR(longWay.Nodes()[5].y, -r * kQuarterArm, 1e-5);
    EXPECT_VALID(longWay);
}

TEST(ArcPath, PiesAndChordsEndAtTheCentreOrTheirStart) {
    const FloatPoint o{5, 5};
    FloatPoint s{15, 5}, e{5, -5};
    PathComp pie(o, 10, s, e, arckind::kPie, nullptr, nullptr);
    EXPECT_EQ(BuiltFlags(pie), (std::vector<int>{0x12, 3, 4, 0, 0, 9}));
    EXPECT_FLOAT_EQ(pie.Nodes()[4].x, 5);  // the centre
    EXPECT_FLOAT_EQ(pie.Nodes()[4].y, 5);
    EXPECT_FLOAT_EQ(pie.Nodes()[5].x, 15);  // closing at the start
    EXPECT_VALID(pie);
    PathComp chord(o, 10, s, e, arckind::kChord, nullptr, nullptr);
    EXPECT_EQ(BuiltFlags(chord), (std::vector<int>{0x12, 3, 4, 0, 9}));
    EXPECT_VALID(chord);
    // A full turn as a pie: five spans, the end, the centre and the closing
    // node, allocated exactly.
    FloatPoint a{13, 11}, b{13, 11};
    PathComp full(o, 10, a, b, arckind::kPie, nullptr, nullptr);
    EXPECT_EQ(full.NodeCount(), 18);
    EXPECT_EQ(full.Capacity(), 18);
    EXPECT_LE(full.NodeCount(), kMaxArcNodes);
    EXPECT_VALID(full);
}

// Random arcs: the points land on the circle, the spans join up and sweep
// clockwise from start to end, and every cubic keeps within the error of
// the quarter rule.
TEST(ArcPath, EveryCubicStaysWithinTheQuarterRuleError) {
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), unit(0.2, 3.0);
    const double allowed = QuarterRuleError();
    ASSERT_GT(allowed, 1e-4);
    ASSERT_LT(allowed, 3e-4);
    for (int trial = 0; trial < 300; ++trial) {
        const FloatPoint o{static_cast<float>(unit(random) * 10 - 15), static_cast<float>(unit(random) * 7)};
        const double r = trial % 3 == 0 ? 1.0 : (trial % 3 == 1 ? 40.0 : 900.0);
        // Points off the circle along their rays; some on the axes.
        double a1 = angle(random), a2 = angle(random);
        if (trial % 7 == 0) a1 = (trial % 4) * std::numbers::pi / 2;
        if (trial % 11 == 0) a2 = (trial % 4) * std::numbers::pi / 2;
        const double d1 = r * unit(random), d2 = r * unit(random);
        FloatPoint s{static_cast<float>(o.x + d1 * std::cos(a1)), static_cast<float>(o.y + d1 * std::sin(a1))};
        FloatPoint e{static_cast<float>(o.x + d2 * std::cos(a2)), static_cast<float>(o.y + d2 * std::sin(a2))};
        PathComp arc(o, static_cast<float>(r), s, e, trial % 3, nullptr, nullptr);
        ASSERT_GT(arc.NodeCount(), 0);
        EXPECT_VALID(arc);
        const double slack = 2e-6 * (r + std::fabs(o.x) + std::fabs(o.y));
        EXPECT_NEAR(Distance(s, o), r, slack);
        EXPECT_NEAR(Distance(e, o), r, slack);
        const PathPoint* n = arc.Nodes();
        double swept = 0.0;
        std::int32_t i = 0;
        for (; n[i].Type() == pointtype::kBezier; i += 3) {
            EXPECT_LE(RadialError(n + i, o, r), allowed * r + slack) << "trial " << trial << " span at " << i;
            swept += ClockwiseSweep(o, FloatPoint{n[i].x, n[i].y}, FloatPoint{n[i + 3].x, n[i + 3].y});
        }
        EXPECT_EQ((FloatPoint{n[0].x, n[0].y}), s);
        EXPECT_EQ((FloatPoint{n[i].x, n[i].y}), e);
        EXPECT_NEAR(swept, ClockwiseSweep(o, s, e), 1e-4) << "trial " << trial;
    }
}

// An arc whose points or radius give no circle is an empty path, and the
// caller's points are left alone.
TEST(ArcPath, DegenerateArcsAreEmptyPaths) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        FloatPoint o, s, e;
        float r;
    } cases[] = {
        {{0, 0}, {0, 0}, {0, 5}, 5},   {{0, 0}, {5, 0}, {0, 0}, 5},   {{0, 0}, {5, 0}, {0, 5}, 0},
        {{0, 0}, {5, 0}, {0, 5}, nan}, {{0, 0}, {5, 0}, {0, 5}, inf}, {{0, 0}, {5, 0}, {0, 5}, -5},
        {{nan, 0}, {5, 0}, {0, 5}, 5},
    };
    for (const Case& c : cases) {
        FloatPoint s = c.s, e = c.e;
        PathComp arc(c.o, c.r, s, e, arckind::kPie, nullptr, nullptr);
        EXPECT_EQ(arc.SegmentCount(), 0);
        EXPECT_EQ(arc.NodeCount(), 0);
        EXPECT_VALID(arc);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(e, c.e);
    }
}

TEST(ToolPointList, ArcsAreExpandedThroughTheirMiddlePoint) {
    const PathPoint points[] = {N(-10, 0, 0), N(0, 0, pointtype::kArcStart), N(0, 10, pointtype::kArcSecond),
                                N(20, 0, 0), N(30, 0, 0)};
    PathComp path(PathComp::kPolyline, 5, points, nullptr, nullptr, false);
    EXPECT_VALID(path);
    std::int32_t m = 0;
    GeomArray<PathPoint> arc = tangentarc(FloatPoint{0, 0}, FloatPoint{0, 10}, FloatPoint{20, 0}, &m, true, 3000.0);
    ASSERT_GT(m, 2);
    ASSERT_EQ(path.NodeCount(), 1 + (m - 1) + 2 + 1);
    for (std::int32_t i = 0; i < m - 1; ++i) {
        EXPECT_EQ(path.Nodes()[1 + i].x, arc[i].x);
        EXPECT_EQ(path.Nodes()[1 + i].y, arc[i].y);
        EXPECT_EQ(path.Nodes()[1 + i].Type(), pointtype::kLine);
    }
    EXPECT_EQ(path.Nodes()[m].x, 20);  // the arc's end, taken as an ordinary point
    EXPECT_EQ(path.Nodes()[m + 1].Type(), pointtype::kOpenEnd);
    EXPECT_EQ(path.Nodes()[m + 2].Type(), pointtype::kClosing);
}

// The last arc of a closed list ends on the first point: no second node
// there.
TEST(ToolPointList, ClosedListEndingOnItsStartGetsNoDuplicateNode) {
    const PathPoint points[] = {N(0, 0, 0), N(10, 0, pointtype::kArcStart), N(20, 10, pointtype::kArcSecond),
                                N(0, 0, 0)};
    PathComp path(PathComp::kPolyline, 4, points, nullptr, nullptr, true);
    EXPECT_VALID(path);
    const std::int32_t n = path.NodeCount();
    ASSERT_GE(n, 4);
    EXPECT_EQ(path.Nodes()[n - 1].Type(), pointtype::kClosing);
    const PathPoint& last = path.Nodes()[n - 2];
    EXPECT_FALSE(last.x == 0 && last.y == 0) << "duplicate of the first point";
}

// Kind 4 retypes the drawn points into a B-spline run. The open end the
// list starts with cannot stand before the last real node (the stored path
// would not read back), so node 0 becomes a line point.
TEST(ToolPointList, SplineDrawingRetypesTheRun) {
    const PathPoint points[] = {N(0, 0, 1), N(10, 0, 0), N(20, 5, 0), N(30, 0, 0), N(40, 0, 1)};
    PathComp path(PathComp::kSplineVertices, 5, points, nullptr, nullptr, false);
    EXPECT_EQ(BuiltFlags(path), (std::vector<int>{0, 5, 6, 7, 1, 9}));
    EXPECT_VALID(path);
    // Closed, every vertex a line point: one closed B-spline.
    const PathPoint ring[] = {N(0, 0, 0), N(10, 0, 0), N(10, 10, 0), N(0, 10, 0)};
    PathComp closed(PathComp::kSplineVertices, 4, ring, nullptr, nullptr, true);
    EXPECT_EQ(BuiltFlags(closed), (std::vector<int>{6, 6, 6, 6, 9}));
    EXPECT_VALID(closed);
}

TEST(ToolPointList, FailuresLeaveAnEmptyPathOrDropTheArc) {
    const PathPoint points[] = {N(0, 0, pointtype::kArcStart), N(0, 10, 0), N(20, 0, 0)};
    RuntimeHeapTestFailAfter(0);
    PathComp none(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    RuntimeHeapTestReset();
    EXPECT_EQ(none.SegmentCount(), 0);
    EXPECT_VALID(none);

    seam::ClearRecordedAlerts();
    RuntimeHeapTestFailAfter(1);  // the node array, then not the arc
    PathComp straight(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    RuntimeHeapTestReset();
    ASSERT_EQ(seam::RecordedAlerts().size(), 1u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "malloc failed");
    EXPECT_EQ(BuiltFlags(straight), (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(straight.Nodes()[1].x, 20);
    EXPECT_VALID(straight);
}

// A selection of components in a chain, deleted at the end of the scope.
struct OutlineChain {
    ChainOwner owner;
    GraphComp* last = nullptr;
    template <class T>
    T* Add(std::unique_ptr<T> c) {
        T* raw = c.release();
        if (last) {
            last->next = raw;
            raw->prev = last;
        } else {
            owner.head = raw;
        }
        last = raw;
        return raw;
    }
};

std::unique_ptr<PathComp> OutlineSquare(float x, float y, float side, std::int32_t perEdge) {
    std::vector<FloatPoint> points;
    const FloatPoint corners[4] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    for (int c = 0; c < 4; ++c)
        for (std::int32_t k = 0; k < perEdge; ++k) {
            const FloatPoint a = corners[c], b = corners[(c + 1) % 4];
            const float f = static_cast<float>(k) / static_cast<float>(perEdge);
            points.push_back(FloatPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
        }
    auto path = std::make_unique<PathComp>();
    path->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr,
                         nullptr, true);
    return path;
}

TEST(CompoundOutline, SelectedPathsGiveTheirSegmentsOthersTheirBoxes) {
    OutlineChain chain;
    PathComp* moved = chain.Add(OutlineSquare(0, 0, 10, 1));
    moved->transform.Translate(100, 0);
    moved->TagNode(0, 0);
    chain.Add(std::make_unique<RectComp>(0, 0, 4, 2, nullptr, nullptr));
    chain.Add(OutlineSquare(50, 50, 10, 1))->Select(false);

    auto all = BuildCompoundOutline(chain.owner.head, true);
    ASSERT_NE(all, nullptr);
    EXPECT_VALID(*all);
    ASSERT_EQ(all->SegmentCount(), 2);
    EXPECT_EQ(all->SegmentNodeCount(0), 5);
    EXPECT_EQ(all->Nodes()[0].x, 100);  // mapped into document coordinates
    EXPECT_EQ(all->Nodes()[0].flags, 0);  // the tag cleared
    const FloatBounds& box = chain.owner.head->next->bounds;
    EXPECT_EQ(all->Nodes()[5].x, box.minX);
    EXPECT_EQ(all->Nodes()[6].y, box.maxY);
    EXPECT_EQ(all->Nodes()[7].x, box.maxX);

    // Without the all flag a path with tagged nodes takes no part.
    auto untagged = BuildCompoundOutline(chain.owner.head, false);
    ASSERT_NE(untagged, nullptr);
    EXPECT_EQ(untagged->SegmentCount(), 1);
    EXPECT_EQ(untagged->NodeCount(), 5);

    for (GraphComp* c = chain.owner.head; c; c = c->next) c->Select(false);
    EXPECT_EQ(BuildCompoundOutline(chain.owner.head, true), nullptr);
}

TEST(CompoundOutline, ManyNodesGiveBoxesAndManyComponentsOneBox) {
    OutlineChain many;
    for (int i = 0; i < 150; ++i) many.Add(OutlineSquare(static_cast<float>(i * 20), static_cast<float>(i % 7), 10, 5));
    auto one = BuildCompoundOutline(many.owner.head, true);
    ASSERT_NE(one, nullptr);
    EXPECT_VALID(*one);
    EXPECT_EQ(BuiltFlags(*one), (std::vector<int>{0, 0, 0, 0, 9}));
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (GraphComp* c = many.owner.head; c; c = c->next) {
        x0 = std::min<double>(x0, c->bounds.minX);
        y0 = std::min<double>(y0, c->bounds.minY);
        x1 = std::max<double>(x1, c->bounds.maxX);
        y1 = std::max<double>(y1, c->bounds.maxY);
    }
    EXPECT_EQ(one->Nodes()[0].x, static_cast<float>(x0));
    EXPECT_EQ(one->Nodes()[0].y, static_cast<float>(y0));
    EXPECT_EQ(one->Nodes()[2].x, static_cast<float>(x1));
    EXPECT_EQ(one->Nodes()[2].y, static_cast<float>(y1));

    // Over 3,000 nodes but few components: each gives its box.
    OutlineChain big;
    big.Add(OutlineSquare(0, 0, 10, 400));
    big.Add(OutlineSquare(30, 0, 10, 400));
    auto boxes = BuildCompoundOutline(big.owner.head, true);
    ASSERT_NE(boxes, nullptr);
    EXPECT_VALID(*boxes);
    EXPECT_EQ(boxes->SegmentCount(), 2);
    EXPECT_EQ(boxes->NodeCount(), 10);
}

// A text (type bits 0x182) takes part by its glyphs' outlines under its
// transform.
TEST(CompoundOutline, TextsGiveTheirGlyphOutlines) {
    OutlineChain glyphs;
    glyphs.Add(OutlineSquare(0, 0, 5, 1));
    glyphs.Add(OutlineSquare(10, 0, 5, 1));
    glyphs.Add(OutlineSquare(20, 0, 5, 1));
    GraphComp* children = glyphs.owner.head;
    glyphs.owner.head = nullptr;
    TransformHandle at;
    at.Translate(0, 100);
    OutlineChain chain;
    auto* text = chain.Add(std::make_unique<GroupComp>(children, nullptr, &at, true));
    text->SetTypeCode(comptype::kText);
    text->Select(true);
    auto outline = BuildCompoundOutline(chain.owner.head, false);
    ASSERT_NE(outline, nullptr);
    EXPECT_VALID(*outline);
    EXPECT_EQ(outline->SegmentCount(), 3);
    EXPECT_EQ(outline->Nodes()[5].x, 10);
    EXPECT_EQ(outline->Nodes()[5].y, 100);
}

}  // namespace
