// The clipper's planar graph: pools, building the edge chains from the
// operands, the crossings of edge pairs and the cuts at them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "strokes/weiler_clipper.h"

namespace {

// Turns the operand outlines into one planar graph and cuts its edges where they cross. Each path
// segment becomes a closed chain of line and cubic edges; edge pairs are then intersected, and the
// crossings are applied by splitting edges at shared vertices before Classify runs. Vertices and
// edges live in two pools and name each other by index: a vertex lists (edge, end) entries, and
// the edge's start or end field mirrors them, so both sides must change together. EnsurePools has
// to succeed before the graph is built, because the building code uses the pools unchecked.
bool IsZero14(double v) { return IsFuzzyZero(v, gFuzzy5e14); }
bool IsZero12(double v) { return IsFuzzyZero(v, gFuzzy5e12); }
bool IsZero10(double v) { return IsFuzzyZero(v, gFuzzy5e10); }
bool IsEndParameter(double t) { return IsZero12(t) || IsZero12(t - 1.0); }

// The sum is formed in double and narrowed once; t = 0 gives a and t = 1 gives b without drift.
FloatPoint WeightedLerp(FloatPoint a, FloatPoint b, double t) {
    return FloatPoint{static_cast<float>(a.x * (1.0 - t) + b.x * t), static_cast<float>(a.y * (1.0 - t) + b.y * t)};
}

}  // namespace

// Each axis is tested by itself, in double, so the tolerance is a square around a point and not a
// circle.
bool ClipPointsEqual(FloatPoint a, FloatPoint b) {
    return IsZero14(double{a.x} - b.x) && IsZero14(double{a.y} - b.y);
}

// ---- Edges ----

void ClipEdge::Points(const ClipVertexPool& vertices, FloatPoint out[4]) const {
    // A line repeats its ends as its controls, so a caller that takes a box over all four points
    // needs no case for the kind. Both ends must already be attached to vertices.
    out[0] = vertices.Position(start);
    out[3] = vertices.Position(end);
    out[1] = kind == clipkind::kCubic ? c1 : out[0];
    out[2] = kind == clipkind::kCubic ? c2 : out[3];
}

FloatPoint ClipEdge::MidPoint(const ClipVertexPool& vertices) const {
    FloatPoint p[4];
    Points(vertices, p);
    if (kind == clipkind::kCubic) return bezierpoint(p, 0.5);
    return FloatPoint{(p[0].x + p[3].x) * 0.5f, (p[0].y + p[3].y) * 0.5f};
}

// The position is computed on the first edge alone. The second edge passes through it only as
// closely as tb is exact, so both edges must later be cut at one vertex rather than each at its
// own point.
void ClipCrossing::Set(const ClipEdgePool& edges, const ClipVertexPool& vertices, std::uint32_t e1, std::uint32_t e2,
                       float ta, float tb) {
    first = e1;
    second = e2;
    t1 = ta;
    t2 = tb;
    const ClipEdge& edge = edges[e1];
    FloatPoint p[4];
    edge.Points(vertices, p);
    const FloatPoint at = edge.kind == clipkind::kCubic ? bezierpoint(p, ta) : WeightedLerp(p[0], p[3], ta);
    x = at.x;
    y = at.y;
}

// ---- Vertices ----

void ClipVertex::Attach(std::uint32_t self, ClipEdgePool& edges, std::uint32_t edge, std::uint32_t end) {
    // A new vertex starts with capacity 0 and no block, so its first entry makes room for 2, just
    // what a chain passing through once needs. Crossings add two more at a time.
    if (count == capacity) {
        const std::uint32_t grown = capacity + 2;
        void* block = RuntimeHeapReallocate(incidence, grown * sizeof(ClipIncidence));
        if (!block) RaiseHeapExhausted();
        incidence = static_cast<ClipIncidence*>(block);
        capacity = grown;
    }
    // The entry and the edge's own end field are written together; code that walks the graph
    // relies on the two agreeing.
    incidence[count++] = ClipIncidence{edge, end};
    if (end == 0) {
        edges[edge].start = self;
    } else {
        edges[edge].end = self;
    }
}

// Renames the entry in place, keeping its position in the list. The new edge's end field is what
// gets set, so this serves end 1 only, as Split uses it; the old edge's field is left for the
// caller to clear.
void ClipVertex::ReplaceEdgeEnd(std::uint32_t self, ClipEdgePool& edges, std::uint32_t oldEdge, std::uint32_t end,
                                std::uint32_t newEdge) {
    for (std::uint32_t k = 0; k < count; ++k) {
        if (incidence[k].edge == oldEdge && incidence[k].end == end) incidence[k].edge = newEdge;
    }
    edges[newEdge].end = self;
}

