// The BMP module over arbitrary files, through the test host: every input
// must end with 0 or one of the codes the host answers (the module answers
// only those), leaving no buffer, handle or block of the allocator behind.
#include "fuzz/plugin_fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::ReadPluginInput("VXBMP.8BI", nullptr, false, data, size);
}
