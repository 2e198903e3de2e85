// What the editing operations of component lists (comp_list.h: deleting,
// stacking, grouping, duplicating, transforming, converting) share: the undo
// step kinds they record through the editing view, and the two things every
// step does to a component, redrawing its area and recording it.
#pragma once

#include <cstdint>

#include "drawing/model/comp_list.h"

// The kinds of the editing view's undo steps (seam::RecordUndo), with what
// the view's undo does with each.
namespace undokind {
constexpr std::int16_t kInserted = 1;        // after an insertion: taken out again
constexpr std::int16_t kRemoved = 2;         // before an unlink: put back after its predecessor
constexpr std::int16_t kState = 4;           // before a transform or shape change: the state back
constexpr std::int16_t kPlace = 5;           // before a move in a chain: back after its predecessor
constexpr std::int16_t kIntoGroup = 6;       // before it goes into a new group: back after its predecessor
constexpr std::int16_t kForGroup = 7;        // after it took a dissolved group's place: collected back
constexpr std::int16_t kDissolved = 8;       // before a group is dissolved: back with the collected ones
constexpr std::int16_t kNodes = 9;           // before a node operation: the nodes back
constexpr std::int16_t kFirstDependent = 13; // before a master's first-dependent link changes
constexpr std::int16_t kNextDependent = 14;  // before a dependent's next-dependent link changes
constexpr std::int16_t kTextMaster = 15;     // before a text along a path loses its path
constexpr std::int16_t kCloneMaster = 16;    // before a clone's master changes
constexpr std::int16_t kGroupPlaced = 18;    // after a new group was placed: taken out, children released
constexpr std::int16_t kNodeTransform = 20;  // before the nodes are transformed
}  // namespace undokind

namespace listedit {

// Redraws the component's device area, the view's off-screen copy
// refreshed first (nothing without a view).
void Invalidate(ViewTransform* view, GraphComp* component);
// Records one undo step for the component against the root list.
void Record(ViewTransform* view, std::int16_t kind, GraphComp* component, const CompList& root);
// Puts the chain first..last in the place of old in the list's chain (old
// keeps its own links).
void SpliceInPlace(CompList& list, GraphComp* old, GraphComp* first, GraphComp* last);
// The text the Text tool is typing into: never removed.
bool IsTextBeingEdited(const GraphComp* component);

}  // namespace listedit

// The editing view's Clone command: names the undo action 22 ("Clone"),
// suspends the current tool, clones the selection of the view's document
// and resumes the tool.
void CloneSelection(ViewTransform* view);
