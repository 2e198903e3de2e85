// Tab views read from View and TABS resources: the strip and the tabs, the
// widths of the tabs, selecting tabs with their pages, the keyboard tabs, the
// scroll arrows, hover selection, the show-and-hide variant, and the frame
// the border-gray drawer leaves for a tab view's host.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/seams.h"
#include "core/tests/support/failure_testing.h"
#include "framework/documents/tabs_view.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/support/test_platform.h"
#include "framework/tests/tabs_testing.h"
#include "framework/tests/window_testing.h"
#include "framework/views/drawers.h"
#include "framework/views/scroll_view.h"
#include "framework/views/view_loader.h"
#include "framework/windows/window.h"

namespace tabs_test {

using tabs_testing::CompileWithTabResources;
using tabs_testing::PutResource;
using tabs_testing::RTabResources;

// The commands that reach the view above a tab view, by number.
std::vector<std::int32_t> gCommands;

// The view above the tab view and its host: records the commands it gets.
class TTabTestLog final : public RView {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        gCommands.push_back(number);
        RView::ProcessCommand(number, source, data);
    }
};
// Tab views as the program's folders make them: with pages, keyboard tabs.
class TTabTestPages final : public TTabsView {
public:
    TTabTestPages() { SetPagesOn(true); }
};
class TTabTestKeys final : public TTabsView {
public:
    TTabTestKeys() { SetKeyboardTabs(true); }
};
KESTRIN_REGISTER_CLASS(TTabTestLog, "TTabTestLog");
KESTRIN_REGISTER_CLASS(TTabTestPages, "TTabTestPages");
KESTRIN_REGISTER_CLASS(TTabTestKeys, "TTabTestKeys");

RFourCharCode Code(const char (&id)[5]) { return RFourCharCode(FourCharCode(id)); }

// Windows with a tab view `TABV` over its host `HOST`, inside the logging view:
// 900 with pages (TABS 900: two pages, a tab without one, a missing page),
// 920 a row of six tabs in 200 pixels, 930 keyboard tabs, 931 keyboard tabs
// without a host, 940 the show-and-hide variant (TABS 941: five tabs), 950
// the widths (TABS 950).
const char* const kSource = R"(
class TTabTestLog : RView {}
class TTabTestPages : TTabsView {}
class TTabTestKeys : TTabsView {}

resource 'TABS' 900 { tabs = [ (910, "GENERAL"), (911, "Colours"), (-1, "Empty"), (999, "Missing") ] }
resource 'View' 910 "Page 1" { root = RView { identifier = 'PG01'  size = (100, 300)  help_id = 77 } }
resource 'View' 911 "Page 2" { root = RView { identifier = 'PG02'  size = (100, 300) } }
resource 'View' 900 "Pages" {
    root = RWindow {
        identifier = 'DLGW'  size = (200, 320)
        subviews = [ TTabTestLog {
            identifier = 'LOG '  size = (200, 320)
            subviews = [
                TTabTestPages { identifier = 'TABV'  size = (24, 320)  user_long = 900 },
                RView { identifier = 'HOST'  location = (24, 0)  size = (150, 320) },
            ]
        } ]
    }
}

resource 'TABS' 920 { tabs = [ (-1, "a"), (-1, "b"), (-1, "c"), (-1, "d"), (-1, "e"), (-1, "f") ] }
resource 'View' 920 "Row" {
    root = RWindow {
        identifier = 'ROWW'  size = (200, 200)
        subviews = [ TTabsView { identifier = 'TABV'  size = (24, 200)  user_long = 920 } ]
    }
}

resource 'View' 930 "Keyboard tabs" {
    root = RWindow {
        identifier = 'KEYW'  size = (200, 320)
        subviews = [
            TTabTestKeys { identifier = 'TABV'  size = (24, 320)  user_long = 900 },
            RView { identifier = 'HOST'  location = (24, 0)  size = (150, 320) },
        ]
    }
}
resource 'View' 931 "Keyboard tabs without a host" {
    root = RView { size = (200, 320)  subviews = [ TTabTestKeys { identifier = 'TABV'  size = (24, 320) } ] }
}

resource 'TABS' 941 { tabs = [ (-1, "One"), (-1, "Two"), (-1, "Three"), (-1, "Four"), (-1, "Five") ] }
resource 'View' 940 "Show and hide" {
    root = RWindow {
        identifier = 'SHOW'  size = (200, 320)
        subviews = [
            RShowHideTabView { identifier = 'TABV'  size = (24, 320)  user_long = 941 },
            RView { identifier = 'HOST'  location = (24, 0)  size = (150, 320) },
        ]
    }
}

