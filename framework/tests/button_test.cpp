// Push buttons, check boxes and radio buttons: the flash and re-send of a
// button's own command, the keys each takes, the toggles before the command
// goes on, the radio's 12 at load, and reading them from View resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/tests/support/failure_testing.h"
#include "framework/controls/button.h"
#include "framework/controls/dialog_items.h"
#include "framework/controls/group_view.h"
#include "framework/controls/icon_view.h"
#include "framework/controls/popup_view.h"
#include "framework/windows/dlog_view.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"

namespace button_tests {

using window_testing::RLoggingView;
using window_testing::RLoggingWindow;
using window_testing::RWindowBed;

// A window that notes each command with the state of the check box `chk `
// as the command reaches it.
class RStateWindow final : public RWindow {
public:
    // The box is looked up afresh for each command, so a window without one gives a line with no
    // state at the end. The code keeps its blanks: a command from `ok  ` reads "window 3 from ok
    // clear", with two blanks of the code and one before the state.
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        // A null source or one that is not an event handler gives null here, and the line then has
        // no "from" part.
        auto* from = dynamic_cast<REventHandler*>(source);
        std::string line = "window " + std::to_string(number) + (from ? " from " + window_testing::CodeText(from->Identifier().code) : "");
        if (auto* box = dynamic_cast<RCheckBox*>(FindViewById(RFourCharCode(FourCharCode("chk ")))))
            line += box->IsChecked() ? " checked" : " clear";
        // Noted before the base class handles the command, so the line shows the state on arrival
        // and not one the handling may have changed.
        window_testing::Note(line);
        RWindow::ProcessCommand(number, source, data);
    }
};

class Buttons : public ::testing::Test {
protected:
    Buttons() : bed(new RStateWindow) {
        // Set before Show, so whatever showing the window notes goes to this test's log.
        window_testing::gLog = &log;
        bed.window->Show();
    }
    ~Buttons() override {
        // The destructor body runs before the members are destroyed, so the global no longer
        // points at the log when the window and the log go.
        window_testing::gLog = nullptr;
        // Puts the shared look-and-feel values back, since a test may have changed them, as the
        // one for the standard button size does.
        InitLookAndFeel();
    }
    // The array of five takes exactly four characters and the closing zero, so an identifier of
    // another length does not compile.
    template <class T>
    T* Named(T* control, const char (&id)[5]) {
        // The tests name a control before they initialise it. A radio made on sends its command
        // from within Initialize, and the window could not note "from rad1" if the identifier came
        // later.
        control->SetIdentifier(RFourCharCode(FourCharCode(id)));
        return control;
    }
    RButton* MakeButton() {
        auto* button = Named(new RButton, "ok  ");
        // Points and sizes give the vertical part first, so this button is 20 high and 60 wide.
        button->Initialize(bed.window, {10, 10}, {20, 60}, kSizeKept, kSizeKept, RString31("OK"));
        return button;
    }
    // Dereferenced without a check, so the view must already have its native control, which means
    // after Initialize or after loading.
    RTestNativeControl& Native(RView* view) { return *bed.platform.controls.ControlOf(view); }
    std::vector<std::string> Hilites(RView* view) {
        std::vector<std::string> lines;
        // The native log holds other calls too, so only the lines that begin with "hilite" are
        // taken.
        for (const std::string& line : Native(view).log)
            if (line.rfind("hilite", 0) == 0) lines.push_back(line);
        return lines;
    }
    std::vector<std::string> WindowLines() {
        std::vector<std::string> lines;
        // The log is shared with the logging views; this leaves what reached the window.
        for (const std::string& line : log)
            if (line.rfind("window", 0) == 0) lines.push_back(line);
        return lines;
    }
    // Fills in the kind and the character only; the other fields keep what a new event has.
    static void Key(REvent& event, std::uint16_t character) {
        event.kind = REventKind::kKeyDown;
        event.character = character;
    }

    // Declared before the bed and so destroyed after it: the log is still there while the window
    // is taken down.
    std::vector<std::string> log;
    RWindowBed bed;
    RSteppingTicks ticks;
};

