// Node tags of a path (the nodes the user selected) and the lookups of its
// first tagged node and its end nodes.
#include <algorithm>

#include "drawing/geom/flatten.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

namespace {

// GetTagNodeBounds starts min at plus and max at minus this value, so the first node that takes
// part replaces both.
constexpr float kTagBoundsStart = 999999.0f;

// A node's tag set or cleared, the path's count following it.
void SetTag(PathPoint& node, bool on, std::uint16_t& count) {
    const bool was = (node.flags & PathPoint::kTagged) != 0;
    // Leaving early when nothing changes keeps a node that is already tagged from being counted
    // twice.
    if (was == on) return;
    if (on) {
        node.flags |= PathPoint::kTagged;
        ++count;
    } else {
        node.flags &= static_cast<std::uint8_t>(~PathPoint::kTagged);
        if (count > 0) --count;
    }
}


void FillNodeRecord(PathHit& out, std::int32_t segment, std::int32_t node, FloatPoint p) {
    out.segment = segment;
    out.startNode = out.endNode = out.node = node;
    out.t = 0.0;
    out.x = p.x;
    out.y = p.y;
}

void FailRecord(PathHit& out) { out.segment = out.startNode = out.endNode = out.node = -1; }

}  // namespace

void PathComp::TagNode(std::int32_t node, int) {
    if (IsTaggableNode(node)) SetTag(nodes_[node], true, tagCount);
}

void PathComp::UntagNode(std::int32_t node, int) {
    if (IsTaggableNode(node)) SetTag(nodes_[node], false, tagCount);
}

void PathComp::ToggleTagNode(std::int32_t node, int) {
    if (IsTaggableNode(node)) SetTag(nodes_[node], !IsTagged(nodes_[node]), tagCount);
}

void PathComp::TagAllNodes(int) {
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (IsTaggableNode(i)) SetTag(nodes_[i], true, tagCount);
}

void PathComp::UntagAllNodes(int) {
    // The flag is cleared on each node, taggable or not, which is why the count can go straight to
    // 0 instead of following node by node through SetTag.
    for (std::int32_t i = 0; i < nodeCount_; ++i) nodes_[i].flags &= static_cast<std::uint8_t>(~PathPoint::kTagged);
    tagCount = 0;
}

std::int32_t PathComp::CountTaggableNodes() const {
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < nodeCount_; ++i)
        if (IsTaggableNode(i)) ++n;
    return n;
}

// Flips the tag on the listed node types and drops it from the others, so no control point stays
// tagged. A path left without tags is deselected as well.
void PathComp::InvertTagNodes(ViewTransform* view) {
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        PathPoint& node = nodes_[i];
        const std::uint8_t t = node.Type();
        bool flips = t == pointtype::kLine || t == pointtype::kBezier || t == pointtype::kSplineFirst ||
                     t == pointtype::kSplineInner || t == pointtype::kSplineLast || t == pointtype::kArcStart;
        if (t == pointtype::kOpenEnd) flips = IsTaggableNode(i);
        if (flips)
            node.flags ^= PathPoint::kTagged;
        else
            node.flags &= static_cast<std::uint8_t>(~PathPoint::kTagged);
    }
    // The loop writes the flags directly and bypasses SetTag, so the count is stale here and has
    // to be rebuilt before it is tested.
    CountTagNodes();
    if (tagCount == 0) Select(false);
    if (view) seam::InvalidateArea(view, GetDeviceBounds(view), false);
}

