/*
 * Decides which parts of a view update can be copied from an off-screen picture and which must be
 * drawn, and keeps the bookkeeping that makes this possible. The valid region says which picture
 * pixels are current; the recorded state says for which mapping and bounds they were made.
 * UpdateCache compares that state with the view, moves pixels and region on a scroll, copies the
 * valid part to the window and hands back the rest as rectangles to draw. InvalidateCache takes
 * areas out of the region, and ResizePicture replaces the picture when size or mapping no longer
 * fit. Region, pending area and pixels must move together, or the unapplied offsets must record
 * the difference.
 */
#include "render/picture_cache.h"

#include <algorithm>

#include "drawing/geom/float_point.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/geom/view_transform.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/group_comp.h"
#include "drawing/seams.h"
#include "render/clip.h"
#include "render/input_tests.h"
#include "render/port_bits.h"
#include "render/seams.h"
#include "render/xbmp.h"

namespace {

// Inverted rectangles count as empty too, which matters because UpdateCache trims edges
// independently and may push one past the other.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool SameRect(const RECT& p, const RECT& q) {
    return p.left == q.left && p.top == q.top && p.right == q.right && p.bottom == q.bottom;
}

// Right and bottom edges are exclusive, so rectangles that merely share an edge, such as one
// ending at 10 and one starting at 10, do not meet.
bool Meets(const RECT& p, const RECT& q) {
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
}

// Copies a rectangle of the picture to the window beneath it, taking the
// picture's pixels displaced by a scroll not yet applied to them.
void CopyFromPicture(xPort& picture, const RECT& r, std::int32_t dx, std::int32_t dy) {
    if (IsEmpty(r)) return;
    PushPort(picture);
    // The last two coordinates are the source: after a waiting scroll of dx = 10, window column 50
    // is still found at picture column 40. Coordinates are narrowed to 16 bits and must fit.
    CopyBits(static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
             static_cast<std::int16_t>(r.right - r.left), static_cast<std::int16_t>(r.bottom - r.top),
             static_cast<std::int16_t>(r.left - dx), static_cast<std::int16_t>(r.top - dy), SRCCOPY, 0);
    // The port record is held by value, so it is stored back after use to keep the member in step
    // with the port stack.
    picture = PopPort();
}

// Passed through the untyped callback argument; the view is the one in whose device coordinates
// the rectangle is given.
struct OtherViewArea {
    ViewTransform* view;
    RECT rect;
};

// The rectangle taken to the other view through the document, its box one
// pixel beyond the largest corner and grown by 8 pixels.
void InvalidateInOtherView(ViewTransform* other, void* data) {
    const auto& area = *static_cast<const OtherViewArea*>(data);
    const RECT& r = area.rect;
    const DevicePoint16 corners[4] = {{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)},
                                      {static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.top)},
                                      {static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom)},
                                      {static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.bottom)}};
    // Starting from inverted extremes lets the first corner set all four edges. All corners are
    // mapped because under a rotation any of them can become an extreme.
    DeviceRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const DevicePoint16& corner : corners) {
        const DevicePoint p = DocumentToDevice(*other, DeviceToDocument(*area.view, corner));
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x + 1);
        box.bottom = std::max(box.bottom, p.y + 1);
    }
    box.left -= 8;
    box.top -= 8;
    box.right += 8;
    box.bottom += 8;
    seam::InvalidateArea(other, box, true);
}

void InvalidateWholeOtherView(ViewTransform* other, void*) { seam::InvalidateWholeView(other); }

bool IsCachedForEditingView(const ViewTransform& view) { return seam::CurrentEditingView() == &view; }

}  // namespace

TEditingViewCache::~TEditingViewCache() {
    DestroyPicture();
    if (validRegion) DeleteObject(validRegion);
}

// Tests run from the strongest difference to the weakest. A change of size, scale or angle makes
// the pixels useless, while a new origin or a moved rectangle of equal size counts as a scroll:
// bounds 0 to 400 becoming 20 to 420 give kScrolled.
PictureOutcome TEditingViewCache::Compare(const ViewTransform& view, const RECT& v) const {
    if (state->view != &view) return PictureOutcome::kOtherView;
    const RECT& was = state->viewBounds;
    if (state->scale == -1.0 || state->scale != view.xScale || state->angle != view.angle ||
        was.right - was.left != v.right - v.left || was.bottom - was.top != v.bottom - v.top)
        return PictureOutcome::kChanged;
    if (state->originX == view.originX && state->originY == view.originY && was.left == v.left && was.top == v.top)
        return PictureOutcome::kSame;
    return PictureOutcome::kScrolled;
}

