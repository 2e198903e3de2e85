// WeilerClipper: the polygon clipper under the boolean path operations.
//
// The operands' outlines (lines and cubics, in document space) become one
// planar graph of edges between shared vertices: every crossing of two edges
// becomes a vertex that cuts both. Each side of every edge is then classified
// as inside or outside each operand by counting windings along a ray, the
// edges around every vertex are put in angular order, and the boundary of
// the region an operation selects is traced into contours that are joined
// into one compound path.
//
// The graph lives in two pools that the first run creates, every run empties
// again (a failed one too) and program exit frees. One run at a time: the
// pools and the operand record are program-wide.
//
// Indices are 32-bit with kClipNone for none, so a graph is limited by
// memory only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"

class GraphAttr;
class PathComp;

constexpr std::uint32_t kClipNone = 0xFFFFFFFFu;

// The operations: the region traced, by its membership of the operands.
namespace clipop {
constexpr int kUnite = 0;           // outside both (the union's outline)
constexpr int kFrontMinusBack = 1;  // inside operand 0 only
constexpr int kBackMinusFront = 2;  // inside operand 1 only
constexpr int kIntersect = 3;       // inside both
constexpr int kCleanOnly = 4;       // the command's fifth operation: cleaning alone
}  // namespace clipop

// Edge kinds.
namespace clipkind {
constexpr std::uint8_t kCubic = 1;
constexpr std::uint8_t kLine = 2;
}  // namespace clipkind

constexpr std::uint8_t kClipUnused = 255;  // operand byte of an entry not in use
constexpr std::uint8_t kUnclassified = 255;

class ClipEdgePool;
class ClipVertexPool;

struct ClipIncidence {
    std::uint32_t edge = kClipNone;
    std::uint32_t end = 0;  // 0: the vertex is the edge's start, 1: its end
};

struct ClipEdge {
    // Link slots: side 0 at the start, side 0 at the end, side 1 at the
    // start, side 1 at the end (slot = 2 * side + end).
    static constexpr int LinkSlot(int side, int end) { return 2 * side + end; }
    // Classification slots: side s inside operand k (slot = 2 * s + k).
    static constexpr int SideSlot(int side, int operand) { return 2 * side + operand; }

    FloatPoint c1{};  // control points, for cubics only
    FloatPoint c2{};
    std::uint32_t links[4] = {kClipNone, kClipNone, kClipNone, kClipNone};
    std::uint32_t start = kClipNone;
    std::uint32_t end = kClipNone;
    std::uint8_t kind = clipkind::kLine;
    std::uint8_t operand = kClipUnused;
    std::uint8_t side[4] = {kUnclassified, kUnclassified, kUnclassified, kUnclassified};
    std::int32_t sums[4] = {0, 0, 0, 0};
    std::uint16_t classified = 0;

    bool InUse() const { return operand != kClipUnused; }
    // The midpoint of a line, the point at t = 0.5 of a cubic.
    FloatPoint MidPoint(const ClipVertexPool& vertices) const;
    // The four Bezier points (a line's controls at its ends).
    void Points(const ClipVertexPool& vertices, FloatPoint out[4]) const;
    // The winding contributions of f to the two sides of p on this edge e
    // (rays along +-x when horizontal, else +-y); d is e's direction. A
    // coincident line (e itself, or one joining e's vertices) adds nothing.
    void RayWinding(const ClipVertexPool& vertices, FloatPoint p, bool horizontal, FloatPoint d, const ClipEdge& f,
                    bool coincident, std::int32_t& side0, std::int32_t& side1) const;
};

struct ClipVertex {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;
    ClipIncidence* incidence = nullptr;  // runtime heap; freed when the pools are emptied

    // Appends {edge, end} and makes this vertex (index self) the edge's start
    // or end. -108 when the array cannot grow.
    void Attach(std::uint32_t self, ClipEdgePool& edges, std::uint32_t edge, std::uint32_t end);
    // Every entry {old, end} becomes {new, end}; this vertex becomes the new
    // edge's end vertex.
    void ReplaceEdgeEnd(std::uint32_t self, ClipEdgePool& edges, std::uint32_t oldEdge, std::uint32_t end,
                        std::uint32_t newEdge);
    // Drops the entry of an edge (the first one with that edge and end).
    void Forget(std::uint32_t edge, std::uint32_t end);
};

