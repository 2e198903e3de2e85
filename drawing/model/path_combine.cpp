// Joining and combining paths: closing a segment onto its start, joining an
// open path at an open end, appending a path's segments; with the matching
// of anchor lists and the merging of width profiles that keep the Flexbone
// data of the result whole.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/path_comp.h"

namespace {

// Tolerance of the lengths that place the joined width profiles.
constexpr float kJoinLengthTolerance = 0.001f;

// Other's coordinates into this path's: other's transform, then the inverse
// of this one's.
class OtherToOwn {
public:
    // With this path moved by 10 and other by 4, other's x = 1 becomes 1 + 4 - 10 = -5, which this
    // path's transform shows at 5, where other showed it. The inverse is taken on a copy, so the
    // path's own transform is not changed.
    OtherToOwn(const TransformHandle& own, const TransformHandle& other) {
        map_.CopyFrom(other);
        TransformHandle inverse;
        inverse.CopyFrom(own);
        inverse.Invert();
        map_.Concat(inverse);
    }
    // The point is taken by value and only x and y are replaced, so type and tag bits come through
    // the mapping.
    PathPoint operator()(PathPoint p) const {
        const FloatPoint q = TransformPoint(map_, FloatPoint{p.x, p.y});
        p.x = q.x;
        p.y = q.y;
        return p;
    }

private:
    TransformHandle map_;
};

double Apart(const PathPoint& a, const PathPoint& b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }

// The list a node taken from other receives: `anchors` anchors at other's
// positions mapped (the node's own where other's list is shorter), with
// other's flags and keys.
AnchorList MappedList(const AnchorList* from, const PathPoint& node, std::int32_t anchors, const OtherToOwn& map) {
    AnchorList list;
    if (anchors < 1) return list;
    list.Allocate(anchors);
    // A null list counts as having no anchors, so they are all put on the node with keys 1, 2, 3
    // and so on.
    const std::int32_t have = from ? std::min(from->AnchorCount(), anchors) : 0;
    for (std::int32_t k = 0; k < anchors; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        list.points[i] = k < have ? map(from->points[i]) : node;
        // Keys past other's list go on from the one before: keys 0.5 and 1 brought to three
        // anchors give 0.5, 1, 2.
        list.keys[i] = k < have ? from->keys[i] : (k > 0 ? list.keys[i - 1] + 1.0 : 1.0);
    }
    return list;
}

// A list brought to n anchors: its own first ones kept, the node's position
// filling what it lacks, with the given keys.
AnchorList ListOfCount(const AnchorList& list, const PathPoint& node, std::int32_t n, const std::vector<double>& keys) {
    AnchorList out;
    if (n < 1) return out;
    out.Allocate(n);
    // A single-point list has no anchors of its own to keep, so its positions are all filled from
    // the node.
    const std::int32_t have = list.IsSinglePoint() ? 0 : std::min(list.AnchorCount(), n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        out.points[i] = k < have ? list.points[i] : node;
        out.keys[i] = keys[i];
    }
    return out;
}

// n keys: those of the list first, then those of the fallback.
std::vector<double> KeysOf(const AnchorList* list, const AnchorList* fallback, std::int32_t n) {
    // The starting value 1.0 remains for the first key when neither list supplies one. Keys {0.5,
    // 1} with the fallback {0.5, 1, 1.5} and n = 4 give 0.5, 1, 1.5 and then 1.5 + 1 = 2.5.
    std::vector<double> keys(static_cast<std::size_t>(std::max(n, 0)), 1.0);
    const std::int32_t own = list && !list->IsSinglePoint() ? std::min(list->AnchorCount(), n) : 0;
    const std::int32_t more = fallback && !fallback->IsSinglePoint() ? std::min(fallback->AnchorCount(), n) : 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        if (k < own)
            keys[i] = list->keys[i];
        else if (k < more)
            keys[i] = fallback->keys[i];
        else if (k > 0)
            keys[i] = keys[i - 1] + 1.0;
    }
    return keys;
}

bool AllFinite(const std::vector<WidthPair>& pairs) {
    return std::all_of(pairs.begin(), pairs.end(),
                       [](const WidthPair& p) { return std::isfinite(p.t) && std::isfinite(p.factor); });
}

float Mean(double a, double b) { return static_cast<float>((a + b) * 0.5); }

}  // namespace

