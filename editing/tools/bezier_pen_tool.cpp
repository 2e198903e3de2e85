/*
 * Draws Bezier paths anchor by anchor: a press sets an anchor, a drag pulls out its handles, a
 * press on the first anchor closes the path, and one on the end of a selected open path continues
 * it. BeginPress classifies the press, and the matching Begin, Drag and End methods share
 * current_, previous_, first_ and pressKind_. The path stands in the document from the second
 * anchor on. Each further anchor withdraws the recorded step, extends the path and records it
 * anew. Feedback is drawn in exclusive-or, so a figure is erased by drawing it again before its
 * points change. Deactivate finishes the path and resets the state.
 */
#include "editing/tools/bezier_pen_tool.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/comp_list.h"
#include "drawing/model/comp_type.h"
#include "drawing/model/map_defn.h"
#include "drawing/model/path_comp.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/tools/tool_codes.h"
#include "editing/view/editing_view.h"
#include "render/drawing_resources.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"
#include "render/seams.h"

namespace {

constexpr int kPenAction = 61;
// Hit-test the parts that take a command (32) and open path ends (128).
constexpr std::uint32_t kPenHitMask = 160;
// A press this close (in both axes, pixels) to an anchor is on it; a pointer
// that moved no further is a click.
constexpr std::int64_t kNearAnchor = 3;
// The walk of the continuation's search: from the topmost, into groups.
constexpr std::uint32_t kOpenEndWalk = walk::kEnterGroups | walk::kFromEnd;
constexpr std::uint32_t kOpenEndHit = 8;
// Tool modifier flags.
// Special keys.
// The display marks.
constexpr std::uint8_t kMarkShown = 2;
constexpr std::uint8_t kMarkHidden = 0;
// Neither shown nor hidden. EndNewAnchor looks for one shown and one hidden mark, and this value
// matches neither side of that test.
constexpr std::uint8_t kMarkReset = 255;

// Strictly less: with 3 pixels an offset of 2 on both axes is near and 3 is not. The subtraction
// is done in 64 bits so that far apart coordinates cannot overflow.
bool Near(DevicePoint a, DevicePoint b, std::int64_t pixels) {
    return std::llabs(std::int64_t{a.x} - b.x) < pixels && std::llabs(std::int64_t{a.y} - b.y) < pixels;
}

// Strictly more, on either axis: with 3 pixels an offset of 3 is still a click and 4 is a drag.
bool Moved(DevicePoint a, DevicePoint b, std::int64_t pixels) {
    return std::llabs(std::int64_t{a.x} - b.x) > pixels || std::llabs(std::int64_t{a.y} - b.y) > pixels;
}

// The pens of the marks (nil: the pen already current, when the drawing
// resources are not built).
xPen* HandlePen() { return gDrawingResources ? gDrawingResources->handlePen : nullptr; }
xPen* HandleLinePen() { return gDrawingResources ? gDrawingResources->handleLinePen : nullptr; }

// Pushes the pen for the scope. A null pen pushes nothing and so pops nothing, which keeps the pen
// stack balanced and leaves the current pen in use.
class PenScope {
public:
    explicit PenScope(xPen* pen) : pen_(pen) {
        if (pen_) PushPen(pen_);
    }
    ~PenScope() {
        if (pen_) PopPen();
    }
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

private:
    xPen* pen_;
};

// The rendering layer's default brush: hollow.
xBrush* MarkBrush() { return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord; }

// The exclusive-or mode for the scope.
class XorMode {
public:
    // Drawing the same figure twice in this mode gives the pixels back, which is how the feedback
    // is erased. The former mode is kept because scopes nest, as when Press holds one while
    // DrawHandle opens another.
    XorMode() : old_(xSetRasterMode(R2_XORPEN)) {}
    ~XorMode() { xSetRasterMode(old_); }
    XorMode(const XorMode&) = delete;
    XorMode& operator=(const XorMode&) = delete;

private:
    int old_;
};

}  // namespace

// Places the opposite handle of an anchor. Mode 32 reflects the handle through the anchor: anchor
// (10, 10) and handle (13, 14) give (7, 6). Mode 16 turns only the direction and keeps the length
// that out already has, so out must hold a valid point on entry. Any other mode leaves out as it
// is, which is what makes the two handles independent.
void MirrorHandle(int mode, FloatPoint anchor, FloatPoint handle, FloatPoint* out) {
    if (!out) return;
    if (mode == 32) {
        *out = FloatPoint{2.0f * anchor.x - handle.x, 2.0f * anchor.y - handle.y};
        return;
    }
    if (mode != 16) return;
    const double dx = static_cast<double>(anchor.x) - handle.x;
    const double dy = static_cast<double>(anchor.y) - handle.y;
    const double squared = dx * dx + dy * dy;
    // The direction used when the handle lies on the anchor, where a division by the length would
    // fail.
    double ux = 1.0, uy = 0.0;
    if (squared > 1e-06) {
        const double length = std::sqrt(squared);
        ux = dx / length;
        uy = dy / length;
    }
    // With anchor (10, 10) and handle (13, 14) the unit direction is (-0.6, -0.8). If out was 10
    // away from the anchor it lands on (4, 2).
    const double keep = std::hypot(static_cast<double>(out->x) - anchor.x, static_cast<double>(out->y) - anchor.y);
    *out = FloatPoint{static_cast<float>(anchor.x + keep * ux), static_cast<float>(anchor.y + keep * uy)};
}

