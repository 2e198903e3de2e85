// The tool base: its fields, what Locate finds and shows, the protocol
// entries with their drawing set-up and failure frames, and the constraints.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "drawing/model/rect_comp.h"
#include "editing/document/undo_list.h"

#include "drawing/geom/view_mapping.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tools/tool.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/pen_brush.h"
#include "render/port.h"

namespace {

// What the layer seam answers. SetUp resets it to false, so a test that blocks its tool doesn't
// affect the next one.
bool gLayerRefuses = false;
bool LayerRefuses() { return gLayerRefuses; }

// A view over one or two hit-test components, with a port to draw in.
class ToolTest : public EditingTest {
protected:
    // Leaves tool_ bound to the view but not activated, so the first press in a test has to
    // activate it.
    void SetUp() override {
        EditingTest::SetUp();
        view_.SetOwner(&owner_);
        gEditingView = &view_;
        // The list works on head_ through its address. A test that wants an empty list has to
        // reset head_ and build the list again, as
        // LocateDecidesTheKindsInOrderAndShowsTheirCursors does for each case.
        view_.objects = CompList(&head_);
        PushBitmapPort(8, 8, 4);
        gLayerRefuses = false;
        seam::CurrentLayerRefusesObjects = LayerRefuses;
        tool_.BindToView(&view_);
        // Gives each hit kind its own cursor, 100 plus the kind, so the last cursor shown tells
        // which kind Locate decided on: 103 is kind 3.
        for (int k = 0; k < kHitKinds; ++k) tool_.cursorTable[k] = static_cast<std::int16_t>(100 + k);
    }
    void TearDown() override {
        destroyport();
        EditingTest::TearDown();
    }
    // Answers -1 when no cursor was recorded, since back() on an empty vector is undefined.
    std::int16_t LastCursor() const {
        return seam::RecordedCursorIds().empty() ? -1 : seam::RecordedCursorIds().back();
    }
    // Compares the three depths and nothing else; the pens and brushes on the stacks may differ.
    static bool SameState(const PortState& a, const PortState& b) {
        return a.penDepth == b.penDepth && a.brushDepth == b.brushDepth && a.stackDepth == b.stackDepth;
    }
    // xSetRasterMode returns the mode it replaces, so the mode is read by setting one and putting
    // the old one back at once.
    int CurrentMode() {
        const int mode = xSetRasterMode(R2_COPYPEN);
        xSetRasterMode(mode);
        return mode;
    }

