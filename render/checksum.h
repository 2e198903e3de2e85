// Checksum16: a 16-bit value that changes when a byte string changes, so a
// record can tell cheaply whether a string it depends on has changed. It
// detects change only; no file stores it and it guards nothing.
#pragma once

#include <cstdint>

// Over `length` bytes, or up to the terminating zero when length is below 0
// (the zero not included). Nil bytes, length 0 and the empty string give 0.
// Per byte b: the sum is rotated right by one bit, then becomes
// NOT (sum + b), all in 16 bits.
std::uint16_t Checksum16(const void* bytes, std::int32_t length);
