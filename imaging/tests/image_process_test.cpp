// Cooperative processes on real cooperative threads with the stand-in's tick
// clock: starting, the slot, the callbacks each process sees, the wake-up and
// a kill that unwinds through the yielding progress routine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/threads.h"
#include "framework/handlers/commands.h"
#include "imaging/process/image_process.h"
#include "imaging/tests/process_test_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Counts the menu-setup events waiting in the application's queue, which is how a finished process
// wakes it. The queue is indexed from 1, and the command number is tested first because the cast
// to REvent relies on it.
std::int32_t QueuedWakeUps(RApplication& application) {
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= application.QueuedCount(); ++i) {
        const RCommandBase* command = application.QueuedAt(i);
        if (command->Number() != kEventCommand) continue;
        const auto* event = static_cast<const REvent*>(command);
        if (event->kind == REventKind::kMenuSetup) {
            ++count;
            EXPECT_EQ(event->Priority(), 95);
        }
    }
    return count;
}

// A job: reports steps of progress into its document's view, polls for an
// abort, and records what it saw.
struct RJob {
    RJobDocument* document = nullptr;
    int steps = 3;
    // The defaults from here on are mostly values a threaded run has to change: no job is given
    // -1, since even an inline run gets 0, and slotAfterEnd starts true so that a job cut short
    // cannot pass.
    std::int32_t threadId = -1;
    bool hadSlot = false;
    bool slotAfterEnd = true;
    int aborts = 0;
    std::int16_t failure = 0;
    bool ended = false;
};

void JobEntry(std::int32_t threadId, void* data) {
    auto& job = *static_cast<RJob*>(data);
    job.threadId = threadId;
    job.hadSlot = GetProcessSlot() != nullptr;
    // Whatever is raised in here skips the remaining steps and is kept as a code, so
    // EndImageProcess below is still reached.
    job.failure = RTryCatch([&] {
        SetProcessProgressView(job.document);
        for (int step = 1; step <= job.steps; ++step) {
            ProgressProcYielding(step, job.steps);
            // An abort is counted but does not stop the loop, which lets a test see whether one
            // request is answered more than once.
            if (AbortProcYielding()) ++job.aborts;
            WinTestSetTickCount(GetTickCount() + 16 * 16);  // every step takes a slice
        }
    });
    EndImageProcess();
    job.slotAfterEnd = GetProcessSlot() != nullptr;
    // A callback after the end finds no slot rather than a freed one.
    ProgressProc(1, 1);
    // Set last, because the waiting test may return and destroy the job object once it sees this.
    job.ended = true;
}

// Gives each test a clock set by hand and a running thread manager. The progress bed is a member,
// so it is built before SetUp and destroyed after TearDown: the thread manager is deleted while
// the application and its views still exist.
class ImageProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinTestSetTickCount(1000 * 16);
        StartThreadManager();
    }
    void TearDown() override {
        DeleteThreadManager();
        WinTestReleaseTickCount();
    }
    // The threads are cooperative, so the jobs advance only when the application thread yields,
    // and the clock is moved by hand on each turn. The limit of 10000 turns turns a job that keeps
    // yielding without ending into a test failure.
    static void RunUntilEnded(const std::vector<RJob*>& jobs) {
        for (int turn = 0; turn < 10000; ++turn) {
            bool all = true;
            for (const RJob* job : jobs) all = all && job->ended;
            if (all) return;
            gThreadManager->ApplicationThread()->YieldNow();
            WinTestSetTickCount(GetTickCount() + 16 * 16);
        }
        ADD_FAILURE() << "the jobs did not end";
    }

    RProgressBed bed_;
};

