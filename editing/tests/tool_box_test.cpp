// The tool box: its table, the group keys and their cycling, the modifier
// alternates, temporary tools; the real table with the Null and Hand tools;
// the slots of graphics that ask for the active tool.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/seams.h"
#include "editing/core/editing_seams.h"
#include "editing/seams.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tools/box_tool.h"
#include "editing/tools/selection_tool.h"
#include "editing/tools/hand_tool.h"
#include "editing/tools/tool_box.h"
#include "editing/tools/transform_tool.h"
#include "editing/view/editing_view.h"
#include "render/input_tests.h"
#include "render/port.h"
#include "render/seams.h"

namespace {

// Filled by RecordToolbarSelection in call order. It is a global that outlives each test, so SetUp
// empties it before installing the recorder.
std::vector<std::int32_t> gToolbarCommands;
void RecordToolbarSelection(std::int32_t command, bool redraw) {
    EXPECT_TRUE(redraw);
    gToolbarCommands.push_back(command);
}

// LeftButtonDown reads this once the Hand tool test has installed it as a seam. That test sets the
// flag itself before each use.
bool gLeftButtonDown = false;
bool LeftButtonDown() { return gLeftButtonDown; }

// Fixture with one view on a 400 by 300 owner, installed as gEditingView, and a small bitmap port
// to draw in. It makes no tool box: each test builds its own and sets gToolBox itself when a seam
// has to find it.
class ToolBoxTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        view_.SetOwner(&owner_);
        gEditingView = &view_;
        PushBitmapPort(8, 8, 4);
        gToolbarCommands.clear();
        seam::SelectToolInToolbars = RecordToolbarSelection;
    }
    void TearDown() override {
        // Removes the port that SetUp pushed, before the base class tears down, so the two run in
        // the reverse order of SetUp.
        destroyport();
        EditingTest::TearDown();
    }
    // The recording tool of a row of a box made over MakeRecordingTool.
    static RecordingTool* Row(const TBx& box, ToolRow row) { return static_cast<RecordingTool*>(box.RowTool(row)); }
    // Asks ActiveTool and not CurrentTool, which is null until something is selected. ActiveTool
    // then answers the default tool, so the name can be read at any time.
    static std::string CurrentName(const TBx& box) { return box.ActiveTool()->Name(); }

    // Declared before view_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the owner outlives the view.
    TestViewOwner owner_{400, 300};
    TEditingView view_;
};

