// The TIFF module (VXTIFFNC.8BI) over arbitrary files (fuzz/plugin_fuzz.h):
// every input ends with 0, one of the module's messages or a code of the
// module or the host.
#include "fuzz/plugin_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXTIFFNC.8BI", ".tif", fuzz::IsTiffModuleResult, data, size);
}
