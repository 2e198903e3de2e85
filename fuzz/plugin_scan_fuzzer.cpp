// The plug-in scan's parse step over arbitrary bytes: the input split into an
// information block (`PIMI`), a kind resource and a marker, each in a block of
// exactly its length (so AddressSanitizer sees a read past it), parsed into a
// record as the scan does after loading a library, and every query, the file
// type, a clone and the release called, with no block left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/failure_frames.h"
#include "framework/platform/file_types.h"
#include "fuzz/fuzz_support.h"
#include "imaging/plugins/plugin_record.h"

namespace {

// A malloc'd copy of exactly `size` bytes (nil for none).
std::uint8_t* ExactCopy(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    std::memcpy(copy, data, size);
    return copy;
}

void Exercise(const PlugInRecord& record) {
    volatile std::uint32_t sink = 0;
    sink = sink + record.ReadsFiles() + record.WritesFiles() + record.WritesGrayscale() + record.WritesIndexed() +
           record.WritesRGB() + record.WritesRGBWithAlpha() + record.WritesAnyChannels();
    const std::int32_t codes = 2 * static_cast<std::uint16_t>(record.FileTypeCount()) +
                               static_cast<std::uint16_t>(record.ExtensionCount());
    for (std::int32_t i = -1; i <= codes + 1; ++i) sink = sink + record.CodeAt(i) + record.ExtensionAt(i);
    sink = sink + static_cast<std::uint32_t>(record.InformationVersion()) + record.GetFileType().code;
    for (bool firstOnly : {false, true}) {
        RFileType type;
        record.MakeFileType(type, firstOnly);
        sink = sink + type.GetType().code + static_cast<std::uint32_t>(type.ExtensionCount());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5 || size > (1 << 16)) return 0;
    std::size_t informationSize = data[0] | data[1] << 8;
    std::size_t kindSize = data[2] | data[3] << 8;
    const bool marker = (data[4] & 1) != 0;
    const bool kindPresent = (data[4] & 2) == 0;
    data += 5;
    size -= 5;
    if (informationSize > size) informationSize = size;
    if (kindSize > size - informationSize) kindSize = size - informationSize;
    std::uint8_t* information = ExactCopy(data, informationSize);
    std::uint8_t* kind = ExactCopy(data + informationSize, kindSize);
    const fuzz::BlockCount blocks;
    const std::int16_t error = RTryCatch([&] {
        RPlugInResources found{information, informationSize, kindPresent ? kind : nullptr, kindSize, marker};
        std::unique_ptr<PlugInRecord> record =
            ParsePlugInModule(RString255("/plugins/FUZZ.8BI"), RFourCharCode(kFormatModuleKind), 1, found);
        if (!record) return;
        Exercise(*record);
        std::unique_ptr<PlugInRecord> copy(PlugInRecord::Clone(record.get()));
        Exercise(*copy);
    });
    if (error != 0 && error != kErrNoMemory) std::abort();
    blocks.CheckNoneLeft();
    std::free(information);
    std::free(kind);
    return 0;
}
