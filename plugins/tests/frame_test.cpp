// The plug-in frame through the fixture module and the test host.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/threads.h"
#include "plugins/frame/plugin_frame.h"
#include "plugins/tests/host/plugin_test_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores the low byte first. Bits above the 16th are dropped by the casts, so 0x12345 would go in
// as 45 23.
void Put16(Bytes& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& bytes, std::uint32_t value) {
    // The low half goes first, so the four bytes are little-endian: 300000, which is 0x493E0, goes
    // in as E0 93 04 00, the first four samples that the test with 300000 bytes expects back.
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// A fixture file: the header, then what the command reads.
Bytes FixtureFile(std::uint8_t command, std::uint8_t mode = 1, unsigned rows = 1, unsigned columns = 1,
                  std::uint8_t planes = 1) {
    // The header comes to 12 bytes: the four letters, the command at index 4, the mode at 5, rows
    // at 6, columns at 8, planes at 10 and the depth at 11. Multi-byte numbers are little-endian
    // through Put16.
    Bytes bytes = {'K', 'F', 'I', 'X', command, mode};
    Put16(bytes, rows);
    Put16(bytes, columns);
    bytes.push_back(planes);
    // The depth, at index 11. The test of refused images overwrites it by that index, so a field
    // put in before it would shift what that test changes.
    bytes.push_back(8);
    return bytes;
}

// An RGB image file of the fixture with seeded samples.
Bytes FixtureImage(unsigned rows, unsigned columns, unsigned seed) {
    Bytes bytes = FixtureFile(1, kFormatModeRGB, rows, columns, 3);
    // Samples are interleaved, the three planes of a pixel next to one another, so i is (row *
    // columns + column) * 3 + plane. FixtureSample uses the same formula and has to change
    // together with this one. With seed 2, byte 1 is 7 + 62 = 69.
    for (unsigned i = 0; i < rows * columns * 3; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + seed * 31));
    return bytes;
}

std::uint8_t FixtureSample(unsigned columns, unsigned seed, int plane, int row, int column) {
    // Works out one sample of FixtureImage from its position, without the file. For 5 columns,
    // seed 2, plane 1, row 1 and column 0 the index is 16, and the sample 16 * 7 + 62 = 174.
    return static_cast<std::uint8_t>(((row * columns + column) * 3 + plane) * 7 + seed * 31);
}

// Asks the loaded module for one of its globals through an exported function. If the export cannot
// be found the answer is the non-null pointer 1, so a test that expects nullptr fails instead of
// passing by accident.
const void* FixtureState(HMODULE module, int which) {
    auto* state = reinterpret_cast<const void* (*)(int)>(GetProcAddress(module, "FixtureModuleState"));
    return state ? state(which) : reinterpret_cast<const void*>(1);
}

