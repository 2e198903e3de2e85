// Binding a module's library and the call wrapper: the fixture module read
// through a phase run, the platform flags around every call and after a
// failure, the entry names, and the checked call's closing selector.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "imaging/format_phase.h"
#include "imaging/host_suites.h"
#include "imaging/install.h"
#include "imaging/plugins/plugin_binding.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/plugins/plugin_scan.h"
#include "imaging/tests/imaging_test_support.h"
#include "imaging/tests/plugin_test_support.h"
#include "platform/win32/keys.h"
#include "platform/win32/seams.h"

namespace {

// The flags as the wrapper last set them, and every change in order.
struct RFlagLog {
    // The starting values are the state at rest, which the flags must return to after each call.
    bool modal = false;
    bool activation = true;
    std::vector<std::string> changes;
};
// The seams take plain functions, which cannot carry a pointer to the fixture, so the loggers find
// the current log here. They use it unchecked: wrapper calls that reach them are valid only while
// a fixture is alive.
RFlagLog* gFlagLog = nullptr;
void LogModal(bool on) {
    gFlagLog->modal = on;
    gFlagLog->changes.push_back(on ? "modal" : "not modal");
}
void LogActivation(bool on) {
    gFlagLog->activation = on;
    gFlagLog->changes.push_back(on ? "activation" : "no activation");
}

// Puts the loggers in the platform flag seams, so that each change the wrapper makes lands in
// flags_ and can be checked for value and order.
class PlugInBindingTest : public ::testing::Test {
protected:
    PlugInBindingTest() { gFlagLog = &flags_; }
    ~PlugInBindingTest() override { gFlagLog = nullptr; }

    // The test modules' records (the fixture module and the scan's variants).
    PlugInRecord& Module(const std::string& file, std::uint16_t entry) {
        // The folder is scanned on the first request only; later ones search the same list, so a
        // record keeps its data between calls within a test.
        if (modules_.Count() == 0)
            ScanPlugInFolder(modules_.list, RString255(TestModuleFolder().c_str()), RFourCharCode(kFormatModuleKind));
        for (std::int32_t i = 1; i <= modules_.Count(); ++i) {
            PlugInRecord& record = modules_.At(i);
            const std::string path = record.Path().CStr();
            // Matches the end of the path. The length is compared first because the subtraction is
            // unsigned and would wrap for a path shorter than the name.
            if (path.size() >= file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                record.EntryNumber() == entry)
                return record;
        }
        // This marks the test as failed but does not stop it, so a record still has to be
        // returned.
        ADD_FAILURE() << "no module " << file << " " << entry;
        return modules_.At(1);
    }

    RFlagLog flags_;
    RSeamOverride<seam::SetPlatformFlagFn> modal_{seam::SetModalFlag, LogModal};
    RSeamOverride<seam::SetPlatformFlagFn> activation_{seam::SetActivationFlag, LogActivation};
    RPlugInScanEnvironment env_;
    RPlugInList modules_;
};

TEST(PlugInEntryNames, AreDecimal) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {1, "ENTRYPOINT1"}, {2, "ENTRYPOINT2"}, {9, "ENTRYPOINT9"}, {10, "ENTRYPOINT10"}, {65535, "ENTRYPOINT65535"}};
    for (const auto& [number, expected] : cases) {
        // The longest name, ENTRYPOINT65535, has 15 characters and fills this buffer exactly with
        // its terminator.
        char name[16];
        PlugInEntryName(number, name);
        EXPECT_STREQ(name, expected);
    }
}

