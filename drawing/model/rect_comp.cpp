/*
 * Keeps a rectangle as two corner points in its own space plus a transform, and answers questions
 * by moving one side into the other's space. Segment and hit tests carry points back into the
 * rectangle's space, where a rotated rectangle is a plain box; bounds, node test, drawing and path
 * conversion carry the corners forward. DrawComp reads the corners that ComputeBounds cached, so
 * they must be current by then. For clip, gradient and procedural fills it also changes the clip,
 * which stays changed for whatever is drawn next.
 */
#include "drawing/model/rect_comp.h"

#include <utility>
#include <algorithm>
#include <cmath>
#include <memory>

#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/geom/xidgeom.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/xbmp.h"

// Opposite corners may come in either order: (9, 2) and (4, 7) are stored as x0 4, y0 2, x1 9, y1
// 7. The type code is set in the body because the given attributes may carry another one.
RectComp::RectComp(float ax, float ay, float bx, float by, const GraphAttr* attributes, const TransformHandle* t)
    : GraphComp(comptype::kRect, attributes),
      x0(std::min(ax, bx)),
      y0(std::min(ay, by)),
      x1(std::max(ax, bx)),
      y1(std::max(ay, by)) {
    attr.typeCode = comptype::kRect;
    if (t) transform.CopyFrom(*t);
}

RectComp::RectComp(const RectComp& other) : GraphComp(other), x0(other.x0), y0(other.y0), x1(other.x1), y1(other.y1) {
    std::copy(std::begin(other.corners), std::end(other.corners), std::begin(corners));
}

// The corners run round the outline, so they serve as a polygon, and the neighbours of out[0] are
// out[1] and out[3]; the direction mark in DrawComp counts on this.
void RectComp::DocumentCorners(FloatPoint out[4]) const {
    const FloatPoint local[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (int i = 0; i < 4; ++i) out[i] = TransformPoint(transform, local[i]);
}

void RectComp::ComputeBounds() {
    DocumentCorners(corners);
    FloatPoint min = corners[0], max = corners[0];
    for (const FloatPoint& p : corners) ExtendBounds(min, max, p);
    const float w = attr.strokeWidth;
    bounds = {min.x - w, min.y - w, max.x + w, max.y + w};
    flags |= kBoundsValid;
}

void RectComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    GraphComp::SwapContents(other);
    // The cast is unchecked, so other must be a RectComp or derived from it.
    auto& rect = static_cast<RectComp&>(other);
    std::swap(x0, rect.x0);
    std::swap(y0, rect.y0);
    std::swap(x1, rect.x1);
    std::swap(y1, rect.y1);
    std::swap(corners, rect.corners);
}

