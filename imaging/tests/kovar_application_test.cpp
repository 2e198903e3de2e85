// The image module's application on the framework's test platform: its start
// and end in order (twice in one process), Initialize failing at every step,
// paths from the preferences reset, the plug-in scan over temporary trees and
// the real plug-in folder, file types and finders over the real plug-ins'
// records, MakeDocument's table, failures, and a rescan while a clone is held.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/error_codes.h"
#include "core/file_stream.h"
#include "core/memory_manager.h"
#include "core/threads.h"
#include "core/tests/support/failure_testing.h"
#include "framework/handlers/behavior.h"
#include "framework/platform/look_and_feel.h"
#include "framework/seams.h"
#include "imaging/app/kovar_application.h"
#include "imaging/drivers/format_drivers.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/process/image_process.h"
#include "imaging/tests/plugin_test_support.h"
#include "imaging/tests/tiles_test_support.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"

namespace kovar_app_test {

namespace fs = std::filesystem;

// The fixture's constructor points this at its own log vector and its destructor sets it back to
// null. The application's overrides and the caches can therefore add lines without knowing which
// test is running.
std::vector<std::string>* gKovarLog = nullptr;
void KovarNote(const std::string& line) {
    // With no log set the line is dropped. The test that fails allocations sets the pointer to
    // null and relies on this.
    if (gKovarLog) gKovarLog->push_back(line);
}

// The module's application as the program's class uses it: every step
// logged, a body run at the first idle turn, the failures it would report.
class RecordingKovar : public TKovarApplication {
public:
    // The overrides note their line before calling the base, so the log gives the order in which
    // steps are entered, not finished: "initialize" stands ahead of "default prefs" although the
    // first has not returned by then.
    void Initialize(RFourCharCode type, RFourCharCode creator) override {
        KovarNote("initialize");
        TKovarApplication::Initialize(type, creator);
    }
    void DefaultPrefs() override {
        KovarNote("default prefs");
        TKovarApplication::DefaultPrefs();
        // The hook runs after the base has filled in the defaults, so the values it sets win.
        // ReadPrefs has the same hook, because which of the two runs depends on whether an earlier
        // start left preferences behind.
        if (prefsHook) prefsHook(*this);
    }
    void ReadPrefs(RStream& stream) override {
        KovarNote("read prefs");
        TKovarApplication::ReadPrefs(stream);
        if (prefsHook) prefsHook(*this);
    }
    void AfterInitialize() override {
        KovarNote("after initialize");
        TKovarApplication::AfterInitialize();
    }
    bool Idle(std::int16_t phase) override {
        if (body) {
            // The body is moved out and the member cleared before the call, so it runs once, even
            // if the body itself leads to another Idle. The explicit null is needed because a
            // moved-from std::function may still hold something.
            auto run = std::move(body);
            body = nullptr;
            run(*this);
        }
        return TKovarApplication::Idle(phase);
    }
    void Shutdown() override {
        KovarNote("shutdown");
        TKovarApplication::Shutdown();
    }
    void RemoveAAQueueBehavior() override {
        KovarNote("remove aa behaviour");
        TKovarApplication::RemoveAAQueueBehavior();
    }
    // The base is not called. The line records whether the thread manager still exists at this
    // point of the shutdown, which the start-and-end test compares with the expected order.
    void NoEffect() override { KovarNote(std::string("no effect, threads ") + (gThreadManager ? "on" : "off")); }
    // Failures are collected instead of shown, so a start that fails raises no dialog from here.
    // The message argument is dropped; tests compare the error codes alone.
    void ReportFailure(std::int16_t error, std::int32_t) override { reports.push_back(error); }
    // Leaves a line such as "image 1600 BMP (VX) own" instead of making a document: the kind, the
    // module's name or "none", and " own" when the flag is set. The null result is what
    // MakeDocument then hands back on success.
    RDocument* NewImageDocument(std::int32_t kind, RFile*, PlugInRecord* format, bool flag) override {
        made.push_back("image " + std::to_string(kind) + " " + (format ? format->ModuleName().CStr() : "none") +
                       (flag ? " own" : ""));
        return nullptr;
    }

    // The anti-aliasing behaviour's stand-in: a plain behaviour.
    RBehavior* NewAAQueueBehavior() override { return new RBehavior(RFourCharCode(FourCharCode("aaqb"))); }

