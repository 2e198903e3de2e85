// The clipper's classification: both sides of every edge counted as inside
// or outside each operand by the windings along two rays from the edge's
// midpoint, one each way along x (or y). Only the first edge of a stretch
// between crossings casts rays; the others take its sums along the chain.
//
// The rays of a dense graph are counted in one sweep: the rays are sorted
// across their axis and kept in a tree of ranges of rays, each line is put
// into the few nodes whose rays it crosses, and the lines of a node are
// sorted once by where they cross the rays. A ray then takes whole runs of
// lines that cross it far from its start from running sums, and tests one
// by one only the lines crossing near its start (and every cubic), with the
// same arithmetic as the reading of every edge near the ray's line, which
// small graphs, and graphs the sweep cannot order, still use. Both give the
// same sums to the bit.
#include <algorithm>
#include <cmath>
#include <vector>

#include "drawing/geom/xidgeom.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "strokes/weiler_clipper.h"

namespace {

// A box of each edge for the ray tests (ClipRayBox): a ray along x from p
// meets only the edges whose y range holds p.y, along y those whose x range
// holds p.x.
using RayBox = ClipRayBox;

// The edges in use sorted into bands along one axis (each edge in every band
// its range overlaps), so that a ray's line meets only the edges of one band.
class BandIndex {
public:
    // The index lives in the given arrays (a run's kept scratch).
    BandIndex(std::vector<std::size_t>& starts, std::vector<std::uint32_t>& items, std::vector<std::size_t>& fill)
        : starts_(starts), items_(items), fill_(fill) {}

    void Build(const std::vector<RayBox>& boxes, const std::vector<std::uint32_t>& used, int axis) {
        if (used.empty()) return;
        lo_ = hi_ = boxes[used[0]].lo[axis];
        for (std::uint32_t f : used) {
            lo_ = std::min(lo_, double{boxes[f].lo[axis]});
            hi_ = std::max(hi_, double{boxes[f].hi[axis]});
        }
        // A small graph is read whole: bands would cost more than they save.
        if (used.size() < 64 || !std::isfinite(lo_) || !std::isfinite(hi_)) {
            bands_ = 1;
        } else {
            bands_ = std::max<std::size_t>(1, used.size() / 2);
        }
        // Long edges fill many bands: fewer bands until the index stays small.
        for (;;) {
            width_ = (hi_ - lo_) / static_cast<double>(bands_);
            std::size_t total = 0;
            for (std::uint32_t f : used) total += Band(boxes[f].hi[axis]) - Band(boxes[f].lo[axis]) + 1;
            if (bands_ == 1 || total <= 16 * used.size() + 1024) break;
            bands_ /= 2;
        }
        starts_.assign(bands_ + 1, 0);
        for (std::uint32_t f : used) {
            for (std::size_t b = Band(boxes[f].lo[axis]); b <= Band(boxes[f].hi[axis]); ++b) ++starts_[b + 1];
        }
        for (std::size_t b = 0; b < bands_; ++b) starts_[b + 1] += starts_[b];
        items_.resize(starts_[bands_]);
        fill_.assign(starts_.begin(), starts_.end() - 1);
        for (std::uint32_t f : used) {
            for (std::size_t b = Band(boxes[f].lo[axis]); b <= Band(boxes[f].hi[axis]); ++b) items_[fill_[b]++] = f;
        }
    }

    // The edges whose band holds v, in pool order.
    template <class Fn>
    void ForBand(float v, Fn&& fn) const {
        if (bands_ == 0 || !(v >= lo_ && v <= hi_)) return;
        const std::size_t b = Band(v);
        for (std::size_t k = starts_[b]; k < starts_[b + 1]; ++k) fn(items_[k]);
    }

private:
    std::size_t Band(float v) const {
        if (bands_ <= 1 || !(width_ > 0.0)) return 0;
        const double b = std::floor((double{v} - lo_) / width_);
        if (!(b > 0.0)) return 0;
        return std::min(bands_ - 1, static_cast<std::size_t>(b));
    }

