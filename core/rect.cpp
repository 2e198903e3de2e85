/*
 * Does the arithmetic of points and rectangles in two widths, with edges that differ in meaning.
 * RRect works in 32 bits and counts points on its bottom and right edges as inside; RRect16 works
 * in 16 bits and leaves them out. Sums and differences wrap in both, through Add and Sub or
 * through Short, while ToRect16 clamps on the way from the wide form to the narrow one. Both
 * Overlaps tests count rectangles that merely touch, which RRect16::Intersection treats as having
 * nothing in common.
 */
#include "core/rect.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Adds as unsigned because signed overflow is undefined in C++; the sum wraps instead.
std::int32_t Add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t Sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int16_t Short(std::int32_t v) { return static_cast<std::int16_t>(v); }  // wraps, as the 16-bit forms do

}  // namespace

// The range is symmetric, so -32768 becomes -32767 and a clamped value can be negated within 16
// bits.
std::int16_t ClampToShort(std::int32_t value) {
    if (value > 32767) return 32767;
    if (value < -32767) return -32767;
    return static_cast<std::int16_t>(value);
}

std::int32_t ClampToLong(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// ---- RPoint -----------------------------------------------------------------------

RPoint operator+(RPoint a, RPoint b) { return {Add(a.v, b.v), Add(a.h, b.h)}; }
RPoint operator-(RPoint a, RPoint b) { return {Sub(a.v, b.v), Sub(a.h, b.h)}; }
RPoint RPoint::operator-() const { return RPoint{} - *this; }

// The bottom and right edges are allowed results: v = 50 against rows 0 to 20 gives 20. If the
// rectangle is reversed, top and left win, as max is applied last.
void RPoint::PinToRect(const RRect& rect) {
    v = std::max(rect.top, std::min(v, rect.bottom));
    h = std::max(rect.left, std::min(h, rect.right));
}

// Direction 0 is vertical, any other value horizontal; Span uses the same rule.
void RPoint::SetCoordinate(int direction, std::int32_t value) {
    if (direction == 0) v = value;
    else h = value;
}

// ---- RRect ------------------------------------------------------------------------

RPoint RRect::Corner(int corner) const { return corner == 0 ? RPoint{top, left} : RPoint{bottom, right}; }

void RRect::SetCorner(int corner, RPoint point) {
    if (corner == 0) top = point.v, left = point.h;
    else bottom = point.v, right = point.h;
}

RRect operator+(const RRect& r, RPoint p) { return {Add(r.top, p.v), Add(r.left, p.h), Add(r.bottom, p.v), Add(r.right, p.h)}; }
RRect operator-(const RRect& r, RPoint p) { return {Sub(r.top, p.v), Sub(r.left, p.h), Sub(r.bottom, p.v), Sub(r.right, p.h)}; }

// A negative amount grows the rectangle. Too large an amount crosses the edges, and they are not
// put back in order: rows 0 to 10 inset by 6 become 6 to 4.
void RRect::Inset(RPoint p) {
    top = Add(top, p.v);
    bottom = Sub(bottom, p.v);
    left = Add(left, p.h);
    right = Sub(right, p.h);
}

RRect RRect::Intersection(const RRect& o) const {
    const RRect r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom), std::min(right, o.right)};
    // Touching rectangles pass this test: rows 0 to 10 and 10 to 20 give the zero-height 10 to 10.
    if (r.bottom < r.top || r.right < r.left) return gZeroRect;
    return r;
}

// An all-zero rectangle counts like any other here and stretches the result to the origin, unlike
// in RRect16::Union.
RRect RRect::Union(const RRect& o) const {
    return {std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom), std::max(right, o.right)};
}

void RRect::Normalize() {
    if (top > bottom) std::swap(top, bottom);
    if (left > right) std::swap(left, right);
}

std::int32_t RRect::Span(int direction) const { return direction == 0 ? Sub(bottom, top) : Sub(right, left); }

bool RRect::ContainsPoint(RPoint p) const { return p.v >= top && p.v <= bottom && p.h >= left && p.h <= right; }

bool RRect::ContainsRect(const RRect& r) const { return ContainsPoint(r.Corner(0)) && ContainsPoint(r.Corner(1)); }

bool RRect::Overlaps(const RRect& r) const {
    return left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
}

// Each edge is clamped by itself, so a rectangle wholly out of range collapses: 40000 to 50000
// becomes 32767 to 32767.
RRect16 RRect::ToRect16() const { return {ClampToShort(top), ClampToShort(left), ClampToShort(bottom), ClampToShort(right)}; }

void RRect::SetFromRect16(const RRect16& r) {
    top = r.top;
    left = r.left;
    bottom = r.bottom;
    right = r.right;
}

// ---- RRect16 ----------------------------------------------------------------------

bool RRect16::ContainsPoint(RPoint16 p) const { return left <= p.h && p.h < right && top <= p.v && p.v < bottom; }

bool RRect16::ContainsRect(const RRect16& r) const {
    return r.left >= left && r.right <= right && r.top >= top && r.bottom <= bottom;
}

bool RRect16::Overlaps(const RRect16& r) const {
    return left <= r.right && r.left <= right && top <= r.bottom && r.top <= bottom;
}

RRect16 RRect16::Intersection(const RRect16& o) const {
    const RRect16 r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom), std::min(right, o.right)};
    if (r.bottom <= r.top || r.right <= r.left) return RRect16{};
    return r;
}

