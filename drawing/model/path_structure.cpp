// Node structure edits of a path: removing nodes and segments, inserting a
// node into a span, appending a cubic span, cutting, opening, breaking and
// joining. Every array an edit grows is taken before the path changes.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "strokes/nodes_to_beziers.h"

namespace {


// Interpolates the position only, in double before narrowing to float: t = 0 gives a and t = 1
// gives b. The flags of a and b are ignored, so the caller must pass the type the new point is to
// have.
PathPoint Lerp(const PathPoint& a, const PathPoint& b, double t, std::uint8_t flags) {
    return PathPoint{static_cast<float>((1.0 - t) * a.x + t * b.x), static_cast<float>((1.0 - t) * a.y + t * b.y),
                     flags};
}

// The de Casteljau split of p[0..3] at t into seven points p0 q1 r1 s r2 q3 p3.
void SplitSpan(const PathPoint* p, double t, PathPoint* out) {
    // With x values 0, 0, 8, 8 and t = 0.5 the steps give q1 = 0, q2 = 4, q3 = 8, then r1 = 2, r2
    // = 6 and s = 4. q2 is a helper that is not stored, hence its flags of 0.
    const PathPoint q1 = Lerp(p[0], p[1], t, pointtype::kControl1);
    const PathPoint q2 = Lerp(p[1], p[2], t, 0);
    const PathPoint q3 = Lerp(p[2], p[3], t, pointtype::kControl2);
    const PathPoint r1 = Lerp(q1, q2, t, pointtype::kControl2);
    const PathPoint r2 = Lerp(q2, q3, t, pointtype::kControl1);
    const PathPoint s = Lerp(r1, r2, t, pointtype::kBezier | PathPoint::kSmoothJoint);
    // Just the five inner points go to out; p[0] and p[3] stay with the caller. Their types read
    // control 1, control 2, node, control 1, control 2, so put between the old end nodes they form
    // two complete cubic spans.
    out[0] = q1;
    out[1] = r1;
    out[2] = s;
    out[3] = r2;
    out[4] = q3;
}

}  // namespace

// Segments lie back to back in nodes_, each with its real nodes followed by one closing node that
// repeats the position of the first. Counts include the closing node, so with counts 5 and 4
// segment 1 starts at 5, its closing node is 8 and its last real node is 7.
std::int32_t PathComp::SegmentStart(std::int32_t s) const {
    std::int32_t first = 0;
    for (std::int32_t k = 0; k < s; ++k) first += SegmentNodeCount(k);
    return first;
}

// With a single segment its count is nodeCount_ itself and segmentCounts_ is not kept, so that
// array is touched only from two segments up. Call this after the nodes have been moved, since the
// edits size their moves by the old nodeCount_.
void PathComp::GrowSegment(std::int32_t s, std::int32_t delta) {
    if (segmentCount_ > 1) segmentCounts_[s] += delta;
    nodeCount_ += delta;
}

// The size of nodes_ is its capacity, while nodeCount_ says how many entries are in use. This
// never shrinks the array and does not change nodeCount_. Call it before the first change to the
// path, so that a false result can be passed on with the nodes intact, and take references into
// nodes_ only afterwards.
bool PathComp::ReserveNodes(std::int32_t n) {
    if (n <= static_cast<std::int32_t>(nodes_.Size())) return true;
    return nodes_.Resize(static_cast<std::size_t>(CapacityFor(n)));
}

// Up to 32 spare entries are kept, so small edits do not reallocate each time.
void PathComp::ShrinkCapacity() {
    if (static_cast<std::int32_t>(nodes_.Size()) - nodeCount_ > 32)
        nodes_.Resize(static_cast<std::size_t>(CapacityFor(nodeCount_)));
}

// ---- Removing ----

std::int32_t PathComp::RemoveNode(std::int32_t i) {
    // Gives the index of the segment that held the node, or -1 when there is nothing to remove.
    // Callers that go on with the same segment must read its end again.
    if (segmentCount_ <= 0 || nodeCount_ < 2 || nodes_.Empty()) return -1;
    std::int32_t first = 0, end = 0;
    const std::int32_t s = FindSegmentOfNode(i, &first, &end);
    if (s < 0) return -1;
    // Fewer than three nodes means at most one real node and its closing node, so removing the
    // node would leave no segment and the whole segment goes.
    if (end - first < 3) {
        RemoveSegment(s);
        return s;
    }
    // The move covers the rest of the array, not only this segment, because later segments follow
    // directly.
    std::memmove(nodes_.Data() + i, nodes_.Data() + i + 1, sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - i - 1));
    // A new first node needs a matching closing node. That node stood at end - 1 and has just
    // moved down to end - 2: with first = 0 and end = 5 it is now node 3.
    if (i == first) {
        nodes_[end - 2].x = nodes_[first].x;
        nodes_[end - 2].y = nodes_[first].y;
    }
    // The anchor lists, when present, run parallel to nodes_ with one list per node, so each
    // insertion or removal has to be made in both.
    if (!anchorLists_.empty()) anchorLists_.erase(anchorLists_.begin() + i);
    GrowSegment(s, -1);
    DropPolylineCache();
    return s;
}

