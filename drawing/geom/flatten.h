// Curve flattening: B-spline spans as Bezier pieces, the walk over a
// segment's nodes by point type, forward differencing of one piece, and the
// flattening of whole paths (in their own coordinates and to device pixels).
//
// Nodes are PathPoint arrays made of segments; a segment of c nodes ends with
// its closing node (type 9, a copy of its first node). Point types:
//   0, 1, 8, 13   line points (1: no line to the next point)
//   2, 14         Bezier anchor, followed by its controls (3, 4) and the end
//   5, 15         first vertex of an open B-spline run; 6 inner vertex;
//                 7 last inner vertex of an open run
//   10, 11        tangent arc start and second arc half (node lists only)
// Results come from the runtime heap (GeomArray) and belong to the caller;
// running out of memory gives an empty result, never a failure.
#pragma once

#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_transform.h"

// Point buffers grow to the next multiple of 32 above what they hold.
inline std::int32_t RoundUp32(std::int64_t n) { return static_cast<std::int32_t>((n / 32 + 1) * 32); }

// ---- Span conversion and splitting ----

// The Bezier piece of the uniform cubic B-spline span between p and q, with
// o before and r after them. Writes 4 points.
void BSplineSpanToBezier(FloatPoint o, FloatPoint p, FloatPoint q, FloatPoint r, FloatPoint* out);

// De Casteljau split at t: p (4 points) becomes the part on [0, t]; second
// (4 points, may be nil) receives the part on [t, 1].
void SplitBezier(FloatPoint* p, FloatPoint* second, double t);

// ---- Forward differencing of one piece ----

// The constants of one user of the forward differencing.
struct ForwardDifferencing {
    // The factor of the flatness estimate.
    double factor = 0.5625;
    // Zero tests of the straightness test: exact or fuzzy zero at 5e10.
    bool exactStraightTest = false;
    enum class ClosedTest : std::uint8_t { kBelow1e6, kFuzzy5e10, kExact };
    // When the piece's start and end coincide (then at least 2 steps).
    ClosedTest closedTest = ClosedTest::kBelow1e6;
    double tolerance = 0.1;
    // At most 256.
    int stepLimit = 256;
    // Compare the estimate with the tolerance in single precision.
    bool singlePrecisionTolerance = false;
    // Also find the coarse points (the stride of points that a flattening for
    // 48 times the tolerance keeps).
    bool coarsePoints = false;
};

constexpr int kMaxPieceSteps = 256;

// The constants of FlattenPath and FlattenSplinePoints for a tolerance.
ForwardDifferencing PathFlattening(double tolerance);
ForwardDifferencing SplinePointsFlattening(double tolerance);
// Device flattening: 45/56, exact tests, 1 pixel, 256 steps.
ForwardDifferencing DeviceFlattening();
// Dashing: 0.5625, tolerance 0.1 in single precision, 128 steps.
ForwardDifferencing DashFlattening();
// Stroke outlines: 0.5625, fuzzy straightness tests, the given tolerance,
// 128 steps.
ForwardDifferencing OutlineFlattening(double tolerance);

// Flattens B0..B3 into n points (a power of two, 1 to the step limit, or 2
// for a closed piece): B0 first, B3 not included. out needs room for
// kMaxPieceSteps points. When stride is given it receives the coarse stride:
// points whose index is not a multiple of it may be dropped. Answers n.
int FlattenPiece(const FloatPoint* b, const ForwardDifferencing& k, FloatPoint* out, int* stride = nullptr);

// ---- The node walk ----

// One thing that a node of a segment yields.
struct NodeWalkItem {
    enum class Kind : std::uint8_t { kNothing, kLinePoint, kPiece };
    Kind kind = Kind::kNothing;
    // Relative index of the node that yielded it (the line point itself).
    std::int32_t node = 0;
    // Where the walk goes on.
    std::int32_t next = 0;
    FloatPoint piece[4];
    // The piece starts at the segment's last real node.
    bool last = false;
    // The second piece of a two-piece tangent arc (yielded by a type-11 node).
    bool arcSecond = false;
    // A type-10 node whose arc is a straight line (2) or could not be made
    // (0); otherwise -1.
    std::int32_t arcNodes = -1;
};