// The button takes over a command that comes from another handler: it flashes and sends the
// command on with itself as the source. When dimmed or disabled it neither flashes nor steps in,
// and the window still sees `othr` as the source.
TEST_F(Buttons, TheOwnCommandFromAnotherHandlerFlashesAndGoesOnFromTheButton) {
    RButton* button = MakeButton();
    RLoggingView* other = window_testing::MakeLoggingView(bed.window, "othr", {40, 10, 60, 70});
    struct Case {
        const char* what;
        RObject* source;
        bool dimmed;
        bool disabled;
        std::vector<std::string> hilites;
        std::string reaches;
    };
    const Case cases[] = {
        {"from another view", other, false, false, {"hilite 1", "hilite 0"}, "window 3 from ok  "},
        {"from the button itself", button, false, false, {}, "window 3 from ok  "},
        {"a dimmed button", other, true, false, {}, "window 3 from othr"},
        {"a disabled button", other, false, true, {}, "window 3 from othr"},
    };
    for (const Case& c : cases) {
        button->SetDimmed(c.dimmed, false, false);
        // The qualified call uses the event handler's own SetEnabled and passes by an override in
        // a derived class.
        button->REventHandler::SetEnabled(!c.disabled);
        // Cleared after the state is set, so drawing caused by the dimming is not counted as part
        // of the flash.
        Native(button).log.clear();
        log.clear();
        button->DispatchCommand(kButtonCommand, c.source, nullptr);
        EXPECT_EQ(Hilites(button), c.hilites) << c.what;
        // Compared as a whole list, so a command that arrived twice would fail as well as one from
        // the wrong source.
        EXPECT_EQ(WindowLines(), std::vector<std::string>{c.reaches}) << c.what;
        // The flash has to end with the highlight off again.
        EXPECT_FALSE(button->IsHilited()) << c.what;
    }
}

