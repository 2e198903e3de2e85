// The button tracker under a test clock and the tool menu: pressed looks,
// releases over buttons and outside, the held and corner menus, the pop-out
// cycle, command buttons, and the menu's cells, tips and choices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/tests/toolbar_testing.h"
#include "framework/toolbars/tool_tracking.h"

namespace toolbar_tracking_tests {

using toolbar_testing::Middle;
using toolbar_testing::RTestClock;
using toolbar_testing::RToolbarBed;
using toolbar_testing::TbarSource;

// Logs the looks the tracker redraws: "2 pressed", "1 plain".
class RLookLog final : public TToolbarView {
public:
    void DrawButton(std::int16_t tool, TToolButtonGroup&, bool selected, bool, std::int32_t) override {
        log.push_back(std::to_string(tool) + (selected ? " selected" : " plain"));
    }
    std::vector<std::string> log;
};

class RCommandTarget final : public RView {
public:
    bool ProcessMenuCommand(std::int32_t number) override {
        commands.push_back(number);
        if (onCommand) onCommand();
        return true;
    }
    void ProcessSetupMenus() override {
        ++setups;
        RView::ProcessSetupMenus();
    }
    std::vector<std::int32_t> commands;
    std::int32_t setups = 0;
    std::function<void()> onCommand;
};

// Groups at 0-23 Pen (1), 23-46 Brush (2), 46-69 the pop-out Eraser (3) /
// Ruler (4) / Knife (6), 69-92 the command Fill (900).
class ButtonTracking : public testing::Test {
protected:
    ButtonTracking()
        : bed(TbarSource(100, "Tools",
                         {{1, 'p', -1, "Pen"}, {2, 'b', -1, "Brush"}, {-2}, {3, 'e', -1, "Eraser"},
                          {4, 'r', -1, "Ruler"}, {6, 0, -1, "Knife"}, {-3}, {5, 'f', 900, "Fill"}})) {
        RTestClock::now = 1000;
        toolbar = bed.Add<RLookLog>(100);
        bed.bed.application.AddBehavior(new RToolTipBehavior);
        target = new RCommandTarget;
        bed.bed.window->AddSubview(target);
        bed.bed.application.SetTarget(target);
        SelectTool(1, false);
    }
    ~ButtonTracking() override { bed.bed.application.SetTarget(nullptr); }

    TToolButtonGroup& Group(int i) { return toolbar->Sections()[0][static_cast<std::size_t>(i)]; }

    struct RStep {
        RPoint point;
        std::uint32_t ticks = 0;  // after the press
    };
    // Presses at the first step's point, moves through the others and
    // releases at the last, then performs.
    void Click(const std::vector<RStep>& steps) {
        const std::uint32_t start = RTestClock::now;
        TToolButtonTracker tracker(*toolbar, steps.front().point);
        RPoint point = steps.front().point;
        tracker.TrackStep(0, point, point, point, false);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            RTestClock::now = start + steps[i].ticks;
            RPoint current = steps[i].point;
            tracker.TrackStep(i + 1 == steps.size() ? 2 : 1, steps.front().point, point, current, true);
            point = current;
        }
        if (steps.size() == 1) {
            RPoint current = point;
            tracker.TrackStep(2, point, point, current, false);
        }
        tracker.Perform();
        menuShown = tracker.MenuShown();
    }
    std::vector<std::string> MenuPopUps() const {
        std::vector<std::string> lines;
        for (const std::string& line : bed.bed.platform.menus.log)
            if (line.rfind("pop up cells", 0) == 0) lines.push_back(line);
        return lines;
    }

    RTestClock clock;
    RToolbarBed bed;
    RLookLog* toolbar = nullptr;
    RCommandTarget* target = nullptr;
    bool menuShown = false;
};

TEST_F(ButtonTracking, AReleaseOverAnotherEnabledButtonSelectsIt) {
    Click({{Middle(Group(0))}, {Middle(Group(1)), 2}});
    EXPECT_EQ(CurrentTool(), 2);
    // Pen let go, Brush pressed, then the selection's redraw.
    ASSERT_GE(toolbar->log.size(), 2u);
    EXPECT_EQ(toolbar->log[0], "1 plain");
    EXPECT_EQ(toolbar->log[1], "2 selected");
}

TEST_F(ButtonTracking, AReleaseOutsideSelectsNothingAndRestoresTheLooks) {
    Click({{Middle(Group(1))}, {{10, 200}, 2}});
    EXPECT_EQ(CurrentTool(), 1);
    EXPECT_EQ(toolbar->log, (std::vector<std::string>{"1 plain", "2 selected", "2 plain", "1 selected"}));
}

