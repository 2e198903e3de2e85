/*
 * Hands out shared pens and brushes for feedback and draws single curve pieces as polylines. The
 * accessors read gDrawingResources at each call, so they follow its creation and deletion.
 * B-spline spans are converted to Bezier form and then share the path of cubic pieces: flatten,
 * map to device, draw.
 */
#include "render/feedback.h"

#include "drawing/geom/flatten.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/geom/view_mapping.h"
#include "render/drawing_resources.h"
#include "render/port.h"

xPen* FramePen() {
    return gDrawingResources ? gDrawingResources->blackPen : nullptr;
}

xPen* FeedbackPen() { return gDrawingResources ? gDrawingResources->whitePen : nullptr; }
xBrush* HandleBrush() { return gDrawingResources ? gDrawingResources->hollowBrush : nullptr; }
xBrush* TagBrush() { return gDrawingResources ? gDrawingResources->whiteBrush : nullptr; }
xBrush* MarkBrush() { return gDrawingResources ? gDrawingResources->blackBrush : nullptr; }
xBrush* TaggedMarkBrush() { return gDrawingResources ? gDrawingResources->blueBrush : nullptr; }

void RebuildHighlightTools(std::uint32_t color) {
    if (gDrawingResources) gDrawingResources->UseHighlightColor(color);
}

void DrawSplineSegment(const FloatPoint* bezier, double tolerance) {
    const double use = UseSplineTolerance(tolerance);
    const FlatSplinePoints flat = FlattenSplinePoints(3, 4, bezier, false, use);
    if (flat.count == 0 || !flat.points) return;
    GeomArray<POINT> device = GeomArray<POINT>::Make(flat.count);
    // Every point is mapped before the one xPolyline call, so a failed allocation never leaves a
    // curve half drawn.
    if (!device) return;
    for (std::size_t i = 0; i < flat.count; ++i) {
        const DevicePoint d = CurrentToDevice(flat.points[i]);
        device[i] = POINT{d.x, d.y};
    }
    xPolyline(gCurrentPort.deviceContext, device.Data(), static_cast<int>(flat.count));
}

// Reads four consecutive vertices, so a caller stepping along a spline must stop while four
// remain.
void DrawBSplineSegment(const FloatPoint* vertices, double tolerance) {
    FloatPoint bezier[4];
    BSplineSpanToBezier(vertices[0], vertices[1], vertices[2], vertices[3], bezier);
    DrawSplineSegment(bezier, tolerance);
}
