/*
 * Scrolls the view so that the document follows the pointer. Press notes the pointer, the view's
 * origin and its bounds, and each drag step works from those, so rounding does not build up.
 */
#include "editing/tools/hand_tool.h"

#include "editing/seams.h"
#include "editing/view/editing_view.h"

namespace {
constexpr int kOrdinaryMove = 3;
}  // namespace

HandTool::HandTool(const char* name) : Tool(name) {
    hitMask = 32;
    cursorTable[0] = kOpenHandCursor;
}

std::int16_t HandTool::CursorId() { return seam::EditorLeftButtonDown() ? kClosedHandCursor : kOpenHandCursor; }

void HandTool::Press(std::int32_t, std::int32_t x, std::int32_t y, std::int32_t) {
    pressX_ = x;
    pressY_ = y;
    if (view) {
        pressOrigin_ = FloatPoint{view->originX, view->originY};
        pressBounds_ = view->ViewBounds();
    }
    ShowCursor(kClosedHandCursor);
    cursorTable[0] = kClosedHandCursor;
}

void HandTool::Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) {
    if (phase != kOrdinaryMove || !view) return;
    // Dragging right from 100 to 120 at scale 2 lowers the origin's x by 10, which moves the
    // content right by 20 pixels. The y difference is reversed because document y runs up.
    const double ox = pressOrigin_.x + (static_cast<double>(pressX_) - x) / view->xScale;
    const double oy = pressOrigin_.y + (static_cast<double>(y) - pressY_) / view->yScale;
    view->ScrollToOrigin(static_cast<float>(ox), static_cast<float>(oy), true);
    view->InvalidateArea(pressBounds_, 0, false);
    view->DrawRectNow(nullptr);
}

void HandTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    ShowCursor(kOpenHandCursor);
    cursorTable[0] = kOpenHandCursor;
}
