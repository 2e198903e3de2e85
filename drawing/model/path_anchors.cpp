// The shapes of a path: anchor k of every node's list (and of the applied
// stroke's swanchor list) is one shape; these operations store, load,
// switch, add, delete and re-key them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"

namespace {

// The range of shape keys AddAnchor accepts.
constexpr double kMinShapeKey = 0.01;
constexpr double kMaxShapeKey = 100.0;
// The keys of the two shapes a path without shapes gets.
constexpr double kFirstShapeKey = 1.0;
constexpr double kSecondShapeKey = 2.0;

// A null list has no entries, so callers pass what they looked up without a test of their own. The
// check is against count, not the size of the arrays.
bool HasEntry(const AnchorList* list, std::int32_t k) { return list && k >= 0 && k < list->count; }

// The stroke definition's art is shaped: its first component has lists and
// the first holds two anchors or more. Only then are shape values kept.
bool ArtIsShaped(const MapDefn& mapping) {
    // Each link may be nil (no stroke definition, no art, a first child that is not a path), and
    // any nil ends in false.
    const GroupComp* art = mapping.strokeDef ? mapping.strokeDef->Art() : nullptr;
    const auto* first = art ? dynamic_cast<const PathComp*>(art->firstChild) : nullptr;
    const AnchorList* list = first ? first->AnchorListOf(0) : nullptr;
    return list && list->count >= 2;
}

// The list with one more anchor at j: between lo and hi at t (flags of lo),
// with the key; values only when it has them.
AnchorList Widened(const AnchorList& list, std::int32_t j, std::int32_t lo, std::int32_t hi, double t, double key) {
    // The source is left untouched, so a failure while the copy is built costs the caller nothing.
    // lo and hi index the old list, j the new one.
    const std::int32_t n = list.count;
    AnchorList out;
    out.Allocate(n + 1);
    const bool withValues = list.values.Size() >= static_cast<std::size_t>(n);
    if (withValues) out.AllocValues();
    auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    // i runs over the new list and from over the old one; from stands still at j, so the entries
    // from j on move up by one.
    for (std::int32_t i = 0, from = 0; i <= n; ++i) {
        if (i == j) continue;
        out.points[at(i)] = list.points[at(from)];
        out.keys[at(i)] = list.keys[at(from)];
        if (withValues) out.values[at(i)] = list.values[at(from)];
        ++from;
    }
    const PathPoint a = list.points[at(lo)], b = list.points[at(hi)];
    // t may lie outside 0..1, and the point is then extrapolated: t = 2 gives 2b - a, as far
    // beyond b as b is from a.
    out.points[at(j)] = PathPoint{static_cast<float>((1.0 - t) * a.x + t * b.x),
                                  static_cast<float>((1.0 - t) * a.y + t * b.y), a.flags};
    out.keys[at(j)] = key;
    if (withValues)
        out.values[at(j)] = static_cast<float>((1.0 - t) * list.values[at(lo)] + t * list.values[at(hi)]);
    return out;
}

// Removes anchor k from a list (its values too); fewer than two left
// empties it.
void DropEntry(AnchorList& list, std::int32_t k) {
    // n stays the old count through the loop, as the values test needs it. The arrays are not
    // shortened here, so values may be longer than count, which is why the tests on its size use
    // >=.
    const std::int32_t n = list.count;
    for (std::int32_t i = k; i + 1 < n; ++i) {
        list.points[static_cast<std::size_t>(i)] = list.points[static_cast<std::size_t>(i + 1)];
        list.keys[static_cast<std::size_t>(i)] = list.keys[static_cast<std::size_t>(i + 1)];
        if (list.values.Size() >= static_cast<std::size_t>(n))
            list.values[static_cast<std::size_t>(i)] = list.values[static_cast<std::size_t>(i + 1)];
    }
    list.count = static_cast<std::int16_t>(n - 1);
    // With keys 1, 2, 4, dropping k = 1 leaves 1, 4; dropping one of those as well empties the
    // list, and AddAnchor then starts afresh with two shapes.
    if (list.count < 2) list.Clear();
}

// Two anchors of one point, at the first two keys.
AnchorList TwoShapesOf(PathPoint p) {
    AnchorList list;
    list.Allocate(2);
    // Both shapes start out alike; they differ only once one of them is stored with moved nodes.
    list.points[0] = list.points[1] = p;
    list.keys[0] = kFirstShapeKey;
    list.keys[1] = kSecondShapeKey;
    return list;
}

}  // namespace

PathPoint PathComp::GetNodeAnchor(std::int32_t node, std::int32_t k) const {
    if (node < 0 || node >= nodeCount_) return PathPoint{};
    const AnchorList* list = AnchorListOf(node);
    // Falling back to the current node lets SwitchAnchor assign every node without a test: one
    // whose list lacks entry k simply stays where it is.
    return HasEntry(list, k) ? list->points[static_cast<std::size_t>(k)] : nodes_[node];
}