TEST_F(PlugInBindingTest, EntriesFromTenBindTheirDecimalNames) {
    for (std::uint16_t entryNumber : {std::uint16_t{10}, std::uint16_t{11}}) {
        HMODULE library = nullptr;
        FormatEntryProc entry = nullptr;
        BindPlugInEntry(Module("SCAN3.8BI", entryNumber), library, entry);
        ASSERT_NE(library, nullptr);
        ASSERT_NE(entry, nullptr);
        // Looking the name up directly in the loaded library shows that the right export was
        // bound, not just some entry.
        EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(GetProcAddress(
                                                       library, entryNumber == 10 ? "ENTRYPOINT10" : "ENTRYPOINT11")));
        // Starts at 7, so the 0 checked below must have been written by the module.
        std::int16_t result = 7;
        std::intptr_t data = 0;
        CallPlugInSelector(entry, 1, static_cast<void*>(nullptr), &data, &result);
        EXPECT_EQ(result, 0);
        // Unbinding also clears both variables, so no pointer into a freed library is left with
        // the caller.
        UnbindPlugIn(library, entry);
        EXPECT_EQ(library, nullptr);
        EXPECT_EQ(entry, nullptr);
    }
    // The module of id 2 of a library whose id 1 has no kind: ENTRYPOINT2.
    HMODULE library = nullptr;
    FormatEntryProc entry = nullptr;
    BindPlugInEntry(Module("SCAN2.8BI", 2), library, entry);
    EXPECT_EQ(reinterpret_cast<void*>(entry), reinterpret_cast<void*>(GetProcAddress(library, "ENTRYPOINT2")));
    UnbindPlugIn(library, entry);
}

