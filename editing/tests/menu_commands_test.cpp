// The object menu's dispatcher and the selection census: which ids are the
// view's, the rows' preconditions, refreshes and redraws, every recording row
// undone and redone, and random id sequences with an undo after each.
#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "drawing/text/selection_summary.h"
#include "editing/seams.h"
#include "editing/tests/support/test_tools.h"
#include "editing/tests/support/test_view_owner.h"
#include "editing/tests/undo_support.h"
#include "editing/tools/tool_box.h"

namespace {

// The dispatcher's ids, written out from the menus' tables (not from the
// dispatcher's own table).
std::set<std::int32_t> MenuIdsOfTheTables() {
    std::set<std::int32_t> ids = {998, 999, 1001, 1002, 1003, 1004, 1008, 1011, 1012, 1013, 1070, 1072, 1075, 1076,
                                  1111, 1112, 1114, 1115, 1116, 1117, 1118, 1119, 1120, 1132, 1135, 1136, 1150,
                                  1157, 1158, 1159, 1160, 1161, 1162, 1170, 1195, 1196, 1198, 1244, 1250, 1251,
                                  1635, 1636, 1645, 1646, 1750, 1751};
    // Both ends belong to the range: range(1015, 1018) adds four ids.
    auto range = [&](std::int32_t a, std::int32_t b) {
        for (std::int32_t id = a; id <= b; ++id) ids.insert(id);
    };
    range(1015, 1018);
    range(1080, 1099);
    range(1101, 1107);
    range(1153, 1155);
    range(1171, 1176);
    range(1180, 1185);
    range(1190, 1193);
    range(1240, 1243);
    range(1600, 1604);
    range(1630, 1633);
    range(1640, 1642);
    range(1700, 1707);
    return ids;
}

// The counters add 1 for a call with false and 100 for a call with true, so a total of 1 tells
// both that there was one call and which flag it carried.
int gMenuPaintSyncs = 0;
int gMenuTextRefreshes = 0;
void MenuCountPaintSync(bool flag) { gMenuPaintSyncs += flag ? 100 : 1; }
void MenuCountTextRefresh(bool flag) { gMenuTextRefreshes += flag ? 100 : 1; }
int gMenuDialogAnswer = 0;
int MenuSelectSameAnswer() { return gMenuDialogAnswer; }
int MenuLayerDialogAnswer(ViewTransform*, Layer*) { return gMenuDialogAnswer; }
int gMenuCloses = 0;
void MenuCountClose(EditingViewOwner*) { ++gMenuCloses; }
bool gMenuFollow = false;
bool MenuFollowsSelection() { return gMenuFollow; }

// Runs the dispatcher on the seeded document with the palettes, dialogs and owner services
// replaced by counters and fixed answers. The tool box is not made in SetUp, so tests that do not
// call MakeToolBox run with gToolBox null.
class MenuCommandsTest : public UndoDocTest {
public:
    void SetUp() override {
        UndoDocTest::SetUp();
        // Some code reaches the view through the global, so it is set for each test and cleared
        // again in TearDown before the base class takes the view's document down.
        gEditingView = &view_;
        gMenuPaintSyncs = gMenuTextRefreshes = gMenuCloses = 0;
        gMenuDialogAnswer = 0;
        gMenuFollow = false;
    }
    void TearDown() override {
        gEditingView = nullptr;
        // The global is cleared before the box it points to is destroyed.
        gToolBox = nullptr;
        box_.reset();
        // Commands such as 1645 write to the options, which outlive the test.
        seam::ResetDefaultOptions();
        UndoDocTest::TearDown();
    }
    void MakeToolBox() {
        box_ = std::make_unique<TBx>(MakeRecordingTool);
        gToolBox = box_.get();
        box_->SelectTool(kToolRows[kRectangle].command, false);
    }
    std::array<std::int32_t, TEditingView::kSelectionCounts> Census(std::uint32_t* bits = nullptr) {
        std::int32_t counts[TEditingView::kSelectionCounts];
        // Filled with a value that no count can have, so a slot the census fails to write shows as
        // -7 instead of passing for a 0.
        for (std::int32_t& c : counts) c = -7;
        const std::uint32_t result = view_.CountSelection(counts);
        if (bits) *bits = result;
        std::array<std::int32_t, TEditingView::kSelectionCounts> out{};
        std::copy(std::begin(counts), std::end(counts), out.begin());
        return out;
    }
    std::unique_ptr<TBx> box_;
    RSeamOverride<seam::PaletteSyncFn> paintSync_{seam::SyncPaintPalette, MenuCountPaintSync};
    RSeamOverride<seam::PaletteSyncFn> textRefresh_{seam::MarkTextPaletteForRefresh, MenuCountTextRefresh};
    RSeamOverride<seam::LayerFollowsSelectionFn> follow_{seam::LayerFollowsSelection, MenuFollowsSelection};
};

TEST_F(MenuCommandsTest, EveryIdOfTheTablesIsTheViewsAndEveryGapGoesBack) {
    Seed();
    const std::set<std::int32_t> ids = MenuIdsOfTheTables();
    // Asked of the dispatcher's table alone: running 990-1760 would open
    // and change too much for one document.
    for (std::int32_t id = 990; id <= 1760; ++id)
        EXPECT_EQ(TEditingView::IsMenuCommand(id), ids.count(id) == 1) << id;
    // These ids are really run, chosen from both sides: gaps next to valid ids and numbers far
    // outside, 1244 + 1 being the gap behind a valid one. None of them is in the set, so each must
    // be handed back with 0.
    for (std::int32_t id : {-1, 0, 997, 1000, 1100, 1134, 1151, 1244 + 1, 1752, 40000})
        EXPECT_EQ(view_.DoMenuCommand(id), ids.count(id) == 1 ? 1 : 0) << id;
    // An id whose precondition fails is still the view's.
    for (std::int32_t id : {1072, 1075, 1076, 1703, 1244, 1604}) EXPECT_EQ(view_.DoMenuCommand(id), 1) << id;
}

TEST_F(MenuCommandsTest, DeleteWithNothingSelectedClearsTheMaskAndRefreshesThePalettes) {
    Seed();
    // Set to something other than 0, so that clearing it can be seen.
    gAttrDiffMask = 0xFFu;
    const std::string before = Text();
    EXPECT_EQ(view_.DoMenuCommand(1013), 1);
    EXPECT_EQ(gAttrDiffMask, 0u);
    EXPECT_EQ(gMenuPaintSyncs, 1);
    EXPECT_EQ(gMenuTextRefreshes, 1);
    EXPECT_EQ(Text(), before);
    // Rows without R leave the palettes alone.
    view_.DoMenuCommand(1111);
    // Still 1, the count left by Delete.
    EXPECT_EQ(gMenuPaintSyncs, 1);
}

TEST_F(MenuCommandsTest, ProceduralPaintFiveAndCombineFourChangeNothing) {
    Seed();
    // Two paths are selected, so a command that did act would have something to change and would
    // show in the text.
    Select({p1, p3});
    const std::string before = Text();
    EXPECT_EQ(view_.DoMenuCommand(1604), 1);
    EXPECT_EQ(view_.DoMenuCommand(1244), 1);
    EXPECT_EQ(Text(), before);
    EXPECT_TRUE(list_->Empty());
}

TEST_F(MenuCommandsTest, SelectSameWithNoBoxDeselectsAndACancelOnlyRefreshes) {
    Seed();
    RSeamOverride<seam::SelectSameDialogFn> dialog(seam::SelectSameDialog, MenuSelectSameAnswer);
    Select({p1, rect});
    // A cancel keeps the selection but still refreshes the palettes once. An answer of 0, accepted
    // with no box ticked, compares nothing and deselects everything.
    gMenuDialogAnswer = seam::kDialogCancelled;
    view_.DoMenuCommand(1012);
    EXPECT_EQ(p1->IsSelected(), 1);
    EXPECT_EQ(gMenuPaintSyncs, 1);
    gMenuDialogAnswer = 0;
    view_.DoMenuCommand(1012);
    EXPECT_EQ(p1->IsSelected(), 0);
    EXPECT_EQ(rect->IsSelected(), 0);
    EXPECT_EQ(gMenuPaintSyncs, 2);
}

TEST_F(MenuCommandsTest, LayerRowsNeedACurrentLayerAndUpOneOnTheLastRecordsNothing) {
    Seed();
    const std::string before = Text();
    view_.DoMenuCommand(1705);  // no current layer
    EXPECT_TRUE(list_->Empty());
    // Index 1 is the last of the two seeded layers. Up means towards the end of the chain, so Up
    // One has nowhere to go, while Down One puts l2 at the head.
    view_.SetCurrentLayer(1);
    view_.DoMenuCommand(1705);
    EXPECT_TRUE(list_->Empty());
    EXPECT_EQ(Text(), before);
    view_.DoMenuCommand(1706);
    EXPECT_STREQ(list_->UndoActionName(), "Layer Down One");
    EXPECT_EQ(head_, l2);
}

TEST_F(MenuCommandsTest, LayerOptionsThatCannotBeBuiltAlertsAndRaisesMinusFive) {
    Seed();
    RSeamOverride<seam::LayerOptionsDialogFn> dialog(seam::LayerOptionsDialog, MenuLayerDialogAnswer);
    int redraws = 0;
    // The lambda below captures nothing, so it reaches the local count through a static pointer.
    static int* counter = nullptr;
    counter = &redraws;
    RSeamOverride<seam::PaletteUpdateFn> redraw(seam::RedrawLayersPalette, [] { ++*counter; });
    gMenuDialogAnswer = seam::kLayerDialogNotBuilt;
    // RTryCatch answers 0 when nothing was raised and the error's number otherwise.
    EXPECT_EQ(RTryCatch([&] { view_.DoMenuCommand(1702); }), 0);  // no current layer: no dialog
    view_.SetCurrentLayer(0);
    EXPECT_EQ(RTryCatch([&] { view_.DoMenuCommand(1702); }), -5);
    const auto texts = MessageBoxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("Failure occur!!!"), std::string::npos);
    gMenuDialogAnswer = 0;
    // An answer of 0 neither raises nor redraws; the palette is redrawn only after changes were
    // applied.
    view_.DoMenuCommand(1702);
    EXPECT_EQ(redraws, 0);
    gMenuDialogAnswer = seam::kLayerDialogApplied;
    view_.DoMenuCommand(1702);
    EXPECT_EQ(redraws, 1);
}

