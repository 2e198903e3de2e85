// Drawing a path into the current port: the Flexbone refresh for the view's
// zoom, culling, the fill (colour, gradient, pattern, procedural background),
// the Flexbone result, the ordinary stroke (hairline runs, dashes, thick
// outlines), the clip of clip and procedural kinds, and the node marks.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "drawing/geom/dash.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/stroke_outline.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/grad_def.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster.h"

// Paints one path component in layers: the fill, the cached Flexbone result or the ordinary
// stroke, then a clip for what follows, and last the node marks. DrawComp refreshes the result for
// the zoom, culls by bounds, and flattens the nodes once into device points that the fill, the
// solid thin stroke and the clip share; thick and dashed strokes go back to the nodes. Pens,
// brushes, fill rule and opacity are global port state, so a scope object puts them back however
// the drawing ends. gDrawAbort is the signal from a culled clipping path to the loop drawing its
// siblings that the rest can be skipped.
bool gDrawAbort = false;

// The union of both rectangles, where a zero one counts as absent. For (0,0,10,10) and
// (20,5,30,15) it gives (0,0,30,15), which also covers the gap between them, so it is a limit for
// flattening and not a test of visibility.
DeviceRect VisibleDrawingRect(const DeviceRect& update, const DeviceRect* second) {
    if (second == nullptr || second->IsZero()) return update;
    if (update.IsZero()) return *second;
    return DeviceRect{std::min(update.left, second->left), std::min(update.top, second->top),
                      std::max(update.right, second->right), std::max(update.bottom, second->bottom)};
}

// Paints the polygons with whatever brush is current and ignores the path. It stands in the slot
// until another function is assigned there.
void DefaultPatternFill(PathComp&, const PatternFillRequest& request) {
    if (request.polygons > 0 && request.points && request.counts)
        xPolyPolygon(gCurrentPort.deviceContext, request.points, request.counts, request.polygons);
}

PatternFillFn gPatternFillSlot = DefaultPatternFill;

// The two rectangles are tested one after the other and not as their union: a component lying only
// in the gap between them needs no drawing. Bounds are computed here when stale, so callers may
// pass any component.
bool IsCompInDrawing(GraphComp& c, ViewTransform& view, const DeviceRect& update, const DeviceRect* second) {
    if (!c.BoundsValid()) c.ComputeBounds();
    const FloatBounds& b = c.bounds;
    return seam::IsDocRectVisible(view, update, b.minX, b.minY, b.maxX, b.maxY) ||
           (second && seam::IsDocRectVisible(view, *second, b.minX, b.minY, b.maxX, b.maxY));
}

// Splits each flattened segment into runs that can be drawn as one polyline. A run ends with the
// node marked open end or closing, that node included. With four nodes, an open end at 2 and the
// closing node at 3, draw gets (0, 3) and the loop stops, so no line runs back to the start of an
// open path. With only the closing mark at 3 it gets (0, 4).
void ForEachDeviceRun(const DeviceFlatPath& flat, const std::function<void(std::int32_t first, int count)>& draw) {
    std::int32_t first = 0;
    for (std::size_t s = 0; s < flat.segmentCounts.Size(); ++s) {
        // The cap at flat.count keeps a run inside the point array if the segment counts add up to
        // more.
        const std::int32_t end = std::min(first + flat.segmentCounts[s], flat.count);
        for (std::int32_t start = first; start < end - 1;) {
            std::int32_t stop = start;
            while (stop < end - 1) {
                const std::uint8_t type = flat.flags[stop] & PathPoint::kTypeMask;
                if (type == pointtype::kOpenEnd || type == pointtype::kClosing) break;
                ++stop;
            }
            const int run = static_cast<int>(stop - start + 1);
            // A single point makes no line; it is passed over, and start still advances beyond it.
            if (run >= 2) draw(start, run);
            start = stop + 1;
        }
        first = end;
    }
}

