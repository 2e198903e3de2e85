// The control base: its View fields, the accelerator from its title, the
// hilite commands, the click tracker's hilite and commands, flashing, the
// margins rules, the frame drawer, the help control and its registration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/object.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/control.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace control_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

// The first control sets the fields that the reading test checks, among them a text style 999 that
// this source does not define. The second is a plain RControl whose identifier 'help' is all that
// marks it as the help control.
const char* const kControlSource = R"(
    resource 'View' 700 {
        root = RView {
            size = (100, 100)
            subviews = [
                RControl {
                    identifier = 'ctl1'  size = (20, 60)  command = 77  hilited = 1  dimmed = 1  margins_fixed = 0
                    margins = (1, 2, 3, 4)  text_style = 999  reserved = 5
                    subviews = [ RView { identifier = 'kid '  size = (5, 5) } ]
                },
                RControl { identifier = 'help'  size = (20, 20) },
            ]
        }
    }
)";

class ControlReading : public ::testing::Test {
protected:
    // The reading test switches help off in the shared look-and-feel settings, so they are put
    // back here even when one of its assertions returns early.
    void TearDown() override { InitLookAndFeel(); }
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file{kControlSource};
};

TEST_F(ControlReading, TheFieldsTheDimmedFlagAfterTheTreeAndAMissingTextStyle) {
    RegisterDrawerClasses();
    // Set before the tree is loaded, because the help control is expected to be hidden right after
    // the load with no further call.
    LookAndFeel().helpAvailable = 0;
    RView* root = GetViewLoader().NewView(nullptr, nullptr, 700, {}, true);
    ASSERT_NE(root, nullptr);
    auto* control = dynamic_cast<RControl*>(root->FindViewById(RFourCharCode(FourCharCode("ctl1"))));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->TypeCode(), kControlTypeCode);
    EXPECT_EQ(control->GetCommandNumber(), 77);
    EXPECT_TRUE(control->IsHilited());
    ASSERT_NE(control->Drawers(), nullptr);
    // hilited = 1 in the resource has to give the drawer as well as the flag, since it is the
    // drawer that shows the hilite.
    EXPECT_TRUE(control->Drawers()->Holds(gHiliteDrawer));
    // The dimmed flag is applied after the tree is read, down to the subviews.
    EXPECT_TRUE(control->IsDimmed());
    // 'kid ' is the one subview the resource gives this control and it is found at index 1, so
    // subviews count from one.
    EXPECT_TRUE(control->SubviewAt(1)->IsDimmed());
    // Margins that are not fixed are still read from the resource; it is the later setters that
    // leave them alone.
    EXPECT_FALSE(control->MarginsFixed());
    EXPECT_EQ(control->Margins(), (RRect{1, 2, 3, 4}));
    // An unknown style does not fail the read: the control ends up with a text size of 12.
    EXPECT_EQ(control->TextStyle().Size(), 12);
    EXPECT_EQ(control->ReservedFlag(), 5);
    // Without help the help control hides itself.
    EXPECT_FALSE(root->FindViewById(RFourCharCode(FourCharCode("help")))->Shown());
    // The tree was loaded without a parent, so the test has to delete it itself.
    delete root;
}

TEST_F(ControlReading, TheControlUnitRegistersItsSignature) {
    RegisterControlUnit();
    // dynamic_cast of a null pointer is null, so a missing object would fail the check below
    // instead of crashing.
    std::unique_ptr<RObject> object(NewObjectBySignature(kControlTypeCode));
    EXPECT_NE(dynamic_cast<RControl*>(object.get()), nullptr);
}

