// The image-resource reader over arbitrary bytes: the walk of 8BIM blocks must
// stay inside them, read as a plain block and as a module's handle whose size
// field claims more than the handle holds, with no block of the core allocator
// left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/failure_frames.h"
#include "fuzz/fuzz_support.h"
#include "imaging/host_suites.h"
#include "imaging/image_resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    // A malloc'd copy of exactly the input's length, so that AddressSanitizer
    // sees a read past it (a pooled block would hide it).
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    const fuzz::BlockCount blocks;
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
        fuzz::Check(fromHandle.imageHRes == record.imageHRes && fromHandle.imageVRes == record.imageVRes &&
                        handleNames.Count() == names.Count(),
                    "the handle's walk read other than the block's");
    });
    std::free(copy);
    fuzz::Check(error == 0, "the walk raised", error);
    blocks.CheckNoneLeft();
    return 0;
}
