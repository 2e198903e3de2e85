/*
 * Draws the document's objects into the picture, or into the current port without one, and copies
 * the result to the window. Draw limits the request to the view, lets UpdateCache decide which
 * area needs drawing, and sends that area through DrawObjects, which calls itself for clipping
 * groups and for what lies under a lens. The count DrawObjects returns becomes cacheState: -1 for
 * a finished list, otherwise the place where it stopped, with the area kept in pending for a later
 * Draw. The grid and the page frame come last and only on a finished pass. Ports, clips, pens and
 * the window's context have to be undone in the reverse order of their setup, also on failure.
 */
#include "render/view_drawing.h"

#include <algorithm>
#include <cmath>

#include "core/failure_frames.h"
#include "drawing/color/paint_color.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/group_comp.h"
#include "drawing/model/paint_routine.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/drawing_resources.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/port_bits.h"
#include "render/raster.h"
#include "render/seams.h"
#include "render/xbmp.h"

namespace {

// A long pass copies what it drew to the window this often (ms).
constexpr std::uint32_t kProgressInterval = 500;
// The grid is left out when its lines would be this close (pixels) or closer.
constexpr double kMinGridPixels = 4.0;

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool IsZeroRect(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

RECT UnionRect(const RECT& p, const RECT& q) {
    if (IsZeroRect(p)) return q;
    if (IsZeroRect(q)) return p;
    return RECT{std::min(p.left, q.left), std::min(p.top, q.top), std::max(p.right, q.right),
                std::max(p.bottom, q.bottom)};
}

DeviceRect ToDevice(const RECT& r) { return DeviceRect{r.left, r.top, r.right, r.bottom}; }
RECT ToRect(const DeviceRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

void CopyRectToPortBelow(const RECT& r, std::int32_t dx, std::int32_t dy) {
    if (IsEmptyRect(r)) return;
    CopyBits(static_cast<std::int16_t>(r.left + dx), static_cast<std::int16_t>(r.top + dy),
             static_cast<std::int16_t>(r.right - r.left), static_cast<std::int16_t>(r.bottom - r.top),
             static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top), SRCCOPY, 0);
}

void Line(int x0, int y0, int x1, int y1) {
    xMoveTo(gCurrentPort.deviceContext, x0, y0, nullptr);
    xLineTo(gCurrentPort.deviceContext, x1, y1);
}

// The first component of the chain that holds c (its parent's first child,
// or the list being drawn when c is in it).
GraphComp* ChainFirst(GraphComp* c, GraphComp* listFirst) {
    while (c->prev && c != listFirst) c = c->prev;
    return c;
}

// In a group effect the last child is the clip path. An empty group gives null, which DrawObjects
// tests for.
GraphComp* LastChild(GroupComp& group) {
    GraphComp* c = group.firstChild;
    while (c && c->next) c = c->next;
    return c;
}

// ---- The lens routines ----

void ScaleAboutCentre(GraphComp& object, float factor) {
    // The centre comes from the bounds, so they must be current before the transform and are
    // marked stale after it. Bounds from 10 to 30 scaled by 1.3 about 20 become 7 to 33.
    if (!object.BoundsValid()) object.ComputeBounds();
    const float cx = (object.bounds.minX + object.bounds.maxX) / 2.0f;
    const float cy = (object.bounds.minY + object.bounds.maxY) / 2.0f;
    TransformHandle t;
    t.Translate(-cx, -cy).Scale(factor, factor).Translate(cx, cy);
    object.Transform(t, nullptr, 0);
    object.InvalidateBounds();
}

// A device colour (0x00BBGGRR) changed byte by byte; colours that are not
// plain colours (no fill, gradients: 0x2000000) are left as they are.
template <class Change>
void ChangeColours(GraphAttr& attr, Change change) {
    const std::uint32_t stroke = attr.StrokeColorRef();
    const std::uint32_t fill = attr.FillColorRef();
    // Stroke and fill are tested separately, so an object with a gradient fill still gets its
    // plain stroke colour changed.
    if (stroke <= 0xFFFFFF) {
        std::uint8_t r = GetRValue(stroke), g = GetGValue(stroke), b = GetBValue(stroke);
        change(r, g, b);
        attr.SetStrokeRGBBytes(r, g, b);
    }
    if (fill <= 0xFFFFFF) {
        std::uint8_t r = GetRValue(fill), g = GetGValue(fill), b = GetBValue(fill);
        change(r, g, b);
        attr.SetFillRGBBytes(r, g, b);
    }
}

void Dim(GraphAttr& attr) {
    ChangeColours(attr, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
        // The product is formed as an int, so 255 gives 510 / 3 = 170 without wrapping; the
        // division drops the remainder, and 100 becomes 66.
        r = static_cast<std::uint8_t>(r * 2 / 3);
        g = static_cast<std::uint8_t>(g * 2 / 3);
        b = static_cast<std::uint8_t>(b * 2 / 3);
    });
}

void MagnifyEffect(GraphComp&, GraphComp& object) {
    ScaleAboutCentre(object, 1.3f);
    object.attr.SetPrims(PaintColor::FromCMYK(128, 0, 0, 0), PaintColor::FromCMYK(0, 128, 0, 0),
                         PaintColor::FromCMYK(0, 0, 128, 0));
}
void ShrinkEffect(GraphComp&, GraphComp& object) {
    ScaleAboutCentre(object, 0.8f);
    Dim(object.attr);
}
void DimEffect(GraphComp&, GraphComp& object) { Dim(object.attr); }
void GreyEffect(GraphComp&, GraphComp& object) {
    ChangeColours(object.attr, [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
        // The whole sum is formed, as an int, before any of the three bytes is overwritten: 200,
        // 100 and 30 all become 110.
        r = g = b = static_cast<std::uint8_t>((r + g + b) / 3);
    });
}
void NoEffect(GraphComp&, GraphComp&) {}

// Sets the fill and stroke kinds for one drawing and puts the paint flags
// back afterwards (the kinds live there alone).
class KindsSetAside {
public:
    // The flags are saved before either kind is changed. The object is held by reference and has
    // to outlive this guard.
    KindsSetAside(GraphComp& c, std::uint16_t fillKind, bool noStroke) : c_(c), saved_(c.attr.paintFlags) {
        c.attr.SetFillKind(fillKind);
        if (noStroke) c.attr.SetStrokeKind(GraphAttr::kStrokeNone);
    }
    // The whole flag word goes back, so any other paint flag changed during the guard's life is
    // undone too.
    ~KindsSetAside() { c_.attr.paintFlags = saved_; }
    KindsSetAside(const KindsSetAside&) = delete;
    KindsSetAside& operator=(const KindsSetAside&) = delete;

private:
    GraphComp& c_;
    std::uint16_t saved_;
};

bool IsCurrentEditingView(const ViewTransform& view) { return seam::CurrentEditingView() == &view; }

}  // namespace

