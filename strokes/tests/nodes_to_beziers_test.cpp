/*
 * Feeds short node lists to NodesToBeziers and checks the types, and in places the positions, of
 * the nodes that come back. The call takes the input count, the nodes, a place for the output
 * count, a merge tolerance, form flags and an optional index to translate. Plain points are copied
 * or merged, cubics are kept, halved or collapsed, and B-spline vertices become cubic pieces.
 * Malformed lists raise a failure.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "drawing/seams.h"
#include "strokes/nodes_to_beziers.h"

namespace {

PathPoint P(float x, float y, std::uint8_t flags) { return PathPoint{x, y, flags}; }

// Reads the first n nodes only, since the reported count decides what belongs to the result.
std::vector<std::uint8_t> Types(const GeomArray<PathPoint>& a, std::int32_t n) {
    std::vector<std::uint8_t> t;
    for (std::int32_t i = 0; i < n; ++i) t.push_back(a[static_cast<std::size_t>(i)].flags);
    return t;
}

TEST(NodesToBeziers, PlainPointsMergeOnlyWithTheSameTypeWithinTolerance) {
    // With tolerance 0.1 the second point merges into the first. The third lies exactly on the
    // second but has type 8, so it stays.
    const PathPoint in[] = {P(0, 0, 0), P(0.05f, 0.05f, 0), P(0.05f, 0.05f, 8), P(5, 5, 1), P(0, 0, 9)};
    std::int32_t n = 0;
    GeomArray<PathPoint> out = NodesToBeziers(5, in, &n, 0.1f, 0, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{0, 8, 1, 9}));
    out = NodesToBeziers(5, in, &n, 0.0f, 0, nullptr);
    EXPECT_EQ(n, 5);
}

TEST(NodesToBeziers, DegenerateCubicsCollapse) {
    // Four equal points: nothing; control points on the ends: one plain point.
    const PathPoint equal[] = {P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 0), P(1, 1, 9)};
    std::int32_t n = 0;
    GeomArray<PathPoint> out = NodesToBeziers(5, equal, &n, 0, 0, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{0, 9}));
    // The control points sit on the two ends, so the start becomes a plain 0 and the end node
    // follows as it was.
    const PathPoint straight[] = {P(0, 0, 2), P(0, 0, 3), P(4, 0, 4), P(4, 0, 1), P(0, 0, 9)};
    out = NodesToBeziers(5, straight, &n, 0, 0, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{0, 1, 9}));
}

TEST(NodesToBeziers, HalvedCubicHasSixNodesWithTheMiddleTyped34) {
    // Bit 0x10 on the start must survive. The middle is (P0 + 3 P1 + 3 P2 + P3) / 8, here (12 / 8,
    // 18 / 8) = (1.5, 2.25).
    const PathPoint in[] = {P(0, 0, 0x12), P(0, 3, 3), P(3, 3, 4), P(3, 0, 1), P(0, 0, 9)};
    std::int32_t n = 0;
    GeomArray<PathPoint> out = NodesToBeziers(5, in, &n, 0, bezierform::kHalve, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{0x12, 3, 4, 34, 3, 4, 1, 9}));
    EXPECT_FLOAT_EQ(out[3].x, 1.5f);
    EXPECT_FLOAT_EQ(out[3].y, 2.25f);
}

TEST(NodesToBeziers, ClosedSplineWrapsAndEndsOnAClosingNode) {
    // Four inner vertices of a closed B-spline: four cubic pieces, marks 32.
    const PathPoint in[] = {P(0, 0, 6), P(6, 0, 6), P(6, 6, 6), P(0, 6, 6), P(0, 0, 9)};
    std::int32_t n = 0;
    GeomArray<PathPoint> out = NodesToBeziers(5, in, &n, 0, 0, nullptr);
    // Four pieces of three nodes each, plus the closing node at index 12.
    ASSERT_EQ(n, 13);
    EXPECT_EQ(out[0].flags, 34);
    // The first piece starts at (Qp + 4 Q0 + Q1) / 6 with Qp the node n - 2.
    EXPECT_FLOAT_EQ(out[0].x, (0 + 0 + 6) / 6.0f);
    // Qp is (0, 6), so y is 6 / 6 = 1.
    EXPECT_FLOAT_EQ(out[0].y, (6 + 0 + 0) / 6.0f);
    EXPECT_EQ(out[12].flags, 9);
}

TEST(NodesToBeziers, KeepTagsCarriesTheTagOntoEmittedStarts) {
    // A tagged cubic start, a tagged straight cubic and a tagged inner
    // B-spline vertex; copied plain points keep their tags either way.
    const PathPoint in[] = {P(0, 0, 0x82), P(0, 3, 3), P(3, 3, 4), P(3, 0, 0x82), P(3, 0, 3), P(6, 0, 4),
                            P(6, 0, 0x80), P(0, 0, 9)};
    std::int32_t n = 0;
    GeomArray<PathPoint> out = NodesToBeziers(8, in, &n, 0, bezierform::kKeepTags, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{0x82, 3, 4, 0x80, 0x80, 9}));
    out = NodesToBeziers(8, in, &n, 0, 0, nullptr);
    EXPECT_EQ(Types(out, n), (std::vector<std::uint8_t>{2, 3, 4, 0, 0x80, 9}));
    const PathPoint spline[] = {P(0, 0, 0x86), P(6, 0, 6), P(6, 6, 6), P(0, 6, 6), P(0, 0, 9)};
    out = NodesToBeziers(5, spline, &n, 0, bezierform::kKeepTags | bezierform::kHalve, nullptr);
    ASSERT_GE(n, 4);
    EXPECT_EQ(out[0].flags, 0x80 | 34);
    // Node 3 is the middle of the halved first piece; the tag stays on the start and is not
    // repeated here.
    EXPECT_EQ(out[3].flags, 34);
}

TEST(NodesToBeziers, IndexLinkNamesWhereTheNodeBegan) {
    const PathPoint in[] = {P(0, 0, 0), P(1, 1, 2), P(1, 1, 3), P(1, 1, 4), P(1, 1, 1), P(0, 0, 9)};
    // Goes in as an index into the input and comes out as one into the output. Input node 1 starts
    // the vanished cubic, and output node 1 is what was input node 4.
    std::int32_t n = 0, link = 1;
    GeomArray<PathPoint> out = NodesToBeziers(6, in, &n, 0, 0, &link);
    // The degenerate cubic vanished: the next emitted node takes its index.
    EXPECT_EQ(link, 1);
    EXPECT_EQ(out[1].Type(), 1);
}

TEST(NodesToBeziers, MalformedRunsFailCleanly) {
    seam::ClearRecordedAlerts();
    const PathPoint stray[] = {P(0, 0, 0), P(1, 1, 3), P(0, 0, 9)};
    // Only three of the four nodes are passed, so the list ends inside the cubic, after its first
    // control point.
    const PathPoint shortCubic[] = {P(0, 0, 0), P(1, 1, 2), P(2, 2, 3), P(0, 0, 9)};
    const PathPoint lone[] = {P(0, 0, 6)};
    std::int32_t n = 0;
    EXPECT_EQ(RaisedBy([&] { NodesToBeziers(3, stray, &n, 0, 0, nullptr); }), kErrSilent);
    EXPECT_EQ(RaisedBy([&] { NodesToBeziers(3, shortCubic, &n, 0, 0, nullptr); }), kErrSilent);
    EXPECT_EQ(RaisedBy([&] { NodesToBeziers(1, lone, &n, 0, 0, nullptr); }), kErrSilent);
    ASSERT_EQ(seam::RecordedAlerts().size(), 3u);
    EXPECT_EQ(seam::RecordedAlerts()[0], "Failure occur!!!");
}

}  // namespace
