// The Repeat tool over a stroke-definition page 200 x 60 points whose x axis
// lies at device y 90 from device x 20 (page x 0) to 220 (page x W): the
// groups of the repeat records in use, the drags of their bars and corners,
// the Shift-click options and the object menu's repeat commands.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/model/group_comp.h"
#include "drawing/model/path_comp.h"
#include "editing/document/doc_info.h"
#include "editing/document/folder.h"
#include "editing/tests/support/editing_test.h"
#include "editing/tests/support/gestures.h"
#include "editing/tools/repeat_tool.h"
#include "editing/seams.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "render/resource_icon_reader.h"
#include "render/seams.h"
#include "strokes/engine_state.h"

namespace {

constexpr std::int32_t kRepeatToolRow = 1147;

void RepeatPage(gesture::World& w) {
    auto* page = new Folder;
    w.view.pages.push_back(page);
    auto* document = new DocInfo("Page", false);
    page->AttachDocInfo(document);
    document->paperWidth = 200.0;
    document->paperHeight = 60.0;
    document->modified = 0;
    w.view.currentPage = 0;
    w.view.SetOrigin(FloatPoint{-20.0f, 90.0f});
}

PathComp* RepeatCarrier(FloatPoint a, FloatPoint b, const PathRepeat* record) {
    const FloatPoint points[2] = {a, b};
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, 2, points, nullptr, nullptr, false);
    if (record) path->SetRepeatRecord(record);
    return path;
}

// A and B carry equal records of extents 20 and
// 30; C carries none; F, flat on the axis, the whole stroke.
std::vector<GraphComp*> RepeatPagePaths() {
    const PathRepeat section{0.25f, 0.75f, 1.0f, 0};
    const PathRepeat same{0.25f, 0.75f, 1.0f, 0};
    const PathRepeat whole{0.0f, 1.0f, 1.0f, 0};
    return {RepeatCarrier({0, 20}, {100, -20}, &section), RepeatCarrier({50, 30}, {150, 10}, &same),
            RepeatCarrier({100, -50}, {150, -50}, nullptr), RepeatCarrier({20, 0}, {180, 0}, &whole)};
}

void SelectCarriers(gesture::World& w) {
    int i = 0;
    for (GraphComp* c = w.head; c; c = c->next, ++i)
        if (i < 2) c->Select(true);
}

class RepeatToolTest : public GestureTest {
protected:
    void SetUp() override {
        GestureTest::SetUp();
        prepare = RepeatPage;
        pressRedraws = true;
        // The test resources hold no marks, the outline is drawn only once
        // the pointer moved, and object drags move nothing.
        showsFeedback = false;
    }
    RepeatTool* Tool() { return dynamic_cast<RepeatTool*>(TEditingView::TheTool()); }
    PathComp* Path(int i) {
        GraphComp* c = W().head;
        for (; i > 0 && c; --i) c = c->next;
        return dynamic_cast<PathComp*>(c);
    }
    void Open() {
        RepeatPage(W());
        LoadFixture("repeat_page.txt");
        ASSERT_TRUE(W().SelectTool(kRepeatToolRow));
        ASSERT_NE(Tool(), nullptr);
        Tool()->CollectGroups();
    }
    DocInfo* Page() { return W().view.CurrentDocInfo(); }
};

TEST_F(RepeatToolTest, TheFixtureIsTheBuiltPage) {
    W().Adopt(RepeatPagePaths());
    if (std::getenv("KESTRIN_WRITE_GOLDENS")) {
        std::ofstream(GestureDataPath("repeat_page.txt"), std::ios::binary) << W().Text();
        return;
    }
    EXPECT_EQ(W().Text(), GestureFile("repeat_page.txt"));
}

TEST_F(RepeatToolTest, EqualRecordsMakeOneGroupOfTheLargerExtent) {
    Open();
    ASSERT_EQ(Tool()->groups.size(), 2u);
    EXPECT_FLOAT_EQ(Tool()->groups[0].record.first, 0.25f);
    EXPECT_DOUBLE_EQ(Tool()->groups[0].extent, 30.0);
    EXPECT_EQ(Tool()->groups[0].flag, 1);
    EXPECT_DOUBLE_EQ(Tool()->groups[1].extent, 0.0);
    EXPECT_EQ(gCachedRepeatCount, -1);
}