// The order is fixed by the indices that SetDrawEffect and the effect list use. SetDrawEffect
// hands out addresses of these entries, so the table has to last as long as the program.
const PaintRoutine kDrawEffects[kDrawEffectCount] = {{MagnifyEffect}, {ShrinkEffect}, {DimEffect}, {GreyEffect},
                                                     {NoEffect}};

void TEditingViewDrawing::CopyProgress(const RECT& v, const TUpdateRects& area) {
    CopyRectToPortBelow(area.a, -v.left, -v.top);
    if (area.count == 2) CopyRectToPortBelow(area.b, -v.left, -v.top);
}

std::int32_t TEditingViewDrawing::DrawObjects(ViewTransform& view, TUpdateRects& u, GraphComp* start,
                                              GraphComp* stop, std::int32_t effectCount, DrawEffectList& effects,
                                              GraphComp* first, std::uint16_t mode, int interruptMode) {
    // A group's content at the top level of an interruptible pass.
    const std::uint32_t flag16 = interruptMode == kPollInput && drawDepth == 1 ? 16 : 0;
    // Only the outermost call resets the counters; a nested one would restart the progress clock
    // and the object count in mid-pass. The answer of this first poll is not used.
    if (drawDepth == 0) {
        gDrawAbort = false;
        progressTime = GetTickCount();
        objectCount = 0;
        PollDrawInterrupt(&view, -1);
    }
    ++drawDepth;
    // A copy, because the lens branch overwrites u while this loop still passes the pointer to
    // DrawComp.
    const DeviceRect secondRect = ToDevice(u.b);
    const DeviceRect* second = u.count == 2 ? &secondRect : nullptr;
    if (cacheState <= 0 || flag16 == 0) interruptedPosition = -1;
    const RECT v = seam::EditingViewBounds(&view);

    std::uint16_t word = mode;
    std::uint16_t layerDefault = mode;
    if (mode == kDrawIgnoringLayerModes) {
        word = 0;
        layerDefault = Layer::kViewMode;
    }
    // Nested passes get the word as given, so 0x6000 keeps ignoring layers.
    const std::uint16_t nestedMode = mode == kDrawIgnoringLayerModes ? mode : 0;

    std::int32_t count = 0;
    bool started = start == nullptr;
    // The iterator is given the address of word, so the code below reads word afresh for each
    // component and does not keep an earlier value.
    VisibleCompIter walk(layerDefault, &word, false);
    for (GraphComp* c = walk.First(first, walk::kEnterGroups | walk::kNoGroupEffects); c; c = walk.Next()) {
        if (stop && c == stop && count > 0) break;
        if (!started) {
            if (c != start) continue;
            started = true;
        }
        // Once the flag is set, the remaining components are walked but neither drawn nor counted,
        // and the list still ends with -1.
        if (gDrawAbort) continue;
        // Nothing is polled before one object is counted, so steady input cannot keep a pass from
        // getting past its first object. Each early return has to lower drawDepth itself.
        if (interruptMode == kPollInput && count > 0 && PollDrawInterrupt(&view, count)) {
            --drawDepth;
            return count;
        }
        if (interruptMode == kWatchUserBreak) {
            // The cursor moves at counts 9, 19, 29 and so on, and before every pattern-filled
            // object.
            if (count % 10 == 9 || c->attr.FillKind() == GraphAttr::kFillPattern) seam::AdvanceBusy();
            if (seam::UserBreak()) {
                --drawDepth;
                return count;
            }
        }
        // A lens that is first in its chain has nothing beneath it to redraw and is treated as an
        // ordinary object.
        const bool lens = c->attr.FillKind() == GraphAttr::kFillProc && ChainFirst(c, first) != c;
        std::unique_ptr<xClip> lensClip;
        // The clip is taken before the lens is drawn, so that it can be put back once the objects
        // beneath have been redrawn.
        if (lens && word == 0) lensClip.reset(GetCurrentClip());
        // objectCount stays 0 until one object is finished, so the bounds of a leading group
        // effect are replaced by those of the first child drawn in it.
        if (objectCount == 0) interruptedBounds = ToRect(c->GetDeviceBounds(&view));
        RECT ub;
        u.Bounds(&ub);

        std::unique_ptr<GraphComp> duplicate;
        if (effectCount > 0 && word == 0) {
            // The effects recolour and scale a copy, leaving the document's object untouched. When
            // no copy can be made, the object is not drawn but still counts.
            duplicate = c->Duplicate(0.0);
            if (duplicate) {
                for (std::int32_t i = 0; i < effectCount && i < static_cast<std::int32_t>(effects.size()); ++i)
                    if (effects[i].index >= 0 && effects[i].index < kDrawEffectCount)
                        kDrawEffects[effects[i].index].apply(*effects[i].lens, *duplicate);
                duplicate->DrawComp(&view, ub.left, ub.top, ub.right, ub.bottom, 0, second, -1);
            }
        } else if (comptype::IsGroupEffect(c->TypeCode())) {
            auto& group = static_cast<GroupComp&>(*c);
            GraphComp* clipPath = LastChild(group);
            // Whatever the clip path and the content leave in gDrawAbort must stay within the
            // group, or the group's later siblings would be skipped.
            const bool savedAbort = gDrawAbort;
            std::unique_ptr<xClip> clip(GetCurrentClip());
            if (clipPath && comptype::IsPathFamily(clipPath->TypeCode())) {
                // The path serves as clip without its stroke; the guard ends with this block, so
                // the path has its own kinds again before the content is drawn.
                KindsSetAside asClip(*clipPath, GraphAttr::kFillClip, true);
                clipPath->DrawComp(&view, u.a.left, u.a.top, u.a.right, u.a.bottom, word | flag16, second, -1);
            }
            // -1 also stands for a list drawn to its end, so a group without content counts as
            // finished.
            std::int32_t nested = -1;
            // A group whose only child is the clip path is not walked: with nothing counted yet,
            // the stop test would let the path itself be drawn as content.
            if (clipPath && group.firstChild != clipPath)
                nested = DrawObjects(view, u, nullptr, clipPath, effectCount, effects, group.firstChild,
                                     nestedMode ? nestedMode : word, interruptMode);
            // The clip goes back before the outline is drawn, since otherwise the path would cut
            // its own stroke. It also goes back before the return for a stopped group.
            RestoreClip(clip.get());
            clip.reset();
            // The group is not counted when its content was stopped, so the returned count is the
            // group's own position in this list.
            if (nested >= 0) {
                interruptedPosition = nested;
                --drawDepth;
                return count;
            }
            gDrawAbort = savedAbort;
            // The outline comes after the content so that it lies on top of it, with the fill
            // switched off so that it does not cover it.
            if (clipPath) {
                KindsSetAside outline(*clipPath, GraphAttr::kFillNone, false);
                clipPath->DrawComp(&view, u.a.left, u.a.top, u.a.right, u.a.bottom, word | flag16, second, -1);
            }
        } else {
            c->DrawComp(&view, u.a.left, u.a.top, u.a.right, u.a.bottom, word | flag16, second,
                        cacheState == count ? interruptedPosition : -1);
        }

        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000200 is 0x300, or 768 ms, and a copy is due.
        if (drawingIntoPicture_ && GetTickCount() - progressTime > kProgressInterval) {
            progressTime = GetTickCount();
            CopyProgress(v, u);
        }

        if (lens) {
            // The objects beneath are drawn again, with this lens added to the effects, unless the
            // lens set the abort flag or the drawing word is not 0.
            if (!gDrawAbort && word == 0) {
                effects.push_back(DrawEffect{0, c});
                // u belongs to the caller and is narrowed only for the nested pass. Without the
                // copy put back below, the rest of the list would be drawn within the lens alone.
                const TUpdateRects saved = u;
                const DeviceRect lb = c->GetDeviceBounds(&view);
                // An update area of 0, 0, 200, 100 and a lens at 150, 50, 300, 300 meet in 150,
                // 50, 200, 100. An empty meeting skips the nested pass.
                const RECT meet{std::max<LONG>(ub.left, lb.left), std::max<LONG>(ub.top, lb.top),
                                std::min<LONG>(ub.right, lb.right), std::min<LONG>(ub.bottom, lb.bottom)};
                if (!IsEmptyRect(meet)) {
                    u = TUpdateRects{};
                    u.count = 1;
                    u.a = meet;
                    // Drawn to its end: a lens stopped by input would leave
                    // its area part drawn while the pass goes on to complete.
                    DrawObjects(view, u, nullptr, c, effectCount + 1, effects, ChainFirst(c, first),
                                nestedMode ? nestedMode : word,
                                interruptMode == kPollInput ? kNoInterrupt : interruptMode);
                }
                u = saved;
            }
            RestoreClip(lensClip.get());
            lensClip.reset();
            // An invisible lens clips nothing after it: the rest of the list
            // is drawn.
            gDrawAbort = false;
            // The nested pass painted over the lens, so its stroke is drawn again on top, after
            // the clip is back and over the full update bounds.
            if (c->attr.StrokeKind() >= GraphAttr::kStrokeColor) {
                // Under another lens the stroke has to come from the altered copy, which is why
                // duplicate is released only after this block.
                GraphComp& top = duplicate ? *duplicate : *c;
                KindsSetAside strokeOnly(top, GraphAttr::kFillNone, false);
                top.DrawComp(&view, ub.left, ub.top, ub.right, ub.bottom, 0, second, -1);
            }
        }
        duplicate.reset();
        ++count;
        ++objectCount;
    }
    --drawDepth;
    return -1;
}