// Each test leaves no block of the allocator, no open file
// and no loaded module behind, and its host chain as it was.
class PluginFrame : public ::testing::Test {
protected:
    // State the stand-in and the runtime build on first use (tables, logs)
    // is made once before the counts are taken.
    static void SetUpTestSuite() {
        RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
        plugin.About(nullptr);
        RTestImage image;
        image.rows = image.columns = 1;
        image.Allocate();
        // Has to come before the save, whose options phase opens a dialog and takes its answer
        // from this script.
        WinTestScriptDialog({IDOK});
        const std::string path = testing::TempDir() + "plugin_frame_warm_up.kfx";
        SaveImageFile(plugin, image, path);
        ReadImageFile(plugin, path);
        std::remove(path.c_str());
        WinTestClearMessageBoxes();
        WinTestClearDialogs();
    }
    void SetUp() override {
        WinTestClearMessageBoxes();
        WinTestClearDialogs();
        // The process id and the test's name go into the folder name, so that test programs
        // running side by side do not write into one another's files.
        folder_ = testing::TempDir() + "plugin_frame_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
        // The baselines are taken after the records of boxes and dialogs have been cleared.
        // TearDown clears the same records before it compares.
        blocks_ = MemGetStatistics();
        files_ = WinTestOpenFileHandles();
        modules_ = WinTestLoadedModules();
        chain_ = gFailureChain;
    }
    void TearDown() override {
        // Injected faults are undone here as well as in the tests, because an ASSERT that fails
        // leaves a test early and its faults would otherwise strike the next one.
        WinTestClearFileFailures();
        WinTestClearGlobalAllocFailures();
        WinTestSetDiskSpace(-1);
        WinTestClearMessageBoxes();
        WinTestClearDialogs();
        // The test's own locals are already destroyed at this point, so a plug-in record of the
        // test has released its handles and its library before the counts are compared.
        EXPECT_EQ(MemGetStatistics().smallBlocksInUse, blocks_.smallBlocksInUse);
        EXPECT_EQ(MemGetStatistics().largeBlocksInUse, blocks_.largeBlocksInUse);
        EXPECT_EQ(WinTestOpenFileHandles(), files_);
        EXPECT_EQ(WinTestLoadedModules(), modules_);
        EXPECT_EQ(gFailureChain, chain_);
        std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string File(const std::string& name, const Bytes& bytes) {
        const std::string path = folder_ + "/" + name;
        // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(WriteWholeFile(path, bytes));
        return path;
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;

private:
    // What SetUp counted, for TearDown to compare with.
    RMemStatistics blocks_;
    SIZE_T files_ = 0;
    SIZE_T modules_ = 0;
    RFailureFrame* chain_ = nullptr;
};

TEST_F(PluginFrame, TheAboutCallShowsTheAboutBoxAndMakesNoContext) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    ASSERT_TRUE(plugin.Loaded());
    HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(plugin.About(owner), 0);
    // A context would have left its handle in the data word, and a handle from the suite would be
    // on the record's list.
    EXPECT_EQ(plugin.DataWord(), 0);
    EXPECT_EQ(plugin.LiveHandles(), 0u);
    ASSERT_EQ(WinTestMessageBoxes().size(), 1u);
    const WinTestMessageBoxRecord& box = WinTestMessageBoxes()[0];
    EXPECT_EQ(box.text, "Fixture module of the plug-in frame's tests");
    // The about box's caption holds at most 59 characters of string 2.
    EXPECT_EQ(box.caption, std::string("Fixture File Format, the caption of the test module's boxes, 80 chars long")
                               .substr(0, 59));
    EXPECT_EQ(box.type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(box.owner, owner);
}

TEST_F(PluginFrame, SelectorsOutsideOneToSixteenAnswerMinus30500AndTouchNothing) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    // The first number past the range, a negative one and the largest that 16 bits hold. Zero is
    // left out because it is the about call.
    for (std::int32_t selector : {17, -1, 0x7FFF}) {
        FormatRecord record{};
        record.imageSize = {5, 6};
        // The record's own address serves as a mark: it is not null and easy to compare, so a
        // module that clears or replaces the field is noticed.
        record.data = &record;
        EXPECT_EQ(plugin.Call(static_cast<std::int16_t>(selector), record, {}), kFormatResultBadParameters)
            << selector;
        EXPECT_EQ(record.imageSize.v, 5);
        EXPECT_EQ(record.imageSize.h, 6);
        EXPECT_EQ(record.data, &record);
        EXPECT_EQ(record.revertInfo, nullptr);
    }
    // Only the low 16 bits of the slot count: 0x10000 is the about call.
    std::int16_t result = -1;
    AboutRecord about;
    // Goes to the entry directly, because Call takes a 16-bit selector and would cut 0x10000 to 0
    // before the module saw it.
    plugin.Entry()(0x10000, &about, &plugin.DataWord(), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(WinTestMessageBoxes().size(), 1u);
}

TEST_F(PluginFrame, AFailedContextAllocationAnswersMinus108AndTheNextCallTriesAgain) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    const std::string path = File("image.kfx", FixtureImage(2, 3, 1));
    RHostScript failing;
    // The host's NewHandle answers nil to the first request of this run and serves later ones. The
    // first request is the one for the context.
    failing.failHandleAllocations = 1;
    RHostReport report = ReadImageFile(plugin, path, failing);
    EXPECT_EQ(report.error, kFormatResultNoMemory);
    // The run ends with the selector that failed, so no start, continue or finish follows.
    EXPECT_EQ(report.selectors, (std::vector<std::int16_t>{1}));
    EXPECT_EQ(plugin.DataWord(), 0);
    // Uses the same plug-in record, whose data word is still 0, so the module has to make its
    // context now. This run has the default script and no failures.
    report = ReadImageFile(plugin, path);
    EXPECT_EQ(report.error, 0);
    EXPECT_NE(plugin.DataWord(), 0);
    // Selector 3 comes three times for two rows, one call more than there are rows.
    EXPECT_EQ(report.selectors, (std::vector<std::int16_t>{1, 2, 3, 3, 3, 4}));
    // The context and the default options: two handles of the host.
    EXPECT_EQ(plugin.LiveHandles(), 2u);
}

TEST_F(PluginFrame, ReadsTheImageTheModuleDescribes) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    const RHostReport report = ReadImageFile(plugin, File("image.kfx", FixtureImage(3, 5, 2)));
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.image.mode, kFormatModeRGB);
    EXPECT_EQ(report.image.rows, 3);
    EXPECT_EQ(report.image.columns, 5);
    EXPECT_EQ(report.image.planes, 3);
    // The file holds the samples pixel by pixel, the report's image plane by plane. Comparing each
    // sample by its position checks that the host spread them out correctly.
    for (int plane = 0; plane < 3; ++plane)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 5; ++column)
                EXPECT_EQ(report.image.At(plane, row, column), FixtureSample(5, 2, plane, row, column));
    // Three calls of each routine for three rows.
    EXPECT_EQ(report.progressCalls, 3);
    EXPECT_EQ(report.abortCalls, 3);
    EXPECT_EQ(report.buffersLeft, 0u);
    EXPECT_TRUE(report.messageBoxes.empty());
}