TEST_F(RepeatToolTest, Gestures) {
    afterLoad = SelectCarriers;
    // The section's start bar at device x 70, its end bar at 170 from y 60
    // to 120 (extent 30).
    const GestureRow rows[] = {
        {"start bar to W / 2", kRepeatToolRow, "repeat_page.txt", "down 70,100; move 90,100; move 120,100; up 120,100",
         "repeat_start_bar.txt", "Repeatable"},
        {"end bar corner to e / 2", kRepeatToolRow, "repeat_page.txt", "down 170,60; move 170,70; move 170,75; up 170,75",
         "repeat_end_corner.txt", "Repeatable"},
        {"end bar to 3 W / 4 + 20", kRepeatToolRow, "repeat_page.txt",
         "down 170,100; move 180,100; move 190,100; up 190,100", "repeat_end_bar.txt", "Repeatable"},
        {"within 4 pixels", kRepeatToolRow, "repeat_page.txt", "down 70,100; move 73,100; up 73,100",
         "repeat_selected.txt", nullptr},
        {"an object drag", kRepeatToolRow, "repeat_page.txt", "down 125,140; move 140,150; move 160,160; up 160,160",
         "repeat_object_drag.txt", nullptr},
    };
    for (const GestureRow& row : rows) {
        RunGestureRow(row);
        EXPECT_EQ(gCachedRepeatCount, -1) << row.name;
    }
}

TEST_F(RepeatToolTest, AScrollUnderTheDragLeavesNoOutlineBehind) {
    afterLoad = SelectCarriers;
    // The view moved: the picture is the fresh drawing after the release's
    // update, not the one before the press.
    tracelessRelease = false;
    RunGestureRow({"scrolled", kRepeatToolRow, "repeat_page.txt",
                   "down 70,100; move 90,100; scroll 10,0; move 120,100; up 120,100", "repeat_scrolled.txt",
                   "Repeatable"});
}

TEST_F(RepeatToolTest, AFlatCarriersEndBarDragGivesAFiniteHeight) {
    afterLoad = [](gesture::World& w) { w.head->next->next->next->Select(true); };
    // F's section: the end bar at device x 220, one pixel tall either way.
    RunGestureRow({"flat", kRepeatToolRow, "repeat_page.txt", "down 220,89; move 220,84; move 220,80; up 220,80",
                   "repeat_flat.txt", "Repeatable"});
    const PathRepeat* record = Path(3)->Repeat();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(std::isfinite(record->third));
    EXPECT_NEAR(record->third, 10.0f, 0.01f);
}

TEST_F(RepeatToolTest, AShiftClickOnTheEndBarSwitchesItsOptionWithoutAnUndoStep) {
    Open();
    SelectCarriers(W());
    Tool()->CollectGroups();
    ASSERT_EQ(Tool()->groups[0].flag, 0);
    ASSERT_TRUE(W().Run("down 170,100 shift; up 170,100; none"));
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(Path(i)->Repeat(), nullptr);
        EXPECT_EQ(Path(i)->Repeat()->flags, RepeatTool::kEndOption) << i;
    }
    EXPECT_TRUE(W().undo.Empty());
    ASSERT_NE(Page(), nullptr);
    EXPECT_EQ(Page()->modified, 1);
    EXPECT_EQ(Tool()->groups[0].record.flags, RepeatTool::kEndOption);
    // Again: switched back.
    ASSERT_TRUE(W().Run("down 170,100 shift; up 170,100; none"));
    EXPECT_EQ(Path(0)->Repeat()->flags, 0);
}

TEST_F(RepeatToolTest, AShiftOfTheTemporaryMaskAloneDrags) {
    Open();
    SelectCarriers(W());
    Tool()->CollectGroups();
    // The press is told of a Shift the keyboard does not hold.
    ToolMouseDown(Tool(), 4, 170, 100, 0);
    EXPECT_GE(Tool()->draggedGroup, 0);
    EXPECT_EQ(Path(0)->Repeat()->flags, 0);
    ToolMouseUp(Tool(), 170, 100, 0);
}

