// Dialogs: the accelerator and dialog keys, dismissing with and without
// validation, the modal run and its modeless use, and the standard dialog's
// button row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/tests/support/failure_testing.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/resource_fixture.h"
#include "framework/tests/window_testing.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"

namespace dialog_tests {

using window_testing::MakeLoggingView;
using window_testing::RLoggingView;
using window_testing::RWindowBed;

// A button as the buttons give it: its own command number from another
// handler comes back from itself, so the dismissing identifier is its own.
class RTestButton final : public RLoggingView {
public:
    void ProcessCommand(std::int32_t number, RObject* source, void* data) override {
        // Only the source is replaced, the number stays. Other numbers, such as the 37 sent on
        // becoming the target, keep the source they came with. The call names the base class, so
        // it does not come back into this override.
        if (number == commandNumber && source != this) {
            RLoggingView::ProcessCommand(number, this, data);
            return;
        }
        RLoggingView::ProcessCommand(number, source, data);
    }
};

// A view that accepts accelerators and logs them.
class RAcceleratorView final : public RLoggingView {
public:
    // Answering true for any character ends the search here, so a key offered as an accelerator
    // leaves one line in the log and goes no further.
    bool TryAccelerator(std::uint16_t character) override {
        window_testing::Note("accelerator " + std::string(1, char(character)));
        return true;
    }
};

class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        window_testing::gLog = &log;
        ok = MakeLoggingView<RTestButton>(bed.window, "ok  ", {10, 10, 30, 70});
        cancel = MakeLoggingView<RTestButton>(bed.window, "cncl", {10, 80, 30, 140});
        field = MakeLoggingView(bed.window, "fild", {40, 10, 60, 140});
        MakeLoggingView<RAcceleratorView>(bed.window, "acel", {70, 10, 80, 20});
        // Both buttons send the same number, so the dialog can tell OK from Cancel only by the
        // identifier of the source.
        ok->commandNumber = kCommandDismissingButton;
        cancel->commandNumber = kCommandDismissingButton;
        behavior = new RDialogBehavior(true, RFourCharCode(kOkButtonIdentifier), RFourCharCode(kCancelButtonIdentifier));
        bed.window->AddBehavior(behavior);
        bed.window->Show();
        // A dialog behavior counts as dismissed until a run starts. These tests mostly press keys
        // without a run, so Reset opens it by hand; otherwise the checks of IsDismissed would
        // prove nothing.
        behavior->Reset();
    }
    void TearDown() override { window_testing::gLog = nullptr; }
    // The log is emptied just before the key goes in, so afterwards it holds what this key alone
    // caused. The answer is whether the window took the key.
    bool Key(std::uint16_t character, bool control = false) {
        REvent event;
        event.character = character;
        event.controlKey = control;
        log.clear();
        return control ? bed.window->DispatchControlKey(event) : bed.window->DispatchKeyDown(event);
    }

    std::vector<std::string> log;
    // A logging window, so that commands arriving at the window itself show up as lines starting
    // with "window".
    RWindowBed bed{new window_testing::RLoggingWindow};
    RTestButton* ok = nullptr;
    RTestButton* cancel = nullptr;
    RLoggingView* field = nullptr;
    RDialogBehavior* behavior = nullptr;
};

TEST_F(DialogKeys, ReturnPressesTheDefaultButtonWhichBecomesTheTargetAndDismissesAfterValidation) {
    EXPECT_TRUE(Key(13));
    EXPECT_EQ(bed.application.GetTarget(), ok);
    // The first line is the button becoming the target, so that happens before its own command
    // goes out.
    EXPECT_EQ(log.front(), "command ok   37 from ok  ");
    // The button hears its number from the window and carries it on as its own.
    EXPECT_NE(std::find(log.begin(), log.end(), "command ok   34 from ok  "), log.end());
    // The window's dialog behavior takes 34 before the window sees it.
    EXPECT_EQ(std::find(log.begin(), log.end(), "window 34 from ok  "), log.end());
    EXPECT_TRUE(behavior->IsDismissed());
    EXPECT_EQ(behavior->DismissingIdentifier(), RFourCharCode(kOkButtonIdentifier));
    EXPECT_NE(std::find(log.begin(), log.end(), "validate fild"), log.end());
}

