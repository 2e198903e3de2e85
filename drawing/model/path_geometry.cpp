// The geometry of a path: its cached polyline, its bounds, containment and
// orientation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"

namespace {

constexpr double kPolylineTolerance = 0.05;
// A transform that shrinks the path to nothing would ask for an infinite
// tolerance; beyond this every piece flattens to its fewest points anyway.
constexpr double kCoarsestPolylineTolerance = 1.0e6;
constexpr float kBoundsStart = 99999.9f;
constexpr float kOuterBoundsStart = 999999.0f;
constexpr std::int32_t kLevelWithoutView = 2;

// Whether a coordinate relative to the test point counts as not below it
// (-0 included).
bool NotBelow(float v) { return !std::signbit(v) || v == 0.0f; }

// Adds the crossing of the span a -> b (relative to the test point) with the
// ray towards increasing x.
void CountCrossing(FloatPoint a, FloatPoint b, bool evenOdd, std::int32_t& count) {
    const bool ay = NotBelow(a.y), by = NotBelow(b.y);
    if (ay == by) return;
    const bool ax = NotBelow(a.x), bx = NotBelow(b.x);
    bool crosses = ax && bx;
    if (!crosses && ax != bx) {
        const float dx = b.x - a.x, dy = b.y - a.y;
        crosses = NotBelow(dy) ? dy * a.x > dx * a.y : dy * a.x < dx * a.y;
    }
    if (!crosses) return;
    count += evenOdd || by ? 1 : -1;
}

// Calls f(a, b, index) for every span of every segment of a polyline, each
// segment closed by a span from its last point back to its first.
template <class F>
void ForEachPolylineSpan(const PathPoint* points, std::int32_t count, std::int32_t segmentCount,
                         const std::int32_t* segmentCounts, F&& f) {
    std::int32_t index = 0;
    ForEachSegment(segmentCount, segmentCounts, count, [&](std::int32_t, SegmentSpan span) {
        for (std::int32_t j = 0; j < span.count; ++j) {
            const PathPoint& a = points[span.start + j];
            const PathPoint& b = points[span.start + (j + 1 < span.count ? j + 1 : 0)];
            f(FloatPoint{a.x, a.y}, FloatPoint{b.x, b.y}, index++);
        }
    });
}

// Widens the box by another box.
void ExtendByBox(FloatPoint& min, FloatPoint& max, FloatPoint otherMin, FloatPoint otherMax) {
    ExtendBounds(min, max, otherMin);
    ExtendBounds(min, max, otherMax);
}

// Runs f with the component's transform replaced by transform.
template <class F>
void UnderTransform(GraphComp& c, TransformHandle& transform, F&& f) {
    std::swap(c.transform, transform);
    f();
    std::swap(c.transform, transform);
}

}  // namespace

bool PathComp::HasGeometry() const { return segmentCount_ > 0 && nodeCount_ >= 3 && !nodes_.Empty(); }

const PathPoint* PathComp::GetPolyline(std::int32_t& count, const std::int32_t*& segmentCounts, float zoom) {
    if (!BoundsValid()) ComputeBounds();
    if (polylineCount_ != -1 && polyline_.Empty() && HasGeometry()) {
        const double s = transform.ScaleFactor();
        double tolerance = kPolylineTolerance / (s * s);
        if (!(tolerance <= kCoarsestPolylineTolerance)) tolerance = kCoarsestPolylineTolerance;  // also NaN
        if (zoom > 0.0001f) tolerance /= static_cast<double>(zoom) * zoom;
        FlatPath flat = FlattenPath(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), tolerance);
        SetPolylineCache(std::move(flat.nodes), flat.count, std::move(flat.segmentCounts));
    }
    if (polylineCount_ > 0 && !polyline_.Empty()) {
        count = polylineCount_;
        segmentCounts = polylineSegmentCounts_.Empty() ? &polylineCount_ : polylineSegmentCounts_.Data();
        return polyline_.Data();
    }
    count = nodeCount_;
    segmentCounts = segmentCounts_.Empty() ? &nodeCount_ : segmentCounts_.Data();
    return nodes_.Data();
}

