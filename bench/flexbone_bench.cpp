// Bending art along a path: a Flexbone stroke definition of 50 art paths
// (polygons and closed cubic blobs, five of them with anchors) mapped along a
// 1,000-node path of cubics and lines at the screen levels 2 and 8 and at the
// final level 128, against lib2geom's bend of the same art along the same
// path (its arc-length parametrisation of the path and the composition of
// the art with it and with its normal). The level is the case's argument;
// lib2geom has one quality, run once for each level to be compared with.
#include <benchmark/benchmark.h>

#include <2geom/2geom.h>
#include <2geom/path.h>
#include <2geom/piecewise.h>
#include <2geom/sbasis-geometric.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"

namespace bench {
namespace {

constexpr int kArtPaths = 50;
constexpr int kTargetNodes = 1000;
// Shared by both sides: the path's strokeWidth in one, and in the other half of it, 20, as the
// distance that y = 1 in the art lies from the path.
constexpr float kStrokeWidth = 40.0f;

// One art path in the definition space: x 0..1 along, y -1..1 across.
struct ArtShape {
    std::vector<PathPoint> nodes;  // a closed segment in Bezier form
    // Read only by MakeKestrinScene, which gives such a path anchor lists. Lib2geomBend bends the
    // plain nodes whatever this says.
    bool anchored = false;
};

// The generator starts from a fixed seed, so each call gives the same shapes and both sides bend
// identical art. Adding, dropping or reordering a draw from rng changes the shapes that follow.
std::vector<ArtShape> MakeArt() {
    std::mt19937 rng(3102);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<ArtShape> art;
    for (int i = 0; i < kArtPaths; ++i) {
        ArtShape s;
        // The centre lies at x 0 to 1 and y -0.8 to 0.8, and r is 0.03 to 0.18. A polygon corner
        // can reach 1.5 r, so a shape near an edge may stick out by up to 0.27.
        const float cx = unit(rng), cy = unit(rng) * 1.6f - 0.8f, r = 0.03f + unit(rng) * 0.15f;
        if (i % 2 == 0) {
            // A polygon of 5-12 corners.
            const int n = 5 + i % 8;
            for (int k = 0; k < n; ++k) {
                const double a = 2 * M_PI * k / n;
                const float rr = r * (0.5f + unit(rng));
                s.nodes.push_back(PathPoint{cx + rr * static_cast<float>(std::cos(a)),
                                            cy + rr * static_cast<float>(std::sin(a)), pointtype::kLine});
            }
        } else {
            // A blob of four cubics.
            const float k = 0.5523f * r;
            // Four quarter arcs as one ring: c[0], c[3], c[6] and c[9] lie on the circle, with two
            // control points after each. The factor 0.5523 is the usual one for a cubic close to a
            // quarter circle.
            const FloatPoint c[12] = {{cx + r, cy},     {cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r},
                                      {cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy},     {cx - r, cy - k},
                                      {cx - k, cy - r}, {cx, cy - r},     {cx + k, cy - r}, {cx + r, cy - k}};
            // The flags repeat 2, 3, 4: a curve's start, then its two controls.
            for (int q = 0; q < 12; ++q)
                s.nodes.push_back(PathPoint{c[q].x, c[q].y, static_cast<std::uint8_t>(q % 3 == 0 ? 2 : 2 + q % 3)});
        }
        // Repeats the first point so that the last segment has an end. The blob's fourth cubic
        // starts at node 9, has its controls at 10 and 11 and ends here, at node 12.
        s.nodes.push_back(PathPoint{s.nodes[0].x, s.nodes[0].y, pointtype::kClosing});
        // Picks 3, 13, 23, 33 and 43. These are odd, so the anchored shapes are all blobs.
        s.anchored = i % 10 == 3;
        art.push_back(s);
    }
    return art;
}

// The target: a wave of alternating cubics and lines, kTargetNodes nodes.
std::vector<PathPoint> MakeTarget() {
    std::vector<PathPoint> nodes;
    float x = 0.0f;
    auto y = [](float at) { return static_cast<float>(300.0 * std::sin(at / 700.0)); };
    // Each round adds a cubic 90 wide and a line of 60 to the next round's start. It stops at 996
    // nodes after 249 rounds, since another four would leave no room for the end node.
    while (static_cast<int>(nodes.size()) + 4 <= kTargetNodes - 1) {
        nodes.push_back(PathPoint{x, y(x), pointtype::kBezier});
        nodes.push_back(PathPoint{x + 30, y(x + 30) + 40, pointtype::kControl1});
        nodes.push_back(PathPoint{x + 60, y(x + 60) - 40, pointtype::kControl2});
        nodes.push_back(PathPoint{x + 90, y(x + 90), pointtype::kLine});
        x += 150.0f;
    }
    // Fills up with three line nodes to 999; the open end is the thousandth.
    while (static_cast<int>(nodes.size()) < kTargetNodes - 1) {
        nodes.push_back(PathPoint{x, y(x), pointtype::kLine});
        x += 60.0f;
    }
    nodes.push_back(PathPoint{x, y(x), pointtype::kOpenEnd});
    return nodes;
}

// The target's stroke points at the definition, so the definition is declared first and destroyed
// last. Moving the scene leaves both objects where they are on the heap, and the pointer stays
// good.
struct KestrinScene {
    std::unique_ptr<StrkDefComp> definition;
    std::unique_ptr<PathComp> target;
};

KestrinScene MakeKestrinScene() {
    KestrinScene scene;
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    for (const ArtShape& s : MakeArt()) {
        auto* p = new PathComp(1, nullptr, static_cast<std::int32_t>(s.nodes.size()), s.nodes.data(), nullptr, nullptr);
        p->attr.SetFillKind(GraphAttr::kFillColor);
        if (s.anchored) {
            std::vector<AnchorList> lists(s.nodes.size());
            for (std::size_t i = 0; i < s.nodes.size(); ++i) {
                lists[i].Allocate(2);
                lists[i].keys[0] = 0.0;
                lists[i].keys[1] = 1.0;
                lists[i].points[0] = s.nodes[i];
                // The second key keeps x and the type but halves y: a node at 0.6 goes to 0.3,
                // nearer the centre line.
                lists[i].points[1] = PathPoint{s.nodes[i].x, s.nodes[i].y * 0.5f, s.nodes[i].flags};
            }
            p->SetAnchorLists(std::move(lists));
        }
        if (last) {
            last->next = p;
            p->prev = last;
        } else {
            first = p;
        }
        last = p;
    }
    scene.definition = std::make_unique<StrkDefComp>(0.0f, 0.0f, 200.0f, 40.0f, first, nullptr, nullptr);
    // Matches the box above, 200 / 40.
    scene.definition->aspect = 5.0f;
    const std::vector<PathPoint> target = MakeTarget();
    scene.target =
        std::make_unique<PathComp>(1, nullptr, static_cast<std::int32_t>(target.size()), target.data(), nullptr, nullptr);
    scene.target->attr.SetStroke(scene.definition.get());
    scene.target->attr.strokeWidth = kStrokeWidth;
    return scene;
}

void KestrinBend(benchmark::State& state) {
    KestrinScene scene = MakeKestrinScene();
    const auto level = static_cast<std::int32_t>(state.range(0));
    std::int64_t nodes = 0;
    for (auto _ : state) {
        GraphComp* result = scene.definition->MapOntoPath(*scene.target, 0, level, nullptr, nullptr);
        // Starts again each time, so the counter shows the nodes of one mapping and not a sum over
        // the iterations. Counting and deleting the result are part of the measured time.
        nodes = 0;
        for (GraphComp* c = result; c; c = c->next) nodes += static_cast<PathComp*>(c)->NodeCount();
        benchmark::DoNotOptimize(result);
        DeleteCompChain(result);
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}

// Turns the nodes into a lib2geom path, scaling x and y separately. It needs at least one node. A
// cubic takes three further nodes and a line one, so the 13 nodes of a blob give four cubics, from
// 0, 3, 6 and 9. A curve start with fewer than three nodes after it becomes a line.
Geom::Path ToGeom(const std::vector<PathPoint>& nodes, double sx, double sy) {
    auto at = [&](std::size_t i) { return Geom::Point(nodes[i].x * sx, nodes[i].y * sy); };
    Geom::Path path(at(0));
    for (std::size_t i = 0; i + 1 < nodes.size();) {
        if (pointtype::IsBezierStart(nodes[i].Type()) && i + 3 < nodes.size()) {
            path.appendNew<Geom::CubicBezier>(at(i + 1), at(i + 2), at(i + 3));
            i += 3;
        } else {
            path.appendNew<Geom::LineSegment>(at(i + 1));
            ++i;
        }
    }
    return path;
}

void Lib2geomBend(benchmark::State& state) {
    const std::vector<ArtShape> art = MakeArt();
    const Geom::Path target = ToGeom(MakeTarget(), 1.0, 1.0);
    const double half = kStrokeWidth * 0.5;
    std::size_t pieces = 0;
    for (auto _ : state) {
        const Geom::Piecewise<Geom::D2<Geom::SBasis>> skeleton = target.toPwSb();
        // From here the parameter is the distance along the path, so its derivative is close to a
        // unit tangent, and that turned by 90 degrees is the normal. This stays inside the loop so
        // that its cost is measured too.
        Geom::Piecewise<Geom::D2<Geom::SBasis>> uskeleton = Geom::arc_length_parametrization(skeleton, 2, 0.1);
        uskeleton = Geom::remove_short_cuts(uskeleton, 0.01);
        Geom::Piecewise<Geom::D2<Geom::SBasis>> normal = Geom::rot90(Geom::derivative(uskeleton));
        normal = Geom::force_continuity(Geom::remove_short_cuts(normal, 0.1));
        // The last cut is the path's whole length. Scaling the art's x by it turns 0.5 into the
        // point halfway along.
        const double length = uskeleton.cuts.back();
        pieces = 0;
        for (const ArtShape& s : art) {
            const Geom::Path pattern = ToGeom(s.nodes, length, half);
            // Splits the curve into separate x and y functions, because x chooses the place on the
            // path and y the offset from it.
            const Geom::D2<Geom::Piecewise<Geom::SBasis>> p = Geom::make_cuts_independent(pattern.toPwSb());
            Geom::Piecewise<Geom::SBasis> x = p[0];
            const Geom::Piecewise<Geom::SBasis> y = p[1];
            // An art point (x, y) goes to the path's point at distance x plus y times the normal
            // there.
            const Geom::Piecewise<Geom::D2<Geom::SBasis>> bent = Geom::compose(uskeleton, x) + y * Geom::compose(normal, x);
            pieces += bent.size();
            benchmark::DoNotOptimize(bent.segs.data());
        }
    }
    state.counters["pieces"] = static_cast<double>(pieces);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const char* side : {"flexbone/kestrin", "flexbone/lib2geom"}) {
        // Index 9 is the first letter after "flexbone/", which picks the function. A new prefix or
        // another side starting with k would need a different test.
        benchmark::RegisterBenchmark(side, side[9] == 'k' ? KestrinBend : Lib2geomBend)
            ->Arg(2)
            ->Arg(8)
            ->Arg(128)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace bench
