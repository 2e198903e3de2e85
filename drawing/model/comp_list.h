// Component lists and the depth-first walks over component trees.
//
// A document's objects form a tree of doubly linked sibling chains: the
// top-level chain, and inside every group, layer, group effect and text the
// chain hanging from its first-child field. CompList is the handle through
// which one chain is edited; the iterators visit a tree depth first.
//
// Walk flags (bits of the u32):
//   1    enter groups, layers and group effects
//   2    enter texts (their glyph paths are visited instead)
//   8    visit groups: an enterable component is returned itself before its
//        children (CompListIter only)
//   16   do not enter group effects
//   128  start from the end (and descend to last children)
//   256  do not enter a group or group effect whose leaves are all selected
//        (layers are entered regardless)
// An iterator is valid from First to Release; the tree must not be changed
// so that it unlinks the components the walk stands on. Stacks come from the
// runtime heap (8 entries, growing by 8); when they cannot be had the walk
// ends as at the end of the tree.
#pragma once

#include <cstdint>

#include "drawing/model/graph_comp.h"
#include "drawing/geom/runtime_heap.h"

class GraphAttr;
class Layer;
class MapDefn;

namespace walk {
constexpr std::uint32_t kEnterGroups = 1;
constexpr std::uint32_t kEnterTexts = 2;
constexpr std::uint32_t kVisitGroups = 8;
constexpr std::uint32_t kNoGroupEffects = 16;
constexpr std::uint32_t kFromEnd = 128;
constexpr std::uint32_t kNotAllSelected = 256;
}  // namespace walk

// Whether the walk descends into the component under these flags.
bool IsEnterable(GraphComp* component, std::uint32_t flags);

struct CompList {
    GraphComp** head = nullptr;  // the slot holding the first component
    GraphComp* last = nullptr;

    CompList() = default;
    // last is found by walking the next links.
    explicit CompList(GraphComp** headSlot);
    CompList Copy() const { return *this; }
    GraphComp* First() const { return head ? *head : nullptr; }

    void Prepend(GraphComp* component);
    void Append(GraphComp* component);
    // After `after`, or at the front for nil.
    void InsertAfter(GraphComp* component, GraphComp* after);
    // Finds the component anywhere in the tree (groups included), unlinks it
    // and answers it (its own links are left as they were); alerts and
    // answers nil when it is not found.
    GraphComp* RmObj(GraphComp* component);
    // Puts newComp in the place of old (found among the components that are
    // not enterable); old keeps its links. Alerts and answers nil when old is
    // not found.
    GraphComp* ReplObj(GraphComp* old, GraphComp* newComp);
    // The list whose chain directly holds the component ({nil, nil} when
    // none); with topOnly only the top chain is searched.
    CompList FindOwnerList(GraphComp* component, bool topOnly) const;

    // Selection operations; each invalidates what changed when a view is
    // given.
    void SelectAll(ViewTransform* view, bool on);
    void SelectAllEditable(ViewTransform* view, bool on);
    void InvertSelection(ViewTransform* view, bool wholeObjects);
    // mode 1: same stroke definition; 4: same stroke; 8: same fill.
    void SelectSimilar(ViewTransform* view, std::uint32_t mode, const GraphAttr& attributes, const MapDefn* mapping);
    void SelectMasters(ViewTransform* view);
    void SelectTextPaths(ViewTransform* view, bool deselectTexts);
    void LinkTextPathSelection(ViewTransform* view);

