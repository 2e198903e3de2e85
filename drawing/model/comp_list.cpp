/*
 * Edits chains of components linked by prev and next, walks them through their groups and changes
 * selections along the way. A list is a head slot plus a last pointer, so editing a nested chain
 * first needs the slot that owns it, found by a recursive search. The two iterators keep one stack
 * entry per nesting level and share a pattern: step to a sibling, filter it, then go down into a
 * group or back up to the parent. A walk starts with First, which makes the stack and sets the
 * flags that Next and Prev go on using. The selection operations run on these walks and invalidate
 * only what they touch, while the layer filters skip whole layers or switch drawing state as a
 * layer is reached.
 */
#include "drawing/model/comp_list.h"

#include <vector>

#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/seams.h"
#include "render/feedback.h"

namespace {

// Levels added to an iterator's stack at a time. One step is enough for each growth, because a
// walk goes down one level at a time.
constexpr std::int32_t kStackStep = 8;

// Follows next to the end of the chain, so the cost grows with its length. Nil gives nil.
GraphComp* LastOf(GraphComp* first) {
    GraphComp* last = first;
    while (last && last->next) last = last->next;
    return last;
}

// Collected device rectangles of the selection operations.
class RectCollector {
public:
    // With a nil view both Add and Invalidate do nothing, so callers need no check of their own.
    explicit RectCollector(ViewTransform* view) : view_(view) {}
    void Add(GraphComp* c) {
        if (!view_) return;
        const DeviceRect r = c->GetDeviceBounds(view_);
        // A zero rectangle takes no part in the union: it is replaced when it came first and
        // ignored when it comes later. Otherwise joining (0, 0, 0, 0) to (10, 10, 20, 20) would
        // stretch the area to the origin.
        if (!any_) {
            area_ = r;
            any_ = true;
        } else if (area_.IsZero()) {
            area_ = r;
        } else if (!r.IsZero()) {
            area_.left = std::min(area_.left, r.left);
            area_.top = std::min(area_.top, r.top);
            area_.right = std::max(area_.right, r.right);
            area_.bottom = std::max(area_.bottom, r.bottom);
        }
    }
    void Invalidate() {
        if (view_ && any_) seam::InvalidateArea(view_, area_, false);
    }

private:
    ViewTransform* view_ = nullptr;
    DeviceRect area_;
    bool any_ = false;
};

// Unlike the collector, this invalidates one component at once, with the bounds it has at the time
// of the call.
void InvalidateNow(ViewTransform* view, GraphComp* c) {
    if (view) seam::InvalidateArea(view, c->GetDeviceBounds(view), true);
}

}  // namespace

// Decides whether a walk goes into c instead of stopping at it. Under kNotAllSelected a layer is
// still entered, but another group only while AllSelected is false. With kEnterGroups set, a group
// family member is settled here and does not reach the text test.
bool IsEnterable(GraphComp* c, std::uint32_t flags) {
    if (!c) return false;
    const std::uint16_t code = c->TypeCode();
    if ((flags & walk::kEnterGroups) && comptype::IsGroupFamily(code)) {
        if (comptype::IsGroupEffect(code) && (flags & walk::kNoGroupEffects)) return false;
        if (comptype::IsLayer(code) || !(flags & walk::kNotAllSelected)) return true;
        auto* group = dynamic_cast<GroupComp*>(c);
        return group && !group->AllSelected();
    }
    return (flags & walk::kEnterTexts) && comptype::IsText(code);
}

bool IsHiddenOrLockedLayer(const GraphComp* c) {
    if (!comptype::IsLayer(c->TypeCode())) return false;
    auto* layer = dynamic_cast<const Layer*>(c);
    return layer && (!layer->visible || !layer->editable);
}

// ---- CompList ----

CompList::CompList(GraphComp** headSlot) : head(headSlot), last(headSlot ? LastOf(*headSlot) : nullptr) {}

// The links c had before are overwritten, so it must already be out of its former chain. The list
// must have a head slot, since it is dereferenced here.
void CompList::Prepend(GraphComp* c) {
    c->prev = nullptr;
    c->next = *head;
    if (*head)
        (*head)->prev = c;
    else
        last = c;
    *head = c;
}