bool PathComp::RemoveSegment(std::int32_t s) {
    if (s < 0 || s >= segmentCount_ || nodeCount_ < 2 || nodes_.Empty()) return false;
    // Both values come from the segment counts, so they are read before anything below changes
    // them.
    const std::int32_t first = SegmentStart(s), count = SegmentNodeCount(s);
    std::memmove(nodes_.Data() + first, nodes_.Data() + first + count,
                 sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - first - count));
    if (!anchorLists_.empty()) anchorLists_.erase(anchorLists_.begin() + first, anchorLists_.begin() + first + count);
    nodeCount_ -= count;
    // nodeCount_ is already reduced here. If one segment is left, it now equals that segment's
    // count, which is why segmentCounts_ can be cleared: counts 5 and 4 without segment 0 leave
    // nodeCount_ at 4.
    if (segmentCount_ > 1) {
        std::memmove(segmentCounts_.Data() + s, segmentCounts_.Data() + s + 1,
                     sizeof(std::int32_t) * static_cast<std::size_t>(segmentCount_ - s - 1));
    }
    --segmentCount_;
    if (segmentCount_ < 2) segmentCounts_.Clear();
    // The last segment takes the storage with it, leaving an empty path rather than a path with
    // zero-length segments.
    if (segmentCount_ == 0) {
        nodes_.Clear();
        nodeCount_ = 0;
        ClearAnchorLists(-1);
    }
    DropPolylineCache();
    CountTagNodes();
    return true;
}

// ---- Inserting ----

int PathComp::BSplineRunToBeziers(PathHit& hit) {
    using namespace pointtype;
    // Replaces the B-spline run under the hit by Bezier spans and moves the hit's node indices to
    // the span that now holds it. On success the old indices are void, so the caller must read the
    // type of hit.startNode again. A result of 0 leaves the nodes as they were.
    if (!HitIsCurrent(hit)) return 0;
    const std::int32_t first = SegmentStart(hit.segment), end = first + SegmentNodeCount(hit.segment);
    const std::uint8_t lastType = nodes_[end - 2].Type();
    std::int32_t runStart = first, runEnd = end - 1;  // inclusive
    // If the last real node is a first or inner spline vertex, the run goes on past the closing
    // node and the whole segment is converted. Otherwise the run is found by walking back to its
    // start and forward past its inner and last vertices to the node it ends on: types 5 6 7 0
    // give a run of four nodes.
    if (lastType != kSplineFirst && lastType != kSplineInner) {
        runStart = hit.startNode;
        while (runStart > first && !IsSplineStart(nodes_[runStart].Type())) --runStart;
        // An end node equal to first means the span ends at the closing node, so the index is
        // turned into end - 1 to keep the run contiguous.
        runEnd = hit.endNode == first ? end - 1 : hit.endNode;
        while (runEnd < end - 1 &&
               (nodes_[runEnd].Type() == kSplineInner || nodes_[runEnd].Type() == kSplineLast))
            ++runEnd;
    }
    const std::int32_t runCount = runEnd - runStart + 1;
    // The converter gets the run as a node array of its own, which has to end in a closing node.
    // The real flags are put back right after the call, also when it fails, because they belong to
    // the path.
    const std::uint8_t saved = nodes_[runEnd].flags;
    nodes_[runEnd].flags = kClosing;
    GeomArray<PathPoint> beziers;
    // index goes in as the place of the hit's span within the run and is read back below as its
    // place among the converted nodes.
    std::int32_t outCount = 0, index = hit.startNode - runStart;
    const std::int16_t error = RTryCatch([&] {
        beziers = NodesToBeziers(runCount, nodes_.Data() + runStart, &outCount, 0.0f, 0, &index);
    });
    nodes_[runEnd].flags = saved;
    const std::int32_t grow = outCount - runCount;
    if (error != 0 || outCount <= 0 || !beziers || !ReserveNodes(nodeCount_ + std::max(grow, 0))) {
        DebugTrace(error, 1, 0, 0, "FBPATH2", 1055);
        return 0;
    }
    // The anchor lists cannot follow a run that changes its node count.
    if (!anchorLists_.empty() && grow != 0) return 0;
    // The run's end node also begins whatever follows it, so it gets its former type and joint
    // bits back in place of the borrowed closing type.
    beziers[outCount - 1].flags = saved;
    // grow may be negative, in which case the rest of the array moves down. The tail has to move
    // before the copy, which would otherwise overwrite it when the run grows.
    std::memmove(nodes_.Data() + runEnd + 1 + grow, nodes_.Data() + runEnd + 1,
                 sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - runEnd - 1));
    std::memcpy(nodes_.Data() + runStart, beziers.Data(), sizeof(PathPoint) * static_cast<std::size_t>(outCount));
    GrowSegment(hit.segment, grow);
    hit.startNode = runStart + index;
    // end is still the old end, so end + grow - 1 is the closing node now. With first = 0, end = 5
    // and grow = 8 it is node 12: a span from node 6 ends at 9, while one from node 9 ends at the
    // closing node and is given as node 0.
    hit.endNode = hit.startNode + 3 >= end + grow - 1 ? first : hit.startNode + 3;
    DropPolylineCache();
    CountTagNodes();  // the conversion may merge tagged points
    return 1;
}

