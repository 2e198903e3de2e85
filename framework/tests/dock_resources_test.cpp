// The program's docking resources and what the application does with them:
// the window of View 850 docked at start, the status bar window of View 851,
// the toolbars dialog of View 852 (command 67) and its pop-up, the bands
// laid out again on a display change, and the floating-window classes and
// the hidden pop-up view read from View resources.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/resource_file.h"
#include "core/tests/support/failure_testing.h"
#include "framework/handlers/commands.h"
#include "framework/tests/docking_testing.h"
#include "framework/tests/resource_fixture.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"
#include "framework/windows/float_windows.h"

namespace dock_resource_tests {

using docking_testing::RBandWindow;
using docking_testing::RDockBed;

// The program's resource file, current for the fixture's life.
class DockResources : public ::testing::Test {
protected:
    DockResources() : data_(OpenResourceFile(KESTRIN_RESOURCE_FILE)), saved_(gCurrentResourceFile) {
        gCurrentResourceFile = data_;
    }
    ~DockResources() override {
        gCurrentResourceFile = saved_;
        CloseResourceFile(data_);
    }
    template <class Window>
    Window* Open(std::int16_t id) {
        return bed.Open<Window>(id);
    }
    RDockBed bed;

private:
    RResourceFile* data_;
    RResourceFile* saved_;
};

TEST_F(DockResources, InitializeDocksTheWindowOf850AtTheTopWithoutShowingIt) {
    bed.application.Initialize(RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("VXRE")));
    ASSERT_NE(gStartDockWindow, nullptr);
    bed.made.push_back(gStartDockWindow);
    auto* toolbar = dynamic_cast<RSimpleToolbarWindow*>(gStartDockWindow);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->DockSide(), kDockTop);
    EXPECT_FALSE(toolbar->IsShownInTree());
    EXPECT_STREQ(DockTitle(*toolbar).CStr(), "Standard");
    toolbar->Show();
    EXPECT_EQ(toolbar->Location(), (RPoint{0, 0}));
    EXPECT_EQ(bed.application.FrameClientInsets(), (RRect16{30, 0, 0, 0}));
}

TEST(DockStart, WithoutView850TheStartGoesOnQuietly) {
    RDockBed bed;
    RTemporaryResourceFile file("resource 'STR ' 128 { \"Kestrin\" }");
    EXPECT_EQ(RaisedBy([] { OpenStartDockWindow(); }), kNothingRaised);
    EXPECT_EQ(gStartDockWindow, nullptr);
}

TEST_F(DockResources, TheStatusBarWindowIsDockedAtTheBottomWithItsStatusView) {
    auto* status = Open<RStatusBarWindow>(851);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->FindViewById(RFourCharCode(FourCharCode("PSt "))), nullptr);
    status->Show();
    EXPECT_EQ(status->DockSide(), kDockBottom);
    EXPECT_EQ(status->Location().v, 700 - status->Size().v);
    EXPECT_EQ(bed.application.FrameClientInsets().bottom, status->Size().v + 1);
}

TEST_F(DockResources, ADisplayChangeLaysTheBandsOutForTheNewSize) {
    auto* status = Open<RStatusBarWindow>(851);
    ASSERT_NE(status, nullptr);
    status->Show();
    bed.application.SetFrameClientExtent(800, 500);
    REvent event;
    event.kind = REventKind::kDisplaySizeChanged;
    event.globalWhere = {800, 500};
    bed.application.HandleEvent(&event);
    EXPECT_EQ(status->Location().v, 500 - status->Size().v);
}

// Performed inside the dialog's modal run: toggles the first row and
// dismisses with OK (or fails).
class RAnswerToolbars final : public RCommand {
public:
    explicit RAnswerToolbars(bool fails) : RCommand(0, Application(), false, false, nullptr), fails_(fails) {}
    void Perform() override {
        RPtrList* list = GetWindowList();
        for (std::int32_t i = list ? list->Count() : 0; i >= 1; --i) {
            auto* window = static_cast<RWindow*>(list->At(i));
            if (auto* rows = dynamic_cast<RToolbarListView*>(window->FindViewById(RFourCharCode(kToolbarListIdentifier)))) {
                if (fails_) RaiseError(kErrIO, 0);
                rows->Toggle(0);
                window->DialogBehavior()->Dismiss(RFourCharCode(kOkButtonIdentifier), false);
                return;
            }
        }
    }

private:
    bool fails_;
};