// Points equal at the coordinate level (both differences fuzzy zero at 5e14).
bool ClipPointsEqual(FloatPoint a, FloatPoint b);

// The array of a pool: 500 entries at first; when full it grows by half its
// size, at least 32 entries (a fixed step copied large graphs over and over).
template <class T>
class ClipPool {
public:
    static constexpr std::uint32_t kInitialCapacity = 500;
    static constexpr std::uint32_t kGrowth = 32;

    std::uint32_t Count() const { return count_; }
    std::uint32_t Capacity() const { return static_cast<std::uint32_t>(array_.Size()); }
    T& operator[](std::uint32_t i) { return array_[i]; }
    const T& operator[](std::uint32_t i) const { return array_[i]; }

protected:
    bool CreateArray() {
        array_ = GeomArray<T>::Make(kInitialCapacity);
        count_ = 0;
        return static_cast<bool>(array_);
    }
    // Room for one more entry; -108 when the array cannot grow.
    void MakeRoom() {
        if (count_ < array_.Size()) return;
        if (!array_.Resize(array_.Size() + std::max<std::size_t>(kGrowth, array_.Size() / 2))) RaiseHeapExhausted();
    }

    GeomArray<T> array_;
    std::uint32_t count_ = 0;
};

class ClipVertexPool : public ClipPool<ClipVertex> {
public:
    // False when the array cannot be had.
    bool Create();
    FloatPoint Position(std::uint32_t i) const { return FloatPoint{array_[i].x, array_[i].y}; }

    // The first vertex equal to the point, or a new one there.
    std::uint32_t FindOrAdd(FloatPoint p);
    // The first vertex equal to the point, or kClipNone.
    std::uint32_t Find(FloatPoint p) const;
    // Calls fn(index) for every vertex equal to the point, in pool order.
    template <class Fn>
    void ForEachEqual(FloatPoint p, Fn&& fn) const;
    // Frees every incidence array; the count becomes 0 (the capacity stays).
    void Reset();
    void Free();

    // The entry of incidence index k of vertex v is removed from both its
    // vertices; the edge's links become none. Edges left dangling (a vertex
    // with exactly one edge) are pruned the same way.
    void RemoveEdge(ClipEdgePool& edges, std::uint32_t v, std::uint32_t k);
    // Duplicate removal, then the side links of every vertex.
    void OrderAll(ClipEdgePool& edges);
    void OrderEdges(ClipEdgePool& edges, std::uint32_t v);

private:
    // Vertices are found through a grid of cells twice the equality
    // distance wide, so a point's equals lie in its cell or the eight around
    // it: each cell's vertices are chained in a hash table.
    std::uint32_t BucketOf(std::int64_t cx, std::int64_t cy) const;
    static std::int64_t CellOf(float v);
    void Rehash();

    GeomArray<std::uint32_t> buckets_;
    GeomArray<std::uint32_t> chain_;  // the next vertex of the same bucket
};

template <class Fn>
void ClipVertexPool::ForEachEqual(FloatPoint p, Fn&& fn) const {
    if (buckets_.Empty()) return;
    const std::int64_t cx = CellOf(p.x), cy = CellOf(p.y);
    // Matches in the nine cells, visited in pool order.
    std::uint32_t found[16];
    std::uint32_t n = 0;
    std::uint32_t seenBuckets[9];
    std::uint32_t buckets = 0;
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::uint32_t b = BucketOf(cx + dx, cy + dy);
            bool seen = false;
            for (std::uint32_t k = 0; k < buckets; ++k) seen |= seenBuckets[k] == b;
            if (seen) continue;
            seenBuckets[buckets++] = b;
            for (std::uint32_t v = buckets_[b]; v != kClipNone; v = chain_[v]) {
                if (!ClipPointsEqual(Position(v), p)) continue;
                if (n == 16) {
                    // More equals than one expects: fall back to the scan.
                    for (std::uint32_t i = 0; i < count_; ++i) {
                        if (ClipPointsEqual(Position(i), p)) fn(i);
                    }
                    return;
                }
                found[n++] = v;
            }
        }
    }
    std::sort(found, found + n);
    for (std::uint32_t k = 0; k < n; ++k) fn(found[k]);
}

class ClipEdgePool : public ClipPool<ClipEdge> {
public:
    bool Create() { return CreateArray(); }

