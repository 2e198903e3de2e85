// Applying the editor's current attributes to the selection: the paint
// palette's Apply (everything), the text palette (the text attributes only),
// the stroke library and the quick strokes (the Flexbone stroke or the
// stroke paint only). A set bit of the mask leaves its attribute as it is.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "drawing/model/comp_list.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/text/selection_summary.h"
#include "drawing/text/text_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/text_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"

namespace {


// The paints: the kind bit (0x1 fill, 0x2 stroke) says whether the paint is
// applied at all; the value bits leave the colour, gradient or pattern of a
// paint whose kind stays. A paint whose kind changes takes the value with
// it, since a value of another kind means nothing. So the quick strokes'
// mask, which clears only the stroke's kind bit, still applies the stroke.
constexpr std::uint32_t kFillValueBits = attrdiff::kFillColour | attrdiff::kFillGradient | attrdiff::kFillPattern;
constexpr std::uint32_t kStrokeValueBits = attrdiff::kStrokeColour | attrdiff::kStrokeGradient | attrdiff::kStrokeValue;

// The flag groups of the attribute flags and the bit that leaves each.
struct FlagGroup {
    std::uint32_t maskBit;
    std::uint16_t flagBits;
};
constexpr FlagGroup kFlagGroups[4] = {
    {attrdiff::kEvenOdd, GraphAttr::kEvenOdd},
    {attrdiff::kAbsoluteAngle, GraphAttr::kAbsoluteAngle},
    {attrdiff::kJoin, GraphAttr::kJoinMask},
    {attrdiff::kCap, GraphAttr::kCapMask},
};

// Floats are equal within the coarsest fuzzy tolerance; NaN equals nothing.
bool Same(double a, double b) { return (a - b) + 3e9 == 3e9; }

// An absent opacity is a full one.
double EffectiveOpacity(const GraphAttr& a) {
    return (a.flags & GraphAttr::kOpacitySet) ? static_cast<double>(a.opacity) : 1.0;
}

bool Applies(std::uint32_t mask, std::uint32_t bits) { return (mask & bits) == 0; }

bool FillChanges(const GraphAttr& have, const GraphAttr& want, std::uint32_t mask) {
    if (!Applies(mask, attrdiff::kFillKind)) return false;
    if (have.FillKind() != want.FillKind()) return true;
    return Applies(mask, kFillValueBits) && !have.SameFill(want);
}

bool StrokeChanges(const GraphAttr& have, const GraphAttr& want, std::uint32_t mask) {
    if (!Applies(mask, attrdiff::kStrokeKind)) return false;
    if (have.StrokeKind() != want.StrokeKind()) return true;
    return Applies(mask, kStrokeValueBits) && !have.SameStroke(want);
}

// The first difference, in the order of the apply, between what a component
// has and what would be applied.
bool AnyDifference(const GraphAttr& have, const GraphAttr& want, std::uint32_t mask) {
    if (FillChanges(have, want, mask)) return true;
    if (StrokeChanges(have, want, mask)) return true;
    for (const FlagGroup& group : kFlagGroups)
        if (Applies(mask, group.maskBit) && (have.flags & group.flagBits) != (want.flags & group.flagBits)) return true;
    if (Applies(mask, attrdiff::kOpacity) && !Same(EffectiveOpacity(have), EffectiveOpacity(want))) return true;
    if (Applies(mask, attrdiff::kStrokeAngle) && have.strokeAngle != want.strokeAngle) return true;
    if (Applies(mask, attrdiff::kStrokeWidth) && !Same(have.strokeWidth, want.strokeWidth)) return true;
    if (Applies(mask, attrdiff::kDash) && !have.SameDash(want)) return true;
    if (Applies(mask, attrdiff::kPenParameter) && !Same(have.penParameter, want.penParameter)) return true;
    if (Applies(mask, attrdiff::kFlexStroke) && have.StrokeDefinition() != want.StrokeDefinition()) return true;
    if (Applies(mask, attrdiff::kStrokeShape) && !Same(have.StrokeShape(), want.StrokeShape())) return true;
    if (Applies(mask, attrdiff::kStrokeTwist) && !Same(have.StrokeTwist(), want.StrokeTwist())) return true;
    if ((Applies(mask, attrdiff::kPrims) || Applies(mask, attrdiff::kBackground)) && !have.SameExtraColors(want))
        return true;
    return false;
}

// The union of two device rectangles, an all-zero one counting as empty.
DeviceRect Union(const DeviceRect& a, const DeviceRect& b) {
    if (a.IsZero()) return b;
    if (b.IsZero()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

void TEditingView::ApplyAttributesToSelection(std::uint32_t mask) {
    Tool* active = TheTool();
    // The Text tool applies to the text it edits and keeps working meanwhile.
    const bool textTool = gToolBox && active && active == gToolBox->RowTool(kText);
    if (!textTool) SuspendTool();
    if (Owner()) Owner()->Focus();
    mask |= gAttrDiffMask;
    SetUndoAction(kAttributeAction);
    // The Text tool's own text: the selected characters, or for a caret the
    // block attributes of the whole text (its alignment) only.
    if (auto* tool = textTool ? dynamic_cast<TextTool*>(active) : nullptr; tool && tool->editedText) {
        TextComp* text = tool->editedText;
        const auto from = static_cast<std::int32_t>(tool->SelectionStart());
        const auto to = static_cast<std::int32_t>(tool->SelectionEnd());
        if (from != to)
            ApplyAttributesToRuns(text, mask, from, to);
        else if (!(mask & attrdiff::kTextLayout))
            text->ApplyTextStyleToRange(this, 0, text->Count(), ~attrdiff::kTextLayout);
        return;
    }
    std::vector<GraphComp*> selected;
    {
        CompIter walk;
        for (GraphComp* c = walk.First(objects.First(), walk::kEnterGroups); c; c = walk.Next())
            if (c->IsSelected() != 0) selected.push_back(c);
    }
    for (GraphComp* c : selected) {
        ApplyAttributesTo(c, mask);
        if (comptype::IsText(c->TypeCode())) ApplyAttributesToRuns(static_cast<TextComp*>(c), mask, 1, 0);
    }
    if (!textTool) ResumeTool();
}

void TEditingView::ApplyAttributesTo(GraphComp* c, std::uint32_t mask) {
    if (!c || !gEdState) return;
    const GraphAttr& cur = gEdState->currentAttributes;
    GraphAttr& attr = c->attr;
    const bool equal = attr.Equals(cur);
    bool changes = mask == 0 && !equal;
    if (!changes)
        changes = AnyDifference(attr, cur, mask) ||
                  (Applies(mask, attrdiff::kPrims) && attr.StrokeKind() == GraphAttr::kStrokeColor);
    if (!changes) return;

    if (!c->BoundsValid()) c->ComputeBounds();
    const DeviceRect before = c->GetDeviceBounds(this);
    RecordUndo(undorec::kAttributes2, c, objects.head, objects.last);
    auto* path = comptype::IsPathFamily(c->TypeCode()) ? dynamic_cast<PathComp*>(c) : nullptr;
    // A width profile belongs to a Flexbone stroke: it goes with it, as a
    // step of its own so that undo brings it back.
    auto dropWidthProfile = [&] {
        if (!path || !attr.StrokeDefinition() || path->WidthCount() <= 1) return;
        RecordUndo(undorec::kWidthProfile, c, objects.head, objects.last);
        path->SetWidthProfile(0, nullptr);
    };

    if (mask == 0) {
        if (!equal) {
            if (!cur.StrokeDefinition()) dropWidthProfile();
            std::uint16_t type = attr.typeCode;
            attr.Assign(cur);
            if (path) {
                type = attr.StrokeDefinition() ? static_cast<std::uint16_t>(type | comptype::kStrokedBit)
                                               : comptype::WithoutStrokedBit(type);
            }
            attr.typeCode = type;
        }
    } else {
        if (FillChanges(attr, cur, mask)) {
            if (attr.CopyFill(cur)) {
                const GradDef* g = cur.fill.gradient;
                c->ResetGradientVector(g && g->StopCount() > 1 ? 1 : 0);
            }
        }
        if (StrokeChanges(attr, cur, mask)) {
            attr.stroke = cur.stroke;
            attr.SetStrokeKind(cur.StrokeKind());
        }
        if (Applies(mask, attrdiff::kFlexStroke) && attr.StrokeDefinition() != cur.StrokeDefinition()) {
            if (!cur.StrokeDefinition()) {
                dropWidthProfile();
                attr.SetStroke(nullptr);
            } else {
                if (attr.StrokeDefinition())
                    attr.SetStroke(nullptr);
                else
                    attr.strokeWidth = cur.StrokeDefinition()->width;
                attr.AdoptMapping(new MapDefn(cur.RawMapping()));
                if (path) attr.typeCode |= comptype::kStrokedBit;
            }
        }
        for (const FlagGroup& group : kFlagGroups) {
            if (!Applies(mask, group.maskBit) || (attr.flags & group.flagBits) == (cur.flags & group.flagBits))
                continue;
            attr.flags = static_cast<std::uint16_t>((attr.flags & ~group.flagBits) | (cur.flags & group.flagBits));
        }
        if (Applies(mask, attrdiff::kOpacity) && !Same(EffectiveOpacity(attr), EffectiveOpacity(cur)))
            attr.SetOpacity(static_cast<float>(EffectiveOpacity(cur)));
        if (Applies(mask, attrdiff::kStrokeAngle)) attr.strokeAngle = cur.strokeAngle;
        if (Applies(mask, attrdiff::kDash) && !attr.SameDash(cur))
            attr.SetDash(cur.Dash() ? cur.Dash()->data() : nullptr);
        if (Applies(mask, attrdiff::kStrokeWidth) && !Same(attr.strokeWidth, cur.strokeWidth))
            attr.strokeWidth = cur.strokeWidth;
        if (Applies(mask, attrdiff::kPenParameter) && !Same(attr.penParameter, cur.penParameter))
            attr.penParameter = cur.penParameter;
        if (attr.StrokeDefinition() && cur.StrokeDefinition()) {
            MapDefn* mine = attr.RawMapping();
            if (Applies(mask, attrdiff::kStrokeShape) && !Same(mine->shape, cur.StrokeShape()))
                mine->shape = cur.StrokeShape();
            if (Applies(mask, attrdiff::kStrokeTwist) && !Same(mine->twist, cur.StrokeTwist()))
                mine->twist = cur.StrokeTwist();
        }
        const bool prims = Applies(mask, attrdiff::kPrims), background = Applies(mask, attrdiff::kBackground);
        const bool curHasPrims = (cur.paintFlags & GraphAttr::kPrimsPresent) && cur.ExtraColors();
        if (prims && background && !curHasPrims) {
            attr.ClearExtraColors();
        } else {
            // A single prims colour recolours stroke art, or stands for a
            // colour stroke where only the stroke's colours are applied.
            const bool single = (cur.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) &&
                                cur.ExtraColors() && cur.ExtraColors()->prim2.IsNone();
            const PaintColor prim1 = cur.GetPrim1();
            if (prims) {
                if (single) {
                    if (attr.StrokeDefinition()) {
                        if (!prim1.IsNone()) attr.SetPrims(prim1, cur.GetPrim2(), cur.GetPrim3());
                    } else if (!Applies(mask, attrdiff::kStrokeKind) && attr.StrokeKind() == GraphAttr::kStrokeColor) {
                        attr.ClearExtraColors();
                        if (!prim1.IsNone() && !attr.stroke.color.Matches(prim1)) attr.SetStrokeColor(prim1);
                    }
                } else if (!attr.SameExtraColors(cur) && !prim1.IsNone()) {
                    attr.SetPrims(prim1, cur.GetPrim2(), cur.GetPrim3());
                }
            }
            if (background) {
                const PaintColor bg = cur.GetBackground();
                if (single) {
                    if (attr.StrokeDefinition() && !bg.IsNone()) attr.SetBackground(bg);
                } else if (!attr.SameExtraColors(cur) && !bg.IsNone()) {
                    attr.SetBackground(bg);
                }
            }
        }
    }

    c->InvalidateBounds();
    c->ComputeBounds();
    InvalidateArea(Union(before, c->GetDeviceBounds(this)), 0, true);
}

void TEditingView::ApplyAttributesToRuns(TextComp* text, std::uint32_t mask, std::int32_t from, std::int32_t to) {
    if (!text) return;
    if (to < from) {
        from = 0;
        to = text->Count();
    }
    GraphComp* run = text->firstChild;
    for (std::int32_t i = 0; i < from && run; ++i) run = run->next;
    for (std::int32_t i = from; i < to && run; ++i, run = run->next) {
        // The run's attributes are compared and its area measured where the
        // text places it; its own transform comes back afterwards.
        TransformHandle saved;
        saved.CopyFrom(run->transform);
        run->transform.Concat(text->transform);
        ApplyAttributesTo(run, mask);
        run->transform.CopyFrom(saved);
        run->InvalidateBounds();
    }
    text->ApplyTextStyleToRange(this, from, to, mask);
}
