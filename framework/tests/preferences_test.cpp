// The framework's preferences file, the recent files and their File-menu items.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/tests/support/library_file_faults.h"
#include "framework/handlers/application.h"
#include "framework/handlers/recent_files.h"
#include "framework/handlers/standard_commands.h"
#include "framework/platform/look_and_feel.h"
#include "framework/tests/document_testing.h"
#include "platform/winapi/winapi_testing.h"

namespace {

using Names = std::vector<std::string>;

// The golden file: the frame, show state 2, two recent files (one with a
// quote and a backslash to escape), the tooltips off.
std::string GoldenPrefs(const std::string& folder) {
    // The type codes stand in decimal, high character first: 1413830740 is 0x54455854, 'TEXT', and
    // 1095316256 is 0x41493320, 'AI3 '. The folder goes in unescaped, so the text can match only
    // while the folder's own name holds no quote or backslash. B.DRW comes first because it is the
    // later of the two files added.
    return "AppFrame= 20 20 1004 748\r\n2\r\nLastFiles=\r\n\"" + folder + "/B.DRW\" 1413830740\r\n\"" + folder +
           "/a \\\"q\\\\uote\\\".txt\" 1095316256\r\nEndFiles=\r\nShowToolTips= 0\r\n";
}

// googletest builds a new fixture for each test, so the recent files and the preferences flags
// start afresh in the world's application. Settings outside the fixture, such as LookAndFeel() and
// ClipboardSlots(), do not, and a test that changes them has to put them back.
class PreferencesTest : public testing::Test {
protected:
    DocumentWorld world;
    RApplication& app() { return *world.application; }
    const char* const kPrefsName = "kestrin Prefs";
    // The file made by NewFile is handed on and not deleted here, just as PreferencesSession gives
    // its file away with release(). It is a specification and needs no file on disk: the golden
    // test adds two and still finds just the preferences in the folder.
    void AddRecent(const std::string& name, std::uint32_t type) {
        app().AddRecentFile(world.NewFile(name), RFourCharCode(type));
    }
    // Lists the recent files newest first as "name type", such as "1.txt TEXT". FileAt and TypeAt
    // count from 1, so the loop runs up to and including Count().
    std::vector<std::string> RecentNames() {
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= app().RecentFiles().Count(); ++i) {
            RString255 name;
            app().RecentFiles().FileAt(i)->GetName(name);
            const std::uint32_t code = app().RecentFiles().TypeAt(i).code;
            std::string type;
            // Shifts of 24, 16, 8 and 0 bring the four characters down in reading order, and the
            // cast drops the higher bits: 0x54455854 gives T, E, X, T.
            for (int shift = 24; shift >= 0; shift -= 8) type += static_cast<char>(code >> shift);
            names.push_back(std::string(name.CStr()) + " " + type);
        }
        return names;
    }
};

TEST_F(PreferencesTest, TheFileIsNamedAfterTheProgramBesideTheWorkingFile) {
    app().MakePreferencesFileSpec();
    RString255 path;
    app().PreferencesFile()->GetPath(path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("kestrin Prefs"));
    // The setting is read when the specification is made, so MakePreferencesFileSpec has to run
    // again for the .ini name to appear.
    LookAndFeel().prefsInIniFile = 1;
    app().MakePreferencesFileSpec();
    app().PreferencesFile()->GetPath(path);
    // Resets the shared settings before the check, so that the following tests see the defaults
    // whatever the outcome.
    InitLookAndFeel();
    EXPECT_EQ(std::string(path.CStr()), world.Path("kestrin.ini"));
}

// One application writes, a second reads and writes again. Equal bytes at the end show that order,
// escapes, types and the tooltip flag all survive the trip.
TEST_F(PreferencesTest, AGoldenFileRoundTrips) {
    app().MakePreferencesFileSpec();
    AddRecent("a \"q\\uote\".txt", FourCharCode("AI3 "));
    AddRecent("B.DRW", FourCharCode("TEXT"));
    app().SetShowToolTips(false);
    app().WritePreferences();
    EXPECT_EQ(world.Read(kPrefsName), GoldenPrefs(world.folder));
    // Nothing but the preferences may be left in the folder, so a temporary file that stayed
    // behind would fail here.
    EXPECT_EQ(world.Listing(), (Names{kPrefsName}));

    RApplication second;
    world.platform.shellLog.clear();
    // Set to a value other than the 2 in the file, so that the 2 found below can only have come
    // from OpenPreferences.
    world.platform.frameState = 1;
    second.OpenPreferences();
    EXPECT_FALSE(second.PreferencesMustBeWritten());
    EXPECT_FALSE(second.ShowToolTips());
    ASSERT_EQ(second.RecentFiles().Count(), 2);
    RString255 path;
    // The second entry is the one with the quote and the backslash, so this checks that the
    // escapes are undone on reading.
    second.RecentFiles().FileAt(2)->GetPath(path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("a \"q\\uote\".txt"));
    EXPECT_EQ(second.RecentFiles().TypeAt(1).code, FourCharCode("TEXT"));
    EXPECT_EQ(world.platform.frameState, 2);
    second.WritePreferences();
    EXPECT_EQ(world.Read(kPrefsName), GoldenPrefs(world.folder));
}