void TEditingViewDrawing::DrawGrid(ViewTransform& view, const RECT& r2) {
    const double s = view.xScale;
    const double g = gridSpacing;
    const double ox = view.originX;
    const double oy = view.originY;
    SetOpacityLevel(0.2f);
    PushPen(gDrawingResources ? gDrawingResources->bluePen : nullptr);
    // Document y grows upwards and device y downwards, so the lines run from the bottom of the
    // rectangle to its top. With originY 800, scale 1, spacing 72 and bottom 600, n starts at 3
    // and the first line is at 584. Each step moves by scale times spacing, which must be above 0
    // for the loop to end; Draw calls this only when it exceeds kMinGridPixels.
    for (double n = std::floor((oy - r2.bottom / s) / g + 0.5);; n += 1.0) {
        const double y = std::floor((oy - n * g) * s + 0.5);
        if (y < r2.top) break;
        Line(r2.left, static_cast<int>(y), r2.right, static_cast<int>(y));
    }
    // Rounding can start a line left of the rectangle: with left 0, originX 100, scale 1 and
    // spacing 72 the first is at -28, the next at 44.
    for (double n = std::floor((r2.left / s + ox) / g + 0.5);; n += 1.0) {
        const double x = std::floor((n * g - ox) * s + 0.5);
        if (x > r2.right) break;
        Line(static_cast<int>(x), r2.top, static_cast<int>(x), r2.bottom);
    }
    PopPen();
    SetOpacityLevel(1.0f);
}