TEST(ControlTitles, TheFirstAmpersandGivesAnUpperCaseAccelerator) {
    struct Case {
        const char* title;
        std::uint16_t accelerator;
    };
    // "A&b&c" takes the character after the first mark and gives 'B'; the second mark plays no
    // part. "End&" has nothing after its mark and gives 0, the same answer as a title without a
    // mark. The digit in "&5 pt" comes through unchanged.
    const Case cases[] = {{"&Open", 'O'}, {"&open", 'O'}, {"Save &as", 'A'}, {"End&", 0},
                          {"A&b&c", 'B'}, {"", 0},         {"&5 pt", '5'},   {"No mark", 0}};
    for (const Case& c : cases) {
        // A new control for each title, so that no accelerator is left over from the title before.
        RControl control;
        control.TakeAcceleratorFrom(RString63(c.title));
        EXPECT_EQ(control.Accelerator(), c.accelerator) << c.title;
    }
}

// ---- Commands, accelerators, the tracker -----------------------------------------------------

class ControlInput : public ::testing::Test {
protected:
    // The log is hooked up first, so that the views can write to it from the start. Rectangles run
    // top, left, bottom, right: the control is 20 high and 60 wide, and as the parent starts at
    // the window's origin its corner is at {10, 10} of the window.
    void SetUp() override {
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {0, 0, 200, 300});
        control = new RControl;
        control->SetIdentifier(RFourCharCode(FourCharCode("ctrl")));
        parent->AddSubview(control);
        control->MoveResize({10, 10, 30, 70}, false);
        bed.window->Show();
    }
    // The log pointer is global and points into this fixture, so it must not outlive the test.
    void TearDown() override { window_testing::gLog = nullptr; }
    // A click at (5, 5) of the control, the mouse then at each point of the
    // window, released after the last.
    void Click(std::vector<RPoint16> path) {
        // Each mouse position goes with one answer that the button is down, and a final false ends
        // the tracking: a path of one point gives the buttons {true, false}.
        bed.platform.mouseScript.assign(path.begin(), path.end());
        bed.platform.buttonScript.assign(path.size(), true);
        bed.platform.buttonScript.push_back(false);
        REvent event;
        event.where = {15, 15};
        // The press only queues the tracking; the loop below performs it and whatever is queued in
        // turn. A failing ASSERT leaves Click alone, not the test that called it.
        ASSERT_TRUE(bed.window->MouseDown({15, 15}, &event, {}));
        while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
    }
    // The port's inverts: each is one change of the drawn hilite.
    std::vector<std::string> Inverts() const {
        std::vector<std::string> lines;
        // rfind with start position 0 can match only at the front, which makes this a prefix test.
        for (const std::string& line : bed.Native()->port.log)
            if (line.rfind("InvertArea", 0) == 0) lines.push_back(line);
        return lines;
    }
    // The control is a plain RControl and does not log, so these are the commands that reached its
    // parent, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            if (line.rfind("command", 0) == 0) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> log;
    RWindowBed bed;
    RLoggingView* parent = nullptr;
    RControl* control = nullptr;
};

TEST_F(ControlInput, HiliteCommandsSetClearAndToggleAndASecondSetChangesNothing) {
    control->DispatchCommand(kCommandHiliteOn, nullptr, nullptr);
    EXPECT_TRUE(control->IsHilited());
    ASSERT_NE(control->Drawers(), nullptr);
    const std::int32_t entries = control->Drawers()->Count();
    control->SetHilite(true, true);
    EXPECT_EQ(control->Drawers()->Count(), entries);
    control->DispatchCommand(kCommandHiliteToggle, nullptr, nullptr);
    EXPECT_FALSE(control->IsHilited());
    // The list goes with its last drawer, so the answer is null and not an empty list.
    EXPECT_EQ(control->Drawers(), nullptr);
    // From off, the toggle sets the hilite again, so the off command after it has something to
    // clear.
    control->DispatchCommand(kCommandHiliteToggle, nullptr, nullptr);
    control->DispatchCommand(kCommandHiliteOff, nullptr, nullptr);
    EXPECT_FALSE(control->IsHilited());
    // The hilite is drawn by inverting the content rectangle.
    bed.Native()->port.log.clear();
    // In the 20 by 60 control these margins leave a rectangle from 2, 3 to 20 - 4 = 16, 60 - 5 =
    // 55, the one the invert must name.
    control->SetMargins({2, 3, 4, 5}, false);
    control->SetHilite(true, true);
    EXPECT_EQ(Inverts(), (std::vector<std::string>{"InvertArea 2 3 16 55"}));
    // None of the three reaches the parent.
    EXPECT_TRUE(Commands().empty());
}

