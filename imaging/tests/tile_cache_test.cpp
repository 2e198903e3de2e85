#include "imaging/tiles/tile_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/tests/support/failure_testing.h"
#include "imaging/tests/tiles_test_support.h"
#include "imaging/tiles/memory_reserve.h"

namespace {

constexpr std::int32_t kAppBlock = 16384;
constexpr std::int16_t kAppMinimum = 16;
constexpr std::int16_t kAppMaximum = 32767;

using TileCacheTest = TileTest;

// The bytes of a file, or empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The application's cache shape under memory the reserve reports as low: the
// 17th block comes from the least recently used unpinned tile, which reads
// back byte for byte.
TEST_F(TileCacheTest, SeventeenthBlockEvictsTheLeastRecentlyUsedTile) {
    TTileCacheManager reserve(RString15("KTILE"));
    TTileCache cache(&reserve, folder_.Text(), kAppMinimum, kAppMaximum, kAppBlock);
    ASSERT_TRUE(cache.HasScratchFile());
    EXPECT_EQ(cache.BlocksHeld(), 16);
    EXPECT_EQ(cache.SpareCount(), 16);
    TTestTileMap map(cache, 18);
    SetMemoryTight();

    for (std::int32_t i = 0; i < 16; ++i) WriteTilePattern(map[i], i, 1);
    EXPECT_EQ(cache.SpareCount(), 0);
    EXPECT_EQ(map[0].Flags(), TTile::kInMemory | TTile::kChanged | TTile::kOpenForWrite);
    // Tile 0 is touched again: tile 1 is now the least recently used; a
    // pinned tile 1 passes the turn to tile 2.
    map[0].Load();
    map[1].Pin();
    SetMemoryLow();
    WriteTilePattern(map[16], 16, 1);
    SetMemoryTight();
    EXPECT_EQ(cache.BlocksHeld(), 16);
    EXPECT_EQ(map[2].Flags(), TTile::kSaved);
    EXPECT_EQ(map[2].Data(), nullptr);
    EXPECT_EQ(map[2].FileOffset(), 0);
    EXPECT_TRUE(map[1].Has(TTile::kInMemory));
    EXPECT_EQ(cache.MostRecent(), &map[16]);
    // Slot 0 holds the block exactly as it was in memory.
    const std::vector<std::uint8_t> bytes = FileBytes(ScratchPathOf(cache));
    ASSERT_GE(bytes.size(), std::size_t(kAppBlock));
    std::uint32_t first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, TilePatternWord(2, 0, 1));

    map[1].Unpin();
    EXPECT_TRUE(TileHoldsPattern(map[2], 2, 1));  // evicts tile 1, unpinned now
    EXPECT_EQ(map[2].Flags(), TTile::kInMemory | TTile::kSaved);
    EXPECT_EQ(map[1].Flags(), TTile::kSaved);
    for (std::int32_t i = 0; i < 17; ++i) EXPECT_TRUE(TileHoldsPattern(map[i], i, 1)) << "tile " << i;
    ExpectSlotsMatchTiles(cache, map);
}