// Drops the first matching entry and keeps the order of the rest. A pair that is not listed
// changes nothing, and the edge's own fields are not touched.
void ClipVertex::Forget(std::uint32_t edge, std::uint32_t end) {
    for (std::uint32_t k = 0; k < count; ++k) {
        if (incidence[k].edge == edge && incidence[k].end == end) {
            std::memmove(static_cast<void*>(incidence + k), incidence + k + 1, (count - k - 1) * sizeof(ClipIncidence));
            --count;
            return;
        }
    }
}

// chain_ runs parallel to array_, one link for each vertex slot, and both must stand before Rehash
// uses them.
bool ClipVertexPool::Create() {
    chain_ = GeomArray<std::uint32_t>::Make(kInitialCapacity);
    if (!CreateArray() || !chain_) return false;
    Rehash();
    return !buckets_.Empty();
}

std::int64_t ClipVertexPool::CellOf(float v) {
    // Cells of 1/16 point; beyond +-2^40 (and for NaN) one cell at the edge.
    const double cell = std::floor(double{v} * 16.0);
    // Written as a negation so that NaN, which fails every comparison, ends here too; converting
    // it or a huge value to an integer would be undefined. The limits count cells, so they stand
    // for 2^36 points. Floor keeps cells equally wide across zero: 1.03 gives cell 16 and -0.01
    // gives cell -1.
    if (!(cell > -1099511627776.0)) return -1099511627776LL;
    if (cell > 1099511627776.0) return 1099511627776LL;
    return static_cast<std::int64_t>(cell);
}

std::uint32_t ClipVertexPool::BucketOf(std::int64_t cx, std::int64_t cy) const {
    const std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ULL ^
                            (static_cast<std::uint64_t>(cy) + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    // The mask works only because the bucket count is a power of two. It keeps just the low bits,
    // so the shift first folds high bits into them. Different cells can share a bucket, hence a
    // chain may hold unequal points.
    return static_cast<std::uint32_t>((h ^ (h >> 29)) & (buckets_.Size() - 1));
}

void ClipVertexPool::Rehash() {
    std::size_t size = 1024;
    while (size < 2 * array_.Size()) size *= 2;
    // The size is at least twice the vertex slots, so chains stay short: 600 slots need 1200,
    // which takes 1024 up to 2048.
    GeomArray<std::uint32_t> buckets = GeomArray<std::uint32_t>::Make(size);
    if (!buckets) RaiseHeapExhausted();
    buckets_ = std::move(buckets);
    std::fill(buckets_.begin(), buckets_.end(), kClipNone);
    // Chained from the newest, so that a bucket's chain runs backwards.
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint32_t b = BucketOf(CellOf(array_[i].x), CellOf(array_[i].y));
        chain_[i] = buckets_[b];
        buckets_[b] = i;
    }
}

// The callback cannot stop the walk, so it keeps the first vertex reported and ignores the others.
std::uint32_t ClipVertexPool::Find(FloatPoint p) const {
    std::uint32_t first = kClipNone;
    ForEachEqual(p, [&](std::uint32_t v) {
        if (first == kClipNone) first = v;
    });
    return first;
}

// Points within the tolerance share one vertex, which keeps the coordinates of the point that came
// first. This is what joins separate chains where their nodes coincide.
std::uint32_t ClipVertexPool::FindOrAdd(FloatPoint p) {
    const std::uint32_t found = Find(p);
    if (found != kClipNone) return found;
    if (count_ == array_.Size()) {
        MakeRoom();
        // The order matters: chain_ must match the grown array before Rehash writes links into it.
        // The new vertex is not counted yet, so Rehash leaves it out and it is linked once, below.
        if (!chain_.Resize(array_.Size())) RaiseHeapExhausted();
        if (2 * array_.Size() > buckets_.Size()) Rehash();
    }
    array_[count_] = ClipVertex{p.x, p.y, 0, 0, nullptr};
    const std::uint32_t b = BucketOf(CellOf(p.x), CellOf(p.y));
    chain_[count_] = buckets_[b];
    buckets_[b] = count_;
    return count_++;
}

// Gives back the entry blocks but keeps the arrays for the next graph. Clearing the buckets is
// enough to forget the old vertices, since a chain link is rewritten when its index is used again.
void ClipVertexPool::Reset() {
    for (std::uint32_t i = 0; i < count_; ++i) {
        RuntimeHeapFree(array_[i].incidence);
        array_[i] = ClipVertex{};
    }
    count_ = 0;
    std::fill(buckets_.begin(), buckets_.end(), kClipNone);
}

