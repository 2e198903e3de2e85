// The program's entry: the command line's names, the too-old Win32s, the
// start without an application or a display, and the names queued after the
// first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "platform/win32/dir_iterator.h"
#include "platform/win32/entry.h"
#include "platform/win32/file_spec.h"
#include "platform/win32/seams.h"
#include "platform/win32/tests/win32_support.h"
#include "platform/win32/window.h"
#include "render/seams.h"

namespace {

using win32_test::Win32Test;

// Follows a command line from its splitting to the files the program opens. WinMain keeps the
// first name as a document that a later call takes over, and holds the other names until the
// shell's first FetchEvent passes them to the application. The Entry tests make application
// creation return null, so WinMain comes back instead of running the program. The document, the
// waiting names and the recorded message boxes outlive a call, so the fixture clears them after
// each test.
TEST(CommandLine, SplitsByWindowsRules) {
    struct Case {
        const char* line;
        std::vector<std::string> names;
    };
    // Before a quote, two backslashes give one and the quote still groups: a\\"b c" d splits into
    // a\b c and d. One backslash before a quote makes the quote literal, as does a doubled quote
    // inside quotes. Backslashes elsewhere stay as they are, empty names are dropped, and bytes
    // above 0x7F pass through unchanged.
    const Case cases[] = {
        {"a.kst", {"a.kst"}},
        {"\"C:\\My Files\\a.kst\"", {"C:\\My Files\\a.kst"}},
        {"\"/home/u/x y.kst\" b.kst", {"/home/u/x y.kst", "b.kst"}},
        {"\"\"", {}},
        {"", {}},
        {"   \t ", {}},
        {"\"unbalanced name", {"unbalanced name"}},
        {"a\\\\\"b c\" d", {"a\\b c", "d"}},
        {"say\\\"hi\\\" \"x\"\"y\"", {"say\"hi\"", "x\"y"}},
        {"C:\\dir\\ \\\\server", {"C:\\dir\\", "\\\\server"}},
        {"caf\xE9.kst \xFF", {"caf\xE9.kst", "\xFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.names);
    }
    EXPECT_TRUE(SplitCommandLine(nullptr).empty());
}

TEST(CommandLine, BuiltLinesSplitBackIntoTheArguments) {
    // These need care when quoted: a backslash at the end of a quoted argument would escape the
    // closing quote unless it is doubled.
    const std::vector<std::string> arguments = {"plain", "with space", "", "quote\"inside", "trailing\\", "tab\there",
                                                "back\\\\\"slash", "C:\\My Files\\"};
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const std::string line = BuildCommandLine(static_cast<int>(pointers.size()), pointers.data());
    // The splitter drops empty names, so the empty argument cannot come back: eight go in and
    // seven are expected.
    std::vector<std::string> expected;
    for (const std::string& argument : arguments)
        if (!argument.empty()) expected.push_back(argument);
    EXPECT_EQ(SplitCommandLine(line.c_str()), expected);
}

class Entry : public Win32Test {
protected:
    void TearDown() override {
        // Taking the document hands over its ownership, so it is deleted here; deleting null when
        // there is none does nothing.
        delete TakeWin32CommandLineDocument();
        TakeLeftoverCommandLineFiles();
        WinTestClearMessageBoxes();
        Win32Test::TearDown();
    }
    static RApplication* NoApplication() { return nullptr; }
    // Holds the replacement for the fixture's lifetime and puts the former function back when the
    // fixture is destroyed, after TearDown.
    RSeamOverride<seam::CreateApplicationFn> create_{seam::CreateApplication, NoApplication};
};

TEST_F(Entry, AnOldWin32sShowsStringThreeAndStartsNothing) {
    // The minor number has two digits: 25 means 1.25, which is below the required 1.3, given as 30
    // further down.
    WinTestSetVersion(VER_PLATFORM_WIN32s, 1, 25, 0);
    WinTestClearMessageBoxes();
    // An array and not a literal, because WinMain takes a writable command line.
    char line[] = "a.kst";
    std::int32_t message = 0;
    const std::int16_t error =
        RTryCatch([&] { WinMain(GetModuleHandleA(nullptr), nullptr, line, SW_SHOWDEFAULT); }, &message);
    // The failure is a cancel, so the box already shown is the user's whole message and no second
    // one is due.
    EXPECT_TRUE(IsCancel(error, message));
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    EXPECT_EQ(WinTestMessageBoxes()[0].text,
              "Kestrin needs Win32S version 1.3 or later to run. Please reinstall it.");
    EXPECT_EQ(WinTestMessageBoxes()[0].type, UINT{MB_OK | MB_ICONEXCLAMATION});
    EXPECT_EQ(WinTestMessageBoxes()[0].owner, nullptr);
    // The refusal leaves no document behind, although the line named one.
    EXPECT_EQ(TakeWin32CommandLineDocument(), nullptr);
    // Win32s 1.30 starts.
    WinTestSetVersion(VER_PLATFORM_WIN32s, 1, 30, 0);
    EXPECT_EQ(RTryCatch([&] { WinMain(GetModuleHandleA(nullptr), nullptr, line, SW_SHOWDEFAULT); }), 0);
    // The list was not cleared in between, so a count still at one means the second start showed
    // nothing.
    EXPECT_EQ(WinTestMessageBoxes().size(), 1u);
}

TEST_F(Entry, TheFirstNameIsTheDocumentAndTheOthersComeAsDroppedFiles) {
    // Longer than the 255 characters an RString255 can hold.
    const std::string tooLong(300, 'n');
    // The first name is quoted for its space. The last two are not, so folder_ itself must not
    // contain one.
    std::string line = "\"" + folder_ + "/x y.kst\" " + tooLong + " " + folder_ + "/b.pic " + folder_ + "/c.kst";
    testing::internal::CaptureStderr();
    WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
    // This message shows that WinMain got as far as creating the application and received null.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no application"), std::string::npos);
    std::unique_ptr<RFile> document(TakeWin32CommandLineDocument());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(win32_test::PathOf(*document), folder_ + "/x y.kst");
    // The name too long for a path is left out alone; the rest wait for the first fetch.
    EXPECT_TRUE(App().opens.empty());
    // The fetch returns no event of its own; its effect is that the waiting names reach the
    // application, in order and as one open request each.
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    ASSERT_EQ(App().opens.size(), 2u);
    EXPECT_EQ(App().opens[0].paths, (std::vector<std::string>{folder_ + "/b.pic"}));
    EXPECT_EQ(App().opens[1].paths, (std::vector<std::string>{folder_ + "/c.kst"}));
    // Emptied so that the next fetch shows the names are delivered once and not again.
    App().opens.clear();
    EXPECT_EQ(Shell().FetchEvent(0), nullptr);
    EXPECT_TRUE(App().opens.empty());
}

TEST_F(Entry, OutsideCommandLinesGiveFilesOrNoneAndNeverFail) {
    std::string many;
    for (int i = 0; i < 300; ++i) many += "f" + std::to_string(i) + ".kst ";
    const std::string huge(2000, 'z');
    // Covers an empty name, an unclosed quote, 300 names, two names of 2000 characters, bytes
    // outside ASCII and a folder in place of a file.
    const std::string lines[] = {"\"\"", "\"open", many, huge + " " + huge, "\x80\x81\xFE\xFF", folder_};
    for (const std::string& text : lines) {
        // A fresh copy each round, since WinMain needs a writable buffer and the table is const.
        std::string line = text;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RTryCatch([&] { WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT); }), 0);
        // Ends the capture even though the text is not needed, because only one capture of stderr
        // may be active at a time.
        testing::internal::GetCapturedStderr();
        // Emptied each round so that one line's document and names cannot carry over into the
        // next.
        delete TakeWin32CommandLineDocument();
        TakeLeftoverCommandLineFiles();
    }
}

TEST_F(Entry, WithoutADisplayTheProgramSaysSoAndEndsWithTwo) {
    char name[] = "kestrin";
    char document[] = "a.kst";
    char* argv[] = {name, document, nullptr};
    // No display named: the connection fails whatever the machine runs.
    const char* display = std::getenv("DISPLAY");
    // Copied before unsetenv, which may invalidate the pointer from getenv.
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinMainFromArgs(2, argv), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    // Restored before the assertions, since a failed ASSERT leaves the test at once and would skip
    // it.
    if (display) setenv("DISPLAY", saved.c_str(), 1);
    // The stand-in logs its own line first; the program's is the last.
    const std::string line = "kestrin: cannot open the X display; set DISPLAY to run the program\n";
    // Guards the subtraction below: the sizes are unsigned, and a shorter text would wrap round to
    // a huge offset.
    ASSERT_GE(said.size(), line.size());
    EXPECT_EQ(said.substr(said.size() - line.size()), line);
    // The first match is also the last line, so the program's message was printed just once.
    EXPECT_EQ(said.find("kestrin:"), said.size() - line.size());
    EXPECT_EQ(TakeWin32CommandLineDocument(), nullptr);
}

TEST_F(Entry, TheInstalledServicesAreTheWin32Bodies) {
    // Each seam starts as null, so a seam that works further down must have been filled by
    // InstallWin32Services. The overrides also restore the former functions at the end, which
    // keeps the installed ones out of other tests.
    RSeamOverride<seam::TakeCommandLineDocumentFn> take(seam::TakeCommandLineDocument, nullptr);
    RSeamOverride<seam::IsWin32sFn> win32s(seam::IsWin32s, nullptr);
    RSeamOverride<seam::IsNativeModalDialogUpFn> modal(seam::IsNativeModalDialogUp, nullptr);
    RSeamOverride<seam::ReadTabletPressureFn> pressure(seam::ReadTabletPressure, nullptr);
    RSeamOverride<seam::NewPlatformShellFn> shell(seam::NewPlatformShell, nullptr);
    RSeamOverride<seam::NewPlatformFileSpecFn> files(seam::NewPlatformFileSpec, nullptr);
    RSeamOverride<seam::NewPlatformDirIteratorFn> folders(seam::NewPlatformDirIterator, nullptr);
    // The native windows and the queries: put back after the test as well.
    RSeamOverride<seam::NewPlatformWindowFn> windows(seam::NewPlatformWindow, nullptr);
    RSeamOverride<seam::NextWindowBehindFn> behind(seam::NextWindowBehind, nullptr);
    RSeamOverride<seam::FindWindowAtPointFn> atPoint(seam::FindWindowAtPoint, nullptr);
    RSeamOverride<seam::WindowPosBatchFn> beginBatch(seam::BeginWindowPosBatch, nullptr);
    RSeamOverride<seam::WindowPosBatchFn> endBatch(seam::EndWindowPosBatch, nullptr);
    RSeamOverride<seam::GetModifierKeysFn> modifiers(seam::GetModifierKeys, nullptr);
    RSeamOverride<seam::ButtonQueryFn> left(seam::IsLeftButtonDown, nullptr);
    RSeamOverride<seam::ButtonQueryFn> right(seam::IsRightButtonDown, nullptr);
    RSeamOverride<seam::ButtonQueryFn> still(seam::IsButtonStillDown, nullptr);
    RSeamOverride<seam::ButtonQueryFn> escape(seam::WasEscapePressed, nullptr);
    RSeamOverride<seam::GetMouseScreenPositionFn> mouse(seam::GetMouseScreenPosition, nullptr);
    RSeamOverride<seam::SetCursorByIdFn> cursor(seam::SetCursorById, nullptr);
    RSeamOverride<seam::GetDialogBaseUnitsFn> units(seam::GetDialogBaseUnits, nullptr);
    RSeamOverride<seam::GetRectFn> screen(seam::GetScreenBounds, nullptr);
    RSeamOverride<seam::GetRectFn> desktop(seam::GetDesktopBounds, nullptr);
    RSeamOverride<seam::GetRectFn> client(seam::GetMDIClientRect, nullptr);
    RSeamOverride<seam::GetPointFn> zoomed(seam::GetZoomedFrameOrigin, nullptr);
    RSeamOverride<seam::CurrentTicksFn> ticks(seam::CurrentTicks, nullptr);
    RSeamOverride<seam::ViewNativeWindowFn> viewWindow(seam::ViewNativeWindow, nullptr);
    RSeamOverride<seam::PlatformPaletteFn> palette(seam::PlatformPalette, nullptr);
    InstallWin32Services();
    EXPECT_EQ(seam::NewPlatformWindow, NewWin32PlatformWindow);
    // One tick is 16 milliseconds: 1000 ms gives 1000 >> 4 = 62.
    EXPECT_EQ(seam::CurrentTicks(), GetTickCount() >> 4);
    WinTestSetDialogBaseUnits(10, 20);
    std::int16_t width = 0, height = 0;
    seam::GetDialogBaseUnits(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 20);
    WinTestResetDialogBaseUnits();
    WinTestKeyInput(VK_CONTROL, true);
    // Bit 0 of the modifier mask stands for the Control key.
    EXPECT_EQ(seam::GetModifierKeys() & 1, 1);
    WinTestKeyInput(VK_CONTROL, false);
    // The version changes after the services are installed, which shows that the seam asks for it
    // on each call and does not keep an early answer.
    WinTestSetVersion(VER_PLATFORM_WIN32s, 1, 30, 0);
    EXPECT_TRUE(seam::IsWin32s());
    WinTestResetVersion();
    EXPECT_FALSE(seam::IsWin32s());
    {
        // The dialog counts as up while this object lives, and the inner block ends it before the
        // opposite is checked.
        RModalState dialog(1);
        EXPECT_TRUE(seam::IsNativeModalDialogUp());
    }
    EXPECT_FALSE(seam::IsNativeModalDialogUp());
    EXPECT_EQ(seam::ReadTabletPressure(), -1);
    std::unique_ptr<RShell> made(seam::NewPlatformShell(&App()));
    EXPECT_NE(dynamic_cast<RWinShell*>(made.get()), nullptr);
    made.reset();
    std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
    EXPECT_NE(dynamic_cast<RWinFile*>(file.get()), nullptr);
    file->SetPath(RString255(folder_.c_str()), true);
    // The iterator walks the folder set on the file just above, so the path must be in place
    // first.
    std::unique_ptr<RDirIterator> walk(seam::NewPlatformDirIterator(*file, RFourCharCode{FourCharCode("****")}));
    EXPECT_NE(dynamic_cast<RWinDirIterator*>(walk.get()), nullptr);
    // Ownership moves in here and out again with the take below, after which a second take finds
    // nothing.
    SetCommandLineDocument(std::move(file));
    std::unique_ptr<RFile> taken(seam::TakeCommandLineDocument());
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(seam::TakeCommandLineDocument(), nullptr);
}


}  // namespace
