// The Perspective tool: a frame of four corners over the selection. A corner
// drag reshapes the frame (kept convex); in perspective mode the selection
// follows it through the projective map from the frame at the press to the
// frame now. A press away from the corners toggles perspective mode.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/graph_comp.h"
#include "editing/seams.h"
#include "editing/tools/transform_tool.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

constexpr int kPerspectiveUndoAction = 17;
// A corner is grabbed within 5 pixels on both axes.
constexpr std::int32_t kPerspectiveGrabReach = 5;
// The frame's box is grown by 5 pixels (the corner handles).
constexpr std::int32_t kPerspectiveBoxMargin = 5;
// The corner moves only while the quadrilateral stays convex by this many
// square points.
constexpr double kPerspectiveConvexMargin = 5.0;
// Mapped corners of the bounds beyond this many points are refused.
constexpr double kPerspectiveReach = 50000.0;

// Only a reversed horizontal span counts as empty. FrameBox starts from such a rectangle, {0, 0,
// -10, -10}, so the first corner replaces it instead of being united with the origin.
bool PerspectiveEmptyRect(const DeviceRect& r) { return r.left > r.right; }

// Edges are computed in 64 bits and pinned to the 32-bit range here, so growing a rectangle whose
// edge is already at the limit leaves it there instead of overflowing.
std::int32_t PerspectiveClamp(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

DeviceRect PerspectiveGrown(const DeviceRect& r, std::int32_t n) {
    return DeviceRect{PerspectiveClamp(std::int64_t{r.left} - n), PerspectiveClamp(std::int64_t{r.top} - n),
                      PerspectiveClamp(std::int64_t{r.right} + n), PerspectiveClamp(std::int64_t{r.bottom} + n)};
}

// An accumulator that is empty or all zero holds no area yet and takes r as it is: {0, 0, 0, 0}
// with {40, 50, 60, 70} gives {40, 50, 60, 70}, not a box stretched to the origin. Only the
// accumulator is tested, so r must not be empty.
void PerspectiveUnite(DeviceRect& into, const DeviceRect& r) {
    if (PerspectiveEmptyRect(into) || into.IsZero()) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

// Zero counts as -1, so the result is never 0. A factor of 0 in UpdateFeedbackTransform would make
// its product 0 and fail the convexity margin at every step of the drag.
int PerspectiveSign(double v) { return v > 0 ? 1 : -1; }

// b.y a.x - b.x a.y: the turn from a to b.
double PerspectiveCross(FloatPoint a, FloatPoint b) {
    return static_cast<double>(b.y) * a.x - static_cast<double>(b.x) * a.y;
}

FloatPoint PerspectiveMinus(FloatPoint a, FloatPoint b) { return FloatPoint{a.x - b.x, a.y - b.y}; }

xBrush* PerspectiveHollowBrush() {
    if (gDrawingResources && gDrawingResources->hollowBrush) return gDrawingResources->hollowBrush;
    return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord;
}

}  // namespace

PerspectiveTool::PerspectiveTool(const char* toolName) : TransformTool(toolName) {
    // A failed reservation is not fatal: a capacity of 0 marks the tool as having no list, and
    // UpdateSelection then takes each update for a new selection.
    try {
        remembered.reserve(kInitialListCapacity);
        listCapacity = kInitialListCapacity;
    } catch (const std::bad_alloc&) {
        listCapacity = 0;
    }
}

PerspectiveTool::~PerspectiveTool() = default;

void PerspectiveTool::Activate(TEditingView* newView) {
    TransformTool::Activate(newView);
    // Each activation starts in placing mode with no corner held. The cursor is chosen after this
    // because it depends on the mode.
    perspectiveMode = false;
    grabRow = grabColumn = -1;
    if (view) UpdateCursor();
}

void PerspectiveTool::UpdateCursor() {
    cursorIndex = perspectiveMode ? kTransformingCursorIndex : kPlacingCursorIndex;
    plainCursor = cursorTable[cursorIndex];
    ShowCursor(plainCursor);
}

TransformHandle PerspectiveTool::FrameMap() const {
    // The unit square's (x, y) is the corner (row, column).
    TransformHandle map;
    map.SetPerspective(corners[0][0].x, corners[0][0].y, corners[0][1].x, corners[0][1].y, corners[1][0].x,
                       corners[1][0].y, corners[1][1].x, corners[1][1].y);
    return map;
}

DeviceRect PerspectiveTool::FrameBox() const {
    DeviceRect box{0, 0, -10, -10};
    for (const auto& row : corners)
        for (const FloatPoint& c : row) {
            const DevicePoint d = ToDevice(c);
            if (PerspectiveEmptyRect(box)) {
                box = DeviceRect{d.x, d.y, d.x, d.y};
                continue;
            }
            box.left = std::min(box.left, d.x);
            box.top = std::min(box.top, d.y);
            box.right = std::max(box.right, d.x);
            box.bottom = std::max(box.bottom, d.y);
        }
    return PerspectiveGrown(box, kPerspectiveBoxMargin);
}

// Lays the frame around the united bounds of the selected objects, but only when the walk finds
// another selection than the remembered one. A frame already reshaped by a drag therefore survives
// updates that leave the selection alone.
void PerspectiveTool::UpdateSelection(bool redraw) {
    if (!view) {
        SelectionToolBase::UpdateSelection(redraw);
        return;
    }
    // The selected objects in walk order, their document bounds, and whether
    // they are the remembered ones (a leading part of them counts as the
    // same selection).
    std::vector<GraphComp*> walked;
    bool listOk = listCapacity != 0;
    bool haveBounds = false;
    FloatBounds bounds;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (c->IsSelected() == 0) continue;
        // Bounds are computed on demand, so they have to be brought up to date before they enter
        // the union.
        if (!c->BoundsValid()) c->ComputeBounds();
        const FloatBounds& b = c->bounds;
        if (!haveBounds) {
            bounds = b;
            haveBounds = true;
        } else {
            bounds.minX = std::min(bounds.minX, b.minX);
            bounds.minY = std::min(bounds.minY, b.minY);
            bounds.maxX = std::max(bounds.maxX, b.maxX);
            bounds.maxY = std::max(bounds.maxY, b.maxY);
        }
        if (listOk) {
            try {
                walked.push_back(c);
            } catch (const std::bad_alloc&) {
                listOk = false;
            }
        }
    }
    walk.Release();
    // With A, B, C remembered, a walk giving A, B is unchanged and keeps the frame, while A, C or
    // A, B, C, D is a change. The size test comes first so that the loop never indexes past the
    // remembered objects.
    bool changed = !listOk || walked.size() > rememberedCount;
    for (std::size_t i = 0; !changed && i < walked.size(); ++i) changed = remembered[i] != walked[i];
    if (listOk) {
        try {
            if (walked.size() > remembered.size()) {
                remembered.reserve(walked.size() + kListGrowth);
                remembered.resize(walked.size());
            }
            std::copy(walked.begin(), walked.end(), remembered.begin());
            listCapacity = std::max(listCapacity, remembered.capacity());
        } catch (const std::bad_alloc&) {
            listOk = false;
        }
    }
    if (!listOk) {
        // Without a list every update counts as a change.
        remembered.clear();
        rememberedCount = 0;
        listCapacity = 0;
    }
    SelectionToolBase::UpdateSelection(redraw);
    if (!haveBounds) {
        noFrame = true;
    } else if (changed) {
        if (listOk) {
            rememberedCount = walked.size();
            remembered.resize(rememberedCount);
        }
        frameBounds = bounds;
        // The row chooses the x side and the column the y side, so [1][0] is the corner at maxX,
        // minY. Press finds the neighbours of a corner by flipping one index, and FrameMap passes
        // the corners in this order.
        corners[0][0] = FloatPoint{bounds.minX, bounds.minY};
        corners[0][1] = FloatPoint{bounds.minX, bounds.maxY};
        corners[1][0] = FloatPoint{bounds.maxX, bounds.minY};
        corners[1][1] = FloatPoint{bounds.maxX, bounds.maxY};
        // A selection without width or height has corners that coincide in
        // pairs: its map could not be inverted, so it gets no frame.
        noFrame = IsFuzzyZero(static_cast<double>(bounds.maxX) - bounds.minX, gFuzzy5e12) ||
                  IsFuzzyZero(static_cast<double>(bounds.maxY) - bounds.minY, gFuzzy5e12);
        grabRow = grabColumn = -1;
    }
    AddFrameToAreas(redraw);
}