// A button takes 32, 13 and 3, a check box only 32, and a letter does nothing for the button. The
// cases share one window, so their order counts: the box is clear for the button's three lines and
// checked once it has had its own key.
TEST_F(Buttons, TheKeysOfButtonsAndCheckBoxes) {
    RButton* button = MakeButton();
    auto* box = Named(new RCheckBox, "chk ");
    // The last argument is the starting state, here off, which is why the first lines end in
    // "clear".
    box->Initialize(bed.window, {40, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("Box"), false);
    struct Case {
        RView* control;
        std::uint16_t key;
        std::vector<std::string> reaches;
    };
    const Case cases[] = {
        {button, 32, {"window 3 from ok   clear"}},
        {button, 13, {"window 3 from ok   clear"}},
        {button, 3, {"window 3 from ok   clear"}},
        {button, 'a', {}},
        // The check box toggles before its command goes on.
        {box, 32, {"window 4 from chk  checked"}},
        {box, 13, {}},
        {box, 3, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        // A fresh event for each case, so nothing set while one key is handled carries over to the
        // next.
        REvent event;
        Key(event, c.key);
        c.control->ProcessKeyDown(event);
        EXPECT_EQ(WindowLines(), c.reaches) << c.key;
    }
    // The own pressing does not flash.
    EXPECT_TRUE(Hilites(button).empty());
}

TEST_F(Buttons, ANativeClickTogglesACheckBoxBeforeItsCommandGoesOn) {
    auto* box = Named(new RCheckBox, "chk ");
    // Made on this time, so the click has to turn it off.
    box->Initialize(bed.window, {40, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("Box"), true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Native(box).kind, kNativeCheckBox);
    // A maximum of 1 leaves the native control the values 0 and 1 for off and on.
    EXPECT_EQ(Native(box).maximum, 1);
    // A native click dispatches the command number to the box.
    bed.platform.controls.trackScript.push_back({.parts = {}, .thumb = -1, .endPart = 0, .clicked = true});
    // The click uses the scripted tracking pushed above, so that entry has to be there first. The
    // box toggles from on to off and only then lets its command go on, which is why the window
    // reads "clear".
    box->ClickHook({5, 5}, nullptr, {});
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(Native(box).value, 0);
    EXPECT_EQ(WindowLines(), std::vector<std::string>{"window 4 from chk  clear"});
    // ToggleIf toggles only when the present state equals its first argument. The box is off, so
    // asking for true changes nothing, and asking for false below turns it on.
    box->ToggleIf(true, false);
    EXPECT_FALSE(box->IsChecked());
    box->ToggleIf(false, false);
    EXPECT_TRUE(box->IsChecked());
}

// The radio's own command can only turn it on. Its wish for the focus follows its state, so a
// radio that is off is passed over.
TEST_F(Buttons, ARadioTurnsOnButNeverOffByItsCommand) {
    auto* radio = Named(new RRadio, "rad1");
    radio->Initialize(bed.window, {40, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("One"), false);
    EXPECT_FALSE(radio->WantsFocus());
    // A radio made off sends nothing from Initialize.
    EXPECT_TRUE(WindowLines().empty());
    radio->DispatchCommand(kRadioCommand, radio, nullptr);
    EXPECT_TRUE(radio->IsOn());
    EXPECT_TRUE(radio->WantsFocus());
    // Sent again while already on: the state stays, but the command still goes on, which makes two
    // lines in the window.
    radio->DispatchCommand(kRadioCommand, radio, nullptr);
    EXPECT_TRUE(radio->IsOn());
    EXPECT_EQ(WindowLines(), (std::vector<std::string>{"window 12 from rad1", "window 12 from rad1"}));
    // 32 and 31 set it off and on and end at the radio.
    log.clear();
    radio->DispatchCommand(kCommandHiliteOff, nullptr, nullptr);
    EXPECT_FALSE(radio->IsOn());
    EXPECT_FALSE(radio->WantsFocus());
    radio->DispatchCommand(kCommandHiliteOn, nullptr, nullptr);
    EXPECT_TRUE(radio->IsOn());
    // Unlike the radio's own command, these two do not travel on to the window.
    EXPECT_TRUE(WindowLines().empty());
    // A mouse-down lets any radio take the target.
    auto* off = Named(new RRadio, "rad2");
    off->Initialize(bed.window, {60, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("Two"), false);
    // The radio is still off, so its wish for the focus comes from the mouse-down and not from its
    // state.
    off->MouseDown({2, 2}, nullptr, {});
    EXPECT_TRUE(off->WantsFocus());
}

TEST_F(Buttons, ARadioMadeOnSendsTwelveOnce) {
    auto* radio = Named(new RRadio, "rad1");
    radio->Initialize(bed.window, {40, 10}, {16, 100}, kSizeKept, kSizeKept, RString31("One"), true);
    EXPECT_TRUE(radio->IsOn());
    // The whole list is compared, so a second 12 from the same Initialize would fail.
    EXPECT_EQ(WindowLines(), std::vector<std::string>{"window 12 from rad1"});
}

TEST_F(Buttons, AButtonAnnouncesItselfAsAButtonWhenItBecomesTheTarget) {
    RButton* button = MakeButton();
    // Drops the lines from making the button, so the first one left comes from BecameTarget.
    log.clear();
    button->BecameTarget();
    EXPECT_EQ(WindowLines().front(), "window 40 from ok  ");
    EXPECT_TRUE(Native(button).focused);
}

// ---- Reading ------------------------------------------------------------------------------------

const char* const kButtonSource = R"(
    resource 'STR#' 900 { strings = [ "&ok", "Check", "&Radio" ] }
    resource 'View' 900 {
        root = RView {
            size = (200, 300)
            subviews = [
                RButton { identifier = 'ok  '  location = (10, 100)  command = 3  size = (10, 40)  vertical = current  horizontal = current
                          margins = { top = 1  left = 2  bottom = 3  right = 4 }  title_list = 900 },
                signature('butn', { identifier = 'plan'  location = (40, 10)  size = (20, 50)  title_list = 900  title_index = 2 }),
                RCheckBox { identifier = 'chk '  location = (70, 10)  size = (16, 100)  command = 4  checked = 1  title_list = 900  title_index = 2 },
                RRadio { identifier = 'rad1'  location = (90, 10)  size = (16, 100)  command = 12  on = 1  title_list = 900  title_index = 3 },
                RRadio { identifier = 'rad2'  location = (110, 10)  size = (16, 100)  command = 12 },
            ]
        }
    }
)";

class ButtonResources : public Buttons {
protected:
    // The classes have to be registered before the tree is read, because the loader makes each
    // view from its signature.
    ButtonResources() { RegisterDialogItemUnit(); }
    RView* ReadTree() {
        RView* root = GetViewLoader().NewView(nullptr, bed.window, 900, {}, true);
        return root;
    }
    // Opened before the constructor body and kept for the whole test; the loader finds View 900
    // and the titles in STR# 900 through it.
    RTemporaryResourceFile file{kButtonSource};
};

TEST_F(ButtonResources, FieldsTitlesAndTheStandardSize) {
    // Set before the tree is read, because the button takes its standard size while loading.
    LookAndFeel().buttonWidth = 70;
    LookAndFeel().buttonHeight = 22;
    RView* root = ReadTree();
    ASSERT_NE(root, nullptr);
    auto* ok = dynamic_cast<RButton*>(root->FindViewById(RFourCharCode(FourCharCode("ok  "))));
    auto* plain = dynamic_cast<RButton*>(root->FindViewById(RFourCharCode(FourCharCode("plan"))));
    auto* box = dynamic_cast<RCheckBox*>(root->FindViewById(RFourCharCode(FourCharCode("chk "))));
    auto* on = dynamic_cast<RRadio*>(root->FindViewById(RFourCharCode(FourCharCode("rad1"))));
    auto* off = dynamic_cast<RRadio*>(root->FindViewById(RFourCharCode(FourCharCode("rad2"))));
    // Stops the test here if a view is missing or of the wrong class, since the lines below use
    // the pointers without checking.
    ASSERT_TRUE(ok && plain && box && on && off);
    // 70 + 2 + 4 wide and 22 + 1 + 3 high, centred where it was placed.
    EXPECT_EQ(ok->Size(), (RPoint{26, 76}));
    // The height grows from 10 to 26 and the width from 40 to 76. Half of each growth, 8 and 18,
    // is taken off the location, so the button ends at 2, 82 with its centre unmoved.
    EXPECT_EQ(ok->Location(), (RPoint{10 - 8, 100 - 18}));
    // Written with a plain signature and no margins, this button keeps the size given in the
    // resource.
    EXPECT_EQ(plain->Size(), (RPoint{20, 50}));
    // The letter after the & becomes the accelerator in upper case, while the native title keeps
    // the & as written.
    EXPECT_EQ(ok->Accelerator(), 'O');
    EXPECT_STREQ(Native(ok).title.CStr(), "&ok");
    EXPECT_EQ(Native(ok).kind, kNativePushButton);
    EXPECT_EQ(ok->TypeCode(), kButtonTypeCode);
    // Title indexes count from 1, so 2 is "Check"; `ok  ` names no index and gets the first
    // string.
    EXPECT_STREQ(Native(plain).title.CStr(), "Check");
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Native(box).kind, kNativeCheckBox);
    EXPECT_EQ(Native(on).kind, kNativeRadioButton);
    EXPECT_TRUE(on->IsOn());
    EXPECT_TRUE(on->WantsFocus());
    EXPECT_FALSE(off->IsOn());
    EXPECT_FALSE(off->WantsFocus());
    EXPECT_EQ(on->Accelerator(), 'R');
}

TEST_F(ButtonResources, ARadioOnAtLoadSendsTwelveOnce) {
    ASSERT_NE(ReadTree(), nullptr);
    // The ending "checked" shows that the box, which stands before the radio in the resource, was
    // already read and findable when the radio sent its command.
    EXPECT_EQ(std::count(log.begin(), log.end(), "window 12 from rad1 checked"), 1);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("rad2") != std::string::npos; }), 0);
}

