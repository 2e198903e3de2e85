/*
 * Bends small art shapes along test paths with a stroke definition and checks where the resulting
 * nodes land. A typical test builds art, hands it to a definition, strokes a path with that
 * definition, calls MapOntoPath, and lets a scope-bound holder delete the returned chain. With art
 * spanning y from -1 to 1, expected positions follow from simple arithmetic: y scales by half the
 * stroke width and x by the path length. Other tests reach the mapping through the path's bounds
 * computation, or drive the fixed-angle mapping and the join arc directly. Several replace engine
 * hooks or use global counters and recorded alerts, so those are overridden within a scope or
 * reset before each measurement.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/seams.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "strokes/art_mapping.h"
#include "strokes/stroke_engine.h"
#include "strokes/tests/strokes_test_support.h"

namespace {

// Returns a bare pointer, so the receiver must take it over: Target puts it in a unique_ptr, while
// art goes to a definition and is not deleted by the tests.
PathComp* EnginePolyline(const std::vector<FloatPoint>& points, bool closed) {
    auto* p = new PathComp();
    p->InitFromPoints(PathComp::kPolyline, static_cast<std::int32_t>(points.size()), points.data(), nullptr, nullptr,
                      closed);
    return p;
}

// The art rectangle (0, -1)-(1, 1), with `steps` points along its long edges.
PathComp* ArtRectangle(int steps = 1) {
    // The lower edge is written first from left to right, then the upper edge from right to left,
    // giving 2 * (steps + 1) points. One step gives the four corners; 40 steps give 82 points, of
    // which the first 41 have y = -1. The twist test depends on this order.
    std::vector<FloatPoint> pts;
    for (int i = 0; i <= steps; ++i) pts.push_back({static_cast<float>(i) / steps, -1});
    for (int i = steps; i >= 0; --i) pts.push_back({static_cast<float>(i) / steps, 1});
    return EnginePolyline(pts, true);
}

std::unique_ptr<StrkDefComp> Definition(GraphComp* art, float aspect) {
    // The box is 2 * aspect wide and 2 high, so aspect 4 gives 8 by 2, the height matching art
    // that runs from -1 to 1. The aspect field is then set to the same ratio.
    auto def = std::make_unique<StrkDefComp>(0.0f, 0.0f, 2.0f * aspect, 2.0f, art, nullptr, nullptr);
    def->aspect = aspect;
    return def;
}

std::unique_ptr<PathComp> Target(const std::vector<FloatPoint>& points, float width, StrkDefComp& def,
                                 bool closed = false) {
    // The stroke mapping refers to the definition by pointer, so the definition has to outlive the
    // path. The tests declare the definition first, which makes it the last of the two to be
    // destroyed.
    std::unique_ptr<PathComp> path(EnginePolyline(points, closed));
    path->attr.SetStroke(&def);
    path->attr.strokeWidth = width;
    return path;
}

// Owns the chain returned by a mapping and deletes it from the head when the scope ends, including
// when an ASSERT leaves the test early. Let only one holder have a given chain, since each one
// deletes what its head points to.
struct Results {
    GraphComp* head = nullptr;
    ~Results() { DeleteCompChain(&head); }
    std::vector<PathComp*> Paths() const {
        std::vector<PathComp*> out;
        // A component that is not a PathComp enters the list as null but still counts towards its
        // size. NodesOf dereferences the entries without a check, so it suits chains made up of
        // paths.
        for (GraphComp* c = head; c; c = c->next) out.push_back(dynamic_cast<PathComp*>(c));
        return out;
    }
};

// Every node of every result path.
std::vector<PathPoint> NodesOf(const Results& r) {
    std::vector<PathPoint> out;
    for (PathComp* p : r.Paths())
        for (std::int32_t i = 0; i < p->NodeCount(); ++i) out.push_back(p->Nodes()[i]);
    return out;
}

TEST(StrokeEngine, StraightSpineMapsTheRectangleOntoTheStroke) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    ASSERT_EQ(r.Paths().size(), 1u);
    const std::vector<PathPoint> nodes = NodesOf(r);
    ASSERT_GE(nodes.size(), 4u);
    for (const PathPoint& p : nodes) {
        // Art x of 0 and 1 lands on the path's ends, 0 and 100, and art y of -1 and 1 lands at
        // half the width, 10 / 2 = 5, on either side. A node anywhere between would mean the
        // rectangle was distorted.
        EXPECT_TRUE(std::fabs(p.x) < 1e-4 || std::fabs(p.x - 100) < 1e-4) << p.x;
        EXPECT_NEAR(std::fabs(p.y), 5.0, 1e-4);
    }
    EXPECT_TRUE(r.head->attr.flags & GraphAttr::kColoursApplyAlways);
    EXPECT_EQ(r.head->next, nullptr);
}

TEST(StrokeEngine, CircularSpineKeepsTheArtAtItsRadius) {
    // Twenty steps give 42 art points, which is why more than 40 result nodes are required below.
    // With just the four corners, hardly anything of the bending would be tested.
    auto def = Definition(ArtRectangle(20), 4);
    // A circle of radius 100 as four quarter cubics.
    const float k = 100.0f * 0.5522847f;
    // After the start point, each quarter adds two control points and an end point, so the array
    // holds 1 + 4 * 3 = 13 points. The count passed to the constructor must agree with it.
    const PathPoint circle[] = {{100, 0, 2}, {100, k, 3}, {k, 100, 4}, {0, 100, 2}, {-k, 100, 3}, {-100, k, 4},
                                {-100, 0, 2}, {-100, -k, 3}, {-k, -100, 4}, {0, -100, 2}, {k, -100, 3}, {100, -k, 4},
                                {100, 0, 9}};
    PathComp path(1, nullptr, 13, circle, nullptr, nullptr);
    path.attr.SetStroke(def.get());
    path.attr.strokeWidth = 10;
    Results r{def->MapOntoPath(path, 0, 64, nullptr, nullptr)};
    const std::vector<PathPoint> nodes = NodesOf(r);
    ASSERT_GT(nodes.size(), 40u);
    for (const PathPoint& p : nodes) {
        const double d = std::hypot(p.x, p.y);
        // Half the width is 5, so the two long edges run at radii 95 and 105. The tolerance is
        // wider than in the straight test because a cubic quarter only approximates a circle, by
        // up to about 0.03 at radius 100.
        EXPECT_LT(std::min(std::fabs(d - 95), std::fabs(d - 105)), 0.1) << p.x << ", " << p.y;
    }
}

TEST(StrokeEngine, TwistNarrowsTheArtToNothingAtAQuarterAndMirrorsTheMiddle) {
    // Forty steps put an art point every 2.5 units along the path of length 100, so nodes fall on
    // x = 25, 50 and 75, the places checked below. A step count not divisible by four would leave
    // the quarter checks with nothing to look at.
    auto def = Definition(ArtRectangle(40), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    // One full twist makes the height follow 5 * cos(2 * pi * t): zero at t = 0.25 and 0.75, and
    // -5 times the art's y at t = 0.5. The mapping object exists once SetStroke has been called,
    // so the twist can be written straight into it.
    path->attr.StrokeMapping()->twist = 1.0f;
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    ASSERT_EQ(r.Paths().size(), 1u);
    PathComp* out = r.Paths()[0];
    // The art's top edge (y = 1) is the second half of its points.
    for (std::int32_t i = 0; i < out->NodeCount(); ++i) {
        const PathPoint& p = out->Nodes()[i];
        if (std::fabs(p.x - 25) < 1e-3 || std::fabs(p.x - 75) < 1e-3) {
            EXPECT_LT(std::fabs(p.y), 1e-3) << p.x;
        }
        if (std::fabs(p.x - 50) < 1e-3) {
            EXPECT_NEAR(std::fabs(p.y), 5.0, 1e-3);
        }
    }
    // Bottom edge at x = 50 comes back on the other side.
    bool mirrored = false;
    // The first half of the nodes comes from the art's lower edge, which would lie at y = -5
    // without a twist. Finding it near +5 at the middle tells a real half turn from a mere return
    // to full width, which the absolute values above cannot do.
    for (std::int32_t i = 0; i < out->NodeCount() / 2; ++i)
        if (std::fabs(out->Nodes()[i].x - 50) < 1e-3) mirrored = out->Nodes()[i].y > 4.9f;
    EXPECT_TRUE(mirrored);
}

TEST(StrokeEngine, RepetitionOfThreeGivesThreeResultsEachInItsThird) {
    PathComp* art = ArtRectangle(4);
    // The repeat belongs to the art part, not to the definition or the path.
    art->SetRepeat(0.0f, 1.0f, 1.0f, 0);
    // s = h A / L = 5 * 6 / 100 = 0.3: three copies.
    auto def = Definition(art, 6);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    const std::vector<PathComp*> paths = r.Paths();
    // One copy would take 0.3 of the length, and 1 / 0.3 = 3.33 leaves room for three whole
    // copies. They are stretched to fill the path, so each covers a third rather than 0.3.
    ASSERT_EQ(paths.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::int32_t i = 0; i < paths[k]->NodeCount(); ++i) {
            // The results come in order along the path: copy k = 1 must stay between 33.33 and
            // 66.67. The small margin absorbs float rounding at the shared borders.
            EXPECT_GE(paths[k]->Nodes()[i].x, 100.0 * k / 3 - 1e-3) << k;
            EXPECT_LE(paths[k]->Nodes()[i].x, 100.0 * (k + 1) / 3 + 1e-3) << k;
        }
}

TEST(StrokeEngine, IndexModeAnswersTheArtPartAndMakesNothing) {
    PathComp* first = ArtRectangle();
    PathComp* second = ArtRectangle();
    second->Translate(nullptr, 0, 0);
    // The parts form a doubly linked list, so both directions are set by hand before the
    // definition receives the first one. They then appear as the children of its art.
    first->next = second;
    second->prev = first;
    auto def = Definition(first, 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    std::int32_t count = 0;
    GraphComp* part = nullptr;
    // Passing the count and part pointers switches from building to looking up: the count goes in
    // as a zero-based index, the art part comes back through the last pointer, and the returned
    // chain is null.
    EXPECT_EQ(def->MapOntoPath(*path, 0, 0, &count, &part), nullptr);
    EXPECT_EQ(part, def->Art()->firstChild);
    EXPECT_EQ(def->FindArtPart(*path, 1), def->Art()->firstChild->next);
    // With two art parts on one undashed section, indexes 0 and 1 are answered and 2 is past the
    // end.
    EXPECT_EQ(def->FindArtPart(*path, 2), nullptr);
}

TEST(StrokeEngine, ZeroWidthGivesAPlainCopy) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {50, 10}}, 0, *def);
    // A transform other than identity makes the check further down meaningful. That check covers
    // the copy's transform and the node count is compared too, but node positions are not.
    path->transform.Translate(5, 5);
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    ASSERT_EQ(r.Paths().size(), 1u);
    PathComp* copy = r.Paths()[0];
    // The copy must carry no stroke definition and use the plain colour stroke kind, although the
    // path it came from keeps its mapping.
    EXPECT_EQ(copy->attr.StrokeMapping(), nullptr);
    EXPECT_EQ(copy->attr.StrokeKind(), GraphAttr::kStrokeColor);
    EXPECT_EQ(copy->attr.strokeWidth, 0.0f);
    EXPECT_TRUE(copy->transform.IsIdentity());
    EXPECT_TRUE(copy->attr.flags & GraphAttr::kColoursApplyAlways);
    EXPECT_EQ(copy->NodeCount(), path->NodeCount());
}

TEST(StrokeEngine, RefusalsGiveNoResult) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    // Uses the first depth beyond the limit; whether the limit itself is accepted is not tested
    // here.
    EXPECT_EQ(def->MapOntoPath(*path, kMaxStrokeDepth + 1, 8, nullptr, nullptr), nullptr);
    // A default-built path gives the mapping no line to follow, so null is expected even though a
    // valid definition is set.
    PathComp single;
    single.attr.SetStroke(def.get());
    EXPECT_EQ(def->MapOntoPath(single, 0, 8, nullptr, nullptr), nullptr);
    auto empty = Definition(nullptr, 4);
    EXPECT_EQ(empty->MapOntoPath(*path, 0, 8, nullptr, nullptr), nullptr);
    // Art made of nothing but strokes of itself.
    PathComp* selfStroked = ArtRectangle();
    auto self = Definition(selfStroked, 4);
    self->SetName("SELF");
    // The definition has to exist before its own art can be stroked with it, so the stroke is set
    // after construction. Mapping such art would lead back to the same definition, and the
    // expected answer is null rather than endless nesting.
    selfStroked->attr.SetStroke(self.get());
    EXPECT_EQ(self->MapOntoPath(*path, 0, 8, nullptr, nullptr), nullptr);
}

TEST(StrokeEngine, ShortPathUnderAWideStrokeGetsTheNarrowerHalfWidth) {
    auto def = Definition(ArtRectangle(), 4);
    // Without narrowing, width 20 would put the edges at y = 10 and -10, making a stroke twice as
    // wide as the path is long.
    auto path = Target({{0, 0}, {10, 0}}, 20, *def);
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    // Length 10 against the minimum ratio 2: half-width 10 / 2 = 5.
    for (const PathPoint& p : NodesOf(r)) EXPECT_NEAR(std::fabs(p.y), 5.0, 1e-4);
}

TEST(StrokeEngine, DashedPathMapsOneSectionPerDash) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 4, *def);
    // Ten on and ten off make a period of 20, so the length of 100 holds 100 / 20 = 5 dashes and
    // gives five results.
    const float dash[8] = {10, 10, -1, 0, 0, 0, 0, 0};
    path->attr.SetDash(dash);
    Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    EXPECT_EQ(r.Paths().size(), 5u);
    // On a dashed path, index 0 answers null and index 1 the art part, whereas the undashed path
    // in the index test answers index 0 with its first part. Callers cannot carry an index over
    // from one to the other.
    EXPECT_EQ(def->FindArtPart(*path, 1), def->Art()->firstChild);
    EXPECT_EQ(def->FindArtPart(*path, 0), nullptr);
}

TEST(StrokeEngine, FixedAngleLaysTheArtAlongThePen) {
    auto def = Definition(ArtRectangle(), 4);
    // Runs the same line in both directions. The absolute value accepts either side, so this
    // checks the distance from the path; which side the art takes is checked by the one-sided art
    // tests.
    for (const std::vector<FloatPoint>& points :
         {std::vector<FloatPoint>{{0, 0}, {100, 0}}, std::vector<FloatPoint>{{100, 0}, {0, 0}}}) {
        auto path = Target(points, 10, *def);
        path->attr.flags |= GraphAttr::kAbsoluteAngle;
        Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
        ASSERT_EQ(r.Paths().size(), 1u);
        for (const PathPoint& p : NodesOf(r)) EXPECT_NEAR(std::fabs(p.y), 5.0, 1e-4);
    }
    // A zigzag turning through the pen's direction twice: three runs.
    auto zigzag = Target({{0, 0}, {100, 0}, {0, 10}, {100, 10}}, 4, *def);
    zigzag->attr.flags |= GraphAttr::kAbsoluteAngle;
    // Recorded alerts are shared between tests, so they are cleared first; otherwise the emptiness
    // check could fail over an earlier test's alert.
    seam::ClearRecordedAlerts();
    Results r{def->MapOntoPath(*zigzag, 0, 8, nullptr, nullptr)};
    ASSERT_EQ(r.Paths().size(), 3u);
    EXPECT_TRUE(seam::RecordedAlerts().empty());
    // Each run's result lies on its own stretch (the pen is vertical).
    for (PathComp* p : r.Paths()) {
        float minY = 1e9f, maxY = -1e9f;
        for (std::int32_t i = 0; i < p->NodeCount(); ++i) {
            minY = std::min(minY, p->Nodes()[i].y);
            maxY = std::max(maxY, p->Nodes()[i].y);
        }
        // The middle stretch climbs 10, and half the width, 2, is added above and below, giving 10
        // + 2 + 2 = 14. The level stretches need just 4. A result spread over more than one
        // stretch could exceed the limit.
        EXPECT_LE(maxY - minY, 14.0f);
    }
}

// Adds small and large blocks, so a leak shows whichever pool it came from. The figure means
// something only as a difference between two moments.
std::uint64_t EngineBlocksInUse() {
    const RMemStatistics s = MemGetStatistics();
    return s.smallBlocksInUse + s.largeBlocksInUse;
}

TEST(StrokeEngine, FailedAllocationsLeaveNothingBehind) {
    auto def = Definition(ArtRectangle(8), 4);
    auto path = Target({{0, 0}, {100, 0}, {100, 100}}, 10, *def);
    path->attr.StrokeMapping()->twist = 0.5f;
    // The allocations of one whole mapping, then each of them failing.
    const std::uint64_t start = MemTestAllocationCount();
    // A full run without failures measures how many allocations one mapping makes, and its result
    // is deleted at once. The loop relies on later runs over the same path allocating in the same
    // way.
    DeleteCompChain(def->MapOntoPath(*path, 0, 128, nullptr, nullptr));
    const std::uint64_t allocations = MemTestAllocationCount() - start;
    ASSERT_GE(allocations, 3u);
    for (std::uint64_t skip = 0; skip < allocations; ++skip) {
        const std::uint64_t before = EngineBlocksInUse();
        // Lets `skip` allocations succeed and fails the next one, so the loop moves the failure
        // through each allocation counted above, from the first to the last.
        MemTestFailAllocations(skip, 1);
        GraphComp* result = def->MapOntoPath(*path, 0, 128, nullptr, nullptr);
        // Failures are switched off before the checks, so nothing after the mapping is affected by
        // them.
        MemTestClearAllocationFailures();
        EXPECT_EQ(result, nullptr) << skip;
        // If a mapping unexpectedly succeeds, its chain is freed here, so the block comparison
        // below does not report it as a leak on top.
        DeleteCompChain(result);
        EXPECT_EQ(EngineBlocksInUse(), before) << skip;
        // A failed mapping may give no result, but it must leave the path's own stroke settings in
        // place.
        EXPECT_NE(path->attr.StrokeMapping(), nullptr);
    }
}

TEST(StrokeEngine, ShapeHashFollowsThePathsGeometry) {
    auto def = Definition(ArtRectangle(), 4);
    auto a = Target({{0, 0}, {50, 20}, {100, 0}}, 10, *def);
    auto b = Target({{0, 0}, {50, 20}, {100, 0}}, 10, *def);
    // The two paths are separate objects built from equal points, so equal hashes show that the
    // value comes from the geometry and not from object identity.
    EXPECT_EQ(ShapeHash(*a), ShapeHash(*b));
    // The node is changed in place with no invalidating call, and the hash must still differ, so
    // it has to be taken from the current nodes.
    b->Nodes()[1].y = 20.5f;
    EXPECT_NE(ShapeHash(*a), ShapeHash(*b));
    EXPECT_GE(ShapeHash(*a), 0.0);
    EXPECT_LE(ShapeHash(*a), 1.0);
}

TEST(StrokeEngine, IsInstalledForPathBounds) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 20, *def);
    // The test never calls MapOntoPath itself: computing the bounds must run the mapping and leave
    // its result in the path's cache. The mapping keeps that result, so it is not put into a
    // Results holder.
    path->ComputeBounds();
    GraphComp* result = path->attr.StrokeMapping()->cachedResult;
    ASSERT_NE(result, nullptr);
    result->ComputeBounds();
    EXPECT_NEAR(result->bounds.maxY, 10.0, 1e-3);
    // The path's bounds must enclose the stroke, which reaches y = 10 here, although the path
    // itself lies flat on y = 0.
    EXPECT_GE(path->bounds.maxY, result->bounds.maxY);
    EXPECT_LE(path->bounds.minY, result->bounds.minY);
}

bool BreakNow() { return true; }

TEST(StrokeEngine, BrokenOffMappingIsKeptButMarkedIncomplete) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    {
        // The override lasts until the end of the block, so the bounds computation after it runs
        // without a break.
        RSeamOverride<seam::UserBreakFn> esc(seam::UserBreak, BreakNow);
        path->ComputeBounds();
        EXPECT_TRUE(path->attr.StrokeMapping()->incomplete);
    }
    // Asks for the bounds, and with them the mapping, to be computed afresh; a run that reaches
    // its end must clear the incomplete mark.
    path->InvalidateBounds();
    path->ComputeBounds();
    EXPECT_FALSE(path->attr.StrokeMapping()->incomplete);
    EXPECT_NE(path->attr.StrokeMapping()->cachedResult, nullptr);
}

int gEmptyMappings = 0;
// Stands in for the engine as a mapping that ends normally with no result, and counts how often it
// is asked.
GraphComp* CountEmptyMapping(StrkDefComp&, PathComp&, std::uint16_t, std::int32_t, std::int32_t*, GraphComp**) {
    ++gEmptyMappings;
    return nullptr;
}

// A break before the first section leaves nothing: that is not a mapping
// tried in vain, so the next bounds computation maps the path again, with
// no change to the path in between.
TEST(StrokeEngine, BrokenOffEmptyMappingIsBuiltAtTheNextNeed) {
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    {
        RSeamOverride<seam::UserBreakFn> esc(seam::UserBreak, BreakNow);
        path->ComputeBounds();
    }
    MapDefn* mapping = path->attr.StrokeMapping();
    ASSERT_EQ(mapping->cachedResult, nullptr);
    EXPECT_TRUE(mapping->incomplete);
    // No invalidating call comes before this one on purpose: the incomplete mark alone must be
    // enough to make the path map again.
    path->ComputeBounds();
    ASSERT_NE(mapping->cachedResult, nullptr);
    EXPECT_FALSE(mapping->incomplete);
    // A mapping that ran to its end and gave nothing is not repeated.
    gEmptyMappings = 0;
    RSeamOverride<seam::MapOntoPathFn> empty(seam::MapOntoPath, CountEmptyMapping);
    path->InvalidateBounds();
    path->ComputeBounds();
    path->ComputeBounds();
    EXPECT_EQ(gEmptyMappings, 1);
}

TEST(StrokeEngine, RandomPathsAndArtGiveFiniteWellFormedResults) {
    // A fixed seed makes the rounds repeat from run to run, so a round number printed on failure
    // can be found again.
    std::mt19937 rng(3101);
    // The x range goes past both ends of the 0 to 1 span, so some art overhangs the start or end
    // of the path.
    std::uniform_real_distribution<float> along(-0.2f, 1.2f), across(-1.0f, 1.0f);
    const std::uint16_t joins[] = {0, 8, 16};
    const std::int32_t levels[] = {2, 8, 128};
    int made = 0;
    for (int round = 0; round < 48; ++round) {
        // Art: a closed polygon of random points, sorted along x so that it
        // runs out and back.
        std::vector<FloatPoint> art;
        for (int i = 0; i < 6 + round % 7; ++i) art.push_back({along(rng), across(rng)});
        std::sort(art.begin(), art.end(), [](FloatPoint a, FloatPoint b) { return a.x < b.x; });
        auto def = Definition(EnginePolyline(art, true), 1.0f + round % 5);
        const std::vector<PathPoint> nodes = strokes_test::RandomSubpath(rng, 2 + round % 5, 200.0f);
        PathComp path(1, nullptr, static_cast<std::int32_t>(nodes.size()), nodes.data(), nullptr, nullptr);
        path.attr.SetStroke(def.get());
        path.attr.strokeWidth = 2.0f + static_cast<float>(round % 6) * 8.0f;
        path.attr.strokeAngle = static_cast<std::uint16_t>(round % 4 == 3 ? 9000 : 0);
        // Join flags and level values are both picked by round % 3, so they always come in the
        // same pairs: 0 with 2, 8 with 8 and 16 with 128.
        path.attr.flags |= joins[round % 3];
        // Rounds with remainder 7 by 8 also have remainder 3 by 4, so each absolute-angle round
        // uses the angle 9000, about 49 degrees at 65536 steps to a turn.
        if (round % 8 == 7) path.attr.flags |= GraphAttr::kAbsoluteAngle;
        seam::ClearRecordedAlerts();
        Results r{def->MapOntoPath(path, 0, levels[round % 3], nullptr, nullptr)};
        for (const std::string& alert : seam::RecordedAlerts())
            EXPECT_EQ(alert.find("under estimated"), std::string::npos) << round;
        for (PathComp* p : r.Paths()) {
            ++made;
            EXPECT_EQ(CheckPathInvariants(*p), "") << round;
            for (std::int32_t i = 0; i < p->NodeCount(); ++i)
                EXPECT_TRUE(std::isfinite(p->Nodes()[i].x) && std::isfinite(p->Nodes()[i].y)) << round;
        }
    }
    // Keeps the test from passing on nothing: the checks above run per result path, so a mapping
    // that refused most rounds would otherwise go unnoticed.
    EXPECT_GT(made, 40);
}

TEST(StrokeEngine, RoundJoinsArcTheOuterSideOfACorner) {
    // A stretch turning left into a cubic: a corner record at (100, 0).
    const PathPoint corner[] = {{0, 0, 0}, {100, 0, 2}, {100, 30, 3}, {100, 60, 4}, {100, 100, 1}};
    auto def = Definition(ArtRectangle(4), 4);
    // The same path and width are mapped without a join flag and with 16, so a cubic in the result
    // can be put down to the join.
    for (std::uint16_t join : {std::uint16_t{0}, std::uint16_t{16}}) {
        PathComp path(1, nullptr, 5, corner, nullptr, nullptr);
        path.attr.SetStroke(def.get());
        path.attr.strokeWidth = 20;
        path.attr.flags |= join;
        Results r{def->MapOntoPath(path, 0, 8, nullptr, nullptr)};
        ASSERT_EQ(r.Paths().size(), 1u);
        int cubics = 0;
        for (const PathPoint& p : NodesOf(r)) {
            if (p.Type() == pointtype::kBezier) {
                ++cubics;
                // The arc runs around the outer side, 10 from the corner.
                EXPECT_NEAR(std::hypot(p.x - 100.0, p.y), 10.0, 1e-3);
            }
        }
        if (join == 16) {
            EXPECT_GE(cubics, 1);
        } else {
            EXPECT_EQ(cubics, 0);
        }
    }
}

// Counters at namespace scope, because the plain functions put in place of the busy hooks have no
// other way to report their calls.
int gEngineBusyFrames = 0;
int gEngineBusyEnds = 0;
void CountBusyFrame() { ++gEngineBusyFrames; }
void CountBusyEnd() { ++gEngineBusyEnds; }

TEST(StrokeEngine, CallCountPacesTheBusyCursor) {
    RSeamOverride<seam::AdvanceBusyFn> frames(seam::AdvanceBusy, CountBusyFrame);
    RSeamOverride<seam::EndBusyFn> ends(seam::EndBusy, CountBusyEnd);
    auto def = Definition(ArtRectangle(), 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    struct Case {
        std::uint32_t count;
        int frames;
    };
    // Every 10th call and every 20th section.
    for (const Case& c : {Case{0, 1}, Case{3, 0}, Case{19, 1}, Case{39, 1}, Case{30, 1}}) {
        gStrokeCallCount = c.count;
        gEngineBusyFrames = gEngineBusyEnds = 0;
        Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
        EXPECT_EQ(gEngineBusyFrames, c.frames) << c.count;
        // The busy state is ended once per mapping, even when no frame was shown.
        EXPECT_EQ(gEngineBusyEnds, 1) << c.count;
        EXPECT_EQ(gStrokeCallCount, c.count + 2);
    }
    // The zero-width copy leaves the cursor as it is.
    path->attr.strokeWidth = 0;
    gEngineBusyEnds = 0;
    Results copy{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
    EXPECT_EQ(gEngineBusyEnds, 0);
}

TEST(StrokeEngine, ArtWithItsOwnStrokePassesItOnOneLevelDeeper) {
    auto inner = Definition(ArtRectangle(), 4);
    inner->SetName("dots");
    PathComp* art = ArtRectangle();
    art->attr.SetStroke(inner.get());
    art->attr.strokeWidth = 0.2f;
    auto def = Definition(art, 4);
    auto path = Target({{0, 0}, {100, 0}}, 10, *def);
    // Starting at depth 2 rather than 0 shows that the depth is counted on from the caller's
    // value: the stroke handed to the result must say 3.
    Results r{def->MapOntoPath(*path, 2, 8, nullptr, nullptr)};
    ASSERT_EQ(r.Paths().size(), 1u);
    const MapDefn* own = r.head->attr.StrokeMapping();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->strokeDef, inner.get());
    EXPECT_EQ(own->nestingDepth, 3);
    // The art's width of 0.2 is in art units and gets scaled by the mapping. The test demands just
    // a positive, finite width, not a particular one.
    EXPECT_GT(r.head->attr.strokeWidth, 0.0f);
    EXPECT_TRUE(std::isfinite(r.head->attr.strokeWidth));
}

// Art wholly on one side of the spine: a triangle from y = 0.2 up to its apex
// at y = 1.
PathComp* OneSidedArt() { return EnginePolyline({{0, 0.2f}, {1, 0.2f}, {0.5f, 1}}, true); }

// The signed distances of the result's nodes from the line through `from`
// along `direction` (unit), positive on its left.
std::vector<double> SideOffsets(const Results& r, FloatPoint from, double dx, double dy) {
    std::vector<double> out;
    // The cross product of the direction and the vector from the start. For direction (0, 1) from
    // the origin, the point (-5, 3) gives 0 * 3 - 1 * (-5) = 5, so it lies to the left.
    for (const PathPoint& p : NodesOf(r)) out.push_back(dx * (p.y - from.y) - dy * (p.x - from.x));
    return out;
}

TEST(StrokeEngine, ShortPathsKeepTheArtsSideAtEveryAngle) {
    auto def = Definition(OneSidedArt(), 4);
    struct Case {
        float length;
        double halfWidth;  // width 20 against the minimum ratio 2
    };
    for (const Case c : {Case{10, 5}, Case{100, 10}}) {
        // Relative angle: the art lies at y h' cos(angle), the apex at h' cos.
        for (std::uint16_t angle : {std::uint16_t{0}, std::uint16_t{32768}}) {
            SCOPED_TRACE(std::to_string(c.length) + " relative " + std::to_string(angle));
            auto path = Target({{0, 0}, {c.length, 0}}, 20, *def);
            path->attr.strokeAngle = angle;
            Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
            const double sign = angle == 0 ? 1.0 : -1.0;
            double reach = 0;
            for (double o : SideOffsets(r, {0, 0}, 1, 0)) {
                // The art's lowest y is 0.2, so even the narrowed stroke keeps its nodes 0.2 * 5 =
                // 1 away from the path, and a strict comparison leaves room for rounding.
                EXPECT_GT(o * sign, 0.0);
                reach = std::max(reach, o * sign);
            }
            EXPECT_NEAR(reach, c.halfWidth, 1e-3);
        }
        // Absolute angle on a path turned by the angle: the same shape,
        // turned, the art on the pen's side.
        std::vector<PathPoint> reference;
        for (std::uint16_t angle : {std::uint16_t{0}, std::uint16_t{16384}, std::uint16_t{32768}, std::uint16_t{49152}}) {
            SCOPED_TRACE(std::to_string(c.length) + " absolute " + std::to_string(angle));
            const int quarter = angle / 16384;
            // Exact cosines and sines of the four quarter turns, which keep rounding errors of
            // computed values out of the comparison.
            const double dx[] = {1, 0, -1, 0}, dy[] = {0, 1, 0, -1};
            auto path = Target({{0, 0}, {static_cast<float>(c.length * dx[quarter]), static_cast<float>(c.length * dy[quarter])}},
                               20, *def);
            path->attr.strokeAngle = angle;
            path->attr.flags |= GraphAttr::kAbsoluteAngle;
            Results r{def->MapOntoPath(*path, 0, 8, nullptr, nullptr)};
            for (double o : SideOffsets(r, {0, 0}, dx[quarter], dy[quarter])) EXPECT_GT(o, 0.0);
            // Turned back by the angle.
            std::vector<PathPoint> back;
            for (const PathPoint& p : NodesOf(r))
                back.push_back(PathPoint{static_cast<float>(p.x * dx[quarter] + p.y * dy[quarter]),
                                         static_cast<float>(p.y * dx[quarter] - p.x * dy[quarter]), p.flags});
            // The narrowing follows the cosine of the pen's angle: a short
            // path is narrowed at 0 and a half turn only.
            if (quarter == 0) reference = back;
            if (quarter % 2 == 1 && c.length < 50) continue;
            ASSERT_EQ(back.size(), reference.size());
            for (std::size_t i = 0; i < back.size(); ++i) {
                EXPECT_NEAR(back[i].x, reference[i].x, 1e-3) << i;
                EXPECT_NEAR(back[i].y, reference[i].y, 1e-3) << i;
            }
        }
    }
}

// For random straight paths, widths and angles, both mappings lay art that
// lies on one side of its spine on the side the pen gives: h' cos along the
// path's left normal (relative angle) or the pen vector (-h' sin, h' cos)
// (absolute), never farther than the half-width, and finite.
TEST(StrokeEngine, RandomAnglesAndWidthsLayTheArtOnThePensSide) {
    std::mt19937 rng(3102);
    std::uniform_real_distribution<double> turn(0.0, 2 * M_PI), length(1.0, 300.0), width(0.5, 120.0);
    std::uniform_int_distribution<int> angles(0, 65535);
    auto def = Definition(OneSidedArt(), 3);
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        const double a = turn(rng), l = length(rng), w = width(rng);
        const auto angle = static_cast<std::uint16_t>(angles(rng));
        const bool absolute = round % 2 == 1;
        const FloatPoint from{static_cast<float>(length(rng)), static_cast<float>(length(rng))};
        const FloatPoint to{static_cast<float>(from.x + l * std::cos(a)), static_cast<float>(from.y + l * std::sin(a))};
        // The direction is taken from the endpoints after rounding to float, not from the angle
        // `a`, so offsets are measured from the line the path really follows. This matters most
        // for lengths near 1 placed far from the origin.
        const double dx = (double{to.x} - from.x) / std::hypot(double{to.x} - from.x, double{to.y} - from.y);
        const double dy = (double{to.y} - from.y) / std::hypot(double{to.x} - from.x, double{to.y} - from.y);
        auto path = Target({from, to}, static_cast<float>(w), *def);
        path->attr.strokeAngle = angle;
        if (absolute) path->attr.flags |= GraphAttr::kAbsoluteAngle;
        Results r{def->MapOntoPath(*path, 0, round % 3 == 0 ? 128 : 8, nullptr, nullptr)};
        // A full turn is 65536 steps, so one step is pi / 32768. The two added steps amount to
        // about 0.01 degrees, far inside the margin left around zero below.
        const double phi = (angle + 2) * M_PI / 32768.0;
        // The side: the cosine for the relative angle, the pen across the
        // path for the absolute one. Too near zero, it is left untested.
        const double side = absolute ? dx * std::cos(phi) + dy * std::sin(phi) : std::cos(phi);
        const std::vector<PathPoint> nodes = NodesOf(r);
        ASSERT_FALSE(nodes.empty()) << round;
        for (const PathPoint& p : nodes) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << round;
        // Within about 3 degrees of edge-on the art is nearly flat and its side is undecided. Such
        // rounds have still been checked for finite, non-empty results, and few enough are skipped
        // for the count of 150 at the end.
        if (std::fabs(side) < 0.05) continue;
        ++checked;
        for (double o : SideOffsets(r, from, dx, dy)) {
            EXPECT_GT(o * side, 0.0) << round;
            EXPECT_LE(std::fabs(o), w * 0.5 + 1e-3 * w) << round;
        }
    }
    EXPECT_GT(checked, 150);
}

// Points that the absolute-angle mapping inserts at spine records take the
// type the record's kind gives, as the relative mapping's do: 0 at a joint
// record, 8 elsewhere.
TEST(SausFixedAngle, InsertedPointsTakeTheTypeOfTheRecordsKind) {
    // The plain rectangle has points at x = 0 and 1 only, so a node at x = 50 can come only from
    // an insertion at the middle record.
    auto def = Definition(ArtRectangle(), 4);
    struct Case {
        std::uint16_t kind;
        std::uint8_t type;
    };
    for (const Case c : {Case{225, pointtype::kLine}, Case{spinekind::kPlainStretch, pointtype::kLine2}}) {
        SpineRecord records[3];
        for (int k = 0; k < 3; ++k) {
            records[k].x = 50.0f * k;
            records[k].offsetNormal = FloatPoint{0.0f, 1.0f};
            records[k].frameNormal = FloatPoint{0.0f, 1.0f};
            records[k].along = 0.5f * k;
        }
        // Overwrites the 0 set by the loop: the first record holds the whole length here, equal to
        // the section's length, while the others hold fractions of it, 0.5 and 1.
        records[0].along = 100.0f;
        records[1].kind = c.kind;
        MapSection s;
        s.records = records;
        s.count = 3;
        s.length = 100.0;
        s.definition = def.get();
        s.art = def->Art()->firstChild;
        s.w = 5.0;
        s.pen = FloatPoint{0.0f, 5.0f};
        s.artScale = 20.0;
        // The same ratio h A / L as in the repetition test: 5 * 4 / 100 = 0.2. It has to be kept
        // in step with the width, length and aspect if those change.
        s.relativeScale = 0.2;
        ResultChain chain;
        ASSERT_GE(SausFixedAngle(chain, s), 1);
        // The section is mapped into a bare chain, so its head is handed to a Results holder for
        // deletion.
        Results r{chain.head};
        int inserted = 0;
        for (const PathPoint& p : NodesOf(r))
            if (std::fabs(p.x - 50.0f) < 1e-3f) {
                ++inserted;
                EXPECT_EQ(p.Type(), c.type) << c.kind;
            }
        EXPECT_GE(inserted, 1) << c.kind;
    }
}

TEST(JoinArc, QuarterCircleFromItsTangent) {
    // Leaving the origin along x and ending at (10, 10) describes a quarter circle around (0, 10),
    // which fits in one cubic: a start, two controls and an end.
    const std::vector<PathPoint> arc = JoinArc({0, 0}, {10, 0}, {10, 10});
    ASSERT_EQ(arc.size(), 4u);
    EXPECT_EQ(arc[0].flags, pointtype::kBezier);
    EXPECT_FLOAT_EQ(arc[3].x, 10.0f);
    // A zero tangent gives no direction to bend from, so the answer falls back to a straight line
    // of two points.
    const std::vector<PathPoint> line = JoinArc({0, 0}, {0, 0}, {10, 10});
    EXPECT_EQ(line.size(), 2u);
}

}  // namespace
