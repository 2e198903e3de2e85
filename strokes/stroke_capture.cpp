// The define-stroke capture and the commit of a stroke page.
#include "strokes/stroke_capture.h"

#include <algorithm>
#include <cmath>

#include "drawing/color/paint_color.h"
#include "drawing/format/stroke_file.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/path_point.h"
#include "drawing/geom/transform_store.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/named_store.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/seams.h"
#include "strokes/seams.h"

namespace seam {
// Called at the start of each CommitStrokePage, ahead of the name check. The default does nothing,
// so replacing this pointer is how anchor editing gets its shapes stored before they are copied.
SaveAnchorShapesFn SaveAnchorShapes = DefaultSaveAnchorShapes;

void DefaultSaveAnchorShapes(ViewTransform*, GraphComp*) {}
}  // namespace seam

namespace {

// Both captures pass over a component with this id, so it is not copied into the definition's art.
constexpr std::uint16_t kUncapturedId = 65535;
// CaptureArt sets this width each time; CommitStrokePage falls back to it when the present width
// is outside 0.01 to 1000.
constexpr float kCapturedWidth = 10.0f;
// Divided by the box's size across the stroke to get the width factor: a size of 50 gives 2, a
// size of 200 gives 0.5.
constexpr float kWidthFactorBase = 100.0f;

// Whether the box of the two corners meets x 0..1, y -1..1.
bool IsUnitSquareMet(const FloatPoint& a, const FloatPoint& b) {
    // The mapped corners are sorted first, because a flipping transform swaps them. The
    // comparisons include the edges, so a box that just touches x = 1 still meets the square.
    const float x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const float y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    return x0 <= 1.0f && x1 >= 0.0f && y0 <= 1.0f && y1 >= -1.0f;
}

// A stroked path whose definition is missing, unnamed or the one being made
// is left out: its art would be lost, or the definition would draw itself.
bool StrokeExcludes(const GraphComp& c, const StrkDefComp& self) {
    // Anything outside the path family, and any path without a Flexbone stroke, is let through
    // here.
    if (!comptype::IsPathFamily(c.TypeCode())) return false;
    const MapDefn* mapping = c.attr.StrokeMapping();
    if (!mapping) return false;
    const StrkDefComp* used = mapping->strokeDef;
    if (!used || !used->GetName() || !*used->GetName()) return true;
    // Definitions are compared by name without regard to case, so a second definition object with
    // this name also counts as the one being made.
    return self.GetName() && StringCompareNoCase(used->GetName(), self.GetName()) == 0;
}

// Maps the copy's nodes (and per-node anchor points) through its own
// transform and then `normalise`, and drops its transform. A copy with a
// Flexbone stroke keeps it, its handle mapped the same way; one without has
// its stroke width multiplied by `widthFactor` (0: left as it is).
void MapIntoDefinitionSpace(PathComp& copy, const TransformHandle& normalise, float widthFactor) {
    const bool flexbone = copy.attr.StrokeMapping() != nullptr;
    FloatPoint handle{};
    // Read before the nodes move, because the handle has to be mapped from its old position by the
    // same map as the nodes.
    if (flexbone) handle = copy.StrokeHandlePoint();
    // The copy's own transform comes first. A node at x = 10 under a shift of 5 goes to 15, and a
    // normalising scale of 0.1 then gives 1.5.
    auto map = [&](FloatPoint p) { return TransformPoint(normalise, TransformPoint(copy.transform, p)); };
    auto mapAnchors = [&](AnchorList& anchors) {
        // A list with a count but no points is left alone by the second condition.
        for (std::int32_t k = 0; k < anchors.AnchorCount() && anchors.points; ++k) {
            PathPoint& a = anchors.points[static_cast<std::size_t>(k)];
            const FloatPoint q = map(FloatPoint{a.x, a.y});
            a.x = q.x;
            a.y = q.y;
        }
    };
    PathPoint* nodes = copy.Nodes();
    for (std::int32_t i = 0; i < copy.NodeCount(); ++i) {
        const FloatPoint p = map(FloatPoint{nodes[i].x, nodes[i].y});
        nodes[i].x = p.x;
        nodes[i].y = p.y;
        if (AnchorList* anchors = copy.HasAnchorLists() ? copy.AnchorListOf(i) : nullptr) mapAnchors(*anchors);
    }
    if (flexbone) {
        const FloatPoint mapped = map(handle);
        MapDefn* mapping = copy.attr.StrokeMapping();
        if (mapping->anchors) mapAnchors(*mapping->anchors);
        // Released only once nodes, anchors and handle are mapped, because the map reads it. The
        // coordinates now contain it, so keeping it would apply it twice.
        copy.transform.Release();
        mapping->swPoint = mapped;
        copy.SetStrokeHandle(mapped.x, mapped.y);
    } else {
        copy.transform.Release();
        // With a factor of 2 a width of 3 becomes 6. CommitStrokePage passes 0 throughout, so the
        // widths of its copies stay as drawn.
        if (widthFactor != 0.0f) copy.attr.strokeWidth *= widthFactor;
    }
    copy.InvalidateBounds();
}

// Extra colours of a plain copy: dropped where they change nothing, else
// applied to the colour fill and stroke and then dropped.
void SettleExtraColors(PathComp& copy) {
    GraphAttr& a = copy.attr;
    const ColorAdjustment* extra = a.ExtraColors();
    if (!extra) return;
    auto plain = [](std::uint16_t kind, std::uint16_t none, std::uint16_t other, std::uint16_t color) {
        return kind == none || kind == other || kind == color;
    };
    // Without a second prim or the always-apply flag, nothing is recoloured. The extra colours go
    // only if both fill and stroke are none, other or a plain colour; with any other kind they
    // stay on the copy.
    if (a.GetPrim2().IsNone() && !(a.flags & GraphAttr::kColoursApplyAlways)) {
        if (plain(a.FillKind(), GraphAttr::kFillNone, GraphAttr::kFillOther, GraphAttr::kFillColor) &&
            plain(a.StrokeKind(), GraphAttr::kStrokeNone, GraphAttr::kStrokeOther, GraphAttr::kStrokeColor))
            a.ClearExtraColors();
        return;
    }
    if (a.StrokeKind() == GraphAttr::kStrokeColor) a.SetStrokeColor(a.GetStrokeColor().Remapped(extra));
    if (a.FillKind() == GraphAttr::kFillColor) a.SetFillColor(a.GetFillColor().Remapped(extra));
    // Cleared last, since the two remappings above read through the pointer taken from these
    // attributes.
    a.ClearExtraColors();
}

// Appends the copies to the chain being built.
struct CaptureChain {
    GraphComp* head = nullptr;
    GraphComp* last = nullptr;
    // Takes ownership of the component and overwrites both links, so it must already be out of any
    // other chain.
    void Append(GraphComp* c) {
        c->next = nullptr;
        c->prev = last;
        if (last) last->next = c;
        else head = c;
        last = c;
    }
    // Deletes whatever was not released, so a capture that ends early leaves no copies behind.
    ~CaptureChain() { DeleteCompChain(&head); }
    // Hands the chain to the caller and empties this one, which leaves the destructor nothing to
    // delete.
    GraphComp* Release() {
        GraphComp* h = head;
        head = last = nullptr;
        return h;
    }
};

// Deletes a chain of new copies at the end of a scope.
struct OwnedCompChain {
    GraphComp* head = nullptr;
    ~OwnedCompChain() { DeleteCompChain(&head); }
};

// Null and empty names both count as unnamed.
bool HasName(const StrkDefComp& d) { return d.GetName() && *d.GetName(); }

// The corners are stored as given and not sorted: CommitStrokePage passes a y0 greater than its
// y1.
void SetUnitBox(StrkDefComp& d, float x0, float y0, float x1, float y1) {
    d.x0 = x0;
    d.y0 = y0;
    d.x1 = x1;
    d.y1 = y1;
    d.InvalidateBounds();
}

// The page's paths that hold per-node anchors of two or more shapes.
bool PageHasAnchorVariants(GraphComp* first) {
    CompIter walk;
    for (GraphComp* c = walk.First(first, 1); c; c = walk.Next()) {
        const auto* path = dynamic_cast<const PathComp*>(c);
        // One such path is enough: it sets the definition's parameter to 0 and turns off expansion
        // for the whole page.
        if (path && path->IsMultiAnchor()) return true;
    }
    return false;
}

}  // namespace

