/*
 * Turns a finished press into a change of the view's zoom: Locate keeps the first cursor entry in
 * step with the scale and Alt, and MakeObject chooses between a step and a zoom to the dragged
 * box.
 */
#include "editing/tools/zoom_tool.h"

#include <cstdlib>

#include "editing/view/editing_view.h"
#include "render/input_tests.h"

namespace {

// A press and release closer than this in both axes is a click.
constexpr std::int64_t kClickPixels = 6;
constexpr std::int32_t kAltKey = TEditingView::kSpecialKey + 18;
constexpr std::int32_t kAltModifier = 0x40;

}  // namespace

ZoomTool::ZoomTool(const char* toolName) : BoxTool(toolName, true) {
    createsObjects = 0;
    hitMask = 32;
    cursor = kZoomLimitCursor;
}

std::int16_t ZoomTool::CursorFor(double scale, bool altDown) {
    if (altDown) return scale > kSmallestScale ? kZoomOutCursor : kZoomLimitCursor;
    return scale < kLargestScale ? kZoomInCursor : kZoomLimitCursor;
}

int ZoomTool::Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) {
    const TEditingView* v = MappingView();
    // Set again on every call, before the base's search, because scale and Alt can both change
    // between calls; with no view, scale 1 counts.
    cursorTable[0] = CursorFor(v ? v->xScale : 1.0, TestKeyChord(kAltKey, 0, 0));
    return Tool::Locate(x, y, allowAlternate);
}

void ZoomTool::MakeObject() {
    TEditingView* v = MappingView();
    if (!v) return;
    // Press at (100, 100), release at (105, 95): a click. Release at (106, 100): a drag. The
    // 64-bit differences cannot overflow.
    if (std::llabs(std::int64_t{pressPoint.x} - currentPoint.x) < kClickPixels &&
        std::llabs(std::int64_t{pressPoint.y} - currentPoint.y) < kClickPixels) {
        // The centre in the view's frame, where the zoom keeps its centre.
        const FloatPoint centre{static_cast<float>(pressPoint.x / v->xScale + v->originX),
                                static_cast<float>(v->originY - pressPoint.y / v->yScale)};
        v->ZoomStep((pressModifiers & kAltModifier) == 0, &centre);
        return;
    }
    v->ZoomToRect(pressCorner.x, pressCorner.y, currentCorner.x, currentCorner.y, false);
}
