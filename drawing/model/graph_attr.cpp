/*
 * Carries out the ownership and editing rules behind a component's look: deep copies, shallow
 * snapshots, borrowed colour blocks and changes of fill, stroke, dash and mapping. Three heap
 * parts hang off a record, and two marks decide whether it deletes them: kSnapshot covers all
 * three, coloursBorrowed_ the colour block alone. FreeParts reads both marks, so pointers and
 * marks have to travel together. The kind bits in paintFlags say how the fill and stroke values
 * are read, so the paint setters write kind and value as a pair. Temporary changes are paired too:
 * TakeFromSnapshot undoes SwapWithSnapshot, and RestoreColours undoes InheritColours or
 * SetColours.
 */
#include "drawing/model/graph_attr.h"

#include <cmath>
#include <memory>
#include <utility>

#include "drawing/color/color_model.h"
#include "drawing/model/grad_def.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/model/map_defn.h"
#include "drawing/seams.h"

namespace {

// Splits the word with red in the low byte and sends each channel through the current model's
// table. For 0xFF8040 it looks up 0x40 as red, 0x80 as green and 0xFF as blue; bits above 24 are
// ignored.
PaintColor LinearRGB(std::uint32_t rgb) {
    const ColorModel& model = CurrentColorModel();
    return PaintColor::FromRGB(model.Linear(rgb & 0xFF), model.Linear((rgb >> 8) & 0xFF),
                               model.Linear((rgb >> 16) & 0xFF));
}

// Same byte order as LinearRGB, but the bytes are kept as they are, so 0x0000FF is full red. The
// stand-by values of the extra colours are built here and so do not vary with the colour model.
PaintColor RGBWord(std::uint32_t rgb) {
    return PaintColor::FromRGB(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// Both values must already be known to have the same kind. Colours are compared by value, the
// other paints by identity: two separate gradient definitions with equal stops still count as
// different.
bool SameValue(std::uint16_t kind, std::uint16_t colorKind, const PaintValue& a, const PaintValue& b) {
    if (kind == colorKind) return SamePaintColor(a.color, b.color);
    return a.gradient == b.gradient && a.pattern == b.pattern && a.routine == b.routine;
}

}  // namespace

// Black is looked up in the model instead of being taken as 0. The fill value becomes black too,
// although the fill kind stays none, so switching the kind to colour alone gives a black fill.
GraphAttr::GraphAttr() {
    const std::uint8_t black = CurrentColorModel().Linear(0);
    fill.color = PaintColor::FromRGB(black, black, black);
    stroke.color = fill.color;
}

// Assign calls FreeParts on this new record, which works because the member initialisers have
// already set the part pointers to null. Assign leaves the object number out, so it is copied
// separately.
GraphAttr::GraphAttr(const GraphAttr& other) {
    Assign(other);
    objectNumber = other.objectNumber;
}

GraphAttr& GraphAttr::operator=(const GraphAttr& other) { return Assign(other); }

GraphAttr::~GraphAttr() { FreeParts(); }

GraphAttr GraphAttr::NoFill() {
    GraphAttr attributes;
    attributes.SetFillKind(kFillNone);
    return attributes;
}

// The snapshot test must come before the pointers are cleared, and callers must not change flags
// beforehand, since the mark decides whether anything is deleted. Clearing the pointers afterwards
// makes a second call harmless.
void GraphAttr::FreeParts() {
    if (!IsSnapshot()) {
        if (!coloursBorrowed_) delete extraColors;
        delete dash;
        delete mapping;
    }
    extraColors = nullptr;
    dash = nullptr;
    mapping = nullptr;
    coloursBorrowed_ = false;
}

GraphAttr& GraphAttr::Assign(const GraphAttr& other) {
    if (&other == this) return *this;
    // Take the new parts first: a failure leaves this record untouched.
    std::unique_ptr<MapDefn> newMapping;
    // StrokeMapping answers null for a mapping without a stroke definition, so such a mapping is
    // dropped by the copy instead of being cloned.
    if (const MapDefn* source = other.StrokeMapping()) newMapping = std::make_unique<MapDefn>(source);
    std::unique_ptr<DashArray> newDash;
    // A dash is not carried over from a source whose stroke kind is none.
    if (other.StrokeKind() != kStrokeNone && other.dash) newDash = std::make_unique<DashArray>(*other.dash);
    std::unique_ptr<ColorAdjustment> newColours;
    // The presence bits and the block are copied together or not at all. Bits without a block
    // become 0, and a block with neither bit set is not cloned, so the copy cannot claim colours
    // it lacks.
    std::uint16_t presence = other.paintFlags & (kPrimsPresent | kBackgroundPresent);
    if (presence && other.extraColors)
        newColours = std::make_unique<ColorAdjustment>(*other.extraColors);
    else
        presence = 0;

    FreeParts();
    paintFlags = static_cast<std::uint16_t>((other.paintFlags & ~(kPrimsPresent | kBackgroundPresent)) | presence);
    // The parts taken above belong to this record even when the source was a snapshot. Keeping the
    // mark would stop FreeParts from ever deleting them.
    flags = other.flags & ~kSnapshot;
    strokeAngle = other.strokeAngle;
    strokeWidth = other.strokeWidth;
    fill = other.fill;
    stroke = other.stroke;
    penParameter = other.penParameter;
    opacity = other.opacity;
    typeCode = other.typeCode;
    mapping = newMapping.release();
    dash = newDash.release();
    extraColors = newColours.release();
    return *this;
}

// Copies the pointers, not what they point at, and takes the snapshot and borrowed marks along.
// Old pointers are overwritten without being freed, and afterwards two records name the same
// parts, so the caller must free first where needed and set the mark so that one owner remains.
void GraphAttr::CopyFieldsFrom(const GraphAttr& other) {
    paintFlags = other.paintFlags;
    flags = other.flags;
    strokeAngle = other.strokeAngle;
    objectNumber = other.objectNumber;
    strokeWidth = other.strokeWidth;
    fill = other.fill;
    stroke = other.stroke;
    extraColors = other.extraColors;
    coloursBorrowed_ = other.coloursBorrowed_;
    dash = other.dash;
    penParameter = other.penParameter;
    mapping = other.mapping;
    opacity = other.opacity;
    typeCode = other.typeCode;
}

// The marks are exchanged along with the pointers, so the duty to delete follows each part to its
// new record. Nothing is allocated or freed.
void GraphAttr::Swap(GraphAttr& other) noexcept {
    if (&other == this) return;
    std::swap(paintFlags, other.paintFlags);
    std::swap(flags, other.flags);
    std::swap(strokeAngle, other.strokeAngle);
    std::swap(objectNumber, other.objectNumber);
    std::swap(strokeWidth, other.strokeWidth);
    std::swap(fill, other.fill);
    std::swap(stroke, other.stroke);
    std::swap(extraColors, other.extraColors);
    std::swap(coloursBorrowed_, other.coloursBorrowed_);
    std::swap(dash, other.dash);
    std::swap(penParameter, other.penParameter);
    std::swap(mapping, other.mapping);
    std::swap(opacity, other.opacity);
    std::swap(typeCode, other.typeCode);
}

// The parts of out have to go before the copy, which overwrites both its pointers and the mark
// that says whether it owned them. The snapshot shares this record's parts and must not be read
// after they are freed.
void GraphAttr::SnapshotTo(GraphAttr& out) const {
    if (&out == this) return;
    out.FreeParts();
    out.CopyFieldsFrom(*this);
    out.flags |= kSnapshot;
}

// The save must come first, because CopyFieldsFrom then overwrites this record's pointers without
// freeing them. From that point save holds the way back to the parts, yet is marked as not owning
// them; passing it to TakeFromSnapshot makes this record their owner again.
void GraphAttr::SwapWithSnapshot(const GraphAttr& in, GraphAttr& save) {
    SnapshotTo(save);
    // The parts stay with in's owner: while it holds them this record owns
    // nothing either.
    CopyFieldsFrom(in);
    flags |= kSnapshot;
}

// The source should carry the snapshot mark, or both records would delete the same parts. After
// SwapWithSnapshot this record is itself marked, so FreeParts deletes nothing and merely drops the
// borrowed pointers.
void GraphAttr::TakeFromSnapshot(const GraphAttr& in) {
    if (&in == this) {
        flags &= ~kSnapshot;
        return;
    }
    FreeParts();
    CopyFieldsFrom(in);
    flags &= ~kSnapshot;
}

bool GraphAttr::SameFill(const GraphAttr& other) const {
    if (FillKind() != other.FillKind()) return false;
    switch (FillKind()) {
        case kFillColor:
        case kFillPattern:
        case kFillGradient:
        case kFillProc:
            return SameValue(FillKind(), kFillColor, fill, other.fill);
        // The remaining kinds, such as none and the clips, have no value to compare, so equal
        // kinds are enough.
        default:
            return true;
    }
}

bool GraphAttr::SameStroke(const GraphAttr& other) const {
    if (StrokeKind() != other.StrokeKind()) return false;
    switch (StrokeKind()) {
        case kStrokeColor:
        case kStrokeGradient:
        case kStrokeProc:
            return SameValue(StrokeKind(), kStrokeColor, stroke, other.stroke);
        default:
            return true;
    }
}

// Entries are compared up to the first negative one, which ends the pattern. {4, 2, -1, 9...}
// equals {4, 2, -1, 0...}, while a pattern that ends earlier than the other is different. No dash
// equals only no dash.
bool GraphAttr::SameDash(const GraphAttr& other) const {
    if (!dash || !other.dash) return !dash && !other.dash;
    for (int k = 0; k < 8; ++k) {
        const float a = (*dash)[k], b = (*other.dash)[k];
        if (a < 0 && b < 0) return true;
        // Equal zero lengths are equal entries (a record equals itself).
        if (b < 0 || a < 0) return false;
        if (!IsFuzzyZero(static_cast<double>(a) - b, gFuzzy3e9)) return false;
    }
    return true;
}

// The snapshot mark is masked out, so a snapshot can equal its owner. Object number, type code and
// pen parameter take no part. Twist and shape are compared with a tolerance, but angle, width and
// opacity must match exactly.
bool GraphAttr::Equals(const GraphAttr& other) const {
    if ((flags & ~kSnapshot) != (other.flags & ~kSnapshot)) return false;
    if (paintFlags != other.paintFlags) return false;
    // The same block on both sides, as between a snapshot and its owner, needs no comparison of
    // its colours.
    if (extraColors != other.extraColors) {
        if (!extraColors || !other.extraColors) return false;
        const ColorAdjustment &a = *extraColors, &b = *other.extraColors;
        if (!(a.background == b.background && a.prim1 == b.prim1 && a.prim2 == b.prim2 && a.prim3 == b.prim3))
            return false;
    }
    if (!SameFill(other) || !SameStroke(other)) return false;
    const MapDefn* a = StrokeMapping();
    const MapDefn* b = other.StrokeMapping();
    if (a || b) {
        if (!a || !b || a->strokeDef != b->strokeDef) return false;
        if (!IsFuzzyZero(static_cast<double>(a->twist) - b->twist, gFuzzy3e9)) return false;
        if (!IsFuzzyZero(static_cast<double>(a->shape) - b->shape, gFuzzy3e9)) return false;
    }
    if (!SameDash(other)) return false;
    return strokeAngle == other.strokeAngle && strokeWidth == other.strokeWidth && opacity == other.opacity;
}

bool GraphAttr::SameExtraColors(const GraphAttr& other) const {
    if (extraColors == other.extraColors) return true;
    if (!extraColors || !other.extraColors) return false;
    const ColorAdjustment &a = *extraColors, &b = *other.extraColors;
    return a.background.Matches(b.background) && a.prim1.Matches(b.prim1) && a.prim2.Matches(b.prim2) &&
           a.prim3.Matches(b.prim3);
}

void GraphAttr::SetFillRGB(std::uint32_t rgb) { SetFillColor(LinearRGB(rgb)); }
void GraphAttr::SetFillRGBBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SetFillColor(PaintColor::FromRGB(r, g, b));
}
void GraphAttr::SetFillColor(const PaintColor& color) {
    SetFillKind(kFillColor);
    fill = PaintValue::Color(color);
}
void GraphAttr::SetFillGradient(GradDef* gradient) {
    SetFillKind(kFillGradient);
    fill = PaintValue::Gradient(gradient);
}
void GraphAttr::SetFillPattern(PatDef* pattern) {
    SetFillKind(kFillPattern);
    fill = PaintValue::Pattern(pattern);
}
void GraphAttr::SetFillProc(const PaintRoutine* routine) {
    SetFillKind(kFillProc);
    fill = PaintValue::Routine(routine);
}
void GraphAttr::SetStrokeRGB(std::uint32_t rgb) { SetStrokeColor(LinearRGB(rgb)); }
void GraphAttr::SetStrokeRGBBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    SetStrokeColor(PaintColor::FromRGB(r, g, b));
}
void GraphAttr::SetStrokeColor(const PaintColor& color) {
    SetStrokeKind(kStrokeColor);
    stroke = PaintValue::Color(color);
}
void GraphAttr::SetStrokeGradient(GradDef* gradient) {
    SetStrokeKind(kStrokeGradient);
    stroke = PaintValue::Gradient(gradient);
}
void GraphAttr::SetStrokeProc(const PaintRoutine* routine) {
    SetStrokeKind(kStrokeProc);
    stroke = PaintValue::Routine(routine);
}

