#include "render/gdi_clipper.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/failure_frames.h"
#include "core/fixed_segment.h"

namespace {

// Differences in 64 bits and products in 128: output coordinates reach
// ±32,767.0, whose differences overflow 32 bits, so every side-of-line
// decision stays exact for any pair of points.
struct Vec {
    std::int64_t x;
    std::int64_t y;
};

Vec Sub(RFixedPoint a, RFixedPoint b) {
    return {std::int64_t{a.x.value} - b.x.value, std::int64_t{a.y.value} - b.y.value};
}

__int128 Cross(Vec u, Vec v) { return static_cast<__int128>(u.x) * v.y - static_cast<__int128>(u.y) * v.x; }

__int128 SquaredDistance(RFixedPoint a, RFixedPoint b) {
    const Vec d = Sub(a, b);
    return static_cast<__int128>(d.x) * d.x + static_cast<__int128>(d.y) * d.y;
}

// 0.125 units: a crossing closer than this on both axes reuses the node.
constexpr std::int64_t kSnap = 8192;

bool IsNear(RFixedPoint a, RFixedPoint b) {
    const Vec d = Sub(a, b);
    return d.x < kSnap && d.x > -kSnap && d.y < kSnap && d.y > -kSnap;
}

// The core allocator raises -108 when it has no room.
PolyNode* NewNode() { return new PolyNode; }

template <class Visit>
void ForEachNode(const PolyRing& ring, Visit visit) {
    for (PolyNode* node = ring.first; node; node = node->next) visit(node);
}

std::vector<PolyNode*> NodesOf(const PolyRing& ring) {
    std::vector<PolyNode*> nodes;
    ForEachNode(ring, [&](PolyNode* node) { nodes.push_back(node); });
    return nodes;
}

struct Edge {
    PolyNode* start;
    PolyNode* end;
};

std::vector<Edge> EdgesOf(const PolyRing& ring) {
    std::vector<Edge> edges;
    ForEachNode(ring, [&](PolyNode* node) { edges.push_back({node, ring.Next(node)}); });
    return edges;
}

bool BoxesApart(RFixedPoint p0, RFixedPoint p1, RFixedPoint q0, RFixedPoint q1) {
    return std::max(p0.x.value, p1.x.value) < std::min(q0.x.value, q1.x.value) ||
           std::max(q0.x.value, q1.x.value) < std::min(p0.x.value, p1.x.value) ||
           std::max(p0.y.value, p1.y.value) < std::min(q0.y.value, q1.y.value) ||
           std::max(q0.y.value, q1.y.value) < std::min(p0.y.value, p1.y.value);
}

bool SegmentsMeet(RFixedPoint p0, RFixedPoint p1, RFixedPoint q0, RFixedPoint q1, RFixedPoint* point) {
    if (BoxesApart(p0, p1, q0, q1)) return false;
    return IntersectFixedLines(p0, p1, q0, q1, point, true);
}

// A node of the edge (as it was when the pass began) within the snapping
// distance of p, or nil.
PolyNode* NearNode(PolyRing& ring, const Edge& edge, RFixedPoint p) {
    for (PolyNode* node = edge.start;; node = ring.Next(node)) {
        if (IsNear(node->point, p)) return node;
        if (node == edge.end) return nullptr;
    }
}

// A new node at p on the edge, after the crossings already inserted on it
// nearer to its start.
PolyNode* InsertCrossingNode(PolyRing& ring, const Edge& edge, RFixedPoint p) {
    const __int128 distance = SquaredDistance(edge.start->point, p);
    PolyNode* after = edge.start;
    while (ring.Next(after) != edge.end && SquaredDistance(edge.start->point, ring.Next(after)->point) < distance) {
        after = ring.Next(after);
    }
    return ring.InsertAfter(after, p);
}

void Pair(PolyNode* a, PolyNode* b) {
    if (a == b) return;
    if (!a->partner) a->partner = b;
    if (!b->partner) b->partner = a;
}

// Crossing rule at a node with point P whose partner Q lies on the other
// ring: step is the direction walked from P.
std::int32_t ClassAtCrossing(const PolyNode* node, Vec step) {
    const PolyNode* q = node->partner;
    const PolyRing& other = *q->owner;
    const Vec in = Sub(node->point, other.Previous(q)->point);
    const Vec out = Sub(other.Next(q)->point, node->point);
    const __int128 ab = Cross(step, in);
    const __int128 ac = Cross(step, out);
    if (Cross(in, out) < 0) return ab > 0 && ac > 0 ? kSegmentInside : kSegmentOutside;
    return ab <= 0 && ac <= 0 ? kSegmentOutside : kSegmentInside;
}

void Classify(PolyRing& ring, const PolyRing& other) {
    ForEachNode(ring, [&](PolyNode* n) {
        PolyNode* m = ring.Next(n);
        if (n->partner) {
            const PolyNode* p = n->partner;
            const PolyNode* q = m->partner;
            if (q && q->owner == p->owner && (q == other.Next(p) || p == other.Next(q))) {
                n->segmentClass = kSegmentAlong;
            } else {
                n->segmentClass = ClassAtCrossing(n, Sub(m->point, n->point));
            }
        } else if (m->partner) {
            n->segmentClass = ClassAtCrossing(m, Sub(n->point, m->point));
        } else {
            bool inN = RingContains(other, n->point, 0);
            bool inM = RingContains(other, m->point, 0);
            if (inN != inM) {
                const bool yN = RingContains(other, n->point, 1);
                const bool yM = RingContains(other, m->point, 1);
                if (yN == yM) inN = yN, inM = yM;
            }
            n->segmentClass = inN || inM ? kSegmentInside : kSegmentOutside;
        }
    });
}

// Numbers the nodes for the matrix (a crossing node and its partner share
// one number) and answers how many numbers were given.
std::int64_t NumberNodes(PolyRing& a, PolyRing& b) {
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    ForEachNode(a, [&](PolyNode* n) { n->mark = kNone; });
    ForEachNode(b, [&](PolyNode* n) { n->mark = kNone; });
    std::int64_t count = 0;
    auto number = [&](PolyNode* n) {
        if (n->partner && n->partner->mark != kNone) {
            n->mark = n->partner->mark;
        } else {
            if (count >= kMaxCrossingMatrixNodes) RaiseError(kErrNoMemory, 0);
            n->mark = static_cast<std::uint32_t>(count++);
        }
    };
    ForEachNode(a, number);
    if (&b != &a) ForEachNode(b, number);
    return count;
}

// The directed ring iterator of a walk.
struct RingWalker {
    PolyRing* ring;
    int direction;  // 0 forwards, 1 backwards
    PolyNode* current;

