// The commands that change the structure of the selection: masks, compound
// paths, the direction of paths, inverting the selection and unstructuring
// stroked paths. Each names its undo action and records every change.
#include <algorithm>
#include <memory>
#include <vector>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {

// These numbers go to SetUndoAction, so the steps recorded afterwards belong to the named command.
// Inverting the selection sets none.
constexpr int kMakeMaskAction = 31;
constexpr int kReleaseMaskAction = 32;
constexpr int kMakeCompoundAction = 27;
constexpr int kReleaseCompoundAction = 28;
constexpr int kUnstructureAction = 39;

// A zero rectangle counts as no area, not as a point at the origin. Joining {0,0,0,0} with
// {50,60,90,80} gives the second rectangle; a plain minimum and maximum would stretch it to
// {0,0,90,80}.
DeviceRect UnionOfAreas(const DeviceRect& a, const DeviceRect& b) {
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The selected components of the path family in visible, editable layers,
// in walk order.
std::vector<GraphComp*> SelectedPaths(const CompList& objects) {
    // Collected before anything changes, so the callers can convert, insert or delete components
    // without disturbing a walk in progress.
    std::vector<GraphComp*> out;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() != 0 && comptype::IsPathFamily(c->TypeCode())) out.push_back(c);
    return out;
}

}  // namespace

// The containment tree of Make Compound: each path sits under the innermost
// path that holds its first node, so nested outlines can be made to turn in
// alternating senses.
struct CompoundNode {
    // Each node owns its next sibling and its first child, while the path stays the document's.
    std::unique_ptr<CompoundNode> next;
    std::unique_ptr<CompoundNode> firstChild;
    PathComp* path = nullptr;
};

// Built by one Insert per path, in whatever order they come, and then read once by SetDirections.
// The root carries no path; its children are the outermost outlines. The paths must stay alive as
// long as the tree is used.
class CompoundTree {
public:
    CompoundTree() = default;
    ~CompoundTree() { Free(); }
    CompoundTree(const CompoundTree&) = delete;
    CompoundTree& operator=(const CompoundTree&) = delete;

    // Only the first node is tested, so paths that merely cross are nested by where that one point
    // falls. A path without nodes stays out of the tree and keeps its direction.
    void Insert(PathComp* path) {
        const PathPoint* nodes = path->Nodes();
        if (!nodes || path->NodeCount() < 1) return;
        // Nodes are stored in the path's own coordinates. Paths with different transforms can be
        // compared only in document points.
        const FloatPoint first = TransformPoint(path->transform, FloatPoint{nodes[0].x, nodes[0].y});
        CompoundNode* at = &root_;
        for (bool deeper = true; deeper;) {
            // Goes down one level for each child that holds the point and stops where none does.
            // With B inside A, a path inside B descends root, A, B and is placed under B.
            deeper = false;
            for (CompoundNode* child = at->firstChild.get(); child; child = child->next.get()) {
                if (Holds(child->path, first)) {
                    at = child;
                    deeper = true;
                    break;
                }
            }
        }
        auto node = std::make_unique<CompoundNode>();
        node->path = path;
        // The later siblings that lie inside the new path move under it.
        std::unique_ptr<CompoundNode>* slot = &at->firstChild;
        // Points at the empty end of the new node's child list, so moved siblings keep their
        // order.
        std::unique_ptr<CompoundNode>* inside = &node->firstChild;
        while (*slot) {
            const PathPoint* theirs = (*slot)->path->Nodes();
            const bool within =
                theirs && (*slot)->path->NodeCount() > 0 &&
                Holds(path, TransformPoint((*slot)->path->transform, FloatPoint{theirs[0].x, theirs[0].y}));
            if (!within) {
                slot = &(*slot)->next;
                continue;
            }
            // The sibling is detached before its successor closes the gap, and slot stays put
            // because it already names that successor. If N holds A and C out of A, B, C, the
            // result is N with children A, C, followed by B.
            std::unique_ptr<CompoundNode> moved = std::move(*slot);
            *slot = std::move(moved->next);
            *inside = std::move(moved);
            inside = &(*inside)->next;
        }
        // The remaining siblings must hang on the new node before it becomes the first child; the
        // other order would destroy them.
        node->next = std::move(at->firstChild);
        at->firstChild = std::move(node);
    }

    // Outlines at depth 1 turn with orientation 0, their children 1, and so
    // on; each path that turns the other way is reversed (recorded first, so
    // undo gives the old direction back).
    void SetDirections(TEditingView& view) { SetDirections(view, root_.firstChild.get(), 0); }

