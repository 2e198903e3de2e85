/*
 * Samples a drag into device points, draws a grey trail along it and, at the release, makes either
 * a fitted Bezier path or a polyline in a bitmap frame, depending on the mode. Press empties the
 * arrays and stores the first sample; Drag appends thinned samples and draws a segment for each.
 * Release passes them to ReleasePencil, or to ReleasePen and so MakePath, and then empties
 * everything. An empty samples array means no stroke is running, which Drag and Release both test.
 * A pressures array started at the press means pressure is recorded, one value per sample.
 */
#include "editing/tools/freehand_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "core/saturate.h"
#include "drawing/geom/arc_length.h"
#include "drawing/geom/curve_fit.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/doc_info.h"
#include "editing/seams.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"

PencilFrameHook gPencilFrameHook = nullptr;

namespace {

// Hit-test the parts that take a command (32) and open path ends (128).
constexpr std::uint32_t kFreehandHitMask = 160;
constexpr int kFreehandAction = 62;
// A sample is kept this many pixels or more from the last one.
constexpr std::int32_t kThinning = 4;
// The stroke closes within 5 pixels of its first sample.
constexpr std::int32_t kCloseReach = 6;
constexpr COLORREF kLightGrey = 0xC0C0C0;
// A fit needs an anchor, two controls and an anchor.
constexpr std::int32_t kLeastFit = 4;
// Radii beyond this are drawn at it: the trail stays a sane polygon.
constexpr double kMostRadius = 1 << 14;

// NaN becomes 0 and the rest is cut to one thousand million either way before the cast, since
// casting a double outside the integer's range is undefined. The fraction is dropped towards zero.
std::int32_t ClampInt(double v) {
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}

// The shared grey pen when the drawing resources have one, else the tool's own second pen.
xPen* LightGreyPen(Tool& tool) {
    if (gDrawingResources && gDrawingResources->lightGreyPen) return gDrawingResources->lightGreyPen;
    return tool.secondPen.get();
}

xBrush* HollowBrush() { return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord; }

xPen* NullPen() {
    if (gDrawingResources && gDrawingResources->nullPen) return gDrawingResources->nullPen;
    return gPortResources.nullPen;
}

// Fills the band between a and b, reaching ra and rb to both sides along the unit vector (ux, uy).
// From (0, 0) to (10, 0) with both radii 2 and the vector (0, 1), the corners are (0, 2), (10, 2),
// (10, -2) and (0, -2).
void FillQuad(DevicePoint a, DevicePoint b, double ra, double rb, double ux, double uy) {
    const POINT quad[4] = {
        {ClampInt(a.x + ra * ux), ClampInt(a.y + ra * uy)},
        {ClampInt(b.x + rb * ux), ClampInt(b.y + rb * uy)},
        {ClampInt(b.x - rb * ux), ClampInt(b.y - rb * uy)},
        {ClampInt(a.x - ra * ux), ClampInt(a.y - ra * uy)},
    };
    xPolygon(gCurrentPort.deviceContext, quad, 4);
}

// The stroke colour the Pencil draws with: light grey stands in for black.
COLORREF PencilColour(const GraphAttr* attributes) {
    // Missing attributes count as black, so they give light grey too.
    const std::uint32_t ref = attributes ? attributes->StrokeColorRef() : 0;
    return ref == 0 ? kLightGrey : static_cast<COLORREF>(ref);
}

}  // namespace

FreehandTool::FreehandTool(const char* toolName, int kind, int toolMode)
    : Tool(toolName), mode(toolMode), pathKind(kind) {
    // The fill comes first; the three entries set after it would otherwise be lost.
    for (std::int16_t& id : cursorTable) id = kCursor;
    cursorTable[5] = kOpenEndCursor;
    cursorTable[9] = kOpenEndCursor;
    cursorTable[10] = kClosingCursor;
    plainCursor = kPlainCursor;
    cursor = kPlainCursor;
    hitMask = kFreehandHitMask;
    snapBeforeDrag = 1;
    createsObjects = 1;
}

