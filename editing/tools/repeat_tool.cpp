/*
 * Groups the paths of a view that carry the same repeat record and lets the user reshape such a
 * group through a four-cornered outline on the page. CollectGroups builds the groups, HitGroup
 * finds the part under the pointer and leaves it in part and grab, and HitTest then selects the
 * group, toggles an option or opens a drag. During a drag the outline is exclusive-or drawn from
 * dragPoint, and Release turns the final pointer position into a new record and writes it to the
 * selected paths. The groups are a snapshot, so code that changes records or the selection has to
 * be followed by CollectGroups and then UpdateSelection. Where no group is hit, the gesture goes
 * to the base selection tool.
 */
#include "editing/tools/repeat_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/seams.h"
#include "editing/document/doc_info.h"
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/icon_bitmap.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/port_bits.h"
#include "strokes/engine_state.h"

namespace {

constexpr int kRepeatableAction = 47;
// A corner or a bar is hit within this many pixels.
constexpr std::int32_t kRepeatReach = 8;
// A group drag changes the record once the pointer went farther.
constexpr std::int32_t kRepeatMoveThreshold = 4;
// The handle rectangles reach this far around every corner.
constexpr std::int32_t kRepeatCornerMargin = 10;
// The option icon is larger than the mark and is inverted over it at the same point, so the mark
// is drawn first.
constexpr std::int32_t kRepeatMarkSize = 9;
constexpr std::int32_t kRepeatOptionSize = 20;

// Start at the page's left edge (0), end at its full width (1), the end as high as the start (1),
// no option flags.
constexpr PathRepeat kDefaultRepeat{0.0f, 1.0f, 1.0f, 0};

// The flags are left out on purpose of grouping: paths that differ only in their options share one
// group, and toggling an option does not split it.
bool SameRepeat(const PathRepeat& a, const PathRepeat& b) {
    return IsFuzzyZero(double{a.first} - b.first, gFuzzy5e12) && IsFuzzyZero(double{a.second} - b.second, gFuzzy5e12) &&
           IsFuzzyZero(double{a.third} - b.third, gFuzzy5e12);
}

bool RepeatRectEmpty(const DeviceRect& r) {
    // Two forms count as empty: left beyond right, and all four zero. A rectangle with left equal
    // to right is not empty.
    return r.left > r.right || (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0);
}

void RepeatUnite(DeviceRect& into, const DeviceRect& r) {
    // An empty r adds nothing, and an into with left beyond right is replaced rather than
    // stretched. An all-zero rectangle is not caught here and would pull the union to the origin,
    // so callers that may hold one test RepeatRectEmpty first.
    if (r.left > r.right) return;
    if (into.left > into.right) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

xPen* RepeatResourcePen(xPen* TDrawingResources::*field, xPen* fallback) {
    if (gDrawingResources && gDrawingResources->*field) return gDrawingResources->*field;
    return fallback;
}

void RepeatLine(DevicePoint a, DevicePoint b) {
    xMoveTo(gCurrentPort.deviceContext, a.x, a.y, nullptr);
    xLineTo(gCurrentPort.deviceContext, b.x, b.y);
}

// Whether the document point lies on the edge from a to b within the
// tolerance: inside the edge's box grown by it, and near the line through
// the two by the cross product measured against that box's size.
bool NearRepeatEdge(FloatPoint a, FloatPoint b, FloatPoint p, double tolerance) {
    // The grown box keeps out points that lie near the infinite line but past the edge's ends. If
    // a and b coincide, the cross product is 0 and this box alone decides.
    const double left = std::min(a.x, b.x) - tolerance, right = std::max(a.x, b.x) + tolerance;
    const double bottom = std::min(a.y, b.y) - tolerance, top = std::max(a.y, b.y) + tolerance;
    if (p.x < left || p.x > right || p.y < bottom || p.y > top) return false;
    const double ex = double{b.x} - a.x, ey = double{b.y} - a.y;
    const double cross = std::fabs(ex * (double{p.y} - a.y) - ey * (double{p.x} - a.x));
    // The cross product is the edge's length times the point's distance, so comparing it with the
    // box's width plus height avoids a square root and a division. For an edge from (0,0) to
    // (100,100) with tolerance 1 the limit is 204, and 204 / 141.4 lets points up to about 1.44
    // away count as near.
    return cross < tolerance * ((right - left) + (top - bottom));
}

}  // namespace

RepeatTool::RepeatTool(const char* toolName) : SelectionTool(toolName, kSelectObjects) {
    toolMode |= kOutlineNodeEdited;
    noHandles = 1;
    gCachedRepeatCount = -1;
    // DrawGroup picks the icons by index, so this order must match its use: 0 and 1 at the end
    // corners, 2 and 3 on the axis, 4 for an option.
    const std::int16_t ids[5] = {kEndTopIcon, kEndBottomIcon, kStartSpineIcon, kEndSpineIcon, kOptionIcon};
    for (int i = 0; i < 5; ++i) icons_[i] = MakeIconBitmap(ids[i]);
}

RepeatTool::~RepeatTool() {
    // The tool owns these bitmaps; an icon that could not be made is null and is skipped.
    for (HBITMAP icon : icons_)
        if (icon) DeleteObject(icon);
}

void RepeatTool::PageWidth(double& w) const {
    // Without a view or document the width is 1, so positions in the record then read directly as
    // document units.
    w = 1.0;
    if (const DocInfo* document = view ? view->CurrentDocInfo() : nullptr) w = document->paperWidth;
}

double RepeatTool::UsableExtent(const Group& g) const {
    // At least one pixel's worth of document units: with a yScale of 2 the minimum is 0.5. A flat
    // path on the axis has extent 0, and DraggedRecord divides by this value.
    const double scale = view && view->yScale != 0.0 ? std::fabs(view->yScale) : 1.0;
    return std::max(g.extent, 1.0 / scale);
}

// p0 and p1 are the start and end corners above the axis y = 0, p2 and p3 their mirror images
// below. With a page width of 600, e = 100 and a record of 0.25, 0.75, 0.5 they are (150,100),
// (450,50), (150,-100) and (450,-50).
RepeatTool::Corners RepeatTool::CornersOf(const PathRepeat& r, double e) const {
    double w = 1.0;
    PageWidth(w);
    const auto f = [](double v) { return static_cast<float>(v); };
    return Corners{FloatPoint{f(r.first * w), f(e)}, FloatPoint{f(r.second * w), f(r.third * e)},
                   FloatPoint{f(r.first * w), f(-e)}, FloatPoint{f(r.second * w), f(-r.third * e)}};
}

// ---- Groups ----

void RepeatTool::CollectGroups() {
    // Indices into groups, draggedGroup among them, lose their meaning here.
    groups.clear();
    if (!view) return;
    CompIter walk;
    // This walk uses the plain iterator, while the walks that deselect or change paths use the
    // editable one. A group can therefore be shown although some of its paths are not changed by a
    // drag.
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || !path->Repeat()) continue;
        if (!path->BoundsValid()) path->ComputeBounds();
        // The outline is symmetrical about y = 0, so the farther side counts: bounds from -30 to
        // 20 give 30.
        const double extent = std::max(std::fabs(double{path->bounds.minY}), std::fabs(double{path->bounds.maxY}));
        // 0 means selected and 1 not selected; one selected member is enough to make the whole
        // group 0.
        const std::uint8_t flag = path->IsSelected() != 0 ? 0 : 1;
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&](const Group& g) { return SameRepeat(g.record, *path->Repeat()); });
        if (same == groups.end()) {
            // The group takes the record of the first path found, so the options drawn for it are
            // that path's flags.
            groups.push_back(Group{*path->Repeat(), extent, flag});
        } else {
            same->extent = std::max(same->extent, extent);
            if (flag == 0) same->flag = 0;
        }
    }
}

