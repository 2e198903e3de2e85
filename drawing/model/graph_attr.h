// GraphAttr: how a component looks: fill and stroke kinds and paints, stroke
// width and angle, dash, opacity, the extra colours (background and three
// prims), the applied Flexbone stroke (MapDefn) and the owner's type code.
//
// The record owns its dash array, its extra-colour block and its MapDefn,
// never the definitions its paints point at. A snapshot (kSnapshot in the
// flags) is a shallow copy that owns nothing: it is made and taken back only
// through the snapshot operations below, which copy field by field.
#pragma once

#include <array>
#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/paint_value.h"

class MapDefn;
class RStream;
class StrkDefComp;

using DashArray = std::array<float, 8>;

class GraphAttr {
public:
    // Paint flags.
    static constexpr std::uint16_t kPrimsPresent = 1;
    static constexpr std::uint16_t kBackgroundPresent = 2;
    static constexpr std::uint16_t kFillMask = 28;
    static constexpr std::uint16_t kStrokeMask = 224;
    // Fill kinds.
    static constexpr std::uint16_t kFillNone = 0;
    static constexpr std::uint16_t kFillOther = 4;
    static constexpr std::uint16_t kFillColor = 8;
    static constexpr std::uint16_t kFillPattern = 12;
    static constexpr std::uint16_t kFillGradient = 16;
    static constexpr std::uint16_t kFillProc = 20;
    static constexpr std::uint16_t kFillClip = 24;
    static constexpr std::uint16_t kFillInverseClip = 28;
    // Stroke kinds.
    static constexpr std::uint16_t kStrokeNone = 0;
    static constexpr std::uint16_t kStrokeOther = 32;
    static constexpr std::uint16_t kStrokeColor = 64;
    static constexpr std::uint16_t kStrokeGradient = 128;
    static constexpr std::uint16_t kStrokeProc = 160;
    // Flags word.
    static constexpr std::uint16_t kEvenOdd = 1;
    static constexpr std::uint16_t kSnapshot = 2;
    static constexpr std::uint16_t kAbsoluteAngle = 4;
    static constexpr std::uint16_t kJoinMask = 0x18;
    static constexpr std::uint16_t kCapMask = 0x60;
    static constexpr std::uint16_t kOpacitySet = 0x80;
    static constexpr std::uint16_t kColoursApplyAlways = 0x200;
    // Entries of the extra-colour block.
    static constexpr int kBackground = 0;
    static constexpr int kPrim1 = 1;
    static constexpr int kPrim2 = 2;
    static constexpr int kPrim3 = 3;
    // 0.2 * sqrt(0.99).
    static constexpr float kDefaultPenParameter = 0.198997487f;

    // Stroke colour black, fill none, width 0, opacity 1.
    GraphAttr();
    // A deep copy (object number and type code included); -108 when memory
    // runs out.
    GraphAttr(const GraphAttr& other);
    // Assign.
    GraphAttr& operator=(const GraphAttr& other);
    ~GraphAttr();

    // The default record without fill.
    static GraphAttr NoFill();

    // Deep assignment; the object number is kept. New parts are taken before
    // the old ones are freed, so a failure (-108) leaves the record as it was.
    GraphAttr& Assign(const GraphAttr& other);

    // Snapshots. SnapshotTo: out becomes a shallow copy of this (marked
    // snapshot; whatever out owned is freed first). SwapWithSnapshot: this
    // record's fields go to save as a snapshot and this takes in's fields
    // (no deep copy, nothing freed). TakeFromSnapshot: takes in's fields and
    // clears the snapshot mark (this record owns them again).
    void SnapshotTo(GraphAttr& out) const;
    void SwapWithSnapshot(const GraphAttr& in, GraphAttr& save);
    void TakeFromSnapshot(const GraphAttr& in);
    // Exchanges every field with other (each keeps one owner of every part):
    // the undo exchange of a component and its saved copy.
    void Swap(GraphAttr& other) noexcept;
    bool IsSnapshot() const { return (flags & kSnapshot) != 0; }

    // Comparisons.
    bool SameFill(const GraphAttr& other) const;
    bool SameStroke(const GraphAttr& other) const;
    bool SameDash(const GraphAttr& other) const;
    bool Equals(const GraphAttr& other) const;
    // True for the same colour block (or none on both sides), false when
    // only one has a block, else whether the background and the three prims
    // all match (PaintColor::Matches).
    bool SameExtraColors(const GraphAttr& other) const;

    std::uint16_t FillKind() const { return paintFlags & kFillMask; }
    std::uint16_t StrokeKind() const { return paintFlags & kStrokeMask; }
    bool IsFilled() const { return FillKind() >= kFillColor; }
    // Takes src's fill paint and fill kind. Answers 1 when the old and the
    // new fill are both gradients and one is linear, the other radial (the
    // caller then refits the gradient's frame), else 0.
    int CopyFill(const GraphAttr& src);
    void SetFillKind(std::uint16_t kind) { paintFlags = static_cast<std::uint16_t>((paintFlags & ~kFillMask) | (kind & kFillMask)); }
    void SetStrokeKind(std::uint16_t kind) {
        paintFlags = static_cast<std::uint16_t>((paintFlags & ~kStrokeMask) | (kind & kStrokeMask));
    }

