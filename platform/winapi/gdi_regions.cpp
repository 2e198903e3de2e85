// Regions as y-bands of x intervals, polygon scan conversion, and the clip
// region of a device context.

#include <algorithm>
#include <climits>

#include "platform/winapi/gdi_internal.h"

namespace gdi {

namespace {

// Stores an area as bands of rows, each with a sorted list of x boundaries, and uses such areas as
// regions and clips. Polygons are scanned into runs and gathered into bands, and two areas are
// combined by cutting them at all their boundaries. AppendBand joins equal neighbours, which lets
// the type and equality tests look at the stored form alone. Bands must therefore be added from
// top to bottom. The clip calls copy or combine these areas into the device context, working in
// device pixels; here the clamp keeps 64-bit results within int.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Sorted half-open intervals: merges touching and overlapping ones.
std::vector<int> Normalise(std::vector<std::pair<int, int>> runs) {
    std::sort(runs.begin(), runs.end());
    std::vector<int> xs;
    for (const auto& [x0, x1] : runs) {
        if (x0 >= x1) continue;
        // Sorting puts each start at or after the previous one, so comparing with the last end is
        // enough: 0-5 and 5-9 become 0-9.
        if (!xs.empty() && x0 <= xs.back()) {
            xs.back() = std::max(xs.back(), x1);
        } else {
            xs.push_back(x0);
            xs.push_back(x1);
        }
    }
    return xs;
}

bool Keep(int mode, bool inA, bool inB) {
    switch (mode) {
        case RGN_AND: return inA && inB;
        case RGN_OR: return inA || inB;
        case RGN_XOR: return inA != inB;
        case RGN_DIFF: return inA && !inB;
        default: return inA;  // RGN_COPY
    }
}

// With boundaries 2 and 5, x = 2 has one at or below it and is inside, while x = 5 has two and is
// outside.
bool Inside(const std::vector<int>* xs, int x) {
    if (!xs) return false;
    // The first boundary above x; inside when an odd number lie at or below it.
    const auto it = std::upper_bound(xs->begin(), xs->end(), x);
    return ((it - xs->begin()) & 1) != 0;
}

// Between neighbouring cuts neither input changes, so testing the left end settles the whole
// piece. Taking 4-6 from 0-10 with RGN_DIFF gives cuts 0, 4, 6, 10 and keeps 0-4 and 6-10. A null
// row counts as empty.
std::vector<int> CombineRows(const std::vector<int>* a, const std::vector<int>* b, int mode) {
    std::vector<int> cuts;
    if (a) cuts.insert(cuts.end(), a->begin(), a->end());
    if (b) cuts.insert(cuts.end(), b->begin(), b->end());
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<int> xs;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (!Keep(mode, Inside(a, cuts[i]), Inside(b, cuts[i]))) continue;
        // Extends the previous piece when it ends here, so no boundary is left in the middle of a
        // solid run.
        if (!xs.empty() && xs.back() == cuts[i]) {
            xs.back() = cuts[i + 1];
        } else {
            xs.push_back(cuts[i]);
            xs.push_back(cuts[i + 1]);
        }
    }
    return xs;
}

}  // namespace

// Accepts the corners in either order: 10,10,0,0 gives the same region as 0,0,10,10.
RegionData RegionData::FromRect(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    RegionData region;
    region.AppendBand(top, bottom, {left, right});
    return region;
}

// Top and bottom come straight from the first and last band because bands are sorted; left and
// right need a look at all of them. An empty region gives a zero rectangle.
RECT RegionData::Box() const {
    if (bands.empty()) return RECT{};
    RECT box{INT_MAX, bands.front().y0, INT_MIN, bands.back().y1};
    for (const Band& band : bands) {
        box.left = std::min(box.left, band.xs.front());
        box.right = std::max(box.right, band.xs.back());
    }
    return box;
}

// One band with one interval is a rectangle. This depends on AppendBand having merged equal rows.
int RegionData::Type() const {
    if (bands.empty()) return NULLREGION;
    return bands.size() == 1 && bands[0].xs.size() == 2 ? SIMPLEREGION : COMPLEXREGION;
}

// Finds the first band ending below y, then checks that it has begun. With bands 0-10 and 20-30, y
// = 10 finds the second, which starts too late, so the result is null. The pointer is into this
// region and is good until its bands change.
const std::vector<int>* RegionData::Row(int y) const {
    const auto it = std::upper_bound(bands.begin(), bands.end(), y,
                                     [](int value, const Band& band) { return value < band.y1; });
    return it != bands.end() && it->y0 <= y ? &it->xs : nullptr;
}

