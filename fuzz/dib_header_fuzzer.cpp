// The stand-in's DIB headers (ParseDib) over a packed DIB: the input is
// copied into a global-memory block of exactly its size and made a pattern
// brush (CreateDIBPatternBrush). A header, colour table or rows that do not
// fit the block make no brush; one that does makes a brush that is deleted
// again. Nothing may be read past the block, and the allocator's blocks are
// back where they were afterwards (the brush's pattern comes from them).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/winapi/winapi.h"

namespace {

// A 1-bit 8 x 8 DIB with two colours.
std::vector<std::uint8_t> WarmUpDib() {
    std::vector<std::uint8_t> dib(40 + 8 + 32, 0);
    const std::uint8_t header[] = {40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0};
    std::memcpy(dib.data(), header, sizeof header);
    dib[32] = 2;  // colours used
    return dib;
}

void MakeBrush(const std::uint8_t* data, std::size_t size) {
    HGLOBAL packed = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!packed) return;
    std::memcpy(GlobalLock(packed), data, size);
    GlobalUnlock(packed);
    HBRUSH brush = CreateDIBPatternBrush(packed, DIB_RGB_COLORS);
    if (brush) fuzz::Check(DeleteObject(brush) != FALSE, "the brush could not be deleted");
    fuzz::Check(GlobalFree(packed) == nullptr, "the block could not be freed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    // The first brush sets up the stand-in's GDI object table for good.
    static const bool settled = [] {
        const std::vector<std::uint8_t> dib = WarmUpDib();
        MakeBrush(dib.data(), dib.size());
        return true;
    }();
    (void)settled;
    const fuzz::BlockCount blocks;
    MakeBrush(data, size);
    blocks.CheckNoneLeft();
    return 0;
}
