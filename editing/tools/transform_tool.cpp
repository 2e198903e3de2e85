// The transform tools' common part (the centre, its mark, the cursors, the
// drag and the release) and the four simple tools: Rotate, Scale, Shear and
// Mirror. The Perspective tool is in perspective_tool.cpp.
#include "editing/tools/transform_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "editing/seams.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

constexpr double kXformDegreesPerRadian = 57.29577951308232;
// The centre mark reaches 5 pixels each way; its erase takes 12 x 12.
constexpr std::int32_t kXformMarkReach = 5;
constexpr std::int32_t kXformMarkErase = 6;
// Rotate's rays and arc.
constexpr double kXformRayLength = 200.0;
constexpr std::int32_t kXformArcRadius = 40;
// The crosses of Scale and Shear.
constexpr std::int32_t kXformCrossReach = 3;
// Shear's arrow: shaft half length, head length and half width.
constexpr double kXformShaftHalf = 16.0;
// Measured from the arrow's middle: with the tip at 16 the head runs from 8 to 16, and the side of
// 4 makes it 8 wide.
constexpr double kXformHeadBack = 8.0;
constexpr double kXformHeadSide = 4.0;
// Mirror's Shift reference lies this far right of the screen centre.
constexpr std::int32_t kXformMirrorReference = 100;
// A zero factor would leave the objects with a transform that cannot be
// inverted (hit tests and fills map back through it).
constexpr double kXformMinScale = 0.001;

// Widened to double before subtracting, then compared with a tolerance, since points mapped from
// pixels rarely match exactly.
bool XformSamePoint(FloatPoint a, FloatPoint b) {
    return IsFuzzyZero(static_cast<double>(a.x) - b.x, gFuzzy5e12) &&
           IsFuzzyZero(static_cast<double>(a.y) - b.y, gFuzzy5e12);
}

// Towards zero to whole pixels, limited to the 32-bit range (NaN gives 0).
std::int32_t XformTrunc(double v) {
    // Written as a negation so that NaN enters the branch too; there it fails v > 0 and gives 0.
    // The test must precede the cast, which is undefined for values outside the range.
    if (!(v > -2147483648.0 && v < 2147483647.0)) return v > 0 ? std::numeric_limits<std::int32_t>::max() : 0;
    return static_cast<std::int32_t>(v);
}

// Adds in 64 bits and clamps, so a sum past the limit stays at it: 2147483647 + 5 gives
// 2147483647.
std::int32_t XformAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

DevicePoint XformOffset(DevicePoint p, double dx, double dy) {
    return DevicePoint{XformAdd(p.x, XformTrunc(dx)), XformAdd(p.y, XformTrunc(dy))};
}

// The 64-bit sum cannot overflow. An odd sum is cut towards zero: 10 and 15 give 12.
DevicePoint XformMiddle(const DeviceRect& r) {
    return DevicePoint{static_cast<std::int32_t>((std::int64_t{r.left} + r.right) / 2),
                       static_cast<std::int32_t>((std::int64_t{r.top} + r.bottom) / 2)};
}

// Leaves the current position at b, from which Shear's arrow draws on.
void XformLine(DevicePoint a, DevicePoint b) {
    HDC dc = gCurrentPort.deviceContext;
    xMoveTo(dc, a.x, a.y, nullptr);
    xLineTo(dc, b.x, b.y);
}

void XformCross(DevicePoint p, std::int32_t reach) {
    XformLine(DevicePoint{p.x, XformAdd(p.y, -reach)}, DevicePoint{p.x, XformAdd(p.y, reach)});
    XformLine(DevicePoint{XformAdd(p.x, -reach), p.y}, DevicePoint{XformAdd(p.x, reach), p.y});
}

// Screen y grows downwards, so positive angles run clockwise from the right.
double XformScreenAngle(DevicePoint from, DevicePoint to) {
    return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
}

// Falls back on the tool's own pen, as when the shared drawing resources do not exist.
xPen* XformPen(xPen* preferred, const Tool& tool) { return preferred ? preferred : tool.feedbackPen.get(); }

// Each palette group used here begins with the centre's x and y, kept as doubles and narrowed to
// float.
FloatPoint XformGroupCentre(const double* group) {
    return FloatPoint{static_cast<float>(group[0]), static_cast<float>(group[1])};
}