void RepeatTool::DeselectOtherPaths(std::int32_t g) {
    if (!view || g < 0 || static_cast<std::size_t>(g) >= groups.size()) return;
    const PathRepeat record = groups[static_cast<std::size_t>(g)].record;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || path->IsSelected() == 0) continue;
        // Objects that are not paths keep their selection; a selected path without a record loses
        // it.
        if (!path->Repeat() || !SameRepeat(*path->Repeat(), record)) path->Select(false);
    }
}

void RepeatTool::ToggleOption(std::int32_t g) {
    if (!view || g < 0 || static_cast<std::size_t>(g) >= groups.size()) return;
    const PathRepeat record = groups[static_cast<std::size_t>(g)].record;
    bool changed = false;
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || path->IsSelected() == 0) continue;
        if (!path->Repeat() || !SameRepeat(*path->Repeat(), record)) {
            path->Select(false);
            continue;
        }
        PathRepeat next = *path->Repeat();
        // HitTest calls this right after HitGroup has set part to one of the two bars, so part
        // tells which end's option flips. The paths change here but groups does not; Release
        // collects it again.
        if (part == kStartBar)
            next.flags = static_cast<std::uint16_t>((next.flags ^ kStartOption) & ~kStartCleared);
        else
            next.flags = static_cast<std::uint16_t>((next.flags ^ kEndOption) & ~kEndCleared);
        // The whole word is kept: the end option is bit 3.
        path->SetRepeatRecord(&next);
        changed = true;
    }
    // No undo step, but the document has changed: closing it must ask.
    if (changed) {
        gCachedRepeatCount = -1;
        seam::MarkViewDocumentModified(view);
    }
}

