// The pattern library reader (ReadPatternStore) over arbitrary bytes, through memory and through
// the library file (fuzz/library_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/library_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz_library::Library<PatternStore> library{ReadPatternStore, WritePatternStore,
                                                        "pattern_library_fuzzer", "pattern-library-fuzz"};
    return fuzz_library::FuzzOneInput(library, data, size);
}
