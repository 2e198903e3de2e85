/*
 * Exercises a pooled allocator from its size classes up to its use by several threads. Requests up
 * to 4096 bytes come from chunks divided into blocks of one class, and larger ones go to
 * GlobalAlloc one by one; a tag in front of the block tells live from freed. The tests look at
 * blocks through Inspect, turn raised errors into codes with RTryCatch, and make GlobalAlloc fail
 * on demand. Pools, the low-memory handler and the armed failures are shared by the whole process,
 * so tests restore what they set, compare counts with earlier ones, or work in a class of their
 * own.
 */
#include "core/memory_manager.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/failure_frames.h"
#include "core/seams.h"
#include "platform/winapi/winapi_testing.h"

#if defined(KESTRIN_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Also works on a freed pooled block, which is how tests see its free tag. A failed lookup is
// recorded without ending the test.
RMemBlockInfo Inspect(const void* block) {
    RMemBlockInfo info;
    EXPECT_TRUE(MemInspectBlock(block, &info)) << block;
    return info;
}

// Writes over a block's header tag, as a stray write of the program would.
void OverwriteTag(void* block, std::uint8_t tag) {
    // The tag is the first byte of the 4-byte header just before the block.
    auto* header = static_cast<std::uint8_t*>(block) - 4;
#if defined(KESTRIN_ASAN)
    // Headers are kept poisoned under AddressSanitizer, so this deliberate write would be reported
    // unless the byte is opened first and closed again afterwards.
    ASAN_UNPOISON_MEMORY_REGION(header, 1);
#endif
    *header = tag;
#if defined(KESTRIN_ASAN)
    ASAN_POISON_MEMORY_REGION(header, 1);
#endif
}

// Arms GlobalAlloc failures for the length of a test.
struct ArmedFailures {
    // Lets `skip` calls through and then fails `count` of them. A failure is used up when it
    // happens, so tests arm again before the next one they need.
    ArmedFailures(int skip, int count) { WinTestFailGlobalAlloc(skip, count); }
    ~ArmedFailures() { WinTestClearGlobalAllocFailures(); }
};

TEST(MemoryManager, ZeroAndNil) {
    EXPECT_EQ(MemAllocate(0), nullptr);
    MemFree(nullptr);
    EXPECT_EQ(MemReallocate(nullptr, 0), nullptr);
    EXPECT_EQ(MemAllocateZeroed(0, 8), nullptr);
}

TEST(MemoryManager, RequestsLandInTheSmallestFittingClass) {
    struct Case {
        std::uint32_t size;
        int sizeClass;
    };
    // Pairs on both sides of a class limit. 32 bytes fill class 8, but 33 go to class 12, because
    // classes 9 to 11 are empty.
    const Case cases[] = {{1, 1},   {4, 1},   {5, 2},   {32, 8},  {33, 12},  {40, 12}, {41, 13},
                          {64, 15}, {65, 16}, {129, 20}, {1025, 32}, {4095, 39}, {4096, 39}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(MemClassForSize(c.size), c.sizeClass);
        void* block = MemAllocate(c.size);
        RMemBlockInfo info = Inspect(block);
        EXPECT_EQ(info.tag, kTagSmallInUse);
        EXPECT_EQ(info.sizeClass, c.sizeClass);
        EXPECT_GE(info.capacity, c.size);
        MemFree(block);
    }
    // One byte over the largest class: the block belongs to no class, and its capacity is exactly
    // what was asked for.
    void* large = MemAllocate(4097);
    RMemBlockInfo info = Inspect(large);
    EXPECT_EQ(info.tag, kTagLargeInUse);
    EXPECT_EQ(info.sizeClass, 0);
    EXPECT_EQ(info.link, 0);
    EXPECT_EQ(info.capacity, 4097u);
    MemFree(large);
}