FreehandTool::~FreehandTool() = default;

bool FreehandTool::WantsSnap() { return (GetToolModifiers() & kShiftFlag) != 0; }

// The tool's own editing state wins over the global one. The result is null when there is neither,
// so callers fall back to a width of 0.
const GraphAttr* FreehandTool::Attributes() const {
    EdState* state = edState ? edState : gEdState;
    return state ? &state->currentAttributes : nullptr;
}

// The horizontal scale stands for both directions; without a view a document unit counts as one
// pixel.
double FreehandTool::ViewScale() const {
    const TEditingView* v = gEditingView ? gEditingView : view;
    return v ? v->xScale : 1.0;
}

bool FreehandTool::AddSample(DevicePoint p, std::int32_t pressure) {
    try {
        // Both arrays get their room before either grows, so the appends below cannot throw and
        // leave a sample without its pressure.
        if (samples.size() == samples.capacity()) samples.reserve(samples.size() + kArrayStep);
        if (!pressures.empty() && pressures.size() == pressures.capacity())
            pressures.reserve(pressures.size() + kArrayStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    samples.push_back(p);
    if (!pressures.empty()) pressures.push_back(pressure > 0 ? pressure : kNoPressure);
    return true;
}

void FreehandTool::FreeStroke() {
    samples = {};
    pressures = {};
    documentPoints = {};
}

void FreehandTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    FreeStroke();
    const GraphAttr* attributes = Attributes();
    const double width = attributes ? attributes->strokeWidth : 0.0;
    if (mode == kPencilMode) {
        // The width is truncated, held to 1 to 10 and then scaled: 2.7 at a view scale of 1.5
        // becomes 2, then 3 pixels. A small scale can bring it to 0, hence the floor of 1 on the
        // next line.
        pencilWidth = ClampInt(std::clamp(std::trunc(width), 1.0, 10.0) * ViewScale());
        pencilWidth = std::max(pencilWidth, 1);
        pencilColour = PencilColour(attributes);
        pencilPen = std::make_unique<xPen>(PS_SOLID, pencilWidth, pencilColour, 0, 0);
    }
    try {
        samples.reserve(kArrayStep);
        // The first pressure decides for the whole stroke: AddSample records later ones only when
        // the array already holds a value. A press without pressure therefore gives a stroke
        // without a width profile.
        if (pressure > 0 && seam::OptionValue("UsePressure") != 0 && attributes && attributes->StrokeDefinition()) {
            pressures.reserve(kArrayStep);
            pressures.push_back(pressure);
        }
    } catch (const std::bad_alloc&) {
        // With samples left empty, the drags and the release that follow find no stroke to work
        // on.
        FreeStroke();
        return;
    }
    samples.push_back(DevicePoint{x, y});
    trailBounds = DeviceRect{x, y, x, y};
    closed = false;
}

void FreehandTool::Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) {
    if (!(phase & 2) || samples.empty()) return;
    const DevicePoint first = samples.front();
    // Tested before the thinning, so a move too short to be kept still updates the closing state
    // and its cursor. The differences are taken in 64 bits because two 32-bit coordinates can lie
    // too far apart for 32.
    closed = std::abs(std::int64_t{x} - first.x) < kCloseReach && std::abs(std::int64_t{y} - first.y) < kCloseReach;
    if (closed) ShowCursor(kClosingCursor);
    const DevicePoint last = samples.back();
    // The larger of the two distances counts, measured from the last kept sample: a move of (3, 3)
    // is dropped, one of (4, 0) is kept. Slow movement adds up until it reaches the limit.
    if (std::max(std::abs(std::int64_t{x} - last.x), std::abs(std::int64_t{y} - last.y)) < kThinning) return;
    const std::int32_t lastPressure = pressures.empty() ? kNoPressure : pressures.back();
    if (!AddSample(DevicePoint{x, y}, pressure)) return;
    const std::int32_t newPressure = pressures.empty() ? kNoPressure : pressures.back();
    DrawTrailSegment(x, y, newPressure, last.x, last.y, lastPressure);
}