PaintColor GraphAttr::GetFillColor() const { return FillKind() == kFillColor ? fill.color : PaintColor{}; }
PaintColor GraphAttr::GetStrokeColor() const {
    return StrokeKind() == kStrokeColor ? stroke.color : PaintColor{};
}

std::uint32_t GraphAttr::FillColorRef() const {
    if (FillKind() != kFillColor) return PaintColor::kNoDeviceColor;
    // The block is handed to the conversion only when a second prim exists or the flag demands it.
    // A background or a single prim alone leaves the fill's own colour unadjusted.
    const bool useBlock = !GetPrim2().IsNone() || (flags & kColoursApplyAlways);
    return fill.color.ToColorRef(useBlock ? extraColors : nullptr);
}

std::uint32_t GraphAttr::StrokeColorRef() const {
    if (StrokeKind() != kStrokeColor) return PaintColor::kNoDeviceColor;
    const bool useBlock = !GetPrim2().IsNone() || (flags & kColoursApplyAlways);
    return stroke.color.ToColorRef(useBlock ? extraColors : nullptr);
}

PaintColor GraphAttr::GetBackground() const {
    return (paintFlags & kBackgroundPresent) && extraColors ? extraColors->background : PaintColor{};
}
PaintColor GraphAttr::GetPrim1() const {
    return (paintFlags & kPrimsPresent) && extraColors ? extraColors->prim1 : PaintColor{};
}
PaintColor GraphAttr::GetPrim2() const {
    return (paintFlags & kPrimsPresent) && extraColors ? extraColors->prim2 : PaintColor{};
}
PaintColor GraphAttr::GetPrim3() const {
    return (paintFlags & kPrimsPresent) && extraColors ? extraColors->prim3 : PaintColor{};
}

