// The program's standard button rows in a standard dialog, end to end: the
// rows of the resource data file, and Return, Enter and Escape pressing the
// real push buttons, which flash and dismiss the dialog as a click would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/controls/button.h"
#include "framework/controls/dialog_items.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"

namespace standard_buttons_tests {

using window_testing::RLoggingView;

// Opens the dialog of View 600 under a chosen button row, sends it keys, clicks or commands, and
// reads the outcome from the button's control log, the application's target and the dialog's
// dismissal state. Each test calls Open first, since the look decides which row the dialog gets,
// then finds the buttons by identifier. The tests share the look and the chain of resource files,
// so the fixture sets both up before a test and initialises the look again afterwards. Each test
// deletes the dialogs it opens.
class StandardButtons : public ::testing::Test {
protected:
    StandardButtons() {
        // The dialog's own file is searched first, then the program's.
        file_.File()->SetNextFile(program_);
        RegisterDrawerClasses();
        RegisterDialogItemUnit();
    }
    // Open overwrites two values of the look, which outlives the fixture, so later tests would
    // otherwise inherit this row.
    ~StandardButtons() override { InitLookAndFeel(); }

    // The dialog of View 600 with the row of the look, shown, and a field that refuses or accepts.
    RStdDialog* Open(std::uint32_t placement, std::uint16_t rowBase, bool fieldRefuses) {
        // Both values are set before the window is opened, so that the dialog is built with this
        // row.
        LookAndFeel().buttonRowPlacement = placement;
        LookAndFeel().buttonRowViewBase = rowBase;
        auto* dialog = dynamic_cast<RStdDialog*>(GetViewLoader().OpenWindow(600, nullptr));
        // Null covers both a view that could not be opened and one that is not an RStdDialog; the
        // callers assert on it.
        if (!dialog) return nullptr;
        field_ = window_testing::MakeLoggingView(dialog, "fild", {10, 10, 30, 100});
        field_->refusesValidation = fieldRefuses;
        dialog->Show();
        dialog->DialogBehavior()->Reset();
        return dialog;
    }
    // Gives null when the identifier is not found or belongs to something other than an RButton.
    // Any view can be the starting point, so a search can be limited to the row.
    static RButton* Button(RView* dialog, std::uint32_t id) {
        return dynamic_cast<RButton*>(dialog->FindViewById(RFourCharCode(id)));
    }
    // The key goes to the window and not to a button, so the dialog itself has to find the button
    // that answers it.
    static void Press(RWindow* dialog, std::uint16_t key) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = key;
        dialog->DispatchKeyDown(event);
    }
    // The log is not cleared here, so the result covers everything since the control was made; a
    // second press would add to the first.
    std::vector<std::string> Hilites(RView* view) {
        std::vector<std::string> lines;
        for (const std::string& line : platform.controls.ControlOf(view)->log)
            if (line.rfind("hilite", 0) == 0) lines.push_back(line);
        return lines;
    }

    RProgramResourceFile data_;
    // Members are initialised in declaration order: this reads the current file after data_ is
    // made and before file_ exists, so it cannot name the temporary file. Moving it would break
    // the chain built in the constructor.
    RResourceFile* program_ = gCurrentResourceFile;
    RTemporaryResourceFile file_{R"(resource 'View' 600 { root = RStdDialog { size = (100, 200) } })"};
    RTestPlatform platform;
    RApplication application;
    RSteppingTicks ticks;
    RLoggingView* field_ = nullptr;
};

TEST_F(StandardButtons, TheProgramsRowsHoldRealPushButtons) {
    struct Case {
        std::uint32_t placement;
        std::uint16_t base;
    };
    for (const Case& c : {Case{1, 500}, Case{2, 510}}) {
        RStdDialog* dialog = Open(c.placement, c.base, false);
        ASSERT_NE(dialog, nullptr) << c.base;
        RView* row = dialog->FindViewById(RFourCharCode(kButtonRowIdentifier));
        ASSERT_NE(row, nullptr) << c.base;
        // Searching from the row and not from the dialog shows that the buttons really lie inside
        // it.
        RButton* ok = Button(row, kOkButtonIdentifier);
        RButton* cancel = Button(row, kCancelButtonIdentifier);
        ASSERT_TRUE(ok && cancel) << c.base;
        EXPECT_STREQ(platform.controls.ControlOf(ok)->title.CStr(), "OK");
        EXPECT_STREQ(platform.controls.ControlOf(cancel)->title.CStr(), "Cancel");
        EXPECT_EQ(ok->GetCommandNumber(), kCommandDismissingButton);
        // The buttons take the standard size.
        EXPECT_EQ(ok->Size(), (RPoint{LookAndFeel().buttonHeight, LookAndFeel().buttonWidth}));
        // The row lies inside the dialog, beside or below the content.
        RRect frame;
        row->GetFrameRect(frame);
        // The content is 100 high and 200 wide, so a row beside it starts at left 200 and a row
        // below it at top 100.
        if (c.placement == 1) EXPECT_EQ(frame.left, 200);
        else EXPECT_EQ(frame.top, 100);
        // The row starts where the content ends, so these two checks hold only if the dialog has
        // grown to make room for it.
        EXPECT_LE(frame.right, dialog->Size().h);
        EXPECT_LE(frame.bottom, dialog->Size().v);
        delete dialog;
    }
}

