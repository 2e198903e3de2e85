/*
 * Fills a path by repeating a pattern box over it. PatternTileFill narrows the clip to the path's
 * polygons, then PatternTileBounds carries the path's bounds into the pattern's own space, where
 * tiles lie on a plain grid and Range turns an interval into tile indices. BlitTiles copies a
 * prepared bitmap onto the grid; DrawArtTiles draws the art itself when the port, a perspective or
 * a failed preparation rules the bitmap out. Path and art are lent temporary transforms and
 * attributes that are put back afterwards, and the clip in force on entry returns on each exit
 * once it has been changed.
 */
#include "drawing/model/pattern_fill.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "render/clip.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/xbmp.h"

namespace {

bool HasPerspective(const TransformHandle& t) {
    if (!t.IsMatrix()) return false;
    const TransformMatrix m = t.Numbers();
    return !IsFuzzyZero(m.p1, gFuzzy3e9) || !IsFuzzyZero(m.p2, gFuzzy3e9);
}

// Measures the path in tile space by lending it a transform: its own, followed by the inverse of
// the pattern's transform and patternTransform together. The first swap leaves the original in t1
// and the second puts it back. The bounds are left invalid on return, so a caller that needs the
// path's own must compute them again.
FloatBounds BoundsUnder(PathComp& path, const PatDef& pattern, const TransformHandle& patternTransform) {
    TransformHandle t1;
    t1.CopyFrom(path.transform);
    TransformHandle t2;
    t2.CopyFrom(pattern.transform).Concat(patternTransform).Invert();
    t1.Concat(t2);
    std::swap(path.transform, t1);
    path.InvalidateBounds();
    path.ComputeBounds();
    const FloatBounds b = path.bounds;
    std::swap(path.transform, t1);
    path.InvalidateBounds();
    return b;
}

// One index range of tile origins k * size, lowest first.
struct TileRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
    std::int64_t Count() const { return last >= first ? last - first + 1 : 0; }
};

// Origins from (floor(low / size) - before) * size while at most high + after * size.
TileRange Range(double low, double high, double size, std::int32_t before, std::int32_t after) {
    // With low 25, high 95, size 10 and one tile before and after, first is 2 - 1 = 1 and last is
    // floor(105 / 10) = 10.
    TileRange r;
    const double first = std::floor(low / size) - before;
    const double last = std::floor((high + after * size) / size);
    // A zero size or a wild bound gives an infinity, a NaN or a huge number, whose cast to 64 bits
    // could be undefined; r then stays at 0 to -1, which counts as empty.
    if (!std::isfinite(first) || !std::isfinite(last) || std::fabs(first) > 1e15 || std::fabs(last) > 1e15) return r;
    r.first = static_cast<std::int64_t>(first);
    r.last = static_cast<std::int64_t>(last);
    return r;
}

// Dividing the limit avoids a product that could overflow: with 600 columns the quotient is 416,
// so 417 rows are too many. The test for an empty range prevents a division by zero.
bool TooManyTiles(const TileRange& a, const TileRange& b) {
    return a.Count() > 0 && b.Count() > kMaxPatternFillTiles / a.Count();
}

bool Meets(const RECT& a, const DeviceRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The tile bitmap blitted at every tile origin whose bitmap meets the
// visible rectangle; each tile's rectangle then leaves the clip, so that
// the first tile drawn keeps an overlap.
void BlitTiles(PathComp& path, const PatternFillRequest& r, PatDef& pattern, const TransformHandle& a,
               const TileRange& xs, const TileRange& ys, double w, double h) {
    SetOpacityLevel(r.opacity);
    TransformHandle t3;
    t3.CopyFrom(pattern.transform).Concat(a);
    (void)path;
    for (std::int64_t j = ys.first; j <= ys.last; ++j) {
        for (std::int64_t i = xs.first; i <= xs.last; ++i) {
            const FloatPoint origin{static_cast<float>(static_cast<double>(i) * w),
                                    static_cast<float>(static_cast<double>(j) * h)};
            SetCurrentViewAndObject(*r.view, t3, true);
            const DevicePoint d = CurrentToDevice(origin);
            const std::int32_t x = d.x + pattern.tileOffsetX, y = d.y + pattern.tileOffsetY;
            const RECT tile{x, y, x + pattern.tileWidth, y + pattern.tileHeight};
            if (!Meets(tile, r.visible)) continue;
            // The tile image is the source while it is on top of the port stack, and the blit goes
            // to the port beneath. The pop must come before the exclusion, which has to act on the
            // destination's clip.
            PushPort(*pattern.TileImage());
            BlitToPortBelow(x, y, pattern.tileWidth, pattern.tileHeight, 0, 0, pattern.TileMaskBitmap());
            PopPort();
            ExcludeRectFromClip(&tile, nullptr);
        }
    }
}

// The art drawn for every tile: each leaf moved to the tile and put under
// the pattern transform, at the path's opacity and with its colours.
void DrawArtTiles(PathComp& path, const PatternFillRequest& r, PatDef& pattern, const TransformHandle& a,
                  const TileRange& xs, const TileRange& ys, double w, double h) {
    GroupComp* art = pattern.Art();
    if (!art) return;
    // Art is placed relative to the box's corner, so tile (i, j) needs the distance from o to its
    // origin. With an identity transform, x0 30, w 10 and i 2, dx is 20 - 30 = -10.
    const FloatPoint o = TransformPoint(pattern.transform, FloatPoint{pattern.x0, pattern.y0});
    const GraphAttr& pa = path.attr;
    const bool colourFlag = (pa.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) != 0;
    ColorAdjustment colours;
    const bool withColours = colourFlag && pa.ExtraColors();
    if (withColours) colours = *pa.ExtraColors();
    CompIter leaves;
    for (std::int64_t j = ys.first; j <= ys.last; ++j) {
        for (std::int64_t i = xs.first; i <= xs.last; ++i) {
            const FloatPoint at = TransformPoint(pattern.transform, FloatPoint{static_cast<float>(static_cast<double>(i) * w),
                                                                              static_cast<float>(static_cast<double>(j) * h)});
            const float dx = at.x - o.x, dy = at.y - o.y;
            for (GraphComp* c = leaves.First(art->firstChild, walk::kEnterGroups); c; c = leaves.Next()) {
                // Everything borrowed is put back on every way out.
                const TransformLoan loan(*c);
                struct Borrowed {
                    GraphComp& c;
                    float opacity;
                    std::uint16_t flags;
                    GraphAttr::ColourSave spare;
                    bool colours = false;
                    ~Borrowed() {
                        if (colours) c.attr.RestoreColours(spare);
                        c.attr.opacity = opacity;
                        c.attr.flags = flags;
                    }
                } b{*c, c->attr.opacity, c->attr.flags, {}, false};
                // Starts from the leaf's own transform for every tile, so shifts do not add up.
                // The shift comes before a because dx and dy are measured before a applies.
                c->transform.CopyFrom(loan.Own()).Translate(dx, dy).Concat(a);
                c->InvalidateBounds();
                c->attr.opacity = r.opacity;
                if (r.opacity == 1.0f)
                    c->attr.flags = static_cast<std::uint16_t>(c->attr.flags & ~GraphAttr::kOpacitySet);
                else
                    c->attr.flags |= GraphAttr::kOpacitySet;
                if (withColours) {
                    c->attr.SetColours(&colours, b.spare);
                    b.colours = true;
                }
                c->DrawComp(r.view, r.update.left, r.update.top, r.update.right, r.update.bottom, 0, r.second, -1);
            }
        }
    }
}

}  // namespace

