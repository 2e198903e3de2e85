// The selection tools' operations of the hit kinds: click selection and the
// moves of objects (kind 9), the marquee (10), control points and the stroke
// handle (11), nodes (12) and segments with their hot spot (13).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/tools/selection_tool_base.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {


// Left greater than right marks the empty rectangle; equal edges still count as an area to redraw.
bool IsNoExtent(const DeviceRect& r) { return r.left > r.right; }

// An empty operand is passed over, because its edges would distort the minimum and maximum. With
// both empty the result is empty too.
DeviceRect UnionOfExtents(const DeviceRect& a, const DeviceRect& b) {
    if (IsNoExtent(a)) return b;
    if (IsNoExtent(b)) return a;
    return DeviceRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom)};
}

// Selected, and no tagged node.
bool IsFull(const GraphComp* c) { return c->IsSelected() == 1 && c->tagCount == 0; }

GroupComp* AsGroup(GraphComp* c) {
    return comptype::IsGroupFamily(c->TypeCode()) ? dynamic_cast<GroupComp*>(c) : nullptr;
}

// Every component inside the group, at any depth, is fully selected.
bool AllFull(GraphComp* c) {
    // Recurses down to the single objects and asks those alone: a group's own selection flag is
    // not consulted, and a group without members counts as full.
    GroupComp* group = AsGroup(c);
    if (!group) return IsFull(c);
    for (GraphComp* k = group->firstChild; k; k = k->next)
        if (!AllFull(k)) return false;
    return true;
}

// A group is complete at the first level when each member is fully
// selected, further out when each member that is not a group is.
bool IsComplete(GroupComp* group, bool firstLevel) {
    // With firstLevel false a member group is passed over whatever its state, so an outer group
    // can be complete while a nested one is not.
    for (GraphComp* k = group->firstChild; k; k = k->next) {
        if (AsGroup(k)) {
            if (firstLevel && !AllFull(k)) return false;
        } else if (!IsFull(k)) {
            return false;
        }
    }
    return true;
}

// The components enclosing the target, outermost first; false when the
// target is not in the chain (or lies in a hidden or locked layer).
bool FindEnclosing(GraphComp* first, GraphComp* target, std::vector<GraphComp*>& chain) {
    // Depth-first search with the chain as its path: a group is pushed before its members are
    // searched and popped when they do not hold the target, so a failed search leaves the chain as
    // it was. Enclosing layers stay in the chain, and the callers filter them.
    for (GraphComp* c = first; c; c = c->next) {
        if (c == target) return true;
        if (IsHiddenOrLockedLayer(c)) continue;
        GroupComp* group = AsGroup(c);
        if (!group) continue;
        chain.push_back(c);
        if (FindEnclosing(group->firstChild, target, chain)) return true;
        chain.pop_back();
    }
    return false;
}

RECT ToRect(const DeviceRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

// ---- Click selection ----

GraphComp* SelectionToolBase::TopGroupOf(GraphComp* object) const {
    // For an object inside layer L, group A and group B the chain is L, A, B and the answer is A;
    // an object lying directly in a layer gives null.
    std::vector<GraphComp*> chain;
    if (!view || !FindEnclosing(view->objects.First(), object, chain)) return nullptr;
    for (GraphComp* c : chain)
        if (!comptype::IsLayer(c->TypeCode())) return c;
    return nullptr;
}

bool SelectionToolBase::ClickSelect() {
    GraphComp* hit = hitObject;
    if (!hit || !view) return false;
    std::vector<GraphComp*> chain;
    FindEnclosing(view->objects.First(), hit, chain);
    // Read before anything changes: a repeated click is recognised by the object being full
    // already.
    const bool wasFull = IsFull(hit);
    GraphComp* top = nullptr;
    for (GraphComp* c : chain)
        if (!comptype::IsLayer(c->TypeCode())) {
            top = c;
            break;
        }
    GraphComp* found = nullptr;
    bool groupFull = false;
    if (kind == kSelectObjects) {
        found = top;
        if (top && wasFull) groupFull = AllFull(top);
    } else if (kind == kSelectGroups && wasFull) {
        // Climbs from the innermost group outwards and stops at the first one that is not
        // complete. With a path in group B inside group A, the first click takes the path, the
        // second takes B if a sibling is not selected, and later ones can reach A. If nothing
        // stops the climb, the outermost group stays chosen.
        found = top;
        bool firstLevel = true;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it, firstLevel = false) {
            GroupComp* group = AsGroup(*it);
            const bool plain = group && !comptype::IsLayer((*it)->TypeCode()) && !comptype::IsGroupEffect((*it)->TypeCode());
            if (!plain || !IsComplete(group, firstLevel)) {
                found = *it;
                break;
            }
        }
    }
    if (shiftDown) {
        // A group selected in part is completed first; a Shift-click drops it once all its members
        // are full.
        if (kind == kSelectObjects && top) {
            top->Select(!groupFull);
        } else {
            hit->Select(!wasFull);
            hit->UntagAllNodes(0);
        }
        return true;
    }
    bool changed = false;
    const bool wasSelected = hit->IsSelected() != 0;
    EditableCompIter walk;
    // The others are deselected when the hit object was not selected before. Pressing one of three
    // selected objects keeps all three, so a drag that follows moves them together; their node
    // tags go in either case.
    for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags)); c; c = walk.Next()) {
        if (c == hit || c->IsSelected() == 0) continue;
        if (!wasSelected) {
            c->Select(false);
            changed = true;
        }
        if (c->tagCount > 0) {
            c->UntagAllNodes(0);
            changed = true;
        }
    }
    walk.Release();
    if (hit->tagCount > 0) {
        hit->UntagAllNodes(0);
        changed = true;
    }
    if (hit->IsSelected() == 0) {
        hit->Select(true);
        changed = true;
    }
    // The climb above can stop on a layer, which must not be selected as a whole. A group that is
    // full already is left out, so that no change is reported where there is none.
    if (found && !comptype::IsLayer(found->TypeCode()) && !AllFull(found)) {
        found->Select(true);
        changed = true;
    }
    return changed;
}

