// Splitting an outside command line into names by Windows' rules: any bytes
// give names or none, never a crash; no name is empty; and the command line
// built again from the names splits back into the same names.
//
// Input: the command line (every byte, NULs end it early as they would).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/win32/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string line(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> names = SplitCommandLine(line.c_str());
    std::vector<const char*> pointers;
    for (const std::string& name : names) {
        fuzz::Check(!name.empty(), "an empty name was kept");
        pointers.push_back(name.c_str());
    }
    const std::string rebuilt = BuildCommandLine(static_cast<int>(pointers.size()), pointers.data());
    fuzz::Check(SplitCommandLine(rebuilt.c_str()) == names, "the rebuilt command line splits differently");
    return 0;
}
