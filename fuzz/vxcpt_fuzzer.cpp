// The PhotoPaint module (VXCPT.8BI) over arbitrary files (fuzz/plugin_fuzz.h),
// LZW strips above all: every input ends with 0, one of the module's messages
// or a code of the module or the host.
#include "fuzz/plugin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXCPT.8BI", ".cpt", fuzz::IsTiffModuleResult, data, size);
}