TEST_F(PluginFrame, RevertInfoNeverHoldsTheDefaultOptionsHandle) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    RTestImage image;
    image.rows = 2;
    image.columns = 2;
    image.Allocate(9);
    // Estimate and write lend the default options handle; the frame takes it back.
    for (RFormatPhase phase : {RFormatPhase::kEstimate, RFormatPhase::kWrite}) {
        // RunPhase stores the revert handle in plugin.Options() after each write phase, so a
        // default handle let out by the estimate would also be handed to the write as if the user
        // had chosen it.
        const RHostReport report = WriteImagePhase(plugin, phase, image, Path("out.kfx"));
        EXPECT_EQ(report.error, 0);
        EXPECT_EQ(report.revertInfo, nullptr);
    }
    // Every selector on its own, with no options going in.
    for (std::int16_t selector = 1; selector <= 16; ++selector) {
        // Left for the options phase below, which has a scripted dialog answer ready.
        if (selector == kFormatSelectorOptionsStart) continue;
        FormatRecord record{};
        // The record is all zeros and the result is not looked at: some selectors may well refuse
        // such a record, but whatever they answer, no handle may stay in it.
        plugin.Call(selector, record, {});
        EXPECT_EQ(record.revertInfo, nullptr) << selector;
    }
    // The options phase makes a handle of the host's own, which it keeps.
    WinTestScriptDialog({IDOK});
    const RHostReport options = WriteImagePhase(plugin, RFormatPhase::kOptions, image, "");
    EXPECT_EQ(options.error, 0);
    EXPECT_NE(options.revertInfo, nullptr);
    // The run has put the handle into the plug-in record, from where the next write phase would
    // take it.
    EXPECT_EQ(plugin.Options(), options.revertInfo);
}