    // A new edge (raises -108 when the pool cannot grow).
    std::uint32_t Add(std::uint8_t operand, std::uint8_t kind);
    // The edge cut at t: the index of the new edge holding the part after t,
    // or e itself when the cut is degenerate. The new edge takes over e's end
    // vertex; e's new end is the caller's.
    std::uint32_t Split(ClipVertexPool& vertices, std::uint32_t e, float t);
    // Whether Split would cut (the cut lies on no end).
    bool CanCut(const ClipVertexPool& vertices, std::uint32_t e, float t) const;
    // The edges in use, in pool order; kClipNone after the last.
    std::uint32_t First() const { return Next(kClipNone); }
    std::uint32_t Next(std::uint32_t index) const;
    void Reset() {
        count_ = 0;
        traceFrom_ = 0;
    }
    void Free();

    // One contour of the region the flags select (inside operand 0, inside
    // operand 1), as a new one-segment path with the attributes; nil when no
    // edge side is left to start from. empty is set when a contour was
    // traced but held fewer than 3 nodes (it gives no path).
    std::unique_ptr<PathComp> TraceContour(const ClipVertexPool& vertices, const std::uint8_t flags[2],
                                           const GraphAttr* attributes, bool& empty);

private:
    std::uint32_t traceFrom_ = 0;  // where the next contour's start is looked for
};

// One crossing of two edges.
struct ClipCrossing {
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t first = kClipNone;
    std::uint32_t second = kClipNone;
    double t1 = 0.0;
    double t2 = 0.0;

    // Both edges and parameters, and the point on the first edge at t1.
    void Set(const ClipEdgePool& edges, const ClipVertexPool& vertices, std::uint32_t e1, std::uint32_t e2, float ta,
             float tb);
};

// The crossing pairs (tA, tB) of the segments a0-a1 and b0-b1: 0, 1 or 2
// (the ends of a collinear overlap).
int IntersectSegments(FloatPoint a0, FloatPoint a1, FloatPoint b0, FloatPoint b1, float out[2][2]);
// Real roots of c3 t^3 + c2 t^2 + c1 t + c0 (at most 3).
int SolveCubic(double c3, double c2, double c1, double c0, double roots[3]);
// Real roots of t^2 + p t + q: 0 or 2 (a double root twice).
int SolveQuadratic(double p, double q, double roots[2]);
// The parameters in 0..1 where the cubic crosses the x axis, with x(t) and
// the tangent there (at most 3).
int CubicAxisCrossings(const FloatPoint p[4], double xs[3], FloatPoint tangents[3]);

// The bounding box of an edge's points (a cubic lies inside its control box).
struct ClipEdgeBox {
    float x0, y0, x1, y1;
    std::uint32_t index;
};

// A box of an edge for the ray tests: lo = (x0, y0), hi = (x1, y1).
struct ClipRayBox {
    float lo[2];
    float hi[2];
};

// The two rays of an edge being classified: from its midpoint p along +-x
// (horizontal, for an edge running more up than across) or +-y; at is p's
// coordinate across the rays, along its coordinate along them.
struct ClipRay {
    FloatPoint p;
    FloatPoint d;  // the edge's direction at p
    float at;
    float along;
    std::uint32_t edge;
    bool horizontal;
};

// A line in a node of the classification's sweep: where it crosses a ray
// line at a (w = w0 + (a - u0) slope along the ray; the slope rounded to a
// float, which the sweep's margin allows for), and its edge.
struct ClipSweepLine {
    float w0, u0, slope;
    std::uint32_t edge;
};

// The running sums of the ways of a node's lines up to one, per operand.
struct ClipSweepRunning {
    std::int32_t sums[2];
};

// A node's line with where it crosses the node's first and last ray lines,
// while the node is sorted.
struct ClipSweepKey {
    double key0, key1;
    ClipSweepLine line;
};