    // Run at the first Idle and then cleared. If the start fails before any idle turn it never
    // runs, so a test whose checks sit inside it needs a flag to prove that it did.
    std::function<void(RecordingKovar&)> body;
    std::function<void(RecordingKovar&)> prefsHook;
    // The fixture's Run copies these out before Shutdown; failures reported during Shutdown itself
    // are not in that copy.
    std::vector<std::int16_t> reports;
    std::vector<std::string> made;
};

// A cache on the reserve that notes when the reserve deletes it.
class NotingCache final : public TTileCache {
public:
    NotingCache(TTileCacheManager* reserve, const RString& folder) : TTileCache(reserve, folder, 1, 4, 4096) {}
    // A test makes this cache with new and never deletes it, since the reserve owns it. The note
    // shows both that the reserve did delete it and that the thread manager was still there at
    // that moment.
    ~NotingCache() override { KovarNote(std::string("cache deleted, threads ") + (gThreadManager ? "on" : "off")); }
};

// A movie kind of the tests: reads and writes the type 'AVI\0' (.avi).
class TestMovieKind final : public TMovieKindPrototype {
public:
    // The same code serves as type and as extension, and the entry is not of the image kind, so
    // KovarDescribe prints it as "avi: avi" without "imag".
    void MakeFileType(RFileType& type, bool) override {
        type.SetType(RFourCharCode(FourCharCode("AVI\0")));
        type.AddExtension(FourCharCode("AVI\0"));
        type.SetName(RString31("Test movie"));
    }
};

std::string KovarReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture for tests that start the application through Run as well as for those that build a
// TKovarApplication and call it directly. Both work on the platform of env_ and keep their files
// under folder_.
class KovarApplicationTest : public ::testing::Test {
protected:
    KovarApplicationTest() {
        gKovarLog = &log;
        folder_ = env_.platform.TemporaryFolder() + "/";
        // The real plug-ins are the program's; the preferences go to a
        // working folder of the test's own.
        env_.platform.programPath = std::string(KESTRIN_BIN_DIR) + "/kestrin";
        // The last part of the path is a file name, not a folder. The plug-in path of a started
        // application thus becomes folder_ + "plugins/", and that folder does not exist unless a
        // test makes it.
        env_.platform.workingPath = folder_ + "kestrin";
    }
    ~KovarApplicationTest() override {
        // The pointer must be cleared here, before the log member is destroyed, or a later
        // KovarNote would write into a dead vector. InitLookAndFeel then keeps settings a test has
        // written, such as optionBits, from reaching the next test.
        gKovarLog = nullptr;
        InitLookAndFeel();
    }
    // Takes one application through start, first idle turn and shutdown. The body and the hook
    // must be in place before app->Run(), because the hook is called while the preferences are
    // being set up.
    void Run(std::function<void(RecordingKovar&)> body, std::function<void(RecordingKovar&)> prefsHook = nullptr) {
        env_.platform.events.assign({nullptr, nullptr});
        auto* app = new RecordingKovar;
        app->body = std::move(body);
        app->prefsHook = std::move(prefsHook);
        app->Run();
        // Copied before Shutdown because the application is not touched again after that call.
        reports_ = app->reports;
        app->Shutdown();
    }
    // A copy of a built plug-in in a folder of the test (made when missing).
    void CopyPlugIn(const std::string& file, const std::string& folder) {
        fs::create_directories(folder);
        // Only the file's own name is kept in the target, so "../plugin_test_modules/SCAN4.8BI"
        // arrives as "SCAN4.8BI". Overwriting lets a test copy the same module again without an
        // error.
        fs::copy_file(BuiltPlugInFolder() + file, folder + "/" + fs::path(file).filename().string(),
                      fs::copy_options::overwrite_existing);
    }
    // Gives the file names in list order, so that a comparison checks the order of the scan as
    // well as its contents. The framework's lists count from 1, hence the loop from 1 up to and
    // including Count().
    static std::vector<std::string> ModuleFiles(const RPtrList& list) {
        std::vector<std::string> names;
        for (std::int32_t i = 1; i <= list.Count(); ++i)
            names.push_back(fs::path(static_cast<PlugInRecord*>(list.At(i))->Path().CStr()).filename().string());
        return names;
    }

