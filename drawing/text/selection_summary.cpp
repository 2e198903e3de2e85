// The selection attribute summary.

#include "drawing/text/selection_summary.h"

#include <new>

#include "drawing/model/graph_attr.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/text/text_comp.h"

// Compares components one at a time with a reference copy of the first, and sets bits in
// gAttrDiffMask where a later one differs. CollectSelectionAttributes is the way in: nil resets, a
// text goes on to TextComp::CollectRangeAttributes, other components to SummariseComponent. The
// text route hands its glyphs back to the same entry, then compares style runs and layout flags
// with a second reference. Bits are only added until the next reset, and the state is global, so
// two summaries cannot be interleaved.
std::uint32_t gAttrDiffMask = 0;
TextStyleRun gTextRunReference;
std::uint16_t gTextFlagsReference = 0;

namespace seam {
GraphAttr* DefaultCurrentAttributes() { return nullptr; }
constinit CurrentAttributesFn CurrentAttributes = DefaultCurrentAttributes;
}  // namespace seam

namespace {

// The pending flags make the next component, and the next text that has style runs, the reference.
// extraColoursSettled ends the extra colour comparison once one component has differed in all four
// colours.
struct SummaryState {
    bool firstComponentPending = true;
    bool extraColoursSettled = false;
    bool firstTextPending = true;
};
SummaryState gSummary;

// The first summarised component's attributes, completed as the summary
// goes (built on first use, so it exists before any static initialiser asks).
GraphAttr& Reference() {
    static GraphAttr reference;
    return reference;
}

bool Clear(std::uint32_t bit) { return (gAttrDiffMask & bit) == 0; }
void Differ(std::uint32_t bit) { gAttrDiffMask |= bit; }

// Nil stands both for no mapping and for a mapping without a stroke definition, so the two compare
// as equal. A non-nil answer also proves that RawMapping() can be dereferenced.
StrkDefComp* AppliedStroke(const GraphAttr& a) {
    const MapDefn* m = a.RawMapping();
    return m ? m->strokeDef : nullptr;
}

bool HasColourBlock(const GraphAttr& a) {
    return a.ExtraColors() && (a.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) != 0;
}

bool SameValue(const PaintValue& a, const PaintValue& b) {
    return SamePaintColor(a.color, b.color) && a.gradient == b.gradient && a.pattern == b.pattern &&
           a.routine == b.routine;
}

// An opacity without its flag counts as 1.0, so an unset opacity equals an explicit 1.0 but
// differs from a set 0.5.
float EffectiveOpacity(const GraphAttr& a) { return (a.flags & GraphAttr::kOpacitySet) ? a.opacity : 1.0f; }

void CompareFill(const GraphAttr& c, const GraphAttr& ref) {
    // Once the kinds have differed, values are no longer compared for the rest of the summary;
    // value bits set earlier stay. CompareStroke follows the same rule.
    if (!Clear(attrdiff::kFillKind)) return;
    if (c.FillKind() != ref.FillKind()) {
        Differ(attrdiff::kFillKind);
        return;
    }
    switch (c.FillKind()) {
    case GraphAttr::kFillColor:
        if (Clear(attrdiff::kFillColour) && !SamePaintColor(c.fill.color, ref.fill.color)) Differ(attrdiff::kFillColour);
        break;
    case GraphAttr::kFillPattern:
        if (c.fill.pattern != ref.fill.pattern) Differ(attrdiff::kFillPattern);
        break;
    case GraphAttr::kFillGradient:
        if (c.fill.gradient != ref.fill.gradient) Differ(attrdiff::kFillGradient);
        break;
    default: break;
    }
}

void CompareStroke(const GraphAttr& c, const GraphAttr& ref) {
    constexpr std::uint16_t kStrokeValueKind = 96;
    if (!Clear(attrdiff::kStrokeKind)) return;
    if (c.StrokeKind() != ref.StrokeKind()) {
        Differ(attrdiff::kStrokeKind);
        return;
    }
    switch (c.StrokeKind()) {
    case GraphAttr::kStrokeColor:
        if (!SamePaintColor(c.stroke.color, ref.stroke.color)) Differ(attrdiff::kStrokeColour);
        break;
    case kStrokeValueKind:
        // For this kind a difference in colour, gradient, pattern or routine sets one common bit.
        if (!SameValue(c.stroke, ref.stroke)) Differ(attrdiff::kStrokeValue);
        break;
    case GraphAttr::kStrokeGradient:
        if (c.stroke.gradient != ref.stroke.gradient) Differ(attrdiff::kStrokeGradient);
        break;
    default: break;
    }
}

// Compares before it completes the reference. In the other order the colours just copied would
// match, and a component with extra colours after one without them would not show as a difference.
void CompareExtraColours(const GraphAttr& c, GraphAttr& ref) {
    if (!gSummary.extraColoursSettled && (HasColourBlock(c) || HasColourBlock(ref))) {
        const PaintColor mine[4] = {c.GetBackground(), c.GetPrim1(), c.GetPrim2(), c.GetPrim3()};
        const PaintColor theirs[4] = {ref.GetBackground(), ref.GetPrim1(), ref.GetPrim2(), ref.GetPrim3()};
        int differing = 0;
        for (int k = 0; k < 4; ++k) {
            if (SamePaintColor(mine[k], theirs[k])) continue;
            ++differing;
            // The three primaries share one bit, so the order of both arrays must agree with the
            // index GraphAttr::kBackground.
            Differ(k == GraphAttr::kBackground ? attrdiff::kBackground : attrdiff::kPrims);
        }
        // With all four different, both bits are set and further comparisons could add nothing.
        if (differing == 4) gSummary.extraColoursSettled = true;
    }
    if (!HasColourBlock(ref) && HasColourBlock(c)) {
        ref.SetPrims(c.GetPrim1(), c.GetPrim2(), c.GetPrim3());
        ref.SetBackground(c.GetBackground());
    }
}

void CompareFlags(const GraphAttr& c, const GraphAttr& ref) {
    // The exclusive or keeps just the bits that differ, so a join or cap field differs as soon as
    // one bit under its mask does.
    const std::uint16_t d = c.flags ^ ref.flags;
    if (d & GraphAttr::kEvenOdd) Differ(attrdiff::kEvenOdd);
    if (d & GraphAttr::kAbsoluteAngle) Differ(attrdiff::kAbsoluteAngle);
    if (d & GraphAttr::kJoinMask) Differ(attrdiff::kJoin);
    if (d & GraphAttr::kCapMask) Differ(attrdiff::kCap);
}

void SummariseComponent(GraphComp& comp) {
    const std::uint16_t code = comp.TypeCode();
    // Other types, groups among them unless these tests accept them, leave the summary untouched
    // and do not use up the first place.
    if (!comptype::IsPathFamily(code) && !comptype::IsClone(code)) return;
    GraphAttr& ref = Reference();
    GraphAttr* current = seam::CurrentAttributes();
    const GraphAttr& c = comp.attr;
    if (gSummary.firstComponentPending) {
        gSummary.firstComponentPending = false;
        // The first component also runs through the comparisons below, against its own copy.
        ref.Assign(c);
        if (current) {
            current->Assign(ref);
            current->typeCode = 0;
            if (!current->RawMapping()) {
                // Without memory the current attributes stay without one.
                if (auto* mapping = new (std::nothrow) MapDefn()) current->AdoptMapping(mapping);
            }
        }
    }
    // The current attributes take the first applied stroke met, even from a later component, and
    // keep it. The reference does not get it, so the kFlexStroke comparison below still sees the
    // difference.
    if (current && AppliedStroke(c) && !AppliedStroke(*current)) current->SetStroke(AppliedStroke(c));
    CompareFill(c, ref);
    CompareStroke(c, ref);
    CompareExtraColours(c, ref);
    if (AppliedStroke(ref) != AppliedStroke(c)) Differ(attrdiff::kFlexStroke);
    CompareFlags(c, ref);
    const float refOpacity = EffectiveOpacity(ref);
    if ((c.flags & GraphAttr::kOpacitySet) ? c.opacity != refOpacity : refOpacity != 1.0f) Differ(attrdiff::kOpacity);
    if (c.strokeAngle != ref.strokeAngle) Differ(attrdiff::kStrokeAngle);
    if (c.strokeWidth != ref.strokeWidth) Differ(attrdiff::kStrokeWidth);
    if (c.penParameter != ref.penParameter) Differ(attrdiff::kPenParameter);
    if (AppliedStroke(ref) && AppliedStroke(c)) {
        if (ref.RawMapping()->shape != c.RawMapping()->shape) Differ(attrdiff::kStrokeShape);
        if (ref.RawMapping()->twist != c.RawMapping()->twist) Differ(attrdiff::kStrokeTwist);
    }
    if (!c.SameDash(ref)) Differ(attrdiff::kDash);
    if (!AppliedStroke(ref)) ref.SetStroke(nullptr);
}

}  // namespace

