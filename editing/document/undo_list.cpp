/*
 * Keeps a document's undo and redo history as a ring of entries, each a chain of records running
 * from the newest to the oldest, with an action number beside it. Recording finds the object's
 * chain, saves the state the coming edit will change, and either opens an entry, when an action is
 * pending, or puts the record on top of the newest one. Undo plays an entry from its newest record
 * down and records the inverse of its steps in a second list. Playing that list back is the redo,
 * which in turn records its inverses here. The two lists point at each other, and the primary one
 * owns the redo list.
 */
#include "editing/document/undo_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

#include "core/failure_frames.h"
#include "drawing/model/definition_users.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "drawing/text/text_comp.h"
#include "editing/view/editing_view.h"

namespace {

// Indexed by action number, so the order must follow the numbering. A name missing at the end
// would still compile and leave a null pointer in the table.
constexpr const char* kActionNames[kUndoActionCount] = {
    "",
    "Cut",
    "Copy",
    "Paste",
    "Attribute",
    "To Curve",
    "Edit Node",
    "New Layer",
    "Remove Layer",
    "New Stroke Page",
    "Copy Stroke Page",
    "Remove Stroke Page",
    "Translate",
    "Rotate",
    "Shear",
    "Mirror",
    "Scale",
    "Perspective",
    "Transform",
    "Up One",
    "Down One",
    "Duplicate",
    "Clone",
    "To Front",
    "To Back",
    "Delete",
    "Reset Transform",
    "Make Compound",
    "Release Compound",
    "Group",
    "UnGroup",
    "Make Mask",
    "Release Mask",
    "Pattern Definition Box",
    "Repeat Transform",
    "Alignment",
    "Stack",
    "Distribution",
    "To Path",
    "Unstructure",
    "Move Objs Across Layers",
    "Layer To Top",
    "Layer To Back",
    "Layer Up One",
    "Layer Down One",
    "Typing",
    "Anchor",
    "Repeatable",
    "Blend",
    "Hatch",
    "Join Path",
    "Add Node",
    "Delete Node",
    "Start Node",
    "Cut Path",
    "Reverse Path",
    "Gradient Vector",
    "Line",
    "Arc",
    "Arc Mode",
    "Rectangle",
    "Pen",
    "Freehand",
    "Polyline",
    "B-Spline",
    "Smoothed Polyline",
    "Unite",
    "Front minus Back",
    "Back minus Front",
    "Intersect",
    "Attach Text to Path",
    "Release Text from Path",
    "Drag Text",
};

// Only compares pointers and does not look into c, so a remembered neighbour can be tested even if
// it has left the chain. Null is in no chain.
bool InChain(GraphComp* first, const GraphComp* c) {
    for (GraphComp* x = first; x; x = x->next)
        if (x == c) return true;
    return false;
}

// Whether the chain is the child chain of a group somewhere below first.
bool HoldsChildChain(GraphComp* first, GraphComp** chain) {
    // Chains are compared by the address of their head pointer, not by their first component, so a
    // chain that has been emptied is still recognized.
    for (GraphComp* x = first; x; x = x->next) {
        if (!comptype::IsGroupFamily(x->TypeCode()) && !comptype::IsText(x->TypeCode())) continue;
        GraphComp** children = ChildSlot(x);
        if (!children) continue;
        if (children == chain || HoldsChildChain(*children, chain)) return true;
    }
    return false;
}

// A zero rectangle means no area. A plain union with it would stretch the result to the origin:
// zero and (10, 10, 20, 20) would give (0, 0, 20, 20) instead of the second alone.
void AddArea(DeviceRect& into, const DeviceRect& r) {
    if (r.IsZero()) return;
    if (into.IsZero()) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Without a view there is no area to repaint, so an undo can run with a null view.
DeviceRect DeviceBounds(ViewTransform* view, GraphComp* c) {
    if (!view || !c) return {};
    return c->GetDeviceBounds(view);
}

// Steps that move an object swap roles in pairs. Kinds that save a value are mostly their own
// inverse, since saving the present value before the old one is put back is enough to go the other
// way. A snapshot turns into a given snapshot because the copy with the newer state already exists
// by then.
std::uint16_t InverseKind(std::uint16_t kind) {
    switch (kind) {
    case undorec::kAdded: return undorec::kRemoved;
    case undorec::kRemoved: return undorec::kAdded;
    case undorec::kTakenOut: return undorec::kAppended;
    case undorec::kAppended: return undorec::kTakenOut;
    case undorec::kDissolved: return undorec::kGrouped;
    case undorec::kGrouped: return undorec::kDissolved;
    case undorec::kSnapshot: return undorec::kGivenSnapshot;
    case undorec::kMaster:
    case undorec::kCloneMaster: return undorec::kMaster3;
    default: return kind;
    }
}

// The inverse of these is recorded after the step: it needs the object back
// in its list (2, 6, 8) or the copy holding the newer state (9, 11).
bool InverseAfter(std::uint16_t kind) {
    return kind == undorec::kRemoved || kind == undorec::kTakenOut || kind == undorec::kDissolved ||
           kind == undorec::kSnapshot || kind == undorec::kGivenSnapshot;
}

// Kinds whose area is the object's bounds before and after the step.
bool AreaBeforeAndAfter(std::uint16_t kind) {
    switch (kind) {
    case 3: case 4: case 9: case 11: case 12: case 20: case 21: case 22: case 27: return true;
    default: return false;
    }
}

// Kinds whose area is the object's bounds.
bool AreaOfObject(std::uint16_t kind) { return kind == 1 || kind == 2 || kind == 5 || kind == 8 || kind == 18; }

bool ChangesPicture(std::uint16_t kind) {
    switch (kind) {
    case 1: case 3: case 4: case 5: case 8: case 9: case 11: case 12: case 18: case 20: case 21: case 22: case 23:
    case 27:
        return true;
    default:
        return false;
    }
}

// Kinds whose undo needs no chain: the links, state and saved values.
bool KeepsPlaceless(std::uint16_t kind) {
    switch (kind) {
    case 3: case 4: case 9: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 20: case 21: case 22:
    case 27:
        return true;
    default:
        return false;
    }
}

// Undo alerts on a kind outside this set; its record is freed, but gets no inverse and does not
// select its object.
bool KnownKind(std::uint16_t kind) {
    return (kind >= 1 && kind <= 23 && kind != 10 && kind != 19) || kind == 27 || kind == 28;
}

// The list, failing only when memory runs out (nil then).
std::unique_ptr<CompList> CopyOfList(const CompList& list) {
    auto copy = std::unique_ptr<CompList>(new (std::nothrow) CompList());
    if (copy) *copy = list;
    return copy;
}

}  // namespace

// Numbers past the table answer the empty string, so the result is not null for an unknown action.
const char* UndoActionText(std::uint16_t action) { return action < kUndoActionCount ? kActionNames[action] : ""; }

// ---- UndoEntry ----

const CompList* UndoEntry::ListCopy() const { return listCopy.get(); }

void UndoEntry::SetListCopy(std::unique_ptr<CompList> list) { listCopy = std::move(list); }

// Frees this record's own values but not a chain below it: older is just overwritten. A caller
// must have moved or freed that chain before.
UndoEntry& UndoEntry::operator=(UndoEntry&& other) noexcept {
    if (&other != this) {
        FreeContents();
        TakeFrom(other);
    }
    return *this;
}

// Leaves the other record empty and owning nothing, so an owned object is deleted by one record
// only.
void UndoEntry::TakeFrom(UndoEntry& o) noexcept {
    kind = std::exchange(o.kind, 0);
    older = std::exchange(o.older, nullptr);
    listCopy = std::move(o.listCopy);
    object = std::exchange(o.object, nullptr);
    headSlot = std::exchange(o.headSlot, nullptr);
    definition = std::exchange(o.definition, nullptr);
    link = std::exchange(o.link, nullptr);
    owns = std::exchange(o.owns, false);
    attributes = std::move(o.attributes);
    transform = std::move(o.transform);
    baseTransform = std::move(o.baseTransform);
    hasBase = std::exchange(o.hasBase, false);
    hasNodes = std::exchange(o.hasNodes, false);
    nodes = std::move(o.nodes);
    // A vector that was moved from may hold anything by the standard, so it is emptied explicitly.
    o.nodes.clear();
    segmentCounts = std::move(o.segmentCounts);
    o.segmentCounts.clear();
    hasGradientVector = std::exchange(o.hasGradientVector, false);
    std::copy(std::begin(o.gradientVector), std::end(o.gradientVector), gradientVector);
    layout = o.layout;
    definitionCopy = std::move(o.definitionCopy);
    widths = std::move(o.widths);
    o.widths.clear();
}

// What owns covers depends on the kind: the object itself for a removed or dissolved one, the copy
// in link for the two snapshot kinds. The switch must therefore run before the kind is reset.
void UndoEntry::FreeContents() {
    if (owns) {
        switch (Kind()) {
        case undorec::kRemoved:
            delete object;
            break;
        case undorec::kDissolved:
            // Its children are back in the document: only the group goes.
            if (object) {
                // The child chain is cut off first, so that deleting the group does not reach the
                // children.
                if (GraphComp** children = ChildSlot(object)) *children = nullptr;
                delete object;
            }
            break;
        case undorec::kSnapshot:
        case undorec::kGivenSnapshot:
            delete link;
            break;
        default:
            break;
        }
    }
    object = nullptr;
    link = nullptr;
    owns = false;
    kind = 0;
    older = nullptr;
    listCopy.reset();
    headSlot = nullptr;
    definition = nullptr;
    attributes.reset();
    transform.Release();
    baseTransform.Release();
    hasBase = false;
    hasNodes = false;
    nodes.clear();
    segmentCounts.clear();
    hasGradientVector = false;
    layout = TextLayoutFields();
    definitionCopy.reset();
    widths.clear();
}

// Frees the records below one after another, without recursion, so a long entry does not deepen
// the stack. This record itself is only emptied, because it sits in the ring's array.
void UndoEntry::FreeChain() {
    UndoEntry* r = HasOlder() ? older : nullptr;
    while (r) {
        UndoEntry* next = r->HasOlder() ? r->older : nullptr;
        delete r;  // its destructor frees its contents
        r = next;
    }
    older = nullptr;
    // The flag for older records goes, but the kind must stay until FreeContents has used it to
    // decide what to delete.
    kind &= kKindMask;
    FreeContents();
}

// ---- UndoList ----

UndoList::UndoList(std::int32_t levels) {
    levels = std::clamp(levels, 0, 0x7FFE);
    // One slot more than the levels, as one stays empty: equal head and tail then mean an empty
    // ring, not a full one. Three levels take four slots.
    const std::int32_t slots = levels + 1;
    entries_.reset(new (std::nothrow) UndoEntry[static_cast<std::size_t>(slots)]);
    actions_.reset(new (std::nothrow) std::uint16_t[static_cast<std::size_t>(slots)]());
    // Without both arrays the list holds none, and slots_ is set only after this test. The other
    // methods take a slot count of 0 as a list that records and undoes nothing.
    if (!entries_ || !actions_) {
        entries_.reset();
        actions_.reset();
        return;
    }
    slots_ = slots;
}

UndoList::~UndoList() { Clear(); }

void UndoList::DropRedoList() {
    // A redo list also has other_ set, but it points back at the list that owns it and must not be
    // deleted from here.
    if (redo_ || !other_) return;
    UndoList* redo = other_;
    other_ = nullptr;
    redo->Clear();
    delete redo;
}

// Ends the list for good: the slot count becomes 0, so later records are refused. The redo list
// goes first, and a second call finds nothing left to free.
void UndoList::Clear() {
    DropRedoList();
    if (slots_ > 0) {
        for (std::int32_t s = tail_; s != head_; s = Next(s)) entries_[static_cast<std::size_t>(s)].FreeChain();
    }
    entries_.reset();
    actions_.reset();
    slots_ = 0;
    tail_ = head_ = 0;
    pending_ = 0;
}

std::int32_t UndoList::EntryCount() const {
    if (slots_ == 0) return 0;
    // Adding the slot count keeps the difference from going negative after the head has wrapped:
    // with 5 slots, tail 3 and head 1 give 3 entries, in slots 3, 4 and 0.
    return (head_ - tail_ + slots_) % slots_;
}

const UndoEntry* UndoList::Newest() const {
    if (slots_ == 0 || Empty()) return nullptr;
    // The head is the next free slot, so the newest entry stands just before it.
    return &entries_[static_cast<std::size_t>(Prev(head_))];
}

std::uint16_t UndoList::NewestAction() const {
    if (slots_ == 0 || Empty()) return 0;
    return actions_[static_cast<std::size_t>(Prev(head_))];
}

const char* UndoList::UndoActionName() const { return UndoActionText(NewestAction()); }

const char* UndoList::RedoActionName() const {
    if (redo_ || !other_) return "";
    // The redo list's newest entry carries the action number of the step that was undone, so its
    // undo name is the redo name here.
    return other_->UndoActionName();
}

// The chain that holds the object, searched level by level from the top:
// the object's first sibling (through its previous links) is the chain's
// first component, so each level is a look at the children's first ones, and
// an object near the top is found without walking the whole tree. The chain
// found is checked to hold the object; when it does not (the links do not
// lead to a chain of the tree), the whole tree is searched.
GraphComp** UndoList::HoldingChain(const CompList& list, GraphComp* object) {
    if (!list.head || !object) return nullptr;
    GraphComp* first = object;
    // The step limit ends the walk if the previous links form a ring; the component reached then
    // is still checked against the tree below.
    for (std::uint32_t steps = 0; first->prev && steps < 0x1000000u; ++steps) first = first->prev;
    auto holds = [&](GraphComp** chain) {
        for (GraphComp* x = *chain; x; x = x->next)
            if (x == object) return true;
        return false;
    };
    // The two work lists are members, so their memory is reused from call to call. A call must
    // finish before another one starts on the same list.
    std::vector<GraphComp**>& level = levelScratch_;
    std::vector<GraphComp**>& below = belowScratch_;
    level.assign(1, list.head);
    while (!level.empty()) {
        for (GraphComp** chain : level)
            if (*chain == first) return holds(chain) ? chain : list.FindOwnerList(object, false).head;
        below.clear();
        for (GraphComp** chain : level) {
            for (GraphComp* x = *chain; x; x = x->next) {
                if (!comptype::IsGroupFamily(x->TypeCode()) && !comptype::IsText(x->TypeCode())) continue;
                // Empty child chains are left out, as they cannot hold the object.
                if (GraphComp** children = ChildSlot(x); children && *children) below.push_back(children);
            }
        }
        std::swap(level, below);
    }
    return nullptr;
}

// Searches all records of the newest entry for a removal of the object itself or of something that
// contains it. RecordImpl asks this when the object is no longer in the document.
bool UndoList::RemovedByNewestEntry(GraphComp* object) const {
    const UndoEntry* r = Newest();
    for (; r; r = r->HasOlder() ? r->older : nullptr) {
        if (r->Kind() != undorec::kRemoved || !r->object) continue;
        if (r->object == object) return true;
        if (GraphComp** children = ChildSlot(r->object); children && CompList(children).FindOwnerList(object, false).head)
            return true;
    }
    return false;
}

bool UndoList::Record(std::uint16_t kind, GraphComp* object, const CompList& list, int keepRedo, GraphComp* value) {
    return RecordImpl(kind, object, nullptr, list, keepRedo, value);
}

bool UndoList::RecordDefinition(GradDef* definition, const CompList& list, int keepRedo) {
    return RecordImpl(undorec::kGradient, nullptr, definition, list, keepRedo, nullptr);
}

// Fills the record with the state from before the edit, so it must be called while the object is
// still unchanged. On an error the record is emptied, the user alerted and false answered; a
// snapshot handed in stays with the caller.
bool UndoList::SaveValues(UndoEntry& r, GraphComp* predecessor, GraphComp* value) {
    GraphComp* c = r.object;
    bool saved = true;
    const std::int16_t error = RTryCatch(
        [&] {
            switch (r.Kind()) {
            case undorec::kRemoved:
            case undorec::kDissolved:
                // Null here means the object was the first of its chain. Undo puts the object back
                // after this neighbour.
                r.link = predecessor;
                r.owns = true;  // it leaves the document right after
                break;
            case undorec::kPlace:
            case undorec::kTakenOut:
            case undorec::kAppended:
                // The same place is kept, but without ownership: the object does not belong to the
                // history for these kinds.
                r.link = predecessor;
                break;
            case undorec::kAttributes:
            case undorec::kAttributes2:
                r.attributes = std::make_unique<GraphAttr>(c->attr);
                break;
            case undorec::kTransform: {
                r.transform.CopyFrom(c->transform);
                TransformHandle base = c->GetBaseTransform();
                // The base transform is stored only when it differs; without it, Undo uses the
                // restored transform as the base too.
                if (!base.Equals(c->transform)) {
                    r.baseTransform = std::move(base);
                    r.hasBase = true;
                }
                break;
            }
            case undorec::kSnapshot: {
                std::unique_ptr<GraphComp> copy = c->Duplicate(0.0);
                if (!copy) RaiseError(kErrNoMemory, 0);
                // The copy stands for the object in its chains of dependents.
                copy->SetMaster(c->GetMaster());
                copy->SetNextDependent(c->NextDependent());
                copy->firstDependent = c->firstDependent;
                // Released into the record only after the copy is complete; until then an error
                // deletes it with the local pointer.
                r.link = copy.release();
                r.owns = true;
                break;
            }
            case undorec::kGivenSnapshot:
                r.link = value;
                r.owns = value != nullptr;
                break;
            case undorec::kFirstDependent:
                r.link = c->firstDependent;
                break;
            case undorec::kNextDependent:
                r.link = c->NextDependent();
                break;
            case undorec::kMaster:
            case undorec::kCloneMaster:
            case undorec::kMaster3:
                r.link = c->GetMaster();
                // In the primary list an object without a master is refused. The redo list takes
                // it, because a step being undone may have given the object its master, and redo's
                // own inverse must then be able to store that there was none.
                if (!redo_ && !r.link) {
                    AlertMsg("Record: not a dependent object.");
                    saved = false;
                }
                break;
            case undorec::kNodes:
                // Every path with nodes keeps them, so that undo can put back
                // a two-node line too; a path without segments is restored
                // empty.
                if (auto* path = dynamic_cast<PathComp*>(c); path && path->SegmentCount() >= 1 && path->Nodes()) {
                    r.nodes.assign(path->Nodes(), path->Nodes() + path->NodeCount());
                    // The tag is stripped from the saved nodes, so restored nodes come back
                    // untagged.
                    for (PathPoint& p : r.nodes) p.flags = static_cast<std::uint8_t>(p.flags & ~PathPoint::kTagged);
                    for (std::int32_t s = 0; s < path->SegmentCount(); ++s)
                        r.segmentCounts.push_back(path->SegmentNodeCount(s));
                    // Set last, when nodes and segment counts are both saved. While it is false,
                    // Undo makes the path empty.
                    r.hasNodes = true;
                }
                break;
            case undorec::kGradientVector:
                if (auto* path = dynamic_cast<PathComp*>(c); path && path->GradientVector()) {
                    const FloatPoint* g = path->GradientVector();
                    for (int k = 0; k < 3; ++k) {
                        // Three points are flattened to six numbers, x before y: point 1 goes to
                        // places 2 and 3.
                        r.gradientVector[2 * k] = g[k].x;
                        r.gradientVector[2 * k + 1] = g[k].y;
                    }
                    r.hasGradientVector = true;
                }
                break;
            case undorec::kTextLayout:
                if (auto* text = dynamic_cast<TextComp*>(c)) {
                    std::copy(std::begin(text->position), std::end(text->position), r.layout.position);
                    r.layout.pathOffset = text->pathOffset;
                    std::copy(std::begin(text->reserved), std::end(text->reserved), r.layout.reserved);
                    r.layout.layoutFlags = text->layoutFlags;
                }
                break;
            case undorec::kGradient:
                r.definitionCopy = GradDef::CloneAdjusted(*r.definition, nullptr);
                if (!r.definitionCopy) RaiseError(kErrNoMemory, 0);
                break;
            case undorec::kWidthProfile:
                // An empty list stands for no profile, and Undo then passes a null one.
                if (auto* path = dynamic_cast<PathComp*>(c); path && path->WidthCount() > 1 && path->WidthProfile())
                    r.widths.assign(path->WidthProfile(), path->WidthProfile() + path->WidthCount());
                break;
            default:
                break;
            }
        });
    if (error != 0) {
        // Ownership is given up before FreeContents, which would otherwise delete the caller's
        // copy.
        if (r.Kind() == undorec::kGivenSnapshot) r.owns = false;  // the caller keeps its copy
        r.FreeContents();
        AlertMsg("Out of Memory! Failed to Record Undo Info");
        return false;
    }
    return saved;
}

// Looks up the object's chain, saves its values in a local record and only then puts that record
// into the ring. False means that no record was added, and a value passed in still belongs to the
// caller.
bool UndoList::RecordImpl(std::uint16_t kind, GraphComp* object, GradDef* definition, const CompList& list,
                          int keepRedo, GraphComp* value) {
    if (slots_ == 0) return false;
    kind &= UndoEntry::kKindMask;
    // The chain that holds the object, and its predecessor there.
    GraphComp** headSlot = nullptr;
    GraphComp* predecessor = nullptr;
    if (kind == undorec::kGradient) {
        headSlot = list.head;
    } else if (kind != undorec::kMarker) {
        GraphComp** owner = HoldingChain(list, object);
        if (owner) {
            headSlot = owner;
            GraphComp* c = *headSlot;
            // Ends with the component just before the object, or null if the object comes first.
            for (; c && c != object; c = c->next) predecessor = c;
            if (!c && object) {
                AlertMsg("Undo::Record() ???");
                return false;
            }
        } else if (!(object && !pending_ && KeepsPlaceless(kind) && RemovedByNewestEntry(object))) {
            // An object that the open entry itself took out of the document
            // (its links to dependents are seen to after the removal) is
            // still recorded: its undo needs no chain.
            AlertMsg("UndoList::Record() : No such object!");
            return false;
        }
    }
    // Any new edit ends the possibility to redo.
    if (keepRedo == 0) DropRedoList();
    // An amendment changes the newest entry and opens none, so it ignores a pending action and
    // leaves it for the next record.
    const std::uint16_t pending = kind == undorec::kAmend ? 0 : pending_;
    // A full ring gives up its oldest entry: with 4 slots, tail 0 and head 3, the next head would
    // be 0, so slot 0 is freed and the tail goes to 1.
    if (pending && Next(head_) == tail_) {
        entries_[static_cast<std::size_t>(tail_)].FreeChain();
        tail_ = Next(tail_);
    }
    // A record without a pending action can only join an entry, so there must be one.
    if (!pending && Empty()) {
        AlertMsg("UndoList::Record(): nothing to append to");
        return false;
    }
    // With an action pending on an empty list this is an unused slot. The branches that use it run
    // only without a pending action, when the test above has made sure of an entry.
    UndoEntry& newest = entries_[static_cast<std::size_t>(Prev(head_))];
    if (kind == undorec::kAmend) {
        UndoEntry* last = &newest;
        while (last->HasOlder() && last->older) last = last->older;
        // After the walk, last is the entry's oldest record, the first one made for the action.
        // Only a snapshot or a node record is turned into a removal; another kind is left alone
        // and still answers true.
        if (last->Kind() == undorec::kSnapshot || last->Kind() == undorec::kNodes) {
            // The object leaves the document after all: the record keeps it
            // to put it back, and its snapshot is no longer needed.
            if (last->Kind() == undorec::kSnapshot && last->owns) delete last->link;
            last->nodes.clear();
            last->segmentCounts.clear();
            last->hasNodes = false;
            last->kind = static_cast<std::uint16_t>(undorec::kRemoved | (last->kind & UndoEntry::kMore));
            // The place is read from the object's own link, so the amendment has to come while the
            // object is still in its chain.
            last->link = last->object ? last->object->prev : nullptr;
            last->owns = last->object != nullptr;
        }
        return true;
    }
    // The saved values first, so that a refusal leaves every entry as it was.
    UndoEntry fresh;
    fresh.kind = kind;
    fresh.object = object;
    fresh.definition = definition;
    fresh.headSlot = headSlot;
    if (!SaveValues(fresh, predecessor, value)) return false;
    if (!pending) {
        // The slot in the ring has to hold the newest record, because Undo starts there. The
        // record that was in it moves to the heap and becomes the new one's older.
        auto* moved = new (std::nothrow) UndoEntry();
        if (!moved) {
            if (fresh.Kind() == undorec::kGivenSnapshot) fresh.owns = false;  // the caller keeps its copy
            AlertMsg("Out of Memory! Failed to Record Undo Info");
            return false;
        }
        // The entry's list follows the caller when it names another chain
        // that is not the child chain of a group of the stored list.
        const CompList* stored = newest.ListCopy();
        if (stored && stored->head != list.head && !(stored->head && HoldsChildChain(*stored->head, list.head))) {
            if (std::unique_ptr<CompList> copy = CopyOfList(list)) newest.SetListCopy(std::move(copy));
        }
        *moved = std::move(newest);
        newest = std::move(fresh);
        newest.kind = static_cast<std::uint16_t>(kind | UndoEntry::kMore);
        newest.older = moved;
        // The list copy stays with the slot record, whatever joins the entry.
        newest.listCopy = std::move(moved->listCopy);
        return true;
    }
    // Only the record in the slot carries a copy of the list; the older records of the entry are
    // played with the same one.
    std::unique_ptr<CompList> copy = CopyOfList(list);
    if (!copy) {
        if (fresh.Kind() == undorec::kGivenSnapshot) fresh.owns = false;
        pending_ = 0;
        return false;
    }
    UndoEntry& slot = entries_[static_cast<std::size_t>(head_)];
    slot = std::move(fresh);
    slot.listCopy = std::move(copy);
    // The action number is stored at the same index as the entry.
    actions_[static_cast<std::size_t>(head_)] = pending;
    head_ = Next(head_);
    // Counts the entries opened, not the records that join them, and an undo does not lower it.
    ++commits_;
    // The action is used up, so further records join this entry until another action is set.
    pending_ = 0;
    return true;
}

// Redo is the undo of the redo list, whose inverses come back here as a new entry. Only the
// primary list can redo; changed becomes -1 when there is nothing to play.
CompList UndoList::Redo(ViewTransform* view, CompList* current, DeviceRect& rect, int& changed) {
    rect = {};
    changed = 0;
    if (redo_) return {};
    if (!other_) {
        AlertMsg("Nothing to Redo");
        changed = -1;
        return {};
    }
    return other_->Undo(view, current, rect, changed, false);
}

// Takes the newest entry off the ring and plays its records from the newest to the oldest, freeing
// each one after its step. It collects the area to repaint in rect and sets changed to 1 if the
// picture changed, or to -1 if there was no entry.
CompList UndoList::Undo(ViewTransform* view, CompList* current, DeviceRect& rect, int& changed, bool noRedo) {
    rect = {};
    changed = 0;
    if (slots_ == 0 || Empty()) {
        AlertMsg(redo_ ? "Nothing to redo" : "No further undo information");
        changed = -1;
        return {};
    }
    // The entry is taken off at once but its slot stays filled while it plays. That holds because
    // the inverses go to the other list and cannot overwrite it.
    head_ = Prev(head_);
    const std::uint16_t action = actions_[static_cast<std::size_t>(head_)];
    UndoList* inverse = nullptr;
    if (!noRedo) {
        if (!redo_ && !other_) {
            // Made at the first undo that allows a redo. It has room for one entry more than this
            // list: 4 slots here hold 3 entries, and the new list's 5 slots hold 4. If memory runs
            // out, the undo goes on without a redo.
            auto* list = new (std::nothrow) UndoList(slots_);
            if (list) {
                list->redo_ = 1;
                list->other_ = this;
                other_ = list;
            }
        }
        inverse = other_;
        // The first inverse opens an entry under the same action and the later ones stack on it.
        // That turns the order around: for steps A and B, undo plays B then A, and redo then plays
        // A before B.
        if (inverse) inverse->pending_ = action;
    }
    UndoEntry& slot = entries_[static_cast<std::size_t>(head_)];
    const CompList* storedList = slot.ListCopy();
    // Copied, because the slot's record is the first to be played and freed, while the older
    // records still need the list.
    const CompList list = storedList ? *storedList : CompList();
    GraphComp* holdingHead = nullptr;
    // A chain of its own for the objects that kAppended steps take out, until a kDissolved step of
    // the same entry makes them the children of its group again.
    CompList holding(&holdingHead);
    bool marker = false;

    UndoEntry* r = &slot;
    while (r) {
        // Read before the step, since the record is gone at the end of the round.
        UndoEntry* olderRecord = r->HasOlder() ? r->older : nullptr;
        const std::uint16_t kind = r->Kind();
        GraphComp* c = r->object;
        CompList here = r->headSlot ? CompList(r->headSlot) : CompList();
        const bool known = KnownKind(kind);
        if (!known) AlertMsg("UD Ma5 Chor3 Ng6");
        // The inverse: before the step, or after it for kinds 2, 6, 8, 9, 11.
        auto recordInverse = [&](GraphComp* value) {
            if (!inverse) return false;
            // The last argument matters when the redo list is playing: its inverses go into the
            // primary list, which would otherwise drop the redo list in the middle of its own run.
            if (kind == undorec::kGradient) return inverse->RecordDefinition(r->definition, list, redo_);
            return inverse->Record(InverseKind(kind), c, list, redo_, value);
        };
        bool sameType = true;
        // Contents may be swapped only between objects of exactly the same class, so both size and
        // dynamic type are compared.
        if ((kind == undorec::kSnapshot || kind == undorec::kGivenSnapshot) && c && r->link)
            sameType = r->link->Size() == c->Size() && typeid(*r->link) == typeid(*c);
        if (known && !InverseAfter(kind) && kind != undorec::kMarker) recordInverse(nullptr);
        if (kind == undorec::kMarker && inverse) inverse->Record(undorec::kMarker, nullptr, list, redo_);

        // Asked before the step, because the step may replace the attributes. Such an object makes
        // the whole view count as changed.
        const bool paintsWhole = c && c->attr.FillKind() == GraphAttr::kFillClip;
        const DeviceRect before = AreaBeforeAndAfter(kind) ? DeviceBounds(view, c) : DeviceRect();
        // The removed ones are measured while they are still whole.
        if (kind == undorec::kAdded || kind == undorec::kGrouped) {
            AddArea(rect, DeviceBounds(view, c));
            // A page that shows the inside of a group that leaves the
            // document would show a list that is gone.
            auto* editingView = dynamic_cast<TEditingView*>(view);
            if (GraphComp** inside = c ? ChildSlot(c) : nullptr; inside && editingView)
                editingView->ClosePagesInside(inside);
        }

        switch (kind) {
        case undorec::kAdded:
            // The inverse record owns it from now on; a caller that withdraws
            // its own step keeps it.
            if (c && here.head) here.RmObj(c);
            break;
        case undorec::kRemoved:
        case undorec::kTakenOut:
            if (c && here.head) {
                // The remembered neighbour may have left this chain since. The object is then
                // appended, so it is still back in the document, only in another place.
                if (r->link && !InChain(*here.head, r->link)) {
                    AlertMsg("Inconsistent Undo Info.. place at the top");
                    here.Append(c);
                } else {
                    here.InsertAfter(c, r->link);
                }
                // Cleared only when the object really went back; otherwise the record still owns
                // it and deletes it when freed.
                r->owns = false;  // back in the document
            }
            break;
        case undorec::kPlace:
            if (c && here.head) {
                // It may have moved to another chain (another layer): it is
                // taken out wherever it stands in the entry's document.
                CompList whole = list.head && list.FindOwnerList(c, false).head ? CompList(list.head) : here;
                if (!whole.RmObj(c)) {
                    AlertMsg("Gor Si UD g liu");
                } else if (r->link && !InChain(*here.head, r->link)) {
                    // Kept in the tree rather than lost.
                    AlertMsg("bad position");
                    here.Append(c);
                } else {
                    here.InsertAfter(c, r->link);
                }
            }
            break;
        case undorec::kAppended:
            // Held in the order in which the steps are played, which becomes the order of the
            // group's children.
            if (c && here.head && here.RmObj(c)) holding.Append(c);
            break;
        case undorec::kDissolved:
            if (!c || !ChildSlot(c) || !comptype::IsGroupFamily(c->TypeCode())) {
                // The children must have been collected by earlier steps of this entry. Without
                // any, the group stays with the record.
                AlertMsg("Bad Undo record.");
            } else if (!holdingHead) {
                AlertMsg("grouplist.head==NULL?");
            } else if (here.head) {
                *ChildSlot(c) = holdingHead;
                // The first held object becomes a first child and so has no predecessor. The
                // holding chain then starts empty for a further group in the same entry.
                holdingHead->prev = nullptr;
                holdingHead = nullptr;
                holding = CompList(&holdingHead);
                if (r->link && !InChain(*here.head, r->link)) {
                    AlertMsg("Inconsistent Undo Info.. place at the top");
                    here.Append(c);
                } else {
                    here.InsertAfter(c, r->link);
                }
                r->owns = false;
                c->InvalidateBounds();
            }
            break;
        case undorec::kGrouped:
            // The group leaves the chain and lets go of its children. The kTakenOut records played
            // after it put them back in the document one by one.
            if (c && here.head && here.RmObj(c)) {
                if (auto* group = dynamic_cast<GroupComp*>(c)) {
                    GraphComp* lastChild = nullptr;
                    group->TakeChildren(&lastChild);
                }
            }
            break;
        case undorec::kSnapshot:
        case undorec::kGivenSnapshot:
            if (c && r->link) {
                if (!sameType) {
                    AlertMsg("Undo: diff obj types");
                } else {
                    // Swapping keeps the object at its address, so records and links that point to
                    // it stay valid, and it leaves the newer state in the copy.
                    c->SwapContents(*r->link);
                    c->InvalidateBounds();
                    c->ComputeBounds();
                    // The copy now holds the newer state: the inverse takes it.
                    if (inverse && recordInverse(r->link)) r->owns = false;
                }
            }
            break;
        case undorec::kAttributes:
        case undorec::kAttributes2:
            if (c && r->attributes) {
                const std::uint16_t code = c->TypeCode();
                RTryCatch([&] { c->attr.Assign(*r->attributes); });
                // The type code is put back after the assignment, so that restoring attributes
                // does not change what type the object counts as.
                c->SetTypeCode(code);
                c->InvalidateBounds();
                c->ComputeBounds();
            }
            break;
        case undorec::kTransform:
            if (c) {
                c->transform.CopyFrom(r->transform);
                c->SetBaseTransform(r->hasBase ? r->baseTransform : c->transform);
                // A text along a path lays its letters out from both its own
                // transform and its path's; the inverses run in the opposite
                // order, so it is laid out again whenever its transform comes
                // back, whichever of the two was restored first.
                if (auto* text = dynamic_cast<TextComp*>(c); text && text->GetMaster()) text->FollowPath(view, 2);
                c->InvalidateBounds();
                c->ComputeBounds();
            }
            break;
        case undorec::kFirstDependent:
            if (c) c->firstDependent = r->link;
            break;
        case undorec::kNextDependent:
            if (c && !c->SetNextDependent(r->link)) AlertMsg("Undo: not a dependent object.");
            break;
        case undorec::kMaster:
        case undorec::kCloneMaster:
        case undorec::kMaster3:
            if (c && !c->SetMaster(r->link)) AlertMsg("undo: not a dependent obj?");
            break;
        case undorec::kNodes:
            if (auto* path = dynamic_cast<PathComp*>(c)) {
                RTryCatch(
                    [&] {
                        // Fewer than two nodes make no path, so the path is emptied.
                        if (!r->hasNodes || r->nodes.size() < 2) {
                            path->SetNodeData(0, {}, 0, {});
                            return;
                        }
                        const auto n = r->nodes.size();
                        // The new arrays are complete before the path is given them; if memory
                        // runs out here, the path keeps the nodes it had.
                        auto nodes = GeomArray<PathPoint>::MakeOrRaise(
                            static_cast<std::size_t>(PathComp::CapacityFor(static_cast<std::int32_t>(n))));
                        std::copy(r->nodes.begin(), r->nodes.end(), nodes.Data());
                        const auto segments = static_cast<std::int32_t>(r->segmentCounts.size());
                        GeomArray<std::int32_t> counts;
                        // With a single segment the count list stays empty, as the number of nodes
                        // already says it all.
                        if (segments > 1) {
                            counts = GeomArray<std::int32_t>::MakeOrRaise(r->segmentCounts.size());
                            std::copy(r->segmentCounts.begin(), r->segmentCounts.end(), counts.Data());
                        }
                        path->SetNodeData(segments, std::move(counts), static_cast<std::int32_t>(n),
                                          std::move(nodes));
                    });
                // The cached polyline was made from the nodes just replaced, so it has to go with
                // them.
                path->DropPolylineCache();
                path->InvalidateBounds();
                path->ComputeBounds();
            }
            break;
        case undorec::kGradientVector:
            if (auto* path = dynamic_cast<PathComp*>(c))
                RTryCatch([&] { path->SetGradientPoints(r->hasGradientVector ? r->gradientVector : nullptr); });
            break;
        case undorec::kTextLayout:
            if (auto* text = dynamic_cast<TextComp*>(c)) {
                std::copy(std::begin(r->layout.position), std::end(r->layout.position), text->position);
                text->pathOffset = r->layout.pathOffset;
                std::copy(std::begin(r->layout.reserved), std::end(r->layout.reserved), text->reserved);
                text->layoutFlags = r->layout.layoutFlags;
                text->InvalidateBounds();
                text->ComputeBounds();
            }
            break;
        case undorec::kGradient:
            if (r->definition && r->definitionCopy) {
                // The stops are copied into the existing definition instead of replacing it, so
                // objects that point to it stay valid.
                r->definition->CopyStopsFrom(r->definitionCopy.get());
                r->definition->SetName(r->definitionCopy->GetName());
                DefinitionChanged(*r->definition);
                seam::RefreshGradientPalette();
            }
            // Every user of the definition redrew itself.
            rect = {};
            break;
        case undorec::kWidthProfile:
            if (auto* path = dynamic_cast<PathComp*>(c)) {
                RTryCatch(
                    [&] {
                        path->SetWidthProfile(static_cast<std::int32_t>(r->widths.size()),
                                              r->widths.empty() ? nullptr : r->widths.data());
                    });
                path->InvalidateBounds();
                path->ComputeBounds();
            }
            break;
        case undorec::kMarker:
            marker = true;
            break;
        default:
            break;
        }
        if (known && InverseAfter(kind) && kind != undorec::kSnapshot && kind != undorec::kGivenSnapshot)
            recordInverse(nullptr);

        // The changed area.
        if (AreaOfObject(kind) && kind != undorec::kAdded && kind != undorec::kGrouped)
            AddArea(rect, DeviceBounds(view, c));
        if (AreaBeforeAndAfter(kind)) {
            // Both the old and the new bounds are added: the first to clear where the object
            // stood, the second to draw it where it is now.
            AddArea(rect, before);
            AddArea(rect, DeviceBounds(view, c));
        }
        if (paintsWhole && view) AddArea(rect, seam::ViewBounds(view));
        if (ChangesPicture(kind) || paintsWhole) changed = 1;
        // The object selected again, its dependents following it.
        if (c && kind != undorec::kGradient && known) {
            c->Select(true);
            c->UpdateDependents(view, 2);
        }
        // The step changed the chain through a list object of its own, so the caller's list on the
        // same chain is built anew from its head.
        if (current && r->headSlot && r->headSlot == current->head) *current = CompList(current->head);
        // The slot belongs to the ring's array and is only emptied for reuse, while the older
        // records were allocated one by one and are deleted. Its older link is cleared first; the
        // loop already holds the next record.
        if (r == &slot) {
            slot.older = nullptr;
            slot.kind &= UndoEntry::kKindMask;
            slot.FreeContents();
            r = nullptr;
        } else {
            delete r;
            r = nullptr;
        }
        r = olderRecord;
    }
    // An entry with a marker answers an empty list in place of the caller's current one.
    if (marker) return {};
    return current ? *current : CompList();
}
