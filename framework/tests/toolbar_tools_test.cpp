// The program-wide tool: selecting through the target's question, names,
// the tool keys, the application's start and menu set-up, and the toolbar
// windows of View 10000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/documents/menus.h"
#include "framework/tests/docking_testing.h"
#include "framework/tests/toolbar_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/docking.h"

namespace toolbar_tools_tests {

using toolbar_testing::REntry;
using toolbar_testing::RToolbarBed;
using toolbar_testing::TbarSource;
using toolbar_testing::Tools;

// A target that records the tool changes it is asked about (and what
// CurrentTool answers meanwhile), the menu commands it gets and the menu
// set-ups it takes part in.
class RToolTarget final : public RView {
public:
    // The question is logged before the raise or the answer, so a refused or failed change leaves
    // its entry too. Selecting 3 from no tool logs "0>3 now 3": CurrentTool already gives the new
    // tool here, although the change can still be turned down.
    bool ProcessToolChange(std::int16_t previous, std::int16_t next) override {
        asked.push_back(std::to_string(previous) + ">" + std::to_string(next) + " now " + std::to_string(CurrentTool()));
        // kErrSilent is raised with the cancel message, the way a user's cancel arrives; other
        // codes carry message 0.
        if (raises) RaiseError(raise, raise == kErrSilent ? kCancelMessage : 0);
        return answer;
    }
    bool ProcessMenuCommand(std::int32_t number) override {
        menuCommands.push_back(number);
        return true;
    }
    void ProcessSetupMenus() override {
        ++setups;
        // Command 900 belongs to the Fill button of TBAR 100, so this flag decides whether that
        // button is enabled after a menu set-up.
        EnableMenuCommand(900, enables900);
        RView::ProcessSetupMenus();
    }
    std::vector<std::string> asked;
    std::vector<std::int32_t> menuCommands;
    // False makes the target refuse the change. It has no effect while `raises` is set, because
    // the raise leaves the method first.
    bool answer = true;
    bool raises = false;
    std::int16_t raise = 0;
    std::int32_t setups = 0;
    bool enables900 = true;
};

// Two listed toolbars and a recording target in one window. No tool number is in both toolbars, so
// a selection shows in one of them and the other falls back to 0.
class ToolSelection : public testing::Test {
protected:
    // A command of -1 marks a plain tool. Fill has 900 and is therefore a command button, and the
    // entry for tool 6 has command 2 on purpose, the same number as the Brush tool. Hand and Two
    // have key 0, that is, no tool key.
    ToolSelection()
        : bed(TbarSource(100, "Tools", {{1, 'p', -1, "Pen"}, {2, 'b', -1, "Brush"}, {5, 0, -1, "Hand"}, {4, 'k', 900, "Fill"}}) +
              TbarSource(101, "More", {{3, 'e', -1, "Eraser"}, {6, 0, 2, "Two"}}) +
              "resource 'CMNU' 128 { menu_id = 100  title = \"Edit\"  items = [ { text = \"Cut\"  command = 103 } ] }") {
        first = bed.Add(100);
        second = bed.Add(101, {30, 0, 51, 300});
        target = new RToolTarget;
        bed.bed.window->AddSubview(target);
        bed.bed.application.SetTarget(target);
    }
    // This body runs before the members are destroyed, so the application lets go of the target
    // while the window that holds it still exists.
    ~ToolSelection() override { bed.bed.application.SetTarget(nullptr); }