void DrawAnchorMark(DevicePoint p) {
    XorMode mode;
    PenScope pen(HandlePen());
    PushBrush(MarkBrush());
    xRectangle(gCurrentPort.deviceContext, p.x - 3, p.y - 3, p.x + 3, p.y + 3);
    PopBrush();
}

// The circle and the line use separate pens but one exclusive-or scope. A second call with the
// same two points removes both, so callers must remember exactly where they drew the handle.
void DrawHandle(DevicePoint handle, DevicePoint anchor) {
    XorMode mode;
    PushBrush(MarkBrush());
    {
        PenScope pen(HandlePen());
        xEllipse(gCurrentPort.deviceContext, handle.x - 2, handle.y - 2, handle.x + 2, handle.y + 2);
    }
    {
        PenScope pen(HandleLinePen());
        xMoveTo(gCurrentPort.deviceContext, handle.x, handle.y, nullptr);
        xLineTo(gCurrentPort.deviceContext, anchor.x, anchor.y);
    }
    PopBrush();
}

BezierPenTool::BezierPenTool(const char* toolName) : Tool(toolName) {
    hitMask = kPenHitMask;
    createsObjects = 1;
    cursorTable[0] = kIdleCursor;
    cursorTable[5] = kOpenEndCursor;
    cursorTable[9] = kOpenEndCursor;
    cursorTable[10] = kOwnEndCursor;
    plainCursor = kIdleCursor;
    cursor = kIdleCursor;
}

// ---- Helpers ----

DevicePoint BezierPenTool::ToDevice(FloatPoint p) const {
    // The global editing view goes before the tool's own. Without either the result is a default
    // point, so callers need no check of their own.
    const TEditingView* v = gEditingView ? gEditingView : view;
    return v ? DocumentToDevice(*v, p) : DevicePoint{};
}

// Toggles the outline. Callers pair the calls around a change of the path: once with the old nodes
// to erase, once with the new ones to draw. A change between them without the first call leaves
// the old outline on the screen.
void BezierPenTool::DrawOutline() {
    if (!path_ || !view) return;
    XorMode mode;
    PushPen(feedbackPen.get());
    path_->DrawOutline(view, -1, 0);
    PopPen();
}

void BezierPenTool::DrawHandleXor(FloatPoint handle, FloatPoint anchor) {
    DrawHandleXor(ToDevice(handle), anchor);
}

void BezierPenTool::DrawHandleXor(DevicePoint handle, FloatPoint anchor) {
    // DrawHandle pushes its own pens over this one, so the feedback pen shows only where the
    // drawing resources are not built.
    PenScope pen(feedbackPen.get());
    DrawHandle(handle, ToDevice(anchor));
}

void BezierPenTool::DrawMark(DevicePoint point) {
    PenScope pen(feedbackPen.get());
    DrawAnchorMark(point);
}

void BezierPenTool::InvalidateViewBounds() {
    if (view) view->InvalidateArea(view->ViewBounds(), 0, true);
}

// Makes the type code's stroked bit agree with the attributes' stroke definition. It has to run
// after the attributes are assigned, since it reads them.
void BezierPenTool::SetStrokedBit(PathComp& p) {
    std::uint16_t code = comptype::WithoutStrokedBit(p.TypeCode());
    if (p.attr.StrokeDefinition()) code |= comptype::kStrokedBit;
    p.attr.typeCode = code;
}

bool BezierPenTool::PathInDocument() const {
    return path_ && view && view->objects.FindOwnerList(path_, false).head;
}

// Tells whether undoing now would take back exactly the pen's own step: the undo list must stand
// where RecordStep left it and its newest record must be the addition of this path. Otherwise an
// undo would hit somebody else's change.
bool BezierPenTool::StepIsNewest() const {
    if (!stepRecorded_ || !view || !view->undoList) return false;
    const UndoList& list = *view->undoList;
    if (list.HeadSlot() != afterStep_[0] || list.CommitCount() != afterStep_[1]) return false;
    // The newest record is the path's addition.
    const UndoEntry* newest = list.Newest();
    return newest && newest->Kind() == undorec::kAdded && newest->object == path_;
}

// Takes the path out of the document, by undo if the step is the newest and by hand if it is still
// there afterwards. The path object itself is not deleted here and path_ keeps pointing to it,
// since BeginNewAnchor goes on to extend it.
void BezierPenTool::WithdrawStep() {
    if (!view || !path_) return;
    if (StepIsNewest()) view->UndoRedo(false, true);
    if (PathInDocument()) {
        // The pen's recording made no entry (or another change came after
        // it): only what the pen changed itself is taken back.
        view->InvalidateArea(path_->GetDeviceBounds(view), 0, true);
        RemoveFromDocument(path_);
    }
    stepRecorded_ = false;
}

// Unlinks the component from the list that holds it without deleting it, so the caller or an undo
// record has to keep it. A component found in no list is left alone.
void BezierPenTool::RemoveFromDocument(GraphComp* component) {
    CompList owner = view->objects.FindOwnerList(component, false);
    if (!owner.head) return;
    owner.RmObj(component);
    // The lists the view appends to must not keep the component as their
    // last.
    view->objects = CompList(view->objects.head);
    if (view->currentLayer) *view->currentLayer = CompList(view->currentLayer->head);
}

