/*
 * Checks how an error code and a packed message become an alert with up to three texts, and when a
 * repeated error only beeps. The fixture compiles a small resource file, makes it current, and
 * replaces the clock and the menu text lookup; the default alert seam records what would have been
 * shown. ShowErrorAlert looks its texts up through the current resource file and remembers recent
 * errors between calls, so both are set up afresh for each fixture test. The last test uses the
 * program's real resource data instead.
 */
#include "core/error_alert.h"

#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/resource_file.h"
#include "core/rstring.h"
#include "core/seams.h"
#include "core/tests/resource_test_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// The kind goes in the high 16 bits and the number in the low 16. Each half passes through an
// unsigned type so that a negative low half cannot spill its sign into the high one: Message(-2,
// 2) is 0xFFFE0002.
constexpr std::int32_t Message(std::int16_t high, std::int16_t low) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16 |
                                     static_cast<std::uint16_t>(low));
}

constinit std::uint32_t gNow = 1000;
std::uint32_t TestTicks() { return gNow; }
void MenuText(std::int16_t command, RString& out) { out = command == 7 ? "Paste" : ""; }
void FailingAlert(std::int16_t, const RString&, const RString&, const RString&) { RaiseError(kErrNoMemory, 0); }

// Each RERR entry is a first error, a last error and the position of its text in the STR# of the
// same number. List 128 holds error texts, 129 explanations and 130 operations; 1128 overrides
// 128. In 130, operation 2 takes string 2, "saving", and operation 5 string 1, "op five".
const char* const kTexts = R"(
    resource 'RERR' 128  { [(-43, -43, 1), (-108, -108, 2)] }
    resource 'STR#' 128  { ["File missing.", "No memory."] }
    resource 'RERR' 1128 { [(-108, -108, 1)] }
    resource 'STR#' 1128 { ["Low on memory."] }
    resource 'RERR' 129  { [(-43, -43, 1), (5, 5, 2)] }
    resource 'STR#' 129  { ["Check the name.", "Operation five explained."] }
    resource 'RERR' 130  { [(2, 2, 2), (5, 5, 1)] }
    resource 'STR#' 130  { ["op five", "saving"] }
    resource 'STR#' 3    { ["", "", "", "", "fifth"] }
)";

class ErrorAlert : public restest::ResourceFileTest {
protected:
    void SetUp() override {
        restest::ResourceFileTest::SetUp();
        file_ = OpenResourceFile(Compile("alerts.rsrc", kTexts).c_str());
        ASSERT_NE(file_, nullptr);
        gCurrentResourceFile = file_;
        // Without this, an error reported by an earlier test could still be remembered and beep
        // here.
        ResetErrorAlertMemory();
        WinTestResetMessageBeeps();
    }
    void TearDown() override {
        CloseResourceFile(file_);
        ResetErrorAlertMemory();
        restest::ResourceFileTest::TearDown();
    }

    RResourceFile* file_ = nullptr;
    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, TestTicks};
    RSeamOverride<seam::GetMenuCommandTextFn> menus_{seam::GetMenuCommandText, MenuText};
};