// A new block belongs to this record even if the previous null pointer was borrowed, so the
// borrowed mark is cleared. The presence bits are cleared as well, which makes the calling setter
// fill in the half it was not given.
ColorAdjustment& GraphAttr::EnsureExtraColors() {
    if (!extraColors) {
        extraColors = new ColorAdjustment();
        coloursBorrowed_ = false;
        paintFlags &= ~(kPrimsPresent | kBackgroundPresent);
    }
    return *extraColors;
}

// Leaves a complete block behind: if the prims were absent they become black, none and none, and
// their bit is set too. SetPrims does the reverse with a white background.
void GraphAttr::SetBackground(const PaintColor& color) {
    ColorAdjustment& block = EnsureExtraColors();
    block.background = color;
    paintFlags |= kBackgroundPresent;
    if (!(paintFlags & kPrimsPresent)) {
        block.prim1 = RGBWord(0);
        block.prim2 = PaintColor{};
        block.prim3 = PaintColor{};
        paintFlags |= kPrimsPresent;
    }
}

void GraphAttr::SetSinglePrim(const PaintColor& color) { SetPrims(color, PaintColor{}, PaintColor{}); }

void GraphAttr::SetPrims(const PaintColor& c1, const PaintColor& c2, const PaintColor& c3) {
    ColorAdjustment& block = EnsureExtraColors();
    block.prim1 = c1;
    block.prim2 = c2;
    block.prim3 = c3;
    paintFlags |= kPrimsPresent;
    if (!(paintFlags & kBackgroundPresent)) {
        block.background = RGBWord(0xFFFFFF);
        paintFlags |= kBackgroundPresent;
    }
}

