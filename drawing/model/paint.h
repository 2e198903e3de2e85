// Paint: one fill or stroke paint on its own (a colour, gradient, pattern or
// procedural paint) under an identifier; PaintList: the per-part colour
// overrides of a stroked path, keyed by the art component each recolours.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/model/paint_value.h"

class GraphAttr;
class GraphComp;
class StrkDefComp;

struct Paint {
    static constexpr std::uint16_t kColor = 0;
    static constexpr std::uint16_t kGradient = 1;
    static constexpr std::uint16_t kPattern = 2;
    static constexpr std::uint16_t kProc = 3;
    static constexpr std::uint16_t kFillFlag = 0x80;  // clear: a stroke paint

    // The identifier the paint is kept under (for overrides: the art part).
    const GraphComp* id = nullptr;
    std::uint16_t kind = kColor;
    PaintValue value;

    std::uint16_t Kind() const { return kind & 0x7F; }
    bool IsFill() const { return (kind & kFillFlag) != 0; }

    // The colour of a colour paint, else none.
    PaintColor GetColor() const;
    // Colour kind, the fill flag kept.
    void SetColor(const PaintColor& color);
    // These three clear the fill flag.
    void SetGradient(GradDef* gradient);
    void SetPattern(PatDef* pattern);
    void SetProc(const PaintRoutine* routine);
    // side 0: the stroke; above 0: the fill; below 0: the fill for a fill
    // paint, else the stroke. A pattern paint changes no stroke.
    void ApplyTo(GraphAttr& attributes, int side) const;
};

struct PaintList {
    StrkDefComp* owner = nullptr;
    std::vector<Paint> entries;

    std::int32_t Count() const { return static_cast<std::int32_t>(entries.size()); }
    // Appends a copy under the id; the fill flag as given.
    void Add(const GraphComp* id, bool fill, const Paint& paint);
    // The entry added last under the id, or nil.
    const Paint* Find(const GraphComp* id) const;
    // A deep copy (-108 when memory runs out).
    std::unique_ptr<PaintList> Clone() const;
};