TEST_F(ButtonTracking, ADisabledButtonShowsNoPressedLookAndSelectsNothing) {
    Group(1).enabled = 0;
    Click({{Middle(Group(1))}, {Middle(Group(1)), 2}});
    EXPECT_EQ(CurrentTool(), 1);
    for (const std::string& line : toolbar->log) EXPECT_NE(line, "2 selected");
}

TEST_F(ButtonTracking, HoldingAPopOutButtonMoreThanThirtyTicksOpensItsMenuOnce) {
    const RPoint at{5, 50};
    struct Case {
        std::vector<RStep> steps;
        std::size_t menus;
    };
    const Case cases[] = {
        {{{at}, {at, 15}, {at, 30}, {at, 30}}, 0},
        {{{at}, {at, 31}, {at, 31}}, 1},
        {{{at}, {at, 90}, {at, 95}, {at, 120}, {at, 121}}, 1},
        // The release itself never opens it.
        {{{at}, {at, 60}}, 0},
    };
    for (const Case& c : cases) {
        bed.bed.platform.menus.log.clear();
        Click(c.steps);
        EXPECT_EQ(MenuPopUps().size(), c.menus) << c.steps.size();
        SelectTool(1, false);
    }
    // A single button counts its hold too, but has no menu to show.
    bed.bed.platform.menus.log.clear();
    Click({{Middle(Group(0))}, {Middle(Group(0)), 40}, {Middle(Group(0)), 41}});
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(MenuPopUps().empty());
}

TEST_F(ButtonTracking, APressNearTheCornerOpensTheMenuAtOnceAndNoCycleFollows) {
    // (21 - 19) + (69 - 66) = 5, below 13; (21 - 12) + (69 - 64) = 14 is not.
    Click({{{19, 66}}});
    EXPECT_EQ(MenuPopUps(), (std::vector<std::string>{"pop up cells 3 at 46 21 column"}));
    bed.bed.platform.menus.log.clear();
    Click({{{12, 64}}});
    EXPECT_TRUE(MenuPopUps().empty());
}

TEST_F(ButtonTracking, ClickingThePopOutGroupsCurrentToolStepsThroughItsAlternatives) {
    SelectTool(3, false);
    std::vector<std::int16_t> tools;
    for (int i = 0; i < 3; ++i) {
        Click({{Middle(Group(2))}, {Middle(Group(2)), 2}});
        tools.push_back(CurrentTool());
    }
    EXPECT_EQ(tools, (std::vector<std::int16_t>{4, 6, 3}));
    // A click that selects the group from elsewhere takes its current one.
    SelectTool(1, false);
    Click({{Middle(Group(2))}, {Middle(Group(2)), 2}});
    EXPECT_EQ(CurrentTool(), 3);
}

TEST_F(ButtonTracking, ACommandButtonSendsItsCommandOnceAndTheMenusFollowAtOnce) {
    Click({{Middle(Group(3))}, {Middle(Group(3)), 2}});
    EXPECT_EQ(target->commands, (std::vector<std::int32_t>{900}));
    EXPECT_EQ(target->setups, 1);
    EXPECT_EQ(CurrentTool(), 1);
    EXPECT_FALSE(bed.bed.application.IsEventQueued(kEventCommand, static_cast<std::int32_t>(REventKind::kMenuSetup)));
    // Released elsewhere it sends nothing.
    Click({{Middle(Group(3))}, {{10, 200}, 2}});
    EXPECT_EQ(target->commands.size(), 1u);
}

TEST_F(ButtonTracking, AReleaseOverAButtonOfTheOtherKindDoesNothing) {
    // A tool click let go over the command button: no tool 5, no command.
    toolbar->log.clear();
    Click({{Middle(Group(0))}, {Middle(Group(3)), 2}});
    EXPECT_EQ(CurrentTool(), 1);
    ASSERT_FALSE(toolbar->log.empty());
    EXPECT_EQ(toolbar->log.front(), "1 plain");
    EXPECT_EQ(toolbar->log.back(), "1 selected");
    // A command click let go over a tool button: nothing sent, Pen still shown.
    toolbar->log.clear();
    Click({{Middle(Group(3))}, {Middle(Group(1)), 2}});
    EXPECT_EQ(CurrentTool(), 1);
    EXPECT_EQ(toolbar->log, (std::vector<std::string>{"5 selected", "5 plain", "2 selected", "2 plain", "1 selected"}));
    EXPECT_TRUE(target->commands.empty());
}