    // Declared first, so it is built before the constructor body asks it for the temporary folder,
    // and destroyed after the other members.
    RPlugInScanEnvironment env_;
    std::vector<std::string> log;
    std::vector<std::int16_t> reports_;
    std::string folder_;
};

// The second round shows that the process-wide state of the first, such as the thread manager and
// the current application, is taken down far enough for a new start.
TEST_F(KovarApplicationTest, StartsAndEndsInOrderTwiceInOneProcess) {
    for (int run = 0; run < 2; ++run) {
        log.clear();
        bool ran = false;
        Run([&](RecordingKovar& app) {
            ran = true;
            KovarNote("running");
            EXPECT_EQ(KovarApplication(), &app);
            EXPECT_EQ(app.IdleFrequency(), 0);
            EXPECT_FALSE(app.NewDocumentAtStart());
            EXPECT_TRUE(app.SaveBatchQueue());
            EXPECT_EQ(app.SaveInterval(), 20);
            EXPECT_TRUE(app.MenusPending() == app.Hierarchical());
            // The plug-in path: the working folder's "plugins" (missing here,
            // so reset to the default, which is the same text).
            EXPECT_EQ(std::string(app.PlugInPath().CStr()), folder_ + "plugins/");
            const std::string scratch = app.ScratchPath().CStr();
            // A failed ASSERT inside the lambda returns from the lambda alone: the remaining
            // checks are skipped, but Run still shuts the application down. It is needed here
            // because back() on an empty string is undefined.
            ASSERT_FALSE(scratch.empty());
            EXPECT_TRUE(scratch.back() == '/' || scratch.back() == '\\') << scratch;
            ASSERT_NE(app.MemoryReserve(), nullptr);
            EXPECT_STREQ(app.MemoryReserve()->ScratchFileName().CStr(), "KTILE");
            ASSERT_NE(app.GetTileCache(), nullptr);
            EXPECT_EQ(app.GetTileCache()->Manager(), app.MemoryReserve());
            EXPECT_EQ(app.GetTileCache()->Minimum(), 16);
            EXPECT_EQ(app.GetTileCache()->Maximum(), 32767);
            EXPECT_EQ(app.GetTileCache()->BlockSize(), 16384);
            // Asking with particular values gives the same shared cache as asking with none.
            EXPECT_EQ(app.GetTileCache(100, 100, 0xFFFFFF, 32, 1), app.GetTileCache());
            RString255 folder;
            app.GetImageScratchFolder(folder);
            EXPECT_STREQ(app.GetTileCache()->ScratchFolder().CStr(), folder.CStr());
            EXPECT_EQ(gLastImageFileType.code, kInitialImageFileType);
            EXPECT_EQ(gImageDefaultSaveType.code, kInitialImageFileType);
            EXPECT_TRUE(IsRegisteredFileKind(RFourCharCode(kImageFileKind)));
            EXPECT_TRUE(IsRegisteredFileKind(RFourCharCode(kMovieFileKind)));
            // The real format plug-ins, and their kind-0 types registered.
            EXPECT_EQ(ModuleFiles(app.FormatList()).size(), 6u);
            ASSERT_NE(gRegisteredFileTypes, nullptr);
            EXPECT_NE(gRegisteredFileTypes->FindByExtensionCode(FourCharCode("BMP\0")), nullptr);
            // The buffer size is a whole number of blocks of the cache, whose block size was
            // checked above to be 16384.
            EXPECT_EQ(app.ChooseBufferSize() % 16384, 0u);
            // Module buffers of an image without a reserve of its own ask the application's.
            TTiledPixelMap loose;
            EXPECT_EQ(ImageByteBudget(loose), static_cast<std::int32_t>(app.ChooseBufferSize()));
            std::int64_t freed = 0;
            EXPECT_TRUE(app.EnsureFreeMemory(16384, &freed));
            app.SetScratchFolder(RString255("/elsewhere/"));
            EXPECT_STREQ(app.GetTileCache()->ScratchFolder().CStr(), "/elsewhere/");
            // The behaviour is the application's until Shutdown removes it.
            app.InstallAAQueueBehavior();
            // Stops the body before the next line would call Owner() through a null pointer.
            ASSERT_NE(app.AAQueueBehavior(), nullptr);
            EXPECT_EQ(app.AAQueueBehavior()->Owner(), static_cast<REventHandler*>(&app));
            // The reserve deletes the caches registered with it at the end.
            new NotingCache(app.MemoryReserve(), folder);
        });
        // Without this a start that failed early would pass, since the checks above sit in a body
        // that would not have run.
        EXPECT_TRUE(ran) << run;
        EXPECT_TRUE(reports_.empty()) << run;
        // Run 0 finds no preferences and takes the defaults; run 1 reads what the first run left.
        // The first "remove aa behaviour" comes from the install inside the body, the second from
        // Shutdown. The caches go while the thread manager still exists, and it is gone by the
        // time Shutdown returns, as the check on gThreadManager below shows.
        const std::vector<std::string> expected = {
            "initialize",          run == 0 ? "default prefs" : "read prefs",
            "after initialize",    "running",
            "remove aa behaviour",  // installing replaces the one there was
            "shutdown",            "remove aa behaviour",
            "no effect, threads on", "cache deleted, threads on"};
        EXPECT_EQ(log, expected) << run;
        EXPECT_EQ(gThreadManager, nullptr);
        EXPECT_EQ(KovarApplication(), nullptr);
    }
}

// Three ways for a stored path to be unusable: nothing there, a plain file instead of a folder,
// and a folder that may not be entered.
TEST_F(KovarApplicationTest, PathsThatAreNoUsableFoldersAreResetAtStart) {
    const std::string file = folder_ + "a file";
    std::ofstream(file) << "x";
    const std::string locked = folder_ + "locked/";
    fs::create_directories(locked);
    // Taking every permission away leaves a folder that exists but cannot be opened, which differs
    // from the missing one.
    fs::permissions(locked, fs::perms::none);
    std::vector<std::string> bad = {"/no/such/folder/", file};
    // The superuser may enter any folder.
    if (geteuid() != 0) bad.push_back(locked);
    // Each path goes through a whole start. Starts after the first may read stored preferences
    // instead of taking the defaults, which the hook covers by running in both cases.
    for (const std::string& path : bad) {
        Run(
            [&](RecordingKovar& app) {
                EXPECT_STREQ(app.PlugInPath().CStr(), app.DefaultPlugInPath().CStr()) << path;
                EXPECT_STREQ(app.ScratchPath().CStr(), app.DefaultScratchPath().CStr()) << path;
                EXPECT_NE(app.GetTileCache(), nullptr);
                EXPECT_EQ(app.FormatList().Count(), 6);
            },
            [&](RecordingKovar& app) {
                // Set after the preferences and before the start checks the paths, just as if the
                // bad text had come from the preferences themselves.
                app.SetPlugInPath(RString255(path.c_str()));
                app.SetScratchPath(RString255(path.c_str()));
            });
        EXPECT_TRUE(reports_.empty()) << path;
    }
    // Gives the permissions back so that the temporary tree can be cleaned up. The checks above
    // are EXPECTs, which let the test go on to this line when they fail.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST_F(KovarApplicationTest, NoFixedDiskTakesThePrivateTemporaryFolderAndSaysSo) {
    // Makes the one drive a remote one, so that the search for a fixed disk finds none.
    WinTestSetDriveType('C', DRIVE_REMOTE);
    Run([&](RecordingKovar& app) {
        RString255 folder;
        app.GetImageScratchFolder(folder);
        EXPECT_NE(std::string(folder.CStr()).find("ZOLVTMP"), std::string::npos) << folder.CStr();
        EXPECT_NE(app.GetTileCache(), nullptr);
    });
    // The drive type is set outside env_, so it is put back by hand, and before the ASSERT below,
    // which could leave the test early.
    WinTestSetDriveType('C', DRIVE_UNKNOWN);
    ASSERT_EQ(env_.lines.size() >= 1, true);
    EXPECT_EQ(env_.lines[0], "1 No fixed disk found: scratch files go to the temporary folder");
}

// First counts the allocations of a successful Initialize, then repeats it on new applications
// with one allocation failing, a little further along each time.
TEST_F(KovarApplicationTest, AFailureAtAnyStepOfInitializeIsReportedOnceAndEndsSilently) {
    gKovarLog = nullptr;
    // How many allocations a whole Initialize makes (after one to warm the
    // tables that are made once).
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    // The second pass overwrites the figures of the first, so tables built once per process are
    // not counted. The count starts after the application object has been made, so total covers
    // Initialize alone.
    for (int pass = 0; pass < 2; ++pass) {
        auto app = std::make_unique<RecordingKovar>();
        const std::uint64_t before = MemTestAllocationCount();
        EXPECT_EQ(RaisedBy([&] { app->Initialize(RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("VXRE"))); }),
                  kNothingRaised);
        first = before;
        last = MemTestAllocationCount();
    }
    const std::uint64_t total = last - first;
    ASSERT_GT(total, 0u);
    // Keeps the number of starts moderate. With 1200 allocations the stride is 20, which gives 60
    // starts; with 45 the division gives 0, so the stride is raised to 1 and each allocation is
    // tried.
    const std::uint64_t stride = std::max<std::uint64_t>(1, total / 60);
    int failures = 0;
    for (std::uint64_t skip = 0; skip < total; skip += stride) {
        auto app = std::make_unique<RecordingKovar>();
        // Armed after the application has been made, so that skip counts from the beginning of
        // Initialize, as total does. With skip 0 the very first allocation of Initialize fails.
        MemTestFailAllocations(skip, 1);
        std::int32_t message = 0;
        const auto raised = RaisedBy(
            [&] { app->Initialize(RFourCharCode(FourCharCode("TEXT")), RFourCharCode(FourCharCode("VXRE"))); },
            &message);
        // Cleared straight after the call: if Initialize ended before reaching the failing
        // allocation, the failure would otherwise hit whatever allocates next.
        MemTestClearAllocationFailures();
        // An Initialize that raises nothing has coped without that allocation, and then nothing
        // may have been reported either.
        if (!raised) {
            EXPECT_TRUE(app->reports.empty()) << skip;
            continue;
        }
        ++failures;
        // Reported once; the start then ends as a cancel, which nobody reports.
        EXPECT_EQ(*raised, kErrSilent) << skip;
        EXPECT_EQ(app->reports, std::vector<std::int16_t>{kErrNoMemory}) << skip;
    }
    // If no allocation ever led to a failure, the checks in the loop would not have been made at
    // all.
    EXPECT_GT(failures, 0);
}

