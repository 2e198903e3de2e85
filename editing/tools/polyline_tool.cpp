/*
 * Builds a path click by click, in three kinds: lines with arcs, a B-spline with optional corners,
 * and a smooth curve. Press starts the node list, Drag moves endPoint, PressAgain appends nodes,
 * and Release turns the list into one path for AddJoinedPath. Feedback is drawn in exclusive-or,
 * so a picture is removed by drawing it again; whatever shapes it (nodes, their flags, endPoint,
 * pressPoint, closeCandidate) may change only between an erasing draw and a fresh one. A
 * clickState of 0 means that no shape is under way. With a pressObject the shape ends at that
 * path's open end instead of at node 0.
 */
#include "editing/tools/polyline_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

#include "core/saturate.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "editing/core/ed_state.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/feedback.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

constexpr std::uint32_t kPolylineHitMask = 160;
// Node 0 closes the shape within 3 pixels.
constexpr std::int64_t kPolylineCloseReach = 4;
// A press-drag-release longer than this makes an arc.
constexpr double kArcThreshold = 2.0;
constexpr double kArcLimit = 3000.0;
constexpr double kFlatness = 0.5;


// Reflects q through p: p = (10, 0) and q = (30, 0) give (-10, 0). A uniform B-spline span starts
// at (P0 + 4 P1 + P2) / 6, so with P0 the mirror of P2 through P1 it starts exactly at P1.
FloatPoint Mirror(FloatPoint p, FloatPoint q) { return FloatPoint{2 * p.x - q.x, 2 * p.y - q.y}; }

xBrush* PolylineHollowBrush() { return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord; }

// The feedback's drawing set-up: exclusive-or with a pen and the hollow
// brush, whatever the caller's mode; everything back at the end.
class XorScope {
public:
    explicit XorScope(xPen* pen) {
        PushPen(pen);
        PushBrush(PolylineHollowBrush());
        old_ = xSetRasterMode(R2_XORPEN);
    }
    ~XorScope() {
        xSetRasterMode(old_);
        PopBrush();
        PopPen();
    }
    // A copy would run the destructor a second time and pop a pen and brush that it never pushed.
    XorScope(const XorScope&) = delete;
    XorScope& operator=(const XorScope&) = delete;

private:
    int old_ = 0;
};

// One B-spline span: four control points, and whether the moving end point
// is one of them (or one of a mirror point's two).
struct Span {
    FloatPoint p[4];
    bool moving = false;
};

// The spans of the control sequence: runs split at corners, each padded
// with mirror points beyond its ends so that the curve reaches them.
// Index `moving` (the end point) marks the spans that use it.
std::vector<Span> SplineSpans(const std::vector<FloatPoint>& points, const std::vector<bool>& corner,
                              std::size_t moving) {
    std::vector<Span> spans;
    const std::size_t n = points.size();
    // A run of k points yields k - 1 spans. Five points without corners, the last one moving, give
    // four spans, of which the last two are marked: one uses point 4 directly, the other also
    // through the mirror point. Neighbouring runs share their corner point, and fewer than two
    // points give no spans.
    std::size_t start = 0;
    while (start + 1 < n) {
        std::size_t end = start + 1;
        while (end + 1 < n && !corner[end]) ++end;
        // The run start..end padded: (point, lowest and highest index used).
        struct Padded {
            FloatPoint p;
            std::size_t a, b;
        };
        std::vector<Padded> run;
        run.push_back({Mirror(points[start], points[start + 1]), start, start + 1});
        for (std::size_t i = start; i <= end; ++i) run.push_back({points[i], i, i});
        run.push_back({Mirror(points[end], points[end - 1]), end - 1, end});
        for (std::size_t j = 0; j + 3 < run.size(); ++j) {
            Span s;
            for (int m = 0; m < 4; ++m) {
                s.p[m] = run[j + m].p;
                if (run[j + m].a == moving || run[j + m].b == moving) s.moving = true;
            }
            spans.push_back(s);
        }
        start = end;
    }
    return spans;
}

