/*
 * Runs RunFormatPhase against a module that is a lambda in the test, and checks the selectors
 * sent, the error raised and the handles left over. RunScript points gScript at the test's Script
 * and installs ScriptedEntry, which logs the selector, snapshots the record at prepare and passes
 * the step on to the lambda. CountingHooks plays the caller's side of the run and counts what
 * reaches it. The lambdas steer a run mainly through record.data, since a null there ends the
 * continues. The entry finds its script through a global, so two runs cannot overlap.
 */
#include "imaging/format_phase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/error_alert.h"
#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/resource_file.h"
#include "core/seams.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"
#include "imaging/tests/imaging_test_support.h"
#include "platform/winapi/winapi.h"

namespace {

using Selectors = std::vector<std::int16_t>;

// A module written as a script: what it does at each step of its phase.
struct Script {
    // Called for every selector with the step (0 prepare .. 3 finish) and the
    // number of continues so far (continue: counting this one).
    std::function<void(RFormatStep step, int continues, FormatRecord& record, std::int16_t& result)> act;
    Selectors called;
    int continues = 0;
    FormatRecord prepared;  // the record and its suites as prepare saw them
    // The suites are copied by value, because the record holds only pointers to them and those
    // need not be valid once the run has returned.
    BufferProcs buffersSeen;
    HandleProcs handlesSeen;
    // The word as it was before ScriptedEntry stored a handle of its own in it.
    std::intptr_t dataWordSeen = 0;
};

// The entry is a plain function with no parameter for test state, so the active script is passed
// here. It is non-null only while RunScript is running.
Script* gScript = nullptr;

// Leaves the result untouched unless the lambda writes it, so a script without a failing step
// reports whatever the caller initialised it to.
void ScriptedEntry(std::int32_t selector, void* parameters, std::intptr_t* data, std::int16_t* result) {
    auto& record = *static_cast<FormatRecord*>(parameters);
    const std::int16_t s = FormatSelectorOf(selector);
    gScript->called.push_back(s);
    // Selectors start at 1 and come in groups of four per phase: 6 (options start) gives (6 - 1) %
    // 4 = 1, and 16 (write finish) gives 15 % 4 = 3.
    const auto step = static_cast<RFormatStep>((s - 1) % 4);
    if (step == RFormatStep::kPrepare) {
        gScript->prepared = record;
        gScript->buffersSeen = *record.bufferProcs;
        gScript->handlesSeen = *record.handleProcs;
        gScript->dataWordSeen = *data;
        // Like the plug-in frame: the module's context lives in its data word.
        if (*data == 0) *data = reinterpret_cast<std::intptr_t>(record.handleProcs->newProc(16));
    }
    // Counted before the lambda runs, so the first continue sees 1 and not 0.
    if (step == RFormatStep::kContinue) ++gScript->continues;
    // A script may have no lambda at all, when a test only wants the snapshot taken at prepare.
    if (gScript->act) gScript->act(step, gScript->continues, record, *result);
}

// What the caller does with the image: counts buffers, can refuse.
class CountingHooks final : public RFormatRunHooks {
public:
    // Records what it was given before it refuses, so a test can check the description of a
    // refused image too.
    void DescribeImage(FormatRecord& record, const RChannelNames& names) override {
        ++described;
        describedRows = record.imageSize.v;
        vResSeen = record.imageVRes;
        // Get gives null for a channel without a name, which is recorded as an empty string.
        channelFour = names.Get(4) ? names.Get(4)->CStr() : "";
        if (refuse) RaiseError(kErrGeneral, 0x12345678);
    }
    void TakeBuffer(FormatRecord& record) override {
        ++buffers;
        // Leaves a mark that a test can look for in its own pixels. A non-null data must therefore
        // point to at least four writable bytes.
        if (record.data) std::memset(record.data, 0x42, 4);
    }
    int described = 0;
    int buffers = 0;
    std::int16_t describedRows = 0;
    std::int32_t vResSeen = 0;
    std::string channelFour;
    bool refuse = false;
};

// One run of the script, inside its own guarded block.
struct RunOutcome {
    std::int16_t error = 0;
    std::int32_t message = 0;
    FormatHandle revertInfo = nullptr;
};

// Fills in the entry, and a data word and path where the test gave none, then runs the phase under
// RTryCatch so that a raised failure becomes an error and a message in the outcome. Params is
// taken by value, so these defaults do not leak back into the test's copy.
RunOutcome RunScript(RFormatPhase phase, Script& script, CountingHooks& hooks, RFormatRunParams params = {}) {
    gScript = &script;
    static std::intptr_t dataWord;
    // The word is static and would otherwise still hold the handle of the previous run, which has
    // been disposed by then.
    dataWord = 0;
    params.entry = ScriptedEntry;
    if (!params.dataWord) params.dataWord = &dataWord;
    if (!params.path) params.path = "/tmp/picture.tif";
    RunOutcome outcome;
    // A value that is neither null nor a real handle, so a test expecting null or its own handle
    // fails if the run never writes revertInfo.
    outcome.revertInfo = reinterpret_cast<FormatHandle>(1);
    outcome.error = RTryCatch([&] { RunFormatPhase(phase, params, hooks, outcome.revertInfo); }, &outcome.message);
    gScript = nullptr;
    // Releases the 16-byte context that ScriptedEntry put in the data word. The run leaves it to
    // the caller, and by this point RTryCatch has returned, so it is released after a failed run
    // as well.
    DisposeHostHandle(reinterpret_cast<FormatHandle>(*params.dataWord));
    return outcome;
}

// Spells out a selector list that differs by phase: prepare and start give 5, 6 for options and
// 13, 14 for write.
Selectors SelectorsOf(RFormatPhase phase, std::initializer_list<RFormatStep> steps) {
    Selectors out;
    for (RFormatStep step : steps) out.push_back(FormatSelector(phase, step));
    return out;
}

// Parallel to kPhaseNames: index p must mean the same phase in both, or failures are reported
// under the wrong name.
constexpr RFormatPhase kPhases[] = {RFormatPhase::kRead, RFormatPhase::kOptions, RFormatPhase::kEstimate,
                                    RFormatPhase::kWrite};
constexpr const char* kPhaseNames[] = {"read", "options", "estimate", "write"};

// A buffer the module takes from the suite and keeps; the run must free it.
void TakeBufferAndKeepIt(FormatRecord& record) {
    FormatBufferId id = nullptr;
    // ASSERT_EQ returns from this helper only; the calling lambda carries on. The id is dropped on
    // purpose, so the module has no way left to free the buffer.
    ASSERT_EQ(record.bufferProcs->allocateProc(1000, &id), 0);
}

// Each phase, each step failing: the selectors called, the error and message
// raised, the options handle handed back, and nothing left behind.
TEST(FormatPhase, FailingStepsInEveryPhase) {
    for (int p = 0; p < 4; ++p) {
        const RFormatPhase phase = kPhases[p];
        const bool reading = phase == RFormatPhase::kRead;
        for (RFormatStep failing : {RFormatStep::kPrepare, RFormatStep::kStart, RFormatStep::kContinue,
                                    RFormatStep::kFinish}) {
            const std::string what = std::string(kPhaseNames[p]) + " failing at step " +
                                     std::to_string(static_cast<int>(failing));
            // Declared first so that it is destroyed last, after the script and after the options
            // handle has been disposed.
            BlockCountCheck blocks;
            Script script;
            FormatHandle options = nullptr;
            script.act = [&](RFormatStep step, int continues, FormatRecord& record, std::int16_t& result) {
                if (step == RFormatStep::kPrepare) {
                    TakeBufferAndKeepIt(record);
                    options = record.handleProcs->newProc(3);
                    record.revertInfo = options;
                }
                // Write phases ask for one buffer after start.
                if (!reading && step == RFormatStep::kStart) record.data = record.redLUT;
                // Withdraws the request, so the run goes on to finish after a single continue.
                if (step == RFormatStep::kContinue) record.data = nullptr;
                // The error goes only to the first continue, so a later one would show up as an
                // extra selector and not as a second failure.
                if (step == failing && (step != RFormatStep::kContinue || continues == 1)) result = kErrIO;
                // Finish fails as well, with a different number. The test still expects kErrIO, so
                // the first error must win over the one from the clean-up call.
                if (step == RFormatStep::kFinish && !reading && failing == RFormatStep::kContinue) result = 77;
            };
            CountingHooks hooks;
            const RunOutcome outcome = RunScript(phase, script, hooks);

            // Selectors up to and including the failing step. Failing at continue gives 1, 2, 3
            // for read but 13, 14, 15, 16 for write, where finish is added below; failing at start
            // stops both after two.
            Selectors expected;
            for (RFormatStep step : {RFormatStep::kPrepare, RFormatStep::kStart, RFormatStep::kContinue,
                                     RFormatStep::kFinish}) {
                expected.push_back(FormatSelector(phase, step));
                if (step == failing) break;
            }
            // The write phases finish a run whose continue failed.
            if (!reading && failing == RFormatStep::kContinue)
                expected.push_back(FormatSelector(phase, RFormatStep::kFinish));
            EXPECT_EQ(script.called, expected) << what;
            EXPECT_EQ(outcome.error, kErrIO) << what;
            // The low half, 0x189D, is 6301, the number of the alert that
            // FailureMessageShowsTheErrorNumber looks up.
            EXPECT_EQ(outcome.message, static_cast<std::int32_t>(0xFFFF189D)) << what;
            // Set at prepare, so the module's handle must come back even when prepare itself is
            // the step that fails.
            EXPECT_EQ(outcome.revertInfo, options) << what;
            // The image is described once start has succeeded and before the first continue, hence
            // the comparison with kContinue, which relies on the steps being numbered in order.
            EXPECT_EQ(hooks.described, reading && failing >= RFormatStep::kContinue ? 1 : 0) << what;
            // A write phase fills the buffer between start and continue, so it counts even if that
            // continue then fails. A read takes none here, because its continue leaves data null.
            EXPECT_EQ(hooks.buffers, !reading && failing >= RFormatStep::kContinue ? 1 : 0) << what;
            // The options belong to the caller after the run, so the test frees them before the
            // block check ends.
            DisposeHostHandle(options);
        }
    }
}

// Read runs: what the caller sees and which selectors follow.
TEST(FormatPhase, ReadRuns) {
    struct Case {
        const char* what;
        // Buffers offered: by start, then by each continue (the last null).
        bool offeredByStart;
        // With 3, continues 1 to 3 offer pixels and the fourth offers null, which makes four
        // continues but three buffers.
        int offeredByContinues;
        bool refuse;
        Selectors selectors;
        int buffersTaken;
    };
    const RFormatPhase r = RFormatPhase::kRead;
    const Case cases[] = {
        {"first continue offers nothing", false, 0, false, {1, 2, 3, 4}, 0},
        {"a buffer offered by start is not taken", true, 0, false, {1, 2, 3, 4}, 0},
        {"three buffers", false, 3, false, {1, 2, 3, 3, 3, 3, 4}, 3},
        {"the caller refuses the image", false, 2, true, {1, 2}, 0},
    };
    for (const Case& c : cases) {
        BlockCountCheck blocks;
        std::uint8_t pixels[16] = {};
        Script script;
        script.act = [&](RFormatStep step, int continues, FormatRecord& record, std::int16_t&) {
            if (step == RFormatStep::kStart) {
                record.imageMode = kFormatModeRGB;
                record.imageSize.v = 12;
                record.imageSize.h = 7;
                // A read looks at data only after a continue, and the continue below overwrites
                // this pointer, so an offer made here is lost.
                record.data = c.offeredByStart ? pixels : nullptr;
                // The module hands over its image resources in a handle of its own.
                RChannelNames names;
                names.Set(4, "Mask", 4);
                const std::vector<std::uint8_t> bytes = WriteImageResources(0x00960000, 0x012C0000, 5, 4, &names);
                // The test never disposes this handle. Releasing it is left to the run, also when
                // the caller refuses the image.
                record.imageRsrcData = record.handleProcs->newProc(static_cast<std::int32_t>(bytes.size()));
                std::memcpy(*record.imageRsrcData, bytes.data(), bytes.size());
                record.imageRsrcSize = static_cast<std::int32_t>(bytes.size());
            }
            if (step == RFormatStep::kContinue) record.data = continues <= c.offeredByContinues ? pixels : nullptr;
        };
        CountingHooks hooks;
        hooks.refuse = c.refuse;
        const RunOutcome outcome = RunScript(r, script, hooks);
        EXPECT_EQ(script.called, c.selectors) << c.what;
        EXPECT_EQ(hooks.buffers, c.buffersTaken) << c.what;
        EXPECT_EQ(hooks.described, 1) << c.what;
        EXPECT_EQ(hooks.describedRows, 12) << c.what;
        // The module never sets imageVRes itself, so this value can only have come out of the
        // resource block.
        EXPECT_EQ(hooks.vResSeen, 0x012C0000) << c.what;  // the resources override the record
        EXPECT_EQ(hooks.channelFour, "Mask") << c.what;
        // A refusal keeps the hook's own error and message; it is not turned into the format
        // failure message. No finish is sent after it either.
        EXPECT_EQ(outcome.error, c.refuse ? kErrGeneral : 0) << c.what;
        EXPECT_EQ(outcome.message, c.refuse ? 0x12345678 : 0) << c.what;
        // The script sets no options, so the placeholder from RunScript must have been replaced by
        // null, in the refused case too.
        EXPECT_EQ(outcome.revertInfo, nullptr) << c.what;
        EXPECT_EQ(pixels[0], c.buffersTaken ? 0x42 : 0) << c.what;
    }
}

// Write phases: a buffer while `data` is set, finish, and the host's
// resource block released.
TEST(FormatPhase, WriteRunsFillEveryRequestedBuffer) {
    for (RFormatPhase phase : {RFormatPhase::kOptions, RFormatPhase::kEstimate, RFormatPhase::kWrite}) {
        BlockCountCheck blocks;
        std::uint8_t pixels[8] = {};
        Script script;
        FormatHandle resources = nullptr;
        std::int32_t resourcesSize = 0;
        script.act = [&](RFormatStep step, int continues, FormatRecord& record, std::int16_t&) {
            if (step == RFormatStep::kStart) {
                record.data = pixels;
                resources = record.imageRsrcData;
                // The size has to be read now, because the run releases the handle before the test
                // can look at it.
                resourcesSize = record.handleProcs->getSizeProc(resources);
            }
            // Start asks for the first buffer and continue 1 for the second; continue 2 clears
            // data. That gives two buffers and two continues before finish.
            if (step == RFormatStep::kContinue) record.data = continues < 2 ? pixels : nullptr;
        };
        CountingHooks hooks;
        FormatHandle options = NewHostHandle(1);
        RFormatRunParams params;
        params.options = options;
        params.image.channels = 1;
        const RunOutcome outcome = RunScript(phase, script, hooks, params);
        EXPECT_EQ(outcome.error, 0);
        EXPECT_EQ(script.called, SelectorsOf(phase, {RFormatStep::kPrepare, RFormatStep::kStart, RFormatStep::kContinue,
                                                     RFormatStep::kContinue, RFormatStep::kFinish}));
        EXPECT_EQ(hooks.buffers, 2);
        EXPECT_EQ(pixels[3], 0x42);
        EXPECT_EQ(hooks.described, 0);
        EXPECT_EQ(resourcesSize, 28);
        // Only the handle's value is looked up here; the block behind it is gone.
        EXPECT_FALSE(IsHostHandle(resources));
        // The module never touched revertInfo, so the handle passed in as params.options comes
        // back unchanged and still belongs to the test.
        EXPECT_EQ(outcome.revertInfo, options);
        DisposeHostHandle(options);
    }
}

// A progress routine whose thread is killed unwinds through the module: the
// run cleans up, raises the same failure, and sends no further selector.
std::int32_t gProgressCalls = 0;
// The first call returns normally and the second raises, so the module is known to have got past
// one working callback.
void KilledProgress(std::int32_t, std::int32_t) {
    if (++gProgressCalls == 2) RaiseError(kErrThreadKilled, 0x00420001);
}

TEST(FormatPhase, AFailureFromACallbackUnwindsThroughTheModule) {
    for (int p = 0; p < 4; ++p) {
        const RFormatPhase phase = kPhases[p];
        BlockCountCheck blocks;
        // The counter is global, so without this reset the second phase would never reach exactly
        // 2.
        gProgressCalls = 0;
        Script script;
        bool resumed = false;
        FormatHandle options = nullptr;
        script.act = [&](RFormatStep step, int, FormatRecord& record, std::int16_t&) {
            if (step == RFormatStep::kStart) {
                options = record.handleProcs->newProc(2);
                record.revertInfo = options;
                // Needed by the write phases, which continue only when start asks for a buffer. A
                // read continues regardless.
                record.data = record.greenLUT;
            }
            if (step == RFormatStep::kContinue) {
                TakeBufferAndKeepIt(record);
                record.progressProc(1, 4);
                record.progressProc(2, 4);
                // Reached only if the raising callback returned to the module, which must not
                // happen.
                resumed = true;
            }
        };
        CountingHooks hooks;
        RFormatRunParams params;
        params.progressProc = KilledProgress;
        const RunOutcome outcome = RunScript(phase, script, hooks, params);
        EXPECT_EQ(outcome.error, kErrThreadKilled) << kPhaseNames[p];
        EXPECT_EQ(outcome.message, 0x00420001) << kPhaseNames[p];
        EXPECT_FALSE(resumed) << kPhaseNames[p];
        // No finish follows, even in the write phases. That differs from a continue that returns
        // an error, which those phases do finish.
        EXPECT_EQ(script.called, SelectorsOf(phase, {RFormatStep::kPrepare, RFormatStep::kStart, RFormatStep::kContinue}))
            << kPhaseNames[p];
        EXPECT_EQ(outcome.revertInfo, options) << kPhaseNames[p];
        DisposeHostHandle(options);
    }
}

// The record a module finds at prepare.
TEST(FormatPhase, ReadRecordAsTheModuleFindsIt) {
    Script script;
    CountingHooks hooks;
    RFormatRunParams params;
    int file = 0;
    params.file = &file;
    params.maxData = 1 << 20;
    params.path = "C:\\images\\photo.tif";
    // A non-zero word keeps ScriptedEntry from storing a handle, and shows that the module gets
    // the caller's word with its contents intact.
    static std::intptr_t dataWord = 0x5EED;
    params.dataWord = &dataWord;
    RunScript(RFormatPhase::kRead, script, hooks, params);
    // This copy outlives the run, so its pointers are compared but never followed.
    const FormatRecord& r = script.prepared;
    EXPECT_EQ(script.dataWordSeen, 0x5EED);
    EXPECT_NE(r.serialNumber, nullptr);
    EXPECT_NE(r.abortProc, nullptr);
    EXPECT_NE(r.progressProc, nullptr);
    EXPECT_EQ(r.maxData, 1 << 20);
    EXPECT_EQ(r.dataFork, &file);
    EXPECT_NE(r.fileSpec, nullptr);
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(r.planes, 3);
    EXPECT_EQ(r.imageHRes, 0x00480000);
    EXPECT_EQ(r.imageVRes, 0x00480000);
    EXPECT_EQ(r.hostModes, 0x001F);
    EXPECT_EQ(r.hostSig, 0x56585245u);
    EXPECT_NE(r.hostProc, nullptr);
    EXPECT_EQ(r.revertInfo, nullptr);
    EXPECT_EQ(r.imageRsrcData, nullptr);
    EXPECT_EQ(script.buffersSeen.version, 2);
    EXPECT_EQ(script.handlesSeen.version, 1);
    // The record's own handle callbacks must be the very functions the suite offers.
    EXPECT_EQ(r.hostNewHdl, script.handlesSeen.newProc);
    EXPECT_EQ(r.hostDisposeHdl, script.handlesSeen.disposeProc);
    EXPECT_EQ(r.resourceProcs, nullptr);
    EXPECT_EQ(r.processEvent, nullptr);
    EXPECT_EQ(r.displayPixels, nullptr);
    ASSERT_NE(r.platformData, nullptr);
    // Planes start out mapped to themselves.
    for (std::int16_t i = 0; i < 16; ++i) EXPECT_EQ(r.planeMap[i], i);
    for (std::uint8_t byte : r.reserved) ASSERT_EQ(byte, 0);
    for (std::uint8_t byte : r.redLUT) ASSERT_EQ(byte, 0);
}

// What a write phase takes from the caller's image, and what options leaves out.
TEST(FormatPhase, WriteRecordCarriesTheImage) {
    struct Case {
        const char* what;
        RFormatPhase phase;
        std::int16_t mode;
        std::int32_t hRes;
        // A resolution of 0 is replaced by 0x00480000, the same value a read starts with; other
        // values pass through unchanged.
        std::int32_t hResSeen;
        // The colour tables are filled in the image for each case, but expected in the record only
        // for indexed mode. In the others they must stay zero.
        bool tables;
        bool file;
    };
    const Case cases[] = {
        {"write, indexed", RFormatPhase::kWrite, kFormatModeIndexed, 0x00960000, 0x00960000, true, true},
        {"estimate, RGB, resolution 0", RFormatPhase::kEstimate, kFormatModeRGB, 0, 0x00480000, false, true},
        {"options", RFormatPhase::kOptions, kFormatModeGrayscale, 0x00010000, 0x00010000, false, false},
    };
    for (const Case& c : cases) {
        Script script;
        CountingHooks hooks;
        RFormatRunParams params;
        int file = 0;
        params.file = &file;
        RFormatImage& image = params.image;
        image.mode = c.mode;
        image.rows = 300;
        image.columns = 200;
        image.depth = 8;
        image.planes = 1;
        image.channels = 1;
        image.hRes = c.hRes;
        image.vRes = 0;
        image.redLUT[5] = 0xA5;
        // Index 255 is the last entry, so a copy that stops short is noticed.
        image.blueLUT[255] = 0x5A;
        RunScript(c.phase, script, hooks, params);
        const FormatRecord& r = script.prepared;
        EXPECT_EQ(r.imageMode, c.mode) << c.what;
        EXPECT_EQ(r.imageSize.v, 300) << c.what;
        EXPECT_EQ(r.imageSize.h, 200) << c.what;
        EXPECT_EQ(r.depth, 8) << c.what;
        EXPECT_EQ(r.planes, 1) << c.what;
        EXPECT_EQ(r.imageHRes, c.hResSeen) << c.what;
        EXPECT_EQ(r.imageVRes, 0x00480000) << c.what;
        EXPECT_EQ(r.redLUT[5], c.tables ? 0xA5 : 0) << c.what;
        EXPECT_EQ(r.blueLUT[255], c.tables ? 0x5A : 0) << c.what;
        EXPECT_EQ(r.dataFork, c.file ? &file : nullptr) << c.what;
        EXPECT_EQ(r.fileSpec != nullptr, c.file) << c.what;
        EXPECT_EQ(r.imageRsrcSize, 28) << c.what;
        // A read offers 0x001F here, while the write phases offer nothing.
        EXPECT_EQ(r.hostModes, 0) << c.what;
        EXPECT_EQ(r.planeMap[15], 15) << c.what;
    }
}

// The module finds the file's name in the file block, never a cut one; the
// window word holds the active window.
TEST(FormatPhase, FileBlockAndWindowWord) {
    struct Case {
        std::size_t length;
        std::int16_t error;
    };
    // The name is stored after a length byte, so 255 is the longest that fits. A length of 256
    // must fail before prepare is sent, and an empty name is accepted.
    for (const Case& c : {Case{0, 0}, Case{255, 0}, Case{256, kErrTooLong}}) {
        BlockCountCheck blocks;
        const std::string path(c.length, 'p');
        Script script;
        FormatFileSpec seen;
        // Starts as a value no test expects, so the comparison below fails if the script never
        // stored the window word.
        HWND window = reinterpret_cast<HWND>(1);
        script.act = [&](RFormatStep step, int, FormatRecord& record, std::int16_t&) {
            if (step != RFormatStep::kPrepare) return;
            // Copied while the module is being called, since the block need not outlive the run.
            seen = *record.fileSpec;
            window = *static_cast<HWND*>(record.platformData);
        };
        CountingHooks hooks;
        RFormatRunParams params;
        params.path = path.c_str();
        const RunOutcome outcome = RunScript(RFormatPhase::kRead, script, hooks, params);
        EXPECT_EQ(outcome.error, c.error) << c.length;
        if (c.error) {
            EXPECT_TRUE(script.called.empty()) << c.length;
            continue;
        }
        EXPECT_EQ(seen.zero0, 0);
        EXPECT_EQ(seen.zero4, 0);
        EXPECT_EQ(seen.path[0], c.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen.path + 1), c.length), path);
        EXPECT_EQ(window, GetActiveWindow());
    }
}