TEST_F(KovarApplicationTest, AFreshApplicationsValuesAndTheFailuresItReports) {
    // The plain class, not RecordingKovar, and never started: its own ReportFailure is wanted
    // here, with its real dialogs.
    TKovarApplication app;
    EXPECT_EQ(app.IdleFrequency(), 0);
    EXPECT_FALSE(app.NewDocumentAtStart());
    EXPECT_TRUE(app.SaveBatchQueue());
    EXPECT_EQ(app.SaveInterval(), 20);
    EXPECT_TRUE(app.MenusPending());
    EXPECT_EQ(app.MemoryReserve(), nullptr);
    EXPECT_EQ(app.GetTileCache(), nullptr);
    EXPECT_EQ(gImageMenuId, 4);
    struct Case {
        std::int16_t error;
        bool shown;
    };
    // 999 and 1000 lie on either side of the point where positive codes begin to be shown, while
    // 32000 is silent again. Of the two negative codes -128 is silent and -108 is shown.
    const Case cases[] = {{-128, false}, {1, false}, {999, false}, {32000, false}, {1000, true}, {-108, true}};
    for (const Case& c : cases) {
        const std::size_t before = env_.platform.dialogs.size();
        app.ReportFailure(c.error, 0);
        // Compares the number of dialogs before and after the call, so dialogs from earlier cases
        // do not matter.
        EXPECT_EQ(env_.platform.dialogs.size() > before, c.shown) << c.error;
    }
    // Without a reserve there is no room to make.
    EXPECT_FALSE(app.EnsureFreeMemory(1024, nullptr));
    EXPECT_EQ(app.ChooseBufferSize(), TTileCacheManager::kSmallestBuffer);
}

// ---- The plug-in scan -----------------------------------------------------------------------

TEST_F(KovarApplicationTest, TheDefaultFolderIsScannedFirstUnlessTheGivenFolderHoldsIt) {
    const std::string program = folder_ + "prog/";
    // Moves the default plug-in folder into the test's tree: it is the "plugins" folder beside the
    // program.
    env_.platform.programPath = program + "kestrin";
    CopyPlugIn("VXBMP.8BI", program + "plugins");
    CopyPlugIn("VXTGA.8BI", folder_ + "other/sub");
    // Lies one level below the default folder, so finding it shows that the scan goes into
    // subfolders, as VXTGA.8BI in "other/sub" does for the given folder.
    CopyPlugIn("VXPCX.8BI", program + "plugins/deeper");
    TKovarApplication app;
    struct Case {
        std::string given;
        std::vector<std::string> formats;
    };
    // For "other/" the scan takes VXBMP and then "deeper/VXPCX" from the default folder, and after
    // them "sub/VXTGA" from the given one. For the program's folder the default lies inside it, so
    // a second scan would list VXBMP and VXPCX twice.
    const Case cases[] = {
        {folder_ + "other/", {"VXBMP.8BI", "VXPCX.8BI", "VXTGA.8BI"}},  // outside: the default's first
        {program + "plugins/", {"VXBMP.8BI", "VXPCX.8BI"}},              // equal: once
        {program + "plugins", {"VXBMP.8BI", "VXPCX.8BI"}},               // without its separator
        {program + "PLUGINS/", {}},                                      // compared ignoring case...
        {program, {"VXBMP.8BI", "VXPCX.8BI"}},                           // holding it: once
    };
    // One application serves all the cases, so the exact lists also show that a scan replaces the
    // records of the one before instead of adding to them.
    for (const Case& c : cases) {
        ASSERT_EQ(RTryCatch([&] { app.ScanPlugIns(RString255(c.given.c_str())); }), 0) << c.given;
        if (c.formats.empty()) {
            // ...but scanned as given: the upper-cased folder does not exist,
            // and the default is not scanned again.
            EXPECT_EQ(app.FormatList().Count(), 0) << c.given;
            continue;
        }
        EXPECT_EQ(ModuleFiles(app.FormatList()), c.formats) << c.given;
    }
}