TEST_F(PluginFrame, TheBufferCheckShowsWhyTheSuiteIsUnusable) {
    struct Case {
        const char* what;
        bool present;
        std::int16_t version;
        std::int16_t routines;
        // Index of the routine the host leaves null: 0 allocate, 1 lock, 2 unlock, 3 free, 4
        // space. With -1 the suite has all five.
        int missing;
        std::int16_t message;  // 0: usable
    };
    const Case cases[] = {
        {"version 2", true, 2, 5, -1, 0},
        {"no suite", false, 2, 5, -1, kFrameMessageSuiteTooOld},
        {"version 1", true, 1, 5, -1, kFrameMessageSuiteTooOld},
        {"version 3", true, 3, 5, -1, kFrameMessageIncompatible},
        {"four routines", true, 2, 4, -1, kFrameMessageSuiteTooOld},
        {"no free routine", true, 2, 5, 3, kFrameMessageSuiteTooOld},
        {"no space routine", true, 2, 5, 4, kFrameMessageSuiteTooOld},
    };
    const char* texts[] = {"This plug-in requires Adobe Photoshop 2.5 or later functionality",
                           "This plug-in is incompatible with this version of the host program"};
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    RTestImage image;
    image.rows = image.columns = 1;
    image.Allocate();
    for (const Case& c : cases) {
        RHostScript script;
        script.bufferSuite = c.present;
        script.bufferVersion = c.version;
        script.bufferRoutines = c.routines;
        script.missingBufferRoutine = c.missing;
        // The usable suite alone gets an answer for the dialog. The other cases are expected to
        // stop with a message.
        if (!c.message) WinTestScriptDialog({IDOK});
        // The usable case leaves its options handle here. Clearing it lets each case start without
        // options.
        plugin.Options() = nullptr;
        const RHostReport report = WriteImagePhase(plugin, RFormatPhase::kOptions, image, "", script);
        if (!c.message) {
            EXPECT_EQ(report.error, 0) << c.what;
            EXPECT_TRUE(report.messageBoxes.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(report.error, kFormatResultStopped) << c.what;
        ASSERT_EQ(report.messageBoxes.size(), 1u) << c.what;
        // The comparison serves as the index: false picks the first text, true the second.
        EXPECT_EQ(report.messageBoxes[0].text, texts[c.message == kFrameMessageIncompatible]) << c.what;
        EXPECT_EQ(report.messageBoxes[0].type, MB_OK | MB_ICONHAND) << c.what;
    }
    // A read whose buffer suite misses a routine never calls it: -108.
    RHostScript noLock;
    // Routine 1 is the lock routine, so the host hands over a null pointer in its place.
    noLock.missingBufferRoutine = 1;
    EXPECT_EQ(ReadImageFile(plugin, File("image.kfx", FixtureImage(1, 1, 0)), noLock).error, kFormatResultNoMemory);
}

TEST_F(PluginFrame, WithoutAHandleSuiteHandlesFallBackOnGlobalMemory) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    RHostScript script;
    // The record then carries a null pointer for the handle suite, which sends the module to its
    // fallback.
    script.handleSuite = false;
    Bytes file = FixtureFile(4);
    Put32(file, 100);
    const std::string path = File("handles.kfx", file);
    // Counted before the first read, so that blocks alive for other reasons do not enter the sum.
    const SIZE_T globals = WinTestLiveGlobalBlocks();
    RHostReport report = ReadImageFile(plugin, path, script);
    ASSERT_EQ(report.error, 0);
    // The context and the default options, two global blocks each (the
    // handle made and disposed of by the module is gone).
    EXPECT_EQ(WinTestLiveGlobalBlocks(), globals + 4);
    // The list is filled by the suite's NewHandle, which a run without the suite does not offer,
    // so blocks from the fallback do not show in it.
    EXPECT_EQ(plugin.LiveHandles(), 0u);
    // Got a handle, no error after new or dispose, 147 for the nil dispose.
    EXPECT_EQ(report.image.samples, (Bytes{1, kFallbackOk, kFallbackOk, kFallbackNullHandle}));

    // The second global block cannot be had: nil and 148.
    WinTestFailGlobalAlloc(1, 1);
    report = ReadImageFile(plugin, path, script);
    WinTestClearGlobalAllocFailures();
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.image.samples, (Bytes{0, kFallbackNoMemory, kFallbackNullHandle, kFallbackNullHandle}));
}

TEST_F(PluginFrame, ReadPrepareAsksForNoBudgetWithAHandleSuite) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    for (bool handles : {true, false}) {
        RHostScript script;
        script.handleSuite = handles;
        FormatRecord record{};
        // A value the module would not answer by itself, so a field it left untouched fails the
        // comparison.
        record.maxData = 12345;
        EXPECT_EQ(plugin.Call(kFormatSelectorReadPrepare, record, script), 0);
        EXPECT_EQ(record.maxData, handles ? 0 : kFrameFallbackMaxData);
    }
}

