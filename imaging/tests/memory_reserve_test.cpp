#include "imaging/tiles/memory_reserve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/memory_manager.h"
#include "core/resource_file.h"
#include "core/tests/support/failure_testing.h"
#include "framework/seams.h"
#include "imaging/tests/tiles_test_support.h"
#include "imaging/tiles/tile_cache.h"

namespace {

using MemoryReserveTest = TileTest;

constexpr std::uint32_t kThreshold = TTileCacheManager::kThreshold;

// A cache that records the order of its deletion.
std::vector<int>* gReserveDeletions = nullptr;

class TRecordedCache final : public TTileCache {
public:
    TRecordedCache(TTileCacheManager* manager, const RString& folder, int id)
        : TTileCache(manager, folder, 0, 8, 4096), id_(id) {}
    ~TRecordedCache() override {
        if (gReserveDeletions) gReserveDeletions->push_back(id_);
    }

private:
    int id_;
};

// Three caches above their minimum, each holding two more blocks than it keeps.
struct TThreeCaches {
    explicit TThreeCaches(TTileCacheManager& reserve, const RString& folder) {
        for (int i = 0; i < 3; ++i) {
            caches.push_back(std::make_unique<TTileCache>(&reserve, folder, 1, 8, 4096));
            maps.push_back(std::make_unique<TTestTileMap>(*caches.back(), 3));
            for (int t = 0; t < 3; ++t) (*maps.back())[t].Load();
        }
    }
    ~TThreeCaches() {
        maps.clear();
        caches.clear();
    }
    std::vector<std::unique_ptr<TTileCache>> caches;
    std::vector<std::unique_ptr<TTestTileMap>> maps;
};

TEST_F(MemoryReserveTest, WithoutCachesMakeRoomAnswersFromTheFreeFigure) {
    TTileCacheManager reserve(RString15("KTILE"));
    EXPECT_EQ(reserve.PurgeOne(nullptr), 0);
    WinTestSetAvailPageFile(kThreshold + 1000);
    std::int64_t freed = 0;
    EXPECT_TRUE(reserve.MakeRoom(nullptr, 1000, &freed));
    EXPECT_FALSE(reserve.MakeRoom(nullptr, 1001, &freed));
    EXPECT_EQ(freed, 0);
    EXPECT_FALSE(reserve.MemoryIsLow());
    WinTestSetAvailPageFile(kThreshold);
    EXPECT_TRUE(reserve.MemoryIsLow());
    EXPECT_FALSE(reserve.PurgeToThreshold());
    WinTestSetAvailPageFile(kThreshold + 1);
    EXPECT_TRUE(reserve.PurgeToThreshold());
}

// One cache is drained to its minimum before the next is asked; after the
// wrap the search starts at the cache that gave last; the excluded cache is
// never asked.
TEST_F(MemoryReserveTest, PurgesDrainOneCacheAfterAnotherAndWrap) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TThreeCaches three(reserve, folder_.Text());
    for (auto& cache : three.caches) ASSERT_EQ(cache->BlocksHeld(), 3);
    auto heldNow = [&] {
        std::string text;
        for (auto& cache : three.caches) text += std::to_string(cache->BlocksHeld());
        return text;
    };
    std::vector<std::string> steps;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(reserve.PurgeOne(nullptr), i < 6 ? 4096 : 0);
        steps.push_back(heldNow() + "@" + std::to_string(reserve.NextCache()));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"233@1", "133@1", "123@2", "113@2", "112@3", "111@3", "111@3"}));

    // Cache 1 gets blocks again: the next search starts at cache 3, wraps.
    (*three.maps[0])[0].Load();
    (*three.maps[0])[1].Load();
    EXPECT_EQ(reserve.PurgeOne(nullptr), 4096);
    EXPECT_EQ(heldNow() + "@" + std::to_string(reserve.NextCache()), "211@1");

    // The excluded cache keeps its blocks even when it alone has any.
    EXPECT_EQ(reserve.PurgeOne(three.caches[0].get()), 0);
    EXPECT_EQ(heldNow(), "211");
    WinTestSetAvailPageFile(kThreshold + 100);
    std::int64_t freed = 0;
    EXPECT_FALSE(reserve.MakeRoom(three.caches[0].get(), 4096, &freed));
    EXPECT_EQ(freed, 0);
    EXPECT_FALSE(reserve.MakeRoom(nullptr, 4096, &freed));
    EXPECT_EQ(freed, 4096);
    EXPECT_EQ(heldNow(), "111");
}

// MakeRoom stops as soon as the goal is met.
TEST_F(MemoryReserveTest, MakeRoomPurgesNoMoreThanNeeded) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TThreeCaches three(reserve, folder_.Text());
    // Each purge frees a raw block; the budget sees it come back.
    WinTestResetAvailPageFile();
    WinTestSetMemoryBudget(kThreshold + 2048);
    std::int64_t freed = 0;
    const bool made = reserve.MakeRoom(nullptr, 6000, &freed);
    WinTestClearMemoryBudget();
    EXPECT_TRUE(made);
    EXPECT_EQ(freed, 4096);
    EXPECT_EQ(three.caches[0]->BlocksHeld(), 2);
    EXPECT_EQ(three.caches[1]->BlocksHeld(), 3);
}