FloatBounds PatternTileBounds(PathComp& path, const PatDef& pattern, TransformHandle& a) {
    FloatBounds b = BoundsUnder(path, pattern, a);
    if (HasPerspective(a)) {
        const double w = std::fabs(static_cast<double>(pattern.x1) - pattern.x0);
        const double h = std::fabs(static_cast<double>(pattern.y1) - pattern.y0);
        // Rows are cut to whole ones before the columns multiply them: bounds 500 by 300 over a 10
        // by 10 tile give 30 * 500 / 10 = 1500, above the limit.
        const double count =
            std::fabs(std::trunc(std::trunc((static_cast<double>(b.minY) - b.maxY) / h) * (b.minX - b.maxX) / w));
        // Written as a negation so that a NaN count also drops the perspective.
        if (!(count <= kMaxPerspectiveTiles)) {
            a.Release();
            b = BoundsUnder(path, pattern, a);
        }
    }
    path.ComputeBounds();
    return b;
}

void PatternTileFill(PathComp& path, const PatternFillRequest& r) {
    PatDef* pattern = path.attr.fill.pattern;
    if (!pattern || !r.view || r.polygons <= 0 || !r.points || !r.counts) return;
    // A box too small to step by fills nothing.
    if (!pattern->CanTile()) return;
    const double w = std::fabs(static_cast<double>(pattern->x1) - pattern->x0);
    const double h = std::fabs(static_cast<double>(pattern->y1) - pattern->y0);

    xClip* kept = nullptr;
    ClipToPolygons(r.polygons, r.counts, r.points, !(path.attr.flags & GraphAttr::kEvenOdd), &kept);
    struct RestoreKept {
        xClip*& kept;
        ~RestoreKept() {
            RestoreClip(kept);
            delete kept;
        }
    } restore{kept};

    TransformHandle a;
    a.CopyFrom(path.BaseTransform());
    const FloatBounds b = PatternTileBounds(path, *pattern, a);

    const bool bitmap = (gCurrentPort.kind & xBmpPORT) && gCurrentPort.bmp;
    // Asked after the bounds, since PatternTileBounds may have turned a perspective transform into
    // the identity and so opened the way for the bitmap.
    if (bitmap && !HasPerspective(a)) {
        const TileRange xs = Range(b.minX, b.maxX, w, 0, 0), ys = Range(b.minY, b.maxY, h, 0, 0);
        if (TooManyTiles(xs, ys)) return;
        TransformHandle key;
        key.CopyFrom(a);
        const bool colourFlag =
            (path.attr.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) != 0;
        if (pattern->PrepareTile(*r.view, key, colourFlag ? path.attr.ExtraColors() : nullptr)) {
            BlitTiles(path, r, *pattern, a, xs, ys, w, h);
            SetOpacityLevel(r.opacity);
            return;
        }
    }
    // Art that hangs over the maximum edge of its box reaches into the tiles after it, so that
    // overhang widens the range at the low end, and the minimum overhang widens it at the high
    // end.
    const TileRange xs = Range(b.minX, b.maxX, w, pattern->overhangMaxX, pattern->overhangMinX);
    const TileRange ys = Range(b.minY, b.maxY, h, pattern->overhangMaxY, pattern->overhangMinY);
    if (TooManyTiles(xs, ys)) return;
    DrawArtTiles(path, r, *pattern, a, xs, ys, w, h);
    SetOpacityLevel(r.opacity);
}