TEST_F(MenuCommandsTest, ZoomInStopsAtTheLastFactorAndOutAtTheFirst) {
    // 32 is the largest factor and 0.125 the smallest. A step past either end leaves the scale as
    // it is, while a step out from 32 goes to the next factor, 23.
    view_.SetScale(32, 32);
    view_.DoMenuCommand(1160);
    EXPECT_EQ(view_.xScale, 32.0);
    view_.DoMenuCommand(1161);
    EXPECT_EQ(view_.xScale, 23.0);
    view_.SetScale(0.125, 0.125);
    view_.DoMenuCommand(1161);
    EXPECT_EQ(view_.xScale, 0.125);
}

TEST_F(MenuCommandsTest, ToolRowsWaitForAPressToEndAndSelectTheirToolFirst) {
    Seed();
    MakeToolBox();
    Tool* rectangle = box_->CurrentTool();
    Tool* anchor = box_->FindToolByCommand(1132, nullptr);
    ASSERT_NE(anchor, nullptr);
    // While the current tool is in a press the command is dropped, not put off: once active is 0
    // again it has to be given a second time to take effect.
    rectangle->active = 1;  // in a press
    view_.DoMenuCommand(1630);
    EXPECT_EQ(box_->CurrentTool(), rectangle);
    rectangle->active = 0;
    view_.DoMenuCommand(1630);
    EXPECT_EQ(box_->CurrentTool(), anchor);
    // This row selects its tool, 1147, even though another tool is current by now.
    view_.DoMenuCommand(1636);
    EXPECT_EQ(box_->CurrentTool(), box_->FindToolByCommand(1147, nullptr));
    // The arc modes set the Ellipse tool's mode without selecting it (the
    // recording tools have none: nothing happens, and nothing breaks).
    view_.DoMenuCommand(1641);
    EXPECT_EQ(box_->CurrentTool(), box_->FindToolByCommand(1147, nullptr));
}