void PathComp::ComputeBounds() {
    const bool wasValid = BoundsValid();
    bounds = FloatBounds{kBoundsStart, kBoundsStart, -kBoundsStart, -kBoundsStart};
    SetCurrentTransform(transform);
    if (!HasGeometry()) return;

    MapDefn* raw = attr.RawMapping();
    const bool keepCache = (wasValid || !polyline_.Empty() || polylineCount_ == -1) && !(raw && raw->dirty);
    if (!keepCache) DropPolylineCache();
    CountTagNodes();

    FloatPoint min{bounds.minX, bounds.minY}, max{bounds.maxX, bounds.maxY};
    for (std::int32_t i = 0; i + 1 < nodeCount_; ++i)
        ExtendBounds(min, max, ApplyCurrentTransform(FloatPoint{nodes_[i].x, nodes_[i].y}));

    // The full width on every side, and the miter reach of a pen of
    // parameter q for the join style that needs it.
    const auto widenByStroke = [&] {
        double w = attr.strokeWidth;
        if ((attr.flags & GraphAttr::kJoinMask) == 0) {
            const double q = attr.penParameter;
            w = w * 1.414213562 / std::sqrt(1.0 + std::sqrt(std::fmax(0.0, 1.0 - q * q)));
        }
        const float fw = static_cast<float>(w);
        min.x -= fw;
        min.y -= fw;
        max.x += fw;
        max.y += fw;
    };
    const bool plainStroke = attr.StrokeKind() >= GraphAttr::kStrokeColor;
    if (plainStroke) widenByStroke();

    if (MapDefn* mapping = attr.StrokeMapping()) {
        if (mapping->dirty || !mapping->cachedResult || mapping->incomplete) {
            std::int32_t detail = kLevelWithoutView;
            if (ViewTransform* view = seam::CurrentEditingView()) {
                detail = mapping->ChooseLevel(view->xScale);
                if (detail == MapDefn::kNoLevel) detail = mapping->level;
            }
            const std::int32_t level = gExactMapping != 0 ? MapDefn::kFinalLevel : detail;
            // A mapping that gave nothing is not repeated at every bounds
            // computation, only after a change or at another level.
            const bool triedInVain = !mapping->dirty && mapping->emptyLevel == level;
            if (!triedInVain) {
                mapping->ClearCache();
                GroupComp* art = mapping->strokeDef->Art();
                if (art && art->firstChild) {
                    const bool busy = seam::ToolOperationInProgress();
                    GraphComp* result = seam::MapOntoPath(*mapping->strokeDef, *this, mapping->nestingDepth, level,
                                                          nullptr, nullptr);
                    mapping->SetCache(result, detail);
                    if (!busy) seam::EndBusy();
                }
                mapping->emptyLevel = mapping->cachedResult ? MapDefn::kNoLevel : level;
                mapping->dirty = 0;
            }
        }
        if (mapping->cachedResult) {
            for (GraphComp* c = mapping->cachedResult; c; c = c->next) {
                UnderTransform(*c, transform, [&] {
                    c->ComputeBounds();
                    ExtendByBox(min, max, FloatPoint{c->bounds.minX, c->bounds.minY},
                                FloatPoint{c->bounds.maxX, c->bounds.maxY});
                });
            }
        } else if (!plainStroke) {
            // No result (the engine missing, out of memory, a break): the
            // stroke stays applied and the path is bounded as a plain
            // stroked path until a mapping succeeds.
            widenByStroke();
        }
    }
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
    flags |= kBoundsValid;
}

void PathComp::GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const {
    FloatPoint min{kOuterBoundsStart, kOuterBoundsStart}, max{-kOuterBoundsStart, -kOuterBoundsStart};
    if (!nodes_.Empty())
        for (std::int32_t i = 0; i + 1 < nodeCount_; ++i) ExtendBounds(min, max, FloatPoint{nodes_[i].x, nodes_[i].y});
    p1 = TransformPoint(transform, min);
    p2 = TransformPoint(transform, FloatPoint{min.x, max.y});
    p3 = TransformPoint(transform, max);
    p4 = TransformPoint(transform, FloatPoint{max.x, min.y});
}

