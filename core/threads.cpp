/*
 * Runs cooperative threads, each on its own stack, inside one operating-system thread by swapping
 * ucontext contexts. A switch always goes through the scheduler: a worker leaves for
 * RThreadManager, whose Turn picks the next one from ready_ or gives the application thread its
 * turn. The application thread is the code that called StartThreadManager, still on its original
 * stack. Each stack has its own failure chain and C++ exception state, exchanged at every switch.
 * A thread that ends is deleted by the scheduler, since it cannot unmap the stack it is running
 * on.
 */
#include "core/threads.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

#include "core/seams.h"
#include "platform/winapi/winapi.h"

#if defined(KESTRIN_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#define KESTRIN_VALGRIND 1
#endif

// Null until StartThreadManager and again after DeleteThreadManager. Meanwhile the yield, kill,
// suspend and resume functions at the end do nothing, and CreateViewThread raises.
constinit RThreadManager* gThreadManager = nullptr;

namespace {

// Ids only count up, so the id of a deleted thread does not come back for a later one; Kill relies
// on this while it waits.
constinit std::int32_t gNextThreadId = 1;
// The two ends of the switch in progress: the thread that switched and the
// one it resumed (whose first code reads it).
constinit RThread* gSwitchFrom = nullptr;
constinit RThread* gSwitchTo = nullptr;

// The largest stack a thread may ask for; more cannot be meant.
constexpr std::size_t kLargestThreadStack = std::size_t{1} << 30;

// The tick count is in milliseconds, so a tick lasts 16 ms: 1000 ms is tick 62.
std::uint32_t ThreadTicks() {
    return GetTickCount() / 16;
}

std::size_t PageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

std::uintptr_t AlignDown16(std::uintptr_t address) {
    return address & ~std::uintptr_t{15};
}
// 0x1231 becomes 0x1240, while an address that is already a multiple of 16 stays as it is.
std::uintptr_t AlignUp16(std::uintptr_t address) {
    return AlignDown16(address + 15);
}

// Reports a failure that has nowhere else to go; a failure of the report
// itself is logged and dropped.
void ReportLastChance(std::int16_t error, std::int32_t message) {
    RGuarded([&] { seam::ReportFailure(error, message); },
             [&](RFailureFrame& frame) {
                 std::fprintf(stderr, "kestrin: failure %d while reporting failure %d\n", frame.error, error);
             });
}

}  // namespace

// The parts of a switch that run on the stack being entered.
struct ThreadSwitching {
    // Completes a switch on the stack it arrived on (self: the thread now
    // running, nil on a thread's first entry).
    static void Finish(RThread* self) {
#if defined(KESTRIN_ASAN)
        const void* previousBottom = nullptr;
        std::size_t previousSize = 0;
        // A thread entered for the first time has no saved fake stack to restore, hence the null.
        // The two outputs describe the stack just left.
        __sanitizer_finish_switch_fiber(self ? self->asanFakeStack_ : nullptr, &previousBottom,
                                        &previousSize);
        // A thread on a stack it did not map learns the bounds the sanitizer knows.
        RThread* from = gSwitchFrom;
        if (from && from->stackSize_ == 0 && previousBottom) {
            from->stackLimit_ = previousBottom;
            from->stackTop_ = static_cast<const char*>(previousBottom) + previousSize;
        }
#else
        (void)self;
#endif
    }

    // The first code on a thread's own stack.
    static void Start() {
        // A first entry does not return from swapcontext, so the switch has to be completed here.
        // The thread comes from gSwitchTo because the context is made without arguments. Live must
        // not return: uc_link is null, so there is no context to go on with.
        Finish(nullptr);
        gSwitchTo->Live();
    }
};

// ---- RThread -------------------------------------------------------------------