// ---- Registration ------------------------------------------------------------------------------

TEST(DialogItemUnit, TheApplicationRunsItAndItRegistersEverySignature) {
    EXPECT_EQ(ApplicationUnitSlots().registerDialogItemUnit, &RegisterDialogItemUnit);
    // The fixture above calls this for each of its tests as well, so registering again in the same
    // process has to be harmless.
    RegisterDialogItemUnit();
    // The class to cast to must be known when compiling, so each row carries a small function.
    // Without captures these convert to plain function pointers.
    struct Case {
        const char* signature;
        bool (*made)(RObject*);
    };
    const Case cases[] = {
        {"butn", [](RObject* o) { return dynamic_cast<RButton*>(o) != nullptr; }},
        {"chkb", [](RObject* o) { return dynamic_cast<RCheckBox*>(o) != nullptr; }},
        {"radb", [](RObject* o) { return dynamic_cast<RRadio*>(o) != nullptr; }},
        {"popp", [](RObject* o) { return dynamic_cast<RPopupView*>(o) != nullptr; }},
        {"clus", [](RObject* o) { return dynamic_cast<RGroupView*>(o) != nullptr; }},
        {"icon", [](RObject* o) { return dynamic_cast<RIcon*>(o) != nullptr; }},
        {"sicn", [](RObject* o) { return dynamic_cast<RSmallIcon*>(o) != nullptr; }},
        {"pict", [](RObject* o) { return dynamic_cast<RPicture*>(o) != nullptr; }},
        {"dlog", [](RObject* o) { return dynamic_cast<RDlogView*>(o) != nullptr; }},
    };
    for (const Case& c : cases) {
        // Packed with the first character in the high byte: "butn" becomes 0x6275746E. The cast to
        // an unsigned byte keeps a character above 127 from spreading its sign into the higher
        // bytes.
        const std::uint32_t code = std::uint32_t(std::uint8_t(c.signature[0])) << 24 |
                                   std::uint32_t(std::uint8_t(c.signature[1])) << 16 |
                                   std::uint32_t(std::uint8_t(c.signature[2])) << 8 | std::uint8_t(c.signature[3]);
        // Owned here, so each object is deleted before the next signature is tried.
        std::unique_ptr<RObject> object(NewObjectBySignature(code));
        // A null object also answers false, so a signature that gives no object fails with its
        // name.
        EXPECT_TRUE(c.made(object.get())) << c.signature;
        // A view answers its signature as its type code, a small icon `icon`.
        if (auto* view = dynamic_cast<RView*>(object.get())) {
            EXPECT_EQ(view->TypeCode(), code == kSmallIconSignature ? kIconTypeCode : code) << c.signature;
        }
    }
}

}  // namespace button_tests
