// The Targa module over arbitrary files, through the test host: headers,
// colour maps, footers and developer areas, files cut short. Every input must
// end with 0, a code the host answers or one of the module's messages
// (16384-16387), leaving no buffer, handle or block of the allocator behind.
#include "fuzz/plugin_fuzzing.h"

namespace {

bool TargaResult(std::int16_t error) {
    return (error >= 16384 && error <= 16387) || error == -5;  // -5: no handle for the image resources
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadPluginInput("VXTGA.8BI", TargaResult, true, data, size);
}