TEST_F(DockResources, TheToolbarsDialogShowsAndHidesByItsMarks) {
    RBandWindow* tools = bed.Make("Tools: main", kDockTop, 300);
    RBandWindow* colors = bed.Make("Colors", kDockLeft, 200, 30, false);
    const std::int32_t windows = GetWindowList() ? GetWindowList()->Count() : 0;
    bed.application.QueueCommand(new RAnswerToolbars(false));
    bed.application.ProcessMenuCommand(kCommandToolbarsDialog);
    EXPECT_FALSE(tools->IsShownInTree());
    EXPECT_FALSE(colors->IsShownInTree());
    // The dialog is gone again.
    EXPECT_EQ(GetWindowList()->Count(), windows);
}

TEST_F(DockResources, AFailureInsideTheToolbarsDialogStillClosesIt) {
    RBandWindow* tools = bed.Make("Tools", kDockTop, 300);
    const std::int32_t windows = GetWindowList() ? GetWindowList()->Count() : 0;
    bed.application.QueueCommand(new RAnswerToolbars(true));
    EXPECT_EQ(RaisedBy([] { RunToolbarsDialog(); }), kErrIO);
    EXPECT_TRUE(tools->IsShownInTree());
    EXPECT_EQ(GetWindowList()->Count(), windows);
}

TEST(DockToolbarsDialog, WithoutItsResourceItRaises) {
    RDockBed bed;
    RTemporaryResourceFile file("resource 'STR ' 128 { \"Kestrin\" }");
    EXPECT_EQ(RaisedBy([] { RunToolbarsDialog(); }), kErrNilPointer);
}

TEST_F(DockResources, ThePopUpTogglesAWindowOrSendsItsCommand) {
    RBandWindow* tools = bed.Make("Tools", kDockTop, 300);
    // CMNU 13100 has two items; the third is the first window.
    bed.platform.menus.popUpChoices = {3};
    DockManager().ToolbarPopup({100, 100});
    EXPECT_FALSE(tools->IsShownInTree());
    bed.platform.menus.popUpChoices = {3};
    DockManager().ToolbarPopup({100, 100});
    EXPECT_TRUE(tools->IsShownInTree());
    // The first item is the menu command 67: the toolbars dialog.
    bed.application.QueueCommand(new RAnswerToolbars(false));
    bed.platform.menus.popUpChoices = {1};
    DockManager().ToolbarPopup({100, 100});
    EXPECT_FALSE(tools->IsShownInTree());
}

// ---- The floating-window classes and the hidden pop-up view ------------------------------------

const char* const kFloatSource = R"(
    resource 'CMNU' 600 { menu_id = 60  title = "Pick"  items = [ { text = "One" }, { text = "Two" } ] }
    resource 'View' 601 { root = T71FloatWindow { size = (50, 100)  kind_code = 48  closable = 1 } }
    resource 'View' 602 { root = RFloatWindow { size = (50, 100)  kind_code = 48  closable = 1 } }
    resource 'View' 603 {
        root = ToggleFloatWindow { size = (50, 100)  kind_code = 64  acts_while_inactive = 0  floating = 1 }
    }
    resource 'View' 604 { root = ToggleFloatWindowInWS { size = (50, 100)  kind_code = 1 } }
    resource 'View' 605 {
        root = RWindow {
            size = (50, 100)
            subviews = [ RHiddenPopupView { identifier = 'pop '  location = (10, 20)  size = (10, 10)  user_long = 600 } ]
        }
    }
)";

class FloatWindows : public ::testing::Test {
protected:
    template <class Window = RWindow>
    Window* Open(std::int16_t id) {
        return bed.Open<Window>(id);
    }
    std::int32_t MenuSetups() const {
        std::int32_t n = 0;
        for (std::int32_t i = 1; i <= bed.application.QueuedCount(); ++i)
            if (auto* event = dynamic_cast<REvent*>(bed.application.QueuedAt(i)))
                n += event->kind == REventKind::kMenuSetup ? 1 : 0;
        return n;
    }
    RDockBed bed;
    RTemporaryResourceFile file{kFloatSource};
};

