// The geometry of a path: its cached polyline, its bounds, containment,
// orientation and hit test.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/geom/flatten.h"
#include "core/saturate.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/path_spans.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"

namespace {

// Divided by the square of the transform's scale in GetPolyline, so a path drawn larger is
// flattened finer: at scale 2 the tolerance becomes 0.05 / 4 = 0.0125.
constexpr double kPolylineTolerance = 0.05;
// A transform that shrinks the path to nothing would ask for an infinite
// tolerance; beyond this every piece flattens to its fewest points anyway.
constexpr double kCoarsestPolylineTolerance = 1.0e6;
// Bounds start as an inverted box, min at the positive value and max at the negative one, so that
// the first point added replaces both corners.
constexpr float kBoundsStart = 99999.9f;
constexpr float kOuterBoundsStart = 999999.0f;
constexpr std::int32_t kLevelWithoutView = 2;

// Whether a coordinate relative to the test point counts as not below it
// (-0 included).
bool NotBelow(float v) { return !std::signbit(v) || v == 0.0f; }
// Integers have no negative zero, so a plain comparison gives the same answer as the float
// overload.
bool NotBelow(std::int64_t v) { return v >= 0; }

// Adds the crossing of the span a -> b (relative to the test point) with the
// ray towards increasing x. T is the arithmetic of the test: float for the
// polyline, 64-bit integers for device points.
template <class T>
void CountCrossing(T ax, T ay, T bx, T by, bool evenOdd, std::int32_t& count) {
    // A point level with the ray counts as above it. Two spans that meet exactly at that height
    // therefore share one crossing instead of giving two or none, and a level span gives none.
    const bool aUp = NotBelow(ay), bUp = NotBelow(by);
    if (aUp == bUp) return;
    // With both ends to the right the span surely crosses the ray, and with both to the left it
    // surely does not. Only the mixed case needs arithmetic.
    const bool aRight = NotBelow(ax), bRight = NotBelow(bx);
    bool crosses = aRight && bRight;
    if (!crosses && aRight != bRight) {
        const T dx = bx - ax, dy = by - ay;
        // The span meets the ray at ax - ay * dx / dy, which must be above zero. Multiplying by dy
        // avoids the division but turns the comparison round when dy is negative. From (-1,-2) to
        // (3,2), dx and dy are 4, and -4 > -8 holds: the crossing lies at x = 1.
        crosses = NotBelow(dy) ? dy * ax > dx * ay : dy * ax < dx * ay;
    }
    if (!crosses) return;
    // Under the even-odd rule each crossing adds one and the caller looks at parity. Otherwise a
    // span towards increasing y adds one and the opposite direction takes one away, which gives a
    // signed winding number.
    count += evenOdd || bUp ? 1 : -1;
}
void CountCrossing(FloatPoint a, FloatPoint b, bool evenOdd, std::int32_t& count) {
    CountCrossing<float>(a.x, a.y, b.x, b.y, evenOdd, count);
}

// Calls f(a, b, index) for every span of every segment of a polyline, each
// segment closed by a span from its last point back to its first.
template <class F>
void ForEachPolylineSpan(const PathPoint* points, std::int32_t count, std::int32_t segmentCount,
                         const std::int32_t* segmentCounts, F&& f) {
    // The index runs on across segments, so the spans of the first segment have the same numbers
    // as their points. Orientation relies on this to leave out one span.
    std::int32_t index = 0;
    ForEachSegment(segmentCount, segmentCounts, count, [&](std::int32_t, SegmentSpan span) {
        for (std::int32_t j = 0; j < span.count; ++j) {
            const PathPoint& a = points[span.start + j];
            // If the last point already repeats the first, the closing span has no height and
            // CountCrossing ignores it, so segments with and without a repeated point count alike.
            const PathPoint& b = points[span.start + (j + 1 < span.count ? j + 1 : 0)];
            f(FloatPoint{a.x, a.y}, FloatPoint{b.x, b.y}, index++);
        }
    });
}

// Widens the box by another box.
void ExtendByBox(FloatPoint& min, FloatPoint& max, FloatPoint otherMin, FloatPoint otherMax) {
    // Both corners are added as plain points, so the other box must not be inverted: its start
    // values would widen this one far beyond the drawing.
    ExtendBounds(min, max, otherMin);
    ExtendBounds(min, max, otherMax);
}

}  // namespace

