// The node operations of a path: the dispatch of the tools' codes, the tag
// count, joint kinds, lines and curves between tagged nodes, mapping the
// tagged nodes, reversal and the start node.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/error_codes.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"

namespace {

// A stroke width the handle must exceed to become the definition's width.
constexpr float kMinDefinitionWidth = 0.01f;


// Replaces the joint bits alone; the node's type and tag share the byte and stay as they are.
void SetJoint(PathPoint& p, std::uint8_t kind) {
    p.flags = static_cast<std::uint8_t>((p.flags & ~PathPoint::kJointMask) | kind);
}

// The real nodes of a segment, [first, last], counted cyclically.
struct RealNodes {
    std::int32_t first = 0;
    std::int32_t last = 0;
    // Wraps any index into the real nodes. With first = 10 and last = 13, At(14) is 10; At(9)
    // starts from -1, since % keeps the sign, and becomes 13. There must be at least one real
    // node, or the remainder divides by zero.
    std::int32_t At(std::int32_t k) const {
        const std::int32_t real = last - first + 1;
        std::int32_t rel = (k - first) % real;
        if (rel < 0) rel += real;
        return first + rel;
    }
};


void MoveTo(PathPoint& p, double x, double y) {
    p.x = static_cast<float>(x);
    p.y = static_cast<float>(y);
}

}  // namespace

// ---- Dispatch ----

std::int32_t PathComp::NodeOp(std::int32_t op, PathHit* hit, float x, float y, void* data, bool noInvalidation) {
    if (segmentCount_ <= 0 || nodes_.Empty() || nodeCount_ <= 0) return 0;
    MapDefn* mapping = attr.StrokeMapping();
    // Tested ahead of the code, since the handle's node number is negative and the drag check
    // below would refuse it. With a stroke mapping, a hit on the handle drags it whatever the code
    // is.
    if (mapping && hit && hit->node == PathHit::kStrokeHandleNode) {
        DragStrokeHandle(seam::CurrentEditingView(), x, y);
        if (attr.strokeWidth > kMinDefinitionWidth && mapping->strokeDef)
            mapping->strokeDef->width = attr.strokeWidth;
        if (!noInvalidation) InvalidateBounds();
        return 1;
    }
    // The drag cases dereference hit without a further test, so a missing hit or one without a
    // node has to end here.
    if ((op == nodeop::kDrag || op == nodeop::kDragToo) && (!hit || hit->node < 0 || hit->segment < 0)) return 0;
    if ((op == nodeop::kWithData || op == nodeop::kAppendCurve || op == nodeop::kCloseCurve) && !data) return 0;
    std::int32_t answer = 0;
    switch (op) {
        case nodeop::kCorner: answer = SetCornerJoints(); break;
        case nodeop::kSmooth: answer = SetSmoothJoints(); break;
        case nodeop::kSymmetric: answer = SetSymmetricJoints(); break;
        case nodeop::kLinked: answer = SetLinkedJoints(); break;
        case nodeop::kStraighten: answer = StraightenTaggedSpans(); break;
        case nodeop::kCurve: answer = CurveTaggedSpans(); break;
        case nodeop::kStartNode: answer = hit ? ChangeStartNode(hit) : 0; break;
        case nodeop::kInsert: answer = hit ? InsertNodeAtHit(*hit) : 0; break;
        case nodeop::kDelete: answer = DeleteTaggedNodes(); break;
        case nodeop::kDrag:
        case nodeop::kDragToo: answer = DragAtHit(*hit, FloatPoint{x, y}); break;
        case nodeop::kAppendCurve:
        case nodeop::kCloseCurve: answer = AppendBezierSpan(op, static_cast<const FloatPoint*>(data)); break;
        default: break;
    }
    // An answer of 0 means nothing was changed, so the bounds are left alone.
    if (answer != 0 && !noInvalidation) InvalidateBounds();
    return answer;
}