    // ---- Editing operations (drawing/edit/): every change is recorded for
    // undo through the view before or after it happens, and nothing removed
    // is destroyed (the undo record keeps it), except by DestroySelected.
    // The root list is the one handed to every undo record.
    void Delete(ViewTransform* view, GraphComp* component);
    // mode 0: whole components; 1: a selected path with tagged nodes loses
    // only those; 2: only tagged nodes go.
    void DeleteSelection(ViewTransform* view, int mode);
    bool DetachFromMaster(ViewTransform* view, GraphComp* dependent);
    // 0 nothing, 1 dependents set free, 2 a copy of the master took the
    // keeper's place.
    int DetachDependents(ViewTransform* view, GraphComp* removed);
    // Removes empty groups and dissolves groups of one component (root nil:
    // this list).
    void PruneGroups(ViewTransform* view, const CompList* root);
    bool Replace(ViewTransform* view, GraphComp* old, GraphComp* newComp);
    void DestroySelected();
    bool IndexOf(GraphComp* component, std::int32_t& position) const;
    GraphComp* ComponentAt(std::int32_t& position) const;

    void UpOne(ViewTransform* view, const CompList& root);
    void DownOne(ViewTransform* view, const CompList& root);
    void ToFront(ViewTransform* view, const CompList& root);
    void ToBack(ViewTransform* view, const CompList& root);
    void MoveAbove(GraphComp* component, GraphComp* target, ViewTransform* view, const CompList& root);
    void MoveBelow(GraphComp* component, GraphComp* target, ViewTransform* view, const CompList& root);
    bool LayerUpOne(ViewTransform* view, GraphComp* layer);
    bool LayerDownOne(ViewTransform* view, GraphComp* layer);
    bool LayerToTop(ViewTransform* view, GraphComp* layer);
    bool LayerToBack(ViewTransform* view, GraphComp* layer);
    bool MoveSelectionToLayer(ViewTransform* view, GraphComp* target);
    bool MoveSelectionInto(ViewTransform* view, GraphComp* target, bool append);

    void MakeGroup(ViewTransform* view);
    void MakeMask(ViewTransform* view);
    // mode 0 dissolves plain groups, 1 group effects (masks).
    void UngroupSelected(ViewTransform* view, const CompList& root, int mode);

    bool DuplicateSelected(ViewTransform* view, const CompList& root, std::int32_t depth, CompList* destination);
    bool MakeClones(ViewTransform* view, const CompList& root, std::int32_t depth);
    // Flags: 1 drop the cached derived data, 2 leave components with tagged
    // nodes alone. Answers the number of components transformed whole.
    std::int32_t TransformSelected(ViewTransform* view, const TransformHandle& transform, std::uint32_t flags);

    void ToPath(ViewTransform* view);
    void Unstructure(ViewTransform* view);
    // mode 0 To Path, 1 Unstructure.
    void ConvertSelected(ViewTransform* view, int mode);
    GraphComp* ConvertComp(ViewTransform* view, GraphComp* component, int mode);
};

// Walks a chain; groups, layers and group effects are recursed into,
// everything else gets Select(on).
void SelectChainDeep(GraphComp* first, bool on);
// The lock test of the attribute-dropping operations: never locked.
inline int IsLockedComp(const GraphComp*) { return 0; }

// The skip test and layer hook of the filter iterators.
class CompFilter {
public:
    virtual ~CompFilter() = default;
    virtual bool Skip(GraphComp* component) = 0;
    virtual void OnLayer(Layer* layer) = 0;
};

// A layer that is hidden or locked (the editable walks skip it).
bool IsHiddenOrLockedLayer(const GraphComp* component);

// One component per level; covers the start, the siblings after it and
// their descendants.
class CompIter {
public:
    explicit CompIter(CompFilter* filter = nullptr) : filter_(filter) {}
    ~CompIter() { Release(); }
    CompIter(const CompIter&) = delete;
    CompIter& operator=(const CompIter&) = delete;

    GraphComp* First(GraphComp* start, std::uint32_t flags);
    GraphComp* Next();
    GraphComp* Prev();
    void Release();

    std::uint32_t flags = 0;
    std::int32_t depth = 0;
    std::int32_t capacity = -1;

private:
    GraphComp* Settle(GraphComp* candidate, bool backward);
    GraphComp* Sibling(GraphComp* c, bool backward) const;
    GraphComp* Filtered(GraphComp* c, bool backward);
    bool Room(std::int32_t level);

