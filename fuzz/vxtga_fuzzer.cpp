// The Targa module (VXTGA.8BI) over arbitrary files (fuzz/plugin_fuzz.h):
// headers, colour maps, footers and developer areas, files cut short. Every
// input ends with 0, a code of the host or one of the module's messages.
#include "core/error_codes.h"
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) {
    if (error >= 16384 && error <= 16387) return true;  // the module's messages
    return error == kErrNilPointer || fuzz::IsHostResult(error);  // or no handle for the image resources
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXTGA.8BI", ".tga", Expected, data, size);
}
