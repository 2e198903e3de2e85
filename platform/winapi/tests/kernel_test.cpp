#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/winapi/winapi.h"
#include "platform/winapi/winapi_testing.h"

namespace {

TEST(GlobalMemory, AllocLockHandleSizeFree) {
    const SIZE_T live = WinTestLiveGlobalBlocks();
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1000);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), live + 1);
    auto* data = static_cast<unsigned char*>(GlobalLock(handle));
    ASSERT_NE(data, nullptr);
    // A handle is not the address of its bytes, so callers have to lock it before they read or
    // write.
    EXPECT_NE(static_cast<void*>(data), handle);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % 16, 0u);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(data[i], 0);
    EXPECT_EQ(GlobalHandle(data), handle);
    EXPECT_EQ(GlobalSize(handle), 1000u);
    EXPECT_FALSE(GlobalUnlock(handle));  // the last lock went
    EXPECT_EQ(GlobalFree(handle), nullptr);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), live);
}

TEST(GlobalMemory, ForeignAddressesAreNotBlocks) {
    int onStack = 0;
    void* fromMalloc = std::malloc(64);
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED, 64);
    auto* data = static_cast<char*>(GlobalLock(handle));
    // One address on the stack, one from another allocator, one a byte inside a real block, and
    // nil. The last but one shows that a block is found only by its exact start.
    for (const void* p : {static_cast<const void*>(&onStack), static_cast<const void*>(fromMalloc),
                          static_cast<const void*>(data + 1), static_cast<const void*>(nullptr)}) {
        EXPECT_EQ(GlobalHandle(p), nullptr);
        EXPECT_EQ(GlobalSize(const_cast<void*>(p)), 0u);
    }
    EXPECT_EQ(GlobalLock(fromMalloc), nullptr);
    // GlobalFree answers nil on success and gives the handle back on failure. Getting the pointer
    // back means it was left alone, so std::free below is still its one release.
    EXPECT_EQ(GlobalFree(fromMalloc), fromMalloc);
    EXPECT_EQ(GlobalFree(handle), nullptr);
    EXPECT_EQ(GlobalFree(handle), handle);  // freed twice
    EXPECT_EQ(GlobalHandle(data), nullptr);
    std::free(fromMalloc);
}

TEST(GlobalMemory, ManyBlocksStayDistinct) {
    HGLOBAL handles[3000];
    for (int i = 0; i < 3000; ++i) {
        // Sizes run from 0 to 49, so blocks of no bytes are made too. Block 301 gets 1 byte with
        // the value 45 (301 & 0xFF).
        handles[i] = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(i % 50));
        std::memset(GlobalLock(handles[i]), i & 0xFF, static_cast<size_t>(i % 50));
    }
    // Freeing every other block first leaves gaps between the survivors, which must still be found
    // by address and keep their own fill.
    for (int i = 0; i < 3000; i += 2) EXPECT_EQ(GlobalFree(handles[i]), nullptr);
    for (int i = 1; i < 3000; i += 2) {
        auto* data = static_cast<unsigned char*>(GlobalLock(handles[i]));
        ASSERT_EQ(GlobalHandle(data), handles[i]);
        if (i % 50) {
            ASSERT_EQ(data[0], i & 0xFF);
        }
        EXPECT_EQ(GlobalFree(handles[i]), nullptr);
    }
}

TEST(GlobalMemory, FaultInjectionAndStatus) {
    // Lets 1 allocation through, then fails the next 2. The fourth works again, so nothing is left
    // over to disturb later tests.
    WinTestFailGlobalAlloc(1, 2);
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 8);
    HGLOBAL second = GlobalAlloc(GMEM_FIXED, 8);
    HGLOBAL third = GlobalAlloc(GMEM_FIXED, 8);
    HGLOBAL fourth = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_NE(fourth, nullptr);
    GlobalFree(first);
    GlobalFree(fourth);

    // Left unfilled on purpose: the call itself has to write dwLength, which the first check below
    // confirms.
    MEMORYSTATUS status;
    WinTestSetAvailPageFile(12345);
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    EXPECT_EQ(status.dwAvailPageFile, 12345u);
    WinTestResetAvailPageFile();
    GlobalMemoryStatus(&status);
    EXPECT_GE(status.dwAvailPageFile, 1048576u);
}

