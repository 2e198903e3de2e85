// Seeded property tests of the scan converter against an independent
// point-sampling oracle, and of lines drawn from either end.
#include <cmath>
#include <random>

#include "render/tests/render_fixture.h"

namespace {

struct Edge {
    double xa, ya, xb, yb;
};

class RasterPropertyTest : public RenderTest {};

// Pixel (px, y) is inside when its sample point (px + 0.5, y) is, by the rule,
// with every edge covering the rows from its upper end up to, not including,
// its lower end. The renderer steps its edges with an integer error term, so
// a sample nearer an edge than one pixel plus the edge's run per row (by which
// a flat edge may lag) may go either way and is not judged.
enum class Verdict { kInside, kOutside, kEither };

Verdict Oracle(const std::vector<Edge>& edges, double sx, int y, bool winding) {
    int crossings = 0, wind = 0;
    for (const Edge& e : edges) {
        const double top = std::min(e.ya, e.yb), bottom = std::max(e.ya, e.yb);
        if (!(top <= y && y < bottom)) continue;
        const double x = e.xa + (y - e.ya) * (e.xb - e.xa) / (e.yb - e.ya);
        const double tolerance = 1.5 + std::fabs(e.xb - e.xa) / (bottom - top);
        if (std::fabs(x - sx) <= tolerance) return Verdict::kEither;
        if (x < sx) {
            ++crossings;
            wind += e.yb > e.ya ? 1 : -1;
        }
    }
    const bool inside = winding ? wind != 0 : (crossings % 2) != 0;
    return inside ? Verdict::kInside : Verdict::kOutside;
}

TEST_F(RasterPropertyTest, RandomPolygonsAgreeWithPointSampling) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> coordinate(-15, 75);
    std::uniform_int_distribution<int> vertexCount(3, 10);
    std::uniform_int_distribution<int> polygonCount(1, 3);
    constexpr int kSize = 60;
    long judged = 0, total = 0;
    for (int trial = 0; trial < 120; ++trial) {
        std::vector<POINT> points;
        std::vector<INT> counts;
        std::vector<Edge> edges;
        const int polygons = polygonCount(random);
        for (int j = 0; j < polygons; ++j) {
            const int n = vertexCount(random);
            const std::size_t base = points.size();
            for (int i = 0; i < n; ++i) points.push_back({coordinate(random), coordinate(random)});
            points.push_back(points[base]);
            counts.push_back(n + 1);
            for (int i = 0; i < n; ++i) {
                const POINT& a = points[base + i];
                const POINT& b = points[base + i + 1];
                edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
            }
        }
        const bool winding = trial % 2 == 1;
        gFillRule = winding ? 1 : 0;
        PushCanvas(kSize, kSize);
        xPolyPolygon(nullptr, points.data(), counts.data(), polygons);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                ++total;
                const Verdict verdict = Oracle(edges, x + 0.5, y, winding);
                if (verdict == Verdict::kEither) continue;
                ++judged;
                ASSERT_EQ(Bmp().GetPixel(x, y) == kBlack, verdict == Verdict::kInside)
                    << "trial " << trial << " pixel " << x << "," << y;
            }
        }
        RestorePortState(PortState{-1, -1, 0});
    }
    EXPECT_GT(judged, total * 3 / 5);  // the oracle leaves few pixels unjudged
}

TEST_F(RasterPropertyTest, LinesPaintTheSamePixelsFromEitherEnd) {
    std::mt19937 random(77);
    std::uniform_int_distribution<int> coordinate(-20, 60);
    constexpr int kSize = 40;
    for (int trial = 0; trial < 200; ++trial) {
        const POINT a{coordinate(random), coordinate(random)}, b{coordinate(random), coordinate(random)};
        PushCanvas(kSize, kSize);
        xMoveTo(nullptr, a.x, a.y, nullptr);
        xLineTo(nullptr, b.x, b.y);
        const auto forward = MaskOf(Bmp(), kBlack);
        FillBitmapRectWithRop(RECT{0, 0, kSize, kSize}, WHITENESS);
        xMoveTo(nullptr, b.x, b.y, nullptr);
        xLineTo(nullptr, a.x, a.y);
        ASSERT_EQ(MaskOf(Bmp(), kBlack), forward) << a.x << "," << a.y << " " << b.x << "," << b.y;
        // Both ends are painted when they are inside, and one pixel a row
        // (steep) or one run a row (flat): never more rows than the line has.
        for (const POINT& end : {a, b}) {
            if (end.x >= 0 && end.y >= 0 && end.x < kSize && end.y < kSize) {
                EXPECT_EQ(Bmp().GetPixel(end.x, end.y), kBlack) << trial;
            }
        }
        int rows = 0;
        for (const std::string& row : forward) rows += row.find('#') != std::string::npos;
        EXPECT_LE(rows, std::abs(a.y - b.y) + 1);
        RestorePortState(PortState{-1, -1, 0});
    }
}

}  // namespace
