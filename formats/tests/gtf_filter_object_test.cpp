// The filter object, the status check and the status callback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure_frames.h"
#include "formats/filters/filter_registry.h"
#include "formats/filters/graphic_filter.h"
#include "formats/filters/gtf_export.h"
#include "formats/seams.h"
#include "formats/tests/gtf_support.h"

namespace gtffilterobject {

using gtftest::Identifier;
using gtftest::TypeOf;

// Drives a test filter library through the filter object and checks what each outcome leaves
// behind, then checks the two translations between failures and 16-bit filter statuses. Guard runs
// a body under RGuarded and copies the failure frame into an Outcome. The flag in it is needed
// because a cancel carries error 0, so the error alone can't tell it from success. Library state
// is read through a HeldLibrary that outlives the filter object, and the callback test swaps the
// global gFileProgressTask, which has to be null again at its end.
struct Outcome {
    std::int16_t error = 0;
    std::int32_t message = 0;
    bool failed = false;
};

template <class Body>
Outcome Guard(Body&& body) {
    Outcome outcome;
    RGuarded(std::forward<Body>(body), [&](RFailureFrame& frame) {
        outcome.failed = true;
        outcome.error = frame.error;
        outcome.message = frame.message;
    });
    return outcome;
}

class FilterObjectTest : public gtftest::FilterFolderTest {};

TEST_F(FilterObjectTest, OpenCreatesTheInstanceOfTheFormatsOwnIdentifier) {
    const std::string path = Install("gtf_test_filter.flt");
    const std::unique_ptr<RFilterRegistry> registry = NewFilterRegistry();
    const RFilterFormat* format = registry->FindExportFormat(TypeOf(".gtp"));
    ASSERT_NE(format, nullptr);
    // Declared outside the exporter's block, so the library's counters can still be read once the
    // exporter is destroyed.
    gtftest::HeldLibrary held(path);
    {
        RGTFExporter exporter(format->type, format->libraryPath, format->identifier);
        // The mode is already set by the constructor, before Open loads anything.
        EXPECT_EQ(exporter.ModeFlags(), kGTFModeTokens | kGTFModeExport);
        exporter.Open();
        EXPECT_EQ(Identifier(held.State()->lastOpened), "kestrin-test-gtp");
        EXPECT_EQ(held.State()->live, 1);
        // Its answer (9) is ignored.
        exporter.ApplyDefaultPrefs();
        EXPECT_EQ(held.State()->setPrefs, 1);
    }
    // The exporter's destructor has run by now and must have deleted the instance that Open made.
    EXPECT_EQ(held.State()->live, 0);
}

TEST_F(FilterObjectTest, FailuresOfOpenLeaveNoInstanceAndNoLibrary) {
    const std::string good = Install("gtf_test_filter.flt");
    const std::string noNew = Install("gtf_bad_list.flt");
    const std::string noInfo = Install("gtf_no_info.flt");
    const std::uint8_t id[kGTFIdentifierSize] = {'k', 'e', 's', 't', 'r', 'i', 'n', '-',
                                                 't', 'e', 's', 't', '-', 'g', 't', 'x'};
    struct Row {
        const char* what;
        std::string path;
        std::int16_t newStatus;
        std::int16_t error;
        bool cancel;
    };
    const Row rows[] = {
        {"a library that no longer loads", folder_ + "/gone.flt", 0, kErrNoMemory, false},
        {"no FLTNew", noNew, 0, kErrNilPointer, false},
        {"no FLTGetInfo", noInfo, 0, kErrNilPointer, false},
        {"FLTNew answers 1", good, 1, 0, true},
        {"FLTNew answers 29770", good, 29770, 0, true},
        {"FLTNew answers 7", good, 7, kErrFilterFailed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Taken in each row, even where another library is opened, because newStatus and live
        // belong to the good library.
        gtftest::HeldLibrary held(good);
        held.State()->newStatus = row.newStatus;
        // Lives outside the block below so that the filter is already destroyed when the library's
        // state is checked.
        Outcome outcome;
        {
            RGraphicFilter filter(TypeOf(".gtx"), RString255(row.path.c_str()), id);
            outcome = Guard([&] { filter.Open(); });
        }
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(IsCancel(outcome.error, outcome.message), row.cancel);
        // A cancel is recognised through its message, so the message has to be 0 just for the
        // other failures.
        if (!row.cancel) {
            EXPECT_EQ(outcome.message, 0);
        }
        EXPECT_EQ(held.State()->live, 0);
        // The good library is still loaded through held here, so its own check waits until the
        // loop has dropped the last hold.
        if (row.path != good) {
            EXPECT_FALSE(gtftest::IsLoaded(row.path));
        }
    }
    EXPECT_FALSE(gtftest::IsLoaded(good));
}

// Statuses 1 and 29770 both mean cancel, 0 passes, and other values, negative ones down to -32768
// included, become the one error -30002.
TEST(FilterStatus, CheckFilterStatusTurnsStatusesIntoFailures) {
    const struct {
        std::int16_t status;
        bool failed;
        std::int16_t error;
        bool cancel;
    } rows[] = {{0, false, 0, false}, {1, true, 0, true},    {29770, true, 0, true},
                {7, true, -30002, false}, {-1, true, -30002, false}, {-32768, true, -30002, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        const Outcome outcome = Guard([&] { CheckFilterStatus(row.status); });
        EXPECT_EQ(outcome.failed, row.failed);
        EXPECT_EQ(outcome.error, row.error);
        EXPECT_EQ(IsCancel(outcome.error, outcome.message), row.cancel);
        if (row.failed && !row.cancel) {
            EXPECT_EQ(outcome.message, 0);
        }
    }
}

// A progress that fails at SetProgress with the given code (0: the cancel).
class FailingProgress final : public TFileProgress {
public:
    // With error 0 and cancel false it never fails and just records, which is how quiet is used
    // below.
    explicit FailingProgress(std::int16_t error, bool cancel) : error_(error), cancel_(cancel) {}
    void SetProgress(std::int32_t current, std::int32_t total) override {
        // Stored before anything is raised, so the values are kept even when the call fails.
        current_ = current, total_ = total;
        if (cancel_) RaiseCancel();
        if (error_ != 0) RaiseError(error_, 0);
    }
    void Advance(std::int32_t) override {}
    void SetMessage(const RString& text) override { message_ = text.CStr(); }
    void End() override {}
    std::int32_t current_ = 0, total_ = 0;
    std::string message_;

private:
    std::int16_t error_;
    bool cancel_;
};

TEST(FilterStatus, TheCallbackReportsIntoTheFileProgress) {
    std::int16_t value = 1234;
    char text[] = "Reading the picture";
    // Without a progress every selector answers 0.
    ASSERT_EQ(gFileProgressTask, nullptr);
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusProgress, &value, nullptr), 0);

    FailingProgress quiet(0, false);
    gFileProgressTask = &quiet;
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusMessage, text, nullptr), 0);
    EXPECT_EQ(quiet.message_, "Reading the picture");
    // Skips the 8 characters of "Reading ", so the text must start exactly at the pointer given.
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusMessage2, text + 8, nullptr), 0);
    EXPECT_EQ(quiet.message_, "the picture");
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusProgress, &value, nullptr), 0);
    EXPECT_EQ(quiet.current_, 1234);
    // The filter passes just a current value; the total is fixed at 32767, the largest 16-bit
    // signed number.
    EXPECT_EQ(quiet.total_, 32767);
    for (std::int16_t other : {0, 7, 9, 12, 44, 45, -3}) EXPECT_EQ(FilterStatusCallback(0, other, text, nullptr), 0);

    FailingProgress cancelling(0, true);
    gFileProgressTask = &cancelling;
    // The failure comes back as an answer instead of passing through the filter, and 29770 is also
    // a status that CheckFilterStatus turns back into a cancel.
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusProgress, &value, nullptr), 29770);
    FailingProgress failing(kErrNoMemory, false);
    gFileProgressTask = &failing;
    EXPECT_EQ(FilterStatusCallback(0, kGTFStatusProgress, &value, nullptr), kErrNoMemory);
    // The progresses are locals, so the global must not keep pointing at one after the test.
    gFileProgressTask = nullptr;
}

}  // namespace gtffilterobject