// The exclusive-or mode for the tool's own feedback, the caller's back after.
class XformXorMode {
public:
    // Drawing the same lines a second time in this mode restores the pixels, which is how the
    // feedback is erased.
    XformXorMode() : old_(xSetRasterMode(R2_XORPEN)) {}
    ~XformXorMode() { xSetRasterMode(old_); }
    XformXorMode(const XformXorMode&) = delete;
    XformXorMode& operator=(const XformXorMode&) = delete;

private:
    int old_;
};

}  // namespace

// ---- The arc ----

void DrawArcDegrees(HDC dc, const RECT& box, int startDegrees, int sweepDegrees) {
    // Arc draws the whole ellipse when both end points are the same, so an empty sweep must not
    // reach it.
    if (sweepDegrees == 0) return;
    const double cx = (static_cast<double>(box.left) + box.right) / 2;
    const double cy = (static_cast<double>(box.top) + box.bottom) / 2;
    const double hw = (static_cast<double>(box.right) - box.left) / 2;
    const double hh = (static_cast<double>(box.bottom) - box.top) / 2;
    const auto at = [&](int degrees) {
        // Degrees run clockwise from the top. In a box from 0 to 80, 0 degrees is (40, 0) and 90
        // degrees is (80, 40).
        const double r = degrees * std::numbers::pi / 180.0;
        return POINT{XformTrunc(cx + hw * std::sin(r) + 0.5), XformTrunc(cy - hh * std::cos(r) + 0.5)};
    };
    // GDI runs counter-clockwise: from the end of the clockwise sweep back
    // to its start.
    const POINT from = at(startDegrees + sweepDegrees);
    const POINT to = at(startDegrees);
    Arc(dc, box.left, box.top, box.right, box.bottom, from.x, from.y, to.x, to.y);
}

// ---- TransformTool ----

TransformTool::TransformTool(const char* toolName) : SelectionToolBase(toolName, kSelectObjects) {
    toolMode |= kPressIsHandle;
    // Locating hit-tests nothing: the cursor is the state's.
    hitMask = 0;
    // UpdateCursor and DragHandle pick from this table by state, so both entries have to be set.
    cursorTable[kPlacingCursorIndex] = kPlacingCursor;
    cursorTable[kTransformingCursorIndex] = kTransformingCursor;
    plainCursor = kPlacingCursor;
}

TransformTool::~TransformTool() = default;

// The view's angle counts 32768 to the half turn: 16384 gives pi / 2.
double TransformTool::ViewAngle() const { return view ? view->angle * std::numbers::pi / 32768.0 : 0.0; }

FloatPoint TransformTool::PressPoint() const { return ToDocument(pressDevice); }

FloatPoint TransformTool::PointerPoint() const { return ToDocument(currentDevice); }

// For the four simple kinds the palette is the authority, so a centre changed there moves the
// mark. Other kinds use the tool's own centre or, until one is placed, the middle of the
// selection.
FloatPoint TransformTool::DocumentCentre() const {
    const TransformParams& palette = seam::TransformPaletteParams();
    switch (transformKind) {
        case TransformParams::kRotation:
            return XformGroupCentre(palette.rotation);
        case TransformParams::kShear:
            return XformGroupCentre(palette.shear);
        case TransformParams::kMirror:
            return XformGroupCentre(palette.mirror);
        case TransformParams::kScale:
            return XformGroupCentre(palette.scale);
        default:
            return centrePlaced ? centre : ToDocument(XformMiddle(selDeviceRect));
    }
}

// Works from the tool's own centre, not the palette's, and follows the middle of the selection
// until a centre is placed.
DevicePoint TransformTool::ScreenCentre() const { return centrePlaced ? ToDevice(centre) : XformMiddle(selDeviceRect); }

// Stores the centre in the tool and, for a kind with a palette group, publishes it there and
// redraws the view.
void TransformTool::SetCentre(FloatPoint point) {
    centre = point;
    placingCentre = false;
    centrePlaced = true;
    double* group = nullptr;
    switch (transformKind) {
        case TransformParams::kRotation:
            group = params.rotation;
            break;
        case TransformParams::kShear:
            group = params.shear;
            break;
        case TransformParams::kMirror:
            group = params.mirror;
            break;
        case TransformParams::kScale:
            group = params.scale;
            break;
        default:
            // Without a palette group only the tool's own fields change, and the view is not
            // invalidated here.
            return;
    }
    // The group's other values (angle, amount, factors) stay the palette's.
    TransformParams& palette = seam::TransformPaletteParams();
    params = palette;
    // group points into params, so it has to be written after the block copy above, which would
    // overwrite it. SetCurrentKind then takes just this group from params.
    group[0] = point.x;
    group[1] = point.y;
    palette.SetCurrentKind(transformKind, params);
    if (view) view->InvalidateAll();
}

