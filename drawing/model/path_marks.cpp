// The node marks of a path drawn with flag 0x2, in device pixels through the
// port layer, so that they look the same on every kind of port.
#include <algorithm>

#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/path_comp.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// Half sides of the anchor squares and the control and simple circles.
constexpr int kAnchorHalf = 2;
// The square is drawn from p - h to p + h + 1, so the extent is 2h + 1: 5 for an untagged anchor
// and 7 for a tagged one.
constexpr int kTaggedAnchorHalf = 3;
// Offsets taken from and added to the centre: a control circle runs from p - 2 to p + 3, a simple
// circle from p - 4 to p + 3.
constexpr int kHandleLow = 2, kHandleHigh = 3;
constexpr int kSimpleLow = 4, kSimpleHigh = 3;

void MarkLine(DevicePoint a, DevicePoint b) {
    xMoveTo(gCurrentPort.deviceContext, a.x, a.y, nullptr);
    xLineTo(gCurrentPort.deviceContext, b.x, b.y);
}

}  // namespace

// Walks the segments and marks the real nodes of each, leaving out the closing node at e - 1. The
// pen and brush pushed below are popped at the very end, so no return may be added between them.
void PathComp::DrawNodeMarks(ViewTransform* view, std::uint32_t flags) {
    const TDrawingResources* r = gDrawingResources;
    if (!view || !r || !r->selectionPen || !r->controlPen || !r->whiteBrush || !r->selectionBrush || !r->hollowBrush ||
        nodes_.Empty())
        return;
    const bool simple = (flags & drawflag::kSimpleMarks) != 0;
    PushPen(r->selectionPen);
    PushBrush(r->whiteBrush);
    // While some node is tagged, untagged anchors are filled white and tagged ones stand out; with
    // none tagged, all anchors get the selection brush.
    xBrush* anchorBrush = tagCount != 0 ? r->whiteBrush : r->selectionBrush;
    // The device() lambda reads the current mapping, so this must come before its first use.
    SetCurrentViewAndObject(*view, transform, true);
    const auto device = [&](std::int32_t i) { return CurrentToDevice(FloatPoint{nodes_[i].x, nodes_[i].y}); };
    const auto tagged = [&](std::int32_t i) { return (nodes_[i].flags & PathPoint::kTagged) != 0; };
    const auto handle = [&](DevicePoint p, std::int32_t anchor) {
        SetPen(r->selectionPen);
        xFrameEllipse(p.x - kHandleLow, p.y - kHandleLow, p.x + kHandleHigh, p.y + kHandleHigh);
        MarkLine(p, device(anchor));
    };

    std::int32_t f = 0;
    for (std::int32_t s = 0; s < segmentCount_ && f < nodeCount_; ++s) {
        const std::int32_t c = std::min(SegmentNodeCount(s), nodeCount_ - f);
        const std::int32_t e = f + c;
        // A segment of fewer than two nodes has no real node to mark, and its
        // neighbours would be counted modulo 0.
        if (c < 2) {
            f = e;
            continue;
        }
        const bool open = nodes_[e - 2].Type() == pointtype::kOpenEnd;
        const std::int32_t endNode = open ? e - 2 : f;
        for (std::int32_t i = f; i <= e - 2; ++i) {
            const DevicePoint p = device(i);
            // Neighbours are counted cyclically over the c - 1 real nodes. With f = 0 and c = 4,
            // control node 1 has before = 0 and twoAfter = (1 + 2) % 3 = 0, the same anchor.
            const std::int32_t before = i == f ? e - 2 : i - 1;
            const std::int32_t after = f + (i - f + 1) % (c - 1);
            const std::int32_t twoAfter = f + (i - f + 2) % (c - 1);
            const std::uint8_t type = nodes_[i].Type();
            if (type == pointtype::kControl1) {
                // A handle shows when just one end of its span is tagged. In a loop of one curve
                // (c == 4) both ends are the same node, so the two tags can never differ and the
                // tag alone decides.
                if (!simple && (tagged(before) != tagged(twoAfter) || (tagged(before) && c == 4))) handle(p, before);
                continue;
            }
            if (type == pointtype::kControl2 && i >= f + 2) {
                if (!simple && (tagged(i - 2) != tagged(after) || (tagged(i - 2) && c == 4))) handle(p, i + 1);
                continue;
            }
            SetPen(r->selectionPen);
            if (!simple) {
                if (i == endNode) {
                    DrawDirectionMark(view, f, e, open);
                    // Set again after the call, because device() still has to map control lines
                    // and later nodes through this view and transform.
                    SetCurrentViewAndObject(*view, transform, true);
                } else {
                    const int h = tagged(i) ? kTaggedAnchorHalf : kAnchorHalf;
                    SetBrush(tagged(i) ? r->selectionBrush : anchorBrush);
                    xFrameRectangle(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
                }
            } else if (i == f || i == endNode) {
                SetBrush(r->selectionBrush);
                xFrameEllipse(p.x - kSimpleLow, p.y - kSimpleLow, p.x + kSimpleHigh, p.y + kSimpleHigh);
            }
            SetBrush(r->hollowBrush);
            // Reading node i + 1 stays in the segment: i goes no further than e - 2, so the last
            // one read is the closing node at e - 1.
            const bool controlLine = (type == pointtype::kOpenEnd && nodes_[i + 1].Type() != pointtype::kClosing) ||
                                     type == pointtype::kSplineFirst || type == pointtype::kSplineInner ||
                                     type == pointtype::kSplineLast;
            if (controlLine) {
                SetPen(r->controlPen);
                MarkLine(p, device(i + 1));
            }
        }
        f = e;
    }
    if (!simple && attr.StrokeMapping()) DrawStrokeHandle(view, r->selectionPen, r->selectionPen, r->whiteBrush);
    PopBrush();
    PopPen();
}