resource 'TABS' 950 { tabs = [ (-1, "Abcdef"), (-1, "Abcdefghijklmn"), (-1, "Abcdefghi"), (-1, "Abcdefgh") ] }
resource 'View' 950 "Widths" {
    root = RWindow {
        identifier = 'WIDW'  size = (200, 400)
        subviews = [ TTabsView { identifier = 'TABV'  size = (24, 400)  user_long = 950 } ]
    }
}
)";

class TabsTest : public tabs_testing::RTabWindowsTest {
protected:
    TabsTest() : RTabWindowsTest(kSource) { gCommands.clear(); }

    template <class Tabs = TTabsView>
    static Tabs& TabsOf(RView& root) {
        auto* tabs = dynamic_cast<Tabs*>(root.FindViewById(Code("TABV")));
        EXPECT_NE(tabs, nullptr);
        return *tabs;
    }
    static TTabButton& Button(TTabsView& tabs, std::int32_t id) {
        auto* button = dynamic_cast<TTabButton*>(tabs.TabButton(id));
        EXPECT_NE(button, nullptr) << "tab " << id;
        return *button;
    }
    static std::vector<std::int32_t> Hilited(TTabsView& tabs) {
        std::vector<std::int32_t> on;
        for (std::int32_t i = 1; i <= tabs.TabBar()->SubviewCount(); ++i)
            if (Button(tabs, i).IsHilited()) on.push_back(i);
        return on;
    }
    // A key-down event (the event cannot be copied).
    static bool PressKey(TTabsView& tabs, std::uint16_t character, bool control, bool shift) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = character;
        event.controlKey = control;
        event.shiftKey = shift;
        return tabs.ProcessKeyDown(event);
    }
    // A click inside the button, run through its tracker from press to release.
    static void Click(TTabButton& button) {
        TTabButtonTracker tracker(button, {5, 5});
        RPoint inside{5, 5};
        tracker.TrackStep(0, inside, inside, inside, false);
        tracker.TrackStep(2, inside, inside, inside, false);
    }
};

// ---- Reading -----------------------------------------------------------------------------