    PolyNode* NextNode() const { return direction == 0 ? ring->Next(current) : ring->Previous(current); }
    std::int32_t StepClass() const {
        return direction == 0 ? current->segmentClass : ring->Previous(current)->segmentClass;
    }
    void SwitchToPartner(int newDirection) {
        current = current->partner;
        ring = current->owner;
        direction = newDirection;
    }
};

void AppendWalkNode(PolyRing& result, const RingWalker& walker) {
    PolyNode* node = result.Append(walker.current->point);
    node->segmentClass = walker.StepClass();
    node->owner = walker.ring;  // judged against the rings by where the step came from
    node->partner = walker.current->partner;
}

void TraceRings(PolyRing& ring, PolyNode* start, int direction, CrossingMatrix& matrix, PolyRingList& results) {
    RingWalker walker{&ring, direction, start};
    if (matrix.IsMarked(walker.current, walker.NextNode())) return;
    auto result = std::make_unique<PolyRing>();
    AppendWalkNode(*result, walker);
    const RFixedPoint startPoint = start->point;
    for (;;) {
        PolyNode* next = walker.NextNode();
        if (matrix.IsMarked(walker.current, next)) break;
        matrix.Mark(walker.current, next);
        const RFixedPoint from = walker.current->point;
        walker.current = next;
        const RFixedPoint p = next->point;
        if (p == startPoint) break;
        const Vec v = Sub(p, from);
        Vec w = Sub(walker.NextNode()->point, p);
        if (next->partner) {
            const PolyNode* q = next->partner;
            const PolyRing& qRing = *q->owner;
            int chosen = -1;
            const PolyNode* candidates[2] = {qRing.Next(q), qRing.Previous(q)};
            for (int d = 0; d < 2; ++d) {
                const PolyNode* candidate = candidates[d];
                const Vec u = Sub(candidate->point, p);
                const int turns = (Cross(u, w) > 0) + (Cross(u, v) > 0) + (Cross(v, w) > 0);
                if (turns >= 2 && !(candidate->point == from) && !matrix.IsMarked(q, candidate)) {
                    chosen = d;
                    w = u;
                }
            }
            if (chosen >= 0) walker.SwitchToPartner(chosen);
        }
        if (!(p == result->last->point)) AppendWalkNode(*result, walker);
    }
    if (!RingIsPositive(*result)) results.push_back(std::move(result));
}

void StartWalks(PolyRing& x, CrossingMatrix& matrix, PolyRingList& results) {
    for (PolyNode* node : NodesOf(x)) {
        TraceRings(x, node, 0, matrix, results);
        if (node == x.first) TraceRings(x, node, 1, matrix, results);
        if (PolyNode* q = node->partner) {
            PolyRing& qRing = *q->owner;
            if (q->segmentClass != kSegmentAlong) TraceRings(qRing, q, 0, matrix, results);
            if (qRing.Previous(q)->segmentClass != kSegmentAlong) TraceRings(qRing, q, 1, matrix, results);
        }
    }
}

// What one step of a result ring says of the ring's relation to z: 1 for a
// step of z outside the other ring or of the other ring inside z, 2 for a
// step of the other ring outside z, 0 for a step of z inside the other ring
// or along it. Every step counts, those leaving a crossing too: a ring whose
// only step of one ring runs from crossing to crossing is judged by it.
int Judge(const PolyNode* node, const PolyRing* z) {
    switch (node->segmentClass) {
    case kSegmentOutside:
        return node->owner == z ? 1 : 2;
    case kSegmentInside:
        return node->owner != z ? 1 : 0;
    default:
        return 0;
    }
}

int JudgeRing(const PolyRing& ring, const PolyRing* z) {
    int value = 0;
    ForEachNode(ring, [&](const PolyNode* node) { value |= Judge(node, z); });
    return value;
}

void Deliver(PolyRingList* list, const PolyRing& ring) {
    if (list) list->push_back(ring.Copy());
}

// The nearest vertex of the outer ring a bridge from inner node t may reach.
PolyNode* FindBridgeVertex(const PolyRing& outer, const PolyRing& inner, const PolyNode* t,
                           const PolyNode* avoidVertex, const PolyNode* firstT, const PolyNode* firstV) {
    const Vec along = Sub(inner.Next(t)->point, t->point);
    PolyNode* best = nullptr;
    __int128 bestDistance = 0;
    ForEachNode(outer, [&](PolyNode* v) {
        if (v == avoidVertex) return;
        const __int128 distance = SquaredDistance(t->point, v->point);
        if (best && distance >= bestDistance) return;
        bool reaches = v->point == t->point;
        if (!reaches && Cross(along, Sub(v->point, t->point)) > 0) {
            reaches = true;
            // The bridge may cross neither ring (it would make the two parts
            // overlap) nor the first bridge.
            for (const Edge& e : EdgesOf(outer)) {
                if (e.start == v || e.end == v) continue;
                if (SegmentsMeet(t->point, v->point, e.start->point, e.end->point, nullptr)) {
                    reaches = false;
                    break;
                }
            }
            if (reaches) {
                for (const Edge& e : EdgesOf(inner)) {
                    if (e.start == t || e.end == t) continue;
                    if (SegmentsMeet(t->point, v->point, e.start->point, e.end->point, nullptr)) {
                        reaches = false;
                        break;
                    }
                }
            }
            if (reaches && firstT && SegmentsMeet(t->point, v->point, firstT->point, firstV->point, nullptr)) {
                reaches = false;
            }
        }
        if (reaches) best = v, bestDistance = distance;
    });
    return best;
}

// Tries the inner nodes from start on until one reaches the outer ring.
bool FindBridge(const PolyRing& outer, const PolyRing& inner, PolyNode* start, const PolyNode* avoidT,
                const PolyNode* avoidV, PolyNode** t, PolyNode** v) {
    PolyNode* node = start;
    do {
        if (node != avoidT) {
            if (PolyNode* vertex = FindBridgeVertex(outer, inner, node, avoidV, avoidT, avoidV)) {
                *t = node;
                *v = vertex;
                return true;
            }
        }
        node = inner.Next(node);
    } while (node != start);
    return false;
}

void AppendDistinct(PolyRing& ring, RFixedPoint point) {
    if (!ring.last || !(ring.last->point == point)) ring.Append(point);
}

// Outer from v1 forwards to v2, then inner from t2 backwards to t1.
std::unique_ptr<PolyRing> BridgedPart(const PolyRing& outer, const PolyRing& inner, PolyNode* v1, PolyNode* v2,
                                      PolyNode* t2, PolyNode* t1) {
    auto part = std::make_unique<PolyRing>();
    for (PolyNode* n = v1;; n = outer.Next(n)) {
        AppendDistinct(*part, n->point);
        if (n == v2) break;
    }
    for (PolyNode* n = t2;; n = inner.Previous(n)) {
        AppendDistinct(*part, n->point);
        if (n == t1) break;
    }
    while (part->Count() > 1 && part->last->point == part->first->point) {
        PolyNode* last = part->last;
        part->last = last->previous;
        part->last->next = nullptr;
        delete last;
    }
    OrientRing(*part);
    return part;
}

// A copy whose node at the same position as `node` in the original is returned through `copied`.
std::unique_ptr<PolyRing> CopyFinding(const PolyRing& ring, const PolyNode* node, PolyNode** copied) {
    auto copy = std::make_unique<PolyRing>();
    *copied = nullptr;
    ForEachNode(ring, [&](const PolyNode* n) {
        PolyNode* c = copy->Append(n->point);
        if (n == node) *copied = c;
    });
    return copy;
}

}  // namespace