// The command number decides how a release inside leaves the hilite: 1 ends with it off, 4 flips
// it, and 12 ends with it on whether or not it was on before. In each of these cases the parent
// hears the number once.
TEST_F(ControlInput, TheTrackerTable) {
    struct Case {
        std::int32_t number;
        bool before;
        std::vector<RPoint16> path;
        bool after;
        std::vector<std::string> commands;
    };
    // {30, 20} lies within the control's {10, 10, 30, 70}, while {200, 150} is beyond it in both
    // directions.
    const std::vector<RPoint16> inside{{30, 20}};
    const std::vector<RPoint16> outside{{200, 150}};
    const Case cases[] = {
        {1, false, inside, false, {"command prnt 1 from ctrl"}},
        {4, false, inside, true, {"command prnt 4 from ctrl"}},
        {4, true, inside, false, {"command prnt 4 from ctrl"}},
        {12, false, inside, true, {"command prnt 12 from ctrl"}},
        {12, true, inside, true, {"command prnt 12 from ctrl"}},
        // A release outside sends nothing and leaves the hilite as it was.
        {1, false, outside, false, {}},
        {4, true, outside, true, {}},
    };
    for (const Case& c : cases) {
        control->SetCommandNumber(c.number);
        // The rows share one control, so the starting hilite is set anew each time, before the log
        // is cleared for the click.
        control->SetHilite(c.before, false);
        log.clear();
        Click(c.path);
        EXPECT_EQ(control->IsHilited(), c.after) << c.number << (c.before ? " on" : " off");
        EXPECT_EQ(Commands(), c.commands) << c.number << (c.before ? " on" : " off");
    }
}

TEST_F(ControlInput, TheHiliteFollowsThePointerOutAndBackIn) {
    control->SetCommandNumber(1);
    bed.platform.mouseScript = {{30, 20}, {200, 150}, {30, 20}};
    bed.platform.buttonScript = {true, true, true, false};
    REvent event;
    ASSERT_TRUE(bed.window->MouseDown({15, 15}, &event, {}));
    // Click is not used here because the port's log has to be emptied between the press and the
    // tracking, so that the inverts counted are those of the tracking alone.
    bed.Native()->port.log.clear();
    while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
    // On at the click, off outside, on again inside, off at the release: four inverts.
    EXPECT_EQ(Inverts().size(), 4u);
    EXPECT_FALSE(control->IsHilited());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command prnt 1 from ctrl"}));
}

TEST_F(ControlInput, ARightClickNeitherTracksNorOpensAMenu) {
    REvent event;
    event.rightButton = true;
    // The window still answers that it took the press; what must be missing is a queued tracker.
    EXPECT_TRUE(bed.window->MouseDown({15, 15}, &event, {}));
    EXPECT_EQ(bed.application.QueuedCount(), 0);
}

TEST_F(ControlInput, TheAcceleratorOfAnEnabledControlOnly) {
    control->TakeAcceleratorFrom(RString63("&Go"));
    control->SetCommandNumber(9);
    // No queue is run here: the commands have reached the parent by the time TryAccelerator
    // returns.
    EXPECT_TRUE(bed.window->TryAccelerator('G'));
    // Its command first, then it becomes the target (which it announces).
    EXPECT_EQ(Commands(), (std::vector<std::string>{"command prnt 9 from ctrl", "command prnt 37 from ctrl",
                                                    "command prnt 26 from ctrl"}));
    EXPECT_EQ(bed.application.GetTarget(), control);
    log.clear();
    control->SetDimmed(true, false, false);
    EXPECT_FALSE(bed.window->TryAccelerator('G'));
    EXPECT_TRUE(Commands().empty());
    // 0 is what a title without a mark gives, so as a typed character it must never count as a
    // match.
    EXPECT_FALSE(bed.window->TryAccelerator(0));
}

