// The toolbar view: TBAR reading (sections, pop-out groups, the markers,
// damaged data), the layout, drawing, the enabling cycle, tool tips, clicks
// and the question before a tool change.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/documents/menus.h"
#include "framework/tests/toolbar_testing.h"
#include "framework/toolbars/tool_tracking.h"
#include "framework/views/drawers.h"
#include "framework/views/view_loader.h"

namespace toolbar_view_tests {

using toolbar_testing::Describe;
using toolbar_testing::REntry;
using toolbar_testing::RToolbarBed;
using toolbar_testing::TbarBytes;
using toolbar_testing::TbarEntry;
using toolbar_testing::TbarSource;
using toolbar_testing::Tools;

// The bars of a test: set up on entry, torn down on every way out.
class RMenuBarsScopeForTest {
public:
    // The bars are set up before the menu of resource 128 is added to the application, so a test
    // needs its RToolbarBed, with a CMNU 128 among the resources, before it makes one of these.
    explicit RMenuBarsScopeForTest(RApplication& application) {
        SetUpMenuBars();
        application.AddMenuFromResource(128);
    }
    ~RMenuBarsScopeForTest() { TearDownMenuBars(); }
    // Copying is ruled out because the destructor of each copy would call TearDownMenuBars again
    // for the same bars.
    RMenuBarsScopeForTest(const RMenuBarsScopeForTest&) = delete;
    RMenuBarsScopeForTest& operator=(const RMenuBarsScopeForTest&) = delete;
};

// Each case feeds a list of entries to the reader and compares the sections as text: "|" parts
// sections, a space parts groups and "/" parts the alternatives of one pop-out group. Among the
// entries -1 ends a section, -2 opens a group and -3 closes it. So 5 6 -1 -2 7 8 -3 9 becomes "5
// 6|7/8 9": two single buttons, then a section with a group of two and a single button. A marker
// with nothing before it to close leaves no trace.
TEST(ToolbarRead, TheMarkersMakeSectionsAndPopOutGroupsAndLeaveNothingEmpty) {
    struct Case {
        std::vector<std::int16_t> tools;
        const char* sections;
    };
    const Case cases[] = {
        {{1, -1, 2}, "1|2"},
        {{-2, 3, 4, -3}, "3/4"},
        {{-2, -3}, ""},
        {{-1, -1}, ""},
        {{1, -1, -1, 2}, "1|2"},
        {{5, 6, -1, -2, 7, 8, -3, 9}, "5 6|7/8 9"},
        {{-3, 1, -3}, "1"},
        // The end of the resource closes an open group and section.
        {{-2, 3, 4}, "3/4"},
        {{1, -2}, "1"},
        // A group cannot stay open across -2 or -1.
        {{-2, -2, 3, -3}, "3"},
        {{-2, 3, -1, 4}, "3|4"},
    };
    for (const Case& c : cases) {
        RToolbarBed bed(TbarSource(100, "Tools", Tools(c.tools)));
        TToolbarView* toolbar = bed.Add(100);
        EXPECT_EQ(Describe(*toolbar), c.sections) << c.sections;
        // The text alone could hide an empty section or group, so the structure is walked as well:
        // code such as Sections()[0][0] relies on what is stored having content.
        for (const TToolSection& section : toolbar->Sections()) {
            EXPECT_FALSE(section.empty()) << c.sections;
            for (const TToolButtonGroup& group : section) EXPECT_GE(group.ButtonCount(), 1) << c.sections;
        }
    }
}

// Rectangles read top, left, bottom, right. A button is 23 wide and 21 high, so the first section
// ends at 23, the next starts at 23 + 5 = 28 and ends at 51. The two alternatives 3 and 4 share
// that one rectangle.
TEST(ToolbarRead, APopOutGroupShowsItsFirstButtonAndTheSectionsStandFiveApart) {
    RToolbarBed bed(TbarSource(100, "Tools", Tools({1, -1, -2, 3, 4, -3})));
    TToolbarView* toolbar = bed.Add(100);
    ASSERT_EQ(toolbar->Sections().size(), 2u);
    const TToolButtonGroup& single = toolbar->Sections()[0][0];
    const TToolButtonGroup& popOut = toolbar->Sections()[1][0];
    EXPECT_EQ(popOut.CurrentTool(), 3);
    EXPECT_EQ(single.rect, (RRect16{0, 0, 21, 23}));
    EXPECT_EQ(popOut.rect, (RRect16{0, 28, 21, 51}));
    // ButtonCount counts alternatives, not groups: 1, 3 and 4 make three although only two groups
    // are laid out. SectionOfTool numbers sections from 1, so tool 4, which is not the one
    // showing, is found in section 2.
    EXPECT_EQ(toolbar->ButtonCount(), 3);
    EXPECT_EQ(toolbar->SectionOfTool(4), 2);
    EXPECT_EQ(toolbar->FirstTool(), 1);
}

TEST(ToolbarRead, TheNameTitlesTheWindowAndTheFirstToolIsCollected) {
    // The list opens with a section marker so that the first tool has to be 7, the first real
    // button, and not the -1 in front of it.
    RToolbarBed bed(TbarSource(100, "Drawing tools", {{-1}, {7, 'p', -1, "Pen"}, {8, 'e', -2, "Eraser"}}));
    // Adding with id 0 gives a toolbar without buttons, which lets the test call LoadTBAR itself
    // and pass the list that collects the tools.
    TToolbarView* toolbar = bed.Add(0);
    TToolIdList list;
    toolbar->LoadTBAR(100, &list);
    EXPECT_STREQ(toolbar->Name().CStr(), "Drawing tools");
    RString255 title;
    bed.bed.window->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "Drawing tools");
    EXPECT_EQ(list.tools, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(list.firstTool, 7);
    EXPECT_EQ(toolbar->TbarId(), 100);
    // A local toolbar has a tool of its own from the start, and no window title.
    auto* local = bed.Add<TLocalToolbarView>(100, {30, 0, 51, 300});
    EXPECT_EQ(local->GetCurrentTool(), 7);
    // The shared toolbar still answers 0 after loading: reading the resource does not select its
    // first tool, unlike the local toolbar just above.
    EXPECT_EQ(toolbar->GetCurrentTool(), 0);
}

TEST(ToolbarRead, AMissingTbarRaisesMinusFiveAndIdZeroReadsNothing) {
    RToolbarBed bed(TbarSource(100, "Tools", Tools({1})));
    TToolbarView* toolbar = bed.Add(0);
    // RaisedBy runs the call and returns the error it raised, or kNothingRaised. An unknown id is
    // an error, while id 0 means that there is nothing to read and returns quietly.
    EXPECT_EQ(RaisedBy([&] { toolbar->LoadTBAR(101, nullptr); }), kErrNilPointer);
    EXPECT_EQ(RaisedBy([&] { toolbar->LoadTBAR(0, nullptr); }), kNothingRaised);
    EXPECT_TRUE(toolbar->Sections().empty());
}

// Reading damaged data does two things at once: it raises kErrGeneral and leaves the complete
// entries in the toolbar. In the truncated case entry 1 is whole, the -2 opens a group and the cut
// falls in entry 2, so the empty group vanishes and "1" remains.
TEST(ToolbarRead, DamagedDataKeepsTheEntriesReadBeforeIt) {
    const std::vector<REntry> three = {{1, 'a', -1, "A"}, {-2}, {2, 'b', -1, "B"}};
    std::vector<std::uint8_t> truncated = TbarBytes("T", 3, three);
    truncated.resize(truncated.size() - 4);  // inside the last entry
    std::vector<std::uint8_t> longName = TbarBytes("T", 1, {{1, 'a', -1, "A"}});
    longName.back() = 'A';
    longName[longName.size() - 2] = 40;  // the name claims 40 bytes
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* sections;
    };
    // The lying count promises 30000 entries but only three follow. The third belongs to a group
    // that no -3 closes, and it is still kept, which gives "1 2". In the last case the length byte
    // says 9 but a single character follows, so no entry is reached.
    const Case cases[] = {
        {"truncated inside an entry", truncated, "1"},
        {"a lying count", TbarBytes("T", 30000, three), "1 2"},
        {"a name past its data", longName, ""},
        {"a toolbar name past its data", {9, 'T'}, ""},
    };
    for (const Case& c : cases) {
        RToolbarBed bed(std::vector<rescomp::RResourceEntry>{TbarEntry(100, c.bytes)});
        TToolbarView* toolbar = bed.Add(0);
        // The error is checked before the sections, because a loader that stopped quietly would
        // also leave the expected buttons behind.
        EXPECT_EQ(RaisedBy([&] { toolbar->LoadTBAR(100, nullptr); }), kErrGeneral) << c.what;
        EXPECT_EQ(Describe(*toolbar), c.sections) << c.what;
    }
}

