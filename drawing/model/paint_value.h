// PaintValue: what a fill or stroke paint holds: a colour, or a pointer to
// the gradient definition, pattern definition or procedural routine it paints
// with. The kind that says which one counts is kept by the owner (the paint
// flags of a GraphAttr, the kind word of a Paint); setting one clears the
// others, so two values of the same kind compare by that member alone.
#pragma once

#include "drawing/color/paint_color.h"

class GradDef;
class PatDef;
// The procedural fills and strokes of the view's rendering; defined there.
struct PaintRoutine;

struct PaintValue {
    PaintColor color;
    GradDef* gradient = nullptr;
    PatDef* pattern = nullptr;
    const PaintRoutine* routine = nullptr;

    static PaintValue Color(const PaintColor& c) {
        PaintValue v;
        v.color = c;
        return v;
    }
    static PaintValue Gradient(GradDef* g) {
        PaintValue v;
        v.gradient = g;
        return v;
    }
    static PaintValue Pattern(PatDef* p) {
        PaintValue v;
        v.pattern = p;
        return v;
    }
    static PaintValue Routine(const PaintRoutine* r) {
        PaintValue v;
        v.routine = r;
        return v;
    }
};

// Colours match for the attribute comparisons: same kind and, below the
// named kinds, the same value; named colours compare their tint.
inline bool SamePaintColor(const PaintColor& a, const PaintColor& b) { return a.Matches(b); }