void ClipVertexPool::Free() {
    // Must come first: the entry blocks can be reached only through the vertices in array_.
    Reset();
    array_.Clear();
    chain_.Clear();
    buckets_.Clear();
}

void ClipVertexPool::RemoveEdge(ClipEdgePool& edges, std::uint32_t v, std::uint32_t k) {
    // Iterative: a pruned chain may be as long as the graph.
    while (v != kClipNone && k < array_[v].count) {
        // Copied, because the memmove below overwrites this slot.
        const ClipIncidence entry = array_[v].incidence[k];
        ClipEdge& edge = edges[entry.edge];
        const std::uint32_t other = entry.end == 0 ? edge.end : edge.start;
        std::memmove(static_cast<void*>(array_[v].incidence + k), array_[v].incidence + k + 1,
                     (array_[v].count - k - 1) * sizeof(ClipIncidence));
        --array_[v].count;
        // The edge is also listed at its far vertex, under the opposite end number. For an edge
        // that returns to v this removes its second entry from the same list.
        if (other != kClipNone) array_[other].Forget(entry.edge, entry.end == 0 ? 1 : 0);
        // Without links the tracer can neither start on this edge nor step onto it. Its slot stays
        // in the pool, so other indices remain valid.
        for (std::uint32_t& link : edge.links) link = kClipNone;
        // An edge alone at a vertex cannot be part of a closed contour, so it goes next. If v
        // keeps one edge, to a vertex w that has two, the next round removes it, leaves w with one
        // and continues from w.
        if (array_[v].count == 1) {
            k = 0;
        } else if (other != kClipNone && array_[other].count == 1) {
            v = other;
            k = 0;
        } else {
            v = kClipNone;
        }
    }
}

// ---- The edge pool ----

void ClipEdgePool::Free() {
    count_ = 0;
    array_.Clear();
}

// MakeRoom can move the array, so a reference to an edge taken before this call must not be used
// after it; hold indices instead. The new edge still has to be attached at both ends.
std::uint32_t ClipEdgePool::Add(std::uint8_t operand, std::uint8_t kind) {
    MakeRoom();
    ClipEdge edge;
    edge.operand = operand;
    edge.kind = kind;
    array_[count_] = edge;
    return count_++;
}

// Passing kClipNone starts at index 0, and kClipNone comes back when no used edge is left.
std::uint32_t ClipEdgePool::Next(std::uint32_t index) const {
    for (std::uint32_t i = index == kClipNone ? 0 : index + 1; i < count_; ++i) {
        if (array_[i].InUse()) return i;
    }
    return kClipNone;
}

namespace {

// The two halves of an edge cut at t; false when a half would collapse
// (the cut lies on an end).
bool CutHalves(const ClipEdge& edge, const ClipVertexPool& vertices, float t, FloatPoint p[4], FloatPoint second[4]) {
    // For a cubic, p is overwritten with the first half and second receives the rest. For a line p
    // stays the whole edge and second is not filled, since Split needs only the cut vertex.
    if (IsEndParameter(t)) return false;
    edge.Points(vertices, p);
    if (edge.kind == clipkind::kLine) {
        // A parameter well inside the range can still fall on an end when the edge itself is very
        // short, so the point is tested as well.
        const FloatPoint at = WeightedLerp(p[0], p[3], t);
        return !ClipPointsEqual(at, p[0]) && !ClipPointsEqual(at, p[3]);
    }
    SplitBezier(p, second, t);
    // All four points must coincide. A half that merely returns to its start still has extent and
    // is kept.
    const auto collapsed = [](const FloatPoint* q) {
        return ClipPointsEqual(q[1], q[0]) && ClipPointsEqual(q[2], q[0]) && ClipPointsEqual(q[3], q[0]);
    };
    return !collapsed(p) && !collapsed(second);
}

}  // namespace

// Runs the same test as Split, so a yes here means that Split at the same t will cut.
bool ClipEdgePool::CanCut(const ClipVertexPool& vertices, std::uint32_t e, float t) const {
    FloatPoint p[4], second[4];
    return CutHalves(array_[e], vertices, t, p, second);
}

