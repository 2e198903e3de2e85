// The character codes with which key events name the keys that views and
// controls handle themselves (the platform translates its virtual keys to
// these).
#pragma once

#include <cstdint>

constexpr std::uint16_t kKeyHome = 1;
constexpr std::uint16_t kKeyEnter = 3;
constexpr std::uint16_t kKeyEnd = 4;
constexpr std::uint16_t kKeyHelp = 5;
constexpr std::uint16_t kKeyTab = 9;
constexpr std::uint16_t kKeyPageUp = 11;
constexpr std::uint16_t kKeyPageDown = 12;
constexpr std::uint16_t kKeyReturn = 13;
constexpr std::uint16_t kKeyEscape = 27;
constexpr std::uint16_t kKeyLeft = 28;
constexpr std::uint16_t kKeyRight = 29;
constexpr std::uint16_t kKeyUp = 30;
constexpr std::uint16_t kKeyDown = 31;
constexpr std::uint16_t kKeySpace = 32;
constexpr std::uint16_t kKeyPlus = 43;
constexpr std::uint16_t kKeyMinus = 45;
constexpr std::uint16_t kKeyDelete = 127;