// Fills a working copy with what joining and appending read or change: nodes, counts, anchor
// lists, width profile, stroke width and transform. The target should be a fresh path, because its
// count array is not cleared when this path has one segment. The target's counts stay zero until
// the arrays are in place, so an error raised midway leaves it an empty path.
void PathComp::CopyNodeDataTo(PathComp& to) const {
    to.segmentCount_ = 0;
    to.nodeCount_ = 0;
    if (segmentCount_ > 1) {
        to.segmentCounts_ = segmentCounts_.Clone();
        if (!to.segmentCounts_) RaiseError(kErrNoMemory, 0);
    }
    to.nodes_ = nodes_.Clone();
    // A null clone means lack of memory only when there was an array to clone.
    if (!to.nodes_ && nodes_) RaiseError(kErrNoMemory, 0);
    to.anchorLists_.clear();
    to.anchorLists_.reserve(anchorLists_.size());
    for (const AnchorList& list : anchorLists_) to.anchorLists_.push_back(list.Copy());
    to.anchorMark_ = anchorMark_;
    to.width_ = width_.Clone();
    if (!to.width_ && width_) RaiseError(kErrNoMemory, 0);
    to.widthCount_ = widthCount_;
    to.attr.strokeWidth = attr.strokeWidth;
    to.transform.CopyFrom(transform);
    to.segmentCount_ = segmentCount_;
    to.nodeCount_ = nodeCount_;
    to.CountTagNodes();
}

// Exchanges the members without allocating, so it can serve as the final step after work that may
// fail. Tag count, bounds, polyline cache and transform are not exchanged: the caller has to
// recount the tags and invalidate the bounds of both paths, as Combine does.
void PathComp::SwapNodeData(PathComp& with) noexcept {
    std::swap(segmentCount_, with.segmentCount_);
    std::swap(segmentCounts_, with.segmentCounts_);
    std::swap(nodeCount_, with.nodeCount_);
    std::swap(nodes_, with.nodes_);
    std::swap(anchorLists_, with.anchorLists_);
    std::swap(anchorMark_, with.anchorMark_);
    std::swap(widthCount_, with.widthCount_);
    std::swap(width_, with.width_);
}

// Three operations share this entry: the path itself as other closes a segment, a hit joins other
// at an open end, and no hit appends other's segments. Only a join fills in the returned hit; the
// other cases, a refusal and a caught failure all return the default one.
PathHit PathComp::Combine(PathComp* other, const PathHit* hit) {
    using namespace pointtype;
    const PathHit none;
    if (segmentCount_ < 1 || !nodes_ || !other || other->segmentCount_ < 1 || !other->nodes_) return none;
    if (other == this) return CloseOwnSegment(hit);
    std::int32_t segment = -1, first = 0, end = 0;
    bool atFirst = false;
    if (hit) {
        // Joining needs an open end of this path and an open path of one
        // segment: several segments would put closing nodes inside this one.
        segment = FindSegmentOfNode(hit->node, &first, &end);
        const std::int32_t m = other->nodeCount_;
        if (segment < 0 || other->segmentCount_ != 1 || m < 3 || other->nodes_[m - 2].Type() != kOpenEnd) return none;
        // Only the ends of the segment can be joined: first is its first node, end - 2 its last
        // real node and end - 1 the closing node.
        if (hit->node != first && hit->node != end - 2) return none;
        // This also holds for a hit on the first node, since openness is marked on the last real
        // node alone.
        if (nodes_[end - 2].Type() != kOpenEnd) return none;
        atFirst = hit->node == first;
    }
    // Everything is built on copies of both paths and put in place at the
    // end, so a failure on the way leaves both as they were.
    PathHit result;
    const std::int16_t error = RTryCatch([&] {
        PathComp mine, theirs;
        CopyNodeDataTo(mine);
        other->CopyNodeDataTo(theirs);
        if (hit)
            result = mine.JoinWorking(theirs, segment, first, end, atFirst);
        else
            mine.AppendWorking(theirs);
        // Both swaps come after the work that can raise. Other is swapped too, because a join may
        // have reversed its nodes.
        SwapNodeData(mine);
        other->SwapNodeData(theirs);
    });
    if (error != 0) return none;
    // SwapNodeData does not carry the tag counts or the caches, so both paths renew them here.
    CountTagNodes();
    InvalidateBounds();
    other->CountTagNodes();
    other->InvalidateBounds();
    return result;
}