// Puts path_ into the document as one undo step and notes the undo list's position before and
// after. It may delete path_ and set it to null when the layer refuses it, so callers that go on
// using path_ must test it again.
void BezierPenTool::RecordStep() {
    if (!view || !path_) return;
    UndoList* list = view->undoList;
    beforeStep_[0] = list ? list->HeadSlot() : 0;
    beforeStep_[1] = list ? list->CommitCount() : 0;
    view->SetUndoAction(kPenAction);
    // The continued path leaves again with every recording, so the step
    // always holds its removal beside the copy.
    if (continuedFrom_ && view->objects.FindOwnerList(continuedFrom_, false).head) {
        view->RecordUndo(undorec::kRemoved, continuedFrom_, view->objects.head, view->objects.last);
        // A record counts as made when the head slot or the commit count has changed. This must be
        // known before the original leaves the document, because without a record nobody else
        // holds it.
        const bool kept = list && (list->HeadSlot() != beforeStep_[0] || list->CommitCount() != beforeStep_[1]);
        view->InvalidateArea(continuedFrom_->GetDeviceBounds(view), 0, true);
        RemoveFromDocument(continuedFrom_);
        // Without a record nothing would give it back: it is gone.
        if (!kept) delete continuedFrom_;
        if (!kept) continuedFrom_ = nullptr;
    }
    if (!view->AddObject(path_)) {
        // The layer refuses it: the pen gives the path up.
        delete path_;
        path_ = nullptr;
        return;
    }
    path_->Select(true);
    view->RecordUndo(undorec::kAdded, path_, view->objects.head, view->objects.last);
    afterStep_[0] = list ? list->HeadSlot() : 0;
    afterStep_[1] = list ? list->CommitCount() : 0;
    // An unchanged list means that no entry was made. WithdrawStep then removes the path by hand.
    stepRecorded_ = afterStep_[0] != beforeStep_[0] || afterStep_[1] != beforeStep_[1];
}

// Sets constrained_ and currentPoint_ from the pointer. With Shift the point is constrained to an
// angle around current_.point, so the anchor must be set before this runs.
void BezierPenTool::FollowPointer() {
    constrained_ = documentPoint;
    // The cast wraps the negated angle into 16 bits: 0 stays 0 and 0x4000 becomes 0xC000. At angle
    // 0 the reference is the point 100 to the left of the anchor, and its distance serves only to
    // give a direction.
    if ((modifiers & kShiftFlag) && view) {
        // The zero direction is the screen's left, in the view's turn.
        const SinCos turn = LookupSinCos(static_cast<std::uint16_t>(0x10000 - view->angle));
        const FloatPoint anchor = current_.point;
        const FloatPoint reference{static_cast<float>(anchor.x - 100.0 * turn.cos),
                                   static_cast<float>(anchor.y - 100.0 * turn.sin)};
        FloatPoint out = documentPoint;
        ConstrainTurnAngle(anchor, reference, documentPoint, &out, 0);
        constrained_ = out;
    }
    currentPoint_ = ToDevice(constrained_);
}

// ---- The protocol ----

void BezierPenTool::Press(std::int32_t pressModifierFlags, std::int32_t x, std::int32_t y, std::int32_t) {
    XorMode mode;
    BeginPress(pressModifierFlags, x, y);
}

void BezierPenTool::BeginPress(std::int32_t pressModifierFlags, std::int32_t x, std::int32_t y) {
    // FinishPath also tests UndoStateChanged and returns early, so the Deactivate below leaves the
    // path as it stands in the document. The view is taken first so that Activate does not depend
    // on what the base class leaves in the member.
    if (anchorCount_ >= 2 && UndoStateChanged()) {
        // Another change was recorded: the pen starts over, the path stays.
        TEditingView* v = view;
        Deactivate();
        Activate(v);
    }
    shiftAtPress_ = (pressModifierFlags & kShiftFlag) != 0;
    // The value 3 means that no drag has been seen for this press. Drag turns it into 1, and
    // PressAgain turns a remaining 3 into 2, which the End methods read as a plain click.
    dragPhase_ = 3;
    clickState = 10;
    cursorTable[0] = kBusyCursor;
    pressPoint_ = previousPoint_ = currentPoint_ = ToDevice(documentPoint);
    pressDocument_ = documentPoint;
    pressOpen_ = true;
    // Tells the drag that it has not drawn anything yet, so that its first step does not erase a
    // figure that is not there.
    firstDragPending_ = true;
    pressKind_ = ClassifyPress(x, y);
    switch (pressKind_) {
        case kClose: BeginClose(); break;
        case kReshapeLast: BeginReshapeLast(); break;
        case kContinueAtStart:
        case kContinueAtEnd: BeginContinue(); break;
        default: BeginNewAnchor(); break;
    }
    clickWithoutMove_ = true;
}

// Decides what a press does. With a path in hand the first anchor is tested before the last, so
// closing wins where both are near. Without one, the selected open paths are searched. On a hit at
// an end path_ is set to the document's own path, but just until BeginContinue replaces it by a
// copy.
int BezierPenTool::ClassifyPress(std::int32_t x, std::int32_t y) {
    const DevicePoint at{x, y};
    if (path_) {
        if (Near(at, ToDevice(first_.point), kNearAnchor)) return kClose;
        if (Near(at, ToDevice(previous_.point), kNearAnchor)) return kReshapeLast;
        return kNewAnchor;
    }
    if (!view) return kNewAnchor;
    CompIter walk;
    for (GraphComp* c = walk.First(view->objects.First(), kOpenEndWalk); c; c = walk.Prev()) {
        if (c->IsSelected() == 0 || !comptype::IsPathFamily(c->TypeCode())) continue;
        auto* candidate = dynamic_cast<PathComp*>(c);
        if (!candidate || !candidate->IsOpenPath()) continue;
        PathHit hit;
        if (!(c->HitTest(view, x, y, kOpenEndHit, &hit) & kOpenEndHit)) continue;
        pressRecord_ = hit;
        PathHit end, start;
        if (candidate->GetEndNode(2, end) && end.node == hit.node) {
            path_ = candidate;
            return kContinueAtEnd;
        }
        if (candidate->GetStartNode(2, start) && start.node == hit.node) {
            path_ = candidate;
            return kContinueAtStart;
        }
        // The first path hit ends the search even if the hit is on neither end, so no path below
        // it is continued.
        return kNewAnchor;
    }
    return kNewAnchor;
}