// The spans of the closed ring of nodes. Without a corner the ring runs
// round uniformly; with one it is an open run from the first corner round
// to that corner again, split at the others, so the curve reaches every
// corner as the finished path will.
std::vector<Span> ClosedSplineSpans(const std::vector<PathPoint>& ring) {
    // Without corners, n nodes give n spans with wrapped indices: for three nodes, span 1 uses
    // nodes 1, 2, 0, 1. With four nodes and the first corner at index 2, the open run is 2, 3, 0,
    // 1, 2, which gives four spans that start and end at the corner.
    const std::size_t n = ring.size();
    std::size_t first = n;
    for (std::size_t i = 0; i < n && first == n; ++i)
        if (ring[i].flags == PolylineTool::kCornerNode) first = i;
    if (first == n) {
        std::vector<Span> spans;
        for (std::size_t i = 0; i < n; ++i) {
            Span s;
            for (std::size_t m = 0; m < 4; ++m) s.p[m] = NodePoint(ring[(i + m) % n]);
            spans.push_back(s);
        }
        return spans;
    }
    std::vector<FloatPoint> points;
    std::vector<bool> corner;
    for (std::size_t k = 0; k <= n; ++k) {
        const PathPoint& p = ring[(first + k) % n];
        points.push_back(NodePoint(p));
        corner.push_back(p.flags == PolylineTool::kCornerNode);
    }
    // No point of the ring is the moving one.
    return SplineSpans(points, corner, n + 1);
}

}  // namespace

PolylineTool::PolylineTool(const char* toolName, int toolKind) : Tool(toolName), kind(toolKind) {
    const std::int16_t base = toolKind == kPolylineKind ? 1150 : 1155;
    for (std::int16_t& id : cursorTable) id = base;
    cursorTable[5] = static_cast<std::int16_t>(base + 1);
    cursorTable[9] = static_cast<std::int16_t>(base + 1);
    // Slot 10 is the cursor that Locate and Drag show when a click at the pointer would end the
    // shape.
    cursorTable[10] = static_cast<std::int16_t>(base + 2);
    plainCursor = base;
    cursor = base;
    hitMask = kPolylineHitMask;
    snapBeforeDrag = 1;
    createsObjects = 1;
}

// The global editing view comes before the tool's own one. Mapping, hit tests and drawing all ask
// here, so that they agree on one scale and origin; the result can be null and is tested by the
// callers that need a view.
TEditingView* PolylineTool::MappingView() const { return gEditingView ? gEditingView : view; }

DevicePoint PolylineTool::ToDevice(FloatPoint p) const {
    const TEditingView* v = MappingView();
    return v ? DocumentToDevice(*v, p) : DevicePoint{};
}

bool PolylineTool::NearFirst(FloatPoint p) const {
    if (nodes.empty()) return false;
    const DevicePoint a = ToDevice(p), b = ToDevice(NodePoint(nodes.front()));
    return std::abs(std::int64_t{a.x} - b.x) < kPolylineCloseReach && std::abs(std::int64_t{a.y} - b.y) < kPolylineCloseReach;
}

// The distance is measured after scaling, on each axis by itself. A move of 1.5 in the document
// counts as 3 at a scale of 2 and makes an arc; at a scale of 1 it counts as 1.5 and does not.
bool PolylineTool::BeyondPress(FloatPoint p) const {
    const TEditingView* v = MappingView();
    const double scale = v ? v->xScale : 1.0;
    return std::abs((p.x - pressPoint.x) * scale) > kArcThreshold || std::abs((p.y - pressPoint.y) * scale) > kArcThreshold;
}