std::int32_t PathComp::NodeOpWithPoints(std::int32_t op, PathHit* hit, GraphComp** out, bool noInvalidation) {
    if (segmentCount_ <= 0 || nodes_.Empty() || nodeCount_ <= 0) return 0;
    std::int32_t answer = 0;
    // Cutting and breaking need a hit; joining works without one.
    if ((op == nodeop::kCut || op == nodeop::kBreak) && hit) answer = SplitAtHit(*hit, out, op);
    if (op == nodeop::kJoin) answer = JoinPaths(out);
    // Whatever the code, the tags are recounted.
    CountTagNodes();
    if (answer != 0 && !noInvalidation) InvalidateBounds();
    return answer;
}

std::int32_t PathComp::NodeOpInView(std::int32_t op, PathHit*, const TransformHandle* t, bool noInvalidation) {
    if (segmentCount_ <= 0 || nodes_.Empty() || nodeCount_ <= 0 || op != nodeop::kMapTagged || !t) return 0;
    // The mapping works on the tagged nodes as they stand; the recount follows it, and the bounds
    // are invalidated last.
    const std::int32_t answer = MapTaggedNodes(t);
    CountTagNodes();
    if (answer != 0 && !noInvalidation) InvalidateBounds();
    return answer;
}

// ---- Tags ----

void PathComp::SetTagNodeCount(std::int32_t n) {
    CountTagNodes();
    // The recount serves only for this comparison; tagCount ends up holding the number given.
    if (tagCount != n) AlertMsg("[PathComp::SetTagNodeCount]: your given does not match with the actual TagNodeCount!");
    tagCount = static_cast<std::uint16_t>(n);
}

// Tags the two ends of the path's last span, found from the types before the closing node at n -
// 1. For an open curve of five nodes (anchor, two controls, open end, closing node) these are
// nodes 3 and 0.
void PathComp::TagLastSpan() {
    const std::int32_t n = nodeCount_;
    if (nodes_.Empty() || n < 2) return;
    const auto type = [&](std::int32_t i) { return nodes_[i].Type(); };
    if (type(n - 2) == pointtype::kOpenEnd) {
        if (n > 2 && type(n - 3) == pointtype::kLine) {
            TagNode(n - 3, 0);
            TagNode(n - 2, 0);
        } else if (n > 4 && type(n - 3) == pointtype::kControl2) {
            TagNode(n - 2, 0);
            TagNode(n - 5, 0);
        }
    } else if (n > 3 && type(n - 2) == pointtype::kControl2) {
        // On a closed path the last span ends at the closing node, so that node is tagged and not
        // the open end.
        TagNode(n - 1, 0);
        TagNode(n - 4, 0);
    } else if (n > 1 && type(n - 2) == pointtype::kLine) {
        TagNode(n - 1, 0);
        TagNode(n - 2, 0);
    }
}

// Only the first node's list is looked at; it answers for the whole path. Straightening and
// curving both refuse such a path.
bool PathComp::IsMultiAnchor() const { return !anchorLists_.empty() && anchorLists_[0].AnchorCount() >= 2; }

// Checks that a hit recorded earlier still fits the nodes as they are now. Indices and, for
// curves, node types are compared; coordinates are not.
bool PathComp::HitIsCurrent(const PathHit& hit) const {
    if (nodes_.Empty() || hit.segment < 0 || hit.segment >= segmentCount_) return false;
    std::int32_t first = 0;
    for (std::int32_t s = 0; s < hit.segment; ++s) first += SegmentNodeCount(s);
    const std::int32_t end = first + SegmentNodeCount(hit.segment);
    if (end > nodeCount_ || end - first < 2) return false;
    // The closing node does not count as real, because a hit names the segment's first node in its
    // place.
    const auto real = [&](std::int32_t i) { return i >= first && i <= end - 2; };
    if (hit.node != PathHit::kStrokeHandleNode && hit.node != -1 && !real(hit.node)) return false;
    // A hit without a span needs no more than the node check above.
    if (hit.startNode == -1 && hit.endNode == -1) return true;
    if (!real(hit.startNode) || !real(hit.endNode)) return false;
    const std::uint8_t type = nodes_[hit.startNode].Type();
    if (pointtype::IsBezierStart(type)) {
        // Both controls and the end inside the segment.
        if (hit.startNode + 3 > end - 1) return false;
        if (nodes_[hit.startNode + 1].Type() != pointtype::kControl1 ||
            nodes_[hit.startNode + 2].Type() != pointtype::kControl2)
            return false;
        // A curve that runs into the closing node ends at the first node: in a segment of nodes 0
        // to 3, a start at 0 has 0 + 3 == end - 1, so the span's end is 0. A hit naming its start
        // as both ends passes as well.
        const std::int32_t spanEnd = hit.startNode + 3 == end - 1 ? first : hit.startNode + 3;
        return hit.endNode == spanEnd || hit.endNode == hit.startNode;
    }
    return true;
}

