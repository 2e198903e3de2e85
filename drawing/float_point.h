// Points of the geometry: pairs of 32-bit floats (document or object
// coordinates) and pairs of 32-bit integers (device pixels, y down).
#pragma once

#include <cstdint>

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

inline bool operator==(const FloatPoint& a, const FloatPoint& b) { return a.x == b.x && a.y == b.y; }

struct DevicePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline bool operator==(const DevicePoint& a, const DevicePoint& b) { return a.x == b.x && a.y == b.y; }

// Device points as callers hand them in.
struct DevicePoint16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// The point (-98765.875, -98765.875) that callers pass to say that no point
// is given.
extern const FloatPoint gNoPoint;
inline bool IsNoPoint(const FloatPoint& p) { return p == gNoPoint; }
