#include "core/memory_manager.h"

#include <pthread.h>
#include <sched.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/seams.h"
#include "platform/winapi/winapi.h"

#if defined(KESTRIN_ASAN)
#include <sanitizer/asan_interface.h>
#define KESTRIN_POISON(addr, size) ASAN_POISON_MEMORY_REGION((addr), (size))
#define KESTRIN_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION((addr), (size))
#else
#define KESTRIN_POISON(addr, size) ((void)(addr), (void)(size))
#define KESTRIN_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

// The allocator reads and writes block headers that stay poisoned for the
// program; these functions are exempt from the address checks.
#define KESTRIN_ALLOCATOR_ACCESS __attribute__((no_sanitize("address")))

// A pool chunk: this header, then blocks at a 16-byte stride, each user block
// 16-byte aligned with its 4-byte header directly before it.
struct RPoolChunk {
    RPoolChunk* next = nullptr;
    RPoolChunk* previous = nullptr;
    std::uint16_t firstFree = 0;  // offset of the first free block's header; 0 = none
    std::uint16_t reserved = 0;
    std::uint32_t chunkSize = kChunkSize;
    std::int32_t inUse = 0;
    std::uint16_t sizeClass = 0;
    std::int16_t blockSize = 0;
    std::uint16_t firstBlock = 0;  // offset of the first block's header
    std::uint16_t endLimit = 0;    // every block header lies below this offset
};

namespace {

constexpr std::uint32_t kFirstHeader = 44;  // first user block at offset 48
static_assert(sizeof(RPoolChunk) <= kFirstHeader);
constexpr std::uint32_t kLargeLead = 16;  // a large block's header ends its 16-byte lead
constexpr std::uint32_t kBlockHeaderSize = 4;

std::uint32_t BlockStrideFor(std::uint32_t blockSize) { return (blockSize + kBlockHeaderSize + 15) & ~15u; }
std::uint32_t EndLimitFor(std::uint32_t blockSize) { return kChunkSize - kBlockHeaderSize - blockSize; }

std::uint32_t BlocksFor(std::uint32_t blockSize) {
    if (kFirstHeader + kBlockHeaderSize + blockSize >= kChunkSize) return 0;
    return (EndLimitFor(blockSize) - kFirstHeader - 1) / BlockStrideFor(blockSize) + 1;
}

struct BlockHeader {
    std::uint8_t tag;
    std::uint8_t sizeClass;
    std::uint16_t link;
};

KESTRIN_ALLOCATOR_ACCESS BlockHeader ReadHeader(const void* block) {
    BlockHeader header;
    const auto* raw = static_cast<const volatile std::uint8_t*>(block) - kBlockHeaderSize;
    header.tag = raw[0];
    header.sizeClass = raw[1];
    header.link = static_cast<std::uint16_t>(raw[2] | (raw[3] << 8));
    return header;
}

KESTRIN_ALLOCATOR_ACCESS void WriteHeader(void* block, BlockHeader header) {
    auto* raw = static_cast<volatile std::uint8_t*>(block) - kBlockHeaderSize;
    raw[0] = header.tag;
    raw[1] = header.sizeClass;
    raw[2] = static_cast<std::uint8_t>(header.link & 0xFF);
    raw[3] = static_cast<std::uint8_t>(header.link >> 8);
}

// ---- Address tables ----------------------------------------------------------
// Open addressing over malloc'd storage (never operator new, which is this
// allocator), so that a pointer can be recognised as a live chunk block or a
// live large block without reading memory that is not ours.
class AddressTable {
public:
    constexpr AddressTable() = default;

    bool Insert(std::uintptr_t key, std::uintptr_t value) {
        if ((filled_ + 1) * 4 > capacity_ * 3 && !Rehash()) return false;
        std::size_t j = Slot(key, capacity_);
        while (entries_[j].key != kEmpty && entries_[j].key != kTombstone) j = (j + 1) & (capacity_ - 1);
        if (entries_[j].key == kEmpty) ++filled_;
        entries_[j] = {key, value};
        ++used_;
        return true;
    }