TEST(MemoryManager, StandardClassTable) {
    const std::uint16_t expected[40] = {0,    4,    8,    12,   16,   20,   24,   28,   32,   0,
                                        0,    0,    40,   48,   56,   64,   80,   96,   112,  128,
                                        160,  192,  224,  256,  320,  384,  448,  512,  640,  768,
                                        896,  1024, 1280, 1536, 1792, 2048, 2560, 3072, 3584, 4096};
    for (int c = 0; c < 40; ++c) EXPECT_EQ(MemClassBlockSize(c), expected[c]) << c;
    // Every size maps to the smallest class that holds it.
    for (std::uint32_t n = 1; n <= 4096; ++n) {
        int c = MemClassForSize(n);
        ASSERT_GE(MemClassBlockSize(c), n) << n;
        // Steps down over the empty classes: for 33 bytes c is 12, and the walk passes 11, 10 and
        // 9 to reach class 8, whose 32 bytes are too few. For 1 to 4 bytes it ends at 0 and there
        // is nothing to compare.
        int smaller = c - 1;
        while (smaller > 0 && MemClassBlockSize(smaller) == 0) --smaller;
        if (smaller > 0) {
            ASSERT_LT(MemClassBlockSize(smaller), n) << n;
        }
    }
    // With a 4-byte header and 16-byte alignment, blocks of 4, 32 and 4096 bytes lie at least 16,
    // 48 and 4112 bytes apart, so small blocks cost far more than their size.
    EXPECT_EQ(MemBlocksPerChunk(1), 1021u);
    EXPECT_EQ(MemBlocksPerChunk(8), 340u);
    EXPECT_EQ(MemBlocksPerChunk(39), 3u);
}