// Drops the last real node of an open segment by turning its slot into the closing node, then
// removes the old closing node. Nodes A, B, C, D, closing become A, B, C, closing, so the path
// loses one node and D's position goes. It works on the path in place, not on a copy.
PathHit PathComp::CloseOwnSegment(const PathHit* hit) {
    using namespace pointtype;
    const PathHit none;
    std::int32_t segment = 0, first = 0, end = nodeCount_;
    if (segmentCount_ > 1) {
        // With several segments the hit chooses one, and the final closing node of the path is not
        // accepted. With one segment the hit is not looked at.
        if (!hit || hit->node < 0 || hit->node >= nodeCount_ - 1) return none;
        segment = FindSegmentOfNode(hit->node, &first, &end);
        if (segment < 0) return none;
    }
    // Only an open segment closes (closing a closed one would drop its last
    // real node), and it keeps at least two real nodes.
    if (end - first < 4 || nodes_[end - 2].Type() != kOpenEnd) return none;
    // The list is copied before any node changes, since copying may fail and must then leave the
    // path as it was.
    AnchorList closingList;
    if (!anchorLists_.empty()) {
        closingList = anchorLists_[static_cast<std::size_t>(first)].Copy();
        for (std::int32_t k = 0; k < closingList.AnchorCount(); ++k)
            closingList.points[static_cast<std::size_t>(k)].flags = kClosing;
    }
    nodes_[end - 2] = PathPoint{nodes_[first].x, nodes_[first].y, kClosing};
    // Source and target overlap, which memmove allows. For the last segment nodeCount_ - end is 0
    // and nothing moves.
    std::memmove(static_cast<void*>(nodes_.Data() + end - 1), nodes_.Data() + end,
                 sizeof(PathPoint) * static_cast<std::size_t>(nodeCount_ - end));
    if (!anchorLists_.empty()) {
        // The list at end - 2 is replaced and the one at end - 1 erased, the same step the nodes
        // take, so there is still one list per node.
        anchorLists_[static_cast<std::size_t>(end - 2)] = std::move(closingList);
        anchorLists_.erase(anchorLists_.begin() + (end - 1));
    }
    --nodeCount_;
    if (segmentCount_ > 1) --segmentCounts_[static_cast<std::size_t>(segment)];
    CountTagNodes();
    DropPolylineCache();
    InvalidateBounds();
    return none;
}