// While prims are present the block has to stay, so its background merely returns to white.
// Otherwise nothing in it is in use and the block goes; the prims bit is cleared there in case it
// was set without a block.
void GraphAttr::ClearBackground() {
    if ((paintFlags & kPrimsPresent) && extraColors) {
        extraColors->background = RGBWord(0xFFFFFF);
    } else {
        if (!coloursBorrowed_) delete extraColors;
        extraColors = nullptr;
        coloursBorrowed_ = false;
        paintFlags &= ~kPrimsPresent;
    }
    paintFlags &= ~kBackgroundPresent;
}

// Mirrors ClearBackground: with a background present the block stays and the prims go back to red,
// green and blue, otherwise the block is dropped.
void GraphAttr::ClearPrims() {
    if ((paintFlags & kBackgroundPresent) && extraColors) {
        extraColors->prim1 = RGBWord(0x0000FF);
        extraColors->prim2 = RGBWord(0x00FF00);
        extraColors->prim3 = RGBWord(0xFF0000);
    } else {
        if (!coloursBorrowed_) delete extraColors;
        extraColors = nullptr;
        coloursBorrowed_ = false;
        paintFlags &= ~kBackgroundPresent;
    }
    paintFlags &= ~kPrimsPresent;
}

// The first call leaves the block alive if a background is present; the second then finds the
// prims bit clear and drops it. Neither call alone removes a block that has both halves.
void GraphAttr::ClearExtraColors() {
    ClearPrims();
    ClearBackground();
}