TEST_F(ControlInput, FlashLastsEightTicks) {
    // In place before Flash, whose wait reads these ticks; Reads() then tells how often it looked.
    RSteppingTicks ticks;
    control->Flash();
    EXPECT_FALSE(control->IsHilited());
    // The start, nine reads until more than 8 ticks have passed.
    EXPECT_GE(ticks.Reads(), 10u);
    // One invert puts the hilite on and the second takes it off, so the picture ends as it began.
    EXPECT_EQ(Inverts().size(), 2u);
}

TEST_F(ControlInput, MarginsFixedOrNotAndTheContentRectangle) {
    control->SetMargins({1, 2, 3, 4}, false);
    RRect content;
    control->ContentRect(content);
    // The far edges come from the size: 20 - 3 = 17 and 60 - 4 = 56. Hits count up to and
    // including them, while {0, 2} is in the control's frame but above its content and misses.
    EXPECT_EQ(content, (RRect{1, 2, 17, 56}));
    EXPECT_TRUE(control->HitTestPoint({1, 2}));
    EXPECT_TRUE(control->HitTestPoint({17, 56}));
    EXPECT_FALSE(control->HitTestPoint({0, 2}));
    // The offset is added to the margins on both sides, so {1, 2, 3, 4} becomes {2, 3, 4, 5} and
    // the content shrinks by 2 each way.
    control->OffsetMargins({1, 1}, false);
    EXPECT_EQ(control->Margins(), (RRect{2, 3, 4, 5}));
    // Not fixed: the setters change nothing, and a new frame keeps the content's size.
    control->SetMarginsFixed(false);
    control->SetMargins({0, 0, 0, 0}, false);
    control->OffsetMargins({5, 5}, false);
    EXPECT_EQ(control->Margins(), (RRect{2, 3, 4, 5}));
    // The new frame is 40 by 90, but the content must stay 14 by 52, as the old 20 by 60 and the
    // margins left it; the margins take up the difference.
    RRect frame{10, 10, 50, 100};
    control->SetSizeDeterminer(0, kSizeFollowsFrame);
    control->SetSizeDeterminer(1, kSizeFollowsFrame);
    control->RecalcFrame(frame);
    control->MoveResize(frame, false);
    control->ContentRect(content);
    EXPECT_EQ(content.Size(), (RPoint{20 - 2 - 4, 60 - 3 - 5}));
}

TEST_F(ControlInput, TheFrameDrawerIsAddedOnceAndTheTargetRule) {
    control->EnsureFrameDrawer();
    control->EnsureFrameDrawer();
    ASSERT_NE(control->Drawers(), nullptr);
    std::int32_t frames = 0;
    for (const RDrawerList::Entry& entry : control->Drawers()->Entries())
        if (entry.drawer->TypeCode() == FourCharCode("fram")) {
            ++frames;
            EXPECT_EQ(entry.phase, kFrameDrawerPhase);
        }
    EXPECT_EQ(frames, 1);
    // Wanting the focus is not enough by itself; the look-and-feel setting has to allow controls
    // as targets too.
    control->SetWantsFocus(true);
    EXPECT_FALSE(control->CanBeTarget());
    LookAndFeel().anyControlTakesTarget = 1;
    EXPECT_TRUE(control->CanBeTarget());
    // This fixture's TearDown leaves the look-and-feel settings alone, so the test restores them
    // itself.
    InitLookAndFeel();
}

}  // namespace control_tests
