// The defaults paths block of the preferences and the default stroke file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_stream.h"
#include "core/seams.h"
#include "drawing/model/named_store.h"
#include "drawing/model/strk_def_comp.h"
#include "drawing/seams.h"
#include "editing/document/defaults_paths.h"
#include "editing/seams.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// A global, because the seam takes a plain function that cannot reach into the fixture. It must be
// set before the first call that asks for the program folder.
std::string gDefaultsTestFolder;

std::string DefaultsTestProgramFolder() { return gDefaultsTestFolder; }

// Read in binary so that CR LF pairs arrive unchanged. A file that cannot be opened gives an empty
// string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Creates the file or replaces its content. The temporary stream closes at the end of the
// statement, so the whole text is on disk when the function returns.
void PutFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A program folder of its own for each test (gDefaultsTestFolder, ending with
// "/"), the seams' alerts recorded, gDefaultsPaths freed afterwards.
class DefaultsPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable array and not a literal.
        char pattern[] = "/tmp/kestrin-defaults-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        gDefaultsTestFolder = dir_ + "/";
        seam::ClearRecordedAlerts();
    }
    void TearDown() override {
        // Injected failures and the disk limit go first, so that they cannot disturb the clean-up
        // that follows or the next test. The global paths and the stroke store outlive the fixture
        // and are emptied for the same reason.
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        gDefaultsPaths.Free();
        gStrokeStore->Clear();
        seam::ClearRecordedAlerts();
        std::error_code ignored;
        // Tests may leave write-protected entries behind. The owner's rights are given back before
        // the tree is removed, and errors are ignored so that cleaning up cannot fail a test.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string In(const std::string& name) const { return gDefaultsTestFolder + name; }

    // Reads the block into paths_ (so gDefaultsPaths stays as it was).
    void ReadBlock(const std::string& block) {
        RMemoryStream stream(block.c_str());
        // A result of 0 means that no error escaped from Read. This holds for the damaged blocks
        // as well, which have to be handled inside.
        EXPECT_EQ(RTryCatch([&] { paths_.Read(stream); }), 0);
    }
    std::string Written() {
        RMemoryStream out;
        paths_.Write(out);
        return out.Text();
    }
    void ExpectDefault(DefaultsPaths::Field field) {
        // The strokes folder is the one default that ends with a separator once a block has been
        // read. The others are file names.
        const std::string expected =
            In(DefaultsPaths::DefaultName(field)) + (field == DefaultsPaths::kStrokeFolder ? "/" : "");
        EXPECT_STREQ(paths_.Path(field), expected.c_str()) << DefaultsPaths::Key(field);
    }

    // Every default path is built from this folder, so the override keeps the tests inside their
    // own temporary directory.
    RSeamOverride<seam::ProgramFolderFn> folder_{seam::ProgramFolder, DefaultsTestProgramFolder};
    std::string dir_;
    DefaultsPaths paths_;
};

