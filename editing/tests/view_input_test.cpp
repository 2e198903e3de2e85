// The editing view's reset, destruction and redraw timer, its activation and
// its input entry points, over the test owner and recording tools.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/geom/sine_table.h"
#include "drawing/geom/view_mapping.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tools/tool_box.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"
#include "render/port.h"

namespace {

// Feeds the editing view resets, timer ticks, mouse events and keys, and checks its fields
// together with the calls that reach the tools, which recording tools log as one string joined by
// bars. The base fixture installs a box of such tools as the global tool box and gives the view an
// owner of 400 by 300. The derived fixtures make the view current and add the port, the grid or
// the tool group their tests start from. View, box and tools meet through globals, so the base
// teardown clears the current view and the box before it frees the tools.
class ViewInputTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        box_ = std::make_unique<TBx>(MakeRecordingTool);
        gToolBox = box_.get();
        view_.SetOwner(&owner_);
    }
    void TearDown() override {
        // view_ is a member and outlives this method, and destroying the current view deactivates
        // the current tool. With the pointers cleared first, that later destruction cannot reach
        // the tools freed below.
        gEditingView = nullptr;
        gToolBox = nullptr;
        box_.reset();
        seam::ResetDefaultOptions();
        EditingTest::TearDown();
    }
    // The cast is unchecked. It holds because the box makes its tools with MakeRecordingTool, and
    // a tool that a test switches to itself must derive from RecordingTool too.
    RecordingTool* Current() const { return static_cast<RecordingTool*>(box_->CurrentTool()); }

    std::unique_ptr<TBx> box_;
    // Declared before view_, so the view is destroyed while its owner still exists.
    TestViewOwner owner_{400, 300};
    TEditingView view_;
};

TEST_F(ViewInputTest, ResetGivesTheStartValuesAndCopiesTheOptions) {
    seam::SetOptionValue("gridspace", 12.5);
    seam::SetOptionValue("SnapToNode", 1);
    seam::SetOptionValue("SnapToGrid", 1);
    seam::SetOptionValue("previewmode", 2);
    seam::SetOptionValue("gridon", 1);
    EdState state;
    view_.edState = &state;
    // These fields get values other than the start values, so the checks below show that the reset
    // wrote them.
    view_.xScale = 3.0;
    view_.angle = 90;
    view_.contentChanged = 0;
    view_.modifiers = 4;
    view_.ResetState(0);
    EXPECT_EQ(view_.pageMode, 0);
    EXPECT_EQ(view_.contentChanged, 1);
    EXPECT_EQ(view_.modifiers, 0);
    EXPECT_EQ(view_.lastPointerX, -1);
    EXPECT_EQ(view_.lastPointerY, -1);
    EXPECT_EQ(view_.xScale, 1.0);
    EXPECT_EQ(view_.yScale, 1.0);
    EXPECT_EQ(view_.rulerUnit, 72.0);
    EXPECT_EQ(view_.angle, kUnsetViewAngle);
    EXPECT_EQ(view_.centreX, 0.5f);
    EXPECT_EQ(view_.centreY, 0.5f);
    EXPECT_EQ(view_.gridSpacing, 12.5);
    EXPECT_EQ(view_.snapToNode, 1);
    EXPECT_EQ(view_.snapToGrid, 1);
    EXPECT_EQ(view_.previewMode, 2);
    EXPECT_TRUE(view_.GridOn());
    EXPECT_EQ(view_.edState, nullptr);
    // A page argument of 0 makes no redraw timer, while 4 and -1 below both make one.
    EXPECT_EQ(view_.redrawTimer, nullptr);
    for (int pages : {4, -1}) {
        view_.ResetState(pages);
        ASSERT_NE(view_.redrawTimer, nullptr) << pages;
        EXPECT_EQ(view_.redrawTimer->Interval(), 1u);
        EXPECT_EQ(view_.redrawTimer->Data(), &view_);
    }
}