std::uint32_t ClipEdgePool::Split(ClipVertexPool& vertices, std::uint32_t e, float t) {
    FloatPoint p[4], second[4];
    // Answering e itself is the signal that nothing was cut and no edge was added.
    if (!CutHalves(array_[e], vertices, t, p, second)) return e;
    const std::uint32_t n = Add(array_[e].operand, array_[e].kind);
    // Taken only after Add, which may have moved the pool.
    ClipEdge& old = array_[e];
    if (old.kind == clipkind::kCubic) {
        old.c1 = p[1];
        old.c2 = p[2];
        array_[n].c1 = second[1];
        array_[n].c2 = second[2];
    }
    const std::uint32_t endVertex = old.end;
    // The far vertex now belongs to the new edge, while e keeps the part from its start to t.
    // Until the caller attaches both to the cut vertex, e has no end and the new edge no start.
    if (endVertex != kClipNone) vertices[endVertex].ReplaceEdgeEnd(endVertex, *this, e, 1, n);
    old.end = kClipNone;
    return n;
}

// ---- Building the graph ----

void WeilerClipper::SetOperands(PathComp* a, PathComp* b) {
    operands_[0] = a;
    operands_[1] = b;
    // A second operand without a first counts as none.
    operandCount_ = a ? (b ? 2 : 1) : 0;
}

void WeilerClipper::BuildGraph() {
    for (int k = 0; k < operandCount_; ++k) AddOperand(k);
}

void WeilerClipper::AddOperand(int k) {
    PathComp* path = operands_[k];
    if (!path || path->SegmentCount() < 1 || path->NodeCount() < 3 || !path->Nodes()) return;
    // The transform is shared state read by each call of at, so it is set before the first node is
    // fetched. Both operands thereby land in one coordinate space.
    SetCurrentTransform(path->transform);
    const PathPoint* nodes = path->Nodes();
    const auto at = [&](std::int32_t i) { return ApplyCurrentTransform(FloatPoint{nodes[i].x, nodes[i].y}); };
    ClipVertexPool& vertices = *vertices_;
    ClipEdgePool& edges = *edges_;
    const auto operand = static_cast<std::uint8_t>(k);
    std::int32_t segmentStart = 0;
    for (std::int32_t s = 0; s < path->SegmentCount(); ++s) {
        // Limits a segment whose stated length runs past the nodes there are.
        const std::int32_t segmentEnd = std::min(segmentStart + path->SegmentNodeCount(s), path->NodeCount());
        std::uint32_t firstVertex = kClipNone;
        std::uint32_t previous = kClipNone;
        for (std::int32_t i = segmentStart; i < segmentEnd - 1;) {
            const std::uint8_t type = nodes[i].Type();
            // A curve start without three more nodes in its segment is taken as a line to the next
            // node. In a segment of nodes 0 to 3, node 0 can start a cubic and node 1 cannot.
            const bool cubic = pointtype::IsBezierStart(type) && i + 3 < segmentEnd;
            FloatPoint q[4];
            q[0] = at(i);
            if (cubic) {
                q[1] = at(i + 1);
                q[2] = at(i + 2);
                q[3] = at(i + 3);
                if (ClipPointsEqual(q[0], q[1]) && ClipPointsEqual(q[0], q[2]) && ClipPointsEqual(q[0], q[3])) {
                    ++i;  // a fully degenerate cubic goes node by node
                    continue;
                }
            } else {
                q[3] = at(i + 1);
                // A zero-length line makes no edge and leaves previous alone, so the edge before
                // it joins the next one that has length.
                if (ClipPointsEqual(q[0], q[3])) {
                    ++i;
                    continue;
                }
            }
            const std::uint32_t v = vertices.FindOrAdd(q[0]);
            // An edge gets its end only when its successor's start is known, and the two share
            // that vertex. This keeps the chain unbroken across skipped nodes.
            if (previous != kClipNone) {
                vertices[v].Attach(v, edges, previous, 1);
            } else {
                firstVertex = v;
            }
            const std::uint32_t edge = edges.Add(operand, cubic ? clipkind::kCubic : clipkind::kLine);
            vertices[v].Attach(v, edges, edge, 0);
            previous = edge;
            if (!cubic) {
                ++i;
                continue;
            }
            // A cubic that loops over itself or returns to its start is cut
            // in two, so that every edge has a side to each region.
            double loop[2] = {0.0, 0.0};
            double cut = -1.0;
            // Cutting halfway between the two parameters of the loop puts its two passes through
            // the same point on different edges: 0.2 and 0.8 give 0.5. The self-crossing is then
            // found like that of any other pair.
            if (bezierloop(q, loop) == 2) {
                cut = (loop[0] + loop[1]) * 0.5;
            } else if (ClipPointsEqual(q[0], q[3])) {
                cut = 0.5;
            }
            if (cut < 0.0) {
                edges[edge].c1 = q[1];
                edges[edge].c2 = q[2];
            } else {
                FloatPoint second[4];
                // The split works in place: q becomes the first half, and second[0] is the cut
                // point.
                SplitBezier(q, second, cut);
                edges[edge].c1 = q[1];
                edges[edge].c2 = q[2];
                const std::uint32_t w = vertices.FindOrAdd(second[0]);
                vertices[w].Attach(w, edges, edge, 1);
                const std::uint32_t rest = edges.Add(operand, clipkind::kCubic);
                edges[rest].c1 = second[1];
                edges[rest].c2 = second[2];
                vertices[w].Attach(w, edges, rest, 0);
                // The next node must close the second half, not the first.
                previous = rest;
            }
            // Lands on the cubic's last node, which is also the start of the next edge.
            i += 3;
        }
        // Closes the chain at its first vertex. The last node's own position makes no vertex, so
        // segments are expected to repeat their first point at the end.
        if (previous != kClipNone) vertices[firstVertex].Attach(firstVertex, edges, previous, 1);
        segmentStart = segmentEnd;
    }
}