SIZE_T AvailPageFileNow() {
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    return status.dwAvailPageFile;
}

// The system's figure: /proc/meminfo's available memory and free swap, which
// the stand-in may only lower (a cgroup limit), never raise.
TEST(GlobalMemory, ReportsTheSystemFigureLessWhatBlocksTake) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    std::uint64_t systemBytes = 0;
    // A line holds a key, a number and in most cases a unit. Reading the rest with getline copes
    // with lines that have no unit.
    while (meminfo >> key >> kilobytes) {
        if (key == "MemAvailable:" || key == "SwapFree:") systemBytes += kilobytes * 1024;
        std::getline(meminfo, unit);
    }
    ASSERT_GT(systemBytes, 0u);
    // The tick clock held still: the system is not read again in between.
    WinTestSetTickCount(1000);
    const SIZE_T before = AvailPageFileNow();
    EXPECT_GT(before, 0u);

    // A large block counts at once, without waiting for the next reading.
    constexpr SIZE_T kBlock = SIZE_T(64) << 20;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, kBlock);
    ASSERT_NE(block, nullptr);
    const SIZE_T during = AvailPageFileNow();
    GlobalFree(block);
    const SIZE_T after = AvailPageFileNow();
    // The figure drops by exactly the requested size, which can be checked only because the held
    // clock rules out a new reading. A system with less than 64 MB left reports 0, as the unsigned
    // subtraction would otherwise wrap.
    EXPECT_EQ(during, before > kBlock ? before - kBlock : 0);
    EXPECT_EQ(after, before);

    // A fresh reading, 20 ticks on. Other processes move the figure; 1 GB of
    // slack keeps the test honest without making it depend on a quiet machine.
    WinTestAdvanceTickCount(20);
    const SIZE_T fresh = AvailPageFileNow();
    WinTestReleaseTickCount();
    EXPECT_GT(fresh, 0u);
    EXPECT_LE(fresh, systemBytes + (SIZE_T(1) << 30));
}

TEST(GlobalMemory, BudgetShrinksWithLiveBlocksAndGrowsBack) {
    // With a budget of 4 MB, blocks of 1 MB and 3 MB leave 0. Freeing the larger one brings back 3
    // MB.
    WinTestSetMemoryBudget(SIZE_T(4) << 20);
    EXPECT_EQ(AvailPageFileNow(), SIZE_T(4) << 20);
    const SIZE_T liveBefore = WinTestLiveGlobalBytes();
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, SIZE_T(1) << 20);
    HGLOBAL second = GlobalAlloc(GMEM_FIXED, SIZE_T(3) << 20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WinTestLiveGlobalBytes(), liveBefore + (SIZE_T(4) << 20));
    EXPECT_EQ(AvailPageFileNow(), 0u);  // used up: never below 0
    GlobalFree(second);
    EXPECT_EQ(AvailPageFileNow(), SIZE_T(3) << 20);
    // A fixed figure wins over the budget while it is set.
    WinTestSetAvailPageFile(777);
    EXPECT_EQ(AvailPageFileNow(), 777u);
    WinTestResetAvailPageFile();
    EXPECT_EQ(AvailPageFileNow(), SIZE_T(3) << 20);
    GlobalFree(first);
    WinTestClearMemoryBudget();
    // Without a budget the system's own figure is back, which is expected to be above the 4 MB set
    // here.
    EXPECT_GT(AvailPageFileNow(), SIZE_T(4) << 20);
}

TEST(Version, ReportsTheSetVersionAndChecksTheRecordSize) {
    OSVERSIONINFOA info;
    EXPECT_FALSE(GetVersionExA(&info));  // size not set
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 4u);

    WinTestSetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950);
    // The size field set for the call above still holds, so the record can be used again as it is.
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwBuildNumber, 950u);
    WinTestResetVersion();
}

}  // namespace