TEST_F(TabsTest, TheTabsComeFromTheirResourceInOrderUnmarkedInAStripOfTheViewsHeight) {
    RWindow& window = Open(900);
    TTabsView& tabs = TabsOf(window);
    ASSERT_NE(tabs.TabBar(), nullptr);
    EXPECT_EQ(tabs.TabBar()->Identifier(), Code("TABS"));
    ASSERT_EQ(tabs.TabBar()->SubviewCount(), 4);
    const char* const titles[] = {"GENERAL", "Colours", "Empty", "Missing"};
    const std::int16_t pages[] = {910, 911, -1, 999};
    for (std::int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        TTabButton& button = Button(tabs, i);
        EXPECT_EQ(tabs.TabBar()->SubviewAt(i), &button);
        EXPECT_STREQ(button.Title().CStr(), titles[i - 1]);
        EXPECT_FALSE(button.IsMarked());
        EXPECT_FALSE(button.IsHilited());
        EXPECT_EQ(button.Size().v, 20);
        const RTabRecord& record = tabs.TabRecords()[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(record.id, i);
        EXPECT_EQ(record.pageViewId, pages[i - 1]);
    }
    // The factory defaults: no tab yet, the host `HOST`, minimum 50.
    EXPECT_EQ(tabs.CurrentTab(), kNoCurrentTab);
    EXPECT_EQ(tabs.HostId(), Code("HOST"));
    EXPECT_EQ(tabs.MinTabWidth(), 50);
    EXPECT_EQ(tabs.HostView(), window.FindViewById(Code("HOST")));
    // Strip 552 with its arrows; the strip and `TABS` are as high as the view.
    EXPECT_NE(tabs.FindViewById(Code("LEFT")), nullptr);
    EXPECT_EQ(tabs.TabBar()->Size().v, 24);
    EXPECT_EQ(tabs.FindViewById(Code("TSTP"))->Size(), (RPoint{24, 320}));

    // A title written in capitals is capitalised once, when it is first drawn.
    window.DrawNow();
    EXPECT_STREQ(Button(tabs, 1).Title().CStr(), "General");
    EXPECT_STREQ(Button(tabs, 2).Title().CStr(), "Colours");
}

TEST_F(TabsTest, TheStripFollowsTheScrollArrowsAndTheLooksOptionBits) {
    LookAndFeel().optionBits = 4;
    RWindow& window = Open(920);
    TTabsView& tabs = TabsOf(window);
    // Strip 553: an arrow at each end.
    EXPECT_EQ(tabs.FindViewById(Code("LEFT"))->Location(), (RPoint{2, 0}));
    EXPECT_EQ(tabs.TabBar()->Location().h, 17);

    auto* plain = new TTabsView;
    plain->SetScrollArrows(false);
    plain->SetIdentifier(Code("PLAN"));
    window.AddSubview(plain);
    plain->MoveResize({100, 0, 124, 200}, false);
    plain->AfterTreeRead(nullptr);
    // Strip 554: `TABS` alone.
    EXPECT_EQ(plain->FindViewById(Code("LEFT")), nullptr);
    EXPECT_EQ(plain->SubviewAt(1), plain->TabBar());
}

TEST_F(TabsTest, AVerticalDeterminerOf2TakesTheLooksStripHeightKeepingTheBottomEdge) {
    LookAndFeel().tabStripHeight = 30;
    RDialogBaseUnitsScope units(16, 32);  // twice the resources' units
    std::unique_ptr<RView> root(GetViewLoader().NewView(nullptr, nullptr, 920, {}, true));
    auto* tabs = new TTabsView;
    tabs->SetSizeDeterminer(0, kSizeFromFrame);
    root->AddSubview(tabs);
    tabs->MoveResize({40, 0, 64, 200}, false);
    tabs->AfterTreeRead(nullptr);
    EXPECT_EQ(tabs->Location(), (RPoint{4, 0}));
    EXPECT_EQ(tabs->Size(), (RPoint{60, 200}));
}

TEST_F(TabsTest, ABrokenStripOrKeyboardTabsWithoutAHostRaiseMinus5) {
    EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 931, {}, true); }), kErrNilPointer);

    std::vector<rescomp::RResourceEntry> entries = CompileWithTabResources(kSource);
    // Strip 552 without its `TABS`.
    PutResource(entries, "View", 552,
                CompiledView("resource 'View' 1 { root = RView { identifier = 'TSTP'  size = (20, 300) } }"));
    RTabResources broken(std::move(entries));
    EXPECT_EQ(RaisedBy([] { delete GetViewLoader().NewView(nullptr, nullptr, 920, {}, true); }), kErrNilPointer);
}

// A TABS resource of raw bytes read into the tab view of View 920.
struct RBadTabs {
    const char* name;
    std::vector<std::uint8_t> data;
    std::int16_t error;
    std::int32_t tabs;
};

TEST_F(TabsTest, ABadTabsResourceKeepsTheTabsReadBeforeTheDataEnded) {
    const RBadTabs cases[] = {
        {"a count of 0", {0x00, 0x00}, 0, 0},
        {"a negative count", {0xFF, 0xFE, 0xFF, 0xFF, 1, 'a'}, 0, 0},
        {"a count beyond the data", {0x00, 0x03, 0xFF, 0xFF, 1, 'a', 0xFF, 0xFF, 1, 'b'}, kErrGeneral, 2},
        {"a title past the data", {0x00, 0x02, 0xFF, 0xFF, 1, 'a', 0xFF, 0xFF, 9, 'b', 'c'}, kErrGeneral, 1},
        {"a page id cut in half", {0x00, 0x01, 0xFF}, kErrGeneral, 0},
        {"no count", {}, kErrGeneral, 0},
    };
    for (const RBadTabs& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<rescomp::RResourceEntry> entries = CompileWithTabResources(kSource);
        PutResource(entries, "TABS", 920, c.data);
        RTabResources bad(std::move(entries));
        // The arrows' titles: the file keeps the string list it read.
        RString255 arrow;
        FetchListString(arrow, 552, 1);
        const std::uint64_t before = BlocksInUse();
        std::unique_ptr<RView> root;
        std::int16_t error = RTryCatch([&] { root.reset(GetViewLoader().NewView(nullptr, nullptr, 920, {}, true)); });
        if (error != 0) {
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(BlocksInUse(), before);
            // Read again into a tab view of its own, the tabs stay.
            root.reset(GetViewLoader().NewView(nullptr, nullptr, 930, {}, true));
            TTabsView& tabs = TabsOf(*root);
            error = RTryCatch([&] { tabs.ReadTabs(920); });
            EXPECT_EQ(error, c.error);
            EXPECT_EQ(tabs.TabBar()->SubviewCount(), 4 + c.tabs);
            continue;
        }
        EXPECT_EQ(c.error, 0);
        EXPECT_EQ(TabsOf(*root).TabBar()->SubviewCount(), c.tabs);
    }
}

