// Helpers that several geometry tests share (one copy: the test sources are
// compiled together in unity batches).
#pragma once

#include <cmath>
#include <cstdint>

#include "drawing/geom/float_point.h"
#include "drawing/geom/path_point.h"

// A path node at (x, y) with its flags.
inline PathPoint N(float x, float y, std::uint8_t flags) { return PathPoint{x, y, flags}; }

inline double Distance(FloatPoint a, FloatPoint b) { return std::hypot(double{a.x} - b.x, double{a.y} - b.y); }
