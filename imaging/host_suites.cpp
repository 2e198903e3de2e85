/*
 * Supplies the callback tables a module uses for buffers and handles while it runs, and tracks the
 * buffers it takes. A host handle is one allocator block, a header followed by its data, and each
 * use rechecks that header before trusting it. Constructing an RHostSuites fills both tables and
 * links it at the head of a global list; the static buffer callbacks receive no run, so they find
 * theirs through that list. Destroying it unlinks the run and frees buffers the module left
 * behind. Handles are not tracked this way, so each must be disposed explicitly.
 */
#include "imaging/host_suites.h"

#include <algorithm>
#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/threads.h"
#include "platform/winapi/winapi.h"

namespace {

constexpr std::uint32_t kHeaderSize = sizeof(HostHandleHeader);

HostHandleHeader* HeaderOf(FormatHandle handle) { return reinterpret_cast<HostHandleHeader*>(handle); }

// The handle of a value the system recognises as global memory, else nil.
HGLOBAL RecognisedGlobal(FormatHandle handle) { return handle ? GlobalHandle(handle) : nullptr; }

// The innermost run first; runs of other cooperative threads are skipped.
constinit RHostSuites* gRuns = nullptr;

RThread* CurrentThreadOrNil() { return gThreadManager ? gThreadManager->CurrentThread() : nullptr; }

// A buffer goes back to the allocator inside a frame of its own; a failure
// while freeing is swallowed (a module must never see one, nor a destructor).
void FreeBufferBlock(void* block) {
    RGuarded([&] { MemFree(block); }, [](RFailureFrame&) {});
}

}  // namespace

// ---- HostHandle ------------------------------------------------------------------------

FormatHandle NewHostHandle(std::int32_t size) {
    // With negatives refused, the size is at most 0x7FFFFFFF, so adding the header cannot wrap the
    // 32-bit sum.
    if (size < 0) return nullptr;
    void* block = nullptr;
    RGuarded([&] { block = MemAllocate(kHeaderSize + static_cast<std::uint32_t>(size)); },
             [](RFailureFrame&) {});
    if (!block) return nullptr;
    auto* header = static_cast<HostHandleHeader*>(block);
    header->data = static_cast<std::uint8_t*>(block) + kHeaderSize;
    header->size = size;
    header->signature = kHostHandleSignature;
    return static_cast<FormatHandle>(block);
}

// Decides from the allocator's view of the block first and reads the header only once the block is
// in use and large enough to hold one. The signature alone is not enough: the data pointer must
// also point just past the header, and the size must fit the capacity.
bool IsHostHandle(const void* value) {
    RMemBlockInfo info;
    if (!MemInspectBlock(value, &info)) return false;
    if (info.tag != kTagSmallInUse && info.tag != kTagLargeInUse) return false;
    if (info.capacity < kHeaderSize) return false;
    const auto* header = static_cast<const HostHandleHeader*>(value);
    return header->signature == kHostHandleSignature &&
           header->data == static_cast<const std::uint8_t*>(value) + kHeaderSize && header->size >= 0 &&
           static_cast<std::uint32_t>(header->size) <= info.capacity - kHeaderSize;
}

void DisposeHostHandle(FormatHandle handle) {
    if (!IsHostHandle(handle)) return;
    // Cleared before the free so that leftover bytes cannot pass for a live handle if the block is
    // handed out again.
    HeaderOf(handle)->signature = 0;
    // Recognised as a block in use, so freeing it cannot fail.
    MemFree(handle);
}

std::uint8_t* HostHandleData(FormatHandle handle) {
    return IsHostHandle(handle) ? static_cast<std::uint8_t*>(HeaderOf(handle)->data) : nullptr;
}

std::int32_t HostHandleSize(FormatHandle handle) { return IsHostHandle(handle) ? HeaderOf(handle)->size : 0; }

std::int32_t FormatHandleSize(FormatHandle handle) {
    if (!handle) return 0;
    if (IsHostHandle(handle)) return HeaderOf(handle)->size;
    HGLOBAL global = RecognisedGlobal(handle);
    if (!global) return 0;
    // Clamped to fit the signed result: a block of 0xC0000000 bytes reports 0x7FFFFFFF, not a
    // negative size.
    return static_cast<std::int32_t>(std::min<SIZE_T>(GlobalSize(global), 0x7FFFFFFF));
}

// The copy has the same kind as its source, host handle or global memory. A value that is neither
// comes back unchanged, so the result can be the argument itself, and the caller must not assume
// it owns a separate block. Empty global memory gives nil; running out of memory raises an error.
FormatHandle CopyOptionsHandle(FormatHandle handle) {
    if (IsHostHandle(handle)) {
        const std::int32_t size = HeaderOf(handle)->size;
        FormatHandle copy = NewHostHandle(size);
        if (!copy) RaiseError(kErrNoMemory, 0);
        std::memcpy(HeaderOf(copy)->data, HeaderOf(handle)->data, static_cast<std::size_t>(size));
        return copy;
    }
    HGLOBAL global = RecognisedGlobal(handle);
    if (!global) return handle;
    const SIZE_T size = GlobalSize(global);
    if (size == 0) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!copy) RaiseError(kErrNoMemory, 0);
    // Fixed memory never moves: its address stands for it, as the module's did.
    void* bytes = GlobalLock(copy);
    std::memcpy(bytes, handle, size);
    GlobalUnlock(copy);
    return static_cast<FormatHandle>(bytes);
}

