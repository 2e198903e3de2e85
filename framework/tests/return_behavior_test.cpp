// The Return behavior in a dialog: an invalid target field is reported and
// the default button is not pressed; a valid one commits (1500) before the
// dialog behavior presses its default button; other keys, and fields that are
// not the target, are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/object.h"
#include "framework/controls/button.h"
#include "framework/controls/number_fields.h"
#include "framework/controls/return_behavior.h"
#include "framework/tests/number_fields_testing.h"
#include "framework/tests/resource_fixture.h"
#include "framework/views/view_loader.h"
#include "framework/windows/dialogs.h"

namespace return_behavior_tests {

using number_fields_testing::FindField;
using number_fields_testing::RFieldBed;

const std::string kDialogSource = window_testing::kValidationAlertSource + R"(
    resource 'View' 700 {
        root = RView {
            size = (100, 300)
            subviews = [
                REditNumber { identifier = 'num1'  location = (10, 10)  size = (20, 100)  command = 1600
                              minimum = 0  maximum = 10 },
                REditText { identifier = 'name'  location = (40, 10)  size = (20, 100) },
                RButton { identifier = 'ok  '  location = (70, 200)  size = (20, 60)  command = 77 },
            ]
        }
    }
)";

class ReturnBehavior : public ::testing::Test {
protected:
    ReturnBehavior() {
        root = GetViewLoader().NewView(nullptr, fields.parent, 700, {}, true);
        num = FindField<REditNumber>(root, "num1");
        name = FindField<REditText>(root, "name");
        ok = FindField<RButton>(root, "ok  ");
        // The Return behavior goes first, as the dialogs attach it.
        std::unique_ptr<RObject> made(NewObjectByClassName("TEditTextReturnBehavior"));
        auto* behavior = dynamic_cast<TEditTextReturnBehavior*>(made.get());
        EXPECT_NE(behavior, nullptr);
        fields.bed.window->AddBehavior(static_cast<TEditTextReturnBehavior*>(made.release()));
        fields.bed.window->AddBehavior(
            new RDialogBehavior(true, RFourCharCode(kOkButtonIdentifier), RFourCharCode(kCancelButtonIdentifier)));
    }
    // The number of times the default button flashed (its native control hilited).
    std::size_t Flashes() {
        const std::vector<std::string>& calls = fields.bed.platform.controls.ControlOf(ok)->log;
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "hilite 1"));
    }
    // The key from the target up its chain, as the application sends it.
    void Key(std::uint16_t character) {
        REvent event;
        event.kind = REventKind::kKeyDown;
        event.character = character;
        fields.log.clear();
        REventHandler* target = fields.bed.application.GetTarget();
        ASSERT_NE(target, nullptr);
        target->DispatchKeyDown(event);
    }

    RFieldBed fields;
    RTemporaryResourceFile file{kDialogSource};
    // The button's flash waits on the clock.
    RSteppingTicks ticks;
    RButton* ok = nullptr;
    RView* root = nullptr;
    REditNumber* num = nullptr;
    REditText* name = nullptr;
};

TEST_F(ReturnBehavior, AnInvalidFieldIsReportedAndTheDefaultButtonIsNotPressed) {
    ASSERT_TRUE(num && name && ok);
    ASSERT_TRUE(num->MakeTarget());
    fields.Type(*num, "12");
    Key(13);
    EXPECT_TRUE(fields.Commands().empty());
    EXPECT_EQ(Flashes(), 0u);
    EXPECT_EQ(fields.bed.application.GetTarget(), num);
    // The report puts the accepted text back and shows message 3.
    EXPECT_EQ(fields.Shown(*num), "0");
    fields.RunQueue();
    ASSERT_FALSE(fields.bed.platform.dialogs.empty());
    EXPECT_EQ(fields.bed.platform.dialogs.back().itemTexts.back(), "large");
}

TEST_F(ReturnBehavior, AValidFieldCommitsBeforeTheDefaultButtonIsPressed) {
    ASSERT_TRUE(num->MakeTarget());
    fields.Type(*num, "7");
    Key(13);
    const std::vector<std::string> commands = fields.Commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands.front(), "command prnt 1500 from num1");
    // The button flashed and sent its command as its own.
    EXPECT_EQ(commands.back(), "command prnt 77 from ok  ");
    EXPECT_EQ(Flashes(), 1u);
    // The press made the button the target: the field resigned with its text.
    EXPECT_EQ(fields.bed.application.GetTarget(), ok);
    EXPECT_STREQ(num->StoredText().CStr(), "7");
}

TEST_F(ReturnBehavior, OtherKeysAndFieldsThatAreNotTheTargetAreLeftAlone) {
    // An editable text that is the target is validated as well: valid, it commits.
    ASSERT_TRUE(name->MakeTarget());
    fields.Type(*num, "12");
    Key(13);
    ASSERT_FALSE(fields.Commands().empty());
    EXPECT_EQ(fields.Commands().front(), "command prnt 1500 from name");
    // A key other than Return does not validate: Enter presses the button at once.
    ASSERT_TRUE(num->MakeTarget());
    fields.Type(*num, "7");
    Key(3);
    ASSERT_FALSE(fields.Commands().empty());
    EXPECT_EQ(fields.Commands().front().find("1500"), std::string::npos);
    // A dimmed target field is not looked at.
    ASSERT_TRUE(num->MakeTarget());
    num->SetDimmed(true, false, true);
    Key(13);
    for (const std::string& line : fields.Commands()) EXPECT_EQ(line.find("1500"), std::string::npos) << line;
}

}  // namespace return_behavior_tests
