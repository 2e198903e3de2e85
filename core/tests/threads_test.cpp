/*
 * Exercises threads that take turns on separate stacks and give up control only at yields,
 * suspensions and their end. A test adds workers and lets the application thread yield; the
 * workers then run until the application's turn is due, leaving traces in plain strings and
 * counters that need no locks. The clock stands still unless a test or worker moves it, so turn
 * orders can be compared letter by letter. A kill is raised as a failure inside the victim's own
 * yield, so its stack unwinds normally. Seam overrides replace the view and reporting functions,
 * and take captureless lambdas that reach the test's data through static or global pointers.
 */
#include "core/threads.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/seams.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// The schedule runs on the stand-in's clock: a thread tick is 16 ms.
void AdvanceTicks(std::uint32_t ticks) {
    // The clock counts milliseconds: 20 ticks move it by 320.
    WinTestAdvanceTickCount(ticks * 16);
}

// Entries receive only an id and a data pointer, so they use this to reach the thread object they
// run on.
RWorkerThread* Current() {
    return gThreadManager->CurrentWorker();
}
RWorkerThread* Application() {
    return gThreadManager->ApplicationThread();
}

// Each test runs the manager from start to shutdown on a set clock, and checks
// that the application thread's failure chain and the allocator come back.
class Threads : public testing::Test {
  protected:
    void SetUp() override {
        // The clock is set before the manager starts, so the application's first turn is counted
        // from tick 1000 and the expected schedules hold.
        WinTestSetTickCount(1000 * 16);
        chain_ = gFailureChain;
        // Taken before the manager exists, so that its own blocks must also be returned by the
        // time of the comparison in TearDown.
        blocks_ = MemGetStatistics().smallBlocksInUse;
        StartThreadManager();
        ASSERT_NE(gThreadManager, nullptr);
        ASSERT_EQ(gThreadManager->CurrentThread(), Application());
    }
    void TearDown() override {
        // Threads that are still alive are killed here, after the test body has returned and its
        // locals are gone. An entry left running must therefore not touch its data while it
        // unwinds.
        DeleteThreadManager();
        EXPECT_EQ(gThreadManager, nullptr);
        EXPECT_EQ(gFailureChain, chain_);
        EXPECT_EQ(MemGetStatistics().smallBlocksInUse, blocks_);
        WinTestReleaseTickCount();
    }

    // A plain worker thread handed to the manager.
    static RWorkerThread* AddWorker(const char* name, RWorkerThread::Entry entry, void* data) {
        // With no stack given, the thread allocates its own. The manager owns the thread from
        // AddThread on and frees it when it ends, so callers must take the id before they let it
        // run.
        auto* thread = new RWorkerThread(name, nullptr, 0x10000, entry, data);
        gThreadManager->AddThread(thread);
        return thread;
    }
    // The application yields until the thread has gone.
    static void RunUntilGone(std::int32_t id) {
        // Asks by id because the thread object may be gone after any yield. A thread that is
        // suspended or never returns would keep this loop going for ever.
        while (ThreadIdExists(id))
            Application()->YieldNow();
    }

  private:
    RFailureFrame* chain_ = nullptr;
    std::uint64_t blocks_ = 0;
};

// ---- Deterministic schedules ---------------------------------------------------

struct Schedule {
    const char* name;
    std::uint32_t slice;    // 0: the workers call YieldNow; else YieldIfDue(slice)
    std::uint32_t advance;  // ticks each worker step takes
    int steps;
    const char* expected;  // A, B: a worker step; P: an application turn; a, b: a worker ended
};

// GoogleTest finds this by its name and argument type, and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const Schedule& schedule, std::ostream* out) { *out << schedule.name; }

struct Worker {
    const Schedule* schedule = nullptr;
    char name = 0;
    // Both workers append to the same string, which therefore records the order of the turns.
    std::string* log = nullptr;
    int* ended = nullptr;
};

void ScheduledWorker(std::int32_t, void* data) {
    auto* worker = static_cast<Worker*>(data);
    for (int step = 0; step < worker->schedule->steps; ++step) {
        *worker->log += worker->name;
        // The clock moves before the yield, so the scheduler sees the time this step has taken.
        AdvanceTicks(worker->schedule->advance);
        if (worker->schedule->slice == 0) {
            // The last step yields as well. The lower-case letter therefore appears only when the
            // worker gets another turn, as in the "ab" that ends the first schedule.
            Current()->YieldNow();
        } else {
            Current()->YieldIfDue(worker->schedule->slice);
        }
    }
    *worker->log += static_cast<char>(worker->name - 'A' + 'a');
    // The last use of the shared data. The application leaves its loop once both workers have
    // counted themselves, and the locals go away after that.
    ++*worker->ended;
}

class ThreadSchedules : public Threads, public testing::WithParamInterface<Schedule> {};