TEST_F(TabsTest, AMissingTabsResourceGivesAViewWithoutTabs) {
    std::unique_ptr<RView> root(GetViewLoader().NewView(nullptr, nullptr, 920, {}, true));
    TTabsView& tabs = TabsOf(*root);
    tabs.ReadTabs(12345);
    EXPECT_EQ(tabs.TabBar()->SubviewCount(), 6);
}

TEST_F(TabsTest, AnInsertedTabTakesItsPlaceAndTheTabsAreNumberedAgain) {
    std::unique_ptr<RView> root(GetViewLoader().NewView(nullptr, nullptr, 920, {}, true));
    TTabsView& tabs = TabsOf(*root);
    tabs.SelectTab(3);
    tabs.AddTab(2, -1, RString63("new"), true, true);
    tabs.AddTab(1, -1, RString63("first"), true, true);
    const char* const titles[] = {"first", "a", "new", "b", "c", "d", "e", "f"};
    ASSERT_EQ(tabs.TabBar()->SubviewCount(), 8);
    ASSERT_EQ(tabs.TabRecords().size(), 8u);
    for (std::int32_t i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs.TabBar()->SubviewAt(i)->Identifier().code, static_cast<std::uint32_t>(i));
        EXPECT_STREQ(Button(tabs, i).Title().CStr(), titles[i - 1]);
        EXPECT_EQ(tabs.TabRecords()[static_cast<std::size_t>(i - 1)].id, i);
        EXPECT_STREQ(tabs.TabRecords()[static_cast<std::size_t>(i - 1)].title.CStr(), titles[i - 1]);
    }
    // The current tab follows its button ("c").
    EXPECT_EQ(tabs.CurrentTab(), 5);
    EXPECT_TRUE(Button(tabs, 5).IsHilited());
}

// ---- Widths ------------------------------------------------------------------------------

TEST_F(TabsTest, ATabIsItsBoldTitlePlus8AtLeastTheMinimum) {
    // 8 points: the test metric gives 5 pixels a byte in bold.
    LookAndFeel().systemTextStyle.SetSize(8);
    RWindow& window = Open(950);
    TTabsView& tabs = TabsOf(window);
    struct {
        std::int32_t titleWidth, left, width;
    } const expected[] = {{30, 0, 50}, {70, 50, 78}, {45, 128, 53}, {40, 181, 50}};
    for (std::int32_t i = 1; i <= 4; ++i) {
        SCOPED_TRACE(expected[i - 1].titleWidth);
        RRect frame;
        Button(tabs, i).GetFrameRect(frame);
        EXPECT_EQ(frame.left, expected[i - 1].left);
        EXPECT_EQ(frame.Span(1), expected[i - 1].width);
        EXPECT_EQ(frame.top, 0);
        EXPECT_EQ(frame.bottom, 20);
    }
    // Selecting (bold or not) leaves the row as it is.
    tabs.SelectTab(2);
    RRect frame;
    Button(tabs, 4).GetFrameRect(frame);
    EXPECT_EQ(frame.left, 181);
}

// ---- Selecting ---------------------------------------------------------------------------