// ---- Hit test and cursor ----

std::int32_t RepeatTool::HitGroup(std::int32_t x, std::int32_t y) {
    // On a hit, part and grab are overwritten; on a miss they keep their old values, so they mean
    // something only when the result is not -1.
    if (!view) return -1;
    const double scale = std::fabs(view->xScale) > 0.0 ? std::fabs(view->xScale) : 1.0;
    // One pixel in document units, for the edge test, which works in document space; corners and
    // bars are tested in pixels.
    const double tolerance = 1.0 / scale;
    const FloatPoint d = ToDocument(DevicePoint{x, y});
    const auto near = [&](DevicePoint s) {
        return std::abs(s.x - x) < kRepeatReach && std::abs(s.y - y) < kRepeatReach;
    };
    // Selected groups (flag 0) are tried first, so they win where outlines overlap.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const Group& g = groups[i];
            if (g.flag != pass) continue;
            const double e = UsableExtent(g);
            const Corners c = CornersOf(g.record, e);
            const DevicePoint s0 = ToDevice(c.p0), s1 = ToDevice(c.p1), s3 = ToDevice(c.p3);
            const auto hit = [&](std::int32_t which, DevicePoint from) {
                part = which;
                // The offset from the pointer to the grabbed corner or bar, so that the part does
                // not jump to the pointer. A press at x = 103 on a bar at 100 stores -3, and a
                // pointer at 110 later stands for 107.
                grab = DevicePoint{from.x - x, from.y - y};
                return static_cast<std::int32_t>(i);
            };
            // Corners come before bars because the end bar runs through both end corners and would
            // otherwise take their hits near its ends.
            if (near(s1)) return hit(kEndTop, s1);
            if (near(s3)) return hit(kEndBottom, s3);
            if (std::abs(s0.x - x) < kRepeatReach && std::fabs(double{d.y}) < e) return hit(kStartBar, s0);
            if (std::abs(s1.x - x) < kRepeatReach && std::fabs(double{d.y}) < std::fabs(g.record.third * e))
                return hit(kEndBar, s1);
            // Only the two slanted edges are left to test here; the bars have their own tests
            // above.
            if (NearRepeatEdge(c.p0, c.p1, d, tolerance) || NearRepeatEdge(c.p2, c.p3, d, tolerance))
                return hit(kEdge, s0);
        }
    }
    return -1;
}