// ---- Joints ----

int PathComp::SetCornerJoints() {
    // Only the joint bits change in this loop, and no node is moved by it. The answer is 1 even
    // when nothing was tagged, so NodeOp then invalidates the bounds too.
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (IsTagged(nodes_[i])) SetJoint(nodes_[i], PathPoint::kCornerJoint);
    CloseSegments();
    return 1;
}

int PathComp::SetLinkedJoints() {
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (IsTagged(nodes_[i])) SetJoint(nodes_[i], PathPoint::kLinkedJoint);
    CloseSegments();
    return 1;
}

int PathComp::SetSmoothJoints() { return SetBendJoints(PathPoint::kSmoothJoint); }
int PathComp::SetSymmetricJoints() { return SetBendJoints(PathPoint::kSymmetricJoint); }

// Handles two kinds of tagged anchor: one between two curves, found from its incoming control, and
// one between a line and a curve. An open segment's end nodes match neither, because the type
// before the first and of the last is the open end.
int PathComp::SetBendJoints(std::uint8_t kind) {
    using namespace pointtype;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan seg) {
        if (seg.count < 3) return;
        const RealNodes r{seg.start, seg.start + seg.count - 2};
        for (std::int32_t i = r.first; i <= r.last; ++i) {
            PathPoint& node = nodes_[i];
            // Counted cyclically, so the last control of a closed segment finds the first node as
            // its anchor and that node's control after it.
            const std::int32_t next = r.At(i + 1), after = r.At(i + 2);
            PathPoint& n = nodes_[next];
            PathPoint& a = nodes_[after];
            // bits 4-6: the joint and the droppable mark
            const bool already = (n.flags & (PathPoint::kJointMask | PathPoint::kDroppable)) == kind;
            if (node.Type() == kControl2 && n.Type() == kBezier && IsTagged(n) && !already && a.Type() == kControl1) {
                SetJoint(n, kind);
                // A smooth joint turns the outgoing control into line with the incoming one and
                // keeps its distance. With the incoming control at (0, 0), the anchor at (10, 0)
                // and the outgoing one at (10, 5), the reach is 5 and the control goes to (15, 0).
                if (kind == PathPoint::kSmoothJoint) {
                    const double inX = double{n.x} - node.x, inY = double{n.y} - node.y;
                    const double outX = double{a.x} - n.x, outY = double{a.y} - n.y;
                    // If either control lies on the anchor there is nothing to line up, and only
                    // the joint kind is set.
                    const bool apart = (inX != 0 || inY != 0) && (outX != 0 || outY != 0);
                    if (apart) {
                        double ux = 1.0, uy = 0.0;
                        const double len2 = inX * inX + inY * inY;
                        // An incoming arm of 0.001 or less gives no dependable direction, so the x
                        // axis is used.
                        if (len2 > 1e-6) {
                            ux = inX / std::sqrt(len2);
                            uy = inY / std::sqrt(len2);
                        }
                        const double reach = std::hypot(outX, outY);
                        MoveTo(a, n.x + ux * reach, n.y + uy * reach);
                    }
                } else {
                    // A symmetric joint mirrors the incoming control through the anchor, taking
                    // its length as well: (0, 0) through (10, 0) gives (20, 0).
                    MoveTo(a, 2.0 * n.x - node.x, 2.0 * n.y - node.y);
                }
                continue;
            }
            if (!IsTagged(node)) continue;
            const std::int32_t prev = r.At(i - 1);
            std::int32_t far = -1, control = -1;
            // The line fixes the direction and the control on the other side gives way. far is the
            // line's other end, before or after the anchor.
            if (nodes_[prev].Type() == kLine && node.Type() == kBezier) {
                far = prev;
                control = next;
            } else if (node.Type() == kLine && nodes_[prev].Type() == kControl2) {
                far = next;
                control = prev;
            }
            if (far < 0) continue;
            const double dx = double{node.x} - nodes_[far].x, dy = double{node.y} - nodes_[far].y;
            // A line without length has no direction, and len would be a zero divisor; such an
            // anchor keeps its old joint.
            if (IsFuzzyZero(dx, gFuzzy3e9) && IsFuzzyZero(dy, gFuzzy3e9)) continue;
            const double len = std::hypot(dx, dy), ux = dx / len, uy = dy / len;
            PathPoint& v = nodes_[control];
            // The control is projected onto the line, so its distance may shrink. With far at (0,
            // 0), the anchor at (10, 0) and the control at (13, 4), along is 3 and the control
            // goes to (13, 0). Both joint kinds are treated alike here.
            const double along = (double{v.x} - node.x) * ux + (double{v.y} - node.y) * uy;
            MoveTo(v, node.x + ux * along, node.y + uy * along);
            SetJoint(node, kind);
        }
    });
    CloseSegments();
    return 1;
}