TEST_F(TabsTest, SelectingATabLoadsItsPageIntoTheHostAndTellsTheNextHandler) {
    RWindow& window = Open(900);
    auto& tabs = TabsOf(window);
    RView* host = tabs.HostView();
    tabs.SelectTab(1);
    EXPECT_EQ(tabs.CurrentTab(), 1);
    EXPECT_EQ(Hilited(tabs), (std::vector<std::int32_t>{1}));
    ASSERT_NE(tabs.CurrentPage(), nullptr);
    EXPECT_EQ(tabs.CurrentPage()->Identifier(), Code("PG01"));
    EXPECT_EQ(tabs.CurrentPage()->Superview(), host);
    EXPECT_EQ(tabs.CurrentPage()->Size(), host->Size());
    EXPECT_EQ(window.HelpId(), 77);

    // A click on tab 2 replaces the page and sends 45.
    RViewRef* first = tabs.CurrentPage()->GetViewRef();
    first->AddRef();
    Click(Button(tabs, 2));
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(Hilited(tabs), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(first->View(), nullptr);
    first->Release();
    EXPECT_EQ(tabs.CurrentPage()->Identifier(), Code("PG02"));
    EXPECT_EQ(host->SubviewCount(), 1);
    EXPECT_EQ(std::count(gCommands.begin(), gCommands.end(), kCommandTabChanged), 1);

    // Clicking the current tab keeps it and sends 45 again.
    RView* page = tabs.CurrentPage();
    Click(Button(tabs, 2));
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(tabs.CurrentPage(), page);
    EXPECT_EQ(std::count(gCommands.begin(), gCommands.end(), kCommandTabChanged), 2);
}

TEST_F(TabsTest, WithPagesATabWithoutAPageLeavesTheCurrentTabWhileItsButtonStaysHighlighted) {
    RWindow& window = Open(900);
    auto& tabs = TabsOf(window);
    tabs.SelectTab(2);
    RView* page = tabs.CurrentPage();
    tabs.SelectTab(3);
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(Hilited(tabs), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(tabs.CurrentPage(), page);
}

TEST_F(TabsTest, AMissingPageViewLeavesTheTabTheHighlightAndThePageAsTheyWere) {
    RWindow& window = Open(900);
    auto& tabs = TabsOf(window);
    tabs.SelectTab(1);
    RView* page = tabs.CurrentPage();
    EXPECT_EQ(RaisedBy([&] { tabs.SelectTab(4); }), kErrNilPointer);
    EXPECT_EQ(tabs.CurrentTab(), 1);
    EXPECT_EQ(Hilited(tabs), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(tabs.CurrentPage(), page);
    EXPECT_EQ(tabs.HostView()->SubviewCount(), 1);
}

// A failing allocation at any step of a change of tab leaves the tab, its
// highlight and the page as they were, or changes all three: never a tab
// without its page, a page the view has lost, or one left over in the host.
TEST_F(TabsTest, AFailingAllocationAtAnyStepOfATabChangeChangesAllOrNothing) {
    // The tree is not in a window, so nothing draws: only the change can fail.
    const auto select = [](TTabsView& tabs, std::int32_t id, std::uint64_t skip) {
        MemTestFailAllocations(skip, 1);
        const std::optional<std::int16_t> raised = RaisedBy([&] { tabs.SelectTab(id); });
        MemTestClearAllocationFailures();
        return raised;
    };
    // Tab 2 from none (its button and the host have never held anything),
    // then from tab 1 of the same tab view.
    for (const bool fromFirst : {false, true}) {
        SCOPED_TRACE(fromFirst ? "from tab 1" : "from none");
        std::uint64_t steps = 0;
        {
            std::unique_ptr<RView> root(GetViewLoader().NewView(nullptr, nullptr, 900, {}, true));
            TTabsView& tabs = TabsOf(*root);
            if (fromFirst) tabs.SelectTab(1);
            const std::uint64_t start = MemTestAllocationCount();
            tabs.SelectTab(2);
            steps = MemTestAllocationCount() - start;
        }
        ASSERT_GT(steps, 5u);
        for (std::uint64_t skip = 0; skip <= steps; ++skip) {
            SCOPED_TRACE(skip);
            std::unique_ptr<RView> root(GetViewLoader().NewView(nullptr, nullptr, 900, {}, true));
            TTabsView& tabs = TabsOf(*root);
            if (fromFirst) tabs.SelectTab(1);
            const std::int32_t was = tabs.CurrentTab();
            RView* page = tabs.CurrentPage();
            const std::uint64_t before = BlocksInUse();
            const std::optional<std::int16_t> raised = select(tabs, 2, skip);
            const std::uint64_t after = BlocksInUse();
            const std::vector<std::int32_t> on = Hilited(tabs);
            RView* host = tabs.HostView();
            if (raised) {
                EXPECT_EQ(*raised, kErrNoMemory);
                EXPECT_EQ(tabs.CurrentTab(), was);
                EXPECT_EQ(on, fromFirst ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
                EXPECT_EQ(tabs.CurrentPage(), page);
                EXPECT_EQ(host->SubviewCount(), fromFirst ? 1 : 0);
                EXPECT_EQ(after, before);
                continue;
            }
            EXPECT_EQ(tabs.CurrentTab(), 2);
            EXPECT_EQ(on, (std::vector<std::int32_t>{2}));
            ASSERT_NE(tabs.CurrentPage(), nullptr);
            EXPECT_EQ(tabs.CurrentPage()->Identifier(), Code("PG02"));
            EXPECT_EQ(host->SubviewCount(), 1);
            break;
        }
    }
}

// The button a failed AddTab made is gone: the view never answers it as the
// last button.
TEST_F(TabsTest, AFailedAddTabLeavesTheLastButtonOneThatIsInTheStrip) {
    for (std::uint64_t skip = 0; skip < 8; ++skip) {
        SCOPED_TRACE(skip);
        // A strip without tabs (no TABS 0): the first button makes its list.
        RView root;
        auto* tabs = new TTabsView;
        tabs->SetScrollArrows(false);
        root.AddSubview(tabs);
        tabs->MoveResize({0, 0, 24, 200}, false);
        tabs->AfterTreeRead(nullptr);
        ASSERT_EQ(tabs->TabBar()->SubviewCount(), 0);
        MemTestFailAllocations(skip, 1);
        const std::optional<std::int16_t> raised =
            RaisedBy([&] { tabs->AddTab(-1, -1, RString63("Extra"), true, false); });
        MemTestClearAllocationFailures();
        const std::int32_t count = tabs->TabBar()->SubviewCount();
        EXPECT_EQ(tabs->LastButton(), count == 0 ? nullptr : tabs->TabBar()->SubviewAt(count));
        if (!raised) break;
    }
}

// ---- Keyboard tabs -----------------------------------------------------------------------

TEST_F(TabsTest, CtrlTabAndTheArrowsMoveBetweenKeyboardTabsWrappingBothWays) {
    RWindow& window = Open(930);
    auto& tabs = TabsOf(window);
    // The host is framed for the keyboard tabs.
    ASSERT_NE(tabs.HostView()->Drawers(), nullptr);
    const auto& entries = tabs.HostView()->Drawers()->Entries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const RDrawerList::Entry& entry) {
        return entry.phase == kTabContentDrawerPhase && dynamic_cast<RTabContentDrawer*>(entry.drawer);
    }));
    tabs.SelectTab(4);
    EXPECT_EQ(application.GetTarget(), &Button(tabs, 4));
    EXPECT_TRUE(Button(tabs, 4).CanBeTarget());
    EXPECT_FALSE(Button(tabs, 3).CanBeTarget());
    struct {
        std::uint16_t key;
        bool shift;
        std::int32_t then;
    } const steps[] = {{9, false, 1}, {9, true, 4}, {9, true, 3}, {29, false, 4}, {29, false, 1}, {28, false, 4}};
    for (const auto& step : steps) {
        EXPECT_TRUE(PressKey(tabs, step.key, step.key == 9, step.shift));
        EXPECT_EQ(tabs.CurrentTab(), step.then);
        EXPECT_EQ(Hilited(tabs), (std::vector<std::int32_t>{step.then}));
    }
    // Tab without Ctrl is the view's; Space does not press a tab.
    PressKey(tabs, 9, false, false);
    EXPECT_EQ(tabs.CurrentTab(), 4);
    REvent space;
    space.kind = REventKind::kKeyDown;
    space.character = ' ';
    Button(tabs, 1).ProcessKeyDown(space);
    EXPECT_EQ(tabs.CurrentTab(), 4);
}

TEST_F(TabsTest, WithoutKeyboardTabsCtrlTabIsTheViewsOrdinaryKey) {
    RWindow& window = Open(900);
    auto& tabs = TabsOf(window);
    tabs.SelectTab(1);
    PressKey(tabs, 9, true, false);
    EXPECT_EQ(tabs.CurrentTab(), 1);
}

TEST_F(TabsTest, TheFirstKeyBeforeAnyTabIsCurrentGoesToAnEndOfTheRow) {
    RWindow& window = Open(930);
    auto& tabs = TabsOf(window);
    PressKey(tabs, 9, true, true);
    EXPECT_EQ(tabs.CurrentTab(), 4);
}

// ---- Scroll arrows -----------------------------------------------------------------------

TEST_F(TabsTest, TheArrowsScrollTheRowTwoPixelsInsideTheBarAndDimAtTheEnds) {
    RWindow& window = Open(920);
    TTabsView& tabs = TabsOf(window);
    RView* left = tabs.FindViewById(Code("LEFT"));
    RView* right = tabs.FindViewById(Code("RGHT"));
    auto* bar = dynamic_cast<RScrollView*>(tabs.TabBar());
    ASSERT_NE(bar, nullptr);
    // Six tabs of 50 in a bar of 166 (200 less the arrows).
    ASSERT_EQ(bar->Size().h, 166);
    const auto state = [&](RView* arrow) {
        return std::string(arrow->IsEnabled() ? "on" : "off") + (arrow->IsDimmed() ? " dim" : "");
    };
    EXPECT_EQ(state(left), "off dim");
    EXPECT_EQ(state(right), "on");

    struct {
        const char* arrow;
        std::int32_t position;
        const char* left;
        const char* right;
    } const presses[] = {
        {"RGHT", 36, "on", "on"},      // tab 4's right edge 2 inside the bar's
        {"RGHT", 86, "on", "on"},      // tab 5's
        {"LEFT", 48, "on", "on"},      // tab 2's left edge 2 inside
        {"LEFT", 0, "off dim", "on"},  // tab 1 whole: the left arrow dims
        {"RGHT", 36, "on", "on"},     {"RGHT", 86, "on", "on"}, {"RGHT", 134, "on", "off dim"},  // the end of the row
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.position);
        RView* arrow = press.arrow[0] == 'L' ? left : right;
        arrow->DispatchCommand(arrow->GetCommandNumber(), arrow, nullptr);
        EXPECT_EQ(bar->ScrollPosition().h, press.position);
        EXPECT_EQ(state(left), press.left);
        EXPECT_EQ(state(right), press.right);
    }
    // Selecting a hidden tab scrolls it into view.
    tabs.SelectTab(1);
    EXPECT_EQ(bar->ScrollPosition().h, 0);
    EXPECT_EQ(state(left), "off dim");
    EXPECT_EQ(state(right), "on");
}