    RToolbarBed bed;
    TToolbarView* first = nullptr;
    TToolbarView* second = nullptr;
    RToolTarget* target = nullptr;
};

TEST_F(ToolSelection, EveryListedToolbarShowsTheToolOrNothingAndTheTargetIsAskedFirst) {
    EXPECT_EQ(CurrentTool(), 0);
    SelectTool(3, true);
    EXPECT_EQ(CurrentTool(), 3);
    // The first toolbar has no button for tool 3, so it shows none, while the program-wide tool is
    // 3.
    EXPECT_EQ(first->GetCurrentTool(), 0);
    EXPECT_EQ(second->GetCurrentTool(), 3);
    // While it is asked, the target sees the new tool as the current one.
    EXPECT_EQ(target->asked, (std::vector<std::string>{"0>3 now 3"}));
    SelectTool(1, true);
    EXPECT_EQ(first->GetCurrentTool(), 1);
    EXPECT_EQ(second->GetCurrentTool(), 0);
    // A toolbar that holds a number only as a command shows nothing.
    SelectTool(2, true);
    EXPECT_EQ(first->GetCurrentTool(), 2);
    EXPECT_EQ(second->GetCurrentTool(), 0);
}

TEST_F(ToolSelection, ToolZeroAsksNobodyAndARefusalOrACancelKeepsTheTool) {
    SelectTool(1, false);
    // Selecting tool 1 was itself a question to the target; its entry must go before the check
    // that tool 0 asks nothing.
    target->asked.clear();
    SelectTool(0, false);
    EXPECT_TRUE(target->asked.empty());
    EXPECT_EQ(CurrentTool(), 0);
    SelectTool(1, false);
    target->answer = false;
    SelectTool(2, false);
    EXPECT_EQ(CurrentTool(), 1);
    target->answer = true;
    target->raises = true;
    target->raise = kErrSilent;
    // SelectTool takes a silent failure as a refusal and does not pass it on, so its caller sees a
    // normal return and has to look at CurrentTool to learn the outcome.
    EXPECT_EQ(RaisedBy([] { SelectTool(2, false); }), kNothingRaised);
    EXPECT_EQ(CurrentTool(), 1);
    // Any other failure goes on, and the override is gone.
    target->raise = kErrNoMemory;
    EXPECT_EQ(RaisedBy([] { SelectTool(2, false); }), kErrNoMemory);
    EXPECT_EQ(CurrentTool(), 1);
}

TEST_F(ToolSelection, EnablingAndStatesReachTheToolbarsThatHoldTheTool) {
    SetToolEnabled(3, false);
    EXPECT_EQ(second->Sections()[0][0].enabled, 0);
    EXPECT_EQ(first->Sections()[0][0].enabled, 1);
    SetToolState(1, true, true);
    EXPECT_EQ(first->Sections()[0][0].state, 1);
    // Beginning an update clears the states set before it, so a state that should last must be set
    // again during the update.
    BeginToolEnableUpdate();
    EXPECT_EQ(first->Sections()[0][0].state, 0);
    EndToolEnableUpdate();
    std::int16_t tool = 0;
    std::int32_t command = 0;
    // A disabled button's key finds nothing. Tool 3 has to be enabled again before 'e' leads to
    // it.
    EXPECT_FALSE(FindToolByKey('e', tool, command));
    SetToolEnabled(3, true);
    EXPECT_TRUE(FindToolByKey('e', tool, command));
    EXPECT_EQ(tool, 3);
    EXPECT_FALSE(IsCommandCode(-1));
    EXPECT_FALSE(IsCommandCode(-2));
    EXPECT_TRUE(IsCommandCode(900));
}

// Comparing stops at the first colon or at the end of the shorter name. "Draw:1" and "Drawing"
// share "Draw" and then meet the colon, so they agree; "Ab:c" and "Ax" differ at the second
// letter, before the colon. Case counts, and an empty name agrees with "Anything".
TEST(ToolbarNames, AgreeUpToAColonOrTheEndOfEither) {
    struct Case {
        const char* a;
        const char* b;
        bool agree;
    };
    const Case cases[] = {
        {"Main", "Main", true},     {"Main:1", "Main:2", true}, {"Main", "Main tools", true},
        {"", "Anything", true},     {"Draw:1", "Drawing", true}, {"Main", "Mail", false},
        {"Ab:c", "Ax", false},      {"Tools", "tools", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameToolbarName(RString63(c.a), RString63(c.b)), c.agree) << c.a << " / " << c.b;
        // The same pair the other way round: the answer must not depend on which name comes first.
        EXPECT_EQ(SameToolbarName(RString63(c.b), RString63(c.a)), c.agree) << c.b << " / " << c.a;
    }
}

// ---- The tool keys -----------------------------------------------------------------------

struct RKey {
    bool down = true;
    std::uint16_t character = 0;
    bool shift = false;
    // Read for presses alone; a release goes through ProcessKeyUp whatever this says.
    bool control = false;  // as a control key
    bool alt = false;
    std::int16_t after = 0;  // the current tool afterwards
};

// Each row starts from tool 1 and checks the current tool after every event. In the second-letter
// row, 'b' gives 2 and 'e' gives 3, yet releasing 'e' returns to 1: the tool remembered is the one
// from before the first press, not the one just left.
TEST_F(ToolSelection, TheToolKeysTable) {
    struct Case {
        const char* what;
        std::uint16_t option;
        std::int16_t spaceTool;
        std::vector<RKey> keys;
    };
    const Case cases[] = {
        {"a held letter spring-loads its tool", 0, 0, {{true, 'b', false, false, false, 2}, {false, 'b', false, false, false, 1}}},
        {"with Shift the switch stays", 0, 0, {{true, 'b', true, false, false, 2}, {false, 'b', true, false, false, 2}}},
        {"capitals fold to lower case", 0, 0, {{true, 'B', false, false, false, 2}, {false, 'B', false, false, false, 1}}},
        {"a control key's release ends nothing", 0, 0,
         {{true, 'b', false, false, false, 2}, {false, 9, false, false, false, 2}, {false, 'b', false, false, false, 1}}},
        {"a second letter returns to the first tool used", 0, 0,
         {{true, 'b', false, false, false, 2}, {true, 'e', false, false, false, 3}, {false, 'e', false, false, false, 1}}},
        {"Alt keys are not tool keys", 0, 0, {{true, 'b', false, false, true, 1}}},
        {"option 2: every switch is permanent and the space bar toggles", 2, 0,
         {{true, 'b', false, false, false, 2}, {false, 'b', false, false, false, 2}, {true, ' ', false, false, false, 0},
          {false, ' ', false, false, false, 0}, {true, ' ', false, false, false, 2}}},
        {"the space tool while the space bar is held", 0, 5,
         {{true, ' ', false, true, false, 5}, {false, ' ', false, false, false, 1}}},
        {"the space tool with Shift stays", 0, 5, {{true, ' ', true, true, false, 5}, {false, ' ', false, false, false, 5}}},
    };
    for (const Case& c : cases) {
        // A new behavior for each row, so that a key still held or a tool remembered at the end of
        // one row, as in those that end without a release, cannot reach the next.
        auto* keys = new TToolKeyBehavior;
        bed.bed.application.AddBehavior(keys);
        LookAndFeel().optionBits = c.option;
        SetSpaceTool(c.spaceTool);
        // Comes after the options and the space tool are set and before the first key, so 1 is the
        // tool a spring-loaded switch goes back to.
        SelectTool(1, false);
        int step = 0;
        for (const RKey& k : c.keys) {
            REvent event;
            event.kind = k.down ? REventKind::kKeyDown : REventKind::kKeyUp;
            event.character = k.character;
            event.shiftKey = k.shift;
            event.altKey = k.alt;
            if (!k.down)
                keys->ProcessKeyUp(event);
            else if (k.control)
                keys->ProcessControlKey(event);
            else
                keys->ProcessKeyDown(event);
            EXPECT_EQ(CurrentTool(), k.after) << c.what << ", step " << step;
            ++step;
        }
        // Taken off the application before the delete, or its chain would keep a pointer to a dead
        // object. The two resets that follow keep this row's option bits and space tool out of the
        // next row.
        bed.bed.application.RemoveBehavior(keys);
        delete keys;
        InitLookAndFeel();
        SetSpaceTool(0);
    }
}

// 'k' is the key of Fill, whose command is 900. The key is taken, the number reaches the target's
// ProcessMenuCommand, and the current tool stays 1 because a command button does not become the
// tool.
TEST_F(ToolSelection, ACommandButtonsKeySendsItsCommandToTheTarget) {
    TToolKeyBehavior keys;
    SelectTool(1, false);
    REvent event;
    event.kind = REventKind::kKeyDown;
    event.character = 'k';
    EXPECT_TRUE(keys.ProcessKeyDown(event));
    EXPECT_EQ(target->menuCommands, (std::vector<std::int32_t>{900}));
    EXPECT_EQ(CurrentTool(), 1);
    // A key code stands in for a missing character.
    event.character = 0;
    event.keyCode = 'b';
    EXPECT_TRUE(keys.ProcessKeyDown(event));
    EXPECT_EQ(CurrentTool(), 2);
}

// ---- The application ---------------------------------------------------------------------

TEST(ToolbarApplication, InitializeMakesTheListAndAttachesTheToolKeysSecond) {
    docking_testing::RDockBed bed;
    RProgramResourceFile resources;
    // The list is made by the application's start.
    ASSERT_TRUE(!gToolbarList || gToolbarList->IsEmpty());
    delete gToolbarList;
    // Cleared so that the check after Initialize can be met only by a list made there.
    gToolbarList = nullptr;
    bed.application.Initialize(RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("VXRE")));
    if (gStartDockWindow) bed.made.push_back(gStartDockWindow);
    EXPECT_NE(gToolbarList, nullptr);
    std::vector<std::string> chain;
    // Walks the chain from its head, so the strings stand in chain order. A behavior that is
    // neither the tool keys nor the tips is recorded as "tab", whatever its class.
    for (RBehavior* b = bed.application.GetBehaviors(); b; b = b->GetNext()) {
        if (dynamic_cast<TToolKeyBehavior*>(b))
            chain.push_back("tool keys");
        else if (dynamic_cast<RToolTipBehavior*>(b))
            chain.push_back("tips");
        else
            chain.push_back("tab");
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"tab", "tool keys", "tips"}));
}