// With a start path only its open end closes the shape, and that end goes into end. Otherwise node
// 0 does, once there are two nodes, and end is left untouched, so callers may read it only when
// pressObject is set.
bool PolylineTool::ClosesAt(std::int32_t x, std::int32_t y, FloatPoint* end) const {
    TEditingView* v = MappingView();
    if (!v || nodes.empty()) return false;
    if (pressObject) {
        FloatPoint out;
        if (pressObject->HitOpenEnd(v, ClampTo16(x), ClampTo16(y), out) == 0) return false;
        if (end) *end = out;
        return true;
    }
    const DevicePoint first = ToDevice(NodePoint(nodes.front()));
    return nodes.size() >= 2 && std::abs(std::int64_t{x} - first.x) < kPolylineCloseReach &&
           std::abs(std::int64_t{y} - first.y) < kPolylineCloseReach;
}

// Room is made before the push, in steps of kNodeStep, so the push itself cannot fail. On false
// the list is as it was.
bool PolylineTool::Append(FloatPoint p, std::uint8_t flag) {
    try {
        if (nodes.size() == nodes.capacity()) nodes.reserve(nodes.size() + kNodeStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    nodes.push_back(PathPoint{p.x, p.y, flag});
    return true;
}

int PolylineTool::Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) {
    if (ToolBlocked(this)) {
        ShowCursor(kBlockedCursor);
        return 0;
    }
    if (active != 0) {
        FloatPoint end;
        const bool hasEnd = pressObject != nullptr;
        if (ClosesAt(*x, *y, &end)) {
            // The start path's end is the end object of the hand-over,
            // which joins the path onto itself there.
            if (hasEnd) {
                std::int32_t lx = *x, ly = *y;
                // The base lookup runs on copies, which leaves the caller's x and y alone.
                // documentPoint is set after it, so that the path's exact end has the last word.
                Tool::Locate(&lx, &ly, false);
                documentPoint = end;
            }
            ShowCursor(cursorTable[10]);
            return 10;
        }
    }
    return Tool::Locate(x, y, allowAlternate);
}

// The first segment is held to fixed angles from node 0. Later ones are held by their turn from
// the segment before, which is why a reference point behind the last node is needed.
FloatPoint PolylineTool::ConstrainPoint(FloatPoint p) {
    if (nodes.empty()) return p;
    FloatPoint out = p;
    const FloatPoint last = NodePoint(nodes.back());
    if (nodes.size() == 1) {
        ConstrainToAngle(&out, last, last, p, 0);
        return out;
    }
    FloatPoint reference = NodePoint(nodes[nodes.size() - 2]);
    if (nodes.size() >= 3 && nodes[nodes.size() - 2].flags == kArcDirection) {
        // The arc's end tangent, reversed.
        const FloatPoint start = NodePoint(nodes[nodes.size() - 3]);
        const FloatPoint direction = NodePoint(nodes[nodes.size() - 2]);
        // An arc leaves and meets its chord at equal angles, so its end tangent is twice the
        // chord's angle less the start angle; pi turns it back. For start (0, 0), direction (0,
        // 50) and last (100, 0), the chord is at 0 and the start at 90 degrees, so theta is 90
        // degrees and the reference is (100, 100).
        const double theta = 2 * std::atan2(last.y - start.y, last.x - start.x) -
                             std::atan2(direction.y - start.y, direction.x - start.x) + std::numbers::pi;
        reference = FloatPoint{static_cast<float>(last.x + 100 * std::cos(theta)),
                               static_cast<float>(last.y + 100 * std::sin(theta))};
    }
    ConstrainTurnAngle(last, reference, p, &out, 0);
    return out;
}


bool PolylineTool::AltHeld() const { return (GetToolModifiers() & kAltFlag) != 0; }
bool PolylineTool::ShiftHeld() const { return (GetToolModifiers() & kShiftFlag) != 0; }
// Three nodes are needed for a closed curve to be shown. The stored closeCandidate is used, not
// the keys as they are now, so an erasing draw makes the same choice as the draw before it.
bool PolylineTool::Closing() const { return closeCandidate && nodes.size() >= 3 && !pressObject; }

// The flag of from decides the shape: only kArcStart uses direction, the point the arc heads for
// as it leaves. An arc that comes back with two points or fewer is drawn as a straight line.
void PolylineTool::DrawSegment(const PathPoint& from, FloatPoint direction, FloatPoint to, bool marker) {
    HDC dc = gCurrentPort.deviceContext;
    if (from.flags == kArcStart) {
        std::int32_t n = 0;
        GeomArray<PathPoint> arc = tangentarc(NodePoint(from), direction, to, &n, true, kArcLimit);
        if (arc && n > 2) {
            if (marker) {
                const DevicePoint mark = ToDevice(direction);
                xEllipse(dc, mark.x - 2, mark.y - 2, mark.x + 3, mark.y + 3);
            }
            std::vector<POINT> points;
            points.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                const DevicePoint d = ToDevice(NodePoint(arc.Data()[i]));
                points.push_back(POINT{d.x, d.y});
            }
            xPolyline(dc, points.data(), static_cast<int>(points.size()));
            return;
        }
    }
    // A line, and an arc too flat to be one.
    const DevicePoint a = ToDevice(NodePoint(from)), b = ToDevice(to);
    xMoveTo(dc, a.x, a.y, nullptr);
    xLineTo(dc, b.x, b.y);
}