// ---- Hover selection ---------------------------------------------------------------------

std::uint32_t gTicks = 0;
std::uint32_t StepTicks() { return gTicks++; }

class TabsHover : public TabsTest {
protected:
    TabsHover() {
        gTicks = 1000;
        platform.buttonDown = true;
        platform.mousePosition = {100, 100};
    }
    RView* Hover(TTabsView& tabs) { return tabs.FindViewAt(1, {10, 70}, nullptr); }  // over tab 2

    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, StepTicks};
};

TEST_F(TabsHover, RestingTwentyTicksAndThenMovingFivePixelsAwaySelectsNothing) {
    RWindow& window = Open(900);
    TTabsView& tabs = TabsOf(window);
    tabs.SelectTab(1);
    for (int i = 0; i < 21; ++i) platform.mouseScript.push_back({100, 100});
    platform.mouseScript.push_back({105, 100});
    EXPECT_EQ(Hover(tabs), nullptr);
    EXPECT_EQ(tabs.CurrentTab(), 1);
    EXPECT_EQ(tabs.HoverTab(), nullptr);
}

TEST_F(TabsHover, RestingMoreThanThirtyTicksInsideTheSquareSelectsTheTab) {
    RWindow& window = Open(900);
    TTabsView& tabs = TabsOf(window);
    tabs.SelectTab(1);
    // Wandering within 3 pixels is resting.
    platform.mouseScript = {{100, 100}, {102, 97}, {97, 102}};
    EXPECT_EQ(Hover(tabs), &tabs);
    EXPECT_GT(gTicks, 1000u + kTabHoverTicks);
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(tabs.HoverTab(), &Button(tabs, 2));
    EXPECT_EQ(std::count(gCommands.begin(), gCommands.end(), kCommandTabChanged), 1);
    // The tab chosen last answers at once; PermitHook forgets it.
    const std::uint32_t before = gTicks;
    EXPECT_EQ(Hover(tabs), &tabs);
    EXPECT_EQ(gTicks, before);
    EXPECT_TRUE(tabs.PermitHook(0, {}, nullptr));
    EXPECT_EQ(tabs.HoverTab(), nullptr);
}