// Trusts last to be the true end of the chain; a stale last would cut off whatever follows it. An
// empty list has a nil last, and then the head slot is set.
void CompList::Append(GraphComp* c) {
    c->next = nullptr;
    c->prev = last;
    if (last)
        last->next = c;
    else
        *head = c;
    last = c;
}

// A nil after means the front. The neighbour's back link is set before after->next changes, as the
// neighbour is reached through that pointer.
void CompList::InsertAfter(GraphComp* c, GraphComp* after) {
    if (!after) {
        Prepend(c);
        return;
    }
    c->prev = after;
    c->next = after->next;
    if (after->next) after->next->prev = c;
    after->next = c;
    if (last == after) last = c;
}

// Finds c at the top or inside groups and unlinks it from the chain that holds it. The component
// is not destroyed and keeps its own prev and next, so the caller takes it over with stale links.
// If it isn't found, an alert is raised and nil returned.
GraphComp* CompList::RmObj(GraphComp* c) {
    CompListIter it;
    // With kVisitGroups the walk also stops at the groups themselves, so a group can be removed
    // and not just its members.
    for (GraphComp* found = it.First(head, last, walk::kEnterGroups | walk::kVisitGroups); found;
         found = it.Next()) {
        if (found != c) continue;
        // The chain that holds it: its prev, or the head slot of its level.
        CompList owner = FindOwnerList(c, false);
        if (!owner.head) break;
        if (c->prev)
            c->prev->next = c->next;
        else
            *owner.head = c->next;
        // The owner is a temporary list, so its last is of no use afterwards. This list's last
        // changes only when c ended the top chain; the end of a nested chain must not become the
        // end of this one.
        if (c->next)
            c->next->prev = c->prev;
        else if (owner.head == head)
            last = c->prev;
        return c;
    }
    AlertMsg("RmObj(): obj not in the list");
    return nullptr;
}

// Puts newComp in the place of old by taking over both of its links. As in RmObj, old is not
// destroyed and still points at its former neighbours, and last follows only for the top chain.
GraphComp* CompList::ReplObj(GraphComp* old, GraphComp* newComp) {
    CompIter it;
    for (GraphComp* found = it.First(First(), walk::kEnterGroups); found; found = it.Next()) {
        if (found != old) continue;
        CompList owner = FindOwnerList(old, false);
        if (!owner.head) break;
        newComp->prev = old->prev;
        newComp->next = old->next;
        if (old->prev)
            old->prev->next = newComp;
        else
            *owner.head = newComp;
        if (old->next)
            old->next->prev = newComp;
        else if (owner.head == head)
            last = newComp;
        return newComp;
    }
    AlertMsg("ReplObj: obj not found");
    return nullptr;
}

namespace {

// Scans the whole level before going down, so topOnly can stop after the first loop. It also
// searches inside texts. When nothing is found, out stays as the caller passed it.
bool FindOwnerIn(GraphComp** slot, GraphComp* c, bool topOnly, CompList& out) {
    for (GraphComp* x = *slot; x; x = x->next)
        if (x == c) {
            out = CompList(slot);
            return true;
        }
    if (topOnly) return false;
    for (GraphComp* x = *slot; x; x = x->next) {
        const std::uint16_t code = x->TypeCode();
        if (!comptype::IsGroupFamily(code) && !comptype::IsText(code)) continue;
        if (GraphComp** children = ChildSlot(x); children && FindOwnerIn(children, c, false, out)) return true;
    }
    return false;
}

}  // namespace

// Callers must test head in the result: it stays unset when c is not found or this list has no
// slot.
CompList CompList::FindOwnerList(GraphComp* c, bool topOnly) const {
    CompList out;
    if (head) FindOwnerIn(head, c, topOnly, out);
    return out;
}

// Groups are passed through without being selected themselves; the call reaches their members at
// any depth. Texts are not entered but selected as a whole.
void SelectChainDeep(GraphComp* first, bool on) {
    for (GraphComp* c = first; c; c = c->next) {
        if (comptype::IsGroupFamily(c->TypeCode())) {
            if (GraphComp** children = ChildSlot(c)) SelectChainDeep(*children, on);
        } else {
            c->Select(on);
        }
    }
}