namespace {

// Below this opacity a fill is not painted.
constexpr float kMinFillOpacity = 0.04f;
// Below this path opacity the Flexbone result is drawn at the product of
// opacities.
constexpr float kResultOpacityLimit = 0.95f;
// The stroke is outlined from this device width on; thinner ones are
// hairlines.
constexpr std::int32_t kOutlineWidth = 2;

// The pen and brush stacks, the fill rule and the opacity as they were on
// entry, put back on every way out (a raise included).
class DrawingState {
public:
    // Only the stack depths are recorded. Fill rule and opacity go back to the fixed values 1 and
    // 1.0, so a caller that goes on painting after a nested component was drawn must set its own
    // again, as the stroke branches of DrawComp do with the opacity.
    DrawingState() : pens_(PenStackDepth()), brushes_(BrushStackDepth()) {}
    ~DrawingState() { Restore(); }
    DrawingState(const DrawingState&) = delete;
    DrawingState& operator=(const DrawingState&) = delete;
    // May run more than once: DrawComp calls it before the node marks and the destructor calls it
    // again, popping to the same depths.
    void Restore() {
        PopPensTo(pens_);
        PopBrushesTo(brushes_);
        gFillRule = 1;
        SetOpacityLevel(1.0f);
    }
    // Drops the brushes alone; a pen pushed since entry stays until Restore.
    void PopBrushes() const { PopBrushesTo(brushes_); }

private:
    int pens_;
    int brushes_;
};

// A result component drawn with the path's transform, colours and opacity,
// each put back when it is done.
class BorrowedLook {
public:
    // While this object lives the path holds the component's transform and the component the
    // path's, so nothing may read the path's own transform in that time. Both objects must outlive
    // it, since only references are kept.
    BorrowedLook(GraphComp& c, PathComp& path) : c_(c), path_(path) {
        std::swap(c_.transform, path_.transform);
        const GraphAttr& a = path.attr;
        if ((a.paintFlags & (GraphAttr::kPrimsPresent | GraphAttr::kBackgroundPresent)) && a.ExtraColors()) {
            c_.attr.InheritColours(a, colours_);
            coloursTaken_ = true;
        }
        const float opacity = (a.flags & GraphAttr::kOpacitySet) ? a.opacity : 1.0f;
        // Path opacity of 0.95 and above is ignored here and the component keeps its own. Below
        // that the two multiply: a path at 0.5 with a component at 0.8 draws at 0.4.
        if (opacity < kResultOpacityLimit) {
            savedOpacity_ = c_.attr.opacity;
            savedFlags_ = c_.attr.flags;
            opacityTaken_ = true;
            const float own = (c_.attr.flags & GraphAttr::kOpacitySet) ? c_.attr.opacity : 1.0f;
            const float product = own * opacity;
            c_.attr.opacity = product;
            // The flag has to follow the value, because readers take the opacity as 1 whenever
            // kOpacitySet is clear.
            if (product == 1.0f)
                c_.attr.flags &= static_cast<std::uint16_t>(~GraphAttr::kOpacitySet);
            else
                c_.attr.flags |= GraphAttr::kOpacitySet;
        }
    }
    // Undoes the steps in the reverse order of the constructor, so each saved value goes back over
    // the state it was read from: the flags were saved after the colours had been taken over.
    ~BorrowedLook() {
        if (opacityTaken_) {
            c_.attr.opacity = savedOpacity_;
            c_.attr.flags = savedFlags_;
        }
        if (coloursTaken_) c_.attr.RestoreColours(colours_);
        std::swap(c_.transform, path_.transform);
    }
    // A copy would swap the transforms back a second time, so copying is ruled out.
    BorrowedLook(const BorrowedLook&) = delete;
    BorrowedLook& operator=(const BorrowedLook&) = delete;

private:
    GraphComp& c_;
    PathComp& path_;
    GraphAttr::ColourSave colours_;
    bool coloursTaken_ = false;
    bool opacityTaken_ = false;
    float savedOpacity_ = 1.0f;
    std::uint16_t savedFlags_ = 0;
};

// The gradient frame in device pixels: origin and the two axis vectors.
struct GradientDeviceFrame {
    DevicePoint origin;
    DevicePoint first;
    DevicePoint second;
};

DevicePoint Minus(DevicePoint a, DevicePoint b) { return DevicePoint{a.x - b.x, a.y - b.y}; }

// A usable gradient of a paint (at least two stops), remapped through the
// extra colours when the prims apply; the copy, when one was made, is kept
// in `copy`.
const GradDef* UsableGradient(const GradDef* gradient, const GraphAttr& attr, std::unique_ptr<GradDef>& copy) {
    // The returned pointer is either the path's own gradient or the object owned by `copy`, so
    // `copy` must live as long as the result is used. If the adjusted clone cannot be made, the
    // unadjusted gradient serves. Null means there is nothing to paint a gradient with.
    if (gradient == nullptr || gradient->Stops() < 2) return nullptr;
    if ((attr.paintFlags & GraphAttr::kPrimsPresent) && attr.ExtraColors()) {
        copy = GradDef::CloneAdjusted(*gradient, attr.ExtraColors());
        if (copy) return copy.get();
    }
    return gradient;
}

// A dash array whose first entry is negative counts as no dash, and the stroke is drawn solid. A
// first entry of 0 is accepted.
bool UsableDash(const GraphAttr& attr) { return attr.Dash() != nullptr && (*attr.Dash())[0] >= 0.0f; }

std::uint32_t SelectionColor() {
    return gDrawingResources && gDrawingResources->selectionPen ? gDrawingResources->selectionPen->color
                                                                 : PaintColor::kNoDeviceColor;
}

// Falls back on the port's own resources as long as the drawing resources do not exist.
// HollowBrush does the same.
xPen* NullPen() { return gDrawingResources ? gDrawingResources->nullPen : gPortResources.nullPen; }
xBrush* HollowBrush() { return gDrawingResources ? gDrawingResources->hollowBrush : gPortResources.hollowBrush; }

}  // namespace