void PathComp::SetNodeAnchor(std::int32_t node, std::int32_t k, PathPoint point) {
    AnchorList* list = node < nodeCount_ ? AnchorListOf(node) : nullptr;
    // The whole point is replaced, flags included; without an entry k nothing is stored and no
    // list grows.
    if (HasEntry(list, k)) list->points[static_cast<std::size_t>(k)] = point;
}

void PathComp::StoreAnchor(std::int32_t k) {
    if (segmentCount_ < 1 || nodeCount_ <= 2 || anchorLists_.empty() || k < 0 || k >= anchorLists_[0].count) return;
    for (std::int32_t i = 0; i < nodeCount_; ++i) SetNodeAnchor(i, k, nodes_[i]);
    MapDefn* mapping = attr.StrokeMapping();
    if (!mapping) return;
    const FloatPoint sw = StrokeHandlePoint();
    AnchorList* swanchors = mapping->anchors.get();
    if (!HasEntry(swanchors, k)) return;
    // Only the position is written; the flags of the swanchor entry stay.
    swanchors->points[static_cast<std::size_t>(k)].x = sw.x;
    swanchors->points[static_cast<std::size_t>(k)].y = sw.y;
    if (ArtIsShaped(*mapping)) {
        // Values are allocated on first need, since the art may have become shaped after the
        // swanchor list was made.
        if (swanchors->values.Size() < static_cast<std::size_t>(swanchors->count)) swanchors->AllocValues();
        swanchors->values[static_cast<std::size_t>(k)] = mapping->shape;
    }
}

namespace {

// The stroke handle (and the shape value) of swanchor entry k.
void TakeSwanchor(PathComp& path, MapDefn* mapping, std::int32_t k) {
    const AnchorList* swanchors = mapping ? mapping->anchors.get() : nullptr;
    // This also covers a nil mapping, whose list is nil too, so mapping can be used freely below.
    if (!HasEntry(swanchors, k)) return;
    const PathPoint& p = swanchors->points[static_cast<std::size_t>(k)];
    // The handle is kept in two places, the mapping and the path, and both must be set to agree.
    mapping->swPoint = FloatPoint{p.x, p.y};
    path.SetStrokeHandle(p.x, p.y);
    if (ArtIsShaped(*mapping) && swanchors->values.Size() >= static_cast<std::size_t>(swanchors->count))
        mapping->shape = swanchors->values[static_cast<std::size_t>(k)];
}

}  // namespace

void PathComp::LoadAnchor(std::int32_t k) {
    if (segmentCount_ < 1 || nodeCount_ < 3 || anchorLists_.empty() || k < 0) return;
    for (std::int32_t i = 0; i < nodeCount_; ++i) {
        const AnchorList* list = AnchorListOf(i);
        if (!HasEntry(list, k)) continue;
        // Only the coordinates are taken, so the nodes keep their present flags, unlike in
        // SwitchAnchor, which copies whole points.
        nodes_[i].x = list->points[static_cast<std::size_t>(k)].x;
        nodes_[i].y = list->points[static_cast<std::size_t>(k)].y;
    }
    TakeSwanchor(*this, attr.StrokeMapping(), k);
    // The nodes have moved, so the closing nodes and the bounds derived from them must follow.
    CloseSegments();
    InvalidateBounds();
}

void PathComp::SwitchAnchor(std::int32_t from, std::int32_t to) {
    // The current nodes go into shape from first; the loop below overwrites them, and edits not
    // stored by then would be lost. This happens even when to is out of range and nothing is
    // loaded.
    StoreAnchor(from);
    CloseSegments();
    if (!anchorLists_.empty() && to >= 0 && to < anchorLists_[0].count) {
        for (std::int32_t i = 0; i < nodeCount_; ++i) nodes_[i] = GetNodeAnchor(i, to);
        TakeSwanchor(*this, attr.StrokeMapping(), to);
        // The points were copied with their flags, so the count of tagged nodes has to be taken
        // again.
        CountTagNodes();
    }
    InvalidateBounds();
}

