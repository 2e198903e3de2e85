// The drawing menus: every menu of the program reads, and the canvas's
// set-up enables, checks and labels the commands from the document's state.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/options/app_options.h"
#include "app/shell/kestrin_application.h"
#include "app/shell/kestrin_document.h"
#include "app/tests/app_support.h"
#include "app/views/main_view.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "drawing/geom/path_point.h"
#include "drawing/model/path_comp.h"
#include "drawing/text/text_comp.h"
#include "drawing/text/text_style.h"
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menus.h"
#include "framework/handlers/commands.h"

namespace menus_test {

using MenuApplication = app_test::IdleApplication;

// Runs a test body with the main view of a new document while the application is running, then
// reads single menu items back from the scripted platform's menu bars.
class MenuSetupTest : public app_test::AppTest {
protected:
    MenuSetupTest() {
        platform_.events.push_back(nullptr);
        platform_.events.push_back(nullptr);
    }
    // The application is made with new and not deleted here; Run is followed by Shutdown. An
    // ASSERT that fails inside the body leaves just that lambda, so Shutdown still takes place.
    // NewDocument goes through RTryCatch, which turns a raised failure into a code to compare with
    // 0.
    void RunWithView(std::function<void(TMainKestrinView&)> body) {
        auto* application = new MenuApplication([&](MenuApplication& app) {
            ASSERT_EQ(RTryCatch([&] { app.NewDocument(kCommandNew); }), 0);
            auto* document = static_cast<TKestrinDocument*>(app.Documents().Last());
            ASSERT_NE(document, nullptr);
            // Windows are counted from 1, so this is the new document's first window.
            TMainKestrinView* view = MainViewOfWindow(document->DrawingWindowAt(1));
            ASSERT_NE(view, nullptr);
            body(*view);
        });
        application->Run();
        application->Shutdown();
    }
    // The application bar's item of the command, after the view's set-up.
    RTestMenuBar::RItem Item(TMainKestrinView& view, std::int32_t command) {
        // All items are switched off before the view's set-up runs, so an item found enabled was
        // enabled by this set-up and not by an earlier one. The item is returned by value, so a
        // result kept by a test does not change when Item runs again.
        DisableAllMenuItems();
        view.ProcessSetupMenus();
        for (RTestMenuBar* bar : platform_.menus.bars)
            if (bar->IsApplicationBar())
                if (RTestMenuBar::RItem* item = bar->FindItem(command)) return *item;
        // A command that no application bar holds is a test failure; the empty item returned lets
        // the test go on.
        ADD_FAILURE() << "no item " << command;
        return {};
    }
};

// Fetching and parsing share one guarded step, so a menu that is absent and a menu that does not
// parse both show up as a nonzero code beside its id.
TEST_F(MenuSetupTest, EveryMenuOfTheProgramReads) {
    OpenDataFile();
    for (std::int16_t id : {1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 6001, 6002}) {
        std::unique_ptr<RResourceStream> stream;
        RMenuResource menu;
        EXPECT_EQ(RTryCatch([&] {
                      stream = FetchMenuStream(kMenuType, id);
                      ReadMenuResource(*stream, menu);
                  }),
                  0)
            << id;
    }
    CloseDataFile();
}

TEST_F(MenuSetupTest, WithoutADocumentViewOnlyTheAlwaysOnesAndUndoFollow) {
    RunWithView([&](TMainKestrinView& view) {
        TEditingView* current = gEditingView;
        // The default editing view stands in for the state without a document. It is swapped back
        // before the second half, which needs the document's own view.
        gEditingView = gDefaultEditingView;
        struct Row {
            std::int32_t command;
            bool enabled;
        };
        const Row rows[] = {{9000, true}, {9001, true}, {1080, true}, {103, false}, {106, false},
                            {1011, false}, {1150, false}, {1151, false}, {1160, false}, {1700, false},
                            {1105, false}, {1640, false}, {1015, false}, {999, false}, {998, false}};
        // Item repeats the whole set-up for the row, so the rows do not depend on their order.
        for (const Row& row : rows) EXPECT_EQ(Item(view, row.command).enabled, row.enabled) << row.command;
        gEditingView = current;
        // A document view: the view's commands that need only it.
        for (std::int32_t command : {1150, 1151, 1160, 1162, 1700, 1113}) EXPECT_TRUE(Item(view, command).enabled);
        EXPECT_TRUE(Item(view, 1151).checked);
        // The command works as a switch: its item starts checked, and carrying it out once clears
        // the mark at the next set-up.
        ASSERT_TRUE(view.ProcessMenuCommand(1151));
        EXPECT_FALSE(Item(view, 1151).checked);
        // Paste on a stroke page never.
        view.EditingView()->pageMode = 1;
        EXPECT_FALSE(Item(view, 105).enabled);
        // 1072 follows the page mode the other way round from 105: it is on while pageMode is 1
        // and off again at 0.
        EXPECT_TRUE(Item(view, 1072).enabled);
        view.EditingView()->pageMode = 0;
        EXPECT_FALSE(Item(view, 1072).enabled);
    });
}

// The expected texts are built from the undo list's own action names, so the test holds the prefix
// and the joining but not the wording of the names.
TEST_F(MenuSetupTest, UndoAndRedoNameTheirSteps) {
    RunWithView([&](TMainKestrinView& view) {
        TEditingView& ev = *view.EditingView();
        ASSERT_NE(ev.undoList, nullptr);
        EXPECT_EQ(Item(view, 999).text, "&Undo " + std::string(ev.undoList->UndoActionName()));
        EXPECT_EQ(Item(view, 998).text, "&Redo " + std::string(ev.undoList->RedoActionName()));
        EXPECT_FALSE(Item(view, 999).enabled);
        // Without an undo list the texts are bare and both are off.
        UndoList* saved = ev.undoList;
        // The view is without its list just for these set-ups. The pointer goes back before the
        // body ends, because the view lives on until the application shuts down.
        ev.undoList = nullptr;
        EXPECT_EQ(Item(view, 999).text, "&Undo ");
        EXPECT_EQ(Item(view, 998).text, "&Redo ");
        EXPECT_FALSE(Item(view, 998).enabled);
        ev.undoList = saved;
    });
}

// The item's command is 1080 plus the slot: slot 3 is 1083 and slot 4 is 1084. A slot without a
// name keeps its item but switches it off.
TEST_F(MenuSetupTest, QuickStrokesShowTheirSlotsNames) {
    RunWithView([&](TMainKestrinView& view) {
        AppOptions& options = gAppOptions();
        // Six characters hold the five letters of "Brush" and the closing zero that strcpy writes.
        options.quickStrokeNames[3].reset(new char[6]);
        std::strcpy(options.quickStrokeNames[3].get(), "Brush");
        options.quickStrokeNames[4].reset();
        const RTestMenuBar::RItem named = Item(view, 1083);
        EXPECT_EQ(named.text, "Use Stroke &3  Brush (3)");
        EXPECT_TRUE(named.enabled);
        const RTestMenuBar::RItem unnamed = Item(view, 1084);
        // The empty name leaves its surrounding blanks in place, two before it and one after,
        // hence three in a row.
        EXPECT_EQ(unnamed.text, "Use Stroke &4   (4)");
        EXPECT_FALSE(unnamed.enabled);
        // The options belong to the whole program, so the name must not stay behind for later
        // tests.
        options.quickStrokeNames[3].reset();
    });
}

// A selected open path of three nodes at (x, y) in the view's document.
PathComp* AddPath(TEditingView& ev, float x, float y) {
    // For (100, 100) the nodes are (100, 100), (110, 110) and (120, 100), so a second path at x =
    // 200 lies well clear of the first.
    const FloatPoint points[3] = {{x, y}, {x + 10, y + 10}, {x + 20, y}};
    auto* path = new PathComp();
    path->InitFromPoints(PathComp::kPolyline, 3, points, nullptr, nullptr, false);
    path->ComputeBounds();
    EXPECT_TRUE(ev.AddObject(path));
    path->Select(true);
    return path;
}

// Adds a free text of two letters with a single style run, and leaves it selected. What was
// selected before stays so, which lets the caller build up a mixed selection.
TextComp* AddText(TEditingView& ev) {
    GraphAttr attributes;
    TextStyleRun run;
    run.style = std::make_unique<TextStyle>();
    auto* text = new TextComp("ab", run, 1, &attributes, nullptr);
    EXPECT_TRUE(ev.AddObject(text));
    text->Select(true);
    return text;
}

// The steps build on one another: the selection grows from a path and a text to two paths and a
// text, then nodes are tagged, and at last everything is deselected.
TEST_F(MenuSetupTest, TheCensusRowsFollowTheSelection) {
    RunWithView([&](TMainKestrinView& view) {
        TEditingView& ev = *view.EditingView();
        gEditingView = &ev;
        // One path and one free text: the text can go onto the path.
        PathComp* first = AddPath(ev, 100, 100);
        AddText(ev);
        EXPECT_TRUE(Item(view, 1750).enabled);
        EXPECT_TRUE(Item(view, 103).enabled);
        EXPECT_TRUE(Item(view, 1105).enabled);
        // Two paths and a text: not.
        AddPath(ev, 200, 100);
        EXPECT_FALSE(Item(view, 1750).enabled);
        EXPECT_TRUE(Item(view, 1117).enabled);
        // Tagged nodes of two kinds: every node-kind item on, none checked.
        first->TagNode(0, 0);
        first->TagNode(1, 0);
        first->TagNode(2, 0);
        // The joint bits are cleared before the new kind is set, so the node's other flags
        // survive. Node 1 is now smooth while nodes 0 and 2 keep their kind, which makes the
        // tagged nodes a mixture.
        first->Nodes()[1].flags = static_cast<std::uint8_t>((first->Nodes()[1].flags & ~PathPoint::kJointMask) |
                                                          PathPoint::kSmoothJoint);
        for (std::int32_t command = 1015; command <= 1018; ++command) {
            const RTestMenuBar::RItem item = Item(view, command);
            EXPECT_TRUE(item.enabled) << command;
            EXPECT_FALSE(item.checked) << command;
        }
        // Nothing selected: the selection's rows are off again.
        ev.SelectAll(false);
        for (std::int32_t command : {103, 106, 1105, 1117, 1750, 1015})
            EXPECT_FALSE(Item(view, command).enabled) << command;
        // 1011 needs a document view but no selection: it was off with the default view and is on
        // here with nothing selected.
        EXPECT_TRUE(Item(view, 1011).enabled);
    });
}

}  // namespace menus_test