RThread::RThread(const char* name, void* stackBase, std::size_t stackSize) {
    // A longer name is cut at kNameCapacity characters, and strncpy then writes no terminator of
    // its own.
    if (name) std::strncpy(name_, name, kNameCapacity);
    if (stackBase) {
        // First of three kinds of stack: memory the caller provides and keeps owning. The second
        // is mapped here, the third is the stack already in use.
        if (stackSize < kMinimumThreadStack) RaiseError(kErrStackTooSmall, 0);
        stackBase_ = stackBase;
        stackSize_ = stackSize;
        const auto base = reinterpret_cast<std::uintptr_t>(stackBase);
        // Both ends move inwards to multiples of 16, while stackBase_ and stackSize_ keep the
        // caller's values. Base 0x1008 with size 0x10000 gives a limit of 0x1010 and a top of
        // 0x11000.
        stackLimit_ = reinterpret_cast<const void*>(AlignUp16(base));
        stackTop_ = reinterpret_cast<const void*>(AlignDown16(base + stackSize));
    } else if (stackSize > 0) {
        // The cap also keeps the rounding and the extra page below from overflowing.
        if (stackSize > kLargestThreadStack) RaiseError(kErrNoMemory, 0);
        const std::size_t page = PageSize();
        std::size_t size = stackSize < kMinimumThreadStack ? kMinimumThreadStack : stackSize;
        // Rounds up to whole pages, because protection works by page: with pages of 4096 bytes,
        // 70000 becomes 73728.
        size = (size + page - 1) / page * page;
        void* mapping = mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) RaiseError(kErrNoMemory, 0);
        // The guard page below the stack: running off the stack stops the program.
        if (mprotect(mapping, page, PROT_NONE) != 0) {
            // The destructor does not run for an object whose constructor raised, so the mapping
            // is given back here.
            munmap(mapping, size + page);
            RaiseError(kErrNoMemory, 0);
        }
        ownsStack_ = true;
        // stackBase_ is the start of the mapping, guard page included, and is what munmap needs;
        // the usable stack starts one page higher, at stackLimit_.
        stackBase_ = mapping;
        mappedSize_ = size + page;
        stackSize_ = size;
        stackLimit_ = static_cast<char*>(mapping) + page;
        stackTop_ = static_cast<char*>(mapping) + page + size;
    } else {
        // The stack this code runs on, as the system reports it.
        pthread_attr_t attributes;
        void* low = nullptr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstack(&attributes, &low, &size);
            pthread_attr_destroy(&attributes);
        }
        // stackSize_ is not set on this path. Its zero marks a stack that was only adopted: the
        // destructor leaves it alone, and AddThread refuses it. If the query failed, the bounds
        // are null.
        stackBase_ = low;
        stackLimit_ = low;
        stackTop_ = static_cast<char*>(low) + size;
    }
#if defined(KESTRIN_VALGRIND)
    if (stackSize_ > 0) valgrindStackId_ = VALGRIND_STACK_REGISTER(stackLimit_, stackTop_);
#endif
    id_ = gNextThreadId++;
}

// Has to run on another stack than the one it unmaps. Memory that the caller provided is not
// released here.
RThread::~RThread() {
    if (stackSize_ == 0) return;
#if defined(KESTRIN_VALGRIND)
    VALGRIND_STACK_DEREGISTER(valgrindStackId_);
#endif
#if defined(KESTRIN_ASAN)
    // Frames left on the stack keep their redzones poisoned; the memory goes
    // back clean to whoever uses it next.
    __asan_unpoison_memory_region(
        stackLimit_, static_cast<const char*>(stackTop_) - static_cast<const char*>(stackLimit_));
#endif
    if (ownsStack_) munmap(stackBase_, mappedSize_);
}

// Makes the next switch to this thread begin in ThreadSwitching::Start at the top of its stack.
// The application thread does not need it, as its context is filled in when it first switches
// away.
void RThread::PrepareStack() {
    getcontext(&context_);
    context_.uc_stack.ss_sp = const_cast<void*>(stackLimit_);
    context_.uc_stack.ss_size =
        static_cast<std::size_t>(static_cast<const char*>(stackTop_) - static_cast<const char*>(stackLimit_));
    context_.uc_link = nullptr;
    makecontext(&context_, &ThreadSwitching::Start, 0);
}

