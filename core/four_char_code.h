// Four-letter codes written as text: FourCharCode("TEXT") is the 32-bit code
// with the first letter in the most significant byte.
#pragma once

#include <cstdint>

constexpr std::uint32_t FourCharCode(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}
