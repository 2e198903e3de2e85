// Duplicating, cloning and transforming the selection. Copies and clones are
// placed with the duplicate transform of the application's options; the
// work link of each source holds its copy while a duplication runs, so that
// dependents copied with their masters follow the masters' copies.
#include <vector>

#include "drawing/edit/list_edit.h"
#include "drawing/model/clone.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "drawing/seams.h"
#include "drawing/text/text_comp.h"
#include "render/seams.h"
#include "strokes/seams.h"

using listedit::Invalidate;
using listedit::Record;

namespace {

// Puts copies or clones of the selected components into their chains and transforms the selection.
// DuplicateSelected works in two passes: the first makes the copies and notes each in its source's
// workLink, the second hooks dependent copies to the masters found through those links. MakeClones
// walks the same way but makes components that refer to a master. Both start at depth 0 and call
// themselves for layers and partly selected groups, while TransformSelected gathers the selection
// before it changes anything. Undo steps are recorded against the root list, before a link or
// shape changes and after an insertion.
bool OptionOn(const char* key) { return seam::AppOptionLong(key) != 0; }

// Holds a group's first-child field at nil (so that the group copies
// without its children) and puts the children back on every way out.
class ChildrenAside {
public:
    explicit ChildrenAside(GroupComp& group) : group_(group), children_(group.firstChild) { group.firstChild = nullptr; }
    ~ChildrenAside() { group_.firstChild = children_; }
    // A second holder would write the saved children back again, over whatever the group had been
    // given since.
    ChildrenAside(const ChildrenAside&) = delete;
    ChildrenAside& operator=(const ChildrenAside&) = delete;

private:
    GroupComp& group_;
    GraphComp* children_;
};

// A copy of a dependent whose master is not copied with it: an independent
// converted copy (a text becomes a group of its glyphs as paths).
std::unique_ptr<GraphComp> ConvertedCopy(const GraphComp& c) {
    // Text is tested first because it converts to a group, whose glyphs the caller must then
    // transform one by one.
    if (auto* text = dynamic_cast<const TextComp*>(&c)) return text->ConvertToGroup();
    return c.CvtPathComp();
}

// The copy of a dependent copied with its master, linked later.
std::unique_ptr<GraphComp> DependentCopy(const GraphComp& c, GraphComp* master) {
    if (comptype::IsText(c.TypeCode())) return c.Duplicate(0.0);
    auto clone = std::make_unique<Clone>(nullptr);
    clone->attr.Assign(c.attr);
    // Set after Assign, so the copy carries the clone type code whatever code the source's
    // attributes held.
    clone->attr.typeCode = comptype::kClone;
    clone->SetMaster(master);
    clone->transform.CopyFrom(c.transform);
    clone->Select(true);
    return clone;
}

// Walks the master's dependents from firstDependent on and compares addresses; a master without
// dependents answers false.
bool InChainOf(const GraphComp* master, const GraphComp* d) {
    for (const GraphComp* x = master->firstDependent; x; x = x->NextDependent())
        if (x == d) return true;
    return false;
}

// The counter is 16 bits wide and wraps: after 65535 the next id handed out is 0.
void TakeNextId(GraphComp& c) {
    c.id = gNextCompId;
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
}

}  // namespace

