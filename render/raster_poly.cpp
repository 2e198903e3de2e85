// The polygon scan converter and the polygon span clips built with it.
//
// Integer edges stepped one row at a time by a Bresenham error term. Every
// field is 64-bit, so that any 32-bit device point scan-converts without
// overflow; flat edges and rows hidden above the clip are stepped in closed
// form, so far-away vertices cost no more than near ones.
#include <algorithm>
#include <limits>

#include "core/failure_frames.h"
#include "drawing/seams.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster_private.h"
#include "render/xbmp.h"

namespace {

ActiveEdge MakeEdge(const POINT* points, std::int32_t a) {
    const POINT& pa = points[a];
    const POINT& pb = points[a + 1];
    ActiveEdge e;
    e.id = a;
    const POINT* upper = &pa;
    const POINT* lower = &pb;
    e.direction = 1;
    if (!(pa.y < pb.y)) {
        e.direction = -1;
        upper = &pb;
        lower = &pa;
    }
    e.x = upper->x;
    const std::int64_t dx = static_cast<std::int64_t>(lower->x) - upper->x;
    const std::int64_t dy = static_cast<std::int64_t>(lower->y) - upper->y;
    if (dx == 0) {
        e.kind = 3;
    } else if (dy == 0) {
        e.kind = 0;
    } else if (dx > 0 && dy < dx) {
        e.kind = 1, e.increment1 = 2 * dy, e.increment2 = 2 * dy - 2 * dx, e.error = 2 * dy - dx;
    } else if (dx > 0) {
        e.kind = 2, e.increment1 = 2 * dx, e.increment2 = 2 * dx - 2 * dy, e.error = 2 * dx - dy;
    } else if (-dx <= dy) {
        e.kind = 4, e.increment1 = -2 * dx, e.increment2 = -2 * dx - 2 * dy, e.error = -2 * dx - dy;
    } else {
        e.kind = 5, e.increment1 = 2 * dy, e.increment2 = 2 * dy + 2 * dx, e.error = 2 * dy + dx;
    }
    return e;
}

// One row down; inlined into the row loop, where it runs for every edge.
[[gnu::always_inline]] inline void StepEdge(ActiveEdge& e) {
    switch (e.kind) {
        case 1:
        case 5: {
            const std::int64_t s = e.kind == 1 ? 1 : -1;
            e.x += s;
            if (e.error < 0) {
                // The pixel-by-pixel loop "while error < 0: error += inc1, x += s".
                const std::int64_t k = CeilDiv(-e.error, e.increment1);
                e.error += k * e.increment1;
                e.x += s * k;
            }
            e.error += e.increment2;
            break;
        }
        case 2:
        case 4:
            if (e.error < 0) {
                e.error += e.increment1;
            } else {
                e.error += e.increment2;
                e.x += e.kind == 2 ? 1 : -1;
            }
            break;
        default:
            break;
    }
}

// n rows down at once; the same as n single steps.
void StepEdgeRows(ActiveEdge& e, std::int64_t n) {
    if (n <= 0) return;
    switch (e.kind) {
        case 1:
        case 5: {
            // Each step adds increment2 once and increment1 as often as the error
            // needs to stay non-negative before it; the last step needs most.
            const std::int64_t s = e.kind == 1 ? 1 : -1;
            const std::int64_t need = e.error + (n - 1) * e.increment2;
            const std::int64_t k = need < 0 ? CeilDiv(-need, e.increment1) : 0;
            e.error += n * e.increment2 + k * e.increment1;
            e.x += s * (n + k);
            break;
        }
        case 2:
        case 4: {
            // The error stays in [increment2, increment1), which fixes the count
            // of sideways steps m.
            const std::int64_t span = e.increment1 - e.increment2;
            const std::int64_t m = FloorDiv(e.error + n * e.increment1 - e.increment2, span);
            e.error += n * e.increment1 - m * span;
            e.x += e.kind == 2 ? m : -m;
            break;
        }
        default:
            break;
    }
}

// A stable insertion sort by x: most rows are in order already (edges seldom
// cross), so only edges out of order move; copying an edge onto itself
// stalls on the store.
inline void InsertionSort(ActiveEdge* edges, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        if (!(edges[i].x < edges[i - 1].x)) continue;
        const ActiveEdge moving = edges[i];
        std::size_t j = i;
        while (j > 0 && moving.x < edges[j - 1].x) {
            edges[j] = edges[j - 1];
            --j;
        }
        edges[j] = moving;
    }
}

