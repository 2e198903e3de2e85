// Helpers of the tile and reserve tests: a private scratch folder, a map of
// tiles (the tile owner of these tests), seeded tile patterns, and the
// fixture that puts the stand-in's memory figure and the allocator's handler
// back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/memory_manager.h"
#include "core/rstring.h"
#include "framework/tests/support/test_platform.h"
#include "imaging/tiles/memory_reserve.h"
#include "imaging/tiles/tile_cache.h"
#include "platform/winapi/winapi_testing.h"

// A folder of its own under the temporary folder (mode 0700), removed with
// everything in it at the end.
class RScratchFolder {
public:
    RScratchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-tiles-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) path_ = buffer.data();
    }
    ~RScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    RScratchFolder(const RScratchFolder&) = delete;
    RScratchFolder& operator=(const RScratchFolder&) = delete;

    // Ends with "/".
    std::string Path() const { return path_ + "/"; }
    RString255 Text() const { return RString255(Path().c_str()); }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(path_, ignored))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string path_;
};

// The scratch file's path.
inline std::string ScratchPathOf(const TTileCache& cache) {
    if (!cache.ScratchFile()) return {};
    RString255 path;
    cache.ScratchFile()->GetPath(path);
    return path.CStr();
}

// A grid of tiles with a background pixel, counting change notices.
class TTestTileMap final : public TTileOwner {
public:
    TTestTileMap(TTileCache& cache, std::int32_t tileCount, std::uint32_t background = 0x5A5A5A5Au,
                 bool managed = true)
        : cache_(cache), background_(background) {
        for (std::int32_t i = 0; i < tileCount; ++i) {
            tiles_.push_back(std::make_unique<TTile>(*this, managed));
            tiles_.back()->SetCell(i, 0);
        }
    }
    ~TTestTileMap() override { tiles_.clear(); }

    std::uint32_t TileBackgroundPixel() const override { return background_; }
    void TileChanged(TTile& tile) override {
        ++changeNotices;
        lastChanged = tile.Column();
    }
    TTileCache& TileCache() const override { return cache_; }

    TTile& operator[](std::int32_t i) { return *tiles_[static_cast<std::size_t>(i)]; }
    std::int32_t Count() const { return static_cast<std::int32_t>(tiles_.size()); }
    // Deletes one tile early (its block and slot go back).
    void DropTile(std::int32_t i) { tiles_[static_cast<std::size_t>(i)].reset(); }

    std::int32_t changeNotices = 0;
    std::int32_t lastChanged = -1;

private:
    TTileCache& cache_;
    std::uint32_t background_;
    std::vector<std::unique_ptr<TTile>> tiles_;
};

// The seeded word j of tile i's pattern for a generation (a splitmix step).
inline std::uint32_t TilePatternWord(std::int32_t tile, std::uint32_t word, std::uint32_t generation) {
    std::uint64_t z = (std::uint64_t(std::uint32_t(tile)) << 32 | word) + 0x9E3779B97F4A7C15ull * (generation + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

// Opens the tile for writing and writes its pattern.
inline void WriteTilePattern(TTile& tile, std::int32_t index, std::uint32_t generation) {
    tile.LoadForWrite();
    const std::int32_t words = tile.Owner().TileCache().BlockSize() / 4;
    for (std::int32_t j = 0; j < words; ++j) {
        const std::uint32_t value = TilePatternWord(index, static_cast<std::uint32_t>(j), generation);
        std::memcpy(tile.Data() + 4 * j, &value, 4);
    }
}

// Loads the tile and answers whether every word is the pattern's.
inline bool TileHoldsPattern(TTile& tile, std::int32_t index, std::uint32_t generation) {
    tile.Load();
    const std::int32_t words = tile.Owner().TileCache().BlockSize() / 4;
    for (std::int32_t j = 0; j < words; ++j) {
        std::uint32_t value;
        std::memcpy(&value, tile.Data() + 4 * j, 4);
        if (value != TilePatternWord(index, static_cast<std::uint32_t>(j), generation)) return false;
    }
    return true;
}

// Tiles holding a copy whose slot the cache marks, and the marked slots, agree.
inline void ExpectSlotsMatchTiles(TTileCache& cache, TTestTileMap& map) {
    std::int32_t saved = 0;
    for (std::int32_t i = 0; i < map.Count(); ++i) {
        TTile& tile = map[i];
        if (!tile.Has(TTile::kSaved)) {
            EXPECT_EQ(tile.FileOffset(), -1) << "tile " << i;
            continue;
        }
        ++saved;
        ASSERT_GE(tile.FileOffset(), 0) << "tile " << i;
        EXPECT_EQ(tile.FileOffset() % cache.BlockSize(), 0) << "tile " << i;
        EXPECT_TRUE(cache.SlotInUse(static_cast<std::int32_t>(tile.FileOffset() / cache.BlockSize()))) << "tile " << i;
    }
    EXPECT_EQ(cache.SlotsInUse(), saved);
}

// Installs the test platform (its RTestFile makes the scratch files) and
// puts back the stand-in's memory figure, its faults, the allocator's
// low-memory handler and its failure counts after each test.
class TileTest : public ::testing::Test {
protected:
    TileTest() { MemGetLowMemoryHandler(&savedHandler_, &savedReference_); }
    ~TileTest() override {
        WinTestResetAvailPageFile();
        WinTestClearMemoryBudget();
        WinTestClearFileFailures();
        WinTestSetDiskSpace(-1);
        WinTestClearGlobalAllocFailures();
        MemTestClearAllocationFailures();
        MemSetLowMemoryHandler(savedHandler_, savedReference_);
    }

    // Plenty free; free but too little for one more block of 16 KB over the
    // threshold; at the threshold (memory low: the reserve's handler then
    // fails every system allocation the caches cannot make room for, so a
    // test keeps memory low only around the calls it means).
    static void SetPlentyOfMemory() { WinTestSetAvailPageFile(SIZE_T(1) << 32); }
    static void SetMemoryTight() { WinTestSetAvailPageFile(TTileCacheManager::kThreshold + 8192); }
    static void SetMemoryLow() { WinTestSetAvailPageFile(TTileCacheManager::kThreshold); }

    RTestPlatform platform_;
    RScratchFolder folder_;

private:
    RLowMemoryHandler savedHandler_ = nullptr;
    void* savedReference_ = nullptr;
};
