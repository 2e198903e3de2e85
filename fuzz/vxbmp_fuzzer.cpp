// The BMP module over arbitrary files, through the test host: the module is
// loaded once for the whole run, the buffers it asks for are blocks of exactly
// the size asked (so AddressSanitizer sees a step past them), and every input
// must end with 0 or one of the codes the module and the host answer, leaving
// no buffer, handle or block of the allocator behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/tests/host/plugin_test_host.h"

namespace {

RTestPlugin& Module() {
    static RTestPlugin& plugin = *new RTestPlugin(PluginPath("VXBMP.8BI"));
    return plugin;
}

const std::string& InputPath() {
    static const std::string path = "/tmp/vxbmp_fuzzer_" + std::to_string(::getpid()) + ".bmp";
    return path;
}

bool Expected(std::int16_t error) {
    switch (error) {
        case 0:
        case kFormatResultReadFailed:
        case kFormatResultEndOfFile:
        case kFormatResultIO:
        case kFormatResultNoMemory:
        case kFormatResultBadParameters:  // the host refuses what it cannot hold
        case -1:                          // the host refuses sizes above 16,384
            return true;
        default: return false;
    }
}

RHostReport ReadInput(const std::uint8_t* data, std::size_t size) {
    WriteWholeFile(InputPath(), std::vector<std::uint8_t>(data, data + size));
    return ReadImageFile(Module(), InputPath());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    static bool warm = false;
    if (!warm) {
        // The first read makes the module's context and default options for
        // good, and the stand-in its tables.
        fuzz::Check(Module().Loaded(), "VXBMP.8BI did not load");
        const std::uint8_t none[1] = {0};
        ReadInput(none, 0);
        WinTestClearMessageBoxes();
        warm = true;
    }
    const std::size_t handles = Module().LiveHandles();
    const SIZE_T files = WinTestOpenFileHandles();
    const fuzz::BlockCount blocks;
    const RHostReport report = ReadInput(data, size);
    fuzz::Check(Expected(report.error), "an unexpected result", report.error);
    fuzz::Check(Module().LiveHandles() == handles, "a handle was left behind");
    fuzz::Check(WinTestOpenFileHandles() == files, "a file was left open");
    WinTestClearMessageBoxes();
    blocks.CheckNoneLeft();
    return 0;
}