TEST_F(PluginFrame, OneReadOf300000Bytes) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    Bytes file = FixtureFile(2);
    Put32(file, 300000);
    // The remainder by 251 does not repeat in step with powers of two: bytes 65536 apart differ by
    // 25 modulo 251. A block put in the wrong place would therefore change the values.
    for (int i = 0; i < 300000; ++i) file.push_back(static_cast<std::uint8_t>(i % 251));
    const RHostReport report = ReadImageFile(plugin, File("big.kfx", file));
    ASSERT_EQ(report.error, 0);
    // The count as four little-endian bytes, then the first two and the last two bytes of the
    // data, which are 0, 1, 53 and 54. The length is past 65535, so a count cut to 16 bits would
    // show.
    EXPECT_EQ(report.image.samples, (Bytes{0xE0, 0x93, 0x04, 0x00, 0, 1, 299998 % 251, 299999 % 251}));
}

TEST_F(PluginFrame, FileFaultsBecomeTheirCodes) {
    struct Case {
        const char* what;
        // The kind of file call to fail. In this table kDelete means that none is to fail, and the
        // loop tests for it.
        WinTestFileCall call;
        bool write;
        bool shortFile;
        // Bytes the disk still takes, or -1 for no limit.
        long long diskSpace;
        std::int16_t error;
        std::size_t buffersLeft;  // a read that fails after start gets no finish: the host frees its buffer
    };
    const Case cases[] = {
        {"read fails", WinTestFileCall::kRead, false, false, -1, kFormatResultReadFailed, 0},
        {"seek fails", WinTestFileCall::kSeek, false, false, -1, kFormatResultIO, 0},
        {"short read", WinTestFileCall::kDelete, false, true, -1, kFormatResultEndOfFile, 1},
        {"write fails", WinTestFileCall::kWrite, true, false, -1, kFormatResultWriteFailed, 0},
        {"short write", WinTestFileCall::kDelete, true, false, 20, kFormatResultDiskFull, 0},
    };
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    Bytes image = FixtureImage(4, 4, 3);
    const std::string full = File("image.kfx", image);
    // A row of four pixels takes 12 bytes, so three rows stay whole and the last has 7 bytes left.
    // The module gets through its start and some rows before it runs out, and its row buffer is
    // still there for the host to free.
    image.resize(image.size() - 5);
    const std::string cut = File("cut.kfx", image);
    RTestImage source;
    source.rows = source.columns = 4;
    source.Allocate(1);
    for (const Case& c : cases) {
        // Lets no call through and fails one, so the first call of the kind is hit.
        if (c.call != WinTestFileCall::kDelete) WinTestFailFileCall(c.call, 0, 1);
        // The limit of 20 bytes is more than the 12-byte header, so the write gets past the header
        // and stops within the samples.
        WinTestSetDiskSpace(c.diskSpace);
        const RHostReport report = c.write ? WriteImagePhase(plugin, RFormatPhase::kWrite, source, Path("out.kfx"))
                                           : ReadImageFile(plugin, c.shortFile ? cut : full);
        // Both faults are taken back before the checks, so that they cannot reach the next case.
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        EXPECT_EQ(report.error, c.error) << c.what;
        EXPECT_TRUE(report.messageBoxes.empty()) << c.what;
        EXPECT_EQ(report.buffersLeft, c.buffersLeft) << c.what;
    }
}