TEST(MemoryManager, BlocksAre16ByteAlignedAndHold_TheirSize) {
    std::vector<void*> blocks;
    // The sizes lie on both sides of the 4096 limit. The blocks stay live together and are filled
    // to the end, so one that ran into a neighbour's header would make a later MemFree raise.
    for (std::uint32_t size : {1u, 3u, 4u, 7u, 12u, 24u, 100u, 1000u, 4096u, 5000u, 100000u}) {
        auto* block = static_cast<std::uint8_t*>(MemAllocate(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
        std::memset(block, 0x5A, size);
        blocks.push_back(block);
    }
    for (void* block : blocks) MemFree(block);
}

TEST(MemoryManager, LaterChunksReturnToTheSystemTheFirstStays) {
    // A new class starts without chunks, so the counts below don't depend on what other tests
    // allocated.
    const std::int16_t sizeClass = MemCreateSizeClass(1000);
    EXPECT_GE(sizeClass, kFirstDedicatedClass);
    EXPECT_EQ(MemClassBlockSize(sizeClass), 1000);
    const std::uint32_t perChunk = MemBlocksPerChunk(sizeClass);
    ASSERT_EQ(perChunk, 16u);

    std::vector<void*> blocks;
    // 16 blocks fill the first chunk and the 17th forces a second. Freeing that one empties the
    // second chunk, which goes back at once, while the first is kept even when empty.
    for (std::uint32_t i = 0; i < perChunk + 1; ++i) blocks.push_back(MemAllocateFromClass(sizeClass));
    EXPECT_EQ(MemChunkCount(sizeClass), 2u);
    EXPECT_EQ(Inspect(blocks.back()).sizeClass, sizeClass);

    MemFree(blocks.back());
    blocks.pop_back();
    EXPECT_EQ(MemChunkCount(sizeClass), 1u);
    for (void* block : blocks) MemFree(block);
    EXPECT_EQ(MemChunkCount(sizeClass), 1u);
    // The kept chunk serves again.
    void* again = MemAllocateFromClass(sizeClass);
    EXPECT_EQ(MemChunkCount(sizeClass), 1u);
    MemFree(again);
}

TEST(MemoryManager, DedicatedClassLimits) {
    EXPECT_EQ(RTryCatch([] { MemCreateSizeClass(20000); }), kErrGeneral);  // no block of that size fits a chunk
    // A negative size is taken as 0, and such a class still hands out a block that can be freed.
    std::int16_t empty = MemCreateSizeClass(-5);
    EXPECT_EQ(MemClassBlockSize(empty), 0);
    void* block = MemAllocateFromClass(empty);
    EXPECT_NE(block, nullptr);
    MemFree(block);
}

TEST(MemoryManagerDeathTest, MoreThan100ClassesRaisesMinus1) {
    // Runs in a child process, since filling the class table here would leave no classes for the
    // tests that follow. The call that raises assigns nothing, so `last` keeps the highest class
    // that was created.
    EXPECT_EXIT(
        {
            std::int16_t last = 0;
            std::int16_t error = RTryCatch([&] {
                for (;;) last = MemCreateSizeClass(16);
            });
            std::exit(error == kErrGeneral && last == kSizeClassCount - 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(MemoryManager, ReallocateCopiesTheSmallerSizeAndZeroFrees) {
    auto* block = static_cast<std::uint8_t*>(MemAllocate(10));
    ASSERT_EQ(Inspect(block).sizeClass, 3);
    // Writes 12 bytes into a request for 10, because class 3 blocks hold 12. Reallocation goes by
    // the capacity and not by the size first asked for, so all 12 must arrive in the new block.
    for (int i = 0; i < 12; ++i) block[i] = static_cast<std::uint8_t>(i + 1);
    auto* grown = static_cast<std::uint8_t*>(MemReallocate(block, 100));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(grown[i], i + 1);
    // The data moved to another block and the old one was freed, so pointers to it are stale after
    // a reallocation.
    EXPECT_EQ(Inspect(block).tag, kTagSmallFree);

    auto* large = static_cast<std::uint8_t*>(MemReallocate(grown, 9000));
    EXPECT_EQ(Inspect(large).tag, kTagLargeInUse);
    EXPECT_EQ(large[11], 12);
    // Going from a large block back to a pooled one copies just the 3 bytes that fit.
    auto* shrunk = static_cast<std::uint8_t*>(MemReallocate(large, 3));
    EXPECT_EQ(shrunk[0], 1);
    EXPECT_EQ(shrunk[2], 3);

    EXPECT_EQ(MemReallocate(shrunk, 0), nullptr);
    EXPECT_EQ(Inspect(shrunk).tag, kTagSmallFree);
}

TEST(MemoryManager, BadPointersRaiseMinus2AndThePoolsStayUsable) {
    const RMemStatistics before = MemGetStatistics();
    void* block = MemAllocate(24);
    MemFree(block);
    EXPECT_EQ(RTryCatch([&] { MemFree(block); }), kErrBadBlock);  // freed twice: its tag is 0xF3
    EXPECT_EQ(RTryCatch([&] { MemReallocate(block, 10); }), kErrBadBlock);

    void* large = MemAllocate(10000);
    MemFree(large);
    EXPECT_EQ(RTryCatch([&] { MemFree(large); }), kErrBadBlock);

    int onStack = 0;
    void* fromMalloc = std::malloc(64);
    void* live = MemAllocate(64);
    // Four kinds of pointer the allocator never handed out: stack, another heap, a misaligned
    // address inside a live block and a 16-byte aligned one. Alignment alone can't tell the last
    // from a real block.
    for (void* foreign : {static_cast<void*>(&onStack), fromMalloc, static_cast<void*>(static_cast<char*>(live) + 4),
                          static_cast<void*>(static_cast<char*>(live) + 16)}) {
        EXPECT_EQ(RTryCatch([&] { MemFree(foreign); }), kErrBadBlock) << foreign;
        EXPECT_EQ(RTryCatch([&] { MemReallocate(foreign, 8); }), kErrBadBlock) << foreign;
    }
    std::free(fromMalloc);
    // Raises if one of the refused calls above had changed the live block.
    MemFree(live);

    // Nothing leaked, and allocation goes on.
    EXPECT_EQ(MemGetStatistics().smallBlocksInUse, before.smallBlocksInUse);
    EXPECT_EQ(MemGetStatistics().largeBlocksInUse, before.largeBlocksInUse);
    void* again = MemAllocate(24);
    EXPECT_NE(again, nullptr);
    MemFree(again);
}

TEST(MemoryManager, CorruptFreeListRaisesMinus2AndEmptiesThatChunksList) {
    // A class of its own keeps the damage away from the pools other tests use.
    const std::int16_t sizeClass = MemCreateSizeClass(2000);
    void* first = MemAllocateFromClass(sizeClass);
    void* second = MemAllocateFromClass(sizeClass);
    MemFree(second);  // now the head of the chunk's free list
    OverwriteTag(second, 0x00);
    // Taking a block checks the tag of the list's head before handing it out. The error is
    // reported without quietly adding a chunk, so the count stays at 1.
    EXPECT_EQ(RTryCatch([&] { MemAllocateFromClass(sizeClass); }), kErrBadBlock);
    EXPECT_EQ(MemChunkCount(sizeClass), 1u);
    // The damaged chunk has no free list any more: the next block comes from a new chunk.
    void* next = MemAllocateFromClass(sizeClass);
    // The first chunk still had free blocks, but they were dropped with its list, so the class has
    // to grow. `first` was live at that time and can still be freed normally.
    EXPECT_EQ(MemChunkCount(sizeClass), 2u);
    EXPECT_EQ(Inspect(next).tag, kTagSmallInUse);
    MemFree(next);
    MemFree(first);
}

// Operator delete must not let an exception out, so a bad pointer ends the program with a message
// where MemFree would raise. The volatile variable keeps the compiler from seeing which block the
// pointer came from.
TEST(MemoryManagerDeathTest, DeleteOfAForeignPointerStopsTheProgram) {
    EXPECT_DEATH(
        {
            char* block = static_cast<char*>(::operator new(64));
            void* volatile inside = block + 8;  // inside a block, not at its start
            ::operator delete(inside);
        },
        "not a live block");
}

#if defined(KESTRIN_ASAN)
// A freed pooled block stays inside its chunk, so the sanitizer knows it is dead only because the
// allocator poisons it. The volatile read can't be optimised away.
TEST(MemoryManagerDeathTest, UseOfAFreedPooledBlockIsReported) {
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile char*>(MemAllocate(48));
            MemFree(const_cast<char*>(block));
            (void)block[0];
        },
        "use-after-poison");
}
#endif

TEST(MemoryManager, OperatorNewZeroFillsAndNeverReturnsNil) {
    // The first round leaves 0xEE behind, so if the second gets the same block back it proves that
    // zeroing happens on allocation and doesn't rely on fresh memory.
    for (int round = 0; round < 2; ++round) {
        auto* bytes = new unsigned char[200];
        for (int i = 0; i < 200; ++i) ASSERT_EQ(bytes[i], 0) << i;
        std::memset(bytes, 0xEE, 200);
        delete[] bytes;
    }
    // Unlike MemAllocate(0), which gives null, operator new must return a pointer for size 0.
    void* empty = ::operator new(0);
    EXPECT_NE(empty, nullptr);
    ::operator delete(empty);

    // 20000 bytes bypass the pools, so the request surely reaches GlobalAlloc. A small one might
    // be served from an existing chunk and never meet the armed failure.
    ArmedFailures armed(0, 1);
    // Called directly: a compiler may leave out the allocation of a new-expression it can see through.
    EXPECT_EQ(RTryCatch([] { ::operator delete[](::operator new[](20000)); }), kErrNoMemory);
    WinTestFailGlobalAlloc(0, 1);
    void* none = ::operator new[](20000, std::nothrow);
    EXPECT_EQ(none, nullptr);
}

TEST(MemoryManager, ExhaustionRaisesMinus108) {
    ArmedFailures armed(0, 1);
    EXPECT_EQ(RTryCatch([] { MemAllocate(8000); }), kErrNoMemory);
    WinTestFailGlobalAlloc(0, 1);
    EXPECT_EQ(RTryCatch([] { MemAllocateRaw(100); }), kErrNoMemory);
    WinTestFailGlobalAlloc(0, 1);
    // Creating the class takes no memory. The first allocation asks for the chunk, and its failure
    // must leave the class with none.
    const std::int16_t sizeClass = MemCreateSizeClass(3000);  // its first chunk cannot be had
    EXPECT_EQ(RTryCatch([&] { MemAllocateFromClass(sizeClass); }), kErrNoMemory);
    EXPECT_EQ(MemChunkCount(sizeClass), 0u);
    // In 32 bits the product wraps to 0x10000, so without a check the caller would get 64 KB and
    // believe it was 4 GB. No failure is armed any more, so the error comes from the check itself.
    EXPECT_EQ(RTryCatch([] { MemAllocateZeroed(0x10000, 0x10001); }), kErrNoMemory);  // the product overflows
}

struct HandlerLog {
    std::vector<void*> blocks;
    // The two answers differ by default: 1 asks for another try while there is no block, 0 accepts
    // the block once there is one.
    int answerWhileNil = 1;
    int answer = 0;
};

std::int32_t LoggingHandler(void* block, std::size_t size, void* refcon) {
    auto* log = static_cast<HandlerLog*>(refcon);
    // The handler is told the size requested from the system, 16 bytes more than the caller's, so
    // tests using this handler have to allocate exactly 8000.
    EXPECT_EQ(size, 8000u + 16u);
    log->blocks.push_back(block);
    return block ? log->answer : log->answerWhileNil;
}

// Puts the earlier handler back even when an assertion leaves the test early. The log must be
// declared before the scope, because the allocator keeps a pointer to it until then.
struct HandlerScope {
    explicit HandlerScope(HandlerLog* log) {
        MemGetLowMemoryHandler(&savedHandler, &savedRefcon);
        MemSetLowMemoryHandler(LoggingHandler, log);
    }
    ~HandlerScope() { MemSetLowMemoryHandler(savedHandler, savedRefcon); }
    RLowMemoryHandler savedHandler = nullptr;
    void* savedRefcon = nullptr;
};

TEST(MemoryManager, LowMemoryHandlerSeesEveryAttempt) {
    HandlerLog log;
    {
        HandlerScope scope(&log);
        // Two failures give three calls: null, null and then the block, which the handler accepts
        // with 0.
        ArmedFailures armed(0, 2);
        void* block = MemAllocate(8000);
        ASSERT_EQ(log.blocks.size(), 3u);
        EXPECT_EQ(log.blocks[0], nullptr);
        EXPECT_EQ(log.blocks[1], nullptr);
        EXPECT_NE(log.blocks[2], nullptr);
        MemFree(block);
    }
    RLowMemoryHandler handler = nullptr;
    void* refcon = nullptr;
    MemGetLowMemoryHandler(&handler, &refcon);
    EXPECT_EQ(handler, nullptr);
}

TEST(MemoryManager, LowMemoryHandlerRetryAndRefusal) {
    HandlerLog log;
    HandlerScope scope(&log);
    const SIZE_T liveBefore = WinTestLiveGlobalBlocks();

    // 1 for an obtained block: it is freed and the allocation tried again.
    log.answer = 1;
    int calls = 0;
    // A lambda converts to a function pointer only if it captures nothing, so the counter travels
    // through refcon. Calls 1 and 2 answer 1 and the block is freed and requested anew; call 3
    // answers 0 and the block is kept.
    MemSetLowMemoryHandler(
        [](void* block, std::size_t, void* refcon) -> std::int32_t {
            int& n = *static_cast<int*>(refcon);
            return ++n < 3 && block ? 1 : 0;
        },
        &calls);
    void* block = MemAllocate(8000);
    EXPECT_EQ(calls, 3);
    MemFree(block);

    // 2 refuses: the block is given back and -108 raised.
    MemSetLowMemoryHandler(LoggingHandler, &log);
    log.answer = 2;
    EXPECT_EQ(RTryCatch([] { MemAllocate(8000); }), kErrNoMemory);
    // A refusal is final: the handler is asked once, with no second try.
    EXPECT_EQ(log.blocks.size(), 1u);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), liveBefore);
}

TEST(MemoryManager, SystemFlagsFollowThePageFileAndRawBlocks) {
    // Above 4096 bytes, so each of these allocations calls GlobalAlloc and leaves its flags to be
    // read.
    void* block = MemAllocate(6000);
    EXPECT_EQ(WinTestLastGlobalAllocFlags(), gSystemAllocFlags);
    MemFree(block);

    // One byte under 1 MB of free page file, which makes the allocator tell the system not to
    // compact or discard memory to satisfy the request.
    WinTestSetAvailPageFile(1048575);
    block = MemAllocate(6000);
    EXPECT_EQ(WinTestLastGlobalAllocFlags(), gSystemAllocFlags | GMEM_NOCOMPACT | GMEM_NODISCARD);
    MemFree(block);
    WinTestResetAvailPageFile();

    void* raw = MemAllocateRaw(1 << 20);
    // 0x30 is GMEM_NOCOMPACT | GMEM_NODISCARD again; raw blocks get both even with the page file
    // back to normal.
    EXPECT_EQ(WinTestLastGlobalAllocFlags(), gSystemAllocFlags | 0x30u);
    EXPECT_FALSE(MemInspectBlock(raw, nullptr));  // no header
    EXPECT_EQ(SystemBlockSize(raw), std::size_t(1) << 20);
    MemFreeRaw(raw);
    int onStack = 0;
    MemFreeRaw(&onStack);  // not a system block: ignored
    MemFreeRaw(nullptr);
}

TEST(MemoryManager, Win32sIsReadFromTheReportedVersion) {
    EXPECT_FALSE(seam::DefaultIsWin32s());
    WinTestSetVersion(VER_PLATFORM_WIN32s, 3, 10, 0);
    // The answer changes as soon as the version does, so it is read on each call and not
    // remembered.
    EXPECT_TRUE(seam::DefaultIsWin32s());
    WinTestResetVersion();
    EXPECT_EQ(gSystemAllocFlags, 0u);
}

// Threads of a library allocate through the same operator new: three threads
// and the main one, which allocated alone until they started, take and free
// small and large blocks of every class at once, each block holding its
// owner's pattern until it is freed; the pools come out whole.
TEST(MemoryManager, ThreadsAllocatingAtOnceKeepThePoolsWhole) {
    const RMemStatistics before = MemGetStatistics();
    const std::uint64_t allocationsBefore = MemTestAllocationCount();
    constexpr int kThreads = 4;
    constexpr int kSteps = 20000;
    // Each thread writes just its own element, and the sums are read after the joins, so no lock
    // is needed.
    int mismatches[kThreads] = {};
    std::thread threads[kThreads - 1];
    auto work = [&mismatches](int t) {
        std::uint32_t seed = 12345u + static_cast<std::uint32_t>(t);
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        struct Held {
            std::uint8_t* block;
            std::uint32_t size;
        };
        std::vector<Held> held;
        // Never more than 64 blocks are held, so the vector allocates once and doesn't disturb the
        // pools during the loop.
        held.reserve(64);
        for (int step = 0; step < kSteps; ++step) {
            if (held.size() < 64 && (held.empty() || next() % 3 != 0)) {
                // About one request in 17 is large, 4097 to 13096 bytes; the others are 1 to 4096
                // and so cover the classes.
                const std::uint32_t size = next() % 17 == 0 ? 4097 + next() % 9000 : 1 + next() % 4096;
                auto* block = static_cast<std::uint8_t*>(MemAllocate(size));
                std::memset(block, 0x40 + t, size);
                held.push_back({block, size});
            } else {
                const std::size_t at = next() % held.size();
                const Held h = held[at];
                // Samples every 97th byte from the first on; another value there means that two
                // threads were given overlapping memory.
                for (std::uint32_t i = 0; i < h.size; i += 97)
                    if (h.block[i] != 0x40 + t) ++mismatches[t];
                MemFree(h.block);
                held[at] = held.back();
                held.pop_back();
            }
        }
        for (const Held& h : held) MemFree(h.block);
    };
    for (int t = 0; t < kThreads - 1; ++t) threads[t] = std::thread(work, t);
    work(kThreads - 1);
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    const RMemStatistics after = MemGetStatistics();
    EXPECT_EQ(after.smallBlocksInUse, before.smallBlocksInUse);
    EXPECT_EQ(after.largeBlocksInUse, before.largeBlocksInUse);
    // A step either allocates or frees, and nothing is freed that wasn't allocated, so at least
    // half of the 4 × 20000 steps are allocations: 40000.
    EXPECT_GE(MemTestAllocationCount() - allocationsBefore, std::uint64_t{kThreads} * kSteps / 2);
}

TEST(MemoryManager, FillPattern) {
    struct Case {
        std::uint32_t count;
        std::vector<std::uint8_t> bytes;
    };
    // Whole 4-byte groups get the pattern in little-endian order, and the 1 to 3 bytes left over
    // repeat its low byte: 7 is 44 33 22 11 and then 44 three times. The last CC shows that
    // nothing was written past the count.
    const Case cases[] = {
        {0, {0xCC, 0xCC}},
        {3, {0x44, 0x44, 0x44, 0xCC}},
        {7, {0x44, 0x33, 0x22, 0x11, 0x44, 0x44, 0x44, 0xCC}},
        {8, {0x44, 0x33, 0x22, 0x11, 0x44, 0x33, 0x22, 0x11, 0xCC}},
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[16];
        std::memset(buffer, 0xCC, sizeof buffer);
        MemFillPattern(0x11223344, buffer, c.count);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + c.bytes.size()), c.bytes) << c.count;
    }
}