bool LiesInStrokeBox(GraphComp& component, const TransformHandle& transform) {
    auto* path = dynamic_cast<PathComp*>(&component);
    if (!path) return false;
    FloatPoint min{}, max{};
    // These bounds go through the given transform alone, while the nodes below go through the
    // path's own transform first.
    path->GetBounds(min, max, 0);
    if (IsUnitSquareMet(TransformPoint(transform, min), TransformPoint(transform, max))) return true;
    const PathPoint* nodes = path->Nodes();
    for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
        const std::uint8_t type = nodes[i].Type();
        // Control points may lie far from the curve, so one inside the box does not show that the
        // path is there.
        if (type == pointtype::kControl1 || type == pointtype::kControl2) continue;
        const FloatPoint p =
            TransformPoint(transform, TransformPoint(path->transform, FloatPoint{nodes[i].x, nodes[i].y}));
        if (p.x >= 0.0f && p.x <= 1.0f && p.y > -1.0f && p.y <= 1.0f) return true;
    }
    return false;
}

GraphComp* ExpandStroke(PathComp& path) {
    MapDefn* mapping = path.attr.StrokeMapping();
    if (!mapping) return nullptr;
    const std::uint32_t saved = gExactMapping;
    // Puts the global back on each way out, including an exception, so that later drawing is not
    // left at the exact level.
    struct Restore {
        std::uint32_t value;
        ~Restore() { gExactMapping = value; }
    } restore{saved};
    gExactMapping = 1;
    // Marks the cached result as outdated so that ComputeBounds builds it again. The exact flag
    // must already be set, or the rebuild would run at the view's own level.
    mapping->dirty = 1;
    path.InvalidateBounds();
    path.ComputeBounds();
    mapping = path.attr.StrokeMapping();
    CaptureChain copies;
    for (GraphComp* c = mapping ? mapping->cachedResult : nullptr; c; c = c->next) {
        // The cached chain belongs to the mapping and is cleared below, so the caller gets
        // duplicates.
        std::unique_ptr<GraphComp> copy = c->Duplicate(0.0);
        if (copy) copies.Append(copy.release());
    }
    // The view's own level is built again when the path is next drawn.
    if (mapping) {
        mapping->ClearCache();
        mapping->dirty = 1;
    }
    path.InvalidateBounds();
    return copies.Release();
}