TEST_F(PreferencesTest, AShowStateOf3IsReadButNotAppliedAndNoFilesIsAnEmptyList) {
    // A well-formed file: the show state is 3 and nothing stands between LastFiles and EndFiles.
    // The tooltip line comes last, so finding it applied below shows that reading went on past the
    // state and the empty list.
    world.Write(kPrefsName, "AppFrame= 1 2 3 4\r\n3\r\nLastFiles=\r\nEndFiles=\r\nShowToolTips= 0\r\n");
    world.platform.frameState = 1;
    app().OpenPreferences();
    EXPECT_FALSE(app().PreferencesMustBeWritten());
    EXPECT_EQ(world.platform.frameState, 1);
    EXPECT_EQ(app().RecentFiles().Count(), 0);
    EXPECT_FALSE(app().ShowToolTips());
}

// Damaged preferences: the start goes on with the defaults, the damaged file
// is kept beside the new name, and fresh preferences are asked for.
TEST_F(PreferencesTest, DamagedPreferencesFailCleanlyAndLoseNoFile) {
    // Ends the list properly, so that in the cases using it the bad entry is the one thing wrong
    // with the file.
    const std::string tail = "EndFiles=\r\nShowToolTips= 1\r\n";
    std::string fifty = "AppFrame= 1 2 3 4\r\n2\r\nLastFiles=\r\n";
    for (int i = 0; i < 50; ++i) fifty += "\"/f" + std::to_string(i) + ".txt\" 1\r\n";
    struct Case {
        const char* name;
        std::string text;
        // True when the file must be set aside under the .bad name. An empty file is not damaged:
        // it keeps its name, although fresh preferences are asked for.
        bool damaged;
        std::int32_t recent;
    };
    // The damage sits at different depths: the first key, a number, then an entry of the list. The
    // 300-byte path is too long for an RString255, and the unterminated one runs to the end of the
    // file. Fifty good entries are no damage; the surplus is dropped.
    const std::vector<Case> cases = {
        {"a wrong first key", "Frame= 1 2 3 4\r\n", true, 0},
        {"a missing number", "AppFrame= 1 2 x\r\n", true, 0},
        {"a path of more than 255 bytes",
         "AppFrame= 1 2 3 4\r\n2\r\nLastFiles=\r\n\"/" + std::string(300, 'p') + "\" 1\r\n" + tail, true, 0},
        {"a path without its type", "AppFrame= 1 2 3 4\r\n2\r\nLastFiles=\r\n\"/a.txt\"\r\n" + tail, true, 0},
        {"an unterminated quoted path", "AppFrame= 1 2 3 4\r\n2\r\nLastFiles=\r\n\"/" + std::string(280, 'q'), true,
         0},
        {"fifty entries", fifty + tail, false, kMaximumRecentFiles},
        {"an empty file", "", false, 0},
    };
    for (const Case& c : cases) {
        // Each case compares the whole folder, so a .bad file from the case before must be gone.
        world.Clear();
        world.Write(kPrefsName, c.text);
        // A new application per case, since the recent files and the must-be-written flag would
        // otherwise carry over.
        RApplication application;
        world.platform.shellLog.clear();
        // Zero means that no error leaves OpenPreferences, even when the file is damaged.
        EXPECT_EQ(RTryCatch([&] { application.OpenPreferences(); }), 0) << c.name;
        EXPECT_EQ(application.PreferencesMustBeWritten(), c.damaged || c.text.empty()) << c.name;
        EXPECT_EQ(application.RecentFiles().Count(), c.recent) << c.name;
        // The defaults laid the frame out.
        if (application.PreferencesMustBeWritten()) {
            // rfind with position 0 tests for a prefix. The log was cleared after the application
            // was made, so a match comes from OpenPreferences.
            EXPECT_NE(std::find_if(world.platform.shellLog.begin(), world.platform.shellLog.end(),
                                   [](const std::string& line) { return line.rfind("layout frame", 0) == 0; }),
                      world.platform.shellLog.end())
                << c.name;
        }
        if (c.damaged) {
            EXPECT_EQ(world.Listing(), (Names{std::string(kPrefsName) + ".bad"})) << c.name;
            // The file set aside must hold the old text byte for byte, so that nothing the user
            // had is lost.
            EXPECT_EQ(world.Read(std::string(kPrefsName) + ".bad"), c.text) << c.name;
        } else {
            EXPECT_EQ(world.Listing(), (Names{kPrefsName})) << c.name;
        }
        // Writing has to work after all the cases, including those where the old file was moved
        // away or was empty.
        application.WritePreferences();
        EXPECT_EQ(world.Read(kPrefsName).rfind("AppFrame= ", 0), 0u) << c.name;
    }
}