// Returns only when another switch resumes `from`; with fromEnds set that does not happen. The
// caller exchanges the failure chains itself, before and after.
void SwitchThreadContext(RThread* from, RThread* to, bool fromEnds) {
    // The C++ runtime keeps its exception state per operating-system thread:
    // it is carried with the stack, so that a stack switched out inside a
    // catch clause or an unwinding finds its own state again.
    void* globals = abi::__cxa_get_globals();
    std::memcpy(&from->exceptionState_, globals, sizeof(RThread::ExceptionState));
    std::memcpy(globals, &to->exceptionState_, sizeof(RThread::ExceptionState));
    gSwitchFrom = from;
    gSwitchTo = to;
#if defined(KESTRIN_ASAN)
    // A null first argument tells the sanitizer that this stack is being left for good, so its
    // fake stack can be released.
    __sanitizer_start_switch_fiber(fromEnds ? nullptr : &from->asanFakeStack_, to->stackLimit_,
                                   static_cast<std::size_t>(static_cast<const char*>(to->stackTop_) -
                                                            static_cast<const char*>(to->stackLimit_)));
#else
    (void)fromEnds;
#endif
    // Execution stops here for `from` and goes on here, perhaps many turns later, when it is
    // resumed; only then does Finish run for it.
    swapcontext(&from->context_, &to->context_);
    ThreadSwitching::Finish(from);
}

// ---- RWorkerThread -------------------------------------------------------------

RWorkerThread::RWorkerThread(const char* name, void* stackBase, std::size_t stackSize, Entry entry,
                             void* data)
    : RThread(name, stackBase, stackSize), entry_(entry), data_(data) {}

RWorkerThread::~RWorkerThread() = default;

void RWorkerThread::Run() {
    if (!entry_) return;
    // A failure of the entry function ends the thread and goes to OnFailure; a kill ends it
    // without a report. What OnFailure itself raises passes on to the guard in Live.
    RGuarded([&] { entry_(Id(), data_); },
             [&](RFailureFrame& frame) {
                 if (frame.error != 0 && frame.error != kErrThreadKilled)
                     OnFailure(frame.error, frame.message);
             });
}

void RWorkerThread::OnFailure(std::int16_t, std::int32_t) {}

// The frames of a failure chain lie on the stack that made them, so the chain changes hands with
// the stack. While a worker runs, gFailureChain is its own chain and outerChain_ the scheduler's.
void RWorkerThread::SwitchOut() {
    ownChain_ = gFailureChain;
    gFailureChain = outerChain_;
}

void RWorkerThread::SwitchIn() {
    // Read afresh at each entry, because the scheduler's chain may have changed since this thread
    // last ran.
    outerChain_ = gFailureChain;
    gFailureChain = ownChain_;
}

void RWorkerThread::Live() {
    std::int16_t error = 0;
    std::int32_t message = 0;
    // This stack's chain starts empty, with its outermost frame; the
    // scheduler's chain is the outer one.
    outerChain_ = gFailureChain;
    gFailureChain = nullptr;
    try {
        RGuarded(
            [&] {
                // Puts the chains into the state of a thread that is switched out, so that
                // SwitchIn works on a first entry as it does on a later one. ownChain_ now holds
                // this guard's frame, which catches what SwitchIn raises.
                ownChain_ = gFailureChain;
                gFailureChain = outerChain_;
                SwitchIn();
                // A thread killed before its first turn ends without its entry function being
                // called.
                if (!killed_) Run();
            },
            [&](RFailureFrame& frame) {
                error = frame.error;
                message = frame.message;
            });
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "kestrin: thread \"%s\" ended by an exception: %s\n", Name(), exception.what());
        error = kErrGeneral;
    } catch (...) {
        std::fprintf(stderr, "kestrin: thread \"%s\" ended by an unknown exception\n", Name());
        error = kErrGeneral;
    }
    // Only what OnFailure or a switch raised, or a foreign exception, gets here.
    if (error != 0 && error != kErrThreadKilled) ReportLastChance(error, message);

    RThreadManager* manager = gThreadManager;
    // With current_ null, Turn does not take this switch for a yield and leaves the thread out of
    // ready_.
    manager->current_ = nullptr;
    // If the list cannot take the thread, the flag makes Turn delete it directly, so ending a
    // thread does not depend on Append succeeding.
    RGuarded([&] { manager->finished_.Append(this); }, [&](RFailureFrame&) { endedUnlisted_ = true; });
    ownChain_ = gFailureChain;
    gFailureChain = outerChain_;
    SwitchThreadContext(this, manager, true);
    std::abort();  // an ended thread is never resumed
}

