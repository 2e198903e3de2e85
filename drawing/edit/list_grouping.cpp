// Grouping, masks and ungrouping: selected siblings gathered into a new
// group or group effect at the top of their chain, and selected groups
// dissolved into their components in place.
#include <algorithm>
#include <vector>

#include "drawing/edit/list_edit.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"

using listedit::Invalidate;
using listedit::Record;

namespace {

bool Gatherable(const GraphComp* c) { return !comptype::IsPatternClass(c->TypeCode()); }

// The members' chain of a Group or Make Mask and the components that move
// from it, in chain order; nil chain when there is nothing to gather (an
// alert was shown when the members lie in different chains).
struct Members {
    CompList chain;
    std::vector<GraphComp*> moving;
};

Members GatherMembers(CompList& list) {
    Members out;
    GraphComp* first = nullptr;
    int count = 0;
    CompListIter it;
    GraphComp* c = it.First(list.head, list.last, walk::kEnterGroups | walk::kVisitGroups);
    while (c) {
        const bool member = c->IsSelected() == 1 && Gatherable(c);
        if (member) {
            // Members share a parent exactly when they share a chain.
            CompList owner = list.FindOwnerList(c, false);
            if (!first) {
                first = c;
                out.chain = owner.head == list.head ? list : owner;  // the list's own last
            } else if (owner.head != out.chain.head) {
                it.Release();
                AlertMsg("Cannot make a group of objects that\nare within different groups");
                return {};
            }
            ++count;
        }
        c = it.Next(member);
    }
    if (count < 2) return {};
    for (GraphComp* x = first; x; x = x->next)
        if (x->IsSelected() != 0 && Gatherable(x)) out.moving.push_back(x);
    return out;
}

// Takes the moving members out of their chain into a new chain, in order;
// what they clipped is redrawn. Answers the new chain's first.
GraphComp* MoveMembers(ViewTransform* view, const CompList& root, Members& members, DeviceRect* collected) {
    CompList& chain = members.chain;
    GraphComp* first = nullptr;
    GraphComp* lastMoved = nullptr;
    bool clip = false;
    for (GraphComp* x = members.moving.front(); x;) {
        GraphComp* following = x->next;
        if (std::find(members.moving.begin(), members.moving.end(), x) == members.moving.end()) {
            if (clip) Invalidate(view, x);
            x = following;
            continue;
        }
        Record(view, undokind::kIntoGroup, x, root);
        if (x->attr.FillKind() == GraphAttr::kFillClip) clip = true;
        if (collected && view) {
            const DeviceRect r = x->GetDeviceBounds(view);
            if (collected->IsZero()) {
                *collected = r;
            } else if (!r.IsZero()) {
                collected->left = std::min(collected->left, r.left);
                collected->top = std::min(collected->top, r.top);
                collected->right = std::max(collected->right, r.right);
                collected->bottom = std::max(collected->bottom, r.bottom);
            }
        }
        if (x->prev)
            x->prev->next = following;
        else
            *chain.head = following;
        if (following)
            following->prev = x->prev;
        else
            chain.last = x->prev;
        x->prev = lastMoved;
        x->next = nullptr;
        if (lastMoved)
            lastMoved->next = x;
        else
            first = x;
        lastMoved = x;
        x = following;
    }
    return first;
}

// Puts the new group at the top of the members' chain (the list's own last
// is kept when that chain is the list).
void PlaceGroup(CompList& list, Members& members, GraphComp* group) {
    if (members.chain.head == list.head) {
        list.last = members.chain.last;
        list.Append(group);
    } else {
        members.chain.Append(group);
    }
}

}  // namespace

void CompList::MakeGroup(ViewTransform* view) {
    Members members = GatherMembers(*this);
    if (members.moving.size() < 2) return;
    GraphComp* children = MoveMembers(view, *this, members, nullptr);
    auto* group = new GroupComp(children, nullptr, nullptr, false);
    PlaceGroup(*this, members, group);
    Record(view, undokind::kGroupPlaced, group, *this);
    Invalidate(view, last);
}

void CompList::MakeMask(ViewTransform* view) {
    Members members = GatherMembers(*this);
    if (members.moving.size() < 2) return;
    // The top member becomes the clip; a group there cannot clip, which is
    // decided before anything moves (nothing to take back afterwards).
    if (comptype::IsGroupFamily(members.moving.back()->TypeCode())) {
        AlertMsg("Cannot make a mask with a group at the top.");
        return;
    }
    DeviceRect collected;
    if (view && last) collected = last->GetDeviceBounds(view);
    GraphComp* children = MoveMembers(view, *this, members, &collected);
    auto* mask = new GroupEffect(children, nullptr, nullptr, false);
    PlaceGroup(*this, members, mask);
    mask->InvalidateBounds();
    Record(view, undokind::kGroupPlaced, mask, *this);
    if (view) seam::InvalidateArea(view, collected, true);
}

void CompList::UngroupSelected(ViewTransform* view, const CompList& root, int mode) {
    bool clip = false;
    GraphComp* g = First();
    while (g) {
        const std::uint16_t code = g->TypeCode();
        const int selected = g->IsSelected();
        if (selected == 0 || !comptype::IsGroupFamily(code)) {
            if (clip) Invalidate(view, g);
            g = g->next;
            continue;
        }
        if (selected == 2 || comptype::IsLayer(code)) {
            CompList children(ChildSlot(g));
            if (children.head) children.UngroupSelected(view, root, mode);
            g = g->next;
            continue;
        }
        auto* group = dynamic_cast<GroupComp*>(g);
        const bool effect = comptype::IsGroupEffect(code);
        if (!group || !group->firstChild || (mode == 1) != effect) {
            g = g->next;
            continue;
        }
        Invalidate(view, g);
        Record(view, undokind::kDissolved, g, root);
        GraphComp* lastChild = nullptr;
        GraphComp* firstChild = group->TakeChildren(&lastChild);
        for (GraphComp* k = firstChild; k && !clip; k = k->next)
            if (k->attr.FillKind() == GraphAttr::kFillClip) clip = true;
        listedit::SpliceInPlace(*this, g, firstChild, lastChild);
        for (GraphComp* k = lastChild; k; k = k == firstChild ? nullptr : k->prev)
            Record(view, undokind::kForGroup, k, root);
        g = lastChild->next;
    }
}
