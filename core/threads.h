// Cooperative threads: long jobs that run on the program's one operating-system
// thread, each on a stack of its own, switching only at yield points.
//
//     StartThreadManager();                 // once, from the application's run loop
//     std::int32_t id = CreateViewThread("batch", nullptr, 0, Job, &record, view);
//     ...
//     void Job(std::int32_t id, void* data) {
//         for (...) { Step(); YieldWorkerIfDue(15); }   // 1638 here once killed
//     }
//     ...
//     DeleteThreadManager();                // at shutdown
//
// The scheduler is a thread of its own: it hands turns to the ready threads in
// order and gives the application thread (the program on the process stack) a
// turn whenever nothing is ready and at least every 20 ticks (16 ms each). Each
// thread keeps its own failure chain and its own C++ exception state; a thread's
// entry runs inside the outermost failure frame of its stack, and nothing it
// raises or throws ever leaves that stack.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <cstdint>

#include "core/failure_frames.h"
#include "core/ptr_list.h"

class RView;
class RViewRef;
class RThreadManager;

// The smallest stack a thread runs on.
constexpr std::size_t kMinimumThreadStack = 49152;
// The application thread gets a turn at least this often (ticks).
constexpr std::uint32_t kApplicationTurnTicks = 20;

class RThread {
  public:
    // A stack given by the caller (base not nil) must hold at least 49,152
    // bytes (else -6) and stays the caller's. With no base and a size, the
    // thread owns a stack of at least 49,152 bytes (rounded up to whole
    // pages) with an inaccessible guard page below it (-108 when it cannot be
    // mapped). With no base and size 0 the thread stands for the code running
    // on the current stack.
    RThread(const char* name, void* stackBase, std::size_t stackSize);
    virtual ~RThread();
    RThread(const RThread&) = delete;
    RThread& operator=(const RThread&) = delete;

    virtual void Run() = 0;

    std::int32_t Id() const { return id_; }
    const char* Name() const { return name_; }
    void* StackBase() const { return stackBase_; }
    std::size_t StackSize() const { return stackSize_; }
    // A word free for the thread's creator (nil at first); the thread never
    // reads it.
    void* UserData() const { return userData_; }
    void SetUserData(void* data) { userData_ = data; }
    bool OwnsStack() const { return ownsStack_; }
    // The lowest usable byte and the first byte above the stack.
    const void* StackLimit() const { return stackLimit_; }
    const void* StackTop() const { return stackTop_; }

    // Name texts longer than this are cut.
    static constexpr std::size_t kNameCapacity = 63;

  protected:
    // Readies the stack so that the first switch to the thread enters Live().
    void PrepareStack();
    // The first code on the thread's own stack; never returns.
    [[noreturn]] virtual void Live() = 0;

  private:
    friend class RThreadManager;
    friend void SwitchThreadContext(RThread* from, RThread* to, bool fromEnds);
    friend struct ThreadSwitching;

    // The C++ runtime's exception state of this stack (the caught-exception
    // stack and the count of exceptions in flight) while it is switched out.
    struct ExceptionState {
        void* caughtExceptions = nullptr;
        unsigned int uncaughtExceptions = 0;
    };

    std::int32_t id_ = 0;
    void* userData_ = nullptr;
    bool ownsStack_ = false;
    char name_[kNameCapacity + 1] = {};
    void* stackBase_ = nullptr;  // the caller's block, the mapping, or the current stack's low end
    ExceptionState exceptionState_;
    const void* stackTop_ = nullptr;
    const void* stackLimit_ = nullptr;
    std::size_t stackSize_ = 0;
    std::size_t mappedSize_ = 0;
    void* asanFakeStack_ = nullptr;
    unsigned valgrindStackId_ = 0;
    ucontext_t context_{};
};

// A thread that runs entry(id, data) and yields to the scheduler.
class RWorkerThread : public RThread {
  public:
    using Entry = void (*)(std::int32_t threadId, void* data);

    RWorkerThread(const char* name, void* stackBase, std::size_t stackSize, Entry entry, void* data);
    ~RWorkerThread() override;

    // entry(id, data) inside a guarded block; a failure other than 0 and 1638
    // goes to OnFailure. Nothing without an entry (the application thread).
    void Run() override;
    virtual void OnFailure(std::int16_t error, std::int32_t message);
    // Keep the running failure chain as this thread's own and put the outer
    // one back; SwitchIn the reverse.
    virtual void SwitchOut();
    virtual void SwitchIn();

    // Raises 1638 when killed and not yet told; otherwise, unless the no-yield
    // count is above 0, the thread is killed or the current tick is not past
    // the yield deadline, lets the scheduler run others, raises 1638 when the
    // thread was killed meanwhile, and sets the deadline to now + slice.
    // Only the current thread yields; for any other thread this does nothing.
    void YieldIfDue(std::uint32_t slice);
    // YieldIfDue without the deadline.
    void YieldNow();
    // The current thread goes to the suspended list and yields.
    void SuspendSelf();

    // While the count is above 0 the thread never yields.
    void BeginNoYield() { ++noYieldCount_; }
    void EndNoYield() { --noYieldCount_; }

    bool IsKilled() const { return killed_; }
    bool KillAcknowledged() const { return killAcknowledged_; }
    std::int32_t KillMessage() const { return killMessage_; }
    std::uint32_t YieldDeadline() const { return yieldDeadline_; }
    // Set for view threads and the application thread.
    bool ViewFlag() const { return viewFlag_ != 0; }

