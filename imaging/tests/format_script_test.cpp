// The format drivers against a module written as a script in the test (no
// library): when the save asks for options, how a failing write ends, and
// the requests the host refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/four_char_code.h"
#include "core/file_stream.h"
#include "imaging/drivers/format_drivers.h"
#include "imaging/format_phase.h"
#include "imaging/host_suites.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/plugins/plugin_record.h"
#include "imaging/tests/tiles_test_support.h"

namespace {

// What the scripted module does and saw.
struct RWriteScript {
    std::vector<std::int16_t> selectors;
    // Selectors start at 1, so the default 0 matches none and the script succeeds throughout.
    std::int16_t failAt = 0;        // the selector that answers `failResult`
    std::int16_t failResult = 0;
    // Ordered top, left, bottom, right with exclusive ends: one row of two columns, which is the
    // whole test image.
    FormatRect request{0, 0, 1, 2};  // what write start asks for
    // Inclusive, and loPlane is 0, so 2 means three planes.
    std::int16_t hiPlane = 2;
    std::int16_t colBytes = 3;
    // Two pixels of three bytes each. It is also the size of a lent buffer and the number of bytes
    // copied at continue.
    std::int32_t rowBytes = 6;
    bool lent = false;               // the buffer comes from the host's suite
    std::uint8_t own[64] = {};
    FormatBufferId lentId = nullptr;
    std::vector<std::uint8_t> written;
};
RWriteScript* gWriteScript = nullptr;

// Shows which requests lead to which calls. A failing selector still runs its case below, so a
// failing write continue has taken its bytes and cleared data before the host sees the error.
void WriteScriptEntry(std::int32_t selector, void* parameters, std::intptr_t*, std::int16_t* result) {
    auto& record = *static_cast<FormatRecord*>(parameters);
    RWriteScript& script = *gWriteScript;
    script.selectors.push_back(static_cast<std::int16_t>(selector));
    *result = selector == script.failAt ? script.failResult : 0;
    switch (selector) {
        case 6:  // options start: the module keeps its options
            // Gives the plug-in something to remember as its options. A handle that is already
            // there is kept.
            if (!record.revertInfo) record.revertInfo = NewHostHandle(4);
            record.data = nullptr;
            break;
        case 14:  // write start: one request
            record.theRect = script.request;
            record.loPlane = 0;
            record.hiPlane = script.hiPlane;
            record.colBytes = script.colBytes;
            record.rowBytes = script.rowBytes;
            record.planeBytes = 1;
            if (script.lent) {
                // Allocated through the host's suite at exactly rowBytes, so the host can tell how
                // large the buffer is and check the request against it.
                record.bufferProcs->allocateProc(script.rowBytes, &script.lentId);
                record.data = record.bufferProcs->lockProc(script.lentId, 0);
            } else {
                record.data = script.own;
            }
            // Reached without options when the options phase was skipped, as it is for the maker's
            // own modules.
            if (!record.revertInfo) record.revertInfo = NewHostHandle(4);
            break;
        case 15:  // write continue: takes the bytes, asks for nothing more
            // The bytes must be copied before freeProc, because data may point into the lent
            // buffer.
            script.written.assign(static_cast<std::uint8_t*>(record.data),
                                  static_cast<std::uint8_t*>(record.data) + script.rowBytes);
            if (script.lentId) record.bufferProcs->freeProc(script.lentId);
            script.lentId = nullptr;
            record.data = nullptr;
            break;
        default:
            record.data = nullptr;
            break;
    }
}

// A module's information block: reads and writes, RGB and 16 channels.
std::vector<std::uint8_t> WriterPimi() {
    std::vector<std::uint8_t> bytes(2 + 70 + 4, 0);
    bytes[0] = 2;
    bytes[18] = 1;  // one extension
    bytes[20] = 1;
    bytes[22] = 1;
    // The entries are two bytes apart and only the low byte is set: mode 3 lands on 26 + 6 = 32
    // and gets 16, the others get 1.
    for (int mode = 0; mode < 4; ++mode) bytes[26 + 2 * mode] = mode == 3 ? 16 : 1;
    std::memcpy(bytes.data() + 70, "SCR ", 4);
    return bytes;
}

class FormatScriptTest : public ::testing::Test {
protected:
    FormatScriptTest() { gWriteScript = &script_; }
    ~FormatScriptTest() override { gWriteScript = nullptr; }

    // The flag own marks a module of the maker's, which a save does not ask for options.
    std::unique_ptr<PlugInRecord> MakePlugIn(bool own) {
        const auto pimi = WriterPimi();
        return std::make_unique<PlugInRecord>(RString255("/scripted.8BI"), RString31("Scripted"),
                                              RFourCharCode(kFormatModuleKind), 1, pimi.data(),
                                              static_cast<std::int32_t>(pimi.size()), own);
    }
    // A 2 × 1 RGB image of pixels (1, 2, 3), (4, 5, 6).
    void MakeImage() {
        image_.Init(&cache_, 2, 1, RColorRGB16{0xFFFF, 0xFFFF, 0xFFFF}, 32, 1);
        const std::uint8_t pixels[2][4] = {{3, 2, 1, 0}, {6, 5, 4, 0}};  // blue, green, red, padding
        for (int x = 0; x < 2; ++x) {
            image_.MoveToForWrite(x, 0);
            image_.SetPixel(pixels[x]);
        }
    }
    // Goes through the whole save: options if needed, then estimate, then write. Returns 0 or the
    // raised error. Repeated calls write to the same path.
    std::int16_t Save(PlugInRecord* plugIn, std::int32_t* message = nullptr) {
        std::unique_ptr<RFile> file(seam::NewPlatformFileSpec());
        file->SetPath(RString255((std::string(folder_.Text().CStr()) + "/out.scr").c_str()), false);
        return RTryCatch([&] { SaveWithFormatPlugIn(plugIn, image_, *file, nullptr, WriteScriptEntry); }, message);
    }
    // Runs the write phase alone, so only selectors 13 to 16 can appear. The stream is opened
    // inside the guarded block, so a failure to open it is returned as an error too.
    std::int16_t Write(PlugInRecord& plugIn, std::int16_t* result, std::int32_t* message) {
        const std::string path = std::string(folder_.Text().CStr()) + "/direct.scr";
        return RTryCatch(
            [&] {
                RFileStream stream(path.c_str(), RStream::kModeRead | RStream::kModeWrite, 4096);
                RunFormatWrite(plugIn, image_, RFormatWritePhase::kWrite, result, &stream, nullptr, nullptr, 0,
                               WriteScriptEntry);
            },
            message);
    }