// Gives up the turn and returns when the scheduler resumes this thread. The thread goes back to
// ready_ if current_ still points to it, or stays suspended if SuspendCurrent cleared that.
void RWorkerThread::Wait(std::uint32_t slice) {
    SwitchOut();
    SwitchThreadContext(this, gThreadManager);
    SwitchIn();
    if (killed_ && !killAcknowledged_) {
        // Set before raising, so that a yield in code run by the unwinding does not raise the kill
        // a second time.
        killAcknowledged_ = true;
        RaiseError(kErrThreadKilled, killMessage_);
    }
    yieldDeadline_ = ThreadTicks() + slice;
}

void RWorkerThread::YieldIfDue(std::uint32_t slice) {
    if (!gThreadManager || gThreadManager->current_ != this) return;
    if (killed_ && !killAcknowledged_) RaiseError(kErrThreadKilled, killMessage_);
    // The deadline itself still belongs to the slice: resumed at tick 200 with a slice of 3, the
    // thread yields from tick 204 on. A killed thread keeps its turn while it unwinds.
    if (noYieldCount_ > 0 || killed_ || ThreadTicks() <= yieldDeadline_) return;
    Wait(slice);
}

void RWorkerThread::YieldNow() {
    if (!gThreadManager || gThreadManager->current_ != this) return;
    if (killed_ && !killAcknowledged_) RaiseError(kErrThreadKilled, killMessage_);
    if (noYieldCount_ > 0 || killed_) return;
    Wait(0);
}

void RWorkerThread::SuspendSelf() {
    if (!gThreadManager || gThreadManager->current_ != this) return;
    // This only moves the thread to suspended_; the switch is made by Wait, which comes back after
    // a Resume or a Kill. For the application thread it raises, and no switch follows.
    gThreadManager->SuspendCurrent();
    Wait(0);
}

// ---- RViewThread ---------------------------------------------------------------

RViewThread::RViewThread(const char* name, void* stackBase, std::size_t stackSize, Entry entry, void* data,
                         RView* view)
    : RWorkerThread(name, stackBase, stackSize, entry, data) {
    viewFlag_ = 1;
    // A thread with a view gets it focused at every entry. Without one, it remembers the focused
    // view when it leaves and restores that.
    viewRef_ = view ? seam::GetViewRef(view) : nullptr;
    if (viewRef_) seam::ViewRefAddRef(viewRef_);
}

RViewThread::~RViewThread() {
    if (viewRef_) seam::ViewRefRelease(viewRef_);
    // Still held when the thread is deleted while switched out, since SwitchIn is what normally
    // gives it up.
    if (focusRef_) seam::ViewRefRelease(focusRef_);
}

void RViewThread::OnFailure(std::int16_t error, std::int32_t message) {
    seam::PostThreadFailureCommand(error, message);
}

void RViewThread::SwitchOut() {
    if (!viewRef_) {
        if (focusRef_) {
            seam::ViewRefRelease(focusRef_);
            focusRef_ = nullptr;
        }
        if (RView* focus = seam::FocusView()) {
            focusRef_ = seam::GetViewRef(focus);
            if (focusRef_) seam::ViewRefAddRef(focusRef_);
        }
    }
    // Comes last, so that a failure in the focus calls above still finds this thread's own failure
    // chain. SwitchIn mirrors this by changing the chain first.
    RWorkerThread::SwitchOut();
}