TEST_F(PluginFrame, ModuleMessagesShowTheirStringsCutToTheFramesLimits) {
    struct Case {
        std::int16_t code;
        const char* text;  // nil: no message
    };
    const std::string longText =
        "A message of exactly the longest length the frame shows: the text is cut after two hundred and fifty-five "
        "characters, so everything past this point of the sentence is lost to the reader, who sees only what the "
        "buffer holds and never the rest of it, which ends here.";
    // Has a name of its own because the table keeps a bare pointer into it, which must stay valid
    // for the whole loop.
    const std::string cutText = longText.substr(0, 255);
    // A code with a short string, a code whose string is too long, and a code that ends the
    // selector without a message.
    const Case cases[] = {{16385, "The file is not a fixture file."}, {16386, cutText.c_str()}, {-50, nullptr}};
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    for (const Case& c : cases) {
        Bytes file = FixtureFile(3);
        // The cast turns -50 into 65486, stored as CE FF. Read back as a signed 16-bit number,
        // that is -50 again.
        Put16(file, static_cast<std::uint16_t>(c.code));
        const RHostReport report = ReadImageFile(plugin, File("message.kfx", file));
        EXPECT_EQ(report.error, c.code);
        if (!c.text) {
            EXPECT_TRUE(report.messageBoxes.empty());
            continue;
        }
        ASSERT_EQ(report.messageBoxes.size(), 1u);
        EXPECT_EQ(report.messageBoxes[0].text, c.text);
        // The caption is whole here, unlike the about box's, which ends after 59 characters.
        EXPECT_EQ(report.messageBoxes[0].caption,
                  "Fixture File Format, the caption of the test module's boxes, 80 chars long");
        EXPECT_EQ(report.messageBoxes[0].type, MB_OK | MB_ICONHAND);
        EXPECT_EQ(report.messageBoxes[0].owner, nullptr);
    }
    // A file that is not the module's: its own failure ends the selector.
    const RHostReport report = ReadImageFile(plugin, File("other.kfx", Bytes(16, 'x')));
    EXPECT_EQ(report.error, 16385);
    // The module's global has to be null again even though the selector ended in a failure.
    EXPECT_EQ(FixtureState(plugin.Module(), 0), nullptr);
}

TEST_F(PluginFrame, AnAbortEndsTheSelectorWithResultOneAndNoMessage) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    RHostScript script;
    // HostAbort answers 0 to the first call and 1 from the second on.
    script.abortAtCall = 2;
    const RHostReport report = ReadImageFile(plugin, File("image.kfx", FixtureImage(4, 2, 0)), script);
    EXPECT_EQ(report.error, kFormatResultStopped);
    // The module must not ask again once it has been told to stop.
    EXPECT_EQ(report.abortCalls, 2);
    EXPECT_TRUE(report.messageBoxes.empty());
    EXPECT_EQ(report.buffersLeft, 1u);  // the read failed: the host freed the row buffer
}

TEST_F(PluginFrame, AHostFailureRaisedFromProgressPassesThroughTheModule) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    RHostScript script;
    script.onProgress = [](std::int32_t done, std::int32_t) {
        // Raised inside a routine of the host that the module has called, so the failure has to
        // leave through the module's own frames before the run catches it.
        if (done == 1) RaiseError(kErrThreadKilled, 0);
    };
    const RHostReport report = ReadImageFile(plugin, File("image.kfx", FixtureImage(4, 2, 0)), script);
    EXPECT_EQ(report.error, kErrThreadKilled);
    // The module got no further selector, and its globals are clear again.
    EXPECT_EQ(report.selectors, (std::vector<std::int16_t>{1, 2, 3, 3}));
    EXPECT_EQ(FixtureState(plugin.Module(), 0), nullptr);
    EXPECT_EQ(FixtureState(plugin.Module(), 1), nullptr);
}