TEST_F(ImageProcessTest, TwoJobsReportIntoTheirOwnViews) {
    RJobDocument first;
    RJobDocument second;
    TProgressView* firstView = bed_.AddProgressView(&first, 0, 104);
    TProgressView* secondView = bed_.AddProgressView(&second, 40, 104);
    RJob a{&first, 4};
    RJob b{&second, 7};
    const std::int32_t idA = StartImageProcess("job a", nullptr, kImageProcessStack, JobEntry, &a, nullptr, 1);
    const std::int32_t idB = StartImageProcess("job b", nullptr, kImageProcessStack, JobEntry, &b, nullptr, 1);
    EXPECT_GE(idA, 2);
    EXPECT_NE(idA, idB);
    RWorkerThread* thread = gThreadManager->FindThread(idA);
    ASSERT_NE(thread, nullptr);
    EXPECT_GE(thread->StackSize(), kMinimumThreadStack);
    EXPECT_NE(thread->UserData(), nullptr);
    // The application thread has no slot and sees no view.
    EXPECT_EQ(GetProcessSlot(), nullptr);
    SetProcessProgressView(&first);
    EXPECT_EQ(GetProcessProgressView(), nullptr);
    RunUntilEnded({&a, &b});
    EXPECT_EQ(a.threadId, idA);
    EXPECT_TRUE(a.hadSlot);
    EXPECT_FALSE(a.slotAfterEnd);
    EXPECT_EQ(a.failure, 0);
    EXPECT_EQ(firstView->Done(), 4);
    EXPECT_EQ(firstView->Total(), 4);
    EXPECT_EQ(secondView->Done(), 7);
    EXPECT_EQ(secondView->Total(), 7);
    // Two ends, one wake-up.
    EXPECT_EQ(QueuedWakeUps(bed_.application), 1);
}

TEST_F(ImageProcessTest, AnAbortRequestIsAnsweredOnce) {
    RJobDocument document;
    bed_.AddProgressView(&document, 0, 104);
    document.abortRequested = true;
    RJob job{&document, 5};
    StartImageProcess("abort", nullptr, kImageProcessStack, JobEntry, &job, nullptr, 1);
    RunUntilEnded({&job});
    // Five steps poll five times; one poll takes the request and clears it, so the other four
    // answer no.
    EXPECT_EQ(job.aborts, 1);
    EXPECT_FALSE(document.abortRequested);
}

// Killed while it reports: 1638 reaches the job's frame through the
// yielding progress routine, and the job still ends.
struct RKilledJob {
    RJobDocument* document = nullptr;
    int reports = 0;
    std::int16_t failure = 0;
    bool ended = false;
};

void KilledJobEntry(std::int32_t, void* data) {
    auto& job = *static_cast<RKilledJob*>(data);
    job.failure = RTryCatch([&] {
        SetProcessProgressView(job.document);
        // The loop has no exit of its own: it ends only when the kill raises inside
        // ProgressProcYielding, where the thread gives up its turn.
        for (;;) {
            ++job.reports;
            WinTestSetTickCount(GetTickCount() + 16 * 16);
            ProgressProcYielding(job.reports, 1000);
        }
    });
    EndImageProcess();
    job.ended = true;
}

TEST_F(ImageProcessTest, AKillReachesTheJobsFrameAsThreadKilled) {
    RJobDocument document;
    bed_.AddProgressView(&document, 0, 104);
    RKilledJob job{&document};
    const std::int32_t id = StartImageProcess("killed", nullptr, kImageProcessStack, KilledJobEntry, &job, nullptr, 1);
    while (job.reports < 3) {
        gThreadManager->ApplicationThread()->YieldNow();
        WinTestSetTickCount(GetTickCount() + 16 * 16);
    }
    // The job must have unwound and ended by the time this returns, since no further yield
    // follows.
    KillThreadById(id, 0);
    EXPECT_TRUE(job.ended);
    EXPECT_EQ(job.failure, kErrThreadKilled);
    EXPECT_EQ(QueuedWakeUps(bed_.application), 1);
}

TEST(ImageProcessWithoutManager, TheJobRunsAtOnceWithIdZero) {
    ASSERT_EQ(gThreadManager, nullptr);
    RProgressBed bed;
    RJobDocument document;
    TProgressView* view = bed.AddProgressView(&document, 0, 104);
    document.abortRequested = true;
    RJob job{&document, 2};
    // With no thread manager the entry runs to its end inside this call. The call returns 1
    // although the entry is given thread id 0, so the result is not the job's id.
    EXPECT_EQ(StartImageProcess("inline", nullptr, kImageProcessStack, JobEntry, &job, nullptr, 1), 1);
    EXPECT_TRUE(job.ended);
    EXPECT_EQ(job.threadId, 0);
    EXPECT_FALSE(job.hadSlot);
    // No slot: nothing reported, no abort seen.
    EXPECT_EQ(view->Done(), 0);
    EXPECT_EQ(job.aborts, 0);
    EXPECT_TRUE(document.abortRequested);
    EXPECT_EQ(QueuedWakeUps(bed.application), 1);
    // With no manager the setter raises, whereas on the application thread of a running manager it
    // is quietly ignored.
    EXPECT_EQ(RTryCatch([] { SetProcessProgressView(nullptr); }), kErrNilPointer);
}

}  // namespace
