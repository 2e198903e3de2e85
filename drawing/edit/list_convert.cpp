// Converting components: To Path turns the selected components that are
// not paths into paths, Unstructure turns the selected paths with an applied
// Flexbone stroke into the components the stroke makes. Each conversion is
// one insertion and one deletion (CompList::Replace).
#include <vector>

#include "drawing/edit/list_edit.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"

namespace {

// Sets the exact mapping for a scope and puts the former value back on
// every way out, a raise included.
class ExactMapping {
public:
    ExactMapping() : saved_(gExactMapping) { gExactMapping = 1; }
    ~ExactMapping() { gExactMapping = saved_; }
    ExactMapping(const ExactMapping&) = delete;
    ExactMapping& operator=(const ExactMapping&) = delete;

private:
    std::uint32_t saved_;
};

// Deletes a chain of new components unless it was handed on.
struct ResultChainGuard {
    GraphComp* first = nullptr;
    ~ResultChainGuard() { DeleteCompChain(first); }
    GraphComp* Release() { return std::exchange(first, nullptr); }
};

// The path's colours worked into a result copy.
void WorkInColours(const PathComp& p, const GraphComp& result, GraphComp& k) {
    const GraphAttr& pa = p.attr;
    const ColorAdjustment* block = pa.ExtraColors();
    if (!(pa.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) || !block) return;
    k.attr.SetPrims(pa.GetPrim1(), pa.GetPrim2(), pa.GetPrim3());
    k.attr.SetBackground(pa.GetBackground());
    if (!pa.GetPrim2().IsNone()) return;
    const std::uint16_t stroke = result.attr.StrokeKind();
    const std::uint16_t fill = result.attr.FillKind();
    if (stroke <= GraphAttr::kStrokeColor && fill <= GraphAttr::kFillColor) {
        if (stroke == GraphAttr::kStrokeColor) k.attr.SetStrokeColor(k.attr.GetStrokeColor().Remapped(block));
        if (fill == GraphAttr::kFillColor) k.attr.SetFillColor(k.attr.GetFillColor().Remapped(block));
        k.attr.ClearExtraColors();
    } else {
        k.attr.flags = static_cast<std::uint16_t>(k.attr.flags | GraphAttr::kColoursApplyAlways);
    }
}

float OpacityOf(const GraphAttr& a) { return (a.flags & GraphAttr::kOpacitySet) ? a.opacity : 1.0f; }

}  // namespace

GraphComp* PathComp::ExpandStroke() {
    ExactMapping exact;
    InvalidateBounds();
    ComputeBounds();
    const MapDefn* mapping = attr.RawMapping();
    GraphComp* r = mapping ? mapping->cachedResult : nullptr;
    if (!r) return nullptr;
    const float o = OpacityOf(attr);
    ResultChainGuard chain;
    GraphComp* previous = nullptr;
    for (; r; r = r->next) {
        std::unique_ptr<GraphComp> made = r->Duplicate(0.0);
        if (!made) continue;
        GraphComp* k = made.release();
        k->prev = previous;
        k->next = nullptr;
        if (previous)
            previous->next = k;
        else
            chain.first = k;
        previous = k;
        if (auto* path = comptype::IsPathFamily(k->TypeCode()) ? dynamic_cast<PathComp*>(k) : nullptr) {
            path->CloseSegments();
            PathPoint* nodes = path->Nodes();
            for (std::int32_t i = 0; i < path->NodeCount(); ++i) {
                const FloatPoint q = i == 0 ? TransformPoint(transform, FloatPoint{nodes[i].x, nodes[i].y})
                                            : ApplyCurrentTransform(FloatPoint{nodes[i].x, nodes[i].y});
                nodes[i].x = q.x;
                nodes[i].y = q.y;
            }
            path->DropPolylineCache();
            WorkInColours(*this, *r, *k);
            if (o <= 0.999f) k->attr.SetOpacity(OpacityOf(k->attr) * o);
        }
        k->transform.Release();
    }
    return chain.Release();
}

void CompList::ToPath(ViewTransform* view) { ConvertSelected(view, 0); }

void CompList::Unstructure(ViewTransform* view) { ConvertSelected(view, 1); }

void CompList::ConvertSelected(ViewTransform* view, int mode) {
    // Collected first: the conversions change the lists the walk runs over.
    std::vector<GraphComp*> collected;
    {
        EditableCompIter it;
        for (GraphComp* c = it.First(First(), walk::kEnterGroups); c; c = it.Next()) {
            if (c->IsSelected() == 0) continue;
            const std::uint16_t code = c->TypeCode();
            const bool takes = mode == 0 ? (code & ~comptype::kStrokedBit) != comptype::kPath
                                         : comptype::IsPathFamily(code) && c->attr.StrokeMapping() != nullptr;
            if (takes) collected.push_back(c);
        }
    }
    for (GraphComp* c : collected) ConvertComp(view, c, mode);
}

GraphComp* CompList::ConvertComp(ViewTransform* view, GraphComp* c, int mode) {
    if (!c) return nullptr;
    GraphComp* n = nullptr;
    if (mode == 0) {
        n = c->CvtPathComp().release();
        if (!n) return nullptr;
    } else if (mode == 1) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path) return nullptr;
        listedit::Invalidate(view, c);
        ResultChainGuard chain;
        chain.first = path->ExpandStroke();
        if (!chain.first) return nullptr;
        if (c->attr.FillKind() != GraphAttr::kFillNone) {
            // The filled shape lies below the stroke's results.
            std::unique_ptr<GraphComp> filled = c->Duplicate(0.0);
            if (filled) {
                // Without its stroke: neither the plain one nor the applied
                // stroke, whose art the results above already hold.
                filled->attr.SetStrokeKind(GraphAttr::kStrokeNone);
                filled->attr.SetStroke(nullptr);
                filled->SetTypeCode(filled->TypeCode());
                GraphComp* f = filled.release();
                f->next = chain.first;
                f->prev = nullptr;
                chain.first->prev = f;
                chain.first = f;
            }
        }
        if (chain.first->next)
            n = new GroupComp(chain.Release(), nullptr, nullptr, false);
        else
            n = chain.Release();
    } else {
        return nullptr;
    }
    n->firstDependent = nullptr;
    n->Select(true);
    if (!Replace(view, c, n)) {
        delete n;
        return nullptr;
    }
    return n;
}