TEST_F(PluginFrame, WritesWhatItReadsAndTheOptionsDialogCentresItself) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    const RHostReport read = ReadImageFile(plugin, File("image.kfx", FixtureImage(3, 4, 5)));
    ASSERT_EQ(read.error, 0);
    // The odd width tests the rounding: 621 >> 1 is 310.
    WinTestSetScreenSize(1001, 700);
    // The answers for the dialog, used in this order: the second button, the check box, then OK.
    WinTestScriptDialog({102, 103, IDOK});
    const HWND owner = nullptr;
    const RHostReport saved = SaveImageFile(plugin, read.image, Path("copy.kfx"));
    // Put back before the ASSERT, which would otherwise leave the test with the changed size still
    // in force.
    WinTestSetScreenSize(1024, 768);
    ASSERT_EQ(saved.error, 0);
    // The copy has to match the original byte for byte, header included, which tests reading and
    // writing against each other.
    EXPECT_EQ(saved.file, ReadWholeFile(Path("image.kfx")));
    // The selectors of the options, estimate and write phases joined in order. Selector 15 comes
    // three times for the three rows.
    EXPECT_EQ(saved.selectors, (std::vector<std::int16_t>{5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 16}));
    ASSERT_EQ(WinTestDialogs().size(), 1u);
    const WinTestDialogRecord& dialog = WinTestDialogs()[0];
    EXPECT_EQ(dialog.templateId, kFrameOptionsDialog);
    EXPECT_EQ(dialog.owner, owner);
    // 190 × 76 units are 380 × 152 pixels: ((1001 - 380) >> 1, (700 - 152) >> 1).
    EXPECT_EQ(dialog.rect.left, 310);
    EXPECT_EQ(dialog.rect.top, 274);
    EXPECT_EQ(dialog.rect.right - dialog.rect.left, 380);
    // The default option (2) checks the second button, which has the focus.
    EXPECT_TRUE(dialog.Control(102)->checked);
    EXPECT_TRUE(dialog.Control(102)->focused);
    EXPECT_FALSE(dialog.Control(101)->checked);
    EXPECT_FALSE(dialog.Control(104)->enabled);
    // OK stored the second button and the check box.
    ASSERT_NE(plugin.Options(), nullptr);
    std::uint32_t stored = 0;
    // The handle points at a pointer to the data, so one dereference gives the address to copy
    // from.
    std::memcpy(&stored, *plugin.Options(), 4);
    // 2 is the number of the chosen button, and 4 is added for the check box.
    EXPECT_EQ(stored, 2u + 4u);

    // Cancel ends the options phase with result 1.
    WinTestScriptDialog({IDCANCEL});
    EXPECT_EQ(WriteImagePhase(plugin, RFormatPhase::kOptions, read.image, "").error, kFormatResultStopped);
}

TEST_F(PluginFrame, TheHostRefusesWhatTheDriversRefuse) {
    struct Case {
        const char* what;
        std::uint8_t mode;
        unsigned rows;
        unsigned columns;
        std::uint8_t planes;
        std::uint8_t depth;
        std::int16_t error;
    };
    const Case cases[] = {
        {"no rows", kFormatModeRGB, 0, 4, 3, 8, kErrGeneral},
        {"16,385 columns", kFormatModeRGB, 1, 16385, 3, 8, kErrGeneral},
        {"mode 5", 5, 1, 1, 1, 8, kErrGeneral},
        {"grey of depth 16", kFormatModeGrayscale, 1, 1, 1, 16, kErrPlugInBadParameters},
        {"17 planes", kFormatModeMultichannel, 1, 1, 17, 8, kErrPlugInBadParameters},
        {"16 planes", kFormatModeMultichannel, 1, 1, 16, 8, 0},
    };
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    for (const Case& c : cases) {
        Bytes file = FixtureFile(1, c.mode, c.rows, c.columns, c.planes);
        // Replaces the depth of 8 that FixtureFile writes.
        file[11] = c.depth;
        // Adds as many samples as the header promises, one byte each, so that a refusal is due to
        // the header and not to a short file. For 16,385 columns of 3 planes that is 49,155 bytes.
        file.resize(file.size() + c.rows * c.columns * c.planes, 5);
        const RHostReport report = ReadImageFile(plugin, File("refused.kfx", file));
        EXPECT_EQ(report.error, c.error) << c.what;
        // DescribeImage sets the flag after its checks, so a refused image must leave it false.
        EXPECT_EQ(report.described, c.error == 0) << c.what;
    }
}

// ---- Two reads through one module on two cooperative threads --------------------------

struct ThreadRead {
    // The job borrows the plug-in record and is itself borrowed by the thread. Both have to live
    // until the thread has ended.
    RTestPlugin* plugin = nullptr;
    std::string path;
    RHostScript script;
    RHostReport report;
    bool done = false;
};

void ReadOnThread(std::int32_t, void* data) {
    auto* job = static_cast<ThreadRead*>(data);
    job->report = ReadImageFile(*job->plugin, job->path, job->script);
    // Set once the report is in place, since the other read waits for this flag. A read that fails
    // sets it too, because the run turns a raised failure into a code in the report.
    job->done = true;
}

