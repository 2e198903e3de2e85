// The import path: what a sink receives for each kind of path (one table),
// closing and the end handles, clearing and the allocator's count, failures
// while building, the shape's bounds and its base operations, and the nodes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/tests/support/failure_testing.h"
#include "formats/import/import_path.h"
#include "formats/import/path_segments.h"
#include "formats/tests/import_support.h"
#include "render/tests/logging_sink.h"

namespace {

using Lines = std::vector<std::string>;

// MoveTo the first point, LineTo each of the others.
void ImportPolygon(TImportPath& path, const std::vector<RFixedPoint>& points) {
    // Needs at least one point, as the first is taken unchecked. Closing is left to the caller, so
    // a test can look at the path before and after.
    path.MoveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.LineTo(points[i]);
}

Lines Emitted(TImportPath& path) {
    // A new sink for each call, so the lines cover this one emission even when a path is emitted
    // repeatedly.
    LoggingSink sink;
    path.Emit(sink);
    return sink.calls;
}

struct EmitCase {
    const char* name;
    std::function<void(TImportPath&)> build;  // ends before ClosePath
    bool closed;
    // TurnCount after closing: 1 for anticlockwise, -1 for clockwise, 0 when no turn is counted.
    std::int32_t turns;
    Lines emitted;  // after ClosePath and SetDirection(0, 0)
};

// The last point repeats the first, which is what lets ClosePath close the path.
const std::vector<RFixedPoint> kCounterClockwise = {ImportPoint(0, 0), ImportPoint(10, 0), ImportPoint(10, 10),
                                                    ImportPoint(0, 10), ImportPoint(0, 0)};
const std::vector<RFixedPoint> kClockwise = {ImportPoint(0, 0), ImportPoint(0, 10), ImportPoint(10, 10),
                                             ImportPoint(10, 0), ImportPoint(0, 0)};

TEST(ImportPathTest, WhatTheSinkReceives) {
    // SetDirection(false, false) asks for anticlockwise. A closed clockwise path is therefore sent
    // backwards and yields the same lines as its anticlockwise twin, while open paths keep the
    // order they were built in, whatever their turn count.
    const EmitCase cases[] = {
        {"anticlockwise square, forwards",
         [](TImportPath& p) { ImportPolygon(p, kCounterClockwise); },
         true,
         1,
         {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 10", "LineTo 0 10", "LineTo 0 0", "EndPath"}},
        {"clockwise square, backwards",
         [](TImportPath& p) { ImportPolygon(p, kClockwise); },
         true,
         -1,
         {"MoveTo 0 0", "LineTo 10 0", "LineTo 10 10", "LineTo 0 10", "LineTo 0 0", "EndPath"}},
        {"a square 1 raw unit short stays open",
         [](TImportPath& p) {
             // One raw unit is 1/65536, printed as 1.52588e-05. Closing compares exactly, so even
             // this gap leaves the path open, and its turn of -1 then reverses nothing.
             ImportPolygon(p, {ImportPoint(0, 0), ImportPoint(0, 10), ImportPoint(10, 10), ImportPoint(10, 0),
                               RawPoint(0, 1)});
         },
         false,
         -1,
         {"MoveTo 0 0", "LineTo 0 10", "LineTo 10 10", "LineTo 10 0", "LineTo 0 1.52588e-05", "EndPath"}},
        {"a lone point", [](TImportPath& p) { p.MoveTo(ImportPoint(5, 6)); }, false, 0, {"MoveTo 5 6", "EndPath"}},
        {"a closed cubic reversed by its orientation",
         [](TImportPath& p) {
             // Reversed, the curve runs from (10, 10) to (0, 10), so its two controls must change
             // places as well as its ends.
             p.MoveTo(ImportPoint(0, 0));
             p.LineTo(ImportPoint(0, 10));
             p.CurveTo(ImportPoint(4, 14), ImportPoint(10, 14), ImportPoint(10, 10));
             p.LineTo(ImportPoint(0, 0));
         },
         true,
         -1,
         {"MoveTo 0 0", "LineTo 10 10", "CurveTo 10 14, 4 14, 0 10", "LineTo 0 0", "EndPath"}},
        {"every side below 33 raw units: no turn, forwards",
         [](TImportPath& p) {
             // 32 raw units print as 0.000488281. The square runs clockwise, but sides this short
             // count no turn, so there is no orientation to reverse.
             ImportPolygon(p, {RawPoint(0, 0), RawPoint(0, 32), RawPoint(32, 32), RawPoint(32, 0), RawPoint(0, 0)});
         },
         true,
         0,
         {"MoveTo 0 0", "LineTo 0 0.000488281", "LineTo 0.000488281 0.000488281", "LineTo 0.000488281 0",
          "LineTo 0 0", "EndPath"}},
        {"an open path after the reversed flag was set runs forwards",
         [](TImportPath& p) {
             p.SetReversed(true);  // as the reader leaves it after a compound path
             ImportPolygon(p, {ImportPoint(0, 0), ImportPoint(0, 10), ImportPoint(10, 10)});
         },
         false,
         0,
         {"MoveTo 0 0", "LineTo 0 10", "LineTo 10 10", "EndPath"}},
        {"corners at ±32,767: anticlockwise, forwards",
         [](TImportPath& p) {
             // Each side is 65,534 long, more than a signed 16.16 value can hold. The turn must
             // still come out as 1, so it cannot rest on a coordinate difference that wrapped.
             ImportPolygon(p, {ImportPoint(-32767, -32767), ImportPoint(32767, -32767), ImportPoint(32767, 32767),
                               ImportPoint(-32767, 32767), ImportPoint(-32767, -32767)});
         },
         true,
         1,
         {"MoveTo -32767 -32767", "LineTo 32767 -32767", "LineTo 32767 32767", "LineTo -32767 32767",
          "LineTo -32767 -32767", "EndPath"}},
        {"corners at ±32,767: clockwise, backwards",
         [](TImportPath& p) {
             // The same extent the other way round: a wrapped difference could flip the sign and
             // lose the reversal.
             ImportPolygon(p, {ImportPoint(-32767, -32767), ImportPoint(-32767, 32767), ImportPoint(32767, 32767),
                               ImportPoint(32767, -32767), ImportPoint(-32767, -32767)});
         },
         true,
         -1,
         {"MoveTo -32767 -32767", "LineTo 32767 -32767", "LineTo 32767 32767", "LineTo -32767 32767",
          "LineTo -32767 -32767", "EndPath"}},
    };
    for (const EmitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken outside the inner scope, so the path's destructor has run before the count is
        // compared.
        const std::uint64_t before = BlocksInUse();
        {
            TImportPath path;
            c.build(path);
            path.ClosePath();
            EXPECT_EQ(path.IsClosed(), c.closed);
            EXPECT_EQ(CheckImportPath(path), "");
            // Read before SetDirection, so it describes the path as built.
            EXPECT_EQ(path.TurnCount(), c.turns);
            path.SetDirection(false, false);
            EXPECT_EQ(Emitted(path), c.emitted);
            path.Clear();
            EXPECT_EQ(Emitted(path), Lines());  // an empty path emits nothing
        }
        // Clear has already freed the nodes, so the destructor must find nothing left to free.
        EXPECT_EQ(BlocksInUse(), before);
    }
}

TEST(ImportPathTest, DirectionWantedAndAppliedInPlace) {
    TImportPath path;
    ImportPolygon(path, kCounterClockwise);
    path.ClosePath();
    path.SetDirection(true, false);  // anticlockwise and reversal wanted
    // Without applying, only the flag changes: the segments keep their order and Emit walks them
    // backwards.
    EXPECT_TRUE(path.IsReversed());
    const Lines backwards = Emitted(path);
    EXPECT_EQ(backwards, (Lines{"MoveTo 0 0", "LineTo 0 10", "LineTo 10 10", "LineTo 10 0", "LineTo 0 0", "EndPath"}));

    // Applied now, the segments turn round and the flag is cleared.
    path.SetDirection(true, true);
    EXPECT_FALSE(path.IsReversed());
    // The flag was already set by the call before, yet the output stays the same: the direction is
    // worked out from the path, not toggled, and moving the reversal from flag to segments is
    // invisible to a sink.
    EXPECT_EQ(Emitted(path), backwards);
    // The stored segments themselves now run clockwise, so the sign has changed from 1.
    EXPECT_EQ(path.TurnCount(), -1);
    EXPECT_EQ(CheckImportPath(path), "");

    // An open path reversed in place keeps its first node on its first segment.
    ImportPolygon(path, {ImportPoint(0, 0), ImportPoint(5, 0), ImportPoint(5, 5)});
    path.ClosePath();
    // Asking for reversal turns an open path round too, unlike (false, false), which leaves one as
    // built.
    path.SetDirection(true, true);
    EXPECT_EQ(Emitted(path), (Lines{"MoveTo 5 5", "LineTo 5 0", "LineTo 0 0", "EndPath"}));
    EXPECT_EQ(path.FirstNode()->Point(), ImportPoint(5, 5));
    EXPECT_EQ(CheckImportPath(path), "");
}

TEST(ImportPathTest, ClosingNeedsTheFirstPointExactly) {
    TImportPath path;
    ImportPolygon(path, kCounterClockwise);
    // Segments are numbered from 1. Closing replaces this node, so the pointer is kept only to
    // compare addresses and must not be followed afterwards.
    TImportNode* firstStart = path.SegmentAt(1)->Start();
    path.ClosePath();
    ASSERT_TRUE(path.IsClosed());
    // The last end node took the first start node's place.
    EXPECT_EQ(path.SegmentAt(1)->Start(), path.SegmentAt(4)->End());
    EXPECT_NE(path.SegmentAt(1)->Start(), firstStart);
    // Only an open path has a first and a current node of its own; once closed, both are null.
    EXPECT_EQ(path.FirstNode(), nullptr);
    EXPECT_EQ(path.CurrentNode(), nullptr);
    path.ClosePath();  // a second close changes nothing
    EXPECT_EQ(CheckImportPath(path), "");
    // Closing shares a node instead of adding a segment, so the five points still make four.
    EXPECT_EQ(path.SegmentCount(), 4);

    // z counts too.
    ImportPolygon(path, {ImportPoint(0, 0), ImportPoint(3, 0), ImportPoint(0, 0)});
    // x and y match the first point, so z alone keeps this path open.
    path.CurrentNode()->z = RFixed(1);
    path.ClosePath();
    EXPECT_FALSE(path.IsClosed());

    // MoveTo opens the path again.
    ImportPolygon(path, kCounterClockwise);
    path.ClosePath();
    path.MoveTo(ImportPoint(1, 1));
    EXPECT_FALSE(path.IsClosed());
}

TEST(ImportPathTest, AnOpenPathGetsItsEndHandles) {
    TImportPath path;
    path.MoveTo(ImportPoint(0, 0));
    path.CurveTo(ImportPoint(10, 5), ImportPoint(20, 5), ImportPoint(30, 0));
    path.CurveTo(ImportPoint(40, -5), ImportPoint(50, -5), ImportPoint(60, 0));
    path.ClosePath();
    ASSERT_FALSE(path.IsClosed());
    ASSERT_NE(path.StartHandle(), nullptr);
    ASSERT_NE(path.EndHandle(), nullptr);
    // The handle mirrors the nearest control through the end node: 2·(0, 0) - (10, 5) = (-10, -5).
    // At the other end, 2·(60, 0) - (50, -5) = (70, 5).
    EXPECT_EQ(path.StartHandle()->Point(), ImportPoint(-10, -5));
    EXPECT_EQ(path.EndHandle()->Point(), ImportPoint(70, 5));
    // The mapped point is already set here, though a new node's stays at zero until it is
    // refreshed.
    EXPECT_EQ(path.EndHandle()->MappedPoint(), ImportPoint(70, 5));
    EXPECT_EQ(CheckImportPath(path), "");

    // Lines offer no control: the handles stay on the end nodes, as copies.
    ImportPolygon(path, {ImportPoint(0, 0), ImportPoint(10, 0), ImportPoint(10, 10)});
    path.ClosePath();
    EXPECT_EQ(path.StartHandle()->Point(), ImportPoint(0, 0));
    EXPECT_EQ(path.EndHandle()->Point(), ImportPoint(10, 10));
    // Separate nodes at the same place: sharing the end node would have it visited, and freed,
    // twice.
    EXPECT_NE(path.StartHandle(), path.FirstNode());
    EXPECT_NE(path.EndHandle(), path.SegmentAt(2)->End());

    // A lone point keeps both handles on itself.
    path.MoveTo(ImportPoint(3, 4));
    path.ClosePath();
    EXPECT_EQ(path.StartHandle()->Point(), ImportPoint(3, 4));
    EXPECT_EQ(path.EndHandle()->Point(), ImportPoint(3, 4));
    EXPECT_EQ(CheckImportPath(path), "");
}

TEST(ImportPathTest, ClearKeepsTheStyleAndFlagsAndFreesEveryNode) {
    struct Kind {
        const char* name;
        std::function<void(TImportPath&)> build;
        std::int32_t nodes;  // that ForEachNode visits
    };
    // Closed: four corners, the repeated point being shared. Open with curves: three points, two
    // controls and two handles make 7. Closed with a curve: one shared point and two controls.
    // Lone point: the node and its two handles. A path never begun gets no handles from ClosePath.
    const Kind kinds[] = {
        {"closed", [](TImportPath& p) { ImportPolygon(p, kCounterClockwise); }, 4},
        {"open with curves",
         [](TImportPath& p) {
             p.MoveTo(ImportPoint(0, 0));
             p.CurveTo(ImportPoint(1, 2), ImportPoint(3, 4), ImportPoint(5, 6));
             p.LineTo(ImportPoint(9, 9));
         },
         7},
        {"closed with a curve",
         [](TImportPath& p) {
             p.MoveTo(ImportPoint(0, 0));
             p.CurveTo(ImportPoint(1, 2), ImportPoint(3, 4), ImportPoint(0, 0));
         },
         3},
        {"lone point", [](TImportPath& p) { p.MoveTo(ImportPoint(1, 1)); }, 3},
        {"never begun", [](TImportPath&) {}, 0},
    };
    TPaintStyle style;
    style.hasFill = 1;
    style.strokeWidth = gFixedOne;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::uint64_t before = BlocksInUse();
        {
            TImportPath path;
            path.SetPaintStyle(style);
            k.build(path);
            path.ClosePath();
            std::int32_t visited = 0;
            // The callback takes no captures, so the counter travels through the data pointer.
            path.ForEachNode([](TImportNode*, void* data) { ++*static_cast<std::int32_t*>(data); }, &visited);
            EXPECT_EQ(visited, k.nodes);
            // Clear leaves the closed flag as it was, so its value is noted now to compare
            // afterwards.
            const bool closed = path.IsClosed();
            path.SetReversed(true);
            path.Clear();
            path.Clear();  // on an empty path
            EXPECT_EQ(path.SegmentCount(), 0);
            EXPECT_EQ(Emitted(path), Lines());
            TPaintStyle kept;
            path.GetPaintStyle(kept);
            EXPECT_EQ(kept.hasFill, 1);
            EXPECT_EQ(kept.strokeWidth, gFixedOne);
            EXPECT_TRUE(path.IsReversed());
            EXPECT_EQ(path.IsClosed(), closed);
            // Rebuilding on the cleared path shows that it can be used again, and leaves the
            // destructor real nodes to free.
            k.build(path);  // built again, freed by the destructor
            path.ClosePath();
        }
        EXPECT_EQ(BlocksInUse(), before);
    }
}

TEST(ImportPathTest, AFailedAllocationKeepsTheSegmentsBefore) {
    // Each round lets one more allocation through before one fails, so every allocation made by
    // the two calls fails once. The loop ends with the first round in which nothing fails.
    for (std::uint64_t skip = 0;; ++skip) {
        SCOPED_TRACE(skip);
        const std::uint64_t before = BlocksInUse();  // after the trace, whose first use takes a block for good
        bool failed = false;
        {
            TImportPath path;
            ImportPolygon(path, {ImportPoint(0, 0), ImportPoint(1, 0), ImportPoint(1, 1)});
            // Remembered to check that a failed curve does not move the current node.
            TImportNode* current = path.CurrentNode();
            MemTestFailAllocations(skip, 1);
            const auto raised = RaisedBy([&] {
                path.CurveTo(ImportPoint(2, 2), ImportPoint(3, 3), ImportPoint(4, 4));
                path.LineTo(ImportPoint(5, 5));
            });
            // Lifted before the checks below, which may allocate themselves.
            MemTestClearAllocationFailures();
            failed = raised.has_value();
            if (failed) {
                EXPECT_EQ(*raised, kErrNoMemory);
                EXPECT_EQ(CheckImportPath(path), "");
                // 2 when the curve failed, 3 when the curve was added and the line failed; a
                // half-built segment is never counted.
                EXPECT_TRUE(path.SegmentCount() == 2 || path.SegmentCount() == 3);
                if (path.SegmentCount() == 2) {
                    EXPECT_EQ(path.CurrentNode(), current);
                }
                // The path goes on from where it stood.
                path.LineTo(ImportPoint(0, 0));
                // The line back to (0, 0) lets the path close, so the first node must have
                // survived the failure as well.
                path.ClosePath();
                EXPECT_TRUE(path.IsClosed());
                EXPECT_EQ(CheckImportPath(path), "");
            } else {
                EXPECT_EQ(path.SegmentCount(), 4);
            }
        }
        EXPECT_EQ(BlocksInUse(), before);
        // Left only after the block count is checked, so the round without a failure is covered
        // too.
        if (!failed) break;
    }
}

TEST(ImportPathTest, HostileInputEmitsADefinedSequence) {
    const std::uint64_t before = BlocksInUse();
    {
        TImportPath path;
        // Thousands of coincident points close on the first and count no turn.
        path.MoveTo(ImportPoint(1, 1));
        for (int i = 0; i < 5000; ++i) path.LineTo(ImportPoint(1, 1));
        path.ClosePath();
        EXPECT_TRUE(path.IsClosed());
        EXPECT_EQ(path.TurnCount(), 0);
        path.SetDirection(false, false);
        const Lines lines = Emitted(path);
        ASSERT_EQ(lines.size(), 5002u);
        EXPECT_EQ(lines.front(), "MoveTo 1 1");
        EXPECT_EQ(lines[4000], "LineTo 1 1");
        EXPECT_EQ(lines.back(), "EndPath");
        EXPECT_EQ(CheckImportPath(path), "");

        // A line or curve with no current node begins a path at its end.
        path.Clear();
        path.LineTo(ImportPoint(2, 3));
        EXPECT_EQ(Emitted(path), (Lines{"MoveTo 2 3", "EndPath"}));
        // Closing takes the current node away, so the curve that follows starts a new path at (7,
        // 8) and its two controls are dropped.
        path.ClosePath();
        path.CurveTo(ImportPoint(0, 0), ImportPoint(1, 1), ImportPoint(7, 8));
        EXPECT_EQ(Emitted(path), (Lines{"MoveTo 7 8", "EndPath"}));

        // A one-segment path back on its start closes on one shared node.
        path.MoveTo(ImportPoint(4, 4));
        path.CurveTo(ImportPoint(8, 8), ImportPoint(0, 8), ImportPoint(4, 4));
        path.ClosePath();
        EXPECT_TRUE(path.IsClosed());
        // Start and end are one node here, so freeing the path must count it once; the block count
        // at the end would show otherwise.
        EXPECT_EQ(path.SegmentAt(1)->Start(), path.SegmentAt(1)->End());
        path.SetDirection(false, false);
        EXPECT_EQ(Emitted(path), (Lines{"MoveTo 4 4", "CurveTo 8 8, 0 8, 4 4", "EndPath"}));
    }
    EXPECT_EQ(BlocksInUse(), before);
}

// A shape whose bounds are the origin.
struct ImportFixedBoundsShape : TImportShape {
    // Marks the bounds valid along with filling them, so the tests can see an invalidation clear
    // the flag.
    void ComputeBounds() override {
        bounds_.Add(ImportPoint(0, 0));
        boundsValid_ = 1;
    }
};

TEST(ImportPathTest, TheShapeBoundsAreCachedAndIncludeTheirEdges) {
    TImportPath path;
    EXPECT_EQ(path.GetTransform().hasTransform, 0);
    TImportBounds fresh;
    // Empty bounds are inverted, the minimum at the largest value and the maximum at the smallest,
    // so the first point added sets both.
    EXPECT_EQ(fresh.xMin, gFixedMax);
    EXPECT_EQ(fresh.xMax, gFixedMin);
    EXPECT_TRUE(fresh.IsEmpty());
    EXPECT_FALSE(path.BoundsValid());
    EXPECT_FALSE(path.ContainsPoint(ImportPoint(0, 0)));  // empty path, empty bounds

    path.MoveTo(ImportPoint(-2, 1));
    path.CurveTo(ImportPoint(0, 9), ImportPoint(6, 9), ImportPoint(8, 1));
    const TImportBounds& box = path.Bounds();
    EXPECT_TRUE(path.BoundsValid());
    EXPECT_EQ(box.xMin, DoubleToFixed(-2));
    EXPECT_EQ(box.xMax, DoubleToFixed(8));
    EXPECT_EQ(box.yMin, DoubleToFixed(1));
    // The box is that of the control points: yMax is 9 from the controls, though the curve itself
    // rises only to 1 + 0.75·8 = 7.
    EXPECT_EQ(box.yMax, DoubleToFixed(9));
    EXPECT_TRUE(path.ContainsPoint(ImportPoint(-2, 9)));  // a corner
    EXPECT_TRUE(path.ContainsPoint(ImportPoint(3, 5)));
    // One raw unit past the right edge is already outside, while the corner above is inside.
    EXPECT_FALSE(path.ContainsPoint(RawPoint(DoubleToFixed(8).value + 1, DoubleToFixed(5).value)));

    // Building invalidates; a valid owner is invalidated with its part.
    ImportFixedBoundsShape owner;
    // Makes the owner valid first, as an owner without valid bounds would show no change below.
    owner.Bounds();
    path.SetOwner(&owner);
    path.LineTo(ImportPoint(20, 20));
    EXPECT_FALSE(path.BoundsValid());
    EXPECT_FALSE(owner.BoundsValid());
    // Asking again computes the box afresh, now with the added point.
    EXPECT_EQ(path.Bounds().xMax, DoubleToFixed(20));
}

TEST(ImportPathTest, TheBaseRaisesWhatItDoesNotGive) {
    // The base can be created directly: its operations raise at run time instead of being pure
    // virtual.
    TImportShape shape;
    TPaintStyle style;
    LoggingSink sink;
    EXPECT_EQ(RaisedBy([&] { shape.Emit(sink); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.ForEachNode(nullptr, nullptr); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.GetPaintStyle(style); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.SetPaintStyle(style); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.SegmentCount(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.SetDirection(false, false); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.Reserved4(); }), kErrAbstractCall);
    EXPECT_EQ(RaisedBy([&] { shape.ComputeBounds(); }), kErrAbstractCall);
    // Raises because bounds that are not valid lead to ComputeBounds, which the base does not
    // provide.
    EXPECT_EQ(RaisedBy([&] { shape.Bounds(); }), kErrAbstractCall);
    EXPECT_FALSE(shape.Reserved1());
    EXPECT_FALSE(shape.Reserved2(7));
    EXPECT_EQ(shape.Reserved3(7), 0);
    TImportPath path;
    EXPECT_EQ(path.Reserved4(), 1);

    // Invalidating a part reaches an owner only while the owner is valid.
    ImportFixedBoundsShape outer, inner;
    ImportFixedBoundsShape part;
    // Builds a chain of part, inner and outer, where an invalidation climbs one owner at a time.
    part.SetOwner(&inner);
    inner.SetOwner(&outer);
    outer.Bounds();
    part.Invalidate();  // inner is not valid: outer keeps its bounds
    EXPECT_TRUE(outer.BoundsValid());
    // With inner valid the climb no longer stops there. The part's own bounds were never computed,
    // so only the owner's state decides.
    inner.Bounds();
    part.Invalidate();
    EXPECT_FALSE(inner.BoundsValid());
    EXPECT_FALSE(outer.BoundsValid());
}

TEST(ImportPathTest, NodesRefreshThroughTheirMapper) {
    struct Doubling : TNodeMapper {
        // Starts at -1 so that the 0 checked below must have come from Refresh.
        std::intptr_t parameter = -1;
        void Map(const TImportNode& node, RFixedPoint& mapped, std::intptr_t p) override {
            parameter = p;
            mapped = RFixedPoint(node.x + node.x, node.y + node.y);
        }
    };
    TImportNode node(ImportPoint(3, 4));
    EXPECT_EQ(node.MappedPoint(), RFixedPoint());  // 0 until refreshed
    node.Refresh();
    // Without a mapper, Refresh simply takes over the node's own point.
    EXPECT_EQ(node.MappedPoint(), ImportPoint(3, 4));

    Doubling mapper;
    node.mapper = &mapper;
    node.selected = 1;
    // Has no part in the mapped point, which has only x and y; it is set for the copy check below.
    node.z = RFixed(9);
    node.Refresh();
    EXPECT_EQ(node.MappedPoint(), ImportPoint(6, 8));
    EXPECT_EQ(mapper.parameter, 0);

    const TImportNode copy = node;  // all seven fields
    EXPECT_EQ(copy.Vector(), node.Vector());
    EXPECT_EQ(copy.selected, 1);
    // The mapped point is copied as it stands, with no refresh, and the copy points at the same
    // mapper.
    EXPECT_EQ(copy.MappedPoint(), ImportPoint(6, 8));
    EXPECT_EQ(copy.mapper, &mapper);
}

}  // namespace