TEST_F(TileCacheTest, PinsNestToAHundredAndEvictionNeedsAnUnpinnedTile) {
    TTileCache cache(nullptr, folder_.Text(), 2, 2, kAppBlock);
    TTestTileMap map(cache, 3);
    TTile& tile = map[0];
    EXPECT_EQ(RaisedBy([&] { tile.Unpin(); }), kErrGeneral);
    for (int i = 0; i < TTile::kMaxPins; ++i) tile.Pin();
    EXPECT_EQ(tile.Flags(), TTile::kPinned);
    EXPECT_EQ(RaisedBy([&] { tile.Pin(); }), kErrGeneral);
    EXPECT_EQ(tile.PinCount(), 100);
    tile.Load();
    EXPECT_EQ(RaisedBy([&] { tile.Evict(); }), kErrGeneral);
    EXPECT_TRUE(tile.Has(TTile::kInMemory));
    for (int i = 0; i < TTile::kMaxPins; ++i) tile.Unpin();
    EXPECT_FALSE(tile.Has(TTile::kPinned));
    EXPECT_EQ(RaisedBy([&] { tile.Unpin(); }), kErrGeneral);

    // Every tile pinned: no block to be had.
    map[0].Pin();
    map[1].LoadForWrite();
    map[1].Pin();
    EXPECT_EQ(RaisedBy([&] { map[2].Load(); }), kErrNoMemory);
    EXPECT_EQ(map[2].Data(), nullptr);
    EXPECT_EQ(cache.BlocksHeld(), 2);
    map[1].Unpin();
    map[2].Load();
    EXPECT_TRUE(map[1].Has(TTile::kSaved));
    map[0].Unpin();
}

// A tile never written reads as the background and takes no slot, not even
// when it leaves memory.
TEST_F(TileCacheTest, NeverWrittenTileReadsAsBackgroundWithoutASlot) {
    TTileCache cache(nullptr, folder_.Text(), 1, 1, kAppBlock);
    TTestTileMap map(cache, 2, 0xC0FFEE11u);
    const long writes = WinTestFileCallCount(WinTestFileCall::kWrite);
    map[0].Load();
    EXPECT_EQ(map.changeNotices, 1);
    EXPECT_EQ(map.lastChanged, 0);
    for (std::int32_t j = 0; j < kAppBlock / 4; ++j) {
        std::uint32_t word;
        std::memcpy(&word, map[0].Data() + 4 * j, 4);
        ASSERT_EQ(word, 0xC0FFEE11u) << "word " << j;
    }
    EXPECT_EQ(map[0].Flags(), TTile::kInMemory);
    map[1].Load();  // takes tile 0's block
    EXPECT_EQ(map[0].Flags(), 0);
    EXPECT_EQ(cache.SlotsInUse(), 0);
    EXPECT_EQ(WinTestFileCallCount(WinTestFileCall::kWrite), writes);
}

// The three steps of AllocateBuffer, ReleaseBuffer's spares and PurgeOne's
// floor.
TEST_F(TileCacheTest, BlocksComeFromSparesThenTheSystemThenEviction) {
    TTileCacheManager reserve(RString15("KTILE"));
    TTileCache cache(&reserve, folder_.Text(), 2, 4, kAppBlock);
    TTestTileMap map(cache, 5);
    SetPlentyOfMemory();
    map[0].Load();
    map[1].Load();
    EXPECT_EQ(cache.SpareCount(), 0);
    EXPECT_EQ(cache.BlocksHeld(), 2);
    map[2].Load();  // new blocks up to the maximum
    map[3].Load();
    EXPECT_EQ(cache.BlocksHeld(), 4);
    map[4].Load();  // then the least recently used tile's
    EXPECT_EQ(cache.BlocksHeld(), 4);
    EXPECT_FALSE(map[0].Has(TTile::kInMemory));
    EXPECT_EQ(cache.LeastRecent(), &map[1]);
    EXPECT_EQ(cache.ListedCount(), 4);

    // Given back: freed above the minimum, kept as spares at it.
    map[4].Evict();
    map[3].Evict();
    EXPECT_EQ(cache.BlocksHeld(), 2);
    EXPECT_EQ(cache.SpareCount(), 0);
    map[2].Evict();
    EXPECT_EQ(cache.BlocksHeld(), 2);
    EXPECT_EQ(cache.SpareCount(), 1);
    // PurgeOne never goes below the minimum.
    EXPECT_FALSE(cache.PurgeOne());
    map[2].Load();
    map[3].Load();
    EXPECT_EQ(cache.BlocksHeld(), 3);
    EXPECT_TRUE(cache.PurgeOne());
    EXPECT_FALSE(map[1].Has(TTile::kInMemory));  // the least recently used
    EXPECT_EQ(cache.BlocksHeld(), 2);
    EXPECT_FALSE(cache.PurgeOne());
}

