// Dragging the nodes of a path: the tagged nodes following the grabbed one,
// a span reshaped through the pointer, a control point under the joint kind
// of its anchor.
#include <cmath>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/path_comp.h"

namespace {

std::uint8_t Joint(const PathPoint& p) { return p.flags & PathPoint::kJointMask; }
// True for the two joint kinds that hold a handle in line with what lies across the anchor. Corner
// and linked joints are treated separately by the callers.
bool Bends(const PathPoint& p) {
    return Joint(p) == PathPoint::kSmoothJoint || Joint(p) == PathPoint::kSymmetricJoint;
}
void MoveBy(PathPoint& p, FloatPoint d) {
    p.x += d.x;
    p.y += d.y;
}
void Place(PathPoint& p, FloatPoint q) {
    p.x = q.x;
    p.y = q.y;
}
bool Finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// The nodes around i within its segment, counted cyclically over the real
// nodes.
struct Ring {
    // Example: first = 10 and end = 16 give real nodes 10 to 14 and a closing node 15. Prev(10) is
    // 14, Next(14) is 10 and Next2(14) is 11.
    std::int32_t first = 0;
    std::int32_t end = 0;  // one past the closing node
    // The modulo in Next and Next2 divides by this, so a ring needs at least one real node. Both
    // callers turn away segments of fewer than three nodes.
    std::int32_t Real() const { return end - first - 1; }
    std::int32_t Prev(std::int32_t i) const { return i == first ? end - 2 : i - 1; }
    std::int32_t Prev2(std::int32_t i) const { return Prev(Prev(i)); }
    std::int32_t Next(std::int32_t i) const { return first + (i - first + 1) % Real(); }
    std::int32_t Next2(std::int32_t i) const { return first + (i - first + 2) % Real(); }
};

}  // namespace

// Puts b on the line from a through d, as far from d as it was from r, the anchor's earlier
// position. With a = (0,0), r = (8,0), d = (10,0) and b = (8,3), the distance is 3 and b becomes
// (13,0). Returns false and leaves b alone when a and d practically coincide.
bool AlignControl(FloatPoint a, FloatPoint& b, FloatPoint r, FloatPoint d) {
    const double dx = double{d.x} - a.x, dy = double{d.y} - a.y;
    if (IsFuzzyZero(dx, gFuzzy3e9) && IsFuzzyZero(dy, gFuzzy3e9)) return false;
    double ux = 1.0, uy = 0.0;
    const double len2 = dx * dx + dy * dy;
    // At a length of 0.001 or less the direction is not normalised and the x axis set above is
    // used.
    if (len2 > 1e-6) {
        const double len = std::sqrt(len2);
        ux = dx / len;
        uy = dy / len;
    }
    const double bx = double{b.x} - r.x, by = double{b.y} - r.y;
    const double l = std::hypot(bx, by);
    // Keeps b on the side of the anchor it was on. A handle exactly at right angles to the line
    // goes to the far side from a.
    const double sign = bx * ux + by * uy >= 0.0 ? 1.0 : -1.0;
    b = FloatPoint{static_cast<float>(d.x + sign * l * ux), static_cast<float>(d.y + sign * l * uy)};
    return true;
}

// Takes node indices for AlignControl, with r as a point because the anchor's old position is no
// longer in the nodes once it has moved. Node b is written only on success, so a caller can fall
// back to a plain move.
bool PathComp::AlignNode(std::int32_t a, std::int32_t b, FloatPoint r, std::int32_t d) {
    FloatPoint moved = NodePoint(nodes_[b]);
    if (!AlignControl(NodePoint(nodes_[a]), moved, r, NodePoint(nodes_[d]))) return false;
    Place(nodes_[b], moved);
    return true;
}

int PathComp::DragAtHit(const PathHit& hit, FloatPoint point) {
    if (!HitIsCurrent(hit) || hit.node < 0) return 0;
    // A parameter of practically zero on a taggable node means the node itself was grabbed. Any
    // other hit lies along a span or on a control and reshapes it.
    if (IsTaggableNode(hit.node) && IsFuzzyZero(hit.t, gFuzzy5e12)) return DragTaggedNodes(hit, point);
    return ReshapeSpan(hit, point);
}

