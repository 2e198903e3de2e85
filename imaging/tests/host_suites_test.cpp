/*
 * Drives the buffer and handle routine tables that an RHostSuites object offers to an image
 * module, along with the host handles and options-handle copies behind them. Buffer allocation
 * works only while a suites object is alive: buffers still allocated go with it, and a table
 * copied out of it then refuses. Handles can be made without any suites and outlive them. A handle
 * value is judged by what it turns out to be, a live host handle, global memory or neither.
 */
#include "imaging/host_suites.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/error_codes.h"
#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "imaging/tests/imaging_test_support.h"
#include "platform/winapi/winapi_testing.h"

namespace {

// Fixed global memory as a module would hand it over: the block's address.
FormatHandle NewGlobal(SIZE_T size, std::uint8_t fill) {
    HGLOBAL global = GlobalAlloc(GMEM_FIXED, size);
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(global));
    std::memset(bytes, fill, size);
    return reinterpret_cast<FormatHandle>(bytes);
}

void FreeGlobal(FormatHandle handle) { GlobalFree(GlobalHandle(handle)); }

TEST(HostSuites, SuitesCarryTheirVersionsAndRoutines) {
    BlockCountCheck blocks;
    RHostSuites suites;
    const BufferProcs& buffers = *suites.Buffers();
    const HandleProcs& handles = *suites.Handles();
    EXPECT_EQ(buffers.version, 2);
    EXPECT_EQ(buffers.routineCount, 5);
    EXPECT_EQ(buffers.spaceProc(), 1000000);
    EXPECT_EQ(handles.version, 1);
    EXPECT_EQ(handles.routineCount, 4);
    EXPECT_EQ(handles.lockProc, nullptr);
    EXPECT_EQ(handles.unlockProc, nullptr);

    // The id is the buffer's own address: lockProc gives it back unchanged, so all 300 bytes can
    // be written through it directly.
    FormatBufferId id = nullptr;
    ASSERT_EQ(buffers.allocateProc(300, &id), 0);
    EXPECT_EQ(buffers.lockProc(id, 1), id);
    buffers.unlockProc(id);
    std::memset(id, 0x5A, 300);
    buffers.freeProc(id);
    EXPECT_EQ(suites.LiveBuffers(), 0u);
}

// getSizeProc over every kind of value a module may hand in.
TEST(HostSuites, GetSizeTellsEveryValue) {
    BlockCountCheck blocks;
    RHostSuites suites;
    const HandleProcs& handles = *suites.Handles();

    FormatHandle live = handles.newProc(40);
    FormatHandle large = handles.newProc(70000);
    FormatHandle disposed = handles.newProc(24);
    handles.disposeProc(disposed);
    FormatHandle global = NewGlobal(33, 0);
    // The words of a HostHandle forged outside the allocator.
    alignas(16) std::uint8_t forged[64] = {};
    // The fields are filled in plausibly: the data begins 16 bytes in and the size is the
    // remaining 64 - 16 = 48. What gives it away is only where it lives, so a test of the header
    // alone would accept it.
    HostHandleHeader header;
    header.data = forged + 16;
    header.size = 48;
    header.signature = kHostHandleSignature;
    std::memcpy(forged, &header, sizeof header);
    int onStack = 0;

    struct Case {
        const char* what;
        FormatHandle value;
        std::int32_t size;
        bool hostHandle;
    };
    // Global memory has a size without being a HostHandle, so the two answers are checked apart.
    // The disposed value must answer 0, not its former 24, and the forged one 0, not its 48.
    const Case cases[] = {
        {"null", nullptr, 0, false},
        {"live HostHandle", live, 40, true},
        {"large HostHandle", large, 70000, true},
        {"disposed HostHandle", disposed, 0, false},
        {"forged HostHandle", reinterpret_cast<FormatHandle>(forged), 0, false},
        {"global memory", global, 33, false},
        {"stack address", reinterpret_cast<FormatHandle>(&onStack), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handles.getSizeProc(c.value), c.size) << c.what;
        EXPECT_EQ(IsHostHandle(c.value), c.hostHandle) << c.what;
    }

    // Disposing what is not a live HostHandle changes nothing.
    handles.disposeProc(disposed);
    handles.disposeProc(reinterpret_cast<FormatHandle>(forged));
    // getSizeProc knows this block's size, but disposeProc must not free it; the 33 read below
    // shows it is still there.
    handles.disposeProc(global);
    handles.disposeProc(nullptr);
    EXPECT_EQ(handles.getSizeProc(global), 33);

    // Resizing is refused and leaves the handle as it was.
    std::memset(*live, 0x11, 40);
    EXPECT_EQ(handles.setSizeProc(live, 100), kErrNoMemory);
    EXPECT_EQ(handles.getSizeProc(live), 40);
    EXPECT_EQ((*live)[39], 0x11);

    handles.disposeProc(live);
    handles.disposeProc(large);
    EXPECT_FALSE(IsHostHandle(live));
    FreeGlobal(global);
}