// Call this only when the pixels match the given mapping or are about to be discarded as invalid:
// it also zeroes the unapplied offsets, which measure the lag behind the recorded origin.
void TEditingViewCache::RecordState(const ViewTransform& view, const RECT& viewBounds, double scale) {
    state->view = &view;
    state->scale = scale;
    state->angle = view.angle;
    state->originX = view.originX;
    state->originY = view.originY;
    state->viewBounds = viewBounds;
    unappliedDx = unappliedDy = 0;
}

void TEditingViewCache::DestroyPicture() {
    if (HasPicture()) {
        // The picture is pushed so that it is the current port when destroyport runs.
        PushPort(picture);
        destroyport();
    }
    picture = kNoPortRecord;
}

bool TEditingViewCache::EmptyValidRegion() {
    if (!validRegion) {
        validRegion = CreateRectRgn(0, 0, 0, 0);
        return validRegion != nullptr;
    }
    // Subtracting a region from itself empties it while keeping the same handle.
    CombineRgn(validRegion, validRegion, validRegion, RGN_DIFF);
    return true;
}

// The result pairs with two outputs: the rectangles list what to draw, and the requested rectangle
// is replaced by their bounds on the normal path. Early exits leave it as it came in.
int TEditingViewCache::UpdateCache(ViewTransform& view, RECT* requested, const RECT& v, TUpdateRects* out) {
    RECT& r = *requested;
    TUpdateRects& u = *out;
    u = TUpdateRects{};
    u.count = 1;
    // The fallback for the exits below: without a usable picture, the whole requested rectangle is
    // drawn.
    u.a = r;

    if (!HasPicture()) {
        PushBitmapPort(v.right - v.left, v.bottom - v.top, 0);
        picture = PopPort();
        if (picture.bmp && picture.bmp->HasPixels()) {
            if (!state) state = std::make_unique<TPictureState>();
            RecordState(view, v, view.xScale);
            // Without a region nothing could tell valid pixels from stale ones, so the new picture
            // is given up.
            if (!EmptyValidRegion()) DestroyPicture();
        } else {
            DestroyPicture();
        }
        ClearPending();
        return 0;
    }
    if (!state || !validRegion) {
        DestroyPicture();
        ClearPending();
        return 0;
    }

    // Scrolling with the Hand tool: a drag still in progress may overtake the
    // drawing, so the picture is not scrolled while input waits.
    const bool inputPending = seam::HandToolMouseState() != 0 && PollDrawInterrupt(&view, 0);

    const PictureOutcome outcome = Compare(view, v);
    if (outcome == PictureOutcome::kChanged) {
        EmptyValidRegion();
        RecordState(view, v, view.xScale);
        ClearPending();
        // The whole view is asked for, not just the requested part, since no pixel of the picture
        // fits the new mapping.
        u.a = v;
        cacheState = -1;
        return 0;
    }

    std::int32_t dx = 0;
    std::int32_t dy = 0;
    TUpdateRects strips;
    if (outcome != PictureOutcome::kSame) {
        // Both origins go through the present mapping, so their difference is the shift in pixels.
        // An old origin at x = 30 and a new one at 0 give dx = 30: the contents move right and a
        // strip opens at the left.
        const DevicePoint was = DocumentToDeviceUnrotated(view, FloatPoint{state->originX, state->originY});
        const DevicePoint now = DocumentToDeviceUnrotated(view, FloatPoint{view.originX, view.originY});
        dx = was.x - now.x;
        dy = was.y - now.y;
        if (dx > 0) {
            // With a view from 0 to 400 and dx = 30, the strip covers columns 0 to 30 and the
            // request is trimmed to start at 30, so that the copying below does not touch the
            // strip.
            strips.Add(RECT{v.left, v.top, v.left + dx, v.bottom});
            r.left = std::max(r.left, v.left + dx);
        } else if (dx < 0) {
            strips.Add(RECT{v.right + dx, v.top, v.right, v.bottom});
            r.right = std::min(r.right, v.right + dx);
        }
        if (dy > 0) {
            strips.Add(RECT{v.left, v.top, v.right, v.top + dy});
            r.top = std::max(r.top, v.top + dy);
        } else if (dy < 0) {
            // The bottom strip has one row more than the shift: with a bottom of 300 and dy = -20
            // it starts at row 279, and the request is cut at the same row.
            strips.Add(RECT{v.left, v.bottom + dy - 1, v.right, v.bottom});
            r.bottom = std::min(r.bottom, v.bottom + dy - 1);
        }
        // The region and the pending area follow the window; a scroll that
        // waited for input moved them already, by what it found then.
        OffsetRgn(validRegion, dx - unappliedDx, dy - unappliedDy);
        // The shift is measured from the unmoved pixels, so just the new part is applied: if 10
        // was waiting and dx is now 15, region and pending area move by 5.
        pending.Offset(dx - unappliedDx, dy - unappliedDy);
        unappliedDx = dx;
        unappliedDy = dy;
        // While input waits, the recorded origin stays with the old pixels, so the next call
        // measures the full shift again.
        if (!inputPending) {
            HRGN bounds = CreateRectRgn(v.left, v.top, v.right, v.bottom);
            if (bounds) {
                // Pixels scrolled beyond the view are lost and must not stay valid, or scrolling
                // back would show them as current.
                CombineRgn(validRegion, validRegion, bounds, RGN_AND);
                DeleteObject(bounds);
            }
            PushPort(picture);
            ScrollPortBits(dx, dy);
            picture = PopPort();
            RecordState(view, v, view.xScale);
            // Pixels and window coincide again, so the copies below need no displacement.
            dx = dy = 0;
            cacheState = -1;
        }
    }

    if (pending.count > 0) {
        // The pending area is dealt with separately and taken out of the request, so the same part
        // is not examined twice.
        TUpdateRects::SubtractFrom(&r, pending);
        pending.Intersect(v);
        RECT first;
        RectMinusRegionBounds(pending.a, validRegion, &first);
        u.count = 1;
        u.a = first;
        if (pending.count == 2) {
            RECT second;
            RectMinusRegionBounds(pending.b, validRegion, &second);
            u.Add(second);
        }
        ClearPending();
    } else {
        // Drops the fallback rectangle; from here the list holds only what the region shows to be
        // invalid.
        u = TUpdateRects{};
    }
    RECT invalid;
    RectMinusRegionBounds(r, validRegion, &invalid);
    u.Add(invalid);

    RECT box;
    u.Bounds(&box);
    // When the box to draw equals the request there is nothing worth copying. Otherwise the
    // branches copy what lies beside it: a request of (0, 0, 100, 50) with a box of (0, 0, 30, 50)
    // copies (30, 0, 100, 50).
    if (!IsEmpty(r) && !SameRect(r, box)) {
        if (!IsEmpty(box) && r.top == box.top && r.bottom == box.bottom && r.left == box.left) {
            CopyFromPicture(picture, RECT{box.right, r.top, r.right, r.bottom}, dx, dy);
        } else if (!IsEmpty(box) && r.top == box.top && r.bottom == box.bottom && r.right == box.right) {
            // The copy reaches one column into the box, which is to be drawn anyway.
            CopyFromPicture(picture, RECT{r.left, r.top, box.left + 1, r.bottom}, dx, dy);
        } else if (!IsEmpty(box) && r.left == box.left && r.right == box.right && r.top == box.top) {
            CopyFromPicture(picture, RECT{r.left, box.bottom, r.right, r.bottom}, dx, dy);
        } else if (!IsEmpty(box) && r.left == box.left && r.right == box.right && r.bottom == box.bottom) {
            CopyFromPicture(picture, RECT{r.left, r.top, r.right, box.top + 1}, dx, dy);
        } else if (!IsEmpty(box) && r.left == box.left && r.right == box.right) {
            CopyFromPicture(picture, RECT{r.left, r.top, r.right, box.top + 1}, dx, dy);
            CopyFromPicture(picture, RECT{r.left, box.bottom, r.right, r.bottom}, dx, dy);
        } else {
            // With no box, or one that leaves more than plain strips, the whole request is copied.
            // Stale pixels in it are covered by the later drawing, because they are in the list.
            CopyFromPicture(picture, r, dx, dy);
        }
    }

    const bool exposed = strips.count > 0;
    if (exposed) {
        // The strips join the list after the copying: the picture has no pixels for them yet, and
        // counting them in the box would spoil the comparison with the trimmed request.
        u.Add(strips.a);
        if (strips.count == 2) u.Add(strips.b);
    }
    u.Bounds(&r);
    if (u.count > 0) {
        HRGN drawn = u.MakeRegion();
        if (drawn) {
            // Areas to be drawn leave the valid region beforehand, so a pass that is interrupted
            // does not leave them marked as current.
            CombineRgn(validRegion, validRegion, drawn, RGN_DIFF);
            DeleteObject(drawn);
        }
    }
    if (inputPending) return -2;
    return exposed || !IsEmpty(r) ? 0 : -1;
}

