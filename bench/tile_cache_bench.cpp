// The tile cache under a small memory cap: a 6,000 × 4,000 map of 32-bit
// pixels (96 MB, 94 × 63 tiles of 64 × 64) through a cache held to 8 MB
// (512 blocks of 16 KB), so that most of the image lives in the scratch file.
// - tile_write_rows: the pixels written row by row (each row through the 94
//   tiles it crosses), on a fresh map each time;
// - tile_read_rows: the written map read back row by row;
// - tile_read_random: every tile read whole in a seeded random order.
// Peers: the floor, pwrite/pread of the same bytes in blocks of 16 KB to a
// file of the same folder (in the same random block order for the random
// case), and libvips writing the same image line by line into its disc-backed
// vips_image_new_temp_file and reading it back through a region (rows, or
// 64 × 64 areas in the same random order) under vips_cache_set_max_mem of
// 8 MB. Every side reads and writes through the page cache of one file system.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/failure_frames.h"
#include "core/file_stream.h"
#include "core/rstring.h"
#include "framework/platform/file.h"
#include "framework/seams.h"
#include "imaging/tiles/tile_cache.h"
#include "platform/winapi/winapi.h"

namespace bench {
namespace {

// Compares three ways to write and read back one synthetic picture larger than the memory cap: a
// tile map, plain POSIX calls and libvips. A static initializer registers the runs before main.
// Each side prepares its written data on first need and keeps it in function-local statics, so a
// read case can run alone, without its write case before it. The tile side needs its platform
// seams set before a cache is constructed, which BenchTileMap gets from the order of its members.
// The random reads share one permutation, so the three sides see the same access pattern.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kTileSide = 64;  // 16,384-byte blocks at 32 bits
constexpr int kBlock = kTileSide * kTileSide * 4;
// Subtracting one before the division and adding one after rounds up: 5,999 / 64 + 1 = 94 columns
// and 3,999 / 64 + 1 = 63 rows. The last column covers 6,000 - 5,952 = 48 pixels and the last row
// 32 lines, so edge tiles are partly padding.
constexpr int kAcross = (kWidth - 1) / kTileSide + 1;
constexpr int kDown = (kHeight - 1) / kTileSide + 1;
// 8,388,608 / 16,384 = 512 fits the 16-bit type. A tile side of 8 would give 32,768, one past its
// maximum.
constexpr std::int16_t kCapBlocks = 8 * 1024 * 1024 / kBlock;

// The casts make both products wrap modulo 2^32, where signed ones would overflow. The value
// depends on x and y alone, so any row can be made again without a stored picture.
std::uint32_t PixelAt(int x, int y) { return (std::uint32_t(x) * 2654435761u) ^ (std::uint32_t(y) * 40503u); }

// The caller sizes row to at least kWidth; nothing here grows it.
void MakeRow(int y, std::vector<std::uint32_t>& row) {
    for (int x = 0; x < kWidth; ++x) row[static_cast<std::size_t>(x)] = PixelAt(x, y);
}

// A seeded permutation of the tiles (row-major indexes).
const std::vector<int>& RandomTileOrder() {
    // Built on the first call and shared after that. The fixed seed gives the same order on every
    // run of one build.
    static const std::vector<int> order = [] {
        std::vector<int> v(static_cast<std::size_t>(kAcross) * kDown);
        std::iota(v.begin(), v.end(), 0);
        std::mt19937 random(20261218u);
        std::shuffle(v.begin(), v.end(), random);
        return v;
    }();
    return order;
}

// The folder every side works in, removed at exit.
const std::string& WorkFolder() {
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrin-tile-bench-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // zero-terminated copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = ::mkdtemp(buffer.data());
        std::string path = made ? made : "/tmp";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(WorkFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

// ---- Kestrin: a map of tiles on a capped cache --------------------------------

// The scratch file's platform file: the little of RFile the cache uses, over
// the stand-in's file calls (the program has the platform layer's).
class BenchScratchFile final : public RFile {
public:
    void SetPath(const RString& path, bool) override { path_ = path; }
    void GetPath(RString& path) override { path = path_; }
    void SetPermission(std::int16_t) override {}
    // Creates an empty file and closes it at once; OpenStream opens it again by path. A name
    // already taken is an ordinary answer (false), while any other failure raises an error.
    bool CreateNew() override {
        HANDLE handle = CreateFileA(path_.CStr(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) return false;
            RaiseError(kErrIO, 0);
        }
        CloseHandle(handle);
        return true;
    }
    // The first call opens the stream, and later calls return the same one and ignore bufferSize
    // until CloseStream drops it. The object keeps ownership, so the pointer is dead after
    // CloseStream.
    RFileStream* OpenStream(std::int32_t bufferSize, std::int16_t) override {
        if (!stream_) stream_ = std::make_unique<RFileStream>(path_.CStr(), RStream::kModeRead | RStream::kModeWrite, bufferSize);
        return stream_.get();
    }
    void CloseStream() override { stream_.reset(); }
    void Delete() override { DeleteFileA(path_.CStr()); }

private:
    RString255 path_;
    std::unique_ptr<RFileStream> stream_;
};

RFile* NewBenchScratchFile() { return new BenchScratchFile; }
// The busy cursor turns at every block moved; headless there is nothing to show.
void SetNoCursor(std::int16_t) {}

// The seams are process-wide, so each new map just stores the same two pointers again. The result
// exists so that the call can stand in a member initializer.
bool InstallBenchPlatform() {
    seam::NewPlatformFileSpec = &NewBenchScratchFile;
    seam::SetCursorById = &SetNoCursor;
    return true;
}

class BenchTileMap final : public TTileOwner {
public:
    BenchTileMap()
        : installed_(InstallBenchPlatform()),
          cache_(nullptr, RString255((WorkFolder() + "/").c_str()), kCapBlocks, kCapBlocks, kBlock) {
        // Tiles are added in row-major order, which both At overloads and RandomTileOrder rely on:
        // column 60 of row 10 is index 10 × 94 + 60 = 1,000.
        for (int i = 0; i < kAcross * kDown; ++i) tiles_.push_back(std::make_unique<TTile>(*this, true));
    }
    // The tiles go while cache_ and this owner are still whole, since a tile reaches the cache
    // through its owner.
    ~BenchTileMap() override { tiles_.clear(); }

    std::uint32_t TileBackgroundPixel() const override { return 0; }
    void TileChanged(TTile&) override {}
    TTileCache& TileCache() const override { return const_cast<TTileCache&>(cache_); }

    TTile& At(int column, int row) { return *tiles_[static_cast<std::size_t>(row) * kAcross + column]; }
    TTile& At(int index) { return *tiles_[static_cast<std::size_t>(index)]; }
    bool HasScratchFile() const { return cache_.HasScratchFile(); }

    // Each row crosses 94 tiles, and the next rows return to the same 94 until the tile row is
    // done, 64 rows in full. That set is well below the 512 blocks of the cap, so the working set
    // of one tile row fits in memory.
    void WriteRows() {
        std::vector<std::uint32_t> row(kWidth);
        for (int y = 0; y < kHeight; ++y) {
            MakeRow(y, row);
            const int ty = y / kTileSide;
            const int inTile = y % kTileSide;
            for (int tx = 0; tx < kAcross; ++tx) {
                TTile& tile = At(tx, ty);
                // The load comes before Data() on every visit, and the pointer is not kept across
                // loads, because loading other tiles can move blocks.
                tile.LoadForWrite();
                const int x0 = tx * kTileSide;
                const int n = std::min(kTileSide, kWidth - x0);
                std::memcpy(tile.Data() + inTile * kTileSide * 4, &row[static_cast<std::size_t>(x0)],
                            static_cast<std::size_t>(n) * 4);
            }
        }
    }

    std::uint64_t ReadRows() {
        std::vector<std::uint32_t> row(kWidth);
        std::uint64_t sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            const int ty = y / kTileSide;
            const int inTile = y % kTileSide;
            for (int tx = 0; tx < kAcross; ++tx) {
                TTile& tile = At(tx, ty);
                tile.Load();
                const int x0 = tx * kTileSide;
                const int n = std::min(kTileSide, kWidth - x0);
                std::memcpy(&row[static_cast<std::size_t>(x0)], tile.Data() + inTile * kTileSide * 4,
                            static_cast<std::size_t>(n) * 4);
            }
            // One pixel of each row goes into the sum, so the result depends on the copies.
            sum += row[static_cast<std::size_t>(y) % kWidth];
        }
        return sum;
    }

    std::uint64_t ReadRandom() {
        std::vector<std::uint8_t> block(kBlock);
        std::uint64_t sum = 0;
        for (int index : RandomTileOrder()) {
            TTile& tile = At(index);
            tile.Load();
            std::memcpy(block.data(), tile.Data(), kBlock);
            sum += block[static_cast<std::size_t>(index) % kBlock];
        }
        return sum;
    }

private:
    // Members are initialised in declaration order, so this must stay above cache_: the seams then
    // point at the bench versions before the cache's constructor runs. tiles_ stays below cache_
    // so that it is destroyed first.
    bool installed_;
    TTileCache cache_;
    std::vector<std::unique_ptr<TTile>> tiles_;
};

BenchTileMap& WrittenMap() {
    // Filled once, outside the timed loops, and shared by both read cases. The map is held by a
    // plain pointer and not deleted, so no destructor runs for it at exit.
    static BenchTileMap* map = [] {
        auto* m = new BenchTileMap;
        m->WriteRows();
        return m;
    }();
    return *map;
}

void WriteRowsKestrin(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto map = std::make_unique<BenchTileMap>();
        if (!map->HasScratchFile()) {
            state.SkipWithError("no scratch file");
            // SkipWithError does not leave a range-for loop by itself.
            break;
        }
        state.ResumeTiming();
        map->WriteRows();
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        map.reset();
        state.ResumeTiming();
    }
}

void ReadRowsKestrin(benchmark::State& state) {
    BenchTileMap& map = WrittenMap();
    // No return is needed: after an error set before the loop, the loop runs zero times.
    if (!map.HasScratchFile()) state.SkipWithError("no scratch file");
    for (auto _ : state) benchmark::DoNotOptimize(map.ReadRows());
}

void ReadRandomKestrin(benchmark::State& state) {
    BenchTileMap& map = WrittenMap();
    if (!map.HasScratchFile()) state.SkipWithError("no scratch file");
    for (auto _ : state) benchmark::DoNotOptimize(map.ReadRandom());
}

// ---- The floor: pwrite and pread of the same bytes ------------------------------

constexpr std::int64_t kImageBytes = std::int64_t(kAcross) * kDown * kBlock;

int FloorFile() {
    // Opened and truncated once, so later WriteFloor calls overwrite the same blocks. A failed
    // open leaves -1, which shows up as a failed pwrite.
    static const int fd = [] {
        const std::string path = WorkFolder() + "/floor";
        return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }();
    return fd;
}

bool WriteFloor() {
    std::vector<std::uint32_t> block(kBlock / 4);
    for (std::int64_t at = 0; at < kImageBytes; at += kBlock) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = PixelAt(static_cast<int>(i), static_cast<int>(at / kBlock));
        // A short write counts as a failure too.
        if (::pwrite(FloorFile(), block.data(), kBlock, at) != kBlock) return false;
    }
    return true;
}

void WriteRowsFloor(benchmark::State& state) {
    for (auto _ : state)
        if (!WriteFloor()) state.SkipWithError("pwrite failed");
}

void ReadRowsFloor(benchmark::State& state) {
    // Each read case has its own flag, so the file is filled before the first timed loop of either
    // one.
    static const bool written = WriteFloor();
    if (!written) state.SkipWithError("pwrite failed");
    std::vector<std::uint8_t> block(kBlock);
    for (auto _ : state) {
        for (std::int64_t at = 0; at < kImageBytes; at += kBlock)
            if (::pread(FloorFile(), block.data(), kBlock, at) != kBlock) state.SkipWithError("pread failed");
        benchmark::DoNotOptimize(block.data());
    }
}

void ReadRandomFloor(benchmark::State& state) {
    static const bool written = WriteFloor();
    if (!written) state.SkipWithError("pwrite failed");
    std::vector<std::uint8_t> block(kBlock);
    for (auto _ : state) {
        for (int index : RandomTileOrder())
            if (::pread(FloorFile(), block.data(), kBlock, std::int64_t(index) * kBlock) != kBlock)
                state.SkipWithError("pread failed");
        benchmark::DoNotOptimize(block.data());
    }
}

// ---- libvips: a disc-backed temporary image ---------------------------------------

bool StartVips() {
    // The outcome is remembered, so a failed start is not tried again.
    static const bool started = [] {
        if (VIPS_INIT("kestrin_bench") != 0) return false;
        vips_cache_set_max_mem(8 * 1024 * 1024);
        return true;
    }();
    return started;
}

// A new temporary image holding the pixels; nil when libvips fails.
VipsImage* WriteVipsImage() {
    // libvips puts a temporary name of its own in place of %s, not one under WorkFolder(), and
    // deletes the file when the image is closed. The caller owns the returned reference.
    VipsImage* image = vips_image_new_temp_file("%s.v");
    if (!image) return nullptr;
    // Must precede the first line written, as it fixes the line size: four 8-bit bands make one
    // 32-bit pixel, 24,000 bytes a line.
    vips_image_init_fields(image, kWidth, kHeight, 4, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE, VIPS_INTERPRETATION_sRGB,
                           1.0, 1.0);
    std::vector<std::uint32_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        MakeRow(y, row);
        if (vips_image_write_line(image, y, reinterpret_cast<VipsPel*>(row.data())) != 0) {
            g_object_unref(image);
            return nullptr;
        }
    }
    // The written file reopened for reading (regions read only input images).
    if (vips_image_pio_input(image) != 0) {
        g_object_unref(image);
        return nullptr;
    }
    return image;
}

