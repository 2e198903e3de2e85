// The BMP module (VXBMP.8BI) over arbitrary files (fuzz/plugin_fuzz.h): every
// input ends with 0 or a code of the module or the host.
#include "fuzz/plugin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXBMP.8BI", ".bmp", fuzz::IsHostResult, data, size);
}