// The working arrays of one run, kept between runs as the pools are: the many
// small runs of a command would otherwise allocate them again each time. Each
// run empties what it uses first; FreeClipPools frees them.
struct ClipScratch {
    // The pair sweep: edge boxes, their order along x, the pairs found.
    std::vector<ClipEdgeBox> boxes;
    std::vector<std::uint32_t> order;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    // The later crossing records on each edge, as lists through the records:
    // the first entry of each edge, and the next entry after each of the two
    // entries a record has (2 r for its first edge, 2 r + 1 for its second).
    // An edge cut in two splits its list, so no list has an array of its own.
    std::vector<std::uint32_t> recordHead;
    std::vector<std::uint32_t> recordNext;
    // Classification: ray boxes, the edges in use, the two band indexes.
    std::vector<ClipRayBox> rayBoxes;
    std::vector<std::uint32_t> used;
    std::vector<std::size_t> bandStarts[2];
    std::vector<std::uint32_t> bandItems[2];
    std::vector<std::size_t> bandFill;
    // The sweep over the rays (weiler_classify.cpp): the edges that cast
    // rays, their rays sorted along each cross axis, and the tree of the
    // edges each range of rays crosses.
    std::vector<ClipRay> rays;
    std::vector<std::uint32_t> rayOrder;
    std::vector<float> rayAt;
    std::vector<std::uint32_t> lineStart;
    std::vector<std::uint32_t> lineFill;
    std::vector<std::int8_t> ways;  // +1 a line crossing the rays' lines upwards, -1 downwards
    std::vector<ClipSweepLine> lines;
    std::vector<ClipSweepRunning> running;
    std::vector<ClipSweepKey> keys;
    std::vector<std::uint32_t> otherStart;
    std::vector<std::uint32_t> otherFill;
    std::vector<std::uint32_t> others;
    std::vector<std::uint8_t> nodeInOrder;
};

class WeilerClipper {
public:
    // Runs the clipper over two paths (a is operand 0) and answers the result
    // (nil when there is none or the run failed).
    std::unique_ptr<PathComp> Combine(PathComp* a, PathComp* b, const GraphAttr* attributes, int operation);
    // The path alone, cleaned (its self-crossings resolved under its fill
    // rule), with a copy of its own attributes; nil when nothing is left.
    std::unique_ptr<PathComp> Clean(PathComp* path);

    // The steps of a run, for the drivers and tests.
    void SetOperands(PathComp* a, PathComp* b);
    void BuildGraph();
    void IntersectAndClassify();
    std::unique_ptr<PathComp> CollectResult(int operation, const GraphAttr* attributes);
    // The crossing records of edges i and j (at most 10).
    int IntersectEdges(std::uint32_t i, std::uint32_t j, ClipCrossing* out);
    // The record lies at ends of both edges, which meet at one vertex already.
    bool IsSharedEnd(const ClipCrossing& crossing) const;

    // Whether the rays are counted by the sweep (the default) or by reading
    // every edge near each ray's line, the reference the sweep agrees with
    // to the bit; tests compare the two.
    void SetSweepClassification(bool on) { sweepClassification_ = on; }

    // The pools (created by the first run; false when they cannot be).
    bool EnsurePools();
    void ResetClipPools();
    void FreeClipPools();
    bool HasPools() const { return vertices_ != nullptr; }
    ClipVertexPool& Vertices() { return *vertices_; }
    ClipEdgePool& Edges() { return *edges_; }

    ~WeilerClipper() { FreeClipPools(); }
    WeilerClipper() = default;
    WeilerClipper(const WeilerClipper&) = delete;
    WeilerClipper& operator=(const WeilerClipper&) = delete;

private:
    std::unique_ptr<PathComp> Run(PathComp* a, PathComp* b, const GraphAttr* attributes, int operation);
    void AddOperand(int k);
    void ApplyCrossings(GeomArray<ClipCrossing>& list, std::size_t count);
    void Classify();
    void SetSides(ClipEdge& edge, const bool evenOdd[2]) const;
    void SpreadAlongChain(std::uint32_t from, const bool evenOdd[2]);
    // The ray sums of every caster, by the bands or by the sweep.
    void CountRaysInBands();
    void CountRaysBySweep(int axis, double reach);
    // Whether the sweep may count this graph's rays; reach is then the
    // largest magnitude of any coordinate.
    bool SweepApplies(double& reach) const;

    PathComp* operands_[2] = {nullptr, nullptr};
    int operandCount_ = 0;
    std::unique_ptr<ClipVertexPool> vertices_;
    std::unique_ptr<ClipEdgePool> edges_;
    ClipScratch scratch_;
    bool sweepClassification_ = true;
};

// The one clipper of the program.
extern WeilerClipper gWeilerClipper;