TEST_F(KovarApplicationTest, DamagedEntriesLeaveTheSoundModulesInEveryList) {
    const std::string root = folder_ + "damaged/";
    CopyPlugIn("VXBMP.8BI", root);
    for (int variant : {4, 5, 6}) CopyPlugIn("../plugin_test_modules/SCAN" + std::to_string(variant) + ".8BI", root);
    std::ofstream(root + "TEXT.8BI") << "not a library\n";
    std::ofstream(root + "EMPTY.8BI").close();
    // Opening a named pipe for reading waits until somebody writes to it. A scan that opened this
    // entry like an ordinary file would hang here.
    ASSERT_EQ(mkfifo((root + "FIFO.8BI").c_str(), 0600), 0);
    // The link leads back to the folder that holds it, so following it without a limit would never
    // end, and following it even once would list the modules twice.
    fs::create_directory_symlink(root, root + "loop");
    // The default folder does not exist either, so the lists can hold nothing but what lies under
    // root.
    env_.platform.programPath = folder_ + "nowhere/kestrin";
    TKovarApplication app;
    ASSERT_EQ(RTryCatch([&] { app.ScanPlugIns(RString255(root.c_str())); }), 0);
    // The test modules' damaged first ids are passed over, their second read.
    EXPECT_EQ(ModuleFiles(app.FormatList()),
              (std::vector<std::string>{"SCAN4.8BI", "SCAN5.8BI", "SCAN6.8BI", "VXBMP.8BI"}));
    // Counts are not negative, so a sum of 0 means that all three lists are empty.
    EXPECT_EQ(app.AcquireList().Count() + app.ExportList().Count() + app.FilterList().Count(), 0);
}

TEST_F(KovarApplicationTest, AnEmptyFolderShowsAlert1006AndEndsSilently) {
    const std::string empty = folder_ + "empty/";
    fs::create_directories(empty);
    // The default folder has to be missing as well, or its modules would fill the list and no
    // alert would come.
    env_.platform.programPath = folder_ + "nowhere/kestrin";
    TKovarApplication app;
    const std::size_t before = env_.platform.dialogs.size();
    std::int32_t message = 0;
    EXPECT_EQ(RaisedBy([&] { app.ScanPlugIns(RString255(empty.c_str())); }, &message), kErrSilent);
    EXPECT_EQ(message, kCancelMessage);
    ASSERT_EQ(env_.platform.dialogs.size(), before + 1);
    // Guards the index 1 used on the next line.
    ASSERT_GE(env_.platform.dialogs.back().itemTexts.size(), 2u);
    EXPECT_NE(env_.platform.dialogs.back().itemTexts[1].find("No image format plug-ins"), std::string::npos);
    EXPECT_EQ(app.FormatList().Count(), 0);
}

TEST_F(KovarApplicationTest, StartingWithAnEmptyPlugInFolderEndsTheStartAfterTheAlert) {
    // With the program in folder_ both the default and the stored plug-in path lead to "plugins"
    // there, which this test does not create.
    env_.platform.programPath = folder_ + "kestrin";
    log.clear();
    bool ran = false;
    const std::size_t before = env_.platform.dialogs.size();
    Run([&](RecordingKovar&) { ran = true; });
    EXPECT_FALSE(ran);
    // The start ends as a cancel, which nobody hears of.
    for (std::int16_t error : reports_) EXPECT_EQ(error, kErrSilent);
    // Entry 0 is "initialize". "after initialize" is logged on entry, so the start got at least
    // that far before the missing plug-ins ended it, and "shutdown" follows because the fixture's
    // Run calls it whatever happened.
    EXPECT_EQ(log[1], "default prefs");
    EXPECT_EQ(log[2], "after initialize");
    EXPECT_EQ(log[3], "shutdown");
    // The start-up dialog, then the alert.
    ASSERT_EQ(env_.platform.dialogs.size(), before + 2);
    EXPECT_NE(env_.platform.dialogs.back().itemTexts.at(1).find("No image format plug-ins"), std::string::npos);
}

// A job that gives up the processor a few times before it ends.
void KovarYieldingJob(std::int32_t, void* data) {
    // Giving up the processor several times keeps the job unfinished when control first returns to
    // the test, so the rescan really has something to wait for.
    for (int i = 0; i < 5; ++i) YieldWorkerIfDue(0);
    *static_cast<bool*>(data) = true;
    // Noted while the process still counts as running, so the line must come before anything the
    // waiting rescan allows to follow.
    KovarNote("job ended");
    EndImageProcess();
}

TEST_F(KovarApplicationTest, ARescanWaitsUntilNoImageProcessRuns) {
    Run([&](RecordingKovar& app) {
        // The job writes to this variable on the body's stack, which is sound only while the body
        // is still running; the rescan's wait sees to that.
        bool ended = false;
        ASSERT_GT(StartImageProcess("job", nullptr, kImageProcessStack, KovarYieldingJob, &ended, nullptr, 1), 1);
        EXPECT_EQ(RunningImageProcessCount(), 1);
        app.ScanPlugIns(app.PlugInPath());
        KovarNote("rescanned");
        EXPECT_TRUE(ended);
        EXPECT_EQ(RunningImageProcessCount(), 0);
    });
    const auto job = std::find(log.begin(), log.end(), "job ended");
    ASSERT_NE(job, log.end());
    // The two lines must be neighbours: "rescanned" directly after "job ended" means that the scan
    // did not return before the job was done.
    EXPECT_EQ(*(job + 1), "rescanned");
}

// Counters and the switch are globals because the makers are free functions without state of their
// own. The test sets them anew before each scan.
int gKovarSequenceMovies = 0;
int gKovarAviKinds = 0;
bool gKovarVideoBound = false;
TMovieKindPrototype* KovarSequenceKind(PlugInRecord& format) {
    // Counted before the format is examined, so a call for a format that does not write RGB would
    // show in the total, even though it gives null.
    ++gKovarSequenceMovies;
    return format.WritesRGB() ? new TestMovieKind : nullptr;
}
TMovieKindPrototype* KovarAviKind() {
    ++gKovarAviKinds;
    return new TestMovieKind;
}