int PathComp::InsertNodeAtHit(PathHit& hit) {
    using namespace pointtype;
    // The parameter must lie strictly inside the span, as a node at either end would duplicate an
    // existing one. Written as a negated test, it refuses a NaN too.
    if (!(hit.t > 0.0 && hit.t < 1.0) || !HitIsCurrent(hit)) return 0;
    if (hit.startNode < 0 || hit.endNode < 0 || hit.node < 0) return 0;
    std::uint8_t type = nodes_[hit.startNode].Type();
    // A node cannot be put on a B-spline without changing its shape by the means used here, so the
    // run becomes Bezier spans first. hit.startNode may have moved, hence the second look at its
    // type.
    if (type == kSplineFirst || type == kSplineInner || type == kSplineLast) {
        if (IsMultiAnchor() || !BSplineRunToBeziers(hit)) return 0;
        type = nodes_[hit.startNode].Type();
        if (type != kBezier) return 0;
    }
    std::int32_t inserted = 0;
    if (type == kBezier)
        inserted = 3;
    else if (type == kLine)
        inserted = 1;
    else
        return 0;
    const std::int32_t k = hit.startNode;
    // The capacity is secured before the anchor lists grow, so a failure here leaves lists and
    // nodes in step.
    if (!ReserveNodes(nodeCount_ + inserted)) return 0;
    const bool lists = !anchorLists_.empty();
    if (lists) {
        // Each new list copies the one of the node before it; the points
        // are set below.
        std::vector<AnchorList> copies;
        for (std::int32_t j = 0; j < inserted; ++j) copies.push_back(anchorLists_[k].Copy());
        anchorLists_.insert(anchorLists_.begin() + k + 1, std::make_move_iterator(copies.begin()),
                            std::make_move_iterator(copies.end()));
    }
    // Opens a gap of inserted entries behind node k. For a curve the old k + 1 to k + 3 are now k
    // + 4 to k + 6. A span back to the first node needs no wrapping, because the closing node next
    // in the array has that position.
    std::memmove(nodes_.Data() + k + 1 + inserted, nodes_.Data() + k + 1,
                 sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - k - 1));
    const double t = hit.t;
    const auto splitLists = [&](auto&& split) {
        if (!lists) return;
        std::int32_t anchors = anchorLists_[k].AnchorCount();
        for (std::int32_t j = 0; j <= inserted + 1; ++j)
            anchors = std::min(anchors, anchorLists_[k + j].AnchorCount());
        for (std::int32_t a = 0; a < anchors; ++a) split(a);
    };
    if (inserted == 1) {
        nodes_[k + 1] = Lerp(nodes_[k], nodes_[k + 2], t, kLine);
        splitLists([&](std::int32_t a) {
            PathPoint& p = anchorLists_[k + 1].points[a];
            // The point keeps the flags it was copied with; only its position is interpolated.
            p = Lerp(anchorLists_[k].points[a], anchorLists_[k + 2].points[a], t, p.flags);
        });
    } else {
        // The span is copied out first because the five new points fill k + 1 to k + 5, which
        // includes the old controls at k + 4 and k + 5. The end node k + 6 is left alone and the
        // new node on the curve is k + 3.
        const PathPoint span[4] = {nodes_[k], nodes_[k + 4], nodes_[k + 5], nodes_[k + 6]};
        PathPoint five[5];
        SplitSpan(span, t, five);
        for (int j = 0; j < 5; ++j) nodes_[k + 1 + j] = five[j];
        // The same t splits the curve held for the anchor, again from a copy since two of the
        // source points are overwritten.
        splitLists([&](std::int32_t a) {
            const PathPoint pts[4] = {anchorLists_[k].points[a], anchorLists_[k + 4].points[a],
                                      anchorLists_[k + 5].points[a], anchorLists_[k + 6].points[a]};
            PathPoint split[5];
            SplitSpan(pts, t, split);
            for (int j = 0; j < 5; ++j) anchorLists_[k + 1 + j].points[a] = split[j];
        });
    }
    GrowSegment(hit.segment, inserted);
    DropPolylineCache();
    // The tag marks the new node on the outline, not its controls. SplitAtHit depends on this to
    // find the node after an insertion.
    TagNode(inserted == 1 ? k + 1 : k + 3, 0);
    return 1;
}

// ---- Appending ----

int PathComp::AppendBezierSpan(std::int32_t code, const FloatPoint* points) {
    using namespace pointtype;
    // Extends the last segment by one cubic span. An append reads three points and adds three
    // nodes; a close reads only two points and adds two nodes, as the segment's first node is the
    // end of the span.
    if (!points || nodes_.Empty() || segmentCount_ <= 0 || nodeCount_ < 3 || IsMultiAnchor()) return 0;
    if (segmentCount_ == 1 && !IsOpenPath()) return 0;
    if (nodes_[nodeCount_ - 2].Type() != kOpenEnd) return 0;  // the last segment must end open
    const std::int32_t k = code == nodeop::kAppendCurve ? 3 : code == nodeop::kCloseCurve ? 2 : 0;
    if (k == 0) return 0;
    const std::int32_t n = nodeCount_;
    if (!ReserveNodes(n + k)) return 0;
    // The new lists go in before the closing node's list, which stays last just as the closing
    // node does.
    if (!anchorLists_.empty()) {
        std::vector<AnchorList> added(static_cast<std::size_t>(k));
        anchorLists_.insert(anchorLists_.begin() + (n - 1), std::make_move_iterator(added.begin()),
                            std::make_move_iterator(added.end()));
    }
    if (tagCount != 0) UntagAllNodes(0);
    // The first node of the last segment is worked out from the old counts, before GrowSegment
    // changes them.
    const std::int32_t lastFirst = n - SegmentNodeCount(segmentCount_ - 1);
    // Slot n - 1 is about to take the first control point, so the closing node is saved to be
    // written back at the new end.
    const PathPoint closing = nodes_[n - 1];
    // The former open end now starts a curve. With n = 4 and an append, node 2 becomes the Bezier
    // node, 3 and 4 the controls, 5 the new open end and 6 the closing node.
    nodes_[n - 2].flags = kBezier;
    const FloatPoint c1 = InverseTransformPoint(transform, points[0]);
    const FloatPoint c2 = ApplyCurrentTransform(points[1]);
    nodes_[n - 1] = PathPoint{c1.x, c1.y, kControl1};
    nodes_[n] = PathPoint{c2.x, c2.y, kControl2};
    if (k == 3) {
        const FloatPoint end = ApplyCurrentTransform(points[2]);
        nodes_[n + 1] = PathPoint{end.x, end.y, static_cast<std::uint8_t>(kOpenEnd | PathPoint::kTagged)};
        nodes_[n + 2] = closing;
    } else {
        // With no open end left the segment is closed: the curve runs into the closing node, which
        // lies on the first node. The tag goes on that first node, since a closing node is no node
        // of its own.
        nodes_[n + 1] = PathPoint{nodes_[lastFirst].x, nodes_[lastFirst].y, kClosing};
        nodes_[lastFirst].flags |= PathPoint::kTagged;
    }
    GrowSegment(segmentCount_ - 1, k);
    DropPolylineCache();
    // Earlier tags were cleared above, so exactly the new end, or the first node after a close, is
    // tagged.
    SetTagNodeCount(1);
    return 1;
}

