#include "editing/tools/dropper_tools.h"

#include <utility>
#include <vector>

#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {

constexpr std::uint32_t kPickWalk = walk::kEnterGroups | walk::kFromEnd;
// Hit-test bits: inside the fill, on the outline. A path answers a hit on
// its outline's spans with the spans-and-fill bit alone, as it answers its
// inside, unless the first-span bit is asked as well: the pick asks it, so
// that the outline gives the stroke's paint.
constexpr std::uint32_t kInside = 0x1;
constexpr std::uint32_t kOutline = 0x40;
constexpr std::uint32_t kDropperSpanHit = 0x2;
constexpr std::uint32_t kDropperPickMode = kInside | kOutline | kDropperSpanHit;
// The pattern stroke kind, beside graphics' named ones.
constexpr std::uint16_t kStrokePattern = 96;

bool UsesExtraColors(const GraphAttr& a) {
    return (a.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) != 0 && a.ExtraColors();
}

// The paint of a fill or stroke by its kind, colours through the extra
// colours of `colours` when it uses them; false for a kind that gives none.
bool TakePaint(const GraphAttr& a, bool stroke, const GraphAttr& colours, Paint& out) {
    const auto colour = [&](const PaintColor& c) {
        out.SetColor(UsesExtraColors(colours) ? c.Remapped(colours.ExtraColors()) : c);
    };
    if (stroke) {
        switch (a.StrokeKind()) {
            case GraphAttr::kStrokeColor: colour(a.GetStrokeColor()); return true;
            case kStrokePattern: out.SetPattern(a.stroke.pattern); return true;
            case GraphAttr::kStrokeGradient: out.SetGradient(a.stroke.gradient); return true;
            case GraphAttr::kStrokeProc: out.SetProc(a.stroke.routine); return true;
            default: return false;
        }
    }
    switch (a.FillKind()) {
        case GraphAttr::kFillColor: colour(a.GetFillColor()); return true;
        case GraphAttr::kFillPattern: out.SetPattern(a.fill.pattern); return true;
        case GraphAttr::kFillGradient: out.SetGradient(a.fill.gradient); return true;
        case GraphAttr::kFillProc: out.SetProc(a.fill.routine); return true;
        default: return false;
    }
}

// The visible paths of the view from the top.
std::vector<PathComp*> VisiblePathsFromTop(TEditingView& view) {
    std::vector<PathComp*> paths;
    VisibleCompIter walk(0x1000, nullptr, false);
    for (GraphComp* c = walk.First(view.objects.First(), kPickWalk); c; c = walk.Prev())
        if (comptype::IsPathFamily(c->TypeCode()))
            if (auto* p = dynamic_cast<PathComp*>(c)) paths.push_back(p);
    return paths;
}

}  // namespace

// ---- Attribute Dropper ----

AttributeDropperTool::AttributeDropperTool(const char* toolName) : Tool(toolName) {
    hitMask = 32;
    cursorTable[0] = kArmedCursor;
    plainCursor = kInitialCursor;
    cursor = kInitialCursor;
}

void AttributeDropperTool::UseCursor(std::int16_t id) {
    ShowCursor(id);
    cursorTable[0] = id;
}

PathComp* AttributeDropperTool::PickSource(std::int32_t x, std::int32_t y) {
    if (!view) return nullptr;
    for (PathComp* p : VisiblePathsFromTop(*view))
        if (p->HitTest(view, x, y, kInside | kOutline, nullptr) != 0) return p;
    return nullptr;
}

void AttributeDropperTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    source = PickSource(x, y);
    sourcePaints_.reset();
    if (!source) return;
    if (source->attr.StrokeDefinition() && source->ColourOverrides()) sourcePaints_ = source->ColourOverrides()->Clone();
    armed = false;
    UseCursor(kPickedCursor);
}

void AttributeDropperTool::ApplySourceAttributes(PathComp& path) {
    if (!source || !view) return;
    const DeviceRect before = path.GetDeviceBounds(view);
    const std::uint16_t code = comptype::WithoutStrokedBit(path.TypeCode());
    path.attr.Assign(source->attr);
    path.attr.typeCode = path.attr.StrokeDefinition() ? static_cast<std::uint16_t>(code | comptype::kStrokedBit)
                                                      : code;
    if (path.attr.StrokeDefinition()) path.SetColourOverrides(sourcePaints_ ? sourcePaints_->Clone() : nullptr);
    path.InvalidateBounds();
    view->InvalidateArea(before, 0, true);
    view->InvalidateArea(path.GetDeviceBounds(view), 0, true);
}

