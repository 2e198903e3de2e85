// The selection census the shell's menu set-up reads: counts of the
// document's objects and of the selection, and the kinds of tagged nodes and
// selected arcs. Its one side effect: each layer's "holds a selected object"
// mark is rewritten, and the selection's one layer becomes current while
// the layers palette follows the selection.
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace {

// The counters, numbered from 1 as the menus name them.
enum Census : int {
    kLeaves = 1,
    kSelected,
    kPaths,
    kCompounds,
    kStrokeResults,
    kArcs,
    kTaggedNodes,
    kTaggedEnds,
    kGroups,
    kMasks,
    kPatternBoxes,
    kClones,
    kLayers,
    kFreeTexts,
    kPathTexts,
    kRepeats,
    kTransformed,
};

// A transform that moves, turns, scales or bends at the 3e9 level.
bool IsNotIdentity(const TransformHandle& t) {
    if (t.IsIdentity()) return false;
    const TransformMatrix m = t.Numbers();
    const float identity[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float numbers[9] = {m.tx, m.ty, m.m11, m.m12, m.m21, m.m22, m.p1, m.p2, m.w};
    for (int i = 0; i < 9; ++i)
        if (!IsFuzzyZero(static_cast<double>(numbers[i]) - identity[i], gFuzzy3e9)) return true;
    return false;
}

std::uint32_t ContinuityBit(std::uint8_t flags) {
    switch (flags & PathPoint::kJointMask) {
        case PathPoint::kCornerJoint: return 0x1;
        case PathPoint::kLinkedJoint: return 0x2;
        case PathPoint::kSmoothJoint: return 0x4;
        default: return 0x8;
    }
}

std::uint32_t ArcModeBit(std::uint8_t kind) {
    switch (kind) {
        case 0: return 0x40;
        case 1: return 0x80;
        case 2: return 0x100;
        default: return 0;
    }
}

// Counters 7 and 8 and the continuity bits of a selected path's tagged
// nodes.
std::uint32_t CountTaggedNodes(PathComp& path, std::int32_t (&counts)[TEditingView::kSelectionCounts]) {
    counts[kTaggedNodes - 1] += path.tagCount;
    if (path.tagCount == 0) return 0;
    std::uint32_t bits = 0;
    const PathPoint* nodes = path.Nodes();
    std::int32_t start = 0;
    for (std::int32_t s = 0; s < path.SegmentCount(); ++s) {
        const std::int32_t n = path.SegmentNodeCount(s);
        if (n < 1 || start + n > path.NodeCount()) break;
        // The segment's last node is its end marker; an open segment's last
        // anchor, before it, has the open end's type.
        const std::int32_t end = start + n - 1;
        if (end - 1 >= start && nodes[end - 1].Type() == pointtype::kOpenEnd) {
            if (nodes[start].flags & PathPoint::kTagged) ++counts[kTaggedEnds - 1];
            if (end - 1 > start && (nodes[end - 1].flags & PathPoint::kTagged)) ++counts[kTaggedEnds - 1];
        }
        for (std::int32_t i = start; i < end; ++i)
            if (path.IsNodeTagged(i)) bits |= ContinuityBit(nodes[i].flags);
        start += n;
    }
    return bits;
}

}  // namespace

std::uint32_t TEditingView::CountSelection(std::int32_t (&counts)[kSelectionCounts]) {
    for (std::int32_t& count : counts) count = 0;
    GraphComp* first = objects.First();
    if (first && comptype::IsLayer(first->TypeCode())) {
        // The leading layers: the loose objects after them are no layers.
        for (GraphComp* c = first; c && comptype::IsLayer(c->TypeCode()); c = c->next) ++counts[kLayers - 1];
    }
    std::uint32_t result = 0;
    Layer* layer = nullptr;
    int layerIndex = -1;
    int selectionLayer = -1;  // -2: selected objects in two layers
    CompListIter walk;
    for (GraphComp* c = walk.First(objects.head, objects.last, walk::kEnterGroups | walk::kVisitGroups); c;
         c = walk.Next()) {
        const std::uint16_t code = c->TypeCode();
        if (comptype::IsGroupFamily(code)) {
            if (comptype::IsLayer(code)) {
                layer = dynamic_cast<Layer*>(c);
                layerIndex = 0;
                for (GraphComp* t = first; t && t != c; t = t->next) ++layerIndex;
                if (layer) layer->reserved = 0;
            } else if (auto* group = dynamic_cast<GroupComp*>(c); group && group->AllSelected()) {
                ++counts[(comptype::IsGroupEffect(code) ? kMasks : kGroups) - 1];
            }
            continue;
        }
        ++counts[kLeaves - 1];
        if (c->IsSelected() == 0) continue;
        if (layer) {
            layer->reserved = 1;
            if (selectionLayer == -1)
                selectionLayer = layerIndex;
            else if (selectionLayer != layerIndex)
                selectionLayer = -2;
        }
        ++counts[kSelected - 1];
        if (comptype::IsClone(code)) ++counts[kClones - 1];
        if (comptype::IsPatternClass(code)) ++counts[kPatternBoxes - 1];
        if (comptype::IsText(code)) ++counts[(c->GetMaster() ? kPathTexts : kFreeTexts) - 1];
        if (IsNotIdentity(c->transform)) ++counts[kTransformed - 1];
        if (comptype::IsPathFamily(code)) {
            auto* path = dynamic_cast<PathComp*>(c);
            if (!path) continue;
            ++counts[kPaths - 1];
            if (path->Repeat()) ++counts[kRepeats - 1];
            const MapDefn* mapping = path->attr.RawMapping();
            if (mapping && mapping->cachedResult) ++counts[kStrokeResults - 1];
            if (path->SegmentCount() > 1) ++counts[kCompounds - 1];
            result |= CountTaggedNodes(*path, counts);
            if (comptype::IsArc(code)) {
                ++counts[kArcs - 1];
                if (auto* arc = dynamic_cast<ArcComp*>(c)) result |= ArcModeBit(arc->arcKind);
            }
        }
    }
    if (selectionLayer >= 0 && seam::LayerFollowsSelection() && gEditingView) SetCurrentLayer(selectionLayer);
    return result;
}
