// RRectRegion: a region held as a list of RRect16 that never overlap.
//
// AddRect cuts the rectangles already there around the new one and appends it
// whole, so the list stays disjoint and the newest rectangle is last.
// Rectangles follow RRect16's rules (right and bottom edges excluded).
#pragma once

#include <cstdint>
#include <utility>

#include "core/array.h"
#include "core/rect.h"

class RRectPort;

class RRectRegion {
public:
    RRectRegion();
    RRectRegion(const RRectRegion& other);
    RRectRegion& operator=(const RRectRegion& other);
    ~RRectRegion() = default;

    std::int32_t Count() const { return rects_.Count(); }
    // Rectangle i, 1-based (the zero rectangle outside 1..Count()).
    RRect16 RectAt(std::int32_t i) const;

    void Clear() { rects_.Clear(); }
    bool IsEmpty() const { return rects_.Count() == 0; }
    bool IsSingleRect() const { return rects_.Count() == 1; }
    // The union of all (the zero rectangle when empty).
    RRect16 Bounds() const;
    RPoint16 TopLeft() const;
    RPoint16 BottomRight() const;
    bool ContainsPoint(RPoint16 p) const;
    void InsetRects(std::int16_t dh, std::int16_t dv);
    // Each rectangle cut to r, then PurgeEmpty.
    void IntersectWithRect(const RRect16& r);
    // Removes, last to first, rectangles with left >= right or top >= bottom.
    void PurgeEmpty();
    void Assign(const RRectRegion& other);
    // Exchanges the rectangles without allocating (a change made aside is
    // committed this way, so a failure on the way leaves the region as it was).
    void Swap(RRectRegion& other) noexcept { std::swap(rects_, other.rects_); }
    void AddRect(const RRect16& r);
    void AddRegion(const RRectRegion& other);
    void SubtractRect(const RRect16& r);
    void SubtractRegion(const RRectRegion& other);
    // Each rectangle through the port's outline and fill operations.
    void FrameRects(RRectPort& port) const;
    void PaintRects(RRectPort& port) const;

    // The invariant: no two rectangles overlap with positive area.
    bool CheckDisjoint() const;

private:
    void SetAt(std::int32_t i, const RRect16& r);
    RArray rects_;
};