// ---- Lines and curves between tagged nodes ----

void PathComp::TakeNodes(GeomArray<PathPoint> nodes, std::int32_t count, GeomArray<std::int32_t> counts) {
    // Takes over the arrays given. The counts are used only with several segments; for a single
    // one the argument is ignored.
    nodes_ = std::move(nodes);
    nodeCount_ = count;
    if (segmentCount_ > 1) segmentCounts_ = std::move(counts);
    DropPolylineCache();
}

int PathComp::StraightenTaggedSpans() {
    using namespace pointtype;
    if (IsMultiAnchor()) return 0;
    const bool lists = !anchorLists_.empty();
    // The nodes are packed in place: write never gets ahead of i, and the anchor lists are moved
    // in step so that list and node keep the same index.
    std::int32_t write = 0, start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t count = SegmentNodeCount(s), end = start + count;
        const std::int32_t writeStart = write;
        // A segment that is one curve back to its own start would become a line from a node to
        // itself, so it is left curved.
        const bool oneSpanLoop = count == 4 && IsBezierStart(nodes_[start].Type());
        const RealNodes r{start, end - 2};
        for (std::int32_t i = start; i < end; ++i) {
            PathPoint node = nodes_[i];
            // A span qualifies only if both controls and its end, which may be the closing node,
            // lie inside the segment.
            const bool span = !oneSpanLoop && count >= 3 && i <= end - 2 && node.Type() == kBezier && IsTagged(node) &&
                              i + 3 <= end - 1 && nodes_[i + 1].Type() == kControl1 &&
                              nodes_[i + 2].Type() == kControl2;
            // Smooth and symmetric joints depend on a curve's control, which is about to go.
            // Corner and linked joints are kept.
            const auto dropBend = [](PathPoint& p) {
                const std::uint8_t j = p.flags & PathPoint::kJointMask;
                if (j == PathPoint::kSmoothJoint || j == PathPoint::kSymmetricJoint)
                    p.flags &= static_cast<std::uint8_t>(~PathPoint::kJointMask);
            };
            if (span) {
                const std::int32_t endAnchor = r.At(i + 3);
                if (IsTagged(nodes_[endAnchor])) {
                    // Only the type bits change, so the anchor stays tagged.
                    node.flags = static_cast<std::uint8_t>((node.flags & ~PathPoint::kTypeMask) | kLine);
                    dropBend(node);
                    // The end anchor: still to be copied, or (the segment's
                    // first node) copied already.
                    dropBend(endAnchor == start ? nodes_[writeStart] : nodes_[endAnchor]);
                    nodes_[write] = node;
                    if (lists && write != i) anchorLists_[write] = std::move(anchorLists_[i]);
                    ++write;
                    // With the loop's own step the next node is i + 3, the span's end anchor. The
                    // controls' anchor lists are passed over with them.
                    i += 2;  // the two controls are left out
                    continue;
                }
            }
            nodes_[write] = node;
            if (lists && write != i) anchorLists_[write] = std::move(anchorLists_[i]);
            ++write;
        }
        // The old count was read at the top of the loop, so it can be replaced now. A segment of 5
        // nodes that loses one curve's controls is stored as 3.
        if (segmentCount_ > 1) segmentCounts_[s] = write - writeStart;
        start = end;
    }
    nodeCount_ = write;
    if (lists) anchorLists_.resize(static_cast<std::size_t>(write));
    // The buffer is reallocated only when more than 32 places are spare, so small edits keep it.
    if (static_cast<std::int32_t>(nodes_.Size()) - nodeCount_ > 32) nodes_.Resize(static_cast<std::size_t>(CapacityFor(nodeCount_)));
    DropPolylineCache();
    CountTagNodes();
    return 1;
}