namespace {

// Selects or deselects every component the walk visits, untagging their
// nodes, and invalidates what changed.
template <class Iter>
void SelectEvery(GraphComp* first, ViewTransform* view, bool on) {
    RectCollector area(view);
    Iter it;
    for (GraphComp* c = it.First(first, walk::kEnterGroups); c; c = it.Next()) {
        // A component already in the wanted state is skipped only if it has no tagged nodes. With
        // on true, a selected path with two tagged nodes is still handled, so that it ends up
        // selected with its nodes untagged.
        if (c->IsSelected() == static_cast<int>(on) && c->tagCount == 0) continue;
        area.Add(c);
        c->UntagAllNodes(0);
        c->Select(on);
    }
    area.Invalidate();
}

}  // namespace

void CompList::SelectAll(ViewTransform* view, bool on) { SelectEvery<CompIter>(First(), view, on); }

// The editable walk steps over a hidden or locked layer before entering it, so nothing inside such
// a layer changes.
void CompList::SelectAllEditable(ViewTransform* view, bool on) { SelectEvery<EditableCompIter>(First(), view, on); }

// Inverts object by object or, for paths when wholeObjects is false, node by node. A selected path
// with tagged nodes then stays selected and has its tags inverted; one without tags is deselected.
void CompList::InvertSelection(ViewTransform* view, bool wholeObjects) {
    RectCollector area(view);
    EditableCompIter it;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        area.Add(c);
        const bool path = comptype::IsPathFamily(c->TypeCode());
        if (c->IsSelected()) {
            if (!wholeObjects && path && c->tagCount != 0)
                c->InvertTagNodes(nullptr);
            else
                c->Select(false);
        } else {
            // Tags are cleared first so that the inversion below starts from a path with none, the
            // counterpart of deselecting a selected path that has no tags.
            c->UntagAllNodes(0);
            c->Select(true);
            if (!wholeObjects && path) c->InvertTagNodes(nullptr);
        }
    }
    area.Invalidate();
}

// Makes the selection equal to the set of matches, deselecting the rest. The mode bits are
// alternatives: mode 12 accepts a component with the same stroke or the same fill, and mode 0
// matches nothing and so clears the selection of the components visited.
void CompList::SelectSimilar(ViewTransform* view, std::uint32_t mode, const GraphAttr& attributes,
                             const MapDefn* mapping) {
    RectCollector area(view);
    EditableCompIter it;
    // A nil mapping asks for components without a stroke definition, since a component with no
    // mapping also yields nil and nil equals nil.
    const StrkDefComp* wanted = mapping ? mapping->strokeDef : nullptr;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        const MapDefn* own = c->attr.RawMapping();
        const StrkDefComp* applied = own ? own->strokeDef : nullptr;
        const bool match = ((mode & 1) && applied == wanted) || ((mode & 4) && c->attr.SameStroke(attributes)) ||
                           ((mode & 8) && c->attr.SameFill(attributes));
        // Compares with 1 and not with zero, so a component reporting another nonzero selection
        // state is still selected in full.
        if (match && c->IsSelected() != 1) {
            area.Add(c);
            c->Select(true);
        } else if (!match && c->IsSelected()) {
            area.Add(c);
            c->Select(false);
        }
    }
    area.Invalidate();
}

// Replaces selected non-dependents by the masters of the selected dependents. The dependents
// themselves stay selected, also when they have no master.
void CompList::SelectMasters(ViewTransform* view) {
    RectCollector area(view);
    // Masters are selected after the walk, so a master that comes after its
    // dependent is not deselected again as a selected non-dependent.
    std::vector<GraphComp*> masters;
    CompIter it;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        if (!c->IsSelected()) continue;
        if (comptype::IsDependent(c->TypeCode())) {
            if (GraphComp* master = c->GetMaster()) masters.push_back(master);
        } else {
            area.Add(c);
            c->Select(false);
        }
    }
    // A master shared by two selected dependents appears twice here, which only repeats the same
    // selection.
    for (GraphComp* master : masters) {
        area.Add(master);
        master->Select(true);
    }
    area.Invalidate();
}

