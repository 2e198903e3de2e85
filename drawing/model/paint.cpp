/*
 * Keeps one paint as a kind word and a value, and hands it to a GraphAttr as a fill or a stroke.
 * The setters replace kind and value together, so the kind tells which member of the value counts,
 * and ApplyTo picks the GraphAttr setter by it. PaintList stores copies of paints under a
 * component pointer; Find answers a pointer into its vector, which a later Add can make invalid.
 */
#include "drawing/model/paint.h"

#include "drawing/model/graph_attr.h"

PaintColor Paint::GetColor() const { return Kind() == kColor ? value.color : PaintColor{}; }

void Paint::SetColor(const PaintColor& color) {
    // The flag survives the change of kind: a gradient fill, 0x81, becomes 0x80, a colour paint
    // that is still a fill.
    kind = static_cast<std::uint16_t>((kind & kFillFlag) | kColor);
    value = PaintValue::Color(color);
}

void Paint::SetGradient(GradDef* gradient) {
    kind = kGradient;
    value = PaintValue::Gradient(gradient);
}

void Paint::SetPattern(PatDef* pattern) {
    kind = kPattern;
    value = PaintValue::Pattern(pattern);
}

void Paint::SetProc(const PaintRoutine* routine) {
    kind = kProc;
    value = PaintValue::Routine(routine);
}

void Paint::ApplyTo(GraphAttr& attributes, int side) const {
    const bool toFill = side > 0 || (side < 0 && IsFill());
    switch (Kind()) {
        case kColor:
            if (toFill)
                attributes.SetFillColor(value.color);
            else
                attributes.SetStrokeColor(value.color);
            break;
        case kGradient:
            if (toFill)
                attributes.SetFillGradient(value.gradient);
            else
                attributes.SetStrokeGradient(value.gradient);
            break;
        case kPattern:
            if (toFill) attributes.SetFillPattern(value.pattern);
            break;
        case kProc:
            if (toFill)
                attributes.SetFillProc(value.routine);
            else
                attributes.SetStrokeProc(value.routine);
            break;
        default:
            break;
    }
}

void PaintList::Add(const GraphComp* id, bool fill, const Paint& paint) {
    Paint entry = paint;
    entry.id = id;
    // The argument overrides the flag the paint came with: kind 0x81 added as a stroke is stored
    // as 0x01.
    entry.kind = static_cast<std::uint16_t>(fill ? entry.kind | Paint::kFillFlag : entry.kind & ~Paint::kFillFlag);
    entries.push_back(entry);
}

const Paint* PaintList::Find(const GraphComp* id) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

std::unique_ptr<PaintList> PaintList::Clone() const {
    auto copy = std::make_unique<PaintList>();
    copy->owner = owner;
    copy->entries = entries;
    return copy;
}