    double lo_ = 0.0, hi_ = 0.0, width_ = 0.0;
    std::size_t bands_ = 0;
    std::vector<std::size_t>& starts_;
    std::vector<std::uint32_t>& items_;
    std::vector<std::size_t>& fill_;
};

ClipRay MakeRay(const ClipEdgePool& edges, const ClipVertexPool& vertices, std::uint32_t e) {
    const ClipEdge& edge = edges[e];
    ClipRay ray{};
    ray.edge = e;
    ray.p = edge.MidPoint(vertices);
    if (edge.kind == clipkind::kLine) {
        const FloatPoint s = vertices.Position(edge.start), t = vertices.Position(edge.end);
        ray.d = FloatPoint{t.x - s.x, t.y - s.y};
    } else {
        FloatPoint q[4];
        edge.Points(vertices, q);
        ray.d = beziertangvec(q, 0.5);
    }
    ray.horizontal = std::fabs(ray.d.x) <= std::fabs(ray.d.y);
    ray.at = ray.horizontal ? ray.p.y : ray.p.x;
    ray.along = ray.horizontal ? ray.p.x : ray.p.y;
    return ray;
}

// Adds f's windings on the two rays to the sums of the ray's edge. An edge
// whose box lies wholly on one side of the ray's line crosses neither ray.
void AddWinding(ClipEdgePool& edges, const ClipVertexPool& vertices, const std::vector<RayBox>& boxes,
                const ClipRay& ray, std::uint32_t f) {
    const int axis = ray.horizontal ? 1 : 0;
    if (boxes[f].lo[axis] > ray.at || boxes[f].hi[axis] < ray.at) return;
    ClipEdge& edge = edges[ray.edge];
    const ClipEdge& other = edges[f];
    // A line joining the same two vertices runs through p as e does: where p
    // rounds off the line, it would count as crossing a ray.
    const bool coincident = f == ray.edge || (other.kind == clipkind::kLine && edge.kind == clipkind::kLine &&
                                              ((other.start == edge.start && other.end == edge.end) ||
                                               (other.start == edge.end && other.end == edge.start)));
    std::int32_t w0 = 0, w1 = 0;
    edge.RayWinding(vertices, ray.p, ray.horizontal, ray.d, other, coincident, w0, w1);
    const int k = other.operand;
    edge.sums[ClipEdge::SideSlot(0, k)] += w0;
    edge.sums[ClipEdge::SideSlot(1, k)] += w1;
}

// Walks from an edge along its chain through vertices of exactly two edges,
// both ways, to the edges not classified yet of the same operand:
// fn(edge, following, sameWay) for each, which marks following classified.
template <class Fn>
void WalkChain(ClipEdgePool& edges, const ClipVertexPool& vertices, std::uint32_t from, Fn&& fn) {
    for (std::uint32_t leaveAt = 0; leaveAt < 2; ++leaveAt) {
        std::uint32_t current = from;
        std::uint32_t end = leaveAt;
        for (;;) {
            const ClipEdge& edge = edges[current];
            const std::uint32_t v = end == 1 ? edge.end : edge.start;
            if (v == kClipNone || vertices[v].count != 2) break;
            const ClipIncidence* entries = vertices[v].incidence;
            const ClipIncidence& next = entries[0].edge == current && entries[0].end == end ? entries[1] : entries[0];
            if (next.edge == current) break;
            ClipEdge& following = edges[next.edge];
            if (following.classified || following.operand != edge.operand) break;
            fn(edge, following, next.end != end);
            current = next.edge;
            end = 1 - next.end;
        }
    }
}

// Whether a line's crossings of the rays' lines lie along them in the order
// of its node: sorted by where they cross the first ray's line, the lines
// cross the last one's in the same order to within slack. The crossings are
// linear in the ray's place, so the order then holds for every ray between.
bool NodeInOrder(const ClipSweepKey* first, const ClipSweepKey* last, double slack) {
    double highest = -INFINITY;
    for (const ClipSweepKey* key = first; key != last; ++key) {
        if (highest > key->key1 + slack) return false;
        highest = std::max(highest, key->key1);
    }
    return true;
}

double CrossingAt(const ClipSweepLine& line, float at) {
    return double{line.w0} + (double{at} - line.u0) * double{line.slope};
}

// The slope of a line along the rays as a float, or 0 where it would not be
// finite or near it (a line almost along the rays): such a line is tested
// with the ray test.
float SweepSlope(double du, double dw) {
    const double slope = dw / du;
    return std::fabs(slope) < 1e30 ? static_cast<float>(slope) : 0.0f;
}

}  // namespace