// The closing node is counted in nodeCount_, so three nodes stand for two real ones, the fewest
// that make a span.
bool PathComp::HasGeometry() const { return segmentCount_ > 0 && nodeCount_ >= 3 && !nodes_.Empty(); }

// Returns the cached polyline, building it if needed, or the nodes themselves when there is none.
// The points are in the path's own coordinates, before its transform. Both returned pointers refer
// to storage of this object and must not be used after DropPolylineCache or a change of the nodes.
const PathPoint* PathComp::GetPolyline(std::int32_t& count, const std::int32_t*& segmentCounts, float zoom) {
    // This has to come before the cache is looked at, because ComputeBounds may drop the polyline.
    if (!BoundsValid()) ComputeBounds();
    // A count of -1 marks a path that is not to be flattened, and its nodes are returned below.
    // The zoom matters only while the polyline is built: an existing one is returned whatever zoom
    // it was made for.
    if (polylineCount_ != -1 && polyline_.Empty() && HasGeometry()) {
        const double s = transform.ScaleFactor();
        double tolerance = kPolylineTolerance / (s * s);
        if (!(tolerance <= kCoarsestPolylineTolerance)) tolerance = kCoarsestPolylineTolerance;  // also NaN
        // The division is squared like that by the scale, so a zoom of 2 makes the tolerance four
        // times smaller. Callers pass -1 to leave the zoom out.
        if (zoom > 0.0001f) tolerance /= static_cast<double>(zoom) * zoom;
        FlatPath flat = FlattenPath(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), tolerance);
        SetPolylineCache(std::move(flat.nodes), flat.count, std::move(flat.segmentCounts));
    }
    if (polylineCount_ > 0 && !polyline_.Empty()) {
        count = polylineCount_;
        // Without a list of counts the polyline is one segment, and the address of the total
        // serves as a list of one.
        segmentCounts = polylineSegmentCounts_.Empty() ? &polylineCount_ : polylineSegmentCounts_.Data();
        return polyline_.Data();
    }
    count = nodeCount_;
    segmentCounts = segmentCounts_.Empty() ? &nodeCount_ : segmentCounts_.Data();
    return nodes_.Data();
}