void TransformTool::Press(std::int32_t pressMods, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    // Nothing of the tool's own is on the screen yet, whatever an earlier
    // gesture that did not end left.
    dragFeedbackShown_ = false;
    SelectionToolBase::Press(pressMods, x, y, pressure);
}

void TransformTool::Activate(TEditingView* newView) {
    SelectionToolBase::Activate(newView);
    if (!view) return;
    // Puts the middle of the selection into the palette as the starting centre. SetCentre also
    // marks the centre as placed, so the two flags have to be set back afterwards.
    SetCentre(ToDocument(XformMiddle(selDeviceRect)));
    noHandles = 1;
    centrePlaced = false;
    placingCentre = true;
    dragFeedbackShown_ = false;
    UpdateCursor();
    view->InvalidateAll();
}

void TransformTool::Deactivate() {
    if (view) {
        // The mark's area is worked out while the view is known to be set, before the base class
        // deactivates.
        const DevicePoint p = ToDevice(DocumentCentre());
        view->InvalidateArea(DeviceRect{XformAdd(p.x, -kXformMarkErase), XformAdd(p.y, -kXformMarkErase),
                                        XformAdd(p.x, kXformMarkErase), XformAdd(p.y, kXformMarkErase)},
                             0, false);
    }
    SelectionToolBase::Deactivate();
    // DragHandle builds this again at the first step of the next drag.
    viewRotation.Release();
    dragFeedbackShown_ = false;
}

void TransformTool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (!activated || !view) return;
    // After a zoom or scroll the summary the screen centre comes from is
    // rebuilt first.
    if (ViewChanged()) UpdateSelection(false);
    const DevicePoint p = ToDevice(DocumentCentre());
    PushPen(XformPen(gDrawingResources ? gDrawingResources->greyPen : nullptr, *this));
    // Drawn in whatever raster mode the port has, unlike the drag feedback, which sets
    // exclusive-or itself.
    XformCross(p, kXformMarkReach);
    PopPen();
}

// Shows the placing cursor while the next click is expected to set the centre, otherwise the
// transforming one.
void TransformTool::UpdateCursor() {
    cursorIndex = placingCentre ? kPlacingCursorIndex : kTransformingCursorIndex;
    plainCursor = cursorTable[cursorIndex];
    ShowCursor(plainCursor);
}

// phase is a pair of bits: 1 erases the old feedback, 2 draws the new, and 3 does both in that
// order.
void TransformTool::DragHandle(int phase) {
    cursorIndex = kTransformingCursorIndex;
    plainCursor = cursorTable[cursorIndex];
    if (cursor != plainCursor) ShowCursor(plainCursor);
    // Built once for each drag: a turn by the view's angle that leaves the centre fixed. Scale
    // uses it to measure along the screen's axes.
    if (firstDrag) {
        const FloatPoint c = DocumentCentre();
        viewRotation = TransformHandle::Translation(-c.x, -c.y);
        viewRotation.Rotate(view->angle);
        viewRotation.Translate(c.x, c.y);
    }
    SelectionToolBase::DragHandle(phase);
    // The tool's own feedback follows the outline's: erased for the previous
    // pointer, drawn for the new one, each only while it is (not) shown.
    if ((phase & 1) && dragFeedbackShown_) {
        DrawDragFeedback(true);
        dragFeedbackShown_ = false;
    }
    if ((phase & 2) && !dragFeedbackShown_) {
        DrawDragFeedback(false);
        dragFeedbackShown_ = true;
        // Exclusive-or erases only if exactly the same lines are drawn again, so the Shift state
        // they were drawn with is kept.
        constrainAtLastDraw = shiftDown != 0;
    }
}

// A drag is committed as a transform; a plain click places the centre at the press.
void TransformTool::ReleaseHandle() {
    if (dragState == 1) {
        if (dragFeedbackShown_) {
            // Comes before the transform is recomputed, while the stored drawing state still
            // matches the screen.
            DrawDragFeedback(true);
            dragFeedbackShown_ = false;
        }
        UpdateFeedbackTransform();
        // UpdateFeedbackTransform has just moved the transform last shown into previousTransform,
        // so drawing the outline with it again removes it.
        if (feedbackShown_) DrawAllFeedback(previousTransform, lastDevice);
        // An identity (a drag from the centre, factors of 1) changes nothing.
        if (!feedbackTransform.IsIdentity()) CommitTransform(undoNamed != 0, 1);
        nodeEditRecords.clear();
        // After a drag the cursor goes back to placing, whereas SetCentre in the other branch
        // moves it on to transforming.
        placingCentre = true;
    } else {
        SetCentre(ToDocument(pressDevice));
    }
    UpdateCursor();
}

