// The three segment classes over one table: kinds, records with and without
// simplification, straightness, reversal, clones and bounds; the handle
// reflection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/import/path_segments.h"
#include "formats/tests/import_support.h"
#include "render/tests/logging_sink.h"

namespace {

using Lines = std::vector<std::string>;

// A segment over nodes of its own at the points (2, 3 or 4 of them).
std::unique_ptr<TPathSegment> SegmentOver(const std::vector<RFixedPoint>& p) {
    // The nodes are plain heap objects handed over as raw pointers. Each test releases them with
    // DeleteNodes before the segment goes out of scope.
    auto node = [&](std::size_t i) { return new TImportNode(p[i]); };
    if (p.size() == 2) return std::make_unique<TLineSegment>(node(0), node(1));
    if (p.size() == 3) return std::make_unique<TQuadSegment>(node(0), node(1), node(2));
    // Every count other than 2 or 3 comes here and reads p[3], so a list must hold at least two
    // points and never be longer than a cubic's four.
    return std::make_unique<TCubicSegment>(node(0), node(1), node(2), node(3));
}

// The segment's nodes in path order.
std::vector<TImportNode*> SegmentNodes(const TPathSegment& s) {
    TImportNode* a = nullptr;
    TImportNode* b = nullptr;
    // A line leaves both outputs null and a quadratic fills only the first, so the list comes out
    // 2, 3 or 4 nodes long.
    s.Kind(&a, &b);
    std::vector<TImportNode*> nodes{s.Start()};
    if (a) nodes.push_back(a);
    if (b) nodes.push_back(b);
    nodes.push_back(s.End());
    return nodes;
}

// One row per class. The kind and the record type are separate constants, checked separately; the
// two strings are the sink calls for the segment drawn forwards and backwards.
struct SegmentCase {
    const char* name;
    std::vector<RFixedPoint> points;
    std::vector<RFixedPoint> straight;  // the same class with its controls on the ends
    std::int32_t kind;
    std::uint32_t recordType;
    const char* emitted;
    const char* reversed;
};

// Emitted text names the controls and the point arrived at, not the start. Going backwards
// therefore swaps a cubic's controls and ends at the old start: "2 -4, 8 6, 10 0" becomes "8 6, 2
// -4, 0 0".
const SegmentCase kSegmentCases[] = {
    {"line", {ImportPoint(1, 2), ImportPoint(7, -3)}, {ImportPoint(1, 2), ImportPoint(7, -3)}, TPathSegment::kLine,
     RFixedSegment::kLine, "LineTo 7 -3", "LineTo 1 2"},
    {"quadratic",
     {ImportPoint(0, 0), ImportPoint(5, 9), ImportPoint(10, 0)},
     {ImportPoint(0, 0), ImportPoint(10, 0), ImportPoint(10, 0)},
     TPathSegment::kQuadratic,
     RFixedSegment::kQuadratic,
     "QuadTo 5 9, 10 0",
     "QuadTo 5 9, 0 0"},
    {"cubic",
     {ImportPoint(0, 0), ImportPoint(2, -4), ImportPoint(8, 6), ImportPoint(10, 0)},
     {ImportPoint(0, 0), ImportPoint(0, 0), ImportPoint(10, 0), ImportPoint(10, 0)},
     TPathSegment::kCubic,
     RFixedSegment::kCubic,
     "CurveTo 2 -4, 8 6, 10 0",
     "CurveTo 8 6, 2 -4, 0 0"},
};

TEST(PathSegmentsTest, TheClassesOverOneTable) {
    for (const SegmentCase& c : kSegmentCases) {
        SCOPED_TRACE(c.name);
        // Counted outside the inner scope, so that segments, vectors and sinks are gone again
        // before the count is compared.
        const std::uint64_t before = BlocksInUse();
        {
            auto segment = SegmentOver(c.points);
            // A non-null start value shows whether Kind really clears the outputs it has no
            // control for; with null here, an untouched output would pass.
            TImportNode* a = reinterpret_cast<TImportNode*>(1);
            TImportNode* b = reinterpret_cast<TImportNode*>(1);
            EXPECT_EQ(segment->Kind(&a, &b), c.kind);
            const std::vector<TImportNode*> nodes = SegmentNodes(*segment);
            // The comparison relies on kLine being below kQuadratic and kQuadratic below kCubic.
            EXPECT_EQ(a, c.kind >= TPathSegment::kQuadratic ? nodes[1] : nullptr);
            EXPECT_EQ(b, c.kind == TPathSegment::kCubic ? nodes[2] : nullptr);

            // Records hold the points in path order, simplified or not.
            for (bool simplify : {false, true}) {
                // The controls in these rows lie off the ends, so asking for simplification must
                // change neither the type nor the points.
                RFixedSegment record;
                segment->ToRecord(record, simplify);
                EXPECT_EQ(record.type, c.recordType);
                for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(record.points[i], c.points[i]);
            }
            EXPECT_EQ(segment->IsStraight(), c.kind == TPathSegment::kLine);

            TImportBounds box;
            segment->Bounds(box);
            // The box is that of all points, controls included, not the tight box of the curve.
            // The quadratic's yMax is 9, though the curve itself rises only to 4.5 at its middle.
            TImportBounds expected;
            for (const RFixedPoint& p : c.points) expected.Add(p);
            EXPECT_EQ(box.xMin, expected.xMin);
            EXPECT_EQ(box.xMax, expected.xMax);
            EXPECT_EQ(box.yMin, expected.yMin);
            EXPECT_EQ(box.yMax, expected.yMax);

            LoggingSink sink;
            segment->Emit(sink);
            segment->EmitReversed(sink);
            EXPECT_EQ(sink.calls, (Lines{c.emitted, c.reversed}));

            // A clone copies every node: equal positions, no node shared.
            auto clone = segment->Clone();
            const std::vector<TImportNode*> copies = SegmentNodes(*clone);
            // Fatal on purpose: the loop below indexes both lists by the size of the first.
            ASSERT_EQ(copies.size(), nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                EXPECT_NE(copies[i], nodes[i]);
                EXPECT_EQ(copies[i]->Point(), nodes[i]->Point());
            }
            // The clone's nodes go first while the original is still used below, which works only
            // because no node is shared.
            clone->DeleteNodes();
            EXPECT_EQ(clone->Start(), nullptr);
            EXPECT_EQ(clone->End(), nullptr);

            // Reversed, it emits what it emitted backwards.
            segment->Reverse();
            LoggingSink reversed;
            segment->Emit(reversed);
            EXPECT_EQ(reversed.calls, (Lines{c.reversed}));
            // This compares pointers, so Reverse has to reorder the same nodes rather than copy
            // positions between them. It must run before DeleteNodes, while the segment still
            // refers to them.
            EXPECT_EQ(SegmentNodes(*segment), (std::vector<TImportNode*>(nodes.rbegin(), nodes.rend())));
            segment->DeleteNodes();

            // With the controls on the ends, simplification gives a line.
            auto straight = SegmentOver(c.straight);
            EXPECT_TRUE(straight->IsStraight());
            RFixedSegment record;
            straight->ToRecord(record, false);
            // Without simplification the type stays that of the class, even for a straight
            // segment.
            EXPECT_EQ(record.type, c.recordType);
            straight->ToRecord(record, true);
            EXPECT_EQ(record.type, RFixedSegment::kLine);
            EXPECT_EQ(record.points[0], c.straight.front());
            // The end moves up to slot 1. In the cubic row that slot held the first control (0, 0)
            // after the unsimplified call and must now hold (10, 0).
            EXPECT_EQ(record.points[1], c.straight.back());
            straight->DeleteNodes();
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

// A quadratic is straight when its control equals either end; a cubic needs its first control on
// the start and its second on the end. The test is on equal positions, not on the shape drawn, so
// controls elsewhere on the chord do not count.
TEST(PathSegmentsTest, StraightnessNeedsEachControlOnItsOwnEnd) {
    struct Case {
        std::vector<RFixedPoint> points;
        bool straight;
    };
    const Case cases[] = {
        {{ImportPoint(0, 0), ImportPoint(0, 0), ImportPoint(4, 4)}, true},   // control on the start
        {{ImportPoint(0, 0), ImportPoint(2, 2), ImportPoint(4, 4)}, false},  // on the chord is not enough
        {{ImportPoint(0, 0), ImportPoint(4, 4), ImportPoint(0, 0), ImportPoint(4, 4)}, false},  // swapped
        {{ImportPoint(0, 0), ImportPoint(0, 0), ImportPoint(3, 3), ImportPoint(4, 4)}, false},
        {{ImportPoint(0, 0), RawPoint(1, 0), ImportPoint(4, 4), ImportPoint(4, 4)}, false},  // 1 raw unit off
    };
    for (const Case& c : cases) {
        auto segment = SegmentOver(c.points);
        EXPECT_EQ(segment->IsStraight(), c.straight);
        RFixedSegment record;
        segment->ToRecord(record, true);
        // No case here is a line segment, so a kLine record can only come from simplification,
        // which must agree with IsStraight.
        EXPECT_EQ(record.type == RFixedSegment::kLine, c.straight);
        segment->DeleteNodes();
    }
}

// The mirrored handle is twice the node minus the given point: 2 × 10 − 12 = 8 and 2 × 20 − 15 =
// 25. Selection and z are taken from the node, hence the values set on it first.
TEST(PathSegmentsTest, ReflectHandleMirrorsAboutTheNodeWithinRange) {
    TImportNode node(ImportPoint(10, 20));
    node.selected = 1;
    node.z = RFixed(5);
    TImportNode handle;
    ReflectHandle(node, ImportPoint(12, 15), handle);
    EXPECT_EQ(handle.Point(), ImportPoint(8, 25));
    EXPECT_EQ(handle.MappedPoint(), ImportPoint(8, 25));  // refreshed
    EXPECT_EQ(handle.selected, 1);
    EXPECT_EQ(handle.z, RFixed(5));

    // 2 × 32,767 − (−32,767) does not fit: the handle stays at the edge.
    ReflectHandle(TImportNode(ImportPoint(32767, -32767)), ImportPoint(-32767, 32767), handle);
    // Each axis is limited by itself: x would be 98,301 and stops at the maximum, y would be
    // −98,301 and stops at the minimum.
    EXPECT_EQ(handle.Point(), RFixedPoint(gFixedMax, gFixedMin));
}

}  // namespace