// Draws the centre line with the grey pen, then the stroke's width over it with the grey brush and
// no outline, and widens trailBounds by both ends.
void FreehandTool::DrawTrailSegment(std::int32_t x, std::int32_t y, std::int32_t pressure, std::int32_t previousX,
                                    std::int32_t previousY, std::int32_t previousPressure) {
    HDC dc = gCurrentPort.deviceContext;
    PushPen(LightGreyPen(*this));
    PushBrush(HollowBrush());
    xMoveTo(dc, previousX, previousY, nullptr);
    xLineTo(dc, x, y);
    PopBrush();
    PopPen();
    PushPen(NullPen());
    // Either branch pushes one brush, matched by the one PopBrush at the end.
    if (gDrawingResources && gDrawingResources->lightGreyBrush)
        PushBrush(gDrawingResources->lightGreyBrush);
    else
        PushNewBrush(kLightGrey, 0, 0);

    const GraphAttr* attributes = Attributes();
    const double width = attributes ? attributes->strokeWidth : 0.0;
    const double scale = ViewScale();
    // A radius is half the width drawn: pressure 128 with width 4 at scale 2 gives 128 * 4 * 2 /
    // 256 = 4 pixels, so 8 across.
    const double r = std::min(kMostRadius, std::abs(static_cast<double>(pressure) * width * scale / 256.0));
    const double rp = std::min(kMostRadius, std::abs(static_cast<double>(previousPressure) * width * scale / 256.0));
    const double dx = static_cast<double>(x) - previousX;
    const double dy = static_cast<double>(y) - previousY;
    const double d = std::hypot(dx, dy);
    const DevicePoint now{x, y}, before{previousX, previousY};
    if (attributes && attributes->StrokeDefinition() && (attributes->flags & GraphAttr::kAbsoluteAngle)) {
        if (d > 1) {
            // The nib keeps the stroke's angle on the page; device y runs down.
            const TEditingView* v = gEditingView ? gEditingView : view;
            const std::uint16_t angle =
                static_cast<std::uint16_t>(attributes->strokeAngle + (v ? v->angle : 0));
            const SinCos sc = LookupSinCos(angle);
            FillQuad(now, before, r + 1, rp + 1, sc.cos, -sc.sin);
        }
    } else {
        // The vector is the movement turned a quarter, so the quadrilateral lies across the
        // stroke. It is left out when the samples are no farther apart than the smaller radius;
        // the limit of 2 also keeps d from being 0 in the divisions.
        if (std::min(r, rp) < d && d > 2) FillQuad(now, before, r + 1, rp + 1, -dy / d, dx / d);
        const std::int32_t ri = ClampInt(r);
        xEllipse(dc, ClampInt(static_cast<double>(x) - ri), ClampInt(static_cast<double>(y) - ri), ClampInt(static_cast<double>(x) + ri + 1),
                 ClampInt(static_cast<double>(y) + ri + 1));
    }
    // The quadrilateral reaches r + 1 past the sample, the disc r + 1.
    const std::int32_t reach = ClampInt(r) + 2;
    trailBounds.left = std::min(trailBounds.left, ClampInt(static_cast<double>(x) - reach));
    trailBounds.top = std::min(trailBounds.top, ClampInt(static_cast<double>(y) - reach));
    trailBounds.right = std::max(trailBounds.right, ClampInt(static_cast<double>(x) + reach));
    trailBounds.bottom = std::max(trailBounds.bottom, ClampInt(static_cast<double>(y) + reach));
    const std::int32_t previousReach = ClampInt(rp) + 2;
    trailBounds.left = std::min(trailBounds.left, ClampInt(static_cast<double>(previousX) - previousReach));
    trailBounds.top = std::min(trailBounds.top, ClampInt(static_cast<double>(previousY) - previousReach));
    trailBounds.right = std::max(trailBounds.right, ClampInt(static_cast<double>(previousX) + previousReach));
    trailBounds.bottom = std::max(trailBounds.bottom, ClampInt(static_cast<double>(previousY) + previousReach));
    PopBrush();
    PopPen();
}