void PathComp::ComputeBounds() {
    // Read before anything is recomputed, because it helps to decide below whether the polyline is
    // kept.
    const bool wasValid = BoundsValid();
    // A path without geometry returns with this inverted box and without setting kBoundsValid
    // here.
    bounds = FloatBounds{kBoundsStart, kBoundsStart, -kBoundsStart, -kBoundsStart};
    // ApplyCurrentTransform in the loop below works with this shared setting, so it must be made
    // first.
    SetCurrentTransform(transform);
    if (!HasGeometry()) return;

    MapDefn* raw = attr.RawMapping();
    // An existing polyline or the -1 mark outlasts this call, unless the mapping is dirty, which
    // leads to DropPolylineCache whatever else holds.
    const bool keepCache = (wasValid || !polyline_.Empty() || polylineCount_ == -1) && !(raw && raw->dirty);
    if (!keepCache) DropPolylineCache();
    CountTagNodes();

    FloatPoint min{bounds.minX, bounds.minY}, max{bounds.maxX, bounds.maxY};
    // The final closing node is left out. Control points are included: a Bezier curve lies within
    // the hull of its nodes, so the box encloses it without flattening, though often with room to
    // spare.
    for (std::int32_t i = 0; i + 1 < nodeCount_; ++i)
        ExtendBounds(min, max, ApplyCurrentTransform(FloatPoint{nodes_[i].x, nodes_[i].y}));

    // The full width on every side, and the miter reach of a pen of
    // parameter q for the join style that needs it.
    const auto widenByStroke = [&] {
        double w = attr.strokeWidth;
        if ((attr.flags & GraphAttr::kJoinMask) == 0) {
            // The factor runs from 1 at q = 0, where the root is 1.414, to 1.414 at q = 1, where
            // the root is 1. The inner fmax keeps a q beyond 1 from giving the root of a negative
            // number.
            const double q = attr.penParameter;
            w = w * 1.414213562 / std::sqrt(1.0 + std::sqrt(std::fmax(0.0, 1.0 - q * q)));
        }
        // The box is already transformed here, so the width is added as it stands and is not
        // scaled with the path.
        const float fw = static_cast<float>(w);
        min.x -= fw;
        min.y -= fw;
        max.x += fw;
        max.y += fw;
    };
    // Kept for the fallback further down, so that a path with both a plain stroke and a mapping is
    // not widened twice.
    const bool plainStroke = attr.StrokeKind() >= GraphAttr::kStrokeColor;
    if (plainStroke) widenByStroke();

    if (MapDefn* mapping = attr.StrokeMapping()) {
        // Mapping is repeated after a change, when there is no result, or when the last run was
        // incomplete. Otherwise the cached result is used as it is.
        if (mapping->dirty || !mapping->cachedResult || mapping->incomplete) {
            std::int32_t detail = kLevelWithoutView;
            if (ViewTransform* view = seam::CurrentEditingView()) {
                // The level follows the scale of the view being edited. If that gives no level,
                // the mapping keeps the one it has, and a nonzero gExactMapping overrides both
                // with the final level.
                detail = mapping->ChooseLevel(view->xScale);
                if (detail == MapDefn::kNoLevel) detail = mapping->level;
            }
            const std::int32_t level = gExactMapping != 0 ? MapDefn::kFinalLevel : detail;
            // A mapping that gave nothing is not repeated at every bounds
            // computation, only after a change or at another level; one the
            // user broke off is.
            const bool triedInVain = !mapping->dirty && mapping->emptyLevel == level;
            if (!triedInVain) {
                mapping->ClearCache();
                GroupComp* art = mapping->strokeDef->Art();
                if (art && art->firstChild) {
                    // Read before the mapping starts, so that EndBusy is called only if no tool
                    // operation was already under way.
                    const bool busy = seam::ToolOperationInProgress();
                    GraphComp* result = seam::MapOntoPath(*mapping->strokeDef, *this, mapping->nestingDepth, level,
                                                          nullptr, nullptr);
                    mapping->SetCache(result, detail);
                    if (!busy) seam::EndBusy();
                }
                // The outcome is noted and dirty is cleared even when the definition has no art to
                // map, so the change counts as dealt with.
                mapping->NoteOutcome(level);
                mapping->dirty = 0;
            }
        }
        // Tested afresh, because the block above may just have made or cleared the result.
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
        // The handle is drawn and grabbed there, so it belongs to what is
        // redrawn.
        ExtendBounds(min, max, TransformPoint(transform, StrokeHandlePoint()));
    }
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
    // Set last, so the flag is raised only once the stroke, the mapped artwork and the handle have
    // all been taken in.
    flags |= kBoundsValid;
}

// The box is measured in the path's own coordinates and its corners are transformed afterwards, so
// it turns and slants with the path. Nodes spanning 0 to 10 by 0 to 4 give (0,0), (0,4), (10,4),
// (10,0) before the transform, in order round the box. Control points count as well.
void PathComp::GetControlBounds(FloatPoint& p1, FloatPoint& p2, FloatPoint& p3, FloatPoint& p4) const {
    FloatPoint min{kOuterBoundsStart, kOuterBoundsStart}, max{-kOuterBoundsStart, -kOuterBoundsStart};
    if (!nodes_.Empty())
        for (std::int32_t i = 0; i + 1 < nodeCount_; ++i) ExtendBounds(min, max, FloatPoint{nodes_[i].x, nodes_[i].y});
    p1 = TransformPoint(transform, min);
    p2 = TransformPoint(transform, FloatPoint{min.x, max.y});
    p3 = TransformPoint(transform, max);
    p4 = TransformPoint(transform, FloatPoint{max.x, min.y});
}