bool RegionData::Contains(int x, int y) const { return Inside(Row(y), x); }

// Adds in 64 bits and stops at the limits of int, so a large move cannot wrap round to the other
// side.
void RegionData::Offset(int dx, int dy) {
    for (Band& band : bands) {
        band.y0 = ClampToInt(static_cast<int64_t>(band.y0) + dy);
        band.y1 = ClampToInt(static_cast<int64_t>(band.y1) + dy);
        for (int& x : band.xs) x = ClampToInt(static_cast<int64_t>(x) + dx);
    }
}

// Takes sorted boundary pairs and a y0 at or below the last band's end. Empty bands are dropped,
// and a band that touches the last one with the same boundaries lengthens it.
void RegionData::AppendBand(int y0, int y1, std::vector<int> xs) {
    if (y0 >= y1 || xs.empty()) return;
    if (!bands.empty() && bands.back().y1 == y0 && bands.back().xs == xs) {
        bands.back().y1 = y1;
        return;
    }
    bands.push_back(Band{y0, y1, std::move(xs)});
}

// Does for rows what CombineRows does for columns: rows 0-10 and 5-15 are cut at 0, 5, 10 and 15,
// and the first row of each slab stands for all of it. The result is built apart from both inputs.
RegionData CombineRegions(const RegionData& a, const RegionData& b, int mode) {
    std::vector<int> ys;
    for (const RegionData* r : {&a, &b})
        for (const Band& band : r->bands) {
            ys.push_back(band.y0);
            ys.push_back(band.y1);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    RegionData result;
    for (size_t i = 0; i + 1 < ys.size(); ++i)
        result.AppendBand(ys[i], ys[i + 1], CombineRows(a.Row(ys[i]), b.Row(ys[i]), mode));
    return result;
}

// Appends {row, x0, x1} runs in rising row order, for rows from top up to but not including
// bottom. Edges are sorted by their upper end, and a list of active ones is carried from row to
// row.
void ScanPolygonsInto(const Polygons& shape, bool winding, int top, int bottom,
                      std::vector<std::array<int, 3>>& runs) {
    struct Edge {
        int64_t xa, ya, xb, yb;  // ya < yb
        int direction;
    };
    std::vector<Edge> edges;
    const POINT* polygon = shape.points;
    for (int p = 0; p < shape.polygons; ++p) {
        const int count = shape.counts[p];
        for (int i = 0; i < count && count >= 2; ++i) {
            const POINT& from = polygon[i];
            const POINT& to = polygon[(i + 1) % count];
            const int64_t x0 = from.x + shape.dx, y0 = from.y + shape.dy;
            const int64_t x1 = to.x + shape.dx, y1 = to.y + shape.dy;
            // A level edge cannot cross a row's centre line, so it adds nothing.
            if (y0 == y1) continue;
            if (y0 < y1)
                edges.push_back(Edge{x0, y0, x1, y1, 1});
            else
                edges.push_back(Edge{x1, y1, x0, y0, -1});
        }
        // Moves on even when a polygon was too short to give edges, as its points still take up
        // room in the array.
        polygon += std::max(count, 0);
    }
    if (edges.empty()) return;
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.ya < r.ya; });
    int64_t last = edges.front().yb;
    for (const Edge& e : edges) last = std::max(last, e.yb);
    const int64_t first = std::max<int64_t>(edges.front().ya, top);
    last = std::min<int64_t>(last, bottom);

    std::vector<const Edge*> active;
    std::vector<std::pair<int64_t, int>> crossings;
    size_t next = 0;
    while (next < edges.size() && edges[next].ya <= first) active.push_back(&edges[next++]);
    for (int64_t y = first; y < last; ++y) {
        while (next < edges.size() && edges[next].ya <= y) active.push_back(&edges[next++]);
        // An edge covers ya up to but not including yb, so a corner shared by two edges is not
        // counted twice on one row.
        active.erase(std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yb <= y; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) {
            if (e->ya > y) continue;
            // The first pixel whose centre lies at or right of the edge on the
            // row's centre line y + 0.5, in exact integer arithmetic.
            using Wide = __int128;
            // Differences of int coordinates can take 33 bits, so the products below may not fit
            // in 64.
            const Wide dy = e->yb - e->ya;
            // For the edge from 0,0 to 4,4 on row 1 this is 3 * 4 - 4 = 8 over 8, so q is 1: the
            // edge meets the centre line at 1.5, the centre of pixel 1.
            const Wide numerator = Wide{2} * e->xa * dy + (Wide{2} * y + 1 - Wide{2} * e->ya) * (e->xb - e->xa) - dy;
            const Wide denominator = 2 * dy;
            Wide q = numerator / denominator;
            // Division drops the fraction towards zero, which already rounds a negative value up;
            // a positive one needs the extra step.
            if (numerator % denominator != 0 && numerator > 0) ++q;
            crossings.emplace_back(static_cast<int64_t>(std::clamp<Wide>(q, INT_MIN, INT_MAX)), e->direction);
        }
        std::sort(crossings.begin(), crossings.end());
        const int row = static_cast<int>(y);
        // The alternate rule fills between the first and second crossing, the third and fourth,
        // and so on.
        if (!winding) {
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                if (crossings[i].first < crossings[i + 1].first)
                    runs.push_back({row, static_cast<int>(crossings[i].first), static_cast<int>(crossings[i + 1].first)});
            continue;
        }
        // A run starts when the count leaves zero and ends when it returns. Two nested squares
        // drawn the same way count 1, 2, 1, 0 and fill as one run, where the alternate rule would
        // leave a hole.
        int wind = 0;
        int64_t start = 0;
        for (const auto& [x, direction] : crossings) {
            const int before = wind;
            wind += direction;
            if (before == 0 && wind != 0) start = x;
            if (before != 0 && wind == 0 && start < x) runs.push_back({row, static_cast<int>(start), static_cast<int>(x)});
        }
    }
}

}  // namespace gdi

