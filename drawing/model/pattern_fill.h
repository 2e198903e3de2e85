// The pattern tiling of a path's fill: the pattern definition's tile bitmap
// blitted tile by tile on off-screen bitmaps, the art drawn once per tile
// everywhere else and whenever the tile cannot be made. Installed into
// gPatternFillSlot from program start.
#pragma once

#include <cstdint>

#include "drawing/model/draw_comp.h"
#include "drawing/model/graph_comp.h"

class PatDef;
class TransformHandle;

// A pattern transform with perspective is dropped above this many tiles.
constexpr std::int64_t kMaxPerspectiveTiles = 1000;
// No fill draws more tiles than this (a tiny box over a large path): such a
// fill draws nothing.
constexpr std::int64_t kMaxPatternFillTiles = 250000;

// The path's bounds in the tile space of the pattern under the pattern
// transform (the pattern's own transform, then the path's pattern transform,
// inverted). A perspective pattern transform that would need more than
// kMaxPerspectiveTiles tiles is released (made the identity) and the bounds
// taken again. The path's own bounds are recomputed at the end.
FloatBounds PatternTileBounds(PathComp& path, const PatDef& pattern, TransformHandle& patternTransform);

// The tiling itself (the slot's function).
void PatternTileFill(PathComp& path, const PatternFillRequest& request);
