// Helpers of the colour value's tests, shared by every folder whose records
// hold colours: field-by-field equality, printing, and colours made from
// doubles.
#pragma once

#include <ostream>

#include "core/color.h"

inline bool operator==(const TColor& a, const TColor& b) {
    if (a.Model() != b.Model()) return false;
    for (int i = 0; i < 4; ++i)
        if (!(a.Component(i) == b.Component(i))) return false;
    return true;
}

inline void PrintTo(const TColor& c, std::ostream* os) {
    *os << (c.IsCMYK() ? "CMYK(" : "RGB(") << c.Component(0).value << ", " << c.Component(1).value << ", "
        << c.Component(2).value << ", " << c.Component(3).value << ")";
}

// In a namespace of their own: beside the stand-in's RGB(BYTE, BYTE, BYTE),
// a call with integer arguments would be ambiguous.
namespace colortest {

inline TColor RGB(double r, double g, double b) {
    TColor c;
    c.SetRGB(DoubleToFixed(r), DoubleToFixed(g), DoubleToFixed(b));
    return c;
}

inline TColor CMYK(double c, double m, double y, double k) {
    TColor color;
    color.SetCMYK(DoubleToFixed(c), DoubleToFixed(m), DoubleToFixed(y), DoubleToFixed(k));
    return color;
}

}  // namespace colortest