TEST_P(ThreadSchedules, TurnOrder) {
    // The 20-tick case, traced: A, B and A bring the clock to 1008, 1016 and 1024, past 1020, so
    // the application runs and is next due after 1044. B, A and B reach 1032, 1040 and 1048, which
    // gives it another turn. The two endings take no time, so both follow in one go.
    const Schedule& schedule = GetParam();
    std::string log;
    int ended = 0;
    Worker a{&schedule, 'A', &log, &ended};
    Worker b{&schedule, 'B', &log, &ended};
    AddWorker("A", ScheduledWorker, &a);
    AddWorker("B", ScheduledWorker, &b);
    do {
        log += 'P';
        Application()->YieldNow();
    } while (ended < 2);
    // The deadline case, traced: A and B yield after their first steps, at 1001 and 1002. A comes
    // back at 1002 with the deadline 1004 and passes it at 1005, after three steps; B does the
    // same from 1005 to 1008. A then has two steps left, which reach only its deadline of 1010, so
    // it ends without yielding, and so does B.
    EXPECT_EQ(log, schedule.expected);
}

// The application's first turn ends at tick 1000, so its next is due after 1020.
INSTANTIATE_TEST_SUITE_P(
    Table, ThreadSchedules,
    testing::Values(
        // Workers that take no time alternate and keep the application waiting.
        Schedule{"Alternate", 0, 0, 3, "PABABABab"},
        // The application gets a turn once more than 20 ticks passed since its last one.
        Schedule{"ApplicationEvery20Ticks", 0, 8, 3, "PABAPBABPab"},
        // YieldIfDue(2) yields only once the tick is past the deadline set at the last yield.
        Schedule{"Deadlines", 2, 1, 6, "PABAAABBBAAaBBb"}),
    [](const testing::TestParamInfo<Schedule>& info) { return std::string(info.param.name); });

TEST_F(Threads, ApplicationAloneGetsItsTurnBackAtOnce) {
    // The steps of 7 run from 1000 to 1098, the tick the later check starts from. With no worker
    // ready the yield returns to the application, but it still counts as a new turn.
    for (std::uint32_t tick = 1000; tick < 1100; tick += 7) {
        WinTestSetTickCount(tick * 16);
        Application()->YieldNow();
        EXPECT_EQ(gThreadManager->CurrentThread(), Application());
        EXPECT_EQ(gThreadManager->ApplicationTurnTick(), tick + kApplicationTurnTicks);
    }
    // YieldCurrentThreadIfDue yields the application thread too; YieldWorkerIfDue never does.
    WinTestSetTickCount(1200 * 16);
    YieldWorkerIfDue(0);
    // The clock stands at 1200, yet the turn tick still derives from 1098: the call did nothing on
    // the application thread.
    EXPECT_EQ(gThreadManager->ApplicationTurnTick(), 1098u + kApplicationTurnTicks);
    YieldCurrentThreadIfDue(5);
    EXPECT_EQ(gThreadManager->ApplicationTurnTick(), 1200u + kApplicationTurnTicks);
    // The argument is added to the tick at which the turn came back: 1200 + 5.
    EXPECT_EQ(Application()->YieldDeadline(), 1205u);
}

// Counts its turns and logs its name at each; each turn takes one tick.
struct Counter {
    char name = 0;
    int turns = 0;
    // May be null, in which case only the turns are counted.
    std::string* log = nullptr;
};

void CountTurns(std::int32_t, void* data) {
    auto* counter = static_cast<Counter*>(data);
    // Has no exit of its own. A kill raises out of YieldNow and leaves the loop without touching
    // the counter again, so the counter may already be gone by then.
    for (;;) {
        ++counter->turns;
        if (counter->log) *counter->log += counter->name;
        AdvanceTicks(1);
        Current()->YieldNow();
    }
}

TEST_F(Threads, RunNextChoosesTheNextTurn) {
    std::string log;
    Counter first{'a', 0, &log}, second{'b', 0, &log};
    RWorkerThread* a = AddWorker("a", CountTurns, &first);
    RWorkerThread* b = AddWorker("b", CountTurns, &second);
    gThreadManager->RunNext(b);
    // RunNext only moves b to the front and sets the mode. No switch happens until the application
    // yields.
    EXPECT_EQ(gThreadManager->ReadyList().First(), b);
    EXPECT_EQ(gThreadManager->SchedulingMode(), RThreadManager::kReadyNext);
    gThreadManager->RunNext(nullptr);  // the application is asked back before any thread runs
    Application()->YieldNow();
    EXPECT_EQ(log, "");
    gThreadManager->RunNext(b);
    Application()->YieldNow();  // b first, then by turns until 20 ticks have passed
    // No time passed in the turn before, so the application is due after 1020. One letter takes
    // one tick, and the 21st brings the clock to 1021; b started, so b is also the last.
    EXPECT_EQ(log, "babababababababababab");
    // Suspending takes a off the ready list, which is why it can no longer be chosen as the next
    // thread.
    gThreadManager->Suspend(a);
    EXPECT_EQ(RTryCatch([&] { gThreadManager->RunNext(a); }), kErrGeneral);  // not ready
    // The application thread can be neither suspended nor killed. Both calls raise instead of
    // leaving the manager without it.
    EXPECT_EQ(RTryCatch([&] { gThreadManager->Suspend(Application()); }), kErrGeneral);
    EXPECT_EQ(RTryCatch([&] { gThreadManager->Kill(Application(), 0); }), kErrGeneral);
    // One victim is suspended and the other ready, and both must be gone when the calls return.
    KillThreadById(a->Id(), 0);
    KillThreadById(b->Id(), 0);
    EXPECT_FALSE(gThreadManager->HasReadyThreads());
}

