// The error codes that the framework adds to the program's codes.
#pragma once

#include <cstdint>

// An operation or mode that a drawing port or an image does not support.
inline constexpr std::int16_t kErrPortUnsupported = -30010;
// An icon or picture resource that is missing.
inline constexpr std::int16_t kErrMissingImageResource = -20023;
// A file that may not be opened with the permission asked for.
inline constexpr std::int16_t kErrPermissionRefused = -45;