void CollectSelectionAttributes(GraphComp* component) {
    if (!component) {
        // The reference attributes and the text references keep their old contents; the pending
        // flags make sure that they are overwritten before they are compared again.
        gSummary = SummaryState{};
        gAttrDiffMask = 0;
        return;
    }
    if (comptype::IsText(component->TypeCode())) {
        // A last below first asks for the whole text.
        if (auto* text = dynamic_cast<TextComp*>(component)) TextComp::CollectRangeAttributes(*text, 1, 0);
        return;
    }
    SummariseComponent(*component);
}

// The range is half open: 2, 5 visits glyphs 2, 3 and 4. An equal pair such as 5, 5 visits no
// glyph, yet can still make the run at 5 the reference.
void TextComp::CollectRangeAttributes(TextComp& t, std::int32_t first, std::int32_t last) {
    if (last < first) {
        first = 0;
        last = t.Count();
    }
    std::int32_t i = 0;
    for (GraphComp* g = t.firstChild; g && i < last; g = g->next, ++i)
        if (i >= first) CollectSelectionAttributes(g);
    // While the first text is pending the flags reference is stale, so it is not compared. A text
    // without runs returns below and leaves the first place to the next text.
    if (!gSummary.firstTextPending && t.layoutFlags != gTextFlagsReference) Differ(attrdiff::kTextLayout);
    TextStyleRunList& runs = t.Runs();
    if (runs.Count() == 0) return;
    const std::int32_t r0 = runs.RunIndexAt(first);
    // last is exclusive, so the final run is the one holding last - 1; the test keeps an empty
    // text from asking for index -1.
    const std::int32_t r1 = runs.RunIndexAt(last > 0 ? last - 1 : 0);
    if (gSummary.firstTextPending) {
        gSummary.firstTextPending = false;
        ReleaseTextStyle(gTextRunReference.style);
        gTextRunReference.Assign(*runs.EntryAt(r0));
        gTextFlagsReference = t.layoutFlags;
    }
    // The first text is compared too, so a single text with runs of 10 and 12 points already sets
    // kTextSize.
    for (std::int32_t r = r0; r <= r1; ++r) {
        const TextStyleRun& run = *runs.EntryAt(r);
        if (!run.SameFace(gTextRunReference)) Differ(attrdiff::kTextFace);
        if (run.Size() != gTextRunReference.Size()) Differ(attrdiff::kTextSize);
        if (run.Leading() != gTextRunReference.Leading()) Differ(attrdiff::kTextLeading);
        if (run.HorizontalScale() != gTextRunReference.HorizontalScale()) Differ(attrdiff::kTextScale);
    }
}