// Each change is invalidated on its own, and a path that is already selected is left alone. A text
// without a path is skipped before deselectTexts is looked at, so it stays selected.
void CompList::SelectTextPaths(ViewTransform* view, bool deselectTexts) {
    CompIter it;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        if (!comptype::IsText(c->TypeCode()) || !c->IsSelected()) continue;
        GraphComp* path = c->GetMaster();
        if (!path) continue;
        if (deselectTexts) {
            c->Select(false);
            InvalidateNow(view, c);
        }
        if (!path->IsSelected()) {
            path->Select(true);
            InvalidateNow(view, path);
        }
    }
}

// Carries the selection both ways: from a text to its path, and from a path to the texts in its
// dependent chain.
void CompList::LinkTextPathSelection(ViewTransform* view) {
    CompIter it;
    for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
        if (!c->IsSelected()) continue;
        const std::uint16_t code = c->TypeCode();
        if (comptype::IsText(code)) {
            GraphComp* path = c->GetMaster();
            if (path && !path->IsSelected()) {
                path->Select(true);
                InvalidateNow(view, path);
            }
        } else if (comptype::IsPathFamily(code)) {
            // The chain may hold other dependents, such as clones, so the type is tested for each
            // one.
            for (GraphComp* d = c->firstDependent; d; d = d->NextDependent())
                if (comptype::IsText(d->TypeCode()) && !d->IsSelected()) {
                    d->Select(true);
                    InvalidateNow(view, d);
                }
        }
    }
}

// ---- CompIter ----

bool CompIter::Room(std::int32_t level) {
    // The level is an index, so with a capacity of 8 level 7 fits and level 8 makes it grow to 16.
    // When growth fails, capacity is unchanged and still matches the stack.
    if (level < capacity) return true;
    if (!stack_.Resize(static_cast<std::size_t>(capacity + kStackStep))) return false;
    capacity += kStackStep;
    return true;
}

GraphComp* CompIter::Sibling(GraphComp* c, bool backward) const {
    if (!c) return nullptr;
    // At the top level a backward walk ends at the component given to First, even if the chain
    // goes on before it. Nested chains are walked back to their true beginning.
    if (backward) return depth == 0 && c == start_ ? nullptr : c->prev;
    return c->next;
}

// Skips first and reports afterwards, so OnLayer is called only for layers the walk keeps, and
// before any of their members is visited.
GraphComp* CompIter::Filtered(GraphComp* c, bool backward) {
    if (!filter_) return c;
    while (c && filter_->Skip(c)) c = Sibling(c, backward);
    if (c && comptype::IsLayer(c->TypeCode()))
        if (auto* layer = dynamic_cast<Layer*>(c)) filter_->OnLayer(layer);
    return c;
}

// Moves from a candidate to the next component the walk can return. Entered groups are never
// returned themselves: the chain A, G(B, C), D gives A, B, C, D, and an empty G is passed over.
GraphComp* CompIter::Settle(GraphComp* candidate, bool backward) {
    for (;;) {
        candidate = Filtered(candidate, backward);
        if (!candidate) {
            if (depth == 0) {
                stack_[0] = nullptr;
                return nullptr;
            }
            // The entry one level up still holds the group that was entered, so the walk goes on
            // with that group's sibling.
            --depth;
            candidate = Sibling(stack_[static_cast<std::size_t>(depth)], backward);
            continue;
        }
        stack_[static_cast<std::size_t>(depth)] = candidate;
        if (!IsEnterable(candidate, flags)) return candidate;
        GraphComp** children = ChildSlot(candidate);
        GraphComp* child = children ? *children : nullptr;
        if (child && backward) child = LastOf(child);
        if (!child) {
            candidate = Sibling(candidate, backward);
            continue;
        }
        // If the stack cannot grow, the walk ends as if the chain were exhausted; the caller just
        // gets nil.
        if (!Room(depth + 1)) {
            depth = 0;
            stack_[0] = nullptr;
            return nullptr;
        }
        ++depth;
        candidate = child;
    }
}