void WeilerClipper::Classify() {
    ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    std::vector<RayBox>& boxes = scratch_.rayBoxes;
    boxes.assign(edges.Count(), RayBox{});
    std::vector<std::uint32_t>& used = scratch_.used;
    used.clear();
    for (std::uint32_t f = edges.First(); f != kClipNone; f = edges.Next(f)) {
        FloatPoint q[4];
        edges[f].Points(vertices, q);
        RayBox box{{q[0].x, q[0].y}, {q[0].x, q[0].y}};
        for (int k = 1; k < 4; ++k) {
            box.lo[0] = std::min(box.lo[0], q[k].x), box.hi[0] = std::max(box.hi[0], q[k].x);
            box.lo[1] = std::min(box.lo[1], q[k].y), box.hi[1] = std::max(box.hi[1], q[k].y);
        }
        boxes[f] = box;
        used.push_back(f);
    }
    bool evenOdd[2] = {false, false};
    for (int k = 0; k < operandCount_; ++k) {
        evenOdd[k] = operands_[k] && (operands_[k]->attr.flags & GraphAttr::kEvenOdd) != 0;
    }
    // The edges that cast rays: those the loop below meets unclassified.
    // Which they are depends on the graph alone, not on any sum, so all rays
    // can be counted before the sums are spread.
    std::vector<ClipRay>& rays = scratch_.rays;
    rays.clear();
    for (std::uint32_t e : used) {
        if (edges[e].classified) continue;
        rays.push_back(MakeRay(edges, vertices, e));
        edges[e].classified = 1;
        WalkChain(edges, vertices, e, [](const ClipEdge&, ClipEdge& following, bool) { following.classified = 1; });
    }
    for (std::uint32_t e : used) edges[e].classified = 0;
    double reach = 0.0;
    if (SweepApplies(reach)) {
        CountRaysBySweep(0, reach);
        CountRaysBySweep(1, reach);
    } else {
        CountRaysInBands();
    }
    for (std::uint32_t e : used) {
        ClipEdge& edge = edges[e];
        if (edge.classified) continue;
        edge.classified = 1;
        SetSides(edge, evenOdd);
        SpreadAlongChain(e, evenOdd);
    }
}

void WeilerClipper::CountRaysInBands() {
    ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    const std::vector<RayBox>& boxes = scratch_.rayBoxes;
    // Horizontal rays look along y bands, vertical ones along x bands.
    BandIndex byY(scratch_.bandStarts[1], scratch_.bandItems[1], scratch_.bandFill);
    BandIndex byX(scratch_.bandStarts[0], scratch_.bandItems[0], scratch_.bandFill);
    byY.Build(boxes, scratch_.used, 1);
    byX.Build(boxes, scratch_.used, 0);
    for (const ClipRay& ray : scratch_.rays) {
        (ray.horizontal ? byY : byX).ForBand(ray.at, [&](std::uint32_t f) { AddWinding(edges, vertices, boxes, ray, f); });
    }
}

bool WeilerClipper::SweepApplies(double& reach) const {
    // Below this the bands read the graph whole, which costs less than
    // building the sweep.
    if (!sweepClassification_ || scratch_.used.size() < 64) return false;
    // The sweep's bounds on rounding need finite coordinates.
    double largest = 0.0;
    for (std::uint32_t f : scratch_.used) {
        const RayBox& box = scratch_.rayBoxes[f];
        for (int k = 0; k < 2; ++k) {
            if (!std::isfinite(box.lo[k]) || !std::isfinite(box.hi[k])) return false;
            largest = std::max({largest, std::fabs(double{box.lo[k]}), std::fabs(double{box.hi[k]})});
        }
    }
    for (const ClipRay& ray : scratch_.rays) {
        if (!std::isfinite(ray.at) || !std::isfinite(ray.along)) return false;
    }
    reach = largest;
    return largest > 0.0;
}

