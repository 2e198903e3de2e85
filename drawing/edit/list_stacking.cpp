// Stacking order and layer moves: the arrange commands relink components
// within their chains (the first component of a chain is drawn first, at the
// bottom) and move the selection across layers. Each move is recorded for
// undo before the component is unlinked.
#include <vector>

#include "drawing/edit/list_edit.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "strokes/seams.h"

using listedit::Invalidate;
using listedit::Record;

namespace {

// Partly selected groups and every layer are worked on inside; what answers
// 1 moves whole.
bool Entered(GraphComp* c) { return comptype::IsLayer(c->TypeCode()) || c->IsSelected() == 2; }

CompList ChildList(GraphComp* c) { return CompList(ChildSlot(c)); }

bool Overlap(const GraphComp* t, const GraphComp* c) {
    const FloatBounds& a = t->bounds;
    const FloatBounds& b = c->bounds;
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool IsClip(const GraphComp* c) { return c->attr.FillKind() == GraphAttr::kFillClip; }

}  // namespace

namespace {

void Unlink(CompList& list, GraphComp* c) {
    if (c->prev)
        c->prev->next = c->next;
    else
        *list.head = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        list.last = c->prev;
    c->next = c->prev = nullptr;
}

// Puts c directly before t (first when t is nil).
void InsertBefore(CompList& list, GraphComp* c, GraphComp* t) {
    if (!t) {
        list.Prepend(c);
        return;
    }
    list.InsertAfter(c, t->prev);
}

}  // namespace

namespace {

// Up One (up) and Down One: the components answering 1 are collected in the
// direction of the move (entered ones are worked on on the way), each one's
// target is the first component beyond it whose bounds overlap its own, all
// found before anything moves, and then each moves past its target.
void StepSelection(CompList& list, ViewTransform* view, const CompList& root, bool up) {
    if (!list.head) return;
    auto beyond = [up](GraphComp* c) { return up ? c->next : c->prev; };
    std::vector<GraphComp*> moving;
    for (GraphComp* c = up ? list.First() : list.last; c; c = beyond(c)) {
        if (Entered(c)) {
            CompList children = ChildList(c);
            if (children.head) StepSelection(children, view, root, up);
        } else if (c->IsSelected() == 1) {
            moving.push_back(c);
        }
    }
    std::vector<GraphComp*> targets;
    for (GraphComp* c : moving) {
        GraphComp* t = beyond(c);
        while (t && !Overlap(t, c)) t = beyond(t);
        targets.push_back(t);
    }
    for (std::size_t i = 0; i < moving.size(); ++i) {
        if (up)
            list.MoveAbove(moving[i], targets[i], view, root);
        else
            list.MoveBelow(moving[i], targets[i], view, root);
    }
}

}  // namespace

void CompList::UpOne(ViewTransform* view, const CompList& root) { StepSelection(*this, view, root, true); }

void CompList::DownOne(ViewTransform* view, const CompList& root) { StepSelection(*this, view, root, false); }

void CompList::MoveAbove(GraphComp* c, GraphComp* t, ViewTransform* view, const CompList& root) {
    if (!c || (!t && c == last)) return;
    Record(view, undokind::kPlace, c, root);
    Unlink(*this, c);
    if (t) {
        InsertAfter(c, t);
        Invalidate(view, t);
    } else {
        Append(c);
    }
    Invalidate(view, c);
}

void CompList::MoveBelow(GraphComp* c, GraphComp* t, ViewTransform* view, const CompList& root) {
    if (!c || (!t && c == First())) return;
    Record(view, undokind::kPlace, c, root);
    Unlink(*this, c);
    if (t) {
        InsertBefore(*this, c, t);
        Invalidate(view, t);
    } else {
        Prepend(c);
    }
    Invalidate(view, c);
}

namespace {

// To Front (front) and To Back: the selected components go to that end of
// their chain by moving the others past them, each set keeping its order.
// The walk runs from the far end towards the edge (the lowest selected
// component for To Front, the highest for To Back); each other component
// moves next to the anchor and becomes it. A clip that moves, or a selected
// one that another moved past, redraws what it clips.
void BringSelection(CompList& list, ViewTransform* view, const CompList& root, bool front) {
    auto toward = [front](GraphComp* c) { return front ? c->prev : c->next; };
    auto start = [&] { return front ? list.last : list.First(); };
    GraphComp* edge = nullptr;
    for (GraphComp* c = start(); c; c = toward(c)) {
        if (Entered(c)) {
            CompList children = ChildList(c);
            if (children.head) BringSelection(children, view, root, front);
        } else if (c->IsSelected() == 1) {
            edge = c;
        }
    }
    if (!edge) return;
    bool clip = IsClip(edge);
    bool moved = false;
    GraphComp* anchor = edge;
    GraphComp* c = start();
    while (c && c != edge) {
        GraphComp* following = toward(c);
        if (c->IsSelected() == 1) {
            if (moved) Invalidate(view, c);
            if (IsClip(c) && !clip)
                for (GraphComp* x = edge; x && x != anchor; x = toward(x)) Invalidate(view, x);
        } else {
            Record(view, undokind::kPlace, c, root);
            moved = true;
            if (IsClip(c)) clip = true;
            if (clip) Invalidate(view, c);
            Unlink(list, c);
            if (front)
                InsertBefore(list, c, anchor);
            else
                list.InsertAfter(c, anchor);
            anchor = c;
        }
        c = following;
    }
    if (moved) Invalidate(view, edge);
}

}  // namespace

void CompList::ToFront(ViewTransform* view, const CompList& root) { BringSelection(*this, view, root, true); }

void CompList::ToBack(ViewTransform* view, const CompList& root) { BringSelection(*this, view, root, false); }

namespace {

// The layer among the top-level components (looked up from the last one).
GraphComp* FindLayer(const CompList& list, GraphComp* layer) {
    if (!layer) return nullptr;
    for (GraphComp* c = list.last; c; c = c->prev)
        if (c == layer) return comptype::IsLayer(c->TypeCode()) ? c : nullptr;
    return nullptr;
}

enum class LayerMove { kUpOne, kDownOne, kToTop, kToBack };

bool MoveLayer(CompList& list, ViewTransform* view, GraphComp* layer, LayerMove move) {
    GraphComp* l = FindLayer(list, layer);
    if (!l) return false;
    GraphComp* after = nullptr;  // the new predecessor
    switch (move) {
    case LayerMove::kUpOne:
        if (!l->next) return false;
        after = l->next;
        break;
    case LayerMove::kDownOne:
        if (!l->prev) return false;
        after = l->prev->prev;
        break;
    case LayerMove::kToTop:
        if (l == list.last) return false;
        after = list.last;
        break;
    case LayerMove::kToBack:
        if (l == list.First()) return false;
        after = nullptr;
        break;
    }
    Record(view, undokind::kPlace, l, list);
    Unlink(list, l);
    list.InsertAfter(l, after);
    l->ComputeBounds();
    Invalidate(view, l);
    return true;
}

}  // namespace

bool CompList::LayerUpOne(ViewTransform* view, GraphComp* layer) { return MoveLayer(*this, view, layer, LayerMove::kUpOne); }
bool CompList::LayerDownOne(ViewTransform* view, GraphComp* layer) {
    return MoveLayer(*this, view, layer, LayerMove::kDownOne);
}
bool CompList::LayerToTop(ViewTransform* view, GraphComp* layer) { return MoveLayer(*this, view, layer, LayerMove::kToTop); }
bool CompList::LayerToBack(ViewTransform* view, GraphComp* layer) {
    return MoveLayer(*this, view, layer, LayerMove::kToBack);
}

bool CompList::MoveSelectionToLayer(ViewTransform* view, GraphComp* target) {
    auto* layer = dynamic_cast<Layer*>(target);
    if (layer && (!layer->visible || !layer->editable)) {
        AlertMsg("Cannot move to a locked layer");
        return false;
    }
    GraphComp* t = FindLayer(*this, target);
    if (!t) return false;
    // The source layers are pruned against the document list, the root of
    // every step of the command.
    auto gather = [&](GraphComp* source, bool append) {
        if (!comptype::IsLayer(source->TypeCode()) || source->IsSelected() == 0) return;
        CompList children = ChildList(source);
        children.MoveSelectionInto(view, t, append);
        children.PruneGroups(view, this);
    };
    for (GraphComp* c = t->next; c; c = c->next) gather(c, true);
    for (GraphComp* c = t->prev; c; c = c->prev) gather(c, false);
    return true;
}

bool CompList::MoveSelectionInto(ViewTransform* view, GraphComp* target, bool append) {
    if (!view || !target || !head || !*head || !comptype::IsLayer(target->TypeCode())) return false;
    GraphComp** targetChildren = ChildSlot(target);
    if (!targetChildren) return false;
    const CompList root = seam::DocumentObjects(view);
    GraphComp* c = append ? First() : last;
    while (c) {
        GraphComp* following = append ? c->next : c->prev;
        if (Entered(c)) {
            CompList children = ChildList(c);
            if (children.head) children.MoveSelectionInto(view, target, append);
        } else if (c->IsSelected() == 1) {
            Record(view, undokind::kPlace, c, root);
            if (RmObj(c)) {
                Invalidate(view, c);
                CompList into(targetChildren);
                if (append)
                    into.Append(c);
                else
                    into.Prepend(c);
            }
        }
        c = following;
    }
    return true;
}