TEST_F(DefaultsPathsTest, ABlockOfFullPathsRoundTripsByteForByte) {
    // The strokes folder has to exist before the block is read. Otherwise its line would be
    // replaced by the default and the round trip would fail.
    std::filesystem::create_directory(In("mine"));
    const std::string block = "Stroke: " + In("mine/") + "\nPattern: " + In("p.txt") + "\nGradient: " + In("g.txt") +
                              "\nSpotColor: " + In("s.txt") + "\nColorTable: " + In("c.pal") + "\n.\n";
    ReadBlock(block);
    EXPECT_EQ(Written(), block);
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

TEST_F(DefaultsPathsTest, DefaultsAreTheProgramFolderAndTheirNames) {
    paths_.SetDefaults();
    // SetDefaults leaves the folder without its separator. Complete adds it, and also creates the
    // folder.
    EXPECT_STREQ(paths_.StrokeFolder(), In("strokes").c_str());
    paths_.Complete();
    EXPECT_EQ(Written(), "Stroke: " + In("strokes/") + "\nPattern: " + In("pattern.txt") + "\nGradient: " +
                             In("grad.txt") + "\nSpotColor: " + In("spotclr.txt") + "\nColorTable: " +
                             In("default.pal") + "\n.\n");
    // The missing strokes folder was made.
    EXPECT_TRUE(IsExistingFolder(In("strokes").c_str()));
}

TEST_F(DefaultsPathsTest, AMissingKeyKeepsItsDefaultAndKeysTakeAnyCase) {
    ReadBlock("Pattern: " + In("mine.txt") + "\n.\n");
    EXPECT_STREQ(paths_.PatternFile(), In("mine.txt").c_str());
    for (auto field : {DefaultsPaths::kStrokeFolder, DefaultsPaths::kGradientFile, DefaultsPaths::kSpotColorFile,
                       DefaultsPaths::kColorTableFile})
        ExpectDefault(field);

    // A second read into the same object, with its keys in lower, upper and mixed case.
    ReadBlock("gradient: " + In("g") + "\nCOLORTABLE: " + In("c") + "\nsPoTcOlOr: " + In("s") + "\n.\n");
    EXPECT_STREQ(paths_.GradientFile(), In("g").c_str());
    EXPECT_STREQ(paths_.ColorTableFile(), In("c").c_str());
    EXPECT_STREQ(paths_.SpotColorFile(), In("s").c_str());
    EXPECT_TRUE(seam::RecordedAlerts().empty());
}

TEST_F(DefaultsPathsTest, TheStrokesFolderMustExistAndEndsWithItsSeparator) {
    std::filesystem::create_directory(In("given"));
    // The folder is given without a separator, and Read adds one. A path that already ends with
    // one, in either form, is kept as it is.
    ReadBlock("Stroke: " + In("given") + "\n.\n");
    EXPECT_STREQ(paths_.StrokeFolder(), In("given/").c_str());
    // A Windows-form separator counts as one.
    ReadBlock("Stroke: " + In("given\\") + "\n.\n");
    EXPECT_STREQ(paths_.StrokeFolder(), In("given\\").c_str());

    // A folder that does not exist is not created on request: the default takes its place. The
    // default folder itself may be made.
    ReadBlock("Stroke: " + In("absent") + "\n.\n");
    ExpectDefault(DefaultsPaths::kStrokeFolder);
    EXPECT_FALSE(IsExistingFolder(In("absent").c_str()));

    // Relative paths are made full against the current folder.
    const std::string current = std::filesystem::current_path().string() + "/";
    // The current folder is the base for a relative path, not the program folder that the defaults
    // use.
    ReadBlock("Pattern: rel.txt\n.\n");
    EXPECT_EQ(paths_.PatternFile(), current + "rel.txt");
}

// Bad blocks from the preferences file: each ends cleanly, the paths read
// before it kept, the defaults for the rest, every path full.
TEST_F(DefaultsPathsTest, BadBlocksEndCleanlyWithDefaultsForTheRest) {
    // A folder and a file, each to be named below where the other kind is expected.
    std::filesystem::create_directory(In("folder"));
    PutFile(In("file"), "x");
    struct Case {
        const char* name;
        std::string block;
        bool alert;
        bool patternRead;  // "Pattern: <dir>/p.txt" came before the fault
    };
    const std::string pattern = "Pattern: " + In("p.txt") + "\n";
    // The alert comes for faults in a key: too long, unknown or without its colon. Faults in a
    // value pass quietly and leave the default, and so does a key of one character. The "Brushes"
    // row puts the bad key first and expects the default pattern, so reading stops there and the
    // good line after it is not reached.
    const Case cases[] = {
        {"no final dot", pattern, false, true},
        {"a key of 1 character", pattern + "G: " + In("g") + "\n.\n", false, true},
        {"a key of 41 characters", pattern + std::string(41, 'K') + ": x\n.\n", true, true},
        {"a key of 40 unknown characters", pattern + std::string(40, 'K') + ": x\n.\n", true, true},
        {"a key without a colon", pattern + "Gradient " + In("g") + "\n.\n", true, true},
        {"an unknown key", "Brushes: x\n" + pattern + ".\n", true, false},
        {"a 5,000-byte path", "Pattern: " + In(std::string(5000, 'a')) + "\n.\n", false, false},
        {"a 1,023-byte word fits, 1,024 does not",
         "Pattern: /" + std::string(1023, 'b') + "\n.\n", false, false},
        {"a file for the strokes folder", pattern + "Stroke: " + In("file") + "\n.\n", false, true},
        {"a folder for a file", pattern + "Gradient: " + In("folder") + "\n.\n", false, true},
        {"the stream ending after a key", pattern + "Gradient:", false, true},
        {"a key ending the stream without colon", pattern + "Grad", true, true},
        {"an empty word", pattern + "Gradient:\nSpotColor: " + In("s") + "\n.\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seam::ClearRecordedAlerts();
        // All rows read into the same object. Those that expect the default pattern hold because a
        // read does not carry over the path of the row before.
        ReadBlock(c.block);
        if (c.alert) {
            EXPECT_EQ(seam::RecordedAlerts(), std::vector<std::string>{"Corrupted initialization data ignored."});
        } else {
            EXPECT_TRUE(seam::RecordedAlerts().empty());
        }
        if (c.patternRead) {
            EXPECT_STREQ(paths_.PatternFile(), In("p.txt").c_str());
        } else {
            ExpectDefault(DefaultsPaths::kPatternFile);
        }
        // The spot colour path is left out here, since the last row sets it on purpose. It is
        // checked after the loop.
        ExpectDefault(DefaultsPaths::kStrokeFolder);
        ExpectDefault(DefaultsPaths::kGradientFile);
        ExpectDefault(DefaultsPaths::kColorTableFile);
    }
    // A word of exactly 1,023 bytes is taken.
    const std::string longest = "/" + std::string(1022, 'c');
    ReadBlock("Pattern: " + longest + "\n.\n");
    EXPECT_EQ(paths_.PatternFile(), longest);
    // The empty word kept the spot colour path's successor line readable.
    ReadBlock("Gradient:\nSpotColor: " + In("s") + "\n.\n");
    EXPECT_STREQ(paths_.SpotColorFile(), In("s").c_str());
}

// ---- The default stroke file ----

class DefaultStrokeFileTest : public DefaultsPathsTest {
protected:
    void SetUp() override {
        DefaultsPathsTest::SetUp();
        // The code under test reads the global paths, not paths_. Complete also makes the strokes
        // folder, which has to be there before a test can put an earlier file into it.
        gDefaultsPaths.SetDefaults();
        gDefaultsPaths.Complete();
        file_ = In("strokes/s1.fbc");
    }
    static bool StoreHasDefaultStroke() {
        for (std::int32_t i = 0; i < gStrokeStore->Count(); ++i) {
            auto* def = dynamic_cast<StrkDefComp*>(gStrokeStore->At(i));
            // The built-in definition is known by its name together with a null file name. The
            // first "s1" found settles the answer.
            if (def && std::string(def->GetName()) == "s1") return def->FileName() == nullptr;
        }
        return false;
    }
    // The constant has bare line feeds and the file has CR LF, so a CR goes in before each line
    // feed.
    static std::string Expected() {
        std::string text;
        for (const char* p = kDefaultStrokeText; *p; ++p) {
            if (*p == '\n') text += '\r';
            text += *p;
        }
        return text;
    }
    // Comparing the whole list with this one also proves that the alert came exactly once.
    static const std::vector<std::string>& FailureAlert() {
        static const std::vector<std::string> alert{
            "Unable to generate the default stroke files. Please check if the application directory is write "
            "protected or if the disk is full."};
        return alert;
    }
    std::string file_;
};

TEST_F(DefaultStrokeFileTest, WritesTheBuiltInDefinitionWithCrLfAndRegistersIt) {
    // The string made here ends at the first zero byte, so a constant that disagrees with the real
    // text length shows up at once.
    EXPECT_EQ(std::string(kDefaultStrokeText).size(), kDefaultStrokeTextLength);
    // An older file with other content is in place, to show that a successful run replaces it.
    PutFile(file_, "the previous run's file");
    EXPECT_EQ(WriteDefaultStrokeFiles(), 1);
    const std::string written = FileText(file_);
    EXPECT_EQ(written.size(), 736u);
    EXPECT_EQ(written, Expected());
    EXPECT_TRUE(StoreHasDefaultStroke());
    EXPECT_TRUE(seam::RecordedAlerts().empty());
    // Again (a second start-up): the definition there already stays.
    EXPECT_EQ(WriteDefaultStrokeFiles(), 1);
    // The second run reports success too but must not register the definition twice.
    EXPECT_EQ(gStrokeStore->Count(), 1);
}

TEST_F(DefaultStrokeFileTest, AFailedWriteAlertsAndKeepsThePreviousFile) {
    const std::string previous = "the previous run's file";
    struct Case {
        const char* name;
        void (*arrange)(const std::string& file);
    };
    const Case cases[] = {
        {"a write-protected file", [](const std::string& file) { SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY); }},
        {"a full disk", [](const std::string&) { WinTestSetDiskSpace(100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier file goes in before the failure is arranged, since a protected file could
        // not be written by the test either.
        PutFile(file_, previous);
        seam::ClearRecordedAlerts();
        c.arrange(file_);
        EXPECT_EQ(WriteDefaultStrokeFiles(), 0);
        // Both obstacles are lifted before the checks, whichever was set. A file still protected
        // would also stop the next row from putting its own in place.
        WinTestSetDiskSpace(-1);
        SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(seam::RecordedAlerts(), FailureAlert());
        EXPECT_EQ(FileText(file_), previous);
        EXPECT_FALSE(StoreHasDefaultStroke());
        // The new text goes through a file of this name beside the target, and a failed run must
        // not leave it behind.
        EXPECT_FALSE(std::filesystem::exists(file_ + ".new~"));
    }
    // A strokes folder that cannot be made, and none at all.
    gDefaultsPaths.SetPath(DefaultsPaths::kStrokeFolder, In("missing/deeper/").c_str());
    seam::ClearRecordedAlerts();
    EXPECT_EQ(WriteDefaultStrokeFiles(), 0);
    EXPECT_EQ(seam::RecordedAlerts(), FailureAlert());
    // With no strokes folder set at all, the call still has to return 0 and not fail on the null
    // path.
    gDefaultsPaths.SetPath(DefaultsPaths::kStrokeFolder, nullptr);
    EXPECT_EQ(WriteDefaultStrokeFiles(), 0);
}

// Each file call failing in turn, over the previous run's file and as the
// first save: the file is never left half written, and a 0 always comes with
// the alert.
TEST_F(DefaultStrokeFileTest, EachFailingFileCallLeavesAWholeFile) {
    const std::string previous = "the previous run's file";
    int failures = 0;
    // The two rounds differ in what a failure may leave: the complete old file in the first, no
    // file at all in the second.
    for (bool firstSave : {false, true}) {
        for (int kind = 0; kind <= static_cast<int>(WinTestFileCall::kDelete); ++kind) {
            SCOPED_TRACE(::testing::Message() << (firstSave ? "first save, call " : "over the old file, call ")
                                              << kind);
            // The result of the turn before is removed, so each call kind starts from the same
            // state.
            std::filesystem::remove(file_);
            if (!firstSave) PutFile(file_, previous);
            // A definition registered by an earlier turn would hide that this one failed to
            // register its own.
            gStrokeStore->Clear();
            seam::ClearRecordedAlerts();
            WinTestFailFileCall(static_cast<WinTestFileCall>(kind), 0, 1);
            const int result = WriteDefaultStrokeFiles();
            // The failure is lifted before the test looks at the files.
            WinTestClearFileFailures();
            const bool exists = std::filesystem::exists(file_);
            const std::string text = exists ? FileText(file_) : std::string();
            EXPECT_FALSE(std::filesystem::exists(file_ + ".new~"));
            // Success is allowed, since a failing call of some kind need not spoil the save. It
            // must then be a full success: the whole text, the definition and no alert.
            if (result == 1) {
                EXPECT_EQ(text, Expected());
                EXPECT_TRUE(StoreHasDefaultStroke());
                EXPECT_TRUE(seam::RecordedAlerts().empty());
            } else {
                ++failures;
                EXPECT_EQ(seam::RecordedAlerts(), FailureAlert());
                EXPECT_FALSE(StoreHasDefaultStroke());
                // A call may also fail once the new text is completely in place, and then the file
                // may stay. Anything short of the full text must be the old content, or no file on
                // a first save.
                if (text != Expected()) {
                    if (firstSave) {
                        EXPECT_FALSE(exists);
                    } else {
                        EXPECT_EQ(text, previous);
                    }
                }
            }
        }
    }
    // If the injected failures had no effect, every turn would take the success branch and the
    // test would prove nothing. More than four turns over both rounds must really fail.
    EXPECT_GT(failures, 4);
}

}  // namespace