// Checks a fresh box against kToolRows in both directions, command to tool and tool to command,
// then the answers that hold before any selection.
TEST_F(ToolBoxTest, TheTableItsReferencesAndTheGroupsLastTools) {
    TBx box(MakeRecordingTool);
    EXPECT_EQ(box.EntryCount(), 33);
    std::int32_t group = -1;
    for (int row = 0; row < kToolRowCount; ++row) {
        const ToolRowInfo& info = kToolRows[row];
        EXPECT_EQ(box.FindToolByCommand(info.command, &group), box.RowTool(static_cast<ToolRow>(row))) << info.name;
        EXPECT_EQ(group, info.group);
        EXPECT_STREQ(box.RowTool(static_cast<ToolRow>(row))->Name(), info.name);
    }
    // 1150 is no command of the table. The lookup still writes the group, so the value left by the
    // loop is replaced by kNoToolGroup.
    EXPECT_EQ(box.FindToolByCommand(1150, &group), nullptr);
    EXPECT_EQ(group, kNoToolGroup);
    EXPECT_EQ(box.FindCommandOfTool(box.RowTool(kText), &group), 1114);
    EXPECT_EQ(group, 14);
    // The default tool lies outside the entries, which is why its command is 0 and it has no
    // group.
    EXPECT_EQ(box.FindCommandOfTool(box.DefaultTool(), &group), 0);
    EXPECT_EQ(group, kNoToolGroup);

    EXPECT_EQ(box.SecondButtonTool(false), box.RowTool(kNodeSelection));
    EXPECT_EQ(box.SecondButtonTool(true), box.RowTool(kNodeSelection));
    EXPECT_EQ(box.Reference(12), box.RowTool(kLine));
    EXPECT_EQ(box.Reference(7), box.RowTool(kStrokeDefBox));
    // Indexed by group number: position 5 is the Hand, 13 the Rectangle, 14 the Text tool. These
    // are the tools a group key gives before the user has picked another one of the group, so a
    // new group needs its entry at the matching position.
    const ToolRow lastTools[] = {kObjSelection, kNodeSelection, kRotate,       kAddNode,    kZoom,       kHand,
                                 kPencil,       kLine,          kPolyline,     kColorDropper, kStrokeDefBox, kAnchorTool,
                                 kFreehandPen,  kRectangle,     kText,         kGradation};
    for (int g = 0; g < kNoToolGroup; ++g) EXPECT_EQ(box.LastToolOfGroup(g), box.RowTool(lastTools[g])) << g;
    EXPECT_EQ(box.LastToolOfGroup(kNoToolGroup), box.DefaultTool());

    // No selection has been made yet: CurrentTool says so with null, while ActiveTool falls back
    // on the Null tool.
    EXPECT_EQ(box.CurrentTool(), nullptr);
    EXPECT_EQ(CurrentName(box), "Null");
    // The second argument is a column of the alternates. For 1107, column 3 gives the Line and
    // column 4 the Hand, the same answers that Alt and Space get in ModifierAlternatesByColumn.
    EXPECT_EQ(box.AlternateTool(1107, 3), box.RowTool(kLine));
    EXPECT_EQ(box.AlternateTool(1107, 4), box.RowTool(kHand));
    EXPECT_EQ(box.AlternateTool(1124, 4), nullptr);
    EXPECT_EQ(box.AlternateTool(1110, 3), box.RowTool(kNodeSelection));  // any other tool
    EXPECT_EQ(box.AlternateTool(1100, 2), nullptr);                       // no such column
}

// Adds one to the caller's counter when destroyed, which shows who owned the tool. The counter
// must outlive the box that holds the tool.
class CountedTool : public RecordingTool {
public:
    explicit CountedTool(int* deleted) : deleted_(deleted) {}
    ~CountedTool() override { ++*deleted_; }

private:
    int* deleted_;
};

// The standard table has 33 entries and the loop adds seven, which brings it to kMaxEntries. The
// next tool gets a message and no entry, but the box keeps it until its own end.
TEST_F(ToolBoxTest, AFullTableRefusesTheEntryButStillOwnsTheTool) {
    // Lives outside the inner block, because the count is read after the box has been destroyed.
    int deleted = 0;
    {
        TBx box(MakeRecordingTool);
        for (int i = 0; i < 7; ++i) box.AddTool(std::make_unique<CountedTool>(&deleted), 2000 + i, 3);
        EXPECT_EQ(box.EntryCount(), TBx::kMaxEntries);
        EXPECT_TRUE(MessageBoxTexts().empty());
        // The pointer returned is not null even though the entry was refused, so a caller can't
        // detect a full table from it.
        Tool* extra = box.AddTool(std::make_unique<CountedTool>(&deleted), 2100, 3);
        EXPECT_NE(extra, nullptr);
        EXPECT_EQ(box.EntryCount(), TBx::kMaxEntries);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"help. TBx full."});
        // A null group pointer is accepted when the caller wants just the tool.
        EXPECT_EQ(box.FindToolByCommand(2100, nullptr), nullptr);
    }
    // Seven tools with entries and the refused one: had the box dropped the eighth, the count
    // would stay at 7.
    EXPECT_EQ(deleted, 8);
}