    void Free() {
        // Iteratively, so a long chain of siblings cannot exhaust the stack.
        std::vector<std::unique_ptr<CompoundNode>> pending;
        if (root_.firstChild) pending.push_back(std::move(root_.firstChild));
        while (!pending.empty()) {
            std::unique_ptr<CompoundNode> n = std::move(pending.back());
            pending.pop_back();
            // Both links are emptied before n goes out of scope, so its destructor has nothing
            // left to recurse into.
            if (n->next) pending.push_back(std::move(n->next));
            if (n->firstChild) pending.push_back(std::move(n->firstChild));
        }
    }

private:
    // Whether the document point lies inside the path.
    static bool Holds(PathComp* path, FloatPoint p) {
        // A copy is inverted, so the path's own transform stays as it is while the point is
        // brought into its coordinates.
        TransformHandle inverse;
        inverse.CopyFrom(path->transform);
        inverse.Invert();
        const FloatPoint own = TransformPoint(inverse, p);
        return path->ContainsPoint(own.x, own.y, true);
    }

    static void SetDirections(TEditingView& view, CompoundNode* first, int orientation) {
        for (CompoundNode* n = first; n; n = n->next.get()) {
            if (n->path->Orientation() != orientation) {
                view.RecordUndo(undorec::kNodes, n->path, view.objects.head, view.objects.last);
                n->path->ReversePath(-1);
                n->path->InvalidateBounds();
            }
            // Recursion goes only as deep as the nesting, since siblings are looped over. An
            // outline, its hole and an island in the hole get 0, 1, 0.
            SetDirections(view, n->firstChild.get(), 1 - orientation);
        }
    }

    CompoundNode root_;
};

// The component list does the work; the view names the action and keeps the tool suspended while
// the structure changes.
void TEditingView::MakeMask() {
    SetUndoAction(kMakeMaskAction);
    SuspendTool();
    objects.MakeMask(this);
    ResumeTool();
}

// First narrows the selection to what is to be released, then ungroups whatever is still selected.
void TEditingView::ReleaseMask() {
    int masks = 0;
    CompListIter walk;
    GraphComp* c = walk.First(objects.head, objects.last, walk::kEnterGroups | walk::kVisitGroups);
    while (c) {
        const std::uint16_t code = c->TypeCode();
        auto* group = comptype::IsGroupEffect(code) ? dynamic_cast<GroupComp*>(c) : nullptr;
        if (group && group->AllSelected()) {
            c->Select(true);
            ++masks;
            if (GraphComp** inside = ChildSlot(c)) ClosePagesInside(inside);
            c = walk.Next(true);
            continue;
        }
        // Other selected components are dropped from the selection so that the ungrouping does not
        // meet them. Codes with both bits of 0xC0 set are spared: 0xC1 keeps its selection, 0x81
        // loses it.
        if (c->IsSelected() != 0 && (code & 0xC0) != 0xC0) c->Select(false);
        c = walk.Next();
    }
    if (masks == 0) return;
    SetUndoAction(kReleaseMaskAction);
    SuspendTool();
    objects.UngroupSelected(this, objects, 1);
    ResumeTool();
}

// Works in three stages: arcs become paths, directions are made to alternate by nesting, then all
// paths are combined into the first one and the used-up ones deleted.
void TEditingView::MakeCompound() {
    SetUndoAction(kMakeCompoundAction);
    std::vector<GraphComp*> paths = SelectedPaths(objects);
    if (paths.size() < 2) return;
    for (GraphComp*& c : paths) {
        if (!comptype::IsArc(c->TypeCode())) continue;
        // The converted component takes the arc's place in the vector, so the tree works on the
        // new one. A failed conversion leaves the old entry.
        if (GraphComp* converted = objects.ConvertComp(this, c, 0)) c = converted;
    }
    {
        CompoundTree tree;
        for (GraphComp* c : paths)
            if (auto* p = dynamic_cast<PathComp*>(c)) tree.Insert(p);
        tree.SetDirections(*this);
    }

    SuspendTool();
    PathComp* target = nullptr;
    std::vector<GraphComp*> selected;
    {
        // Walked afresh because conversion may have replaced components. This list also takes in
        // selected components that are not paths, which must be deselected before the deletion.
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->IsSelected() != 0) selected.push_back(c);
    }
    for (GraphComp* c : selected) {
        auto* path = comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
        if (!path) {
            c->Select(false);
            continue;
        }
        if (!target) {
            target = path;
            // Nodes and width profile are both recorded before the first Combine alters them. The
            // target is then deselected so that DeleteSelection spares it.
            RecordUndo(undorec::kNodes, target, objects.head, objects.last);
            RecordUndo(undorec::kWidthProfile, target, objects.head, objects.last);
            target->Select(false);
            continue;
        }
        // A path the target could not take stays in the document: the
        // deletion below must not take it with the combined ones.
        const std::int32_t segments = target->SegmentCount();
        target->Combine(path, nullptr);
        // Success is read from the segment count: a target going from 1 to 2 leaves the path
        // selected for deletion, one still at 1 does not.
        if (target->SegmentCount() == segments) path->Select(false);
    }
    objects.DeleteSelection(this, 0);
    if (target) {
        target->UntagAllNodes(0);
        target->Select(true);
        target->InvalidateBounds();
        target->ComputeBounds();
        InvalidateArea(target->GetDeviceBounds(this), 0, true);
    }
    ResumeTool();
}

