// The filter registry's walk of a library's format list over arbitrary bytes
// as the list block: formats are found or none, never a read past the block
// (the bytes lie in a block of exactly their size), every format's type ends
// in a zero byte and its name fits the record, and no block is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/failure_frames.h"
#include "formats/filters/filter_registry.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // The walk's own vectors are made once, outside the count.
    static const bool ready = [] {
        std::vector<std::unique_ptr<RFilterFormat>> warm;
        warm.reserve(1);
        return true;
    }();
    (void)ready;
    auto* block = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
    fuzz::Check(block != nullptr, "no memory for the block");
    if (size) std::memcpy(block, data, size);
    fuzz::BlockCount blocks;
    {
        std::vector<std::unique_ptr<RFilterFormat>> imports, exports;
        const std::int16_t error = RTryCatch([&] {
            ReadFormatList(block, size, RString255("/filters/fuzz.flt"), imports, exports);
        });
        fuzz::Check(error == 0, "the walk raised", error);
        const std::size_t count = size >= 22 ? static_cast<std::size_t>(data[20] | data[21] << 8) : 0;
        fuzz::Check(imports.size() + exports.size() <= count, "more formats than entries");
        for (const auto* list : {&imports, &exports}) {
            for (const auto& format : *list) {
                fuzz::Check((format->type & 0xFF) == 0, "a type without its zero byte");
                fuzz::Check(format->name.Length() <= 31, "a name longer than its record");
                fuzz::Check(format->extensions.size() == 1 && format->extensions[0] == format->type,
                            "the extension list is not the type");
            }
        }
    }
    blocks.CheckNoneLeft();
    std::free(block);
    return 0;
}