// Answers whether at least one copy was made here or in an entered layer or group. Without a
// destination each copy goes directly after its source; with one, the copies are appended there
// and the source chain keeps its order and selection.
bool CompList::DuplicateSelected(ViewTransform* view, const CompList& root, std::int32_t depth,
                                 CompList* destination) {
    if (!head) return false;
    const TransformHandle& offset = seam::DuplicateTransform();
    if (depth == 0) {
        CompListIter it;
        // A workLink left from an earlier run would pass for a copy made in this one, and
        // dependents would be hooked to it.
        for (GraphComp* c = it.First(head, last, walk::kEnterGroups | walk::kVisitGroups); c; c = it.Next())
            c->workLink = nullptr;
        for (GraphComp* c = First(); c; c = c->next)
            if (IsHiddenOrLockedLayer(c)) c->Select(false);
    }
    bool copied = false;
    GraphComp* c = First();
    while (c) {
        if (IsHiddenOrLockedLayer(c)) {
            c = c->next;
            continue;
        }
        const int selected = c->IsSelected();
        const std::uint16_t code = c->TypeCode();
        // A layer or a partly selected group (2) is not copied itself. Its selected children are,
        // beside their sources or, with a destination, straight into that one chain.
        if (selected == 2 || comptype::IsLayer(code)) {
            CompList children(ChildSlot(c));
            if (children.head && children.DuplicateSelected(view, root, depth + 1, destination)) copied = true;
            c = c->next;
            continue;
        }
        if (selected != 1) {
            c = c->next;
            continue;
        }
        std::unique_ptr<GraphComp> made;
        auto* group = comptype::IsGroupFamily(code) ? dynamic_cast<GroupComp*>(c) : nullptr;
        if (group) {
            {
                // The block ends before the children are copied below: that step reads
                // group->firstChild, which is nil while the holder lives.
                ChildrenAside aside(*group);
                made = c->Duplicate(0.0);
            }
            auto* copyGroup = dynamic_cast<GroupComp*>(made.get());
            if (copyGroup) {
                c->workLink = made.get();
                CompList children(&group->firstChild);
                CompList into(&copyGroup->firstChild);
                // Runs as a duplication of its own at depth 0, so masters and dependents within
                // the group are linked among their copies. The offset reaches the group's copy
                // through these children, which is why it is not applied to the group here. The
                // nil view leaves out redrawing of the parts and the move to the top.
                children.DuplicateSelected(nullptr, children, 0, &into);
            }
        } else if (GraphComp* master = c->GetMaster()) {
            const bool masterHere = FindOwnerList(master, true).head != nullptr;
            // A master already copied may have lost its selection, so its workLink is tested as
            // well. One standing later in the chain has no workLink yet but is still selected, and
            // that also counts as copied together.
            if (!masterHere || (!master->workLink && master->IsSelected() == 0))
                made = ConvertedCopy(*c);
            else
                made = DependentCopy(*c, master);
            if (made) {
                c->workLink = made.get();
                made->Select(true);
                // A text turned into a group of paths takes the offset glyph by glyph; the other
                // copies take it in their own transform.
                if (comptype::IsGroupFamily(made->TypeCode()) && comptype::IsText(code)) {
                    GraphComp** glyphs = ChildSlot(made.get());
                    for (GraphComp* k = glyphs ? *glyphs : nullptr; k; k = k->next) k->Transform(offset, view, 0);
                } else {
                    made->transform.Concat(offset);
                    if (OptionOn("TransformPatterns")) made->ConcatBaseTransform(offset);
                }
            }
        } else {
            made = c->Duplicate(0.0);
            if (made) {
                c->workLink = made.get();
                made->Select(true);
                made->transform.Concat(offset);
                if (OptionOn("TransformPatterns")) made->ConcatBaseTransform(offset);
            }
        }
        if (!made) {
            c = c->next;
            continue;
        }
        GraphComp* copy = made.release();
        // Moves the selection from source to copy. The second pass relies on this to tell copies
        // from sources when both stand in the same chain.
        if (!destination) c->Select(false);
        TakeNextId(*copy);
        // The copy starts with an empty chain, which the second pass fills; a head taken over from
        // the source would name the source's dependents.
        copy->firstDependent = nullptr;
        copied = true;
        if (!destination) {
            InsertAfter(copy, c);
            if (view) {
                seam::InvalidateArea(view, c->GetDeviceBounds(view), false);
                Record(view, undokind::kInserted, copy, root);
            }
            // Steps over the new copy, which would otherwise be met as the next source.
            c = copy->next;
        } else {
            destination->Append(copy);
            c = c->next;
        }
    }

    // The copies of dependents follow the copies of their masters.
    CompList* relink = destination ? (depth == 0 ? destination : nullptr) : this;
    // Runs after the whole chain is copied, so a master standing above its dependent has its
    // workLink by now. Nested levels share one destination, so that chain is walked once, at depth
    // 0.
    for (GraphComp* p = relink ? relink->First() : nullptr; p; p = p->next) {
        GraphComp* m = p->GetMaster();
        // Only the copies, which no chain holds yet, are linked.
        if (p->IsSelected() == 0 || !m || InChainOf(m, p)) continue;
        GraphComp* target = m->workLink ? m->workLink : m;
        // A master that was not copied gains a dependent, so its old link is recorded first. A
        // copied master needs no such step, since undoing its insertion takes it out.
        if (target == m) Record(view, undokind::kFirstDependent, m, root);
        // The copy goes in at the head, so the old head must be read before it is replaced:
        // linking P1 and then P2 to an empty chain gives P2, P1.
        p->SetNextDependent(target->firstDependent);
        target->firstDependent = p;
        p->SetMaster(target);
        if (!destination && view && !comptype::IsGroupFamily(p->TypeCode())) Invalidate(view, p);
    }
    // The view test also keeps out the nested runs for whole groups, which are at depth 0 too but
    // have no view.
    if (view && depth == 0 && copied && OptionOn("DuplicateToTop")) ToFront(view, root);
    return copied;
}

