/*
 * Turns a press, drag and release into a rubber band and then into an edit of the document. Press
 * stores the starting corner and draws the first band; Drag erases the band at its old points,
 * moves the current point and draws it again; Release erases the last band, fixes the final corner
 * and calls MakeObject, which subclasses override. Each corner is held both as a device point for
 * drawing and as a document point for geometry, so code that moves one usually has to bring the
 * other along. The object makers then add a component or change selected ones, recording undo and
 * invalidating the areas touched.
 */
#include "editing/tools/box_tool.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/saturate.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/patt_def_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/glyph_path.h"
#include "drawing/text/text_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// A shape needs a box more than this many pixels wide or high.
constexpr std::int64_t kShapeThreshold = 2;
// A pattern box needs at least this many pixels both ways.
constexpr std::int64_t kPatternBoxThreshold = 6;

constexpr int kRectangleAction = 60;
constexpr int kPatternBoxAction = 33;
constexpr int kGradientVectorAction = 56;

// The dependents of a changed path or text follow it this way.

std::int32_t Clamp32(std::int64_t v) {
    // Callers add in 64 bits and clamp here, so 2147483647 + 10 stays 2147483647 instead of
    // overflowing.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

xBrush* BandBrush() { return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord; }

const GraphAttr* CurrentAttributes(const Tool& tool) {
    // The tool's own state wins over the global one; with neither the result is null, which
    // RectangleTool::MakeShape passes straight on to InitFromPoints.
    EdState* state = tool.edState ? tool.edState : gEdState;
    return state ? &state->currentAttributes : nullptr;
}

bool GradientPainted(const GraphComp& c) {
    // A gradient on either the fill or the stroke is enough for the gradient vector to apply.
    return c.attr.FillKind() == GraphAttr::kFillGradient || c.attr.StrokeKind() == GraphAttr::kStrokeGradient;
}

}  // namespace

// ---- BoxTool ----

BoxTool::BoxTool(const char* toolName, bool raw) : Tool(toolName), rawPointer(raw) {
    createsObjects = 1;
    cursorTable[0] = kBoxToolCursor;
    plainCursor = kBoxToolCursor;
    cursor = kBoxToolCursor;
}

TEditingView* BoxTool::MappingView() const { return gEditingView ? gEditingView : view; }

DevicePoint BoxTool::ToDevice(FloatPoint p) const {
    const TEditingView* v = MappingView();
    return v ? DocumentToDevice(*v, p) : DevicePoint{};
}

FloatPoint BoxTool::ToDocument(DevicePoint p) const {
    const TEditingView* v = MappingView();
    // DeviceToDocument takes 16-bit coordinates, so the point is narrowed first. Without a view
    // the result is a default point, as in ToDevice.
    return v ? DeviceToDocument(*v, DevicePoint16{ClampTo16(p.x), ClampTo16(p.y)}) : FloatPoint{};
}

void BoxTool::FollowLocatedPoint() {
    currentCorner = documentPoint;
    currentPoint = ToDevice(documentPoint);
}

// Only the device points shift. The document corners stay as they are, because scrolling does not
// move the document under them.
void BoxTool::ViewScrolled(std::int32_t dx, std::int32_t dy) {
    pressPoint = DevicePoint{Clamp32(std::int64_t{pressPoint.x} + dx), Clamp32(std::int64_t{pressPoint.y} + dy)};
    currentPoint =
        DevicePoint{Clamp32(std::int64_t{currentPoint.x} + dx), Clamp32(std::int64_t{currentPoint.y} + dy)};
}

void BoxTool::PushBandTools() {
    PushPen(feedbackPen.get());
    PushBrush(BandBrush());
}

void BoxTool::PopBandTools() {
    PopBrush();
    PopPen();
}

void BoxTool::DrawBandXor() {
    const int old = xSetRasterMode(R2_XORPEN);
    // Press and Release set the exclusive-or mode through here, while Drag calls DrawBand directly
    // and so draws in whatever mode the port already has.
    DrawBand();
    xSetRasterMode(old);
}

