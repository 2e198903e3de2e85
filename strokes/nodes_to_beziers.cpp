/*
 * Rewrites a path's nodes in one pass as plain points, cubic spans and closing nodes.
 * NodesToBeziers reads each node by type: plain and closing nodes are copied, while Bezier and
 * B-spline nodes are first brought to four cubic points. Those points are then dropped, reduced to
 * a plain point, written as one span or split into two. Output collects the result and must be
 * given room through Reserve before each step, since its writing methods do not check.
 */
#include "strokes/nodes_to_beziers.h"

#include <cmath>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/vec2.h"
#include "drawing/seams.h"

namespace {


bool SamePoint(Vec2 a, Vec2 b) {
    return IsFuzzyZero(a.x - b.x, gFuzzy5e12) && IsFuzzyZero(a.y - b.y, gFuzzy5e12);
}

class Output {
public:
    explicit Output(std::int32_t n) : nodes(GeomArray<PathPoint>::Make(static_cast<std::size_t>(2 * n + 1))) {}

    void Reserve() {
        // One step writes at most seven nodes: a halved span takes six and its closing node one
        // more. B-spline vertices can become three or six nodes each, so the first size of 2n + 1
        // may be outgrown.
        if (count + 7 < Capacity()) return;
        if (!nodes.Resize(static_cast<std::size_t>(count) + 16)) RaiseError(kErrNoMemory, 0);
    }
    void Copy(const PathPoint& p) { nodes[static_cast<std::size_t>(count++)] = p; }
    void Emit(Vec2 p, std::uint8_t flags) {
        PathPoint& q = nodes[static_cast<std::size_t>(count++)];
        q.x = static_cast<float>(p.x);
        q.y = static_cast<float>(p.y);
        q.flags = flags;
    }
    const PathPoint* Last() const { return count > 0 ? &nodes[static_cast<std::size_t>(count - 1)] : nullptr; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(nodes.Size()); }

    GeomArray<PathPoint> nodes;
    std::int32_t count = 0;
};

Vec2 Mix(Vec2 a, double wa, Vec2 b, double wb, double d) { return Vec2{(a.x * wa + b.x * wb) / d, (a.y * wa + b.y * wb) / d}; }

// The joint between two spans of a uniform cubic B-spline, near q1 but usually not on it. For 0, 6
// and 18 it is (0 + 24 + 18) / 6 = 7.
Vec2 SplineEnd(Vec2 q0, Vec2 q1, Vec2 q2) {
    return Vec2{(q0.x + 4 * q1.x + q2.x) / 6, (q0.y + 4 * q1.y + q2.y) / 6};
}

}  // namespace