TEST_F(KovarApplicationTest, TheScanMakesAMovieKindPerFormatThatReadsAndWritesRGB) {
    // A copy of the process-wide makers, put back at the end so that later scans use the usual
    // ones.
    RMoviePrototypeMakers saved = MoviePrototypeMakers();
    MoviePrototypeMakers().videoBound = [] { return gKovarVideoBound; };
    MoviePrototypeMakers().newAviWriter = KovarAviKind;
    MoviePrototypeMakers().newAviMovie = KovarAviKind;
    MoviePrototypeMakers().newSequenceWriter = KovarSequenceKind;
    MoviePrototypeMakers().newSequenceMovie = KovarSequenceKind;
    TKovarApplication app;
    for (bool video : {false, true}) {
        gKovarVideoBound = video;
        gKovarSequenceMovies = gKovarAviKinds = 0;
        // This folder does not exist, so the modules come from the default folder, the program's
        // real one. The other tests that pass "none/" rely on the same.
        app.ScanPlugIns(RString255((folder_ + "none/").c_str()));
        std::int32_t suitable = 0;
        for (std::int32_t i = 1; i <= app.FormatList().Count(); ++i) {
            const auto* format = static_cast<PlugInRecord*>(app.FormatList().At(i));
            if (format->ReadsFiles() && format->WritesRGB()) ++suitable;
        }
        EXPECT_GT(suitable, 0);
        // One call for the reader and one for the writer of each suitable format. With six such
        // formats and video bound there would be 12 sequence calls, 2 AVI calls and 7 entries in
        // each list.
        EXPECT_EQ(gKovarSequenceMovies, 2 * suitable) << video;
        EXPECT_EQ(gKovarAviKinds, video ? 2 : 0);
        // Still exact after the second scan, so the prototypes of the first were dropped and not
        // added to.
        EXPECT_EQ(app.MoviePrototypes().Count(), suitable + (video ? 1 : 0));
        EXPECT_EQ(app.MovieWriterPrototypes().Count(), suitable + (video ? 1 : 0));
    }
    MoviePrototypeMakers() = saved;
}

TEST_F(KovarApplicationTest, ARescanKeepsTheHeldCloneAlive) {
    TKovarApplication app;
    app.ScanPlugIns(RString255((folder_ + "none/").c_str()));
    PlugInRecord* bmp = nullptr;
    for (std::int32_t i = 1; i <= app.FormatList().Count(); ++i) {
        auto* record = static_cast<PlugInRecord*>(app.FormatList().At(i));
        if (std::string(record->Path().CStr()).find("VXBMP") != std::string::npos) bmp = record;
    }
    ASSERT_NE(bmp, nullptr);
    app.SetLastFilter(bmp);
    // A different pointer shows that the application holds a clone and not the list's own record.
    // After the rescan below, bmp points at a record that is gone and must not be used.
    ASSERT_NE(app.LastFilter(), bmp);
    app.ScanPlugIns(RString255((folder_ + "none/").c_str()));
    // The records the clone came from are gone; the clone still runs.
    ASSERT_NE(app.LastFilter(), nullptr);
    EXPECT_STREQ(app.LastFilter()->ModuleName().CStr(), "BMP (VX)");
    // A 2 x 2 24-bit BMP: the two headers, then the rows bottom up, each
    // padded to 4 bytes.
    std::vector<std::uint8_t> bmpFile = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    // The size fields agree with the data: 14 + 40 bytes of headers put the pixels at offset 54. A
    // row is 2 x 3 = 6 bytes padded to 8, so two rows take 16, and 54 + 16 gives the 70 in the
    // file header.
    const std::uint8_t info[40] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16};
    bmpFile.insert(bmpFile.end(), info, info + 40);
    // Pixels are stored as blue, green, red: the bottom row is red then green, the top row blue
    // then white, and each row ends in two padding bytes.
    const std::uint8_t rows[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    bmpFile.insert(bmpFile.end(), rows, rows + 16);
    const std::string path = folder_ + "small.bmp";
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before the reader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmpFile.data()), static_cast<std::streamsize>(bmpFile.size()));
    RScratchFolder scratch;
    // No reserve, so nothing but this scope owns the cache. It is declared before the image and
    // therefore outlives it.
    TTileCache cache(nullptr, scratch.Text(), 2, 16, 16384);
    TTiledPixelMap image;
    EXPECT_EQ(RTryCatch([&] {
                  RFileStream stream(path.c_str(), RStream::kModeRead, 4096);
                  RunFormatRead(*app.LastFilter(), image, &cache, nullptr, stream, nullptr, nullptr, nullptr, nullptr,
                                1 << 20);
              }),
              0);
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
}

// ---- File types and finders -----------------------------------------------------------------

// The information block of a reading format module with these type/creator
// pairs and extensions (version 1: the body starts at 0).
std::vector<std::uint8_t> KovarInformation(const std::vector<std::pair<const char*, const char*>>& pairs,
                                           const std::vector<const char*>& extensions) {
    // Starts with zeros, so a count written into one low byte, at 16 or 18, stands for the whole
    // number as long as it is below 256.
    std::vector<std::uint8_t> bytes(kPlugInBodyFixedBytes, 0);
    bytes[0] = 1;
    bytes[16] = static_cast<std::uint8_t>(pairs.size());
    bytes[18] = static_cast<std::uint8_t>(extensions.size());
    bytes[20] = 1;  // reads files
    // Copies exactly four bytes whatever the text holds, so each code must be written out to four
    // characters, such as "PS  " or "XYZ\0"; a shorter literal would be read past its end.
    auto put = [&](const char* code) { bytes.insert(bytes.end(), code, code + 4); };
    for (const auto& pair : pairs) {
        put(pair.first);
        put(pair.second);
    }
    // The extensions must follow all the pairs, because the block holds nothing but the two counts
    // to tell where one group ends.
    for (const char* extension : extensions) put(extension);
    return bytes;
}