TEST_F(TileCacheTest, NoNewBlockWhileMemoryIsLowOrTheSystemRefuses) {
    TTileCacheManager reserve(RString15("KTILE"));
    TTileCache cache(&reserve, folder_.Text(), 1, 8, kAppBlock);
    TTestTileMap map(cache, 3);
    map[0].Load();
    SetMemoryLow();
    map[1].Load();
    SetMemoryTight();
    EXPECT_EQ(cache.BlocksHeld(), 1);
    EXPECT_FALSE(map[0].Has(TTile::kInMemory));
    SetPlentyOfMemory();
    WinTestFailGlobalAlloc(0, 1);  // the system refuses the new block
    map[2].Load();
    WinTestClearGlobalAllocFailures();
    EXPECT_EQ(cache.BlocksHeld(), 1);
    EXPECT_FALSE(map[1].Has(TTile::kInMemory));
    // A cache without a reserve takes blocks from the system up to its maximum.
    TTileCache privateCache(nullptr, RString15(""), 0, 2, 64);
    TTestTileMap single(privateCache, 3, 0, false);
    single[0].Load();
    single[1].Load();
    EXPECT_EQ(privateCache.BlocksHeld(), 2);
    EXPECT_EQ(privateCache.ListedCount(), 0);
    EXPECT_EQ(RaisedBy([&] { single[2].Load(); }), kErrNoMemory);  // unmanaged tiles are never evicted
    single.DropTile(0);
    EXPECT_EQ(privateCache.BlocksHeld(), 1);
}

// Slots: i at i x block size, the first free one reused, the file grown by 32
// slots when none is free; deleting a tile frees its slot.
TEST_F(TileCacheTest, ScratchSlotsAreReusedBeforeTheFileGrows) {
    constexpr std::int32_t kBlock = 256;
    TTileCache cache(nullptr, folder_.Text(), 1, 1, kBlock);
    TTestTileMap map(cache, 36);
    EXPECT_EQ(cache.SlotCount(), 32);
    for (std::int32_t i = 0; i < 34; ++i) WriteTilePattern(map[i], i, 7);  // 33 saved
    EXPECT_EQ(cache.SlotCount(), 64);
    EXPECT_EQ(cache.SlotsInUse(), 33);
    for (std::int32_t i = 0; i < 33; ++i) EXPECT_EQ(map[i].FileOffset(), std::int64_t(i) * kBlock) << "tile " << i;
    std::vector<std::uint8_t> bytes = FileBytes(ScratchPathOf(cache));
    EXPECT_EQ(bytes.size(), std::size_t(64) * kBlock);
    std::uint32_t word;
    std::memcpy(&word, bytes.data() + 20 * kBlock + 4, 4);
    EXPECT_EQ(word, TilePatternWord(20, 1, 7));

    map.DropTile(5);
    EXPECT_FALSE(cache.SlotInUse(5));
    WriteTilePattern(map[34], 34, 7);  // saves tile 33 into slot 5
    EXPECT_EQ(map[33].FileOffset(), 5 * kBlock);
    EXPECT_EQ(cache.SlotCount(), 64);
    // A saved tile written again keeps its slot.
    WriteTilePattern(map[0], 0, 8);
    WriteTilePattern(map[35], 35, 7);
    EXPECT_EQ(map[0].FileOffset(), 0);
    EXPECT_TRUE(TileHoldsPattern(map[0], 0, 8));
    EXPECT_TRUE(TileHoldsPattern(map[33], 33, 7));
}