GeomArray<PathPoint> NodesToBeziers(std::int32_t n, const PathPoint* nodes, std::int32_t* outCount, float tolerance,
                                    std::uint8_t flags, std::int32_t* index) {
    if (outCount) *outCount = 0;
    if (n < 1 || !nodes) n = 0;
    Output out(n);
    if (!out.nodes) return GeomArray<PathPoint>();
    // Kept apart because *index is overwritten with an output position, which a later input index
    // could equal by chance.
    const std::int32_t linkInput = index ? *index : -1;
    std::int32_t i = 0;
    while (i < n) {
        out.Reserve();
        if (index && i == linkInput) *index = out.count;
        const PathPoint& node = nodes[i];
        const std::uint8_t type = node.Type();
        Vec2 p[4];
        std::uint8_t mark = 0;
        const std::uint8_t tag = (flags & bezierform::kKeepTags) ? node.flags & PathPoint::kTagged : 0;
        using namespace pointtype;
        switch (type) {
            case kLine:
            case kOpenEnd:
            case kLine2:
            case kLine3: {
                const PathPoint* last = out.Last();
                // Compares with the last node kept, not the last one read, so small steps cannot
                // drift away. With tolerance 1, points at 0, 0.8 and 1.6 leave 0 and 1.6.
                if (last && last->Type() == type && std::fabs(double{last->x} - node.x) <= tolerance &&
                    std::fabs(double{last->y} - node.y) <= tolerance) {
                    ++i;
                    continue;
                }
                out.Copy(node);
                ++i;
                continue;
            }
            case kClosing:
                out.Copy(node);
                ++i;
                continue;
            case kBezier:
            case kBezier2:
                if (i + 3 >= n) FailureOccurred();
                for (int k = 0; k < 4; ++k) p[k] = V(nodes[i + k]);
                mark = node.flags & PathPoint::kJointMask;
                // Moves on by three, not four: the end point is also the next node's start and is
                // handled there.
                i += 3;
                break;
            case kSplineFirst:
            case kSplineFirst2:
            case kSplineInner:
            case kSplineLast: {
                if (i + 1 >= n) FailureOccurred();
                const Vec2 q0 = V(node), q1 = V(nodes[i + 1]);
                // Neighbours wrap around as if the last node repeated the first. With n = 6,
                // vertex 0 looks back to node 4, and vertex 4 looks past node 5 to node 1.
                const Vec2 qp = V(nodes[i == 0 ? n - 2 : i - 1]);
                const Vec2 q2 = V(nodes[(i + 2) % (n - 1)]);
                // First and last spans reach their end vertices exactly. Inner spans meet because
                // this span's p[3] and the next one's p[0] come from the same three vertices.
                p[0] = IsSplineStart(type) ? q0 : SplineEnd(qp, q0, q1);
                p[1] = Mix(q0, 2, q1, 1, 3);
                p[2] = Mix(q0, 1, q1, 2, 3);
                p[3] = type == kSplineLast ? q1 : SplineEnd(q0, q1, q2);
                mark = IsSplineStart(type) ? PathPoint::kCornerJoint : PathPoint::kSymmetricJoint;
                ++i;
                break;
            }
            default:
                FailureOccurred();
        }
        // Counts the steps that move, plus one. At 1 all four points coincide and the span
        // vanishes; at 2 only one step moves, so the span is a straight line and its start is
        // enough.
        int distinct = 1;
        for (int k = 0; k < 3; ++k)
            if (!SamePoint(p[k], p[k + 1])) ++distinct;
        if (distinct < 2) continue;
        if (distinct == 2) {
            const PathPoint* last = out.Last();
            // Skipped when a plain point already stands at that spot, which would otherwise be
            // doubled.
            if (!(last && (last->Type() == pointtype::kLine || last->Type() == pointtype::kOpenEnd) &&
                  SamePoint(V(*last), p[0])))
                out.Emit(p[0], static_cast<std::uint8_t>(tag | pointtype::kLine));
            continue;
        }
        const bool closes = i < n && nodes[i].Type() == pointtype::kClosing;
        if (!(flags & bezierform::kHalve)) {
            out.Emit(p[0], static_cast<std::uint8_t>(tag | mark | pointtype::kBezier));
            out.Emit(p[1], pointtype::kControl1);
            out.Emit(p[2], pointtype::kControl2);
            // A closing B-spline vertex steers the curve rather than lying on it, so the computed
            // end is written in its place and the input node is skipped.
            if ((type == pointtype::kSplineFirst || type == pointtype::kSplineInner) && closes) {
                out.Emit(p[3], pointtype::kClosing);
                ++i;
            }
            continue;
        }
        // de Casteljau at t = 0.5.
        const Vec2 a = Mix(p[0], 1, p[1], 1, 2), b = Mix(p[1], 1, p[2], 1, 2), c = Mix(p[2], 1, p[3], 1, 2);
        // For x values 0, 0, 8, 8 this gives ab = 2, mid = 4 and bc = 6. The middle lies halfway
        // between its two controls, hence the symmetric joint below.
        const Vec2 ab = Mix(a, 1, b, 1, 2), bc = Mix(b, 1, c, 1, 2), mid = Mix(ab, 1, bc, 1, 2);
        out.Emit(p[0], static_cast<std::uint8_t>(tag | mark | pointtype::kBezier));
        out.Emit(a, pointtype::kControl1);
        out.Emit(ab, pointtype::kControl2);
        out.Emit(mid, PathPoint::kSymmetricJoint | pointtype::kBezier);
        out.Emit(bc, pointtype::kControl1);
        out.Emit(c, pointtype::kControl2);
        if (type == pointtype::kSplineInner && closes) {
            out.Emit(p[3], pointtype::kClosing);
            ++i;
        }
    }
    if (outCount) *outCount = out.count;
    // A member of a local object is not moved implicitly on return, so the move is spelled out.
    return std::move(out.nodes);
}