// Walks the c nodes of one segment in order. Single use.
class SegmentWalk {
public:
    SegmentWalk(const PathPoint* nodes, std::int32_t count) : nodes_(nodes), count_(count) {}

    // The next item; false past the end.
    bool Next(NodeWalkItem& item);
    // Makes the walk go on at relative index i instead.
    void ContinueAt(std::int32_t i) { i_ = i; }

private:
    const PathPoint& At(std::int32_t i) const { return nodes_[i]; }
    FloatPoint Point(std::int32_t i) const { return FloatPoint{nodes_[i].x, nodes_[i].y}; }

    const PathPoint* nodes_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t i_ = 0;
    // The second piece of the last two-piece arc.
    FloatPoint arcSecond_[4];
    bool haveArcSecond_ = false;
};

// True when no segment holds a node other than types 0 and 1 before its
// closing node: the nodes are a polyline already.
bool IsPlainPolyline(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                     const PathPoint* nodes);

// The node count of segment s (the node count itself for one segment), cut
// so that the segments stay within the node count.
struct SegmentSpan {
    std::int32_t start = 0;
    std::int32_t count = 0;
};
// Calls f(span) for each segment.
template <class F>
void ForEachSegment(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount, F&& f) {
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < segmentCount; ++s) {
        std::int32_t c = segmentCount == 1 || !segmentCounts ? nodeCount : segmentCounts[s];
        if (c < 0) c = 0;
        if (c > nodeCount - start) c = nodeCount - start;
        f(s, SegmentSpan{start, c});
        start += c;
    }
}

// ---- Flattening in the path's own coordinates ----

struct FlatPath {
    // The flattened nodes (count of them in use; the array holds spare room).
    GeomArray<PathPoint> nodes;
    // -1: the path is a polyline already (no arrays); 0: nothing (also when
    // memory ran out).
    std::int32_t count = 0;
    // Output nodes per segment; only with more than one segment.
    GeomArray<std::int32_t> segmentCounts;
};

// Flags of the output: a copied node keeps its flags; the first point of a
// piece has the start node's flags with the joint bits cleared and 0x10 set
// at a smooth joint; other points inside a piece 8 (0x48 when they may be
// dropped); the end point after a segment's last piece 9.
FlatPath FlattenPath(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                     const PathPoint* nodes, double tolerance);

// Kind 3: Bezier pieces as 3k + 1 points (index n stands for point 0, so a
// closed chain may leave out its repeated first point; at least 4 points).
// Kind 4: the control polygon of a uniform cubic B-spline (at least 2). The
// result runs from the first piece's start to the last piece's end. Empty
// for fewer points, another kind, or a result above 65,535 points.
struct FlatSplinePoints {
    GeomArray<FloatPoint> points;
    std::uint16_t count = 0;
};
FlatSplinePoints FlattenSplinePoints(int kind, std::int32_t pointCount, const FloatPoint* points, bool closed,
                                     double tolerance);

// The remembered tolerance of the feedback drawing of single pieces (0.1 at
// start): a positive tolerance replaces it; answers the tolerance to use.
extern double gSplineTolerance;
double UseSplineTolerance(double tolerance);

// ---- Flattening to device pixels ----

struct DeviceFlatPath {
    GeomArray<DevicePoint> points;
    GeomArray<std::uint8_t> flags;
    // Points per segment (also for one segment).
    GeomArray<std::int32_t> segmentCounts;
    // 0: nothing (the arrays empty).
    std::int32_t count = 0;
    // Of every segment's points before the clip reduction.
    DeviceRect bounds;  // inclusive
};

// Maps the nodes through the transform and the view (which become current)
// and flattens the curves to 1 pixel. Line points are rounded (CurrentToDevice),
// curve points truncated toward zero; every point lies within
// kDeviceCoordinateLimit. With a clip rectangle, it grows by the margin before
// each segment, and the points of closed outlines lying beyond its sides are
// thinned to the first and last of each outside run.
DeviceFlatPath FlattenPathToDevice(std::int32_t segmentCount, const std::int32_t* segmentCounts,
                                   std::int32_t nodeCount, const PathPoint* nodes, std::int32_t margin,
                                   const ViewTransform& view, const TransformHandle& transform, DeviceRect* clip);
