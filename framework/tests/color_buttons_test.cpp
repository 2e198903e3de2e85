// Colour buttons and the colour window: the colour dialog of a plain button
// (CMYK kept, a cancel changing nothing), the frame while dimmed and enabled,
// the swatch, the framable buttons' current button and how they open the
// colour window, the window's next handler, a current button destroyed, and
// colour windows that cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/color_buttons.h"
#include "framework/controls/color_editors.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/popup_view.h"
#include "framework/controls/slider.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/color_test_support.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace color_button_tests {

using color_testing::Find;
using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

std::size_t CountOf(const std::vector<std::string>& log, const std::string& line) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
}

class ColorButtons : public ::testing::Test {
protected:
    ColorButtons() {
        bed.window->Show();
        window_testing::gLog = &log;
        parent = MakeLoggingView(bed.window, "prnt", {0, 0, 200, 300});
        button = new TColorButton;
        button->SetIdentifier(RFourCharCode(FourCharCode("colb")));
        button->Init(nullptr, parent, {10, 10}, {20, 30}, kSizeKept, kSizeKept);
        button->AfterTreeRead(nullptr);
    }
    ~ColorButtons() override { window_testing::gLog = nullptr; }
    void Click() { button->ProcessCommand(button->GetCommandNumber(), button, nullptr); }

    std::vector<std::string> log;
    RWindowBed bed;
    RLoggingView* parent = nullptr;
    TColorButton* button = nullptr;
};

TEST_F(ColorButtons, TheDialogSetsTheColourKeepsCMYKAndACancelDoesNothing) {
    EXPECT_TRUE(button->Color().IsRGB());
    // Offered as RGB; the answer becomes the colour and 1600 goes up once.
    bed.platform.colorDialog.answers = {RColorRGB16{0, 0x8000, 0xFFFF}};
    Click();
    ASSERT_EQ(bed.platform.colorDialog.offered.size(), 1u);
    EXPECT_EQ(bed.platform.colorDialog.offered[0].red, 0xFFFF);
    EXPECT_EQ(bed.platform.colorDialog.offered[0].green, 0);
    std::uint16_t r = 0, g = 0, b = 0;
    button->Color().GetRGB16(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0x8000);
    EXPECT_EQ(b, 0xFFFF);
    EXPECT_EQ(CountOf(log, "command prnt 1600 from colb"), 1u);
    // A CMYK colour stays CMYK after an RGB choice.
    TColor cmyk;
    cmyk.SetCMYK16(0, 0, 0, 0x8000);
    button->SetColor(cmyk, false, false);
    bed.platform.colorDialog.answers = {RColorRGB16{0xFFFF, 0, 0}};
    Click();
    EXPECT_TRUE(button->Color().IsCMYK());
    std::uint16_t c = 0, m = 0, y = 0, k = 0;
    button->Color().GetCMYK16(&c, &m, &y, &k);
    EXPECT_EQ(m, 0xFFFF);
    EXPECT_EQ(y, 0xFFFF);
    EXPECT_EQ(k, 0);
    // A cancel changes nothing and sends nothing.
    log.clear();
    const TColor before = button->Color();
    bed.platform.colorDialog.answers = {std::nullopt};
    Click();
    EXPECT_EQ(button->Color().Model(), before.Model());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(button->Color().Component(i), before.Component(i));
    EXPECT_EQ(CountOf(log, "command prnt 1600 from colb"), 0u);
    // Other commands go on as a control's.
    button->ProcessCommand(77, button, nullptr);
    EXPECT_EQ(CountOf(log, "command prnt 77 from colb"), 1u);
    EXPECT_EQ(bed.platform.colorDialog.offered.size(), 3u);
}

