// The application's run under the scripted shell: start-up, resource files,
// the main loop, idle time and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/char_translation.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "framework/handlers/application.h"
#include "framework/handlers/commands.h"
#include "framework/platform/alerts.h"
#include "framework/platform/file.h"
#include "framework/tests/support/test_platform.h"
#include "tools/resource_compiler.h"

namespace {

// What a run leaves behind: the application is gone after Shutdown.
struct RRunRecord {
    // Error and message number of each ReportFailure call in order of arrival, so a test can check
    // both what was reported and how often.
    std::vector<std::pair<std::int16_t, std::int32_t>> reports;
    std::vector<std::int32_t> news;
    std::vector<std::string> opens;
    std::vector<std::int16_t> phases;
    RString255 nameAtStart;
    std::int32_t teardowns = 0;
    // Raised by AfterInitialize when not 0.
    std::int16_t afterInitializeFailure = 0;
    // Moved on at every idle turn of the application, when set.
    std::uint32_t* clock = nullptr;
    // Added to the clock on each Idle call; while no clock is set it has no effect.
    std::uint32_t ticksPerIdle = 0;
    RRunRecord() {
        // Nothing grows while a run is measured against the allocator.
        reports.reserve(8);
        news.reserve(8);
        opens.reserve(8);
        phases.reserve(64);
    }
};

// Notes what the application is asked to do in a record that the test owns. The record is held by
// reference, so a test has to declare it before the application and keep it until the application
// is gone.
class RunApplication final : public RApplication {
public:
    // With a frequency of 0, Idle is called on each idle turn even while the clock stands still at
    // 1000: the 20 turns of the cursor test give 20 phases.
    explicit RunApplication(RRunRecord& record) : record_(record) { SetIdleFrequency(0); }
    void ReportFailure(std::int16_t error, std::int32_t message) override { record_.reports.push_back({error, message}); }
    void NewDocument(std::int32_t number) override { record_.news.push_back(number); }
    void OpenDocuments(std::int32_t number, RPtrList* files, std::uint32_t type) override {
        RString1023 path;
        // At(1) is the first file of the list. The tests here open a single document, so later
        // entries are not looked at.
        static_cast<RFile*>(files->At(1))->GetPath(path);
        // The type is unpacked from its high byte down, so 0x54455854 is noted as "TEXT". The
        // std::string in front makes each + append a character; bare chars would be added up as
        // numbers.
        record_.opens.push_back(std::to_string(number) + " " + path.CStr() + " " +
                                std::string(1, static_cast<char>(type >> 24)) + char(type >> 16) + char(type >> 8) +
                                char(type));
    }
    // The name is fetched here because the resource files are open now and closed by Shutdown. It
    // comes before the raise, so a run that fails at this point has noted its name too.
    void AfterInitialize() override {
        GetApplicationName(record_.nameAtStart);
        if (record_.afterInitializeFailure) RaiseError(record_.afterInitializeFailure, 0);
    }
    // Counts and then hands on to the base class, so the menus are really taken down while the
    // test learns how often that happened.
    void TeardownMenuBar() override {
        ++record_.teardowns;
        RApplication::TeardownMenuBar();
    }
    bool Idle(std::int16_t phase) override {
        // Phase 0 begins a stretch of idle turns, 1 continues it and 2 ends it when an event
        // arrives.
        record_.phases.push_back(phase);
        // The clock moves inside Idle, so the memory check of the same turn already sees the new
        // time: from 1000 with 600 a turn, the first warning comes at 1600.
        if (record_.clock) *record_.clock += record_.ticksPerIdle;
        return false;
    }

private:
    RRunRecord& record_;
};

// A global because RunTicks is a plain function with no object to read from. The fixture sets it
// back to 1000, so no test starts with the time another one left.
std::uint32_t gRunNow = 1000;
std::uint32_t RunTicks() { return gRunNow; }

class ApplicationRunTest : public testing::Test {
protected:
    // Each test starts with an empty chain of resource files. The former head is kept here and put
    // back by the destructor, so tests outside this fixture find the chain as it was.
    ApplicationRunTest() : savedFile_(gCurrentResourceFile) {
        gCurrentResourceFile = nullptr;
        gRunNow = 1000;
        // These lists take their room now so that they do not grow between the two statistics of
        // the low-memory test.
        platform_.shellLog.reserve(256);
        platform_.waits.reserve(256);
        folder_ = platform_.TemporaryFolder();
    }
    ~ApplicationRunTest() override { gCurrentResourceFile = savedFile_; }