// ---- Rotate ----

void RotateTool::UpdateFeedbackTransform() {
    // Saved before any return, because erasing the old outline needs the transform it was drawn
    // with.
    previousTransform.CopyFrom(feedbackTransform);
    if (!view) return;
    const FloatPoint c = XformGroupCentre(seam::TransformPaletteParams().rotation);
    const FloatPoint s = PressPoint();
    FloatPoint p = PointerPoint();
    // A point on the centre has no direction from it, so there is no angle to measure.
    if (XformSamePoint(s, c) || XformSamePoint(p, c)) {
        feedbackTransform.Release();
        return;
    }
    // The turn is the pointer's direction less the press's. With the centre at (0, 0), the press
    // at (10, 0) and the pointer at (0, 10) it is pi / 2, stored below as 90 degrees.
    double a = std::atan2(static_cast<double>(p.y) - c.y, static_cast<double>(p.x) - c.x) -
               std::atan2(static_cast<double>(s.y) - c.y, static_cast<double>(s.x) - c.x);
    if (shiftDown) a = ConstrainTurnAngle(c, s, p, &p, kConstrainSteps);
    params.rotation[0] = c.x;
    params.rotation[1] = c.y;
    params.rotation[2] = a * kXformDegreesPerRadian;
    paramKind = TransformParams::kRotation;
    SetStatusText(view->RotateText(c, a));
    if (a == 0.0) {
        feedbackTransform.Release();
        return;
    }
    // The centre is moved to the origin, the turn made and the centre moved back, so the centre
    // itself stays put.
    TransformHandle t = TransformHandle::Translation(-c.x, -c.y);
    t.RotateRadians(static_cast<float>(a));
    t.Translate(c.x, c.y);
    feedbackTransform = std::move(t);
}

void RotateTool::DrawDragFeedback(bool previous) {
    if (!view) return;
    // Not const, as the constrained case below may overwrite it.
    DevicePoint q = FeedbackPoint(previous);
    const bool shift = FeedbackShift(previous);
    const DevicePoint m = ScreenCentre();
    const DevicePoint press = pressDevice;
    // A press on the centre has no direction, so straight down stands in; a pointer on the centre
    // takes the press's ray.
    const double a0 = press == m ? std::numbers::pi / 2 : XformScreenAngle(m, press);
    double a1 = q == m ? a0 : XformScreenAngle(m, q);
    // The constrained angle is a turn relative to the press's ray, so a0 has to be added to get a
    // screen angle.
    if (shift) a1 = a0 + ConstrainTurnAngleDevice(m, press, q, &q, kConstrainSteps);
    PushPen(XformPen(gDrawingResources ? gDrawingResources->lightGreyPen : nullptr, *this));
    {
        XformXorMode xorMode;
        XformLine(m, XformOffset(m, kXformRayLength * std::cos(a0), kXformRayLength * std::sin(a0)));
        XformLine(m, XformOffset(m, kXformRayLength * std::cos(a1), kXformRayLength * std::sin(a1)));
        // The 90 moves the zero from the right, where screen angles start, to the top, where
        // DrawArcDegrees starts; the extra half rounds before the cut. A ray to the right gives
        // 90.5, so 90.
        const int d0 = XformTrunc(a0 * kXformDegreesPerRadian + 90.5);
        // The test below adds 360 because % keeps the sign. Rays at 170 and -170 degrees give 260
        // and -79; the difference -339 becomes 21, so the short arc is drawn.
        const int d1 = XformTrunc(a1 * kXformDegreesPerRadian + 90.5);
        const RECT box{XformAdd(m.x, -kXformArcRadius), XformAdd(m.y, -kXformArcRadius), XformAdd(m.x, kXformArcRadius),
                       XformAdd(m.y, kXformArcRadius)};
        // The shorter way between the rays.
        if (((d1 - d0) % 360 + 360) % 360 <= 180)
            DrawArcDegrees(gCurrentPort.deviceContext, box, d0, d1 - d0);
        else
            DrawArcDegrees(gCurrentPort.deviceContext, box, d1, d0 - d1);
    }
    PopPen();
}

// ---- Mirror ----