TEST_F(PreferencesTest, AFailedWriteKeepsTheOldFile) {
    app().MakePreferencesFileSpec();
    // The text is no valid preferences file, and need not be: it is never read as one here, just
    // compared.
    world.Write(kPrefsName, "the old preferences");
    // Failing in turn at writing, closing and moving stops the write at three different stages;
    // after each the old text must stand and no other file may remain.
    for (WinTestFileCall call : {WinTestFileCall::kWrite, WinTestFileCall::kClose, WinTestFileCall::kMove}) {
        WinTestFailFileCall(call, 0, 1);
        // WritePreferences keeps the failure to itself: the caller sees 0.
        EXPECT_EQ(RTryCatch([&] { app().WritePreferences(); }), 0);
        WinTestClearFileFailures();
        EXPECT_EQ(world.Read(kPrefsName), "the old preferences");
        EXPECT_EQ(world.Listing(), (Names{kPrefsName}));
    }
}

TEST_F(PreferencesTest, RecentFilesKeepFourAndMoveAFileWithAnotherTypeToTheTop) {
    struct Step {
        const char* name;
        std::uint32_t type;
        Names after;
    };
    // The steps share one list and build on one another, so their order matters. In the last step
    // the list is full, yet nothing is dropped, because 3.txt moves instead of being added.
    const Step steps[] = {
        {"1.txt", FourCharCode("TEXT"), {"1.txt TEXT"}},
        {"2.txt", FourCharCode("TEXT"), {"2.txt TEXT", "1.txt TEXT"}},
        {"3.txt", FourCharCode("TEXT"), {"3.txt TEXT", "2.txt TEXT", "1.txt TEXT"}},
        {"4.txt", FourCharCode("TEXT"), {"4.txt TEXT", "3.txt TEXT", "2.txt TEXT", "1.txt TEXT"}},
        // A fifth drops the oldest.
        {"5.txt", FourCharCode("TEXT"), {"5.txt TEXT", "4.txt TEXT", "3.txt TEXT", "2.txt TEXT"}},
        // The same file and type keeps the order.
        {"3.txt", FourCharCode("TEXT"), {"5.txt TEXT", "4.txt TEXT", "3.txt TEXT", "2.txt TEXT"}},
        // Another type moves it to the top with that type.
        {"3.txt", FourCharCode("AI3 "), {"3.txt AI3 ", "5.txt TEXT", "4.txt TEXT", "2.txt TEXT"}},
    };
    for (const Step& step : steps) {
        AddRecent(step.name, step.type);
        EXPECT_EQ(RecentNames(), step.after) << step.name;
    }
    // This is a new object naming the same file, so the entry has to be found by what it names and
    // not by its pointer. RemoveRecentFile takes a reference, and the test keeps and frees the
    // object.
    std::unique_ptr<RFile> four(world.NewFile("4.txt"));
    app().RemoveRecentFile(*four);
    EXPECT_EQ(RecentNames(), (Names{"3.txt AI3 ", "5.txt TEXT", "2.txt TEXT"}));
}

