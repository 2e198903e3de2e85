/*
 * Draws ellipses from a dragged box and switches the arc mode of selected arcs. The drag shows a
 * band, and MakeShape then builds an arc from the box's corners, adds it to the view and records
 * the undo step. arcMode ties the parts together: Activate takes it from the selection, SetArcMode
 * and NoteArcMode set it, and each new ellipse is built with it. Lengths are measured along the
 * screen's axes, so a turned view still gives the ellipse that the band showed.
 */
#include "editing/tools/ellipse_tool.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

constexpr int kArcAction = 58;
constexpr int kArcModeAction = 59;
constexpr int kMixedModes = 127;
constexpr std::int32_t kEllipseReserved = 1202;
// The page mode of a stroke-definition page.
constexpr double kAxisLevel = 5.0e12;

ArcComp* AsArc(GraphComp* c) {
    // Null is accepted and gives null, so callers make one test for both no object and another
    // type.
    return c && comptype::IsArc(c->TypeCode()) ? dynamic_cast<ArcComp*>(c) : nullptr;
}

double Distance(FloatPoint a, FloatPoint b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

}  // namespace

EllipseTool::EllipseTool(const char* toolName) : ShapeTool(toolName, false) { reserved = kEllipseReserved; }

void EllipseTool::Activate(TEditingView* newView) {
    Tool::Activate(newView);
    if (!view) return;
    int found = -1;
    // Takes the mode over only if all selected top-level arcs agree; at the first difference, or
    // with none selected, the earlier arcMode stays.
    for (GraphComp* c = view->objects.last; c; c = c->prev) {
        ArcComp* arc = AsArc(c);
        if (!arc || !arc->IsSelected()) continue;
        if (found < 0)
            found = arc->arcKind;
        else if (found != arc->arcKind)
            return;
    }
    if (found >= 0) arcMode = found;
}

void EllipseTool::DrawBand() {
    PushBandTools();
    // The box is put in order, since a drag may run in any direction: a press at x 20 with the
    // pointer at x 10 gives left 10 and right 21.
    xEllipse(gCurrentPort.deviceContext, std::min(pressPoint.x, currentPoint.x), std::min(pressPoint.y, currentPoint.y),
             std::max(pressPoint.x, currentPoint.x) + 1, std::max(pressPoint.y, currentPoint.y) + 1);
    PopBandTools();
}

void EllipseTool::MakeShape() {
    if (!view) return;
    // Summed in double and narrowed only once, to keep the rounding small at large coordinates.
    const FloatPoint centre{static_cast<float>((static_cast<double>(pressCorner.x) + currentCorner.x) / 2),
                            static_cast<float>((static_cast<double>(pressCorner.y) + currentCorner.y) / 2)};
    // The box's third corner, level with the pointer and in line with the press. In a turned view
    // the sides do not follow the document's axes, so they are measured as distances to this
    // point.
    const FloatPoint d = ToDocument(DevicePoint{pressPoint.x, currentPoint.y});
    const double horizontal = Distance(currentCorner, d) / 2;
    const double vertical = Distance(pressCorner, d) / 2;
    // Comes before the flat-box test, so a click without a drag still clears the selection.
    view->objects.SelectAll(view, false);
    // A flat box has a zero semi-axis: no ellipse, and no division by it.
    if (IsFuzzyZero(horizontal, kAxisLevel) || IsFuzzyZero(vertical, kAxisLevel)) return;
    // The circle of the horizontal semi-axis, its vertical axis scaled in
    // the view's frame about the centre: the axes lie along the screen's.
    TransformHandle frame;
    // The order matters: centre to the origin, turn by the view's angle, scale, turn back, return
    // to the centre. A box of 60 by 40 has semi-axes 30 and 20, so the circle of radius 30 is
    // scaled by 2/3 vertically.
    frame.Translate(-centre.x, -centre.y);
    frame.Rotate(view->angle);
    frame.Scale(1.0f, static_cast<float>(vertical / horizontal));
    // A full turn is 0x10000, so this is the opposite angle: 0x4000 gives 0xC000, and 0 wraps to 0
    // in 16 bits.
    frame.Rotate(static_cast<std::uint16_t>(0x10000 - view->angle));
    frame.Translate(centre.x, centre.y);
    double c = 1.0, s = 0.0;
    if (view->angle != 0) {
        const SinCos sc = LookupSinCos(view->angle);
        c = sc.cos;
        s = sc.sin;
    }
    // The end of the horizontal semi-axis, which the vertical scaling leaves in place. Given as
    // both start and end, it makes the arc go all the way round.
    const FloatPoint start{static_cast<float>(centre.x + horizontal * c), static_cast<float>(centre.y - horizontal * s)};
    EdState* state = edState ? edState : gEdState;
    auto* arc = new (std::nothrow) ArcComp(centre, static_cast<float>(horizontal), &frame, start, start,
                                           static_cast<std::uint8_t>(arcMode),
                                           state ? &state->currentAttributes : nullptr, nullptr);
    frame.Release();
    if (!arc) return;
    GraphComp* shape = arc;
    // On such a page the ellipse is kept as a plain path; the arc serves only for the conversion
    // and is deleted even if that fails.
    if (view->pageMode == kStrokePageMode) {
        std::unique_ptr<PathComp> path = arc->CvtPathComp();
        delete arc;
        if (!path) return;
        shape = path.release();
    }
    // A refused shape still belongs to this method and is deleted here; once accepted, it must not
    // be.
    if (!view->AddObject(shape)) {
        delete shape;
        return;
    }
    shape->id = gNextCompId;
    // Ids are 16 bits wide, so 65535 is followed by 0.
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    view->SetUndoAction(kArcAction);
    view->RecordUndo(undorec::kAdded, shape, view->objects.head, view->objects.last);
    InvalidateComp(shape);
}