double MirrorTool::ScreenAxisAngle(DevicePoint point, bool shift) const {
    const DevicePoint m = ScreenCentre();
    // With Shift the angle is measured from a point level with the centre, so the snapping starts
    // from the screen's horizontal.
    if (shift) {
        DevicePoint snapped;
        return ConstrainTurnAngleDevice(m, DevicePoint{XformAdd(m.x, kXformMirrorReference), m.y}, point, &snapped,
                                        kConstrainSteps);
    }
    // Straight above, straight below and on the centre itself all give a vertical axis; atan2
    // would give 0 for the centre.
    return point.x == m.x ? std::numbers::pi / 2 : XformScreenAngle(m, point);
}

void MirrorTool::UpdateFeedbackTransform() {
    previousTransform.CopyFrom(feedbackTransform);
    paramKind = TransformParams::kMirror;
    if (!view) return;
    const FloatPoint c = XformGroupCentre(seam::TransformPaletteParams().mirror);
    const FloatPoint s = PressPoint();
    const FloatPoint p = PointerPoint();
    if (XformSamePoint(s, c) || XformSamePoint(p, c)) {
        // Kind 0 takes back the mirror kind set above, since no axis was found.
        paramKind = 0;
        feedbackTransform.Release();
        return;
    }
    // t is the axis in the document and screenAxis the same axis as seen on the screen; they
    // differ by the view's angle.
    double t = 0.0, screenAxis = 0.0;
    if (!shiftDown) {
        t = std::atan2(static_cast<double>(p.y) - c.y, static_cast<double>(p.x) - c.x);
        screenAxis = t + ViewAngle();
    } else {
        // The snapped angle runs clockwise on the screen; the axis angle
        // counter-clockwise, so the axis lies along what the feedback shows.
        screenAxis = -ScreenAxisAngle(currentDevice, true);
        t = screenAxis - ViewAngle();
    }
    SetStatusText(view->RotateText(c, screenAxis));
    params.mirror[0] = c.x;
    params.mirror[1] = c.y;
    // The palette gets the angle as seen on the screen, while the transform below uses t.
    params.mirror[2] = screenAxis * kXformDegreesPerRadian;
    TransformHandle m = TransformHandle::Translation(-c.x, -c.y);
    // Turning by -t lays the axis level, the mirroring is done there, and the turn by t puts it
    // back.
    m.RotateRadians(static_cast<float>(-t));
    m.Mirror();
    m.RotateRadians(static_cast<float>(t));
    m.Translate(c.x, c.y);
    feedbackTransform = std::move(m);
}

void MirrorTool::DrawDragFeedback(bool previous) {
    if (!view) return;
    const double angle = ScreenAxisAngle(FeedbackPoint(previous), FeedbackShift(previous));
    const DevicePoint m = ScreenCentre();
    const DeviceRect bounds = view->ViewBounds();
    // The longer side of the view, drawn each way from the centre: in a view of 800 x 600 the line
    // reaches 800 pixels to either side.
    const double length = static_cast<double>(
        std::max(std::int64_t{bounds.right} - bounds.left, std::int64_t{bounds.bottom} - bounds.top));
    XformXorMode xorMode;
    XformLine(XformOffset(m, -length * std::cos(angle), -length * std::sin(angle)),
              XformOffset(m, length * std::cos(angle), length * std::sin(angle)));
}

// ---- Scale ----

