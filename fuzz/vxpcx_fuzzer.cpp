// The PCX module (VXPCX.8BI) over arbitrary files (fuzz/plugin_fuzz.h):
// headers, end palettes, runs across lines and files cut short. Every input
// ends with 0, a code of the host or one of the module's messages.
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) {
    return (error >= 16384 && error <= 16386) || fuzz::IsHostResult(error);  // the module's messages or the host's
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXPCX.8BI", ".pcx", Expected, data, size);
}