void BezierPenTool::Drag(std::int32_t, std::int32_t, std::int32_t, int phase) {
    if (clickState != 10) return;
    FollowPointer();
    // The press stays a click until the pointer is more than 3 pixels away on an axis. Once it has
    // been, coming back does not make it a click again.
    if (clickWithoutMove_) {
        if (!Moved(currentPoint_, pressPoint_, kNearAnchor)) return;
        clickWithoutMove_ = false;
    }
    dragPhase_ = 1;
    RunDrag(phase);
    // Kept after the step has been drawn, because the next step erases the handle at this point.
    previousPoint_ = currentPoint_;
}

// Phase bit 1 erases the old feedback and updates the points, and bit 2 draws the new feedback. A
// phase of 3 does both in that order.
void BezierPenTool::RunDrag(int phase) {
    switch (pressKind_) {
        case kClose: DragClose(phase); break;
        case kReshapeLast:
        case kContinueAtStart:
        case kContinueAtEnd: DragReshapeLast(phase); break;
        default: DragNewAnchor(phase); break;
    }
}

// Serves as press and release: with no press open it begins one, otherwise it ends the open one.
// The End method sees final points, because the pointer is followed and the last drag step is run
// before it.
void BezierPenTool::PressAgain(std::int32_t x, std::int32_t y, std::int32_t) {
    XorMode mode;
    if (clickState != 10) {
        BeginPress(0, x, y);
        return;
    }
    // The release of an anchor.
    pressOpen_ = false;
    // Read before FollowPointer, which needs the current Shift state to constrain the point of
    // release.
    modifiers = static_cast<std::int32_t>(GetToolModifiers());
    FollowPointer();
    clickState = 1;
    if (dragPhase_ == 1 && (currentPoint_.x != previousPoint_.x || currentPoint_.y != previousPoint_.y)) {
        // Let go elsewhere than the last move: the feedback follows to the
        // point the anchor takes.
        RunDrag(3);
        previousPoint_ = currentPoint_;
    }
    if (dragPhase_ == 3) {
        // No drag showed a handle: the anchor keeps none, wherever the
        // pointer was let go.
        currentPoint_ = pressPoint_;
        constrained_ = pressDocument_;
        dragPhase_ = 2;
    }
    switch (pressKind_) {
        case kClose: EndClose(); break;
        case kReshapeLast:
        case kContinueAtStart:
        case kContinueAtEnd: EndReshapeLast(); break;
        default: EndNewAnchor(); break;
    }
    if (path_) InvalidateViewBounds();
    RememberUndoState();
    // State 9 waits for the next anchor. A closed or dropped path has passed through ResetPath, so
    // its count is 0 and the state is not set.
    if (anchorCount_ >= 1 && clickState != 0) clickState = 9;
}

// Ends the whole sequence, not a single anchor. Deactivate finishes the path while path_ is still
// set, and Activate makes the tool ready for another one.
void BezierPenTool::Release(std::int32_t, std::int32_t, std::int32_t) {
    if (path_ && PathInDocument()) path_->Select(true);
    clickState = 0;
    cursorTable[0] = kIdleCursor;
    ShowCursor(kIdleCursor);
    TEditingView* v = view;
    Deactivate();
    Activate(v);
}

// Enter ends the sequence, Backspace and Delete first delete the selection and then end it.
// Returns 1 when the key was used, and 0 for other keys or while no sequence is running.
int BezierPenTool::KeyDown(std::int32_t key, std::int32_t, std::int32_t x, std::int32_t y) {
    if (active == 0 || clickState == 0) return 0;
    if (key != kEnterKey && key != kBackspaceKey && key != kDeleteKey) return 0;
    if (key != kEnterKey && view) {
        view->objects.DeleteSelection(view, 2);
        // A path left too small is deleted whole: the pen lets it go.
        if (path_ && !PathInDocument()) {
            path_ = nullptr;
            continuedFrom_ = nullptr;
            stepRecorded_ = false;
            ResetPath();
        }
    }
    // The keys come without the view's port: the end of the sequence draws
    // into it.
    if (view) PushEditingViewPort(view);
    ToolMouseUp(this, x, y, 0);
    if (view) ReleaseViewPort(seam::EditingViewMainView(view));
    return 1;
}

void BezierPenTool::Activate(TEditingView* newView) {
    Tool::Activate(newView);
    if (view) {
        PushEditingViewPort(view);
        const DeviceRect b = view->ViewBounds();
        DrawFeedback(b.left, b.top, b.right, b.bottom);
        ReleaseViewPort(seam::EditingViewMainView(view));
    }
    ResetPath();
    ShowCursor(kIdleCursor);
}