TEST_F(PlugInBindingTest, AModuleWithoutItsEntryOrLibraryIsRefusedBeforeAnyCall) {
    HMODULE library = nullptr;
    FormatEntryProc entry = nullptr;
    std::int32_t message = 0;
    // RTryCatch returns the failure code and stores the message number. Here the library loads but
    // lacks the entry, which gives -1 with a message.
    EXPECT_EQ(RTryCatch([&] { BindPlugInEntry(Module("SCAN7.8BI", 1), library, entry); }, &message), -1);
    EXPECT_EQ(message, kFormatFailureMessage);
    // After a refusal both outputs are null, so the caller has nothing to unbind.
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(entry, nullptr);
    // The library was freed again: it is not loaded any more.
    EXPECT_EQ(GetModuleHandleA(Module("SCAN7.8BI", 1).Path().CStr()), nullptr);

    const std::uint8_t pimi[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const PlugInRecord missing(RString255((TestModuleFolder() + "GONE.8BI").c_str()), RString31("Gone"),
                               RFourCharCode(kFormatModuleKind), 1, pimi, sizeof pimi, false);
    // A library that cannot be loaded fails with another code and with no message, unlike the
    // missing entry above.
    EXPECT_EQ(RTryCatch([&] { BindPlugInEntry(missing, library, entry); }, &message), kErrNoMemory);
    EXPECT_EQ(message, 0);
    EXPECT_EQ(library, nullptr);
    // Binding alone never enters the module, so the wrapper had no reason to touch the flags.
    EXPECT_TRUE(flags_.changes.empty());
}

// A KFIX image of 2 × 3 grey samples for the fixture module.
std::string WriteFixtureImage(const std::string& folder) {
    const std::string path = folder + "/image.kfx";
    // The sizes are stored low byte first: 2, 0 and 3, 0 come back as 2 rows and 3 columns. The
    // last six bytes are the samples.
    const unsigned char bytes[] = {'K', 'F', 'I', 'X', 1, kFormatModeGrayscale, 2, 0, 3, 0, 1, 8, 1, 2, 3, 4, 5, 6};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    return path;
}

// Keeps the image size the module reported and counts the buffers it delivered, which shows that
// the run got past the header to the samples.
class RFixtureReadHooks final : public RFormatRunHooks {
public:
    void DescribeImage(FormatRecord& record, const RChannelNames&) override {
        rows = record.imageSize.v;
        columns = record.imageSize.h;
    }
    void TakeBuffer(FormatRecord&) override { ++buffers; }
    std::int16_t rows = 0, columns = 0;
    int buffers = 0;
};

RFlagLog gFlagsInProgress;
bool gKillInProgress = false;
// The host calls this while the module is still running, so the flags copied here are those in
// force inside the call. The copy comes before the raise, so the failing run can be inspected too.
void ProgressSeesFlags(std::int32_t, std::int32_t) {
    gFlagsInProgress = *gFlagLog;
    if (gKillInProgress) RaiseError(kErrThreadKilled, 0);
}

// Reads the fixture image through the binding and a phase run; answers the
// failure raised (0 when none).
std::int16_t ReadFixture(PlugInRecord& record, const std::string& path, RFixtureReadHooks& hooks) {
    HMODULE library = nullptr;
    RFormatRunParams params;
    // Done outside the RTryCatch below: a binding failure leaves this function and is not returned
    // as a read error.
    BindPlugInEntry(record, library, params.entry);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    params.call = CallPlugInSelector;
    // The module's data word lives in the record, so what one selector leaves there is seen by the
    // next.
    params.dataWord = &record.DataWord();
    params.file = file;
    params.path = path.c_str();
    params.maxData = 1 << 20;
    params.progressProc = ProgressSeesFlags;
    FormatHandle options = nullptr;
    // The failure is caught here so that the options, the file and the library are released
    // whether the run worked or not. The library goes last, once nothing calls the entry any more.
    const std::int16_t error = RTryCatch([&] { RunFormatPhase(RFormatPhase::kRead, params, hooks, options); });
    DisposeHostHandle(options);
    CloseHandle(file);
    UnbindPlugIn(library, params.entry);
    return error;
}

TEST_F(PlugInBindingTest, TheFixtureModuleReadsThroughTheWrapperBetweenTheFlags) {
    const std::string path = WriteFixtureImage(env_.platform.TemporaryFolder());
    // No block count here: the module keeps handles of its own in its
    // private block (its default options), which the host cannot see.
    PlugInRecord& scanned = Module("FIXTURE.8BI", 1);
    // The run works on a clone, whose data word it may change, and leaves the scanned record as it
    // was.
    std::unique_ptr<PlugInRecord> record(PlugInRecord::Clone(&scanned));
    RFixtureReadHooks hooks;
    // The switch is a global shared with the next test, so it is set here and not assumed.
    gKillInProgress = false;
    ASSERT_EQ(ReadFixture(*record, path, hooks), 0);
    EXPECT_EQ(hooks.rows, 2);
    EXPECT_EQ(hooks.columns, 3);
    EXPECT_GT(hooks.buffers, 0);
    // Inside the module: modal, no activation; every call ends at rest.
    EXPECT_TRUE(gFlagsInProgress.modal);
    EXPECT_FALSE(gFlagsInProgress.activation);
    EXPECT_FALSE(flags_.modal);
    EXPECT_TRUE(flags_.activation);
    // Each wrapped call makes four changes, two going in and two coming out. The loop below reads
    // four entries at a time and would run past the end if the count were uneven.
    ASSERT_EQ(flags_.changes.size() % 4, 0u);
    EXPECT_GE(flags_.changes.size(), 4u * 4);  // prepare, start, continue..., finish
    // Modal goes on before activation goes off, and they are undone in the same order, for each
    // call separately.
    for (std::size_t i = 0; i < flags_.changes.size(); i += 4) {
        EXPECT_EQ(flags_.changes[i], "modal");
        EXPECT_EQ(flags_.changes[i + 1], "no activation");
        EXPECT_EQ(flags_.changes[i + 2], "not modal");
        EXPECT_EQ(flags_.changes[i + 3], "activation");
    }
}

TEST_F(PlugInBindingTest, AFailureRaisedThroughTheModuleResetsTheFlagsAndGoesOn) {
    const std::string path = WriteFixtureImage(env_.platform.TemporaryFolder());
    // No block count here: the module keeps handles of its own in its
    // private block (its default options), which the host cannot see.
    PlugInRecord& scanned = Module("FIXTURE.8BI", 1);
    std::unique_ptr<PlugInRecord> record(PlugInRecord::Clone(&scanned));
    RFixtureReadHooks hooks;
    gKillInProgress = true;
    // The code raised inside the progress callback must come out of the phase run unchanged, after
    // passing through the module's call.
    EXPECT_EQ(ReadFixture(*record, path, hooks), kErrThreadKilled);
    gKillInProgress = false;
    EXPECT_TRUE(gFlagsInProgress.modal);
    EXPECT_FALSE(flags_.modal);
    EXPECT_TRUE(flags_.activation);
    // The last change is the final step of going back to rest, so the reset ran to its end in
    // spite of the failure.
    EXPECT_EQ(flags_.changes.back(), "activation");
}

// A scripted entry: the result for each selector, and the calls seen.
std::vector<std::int16_t> gCheckedCalls;
std::int16_t gFailingSelector = 0;
std::int16_t gFailingResult = 0;
// Fails only on the first call. A closing call with the same selector then succeeds, as in the
// case where 3 itself fails and is called again.
void CheckedEntry(std::int32_t selector, void*, std::intptr_t*, std::int16_t* result) {
    gCheckedCalls.push_back(static_cast<std::int16_t>(selector));
    *result = selector == gFailingSelector && gCheckedCalls.size() == 1 ? gFailingResult : 0;
}

TEST_F(PlugInBindingTest, TheCheckedCallFinishesAfterAFailingSelectorOtherThanOne) {
    struct Case {
        std::int16_t selector, result;
        std::vector<std::int16_t> calls;
    };
    // A failing selector is followed by one closing call of 3, except for selector 1, which has
    // nothing started to close. Success adds no call, and positive results count as failures just
    // like negative ones.
    const Case cases[] = {
        {2, 0, {2}}, {2, -30, {2, 3}}, {1, -30, {1}}, {3, 5, {3, 3}}, {1, 0, {1}}, {4, 1, {4, 3}},
    };
    for (const Case& c : cases) {
        // Must be emptied for each case, since the entry decides whether to fail by the number of
        // calls logged.
        gCheckedCalls.clear();
        gFailingSelector = c.selector;
        gFailingResult = c.result;
        std::int16_t result = 0;
        std::intptr_t data = 0;
        // Starts at -1, so the 0 expected below has to be stored by RTryCatch, also when nothing
        // is raised.
        std::int32_t message = -1;
        const std::int16_t raised = RTryCatch(
            [&] { CallPlugInSelectorChecked(CheckedEntry, c.selector, nullptr, &data, &result); }, &message);
        SCOPED_TRACE(std::to_string(c.selector) + " " + std::to_string(c.result));
        EXPECT_EQ(gCheckedCalls, c.calls);
        EXPECT_EQ(raised, c.result);
        // The closing call reports 0, but the caller must still see the first failure, so that 0
        // may not overwrite this result.
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(message, 0);
        EXPECT_FALSE(flags_.modal);
        EXPECT_TRUE(flags_.activation);
    }
}

// With the image module's install, the wrapper sets the Win32 layer's flags.
bool gSeenModal = false;
bool gSeenActivation = true;
// Asks the Win32 layer itself for its state from inside the call, where the wrapper's changes are
// in force.
void ObservingEntry(std::int32_t, void*, std::intptr_t*, std::int16_t* result) {
    gSeenModal = IsInModalState();
    gSeenActivation = IsWindowActivationAllowed();
    *result = 0;
}

// Uses no fixture, so the loggers are not in place and the installed seams act on the real flags.
TEST(ImagingInstall, TheWrapperSetsTheWin32FlagsOnceInstalled) {
    InstallImagingSeams();
    std::int16_t result = 1;
    std::intptr_t data = 0;
    CallPlugInSelector(ObservingEntry, 1, static_cast<void*>(nullptr), &data, &result);
    EXPECT_TRUE(gSeenModal);
    EXPECT_FALSE(gSeenActivation);
    EXPECT_FALSE(IsInModalState());
    EXPECT_TRUE(IsWindowActivationAllowed());
    UninstallImagingSeams();
    // Uninstalling must put the default function back, not just any that happens to do nothing.
    EXPECT_EQ(seam::SetModalFlag, &seam::DefaultSetPlatformFlag);
    CallPlugInSelector(ObservingEntry, 1, static_cast<void*>(nullptr), &data, &result);
    // The variables still held true and false from the first call, so these values were observed
    // anew: with the default seam the flags stay at rest during a call.
    EXPECT_FALSE(gSeenModal);
    EXPECT_TRUE(gSeenActivation);
}

}  // namespace
