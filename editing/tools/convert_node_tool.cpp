/*
 * Converts a path node's kind at the moment it is pressed, then lets the same gesture either pull
 * out a handle or finish the change as a click. HitTest does the converting through ConvertNode,
 * so it alters the document and opens the undo step itself. ConvertNode leaves node, previous,
 * next and convertFlags behind for the release. DragControlPoint clears firstDrag, and
 * ReleaseControlPoint reads it: a drag keeps the curves, while a click straightens the flagged
 * segments and settles the B-spline types.
 */
#include "editing/tools/convert_node_tool.h"

#include "drawing/geom/path_point.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/path_comp.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"

namespace {

// The hit test's mask: the object, control points, nodes.
constexpr std::uint32_t kConvertMask = 13;
// The three bits add up to kConvertMask (1 + 4 + 8 = 13), so a kind of hit added here has to be
// added to the mask as well.
constexpr std::uint32_t kObjectBit = 1;
constexpr std::uint32_t kControlBit = 4;
constexpr std::uint32_t kNodeBit = 8;
// NodeEditCaps: control points can be dragged; nodes can be converted.
constexpr std::uint32_t kDragsControls = 1;
constexpr std::uint32_t kConvertsNodes = 2;
// An anchor's continuity marks.
constexpr std::uint8_t kMarks = 0x30;
// One bit of kMarks, so flags are masked with kMarks before the comparison: 0x30 does not count as
// symmetric.
constexpr std::uint8_t kSymmetricMark = 0x20;

// The index is not checked here; callers pass one that lies within the path.
std::uint8_t TypeAt(const PathComp* path, std::int32_t i) { return path->Nodes()[i].Type(); }

// Only bits 0-3 change.
void SetType(PathComp* path, std::int32_t i, std::uint8_t type) {
    PathPoint& p = path->Nodes()[i];
    // The new type is or-ed in unmasked, so it must fit within kTypeMask or it would disturb the
    // continuity marks.
    p.flags = static_cast<std::uint8_t>((p.flags & ~PathPoint::kTypeMask) | type);
}

// An exact comparison: a handle counts as drawn in only when its coordinates equal the anchor's,
// not when it is merely close.
bool SamePoint(const PathPoint& a, const PathPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

ConvertNodeTool::ConvertNodeTool(const char* toolName) : SelectionTool(toolName, kSelectNodes) {
    cursorTable[0] = 1100;
    cursorTable[3] = 1095;
    cursorTable[4] = 1132;
}

void ConvertNodeTool::RefreshPath(PathComp* path) {
    path->InvalidateBounds();
    path->ComputeBounds();
}

// Works in three stages: turn adjoining lines into curves or trade spline types, select and tag
// the node alone, then draw its handles in and point ref at the one to pull. ref is rewritten
// because inserted control points can shift the node's index.
std::int32_t ConvertNodeTool::ConvertNode(PathComp* path, PathHit& ref) {
    std::int32_t n = ref.node, s = 0, e = 0;
    if (!path->Nodes() || path->FindSegmentOfNode(n, &s, &e) < 0 || e - s < 2) return 0;
    const std::uint8_t type = TypeAt(path, n);
    // Types it does not convert are passed over before anything is
    // recorded, so no undo step has to be withdrawn.
    switch (type) {
        case pointtype::kLine:
        case pointtype::kOpenEnd:
        case pointtype::kBezier:
        case pointtype::kSplineFirst:
        case pointtype::kSplineInner:
        case pointtype::kSplineLast: break;
        default: return 0;
    }
    // The neighbour before the first node is e - 2, as the last node, e - 1, is passed over: with
    // s = 0 and e = 5, node 0 is preceded by node 3.
    const auto previousOf = [&](std::int32_t k) { return k == s ? e - 2 : k - 1; };
    view->SetUndoAction(kActionEditNode);
    view->RecordUndo(kUndoWholeObject, path, view->objects.head, view->objects.last);
    // Tells DragControlPoint that this gesture already has its undo record, so that a conversion
    // and the pull after it stay one step.
    undoNamed = 1;
    // Taken before any node moves, so that the old shape's area is redrawn too.
    view->InvalidateArea(path->GetDeviceBounds(view), 0, true);
    path->UntagAllNodes(0);
    path->TagNode(n, 0);
    switch (type) {
        case pointtype::kLine:
            // The node after wraps the same way: with s = 0 and e = 5, node 3 is followed by node
            // 0.
            path->TagNode(n + 1 == e - 1 ? s : n + 1, 0);
            convertFlags |= kNextTagged;
            [[fallthrough]];
        case pointtype::kOpenEnd:
        case pointtype::kBezier:
            previous = previousOf(n);
            if (TypeAt(path, previous) == pointtype::kLine) {
                path->TagNode(previous, 0);
                convertFlags |= kPreviousTagged;
                // A line that becomes a curve gains two control points ahead of the node: with
                // previous 1 and n 2, they take indexes 2 and 3 and the node moves to 4. When
                // previous wrapped round to the end, they land after n and it stays.
                if (previous < n) n += 2;
            }
            path->NodeOp(nodeop::kCurve, nullptr, 0, 0, nullptr, false);
            // The curve operation changes the node count, so s and e have to be read afresh before
            // they are used for wrapping.
            if (path->FindSegmentOfNode(n, &s, &e) < 0) {
                // The lines did not become curves as counted: the step this
                // press opened goes again, and nothing else is touched.
                if (UndoStateChanged()) view->UndoRedo(false, true);
                return 0;
            }
            break;
        case pointtype::kSplineFirst:
            previous = previousOf(n);
            // Two splines meeting at this vertex merge into one: First, Last, First, Last pressed
            // at node 2 becomes First, Inner, Inner, Last.
            if (TypeAt(path, previous) == pointtype::kSplineLast) {
                SetType(path, previous, pointtype::kSplineInner);
                SetType(path, n, pointtype::kSplineInner);
            } else if (TypeAt(path, previous) == pointtype::kLine) {
                SetType(path, previous, pointtype::kSplineFirst);
                SetType(path, n, pointtype::kSplineInner);
            }
            RefreshPath(path);
            break;
        case pointtype::kSplineInner:
            previous = previousOf(n);
            SetType(path, n, pointtype::kSplineFirst);
            // The spline is split at the node. First, Inner, Inner, Last pressed at node 2 gives
            // First, Last, First, Last; pressed at node 1, the part before has no control point
            // left and becomes a Line.
            SetType(path, previous,
                    TypeAt(path, previous) == pointtype::kSplineFirst ? pointtype::kLine : pointtype::kSplineLast);
            RefreshPath(path);
            break;
        default:  // kSplineLast
            previous = previousOf(n);
            SetType(path, n, pointtype::kLine);
            // The spline ends one node earlier: First, Inner, Last pressed at node 2 becomes
            // First, Last, Line, and a bare First, Last becomes two lines.
            SetType(path, previous,
                    TypeAt(path, previous) == pointtype::kSplineFirst ? pointtype::kLine : pointtype::kSplineLast);
            RefreshPath(path);
            break;
    }
    path->Select(true);
    path->UntagAllNodes(0);
    path->TagNode(n, 0);
    ref.node = ref.startNode = ref.endNode = n;
    // Fetched only here, after the curve operation, which may have added nodes.
    PathPoint* p = path->Nodes();
    ref.x = p[n].x;
    ref.y = p[n].y;
    // The outgoing handle is preferred. n + 3 < e guarantees that both control points and the next
    // anchor exist.
    if (pointtype::IsBezierStart(TypeAt(path, n)) && n + 3 < e) {
        next = n + 3 == e - 1 ? s : n + 3;
        p[n + 1].x = p[n].x;
        p[n + 1].y = p[n].y;
        p[n].flags = static_cast<std::uint8_t>(p[n].flags & ~kMarks);
        ref.startNode = n;
        ref.endNode = next;
        ref.node = n + 1;
        // The near handle was just drawn in; if the far one also sits on its anchor, the curve is
        // already straight in shape and a click may turn it into a line.
        if (SamePoint(p[n + 2], p[n + 3])) convertFlags |= kStraightAfter;
        path->InvalidateBounds();
    }
    previous = previousOf(n);
    // previous is the incoming handle here, and at least 2 so that its curve's starting anchor,
    // previous - 2, can be read.
    if (previous >= 2 && TypeAt(path, previous) == pointtype::kControl2) {
        p[previous].x = p[n].x;
        p[previous].y = p[n].y;
        if (SamePoint(p[previous - 1], p[previous - 2])) convertFlags |= kStraightBefore;
        // With no outgoing curve, the incoming handle is the one offered.
        if (!pointtype::IsBezierStart(TypeAt(path, n))) {
            ref.startNode = previous - 2;
            ref.endNode = n;
            ref.node = previous;
        }
        // From the handle back to the anchor that starts the curve, which is the node the release
        // tags.
        previous -= 2;
        path->flags &= static_cast<std::uint16_t>(~GraphComp::kBoundsValid);
    }
    node = n;
    return ref.node == n ? kHitNode : kHitControlPoint;
}

std::int32_t ConvertNodeTool::HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                                      bool onlySelected) {
    if (OffersHandles()) {
        const std::int32_t handle = HitHandles(x, y);
        if (handle != kHitNothing) return handle;
    }
    if (object) *object = nullptr;
    grabOffset = FloatPoint{};
    if (!view) return kHitNothing;
    // Selected objects are tried first, so a selected path wins over an unselected one lying in
    // front of it.
    for (int pass = 0; pass < 2; ++pass) {
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags) | walk::kFromEnd);
             c; c = walk.Prev()) {
            const bool selected = c->IsSelected() != 0;
            if (selected != (pass == 0)) continue;
            PathHit hit;
            const std::uint32_t result = c->HitTest(view, x, y, kConvertMask, &hit);
            if (result == 0) continue;
            if (result & (kControlBit | kNodeBit)) {
                grabOffset = FloatPoint{hit.x - pressDoc.x, hit.y - pressDoc.y};
                // Flags of an earlier press must not reach this one's release.
                convertFlags = 0;
                const std::uint32_t caps = c->NodeEditCaps();
                if ((result & kControlBit) && (caps & kDragsControls) && c->IsCurveNode(hit.node)) {
                    if (object) *object = c;
                    if (ref) *ref = hit;
                    return kHitControlPoint;
                }
                auto* path = dynamic_cast<PathComp*>(c);
                if ((result & kNodeBit) && (caps & kConvertsNodes) && path) {
                    const std::int32_t kindHit = ConvertNode(path, hit);
                    if (kindHit != 0) {
                        if (object) *object = c;
                        if (ref) *ref = hit;
                        return kindHit;
                    }
                }
                // A node or handle that cannot be used does not count as a hit on its object; the
                // search goes on to the next one.
                continue;
            }
            // onlySelected limits hits on whole objects alone; nodes and handles of unselected
            // paths are still answered above.
            if ((!onlySelected || selected) && (result & kObjectBit)) {
                if (object) *object = c;
                if (ref) *ref = hit;
                return kHitObject;
            }
        }
    }
    return kHitNothing;
}

