// The boolean path operations: WeilerClipper::Combine against Clipper
// (ClipperLib::Clipper::Execute, libpolyclipping-dev) on the same polygon
// pairs, for each operation (0 unite, 1 first minus second, 2 second minus
// first, 3 intersect). Many small pairs (overlapping, nested and
// self-crossing), one pair of large outlines of N vertices, and one pair of
// stars of N spikes that cross each other everywhere.
#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
// The tests' conversions of polygons into paths and Clipper's paths.
#include "strokes/tests/weiler_test_support.h"
#include "strokes/weiler_clipper.h"

namespace bench {
namespace {

using Polygon = weiler_test::Contour;

struct PolygonPair {
    std::vector<Polygon> a;
    std::vector<Polygon> b;
};

Polygon RandomPolygon(std::mt19937& rng, int n, float x0, float y0, float size) {
    std::uniform_real_distribution<float> coord(0.0f, size);
    Polygon p;
    for (int k = 0; k < n; ++k) p.push_back(FloatPoint{x0 + coord(rng), y0 + coord(rng)});
    return p;
}

// n vertices at even angles around a centre, each at a random radius in
// [low, high].
Polygon Radial(std::mt19937& rng, int n, float cx, float cy, float low, float high) {
    std::uniform_real_distribution<float> r(low, high);
    Polygon p;
    for (int k = 0; k < n; ++k) {
        const double angle = 2 * M_PI * k / n;
        const float rk = r(rng);
        p.push_back(FloatPoint{cx + rk * static_cast<float>(std::cos(angle)), cy + rk * static_cast<float>(std::sin(angle))});
    }
    return p;
}

// A star: spikes from a tenth of the radius to all of it.
Polygon Star(std::mt19937& rng, int n, float cx, float cy, float radius) {
    return Radial(rng, n, cx, cy, 0.1f * radius, radius);
}

// 500 pairs: a third overlapping simple-ish polygons (random, so often
// self-crossing), a third with a small polygon nested inside a large one, a
// third of a polygon with a hole against another.
const std::vector<PolygonPair>& SmallPairs() {
    static const std::vector<PolygonPair> pairs = [] {
        std::mt19937 rng(115);
        std::uniform_int_distribution<int> n(5, 12);
        std::vector<PolygonPair> out;
        for (int k = 0; k < 500; ++k) {
            PolygonPair pair;
            switch (k % 3) {
                case 0:
                    pair.a = {RandomPolygon(rng, n(rng), 0, 0, 100)};
                    pair.b = {RandomPolygon(rng, n(rng), 30, 30, 100)};
                    break;
                case 1:
                    pair.a = {Star(rng, n(rng), 50, 50, 50)};
                    pair.b = {Star(rng, n(rng), 50, 50, 10)};
                    break;
                default:
                    pair.a = {Star(rng, n(rng), 50, 50, 50), Star(rng, n(rng), 50, 50, 20)};
                    pair.b = {RandomPolygon(rng, n(rng), 20, 20, 80)};
                    break;
            }
            out.push_back(pair);
        }
        return out;
    }();
    return pairs;
}

// The outline of a shape: its radius wanders within 3 %.
Polygon Wavy(std::mt19937& rng, int n, float cx, float cy, float radius) {
    return Radial(rng, n, cx, cy, 0.97f * radius, 1.03f * radius);
}

// Two overlapping outlines of n vertices.
PolygonPair LargePair(int n) {
    std::mt19937 rng(static_cast<unsigned>(n));
    return PolygonPair{{Wavy(rng, n, 500, 500, 450)}, {Wavy(rng, n, 760, 640, 450)}};
}

// Two overlapping stars of n spikes of random length: their spikes cross
// everywhere.
PolygonPair SpikyPair(int n) {
    std::mt19937 rng(static_cast<unsigned>(n) + 1);
    return PolygonPair{{Star(rng, n, 500, 500, 450)}, {Star(rng, n, 560, 540, 450)}};
}

void CombineKestrin(benchmark::State& state, const std::vector<PolygonPair>& pairs, int operation) {
    std::vector<std::unique_ptr<PathComp>> a, b;
    for (const PolygonPair& pair : pairs) {
        a.push_back(weiler_test::PolygonPath(pair.a));
        b.push_back(weiler_test::PolygonPath(pair.b));
    }
    const GraphAttr attributes;
    for (auto _ : state) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            std::unique_ptr<PathComp> result = gWeilerClipper.Combine(a[k].get(), b[k].get(), &attributes, operation);
            benchmark::DoNotOptimize(result.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}

void CombineClipper(benchmark::State& state, const std::vector<PolygonPair>& pairs, int operation) {
    std::vector<ClipperLib::Paths> a, b;
    for (const PolygonPair& pair : pairs) {
        a.push_back(weiler_test::ToClipper(pair.a));
        b.push_back(weiler_test::ToClipper(pair.b));
    }
    const ClipperLib::ClipType type = weiler_test::ClipperOperation(operation);
    for (auto _ : state) {
        for (std::size_t k = 0; k < a.size(); ++k) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(operation == 2 ? b[k] : a[k], ClipperLib::ptSubject, true);
            clipper.AddPaths(operation == 2 ? a[k] : b[k], ClipperLib::ptClip, true);
            ClipperLib::Paths solution;
            clipper.Execute(type, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            benchmark::DoNotOptimize(solution.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}

// "boolean_<scene>/<side>/<operation>[/<vertices>]".
std::string CaseName(const char* scene, const char* side, int operation, int vertices) {
    std::string name = "boolean_";
    name.append(scene).append("/").append(side).append("/").append(std::to_string(operation));
    if (vertices > 0) name.append("/").append(std::to_string(vertices));
    return name;
}

[[maybe_unused]] const bool kRegistered = [] {
    for (int operation = 0; operation < 4; ++operation) {
        benchmark::RegisterBenchmark(CaseName("small", "kestrin", operation, 0).c_str(),
                                     [operation](benchmark::State& s) { CombineKestrin(s, SmallPairs(), operation); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(CaseName("small", "clipper", operation, 0).c_str(),
                                     [operation](benchmark::State& s) { CombineClipper(s, SmallPairs(), operation); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (int n : {1000, 10000}) {
            benchmark::RegisterBenchmark(CaseName("large", "kestrin", operation, n).c_str(),
                                         [operation, n](benchmark::State& s) { CombineKestrin(s, {LargePair(n)}, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(CaseName("large", "clipper", operation, n).c_str(),
                                         [operation, n](benchmark::State& s) { CombineClipper(s, {LargePair(n)}, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        for (int n : {1000, 10000}) {
            benchmark::RegisterBenchmark(CaseName("spiky", "kestrin", operation, n).c_str(),
                                         [operation, n](benchmark::State& s) { CombineKestrin(s, {SpikyPair(n)}, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(CaseName("spiky", "clipper", operation, n).c_str(),
                                         [operation, n](benchmark::State& s) { CombineClipper(s, {SpikyPair(n)}, operation); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return true;
}();

}  // namespace
}  // namespace bench