void PerspectiveTool::AddFrameToAreas(bool invalidate) {
    if (noFrame || !view) return;
    // The frame is part of what the selection's areas cover, so the next
    // change or the deactivation takes it off the screen.
    const DeviceRect box = FrameBox();
    if (invalidate && MainViewShown()) view->InvalidateArea(box, 0, true);
    // The handle areas below are derived from the selection rectangle after the frame has joined
    // it. Computed earlier, they would miss a corner that was dragged outside the objects.
    PerspectiveUnite(selDeviceRect, box);
    PerspectiveUnite(feedbackArea, PerspectiveGrown(box, 9));
    handleCentres = PerspectiveGrown(selDeviceRect, 5);
    handleArea = PerspectiveGrown(selDeviceRect, 9);
}

// Relies on the pen, brush and raster mode that DrawFrame has set. In perspective mode a ring from
// p - 4 to p + 5 surrounds the filled dot, which marks the mode on the screen.
void PerspectiveTool::DrawCornerHandle(DevicePoint p) {
    if (perspectiveMode) xEllipse(gCurrentPort.deviceContext, p.x - 4, p.y - 4, p.x + 5, p.y + 5);
    PushBrush(gDrawingResources && gDrawingResources->lightGreyBrush ? gDrawingResources->lightGreyBrush
                                                                     : PerspectiveHollowBrush());
    xEllipse(gCurrentPort.deviceContext, p.x - 2, p.y - 2, p.x + 3, p.y + 3);
    PopBrush();
}

