// Windows with their documents and the application's Window menu: a window
// joining a document, its close request and its end reaching the document,
// the Window menu's items as windows and documents come and go, a window's
// own menus and the rebuild of the menu bar when a window becomes active.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "framework/documents/document.h"
#include "framework/documents/menus.h"
#include "framework/handlers/application.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/support/test_platform.h"
#include "framework/views/view_loader.h"
#include "framework/views/view_ref.h"
#include "framework/windows/window.h"

namespace window_menu_tests {

constexpr const char* kWindowMenuViews = R"(
    resource 'STR#' 300 { strings = [ "Layers/L", "Notes", "View of <<<name>>>" ] }
    resource 'View' 400 { root = RWindow { size = (50, 50)  title_list = 300  title_index = 1 } }
    resource 'View' 401 { root = RWindow { size = (50, 50)  title_list = 300  title_index = 2 } }
    resource 'View' 402 { root = RWindow { size = (50, 50)  title_list = 300  title_index = 3 } }
    resource 'CMNU' 40 { menu_id = 40  title = "Shapes"  items = [ { text = "Round"  command = 4001 } ] }
    resource 'MBAR' 40 { menus = [ 40 ] }
)";

// The program's resource data file, behind the test's own resources.
class RProgramResources {
public:
    RProgramResources() : file_(OpenResourceFile(KESTRIN_RESOURCE_FILE)) { EXPECT_NE(file_, nullptr); }
    ~RProgramResources() { CloseResourceFile(file_); }
    RProgramResources(const RProgramResources&) = delete;
    RProgramResources& operator=(const RProgramResources&) = delete;
    RResourceFile* File() const { return file_; }

private:
    RResourceFile* file_ = nullptr;
};

// A document that keeps what it is asked.
class RWindowMenuDocument final : public RDocument {
public:
    explicit RWindowMenuDocument(const char* name) { SetNameOnly(RString255(name)); }
    void Close() override {
        ++closes;
        RDocument::Close();
    }
    void WindowClosing(RWindow* window) override {
        ++closings;
        RDocument::WindowClosing(window);
    }
    std::int32_t closes = 0;
    std::int32_t closings = 0;
};

// A window with menus of its own (MBAR 40 after the application's).
class ROwnMenusWindow final : public RWindow {
public:
    bool InstallMenusHook(RMenuBar& bar) override {
        ReadMenuBar(bar, 40, 10000);
        return true;
    }
};

class WindowMenuTest : public testing::Test {
protected:
    WindowMenuTest() : views_(kWindowMenuViews) {
        views_.File()->SetNextFile(program_.File());
        application_.SetupMenuBar();
    }
    ~WindowMenuTest() override {
        platform_.frontWindow = nullptr;
        for (RViewRef* ref : refs_) {
            if (ref->View()) delete ref->View();
            ref->Release();
        }
        application_.TeardownMenuBar();
        views_.File()->SetNextFile(nullptr);
    }

    RTestMenuBar& Bar() { return *static_cast<RTestMenuBar*>(ApplicationMenuBar()); }
    // The Window menu's items after its own, each as its text, "+" for a
    // check mark and "(off)" when disabled.
    std::vector<std::string> WindowItems() {
        application_.SetupMenus();
        std::vector<std::string> items;
        const RTestMenuBar::RMenu* menu = Bar().Find(kWindowMenuId);
        if (!menu) return items;
        for (std::size_t i = static_cast<std::size_t>(application_.FirstWindowItem()); i < menu->items.size(); ++i) {
            const RTestMenuBar::RItem& item = menu->items[i];
            std::string text = item.separator ? "-" : item.text;
            if (item.key) text += std::string("/") + item.key;
            if (item.checked) text += "+";
            if (!item.enabled && !item.separator) text += "(off)";
            items.push_back(text);
        }
        return items;
    }
    RWindow* Open(std::int16_t id, RDocument* document, bool listed) {
        auto* window = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(id, document));
        EXPECT_NE(window, nullptr) << id;
        if (!window) return nullptr;
        Keep(window);
        window->SetInWindowMenu(listed);
        return window;
    }
    void Keep(RWindow* window) {
        RViewRef* ref = window->GetViewRef();
        ref->AddRef();
        refs_.push_back(ref);
    }
    bool Alive(RWindow* window) {
        for (RViewRef* ref : refs_)
            if (ref->View() == window) return true;
        return false;
    }

    RTestPlatform platform_;
    RProgramResources program_;
    RTemporaryResourceFile views_;
    RApplication application_;
    std::vector<RViewRef*> refs_;
};