int PathComp::CurveTaggedSpans() {
    using namespace pointtype;
    if (IsMultiAnchor()) return 0;
    // Which nodes become cubic anchors, counted from the nodes themselves.
    std::vector<bool> curves(static_cast<std::size_t>(nodeCount_));
    // The first pass marks each line whose two ends are tagged and counts two new controls for it.
    // A closed square with all corners tagged has 5 nodes and 4 such lines, so it grows to 13.
    std::int32_t added = 0, start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t count = SegmentNodeCount(s), end = start + count;
        if (count >= 3) {
            const RealNodes r{start, end - 2};
            for (std::int32_t i = r.first; i <= r.last; ++i) {
                // The next node is found cyclically, so the line back to the start of a closed
                // segment counts. An open end is not a line node and is passed over.
                if (!(IsTagged(nodes_[i]) && nodes_[i].Type() == kLine && IsTagged(nodes_[r.At(i + 1)]))) continue;
                curves[i] = true;
                added += 2;
            }
        }
        start = end;
    }
    const std::int32_t n = nodeCount_ + added;
    GeomArray<PathPoint> out = GeomArray<PathPoint>::Make(static_cast<std::size_t>(CapacityFor(n)));
    GeomArray<std::int32_t> counts;
    if (segmentCount_ > 1) counts = GeomArray<std::int32_t>::Make(static_cast<std::size_t>(segmentCount_));
    // Nothing of the path has been changed yet, so a failed allocation leaves it whole and answers
    // 0.
    if (!out || (segmentCount_ > 1 && !counts)) {
        DebugTrace(kErrNoMemory, 1, 0, 0, "path_node_ops.cpp", __LINE__);
        return 0;
    }
    std::vector<AnchorList> lists;
    // Sized for the new node count; the entries of the added controls stay empty.
    if (!anchorLists_.empty()) lists.resize(static_cast<std::size_t>(n));
    std::int32_t write = 0;
    start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t count = SegmentNodeCount(s), end = start + count;
        const std::int32_t writeStart = write;
        // Very short segments may have no real nodes here, but At is called only for marked nodes,
        // and those exist only in segments of three or more.
        const RealNodes r{start, end - 2};
        for (std::int32_t i = start; i < end; ++i) {
            PathPoint node = nodes_[i];
            if (!lists.empty()) lists[write] = std::move(anchorLists_[i]);
            if (!curves[i]) {
                out[write++] = node;
                continue;
            }
            // Read from the old array, where the neighbour is still unchanged at its old index.
            const PathPoint& next = nodes_[r.At(i + 1)];
            node.flags = static_cast<std::uint8_t>((node.flags & ~PathPoint::kTypeMask) | kBezier);
            out[write++] = node;
            // The controls lie at one and two thirds of the line, so the curve keeps its straight
            // shape: from (0, 0) to (9, 0) they are at x = 3 and x = 6.
            out[write++] = PathPoint{static_cast<float>((2.0 * nodes_[i].x + next.x) / 3.0),
                                     static_cast<float>((2.0 * nodes_[i].y + next.y) / 3.0), kControl1};
            out[write++] = PathPoint{static_cast<float>((nodes_[i].x + 2.0 * next.x) / 3.0),
                                     static_cast<float>((nodes_[i].y + 2.0 * next.y) / 3.0), kControl2};
        }
        if (segmentCount_ > 1) counts[s] = write - writeStart;
        start = end;
    }
    // The old nodes were needed until here; from now on the path owns the new array.
    TakeNodes(std::move(out), n, std::move(counts));
    if (!lists.empty()) anchorLists_ = std::move(lists);
    CountTagNodes();
    return 1;
}