void PathComp::GetBounds(FloatPoint& min, FloatPoint& max, int includeDependents) {
    min = max = FloatPoint{0.0f, 0.0f};
    if (!HasGeometry()) return;
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* points = GetPolyline(count, counts, -1.0f);
    if (count <= 0 || !points) return;

    min = FloatPoint{kOuterBoundsStart, kOuterBoundsStart};
    max = FloatPoint{-kOuterBoundsStart, -kOuterBoundsStart};
    SetCurrentTransform(transform);
    const bool stroked = attr.StrokeKind() >= GraphAttr::kStrokeColor;
    const bool hairline = stroked && IsFuzzyZero(attr.strokeWidth, gFuzzy5e10);
    if (attr.IsFilled() || hairline)
        for (std::int32_t i = 0; i < count; ++i)
            ExtendBounds(min, max, ApplyCurrentTransform(FloatPoint{points[i].x, points[i].y}));
    DropPolylineCache();

    if (stroked && !hairline) {
        FloatPoint omin, omax;
        const float* dash = attr.Dash() ? attr.Dash()->data() : nullptr;
        StrokeOutline(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), dash,
                      attr.flags & GraphAttr::kCapMask, attr.flags & GraphAttr::kJoinMask, attr.strokeWidth, nullptr,
                      transform, nullptr, &omin, &omax);
        if (omin.x <= omax.x) {
            ExtendByBox(min, max, omin, omax);
        }
    }
    if (MapDefn* mapping = attr.RawMapping()) {
        for (GraphComp* c = mapping->cachedResult; c; c = c->next) {
            UnderTransform(*c, transform, [&] {
                FloatPoint cmin, cmax;
                c->GetBounds(cmin, cmax, 0);
                ExtendByBox(min, max, cmin, cmax);
            });
        }
    }
    if (includeDependents) {
        for (GraphComp* d = firstDependent; d; d = d->NextDependent()) {
            const std::uint16_t code = d->TypeCode();
            if (code != comptype::kText && code != comptype::kTextRun) continue;
            FloatPoint dmin, dmax;
            d->GetBounds(dmin, dmax, 0);
            ExtendByBox(min, max, dmin, dmax);
        }
    }
}

std::int32_t PathComp::WindingAt(float x, float y, bool dropCache) {
    if (!HasGeometry()) return 0;
    if (!BoundsValid()) ComputeBounds();
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* points = GetPolyline(count, counts, -1.0f);
    const bool evenOdd = (attr.flags & GraphAttr::kEvenOdd) != 0;
    std::int32_t crossings = 0;
    if (points && count > 0)
        ForEachPolylineSpan(points, count, segmentCount_, counts, [&](FloatPoint a, FloatPoint b, std::int32_t) {
            CountCrossing(FloatPoint{a.x - x, a.y - y}, FloatPoint{b.x - x, b.y - y}, evenOdd, crossings);
        });
    if (dropCache) DropPolylineCache();
    return evenOdd ? (crossings & 1) : crossings;
}

bool PathComp::ContainsPoint(float x, float y, bool dropCache) { return WindingAt(x, y, dropCache) != 0; }

int PathComp::Orientation() {
    if (!HasGeometry()) return 0;
    if (!BoundsValid()) ComputeBounds();
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* points = GetPolyline(count, counts, -1.0f);
    if (!points || count <= 0) {
        DropPolylineCache();
        return 0;
    }
    // The first span of the first segment that is not level (its last one
    // when all are), and whether it rises.
    std::int32_t spanIndex = -1;
    FloatPoint mid{};
    int up = 0;
    // Spans of the first segment only.
    const std::int32_t firstCount = std::min(counts[0] < 0 ? 0 : counts[0], count);
    for (std::int32_t j = 0; j < firstCount; ++j) {
        const PathPoint& a = points[j];
        const PathPoint& b = points[j + 1 < firstCount ? j + 1 : 0];
        spanIndex = j;
        mid = FloatPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        up = b.y > a.y ? 1 : 0;
        if (b.y != a.y) break;
    }
    const bool evenOdd = (attr.flags & GraphAttr::kEvenOdd) != 0;
    std::int32_t crossings = 0;
    ForEachPolylineSpan(points, count, segmentCount_, counts, [&](FloatPoint a, FloatPoint b, std::int32_t j) {
        if (j == spanIndex) return;
        CountCrossing(FloatPoint{a.x - mid.x, a.y - mid.y}, FloatPoint{b.x - mid.x, b.y - mid.y}, evenOdd, crossings);
    });
    DropPolylineCache();
    const std::int32_t s = crossings + up;
    return s == 0 ? 1 : (s == 1 || s == -1) ? 0 : -1;
}