// Tags by a device rectangle and returns whether the path has a tagged node afterwards. Without
// toggle the rectangle decides outright and taggable nodes outside it lose their tag; with toggle
// only nodes inside change. With a = (10, 50) and b = (40, 20), a node at (25, 30) is inside and
// one at (25, 55) is not.
bool PathComp::NodesInRect(DevicePoint a, DevicePoint b, bool toggle, ViewTransform* view) {
    if (!HasGeometry()) {
        tagCount = 0;
        return false;
    }
    if (!view) return tagCount > 0;
    if (!BoundsValid()) ComputeBounds();
    // The rectangle runs from a.x to b.x and from b.y down to a.y, edges
    // included.
    const auto inside = [&](DevicePoint p) { return p.x >= a.x && p.x <= b.x && p.y >= b.y && p.y <= a.y; };
    const DevicePoint corners[4] = {DocumentToDevice(*view, FloatPoint{bounds.minX, bounds.minY}),
                                    DocumentToDevice(*view, FloatPoint{bounds.maxX, bounds.maxY}),
                                    DocumentToDevice(*view, FloatPoint{bounds.minX, bounds.maxY}),
                                    DocumentToDevice(*view, FloatPoint{bounds.maxX, bounds.minY})};
    DevicePoint lo = corners[0], hi = corners[0];
    for (const DevicePoint& c : corners) {
        lo = DevicePoint{std::min(lo.x, c.x), std::min(lo.y, c.y)};
        hi = DevicePoint{std::max(hi.x, c.x), std::max(hi.y, c.y)};
    }
    if (hi.x < a.x || lo.x > b.x || hi.y < b.y || lo.y > a.y) {
        if (toggle) return tagCount > 0;
        UntagAllNodes(0);
        return false;
    }
    // CurrentToDevice takes no transform, so the view and this path's transform have to be made
    // current before the loop.
    SetCurrentViewAndObject(*view, transform, true);
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        if (!IsTaggableNode(i)) continue;
        const bool in = inside(CurrentToDevice(FloatPoint{nodes_[i].x, nodes_[i].y}));
        if (toggle) {
            if (in) SetTag(nodes_[i], !IsTagged(nodes_[i]), tagCount);
        } else {
            SetTag(nodes_[i], in, tagCount);
        }
    }
    return tagCount > 0;
}

bool PathComp::TagNodesInPath(GraphComp* other, bool toggle) {
    if (!HasGeometry()) {
        tagCount = 0;
        return false;
    }
    auto* lasso = other && comptype::IsPathFamily(other->TypeCode()) ? dynamic_cast<PathComp*>(other) : nullptr;
    bool meets = false;
    if (lasso) {
        if (!BoundsValid()) ComputeBounds();
        if (!lasso->BoundsValid()) lasso->ComputeBounds();
        const FloatBounds& o = lasso->bounds;
        // Boxes that just touch count as meeting. Without a lasso meets stays false, which is why
        // the code after the early return can use lasso without a null test.
        meets = o.minX <= bounds.maxX && o.maxX >= bounds.minX && o.minY <= bounds.maxY && o.maxY >= bounds.minY;
    }
    if (!meets) {
        if (toggle) return tagCount > 0;
        UntagAllNodes(0);
        return false;
    }
    // This path's coordinates, then the page, then the lasso's coordinates.
    TransformHandle toLasso;
    toLasso.CopyFrom(transform);
    TransformHandle fromPage;
    // Inverting a copy leaves the lasso's own transform as it is. The inverse is then appended
    // behind this path's transform; the other order would take the nodes through the wrong spaces.
    fromPage.CopyFrom(lasso->transform);
    fromPage.Invert();
    toLasso.Concat(fromPage);
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        if (!IsTaggableNode(i)) continue;
        // The lasso's containment makes its own transform current, so each
        // node is mapped on its own.
        const FloatPoint p = TransformPoint(toLasso, FloatPoint{nodes_[i].x, nodes_[i].y});
        const bool in = lasso->ContainsPoint(p.x, p.y, true);
        if (toggle) {
            if (in) SetTag(nodes_[i], !IsTagged(nodes_[i]), tagCount);
        } else {
            SetTag(nodes_[i], in, tagCount);
        }
    }
    return tagCount > 0;
}