// The caller passes the feedbackArea it copied ahead of UpdateSelection, which overwrites it; the
// union covers the old and the new place in one redraw.
void SelectionToolBase::RedrawSelectionAround(const DeviceRect& before) {
    if (!view) return;
    const DeviceRect area = UnionOfExtents(before, feedbackArea);
    if (!IsNoExtent(area)) view->drawing.RedrawSelection(*view, ToRect(area), true);
}

// ---- Objects (kind 9) ----

void SelectionToolBase::PressObject() {
    const DeviceRect kept = feedbackArea;
    if (!ClickSelect()) return;
    UpdateSelection(true);
    RedrawSelectionAround(kept);
}

// A Shift-press can have deselected the hit object, and the drag then carries nothing.
// ReleaseObject makes the same test, so it finishes just what was tracked.
void SelectionToolBase::DragObject(int phase) {
    if (dragState == 1 && hitObject && hitObject->IsSelected() != 0) TrackTransformDrag(phase);
}

void SelectionToolBase::ReleaseObject() {
    if (dragState == 1 && hitObject && hitObject->IsSelected() != 0) FinishTransformDrag();
}

// ---- The marquee (kind 10) ----

void SelectionToolBase::PressMarquee() { BeginMarquee(); }

void SelectionToolBase::DragMarquee(int phase) {
    if (view) SetStatusText(view->DragText(pressDoc, currentDoc));
    TrackMarquee(phase);
}

void SelectionToolBase::ReleaseMarquee() {
    EndMarquee();
    if (!view) return;
    // The objects of hidden and locked layers keep their selection: the
    // tools neither take nor drop what cannot be edited.
    if (!shiftDown)
        for (GraphComp* c = view->objects.First(); c; c = c->next)
            if (!IsHiddenOrLockedLayer(c)) c->Select(false);
    // State 2 is a click without a drag. The press may have passed over an unselected object, as
    // Press can limit its test to selected ones, so the spot is tested again with that limit off.
    if (dragState == 2) {
        GraphComp* object = nullptr;
        PathHit ref;
        const std::int32_t kindHit = HitTest(pressDevice.x, pressDevice.y, &object, &ref, false);
        // A miss is kind 10 and passes the comparison with 9, so the null object has to rule it
        // out; a handle, 1 to 8, fails the comparison.
        if (object && kindHit >= kHitObject) {
            hitObject = object;
            hitRef = ref;
            ClickSelect();
        }
    } else {
        std::vector<GraphComp*> taken;
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags)); c;
             c = walk.Next()) {
            // Nodes are tried first, the outline only when no node is tagged. Outside the node
            // tool the tags merely serve as the test and are taken off again.
            if (TagNodesInMarquee(c)) {
                if (kind != kSelectNodes) c->UntagAllNodes(0);
                taken.push_back(c);
            } else if (MarqueeCrossesObject(c)) {
                c->UntagAllNodes(0);
                taken.push_back(c);
            }
        }
        walk.Release();
        for (GraphComp* c : taken) {
            if (kind == kSelectObjects && !shiftDown)
                if (GraphComp* top = TopGroupOf(c)) top->Select(true);
            if (c->IsSelected() == 0) c->Select(true);
        }
    }
    UpdateSelection(true);
}

// ---- Nodes (kind 12) ----