TEST_F(PluginFrame, TwoReadsOnTwoThreadsKeepTheirOwnFramesAndContexts) {
    WinTestSetTickCount(1000);
    StartThreadManager();
    {
        // Two plug-in records of one module: the library is loaded once.
        RTestPlugin first(KESTRIN_PLUGIN_FIXTURE);
        RTestPlugin second(KESTRIN_PLUGIN_FIXTURE);
        ThreadRead one;
        ThreadRead two;
        one.plugin = &first;
        // The two images differ in rows, columns and seed, so rows or samples that went to the
        // wrong read would fail the comparison.
        one.path = File("one.kfx", FixtureImage(5, 3, 1));
        two.plugin = &second;
        two.path = File("two.kfx", FixtureImage(4, 6, 2));
        // The first read yields inside its first progress call until the
        // second has run to its end.
        one.script.onProgress = [&two](std::int32_t done, std::int32_t) {
            if (done != 1) return;
            while (!two.done) gThreadManager->CurrentWorker()->YieldNow();
        };
        auto* threadOne = new RWorkerThread("one", nullptr, 0x20000, ReadOnThread, &one);
        gThreadManager->AddThread(threadOne);
        // The id is kept because the loop below asks by id and so needs no pointer to a thread
        // that may already have ended.
        const std::int32_t idOne = threadOne->Id();
        // The second starts once the first waits.
        auto* threadTwo = new RWorkerThread("two", nullptr, 0x20000, ReadOnThread, &two);
        gThreadManager->AddThread(threadTwo);
        const std::int32_t idTwo = threadTwo->Id();
        while (ThreadIdExists(idOne) || ThreadIdExists(idTwo)) gThreadManager->ApplicationThread()->YieldNow();
        // Stands before the comparison, because the reports mean nothing unless both threads ran
        // to their end.
        ASSERT_TRUE(one.done && two.done);
        for (const ThreadRead* job : {&one, &two}) {
            ASSERT_EQ(job->report.error, 0);
            const unsigned seed = job == &one ? 1 : 2;
            const RTestImage& image = job->report.image;
            for (int plane = 0; plane < 3; ++plane)
                for (int row = 0; row < image.rows; ++row)
                    for (int column = 0; column < image.columns; ++column)
                        ASSERT_EQ(image.At(plane, row, column), FixtureSample(image.columns, seed, plane, row, column))
                            << seed << " " << plane << " " << row << " " << column;
        }
        // More than one call shows that the first read went on after its wait, when the other read
        // had used the same module in between.
        EXPECT_GT(one.report.progressCalls, 1);
        EXPECT_EQ(FixtureState(first.Module(), 0), nullptr);
        EXPECT_EQ(FixtureState(first.Module(), 1), nullptr);
    }
    // Comes after the inner block, whose end has already destroyed both plug-in records and the
    // jobs the threads worked on.
    DeleteThreadManager();
    WinTestReleaseTickCount();
}

// ---- The file wrappers on their own -----------------------------------------------------

TEST_F(PluginFrame, FileWrappersAnswerTheirCodes) {
    RTestPlugin plugin(KESTRIN_PLUGIN_FIXTURE);
    Bytes file = FixtureFile(5);
    // The 12-byte header and eight zeros make 20 bytes, the size expected as the second sample
    // below.
    file.resize(20, 0);
    const std::string path = File("files.kfx", file);
    RHostReport report = ReadImageFile(plugin, path);
    ASSERT_EQ(report.error, 0);
    // Mode 1 from the start, 2 from the end, 3 from here, any other from the
    // start; a seek before the start is -36. The move is overlap-safe.
    EXPECT_EQ(report.image.samples, (Bytes{0, 20, 3, 18, 13, 6, 1, 36, 1, 2, 3, 4}));
    // GetFileSize fails: -36; the position's seek (the module's third) fails: -19.
    WinTestFailFileCall(WinTestFileCall::kSize, 0, 1);
    // Two seeks are let through and the third fails, so another seek put ahead of it in the module
    // would move the fault.
    WinTestFailFileCall(WinTestFileCall::kSeek, 2, 1);
    report = ReadImageFile(plugin, path);
    // The read itself succeeds. The module passes the wrappers' codes on as samples, without their
    // sign, so 36 stands for -36.
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.image.samples[0], 36);
    EXPECT_EQ(report.image.samples[2], 19);
}

}  // namespace