// The order of the Add calls decides the result, since the toolbar that comes first keeps its
// tools. "Other" loses tool 2 to "Main" and is left with 3. "Main:2" counts as the same name as
// "Main", so it may hold tool 1 a second time.
TEST(ToolbarRead, AToolAnotherToolbarHoldsIsSkippedUnlessTheNamesAgree) {
    RToolbarBed bed(TbarSource(100, "Main", Tools({1, 2})) + TbarSource(101, "Other", Tools({2, 3})) +
                    TbarSource(102, "Main:2", Tools({1, 4})));
    bed.Add(100);
    TToolbarView* other = bed.Add(101, {30, 0, 51, 300});
    TToolbarView* sibling = bed.Add(102, {60, 0, 81, 300});
    EXPECT_EQ(Describe(*other), "3");
    EXPECT_EQ(Describe(*sibling), "1 4");
    // A local toolbar keeps every tool: it is not in the list.
    auto* local = bed.Add<TLocalToolbarView>(101, {90, 0, 111, 300});
    EXPECT_EQ(Describe(*local), "2 3");
}


// The menu lists command 103 and not 900, so one button of the toolbar has its command in a menu
// and the other does not. The resource id 128 is used for loading, the menu id 100 for finding the
// menu afterwards.
constexpr const char* kHiddenMenu =
    "resource 'CMNU' 128 { menu_id = 100  title = \"Edit\"  items = [ { text = \"Cut\"  command = 103 } ] }\n";