void FreehandTool::Release(std::int32_t x, std::int32_t y, std::int32_t) {
    if (!samples.empty()) {
        if (mode == kPencilMode)
            ReleasePencil();
        else
            ReleasePen(x, y);
    }
    FreeStroke();
    pencilPen.reset();
}

void FreehandTool::ReleasePencil() {
    TEditingView* v = gEditingView ? gEditingView : view;
    const GraphAttr* attributes = Attributes();
    const double width = attributes ? attributes->strokeWidth : 0.0;
    // The frame is a port of the Pencil's own: the view's port stays.
    PushBitmapPort(kFrameWidth, kFrameHeight, 3);
    // Returns before destroyport, so a current port that is not a bitmap port is left alone.
    if (!(gCurrentPort.kind & xBmpPORT)) return;
    HDC dc = gCurrentPort.deviceContext;
    HPALETTE oldPalette = nullptr;
    if (dc && gDrawingResources && gDrawingResources->palette)
        oldPalette = SelectPalette(dc, gDrawingResources->palette, FALSE);
    // The view's scale is left out here, since the points below are in document units, one to a
    // frame pixel.
    PushNewPen(PS_SOLID, ClampInt(std::min(std::trunc(width), 10.0)), PencilColour(attributes), 0);
    const DocInfo* info = v ? v->CurrentDocInfo() : nullptr;
    std::vector<POINT> points;
    points.reserve(samples.size() + 1);
    for (const DevicePoint& s : samples) {
        const FloatPoint p = v ? DeviceToDocument(*v, DevicePoint16{ClampTo16(s.x), ClampTo16(s.y)}) : FloatPoint{};
        double fx, fy;
        if (info) {
            // Centres the page in the frame and turns y over. On a 612 by 792 page the middle,
            // (306, 396), gives 306 + 94 = 400 and 600 - (396 - 96) = 300, the middle of the
            // frame. Without document info the document's origin goes there instead.
            fx = p.x - (info->paperWidth - kFrameWidth) / 2;
            fy = kFrameHeight - (p.y - (info->paperHeight - kFrameHeight) / 2);
        } else {
            fx = p.x + 399.5;
            fy = 300.5 - p.y;
        }
        points.push_back(POINT{ClampInt(fx), ClampInt(fy)});
    }
    // A single sample is a line of no length.
    if (points.size() == 1) points.push_back(points.front());
    xPolyline(dc, points.data(), static_cast<int>(points.size()));
    PopPen();
    if (gPencilFrameHook) gPencilFrameHook(gCurrentPort);
    // Done while the frame's device context still exists, before its port is destroyed.
    if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
    destroyport();
}

void FreehandTool::ReleasePen(std::int32_t x, std::int32_t y) {
    HDC dc = gCurrentPort.deviceContext;
    PushPen(LightGreyPen(*this));
    // Drawing the centre lines again before the raster mode changes takes them off an exclusive-or
    // trail. The discs and quadrilaterals go when MakePath invalidates the trail's bounds.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        xMoveTo(dc, samples[i - 1].x, samples[i - 1].y, nullptr);
        xLineTo(dc, samples[i].x, samples[i].y);
    }
    PopPen();
    const int oldMode = xSetRasterMode(R2_COPYPEN);
    // A press without a kept move has one sample and makes no path.
    if (samples.size() > 1) {
        const DevicePoint first = samples.front();
        // Judged again from the release point, which the thinning may have kept out of samples.
        // When closed, the last sample moves onto the first so that the curve ends where it
        // starts.
        closed = std::abs(std::int64_t{x} - first.x) < kCloseReach && std::abs(std::int64_t{y} - first.y) < kCloseReach;
        if (closed) samples.back() = first;
        TEditingView* v = gEditingView ? gEditingView : view;
        documentPoints.clear();
        documentPoints.reserve(samples.size());
        for (const DevicePoint& s : samples)
            documentPoints.push_back(v ? DeviceToDocument(*v, DevicePoint16{ClampTo16(s.x), ClampTo16(s.y)})
                                       : FloatPoint{});
        MakePath();
    }
    xSetRasterMode(oldMode);
}