// ---- Cutting, opening and breaking ----

int PathComp::SplitAtHit(PathHit& hit, GraphComp** out, std::int32_t code) {
    using namespace pointtype;
    // A hit with t equal to 0 uses the existing node; another hit gets a node inserted first. The
    // open or closed state of the segment and the code then decide which of the helpers does the
    // work.
    if (out) *out = nullptr;
    if (IsMultiAnchor() || !HitIsCurrent(hit)) return 0;
    std::int32_t node = -1;
    const bool exact = hit.t == 0.0;
    if (exact) {
        node = hit.node;
        // Inside a B-spline run or a cubic span (its controls) there is no
        // node to cut at.
        const std::uint8_t type = node >= 0 ? nodes_[node].Type() : kClosing;
        if (type == kSplineInner || type == kSplineLast || type == kControl1 || type == kControl2 || type == kClosing)
            return 0;
    } else {
        // Old tags are cleared so that the search below can only meet the tag set by the
        // insertion. It begins at hit.startNode, which the insertion has updated if it converted a
        // B-spline run.
        UntagAllNodes(0);
        if (!InsertNodeAtHit(hit)) return 0;
        for (std::int32_t i = std::max(hit.startNode, 0); i < nodeCount_ && node < 0; ++i)
            if (IsTagged(nodes_[i])) node = i;
        if (node < 0) return 0;
    }
    std::int32_t first = 0, end = 0;
    const std::int32_t s = FindSegmentOfNode(node, &first, &end);
    // Beyond end - 2 lies the closing node, which is not a place to cut.
    if (s < 0 || node > end - 2) return 0;
    const std::int32_t prev = node == first ? end - 2 : node - 1;
    const bool open = nodes_[end - 2].Type() == kOpenEnd;
    // These refusals concern existing nodes only, since an inserted node lies strictly inside a
    // span. Cutting an open segment at either end would leave one side without a span, and
    // breaking where there is already a gap would change nothing.
    if (exact) {
        const bool atGap = nodes_[node].Type() == kOpenEnd || nodes_[prev].Type() == kOpenEnd;
        if (open && code == nodeop::kCut && (node == first || node == end - 2)) return 0;
        if (open && code == nodeop::kBreak && (node == end - 2 || node == first || atGap)) return 0;
        if (!open && code == nodeop::kBreak && atGap) return 0;
    }
    if (code == nodeop::kCut) return open ? CutOpenSegment(out, s, node, first, end) : OpenClosedSegment(out, s, node, first, end);
    // The first node of a closed segment is passed as its closing node; BreakAtNode maps that back
    // to the first node.
    if (code == nodeop::kBreak) return BreakAtNode(out, s, !open && node == first ? end - 1 : node, first, end);
    return 0;
}

int PathComp::CutOpenSegment(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e) {
    using namespace pointtype;
    // On success *out receives a new path that the caller owns, and this path keeps the part
    // before the cut. Segments after s go with the tail.
    if (!out) return 0;
    // The tail: nodes from k (after k when it ends a gap) to the end of the
    // array, its first segment ending at e - 1.
    const std::int32_t tailFrom = nodes_[k].Type() == kOpenEnd ? k + 1 : k;
    // When the cut node begins right after a gap, the head ends at the open end before it rather
    // than at the cut node.
    const std::int32_t headTo = k > f && nodes_[k - 1].Type() == kOpenEnd ? k - 1 : k;  // last node kept before the closing one
    const std::int32_t tailCount = nodeCount_ - tailFrom;
    // The head is nodes 0 to headTo and one closing node. With f = 0, e = 6 and a cut at node 2
    // without gaps, the head takes 0, 1, 2 and a closing node, and the tail takes 2, 3, 4 and a
    // closing node: the cut node is in both.
    const std::int32_t headCount = headTo + 2;
    // Each side needs two real nodes and a closing node to draw a span.
    if (tailCount < 3 || headCount - f < 3) return 0;
    auto tail = std::make_unique<PathComp>(*this);
    tail->attr.Assign(attr);
    tail->SetTypeCode(TypeCode());
    GeomArray<PathPoint> tailNodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(tailCount)));
    const std::int32_t tailSegments = segmentCount_ - s;
    GeomArray<std::int32_t> tailCounts;
    if (tailSegments > 1) tailCounts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(tailSegments));
    // Up to here this path is unchanged, so on a failed allocation the half-built tail is simply
    // dropped.
    if (!tailNodes || (tailSegments > 1 && !tailCounts)) return 0;
    std::memcpy(tailNodes.Data(), nodes_.Data() + tailFrom, sizeof(PathPoint) * static_cast<std::size_t>(tailCount));
    if (tailSegments > 1) {
        // The segment being cut keeps only its nodes from tailFrom on; the later segments keep
        // their counts.
        tailCounts[0] = e - tailFrom;
        for (std::int32_t j = 1; j < tailSegments; ++j) tailCounts[j] = SegmentNodeCount(s + j);
    }
    std::vector<AnchorList> tailLists;
    if (!anchorLists_.empty())
        for (std::int32_t i = tailFrom; i < nodeCount_; ++i) tailLists.push_back(anchorLists_[i].Copy());
    tail->segmentCount_ = tailSegments;
    tail->segmentCounts_ = std::move(tailCounts);
    tail->nodeCount_ = tailCount;
    tail->nodes_ = std::move(tailNodes);
    tail->anchorLists_ = std::move(tailLists);
    PathPoint& start = tail->nodes_[0];
    // The start of an open segment has no span before it, so a joint there has no meaning and its
    // bits go.
    start.flags = static_cast<std::uint8_t>((start.flags & ~PathPoint::kJointMask) | PathPoint::kTagged);
    const std::int32_t tailEnd = e - tailFrom - 1;
    tail->nodes_[tailEnd] = PathPoint{start.x, start.y, kClosing};
    tail->Select(true);
    tail->ShrinkCapacity();
    tail->DropPolylineCache();
    tail->SetTagNodeCount(1);

    // The head: the segments before s and s up to the cut node.
    nodeCount_ = headCount;
    if (segmentCount_ > 1) {
        // Segments after s were copied to the tail, so dropping them from the count is enough.
        // This must come after the tail is filled, as is true of the two node writes below: the
        // closing node lands on an entry the tail had to copy.
        segmentCounts_[s] = headCount - f;
        segmentCount_ = s + 1;
        if (segmentCount_ < 2) segmentCounts_.Clear();
    } else {
        segmentCount_ = 1;
    }
    if (!anchorLists_.empty()) anchorLists_.resize(static_cast<std::size_t>(headCount));
    nodes_[headCount - 2].flags = kOpenEnd;
    nodes_[headCount - 1] = PathPoint{nodes_[f].x, nodes_[f].y, kClosing};
    Select(false);
    ShrinkCapacity();
    DropPolylineCache();
    SetTagNodeCount(0);
    *out = tail.release();
    return 1;
}