// The borrowed mark is parked along with the pointer, so transfers can be nested if each level has
// its own spare and they are restored in reverse order. Reusing a spare that is still held would
// overwrite the parked block. The source's block must outlive the loan.
void GraphAttr::InheritColours(const GraphAttr& src, ColourSave& spare) {
    spare.block = extraColors;
    spare.bits = paintFlags & (kPrimsPresent | kBackgroundPresent);
    spare.borrowed = coloursBorrowed_;
    spare.held = true;
    extraColors = src.extraColors;
    coloursBorrowed_ = true;
    paintFlags = static_cast<std::uint16_t>((paintFlags & ~(kPrimsPresent | kBackgroundPresent)) |
                                            (src.paintFlags & (kPrimsPresent | kBackgroundPresent)));
}

void GraphAttr::SetColours(ColorAdjustment* block, ColourSave& spare) {
    spare.block = extraColors;
    spare.bits = paintFlags & (kPrimsPresent | kBackgroundPresent);
    spare.borrowed = coloursBorrowed_;
    spare.held = true;
    extraColors = block;
    coloursBorrowed_ = true;
    paintFlags |= kPrimsPresent | kBackgroundPresent;
    if (!block) paintFlags &= ~(kPrimsPresent | kBackgroundPresent);
}

void GraphAttr::RestoreColours(ColourSave& spare) {
    if (!spare.held) return;
    // A block can be owned at this point: when the loan was a null block, EnsureExtraColors may
    // have allocated one since. It has to go before the parked pointer replaces it.
    if (!coloursBorrowed_ && !IsSnapshot()) delete extraColors;
    extraColors = spare.block;
    coloursBorrowed_ = spare.borrowed;
    paintFlags = static_cast<std::uint16_t>((paintFlags & ~(kPrimsPresent | kBackgroundPresent)) | spare.bits);
    // Clearing held turns a second restore with the same spare into a no-op.
    spare = ColourSave{};
}

// On a stroked record that has a dash, null, a negative first entry or eight zeros removes it. In
// the other cases null changes nothing and other input is stored as given, even all zeros. The
// entries must hold eight floats, since all eight are read.
void GraphAttr::SetDash(const float* entries) {
    const std::uint16_t kind = StrokeKind();
    const bool strokes = kind == kStrokeColor || kind == kStrokeGradient || kind == kStrokeProc;
    if (strokes && dash) {
        delete dash;
        // Null at once, so that a failed allocation further down does not leave a dangling
        // pointer.
        dash = nullptr;
        if (!entries || entries[0] < 0) return;
        bool allZero = true;
        for (int k = 0; k < 8; ++k) allZero = allZero && entries[k] == 0.0f;
        if (allZero) return;
    } else if (!entries) {
        return;
    }
    std::unique_ptr<DashArray> copy = std::make_unique<DashArray>();
    for (int k = 0; k < 8; ++k) (*copy)[k] = entries[k];
    delete dash;
    dash = copy.release();
}

MapDefn* GraphAttr::StrokeMapping() const { return mapping && mapping->strokeDef ? mapping : nullptr; }

StrkDefComp* GraphAttr::StrokeDefinition() const { return mapping ? mapping->strokeDef : nullptr; }
float GraphAttr::StrokeShape() const { return mapping ? mapping->shape : 0.0f; }
float GraphAttr::StrokeTwist() const { return mapping ? mapping->twist : 0.0f; }

void GraphAttr::RemoveStrokeMapping() {
    if (!IsSnapshot()) delete mapping;
    mapping = nullptr;
    if (comptype::IsPathFamily(typeCode)) typeCode &= ~comptype::kStrokedBit;
}