void RViewThread::SwitchIn() {
    RWorkerThread::SwitchIn();
    if (viewRef_) {
        seam::ViewRefFocus(viewRef_);
    } else if (focusRef_) {
        RViewRef* remembered = focusRef_;
        // Cleared before the call, so that the reference is released once, here or in the handler,
        // and not again by the destructor.
        focusRef_ = nullptr;
        RGuarded([&] { seam::ViewRefFocus(remembered); },
                 [&](RFailureFrame& frame) {
                     seam::ViewRefRelease(remembered);
                     RaiseError(frame.error, frame.message);
                 });
        seam::ViewRefRelease(remembered);
    }
}

// ---- RThreadManager ------------------------------------------------------------

RThreadManager::RThreadManager() : RThread("main", nullptr, kMinimumThreadStack) {
    // The scheduler has a mapped stack of its own; size 0 makes this worker adopt the stack of the
    // code that is constructing the manager.
    application_ = new RWorkerThread("pr", nullptr, 0, nullptr, nullptr);
    application_->viewFlag_ = 1;
    PrepareStack();
}

RThreadManager::~RThreadManager() {
    // With the manager as current_, CurrentWorker answers null while the threads are being
    // deleted.
    current_ = this;
    for (RPtrList* list : {&ready_, &suspended_, &finished_}) {
        while (auto* thread = static_cast<RWorkerThread*>(list->PopFirst()))
            delete thread;
    }
    delete application_;
    application_ = nullptr;
    current_ = nullptr;
    if (gThreadManager == this) gThreadManager = nullptr;
}

RWorkerThread* RThreadManager::CurrentWorker() const {
    // Null between turns and while the scheduler deletes threads. The application thread does
    // count as a worker here.
    return current_ && current_ != this ? static_cast<RWorkerThread*>(current_) : nullptr;
}

void RThreadManager::Live() {
    Run();
    std::abort();
}

void RThreadManager::Run() {
    for (;;) {
        // The guard stays in place from turn to turn. A failure that leaves Turn is reported, and
        // the outer loop sets up a new guard and carries on.
        RGuarded(
            [&] {
                for (;;)
                    Turn();
            },
            [](RFailureFrame& frame) { ReportLastChance(frame.error, frame.message); });
    }
}

void RThreadManager::Turn() {
    const bool applicationDue = mode_ == kNormal && ThreadTicks() > applicationTurn_;
    RWorkerThread* next = nullptr;
    if (mode_ == kReadyNext || (mode_ == kNormal && !applicationDue)) {
        next = static_cast<RWorkerThread*>(ready_.PopFirst());
    }
    // A request made by RunNext holds for one turn only.
    mode_ = kNormal;
    if (next) {
        current_ = next;
        // Comes back when the worker yields, suspends itself or ends. `next` is still valid then,
        // because finished threads are not deleted before PurgeFinished below.
        SwitchThreadContext(this, next);
        if (next->endedUnlisted_) {
            current_ = this;
            delete next;
            current_ = nullptr;
        } else if (current_) {
            current_ = nullptr;
            ready_.Append(next);  // it yielded; the slot it left is still there
        }
    } else {
        // Reached when the application thread is due or was asked for, and also when no worker is
        // ready.
        current_ = application_;
        SwitchThreadContext(this, application_);
        current_ = nullptr;
        // Counted from the moment the application thread gives up its turn, so the time it used
        // does not shorten the workers' share.
        applicationTurn_ = ThreadTicks() + kApplicationTurnTicks;
    }
    PurgeFinished();
}

void RThreadManager::AddThread(RWorkerThread* thread) {
    RaiseIfNull(thread);
    // A thread on the stack of the code that made it cannot start elsewhere.
    if (thread->StackSize() == 0 || thread->StackBase() == StackBase() ||
        thread->StackBase() == application_->StackBase() || FindThreadByStack(thread->StackBase())) {
        RaiseError(kErrGeneral, 0);
    }
    // A thread refused above still belongs to the caller. The context is made before the thread
    // enters ready_, where Turn may pick it.
    thread->PrepareStack();
    ready_.Append(thread);
}

