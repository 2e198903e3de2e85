// The range of device coordinates that the geometry hands to ports and to
// the renderer.
//
// Every device point leaving the geometry lies within +-kDeviceCoordinateLimit
// on both axes: 2^27 - 1, the coordinate range of a 32-bit GDI. Within it the
// sum or difference of a few coordinates (an edge's extent, a rectangle grown
// by a margin, the midpoint of two points) still fits 32 bits. A real value
// beyond the range is clamped to it before it is converted to an integer; NaN
// becomes 0. The view mapping's own limit (kDeviceLimit, +-30,000) lies inside.
#pragma once

#include <cstdint>

constexpr std::int32_t kDeviceCoordinateLimit = (1 << 27) - 1;

// Truncation toward zero of a device coordinate, clamped to the range.
inline std::int32_t TruncateDeviceCoordinate(double v) {
    if (!(v == v)) return 0;
    if (v >= kDeviceCoordinateLimit) return kDeviceCoordinateLimit;
    if (v <= -kDeviceCoordinateLimit) return -kDeviceCoordinateLimit;
    return static_cast<std::int32_t>(v);
}

// An integer device coordinate clamped to the range.
inline std::int32_t ClampDeviceCoordinate(std::int64_t v) {
    if (v > kDeviceCoordinateLimit) return kDeviceCoordinateLimit;
    if (v < -kDeviceCoordinateLimit) return -kDeviceCoordinateLimit;
    return static_cast<std::int32_t>(v);
}