std::unique_ptr<GraphComp> RectComp::Duplicate(double offset) const {
    // Builds a plain RectComp, so a derived class needs an override of its own to keep its type.
    // The offset goes into the transform, and x0 to y1 stay as they are.
    auto copy = std::make_unique<RectComp>(*this);
    copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

std::unique_ptr<PathComp> RectComp::CvtPathComp() const {
    FloatPoint points[4];
    DocumentCorners(points);
    auto path = std::make_unique<PathComp>();
    path->InitFromPoints(PathComp::kPolyline, 4, points, &attr, nullptr, true);
    path->SetTypeCode(attr.StrokeMapping() ? comptype::kStrokedPath : comptype::kPath);
    return path;
}

namespace {

// The ordered box of the rectangle (the reader keeps corners as written).
struct OrderedBox {
    float left, bottom, right, top;
};
OrderedBox Ordered(const RectComp& r) {
    return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

// Clamps instead of wrapping, so 40000 becomes 32767 and not -25536, a point on the opposite side.
std::int16_t ToInt16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

// Half a side of the selection squares on the corners.
constexpr int kCornerSquareHalf = 3;
constexpr COLORREF kCornerSquareColor = 0x404040;

// The clip after a clip, inverse-clip, gradient or procedural rectangle:
// kind 24 keeps what lies inside the rectangle's device polygon, the others
// what lies outside it (the visible rectangle stands for "everything" when
// no clip is in force on a device port).
void RecombineClip(std::uint16_t fillKind, const POINT (&corners)[4], const DeviceRect& visible) {
    const bool inside = fillKind == GraphAttr::kFillClip;
    if (PrimitivesAreRenderer()) {
        if (gCurrentPort.bmp == nullptr) return;
        if (inside) {
            const INT count = 4;
            ClipToPolygons(1, &count, corners, true, nullptr);
            return;
        }
        // Even-odd filling of the whole bitmap and the rectangle together: a point inside both is
        // counted twice and drops out, a point in the bitmap alone is counted once and stays.
        const LONG w = gCurrentPort.bmp->width, h = gCurrentPort.bmp->height;
        const POINT both[8] = {{0, 0}, {w, 0}, {w, h}, {0, h}, corners[0], corners[1], corners[2], corners[3]};
        const INT counts[2] = {4, 4};
        ClipToPolygons(2, counts, both, false, nullptr);
        return;
    }
    const INT count = 4;
    HRGN polygon = CreatePolyPolygonRgn(corners, &count, 1, ALTERNATE);
    if (polygon == nullptr) return;
    HRGN combined = CreateRectRgn(0, 0, 0, 0);
    if (combined) {
        if (gSavedClipRgn) {
            CombineRgn(combined, gSavedClipRgn, polygon, inside ? RGN_AND : RGN_DIFF);
        } else if (inside) {
            CombineRgn(combined, polygon, nullptr, RGN_COPY);
        } else {
            HRGN all = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
            if (all) CombineRgn(combined, all, polygon, RGN_DIFF);
            if (all) DeleteObject(all);
        }
        SetClipRegion(combined);  // the old saved region goes, a copy of this one stays
        DeleteObject(combined);
    }
    DeleteObject(polygon);
}

}  // namespace

bool RectComp::CrossesSegment(FloatPoint p, FloatPoint q) {
    const OrderedBox b = Ordered(*this);
    const FloatPoint a = InverseTransformPoint(transform, p);
    return SegmentMeetsBox(FloatPoint{b.left, b.bottom}, FloatPoint{b.right, b.top}, a, InverseTransformPoint(transform, q));
}

bool RectComp::NodesInRect(DevicePoint a, DevicePoint b, bool, ViewTransform* view) {
    if (view == nullptr) return false;
    const FloatPoint local[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (const FloatPoint& corner : local) {
        const DevicePoint d = ObjectToDevice(*view, transform, corner);
        // Device y grows downwards, so a, the lower left point, has the larger y: with a (10, 90)
        // and b (50, 20), a corner at (30, 40) counts.
        if (a.x <= d.x && d.x <= b.x && b.y <= d.y && d.y <= a.y) return true;
    }
    return false;
}

std::uint32_t RectComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t mode, PathHit*) {
    if (!(mode & 3) || view == nullptr) return 0;
    const FloatPoint p = DeviceToObject(*view, transform, DevicePoint16{ToInt16(x), ToInt16(y)});
    const double t = seam::HitTolerance(view) / 2.0;
    const OrderedBox b = Ordered(*this);
    // Both tests are needed, because nearEdge alone measures to endless lines. For a box from 0 to
    // 100 on both axes and t 2, (0, 500) is near the left line but outside the grown box, and (50,
    // 50) is inside but near no edge.
    const bool inGrown = b.left - t <= p.x && p.x <= b.right + t && b.bottom - t <= p.y && p.y <= b.top + t;
    const bool nearEdge = std::fabs(p.x - b.left) <= t || std::fabs(p.x - b.right) <= t ||
                          std::fabs(p.y - b.bottom) <= t || std::fabs(p.y - b.top) <= t;
    return inGrown && nearEdge ? 1 : 0;
}

std::int32_t RectComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom, std::uint32_t flags, const DeviceRect* second, std::int32_t) {
    if (view == nullptr) return -1;
    const DeviceRect update{left, top, right, bottom};
    if (!IsCompInDrawing(*this, *view, update, second)) {
        // A clip rectangle outside the drawn area would leave nothing visible inside it, so
        // gDrawAbort is raised in place of setting such a clip.
        if (attr.FillKind() == GraphAttr::kFillClip && !(flags & drawflag::kMarksOnly)) gDrawAbort = true;
        return -1;
    }
    if (flags & drawflag::kDeviceBounds) DrawBoundsBox(view);
    POINT device[4];
    for (int i = 0; i < 4; ++i) {
        const DevicePoint d = DocumentToDevice(*view, corners[i]);
        device[i] = POINT{d.x, d.y};
    }
    // The stacks and the clip come back on every way out, a raise included.
    struct Restorer {
        int pens = PenStackDepth(), brushes = BrushStackDepth();
        // Filled for a stroke definition box alone. For other rectangles it stays null, so the
        // clip that RecombineClip sets outlives this object.
        std::unique_ptr<xClip> clip;
        int rasterMode = -1;
        ~Restorer() {
            PopPensTo(pens);
            PopBrushesTo(brushes);
            if (clip) RestoreClip(clip.get());
            if (rasterMode >= 0) xSetRasterMode(rasterMode);
        }
    };
    if (!(flags & drawflag::kMarksOnly)) {
        Restorer restorer;
        // A stroke definition box is drawn as an outline from a copy of its
        // attributes: drawing must not change what the document saves.
        const bool box = TypeCode() == comptype::kStrokeDef;
        GraphAttr look(attr);
        if (box) {
            look.SetFillKind(GraphAttr::kFillNone);
            look.strokeWidth = 0.0f;
            look.SetStrokeKind(GraphAttr::kStrokeColor);
        }
        // The box is clipped to the update rectangle on device ports (a
        // bitmap port's renderer clips to the bitmap).
        if (box && !PrimitivesAreRenderer()) {
            restorer.clip.reset(GetCurrentClip());
            HRGN updateRegion = CreateRectRgn(left, top, right, bottom);
            SetClipRegion(updateRegion);
            if (updateRegion) DeleteObject(updateRegion);
        }
        // Rounds to the nearest pixel: 1.3 units at a scale of 2 give 2.6 and a pen of 3. Width 0
        // remains 0, which GDI draws one pixel wide. The clamp keeps the cast to int in range.
        const double width = std::trunc(double{look.strokeWidth} * view->xScale + 0.5);
        PushNewPen(PS_SOLID, static_cast<int>(std::clamp(width, 0.0, 1e6)), look.StrokeColorRef(), 0);
        if (look.FillKind() == GraphAttr::kFillColor)
            PushNewBrush(look.FillColorRef(), 0, 0);
        else
            PushBrush(gDrawingResources ? gDrawingResources->hollowBrush : gPortResources.hollowBrush);
        // Drawn before the clip is recombined, or the outline would be cut by the rectangle's own
        // clip.
        xFramePolygon(device, 4);
        const std::uint16_t kind = look.FillKind();
        if (!box && (kind == GraphAttr::kFillGradient || kind == GraphAttr::kFillProc || kind == GraphAttr::kFillClip ||
                     kind == GraphAttr::kFillInverseClip))
            RecombineClip(kind, device, VisibleDrawingRect(update, second));
        if (box) {
            // Takes u along the side from corner 0 to corner 3 and v along the side from corner 0
            // to corner 1. For a box from (0, 0) to (100, 40) with an identity transform the mark
            // runs (75, 20), (25, 20), (25, 30), the same lines StrkDefComp::HitTest accepts.
            const auto at = [&](double u, double v) {
                const FloatPoint c0 = corners[0], c1 = corners[1], c3 = corners[3];
                const FloatPoint p{static_cast<float>(c0.x + u * (c3.x - c0.x) + v * (c1.x - c0.x)),
                                   static_cast<float>(c0.y + u * (c3.y - c0.y) + v * (c1.y - c0.y))};
                const DevicePoint d = DocumentToDevice(*view, p);
                return POINT{d.x, d.y};
            };
            const POINT mark[3] = {at(0.75, 0.5), at(0.25, 0.5), at(0.25, 0.75)};
            xPolyline(gCurrentPort.deviceContext, mark, 3);
        }
    }
    if (flags & drawflag::kNodeMarks) {
        Restorer restorer;
        PushNewPen(PS_SOLID, 1, kCornerSquareColor, 0);
        // With XOR, drawing the same squares again removes them and brings the pixels back.
        restorer.rasterMode = xSetRasterMode(R2_XORPEN);
        for (const POINT& p : device)
            xFrameRectangle(p.x - kCornerSquareHalf, p.y - kCornerSquareHalf, p.x + kCornerSquareHalf,
                            p.y + kCornerSquareHalf);
    }
    return -1;
}