TEST_F(ToolSelection, TheMenuSetUpBracketsTheToolbarsCollection) {
    SetUpMenuBars();
    bed.bed.application.AddMenuFromResource(128);
    first->ClearSections();
    first->LoadTBAR(100, nullptr);
    RPoint16 size{300, 21};
    first->Layout(kToolbarSideHorizontal, size, true);
    // A reference into the toolbar's own sections, the fourth group being Fill. It is taken after
    // the reload and the layout, since clearing the sections removes the groups it could refer to.
    TToolButtonGroup& fill = first->Sections()[0][3];
    // The set-up runs the target's ProcessSetupMenus, whose EnableMenuCommand for 900 also enables
    // the tool button with that command. The second run, with the flag off, shows that the earlier
    // enabling does not carry over.
    bed.bed.application.SetupMenus();
    EXPECT_EQ(fill.enabled, 1);
    // Tool buttons that nobody enables are dimmed by the set-up.
    EXPECT_EQ(first->Sections()[0][0].enabled, 0);
    target->enables900 = false;
    bed.bed.application.SetupMenus();
    EXPECT_EQ(fill.enabled, 0);
    TearDownMenuBars();
}

// ---- Toolbar windows ---------------------------------------------------------------------

constexpr const char* kToolbarWindow = R"(
    resource 'View' 10000 {
        root = RSimpleToolbarWindow {
            identifier = 'TBWN'  size = (23, 23)  kind_code = 48  floating = 1
            subviews = [ TToolbarView { identifier = 'tool'  size = (21, 23) } ]
        }
    }
)";

