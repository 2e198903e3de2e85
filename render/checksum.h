// Checksum16: a 16-bit value that changes when a byte string changes, so a
// record can tell cheaply whether a string it depends on has changed, and the
// "%sum:" line of the preview images' text encoding (drawing/image/
// preview_codec.h), which adds its bytes one at a time with Checksum16Step.
#pragma once

#include <cstdint>

// Over `length` bytes, or up to the terminating zero when length is below 0
// (the zero not included). Nil bytes, length 0 and the empty string give 0.
// Per byte b: the sum is rotated right by one bit, then becomes
// NOT (sum + b), all in 16 bits.
std::uint16_t Checksum16(const void* bytes, std::int32_t length);

// One byte added to a running sum (starting at 0): Checksum16 of a string is
// its bytes added in order.
inline std::uint16_t Checksum16Step(std::uint16_t sum, std::uint8_t byte) {
    sum = static_cast<std::uint16_t>((sum >> 1) | (sum << 15));
    return static_cast<std::uint16_t>(~(sum + byte));
}