void BoxTool::DrawBand() {
    PushBandTools();
    // The min and max let the drag run in any direction, and the 1 is added because a rectangle
    // call leaves out its right and bottom edges. A press at (10, 10) with the current point at
    // (20, 15) passes 10, 10, 21, 16.
    xRectangle(gCurrentPort.deviceContext, std::min(pressPoint.x, currentPoint.x), std::min(pressPoint.y, currentPoint.y),
               std::max(pressPoint.x, currentPoint.x) + 1, std::max(pressPoint.y, currentPoint.y) + 1);
    PopBandTools();
}

void BoxTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    if (rawPointer)
        pressPoint = DevicePoint{x, y};
    else
        pressPoint = ToDevice(documentPoint);
    // Both points start equal, so the band drawn below is the one the first Drag erases. Skipping
    // that draw would make the first erase leave a mark.
    currentPoint = pressPoint;
    pressCorner = documentPoint;
    currentCorner = documentPoint;
    DrawBandXor();
}

void BoxTool::Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) {
    // Bit 1 erases the old band and moves the point, bit 2 draws the band at the current point,
    // and 3 does both. The erase must come before the point changes, since exclusive-or only
    // cancels over identical coordinates.
    if (phase & 1) {
        DrawBand();
        if (rawPointer) {
            currentPoint = DevicePoint{x, y};
        } else if (!ShiftHeld()) {
            FollowLocatedPoint();
        } else {
            // With Shift the constraint works from the pointer itself, not the located point, so
            // the corner is derived back from the device point.
            currentPoint = ConstrainToDiagonal(pressPoint, DevicePoint{x, y});
            currentCorner = ToDocument(currentPoint);
        }
    }
    if (phase & 2) DrawBand();
}

void BoxTool::Release(std::int32_t x, std::int32_t y, std::int32_t) {
    // Erases with the points of the last drag, so it has to run before currentPoint is replaced.
    DrawBandXor();
    currentPoint = DevicePoint{x, y};
    if (rawPointer) {
        currentCorner = ToDocument(currentPoint);
    } else if (ShiftHeld()) {
        currentPoint = ConstrainToDiagonal(pressPoint, currentPoint);
        currentCorner = ToDocument(currentPoint);
    } else {
        FollowLocatedPoint();
    }
    // MakeObject runs in copy mode, and the port's former mode is put back afterwards.
    const int old = xSetRasterMode(R2_COPYPEN);
    MakeObject();
    xSetRasterMode(old);
}

void BoxTool::MakeObject() {}

// ---- ShapeTool ----

void ShapeTool::SquareBox() {
    const std::int64_t dx = std::int64_t{currentPoint.x} - pressPoint.x;
    const std::int64_t dy = std::int64_t{currentPoint.y} - pressPoint.y;
    const TEditingView* v = MappingView();
    if (!v) return;
    // The corner's offset in the view's frame, where the screen's axes are.
    double c = 1.0, s = 0.0;
    if (v->angle != 0) {
        const SinCos sc = LookupSinCos(v->angle);
        c = sc.cos;
        s = sc.sin;
    }
    const double ox = static_cast<double>(currentCorner.x) - pressCorner.x;
    const double oy = static_cast<double>(currentCorner.y) - pressCorner.y;
    // Turns the document offset into the view's frame; the last assignment applies the inverse
    // turn.
    double fx = ox * c - oy * s;
    double fy = ox * s + oy * c;
    // Device y runs down, the frame's y up.
    auto sign = [](std::int64_t d, std::int64_t fallback) { return d < 0 || (d == 0 && fallback < 0) ? -1 : 1; };
    // Equal pixel lengths need different document lengths when the scales differ: with xScale 2
    // and yScale 1, an fx of 10 needs an fy of 20.
    const double ratio = v->yScale != 0.0 ? v->xScale / v->yScale : 1.0;
    if (std::llabs(dy) < std::llabs(dx)) {
        // A zero offset borrows the sign of the other axis. From (100, 100) to (130, 110) y
        // becomes 130; from (100, 100) to (70, 100) dy is 0 and dx negative, so y becomes 70.
        const int sy = sign(dy, dx);
        currentPoint.y = Clamp32(pressPoint.y + sy * std::llabs(dx));
        fy = -sy * std::abs(fx) * ratio;
    } else {
        const int sx = sign(dx, dy);
        currentPoint.x = Clamp32(pressPoint.x + sx * std::llabs(dy));
        fx = sx * std::abs(fy) / ratio;
    }
    currentCorner = FloatPoint{static_cast<float>(pressCorner.x + fx * c + fy * s),
                               static_cast<float>(pressCorner.y + fy * c - fx * s)};
}