TEST(ToolbarRead, ACommandNoMenuListsGetsAHiddenItemAndFollowsItsEnabledState) {
    RToolbarBed bed(TbarSource(100, "Tools", {{1, 'p', -1, "Pen"}, {2, 0, 900, "Fill"}, {3, 0, 103, "Cut"}}) +
                    kHiddenMenu);
    // The bars have to be there before the toolbar is read, because reading adds the hidden item
    // to a menu. Being declared after the bed, they are also torn down before it.
    RMenuBarsScopeForTest menus(bed.bed.application);
    TToolbarView* toolbar = bed.Add(100);
    // 900 joined the menu of CMNU 128 without a text; 103 was there already.
    RTestMenuBar::RMenu* menu = static_cast<RTestMenuBar*>(SecondMenuBar())->Find(100);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items.size(), 2u);
    EXPECT_EQ(menu->items[1].command, 900);
    EXPECT_TRUE(menu->items[1].text.empty());
    // Read again, the toolbar finds its hidden item and adds no second one.
    toolbar->ClearSections();
    toolbar->LoadTBAR(100, nullptr);
    RPoint16 laid{300, 21};
    // The groups made by the second read need rectangles before the redraws below can be told
    // apart. A width of 300 holds all three in one row: 0-23 Pen, 23-46 Fill, 46-69 Cut.
    toolbar->Layout(kToolbarSideHorizontal, laid, true);
    EXPECT_EQ(menu->items.size(), 2u);
    // The enabling cycle: command buttons follow their menu state, tool
    // buttons what the program enables, and only changed groups redraw.
    std::vector<TToolButtonGroup>& groups = toolbar->Sections()[0];
    // One round of the enabling cycle in its required order: everything off, the toolbar's update
    // begun, the wanted commands and tools enabled, then the update ended. Cut is not enabled by
    // any round.
    auto cycle = [&](bool fillEnabled, bool penEnabled) {
        DisableAllMenuItems();
        toolbar->BeginEnableUpdate();
        EnableMenuCommand(900, fillEnabled);
        SetToolEnabled(1, penEnabled);
        // Cleared just before the update ends, so that the log holds only the redraws
        // EndEnableUpdate asks for and none from the steps before it.
        bed.bed.Native()->log.clear();
        toolbar->EndEnableUpdate();
    };
    auto dirty = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : bed.bed.Native()->log)
            if (line.rfind("dirty", 0) == 0) lines.push_back(line);
        return lines;
    };
    // Fill and Pen end as enabled as they were after loading, so only Cut changes, from enabled to
    // disabled, and only its rectangle from 46 to 69 is redrawn.
    cycle(true, true);
    EXPECT_EQ(groups[1].enabled, 1);
    EXPECT_EQ(groups[2].enabled, 0);
    EXPECT_EQ(dirty(), (std::vector<std::string>{"dirty 0 46 21 69"}));
    // The same states again: although the flags were reset on the way, the end of the cycle
    // compares equal to its start and nothing is redrawn.
    cycle(true, true);
    EXPECT_TRUE(dirty().empty());
    // Now Fill alone changes. Cut is still disabled but was so before, so its rectangle does not
    // appear again.
    cycle(false, true);
    EXPECT_EQ(groups[1].enabled, 0);
    EXPECT_EQ(dirty(), (std::vector<std::string>{"dirty 0 23 21 46"}));
}