using namespace gdi;

namespace {

HRGN NewRegion(RegionData data) {
    auto region = std::make_unique<Region>();
    region->data = std::move(data);
    // Taken before the move, which empties the pointer.
    HRGN handle = region.get();
    Register(std::move(region));
    return handle;
}

}  // namespace

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
    return NewRegion(RegionData::FromRect(left, top, right, bottom));
}

HRGN WINAPI CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons < 1 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 2) return nullptr;
    std::vector<std::array<int, 3>> runs;
    // The scan limits itself to the polygons' own height, so the full int range here means no
    // clipping and not a huge loop.
    ScanPolygonsInto(Polygons{points, counts, polygons, 0, 0}, fillMode == WINDING, INT_MIN, INT_MAX, runs);
    RegionData data;
    size_t i = 0;
    while (i < runs.size()) {
        const int y = runs[i][0];
        std::vector<std::pair<int, int>> row;
        // Gathers the runs of one row, relying on the scan having delivered rows in order.
        for (; i < runs.size() && runs[i][0] == y; ++i) row.emplace_back(runs[i][1], runs[i][2]);
        data.AppendBand(y, y + 1, Normalise(std::move(row)));
    }
    return NewRegion(std::move(data));
}

int WINAPI CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
    Region* d = Find<Region>(dest, Kind::Region);
    Region* a = Find<Region>(source1, Kind::Region);
    // RGN_COPY ignores the second source, so the first stands in for it and passes the null test
    // below.
    Region* b = mode == RGN_COPY ? a : Find<Region>(source2, Kind::Region);
    if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // The destination must already exist and may be one of the sources, since the combined region
    // is complete before it is assigned.
    d->data = mode == RGN_COPY ? a->data : CombineRegions(a->data, b->data, mode);
    return d->data.Type();
}

int WINAPI OffsetRgn(HRGN handle, int dx, int dy) {
    Region* region = Find<Region>(handle, Kind::Region);
    if (!region) return ERROR;
    region->data.Offset(dx, dy);
    return region->data.Type();
}

BOOL WINAPI EqualRgn(HRGN handle1, HRGN handle2) {
    Region* a = Find<Region>(handle1, Kind::Region);
    Region* b = Find<Region>(handle2, Kind::Region);
    // Compares the stored bands, which works because equal areas are merged into the same form.
    return a && b && a->data == b->data;
}

int WINAPI GetRgnBox(HRGN handle, LPRECT box) {
    Region* region = Find<Region>(handle, Kind::Region);
    if (!region || !box) return ERROR;
    *box = region->data.Box();
    return region->data.Type();
}

BOOL WINAPI PtInRegion(HRGN handle, int x, int y) {
    Region* region = Find<Region>(handle, Kind::Region);
    return region && region->data.Contains(x, y);
}