int PathComp::OpenClosedSegment(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e) {
    using namespace pointtype;
    if (out) *out = nullptr;
    // Opens a closed segment in place and makes no second path. The nodes are put in cyclic order
    // so that the segment begins at the cut; the last real node becomes the open end.
    const std::int32_t last = e - 2;
    const std::int32_t prev = k == f ? last : k - 1;
    const bool gapAfter = nodes_[k].Type() == kOpenEnd, gapBefore = nodes_[prev].Type() == kOpenEnd;
    // The real nodes laid out from `from`, cyclically, `count` of them.
    const auto layOut = [&](std::int32_t from, std::int32_t count) {
        std::vector<PathPoint> real;
        std::vector<AnchorList> lists;
        for (std::int32_t j = 0; j < count; ++j) {
            // The remainder wraps over the real nodes and leaves out the closing node. With f = 0
            // and last = 3, starting from 2 for five nodes gives 2, 3, 0, 1, 2; starting from last
            // + 1 wraps to f.
            const std::int32_t i = f + (from - f + j) % (last - f + 1);
            real.push_back(nodes_[i]);
            if (!anchorLists_.empty()) lists.push_back(anchorLists_[i].Copy());
        }
        return std::make_pair(std::move(real), std::move(lists));
    };
    // A gap beside the node already separates the ends, so no node is added. Rotating the nodes
    // puts the gap at the end of the segment, where an open end belongs.
    if (gapAfter || gapBefore) {
        auto [real, lists] = layOut(gapAfter ? k + 1 : k, last - f + 1);
        for (std::int32_t j = 0; j <= last - f; ++j) {
            nodes_[f + j] = real[j];
            if (!anchorLists_.empty()) anchorLists_[f + j] = std::move(lists[j]);
        }
        nodes_[last].flags = static_cast<std::uint8_t>((nodes_[last].flags & ~PathPoint::kTypeMask) | kOpenEnd);
        // An open end may stand only on the last real node. Clearing the type bits of an earlier
        // one turns it into type 0, a straight span to the next node.
        for (std::int32_t j = f; j < last; ++j)
            if (nodes_[j].Type() == kOpenEnd) nodes_[j].flags &= static_cast<std::uint8_t>(~PathPoint::kTypeMask);
        nodes_[e - 1].x = nodes_[f].x;
        nodes_[e - 1].y = nodes_[f].y;
        DropPolylineCache();
        return 1;
    }
    if (!ReserveNodes(nodeCount_ + 1)) return 0;
    // The cut node has to be both the start and the end of the open run. For real nodes 0, 1, 2
    // cut at 1 the order becomes 1, 2, 0, 1, and the segment grows from 4 entries to 5.
    auto [real, lists] = layOut(k, last - f + 2);  // k is there twice
    if (!anchorLists_.empty()) anchorLists_.insert(anchorLists_.begin() + e, AnchorList());
    // Later segments move up by one before the nodes are written back. The old closing slot e - 1
    // takes the repeated node and e takes the new closing node.
    std::memmove(nodes_.Data() + e + 1, nodes_.Data() + e, sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - e));
    for (std::size_t j = 0; j < real.size(); ++j) {
        nodes_[f + static_cast<std::int32_t>(j)] = real[j];
        if (!anchorLists_.empty()) anchorLists_[f + static_cast<std::int32_t>(j)] = std::move(lists[j]);
    }
    PathPoint& end = nodes_[e - 1];
    end.flags = kOpenEnd;
    nodes_[e] = PathPoint{end.x, end.y, kClosing};
    GrowSegment(s, 1);
    DropPolylineCache();
    CountTagNodes();
    return 1;
}