TEST_F(PreferencesTest, AbbreviatePathShortensFoldersFirstAndTheNameLast) {
    struct Case {
        std::string path;
        std::string shown;
    };
    // A path of 30 bytes is already shortened, to 29 here, while a shortened one may itself be 30
    // bytes long, as in the third, fifth and sixth cases. Folders go from the left after the root.
    // A name that is still too long loses its beginning, so the extension stays readable.
    const Case cases[] = {
        {"C:\\docs\\plans\\2026\\a-plan.drw", "C:\\docs\\plans\\2026\\a-plan.drw"},  // 29: as it is
        {"C:\\docs\\plans\\2026\\ab-plan.drw", "C:\\...\\plans\\2026\\ab-plan.drw"},  // 30
        {"C:\\documents\\projects\\2026\\december\\plans.drw", "C:\\...\\2026\\december\\plans.drw"},  // 45
        {"/home/user/projects/2026/december/plan.drw", "/.../2026/december/plan.drw"},
        {"C:\\a\\the-rather-long-name-of-a-plan.drw", "C:\\...\\long-name-of-a-plan.drw"},
        {"a-single-name-without-any-separator.drw", "...e-without-any-separator.drw"},
    };
    for (const Case& c : cases) {
        RString255 text(c.path.c_str());
        AbbreviatePath(text, kRecentItemLength, 4);
        EXPECT_EQ(std::string(text.CStr()), c.shown) << c.path;
        EXPECT_LE(text.Length(), kRecentItemLength) << c.path;
        RString255 other(c.path.c_str());
        AbbreviatePath(other, kRecentItemLength, 8);  // the end-shortening mode is not built: nothing changes
        EXPECT_EQ(std::string(other.CStr()), c.path);
    }
}

TEST_F(PreferencesTest, RecentItemsStandAboveQuitAndOpenAgain) {
    // Four items to start with; the recent ones are to go in before Quit, followed by a separator
    // of their own.
    world.services.menus[kFileMenuId] = {{"New", 10}, {"Open", 20}, {"-", 0, true}, {"Quit", 36}};
    AddRecent("plan.drw", FourCharCode("TEXT"));
    AddRecent("documents-of-the-project/december.drw", FourCharCode("TEXT"));
    app().SetupRecentFileItems();
    const std::string longName = world.Path("documents-of-the-project/december.drw");
    // The world's folder differs from machine to machine, so the expected texts are made with the
    // same shortening as the menu's.
    RString255 shown(longName.c_str());
    AbbreviatePath(shown, kRecentItemLength, 4);
    RString255 plan(world.Path("plan.drw").c_str());
    AbbreviatePath(plan, kRecentItemLength, 4);
    EXPECT_EQ(world.services.MenuTexts(kFileMenuId),
              (Names{"New", "Open", "-", shown.CStr(), plan.CStr(), "-", "Quit"}));
    EXPECT_TRUE(world.services.menus[kFileMenuId][3].enabled);
    // This position counts from 0, while the item numbers in the commands below count from 1: the
    // first recent item is at 3 here and is number 4 there.
    EXPECT_EQ(app().FirstRecentItem(), 3);

    // A change rebuilds them in place.
    AddRecent("plan.drw", FourCharCode("AI3 "));
    // The menu must still have seven items afterwards: the old recent items are replaced, not
    // added to.
    app().SetupRecentFileItems();
    EXPECT_EQ(world.services.MenuTexts(kFileMenuId),
              (Names{"New", "Open", "-", plan.CStr(), shown.CStr(), "-", "Quit"}));

    // Commands may be waiting already, so the test compares with the count taken here.
    const std::int32_t queued = app().QueuedCount();
    EXPECT_FALSE(app().HandleRecentFileCommand(kFileMenuId, 6));  // the separator
    // The number of a recent item, but in another menu: it must be refused.
    EXPECT_FALSE(app().HandleRecentFileCommand(3, 4));
    // The command packs the menu and the item as menu * 256 + item, so the low byte 4 picks the
    // first recent item, now plan.drw.
    EXPECT_TRUE(app().ProcessMenuCommand(kMenuItemCommandBase + kFileMenuId * 256 + 4));
    ASSERT_EQ(app().QueuedCount(), queued + 1);
    auto* open = dynamic_cast<ROpenDocumentsCommand*>(app().QueuedAt(app().QueuedCount()));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Number(), kCommandOpenRecent);
    // The type is the one remembered with the file, 'AI3 ' since the second AddRecent.
    EXPECT_EQ(open->FileType(), FourCharCode("AI3 "));
    RString255 path;
    static_cast<RFile*>(open->Files().At(1))->GetPath(path);
    EXPECT_EQ(std::string(path.CStr()), world.Path("plan.drw"));
}