TEST_F(DialogKeys, OkStaysOpenWhenAViewRefusesAndCancelDismissesPastIt) {
    // A single refusing view is enough to keep the dialog open, although the button itself was
    // pressed.
    field->refusesValidation = true;
    EXPECT_TRUE(Key(3));  // Enter
    EXPECT_FALSE(behavior->IsDismissed());
    EXPECT_TRUE(Key(27));
    EXPECT_TRUE(behavior->IsDismissed());
    EXPECT_EQ(behavior->DismissingIdentifier(), RFourCharCode(kCancelButtonIdentifier));
    // Escape presses without making the button the target.
    EXPECT_NE(bed.application.GetTarget(), cancel);
    // Key emptied the log before Escape, so no line here means that the field was not even asked,
    // not merely that its refusal was ignored.
    EXPECT_EQ(std::find(log.begin(), log.end(), "validate fild"), log.end());
}

// Each row compares the whole log, so an unexpected extra line fails it as well as a missing one.
// No row may dismiss the dialog.
TEST_F(DialogKeys, TheKeyTable) {
    struct Case {
        const char* what;
        std::uint16_t key;
        bool control;
        RFourCharCode defaultButton, cancelButton;
        bool disableDefault;
        std::vector<std::string> expected;
    };
    // Blank and missing are different cases: a blank identifier means that no button is set, while
    // 'gone' is set but names no view in the window.
    const RFourCharCode blank{kBlankIdentifier};
    const RFourCharCode okId{kOkButtonIdentifier};
    const RFourCharCode cancelId{kCancelButtonIdentifier};
    const RFourCharCode missing{FourCharCode("gone")};
    // Without a cancel button to press, Escape and Ctrl-period both reach the window as command
    // 21. Small letters are raised before they are offered as accelerators, so k and K leave the
    // same line; digits are offered too, but '#' is not.
    const Case cases[] = {
        // A blank default makes Return an ordinary key: no accelerator, so it goes on to the window.
        {"Return with a blank default", 13, false, blank, cancelId, false, {}},
        {"Escape without a cancel button", 27, false, okId, missing, false, {"window 21 from WIND"}},
        {"Ctrl-period without a cancel button", 46, true, okId, missing, false, {"window 21 from WIND"}},
        {"a disabled default button", 13, false, okId, cancelId, true, {}},
        {"a missing default button", 13, false, missing, cancelId, false, {}},
        {"k", 'k', false, okId, cancelId, false, {"accelerator K"}},
        {"K", 'K', false, okId, cancelId, false, {"accelerator K"}},
        {"7", '7', false, okId, cancelId, false, {"accelerator 7"}},
        {"punctuation", '#', false, okId, cancelId, false, {}},
        {"Tab without a tabs view", 9, true, okId, cancelId, false, {}},
    };
    for (const Case& c : cases) {
        // The rows share one behavior and one OK button, so buttons, dismissal and the enabled
        // state are all set again before each key.
        behavior->SetButtons(c.defaultButton, c.cancelButton);
        behavior->Reset();
        ok->SetEnabled(!c.disableDefault);
        Key(c.key, c.control);
        EXPECT_EQ(log, c.expected) << c.what;
        EXPECT_FALSE(behavior->IsDismissed()) << c.what;
    }
}

// ---- The modal run ------------------------------------------------------------------------