  protected:
    [[noreturn]] void Live() override;
    std::uint8_t viewFlag_ = 0;

  private:
    friend class RThreadManager;

    // Switch to the scheduler and back; then the kill check and the deadline.
    void Wait(std::uint32_t slice);

    std::uint32_t yieldDeadline_ = 0;
    Entry entry_ = nullptr;
    void* data_ = nullptr;
    RFailureFrame* ownChain_ = nullptr;
    RFailureFrame* outerChain_ = nullptr;
    bool killed_ = false;
    bool killAcknowledged_ = false;
    std::int32_t killMessage_ = 0;
    std::int32_t noYieldCount_ = 0;
    bool endedUnlisted_ = false;  // ended, but could not be put on the finished list
};

// A worker thread that draws into a view: it refocuses its view (or the one
// that had the focus when it was switched out) when switched in, and turns a
// failure of its entry into a thread-failure command for the application.
class RViewThread : public RWorkerThread {
  public:
    RViewThread(const char* name, void* stackBase, std::size_t stackSize, Entry entry, void* data,
                RView* view);
    ~RViewThread() override;

    void OnFailure(std::int16_t error, std::int32_t message) override;
    void SwitchOut() override;
    void SwitchIn() override;

    RViewRef* ViewRef() const { return viewRef_; }
    RViewRef* RememberedFocus() const { return focusRef_; }

  private:
    RViewRef* viewRef_ = nullptr;
    RViewRef* focusRef_ = nullptr;
};

// The scheduler, itself the thread "main" on a stack of its own.
class RThreadManager : public RThread {
  public:
    enum Mode : std::int32_t { kNormal = 0, kApplicationNext = 1, kReadyNext = 2 };

    RThreadManager();
    // Deletes the application thread and every thread still listed.
    ~RThreadManager() override;

    // The scheduler loop; runs forever on the manager's stack.
    void Run() override;

    // -1 when the thread has no stack of its own or its stack base is in use;
    // otherwise it goes to the end of the ready list, to start at its first turn.
    void AddThread(RWorkerThread* thread);
    // Nil: the application thread gets the next turn. Otherwise the thread
    // must be ready (else -1) and gets the next turn.
    void RunNext(RWorkerThread* thread);
    // Resumes a suspended thread, marks it killed, gives it the next turn and
    // yields until it has ended. The current thread killing itself raises
    // 1638 at once; the application thread cannot be killed (-1).
    void Kill(RWorkerThread* thread, std::int32_t message);
    // The current thread suspends itself; a ready thread moves to the
    // suspended list. The application thread cannot be suspended (-1).
    void Suspend(RWorkerThread* thread);
    void SuspendCurrent();
    void Resume(RWorkerThread* thread);

    RWorkerThread* FindThread(std::int32_t id) const;
    RWorkerThread* FindThreadByStack(const void* stackBase) const;
    bool HasReadyThreads() const { return !ready_.IsEmpty(); }
    void PurgeFinished();

    // The thread whose turn it is: nil while the scheduler itself runs.
    RThread* CurrentThread() const { return current_; }
    // The current worker (or application) thread; nil while the scheduler runs.
    RWorkerThread* CurrentWorker() const;
    RWorkerThread* ApplicationThread() const { return application_; }
    Mode SchedulingMode() const { return mode_; }
    std::uint32_t ApplicationTurnTick() const { return applicationTurn_; }
    const RPtrList& ReadyList() const { return ready_; }
    const RPtrList& SuspendedList() const { return suspended_; }
    const RPtrList& FinishedList() const { return finished_; }

  protected:
    [[noreturn]] void Live() override;

  private:
    friend class RWorkerThread;
    friend void StartThreadManager();
    friend void DeleteThreadManager();

    // One pass of the scheduler loop.
    void Turn();

    RPtrList ready_;
    RPtrList finished_;
    RPtrList suspended_;
    Mode mode_ = kNormal;
    std::uint32_t applicationTurn_ = 0;
    RThread* current_ = nullptr;
    RWorkerThread* application_ = nullptr;
};

extern RThreadManager* gThreadManager;

// Creates gThreadManager and runs the scheduler, which gives the caller (the
// application thread) its first turn. Does nothing when it already runs.
void StartThreadManager();
// At shutdown, from the application thread (else -1): kills the threads that
// are still ready or suspended, so that their jobs unwind, and deletes the
// manager.
void DeleteThreadManager();
// A new RViewThread handed to the manager (-5 without one); answers its id.
std::int32_t CreateViewThread(const char* name, void* stackBase, std::size_t stackSize,
                              RWorkerThread::Entry entry, void* data, RView* view);
// True for an id of 2 or more that the manager knows.
bool ThreadIdExists(std::int32_t id);
// For an id above 1: kills the thread, waits until it has ended and clears
// the focus-view global.
void KillThreadById(std::int32_t id, std::int32_t message);
void SuspendThreadById(std::int32_t id);
void ResumeThreadById(std::int32_t id);
// YieldIfDue of the current thread unless it is the application thread.
void YieldWorkerIfDue(std::uint32_t slice);
// YieldIfDue of the current thread, whichever it is.
void YieldCurrentThreadIfDue(std::uint32_t slice);

// Saves the running stack's state in `from` and resumes `to`; returns when
// `from` is switched to again. `fromEnds`: `from` has ended and never runs again.
void SwitchThreadContext(RThread* from, RThread* to, bool fromEnds = false);