TEST_F(MenuCommandsTest, CloneUsesTheOptionsOffsetWhileDuplicateUsesTheSequence) {
    Seed();
    Select({p1});
    view_.newSequence = 1;
    // Gives the view a remembered move of (10, 0). Clone must pass over it and use the options'
    // offset, 36 both ways, so the two sources cannot be mistaken for each other.
    view_.RememberTransform(TransformHandle::Translation(10, 0), true);
    view_.DoMenuCommand(1002);
    EXPECT_STREQ(list_->UndoActionName(), "Clone");
    // The copy is placed directly behind its original.
    ASSERT_NE(p1->next, nullptr);
    GraphComp* made = p1->next;
    ASSERT_TRUE(comptype::IsClone(made->TypeCode()));
    EXPECT_EQ(made->transform.Numbers().tx, 36.0f);
    EXPECT_EQ(made->transform.Numbers().ty, 36.0f);
    Select({p1});
    view_.DoMenuCommand(1001);
    EXPECT_STREQ(list_->UndoActionName(), "Duplicate");
}

TEST_F(MenuCommandsTest, SnapsAndPressureRedrawNothingWhileGridAndPreviewRedrawTheView) {
    TestViewOwner owner(400, 300);
    view_.SetOwner(&owner);
    // Attaching the owner may itself invalidate, so the log is emptied before the commands under
    // test.
    owner.ClearLogs();
    const std::int32_t snap = view_.snapToGrid;
    for (std::int32_t id : {1111, 1112, 1645, 1646}) view_.DoMenuCommand(id);
    EXPECT_TRUE(owner.invalidated.empty());
    // Flipped exactly once by the four commands.
    EXPECT_EQ(view_.snapToGrid, 1 - snap);
    EXPECT_EQ(seam::OptionValue("UsePressure"), 1.0);
    // 1645 is a switch: it was on after the first round and goes off when given again.
    view_.DoMenuCommand(1645);
    EXPECT_EQ(seam::OptionValue("UsePressure"), 0.0);
    owner.ClearLogs();
    const std::int32_t grid = view_.gridOn;
    view_.DoMenuCommand(1150);
    EXPECT_EQ(view_.gridOn, 1 - grid);
    ASSERT_EQ(owner.invalidated.size(), 1u);
    // The single redraw has to span the owner's full width of 400. It may reach further.
    EXPECT_LE(owner.invalidated[0].left, 0);
    EXPECT_GE(owner.invalidated[0].right, 400);
    owner.ClearLogs();
    view_.DoMenuCommand(1154);
    EXPECT_EQ(view_.previewMode, 0x2000);
    EXPECT_EQ(owner.invalidated.size(), 1u);
    // The owner is local to the test, so the view lets go of it before it is destroyed.
    view_.SetOwner(nullptr);
}