void WeilerClipper::CountRaysBySweep(int axis, double reach) {
    ClipEdgePool& edges = *edges_;
    const ClipVertexPool& vertices = *vertices_;
    ClipScratch& s = scratch_;
    const std::vector<RayBox>& boxes = s.rayBoxes;
    const std::vector<ClipRay>& rays = s.rays;

    // The rays of this axis (horizontal rays have axis 1: their lines are
    // y = at), sorted by their lines.
    std::vector<std::uint32_t>& order = s.rayOrder;
    order.clear();
    for (std::uint32_t r = 0; r < rays.size(); ++r) {
        if ((rays[r].horizontal ? 1 : 0) == axis) order.push_back(r);
    }
    if (order.empty()) return;
    std::sort(order.begin(), order.end(), [&](std::uint32_t l, std::uint32_t r) {
        return rays[l].at < rays[r].at || (rays[l].at == rays[r].at && l < r);
    });
    const std::size_t m = order.size();
    std::vector<float>& at = s.rayAt;
    at.resize(m);
    for (std::size_t i = 0; i < m; ++i) at[i] = rays[order[i]].at;

    // A tree over the sorted rays: node n > 0 covers the leaves below it,
    // leaf i is node size + i. A range of rays is the union of at most two
    // nodes a level.
    std::size_t size = 1;
    while (size < m) size *= 2;
    const auto forNodes = [size](std::size_t i0, std::size_t i1, auto&& fn) {
        for (std::size_t l = i0 + size, r = i1 + size; l < r; l /= 2, r /= 2) {
            if (l & 1) fn(l++);
            if (r & 1) fn(--r);
        }
    };
    // The rays a line crosses: along x (axis 1) one end above the ray's line
    // and the other on or below it; along y one end left of it, the other on
    // or right of it. A cubic may reach every ray its box holds.
    const auto lineRange = [&](const ClipEdge& edge, std::size_t& i0, std::size_t& i1) {
        const FloatPoint a = vertices.Position(edge.start), b = vertices.Position(edge.end);
        const float ua = axis == 1 ? a.y : a.x, ub = axis == 1 ? b.y : b.x;
        const float lo = std::min(ua, ub), hi = std::max(ua, ub);
        if (axis == 1) {
            i0 = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), lo) - at.begin());
            i1 = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), hi) - at.begin());
        } else {
            i0 = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), lo) - at.begin());
            i1 = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), hi) - at.begin());
        }
    };
    const auto boxRange = [&](std::uint32_t f, std::size_t& i0, std::size_t& i1) {
        i0 = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), boxes[f].lo[axis]) - at.begin());
        i1 = static_cast<std::size_t>(std::upper_bound(at.begin(), at.end(), boxes[f].hi[axis]) - at.begin());
    };

    // Two passes over the edges: the counts of each node, then its entries.
    s.lineStart.assign(2 * size + 1, 0);
    s.otherStart.assign(2 * size + 1, 0);
    // Whether a line goes into the sorted lines (else with the cubics).
    const auto sortable = [&](const ClipEdge& edge) {
        if (edge.kind != clipkind::kLine) return false;
        const FloatPoint a = vertices.Position(edge.start), b = vertices.Position(edge.end);
        const double du = axis == 1 ? double{b.y} - a.y : double{b.x} - a.x;
        const double dw = axis == 1 ? double{b.x} - a.x : double{b.y} - a.y;
        return du == 0.0 || SweepSlope(du, dw) != 0.0f || dw == 0.0;
    };
    for (std::uint32_t f : s.used) {
        std::size_t i0 = 0, i1 = 0;
        if (sortable(edges[f])) {
            lineRange(edges[f], i0, i1);
            forNodes(i0, i1, [&](std::size_t n) { ++s.lineStart[n + 1]; });
        } else {
            boxRange(f, i0, i1);
            forNodes(i0, i1, [&](std::size_t n) { ++s.otherStart[n + 1]; });
        }
    }
    for (std::size_t n = 0; n < 2 * size; ++n) {
        s.lineStart[n + 1] += s.lineStart[n];
        s.otherStart[n + 1] += s.otherStart[n];
    }
    s.lines.resize(s.lineStart[2 * size]);
    s.others.resize(s.otherStart[2 * size]);
    s.lineFill.assign(s.lineStart.begin(), s.lineStart.end() - 1);
    s.otherFill.assign(s.otherStart.begin(), s.otherStart.end() - 1);
    s.ways.resize(edges.Count());
    for (std::uint32_t f : s.used) {
        const ClipEdge& edge = edges[f];
        std::size_t i0 = 0, i1 = 0;
        if (!sortable(edge)) {
            boxRange(f, i0, i1);
            forNodes(i0, i1, [&](std::size_t n) { s.others[s.otherFill[n]++] = f; });
            continue;
        }
        lineRange(edge, i0, i1);
        if (i0 >= i1) continue;
        const FloatPoint a = vertices.Position(edge.start), b = vertices.Position(edge.end);
        const float ua = axis == 1 ? a.y : a.x, ub = axis == 1 ? b.y : b.x;
        const float wa = axis == 1 ? a.x : a.y, wb = axis == 1 ? b.x : b.y;
        const ClipSweepLine line{wa, ua, SweepSlope(double{ub} - ua, double{wb} - wa), f};
        // Upwards in the frame of the ray test: along y for rays along x,
        // towards smaller x for rays along y (the test turns the frame).
        s.ways[f] = (axis == 1 ? ub > ua : ub < ua) ? 1 : -1;
        forNodes(i0, i1, [&](std::size_t n) { s.lines[s.lineFill[n]++] = line; });
    }
    s.running.resize(s.lines.size());

    // Each node's lines sorted by their crossings. The sweep takes a line's
    // way from the running sums only where its crossing lies farther than
    // `margin` from the ray's start: the ray test's own rounding (the
    // points' offsets from p in floats) can misplace a crossing only within
    // some 2^-21 times the largest coordinate, and the float slope moves the
    // crossings computed here by at most 2^-23 of it, so beyond the margin
    // the test gives the same side. The slack absorbs the rounding of the
    // crossings in doubles.
    const double margin = std::ldexp(reach, -14);
    const double slack = std::ldexp(reach, -28);
    s.nodeInOrder.assign(2 * size, 0);
    for (std::size_t n = 1; n < 2 * size; ++n) {
        ClipSweepLine* first = s.lines.data() + s.lineStart[n];
        ClipSweepLine* last = s.lines.data() + s.lineStart[n + 1];
        if (first == last) continue;
        std::size_t lo = n, hi = n;
        while (lo < size) lo = 2 * lo, hi = 2 * hi + 1;
        const float qmin = at[lo - size], qmax = at[std::min(hi - size, m - 1)];
        s.keys.clear();
        for (const ClipSweepLine* line = first; line != last; ++line) {
            s.keys.push_back(ClipSweepKey{CrossingAt(*line, qmin), CrossingAt(*line, qmax), *line});
        }
        std::sort(s.keys.begin(), s.keys.end(), [](const ClipSweepKey& l, const ClipSweepKey& r) {
            if (l.key0 != r.key0) return l.key0 < r.key0;
            if (l.key1 != r.key1) return l.key1 < r.key1;
            return l.line.edge < r.line.edge;
        });
        const bool inOrder = NodeInOrder(s.keys.data(), s.keys.data() + s.keys.size(), slack);
        s.nodeInOrder[n] = inOrder ? 1 : 0;
        ClipSweepRunning* running = s.running.data() + s.lineStart[n];
        ClipSweepRunning sums{{0, 0}};
        for (std::size_t k = 0; k < s.keys.size(); ++k) {
            const std::uint32_t f = s.keys[k].line.edge;
            sums.sums[edges[f].operand] += s.ways[f];
            first[k] = s.keys[k].line;
            running[k] = sums;
        }
    }

    // Every ray along the nodes above its leaf.
    for (std::size_t i = 0; i < m; ++i) {
        const ClipRay& ray = rays[order[i]];
        ClipEdge& edge = edges[ray.edge];
        const bool leftIsSide0 = ray.horizontal ? ray.d.y > 0.0f : ray.d.x < 0.0f;
        const double along = ray.along;
        for (std::size_t n = size + i; n >= 1; n /= 2) {
            for (std::uint32_t k = s.otherStart[n]; k < s.otherStart[n + 1]; ++k) {
                AddWinding(edges, vertices, boxes, ray, s.others[k]);
            }
            const ClipSweepLine* first = s.lines.data() + s.lineStart[n];
            const ClipSweepLine* last = s.lines.data() + s.lineStart[n + 1];
            if (first == last) continue;
            if (!s.nodeInOrder[n]) {
                for (const ClipSweepLine* line = first; line != last; ++line) {
                    AddWinding(edges, vertices, boxes, ray, line->edge);
                }
                continue;
            }
            // Far on the left, near the start (tested one by one), far on
            // the right.
            const ClipSweepLine* near = std::partition_point(
                first, last, [&](const ClipSweepLine& line) { return CrossingAt(line, ray.at) < along - margin; });
            const ClipSweepLine* right = near;
            for (; right != last && CrossingAt(*right, ray.at) <= along + margin; ++right) {
                AddWinding(edges, vertices, boxes, ray, right->edge);
            }
            const ClipSweepRunning* running = s.running.data() + s.lineStart[n];
            const std::size_t count = static_cast<std::size_t>(last - first);
            const std::size_t nearAt = static_cast<std::size_t>(near - first);
            const std::size_t rightAt = static_cast<std::size_t>(right - first);
            for (int k = 0; k < 2; ++k) {
                const std::int32_t before = nearAt == 0 ? 0 : running[nearAt - 1].sums[k];
                const std::int32_t upTo = rightAt == 0 ? 0 : running[rightAt - 1].sums[k];
                // A ray to the right counts an upward crossing +1, one to
                // the left -1 (ChordWinding's table).
                const std::int32_t onLeft = -before;
                const std::int32_t onRight = running[count - 1].sums[k] - upTo;
                edge.sums[ClipEdge::SideSlot(0, k)] += leftIsSide0 ? onLeft : onRight;
                edge.sums[ClipEdge::SideSlot(1, k)] += leftIsSide0 ? onRight : onLeft;
            }
        }
    }
}