VipsImage* WrittenVipsImage() {
    static VipsImage* image = StartVips() ? WriteVipsImage() : nullptr;
    return image;
}

void WriteRowsVips(benchmark::State& state) {
    if (!StartVips()) state.SkipWithError("libvips did not start");
    for (auto _ : state) {
        VipsImage* image = WriteVipsImage();
        if (!image) {
            state.SkipWithError("libvips could not write");
            break;
        }
        state.PauseTiming();
        // Closing the image stays out of the timing, like the map's teardown in WriteRowsKestrin.
        g_object_unref(image);
        state.ResumeTiming();
    }
}

void ReadVips(benchmark::State& state, bool random) {
    VipsImage* image = WrittenVipsImage();
    if (!image) {
        state.SkipWithError("libvips could not write");
        return;
    }
    VipsRegion* region = vips_region_new(image);
    std::vector<std::uint8_t> out(kBlock);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        if (random) {
            for (int index : RandomTileOrder()) {
                // Turns a row-major index into pixels: 1,000 is column 60, row 10, so left is
                // 3,840 and top 640. The next two lines clip edge tiles, for example to a width of
                // 48 in column 93, because the copy below uses these sizes.
                VipsRect rect = {(index % kAcross) * kTileSide, (index / kAcross) * kTileSide, kTileSide, kTileSide};
                rect.width = std::min(rect.width, kWidth - rect.left);
                rect.height = std::min(rect.height, kHeight - rect.top);
                if (vips_region_prepare(region, &rect) != 0) {
                    state.SkipWithError("libvips could not read");
                    break;
                }
                for (int y = 0; y < rect.height; ++y)
                    std::memcpy(out.data() + y * kTileSide * 4, VIPS_REGION_ADDR(region, rect.left, rect.top + y),
                                static_cast<std::size_t>(rect.width) * 4);
                sum += out[static_cast<std::size_t>(index) % kBlock];
            }
        } else {
            std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 4);
            for (int y = 0; y < kHeight; ++y) {
                VipsRect rect = {0, y, kWidth, 1};
                if (vips_region_prepare(region, &rect) != 0) {
                    state.SkipWithError("libvips could not read");
                    break;
                }
                std::memcpy(row.data(), VIPS_REGION_ADDR(region, 0, y), row.size());
                sum += row[static_cast<std::size_t>(y) % row.size()];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    g_object_unref(region);
}

const bool kRegistered = [] {
    auto add = [](const char* name, void (*run)(benchmark::State&)) {
        // Wall-clock time is reported so that waiting on the disc counts as well as processor
        // time. The fixed count of three replaces the library's own search for an iteration count.
        benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    };
    add("tile_write_rows/kestrin", WriteRowsKestrin);
    add("tile_write_rows/posix", WriteRowsFloor);
    add("tile_write_rows/libvips", WriteRowsVips);
    add("tile_read_rows/kestrin", ReadRowsKestrin);
    add("tile_read_rows/posix", ReadRowsFloor);
    // These lambdas capture nothing, which lets them convert to the plain function pointer that
    // add takes.
    add("tile_read_rows/libvips", [](benchmark::State& state) { ReadVips(state, false); });
    add("tile_read_random/kestrin", ReadRandomKestrin);
    add("tile_read_random/posix", ReadRandomFloor);
    add("tile_read_random/libvips", [](benchmark::State& state) { ReadVips(state, true); });
    return true;
}();

}  // namespace
}  // namespace bench