// SelectTool takes a group number as well as a command: 13 is a group key here, 1100 a command. A
// key from outside the group gives the group's last tool, a key from inside it the next one.
TEST_F(ToolBoxTest, GroupKeysTakeTheLastToolThenCycle) {
    TBx box(MakeRecordingTool);
    box.SelectTool(1100, false);
    EXPECT_EQ(CurrentName(box), "Obj Selection");
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        // The first pass comes from group 0 and takes Rectangle. The second finds group 13 current
        // and moves on to Ellipse, and the third returns to Rectangle.
        box.SelectTool(13, false);
        names.push_back(CurrentName(box));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Rectangle", "Ellipse", "Rectangle"}));
    // Command 1100 is missing from the record: the toolbars are told of a choice made by a group
    // key, not of one made by command.
    EXPECT_EQ(gToolbarCommands, (std::vector<std::int32_t>{1111, 1112, 1111}));
    EXPECT_EQ(Row(box, kObjSelection)->TakeCalls(), "Activate|Deactivate");

    // Selected by command, Ellipse is the group's last tool: the key moves on.
    gToolbarCommands.clear();
    box.SelectTool(1100, false);
    box.SelectTool(1112, false);
    EXPECT_EQ(box.CurrentGroup(), 13);
    EXPECT_EQ(box.LastToolOfGroup(13), box.RowTool(kEllipse));
    // Group 13 is already current with Ellipse, so this steps on to Rectangle instead of answering
    // the last tool.
    EXPECT_EQ(box.SelectGroup(13, false), box.RowTool(kRectangle));
    EXPECT_EQ(gToolbarCommands, std::vector<std::int32_t>{1111});
    // The group's last tool from another group.
    box.SelectTool(8, false);
    EXPECT_EQ(CurrentName(box), "Polyline");
    // Selection binds the tool to the view in gEditingView. A mask of 0 marks a normal choice,
    // unlike the masks set when a modifier switches tools.
    EXPECT_EQ(box.RowTool(kPolyline)->view, &view_);
    EXPECT_EQ(box.RowTool(kPolyline)->temporaryMask, 0);
}

// Unknown commands, the tool already current and null tools must cause no Activate, no Deactivate
// and no toolbar call.
TEST_F(ToolBoxTest, SelectingNothingNewChangesNothing) {
    TBx box(MakeRecordingTool);
    // An unknown command answers the current tool. Here that is null, as nothing is selected;
    // further down the same command answers Rectangle.
    EXPECT_EQ(box.SelectTool(1150, false), nullptr);
    EXPECT_EQ(box.CurrentGroup(), 0);
    box.SelectTool(1111, false);
    // Empties the call record, so the check at the end sees what the calls below add and not the
    // first activation.
    Row(box, kRectangle)->TakeCalls();
    EXPECT_EQ(box.SelectTool(1150, false), box.RowTool(kRectangle));
    EXPECT_EQ(box.SelectTool(1111, false), box.RowTool(kRectangle));
    EXPECT_EQ(box.CurrentGroup(), 13);
    // The two setters differ on null: SetCurrentTool answers the tool that stays current,
    // SwitchToTool answers null.
    EXPECT_EQ(box.SetCurrentTool(nullptr), box.RowTool(kRectangle));
    EXPECT_EQ(box.SwitchToTool(nullptr), nullptr);
    EXPECT_EQ(box.SelectGroup(kNoToolGroup, false), nullptr);  // the Null tool is no entry
    EXPECT_EQ(Row(box, kRectangle)->TakeCalls(), "");
    EXPECT_TRUE(gToolbarCommands.empty());
}