// Performed, it dismisses the dialog with its identifier or fails.
class RDismissCommand final : public RCommand {
public:
    // The behavior is held by reference and must still exist when the queue performs the command.
    // The zero and null arguments leave the base command without a number or other objects to work
    // on.
    RDismissCommand(RDialogBehavior& behavior, RFourCharCode identifier, bool fails)
        : RCommand(0, nullptr, false, false, nullptr), behavior_(behavior), identifier_(identifier), fails_(fails) {}
    void Perform() override {
        // The failure comes before the dismissal, so a failing command leaves the dialog open and
        // it is the error that has to end the run.
        if (fails_) RaiseError(kErrGeneral, 0);
        behavior_.Dismiss(identifier_, false);
    }

private:
    RDialogBehavior& behavior_;
    RFourCharCode identifier_;
    bool fails_;
};

TEST_F(DialogKeys, PoseModallyEndsNormallyWithTheDismissingIdentifier) {
    // Hidden first, so that finding the window shown afterwards proves that PoseModally showed it.
    bed.window->Hide();
    // Queued before the run starts, because PoseModally returns only when the dialog is dismissed
    // and this command is what dismisses it from inside. 'done' belongs to no button and still
    // comes back as the answer.
    bed.application.QueueCommand(new RDismissCommand(*behavior, RFourCharCode(FourCharCode("done")), false));
    RFourCharCode answer;
    EXPECT_EQ(RaisedBy([&] { answer = bed.window->PoseModally(); }), kNothingRaised);
    EXPECT_EQ(answer, RFourCharCode(FourCharCode("done")));
    // After a normal end the window stays alive for the caller, who can still read its views.
    EXPECT_TRUE(bed.WindowAlive());
    EXPECT_TRUE(bed.window->IsShownInTree());
    EXPECT_NE(std::find(bed.Native()->log.begin(), bed.Native()->log.end(), "front"), bed.Native()->log.end());
}

TEST_F(DialogKeys, AFailureInTheModalRunClosesTheDialog) {
    bed.application.QueueCommand(new RDismissCommand(*behavior, RFourCharCode(kBlankIdentifier), true));
    // The error passes through the run to the caller, and unlike a normal end it takes the window
    // with it, so the window must not be touched after this.
    EXPECT_EQ(RaisedBy([&] { bed.window->PoseModally(); }), kErrGeneral);
    EXPECT_FALSE(bed.WindowAlive());
}

TEST_F(DialogKeys, AQuittingApplicationEndsTheRunWithoutAButton) {
    bed.application.SetQuitting(true);
    // Nothing is queued and no key is pressed: the quitting flag alone ends the run, and the blank
    // identifier tells the caller that no button was chosen.
    EXPECT_TRUE(behavior->RunModal());
    EXPECT_EQ(behavior->DismissingIdentifier(), RFourCharCode(kBlankIdentifier));
    bed.application.SetQuitting(false);
}

TEST_F(DialogKeys, AModelessRunEndsWithTheSilentCancelOnceDismissed) {
    bed.window->ShowModeless();
    EXPECT_FALSE(bed.window->IsDialogDismissed());
    // While the dialog is open the check passes quietly, so a modeless caller can repeat it.
    EXPECT_EQ(RaisedBy([&] { bed.window->CheckDialogCancel(); }), kNothingRaised);
    bed.window->DismissWithoutButton();
    std::int32_t message = 0;
    // The code raised is 0, so the message has to be caught as well: only the two together
    // identify the silent cancel. ModalStep ends the same way once the dialog is dismissed.
    EXPECT_EQ(RaisedBy([&] { bed.window->CheckDialogCancel(); }, &message), 0);
    EXPECT_TRUE(IsCancel(0, message));
    EXPECT_EQ(RaisedBy([&] { behavior->ModalStep(); }), 0);
}