int PathComp::MapTaggedNodes(const TransformHandle* given) {
    if (!given) return 0;
    TransformHandle m;
    // Builds path transform, then the given one, then the path transform's inverse, so that a
    // mapping meant for transformed coordinates can act on the stored ones. If the path scales by
    // 2 and the given one shifts by 10, a stored x becomes (2x + 10) / 2 = x + 5.
    m.CopyFrom(transform);
    m.Concat(*given);
    TransformHandle inverse;
    inverse.CopyFrom(transform);
    inverse.Invert();
    m.Concat(inverse);
    SetCurrentTransform(m);
    const auto map = [&](PathPoint& p) {
        const FloatPoint q = ApplyCurrentTransform(NodePoint(p));
        p.x = q.x;
        p.y = q.y;
    };
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan seg) {
        if (seg.count < 2) return;
        const RealNodes r{seg.start, seg.start + seg.count - 2};
        // Which nodes move, decided before any moves.
        std::vector<bool> moves(static_cast<std::size_t>(seg.count));
        for (std::int32_t i = r.first; i <= r.last; ++i) {
            if (!IsTagged(nodes_[i])) continue;
            // Marks instead of immediate moves, so a control next to a tagged anchor and tagged
            // itself is still mapped once.
            moves[i - seg.start] = true;
            const std::int32_t prev = r.At(i - 1), next = r.At(i + 1);
            // The controls on either side travel with their anchor, which keeps the curve's shape
            // at that node.
            if (nodes_[prev].Type() == pointtype::kControl2) moves[prev - seg.start] = true;
            if (nodes_[next].Type() == pointtype::kControl1) moves[next - seg.start] = true;
        }
        for (std::int32_t i = r.first; i <= r.last; ++i)
            if (moves[i - seg.start]) map(nodes_[i]);
        PathPoint& closing = nodes_[seg.start + seg.count - 1];
        // The loops above stop before the closing node, so an untagged one takes the first node's
        // new position here.
        if (!IsTagged(closing)) {
            closing.x = nodes_[seg.start].x;
            closing.y = nodes_[seg.start].y;
        }
    });
    DropPolylineCache();
    return 1;
}

// ---- Reversal and the start node ----

bool PathComp::ReversePath(std::int32_t segment) {
    using namespace pointtype;
    // A negative segment stands for all of them; an index past the last one is refused.
    if (segmentCount_ <= 0 || nodeCount_ < 2 || nodes_.Empty() || segment >= segmentCount_) return false;
    const std::int32_t n = nodeCount_;
    // The type each node takes when the run turns round; byte n is a guard.
    std::vector<std::uint8_t> info(static_cast<std::size_t>(n) + 1, 0);
    info[0] = kOpenEnd;
    info[n] = 0xFF;
    for (std::int32_t i = 0; i <= n - 2; ++i) {
        switch (nodes_[i].Type()) {
            // A node's type describes the span that leaves it. After the turn that span leaves
            // from its other end, so the type moves on to node i + 1.
            case kLine:
            case kLine2:
            case kLine3: info[i + 1] = kLine; break;
            case kOpenEnd: info[i + 1] = kOpenEnd; break;
            // The two controls of a curve trade roles in place, and the curve's former end becomes
            // its starting anchor.
            case kControl1: info[i] = kControl2; break;
            case kControl2:
                info[i] = kControl1;
                info[i + 1] = kBezier;
                break;
            case kSplineFirst:
            case kSplineFirst2: info[i + 1] = kSplineLast; break;
            case kSplineInner: info[i + 1] = kSplineInner; break;
            case kSplineLast: info[i + 1] = kSplineFirst; break;
            // The first node of the next segment becomes that segment's open
            // end when it is open, as node 0 does for the first one.
            case kClosing: info[i + 1] = kOpenEnd; break;
            default: break;
        }
    }
    if (info[n] != 0xFF) {
        AlertMsg("Bad PointInfo data");
        return false;
    }
    const bool lists = !anchorLists_.empty();
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < segmentCount_; ++s) {
        const std::int32_t end = start + SegmentNodeCount(s);
        if ((segment < 0 || s == segment) && end - start >= 2) {
            // The table holds bare types, so this also clears tags and joints; that is why the
            // tags are recounted at the end.
            for (std::int32_t i = start; i < end; ++i) nodes_[i].flags = info[i];
            if (info[end - 1] == kOpenEnd) {
                // Open: the run starts at its former end.
                std::rotate(nodes_.Data() + start, nodes_.Data() + end - 1, nodes_.Data() + end);
                nodes_[start] = nodes_[end - 1];
                if (lists) {
                    std::rotate(anchorLists_.begin() + start, anchorLists_.begin() + end - 1,
                                anchorLists_.begin() + end);
                    // The former closing node's list, now at the start, takes
                    // the positions of the list of the node it stands for.
                    AnchorList& to = anchorLists_[start];
                    const AnchorList& from = anchorLists_[end - 1];
                    const std::int32_t k = std::min(to.AnchorCount(), from.AnchorCount());
                    for (std::int32_t a = 0; a < k; ++a) {
                        to.points[a].x = from.points[a].x;
                        to.points[a].y = from.points[a].y;
                    }
                }
            }
            // Whatever stands first becomes the closing node once the run is reversed. In a closed
            // segment the old closing node comes to the front, and the start point stays where it
            // was.
            nodes_[start].flags = kClosing;
            std::reverse(nodes_.Data() + start, nodes_.Data() + end);
            if (lists) std::reverse(anchorLists_.begin() + start, anchorLists_.begin() + end);
        }
        start = end;
    }
    if (lists) CloseSegments();
    if (segment <= 0 && widthCount_ >= 2 && width_) {
        // The width profile turns with the path: positions 0, 0.3, 1 are reversed and then
        // mirrored to 0, 0.7, 1, which keeps the ascending order EvaluateWidthProfile searches by.
        std::reverse(width_.Data(), width_.Data() + widthCount_);
        for (std::int32_t i = 0; i < widthCount_; ++i) width_[i].t = 1.0f - width_[i].t;
    }
    CountTagNodes();
    InvalidateBounds();
    return true;
}