TEST_F(TabsHover, ReleasingTheButtonEarlierInsideTheSquareSelectsAtOnce) {
    RWindow& window = Open(900);
    TTabsView& tabs = TabsOf(window);
    platform.buttonScript = {true, true, true, false};
    EXPECT_EQ(Hover(tabs), &tabs);
    EXPECT_LT(gTicks, 1000u + 10);
    EXPECT_EQ(tabs.CurrentTab(), 2);
    // The search's own answer stands when it is the one the caller passes.
    RView* button = &Button(tabs, 3);
    EXPECT_EQ(tabs.FindViewAt(1, {10, 120}, button), button);
}

// ---- RShowHideTabView --------------------------------------------------------------------

TEST_F(TabsTest, ShowAndHidePagesKeepAPageThatDoesNotValidateAndShowNoneBeyondTheList) {
    RWindow& window = Open(940);
    auto& tabs = TabsOf<RShowHideTabView>(window);
    EXPECT_FALSE(tabs.ScrollArrows());
    EXPECT_TRUE(tabs.KeyboardTabs());
    RView* host = tabs.HostView();
    window_testing::RLoggingView* pages[3];
    for (auto*& page : pages) {
        page = window_testing::MakeLoggingView(host, "page", {0, 0, 150, 320});
        page->SetShown(false, false);
        tabs.AddPage(page);
    }
    pages[0]->SetHelpId(66);
    pages[1]->SetHelpId(55);
    tabs.SelectTab(2);
    EXPECT_EQ(tabs.PageIndex(), 2);
    EXPECT_TRUE(pages[1]->Shown());
    EXPECT_TRUE(pages[1]->REventHandler::IsEnabled());
    EXPECT_EQ(window.HelpId(), 55);

    pages[1]->refusesValidation = true;
    tabs.SelectTab(1);
    EXPECT_EQ(tabs.CurrentTab(), 2);
    EXPECT_EQ(tabs.PageIndex(), 2);
    EXPECT_TRUE(pages[1]->Shown());

    pages[1]->refusesValidation = false;
    tabs.SelectTab(5);
    EXPECT_EQ(tabs.CurrentTab(), 5);
    EXPECT_EQ(tabs.PageIndex(), 2);
    for (auto* page : pages) EXPECT_FALSE(page->Shown());
    EXPECT_FALSE(pages[1]->REventHandler::IsEnabled());

    tabs.SelectTab(1);
    EXPECT_EQ(tabs.PageIndex(), 1);
    EXPECT_TRUE(pages[0]->Shown());
    EXPECT_EQ(window.HelpId(), 66);
}