    RTestPlatform platform_;
    RScratchFolder folder_;
    // The order of these members matters: the cache is built from the folder's path, and the image
    // uses the cache, so it has to be destroyed first.
    TTileCache cache_{nullptr, folder_.Text(), 4, 16, 4096};
    TTiledPixelMap image_;
    RWriteScript script_;
};

TEST_F(FormatScriptTest, OptionsAreAskedOnceAndNeverOfTheMakersOwnModules) {
    MakeImage();
    auto plugIn = MakePlugIn(false);
    ASSERT_EQ(Save(plugIn.get()), 0);
    // Continue only while the module asks for a buffer.
    EXPECT_EQ(script_.selectors, (std::vector<std::int16_t>{5, 6, 8, 9, 10, 12, 13, 14, 15, 16}));
    EXPECT_TRUE(plugIn->HasOptions());
    // The image stores blue, green, red and a padding byte; the module gets red, green, blue
    // without padding.
    EXPECT_EQ(script_.written, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    script_.selectors.clear();
    ASSERT_EQ(Save(plugIn.get()), 0);
    // The options kept from the first save make the second one start at estimate.
    EXPECT_EQ(script_.selectors.front(), 9);

    auto own = MakePlugIn(true);
    script_.selectors.clear();
    ASSERT_EQ(Save(own.get()), 0);
    EXPECT_EQ(script_.selectors.front(), 9);
    // Write start made an options handle, yet the save must not leave it with the plug-in. Options
    // come only from the explicit request below.
    EXPECT_FALSE(own->HasOptions());
    EXPECT_EQ(RTryCatch([&] { AskFormatPlugInOptions(*own, image_, WriteScriptEntry); }), 0);
    EXPECT_TRUE(own->HasOptions());
}

TEST_F(FormatScriptTest, AFailingContinueIsFinishedAndRaisedWithTheFormatMessage) {
    MakeImage();
    auto plugIn = MakePlugIn(true);
    struct Case {
        std::int16_t result;
        // After -36 the plug-in must be left without options, while after 1 it keeps the handle
        // that write start made.
        bool keepsOptions;
    };
    for (const Case& c : {Case{-36, false}, Case{1, true}}) {
        script_.selectors.clear();
        script_.failAt = 15;
        script_.failResult = c.result;
        // Both cases start without options, so whatever is found afterwards comes from this run.
        plugIn->SetOptions(nullptr);
        std::int16_t result = 0;
        std::int32_t message = 0;
        EXPECT_EQ(Write(*plugIn, &result, &message), c.result);
        EXPECT_EQ(message, kFormatFailureMessage);
        // Finish is still sent after the failing continue, and the error returned is the one from
        // continue.
        EXPECT_EQ(script_.selectors, (std::vector<std::int16_t>{13, 14, 15, 16}));
        EXPECT_EQ(plugIn->HasOptions(), c.keepsOptions) << c.result;
    }
}

TEST_F(FormatScriptTest, RequestsTheHostCannotServeAreRefused) {
    MakeImage();
    auto plugIn = MakePlugIn(true);
    struct Case {
        const char* what;
        FormatRect rect;
        std::int16_t hiPlane, colBytes;
        std::int32_t rowBytes;
        bool lent;
        std::int16_t error;
    };
    // The lent buffer has 6 bytes. With a column step of 4 the second pixel's last plane sits at
    // offset 4 + 2 = 6, one past the end; with a step of 3 it sits at 5 and fits. In the clipped
    // case only the pixel at row 0, column 0 remains.
    const Case cases[] = {
        {"planes past the image's", {0, 0, 1, 2}, 3, 3, 6, false, -1},
        {"no column step", {0, 0, 1, 2}, 2, 0, 6, false, -1},
        {"a lent buffer too small for the row", {0, 0, 1, 2}, 2, 4, 6, true, -1},
        {"a lent buffer that fits", {0, 0, 1, 2}, 2, 3, 6, true, 0},
        {"clipped to the image", {-5, -5, 10, 1}, 2, 3, 6, false, 0},
        {"empty after clipping", {5, 5, 9, 9}, 2, 3, 6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, so gWriteScript still points at it while selectors, buffers and
        // results start afresh.
        script_ = RWriteScript{};
        script_.request = c.rect;
        script_.hiPlane = c.hiPlane;
        script_.colBytes = c.colBytes;
        script_.rowBytes = c.rowBytes;
        script_.lent = c.lent;
        std::int32_t message = 0;
        // The script answers 0 to each selector here, so an error can only come from the host's
        // own checks.
        EXPECT_EQ(Write(*plugIn, nullptr, &message), c.error);
        if (c.error) {
            EXPECT_EQ(message, kFormatFailureMessage);
        }
    }
}

}  // namespace
