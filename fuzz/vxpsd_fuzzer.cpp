// The Photoshop 2.5 module (VXPSD25.8BI) over arbitrary files
// (fuzz/plugin_fuzz.h): headers, resources, layer sections, row-length tables,
// packed rows and files cut short. Every input ends with 0, a code of the host
// or the module's message 4096.
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) { return error == 4096 || fuzz::IsHostResult(error); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXPSD25.8BI", ".psd", Expected, data, size);
}