// The order matters: DrawFeedback draws nothing once activated is 0, so the marks are erased
// first. FinishPath then needs path_ and the anchor count, which ResetPath clears.
void BezierPenTool::Deactivate() {
    ShowCursor(kIdleCursor);
    if (view && activated) {
        PushEditingViewPort(view);
        const DeviceRect b = view->ViewBounds();
        DrawFeedback(b.left, b.top, b.right, b.bottom);
        ReleaseViewPort(seam::EditingViewMainView(view));
    }
    activated = 0;
    // Ended while the button is still down (a key, a suspension): the
    // press's marks and outline are not the ones DrawFeedback knows, so the
    // view is drawn again.
    if (pressOpen_ && view) view->InvalidateArea(view->ViewBounds(), 0, true);
    pressOpen_ = false;
    if (path_) FinishPath();
    ResetPath();
    Tool::Deactivate();
}

void BezierPenTool::Hover(std::int32_t x, std::int32_t y) { Tool::Hover(x, y); }

// Called both to show and to erase the resting feedback. A single anchor has no path yet, so its
// mark and both handles are drawn here. From two anchors on just the last outgoing handle is
// drawn, and not when it falls on the anchor's pixel.
void BezierPenTool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
    if (!activated || anchorCount_ < 1) return;
    if (anchorCount_ == 1) {
        DrawHandleXor(first_.dragged, first_.point);
        DrawHandleXor(first_.mirrored, first_.point);
        DrawMark(ToDevice(first_.point));
        return;
    }
    const DevicePoint handle = ToDevice(previous_.dragged);
    if (handle.x != ToDevice(previous_.point).x || handle.y != ToDevice(previous_.point).y)
        DrawHandleXor(previous_.dragged, previous_.point);
}

void BezierPenTool::ViewScrolled(std::int32_t dx, std::int32_t dy) {
    // These three points are kept in pixels and have to follow the scroll. The anchors are
    // document points and are mapped anew by ToDevice on each use.
    for (DevicePoint* p : {&pressPoint_, &previousPoint_, &currentPoint_}) {
        p->x += dx;
        p->y += dy;
    }
}

// Forgets the path without deleting it, since the document or the undo list may hold it. A path
// that belongs to the pen alone must be deleted before this call.
void BezierPenTool::ResetPath() {
    path_ = nullptr;
    anchorCount_ = 0;
    previousMark_ = currentMark_ = kMarkReset;
    continued_ = reversed_ = false;
    continuedFrom_ = nullptr;
    stepRecorded_ = false;
    closingArmed_ = false;
    cursorTable[0] = kIdleCursor;
    ShowCursor(kIdleCursor);
}

// ---- New anchors ----

void BezierPenTool::BeginNewAnchor() {
    const FloatPoint p = documentPoint;
    current_ = Anchor{p, p, p};
    if (anchorCount_ == 0) {
        // Later presses look for a path to continue among the selected ones, so the selection is
        // cleared when a new path is begun.
        if (view) view->objects.SelectAll(view, false);
        DrawMark(pressPoint_);
    } else if (anchorCount_ == 1 && !path_) {
        EdState* state = edState ? edState : gEdState;
        // The attributes are taken once, when the path is made. FinishPath uses this copy, so a
        // change of the current attributes while drawing does not reach the path.
        if (state) penAttributes_.Assign(state->currentAttributes);
        // The incoming handle starts on the new anchor. With a first anchor (0, 0), its handle
        // (30, 0) and a press at (100, 50), the curve is (0, 0), (30, 0), (100, 50), (100, 50).
        const FloatPoint points[4] = {first_.point, first_.dragged, p, p};
        auto* made = new (std::nothrow) PathComp();
        if (!made) return;
        made->InitFromPoints(PathComp::kBezierList, 4, points, &penAttributes_, nullptr, false);
        made->SetTypeCode(comptype::kPath);
        made->id = gNextCompId;
        // The id counter has 16 bits, so 65535 is followed by 0.
        gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
        path_ = made;
        RecordStep();
        if (!path_) return;
        path_->GetEndNode(2, endHit_);
        path_->TagNode(endHit_.node, 0);
        path_->ComputeBounds();
        DrawOutline();
        DrawHandleXor(pressPoint_, p);
        path_->GetEndNode(4, inHit_);
    } else if (path_) {
        // The step is taken back before the path changes and recorded again afterwards, so the
        // pen's work stays one undo step however many anchors it has.
        WithdrawStep();
        if (view) view->ValidateArea(path_->GetDeviceBounds(view));
        path_->GetEndNode(2, endHit_);
        path_->UntagAllNodes(0);
        const FloatPoint points[3] = {previous_.dragged, p, p};
        path_->NodeOp(nodeop::kAppendCurve, nullptr, 0, 0, const_cast<FloatPoint*>(points), false);
        path_->ComputeBounds();
        DrawOutline();
        DrawHandleXor(pressPoint_, p);
        path_->GetEndNode(4, inHit_);
        RecordStep();
    }
    mode_ = 32;
    currentMark_ = kMarkShown;
}

void BezierPenTool::DragNewAnchor(int phase) {
    // With Alt the mode is 0 and MirrorHandle leaves the mirrored point alone, so the incoming
    // handle stays where it was while the outgoing one follows the pointer.
    mode_ = (modifiers & kAltFlag) ? 0 : 32;
    if (anchorCount_ == 0) {
        if (phase & 1) {
            if (!firstDragPending_) {
                DrawHandleXor(previousPoint_, current_.point);
                DrawHandleXor(current_.mirrored, current_.point);
            }
            current_.dragged = constrained_;
            MirrorHandle(mode_, current_.point, current_.dragged, &current_.mirrored);
        }
        if (phase & 2) {
            DrawHandleXor(currentPoint_, current_.point);
            DrawHandleXor(current_.mirrored, current_.point);
        }
    } else if (path_) {
        // No test of firstDragPending_ is needed in this branch: BeginNewAnchor has already drawn
        // the outline and the handle, so there is something to erase from the first step on.
        if (phase & 1) {
            DrawHandleXor(previousPoint_, current_.point);
            DrawOutline();
            current_.dragged = constrained_;
            MirrorHandle(mode_, current_.point, current_.dragged, &current_.mirrored);
            if (inHit_.node >= 0)
                path_->NodeOp(nodeop::kDrag, &inHit_, current_.mirrored.x, current_.mirrored.y, nullptr, false);
        }
        if (phase & 2) {
            DrawOutline();
            DrawHandleXor(currentPoint_, current_.point);
        }
    }
    firstDragPending_ = false;
}