// ---- Suspending and killing ----------------------------------------------------

struct KillProbe {
    int turns = 0;
    std::int16_t error = 0;
    std::int32_t message = 0;
    // Counts destructor runs, which shows that a kill unwinds the stack and does not just drop it.
    int unwound = 0;
};

struct Unwinds {
    int* count;
    ~Unwinds() { ++*count; }
};

void YieldUntilKilled(std::int32_t, void* data) {
    auto* probe = static_cast<KillProbe*>(data);
    // Catches the kill to record its error and message. The Unwinds object is destroyed on the way
    // out, before RTryCatch returns.
    probe->error = RTryCatch(
        [&] {
            Unwinds unwinds{&probe->unwound};
            for (;;) {
                ++probe->turns;
                // The kill surfaces here: the thread was switched out inside this call, and when
                // it is switched in again the call raises instead of returning.
                YieldWorkerIfDue(0);
                AdvanceTicks(1);
            }
        },
        &probe->message);
    // A killed thread no longer yields.
    const int turns = probe->turns;
    Current()->YieldNow();
    Current()->YieldIfDue(0);
    EXPECT_EQ(probe->turns, turns);
    // RTryCatch has swallowed the kill, so it is raised anew to let the thread end as a killed
    // one.
    RaiseError(kErrThreadKilled, probe->message);  // not reported
}

TEST_F(Threads, KillingASuspendedThreadRunsItToItsEnd) {
    int cleared = 0;
    static int* sCleared = nullptr;
    // The override is a lambda without captures, so it reaches the local counter through a static
    // pointer that is set afresh on each run.
    sCleared = &cleared;
    RSeamOverride<seam::ClearFocusViewFn> clear(seam::ClearFocusView, [] { ++*sCleared; });
    // The count runs on across tests, so only its change can be compared.
    const std::int32_t reports = seam::DefaultReportedFailureCount();

    KillProbe probe;
    const std::int32_t id =
        CreateViewThread("victim", nullptr, kMinimumThreadStack, YieldUntilKilled, &probe, nullptr);
    EXPECT_TRUE(ThreadIdExists(id));
    Application()->YieldNow();
    const int turns = probe.turns;
    EXPECT_GT(turns, 0);
    SuspendThreadById(id);
    EXPECT_EQ(gThreadManager->SuspendedList().Count(), 1);
    // 30 ticks are more than a turn's 20, so time alone would have let a ready thread run. Only
    // the suspension holds it back.
    for (int i = 0; i < 3; ++i) {
        AdvanceTicks(30);
        Application()->YieldNow();
    }
    EXPECT_EQ(probe.turns, turns);

    // The call switches to the suspended thread, lets it unwind to its end and returns only then.
    // The message given here is the one the victim sees in its failure.
    KillThreadById(id, 0x00820003);
    EXPECT_FALSE(ThreadIdExists(id));
    EXPECT_EQ(probe.turns, turns);  // resumed inside its yield, which raised at once
    EXPECT_EQ(probe.error, kErrThreadKilled);
    EXPECT_EQ(probe.message, 0x00820003);
    EXPECT_EQ(probe.unwound, 1);
    // Once for the one view thread that ended. The report count below stays as it was, because a
    // kill is no error to tell the user about.
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(seam::DefaultReportedFailureCount(), reports);
}

TEST_F(Threads, SuspendedThreadsWaitUntilResumed) {
    Counter counter;
    RWorkerThread* thread = AddWorker("w", CountTurns, &counter);
    Application()->YieldNow();
    const int turns = counter.turns;
    EXPECT_GT(turns, 0);
    gThreadManager->Suspend(thread);
    AdvanceTicks(30);
    Application()->YieldNow();
    EXPECT_EQ(counter.turns, turns);
    ResumeThreadById(thread->Id());
    Application()->YieldNow();
    // The thread is still alive here. TearDown kills it, and CountTurns unwinds without using the
    // counter, which no longer exists by then.
    EXPECT_GT(counter.turns, turns);
}

