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
#include "editing/document/undo_list.h"
#include "editing/view/editing_view.h"
#include "framework/documents/menu_bar.h"
#include "framework/documents/menus.h"
#include "framework/handlers/commands.h"

namespace menus_test {

class MenuApplication final : public TKestrinApplication {
public:
    explicit MenuApplication(std::function<void(MenuApplication&)> body) : body_(std::move(body)) {
        SetIdleFrequency(0);
        SetNewDocumentAtStart(false);
    }
    void ReportFailure(std::int16_t, std::int32_t) override {}
    bool Idle(std::int16_t phase) override {
        if (body_) {
            auto body = std::move(body_);
            body_ = nullptr;
            body(*this);
        }
        return TKestrinApplication::Idle(phase);
    }

private:
    std::function<void(MenuApplication&)> body_;
};

class MenuSetupTest : public app_test::AppTest {
protected:
    MenuSetupTest() {
        platform_.events.push_back(nullptr);
        platform_.events.push_back(nullptr);
    }
    void RunWithView(std::function<void(TMainKestrinView&)> body) {
        auto* application = new MenuApplication([&](MenuApplication& app) {
            ASSERT_EQ(RTryCatch([&] { app.NewDocument(kCommandNew); }), 0);
            auto* document = static_cast<TKestrinDocument*>(app.Documents().Last());
            ASSERT_NE(document, nullptr);
            TMainKestrinView* view = MainViewOfWindow(document->DrawingWindowAt(1));
            ASSERT_NE(view, nullptr);
            body(*view);
        });
        application->Run();
        application->Shutdown();
    }
    // The application bar's item of the command, after the view's set-up.
    RTestMenuBar::RItem Item(TMainKestrinView& view, std::int32_t command) {
        DisableAllMenuItems();
        view.ProcessSetupMenus();
        for (RTestMenuBar* bar : platform_.menus.bars)
            if (bar->IsApplicationBar())
                if (RTestMenuBar::RItem* item = bar->FindItem(command)) return *item;
        ADD_FAILURE() << "no item " << command;
        return {};
    }
};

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
        gEditingView = gDefaultEditingView;
        struct Row {
            std::int32_t command;
            bool enabled;
        };
        const Row rows[] = {{9000, true}, {9001, true}, {1080, true}, {103, false}, {106, false},
                            {1011, false}, {1150, false}, {1151, false}, {1160, false}, {1700, false},
                            {1105, false}, {1640, false}, {1015, false}, {999, false}, {998, false}};
        for (const Row& row : rows) EXPECT_EQ(Item(view, row.command).enabled, row.enabled) << row.command;
        gEditingView = current;
        // A document view: the view's commands that need only it.
        for (std::int32_t command : {1150, 1151, 1160, 1162, 1700, 1113}) EXPECT_TRUE(Item(view, command).enabled);
        EXPECT_TRUE(Item(view, 1151).checked);
        ASSERT_TRUE(view.ProcessMenuCommand(1151));
        EXPECT_FALSE(Item(view, 1151).checked);
        // Paste on a stroke page never.
        view.EditingView()->pageMode = 1;
        EXPECT_FALSE(Item(view, 105).enabled);
        EXPECT_TRUE(Item(view, 1072).enabled);
        view.EditingView()->pageMode = 0;
        EXPECT_FALSE(Item(view, 1072).enabled);
    });
}

TEST_F(MenuSetupTest, UndoAndRedoNameTheirSteps) {
    RunWithView([&](TMainKestrinView& view) {
        TEditingView& ev = *view.EditingView();
        ASSERT_NE(ev.undoList, nullptr);
        EXPECT_EQ(Item(view, 999).text, "&Undo " + std::string(ev.undoList->UndoActionName()));
        EXPECT_EQ(Item(view, 998).text, "&Redo " + std::string(ev.undoList->RedoActionName()));
        EXPECT_FALSE(Item(view, 999).enabled);
        // Without an undo list the texts are bare and both are off.
        UndoList* saved = ev.undoList;
        ev.undoList = nullptr;
        EXPECT_EQ(Item(view, 999).text, "&Undo ");
        EXPECT_EQ(Item(view, 998).text, "&Redo ");
        EXPECT_FALSE(Item(view, 998).enabled);
        ev.undoList = saved;
    });
}

TEST_F(MenuSetupTest, QuickStrokesShowTheirSlotsNames) {
    RunWithView([&](TMainKestrinView& view) {
        AppOptions& options = gAppOptions();
        options.quickStrokeNames[3].reset(new char[6]);
        std::strcpy(options.quickStrokeNames[3].get(), "Brush");
        options.quickStrokeNames[4].reset();
        const RTestMenuBar::RItem named = Item(view, 1083);
        EXPECT_EQ(named.text, "Use Stroke &3  Brush (3)");
        EXPECT_TRUE(named.enabled);
        const RTestMenuBar::RItem unnamed = Item(view, 1084);
        EXPECT_EQ(unnamed.text, "Use Stroke &4   (4)");
        EXPECT_FALSE(unnamed.enabled);
        options.quickStrokeNames[3].reset();
    });
}

}  // namespace menus_test