// ToolForModifiers has two modes. With true it switches and returns the tool that was current, to
// be restored later; with false it returns the alternate and leaves the current tool alone.
TEST_F(ToolBoxTest, ModifierAlternatesByColumn) {
    TBx box(MakeRecordingTool);
    box.SelectTool(1100, false);
    {
        HeldKey ctrl(VK_CONTROL);
        // The result must be kept: it is the Obj Selection tool, which the caller hands to
        // SwitchToTool to undo the switch.
        Tool* previous = box.ToolForModifiers(GetToolModifiers(), true);
        EXPECT_EQ(previous, box.RowTool(kObjSelection));
        EXPECT_EQ(CurrentName(box), "Node Selection");
        EXPECT_EQ(box.CurrentTool()->temporaryMask, 0x28);
        // At the release the view switches back.
        EXPECT_EQ(box.SwitchToTool(previous), box.RowTool(kNodeSelection));
        EXPECT_EQ(CurrentName(box), "Obj Selection");
        // Ctrl is still held in this block, so both keys are down now, and the pair has no
        // alternate although Ctrl alone had one.
        HeldKey alt(VK_MENU);
        EXPECT_EQ(box.ToolForModifiers(GetToolModifiers(), true), nullptr);
        EXPECT_EQ(CurrentName(box), "Obj Selection");
    }
    const struct {
        std::int32_t command;
        std::uint32_t flags;
        ToolRow expected;  // kToolRowCount: none
    } cases[] = {
        {1107, kModifierAlt, kLine},
        {1107, kModifierSpace, kHand},
        {1107, kModifierSpace | kModifierShift, kHand},
        {1107, kModifierSpace | kModifierControl, kToolRowCount},
        {1107, kModifierShift, kToolRowCount},
        {1124, kModifierSpace, kToolRowCount},
        {1124, kModifierControl, kObjSelection},
        {1108, kModifierAlt, kNodeSelection},
        {1103, kModifierControl, kToolRowCount},
    };
    // Shift beside Space changes nothing, so 1107 still gets the Hand, but Control beside Space
    // leaves no alternate. Shift alone gives none either.
    for (const auto& c : cases) {
        box.SelectTool(c.command, false);
        Tool* alternate = box.ToolForModifiers(c.flags, false);
        EXPECT_EQ(alternate, c.expected == kToolRowCount ? nullptr : box.RowTool(c.expected))
            << c.command << " " << c.flags;
        EXPECT_EQ(box.FindCommandOfTool(box.CurrentTool(), nullptr), c.command);  // never switched
    }
    // Alt's mask on a switch.
    box.SelectTool(1107, false);
    box.ToolForModifiers(kModifierAlt, true);
    EXPECT_EQ(CurrentName(box), "Line");
    EXPECT_EQ(box.CurrentTool()->temporaryMask, 0x40);
}

// Either field is enough to hold the tool: first clickState alone is set, then active alone. A
// refusal answers null, unlike an unknown command, which answers the current tool.
TEST_F(ToolBoxTest, AToolInASequenceHoldsGroupKeysAndAlternates) {
    TBx box(MakeRecordingTool);
    // ToolOperationInProgress finds the box through this global. The box clears it when destroyed,
    // as the real-table test checks, so no pointer to a local is left behind.
    gToolBox = &box;
    box.SelectTool(1109, false);
    Tool* polyline = box.CurrentTool();
    polyline->clickState = 1;
    EXPECT_EQ(box.SelectTool(13, false), nullptr);
    EXPECT_EQ(box.ToolForModifiers(kModifierControl, true), nullptr);
    polyline->clickState = 0;
    polyline->active = 2;
    EXPECT_EQ(box.SelectGroup(13, false), nullptr);
    EXPECT_EQ(box.CurrentTool(), polyline);
    EXPECT_TRUE(gToolbarCommands.empty());
    EXPECT_TRUE(seam::ToolOperationInProgress());
    polyline->active = 0;
    EXPECT_FALSE(seam::ToolOperationInProgress());
}