void TEditingViewCache::InvalidateCache(ViewTransform& view, const RECT* rect) {
    if (!rect) {
        if (HasPicture() && validRegion) EmptyValidRegion();
        cacheState = -1;
        if (IsCachedForEditingView(view)) seam::ForEachOtherPageView(&view, InvalidateWholeOtherView, nullptr);
        return;
    }
    if (!HasPicture() || !state || !validRegion) return;
    // A count of 0 is reset by any change; a higher count is dropped only if the change touches
    // the area of the interrupted pass.
    if (cacheState == 0 || (cacheState > 0 && Meets(*rect, interruptedBounds))) cacheState = -1;
    // The rectangle and the region share coordinates only under the recorded scale and angle. With
    // a different mapping the part cannot be located, so everything becomes invalid.
    if (state->scale == view.xScale && state->angle == view.angle) {
        HRGN area = CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
        if (area) {
            CombineRgn(validRegion, validRegion, area, RGN_DIFF);
            DeleteObject(area);
        }
    } else {
        EmptyValidRegion();
        cacheState = -1;
    }
    if (IsCachedForEditingView(view)) {
        OtherViewArea area{&view, *rect};
        seam::ForEachOtherPageView(&view, InvalidateInOtherView, &area);
    }
}

void TEditingViewCache::ResizePicture(ViewTransform& view) {
    const RECT v = seam::EditingViewBounds(&view);
    // A scroll or another view does not force a new picture; UpdateCache can adjust the existing
    // one.
    if (HasPicture() && state && validRegion && Compare(view, v) != PictureOutcome::kChanged) return;
    DestroyPicture();
    if (v.right - v.left > 0 && v.bottom - v.top > 0) {
        PushBitmapPort(v.right - v.left, v.bottom - v.top, 0);
        picture = PopPort();
        if (!state) state = std::make_unique<TPictureState>();
        // The scale of -1.0 makes the next Compare report kChanged, so UpdateCache records the
        // real mapping and asks for the whole view.
        RecordState(view, v, -1.0);
        EmptyValidRegion();
        pending = TUpdateRects{};
        pending.Add(v);
    } else {
        picture = kNoPortRecord;
        state.reset();
        if (validRegion) DeleteObject(validRegion);
        validRegion = nullptr;
    }
}

