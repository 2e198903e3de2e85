/*
 * Turns a path into a dashed one: lines and flattened curves are transformed, walked along the
 * dash pattern, and written out as nodes whose flags tell where the pen is up. DashPath reads the
 * pattern, takes the path segment by segment and gives each stretch to the one DashWalk, which
 * reports pen changes through a callback. All nodes pass through DashOutput; once that cannot
 * grow, the walk stops and the nodes gathered so far are the answer.
 */
#include "drawing/geom/dash.h"

#include "drawing/geom/flatten.h"
#include "drawing/geom/view_mapping.h"

DashPattern ReadDashPattern(const float* dash) {
    DashPattern pattern;
    if (!dash) return pattern;
    std::int32_t count = 0;
    bool allZero = true;
    double period = 0.0;
    // A negative or non-finite entry ends the list, so 4, 2, -1 gives two lengths and a period of
    // 6. The index is tested first, so nothing beyond kDashEntries is read.
    while (count < kDashEntries && dash[count] >= 0.0f && std::isfinite(dash[count])) {
        pattern.lengths[count] = dash[count];
        if (!IsFuzzyZero(dash[count], gFuzzy5e14)) allZero = false;
        period += dash[count];
        ++count;
    }
    if (count == 0 || allZero || period < kMinDashPeriod) return DashPattern{};
    pattern.count = count;
    return pattern;
}

namespace {

class DashOutput {
public:
    bool Start(std::int32_t nodeCount) {
        nodes_ = GeomArray<PathPoint>::Make(static_cast<std::size_t>(nodeCount) * 2);
        return static_cast<bool>(nodes_);
    }
    // False once the array could not grow; everything after is dropped.
    bool Add(FloatPoint p, std::uint8_t flags) {
        if (full_) return false;
        if (count_ == static_cast<std::int32_t>(nodes_.Size())) {
            // 32 nodes at a time; a quarter of the size once it is large, so
            // that a long dashed path is not copied over and over.
            const std::size_t step = nodes_.Size() < 4096 ? 32 : nodes_.Size() / 4 / 32 * 32;
            // The count is a 32-bit integer, which bounds the size. At 5000 nodes the step is 5000
            // / 4 = 1250, rounded down to 1248.
            if (nodes_.Size() + step > INT32_MAX || !nodes_.Resize(nodes_.Size() + step)) {
                full_ = true;
                return false;
            }
        }
        nodes_[static_cast<std::size_t>(count_++)] = PathPoint{p.x, p.y, flags};
        return true;
    }
    bool Full() const { return full_; }
    std::int32_t Count() const { return count_; }
    // Do not keep the reference across an Add, since growing can move the array.
    PathPoint& At(std::int32_t i) { return nodes_[static_cast<std::size_t>(i)]; }
    GeomArray<PathPoint>& Nodes() { return nodes_; }

private:
    GeomArray<PathPoint> nodes_;
    std::int32_t count_ = 0;
    bool full_ = false;
};

}  // namespace