// Turns the last curve into a straight line when neither of its ends has a handle. The outline and
// handle are erased with the old nodes, and inHit_ is read again because the node it referred to
// may no longer fit.
void BezierPenTool::StraightenLast() {
    if (!path_) return;
    DrawOutline();
    DrawHandleXor(previousPoint_, current_.point);
    path_->UntagAllNodes(0);
    PathHit last;
    if (path_->GetEndNode(2, last)) {
        // The last segment's two anchors: the new end and the one before.
        path_->TagNode(last.node, 0);
        for (std::int32_t i = last.node - 1; i >= 0; --i)
            if (path_->IsTaggableNode(i)) {
                path_->TagNode(i, 0);
                break;
            }
        path_->NodeOp(nodeop::kStraighten, nullptr, 0, 0, nullptr, false);
        path_->UntagAllNodes(0);
        if (path_->GetEndNode(2, last)) path_->TagNode(last.node, 0);
    }
    path_->GetEndNode(4, inHit_);
    DrawOutline();
    currentMark_ = kMarkHidden;
}

// Gives the anchor before the end its corner, smooth or symmetric form. This waits until the next
// anchor is set, because only then does the node have a segment on both sides. Afterwards the end
// node alone is tagged again.
void BezierPenTool::SetPreviousContinuity() {
    if (!path_) return;
    path_->UntagAllNodes(0);
    // The previous anchor: the last anchor before the end node.
    PathHit last;
    if (!path_->GetEndNode(2, last)) return;
    std::int32_t previousNode = -1;
    for (std::int32_t i = last.node - 1; i >= 0; --i)
        if (path_->IsTaggableNode(i)) {
            previousNode = i;
            break;
        }
    if (previousNode >= 0) {
        path_->TagNode(previousNode, 0);
        const std::int32_t op =
            previousMode_ == 16 ? nodeop::kSmooth : previousMode_ == 32 ? nodeop::kSymmetric : nodeop::kCorner;
        path_->NodeOp(op, nullptr, 0, 0, nullptr, false);
        path_->UntagAllNodes(0);
    }
    path_->TagNode(last.node, 0);
}

void BezierPenTool::EndNewAnchor() {
    current_.dragged = constrained_;
    MirrorHandle(mode_, current_.point, current_.dragged, &current_.mirrored);
    if (anchorCount_ == 0) {
        first_ = current_;
    } else if (path_) {
        const DevicePoint previousAnchor = ToDevice(previous_.point);
        const DevicePoint previousHandle = ToDevice(previous_.dragged);
        // Compared in pixels, so a handle too short to be seen counts as none.
        const bool handleless = previousAnchor.x == previousHandle.x && previousAnchor.y == previousHandle.y;
        if (clickWithoutMove_ && handleless) StraightenLast();
        const bool oneShown = (previousMark_ == kMarkShown && currentMark_ == kMarkHidden) ||
                              (previousMark_ == kMarkHidden && currentMark_ == kMarkShown);
        if (oneShown) DrawHandleXor(previous_.dragged, previous_.point);
        // An anchor set by a plain click becomes a corner. This comes after the mirroring above
        // and takes effect when the next anchor calls SetPreviousContinuity.
        if (dragPhase_ == 2) mode_ = 0;
        if (anchorCount_ >= 2) SetPreviousContinuity();
        path_->ComputeBounds();
    }
    // Last, because the steps above still need the previous anchor's point, handle, mode and mark.
    previous_ = current_;
    previousMode_ = mode_;
    previousMark_ = currentMark_;
    ++anchorCount_;
}

// ---- Reshaping the last anchor and continuing ----

void BezierPenTool::BeginReshapeLast() {
    DrawHandleXor(previous_.dragged, previous_.point);
    current_ = previous_;
    current_.dragged = current_.point;
    previousPoint_ = ToDevice(current_.point);
    PathHit incoming;
    incomingHandle_ = path_ && path_->GetEndNode(4, incoming);
    if (incomingHandle_) inHit_ = incoming;
    mode_ = 0;
}

void BezierPenTool::DragReshapeLast(int phase) {
    mode_ = ((modifiers & kAltFlag) && incomingHandle_) ? 0 : 32;
    if (phase & 1) {
        // The first step erases nothing. From the second on, the handle and outline drawn by the
        // step before are removed.
        if (!firstDragPending_) {
            DrawHandleXor(previousPoint_, current_.point);
            DrawOutline();
        }
        current_.dragged = constrained_;
        MirrorHandle(mode_, current_.point, current_.dragged, &current_.mirrored);
        if (path_ && incomingHandle_ && inHit_.node >= 0)
            path_->NodeOp(nodeop::kDrag, &inHit_, current_.mirrored.x, current_.mirrored.y, nullptr, false);
    }
    if (phase & 2) {
        DrawOutline();
        DrawHandleXor(currentPoint_, current_.point);
    }
    firstDragPending_ = false;
}