void RThreadManager::RunNext(RWorkerThread* thread) {
    if (!thread) {
        mode_ = kApplicationNext;
        return;
    }
    // List positions start at 1, and 0 means the thread is not there. Moving C to the front turns
    // A, B, C into C, A, B.
    const std::int32_t at = ready_.IndexOf(thread);
    if (at == 0) RaiseError(kErrGeneral, 0);
    ready_.RemoveAt(at);
    ready_.InsertAt(1, thread);
    mode_ = kReadyNext;
}

void RThreadManager::Kill(RWorkerThread* thread, std::int32_t message) {
    RaiseIfNull(thread);
    if (thread == application_) RaiseError(kErrGeneral, 0);
    // A thread that kills itself unwinds from here at once; the kill counts as acknowledged, so
    // later yields do not raise it again.
    if (thread == current_) {
        thread->killMessage_ = message;
        thread->killed_ = true;
        thread->killAcknowledged_ = true;
        RaiseError(kErrThreadKilled, message);
    }
    // RunNext takes threads from ready_ only, so a suspended one has to be resumed before it can
    // unwind.
    if (suspended_.IndexOf(thread) > 0) Resume(thread);
    if (ready_.IndexOf(thread) == 0) return;  // it has ended already
    thread->killMessage_ = message;
    thread->killed_ = true;
    thread->killAcknowledged_ = false;
    RunNext(thread);
    RWorkerThread* caller = CurrentWorker();
    if (!caller) return;  // the scheduler's own code cannot wait
    // The thread is deleted while the caller waits, so the loop goes by id and does not touch the
    // pointer. FindThread searches finished_ too, so the wait lasts until the thread has been
    // purged.
    const std::int32_t id = thread->Id();
    while (FindThread(id)) {
        caller->SwitchOut();
        SwitchThreadContext(caller, this);
        caller->SwitchIn();
    }
}

void RThreadManager::Suspend(RWorkerThread* thread) {
    RaiseIfNull(thread);
    if (thread == application_) RaiseError(kErrGeneral, 0);
    if (thread == current_) {
        thread->SuspendSelf();
        return;
    }
    const std::int32_t at = ready_.IndexOf(thread);
    if (at > 0) {
        // Added to the new list before leaving the old one, so a failing Append leaves the thread
        // where it was. Resume keeps the same order.
        suspended_.Append(thread);
        ready_.RemoveAt(at);
    }
}

void RThreadManager::SuspendCurrent() {
    RWorkerThread* thread = CurrentWorker();
    if (!thread) return;
    if (thread == application_) RaiseError(kErrGeneral, 0);
    suspended_.Append(thread);
    current_ = nullptr;
}

void RThreadManager::Resume(RWorkerThread* thread) {
    const std::int32_t at = suspended_.IndexOf(thread);
    if (at > 0) {
        ready_.Append(thread);
        suspended_.RemoveAt(at);
    }
}

RWorkerThread* RThreadManager::FindThread(std::int32_t id) const {
    // The running thread is in none of the lists, as Turn has popped it. For the same reason the
    // application thread is found only while it is running.
    if (RWorkerThread* current = CurrentWorker(); current && current->Id() == id) return current;
    for (const RPtrList* list : {&ready_, &suspended_, &finished_}) {
        for (std::int32_t i = 1; i <= list->Count(); ++i) {
            auto* thread = static_cast<RWorkerThread*>(list->At(i));
            if (thread->Id() == id) return thread;
        }
    }
    return nullptr;
}

RWorkerThread* RThreadManager::FindThreadByStack(const void* stackBase) const {
    if (RWorkerThread* current = CurrentWorker(); current && current->StackBase() == stackBase)
        return current;
    for (const RPtrList* list : {&ready_, &suspended_, &finished_}) {
        for (std::int32_t i = 1; i <= list->Count(); ++i) {
            auto* thread = static_cast<RWorkerThread*>(list->At(i));
            if (thread->StackBase() == stackBase) return thread;
        }
    }
    return nullptr;
}

