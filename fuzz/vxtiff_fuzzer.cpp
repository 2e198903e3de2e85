// The TIFF module (VXTIFFNC.8BI) over arbitrary files (fuzz/plugin_fuzz.h):
// every input ends with 0, one of the module's messages or a code of the
// module or the host.
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) {
    if (error >= 16385 && error <= 16395) return true;  // the module's messages
    return error == 4096                        // no memory for a block of the module
           || error == kFormatResultStopped      // the host's progress asked it to stop
           || fuzz::IsHostResult(error);         // -1 is also the strip buffer refused
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXTIFFNC.8BI", ".tif", Expected, data, size);
}