void ScaleTool::UpdateFeedbackTransform() {
    previousTransform.CopyFrom(feedbackTransform);
    // Emptied first, so each early return below leaves no transform to apply.
    feedbackTransform.Release();
    paramKind = TransformParams::kScale;
    if (!view) return;
    const FloatPoint c = XformGroupCentre(seam::TransformPaletteParams().scale);
    FloatPoint s = PressPoint();
    FloatPoint p = PointerPoint();
    // In a turned view the drag is measured along the screen's axes.
    if (view->angle != 0) {
        s = TransformPoint(viewRotation, s);
        p = TransformPoint(viewRotation, p);
    }
    params.scale[0] = c.x;
    params.scale[1] = c.y;
    if (XformSamePoint(s, c) || XformSamePoint(p, c)) {
        params.scale[2] = 1.0;
        params.scale[3] = 1.0;
        return;
    }
    // Distances from the centre to the press and to the pointer; their quotient is the scale
    // factor.
    const double dsx = static_cast<double>(s.x) - c.x, dsy = static_cast<double>(s.y) - c.y;
    const double dpx = static_cast<double>(p.x) - c.x, dpy = static_cast<double>(p.y) - c.y;
    const bool levelX = IsFuzzyZero(dsx, gFuzzy5e12), levelY = IsFuzzyZero(dsy, gFuzzy5e12);
    // A press level with the centre on an axis gives that axis no ratio: it
    // keeps its size.
    const double ratioX = levelX ? 1.0 : dpx / dsx;
    const double ratioY = levelY ? 1.0 : dpy / dsy;
    double sx = 1.0, sy = 1.0;
    bool compose = true;
    if (!shiftDown) {
        sx = ratioX;
        sy = ratioY;
    } else {
        // How much farther from the centre the pointer is than the press on each axis, whichever
        // side it lies on.
        const double ex = std::fabs(dpx) - std::fabs(dsx);
        const double ey = std::fabs(dpy) - std::fabs(dsy);
        if (ex == 0.0 && ey == 0.0) {
            compose = false;
        } else {
            // Negative when just one axis has crossed the centre, so that a shared factor still
            // flips only that axis. With ratios of -2 and 1, sx is -2 and sy is 2.
            const double sign = dpx * dpy * dsx * dsy > 0 ? 1.0 : -1.0;
            const auto proportional = [&] {
                // Multiplied out to compare the sizes of the two ratios without dividing, which
                // would fail on a level axis. The larger one leads, unless its axis is level.
                bool byX = std::fabs(std::trunc(std::trunc(dpx) * dsy)) >= std::fabs(std::trunc(std::trunc(dpy) * dsx));
                if (levelX) byX = false;
                if (levelY) byX = true;
                if (byX) {
                    sx = ratioX;
                    sy = sign * ratioX;
                } else {
                    sx = sign * ratioY;
                    sy = ratioY;
                }
            };
            // The axis that moved more leads. With ey 50, an ex of 10 gives 0.2 and scales only
            // the height; an ex of 30 gives 0.6 and scales both. Opposite signs give a negative
            // quotient, so they also scale one axis.
            if (std::fabs(std::trunc(ey)) > std::fabs(std::trunc(ex))) {
                if (ex / ey < 0.4) {
                    sy = ratioY;
                } else {
                    proportional();
                }
            } else {
                // ex is 0 only with |ey| below a point here.
                const bool horizontalOnly = ex == 0.0 ? ey < 0.0 : ey / ex < 0.4;
                if (horizontalOnly)
                    sx = ratioX;
                else
                    proportional();
            }
            // The proportional case may have given a level axis the other's factor; this takes it
            // back.
            if (levelX) sx = 1.0;
            if (levelY) sy = 1.0;
        }
    }
    // copysign keeps the side the drag was on, so a flipped factor stays negative.
    if (IsFuzzyZero(sx, gFuzzy5e12)) sx = std::copysign(kXformMinScale, sx);
    if (IsFuzzyZero(sy, gFuzzy5e12)) sy = std::copysign(kXformMinScale, sy);
    params.scale[2] = sx;
    params.scale[3] = sy;
    SetStatusText(view->ScaleText(c, sx, sy));
    // The palette values and the status text are already set, so a drag without effect still
    // reports its factors.
    if (!compose || (sx == 1.0 && sy == 1.0)) return;
    TransformHandle t = TransformHandle::Translation(-c.x, -c.y);
    // In a turned view the factors belong to the screen's axes, so the objects are turned to them,
    // scaled and turned back.
    if (view->angle != 0) t.Rotate(view->angle);
    t.Scale(static_cast<float>(sx), static_cast<float>(sy));
    // The negative angle wraps in 16 bits, which is the same turn: 16384 becomes 49152, and the
    // two add up to the full 65536.
    if (view->angle != 0) t.Rotate(static_cast<std::uint16_t>(-view->angle));
    t.Translate(c.x, c.y);
    feedbackTransform = std::move(t);
}

// The cross depends on neither the pointer nor Shift, so erasing and drawing are the same call.
void ScaleTool::DrawDragFeedback(bool) {
    XformXorMode xorMode;
    XformCross(ScreenCentre(), kXformCrossReach);
}

// ---- Shear ----