// Gives a closer box than ComputeBounds, measured from the flattened curve and the real stroke
// outline. Without geometry both corners are zero. A path with geometry but nothing drawn keeps
// the inverted start box, so a caller can meet min greater than max.
void PathComp::GetBounds(FloatPoint& min, FloatPoint& max, int includeDependents) {
    min = max = FloatPoint{0.0f, 0.0f};
    if (!HasGeometry()) return;
    std::int32_t count = 0;
    const std::int32_t* counts = nullptr;
    const PathPoint* points = GetPolyline(count, counts, -1.0f);
    if (count <= 0 || !points) return;

    min = FloatPoint{kOuterBoundsStart, kOuterBoundsStart};
    max = FloatPoint{-kOuterBoundsStart, -kOuterBoundsStart};
    // Set only now, because GetPolyline may have run ComputeBounds on this path and on its mapped
    // artwork, which use the same shared setting.
    SetCurrentTransform(transform);
    const bool stroked = attr.StrokeKind() >= GraphAttr::kStrokeColor;
    // A width of practically zero has no outline to measure, so the polyline itself bounds such a
    // stroke.
    const bool hairline = stroked && IsFuzzyZero(attr.strokeWidth, gFuzzy5e10);
    if (attr.IsFilled() || hairline)
        for (std::int32_t i = 0; i < count; ++i)
            ExtendBounds(min, max, ApplyCurrentTransform(FloatPoint{points[i].x, points[i].y}));
    // From here on points and counts are no longer valid. The stroke outline below works from the
    // nodes, so it does not need them.
    DropPolylineCache();

    if (stroked && !hairline) {
        FloatPoint omin, omax;
        const float* dash = attr.Dash() ? attr.Dash()->data() : nullptr;
        StrokeOutline(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), dash,
                      attr.flags & GraphAttr::kCapMask, attr.flags & GraphAttr::kJoinMask, attr.strokeWidth, nullptr,
                      transform, nullptr, &omin, &omax);
        // An outline that produced nothing would leave its box inverted, and ExtendByBox must not
        // be given such a box.
        if (omin.x <= omax.x) {
            ExtendByBox(min, max, omin, omax);
        }
    }
    // Only artwork already cached is measured; no mapping is started at this point.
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
            // Of the dependents only text widens the box, and passing 0 keeps the call from going
            // on to the text's own dependents.
            if (code != comptype::kText && code != comptype::kTextRun) continue;
            FloatPoint dmin, dmax;
            d->GetBounds(dmin, dmax, 0);
            ExtendByBox(min, max, dmin, dmax);
        }
    }
}

// The point is given in the path's own coordinates, before its transform. Under the even-odd rule
// the result is 0 or 1, otherwise the signed winding number. For the square (0,0), (10,0),
// (10,10), (0,10) and the point (5,5), only the span at x = 10 crosses, giving 1; the reverse
// order gives -1.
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
    // A caller that tests many points passes false so that the polyline is flattened once and used
    // again.
    if (dropCache) DropPolylineCache();
    return evenOdd ? (crossings & 1) : crossings;
}

// Tested against zero and not for a positive value, because a path running the other way round
// winds negatively and contains the point all the same.
bool PathComp::ContainsPoint(float x, float y, bool dropCache) { return WindingAt(x, y, dropCache) != 0; }

// Tests the middle of one span of the first segment against all other spans. Without the even-odd
// rule the sum is the winding number on a fixed side of that span, seen along its direction: 1 is
// returned if that side is outside, 0 if it is wound once, and -1 otherwise. The square (0,0),
// (10,0), (10,10), (0,10) gives 0 and its reverse gives 1.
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
    // The count is clamped to the points there are, so a negative or too large segment count
    // cannot lead the loop outside the polyline.
    for (std::int32_t j = 0; j < firstCount; ++j) {
        const PathPoint& a = points[j];
        const PathPoint& b = points[j + 1 < firstCount ? j + 1 : 0];
        spanIndex = j;
        mid = FloatPoint{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
        // If the span rises it counts as a crossing itself, as though the test point lay just
        // beside it towards smaller x. A falling span adds nothing, which puts the point on the
        // other side, the same one relative to its direction.
        up = b.y > a.y ? 1 : 0;
        if (b.y != a.y) break;
    }
    const bool evenOdd = (attr.flags & GraphAttr::kEvenOdd) != 0;
    std::int32_t crossings = 0;
    ForEachPolylineSpan(points, count, segmentCount_, counts, [&](FloatPoint a, FloatPoint b, std::int32_t j) {
        // The test point lies on this span, so rounding would decide whether it counts. Its share
        // is added through up instead.
        if (j == spanIndex) return;
        CountCrossing(FloatPoint{a.x - mid.x, a.y - mid.y}, FloatPoint{b.x - mid.x, b.y - mid.y}, evenOdd, crossings);
    });
    DropPolylineCache();
    const std::int32_t s = crossings + up;
    return s == 0 ? 1 : (s == 1 || s == -1) ? 0 : -1;
}