// Sorts the row's table by x in the order one stable insertion sort of the
// whole table gives (equal x: the earlier edge first, so old edges before
// the `added` new ones at the end). A row with many new edges sorts them
// apart and merges them in, instead of moving each through the table: a row
// that takes thousands of edges costs their count, not its square.
// `sortedBefore`: the edges before the new ones were sorted at the last row.
void MergeNewEdges(std::vector<ActiveEdge>& edges, std::size_t added, bool sortedBefore,
                   std::vector<ActiveEdge>& incoming) {
    const std::size_t n = edges.size();
    const std::size_t old = n - added;
    if (sortedBefore) {
        InsertionSort(edges.data(), old);
    } else {
        std::stable_sort(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(old),
                         [](const ActiveEdge& a, const ActiveEdge& b) { return a.x < b.x; });
    }
    incoming.assign(edges.begin() + static_cast<std::ptrdiff_t>(old), edges.end());
    std::stable_sort(incoming.begin(), incoming.end(), [](const ActiveEdge& a, const ActiveEdge& b) { return a.x < b.x; });
    // Merged from the back: of equal x the new edge goes behind the old.
    std::size_t i = old, j = added, k = n;
    while (j > 0) {
        if (i > 0 && incoming[j - 1].x < edges[i - 1].x) {
            edges[--k] = edges[--i];
        } else {
            edges[--k] = incoming[--j];
        }
    }
}

// Inlined into the row loop: most rows take the plain insertion sort of a
// few edges, which costs less than the call.
[[gnu::always_inline]] inline void SortRow(std::vector<ActiveEdge>& edges, std::size_t added, bool sortedBefore,
                                           std::vector<ActiveEdge>& incoming) {
    // Few edges, or few new ones: the plain insertion sort costs no more.
    if (added < 8 || edges.size() - added < 8) {
        InsertionSort(edges.data(), edges.size());
        return;
    }
    MergeNewEdges(edges, added, sortedBefore, incoming);
}

// Vertex lists up to this long are sorted by insertion.
constexpr std::size_t kFewVertices = 24;

std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The rows shared by polygon fills and polygon clips.
struct ScanConverter {
    xRaster& r;

    std::int64_t VertexY(std::int32_t v) const { return r.vertices[v].y; }

    // Calls run(y, left, right) for every run of rows first .. last at or
    // below `visibleTop` and rowDone(y) after each of those rows; rows above
    // are only stepped.
    template <class Run, class RowDone>
    void Rows(std::int64_t first, std::int64_t last, std::int64_t visibleTop, Run&& run, RowDone&& rowDone) {
        std::vector<ActiveEdge>& edges = r.edges;
        const std::size_t vertexCount = r.sortedVertices.size();
        std::size_t next = 0;
        // An edge is active at most once, from the row of its upper end to the
        // row of its lower end: removals are marked by id and the table is
        // compacted once per row, which keeps the order one by one removal gives.
        std::vector<std::uint8_t>& removed = r.removedEdgeIds;
        removed.assign(static_cast<std::size_t>(r.vertexCount), 0);
        bool anyRemoved = false;
        // The edges taken since the last sorted row sit at the end of the
        // table, in the order they were taken; the ones before them were
        // sorted then (unless no row was sorted yet).
        std::size_t added = 0;
        bool sortedBefore = false;
        // The row of the next vertex to take (past the last: none left).
        const std::int64_t none = std::numeric_limits<std::int64_t>::max();
        std::int64_t nextRow = vertexCount > 0 ? VertexY(r.sortedVertices[0]) : none;
        for (std::int64_t y = first; y <= last; ++y) {
            while (nextRow <= y) {
                const std::int32_t v = r.sortedVertices[next++];
                nextRow = next < vertexCount ? VertexY(r.sortedVertices[next]) : none;
                const std::int32_t p = r.previousVertices[v];
                if (y < VertexY(p)) {
                    edges.push_back(MakeEdge(r.vertices, p));
                    ++added;
                } else {
                    removed[p] = 1;
                    anyRemoved = true;
                }
                if (y < VertexY(v + 1)) {
                    edges.push_back(MakeEdge(r.vertices, v));
                    ++added;
                } else {
                    removed[v] = 1;
                    anyRemoved = true;
                }
            }
            if (anyRemoved) {
                edges.erase(std::remove_if(edges.begin(), edges.end(),
                                           [&](const ActiveEdge& e) {
                                               if (!removed[e.id]) return false;
                                               removed[e.id] = 0;
                                               return true;
                                           }),
                            edges.end());
                anyRemoved = false;
            }
            if (y < visibleTop) {
                // No vertex is taken before the next vertex row.
                std::int64_t target = std::min(visibleTop, nextRow);
                target = std::min(target, last + 1);
                for (ActiveEdge& e : edges) StepEdgeRows(e, target - y);
                y = target - 1;
                // Stepped past unsorted rows: nothing in the table is in order.
                added = 0;
                sortedBefore = false;
                continue;
            }
            SortRow(edges, added, sortedBefore, r.incomingEdges);
            added = 0;
            sortedBefore = true;
            const std::size_t n = edges.size();
            std::size_t i = 0;
            while (i < n) {
                const std::int64_t left = std::max<std::int64_t>(edges[i].x, r.clip.left);
                StepEdge(edges[i]);
                std::int64_t right = std::numeric_limits<std::int64_t>::min();
                if (r.fillRule == 0) {
                    if (i + 1 < n) {
                        right = edges[i + 1].x;
                        StepEdge(edges[i + 1]);
                    }
                    i += 2;
                } else {
                    std::int32_t w = edges[i].direction;
                    std::size_t j = i;
                    while (w != 0 && j + 1 < n) {
                        ++j;
                        right = edges[j].x;
                        StepEdge(edges[j]);
                        w += edges[j].direction;
                    }
                    i = j + 1;
                }
                right = std::min<std::int64_t>(right, r.clip.right);
                if (left < right) run(static_cast<std::int32_t>(y), ClampToInt32(left), ClampToInt32(right));
            }
            rowDone(static_cast<std::int32_t>(y));
        }
    }
};