// Replaces each selected path of more than one segment by one path per segment; single-segment
// paths are left alone.
void TEditingView::ReleaseCompound() {
    SetUndoAction(kReleaseCompoundAction);
    std::vector<PathComp*> compounds;
    for (GraphComp* c : SelectedPaths(objects))
        if (auto* p = dynamic_cast<PathComp*>(c); p && p->SegmentCount() > 1) compounds.push_back(p);
    if (compounds.empty()) return;
    SuspendTool();
    for (PathComp* compound : compounds) {
        InvalidateArea(compound->GetDeviceBounds(this), 0, true);
        // The compound may sit in a group or layer, and its pieces must go into that same list.
        CompList owner = objects.FindOwnerList(compound, false);
        if (!owner.head) continue;
        // Each piece goes behind the previous one: compound, s0, s1, s2. Once the compound is
        // deleted, the pieces stand in its place in segment order.
        GraphComp* after = compound;
        for (std::int32_t i = 0; i < compound->SegmentCount(); ++i) {
            std::unique_ptr<PathComp> segment = compound->ExtractSegment(i);
            if (!segment) break;
            // Ownership passes from the unique_ptr to the list here.
            GraphComp* piece = segment.release();
            owner.InsertAfter(piece, after);
            piece->ComputeBounds();
            RecordUndo(undorec::kAdded, piece, objects.head, objects.last);
            InvalidateArea(piece->GetDeviceBounds(this), 0, true);
            after = piece;
        }
    }
    // Deleted last, because the compound is both the source of the segments and the place the
    // first piece is inserted after.
    for (PathComp* compound : compounds) objects.Delete(this, compound);
    ResumeTool();
}

void TEditingView::ReversePaths() {
    SetUndoAction(kReversePathAction);
    std::vector<PathComp*> paths;
    {
        EditableCompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups | walk::kFromEnd); c; c = walk.Prev())
            if (c->IsSelected() != 0 && comptype::IsPathFamily(c->TypeCode()))
                if (auto* p = dynamic_cast<PathComp*>(c)) paths.push_back(p);
    }
    for (PathComp* p : paths) {
        // The area is taken before the reversal and joined with the one after it, so the old
        // appearance is repainted even if the bounds change.
        const DeviceRect before = p->GetDeviceBounds(this);
        RecordUndo(undorec::kNodes, p, objects.head, objects.last);
        p->ReversePath(-1);
        p->InvalidateBounds();
        p->ComputeBounds();
        InvalidateArea(UnionOfAreas(before, p->GetDeviceBounds(this)), 0, true);
    }
}

void TEditingView::InvertSelection() {
    // The node tools invert the node tags of the selected paths instead.
    bool nodeMode = false;
    // Without a tool box, or with no active tool, whole components are inverted. The null test on
    // active keeps it from matching a row that has no tool.
    if (gToolBox) {
        Tool* active = gToolBox->ActiveTool();
        for (ToolRow row :
             {kAnchorTool, kNodeSelection, kConvertNode, kAddNode, kSplitPath, kDeleteNode, kChangeStartPt})
            nodeMode = nodeMode || (active && active == gToolBox->RowTool(row));
    }
    SuspendTool();
    // The flag is true for inverting components and false for node tags.
    objects.InvertSelection(this, !nodeMode);
    ResumeTool();
}

void TEditingView::Unstructure() {
    SetUndoAction(kUnstructureAction);
    SuspendTool();
    objects.Unstructure(this);
    ResumeTool();
}