// The third value of an entry is its command number. Tool 4 has -2 and keeps its enabled flag
// through BeginEnableUpdate; tool 5 has command 1, so the number 1 reaches both the first group,
// as a tool, and the third, as a command.
TEST(ToolbarGroups, EnablingAndStatesReachSingleAndPopOutGroups) {
    RToolbarBed bed(TbarSource(100, "Tools", {{1}, {-2}, {3}, {4, 0, -2}, {-3}, {5, 0, 1}}));
    TToolbarView* toolbar = bed.Add(100);
    TToolSection& groups = toolbar->Sections()[0];
    toolbar->BeginEnableUpdate();
    EXPECT_EQ(groups[0].enabled, 0);
    // A group whose current button the update leaves enabled stays enabled.
    groups[1].SetCurrentTool(4);
    toolbar->BeginEnableUpdate();
    EXPECT_EQ(groups[1].enabled, 1);
    groups[1].SetCurrentTool(3);
    // A single group matches by its tool or by its command.
    toolbar->SetToolEnabled(1, true);
    EXPECT_EQ(groups[0].enabled, 1);
    EXPECT_EQ(groups[2].enabled, 1);
    // A pop-out alternative keeps its own flag; the group shows its current one's.
    toolbar->SetToolEnabled(4, false);
    EXPECT_EQ(groups[1].buttons[1].enabled, 0);
    toolbar->SetToolEnabled(3, true);
    EXPECT_EQ(groups[1].enabled, 1);
    // With two alternatives CycleNext goes from 3 to 4 and the next call wraps round to 3. After
    // each step the group's own enabled flag has to be that of the new current button, here 0 for
    // tool 4.
    groups[1].CycleNext();
    EXPECT_EQ(groups[1].CurrentTool(), 4);
    EXPECT_EQ(groups[1].enabled, 0);
    groups[1].CycleNext();
    EXPECT_EQ(groups[1].CurrentTool(), 3);
    // Tool 4 is not the one showing at this point, yet the state is stored on the whole group, so
    // a pop-out group is marked through any of its alternatives.
    toolbar->SetToolState(4, true, true);
    EXPECT_EQ(groups[1].state, 1);
    EXPECT_EQ(groups[0].state, 0);
}

// ---- Layout ------------------------------------------------------------------------------

std::string RectsText(const TToolbarView& toolbar) {
    std::string text;
    // Lists the rectangles in section and group order with a single space between them, so one
    // string comparison checks both the positions and their order.
    for (const TToolSection& section : toolbar.Sections())
        for (const TToolButtonGroup& group : section)
            text += (text.empty() ? "" : " ") + window_testing::RectText(group.rect);
    return text;
}

// The size goes in as the room offered and comes back as the room used. RPoint16 lists the
// horizontal value first, RPoint the vertical one, which is why the final check swaps the two. An
// applied layout must also give the view exactly the size it answered.
TEST(ToolbarLayout, TheTable) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> tools;
        std::int16_t side;
        RPoint16 size;
        RPoint16 answer;
        const char* rects;
    };
    // In the row that fits, two buttons take 46, the gap 5 and the third 23, together 74. In the
    // wrapping case the second section would end at 51 + 69 = 120, past 100, so it moves whole to
    // a new row at 21 + 5 = 26 and the answer is 69 by 47. Stacked, two buttons take 42, the gap 5
    // and one more 21, together 68.
    const Case cases[] = {
        {"three buttons in 50 go vertical", {1, 2, 3}, 2, {50, 21}, {23, 63}, "0 0 21 23 21 0 42 23 42 0 63 23"},
        {"two sections fit", {1, 2, -1, 3}, 2, {1000, 21}, {74, 21}, "0 0 21 23 0 23 21 46 0 51 21 74"},
        {"a section that does not fit wraps whole", {1, 2, -1, 3, 4, 5}, 2, {100, 21}, {69, 47},
         "0 0 21 23 0 23 21 46 26 0 47 23 26 23 47 46 26 46 47 69"},
        {"a vertical band stacks the sections", {1, 2, -1, 3}, 4, {23, 1000}, {23, 68}, "0 0 21 23 21 0 42 23 47 0 68 23"},
        {"no width: vertical within the view's", {1, 2, -1, 3}, 2, {0, 21}, {23, 68}, "0 0 21 23 21 0 42 23 47 0 68 23"},
        {"no height: horizontal", {1, 2, -1, 3}, 4, {300, 0}, {74, 21}, "0 0 21 23 0 23 21 46 0 51 21 74"},
        {"no sections", {}, 2, {300, 21}, {0, 0}, ""},
        {"only empty sections", {-1, -2, -3, -1}, 4, {300, 21}, {0, 0}, ""},
    };
    for (const Case& c : cases) {
        RToolbarBed bed(TbarSource(100, "T", Tools(c.tools)));
        TToolbarView* toolbar = bed.Add(0, {0, 0, 21, 300});
        toolbar->LoadTBAR(100, nullptr);
        // Puts the view back to 300 by 21 after loading, so that the cases offering no width or no
        // height all start from the same frame.
        toolbar->MoveResize({0, 0, 21, 300}, false);
        RPoint16 size = c.size;
        // The last argument 1 applies the layout: it stores the group rectangles and resizes the
        // view. With 0 the call only answers.
        toolbar->GetSize16(size, c.side, 1);
        EXPECT_EQ(size, c.answer) << c.what;
        EXPECT_EQ(RectsText(*toolbar), c.rects) << c.what;
        EXPECT_EQ(toolbar->Size(), (RPoint{c.answer.v, c.answer.h})) << c.what;
    }
}

