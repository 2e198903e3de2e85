// Deleting and replacing components: what leaves a tree, what becomes of the
// dependents of a master that leaves, and the groups a removal leaves empty
// or with one component.
#include <vector>

#include "drawing/edit/list_edit.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_hit.h"
#include "drawing/seams.h"
#include "drawing/text/text_comp.h"

namespace listedit {

void Invalidate(ViewTransform* view, GraphComp* c) {
    if (view && c) seam::InvalidateArea(view, c->GetDeviceBounds(view), true);
}

void Record(ViewTransform* view, std::int16_t kind, GraphComp* c, const CompList& root) {
    seam::RecordUndo(view, kind, c, root.head, root.last);
}

void SpliceInPlace(CompList& list, GraphComp* old, GraphComp* first, GraphComp* last) {
    first->prev = old->prev;
    last->next = old->next;
    if (old->prev)
        old->prev->next = first;
    else
        *list.head = first;
    if (old->next)
        old->next->prev = last;
    else
        list.last = last;
}

bool IsTextBeingEdited(const GraphComp* c) {
    return c && comptype::IsText(c->TypeCode()) && seam::TextBeingEdited() == c;
}

}  // namespace listedit

using listedit::Invalidate;
using listedit::Record;

namespace {

// The dependents of a master in chain order.
std::vector<GraphComp*> DependentsOf(const GraphComp* master) {
    std::vector<GraphComp*> out;
    for (GraphComp* d = master->firstDependent; d; d = d->NextDependent()) {
        // A chain that comes back on itself would never end.
        for (GraphComp* seen : out)
            if (seen == d) return out;
        out.push_back(d);
    }
    return out;
}

// Records and sets a dependent's next link when it changes.
void LinkNext(ViewTransform* view, const CompList& root, GraphComp* d, GraphComp* next) {
    if (d->NextDependent() == next) return;
    Record(view, undokind::kNextDependent, d, root);
    if (!d->SetNextDependent(next)) AlertMsg("not a dependent object?");
}

// A text that lost its path stays where it was drawn: its origin moves to
// the lower-left corner of its former bounds and it is laid out as free text.
void SetTextFree(ViewTransform* view, const CompList& root, TextComp* text) {
    Record(view, undokind::kTextMaster, text, root);
    Invalidate(view, text);
    text->SetMaster(nullptr);
    LinkNext(view, root, text, nullptr);
    FloatPoint min;
    FloatPoint max;
    text->GetBounds(min, max, 0);
    const FloatPoint origin = TransformPoint(text->transform, FloatPoint{0.0f, 0.0f});
    TransformHandle shift;
    shift.Translate(min.x - origin.x, min.y - origin.y);
    // The whole text too: its layout (flags, positions) changes with it.
    Record(view, undokind::kNodes, text, root);
    Record(view, undokind::kState, text, root);
    text->Transform(shift, view, 0);
    Invalidate(view, text);
    std::int32_t first = 0;
    std::int32_t last = text->Count() - 1;
    text->Layout(first, last);
    text->ComputeBounds();
    Invalidate(view, text);
}

// Whether the component stands in the tree of the list.
bool InTree(const CompList& list, GraphComp* c) { return list.FindOwnerList(c, false).head != nullptr; }

}  // namespace

void CompList::Delete(ViewTransform* view, GraphComp* c) {
    if (!view || !c || listedit::IsTextBeingEdited(c)) return;
    Invalidate(view, c);
    // Everything inside a removed group leaves the tree too: its dependents
    // and masters are seen to as the component's own are.
    std::vector<GraphComp*> inside{c};
    if (comptype::IsGroupFamily(c->TypeCode()) || comptype::IsText(c->TypeCode())) {
        CompIter it;
        GraphComp** children = ChildSlot(c);
        for (GraphComp* x = children ? it.First(*children, walk::kEnterGroups | walk::kVisitGroups) : nullptr; x;
             x = it.Next())
            inside.push_back(x);
    }
    for (GraphComp* x : inside) DetachFromMaster(view, x);
    Record(view, undokind::kRemoved, c, *this);
    if (!RmObj(c)) return;
    for (GraphComp* x : inside) DetachDependents(view, x);
    Invalidate(view, c);
    PruneGroups(view, nullptr);
}

