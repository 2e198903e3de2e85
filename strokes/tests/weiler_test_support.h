// Helpers of the clipper and boolean-operation tests: paths from polygons,
// their dense outlines, and Clipper as the yardstick of areas.
#pragma once

#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "drawing/model/graph_attr.h"
#include "drawing/model/path_comp.h"
#include "drawing/tests/curve_reference.h"
#include "strokes/weiler_clipper.h"

namespace weiler_test {

using Contour = std::vector<FloatPoint>;

// Clipper works on integers: document points are scaled by this.
constexpr double kClipperScale = 1 << 16;

inline GraphAttr FillAttributes(bool evenOdd) {
    GraphAttr attributes;
    attributes.SetFillKind(GraphAttr::kFillColor);
    // Without this bit the path reads as nonzero, which is how PathArea and RegionSides take a
    // clear flag.
    if (evenOdd) attributes.flags |= GraphAttr::kEvenOdd;
    return attributes;
}

// A path of straight contours (each closed by its closing node).
inline std::unique_ptr<PathComp> PolygonPath(const std::vector<Contour>& contours, bool evenOdd = false) {
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
    for (const Contour& c : contours) {
        for (const FloatPoint& p : c) nodes.push_back(PathPoint{p.x, p.y, pointtype::kLine});
        // The closing node repeats the first point, so a contour must hold at least one point.
        nodes.push_back(PathPoint{c[0].x, c[0].y, pointtype::kClosing});
        // The count includes the closing node: a triangle gives 4.
        counts.push_back(static_cast<std::int32_t>(c.size() + 1));
    }
    const GraphAttr attributes = FillAttributes(evenOdd);
    const TransformHandle identity;
    // Counts are passed only for several contours; with one, the total node count already
    // describes it.
    return std::make_unique<PathComp>(static_cast<std::int32_t>(counts.size()), counts.size() > 1 ? counts.data() : nullptr,
                                      static_cast<std::int32_t>(nodes.size()), nodes.data(), &attributes, &identity);
}

// A path from ready node contours (each holding its closing node).
inline std::unique_ptr<PathComp> NodePath(const std::vector<std::vector<PathPoint>>& contours, bool evenOdd = false) {
    std::vector<PathPoint> nodes;
    std::vector<std::int32_t> counts;
    for (const auto& c : contours) {
        // Nodes go in unchanged and no closing node is added, unlike in PolygonPath.
        nodes.insert(nodes.end(), c.begin(), c.end());
        counts.push_back(static_cast<std::int32_t>(c.size()));
    }
    const GraphAttr attributes = FillAttributes(evenOdd);
    const TransformHandle identity;
    return std::make_unique<PathComp>(static_cast<std::int32_t>(counts.size()), counts.size() > 1 ? counts.data() : nullptr,
                                      static_cast<std::int32_t>(nodes.size()), nodes.data(), &attributes, &identity);
}

// The corners run so that SignedArea is positive when x0 < x1 and y0 < y1, which puts the inside
// on the left as RegionSides reckons it.
inline Contour Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The segments of a path as dense polygons (cubics cut into `steps` chords).
inline std::vector<Contour> Outlines(const PathComp& path, int steps = 64) {
    std::vector<Contour> out;
    const PathPoint* nodes = path.Nodes();
    std::int32_t first = 0;
    for (std::int32_t s = 0; s < path.SegmentCount(); ++s) {
        const std::int32_t end = first + path.SegmentNodeCount(s);
        Contour c;
        // Stops before the closing node, because the readers of a Contour join its last point to
        // its first themselves.
        for (std::int32_t i = first; i < end - 1;) {
            const FloatPoint p{nodes[i].x, nodes[i].y};
            // The cubic's end may be the closing node itself: a lone cubic has 4 nodes, and at i =
            // first, i + 3 is end - 1, still within the segment.
            if (pointtype::IsBezierStart(nodes[i].Type()) && i + 3 < end) {
                const FloatPoint b[4] = {p, {nodes[i + 1].x, nodes[i + 1].y}, {nodes[i + 2].x, nodes[i + 2].y},
                                         {nodes[i + 3].x, nodes[i + 3].y}};
                // The end point at t = 1 is left out, since the next span or the wrap to the first
                // point supplies it; adding it here would double the point.
                for (int k = 0; k < steps; ++k) {
                    const curve_reference::P q = curve_reference::Bezier(b, double(k) / steps);
                    c.push_back(FloatPoint{static_cast<float>(q.x), static_cast<float>(q.y)});
                }
                // Lands on the cubic's end node, which also starts the next span.
                i += 3;
            } else {
                c.push_back(p);
                ++i;
            }
        }
        out.push_back(c);
        first = end;
    }
    return out;
}

inline double SignedArea(const Contour& c) {
    double a = 0.0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const FloatPoint& p = c[i];
        const FloatPoint& q = c[(i + 1) % c.size()];
        // Widened to double before multiplying, so that products of large coordinates keep their
        // digits. Rect(0, 0, 2, 1) sums to 4 and gives an area of 2.
        a += double{p.x} * q.y - double{q.x} * p.y;
    }
    return a / 2.0;
}

inline ClipperLib::Paths ToClipper(const std::vector<Contour>& contours) {
    ClipperLib::Paths paths;
    for (const Contour& c : contours) {
        ClipperLib::Path path;
        for (const FloatPoint& p : c) {
            // Rounds to the nearest 1/65536 of a unit: 0.5 becomes 32768.
            path.push_back(ClipperLib::IntPoint(static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
                                                static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale))));
        }
        paths.push_back(path);
    }
    return paths;
}

