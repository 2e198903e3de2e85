// Narrowing that saturates: values past a 16-bit field's range are stored as
// its nearest end instead of wrapping.
#pragma once

#include <algorithm>
#include <cstdint>

inline std::int16_t ClampTo16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, INT16_MIN, INT16_MAX));
}
