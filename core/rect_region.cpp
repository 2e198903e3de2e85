/*
 * Keeps the region's rectangles as 8-byte elements of an RArray, numbered from 1 and copied in and
 * out by value. Adding a rectangle first subtracts it from those already held, and the region
 * versions feed a copy of the other region through the single-rectangle ones. AddRect,
 * SubtractRect, InsetRects and PurgeEmpty finish with a disjointness check over pairs of
 * rectangles, so its cost grows with the square of the count.
 */
#include "core/rect_region.h"

#include <cstring>

#include "core/seams.h"
#include "core/validate.h"

namespace {

constexpr std::int16_t kElementSize = 8;
static_assert(sizeof(RRect16) == kElementSize);

// Every change ends here: the rectangles still never overlap.
void ValidateDisjoint(const RRectRegion& region) {
    KESTRIN_VALIDATE(region.CheckDisjoint() ? "" : "rectangles of a region overlap");
}

}  // namespace

RRectRegion::RRectRegion() : rects_(kElementSize) {}

RRectRegion::RRectRegion(const RRectRegion& other) : rects_(kElementSize) { Assign(other); }

RRectRegion& RRectRegion::operator=(const RRectRegion& other) {
    Assign(other);
    return *this;
}

RRect16 RRectRegion::RectAt(std::int32_t i) const {
    RRect16 r;
    if (const void* element = rects_.At(i)) std::memcpy(&r, element, sizeof r);
    return r;
}

void RRectRegion::SetAt(std::int32_t i, const RRect16& r) { std::memcpy(rects_.At(i), &r, sizeof r); }

// Starting from the zero rectangle does not pull the origin in, because Union treats it as empty:
// a single {10, 10, 20, 20} answers itself.
RRect16 RRectRegion::Bounds() const {
    RRect16 bounds;
    for (std::int32_t i = 1; i <= Count(); ++i) bounds = bounds.Union(RectAt(i));
    return bounds;
}

RPoint16 RRectRegion::TopLeft() const {
    const RRect16 b = Bounds();
    return {b.left, b.top};
}

RPoint16 RRectRegion::BottomRight() const {
    const RRect16 b = Bounds();
    return {b.right, b.bottom};
}

bool RRectRegion::ContainsPoint(RPoint16 p) const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        if (RectAt(i).ContainsPoint(p)) return true;
    return false;
}

// Rectangles that the inset empties stay in the list until PurgeEmpty.
void RRectRegion::InsetRects(std::int16_t dh, std::int16_t dv) {
    for (std::int32_t i = 1; i <= Count(); ++i) {
        RRect16 r = RectAt(i);
        r.Inset({dh, dv});
        SetAt(i, r);
    }
    ValidateDisjoint(*this);
}

void RRectRegion::IntersectWithRect(const RRect16& r) {
    // A rectangle wholly outside r becomes the zero rectangle here, which PurgeEmpty then removes.
    for (std::int32_t i = 1; i <= Count(); ++i) SetAt(i, RectAt(i).Intersection(r));
    PurgeEmpty();  // which checks the region
}

void RRectRegion::PurgeEmpty() {
    // Going backwards, a removal shifts only elements already tested.
    for (std::int32_t i = Count(); i >= 1; --i)
        if (RectAt(i).IsEmpty()) rects_.RemoveAt(i);
    ValidateDisjoint(*this);
}

void RRectRegion::Assign(const RRectRegion& other) {
    if (&other != this) rects_.Assign(other.rects_);
    ValidateDisjoint(*this);
}

void RRectRegion::AddRect(const RRect16& r) {
    // Must come before the append, or r would cut itself away. With {0, 0, 10, 10} held, adding
    // {0, 5, 10, 15} leaves {0, 0, 10, 5} and the new one.
    SubtractRect(r);
    rects_.Append(&r);
    ValidateDisjoint(*this);
}

void RRectRegion::AddRegion(const RRectRegion& other) {
    const RRectRegion copy(other);  // other may be this region
    for (std::int32_t i = 1; i <= copy.Count(); ++i) AddRect(copy.RectAt(i));
}

void RRectRegion::SubtractRect(const RRect16& r) {
    // Pieces are gathered aside because one rectangle can turn into as many as four while the loop
    // still walks rects_.
    RArray pieces(kElementSize);
    for (std::int32_t i = 1; i <= Count(); ++i) {
        RRect16 cut[4];
        const int n = SubtractRect16(RectAt(i), r, cut);
        for (int k = 0; k < n; ++k) pieces.Append(&cut[k]);
    }
    rects_.Clear();
    rects_.Assign(pieces);
    ValidateDisjoint(*this);
}

void RRectRegion::SubtractRegion(const RRectRegion& other) {
    // The copy keeps the loop sound when a region is subtracted from itself.
    const RRectRegion copy(other);
    for (std::int32_t i = 1; i <= copy.Count(); ++i) SubtractRect(copy.RectAt(i));
}

void RRectRegion::FrameRects(RRectPort& port) const {
    for (std::int32_t i = 1; i <= Count(); ++i) port.FrameRect(RectAt(i));
}

void RRectRegion::PaintRects(RRectPort& port) const {
    for (std::int32_t i = 1; i <= Count(); ++i) port.PaintRect(RectAt(i));
}

bool RRectRegion::CheckDisjoint() const {
    for (std::int32_t i = 1; i <= Count(); ++i)
        for (std::int32_t k = i + 1; k <= Count(); ++k)
            if (!RectAt(i).Intersection(RectAt(k)).IsEmpty()) return false;
    return true;
}
