// Stand-ins for the names of core/error_codes.h until it reaches this branch;
// every user includes this one file, so switching is one include line.
#pragma once

#include <cstdint>

inline constexpr std::int16_t kErrGeneral = -1;
inline constexpr std::int16_t kErrNilPointer = -5;
inline constexpr std::int16_t kErrTooLong = -7;
inline constexpr std::int16_t kErrNoMemory = -108;
inline constexpr std::int16_t kErrThreadKilled = 1638;