// Drawn in exclusive-or, so a second identical call takes the frame off again. The picture depends
// on corners and perspectiveMode; both must have the same values when erasing as they had when
// drawing.
void PerspectiveTool::DrawFrame() {
    if (noFrame || !view) return;
    xPen* pen =
        gDrawingResources ? (perspectiveMode ? gDrawingResources->lightGreyPen : gDrawingResources->greyPen) : nullptr;
    PushPen(pen ? pen : feedbackPen.get());
    PushBrush(PerspectiveHollowBrush());
    const int oldMode = xSetRasterMode(R2_XORPEN);
    // The points go round the frame: [0][0], [1][0], [1][1], [0][1]. Plain row order would join
    // opposite corners and draw the diagonals.
    const DevicePoint p[4] = {ToDevice(corners[0][0]), ToDevice(corners[1][0]), ToDevice(corners[1][1]),
                              ToDevice(corners[0][1])};
    const POINT outline[5] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}, {p[0].x, p[0].y}};
    xPolyline(gCurrentPort.deviceContext, outline, 5);
    for (const DevicePoint& corner : p) DrawCornerHandle(corner);
    xSetRasterMode(oldMode);
    PopBrush();
    PopPen();
}

void PerspectiveTool::DrawHandles(const DeviceRect&) { DrawFrame(); }

// At rest this draws the frame as it stands. While a corner is held it draws the frame as the drag
// last showed it, so the next erasing step still matches the screen.
void PerspectiveTool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (!activated || !view) return;
    if (ViewChanged()) UpdateSelection(false);
    if (!gestureOpen_ || !Grabbed()) {
        DrawFrame();
    } else if (dragFeedbackShown_) {
        // The frame as the drag last drew it.
        DrawDragFeedback(true);
    }
}

// With previous false, draws the frame as it is now and records the held corner; with previous
// true, draws it with the recorded corner and then puts the present one back. If the corner was
// drawn at (10, 10) and has moved to (14, 10), a call with true removes the old outline and a call
// with false shows the new one.
void PerspectiveTool::DrawDragFeedback(bool previous) {
    if (!Grabbed()) return;
    FloatPoint& corner = corners[grabRow][grabColumn];
    if (!previous) {
        drawnCorner_ = corner;
        DrawFrame();
        return;
    }
    const FloatPoint now = corner;
    corner = drawnCorner_;
    DrawFrame();
    corner = now;
}

void PerspectiveTool::Press(std::int32_t pressMods, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (view) view->SetUndoAction(kPerspectiveUndoAction);
    TransformTool::Press(pressMods, x, y, pressure);
    grabRow = grabColumn = -1;
    dragFeedbackShown_ = false;
    if (!view) return;
    if (!noFrame) {
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column) {
                const DevicePoint d = ToDevice(corners[row][column]);
                if (std::llabs(std::int64_t{d.x} - x) <= kPerspectiveGrabReach &&
                    std::llabs(std::int64_t{d.y} - y) <= kPerspectiveGrabReach) {
                    // The first column of a row; row 1 replaces row 0.
                    grabRow = row;
                    grabColumn = column;
                    break;
                }
            }
    }
    if (!Grabbed()) {
        // The first call erases the frame with the old mode's pen and handles, the second draws it
        // with the new ones. Changing the mode before erasing would leave traces of both.
        DrawFrame();
        perspectiveMode = !perspectiveMode;
        DrawFrame();
        return;
    }
    // ci is the grabbed corner, cj and ck its neighbours and co the opposite one. The signs record
    // the turns at ci, cj and ck, which change as ci moves; the turn at co does not depend on ci.
    // For a frame from (0, 0) to (100, 100) grabbed at (0, 0), the three products are 10000,
    // -10000 and 10000, giving 1, -1, 1.
    const FloatPoint ci = corners[grabRow][grabColumn];
    const FloatPoint cj = corners[1 - grabRow][grabColumn];
    const FloatPoint ck = corners[grabRow][1 - grabColumn];
    const FloatPoint co = corners[1 - grabRow][1 - grabColumn];
    const FloatPoint a = PerspectiveMinus(ci, cj), b = PerspectiveMinus(ci, ck);
    edge1 = PerspectiveMinus(co, cj);
    edge2 = PerspectiveMinus(co, ck);
    signs[0] = PerspectiveSign(PerspectiveCross(a, b));
    signs[1] = PerspectiveSign(PerspectiveCross(a, edge1));
    signs[2] = PerspectiveSign(PerspectiveCross(b, edge2));
    if (perspectiveMode) {
        // The inverse takes the frame at the press back to the unit square. It is fixed for the
        // whole drag, so each step maps from the press and rounding does not build up from step to
        // step.
        pressMap = FrameMap();
        pressMap.Invert();
    }
    cornerBeforeStep = drawnCorner_ = ci;
    // The frame on the screen is the drag's feedback from here on.
    dragFeedbackShown_ = true;
}