// Rebuilds the cached result for the given scale. When ChooseLevel answers kNoLevel the cache is
// left as it is. Otherwise the old result is dropped first, so a stroke definition without art, or
// a mapping that gives nothing, leaves an empty cache, and DrawComp then falls back on the
// ordinary stroke.
void PathComp::RefreshStrokeResult(MapDefn& mapping, double scale) {
    const std::int32_t level = mapping.ChooseLevel(scale);
    if (level == MapDefn::kNoLevel) return;
    mapping.ClearCache();
    GroupComp* art = mapping.strokeDef->Art();
    if (art && art->firstChild) {
        // Read before the mapping starts: the busy state is ended here only if no tool operation
        // was already in progress, so that an operation under way keeps its own.
        const bool busy = seam::ToolOperationInProgress();
        GraphComp* result = seam::MapOntoPath(*mapping.strokeDef, *this, mapping.nestingDepth, level, nullptr, nullptr);
        mapping.SetCache(result, level);
        if (!busy) seam::EndBusy();
    }
    mapping.level = level;
    // The bounds computation tries a level that gave nothing again only after
    // a change (a broken-off mapping at once).
    mapping.NoteOutcome(level);
    // Cleared last, when cache, level and outcome already agree with each other.
    mapping.dirty = 0;
}