// A HostHandle's data sits right after its header, aligned, and never moves.
TEST(HostSuites, HostHandleLayout) {
    BlockCountCheck blocks;
    FormatHandle handle = NewHostHandle(5);
    ASSERT_NE(handle, nullptr);
    const auto* header = reinterpret_cast<const HostHandleHeader*>(handle);
    EXPECT_EQ(header->data, reinterpret_cast<char*>(handle) + 16);
    EXPECT_EQ(header->size, 5);
    EXPECT_EQ(header->signature, 0x56584448u);  // 'V' in the most significant byte
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(*handle) % 16, 0u);
    DisposeHostHandle(handle);
    EXPECT_EQ(NewHostHandle(-1), nullptr);
}

// Exhaustion is a result: kErrNoMemory and a null id, null handles; nothing unwinds.
TEST(HostSuites, RefusedAllocationsAnswerWithoutUnwinding) {
    BlockCountCheck blocks;
    RHostSuites suites;
    const BufferProcs& buffers = *suites.Buffers();
    const HandleProcs& handles = *suites.Handles();
    struct Case {
        const char* what;
        std::int32_t size;
        bool armFault;
    };
    const Case cases[] = {
        {"negative size", -1, false},
        {"armed allocation fault", 100000, true},
    };
    for (const Case& c : cases) {
        // Both start as a non-null dummy, so a null afterwards proves that the routines wrote or
        // returned it.
        FormatBufferId id = reinterpret_cast<FormatBufferId>(1);
        FormatHandle handle = reinterpret_cast<FormatHandle>(1);
        const std::int16_t error = RTryCatch([&] {
            if (c.armFault) WinTestFailGlobalAlloc(0, 1);
            const std::int16_t result = buffers.allocateProc(c.size, &id);
            if (c.armFault) WinTestFailGlobalAlloc(0, 1);
            handle = handles.newProc(c.size);
            WinTestClearGlobalAllocFailures();
            EXPECT_EQ(result, kErrNoMemory) << c.what;
        });
        // The clear inside the frame is skipped if something unwinds, so it is repeated here; a
        // fault left armed could reach later allocations.
        WinTestClearGlobalAllocFailures();
        EXPECT_EQ(error, 0) << c.what;
        EXPECT_EQ(id, nullptr) << c.what;
        EXPECT_EQ(handle, nullptr) << c.what;
    }
    EXPECT_EQ(suites.LiveBuffers(), 0u);
}

// The table is copied out and used after its suites are destroyed. The routine can still be
// called, but with no suites alive to own a buffer it answers kErrNoMemory and leaves the id null.
TEST(HostSuites, BufferOutsideAnyRunIsRefused) {
    BufferProcs buffers;
    {
        RHostSuites suites;
        buffers = *suites.Buffers();
    }
    FormatBufferId id = nullptr;
    EXPECT_EQ(buffers.allocateProc(16, &id), kErrNoMemory);
    EXPECT_EQ(id, nullptr);
}

