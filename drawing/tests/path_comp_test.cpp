/*
 * Builds small paths from node tables, point lists or copies, runs one operation on each and
 * compares the resulting flags, coordinates and counts. The tables share one layout: a segment
 * ends in a closing node of flags 9 that repeats its start point, and flags 1 just before it marks
 * an open end. After most operations the path also goes through CheckPathInvariants, which covers
 * what the single expectations leave out. Failing allocations are switched on globally, so a test
 * that arms them has to reset them before it builds anything it needs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/failure_frames.h"
#include "drawing/model/path_check.h"
#include "drawing/model/path_comp.h"
#include "drawing/geom/runtime_heap.h"

namespace {

PathPoint P(float x, float y, std::uint8_t flags) { return PathPoint{x, y, flags}; }

// Returns the whole flags byte, not Type(), so a leftover tag or a missing 0x10 bit fails the
// comparison as well.
std::vector<int> Types(const PathComp& p) {
    std::vector<int> t;
    for (std::int32_t i = 0; i < p.NodeCount(); ++i) t.push_back(p.Nodes()[i].flags);
    return t;
}

// The checker answers with a text, empty when the path is sound, so a failure prints what is
// broken.
#define EXPECT_VALID(path) EXPECT_EQ(CheckPathInvariants(path), "")

TEST(PathComp, ConstructorFromNodes) {
    // Unclean on purpose: the first node carries 0x80, and the closing nodes lie at (5, 5) and (9,
    // 9) instead of on their starts (0, 0) and (2, 2).
    const PathPoint nodes[] = {P(0, 0, 0x80), P(1, 0, 0), P(1, 1, 1), P(5, 5, 9), P(2, 2, 0), P(3, 2, 0),
                               P(3, 3, 0),    P(9, 9, 9)};
    const std::int32_t counts[] = {4, 4};
    PathComp path(2, counts, 8, nodes, nullptr, nullptr);
    EXPECT_VALID(path);
    EXPECT_EQ(path.TypeCode(), comptype::kPath);
    EXPECT_EQ(path.Nodes()[0].flags, 0);  // tag cleared
    EXPECT_FLOAT_EQ(path.Nodes()[7].x, 2);  // closing node moved
    EXPECT_EQ(path.Capacity(), 32);
    // Node 7 is the last of the second segment; 8 is one past the end and belongs to none.
    EXPECT_EQ(path.FindSegmentOfNode(7, nullptr, nullptr), 1);
    EXPECT_EQ(path.FindSegmentOfNode(8, nullptr, nullptr), -1);
    std::unique_ptr<PathComp> second = path.ExtractSegment(1);
    EXPECT_VALID(*second);
    EXPECT_EQ(second->NodeCount(), 4);
    // Several segments without counts: empty.
    PathComp empty(2, nullptr, 8, nodes, nullptr, nullptr);
    EXPECT_EQ(empty.SegmentCount(), 0);
    EXPECT_VALID(empty);
}

TEST(PathComp, UntrustedCountsRaise) {
    const PathPoint nodes[] = {P(0, 0, 0), P(1, 0, 1), P(0, 0, 9), P(0, 0, 0), P(1, 0, 1), P(0, 0, 9)};
    // In turn: a sum of 7 for 6 nodes, a negative count hidden in a correct sum of 6, a count
    // whose sum overflows 32 bits, and a sum of 4 that leaves two nodes over.
    const std::int32_t wrong[][2] = {{3, 4}, {-1, 7}, {0x7FFFFFFF, 3}, {2, 2}};
    for (const auto& counts : wrong) {
        EXPECT_EQ(RTryCatch([&] { PathComp p(2, counts, 6, nodes, nullptr, nullptr); }), kErrGeneral);
        // ValidateSegments repairs nodes in place, so it gets a writable copy of the constant
        // table.
        std::vector<PathPoint> copy(nodes, nodes + 6);
        EXPECT_EQ(RTryCatch([&] { PathComp::ValidateSegments(2, counts, copy.data(), 6); }), kErrGeneral);
    }
}

// The capacity stays above the node count: 31 nodes fit in 32, but 32 nodes already take the next
// step, 64.
TEST(PathComp, CapacityStepsOf32) {
    std::vector<PathPoint> nodes(32, P(0, 0, 0));
    nodes[30].flags = 1;
    nodes[31].flags = 9;
    PathComp p31(1, nullptr, 31, nodes.data(), nullptr, nullptr);
    EXPECT_EQ(p31.Capacity(), 32);
    nodes[30].flags = 9;
    PathComp p32(1, nullptr, 32, nodes.data(), nullptr, nullptr);
    EXPECT_EQ(p32.Capacity(), 64);
}

// A smooth curve (kind 5) through n points takes three nodes a span: four open points give 3 * 3 +
// 1 end + 1 closing = 11 nodes, four closed ones 4 * 3 + 1 = 13. Two open points are just a line.
// With kind 3, six points fill two whole spans, so no open end appears even though closed is
// false.
TEST(PathComp, InitFromPointsKinds) {
    const FloatPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {2, 2}};
    struct Case {
        int kind;
        std::int32_t n;
        bool closed;
        std::vector<int> types;
    } const cases[] = {
        {1, 3, false, {0, 0, 1, 9}},
        {1, 3, true, {0, 0, 0, 9}},
        {5, 2, false, {0, 1, 9}},
        {5, 4, false, {0x12, 3, 4, 0x12, 3, 4, 0x12, 3, 4, 1, 9}},
        {5, 4, true, {0x12, 3, 4, 0x12, 3, 4, 0x12, 3, 4, 0x12, 3, 4, 9}},
        {3, 4, false, {0x12, 0x13, 0x14, 0x11, 9}},
        {3, 6, false, {0x12, 0x13, 0x14, 0x12, 0x13, 0x14, 9}},
        {4, 4, false, {5, 6, 7, 1, 9}},
        {4, 4, true, {6, 6, 6, 6, 9}},
    };
    for (const Case& k : cases) {
        // The trace packs the case into one number: 541 is kind 5, four points, closed.
        SCOPED_TRACE(k.kind * 100 + k.n * 10 + k.closed);
        PathComp path;
        path.InitFromPoints(k.kind, k.n, pts, nullptr, nullptr, k.closed);
        EXPECT_EQ(Types(path), k.types);
        EXPECT_VALID(path);
    }
    // The parabolic end of an open smooth curve: d1 at p0 = (p1 - 2 d2 - p0) / 2.
    PathComp smooth;
    smooth.InitFromPoints(5, 3, pts, nullptr, nullptr, false);
    // With p0.x = 0 and p2.x = 10 this is 1.667, so the first control point is expected at (10 -
    // 3.333) / 2 = 3.333.
    const float d2x = (10.0f - 0.0f) / 6.0f;
    EXPECT_FLOAT_EQ(smooth.Nodes()[1].x, (10 - 2 * d2x) * 0.5f);
}

TEST(PathComp, FailedNodeArrayLeavesAnEmptyPathAndFailedCopiesRaise) {
    const FloatPoint pts[] = {{0, 0}, {1, 1}, {2, 0}};
    // One arming covers both paths below: InitFromPoints and the constructor each lose their node
    // array and end up empty without raising.
    RuntimeHeapTestFailAfter(0);
    PathComp path;
    path.InitFromPoints(1, 3, pts, nullptr, nullptr, true);
    const PathPoint nodes[] = {P(0, 0, 0), P(1, 0, 1), P(0, 0, 9)};
    PathComp built(1, nullptr, 3, nodes, nullptr, nullptr);
    RuntimeHeapTestReset();
    EXPECT_EQ(path.SegmentCount(), 0);
    EXPECT_EQ(built.SegmentCount(), 0);
    EXPECT_VALID(path);
    EXPECT_VALID(built);

    PathComp full(1, nullptr, 3, nodes, nullptr, nullptr);
    // Armed only now, because full must have its nodes first; built earlier it would be empty like
    // the two above.
    RuntimeHeapTestFailAfter(0);
    EXPECT_EQ(RTryCatch([&] { PathComp copy(full); }), kErrNoMemory);
    EXPECT_EQ(RTryCatch([&] { (void)full.Duplicate(1.0); }), kErrNoMemory);
    RuntimeHeapTestReset();
}

TEST(PathComp, CopyKeepsMarksDependentsAndOptionalParts) {
    const PathPoint nodes[] = {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(0, 0, 9)};
    PathComp path(1, nullptr, 4, nodes, nullptr, nullptr);
    path.SetAnchorMark(1);
    PathComp text(1, nullptr, 4, nodes, nullptr, nullptr);
    path.firstDependent = &text;
    // Given out of order; the profile is sorted by t, which puts 0.5 at index 1.
    const WidthPair pairs[] = {{0.5f, 2}, {0, 1}, {1, 1}};
    path.SetWidthProfile(3, pairs);
    EXPECT_FLOAT_EQ(path.WidthProfile()[1].t, 0.5f);
    // Flags of 15 come back as 7: just the low three bits are kept.
    path.SetRepeat(1, 2, 3, 15);
    EXPECT_EQ(path.Repeat()->flags, 7);
    // The tag is set behind the path's back, so CountTagNodes has to bring tagCount up to date.
    // The copy must start with none.
    path.Nodes()[1].flags |= PathPoint::kTagged;
    path.CountTagNodes();
    std::unique_ptr<GraphComp> dup = path.Duplicate(3.0);
    auto& copy = static_cast<PathComp&>(*dup);
    EXPECT_VALID(copy);
    EXPECT_EQ(copy.AnchorMark(), 1);
    EXPECT_EQ(copy.firstDependent, &text);
    EXPECT_EQ(copy.WidthCount(), 3);
    EXPECT_EQ(copy.tagCount, 0);
    EXPECT_FLOAT_EQ(copy.transform.Numbers().tx, 3.0f);
    // A single pair makes no profile; setting it removes the old one.
    path.SetWidthProfile(1, pairs);
    EXPECT_EQ(path.WidthProfile(), nullptr);
    // Neither path owns text. It is declared after path and so destroyed before it, which would
    // leave path with a dangling link.
    path.firstDependent = nullptr;
    copy.firstDependent = nullptr;
}

TEST(PathComp, AnchorListsFollowTheNodes) {
    const PathPoint nodes[] = {P(0, 0, 0), P(4, 0, 0x10), P(4, 4, 1), P(0, 0, 9)};
    PathComp path(1, nullptr, 4, nodes, nullptr, nullptr);
    path.ResizeAnchorLists(3);
    EXPECT_VALID(path);
    const AnchorList* list = path.AnchorListOf(1);
    ASSERT_EQ(list->count, 3);
    EXPECT_DOUBLE_EQ(list->keys[2], 1.5);
    EXPECT_FLOAT_EQ(list->points[0].x, 4);
    path.AnchorListOf(0)->points[1].x = 7;
    // The start node and the closing node now hold lists of different length and content, and
    // CloseSegments must still leave a valid path.
    path.AnchorListOf(3)->Allocate(1);  // a shorter list at the closing node
    path.CloseSegments();
    EXPECT_VALID(path);
    EXPECT_EQ(path.Nodes()[2].Type(), 1);  // the last real node stays open
    // A size of 1 empties the lists rather than leaving one entry.
    path.ResizeAnchorLists(1);
    EXPECT_EQ(path.AnchorListOf(1)->count, 0);
    path.ClearAnchorLists(-1);
    EXPECT_FALSE(path.HasAnchorLists());
}

TEST(PathComp, CloseSegmentsClearsInnerOpenEnds) {
    // Open ends on the first two nodes are cleared, the one before the closing node stays, and
    // 0x85 loses both its tag and its type to become 9.
    const PathPoint nodes[] = {P(0, 0, 1), P(4, 0, 1), P(4, 4, 1), P(1, 1, 0x85)};
    PathComp path(1, nullptr, 4, nodes, nullptr, nullptr);
    path.CloseSegments();
    EXPECT_EQ(Types(path), (std::vector<int>{0, 0, 1, 9}));
    EXPECT_VALID(path);
}

TEST(PathComp, ValidateSegmentsRepairs) {
    {
        std::vector<PathPoint> n = {P(0, 0, 0), P(0, 0, 9)};
        EXPECT_EQ(PathComp::ValidateSegments(1, nullptr, n.data(), 2), 0);
        EXPECT_EQ(n[1].flags, 9);
    }
    {
        // The closing node misses the start by 1e-14, yet the result is the same 1 as for the
        // exact match in the next block.
        std::vector<PathPoint> n = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(1e-14f, 0, 9)};
        EXPECT_EQ(PathComp::ValidateSegments(1, nullptr, n.data(), 4), 1);
    }
    {
        // A lone 3 without its 2 and 4 is no curve span, so it is turned into a plain node.
        std::vector<PathPoint> n = {P(0, 0, 0), P(1, 0, 3), P(1, 1, 0), P(0, 0, 9)};
        EXPECT_EQ(PathComp::ValidateSegments(1, nullptr, n.data(), 4), 1);
        EXPECT_EQ(n[1].flags, 0);
    }
    {
        std::vector<PathPoint> n = {P(0, 0, 0), P(1, 0, 0), P(1, 1, 1), P(5, 5, 4)};
        EXPECT_EQ(PathComp::ValidateSegments(1, nullptr, n.data(), 4), 0);
        EXPECT_EQ(n[3].flags, 9);
        EXPECT_FLOAT_EQ(n[3].x, 0);
    }
}

TEST(PathComp, ConvertToBeziersBuildsTheTransformIn) {
    const FloatPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    PathComp path;
    path.InitFromPoints(PathComp::kSplineVertices, 4, pts, nullptr, nullptr, true);
    path.transform.Translate(5, 0);
    EXPECT_EQ(path.ConvertToBeziers(), 1);
    EXPECT_VALID(path);
    EXPECT_TRUE(path.transform.IsIdentity());
    EXPECT_EQ(path.Nodes()[0].Type(), 2);
    // Above 5 shows two things: the shift is now in the coordinates, and the curve starts off the
    // vertex at x = 0.
    EXPECT_GT(path.Nodes()[0].x, 5.0f);
    PathComp empty;
    EXPECT_EQ(empty.ConvertToBeziers(), 0);
}

TEST(PathComp, GradientVectorOfTheBounds) {
    const PathPoint nodes[] = {P(0, 0, 0), P(100, 0, 0), P(100, 50, 0), P(0, 0, 9)};
    PathComp path(1, nullptr, 4, nodes, nullptr, nullptr);
    path.bounds = FloatBounds{0, 0, 100, 50};
    // Marks the bounds set by hand as current, so the vector is derived from them. The axis runs
    // at mid-height, 50 / 2 = 25, and the third point lies one axis length of 100 further up, at
    // 125.
    path.flags |= GraphComp::kBoundsValid;
    path.ResetGradientVector(1);
    const FloatPoint* g = path.GradientVector();
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g[0].y, 25);
    EXPECT_FLOAT_EQ(g[1].x, 100);
    EXPECT_FLOAT_EQ(g[2].y, 125);
}

}  // namespace