// StartTemporaryTool saves the current tool, activates the other and presses it at once. The
// release then brings the saved tool back.
TEST_F(ToolBoxTest, ATemporaryToolEndsAtItsRelease) {
    TBx box(MakeRecordingTool);
    gToolBox = &box;
    box.SelectTool(1100, false);
    RecordingTool* selection = Row(box, kObjSelection);
    RecordingTool* rotate = Row(box, kRotate);
    selection->TakeCalls();
    // Both states are set so that the zeros read at the end prove they were reset on the way
    // through the temporary tool.
    selection->active = 2;
    selection->clickState = 1;
    box.StartTemporaryTool(rotate, 4, 5, 5, 0);
    EXPECT_EQ(box.CurrentTool(), rotate);
    EXPECT_EQ(box.SavedTool(), selection);
    EXPECT_EQ(rotate->TakeCalls(), "Activate|Press");
    EXPECT_EQ(rotate->pressModifiers, 4);
    // False means that this release closed an open press; with no press open the answer is true.
    EXPECT_FALSE(ToolMouseUp(rotate, 6, 6, 0));
    EXPECT_EQ(box.CurrentTool(), selection);
    EXPECT_EQ(box.SavedTool(), nullptr);
    // Release comes before Deactivate, so the temporary tool finishes its work while it is still
    // the activated one.
    EXPECT_EQ(rotate->TakeCalls(), "Release|Deactivate");
    EXPECT_EQ(selection->TakeCalls(), "Deactivate|Activate");
    EXPECT_EQ(selection->active, 0);
    EXPECT_EQ(selection->clickState, 0);
    // Without a temporary tool the release ends nothing.
    EXPECT_TRUE(ToolMouseUp(selection, 6, 6, 0));
    EXPECT_EQ(box.CurrentTool(), selection);
}

// Each seam must give a neutral answer when no box is set, when another tool is active and after
// the seams are uninstalled.
TEST_F(ToolBoxTest, GraphicsAsksTheActiveTool) {
    TBx box(MakeRecordingTool);
    EXPECT_FALSE(seam::ToolOperationInProgress());  // no tool box: no operation
    EXPECT_EQ(seam::HandToolMouseState(), 0);
    gToolBox = &box;
    box.SelectTool(1111, false);
    Row(box, kRectangle)->TakeCalls();
    seam::ToolBeforeRedraw(&view_, RECT{1, 2, 3, 4});
    EXPECT_EQ(Row(box, kRectangle)->TakeCalls(), "BeforeDraw 1 2 3 4");
    Row(box, kRectangle)->active = 2;
    EXPECT_EQ(seam::HandToolMouseState(), 0);  // not the Hand tool
    // The Hand tool's own state is set while Rectangle is still current, to show that the state
    // alone isn't enough.
    box.RowTool(kHand)->active = 2;
    EXPECT_EQ(seam::HandToolMouseState(), 0);  // not the active tool
    Row(box, kRectangle)->active = 0;
    box.SelectTool(1124, false);
    // The answer is the Hand tool's active field itself, 2 here, not a plain yes or no.
    EXPECT_EQ(seam::HandToolMouseState(), 2);
    // gToolBox still points at the box with the Hand selected, so the 0 that follows comes from
    // the uninstalled seam.
    UninstallEditingSeams();
    EXPECT_EQ(seam::HandToolMouseState(), 0);
}

// Uses the default constructor, which builds the real tools, and checks their classes by
// dynamic_cast. The box is on the heap so that it can be destroyed within the test.
TEST_F(ToolBoxTest, TheRealTableHasTheNullAndHandTools) {
    auto box = std::make_unique<TBx>();
    gToolBox = box.get();
    EXPECT_EQ(box->EntryCount(), 33);
    std::int32_t group = -1;
    Tool* hand = box->FindToolByCommand(1124, &group);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(dynamic_cast<HandTool*>(hand), nullptr);
    EXPECT_STREQ(hand->Name(), "Hand");
    EXPECT_EQ(group, 5);
    EXPECT_NE(dynamic_cast<RotateTool*>(box->FindToolByCommand(1115, &group)), nullptr);
    EXPECT_EQ(group, 2);
    // The selection rows are built.
    for (std::int32_t command : {1100, 1130, 1101}) {
        Tool* tool = box->FindToolByCommand(command, &group);
        ASSERT_NE(tool, nullptr) << command;
        EXPECT_NE(dynamic_cast<SelectionTool*>(tool), nullptr) << command;
    }
    // The box tools' rows are built.
    for (std::int32_t command : {1111, 1112, 1113, 1103, 1136, 1116}) {
        Tool* tool = box->FindToolByCommand(command, &group);
        ASSERT_NE(tool, nullptr) << command;
        EXPECT_NE(dynamic_cast<BoxTool*>(tool), nullptr) << command;
    }

    view_.UpdateStatusLine(nullptr);
    // Compares the last four characters, the length of both "Null" and "Hand". A status line
    // shorter than that would make substr throw.
    EXPECT_EQ(std::string(view_.StatusLine()).substr(std::string(view_.StatusLine()).size() - 4), "Null");
    Tool* null = box->ActiveTool();
    // The Null tool answers both calls with a message, hence the two equal texts below.
    null->Drag(1, 1, 0, 3);
    null->PressAgain(1, 1, 0);
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"NullTool.", "NullTool."}));

    EXPECT_EQ(box->SelectGroup(5, false), hand);
    EXPECT_EQ(gToolbarCommands, std::vector<std::int32_t>{1124});
    view_.UpdateStatusLine(nullptr);
    EXPECT_EQ(std::string(view_.StatusLine()).substr(std::string(view_.StatusLine()).size() - 4), "Hand");
    box.reset();
    EXPECT_EQ(gToolBox, nullptr);
}

