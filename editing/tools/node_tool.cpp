#include "editing/tools/node_tool.h"

#include <memory>

#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {

struct NodeToolRow {
    std::uint32_t hitMask;
    std::int16_t nothingCursor;  // kind 0
    std::int16_t segmentCursor;  // kind 2; 0: the base's
    std::int16_t nodeCursor;     // kind 3
    int action;
};

constexpr NodeToolRow kNodeToolRows[5] = {
    {0x802A, 1081, 1080, 1081, 51},
    {0x802A, 1091, 1090, 1091, 54},
    {0x8028, 1086, 0, 1085, 52},
    {0x8028, 1140, 0, 1141, 53},
    {0x8022, 1113, 1112, 1112, 55},
};

// The hit record's node that names no node or segment.
constexpr std::int32_t kNoNodeHit = -123;
// Dependents follow a changed path this way.

// The span test reports a node that ends a span as that span at t 1: it is
// the node itself, as a hit at a span's start node is.
void OnNodeAtSpanEnd(PathHit& hit) {
    if (hit.t == 1.0 && hit.endNode >= 0) {
        hit.node = hit.endNode;
        hit.t = 0.0;
    }
}

}  // namespace

NodeTool::NodeTool(const char* toolName, int op) : Tool(toolName) {
    operation = op >= kAddNode && op <= kReversePath ? op : kAddNode;
    const NodeToolRow& row = kNodeToolRows[operation];
    hitMask = row.hitMask;
    cursorTable[0] = row.nothingCursor;
    if (row.segmentCursor) cursorTable[2] = row.segmentCursor;
    cursorTable[3] = row.nodeCursor;
    plainCursor = row.nothingCursor;
    cursor = row.nothingCursor;
}

bool NodeTool::Suits(const PathComp& path, const PathHit& hit) const {
    if (hit.node == kNoNodeHit) return false;
    // A control point is no node: only a hit along a span may name one.
    if (hit.t == 0.0 && path.IsCurveNode(hit.node)) return false;
    switch (operation) {
        case kAddNode: return hit.t > 0.0;
        case kDeleteNode:
        case kChangeStart: return hit.t == 0.0;
        default: return true;
    }
}

PathComp* NodeTool::FindNodeToolPath(std::int32_t x, std::int32_t y, PathHit* out) {
    if (!view) return nullptr;
    const int passes = operation == kReversePath ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups | walk::kFromEnd); c;
             c = walk.Prev()) {
            if (!comptype::IsPathFamily(c->TypeCode())) continue;
            if ((c->IsSelected() != 0) != (pass == 0)) continue;
            auto* path = dynamic_cast<PathComp*>(c);
            if (!path) continue;
            PathHit hit;
            if (c->HitTestDefault(view, x, y, &hit) == 0) continue;
            OnNodeAtSpanEnd(hit);
            if (!Suits(*path, hit)) continue;
            if (out) *out = hit;
            return path;
        }
    }
    return nullptr;
}

void NodeTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    if (!view) return;
    const NodeToolRow& row = kNodeToolRows[operation];
    PathHit hit;
    PathComp* path = FindNodeToolPath(x, y, &hit);
    if (!path) {
        // Literal formats: the translation table looks them up as they are.
        switch (operation) {
            case kAddNode: AlertMsg("Can only add a node on a selected path segment."); break;
            case kSplitPath: AlertMsg("Please click on a selected path segment."); break;
            case kDeleteNode: AlertMsg("Can only delete a node on a selected path."); break;
            default: break;
        }
        return;
    }
    CompList& root = view->objects;
    auto record = [&](std::int16_t kind, GraphComp* c) { view->RecordUndo(kind, c, root.head, root.last); };
    // The position words just before this press recorded anything: a
    // refused operation withdraws only a step of its own.
    UndoList* list = view->undoList;
    const std::int32_t before[2] = {list ? list->HeadSlot() : 0, list ? list->CommitCount() : 0};
    view->SetUndoAction(row.action);
    if ((operation == kChangeStart || operation == kReversePath) && path->WidthProfile())
        record(undorec::kWidthProfile, path);
    if (operation != kDeleteNode && comptype::IsArc(path->TypeCode())) {
        std::unique_ptr<PathComp> converted = path->CvtPathComp();
        CompList owner = root.FindOwnerList(path, false);
        if (!converted || !owner.head) return;
        PathComp* made = converted.release();
        made->Select(path->IsSelected() != 0);
        if (!owner.Replace(view, path, made)) {
            delete made;
            return;
        }
        path = made;
        // The hit names the arc's nodes; the converted path's are asked
        // again at the same point.
        PathHit again;
        if (path->HitTestDefault(view, x, y, &again) == 0) return;
        OnNodeAtSpanEnd(again);
        if (!Suits(*path, again)) return;
        hit = again;
    }
    record(undorec::kNodes, path);
    view->InvalidateArea(path->GetDeviceBounds(view), 0, true);

    bool done = false;
    bool deleted = false;
    switch (operation) {
        case kAddNode:
            path->Select(true);
            path->UntagAllNodes(0);
            done = path->NodeOp(nodeop::kInsert, &hit, 0, 0, nullptr, false) != 0;
            break;
        case kSplitPath: {
            GraphComp* piece = nullptr;
            done = path->NodeOpWithPoints(nodeop::kCut, &hit, &piece, false) != 0;
            if (!done) {
                AlertMsg("Please click on a path segment");
            } else if (piece) {
                // Beside the cut path in its own list: a locked current layer
                // elsewhere must not lose the piece.
                CompList owner = root.FindOwnerList(path, false);
                if (owner.head) {
                    owner.InsertAfter(piece, path);
                    view->objects = CompList(root.head);
                    if (view->currentLayer) *view->currentLayer = CompList(view->currentLayer->head);
                    piece->id = gNextCompId;
                    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
                    record(undorec::kAdded, piece);
                    piece->ComputeBounds();
                    view->InvalidateArea(piece->GetDeviceBounds(view), 0, true);
                } else {
                    delete piece;
                }
            }
            break;
        }
        case kDeleteNode:
            path->Select(true);
            path->UntagAllNodes(0);
            path->TagNode(hit.node, 0);
            done = path->NodeOp(nodeop::kDelete, nullptr, 0, 0, nullptr, false) != 0;
            if (done && (path->SegmentCount() < 1 || path->NodeCount() < 3)) {
                CompList owner = root.FindOwnerList(path, false);
                if (owner.head) {
                    owner.Delete(view, path);
                    view->objects = CompList(root.head);
                    if (view->currentLayer) *view->currentLayer = CompList(view->currentLayer->head);
                }
                deleted = true;
            }
            break;
        case kChangeStart:
            path->Select(true);
            path->UntagAllNodes(0);
            done = path->NodeOp(nodeop::kStartNode, &hit, 0, 0, nullptr, false) != 0;
            break;
        default:
            if (hit.segment < 0) break;
            path->Select(true);
            path->UntagAllNodes(0);
            done = path->ReversePath(hit.segment);
            break;
    }
    if (done) {
        // A path deleted whole is the undo record's now: nothing follows it.
        if (!deleted) {
            path->ComputeBounds();
            path->UpdateDependents(view, kFollowChange);
            view->InvalidateArea(path->GetDeviceBounds(view), 0, true);
        }
        return;
    }
    const std::int32_t now[2] = {list ? list->HeadSlot() : 0, list ? list->CommitCount() : 0};
    if (list && (now[0] != before[0] || now[1] != before[1])) view->UndoRedo(false, true);
}