PolyRing::~PolyRing() {
    for (PolyNode* node = first; node;) {
        PolyNode* next = node->next;
        delete node;
        node = next;
    }
}

std::int32_t PolyRing::Count() const {
    std::int32_t count = 0;
    for (PolyNode* node = first; node; node = node->next) ++count;
    return count;
}

PolyNode* PolyRing::Append(RFixedPoint point) {
    PolyNode* node = NewNode();
    node->point = point;
    node->owner = this;
    node->previous = last;
    if (last) last->next = node;
    else first = node;
    last = node;
    return node;
}

PolyNode* PolyRing::InsertAfter(PolyNode* node, RFixedPoint point) {
    if (node == last) return Append(point);
    PolyNode* added = NewNode();
    added->point = point;
    added->owner = this;
    added->previous = node;
    added->next = node->next;
    node->next->previous = added;
    node->next = added;
    return added;
}

void PolyRing::Reverse() {
    for (PolyNode* node = first; node; node = node->previous) std::swap(node->next, node->previous);
    std::swap(first, last);
}

std::unique_ptr<PolyRing> PolyRing::Copy() const {
    auto copy = std::make_unique<PolyRing>();
    ForEachNode(*this, [&](const PolyNode* node) { copy->Append(node->point); });
    return copy;
}