// Inserts other's nodes into the segment at the chosen end. Of other's m nodes the closing one and
// the one that meets the join end are left out, so k = m - 2 nodes are added: a path of 4 nodes
// joined with one of 5 gets 4 + 3 = 7. It changes both paths as it goes and may raise, so it must
// be given working copies.
PathHit PathComp::JoinWorking(PathComp& other, std::int32_t segment, std::int32_t first, std::int32_t end,
                              bool atFirst) {
    const OtherToOwn map(transform, other.transform);
    const std::int32_t k = other.nodeCount_ - 2;
    const PathPoint& joinEnd = nodes_[atFirst ? first : end - 2];
    // Both ends of other are measured in this path's coordinates. At the first node other has to
    // finish there, at the last node it has to begin there, and it is reversed when its wrong end
    // is nearer. Equal distances leave it as it is.
    const double fromFirst = Apart(map(other.nodes_[0]), joinEnd);
    const double fromLast = Apart(map(other.nodes_[k]), joinEnd);
    // Other runs on from where this segment ends, or into where it begins.
    if ((atFirst ? fromFirst < fromLast : fromLast < fromFirst) && !other.ReversePath(-1))
        RaiseError(kErrGeneral, 0);
    // Must run while the two paths are still separate, because the profile is placed by the length
    // of each.
    MergeWidthProfiles(&other, !atFirst);
    // Raising on failure ends the join, and Combine then throws the working copies away.
    if (HasAnchorLists() || other.HasAnchorLists()) MatchAnchorListsTo(&other, true);

    const std::int32_t n = nodeCount_, count = n + k;
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::MakeOrRaise(static_cast<std::size_t>(CapacityFor(count)));
    const bool lists = HasAnchorLists();
    const std::int32_t anchors = lists ? anchorLists_[0].AnchorCount() : 0;
    std::vector<AnchorList> newLists;
    if (lists) newLists.resize(static_cast<std::size_t>(count));
    // Moves the anchor list out of its old place, so the loops below may use each old index just
    // once.
    auto own = [&](std::int32_t to, std::int32_t from) {
        nodes[static_cast<std::size_t>(to)] = nodes_[from];
        if (lists) newLists[static_cast<std::size_t>(to)] = std::move(anchorLists_[static_cast<std::size_t>(from)]);
    };
    // Places a node of other in this path's coordinates. With fewer than two anchors per node its
    // list stays empty, but the slot is there.
    auto theirs = [&](std::int32_t to, std::int32_t from) {
        nodes[static_cast<std::size_t>(to)] = map(other.nodes_[from]);
        if (lists && anchors >= 2)
            newLists[static_cast<std::size_t>(to)] =
                MappedList(other.AnchorListOf(from), nodes[static_cast<std::size_t>(to)], anchors, map);
    };
    std::int32_t joined = 0;
    if (atFirst) {
        // Other's last real node is this segment's former first node.
        for (std::int32_t i = 0; i < first; ++i) own(i, i);
        // Other's nodes 0 to k - 1 go in front. Its node k would fall on this segment's old first
        // node and is left out.
        for (std::int32_t i = 0; i < k; ++i) theirs(first + i, i);
        for (std::int32_t i = first; i < n; ++i) own(i + k, i);
        // The segment now begins with other's first node, so the closing node, shifted by k, has
        // to move there as well.
        PathPoint& closing = nodes[static_cast<std::size_t>(end - 1 + k)];
        closing.x = nodes[static_cast<std::size_t>(first)].x;
        closing.y = nodes[static_cast<std::size_t>(first)].y;
        if (lists) {
            // Copied rather than moved, since the new first node keeps its own list.
            AnchorList fresh = newLists[static_cast<std::size_t>(first)].Copy();
            for (std::int32_t a = 0; a < fresh.AnchorCount(); ++a)
                fresh.points[static_cast<std::size_t>(a)].flags = pointtype::kClosing;
            newLists[static_cast<std::size_t>(end - 1 + k)] = std::move(fresh);
        }
        // The hit reports the free end of the result, not the seam: here the new first node, in
        // the other case the new last real node.
        joined = first;
    } else {
        // This segment's last real node is other's first node.
        for (std::int32_t i = 0; i <= end - 2; ++i) own(i, i);
        // The node was an open end and now lies inside the segment, where that type is not
        // allowed. It takes the flags of other's first node, which is left out.
        nodes[static_cast<std::size_t>(end - 2)].flags = other.nodes_[0].flags;
        for (std::int32_t i = 1; i <= k; ++i) theirs(end - 2 + i, i);
        for (std::int32_t i = end - 1; i < n; ++i) own(i + k, i);
        // With first = 0, end = 4 and k = 3, other's nodes land at 3 to 5, the closing node at 6,
        // and the free end is node 5.
        joined = end - 2 + k;
    }
    nodes_ = std::move(nodes);
    nodeCount_ = count;
    if (segmentCount_ > 1) segmentCounts_[static_cast<std::size_t>(segment)] += k;
    if (lists) anchorLists_ = std::move(newLists);
    // Nodes at the seam have new flags, and CloseSegments copies the node flags into the anchor
    // lists.
    if (IsMultiAnchor()) CloseSegments();
    PathHit result;
    result.segment = segment;
    result.startNode = result.endNode = result.node = joined;
    result.t = 0.0;
    return result;
}