TEST_F(StandardButtons, ReturnAndEnterPressOkWhichFlashesAndDismissesOnceTheFieldsAccept) {
    for (std::uint16_t key : {std::uint16_t(13), std::uint16_t(3)}) {
        RStdDialog* dialog = Open(1, 500, true);
        ASSERT_NE(dialog, nullptr);
        RButton* ok = Button(dialog, kOkButtonIdentifier);
        ASSERT_NE(ok, nullptr);
        Press(dialog, key);
        EXPECT_EQ(Hilites(ok), (std::vector<std::string>{"hilite 1", "hilite 0"})) << key;
        // The refusal holds back the dismissal but not the target, which has already moved to OK.
        EXPECT_EQ(application.GetTarget(), ok) << key;
        // The field refused: the dialog runs on.
        EXPECT_FALSE(dialog->IsDialogDismissed()) << key;
        field_->refusesValidation = false;
        // The same dialog gets the key again; only the field's answer has changed, so that alone
        // decides the dismissal.
        Press(dialog, key);
        EXPECT_TRUE(dialog->IsDialogDismissed()) << key;
        EXPECT_EQ(dialog->DialogBehavior()->DismissingIdentifier(), RFourCharCode(kOkButtonIdentifier)) << key;
        delete dialog;
    }
}

TEST_F(StandardButtons, EscapePressesCancelWithoutValidation) {
    // The field refuses throughout, so a dismissal here shows that Cancel did not ask it.
    RStdDialog* dialog = Open(2, 510, true);
    ASSERT_NE(dialog, nullptr);
    RButton* cancel = Button(dialog, kCancelButtonIdentifier);
    ASSERT_NE(cancel, nullptr);
    Press(dialog, 27);
    EXPECT_EQ(Hilites(cancel), (std::vector<std::string>{"hilite 1", "hilite 0"}));
    EXPECT_TRUE(dialog->IsDialogDismissed());
    EXPECT_EQ(dialog->DialogBehavior()->DismissingIdentifier(), RFourCharCode(kCancelButtonIdentifier));
    // Unlike OK, Cancel leaves the target alone.
    EXPECT_NE(application.GetTarget(), cancel);
    delete dialog;
}

TEST_F(StandardButtons, AClickOnOkDismissesWithoutAFlash) {
    RStdDialog* dialog = Open(2, 510, false);
    ASSERT_NE(dialog, nullptr);
    RButton* ok = Button(dialog, kOkButtonIdentifier);
    ASSERT_NE(ok, nullptr);
    // The native button reports the click by sending the button's command number from the button.
    platform.controls.trackScript.push_back({.parts = {}, .thumb = -1, .endPart = 0, .clicked = true});
    ok->ClickHook({5, 5}, nullptr, {});
    // The click is tracked by the native control, so the flash used for keys must not be added to
    // it.
    EXPECT_TRUE(Hilites(ok).empty());
    EXPECT_TRUE(dialog->IsDialogDismissed());
    EXPECT_EQ(dialog->DialogBehavior()->DismissingIdentifier(), RFourCharCode(kOkButtonIdentifier));
    delete dialog;
}

TEST_F(StandardButtons, ADimmedDefaultButtonIgnoresReturn) {
    // The field accepts, which leaves the dimming as the only thing that can stop the dismissal.
    RStdDialog* dialog = Open(1, 500, false);
    ASSERT_NE(dialog, nullptr);
    RButton* ok = Button(dialog, kOkButtonIdentifier);
    ASSERT_NE(ok, nullptr);
    ok->SetDimmed(true, false, false);
    Press(dialog, 13);
    EXPECT_TRUE(Hilites(ok).empty());
    EXPECT_FALSE(dialog->IsDialogDismissed());
    delete dialog;
}

TEST_F(StandardButtons, TheDefaultButtonDrawsItsRingWhileTheDialogIsActive) {
    RStdDialog* dialog = Open(1, 500, false);
    ASSERT_NE(dialog, nullptr);
    RButton* ok = Button(dialog, kOkButtonIdentifier);
    ASSERT_NE(ok, nullptr);
    // A reference and not a copy, so clearing it empties the control's own log and later calls
    // show up in it.
    std::vector<std::string>& calls = platform.controls.ControlOf(ok)->log;
    // The prefix matches 38 and 39 alike, so a stray call of the other kind would fail the
    // comparison.
    const auto commands = [&] {
        std::vector<std::string> lines;
        for (const std::string& line : calls)
            if (line.rfind("command 3", 0) == 0) lines.push_back(line);
        return lines;
    };
    calls.clear();
    dialog->DispatchCommand(kCommandTargetNotice, dialog, nullptr);
    EXPECT_EQ(commands(), std::vector<std::string>{"command 38"});
    calls.clear();
    dialog->DispatchCommand(kCommandButtonTargetNotice, dialog, nullptr);
    EXPECT_EQ(commands(), std::vector<std::string>{"command 39"});
    delete dialog;
}

}  // namespace standard_buttons_tests