// ---- Hit test ----

namespace {

// Pixel tolerances of the hit test.
constexpr std::int32_t kNarrowBoundsSlack = 1;
constexpr std::int32_t kWideBoundsSlack = 3;
constexpr std::int32_t kStrokeHandleBoundsSlack = 11;
constexpr std::int64_t kStrokeHandleReach = 4;  // at most, in x and in y
constexpr std::int64_t kEndNodeReach = 6;       // less than, in x and in y
// Near tests for less than the reach, so 5 admits distances up to 4 pixels.
constexpr std::int64_t kFirstPassReach = 5;
constexpr std::int64_t kSecondPassReach = 6;
constexpr std::int64_t kSpanEndReach = 2;

// In 64 bits the difference of two 32-bit coordinates cannot overflow.
std::int64_t Distance1(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

bool Near(DevicePoint p, std::int64_t x, std::int64_t y, std::int64_t reach) {
    return Distance1(p.x, x) < reach && Distance1(p.y, y) < reach;
}

// The first node s and end e (one past the closing node) of each segment.
struct SegmentNodes {
    std::int32_t first = 0;
    std::int32_t end = 0;
    // The node at relative position k counted cyclically over the real nodes
    // (the closing node left out), so that no index leaves the segment.
    std::int32_t Cyclic(std::int32_t k) const {
        // With first 4 and end 9 there are four real nodes, 4 to 7: position 3 gives 7 and
        // position 8, the closing node, gives 4. The segment must have a real node besides the
        // closing one, or this would divide by zero.
        const std::int32_t real = end - 1 - first;
        std::int32_t rel = (k - first) % real;
        if (rel < 0) rel += real;
        return first + rel;
    }
};

}  // namespace

// The point is in device pixels and mode chooses the tests. They run from the smallest target to
// the largest: stroke handle, nodes, spans, fill, mapped artwork. A handle or node hit ends the
// search. The early returns before the bounds test is passed leave out untouched.
std::uint32_t PathComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode,
                                PathHit* out) {
    using namespace hitmode;
    if (segmentCount_ <= 0 || mode == 0 || !view) return 0;
    if ((mode & kSelectedOnly) && IsSelected() == 0) return 0;
    if (!HasGeometry()) return 0;
    MapDefn* mapping = attr.StrokeMapping();
    std::int32_t slack = (mode & kWideTolerance) ? kWideBoundsSlack : kNarrowBoundsSlack;
    // The stroke handle can lie outside the path, so the quick rejection must leave room for it: 1
    // + 11 = 12 pixels, or 14 with the wide tolerance.
    if (mapping && (mode & kHandleTests)) slack += kStrokeHandleBoundsSlack;
    const DeviceRect box = GetDeviceBounds(view);
    // A view may flip an axis, so the sides are sorted before they are compared.
    const std::int64_t left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const std::int64_t top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    if (x < left - slack || x > right + slack || y < top - slack || y > bottom + slack) return 0;

    PathHit hit;
    std::uint32_t result = 0;
    // Some tests set bits that were not asked for, so the result is masked here. The hit is
    // written even after a miss, when it may hold only its initial values.
    const auto finish = [&] {
        if (out) *out = hit;
        return result & mode;
    };

    if (mapping && (mode & kHandleTests)) {
        FloatPoint onPage;
        const DevicePoint h = StrokeHandleDevicePoint(view, onPage);
        if (Distance1(x, h.x) <= kStrokeHandleReach && Distance1(y, h.y) <= kStrokeHandleReach) {
            hit.node = PathHit::kStrokeHandleNode;
            hit.t = 0.0;
            // The position reported is that of the handle, not of the click. It is clamped because
            // device points are converted from 16-bit coordinates.
            const FloatPoint p = DeviceToDocument(*view, DevicePoint16{ClampTo16(h.x), ClampTo16(h.y)});
            hit.x = p.x;
            hit.y = p.y;
            result = mode & kHandleTests;
            return finish();
        }
    }

    std::vector<SegmentNodes> segments;
    ForEachSegment(segmentCount_, segmentCounts_.Data(), nodeCount_, [&](std::int32_t, SegmentSpan span) {
        segments.push_back(SegmentNodes{span.start, span.start + span.count});
    });
    const auto tagged = [&](std::int32_t i) { return (nodes_[i].flags & PathPoint::kTagged) != 0; };
    const auto recordNode = [&](std::int32_t segment, std::int32_t start, std::int32_t end, std::int32_t node) {
        hit.segment = segment;
        hit.startNode = start;
        hit.endNode = end;
        hit.node = node;
        hit.t = 0.0;
        const FloatPoint p = TransformPoint(transform, FloatPoint{nodes_[node].x, nodes_[node].y});
        hit.x = p.x;
        hit.y = p.y;
        SetCurrentViewAndObject(*view, transform, true);
    };

    if (mode & kNodeTests) {
        SetCurrentViewAndObject(*view, transform, true);
        const bool selected = IsSelected() != 0;
        // Control points wait for the second pass, so an anchor wins over a control point lying on
        // top of it. The second pass also tries the anchors of a selected path again, with the
        // wider reach.
        for (int pass = 0; pass < 2 && result == 0; ++pass) {
            const std::int64_t reach = pass == 0 ? kFirstPassReach : kSecondPassReach;
            for (std::size_t si = 0; si < segments.size() && result == 0; ++si) {
                const SegmentNodes seg = segments[si];
                const auto segment = static_cast<std::int32_t>(si);
                // Both Cyclic and the look at the last real node, end - 2, need a real node beside
                // the closing one.
                if (seg.end - seg.first < 2) continue;
                const auto deviceOf = [&](std::int32_t i) {
                    return CurrentToDevice(FloatPoint{nodes_[i].x, nodes_[i].y});
                };
                // The ends of an open segment; an arc's start and end nodes,
                // which are the only nodes an arc has for the tools.
                PathHit arcEnd;
                const bool arc = si == 0 && comptype::IsArc(TypeCode()) && GetEndNode(0, arcEnd);
                bool endHit = false;
                if (arc || nodes_[seg.end - 2].Type() == pointtype::kOpenEnd) {
                    for (const std::int32_t i : {seg.first, arc ? arcEnd.node : seg.end - 2}) {
                        if (!Near(deviceOf(i), x, y, kEndNodeReach)) continue;
                        recordNode(segment, i, i, i);
                        result |= mode & kNodeTests;
                        endHit = true;
                        break;
                    }
                }
                // An arc stops here even without a hit, so its middle node is not offered.
                if (endHit || arc) continue;
                for (std::int32_t i = seg.first; i <= seg.end - 2; ++i) {
                    const std::uint8_t type = nodes_[i].Type();
                    const bool control = type == pointtype::kControl1 || type == pointtype::kControl2;
                    if (pass == 0 && control) continue;
                    if (pass == 1 && !control && !selected) continue;
                    if (control) {
                        // A control point shows (and can be grabbed) beside one
                        // tagged anchor of its span.
                        const std::int32_t before = seg.Cyclic(type == pointtype::kControl1 ? i - 1 : i - 2);
                        const std::int32_t after = seg.Cyclic(type == pointtype::kControl1 ? i + 2 : i + 1);
                        // In a segment of four nodes, one anchor, two controls and the closing
                        // node, the curve returns to its own anchor. For the control at 1 both
                        // before and after are node 0, so the two tags cannot differ and the tag
                        // itself decides.
                        const bool shown = tagged(before) != tagged(after) || (seg.end - seg.first == 4 && tagged(before));
                        if (!shown) continue;
                    }
                    if (!Near(deviceOf(i), x, y, reach)) continue;
                    if (type == pointtype::kControl1) {
                        recordNode(segment, seg.Cyclic(i - 1), seg.Cyclic(i + 2), i);
                        result |= kControl;
                    } else if (type == pointtype::kControl2) {
                        recordNode(segment, seg.Cyclic(i - 2), seg.Cyclic(i + 1), i);
                        result |= kControl;
                    } else if (type == pointtype::kArcSecond) {
                        recordNode(segment, seg.Cyclic(i - 1), seg.Cyclic(i + 1), i);
                        result |= kControl;
                    } else {
                        recordNode(segment, i, i, i);
                        // An anchor also answers requests for a span or the fill, because a click
                        // on a node is a click on the path.
                        result |= mode & (kAllButHandles | kAnchors | kFirstSpan | kSpansAndFill);
                    }
                    break;
                }
            }
        }
    }
    if (result != 0 || (mode & ~kNodeAndHandleBits) == 0) return finish();

    DeviceFlatPath flat;
    // Flattened once for both the span and the fill test. Device points already include the view
    // and the transform, so the click is compared with them directly.
    if (mode & (kSpanTests | kSpansAndFill)) {
        flat = FlattenPathToDevice(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), 0, *view,
                                   transform, nullptr);
        if (flat.count <= 0) return finish();
    }
    if (mode & kSpanTests) {
        std::int32_t ps = 0;
        // Only kFirstSpan ends this loop. Without that bit in mode the later segments are still
        // tested, and a hit on one of them replaces the earlier one.
        for (std::size_t si = 0; si < segments.size() && !(result & kFirstSpan); ++si) {
            const SegmentNodes seg = segments[si];
            const std::int32_t pe = std::min(ps + flat.segmentCounts[si], flat.count);
            // While the flat points are walked, pieceFirst is the node where the current piece
            // starts, pieceSpan the nodes it takes up, and k the flat span within it.
            std::int32_t pieceFirst = seg.first, pieceSpan = 0, k = 0;
            std::uint8_t pieceType = pointtype::kLine;
            bool started = false;
            for (std::int32_t j = ps; j < pe; ++j) {
                const std::uint8_t ft = flat.flags[j] & PathPoint::kTypeMask;
                // Points inside a flattened curve carry kLine2. Any other type starts a new piece,
                // which moves pieceFirst on by the nodes of the piece before: three for a Bezier
                // curve, two for an arc, one otherwise.
                if (ft != pointtype::kLine2) {
                    if (started) pieceFirst += pieceSpan;
                    started = true;
                    pieceType = ft;
                    pieceSpan = pointtype::IsBezierStart(ft) ? 3 : ft == pointtype::kArcStart ? 2 : 1;
                    k = 0;
                } else {
                    ++k;
                }
                // An open end, a closing point and the last point of a segment begin no span.
                if (ft == pointtype::kOpenEnd || ft == pointtype::kClosing || j + 1 >= pe) continue;
                const DevicePoint a = flat.points[j], b = flat.points[j + 1];
                const std::int64_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
                const bool atStart = Distance1(x, ax) < kSpanEndReach && Distance1(y, ay) < kSpanEndReach;
                // A click near the start counts for this span only if the end is not closer in x
                // or in y.
                bool onSpan = atStart && !(Distance1(x, bx) < Distance1(x, ax) || Distance1(y, by) < Distance1(y, ay));
                if (!onSpan) {
                    const std::int64_t minX = std::min(ax, bx) - 1, maxX = std::max(ax, bx) + 1;
                    const std::int64_t minY = std::min(ay, by) - 1, maxY = std::max(ay, by) + 1;
                    if (x >= minX && x <= maxX && y >= minY && y <= maxY) {
                        const std::int64_t cross = (y - ay) * (ax - bx) + (by - ay) * (x - ax);
                        // The cross product is the distance from the line times the span's length,
                        // so no root is needed. For (0,0) to (100,0) the limit is 102 + 2 = 104,
                        // and a click one pixel off gives 100, a hit.
                        onSpan = (cross < 0 ? -cross : cross) <= (maxX - minX) + (maxY - minY);
                    }
                }
                if (!onSpan) continue;
                double u;
                if (atStart) {
                    u = 0.0;
                } else if (Distance1(x, bx) < kSpanEndReach && Distance1(y, by) < kSpanEndReach) {
                    u = 1.0;
                } else {
                    // The two distances divide the span, which puts u between 0 and 1 even when
                    // the click lies a little off the line.
                    const double d0 = std::hypot(double(x - ax), double(y - ay));
                    const double d1 = std::hypot(double(x - bx), double(y - by));
                    u = d0 + d1 > 0.0 ? d0 / (d0 + d1) : 0.0;
                }
                std::int32_t inner = 0;
                // Counts the flat spans still to come in this piece. With four spans in all, a
                // click halfway along the third has k = 2, u = 0.5 and inner = 1, so t is 2.5 / 4
                // = 0.625.
                for (std::int32_t m = j + 1; m < pe && (flat.flags[m] & PathPoint::kTypeMask) == pointtype::kLine2; ++m)
                    ++inner;
                const double t = (k + u) / (k + 1 + inner);
                // Node indexes stay inside the segment whatever the types say.
                const std::int32_t start = seg.Cyclic(pieceFirst);
                hit.segment = static_cast<std::int32_t>(si);
                hit.startNode = start;
                hit.endNode = seg.Cyclic(start + pieceSpan);
                hit.t = t;
                FloatPoint p;
                if ((pieceType == pointtype::kLine || pieceType == pointtype::kOpenEnd ||
                     pieceType == pointtype::kLine3) && start + 1 <= seg.end - 1) {
                    // The index is not wrapped here: the closing node may serve as the far end of
                    // the last piece.
                    const PathPoint &n0 = nodes_[start], &n1 = nodes_[start + 1];
                    p = TransformPoint(transform, FloatPoint{static_cast<float>(n0.x + t * (n1.x - n0.x)),
                                                             static_cast<float>(n0.y + t * (n1.y - n0.y))});
                } else if (pointtype::IsBezierStart(pieceType) && start + 3 <= seg.end - 1) {
                    FloatPoint four[4];
                    for (int c = 0; c < 4; ++c) four[c] = FloatPoint{nodes_[start + c].x, nodes_[start + c].y};
                    p = TransformPoint(transform, bezierpoint(four, t));
                } else {
                    // Along the chord hit (its own u), which the click lies on.
                    const FloatPoint da = DeviceToDocument(*view, DevicePoint16{ClampTo16(ax), ClampTo16(ay)});
                    const FloatPoint db = DeviceToDocument(*view, DevicePoint16{ClampTo16(bx), ClampTo16(by)});
                    p = FloatPoint{static_cast<float>(da.x + u * (db.x - da.x)),
                                   static_cast<float>(da.y + u * (db.y - da.y))};
                }
                hit.x = p.x;
                hit.y = p.y;
                // For a curve or an arc the node is one of those after its start, for a line the
                // nearer end. At exactly 0.5 the earlier one is taken.
                if (pieceSpan >= 2)
                    hit.node = seg.Cyclic(t > 0.5 ? start + 2 : start + 1);
                else
                    hit.node = seg.Cyclic(t > 0.5 ? start + 1 : start);
                result |= mode & (kSpansAndFill | kFirstSpan);
                break;
            }
            ps += flat.segmentCounts[si];
        }
    }
    // The fill is tried only when no span has already answered for it.
    if (!(result & kSpansAndFill) && (mode & kSpansAndFill) && attr.IsFilled()) {
        const bool evenOdd = (attr.flags & GraphAttr::kEvenOdd) != 0;
        std::int32_t crossings = 0, ps = 0;
        for (std::size_t si = 0; si < segments.size(); ++si) {
            const std::int32_t pe = std::min(ps + flat.segmentCounts[si], flat.count);
            for (std::int32_t j = ps; j + 1 < pe; ++j) {
                const DevicePoint a = flat.points[j], b = flat.points[j + 1];
                // Device coordinates are integers, so the crossing test is done in 64-bit integers
                // without rounding.
                CountCrossing<std::int64_t>(std::int64_t{a.x} - x, std::int64_t{a.y} - y, std::int64_t{b.x} - x,
                                            std::int64_t{b.y} - y, evenOdd, crossings);
            }
            ps += flat.segmentCounts[si];
        }
        // Only the bit is set, since a click inside the fill belongs to no particular node or
        // span.
        if (evenOdd ? (crossings & 1) != 0 : crossings != 0) result |= kSpansAndFill;
    }
    MapDefn* raw = attr.RawMapping();
    if ((mode & kResultTests) && !(result & kResultTests) && raw && raw->cachedResult) {
        for (GraphComp* c = raw->cachedResult; c; c = c->next) {
            std::uint32_t answer = 0;
            // The artwork is tested under this path's transform and gets no hit record, so the
            // caller learns that it was struck but not where in it.
            UnderTransform(*c, transform, [&] { answer = c->HitTest(view, x, y, mode & kResultTests, nullptr); });
            if (answer) {
                result |= mode & kResultTests;
                break;
            }
        }
    }
    return finish();
}