    std::uintptr_t Find(std::uintptr_t key) const {
        const Entry* entry = Locate(key);
        return entry ? entry->value : 0;
    }

    void Erase(std::uintptr_t key) {
        Entry* entry = const_cast<Entry*>(Locate(key));
        if (!entry) return;
        entry->key = kTombstone;
        entry->value = 0;
        --used_;
    }

    std::size_t Size() const { return used_; }

private:
    struct Entry {
        std::uintptr_t key;
        std::uintptr_t value;
    };
    // Keys are never 0 or 1 (addresses and page numbers of real memory).
    static constexpr std::uintptr_t kEmpty = 0;
    static constexpr std::uintptr_t kTombstone = 1;

    static std::size_t Slot(std::uintptr_t key, std::size_t capacity) {
        std::uint64_t h = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h >> 20) & (capacity - 1);
    }

    const Entry* Locate(std::uintptr_t key) const {
        if (capacity_ == 0 || key <= kTombstone) return nullptr;
        std::size_t j = Slot(key, capacity_);
        while (entries_[j].key != kEmpty) {
            if (entries_[j].key == key) return &entries_[j];
            j = (j + 1) & (capacity_ - 1);
        }
        return nullptr;
    }

    bool Rehash() {
        std::size_t capacity = capacity_ ? capacity_ : 1024;
        while ((used_ + 1) * 2 > capacity) capacity *= 2;
        auto* entries = static_cast<Entry*>(std::calloc(capacity, sizeof(Entry)));
        if (!entries) return false;
        for (std::size_t i = 0; i < capacity_; ++i) {
            if (entries_[i].key <= kTombstone) continue;
            std::size_t j = Slot(entries_[i].key, capacity);
            while (entries[j].key != kEmpty) j = (j + 1) & (capacity - 1);
            entries[j] = entries_[i];
        }
        std::free(entries_);
        entries_ = entries;
        capacity_ = capacity;
        filled_ = used_;
        return true;
    }

    Entry* entries_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
};

// Chunks by the 16 KB page in which they start: at most one chunk starts in
// any page, and a pointer lies in a chunk of its own page or of the one before.
constinit AddressTable gChunksByPage;
// Large blocks by their caller's pointer.
constinit AddressTable gLargeBlocks;

constinit std::uint64_t gSmallInUse = 0;
constinit RLowMemoryHandler gLowMemoryHandler = nullptr;
constinit void* gLowMemoryRefcon = nullptr;

// ---- The lock ----------------------------------------------------------------
// The program itself allocates from one thread, but the libraries it loads
// (the display's, fonts', image codecs', a test driver's) may allocate from
// threads of their own, through this same operator new. One lock guards all
// of the allocator's state. Uncontended it costs one atomic exchange and two
// stores; a waiting thread spins briefly, then yields. It is recursive for its
// owner: the low-memory handler runs under it and may free or allocate, and
// a raise inside it allocates nothing but may unwind through a nested entry.
// Constant-initialised, and it never allocates, so static initialisers of
// every unit may allocate before main.
// Tells the processor that this is a spin-wait loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class RAllocatorLock {
public:
    constexpr RAllocatorLock() = default;

    void Lock() {
        const std::uintptr_t self = Self();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        for (std::uint32_t spins = 0; locked_.exchange(true, std::memory_order_acquire);) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins < kSpinsBeforeYield) {
                    CpuRelax();
                } else {
                    spins = 0;
                    sched_yield();
                }
            }
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }

    void Unlock() {
        if (--depth_ > 0) return;
        owner_.store(0, std::memory_order_relaxed);
        locked_.store(false, std::memory_order_release);
    }

