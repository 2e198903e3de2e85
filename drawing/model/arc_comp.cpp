/*
 * Keeps an arc's path nodes in step with the circle they come from. Dragging or mapping an end
 * takes both ends back into frame space, builds new nodes there and stores them mapped through the
 * frame; centre, radius, kind and frame are not changed by it. Points pass from frame space to
 * component space by the frame and on to document space by the component's transform, so pointer
 * positions are undone in the opposite order. The edits read the tags first, rebuild, then set
 * them again on the new nodes.
 */
#include "drawing/model/arc_comp.h"

#include <utility>
#include <algorithm>

#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"

namespace {

// How near (in device pixels, less than, in x and in y) a pointer must come
// to an end node to grab it.
constexpr std::int32_t kEndNodeGrab = 6;
// What the bounds grow by for the end-node test, in device pixels: the
// handle's reach trunc(sqrt(18)) and one pixel.
constexpr double kEndNodeSlack = 4.0 + 1.0;

}  // namespace

ArcComp::ArcComp(const GraphAttr* header) : PathComp(0, nullptr, 0, nullptr, header, nullptr) {
    SetTypeCode(comptype::kArc);
}

ArcComp::ArcComp(FloatPoint c, float r, const TransformHandle* frame, FloatPoint start, FloatPoint end,
                 std::uint8_t kind, const GraphAttr* attributes, const TransformHandle* t)
    : PathComp(0, nullptr, 0, nullptr, attributes, t), centre(c), arcKind(kind), radius(r) {
    SetTypeCode(comptype::kArc);
    if (frame) arcFrame.CopyFrom(*frame);
    Rebuild(start, end);
    flags &= static_cast<std::uint16_t>(~kBoundsValid);
}

ArcComp::ArcComp(const ArcComp& other)
    : PathComp(other), centre(other.centre), arcKind(other.arcKind), radius(other.radius) {
    arcFrame.CopyFrom(other.arcFrame);
    SetTypeCode(comptype::kArc);
}

// The index depends on the kind: 7 nodes end at 4 in a pie and at 5 otherwise. The -1 has to be
// tested before the index is used.
std::int32_t ArcComp::EndNode() const {
    if (SegmentCount() < 1 || NodeCount() < 3) return -1;
    return NodeCount() - (arcKind == arckind::kPie ? 3 : 2);
}

FloatPoint ArcComp::InFrame(std::int32_t node) const {
    return InverseTransformPoint(arcFrame, GetNodePoint(node));
}

bool ArcComp::Rebuild(FloatPoint start, FloatPoint end) {
    std::int32_t count = 0;
    GeomArray<PathPoint> nodes = ArcPathBuilder(centre, radius, start, end, arcKind, &count);
    // The old nodes are replaced after this test, so a refused arc leaves them and their tags in
    // place.
    if (count < 1) return false;
    for (PathPoint& p : nodes) {
        const FloatPoint q = TransformPoint(arcFrame, FloatPoint{p.x, p.y});
        p.x = q.x;
        p.y = q.y;
    }
    SetNodeData(1, GeomArray<std::int32_t>(), count, std::move(nodes));
    return true;
}

// The test for node >= 0 keeps a node of -1 from matching the -1 that EndNode gives for an empty
// arc.
bool ArcComp::IsTaggableNode(std::int32_t node) const { return node >= 0 && (node == 0 || node == EndNode()); }

bool ArcComp::GetEndNode(int mode, PathHit& out) const {
    std::int32_t node = EndNode();
    // Mode 4 asks for the second control point; when the node before the end is of another type
    // there is none, and the cleared record goes back with false.
    if (node >= 1 && mode == 4) node = Nodes()[node - 1].Type() == pointtype::kControl2 ? node - 1 : -1;
    out = PathHit{};
    if (node < 0) return false;
    const FloatPoint p = TransformPoint(transform, GetNodePoint(node));
    out.segment = 0;
    out.startNode = out.endNode = out.node = node;
    out.t = 0.0;
    out.x = p.x;
    out.y = p.y;
    return true;
}

bool ArcComp::GetTagNodeBounds(FloatPoint& min, FloatPoint& max) const {
    const std::int32_t end = EndNode();
    if (end < 0) return false;
    const FloatPoint a = TransformPoint(transform, GetNodePoint(0));
    const FloatPoint b = TransformPoint(transform, GetNodePoint(end));
    min = FloatPoint{std::min(a.x, b.x), std::min(a.y, b.y)};
    max = FloatPoint{std::max(a.x, b.x), std::max(a.y, b.y)};
    return false;
}

