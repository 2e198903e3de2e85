// The gradient library reader over arbitrary bytes, through memory and through
// the library file (fuzz/library_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/library_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_library::Library<GradientStore> library{ReadGradientStore, WriteGradientStore,
                                                        "gradient_library_fuzzer", "gradient-library-fuzz"};
    return fuzz_library::FuzzOneInput(library, data, size);
}