private:
    static constexpr std::uint32_t kSpinsBeforeYield = 1000;
    // Only the owner stores its own identity here, and clears it before it
    // lets go, so no other thread can ever read its own identity by mistake.
    static std::uintptr_t Self() { return static_cast<std::uintptr_t>(pthread_self()); }

    std::atomic<bool> locked_{false};
    std::atomic<std::uintptr_t> owner_{0};
    std::uint32_t depth_ = 0;  // the owner's alone
};

constinit RAllocatorLock gAllocatorLock;

// Holds the lock for one entry into the allocator; a raise unwinds through it.
// While the process has one thread there is no one to exclude, and the C
// library says so: the flag turns false before a second thread starts (in
// pthread_create, which no allocator entry calls) and stays false, so an
// entry either finds the process single-threaded or locks, and each guard
// undoes exactly what it did. The single-threaded program thus pays a load
// and a branch per allocation instead of the atomic exchange.
class RAllocatorGuard {
public:
    RAllocatorGuard() : locked_(!__libc_single_threaded) {
        if (locked_) gAllocatorLock.Lock();
    }
    ~RAllocatorGuard() {
        if (locked_) gAllocatorLock.Unlock();
    }
    RAllocatorGuard(const RAllocatorGuard&) = delete;
    RAllocatorGuard& operator=(const RAllocatorGuard&) = delete;

private:
    const bool locked_;
};

std::uintptr_t PageOf(std::uintptr_t address) { return (address >> 14) + 2; }  // +2 keeps keys above 1

RPoolChunk* ChunkContaining(const void* pointer) {
    auto address = reinterpret_cast<std::uintptr_t>(pointer);
    for (std::uintptr_t page : {PageOf(address), PageOf(address) - 1}) {
        auto* chunk = reinterpret_cast<RPoolChunk*>(gChunksByPage.Find(page));
        if (!chunk) continue;
        auto start = reinterpret_cast<std::uintptr_t>(chunk);
        if (address >= start && address < start + kChunkSize) return chunk;
    }
    return nullptr;
}

// True when the pointer is the start of a block slot of the chunk.
bool IsBlockSlot(const RPoolChunk* chunk, const void* pointer) {
    std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(pointer) - reinterpret_cast<std::uintptr_t>(chunk);
    std::uintptr_t first = chunk->firstBlock + kBlockHeaderSize;
    if (offset < first) return false;
    std::uintptr_t stride = BlockStrideFor(static_cast<std::uint16_t>(chunk->blockSize));
    if ((offset - first) % stride != 0) return false;
    return offset - kBlockHeaderSize < chunk->endLimit;
}

void* BlockAt(RPoolChunk* chunk, std::uint32_t headerOffset) {
    return reinterpret_cast<std::uint8_t*>(chunk) + headerOffset + kBlockHeaderSize;
}

std::uint16_t OffsetOf(const RPoolChunk* chunk, const void* block) {
    return static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(block) -
                                      reinterpret_cast<const std::uint8_t*>(chunk) - kBlockHeaderSize);
}

// ---- The size-class table ----------------------------------------------------

constexpr std::uint16_t kStandardSizes[] = {
    0,    4,    8,    12,   16,   20,   24,   28,   32,   0,    0,    0,    40,   48,   56,   64,   80,
    96,   112,  128,  160,  192,  224,  256,  320,  384,  448,  512,  640,  768,  896,  1024, 1280, 1536,
    1792, 2048, 2560, 3072, 3584, 4096};
static_assert(sizeof(kStandardSizes) / sizeof(kStandardSizes[0]) == 40);

RSizeClassTable& Table() {
    if (!gSizeClasses) {
        void* block = SystemAllocateWithHandler(sizeof(RSizeClassTable));
        auto* table = new (block) RSizeClassTable();
        for (int c = 0; c < 40; ++c) table->blockSize[c] = kStandardSizes[c];
        table->classesInUse = kFirstDedicatedClass;
        gSizeClasses = table;
    }
    return *gSizeClasses;
}