// Scratch files: numbered from one counter, created exclusively (a file or a
// link at the next name is skipped, never opened), deleted with their cache.
TEST_F(TileCacheTest, ScratchFilesAreNumberedExclusiveAndDeletedWithTheCache) {
    TTileCacheManager reserve(RString15("KTILE"));
    std::string firstPath;
    std::int32_t first = 0;
    {
        TTileCache a(&reserve, folder_.Text(), 1, 1, 64);
        TTileCache b(&reserve, folder_.Text(), 1, 1, 64);
        ASSERT_TRUE(a.HasScratchFile());
        first = a.ScratchNumber();
        EXPECT_EQ(b.ScratchNumber(), first + 1);
        firstPath = ScratchPathOf(a);
        EXPECT_EQ(firstPath, folder_.Path() + "KTILE" + std::to_string(first));
        EXPECT_EQ(::access(firstPath.c_str(), F_OK), 0);
    }
    EXPECT_TRUE(folder_.Files().empty());

    // Someone places a file and a link (to a file of theirs, and dangling)
    // at the next three names.
    const std::string prefix = folder_.Path() + "KTILE";
    const std::int32_t next = first + 2;
    RScratchFolder theirs;
    const std::string victim = theirs.Path() + "victim";
    { std::ofstream(victim) << "theirs"; }
    { std::ofstream(prefix + std::to_string(next)) << "placed"; }
    ASSERT_EQ(::symlink(victim.c_str(), (prefix + std::to_string(next + 1)).c_str()), 0);
    ASSERT_EQ(::symlink((theirs.Path() + "absent").c_str(), (prefix + std::to_string(next + 2)).c_str()), 0);
    {
        TTileCache c(&reserve, folder_.Text(), 1, 1, 64);
        TTestTileMap map(c, 2);
        WriteTilePattern(map[0], 0, 1);
        WriteTilePattern(map[1], 1, 1);  // a swap
        EXPECT_EQ(c.ScratchNumber(), next + 3);
    }
    EXPECT_EQ(FileBytes(victim), std::vector<std::uint8_t>({'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_EQ(FileBytes(prefix + std::to_string(next)), std::vector<std::uint8_t>({'p', 'l', 'a', 'c', 'e', 'd'}));
    EXPECT_NE(::access((theirs.Path() + "absent").c_str(), F_OK), 0);
}

// Without a scratch file (a folder that is missing) the cache works in
// memory only and never lets a changed tile go.
TEST_F(TileCacheTest, WithoutAScratchFileChangedTilesStayInMemory) {
    TTileCache cache(nullptr, RString255((folder_.Path() + "missing/").c_str()), 2, 2, 1024);
    EXPECT_FALSE(cache.HasScratchFile());
    TTestTileMap map(cache, 4);
    WriteTilePattern(map[0], 0, 3);
    map[1].Load();  // clean: may go
    map[2].Load();
    EXPECT_FALSE(map[1].Has(TTile::kInMemory));
    WriteTilePattern(map[2], 2, 3);
    EXPECT_EQ(RaisedBy([&] { map[3].Load(); }), kErrNoMemory);
    EXPECT_FALSE(cache.PurgeOne());
    EXPECT_EQ(RaisedBy([&] { map[0].Evict(); }), kErrIO);
    EXPECT_TRUE(TileHoldsPattern(map[0], 0, 3));
    EXPECT_TRUE(TileHoldsPattern(map[2], 2, 3));
}

TEST_F(TileCacheTest, CopyFromCopiesTheBlockAndMarksTheCopyChanged) {
    TTileCache cache(nullptr, folder_.Text(), 2, 2, 512);
    TTestTileMap map(cache, 3);
    WriteTilePattern(map[0], 0, 4);
    map[0].Save();
    map[2].Load();
    map[1].CopyFrom(map[0]);
    EXPECT_EQ(map[1].Flags(), TTile::kInMemory | TTile::kChanged | TTile::kOpenForWrite);
    EXPECT_EQ(map[1].PinCount(), 0);
    EXPECT_EQ(std::memcmp(map[1].Data(), map[0].Data(), 512), 0);
}

}  // namespace
