// The product version's parse over arbitrary text: never a crash, the same
// answer twice, and, since every pattern starts with a number, the major
// version is the text's leading number (cut to 16 bits as a stored int is),
// or the preset 1 when the text does not start with one.
//
// Input: the version text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/win32/shell.h"

namespace {

// The leading number as sscanf's %d reads it into an int (held at the int's
// limits) and a 16-bit field stores it; false when there is none.
bool LeadingNumber(const char* text, std::int16_t& value) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    std::int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (number < 0x7FFFFFFF) number = number * 10 + (*p - '0');
    if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
    value = static_cast<std::int16_t>(static_cast<std::int32_t>(negative ? -number : number));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const RVersionParse first = ParseProductVersion(text.c_str());
    const RVersionParse again = ParseProductVersion(text.c_str());
    fuzz::Check(first.major == again.major && first.minor == again.minor && first.patch == again.patch &&
                    first.stage == again.stage && first.build == again.build,
                "the parse is not the same twice");
    std::int16_t major = 1;
    const bool numbered = LeadingNumber(text.c_str(), major);
    fuzz::Check(first.major == (numbered ? major : 1), "the major version is not the leading number");
    if (!numbered)
        fuzz::Check(first.minor == 0 && first.patch == 0 && first.stage == 0 && first.build == 0,
                    "a text without a number changed the presets");
    return 0;
}