void EllipseTool::SetArcMode(int mode) {
    // Set even without a view, so that the next ellipse uses it.
    arcMode = mode;
    if (!view) return;
    CompList& root = view->objects;
    // One step for every arc: naming opens a new entry.
    view->SetUndoAction(kArcModeAction);
    // Enters groups, unlike Activate, so selected arcs inside them change too.
    EditableCompIter walk;
    for (GraphComp* c = walk.First(root.First(), walk::kEnterGroups); c; c = walk.Next()) {
        ArcComp* arc = AsArc(c);
        if (!arc || !arc->IsSelected()) continue;
        const std::int32_t endNode = arc->EndNode();
        // An arc without an end node is passed over before anything is recorded for it.
        if (endNode < 0) continue;
        // Both ends in the circle's frame, taken with the mode the arc has.
        const FloatPoint start = InverseTransformPoint(arc->arcFrame, arc->GetNodePoint(0));
        const FloatPoint end = InverseTransformPoint(arc->arcFrame, arc->GetNodePoint(endNode));
        // The snapshot and the old area have to be taken before arcKind changes, or Undo and the
        // redraw would miss the former state.
        view->RecordUndo(undorec::kSnapshot, arc, root.head, root.last);
        const DeviceRect before = arc->GetDeviceBounds(view);
        arc->arcKind = static_cast<std::uint8_t>(mode);
        // A temporary arc with the same geometry and the new mode, built only to work out the
        // nodes. The existing object takes them over, so it keeps its place in the list and its
        // identity.
        std::unique_ptr<ArcComp> fresh(new (std::nothrow) ArcComp(arc->centre, arc->radius, &arc->arcFrame, start,
                                                                  end, static_cast<std::uint8_t>(mode), &arc->attr,
                                                                  &arc->transform));
        if (fresh && fresh->NodeCount() > 0) {
            GeomArray<PathPoint> nodes = GeomArray<PathPoint>::Make(static_cast<std::size_t>(fresh->NodeCount()));
            if (nodes) {
                std::copy(fresh->Nodes(), fresh->Nodes() + fresh->NodeCount(), nodes.Data());
                // The nodes go in as a single segment.
                arc->SetNodeData(1, GeomArray<std::int32_t>(), fresh->NodeCount(), std::move(nodes));
            }
        }
        arc->InvalidateBounds();
        view->InvalidateArea(before, 0, true);
        view->InvalidateArea(arc->GetDeviceBounds(view), 0, true);
    }
    walk.Release();
}

void EllipseTool::NoteArcMode(int mode) {
    // The mixed value describes a selection and is no mode to draw with, so the last real one is
    // kept. No arc is changed here.
    if (mode != kMixedModes) arcMode = mode;
}