int RepeatTool::Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) {
    // The cursor only: the part and the grab of a drag stay as they were.
    const std::int32_t keptPart = part;
    // HitGroup writes to both members, and an open drag still needs the old values to erase its
    // outline.
    const DevicePoint keptGrab = grab;
    const std::int32_t g = HitGroup(*x, *y);
    const std::int32_t over = part;
    part = keptPart;
    grab = keptGrab;
    if (g < 0) return SelectionToolBase::Locate(x, y, allowAlternate);
    const std::int16_t id = over == kEndTop || over == kEndBottom ? kCornerCursor : kBarCursor;
    if (cursor != id) ShowCursor(id);
    return 0;
}

std::int32_t RepeatTool::HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                                 bool onlySelected) {
    // A press while a group drag is still open (its release never came):
    // its outline comes off the screen first.
    if (draggedGroup >= 0 && dragShown_) DrawGroupDrag(dragPoint.x, dragPoint.y);
    dragShown_ = false;
    draggedGroup = -1;
    // This must follow the erasing above, which redraws the old outline from the old part, grab
    // and draggedGroup.
    const std::int32_t g = HitGroup(x, y);
    if (g < 0) return SelectionToolBase::HitTest(x, y, object, ref, onlySelected);
    if (object) *object = nullptr;
    const Group& group = groups[static_cast<std::size_t>(g)];
    // The keyboard's Shift only: a Shift of the temporary tool's mask is
    // not the user's click with Shift.
    const bool shift = (GetToolModifiers() & kModifierShift) != 0;
    if (group.flag == 1) {
        // Only what can be edited joins the selection the next drag changes.
        if (view) view->objects.SelectAllEditable(nullptr, true);
        // Everything editable was just selected, so dropping the paths with another record or none
        // leaves this group's paths. draggedGroup stays -1, so this press does not start a group
        // drag; the next one can.
        DeselectOtherPaths(g);
    } else if (shift && (part == kStartBar || part == kEndBar)) {
        ToggleOption(g);
    } else {
        draggedGroup = g;
        moved = false;
        dragShown_ = false;
        dragPoint = DevicePoint{x, y};
    }
    // The same code is returned whichever part was hit; part holds the real answer.
    return kHitTopLeft;
}

// ---- The group drag ----

PathRepeat RepeatTool::DraggedRecord(std::int32_t x, std::int32_t y) const {
    // draggedGroup must be a valid index here. The record is computed afresh from the group's
    // unchanged record, so the steps of a drag do not add up rounding errors.
    const Group& g = groups[static_cast<std::size_t>(draggedGroup)];
    PathRepeat r = g.record;
    double w = 1.0;
    PageWidth(w);
    const FloatPoint d = ToDocument(DevicePoint{x + grab.x, y + grab.y});
    switch (part) {
        case kEndTop:
        // The absolute value makes both end corners act alike and keeps the height from turning
        // negative across the axis: with an extent of 100, a y of 50 or -50 gives 0.5.
        case kEndBottom: r.third = static_cast<float>(std::fabs(d.y / UsableExtent(g))); break;
        // A share of the page width, not clamped: with a width of 600, x = 150 gives 0.25 and x =
        // -60 gives -0.1.
        case kStartBar: r.first = static_cast<float>(w != 0.0 ? d.x / w : 0.0); break;
        case kEndBar: r.second = static_cast<float>(w != 0.0 ? d.x / w : 0.0); break;
        // An edge can be grabbed, but dragging it leaves the three numbers as they are.
        default: break;
    }
    return r;
}