CrossingMatrix::CrossingMatrix(std::int64_t nodes) : nodes_(nodes) {
    if (nodes < 0 || nodes > kMaxCrossingMatrixNodes) RaiseError(kErrNoMemory, 0);
    bits_.assign(static_cast<std::size_t>(ByteSize(nodes)), 0);
}

bool CrossingMatrix::IsMarked(const PolyNode* from, const PolyNode* to) const {
    const std::uint64_t bit = Bit(from, to);
    return (bits_[bit >> 3] >> (bit & 7)) & 1;
}

void CrossingMatrix::Mark(const PolyNode* from, const PolyNode* to) {
    const std::uint64_t bit = Bit(from, to);
    bits_[bit >> 3] |= static_cast<std::uint8_t>(1u << (bit & 7));
}

std::unique_ptr<PolyRing> MakeRing(const GdiPolygon& polygon, std::int32_t* count) {
    auto ring = std::make_unique<PolyRing>();
    for (const RFixedPoint& point : polygon) AppendDistinct(*ring, point);
    while (ring->first != ring->last && ring->last->point == ring->first->point) {
        PolyNode* last = ring->last;
        ring->last = last->previous;
        ring->last->next = nullptr;
        delete last;
    }
    if (count) *count = ring->Count();
    return ring;
}