// A trial call must leave the rectangles and the view as they were, so both are compared with
// their state before it. The band of 23 has room for one column, hence the answer 23 by 68 while
// the view stays 74 wide.
TEST(ToolbarLayout, WithoutApplyNothingIsStoredAndEachSideHasItsProposal) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2, -1, 3})));
    TToolbarView* toolbar = bed.Add(100);
    const std::string before = RectsText(*toolbar);
    RPoint16 size{23, 1000};
    toolbar->GetSize16(size, kToolbarSideVertical, 0);
    EXPECT_EQ(size, (RPoint16{23, 68}));
    EXPECT_EQ(RectsText(*toolbar), before);
    EXPECT_EQ(toolbar->Size(), (RPoint{21, 74}));
    // Cleared here so that the repaint looked for below can only come from applying the vertical
    // arrangement.
    bed.bed.Native()->log.clear();
    toolbar->ArrangeForSide(kToolbarSideVertical);
    EXPECT_EQ(toolbar->Size(), (RPoint{68, 23}));
    // Applied, the layout repaints the toolbar.
    EXPECT_NE(std::find(bed.bed.Native()->log.begin(), bed.bed.Native()->log.end(), "dirty 0 0 68 23"),
              bed.bed.Native()->log.end()) << testing::PrintToString(bed.bed.Native()->log);
    EXPECT_TRUE(toolbar->IsVertical());
    toolbar->ArrangeForSide(kToolbarSideHorizontal);
    EXPECT_EQ(toolbar->Size(), (RPoint{21, 74}));
    // Floating: one unit wider than it is, so it stays as it stands.
    toolbar->ArrangeForSide(1);
    EXPECT_EQ(toolbar->Size(), (RPoint{21, 74}));
    EXPECT_FALSE(toolbar->IsVertical());
}

// Checks two rules over 60 random toolbars: every group lies inside the size answered, and no two
// groups overlap. The fixed seed makes a failing round come back on each run, and the round number
// is in the message.
TEST(ToolbarLayout, LaidOutGroupsNeverOverlapAndStayInsideTheSizeAnswered) {
    std::mt19937 random(59);
    RToolbarBed bed(TbarSource(100, "T", Tools({1})));
    TToolbarView* toolbar = bed.Add(0);
    for (int round = 0; round < 60; ++round) {
        toolbar->ClearSections();
        const int sections = 1 + static_cast<int>(random() % 5);
        std::int16_t tool = 1;
        for (int s = 0; s < sections; ++s) {
            const int groups = 1 + static_cast<int>(random() % 6);
            // Tool numbers run on across the sections, at most 5 * 6 = 30 of them, so no tool
            // appears twice in a round.
            for (int g = 0; g < groups; ++g) toolbar->AddEntry(tool++, 0, RString31(""), -1, 0, nullptr);
            toolbar->AddEntry(kEndSectionMarker, 0, RString31(""), -1, 0, nullptr);
        }
        // The view's own size varies too, down to zero, because the layout turns to it when the
        // offered size has a zero side, and the sizes drawn below can be zero as well.
        toolbar->MoveResize({0, 0, static_cast<std::int32_t>(random() % 80), static_cast<std::int32_t>(random() % 200)},
                            false);
        const std::int16_t sides[] = {1, kToolbarSideHorizontal, kToolbarSideVertical};
        RPoint16 size{static_cast<std::int16_t>(random() % 300), static_cast<std::int16_t>(random() % 100)};
        toolbar->Layout(sides[random() % 3], size, true);
        std::vector<RRect16> rects;
        for (const TToolSection& section : toolbar->Sections())
            for (const TToolButtonGroup& group : section) rects.push_back(group.rect);
        // Layout has replaced the offered size with the one it used, so the bounds are taken from
        // the answer. The vertical value goes first, as bottom, then the horizontal one, as right.
        const RRect16 bounds{0, 0, size.v, size.h};
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(bounds.ContainsRect(rects[i])) << round << " " << window_testing::RectText(rects[i]);
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                EXPECT_TRUE(rects[i].Intersection(rects[j]).IsEmpty()) << round;
        }
    }
}

// ---- Drawing -----------------------------------------------------------------------------

// Logs what DrawContent asks of each button.
class RButtonLog final : public TToolbarView {
public:
    // The base class is not called, so no icon reaches the port log and only the grid and the
    // pop-out mark are left there. Only the low 16 bits of the icon are logged, the half that
    // holds its number.
    void DrawButton(std::int16_t tool, TToolButtonGroup&, bool selected, bool dimmed, std::int32_t icon) override {
        log.push_back(std::to_string(tool) + (selected ? " selected" : "") + (dimmed ? " dimmed" : "") + " icon " +
                      std::to_string(icon & 0xFFFF));
    }
    std::vector<std::string> log;
};