// Measures the tagged nodes through the path's transform, together with the control points
// attached to them. When no node is tagged it returns false, and min and max keep their inverted
// starting values, or zeros for a path without geometry.
bool PathComp::GetTagNodeBounds(FloatPoint& min, FloatPoint& max) const {
    if (!HasGeometry()) {
        min = max = FloatPoint{};
        return false;
    }
    min = FloatPoint{kTagBoundsStart, kTagBoundsStart};
    max = FloatPoint{-kTagBoundsStart, -kTagBoundsStart};
    SetCurrentTransform(transform);
    bool any = false;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan span) {
        // The final entry of a span is left out: with start 0 and count 5, last is 3. A span of
        // count 1 puts last below s and is skipped.
        const std::int32_t s = span.start, last = span.start + span.count - 2;  // the last real node
        if (last < s) return;
        for (std::int32_t i = s; i <= last; ++i) {
            const std::uint8_t t = nodes_[i].Type();
            const bool tagged = IsTagged(nodes_[i]);
            const std::int32_t after = i == last ? s : i + 1;
            const std::int32_t before = i == s ? last : i - 1;
            // A kControl2 goes with the node after it and a kControl1 with the node before it,
            // wrapping round at the ends. With s = 0 and last = 3, a kControl2 at 3 is measured
            // when node 0 is tagged.
            const bool takesPart = tagged || (t == pointtype::kControl2 && IsTagged(nodes_[after])) ||
                                   (t == pointtype::kControl1 && IsTagged(nodes_[before]));
            if (!takesPart) continue;
            any = any || tagged;
            ExtendBounds(min, max, ApplyCurrentTransform(FloatPoint{nodes_[i].x, nodes_[i].y}));
        }
    });
    return any;
}

// Leaves out untouched when no node is tagged, so a caller has to preset it to tell the two cases
// apart.
void PathComp::GetFirstTagNode(PathHit& out) const {
    if (nodes_.Empty()) return;
    bool found = false;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t segment, SegmentSpan span) {
        for (std::int32_t i = span.start; !found && i < span.start + span.count - 1; ++i) {
            if (!IsTagged(nodes_[i])) continue;
            FillNodeRecord(out, segment, i, TransformPoint(transform, FloatPoint{nodes_[i].x, nodes_[i].y}));
            found = true;
        }
    });
}

// Finds the end of the last segment. Mode 4 asks for the kControl2 leading into that end instead,
// and fails when there is none.
bool PathComp::GetEndNode(int mode, PathHit& out) const {
    if (!HasGeometry()) {
        out.segment = -1;
        return false;
    }
    const std::int32_t n = nodeCount_;
    std::int32_t node = -1;
    if (nodes_[n - 2].Type() == pointtype::kOpenEnd) {
        if (mode != 4)
            node = n - 2;
        else if (nodes_[n - 3].Type() == pointtype::kControl2)
            node = n - 3;
    } else if (mode == 4) {
        if (nodes_[n - 2].Type() == pointtype::kControl2) node = n - 2;
    } else {
        // Without an open end the last segment finishes where it began, so its first node is the
        // answer: with 10 nodes in all and 4 in the last segment, that is node 6.
        node = n - SegmentNodeCount(segmentCount_ - 1);
    }
    if (node < 0) {
        FailRecord(out);
        return false;
    }
    FillNodeRecord(out, segmentCount_ - 1, node, TransformPoint(transform, FloatPoint{nodes_[node].x, nodes_[node].y}));
    return true;
}

bool PathComp::GetStartNode(int mode, PathHit& out) const {
    if (!HasGeometry()) {
        out.segment = -1;
        return false;
    }
    if (!IsTaggableNode(0) || (mode == 3 && nodes_[1].Type() != pointtype::kControl1)) {
        FailRecord(out);
        return false;
    }
    // Mode 2 answers with node 0, mode 3 with node 1, which the test above has found to be a
    // kControl1.
    const std::int32_t node = mode == 2 ? 0 : 1;
    FillNodeRecord(out, 0, node, TransformPoint(transform, FloatPoint{nodes_[node].x, nodes_[node].y}));
    return true;
}