// The handler inside the allocator: a request is given back when memory stays
// at 2 MB after every cache gave what it could; caches give before that.
TEST_F(MemoryReserveTest, AllocationsFailWhenMemoryStaysLow) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TThreeCaches three(reserve, folder_.Text());
    const RMemStatistics before = MemGetStatistics();
    SetMemoryLow();
    // A large block (a system block of its own, so the handler is asked).
    const auto raised = RaisedBy([&] { MemFree(MemAllocate(100000)); });
    SetPlentyOfMemory();
    EXPECT_EQ(raised, kErrNoMemory);
    EXPECT_EQ(MemGetStatistics().largeBlocksInUse, before.largeBlocksInUse);
    for (auto& cache : three.caches) EXPECT_EQ(cache->BlocksHeld(), 1);
    EXPECT_FALSE(ReserveHandlerRunning());

    // Above the threshold the block is kept and nothing is purged.
    (*three.maps[0])[1].Load();
    WinTestSetAvailPageFile(kThreshold + 1);
    void* block = nullptr;
    EXPECT_EQ(RaisedBy([&] { block = MemAllocate(100000); }), kNothingRaised);
    EXPECT_NE(block, nullptr);
    MemFree(block);
    EXPECT_EQ(three.caches[0]->BlocksHeld(), 2);
}

// The handler's answers for a refused request above the threshold: free one
// block and retry (1), or fail (2) when no cache gives.
TEST_F(MemoryReserveTest, RefusedRequestsAboveTheThresholdPurgeOneAndRetry) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TThreeCaches three(reserve, folder_.Text());
    EXPECT_EQ(TTileCacheManager::HandleLowMemory(nullptr, 100, &reserve), 1);
    EXPECT_EQ(three.caches[0]->BlocksHeld(), 2);
    int dummy = 0;
    EXPECT_EQ(TTileCacheManager::HandleLowMemory(&dummy, 100, &reserve), 0);
    EXPECT_EQ(three.caches[0]->BlocksHeld(), 2);
    for (int i = 0; i < 5; ++i) reserve.PurgeOne(nullptr);
    EXPECT_EQ(TTileCacheManager::HandleLowMemory(nullptr, 100, &reserve), 2);
    SetMemoryLow();
    EXPECT_EQ(TTileCacheManager::HandleLowMemory(&dummy, 100, &reserve), 2);
    SetPlentyOfMemory();
}

// A purge saves a changed tile; the allocations made while it saves (the
// handler entered again) keep their blocks even though memory is low.
std::vector<bool>* gInnerAllocations = nullptr;

void AllocateWhileSaving(std::int16_t) {
    if (!gInnerAllocations) return;
    void* block = nullptr;
    RTryCatch([&] { block = MemAllocate(50000); });
    gInnerAllocations->push_back(block != nullptr && ReserveHandlerRunning());
    MemFree(block);
}

TEST_F(MemoryReserveTest, AllocationsInsideAPurgeKeepTheirBlocks) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TTileCache cache(&reserve, folder_.Text(), 1, 4, 4096);
    TTestTileMap map(cache, 2);
    WriteTilePattern(map[0], 0, 5);
    WriteTilePattern(map[1], 1, 5);
    std::vector<bool> inner;
    gInnerAllocations = &inner;
    // The busy cursor turns while the block is written: the inner allocation.
    RSeamOverride<seam::SetCursorByIdFn> cursor(seam::SetCursorById, &AllocateWhileSaving);
    SetMemoryLow();
    const auto raised = RaisedBy([&] { MemFree(MemAllocate(100000)); });
    SetPlentyOfMemory();
    gInnerAllocations = nullptr;
    EXPECT_EQ(raised, kErrNoMemory);
    EXPECT_EQ(inner, std::vector<bool>({true}));
    EXPECT_EQ(map[0].Flags(), TTile::kSaved);  // purged, saved first
    EXPECT_TRUE(TileHoldsPattern(map[0], 0, 5));
    EXPECT_TRUE(TileHoldsPattern(map[1], 1, 5));
}

