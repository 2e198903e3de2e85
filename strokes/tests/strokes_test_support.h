// Helpers that several stroke-engine tests share (one copy: the test sources
// are compiled together in unity batches).
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "drawing/geom/path_point.h"
#include "drawing/geom/runtime_heap.h"
#include "drawing/tests/curve_reference.h"
#include "drawing/tests/geom_test_support.h"

namespace strokes_test {

inline GeomArray<PathPoint> ArrayOf(const std::vector<PathPoint>& nodes) {
    GeomArray<PathPoint> a = GeomArray<PathPoint>::Make(nodes.size());
    if (!nodes.empty()) std::memcpy(static_cast<void*>(a.Data()), nodes.data(), nodes.size() * sizeof(PathPoint));
    return a;
}

inline std::vector<PathPoint> VectorOf(const GeomArray<PathPoint>& a, std::int32_t n) {
    return std::vector<PathPoint>(a.Data(), a.Data() + n);
}

// One line or cubic of a subpath in Bezier normal form (a line as the cubic
// with its controls at its thirds) and its dense polyline.
struct Element {
    FloatPoint b[4];
    std::vector<curve_reference::P> line;
};

// The subpath's elements, each cut into `steps` pieces with the reference
// evaluator.
inline std::vector<Element> Elements(const std::vector<PathPoint>& nodes, int steps) {
    std::vector<Element> elements;
    auto at = [&](std::size_t i) { return FloatPoint{nodes[i].x, nodes[i].y}; };
    for (std::size_t i = 0; i + 1 < nodes.size();) {
        const std::uint8_t type = nodes[i].Type();
        Element e;
        if (pointtype::IsBezierStart(type) && i + 3 < nodes.size()) {
            e = Element{{at(i), at(i + 1), at(i + 2), at(i + 3)}, {}};
            i += 3;
        } else {
            const FloatPoint a = at(i), c = at(i + 1);
            ++i;
            if (type == pointtype::kOpenEnd) continue;
            e = Element{{a, {a.x + (c.x - a.x) / 3, a.y + (c.y - a.y) / 3}, {a.x + 2 * (c.x - a.x) / 3, a.y + 2 * (c.y - a.y) / 3}, c},
                        {}};
        }
        for (int k = 0; k <= steps; ++k) e.line.push_back(curve_reference::Bezier(e.b, double(k) / steps));
        elements.push_back(e);
    }
    return elements;
}

// The dense polylines of the subpath's elements.
inline std::vector<std::vector<curve_reference::P>> Flattened(const std::vector<PathPoint>& nodes, int steps) {
    std::vector<std::vector<curve_reference::P>> lines;
    for (const Element& e : Elements(nodes, steps)) lines.push_back(e.line);
    return lines;
}

// A seeded random closed subpath of lines and cubics, coordinates in
// [0, size).
inline std::vector<PathPoint> RandomSubpath(std::mt19937& rng, int elements, float size) {
    std::uniform_real_distribution<float> coord(0.0f, size);
    std::bernoulli_distribution cubic(0.5);
    std::vector<PathPoint> nodes;
    const PathPoint first{coord(rng), coord(rng), pointtype::kLine};
    PathPoint at = first;
    for (int e = 0; e < elements; ++e) {
        const bool last = e + 1 == elements;
        if (cubic(rng)) {
            nodes.push_back(PathPoint{at.x, at.y, pointtype::kBezier});
            nodes.push_back(PathPoint{coord(rng), coord(rng), pointtype::kControl1});
            nodes.push_back(PathPoint{coord(rng), coord(rng), pointtype::kControl2});
        } else {
            nodes.push_back(PathPoint{at.x, at.y, pointtype::kLine});
        }
        at = last ? first : PathPoint{coord(rng), coord(rng), pointtype::kLine};
    }
    nodes.push_back(PathPoint{first.x, first.y, pointtype::kClosing});
    return nodes;
}

// A closed polygon through the corners: plain points and the closing node.
inline std::vector<PathPoint> ClosedPolygon(const std::vector<FloatPoint>& corners) {
    std::vector<PathPoint> nodes;
    for (const FloatPoint& c : corners) nodes.push_back(PathPoint{c.x, c.y, pointtype::kLine});
    nodes.push_back(PathPoint{corners[0].x, corners[0].y, pointtype::kClosing});
    return nodes;
}

// The corners of an axis-parallel square from (x, y), counter-clockwise with y up.
inline std::vector<FloatPoint> SquareCorners(float x, float y, float size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

}  // namespace strokes_test