KESTRIN_ALLOCATOR_ACCESS RPoolChunk* AddChunk(int sizeClass) {
    RSizeClassTable& table = Table();
    void* memory = SystemAllocateWithHandler(kChunkSize);
    auto* chunk = new (memory) RPoolChunk();
    const std::uint32_t blockSize = table.blockSize[sizeClass];
    chunk->sizeClass = static_cast<std::uint16_t>(sizeClass);
    chunk->blockSize = static_cast<std::int16_t>(blockSize);
    chunk->firstBlock = kFirstHeader;
    chunk->endLimit = static_cast<std::uint16_t>(EndLimitFor(blockSize));
    if (!gChunksByPage.Insert(PageOf(reinterpret_cast<std::uintptr_t>(chunk)), reinterpret_cast<std::uintptr_t>(chunk))) {
        SystemFree(memory);
        RaiseError(kErrNoMemory, 0);
    }
    // Free list in address order.
    const std::uint32_t stride = BlockStrideFor(blockSize);
    const std::uint32_t count = BlocksFor(blockSize);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t offset = kFirstHeader + i * stride;
        std::uint32_t next = i + 1 < count ? offset + stride : 0;
        WriteHeader(BlockAt(chunk, offset), {kTagSmallFree, static_cast<std::uint8_t>(sizeClass),
                                             static_cast<std::uint16_t>(next)});
    }
    chunk->firstFree = count ? kFirstHeader : 0;
    KESTRIN_POISON(reinterpret_cast<std::uint8_t*>(chunk) + sizeof(RPoolChunk), kChunkSize - sizeof(RPoolChunk));

    RPoolChunk* last = table.head[sizeClass];
    if (!last) {
        table.head[sizeClass] = chunk;
    } else {
        while (last->next) last = last->next;
        last->next = chunk;
        chunk->previous = last;
    }
    return chunk;
}

KESTRIN_ALLOCATOR_ACCESS void* TakeBlock(RPoolChunk* chunk) {
    if (chunk->firstFree == 0) return nullptr;
    void* block = BlockAt(chunk, chunk->firstFree);
    BlockHeader header = ReadHeader(block);
    if (header.tag != kTagSmallFree || header.sizeClass != chunk->sizeClass) {
        chunk->firstFree = 0;
        RaiseError(kErrBadBlock, 0);
    }
    std::uint16_t offset = chunk->firstFree;
    chunk->firstFree = header.link;
    WriteHeader(block, {kTagSmallInUse, static_cast<std::uint8_t>(chunk->sizeClass), offset});
    ++chunk->inUse;
    ++gSmallInUse;
    KESTRIN_UNPOISON(block, static_cast<std::uint16_t>(chunk->blockSize));
    return block;
}

void* AllocateFromClass(int sizeClass) {
    RSizeClassTable& table = Table();
    void* block = nullptr;
    if (RPoolChunk* current = table.current[sizeClass]) block = TakeBlock(current);
    if (!block) {
        if (!table.head[sizeClass]) AddChunk(sizeClass);
        for (RPoolChunk* chunk = table.head[sizeClass]; chunk; chunk = chunk->next) {
            block = TakeBlock(chunk);
            if (block) {
                table.current[sizeClass] = chunk;
                break;
            }
        }
    }
    if (!block) {
        RPoolChunk* chunk = AddChunk(sizeClass);
        block = TakeBlock(chunk);
        table.current[sizeClass] = chunk;
        if (!block) RaiseError(kErrGeneral, 0);  // a class whose blocks do not fit a chunk
    }
    return block;
}