void PolylineTool::DrawRubberBand() {
    if (!MappingView() || nodes.empty()) return;
    XorScope scope(feedbackPen.get());
    // pressPoint serves as the arc's direction; it matters only while the last node is flagged
    // kArcStart.
    DrawSegment(nodes.back(), pressPoint, endPoint, true);
}

void PolylineTool::DrawFixedSpans() {
    TEditingView* v = MappingView();
    if (!v || nodes.size() < 2) return;
    std::vector<FloatPoint> points;
    std::vector<bool> corner;
    for (const PathPoint& p : nodes) {
        points.push_back(NodePoint(p));
        corner.push_back(p.flags == kCornerNode);
    }
    // The end point is added only to find out which spans depend on it. Those are left to
    // DrawSplineRubberBand, so the parts that follow the pointer can be redrawn without touching
    // the rest.
    points.push_back(endPoint);
    corner.push_back(false);
    SetCurrentView(*v);
    XorScope scope(feedbackPen.get());
    for (const Span& s : SplineSpans(points, corner, points.size() - 1))
        if (!s.moving) DrawBSplineSegment(s.p, kFlatness);
}

// Mode 1 draws the changing part of the curve and the control legs to the pointer; mode 0 adds the
// leg from the last node to node 0 while closing. DrawStep calls both, and a repeat with the same
// state takes everything off again.
void PolylineTool::DrawSplineRubberBand(int mode) {
    TEditingView* v = MappingView();
    if (!v || nodes.empty()) return;
    const bool closing = Closing();
    HDC dc = gCurrentPort.deviceContext;
    auto leg = [&](FloatPoint from, FloatPoint to) {
        const DevicePoint a = ToDevice(from), b = ToDevice(to);
        xMoveTo(dc, a.x, a.y, nullptr);
        xLineTo(dc, b.x, b.y);
    };
    SetCurrentView(*v);
    if (mode == 1) {
        if (nodes.size() == 1) {
            XorScope scope(feedbackPen.get());
            leg(NodePoint(nodes[0]), endPoint);
        } else if (!closing) {
            // Only the last three nodes reach a span that uses the end point;
            // the spans at the cut (whose padding is made up) never do.
            std::vector<FloatPoint> points;
            std::vector<bool> corner;
            const std::size_t from = nodes.size() > 3 ? nodes.size() - 3 : 0;
            for (std::size_t i = from; i < nodes.size(); ++i) {
                points.push_back(NodePoint(nodes[i]));
                corner.push_back(nodes[i].flags == kCornerNode);
            }
            points.push_back(endPoint);
            corner.push_back(false);
            XorScope scope(feedbackPen.get());
            for (const Span& s : SplineSpans(points, corner, points.size() - 1))
                if (s.moving) DrawBSplineSegment(s.p, kFlatness);
        } else {
            // The closed curve takes the open one's place: its fixed spans
            // drawn again (which takes them off), then the closed spans, the
            // last node standing in for the pointer.
            DrawFixedSpans();
            XorScope scope(feedbackPen.get());
            for (const Span& s : ClosedSplineSpans(nodes)) DrawBSplineSegment(s.p, kFlatness);
        }
    }
    XorScope light(secondPen.get());
    if (mode == 1) {
        if (nodes.size() == 1) {
            leg(NodePoint(nodes[0]), endPoint);
        } else {
            leg(NodePoint(nodes.back()), endPoint);
            if (closing) leg(endPoint, NodePoint(nodes.front()));
        }
    } else if (closing) {
        leg(NodePoint(nodes.back()), NodePoint(nodes.front()));
    }
}