int PathComp::BreakAtNode(GraphComp** out, std::int32_t s, std::int32_t k, std::int32_t f, std::int32_t e) {
    using namespace pointtype;
    // Breaking keeps both parts in this path: a closed segment is opened, an open one becomes two
    // segments.
    if (out) *out = nullptr;
    // A closed segment broken at a node is the open run from it round to it.
    if (nodes_[e - 2].Type() != kOpenEnd) return OpenClosedSegment(out, s, k == e - 1 ? f : k, f, e);
    // An open segment becomes two: [f .. k] ending open at k, and [k .. e-2].
    // (A gap inside one segment would not survive the file: the reader
    // refuses an open end before a segment's last node.)
    if (k <= f || k >= e - 2) return 0;
    const std::int32_t segments = segmentCount_ + 1;
    GeomArray<std::int32_t> counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segments));
    // Both the counts and the node capacity are secured before the anchor lists or nodes are
    // touched.
    if (!counts || !ReserveNodes(nodeCount_ + 2)) return 0;
    if (!anchorLists_.empty()) {
        std::vector<AnchorList> added;
        added.push_back(AnchorList());          // the head's closing node
        added.push_back(anchorLists_[k].Copy());  // k again, starting the tail
        anchorLists_.insert(anchorLists_.begin() + k + 1, std::make_move_iterator(added.begin()),
                            std::make_move_iterator(added.end()));
    }
    // Two entries are added: a closing node for the head and a second copy of node k to start the
    // tail.
    std::memmove(nodes_.Data() + k + 3, nodes_.Data() + k + 1, sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - k - 1));
    const PathPoint cut = nodes_[k];
    nodes_[k] = PathPoint{cut.x, cut.y, kOpenEnd};
    nodes_[k + 1] = PathPoint{nodes_[f].x, nodes_[f].y, kClosing};
    nodes_[k + 2] = cut;
    nodes_[k + 2].flags &= static_cast<std::uint8_t>(~PathPoint::kJointMask);
    nodes_[e + 1].x = cut.x;  // the tail's closing node (the old one, moved up by 2)
    nodes_[e + 1].y = cut.y;
    for (std::int32_t j = 0, old = 0; j < segments; ++j) {
        if (j == s) {
            // With f = 0, e = 6 and k = 2 the parts have 4 and 4 nodes, together the old 6 and the
            // two added. The extra step of j passes over the second part, while old moves on by
            // one segment only.
            counts[j] = k - f + 2;
            counts[j + 1] = e - k;
            ++j;
            ++old;
            continue;
        }
        counts[j] = SegmentNodeCount(old++);
    }
    // The loop reads the old counts through SegmentNodeCount, so the new array replaces them only
    // once it is complete.
    segmentCounts_ = std::move(counts);
    segmentCount_ = segments;
    nodeCount_ += 2;
    DropPolylineCache();
    CountTagNodes();
    return 1;
}

// ---- Joining ----

int PathComp::JoinPaths(GraphComp** other) {
    if (!other || !*other || IsMultiAnchor()) return 0;
    // Joining a path to itself means closing it between its own tagged ends. For another path,
    // *other is read but neither changed nor released, so disposing of it remains with the caller.
    if (*other == this) return CloseTaggedEnds();
    auto* path = comptype::IsPathFamily((*other)->TypeCode()) ? dynamic_cast<PathComp*>(*other) : nullptr;
    return path ? JoinWithPath(path) : 0;
}

int PathComp::JoinWithPath(PathComp* other) {
    using namespace pointtype;
    if (!other || !HasGeometry() || !other->HasGeometry() || other->IsMultiAnchor()) return 0;
    if (!anchorLists_.empty() || !other->anchorLists_.empty()) return 0;  // the lists cannot be merged
    const std::int32_t n = nodeCount_, m = other->nodeCount_;
    // Each path must have exactly one tagged node, and the tests below require it to be an end.
    // Those two nodes say which ends are to meet.
    if (tagCount != 1 || other->tagCount != 1 || !IsOpenPath() || !other->IsOpenPath()) return 0;
    const bool ownStart = IsTagged(nodes_[0]), ownEnd = IsTagged(nodes_[n - 2]);
    const bool otherStart = IsTagged(other->nodes_[0]), otherEnd = IsTagged(other->nodes_[m - 2]);
    if (!(ownStart || ownEnd) || !(otherStart || otherEnd)) return 0;
    if (segmentCount_ > 1 && ownStart) return 0;  // node 0 ends no open last segment
    std::unique_ptr<PathComp> reversedOther;
    const PathComp* tail = other;
    // The merge lays this path's end against the other's start. A path tagged at its end is
    // therefore reversed first, on a copy, so that the other path keeps its order.
    if (!otherStart) {
        reversedOther = std::make_unique<PathComp>(*other);
        if (!reversedOther->ReversePath(-1)) return 0;
        tail = reversedOther.get();
    }
    // This path gives up its last real node and its closing node, and the other's first node takes
    // their place. With n = 5 and m = 4 there are 7 entries: three own nodes, three of the other's
    // and a closing node.
    const std::int32_t count = n - 2 + m;
    GeomArray<PathPoint> merged = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(count)));
    const std::int32_t segments = segmentCount_ + tail->segmentCount_ - 1;
    GeomArray<std::int32_t> counts;
    if (segments > 1) counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segments));
    if (!merged || (segments > 1 && !counts)) return 0;
    // This path is reversed only after the allocations have succeeded, as it is done in place. It
    // can only be a single segment here, because several segments with a tagged start were refused
    // above.
    const bool reverseSelf = ownStart && !ownEnd;
    if (reverseSelf) ReversePath(-1);
    std::memcpy(merged.Data(), nodes_.Data(), sizeof(PathPoint) * static_cast<std::size_t>(n - 2));
    std::memcpy(merged.Data() + n - 2, tail->nodes_.Data(), sizeof(PathPoint) * static_cast<std::size_t>(m));
    const std::int32_t ownLastFirst = n - SegmentNodeCount(segmentCount_ - 1);
    // The other path's first segment continues this path's last one, so its closing node must now
    // repeat the start of that last segment. In the example it is entry 3 + 4 - 1 = 6.
    const std::int32_t mergedClosing = n - 2 + tail->SegmentNodeCount(0) - 1;
    merged[mergedClosing].x = merged[ownLastFirst].x;
    merged[mergedClosing].y = merged[ownLastFirst].y;
    if (segments > 1) {
        for (std::int32_t j = 0; j < segmentCount_; ++j) counts[j] = SegmentNodeCount(j);
        // The joined segment loses the same two entries from its count: 5 + 4 - 2 = 7. The other's
        // remaining segments follow with their counts unchanged.
        counts[segmentCount_ - 1] += tail->SegmentNodeCount(0) - 2;
        for (std::int32_t j = 1; j < tail->segmentCount_; ++j) counts[segmentCount_ - 1 + j] = tail->SegmentNodeCount(j);
    }
    nodes_ = std::move(merged);
    nodeCount_ = count;
    segmentCount_ = segments;
    segmentCounts_ = std::move(counts);
    DropPolylineCache();
    CountTagNodes();
    return 1;
}