TEST_F(ViewInputTest, TheRedrawTimerInvalidatesThePendingAreaWithoutThePicture) {
    view_.ResetState(4);
    RTimer* timer = view_.redrawTimer.get();
    ASSERT_NE(timer, nullptr);
    // Nothing pending: nothing invalidated, and the timer lives on.
    EXPECT_TRUE(timer->FireIfDue(timer->DueTick() + 1));
    EXPECT_TRUE(owner_.invalidated.empty());
    view_.drawing.pending.Add(RECT{20, 30, 60, 50});
    view_.drawing.pending.Add(RECT{100, 10, 120, 40});
    EXPECT_TRUE(timer->FireIfDue(timer->DueTick() + 1));
    ASSERT_EQ(owner_.invalidated.size(), 1u);
    // RECT holds left, top, right, bottom, while RRect16 here holds top, left, bottom, right. The
    // union of the two areas is left 20, top 10, right 120, bottom 50; widened by 11 on each side
    // it gives top -1, left 9, bottom 61, right 131. One rectangle covers both areas, so they cost
    // one invalidation.
    EXPECT_EQ(owner_.invalidated[0], (RRect16{-1, 9, 61, 131}));
    EXPECT_EQ(view_.redrawTimer.get(), timer);
}

TEST_F(ViewInputTest, DetachAndDestructionDeactivateTheToolOfTheCurrentView) {
    box_->SelectTool(0, false);
    ASSERT_NE(Current(), nullptr);
    // The view that becomes current when the current one goes away, through gDefaultEditingView.
    TEditingView standIn;
    gDefaultEditingView = &standIn;
    {
        TEditingView other;
        gEditingView = &other;
        Current()->TakeCalls();
        view_.Detach();  // not current: nothing
        EXPECT_EQ(Current()->TakeCalls(), "");
        EXPECT_EQ(gEditingView, &other);
        // Gives the view a redraw timer, so it is destroyed at the closing brace with the timer
        // still in place.
        other.ResetState(4);
    }
    // Logged by the destruction of the other view, which was current when its scope ended.
    EXPECT_EQ(Current()->TakeCalls(), "Deactivate");
    EXPECT_EQ(gEditingView, &standIn);
    gEditingView = &view_;
    view_.Detach();
    EXPECT_EQ(Current()->TakeCalls(), "Deactivate");
    EXPECT_EQ(gEditingView, &standIn);
    // The pointer is to a local of this test and must not outlast it.
    gDefaultEditingView = nullptr;
}

// ---- The mouse entry points ----

// One input event of a sequence.
struct InputStep {
    char kind;  // d down, u up, 2 double click, D second down, U second up, m drag, b busy on, f busy off
    int clickState = -1;  // set on the tool before the event (-1: left)
    int active = -1;      // likewise
};

struct ButtonCase {
    const char* name;
    ToolRow row;  // the current tool's row
    std::vector<InputStep> steps;
    const char* calls;  // the calls the tool receives
    // The view's buttonState: 0 with no button held, 1 while the first button is down, and 3 for
    // the second button.
    int buttonStateAfter;
    int clickStateAfter;
};

class ViewMouseTest : public ViewInputTest {
protected:
    void SetUp() override {
        ViewInputTest::SetUp();
        view_.ResetState(4);
        gEditingView = &view_;
        // The port goes up last and comes down first in TearDown, so it spans the whole test.
        PushBitmapPort(8, 8, 4);
    }
    void TearDown() override {
        destroyport();
        ViewInputTest::TearDown();
    }
    RecordingTool* Row(ToolRow row) const { return static_cast<RecordingTool*>(box_->RowTool(row)); }
    // Sends one event to the view after putting the tool into the state the step asks for. The
    // tool is fetched before the event, since a press may switch tools. The busy steps send
    // nothing and only change the flag that later events meet.
    void Run(const InputStep& step) {
        RecordingTool* tool = Current();
        if (step.clickState >= 0) tool->clickState = static_cast<std::int16_t>(step.clickState);
        if (step.active >= 0) tool->active = static_cast<std::int16_t>(step.active);
        switch (step.kind) {
            case 'd': view_.MouseDown(0, 10, 20, 5); break;
            case 'u': view_.MouseUp(0, 12, 22, 5); break;
            case '2': view_.DoubleClick(0, 10, 20, 5); break;
            case 'D': view_.SecondButtonDown(0, 10, 20, 5); break;
            case 'U': view_.SecondButtonUp(0, 10, 20, 5); break;
            case 'm': view_.MouseDrag(0, 30, 40, 5, 3); break;
            case 'b': edState_->busy = 1; break;
            case 'f': edState_->busy = 0; break;
        }
    }
};