TEST_F(WindowMenuTest, AWindowJoiningADocumentLeavesTheApplicationAndTakesTheName) {
    auto* document = new RWindowMenuDocument("Plan");
    RWindow* window = Open(402, document, false);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(application_.Windows().IndexOf(window), 0);
    EXPECT_EQ(document->Windows().IndexOf(window), 1);
    EXPECT_EQ(window->NextHandler(), document);
    RString255 title;
    window->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "View of Plan");
    // A new name keeps the title's own part.
    document->SetName(RString255("Map"));
    window->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "View of Map");
    // Without a name the window keeps its title; a window of the application joins the document.
    auto* unnamed = new RWindowMenuDocument("");
    RWindow* notes = Open(401, nullptr, false);
    EXPECT_EQ(application_.Windows().IndexOf(notes), 1);
    notes->AttachContext(unnamed);
    EXPECT_EQ(application_.Windows().IndexOf(notes), 0);
    EXPECT_EQ(unnamed->Windows().IndexOf(notes), 1);
    notes->GetTitle(title);
    EXPECT_STREQ(title.CStr(), "Notes");
    // Its end tells the document.
    delete notes;
    EXPECT_EQ(unnamed->Windows().Count(), 0);
    EXPECT_EQ(unnamed->Views().Count(), 0);
    unnamed->CloseAndFree();
    document->CloseAndFree();
    EXPECT_FALSE(Alive(window));
}

// A window that only hides on close outlives its document: it becomes the
// application's window again instead of pointing at the freed document, and
// so do its views (AddressSanitizer catches a use after free here).
TEST_F(WindowMenuTest, AWindowThatOutlivesItsDocumentReturnsToTheApplication) {
    auto* document = new RWindowMenuDocument("Plan");
    RWindow* window = Open(402, document, false);
    ASSERT_NE(window, nullptr);
    window->SetDisposesOnClose(false);
    auto* part = new RView;
    window->AddSubview(part);
    part->AttachContext(document);
    document->CloseAndFree();
    ASSERT_TRUE(Alive(window));
    EXPECT_EQ(window->Document(), nullptr);
    EXPECT_EQ(window->NextHandler(), &application_);
    EXPECT_EQ(application_.Windows().IndexOf(window), 1);
    EXPECT_EQ(part->Document(), nullptr);
    // Commands and its end go to the application alone.
    window->RequestClose();
    delete window;
    EXPECT_EQ(application_.Windows().IndexOf(window), 0);
}

TEST_F(WindowMenuTest, RequestCloseAsksTheDocument) {
    auto* document = new RWindowMenuDocument("Plan");
    RWindow* first = Open(402, document, false);
    RWindow* second = Open(402, document, false);
    // The second window does not close its document: while the first shows too, only it closes.
    second->SetClosesDocument(false);
    first->Show();
    second->Show();
    second->RequestClose();
    EXPECT_EQ(document->closings, 1);
    EXPECT_EQ(document->closes, 0);
    EXPECT_FALSE(Alive(second));
    ASSERT_EQ(document->Windows().Count(), 1);
    // The first closes the document, and the document its window.
    const std::int32_t documents = application_.Documents().Count();
    first->RequestClose();
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(application_.Documents().Count(), documents - 1);
    // A window without a document closes itself.
    RWindow* notes = Open(401, nullptr, false);
    notes->Show();
    notes->RequestClose();
    EXPECT_FALSE(Alive(notes));
}