// Copies the region, so the caller may change or delete the handle afterwards. A null handle
// removes the clip, and window contexts go through SetWindowClip in both cases.
int WINAPI SelectClipRgn(HDC dcHandle, HRGN handle) {
    DC* dc = FindDC(dcHandle);
    if (!dc) return ERROR;
    if (!handle && dc->kind == DcKind::Window) {
        SetWindowClip(*dc, nullptr);
        return dc->clip.Type();
    }
    if (!handle) {
        dc->clipped = false;
        dc->clip = RegionData{};
        return SIMPLEREGION;
    }
    Region* region = Find<Region>(handle, Kind::Region);
    if (!region) return ERROR;
    if (dc->kind == DcKind::Window) {
        SetWindowClip(*dc, &region->data);
        return dc->clip.Type();
    }
    dc->clipped = true;
    dc->clip = region->data;
    return dc->clip.Type();
}

int WINAPI OffsetClipRgn(HDC dcHandle, int dx, int dy) {
    DC* dc = FindDC(dcHandle);
    if (!dc) return ERROR;
    // Without a clip there is nothing to move.
    if (!dc->clipped) return SIMPLEREGION;
    dc->clip.Offset(dx, dy);
    return dc->clip.Type();
}

namespace {

// A logical rectangle as a device-pixel region (empty when inverted).
RegionData DeviceRectRegion(DC& dc, int left, int top, int right, int bottom) {
    const int64_t l = dc.DevX(left), t = dc.DevY(top), r = dc.DevX(right), b = dc.DevY(bottom);
    // Tested before FromRect, which would swap inverted corners and turn nothing into a real area.
    if (l >= r || t >= b) return RegionData{};
    return RegionData::FromRect(ClampToInt(l), ClampToInt(t), ClampToInt(r), ClampToInt(b));
}

// Stands for the clip of a context that has none.
RegionData SurfaceRegion(DC& dc) {
    const Surface& surface = dc.Target();
    return RegionData::FromRect(0, 0, surface.width, surface.height);
}

}  // namespace

int WINAPI IntersectClipRect(HDC dcHandle, int left, int top, int right, int bottom) {
    DC* dc = FindDC(dcHandle);
    if (!dc) return ERROR;
    const RegionData rect = DeviceRectRegion(*dc, left, top, right, bottom);
    // With no clip yet the rectangle itself becomes the clip; after that repeated calls can only
    // shrink it.
    dc->clip = dc->clipped ? CombineRegions(dc->clip, rect, RGN_AND) : rect;
    dc->clipped = true;
    return dc->clip.Type();
}

int WINAPI ExcludeClipRect(HDC dcHandle, int left, int top, int right, int bottom) {
    DC* dc = FindDC(dcHandle);
    if (!dc) return ERROR;
    const RegionData rect = DeviceRectRegion(*dc, left, top, right, bottom);
    // Subtraction needs a bounded area to start from, so an unclipped context begins with its
    // whole surface: taking the top 10 rows from a 100 by 100 surface leaves rows 10 to 99.
    dc->clip = CombineRegions(dc->clipped ? dc->clip : SurfaceRegion(*dc), rect, RGN_DIFF);
    dc->clipped = true;
    return dc->clip.Type();
}

int WINAPI GetClipBox(HDC dcHandle, LPRECT rect) {
    DC* dc = FindDC(dcHandle);
    if (!dc || !rect) return ERROR;
    const RegionData visible =
        dc->clipped ? CombineRegions(dc->clip, SurfaceRegion(*dc), RGN_AND) : SurfaceRegion(*dc);
    RECT box = visible.Box();
    // Offsets turn device pixels back into the caller's coordinates. An empty box skips this and
    // stays all zero.
    if (!visible.Empty()) {
        box.left = ClampToInt(box.left - dc->OffsetX());
        box.right = ClampToInt(box.right - dc->OffsetX());
        box.top = ClampToInt(box.top - dc->OffsetY());
        box.bottom = ClampToInt(box.bottom - dc->OffsetY());
    }
    *rect = box;
    return visible.Type();
}

// Answers -1 for a bad handle, 0 when no clip is set, leaving the region as it was, and 1 after
// copying the clip into it.
int WINAPI GetClipRgn(HDC dcHandle, HRGN handle) {
    DC* dc = FindDC(dcHandle);
    Region* region = Find<Region>(handle, Kind::Region);
    if (!dc || !region) return -1;
    if (!dc->clipped) return 0;
    region->data = dc->clip;
    // A window DC answers in its own device pixels.
    if (dc->kind == DcKind::Window) region->data.Offset(-dc->origin.x, -dc->origin.y);
    return 1;
}