TEST_F(MenuCommandsTest, StrokePageRowsRunOnlyOnAStrokePage) {
    RSeamOverride<seam::OwnerServiceFn> close(seam::RequestClose, MenuCountClose);
    view_.pageMode = 0;
    // The command is accepted on an ordinary page too but does nothing there; only the page mode
    // differs between the two calls.
    view_.DoMenuCommand(1072);
    EXPECT_EQ(gMenuCloses, 0);
    view_.pageMode = 1;
    view_.DoMenuCommand(1072);
    EXPECT_EQ(gMenuCloses, 1);
}

// ---- The census ----

TEST_F(MenuCommandsTest, CensusCountsGroupsOnceAndTheirChildrenEach) {
    Seed();
    Select({p2, p3, clone, text});
    std::uint32_t bits = 0;
    // The census writes its counts into the array, returns the bits and marks the layers as it
    // goes. Counts of all objects and counts of the selection stand side by side, so n[0] is 8
    // with four objects selected.
    const auto n = Census(&bits);
    EXPECT_EQ(n[0], 8);   // every leaf: p1, p2, p3, clone, arc, p4, text, rect
    EXPECT_EQ(n[1], 4);
    EXPECT_EQ(n[2], 2);
    EXPECT_EQ(n[8], 1);   // the group, once
    EXPECT_EQ(n[11], 1);  // the clone
    EXPECT_EQ(n[12], 2);  // two leading layers
    EXPECT_EQ(n[13], 0);
    EXPECT_EQ(n[14], 1);  // the text is on its path
    EXPECT_EQ(n[16], 1);  // the clone's translation; the paths' identities do not count
    EXPECT_EQ(bits, 0u);
    // This field carries the census's mark for a layer with something selected in it. Both layers
    // have it now; with p1 alone selected, l2 must lose it.
    EXPECT_EQ(l1->reserved, 1u);
    EXPECT_EQ(l2->reserved, 1u);
    Select({p1});
    Census();
    EXPECT_EQ(l2->reserved, 0u);  // rewritten at every census
}

