#include "editing/tools/stroke_def_box_tool.h"

#include <algorithm>
#include <cstdlib>

#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// The band shows from one pixel more than this, on each axis.
constexpr std::int64_t kStrokeBoxBandWidth = 7;
constexpr std::int64_t kStrokeBoxBandHeight = 3;

// The drawing resources' pen, or the tool's own while they are not built.
xPen* StrokeBoxPen(xPen* resourcePen, xPen* fallback) { return resourcePen ? resourcePen : fallback; }

}  // namespace

void StrokeDefBoxTool::DrawBand() {
    const std::int64_t px = pressPoint.x, py = pressPoint.y;
    const std::int64_t cx = currentPoint.x, cy = currentPoint.y;
    if (std::llabs(px - cx) <= kStrokeBoxBandWidth || std::llabs(py - cy) <= kStrokeBoxBandHeight) return;
    const HDC dc = gCurrentPort.deviceContext;
    xPen* boxPen = StrokeBoxPen(gDrawingResources ? gDrawingResources->definitionBoxPen : nullptr, feedbackPen.get());
    xPen* arrowPen =
        StrokeBoxPen(gDrawingResources ? gDrawingResources->definitionArrowPen : nullptr, feedbackPen.get());
    PushPen(boxPen);
    PushBrush(gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord);
    // Through both points: the rectangle leaves out its right and bottom
    // edges, so they lie one past the larger corner.
    xRectangle(dc, std::min(pressPoint.x, currentPoint.x), std::min(pressPoint.y, currentPoint.y),
               std::max(pressPoint.x, currentPoint.x) + 1, std::max(pressPoint.y, currentPoint.y) + 1);
    PopBrush();
    PopPen();
    // The arrow's head lies a tenth of the length back from the current
    // end, a fifth of the height wide; C++'s division truncates toward zero
    // as the arrow's integer coordinates need.
    const auto mid = static_cast<LONG>((py + cy) / 2);
    const auto x9 = static_cast<LONG>((9 * cx + px) / 10);
    const auto y6 = static_cast<LONG>((6 * cy + 4 * py) / 10);
    const auto y4 = static_cast<LONG>((6 * py + 4 * cy) / 10);
    const POINT arrow[5] = {{pressPoint.x, mid}, {currentPoint.x, mid}, {x9, y6}, {x9, y4}, {currentPoint.x, mid}};
    PushPen(arrowPen);
    xPolyline(dc, arrow, 5);
    PopPen();
}

void StrokeDefBoxTool::MakeObject() {
    if (view) view->DefineStrokeFromBox(pressPoint.x, currentPoint.x, pressPoint.y, currentPoint.y);
}