// Puts other's segments behind this path's own with their closing nodes, so no segment changes its
// shape. Segment counts {5} and {4, 6} become {5, 4, 6}. Like JoinWorking it empties lists as it
// goes and expects working copies.
void PathComp::AppendWorking(PathComp& other) {
    const OtherToOwn map(transform, other.transform);
    if (HasAnchorLists() || other.HasAnchorLists()) MatchAnchorListsTo(&other, true);
    const std::int32_t n = nodeCount_, m = other.nodeCount_, count = n + m;
    const std::int32_t segments = segmentCount_ + other.segmentCount_;
    GeomArray<PathPoint> nodes = GeomArray<PathPoint>::MakeOrRaise(static_cast<std::size_t>(CapacityFor(count)));
    GeomArray<std::int32_t> counts = GeomArray<std::int32_t>::MakeOrRaise(static_cast<std::size_t>(segments));
    // Read through SegmentNodeCount because a path of one segment stores no count array, while the
    // result needs one.
    for (std::int32_t s = 0; s < segmentCount_; ++s) counts[static_cast<std::size_t>(s)] = SegmentNodeCount(s);
    for (std::int32_t s = 0; s < other.segmentCount_; ++s)
        counts[static_cast<std::size_t>(segmentCount_ + s)] = other.SegmentNodeCount(s);
    std::copy(nodes_.begin(), nodes_.begin() + n, nodes.begin());
    for (std::int32_t i = 0; i < m; ++i) nodes[static_cast<std::size_t>(n + i)] = map(other.nodes_[i]);
    const bool lists = HasAnchorLists();
    std::vector<AnchorList> newLists;
    if (lists) {
        const std::int32_t anchors = anchorLists_[0].AnchorCount();
        newLists.reserve(static_cast<std::size_t>(count));
        for (AnchorList& list : anchorLists_) newLists.push_back(std::move(list));
        // With fewer than two anchors an empty list is added for each of other's nodes, to keep
        // one list per node.
        for (std::int32_t i = 0; i < m; ++i)
            newLists.push_back(anchors >= 2 ? MappedList(other.AnchorListOf(i), nodes[static_cast<std::size_t>(n + i)],
                                                         anchors, map)
                                            : AnchorList());
    }
    nodes_ = std::move(nodes);
    nodeCount_ = count;
    segmentCount_ = segments;
    segmentCounts_ = std::move(counts);
    if (lists) anchorLists_ = std::move(newLists);
}

// The form that does not raise when lists cannot be made: both paths then lose their anchor lists.
void PathComp::MatchAnchorLists(PathComp* other) { MatchAnchorListsTo(other, false); }

// Brings this path's lists to one common number of anchors. With other, the number comes from its
// first list: a path without lists is given new ones, and if other has none this path's are
// cleared. Without other, this path's own first list sets the number and the keys for all.
void PathComp::MatchAnchorListsTo(PathComp* other, bool raiseOnFailure) {
    if (segmentCount_ < 1 || nodeCount_ < 3 || !nodes_) return;
    std::int32_t n = 0;
    std::vector<double> cutKeys, rebuiltKeys;
    bool allKeys = false;
    if (!other) {
        if (anchorLists_.empty() || anchorLists_[0].AnchorCount() < 2) return;
        n = anchorLists_[0].AnchorCount();
        cutKeys = rebuiltKeys = KeysOf(&anchorLists_[0], nullptr, n);
        allKeys = true;
    } else {
        if (other->anchorLists_.empty()) {
            ClearAnchorLists(-1);
            return;
        }
        const AnchorList& theirs = other->anchorLists_[0];
        n = theirs.AnchorCount();
        if (anchorLists_.empty()) {
            // ResizeAnchorLists leaves a list empty when memory runs out instead of raising, so
            // the counts have to be looked at afterwards. Below two anchors, empty lists are the
            // normal result.
            ResizeAnchorLists(n);
            const bool failed = anchorLists_.empty() || std::any_of(anchorLists_.begin(), anchorLists_.end(), [&](const AnchorList& l) {
                                    return n >= 2 && l.AnchorCount() != n;
                                });
            if (failed) {
                if (raiseOnFailure) RaiseError(kErrNoMemory, 0);
                ClearAnchorLists(-1);
                other->ClearAnchorLists(-1);
                return;
            }
        }
        // Lists that are too long are cut and take other's keys; shorter ones keep this path's
        // keys and take other's for the rest. With own keys {0.5, 1} and other's {0.5, 1, 2}, a
        // list of two gets 0.5, 1, 2 and its third anchor on the node.
        cutKeys = KeysOf(&theirs, nullptr, n);
        rebuiltKeys = KeysOf(&anchorLists_[0], &theirs, n);
    }
    // The new lists are made first: running out of memory leaves the old.
    std::vector<AnchorList> lists;
    lists.reserve(anchorLists_.size());
    for (std::size_t i = 0; i < anchorLists_.size(); ++i) {
        const AnchorList& list = anchorLists_[i];
        // The value -1 cannot equal the wanted number, so a single-point list is rebuilt.
        const std::int32_t have = list.IsSinglePoint() ? -1 : list.AnchorCount();
        const PathPoint node = static_cast<std::int32_t>(i) < nodeCount_ ? nodes_[i] : PathPoint{};
        if (have == n && !allKeys)
            lists.push_back(list.Copy());
        else
            lists.push_back(ListOfCount(list, node, n, have > n ? cutKeys : rebuiltKeys));
    }
    anchorLists_ = std::move(lists);
}