TEST(FormatPhase, SelectorsTravelInA32BitSlot) {
    // Only the low 16 bits count, read as signed: 0x00010003 gives 3, and -1 stays -1.
    EXPECT_EQ(FormatSelectorOf(0x00010003), 3);
    EXPECT_EQ(FormatSelectorOf(-1), -1);
    EXPECT_EQ(FormatSelector(RFormatPhase::kWrite, RFormatStep::kFinish), 16);
    EXPECT_EQ(FormatSelector(RFormatPhase::kOptions, RFormatStep::kPrepare), 5);
}

TEST(FormatPhase, MissingEntryIsRefused) {
    CountingHooks hooks;
    RFormatRunParams params;
    std::intptr_t dataWord = 0;
    params.dataWord = &dataWord;
    FormatHandle options = nullptr;
    // Calls RunFormatPhase directly, because RunScript would fill in an entry.
    EXPECT_EQ(RTryCatch([&] { RunFormatPhase(RFormatPhase::kRead, params, hooks, options); }), kErrNilPointer);
}

// A failed selector's message shows alert 6301 with the error number.
TEST(FormatPhase, FailureMessageShowsTheErrorNumber) {
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    // FetchResource takes no file argument, so the file has to be made current before anything is
    // looked up.
    gCurrentResourceFile = file;
    ResetErrorAlertMemory();
    ShowErrorAlert(kErrIO, kFormatFailureMessage);
    const seam::RShownAlert alert = seam::DefaultLastShownAlert();
    std::unique_ptr<RResourceHandle> alertResource = FetchResource(FourCharCode("ALRT"), kFormatFailureAlert);
    std::unique_ptr<RResourceHandle> items = FetchResource(FourCharCode("DITL"), kFormatFailureAlert);
    CloseResourceFile(file);
    ResetErrorAlertMemory();
    EXPECT_EQ(alert.alertId, 6301);
    EXPECT_STREQ(alert.texts[0], "-36");
    EXPECT_NE(alertResource, nullptr);
    ASSERT_NE(items, nullptr);
    const std::string text(reinterpret_cast<const char*>(items->Data()), items->Size());
    // The alert's text must contain the ^0 placeholder, or the number in texts[0] would have
    // nowhere to appear.
    EXPECT_NE(text.find("^0"), std::string::npos);
}

}  // namespace