void TEditingViewDrawing::DrawPaperFrame(ViewTransform& view, const RECT&) {
    if (viewMode != 1 && seam::AppOptionLong("showpaper") != 1) return;
    TDrawingResources* res = gDrawingResources;
    // The pens are swapped several times below; the depth noted here lets the last line remove
    // whatever is still pushed.
    const int depth = PenStackDepth();
    if (viewMode == 1)
        PushPen(res ? res->redDottedPen : nullptr);
    else
        PushNewPen(PS_SOLID, 1, 0, 0);
    double w = 1.0, h = 1.0;
    // Both sizes are set again, as a failed call may have changed one of them.
    if (!seam::EditingViewPaperSize(&view, &w, &h)) w = h = 1.0;
    const double s = view.xScale, ox = view.originX, oy = view.originY;
    // The corners: (0, 0) or (0, -H) in view mode 1, and (W, H).
    POINT a, b;
    int shadowX = 1, shadowY = 1;
    const auto device = [&](double x, double y) {
        const DevicePoint p = DocumentToDevice(view, FloatPoint{static_cast<float>(x), static_cast<float>(y)});
        return POINT{p.x, p.y};
    };
    if (view.angle == 0) {
        // With scale 2, origin (10, 800) and paper 600 x 700, a is (-20, 1600) and b is (1180,
        // 200). In view mode 1 the y of a is 3000, which is document y -700.
        a = POINT{static_cast<LONG>(s * -ox), static_cast<LONG>(viewMode == 1 ? s * (h + oy) : s * oy)};
        b = POINT{static_cast<LONG>(s * (w - ox)), static_cast<LONG>(s * (oy - h))};
    } else {
        a = device(0.0, viewMode == 1 ? -h : 0.0);
        b = device(w, h);
        static constexpr int kShadow[8][2] = {{1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}};
        // Each octant is 8192 units wide and centred on its direction: 4096 still gives 0, 4097
        // gives 1 and 16384 gives 2. The mask takes an 8 near the full turn back to 0.
        const int octant = ((view.angle + 4095) / 8192) & 7;
        shadowX = kShadow[octant][0];
        shadowY = kShadow[octant][1];
    }
    Line(a.x, a.y, b.x, a.y);
    xLineTo(gCurrentPort.deviceContext, b.x, b.y);
    // The two edges that meet at (b.x, a.y) are drawn a second time, one pixel off, as a shadow;
    // the other two follow in light grey.
    if (viewMode == 0) {
        Line(a.x + shadowX, a.y + shadowY, b.x + shadowX, a.y + shadowY);
        xLineTo(gCurrentPort.deviceContext, b.x + shadowX, b.y + shadowY);
        PopPen();
        PushPen(res ? res->lightGreyPen : nullptr);
    }
    Line(b.x, b.y, a.x, b.y);
    xLineTo(gCurrentPort.deviceContext, a.x, a.y);
    if (viewMode == 1) {
        PopPen();
        PushPen(res ? res->redPen : nullptr);
        POINT from, to, head1, head2;
        if (view.angle == 0) {
            const LONG ym = static_cast<LONG>(s * oy);
            from = POINT{a.x, ym};
            to = POINT{b.x, ym};
            // The arrow head starts at nine tenths of the width and spreads a fortieth to each
            // side: from 0 to 400 that is x 360, 10 up and 10 down. The rotated branch uses the
            // same proportions in document units.
            const LONG xh = (9 * b.x + a.x) / 10;
            head1 = POINT{xh, ym + (b.x - a.x) / 40};
            head2 = POINT{xh, ym + (a.x - b.x) / 40};
        } else {
            from = device(0.0, 0.0);
            to = device(w, 0.0);
            head1 = device(0.9 * w, 0.025 * w);
            head2 = device(0.9 * w, -0.025 * w);
        }
        Line(from.x, from.y, to.x, to.y);
        xLineTo(gCurrentPort.deviceContext, head1.x, head1.y);
        xLineTo(gCurrentPort.deviceContext, head2.x, head2.y);
        xLineTo(gCurrentPort.deviceContext, to.x, to.y);
    }
    PopPensTo(depth);
}