// ---- Crossings ----

int IntersectSegments(FloatPoint a0, FloatPoint a1, FloatPoint b0, FloatPoint b1, float out[2][2]) {
    // Strict comparisons let boxes that only touch go on, so that shared corners are found.
    if (std::max(a0.x, a1.x) < std::min(b0.x, b1.x) || std::max(b0.x, b1.x) < std::min(a0.x, a1.x)) return 0;
    if (std::max(a0.y, a1.y) < std::min(b0.y, b1.y) || std::max(b0.y, b1.y) < std::min(a0.y, a1.y)) return 0;
    const double dxA = double{a1.x} - a0.x;
    const double dyA = double{a1.y} - a0.y;
    const double dxB = double{b1.x} - b0.x;
    const double dyB = double{b1.y} - b0.y;
    const double bx = double{b0.x} - b1.x;
    const double by = double{b0.y} - b1.y;
    const double ax = double{a0.x} - b0.x;
    const double ay = double{a0.y} - b0.y;
    // For (0,0)-(4,4) against (0,4)-(4,0), d is -32 and both numerators are -16, so the segments
    // cross at 0.5 on each.
    const double d = dyA * bx - by * dxA;
    if (!IsZero12(d)) {
        const double tA = (by * ax - ay * bx) / d;
        const double tB = (ay * dxA - dyA * ax) / d;
        if (tA < 0.0 || tA > 1.0 || tB < 0.0 || tB > 1.0) return 0;
        out[0][0] = static_cast<float>(tA);
        out[0][1] = static_cast<float>(tB);
        return 1;
    }
    // Parallel segments meet only if they lie on one line. The offset between their starts is
    // tested against both directions, since a segment of zero length would pass its own test
    // whatever its place.
    if (!IsZero12(ax * by - ay * bx) || !IsZero12(ax * dyA - ay * dxA)) return 0;
    // Collinear: measure along the axis on which the segments extend most.
    bool useX = true;
    if (std::fabs(dxB) > std::fabs(dxA)) {
        if (std::fabs(dxB) <= std::fabs(dyB)) useX = false;
    } else if (std::fabs(dxA) <= std::fabs(dyA)) {
        useX = false;
    }
    const double sA = useX ? a0.x : a0.y, eA = useX ? a1.x : a1.y;
    const double sB = useX ? b0.x : b0.y, eB = useX ? b1.x : b1.y;
    // The parameters below run from the low to the high coordinate; these flags turn them round at
    // the end for segments that run downwards.
    const bool downA = eA <= sA;
    const bool downB = eB <= sB;
    const double loA = std::min(sA, eA), hiA = std::max(sA, eA);
    const double loB = std::min(sB, eB), hiB = std::max(sB, eB);
    if (hiB < loA || hiA < loB) return 0;
    const auto same = [](double u, double v) { return IsZero10(u - v); };
    // A segment without extent has no meaningful ratio, so its middle stands in for a division by
    // zero.
    const auto ratio = [](double num, double den) { return IsZero10(den) ? 0.5 : num / den; };
    int n = 2;
    double pairs[2][2];
    // The first pair is the low end of the overlap and the second the high end. With A from 0 to
    // 10 and B from 4 to 14 they are (0.4, 0) and (1, 0.6). Segments that touch only at their tips
    // give one pair.
    if (same(loA, loB)) {
        pairs[0][0] = 0.0, pairs[0][1] = 0.0;
    } else if (same(loA, hiB)) {
        pairs[0][0] = 0.0, pairs[0][1] = 1.0, n = 1;
    } else if (loB < loA) {
        pairs[0][0] = 0.0, pairs[0][1] = ratio(loA - loB, hiB - loB);
    } else if (same(loB, hiA)) {
        pairs[0][0] = 1.0, pairs[0][1] = 0.0, n = 1;
    } else {
        pairs[0][0] = ratio(loB - loA, hiA - loA), pairs[0][1] = 0.0;
    }
    if (n == 2) {
        if (same(hiA, hiB)) {
            pairs[1][0] = 1.0, pairs[1][1] = 1.0;
        } else if (hiA <= hiB) {
            pairs[1][0] = 1.0, pairs[1][1] = ratio(hiA - loB, hiB - loB);
        } else {
            pairs[1][0] = ratio(hiB - loA, hiA - loA), pairs[1][1] = 1.0;
        }
    }
    for (int k = 0; k < n; ++k) {
        out[k][0] = static_cast<float>(downA ? 1.0 - pairs[k][0] : pairs[k][0]);
        out[k][1] = static_cast<float>(downB ? 1.0 - pairs[k][1] : pairs[k][1]);
    }
    return n;
}