TEST_F(FloatWindows, T71FloatWindowIsAFloatWindow) {
    RWindow* t71 = Open(601);
    RWindow* plain = Open(602);
    ASSERT_NE(dynamic_cast<RFloatWindow*>(t71), nullptr);
    EXPECT_EQ(t71->TypeCode(), plain->TypeCode());
    EXPECT_EQ(t71->IsFloating(), plain->IsFloating());
    EXPECT_EQ(t71->ActsWhileInactive(), plain->ActsWhileInactive());
    EXPECT_EQ(t71->HidesWhenAppInactive(), plain->HidesWhenAppInactive());
    EXPECT_EQ(t71->InWorkspace(), plain->InWorkspace());
    EXPECT_EQ(t71->InWindowMenu(), plain->InWindowMenu());
    EXPECT_EQ(t71->SizeLimits(), plain->SizeLimits());
}

TEST_F(FloatWindows, TheToggleChangesOnlyWithTheFlagAndARealChange) {
    struct Case {
        std::int16_t id;
        std::int32_t kind;
        bool floatingAfter;
        std::int32_t setups;
    };
    // 603 toggles and floats at first; 604 may not toggle.
    const Case cases[] = {
        {603, 12, true, 0}, {603, 13, false, 1}, {604, 12, false, 0}, {604, 13, false, 0},
    };
    for (const Case& c : cases) {
        auto* window = Open<ToggleFloatWindow>(c.id);
        ASSERT_NE(window, nullptr);
        window->Show();
        while (bed.application.QueuedCount() > 0) bed.application.ProcessNextCommand();
        REvent event;
        event.kind = static_cast<REventKind>(c.kind);
        EXPECT_TRUE(window->HandleWindowEvent(event)) << c.id << " " << c.kind;
        EXPECT_EQ(window->IsFloating(), c.floatingAfter) << c.id << " " << c.kind;
        EXPECT_EQ(MenuSetups(), c.setups) << c.id << " " << c.kind;
    }
}

TEST_F(FloatWindows, FloatingAgainTakesClicksWhileInactiveAndStoppingPutsTheFlagBack) {
    auto* window = Open<ToggleFloatWindow>(603);
    window->Show();
    REvent stop;
    stop.kind = static_cast<REventKind>(13);
    window->HandleWindowEvent(stop);
    EXPECT_FALSE(window->ActsWhileInactive());
    EXPECT_TRUE(window->IsActive());
    REvent start;
    start.kind = static_cast<REventKind>(12);
    window->HandleWindowEvent(start);
    EXPECT_TRUE(window->IsFloating());
    EXPECT_TRUE(window->ActsWhileInactive());
    EXPECT_EQ(MenuSetups(), 1);
}

TEST_F(FloatWindows, TheHiddenPopUpReadsItsMenuFromItsUserLong) {
    RWindow* window = Open(605);
    ASSERT_NE(window, nullptr);
    auto* popup = dynamic_cast<RHiddenPopupView*>(window->FindViewById(RFourCharCode(FourCharCode("pop "))));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->MenuItems().CountItems(), 2);
    EXPECT_STREQ(popup->MenuItems().GetItemText(2).CStr(), "Two");
}

TEST_F(FloatWindows, TheHiddenPopUpDispatchesCommandZeroWithTheChosenItem) {
    struct RChoiceWindow final : public RWindow {
        void ProcessCommand(std::int32_t number, RObject* source, void*) override {
            auto* from = dynamic_cast<RHiddenPopupView*>(source);
            chosen.push_back(from ? std::to_string(number) + ":" + std::to_string(from->ChosenItem()) : "?");
        }
        std::vector<std::string> chosen;
    };
    auto* window = bed.Adopt(new RChoiceWindow);
    window->MoveResize({0, 0, 100, 200}, false);
    auto* popup = new RHiddenPopupView;
    window->AddSubview(popup);
    popup->MoveResize({10, 20, 20, 30}, false);
    popup->MenuItems().ReadMenu(600);
    window->Show();
    window->UpdateVisibleArea();
    bed.platform.menus.popUpChoices = {2};
    popup->ClickHook({3, 4}, nullptr, {});
    // Dismissed: command 0 with item 0.
    bed.platform.menus.popUpChoices = {0};
    popup->ClickHook({3, 4}, nullptr, {});
    EXPECT_EQ(window->chosen, (std::vector<std::string>{"0:2", "0:0"}));
    ASSERT_FALSE(bed.platform.menus.log.empty());
    EXPECT_EQ(bed.platform.menus.log.back(), "pop up list at 24 13");
}

}  // namespace dock_resource_tests
