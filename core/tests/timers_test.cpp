/*
 * Tests RTimer and RunDueTimers on a tick count set by hand, so that due ticks are exact numbers.
 * A timer fires once the current tick is greater than its due tick, and its next due tick is
 * counted from the tick it ran at. Tests that need a callback use Record, which logs the tick in
 * the Probe passed as data and then stops, deletes, creates or raises as that Probe asks. The
 * fixture expects gTimers to be null before and after a test, so a test deletes the timers it
 * leaves running.
 */
#include "core/timers.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/seams.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Timers run on the stand-in's clock, one framework tick being 16 ms.
class Timers : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(gTimers, nullptr);
        SetTick(100);
        smallBefore_ = MemGetStatistics().smallBlocksInUse;
    }
    void TearDown() override {
        // The test body's locals are destroyed before this runs, so the vectors in its probes no
        // longer hold memory when the counts are compared.
        EXPECT_EQ(gTimers, nullptr) << "a test left timers behind";
        EXPECT_EQ(MemGetStatistics().smallBlocksInUse, smallBefore_);
        WinTestReleaseTickCount();
    }
    static void SetTick(std::uint32_t tick) { WinTestSetTickCount(tick * 16); }
    static void RunAt(std::uint32_t tick) {
        SetTick(tick);
        RunDueTimers();
    }

  private:
    std::uint64_t smallBefore_ = 0;
};

// Records its calls; answers false on call number `stopAt` (0: never).
struct Probe {
    std::vector<std::uint32_t> calls;
    int stopAt = 0;
    std::vector<int>* order = nullptr;
    int name = 0;
    RTimer* toDelete = nullptr;  // deleted by the first call
    bool createOne = false;      // the first call creates a timer
    RTimer* created = nullptr;
    bool raise = false;
};

bool Record(RTimer*, void* data) {
    auto* probe = static_cast<Probe*>(data);
    probe->calls.push_back(seam::CurrentTicks());
    if (probe->order) probe->order->push_back(probe->name);
    // This happens while RunDueTimers is still walking the list. The new timer gets the same
    // probe, so its calls are logged here too.
    if (probe->calls.size() == 1) {
        delete probe->toDelete;
        probe->toDelete = nullptr;
        if (probe->createOne) probe->created = new RTimer(0, Record, probe);
    }
    if (probe->raise) RaiseError(kErrIO, 0);
    // The call is already logged, so stopAt = 3 answers true at sizes 1 and 2 and false at 3.
    return probe->stopAt == 0 || static_cast<int>(probe->calls.size()) < probe->stopAt;
}

TEST_F(Timers, FiresOnceTheDueTickHasPassed) {
    Probe probe;
    auto* timer = new RTimer(5, Record, &probe);
    EXPECT_EQ(timer->DueTick(), 105u);
    EXPECT_EQ(gEarliestDue, 105u);
    RunAt(105);
    EXPECT_TRUE(probe.calls.empty());
    RunAt(106);
    EXPECT_EQ(probe.calls, std::vector<std::uint32_t>{106});
    EXPECT_EQ(timer->DueTick(), 111u);
    RunAt(111);
    RunAt(112);
    EXPECT_EQ(probe.calls, (std::vector<std::uint32_t>{106, 112}));
    delete timer;
}

TEST_F(Timers, FalseOnTheThirdCallDeletesTheTimerAndTheList) {
    Probe probe;
    probe.stopAt = 3;
    new RTimer(1, Record, &probe);
    for (std::uint32_t tick = 102; tick <= 110; ++tick)
        RunAt(tick);
    // Due at 101, it fires at 102 and is then due at 103, which has to pass as well, so a period
    // of 1 fires on every second tick.
    EXPECT_EQ(probe.calls, (std::vector<std::uint32_t>{102, 104, 106}));
    EXPECT_EQ(gTimers, nullptr);
    EXPECT_EQ(gEarliestDue, 0xFFFFFFFFu);
}

TEST_F(Timers, WalkSurvivesTimersDeletingThemselvesAndOthers) {
    std::vector<int> order;
    Probe first, second, third, fourth;
    Probe* probes[] = {&first, &second, &third, &fourth};
    for (int i = 0; i < 4; ++i) {
        probes[i]->order = &order;
        probes[i]->name = i + 1;
    }
    first.stopAt = 1;  // deletes itself: the second still fires in this walk
    new RTimer(2, Record, &first);
    auto* secondTimer = new RTimer(2, Record, &second);
    new RTimer(2, Record, &third);
    new RTimer(2, Record, &fourth);
    third.toDelete = secondTimer;  // a timer before it goes: fourth is still offered
    fourth.createOne = true;       // appended during the walk: not due yet
    RunAt(103);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(fourth.created, nullptr);
    EXPECT_EQ(fourth.calls.size(), 1u);
    EXPECT_EQ(gTimers->Count(), 3);  // third, fourth and the one fourth made
    order.clear();
    RunAt(106);
    // Third and fourth were due at 103 + 2 = 105, the created timer at 103 + 0; it logs fourth's
    // name, hence the second 4.
    EXPECT_EQ(order, (std::vector<int>{3, 4, 4}));
    while (gTimers)
        delete static_cast<RTimer*>(gTimers->Last());
}

TEST_F(Timers, TimerWithoutCallbackOnlyMovesOn) {
    auto* timer = new RTimer(3, nullptr, nullptr);
    RunAt(104);
    EXPECT_EQ(timer->DueTick(), 107u);
    EXPECT_EQ(gEarliestDue, 107u);
    delete timer;
}

TEST_F(Timers, DeletingTheEarliestRecomputesTheBound) {
    auto* soon = new RTimer(2, nullptr, nullptr);
    auto* late = new RTimer(9, nullptr, nullptr);
    EXPECT_EQ(gEarliestDue, 102u);
    delete soon;
    EXPECT_EQ(gEarliestDue, 109u);
    delete late;
}

TEST_F(Timers, RaisingCallbackDoesNotStopTheOthers) {
    Probe raiser, other;
    raiser.raise = true;
    auto* raising = new RTimer(1, Record, &raiser);
    auto* quiet = new RTimer(1, Record, &other);
    SetTick(102);
    // The error leaves RunDueTimers in mid-walk: the second timer is not reached and the bound
    // stays at 101, so the next run walks the list again.
    EXPECT_EQ(RTryCatch([] { RunDueTimers(); }), kErrIO);
    EXPECT_TRUE(other.calls.empty());
    EXPECT_EQ(gEarliestDue, 101u);
    delete raising;
    RunAt(103);
    EXPECT_EQ(other.calls, std::vector<std::uint32_t>{103});
    delete quiet;
}

}  // namespace