// out must have room for 10 crossings, the most the curve search below writes; two lines give at
// most 2.
int WeilerClipper::IntersectEdges(std::uint32_t i, std::uint32_t j, ClipCrossing* out) {
    const ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    const ClipEdge& a = edges[i];
    const ClipEdge& b = edges[j];
    FloatPoint pa[4], pb[4];
    a.Points(vertices, pa);
    b.Points(vertices, pb);
    if (a.kind == clipkind::kLine && b.kind == clipkind::kLine) {
        float pairs[2][2];
        const int n = IntersectSegments(pa[0], pa[3], pb[0], pb[3], pairs);
        for (int k = 0; k < n; ++k) out[k].Set(edges, vertices, i, j, pairs[k][0], pairs[k][1]);
        return n;
    }
    // The crossing search takes the cubic first; a line goes in as the cubic
    // with its controls at its thirds.
    const bool swap = a.kind == clipkind::kLine;
    const ClipEdge& curve = swap ? b : a;
    const ClipEdge& other = swap ? a : b;
    FloatPoint pc[4], po[4];
    curve.Points(vertices, pc);
    other.Points(vertices, po);
    std::uint8_t flags = 0;
    if (other.kind == clipkind::kLine) {
        po[1] = WeightedLerp(po[0], po[3], 1.0 / 3.0);
        po[2] = WeightedLerp(po[0], po[3], 2.0 / 3.0);
        flags = 2;
    }
    const std::optional<BezierCrossings> found = bezierintersect(pc, po, flags);
    if (!found || found->first.Empty() || found->second.Empty()) return 0;
    const GeomArray<BezierCrossing>& listC = found->first;
    const GeomArray<BezierCrossing>& listO = found->second;
    const std::size_t looked = std::min<std::size_t>(listC.Size(), 10);
    int n = 0;
    for (std::size_t k = 0; k < looked && n < 10; ++k) {
        const BezierCrossing& entry = listC[k];
        if (entry.pair == kCrossingsEnd) break;
        if (entry.pair == 0) continue;
        // Its partner on the other curve carries the same crossing number.
        double tOther = -1.0;
        bool matched = false;
        for (std::size_t m = 0; m < std::min<std::size_t>(listO.Size(), 10); ++m) {
            if (listO[m].pair == kCrossingsEnd) break;
            if (listO[m].pair == entry.pair) {
                tOther = listO[m].t;
                matched = true;
                break;
            }
        }
        if (!matched) continue;
        const double tCurve = entry.t;
        // The negated test also catches a parameter that is NaN.
        if (!(tCurve >= 0.0 && tCurve <= 1.0 && tOther >= 0.0 && tOther <= 1.0)) {
            DebugTrace(kErrSilent, 1, 0, 0, "FBWEILER", 1364);
            FailureOccurred();
        }
        // Undoes the exchange, so that t1 belongs to edge i and t2 to edge j whichever was the
        // curve.
        const double t1 = swap ? tOther : tCurve;
        const double t2 = swap ? tCurve : tOther;
        out[n++].Set(edges, vertices, i, j, static_cast<float>(t1), static_cast<float>(t2));
    }
    return n;
}