void SuspendsItself(std::int32_t, void* data) {
    auto* turns = static_cast<int*>(data);
    ++*turns;
    // Switches away within the call, so the second increment runs only if another thread resumes
    // this one.
    gThreadManager->Suspend(Current());
    ++*turns;
}

TEST_F(Threads, ThreadSuspendsItselfAndDeleteKillsWhatIsLeft) {
    int turns = 0;
    AddWorker("self", SuspendsItself, &turns);
    // YieldUntilKilled writes to its probe while it is being killed, so the manager is deleted
    // inside the test, while the probe still exists. TearDown then deletes a second time, which
    // has to do nothing.
    KillProbe probe;
    AddWorker("loop", YieldUntilKilled, &probe);
    Application()->YieldNow();
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(gThreadManager->SuspendedList().Count(), 1);
    EXPECT_GT(probe.turns, 0);
    // The teardown's DeleteThreadManager kills both; their jobs unwind.
    DeleteThreadManager();
    // Still 1: the kill raised out of the Suspend call, so the line after it was not reached.
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(probe.unwound, 1);
    EXPECT_EQ(probe.error, kErrThreadKilled);
}

// A thread that kills itself has no later yield to wait for, so the failure is raised from the
// kill call itself, where RTryCatch catches it. The entry then simply returns.
void KillsItself(std::int32_t id, void* data) {
    *static_cast<std::int16_t*>(data) = RTryCatch([&] { KillThreadById(id, 0); });
}

TEST_F(Threads, ThreadKillingItselfUnwindsAtOnce) {
    std::int16_t error = 0;
    RWorkerThread* thread = AddWorker("suicide", KillsItself, &error);
    // The id is read before the loop starts, while the thread object surely exists.
    RunUntilGone(thread->Id());
    EXPECT_EQ(error, kErrThreadKilled);
}

void NoYield(std::int32_t, void* data) {
    auto* log = static_cast<std::string*>(data);
    Current()->BeginNoYield();
    for (int i = 0; i < 3; ++i) {
        *log += 'n';
        // Returns at once while the count is above zero, so three letters follow each other
        // without a P between them.
        Current()->YieldNow();
    }
    Current()->EndNoYield();
    *log += 'y';
    AdvanceTicks(30);  // the application is due
    // The clock is at 1030 and the application was due after 1020, so this yield hands over, and
    // 'P' lands between 'y' and 'e'.
    Current()->YieldNow();
    *log += 'e';
}

TEST_F(Threads, NoYieldCountKeepsTheTurn) {
    std::string log;
    RWorkerThread* thread = AddWorker("n", NoYield, &log);
    const std::int32_t id = thread->Id();
    Application()->YieldNow();
    log += 'P';
    RunUntilGone(id);
    // The first yield of the application covers "nnny"; the 'e' comes from the turn it grants in
    // RunUntilGone.
    EXPECT_EQ(log, "nnnyPe");
}

// ---- Failures inside threads ---------------------------------------------------

std::vector<std::pair<std::int16_t, std::int32_t>>* gPosted = nullptr;

void RaisesMinus36(std::int32_t, void*) {
    // Yields once first, so the failure is raised after the thread has been switched out and in
    // again, not in its first turn.
    Current()->YieldNow();
    RaiseError(kErrIO, 0x00830001);
}

void Cancels(std::int32_t, void*) {
    RaiseCancel();
}

TEST_F(Threads, ViewThreadsReportFailuresPlainWorkersIgnoreThem) {
    std::vector<std::pair<std::int16_t, std::int32_t>> posted;
    gPosted = &posted;
    // Collects what would be posted. The lambda cannot capture, hence the global pointer.
    RSeamOverride<seam::PostThreadFailureCommandFn> post(
        seam::PostThreadFailureCommand,
        [](std::int16_t error, std::int32_t message) { gPosted->emplace_back(error, message); });
    const std::int32_t viewId =
        CreateViewThread("view", nullptr, kMinimumThreadStack, RaisesMinus36, nullptr, nullptr);
    const std::int32_t cancelId =
        CreateViewThread("cancel", nullptr, kMinimumThreadStack, Cancels, nullptr, nullptr);
    RWorkerThread* plain = AddWorker("plain", RaisesMinus36, nullptr);
    // Taken while the thread still exists, since waiting for the first two also runs this one to
    // its end.
    const std::int32_t plainId = plain->Id();
    RunUntilGone(viewId);
    RunUntilGone(cancelId);
    RunUntilGone(plainId);
    // Three threads failed but only one post is expected: a cancel is not reported, and a plain
    // worker has nobody to report to.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, -36);
    EXPECT_EQ(posted[0].second, 0x00830001);
}

