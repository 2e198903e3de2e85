// The image-resource reader over arbitrary bytes: the walk of 8BIM blocks must
// stay inside them, read as a plain block and as a module's handle whose size
// field claims more than the handle holds, with no block of the core allocator
// left behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/failure_frames.h"
#include "core/memory_manager.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"

namespace {

std::uint64_t BlocksInUse() {
    const RMemStatistics statistics = MemGetStatistics();
    return statistics.smallBlocksInUse + statistics.largeBlocksInUse;
}

void Fail(const char* what) {
    std::fprintf(stderr, "image_resources_fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    // A malloc'd copy of exactly the input's length, so that AddressSanitizer
    // sees a read past it (a pooled block would hide it).
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    const std::uint64_t before = BlocksInUse();
    const std::int16_t error = RTryCatch([&] {
        FormatRecord record{};
        RChannelNames names;
        ReadImageResources(copy, size, record, names);

        // The same bytes in a module's handle, its size field twice too large.
        FormatHandle handle = NewHostHandle(static_cast<std::int32_t>(size));
        if (!handle) return;
        if (size) std::memcpy(*handle, copy, size);
        FormatRecord fromHandle{};
        fromHandle.imageRsrcData = handle;
        fromHandle.imageRsrcSize = static_cast<std::int32_t>(size * 2 + 1);
        RChannelNames handleNames;
        ReadRecordImageResources(fromHandle, handleNames);
        DisposeHostHandle(handle);
        if (fromHandle.imageHRes != record.imageHRes || fromHandle.imageVRes != record.imageVRes ||
            handleNames.Count() != names.Count())
            Fail("the handle's walk read other than the block's");
    });
    std::free(copy);
    if (error != 0) Fail("the walk raised");
    if (BlocksInUse() != before) Fail("allocator blocks leaked");
    return 0;
}
