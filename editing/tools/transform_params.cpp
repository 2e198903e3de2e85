// The transform palette's parameter block and the layers palette's
// follow-selection flag, with their defaults for a program without those
// palettes.
#include <algorithm>
#include <iterator>

#include "editing/seams.h"

// The array size in the parameter is not enforced: out must have room for the whole member.
void TransformParams::GetRotation(double out[3]) const { std::copy(std::begin(rotation), std::end(rotation), out); }
void TransformParams::GetShear(double out[4]) const { std::copy(std::begin(shear), std::end(shear), out); }
void TransformParams::GetMirror(double out[3]) const { std::copy(std::begin(mirror), std::end(mirror), out); }
void TransformParams::GetScale(double out[4]) const { std::copy(std::begin(scale), std::end(scale), out); }

// Copies only the group that kind names and leaves the others as they are. An unknown kind returns
// before currentKind changes or the palette is redrawn.
void TransformParams::SetCurrentKind(std::int32_t kind, const TransformParams& source) {
    switch (kind) {
        case kTranslation: std::copy(std::begin(source.translation), std::end(source.translation), translation); break;
        case kRotation: source.GetRotation(rotation); break;
        case kShear: source.GetShear(shear); break;
        case kMirror: source.GetMirror(mirror); break;
        case kScale: source.GetScale(scale); break;
        default: return;
    }
    currentKind = kind;
    seam::RedrawTransformPalette();
}

void TransformParams::SetAll(std::int32_t kind, const TransformParams& block) {
    // A caller may pass this very block to change only its kind.
    if (&block != this) *this = block;
    // Set after the copy, which brings the source's own currentKind with it.
    currentKind = kind;
    seam::RedrawTransformPalette();
}

namespace seam {

// One shared block, built on the first call, so changes made through the reference last.
TransformParams& DefaultTransformPaletteParams() {
    static TransformParams block;
    return block;
}
// constinit sets the pointer before any dynamic initialisation, so start-up code can already call
// through it.
constinit TransformPaletteParamsFn TransformPaletteParams = DefaultTransformPaletteParams;

void DefaultRedrawTransformPalette() {}
constinit RedrawTransformPaletteFn RedrawTransformPalette = DefaultRedrawTransformPalette;

void DefaultSetLayerFollowsSelection(bool) {}
constinit SetLayerFollowsSelectionFn SetLayerFollowsSelection = DefaultSetLayerFollowsSelection;

bool DefaultLayerFollowsSelection() { return false; }
constinit LayerFollowsSelectionFn LayerFollowsSelection = DefaultLayerFollowsSelection;

}  // namespace seam
