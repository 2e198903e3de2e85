// Points of the geometry: pairs of 32-bit floats (document or object
// coordinates) and pairs of 32-bit integers (device pixels, y down).
#pragma once

#include <cstdint>

struct FloatPoint {
    float x = 0.0f;
    float y = 0.0f;
};

inline bool operator==(const FloatPoint& a, const FloatPoint& b) { return a.x == b.x && a.y == b.y; }

// The geometry computes in double and stores in float: the one narrowing.
inline float ToFloat(double v) { return static_cast<float>(v); }

// The point halfway between a and b, and the point at t along a to b, both
// computed in double.
inline FloatPoint Midpoint(FloatPoint a, FloatPoint b) {
    return FloatPoint{ToFloat((double{a.x} + b.x) / 2.0), ToFloat((double{a.y} + b.y) / 2.0)};
}
inline FloatPoint Lerp(FloatPoint a, FloatPoint b, double t) {
    return FloatPoint{ToFloat(a.x + (double{b.x} - a.x) * t), ToFloat(a.y + (double{b.y} - a.y) * t)};
}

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

// A rectangle of device pixels. Whether right and bottom are inside is the
// user's convention: flattening bounds include them, component device bounds
// do not (each user says which).
struct DeviceRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const DeviceRect&) const = default;
};

// The point (-98765.875, -98765.875) that callers pass to say that no point
// is given.
extern const FloatPoint gNoPoint;
inline bool IsNoPoint(const FloatPoint& p) { return p == gNoPoint; }