// A prefix with a space at its end matches whole words: "DrawLine " leaves out the "DrawLineTo"
// lines, which are checked on their own.
std::vector<std::string> LinesStarting(const std::vector<std::string>& log, const char* prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

TEST(ToolbarDrawing, SelectedAndDimmedLooksAndGridLinesOnlyOnWhite) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2, -2, 3, 4, -3})));
    auto* toolbar = bed.Add<RButtonLog>(100);
    // The looks come from three sources: tool 2 is selected as the current tool, the first group
    // is dimmed by its enabled flag, and the pop-out group looks selected through its state
    // although tool 3 is not current.
    SelectTool(2, false);
    toolbar->Sections()[0][0].enabled = 0;
    toolbar->Sections()[0][2].state = 1;
    ASSERT_TRUE(toolbar->Focus(true));
    // Focusing may write to the port as well, so the log is emptied after it and before the
    // drawing under test.
    bed.PortLog().clear();
    toolbar->DrawContent({0, 0, 21, 69});
    EXPECT_EQ(toolbar->log, (std::vector<std::string>{"1 dimmed icon 1", "2 selected icon 2", "3 selected icon 3"}));
    // The grid: left of the area and above each group (the last line is the mark's).
    EXPECT_EQ(LinesStarting(bed.PortLog(), "DrawLine "),
              (std::vector<std::string>{"DrawLine -1 0 -1 20", "DrawLine -1 -1 23 -1", "DrawLine 22 -1 46 -1",
                                        "DrawLine 45 -1 69 -1", "DrawLine 61 17 65 13"}));
    // The pop-out group's mark: a mid-grey triangle in its corner, its edges
    // dark while the group is enabled, and the light line across.
    EXPECT_EQ(LinesStarting(bed.PortLog(), "FillPolygon"),
              (std::vector<std::string>{"FillPolygon 61 18 66 18 66 13 8000 8000 8000"}));
    EXPECT_NE(std::find(bed.PortLog().begin(), bed.PortLog().end(), "SetPen 4 0 1 4000 4000 4000"), bed.PortLog().end());
    EXPECT_EQ(LinesStarting(bed.PortLog(), "DrawLineTo"), (std::vector<std::string>{"DrawLineTo 66 18", "DrawLineTo 66 13"}));
    // A dimmed view dims every button; a grey background draws no grid.
    auto* gray = new RGrayDrawer;
    gray->SetOwned(true);
    toolbar->AddDrawer(gray, 1, false);
    toolbar->SetDimmed(true, false, false);
    toolbar->log.clear();
    bed.PortLog().clear();
    // The area covers only the first group, 0 to 23, so a single button is asked to draw and the
    // groups outside the area are passed over.
    toolbar->DrawContent({0, 0, 21, 23});
    EXPECT_EQ(toolbar->log, (std::vector<std::string>{"1 dimmed icon 1"}));
    EXPECT_TRUE(LinesStarting(bed.PortLog(), "DrawLine ").empty());
}

// Tool 7 has its plain icon under 7 and its selected one under 7 + 50 = 57. Both measure 2 by 2,
// which is the size of the target rectangle in the drawing lines expected below.
constexpr const char* kIcons = R"(
    resource 'cicn' 7 { icon = { legend = [('.', (0, 0, 0xFFFF))] rows = ["..", ".."] } }
    resource 'cicn' 57 { icon = { legend = [('.', (0xFFFF, 0, 0))] rows = ["..", ".."] } }
    resource 'clut' 8 { entries = [ (0, 0xFFFF, 0xFFFF, 0xFFFF), (1, 0, 0, 0) ] }
)";

TEST(ToolbarDrawing, AButtonDrawsItsSuiteOrTheSelectedSuiteFiftyOn) {
    RToolbarBed bed(TbarSource(100, "T", Tools({7})) + kIcons);
    TToolbarView* toolbar = bed.Add(100);
    TToolButtonGroup& group = toolbar->Sections()[0][0];
    const std::int32_t icon = group.CurrentIcon();
    EXPECT_EQ(icon & 0xFFFF, 7);
    ASSERT_TRUE(toolbar->Focus(true));
    // Both suites are fetched up front because the expected lines name the cell each image is
    // copied from. The two must exist before their cells are read.
    const RIconSuite* plain = GetSharedIconCache().Suite(icon);
    const RIconSuite* selected = GetSharedIconCache().Suite(icon + 50);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(selected, nullptr);
    auto drawnFrom = [&](bool isSelected, bool dimmed) {
        bed.PortLog().clear();
        toolbar->DrawButton(7, group, isSelected, dimmed, icon);
        return LinesStarting(bed.PortLog(), "DrawImage");
    };
    auto from = [](const RRect16& cell) {
        return "DrawImage " + window_testing::RectText(cell) + " -> 0 0 2 2 mode 0";
    };
    // The plain and the selected look both use the first cell, each of its own suite. The dimmed
    // look stays in the plain suite and takes its third cell.
    EXPECT_EQ(drawnFrom(false, false), (std::vector<std::string>{from(plain->cells[0])}));
    EXPECT_EQ(drawnFrom(true, false), (std::vector<std::string>{from(selected->cells[0])}));
    EXPECT_EQ(drawnFrom(false, true), (std::vector<std::string>{from(plain->cells[2])}));
    // A button without icons draws nothing.
    EXPECT_TRUE(drawnFrom(false, false).size() == 1 && toolbar->ButtonCount() == 1);
    bed.PortLog().clear();
    // Icon 0 stands for a button without an icon, so the call returns without copying an image.
    toolbar->DrawButton(7, group, false, false, 0);
    EXPECT_TRUE(LinesStarting(bed.PortLog(), "DrawImage").empty());
}

