// Sines and cosines of 16-bit angles (65,536 units a full turn,
// counter-clockwise in document coordinates) from the quadrant table.
//
// The table holds 4,097 doubles: entry i (0..4095) is cos(i * pi / 8192),
// entry 2048 is exactly 1 / sqrt(2), entry 4096 is 0. It is built and freed
// with the transform store; LookupSinCos brings the store into being when it
// is not yet there.
#pragma once

#include <cstdint>

struct SinCos {
    double sin = 0.0;
    double cos = 1.0;
};

constexpr int kSineTableSize = 4097;

// The table's entries; nil until the transform store is built.
extern const double* gSineTable;

// The angle is rounded to a multiple of 4 units ((angle + 2) mod 65,536).
SinCos LookupSinCos(std::uint16_t angle);