void PolylineTool::DrawStep() {
    if (kind == kSplineKind) {
        DrawSplineRubberBand(1);
        DrawSplineRubberBand(0);
    } else {
        DrawRubberBand();
    }
}

void PolylineTool::DrawWhole() {
    if (nodes.empty()) return;
    DrawFixed();
    DrawStep();
}

void PolylineTool::DrawFixed() {
    if (kind == kSplineKind) {
        DrawFixedSpans();
    } else if (MappingView()) {
        XorScope scope(feedbackPen.get());
        // An arc takes up three entries. For A (arc start), B (direction), C, D, the first turn
        // draws the arc from A to C and skips B, and the next draws the line from C to D. The part
        // after the last node belongs to DrawStep.
        for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
            if (nodes[i].flags == kArcStart && i + 2 < nodes.size() && nodes[i + 1].flags == kArcDirection) {
                DrawSegment(nodes[i], NodePoint(nodes[i + 1]), NodePoint(nodes[i + 2]), false);
                ++i;
            } else if (nodes[i].flags != kArcDirection) {
                // The flag is cleared on a copy, so a start node without its direction and end
                // entries is drawn as a line and the list stays unchanged.
                PathPoint line = nodes[i];
                line.flags = kPlainNode;
                DrawSegment(line, FloatPoint{}, NodePoint(nodes[i + 1]), false);
            }
        }
    }
}

void PolylineTool::BeforeDraw(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    DrawFeedback(left, top, right, bottom);
}

void PolylineTool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (clickState == 0 || nodes.empty()) return;
    // After an erase-only tracking step the step's part is off already.
    if (erased)
        DrawFixed();
    else
        DrawWhole();
}

void PolylineTool::Press(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    TEditingView* v = MappingView();
    if (v) v->objects.SelectAll(v, false);
    nodes.clear();
    try {
        nodes.reserve(kNodeStep);
    } catch (const std::bad_alloc&) {
        return;
    }
    nodes.push_back(PathPoint{documentPoint.x, documentPoint.y, kPlainNode});
    clickState = 1;
    active = 1;
    // Both points start on node 0, so the first band has no length and the first Drag has a
    // definite picture to erase.
    endPoint = pressPoint = documentPoint;
    closeCandidate = false;
    markerShown = false;
    DrawWhole();
}

// Bit 1 of phase erases the last step and bit 2 works out and draws the new one; 3 does both. The
// erasing draw comes first because it needs the old endPoint, closeCandidate and node flag.
void PolylineTool::Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) {
    if (nodes.empty()) return;
    if (phase & 1) {
        active = 2;
        DrawStep();
    }
    if (phase & 2) {
        FloatPoint located = documentPoint;
        FloatPoint end;
        const bool closes = ClosesAt(x, y, &end);
        if (closes) {
            if (pressObject) located = end;
            ShowCursor(cursorTable[10]);
        }
        // Alt keeps the curve from being shown as closed, although the closing cursor still
        // appears.
        closeCandidate = closes && !AltHeld();
        endPoint = ShiftHeld() ? ConstrainPoint(located) : located;
        // While the button is down, the last node's flag follows the distance from the press, so
        // the band changes between line and arc as the pointer moves.
        if (kind == kPolylineKind && clickState == 10)
            nodes.back().flags = BeyondPress(endPoint) ? kArcStart : kPlainNode;
        DrawStep();
    }
}