// ---- Tips, clicks and the question before a change ----------------------------------------

TEST(ToolbarTips, TheTipIsTheNameAndTheKeyAsACapital) {
    struct Case {
        std::int16_t key;
        const char* text;
    };
    // A letter is shown as a capital, a digit and a capital stay as they are, and key 0 adds
    // nothing, not even empty brackets.
    const Case cases[] = {{'p', "Pen (P)"}, {0, "Pen"}, {'5', "Pen (5)"}, {'Q', "Pen (Q)"}};
    for (const Case& c : cases) {
        RString63 text("Pen");
        TToolbarView::ShortcutSuffix(text, c.key);
        EXPECT_STREQ(text.CStr(), c.text);
    }
    RToolbarBed bed(TbarSource(100, "T", {{1, 'p', -1, "Pen"}}));
    toolbar_testing::RTestClock clock;
    toolbar_testing::RTestClock::now = 0;
    bed.bed.application.AddBehavior(new RToolTipBehavior);
    TToolbarView* toolbar = bed.Add(100);
    toolbar->ShowButtonTip({10, 10});
    ASSERT_FALSE(bed.bed.platform.toolTipLog.empty());
    const std::string& shown = bed.bed.platform.toolTipLog.back();
    // The log line starts with the position of the tip, which does not matter here, so only its
    // last seven characters, the length of "Pen (P)", are compared.
    EXPECT_EQ(shown.substr(shown.size() - 7), "Pen (P)");
    // The clock's time is static and outlives this test, so it is not left at the zero set above.
    toolbar_testing::RTestClock::now = 1000;
}

// The two buttons cover 0 to 46. A click at 60 lies past them and is refused, one at 30 falls on
// the second button. The click itself only queues a tracker; the queue counts from 1, so the new
// entry stands at before + 1.
TEST(ToolbarClicks, AClickOnAGroupOfAnUndimmedToolbarPostsTheTracker) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2})));
    TToolbarView* toolbar = bed.Add(100);
    const std::int32_t before = bed.bed.application.QueuedCount();
    REvent event;
    EXPECT_FALSE(toolbar->MouseDown({10, 60}, &event, {}));
    EXPECT_TRUE(toolbar->MouseDown({10, 30}, &event, {}));
    ASSERT_EQ(bed.bed.application.QueuedCount(), before + 1);
    auto* tracker = dynamic_cast<TToolButtonTracker*>(bed.bed.application.QueuedAt(before + 1));
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->ClickedGroup(), &toolbar->Sections()[0][1]);
    // A dimmed toolbar refuses the very click it accepted before, and the unchanged count shows
    // that no second tracker was queued.
    toolbar->SetDimmed(true, false, false);
    EXPECT_FALSE(toolbar->MouseDown({10, 30}, &event, {}));
    EXPECT_EQ(bed.bed.application.QueuedCount(), before + 1);
}

TEST(ToolbarClicks, AToolbarReadFromAViewResourceLoadsItsTbarAndJoinsTheList) {
    // The view's user_long carries the TBAR id, so the buttons are read as part of building the
    // view and no LoadTBAR call is needed.
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2})) +
                    "resource 'View' 300 { root = TToolbarView { identifier = 'tool'  size = (21, 100)  user_long = 100 } }");
    RView* view = GetViewLoader().NewView(nullptr, bed.bed.window, 300, {}, true);
    auto* toolbar = dynamic_cast<TToolbarView*>(view);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(Describe(*toolbar), "1 2");
    EXPECT_TRUE(toolbar->TakesMouse());
    EXPECT_EQ(ToolbarList().IndexOf(toolbar), 1);
    // The list counts from 1 and answers 0 for a toolbar it does not hold. Deleting the toolbar
    // has to take it off the list, or the list would keep a pointer to a destroyed view.
    delete toolbar;
    EXPECT_EQ(ToolbarList().IndexOf(toolbar), 0);
}