TEST(DialogWindows, WithoutABehaviorPoseModallyRaisesAndTheQueriesAnswerTheirDefaults) {
    RWindowBed bed;
    EXPECT_EQ(bed.window->DialogBehavior(), nullptr);
    // A window without a behavior counts as already dismissed, so code waiting for a dismissal
    // does not wait for ever on a plain window.
    EXPECT_TRUE(bed.window->IsDialogDismissed());
    EXPECT_FALSE(bed.window->IsModal());
    EXPECT_EQ(RaisedBy([&] { bed.window->PoseModally(); }), kErrNilPointer);
    // Blank buttons make no behavior; a button or modality does.
    bed.window->SetDefaultButtons(RFourCharCode(kBlankIdentifier), RFourCharCode(kBlankIdentifier));
    EXPECT_EQ(bed.window->DialogBehavior(), nullptr);
    // SetModal creates the missing behavior and gives it the standard identifier, so a lookup by
    // that identifier can find it.
    bed.window->SetModal(true);
    ASSERT_NE(bed.window->DialogBehavior(), nullptr);
    EXPECT_TRUE(bed.window->IsModal());
    EXPECT_EQ(bed.window->DialogBehavior()->Identifier(), RFourCharCode(kDialogBehaviorIdentifier));
}

// ---- The standard dialog ----------------------------------------------------------------------

const char* const kStandardDialogSource = R"(
    resource 'View' 510 {
        root = RView {
            identifier = 'StBt'  size = (30, 150)
            subviews = [ RView { identifier = 'ok  '  size = (20, 60) }, RView { identifier = 'cncl'  size = (20, 60) } ]
        }
    }
    resource 'View' 513 { root = RView { identifier = 'StBt'  size = (120, 80) } }
    resource 'View' 600 { root = RStdDialog { size = (100, 200) } }
    resource 'View' 601 { root = RStdDialog { size = (100, 200)  user_long = 3 } }
    resource 'View' 602 { root = RStdDialog { size = (100, 200)  user_long = 9 } }
    resource 'View' 603 { root = TStdDialog { size = (100, 200) } }
    resource 'View' 604 {
        root = RWindow {
            size = (50, 50)
            behaviors = [
                TDialogBehavior { identifier = 'dlog'  modal = 1  default_button = 'ok  '  cancel_button = 'cncl' },
                RAcceleratorKeyBehavior { identifier = 'acck' },
            ]
        }
    }
)";

class StandardDialog : public ::testing::Test {
protected:
    // The placement tests change the shared look-and-feel settings; they are restored here for the
    // tests that follow.
    void TearDown() override { InitLookAndFeel(); }
    RTestPlatform platform;
    RApplication application;
    RTemporaryResourceFile file{kStandardDialogSource};
};

// The row is View 510 plus the dialog's user_long: none gives 510, which is 30 by 150, and 3 gives
// 513, which is 120 by 80. The window grows from its content of 100 by 200 to make room for it.
TEST_F(StandardDialog, TheButtonRowByPlacement) {
    struct Case {
        std::uint32_t placement;
        std::int16_t id;
        RPoint size, row;
    };
    // Sizes are height, then width. Beside the content the widths add, 200 + 150 = 350, and the
    // taller part sets the height, so the row of 120 makes the window 120 high. Below it the
    // heights add, 100 + 30 = 130, and at the right edge the row starts at 200 - 150 = 50.
    const Case cases[] = {
        {1, 600, {100, 350}, {0, 200}},  // right of the content
        {2, 600, {130, 200}, {100, 50}},  // below, at the right edge
        {3, 600, {130, 200}, {100, 0}},   // below, at the left
        {1, 601, {120, 280}, {0, 200}},   // variant 3: a row taller than the content
        {2, 603, {130, 200}, {100, 50}},
    };
    for (const Case& c : cases) {
        // Has to be set before the window is opened, because the row is already in place when
        // OpenWindow returns.
        LookAndFeel().buttonRowPlacement = c.placement;
        auto* dialog = dynamic_cast<RStdDialog*>(GetViewLoader().OpenWindow(c.id, nullptr));
        ASSERT_NE(dialog, nullptr) << c.placement << " " << c.id;
        EXPECT_EQ(dialog->Size(), c.size) << c.placement << " " << c.id;
        RView* row = dialog->FindViewById(RFourCharCode(kButtonRowIdentifier));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Location(), c.row) << c.placement << " " << c.id;
        ASSERT_NE(dialog->DialogBehavior(), nullptr);
        // Row 513 contains no buttons, yet the behavior names the standard pair for that dialog
        // too: the identifiers do not depend on what the row holds.
        EXPECT_EQ(dialog->DialogBehavior()->DefaultButton(), RFourCharCode(kOkButtonIdentifier));
        EXPECT_EQ(dialog->DialogBehavior()->CancelButton(), RFourCharCode(kCancelButtonIdentifier));
        EXPECT_FALSE(dialog->IsModal());
        delete dialog;
    }
}