void RepeatTool::DrawOutline(const Corners& c) {
    // p3 comes before p2 so that the line runs around the shape; in numerical order the sides
    // would cross. The first point is repeated to close it.
    const POINT points[5] = {
        {ToDevice(c.p0).x, ToDevice(c.p0).y}, {ToDevice(c.p1).x, ToDevice(c.p1).y},
        {ToDevice(c.p3).x, ToDevice(c.p3).y}, {ToDevice(c.p2).x, ToDevice(c.p2).y},
        {ToDevice(c.p0).x, ToDevice(c.p0).y},
    };
    xPolyline(gCurrentPort.deviceContext, points, 5);
}

void RepeatTool::DrawGroupDrag(std::int32_t x, std::int32_t y) {
    if (draggedGroup < 0 || static_cast<std::size_t>(draggedGroup) >= groups.size()) return;
    const PathRepeat r = DraggedRecord(x, y);
    // Exclusive-or drawing: a second call with the same point removes the first outline. That
    // works only while part, grab, the group's record and the view's mapping give the same result,
    // so erase before changing them.
    const int old = xSetRasterMode(R2_XORPEN);
    PushPen(RepeatResourcePen(&TDrawingResources::redPen, feedbackPen.get()));
    DrawOutline(CornersOf(r, UsableExtent(groups[static_cast<std::size_t>(draggedGroup)])));
    PopPen();
    xSetRasterMode(old);
}

void RepeatTool::ViewScrolled(std::int32_t dx, std::int32_t dy) {
    SelectionToolBase::ViewScrolled(dx, dy);
    // The outline on the screen moves with the scrolled content, so the point it was drawn from
    // moves too; otherwise the next erase would miss it.
    if (draggedGroup >= 0) dragPoint = DevicePoint{dragPoint.x + dx, dragPoint.y + dy};
}

void RepeatTool::Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) {
    if (draggedGroup < 0) {
        SelectionToolBase::Drag(x, y, pressure, phase);
        return;
    }
    // Bit 0 of phase erases and takes the new point, bit 1 draws; a phase with both does a full
    // step.
    if (phase & 1) {
        // Only an outline on the screen is erased: the first step has none.
        if (dragShown_) DrawGroupDrag(dragPoint.x, dragPoint.y);
        dragShown_ = false;
        // More than 4 pixels in x or y from the press starts the movement, so 5 is enough. Once
        // moved is set, the pointer may come back near the press and still be followed.
        if (moved || std::abs(x - pressDevice.x) > kRepeatMoveThreshold ||
            std::abs(y - pressDevice.y) > kRepeatMoveThreshold) {
            dragPoint = DevicePoint{x, y};
            moved = true;
        }
    }
    if (phase & 2) {
        DrawGroupDrag(dragPoint.x, dragPoint.y);
        dragShown_ = true;
    }
}

void RepeatTool::Release(std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (draggedGroup < 0) {
        SelectionToolBase::Release(x, y, pressure);
        // A press that selected a group or toggled an option also ends here, since it left
        // draggedGroup at -1; this brings the groups up to date with those changes.
        CollectGroups();
        UpdateSelection(true);
        return;
    }
    if (!view) return;
    if (dragShown_) DrawGroupDrag(dragPoint.x, dragPoint.y);
    dragShown_ = false;
    if (moved || std::abs(x - pressDevice.x) > kRepeatMoveThreshold ||
        std::abs(y - pressDevice.y) > kRepeatMoveThreshold) {
        PathRepeat next = DraggedRecord(x, y);
        // A finished drag clears the options of both ends, and the paths get the whole word.
        next.flags = 0;
        gCachedRepeatCount = -1;
        // A copy, because the group's record is overwritten below while the old numbers are needed
        // to find the paths to change.
        const PathRepeat old = groups[static_cast<std::size_t>(draggedGroup)].record;
        SetRepeatRecord(&next, &old);
        // Before the deselection: the paths now hold the new numbers, and comparing them with the
        // old record would deselect the very paths just changed.
        groups[static_cast<std::size_t>(draggedGroup)].record = next;
        DeselectOtherPaths(draggedGroup);
    }
    RememberUndoState();
    gestureOpen_ = false;
    // Reset before collecting, because the new list may be ordered differently or be shorter.
    draggedGroup = -1;
    CollectGroups();
    UpdateSelection(true);
}