// Builds one width profile for the joined line from the profiles of its two parts. Positions are
// fractions of a path's length, so each is rescaled to the joined length, and the two parts share
// one pair at the seam with the mean of both factors. Nothing is stored when neither path has a
// profile, since constant widths need none.
void PathComp::MergeWidthProfiles(PathComp* other, bool otherAfter) {
    if (!other) return;
    const WidthPair* ownProfile = WidthProfile();
    const WidthPair* otherProfile = other->WidthProfile();
    if (!ownProfile && !otherProfile) return;
    const double l1 = TextStartDistance(nullptr, nullptr, false, kJoinLengthTolerance);
    const double l2 = other->TextStartDistance(nullptr, nullptr, false, kJoinLengthTolerance);
    // The test below is written as !(l > 0.0) so that a length that is not a number also ends
    // here.
    const double l = l1 + l2;
    // Two paths of no length have nowhere to place the profiles.
    if (!(l > 0.0) || !std::isfinite(l)) return;
    // Other's factors in this path's width; with no width of this path to
    // measure against they stay as they are.
    const double w = attr.strokeWidth, ratio = double{other->attr.strokeWidth} / w;
    const double scale = w != 0.0 && std::isfinite(ratio) ? ratio : 1.0;
    auto r = [&](double f) { return static_cast<float>(f * scale); };
    // With l1 = 30 and l2 = 10 and other behind, t = 0.5 of this path goes to 15 / 40 = 0.375 and
    // t = 0.5 of other to (5 + 30) / 40 = 0.875.
    auto place = [&](double t, double length, double offset) { return static_cast<float>((t * length + offset) / l); };

    std::vector<WidthPair> own;
    if (ownProfile) {
        for (std::int32_t i = 0; i < widthCount_; ++i) {
            const WidthPair& p = ownProfile[i];
            own.push_back(WidthPair{otherAfter ? place(p.t, l1, 0.0) : place(p.t, l1, l2), p.factor});
        }
    } else if (otherAfter) {
        // A path without a profile stands in with factor 1 over its own stretch, so that the seam
        // has a pair to work on: with l1 = 30 and l = 40 that is from 0 to 0.75.
        own = {WidthPair{0.0f, 1.0f}, WidthPair{static_cast<float>(l1 / l), 1.0f}};
    } else {
        own = {WidthPair{static_cast<float>(l2 / l), 1.0f}, WidthPair{1.0f, 1.0f}};
    }
    std::vector<WidthPair> merged;
    const std::int32_t m = otherProfile ? other->widthCount_ : 0;
    if (!otherAfter) {
        if (!otherProfile) {
            merged.push_back(WidthPair{0.0f, r(1.0)});
            own.front().factor = Mean(own.front().factor, r(1.0));
        } else {
            // Other's last pair is left out of the loop because it is merged into this path's
            // first one, which takes its position and the mean factor.
            for (std::int32_t i = 0; i + 1 < m; ++i)
                merged.push_back(WidthPair{place(otherProfile[i].t, l2, 0.0), r(otherProfile[i].factor)});
            own.front().t = place(otherProfile[m - 1].t, l2, 0.0);
            own.front().factor = Mean(r(otherProfile[m - 1].factor), own.front().factor);
        }
        merged.insert(merged.end(), own.begin(), own.end());
    } else {
        merged = own;
        if (!otherProfile) {
            merged.back().factor = Mean(merged.back().factor, r(1.0));
            merged.push_back(WidthPair{1.0f, r(1.0)});
        } else {
            merged.back().t = place(otherProfile[0].t, l2, l1);
            merged.back().factor = Mean(merged.back().factor, r(otherProfile[0].factor));
            for (std::int32_t i = 1; i < m; ++i)
                merged.push_back(WidthPair{place(otherProfile[i].t, l2, l1), r(otherProfile[i].factor)});
        }
    }
    // Tested before width_ is touched, so unusable numbers leave the old profile in place.
    if (!AllFinite(merged)) return;
    GeomArray<WidthPair> pairs = GeomArray<WidthPair>::MakeOrRaise(merged.size());
    std::copy(merged.begin(), merged.end(), pairs.begin());
    width_ = std::move(pairs);
    widthCount_ = static_cast<std::int32_t>(merged.size());
}