void TEditingViewCache::RefreshFromCache(ViewTransform& view, const RECT& rect) {
    if (!IsCachedForEditingView(view)) return;
    HRGN clip = CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
    SetClipRegion(clip);
    if (clip) DeleteObject(clip);
    xSetRasterMode(R2_COPYPEN);
    // The completed state is tested first, so input is not polled then and the selection is drawn
    // at once.
    if (cacheState == -1 || !PollDrawInterrupt(&view, 0)) {
        RedrawSelection(view, rect, false);
        return;
    }
    seam::InvalidateArea(&view, DeviceRect{rect.left, rect.top, rect.right, rect.bottom}, true);
}

void TEditingViewCache::RedrawSelection(ViewTransform& view, const RECT& rect, bool copyPicture) {
    const int previousMode = xSetRasterMode(R2_COPYPEN);
    if (copyPicture && HasPicture()) {
        RECT clamped = rect;
        // Negative coordinates lie outside the picture, whose pixels start at 0.
        clamped.left = std::max<LONG>(clamped.left, 0);
        clamped.top = std::max<LONG>(clamped.top, 0);
        CopyFromPicture(picture, clamped, 0, 0);
    }
    {
        VisibleCompIter walk(Layer::kViewMode, nullptr, true);
        // Groups are entered so that selected objects inside them are found as well.
        for (GraphComp* c = walk.First(seam::EditingViewFirstObject(&view), walk::kEnterGroups); c; c = walk.Next()) {
            if (!c->IsSelected()) continue;
            // Both bits: the simple marks (first and end nodes only).
            const std::uint32_t flags = (c->TypeCode() & 0x101) == 0x101 ? 0x326 : 0x306;
            c->DrawComp(&view, rect.left, rect.top, rect.right, rect.bottom, flags, nullptr, -1);
        }
    }
    // Gives the caller back its raster mode, which was replaced for both the copy and the marks.
    xSetRasterMode(previousMode);
}
