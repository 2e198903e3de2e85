/*
 * Draws, hit-tests and resizes the preview of a box that marks out one pattern cell, and turns the
 * artwork touching the box into a stored pattern definition. The cell is x0, y0, x1, y1 under
 * transform; previewCount widens it to the outer area that sets the bounds and the ring of
 * repeated artwork. DrawComp and BuildPatDef both choose objects through Qualifies, so preview and
 * definition use the same selection rule. DefinePattern adds the result to gPatternStore or
 * overwrites a stored pattern. lastPattern is a borrowed pointer, checked against the store before
 * it is read.
 */
#include "drawing/model/patt_def_comp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/saturate.h"
#include "core/stream.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/definition_users.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/named_store.h"
#include "drawing/model/pat_def.h"
#include "drawing/model/path_comp.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/drawing_resources.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/raster.h"
#include "render/seams.h"

namespace {

constexpr float kHitHalfTolerance = 1.5f;
constexpr std::uint32_t kPreviewFlag = 0x200;
constexpr std::uint32_t kPreviewCopyFlags = 0x4400;
constexpr COLORREF kPreviewRingColor = 0xCCCCCC;


// TransformPoint leaves t as the current transform, which the remaining corners reuse. Corner 0
// therefore has to go first, with nothing in between that changes the current transform.
void MapCorners(const TransformHandle& t, const FloatPoint local[4], FloatPoint out[4]) {
    out[0] = TransformPoint(t, local[0]);
    for (int i = 1; i < 4; ++i) out[i] = ApplyCurrentTransform(local[i]);
}

// The four corners of the bounds (min, max) through the inverse of t, and
// their bounding box.
void InverseBox(const TransformHandle& t, FloatPoint min, FloatPoint max, FloatPoint& outMin, FloatPoint& outMax) {
    const FloatPoint c[4] = {{min.x, min.y}, {min.x, max.y}, {max.x, max.y}, {max.x, min.y}};
    outMin = outMax = InverseTransformPoint(t, c[0]);
    for (int i = 1; i < 4; ++i) {
        const FloatPoint p = ApplyCurrentTransform(c[i]);
        outMin = FloatPoint{std::min(outMin.x, p.x), std::min(outMin.y, p.y)};
        outMax = FloatPoint{std::max(outMax.x, p.x), std::max(outMax.y, p.y)};
    }
}

// The five device points of a closed frame.
void DeviceFrame(ViewTransform& view, const FloatPoint corners[4], POINT out[5]) {
    for (int i = 0; i < 4; ++i) {
        const DevicePoint d = DocumentToDevice(view, corners[i]);
        out[i] = POINT{d.x, d.y};
    }
    out[4] = out[0];
}

}  // namespace

PattDefComp::PattDefComp(float ax, float ay, float bx, float by, const GraphAttr* attributes,
                         const TransformHandle* t, PatDef* last)
    : RectComp(ax, ay, bx, by, attributes, t), lastPattern(last) {
    attr.typeCode = comptype::kPatternBox;
}

RStream& PattDefComp::Write(RStream& stream) {
    AlertMsg("PattDefComp should not be saved.");
    return stream;
}

void PattDefComp::SwapContents(GraphComp& other) {
    if (&other == this) return;
    RectComp::SwapContents(other);
    auto& box = static_cast<PattDefComp&>(other);
    std::swap(previewCount, box.previewCount);
    std::swap(lastPattern, box.lastPattern);
    std::swap(boxFlag, box.boxFlag);
}

std::unique_ptr<GraphComp> PattDefComp::Duplicate(double offset) const {
    auto copy = std::make_unique<PattDefComp>(x0, y0, x1, y1, &attr, &transform, lastPattern);
    copy->previewCount = previewCount;
    copy->boxFlag = boxFlag;
    if (!IsFuzzyZero(offset, gFuzzy3e9)) copy->transform.Translate(static_cast<float>(offset), static_cast<float>(offset));
    return copy;
}

// The integer division gives the cells added on each side: a count of 3 gives 1, so x0 = 10 and x1
// = 30 become left = -10 and right = 50, three cells wide. If x1 is below x0, w is negative and
// left exceeds right, so callers that need ordered edges sort them.
void PattDefComp::PreviewArea(float& left, float& bottom, float& right, float& top) const {
    const float n = static_cast<float>(previewCount / 2);
    const float w = x1 - x0, h = y1 - y0;
    left = x0 - n * w;
    right = x1 + n * w;
    bottom = y0 - n * h;
    top = y1 + n * h;
}