bool xRaster::RowsOutsideClip(const POINT* points, const INT* counts, int polygons) const {
    std::int64_t total = 0;
    for (int j = 0; j < polygons; ++j) total += std::max<INT>(counts[j], 0);
    if (total < 3 || total > std::numeric_limits<std::int32_t>::max() - 1) return false;
    LONG top = points[0].y, bottom = points[0].y;
    for (std::int64_t i = 1; i < total; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    return bottom < clip.top || top >= clip.bottom;
}

bool xRaster::BuildVertexList(const POINT* points, const INT* counts, int polygons) {
    std::int64_t total = 0;
    for (int j = 0; j < polygons; ++j) total += std::max<INT>(counts[j], 0);
    if (polygons < 1 || total < 3 || total > std::numeric_limits<std::int32_t>::max() - 1) return false;
    vertices = points;
    vertexCount = static_cast<std::int32_t>(total);
    sortedVertices.clear();
    previousVertices.assign(static_cast<std::size_t>(total), 0);
    std::int32_t base = 0;
    for (int j = 0; j < polygons; ++j) {
        const std::int32_t count = std::max<INT>(counts[j], 0);
        if (count >= 3) {
            for (std::int32_t v = base; v <= base + count - 2; ++v) {
                sortedVertices.push_back(v);
                previousVertices[v] = v == base ? base + count - 2 : v - 1;
            }
        }
        base += count;
    }
    const auto above = [&](std::int32_t a, std::int32_t b) { return points[a].y < points[b].y; };
    if (sortedVertices.size() <= kFewVertices) {
        // The same order without the sort's scratch block (most polygons
        // have a few vertices).
        for (std::size_t i = 1; i < sortedVertices.size(); ++i) {
            const std::int32_t v = sortedVertices[i];
            std::size_t j = i;
            for (; j > 0 && above(v, sortedVertices[j - 1]); --j) sortedVertices[j] = sortedVertices[j - 1];
            sortedVertices[j] = v;
        }
    } else {
        std::stable_sort(sortedVertices.begin(), sortedVertices.end(), above);
    }
    return true;
}

void xRaster::FillPolyPolygon(const POINT* points, const INT* counts, int polygons, int rule) {
    if (transparency >= 256) return;
    if (paintMode == kPaintFlat) {
        if (gCurrentPort.brush == nullptr) {
            AlertMsg("Null Brush");
            return;
        }
        UsePaint(gCurrentPort.brush->tile, gCurrentPort.brush->color);
    }
    edges.clear();
    fillRule = rule;
    if (points == nullptr || counts == nullptr || RowsOutsideClip(points, counts, polygons) ||
        !BuildVertexList(points, counts, polygons))
        return;
    if (sortedVertices.empty()) return;
    const std::int64_t ymin = points[sortedVertices.front()].y;
    const std::int64_t ymax = points[sortedVertices.back()].y;
    if (ymax + 1 <= clip.top || ymin >= clip.bottom) return;
    const std::uint16_t* row = spans;
    if (row && ymin > clip.top) row = SkipSpanRows(row, ymin - clip.top);
    const std::uint16_t* cursor = row;
    ScanConverter{*this}.Rows(
        ymin, std::min<std::int64_t>(ymax, clip.bottom - 1), clip.top,
        [&](std::int32_t y, std::int32_t left, std::int32_t right) { PaintRun(y, left, right, cursor); },
        [&](std::int32_t) {
            if (row) row = SkipSpanRow(row);
            cursor = row;
        });
}

std::uint32_t xRaster::BuildPolyClip(const POINT* points, const INT* counts, int polygons, xBmp& target, int rule) {
    edges.clear();
    auto makeEmpty = [&]() -> std::uint32_t {
        target.clip = RECT{0, 0, 0, 0};
        target.AdoptSpans(nullptr, 0);
        return 0;
    };
    std::int64_t total = 0;
    if (counts)
        for (int j = 0; j < polygons; ++j) total += std::max<INT>(counts[j], 0);
    if (polygons < 1 || total < 3 || points == nullptr) {
        AlertMsg("bad polypolygon");
        return target.spanCount;
    }
    fillRule = rule;
    if (target.clip.right <= target.clip.left || target.clip.bottom <= target.clip.top) return makeEmpty();
    if (!BuildVertexList(points, counts, polygons) || sortedVertices.size() < 2) return makeEmpty();
    const std::int64_t ymin = points[sortedVertices.front()].y;
    const std::int64_t ymax = points[sortedVertices.back()].y;
    if (ymax < target.clip.top || ymin >= target.clip.bottom) return makeEmpty();

    spanCount = target.spanCount;
    spans = target.spanCount > 0 ? target.spans : nullptr;
    RECT c = target.clip;
    const std::uint16_t* oldRow = spans;
    if (c.top < ymin) {
        if (oldRow) oldRow = SkipSpanRows(oldRow, ymin - c.top);
        c.top = static_cast<LONG>(ymin);
    }
    if (ymax + 1 < c.bottom) c.bottom = static_cast<LONG>(ymax + 1);
    clip = c;

    std::vector<std::uint16_t> list;
    std::int32_t leading = 0, trailing = 0;
    bool anyPair = false, plain = true, rowHasPair = false, lastRowHadPair = false;
    const std::uint16_t* cursor = oldRow;
    auto emit = [&](std::int32_t start, std::int32_t end) {
        list.push_back(static_cast<std::uint16_t>(start));
        list.push_back(static_cast<std::uint16_t>(end));
        rowHasPair = true;
        anyPair = true;
        if (start != c.left || end != c.right) plain = false;
    };
    RGuarded(
        [&] {
            list.reserve(oldRow ? spanCount : 2 * static_cast<std::size_t>(c.bottom - c.top));
            ScanConverter{*this}.Rows(
                ymin, c.bottom - 1, c.top,
                [&](std::int32_t, std::int32_t left, std::int32_t right) {
                    if (oldRow == nullptr) {
                        emit(left, right);
                        return;
                    }
                    // The overlaps with the old row's pairs.
                    const std::uint16_t*& p = cursor;
                    if (*p == kEmptySpanRow) return;
                    while (!(p[0] & kLastPairBit) && static_cast<std::int16_t>(p[1]) <= left) p += 2;
                    if (static_cast<std::int16_t>(p[1]) <= left) return;
                    std::int32_t x = std::max<std::int32_t>(left, p[0] & 0x7FFF);
                    while (x < right) {
                        const std::int32_t end = static_cast<std::int16_t>(p[1]);
                        if (x < std::min(right, end)) emit(x, std::min(right, end));
                        if (end > right || (p[0] & kLastPairBit)) break;
                        p += 2;
                        x = p[0] & 0x7FFF;
                    }
                },
                [&](std::int32_t) {
                    if (rowHasPair) {
                        list[list.size() - 2] |= kLastPairBit;
                        trailing = 0;
                        lastRowHadPair = true;
                    } else {
                        list.push_back(kEmptySpanRow);
                        if (!anyPair) ++leading;
                        ++trailing;
                        if (lastRowHadPair) plain = false;
                    }
                    rowHasPair = false;
                    if (oldRow) oldRow = SkipSpanRow(oldRow);
                    cursor = oldRow;
                });
        },
        [](RFailureFrame&) {
            FailureOccurred();
        });
    if (!anyPair) return makeEmpty();
    c.top += leading;
    c.bottom -= trailing;
    std::uint32_t count = 0;
    std::uint16_t* result = nullptr;
    if (!plain) {
        count = static_cast<std::uint32_t>(list.size() - leading - trailing);
        result = new std::uint16_t[count];
        std::copy(list.begin() + leading, list.begin() + leading + count, result);
    }
    target.clip = c;
    target.AdoptSpans(result, count);
    spans = nullptr;
    spanCount = 0;
    return count;
}