// The buffers a module left are freed with the suites; a stale or foreign id
// given to freeProc frees nothing.
TEST(HostSuites, LeftBuffersGoWithTheirRun) {
    BlockCountCheck blocks;
    FormatHandle handle = NewHostHandle(8);
    {
        RHostSuites suites;
        const BufferProcs& buffers = *suites.Buffers();
        FormatBufferId kept[3] = {};
        for (std::int32_t size : {0, 64, 200000}) {
            FormatBufferId id = nullptr;
            ASSERT_EQ(buffers.allocateProc(size, &id), 0);
            ASSERT_NE(id, nullptr);
            // The live count grows by one with each allocation, so sizes 0, 64 and 200000 land in
            // slots 0, 1 and 2. A size of 0 still yields a real id.
            kept[suites.LiveBuffers() - 1] = id;
        }
        // Only the first call frees anything, taking three buffers down to two; the repeat, the
        // host handle and the stack address are ignored.
        buffers.freeProc(kept[1]);
        buffers.freeProc(kept[1]);
        buffers.freeProc(handle);
        int onStack = 0;
        buffers.freeProc(&onStack);
        EXPECT_EQ(suites.LiveBuffers(), 2u);
    }
    EXPECT_TRUE(IsHostHandle(handle));
    DisposeHostHandle(handle);
}

// The options-handle copy rules.
TEST(HostSuites, OptionsHandleCopies) {
    BlockCountCheck blocks;
    const SIZE_T globalsBefore = WinTestLiveGlobalBlocks();

    FormatHandle host = NewHostHandle(6);
    std::memcpy(*host, "abcdef", 6);
    FormatHandle copy = CopyOptionsHandle(host);
    ASSERT_TRUE(IsHostHandle(copy));
    EXPECT_NE(copy, host);
    EXPECT_EQ(HostHandleSize(copy), 6);
    EXPECT_EQ(std::memcmp(*copy, "abcdef", 6), 0);
    DisposeHostHandle(host);
    EXPECT_EQ(std::memcmp(*copy, "abcdef", 6), 0);  // independent of its source
    DisposeHostHandle(copy);

    FormatHandle global = NewGlobal(12, 0x7E);
    FormatHandle globalCopy = CopyOptionsHandle(global);
    ASSERT_NE(globalCopy, global);
    // 0x40 is GMEM_ZEROINIT with GMEM_FIXED. A fixed block's handle is its address, so the copy
    // can be compared and freed like its source.
    EXPECT_EQ(WinTestLastGlobalAllocFlags(), 0x40u);
    EXPECT_EQ(FormatHandleSize(globalCopy), 12);
    EXPECT_EQ(std::memcmp(globalCopy, global, 12), 0);
    FreeGlobal(globalCopy);
    FreeGlobal(global);

    FormatHandle empty = NewGlobal(0, 0);
    EXPECT_EQ(CopyOptionsHandle(empty), nullptr);
    FreeGlobal(empty);

    // A value of unknown kind comes back as it is, so the result is not necessarily a new handle
    // for the caller to free.
    int other = 0;
    const auto foreign = reinterpret_cast<FormatHandle>(&other);
    EXPECT_EQ(CopyOptionsHandle(foreign), foreign);
    EXPECT_EQ(CopyOptionsHandle(nullptr), nullptr);

    host = NewHostHandle(100000);
    WinTestFailGlobalAlloc(0, 1);
    // Unlike the module routines, the copy reports exhaustion by raising, and the source stays the
    // caller's to dispose.
    EXPECT_EQ(RTryCatch([&] { CopyOptionsHandle(host); }), kErrNoMemory);
    WinTestClearGlobalAllocFailures();
    DisposeHostHandle(host);
    EXPECT_EQ(WinTestLiveGlobalBlocks(), globalsBefore);
}

}  // namespace