KESTRIN_ALLOCATOR_ACCESS void FreeSmall(RPoolChunk* chunk, void* block) {
    std::uint16_t offset = OffsetOf(chunk, block);
    KESTRIN_POISON(block, static_cast<std::uint16_t>(chunk->blockSize));
    WriteHeader(block, {kTagSmallFree, static_cast<std::uint8_t>(chunk->sizeClass), chunk->firstFree});
    chunk->firstFree = offset;
    --chunk->inUse;
    --gSmallInUse;
    if (chunk->inUse == 0 && chunk->previous) {
        RSizeClassTable& table = *gSizeClasses;
        table.current[chunk->sizeClass] = nullptr;
        chunk->previous->next = chunk->next;
        if (chunk->next) chunk->next->previous = chunk->previous;
        gChunksByPage.Erase(PageOf(reinterpret_cast<std::uintptr_t>(chunk)));
        KESTRIN_UNPOISON(chunk, kChunkSize);
        SystemFree(chunk);
    }
}

void* AllocateLarge(std::uint32_t size) {
    auto* base = static_cast<std::uint8_t*>(SystemAllocateWithHandler(std::size_t(size) + kLargeLead));
    void* block = base + kLargeLead;
    if (!gLargeBlocks.Insert(reinterpret_cast<std::uintptr_t>(block), 1)) {
        SystemFree(base);
        RaiseError(kErrNoMemory, 0);
    }
    WriteHeader(block, {kTagLargeInUse, 0, 0});
    KESTRIN_POISON(base, kLargeLead);
    return block;
}

// What a pointer handed to MemFree or MemReallocate is.
struct Identified {
    enum Kind { kNone, kSmall, kLarge } kind = kNone;
    RPoolChunk* chunk = nullptr;
};

Identified Identify(const void* block) {
    if (gLargeBlocks.Find(reinterpret_cast<std::uintptr_t>(block))) {
        if (ReadHeader(block).tag == kTagLargeInUse) return {Identified::kLarge, nullptr};
        return {};
    }
    RPoolChunk* chunk = ChunkContaining(block);
    if (!chunk || !IsBlockSlot(chunk, block)) return {};
    BlockHeader header = ReadHeader(block);
    if (header.tag != kTagSmallInUse || header.sizeClass != chunk->sizeClass || header.link != OffsetOf(chunk, block))
        return {};
    return {Identified::kSmall, chunk};
}

void FreeLarge(void* block) {
    gLargeBlocks.Erase(reinterpret_cast<std::uintptr_t>(block));
    auto* base = static_cast<std::uint8_t*>(block) - kLargeLead;
    KESTRIN_UNPOISON(base, kLargeLead);
    WriteHeader(block, {kTagLargeFreeing, 0, 0});
    SystemFree(base);
}

// 0, or -2 when the pointer is not a live block.
int FreeBlock(void* block) {
    if (!block) return 0;
    Identified id = Identify(block);
    switch (id.kind) {
        case Identified::kSmall:
            FreeSmall(id.chunk, block);
            return 0;
        case Identified::kLarge:
            FreeLarge(block);
            return 0;
        case Identified::kNone:
            break;
    }
    return kErrBadBlock;
}

std::uint32_t CapacityOf(const void* block, const Identified& id) {
    if (id.kind == Identified::kSmall) return static_cast<std::uint16_t>(id.chunk->blockSize);
    return static_cast<std::uint32_t>(SystemBlockSize(const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(block)) - kLargeLead) -
                                      kLargeLead);
}

// Set before the program's start-up: Win32s wants moveable system blocks.
const bool kFlagsInitialised = [] {
    if (seam::IsWin32s && seam::IsWin32s()) gSystemAllocFlags = GMEM_MOVEABLE;
    return true;
}();

}  // namespace

constinit std::uint32_t gSystemAllocFlags = 0;
constinit RSizeClassTable* gSizeClasses = nullptr;

// ---- System blocks -----------------------------------------------------------