    // The program's own resource data file beside the program.
    void InstallDataFile() {
        // Without overwrite_existing, copy_file would throw if the folder already held the file.
        std::filesystem::copy_file(KESTRIN_RESOURCE_FILE, folder_ + "/kestrin.DTA",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void WriteMap(const std::string& name, const std::string& source) {
        const std::vector<std::uint8_t> map = rescomp::CompileResourceText(source);
        // The unnamed stream is closed at the end of this statement, so the whole map is written
        // before the application opens it. Binary mode keeps bytes that look like line ends from
        // being translated.
        std::ofstream(folder_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    }
    // Idle turns without events, then the end of the script.
    void IdleTurns(int n) {
        // A null event stands for a turn on which nothing arrived. The end of the script adds one
        // more idle turn, so IdleTurns(19) gives 20.
        for (int i = 0; i < n; ++i)
            platform_.events.push_back(nullptr);
    }
    void RunOnce(RRunRecord& record) {
        // Made with new because Shutdown deletes it. Afterwards the pointer is dead and results
        // can be read only from the record and the platform.
        auto* application = new RunApplication(record);
        application->Run();
        application->Shutdown();
    }
    std::int64_t CountLog(const std::string& line) const {
        return std::count(platform_.shellLog.begin(), platform_.shellLog.end(), line);
    }

    // Declared before the platform, so the scripted clock is in place before the platform is built
    // and stays until after it is destroyed.
    RSeamOverride<seam::CurrentTicksFn> ticks_{seam::CurrentTicks, RunTicks};
    RTestPlatform platform_;
    std::string folder_;
    RResourceFile* savedFile_ = nullptr;
};

TEST_F(ApplicationRunTest, RunCallsTheShellInOrderAndShutdownDeletesItLast) {
    InstallDataFile();
    RRunRecord record;
    auto* application = new RunApplication(record);
    // The constructor alone registers the application; Run is not needed for that.
    EXPECT_EQ(Application(), application);
    application->Run();
    // Run returns with the shell still alive, since Shutdown has work left to do through it.
    EXPECT_EQ(platform_.shellsDeleted, 0);
    application->Shutdown();
    EXPECT_EQ(Application(), nullptr);
    // Without a preferences file the start lays the frame out by default and
    // writes fresh preferences once it is complete.
    EXPECT_EQ(platform_.shellLog, (std::vector<std::string>{"init", "look and feel", "may start", "memory status 1",
                                                            "layout frame 20 20 748 1004 1", "colors", "show frame",
                                                            "fetch 10", "memory status 0", "shutdown"}));
    EXPECT_TRUE(std::filesystem::exists(platform_.TemporaryFolder() + "/kestrin Prefs"));
    EXPECT_EQ(platform_.shellsMade, 1);
    EXPECT_EQ(platform_.shellsDeleted, 1);
    // The start installed the clipboard behavior, which went with the application.
    EXPECT_EQ(platform_.clipboard.made, 1);
    EXPECT_EQ(platform_.clipboard.deleted, 1);
    // The application's bar and the second bar, the application's filled
    // from MBAR 128 and installed (its View menu first), the second given
    // CMNU 128; both go with the teardown.
    EXPECT_EQ(platform_.menus.log,
              (std::vector<std::string>{"1 new application", "2 new", "2 reset", "2 install", "1 reset",
                                        "1 add menu 2 at 10000", "1 add menu 3 at 10001", "1 add menu 8 at 10002",
                                        "1 add menu 9 at 10003", "1 install", "1 add menu 7 at 1",
                                        "2 add menu 100 at 0", "1 delete", "2 delete"}));
    EXPECT_TRUE(record.reports.empty());
    EXPECT_EQ(record.teardowns, 1);
    EXPECT_EQ(gCharTranslation, nullptr);
    // The std::string makes this a comparison of characters; two char pointers would be compared
    // by address.
    EXPECT_EQ(record.nameAtStart.CStr(), std::string("Kestrin"));
    // The start-up dialog (DLOG 3800, ^0 the name) shown without waiting and
    // closed by the queued command.
    ASSERT_EQ(platform_.dialogs.size(), 1u);
    EXPECT_EQ(platform_.dialogs[0].log, (std::vector<std::string>{"run modeless", "close"}));
    EXPECT_EQ(platform_.dialogs[0].itemTexts.at(1), "Kestrin");
    EXPECT_TRUE(platform_.dialogs[0].deleted);
}

// STR 128 is in both files, STR 129 only in the data file and CMNU 2 only in the override file.
// The lookups thus show that the override wins, that the search goes on to the data file, and that
// a menu bar in one file can name a menu in the other.
TEST_F(ApplicationRunTest, TheOverrideFileIsSearchedBeforeTheDataFile) {
    WriteMap("kestrin.DTA", R"(resource 'STR ' 128 { "Data" }
                              resource 'STR ' 129 { "Only in data" }
                              resource 'FTYP' 1000 { types = [] }
                              resource 'MBAR' 128 { menus = [2] }
                              resource 'CMNU' 128 { menu_id = 100  title = "Second"  items = [ { text = "x" } ] }
                              resource 'CMNU' 5000 { menu_id = 7  title = "View"  items = [ { text = "x" } ] })");
    // The override file's menu replaces nothing and is found all the same.
    WriteMap("kestrin.OVR", R"(resource 'STR ' 128 { "Override" }
                              resource 'CMNU' 2 { menu_id = 2  title = "File"  items = [ { text = "x" } ] })");
    RRunRecord record;
    auto* application = new RunApplication(record);
    application->Run();
    EXPECT_EQ(record.nameAtStart.CStr(), std::string("Override"));
    RString255 text;
    // Fetched between Run and Shutdown, while the application's files are still in the chain.
    FetchStringResource(text, 129);
    EXPECT_STREQ(text.CStr(), "Only in data");
    EXPECT_EQ(application->ResourceFiles(), gCurrentResourceFile);
    // Alerts are shown from the head of the application's chain.
    EXPECT_EQ(seam::ApplicationResourceFile(), application->ResourceFiles());
    application->Shutdown();
    // Shutdown takes the application's files out of the chain, which was empty before the run.
    EXPECT_EQ(gCurrentResourceFile, nullptr);
}

// InstallDataFile is left out on purpose. The start stops after the look and feel, and the shell
// is given the full path that was looked for.
TEST_F(ApplicationRunTest, AMissingDataFileShowsItsPathAndEndsTheRunQuietly) {
    RRunRecord record;
    RunOnce(record);
    EXPECT_EQ(platform_.shellLog, (std::vector<std::string>{"init", "look and feel", "missing " + folder_ +
                                                                                          "/kestrin.DTA",
                                                            "shutdown"}));
    // The missing file is told through the shell alone; it does not reach ReportFailure as well.
    EXPECT_TRUE(record.reports.empty());
    EXPECT_TRUE(record.news.empty());
    EXPECT_EQ(platform_.shellsDeleted, 1);
}

TEST_F(ApplicationRunTest, LowMemoryAtStartIsReportedOnceAndLeavesNothingBehind) {
    // The data file has to be there, or the start would end at the missing file and not at the
    // memory check.
    InstallDataFile();
    {
        // Tables made on first use stay: one run before counting.
        platform_.startMemoryStatus = 34;
        RRunRecord warmUp;
        RunOnce(warmUp);
    }
    const struct {
        std::int16_t status;
        std::int16_t error;
    } cases[] = {{34, kErrStartLowMemory}, {35, kErrStartVeryLowMemory}, {36, kErrStartNoMemory}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        platform_.startMemoryStatus = c.status;
        // clear keeps the reserved capacity, so the log still does not grow during the measured
        // run.
        platform_.shellLog.clear();
        RRunRecord record;
        // Taken after the record has reserved its lists and before the application is made. The
        // record's blocks count on both sides, and a difference can only come from the run.
        const RMemStatistics before = MemGetStatistics();
        RunOnce(record);
        const RMemStatistics after = MemGetStatistics();
        EXPECT_EQ(record.reports, (std::vector<std::pair<std::int16_t, std::int32_t>>{{c.error, 0}}));
        EXPECT_EQ(after.smallBlocksInUse, before.smallBlocksInUse);
        EXPECT_EQ(after.largeBlocksInUse, before.largeBlocksInUse);
        EXPECT_EQ(CountLog("show frame"), 0);
        EXPECT_EQ(CountLog("fetch 10"), 0);
        EXPECT_TRUE(record.news.empty());
    }
}

// The failure is raised late in the start, when the menu bar and the start-up dialog already exist
// and have to be undone.
TEST_F(ApplicationRunTest, AFailedStartIsReportedOnceAndTearsDownWhatItSetUp) {
    InstallDataFile();
    RRunRecord record;
    record.afterInitializeFailure = kErrIO;
    auto* application = new RunApplication(record);
    // Run catches the failure and returns normally, so the application is still alive for the
    // checks below.
    application->Run();
    EXPECT_EQ(record.reports, (std::vector<std::pair<std::int16_t, std::int32_t>>{{kErrIO, 0}}));
    EXPECT_EQ(record.teardowns, 1);
    EXPECT_EQ(gCharTranslation, nullptr);
    EXPECT_EQ(application->StartupDialog(), nullptr);
    ASSERT_EQ(platform_.dialogs.size(), 1u);
    // The dialog is closed although the loop never fetched an event, so the closing comes from the
    // failed start itself.
    EXPECT_EQ(platform_.dialogs[0].log, (std::vector<std::string>{"run modeless", "close"}));
    EXPECT_EQ(CountLog("show frame"), 0);
    EXPECT_EQ(CountLog("fetch 10"), 0);
    application->Shutdown();
    EXPECT_TRUE(record.news.empty());
}

TEST_F(ApplicationRunTest, TheStartOpensOneNewDocumentOrTheCommandLineDocument) {
    InstallDataFile();
    {
        RRunRecord record;
        RunOnce(record);
        EXPECT_EQ(record.news, (std::vector<std::int32_t>{kCommandNewFirst}));
        EXPECT_TRUE(record.opens.empty());
    }
    {
        // The file is never created: the start passes its path on, and OpenDocuments here only
        // notes it.
        platform_.commandLineDocument = folder_ + "/drawing.txt";
        RRunRecord record;
        RunOnce(record);
        EXPECT_TRUE(record.news.empty());
        // FTYP 1000 registers txt as TEXT.
        EXPECT_EQ(record.opens, (std::vector<std::string>{"20 " + folder_ + "/drawing.txt TEXT"}));
    }
    {
        RRunRecord record;
        auto* application = new RunApplication(record);
        // Has to be set before Run, which makes the decision. The command-line document of the
        // block above is not cleared, and still nothing is opened.
        application->SetNewDocumentAtStart(false);
        application->Run();
        application->Shutdown();
        EXPECT_TRUE(record.news.empty());
        EXPECT_TRUE(record.opens.empty());
    }
}

TEST_F(ApplicationRunTest, IdlePhasesBeginContinueAndEndAroundEvents) {
    InstallDataFile();
    // The script is three empty turns, a key and two empty turns. They give 0 1 1, then 2 for the
    // key, then 0 1, and the script's end adds the last 1.
    IdleTurns(3);
    auto* key = new REvent;
    key->kind = REventKind::kKeyDown;
    key->character = 'A';
    platform_.events.push_back(key);
    IdleTurns(2);
    RRunRecord record;
    RunOnce(record);
    // The last turn is the script's end.
    EXPECT_EQ(record.phases, (std::vector<std::int16_t>{0, 1, 1, 2, 0, 1, 1}));
    // The key reaches the shell as its character code, and 'A' is 65.
    EXPECT_EQ(CountLog("platform event 65"), 1);
    EXPECT_TRUE(std::all_of(platform_.waits.begin(), platform_.waits.end(), [](std::int16_t w) { return w == 10; }));
}

TEST_F(ApplicationRunTest, EveryNinthIdleTurnAdjustsTheCursor) {
    InstallDataFile();
    platform_.mousePosition = RPoint16{100, 100};
    IdleTurns(19);  // 20 idle turns with the script's end
    RRunRecord record;
    RunOnce(record);
    EXPECT_EQ(record.phases.size(), 20u);
    // Of 20 turns the 9th and the 18th adjust the cursor, hence 2.
    EXPECT_EQ(CountLog("cursor 1"), 2);
    // Outside the frame's client area the cursor is left alone.
    platform_.shellLog.clear();
    // 2000 lies beyond both the bottom 748 and the right edge 1004 of the default frame.
    platform_.mousePosition = RPoint16{2000, 100};
    IdleTurns(19);
    RRunRecord outside;
    RunOnce(outside);
    EXPECT_EQ(CountLog("cursor 1"), 0);
}

TEST_F(ApplicationRunTest, MemoryWarningsComeAtMostOncePerIntervalWhileActive) {
    InstallDataFile();
    // Set apart from startMemoryStatus, so the start succeeds and the low memory is met only in
    // the loop.
    platform_.memoryStatus = 34;
    IdleTurns(8);  // 9 idle turns, 600 ticks apart
    RRunRecord record;
    record.clock = &gRunNow;
    record.ticksPerIdle = 600;
    RunOnce(record);
    // The turns fall at 1600, 2200 and so on up to 6400. At 3400 exactly 1,800 ticks have passed
    // since the first warning, which is not enough; 4000 is the next turn that qualifies, and
    // after it 6400.
    std::vector<std::string> shown;
    for (const RTestDialogRecord& dialog : platform_.dialogs)
        if (dialog.itemTexts.size() == 2) shown.push_back(dialog.itemTexts[1]);
    // Ticks 1600, 4000 and 6400: each more than 1,800 after the last warning.
    ASSERT_EQ(shown.size(), 3u);
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(shown[0].rfind("Memory is running low.", 0), 0u) << shown[0];

    // An application that is not active shows none.
    platform_.dialogs.clear();
    // Placed first in the script, so the application is already inactive when the idle turns
    // begin.
    auto* deactivate = new REvent;
    deactivate->kind = REventKind::kApplicationDeactivated;
    platform_.events.push_back(deactivate);
    IdleTurns(8);
    RRunRecord inactive;
    inactive.clock = &gRunNow;
    inactive.ticksPerIdle = 600;
    RunOnce(inactive);
    EXPECT_EQ(platform_.dialogs.size(), 1u);  // the start-up dialog alone
}

TEST(ApplicationFrameTest, TheDefaultFrameIsTheScreenInsetAndTallerOnSmallScreens) {
    RTestPlatform platform;
    RRunRecord record;
    // On the stack, because it is never run or shut down and so nothing else deletes it. The
    // platform comes first, as the constructor needs its shell.
    RunApplication application(record);
    const struct {
        RRect16 screen;
        RRect16 frame;
    } cases[] = {
        {{0, 0, 480, 640}, {20, 20, 490, 620}},
        {{0, 0, 481, 640}, {20, 20, 461, 620}},
        {{0, 0, 768, 1024}, {20, 20, 748, 1004}},
    };
    // Rectangles are top, left, bottom, right. A screen 480 high gives a bottom of 490, 10 below
    // the screen; at 481 the usual inset applies and gives 461.
    for (const auto& c : cases) {
        // Static so that the lambda can use it without a capture; a lambda with captures does not
        // convert to a plain function pointer.
        static RRect16 screen;
        // A static is initialised only once, so each case has to assign its screen.
        screen = c.screen;
        RSeamOverride<seam::GetRectFn> bounds(seam::GetScreenBounds, [](RRect16& rect) { rect = screen; });
        RRect16 frame;
        application.DefaultFrameRect(frame);
        EXPECT_EQ(frame.top, c.frame.top);
        EXPECT_EQ(frame.left, c.frame.left);
        EXPECT_EQ(frame.bottom, c.frame.bottom);
        EXPECT_EQ(frame.right, c.frame.right);
    }
    // The overrides ended with the loop, so the frame now comes from the platform's own screen.
    application.ApplyDefaultFrame();
    EXPECT_EQ(platform.shellLog, (std::vector<std::string>{"layout frame 20 20 748 1004 1"}));
}

TEST(ApplicationFrameTest, ConstructionWithoutAShellRaisesAndLeavesNoApplication) {
    RTestPlatform platform;
    // Has to be set before the application is made, since its constructor asks for the shell.
    platform.refuseShell = true;
    RRunRecord record;
    EXPECT_EQ(RTryCatch([&] { RunApplication application(record); }), kErrNilPointer);
    // The constructor failed, so no destructor runs for the application; the global pointer must
    // not be left on the unfinished object.
    EXPECT_EQ(Application(), nullptr);
}

}  // namespace