    TestViewOwner owner_{400, 300};
    TEditingView view_;
    GraphComp* head_ = nullptr;
    RecordingTool tool_;
};

// Pins the values a tool has before it is bound or used; -1 stands for "none" in the segment, node
// and parameter of a hit.
TEST_F(ToolTest, ConstructionSetsEveryField) {
    RecordingTool tool("Pen");
    EXPECT_STREQ(tool.Name(), "Pen");
    EXPECT_NE(tool.name.get(), nullptr);
    EXPECT_EQ(tool.hitMask, 32u);
    EXPECT_EQ(tool.toolWord, -1);
    EXPECT_EQ(tool.plainCursor, -1);
    // Kind 7, a hit on a command, starts with a cursor of its own; the other kinds share cursor 1.
    for (int k = 0; k < kHitKinds; ++k) EXPECT_EQ(tool.cursorTable[k], k == 7 ? 1128 : 1) << k;
    EXPECT_EQ(tool.pressHit.segment, -1);
    EXPECT_EQ(tool.pressHit.node, -1);
    EXPECT_EQ(tool.locatedHit.t, -1.0);
    ASSERT_NE(tool.feedbackPen, nullptr);
    ASSERT_NE(tool.secondPen, nullptr);
    EXPECT_EQ(tool.feedbackPen->color, 0x7F7F7Fu);
    EXPECT_EQ(tool.secondPen->color, 0xC0C0C0u);
    EXPECT_EQ(tool.feedbackPen->width, 1);
    // With a null name nothing is stored, yet Name() gives an empty string, so callers can print
    // it without a check.
    RecordingTool unnamed(nullptr);
    EXPECT_EQ(unnamed.name.get(), nullptr);
    EXPECT_STREQ(unnamed.Name(), "");
    // A status text is cut to 127 bytes and marked changed.
    tool.SetStatusText(std::string(300, 'a').c_str());
    EXPECT_EQ(std::string(tool.statusText), std::string(127, 'a'));
    EXPECT_EQ(tool.statusChanged, 1);
}

// One row of the Locate table: what the component reports, the state of the tool, and the kind
// that must come out.
struct LocateCase {
    const char* what;
    std::uint32_t flags;
    bool active;
    int pressObject;  // 0 none, 1 the component, 2 another component
    std::int32_t node, segment;  // of the located hit; the press hit is node 2 of segment 0
    bool noMergePath;
    int kind;
};

// The flags are tried in a fixed order, and a flag that doesn't apply passes the decision on. With
// 32 and 64 set on an active tool the command is skipped and the handle gives 8.
TEST_F(ToolTest, LocateDecidesTheKindsInOrderAndShowsTheirCursors) {
    // For flag 128 the press hit decides, node 2 of segment 0. On the press object, node 3 of
    // segment 1 gives 9, node 3 of segment 0 gives 10 and node 2 itself gives 0. Another object
    // gives 9, and an idle tool or a missing press object gives 5.
    const LocateCase cases[] = {
        {"command idle", 32, false, 0, 1, 0, false, 7},
        {"command while active passes on", 32, true, 0, 1, 0, false, 0},
        {"handle before end node", 64 | 128, false, 0, 1, 0, false, 8},
        {"command and handle active", 32 | 64, true, 0, 1, 0, false, 8},
        {"end node idle", 128, false, 0, 1, 0, false, 5},
        {"end node active without press object", 128, true, 0, 1, 0, false, 5},
        {"end node of another object", 128, true, 2, 1, 0, false, 9},
        {"other node of the other segment", 128, true, 1, 3, 1, false, 9},
        {"other node of the same segment", 128, true, 1, 3, 0, false, 10},
        {"same node is no kind", 128, true, 1, 2, 0, false, 0},
        {"end node with NoMergePath", 128, false, 0, 1, 0, true, 0},
        {"end node and anchor with NoMergePath", 128 | 8, false, 0, 1, 0, true, 3},
        {"end node before anchor", 128 | 8, false, 0, 1, 0, false, 5},
        {"anchor", 8, false, 0, 1, 0, false, 3},
        {"control", 4, false, 0, 1, 0, false, 4},
        {"span", 2, false, 0, 1, 0, false, 2},
        {"stroke handle", 0x100, false, 0, 1, 0, false, 11},
        {"other bits", 1 | 16, false, 0, 1, 0, false, 0},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The component of the previous case is gone with its loop pass, so the list must start
        // empty again.
        head_ = nullptr;
        view_.objects = CompList(&head_);
        HitComp comp(c.flags);
        HitComp other(0);
        comp.hit.node = c.node;
        comp.hit.segment = c.segment;
        comp.hit.x = 20.0f;
        comp.hit.y = -30.0f;
        view_.objects.Append(&comp);
        // Written for each case, also as 0, because the value would otherwise carry over from the
        // case before.
        seam::SetOptionValue("NoMergePath", c.noMergePath ? 1 : 0);
        tool_.active = c.active ? 2 : 0;
        tool_.pressObject = c.pressObject == 1 ? &comp : c.pressObject == 2 ? &other : nullptr;
        tool_.pressHit = PathHit{};
        tool_.pressHit.node = 2;
        tool_.pressHit.segment = 0;
        // Start values that differ from the hit's device position, so a moved point can be told
        // from one left alone.
        std::int32_t x = 5, y = 6;
        EXPECT_EQ(tool_.Locate(&x, &y, false), c.kind);
        // The component is asked once, with the tool's hitMask, which is 32 by default.
        EXPECT_EQ(comp.modes, std::vector<std::uint32_t>{32});
        EXPECT_EQ(LastCursor(), 100 + c.kind);
        // Kind 0 clears the object, so a component found by an earlier search isn't left in the
        // field.
        EXPECT_EQ(tool_.locatedObject, c.kind ? &comp : nullptr);
        if (c.kind) {
            // On a hit the caller's point snaps to the hit: its document position (20, -30) is
            // turned into device units and written back through the pointers.
            const DevicePoint moved = DocumentToDevice(view_, FloatPoint{20.0f, -30.0f});
            EXPECT_EQ(x, moved.x);
            EXPECT_EQ(y, moved.y);
            EXPECT_EQ(tool_.documentPoint.x, 20.0f);
        } else {
            EXPECT_EQ(x, 5);
            EXPECT_EQ(y, 6);
        }
    }
}

// The component appended last is topmost. The search asks the empty one, gets no hit, takes the
// one below it and stops there.
TEST_F(ToolTest, LocateWalksFromTheTopmostAndKeepsThePointOfAStrokeHandle) {
    HitComp below(8);
    HitComp top(0x100);
    HitComp empty(0);
    view_.objects.Append(&below);
    view_.objects.Append(&top);
    view_.objects.Append(&empty);
    top.hit.node = PathHit::kStrokeHandleNode;
    // A position the point must not take: on a stroke handle the pointer stays at (40, 50), and
    // documentPoint is converted from there and not copied from the hit.
    top.hit.x = 99.0f;
    std::int32_t x = 40, y = 50;
    EXPECT_EQ(tool_.Locate(&x, &y, false), 11);
    EXPECT_TRUE(below.modes.empty());  // the search ended at the top one
    EXPECT_EQ(empty.modes.size(), 1u);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    const FloatPoint at = DeviceToDocument(view_, DevicePoint16{40, 50});
    EXPECT_EQ(tool_.documentPoint.x, at.x);
    EXPECT_EQ(tool_.documentPoint.y, at.y);

    // A tool that does not snap answers 0 with the cursor left as it was.
    tool_.snaps = false;
    seam::ClearRecordedCursorIds();
    EXPECT_EQ(tool_.Locate(&x, &y, false), 0);
    EXPECT_TRUE(seam::RecordedCursorIds().empty());
}

// Two ways to skip the hit test: a hitMask of 0 shows plainCursor, and a tool that creates objects
// on a refusing layer shows the blocked cursor.
TEST_F(ToolTest, BlockedAndNonHitTestingToolsShowTheirCursors) {
    HitComp comp(8);
    view_.objects.Append(&comp);
    tool_.hitMask = 0;
    tool_.plainCursor = 77;
    std::int32_t x = 1, y = 1;
    EXPECT_EQ(tool_.Locate(&x, &y, false), 0);
    EXPECT_EQ(LastCursor(), 77);
    // With a hitMask of 0 the components aren't even asked, though this one would report a hit.
    EXPECT_TRUE(comp.modes.empty());

    tool_.hitMask = 32;
    tool_.createsObjects = 1;
    EXPECT_EQ(tool_.Locate(&x, &y, false), 3);  // creates objects, the layer takes them
    EXPECT_EQ(LastCursor(), 103);
    // Blocking takes both conditions. The Locate above ran with createsObjects set and still found
    // kind 3, because the layer accepted objects.
    gLayerRefuses = true;
    EXPECT_TRUE(ToolBlocked(&tool_));
    tool_.Hover(1, 1);
    EXPECT_EQ(LastCursor(), kBlockedCursor);
    // A blocked tool gets none of these calls, not even the activation that a first press brings.
    // The release answers true as no press was opened.
    ToolMouseDown(&tool_, 0, 1, 1, 0);
    tool_.Track(2, 2, 0, 3);
    ToolMouseDownAgain(&tool_, 2, 2, 0);
    EXPECT_TRUE(ToolMouseUp(&tool_, 2, 2, 0));
    EXPECT_EQ(tool_.TakeCalls(), "Hover");
    EXPECT_EQ(tool_.active, 0);
}

// While a modifier is held, an idle tool lets the alternate locate and takes over its cursor, but
// the box keeps its current tool.
TEST_F(ToolTest, AnIdleToolPreviewsItsModifierAlternate) {
    TBx box(MakeRecordingTool);
    gToolBox = &box;
    box.SelectTool(1100, false);  // Obj Selection: Ctrl gives group 1
    Tool* current = box.CurrentTool();
    Tool* alternate = box.RowTool(kNodeSelection);
    // With hit testing off, the alternate shows its plain cursor, so the 55 can have come from no
    // other tool.
    alternate->hitMask = 0;
    alternate->plainCursor = 55;
    HeldKey ctrl(VK_CONTROL);
    std::int32_t x = 3, y = 4;
    EXPECT_EQ(current->Locate(&x, &y, true), 0);
    EXPECT_EQ(current->cursor, 55);
    // The preview binds the alternate to the view, although it was not selected.
    EXPECT_EQ(alternate->view, &view_);
    EXPECT_NE(std::string(view_.StatusLine()).find("Node Selection"), std::string::npos);
    EXPECT_EQ(box.CurrentTool(), current);  // not switched
    // In a sequence the tool locates for itself.
    current->clickState = 1;
    current->hitMask = 0;
    current->plainCursor = 66;
    current->Locate(&x, &y, true);
    EXPECT_EQ(current->cursor, 66);
}

// Follows one press from ToolMouseDown to ToolMouseUp. The tool records the mode, depths and
// states it sees inside each call, and they are compared with those outside.
TEST_F(ToolTest, ThePressRunsWithThePensPushedInTheViewsMode) {
    HitComp comp(128);
    comp.hit.node = 4;
    view_.objects.Append(&comp);
    // Taken before the press; each later depth is measured against it, and the stacks must be back
    // at it after the press and the release.
    const PortState before = SavePortState();
    HeldKey shift(VK_SHIFT);
    ToolMouseDown(&tool_, 4, 10, 10, 7);
    EXPECT_EQ(tool_.TakeCalls(), "Activate|Press");  // activated lazily
    EXPECT_EQ(tool_.pressModifiers, 4);
    EXPECT_EQ(tool_.active, 2);
    EXPECT_EQ(tool_.activeSeen, 2);
    EXPECT_EQ(tool_.modeSeen, R2_COPYPEN);
    // One pen and one brush are pushed for the length of the press; SameState below checks that
    // they are popped again.
    EXPECT_EQ(tool_.penDepthSeen, before.penDepth + 1);
    EXPECT_EQ(tool_.brushDepthSeen, before.brushDepth + 1);
    EXPECT_EQ(tool_.pressObject, &comp);  // kind 5 on a path
    EXPECT_EQ(tool_.pressHit.node, 4);
    EXPECT_TRUE(SameState(SavePortState(), before));

    // Tracking: exclusive-or, modifiers only on erase steps.
    tool_.modifiers = -1;
    tool_.Track(12, 12, 7, 0);
    EXPECT_EQ(tool_.modifiers, -1);
    EXPECT_EQ(tool_.erased, 0);
    tool_.Track(12, 12, 7, 1);
    EXPECT_EQ(tool_.modifiers, 4);
    // Step 1 raises the erased mark and step 2 takes it back; step 0 leaves it down.
    EXPECT_EQ(tool_.erased, 1);
    tool_.Track(12, 12, 7, 2);
    EXPECT_EQ(tool_.erased, 0);
    tool_.Track(14, 14, 7, 3);
    // Dragging draws in exclusive-or mode, where drawing the same shape again removes it. The copy
    // mode must be restored after each step, as checked below.
    EXPECT_EQ(tool_.modeSeen, R2_XORPEN);
    EXPECT_EQ(tool_.penDepthSeen, before.penDepth + 1);
    EXPECT_EQ(tool_.TakeCalls(), "Drag 0|Drag 1|Drag 2|Drag 3");
    EXPECT_EQ(CurrentMode(), R2_COPYPEN);
    comp.modes.clear();
    // With this set, Track searches before it drags: the one mode recorded by the component is
    // that search.
    tool_.snapBeforeDrag = 1;
    tool_.Track(14, 14, 7, 3);
    EXPECT_EQ(comp.modes.size(), 1u);

    // A further press: no pens, states untouched.
    tool_.clickState = 1;
    ToolMouseDownAgain(&tool_, 15, 15, 7);
    EXPECT_EQ(tool_.penDepthSeen, before.penDepth);
    EXPECT_EQ(tool_.clickStateSeen, 1);
    EXPECT_EQ(tool_.active, 2);

    tool_.TakeCalls();
    owner_.ClearLogs();
    EXPECT_FALSE(ToolMouseUp(&tool_, 16, 16, 7));
    EXPECT_EQ(tool_.TakeCalls(), "Release");
    // Both states are cleared before Release is called, so the tool already sees itself as
    // inactive there, though the drawing mode is still exclusive-or.
    EXPECT_EQ(tool_.activeSeen, 0);
    EXPECT_EQ(tool_.clickStateSeen, 0);
    EXPECT_EQ(tool_.modeSeen, R2_XORPEN);
    EXPECT_TRUE(SameState(SavePortState(), before));
    EXPECT_NE(std::string(view_.StatusLine()).find("Recording"), std::string::npos);
    // No press of it open now.
    EXPECT_TRUE(ToolMouseUp(&tool_, 16, 16, 7));
}

// A component hit as a command gets the first chance at the press. If it takes it, the tool is
// activated but never pressed.
TEST_F(ToolTest, AComponentTakingTheCommandPressLeavesTheToolInactive) {
    HitComp comp(32);
    comp.hit.node = 9;
    comp.takesCommand = true;
    view_.objects.Append(&comp);
    ToolMouseDown(&tool_, 0, 10, 10, 0);
    // The component is given the node of the hit, which identifies the command.
    EXPECT_EQ(comp.commands, std::vector<int>{9});
    EXPECT_EQ(tool_.TakeCalls(), "Activate");
    EXPECT_EQ(tool_.active, 0);
    EXPECT_TRUE(ToolMouseUp(&tool_, 10, 10, 0));

    // Not taken: the tool presses. A path hit other than kind 5 keeps no
    // press object, nor does kind 5 on a component that is no path.
    comp.takesCommand = false;
    ToolMouseDown(&tool_, 0, 10, 10, 0);
    // The Release belongs to the ToolMouseUp above, which calls the tool even with no press open.
    // There is no second Activate, because the tool has stayed activated.
    EXPECT_EQ(tool_.TakeCalls(), "Release|Press");
    EXPECT_EQ(tool_.active, 2);
    EXPECT_EQ(tool_.pressObject, nullptr);
    ToolMouseUp(&tool_, 10, 10, 0);
    // Flag 128 gives kind 5 here too, but the second argument makes this component something other
    // than a path, so the press keeps no object.
    HitComp shape(128, 0x20);
    head_ = nullptr;
    view_.objects = CompList(&head_);
    view_.objects.Append(&shape);
    ToolMouseDown(&tool_, 0, 10, 10, 0);
    EXPECT_EQ(tool_.pressObject, nullptr);
    ToolMouseUp(&tool_, 10, 10, 0);
}

// Each pass makes one operation raise with the stacks left uneven, then runs the rest of the
// sequence. Depths, device context and raster mode must come back however the operation ended.
TEST_F(ToolTest, FailingOperationsLeaveEveryStackAtItsDepth) {
    const char* operations[] = {"Press", "Drag", "PressAgain", "Release"};
    for (const char* operation : operations) {
        SCOPED_TRACE(operation);
        RecordingTool tool("Failing");
        tool.BindToView(&view_);
        // Names the one call that raises; the other calls of the sequence run normally.
        tool.raiseIn = operation;
        tool.leaveStacks = true;
        const PortState before = SavePortState();
        const HDC dc = gCurrentPort.deviceContext;
        ToolMouseDown(&tool, 0, 1, 1, 0);
        tool.Track(2, 2, 0, 3);
        ToolMouseDownAgain(&tool, 2, 2, 0);
        const bool released = ToolMouseUp(&tool, 3, 3, 0);
        EXPECT_TRUE(SameState(SavePortState(), before));
        EXPECT_EQ(gCurrentPort.deviceContext, dc);
        EXPECT_EQ(CurrentMode(), R2_COPYPEN);
        EXPECT_EQ(tool.active, 0);
        // A failed press leaves no press open for the release.
        EXPECT_EQ(released, std::string(operation) == "Press");
    }
}

// Reactivate takes the view from gEditingView, not from the tool, so a tool bound elsewhere comes
// back to the current view with its window handle.
TEST_F(ToolTest, ReactivateRebindsToTheCurrentView) {
    TEditingView other;
    tool_.BindToView(&other);
    tool_.Reactivate();
    EXPECT_EQ(tool_.view, &view_);
    EXPECT_EQ(tool_.TakeCalls(), "Deactivate|Activate");
    EXPECT_EQ(tool_.activated, 1);
    EXPECT_EQ(tool_.windowHandle, owner_.NativeWindow());
    tool_.RememberUndoState();
    // The fixture gives the view no undo list; remembering and comparing must still work and
    // report no change.
    EXPECT_FALSE(tool_.UndoStateChanged());
}

// The tool compares the undo position with the one it remembered, so both a new entry and an undo
// count as a change.
TEST_F(ToolTest, TheRememberedUndoPositionSeesNewEntriesAndUndos) {
    GraphComp* head = new RectComp(0, 0, 5, 5, nullptr, nullptr);
    UndoList list(10);
    view_.objects = CompList(&head);
    view_.undoList = &list;
    tool_.BindToView(&view_);
    tool_.RememberUndoState();
    // A refused record (nothing named, nothing to append to) moves nothing.
    view_.RecordUndo(4, head, view_.objects.head, view_.objects.last);
    EXPECT_FALSE(tool_.UndoStateChanged());
    // Naming an action makes the next record acceptable: the same call that was refused above now
    // adds an entry.
    view_.SetUndoAction(12);
    view_.RecordUndo(4, head, view_.objects.head, view_.objects.last);
    EXPECT_TRUE(tool_.UndoStateChanged());
    // Remembered afresh after the entry, so the change reported next is due to the undo alone.
    tool_.RememberUndoState();
    view_.UndoRedo(false, true);
    EXPECT_TRUE(tool_.UndoStateChanged());
    // The view outlives the local list and head, so it must let go of both before they end. The
    // list is cleared before the chain is deleted.
    view_.undoList = nullptr;
    list.Clear();
    view_.objects = CompList();
    DeleteCompChain(&head);
}

// Steps is the number of directions in a full turn, so 8 means 45 degrees apart; the option
// supplies the number when steps is not valid.
struct TurnCase {
    FloatPoint current;
    int steps;
    double option;  // "ToolConstrain"
    double degrees;
};

// The turn from start to current about the centre is rounded to the nearest step. The point (7, 8)
// lies at about 48.8 degrees, which gives 45 with 8 steps and 90 with 4.
TEST_F(ToolTest, TurnAnglesSnapToTheSteps) {
    const FloatPoint centre{0, 0}, start{10, 0};
    const TurnCase cases[] = {
        {{7, 8}, 8, 8, 45},    {{7, 8}, 4, 8, 90},    {{7, 8}, 1, 4, 90},  // steps 1: the option
        {{7, 8}, 361, 0, 45},  // neither valid: 8
        {{10, 4}, 8, 8, 0},    {{-7, -8}, 8, 8, -135},
    };
    // (10, 4) lies at 21.8 degrees, just under half of a 45 degree step, so it falls to 0. (-7,
    // -8) at about -131.2 goes to -135, so turns are signed.
    for (const TurnCase& c : cases) {
        seam::SetOptionValue("ToolConstrain", c.option);
        FloatPoint out;
        const double turn = ConstrainTurnAngle(centre, start, c.current, &out, c.steps);
        EXPECT_NEAR(turn * 180 / std::numbers::pi, c.degrees, 1e-9) << c.current.x << " " << c.steps;
        // The distance from the centre is kept and just the direction changes: (7, 8) is 10.63
        // away and lands near (7.52, 7.52).
        const double r = std::hypot(c.current.x, c.current.y);
        EXPECT_NEAR(out.x, r * std::cos(turn), 1e-4);
        EXPECT_NEAR(out.y, r * std::sin(turn), 1e-4);
    }
    // Coincident points (fuzzily) give 0 and the current point.
    FloatPoint out;
    EXPECT_EQ(ConstrainTurnAngle(centre, start, FloatPoint{10.0001f, 0}, &out, 8), 0.0);
    EXPECT_EQ(out.x, 10.0001f);
    EXPECT_EQ(ConstrainTurnAngle(centre, centre, FloatPoint{3, 3}, &out, 8), 0.0);
    EXPECT_EQ(ConstrainTurnAngle(centre, start, centre, &out, 8), 0.0);

    DevicePoint d;
    // Two pixels apart on each axis counts as coincident. The point comes back unchanged as (12,
    // 2), where a snap to 0 degrees would have given (12, 0).
    EXPECT_EQ(ConstrainTurnAngleDevice({0, 0}, {10, 0}, {12, 2}, &d, 8), 0.0);  // start and current
    EXPECT_EQ(d, (DevicePoint{12, 2}));
    EXPECT_EQ(ConstrainTurnAngleDevice({0, 0}, {2, -2}, {20, 20}, &d, 8), 0.0);  // start and centre
    // (5, -5) lies at -45 degrees, a whole step of 8, so the 0 comes from the closeness rule and
    // not from rounding.
    EXPECT_EQ(ConstrainTurnAngleDevice({0, 0}, {10, 0}, {5, -5}, &d, 8), 0.0);  // current and centre
    EXPECT_NEAR(ConstrainTurnAngleDevice({0, 0}, {10, 0}, {7, 8}, &d, 8), std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(d, (DevicePoint{8, 8}));  // 7.52 rounded
}

// The larger of the two offsets is used on both axes, and each axis keeps its own sign. From (100,
// 100), the point (103, 80) has offsets 3 and -20 and becomes (120, 80).
TEST_F(ToolTest, DiagonalsFollowTheDragsDirection) {
    const DevicePoint anchor{100, 100};
    const struct {
        DevicePoint point, expected;
    } cases[] = {
        {{110, 104}, {110, 110}}, {{90, 104}, {90, 110}},  {{110, 96}, {110, 90}},
        {{90, 96}, {90, 90}},     {{103, 80}, {120, 80}},  // the vertical offset is larger
        {{95, 105}, {95, 105}},   // equal offsets
        {{101, 102}, {100, 100}}, {{98, 99}, {100, 100}},  // near the anchor
    };
    // Offsets of at most 2 collapse onto the anchor, as (101, 102) shows, while (95, 105) with
    // offsets of 5 is already diagonal and stays.
    for (const auto& c : cases) EXPECT_EQ(ConstrainToDiagonal(anchor, c.point), c.expected) << c.point.x << "," << c.point.y;
}

}  // namespace