TEST_F(PreferencesTest, OpeningDocumentsRemembersThemAndCloseAllWritesThePreferences) {
    app().MakePreferencesFileSpec();
    world.Write("PLAN.TXT", kDefaultPageSetupText + "text");
    RPtrList files;
    files.Append(world.NewFile("PLAN.TXT"));
    app().OpenDocuments(20, &files, FourCharCode("TEXT"));
    // OpenDocuments empties the list it is given, which lets the same list be filled again below.
    EXPECT_TRUE(files.IsEmpty());
    ASSERT_EQ(app().Documents().Count(), 1);
    EXPECT_EQ(RecentNames(), (Names{"PLAN.TXT TEXT"}));
    // The same file again brings its document forward.
    files.Append(world.NewFile("PLAN.TXT"));
    app().OpenDocuments(20, &files, FourCharCode("TEXT"));
    EXPECT_EQ(app().Documents().Count(), 1);

    app().NewDocument(10);
    ASSERT_EQ(app().Documents().Count(), 2);
    RString255 name;
    static_cast<RDocument*>(app().Documents().At(2))->GetName(name);
    EXPECT_STREQ(name.CStr(), "Untitled 1");

    // The clipboard hears of the closing first, before the preferences are written.
    static bool prefsWhenClipboardHeard = true;
    // Both variables are static because the lambda below captures nothing and can still reach
    // them. The flag starts as true, so the test also fails if the clipboard is never told.
    static std::string prefsPath;
    prefsPath = world.Path(kPrefsName);
    const RClipboardSlots saved = ClipboardSlots();
    ClipboardSlots().applicationClosing = [] { prefsWhenClipboardHeard = std::filesystem::exists(prefsPath); };
    app().CloseAll();
    // The slots are shared by the program, so the lambda must not stay in them for later tests.
    ClipboardSlots() = saved;
    EXPECT_FALSE(prefsWhenClipboardHeard);
    EXPECT_EQ(app().Documents().Count(), 0);
    EXPECT_NE(world.Read(kPrefsName).find("PLAN.TXT\" 1413830740"), std::string::npos);
}

// ---- The preferences among the library files -----------------------------------------

std::string gFaultPrefsFolder;

// The session takes plain functions, which cannot capture the fixture, so the folder reaches this
// text and PreferencesSession through a global.
std::string FaultPrefsText() { return GoldenPrefs(gFaultPrefsFolder); }

// Start-up reads the preferences, a document opened adds a recent file, and
// the exit closes everything, which writes the preferences.
void PreferencesSession(const char*) {
    // Start, file and exit run under separate RTryCatch calls, so a failure in one step does not
    // keep the later ones from running, and CloseAll still gets its chance to write.
    std::unique_ptr<RApplication> application;
    if (RTryCatch([&] { application = std::make_unique<RApplication>(); }) != 0) return;
    RTryCatch([&] { application->OpenPreferences(); });
    RTryCatch([&] {
        // The pointer owns the file until release() hands it to the application.
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        RaiseIfNull(file.get());
        file->SetPath(RString255((gFaultPrefsFolder + "/C.TXT").c_str()), false);
        application->AddRecentFile(file.release(), RFourCharCode(FourCharCode("TEXT")));
    });
    RTryCatch([&] { application->CloseAll(); });
}

TEST_F(PreferencesTest, AnyOneFailureOfASessionLeavesTheOldPreferencesOrTheNewOnes) {
    // Must be set before the check starts, because both functions in the session build their paths
    // from it.
    gFaultPrefsFolder = world.folder;
    const LibraryFileSession session{"preferences", kPrefsName, FaultPrefsText, PreferencesSession};
    CheckLibraryFileFaults(session, world.folder);
    // The folder is the platform's own: it is made again for the fixture's end.
    std::filesystem::create_directories(world.folder);
    // The failures reported must not make a later test's report a repeat.
    ResetErrorAlertMemory();
}

TEST_F(PreferencesTest, APreferencesFileThatCannotBeReadIsNotWrittenOver) {
    gFaultPrefsFolder = world.folder;
    world.Write(kPrefsName, FaultPrefsText());
    // The file itself is intact here; it is the read that fails. Unlike damage, this must not lead
    // to fresh preferences, which would replace good ones.
    WinTestFailFileCall(WinTestFileCall::kRead, 0, 1);
    RApplication application;
    application.OpenPreferences();
    WinTestClearFileFailures();
    EXPECT_NE(application.PreferencesReadFailure(), 0);
    EXPECT_FALSE(application.PreferencesMustBeWritten());
    EXPECT_EQ(application.RecentFiles().Count(), 0);
    // Asked to write all the same, the application leaves the file alone, and the listing shows
    // that it was not set aside as .bad either.
    application.WritePreferences();
    EXPECT_EQ(world.Read(kPrefsName), FaultPrefsText());
    EXPECT_EQ(world.Listing(), (Names{kPrefsName}));
    ResetErrorAlertMemory();
}

}  // namespace
