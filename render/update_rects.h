// The update area of an editing view: at most two device rectangles of the
// window still to be drawn. Two describe the common cases (an object moved
// from one place to another, the two strips scrolling exposes) much better
// than their bounding box and stay cheap to clip to; a third merges the pair
// that costs the least area.
#pragma once

#include <cstdint>

#include "platform/winapi/winapi.h"

struct TUpdateRects {
    std::int32_t count = 0;  // 0, 1 or 2
    RECT a;
    RECT b;

    // Adds a rectangle with right > left and bottom > top; others are ignored.
    void Add(const RECT& rect);
    // The union of both (an all-zero one ignored) with two, else A.
    void Bounds(RECT* out) const;
    // Clips the current port to the area (one rectangle, or the bounds and
    // then the two as one winding polygon); nothing with an empty area.
    void ClipPort() const;
    void Offset(std::int32_t dx, std::int32_t dy);
    // A (and B with two) become their intersection with the rectangle, an
    // empty one all zero; the count stays.
    void Intersect(const RECT& rect);
    // A new region of the area, which the caller deletes.
    HRGN MakeRegion() const;
    // The rectangle becomes the bounding box of its part outside the area.
    static void SubtractFrom(RECT* rect, const TUpdateRects& area);
};

// The bounding box of the part of the rectangle outside the region (all
// zero when nothing is left; the rectangle itself for a nil region).
void RectMinusRegionBounds(const RECT& rect, HRGN region, RECT* out);