int PathComp::ChangeStartNode(const PathHit* hit) {
    using namespace pointtype;
    // Only a hit exactly on a node (t of 0) can name a new start.
    if (!hit || hit->t != 0.0 || hit->segment < 0 || hit->segment >= segmentCount_ || nodes_.Empty()) return 0;
    std::int32_t first = 0, end = 0;
    // The segment is looked up again from the node and must agree with the hit; the closing node
    // is refused too.
    const std::int32_t segment = FindSegmentOfNode(hit->node, &first, &end);
    if (segment != hit->segment || end - first < 3 || hit->node > end - 2) return 0;
    const std::uint8_t type = nodes_[hit->node].Type();
    // Control points are not in the list: starting at one would tear a curve's anchor from its
    // controls.
    const bool startable = type == kLine || type == kOpenEnd || type == kBezier || type == kSplineFirst ||
                           type == kSplineInner || type == kSplineLast || type == kArcStart;
    if (!startable) return 0;
    const std::int32_t last = end - 2;
    // Choosing either end of the run reverses the segment instead of rotating it.
    if (hit->node == first || hit->node == last) return ReversePath(segment) ? 1 : 0;
    // After the rotation the old end lies inside the run, where an end mark would break the
    // outline; no new end mark is set here.
    if (nodes_[last].Type() == kOpenEnd)
        nodes_[last].flags = static_cast<std::uint8_t>(nodes_[last].flags & ~PathPoint::kTypeMask);
    // Only the real nodes rotate and the closing node keeps its place. With first = 0, last = 3
    // and node 2 hit, the order 0, 1, 2, 3 becomes 2, 3, 0, 1.
    std::rotate(nodes_.Data() + first, nodes_.Data() + hit->node, nodes_.Data() + last + 1);
    if (!anchorLists_.empty())
        std::rotate(anchorLists_.begin() + first, anchorLists_.begin() + hit->node, anchorLists_.begin() + last + 1);
    // The closing node repeats the first node's position, which has just changed.
    nodes_[end - 1].x = nodes_[first].x;
    nodes_[end - 1].y = nodes_[first].y;
    if (!anchorLists_.empty()) CloseSegments();
    DropPolylineCache();
    return 1;
}
