/*
 * Checks the help calls and the missing data file message of the Win32 shell against recorders,
 * without a help viewer running. The set-up writes a resource file holding the help file's name,
 * makes it current and starts the shell, so ShowHelp finds both a name and a frame to pass on.
 * Counters are reset before each check, because the recorders go on collecting until they are
 * cleared.
 */
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "platform/win32/help.h"
#include "platform/win32/tests/win32_support.h"

namespace win32_test {
namespace {

class WinHelpCalls : public Win32Test {
protected:
    void SetUp() override {
        Win32Test::SetUp();
        WriteDataFile("help.DTA", R"(resource 'STR#' 1010 { strings = [ "Guide.hlp" ] })");
        helpData_ = OpenResourceFile((folder_ + "/help.DTA").c_str());
        ASSERT_NE(helpData_, nullptr);
        gCurrentResourceFile = helpData_;
        // The start finds the program's folder and makes the frame the help viewer belongs to.
        ASSERT_EQ(RTryCatch([&] { Shell().Init(); }), 0);
        WinTestResetHelpCalls();
    }
    void TearDown() override {
        // Shutdown comes while the data file is still open, and the global is cleared before the
        // file closes, so it does not point at a closed file.
        Shell().Shutdown();
        gCurrentResourceFile = nullptr;
        CloseResourceFile(helpData_);
        WinTestResetHelpCalls();
        Win32Test::TearDown();
    }
    RResourceFile* helpData_ = nullptr;
};

TEST_F(WinHelpCalls, EachCommandOpensItsPartOfTheHelpFileAndARefusalRaises) {
    const std::string file = folder_ + "/Guide.hlp";
    // Each row names the call one command should give. Command 153 takes two rows: context -1
    // opens the finder, while 1234 goes on as HELP_CONTEXT with that number as its data.
    struct Case {
        std::int16_t command;
        std::int32_t context;
        UINT helpCommand;
        bool withFile;
        bool emptyKey;
        UINT_PTR data;
    } cases[] = {
        {153, -1, HELP_FINDER, true, false, 0},
        {153, 1234, HELP_CONTEXT, true, false, 1234},
        {150, 7, HELP_FINDER, true, false, 0},
        {151, 0, HELP_PARTIALKEY, true, true, 0},
        {152, 0, HELP_HELPONHELP, false, false, 0},
    };
    for (const Case& c : cases) {
        WinTestResetHelpCalls();
        // The stand-in has no help viewer: every call is recorded and refused.
        EXPECT_EQ(RTryCatch([&] { ShowHelp(c.command, c.context); }), kErrGeneral) << c.command;
        WinTestHelpCall last;
        ASSERT_EQ(WinTestHelpCalls(&last), 1) << c.command;
        EXPECT_EQ(last.window, Win32ShellState().frame);
        EXPECT_EQ(last.command, c.helpCommand) << c.command;
        EXPECT_EQ(std::string(last.file), c.withFile ? file : std::string()) << c.command;
        if (c.emptyKey) {
            // This command passes a pointer, so the text behind it is compared, not the number.
            EXPECT_STREQ(reinterpret_cast<const char*>(last.data), "");
        } else {
            EXPECT_EQ(last.data, c.data) << c.command;
        }
    }
    // Other commands ask nothing of the help viewer.
    WinTestResetHelpCalls();
    EXPECT_EQ(RTryCatch([] { ShowHelp(3, 0); }), 0);
    EXPECT_EQ(WinTestHelpCalls(nullptr), 0);
}

TEST_F(WinHelpCalls, TheMissingDataFileMessageNamesTheFileInABoxOfItsOwn) {
    WinTestClearMessageBoxes();
    ShowMissingDataFileMessage(RString255("Kestrin.DTA"));
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    const WinTestMessageBoxRecord& box = WinTestMessageBoxes()[0];
    EXPECT_EQ(box.text,
              "Could not find the 'Kestrin.DTA' File. \n\n"
              "Make sure that your application and your .DTA file have the same name.");
    EXPECT_EQ(box.owner, nullptr);
    // No caption of our own: the system's default.
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
    WinTestClearMessageBoxes();
}

}  // namespace
}  // namespace win32_test