void TEditingViewDrawing::SetDrawEffect(ViewTransform& view, int index) {
    // The index selects a table entry, so it is checked before the walk and a bad one leaves every
    // fill as it was.
    if (index < 0 || index >= kDrawEffectCount) return;
    CompIter walk;
    for (GraphComp* c = walk.First(seam::EditingViewFirstObject(&view), walk::kEnterGroups); c; c = walk.Next())
        if (c->IsSelected() && comptype::IsPathFamily(c->TypeCode())) c->attr.SetFillProc(&kDrawEffects[index]);
}

void TEditingViewDrawing::Draw(ViewTransform& view, const RECT& rect) {
    const RECT v = seam::EditingViewBounds(&view);
    RECT r = IsZeroRect(rect) ? v : rect;
    r.left = std::max(r.left, v.left);
    r.top = std::max(r.top, v.top);
    r.right = std::min(r.right, v.right);
    r.bottom = std::min(r.bottom, v.bottom);
    xSetRasterMode(R2_COPYPEN);
    if (IsCurrentEditingView(view)) seam::ToolBeforeRedraw(&view, r);
    // r2 is taken before pending is added: r may grow to cover what is copied to the window, while
    // r2 is the part later marked valid and given the grid.
    RECT r2 = r;
    if (pending.count > 0) {
        RECT pendingBounds;
        pending.Bounds(&pendingBounds);
        if (!IsEmptyRect(pendingBounds)) r = UnionRect(r, pendingBounds);
    }
    TUpdateRects u;
    const int result = UpdateCache(view, &r2, v, &u);
    // This return comes before any port is pushed or state saved, so there is nothing to undo.
    if (result == -2) {
        seam::InvalidateArea(&view, ToDevice(UnionRect(r, r2)), false);
        pending = u;
        return;
    }

    // Saved before anything is pushed, so the failure branch can return to exactly this state.
    const PortState saved = SavePortState();
    const bool intoPicture = HasPicture() && result != -1;
    // The null and -1 starting values let the two helpers below run at any point, and more than
    // once, without undoing what was never set up.
    HWND window = nullptr;
    HDC windowDC = nullptr;
    HDC replacedDC = nullptr;
    int pictureDepth = -1;
    // Puts the window's own context back in the current port and lets the
    // window's context go.
    const auto releaseWindow = [&] {
        if (!windowDC) return;
        gCurrentPort.deviceContext = replacedDC;
        ReleaseDC(window, windowDC);
        windowDC = nullptr;
    };
    const auto popPicture = [&] {
        if (pictureDepth < 0) return;
        // The port that comes off the stack is stored back as the picture, so the cache goes on
        // with it.
        picture = PopPort();
        pictureDepth = -1;
        drawingIntoPicture_ = false;
    };

    RGuarded(
        [&] {
            if (intoPicture) {
                // The pass draws into the picture; the copy to the window goes
                // through a context of the whole window, at the same device
                // coordinates as the replaced one.
                window = seam::ViewNativeWindow(seam::EditingViewMainView(&view));
                if (window && gCurrentPort.deviceContext) {
                    windowDC = GetDC(window);
                    if (windowDC) {
                        // The window's context has to be in the port before the picture is pushed,
                        // because the copies go to the port below. When GetDC fails, the port
                        // keeps its own context.
                        replacedDC = gCurrentPort.deviceContext;
                        POINT origin{};
                        GetViewportOrgEx(replacedDC, &origin);
                        SetViewportOrgEx(windowDC, origin.x, origin.y, nullptr);
                        if (gPortResources.palette) {
                            SelectPalette(windowDC, gPortResources.palette, FALSE);
                            RealizePalette(windowDC);
                        }
                        gCurrentPort.deviceContext = windowDC;
                    }
                }
                PushPort(picture);
                pictureDepth = gPortStack.depth;
                drawingIntoPicture_ = true;
                // A fresh pass starts on white. A positive state means an earlier pass got part of
                // the way, and what it drew is kept.
                if (cacheState <= 0) {
                    cacheState = -1;
                    FillRectWithRop(u.a, WHITENESS);
                    if (u.count == 2) FillRectWithRop(u.b, WHITENESS);
                }
            }
            u.ClipPort();
            // With a picture and the result -1 nothing is drawn; the window is only brought up to
            // date.
            if (HasPicture() && result == -1) {
                seam::EditingViewUpdate(&view, r);
                return;
            }
            // A failure thrown out of DrawObjects leaves the depth raised. Without this reset the
            // next pass would count as nested and skip its setup.
            drawDepth = 0;
            DrawEffectList effects;
            const std::int32_t drawn = DrawObjects(view, u, nullptr, nullptr, 0, effects,
                                                   seam::EditingViewFirstObject(&view), displayMode, kPollInput);
            cacheState = drawn;
            effects.clear();
            // Clips are changed and put back during the pass; setting the area again keeps the
            // grid, the frame and the copy within it.
            u.ClipPort();
            if (drawn >= 0) {
                seam::InvalidateArea(&view, ToDevice(UnionRect(r, r2)), false);
                pending = u;
            } else {
                // A spacing of 72 at scale 0.05 gives 3.6 pixels and no grid.
                if (gCurrentPort.bmp && gridOn && view.xScale * gridSpacing > kMinGridPixels) DrawGrid(view, r2);
                DrawPaperFrame(view, r2);
            }
            if (pictureDepth >= 0) {
                // Only a finished pass extends the valid region; after a stopped one the area
                // still counts as undrawn.
                if (drawn == -1 && validRegion) {
                    HRGN area = CreateRectRgn(r2.left, r2.top, r2.right, r2.bottom);
                    if (area) {
                        CombineRgn(validRegion, validRegion, area, RGN_OR);
                        DeleteObject(area);
                    }
                }
                // The copy needs the picture on top of the window's port, so it comes before the
                // pop. A stopped pass shows its part too.
                CopyRectToPortBelow(r, 0, 0);
                popPicture();
                seam::EditingViewUpdate(&view, r);
                // Released only after the picture is popped, since the old context must go back
                // into the window's port and not into the picture's.
                releaseWindow();
            }
        },
        [&](RFailureFrame&) {
            // Ports first: the ports drawing pushed above the picture go, the
            // picture is popped (it stays the cache's), and the window's
            // context is put back, so that the pens and brushes below are
            // popped on the port they were selected into.
            // The port being drawn into is clipped to U again.
            if (pictureDepth >= 0) {
                // The current pen and brush depths are passed so that this call unwinds only the
                // ports down to the picture; pens and brushes wait for the last call.
                RestorePortState(PortState{PenStackDepth(), BrushStackDepth(), pictureDepth});
                u.ClipPort();
                popPicture();
            } else {
                u.ClipPort();
            }
            releaseWindow();
            RestorePortState(saved);
        });
}
