/*
 * Folds a byte string, counted or zero-terminated, into a 16-bit sum by passing each byte through
 * Checksum16Step.
 */
#include "render/checksum.h"

std::uint16_t Checksum16(const void* bytes, std::int32_t length) {
    if (!bytes) return 0;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::uint16_t sum = 0;
    for (std::int32_t i = 0; length < 0 ? p[i] != 0 : i < length; ++i) {
        sum = Checksum16Step(sum, p[i]);
    }
    return sum;
}