int PathComp::CloseTaggedEnds() {
    using namespace pointtype;
    // The result is never longer than the source, so the old capacity is enough. Segments that do
    // not qualify are copied as they are, and the result is 1 even if none was closed.
    GeomArray<PathPoint> out = GeomArray<PathPoint>::Make(nodes_.Size());
    if (!out) return 0;
    std::vector<std::int32_t> counts;
    std::vector<AnchorList> lists;
    std::int32_t write = 0, start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t c = SegmentNodeCount(s), e = start + c;
        // An open segment closes when its first and last real nodes are both tagged and it has at
        // least three real nodes, so that two remain afterwards.
        const bool closes = c > 3 && nodes_[e - 2].Type() == kOpenEnd && IsTagged(nodes_[start]) && IsTagged(nodes_[e - 2]);
        for (std::int32_t i = start; i < e; ++i) {
            // The span that ran to the dropped end node now runs to the closing node and so to the
            // first node. A count of 5 becomes 4; the position of the old end is lost in favour of
            // the start.
            if (closes && i == e - 2) continue;  // the closing node takes its place
            out[write++] = nodes_[i];
            // The lists are moved out, which leaves anchorLists_ with emptied entries until it is
            // replaced below.
            if (!anchorLists_.empty()) lists.push_back(std::move(anchorLists_[i]));
        }
        counts.push_back(closes ? c - 1 : c);
        start = e;
    }
    nodes_ = std::move(out);
    nodeCount_ = write;
    if (segmentCount_ > 1)
        for (std::int32_t s = 0; s < segmentCount_; ++s) segmentCounts_[s] = counts[s];
    if (!anchorLists_.empty()) anchorLists_ = std::move(lists);
    ShrinkCapacity();
    DropPolylineCache();
    CountTagNodes();
    return 1;
}

// ---- Deleting the tagged nodes ----

