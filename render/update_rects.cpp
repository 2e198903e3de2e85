/*
 * Folds any number of added rectangles into at most two, choosing the grouping with the least
 * total area, and turns the result into a clip or a GDI region. An all-zero rectangle marks an
 * emptied slot: Intersect produces it and the unions skip it, so a used-up slot never stretches a
 * union towards the origin. SubtractFrom goes through MakeRegion and RectMinusRegionBounds to
 * shrink a rectangle to what the area leaves over.
 */
#include "render/update_rects.h"

#include "render/clip.h"

namespace {

bool IsAllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Products of device coordinates overflow 32 bits.
std::int64_t Area(const RECT& r) {
    return (static_cast<std::int64_t>(r.right) - r.left) * (static_cast<std::int64_t>(r.bottom) - r.top);
}

RECT Union(const RECT& p, const RECT& q) {
    if (IsAllZero(p)) return q;
    if (IsAllZero(q)) return p;
    return RECT{p.left < q.left ? p.left : q.left, p.top < q.top ? p.top : q.top,
                p.right > q.right ? p.right : q.right, p.bottom > q.bottom ? p.bottom : q.bottom};
}

RECT IntersectionOf(const RECT& p, const RECT& q) {
    RECT r{p.left > q.left ? p.left : q.left, p.top > q.top ? p.top : q.top, p.right < q.right ? p.right : q.right,
           p.bottom < q.bottom ? p.bottom : q.bottom};
    if (r.right <= r.left || r.bottom <= r.top) return RECT{};
    return r;
}

void OffsetBy(RECT& r, std::int32_t dx, std::int32_t dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

}  // namespace

void TUpdateRects::Add(const RECT& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Intersect can zero A and leave the count at 1. Such an area is overwritten like an empty
    // one; the cost test below would keep the zero rectangle as the first of two.
    if (count == 0 || (count == 1 && IsAllZero(a))) {
        a = r;
        count = 1;
        return;
    }
    if (count == 1) {
        const RECT joined = Union(a, r);
        // Two 10 x 10 squares at x 0 and x 50 stay apart (200 against 600); at x 0 and x 5 they
        // join (200 against 150). A tie keeps two.
        if (Area(a) + Area(r) <= Area(joined)) {
            b = r;
            count = 2;
        } else {
            a = joined;
        }
        return;
    }
    const RECT intoA = Union(a, r);
    const RECT intoB = Union(b, r);
    const RECT pair = Union(a, b);
    const std::int64_t cost1 = Area(intoA) + Area(b);
    const std::int64_t cost2 = Area(a) + Area(intoB);
    const std::int64_t cost3 = Area(pair) + Area(r);
    // With height 10, A at x 0 to 10, B at 100 to 110 and the new one at 12 to 20, the costs are
    // 300, 1080 and 1180, so A grows to 0 to 20. Ties favour A, and joining A with B must be
    // strictly cheaper.
    const bool third = cost1 <= cost2 ? cost3 < cost1 : cost3 < cost2;
    if (third) {
        a = pair;
        b = r;
    } else if (cost1 <= cost2) {
        a = intoA;
    } else {
        b = intoB;
    }
}

void TUpdateRects::Bounds(RECT* out) const { *out = count == 2 ? Union(a, b) : a; }

void TUpdateRects::ClipPort() const {
    if (count == 1) {
        ClipToRect(&a, nullptr);
    } else if (count == 2) {
        RECT bounds;
        Bounds(&bounds);
        ClipToRect(&bounds, nullptr);
        // Both rectangles traced the same way round as one polygon: under the
        // winding rule it covers exactly their union.
        const POINT points[11] = {{a.left, a.top},  {a.left, a.bottom}, {a.right, a.bottom}, {a.right, a.top},
                                  {a.left, a.top},  {b.left, b.top},    {b.left, b.bottom},  {b.right, b.bottom},
                                  {b.right, b.top}, {b.left, b.top},    {a.left, a.top}};
        // Five points close each ring, and the eleventh returns to A's corner. The link from A to
        // B is thus traced once each way and encloses nothing.
        const INT counts[1] = {11};
        ClipToPolygons(1, counts, points, true, nullptr);
    }
}

void TUpdateRects::Offset(std::int32_t dx, std::int32_t dy) {
    if (count == 0) return;
    OffsetBy(a, dx, dy);
    if (count == 2) OffsetBy(b, dx, dy);
}

void TUpdateRects::Intersect(const RECT& r) {
    if (count == 0) return;
    a = IntersectionOf(a, r);
    if (count == 2) b = IntersectionOf(b, r);
}

HRGN TUpdateRects::MakeRegion() const {
    if (count == 0) return CreateRectRgn(0, 0, 0, 0);
    // An all-zero A gives an empty region, to which B can still be added.
    HRGN region = CreateRectRgn(a.left, a.top, a.right, a.bottom);
    if (count == 2 && region) {
        HRGN second = CreateRectRgn(b.left, b.top, b.right, b.bottom);
        if (second) {
            CombineRgn(region, region, second, RGN_OR);
            DeleteObject(second);
        }
    }
    return region;
}

void TUpdateRects::SubtractFrom(RECT* rect, const TUpdateRects& area) {
    HRGN region = area.MakeRegion();
    // When no region could be made, the rectangle stays whole, so too much is drawn and not too
    // little.
    RectMinusRegionBounds(*rect, region, rect);
    if (region) DeleteObject(region);
}

void RectMinusRegionBounds(const RECT& rect, HRGN region, RECT* out) {
    // SubtractFrom passes one rectangle as both input and output, hence the copy.
    const RECT source = rect;
    RECT result{};
    // GDI would order an inverted rectangle's corners; here it holds nothing.
    if (source.right <= source.left || source.bottom <= source.top) {
        *out = result;
        return;
    }
    if (!region) {
        *out = source;
        return;
    }
    HRGN rest = CreateRectRgn(source.left, source.top, source.right, source.bottom);
    if (rest) {
        const int kind = CombineRgn(rest, rest, region, RGN_DIFF);
        // Taking the strip 0 to 40 off a rectangle 0 to 100 wide leaves 40 to 100; a hole in its
        // middle leaves the box unchanged. A failed combination keeps the zero result.
        if (kind != NULLREGION && kind != ERROR) GetRgnBox(rest, &result);
        DeleteObject(rest);
    }
    *out = result;
}