// Adds an application that has scanned the real plug-ins but was never started, which is enough
// for looking up types and files.
class KovarFinderTest : public KovarApplicationTest {
protected:
    KovarFinderTest() {
        app_.ScanPlugIns(RString255((folder_ + "none/").c_str()));
        // As the application's start registers them.
        for (std::uint32_t kind : {kImageFileKind, kMovieFileKind})
            if (!IsRegisteredFileKind(RFourCharCode(kind))) RegisterFileKind(RFourCharCode(kind), RString31("kind"));
    }
    // The module the file opens with (its library's name; "none").
    std::string ModuleFor(const std::string& name, std::uint32_t creator = 0) {
        // The file is only named, never created: the tests show that a module is chosen by name,
        // type and creator, without reading any contents.
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        file->SetPath(RString255((folder_ + name).c_str()), false);
        file->SetTag(RFourCharCode(creator));
        // The record belongs to the application's list; it is only looked at here and not deleted.
        PlugInRecord* record = app_.FindFormatPlugInForFile(*file);
        return record ? fs::path(record->Path().CStr()).filename().string() : "none";
    }
    // Appends behind the real modules, so where two would match, the real one is met first. The
    // list takes over the new record.
    void AddModule(const char* name, const std::vector<std::uint8_t>& information) {
        app_.FormatList().Append(new PlugInRecord(RString255(name), RString31("test"), RFourCharCode(kFormatModuleKind),
                                                  1, information.data(),
                                                  static_cast<std::int32_t>(information.size()), false));
    }
    TKovarApplication app_;
};

// Each entry as "TYP: EXT EXT ... [imag]".
std::vector<std::string> KovarDescribe(const RFileTypeList& list) {
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        // Room for three letters and the closing zero, which the conversion to std::string needs
        // in order to stop.
        char text[4];
        ExtensionCodeToText(list.At(i)->GetType().code, text);
        std::string line = std::string(text) + ":";
        for (std::int32_t e = 1; e <= list.At(i)->ExtensionCount(); ++e) {
            ExtensionCodeToText(list.At(i)->ExtensionAt(e), text);
            line += std::string(" ") + text;
        }
        if (list.At(i)->Kind() == kImageFileKind) line += " imag";
        out.push_back(line);
    }
    return out;
}

TEST_F(KovarFinderTest, FileTypesFollowTheKindsRules) {
    // Every real format module reads and writes.
    const std::vector<std::string> every = {"bmp: bmp dib rle imag", "cpt: cpt imag", "pcx: pcx imag",
                                            "psd: psd imag",         "tga: tga vda icb vst imag",
                                            "tif: tif imag"};
    // Only the first extension of each module: "bmp" without "dib" and "rle". Kind 1600 and the
    // list registered by the scan use this form.
    const std::vector<std::string> first = {"bmp: bmp imag", "cpt: cpt imag", "pcx: pcx imag",
                                            "psd: psd imag", "tga: tga imag", "tif: tif imag"};
    struct Case {
        std::int32_t kind;
        std::uint16_t optionBits;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {0, 0, {"tex: txt"}},            // the framework's
        {20, 0, every},  {21, 0, every}, {22, 0, every}, {1600, 0, first},
        {23, 0, {}},                     // movie writers only, none yet
        {20, 1, {"tex: txt"}},           // the framework's with the option bit
        {5113, 0, {"tex: txt"}},         // the framework's
    };
    for (const Case& c : cases) {
        // A process-wide setting, written for each case so that the option bit of one does not
        // affect the next.
        LookAndFeel().optionBits = c.optionBits;
        RFileTypeList list;
        app_.GetFileTypes(c.kind, &list);
        EXPECT_EQ(KovarDescribe(list), c.types) << c.kind << " " << c.optionBits;
    }
    // The list the scan registers: every module, its first extension.
    RFileTypeList registered;
    app_.AddImageAndMovieFileTypes(0, &registered);
    EXPECT_EQ(KovarDescribe(registered), first);
    // The movie kinds add their entries: readers for 21 and 22, writers else.
    LookAndFeel().optionBits = 0;
    app_.MovieWriterPrototypes().Append(new TestMovieKind);
    RFileTypeList movies;
    app_.GetFileTypes(kMovieSaveKind, &movies);
    EXPECT_EQ(KovarDescribe(movies), std::vector<std::string>{"avi: avi"});
    RFileTypeList save;
    app_.GetFileTypes(kImageSaveKind, &save);
    // The movie writer added above must not appear here: an image save offers image types alone.
    EXPECT_EQ(KovarDescribe(save), every);
    RFileTypeList own;
    app_.GetFileTypes(kImageDocumentKind, &own);
    // The six image modules and the one movie writer appended above.
    EXPECT_EQ(own.Count(), 7);
}