void FreehandTool::MakePath() {
    TEditingView* v = gEditingView ? gEditingView : view;
    if (!v || documentPoints.size() < 2) return;
    const GraphAttr* attributes = Attributes();
    v->objects.SelectAll(v, false);
    const double tightness = seam::OptionValue("TightnessofFit");
    const double scale = ViewScale();
    // The tolerance is in document units, so zooming in gives a closer fit: tightness 1 allows 1.0
    // at scale 1 and 0.5 at scale 2. A product of 0 would divide by zero and takes 2.0 instead.
    const double tolerance = scale * tightness != 0.0 ? 1.0 / (scale * tightness) : 2.0;
    FittedCurve fit = FitBezierCurve(documentPoints.data(), static_cast<std::int32_t>(documentPoints.size()),
                                     std::abs(tolerance));
    documentPoints = {};
    // The trail goes whatever the fit gave; the picture behind it is whole.
    v->InvalidateArea(trailBounds, 0, false);
    // A failed fit makes nothing and names no step.
    if (fit.count < kLeastFit) return;
    auto* path = new (std::nothrow) PathComp();
    // A closed stroke's last fitted point repeats its first and is left out: two segments have 7
    // points, of which 6 are passed, and the closed flag joins the ends.
    if (!path) return;
    path->InitFromPoints(PathComp::kBezierList, closed ? fit.count - 1 : fit.count, fit.points.Data(), attributes,
                         nullptr, closed);

    const std::int32_t n = Count();
    if (!pressures.empty() && static_cast<std::int32_t>(pressures.size()) == n) {
        const double w = attributes ? attributes->strokeWidth : 0.0;
        std::vector<FloatPoint> pairs;
        // Each value averages three samples, and neighbours share one. Since 384 is 3 * 128, three
        // full pressures give the stroke width itself. Five samples give two values, the fewest
        // that make a profile.
        for (std::int32_t i = 1; i < n - 1; i += 2) {
            const double sum = static_cast<double>(pressures[i - 1]) + pressures[i] + pressures[i + 1];
            pairs.push_back(FloatPoint{0.0f, static_cast<float>(sum * w / 384.0)});
        }
        // One value is no profile (and would sit at 0 / 0).
        if (pairs.size() >= 2) {
            const double last = static_cast<double>(pairs.size() - 1);
            // Positions run evenly from 0 to 1 by index, not by distance along the path: five
            // values sit at 0, 0.25, 0.5, 0.75 and 1.
            for (std::size_t k = 0; k < pairs.size(); ++k) pairs[k].x = static_cast<float>(k / last);
            SimplifiedPolyline kept = SimplifyPolyline(static_cast<std::int32_t>(pairs.size()), pairs.data());
            if (kept.count >= 2) {
                // The profile holds fractions of the stroke width, full pressure being 1.0, unless
                // that width is nearly 0 and cannot divide.
                const bool relative = !IsFuzzyZero(w, gFuzzy5e10);
                std::vector<WidthPair> profile(static_cast<std::size_t>(kept.count));
                for (std::int32_t k = 0; k < kept.count; ++k) {
                    const FloatPoint p = kept.points.Data()[k];
                    profile[k] = WidthPair{p.x, relative ? static_cast<float>(p.y / w) : p.y};
                }
                path->SetWidthProfile(kept.count, profile.data());
            }
        }
    }
    v->SetUndoAction(kFreehandAction);
    AddJoinedPath(path, kJoinBothEnds);
}