    // Setters of the fill and the stroke (the other one is left alone). The
    // RGB forms pass each byte of 0x00BBGGRR through the colour model's
    // linear table; the Bytes forms keep them.
    void SetFillRGB(std::uint32_t rgb);
    void SetFillRGBBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void SetFillColor(const PaintColor& color);
    void SetFillGradient(GradDef* gradient);
    void SetFillPattern(PatDef* pattern);
    void SetFillProc(const PaintRoutine* routine);
    void SetStrokeRGB(std::uint32_t rgb);
    void SetStrokeRGBBytes(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    void SetStrokeColor(const PaintColor& color);
    void SetStrokeGradient(GradDef* gradient);
    void SetStrokeProc(const PaintRoutine* routine);

    // The colour of a colour fill (stroke), else none.
    PaintColor GetFillColor() const;
    PaintColor GetStrokeColor() const;
    // The device colour of a colour fill (stroke), else 0x2000000.
    std::uint32_t FillColorRef() const;
    std::uint32_t StrokeColorRef() const;

    // Extra colours.
    PaintColor GetBackground() const;
    PaintColor GetPrim1() const;
    PaintColor GetPrim2() const;
    PaintColor GetPrim3() const;
    void SetBackground(const PaintColor& color);
    void SetSinglePrim(const PaintColor& color);
    void SetPrims(const PaintColor& c1, const PaintColor& c2, const PaintColor& c3);
    void ClearBackground();
    void ClearPrims();
    void ClearExtraColors();
    // The block and its presence bits as an adjustment for drawing (nil when
    // there is none).
    const ColorAdjustment* ExtraColors() const { return extraColors; }
    // Block transfers while drawing stroke art: the record parks its own
    // block and presence bits in spare and uses src's block and bits (src
    // keeps them) or the given block with both bits set; RestoreColours
    // takes its own back and clears spare. A borrowed block is never freed
    // by this record.
    struct ColourSave {
        ColorAdjustment* block = nullptr;
        std::uint16_t bits = 0;
        bool borrowed = false;
        bool held = false;
    };
    void InheritColours(const GraphAttr& src, ColourSave& spare);
    void SetColours(ColorAdjustment* block, ColourSave& spare);
    void RestoreColours(ColourSave& spare);

    // Stores the opacity; exactly 1.0 clears the opacity bit, any other
    // value sets it.
    void SetOpacity(float value);

    // Eight lengths; see the README for when the dash is taken.
    void SetDash(const float* entries);
    const DashArray* Dash() const { return dash; }

    // Applies a Flexbone stroke (or removes it with nil); see the README.
    void SetStroke(StrkDefComp* definition);
    // The applied mapping when it names a stroke definition, else nil.
    MapDefn* StrokeMapping() const;
    MapDefn* RawMapping() const { return mapping; }
    // Takes a mapping (owned from now on; the old one is deleted).
    void AdoptMapping(MapDefn* newMapping);
    // The applied mapping's stroke definition, shape and twist; nil and 0.0
    // without one.
    StrkDefComp* StrokeDefinition() const;
    float StrokeShape() const;
    float StrokeTwist() const;
    // Drops the mapping with its cached results and anchors; a path (type
    // bit 0x10) loses its stroked bit.
    void RemoveStrokeMapping();

    // The object header of the text format (object_header.cpp).
    RStream& WriteHeader(RStream& stream) const;
    RStream& ReadHeader(RStream& stream);
    void ReadAttrLines(RStream& stream);

    std::uint16_t paintFlags = kStrokeColor;
    std::uint16_t flags = 0;
    std::uint16_t strokeAngle = 0;
    std::uint16_t objectNumber = 0;
    float strokeWidth = 0.0f;
    PaintValue fill;
    PaintValue stroke;
    float penParameter = kDefaultPenParameter;
    float opacity = 1.0f;
    std::uint16_t typeCode = 0;

private:
    // Frees what the record owns (nothing for a snapshot) and clears the
    // pointers.
    void FreeParts();
    // A bit-for-bit copy of every field.
    void CopyFieldsFrom(const GraphAttr& other);
    ColorAdjustment& EnsureExtraColors();

    ColorAdjustment* extraColors = nullptr;
    bool coloursBorrowed_ = false;
    DashArray* dash = nullptr;
    MapDefn* mapping = nullptr;
};

// Sets the stroke width and angle from a stroke handle p2 about the path's
// end p1, p0 being the node before it.
void SetStrokeFromHandle(FloatPoint p0, FloatPoint p1, FloatPoint p2, GraphAttr& attributes);