void PattDefComp::OuterCorners(FloatPoint out[4]) const {
    float l, b, r, t;
    PreviewArea(l, b, r, t);
    const FloatPoint local[4] = {{l, b}, {l, t}, {r, t}, {r, b}};
    MapCorners(transform, local, out);
}

void PattDefComp::InnerCorners(FloatPoint out[4]) const {
    const FloatPoint local[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    MapCorners(transform, local, out);
}

void PattDefComp::ComputeBounds() {
    FloatPoint c[4];
    OuterCorners(c);
    FloatPoint min = c[0], max = c[0];
    for (const FloatPoint& p : c) {
        min = FloatPoint{std::min(min.x, p.x), std::min(min.y, p.y)};
        max = FloatPoint{std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    bounds = FloatBounds{min.x, min.y, max.x, max.y};
    flags |= kBoundsValid;
}

// Works in the box's own coordinates, where its sides follow the axes even if transform rotates
// it. The object's kept bounds reject first, and GetBounds is asked only for what remains. Both
// tests use boxes around the object, so it can count as touching although its outline does not
// reach the cell.
bool PattDefComp::Touches(GraphComp& c) {
    const float bx0 = std::min(x0, x1), bx1 = std::max(x0, x1);
    const float by0 = std::min(y0, y1), by1 = std::max(y0, y1);
    if (!c.BoundsValid()) c.ComputeBounds();
    FloatPoint min, max;
    InverseBox(transform, FloatPoint{c.bounds.minX, c.bounds.minY}, FloatPoint{c.bounds.maxX, c.bounds.maxY}, min,
               max);
    if (!RectsOverlap(min.x, min.y, max.x, max.y, bx0, by0, bx1, by1)) return false;
    FloatPoint a, b;
    c.GetBounds(a, b, 0);
    InverseBox(transform, a, b, min, max);
    return RectsOverlap(min.x, min.y, max.x, max.y, bx0, by0, bx1, by1);
}

// Decides for preview and definition alike which objects take part. Objects that are themselves
// filled with a pattern are refused, and Touches, the costliest test, comes last.
bool PattDefComp::Qualifies(GraphComp& c) {
    const std::uint16_t type = c.attr.typeCode;
    if (!comptype::IsPathFamily(type) && !comptype::IsText(type) && !comptype::IsClone(type)) return false;
    if (c.attr.FillKind() == GraphAttr::kFillPattern) return false;
    if (c.attr.StrokeKind() == 96) return false;
    return Touches(c);
}

std::uint32_t PattDefComp::HitTest(ViewTransform* view, std::int32_t x, std::int32_t y, std::uint32_t, PathHit*) {
    if (!view) return 0;
    // Clamping holds a far-off x or y at the 16 bit limit instead of letting it wrap round to a
    // point that may lie inside the box.
    const FloatPoint p = DeviceToObject(*view, transform, DevicePoint16{ClampTo16(x), ClampTo16(y)});
    const float t = kHitHalfTolerance;
    float l, b, r, top;
    PreviewArea(l, b, r, top);
    const float il = std::min(x0, x1), ir = std::max(x0, x1), ib = std::min(y0, y1), it = std::max(y0, y1);
    const float ol = std::min(l, r), orr = std::max(l, r), ob = std::min(b, top), ot = std::max(b, top);
    const bool insideOuter = p.x >= ol - t && p.x <= orr + t && p.y >= ob - t && p.y <= ot + t;
    const bool insideInner = p.x >= il - t && p.x <= ir + t && p.y >= ib - t && p.y <= it + t;
    if (!insideOuter) return 0;
    // A selected box is hit only in the ring between the two frames, so a click well inside the
    // cell passes it by. An unselected box is hit only near its outer edge: with that edge at 50
    // on the right, p.x = 51 hits, while 48 does not unless another edge is near.
    if (IsSelected()) return insideInner ? 0 : 1;
    const bool nearEdge = std::fabs(p.x - ol) <= t || std::fabs(p.x - orr) <= t || std::fabs(p.y - ob) <= t ||
                          std::fabs(p.y - ot) <= t;
    return nearEdge ? 1 : 0;
}

// Tells whether the segment crosses the rectangle's border, so one that lies wholly inside does
// not count. Each end gets a bit for each side it lies beyond; an end on the border has code 0 and
// counts as inside.
bool SegmentCrossesRectOutline(float minX, float minY, float maxX, float maxY, FloatPoint p, FloatPoint q) {
    const auto code = [&](FloatPoint v) {
        int c = 0;
        if (v.x < minX) c |= 1;
        if (v.x > maxX) c |= 2;
        if (v.y < minY) c |= 4;
        if (v.y > maxY) c |= 8;
        return c;
    };
    const int a = code(p), b = code(q);
    if (a & b) return false;
    if (a == 0 && b == 0) return false;
    if (a == 0 || b == 0) return true;
    // Both ends are outside, beyond different sides, and the line may still pass a corner by. For
    // a rectangle from 0 to 10, p = (-5, 5) and q = (5, 20) have codes 1 and 8, yet all four
    // corners give a negative d, so there is no crossing. A corner exactly on the line gives d = 0
    // and counts as crossed.
    const double dx = static_cast<double>(q.x) - p.x, dy = static_cast<double>(q.y) - p.y;
    if (IsFuzzyZero(dx, gFuzzy5e10) && IsFuzzyZero(dy, gFuzzy5e10)) return false;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double nx = -dy / length, ny = dx / length;
    const FloatPoint corners[4] = {{minX, minY}, {minX, maxY}, {maxX, maxY}, {maxX, minY}};
    int positive = 0, negative = 0;
    for (const FloatPoint& c : corners) {
        const double d = (c.x - p.x) * nx + (c.y - p.y) * ny;
        if (d > 0) ++positive;
        if (d < 0) ++negative;
    }
    return !(positive == 4 || negative == 4);
}

bool PattDefComp::CrossesSegment(FloatPoint p, FloatPoint q) {
    // InverseTransformPoint leaves the inverse current for the next call, so p has to be mapped
    // before q.
    const FloatPoint a = InverseTransformPoint(transform, p);
    const FloatPoint b = ApplyCurrentTransform(q);
    if (SegmentCrossesRectOutline(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1), a, b))
        return true;
    float l, bo, r, t;
    PreviewArea(l, bo, r, t);
    return SegmentCrossesRectOutline(std::min(l, r), std::min(bo, t), std::max(l, r), std::max(bo, t), a, b);
}

DeviceRect PattDefComp::VisibleDeviceRect(ViewTransform* view) {
    const DeviceRect box = GetDeviceBounds(view, nullptr);
    const RECT v = seam::EditingViewBounds(view);
    return DeviceRect{std::max<std::int32_t>(box.left, v.left), std::max<std::int32_t>(box.top, v.top),
                      std::min<std::int32_t>(box.right, v.right), std::min<std::int32_t>(box.bottom, v.bottom)};
}

// Without kPreviewFlag this outlines the two frames, or draws nothing for kMarksOnly. With it, the
// ring is filled, the artwork is repeated under a clip and the frames are drawn last, on top. The
// result is -1 on each path.
std::int32_t PattDefComp::DrawComp(ViewTransform* view, std::int32_t left, std::int32_t top, std::int32_t right,
                                   std::int32_t bottom, std::uint32_t drawFlags, const DeviceRect* second,
                                   std::int32_t) {
    if (!view) return -1;
    if (!BoundsValid()) ComputeBounds();
    FloatPoint outer[4], inner[4];
    OuterCorners(outer);
    InnerCorners(inner);
    POINT frames[10];
    DeviceFrame(*view, outer, frames);
    DeviceFrame(*view, inner, frames + 5);
    const INT counts[2] = {5, 5};
    HDC dc = gCurrentPort.deviceContext;

    if (!(drawFlags & kPreviewFlag)) {
        if (!(drawFlags & drawflag::kMarksOnly)) {
            PushPen(gBlackPenRecord);
            xPolyline(dc, frames, 5);
            xPolyline(dc, frames + 5, 5);
            PopPen();
        }
        return -1;
    }

    xClip* saved = GetCurrentClip();
    const DeviceRect v = VisibleDeviceRect(view);
    const RECT visible{v.left, v.top, v.right, v.bottom};
    ClipToRect(&visible, nullptr);

    PushPen(gPortResources.nullPen);
    PushNewBrush(kPreviewRingColor, 0, 0);
    const std::int32_t rule = gFillRule;
    // The inner frame is covered by both polygons, so the alternate rule leaves it unfilled: only
    // the ring turns grey and the real artwork in the cell stays visible.
    gFillRule = 0;
    const int previousMode = dc ? SetPolyFillMode(dc, ALTERNATE) : 0;
    xPolyPolygon(dc, frames, counts, 2);
    ClipToPolygons(2, counts, frames, false, nullptr);

    // The artwork touching the box, repeated along the box's own axes.
    const std::int32_t n = 3 * previewCount;
    const float w = x1 - x0, h = y1 - y0;
    TransformHandle inverse;
    inverse.CopyFrom(transform).Invert();
    VisibleCompIter walk(0x1000, nullptr, false);
    for (GraphComp* c = walk.First(seam::EditingViewFirstObject(view), walk::kEnterGroups | walk::kNoGroupEffects); c;
         c = walk.Next()) {
        if (c == this) continue;
        // Other pattern boxes are not repeated, and a selected one is deselected here, so drawing
        // a preview can change the selection.
        if (c->attr.typeCode == comptype::kPatternBox) {
            if (c->IsSelected()) c->Select(false);
            continue;
        }
        if (!Qualifies(*c)) continue;
        for (std::int32_t a = 0; a < n; ++a) {
            for (std::int32_t b = 0; b < n; ++b) {
                const TransformLoan loan(*c);
                // Each turn starts from loan.Own(), so the shifts do not add up. The object goes
                // to the page, then into the box's coordinates, is moved there by whole cells and
                // returns to the page. Shifting before the inverse would ignore the box's rotation
                // and scale.
                c->transform.CopyFrom(loan.Own())
                    .Concat(inverse)
                    .Translate(static_cast<float>(a - n / 2) * w, static_cast<float>(b - n / 2) * h)
                    .Concat(transform);
                c->InvalidateBounds();
                c->DrawComp(view, left, top, right, bottom, kPreviewCopyFlags, second, -1);
            }
        }
    }

    RestoreClip(saved);
    if (dc) SetPolyFillMode(dc, previousMode);
    gFillRule = rule;
    PopBrush();
    PopPen();
    xPen* highlight = gDrawingResources ? gDrawingResources->selectionPen : nullptr;
    PushPen(highlight ? highlight : gBlackPenRecord);
    PushBrush(gPortResources.hollowBrush);
    xPolyline(dc, frames, 5);
    xPolyline(dc, frames + 5, 5);
    PopBrush();
    PopPen();
    delete saved;
    return -1;
}

void PattDefComp::EnlargePreview(ViewTransform* view) {
    if (previewCount >= kMaxPreview) return;
    // The area is taken after the count has grown and the bounds are invalidated, so that it
    // includes the new cells.
    previewCount += 2;
    InvalidateBounds();
    if (view) seam::InvalidateArea(view, VisibleDeviceRect(view), true);
}

void PattDefComp::ReducePreview(ViewTransform* view) {
    // Taken while the count is still the larger one, since the cells given up are the ones that
    // need repainting.
    const DeviceRect former = view ? VisibleDeviceRect(view) : DeviceRect{};
    if (previewCount <= kMinPreview) return;
    previewCount -= 2;
    InvalidateBounds();
    if (view) seam::InvalidateArea(view, former, true);
}

bool PattDefComp::HandleCommand(ViewTransform* view, int command) {
    switch (command) {
        case kEnlargeCommand: EnlargePreview(view); return true;
        case kReduceCommand: ReducePreview(view); return true;
        case kDefineCommand: DefinePattern(view); return true;
        case kToggleBoxCommand: boxFlag = boxFlag ? 0 : 1; return true;
        default: return false;
    }
}

std::unique_ptr<PatDef> PattDefComp::BuildPatDef(ViewTransform* view, const char* name) {
    GraphComp* first = nullptr;
    GraphComp* last = nullptr;
    bool translucent = false;
    // The copies are freed when a conversion raises.
    struct ChainGuard {
        GraphComp*& first;
        bool armed = true;
        ~ChainGuard() {
            while (armed && first) {
                GraphComp* next = first->next;
                delete first;
                first = next;
            }
        }
    } guard{first};
    {
        VisibleCompIter walk(0x1000, nullptr, false);
        for (GraphComp* c = walk.First(seam::EditingViewFirstObject(view), walk::kEnterGroups | walk::kNoGroupEffects);
             c; c = walk.Next()) {
            if (c == this || !Qualifies(*c)) continue;
            std::unique_ptr<PathComp> copy = c->CvtPathComp();
            if (!copy) continue;
            if (copy->attr.flags & GraphAttr::kOpacitySet) {
                copy->attr.flags = static_cast<std::uint16_t>(copy->attr.flags & ~GraphAttr::kOpacitySet);
                copy->attr.opacity = 1.0f;
                translucent = true;
            }
            // From here the guard's chain is what owns the copy, so it has to be linked in before
            // anything else can throw.
            PathComp* p = copy.release();
            p->prev = last;
            p->next = nullptr;
            if (last)
                last->next = p;
            else
                first = p;
            last = p;
        }
    }
    if (!first) {
        AlertMsg("No valid object inside the pattern defination area.");
        return nullptr;
    }
    if (translucent) AlertMsg("Opacity of translucent objects in the pattern has been reset to 100%%.");
    auto pattern = std::make_unique<PatDef>(x0, y0, x1, y1, first, &attr, &transform, name);
    // Disarmed only once the PatDef exists and has the chain; if building it throws, the guard
    // still frees the copies.
    guard.armed = false;
    return pattern;
}

namespace {

// The last pattern this box defined may since have been deleted from the
// store (the library emptied, its document closed): only a pattern the store
// still holds may give the name and owner of the next one.
bool StoreHolds(const PatDef* pattern) {
    // Compares addresses only and does not read through pattern, so it also works for a pointer
    // whose object has been deleted.
    if (!pattern || !gPatternStore) return false;
    for (std::int32_t i = 0; i < gPatternStore->Count(); ++i)
        if (gPatternStore->At(i) == pattern) return true;
    return false;
}

}  // namespace

void PattDefComp::DefinePattern(ViewTransform* view) {
    // Has to come before the owner and name are read, since lastPattern may point to a deleted
    // pattern.
    if (!StoreHolds(lastPattern)) lastPattern = nullptr;
    PatDef* const former = lastPattern;
    const DocumentId document = former ? former->owner : 0;
    // One byte more than strncpy may fill, so a name of full length keeps its terminating zero.
    char name[kNameLimit + 1] = {};
    if (former && former->GetName()) std::strncpy(name, former->GetName(), kNameLimit);
    if (seam::AskText("Define Pattern", "Please Enter the name of new pattern", name, kNameLimit) != 1) return;
    name[kNameLimit] = 0;
    if (name[0] == 0) return;

    std::unique_ptr<PatDef> made = BuildPatDef(view, name);
    lastPattern = made.get();
    if (!made) return;
    seam::SelectAllInView(view, false);
    made->owner = document;
    if (!gPatternStore) {
        lastPattern = former;
        return;
    }

    PatDef* existing = AsPatternDefinition(gPatternStore->Find(*made, 0));
    if (!existing) {
        PatDef* item = made.get();
        // A true result means the store has taken the object, so made lets go of it without
        // deleting it.
        if (gPatternStore->Add(item)) {
            made.release();
            lastPattern = item;
            seam::UpdatePatternList();
            return;
        }
        // The store holds a pattern of this name and owner that the shared
        // lookup did not yield: that is the one to overwrite.
        existing = AsPatternDefinition(gPatternStore->Find(*made, made->owner));
        if (!existing) {
            lastPattern = former;
            return;
        }
    }
    if (seam::ShowMessageDialog("Define Pattern", "Overwrite the existing pattern with the same name?", 2) != 1) {
        lastPattern = former;
        return;
    }
    // The stored definition, which every user points at, takes the new
    // content; the old content goes with the new object.
    existing->SwapFields(*made);
    made.reset();
    lastPattern = existing;
    seam::UpdatePatternList();
    // Runs after the swap, so that the users are updated from the new content.
    UpdateDefinitionUsers(*existing);
}
