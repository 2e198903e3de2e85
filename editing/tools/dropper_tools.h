// The droppers carry paint from one path to another in one drag: the press
// picks from the path under the pointer, the release drops on the path
// there. Both look at paths only and re-arm at every release.
//
// The Attribute Dropper carries a path's whole graphic attributes (and, with
// a Flexbone stroke, its paint list); its drop is one "Attribute" step. The
// Color Dropper picks one paint (a colour, gradient, pattern or procedural
// paint) of a fill or a stroke.
#pragma once

#include <cstdint>
#include <memory>

#include "drawing/model/paint.h"
#include "editing/tools/tool.h"

class GraphAttr;
class PathComp;

class AttributeDropperTool : public Tool {
public:
    static constexpr std::int16_t kArmedCursor = 1037;
    static constexpr std::int16_t kInitialCursor = 1030;
    static constexpr std::int16_t kPickedCursor = 1038;

    explicit AttributeDropperTool(const char* name);

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;

    // The topmost visible path hit (mask 0x41) at the device point, which
    // becomes the source; nil when none is.
    PathComp* PickSource(std::int32_t x, std::int32_t y);
    // The path takes the source's attributes (its type code kept, the
    // stroked bit following a Flexbone stroke definition, the paint list
    // with it), its bounds invalidated and its area redrawn.
    void ApplySourceAttributes(PathComp& path);

    bool armed = true;
    PathComp* source = nullptr;

private:
    // Shows the cursor through the editor state and makes it the kind-0 one.
    void UseCursor(std::int16_t id);

    std::unique_ptr<PaintList> sourcePaints_;
};

class ColorDropperTool : public Tool {
public:
    static constexpr std::int16_t kArmedCursor = 1030;
    static constexpr std::int16_t kPickedCursor = 1031;

    explicit ColorDropperTool(const char* name);

    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override;
    void Release(std::int32_t x, std::int32_t y, std::int32_t pressure) override;

    // The pick at the device point: the visible paths from the top, the
    // first hit ending the walk. True when a paint was taken into `paint`; a
    // hit on a paint kind that gives none (no fill, no stroke) takes none.
    bool PickPaint(std::int32_t x, std::int32_t y);

    bool armed = true;
    // What the last pick took; valid while picked.
    Paint paint;
    bool picked = false;

private:
    void UseCursor(std::int16_t id);
};