// Neighbours in a chain touch at their common vertex, which needs no cut. Ends that lie at the
// same place but hang on different vertices are not shared, and their crossing is kept.
bool WeilerClipper::IsSharedEnd(const ClipCrossing& crossing) const {
    if (!IsEndParameter(crossing.t1) || !IsEndParameter(crossing.t2)) return false;
    const ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    const ClipEdge& a = edges[crossing.first];
    const std::uint32_t endA = IsZero12(crossing.t1) ? 0 : 1;
    const std::uint32_t endB = IsZero12(crossing.t2) ? 0 : 1;
    const FloatPoint corner = vertices.Position(endA == 0 ? a.start : a.end);
    bool shared = false;
    vertices.ForEachEqual(corner, [&](std::uint32_t v) {
        bool holdsA = false, holdsB = false;
        const ClipVertex& vertex = vertices[v];
        for (std::uint32_t k = 0; k < vertex.count; ++k) {
            const ClipIncidence& entry = vertex.incidence[k];
            // The end must match too, because two edges may join the same pair of vertices and
            // touch at either.
            holdsA |= entry.edge == crossing.first && entry.end == endA;
            holdsB |= entry.edge == crossing.second && entry.end == endB;
        }
        shared |= holdsA && holdsB;
    });
    return shared;
}

void WeilerClipper::IntersectAndClassify() {
    ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    // Pairs whose boxes meet, found by a sweep along x and then taken in the
    // order of the pool (i < j), as testing every pair would take them.
    std::vector<ClipEdgeBox>& boxes = scratch_.boxes;
    boxes.clear();
    boxes.reserve(edges.Count());
    for (std::uint32_t i = edges.First(); i != kClipNone; i = edges.Next(i)) {
        FloatPoint p[4];
        // A cubic lies within the hull of its four points, so the box around them can be too large
        // but never misses a crossing.
        edges[i].Points(vertices, p);
        ClipEdgeBox box{p[0].x, p[0].y, p[0].x, p[0].y, i};
        for (int k = 1; k < 4; ++k) {
            box.x0 = std::min(box.x0, p[k].x), box.x1 = std::max(box.x1, p[k].x);
            box.y0 = std::min(box.y0, p[k].y), box.y1 = std::max(box.y1, p[k].y);
        }
        boxes.push_back(box);
    }
    std::vector<std::uint32_t>& order = scratch_.order;
    order.resize(boxes.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::uint32_t l, std::uint32_t r) { return boxes[l].x0 < boxes[r].x0; });
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs = scratch_.pairs;
    pairs.clear();
    for (std::size_t a = 0; a < order.size(); ++a) {
        const ClipEdgeBox& A = boxes[order[a]];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const ClipEdgeBox& B = boxes[order[b]];
            // Boxes come in order of their left side, so once one starts beyond A no later one can
            // reach it.
            if (B.x0 > A.x1) break;
            if (B.y0 > A.y1 || A.y0 > B.y1) continue;
            pairs.emplace_back(std::min(A.index, B.index), std::max(A.index, B.index));
        }
    }
    std::sort(pairs.begin(), pairs.end());

    GeomArray<ClipCrossing> list = GeomArray<ClipCrossing>::MakeOrRaise(32);
    std::size_t count = 0;
    ClipCrossing found[10];
    // Crossings are collected for all pairs before any edge is cut, so the indices and parameters
    // in the list describe uncut edges; ApplyCrossings carries them over as it cuts.
    for (const auto& [i, j] : pairs) {
        const int n = IntersectEdges(i, j, found);
        for (int k = 0; k < n; ++k) {
            if (IsSharedEnd(found[k])) continue;
            if (count == list.Size() && !list.Resize(count + static_cast<std::size_t>(n) + 32)) RaiseHeapExhausted();
            list[count++] = found[k];
        }
    }
    ApplyCrossings(list, count);
    list.Clear();
    Classify();
}

