// What the plug-in targets share: one format module read over the input as a
// file, through the plug-in test host. The module is loaded once for the whole
// run and every buffer it asks for is a block of exactly the size asked (so
// AddressSanitizer sees a step past it); every input must end with a result
// the target expects and leave no handle, open file or block of the allocator
// behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/error_codes.h"
#include "fuzz/fuzz_support.h"
#include "imaging/host_suites.h"
#include "plugins/tests/host/plugin_test_host.h"

namespace fuzz {

// The results every module's read may end with on damaged input, besides its
// own messages: success, the host's file results, and the host refusing what
// it cannot hold (-1 for sizes above 16,384).
inline bool IsHostResult(std::int16_t error) {
    switch (error) {
        case 0:
        case kFormatResultReadFailed:
        case kFormatResultEndOfFile:
        case kFormatResultIO:
        case kFormatResultNoMemory:
        case kFormatResultBadParameters:
        case kErrGeneral:
            return true;
        default: return false;
    }
}

// What the modules built from the TIFF sources (VXTIFFNC, VXCPT) may end with:
// their messages (16385-16395), 4096 (no memory for a block of the module),
// a stop the host's progress asked for, and the host's results (-1 is also
// the strip buffer refused or LZW data malformed).
inline bool IsTiffModuleResult(std::int16_t error) {
    return (error >= 16385 && error <= 16395) || error == 4096 || error == kFormatResultStopped ||
           IsHostResult(error);
}

// Reads the input with the module `fileName` of the plug-in folder; the file
// is a temporary one with that extension.
inline int ReadWithPlugin(const char* fileName, const char* extension, bool (*expected)(std::int16_t error),
                          const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 20)) return 0;
    static RTestPlugin& plugin = *new RTestPlugin(PluginPath(fileName));
    static const std::string path =
        "/tmp/" + std::string(fileName) + "_fuzz_" + std::to_string(::getpid()) + extension;
    auto read = [&](const std::uint8_t* bytes, std::size_t count) {
        WriteWholeFile(path, std::vector<std::uint8_t>(bytes, bytes + count));
        return ReadImageFile(plugin, path);
    };
    static bool warm = false;
    if (!warm) {
        // The first read makes the module's context and default options for
        // good, and the stand-in its tables.
        Check(plugin.Loaded(), "the plug-in did not load");
        read(data, 0);
        // A message box runs the stand-in's modal loop, whose queue is made on
        // first use and kept; make it now, as an empty input shows no box.
        MSG message;
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        WinTestClearMessageBoxes();
        warm = true;
    }
    const std::size_t handles = plugin.LiveHandles();
    const SIZE_T files = WinTestOpenFileHandles();
    const BlockCount blocks;
    {
        // The report's own vectors go before the count is taken.
        const RHostReport report = read(data, size);
        Check(expected(report.error), "an unexpected result", report.error);
        // A read may leave its options for the document to keep as its
        // revert information; the document would dispose of them with itself.
        if (report.revertInfo) {
            DisposeHostHandle(report.revertInfo);
            plugin.NoteHandle(report.revertInfo, false);
        }
    }
    Check(plugin.LiveHandles() == handles, "a handle was left behind");
    Check(WinTestOpenFileHandles() == files, "a file was left open");
    WinTestClearMessageBoxes();
    blocks.CheckNoneLeft();
    return 0;
}

}  // namespace fuzz