// Accepts a map only if all four corners of the bounds get a w of the same sign; mixed signs mean
// that the line sent to infinity cuts through the bounds. A w of 0 is refused before the division,
// and the negated comparison refuses NaN as well.
bool PerspectiveTool::KeepsBoundsInReach(const TransformHandle& t) const {
    const FloatPoint points[4] = {{frameBounds.minX, frameBounds.minY},
                                  {frameBounds.maxX, frameBounds.minY},
                                  {frameBounds.minX, frameBounds.maxY},
                                  {frameBounds.maxX, frameBounds.maxY}};
    int positive = 0;
    for (const FloatPoint& p : points) {
        const HomogeneousPoint h = TransformPoint3(t, HomogeneousPoint{p.x, p.y, 1.0f});
        if (h.w > 0) ++positive;
        if (h.w == 0.0f) return false;
        const double x = static_cast<double>(h.x) / h.w, y = static_cast<double>(h.y) / h.w;
        if (!(std::fabs(x) <= kPerspectiveReach && std::fabs(y) <= kPerspectiveReach)) return false;
    }
    return positive == 0 || positive == 4;
}

// One drag step: saves the former transform, moves the corner if the frame stays convex, and in
// perspective mode builds the new transform from the corner as it now stands, moved or not.
void PerspectiveTool::UpdateFeedbackTransform() {
    previousTransform.CopyFrom(feedbackTransform);
    feedbackTransform.Release();
    cornerMoved = false;
    paramKind = 0;
    if (!view || !Grabbed()) return;
    const FloatPoint p = PointerPoint();
    FloatPoint& corner = corners[grabRow][grabColumn];
    const FloatPoint a = PerspectiveMinus(p, corners[1 - grabRow][grabColumn]);
    const FloatPoint b = PerspectiveMinus(p, corners[grabRow][1 - grabColumn]);
    cornerBeforeStep = corner;
    // Multiplying by the sign from the press makes each product positive while its turn keeps its
    // direction. In the 100 by 100 frame grabbed at (0, 0), the pointer at (40, 40) gives 2000,
    // 6000 and 6000 and is taken; at (90, 90) the first product is -8000 and the corner stays
    // where it was.
    if (signs[0] * PerspectiveCross(a, b) >= kPerspectiveConvexMargin &&
        signs[1] * PerspectiveCross(a, edge1) >= kPerspectiveConvexMargin &&
        signs[2] * PerspectiveCross(b, edge2) >= kPerspectiveConvexMargin) {
        corner = p;
        cornerMoved = true;
    }
    if (!perspectiveMode) return;
    TransformHandle t;
    // First from the press frame to the unit square, then from there to the present frame. A map
    // out of reach leaves feedbackTransform released.
    t.CopyFrom(pressMap);
    t.Concat(FrameMap());
    if (KeepsBoundsInReach(t)) feedbackTransform = std::move(t);
}

void PerspectiveTool::ReleaseHandle() {
    // Sampled before the base release, so the test below does not depend on what that call leaves
    // in dragState.
    const bool dragged = dragState == 1 && Grabbed();
    TransformTool::ReleaseHandle();
    // The release erased the drag's frame: the frame stays where it now is,
    // within the selection's areas.
    if (dragged) {
        DrawFrame();
        AddFrameToAreas(false);
    }
    grabRow = grabColumn = -1;
}