TEST_F(Threads, DefaultPostReportsThroughTheFailureReport) {
    // Without an override the posted failure goes on to the default report, whose count also holds
    // failures of earlier tests. It is therefore compared as a difference.
    const std::int32_t before = seam::DefaultReportedFailureCount();
    const std::int32_t id =
        CreateViewThread("view", nullptr, kMinimumThreadStack, RaisesMinus36, nullptr, nullptr);
    RunUntilGone(id);
    EXPECT_EQ(seam::DefaultReportedFailureCount(), before + 1);
    std::int16_t error = 0;
    std::int32_t message = 0;
    seam::DefaultLastReportedFailure(&error, &message);
    EXPECT_EQ(error, kErrIO);
    EXPECT_EQ(message, 0x00830001);
}

void ThrowsForeign(std::int32_t, void*) {
    // Not one of the program's own failures, so it carries no error number. It must not leave the
    // entry's stack, where no caller would catch it.
    throw std::runtime_error("not a failure");
}

TEST_F(Threads, ForeignExceptionStaysInItsThread) {
    std::vector<std::pair<std::int16_t, std::int32_t>> reported;
    static std::vector<std::pair<std::int16_t, std::int32_t>>* sReported = nullptr;
    sReported = &reported;
    RSeamOverride<seam::ReportFailureFn> report(
        seam::ReportFailure,
        [](std::int16_t error, std::int32_t message) { sReported->emplace_back(error, message); });
    RWorkerThread* thread = AddWorker("foreign", ThrowsForeign, nullptr);
    RunUntilGone(thread->Id());
    ASSERT_EQ(reported.size(), 1u);
    // A foreign exception is reported as -1, and this happens for a plain worker too, whose
    // ordinary failures are ignored.
    EXPECT_EQ(reported[0].first, -1);
}

// ---- Exception state and failure chains follow the stack ------------------------

struct ExceptionProbe {
    int stage = 0;
    bool rethrown = false;
    int uncaughtInOther = 0;  // the most seen
    // Starts at -1, a count that cannot occur, so a destructor that did not run would be noticed.
    int uncaughtInDestructor = -1;
};

struct YieldsWhileUnwinding {
    ExceptionProbe* probe;
    ~YieldsWhileUnwinding() {
        // Read before the yield, while the throw of 42 is the one exception in flight on this
        // stack. A destructor does not let exceptions out by default, so a kill raised from the
        // yield below would end the program; the test lets this thread finish by itself.
        probe->uncaughtInDestructor = std::uncaught_exceptions();
        Current()->YieldNow();
    }
};

void CatchesAndYields(std::int32_t, void* data) {
    auto* probe = static_cast<ExceptionProbe*>(data);
    try {
        try {
            throw std::runtime_error("first");
        } catch (const std::runtime_error&) {
            probe->stage = 1;
            // The C++ runtime keeps the exception being handled per system thread, and these
            // threads share one. The switch has to save and restore that state, or the rethrow
            // below could pick up the other thread's logic_error.
            Current()->YieldNow();  // the other thread throws and catches meanwhile
            throw;
        }
    } catch (const std::runtime_error& error) {
        probe->rethrown = std::strcmp(error.what(), "first") == 0;
    }
    try {
        // Throwing 42 destroys this object during unwinding, so its yield happens between the
        // throw and the catch.
        YieldsWhileUnwinding yields{probe};
        throw 42;
    } catch (int) {
    }
}

void ThrowsMeanwhile(std::int32_t, void* data) {
    auto* probe = static_cast<ExceptionProbe*>(data);
    for (int i = 0; i < 3; ++i) {
        try {
            throw std::logic_error("other");
        } catch (const std::logic_error&) {
            EXPECT_NE(std::current_exception(), nullptr);
        }
        // Measured outside the handler, where this stack has no exception in flight. Anything
        // above 0 would have leaked in from the other stack.
        probe->uncaughtInOther = std::max(probe->uncaughtInOther, std::uncaught_exceptions());
        Current()->YieldNow();
    }
}

TEST_F(Threads, ExceptionStateIsKeptPerStack) {
    ExceptionProbe probe;
    // The catcher goes first, so it yields once inside its handler and once while unwinding, and
    // the thrower throws and catches during both pauses.
    RWorkerThread* catcher = AddWorker("catcher", CatchesAndYields, &probe);
    RWorkerThread* thrower = AddWorker("thrower", ThrowsMeanwhile, &probe);
    // Both ids are copied before either thread runs, since waiting for the first may also end the
    // second.
    const std::int32_t ids[] = {catcher->Id(), thrower->Id()};
    for (std::int32_t id : ids)
        RunUntilGone(id);
    EXPECT_EQ(probe.stage, 1);
    EXPECT_TRUE(probe.rethrown);
    EXPECT_EQ(probe.uncaughtInDestructor, 1);
    EXPECT_EQ(probe.uncaughtInOther, 0);  // the other stack's unwinding is not counted here
    // The application's own state must be empty again after all the switching.
    EXPECT_EQ(std::current_exception(), nullptr);
}