TEST_F(StandardDialog, PlaceStandardButtonsMovesTheRowWithTheContent) {
    LookAndFeel().buttonRowPlacement = 1;
    auto* dialog = dynamic_cast<RStdDialog*>(GetViewLoader().OpenWindow(600, nullptr));
    ASSERT_NE(dialog, nullptr);
    // The size given is that of the content, not of the window. With the row at its right the
    // window becomes 250 + 150 = 400 wide and stays 150 high.
    dialog->PlaceStandardButtons({150, 250}, false);
    EXPECT_EQ(dialog->Size(), (RPoint{150, 400}));
    EXPECT_EQ(dialog->FindViewById(RFourCharCode(kButtonRowIdentifier))->Location(), (RPoint{0, 250}));
    delete dialog;
    LookAndFeel().buttonRowPlacement = 2;
    dialog = dynamic_cast<RStdDialog*>(GetViewLoader().OpenWindow(600, nullptr));
    // Below the content the height becomes 150 + 30 = 180, and the row moves to 250 - 150 = 100 to
    // stay at the right edge.
    dialog->PlaceStandardButtons({150, 250}, false);
    EXPECT_EQ(dialog->Size(), (RPoint{180, 250}));
    EXPECT_EQ(dialog->FindViewById(RFourCharCode(kButtonRowIdentifier))->Location(), (RPoint{150, 100}));
    delete dialog;
}

TEST_F(StandardDialog, ADialogBehaviorReadFromAWindow) {
    auto* window = dynamic_cast<RWindow*>(GetViewLoader().OpenWindow(604, nullptr));
    ASSERT_NE(window, nullptr);
    RDialogBehavior* behavior = window->DialogBehavior();
    ASSERT_NE(behavior, nullptr);
    EXPECT_TRUE(window->IsModal());
    EXPECT_EQ(behavior->DefaultButton(), RFourCharCode(kOkButtonIdentifier));
    EXPECT_EQ(behavior->CancelButton(), RFourCharCode(kCancelButtonIdentifier));
    // Not running until a run starts.
    EXPECT_TRUE(behavior->IsDismissed());
    // Modal and open are separate questions: the window is modal by its resource, but it does not
    // count as open before a run.
    EXPECT_FALSE(window->IsModalAndOpen());
    EXPECT_NE(dynamic_cast<RAcceleratorKeyBehavior*>(window->FindBehavior(RFourCharCode(FourCharCode("acck")))), nullptr);
    delete window;
}

TEST_F(StandardDialog, AMissingRowFailsAndLeavesNothing) {
    // A whole read first, so that the lists a window joins hold their storage.
    delete GetViewLoader().OpenWindow(600, nullptr);
    // Taken after the first window is gone, so an equal count after the failure means that the
    // half-built dialog was freed completely.
    const std::uint64_t before = BlocksInUse();
    // user_long = 9 asks for View 519, which the test's source does not hold.
    EXPECT_EQ(RaisedBy([] { GetViewLoader().OpenWindow(602, nullptr); }), kErrNilPointer);
    EXPECT_EQ(BlocksInUse(), before);
    // Built directly and not read from a resource, this dialog has no button row, so placing one
    // must raise instead of using a null view.
    RStdDialog loose;
    EXPECT_EQ(RaisedBy([&] { loose.PlaceStandardButtons({10, 10}, false); }), kErrNilPointer);
}

}  // namespace dialog_tests