    CompFilter* filter_ = nullptr;
    GraphComp* start_ = nullptr;
    GeomArray<GraphComp*> stack_;
};

// One level per chain: {head slot, last, current}.
class CompListIter {
public:
    struct Level {
        GraphComp** head = nullptr;
        GraphComp* last = nullptr;
        GraphComp* current = nullptr;
    };

    explicit CompListIter(CompFilter* filter = nullptr) : filter_(filter) {}
    ~CompListIter() { Release(); }
    CompListIter(const CompListIter&) = delete;
    CompListIter& operator=(const CompListIter&) = delete;

    GraphComp* First(GraphComp** head, GraphComp* last, std::uint32_t flags);
    GraphComp* Next(bool skipChildren = false);
    GraphComp* Prev(bool skipChildren = false);
    void Release();

    std::uint32_t flags = 0;
    std::int32_t depth = 0;
    std::int32_t capacity = -1;

private:
    GraphComp* Step(bool skipChildren, bool backward);
    GraphComp* Settle(GraphComp* candidate, bool backward);
    GraphComp* Filtered(GraphComp* c, bool backward);
    // 1 descended (child is the first one to visit), 0 nothing inside, -1 no
    // room for the level.
    int Descend(GraphComp* group, bool backward, GraphComp*& child);
    GraphComp* End();

    CompFilter* filter_ = nullptr;
    GeomArray<Level> stack_;
};

class CompFilterIter : public CompFilter {
public:
    CompFilterIter() : iter_(this) {}
    GraphComp* First(GraphComp* start, std::uint32_t flags) { return iter_.First(start, flags); }
    GraphComp* Next() { return iter_.Next(); }
    GraphComp* Prev() { return iter_.Prev(); }
    void Release() { iter_.Release(); }

protected:
    CompIter iter_;
};

class CompListFilterIter : public CompFilter {
public:
    CompListFilterIter() : iter_(this) {}
    GraphComp* First(GraphComp** head, GraphComp* last, std::uint32_t flags) { return iter_.First(head, last, flags); }
    GraphComp* Next(bool skipChildren = false) { return iter_.Next(skipChildren); }
    GraphComp* Prev(bool skipChildren = false) { return iter_.Prev(skipChildren); }
    void Release() { iter_.Release(); }

protected:
    CompListIter iter_;
};

// The editable components (hidden and locked layers skipped).
class EditableCompIter : public CompFilterIter {
public:
    bool Skip(GraphComp* component) override;
    void OnLayer(Layer*) override {}
};

class EditableCompListIter : public CompListFilterIter {
public:
    bool Skip(GraphComp* component) override;
    void OnLayer(Layer*) override {}
};

// The colour of the shared highlight tools (selection pen, dotted control
// pen, selection brush; 255 by default) and the port layer's hook that
// rebuilds them in a colour (the port layer's RebuildHighlightTools;
// tests may replace it).
extern std::uint32_t gHighlightToolColor;
extern void (*gRebuildHighlightTools)(std::uint32_t color);
void SetHighlightToolColor(std::uint32_t color);

// The drawing walk: hidden layers are skipped. Entering a layer, with the
// layer-colour flag the highlight tools take the layer's colour; with a
// mode word (and a default mode other than 0x1000) the word takes the
// layer's display mode (the default for a layer of 0x1000). The destructor
// puts both back.
class VisibleCompIter : public CompFilterIter {
public:
    VisibleCompIter(std::uint16_t defaultMode, std::uint16_t* modeWord, bool layerColours)
        : defaultMode_(defaultMode), modeWord_(modeWord), layerColours_(layerColours) {}
    ~VisibleCompIter() override;

    bool Skip(GraphComp* component) override;
    void OnLayer(Layer* layer) override;

private:
    std::uint16_t defaultMode_ = 0x1000;
    std::uint16_t* modeWord_ = nullptr;
    bool layerColours_ = false;
};