void CompList::DeleteSelection(ViewTransform* view, int mode) {
    int redraw = 0;
    CompIter it;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        if (redraw == 1) {
            Invalidate(view, c);
            redraw = 2;
        }
        if (c->IsSelected() == 0) continue;
        bool whole = (mode & 2) == 0;
        if (comptype::IsPathFamily(c->TypeCode()) && c->tagCount > 0) {
            Invalidate(view, c);
            if ((mode & 3) == 0) {
                whole = true;
            } else if (c->CountTaggableNodes() <= c->tagCount + 1) {
                whole = true;
            } else {
                Record(view, undokind::kNodes, c, *this);
                PathHit none;
                none.t = -1.0;
                // A refused node deletion changes nothing (the node
                // operations' contract), so the path simply stays; undoing
                // the view's last action here would also undo the removals
                // this walk has already made.
                if (c->NodeOp(nodeop::kDelete, &none, -98765.875f, -98765.875f, nullptr, false) == 0) continue;
                auto* path = dynamic_cast<PathComp*>(c);
                if (path && path->SegmentCount() >= 1 && path->NodeCount() >= 3) {
                    c->ComputeBounds();
                    Invalidate(view, c);
                    c->UpdateDependents(view, 2);
                    continue;
                }
                whole = true;
            }
        } else if (listedit::IsTextBeingEdited(c)) {
            continue;
        }
        if (!whole) continue;
        DetachFromMaster(view, c);
        Record(view, undokind::kRemoved, c, *this);
        // The walk goes on through the removed component's own next link,
        // which the unlink leaves as it was.
        if (!RmObj(c)) continue;
        DetachDependents(view, c);
        if (redraw == 0) {
            Invalidate(view, c);
            if (c->attr.FillKind() == GraphAttr::kFillClip) redraw = 1;
        }
    }
    it.Release();
    PruneGroups(view, nullptr);
}

bool CompList::DetachFromMaster(ViewTransform* view, GraphComp* d) {
    GraphComp* m = d ? d->GetMaster() : nullptr;
    if (!m) return false;
    GraphComp* n = d->NextDependent();
    if (m->firstDependent == d) {
        Record(view, undokind::kFirstDependent, m, *this);
        m->firstDependent = n;
        return true;
    }
    for (GraphComp* p : DependentsOf(m)) {
        if (p->NextDependent() != d) continue;
        Record(view, undokind::kNextDependent, p, *this);
        if (!p->SetNextDependent(n)) AlertMsg("(del)panic: not a dependent object!");
        return true;
    }
    AlertMsg("???");
    return true;
}