GraphComp* CompIter::First(GraphComp* start, std::uint32_t walkFlags) {
    flags = walkFlags;
    // A negative capacity means there is no stack yet. A later First reuses the stack, and if
    // making it fails the capacity stays negative, so Next and Prev return nil.
    if (capacity < 0) {
        stack_ = GeomArray<GraphComp*>::Make(kStackStep);
        if (!stack_) return nullptr;
        capacity = kStackStep;
    }
    depth = 0;
    start_ = start;
    stack_[0] = nullptr;
    if (!start) return nullptr;
    // kFromEnd affects only where the walk begins. Next always moves forward, so a walk from the
    // end must go on with Prev.
    const bool backward = (flags & walk::kFromEnd) != 0;
    return Settle(backward ? LastOf(start) : start, backward);
}

GraphComp* CompIter::Next() {
    if (capacity < 0 || !stack_[static_cast<std::size_t>(depth)]) return nullptr;
    return Settle(Sibling(stack_[static_cast<std::size_t>(depth)], false), false);
}

GraphComp* CompIter::Prev() {
    if (capacity < 0 || !stack_[static_cast<std::size_t>(depth)]) return nullptr;
    return Settle(Sibling(stack_[static_cast<std::size_t>(depth)], true), true);
}

// The iterator can be used again afterwards, as First makes a new stack.
void CompIter::Release() {
    stack_.Clear();
    capacity = -1;
    depth = 0;
}

// ---- CompListIter ----

GraphComp* CompListIter::Filtered(GraphComp* c, bool backward) {
    if (!filter_) return c;
    while (c && filter_->Skip(c)) c = backward ? c->prev : c->next;
    if (c && comptype::IsLayer(c->TypeCode()))
        if (auto* layer = dynamic_cast<Layer*>(c)) filter_->OnLayer(layer);
    return c;
}

// Opens a new level for the children of a group. Returns 1 with the first child in walking order
// (the last one when backward), 0 when there are none, and -1 when the stack cannot grow.
int CompListIter::Descend(GraphComp* group, bool backward, GraphComp*& child) {
    GraphComp** children = ChildSlot(group);
    child = children ? *children : nullptr;
    if (!child) return 0;
    if (depth + 1 >= capacity) {
        if (!stack_.Resize(static_cast<std::size_t>(capacity + kStackStep))) {
            child = nullptr;
            return -1;
        }
        capacity += kStackStep;
    }
    // Records the group at its own level before going down, because Settle and Step read it there
    // to find the sibling when they come back up.
    stack_[static_cast<std::size_t>(depth)].current = group;
    ++depth;
    // Taken only after the possible Resize, which could otherwise leave the reference pointing at
    // old storage.
    Level& level = stack_[static_cast<std::size_t>(depth)];
    level.head = children;
    level.last = LastOf(*children);
    level.current = nullptr;
    if (backward) child = level.last;
    return 1;
}

GraphComp* CompListIter::Settle(GraphComp* candidate, bool backward) {
    for (;;) {
        candidate = Filtered(candidate, backward);
        if (!candidate) {
            if (depth == 0) {
                stack_[0].current = nullptr;
                return nullptr;
            }
            --depth;
            GraphComp* up = stack_[static_cast<std::size_t>(depth)].current;
            candidate = backward ? up->prev : up->next;
            continue;
        }
        stack_[static_cast<std::size_t>(depth)].current = candidate;
        // With kVisitGroups a group is returned before its children; Step goes down into it on the
        // next call.
        if (!IsEnterable(candidate, flags) || (flags & walk::kVisitGroups)) return candidate;
        GraphComp* child = nullptr;
        const int descended = Descend(candidate, backward, child);
        if (descended > 0) {
            candidate = child;
            continue;
        }
        if (descended < 0) return End();
        candidate = backward ? candidate->prev : candidate->next;
    }
}