// Answers whether a clone was made at this level or below. Each clone goes directly after its
// source and takes over the selection.
bool CompList::MakeClones(ViewTransform* view, const CompList& root, std::int32_t depth) {
    if (!head) return false;
    const TransformHandle& offset = seam::DuplicateTransform();
    bool cloned = false;
    GraphComp* c = First();
    while (c) {
        const std::uint16_t code = c->TypeCode();
        const int selected = c->IsSelected();
        if (selected == 2 || comptype::IsLayer(code)) {
            CompList children(ChildSlot(c));
            if (children.head && children.MakeClones(view, root, depth + 1)) cloned = true;
            c = c->next;
            continue;
        }
        if (selected != 1) {
            c = c->next;
            continue;
        }
        c->Select(false);
        GraphComp* clone = nullptr;
        auto* group = comptype::IsGroupFamily(code) ? dynamic_cast<GroupComp*>(c) : nullptr;
        if (group) {
            // Every clone made inside heads its master's chain: each master's
            // link is recorded first, so undo leaves no chain naming a clone
            // that left the tree.
            CompIter leaves;
            for (GraphComp* x = leaves.First(group->firstChild, walk::kEnterGroups); x; x = leaves.Next()) {
                // For a clone inside the group the link at stake is that of its master, so that
                // one is recorded instead.
                GraphComp* master = comptype::IsClone(x->TypeCode()) ? x->GetMaster() : x;
                if (master) Record(view, undokind::kFirstDependent, master, root);
            }
            leaves.Release();
            clone = group->MakeCloneGroup().release();
            CompIter inside;
            GraphComp** children = ChildSlot(clone);
            // The offset is applied to the components inside the new group, nested groups
            // included, and not to the group itself.
            for (GraphComp* x = children ? inside.First(*children, walk::kEnterGroups) : nullptr; x; x = inside.Next())
                x->Transform(offset, view, 0);
        } else if (comptype::IsPathFamily(code)) {
            // Recorded before the constructor runs, because the new clone becomes the head of c's
            // dependents.
            Record(view, undokind::kFirstDependent, c, root);
            clone = new Clone(c);
            clone->Transform(offset, view, 0);
        } else {
            c = c->next;
            continue;
        }
        clone->Select(true);
        TakeNextId(*clone);
        InsertAfter(clone, c);
        if (view) {
            DeviceRect area = clone->GetDeviceBounds(view);
            const DeviceRect source = c->GetDeviceBounds(view);
            // Redraws the smallest rectangle around both: a source from 10 to 50 and a clone from
            // 30 to 70 give 10 to 70.
            area.left = std::min(area.left, source.left);
            area.top = std::min(area.top, source.top);
            area.right = std::max(area.right, source.right);
            area.bottom = std::max(area.bottom, source.bottom);
            seam::InvalidateArea(view, area, true);
        }
        Record(view, undokind::kInserted, clone, root);
        cloned = true;
        // Continues after the clone, which is selected now and would be cloned in turn.
        c = clone->next;
    }
    if (view && depth == 0 && cloned && OptionOn("DuplicateToTop")) ToFront(view, root);
    return cloned;
}

void CloneSelection(ViewTransform* view) {
    seam::SetUndoAction(view, 22);
    seam::SuspendTool(view);
    CompList objects = seam::DocumentObjects(view);
    // The document list serves both as the list walked and as the root for the undo steps.
    objects.MakeClones(view, objects, 0);
    seam::ResumeTool(view);
}

