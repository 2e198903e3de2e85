// Pixel copies between a flat buffer and a tiled pixel map, and the display
// of a map, on a 6,000 × 4,000 RGB image (72 MB flat, 96 MB in 64 × 64 tiles
// of 32-bit pixels on a cache of 16 KB blocks large enough for all of them).
// - pixel_store: StoreRect of the whole flat 24-bit buffer (8-bit samples,
//   step 3, planes 0-2) into the map;
// - pixel_fetch: FetchRect of the whole map back into the buffer;
// - pixel_display/1, pixel_display/4: DrawIntoPort of the whole map at 1:1
//   and 1:4 into an off-screen port whose image keeps the pixels (the map's
//   side: every tile described and copied into the platform image).
// Peer: memcpy of the flat buffer's bytes (the floor: moving them once).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/rstring.h"
#include "framework/platform/image.h"
#include "framework/platform/port.h"
#include "framework/seams.h"
#include "imaging/pixels/pixel_map.h"
#include "imaging/pixels/tile_display.h"
#include "imaging/tiles/tile_cache.h"

namespace bench {
namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;
constexpr std::int32_t kBlock = 16384;
constexpr std::int16_t kBlocks = 94 * 63;

// An off-screen image: pixels in memory, blue, green, red, spare.
class RBenchImage final : public RImage {
public:
    void Allocate(std::int16_t, std::int32_t width, std::int32_t height, bool) override {
        width_ = width;
        height_ = height;
        pixels_.resize(static_cast<std::size_t>(width) * height * 4);
    }
    std::uint8_t* LockPixels(std::int32_t& rowStride) override {
        rowStride = width_ * 4;
        return pixels_.data();
    }
    void UnlockPixels() override {}
    void PixelOrder(std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue, std::uint8_t& spare) override {
        red = 2, green = 1, blue = 0, spare = 3;
    }

private:
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

// An off-screen port: counts the image copies.
class RBenchPort final : public RPort {
public:
    void DrawImage(RImage&, const RRect16&, const RRect16&, std::int16_t) override { ++copies; }
    void FillRectColor(const RRect16&, std::uint16_t, std::uint16_t, std::uint16_t) override {}
    std::int64_t copies = 0;
};

RImage* NewBenchImage() { return new RBenchImage; }

std::vector<std::uint8_t>& FlatImage() {
    static std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> v(static_cast<std::size_t>(kWidth) * kHeight * 3);
        std::uint32_t s = 20261218u;
        for (auto& b : v) {
            s = s * 1664525u + 1013904223u;
            b = static_cast<std::uint8_t>(s >> 24);
        }
        return v;
    }();
    return bytes;
}

PixelBufferRecord FlatRecord() {
    PixelBufferRecord r;
    r.base = FlatImage().data();
    r.bitsPerSample = 8;
    r.columnStep = 3;
    r.rowBytes = kWidth * 3;
    r.layout = 2;
    return r;
}

struct RBenchMap {
    RBenchMap() : cache(nullptr, RString255(), 2, kBlocks, kBlock) {
        saved = seam::NewPlatformImage;
        seam::NewPlatformImage = &NewBenchImage;
        map.Init(&cache, kWidth, kHeight, RColorRGB16{}, 24, 1);
        seam::NewPlatformImage = saved;
        map.StoreRect(RRect{0, 0, kHeight, kWidth}, FlatRecord(), RPlaneSelection{0, 0, 3});
    }
    TTileCache cache;
    TTiledPixelMap map;
    seam::NewPlatformImageFn saved = nullptr;
};

RBenchMap& Map() {
    static RBenchMap map;
    return map;
}

void StoreKestrin(benchmark::State& state) {
    RBenchMap& m = Map();
    const PixelBufferRecord record = FlatRecord();
    for (auto _ : state) m.map.StoreRect(RRect{0, 0, kHeight, kWidth}, record, RPlaneSelection{0, 0, 3});
    state.SetBytesProcessed(state.iterations() * std::int64_t(FlatImage().size()));
}

void FetchKestrin(benchmark::State& state) {
    RBenchMap& m = Map();
    std::vector<std::uint8_t> out(FlatImage().size());
    PixelBufferRecord record = FlatRecord();
    record.base = out.data();
    for (auto _ : state) {
        m.map.FetchRect(RRect{0, 0, kHeight, kWidth}, record, RPlaneSelection{0, 0, 3});
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(out.size()));
}

void CopyFloor(benchmark::State& state) {
    std::vector<std::uint8_t> out(FlatImage().size());
    for (auto _ : state) {
        std::memcpy(out.data(), FlatImage().data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(out.size()));
}

// The source is the 32,767-pixel-square corner the port's 16-bit
// rectangles reach: the whole 6,000 × 4,000 map.
void DisplayKestrin(benchmark::State& state) {
    RBenchMap& m = Map();
    const std::int16_t scale = static_cast<std::int16_t>(state.range(0));
    RBenchPort port;
    for (auto _ : state)
        DrawIntoPort(m.map, port, RRect16{0, 0, kHeight, kWidth},
                     RRect16{0, 0, static_cast<std::int16_t>(kHeight / scale), static_cast<std::int16_t>(kWidth / scale)},
                     RDrawIntoPortOptions{true, 0});
    benchmark::DoNotOptimize(port.copies);
}

const bool kRegistered = [] {
    auto add = [](const char* name, void (*run)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    add("pixel_store/kestrin", StoreKestrin);
    add("pixel_store/memcpy", CopyFloor);
    add("pixel_fetch/kestrin", FetchKestrin);
    add("pixel_fetch/memcpy", CopyFloor);
    add("pixel_display/kestrin", DisplayKestrin)->Arg(1)->Arg(4);
    add("pixel_display/memcpy", [](benchmark::State& state) { CopyFloor(state); })->Arg(1)->Arg(4);
    return true;
}();

}  // namespace
}  // namespace bench
