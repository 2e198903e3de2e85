// The ring operation of the GDI sink's polygon clipper: two closed polygons
// ("rings") in, the parts of the first outside the second, the parts of the
// second outside the first and their common parts out, all as simple rings
// without holes.
//
// Everything is 16.16 fixed point in output units. Every decision (which side
// of an edge, which way a walk turns, whether a point is inside) is an exact
// integer cross product; only the crossing points themselves are rounded, and
// a crossing within 0.125 units of an existing node reuses that node.
//
// Working rings are oriented so that their signed area (y up) is not
// positive; every ring these operations deliver keeps that orientation.
// Failures: allocation raises -108 (also a crossing matrix above
// kMaxCrossingMatrixNodes nodes), a bridge that cannot be found raises -1;
// the polygon sets catch them where they have a fallback.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/fixed.h"

// One subpath in output coordinates, in the order it was delivered.
using GdiPolygon = std::vector<RFixedPoint>;
using GdiPolygonList = std::vector<GdiPolygon>;

struct PolyRing;

// The class of the segment from a node to its successor, against the other ring.
inline constexpr std::int32_t kSegmentUnclassified = 0;
inline constexpr std::int32_t kSegmentOutside = 1;
inline constexpr std::int32_t kSegmentAlong = 2;
inline constexpr std::int32_t kSegmentInside = 3;

struct PolyNode {
    std::uint32_t mark = 0;  // the node's number while a crossing matrix exists
    RFixedPoint point;
    PolyNode* next = nullptr;
    PolyNode* previous = nullptr;
    PolyNode* partner = nullptr;  // the node of the same crossing, on the other ring or this one
    PolyRing* owner = nullptr;
    std::int32_t segmentClass = kSegmentUnclassified;
};

// A doubly linked chain that wraps from last to first; no point repeated at
// the end. The ring owns its nodes.
struct PolyRing {
    PolyNode* first = nullptr;
    PolyNode* last = nullptr;

    PolyRing() = default;
    ~PolyRing();
    PolyRing(const PolyRing&) = delete;
    PolyRing& operator=(const PolyRing&) = delete;

    std::int32_t Count() const;
    // Appends a node with the point (owned by this ring).
    PolyNode* Append(RFixedPoint point);
    // A new node after the given one.
    PolyNode* InsertAfter(PolyNode* node, RFixedPoint point);
    // The successor and predecessor, wrapping.
    PolyNode* Next(const PolyNode* node) const { return node->next ? node->next : first; }
    PolyNode* Previous(const PolyNode* node) const { return node->previous ? node->previous : last; }
    // Swaps every node's next and previous and the ring's first and last.
    void Reverse();
    // A copy of the points only (no partners, classes or marks).
    std::unique_ptr<PolyRing> Copy() const;
};

using PolyRingList = std::vector<std::unique_ptr<PolyRing>>;

// The largest crossing matrix (nodes of both rings, a crossing counted once):
// 16,384 nodes take 32 MB of bits. Larger operations raise -108.
inline constexpr std::int64_t kMaxCrossingMatrixNodes = 16384;
// The most crossing passes InsertCrossings and CountSelfCrossings run: a pass
// that rounds a crossing can create another, and nothing else bounds them.
inline constexpr int kMaxCrossingPasses = 16;

// One bit per walked step between two numbered nodes.
class CrossingMatrix {
public:
    // (n² + 7) / 8 zeroed bytes, computed in 64 bits; raises -108 above the limit.
    explicit CrossingMatrix(std::int64_t nodes);
    static std::int64_t ByteSize(std::int64_t nodes) { return (nodes * nodes + 7) / 8; }
    bool IsMarked(const PolyNode* from, const PolyNode* to) const;
    void Mark(const PolyNode* from, const PolyNode* to);

private:
    std::uint64_t Bit(const PolyNode* from, const PolyNode* to) const {
        return static_cast<std::uint64_t>(from->mark) * static_cast<std::uint64_t>(nodes_) + to->mark;
    }
    std::int64_t nodes_;
    std::vector<std::uint8_t> bits_;
};

// One node per point, skipping a point equal to the previous one and a last
// point equal to the first; count receives the number of nodes.
std::unique_ptr<PolyRing> MakeRing(const GdiPolygon& polygon, std::int32_t* count = nullptr);
// The points with the first repeated at the end when the last differs.
GdiPolygon RingToPolygon(const PolyRing& ring);
// Whether the signed area (y up) is greater than 0.
bool RingIsPositive(const PolyRing& ring);
// Even-odd inside test along a ray in +x (axis 0) or +y (axis 1); a point
// equal to a vertex is inside.
bool RingContains(const PolyRing& ring, RFixedPoint point, int axis);

// Inserts the crossings of a and b into both rings as partner nodes; answers
// the number of crossings found over all passes.
std::int32_t InsertCrossings(PolyRing& a, PolyRing& b);
// Inserts the ring's crossings with itself (each twice, partners on the same
// ring); answers the number of new nodes.
std::int32_t CountSelfCrossings(PolyRing& ring);

// Appends to outside1 the rings of a outside b, to outside2 those of b outside
// a, to common the rings of both; a nil list discards its rings. a and b are
// not changed.
void CombineRings(const PolyRing& a, const PolyRing& b, PolyRingList* outside1, PolyRingList* outside2,
                  PolyRingList* common);
// Appends the outer ring minus the inner one as two rings cut along two
// bridges; both rings oriented. A known shared vertex (the pinch-point split)
// may be given as its two nodes, one on each ring. Raises -1 when no bridge
// can be found rather than losing the hole.
void CutHole(const PolyRing& outer, const PolyRing& inner, PolyRingList& out, const PolyNode* sharedOuter = nullptr,
             const PolyNode* sharedInner = nullptr);
// Splits a ring that crosses itself into simple rings (appended to out);
// false, with nothing appended, when it does not cross itself.
bool SimplifyRing(const PolyRing& ring, PolyRingList& out);
// Reverses a ring whose signed area is positive.
void OrientRing(PolyRing& ring);