TEST_F(ColorButtons, DimmingRemovesTheFrameAndEnablingPutsItBackAtPhase95) {
    auto framePhase = [&]() -> int {
        if (!button->Drawers()) return -1;
        for (const RDrawerList::Entry& entry : button->Drawers()->Entries())
            if (entry.drawer->TypeCode() == FourCharCode("fram")) return entry.phase;
        return -1;
    };
    EXPECT_EQ(framePhase(), 95);
    EXPECT_EQ(button->FrameDrawer()->Pass(), 0);
    button->SetDimmed(true, true, false);
    EXPECT_EQ(framePhase(), -1);
    EXPECT_EQ(button->FrameDrawer(), nullptr);
    button->SetDimmed(false, true, false);
    EXPECT_EQ(framePhase(), 95);
    // Enabling again adds no second frame.
    button->SetDimmed(false, true, false);
    std::size_t frames = 0;
    for (const RDrawerList::Entry& entry : button->Drawers()->Entries())
        frames += entry.drawer->TypeCode() == FourCharCode("fram");
    EXPECT_EQ(frames, 1u);
}

TEST_F(ColorButtons, TheSwatchFillsTheExtentWithTheColour) {
    TColor color;
    color.SetRGB16(0x1200, 0x3400, 0x5600);
    button->SetColor(color, false, false);
    bed.Native()->port.log.clear();
    button->DrawNow();
    const auto& lines = bed.Native()->port.log;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FillRectColor 0 0 20 30 1200 3400 5600"), lines.end());
}

// ---- Framable buttons and the colour window ------------------------------------------------

const char* const kPaletteSource = R"(
    resource 'View' 800 {
        root = RWindow {
            identifier = 'PALT'
            size = (100, 200)
            subviews = [
                TFramableColorButton { identifier = 'one '  location = (10, 10)  size = (20, 30)  user_long = 1 },
                TFramableColorButton { identifier = 'two '  location = (10, 60)  size = (20, 30)  user_long = 7 },
            ]
        }
    }
    resource 'View' 801 {
        root = RWindow {
            identifier = 'PAL2'
            size = (100, 200)
            subviews = [ TFramableColorButton { identifier = 'thre'  location = (10, 10)  size = (20, 30) } ]
        }
    }
)";

class ColorWindows : public ::testing::Test {
protected:
    ColorWindows() {
        RegisterDialogItemUnit();
        window_testing::gLog = &log;
    }
    ~ColorWindows() override {
        window_testing::gLog = nullptr;
        for (RWindow* window : {palette2, palette}) delete window;
        delete RColorWindow::Current();
    }
    RWindow* Open(std::int16_t id) {
        auto* window = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(id, nullptr));
        if (window) window->Show();
        return window;
    }
    bool WasBroughtToFront(RWindow& window) {
        RTestNativeWindow* native = platform.NativeWindowOf(window);
        return native && std::find(native->log.begin(), native->log.end(), "front") != native->log.end();
    }

    std::vector<std::string> log;
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file{color_testing::ColorControlResources() + kPaletteSource};
    RWindow* palette = nullptr;
    RWindow* palette2 = nullptr;
};

TEST_F(ColorWindows, TheFirstButtonMakesTheWindowAndBecomesCurrent) {
    ASSERT_EQ(RColorWindow::Current(), nullptr);
    palette = Open(800);
    ASSERT_NE(palette, nullptr);
    auto* one = Find<TFramableColorButton>(palette, "one ");
    auto* two = Find<TFramableColorButton>(palette, "two ");
    ASSERT_TRUE(one && two);
    RColorWindow* window = RColorWindow::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TFramableColorButton::Current(), one);
    EXPECT_TRUE(one->IsHilited());
    EXPECT_FALSE(two->IsHilited());
    EXPECT_EQ(one->GetCommandNumber(), 12);
    EXPECT_EQ(one->ClicksToOpen(), 1);
    EXPECT_EQ(two->ClicksToOpen(), 2);
    // The chooser edits the current button.
    ASSERT_NE(window->Chooser(), nullptr);
    EXPECT_EQ(window->Chooser()->Target(), one);
    // A later window's button does not take over; the colour window stays one.
    palette2 = Open(801);
    EXPECT_EQ(RColorWindow::Current(), window);
    EXPECT_EQ(TFramableColorButton::Current(), one);
    // Commands the colour window does not handle go to the current button's window.
    EXPECT_EQ(window->NextHandler(), palette);
}