std::uint32_t ArcComp::HitTestDefault(ViewTransform* view, std::int32_t x, std::int32_t y, PathHit* out) {
    const std::int32_t end = EndNode();
    if (view && end >= 0) {
        if (!BoundsValid()) ComputeBounds();
        // Clamping keeps a far pointer far: 40000 becomes 32767, where a plain cast to 16 bits
        // would give -25536.
        const FloatPoint at = DeviceToDocument(
            *view, DevicePoint16{static_cast<std::int16_t>(std::clamp(x, -32768, 32767)),
                                 static_cast<std::int16_t>(std::clamp(y, -32768, 32767))});
        // Pixels become document units by the scale: at scale 2 the 5 pixels are 2.5 units. The
        // absolute value serves mirrored views, and a zero scale counts as 1 to avoid dividing by
        // zero.
        const double gx = kEndNodeSlack / (view->xScale != 0.0 ? std::abs(view->xScale) : 1.0);
        const double gy = kEndNodeSlack / (view->yScale != 0.0 ? std::abs(view->yScale) : 1.0);
        if (at.x >= bounds.minX - gx && at.x <= bounds.maxX + gx && at.y >= bounds.minY - gy &&
            at.y <= bounds.maxY + gy) {
            SetCurrentViewAndObject(*view, transform, true);
            // The start node comes first and so wins where the pointer is near both ends.
            for (const std::int32_t node : {std::int32_t{0}, end}) {
                const DevicePoint d = CurrentToDevice(GetNodePoint(node));
                if (std::abs(std::int64_t{d.x} - x) >= kEndNodeGrab || std::abs(std::int64_t{d.y} - y) >= kEndNodeGrab)
                    continue;
                if (out) {
                    const FloatPoint p = TransformPoint(transform, GetNodePoint(node));
                    *out = PathHit{};
                    out->segment = 0;
                    out->startNode = out->endNode = out->node = node;
                    out->t = 0.0;
                    out->x = p.x;
                    out->y = p.y;
                }
                return 1;
            }
        }
    }
    return HitTest(view, x, y, hitmode::kFirstSpan, out);
}

void ArcComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    PathComp::SwapContents(other);
    auto& arc = static_cast<ArcComp&>(other);
    std::swap(centre, arc.centre);
    std::swap(arcKind, arc.arcKind);
    std::swap(radius, arc.radius);
    std::swap(arcFrame, arc.arcFrame);
}

std::unique_ptr<GraphComp> ArcComp::Duplicate(double offset) const {
    auto copy = std::make_unique<ArcComp>(*this);
    // The move goes into the transform alone, so nodes, circle and frame still agree.
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> ArcComp::CvtPathComp() const {
    auto path = std::make_unique<PathComp>(static_cast<const PathComp&>(*this));
    // The copy has lost the circle, so it must no longer carry the arc's type.
    path->SetTypeCode(comptype::kPath);
    return path;
}

std::int32_t ArcComp::NodeOp(std::int32_t op, PathHit* hit, float x, float y, void* data, bool noInvalidation) {
    if (hit && hit->node == PathHit::kStrokeHandleNode && attr.RawMapping())
        return PathComp::NodeOp(op, hit, x, y, data, noInvalidation);
    const std::int32_t end = EndNode();
    if (op != nodeop::kDrag || !hit || end < 0 || (hit->node != 0 && hit->node != end)) return 0;
    const bool startTagged = IsNodeTagged(0), endTagged = IsNodeTagged(end);
    if (startTagged && endTagged) {
        // With both ends tagged the arc moves as a whole on node 0 alone; a caller that sends a
        // drag per tagged node then moves it once.
        if (hit->node != 0) return 0;
        const FloatPoint at = TransformPoint(transform, GetNodePoint(0));
        transform.Translate(x - at.x, y - at.y);
        if (!noInvalidation) InvalidateBounds();
        return 1;
    }
    FloatPoint start = InFrame(0), finish = InFrame(end);
    const FloatPoint pointer = InverseTransformPoint(arcFrame, InverseTransformPoint(transform, FloatPoint{x, y}));
    (hit->node == 0 ? start : finish) = pointer;
    if (!Rebuild(start, finish)) return 0;
    if (startTagged) TagNode(0, 0);
    if (endTagged) {
        // A new sweep can change the node count, so the end is looked up again, and the caller's
        // record follows it.
        TagNode(EndNode(), 0);
        hit->startNode = hit->endNode = hit->node = EndNode();
    }
    if (!noInvalidation) InvalidateBounds();
    return 1;
}

std::int32_t ArcComp::NodeOpInView(std::int32_t op, PathHit* hit, const TransformHandle* matrix, bool noInvalidation) {
    if (hit && hit->node == PathHit::kStrokeHandleNode && attr.RawMapping())
        return PathComp::NodeOpInView(op, hit, matrix, noInvalidation);
    const std::int32_t end = EndNode();
    if (op != nodeop::kMapTagged || !matrix || end < 0) return 0;
    const bool startTagged = IsNodeTagged(0), endTagged = IsNodeTagged(end);
    if (!startTagged && !endTagged) return 0;
    // Builds one matrix for a tagged node: to document space, through the given matrix, back to
    // component space, then out of the frame. The order matters, as the given matrix works in
    // document space and Rebuild expects frame space.
    TransformHandle m;
    m.CopyFrom(transform);
    m.Concat(*matrix);
    TransformHandle inverse;
    inverse.CopyFrom(transform);
    inverse.Invert();
    m.Concat(inverse);
    TransformHandle inverseFrame;
    inverseFrame.CopyFrom(arcFrame);
    inverseFrame.Invert();
    m.Concat(inverseFrame);
    const auto place = [&](std::int32_t node, bool tagged) {
        return tagged ? TransformPoint(m, GetNodePoint(node)) : InFrame(node);
    };
    // Both places are taken from the old nodes before Rebuild replaces them.
    if (!Rebuild(place(0, startTagged), place(end, endTagged))) return 0;
    if (startTagged) TagNode(0, 0);
    if (endTagged) TagNode(EndNode(), 0);
    if (!noInvalidation) InvalidateBounds();
    return 1;
}
