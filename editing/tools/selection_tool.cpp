/*
 * Draws the marquee in exclusive-or and decides which objects it takes. The press, the drag steps
 * and the release reach it through BeginMarquee, TrackMarquee and EndMarquee, and marqueeShown_
 * sees to it that a drawn rectangle is erased once. After the release the base asks
 * TagNodesInMarquee first and MarqueeCrossesObject for the objects without a tagged node. Both
 * tests work from pressDevice and currentDevice, which the base keeps up to date.
 */
#include "editing/tools/selection_tool.h"

#include <algorithm>

#include "drawing/geom/view_mapping.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

void SelectionTool::DrawMarquee(DevicePoint to) {
    // While an outline copy shows the selection, the marquee would only
    // clutter it.
    if (outlineCopy || !view) return;
    xPen* pen = gDrawingResources && gDrawingResources->marqueePen ? gDrawingResources->marqueePen : feedbackPen.get();
    xBrush* brush = gDrawingResources && gDrawingResources->hollowBrush ? gDrawingResources->hollowBrush
                                                                         : gPortResources.hollowBrush;
    PushPen(pen);
    PushBrush(brush);
    const int oldMode = xSetRasterMode(R2_XORPEN);
    HDC dc = gCurrentPort.deviceContext;
    const std::int32_t l = std::min(pressDevice.x, to.x), r = std::max(pressDevice.x, to.x);
    const std::int32_t t = std::min(pressDevice.y, to.y), b = std::max(pressDevice.y, to.y);
    // A marquee without width or height is drawn as a line, which cancels itself on the second
    // call just as the rectangle does. The rectangle's + 1 takes in the far edge, which the call
    // leaves out.
    if (l == r || t == b) {
        xMoveTo(dc, pressDevice.x, pressDevice.y, nullptr);
        xLineTo(dc, to.x, to.y);
    } else {
        xRectangle(dc, l, t, r + 1, b + 1);
    }
    xSetRasterMode(oldMode);
    PopBrush();
    PopPen();
}

void SelectionTool::BeginMarquee() {
    DrawMarquee(currentDevice);
    marqueeShown_ = true;
}

void SelectionTool::TrackMarquee(int phase) {
    // Erased from lastDevice, because Drag has already moved currentDevice on while the rectangle
    // on the screen still ends at the point of the last drawing.
    if ((phase & 1) && marqueeShown_) {
        DrawMarquee(lastDevice);
        marqueeShown_ = false;
    }
    if ((phase & 2) && !marqueeShown_) {
        DrawMarquee(currentDevice);
        marqueeShown_ = true;
    }
}

void SelectionTool::EndMarquee() {
    if (marqueeShown_) DrawMarquee(lastDevice);
    marqueeShown_ = false;
}

int SelectionTool::TagNodesInMarquee(GraphComp* object) {
    if (!view || !object) return 0;
    // a is the lower left and b the upper right corner on the screen, whichever way the marquee
    // was pulled: a press at (30, 20) dragged to (10, 40) gives (10, 40) and (30, 20).
    const DevicePoint a{std::min(pressDevice.x, currentDevice.x), std::max(pressDevice.y, currentDevice.y)};
    const DevicePoint b{std::max(pressDevice.x, currentDevice.x), std::min(pressDevice.y, currentDevice.y)};
    return object->NodesInRect(a, b, shiftDown != 0, view) ? 1 : 0;
}

int SelectionTool::MarqueeCrossesObject(GraphComp* object) {
    if (!view || !object) return 0;
    // The corners run round the rectangle, so neighbours form its edges. Each is converted by
    // itself, since in a turned view the edges are not parallel to the document's axes.
    const FloatPoint p = ToDocument(pressDevice), q = ToDocument(DevicePoint{currentDevice.x, pressDevice.y});
    const FloatPoint r = ToDocument(currentDevice), s = ToDocument(DevicePoint{pressDevice.x, currentDevice.y});
    if (!object->BoundsValid()) object->ComputeBounds();
    const FloatBounds& bb = object->bounds;
    const FloatPoint corners[4] = {p, q, r, s};
    const auto allOf = [&](auto test) { return std::all_of(std::begin(corners), std::end(corners), test); };
    // Quick rejections: the whole marquee on one side of the bounds.
    if (allOf([&](FloatPoint c) { return c.x < bb.minX; }) || allOf([&](FloatPoint c) { return c.x > bb.maxX; }) ||
        allOf([&](FloatPoint c) { return c.y < bb.minY; }) || allOf([&](FloatPoint c) { return c.y > bb.maxY; }))
        return 0;
    // An object wholly inside crosses no edge; its nodes have to bring it in.
    for (int i = 0; i < 4; ++i) {
        const FloatPoint from = corners[i], to = corners[(i + 1) % 4];
        // An edge beside the bounds cannot cross the outline.
        const float minX = std::min(from.x, to.x), maxX = std::max(from.x, to.x);
        const float minY = std::min(from.y, to.y), maxY = std::max(from.y, to.y);
        if (maxX < bb.minX || minX > bb.maxX || maxY < bb.minY || minY > bb.maxY) continue;
        if (object->CrossesSegment(from, to)) return 1;
    }
    return 0;
}

std::unique_ptr<Tool> MakeObjSelectionTool(const ToolRowInfo& row) {
    return std::make_unique<SelectionTool>(row.name, SelectionToolBase::kSelectObjects);
}
std::unique_ptr<Tool> MakeGroupSelectionTool(const ToolRowInfo& row) {
    return std::make_unique<SelectionTool>(row.name, SelectionToolBase::kSelectGroups);
}
std::unique_ptr<Tool> MakeNodeSelectionTool(const ToolRowInfo& row) {
    return std::make_unique<SelectionTool>(row.name, SelectionToolBase::kSelectNodes);
}