int CompList::DetachDependents(ViewTransform* view, GraphComp* c) {
    // Whenever a master leaves the tree every dependent is set free or
    // re-homed, selected or not: a dependent left pointing at it would name
    // a component only the undo history holds. The selection only decides
    // which clone keeps the master's look (the keeper: the first clone that
    // is not selected).
    if (!c || !c->firstDependent) return 0;
    const std::vector<GraphComp*> chain = DependentsOf(c);
    GraphComp* keeper = nullptr;
    for (GraphComp* d : chain)
        if (comptype::IsClone(d->TypeCode()) && d->IsSelected() == 0 && InTree(*this, d)) {
            keeper = d;
            break;
        }
    Record(view, undokind::kFirstDependent, c, *this);
    c->firstDependent = nullptr;

    GraphComp* copy = nullptr;
    if (keeper) {
        std::unique_ptr<GraphComp> made = c->Duplicate(0.0);
        if (made) {
            copy = made.release();
            // The copy stands where the unselected keeper stood.
            copy->Select(false);
            copy->transform.CopyFrom(keeper->transform);
            copy->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
            copy->firstDependent = nullptr;
            Record(view, undokind::kRemoved, keeper, *this);
            if (ReplObj(keeper, copy)) {
                Record(view, undokind::kInserted, copy, *this);
            } else {
                delete copy;
                copy = nullptr;
            }
        }
    }

    // The clones that follow the copy, in their former order.
    std::vector<GraphComp*> rehomed;
    bool afterKeeper = false;
    for (GraphComp* d : chain) {
        const std::uint16_t code = d->TypeCode();
        if (d == keeper) {
            afterKeeper = true;
            continue;
        }
        if (code == comptype::kText) {
            if (auto* text = dynamic_cast<TextComp*>(d)) SetTextFree(view, *this, text);
            continue;
        }
        if (!comptype::IsClone(code)) {
            AlertMsg("panic..");
            continue;
        }
        if (copy && afterKeeper && d->IsSelected() == 0) {
            rehomed.push_back(d);
            continue;
        }
        Record(view, undokind::kCloneMaster, d, *this);
        d->SetMaster(nullptr);
        LinkNext(view, *this, d, nullptr);
    }
    if (!copy) return 1;
    for (std::size_t i = 0; i < rehomed.size(); ++i) {
        GraphComp* d = rehomed[i];
        Record(view, undokind::kCloneMaster, d, *this);
        d->SetMaster(copy);
        LinkNext(view, *this, d, i + 1 < rehomed.size() ? rehomed[i + 1] : nullptr);
    }
    copy->firstDependent = rehomed.empty() ? nullptr : rehomed.front();
    return 2;
}

void CompList::PruneGroups(ViewTransform* view, const CompList* rootList) {
    const CompList& root = rootList ? *rootList : *this;
    GraphComp* g = First();
    while (g) {
        GraphComp* following = g->next;
        const std::uint16_t code = g->TypeCode();
        auto* group = comptype::IsGroupFamily(code) ? dynamic_cast<GroupComp*>(g) : nullptr;
        if (!group) {
            g = following;
            continue;
        }
        const bool layer = comptype::IsLayer(code);
        if (layer || group->firstChild) {
            CompList children(&group->firstChild);
            children.PruneGroups(view, &root);
        }
        if (layer) {
            g = following;
            continue;
        }
        GraphComp* k = group->firstChild;
        if (!k) {
            Record(view, undokind::kRemoved, g, root);
            RmObj(g);
        } else if (!k->next) {
            Record(view, undokind::kDissolved, g, root);
            listedit::SpliceInPlace(*this, g, k, k);
            Record(view, undokind::kForGroup, k, root);
        }
        g = following;
    }
}

bool CompList::Replace(ViewTransform* view, GraphComp* old, GraphComp* newComp) {
    if (!view || !old || !newComp) return false;
    InsertAfter(newComp, old);
    Invalidate(view, newComp);
    Record(view, undokind::kInserted, newComp, *this);
    Delete(view, old);
    return true;
}

void CompList::DestroySelected() {
    if (!head) return;
    GraphComp* c = *head;
    GraphComp* kept = nullptr;
    while (c) {
        GraphComp* following = c->next;
        if (c->IsSelected() != 0) {
            if (c->prev)
                c->prev->next = following;
            else
                *head = following;
            if (following) following->prev = c->prev;
            delete c;
        } else {
            kept = c;
        }
        c = following;
    }
    last = kept;
}

bool CompList::IndexOf(GraphComp* c, std::int32_t& position) const {
    position = 0;
    CompListIter it;
    for (GraphComp* x = it.First(head, last, walk::kEnterGroups | walk::kVisitGroups); x; x = it.Next()) {
        if (x == c) return true;
        ++position;
    }
    return false;
}

GraphComp* CompList::ComponentAt(std::int32_t& position) const {
    std::int32_t n = 0;
    CompListIter it;
    for (GraphComp* x = it.First(head, last, walk::kEnterGroups | walk::kVisitGroups); x; x = it.Next()) {
        if (n == position) return x;
        ++n;
    }
    position = n;
    return nullptr;
}