std::int32_t PathComp::AddAnchor(double key) {
    // Written so that a NaN key, which fails the comparison, becomes 0.01 too; a key of 250
    // becomes 100.
    const double p = key >= kMinShapeKey ? std::min(key, kMaxShapeKey) : kMinShapeKey;
    MapDefn* mapping = attr.StrokeMapping();
    const FloatPoint sw = mapping ? StrokeHandlePoint() : FloatPoint{};
    const std::int32_t n = anchorLists_.empty() ? 0 : anchorLists_[0].count;
    // With no shape or a single one there is nothing to interpolate between: two equal shapes are
    // made from the current nodes at keys 1 and 2, whatever key was asked for, and the second is
    // returned.
    const bool fresh = n <= 1;
    std::int32_t result = fresh ? 1 : 0;
    // Every new list is made before any is put in place: the lists of a
    // path always hold one count, so a failure clears them all.
    const std::int16_t error = RTryCatch([&] {
        std::vector<AnchorList> lists(static_cast<std::size_t>(nodeCount_));
        std::unique_ptr<AnchorList> swanchors;
        const bool shaped = mapping && ArtIsShaped(*mapping);
        if (fresh) {
            for (std::int32_t i = 0; i < nodeCount_; ++i) lists[static_cast<std::size_t>(i)] = TwoShapesOf(nodes_[i]);
            if (mapping) {
                swanchors = std::make_unique<AnchorList>(TwoShapesOf(PathPoint{sw.x, sw.y, 0}));
                if (shaped) {
                    swanchors->AllocValues();
                    swanchors->values[0] = swanchors->values[1] = mapping->shape;
                }
            }
        } else {
            const AnchorList& keys = anchorLists_[0];
            // j is the first entry whose key is not below p, so the keys must be ascending. Node
            // 0's list gives j, lo, hi and t for all lists, which keeps shape k at the same index
            // everywhere.
            std::int32_t j = 0;
            while (j < n && keys.keys[static_cast<std::size_t>(j)] < p) ++j;
            // Inside the range lo and hi are the neighbours; at either end they are the two
            // nearest shapes. With keys 1, 2, 4: p = 3 gives j = 2, lo = 1, hi = 2, t = 0.5; p = 6
            // gives j = 3, the same pair and t = 4 / 2 = 2; p = 0.5 gives j = 0, lo = 0, hi = 1
            // and t = -0.5.
            const std::int32_t lo = j == 0 ? 0 : (j == n ? n - 2 : j - 1);
            const std::int32_t hi = j == 0 ? 1 : (j == n ? n - 1 : j);
            const double a = p - keys.keys[static_cast<std::size_t>(lo)];
            const double b = keys.keys[static_cast<std::size_t>(hi)] - p;
            // a + b is the distance between the two keys. When it is almost zero, t cannot be
            // computed; the return leaves only the lambda, with all lists unchanged and an
            // existing index as the result.
            if (IsFuzzyZero(a + b, gFuzzy5e10)) {
                result = std::max(j - 1, 0);
                return;
            }
            const double t = a / (a + b);
            for (std::int32_t i = 0; i < nodeCount_; ++i) {
                const AnchorList& list = anchorLists_[static_cast<std::size_t>(i)];
                // Node lists keep no values; a list of another count is
                // emptied.
                if (list.count == n) {
                    AnchorList plain = list.Copy();
                    plain.values.Clear();
                    lists[static_cast<std::size_t>(i)] = Widened(plain, j, lo, hi, t, p);
                }
            }
            const AnchorList* old = mapping ? mapping->anchors.get() : nullptr;
            if (old && old->count == n) {
                AnchorList copy = old->Copy();
                // Widened carries values along when it finds them, so those of art that is no
                // longer shaped are dropped first.
                if (!shaped) copy.values.Clear();
                swanchors = std::make_unique<AnchorList>(Widened(copy, j, lo, hi, t, p));
            }
            result = j;
        }
        anchorLists_ = std::move(lists);
        anchorMark_ = kNoAnchorMark;
        if (swanchors) mapping->anchors = std::move(swanchors);
    });
    if (error != 0) {
        for (AnchorList& list : anchorLists_) list.Clear();
        return fresh ? 1 : 0;
    }
    return result;
}

void PathComp::DeleteAnchor(std::int32_t k) {
    if (segmentCount_ < 1 || nodeCount_ < 3 || anchorLists_.empty() || k < 0 || k >= anchorLists_[0].count) return;
    // The same index goes from every list, so the remaining shapes still match. The current nodes
    // are not touched: the path keeps its form even if shape k was the one shown.
    for (AnchorList& list : anchorLists_)
        if (HasEntry(&list, k)) DropEntry(list, k);
    MapDefn* mapping = attr.StrokeMapping();
    AnchorList* swanchors = mapping ? mapping->anchors.get() : nullptr;
    if (HasEntry(swanchors, k)) DropEntry(*swanchors, k);
}

void PathComp::SetAnchorKey(std::int32_t k, double key) {
    if (anchorLists_.empty() || k < 0 || k >= anchorLists_[0].count) return;
    // Every list gets the same key and the same sort, so equal keys stay at equal indices. The
    // shape itself may move: with keys 1, 2, 4, giving k = 0 the key 3 yields 2, 3, 4 and puts it
    // at index 1, so an index held by the caller may then name another shape.
    auto rekey = [&](AnchorList& list) {
        if (!HasEntry(&list, k)) return;
        list.keys[static_cast<std::size_t>(k)] = key;
        list.SortByKey();
    };
    for (AnchorList& list : anchorLists_) rekey(list);
    MapDefn* mapping = attr.StrokeMapping();
    if (mapping && mapping->anchors) rekey(*mapping->anchors);
}