// ---- Drawing -----------------------------------------------------------------------------

TEST_F(TabsTest, TheBorderGrayDrawerLeavesTheTabViewsHostClear) {
    LookAndFeel().buttonFace = {0xC000, 0xC000, 0xC000};
    RWindow& window = Open(930);
    RBorderGrayDrawer gray;
    ASSERT_TRUE(window.Focus(true));
    std::vector<std::string>& log = platform.NativeWindowOf(window)->port.log;
    log.clear();
    gray.Draw(window, window.Extent());
    // The host lies at (24, 0, 174, 320) in the window of 200 by 320: the
    // gray goes above and below it only (the side strips are empty).
    EXPECT_EQ(log, (std::vector<std::string>{
                       "FillRectColor 0 0 24 320 c000 c000 c000", "FillRectColor 24 0 174 0 c000 c000 c000",
                       "FillRectColor 24 320 174 320 c000 c000 c000", "FillRectColor 174 0 200 320 c000 c000 c000"}));
}

TEST_F(TabsTest, TheLineUnderTheTabsOpensUnderTheCurrentTab) {
    LookAndFeel().threeD = 1;
    LookAndFeel().bevelHighlight = {0x1111, 0x1111, 0x1111};
    RWindow& window = Open(900);
    TTabsView& tabs = TabsOf(window);
    tabs.SelectTab(2);
    std::vector<std::string>& log = platform.NativeWindowOf(window)->port.log;
    log.clear();
    tabs.DrawNow();
    const auto at = std::find(log.begin(), log.end(), "DrawLine 1 23 320 23");
    ASSERT_NE(at, log.end());
    EXPECT_EQ(*(at - 1), "SetPen 4 0 1 1111 1111 1111");
    // The line breaks under tab 2 (57-114: 12-point bold is 7 pixels a byte).
    RRect frame;
    Button(tabs, 2).GetFrameRect(frame);
    const std::string gap = "DrawLine " + std::to_string(frame.left) + " 23 " + std::to_string(frame.right - 1) + " 23";
    EXPECT_NE(std::find(at, log.end(), gap), log.end());
}

}  // namespace tabs_test
