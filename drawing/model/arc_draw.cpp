// Drawing an arc: the path's drawing with the arc's own marks on its two end
// nodes, and the XOR feedback of a drag.
#include <vector>

#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/arc_comp.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/path_hit.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// Half sides of the start node's mark and of the feedback squares.
constexpr int kStartMarkLow = 2, kStartMarkHigh = 3;
constexpr int kOutlineSquareHalf = 3;

// Puts the pen and brush stacks back at their depths and the raster
// operation the feedback found, on every way out.
class FeedbackState {
public:
    // Must be built before the first push, because the depths it returns to are those found at
    // construction. Without a device context the raster operation is left alone.
    explicit FeedbackState(HDC dc) : dc_(dc), rop_(dc ? SetROP2(dc, R2_XORPEN) : 0) {}
    ~FeedbackState() {
        PopPensTo(pens_);
        PopBrushesTo(brushes_);
        if (dc_) SetROP2(dc_, rop_);
    }
    FeedbackState(const FeedbackState&) = delete;
    FeedbackState& operator=(const FeedbackState&) = delete;

private:
    HDC dc_;
    int rop_;
    int pens_ = PenStackDepth();
    int brushes_ = BrushStackDepth();
};

}  // namespace

// Compares in component space, so the answer does not change with the zoom. An arc without nodes
// answers false.
bool ArcComp::EndsCoincide() const {
    const std::int32_t end = EndNode();
    if (end < 0) return false;
    const FloatPoint a = GetNodePoint(0), b = GetNodePoint(end);
    return IsFuzzyZero(double{a.x} - b.x, gFuzzy5e14) && IsFuzzyZero(double{a.y} - b.y, gFuzzy5e14);
}

std::int32_t ArcComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom, std::uint32_t flags, const DeviceRect* second, std::int32_t resume) {
    if (view == nullptr) return -1;
    if (!IsCompInDrawing(*this, *view, DeviceRect{left, top, right, bottom}, second)) {
        // A clipping fill that misses the area sets gDrawAbort, unless this pass draws marks
        // alone.
        if (attr.FillKind() == GraphAttr::kFillClip && !(flags & drawflag::kMarksOnly)) gDrawAbort = true;
        return -1;
    }
    // The mark flag is taken out so that the path does not put its own marks on nodes the arc
    // marks itself.
    PathComp::DrawComp(view, left, top, right, bottom, flags & ~drawflag::kNodeMarks, second, resume);
    const TDrawingResources* r = gDrawingResources;
    const std::int32_t end = EndNode();
    if (!(flags & drawflag::kNodeMarks) || end < 0 || !r || !r->selectionPen || !r->selectionBrush || !r->whiteBrush)
        return -1;
    const int pens = PenStackDepth(), brushes = BrushStackDepth();
    const auto markBrush = [&](std::int32_t node) {
        // With no node tagged both marks are filled; once one is tagged, the other turns white to
        // set them apart.
        return IsNodeTagged(node) || tagCount == 0 ? r->selectionBrush : r->whiteBrush;
    };
    PushPen(r->selectionPen);
    PushBrush(markBrush(end));
    DrawDirectionMark(view, 0, end + 2, true);
    PopBrush();
    PopPen();
    // On a full circle the two marks would cover each other, so the end mark stands alone.
    if (!EndsCoincide()) {
        PushPen(r->selectionPen);
        PushBrush(markBrush(0));
        SetCurrentViewAndObject(*view, transform, true);
        const DevicePoint p = CurrentToDevice(GetNodePoint(0));
        // A node at 100 gives 98 to 103, reaching one further on the high side.
        xFrameRectangle(p.x - kStartMarkLow, p.y - kStartMarkLow, p.x + kStartMarkHigh, p.y + kStartMarkHigh);
        PopBrush();
        PopPen();
    }
    if (attr.StrokeMapping()) DrawStrokeHandle(view, r->selectionPen, r->selectionPen, r->whiteBrush);
    PopPensTo(pens);
    PopBrushesTo(brushes);
    return -1;
}

void ArcComp::DrawOutline(ViewTransform* view, std::int32_t moving, int selected) {
    const TDrawingResources* r = gDrawingResources;
    const std::int32_t end = EndNode();
    // Tested before the raster operation changes, so an early return leaves the port as it was.
    if (!view || end < 0 || !r || !r->lightGreyPen || !r->lightGreyBrush || !r->hollowBrush) return;
    HDC dc = gCurrentPort.deviceContext;
    // Under XOR a second call with the same arguments erases the first, so view, nodes, tags,
    // moving and selected must be unchanged between the two.
    FeedbackState state(dc);
    PushPen(r->lightGreyPen);
    PushBrush(r->hollowBrush);
    // Sets the mapping that square relies on when it converts a node to device pixels.
    SetCurrentViewAndObject(*view, transform, true);
    const auto square = [&](std::int32_t node, bool filled) {
        SetBrush(filled ? r->lightGreyBrush : r->hollowBrush);
        const DevicePoint p = CurrentToDevice(GetNodePoint(node));
        xRectangle(dc, p.x - kOutlineSquareHalf, p.y - kOutlineSquareHalf, p.x + kOutlineSquareHalf,
                   p.y + kOutlineSquareHalf);
    };
    const bool startTagged = IsNodeTagged(0), endTagged = IsNodeTagged(end);
    square(0, startTagged);
    square(end, endTagged);
    // Both ends on one point: under XOR the two squares cancel, so one more
    // shows where the dragged end is.
    if (EndsCoincide()) square(moving != 0 ? 0 : end, startTagged && endTagged);
    SetBrush(r->hollowBrush);

    const DeviceFlatPath flat = FlattenPathToDevice(SegmentCount(), SegmentCounts(), NodeCount(), Nodes(), 0, *view,
                                                    transform, nullptr);
    if (flat.count > 0 && !flat.points.Empty() && !flat.flags.Empty()) {
        std::vector<POINT> points(static_cast<std::size_t>(flat.count));
        for (std::int32_t i = 0; i < flat.count; ++i)
            points[static_cast<std::size_t>(i)] = POINT{flat.points[i].x, flat.points[i].y};
        // One polyline per run keeps separate runs from being joined by a stray line.
        ForEachDeviceRun(flat, [&](std::int32_t first, int count) { xPolyline(dc, points.data() + first, count); });
    }

    // With 7 nodes the handle is drawn for node 0 and for nodes 4 to 6, besides the handle's own
    // code and -1; a drag of another node leaves it out of the feedback.
    const bool handleMoves = moving == PathHit::kStrokeHandleNode || moving == 0 || moving == -1 ||
                             moving >= NodeCount() - 3;
    if (attr.RawMapping() && handleMoves) {
        // If a selection resource is missing, the handle falls back to light grey, whose pen and
        // brush were tested at the start.
        if (selected && r->selectionPen && r->whitePen && r->whiteBrush)
            DrawStrokeHandle(view, r->selectionPen, r->whitePen, r->whiteBrush);
        else
            DrawStrokeHandle(view, r->lightGreyPen, r->lightGreyPen, r->lightGreyBrush);
    }
}