inline double ClipperArea(const ClipperLib::Paths& paths) {
    double a = 0.0;
    // The areas are signed. In a solution from Clipper holes run opposite to outer contours and so
    // subtract: a 10 by 10 square with a 4 by 4 hole gives 84. Raw contours that overlap or cross
    // would not add up this way.
    for (const auto& p : paths) a += ClipperLib::Area(p);
    // An area carries the scale twice, once for each axis.
    return a / (kClipperScale * kClipperScale);
}

inline ClipperLib::PolyFillType FillOf(bool evenOdd) { return evenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero; }

// The area of the region a set of contours fills under a rule.
inline double FilledArea(const std::vector<Contour>& contours, bool evenOdd) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToClipper(contours), ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    // A union of the subject alone resolves crossings and overlaps under the fill rule, so that
    // ClipperArea counts each filled region once.
    clipper.Execute(ClipperLib::ctUnion, solution, FillOf(evenOdd), FillOf(evenOdd));
    return ClipperArea(solution);
}

inline double PathArea(const PathComp* path) {
    // A null path counts as an empty result.
    if (!path) return 0.0;
    return FilledArea(Outlines(*path), (path->attr.flags & GraphAttr::kEvenOdd) != 0);
}

inline ClipperLib::ClipType ClipperOperation(int operation) {
    switch (operation) {
        case clipop::kUnite: return ClipperLib::ctUnion;
        case clipop::kIntersect: return ClipperLib::ctIntersection;
        // Both differences end here; ExpectedArea chooses which operand is subtracted.
        default: return ClipperLib::ctDifference;
    }
}

// Clipper's area of an operation on two outlines (operation 2 is b minus a).
inline double ExpectedArea(const std::vector<Contour>& a, bool evenOddA, const std::vector<Contour>& b, bool evenOddB,
                           int operation) {
    // Clipper subtracts the clip from the subject, so b minus a needs the operands exchanged. Each
    // fill rule must move with its contours, or mixed rules would be applied to the wrong operand.
    const bool swap = operation == clipop::kBackMinusFront;
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToClipper(swap ? b : a), ClipperLib::ptSubject, true);
    clipper.AddPaths(ToClipper(swap ? a : b), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperOperation(operation), solution, FillOf(swap ? evenOddB : evenOddA),
                    FillOf(swap ? evenOddA : evenOddB));
    return ClipperArea(solution);
}

// The winding of the dense outlines around p under a rule: inside or not.
inline bool InsideOutlines(const std::vector<Contour>& contours, bool evenOdd, double x, double y) {
    int winding = 0;
    for (const Contour& c : contours) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            const FloatPoint& a = c[i];
            const FloatPoint& b = c[(i + 1) % c.size()];
            // Half-open in y, so a vertex level with the point counts once: of two edges rising
            // from 0 to 5 and from 5 to 9, only the second counts at y = 5. Level edges never
            // count.
            const bool up = a.y <= y && b.y > y;
            const bool down = b.y <= y && a.y > y;
            if (!up && !down) continue;
            // The sign tells whether the edge passes the point on the side of larger x, so only
            // crossings of the ray that way count. For an edge from (4, 0) to (4, 2) and the point
            // (1, 1) it is 6, and the winding rises by one.
            const double cross = (double{b.x} - a.x) * (y - a.y) - (x - a.x) * (double{b.y} - a.y);
            if (up && cross > 0) ++winding;
            if (down && cross < 0) --winding;
        }
    }
    // A winding of 2 is outside under even-odd but inside under nonzero.
    return evenOdd ? (winding & 1) != 0 : winding != 0;
}

// For every chord of the result's outlines long enough to probe, whether the
// region lies to its left (1) or right (0) at points just beside its middle;
// -1 where neither side or both are inside.
inline std::vector<int> RegionSides(const PathComp& path, double eps, double minLength) {
    const std::vector<Contour> contours = Outlines(path);
    const bool evenOdd = (path.attr.flags & GraphAttr::kEvenOdd) != 0;
    std::vector<int> sides;
    for (const Contour& c : contours) {
        for (std::size_t i = 0; i < c.size(); ++i) {
            const FloatPoint& a = c[i];
            const FloatPoint& b = c[(i + 1) % c.size()];
            const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
            const double length = std::hypot(dx, dy);
            // Skipped chords leave no entry, so positions in the result don't match chord numbers.
            // A positive minLength also keeps zero lengths out of the divisions below.
            if (length < minLength) continue;
            const double mx = (double{a.x} + b.x) / 2, my = (double{a.y} + b.y) / 2;
            // The chord's direction turned a quarter and scaled to eps: a chord from (0, 0) to (4,
            // 0) with eps 0.01 gives (0, 0.01), so left is towards larger y there.
            const double nx = -dy / length * eps, ny = dx / length * eps;
            // Tested against all contours, not just c, because a hole's sides depend on the
            // contour around it.
            const bool left = InsideOutlines(contours, evenOdd, mx + nx, my + ny);
            const bool right = InsideOutlines(contours, evenOdd, mx - nx, my - ny);
            sides.push_back(left == right ? -1 : (left ? 1 : 0));
        }
    }
    return sides;
}

// A random polygon of n vertices on a grid of whole units in [0, size).
inline Contour RandomPolygon(std::mt19937& rng, int n, int size, int offsetX = 0, int offsetY = 0) {
    // Both bounds are inclusive, hence size - 1.
    std::uniform_int_distribution<int> coord(0, size - 1);
    Contour c;
    for (int k = 0; k < n; ++k) {
        // Braces fix the order of the draws, x before y, so a seed gives the same polygon
        // everywhere the distribution draws alike. Size 400 with offset 300 gives 300 to 699.
        c.push_back(FloatPoint{static_cast<float>(coord(rng) + offsetX), static_cast<float>(coord(rng) + offsetY)});
    }
    return c;
}

}  // namespace weiler_test