TEST_F(ErrorAlert, ChoosesTheAlertByTheTextsThatExist) {
    // The alert number follows from the texts found. With a message text it is 180 for error and
    // explanation, 181 for the error alone and 182 for neither; without one it is 184, 185 and
    // 183. A high half of -1 names the alert directly and shows the error as a number, 0 takes a
    // menu command's text, and 3 a string of STR# 3, which has no ninth entry.
    const struct {
        std::int16_t error;
        std::int32_t message;
        std::int16_t alert;
        const char* errorText;
        const char* explanation;
        const char* messageText;
    } cases[] = {
        {-43, 0, 184, "File missing.", "Check the name.", ""},
        {-108, 0, 185, "Low on memory.", "", ""},  // list 1128 before 128
        {12345, 0, 183, "", "", ""},
        {-43, Message(-2, 2), 180, "File missing.", "Check the name.", "saving"},
        {-108, Message(-2, 2), 181, "Low on memory.", "", "saving"},
        {12345, Message(-2, 2), 182, "", "", "saving"},
        // -3 takes the explanation of the operation, -2 that of the error.
        {-108, Message(-3, 5), 180, "Low on memory.", "Operation five explained.", "op five"},
        {-108, Message(-2, 5), 181, "Low on memory.", "", "op five"},
        {12345, Message(3, 5), 182, "", "", "fifth"},
        {-43, Message(3, 9), 184, "File missing.", "Check the name.", ""},
        {-43, Message(-1, 182), 182, "-43", "", ""},
        {-43, Message(0, 7), 180, "File missing.", "Check the name.", "Paste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << std::hex << c.message);
        // The clock stands still here, so the second -43 would beep if the first were remembered.
        ResetErrorAlertMemory();
        const std::int32_t shown = seam::DefaultShownAlertCount();
        ShowErrorAlert(c.error, c.message);
        ASSERT_EQ(seam::DefaultShownAlertCount(), shown + 1);
        const seam::RShownAlert& alert = seam::DefaultLastShownAlert();
        EXPECT_EQ(alert.alertId, c.alert);
        EXPECT_STREQ(alert.texts[0], c.errorText);
        EXPECT_STREQ(alert.texts[1], c.explanation);
        EXPECT_STREQ(alert.texts[2], c.messageText);
    }
    EXPECT_EQ(WinTestMessageBeepCount(), 0);
}

TEST_F(ErrorAlert, LooksUpTheOverrideListFirst) {
    RString255 text("x");
    EXPECT_TRUE(LookupErrorText(-108, 128, text));
    EXPECT_STREQ(text.CStr(), "Low on memory.");
    // FindErrorText reads just the list it is given, while LookupErrorText tries the list numbered
    // 1000 higher first. A miss clears the text, and a list that does not exist is a plain miss.
    EXPECT_TRUE(FindErrorText(-108, 128, text));
    EXPECT_STREQ(text.CStr(), "No memory.");
    EXPECT_FALSE(FindErrorText(-1, 128, text));
    EXPECT_STREQ(text.CStr(), "");
    EXPECT_FALSE(FindErrorText(-43, 777, text));
}

// Two errors are remembered: the same one within 180 ticks only beeps, even
// with another one reported in between.
TEST_F(ErrorAlert, ARepeatedErrorBeeps) {
    // The 180 ticks run from the latest report of any error. -43 at 1381 comes 181 after the
    // report at 1200 and is shown; -36 at 1680 comes exactly 180 after the one at 1500 and beeps.
    // -108 at 1500 is shown because -43 and -36 have taken both places.
    const struct {
        std::int16_t error;
        std::uint32_t at;
        bool beeps;
    } steps[] = {{-43, 1000, false}, {-43, 1100, true},  {-108, 1150, false}, {-43, 1200, true},
                 {-43, 1381, false}, {-36, 1400, false}, {-108, 1500, false}, {-36, 1680, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.error << " at " << step.at);
        gNow = step.at;
        const std::int32_t shown = seam::DefaultShownAlertCount();
        const int beeps = WinTestMessageBeepCount();
        ShowErrorAlert(step.error, 0);
        EXPECT_EQ(WinTestMessageBeepCount(), beeps + (step.beeps ? 1 : 0));
        EXPECT_EQ(seam::DefaultShownAlertCount(), shown + (step.beeps ? 0 : 1));
    }
    EXPECT_EQ(WinTestLastMessageBeepType(), 0u);
}

TEST_F(ErrorAlert, NothingIsRememberedBeforeTheFirstReport) {
    // Error 0 at tick 0 would match a memory that was merely zeroed, so this shows that empty
    // places do not count as reports.
    gNow = 0;
    const std::int32_t shown = seam::DefaultShownAlertCount();
    ShowErrorAlert(0, Message(-2, 2));
    EXPECT_EQ(seam::DefaultShownAlertCount(), shown + 1);
    EXPECT_EQ(seam::DefaultLastShownAlert().alertId, 182);
    EXPECT_EQ(WinTestMessageBeepCount(), 0);
}

TEST_F(ErrorAlert, AFailureWhileShowingRaisesMinusOne) {
    {
        RSeamOverride<seam::ShowAlertFn> failing(seam::ShowAlert, FailingAlert);
        // The alert raised kErrNoMemory, but the caller gets kErrGeneral whatever the cause was.
        EXPECT_EQ(RTryCatch([] { ShowErrorAlert(-43, 0); }), kErrGeneral);
    }
    // A damaged RERR (two ranges claimed, one and a half there) fails the
    // lookup, and so the alert.
    rescomp::RResourceEntry damaged;
    damaged.type = rescomp::FourCharCode("RERR");
    damaged.id = 1129;
    // Big-endian 16-bit values: a count of 2, the range -43 to -43 with text 1, then only the
    // first value of the second range.
    damaged.data = {0, 2, 0xFF, 0xD5, 0xFF, 0xD5, 0, 1, 0, 1};
    RResourceFile* over = OpenResourceFile(Write("alerts.OVR", rescomp::WriteResourceMap({damaged})).c_str());
    ASSERT_NE(over, nullptr);
    // The new file is searched first and passes on to the fixture's file, where the undamaged
    // lists are.
    over->SetNextFile(file_);
    gCurrentResourceFile = over;
    RString255 text;
    EXPECT_TRUE(FindErrorText(-43, 1129, text));  // the first range holds it
    // Error 5 is not in the first range, so the search runs on into the cut one and raises.
    EXPECT_EQ(RTryCatch([&] { FindErrorText(5, 1129, text); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([] { ShowErrorAlert(5, 0); }), kErrGeneral);
    CloseResourceFile(over);
}

TEST_F(ErrorAlert, WithoutAResourceFileTheAlertHasNoTexts) {
    gCurrentResourceFile = nullptr;
    ShowErrorAlert(-43, 0);
    EXPECT_EQ(seam::DefaultLastShownAlert().alertId, 183);
    EXPECT_STREQ(seam::DefaultLastShownAlert().texts[0], "");
}

// The texts of the compiled kestrin.DTA reach the alert.
TEST(ErrorAlertTexts, ComeFromTheResourceDataFile) {
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    gCurrentResourceFile = file;
    ResetErrorAlertMemory();
    ShowErrorAlert(-43, Message(-2, 10));
    // The alert is copied, and the expected texts are fetched while the file is still open; the
    // comparisons come after it is closed.
    const seam::RShownAlert alert = seam::DefaultLastShownAlert();
    RString255 errorText, explanation, operation;
    LookupErrorText(-43, 128, errorText);
    LookupErrorText(-43, 129, explanation);
    FetchListString(operation, 130, 10);
    CloseResourceFile(file);
    ResetErrorAlertMemory();
    EXPECT_EQ(alert.alertId, 180);
    EXPECT_STREQ(alert.texts[0], "The file could not be found.");
    EXPECT_STREQ(alert.texts[1], explanation.CStr());
    EXPECT_STREQ(alert.texts[2], operation.CStr());
    // Two empty texts would also compare equal, so the texts must be shown to exist.
    EXPECT_FALSE(explanation.IsEmpty());
    EXPECT_FALSE(operation.IsEmpty());
}

}  // namespace