TEST_F(ViewMouseTest, ButtonSequencesReachTheToolAsTheStateAllows) {
    // While busy, a release is dropped and buttonState stays 1, so the press remains open until a
    // release comes with the flag off. Inside a sequence (click state 4, tool active) a press
    // arrives as PressAgain instead of Press. The release after it is silent in the first such
    // case, which ends at click state 9; in the second the step sets the state to 10 beforehand,
    // and the release brings another PressAgain. A double click at state 4 brings Release and
    // returns the state to 0.
    const ButtonCase cases[] = {
        {"press, drag, release", ToolRow::kRectangle, {{'d'}, {'m'}, {'u'}}, "Press|Drag 3|Release", 0, 0},
        {"a second press while held", ToolRow::kRectangle, {{'d'}, {'d'}, {'2'}, {'u'}}, "Press|Release", 0, 0},
        {"the second button while the first is held", ToolRow::kRectangle, {{'d'}, {'D'}, {'U'}, {'u'}},
         "Press|Release", 0, 0},
        {"a release while busy leaves the state", ToolRow::kRectangle, {{'d'}, {'b'}, {'u'}, {'f'}}, "Press", 1, 0},
        {"the next release ends it", ToolRow::kRectangle, {{'d'}, {'b'}, {'u'}, {'f'}, {'u'}}, "Press|Release", 0, 0},
        {"a press while busy", ToolRow::kRectangle, {{'b'}, {'d'}, {'f'}}, "", 0, 0},
        {"a double click with the Pencil presses", ToolRow::kPencil, {{'2'}}, "Press", 1, 0},
        {"a double click with another tool", ToolRow::kRectangle, {{'2'}}, "", 0, 0},
        {"a double click ends a sequence", ToolRow::kRectangle, {{'2', 4, 1}}, "Release", 0, 0},
        {"a click inside a sequence", ToolRow::kRectangle, {{'d', 4, 1}, {'u'}}, "PressAgain", 0, 9},
        {"a release at click state 10", ToolRow::kRectangle, {{'d', 4, 1}, {'u', 10}}, "PressAgain|PressAgain", 0,
         10},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        box_->SwitchToTool(box_->RowTool(c.row));
        RecordingTool* tool = Current();
        ASSERT_EQ(tool, Row(c.row));
        // Cases share one view and one box, and some end with a button held or a click state set,
        // so each starts from zero.
        tool->clickState = 0;
        tool->active = 0;
        view_.buttonState = 0;
        edState_->busy = 0;
        tool->TakeCalls();
        for (const InputStep& step : c.steps) Run(step);
        std::string calls = tool->TakeCalls();
        // Activation is the protocol's own business here.
        for (const char* drop : {"Activate|", "|Activate", "Activate"}) {
            // The forms with a bar go first, so a removed call takes its separator along:
            // "Press|Activate|Release" becomes "Press|Release". The bare word is left for a log
            // holding nothing else. "Deactivate" has a small a and does not match, so an
            // unexpected one still fails the case.
            for (std::size_t at; (at = calls.find(drop)) != std::string::npos;) calls.erase(at, std::strlen(drop));
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(view_.buttonState, c.buttonStateAfter);
        EXPECT_EQ(tool->clickState, c.clickStateAfter);
    }
}

// A tool whose steps advance the busy cursor, as a stroke mapping does in
// the middle of a gesture (the mapping leaves the cursor's end to whoever
// runs the gesture).
class BusyStepTool : public RecordingTool {
public:
    void Press(std::int32_t modifiers, std::int32_t x, std::int32_t y, std::int32_t pressure) override {
        RecordingTool::Press(modifiers, x, y, pressure);
        gEdState->ShowBusy(true);
    }
    void Drag(std::int32_t x, std::int32_t y, std::int32_t pressure, int phase) override {
        RecordingTool::Drag(x, y, pressure, phase);
        gEdState->ShowBusy(true);
    }
};

TEST_F(ViewMouseTest, ABusyCursorAStepLeftOnEndsWithTheStep) {
    // The tool turns the cursor on through the global and the view tests read it there, so both
    // must be the fixture's state.
    ASSERT_EQ(gEdState, edState_.get());
    BusyStepTool tool;
    box_->SwitchToTool(&tool);
    tool.TakeCalls();
    view_.MouseDown(0, 10, 20, 5);
    // Were the flag still set here, the view would take itself for busy and drop the release that
    // ends the gesture.
    EXPECT_EQ(gEdState->busy, 0);
    view_.MouseDrag(0, 30, 40, 5, 3);
    EXPECT_EQ(gEdState->busy, 0);
    view_.MouseUp(0, 12, 22, 5);
    EXPECT_EQ(tool.TakeCalls(), "Press|Drag 3|Release") << "the gesture went on to its release";
    EXPECT_EQ(view_.buttonState, 0);
    // A busy period open before the step is the caller's, and stays.
    gEdState->busy = 1;
    // Called directly, because the view drops a press while busy and the tool would never see it.
    ToolMouseDown(&tool, 0, 10, 20, 5);
    EXPECT_EQ(gEdState->busy, 1);
    gEdState->busy = 0;
    ToolMouseUp(&tool, 10, 20, 5);
    // The tool is a local, so the box must go back to one of its own before the test returns.
    box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
}

TEST_F(ViewMouseTest, CtrlAtAPressSwitchesForThatPressOnly) {
    box_->SelectTool(0, false);
    Tool* selection = box_->CurrentTool();
    Tool* alternate = box_->ToolForModifiers(kModifierControl, false);
    ASSERT_NE(alternate, nullptr);
    ASSERT_NE(alternate, selection);
    {
        // Ctrl is let go before the button is. The return to the selection tool therefore rests on
        // restoreTool, which the press filled, and not on the key's state at the release.
        HeldKey ctrl(VK_CONTROL);
        view_.MouseDown(0, 10, 20, 0);
    }
    EXPECT_EQ(box_->CurrentTool(), alternate);
    EXPECT_EQ(view_.restoreTool, selection);
    // A search and not an equality, as the switch to the alternate tool logs its activation as
    // well.
    EXPECT_EQ(static_cast<RecordingTool*>(alternate)->TakeCalls().find("Press") != std::string::npos, true);
    view_.MouseUp(0, 10, 20, 0);
    EXPECT_EQ(box_->CurrentTool(), selection);
    EXPECT_EQ(view_.restoreTool, nullptr);
    EXPECT_NE(static_cast<RecordingTool*>(alternate)->TakeCalls().find("Release"), std::string::npos);
}

TEST_F(ViewMouseTest, TheSecondButtonPressesWithTheBoxsSecondTool) {
    box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
    Tool* first = box_->CurrentTool();
    auto* second = static_cast<RecordingTool*>(box_->SecondButtonTool(false));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    view_.SecondButtonDown(0, 10, 20, 7);
    EXPECT_EQ(view_.buttonState, 3);
    EXPECT_EQ(GetCapture(), owner_.NativeWindow());
    EXPECT_EQ(box_->CurrentTool(), second);
    // The switch comes before the press, so the second tool is active when the press reaches it.
    // On the way back the order turns round: it gets its release first and is deactivated after.
    EXPECT_EQ(second->TakeCalls(), "Activate|Press");
    view_.MouseUp(0, 10, 20, 0);  // not the first button: nothing
    view_.SecondButtonUp(0, 11, 21, 7);
    EXPECT_EQ(view_.buttonState, 0);
    // The capture taken at the press lasts until the release of the same button; the first
    // button's release in between does not end it.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(second->TakeCalls(), "Release|Deactivate");
    EXPECT_EQ(box_->CurrentTool(), first);
    // Inside a sequence the tool is told of the click and nothing switches.
    auto* tool = static_cast<RecordingTool*>(box_->CurrentTool());
    // A click state above 0 on an active tool is what marks an open sequence.
    tool->clickState = 3;
    tool->active = 1;
    tool->TakeCalls();
    view_.SecondButtonDown(0, 10, 20, 0);
    EXPECT_EQ(box_->CurrentTool(), tool);
    EXPECT_EQ(tool->TakeCalls(), "SecondClick");
    view_.SecondButtonUp(0, 10, 20, 0);
    EXPECT_EQ(view_.buttonState, 0);
}

TEST_F(ViewMouseTest, TheCursorTracksAnActiveToolAndHoversOtherwise) {
    box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
    RecordingTool* tool = Current();
    tool->TakeCalls();
    // The reset left the last pointer at (-1, -1), so the first point counts as a move. The later
    // calls each shift x by one, because a repeated point is dropped before the tool is asked.
    view_.SetCursorAt(0, 50, 60);
    EXPECT_EQ(tool->TakeCalls(), "Hover");
    view_.SetCursorAt(0, 50, 60);  // the same point: nothing
    EXPECT_EQ(tool->TakeCalls(), "");
    EXPECT_EQ(view_.lastPointerX, 50);
    tool->active = 1;
    view_.SetCursorAt(0, 51, 60);
    EXPECT_EQ(tool->TakeCalls(), "Drag 3");
    edState_->busy = 1;
    view_.SetCursorAt(0, 52, 60);
    // Busy outranks active: the same active tool that was dragged a line ago is only hovered now.
    EXPECT_EQ(tool->TakeCalls(), "Hover");
    edState_->busy = 0;
}

TEST_F(ViewMouseTest, DeactivationInMidDragFinishesItAtTheLastPointer) {
    box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
    RecordingTool* tool = Current();
    view_.Activate(true);
    view_.MouseDown(0, 10, 20, 5);
    view_.MouseDrag(0, 30, 40, 5, 3);
    tool->TakeCalls();
    view_.Activate(false);
    // The closing drag repeats the last pointer, (30, 40), since a deactivation brings no point of
    // its own. Drag and release must come before Deactivate, or the tool would be switched off
    // with its gesture open.
    EXPECT_EQ(tool->TakeCalls(), "Drag 3|Release|Deactivate");
    EXPECT_EQ(tool->active, 0);
    EXPECT_EQ(view_.lastPointerX, 30);
    EXPECT_EQ(view_.lastPointerY, 40);
}

// The two recorders below carry no context, so what they note lies in globals, which the test
// empties before use.
std::vector<EditingViewOwner*> gPannerTargets;
void RecordPannerTarget(EditingViewOwner* target) { gPannerTargets.push_back(target); }
int gPaintSyncs = 0;
void CountPaintSync(bool flag) {
    EXPECT_FALSE(flag);
    ++gPaintSyncs;
}

TEST_F(ViewMouseTest, ActivatingAnotherViewFinishesItsPressAndMovesTheToolOver) {
    gPannerTargets.clear();
    gPaintSyncs = 0;
    seam::SetPannerTarget = RecordPannerTarget;
    seam::SyncPaintPalette = CountPaintSync;
    box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
    RecordingTool* tool = Current();
    view_.MouseDown(0, 10, 20, 5);
    view_.MouseDrag(0, 30, 40, 5, 3);
    TestViewOwner otherOwner{200, 100};
    TEditingView other;
    other.SetOwner(&otherOwner);
    other.ResetState(4);
    tool->TakeCalls();
    owner_.ClearLogs();
    other.Activate(true);
    // One tool serves both views. The first three calls close the gesture begun in view_, and the
    // last starts the tool again for the new view, to which tool->view then points.
    EXPECT_EQ(tool->TakeCalls(), "Drag 3|Release|Deactivate|Activate");  // reactivated with the new view
    EXPECT_EQ(gEditingView, &other);
    EXPECT_EQ(gEdState->currentView, &other);
    EXPECT_EQ(tool->view, &other);
    ASSERT_EQ(owner_.invalidated.size(), 1u);
    ASSERT_EQ(otherOwner.invalidated.size(), 1u);
    // The whole owner of 200 by 100, widened by 11 on each side, as top, left, bottom, right: 100
    // + 11 = 111 and 200 + 11 = 211.
    EXPECT_EQ(otherOwner.invalidated[0], (RRect16{-11, -11, 111, 211}));
    // Again while current: only the panner and the palettes.
    other.Activate(true);
    EXPECT_EQ(tool->TakeCalls(), "");
    // Two activations give two entries, although the second changed neither the view nor the tool.
    EXPECT_EQ(gPannerTargets, (std::vector<EditingViewOwner*>{&otherOwner, &otherOwner}));
    EXPECT_EQ(gPaintSyncs, 2);
    other.Activate(false);
    EXPECT_EQ(tool->TakeCalls(), "Deactivate");
    EXPECT_EQ(gPannerTargets.back(), nullptr);
    view_.Activate(false);  // not current: nothing
    EXPECT_EQ(tool->TakeCalls(), "");
    // The other view is a local that ends with this test. With view_ current again, its
    // destruction is not that of the current view and leaves the tool alone.
    gEditingView = &view_;
    // Both seams are global and would otherwise go on calling the recorders in later tests.
    seam::SetPannerTarget = seam::DefaultSetPannerTarget;
    seam::SyncPaintPalette = seam::DefaultPaletteSync;
}

// ---- SnapPoint ----

class ViewSnapTest : public ViewInputTest {
protected:
    void SetUp() override {
        ViewInputTest::SetUp();
        gEditingView = &view_;
        view_.objects = CompList(&head_);
        box_->SwitchToTool(box_->RowTool(ToolRow::kRectangle));
        // Document (0, 300) at the device's top left, one pixel a point.
        view_.angle = 0;
        view_.originX = 0.0f;
        // The origin is the document point at the top left, and y runs down on the device but up
        // in the document. At scale 1, device y is 300 minus document y.
        view_.originY = 300.0f;
        view_.snapToGrid = 1;
        view_.gridSpacing = 36.0;
    }
    // Runs SnapPoint and returns the document point it leaves on the current tool. The device
    // coordinates go in by address, so they are compared with copies afterwards.
    FloatPoint Snapped(std::int32_t x, std::int32_t y) {
        const std::int32_t x0 = x, y0 = y;
        view_.SnapPoint(&x, &y);
        EXPECT_EQ(x, x0);  // the device point stays
        EXPECT_EQ(y, y0);
        return box_->CurrentTool()->documentPoint;
    }
    GraphComp* head_ = nullptr;
};

// The distance is measured in device pixels, for x and y apart, and must be under 5. Device y 232
// is document 300 - 232 = 68, 4 from the grid line at 72, and snaps; 233 is 67, 5 away, and stays.
TEST_F(ViewSnapTest, TheGridTakesEachAxisOnlyWithinFivePixels) {
    struct Case {
        std::int32_t x, y;
        float wantX, wantY;
    };
    // The grid point (36, 72) sits at device (36, 228).
    const Case cases[] = {
        {40, 232, 36, 72},  // 4 pixels off on both axes
        {41, 233, 41, 67},  // 5 off on both: neither snaps
        {40, 233, 36, 67},  // only x within reach
        {31, 224, 31, 72},  // 5 before on x, 4 before on y
        {32, 224, 36, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const FloatPoint p = Snapped(c.x, c.y);
        EXPECT_FLOAT_EQ(p.x, c.wantX);
        EXPECT_FLOAT_EQ(p.y, c.wantY);
    }
    // Without snapping the pointer's own point.
    view_.snapToGrid = 0;
    const FloatPoint p = Snapped(40, 232);
    EXPECT_FLOAT_EQ(p.x, 40.0f);
    EXPECT_FLOAT_EQ(p.y, 68.0f);
}

TEST_F(ViewSnapTest, ASpacingOfZeroSnapsToWholePoints) {
    view_.gridSpacing = 0.0;
    // At ten pixels a point, whole points lie far enough apart for a pointer to fall between them
    // out of reach.
    view_.xScale = 10.0;
    view_.yScale = 10.0;
    view_.originY = 30.0f;
    // Device x 32 is 3.2 points, 2 pixels from 3; 35 is 5 pixels from 4.
    FloatPoint p = Snapped(32, 100);
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    // Device y 100 is 10 points below the origin's 30, which is 20 exactly, so this axis has
    // nothing to correct.
    EXPECT_FLOAT_EQ(p.y, 20.0f);
    p = Snapped(35, 100);
    // 3.5 lies 5 pixels from both 3 and 4, just out of reach of either.
    EXPECT_FLOAT_EQ(p.x, 3.5f);
}

TEST_F(ViewSnapTest, ANodeHitWinsOverTheGridTopmostFirst) {
    view_.snapToNode = 1;
    HitComp below(0x8);
    HitComp top(0x8);
    HitComp notPath(0x8, 0x20);
    below.hit.x = 1.0f;
    top.hit.x = 100.5f;
    top.hit.y = 200.25f;
    view_.objects.Append(&below);
    view_.objects.Append(&top);
    view_.objects.Append(&notPath);
    FloatPoint p = Snapped(40, 232);
    // The hit's own point is taken, on both axes; the grid alone would have given (36, 72) here.
    EXPECT_FLOAT_EQ(p.x, 100.5f);
    EXPECT_FLOAT_EQ(p.y, 200.25f);
    // The last in the list and so the first in line, yet passed over without a hit test, although
    // it has the same flags as the two others.
    EXPECT_TRUE(notPath.modes.empty());
    // The search runs from the end of the list and stops at the first hit, so the object
    // underneath is not asked.
    EXPECT_TRUE(below.modes.empty());
    ASSERT_EQ(top.modes.size(), 1u);
    EXPECT_EQ(top.modes[0], 0x18u);
    // No node hit: the grid.
    top.flags = 0;
    below.flags = 0;
    p = Snapped(40, 232);
    EXPECT_FLOAT_EQ(p.x, 36.0f);
}

TEST_F(ViewSnapTest, ATurnedViewSnapsInItsOwnFrame) {
    view_.angle = 5460;  // 30 degrees
    const SinCos sc = LookupSinCos(view_.angle);
    // Turns a document point by the view's angle into the upright axes of the screen, where the
    // grid lines of a turned view run. A snapped point has round values only in this frame.
    const auto frame = [&](FloatPoint d) {
        return FloatPoint{static_cast<float>(d.x * sc.cos - d.y * sc.sin),
                          static_cast<float>(d.x * sc.sin + d.y * sc.cos)};
    };
    // The frame's grid point (72, 216) is at device (72, 84).
    FloatPoint f = frame(Snapped(75, 87));
    EXPECT_NEAR(f.x, 72.0, 1e-3);
    EXPECT_NEAR(f.y, 216.0, 1e-3);
    // 6 pixels off on x: only y snaps.
    const FloatPoint unsnapped = frame(DeviceToDocument(view_, DevicePoint16{78, 87}));
    f = frame(Snapped(78, 87));
    // The axis that does not snap must keep what the plain mapping gives. The tolerance covers the
    // float rounding of turning there and back.
    EXPECT_NEAR(f.x, unsnapped.x, 1e-3);
    EXPECT_NEAR(f.y, 216.0, 1e-3);
}

// ---- Keys ----

class ViewKeyTest : public ViewInputTest {
protected:
    void SetUp() override {
        ViewInputTest::SetUp();
        gEditingView = &view_;
        view_.ResetState(0);
        box_->SelectTool(13, false);  // Rectangle and Ellipse
    }
    void TearDown() override {
        // Esc during a busy period sets this global, and left set it would carry over into the
        // next test.
        gUserBreak = 0;
        ViewInputTest::TearDown();
    }
};

TEST_F(ViewKeyTest, LettersAndModifiersSelectToolGroups) {
    struct Case {
        std::int32_t key;
        std::vector<int> held;
        std::int16_t pageMode;
        int handled;
        std::int32_t group;  // the current group afterwards
    };
    // Each case starts from group 13, so 13 in the last column means that no group was chosen,
    // whether or not the key was handled. The page mode decides some letters: 'm' selects group 3
    // in mode 0 but nothing in mode 1, and 'a' selects group 11 in mode 1 but nothing in mode 0.
    // 'c' is handled only while a key such as Left is down.
    const Case cases[] = {
        {'s', {}, 0, 1, 0},
        {'S', {VK_SHIFT}, 0, 1, 13},  // handled, nothing done
        {'n', {}, 0, 1, 1},
        {'q', {}, 0, 1, 2},
        {'X', {}, 0, 1, 2},
        {'m', {}, 0, 1, 3},
        {'m', {}, 1, 1, 13},  // not on a stroke page's terms
        {'a', {}, 1, 1, 11},
        {'a', {}, 0, 1, 13},
        {'z', {}, 0, 1, 4},
        {'h', {}, 0, 1, 5},
        {'l', {}, 0, 1, 7},
        {'w', {}, 0, 1, 8},
        {'d', {}, 0, 1, 9},
        {'b', {}, 0, 1, 10},
        {'p', {}, 0, 1, 12},
        {'t', {}, 0, 1, 14},
        {'g', {}, 0, 1, 15},
        {'T', {VK_MENU}, 0, 1, 13},
        {'[', {}, 0, 1, 13},
        {']', {VK_CONTROL}, 0, 1, 13},
        {'c', {}, 0, 0, 13},  // no command: the physical keys decide
        {'\\', {}, 0, 0, 13},
        {'c', {VK_LEFT}, 0, 1, 13},
        {TEditingView::kSpecialKey + VK_HOME, {VK_HOME}, 0, 1, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " page mode " << c.pageMode);
        box_->SelectTool(13, false);
        view_.pageMode = c.pageMode;
        // The keys must stay down through KeyDown and come up before the next case; the vector
        // ends with the loop pass and releases them.
        std::vector<std::unique_ptr<HeldKey>> held;
        for (int k : c.held) held.push_back(std::make_unique<HeldKey>(k));
        EXPECT_EQ(view_.KeyDown(c.key), c.handled);
        EXPECT_EQ(box_->CurrentGroup(), c.group);
    }
}

TEST_F(ViewKeyTest, TheToolTakesKeysFirstAndOnlyEscReachesABusyEditor) {
    RecordingTool* tool = Current();
    tool->takesKeys = {'s'};
    tool->TakeCalls();
    EXPECT_EQ(view_.KeyDown('s'), 1);
    // The log gives the key in hexadecimal, and 's' is 73. As the tool took it, the view did not
    // go on to select group 0, where 's' leads otherwise.
    EXPECT_EQ(tool->TakeCalls(), "Key 73");
    EXPECT_EQ(box_->CurrentGroup(), 13);

    edState_->busy = 1;
    EXPECT_EQ(view_.KeyDown('n'), 0);
    EXPECT_EQ(gUserBreak, 0);
    // Esc also returns 0 while busy and does not reach the tool; its one effect is the break flag,
    // which 'n' left at 0.
    EXPECT_EQ(view_.KeyDown(TEditingView::kSpecialKey + VK_ESCAPE), 0);
    EXPECT_EQ(gUserBreak, 1);
    EXPECT_EQ(tool->TakeCalls(), "");
    EXPECT_EQ(box_->CurrentGroup(), 13);
    edState_->busy = 0;
}

TEST_F(ViewKeyTest, CtrlASelectsAllAndCtrlShiftAInverts) {
    GraphComp* head = nullptr;
    view_.objects = CompList(&head);
    HitComp first(0);
    HitComp second(0);
    view_.objects.Append(&first);
    view_.objects.Append(&second);
    {
        HeldKey ctrl(VK_CONTROL);
        EXPECT_EQ(view_.KeyDown('a'), 1);
    }
    EXPECT_TRUE(first.IsSelected());
    EXPECT_TRUE(second.IsSelected());
    // With one object selected and one not, an inversion can be told from selecting or clearing
    // both.
    second.Select(false);
    {
        HeldKey ctrl(VK_CONTROL);
        HeldKey shift(VK_SHIFT);
        Current()->TakeCalls();
        EXPECT_EQ(view_.KeyDown('A'), 1);
        // The tool is offered the key first, 'A' being 41 in hexadecimal, and declines it. The
        // inversion then runs between a Deactivate and an Activate of the tool.
        EXPECT_EQ(Current()->TakeCalls(), "Key 41|Deactivate|Activate");
    }
    EXPECT_FALSE(first.IsSelected());
    EXPECT_TRUE(second.IsSelected());
    // The list refers to head and to two objects on this test's stack, so the view must let go of
    // it before they end.
    view_.objects = CompList();
}

}  // namespace