int PathComp::DeleteTaggedNodes() {
    using namespace pointtype;
    if (segmentCount_ <= 0 || nodeCount_ < 2 || nodes_.Empty()) return 0;
    DropPolylineCache();
    // Nodes that cannot be tagged do not count here, so their lack of a tag does not keep the path
    // alive.
    bool all = true;
    for (std::int32_t i = 0; i < nodeCount_ && all; ++i)
        if (IsTaggableNode(i) && !IsTagged(nodes_[i])) all = false;
    if (all) {
        nodes_.Clear();
        nodeCount_ = 0;
        segmentCounts_.Clear();
        segmentCount_ = 0;
        tagCount = 0;
        ClearAnchorLists(-1);
        return 1;
    }
    const auto tag = [&](std::int32_t i) { nodes_[i].flags |= PathPoint::kTagged; };
    const auto setType = [&](std::int32_t i, std::uint8_t type) {
        nodes_[i].flags = static_cast<std::uint8_t>((nodes_[i].flags & ~PathPoint::kTypeMask) | type);
    };
    // s advances only when a segment is kept. After RemoveSegment the next segment has moved into
    // the same index, and the loop must look at it there.
    std::int32_t s = 0;
    while (s < segmentCount_) {
        const std::int32_t first = SegmentStart(s), end = first + SegmentNodeCount(s);
        if (end - first < 3) {  // nothing real to keep
            RemoveSegment(s);
            continue;
        }
        const std::int32_t last = end - 2;
        const auto prevOf = [&](std::int32_t i) { return i == first ? last : i - 1; };
        const auto nextOf = [&](std::int32_t i) { return i == last ? first : i + 1; };
        // Wraps an index over the real nodes in either direction: with first = 0 and last = 5,
        // index 7 becomes 1 and -1 becomes 5.
        const auto cyc = [&](std::int32_t k) {
            const std::int32_t real = last - first + 1;
            std::int32_t rel = (k - first) % real;
            if (rel < 0) rel += real;
            return first + rel;
        };
        // Pass 1: the spans around the tagged nodes.
        for (std::int32_t i = last; i >= first;) {
            // Pass 1 goes backwards and removes nothing. It retypes the neighbours and tags the
            // controls that must go too, so indices stay valid until pass 2.
            const std::uint8_t type = nodes_[i].Type();
            const std::int32_t prev = prevOf(i);
            const std::uint8_t prevType = nodes_[prev].Type();
            std::int32_t step = 1;
            // The end of a B-spline run before prev moves back to the node
            // before it.
            const auto runEndsEarlier = [&](std::int32_t node) {
                const std::int32_t before = prevOf(node);
                setType(before, nodes_[before].Type() == kSplineFirst ? kLine : kSplineLast);
            };
            if (!IsTagged(nodes_[i])) {
                // The tagged start of a run hands its role on: 5 6 7 without the 5 begins with a
                // new 5, and a run with only its last vertex left becomes a straight span.
                if (type == kSplineInner && prevType == kSplineFirst && IsTagged(nodes_[prev])) setType(i, kSplineFirst);
                if (type == kSplineLast && prevType == kSplineFirst && IsTagged(nodes_[prev])) setType(i, kLine);
            } else if (type == kLine || type == kSplineFirst || type == kLine2 || type == kLine3) {
                // The deleted node was the point the run ended on. Its last vertex takes that
                // place and the run ends one vertex earlier: 5 6 7 0 without the final 0 becomes 5
                // 7 0.
                if (prevType == kSplineLast) {
                    setType(prev, kLine);
                    runEndsEarlier(prev);
                }
            } else if (type == kOpenEnd) {
                if (prevType == kLine || prevType == kLine2 || prevType == kLine3) {
                    setType(prev, kOpenEnd);
                } else if (prevType == kControl2 && i - 3 >= first) {
                    // The curve into the deleted end goes with both its controls, and the node it
                    // started from becomes the open end. The step of 3 leads straight to that
                    // node.
                    tag(prev);
                    tag(prev - 1);
                    setType(i - 3, kOpenEnd);
                    step = 3;
                } else if (prevType == kSplineLast) {
                    setType(prev, kOpenEnd);
                    runEndsEarlier(prev);
                }
            } else if (type == kBezier) {
                // Between two curves the node goes with the control on each side. The outer two
                // controls remain, so the two spans become one cubic from the previous node to the
                // next.
                tag(nextOf(i));
                if (prevType == kControl2) {
                    tag(prev);
                    step = 3;
                } else {
                    // No curve leads into this node, so the curve leaving it cannot be kept. The
                    // search skips further tagged Bezier nodes, three entries apart, and tags the
                    // control before the first one that stays. If the search ends on another type,
                    // pass 3 removes the control left alone.
                    std::int32_t j = cyc(i + 3);
                    while (j != i && nodes_[j].Type() == kBezier && IsTagged(nodes_[j])) j = cyc(j + 3);
                    if (nodes_[j].Type() == kBezier) tag(prevOf(j));
                }
            } else if (type == kControl2) {
                step = 2;
            } else if (type == kSplineInner) {
            } else if (type == kSplineLast) {
                // The vertex before takes over as the run's last, or becomes a straight span if it
                // was the first. A deleted inner vertex needs no such change, since the run
                // continues around it.
                setType(prev, prevType == kSplineFirst ? kLine : kSplineLast);
            } else {
                AlertMsg("unexpected pt type.");
            }
            i -= step;
        }
        // A segment that keeps no outline goes.
        std::int32_t kept = 0;
        bool keptAnchor = false;
        for (std::int32_t i = first; i <= last; ++i) {
            if (!IsTaggableNode(i) || IsTagged(nodes_[i])) continue;
            ++kept;
            // The value is used only when a single node is kept, so it does not matter that later
            // nodes overwrite it.
            keptAnchor = IsBezierStart(nodes_[i].Type());
        }
        // A single kept Bezier node can still draw a loop from itself back to itself through its
        // two controls; another single node draws nothing.
        if (kept == 0 || (kept == 1 && !keptAnchor)) {
            RemoveSegment(s);
            continue;
        }
        // Pass 2: the tagged nodes go.
        for (std::int32_t i = last; i >= first; --i)
            if (IsTagged(nodes_[i])) RemoveNode(i);
        // Pass 3: the types of the shortened segment.
        const auto segmentEnd = [&] { return first + SegmentNodeCount(s); };
        for (std::int32_t i = segmentEnd() - 2; i >= first && segmentEnd() - first >= 3; --i) {
            // A removal can leave i beyond the new last node, hence the fresh value and the test
            // that follows.
            const std::int32_t l = segmentEnd() - 2;
            if (i > l) continue;
            const std::int32_t prev = i == first ? l : i - 1, next = i == l ? first : i + 1;
            const std::uint8_t type = nodes_[i].Type(), nextType = nodes_[next].Type(), prevType = nodes_[prev].Type();
            // A run goes on only after a vertex that continues it (5 or 6);
            // after its last vertex (7) a new run starts, as the type rules
            // require.
            const bool prevSpline = prevType == kSplineFirst || prevType == kSplineInner;
            // A curve needs both its controls. Without the first one after it the node starts a
            // straight span, and a control without its partner is removed.
            if (type == kBezier && nextType != kControl1) {
                nodes_[i].flags = kLine;
            } else if ((type == kControl1 && nextType != kControl2) || (type == kControl2 && prevType != kControl1)) {
                RemoveNode(i);
            } else if (type == kSplineFirst || type == kSplineInner || type == kSplineLast) {
                // The neighbours decide the type: a run continuing on both sides gives an inner
                // vertex, only after it a first, only before it a last, and on neither side a
                // straight span. Going backwards, the next node is already settled, except for the
                // wrap at the end.
                if (nextType == kSplineInner || nextType == kSplineLast)
                    nodes_[i].flags = prevSpline ? kSplineInner : kSplineFirst;
                else
                    nodes_[i].flags = prevSpline ? kSplineLast : kLine;
            }
        }
        if (segmentEnd() - first < 3) {  // a lone point draws nothing
            RemoveSegment(s);
            continue;
        }
        const std::int32_t e = segmentEnd();
        // Deleting the first node of a closed curve can leave the segment starting with a control:
        // B c1 c2 B c1 c2 without its first node keeps c2 B c1. Rotating by one gives B c1 c2. The
        // closing node stays out of the rotation and is given the new start's position.
        if (nodes_[first].Type() == kControl2) {
            std::rotate(nodes_.Data() + first, nodes_.Data() + first + 1, nodes_.Data() + e - 1);
            if (!anchorLists_.empty())
                std::rotate(anchorLists_.begin() + first, anchorLists_.begin() + first + 1, anchorLists_.begin() + e - 1);
            nodes_[e - 1].x = nodes_[first].x;
            nodes_[e - 1].y = nodes_[first].y;
        }
        // Two real nodes joined by straight spans would be drawn there and back. Making the second
        // an open end leaves a single line; a spline pair has too few vertices for a curve and is
        // treated alike.
        if (e - first == 3) {
            const std::uint8_t a = nodes_[first].Type(), b = nodes_[first + 1].Type();
            if (a == kLine && b == kLine) {
                setType(first + 1, kOpenEnd);
            } else if ((a == kSplineFirst && b == kSplineLast) || a == kSplineInner) {
                setType(first, kLine);
                setType(first + 1, kOpenEnd);
            }
        }
        ++s;
    }
    SetTagNodeCount(0);
    CloseSegments();
    return 1;
}
