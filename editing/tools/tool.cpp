/*
 * Carries a mouse gesture from the view to the current tool and holds the behaviour that tools
 * share. ToolMouseDown, Track and ToolMouseUp each refuse a blocked tool, find what lies under the
 * pointer through Locate (Track does so on request), then run the tool's virtual Press, Drag or
 * Release under a guard that restores the port on failure. The press opens the gesture by setting
 * active to 2 and the release clears it, and Locate reads that state to decide which hits count.
 * The functions at the end turn a pointer position onto a fixed set of directions.
 */
#include "editing/tools/tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/failure_frames.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/view_mapping.h"
#include "drawing/model/graph_comp.h"
#include "drawing/seams.h"
#include "editing/core/ed_state.h"
#include "editing/document/undo_list.h"
#include "editing/seams.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// The source name the protocol's failure traces carry, and their lines.
constexpr const char* kToolsSource = "FBTOOLS";
constexpr int kPressTraceLine = 409;
constexpr int kReleaseTraceLine = 452;
constexpr int kTrackTraceLine = 497;

// The pens of every tool: 1 pixel, 50 % grey for the exclusive-or feedback,
// and light grey.
constexpr COLORREF kFeedbackPenColour = 0x7F7F7F;
constexpr COLORREF kSecondPenColour = 0xC0C0C0;

// The cursor of every hit kind in the base, and of kind 7.
constexpr std::int16_t kBaseCursor = 1;
constexpr std::int16_t kCommandHitCursor = 1128;

// Hit flags of GraphComp::HitTest the kinds are decided from.
constexpr std::uint32_t kHitCommand = 32;
constexpr std::uint32_t kHitHandle = 64;
constexpr std::uint32_t kHitEndNode = 128;
constexpr std::uint32_t kHitAnchor = 8;
constexpr std::uint32_t kHitControl = 4;
constexpr std::uint32_t kHitSpan = 2;
constexpr std::uint32_t kHitStrokeHandle = 0x100;

// The components of a path carry this bit in their type word.
constexpr std::uint16_t kPathTypeBit = 0x10;

// The walk of Locate: from the topmost component, into groups and layers.
constexpr std::uint32_t kLocateWalk = walk::kFromEnd | walk::kEnterGroups;

// Points count as equal when their difference is fuzzy zero at this level.
constexpr double kPointLevel = 5.0e12;

class LocateIter : public CompFilterIter {
public:
    // Nothing is filtered out here: which component wins is decided in Locate, from the answer of
    // its HitTest.
    bool Skip(GraphComp*) override { return false; }
    void OnLayer(Layer*) override {}
};

// The port layer has no query of the raster mode: setting answers it.
int CurrentRasterMode() {
    const int mode = xSetRasterMode(R2_COPYPEN);
    xSetRasterMode(mode);
    return mode;
}

// The brush selected when the brush stack is empty.
xBrush* DefaultBrush() { return gPortResources.hollowBrush ? gPortResources.hollowBrush : gDefaultBrushRecord; }

// A busy cursor that a step of the protocol left on (a stroke mapping during
// the gesture advances it and leaves its end to whoever runs the gesture) is
// ended with the step: while the editor is busy the view ignores the mouse,
// and the gesture could neither go on nor end.
class ToolStepBusy {
public:
    // Remembers whether the editor was already busy, so the destructor ends a busy state begun
    // during the step and leaves an older one to its owner. Being a local of the entry, it also
    // runs on an early return.
    ToolStepBusy() : wasBusy_(gEdState && gEdState->busy != 0) {}
    ~ToolStepBusy() {
        if (!wasBusy_ && gEdState && gEdState->busy != 0) gEdState->EndBusy();
    }
    ToolStepBusy(const ToolStepBusy&) = delete;
    ToolStepBusy& operator=(const ToolStepBusy&) = delete;

private:
    bool wasBusy_;
};