std::int32_t PathComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                std::int32_t bottom, std::uint32_t flags, const DeviceRect* second, std::int32_t) {
    using namespace drawflag;
    // Every way out returns -1, so the return value does not tell whether anything was drawn.
    if (segmentCount_ < 1 || nodeCount_ < 1 || nodes_.Empty() || view == nullptr) return -1;
    const std::uint16_t fillKind = attr.FillKind();
    const std::uint16_t strokeKind = attr.StrokeKind();
    const bool mask = (flags & kMask) != 0;
    const float opacity = (attr.flags & GraphAttr::kOpacitySet) ? attr.opacity : 1.0f;
    const DeviceRect update{left, top, right, bottom};
    DeviceRect visible = VisibleDrawingRect(update, second);
    // When a clipping path lies out of view, so does everything it would let through, and the
    // early returns below raise gDrawAbort for the caller's loop. An inverse clip is left out of
    // this: out of view it hides nothing, and its followers must still be drawn.
    const bool abortsCaller = (fillKind == GraphAttr::kFillClip || fillKind == GraphAttr::kFillProc) && !(flags & kMarksOnly);

    MapDefn* mapping = attr.StrokeMapping();
    // A non-zero gExactMapping leaves the cached result alone. The refresh comes before the result
    // is tested and before the culling, so both work with the state for this zoom.
    if (mapping && gExactMapping == 0) RefreshStrokeResult(*mapping, view->xScale);
    if (!BoundsValid()) ComputeBounds();
    // A mapping that gave no result keeps the stroke: the path is drawn with
    // its own stroke then, not left invisible.
    const bool hasResult = mapping && mapping->cachedResult;

    if (!IsCompInDrawing(*this, *view, update, second)) {
        if (abortsCaller) gDrawAbort = true;
        return -1;
    }
    if (flags & kDeviceBounds) DrawBoundsBox(view);

    // Flattening, and the stroke colour of hairlines.
    std::uint32_t strokeColor = PaintColor::kNoDeviceColor;
    // The first match decides: a mask draws in 0 whatever the path's colour, the highlight in the
    // selection colour, and only then does the stroke's own colour count. A gradient stroke keeps
    // kNoDeviceColor, as it paints from its ramp.
    if (mask)
        strokeColor = 0;
    else if (flags & kHighlight)
        strokeColor = SelectionColor();
    else if (strokeKind == GraphAttr::kStrokeColor)
        strokeColor = attr.StrokeColorRef();
    DeviceFlatPath flat;
    std::vector<POINT> points;
    const bool noFill = fillKind == GraphAttr::kFillNone || fillKind == GraphAttr::kFillOther;
    // Flattening is skipped when the result is the only thing to paint. `points` then stays empty,
    // and each later user of it tests for that first.
    if (!(hasResult && noFill && !(flags & kHairlineKinds))) {
        // The margin is the stroke width in whole device pixels at the larger of the two scales:
        // width 3.7 at scales 2 and 1 gives 7.4, cut to 7. The clamp keeps the conversion to a
        // 32-bit integer in range at extreme zooms.
        const double deviceWidth = std::trunc(double{attr.strokeWidth} * std::max(view->xScale, view->yScale));
        const std::int32_t margin = static_cast<std::int32_t>(std::clamp(deviceWidth, -1e6, 1e6));
        flat = FlattenPathToDevice(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(), margin, *view,
                                   transform, &visible);
        // With no device points left there is nothing to paint or clip with, so this counts as
        // culled, including the signal to the caller.
        if (flat.count <= 0 || flat.points.Empty() || flat.flags.Empty() || flat.segmentCounts.Empty()) {
            if (abortsCaller) gDrawAbort = true;
            return -1;
        }
        points.resize(static_cast<std::size_t>(flat.count));
        for (std::int32_t i = 0; i < flat.count; ++i)
            points[static_cast<std::size_t>(i)] = POINT{flat.points[i].x, flat.points[i].y};
    }
    const int polygons = static_cast<int>(flat.segmentCounts.Size());
    const INT* counts = flat.segmentCounts.Data();
    HDC dc = gCurrentPort.deviceContext;

    DrawingState state;
    // An unpainted path still goes through the block below for the highlight and the grey outline,
    // which show where it lies. The wire frame flags are no such exception. Clip kinds are not in
    // noFill, so they get in and set their clip.
    const bool paintsNothing = (flags & kMarksOnly) || (noFill && strokeKind <= GraphAttr::kStrokeOther && !hasResult);
    if (!(paintsNothing && !(flags & (kHighlight | kGreyOutline)))) {
        SetOpacityLevel(opacity);
        gFillRule = (attr.flags & GraphAttr::kEvenOdd) ? 0 : 1;

        // The gradient frame. Under the highlight and grey outlines a gradient
        // fill is still drawn, with the frame computed as usual.
        GradientDeviceFrame frame;
        if (!(flags & (kWireFrame | kWireFrameNoStrokes)) &&
            (fillKind == GraphAttr::kFillGradient || strokeKind == GraphAttr::kStrokeGradient)) {
            // The stored vector is in object coordinates and goes through the path's transform and
            // the view. The substitute below is built from the bounds, which are document
            // coordinates already, so only the view is applied. One frame serves both fill and
            // stroke.
            if (const FloatPoint* g = GradientVector()) {
                frame.origin = ObjectToDevice(*view, transform, g[0]);
                frame.first = Minus(ObjectToDevice(*view, transform, g[1]), frame.origin);
                frame.second = Minus(ObjectToDevice(*view, transform, g[2]), frame.origin);
            } else {
                const GradDef* paint = fillKind == GraphAttr::kFillGradient ? attr.fill.gradient : attr.stroke.gradient;
                const float x0 = bounds.minX, y0 = bounds.minY, x1 = bounds.maxX, y1 = bounds.maxY;
                const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, w = x1 - x0, h = y1 - y0;
                // Runs from the middle of the left side to the middle of the right, with a second
                // axis of equal length at right angles. Bounds (0,0)-(100,40) give the origin
                // (0,20) and the axes (100,0) and (0,100).
                FloatPoint o{x0, cy}, e1{x1, cy}, e2{x0, cy + w};
                if (!(paint && paint->StopCount() > 1)) {
                    // From the centre to a corner: for the same bounds the origin is (50,20) and
                    // the axes are (50,20) and (-20,50), again perpendicular and equally long.
                    o = FloatPoint{cx, cy};
                    e1 = FloatPoint{cx + w / 2, cy + h / 2};
                    e2 = FloatPoint{cx - h / 2, cy + w / 2};
                }
                frame.origin = DocumentToDevice(*view, o);
                frame.first = Minus(DocumentToDevice(*view, e1), frame.origin);
                frame.second = Minus(DocumentToDevice(*view, e2), frame.origin);
            }
        }

        // Fill.
        if (fillKind > GraphAttr::kFillOther && fillKind <= GraphAttr::kFillProc && !(flags & kMarksOnly) &&
            opacity > kMinFillOpacity && !(flags & (kWireFrame | kWireFrameNoStrokes)) && !points.empty()) {
            // Without a pen the polygons get no border; the stroke is painted separately later.
            PushPen(NullPen());
            bool plain = true;
            // The mask comes before the fill kinds, so a gradient or pattern also lays down its
            // full shape in the mask brush.
            if (mask) {
                PushBrush(MaskBrush());
            } else if (fillKind == GraphAttr::kFillColor) {
                PushNewBrush(attr.FillColorRef(), 0, 0);
            } else if (fillKind == GraphAttr::kFillProc) {
                // The background colour needs both its flag and the extra colours; without them
                // the area is painted white.
                const bool background = (attr.paintFlags & GraphAttr::kBackgroundPresent) && attr.ExtraColors();
                PushNewBrush(background ? attr.GetBackground().ToColorRef(nullptr) : 0xFFFFFFu, 0, 0);
            } else if (fillKind == GraphAttr::kFillGradient) {
                // `copy` is scoped around the paint call because the ramp may belong to it.
                std::unique_ptr<GradDef> copy;
                if (const GradDef* g = UsableGradient(attr.fill.gradient, attr, copy)) {
                    GradientPolyPolygon(frame.origin, frame.first, frame.second, g->DisplayRamp(), polygons, counts,
                                        points.data());
                    plain = false;
                }
            } else if (fillKind == GraphAttr::kFillPattern && attr.fill.pattern) {
                // The request only borrows: points, counts and the second rectangle belong to this
                // call, so a function in the slot must not keep them after it returns.
                PatternFillRequest request;
                request.view = view;
                request.update = update;
                request.visible = visible;
                request.second = second;
                request.points = points.data();
                request.counts = counts;
                request.polygons = polygons;
                request.opacity = opacity;
                gPatternFillSlot(*this, request);
                plain = false;
            }
            // Cleared by the branches that have already painted the area themselves.
            if (plain) xPolyPolygon(dc, points.data(), counts, polygons);
            state.PopBrushes();
            gFillRule = 1;
        }

        // The Flexbone result.
        if (hasResult && !(flags & kMarksOnly) && !((flags & kWireFrameNoStrokes) && !(flags & kWireFrame))) {
            // The loop ends early if a component in the result signals that its followers are
            // clipped away. The signal concerns these components alone, so it is cleared
            // afterwards and does not stop the siblings of this path.
            for (GraphComp* c = mapping->cachedResult; c && !gDrawAbort; c = c->next) {
                BorrowedLook look(*c, *this);
                // Node marks are masked out, since they belong to the path and not to the
                // components of its result.
                c->DrawComp(view, left, top, right, bottom, flags & ~kNodeMarks, second, -1);
            }
            gDrawAbort = false;
        }

        // The ordinary stroke.
        const bool hairlineKind = (flags & kHairlineKinds) != 0;
        // Hairline kinds draw the path's own line even if a Flexbone result exists. Otherwise the
        // stroke needs a paintable stroke kind, a fill that is not procedural, and no result.
        if ((hairlineKind || (!hasResult && fillKind != GraphAttr::kFillProc && strokeKind > GraphAttr::kStrokeOther &&
                              strokeKind < GraphAttr::kStrokeProc)) &&
            !points.empty()) {
            PushBrush(HollowBrush());
            bool thin = true;
            bool draw = true;
            // Declared outside the branches since `ramp` may point into this copy until the stroke
            // is finished.
            std::unique_ptr<GradDef> copy;
            const GradDef* gradient = nullptr;
            if (flags & kHighlight) {
                SetOpacityLevel(1.0f);
                PushNewPen(PS_SOLID, 0, strokeColor, 0);
            } else if (flags & (kGreyOutline | kWireFrame | kWireFrameNoStrokes)) {
                SetOpacityLevel(1.0f);
                xPen* pen = gDrawingResources ? ((flags & kGreyOutline) ? gDrawingResources->greyPen
                                                                        : gDrawingResources->blackPen)
                                              : nullptr;
                if (pen)
                    PushPen(pen);
                else
                    PushNewPen(PS_SOLID, 0, (flags & kGreyOutline) ? 0x808080u : 0u, 0);
            } else {
                // The width is cut to whole pixels before the choice: 0.9 at scale 2 is 1.8,
                // becomes 1 and is a hairline, while 1.0 gives 2 and is outlined. The sign of the
                // width does not matter here.
                const double deviceWidth = std::trunc(std::fabs(double{attr.strokeWidth}) * view->xScale);
                thin = !(deviceWidth >= kOutlineWidth);
                if (mask) {
                    SetOpacityLevel(1.0f);
                    if (thin) PushPen(MaskPen());
                } else {
                    SetOpacityLevel(opacity);
                    if (strokeKind == GraphAttr::kStrokeGradient) {
                        gradient = UsableGradient(attr.stroke.gradient, attr, copy);
                        // A gradient stroke without a usable gradient has no
                        // colour to draw in: it is left out.
                        draw = gradient != nullptr;
                    } else if (thin) {
                        PushNewPen(PS_SOLID, 0, strokeColor, 0);
                    }
                }
                // A thick stroke is painted as a filled outline, so it takes its colour from a
                // brush and must have no pen, which would widen it. With a gradient no brush is
                // pushed; the renderer supplies the colours.
                if (!thin && draw) {
                    PushPen(NullPen());
                    if (mask)
                        PushBrush(MaskBrush());
                    else if (!gradient)
                        PushNewBrush(strokeColor, 0, 0);
                }
            }
            const GradientRamp* ramp = gradient ? gradient->DisplayRamp() : nullptr;
            if (!draw) {
                // Nothing to draw.
            } else if (!thin) {
                // Hands the gradient frame to the outliner, and is passed on only if there is a
                // ramp; without it the current brush paints the outline.
                OutlineRenderer renderer;
                renderer.ramp = ramp;
                renderer.parameters[0] = frame.origin;
                renderer.parameters[1] = frame.first;
                renderer.parameters[2] = frame.second;
                StrokeOutline(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(),
                              UsableDash(attr) ? attr.Dash()->data() : nullptr, attr.flags & GraphAttr::kCapMask,
                              attr.flags & GraphAttr::kJoinMask, attr.strokeWidth, view, transform,
                              ramp ? &renderer : nullptr, nullptr, nullptr);
            } else if (UsableDash(attr) && !hairlineKind) {
                // The path's transform is given to DashPath, so the dashes come back in document
                // coordinates and need only the view mapping. Hairline kinds skip the dashes and
                // show the line whole.
                const DashedPath dashed = DashPath(segmentCount_, segmentCounts_.Data(), nodeCount_, nodes_.Data(),
                                                   attr.Dash()->data(), transform);
                for (std::int32_t i = 0; i + 1 < dashed.count; ++i) {
                    const std::uint8_t type = dashed.nodes[i].Type();
                    // Such a node ends a dash; a line from it to the next node would fill the gap.
                    if (type == pointtype::kOpenEnd || type == pointtype::kClosing) continue;
                    const DevicePoint a = DocumentToDevice(*view, FloatPoint{dashed.nodes[i].x, dashed.nodes[i].y});
                    const DevicePoint b =
                        DocumentToDevice(*view, FloatPoint{dashed.nodes[i + 1].x, dashed.nodes[i + 1].y});
                    if (ramp) {
                        GradientLine(frame.origin, frame.first, frame.second, ramp, POINT{a.x, a.y}, POINT{b.x, b.y});
                    } else {
                        xMoveTo(dc, a.x, a.y, nullptr);
                        xLineTo(dc, b.x, b.y);
                    }
                }
            } else {
                // Reuses the points flattened for the fill, split so that open ends stay open.
                ForEachDeviceRun(flat, [&](std::int32_t start, int run) {
                    if (ramp)
                        GradientPolyline(frame.origin, frame.first, frame.second, ramp, points.data() + start, run);
                    else
                        xPolyline(dc, points.data() + start, run);
                });
            }
        }

        // The clip of clip and procedural kinds: what is drawn after the path
        // is clipped to it.
        if (!(flags & (kMarksOnly | kNoClip | kNoClipToo | kHighlight | kGreyOutline | kMask)) &&
            (fillKind == GraphAttr::kFillClip || fillKind == GraphAttr::kFillInverseClip ||
             fillKind == GraphAttr::kFillProc) &&
            !points.empty())
            ClipToPolygons(polygons, counts, points.data(), !(attr.flags & GraphAttr::kEvenOdd), nullptr);
    }
    // Done ahead of the marks so that they are not drawn with this path's opacity or with its pens
    // and brushes still on the stacks.
    state.Restore();
    if (flags & kNodeMarks) DrawNodeMarks(view, flags);
    return -1;
}
