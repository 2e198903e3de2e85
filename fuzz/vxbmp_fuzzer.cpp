// The BMP module (VXBMP.8BI) over arbitrary files (fuzz/plugin_fuzz.h): every
// input ends with 0 or a code of the module or the host.
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) { return fuzz::IsHostResult(error); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXBMP.8BI", ".bmp", Expected, data, size);
}