void SelectionToolBase::DeselectOthers(GraphComp* keep) {
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags)); c; c = walk.Next()) {
        if (c == keep || c->IsSelected() == 0) continue;
        c->Select(false);
        c->UntagAllNodes(0);
    }
}

void SelectionToolBase::PressNode() {
    if (!view || !hitObject) return;
    const DeviceRect kept = feedbackArea;
    const std::int32_t n = hitRef.node;
    // An unshifted press on a node that is already tagged changes no tags, so several tagged nodes
    // can be dragged by any one of them. The Shift toggle can leave the object without a tag,
    // which ReleaseNode puts right after a click.
    if (shiftDown) {
        hitObject->ToggleTagNode(n, 0);
    } else if (!hitObject->IsNodeTagged(n)) {
        DeselectOthers(hitObject);
        hitObject->UntagAllNodes(0);
        hitObject->TagNode(n, 0);
    }
    hitObject->Select(true);
    UpdateSelection(true);
    RedrawSelectionAround(kept);
}

void SelectionToolBase::DragNode(int phase) {
    if (hitObject && (hitObject->IsNodeTagged(hitRef.node) || hitObject->IsSelected() != 0)) TrackTransformDrag(phase);
}

void SelectionToolBase::ReleaseNode() {
    if (!view || !hitObject) return;
    if (dragState == 1) {
        if (hitObject->IsSelected() != 0) FinishTransformDrag();
        return;
    }
    if (dragState == 2 && hitObject->IsSelected() != 0 && hitObject->tagCount == 0) {
        // A Shift-click took the path's last tag: the node is tagged again,
        // so the path does not stay selected without one.
        DeselectOthers(hitObject);
        hitObject->UntagAllNodes(0);
        hitObject->TagNode(hitRef.node, 0);
        hitObject->Select(true);
        UpdateSelection(true);
    }
}

// ---- Control points and the stroke handle (kind 11) ----

void SelectionToolBase::PressControlPoint() {}

void SelectionToolBase::DragControlPoint(int phase) {
    if (!view || !hitObject) return;
    // Bit 1 of phase takes the old outline off and applies the move, bit 2 draws the new outline;
    // outlineShown_ keeps the exclusive-or drawing in pairs.
    if (phase & 1) {
        UpdateFeedbackTransform();
        // The undo record and the start area must be taken before NodeOp changes the object.
        // undoNamed keeps the action from being named twice in one press.
        if (firstDrag) {
            startArea = hitObject->GetDeviceBounds(view);
            if (!undoNamed) {
                view->SetUndoAction(kActionEditNode);
                undoNamed = 1;
            }
            view->RecordUndo(kUndoWholeObject, hitObject, view->objects.head, view->objects.last);
            firstDrag = 0;
        } else if (outlineShown_) {
            // Drawn again in its unchanged shape the outline cancels itself; after NodeOp it would
            // no longer match the pixels.
            hitObject->DrawOutline(view, hitRef.node, 0);
            outlineShown_ = false;
        }
        const FloatPoint p = ToDocument(currentDevice);
        hitRef.x = p.x;
        hitRef.y = p.y;
        hitObject->NodeOp(nodeop::kDrag, &hitRef, p.x, p.y, nullptr, false);
        if (hitRef.node == PathHit::kStrokeHandleNode) {
            // strokeAngle counts 65536 to the full turn: 8192 shows as 45.00 deg.
            char text[128];
            std::snprintf(text, sizeof text, "Shear:%.2f deg   Width:%.2f pt",
                          hitObject->attr.strokeAngle * (1.0 / 65536.0) * 360.0,
                          static_cast<double>(hitObject->attr.strokeWidth));
            SetStatusText(text);
        }
    }
    if ((phase & 2) && !outlineShown_) {
        hitObject->DrawOutline(view, hitRef.node, 0);
        outlineShown_ = true;
    }
}

void SelectionToolBase::ReleaseControlPoint() {
    if (!view || !hitObject) return;
    if (outlineShown_) {
        hitObject->DrawOutline(view, hitRef.node, 0);
        outlineShown_ = false;
    }
    if (firstDrag) return;
    // The bounds are renewed before UpdateSelection, which reads them to place the handles. Then
    // the area from before the drag and the new one are both invalidated.
    hitObject->InvalidateBounds();
    hitObject->ComputeBounds();
    UpdateSelection(true);
    if (!IsNoExtent(startArea)) view->InvalidateArea(startArea, 0, true);
    if (selCount > 0) view->InvalidateArea(hitObject->GetDeviceBounds(view), 0, true);
    hitObject->UpdateDependents(view, kNodesChanged);
}

// ---- Segments (kind 13) ----