TEST_F(ColorWindows, ClicksMakeCurrentAndTheOpeningCountShowsTheWindow) {
    palette = Open(800);
    auto* one = Find<TFramableColorButton>(palette, "one ");
    auto* two = Find<TFramableColorButton>(palette, "two ");
    RColorWindow* window = RColorWindow::Current();
    ASSERT_TRUE(one && two && window);
    EXPECT_FALSE(window->IsShownInTree() && WasBroughtToFront(*window));
    REvent event;
    event.kind = REventKind::kMouseDown;
    // A single click on a button that needs two: it becomes current, the window stays.
    event.clickCount = 1;
    two->ClickHook({5, 5}, &event, {});
    EXPECT_EQ(TFramableColorButton::Current(), two);
    EXPECT_FALSE(one->IsHilited());
    EXPECT_TRUE(two->IsHilited());
    EXPECT_EQ(window->Chooser()->Target(), two);
    EXPECT_FALSE(WasBroughtToFront(*window));
    // Its double click shows the window, in front.
    event.clickCount = 2;
    two->ClickHook({5, 5}, &event, {});
    EXPECT_TRUE(window->IsShownInTree());
    EXPECT_TRUE(WasBroughtToFront(*window));
    EXPECT_EQ(window->NextHandler(), palette);
    // userLong 1: a single click opens the window, on this button.
    window->Hide();
    event.clickCount = 1;
    one->ClickHook({5, 5}, &event, {});
    EXPECT_TRUE(window->IsShownInTree());
    EXPECT_EQ(TFramableColorButton::Current(), one);
    EXPECT_EQ(window->Chooser()->Target(), one);
}

TEST_F(ColorWindows, TheHiliteFrameLiesThreePixelsOutside) {
    palette = Open(800);
    auto* one = Find<TFramableColorButton>(palette, "one ");
    ASSERT_NE(one, nullptr);
    RTestPort& port = platform.NativeWindowOf(*palette)->port;
    struct Case {
        bool threeD;
        const char* pen;
    };
    LookAndFeel().buttonFace = {0xC0C0, 0xC0C0, 0xC0C0};
    const Case cases[] = {{true, "SetPen 4 0 1 0000 0000 0000"}, {false, "SetPen 3 0 1 0000 0000 0000"}};
    for (const Case& c : cases) {
        LookAndFeel().threeD = c.threeD;
        port.log.clear();
        one->DrawHilite();
        ASSERT_GE(port.log.size(), 2u);
        EXPECT_EQ(port.log[0], c.pen);
        EXPECT_EQ(port.log[1], "OutlineRect -3 -3 23 33");
    }
    // Not hilited, the 3D look draws it in the face colour (the frame erased).
    LookAndFeel().threeD = 1;
    one->SetHilite(false, false);
    port.log.clear();
    one->DrawHilite();
    EXPECT_EQ(port.log[0], "SetPen 4 0 1 c0c0 c0c0 c0c0");
    InitLookAndFeel();
}

TEST_F(ColorWindows, ACurrentButtonDestroyedLeavesNoneAndTheChooserAppliesNowhere) {
    palette = Open(800);
    auto* one = Find<TFramableColorButton>(palette, "one ");
    RColorWindow* window = RColorWindow::Current();
    ASSERT_TRUE(one && window);
    TBlindColorChooser* chooser = window->Chooser();
    ASSERT_EQ(chooser->Target(), one);
    delete palette;
    palette = nullptr;
    EXPECT_EQ(TFramableColorButton::Current(), nullptr);
    EXPECT_EQ(chooser->Target(), nullptr);
    EXPECT_EQ(window->NextHandler(), window->RFloatWindow::NextHandler());
    // A colour edit in the window: nothing is applied (AddressSanitizer would
    // find a use of the freed button).
    auto* slider = Find<TSlider>(window, "R   ");
    ASSERT_NE(slider, nullptr);
    slider->SetValue(0x4000, false);
    EXPECT_EQ(RaisedBy([&] { slider->ProcessCommand(kCommandValueChanged, slider, nullptr); }), kNothingRaised);
    // A button that is not the chooser's target leaves its target alone.
    palette = Open(800);
    palette2 = Open(801);
    auto* three = Find<TFramableColorButton>(palette2, "thre");
    ASSERT_NE(three, nullptr);
    ASSERT_NE(chooser->Target(), nullptr);
    TColorButton* target = chooser->Target();
    delete palette2;
    palette2 = nullptr;
    EXPECT_EQ(chooser->Target(), target);
}

