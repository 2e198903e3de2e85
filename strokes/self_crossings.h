// Splitting a subpath at its self-crossings, for strokes whose art keeps its
// direction in the drawing: every place where the subpath crosses itself
// becomes a node, so that the spine builder can treat it as a point where the
// direction does not change and the art's pieces meet there.
//
// Recipe: SplitAtSelfCrossings(splitter, nodes, count) on nodes in Bezier
// normal form (NodesToBeziers). Straight stretches get plain nodes of type 13
// at their crossings; cubics are cut and their new pieces start with type 14
// (controls 3 and 4). An existing node that lies on a crossing is marked
// instead: 141 (13 with the tag bit) for a plain node, 142 for a cubic start.
// A subpath without crossings comes back unchanged. The crossing where two
// neighbouring elements meet (also the first and the last element of a
// closed subpath) is their shared node, not a crossing.
//
// The other routines are the splitter's node-array services, open for tests.
#pragma once

#include <cstdint>
#include <optional>

#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/xidgeom.h"

// Flags of the nodes the splitter writes.
namespace crossingnode {
constexpr std::uint8_t kOnStretch = 13;
constexpr std::uint8_t kPieceStart = 14;
constexpr std::uint8_t kMarkedPlain = 13 | PathPoint::kTagged;
constexpr std::uint8_t kMarkedCubic = 14 | PathPoint::kTagged;
}  // namespace crossingnode

// Nodes the splitter may insert into one subpath of n nodes: 64 n + 1,024.
// Far above what real crossings need (at most 9 per pair of elements, 3 nodes
// each, and each pair only once); past it further crossings are left alone,
// so that no input (NaN, curves lying on each other) can make the walk grow
// without end.
std::int32_t CrossingInsertLimit(std::int32_t n);

struct SelfCrossingSplitter {
    // The node array; its size is the capacity.
    std::int32_t nodeCount = 0;
    GeomArray<PathPoint> nodes;
    // The crossings found on the current element, in ascending parameter
    // order: point (type 13 or 14) and parameter along the element.
    GeomArray<PathPoint> crossingPoints;
    GeomArray<double> crossingParams;
    std::int32_t crossingCount = 0;
    // Nodes inserted so far, against CrossingInsertLimit.
    std::int32_t inserted = 0;
    std::int32_t insertLimit = 0;

    std::int32_t NodeCapacity() const { return static_cast<std::int32_t>(nodes.Size()); }
    std::int32_t CrossingCapacity() const { return static_cast<std::int32_t>(crossingParams.Size()); }
};

// Rewrites nodes and count in place (the array may move and grow). Raises
// -108 when the array cannot grow.
void SplitAtSelfCrossings(SelfCrossingSplitter& splitter, GeomArray<PathPoint>& nodes, std::int32_t& count);

// Inserts a crossing at parameter t after those of equal parameter. A point
// equal (2^-18 in both coordinates) to the entry before or after its place at
// about the same parameter (2^-11) is the same crossing found twice and is
// skipped: answers 0. Otherwise answers the new count. The lists grow by 10;
// -108 when they cannot.
std::int32_t AddCrossing(SelfCrossingSplitter& splitter, float x, float y, std::uint8_t flags, double t);
// Inserts a node before index (0 <= index <= count), growing the array by 10
// (-108 when it cannot); answers the new count.
std::int32_t InsertNode(SelfCrossingSplitter& splitter, float x, float y, std::uint8_t flags, std::int32_t index);
// Puts the pieces of the later cubic (nodes at later .. later + 3, cut at its
// crossings with the current element) into the node array: each further
// piece a type-14 start and its controls 3 and 4, inserted before the cubic's
// end node. A crossing on the cubic's start or end node marks that node and
// snaps the current element's pieces onto it; a piece between two crossings
// at one point is left out. Answers the number of nodes inserted.
std::int32_t InsertCrossingPieces(SelfCrossingSplitter& splitter, BezierPieces& pieces,
                                  const BezierCrossings& crossings, std::int32_t later);
// Moves the end of piece k and the start of piece k + 1 of the current
// element's pieces onto p; their neighbouring control points move by the same
// offset. k must be below pieces.count - 1.
void SnapCrossingPieces(BezierPieces& pieces, std::int32_t k, FloatPoint p);