// ---- Drawing ----


void RepeatTool::DrawGroup(const Group& g, const DeviceRect& clip) {
    const Corners c = CornersOf(g.record, UsableExtent(g));
    const DevicePoint s0 = ToDevice(c.p0), s1 = ToDevice(c.p1), s2 = ToDevice(c.p2), s3 = ToDevice(c.p3);
    xPen* dotted = RepeatResourcePen(&TDrawingResources::greyDottedPen, feedbackPen.get());
    // A group without a selected path gets just the dotted outline, with no bars or icons.
    if (g.flag == 1) {
        PushPen(dotted);
        DrawOutline(c);
        PopPen();
        return;
    }
    // Each bar raised, four pixels wide: mid grey on the bar and left of
    // it, dark grey right of it, light grey outside on the left.
    struct Stripe {
        std::int32_t dx;
        COLORREF color;
    };
    constexpr Stripe kStripes[4] = {{0, RGB(153, 153, 153)}, {-1, RGB(153, 153, 153)}, {1, RGB(51, 51, 51)},
                                    {-2, RGB(204, 204, 204)}};
    // For a bar at x = 100 the stripes fall on 98 (light), 99 and 100 (mid) and 101 (dark).
    for (const Stripe& stripe : kStripes) {
        PushNewPen(PS_SOLID, 1, stripe.color, 0);
        RepeatLine(DevicePoint{s0.x + stripe.dx, s0.y}, DevicePoint{s2.x + stripe.dx, s2.y});
        RepeatLine(DevicePoint{s1.x + stripe.dx, s1.y}, DevicePoint{s3.x + stripe.dx, s3.y});
        PopPen();
    }
    PushPen(dotted);
    RepeatLine(s0, s1);
    RepeatLine(s2, s3);
    PopPen();
    double w = 1.0;
    PageWidth(w);
    // The axis icons sit where the bars cross y = 0, the line the outline is mirrored about.
    const DevicePoint startSpine = ToDevice(FloatPoint{static_cast<float>(g.record.first * w), 0.0f});
    const DevicePoint endSpine = ToDevice(FloatPoint{static_cast<float>(g.record.second * w), 0.0f});
    DrawIconBitmap(icons_[0], s1, kRepeatMarkSize, SRCCOPY, &clip);
    DrawIconBitmap(icons_[1], s3, kRepeatMarkSize, SRCCOPY, &clip);
    DrawIconBitmap(icons_[2], startSpine, kRepeatMarkSize, SRCCOPY, &clip);
    DrawIconBitmap(icons_[3], endSpine, kRepeatMarkSize, SRCCOPY, &clip);
    if (g.record.flags & kStartOption) DrawIconBitmap(icons_[4], startSpine, kRepeatOptionSize, SRCINVERT, &clip);
    if (g.record.flags & kEndOption) DrawIconBitmap(icons_[4], endSpine, kRepeatOptionSize, SRCINVERT, &clip);
}

void RepeatTool::DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    SelectionToolBase::DrawFeedback(left, top, right, bottom);
    if (!activated || !view) return;
    const DeviceRect clip{left, top, right, bottom};
    PushBrush(gDrawingResources && gDrawingResources->whiteBrush ? gDrawingResources->whiteBrush
                                                                 : gWhiteBrushRecord);
    for (const Group& g : groups) DrawGroup(g, clip);
    PopBrush();
}

void RepeatTool::ComputeHandleRects() {
    // Unselected groups count too, since they are drawn and can be clicked. A corner at (200,50)
    // adds the box from (190,40) to (210,60) to both rectangles.
    for (const Group& g : groups) {
        const Corners c = CornersOf(g.record, UsableExtent(g));
        for (FloatPoint p : {c.p0, c.p1, c.p2, c.p3}) {
            const DevicePoint s = ToDevice(p);
            const DeviceRect box{s.x - kRepeatCornerMargin, s.y - kRepeatCornerMargin, s.x + kRepeatCornerMargin,
                                 s.y + kRepeatCornerMargin};
            RepeatUnite(selDeviceRect, box);
            RepeatUnite(feedbackArea, box);
        }
    }
    SelectionToolBase::ComputeHandleRects();
}