TEST_F(ColorWindows, TheWindowsDestructorForgetsIt) {
    palette = Open(800);
    ASSERT_NE(RColorWindow::Current(), nullptr);
    delete RColorWindow::Current();
    EXPECT_EQ(RColorWindow::Current(), nullptr);
    // A click that opens it makes it again.
    auto* one = Find<TFramableColorButton>(palette, "one ");
    REvent event;
    event.clickCount = 1;
    one->ClickHook({5, 5}, &event, {});
    ASSERT_NE(RColorWindow::Current(), nullptr);
    EXPECT_TRUE(RColorWindow::Current()->IsShownInTree());
    // The window made again edits the button that was current all along.
    EXPECT_EQ(RColorWindow::Current()->Chooser()->Target(), one);
    // So does one that a later palette makes.
    delete RColorWindow::Current();
    palette2 = Open(801);
    ASSERT_NE(RColorWindow::Current(), nullptr);
    EXPECT_EQ(TFramableColorButton::Current(), one);
    EXPECT_EQ(RColorWindow::Current()->Chooser()->Target(), one);
}

RPopupView* PopupWithMenu() {
    auto* popup = new RPopupView;
    popup->LoadMenu(1720, false);
    return popup;
}

// Colour windows that cannot be made: each fails with its code and leaks nothing.
TEST(ColorWindowFailures, AWindowWithoutItsChooserOrPanelsFailsAndLeaksNothing) {
    const std::string palette = R"(
        resource 'View' 800 {
            root = RWindow { size = (100, 200)  subviews = [ TFramableColorButton { size = (20, 30) } ] }
        }
    )";
    struct Case {
        const char* what;
        std::string source;
        std::int16_t error;
    };
    const std::string resources = color_testing::ColorControlResources();
    auto without = [&](const char* from, const char* to) {
        std::string text = resources;
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, std::string(from).size(), to);
        return text;
    };
    const Case cases[] = {
        {"no COLR", without("identifier = 'COLR'", "identifier = 'XXXX'"), kErrNilPointer},
        {"no View 1720", without("resource 'View' 1720", "resource 'View' 1790"), kErrNilPointer},
        {"no panel 1701", without("resource 'View' 1701", "resource 'View' 1791"), kErrNilPointer},
        {"no MODL", without("identifier = 'MODL'", "identifier = 'XXXX'"), kErrNoColorModelPopup},
        {"no CSTC", without("identifier = 'CSTC'", "identifier = 'XXXX'"), kErrNilPointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RTestPlatform platform;
        RApplication application;
        RegisterDialogItemUnit();
        RTemporaryResourceFile file{c.source + palette};
        // A first run fills what lives for the program (caches, the signature table).
        EXPECT_EQ(RaisedBy([&] { GetViewLoader().OpenWindow(800, nullptr); }), c.error);
        // A pop-up measuring its items sets the font of the test platform's
        // fallback port, which logs the call as a line that stays: each failed
        // window's pop-up adds that line, and nothing else may remain.
        std::uint64_t before = BlocksInUse();
        delete PopupWithMenu();
        const std::uint64_t popupLeftover = BlocksInUse() - before;
        before = BlocksInUse();
        EXPECT_EQ(RaisedBy([&] { GetViewLoader().OpenWindow(800, nullptr); }), c.error);
        EXPECT_EQ(RColorWindow::Current(), nullptr);
        EXPECT_EQ(TFramableColorButton::Current(), nullptr);
        EXPECT_EQ(BlocksInUse() - before, c.error == kErrNilPointer && std::string(c.what) == "no View 1720"
                                              ? 0u
                                              : popupLeftover);
    }
}

}  // namespace color_button_tests