namespace {

// The move-or-bend decision of a segment drag, one for every selection tool.
bool gSegmentMoveMode = false;

}  // namespace

// A second call at the same spot removes the mark, so grabMarkShown_ has to follow each call.
void SelectionToolBase::DrawGrabMark() {
    if (!view) return;
    const DevicePoint p = ToDevice(FloatPoint{hitRef.x, hitRef.y});
    xPen* pen = gDrawingResources && gDrawingResources->markerPen ? gDrawingResources->markerPen : feedbackPen.get();
    PushPen(pen);
    PushBrush(gDrawingResources && gDrawingResources->hollowBrush ? gDrawingResources->hollowBrush
                                                                   : gPortResources.hollowBrush);
    const int oldMode = xSetRasterMode(R2_XORPEN);
    xRectangle(gCurrentPort.deviceContext, p.x - 1, p.y - 1, p.x + 3, p.y + 3);
    xSetRasterMode(oldMode);
    PopBrush();
    PopPen();
}

void SelectionToolBase::PressSegment() {
    if (!view || !hitObject) return;
    const DeviceRect kept = feedbackArea;
    if (!shiftDown) DeselectOthers(hitObject);
    // When both end nodes are tagged the tags stay, and DragSegment will move the segment.
    // Otherwise the nearer end alone is tagged: t = 0.3 and t = 0.5 take the start node, 0.7 the
    // end node.
    if (!hitObject->IsNodeTagged(hitRef.startNode) || !hitObject->IsNodeTagged(hitRef.endNode)) {
        hitObject->UntagAllNodes(0);
        hitObject->TagNode(hitRef.t <= 0.5 ? hitRef.startNode : hitRef.endNode, 0);
    }
    hitObject->Select(true);
    UpdateSelection(true);
    RedrawSelectionAround(kept);
    DrawGrabMark();
    grabMarkShown_ = true;
}

void SelectionToolBase::DragSegment(int phase) {
    if (!view || !hitObject) return;
    // The choice is made with phase bit 1 and holds for the bit 2 call and for the release.
    if (phase & 1)
        gSegmentMoveMode = hitObject->IsNodeTagged(hitRef.startNode) && hitObject->IsNodeTagged(hitRef.endNode);
    if (gSegmentMoveMode) {
        if (grabMarkShown_) {
            DrawGrabMark();
            grabMarkShown_ = false;
        }
        TrackTransformDrag(phase);
        return;
    }
    if (phase & 1) {
        if (firstDrag) {
            firstDrag = 0;
            startArea = hitObject->GetDeviceBounds(view);
            if (hitObject->IsSelected() == 0) {
                hitObject->UntagAllNodes(0);
                hitObject->Select(true);
            }
            if (!undoNamed) {
                view->SetUndoAction(kActionEditNode);
                undoNamed = 1;
            }
            view->RecordUndo(kUndoWholeObject, hitObject, view->objects.head, view->objects.last);
            if (grabMarkShown_) {
                DrawGrabMark();
                grabMarkShown_ = false;
            }
            bent_ = true;
        }
        // The grabbed spot moves by the pointer's step, not to the pointer, so their distance at
        // the press is kept: a spot at 50 with the pointer going from 48 to 53 lands at 55.
        hitRef.x += currentDoc.x - lastDoc.x;
        hitRef.y += currentDoc.y - lastDoc.y;
        if (outlineShown_) {
            hitObject->DrawOutline(view, -1, 0);
            outlineShown_ = false;
        }
        hitObject->NodeOp(nodeop::kDrag, &hitRef, hitRef.x, hitRef.y, nullptr, false);
    }
    if ((phase & 2) && !outlineShown_) {
        hitObject->DrawOutline(view, -1, 0);
        outlineShown_ = true;
    }
}

void SelectionToolBase::ReleaseSegment() {
    if (!view || !hitObject) return;
    if (outlineShown_) {
        hitObject->DrawOutline(view, -1, 0);
        outlineShown_ = false;
    }
    if (dragState == 2) {
        // A click: the spot stays marked until the next press.
        hotSpot = hitRef;
        hotObject = hitObject;
        return;
    }
    // A bend has changed the object already, so its bounds, its dependents and both areas are
    // renewed here; a move goes to FinishTransformDrag instead.
    if (bent_) {
        hitObject->InvalidateBounds();
        hitObject->ComputeBounds();
        hitObject->UpdateDependents(view, kNodesChanged);
        UpdateSelection(true);
        if (!IsNoExtent(startArea)) view->InvalidateArea(startArea, 0, true);
        if (!IsNoExtent(feedbackArea)) view->InvalidateArea(feedbackArea, 0, true);
        return;
    }
    if (gSegmentMoveMode) FinishTransformDrag();
}