TEST_F(MenuCommandsTest, CensusCountsNoLayersWithoutALeadingOneAndReadsNodesAndArcs) {
    Seed();
    // A loose object in front of the layers.
    GraphComp* loose = UndoPath(300, 300);
    // Linked in by hand in both directions, so that the first object is no longer a layer. The
    // count of layers looks only at those leading the list, so it drops to 0 although both layers
    // are still there.
    loose->next = head_;
    head_->prev = loose;
    head_ = loose;
    view_.objects = CompList(&head_);
    Select({p3, arc});
    // Two tagged nodes on one path: they give the 1 in n[5] and the 2 in n[6].
    p3->TagNode(0, 0);
    p3->TagNode(1, 0);
    // The joint is a field of several bits, so the old kind is masked out before the new one is
    // put in. A plain "or" could leave a mixture of two kinds.
    p3->Nodes()[1].flags = static_cast<std::uint8_t>((p3->Nodes()[1].flags & ~PathPoint::kJointMask) |
                                                     PathPoint::kSmoothJoint);
    arc->arcKind = 1;
    std::uint32_t bits = 0;
    const auto n = Census(&bits);
    EXPECT_EQ(n[12], 0);
    EXPECT_EQ(n[5], 1);
    EXPECT_EQ(n[6], 2);
    EXPECT_EQ(n[7], 1);  // the first node of the open path is an end
    EXPECT_EQ(bits, 0x1u | 0x4u | 0x80u);
}

TEST_F(MenuCommandsTest, CensusMakesTheOneLayerCurrentOnlyWhenThePaletteFollows) {
    Seed();
    view_.SetCurrentLayer(0);
    Select({rect});
    Census();
    // rect lies in layer 1, yet layer 0 stays current because the palette does not follow the
    // selection here.
    EXPECT_EQ(view_.CurrentLayerIndex(), 0);
    gMenuFollow = true;
    // With objects from both layers selected there is no single layer to follow, so the current
    // one is kept.
    Select({p1, rect});
    Census();
    EXPECT_EQ(view_.CurrentLayerIndex(), 0);  // two layers
    Select({rect});
    Census();
    EXPECT_EQ(view_.CurrentLayerIndex(), 1);
}

// ---- Every recording row, undone and redone ----

struct MenuUndoRow {
    std::int32_t id;
    const char* action;
    // Runs on the freshly seeded document before the command and prepares what it needs. Null
    // where the seeded document will do.
    std::function<void(MenuCommandsTest&)> setup;
    // False where the row may find nothing to change (a joint already so).
    bool changes = true;
    // Undo and redo deselect everything: what the row selected that the
    // text shows (tagged nodes) is put back before the texts are compared.
    std::function<void(MenuCommandsTest&)> reselect = nullptr;
};