// Stores the reshaped anchor as the previous one. The count is not raised, since no anchor was
// added.
void BezierPenTool::EndReshapeLast() {
    if (dragPhase_ == 1) {
        current_.dragged = constrained_;
        MirrorHandle(mode_, current_.point, current_.dragged, &current_.mirrored);
    }
    if (path_) path_->ComputeBounds();
    previous_ = current_;
    previousMode_ = mode_;
}

// Continues a copy and not the path itself: the original stays whole for the undo record, and
// RecordStep takes it out of the document as it adds the copy.
void BezierPenTool::BeginContinue() {
    PathComp* old = path_;
    path_ = nullptr;
    if (!old || !view) return;
    continued_ = true;
    penAttributes_.Assign(old->attr);
    std::unique_ptr<GraphComp> duplicate = old->Duplicate(0.0);
    auto* copy = dynamic_cast<PathComp*>(duplicate.get());
    if (!copy) return;
    // The copy passes from the smart pointer to the tool here. RecordStep then gives it to the
    // document or deletes it.
    duplicate.release();
    const std::uint16_t code = old->TypeCode();
    copy->attr.Assign(old->attr);
    // Assign brings the attributes' own type code along, so the path's code is put back before the
    // stroked bit is set.
    copy->attr.typeCode = code;
    SetStrokedBit(*copy);
    copy->id = gNextCompId;
    gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
    view->objects.SelectAll(view, false);
    if (pressKind_ == kContinueAtStart) {
        reversed_ = true;
        // The pen appends at the end, so a path continued at its start is turned round. The flag
        // lets FinishPath turn it back.
        copy->ReversePath(-1);
    }
    continuedFrom_ = old;
    path_ = copy;
    RecordStep();
    if (!path_) return;
    path_->UntagAllNodes(0);
    path_->GetEndNode(2, endHit_);
    path_->TagNode(endHit_.node, 0);
    PathHit incoming;
    const bool hasIncoming = path_->GetEndNode(4, incoming);
    if (hasIncoming) inHit_ = incoming;
    previousMark_ = currentMark_ = hasIncoming ? kMarkShown : kMarkHidden;
    // The continued end's incoming handle lets Alt make a cusp there, as a
    // reshape of the last anchor does.
    incomingHandle_ = hasIncoming;
    // Mode 16 keeps the continued end smooth after a mere click. Shift at the press makes it a
    // corner, and a drag replaces either choice with its own mode.
    mode_ = hasIncoming && !shiftAtPress_ ? 16 : 0;
    previousMode_ = mode_;
    // An open path counts as two anchors whatever its length. That lets the next press append to
    // it, or close it if it falls on the start.
    anchorCount_ = 2;
    const FloatPoint endPoint{endHit_.x, endHit_.y};
    current_ = Anchor{endPoint, endPoint, hasIncoming ? FloatPoint{incoming.x, incoming.y} : endPoint};
    previous_ = current_;
    PathHit start, startOut;
    path_->GetStartNode(2, start);
    const FloatPoint startPoint{start.x, start.y};
    first_.point = startPoint;
    first_.dragged = path_->GetStartNode(3, startOut) ? FloatPoint{startOut.x, startOut.y} : startPoint;
    first_.mirrored = startPoint;
    MirrorHandle(16, first_.point, first_.dragged, &first_.mirrored);
    pressPoint_ = previousPoint_ = currentPoint_ = ToDevice(endPoint);
    DrawHandleXor(pressPoint_, endPoint);
    path_->ComputeBounds();
}

// ---- Closing ----

void BezierPenTool::BeginClose() {
    // With fewer than two anchors there is nothing to close. DragClose and EndClose test this flag
    // and then do nothing.
    closingArmed_ = anchorCount_ >= 2 && path_;
    if (!closingArmed_) return;
    path_->UntagAllNodes(0);
    PathHit start, startOut;
    path_->GetStartNode(2, start);
    path_->TagNode(start.node, 0);
    if (path_->GetStartNode(3, startOut))
        DrawHandleXor(FloatPoint{startOut.x, startOut.y}, FloatPoint{start.x, start.y});
    path_->GetEndNode(2, endHit_);
    current_ = Anchor{first_.point, first_.point, first_.point};
    path_->UntagAllNodes(0);
    // The outgoing handle of the last anchor, then the incoming handle of the first, which starts
    // on the anchor itself until a drag moves it.
    const FloatPoint points[2] = {previous_.dragged, first_.point};
    path_->NodeOp(nodeop::kCloseCurve, nullptr, 0, 0, const_cast<FloatPoint*>(points), false);
    path_->ComputeBounds();
    DrawOutline();
    // The closing segment's incoming control point: the one before the
    // closing node.
    inHit_ = PathHit{};
    const std::int32_t n = path_->NodeCount();
    if (n >= 2) {
        inHit_.segment = path_->SegmentCount() - 1;
        // With 7 nodes the closing node is 6 and its control point is 5.
        inHit_.node = n - 2;
        inHit_.t = 0.0;
        const FloatPoint c = path_->GetNodePoint(n - 2);
        inHit_.x = c.x;
        inHit_.y = c.y;
    }
    mode_ = 0;
}