void ShapeTool::Drag(std::int32_t, std::int32_t, std::int32_t, int phase) {
    if (phase & 1) {
        DrawBand();
        // SquareBox adjusts one axis of the point and corner it finds, so both are refreshed from
        // the located point first.
        FollowLocatedPoint();
        if (ShiftHeld()) SquareBox();
    }
    if (phase & 2) DrawBand();
}

void ShapeTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    DrawBandXor();
    const int old = xSetRasterMode(R2_COPYPEN);
    FollowLocatedPoint();
    if (ShiftHeld()) SquareBox();
    MakeObject();
    xSetRasterMode(old);
}

void ShapeTool::MakeObject() {
    // One axis is enough, so a flat shape passes: an offset of 2 pixels makes nothing, 3 makes a
    // shape.
    if (std::llabs(std::int64_t{pressPoint.x} - currentPoint.x) > kShapeThreshold ||
        std::llabs(std::int64_t{pressPoint.y} - currentPoint.y) > kShapeThreshold)
        MakeShape();
}

void ShapeTool::InvalidateComp(GraphComp* component) {
    if (view && component) view->InvalidateArea(component->GetDeviceBounds(view), 0, true);
}

// ---- RectangleTool ----

void RectangleTool::MakeShape() {
    if (!view) return;
    view->objects.SelectAll(view, false);
    FloatPoint corners[4];
    if (view->angle == 0) {
        // Sorting makes the corner order independent of the drag direction: (10, 20) to (50, 5)
        // gives (10, 20), (50, 20), (50, 5), (10, 5).
        const float x0 = std::min(pressCorner.x, currentCorner.x), x1 = std::max(pressCorner.x, currentCorner.x);
        const float y0 = std::min(pressCorner.y, currentCorner.y), y1 = std::max(pressCorner.y, currentCorner.y);
        corners[0] = {x0, y1};
        corners[1] = {x1, y1};
        corners[2] = {x1, y0};
        corners[3] = {x0, y0};
    } else {
        // Formed in the view's frame and turned back, so the rectangle is
        // axis-parallel on the screen.
        const SinCos sc = LookupSinCos(view->angle);
        const double c = sc.cos, s = sc.sin;
        auto turn = [&](FloatPoint p) { return FloatPoint{static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)}; };
        auto back = [&](FloatPoint p) { return FloatPoint{static_cast<float>(p.x * c + p.y * s), static_cast<float>(p.y * c - p.x * s)}; };
        const FloatPoint a = turn(pressCorner), b = turn(currentCorner);
        // The dragged corners are used as they are, sparing them the rounding of a turn and back;
        // only the other two are computed.
        corners[0] = pressCorner;
        corners[1] = back(FloatPoint{b.x, a.y});
        corners[2] = currentCorner;
        corners[3] = back(FloatPoint{a.x, b.y});
    }
    auto* path = new (std::nothrow) PathComp();
    if (!path) return;
    path->InitFromPoints(PathComp::kPolyline, 4, corners, CurrentAttributes(*this), nullptr, true);
    // On failure the path is still this method's to delete. The id is taken and the undo recorded
    // only after success, so a failed add uses up no id.
    if (!view->AddObject(path)) {
        delete path;
        return;
    }
    path->id = gNextCompId;
    // The 16-bit counter wraps from 65535 to 0.
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    view->SetUndoAction(kRectangleAction);
    view->RecordUndo(undorec::kAdded, path, view->objects.head, view->objects.last);
    InvalidateComp(path);
}