TEST(ToolbarWindowOpening, OpenToolbarWindowDocksANewToolbarAndDropsSiblingsAndEmptyOnes) {
    docking_testing::RDockBed bed;
    // TBAR 100 gives two tools, as -1 does not count as one. 101 shares the name "Main" up to its
    // colon, and 102 has only negative numbers, which make no buttons.
    RTemporaryResourceFile resources(std::string(kToolbarWindow) + TbarSource(100, "Main", Tools({1, -1, 2})) +
                                     TbarSource(101, "Main:more", Tools({3})) + TbarSource(102, "Empty", Tools({-2, -3})));
    TToolIdList* list = OpenToolbarWindow(100);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->tools, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(list->firstTool, 1);
    // The caller owns the returned list and deletes it; the toolbar and its window stay.
    delete list;
    ASSERT_EQ(ToolbarList().Count(), 1);
    // The toolbar list counts from 1, so At(1) is its first entry. The count asserted just above
    // makes sure there is one.
    auto* toolbar = static_cast<TToolbarView*>(ToolbarList().At(1));
    RWindow* window = toolbar->OwningWindow();
    ASSERT_NE(window, nullptr);
    bed.made.push_back(window);
    EXPECT_STREQ(toolbar->Name().CStr(), "Main");
    EXPECT_TRUE(toolbar->IsVertical());
    // RPoint holds the vertical part first, so this is 47 high and 23 wide, in keeping with a
    // vertical toolbar.
    EXPECT_EQ(toolbar->Size(), (RPoint{47, 23}));
    auto* dockable = dynamic_cast<RDockableWindow*>(window);
    ASSERT_NE(dockable, nullptr);
    EXPECT_EQ(dockable->DockSide(), kDockTop);
    EXPECT_EQ(DockManager().Count(), 1);
    // A sibling by name goes with its window; so does a toolbar without buttons.
    delete OpenToolbarWindow(101);
    delete OpenToolbarWindow(102);
    EXPECT_EQ(ToolbarList().Count(), 1);
    EXPECT_EQ(DockManager().Count(), 1);
    // At the start the list is not kept.
    PreloadToolbar(101);
    EXPECT_EQ(ToolbarList().Count(), 1);
    SetPopupToolbarId(1103);
    EXPECT_EQ(PopupToolbarId(), 1103);
    EXPECT_FALSE(ToolbarsShown());
}

// The test above brings its own View 10000; this one opens the program's. The toolbar is looked up
// by the identifier 'tool' and must also be a TToolbarView, so changing either in the resource
// fails here.
TEST(ToolbarWindowOpening, TheProgramsView10000HoldsAToolbar) {
    docking_testing::RDockBed bed;
    RProgramResourceFile resources;
    auto* window = bed.Open<RSimpleToolbarWindow>(kToolbarWindowViewId);
    ASSERT_NE(window, nullptr);
    EXPECT_NE(dynamic_cast<TToolbarView*>(window->FindViewById(RFourCharCode(FourCharCode("tool")))), nullptr);
}

}  // namespace toolbar_tools_tests