// ---- Stacks --------------------------------------------------------------------

// The protection of the mapping that starts at `address`, from /proc/self/maps.
std::string Protection(const void* address) {
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    // An empty string also stands for "not found". It matches no protection, so the caller's
    // comparison fails instead of passing by accident.
    if (!maps) return "";
    char line[512];
    std::string found;
    while (std::fgets(line, sizeof(line), maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        // Only the first address of a mapping matches; an address further inside would give the
        // empty string. The width 7 leaves room for the closing NUL in perms.
        if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) == 3 &&
            start == reinterpret_cast<unsigned long>(address)) {
            found = perms;
            break;
        }
    }
    std::fclose(maps);
    return found;
}

// Static, so it outlives any thread that runs on it, and aligned to 16 like the stack tops the
// thread class hands out.
alignas(16) char gCallerStack[kMinimumThreadStack];

void Touches(std::int32_t, void* data) {
    // Uses 16 KB of the stack at once, enough to show that the thread really has the stack it was
    // given. Volatile keeps the compiler from dropping the array.
    volatile char deep[16384] = {};
    deep[0] = 1;
    *static_cast<int*>(data) = deep[0] + 1;
}

TEST_F(Threads, OwnedStacksHaveAGuardPageAndTheMinimumSize) {
    auto* thread = new RWorkerThread("small", nullptr, 8192, nullptr, nullptr);
    EXPECT_TRUE(thread->OwnsStack());
    // The 8192 asked for is raised to the minimum, because the thread allocates this stack itself.
    EXPECT_EQ(thread->StackSize(), kMinimumThreadStack);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // From the base up to the limit lies one page without access; the usable stack runs from the
    // limit to the top. Stacks grow downwards, so an overflow hits this page and faults instead of
    // overwriting other memory.
    EXPECT_EQ(static_cast<const char*>(thread->StackLimit()) - static_cast<char*>(thread->StackBase()),
              static_cast<std::ptrdiff_t>(page));
    EXPECT_EQ(static_cast<const char*>(thread->StackTop()) - static_cast<const char*>(thread->StackLimit()),
              static_cast<std::ptrdiff_t>(kMinimumThreadStack));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(thread->StackTop()) % 16, 0u);
    EXPECT_EQ(Protection(thread->StackBase()).substr(0, 3), "---");
    // The thread was not handed to the manager, so the test still owns it.
    delete thread;

    // A caller's stack cannot be enlarged, so the same 8192 bytes raise a failure here. The size
    // below is 2^40 bytes, a request that must fail as out of memory and not crash.
    EXPECT_EQ(RTryCatch([] { RWorkerThread given("given", gCallerStack, 8192, nullptr, nullptr); }), kErrStackTooSmall);
    EXPECT_EQ(RTryCatch([] { RWorkerThread huge("huge", nullptr, std::size_t{1} << 40, nullptr, nullptr); }),
              kErrNoMemory);

    std::string name(100, 'x');
    RWorkerThread named(name.c_str(), nullptr, 0, nullptr, nullptr);
    // The 100 characters are cut to the capacity, which does not count the closing NUL.
    EXPECT_EQ(std::strlen(named.Name()), RThread::kNameCapacity);
}

TEST_F(Threads, CallerStacksRunAndCannotBeShared) {
    int result = 0;
    auto* thread = new RWorkerThread("caller", gCallerStack, sizeof(gCallerStack), Touches, &result);
    EXPECT_FALSE(thread->OwnsStack());
    gThreadManager->AddThread(thread);
    // Construction on a stack in use is allowed. AddThread is the step that refuses it, because
    // two live threads would overwrite each other's frames.
    auto* twin = new RWorkerThread("twin", gCallerStack, sizeof(gCallerStack), Touches, &result);
    EXPECT_EQ(RTryCatch([&] { gThreadManager->AddThread(twin); }), kErrGeneral);
    // A refused thread was not taken over, so the caller has to delete it.
    delete twin;
    // Without a stack and with size 0 a thread can be constructed but not added to the manager.
    auto* here = new RWorkerThread("here", nullptr, 0, Touches, &result);
    EXPECT_EQ(RTryCatch([&] { gThreadManager->AddThread(here); }), kErrGeneral);
    delete here;
    RunUntilGone(thread->Id());
    // Touches stores 1 + 1, so 2 shows that the entry ran on the caller's stack.
    EXPECT_EQ(result, 2);
}

// ---- View focus ----------------------------------------------------------------