void RThreadManager::PurgeFinished() {
    if (finished_.IsEmpty()) return;
    RThread* saved = current_;
    current_ = this;
    // Runs on the scheduler's stack, so none of the stacks being unmapped is in use.
    while (auto* thread = static_cast<RWorkerThread*>(finished_.PopFirst()))
        delete thread;
    current_ = saved;
}

// ---- Global operations ---------------------------------------------------------

void StartThreadManager() {
    if (gThreadManager) return;
    gThreadManager = new RThreadManager;
    RWorkerThread* application = gThreadManager->application_;
    // The calling code becomes the application thread here. The scheduler starts on its own stack,
    // finds ready_ empty and switches straight back, so this function returns to its caller as
    // usual.
    application->SwitchOut();
    SwitchThreadContext(application, gThreadManager);
    application->SwitchIn();
}

void DeleteThreadManager() {
    RThreadManager* manager = gThreadManager;
    if (!manager) return;
    // Only the application thread may do this, because the scheduler's stack and the workers'
    // stacks are about to go.
    if (manager->current_ != manager->application_) RaiseError(kErrGeneral, 0);
    for (;;) {
        auto* thread = static_cast<RWorkerThread*>(manager->suspended_.First());
        if (!thread) thread = static_cast<RWorkerThread*>(manager->ready_.First());
        if (!thread) break;
        // Returns once the thread has unwound and been deleted, so each pass takes a fresh first
        // entry, including threads created meanwhile.
        manager->Kill(thread, 0);
    }
    gThreadManager = nullptr;
    delete manager;
}

std::int32_t CreateViewThread(const char* name, void* stackBase, std::size_t stackSize,
                              RWorkerThread::Entry entry, void* data, RView* view) {
    RaiseIfNull(gThreadManager);
    auto* thread = new RViewThread(name, stackBase, stackSize, entry, data, view);
    RGuarded([&] { gThreadManager->AddThread(thread); },
             [&](RFailureFrame& frame) {
                 // AddThread does not take over a thread it refuses, so it is deleted here before
                 // the error is passed on.
                 delete thread;
                 RaiseError(frame.error, frame.message);
             });
    return thread->Id();
}

bool ThreadIdExists(std::int32_t id) {
    // A thread that has ended still counts until the scheduler purges it.
    return id >= 2 && gThreadManager && gThreadManager->FindThread(id);
}

void KillThreadById(std::int32_t id, std::int32_t message) {
    if (id <= 1 || !gThreadManager) return;
    RWorkerThread* thread = gThreadManager->FindThread(id);
    if (!thread) return;
    gThreadManager->Kill(thread, message);
    // Reached only after the killed thread is gone; a thread that kills itself leaves Kill by the
    // raised error and skips this.
    seam::ClearFocusView();
}

void SuspendThreadById(std::int32_t id) {
    if (id <= 1 || !gThreadManager) return;
    if (RWorkerThread* thread = gThreadManager->FindThread(id)) gThreadManager->Suspend(thread);
}

void ResumeThreadById(std::int32_t id) {
    if (id <= 1 || !gThreadManager) return;
    if (RWorkerThread* thread = gThreadManager->FindThread(id)) gThreadManager->Resume(thread);
}

void YieldWorkerIfDue(std::uint32_t slice) {
    if (!gThreadManager) return;
    RWorkerThread* thread = gThreadManager->CurrentWorker();
    // Leaves the application thread out, whereas YieldCurrentThreadIfDue lets it yield as well.
    if (thread && thread != gThreadManager->ApplicationThread()) thread->YieldIfDue(slice);
}

void YieldCurrentThreadIfDue(std::uint32_t slice) {
    if (!gThreadManager) return;
    if (RWorkerThread* thread = gThreadManager->CurrentWorker()) thread->YieldIfDue(slice);
}
