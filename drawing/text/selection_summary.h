// The summary of the selection's attributes: the editor's current attributes
// come from the first summarised component, and gAttrDiffMask records every
// attribute in which a later one differs (the palettes show those as mixed).
// Texts are summarised character by character: their glyphs like paths,
// their style runs and layout flags against a reference style.
//
// The caller resets the summary (nil) after every change of the selection,
// then adds every selected component in drawing order, group members
// included; the Text tool adds one range of characters instead.
#pragma once

#include <cstdint>

#include "drawing/text/text_style.h"

class GraphAttr;
class GraphComp;
class TextComp;

// Difference bits of gAttrDiffMask.
namespace attrdiff {
constexpr std::uint32_t kFillKind = 0x1;
constexpr std::uint32_t kStrokeKind = 0x2;
constexpr std::uint32_t kEvenOdd = 0x4;
constexpr std::uint32_t kAbsoluteAngle = 0x8;
constexpr std::uint32_t kJoin = 0x10;
constexpr std::uint32_t kCap = 0x20;
constexpr std::uint32_t kOpacity = 0x40;
constexpr std::uint32_t kStrokeAngle = 0x80;
constexpr std::uint32_t kPrims = 0x100;
constexpr std::uint32_t kBackground = 0x400;
constexpr std::uint32_t kStrokeWidth = 0x1000;
constexpr std::uint32_t kDash = 0x2000;
constexpr std::uint32_t kPenParameter = 0x4000;
constexpr std::uint32_t kFlexStroke = 0x8000;
constexpr std::uint32_t kFillColour = 0x10000;
constexpr std::uint32_t kFillGradient = 0x20000;
constexpr std::uint32_t kFillPattern = 0x40000;
constexpr std::uint32_t kStrokeShape = 0x80000;
constexpr std::uint32_t kStrokeColour = 0x100000;
constexpr std::uint32_t kStrokeGradient = 0x200000;
constexpr std::uint32_t kStrokeValue = 0x400000;
constexpr std::uint32_t kTextFace = 0x1000000;
constexpr std::uint32_t kTextSize = 0x2000000;
constexpr std::uint32_t kTextLeading = 0x4000000;
constexpr std::uint32_t kStrokeTwist = 0x8000000;
constexpr std::uint32_t kTextLayout = 0x40000000;
constexpr std::uint32_t kTextScale = 0x80000000;
}  // namespace attrdiff

extern std::uint32_t gAttrDiffMask;
// The style run at the start of the first summarised text's range (with its
// own style) and that text's layout flags; the text palette shows and sets
// them.
extern TextStyleRun gTextRunReference;
extern std::uint16_t gTextFlagsReference;

// Nil resets the summary; a component is added to it.
void CollectSelectionAttributes(GraphComp* component);

namespace seam {
// EdState's current attributes, which the summary replaces (the record that
// EditorAttributes reads). Default: nil (no editor: only the mask and the
// references are kept).
using CurrentAttributesFn = GraphAttr* (*)();
extern CurrentAttributesFn CurrentAttributes;
GraphAttr* DefaultCurrentAttributes();
}  // namespace seam
