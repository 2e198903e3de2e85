/*
 * Draws a rubber-band line during a drag and makes a two-point path from it at the release. Drag
 * and Release ignore their coordinates: FollowPointer takes the located point, so the band and the
 * path share one snapped end.
 */
#include "editing/tools/line_tool.h"

#include <new>

#include "drawing/model/path_comp.h"
#include "editing/core/ed_state.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/port.h"

namespace {

constexpr int kLineAction = 57;
// Hit-test the parts that take a command (32) and open path ends (128).
constexpr std::uint32_t kLineHitMask = 160;
// Both the press's and the release's open ends take part in the join.

}  // namespace

LineTool::LineTool(const char* toolName) : ShapeTool(toolName, false) {
    hitMask = kLineHitMask;
    snapBeforeDrag = 1;
    cursorTable[5] = kOpenEndCursor;
    cursorTable[9] = kOpenEndCursor;
    cursorTable[10] = kOpenEndCursor;
}

void LineTool::FollowPointer() {
    FollowLocatedPoint();
    if (ShiftHeld()) {
        ConstrainToAngle(&currentCorner, pressCorner, pressCorner, currentCorner, 0);
        // The device point is derived again from the turned corner, or the band would still end at
        // the unturned point.
        currentPoint = ToDevice(currentCorner);
    }
}

void LineTool::Drag(std::int32_t, std::int32_t, std::int32_t, int phase) {
    if (phase & 1) {
        // Drawing the exclusive-or band again erases it, which works only before FollowPointer
        // moves its end.
        DrawBand();
        FollowPointer();
    }
    if (phase & 2) DrawBand();
}

void LineTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    // The band must go before copy mode is set, while a second drawing still cancels the first.
    DrawBandXor();
    const int old = xSetRasterMode(R2_COPYPEN);
    FollowPointer();
    MakeObject();
    xSetRasterMode(old);
}

void LineTool::DrawBand() {
    PushBandTools();
    xMoveTo(gCurrentPort.deviceContext, pressPoint.x, pressPoint.y, nullptr);
    xLineTo(gCurrentPort.deviceContext, currentPoint.x, currentPoint.y);
    PopBandTools();
}

void LineTool::MakeShape() {
    if (!view) return;
    view->objects.SelectAll(view, false);
    view->SetUndoAction(kLineAction);
    const FloatPoint points[2] = {pressCorner, currentCorner};
    auto* path = new (std::nothrow) PathComp();
    if (!path) return;
    EdState* state = edState ? edState : gEdState;
    path->InitFromPoints(PathComp::kPolyline, 2, points, state ? &state->currentAttributes : nullptr, nullptr, false);
    AddJoinedPath(path, kJoinBothEnds);
}