// A command that empties the toolbar (as loading its buttons again does)
// leaves the tracker no group to redraw; AddressSanitizer watches.
TEST_F(ButtonTracking, ACommandThatEmptiesTheToolbarLeavesTheTrackerNothingToRedraw) {
    target->onCommand = [this] { toolbar->ClearSections(); };
    toolbar->log.clear();
    Click({{Middle(Group(3))}, {Middle(Group(3)), 2}});
    EXPECT_EQ(target->commands, (std::vector<std::int32_t>{900}));
    EXPECT_TRUE(toolbar->Sections().empty());
    EXPECT_EQ(toolbar->log, std::vector<std::string>{"5 selected"}) << "only the press is drawn";
}

TEST_F(ButtonTracking, TheClickGoesThroughTheApplicationsTrackingLoop) {
    bed.bed.platform.mouseScript = {{34, 10}, {34, 10}};
    bed.bed.platform.buttonScript = {true, true, false};
    REvent event;
    ASSERT_TRUE(bed.bed.window->MouseDown({10, 34}, &event, {}));
    while (bed.bed.application.QueuedCount() > 0) bed.bed.application.ProcessNextCommand();
    EXPECT_EQ(CurrentTool(), 2);
}

// ---- The tool menu -----------------------------------------------------------------------

TEST_F(ButtonTracking, TheMenuIsAColumnForAHorizontalToolbarAndARowForAVerticalOne) {
    bed.bed.platform.toolTipLog.clear();
    bed.bed.platform.menus.popUpChoices = {2};
    toolbar->ShowToolMenu(&Group(2));
    EXPECT_EQ(MenuPopUps(), (std::vector<std::string>{"pop up cells 3 at 46 21 column"}));
    EXPECT_EQ(Group(2).CurrentTool(), 4);
    // The highlighted cell showed its tip right of the pointer; the tip is
    // cancelled afterwards.
    const std::vector<std::string>& tips = bed.bed.platform.toolTipLog;
    ASSERT_GE(tips.size(), 2u);
    EXPECT_EQ(tips[tips.size() - 2], "show 43 -1 Ruler (R)");
    EXPECT_EQ(tips.back(), "hide");
    toolbar->ArrangeForSide(kToolbarSideVertical);
    bed.bed.platform.menus.log.clear();
    bed.bed.platform.menus.popUpChoices = {3};
    toolbar->ShowToolMenu(&Group(2));
    EXPECT_EQ(MenuPopUps(), (std::vector<std::string>{"pop up cells 3 at 23 42 row"}));
    EXPECT_EQ(tips[tips.size() - 2], "show -1 41 Knife");
    EXPECT_EQ(Group(2).CurrentTool(), 6);
    // A single group has no menu.
    bed.bed.platform.menus.log.clear();
    toolbar->ShowToolMenu(&Group(0));
    toolbar->ShowToolMenu(nullptr);
    EXPECT_TRUE(MenuPopUps().empty());
}

TEST_F(ButtonTracking, ChoosingADisabledButtonOrNoneChangesNothing) {
    SetToolEnabled(4, false);
    bed.bed.platform.menus.popUpChoices = {2, 0, 7};
    for (int i = 0; i < 3; ++i) {
        toolbar->ShowToolMenu(&Group(2));
        EXPECT_EQ(Group(2).CurrentTool(), 3) << i;
    }
}

TEST_F(ButtonTracking, AMenuCellWithoutItsButtonRaisesMinusFive) {
    RToolMenuView single(23, 21, 1, true, &Group(0));
    RToolMenuView none(23, 21, 1, true, nullptr);
    RToolMenuView popOut(23, 21, 3, true, &Group(2));
    RTestPort port;
    EXPECT_EQ(RaisedBy([&] { single.DrawMenuItem(port, {0, 0, 21, 23}, 1, false); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { none.DrawMenuItem(port, {0, 0, 21, 23}, 1, false); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { popOut.DrawMenuItem(port, {0, 0, 21, 23}, 4, false); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { popOut.DrawMenuItem(port, {0, 0, 21, 23}, 3, true); }), kNothingRaised);
    // The same icon highlighted again shows no second tip.
    bed.bed.platform.toolTipLog.clear();
    popOut.DrawMenuItem(port, {0, 0, 21, 23}, 3, true);
    EXPECT_TRUE(bed.bed.platform.toolTipLog.empty());
}

}  // namespace toolbar_tracking_tests