int PathComp::DragTaggedNodes(const PathHit& hit, FloatPoint point) {
    using namespace pointtype;
    if (hit.node < 0 || hit.node >= nodeCount_) return 0;
    const FloatPoint p = InverseTransformPoint(transform, point);
    // Taken before the loop, since the grabbed node may itself move there. All tagged nodes get
    // this one offset, in the path's own coordinates.
    const FloatPoint d{p.x - nodes_[hit.node].x, p.y - nodes_[hit.node].y};
    // Rejected before the first write, so a non-finite offset leaves the path untouched.
    if (!Finite(d.x, d.y)) return 0;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan seg) {
        if (seg.count < 3) return;
        const Ring ring{seg.start, seg.start + seg.count};
        const std::int32_t s = ring.first, e = ring.end;
        // Stops short of the closing node, which is only a copy of the start and is rewritten
        // after the loop.
        for (std::int32_t i = s; i < e - 1; ++i) {
            PathPoint& node = nodes_[i];
            if (!IsTagged(node)) continue;
            // The position before the move is kept because handle lengths are measured from it.
            const FloatPoint old = NodePoint(node);
            MoveBy(node, d);
            const std::int32_t prev = ring.Prev(i), prev2 = ring.Prev2(i), next = ring.Next(i), next2 = ring.Next2(i);
            const std::uint8_t type = node.Type(), prevType = nodes_[prev].Type();
            if (type == kBezier) {
                if (i + 1 < e - 1 && nodes_[i + 1].Type() == kControl1) {
                    // Between a line and a curve, a smooth or symmetric node turns its outgoing
                    // handle to continue the line. In other cases, or if aligning fails, the
                    // handle travels with the node.
                    const bool aligned = prevType == kLine && Bends(node) && AlignNode(prev, i + 1, old, i);
                    if (!aligned) MoveBy(nodes_[i + 1], d);
                }
                // The neighbour stays put but the line to it has turned, so the handle on its far
                // side is swung round to match. Its old and new anchor positions are the same
                // point.
                if (!IsTagged(nodes_[prev]) && nodes_[prev2].Type() == kControl2 && Bends(nodes_[prev]))
                    AlignNode(i, prev2, NodePoint(nodes_[prev]), prev);
                if (prevType == kControl2) MoveBy(nodes_[prev], d);
            } else if (prevType == kControl2 && (i > s + 2 || i == s)) {
                if (type != kLine) {
                    // An open end has no outgoing line to align with, so its incoming handle just
                    // follows.
                    MoveBy(nodes_[prev], d);
                } else if (Joint(node) == PathPoint::kCornerJoint) {
                    MoveBy(nodes_[prev], d);
                } else if (Bends(node)) {
                    FloatPoint a = NodePoint(nodes_[next]);
                    if (IsTagged(nodes_[next])) a = FloatPoint{a.x + d.x, a.y + d.y};
                    FloatPoint moved = NodePoint(nodes_[prev]);
                    // The incoming handle is lined up with the outgoing line, measuring its length
                    // from the node's old position.
                    if (AlignControl(a, moved, old, NodePoint(node)))
                        Place(nodes_[prev], moved);
                    else
                        MoveBy(nodes_[prev], d);
                }
                // The same correction on the other side: an untagged smooth neighbour that starts
                // a curve gets its first control realigned with the line arriving from this node.
                if (!IsTagged(nodes_[next]) && nodes_[next].Type() == kBezier && Bends(nodes_[next]))
                    AlignNode(i, next2, NodePoint(nodes_[next]), next);
            } else if (!IsTagged(nodes_[prev]) && nodes_[prev2].Type() == kControl2 && prevType == kLine &&
                       Bends(nodes_[prev])) {
                // Here the moved node ends a straight line, and it is the neighbour's incoming
                // handle that must follow the line's new direction.
                AlignNode(i, prev2, NodePoint(nodes_[prev]), prev);
            } else if (!IsTagged(nodes_[next]) && nodes_[next2].Type() == kControl1 && type == kLine &&
                       Bends(nodes_[next])) {
                AlignNode(i, next2, NodePoint(nodes_[next]), next);
            }
        }
        // The closing node repeats the start's coordinates, so it must be refreshed whenever the
        // start may have moved.
        Place(nodes_[e - 1], NodePoint(nodes_[s]));
    });
    // The flattened polyline was made from the old nodes, and CrossesPolyline prefers it to the
    // nodes whenever it exists.
    DropPolylineCache();
    return 1;
}