// Passing the mapping already held must return early, or it would be deleted and then kept. The
// stroked bit of the type code is not touched here.
void GraphAttr::AdoptMapping(MapDefn* newMapping) {
    if (newMapping == mapping) return;
    if (!IsSnapshot()) delete mapping;
    mapping = newMapping;
}

void GraphAttr::SetStroke(StrkDefComp* definition) {
    if (definition) {
        // Type code 0, paths and clones can take a stroke; for other types the request is ignored
        // without notice.
        if (typeCode != 0 && !comptype::IsPathFamily(typeCode) && !comptype::IsClone(typeCode)) return;
        if (!mapping) {
            const GraphAttr* editor = seam::EditorAttributes();
            // A new mapping is built from the editor's current one, or from null without an
            // editor. An existing mapping is kept and only its definition is replaced.
            mapping = new MapDefn(editor ? editor->RawMapping() : nullptr);
        }
        mapping->strokeDef = definition;
        if (comptype::IsPathFamily(typeCode)) typeCode |= comptype::kStrokedBit;
        SetStrokeKind(kStrokeColor);
        return;
    }
    if (!IsSnapshot()) delete mapping;
    mapping = nullptr;
    if (comptype::IsPathFamily(typeCode) || comptype::IsClone(typeCode)) typeCode &= ~comptype::kStrokedBit;
}

// The width is twice the distance from p1 to p2. With p0 (0,0), p1 (10,0) and p2 (7,0) the width
// is 6 and theta is atan2(-3, 0), a quarter turn back.
void SetStrokeFromHandle(FloatPoint p0, FloatPoint p1, FloatPoint p2, GraphAttr& attributes) {
    constexpr double kPi = 3.14159265358979323846;
    const double ux = static_cast<double>(p1.x) - p0.x, uy = static_cast<double>(p1.y) - p0.y;
    const double along = std::sqrt(ux * ux + uy * uy);
    // Coinciding p0 and p1 give no direction to measure from: the angle becomes 0 and the width
    // keeps its old value.
    if (IsFuzzyZero(along, gFuzzy3e9)) {
        attributes.strokeAngle = 0;
        return;
    }
    const double dx = static_cast<double>(p2.x) - p1.x, dy = static_cast<double>(p2.y) - p1.y;
    const double width = 2.0 * std::sqrt(dx * dx + dy * dy);
    attributes.strokeWidth = static_cast<float>(width);
    if (IsFuzzyZero(width, gFuzzy3e9)) {
        attributes.strokeAngle = 0;
        return;
    }
    double theta;
    if (attributes.flags & GraphAttr::kAbsoluteAngle) {
        theta = std::atan2(-dx, dy);
    } else {
        const double nx = ux / along, ny = uy / along;
        // Measures the handle against the path's direction: 0 when it stands at a right angle to
        // the left of the path, positive as it leans forward. The absolute form above measures
        // from the y axis instead.
        theta = std::atan2(dx * nx + dy * ny, dy * nx - dx * ny);
    }
    // Half a turn is 32768 units. The cast through a signed integer lets negative angles wrap: a
    // quarter turn back is -16384 and is stored as 49152.
    const auto units = static_cast<std::int32_t>(std::trunc(theta * 32768.0 / kPi));
    attributes.strokeAngle = static_cast<std::uint16_t>(static_cast<std::uint32_t>(units) & 0xFFFF);
}

int GraphAttr::CopyFill(const GraphAttr& src) {
    // A linear gradient has more than one stop; a radial one counts them negatively.
    auto linear = [](const GraphAttr& a) {
        return a.FillKind() == kFillGradient && a.fill.gradient && a.fill.gradient->StopCount() > 1;
    };
    auto radial = [](const GraphAttr& a) {
        return a.FillKind() == kFillGradient && a.fill.gradient && a.fill.gradient->IsRadial();
    };
    // Must be worked out before the fill is overwritten, since it compares the old gradient with
    // the new one.
    const bool changesShape = (linear(*this) && radial(src)) || (radial(*this) && linear(src));
    fill = src.fill;
    SetFillKind(src.FillKind());
    return changesShape ? 1 : 0;
}

// Go through this setter instead of writing the public field, or the opacity bit falls out of
// step; Equals compares that bit as well.
void GraphAttr::SetOpacity(float value) {
    opacity = value;
    if (value == 1.0f)
        flags = static_cast<std::uint16_t>(flags & ~kOpacitySet);
    else
        flags = static_cast<std::uint16_t>(flags | kOpacitySet);
}
