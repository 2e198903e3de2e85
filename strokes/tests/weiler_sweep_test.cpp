// The sweep that counts the rays of dense graphs against the reading of every
// edge near each ray's line: on seeded pairs of many kinds (self-crossing
// polygons on coarse and fine grids, where vertices and midpoints share
// lines, many-spiked stars, far from the origin, cubic outlines, an operand
// against a copy of itself) every operation gives the same result, node for
// node, both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "strokes/tests/weiler_compare_support.h"
#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

using namespace weiler_test;

namespace {

// Puts the clipper back on the sweep however a test ends.
struct ReferenceCounting {
    ReferenceCounting() { gWeilerClipper.SetSweepClassification(false); }
    ~ReferenceCounting() { gWeilerClipper.SetSweepClassification(true); }
    ReferenceCounting(const ReferenceCounting&) = delete;
    ReferenceCounting& operator=(const ReferenceCounting&) = delete;
};

// n points on a grid of `step` in [0, size)^2 from (x0, y0).
Contour SweepGridPolygon(std::mt19937& rng, int n, float size, float step, float x0, float y0) {
    const auto cells = static_cast<unsigned>(size / step);
    Contour c;
    for (int k = 0; k < n; ++k) {
        c.push_back(FloatPoint{x0 + step * static_cast<float>(rng() % cells), y0 + step * static_cast<float>(rng() % cells)});
    }
    return c;
}

Contour SweepStar(std::mt19937& rng, int n, double cx, double cy, double r) {
    Contour c;
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        const double rk = r * (0.1 + 0.9 * static_cast<double>(rng() % 10000u) / 10000.0);
        c.push_back(FloatPoint{static_cast<float>(cx + rk * std::cos(angle)), static_cast<float>(cy + rk * std::sin(angle))});
    }
    return c;
}

// A closed outline of n cubics through points of a grid of 1/4.
std::vector<PathPoint> SweepCubics(std::mt19937& rng, int n, float size) {
    const auto coord = [&] { return static_cast<float>(rng() % static_cast<unsigned>(4 * size)) / 4.0f; };
    std::vector<PathPoint> nodes;
    const PathPoint first{coord(), coord(), pointtype::kBezier};
    nodes.push_back(first);
    for (int k = 0; k < n; ++k) {
        nodes.push_back(PathPoint{coord(), coord(), pointtype::kControl1});
        nodes.push_back(PathPoint{coord(), coord(), pointtype::kControl2});
        if (k + 1 < n) nodes.push_back(PathPoint{coord(), coord(), pointtype::kBezier});
    }
    nodes.push_back(PathPoint{first.x, first.y, pointtype::kClosing});
    return nodes;
}

struct SweepPair {
    std::unique_ptr<PathComp> a, b;
};

SweepPair MakeSweepPair(std::mt19937& rng, int k) {
    const bool evenOddA = rng() % 2u == 0, evenOddB = rng() % 2u == 0;
    const int n = 16 + static_cast<int>(rng() % 25u);
    // Random polygons cross themselves some n^2 / 10 times.
    const int m = 4 + n / 2;
    switch (k % 6) {
        case 0:  // self-crossing on whole units
            return {PolygonPath({SweepGridPolygon(rng, m, 200, 1, 0, 0)}, evenOddA),
                    PolygonPath({SweepGridPolygon(rng, m, 200, 1, 50, 30)}, evenOddB)};
        case 1:  // a fine grid: many shared lines and points
            return {PolygonPath({SweepGridPolygon(rng, m, 4, 0.125f, 0, 0)}, evenOddA),
                    PolygonPath({SweepGridPolygon(rng, m, 4, 0.125f, 1, 0.5f)}, evenOddB)};
        case 2:  // stars whose spikes cross everywhere
            return {PolygonPath({SweepStar(rng, 2 * n, 500, 500, 450)}, evenOddA),
                    PolygonPath({SweepStar(rng, 2 * n, 560, 540, 450)}, evenOddB)};
        case 3:  // far from the origin
            return {PolygonPath({SweepStar(rng, n, 1.0e5, -3.0e5, 300), SweepStar(rng, n, 1.0e5, -3.0e5, 100)}, evenOddA),
                    PolygonPath({SweepStar(rng, n, 1.0e5 + 40, -3.0e5 + 20, 300)}, evenOddB)};
        case 4:  // cubics against a polygon
            return {NodePath({SweepCubics(rng, 3 + n / 10, 100)}, evenOddA),
                    PolygonPath({SweepGridPolygon(rng, m, 100, 0.25f, 10, 10)}, evenOddB)};
        default: {  // against itself, and against itself moved by a grid step
            const Contour c = SweepGridPolygon(rng, m, 50, 0.5f, 0, 0);
            Contour moved = c;
            if (rng() % 2u == 0) {
                for (FloatPoint& p : moved) p.x += 0.5f;
            }
            return {PolygonPath({c}, evenOddA), PolygonPath({moved}, evenOddB)};
        }
    }
}

}  // namespace

TEST(WeilerSweep, CountsAsTheReferenceOnRandomPairs) {
    std::mt19937 rng(9595);
    const GraphAttr attributes;
    for (int k = 0; k < 2000; ++k) {
        const SweepPair pair = MakeSweepPair(rng, k);
        // Every operation by turns, and cleaning the first operand alone.
        const int operation = (k / 6) % 5;
        const auto run = [&] {
            if (operation == clipop::kCleanOnly) return gWeilerClipper.Clean(pair.a.get());
            return gWeilerClipper.Combine(pair.a.get(), pair.b.get(), &attributes, operation);
        };
        std::unique_ptr<PathComp> swept = run();
        std::unique_ptr<PathComp> reference;
        {
            ReferenceCounting counting;
            reference = run();
        }
        ASSERT_TRUE(SameNodes(swept.get(), reference.get())) << "pair " << k << ", operation " << operation;
    }
}
