// Shared by the polygon clipper's and the GDI sink's tests: polygons in whole
// units, their areas and the simplicity check.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/gdi_clipper.h"

namespace gdi_test {

inline RFixedPoint P(double x, double y) {
    return RFixedPoint(RFixed(static_cast<std::int32_t>(std::lround(x * 65536.0))),
                       RFixed(static_cast<std::int32_t>(std::lround(y * 65536.0))));
}

inline double X(RFixedPoint p) { return p.x.value / 65536.0; }
inline double Y(RFixedPoint p) { return p.y.value / 65536.0; }

// The axis-aligned square (or rectangle), clockwise with y up.
inline GdiPolygon Box(double x0, double y0, double x1, double y1) {
    return {P(x0, y0), P(x0, y1), P(x1, y1), P(x1, y0)};
}

// Signed area with y up (a closing repeat of the first point changes nothing).
inline double SignedArea(const GdiPolygon& polygon) {
    double twice = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const RFixedPoint a = polygon[i];
        const RFixedPoint b = polygon[(i + 1) % polygon.size()];
        twice += X(a) * Y(b) - X(b) * Y(a);
    }
    return twice / 2;
}

inline double TotalArea(const GdiPolygonList& polygons) {
    double area = 0;
    for (const GdiPolygon& polygon : polygons) area += std::fabs(SignedArea(polygon));
    return area;
}

inline double Perimeter(const GdiPolygon& polygon) {
    double length = 0;
    for (std::size_t i = 0; i + 1 < polygon.size(); ++i) {
        length += std::hypot(X(polygon[i + 1]) - X(polygon[i]), Y(polygon[i + 1]) - Y(polygon[i]));
    }
    return length;
}

// Whether two non-adjacent edges of the closed polygon cross properly (a
// touch at a vertex, as keyhole cuts make, is allowed).
inline bool IsSimple(const GdiPolygon& polygon) {
    const std::size_t n = polygon.size() - 1;  // the last repeats the first
    auto orient = [](RFixedPoint a, RFixedPoint b, RFixedPoint c) {
        const __int128 v = static_cast<__int128>(std::int64_t{b.x.value} - a.x.value) * (std::int64_t{c.y.value} - a.y.value) -
                           static_cast<__int128>(std::int64_t{b.y.value} - a.y.value) * (std::int64_t{c.x.value} - a.x.value);
        return v > 0 ? 1 : (v < 0 ? -1 : 0);
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;
            const RFixedPoint a = polygon[i], b = polygon[i + 1], c = polygon[j], d = polygon[j + 1];
            const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
            if (o1 * o2 < 0 && o3 * o4 < 0) return false;
        }
    }
    return true;
}

}  // namespace gdi_test
