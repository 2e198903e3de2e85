// The picture walker over arbitrary bytes: every input walks or fails, with no
// read or write outside the input and the image, the image unlocked and no
// block of the core allocator left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "core/pict_walker.h"
#include "core/seams.h"

namespace {

// An image over a malloc'd buffer of exactly its size, so that AddressSanitizer
// sees a write past its end; at most 4 MB (-108 above).
class FuzzImage final : public RPixelImage {
public:
    ~FuzzImage() { std::free(pixels_); }

    void AllocatePixels(std::int16_t depth, std::int32_t width, std::int32_t height) override {
        if (allocated_ || depth < 1 || width < 1 || height < 1) std::abort();  // the walker's contract
        allocated_ = true;
        const std::int64_t rowBytes =
            depth >= 24 ? std::int64_t{width} * kLayout.pixelStride : (std::int64_t{width} * depth + 7) / 8;
        const std::int64_t bytes = rowBytes * height;
        if (bytes > (4 << 20)) RaiseError(kErrNoMemory, 0);
        rowBytes_ = static_cast<std::int32_t>(rowBytes);
        pixels_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
        if (!pixels_) RaiseError(kErrNoMemory, 0);
    }
    RImagePixels LockPixels() override {
        if (!allocated_) std::abort();
        ++locks;
        return {pixels_, rowBytes_};
    }
    void UnlockPixels() override { --locks; }
    RImageComponentLayout ComponentLayout() override { return kLayout; }

    int locks = 0;

private:
    static constexpr RImageComponentLayout kLayout{2, 1, 0, 3};
    bool allocated_ = false;
    std::int32_t rowBytes_ = 0;
    std::uint8_t* pixels_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    // A malloc'd copy of exactly the input's length (the core allocator's
    // pooled blocks would hide a read past it).
    std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    const RMemStatistics before = MemGetStatistics();
    int locks = 0;
    std::int16_t error = 0;
    {
        FuzzImage image;
        error = RTryCatch([&] {
            RPictWalker walker;
            walker.Walk(copy, static_cast<std::int32_t>(size), &image);
        });
        locks = image.locks;
    }
    std::free(copy);
    if (error != 0 && error != kErrGeneral && error != kErrNoMemory) {
        std::fprintf(stderr, "unexpected failure %d\n", error);
        std::abort();
    }
    if (locks != 0) {
        std::fprintf(stderr, "image left locked (%d)\n", locks);
        std::abort();
    }
    const RMemStatistics after = MemGetStatistics();
    if (after.smallBlocksInUse != before.smallBlocksInUse || after.largeBlocksInUse != before.largeBlocksInUse) {
        std::fprintf(stderr, "blocks in use: %llu/%llu before, %llu/%llu after\n",
                     static_cast<unsigned long long>(before.smallBlocksInUse),
                     static_cast<unsigned long long>(before.largeBlocksInUse),
                     static_cast<unsigned long long>(after.smallBlocksInUse),
                     static_cast<unsigned long long>(after.largeBlocksInUse));
        std::abort();
    }
    return 0;
}