void WeilerClipper::ApplyCrossings(GeomArray<ClipCrossing>& list, std::size_t count) {
    ClipEdgePool& edges = *edges_;
    ClipVertexPool& vertices = *vertices_;
    // The later records of every edge, by record index (ascending), so that
    // a cut visits only the records on the edge it cuts. Every edge's list
    // starts empty, those of edges the cuts make too.
    std::vector<std::uint32_t>& head = scratch_.recordHead;
    std::vector<std::uint32_t>& next = scratch_.recordNext;
    head.assign(edges.Count(), kClipNone);
    next.assign(2 * count, kClipNone);
    // Record r owns entries 2r for its first edge and 2r + 1 for its second, so entry / 2 gives
    // the record back. Going backwards and pushing at the front leaves each list ascending.
    for (std::size_t r = count; r-- > 0;) {
        const auto entry = static_cast<std::uint32_t>(2 * r);
        next[entry] = head[list[r].first];
        head[list[r].first] = entry;
        if (list[r].second != list[r].first) {
            next[entry + 1] = head[list[r].second];
            head[list[r].second] = entry + 1;
        }
    }
    // Cuts edge e at t at the vertex v; later records on e follow the part
    // they now lie on. Answers the vertex the crossing ends on.
    const auto cutAt = [&](std::size_t r, std::uint32_t e, double t, std::uint32_t v) {
        if (v == edges[e].start || v == edges[e].end) return v;
        const std::uint32_t n = edges.Split(vertices, e, static_cast<float>(t));
        // The edge was too short or t too near an end, so the crossing falls on the nearer end
        // instead.
        if (n == e) return t < 0.5 ? edges[e].start : edges[e].end;
        if (head.size() <= n) head.resize(n + 1, kClipNone);
        std::uint32_t stays = kClipNone, moves = kClipNone;
        std::uint32_t* staysEnd = &stays;
        std::uint32_t* movesEnd = &moves;
        for (std::uint32_t entry = head[e]; entry != kClipNone;) {
            // Read first, because relinking below overwrites next[entry].
            const std::uint32_t following = next[entry];
            const std::uint32_t later = entry / 2;
            // Records up to r are done with and drop out of both lists here.
            if (later > r) {
                bool moved = false;
                const auto move = [&](std::uint32_t& edge, double& u) {
                    if (edge != e) return;
                    // Parameters are rescaled to the part they fall on. After a cut at 0.4, a
                    // crossing at 0.2 becomes 0.5 on e, and one at 0.7 becomes 0.3 / 0.6 = 0.5 on
                    // n.
                    if (u <= t) {
                        u = IsZero10(t) ? 0.5 : u / t;
                        return;
                    }
                    u = IsZero10(1.0 - t) ? 0.5 : (u - t) / (1.0 - t);
                    edge = n;
                    moved = true;
                };
                move(list[later].first, list[later].t1);
                move(list[later].second, list[later].t2);
                std::uint32_t*& end = moved ? movesEnd : staysEnd;
                *end = entry;
                end = &next[entry];
            }
            entry = following;
        }
        *staysEnd = kClipNone;
        *movesEnd = kClipNone;
        head[e] = stays;
        head[n] = moves;
        // Completes the split, which left these two ends open.
        vertices[v].Attach(v, edges, e, 1);
        vertices[v].Attach(v, edges, n, 0);
        return v;
    };
    // A crossing that lies on an end of either edge (too near to cut) takes
    // that end as its vertex before anything is cut, so that both edges
    // meet there: the other edge is cut at that vertex.
    const auto snap = [&](std::uint32_t e, double t, std::uint32_t v) {
        if (v == edges[e].start || v == edges[e].end || edges.CanCut(vertices, e, static_cast<float>(t))) return v;
        return t < 0.5 ? edges[e].start : edges[e].end;
    };
    for (std::size_t r = 0; r < count; ++r) {
        // Read only now, since earlier cuts may have moved this record to other edges and
        // parameters.
        const ClipCrossing record = list[r];
        std::uint32_t v = vertices.FindOrAdd(FloatPoint{record.x, record.y});
        v = snap(record.first, record.t1, v);
        v = snap(record.second, record.t2, v);
        // The vertex may change once more if the first edge could not be cut, so the second edge
        // is cut at the one answered here.
        v = cutAt(r, record.first, record.t1, v);
        cutAt(r, record.second, record.t2, v);
    }
}

// ---- The pools ----

bool WeilerClipper::EnsurePools() {
    if (vertices_ && edges_) return true;
    // Both pools are completed in locals and handed over together, so a failure leaves the members
    // as they were and a later call can try again.
    auto vertices = std::unique_ptr<ClipVertexPool>(new (std::nothrow) ClipVertexPool);
    auto edges = std::unique_ptr<ClipEdgePool>(new (std::nothrow) ClipEdgePool);
    if (!vertices || !edges || !vertices->Create() || !edges->Create()) return false;
    vertices_ = std::move(vertices);
    edges_ = std::move(edges);
    return true;
}

// Empties the graph but keeps the vertex storage for the next run, unlike FreeClipPools, after
// which EnsurePools must build the pools anew.
void WeilerClipper::ResetClipPools() {
    if (vertices_) vertices_->Reset();
    if (edges_) edges_->Reset();
}

void WeilerClipper::FreeClipPools() {
    if (vertices_) vertices_->Free();
    if (edges_) edges_->Free();
    // Assigning a fresh object releases the work vectors' memory, which clearing them would keep.
    scratch_ = ClipScratch();
    vertices_.reset();
    edges_.reset();
}