void RepeatTool::Activate(TEditingView* newView) {
    SelectionToolBase::Activate(newView);
    if (!newView) return;
    noHandles = 1;
    CollectGroups();
    UpdateSelection(true);
    draggedGroup = -1;
}

void RepeatTool::Deactivate() {
    // An unfinished drag is dropped without touching the paths. Its outline is removed by
    // invalidating its surroundings, with two pixels to spare, instead of by drawing it again.
    if (draggedGroup >= 0 && static_cast<std::size_t>(draggedGroup) < groups.size() && dragShown_ && view) {
        const PathRepeat r = DraggedRecord(dragPoint.x, dragPoint.y);
        const Corners c = CornersOf(r, UsableExtent(groups[static_cast<std::size_t>(draggedGroup)]));
        DeviceRect area = SelectionToolBase::kEmptyRect;
        for (FloatPoint p : {c.p0, c.p1, c.p2, c.p3}) {
            const DevicePoint s = ToDevice(p);
            RepeatUnite(area, DeviceRect{s.x - 2, s.y - 2, s.x + 2, s.y + 2});
        }
        view->InvalidateArea(area, 0, false);
    }
    dragShown_ = false;
    draggedGroup = -1;
    SelectionToolBase::Deactivate();
}

// ---- Setting records ----

void RepeatTool::SetRepeatOnPath(PathComp& path, const PathRepeat* record, const PathRepeat* old) {
    // A null record removes the path's record; a null old applies no filter by the present one.
    if (!view || path.IsSelected() == 0) return;
    if (old && (!path.Repeat() || !SameRepeat(*path.Repeat(), *old))) return;
    // Removing from a path without a record changes nothing to record.
    if (!record && !path.Repeat()) return;
    // Recorded before the change, so that the snapshot holds the old record.
    view->RecordUndo(undorec::kSnapshot, &path, view->objects.head, view->objects.last);
    path.SetRepeatRecord(record);
    // Makes the next CollectGroups compute the bounds again before it takes the extent.
    path.InvalidateBounds();
}

void RepeatTool::SetRepeatRecord(const PathRepeat* record, const PathRepeat* old) {
    if (!view) return;
    view->SetUndoAction(kRepeatableAction);
    EditableCompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        auto* path = dynamic_cast<PathComp*>(c);
        if (!path || path->IsSelected() == 0) continue;
        // Adding (record without old) leaves paths that already have a record alone. With old,
        // only matching paths change; with neither, the records of the selected paths are removed.
        if (!old && record && path->Repeat()) continue;
        SetRepeatOnPath(*path, record, old);
    }
}

void RepeatTool::ApplyRepeatCommand(bool remove) {
    if (!view) return;
    // Taken before the change, because UpdateSelection may replace it and the old area must be
    // repainted too.
    const DeviceRect before = handleCentres;
    if (remove) {
        SetRepeatRecord(nullptr, nullptr);
    } else {
        SetRepeatRecord(&kDefaultRepeat, nullptr);
        gCachedRepeatCount = -1;
    }
    CollectGroups();
    UpdateSelection(false);
    DeviceRect area = SelectionToolBase::kEmptyRect;
    // The test also keeps out an all-zero rectangle, which RepeatUnite would take as a real point
    // at the origin and so enlarge the repainted area.
    if (!RepeatRectEmpty(before)) RepeatUnite(area, before);
    if (!RepeatRectEmpty(handleCentres)) RepeatUnite(area, handleCentres);
    if (!RepeatRectEmpty(area)) view->InvalidateArea(area, 0, true);
}