TEST_F(KovarFinderTest, FindersTakeTheLastDotsExtensionAndTheFirstMatch) {
    struct Case {
        const char* name;
        const char* module;
    };
    // Case is ignored and a longer extension is judged by its first three letters: "tiff" and
    // "TIFX" both come down to "tif", while "ti" is too short to match. For "a.tif.doc" the part
    // after the last dot counts, and no module reads "doc".
    const Case cases[] = {
        {"a.bmp", "VXBMP.8BI"},    {"a.BMP", "VXBMP.8BI"},     {"a.b.tif", "VXTIFFNC.8BI"},
        {"photo.tiff", "VXTIFFNC.8BI"}, {"x.TIFX", "VXTIFFNC.8BI"}, {"README", "none"},
        {"a.tga", "VXTGA.8BI"},    {"a.tif.doc", "none"},      {"a.ti", "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleFor(c.name), c.module) << c.name;
    // The framework's kind for files no module reads, 21 for the others.
    std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
    file->SetPath(RString255((folder_ + "a.bmp").c_str()), false);
    EXPECT_EQ(app_.OpenCommandFor(file.get()), kImageOpenKind);
    file->SetPath(RString255((folder_ + "README").c_str()), false);
    EXPECT_EQ(app_.OpenCommandFor(file.get()), kCommandOpenFirst);
    EXPECT_NE(app_.FindFormatPlugInForType(RFourCharCode(FourCharCode("BMP\0"))), nullptr);
    EXPECT_EQ(app_.FindFormatPlugInForType(RFourCharCode(FourCharCode("ZZZ\0"))), nullptr);
}

TEST_F(KovarFinderTest, TypeAndCreatorPairsComeBeforeExtensions) {
    // A module that names files by type and creator, and one whose
    // two-letter extension compares whole.
    const auto pairs = KovarInformation({{"XYZ\0", "    "}, {"QQQ\0", "ABCD"}}, {"QQQ "});
    const auto shortExtension = KovarInformation({}, {"PS  "});
    AddModule("PAIRS", pairs);
    AddModule("SHORT", shortExtension);
    struct Case {
        const char* name;
        std::uint32_t creator;
        const char* module;
    };
    // "a.xyz" can match by the pair alone, since PAIRS lists no such extension. "a.qqq" with
    // creator WXYZ fails the pair that asks for ABCD and is then found through the extension.
    // "a.psd" shows that "PS" does not match as the beginning of a longer extension.
    const Case cases[] = {
        {"a.xyz", 0, "PAIRS"},                      // blanks: any creator
        {"a.xyz", FourCharCode("WXYZ"), "PAIRS"},
        {"a.qqq", FourCharCode("ABCD"), "PAIRS"},   // by the pair
        {"a.qqq", FourCharCode("WXYZ"), "PAIRS"},   // by the extension
        {"a.ps", 0, "SHORT"},                       // two letters, whole
        {"a.psd", 0, "VXPSD25.8BI"},
        {"a.bmp", 0, "VXBMP.8BI"},                  // the real ones still answer
    };
    for (const Case& c : cases) EXPECT_EQ(ModuleFor(c.name, c.creator), c.module) << c.name;
}

TEST_F(KovarFinderTest, MakeDocumentFollowsTheTableOfKindsAndTypes) {
    // A separate application besides app_, because the table is checked through the lines that
    // RecordingKovar's NewImageDocument leaves.
    RecordingKovar app;
    app.ScanPlugIns(RString255((folder_ + "none/").c_str()));
    // With this reader in the list, 'AVI\0' is claimed by a movie kind. The list owns the
    // prototype.
    app.MoviePrototypes().Append(new TestMovieKind);
    auto File = [&](const char* name) {
        RFile* file = seam::NewPlatformFileSpec();
        file->SetPath(RString255((folder_ + name).c_str()), false);
        return std::unique_ptr<RFile>(file);
    };
    struct Case {
        std::int32_t kind;
        std::uint32_t type;
        const char* file;  // nil: no file
        std::int16_t error;
        const char* made;  // nil: nothing made
    };
    const std::uint32_t any = kAnyFileTypeCode;
    const Case cases[] = {
        {21, any, "a.bmp", 0, "image 21 BMP (VX)"},
        {1600, any, "a.bmp", 0, "image 1600 BMP (VX) own"},
        {22, FourCharCode("TGA\0"), "a.bmp", 0, "image 22 Targa (VX)"},     // the type's module
        {21, FourCharCode("ZZZ\0"), "a.bmp", 0, "image 21 BMP (VX)"},       // no module of the type: the file's
        {21, FourCharCode("AVI\0"), "a.bmp", kErrAbstractCall, nullptr},    // a movie kind claims it
        {21, kImageFileKind, "README", 0, nullptr},                        // 'imag' unclaimed: none
        {21, any, "README", kErrUnsupportedFormat, nullptr},               // no movie kind takes it
        {20, kMovieFileKind, "a.avi", kErrAbstractCall, nullptr},          // a movie (documents to come)
        {20, kMovieFileKind, "a.bmp", kErrUnsupportedFormat, nullptr},
        {6000, any, nullptr, 0, "image 6000 none"},
        {11, FourCharCode("KtFi"), nullptr, 0, "image 11 none"},
        {5113, any, "a.bmp", kErrGeneral, nullptr},
        {2, any, "a.bmp", kErrGeneral, nullptr},
    };
    for (const Case& c : cases) {
        app.made.clear();
        std::unique_ptr<RFile> file = c.file ? File(c.file) : nullptr;
        // Starts as a value no real call returns, so the null seen after a success must have come
        // from MakeDocument.
        RDocument* document = reinterpret_cast<RDocument*>(1);
        EXPECT_EQ(RTryCatch([&] { document = app.MakeDocument(c.kind, file.get(), RFourCharCode(c.type)); }), c.error)
            << c.kind << " " << (c.file ? c.file : "");
        // After a failure the assignment never took place and the pointer still holds the start
        // value, so it is compared on success alone.
        if (c.error == 0) {
            EXPECT_EQ(document, nullptr);
        }
        // Comparing the whole list also catches a document made twice, or one made before the
        // failure was raised.
        EXPECT_EQ(app.made, c.made ? std::vector<std::string>{c.made} : std::vector<std::string>{})
            << c.kind << " " << (c.file ? c.file : "");
    }
    // The conversions give no image yet.
    TTiledPixelMap image;
    EXPECT_EQ(app.ResampleImage(image, RConversionParams{}), nullptr);
    EXPECT_EQ(app.ConvertImageDepth(image, RConversionParams{}), nullptr);
}

TEST_F(KovarFinderTest, TheImageDialogsDefaultToTheLastImageType) {
    // The type set for the image save dialog lands in a global that the open dialog shares, so a
    // choice made in one becomes the default of the other.
    app_.SetDefaultFileType(kImageSaveKind, RFourCharCode(FourCharCode("TGA\0")));
    EXPECT_EQ(gLastImageFileType.code, FourCharCode("TGA\0"));
    RFileTypeList list;
    RFourCharCode type;
    bool flag = true;
    // The list is empty, so the type given back cannot come from its entries; it is the remembered
    // one.
    app_.ChooseFileType(kImageOpenKind, &list, type, flag);
    EXPECT_EQ(type.code, FourCharCode("TGA\0"));
    // Other dialogs leave the image type alone.
    app_.SetDefaultFileType(2, RFourCharCode(FourCharCode("TEXT")));
    EXPECT_EQ(gLastImageFileType.code, FourCharCode("TGA\0"));
}

}  // namespace kovar_app_test
