// The reader of the stand-in's native glyph outlines (GetGlyphOutline with
// GGO_NATIVE), which the default GetCharOutline seam feeds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fixed.h"
#include "drawing/seams.h"

// Delivers the polygons of `size` bytes through the callbacks, every point
// multiplied by scale (16.16 products): a move to each start, a line per line
// point, for spline points P1 ... Pn a quadratic (Pi, midpoint of Pi and
// Pi+1) for i < n - 1 and (Pn-1, Pn) last, then a line back to the start when
// the contour ends elsewhere, and a close. Nothing is read beyond `size`: a
// polygon that claims more bytes than are left ends the outline, a record
// that does closes its contour and ends it.
void ReadNativeOutline(const std::uint8_t* bytes, std::size_t size, RFixed scale,
                       const seam::OutlineCallbacks& callbacks, void* context);