namespace {

// The outermost group that encloses c below the list (below a layer when
// the list holds layers), nil when c is not inside one.
GraphComp* OutermostGroup(const CompList& list, GraphComp* c) {
    for (GraphComp* top = list.First(); top; top = top->next) {
        if (top == c) return nullptr;
        if (!comptype::IsGroupFamily(top->TypeCode())) continue;
        CompList inside(ChildSlot(top));
        if (!inside.FindOwnerList(c, false).head) continue;
        // A group directly in the list is the answer; a layer is searched one level further. For a
        // layer holding A, A holding B and B holding c, the result is A.
        if (!comptype::IsLayer(top->TypeCode())) return top;
        for (GraphComp* second = inside.First(); second; second = second->next) {
            if (second == c) return nullptr;
            if (!comptype::IsGroupFamily(second->TypeCode())) continue;
            if (CompList(ChildSlot(second)).FindOwnerList(c, false).head) return second;
        }
        return nullptr;
    }
    return nullptr;
}

void AfterTransform(GraphComp* c, std::uint32_t flags) {
    // Bit 1 selects the component's own InvalidateBounds over merely clearing its valid flag; both
    // come before the bounds are computed anew.
    if (flags & 1)
        c->InvalidateBounds();
    else
        c->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
    c->ComputeBounds();
}

}  // namespace

// Answers how many components were transformed whole. Node transforms and texts moved along with
// their path are not counted: two whole paths and one with tagged nodes give 2.
std::int32_t CompList::TransformSelected(ViewTransform* view, const TransformHandle& t, std::uint32_t flags) {
    SelectTextPaths(view, false);
    // Collected up front, so the walk is over before shapes, bounds and dependents change.
    std::vector<GraphComp*> selected;
    {
        CompIter it;
        for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next())
            if (c->IsSelected() != 0) selected.push_back(c);
    }
    std::int32_t count = 0;
    const bool nodeMode = view && seam::ViewEditMode(view) == 1;
    for (GraphComp* c : selected) {
        const std::uint16_t code = c->TypeCode();
        // Bit 2 leaves out components that have tagged nodes.
        if ((flags & 2) && c->tagCount > 0) continue;
        // A text along a path follows its path.
        if (comptype::IsText(code) && c->GetMaster()) continue;
        Invalidate(view, c);
        auto* path = comptype::IsPathFamily(code) ? dynamic_cast<PathComp*>(c) : nullptr;
        if (!path) {
            Record(view, undokind::kState, c, *this);
            c->Transform(t, view, 0);
            AfterTransform(c, flags);
            ++count;
            c->UpdateDependents(view, 1);
        } else if (c->tagCount > 0 || nodeMode) {
            Record(view, undokind::kNodeTransform, c, *this);
            // Read before tagging, which changes tagCount. In node mode a path without tags has
            // all its nodes tagged for the operation and untagged afterwards; tags that were there
            // before stay.
            const bool tagHere = c->tagCount == 0;
            if (tagHere) c->TagAllNodes(0);
            PathHit none;
            path->NodeOpInView(nodeop::kMapTagged, &none, &t, false);
            if (tagHere) c->UntagAllNodes(0);
            c->UpdateDependents(view, 2);
        } else {
            Record(view, undokind::kState, c, *this);
            c->Transform(t, view, 0);
            AfterTransform(c, flags);
            ++count;
            for (GraphComp* d = c->firstDependent; d; d = d->NextDependent()) {
                auto* text = dynamic_cast<TextComp*>(d);
                // A selected text was passed over in the main loop and gets the same transform
                // here, with its own undo step; an unselected one is laid along the changed path
                // again.
                if (text && d->IsSelected() != 0) {
                    Invalidate(view, d);
                    Record(view, undokind::kState, d, *this);
                    d->Transform(t, view, 0);
                    AfterTransform(d, flags);
                    d->UpdateDependents(view, 1);
                    Invalidate(view, d);
                } else if (text) {
                    text->FollowPath(view, 1);
                }
                // A clone reads its master whenever it is drawn: a whole
                // transform of the master leaves it nothing to do.
            }
        }
        Invalidate(view, c);
        // The enclosing group is not in the collected list, so its bounds are marked stale here.
        if (GraphComp* outer = OutermostGroup(*this, c))
            outer->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
    }
    return count;
}