RRect16 RRect16::Union(const RRect16& r) const {
    const RRect16 zero{};
    // Only the exact all-zero rectangle means "nothing yet"; an empty one elsewhere still widens
    // the result.
    if (*this == zero) return r;
    if (r == zero) return *this;
    return Enclosing(r);
}

RRect16 RRect16::Enclosing(const RRect16& r) const {
    return {std::min(top, r.top), std::min(left, r.left), std::max(bottom, r.bottom), std::max(right, r.right)};
}

void RRect16::Inset(RPoint16 p) {
    left = Short(left + p.h);
    right = Short(right - p.h);
    top = Short(top + p.v);
    bottom = Short(bottom - p.v);
}

// Changes this rectangle and answers a copy of it. An edge at 32760 moved by 10 wraps to -32766.
RRect16 RRect16::Offset(std::int16_t dh, std::int16_t dv) {
    left = Short(left + dh);
    right = Short(right + dh);
    top = Short(top + dv);
    bottom = Short(bottom + dv);
    return *this;
}

RRect16 RRect16::operator-(RPoint16 p) const {
    RRect16 r = *this;
    return r.Offset(Short(-p.h), Short(-p.v));
}

// An extent above 32767 wraps: from -20000 to 20000 is 40000, stored as -25536.
RPoint16 RRect16::Size() const { return {Short(right - left), Short(bottom - top)}; }

// Rescales from s to d, rounding so the result covers the exact area for edges at or beyond the
// top left of s. With s 3 high and d 10 high, both from 0, rows 1 to 2 become 10 / 3 = 3 and (20 +
// 2) / 3 = 7. The products are 64-bit because two 16-bit spans can multiply past 32 bits.
RRect16 RRect16::Mapped(const RRect16& s, const RRect16& d) const {
    const std::int32_t sw = s.right - s.left, sh = s.bottom - s.top;
    const std::int32_t dw = d.right - d.left, dh = d.bottom - d.top;
    // An empty source has no scale and would divide by zero.
    if (sw <= 0 || sh <= 0) return *this;
    auto down = [](std::int64_t n, std::int32_t q) { return static_cast<std::int32_t>(n / q); };
    RRect16 r;
    r.top = Short(d.top + down(static_cast<std::int64_t>(top - s.top) * dh, sh));
    r.left = Short(d.left + down(static_cast<std::int64_t>(left - s.left) * dw, sw));
    r.bottom = Short(d.top + down(static_cast<std::int64_t>(bottom - s.top) * dh + sh - 1, sh));
    r.right = Short(d.left + down(static_cast<std::int64_t>(right - s.left) * dw + sw - 1, sw));
    return r;
}

bool RRect16::SnapTo(const RRect16& other, std::int16_t margin) {
    const std::int32_t m = std::abs(static_cast<std::int32_t>(margin));
    // Pairs 0 and 2 set the rectangles side by side; pairs 1 and 3 line up the same edges.
    const std::int16_t horizontal[4][2] = {
        {other.right, left}, {other.left, left}, {other.left, right}, {other.right, right}};
    int pair = -1;
    std::int32_t dh = 0;
    // The first pair closer than the margin wins, not the nearest; a margin of 0 matches none.
    for (int i = 0; i < 4; ++i)
        if (std::abs(horizontal[i][0] - horizontal[i][1]) < m) {
            pair = i;
            dh = horizontal[i][0] - horizontal[i][1];
            break;
        }
    if (pair < 0) return false;
    std::int16_t vertical[2][2];
    // Side by side, tops or bottoms are lined up; with left or right edges lined up, the rectangle
    // is stacked below or above instead. A negative margin picks the first way for any pair.
    if (pair == 0 || pair == 2 || margin < 0) {
        vertical[0][0] = other.top, vertical[0][1] = top;
        vertical[1][0] = other.bottom, vertical[1][1] = bottom;
    } else {
        vertical[0][0] = other.bottom, vertical[0][1] = top;
        vertical[1][0] = other.top, vertical[1][1] = bottom;
    }
    // Nothing moves unless a vertical pair matches too. With margin 8 and the other's top 0 and
    // right 100, a rectangle at left 104, top 3 shifts by -4 and -3.
    for (const auto& v : vertical)
        if (std::abs(v[0] - v[1]) < m) {
            Offset(Short(dh), Short(v[0] - v[1]));
            return true;
        }
    return false;
}

int SubtractRect16(const RRect16& a, const RRect16& b, RRect16 pieces[4]) {
    const RRect16 i = a.Intersection(b);
    if (i == a) return 0;
    if (i.IsEmpty()) {
        pieces[0] = a;
        return 1;
    }
    // Full-width bands above and below b, then the sides within the shared rows, so pieces never
    // overlap. Taking rows 2 to 6, columns 3 to 7 from a 10 by 10 square leaves areas 20, 40, 12
    // and 12, or 100 - 16.
    const RRect16 candidates[4] = {
        {a.top, a.left, b.top, a.right},
        {b.bottom, a.left, a.bottom, a.right},
        {i.top, a.left, i.bottom, b.left},
        {i.top, b.right, i.bottom, a.right},
    };
    int n = 0;
    // Where b reaches past an edge of a, that side's candidate is reversed or has no extent and is
    // dropped.
    for (const RRect16& c : candidates)
        if (!c.IsEmpty()) pieces[n++] = c;
    return n;
}