void StrkDefComp::CaptureArt(StrokeCaptureDocument& document, const TransformHandle* boxTransform, float aspect) {
    // Stroke pages are refused here and are the only documents CommitStrokePage accepts.
    if (document.strokePage || !boxTransform) return;
    if (!HasName(*this)) {
        AlertMsg("Bad Stroke Name");
        return;
    }
    // The factor comes from the box's magnitudes: a flipped (or turned) box
    // captures the widths of the box as it stands, never a negative one. A
    // box transform that folds the box onto a line has no width to measure:
    // such a box keeps the widths of an identity transform.
    float k = kWidthFactorBase;
    if (boxTransform->IsMatrix()) {
        const TransformMatrix m = boxTransform->Numbers();
        // The matrix row is chosen by aspect. With aspect 1, m21 = 0 and m22 = 50 the divisor is
        // 50 and k is 2; with an aspect above 1, m11 and m12 are measured instead.
        const double divisor = aspect <= 1.0f ? std::fabs(double{m.m21}) + std::fabs(double{m.m22})
                                              : std::fabs(double{m.m11}) + std::fabs(double{m.m12});
        const double area = double{m.m11} * m.m22 - double{m.m12} * m.m21;
        // Besides a folded box this rejects a divisor so small that the quotient overflows; k then
        // stays at 100.
        if (divisor != 0.0 && area != 0.0 && std::isfinite(kWidthFactorBase / divisor))
            k = static_cast<float>(kWidthFactorBase / divisor);
    }
    frameTransform.CopyFrom(*boxTransform);
    SetUnitBox(*this, 0.0f, 0.0f, 1.0f, 1.0f);
    this->aspect = aspect;
    // The engine narrows the art when a path's length-to-half-width ratio falls below this value.
    // An aspect of 16 gives 4.
    parameter = aspect * 0.25f;
    mode = 2;
    // The old art goes before the search, so a capture that finds nothing leaves the definition
    // without art and the engine draws nothing for it.
    DeleteArt();
    TransformHandle normalise;
    normalise.CopyFrom(*boxTransform);
    // The box transform leads from definition space to the document; its inverse brings the drawn
    // objects back.
    normalise.Invert();

    CaptureChain chain;
    CompIter walk;
    for (GraphComp* c = walk.First(document.first, 1); c; c = walk.Next()) {
        if (c == this || c->id == kUncapturedId) continue;
        if (comptype::IsGroupFamily(c->TypeCode())) continue;  // its children come next
        // A selected object is taken even when it lies wholly outside the box.
        if (!c->IsSelected() && !LiesInStrokeBox(*c, normalise)) continue;
        if (StrokeExcludes(*c, *this)) continue;
        std::unique_ptr<PathComp> copy = c->CvtPathComp();
        if (!copy) continue;
        MapIntoDefinitionSpace(*copy, normalise, k);
        chain.Append(copy.release());
    }
    const bool captured = chain.head != nullptr;
    if (captured) {
        auto* art = new GroupComp(chain.Release(), nullptr, nullptr, false);
        art->ComputeBounds();
        SetArt(art);
    }
    width = kCapturedWidth;
    owner = seam::CurrentDocumentId();
    // The selection is left as it was when nothing was captured.
    if (captured) seam::SelectAll(document.view, false);
}