int gViews[3];
int gRefs[3];
RView* ViewAt(int i) {
    // The address of an array element stands for the view. Nothing here reads a view through it;
    // the seams only turn the address back into its index.
    return reinterpret_cast<RView*>(&gViews[i]);
}
RViewRef* RefAt(int i) {
    return reinterpret_cast<RViewRef*>(&gRefs[i]);
}

struct FocusLog {
    std::vector<int> focused;
    int adds = 0;
    int releases = 0;
    // What the overridden FocusView returns. The ViewRefFocus override only logs and does not
    // change it.
    RView* focus = nullptr;
};
FocusLog* gFocus = nullptr;

int RefIndex(RViewRef* ref) {
    // Pointer subtraction gives the element number, so the log can hold 0, 1 or 2 instead of
    // addresses.
    return static_cast<int>(reinterpret_cast<int*>(ref) - gRefs);
}

void DrawsThenChangesFocus(std::int32_t, void* data) {
    const int view = *static_cast<int*>(data);
    // Two yields split the entry into three turns. A negative number marks the thread without a
    // view, which sets the focus before each yield.
    for (int i = 0; i < 2; ++i) {
        if (view < 0) gFocus->focus = ViewAt(2);  // it draws into view 2 for a while
        Current()->YieldNow();
    }
}

TEST_F(Threads, ViewThreadsRefocusWhenSwitchedIn) {
    FocusLog log;
    gFocus = &log;
    // These five overrides stand in for the whole view side, so the order of focus calls and the
    // balance of references can be seen without real views.
    RSeamOverride<seam::GetViewRefFn> get(seam::GetViewRef, [](RView* view) {
        return RefAt(static_cast<int>(reinterpret_cast<int*>(view) - gViews));
    });
    RSeamOverride<seam::ViewRefFn> add(seam::ViewRefAddRef, [](RViewRef*) { ++gFocus->adds; });
    RSeamOverride<seam::ViewRefFn> release(seam::ViewRefRelease, [](RViewRef*) { ++gFocus->releases; });
    RSeamOverride<seam::ViewRefFn> focus(seam::ViewRefFocus,
                                         [](RViewRef* ref) { gFocus->focused.push_back(RefIndex(ref)); });
    RSeamOverride<seam::FocusViewFn> focusView(seam::FocusView, [] { return gFocus->focus; });

    int own = 1, none = -1;
    log.focus = ViewAt(0);
    const std::int32_t withView =
        CreateViewThread("own", nullptr, kMinimumThreadStack, DrawsThenChangesFocus, &own, ViewAt(1));
    const std::int32_t without =
        CreateViewThread("none", nullptr, kMinimumThreadStack, DrawsThenChangesFocus, &none, nullptr);
    RunUntilGone(withView);
    RunUntilGone(without);
    // The thread with a view focuses it at each turn (3); the other finds at
    // each later turn the focus it left behind (view 2).
    EXPECT_EQ(log.focused, (std::vector<int>{1, 1, 2, 1, 2}));
    // A reference taken to remember a focus must be given back by the time the threads have ended,
    // whichever way they got it.
    EXPECT_EQ(log.adds, log.releases);
}

// ---- Stress --------------------------------------------------------------------

struct StressRecord {
    // Gives the thread its own random sequence, so its choices do not depend on how the turns
    // fall.
    std::uint32_t seed = 0;
    bool view = false;
    bool killed = false;
    bool finished = false;
    // Stays 0 if the thread is killed before its first turn, which the final count uses to tell
    // that case apart.
    int steps = 0;
    std::int32_t id = 0;
};

// Nested guarded blocks with yields at every depth; failures raised at random
// depths are caught, cleaned up after and sometimes re-raised.
void StressLevel(StressRecord& record, std::mt19937& random, int depth) {
    RFailureFrame* const outer = gFailureChain;
    RGuarded(
        [&] {
            // Inside the guard the chain starts with this level's own frame. The chain is one
            // global, so it must be exchanged at every switch for this comparison to hold after a
            // yield.
            RFailureFrame* const mine = gFailureChain;
            for (int i = 0; i < 3; ++i) {
                ++record.steps;
                AdvanceTicks(random() % 3);
                if (random() % 2) {
                    Current()->YieldNow();
                } else {
                    YieldWorkerIfDue(random() % 4);
                }
                ASSERT_EQ(gFailureChain, mine);
                // Levels run from 0 to 3, so at most four guards are nested and the stack use
                // stays bounded.
                if (depth < 3 && random() % 3 == 0) StressLevel(record, random, depth + 1);
                // The error tells the depth it came from: -100 at the outermost level, -103 at the
                // innermost.
                if (random() % 7 == 0) RaiseError(static_cast<std::int16_t>(-100 - depth), depth);
                if (random() % 11 == 0) {
                    try {
                        throw std::runtime_error("foreign");
                    } catch (const std::exception&) {
                        // Yields while an exception is being handled. A kill may arrive here as
                        // well, and then a failure leaves the handler of a foreign exception.
                        Current()->YieldNow();
                    }
                }
            }
        },
        [&](RFailureFrame& frame) {
            // The frame is already off the chain when the handler runs, so a failure raised from
            // here goes to the next level out.
            EXPECT_EQ(gFailureChain, outer);
            Current()->YieldNow();  // handlers run outside the catch and may yield
            // A kill is always passed on; swallowing it would let a killed thread carry on with
            // its loops. Other failures are passed on about half the time.
            if (frame.error == kErrThreadKilled || random() % 2) RaiseError(frame.error, frame.message);
        });
    // Reached only if the block succeeded or its failure was swallowed.
    EXPECT_EQ(gFailureChain, outer);
}