GraphComp* CompListIter::First(GraphComp** head, GraphComp* last, std::uint32_t walkFlags) {
    flags = walkFlags;
    if (capacity < 0) {
        stack_ = GeomArray<Level>::Make(kStackStep);
        if (!stack_) return nullptr;
        capacity = kStackStep;
    }
    depth = 0;
    stack_[0] = Level{head, last, nullptr};
    if (!head || !*head) return nullptr;
    const bool backward = (flags & walk::kFromEnd) != 0;
    // A nil last is allowed: the end is then found by following the chain from the head.
    return Settle(backward ? (last ? last : LastOf(*head)) : *head, backward);
}

// For G(B), H with kVisitGroups, Next gives G, B, H, while Next(true) at G goes straight to H. A
// group without children falls through to its sibling.
GraphComp* CompListIter::Step(bool skipChildren, bool backward) {
    if (capacity < 0) return nullptr;
    GraphComp* current = stack_[static_cast<std::size_t>(depth)].current;
    if (!current) return nullptr;
    if (!skipChildren && IsEnterable(current, flags)) {
        GraphComp* child = nullptr;
        const int descended = Descend(current, backward, child);
        if (descended > 0) return Settle(child, backward);
        if (descended < 0) return End();
    }
    GraphComp* candidate = backward ? current->prev : current->next;
    // After skipChildren the loop below returns a following group itself, even without
    // kVisitGroups; a later plain step can then enter it.
    if (!(flags & walk::kVisitGroups) && !skipChildren) return Settle(candidate, backward);
    // Returned without descending into it.
    for (;;) {
        candidate = Filtered(candidate, backward);
        if (candidate) {
            stack_[static_cast<std::size_t>(depth)].current = candidate;
            return candidate;
        }
        if (depth == 0) {
            stack_[0].current = nullptr;
            return nullptr;
        }
        --depth;
        GraphComp* up = stack_[static_cast<std::size_t>(depth)].current;
        candidate = backward ? up->prev : up->next;
    }
}

GraphComp* CompListIter::Next(bool skipChildren) { return Step(skipChildren, false); }
GraphComp* CompListIter::Prev(bool skipChildren) { return Step(skipChildren, true); }

// Ends the walk after a failed growth. With no current component at level 0, further steps return
// nil until First is called again.
GraphComp* CompListIter::End() {
    depth = 0;
    stack_[0].current = nullptr;
    return nullptr;
}

void CompListIter::Release() {
    stack_.Clear();
    capacity = -1;
    depth = 0;
}

// ---- Filters ----

bool EditableCompIter::Skip(GraphComp* c) { return IsHiddenOrLockedLayer(c); }
bool EditableCompListIter::Skip(GraphComp* c) { return IsHiddenOrLockedLayer(c); }

std::uint32_t gHighlightToolColor = 255;
// The port layer rebuilds the drawing resources' tools (render/feedback.h).
void (*gRebuildHighlightTools)(std::uint32_t color) = RebuildHighlightTools;

// The colour is stored even when no rebuild function is set.
void SetHighlightToolColor(std::uint32_t color) {
    gHighlightToolColor = color;
    if (gRebuildHighlightTools) gRebuildHighlightTools(color);
}

// Tests visibility alone, so a locked layer is still walked, unlike in the editable filters.
bool VisibleCompIter::Skip(GraphComp* c) {
    if (!comptype::IsLayer(c->TypeCode())) return false;
    auto* layer = dynamic_cast<Layer*>(c);
    return layer && !layer->visible;
}

// Called on reaching a layer, so the colour and mode hold for its members until the next layer
// replaces them. A layer whose mode is kViewMode uses the default mode; when the default itself is
// kViewMode, the mode word is never written.
void VisibleCompIter::OnLayer(Layer* layer) {
    if (layerColours_) SetHighlightToolColor(layer->highlightColor);
    if (defaultMode_ != Layer::kViewMode && modeWord_)
        *modeWord_ = layer->displayMode == Layer::kViewMode ? defaultMode_ : layer->displayMode;
}

// Puts the colour back to 255 and the mode word back to the default, also when the walk is
// abandoned early. The iterator must therefore outlive the drawing that relies on the layer
// settings.
VisibleCompIter::~VisibleCompIter() {
    if (layerColours_) SetHighlightToolColor(255);
    if (defaultMode_ != Layer::kViewMode && modeWord_) *modeWord_ = defaultMode_;
}