void* SystemAllocate(std::size_t size) {
    const RAllocatorGuard guard;
    MEMORYSTATUS status;
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    UINT flags = gSystemAllocFlags;
    if (status.dwAvailPageFile < 1048576) flags |= GMEM_NOCOMPACT | GMEM_NODISCARD;
    HGLOBAL handle = GlobalAlloc(flags, size);
    if (!handle) return nullptr;
    void* block = GlobalLock(handle);
    if (!block) GlobalFree(handle);
    return block;
}

std::size_t SystemBlockSize(void* block) {
    const RAllocatorGuard guard;
    HGLOBAL handle = GlobalHandle(block);
    return handle ? GlobalSize(handle) : 0;
}

void SystemFree(void* block) {
    const RAllocatorGuard guard;
    HGLOBAL handle = GlobalHandle(block);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

void* SystemAllocateWithHandler(std::size_t size) {
    const RAllocatorGuard guard;
    void* block = nullptr;
    if (!gLowMemoryHandler) {
        block = SystemAllocate(size);
    } else {
        std::int32_t answer;
        do {
            if (block) SystemFree(block);
            block = SystemAllocate(size);
            answer = gLowMemoryHandler(block, size, gLowMemoryRefcon);
        } while (answer == 1);
        if (answer == 2) {
            if (block) SystemFree(block);
            block = nullptr;
        }
    }
    if (!block && size != 0) RaiseError(kErrNoMemory, 0);
    return block;
}

// ---- Allocation --------------------------------------------------------------

int MemClassForSize(std::uint32_t n) {
    if (n == 0 || n > kLargestSmallBlock) return 0;
    int k = 1;
    while ((1u << k) < n) ++k;
    if (k <= 5) return static_cast<int>((n - 1) >> 2) + 1;
    return static_cast<int>((n - 1) >> (k - 3)) + 4 * k - 16;
}

namespace {

// The test control's state: constant-initialised, so allocations made by
// static initialisers of other units find it ready.
constinit std::uint64_t gAllocationCount = 0;
constinit std::uint64_t gFailSkip = 0;
constinit std::uint64_t gFailCount = 0;

void CountAllocation() {
    ++gAllocationCount;
    if (gFailCount == 0) return;
    if (gFailSkip > 0) {
        --gFailSkip;
        return;
    }
    --gFailCount;
    RaiseError(kErrNoMemory, 0);
}

}  // namespace

void MemTestFailAllocations(std::uint64_t skip, std::uint64_t count) {
    const RAllocatorGuard guard;
    gFailSkip = skip;
    gFailCount = count;
}

void MemTestClearAllocationFailures() { MemTestFailAllocations(0, 0); }

std::uint64_t MemTestAllocationCount() {
    const RAllocatorGuard guard;
    return gAllocationCount;
}

void* MemAllocate(std::uint32_t size) {
    if (size == 0) return nullptr;
    const RAllocatorGuard guard;
    CountAllocation();
    if (size > kLargestSmallBlock) return AllocateLarge(size);
    return AllocateFromClass(MemClassForSize(size));
}

void MemFree(void* block) {
    const RAllocatorGuard guard;
    if (FreeBlock(block) != 0) RaiseError(kErrBadBlock, 0);
}

void* MemAllocateZeroed(std::uint32_t count, std::uint32_t size) {
    std::uint64_t total = std::uint64_t(count) * size;
    if (total > 0xFFFFFFFFull) RaiseError(kErrNoMemory, 0);
    void* block = MemAllocate(static_cast<std::uint32_t>(total));
    if (block) std::memset(block, 0, static_cast<std::size_t>(total));
    return block;
}

void* MemReallocate(void* old, std::uint32_t newSize) {
    // The old block is checked before the new one is taken, so that a bad
    // pointer does not leak the new block.
    const RAllocatorGuard guard;
    Identified id;
    if (old) {
        id = Identify(old);
        if (id.kind == Identified::kNone) RaiseError(kErrBadBlock, 0);
    }
    void* block = MemAllocate(newSize);
    if (!old) return block;
    std::uint32_t oldSize = CapacityOf(old, id);
    std::uint32_t keep = oldSize < newSize ? oldSize : newSize;
    if (keep > 0) std::memcpy(block, old, keep);
    if (id.kind == Identified::kSmall)
        FreeSmall(id.chunk, old);
    else
        FreeLarge(old);
    return block;
}

std::int16_t MemCreateSizeClass(std::int16_t size) {
    const RAllocatorGuard guard;
    RSizeClassTable& table = Table();
    if (table.classesInUse >= kSizeClassCount) RaiseError(kErrGeneral, 0);
    std::uint16_t stored = size < 1 ? 0 : static_cast<std::uint16_t>(size);
    if (BlocksFor(stored) == 0) RaiseError(kErrGeneral, 0);
    std::int16_t sizeClass = static_cast<std::int16_t>(table.classesInUse++);
    table.blockSize[sizeClass] = stored;
    return sizeClass;
}

void* MemAllocateFromClass(std::int16_t sizeClass) {
    const RAllocatorGuard guard;
    CountAllocation();
    return AllocateFromClass(sizeClass);
}

void MemSetLowMemoryHandler(RLowMemoryHandler handler, void* refcon) {
    const RAllocatorGuard guard;
    gLowMemoryHandler = handler;
    gLowMemoryRefcon = refcon;
}

void MemGetLowMemoryHandler(RLowMemoryHandler* handler, void** refcon) {
    const RAllocatorGuard guard;
    if (handler) *handler = gLowMemoryHandler;
    if (refcon) *refcon = gLowMemoryRefcon;
}

void* MemAllocateRaw(std::uint32_t size) {
    const RAllocatorGuard guard;
    HGLOBAL handle = GlobalAlloc(gSystemAllocFlags | GMEM_NOCOMPACT | GMEM_NODISCARD, size);
    if (!handle) RaiseError(kErrNoMemory, 0);
    void* block = GlobalLock(handle);
    if (!block) {
        GlobalFree(handle);
        RaiseError(kErrNoMemory, 0);
    }
    return block;
}

void MemFreeRaw(void* block) { SystemFree(block); }

// ---- Fill and copy -----------------------------------------------------------

void MemFillPattern(std::uint32_t pattern, void* destination, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    for (std::uint32_t i = 0; i < count / 4; ++i, out += 4) std::memcpy(out, &pattern, 4);
    for (std::uint32_t i = 0; i < count % 4; ++i) *out++ = static_cast<std::uint8_t>(pattern);
}

void MemCopyForward(void* destination, const void* source, std::uint32_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    const auto* in = static_cast<const std::uint8_t*>(source);
    for (std::uint32_t i = 0; i < count / 4; ++i, out += 4, in += 4) {
        std::uint32_t word;
        std::memcpy(&word, in, 4);
        std::memcpy(out, &word, 4);
    }
    for (std::uint32_t i = 0; i < count % 4; ++i) *out++ = *in++;
}

void MemCopyBackward(void* destination, const void* source, std::int32_t count) {
    if (count <= 0) return;
    auto* out = static_cast<std::uint8_t*>(destination) + count;
    const auto* in = static_cast<const std::uint8_t*>(source) + count;
    for (std::int32_t i = 0; i < count % 4; ++i) *--out = *--in;
    for (std::int32_t i = 0; i < count / 4; ++i) {
        out -= 4;
        in -= 4;
        std::uint32_t word;
        std::memcpy(&word, in, 4);
        std::memcpy(out, &word, 4);
    }
}

void MemCopyOverlapping(void* destination, const void* source, std::int32_t count) {
    if (count <= 0 || destination == source) return;
    if (destination < source)
        MemCopyForward(destination, source, static_cast<std::uint32_t>(count));
    else
        MemCopyBackward(destination, source, count);
}

// ---- Inspection --------------------------------------------------------------

bool MemInspectBlock(const void* block, RMemBlockInfo* info) {
    if (!block) return false;
    const RAllocatorGuard guard;
    RMemBlockInfo result;
    if (gLargeBlocks.Find(reinterpret_cast<std::uintptr_t>(block))) {
        BlockHeader header = ReadHeader(block);
        result = {header.tag, header.sizeClass, header.link, CapacityOf(block, {Identified::kLarge, nullptr})};
    } else {
        RPoolChunk* chunk = ChunkContaining(block);
        if (!chunk || !IsBlockSlot(chunk, block)) return false;
        BlockHeader header = ReadHeader(block);
        result = {header.tag, header.sizeClass, header.link, static_cast<std::uint16_t>(chunk->blockSize)};
    }
    if (info) *info = result;
    return true;
}

RMemStatistics MemGetStatistics() {
    const RAllocatorGuard guard;
    RMemStatistics stats;
    stats.smallBlocksInUse = gSmallInUse;
    stats.largeBlocksInUse = gLargeBlocks.Size();
    stats.chunks = gChunksByPage.Size();
    return stats;
}

std::uint16_t MemClassBlockSize(int sizeClass) {
    if (sizeClass < 0 || sizeClass >= kSizeClassCount) return 0;
    const RAllocatorGuard guard;
    return Table().blockSize[sizeClass];
}

std::uint32_t MemBlocksPerChunk(int sizeClass) { return BlocksFor(MemClassBlockSize(sizeClass)); }

std::uint32_t MemChunkCount(int sizeClass) {
    if (sizeClass < 0 || sizeClass >= kSizeClassCount) return 0;
    const RAllocatorGuard guard;
    std::uint32_t count = 0;
    for (RPoolChunk* chunk = Table().head[sizeClass]; chunk; chunk = chunk->next) ++count;
    return count;
}

// ---- The global operator new and delete --------------------------------------
// Every object of the program comes from the pools, zero-filled. C++ wants a
// unique pointer for 0 bytes, so new of 0 bytes takes a 1-byte block.

namespace {

void* NewBlock(std::size_t size) {
    if (size > 0xFFFFFFFFull) RaiseError(kErrNoMemory, 0);
    std::uint32_t n = size == 0 ? 1 : static_cast<std::uint32_t>(size);
    void* block = MemAllocate(n);
    std::memset(block, 0, n);
    return block;
}

void* NewBlockNothrow(std::size_t size) noexcept {
    void* block = nullptr;
    try {
        RTryCatch([&] { block = NewBlock(size); });
    } catch (...) {
        block = nullptr;
    }
    return block;
}

// operator delete cannot raise: a bad pointer is reported and stops the program.
void DeleteBlock(void* block) noexcept {
    int error = 0;
    {
        const RAllocatorGuard guard;
        error = FreeBlock(block);
    }
    if (error != 0) {
        std::fprintf(stderr, "kestrin: operator delete of %p, which is not a live block (error -2)\n", block);
        std::abort();
    }
}

void* NewAligned(std::size_t size, std::align_val_t align) {
    std::size_t alignment = static_cast<std::size_t>(align);
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded ? rounded : alignment);
    if (!block) RaiseError(kErrNoMemory, 0);
    std::memset(block, 0, rounded);
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return NewBlock(size); }
void* operator new[](std::size_t size) { return NewBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return NewBlockNothrow(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return NewBlockNothrow(size); }
void operator delete(void* block) noexcept { DeleteBlock(block); }
void operator delete[](void* block) noexcept { DeleteBlock(block); }
void operator delete(void* block, std::size_t) noexcept { DeleteBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { DeleteBlock(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { DeleteBlock(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { DeleteBlock(block); }

// Over-aligned objects (more than 16 bytes) come from the C heap.
void* operator new(std::size_t size, std::align_val_t align) { return NewAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return NewAligned(size, align); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
