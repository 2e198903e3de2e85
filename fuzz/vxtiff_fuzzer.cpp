// The TIFF module (VXTIFFNC.8BI) over arbitrary files (fuzz/plugin_fuzz.h):
// every input ends with 0, one of the module's messages or a code of the
// module or the host.
#include "fuzz/plugin_fuzz.h"

namespace {

bool Expected(std::int16_t error) {
    if (error >= 16385 && error <= 16395) return true;  // the module's messages
    switch (error) {
        case 0:
        case 4096:                        // no memory for a block of the module
        case kFormatResultReadFailed:
        case kFormatResultEndOfFile:
        case kFormatResultIO:
        case kFormatResultNoMemory:
        case kFormatResultStopped:
        case kFormatResultBadParameters:  // the host refuses what it cannot hold
        case -1:                          // the strip buffer; the host's sizes above 16,384
            return true;
        default: return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadWithPlugin("VXTIFFNC.8BI", ".tif", Expected, data, size);
}