TEST_F(MenuCommandsTest, EveryRecordingRowUndoesAndRedoesToTheSameText) {
    using T = MenuCommandsTest;
    // Four objects of different kinds from the seeded document, shared by the alignment, stacking
    // and distribution rows.
    auto pathsAndRect = [](T& t) { t.Select({t.p1, t.p3, t.rect, t.arc}); };
    std::vector<MenuUndoRow> rows = {
        {1002, "Clone", [](T& t) { t.Select({t.p2}); }},
        {1001, "Duplicate", [](T& t) { t.Select({t.p1, t.g}); }},
        {1013, "Delete", [](T& t) { t.Select({t.p1, t.rect}); }},
        {1101, "To Front", [](T& t) { t.Select({t.p1}); }},
        {1102, "To Back", [](T& t) { t.Select({t.arc}); }},
        {1103, "Up One", [](T& t) { t.Select({t.clone}); }},
        {1104, "Down One", [](T& t) { t.Select({t.arc}); }},
        {1105, "Group", [](T& t) { t.Select({t.p1, t.arc}); }},
        {1106, "UnGroup", [](T& t) { t.Select({t.g}); }},
        {1004, "To Path", [](T& t) { t.Select({t.rect, t.arc}); }},
        {1135, "Make Mask", [](T& t) { t.Select({t.p1, t.arc}); }},
        {1195, "Make Compound", [](T& t) { t.Select({t.p1, t.p3, t.arc}); }},
        {1198, "Reverse Path", [](T& t) { t.Select({t.p1, t.p3}); }},
        {1240, "Unite", [](T& t) { t.Select({t.p3, t.rect}); }},
        {1250, "Reset Transform", [](T& t) {
             // Gives the path a transform to reset; an untouched one would leave the command
             // nothing to change.
             t.p1->transform.Rotate(30);
             t.Select({t.p1});
         }},
        {1251, "Reset Transform", [](T& t) {
             t.p1->transform.Rotate(30);
             t.Select({t.p1});
         }},
        {1700, "New Layer", nullptr},
        {1701, "Remove Layer", [](T& t) { t.view_.SetCurrentLayer(1); }},
        {1703, "Layer To Top", [](T& t) { t.view_.SetCurrentLayer(0); }},
        {1704, "Layer To Back", [](T& t) { t.view_.SetCurrentLayer(1); }},
        {1705, "Layer Up One", [](T& t) { t.view_.SetCurrentLayer(0); }},
        {1706, "Layer Down One", [](T& t) { t.view_.SetCurrentLayer(1); }},
        {1707, "Move Objs Across Layers", [](T& t) {
             // The current layer is the destination. p1 and the group have to come from another
             // layer for the command to move anything.
             t.view_.SetCurrentLayer(1);
             t.Select({t.p1, t.g});
         }},
        {1750, "Attach Text to Path", [](T& t) {
             t.Select({t.text});
             // The seeded text already sits on a path, so it is released first and then selected
             // together with p3, its new path. The undo record of this release is thrown away when
             // the list is replaced below.
             t.view_.ReleaseTextFromPath();
             t.Select({t.text, t.p3});
         }},
        {1751, "Release Text from Path", [](T& t) { t.Select({t.text}); }},
    };
    // The four ids share a setup that tags node 1 and makes it smooth. For 1015 and 1016 the text
    // need not change, so only 1017 and 1018 require a difference.
    for (std::int32_t id = 1015; id <= 1018; ++id)
        rows.push_back({id, "Edit Node",
                        [](T& t) {
                            t.Select({t.p3});
                            t.p3->TagNode(1, 0);
                            t.p3->Nodes()[1].flags |= PathPoint::kSmoothJoint;
                        },
                        id >= 1017, [](T& t) { t.p3->TagNode(1, 0); }});
    for (std::int32_t id : {1171, 1172, 1173, 1174, 1175, 1176}) rows.push_back({id, "Alignment", pathsAndRect});
    for (std::int32_t id : {1190, 1191, 1192, 1193}) rows.push_back({id, "Stack", pathsAndRect});
    for (std::int32_t id : {1180, 1181, 1182, 1183, 1184, 1185}) rows.push_back({id, "Distribution", pathsAndRect});
    for (const MenuUndoRow& row : rows) {
        SCOPED_TRACE(row.id);
        TearDown();
        SetUp();
        Seed();
        if (row.setup) row.setup(*this);
        // A new list drops what the setup recorded, so the first undo name and the first undo
        // belong to the command itself. The view holds a plain pointer to the old list, which is
        // gone after this line, so it is set again at once.
        list_ = std::make_unique<UndoList>(10);
        view_.undoList = list_.get();
        const std::string before = Text();
        ASSERT_EQ(view_.DoMenuCommand(row.id), 1);
        const std::string after = Text();
        // Checked before the name is asked for, since a command that recorded nothing has none.
        ASSERT_FALSE(list_->Empty());
        EXPECT_STREQ(list_->UndoActionName(), row.action);
        if (row.changes) {
            EXPECT_NE(after, before);
        }
        auto reselect = [&] {
            if (row.reselect) row.reselect(*this);
        };
        // 999 undoes and 998 redoes. The second undo catches a redo that restores the text but
        // leaves the record unfit to be undone again.
        view_.DoMenuCommand(999);
        reselect();
        EXPECT_SAME_TEXT(Text(), before);
        view_.DoMenuCommand(998);
        reselect();
        EXPECT_SAME_TEXT(Text(), after);
        view_.DoMenuCommand(999);
        reselect();
        EXPECT_SAME_TEXT(Text(), before);
    }
}