// A drag moves the view's origin against the pointer, scaled to document units, and redraws once
// per drawing step.
TEST_F(ToolBoxTest, TheHandDragsTheOriginWithThePointer) {
    TBx box;
    gToolBox = &box;
    Tool* hand = box.SelectTool(1124, false);
    ASSERT_NE(hand, nullptr);
    EXPECT_FALSE(hand->WantsAutoScroll());
    seam::EditorLeftButtonDown = LeftButtonDown;
    gLeftButtonDown = true;
    // The cursor follows the button as the seam reports it: no press has been made yet, and the
    // closed hand already shows.
    EXPECT_EQ(hand->CursorId(), HandTool::kClosedHandCursor);
    gLeftButtonDown = false;
    EXPECT_EQ(hand->CursorId(), HandTool::kOpenHandCursor);

    view_.SetScale(2.0, 2.0);
    view_.ScrollToOrigin(100.0f, 200.0f, false);
    seam::ClearRecordedCursorIds();
    ToolMouseDown(hand, 0, 50, 60, 0);
    // The button seam reports the button as up since the check above, so this closed hand comes
    // from the press itself.
    EXPECT_EQ(seam::RecordedCursorIds().back(), HandTool::kClosedHandCursor);
    EXPECT_EQ(hand->cursorTable[0], HandTool::kClosedHandCursor);
    // Forgets the drawing done by the scroll above, so the counts below belong to the drag.
    owner_.ClearLogs();
    // Steps 1 and 2 leave the origin and the screen alone; step 3 does the move.
    hand->Track(80, 40, 0, 1);
    hand->Track(80, 40, 0, 2);
    EXPECT_EQ(view_.originX, 100.0f);
    EXPECT_TRUE(owner_.drawn.empty());
    // At scale 2 the 30 and -20 pixels are 15 and -10 units. The x offset is subtracted, 100 - 15
    // = 85, and the y offset added, 200 - 10 = 190.
    hand->Track(80, 40, 0, 3);  // (30, -20) pixels
    EXPECT_FLOAT_EQ(view_.originX, 85.0f);
    EXPECT_FLOAT_EQ(view_.originY, 190.0f);
    EXPECT_EQ(owner_.drawn.size(), 1u);
    EXPECT_FALSE(owner_.invalidated.empty());
    hand->Track(50, 60, 0, 3);  // back to the press point
    EXPECT_FLOAT_EQ(view_.originX, 100.0f);
    EXPECT_FLOAT_EQ(view_.originY, 200.0f);
    EXPECT_EQ(owner_.drawn.size(), 2u);
    ToolMouseUp(hand, 50, 60, 0);
    EXPECT_EQ(seam::RecordedCursorIds().back(), HandTool::kOpenHandCursor);
    EXPECT_EQ(hand->cursorTable[0], HandTool::kOpenHandCursor);
}

}  // namespace