TEST(ToolbarClicks, OnlyALocalToolbarsLocationFollowsTheDialogUnits) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1})) +
                    "resource 'View' 300 { root = RView { size = (100, 100) subviews = [\n"
                    "    TToolbarView { identifier = 'shrd'  location = (10, 10)  size = (21, 23)  user_long = 100 },\n"
                    "    TLocalToolbarView { identifier = 'locl'  location = (10, 10)  size = (21, 23)  user_long = 100 },\n"
                    "] } }");
    // The units have to be in force while the views are read, since the location is converted at
    // that point. With 16 and 32 the local toolbar moves from 10 to 20 both ways, while its size
    // stays 21 by 23 because the buttons do not scale.
    RDialogBaseUnitsScope units(16, 32);
    RView* root = GetViewLoader().NewView(nullptr, bed.bed.window, 300, {}, true);
    ASSERT_NE(root, nullptr);
    RView* shared = root->FindViewById(RFourCharCode(FourCharCode("shrd")));
    RView* local = root->FindViewById(RFourCharCode(FourCharCode("locl")));
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(shared->Location(), (RPoint{10, 10}));
    EXPECT_EQ(local->Location(), (RPoint{20, 20}));
    EXPECT_EQ(local->Size(), (RPoint{21, 23}));
    EXPECT_EQ(ToolbarList().IndexOf(local), 0);
    delete root;
}

// The target of the question: records what it is asked and answers from a script.
class RAskedView final : public RView {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        // Only the question is recorded and answered here; other commands go on to RView.
        // Returning normally means yes, raising an error means no.
        if (number != kCommandCanChangeTool) return RView::ProcessCommand(number, source, data);
        // Recorded before the error is raised, so a refused question is counted like an accepted
        // one.
        asked.push_back({source, ToolOfCommandData(data)});
        if (raises) RaiseError(raise, raise == kErrSilent ? kCancelMessage : 0);
    }
    bool ProcessMenuCommand(std::int32_t number) override {
        menuCommands.push_back(number);
        return true;
    }
    std::vector<std::pair<RObject*, std::int16_t>> asked;
    std::vector<std::int32_t> menuCommands;
    bool raises = false;
    std::int16_t raise = 0;
};

// The three answers a target can give: returning lets the change go ahead, a silent error makes
// CanChangeTool return false, and another error such as kErrNoMemory passes through to the caller.
// All three reach ProcessCommand and none arrives as a menu command.
TEST(ToolbarQuestion, CanChangeToolAsksTheTargetOnTheCommandPathWithTheToolbarAsSource) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2})));
    TToolbarView* toolbar = bed.Add(100);
    SelectTool(1, false);
    auto* target = new RAskedView;
    bed.bed.window->AddSubview(target);
    bed.bed.application.SetTarget(target);
    EXPECT_TRUE(toolbar->CanChangeTool(2));
    target->raises = true;
    target->raise = kErrSilent;
    EXPECT_FALSE(toolbar->CanChangeTool(2));
    target->raise = kErrNoMemory;
    EXPECT_EQ(RaisedBy([&] { toolbar->CanChangeTool(2); }), kErrNoMemory);
    ASSERT_EQ(target->asked.size(), 3u);
    EXPECT_EQ(target->asked[0].first, toolbar);
    EXPECT_EQ(target->asked[0].second, 2);
    EXPECT_TRUE(target->menuCommands.empty());
    // The target belongs to the window's views, so the application lets go of it before the bed
    // takes them down.
    bed.bed.application.SetTarget(nullptr);
}

TEST(ToolbarQuestion, ALocalToolbarTellsItselfAndKeepsItsOwnTool) {
    RToolbarBed bed(TbarSource(100, "T", Tools({1, 2})));
    TToolbarView* shared = bed.Add(100);
    auto* local = bed.Add<TLocalToolbarView>(100, {30, 0, 51, 300});
    EXPECT_EQ(ToolbarList().IndexOf(local), 0);
    const std::int32_t before = bed.bed.application.QueuedCount();
    // Selecting on the local toolbar changes its own tool at once and queues exactly one
    // kCommandLocalToolChanged, while the shared toolbar still answers 0.
    EXPECT_TRUE(local->TrySelectTool(2));
    EXPECT_EQ(local->GetCurrentTool(), 2);
    EXPECT_EQ(shared->GetCurrentTool(), 0);
    ASSERT_EQ(bed.bed.application.QueuedCount(), before + 1);
    EXPECT_EQ(bed.bed.application.QueuedAt(before + 1)->Number(), kCommandLocalToolChanged);
    // The program-wide selection leaves it alone.
    SelectTool(1, false);
    EXPECT_EQ(local->GetCurrentTool(), 2);
    EXPECT_EQ(shared->GetCurrentTool(), 1);
}

}  // namespace toolbar_view_tests