// For the Polyline kind this runs at the press and again at the release: the press sets clickState
// to 10 and records pressPoint, the release appends the node. The other kinds append at once.
void PolylineTool::PressAgain(std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (nodes.empty()) return;
    const bool release = kind == kPolylineKind && clickState == 10;
    Drag(x, y, pressure, 3);
    const FloatPoint p = endPoint;
    bool arc = false;
    if (kind != kPolylineKind) {
        clickState = 1;
    } else if (release) {
        clickState = 9;
        arc = BeyondPress(p);
    } else {
        // The Polyline adds its point at the release.
        clickState = 10;
        pressPoint = endPoint = p;
        return;
    }
    // Erases the whole shape before the list changes; the matching draw follows once the node is
    // in.
    DrawWhole();
    std::uint8_t flag = kPlainNode;
    if (kind == kSplineKind && AltHeld()) {
        flag = kCornerNode;
    } else if (arc) {
        // An arc adds two entries. With A as last node, a press at B and a release beyond the
        // threshold at C, the list ends A (arc start), B (direction), C. If B cannot be added, A
        // goes back to a plain node and the segment becomes a line.
        nodes.back().flags = kArcStart;
        if (!Append(pressPoint, kArcDirection)) nodes.back().flags = kPlainNode;
    } else if (kind == kPolylineKind) {
        nodes.back().flags = kPlainNode;
    }
    Append(p, flag);
    pressPoint = endPoint = p;
    DrawWhole();
    // A click on the start path's open end, or on node 0, ends the shape.
    FloatPoint end;
    if (pressObject ? ClosesAt(x, y, &end) : nodes.size() >= 2 && NearFirst(p)) {
        // The last node is moved exactly onto the end it was clicked near, within an erase and
        // redraw. endPoint follows it because Release tests that point to tell whether the shape
        // is closed, and erases the picture drawn here.
        DrawWhole();
        if (pressObject)
            nodes.back() = PathPoint{end.x, end.y, nodes.back().flags};
        else
            nodes.back() = PathPoint{nodes.front().x, nodes.front().y, nodes.back().flags};
        endPoint = NodePoint(nodes.back());
        DrawWhole();
        Release(x, y, pressure);
        clickState = 0;
        active = 0;
    }
}

// The removed node becomes the end of the rubber band again. After an arc its direction entry goes
// too: A (arc start), B (direction), C becomes a plain A, with pressPoint at B and endPoint at C.
// When no node is left the picture has already been erased, so nothing is drawn.
void PolylineTool::RemoveLastPoint(std::int32_t, std::int32_t, int) {
    if (nodes.empty()) return;
    DrawWhole();
    endPoint = NodePoint(nodes.back());
    nodes.pop_back();
    if (!nodes.empty() && nodes.back().flags == kArcDirection) {
        pressPoint = NodePoint(nodes.back());
        nodes.pop_back();
        if (!nodes.empty()) nodes.back().flags = kPlainNode;
    }
    closeCandidate = false;
    if (nodes.empty()) {
        // The polyline is abandoned.
        nodes = {};
        clickState = 0;
        active = 0;
        return;
    }
    DrawWhole();
}