TEST(MemoryManager, CopiesMatchMemmoveForEveryOverlap) {
    for (int count = 0; count <= 11; ++count) {
        for (int from = 0; from <= 6; ++from) {
            for (int to = 0; to <= 6; ++to) {
                std::uint8_t ours[24], reference[24];
                // The 24 values are distinct, so a byte copied from the wrong place is noticed.
                // The copies reach at most index 16, and comparing the whole buffer catches writes
                // outside them.
                for (int i = 0; i < 24; ++i) ours[i] = reference[i] = static_cast<std::uint8_t>(i * 7 + 1);
                MemCopyOverlapping(ours + to, ours + from, count);
                std::memmove(reference + to, reference + from, static_cast<std::size_t>(count));
                ASSERT_EQ(std::memcmp(ours, reference, sizeof ours), 0) << count << " " << from << "->" << to;
            }
        }
    }
    std::uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {};
    MemCopyForward(b, a, 6);
    EXPECT_EQ(std::memcmp(a, b, 6), 0);
    std::uint8_t c[6] = {};
    // Copies 5 of 6 bytes, so the last must stay 0: a backward copy that began one byte too far
    // would change it.
    MemCopyBackward(c, a, 5);
    EXPECT_EQ(std::memcmp(a, c, 5), 0);
    EXPECT_EQ(c[5], 0);
}

}  // namespace