// The drawing set-up of the entries: the default brush and the feedback pen
// pushed, the exclusive-or mode when asked; Undo puts back everything the
// tool left, ports included.
class ToolDrawing {
public:
    // The port state and raster mode are taken at construction, before anything is pushed, so Undo
    // works whether or not Begin was reached.
    explicit ToolDrawing(Tool& tool) : tool_(tool), saved_(SavePortState()), entryMode_(CurrentRasterMode()) {}
    void Begin(bool exclusiveOr) {
        PushBrush(DefaultBrush());
        PushPen(tool_.feedbackPen.get());
        pushed_ = true;
        if (exclusiveOr) {
            oldMode_ = xSetRasterMode(R2_XORPEN);
            modeSet_ = true;
        }
    }
    // Reverses Begin in opposite order: mode, pen, brush. The flags make a call without Begin, or
    // a second call, do nothing.
    void End() {
        if (modeSet_) xSetRasterMode(oldMode_);
        modeSet_ = false;
        if (pushed_) {
            PopPen();
            PopBrush();
        }
        pushed_ = false;
    }
    // After a failure: the stacks back at their depths, then the mode the
    // entry began with.
    void Undo() {
        RestorePortState(saved_);
        xSetRasterMode(entryMode_);
        modeSet_ = false;
        pushed_ = false;
    }

private:
    Tool& tool_;
    PortState saved_;
    bool pushed_ = false;
    bool modeSet_ = false;
    int oldMode_ = 0;
    // The mode of the port the entry began on, which a failing tool may
    // have changed whatever the entry set up.
    int entryMode_;
};

// Leaves statusChanged set. The callers clear it before they run the tool, so text from an earlier
// step is not shown again.
void ShowStatusWhenChanged(Tool& tool) {
    if (tool.statusChanged && tool.view) tool.view->ShowStatusText(tool.statusText);
}

bool SamePoint(FloatPoint a, FloatPoint b) {
    return IsFuzzyZero(static_cast<double>(a.x) - b.x, kPointLevel) &&
           IsFuzzyZero(static_cast<double>(a.y) - b.y, kPointLevel);
}

// Tests a square, not a circle: (0, 0) and (2, 2) are within 2 although they lie 2.8 apart. The
// difference is taken in 64 bits because two 32-bit coordinates can be too far apart for 32.
bool Within(DevicePoint a, DevicePoint b, std::int64_t pixels) {
    return std::llabs(std::int64_t{a.x} - b.x) <= pixels && std::llabs(std::int64_t{a.y} - b.y) <= pixels;
}

// The answer is between 2 and 360, so callers can divide by it. A fractional option is cut, not
// rounded: 12.7 gives 12, while 360.5 is out of range and gives 8.
int ValidSteps(int steps) {
    if (steps >= 2 && steps <= 360) return steps;
    const double option = seam::OptionValue("ToolConstrain");
    if (option >= 2 && option <= 360) return static_cast<int>(option);
    return 8;
}

// Clamps instead of letting the cast wrap: 40000 becomes 32767, where a plain cast would give
// -25536.
std::int16_t NarrowDevice(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Halves go up: 2.5 gives 3 and -2.5 gives -2.
std::int32_t RoundedPixel(double v) {
    const double r = std::floor(v + 0.5);
    // Written as a negated range test so that a NaN, which fails every comparison, also ends as 0
    // and never reaches the cast.
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) return 0;
    return static_cast<std::int32_t>(r);
}

}  // namespace

// The name is copied, so the caller's string may go away afterwards. If the copy fails the tool is
// still built, without a name, and Name() answers the empty text.
Tool::Tool(const char* toolName) {
    for (std::int16_t& id : cursorTable) id = kBaseCursor;
    cursorTable[7] = kCommandHitCursor;
    RGuarded(
        [&] {
            if (!toolName) return;
            const std::size_t n = std::strlen(toolName);
            name = std::make_unique<char[]>(n + 1);
            std::memcpy(name.get(), toolName, n + 1);
        },
        [&](RFailureFrame&) { name.reset(); });
    feedbackPen = std::make_unique<xPen>(PS_SOLID, 1, kFeedbackPenColour, 0, 0);
    secondPen = std::make_unique<xPen>(PS_SOLID, 1, kSecondPenColour, 0, 0);
}

// Defined here because the header only forward-declares xPen, and unique_ptr needs the complete
// type to delete the pens.
Tool::~Tool() = default;

