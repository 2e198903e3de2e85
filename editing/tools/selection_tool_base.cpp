/*
 * Runs the mouse gestures shared by the selection tools and keeps the selection summary they draw
 * from. Press tests the point and stores the kind in hitKind, Drag and Release dispatch on it, and
 * dragState goes from 3 (pressed) to 1 (dragged) or 2 (clicked). UpdateSelection rebuilds the
 * counts, boxes and handle positions and has to run after a change of the selection, because
 * drawing, hit test and cursors read them. Feedback is drawn in exclusive-or and erased by drawing
 * it again from the same points, which lastDevice keeps until the next step.
 */
#include "editing/tools/selection_tool_base.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "core/saturate.h"
#include "drawing/geom/flatten.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/draw_comp.h"
#include "drawing/model/graph_comp.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/selection_summary.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/port_bits.h"

namespace {

// Tool modifier flags.
constexpr std::int32_t kShift = 4;

// The handles' cursors.
constexpr std::int16_t kCursorDiagonalDown = 1109;  // handles 1 and 4
constexpr std::int16_t kCursorDiagonalUp = 1106;    // handles 2 and 3
constexpr std::int16_t kCursorVertical = 1076;      // handles 5 and 6
constexpr std::int16_t kCursorHorizontal = 1071;    // handles 7 and 8
constexpr std::int16_t kCursorRotate = 1066;        // the middles with Shift

// The hit masks of the two passes of the hit test, the second by the view's
// display mode.
constexpr std::uint32_t kSelectedPassMask = 0x11E;
constexpr std::uint16_t kDisplayModeBits = 0x6000;
constexpr std::uint16_t kWireFrameMode = 0x2000;
constexpr std::uint16_t kWireFrameNoStrokesMode = 0x4000;
// The hit-test result bits.
constexpr std::uint32_t kGrabBits = 0x11C;
constexpr std::uint32_t kNodePartBits = 0xE;
constexpr std::uint32_t kBaseControlBit = 4;
constexpr std::uint32_t kAnchorBit = 8;
constexpr std::uint32_t kNodeObjectBits = 0x211;
constexpr std::uint32_t kObjectBits = 0x21B;
constexpr std::uint32_t kTextBit = 0x100;
constexpr std::uint32_t kStrokeHandleBits = 0x404;
// Arcs carry both bits in their type code.
constexpr std::uint16_t kArcTypeBits = 0x11;

// The handles: ±4 pixels of their centres, 9-pixel cells of the bitmap.
constexpr std::int32_t kHandleReach = 4;
constexpr std::int16_t kCell = TDrawingResources::kHandleCell;
// The grey of the outline copy's stroke.
constexpr std::uint8_t kOutlineGrey = 192;
// The hot spot's mark is 13 pixels square.
constexpr std::int32_t kHotSpotHalf = 6;

bool IsEmptyBox(const DeviceRect& r) { return r.left > r.right; }

std::int32_t ClampTo32(std::int64_t v) {
    // Rectangles are computed in 64 bits and held at the 32-bit limits: an edge at 2147483647
    // grown by 9 stays there instead of wrapping to a negative number.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

DeviceRect Grown(const DeviceRect& r, std::int32_t n) {
    return DeviceRect{ClampTo32(std::int64_t{r.left} - n), ClampTo32(std::int64_t{r.top} - n),
                      ClampTo32(std::int64_t{r.right} + n), ClampTo32(std::int64_t{r.bottom} + n)};
}

DeviceRect Shifted(const DeviceRect& r, std::int32_t dx, std::int32_t dy) {
    return DeviceRect{ClampTo32(std::int64_t{r.left} + dx), ClampTo32(std::int64_t{r.top} + dy),
                      ClampTo32(std::int64_t{r.right} + dx), ClampTo32(std::int64_t{r.bottom} + dy)};
}

DevicePoint Shifted(DevicePoint p, std::int32_t dx, std::int32_t dy) {
    return DevicePoint{ClampTo32(std::int64_t{p.x} + dx), ClampTo32(std::int64_t{p.y} + dy)};
}

// The first rectangle, and one of four zeros, is replaced; later ones widen.
void Unite(DeviceRect& into, const DeviceRect& r) {
    // Without the test for zeros, uniting with a rectangle from 200 to 300 would give one reaching
    // back to the origin.
    if (IsEmptyBox(into) || into.IsZero()) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

bool Meets(const DeviceRect& a, const DeviceRect& b) {
    // Rectangles that merely touch count as meeting, which errs on the side of drawing.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool WithinDistance(DevicePoint a, DevicePoint b, std::int32_t pixels) {
    // Measured on each axis by itself, so the zone is a square: (3, 3) away is within 3. The
    // 64-bit difference cannot overflow.
    return std::llabs(std::int64_t{a.x} - b.x) <= pixels && std::llabs(std::int64_t{a.y} - b.y) <= pixels;
}

bool IsZeroValue(double v) { return IsFuzzyZero(v, gFuzzy5e12); }

}  // namespace

// ---- Construction ----

SelectionToolBase::SelectionToolBase(const char* toolName, std::int32_t selectionKind)
    : Tool(toolName), kind(selectionKind) {
    // Called by its qualified name, so no override is looked up while the object is under
    // construction.
    SelectionToolBase::ResetSelectionSummary();
    // The cursor-table entries Tool::Locate shows: nothing, a node, a
    // control point, text (the stroke-handle bit).
    constexpr int kNothing = 0, kNode = 3, kControl = 4, kText = 11;
    constexpr std::int16_t kTextCursor = 1161;
    switch (kind) {
        case kSelectNodes:
            hitMask = 0x812C;
            cursorTable[kNothing] = 1101;
            cursorTable[kNode] = 1096;
            cursorTable[kControl] = 1133;
            break;
        case kSelectGroups:
            hitMask = 0x120;
            cursorTable[kNothing] = 1022;
            break;
        default:
            hitMask = 0x120;
            cursorTable[kNothing] = 1011;
            break;
    }
    cursorTable[kText] = kTextCursor;
}

SelectionToolBase::~SelectionToolBase() = default;

// ---- Helpers ----

bool SelectionToolBase::MainViewShown() const { return view && view->Owner() && view->Owner()->IsVisible(); }

SelectionToolBase::ViewState SelectionToolBase::CurrentViewState() const {
    if (!view) return ViewState{};
    return ViewState{view, view->xScale, view->angle, view->originX, view->originY, view->ViewBounds()};
}

void SelectionToolBase::RecordViewState() { recordedState_ = CurrentViewState(); }

// A view that is not shown counts as unchanged, so nothing is rebuilt or invalidated for it.
bool SelectionToolBase::ViewChanged() const { return MainViewShown() && !(CurrentViewState() == recordedState_); }

DevicePoint SelectionToolBase::ToDevice(FloatPoint p) const { return view ? DocumentToDevice(*view, p) : DevicePoint{}; }

FloatPoint SelectionToolBase::ToDocument(DevicePoint p) const {
    // The conversion takes 16-bit device points, so a point further out is held at the limit
    // first, 40000 at 32767.
    return view ? DeviceToDocument(*view, DevicePoint16{ClampTo16(p.x), ClampTo16(p.y)}) : FloatPoint{};
}

bool SelectionToolBase::IsBoxTool(int row) const {
    return gToolBox && row >= 0 && row < kToolRowCount && gToolBox->RowTool(static_cast<ToolRow>(row)) == this;
}

bool SelectionToolBase::OffersHandles() const {
    // One whole object, two or more objects, or two or more tagged nodes have a box to scale; a
    // single path with one tagged node has none.
    return selCount >= 2 || taggedCount >= 2 || (selCount == 1 && taggedCount == 0);
}

std::int32_t SelectionToolBase::HandleAt(std::int32_t x, std::int32_t y) const {
    const DeviceRect& h = handleCentres;
    const std::int32_t mx = (h.left + h.right) / 2, my = (h.top + h.bottom) / 2;
    const DevicePoint centres[8] = {{h.left, h.top},  {h.right, h.top}, {h.left, h.bottom}, {h.right, h.bottom},
                                    {mx, h.top},      {mx, h.bottom},   {h.left, my},       {h.right, my}};
    // The order of the centres gives the hit code, i + 1, so it must match the handle constants.
    // Where zones overlap on a small box the corner wins: with centres at 95, 100 and 105 on the
    // top edge, x = 97 lies in reach of both 95 and 100 and gives the top left.
    for (int i = 0; i < 8; ++i)
        if (WithinDistance(DevicePoint{x, y}, centres[i], kHandleReach)) return i + 1;
    return kHitNothing;
}

std::int32_t SelectionToolBase::HitHandles(std::int32_t x, std::int32_t y) const {
    if (noHandles) return kHitNothing;
    // A selection without extent on both axes has nothing to scale; a flat line, with extent on
    // one, keeps its handles.
    if (IsZeroValue(static_cast<double>(selDocBounds.maxX) - selDocBounds.minX) &&
        IsZeroValue(static_cast<double>(selDocBounds.maxY) - selDocBounds.minY))
        return kHitNothing;
    return HandleAt(x, y);
}

// ---- Activation ----

void SelectionToolBase::Activate(TEditingView* newView) {
    Tool::Activate(newView);
    if (!newView) return;
    cursor = kActivationCursor;
    hotObject = nullptr;
    nodeEditRecords.clear();
    nodeEditCount = 0;
    noHandles = seam::OptionValue("ResizeHandles") == 0 ? 1 : 0;
    hitRef.node = -1;
    hotSpot.node = -1;
    UpdateSelection(true);
}

void SelectionToolBase::Deactivate() {
    nodeEditRecords.clear();
    // Closed before the reset below, which would otherwise keep the transform and the outline copy
    // alive.
    gestureOpen_ = false;
    if (MainViewShown()) {
        // After a change of the view the stored area no longer lies where the handles belong, so
        // the summary is rebuilt; otherwise the area can be used as it stands.
        if (ViewChanged())
            UpdateSelection(true);
        else if (!IsEmptyBox(selDeviceRect))
            view->InvalidateArea(feedbackArea, 0, false);
    }
    ClearHotSpot();
    ResetSelectionSummary();
    Tool::Deactivate();
}

// ---- The summary ----

void SelectionToolBase::ResetSelectionSummary() {
    nodeEditCount = 0;
    taggedCount = 0;
    selCount = 0;
    selDeviceRect = kEmptyRect;
    feedbackArea = kEmptyRect;
    selDocBounds = FloatBounds{};
    // A rebuild while a gesture is open (a redraw after the view moved, the
    // commit) keeps what the feedback on the screen is drawn from, so the
    // release can still erase it.
    if (gestureOpen_) return;
    feedbackTransform.Release();
    outlineCopy.reset();
}

void SelectionToolBase::ComputeHandleRects() {
    // The centres lie 5 pixels outside the box and the handles reach 4 further, hence 9: a left
    // edge at 100 puts the centres at 95 and the area at 91. feedbackArea is grown in place, so
    // this must run once per summary.
    handleCentres = Grown(selDeviceRect, 5);
    handleArea = Grown(selDeviceRect, 9);
    feedbackArea = Grown(feedbackArea, 9);
}

void SelectionToolBase::UpdateSelection(bool redraw) {
    // The old handles' area is invalidated first, because the reset clears it.
    if (redraw && view && !IsEmptyBox(selDeviceRect)) view->InvalidateArea(feedbackArea, 0, true);
    ResetSelectionSummary();
    CollectSelectionAttributes(nullptr);
    if (!view) return;
    bool haveBounds = false;
    auto uniteDoc = [&](FloatPoint mn, FloatPoint mx) {
        // The first box replaces whatever the reset left. A flag marks it, so no coordinate has to
        // stand for an empty box.
        if (!haveBounds) {
            selDocBounds = FloatBounds{mn.x, mn.y, mx.x, mx.y};
            haveBounds = true;
            return;
        }
        selDocBounds.minX = std::min(selDocBounds.minX, mn.x);
        selDocBounds.minY = std::min(selDocBounds.minY, mn.y);
        selDocBounds.maxX = std::max(selDocBounds.maxX, mx.x);
        selDocBounds.maxY = std::max(selDocBounds.maxY, mx.y);
    };
    EditableCompIter walk;
    // Walks into groups whatever the tool's own iterFlags are, so the counts have the same meaning
    // in each tool.
    for (GraphComp* c = walk.First(view->objects.First(), walk::kEnterGroups); c; c = walk.Next()) {
        if (c->IsSelected() == 0) {
            // Keeps the rule that an object which is not selected has no tagged nodes.
            if (c->tagCount > 0) c->UntagAllNodes(0);
            continue;
        }
        if (c->tagCount == 0) {
            if (!c->BoundsValid()) c->ComputeBounds();
            const DeviceRect r = c->GetDeviceBounds(view);
            Unite(selDeviceRect, r);
            Unite(feedbackArea, r);
            uniteDoc(FloatPoint{c->bounds.minX, c->bounds.minY}, FloatPoint{c->bounds.maxX, c->bounds.maxY});
        } else {
            // With tagged nodes the handles frame those nodes alone, while feedbackArea still
            // covers the whole object.
            taggedCount += c->tagCount;
            FloatPoint mn, mx;
            if (c->GetTagNodeBounds(mn, mx)) {
                Unite(selDeviceRect, DocBoxToDevice(*view, mn, mx, nullptr));
                uniteDoc(mn, mx);
            }
            Unite(feedbackArea, c->GetDeviceBounds(view));
            ++nodeEditCount;
        }
        ++selCount;
        CollectSelectionAttributes(c);
    }
    walk.Release();
    ComputeHandleRects();
    if (MainViewShown()) RecordViewState();
    if (redraw && !IsEmptyBox(selDeviceRect) && MainViewShown()) view->InvalidateArea(feedbackArea, 0, false);
    seam::SyncPaintPalette(false);
    seam::MarkTextPaletteForRefresh(false);
}

void SelectionToolBase::ViewScrolled(std::int32_t dx, std::int32_t dy) {
    // A summary rebuilt for the scrolled view already (its redraw came
    // first) is where it belongs.
    const bool summaryCurrent = recordedState_.view && CurrentViewState() == recordedState_;
    // A scroll by dx = -20 takes an edge from 100 to 80. An empty box is left alone, so that it
    // stays empty by the left and right test.
    for (DeviceRect* r : {&selDeviceRect, &handleCentres, &handleArea, &feedbackArea})
        if (!summaryCurrent && !IsEmptyBox(*r)) *r = Shifted(*r, dx, dy);
    // UpdateSelection does not rebuild these, so they are moved even when the summary is current;
    // exclusive-or feedback is then erased where it now lies on the screen.
    if (!IsEmptyBox(startArea)) startArea = Shifted(startArea, dx, dy);
    pressDevice = Shifted(pressDevice, dx, dy);
    lastDevice = Shifted(lastDevice, dx, dy);
    currentDevice = Shifted(currentDevice, dx, dy);
    scrolledSincePress_ = Shifted(scrolledSincePress_, dx, dy);
    // Recorded so that ViewChanged does not take this scroll for a change still to be followed up.
    if (MainViewShown()) RecordViewState();
}

// ---- Cursors and hover ----

int SelectionToolBase::Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) {
    // A tool called up by held modifier keys goes before the handles, as long as clickState is 0.
    if (allowAlternate && clickState == 0 && gToolBox && gToolBox->ToolForModifiers(GetToolModifiers(), false))
        return Tool::Locate(x, y, allowAlternate);
    if (selCount != 0 && noHandles == 0) {
        const std::int32_t handle = HandleAt(*x, *y);
        if (handle != kHitNothing) {
            const bool shift = (GetToolModifiers() & kShift) != 0;
            // The start value serves the top left and the bottom right corner, which fall to the
            // default case.
            std::int16_t id = kCursorDiagonalDown;
            switch (handle) {
                case kHitTopRight:
                case kHitBottomLeft: id = kCursorDiagonalUp; break;
                case kHitTopMiddle:
                case kHitBottomMiddle: id = shift ? kCursorRotate : kCursorVertical; break;
                case kHitLeftMiddle:
                case kHitRightMiddle: id = shift ? kCursorRotate : kCursorHorizontal; break;
                default: break;
            }
            if (cursor != id) ShowCursor(id);
            return 0;
        }
    }
    return Tool::Locate(x, y, allowAlternate);
}

void SelectionToolBase::Hover(std::int32_t x, std::int32_t y) {
    if (OffersHandles()) {
        Tool::Hover(x, y);
        return;
    }
    Locate(&x, &y, true);
}

// ---- The handles ----

// The rectangle is the window's update rectangle (right and bottom
// excluded).
void SelectionToolBase::DrawFeedback(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (activated) DrawHandles(DeviceRect{left, top, right, bottom});
}

void SelectionToolBase::DrawHandles(const DeviceRect& clip) {
    // Written as a lambda so that it is evaluated after UpdateSelection below has renewed the
    // counts and boxes.
    const auto shown = [&] {
        return OffersHandles() && selCount != 0 && !IsEmptyBox(selDeviceRect) &&
               !(IsZeroValue(static_cast<double>(selDocBounds.maxX) - selDocBounds.minX) &&
                 IsZeroValue(static_cast<double>(selDocBounds.maxY) - selDocBounds.minY));
    };
    // The summary follows the view whether or not handles show, so that
    // the next change of the selection invalidates where it lies now.
    if (ViewChanged()) UpdateSelection(false);
    if (!shown()) return;
    if (noHandles || !Meets(clip, handleArea)) return;
    HBITMAP bitmap = gDrawingResources ? gDrawingResources->handleBitmap : nullptr;
    if (!bitmap) return;
    // A full port stack pushes nothing, and nothing must be destroyed then.
    const int depth = gPortStack.depth;
    PushBitmapDC(bitmap);
    if (gPortStack.depth == depth) return;
    const std::int32_t l = handleCentres.left, t = handleCentres.top, r = handleCentres.right,
                       b = handleCentres.bottom;
    const std::int32_t mx = (l + r) / 2, my = (t + b) / 2;
    struct Cell {
        std::int32_t x, y;
        std::int16_t sx, sy;
    };
    // A 9-pixel cell starts 4 before a left, top or middle centre and 5 before a right or bottom
    // one: with r = 205 it covers 200 to 208. sx and sy pick its picture in the bitmap.
    const Cell cells[8] = {
        {l - 4, t - 4, 0, 0},           {l - 4, b - 5, 0, kCell},      {r - 5, t - 4, 0, 2 * kCell},
        {r - 5, b - 5, kCell, 0},       {mx - 4, t - 4, kCell, kCell}, {mx - 4, b - 5, kCell, 2 * kCell},
        {l - 4, my - 4, 2 * kCell, 0}, {r - 5, my - 4, 2 * kCell, kCell},
    };
    // Only the part of each cell inside the clip: the rest of the window
    // keeps what the last update drew there.
    for (const Cell& c : cells) {
        // A second exclusive-or copy outside the clip would wipe out the handles still standing
        // there. Where the left is cut the source moves along: a cell at 91 with the clip starting
        // at 94 copies 6 pixels from 3 into its picture.
        const std::int32_t left = std::max(c.x, clip.left), top = std::max(c.y, clip.top);
        const std::int32_t right = std::min(c.x + kCell, clip.right), bottom = std::min(c.y + kCell, clip.bottom);
        if (left >= right || top >= bottom) continue;
        CopyBits(ClampTo16(left), ClampTo16(top), static_cast<std::int16_t>(right - left),
                 static_cast<std::int16_t>(bottom - top), static_cast<std::int16_t>(c.sx + left - c.x),
                 static_cast<std::int16_t>(c.sy + top - c.y), SRCINVERT, 0);
    }
    destroyport();
}

// ---- The hit test ----

std::int32_t SelectionToolBase::HitTest(std::int32_t x, std::int32_t y, GraphComp** object, PathHit* ref,
                                        bool onlySelected) {
    // A handle returns before *object and grabOffset are set, so the caller has to start with a
    // null object.
    if (OffersHandles()) {
        const std::int32_t handle = HitHandles(x, y);
        if (handle != kHitNothing) return handle;
    }
    grabOffset = FloatPoint{};
    if (object) *object = nullptr;
    if (!view) return kHitNothing;
    std::uint32_t allMask = 0x11F;
    switch (view->drawing.displayMode & kDisplayModeBits) {
        case kWireFrameMode: allMask = 0x31E; break;
        case kWireFrameNoStrokesMode: allMask = 0x11E; break;
        default: break;
    }
    // Selected objects are tried first, so one lying under an unselected object can still be
    // grabbed. Each pass runs from the end of the list towards its start.
    for (int pass = 0; pass < 2; ++pass) {
        const std::uint32_t mask = pass == 0 ? kSelectedPassMask : allMask;
        EditableCompIter walk;
        for (GraphComp* c = walk.First(view->objects.First(), static_cast<std::uint32_t>(iterFlags) | walk::kFromEnd);
             c; c = walk.Prev()) {
            const bool selected = c->IsSelected() != 0;
            if (pass == 0 && !selected) continue;
            PathHit hit;
            const std::uint32_t result = c->HitTest(view, x, y, mask, &hit);
            if (result == 0) continue;
            std::int32_t answer = 0;
            if (kind == kSelectNodes) {
                // A node, control point or segment answers even on an unselected object with
                // onlySelected set; that limit applies to whole objects and text.
                if (result & kNodePartBits) {
                    if ((c->NodeEditCaps() & 1) && (result & kBaseControlBit))
                        answer = kHitControlPoint;
                    else if (result & kAnchorBit)
                        answer = kHitNode;
                    else
                        answer = (c->TypeCode() & kArcTypeBits) == kArcTypeBits ? kHitObject : kHitSegment;
                } else if (selected || !onlySelected) {
                    if (result & kNodeObjectBits)
                        answer = kHitObject;
                    else if (result & kTextBit)
                        answer = kHitText;
                }
            } else {
                // Outside the node tool, the stroke handle can be grabbed on a selected object
                // alone.
                if (selected && (result & kStrokeHandleBits) && hit.node == PathHit::kStrokeHandleNode)
                    answer = kHitControlPoint;
                else if (selected || !onlySelected) {
                    if (result & kObjectBits)
                        answer = kHitObject;
                    else if (result & kTextBit)
                        answer = kHitText;
                }
            }
            // A hit this tool has no use for does not end the search; the next object in the walk
            // gets its turn.
            if (answer == 0) continue;
            // The distance from the press to the exact point hit: a hit at 102 with the press at
            // 100 gives 2. pressDoc must be set before the test, as Press does.
            if (result & kGrabBits) grabOffset = FloatPoint{hit.x - pressDoc.x, hit.y - pressDoc.y};
            if (object) *object = c;
            if (ref) *ref = hit;
            return answer;
        }
    }
    return kHitNothing;
}

// ---- The press, the drag and the release ----

void SelectionToolBase::Press(std::int32_t pressMods, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (!view) return;
    seam::SetLayerFollowsSelection(true);
    shiftDown = pressMods & kShift;
    pressDevice = DevicePoint{x, y};
    dragState = 3;
    hitObject = nullptr;
    pressDoc = ToDocument(pressDevice);
    pressScroll = FloatPoint{view->originX, view->originY};
    scrolledSincePress_ = DevicePoint{};
    lastDevice = currentDevice = pressDevice;
    lastDoc = currentDoc = pressDoc;
    SetStatusText(view->PositionText(documentPoint));
    ClearHotSpot();
    dragThreshold = 3;
    undoNamed = 0;
    firstDrag = 1;
    feedbackShown_ = false;
    outlineShown_ = false;
    grabMarkShown_ = false;
    bent_ = false;
    nodeEditRecords.clear();
    const int oldMode = xSetRasterMode(R2_XORPEN);
    outlineCopy.reset();
    // From here on ResetSelectionSummary keeps the transform and the outline copy, so the old copy
    // had to be dropped by hand just before.
    gestureOpen_ = true;
    if (toolMode & kPressIsHandle) {
        hitKind = kHitTopLeft;
    } else {
        // With ClickOnUnselected at 0 the press passes over whole unselected objects and starts a
        // marquee there; ReleaseMarquee takes them up if it proves to be a click.
        hitKind = HitTest(x, y, &hitObject, &hitRef, seam::OptionValue("ClickOnUnselected") == 0);
        // Worked out before the press operations, which change the selection it depends on.
        const bool otherPress = shiftDown || !hitObject || hitObject->IsSelected() == 0;
        switch (hitKind) {
            case kHitObject:
                if (otherPress) view->newSequence = 1;
                PressObject();
                break;
            case kHitNothing:
                view->newSequence = 1;
                PressMarquee();
                break;
            case kHitControlPoint:
                // The stroke handle follows from the first pixel; the other kinds wait for more
                // than 3.
                if (hitRef.node == PathHit::kStrokeHandleNode) dragThreshold = 0;
                view->newSequence = 1;
                view->objects.SelectTextPaths(view, true);
                PressControlPoint();
                break;
            case kHitNode:
                view->newSequence = 1;
                view->objects.SelectTextPaths(view, true);
                PressNode();
                break;
            case kHitSegment:
                view->newSequence = 1;
                view->objects.SelectTextPaths(view, true);
                PressSegment();
                break;
            case kHitText: {
                Tool* text = gToolBox ? gToolBox->RowTool(kText) : nullptr;
                // The text tool takes over the press, so the raster mode is restored and the
                // gesture closed here; the return skips the end of this method.
                xSetRasterMode(oldMode);
                gestureOpen_ = false;
                if (text && text != this) gToolBox->StartTemporaryTool(text, pressMods, x, y, pressure);
                return;
            }
            default: PressHandle(); break;
        }
    }
    if ((hitKind >= kHitTopLeft && hitKind <= kHitObject) || hitKind == kHitNode) {
        // Built after the press operation, so that it follows the selection which will be dragged.
        // Control points and segments are left out: their drags draw the object's own outline.
        outlineCopy = BuildCompoundOutline(view->objects.First(), (toolMode & kOutlineNodeEdited) != 0);
        if (outlineCopy) outlineCopy->attr.SetStrokeRGBBytes(kOutlineGrey, kOutlineGrey, kOutlineGrey);
        feedbackTransform.Release();
    }
    withinThreshold = 1;
    xSetRasterMode(oldMode);
}

bool& SelectionToolBase::FeedbackHidden() {
    // One mark for every selection tool: only one drag is ever open.
    static bool hidden = false;
    return hidden;
}

bool SelectionToolBase::OverAnotherPageTab(std::int32_t x, std::int32_t y) const {
    const int tab = view->PageTabAt(x, y);
    // The tab of the page on view does not count, so a drag over it keeps its feedback.
    return tab != kNoPageTab && tab != view->currentPage;
}

void SelectionToolBase::DrawFeedbackAtLast() {
    // Shows the feedback or takes it off, depending on whether it is on the screen; the caller
    // must have set the exclusive-or raster mode.
    DrawOutlineFeedback(feedbackTransform);
    DrawRectFeedback(lastDevice);
}

void SelectionToolBase::Drag(std::int32_t x, std::int32_t y, std::int32_t, int phase) {
    if (!view) return;
    if (phase & 1) {
        // The marquee follows the pointer itself; the other kinds start from documentPoint and
        // derive the device point from it, so that the two agree.
        if (hitKind == kHitNothing) {
            currentDevice = DevicePoint{x, y};
            currentDoc = ToDocument(currentDevice);
        } else {
            currentDoc = documentPoint;
            currentDevice = ToDevice(currentDoc);
        }
        shiftDown = modifiers & kShift;
    }
    if (withinThreshold) {
        // With a threshold of 3, a move of (3, 3) is still a click and (4, 0) is a drag. Once
        // left, the threshold is not tested again, so going back to the press point keeps
        // dragging.
        if (WithinDistance(currentDevice, pressDevice, dragThreshold)) return;
        withinThreshold = 0;
    }
    if (phase & 1) dragState = 1;
    const int oldMode = xSetRasterMode(R2_XORPEN);
    // Objects and nodes dragged over another page's tab go to that page at
    // the release: their feedback hides meanwhile.
    if (hitKind == kHitObject || hitKind == kHitNode) {
        if (OverAnotherPageTab(x, y)) {
            // The feedback is erased once on entering the tab. The mark is set with bit 2, so a
            // separate bit 1 call before it still finds the mark unset and erases.
            if (!FeedbackHidden()) {
                if (phase & 1) DrawFeedbackAtLast();
                if (phase & 2) FeedbackHidden() = true;
            }
            xSetRasterMode(oldMode);
            return;
        }
        if ((phase & 2) && FeedbackHidden()) {
            FeedbackHidden() = false;
            DrawFeedbackAtLast();
        }
    }
    switch (hitKind) {
        case kHitObject: DragObject(phase); break;
        case kHitNothing: DragMarquee(phase); break;
        case kHitControlPoint: DragControlPoint(phase); break;
        case kHitNode: DragNode(phase); break;
        case kHitSegment: DragSegment(phase); break;
        case kHitText: break;
        default:
            if (hitKind >= kHitTopLeft && hitKind <= kHitRightMiddle) DragHandle(phase);
            break;
    }
    if (phase & 2) {
        // Moved on after the drawing, so that the next step can erase at the points used here.
        lastDevice = currentDevice;
        lastDoc = currentDoc;
    }
    xSetRasterMode(oldMode);
}

void SelectionToolBase::Release(std::int32_t x, std::int32_t y, std::int32_t) {
    if (!view) return;
    currentDoc = documentPoint;
    currentDevice = ToDevice(currentDoc);
    // A view that changed during the gesture has left the summary behind; as the gesture is still
    // open, the rebuild keeps the outline copy and the transform.
    if (ViewChanged()) UpdateSelection(true);
    if (dragState == 3) {
        // A release 2 pixels off the press is a click and must not count as a small move.
        currentDevice = pressDevice;
        currentDoc = pressDoc;
        dragState = 2;
    }
    const int oldMode = xSetRasterMode(R2_XORPEN);
    if ((hitKind == kHitObject || hitKind == kHitNode) && OverAnotherPageTab(x, y)) {
        // The objects go to the other page; here the release sees no move
        // (the grabbed point back where the press took it).
        view->DropSelectionOnPage(view->PageTabAt(x, y), view->currentPage);
        currentDevice = pressDevice;
        currentDoc = FloatPoint{pressDoc.x + grabOffset.x, pressDoc.y + grabOffset.y};
    }
    // What the release operation erases must be on the screen.
    if (FeedbackHidden()) {
        FeedbackHidden() = false;
        DrawFeedbackAtLast();
    }
    switch (hitKind) {
        case kHitObject: ReleaseObject(); break;
        case kHitNothing: ReleaseMarquee(); break;
        case kHitControlPoint: ReleaseControlPoint(); break;
        case kHitNode: ReleaseNode(); break;
        case kHitSegment: ReleaseSegment(); break;
        case kHitText: break;
        default:
            if (hitKind >= kHitTopLeft && hitKind <= kHitRightMiddle) ReleaseHandle();
            break;
    }
    RememberUndoState();
    // The gesture stays open through the release operations, so that their UpdateSelection calls
    // do not drop the outline copy in mid-use.
    gestureOpen_ = false;
    xSetRasterMode(oldMode);
}

// ---- The per-kind operations the selection tools fill ----

void SelectionToolBase::BeginMarquee() {}
void SelectionToolBase::TrackMarquee(int) {}
void SelectionToolBase::EndMarquee() {}
// These defaults report that nothing was hit, so a tool without its own marquee tests takes no
// object with it.
int SelectionToolBase::ObjectInMarquee(GraphComp*) { return 0; }
int SelectionToolBase::TagNodesInMarquee(GraphComp*) { return 0; }
int SelectionToolBase::MarqueeCrossesObject(GraphComp*) { return 0; }

void SelectionToolBase::ClearHotSpot() {
    if (hotObject && hotSpot.node >= 0 && view) {
        const DevicePoint p = ToDevice(FloatPoint{hotSpot.x, hotSpot.y});
        // Reaches 6 pixels to each side of the centre, which makes 6 + 1 + 6 = 13.
        view->InvalidateArea(DeviceRect{p.x - kHotSpotHalf, p.y - kHotSpotHalf, p.x + kHotSpotHalf, p.y + kHotSpotHalf},
                             0, false);
    }
    hotObject = nullptr;
    hotSpot = PathHit{};
}