TEST_F(RepeatToolTest, AClickOnAnUnselectedGroupSelectsExactlyItsCarriers) {
    Open();
    ASSERT_TRUE(W().Run("down 70,100; up 70,100"));
    EXPECT_TRUE(Path(0)->IsSelected());
    EXPECT_TRUE(Path(1)->IsSelected());
    EXPECT_FALSE(Path(2)->IsSelected());
    EXPECT_FALSE(Path(3)->IsSelected());
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(RepeatToolTest, AClickOnAnUnselectedGroupLeavesALockedLayersCarrierAlone) {
    RepeatPage(W());
    std::vector<GraphComp*> paths = RepeatPagePaths();
    GraphComp* locked = paths[0];
    auto* layer = new Layer(locked, nullptr, nullptr, true);
    layer->editable = 0;
    W().Adopt({layer, paths[1], paths[2], paths[3]});
    // Made paths start selected; nothing is here.
    W().view.objects.SelectAll(nullptr, false);
    W().Repaint();
    ASSERT_TRUE(W().SelectTool(kRepeatToolRow));
    ASSERT_NE(Tool(), nullptr);
    Tool()->CollectGroups();
    ASSERT_TRUE(W().Run("down 70,100; up 70,100"));
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_TRUE(paths[1]->IsSelected());
    EXPECT_FALSE(paths[3]->IsSelected());
}

// ---- With the program's marks ----

class RepeatPixelsTest : public RepeatToolTest {
protected:
    void SetUp() override {
        RepeatToolTest::SetUp();
        program_ = OpenResourceFile(KESTRIN_RESOURCE_FILE);
        ASSERT_NE(program_, nullptr) << KESTRIN_RESOURCE_FILE;
        saved_ = gCurrentResourceFile;
        gCurrentResourceFile = program_;
    }
    void TearDown() override {
        RepeatToolTest::TearDown();
        if (program_) {
            gCurrentResourceFile = saved_;
            CloseResourceFile(program_);
        }
    }
    COLORREF Pixel(int x, int y) { return GetPixel(W().surface.dc(), x, y); }

    RSeamOverride<seam::ReadIconImageFn> reader_{seam::ReadIconImage, ReadResourceIconImage};
    RResourceFile* program_ = nullptr;
    RResourceFile* saved_ = nullptr;
};

TEST_F(RepeatPixelsTest, TheEndOptionsMarkIsDrawnAndRemoved) {
    // A row first, so the tool is made with the marks of the resources.
    afterLoad = SelectCarriers;
    RunGestureRow({"within 4 pixels", kRepeatToolRow, "repeat_page.txt", "down 70,100; move 73,100; up 73,100",
                   "repeat_selected.txt", nullptr});
    SelectCarriers(W());
    Tool()->CollectGroups();
    W().Repaint();
    // The end spine point of the section: (170, 90).
    const COLORREF plain = Pixel(170, 90);
    ASSERT_TRUE(W().Run("down 170,100 shift; up 170,100; none"));
    W().Flush();
    const COLORREF marked = Pixel(170, 90);
    EXPECT_NE(marked, plain);
    EXPECT_TRUE(W().surface.Pixels() == W().FreshPicture());
    ASSERT_TRUE(W().Run("down 170,100 shift; up 170,100; none"));
    W().Flush();
    EXPECT_EQ(Pixel(170, 90), plain);
    EXPECT_TRUE(W().undo.Empty());
}

TEST_F(RepeatToolTest, TheCursorNamesThePartUnderThePointer) {
    Open();
    SelectCarriers(W());
    Tool()->CollectGroups();
    struct Case {
        int x, y;
        std::int16_t cursor;
    };
    // The end bar's top corner, its bottom corner, the start bar, the end
    // bar, the top edge.
    const Case cases[] = {{170, 60, 1071}, {170, 120, 1071}, {70, 100, 1076}, {170, 100, 1076}, {120, 60, 1076}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        Tool()->part = RepeatTool::kEdge;
        seam::ClearRecordedCursorIds();
        std::int32_t x = c.x, y = c.y;
        Tool()->cursor = 0;
        Tool()->Locate(&x, &y, false);
        const std::vector<std::int16_t> ids = seam::RecordedCursorIds();
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids.back(), c.cursor);
        // The cursor only: a drag's part stays.
        EXPECT_EQ(Tool()->part, RepeatTool::kEdge);
    }
}

TEST_F(RepeatToolTest, TheRepeatCommands) {
    Open();
    // A keeps its record; C gets the default one.
    Path(0)->Select(true);
    Path(2)->Select(true);
    const std::string before = W().Text();
    gCachedRepeatCount = 7;
    EXPECT_EQ(W().view.DoMenuCommand(1635), 1);
    EXPECT_EQ(gCachedRepeatCount, -1);
    ASSERT_FALSE(W().undo.Empty());
    EXPECT_STREQ(W().undo.UndoActionName(), "Repeatable");
    ASSERT_NE(Path(2)->Repeat(), nullptr);
    EXPECT_FLOAT_EQ(Path(2)->Repeat()->first, 0.0f);
    EXPECT_FLOAT_EQ(Path(2)->Repeat()->second, 1.0f);
    EXPECT_FLOAT_EQ(Path(2)->Repeat()->third, 1.0f);
    EXPECT_FLOAT_EQ(Path(0)->Repeat()->first, 0.25f);
    const std::string added = W().Text();
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), before);
    W().view.UndoRedo(true, false);
    EXPECT_EQ(W().Text(), added);
    // Remove: every selected path's record goes.
    Path(0)->Select(true);
    Path(2)->Select(true);
    EXPECT_EQ(W().view.DoMenuCommand(1636), 1);
    EXPECT_EQ(Path(0)->Repeat(), nullptr);
    EXPECT_EQ(Path(2)->Repeat(), nullptr);
    EXPECT_NE(Path(1)->Repeat(), nullptr);
    EXPECT_STREQ(W().undo.UndoActionName(), "Repeatable");
    W().view.UndoRedo(false, false);
    EXPECT_EQ(W().Text(), added);
}

}  // namespace