bool ShearTool::IsDegenerate(DevicePoint m, DevicePoint press, DevicePoint pointer) {
    const auto near = [](DevicePoint a, DevicePoint b) {
        // Close means at most 2 pixels apart on both axes; the 64-bit difference cannot overflow.
        return std::llabs(std::int64_t{a.x} - b.x) < 3 && std::llabs(std::int64_t{a.y} - b.y) < 3;
    };
    if (near(m, press) || near(m, pointer) || near(press, pointer)) return true;
    // Doubles: the products of 32-bit differences are exact there.
    const double dx = static_cast<double>(pointer.x) - press.x, dy = static_cast<double>(pointer.y) - press.y;
    // Doubled so that half a pixel to either side stays a whole number: a drag of (10, 2) gives
    // the directions (20, 3) and (20, 5).
    double d1x = 2 * dx, d1y = 2 * dy, d2x = 2 * dx, d2y = 2 * dy;
    if (std::fabs(dy) < std::fabs(dx)) {
        d1y -= 1;
        d2y += 1;
    } else {
        d1x -= 1;
        d2x += 1;
    }
    // Strictly inside the narrow double cone of the two directions.
    const auto onLine = [&](DevicePoint from) {
        // The cross products have opposite signs just when the centre lies between the two
        // directions, ahead of or behind the point.
        const double vx = static_cast<double>(m.x) - from.x, vy = static_cast<double>(m.y) - from.y;
        const double c1 = d1x * vy - d1y * vx, c2 = d2x * vy - d2y * vx;
        return (c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0);
    };
    // The cone is tested from both ends of the drag. A centre on the drag line would leave the
    // shear no height to divide by.
    return onLine(press) || onLine(pointer);
}

void ShearTool::UpdateFeedbackTransform() {
    previousTransform.CopyFrom(feedbackTransform);
    feedbackTransform.Release();
    paramKind = TransformParams::kShear;
    if (!view) return;
    const FloatPoint c = XformGroupCentre(seam::TransformPaletteParams().shear);
    const DevicePoint m = ScreenCentre();
    const DevicePoint press = pressDevice, pointer = currentDevice;
    params.shear[0] = c.x;
    params.shear[1] = c.y;
    // Zeroed before the early returns, so a drag without a usable shear leaves an angle and amount
    // of 0.
    params.shear[2] = 0.0;
    params.shear[3] = 0.0;
    if (IsDegenerate(m, press, pointer)) return;
    TransformHandle t = TransformHandle::Translation(-c.x, -c.y);
    if (view->angle != 0) t.Rotate(view->angle);
    const double dx = static_cast<double>(pointer.x) - press.x, dy = static_cast<double>(pointer.y) - press.y;
    double degrees = 0.0, amount = 0.0, statusAngle = 0.0;
    if (!shiftDown) {
        // The y difference is reversed because screen y runs down, so phi is counter-clockwise.
        const double phi = std::atan2(static_cast<double>(press.y) - pointer.y, dx);
        // Turns the drag level, so that the shear becomes a plain shift along x.
        t.RotateRadians(static_cast<float>(-phi));
        const FloatPoint s1 = TransformPoint(t, PressPoint());
        const FloatPoint p1 = TransformPoint(t, PointerPoint());
        if (IsFuzzyZero(s1.y, gFuzzy5e14)) {
            SetStatusText(view->ShearText(c, 0.0, 0.0));
            return;
        }
        // The sideways move divided by the press's height over the centre. A press at (0, 50)
        // dragged to (25, 50) gives 0.5.
        amount = (static_cast<double>(p1.x) - s1.x) / s1.y;
        t.Shear(static_cast<float>(amount), 0.0f);
        t.RotateRadians(static_cast<float>(phi));
        degrees = phi * kXformDegreesPerRadian;
        statusAngle = phi;
    } else if (std::fabs(dy) < std::fabs(dx)) {
        if (m.y == press.y) return;
        // With the centre at y 200, the press at y 150 and a drag of 25 to the right this is 25 /
        // 50 = 0.5.
        amount = dx / (static_cast<double>(m.y) - press.y);
        t.Shear(static_cast<float>(amount), 0.0f);
    } else {
        if (m.x == press.x) return;
        const double k = (static_cast<double>(press.y) - pointer.y) / (static_cast<double>(press.x) - m.x);
        t.Shear(0.0f, static_cast<float>(k));
        // Turned by -90 degrees, sheared along x by -k and turned back: the
        // same map, as the palette states shears.
        degrees = 90.0;
        amount = -k;
        statusAngle = std::numbers::pi / 2;
    }
    // Undoes the turn to the screen's axes made before the shear.
    if (view->angle != 0) t.Rotate(static_cast<std::uint16_t>(-view->angle));
    t.Translate(c.x, c.y);
    params.shear[2] = degrees;
    params.shear[3] = amount;
    SetStatusText(view->ShearText(c, statusAngle, amount));
    // For an amount of 0 the transform stays empty, as released at the start.
    if (amount != 0.0) feedbackTransform = std::move(t);
}