GdiPolygon RingToPolygon(const PolyRing& ring) {
    GdiPolygon polygon;
    ForEachNode(ring, [&](const PolyNode* node) { polygon.push_back(node->point); });
    if (ring.first && !(ring.last->point == ring.first->point)) polygon.push_back(ring.first->point);
    return polygon;
}

bool RingIsPositive(const PolyRing& ring) {
    if (!ring.first) return false;
    const RFixedPoint origin = ring.first->point;
    __int128 twiceArea = 0;
    for (PolyNode* node = ring.first; node; node = node->next) {
        twiceArea += Cross(Sub(node->point, origin), Sub(ring.Next(node)->point, origin));
    }
    return twiceArea > 0;
}

bool RingContains(const PolyRing& ring, RFixedPoint point, int axis) {
    // Along +y the roles of the coordinates swap.
    auto u = [axis](RFixedPoint p) { return std::int64_t{axis == 0 ? p.x.value : p.y.value}; };
    auto w = [axis](RFixedPoint p) { return std::int64_t{axis == 0 ? p.y.value : p.x.value}; };
    bool inside = false;
    for (PolyNode* node = ring.first; node; node = node->next) {
        const RFixedPoint a = node->point;
        if (a == point) return true;
        const RFixedPoint b = ring.Next(node)->point;
        if ((w(a) > w(point)) == (w(b) > w(point))) continue;
        // Where the edge meets the ray's line, relative to the point, times
        // the edge's rise; the sign says whether that is ahead of the point.
        __int128 ahead = static_cast<__int128>(u(a) - u(point)) * (w(b) - w(a)) +
                         static_cast<__int128>(w(point) - w(a)) * (u(b) - u(a));
        if (w(b) < w(a)) ahead = -ahead;
        if (ahead > 0) inside = !inside;
    }
    return inside;
}

void OrientRing(PolyRing& ring) {
    if (RingIsPositive(ring)) ring.Reverse();
}

std::int32_t InsertCrossings(PolyRing& a, PolyRing& b) {
    std::int32_t found = 0;
    for (int pass = 0; pass < kMaxCrossingPasses; ++pass) {
        bool inserted = false;
        const std::vector<Edge> edgesA = EdgesOf(a);
        const std::vector<Edge> edgesB = EdgesOf(b);
        for (const Edge& ea : edgesA) {
            for (const Edge& eb : edgesB) {
                RFixedPoint p;
                if (!SegmentsMeet(ea.start->point, ea.end->point, eb.start->point, eb.end->point, &p)) continue;
                ++found;
                // Partners share one point: a node that stands for the
                // crossing lends its point to the new node on the other ring.
                PolyNode* na = NearNode(a, ea, p);
                PolyNode* nb = NearNode(b, eb, p);
                if (na) p = na->point;
                else if (nb) p = nb->point;
                if (!na) na = InsertCrossingNode(a, ea, p), inserted = true;
                if (!nb) nb = InsertCrossingNode(b, eb, p), inserted = true;
                Pair(na, nb);
            }
        }
        if (!inserted) break;
    }
    return found;
}

std::int32_t CountSelfCrossings(PolyRing& ring) {
    std::int32_t added = 0;
    for (int pass = 0; pass < kMaxCrossingPasses; ++pass) {
        bool inserted = false;
        const std::vector<Edge> edges = EdgesOf(ring);
        for (std::size_t i = 0; i < edges.size(); ++i) {
            for (std::size_t j = i + 1; j < edges.size(); ++j) {
                const Edge& e1 = edges[i];
                const Edge& e2 = edges[j];
                if (e1.end == e2.start || e2.end == e1.start) continue;  // adjacent
                RFixedPoint p;
                if (!SegmentsMeet(e1.start->point, e1.end->point, e2.start->point, e2.end->point, &p)) continue;
                // The second node is new whenever the first is: the first
                // would be near enough to stand for both.
                PolyNode* n1 = NearNode(ring, e1, p);
                PolyNode* n2 = n1 ? NearNode(ring, e2, p) : nullptr;
                if (n1) p = n1->point;
                if (!n1) n1 = InsertCrossingNode(ring, e1, p), ++added, inserted = true;
                if (!n2) n2 = InsertCrossingNode(ring, e2, p), ++added, inserted = true;
                Pair(n1, n2);
            }
        }
        if (!inserted) break;
    }
    return added;
}

