// Vectors of doubles for the geometry that works between float points: the
// spine, the art mapping and the curve fit keep their intermediate values in
// double and round once when they hand points back.
#pragma once

#include <cmath>

#include "drawing/geom/float_point.h"
#include "drawing/geom/fuzzy_zero.h"
#include "drawing/geom/path_point.h"

struct Vec2 {
    double x = 0.0;
    double y = 0.0;
};

inline Vec2 V(FloatPoint p) { return Vec2{p.x, p.y}; }
inline Vec2 V(const PathPoint& p) { return Vec2{p.x, p.y}; }
inline FloatPoint Fp(Vec2 v) { return FloatPoint{static_cast<float>(v.x), static_cast<float>(v.y)}; }
inline Vec2 operator+(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, double k) { return Vec2{a.x * k, a.y * k}; }
inline double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
inline double Length(Vec2 a) { return std::hypot(a.x, a.y); }

// Both coordinates zero at the fuzzy-zero level.
inline bool ZeroAt(Vec2 d, double level) { return IsFuzzyZero(d.x, level) && IsFuzzyZero(d.y, level); }

// d divided by its length; (1, 0) when its squared length is at most 1e-6.
inline Vec2 Unit(Vec2 d) {
    const double l2 = Dot(d, d);
    if (!(l2 > 1e-6)) return Vec2{1.0, 0.0};
    const double l = std::sqrt(l2);
    return Vec2{d.x / l, d.y / l};
}