void ShearTool::DrawDragFeedback(bool previous) {
    if (!view) return;
    const DevicePoint q = FeedbackPoint(previous);
    const bool shift = FeedbackShift(previous);
    const DevicePoint m = ScreenCentre();
    const DevicePoint press = pressDevice;
    // The same points give the same answer when erasing, so nothing is erased that was not drawn.
    if (IsDegenerate(m, press, q)) return;
    const DeviceRect bounds = view->ViewBounds();
    XformXorMode xorMode;
    const auto arrow = [&](double ux, double uy) {
        // (ux, uy) points from the press towards q; n is perpendicular.
        const double nx = -uy, ny = ux;
        const DevicePoint tip = XformOffset(q, kXformShaftHalf * ux, kXformShaftHalf * uy);
        XformLine(XformOffset(q, -kXformShaftHalf * ux, -kXformShaftHalf * uy), tip);
        const double bx = kXformHeadBack * ux, by = kXformHeadBack * uy;
        const DevicePoint left = XformOffset(q, bx + kXformHeadSide * nx, by + kXformHeadSide * ny);
        const DevicePoint right = XformOffset(q, bx - kXformHeadSide * nx, by - kXformHeadSide * ny);
        HDC dc = gCurrentPort.deviceContext;
        // Goes on from the tip, where the shaft ended, and closes the head as a triangle: left,
        // right, tip.
        xLineTo(dc, left.x, left.y);
        xLineTo(dc, right.x, right.y);
        xLineTo(dc, tip.x, tip.y);
    };
    // The same choice of axis as in UpdateFeedbackTransform, so the arrow shows the shear that
    // will be applied.
    const std::int64_t adx = std::llabs(std::int64_t{press.x} - q.x), ady = std::llabs(std::int64_t{press.y} - q.y);
    if (shift && ady < adx) {
        XformLine(DevicePoint{bounds.left, m.y}, DevicePoint{bounds.right, m.y});
        arrow(q.x > press.x ? 1.0 : -1.0, 0.0);
    } else if (shift) {
        XformLine(DevicePoint{m.x, bounds.top}, DevicePoint{m.x, bounds.bottom});
        arrow(0.0, q.y > press.y ? 1.0 : -1.0);
    } else {
        const double phi = std::atan2(static_cast<double>(press.y) - q.y, static_cast<double>(q.x) - press.x);
        // The sine is negated to return to screen coordinates: with q straight above the press,
        // phi is pi / 2 and the direction is (0, -1).
        const double ux = std::cos(phi), uy = -std::sin(phi);
        const double length = static_cast<double>(
            std::max(std::int64_t{bounds.right} - bounds.left, std::int64_t{bounds.bottom} - bounds.top));
        // A guide through the centre, parallel to the drag: the line along which the shear moves
        // nothing.
        XformLine(XformOffset(m, -length * ux, -length * uy), XformOffset(m, length * ux, length * uy));
        arrow(ux, uy);
    }
    XformCross(press, kXformCrossReach);
}

// ---- The tool box's rows ----

namespace {

// The kind is set after construction and decides which palette group the tool's centre is read
// from and written to.
template <class T>
std::unique_ptr<Tool> XformMake(const ToolRowInfo& row, std::int32_t kind) {
    auto tool = std::make_unique<T>(row.name);
    tool->SetKind(kind);
    return tool;
}

}  // namespace

std::unique_ptr<Tool> MakeRotateTool(const ToolRowInfo& row) {
    return XformMake<RotateTool>(row, TransformParams::kRotation);
}
std::unique_ptr<Tool> MakeScaleTool(const ToolRowInfo& row) {
    return XformMake<ScaleTool>(row, TransformParams::kScale);
}
std::unique_ptr<Tool> MakeShearTool(const ToolRowInfo& row) {
    return XformMake<ShearTool>(row, TransformParams::kShear);
}
std::unique_ptr<Tool> MakeMirrorTool(const ToolRowInfo& row) {
    return XformMake<MirrorTool>(row, TransformParams::kMirror);
}
// Kind 0 selects no palette group, so DocumentCentre and SetCentre work with the tool's own
// centre.
std::unique_ptr<Tool> MakePerspectiveTool(const ToolRowInfo& row) { return XformMake<PerspectiveTool>(row, 0); }