TEST_F(WindowMenuTest, TheWindowMenuFollowsWindowsAndDocumentsAsTheyOpenAndClose) {
    EXPECT_EQ(application_.FirstWindowItem(), -1);
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{}));
    EXPECT_EQ(application_.FirstWindowItem(), 5);
    // Listed windows: title and shortcut, checked while shown; an unlisted one stays out.
    RWindow* layers = Open(400, nullptr, true);
    RWindow* notes = Open(401, nullptr, true);
    Open(401, nullptr, false);
    layers->Show();
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{"Layers/L+", "Notes"}));
    EXPECT_EQ(layers->WindowMenuItem(), 6);
    EXPECT_EQ(notes->WindowMenuItem(), 7);
    // Documents follow a separator; the front window's document is checked.
    auto* plan = new RWindowMenuDocument("Plan");
    auto* map = new RWindowMenuDocument("Map");
    RWindow* planWindow = Open(402, plan, false);
    RWindow* mapWindow = Open(402, map, false);
    mapWindow->Show();
    platform_.frontWindow = mapWindow;
    application_.InvalidateWindowMenu();
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{"Layers/L+", "Notes", "-", "Plan", "Map+"}));
    EXPECT_EQ(application_.FirstDocumentItem(), 9);
    EXPECT_EQ(planWindow->WindowMenuItem(), 9);
    // Choosing a document's item brings its window up.
    EXPECT_TRUE(application_.DispatchMenuCommand(ItemCommand(kWindowMenuId, 9)));
    EXPECT_TRUE(planWindow->IsShownInTree());
    // A window that closes and a document that goes leave the menu.
    platform_.frontWindow = nullptr;
    delete layers;
    map->CloseAndFree();
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{"Notes", "-", "Plan"}));
    plan->CloseAndFree();
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{"Notes"}));
    // A title's own slash stays in the text.
    notes->SetTitle(RString255("A/B"));
    application_.InvalidateWindowMenu();
    EXPECT_EQ(WindowItems(), (std::vector<std::string>{"A/B"}));
}

TEST_F(WindowMenuTest, ThePanelWindowsItemIsCheckedWhileItShows) {
    RTemporaryResourceFile panelView("resource 'View' 851 { root = RWindow { identifier = 'PANL'  size = (30, 300) } }");
    panelView.File()->SetNextFile(views_.File());
    const auto checked = [&] {
        application_.SetupMenus();
        const RTestMenuBar::RItem* item = Bar().FindItem(kCommandTogglePanel);
        return item && item->enabled && item->checked;
    };
    EXPECT_FALSE(checked());
    LookAndFeel().opensPanelWindow = 1;
    application_.AfterInitialize();
    LookAndFeel().opensPanelWindow = 0;
    ASSERT_NE(application_.PanelWindow(), nullptr);
    Keep(application_.PanelWindow());
    EXPECT_TRUE(checked());
    application_.DispatchMenuCommand(kCommandTogglePanel);
    EXPECT_FALSE(checked());
    panelView.File()->SetNextFile(nullptr);
}

TEST_F(WindowMenuTest, AWindowBecomingActiveRebuildsTheBarWithItsOwnMenus) {
    auto* window = new ROwnMenusWindow;
    Keep(window);
    window->MoveResize({0, 0, 50, 50}, false);
    window->AttachContext(nullptr);
    window->Show();
    RMenuBar* before = ApplicationMenuBar();
    platform_.frontWindow = window;
    window->Activate(true);
    EXPECT_NE(ApplicationMenuBar(), before);
    ASSERT_NE(Bar().Find(40), nullptr);
    EXPECT_NE(Bar().FindItem(4001), nullptr);
    EXPECT_NE(Bar().FindItem(kCommandQuit), nullptr);
    // Activating it again changes nothing; without the flag no window rebuilds.
    RMenuBar* rebuilt = ApplicationMenuBar();
    window->Activate(true);
    EXPECT_EQ(ApplicationMenuBar(), rebuilt);
    window->Activate(false);
    application_.SetMenuBarPerWindow(false);
    window->Activate(true);
    EXPECT_EQ(ApplicationMenuBar(), rebuilt);
    // Close (31) follows the closable attribute.
    window->Attributes().closable = 0;
    platform_.frontWindow = nullptr;
    application_.SetTarget(window);
    application_.SetupMenus();
    EXPECT_FALSE(Bar().FindItem(kCommandClose)->enabled);
    window->Attributes().closable = 1;
    application_.SetupMenus();
    EXPECT_TRUE(Bar().FindItem(kCommandClose)->enabled);
    application_.SetTarget(nullptr);
}

}  // namespace window_menu_tests
