// Tool::AddJoinedPath: the hand-over of the path-drawing tools. A new path
// joins the open path whose end was located at the press and the one whose
// end lies under the release, or stands alone as a new object.
#include <memory>

#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {

constexpr int kJoinStart = 1;
constexpr int kJoinEnd = 2;

PathComp* AsPath(GraphComp* c) {
    return c && comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
}

bool HasProfile(const PathComp* p) { return p && p->WidthCount() > 1 && p->WidthProfile(); }

void InvalidateDevice(TEditingView& view, GraphComp* c) { view.InvalidateArea(c->GetDeviceBounds(&view), 0, true); }

// An arc is first replaced in its list by its path form; the path answered
// (the arc itself when it cannot be converted, nil for nil).
PathComp* AsPlainPath(TEditingView& view, PathComp* path) {
    if (!path || !comptype::IsArc(path->TypeCode())) return path;
    CompList owner = view.objects.FindOwnerList(path, false);
    if (!owner.head) return path;
    PathComp* converted = AsPath(owner.ConvertComp(&view, path, 0));
    return converted ? converted : path;
}

// The joined path selected with only the joined node tagged.
void MarkJoined(PathComp* path, std::int32_t node) {
    path->Select(true);
    path->UntagAllNodes(0);
    if (node >= 0) path->TagNode(node, 0);
}

}  // namespace

PathComp* Tool::AddJoinedPath(PathComp* path, int joinMode) {
    std::unique_ptr<PathComp> fresh(path);
    if (!fresh || !view) return nullptr;
    TEditingView& v = *view;
    CompList& root = v.objects;
    root.SelectAll(&v, false);
    PathComp* start = (joinMode & kJoinStart) ? AsPath(pressObject) : nullptr;
    PathComp* end = (joinMode & kJoinEnd) ? AsPath(locatedObject) : nullptr;
    const PathHit startHit = pressHit;
    const PathHit endHit = locatedHit;

    if (start) {
        const bool endIsStart = end == start;
        start = AsPlainPath(v, start);
        if (endIsStart) end = start;
        start->Select(true);
        v.RecordUndo(undorec::kNodes, start, root.head, root.last);
        bool profileRecorded = false;
        if (HasProfile(start) || HasProfile(fresh.get())) {
            v.RecordUndo(undorec::kWidthProfile, start, root.head, root.last);
            profileRecorded = true;
        }
        const PathHit joined = start->Combine(fresh.get(), &startHit);
        // A refused join (a closed stroke from an open end, no memory) leaves
        // the new path to stand alone below: the stroke is never lost.
        if (joined.node >= 0) {
            fresh.reset();
            std::int32_t tagged = joined.node;
            MarkJoined(start, tagged);
            start->InvalidateBounds();
            start->UpdateDependents(&v, kFollowChange);
            if (end == start) {
                std::int32_t first = 0, after = 0;
                if (start->FindSegmentOfNode(joined.node, &first, &after) == endHit.segment) {
                    start->Combine(start, &joined);
                    MarkJoined(start, -1);
                    start->InvalidateBounds();
                    start->UpdateDependents(&v, kFollowChange);
                }
                InvalidateDevice(v, start);
                return nullptr;
            }
            if (end) {
                end = AsPlainPath(v, end);
                std::unique_ptr<GraphComp> copy = end->Duplicate(0.0);
                auto* duplicate = dynamic_cast<PathComp*>(copy.get());
                if (duplicate) {
                    if (!profileRecorded && (HasProfile(start) || HasProfile(duplicate)))
                        v.RecordUndo(undorec::kWidthProfile, start, root.head, root.last);
                    const PathHit second = start->Combine(duplicate, &joined);
                    // The end path goes only once its copy is part of the
                    // start path.
                    if (second.node >= 0) {
                        CompList owner = root.FindOwnerList(end, false);
                        if (owner.head) owner.Delete(&v, end);
                        tagged = second.node;
                        start->InvalidateBounds();
                        start->UpdateDependents(&v, kFollowChange);
                    }
                }
            }
            MarkJoined(start, tagged);
            InvalidateDevice(v, start);
            return nullptr;
        }
    } else if (end) {
        end = AsPlainPath(v, end);
        v.RecordUndo(undorec::kNodes, end, root.head, root.last);
        if (HasProfile(end) || HasProfile(fresh.get()))
            v.RecordUndo(undorec::kWidthProfile, end, root.head, root.last);
        const PathHit joined = end->Combine(fresh.get(), &endHit);
        if (joined.node >= 0) {
            fresh.reset();
            end->InvalidateBounds();
            MarkJoined(end, joined.node);
            end->UpdateDependents(&v, kFollowChange);
            InvalidateDevice(v, end);
            return nullptr;
        }
    }

    // The path stands alone.
    PathComp* alone = fresh.get();
    alone->Select(true);
    alone->UntagAllNodes(0);
    const std::int32_t n = alone->NodeCount();
    if (n >= 2 && alone->Nodes()[n - 2].Type() == pointtype::kOpenEnd) alone->TagNode(n - 2, 0);
    if (!v.AddObject(alone)) return nullptr;
    fresh.release();
    alone->id = gNextCompId;
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    v.RecordUndo(undorec::kAdded, alone, root.head, root.last);
    InvalidateDevice(v, alone);
    return alone;
}