// ---- PatternDefBoxTool ----

void PatternDefBoxTool::MakeObject() {
    if (!view) return;
    // Size is measured by mapping the document corners afresh, so the limit is in pixels at the
    // view's present scale. Both axes must reach it: 6 by 6 passes, 5 by 40 does not.
    const DevicePoint a = DocumentToDevice(*view, pressCorner);
    const DevicePoint b = DocumentToDevice(*view, currentCorner);
    if (std::llabs(std::int64_t{a.x} - b.x) < kPatternBoxThreshold ||
        std::llabs(std::int64_t{a.y} - b.y) < kPatternBoxThreshold)
        return;
    auto* box = new (std::nothrow)
        PattDefComp(pressCorner.x, pressCorner.y, currentCorner.x, currentCorner.y, nullptr, nullptr);
    if (!box) return;
    // The selection changes only once the box is large enough and allocated, so a stray click
    // keeps it.
    view->SelectAll(false);
    box->Select(true);
    if (!view->AddObject(box)) {
        delete box;
        return;
    }
    box->id = gNextCompId;
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    view->SetUndoAction(kPatternBoxAction);
    view->RecordUndo(undorec::kAdded, box, view->objects.head, view->objects.last);
    view->InvalidateArea(box->GetDeviceBounds(view), 0, true);
}

// ---- GradationTool ----

void GradationTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    // Clears the target of the previous drag, then searches back from the end of the top-level
    // list. Selected objects inside groups are not found here, although MakeObject enters groups.
    target = nullptr;
    if (view)
        for (GraphComp* c = view->objects.last; c && !target; c = c->prev)
            if (c->IsSelected()) target = c;
    pressPoint = currentPoint = DevicePoint{x, y};
    pressCorner = currentCorner = ToDocument(pressPoint);
    if (target) DrawBandXor();
}

void GradationTool::DrawBand() {
    if (!target) return;
    PushBandTools();
    xMoveTo(gCurrentPort.deviceContext, pressPoint.x, pressPoint.y, nullptr);
    xLineTo(gCurrentPort.deviceContext, currentPoint.x, currentPoint.y);
    PopBandTools();
}

void GradationTool::MakeObject() {
    if (!view) return;
    view->SetUndoAction(kGradientVectorAction);
    if (!target) return;
    // Taken from the device points, which ViewScrolled keeps in step with the view. The target
    // only decides whether anything happens; the vector goes to every selected object that
    // qualifies.
    const FloatPoint start = ToDocument(pressPoint);
    const FloatPoint end = ToDocument(currentPoint);
    CompList& root = view->objects;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(root.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (!c->IsSelected()) continue;
        const std::uint16_t type = c->TypeCode();
        if (comptype::IsPathFamily(type)) {
            if (!GradientPainted(*c)) continue;
            // Recorded ahead of the change, while the component still has its former vector.
            view->RecordUndo(undorec::kGradientVector, c, root.head, root.last);
            c->SetGradientVector(start, end);
            view->InvalidateArea(c->GetDeviceBounds(view), 0, true);
            c->UpdateDependents(view, kFollowChange);
        } else if (comptype::IsText(type)) {
            auto* text = dynamic_cast<TextComp*>(c);
            if (!text) continue;
            bool recorded = false;
            {
                GlyphIter glyphs;
                for (GlyphPath* g = glyphs.First(text->Glyph(0), text->transform, GlyphIter::kFullTransforms); g;
                     g = glyphs.Next()) {
                    if (!GradientPainted(*g)) continue;
                    // One record covers the whole text, made at its first gradient-painted glyph:
                    // three such glyphs give one record and three vector changes, and none gives
                    // no record.
                    if (!recorded) view->RecordUndo(undorec::kGradientVector, text, root.head, root.last);
                    recorded = true;
                    g->SetGradientVector(start, end);
                }
            }
            view->InvalidateArea(text->GetDeviceBounds(view), 0, true);
            c->UpdateDependents(view, kFollowChange);
        }
    }
    walk.Release();
}