void AttributeDropperTool::Release(std::int32_t x, std::int32_t y, std::int32_t) {
    UseCursor(kArmedCursor);
    if (source && view) {
        // The target and the paths it stands for are editable ones: a locked
        // layer keeps its paths as they are.
        PathComp* target = nullptr;
        std::vector<PathComp*> selected;
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), kPickWalk); c; c = walk.Prev()) {
            if (!comptype::IsPathFamily(c->TypeCode())) continue;
            auto* p = dynamic_cast<PathComp*>(c);
            if (!p) continue;
            if (!target && p->HitTest(view, x, y, kInside, nullptr) != 0) target = p;
            if (p->IsSelected() != 0) selected.push_back(p);
        }
        walk.Release();
        CompList& root = view->objects;
        if (target && target->IsSelected() == 0 && target != source) {
            view->SetUndoAction(kAttributeAction);
            view->RecordUndo(undorec::kSnapshot, target, root.head, root.last);
            ApplySourceAttributes(*target);
        } else if (target && target->IsSelected() != 0) {
            view->SetUndoAction(kAttributeAction);
            for (PathComp* p : selected) {
                view->RecordUndo(undorec::kSnapshot, p, root.head, root.last);
                if (p != source) ApplySourceAttributes(*p);
            }
        }
    }
    source = nullptr;
    sourcePaints_.reset();
    armed = true;
}

// ---- Color Dropper ----

ColorDropperTool::ColorDropperTool(const char* toolName) : Tool(toolName) {
    hitMask = 32;
    cursorTable[0] = kArmedCursor;
    plainCursor = kArmedCursor;
    cursor = kArmedCursor;
}

void ColorDropperTool::UseCursor(std::int16_t id) {
    ShowCursor(id);
    cursorTable[0] = id;
}

bool ColorDropperTool::PickPaint(std::int32_t x, std::int32_t y) {
    picked = false;
    paint = Paint();
    if (!view) return false;
    for (PathComp* p : VisiblePathsFromTop(*view)) {
        const MapDefn* mapping = p->attr.RawMapping();
        if (!mapping || !mapping->strokeDef) {
            const std::uint32_t r = p->HitTest(view, x, y, kDropperPickMode, nullptr);
            if (r == 0) continue;
            // Any hit ends the pick, even one on a kind that gives nothing.
            if (r & (kOutline | kDropperSpanHit))
                picked = TakePaint(p->attr, true, p->attr, paint);
            else if (r & kInside)
                picked = TakePaint(p->attr, false, p->attr, paint);
            return picked;
        }
        // The stroke's mapped result, from the front, each part tested under
        // the path's transform.
        std::vector<GraphComp*> parts;
        for (GraphComp* r = mapping->cachedResult; r; r = r->next) parts.push_back(r);
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            GraphComp* part = *it;
            TransformHandle own = std::move(part->transform);
            part->transform.CopyFrom(p->transform);
            part->InvalidateBounds();
            const std::uint32_t r = part->HitTest(view, x, y, kDropperPickMode, nullptr);
            part->transform = std::move(own);
            part->InvalidateBounds();
            if (r == 0) continue;
            if (r & (kOutline | kDropperSpanHit))
                picked = TakePaint(part->attr, true, p->attr, paint);
            else if (r & kInside)
                picked = TakePaint(part->attr, false, p->attr, paint);
            return picked;
        }
        if (p->HitTest(view, x, y, kInside, nullptr) == 0) continue;
        if (p->attr.FillKind() == GraphAttr::kFillColor && UsesExtraColors(p->attr) &&
            seam::OptionValue("DropperResetPrims") != 0) {
            // The source loses its extra colours: a change of the document,
            // recorded so that Undo gives them back.
            CompList& root = view->objects;
            view->SetUndoAction(kAttributeAction);
            view->RecordUndo(undorec::kAttributes, p, root.head, root.last);
            p->attr.ClearExtraColors();
            paint.SetColor(p->attr.GetFillColor());
            view->InvalidateArea(p->GetDeviceBounds(view), 0, true);
            picked = true;
            return true;
        }
        picked = TakePaint(p->attr, false, p->attr, paint);
        return picked;
    }
    return false;
}

void ColorDropperTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    if (!PickPaint(x, y)) return;
    armed = false;
    UseCursor(kPickedCursor);
}

void ColorDropperTool::Release(std::int32_t x, std::int32_t y, std::int32_t) {
    UseCursor(kArmedCursor);
    // The view's paint drop makes it one "Attribute" step on the path there.
    if (picked && view) view->DropPaintAt(x, y, paint);
    picked = false;
    armed = true;
}