void CombineRings(const PolyRing& a0, const PolyRing& b0, PolyRingList* outside1, PolyRingList* outside2,
                  PolyRingList* common) {
    const std::unique_ptr<PolyRing> a = a0.Copy();
    const std::unique_ptr<PolyRing> b = b0.Copy();
    if (!a->first || !b->first) return;
    OrientRing(*a);
    OrientRing(*b);
    if (InsertCrossings(*a, *b) == 0) {
        if (RingContains(*a, b->first->point, 0)) {
            Deliver(common, *b);
            if (outside1) CutHole(*a, *b, *outside1);
        } else if (RingContains(*b, a->first->point, 0)) {
            Deliver(common, *a);
            if (outside2) CutHole(*b, *a, *outside2);
        } else {
            Deliver(outside1, *a);
            Deliver(outside2, *b);
        }
        return;
    }
    Classify(*a, *b);
    Classify(*b, *a);
    CrossingMatrix matrix(NumberNodes(*a, *b));
    PolyRingList traced;
    StartWalks(*a, matrix, traced);
    StartWalks(*b, matrix, traced);
    for (const std::unique_ptr<PolyRing>& ring : traced) {
        const int forA = JudgeRing(*ring, a.get());
        const int forB = JudgeRing(*ring, b.get());
        if (forA == 3 || forB == 3) continue;  // an outline of the union
        if (forA == 2 || forB == 2) Deliver(forA == 1 ? outside1 : outside2, *ring);
        else Deliver(common, *ring);
    }
}

void CutHole(const PolyRing& outer0, const PolyRing& inner0, PolyRingList& out, const PolyNode* sharedOuter,
             const PolyNode* sharedInner) {
    PolyNode* v1 = nullptr;
    PolyNode* t1 = nullptr;
    const std::unique_ptr<PolyRing> outer = CopyFinding(outer0, sharedOuter, &v1);
    const std::unique_ptr<PolyRing> inner = CopyFinding(inner0, sharedInner, &t1);
    if (!outer->first || !inner->first) RaiseError(kErrGeneral, 0);
    OrientRing(*outer);
    OrientRing(*inner);
    PolyNode* top = inner->first;
    PolyNode* bottom = inner->first;
    ForEachNode(*inner, [&](PolyNode* n) {
        const RFixedPoint p = n->point;
        if (p.y.value > top->point.y.value || (p.y == top->point.y && p.x.value > top->point.x.value)) top = n;
        if (p.y.value < bottom->point.y.value || (p.y == bottom->point.y && p.x.value < bottom->point.x.value)) {
            bottom = n;
        }
    });
    // A shared vertex is at distance 0, never farther than the top node's
    // own bridge: it is the first bridge whenever it is given.
    if (!v1 || !t1) {
        v1 = t1 = nullptr;
        if (!FindBridge(*outer, *inner, top, nullptr, nullptr, &t1, &v1)) RaiseError(kErrGeneral, 0);
    }
    PolyNode* v2 = nullptr;
    PolyNode* t2 = nullptr;
    if (!FindBridge(*outer, *inner, bottom, t1, v1, &t2, &v2)) RaiseError(kErrGeneral, 0);
    out.push_back(BridgedPart(*outer, *inner, v1, v2, t2, t1));
    out.push_back(BridgedPart(*outer, *inner, v2, v1, t1, t2));
}

bool SimplifyRing(const PolyRing& ring0, PolyRingList& out) {
    const std::unique_ptr<PolyRing> ring = ring0.Copy();
    if (!ring->first) return false;
    OrientRing(*ring);
    if (CountSelfCrossings(*ring) == 0) return false;
    ForEachNode(*ring, [](PolyNode* n) { n->segmentClass = kSegmentAlong; });
    CrossingMatrix matrix(NumberNodes(*ring, *ring));
    PolyRingList traced;
    StartWalks(*ring, matrix, traced);
    // A lobe that runs against the ring's orientation comes out clockwise
    // only when walked backwards; the walks above start backwards from the
    // first node alone, which lost such lobes unless that node lay on one.
    for (PolyNode* node : NodesOf(*ring)) TraceRings(*ring, node, 1, matrix, traced);
    for (const std::unique_ptr<PolyRing>& part : traced) out.push_back(part->Copy());
    return true;
}