void ConvertNodeTool::PressNode() {
    if (!view || !hitObject) return;
    // Set when the hit test converted the node; the bounds and dependents are then brought up to
    // date here.
    if (undoNamed) {
        RefreshPath(static_cast<PathComp*>(hitObject));
        hitObject->UpdateDependents(view, kNodesChanged);
    }
    UpdateSelection(true);
}

// A converted node stays where it is, so dragging and releasing it do nothing.
void ConvertNodeTool::DragNode(int) {}
void ConvertNodeTool::ReleaseNode() {}

// Bit 1 of phase moves the handle, bit 2 shows the outline, and a call may carry both.
void ConvertNodeTool::DragControlPoint(int phase) {
    auto* path = dynamic_cast<PathComp*>(hitObject);
    if (!view || !path || !path->Nodes()) return;
    if (phase & 1) {
        const bool outgoing = TypeAt(path, hitRef.node) == pointtype::kControl1;
        // An outgoing handle belongs to the anchor starting its curve, an incoming one to the
        // anchor ending it.
        const std::int32_t anchorNode = outgoing ? hitRef.startNode : hitRef.endNode;
        const bool alt = (modifiers & kAltFlag) != 0;
        PathPoint* owner = anchorNode >= 0 && anchorNode < path->NodeCount() ? &path->Nodes()[anchorNode] : nullptr;
        if (alt && owner) owner->flags = static_cast<std::uint8_t>(owner->flags & ~kMarks);
        if (firstDrag) {
            startArea = path->GetDeviceBounds(view);
            firstDrag = 0;
            // A handle pressed directly was not converted, so its undo record is made at the first
            // movement.
            if (!undoNamed) {
                view->SetUndoAction(kActionEditNode);
                view->RecordUndo(kUndoWholeObject, path, view->objects.head, view->objects.last);
                undoNamed = 1;
            }
            path->TagNode(hitRef.node, 0);
            if (owner) {
                const bool symmetric = (owner->flags & kMarks) == kSymmetricMark;
                // The first movement toggles symmetry: marks of 0 become 0x20, while 0x20 becomes
                // 0 and frees the handle. Alt gives 0 in either case.
                owner->flags = static_cast<std::uint8_t>((owner->flags & ~kMarks) | (symmetric || alt ? 0 : kSymmetricMark));
            }
        } else if (outlineShown_) {
            // Drawing again takes the outline off, which has to happen before the node moves and
            // the shape differs.
            path->DrawOutline(view, hitRef.node, 0);
            outlineShown_ = false;
        }
        hitRef.x = currentDoc.x;
        hitRef.y = currentDoc.y;
        path->NodeOp(nodeop::kDrag, &hitRef, currentDoc.x, currentDoc.y, nullptr, false);
    }
    if ((phase & 2) && !outlineShown_) {
        path->DrawOutline(view, hitRef.node, 0);
        outlineShown_ = true;
    }
}