void BezierPenTool::DragClose(int phase) {
    if (!closingArmed_ || !path_) return;
    const bool alt = (modifiers & kAltFlag) != 0;
    if (phase & 1) {
        DrawOutline();
        path_->NodeOp(alt ? nodeop::kCorner : nodeop::kSymmetric, nullptr, 0, 0, nullptr, false);
        current_.dragged = constrained_;
        // Mirrored in mode 32 even with Alt, so the closing segment's handle stays opposite the
        // pointer in both cases.
        MirrorHandle(32, current_.point, current_.dragged, &current_.mirrored);
        mode_ = alt ? 0 : 32;
        if (inHit_.node >= 0)
            path_->NodeOp(nodeop::kDrag, &inHit_, current_.mirrored.x, current_.mirrored.y, nullptr, false);
    }
    if (phase & 2) DrawOutline();
}

void BezierPenTool::EndClose() {
    if (!closingArmed_ || !path_) return;
    const auto samePixel = [&](FloatPoint a, FloatPoint b) {
        const DevicePoint da = ToDevice(a), db = ToDevice(b);
        return da.x == db.x && da.y == db.y;
    };
    // Two anchors without handles, closed by a click, would give a line that runs back over
    // itself. Such a path is dropped. A continued path is exempt because its count of 2 does not
    // tell how many anchors it has.
    const bool degenerate = anchorCount_ == 2 && !continued_ && samePixel(first_.dragged, first_.point) &&
                            samePixel(previous_.dragged, previous_.point) &&
                            samePixel(previous_.mirrored, previous_.point) && dragPhase_ == 2;
    if (degenerate) {
        DrawOutline();
        PathComp* gone = path_;
        // Asked before the withdrawal, since afterwards the path is in no list and the answer
        // would be lost.
        const bool inDocument = PathInDocument();
        WithdrawStep();
        // Withdrawn by undo or by hand, the path is the pen's alone now.
        if (inDocument) delete gone;
        path_ = nullptr;
        ResetPath();
        return;
    }
    if (dragPhase_ == 2 && samePixel(previous_.dragged, previous_.point)) {
        DrawOutline();
        path_->UntagAllNodes(0);
        // The closing segment: its end (the start node) and the last anchor.
        PathHit start;
        path_->GetStartNode(2, start);
        path_->TagNode(start.node, 0);
        const std::int32_t n = path_->NodeCount();
        // Starts at n - 2 to skip the closing node, which lies on the start. The test against
        // start.node keeps the start from being taken as the last anchor.
        for (std::int32_t i = n - 2; i >= 0; --i)
            if (path_->IsTaggableNode(i) && i != start.node) {
                path_->TagNode(i, 0);
                break;
            }
        path_->NodeOp(nodeop::kStraighten, nullptr, 0, 0, nullptr, false);
        DrawOutline();
    }
    path_->UntagAllNodes(0);
    {
        const std::int32_t n = path_->NodeCount();
        PathHit start;
        path_->GetStartNode(2, start);
        std::int32_t previousNode = -1;
        for (std::int32_t i = n - 2; i >= 0; --i)
            if (path_->IsTaggableNode(i) && i != start.node) {
                previousNode = i;
                break;
            }
        // The last anchor now has a segment on both sides, so it gets the form chosen when it was
        // set, as SetPreviousContinuity does on an open path.
        if (previousNode >= 0) {
            path_->TagNode(previousNode, 0);
            const std::int32_t op =
                previousMode_ == 16 ? nodeop::kSmooth : previousMode_ == 32 ? nodeop::kSymmetric : nodeop::kCorner;
            path_->NodeOp(op, nullptr, 0, 0, nullptr, false);
            path_->UntagAllNodes(0);
        }
        path_->TagNode(start.node, 0);
    }
    path_->ComputeBounds();
    FinishPath();
    // Clears the path before the sequence ends, so that the Deactivate in Release does not finish
    // it a second time.
    ResetPath();
    ToolMouseUp(this, currentPoint_.x, currentPoint_.y, 0);
}

// ---- Finishing ----

void BezierPenTool::FinishPath() {
    if (!path_ || !view) return;
    if (anchorCount_ >= 2 && UndoStateChanged()) return;
    if (!PathInDocument()) return;
    if (penAttributes_.StrokeDefinition()) {
        // Turned back before the nodes are copied, so the rebuilt path runs in the direction of
        // the path that was continued.
        if (continued_ && reversed_) path_->ReversePath(-1);
        auto* rebuilt = new (std::nothrow) PathComp(path_->SegmentCount(), path_->SegmentCounts(),
                                                    path_->NodeCount(), path_->Nodes(), &penAttributes_,
                                                    &path_->transform);
        if (rebuilt) {
            rebuilt->attr.typeCode = comptype::kPath;
            SetStrokedBit(*rebuilt);
            rebuilt->id = gNextCompId;
            gNextCompId = static_cast<std::uint16_t>(gNextCompId + 1);
            PathComp* old = path_;
            // Must be asked before WithdrawStep, which changes the undo list. The old path may be
            // deleted only after RecordStep has put the new one in its place.
            const bool undone = StepIsNewest();
            WithdrawStep();
            path_ = rebuilt;
            RecordStep();
            if (path_) path_->Select(true);
            // Withdrawn by undo, the old path is the pen's alone.
            if (undone || !view->objects.FindOwnerList(old, false).head) delete old;
        }
    } else {
        // Assign overwrites the type code, so the path's own is saved and put back, and only the
        // stroked bit is worked out again.
        const std::uint16_t code = path_->TypeCode();
        path_->attr.Assign(penAttributes_);
        path_->attr.typeCode = code;
        SetStrokedBit(*path_);
    }
    if (path_) {
        path_->InvalidateBounds();
        view->InvalidateArea(path_->GetDeviceBounds(view), 0, true);
    }
}
