/*
 * Walks a stored path from its counts down to single nodes and stops at the first broken rule. The
 * order of the tests matters: counts and arrays are settled first, because the node loops index by
 * them. Tagged nodes are counted along the way, so the tag total is compared last. The path is
 * only read.
 */
#include "drawing/model/path_check.h"

#include <cstdint>
#include <sstream>

#include "drawing/model/path_comp.h"

std::string CheckPathInvariants(const PathComp& path) {
    std::ostringstream why;
    const std::int32_t segments = path.SegmentCount(), n = path.NodeCount();
    if (segments < 0) return "negative segment count";
    if (segments == 0) {
        if (n != 0) return "an empty path holds nodes";
        if (path.HasAnchorLists()) return "an empty path holds anchor lists";
        return {};
    }
    if (!path.Nodes()) return "no node array";
    if (path.Capacity() < n) return "capacity below the node count";
    if (segments == 1 && path.SegmentCounts()) return "segment counts stored for one segment";
    if (segments > 1 && !path.SegmentCounts()) return "no segment counts for several segments";
    // Summed in 64 bits, so large damaged counts cannot overflow before they are compared with n.
    std::int64_t sum = 0;
    for (std::int32_t s = 0; s < segments; ++s) {
        // The node loops below read nodes[e - 2], which must still lie inside the segment.
        if (path.SegmentNodeCount(s) < 2) {
            why << "segment " << s << " has fewer than 2 nodes";
            return why.str();
        }
        sum += path.SegmentNodeCount(s);
    }
    if (sum != n) return "segment counts do not add up to the node count";
    const PathPoint* nodes = path.Nodes();
    std::int32_t f = 0;
    std::uint32_t tags = 0;
    for (std::int32_t s = 0; s < segments; ++s) {
        const std::int32_t e = f + path.SegmentNodeCount(s);
        const PathPoint& last = nodes[e - 1];
        if (last.Type() != pointtype::kClosing) {
            why << "segment " << s << " does not end with a closing node";
            return why.str();
        }
        // The comparison is exact, so code that moves nodes has to copy the first node's
        // coordinates onto the closing node.
        if (last.x != nodes[f].x || last.y != nodes[f].y) {
            why << "closing node of segment " << s << " is not on its first node";
            return why.str();
        }
        // A segment whose real nodes are all open ends marks a place with
        // nothing to draw (the placeholder of a glyph without an outline).
        bool placeholder = true;
        for (std::int32_t i = f; i < e - 1; ++i) placeholder = placeholder && nodes[i].Type() == pointtype::kOpenEnd;
        if (placeholder) {
            // The type rules are skipped here, but tags still count towards the path's total.
            for (std::int32_t i = f; i < e; ++i)
                if (nodes[i].flags & PathPoint::kTagged) ++tags;
            f = e;
            continue;
        }
        // Starting from the last real node checks the first node against its cyclic predecessor:
        // in a segment of 5 nodes, node 0 is tested as following node 3.
        std::uint8_t previous = nodes[e - 2].Type();
        for (std::int32_t i = f; i < e; ++i) {
            const std::uint8_t t = nodes[i].Type();
            if (nodes[i].flags & PathPoint::kTagged) ++tags;
            if (t == pointtype::kClosing && i != e - 1) {
                why << "closing node inside segment " << s << " at node " << i;
                return why.str();
            }
            if (t == pointtype::kOpenEnd && i != e - 2) {
                why << "open end before the last real node at node " << i;
                return why.str();
            }
            if (!PointTypeMayFollow(t, previous, nodes[f].Type())) {
                why << "type " << int{t} << " may not follow " << int{previous} << " at node " << i;
                return why.str();
            }
            previous = t;
        }
        f = e;
    }
    if (path.HasAnchorLists()) {
        // AnchorListOf gives null past the last list, so a list at n - 1 and none at n mean
        // exactly n lists.
        for (std::int32_t i = 0; i < n; ++i)
            if (!path.AnchorListOf(i)) return "fewer anchor lists than nodes";
        if (path.AnchorListOf(n)) return "more anchor lists than nodes";
    }
    if (path.tagCount != tags) return "tag count differs from the tagged nodes";
    return {};
}
