// What the plug-in fuzz targets share: one module loaded for the whole run,
// each input written to a file of the process and read through the test host
// (buffers of exactly the size asked, so AddressSanitizer sees a step past
// them), and the checks that every input ends with 0, a code the host answers
// or one of the module's own, leaving no handle, file or allocator block
// behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/tests/host/plugin_test_host.h"

namespace fuzz {

// The results the host itself answers for any file.
inline bool HostResult(std::int16_t error) {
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

// Reads the input as a file through the module `fileName`; `moduleResult`
// names the codes of the module's own besides the host's. `freesBuffers`: the
// module frees its buffers also when a read fails (else the run does).
inline int ReadPluginInput(const char* fileName, bool (*moduleResult)(std::int16_t), bool freesBuffers,
                           const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    static RTestPlugin& plugin = *new RTestPlugin(PluginPath(fileName));
    static const std::string path = "/tmp/" + std::string(fileName) + "_fuzz_" + std::to_string(::getpid());
    auto read = [&](const std::uint8_t* bytes, std::size_t count) {
        WriteWholeFile(path, std::vector<std::uint8_t>(bytes, bytes + count));
        return ReadImageFile(plugin, path);
    };
    static bool warm = false;
    if (!warm) {
        // The first read makes the module's context and default options for
        // good, and the stand-in its tables.
        Check(plugin.Loaded(), "the module did not load");
        const std::uint8_t none[1] = {0};
        read(none, 0);
        WinTestClearMessageBoxes();
        warm = true;
    }
    const std::size_t handles = plugin.LiveHandles();
    const SIZE_T files = WinTestOpenFileHandles();
    const BlockCount blocks;
    const RHostReport report = read(data, size);
    Check(HostResult(report.error) || (moduleResult && moduleResult(report.error)), "an unexpected result",
          report.error);
    Check(plugin.LiveHandles() == handles, "a handle was left behind");
    Check(WinTestOpenFileHandles() == files, "a file was left open");
    Check(!freesBuffers || report.buffersLeft == 0, "a buffer was left behind");
    WinTestClearMessageBoxes();
    blocks.CheckNoneLeft();
    return 0;
}

}  // namespace fuzz