void ConvertNodeTool::ReleaseControlPoint() {
    auto* path = dynamic_cast<PathComp*>(hitObject);
    if (!view || !path || !path->Nodes()) return;
    if (outlineShown_) {
        path->DrawOutline(view, hitRef.node, 0);
        outlineShown_ = false;
    }
    // firstDrag is cleared by the first movement, so this branch is the end of a real drag and the
    // curves stay.
    if (!firstDrag) {
        RefreshPath(path);
        view->InvalidateArea(view->ViewBounds(), 0, false);
        view->InvalidateArea(path->GetDeviceBounds(view), 0, true);
        UpdateSelection(true);
        if (startArea.left <= startArea.right) view->InvalidateArea(startArea, 0, true);
        if (selDeviceRect.left <= selDeviceRect.right) view->InvalidateArea(path->GetDeviceBounds(view), 0, true);
        path->UpdateDependents(view, kNodesChanged);
        return;
    }
    if (convertFlags == 0) return;
    std::int32_t n = node;
    path->TagNode(n, 0);
    if (convertFlags & (kNextTagged | kStraightAfter)) path->TagNode(next, 0);
    if (convertFlags & (kPreviousTagged | kStraightBefore)) {
        path->TagNode(previous, 0);
        // Straightening removes the two control points ahead of the node, undoing the count made
        // at the press: 4 goes back to 2.
        if (previous < n) n -= 2;
    }
    path->NodeOp(nodeop::kStraighten, nullptr, 0, 0, nullptr, false);
    std::int32_t s = 0, e = 0;
    if (path->FindSegmentOfNode(n, &s, &e) >= 0) {
        const std::int32_t before = n == s ? e - 2 : n - 1;
        const bool both = (convertFlags & kPreviousTagged) && (convertFlags & kNextTagged);
        // A vertex between two lines becomes a spline control point: nodes 1 and 2, both Line,
        // become First and Last when node 2 is clicked.
        if (both) {
            SetType(path, before, pointtype::kSplineFirst);
            SetType(path, n, pointtype::kSplineLast);
        } else if (convertFlags & kNextTagged) {
            // The spline ending just before takes the node in: First, Last, Line clicked at node 2
            // becomes First, Inner, Last, the reverse of what ConvertNode does to a Last.
            if (TypeAt(path, before) == pointtype::kSplineLast) {
                SetType(path, before, pointtype::kSplineInner);
                SetType(path, n, pointtype::kSplineLast);
            }
        } else if (convertFlags & kPreviousTagged) {
            if (TypeAt(path, n) == pointtype::kSplineFirst) {
                SetType(path, before, pointtype::kSplineFirst);
                SetType(path, n, pointtype::kSplineInner);
            }
        }
        path->UntagAllNodes(0);
        path->TagNode(n, 0);
    }
    RefreshPath(path);
    view->InvalidateArea(path->GetDeviceBounds(view), 0, true);
    UpdateSelection(true);
    path->UpdateDependents(view, kNodesChanged);
}

std::unique_ptr<Tool> MakeConvertNodeTool(const ToolRowInfo& row) { return std::make_unique<ConvertNodeTool>(row.name); }