// A purge whose save fails inside the allocator raises nothing there: the
// request fails as out of memory, the handler's flag is clear again, and the
// next allocation purges as before.
TEST_F(MemoryReserveTest, AFailedPurgeInsideTheHandlerFailsOnlyTheRequest) {
    TTileCacheManager reserve(RString15("KTILE"));
    SetPlentyOfMemory();
    TTileCache cache(&reserve, folder_.Text(), 1, 4, 4096);
    TTestTileMap map(cache, 2);
    WriteTilePattern(map[0], 0, 6);
    WriteTilePattern(map[1], 1, 6);
    WinTestFailFileCall(WinTestFileCall::kWrite, 0, 1);
    SetMemoryLow();
    const auto first = RaisedBy([&] { MemFree(MemAllocate(100000)); });
    EXPECT_FALSE(ReserveHandlerRunning());
    const auto second = RaisedBy([&] { MemFree(MemAllocate(100000)); });
    SetPlentyOfMemory();
    EXPECT_EQ(first, kErrNoMemory);
    EXPECT_EQ(second, kErrNoMemory);
    EXPECT_EQ(cache.BlocksHeld(), 1);  // the second call purged
    EXPECT_TRUE(TileHoldsPattern(map[0], 0, 6));
    EXPECT_TRUE(TileHoldsPattern(map[1], 1, 6));
    // Outside the handler the write error reaches the caller.
    map[0].LoadForWrite();
    WinTestFailFileCall(WinTestFileCall::kWrite, 0, 1);
    EXPECT_EQ(RaisedBy([&] { reserve.PurgeOne(nullptr); }), kErrIO);
}

TEST_F(MemoryReserveTest, ChooseBufferSizeTakesTheLargestThatFits) {
    TTileCacheManager reserve(RString15("KTILE"));
    struct Case {
        std::uint64_t free;
        std::uint32_t expected;
    };
    std::vector<Case> cases;
    for (std::uint32_t size = 1048576; size >= 16384; size /= 2) {
        cases.push_back({kThreshold + std::uint64_t(size), size});
        cases.push_back({kThreshold + std::uint64_t(size) - 1, size == 16384 ? 0 : size / 2});
    }
    cases.push_back({kThreshold, 0});
    cases.push_back({SIZE_T(1) << 32, 1048576});
    for (const Case& c : cases) {
        WinTestSetAvailPageFile(static_cast<SIZE_T>(c.free));
        EXPECT_EQ(reserve.ChooseBufferSize(), c.expected) << "free " << c.free;
    }
}

TEST_F(MemoryReserveTest, DestructorDeletesCachesLastToFirst) {
    std::vector<int> order;
    gReserveDeletions = &order;
    {
        auto* reserve = new TTileCacheManager(RString15("KTILE"));
        new TRecordedCache(reserve, folder_.Text(), 1);
        new TRecordedCache(reserve, folder_.Text(), 2);
        new TRecordedCache(reserve, folder_.Text(), 3);
        EXPECT_EQ(reserve->Caches().Count(), 3);
        EXPECT_EQ(folder_.Files().size(), 3u);
        delete reserve;
    }
    gReserveDeletions = nullptr;
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(folder_.Files().empty());
}

// The handler each reserve replaced goes back when it is deleted, in either
// order, so no allocation calls into a deleted reserve.
std::int32_t OutsideHandler(void*, std::size_t, void*) { return 0; }

TEST_F(MemoryReserveTest, DeletedReservesPutTheirHandlersBack) {
    int outside = 0;
    MemSetLowMemoryHandler(&OutsideHandler, &outside);
    using Installed = std::pair<RLowMemoryHandler, void*>;
    auto current = [] {
        RLowMemoryHandler handler = nullptr;
        void* reference = nullptr;
        MemGetLowMemoryHandler(&handler, &reference);
        return Installed(handler, reference);
    };
    const Installed theOutside(&OutsideHandler, &outside);
    for (bool newestFirst : {true, false}) {
        auto* first = new TTileCacheManager(RString15("A"));
        EXPECT_EQ(current(), Installed(&TTileCacheManager::HandleLowMemory, first));
        auto* second = new TTileCacheManager(RString15("B"));
        EXPECT_EQ(current().second, static_cast<void*>(second));
        if (newestFirst) {
            delete second;
            EXPECT_EQ(current().second, static_cast<void*>(first));
            delete first;
        } else {
            delete first;
            EXPECT_EQ(current().second, static_cast<void*>(second));
            delete second;
        }
        EXPECT_EQ(current(), theOutside) << (newestFirst ? "newest first" : "oldest first");
        // Memory low: an allocation reaches only the outside handler.
        SetMemoryLow();
        void* block = nullptr;
        EXPECT_EQ(RaisedBy([&] { block = MemAllocate(100000); }), kNothingRaised);
        SetPlentyOfMemory();
        MemFree(block);
    }
}

// The base name comes from string list 6500: short enough for names of eight
// characters with a number of three digits.
TEST_F(MemoryReserveTest, ScratchFilesTakeTheBaseNameOfTheResourceFile) {
    RResourceFile* file = OpenResourceFile(KESTRIN_RESOURCE_FILE);
    ASSERT_NE(file, nullptr);
    RResourceFile* saved = gCurrentResourceFile;
    gCurrentResourceFile = file;
    RString255 base;
    FetchListString(base, kScratchFileNameList, 1);
    gCurrentResourceFile = saved;
    CloseResourceFile(file);
    ASSERT_FALSE(base.IsEmpty());
    EXPECT_LE(base.Length(), 5);
    TTileCacheManager reserve(base);
    TTileCache cache(&reserve, folder_.Text(), 1, 1, 64);
    EXPECT_EQ(ScratchPathOf(cache), folder_.Path() + base.CStr() + std::to_string(cache.ScratchNumber()));
}

}  // namespace