void StrkDefComp::CommitStrokePage(StrokeCaptureDocument& page, bool expand) {
    if (!page.strokePage) return;
    // Has to come before the copying below, which reads the per-node anchors.
    seam::SaveAnchorShapes(page.view, page.first);
    if (!HasName(*this)) {
        AlertMsg("Bad Stroke Name");
        return;
    }
    double sx = 1.0, sy = 1.0;
    const bool paper = page.view && seam::EditingViewPaperSize(page.view, &sx, &sy);
    // A page without paper, or of a zero size, is measured as the unit page.
    if (!paper || !(sx > 0.0) || !(sy > 0.0) || !std::isfinite(sx) || !std::isfinite(sy)) sx = sy = 1.0;
    const bool unitScale = IsFuzzyZero(sx - 1.0, gFuzzy3e9) && IsFuzzyZero(sy - 1.0, gFuzzy3e9);
    frameTransform.Release();
    // An almost exact 1 by 1 page keeps the released transform and needs no scaling.
    if (!unitScale) frameTransform.Scale(static_cast<float>(sx), static_cast<float>(sy));
    // The box reaches beyond the page. A 200 by 100 page gives x from -100 to 300 and y from 200
    // to -200.
    SetUnitBox(*this, static_cast<float>(-0.5 * sx), static_cast<float>(2.0 * sy), static_cast<float>(1.5 * sx),
               static_cast<float>(-2.0 * sy));
    TransformHandle normalise;
    // Divides by the paper size, so on paper 200 wide a node at x = 200 lands at 1.
    if (!unitScale) normalise.Scale(static_cast<float>(1.0 / sx), static_cast<float>(1.0 / sy));
    aspect = static_cast<float>(sx / sy);
    const bool variants = PageHasAnchorVariants(page.first);
    // With 0 the engine's narrowing test cannot succeed, since no ratio's magnitude is below 0.
    parameter = variants ? 0.0f : aspect * 0.25f;
    mode = 2;
    DeleteArt();

    // A leading underscore in the name keeps the page's strokes live instead of expanding them.
    const bool neverExpand = GetName()[0] == '_';
    CaptureChain chain;
    CompIter walk;
    for (GraphComp* c = walk.First(page.first, 1); c; c = walk.Next()) {
        if (c == this || c->id == kUncapturedId) continue;
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path) continue;
        MapDefn* mapping = path->attr.StrokeMapping();
        if (mapping) {
            path->InvalidateBounds();
            path->ComputeBounds();
            if (StrokeExcludes(*path, *this)) continue;
            // Fetched again after the bounds computation instead of relying on the earlier
            // pointer.
            mapping = path->attr.StrokeMapping();
        }
        const bool self = mapping && mapping->strokeDef && mapping->strokeDef->GetName() &&
                          StringCompareNoCase(mapping->strokeDef->GetName(), "self") == 0;
        // Expansion would freeze the stroke into plain paths, so it is skipped where the art must
        // stay variable (anchors, variants) or refers to its own definition through the name
        // "self".
        if (expand && mapping && !path->HasAnchorLists() && !variants && !self && !neverExpand) {
            OwnedCompChain result;
            result.head = ExpandStroke(*path);
            if (path->attr.IsFilled()) {
                std::unique_ptr<PathComp> fill = path->CvtPathComp();
                if (fill) {
                    // ExpandStroke gives the stroke's art but not the path's fill, so the fill
                    // gets a copy of its own. Its stroke is cleared before the mapping, which then
                    // treats it as a plain path, and it is appended ahead of the stroke pieces.
                    fill->attr.SetStroke(nullptr);
                    fill->attr.SetStrokeKind(GraphAttr::kStrokeNone);
                    fill->SetTypeCode(comptype::kPath);
                    MapIntoDefinitionSpace(*fill, normalise, 0.0f);
                    SettleExtraColors(*fill);
                    chain.Append(fill.release());
                }
            }
            for (GraphComp* r = result.head; r; r = r->next) {
                auto* rp = dynamic_cast<PathComp*>(r);
                if (!rp) continue;
                std::unique_ptr<PathComp> copy = rp->CvtPathComp();
                if (!copy) continue;
                MapIntoDefinitionSpace(*copy, normalise, 0.0f);
                SettleExtraColors(*copy);
                chain.Append(copy.release());
            }
            continue;
        }
        std::unique_ptr<PathComp> copy = path->CvtPathComp();
        if (!copy) continue;
        MapIntoDefinitionSpace(*copy, normalise, 0.0f);
        // A copy that still has its Flexbone stroke keeps its extra colours.
        if (!copy->attr.StrokeMapping()) SettleExtraColors(*copy);
        chain.Append(copy.release());
    }
    owner = seam::CurrentDocumentId();
    if (width < 0.01f || width > 1000.0f) width = kCapturedWidth;
    // An empty page ends with no art, and no stroke file is saved for it.
    if (chain.head) {
        auto* art = new GroupComp(chain.Release(), nullptr, nullptr, false);
        art->ComputeBounds();
        SetArt(art);
        SaveStrokeFile(*gStrokeStore, *this, page.view);
    }
    seam::SelectAll(page.view, false);
}
