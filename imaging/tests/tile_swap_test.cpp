// The swap under real limits and under faults: an image several times the
// memory budget through the tiles, and every call of a swap failed in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/tests/tiles_test_support.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"

namespace {

using TileSwapTest = TileTest;

// A map of 24 MB (1,536 tiles of 16 KB) through the application's cache
// shape while the system has 6 MB to give: the cache grows to what the
// reserve allows, the rest goes to the scratch file, and every tile reads
// back as written.
TEST_F(TileSwapTest, AnImageLargerThanMemoryReadsBackWhole) {
    constexpr std::int32_t kTiles = 1536;
    constexpr SIZE_T kBudget = SIZE_T(6) << 20;
    std::string scratchPath;
    {
        TTileCacheManager reserve(RString15("KTILE"));
        TTileCache cache(&reserve, folder_.Text(), 16, 32767, 16384);
        TTestTileMap map(cache, kTiles);
        scratchPath = ScratchPathOf(cache);
        WinTestSetMemoryBudget(kBudget);
        std::int32_t mostBlocks = 0;
        for (std::int32_t i = 0; i < kTiles; ++i) {
            WriteTilePattern(map[i], i, 11);
            if (cache.BlocksHeld() > mostBlocks) mostBlocks = cache.BlocksHeld();
        }
        std::int32_t wrong = 0;
        for (std::int32_t i = 0; i < kTiles; ++i) wrong += TileHoldsPattern(map[i], i, 11) ? 0 : 1;
        // Seeded random order, twice over.
        std::uint32_t state = 12345;
        for (std::int32_t n = 0; n < 2 * kTiles; ++n) {
            state = state * 1664525u + 1013904223u;
            const std::int32_t i = static_cast<std::int32_t>(state >> 8) % kTiles;
            wrong += TileHoldsPattern(map[i], i, 11) ? 0 : 1;
        }
        const std::int32_t saved = cache.SlotsInUse();
        const bool fileThere = ::access(scratchPath.c_str(), F_OK) == 0;
        WinTestClearMemoryBudget();
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(fileThere);
        EXPECT_GT(mostBlocks, 16);  // it grew while the reserve had room
        // The 16 blocks made before the budget was set do not count against it.
        EXPECT_LE(std::int64_t(mostBlocks - 16) * 16384, std::int64_t(kBudget) - TTileCacheManager::kThreshold);
        EXPECT_GE(saved, kTiles - mostBlocks);
        ExpectSlotsMatchTiles(cache, map);
    }
    EXPECT_NE(::access(scratchPath.c_str(), F_OK), 0);
    EXPECT_TRUE(folder_.Files().empty());
}

// A swap is the write of tile k+1, which evicts tile k (a write), or the
// reload of saved tile 0, which evicts the tile in memory and reads slot 0.
// Slot 32 needs the file to grow (seek to the new end, set the end, seek,
// write).
struct RSwapFault {
    const char* name;
    std::int32_t swap;
    bool reload;
    WinTestFileCall call;
    int skip;
    long long diskSpace;  // -1: the call fails instead
    std::int16_t expected;
};

constexpr std::int32_t kSwapBlock = 4096;

const RSwapFault kSwapFaults[] = {
    {"write of the first slot", 0, false, WinTestFileCall::kWrite, 0, -1, kErrIO},
    {"seek to the first slot", 0, false, WinTestFileCall::kSeek, 0, -1, kErrIO},
    {"write of slot 5", 5, false, WinTestFileCall::kWrite, 0, -1, kErrIO},
    {"disk full at the first slot", 0, false, WinTestFileCall::kWrite, 0, kSwapBlock - 1, kErrDiskFull},
    {"disk full with nothing left", 3, false, WinTestFileCall::kWrite, 0, 0, kErrDiskFull},
    {"seek to the grown end", 32, false, WinTestFileCall::kSeek, 0, -1, kErrDiskFull},
    {"set the grown end", 32, false, WinTestFileCall::kSetEnd, 0, -1, kErrIO},
    {"seek after growing", 32, false, WinTestFileCall::kSeek, 1, -1, kErrIO},
    {"write after growing", 32, false, WinTestFileCall::kWrite, 0, -1, kErrIO},
    {"disk full after growing", 32, false, WinTestFileCall::kWrite, 0, kSwapBlock - 1, kErrDiskFull},
    {"write before a reload", 4, true, WinTestFileCall::kWrite, 0, -1, kErrIO},
    {"seek of a reload", 4, true, WinTestFileCall::kSeek, 1, -1, kErrIO},
    {"read of a reload", 4, true, WinTestFileCall::kRead, 0, -1, kErrIO},
};

void RunSwap(TTestTileMap& map, const RSwapFault& fault) {
    if (fault.reload)
        map[0].Load();
    else
        WriteTilePattern(map[fault.swap + 1], fault.swap + 1, 1);
}

TEST_F(TileSwapTest, EveryFaultOfASwapLosesNothing) {
    for (const RSwapFault& fault : kSwapFaults) {
        SCOPED_TRACE(fault.name);
        TTileCache cache(nullptr, folder_.Text(), 1, 1, kSwapBlock);
        TTestTileMap map(cache, 36);
        ASSERT_TRUE(cache.HasScratchFile());
        // Tiles 0 .. swap written; tile `swap` in memory, the others saved.
        for (std::int32_t i = 0; i <= fault.swap; ++i) WriteTilePattern(map[i], i, 1);
        if (fault.reload) WriteTilePattern(map[fault.swap + 1], fault.swap + 1, 1);
        const std::int32_t slotsBefore = cache.SlotCount();

        if (fault.diskSpace >= 0)
            WinTestSetDiskSpace(fault.diskSpace);
        else
            WinTestFailFileCall(fault.call, fault.skip, 1);
        EXPECT_EQ(RaisedBy([&] { RunSwap(map, fault); }), fault.expected);
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);

        // Nothing lost: the tile that was to go keeps its block and its
        // changed flag (or, for a failed read, the reloaded tile stays saved).
        const std::int32_t leaving = fault.reload ? fault.swap + 1 : fault.swap;
        if (fault.reload && fault.call != WinTestFileCall::kWrite) {
            EXPECT_EQ(map[0].Flags(), TTile::kSaved);
            EXPECT_EQ(map[leaving].Flags(), TTile::kSaved);
        } else {
            EXPECT_EQ(map[leaving].Flags(), TTile::kInMemory | TTile::kChanged | TTile::kOpenForWrite);
        }
        EXPECT_EQ(cache.BlocksHeld(), 1);
        if (fault.swap == 32 && fault.call != WinTestFileCall::kWrite && fault.skip == 0) {
            EXPECT_EQ(cache.SlotCount(), slotsBefore);  // the file did not grow
        }
        ExpectSlotsMatchTiles(cache, map);

        // With the disk in order again the same swap succeeds, and every
        // tile reads back as written.
        EXPECT_EQ(RaisedBy([&] { RunSwap(map, fault); }), kNothingRaised);
        const std::int32_t last = fault.swap + 1;
        for (std::int32_t i = 0; i <= last; ++i) EXPECT_TRUE(TileHoldsPattern(map[i], i, 1)) << "tile " << i;
        ExpectSlotsMatchTiles(cache, map);
    }
}

// A scratch file cut behind the cache's back: the copy is short, which is
// -36, never a block of stale bytes; the cache serves the next request.
TEST_F(TileSwapTest, AShortReadIsAnErrorAndTheCacheGoesOn) {
    TTileCache cache(nullptr, folder_.Text(), 1, 1, kSwapBlock);
    TTestTileMap map(cache, 3);
    WriteTilePattern(map[0], 0, 2);
    map[1].Load();  // tile 0 to slot 0; tile 1 stays clean, so nothing is written after the cut
    ASSERT_EQ(::truncate(ScratchPathOf(cache).c_str(), 100), 0);
    EXPECT_EQ(RaisedBy([&] { map[0].Load(); }), kErrIO);
    EXPECT_EQ(map[0].Flags(), TTile::kSaved);
    EXPECT_EQ(map[0].Data(), nullptr);
    EXPECT_EQ(cache.BlocksHeld(), 1);
    WriteTilePattern(map[2], 2, 2);
    map[1].Load();
    EXPECT_EQ(map[1].Flags(), TTile::kInMemory);
    EXPECT_TRUE(TileHoldsPattern(map[2], 2, 2));
}

}  // namespace