// Returns 1 only for a key it has used, and only while a shape is under way. Enter ends the shape
// by the same route as a mouse-up; Backspace and Delete take back the last point.
int PolylineTool::KeyDown(std::int32_t key, std::int32_t, std::int32_t x, std::int32_t y) {
    Locate(&x, &y, true);
    if (clickState == 0) return 0;
    if (key != kBackspaceKey && key != kDeleteKey && key != kEnterKey) return 0;
    // Keys come without the view's port: the feedback is drawn in it.
    TEditingView* v = MappingView();
    if (v) PushEditingViewPort(v);
    if (key == kEnterKey)
        ToolMouseUp(this, x, y, 0);
    else
        RemoveLastPoint(x, y, 0);
    if (v) ReleaseViewPort(nullptr);
    return 1;
}

// A shape under way is ended as if the mouse were released at its last node, not dropped. That
// happens before the base deactivation, while the state it needs is still in place.
void PolylineTool::Deactivate() {
    if (clickState != 0 && !nodes.empty()) {
        TEditingView* v = MappingView();
        const DevicePoint last = ToDevice(NodePoint(nodes.back()));
        if (v) PushEditingViewPort(v);
        ToolMouseUp(this, last.x, last.y, 0);
        if (v) ReleaseViewPort(nullptr);
    }
    nodes = {};
    clickState = 0;
    active = 0;
    Tool::Deactivate();
}

void PolylineTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    if (nodes.empty()) return;
    DrawWhole();
    if (kind == kSplineKind && AltHeld()) nodes.front().flags = kCornerNode;
    const bool closed = !pressObject && NearFirst(endPoint);
    // The node that closed the shape doubles node 0 and is dropped: A, B, C, A becomes A, B, C,
    // marked as closed. After an arc it stays, because the arc's direction entry needs an end node
    // behind it.
    if (closed && nodes.size() >= 2 && nodes[nodes.size() - 2].flags != kArcDirection) nodes.pop_back();
    std::vector<PathPoint> taken;
    // Emptying the member list first means that a feedback draw during the creation of the path
    // finds no nodes and draws nothing.
    taken.swap(nodes);
    closeCandidate = false;
    // One node, or two of which the second closed onto the first: nothing.
    if (taken.size() < 2 || (closed && taken.size() == 2)) return;
    TEditingView* v = MappingView();
    if (!v) return;
    // The path is added in copy mode, whatever mode the caller left. The returns above come before
    // this change and so need no restoring.
    const int oldMode = xSetRasterMode(R2_COPYPEN);
    EdState* state = edState ? edState : gEdState;
    GraphAttr attributes = state ? state->currentAttributes : GraphAttr();
    if (StrkDefComp* definition = attributes.StrokeDefinition()) {
        // A stroke definition brings its own width and colours, which replace the current ones,
        // and the stroke angle is reset.
        attributes.strokeWidth = definition->width;
        attributes.strokeAngle = 0;
        attributes.SetStrokeRGB(definition->attr.StrokeColorRef());
        attributes.SetFillRGB(definition->attr.FillColorRef());
    }
    v->objects.SelectAll(v, false);
    v->SetUndoAction(kind == kPolylineKind ? 63 : kind == kSplineKind ? 64 : 65);
    PathComp* path = nullptr;
    const auto count = static_cast<std::int32_t>(taken.size());
    if (kind == kSmoothKind) {
        // This kind is built from bare positions; node flags are not passed on.
        std::vector<FloatPoint> points;
        points.reserve(taken.size());
        for (const PathPoint& p : taken) points.push_back(NodePoint(p));
        path = new (std::nothrow) PathComp();
        if (path) path->InitFromPoints(PathComp::kSmoothCurve, count, points.data(), &attributes, nullptr, closed);
    } else {
        path = new (std::nothrow)
            PathComp(kind == kPolylineKind ? PathComp::kPolyline : PathComp::kSplineVertices, count, taken.data(),
                     &attributes, nullptr, closed);
    }
    // If the allocation failed nothing is added, but the raster mode is still put back.
    if (path) AddJoinedPath(path, kJoinBothEnds);
    xSetRasterMode(oldMode);
}