void WeilerClipper::SetSides(ClipEdge& edge, const bool evenOdd[2]) const {
    // Each operand's sums count under that operand's own fill rule.
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 2; ++k) {
            const std::int32_t sum = edge.sums[ClipEdge::SideSlot(s, k)];
            std::uint8_t inside = 0;
            if (k < operandCount_) inside = evenOdd[k] ? (sum & 1) != 0 : sum != 0;
            edge.side[ClipEdge::SideSlot(s, k)] = inside;
        }
    }
}

void WeilerClipper::SpreadAlongChain(std::uint32_t from, const bool evenOdd[2]) {
    // Through a vertex of only two edges the regions beside one edge go on
    // beside the next: its sides take the same windings (exchanged when it
    // runs the other way), so that only one edge of every stretch between
    // crossings casts rays.
    WalkChain(*edges_, *vertices_, from, [&](const ClipEdge& edge, ClipEdge& following, bool sameWay) {
        for (int k = 0; k < 2; ++k) {
            following.sums[ClipEdge::SideSlot(0, k)] = edge.sums[ClipEdge::SideSlot(sameWay ? 0 : 1, k)];
            following.sums[ClipEdge::SideSlot(1, k)] = edge.sums[ClipEdge::SideSlot(sameWay ? 1 : 0, k)];
        }
        following.classified = 1;
        SetSides(following, evenOdd);
    });
}