void Tool::SecondClick(std::int32_t, std::int32_t, int) {}
void Tool::ViewScrolled(std::int32_t, std::int32_t) {}
void Tool::Drag(std::int32_t, std::int32_t, std::int32_t, int) {}
void Tool::Press(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void Tool::PressAgain(std::int32_t, std::int32_t, std::int32_t) {}
void Tool::Release(std::int32_t, std::int32_t, std::int32_t) {}
bool Tool::WantsSnap() { return true; }
std::int16_t Tool::CursorId() { return cursor; }
bool Tool::WantsAutoScroll() { return true; }
void Tool::BeforeDraw(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void Tool::DrawFeedback(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

// Locating again lets a modifier key change the cursor and status line without a mouse move. x and
// y are copies, so a snapped position does not reach the caller.
int Tool::KeyDown(std::int32_t, std::int32_t, std::int32_t x, std::int32_t y) {
    Locate(&x, &y, true);
    return 0;
}

// Works before the tool is bound by falling back to gEdState. The field keeps what SetCursor
// answers, which need not be the id asked for.
void Tool::ShowCursor(std::int16_t id) {
    EdState* state = edState ? edState : gEdState;
    cursor = state ? static_cast<std::int16_t>(state->SetCursor(static_cast<std::uint16_t>(id))) : id;
}

// Accepts null: the window becomes null and the object list empty. Locate also uses this to
// prepare an alternate tool without activating it.
void Tool::BindToView(TEditingView* newView) {
    view = newView;
    edState = gEdState;
    windowHandle = view && view->Owner() ? view->Owner()->NativeWindow() : nullptr;
    objectList = view ? view->objects : CompList{};
}

void Tool::Activate(TEditingView* newView) {
    BindToView(newView);
    if (view) view->UpdateStatusLine(Name());
    // ToolMouseDown tests this flag and activates a tool that was never activated before its first
    // press.
    activated = 1;
    erased = 0;
}

void Tool::Deactivate() {
    activated = 0;
    erased = 0;
}

void Tool::Reactivate() {
    // Set before Deactivate, so an override of Deactivate already sees the current view.
    view = gEditingView;
    Deactivate();
    Activate(view);
}

void Tool::SetStatusText(const char* text) {
    // snprintf cuts long text and still terminates it. Null is stored as empty text and counts as
    // a change, so it blanks the status.
    std::snprintf(statusText, sizeof(statusText), "%s", text ? text : "");
    statusChanged = 1;
}

namespace {

// The head slot and the count of committed entries: an undo moves the first,
// every new entry the second, so either tells that the list moved.
void UndoPosition(const TEditingView* view, std::int32_t out[2]) {
    const UndoList* list = view ? view->undoList : nullptr;
    // Without a view or undo list both words are 0, so a tool that stays unbound reports no
    // change.
    out[0] = list ? list->HeadSlot() : 0;
    out[1] = list ? list->CommitCount() : 0;
}

}  // namespace

void Tool::RememberUndoState() { UndoPosition(view, rememberedUndo); }

// The words are compared separately: if the head slot returns to 3 but the commit count went from
// 7 to 8, the state still counts as changed.
bool Tool::UndoStateChanged() const {
    std::int32_t now[2];
    UndoPosition(view, now);
    return now[0] != rememberedUndo[0] || now[1] != rememberedUndo[1];
}

// Tries in turn an alternate tool chosen by the modifier keys, the blocked state, and a walk over
// the components that stops at the first one yielding a kind. x and y change only when a hit that
// names a point is accepted.
int Tool::Locate(std::int32_t* x, std::int32_t* y, bool allowAlternate) {
    // An alternate may step in only between gestures. It gets copies of the position, and false so
    // that it does not look for an alternate itself. This tool takes over just its cursor and
    // leaves its own locatedObject as it was, so callers must go by the answer 0.
    if (allowAlternate && clickState == 0 && active == 0 && gToolBox) {
        if (Tool* alternate = gToolBox->ToolForModifiers(GetToolModifiers(), false)) {
            alternate->BindToView(view);
            std::int32_t ax = *x, ay = *y;
            alternate->Locate(&ax, &ay, false);
            cursor = alternate->cursor;
            if (view) view->UpdateStatusLine(alternate->Name());
            return 0;
        }
    }
    if (ToolBlocked(this)) {
        ShowCursor(kBlockedCursor);
        return 0;
    }
    // Cleared before the hit mask test, so a tool that tests nothing holds no component from an
    // earlier call.
    locatedObject = nullptr;
    if (hitMask == 0) {
        ShowCursor(plainCursor);
        return 0;
    }
    const bool mergePaths = seam::OptionValue("NoMergePath") == 0;
    GraphComp* found = nullptr;
    int kind = 0;
    if (view) {
        LocateIter walk;
        // The loop steps to the previous component before it tests kind, so c has already moved on
        // when the walk stops. That is why the hit component is kept in found.
        for (GraphComp* c = walk.First(view->objects.First(), kLocateWalk); c && !kind; c = walk.Prev()) {
            // A component that writes no record (a text) must not leave the
            // record of one visited before it.
            locatedHit = PathHit{};
            const std::uint32_t r = c->HitTest(view, *x, *y, hitMask, &locatedHit);
            if (r == 0) continue;
            // The order of these tests is the priority: an answer of 72 (64 and 8) gives kind 8,
            // not 3. While a press is open a command hit is passed over, and if no other flag is
            // set the walk goes on to the next component.
            if ((r & kHitCommand) && !active) {
                kind = 7;
            } else if (r & kHitHandle) {
                kind = 8;
            } else if ((r & kHitEndNode) && mergePaths) {
                // With a press open on a path end, another component gives 9. On the same
                // component, a different node gives 9 in another segment and 10 in the same one.
                // The pressed node itself gives no kind, so the walk continues below it.
                if (!active || !pressObject)
                    kind = 5;
                else if (c != pressObject)
                    kind = 9;
                else if (locatedHit.node != pressHit.node)
                    kind = locatedHit.segment != pressHit.segment ? 9 : 10;
            } else if (r & kHitAnchor) {
                kind = 3;
            } else if (r & kHitControl) {
                kind = 4;
            } else if (r & kHitSpan) {
                kind = 2;
            } else if (r & kHitStrokeHandle) {
                kind = 11;
            }
            if (kind) found = c;
        }
    }
    if (!found) {
        ShowCursor(cursorTable[0]);
        locatedObject = nullptr;
        return 0;
    }
    // A tool that does not want snapping gets 0, no located component and an unchanged position
    // and cursor, although locatedHit has been filled.
    if (!WantsSnap()) return 0;
    ShowCursor(cursorTable[kind]);
    locatedObject = found;
    // A hit whose record names no point (a text's handle on its path) keeps
    // the pointer where it is: the record's point would be the origin.
    const bool namesPoint = locatedHit.node != -1 || locatedHit.segment != -1 || locatedHit.t != -1.0;
    if (locatedHit.node == PathHit::kStrokeHandleNode || !namesPoint) {
        documentPoint = DeviceToDocument(*view, DevicePoint16{NarrowDevice(*x), NarrowDevice(*y)});
    } else {
        // The hit's own point comes first and the device position is derived from it, so the two
        // agree and the tool works on the exact node.
        documentPoint = FloatPoint{locatedHit.x, locatedHit.y};
        const DevicePoint d = DocumentToDevice(*view, documentPoint);
        *x = d.x;
        *y = d.y;
    }
    return kind;
}

// The blocked state is tested here and not left to Locate, which would look for an alternate tool
// first. A snapped position stays in the local copies.
void Tool::Hover(std::int32_t x, std::int32_t y) {
    statusChanged = 0;
    if (ToolBlocked(this))
        ShowCursor(kBlockedCursor);
    else
        Locate(&x, &y, true);
    ShowStatusWhenChanged(*this);
}

// Phase 1 erases, 2 draws and 3 does both in a single Drag.
void Tool::Track(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) {
    if (ToolBlocked(this)) return;
    ToolStepBusy busy;
    ToolDrawing drawing(*this);
    RGuarded(
        [&] {
            statusChanged = 0;
            // In exclusive-or mode, drawing the same figure twice restores the pixels, so a tool
            // erases its feedback by drawing it again with the same pen.
            drawing.Begin(true);
            if (phase & 1) {
                modifiers = static_cast<std::int32_t>(GetToolModifiers());
                // ToolMouseUp refreshes modifiers but not this copy, which keeps the keys of the
                // last erase step.
                eraseModifiers = modifiers;
            }
            if (phase == 1)
                erased = 1;
            else if (phase == 2)
                erased = 0;
            // Locate may move x and y onto a node, so Drag then receives the snapped position.
            if (snapBeforeDrag) Locate(&x, &y, true);
            Drag(x, y, pressure, phase);
            drawing.End();
            ShowStatusWhenChanged(*this);
        },
        [&](RFailureFrame& frame) {
            drawing.Undo();
            DebugTrace(frame.error, 1, 0, 0, kToolsSource, kTrackTraceLine);
        });
    // Stands outside the guard, so it is also set after a failed Drag. It covers phase 3 too,
    // which the tests above leave alone and which ends with 0.
    erased = phase == 1 ? 1 : 0;
}

// A null tool is not blocked, and the layer is asked only for tools that create objects.
bool ToolBlocked(const Tool* tool) { return tool && tool->createsObjects && seam::CurrentLayerRefusesObjects(); }

// Locates, remembers a path end as the reference for later hits, offers a command hit to the
// component, and only then opens the press and calls Press with the located position.
void ToolMouseDown(Tool* tool, std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    tool->pressModifiers = modifiers;
    if (ToolBlocked(tool)) return;
    // Cleared before locating, so a press on empty ground does not keep the path end of the
    // previous gesture.
    tool->pressObject = nullptr;
    tool->erased = 0;
    if (!tool->activated) tool->Activate(tool->view);
    ToolStepBusy busy;
    ToolDrawing drawing(*tool);
    RGuarded(
        [&] {
            tool->statusChanged = 0;
            const int kind = tool->Locate(&x, &y, true);
            GraphComp* located = tool->locatedObject;
            if (kind == 5 && located && (located->TypeCode() & kPathTypeBit)) {
                tool->pressObject = located;
                tool->pressHit = tool->locatedHit;
            }
            // A component may take the press itself.
            if (kind == 7 && located && located->HandleCommand(tool->view, tool->locatedHit.node)) return;
            // Not reached when the component took the press: active then stays as it was and
            // nothing has been pushed that End would have to pop. It is set before Press, so a
            // Locate made from Press already sees an open press.
            tool->active = 2;
            drawing.Begin(false);
            tool->Press(modifiers, x, y, pressure);
            ShowStatusWhenChanged(*tool);
            drawing.End();
        },
        [&](RFailureFrame& frame) {
            drawing.Undo();
            // A press that failed leaves no press open.
            tool->active = 0;
            DebugTrace(frame.error, 1, 0, 0, kToolsSource, kPressTraceLine);
        });
}

void ToolMouseDownAgain(Tool* tool, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    if (ToolBlocked(tool)) return;
    ToolStepBusy busy;
    tool->Locate(&x, &y, true);
    // Serves only for Undo after a failure. Begin is not called, so PressAgain starts with the
    // pen, brush and raster mode already in force.
    ToolDrawing drawing(*tool);
    RGuarded(
        [&] {
            tool->statusChanged = 0;
            tool->PressAgain(x, y, pressure);
            ShowStatusWhenChanged(*tool);
        },
        [&](RFailureFrame& frame) {
            drawing.Undo();
            DebugTrace(frame.error, 1, 0, 0, kToolsSource, kPressTraceLine);
        });
}

bool ToolMouseUp(Tool* tool, std::int32_t x, std::int32_t y, std::int32_t pressure) {
    tool->statusChanged = 0;
    if (ToolBlocked(tool)) return true;
    // Must be read before active is cleared below, as it is the answer to the caller.
    const bool noPressOpen = tool->active != 2;
    tool->clickState = 0;
    tool->active = 0;
    ToolStepBusy busy;
    ToolDrawing drawing(*tool);
    RGuarded(
        [&] {
            drawing.Begin(true);
            tool->erased = 0;
            tool->Locate(&x, &y, true);
            tool->modifiers = static_cast<std::int32_t>(GetToolModifiers());
            tool->Release(x, y, pressure);
            drawing.End();
        },
        [&](RFailureFrame& frame) {
            drawing.Undo();
            DebugTrace(frame.error, 1, 0, 0, kToolsSource, kReleaseTraceLine);
        });
    // Runs after a failed Release too, and puts this tool's name back where Locate may have shown
    // an alternate's.
    if (tool->view) tool->view->UpdateStatusLine(tool->Name());
    // Comes last: after it only a local is read, nothing of the tool.
    if (gToolBox) gToolBox->EndTemporaryTool();
    return noPressOpen;
}

// With centre (0, 0), start (10, 0), current (10, 9) and 8 steps, the turn of 42 degrees becomes
// 45, and out is about (9.5, 9.5): the distance of current, 13.45, is kept, not that of start.
double ConstrainTurnAngle(FloatPoint centre, FloatPoint start, FloatPoint current, FloatPoint* out, int steps) {
    steps = ValidSteps(steps);
    if (SamePoint(start, current) || SamePoint(current, centre) || SamePoint(start, centre)) {
        if (out) *out = current;
        return 0.0;
    }
    const double a0 = std::atan2(static_cast<double>(start.y) - centre.y, static_cast<double>(start.x) - centre.x);
    const double step = 2 * std::numbers::pi / steps;
    const double dx = static_cast<double>(current.x) - centre.x;
    const double dy = static_cast<double>(current.y) - centre.y;
    // Adding 0.5 before floor picks the nearest step. The difference of the two angles is not
    // reduced to half a turn: start at 170 degrees and current at -170 differ by -340, which with
    // 8 steps gives -360, the direction of start again.
    const double k = std::floor((std::atan2(dy, dx) - a0) / step + 0.5) * step;
    const double r = std::hypot(dx, dy);
    if (out)
        *out = FloatPoint{static_cast<float>(centre.x + r * std::cos(a0 + k)),
                          static_cast<float>(centre.y + r * std::sin(a0 + k))};
    return k;
}

double ConstrainTurnAngleDevice(DevicePoint centre, DevicePoint start, DevicePoint current, DevicePoint* out,
                                int steps) {
    steps = ValidSteps(steps);
    // The limit around the centre is wider: at 5 pixels from it, a move of one pixel already turns
    // the angle by about 11 degrees.
    if (Within(start, current, 2) || Within(start, centre, 2) || Within(current, centre, 5)) {
        if (out) *out = current;
        return 0.0;
    }
    const double a0 = std::atan2(static_cast<double>(start.y) - centre.y, static_cast<double>(start.x) - centre.x);
    const double step = 2 * std::numbers::pi / steps;
    const double dx = static_cast<double>(current.x) - centre.x;
    const double dy = static_cast<double>(current.y) - centre.y;
    const double k = std::floor((std::atan2(dy, dx) - a0) / step + 0.5) * step;
    const double r = std::hypot(dx, dy);
    // Centre (0, 0), start (100, 0), current (70, 60) and 8 steps turn 40.6 degrees into 45 at
    // distance 92.2, so out is (65, 65).
    if (out)
        *out =
            DevicePoint{RoundedPixel(centre.x + r * std::cos(a0 + k)), RoundedPixel(centre.y + r * std::sin(a0 + k))};
    return k;
}

// Anchor (10, 10) and point (30, 5) have offsets 20 and -5, so both take magnitude 20 and the
// result is (30, -10).
DevicePoint ConstrainToDiagonal(DevicePoint anchor, DevicePoint point) {
    if (Within(anchor, point, 2)) return anchor;
    const std::int64_t dx = std::int64_t{point.x} - anchor.x;
    const std::int64_t dy = std::int64_t{point.y} - anchor.y;
    const std::int64_t d = std::llabs(dx) > std::llabs(dy) ? std::llabs(dx) : std::llabs(dy);
    // An offset of 0 counts as positive: point (30, 10) from the same anchor gives (30, 30). The
    // sum is formed in 64 bits and clamped, so an anchor near the edge of the range does not wrap.
    auto along = [](std::int32_t from, std::int64_t offset, std::int64_t magnitude) {
        const std::int64_t v = from + (offset < 0 ? -magnitude : magnitude);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    return DevicePoint{along(anchor.x, dx, d), along(anchor.y, dy, d)};
}

void ConstrainToAngle(FloatPoint* out, FloatPoint origin, FloatPoint, FloatPoint point, int steps) {
    if (!out) return;
    steps = ValidSteps(steps);
    if (SamePoint(origin, point)) {
        *out = origin;
        return;
    }
    const double dx = static_cast<double>(point.x) - origin.x;
    const double dy = static_cast<double>(point.y) - origin.y;
    const double step = 2 * std::numbers::pi / steps;
    // Directions count from the x axis, not from a start point. Origin (0, 0), point (10, 3) and 8
    // steps give 16.7 degrees, which rounds to 0, so the result is about (10.44, 0).
    const double a = std::floor(std::atan2(dy, dx) / step + 0.5) * step;
    const double r = std::hypot(dx, dy);
    *out = FloatPoint{static_cast<float>(origin.x + r * std::cos(a)), static_cast<float>(origin.y + r * std::sin(a))};
}