// ---- Random id sequences (the dispatcher's fuzzer) ----

TEST_F(MenuCommandsTest, RandomIdSequencesWithAnUndoAfterEachRestoreTheText) {
    const std::set<std::int32_t> tableIds = MenuIdsOfTheTables();
    // A set is sorted, so the pool has the same order in every run, and a seed and a step always
    // pick the same id.
    std::vector<std::int32_t> pool(tableIds.begin(), tableIds.end());
    // Ids that are not the view's are mixed in; they must pass without an error or a record.
    for (std::int32_t id : {0, 997, 1000, 1100, 1134, 1151, 1199, 1300, 1760}) pool.push_back(id);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        MakeToolBox();
        Seed();
        // The numbers this engine gives for a seed are fixed by the C++ standard, and they are
        // reduced with % because the standard distributions may differ between libraries. A
        // failing seed and step can so be repeated anywhere.
        std::mt19937 random(seed);
        // The document is carried from step to step, so each command meets what the earlier ones
        // left behind.
        for (int step = 0; step < 60; ++step) {
            const std::int32_t id = pool[random() % pool.size()];
            SCOPED_TRACE(id);
            // A random selection over the seeded objects.
            for (GraphComp* c : {static_cast<GraphComp*>(p1), static_cast<GraphComp*>(p3),
                                 static_cast<GraphComp*>(arc), static_cast<GraphComp*>(rect)})
                if (view_.objects.FindOwnerList(c, false).head) c->Select(random() % 2 == 0);
            // Tagged nodes show in the text, and undo untags them.
            {
                CompIter all;
                for (GraphComp* c = all.First(head_, walk::kEnterGroups); c; c = all.Next()) c->UntagAllNodes(0);
            }
            // One list per step: the undo below can then reach only this command's record.
            list_ = std::make_unique<UndoList>(10);
            view_.undoList = list_.get();
            const std::string before = Text();
            const std::int16_t error = RTryCatch([&] { view_.DoMenuCommand(id); });
            // No command may raise, whatever the random selection is.
            EXPECT_EQ(error, 0);
            // Undo and redo are not undone themselves, and an empty list means that the command
            // recorded nothing, so there is no record to take back.
            if (id == 999 || id == 998 || list_->Empty()) continue;
            view_.UndoRedo(false, false);
            EXPECT_SAME_TEXT(Text(), before);
        }
    }
}

}  // namespace