DashedPath DashPath(std::int32_t segmentCount, const std::int32_t* segmentCounts, std::int32_t nodeCount,
                    const PathPoint* nodes, const float* dash, const TransformHandle& transform) {
    DashedPath result;
    if (!nodes || nodeCount < 0) nodeCount = 0;
    // One walker serves the whole path and is not restarted between segments, so the dash phase
    // runs on from one to the next.
    DashWalk walker(ReadDashPattern(dash));
    DashOutput out;
    if (!out.Start(nodeCount)) return result;
    GeomArray<std::int32_t> counts;
    // A path of at most one segment gets no counts array; the total count describes it.
    if (segmentCount > 1) {
        counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segmentCount));
        if (!counts) return result;
    }
    // This has to precede the walk, where ApplyCurrentTransform depends on it.
    SetCurrentTransform(transform);
    const ForwardDifferencing k = DashFlattening();
    auto boundary = [&](FloatPoint x, bool penDown) { out.Add(x, penDown ? 0 : 1); };
    auto pointFlags = [&]() -> std::uint8_t { return walker.PenDown() ? 0 : 1; };

    ForEachSegment(segmentCount, segmentCounts, nodeCount, [&](std::int32_t s, SegmentSpan span) {
        const PathPoint* seg = nodes + span.start;
        const std::int32_t c = span.count;
        const std::int32_t before = out.Count();
        if (c > 0 && !out.Full()) {
            auto node = [&](std::int32_t i) { return FloatPoint{seg[i % c].x, seg[i % c].y}; };
            FloatPoint p = node(0);
            // A line from the current point to q, the stretch walked.
            auto lineTo = [&](FloatPoint q, std::uint8_t flags) {
                const FloatPoint from = ApplyCurrentTransform(p);
                const FloatPoint to = ApplyCurrentTransform(q);
                // Where the pen is up the point is an open end: a gap of the dash starts there.
                const auto lifted = static_cast<std::uint8_t>((flags & ~PathPoint::kTypeMask) | pointtype::kOpenEnd);
                // The start node goes out before the walk so that the dash boundaries found along
                // the line follow it. Both ends are already transformed, so dash lengths are
                // measured in the transformed space, while p stays untransformed for the next
                // line.
                out.Add(from, walker.PenDown() ? flags : lifted);
                walker.Walk(from, to, boundary);
                p = q;
            };
            SegmentWalk walk(seg, c);
            NodeWalkItem item;
            while (!out.Full() && walk.Next(item)) {
                const std::int32_t i = item.node;
                const PathPoint& start = seg[i];
                const std::uint8_t type = start.Type();
                if (item.kind == NodeWalkItem::Kind::kLinePoint) {
                    if (type == pointtype::kArcStart) {
                        // An arc drawn straight (or not made): a line to its tangent node.
                        lineTo(node(i + 1), start.flags);
                        walk.ContinueAt(i + 2);
                    } else if (pointtype::EndsRun(type)) {
                        out.Add(ApplyCurrentTransform(p), start.flags);
                        if (i < c - 1) p = node(i + 1);
                    } else if (i + 1 < c && (!IsFuzzyZero(double{seg[i + 1].x} - start.x, gFuzzy5e12) ||
                                             !IsFuzzyZero(double{seg[i + 1].y} - start.y, gFuzzy5e12))) {
                        // Reached only if a next node exists and differs in position; coinciding
                        // neighbours add no node.
                        lineTo(node(i + 1), start.flags);
                    }
                    continue;
                }
                FloatPoint b[4];
                for (int j = 0; j < 4; ++j) b[j] = ApplyCurrentTransform(item.piece[j]);
                FloatPoint flat[kMaxPieceSteps];
                const int n = FlattenPiece(b, k, flat);
                const std::int32_t first = out.Count();
                // Each flattened point is added and then walked from to the next one. With n = 3
                // the last stretch runs from flat[2] to b[3], which is not added here because what
                // follows starts there.
                for (int j = 0; j < n; ++j) {
                    out.Add(flat[j], pointFlags());
                    walker.Walk(flat[j], j + 1 < n ? flat[j + 1] : b[3], boundary);
                }
                // The first flattened point takes over the flags of the node it stands for, unless
                // the pen is up there, as that would turn a gap into a drawn stretch.
                if (first < out.Count() && type != pointtype::kArcSecond && !item.arcSecond &&
                    out.At(first).Type() != pointtype::kOpenEnd) {
                    out.At(first).flags = start.flags;
                }
                if (item.last && (type == pointtype::kSplineFirst || type == pointtype::kSplineInner))
                    out.Add(b[3], pointtype::kClosing);
                p = node(item.next < c ? item.next : item.next % c);
            }
        }
        if (counts) counts[static_cast<std::size_t>(s)] = out.Count() - before;
    });
    if (out.Count() == 0) return DashedPath{};
    // The array can be longer than the path because spare room is not trimmed, so readers must go
    // by count.
    result.count = out.Count();
    result.nodes = std::move(out.Nodes());
    result.segmentCounts = std::move(counts);
    return result;
}