// Solves for the position of the one node hit.node that brings the span's point at hit.t under the
// pointer, then adjusts the handles around it. Returns 0 without changing the path if the hit is
// outdated or the result is unusable.
int PathComp::ReshapeSpan(const PathHit& hit, FloatPoint point) {
    using namespace pointtype;
    if (!HitIsCurrent(hit)) return 0;
    const std::int32_t k = hit.node;
    std::int32_t s = 0, e = 0;
    // The node must still lie in the segment the hit names and must not be its closing node, which
    // is overwritten at the end.
    if (FindSegmentOfNode(k, &s, &e) != hit.segment || k > e - 2 || e - s < 3) return 0;
    const Ring ring{s, e};
    const FloatPoint p = InverseTransformPoint(transform, point);
    const long double t = hit.t, u = 1.0L - t;
    const std::uint8_t type = nodes_[k].Type();
    const auto X = [&](std::int32_t i) { return static_cast<long double>(nodes_[i].x); };
    const auto Y = [&](std::int32_t i) { return static_cast<long double>(nodes_[i].y); };
    long double nx = p.x, ny = p.y;
    // At a parameter of practically zero nothing is solved and the node goes straight to the
    // pointer.
    if (!IsFuzzyZero(hit.t, gFuzzy5e12)) {
        if (type == kControl1 || type == kControl2) {
            // The span a0 c1 c2 a1 that holds the control, inside the segment.
            const std::int32_t a0 = type == kControl1 ? k - 1 : k - 2;
            if (a0 < s || a0 + 3 > e - 1) return 0;
            // Bernstein weights of the cubic. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8, so moving
            // the pointer by 3 moves the control by 8.
            const long double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            const long double weight = type == kControl1 ? w1 : w2;
            const std::int32_t other = type == kControl1 ? a0 + 2 : a0 + 1;
            const long double otherWeight = type == kControl1 ? w2 : w1;
            // What remains of the pointer position after the three fixed points have given their
            // share; dividing by the control's weight yields its place.
            const long double rx = p.x - X(a0) * w0 - X(other) * otherWeight - X(a0 + 3) * w3;
            const long double ry = p.y - Y(a0) * w0 - Y(other) * otherWeight - Y(a0 + 3) * w3;
            if (IsFuzzyZero(static_cast<double>(weight), gFuzzy5e12)) {
                // NodePoint the span's end the control has no hold on the curve: it
                // moves by the pointer's offset from the curve instead.
                nx = X(k) + rx - X(k) * weight;
                ny = Y(k) + ry - Y(k) * weight;
            } else {
                nx = rx / weight;
                ny = ry / weight;
            }
        } else if (t <= 0.5L) {
            const std::int32_t b = k + 1;  // the span's end stays
            // Solves p = u * k + t * b for k. With t = 0.25, p = 6 and b = 12 this gives 8 - 4 =
            // 4, and 0.75 * 4 + 0.25 * 12 is 6 again. In this branch u is at least 0.5, so the
            // division stays stable.
            nx = p.x / u + X(b) * (1 - 1 / u);
            ny = p.y / u + Y(b) * (1 - 1 / u);
        } else {
            const std::int32_t a = ring.Prev(k);
            // The mirrored case: the node is the span's far end and the previous node stays. Here
            // t is above 0.5, which bounds the division.
            nx = p.x / t + X(a) * (1 - 1 / t);
            ny = p.y / t + Y(a) * (1 - 1 / t);
        }
    }
    // Checked as float as well, because a value that is finite in double can overflow when stored
    // in a node. Nothing has been written yet.
    if (!Finite(static_cast<double>(nx), static_cast<double>(ny)) || !std::isfinite(static_cast<float>(nx)) ||
        !std::isfinite(static_cast<float>(ny)))
        return 0;
    const FloatPoint old = NodePoint(nodes_[k]);
    Place(nodes_[k], FloatPoint{static_cast<float>(nx), static_cast<float>(ny)});
    // Read back from the stored node, so handles moved by d follow the float position actually
    // reached.
    const FloatPoint d{nodes_[k].x - old.x, nodes_[k].y - old.y};

    if (type == kControl1 || type == kControl2) {
        // The anchor a is the one next to the dragged control, and o is the node across it: the
        // opposite handle if a curve continues there, otherwise the neighbour along a line.
        const std::int32_t a = type == kControl2 ? ring.Next(k) : ring.Prev(k);
        const std::int32_t o = type == kControl2 ? ring.Next2(k) : ring.Prev2(k);
        const bool bothCurves = type == kControl2 ? nodes_[a].Type() == kBezier && nodes_[o].Type() == kControl1
                                                  : nodes_[o].Type() == kControl2;
        const FloatPoint anchor = NodePoint(nodes_[a]);
        if (bothCurves) {
            PathPoint& opposite = nodes_[o];
            const std::uint8_t joint = Joint(nodes_[a]);
            if (joint == PathPoint::kSmoothJoint) {
                const double vx = double{anchor.x} - nodes_[k].x, vy = double{anchor.y} - nodes_[k].y;
                const double len = std::hypot(vx, vy);
                const double reach = std::hypot(double{opposite.x} - anchor.x, double{opposite.y} - anchor.y);
                // Smooth: the opposite handle turns to face away but keeps its length. With the
                // anchor at (0,0), the control at (3,4) and a reach of 10, it lands on (-6,-8). A
                // control lying on its anchor gives no direction, so the handle stays.
                if (len > 0)
                    Place(opposite, FloatPoint{static_cast<float>(anchor.x + vx / len * reach),
                                               static_cast<float>(anchor.y + vy / len * reach)});
            } else if (joint == PathPoint::kSymmetricJoint) {
                // Symmetric: the opposite handle is the mirror image through the anchor, so
                // direction and length both follow.
                Place(opposite, FloatPoint{2 * anchor.x - nodes_[k].x, 2 * anchor.y - nodes_[k].y});
            } else if (joint == PathPoint::kLinkedJoint && (anchor.x != old.x || anchor.y != old.y)) {
                // Linked: the opposite handle turns about the anchor by the same angle as the
                // dragged one and keeps its own length. From (1,0) to (0,1) is a quarter turn,
                // which takes an opposite handle at (-2,0) to (0,-2).
                const double ox = double{old.x} - anchor.x, oy = double{old.y} - anchor.y;
                const double mx = double{nodes_[k].x} - anchor.x, my = double{nodes_[k].y} - anchor.y;
                const double lo = std::hypot(ox, oy), lm = std::hypot(mx, my);
                if (lo > 0 && lm > 0) {
                    // Rounding can push the cosine slightly past 1; the limits here and under the
                    // root keep the result from becoming NaN.
                    const double c = std::min(1.0, (ox * mx + oy * my) / (lo * lm));
                    double sn = std::sqrt(std::max(0.0, 1.0 - c * c));
                    // The cosine does not tell the direction of the turn; the sign of the cross
                    // product does.
                    if (ox * my - oy * mx <= 0) sn = -sn;
                    const double px = double{opposite.x} - anchor.x, py = double{opposite.y} - anchor.y;
                    Place(opposite, FloatPoint{static_cast<float>(anchor.x + c * px - sn * py),
                                               static_cast<float>(anchor.y + sn * px + c * py)});
                }
            }
        } else {
            const bool openEnd = type == kControl2 ? nodes_[a].Type() == kOpenEnd : nodes_[o].Type() == kOpenEnd;
            // Across the anchor lies a straight line, so the dragged control itself is pulled back
            // onto its extension and can only slide along it. At an open end there is no such line
            // and the control stays free.
            if (!openEnd && Bends(nodes_[a])) AlignNode(o, k, anchor, a);
        }
    } else if (hit.startNode >= 0 && hit.endNode >= 0) {
        const std::int32_t a = hit.startNode, b = hit.endNode;
        const std::int32_t pa = ring.Prev(a), ppa = ring.Prev(pa), nb = ring.Next(b), nnb = ring.Next(nb);
        const auto line = [&](std::int32_t i) { return nodes_[i].Type() == kLine; };
        // True for a curve's starting anchor as well as for its controls.
        const auto curve = [&](std::int32_t i) {
            const std::uint8_t t2 = nodes_[i].Type();
            return t2 != kLine && t2 != kOpenEnd && t2 != kClosing;
        };
        if (line(a) && !(line(pa) && line(b))) {
            if (curve(pa)) {
                if (Bends(nodes_[a])) {
                    // The line a-b has turned, so the handle arriving at a is realigned with it.
                    // Its length is measured from the old position if a is the node that moved,
                    // and only then may it fall back to moving along.
                    if (!AlignNode(b, pa, k == a ? old : NodePoint(nodes_[a]), a) && k == a) MoveBy(nodes_[pa], d);
                } else if (Joint(nodes_[a]) == PathPoint::kCornerJoint && k == a) {
                    // A corner handle keeps its offset from its anchor, so it moves only when that
                    // anchor did.
                    MoveBy(nodes_[pa], d);
                }
            }
            if (curve(b) && nodes_[b].Type() == kBezier) {
                if (Bends(nodes_[b])) {
                    // The same for the handle leaving b, lined up with the line seen from a.
                    if (!AlignNode(a, nb, k == b ? old : NodePoint(nodes_[b]), b) && k == b) MoveBy(nodes_[nb], d);
                } else if (Joint(nodes_[b]) == PathPoint::kCornerJoint && k == b) {
                    MoveBy(nodes_[nb], d);
                }
            }
            // One node further out: moving a also turns the line before it, so a smooth node at
            // that line's other end needs its incoming handle realigned.
            if (curve(ppa) && line(pa) && Bends(nodes_[pa]) && k == a) AlignNode(a, ppa, NodePoint(nodes_[pa]), pa);
            if (line(b) && curve(nb) && Bends(nodes_[nb]) && k == b) AlignNode(b, nnb, NodePoint(nodes_[nb]), nb);
        }
    }
    // Done last, after the node and all handles are settled, so the closing node matches the start
    // even if the start was the one moved.
    Place(nodes_[e - 1], NodePoint(nodes_[s]));
    DropPolylineCache();
    return 1;
}