void StressEntry(std::int32_t, void* data) {
    auto* record = static_cast<StressRecord*>(data);
    std::mt19937 random(record->seed);
    // A failure that gets past the outermost level ends the remaining rounds early. That still
    // counts as finished, unless it was a kill.
    const std::int16_t error = RTryCatch([&] {
        for (int round = 0; round < 4; ++round)
            StressLevel(*record, random, 0);
    });
    if (error == kErrThreadKilled) {
        record->killed = true;
        // Raised again so that the thread ends as killed and no report is made.
        RaiseError(error, 0);
    }
    record->finished = true;
    // No yield follows the flag above, so a finished thread cannot also be killed. Ending with
    // this failure gives exactly one report for a finished view thread.
    RaiseError(kErrIO, record->id);  // reported by view threads only
}

TEST_F(Threads, StressManyThreadsWithFailures) {
    static int sReports = 0;
    // The static keeps its value between runs in one process, so it is cleared for a repeated
    // test.
    sReports = 0;
    RSeamOverride<seam::PostThreadFailureCommandFn> post(seam::PostThreadFailureCommand,
                                                         [](std::int16_t error, std::int32_t) {
                                                             EXPECT_EQ(error, kErrIO);
                                                             ++sReports;
                                                         });
    constexpr int kThreads = 40;
    // Created at full size, because the threads keep pointers to the elements and growing the
    // vector would move them.
    std::vector<StressRecord> records(kThreads);
    // A fixed seed, so a failing run can be repeated with the same choices.
    std::mt19937 random(20240611);
    for (int i = 0; i < kThreads; ++i) {
        records[i].seed = static_cast<std::uint32_t>(random());
        records[i].view = i % 2 == 0;
        if (records[i].view) {
            records[i].id =
                CreateViewThread("stress", nullptr, kMinimumThreadStack, StressEntry, &records[i], nullptr);
        } else {
            records[i].id = AddWorker("stress", StressEntry, &records[i])->Id();
        }
    }
    RFailureFrame* const chain = gFailureChain;
    for (int turn = 0; turn < 400; ++turn) {
        // The target may have ended long ago, so the calls by id must accept ids that no longer
        // exist.
        const StressRecord& target = records[random() % kThreads];
        // Of eight outcomes one kills, one suspends, two resume and four do nothing, which makes
        // about 50 kills in 400 turns. Resuming is likelier than suspending, so threads do not
        // pile up on the suspended list.
        switch (random() % 8) {
            case 0:
                KillThreadById(target.id, 7);
                break;
            case 1:
                SuspendThreadById(target.id);
                break;
            case 2:
            case 3:
                ResumeThreadById(target.id);
                break;
            default:
                break;
        }
        // Moves the clock by 0 to 24 ticks, so the worker turns start from varying times.
        AdvanceTicks(random() % 25);
        YieldCurrentThreadIfDue(0);
        // The application's own chain must be back after whatever the workers raised and caught in
        // between.
        ASSERT_EQ(gFailureChain, chain);
    }
    // All are resumed before any is waited for: RunUntilGone would not return for a thread that
    // stays suspended.
    for (StressRecord& record : records)
        ResumeThreadById(record.id);
    for (StressRecord& record : records)
        RunUntilGone(record.id);

    int expectedReports = 0, killed = 0;
    for (const StressRecord& record : records) {
        if (record.steps == 0) {  // killed before its first turn: its entry never ran
            EXPECT_FALSE(record.finished);
            continue;
        }
        // For two bools "not equal" means exactly one is true: a thread that ran was either killed
        // or finished.
        EXPECT_NE(record.killed, record.finished);
        if (record.killed) ++killed;
        if (record.view && record.finished) ++expectedReports;
    }
    // These two keep the comparison below from passing emptily, with no kills or no reports at
    // all.
    EXPECT_GT(killed, 0);
    EXPECT_GT(expectedReports, 0);
    EXPECT_EQ(sReports, expectedReports);
}

}  // namespace