// ---- The suites of one run ----------------------------------------------------------------

RHostSuites::RHostSuites()
    : buffers_(std::make_unique<BufferProcs>()), handles_(std::make_unique<HandleProcs>()) {
    buffers_->version = 2;
    buffers_->routineCount = 5;
    buffers_->allocateProc = AllocateBuffer;
    buffers_->lockProc = LockBuffer;
    buffers_->unlockProc = UnlockBuffer;
    buffers_->freeProc = FreeBuffer;
    buffers_->spaceProc = BufferSpace;
    handles_->version = 1;
    handles_->routineCount = 4;
    handles_->newProc = NewHostHandle;
    handles_->disposeProc = DisposeHostHandle;
    handles_->getSizeProc = FormatHandleSize;
    handles_->setSizeProc = SetHandleSize;
    // Remembered so that CurrentRun can match callbacks to the run of the thread they arrive on.
    thread_ = CurrentThreadOrNil();
    outer_ = gRuns;
    gRuns = this;
}

RHostSuites::~RHostSuites() {
    // Runs on different threads may end in any order, so this one need not be at the head. If B
    // was started after A and A ends first, B's outer_ is redirected to A's outer_.
    for (RHostSuites** link = &gRuns; *link; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
    for (void* buffer : liveBuffers_) FreeBufferBlock(buffer);
}

RHostSuites* RHostSuites::CurrentRun() {
    RThread* thread = CurrentThreadOrNil();
    for (RHostSuites* run = gRuns; run; run = run->outer_)
        if (run->thread_ == thread) return run;
    return nullptr;
}

std::int16_t RHostSuites::AllocateBuffer(std::int32_t size, FormatBufferId* id) {
    void* block = nullptr;
    RHostSuites* run = CurrentRun();
    if (run && size >= 0) {
        RGuarded(
            [&] {
                // A buffer of 0 bytes still has an id of its own.
                block = MemAllocate(size > 0 ? static_cast<std::uint32_t>(size) : 1);
                // Reserved first so that the second push_back needs no memory: a failure cannot
                // leave the two lists with different lengths, which the shared index relies on.
                run->liveSizes_.reserve(run->liveBuffers_.size() + 1);
                run->liveBuffers_.push_back(block);
                run->liveSizes_.push_back(static_cast<std::size_t>(size));
            },
            [&](RFailureFrame&) {
                if (block) FreeBufferBlock(block);
                block = nullptr;
            });
    }
    if (id) *id = block;
    return block ? std::int16_t{0} : kErrNoMemory;
}

// The id is the block's address, so locking has nothing to look up or pin.
void* RHostSuites::LockBuffer(FormatBufferId id, std::uint8_t) { return id; }

void RHostSuites::UnlockBuffer(FormatBufferId) {}

void RHostSuites::FreeBuffer(FormatBufferId id) {
    if (!id) return;
    // Only a buffer of a run in progress is freed: a stale or foreign id (one
    // freed already, a handle) may be another owner's block by now.
    for (RHostSuites* run = gRuns; run; run = run->outer_) {
        auto found = std::find(run->liveBuffers_.begin(), run->liveBuffers_.end(), id);
        if (found == run->liveBuffers_.end()) continue;
        // The size goes first, because its index is computed from found, which the next erase
        // invalidates.
        run->liveSizes_.erase(run->liveSizes_.begin() + (found - run->liveBuffers_.begin()));
        run->liveBuffers_.erase(found);
        FreeBufferBlock(id);
        return;
    }
}

std::int32_t RHostSuites::BufferSpace() { return kFormatBufferSpace; }

// Accepts an address anywhere inside a buffer of the current run: one of 16 bytes at 1000 matches
// 1000 to 1015. An empty buffer matches only its own start and reports size 0. On false, start and
// size are left untouched.
bool RHostSuites::FindLentBuffer(const void* address, const std::uint8_t*& start, std::size_t& size) {
    const RHostSuites* run = CurrentRun();
    if (!run || !address) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (std::size_t i = 0; i < run->liveBuffers_.size(); ++i) {
        const auto begin = reinterpret_cast<std::uintptr_t>(run->liveBuffers_[i]);
        if (at >= begin && at < begin + (run->liveSizes_[i] > 0 ? run->liveSizes_[i] : 1)) {
            start = static_cast<const std::uint8_t*>(run->liveBuffers_[i]);
            size = run->liveSizes_[i];
            return true;
        }
    }
    return false;
}

// Resizing is always refused, and the handle keeps its size and contents.
std::int16_t RHostSuites::SetHandleSize(FormatHandle, std::int32_t) { return kErrNoMemory; }
